#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "ModalSteps.h"
#include "SandboxGateway.h"
#include "TestSupport.h"

class DatabaseOperator;
class QAbstractItemModel;
class SmallDisk;

// The weighing tests' world: a TLS sandbox gateway on a free port, an
// application folder that names and trusts it and holds the result sounds,
// a logged-in user (weigher) whose file is open, express types offered for
// weighing in the system file, and scripted message boxes.
class WeighingFixture
{
public:
    static const QString kUser;

    // diskBytes > 0: the user's files live on a small disk of that size of
    // their own (SmallDisk, mounted on the data folder before they open).
    explicit WeighingFixture(qint64 diskBytes = 0);
    ~WeighingFixture();
    SmallDisk *disk() { return m_disk.get(); }

    bool isValid() const { return m_valid; }
    SandboxGateway &gateway() { return m_gateway; }
    TestAppDir &appDir() { return m_appDir; }
    DatabaseOperator *database() { return m_database.get(); }
    // The program started again on the same files: the files closed and
    // opened by a new DatabaseOperator, the user's file of kUser as the
    // login opens it. False when one did not open.
    [[nodiscard]] bool restart();

    // One answer of the gateway heard, as at the login: the client knows the
    // gateway's time (GatewayClock) by its Date header. False when the
    // request failed.
    bool hearGateway();
    // The gateway's clock set to agree with the client's at that instant
    // (sandboxSetClockOffset), and heard.
    bool gatewayAt(const QDateTime &instant);

    // The account's weighing data on the gateway ("configurations", "presets",
    // "weighings", "nextId"); setting it before the first request replaces the
    // gateway's defaults.
    QJsonObject account();
    void setAccount(const QJsonObject &state);

    // Adds a configuration row to tb_weight_bussiness; false when the file
    // refused it.
    [[nodiscard]] bool addConfiguration(const QString &serverId, const QString &name, const QString &card,
                          const QString &outlet, const QString &employee);
    // Stores a record of the waybill in the state (the card 7551234567 of
    // outlet 755A, 1.25 kg), weighed at the China time "yyyy-MM-dd hh:mm:ss".
    [[nodiscard]] bool addRecord(const QString &waybill, const QString &state,
                                 const QString &weighed);
    // Stores n records (waybills KX00000000001...) in tb_weight_data_review;
    // false when the file refused one.
    [[nodiscard]] bool addRecords(int n, const QString &state = QStringLiteral("1"));
    // Stores three unsubmitted records whose reasons for not being submitted
    // are a short one, the text of a weighing being asked for and a long one
    // of the gateway's words.
    bool addRecordsWithReasons();
    // The reasons column of the page's table over `model` read whole: the
    // cut cells (or why the table cannot be read); the column no wider than
    // a message's width or its title. Saves a picture of the page as `shot`
    // into NQP_SCREENSHOT_DIR when that is set.
    static QStringList cutReasons(QWidget *page, const QAbstractItemModel *model, int column,
                                  const QString &shot);
    // Column values of tb_weight_data_review rows as "a|b|c", by waybill.
    QStringList records(const QString &columns);
    int count(const QString &table);

private:
    TestAppDir m_appDir;
    std::unique_ptr<SmallDisk> m_disk;
    SandboxGateway m_gateway;
    std::unique_ptr<DatabaseOperator> m_database;
    bool m_valid = false;
};

namespace WeighingTest {
// The page's widget of that type and object name; the test ends when it has none.
template <typename T>
T *child(QWidget *page, const char *name)
{
    T *w = page->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}
// Every message box shown so far as "title|text".
using ::shownBoxes;
// Queues n answers (1: the right button).
void answerBoxes(int n, int answer = 1);
} // namespace WeighingTest
