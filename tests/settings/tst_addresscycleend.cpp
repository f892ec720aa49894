// What the receivers page does when the session's upload answers a page or
// ends its cycle while another connection holds the user's file in a long
// write (an import's one transaction, a synchronisation's merge): the change
// the clerk made to an entry whose upload was not answered yet is ready to
// go then, and the page reads and settles it off the GUI thread. The GUI
// thread never waits for the file's lock (the driver notes every connection
// that waits for it); the edit goes once the long write has ended.
#include <QSemaphore>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>

#include "GatewayTestSupport.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "database/AddressPendingEdits.h"
#include "database/DatabaseOperator.h"
#include "database/OrderJobRunner.h"
#include "platform/sqlcipher/SqlCipherDriver.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookUploader.h"
#include "support/AddressBookSeed.h"
#include "support/SettingsFixture.h"
#include "support/UploadWorker.h"

namespace {
const QString kEditReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f50");
const QString kAddReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");

// A write of another connection that holds the user's file until released:
// hold() returns once it holds it.
class FileHolder : public QThread
{
public:
    explicit FileHolder(DatabaseOperator *db) : m_db(db) {}
    ~FileHolder() override
    {
        release();
        wait();
    }
    void hold()
    {
        start();
        m_holding.acquire();
    }
    void release()
    {
        if (isRunning() && !m_released) {
            m_released = true;
            m_release.release();
        }
    }
    bool held = false;

protected:
    void run() override
    {
        QSqlDatabase conn = m_db->userDatabase();
        held = conn.transaction()
               && QSqlQuery(conn).exec(
                   QStringLiteral("update user_address_sync_time set last_time = last_time"));
        m_holding.release();
        m_release.acquire();
        conn.rollback();
    }

private:
    DatabaseOperator *m_db;
    QSemaphore m_holding;
    QSemaphore m_release;
    bool m_released = false;
};

} // namespace

// When the page hears of the upload: a cycle that ends with nothing to send,
// or the answer of the page that sends the entry itself.
enum class Heard { CycleEnd, PageAnswer };
Q_DECLARE_METATYPE(Heard)

class TestAddressCycleEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFixture> fx;
    DatabaseOperator *db() { return fx->database(); }
    SandboxGateway &gw() { return fx->gateway(); }

private slots:
    void init() { startAsDemo(fx); }
    void cleanup() { fx.reset(); }

    void keptChangeGoesWithoutTheWindowWaiting_data()
    {
        QTest::addColumn<Heard>("heard");
        QTest::newRow("cycle's end") << Heard::CycleEnd;
        QTest::newRow("page's answer") << Heard::PageAnswer;
    }
    // The receiver's change kept for its id is ready when the page hears of
    // the upload, while the file is held: the GUI thread turns on without
    // waiting for the lock, and the edit goes once the file is free.
    void keptChangeGoesWithoutTheWindowWaiting()
    {
        QFETCH(Heard, heard);
        const bool synced = heard == Heard::CycleEnd;
        SeedAddress receiver;
        receiver.name = QStringLiteral("周九");
        receiver.phone = QStringLiteral("13912345678");
        receiver.street = QStringLiteral("广东省深圳市南山区科技园二路8号");
        receiver.addressType = 1;
        if (synced) {
            // Its page's answer gave it its id before.
            receiver.serverId = QStringLiteral("R1");
            seedGatewayBook(gw(), QStringLiteral("demo"), 1, {receiver});
        } else {
            receiver.operateType = 1; // waiting for the upload
        }
        QVERIFY(seedAddresses(db(), {receiver}));
        const int seqId = addressColumn(db(), "seq_id").first().toInt();

        AddressBookReceiver page(db());
        page.setupUi();
        FileHolder holder(db());
        UploadWorker upload(db());
        if (heard == Heard::PageAnswer) {
            // Held from the answer on, before the page hears of it (this
            // call comes before the page's).
            QObject::connect(
                upload.uploader, &AddressBookUploader::pageAnswered, upload.uploader,
                [&holder] { holder.hold(); }, Qt::DirectConnection);
        }
        page.followBackgroundWork();
        QTRY_VERIFY(page.pendingEditJobs->isSettled());

        // The clerk's change, kept while the entry's page was out.
        std::unique_ptr<sAddressInfo> change = db()->loadAddress(seqId);
        QVERIFY(change);
        change->remark = QStringLiteral("三楼前台");
        QVERIFY(AddressPendingEdits::keep(*db(), *change));

        if (heard == Heard::CycleEnd)
            holder.hold();
        // After the page's own call: the page has heard the end then.
        bool heardEnd = false;
        QObject context;
        QObject::connect(
            upload.uploader, &AddressBookUploader::cycleEnded, &context,
            [&heardEnd] { heardEnd = true; }, Qt::QueuedConnection);
        auto *guiConnection = dynamic_cast<SqlCipherDriver *>(db()->userDatabase().driver());
        QVERIFY(guiConnection);
        const quint64 guiWaitsBefore = guiConnection->lockWaitsBegun();
        upload.start();
        QTRY_VERIFY(heardEnd);
        QVERIFY(holder.held);
        QCOMPARE(gw().requestCount(kAddReceiver), synced ? 0 : 1);
        // Waiting for the lock is the worker's business, not the window's.
        QCOMPARE(guiConnection->lockWaitsBegun(), guiWaitsBefore);
        QCOMPARE(gw().requestCount(kEditReceiver), 0);

        holder.release();
        QTRY_COMPARE(tableRows(db(), "user_address_pending_edit"), 0);
        QCOMPARE(gw().requestCount(kEditReceiver), 1);
        QCOMPARE(addressColumn(db(), "remark"), QStringList{QStringLiteral("三楼前台")});
        const QJsonObject held = gatewayEntries(gw(), 1);
        QCOMPARE(held.size(), 1);
        QCOMPARE(held.begin().value().toObject().value("remark").toString(),
                 QStringLiteral("三楼前台"));
        QCOMPARE(addressColumn(db(), "user_id"), QStringList{held.keys()});
    }
};

NQP_TEST_MAIN(TestAddressCycleEnd)
#include "tst_addresscycleend.moc"
