/*
 * Prepares a complete weighing environment for one test: application folder, sandbox gateway,
 * logged-in session, databases and a fixed set of express types. The constructor goes step by step
 * and returns at the first checked step that fails, so m_valid is set to true only after the last
 * one. The other methods seed weighing records and gateway accounts, move the gateway's clock,
 * reopen the databases, and read rows back as text. The destructor clears the process-wide state
 * again, so that the next fixture does not inherit it.
 */
#include "WeighingFixture.h"
#include "GatewayHearing.h"
#include "SmallDisk.h"
#include "GatewayTestSupport.h"

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QSqlQuery>

#include "common/GlobalData.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"
#include "tool/WeighingSettle.h"
#include "tool/WeighingTables.h"
#include "CellTexts.h"
#include "common/widgets/HeaderFit.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

const QString WeighingFixture::kUser = QStringLiteral("weigher");

WeighingFixture::WeighingFixture(qint64 diskBytes)
{
    // The small disk has to lie over the data folder before the databases are opened, or their
    // files would land beneath it. With diskBytes zero or negative the folder stays an ordinary
    // one.
    if (diskBytes > 0) {
        m_disk.reset(new SmallDisk(m_appDir.file(QStringLiteral("data")), diskBytes));
        if (!m_disk->isMounted())
            return;
    }
    // These singletons live as long as the process, so what an earlier test left in them is
    // cleared before anything here uses them.
    GlobalData::instance()->resetForTest();
    // Set for the whole application, so requests go straight to the sandbox gateway whatever proxy
    // the machine has configured.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    SessionEvents::instance()->setSessionActive(true);
    DialogAnswers::clear();
    // The sounds as the build lays them into the application folder.
    QDir().mkpath(m_appDir.file(QStringLiteral("sounds")));
    for (const char *name : {"weight_success.mp3", "weight_fail.mp3"})
        QFile::copy(QStringLiteral(NQP_SOURCE_DIR "/resources/sounds/") + QLatin1String(name),
                    m_appDir.file(QStringLiteral("sounds/") + QLatin1String(name)));
    if (!startTestGateway(m_gateway, m_appDir.path()))
        return;
    startTestSession(m_gateway, QStringLiteral("weighing-test-token"), kUser);
    m_database.reset(new DatabaseOperator);
    if (!m_database->openUserConfigDatabase() || !m_database->openSystemDatabase())
        return;
    sUserInfo user;
    user.name = kUser;
    user.curr_user = 1;
    if (!m_database->saveUser(user) || !m_database->openUserDatabase(user.name))
        return;
    QSqlQuery q(m_database->systemDatabase());
    // Rows already in the table are removed, so a test sees just the four types below.
    q.exec(QStringLiteral("delete from express_business_table"));
    q.prepare(QStringLiteral("insert into express_business_table(prd_id,business_name,"
                             "is_weight_display) values(?,?,?)"));
    // Types 1, 2 and 9 have is_weight_display "1" and type 5 has "0", so a query that picks the
    // displayed ones must leave 5 out.
    const QList<QVariantList> types = {{1, QStringLiteral("标准快递"), "1"},
                                       {2, QStringLiteral("次日达"), "1"},
                                       {9, QStringLiteral("高铁急送"), "1"},
                                       {5, QStringLiteral("同城件"), "0"}};
    for (const QVariantList &t : types) {
        // The statement is prepared once and run per type; binding the three positions again
        // replaces the previous row's values.
        for (int i = 0; i < 3; ++i)
            q.bindValue(i, t.at(i));
        if (!q.exec())
            return;
    }
    m_valid = true;
}

WeighingFixture::~WeighingFixture()
{
    // The database object goes first, then its connections, and only then the disk, so that no
    // database file is still open there when it is detached.
    m_database.reset();
    dropDatabaseConnections();
    // Detached before the folder it hides goes with the application folder.
    m_disk.reset();
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    DialogAnswers::clear();
    forgetTestGateway(m_appDir);
}

bool WeighingFixture::restart()
{
    // Closes in the destructor's order but keeps the folder, the gateway and the session, so the
    // new object finds what the old one had stored.
    m_database.reset();
    dropDatabaseConnections();
    m_database.reset(new DatabaseOperator);
    return m_database->openUserConfigDatabase() && m_database->openSystemDatabase()
           && m_database->openUserDatabase(kUser);
}

bool WeighingFixture::hearGateway()
{
    return hearTestGateway(m_gateway);
}

bool WeighingFixture::gatewayAt(const QDateTime &instant)
{
    // The offset is the distance from the real time, so the gateway's clock keeps running: an
    // instant one hour ahead gives 3600000 ms. It is set before the gateway is heard, so that the
    // answer already comes from the moved clock.
    sandboxSetClockOffset(instant.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
    return hearGateway();
}

QJsonObject WeighingFixture::account()
{
    // This is a copy, empty when the gateway holds no account for the user; a change to it takes
    // effect only through setAccount().
    return m_gateway.state(QStringLiteral("weighing")).value(kUser).toObject();
}

void WeighingFixture::setAccount(const QJsonObject &state)
{
    // Replaces the whole account without merging, so to change one field start from account().
    m_gateway.state(QStringLiteral("weighing")).insert(kUser, state);
}

bool WeighingFixture::addConfiguration(const QString &serverId, const QString &name,
                                       const QString &card, const QString &outlet,
                                       const QString &employee)
{
    return m_database->insertWeightBusiness({serverId, name, card, outlet, employee, QString()});
}

bool WeighingFixture::addRecord(const QString &waybill, const QString &state,
                                const QString &weighed)
{
    // The 22 values go by position: state is the third, waybill the fourth and weighed the
    // nineteenth. A value added or dropped shifts all those after it.
    return m_database->saveWeightReview({"",           "",     state,      waybill, "",     "",
                                         "7551234567", "755A", "01234567", "",      "1",    "1.25",
                                         "0",          "",     "0.00",     "0.00",  "0.00", "0.00",
                                         weighed,      "",     "1",        "2"});
}

bool WeighingFixture::addRecords(int n, const QString &state)
{
    // Read once, so all records of a call share the same time and their order cannot rest on it.
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int i = 1; i <= n; ++i) {
        // Record 7 becomes waybill KX0000000007 with 90007 as its first value. Numbering starts at
        // 1 in each call, so a second call writes the same waybills again.
        const QString waybill = QStringLiteral("KX%1").arg(i, 10, 10, QLatin1Char('0'));
        if (!m_database->saveWeightReview({QString::number(90000 + i),
                                           QString(),
                                           state,
                                           waybill,
                                           QString(),
                                           QString(),
                                           QStringLiteral("7551234567"),
                                           QStringLiteral("755A"),
                                           QStringLiteral("01234567"),
                                           now,
                                           QStringLiteral("1"),
                                           QStringLiteral("1.25"),
                                           QStringLiteral("0"),
                                           QString(),
                                           QStringLiteral("0.00"),
                                           QStringLiteral("0.00"),
                                           QStringLiteral("0.00"),
                                           QStringLiteral("0.00"),
                                           now,
                                           QString(),
                                           QStringLiteral("1"),
                                           QStringLiteral("2")}))
            return false;
    }
    return true;
}

QStringList WeighingFixture::records(const QString &columns)
{
    QStringList out;
    // The columns go into the statement as written, so several may be named with commas; a row
    // then comes back as its values joined by "|". Sorting by waybill makes the result comparable
    // with a fixed list.
    const DatabaseOperator::Rows rows = m_database->query(
        QStringLiteral("select %1 from tb_weight_data_review order by waybill_no").arg(columns),
        false);
    for (const QList<QVariant> &row : rows) {
        QStringList values;
        for (const QVariant &v : row)
            values << v.toString();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

int WeighingFixture::count(const QString &table)
{
    const DatabaseOperator::Rows rows =
        m_database->query(QStringLiteral("select count(*) from %1").arg(table), false);
    // A count yields a row even for an empty table, so no row at all means the query failed: -1
    // rather than 0.
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
}

namespace WeighingTest {

void answerBoxes(int n, int answer)
{
    for (int i = 0; i < n; ++i)
        DialogAnswers::queueMessageBox(answer);
}

} // namespace WeighingTest

bool WeighingFixture::addRecordsWithReasons()
{
    if (!addRecords(3, QStringLiteral("0")))
        return false;
    const QStringList reasons{
        QStringLiteral("运单号不存在"), WeighingSettle::pendingText(),
        QStringLiteral("称重数据提交失败：运单的收派员工号与原寄件网点不一致，请核对收派员工号和原寄件网点后"
                       "重新提交，如有疑问请联系收派员")};
    for (int i = 0; i < reasons.size(); ++i) {
        // Reason i belongs to record i + 1, so the first goes to KX0000000001. The padding must
        // match that of addRecords(), or the update would find no row.
        if (!m_database->exec(
                "update tb_weight_data_review set operation_msg = ? where waybill_no = ?",
                {reasons.at(i), QStringLiteral("KX%1").arg(i + 1, 10, 10, QLatin1Char('0'))}))
            return false;
    }
    return true;
}

QStringList WeighingFixture::cutReasons(QWidget *page, const QAbstractItemModel *model, int column,
                                        const QString &shot)
{
    // The picture is taken before the checks, so it is there for a page that fails them too.
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        page->grab().save(dir + QLatin1Char('/') + shot + QStringLiteral(".png"));
    QTableView *table = nullptr;
    // Compared by pointer: a view that shows the model through a proxy does not count, and of
    // several matching views the last is used.
    for (QTableView *view : page->findChildren<QTableView *>())
        if (view->model() == model)
            table = view;
    if (!table)
        return {QStringLiteral("no table shows the records")};
    // Three is the number addRecordsWithReasons() writes; with fewer rows a cut reason could go
    // unnoticed.
    if (table->model()->rowCount() != 3)
        return {QStringLiteral("rows shown: %1").arg(table->model()->rowCount())};
    QStringList cut = cutCells(table, column);
    // The column may be as wide as its title needs even beyond kReasonColumnWidth. With a limit of
    // 300 and a title of 340, a column of 340 passes and one of 341 is reported.
    const int widest =
        std::max(kReasonColumnWidth, HeaderFit::titleWidth(table->horizontalHeader(), column));
    if (table->columnWidth(column) > widest)
        cut << QStringLiteral("column %1 px wide, more than %2").arg(table->columnWidth(column)).arg(widest);
    // Holds the cut cells and any complaint about the width; an empty list means the column
    // passed.
    return cut;
}
