// The background upload of entries that wait for the gateway: collection
// into pages, sending one request at a time, writing the ids back, the
// duplicate delete, time-outs and stopping.
#include <QTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include "GatewayTestSupport.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "settings/addressbook/AddressBookAsyncThread.h"
#include "settings/addressbook/AddressBookPages.h"
#include "support/AddressBookSeed.h"
#include "support/SettingsFixture.h"

namespace {
const QString kAdd = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f22");
const QString kAddReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
const QString kDelete = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f21");
} // namespace

class TestAddressBookUpload : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFixture> fx;
    DatabaseOperator *db() { return fx->database(); }

private slots:
    void init()
    {
        fx = std::make_unique<SettingsFixture>();
        QVERIFY(fx->isValid());
        QVERIFY(fx->login("demo", "demo123"));
        DialogAnswers::setScripted(true);
    }
    void cleanup() { fx.reset(); }

    // A whole cycle through the page: pending rows, pages of 100, one request
    // at a time, ids written back, the commit thread ends.
    void cycle_data()
    {
        QTest::addColumn<int>("addressType");
        QTest::addColumn<int>("pending");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("0 rows") << 0 << 0 << QList<int>{};
        QTest::newRow("100 rows") << 0 << 100 << QList<int>{100};
        QTest::newRow("101 rows") << 1 << 101 << QList<int>{100, 1};
        QTest::newRow("250 rows") << 0 << 250 << QList<int>{100, 100, 50};
    }
    void cycle()
    {
        QFETCH(int, addressType);
        QFETCH(int, pending);
        QFETCH(QList<int>, pages);
        QList<SeedAddress> rows = numberedAddresses("p", pending, false, addressType);
        rows << SeedAddress{"synced", "1", "广东省深圳市南山区科技园", "S1", addressType};
        QVERIFY(seedAddresses(db(), rows));
        std::unique_ptr<AddressBookBase> page;
        if (addressType == 0)
            page.reset(new AddressBookSender(db()));
        else
            page.reset(new AddressBookReceiver(db()));
        QCOMPARE(page->commitTimer->interval(), AddressBookBase::kCommitIntervalMs);
        QVERIFY(page->commitTimer->isActive());
        QSignalSpy posted(page->commitObject, &BooksCommitObject::postData);
        page->slot_startImportCommit();
        QVERIFY(page->commitThread->isRunning());
        page->slot_startImportCommit(); // a running cycle is left alone
        QTRY_VERIFY_WITH_TIMEOUT(page->commitThread->isFinished(), 20000);
        QTRY_VERIFY(!page->uploadThread->isRunning());
        QCOMPARE(posted.count(), pages.isEmpty() ? 0 : 1);

        const QString path = addressType == 0 ? kAdd : kAddReceiver;
        QList<int> sent;
        for (const SandboxRequest &request : fx->gateway().requests(path)) {
            const QJsonArray body = QJsonDocument::fromJson(request.body).array();
            sent << body.size();
            QVERIFY(request.tls);
            QCOMPARE(request.header("token"), g_sessionToken.toUtf8());
            const QJsonObject first = body.first().toObject();
            QCOMPARE(first.contains("isDefault"), addressType == 0);
            QCOMPARE(first.value("provinceName").toString(), QString());
        }
        QCOMPARE(sent, pages);
        // Every pending row carries its server id now.
        QCOMPARE(addressColumn(db(), "count(*)", "user_id = '' or user_id is null"),
                 QStringList{"0"});
        QCOMPARE(addressColumn(db(), "count(*)", "operate_type = 0"),
                 QStringList{QString::number(pending + 1)});
        // The next cycle finds nothing and ends without a request.
        const int requests = fx->gateway().requestCount(path);
        page->slot_startImportCommit();
        QTRY_VERIFY(page->commitThread->isFinished());
        QCOMPARE(fx->gateway().requestCount(path), requests);
    }

    // A reply entry for a row that has a server id already leads to the
    // deletion of the new copy; a refused entry's row goes with its reason logged.
    void writeBack()
    {
        QVERIFY(
            seedAddresses(db(), {SeedAddress{"known", "1", "广东省深圳市南山区科技园", "OLD"},
                                 SeedAddress{"refused", "2", "广东省深圳市南山区科技园", "", 0, 1},
                                 SeedAddress{"fresh", "3", "广东省深圳市南山区科技园", "", 0, 1},
                                 SeedAddress{"no id", "4", "广东省深圳市南山区科技园", "", 0, 1}}));
        const QStringList seqs = addressColumn(db(), "seq_id");
        seedGatewayBook(fx->gateway(), "demo", 0, {SeedAddress{"x", "9", "y", "NEW"}});
        AddressBookSender page(db());
        ClientLogCapture log;
        const QByteArray body =
            QStringLiteral("{\"success\":true,\"obj\":{\"failuresList\":["
                           "{\"localSeqId\":\"%1\",\"seqId\":\"NEW\"},"
                           "{\"localSeqId\":\"%2\",\"seqId\":null,\"errorMessage\":\"地址不合法\"},"
                           "{\"localSeqId\":\"%3\",\"seqId\":\"F3\"},"
                           "{\"localSeqId\":\"%4\",\"seqId\":\"\"}]}}")
                .arg(seqs.at(0), seqs.at(1), seqs.at(2), seqs.at(3))
                .toUtf8();
        page.uploadThread->updateLocalIds(body);
        QCOMPARE(addressColumn(db(), "addresser_name"), (QStringList{"known", "fresh", "no id"}));
        QCOMPARE(addressColumn(db(), "user_id"),
                 (QStringList{"OLD", "F3", ""})); // an empty id is no success
        QCOMPARE(addressColumn(db(), "operate_type"), (QStringList{"0", "0", "1"}));
        QVERIFY(log.contains(QStringLiteral("地址不合法")));
        QTRY_COMPARE(fx->gateway().requestCount(kDelete), 1);
        const SandboxRequest request = fx->gateway().lastRequest(kDelete);
        QCOMPARE(QJsonDocument::fromJson(request.body).array(), QJsonArray{"NEW"});
        QVERIFY(request.tls);
        QCOMPARE(request.header("token"), g_sessionToken.toUtf8());
        QTRY_COMPARE(gatewayBookSize(fx->gateway(), "demo", 0), 0);
        // A malformed reply writes nothing.
        page.uploadThread->updateLocalIds("<html>");
        QCOMPARE(addressColumn(db(), "user_id"), (QStringList{"OLD", "F3", ""}));
    }

    // A reply later than the time-out is logged as a time-out and still
    // written back.
    void lateReply()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("late", 3, false)));
        AddressBookSender page(db());
        page.uploadThread->setTimeout(400);
        fx->gateway().setFault(kAdd, SandboxFault::delay(600).times(1));
        ClientLogCapture log;
        page.slot_startImportCommit();
        QTRY_VERIFY_WITH_TIMEOUT(page.commitThread->isFinished(), 10000);
        QVERIFY(log.contains(QStringLiteral("数据提交超时！")));
        QCOMPARE(fx->gateway().requestCount(kAdd), 1);
        QTRY_COMPARE(addressColumn(db(), "count(*)", "user_id = '' or user_id is null"),
                     QStringList{"0"});
    }

    // stop() ends the wait for the request in flight at once; the queue stays
    // until a later run, which sends nothing.
    void stopInFlight()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("stop", 150, false)));
        auto page = std::make_unique<AddressBookSender>(db());
        fx->gateway().setFault(kAdd, SandboxFault::delay(20000));
        page->slot_startImportCommit();
        QTRY_VERIFY(page->uploadThread->isBusy());
        QTRY_COMPARE(fx->gateway().requestCount(kAdd), 1); // in flight at the gateway
        QVERIFY(GlobalData::instance()->isBackgroundSyncRunning());
        QVERIFY(GlobalData::instance()->isAddressBookThreadRunning());
        QCOMPARE(page->uploadThread->queuedCount(), 2);
        // No deletion while the upload runs.
        DialogAnswers::queueMessageBox(0);
        page->slotDeleteItem();
        QCOMPARE(DialogAnswers::shownBoxes().last().text,
                 QStringLiteral("后台正在处理数据，请稍后再试！"));
        QElapsedTimer clock;
        clock.start();
        GlobalData::instance()->stopAddressBookThreads();
        QVERIFY(page->uploadThread->wait(5000));
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(page->uploadThread->queuedCount(), 2);
        QVERIFY(!GlobalData::instance()->isAddressBookThreadRunning());
        page->uploadThread->start();
        QVERIFY(page->uploadThread->wait(5000));
        QCOMPARE(page->uploadThread->queuedCount(), 0);
        QCOMPARE(fx->gateway().requestCount(kAdd), 1);
        // The page's destructor stops and joins its threads.
        fx->gateway().clearFaults();
        page.reset();
        QVERIFY(!GlobalData::instance()->senderBookPage);
    }

    void destructorJoinsRunningUpload()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("d", 5, false)));
        auto page = std::make_unique<AddressBookSender>(db());
        fx->gateway().setFault(kAdd, SandboxFault::delay(20000));
        page->slot_startImportCommit();
        QTRY_VERIFY(page->uploadThread->isBusy());
        QElapsedTimer clock;
        clock.start();
        page.reset();
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(addressColumn(db(), "count(*)", "user_id = '' or user_id is null"),
                 QStringList{"5"});
    }
};

NQP_TEST_MAIN(TestAddressBookUpload)
#include "tst_addressbookupload.moc"
