// The background upload of entries that wait for the gateway: each page read
// from the file only once the page before was answered, ids written back,
// the duplicate delete, failed pages and time-outs, 删除 between two pages,
// and the end of a session (the exit) and the next one (after a login).
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include "GatewayTestSupport.h"
#include "ReplyRewriter.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookUploader.h"
#include "settings/addressbook/Controller.h"
#include "support/AddressBookSeed.h"
#include "support/SettingsFixture.h"
#include "support/UploadWorker.h"

namespace {
const QString kAdd = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f22");
const QString kAddReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
const QString kDelete = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f21");
const QString kSync = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f51");

QStringList sentNames(SandboxGateway &gateway, const QString &path)
{
    QStringList names;
    for (const SandboxRequest &request : gateway.requests(path)) {
        QStringList page;
        for (const QJsonValue &entry : QJsonDocument::fromJson(request.body).array())
            page << entry.toObject().value("addresserName").toString();
        names << page.join(',');
    }
    return names;
}
} // namespace

// What the worker reports, on the test's thread.
class UploadEvents : public QObject
{
    Q_OBJECT
public:
    explicit UploadEvents(AddressBookUploader *uploader)
    {
        connect(uploader, &AddressBookUploader::cycleEnded, this,
                [this](bool complete) { cycles << complete; }, Qt::QueuedConnection);
        connect(uploader, &AddressBookUploader::progressChanged, this,
                [this](int type, int sent, int total, bool running) {
                    progress << QStringLiteral("%1:%2/%3%4").arg(type).arg(sent).arg(total).arg(
                        running ? "" : " end");
                },
                Qt::QueuedConnection);
    }
    QList<bool> cycles;
    QStringList progress;
};

class TestAddressBookUpload : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFixture> fx;
    DatabaseOperator *db() { return fx->database(); }
    SandboxGateway &gw() { return fx->gateway(); }

private slots:
    void init()
    {
        fx = std::make_unique<SettingsFixture>();
        QVERIFY(fx->isValid());
        QVERIFY(fx->login("demo", "demo123"));
        DialogAnswers::setScripted(true);
    }
    void cleanup()
    {
        AddressBookUploader::setPageSize(0);
        fx.reset();
    }

    // A book of a few thousand receivers in short pages: a page is read from
    // the file only when one of the two out has been answered (when the
    // gateway gets page k, the client has built k or k + 1 pages, never more,
    // and two pages are out at a time), the next one follows at once,
    // senders first; every entry gets its server id; the progress counts
    // each page; a later cycle finds nothing to send.
    void pagesFollowAnswers_data()
    {
        QTest::addColumn<int>("senders");
        QTest::addColumn<int>("receivers");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QList<int>>("senderPages");
        QTest::addColumn<QList<int>>("receiverPages");
        QList<int> fifties;
        for (int i = 0; i < 60; ++i)
            fifties << 50;
        QTest::newRow("3,000 receivers, pages of 50") << 0 << 3000 << 50 << QList<int>{} << fifties;
        QTest::newRow("250 senders, 101 receivers, pages of 100")
            << 250 << 101 << 100 << QList<int>{100, 100, 50} << QList<int>{100, 1};
        QTest::newRow("nothing waits") << 0 << 0 << 100 << QList<int>{} << QList<int>{};
    }
    void pagesFollowAnswers()
    {
        QFETCH(int, senders);
        QFETCH(int, receivers);
        QFETCH(int, pageSize);
        QFETCH(QList<int>, senderPages);
        QFETCH(QList<int>, receiverPages);
        QList<SeedAddress> rows = numberedAddresses("s", senders, false, 0);
        rows << numberedAddresses("r", receivers, false, 1);
        rows << SeedAddress{"synced", "1", "广东省深圳市南山区科技园", "S1", 1};
        QVERIFY(seedAddresses(db(), rows));
        AddressBookUploader::setPageSize(pageSize);
        UploadWorker upload(db());
        UploadEvents events(upload.uploader);
        QList<int> builtAtRequest;
        for (const QString &path : {kAdd, kAddReceiver})
            QVERIFY(rewriteReplies(gw(), "POST", path,
                                   [&](const SandboxRequest &, QJsonObject &) {
                                       builtAtRequest << upload.uploader->pagesBuilt();
                                   }));
        upload.start();
        QTRY_COMPARE_WITH_TIMEOUT(events.cycles.size(), 1, 60000);
        QCOMPARE(events.cycles.first(), true);

        QList<int> sizes[2];
        for (int type = 0; type < 2; ++type) {
            for (const SandboxRequest &request : gw().requests(type == 0 ? kAdd : kAddReceiver)) {
                const QJsonArray body = QJsonDocument::fromJson(request.body).array();
                sizes[type] << body.size();
                QVERIFY(request.tls);
                QCOMPARE(request.header("token"), g_sessionToken.toUtf8());
                QCOMPARE(body.first().toObject().contains("isDefault"), type == 0);
            }
        }
        QCOMPARE(sizes[0], senderPages);
        QCOMPARE(sizes[1], receiverPages);
        const int pages = senderPages.size() + receiverPages.size();
        QCOMPARE(builtAtRequest.size(), pages);
        int ahead = 0;
        for (int k = 1; k <= pages; ++k) {
            const int built = builtAtRequest.at(k - 1);
            QVERIFY2(built == k || built == k + 1,
                     qPrintable(QStringLiteral("page %1: %2 built").arg(k).arg(built)));
            ahead += built == k + 1;
        }
        if (pages > 2) // the second page goes before the first is answered
            QVERIFY(ahead > 0);
        QCOMPARE(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"),
                 QStringList{"0"});
        QCOMPARE(addressColumn(db(), "count(*)", "operate_type = 0"),
                 QStringList{QString::number(senders + receivers + 1)});
        // The clerk sees the count grow page by page and the end.
        QTRY_VERIFY(events.progress.contains(QStringLiteral("1:0/%1 end").arg(receivers))
                    || events.progress.contains(
                        QStringLiteral("1:%1/%1 end").arg(receivers)));
        if (receivers > 0) {
            QCOMPARE(events.progress.filter(QRegularExpression("^1:\\d+/\\d+$")).size(),
                     receiverPages.size() + 1);
            QCOMPARE(upload.uploader->progress(1).sent, receivers);
            QCOMPARE(upload.uploader->progress(1).total, receivers);
            QVERIFY(!upload.uploader->progress(1).running);
        }
        // The next cycle finds nothing and sends nothing.
        const int requests = gw().requestCount(kAdd) + gw().requestCount(kAddReceiver);
        upload.uploader->kick();
        QTRY_COMPARE(events.cycles.size(), 2);
        QCOMPARE(gw().requestCount(kAdd) + gw().requestCount(kAddReceiver), requests);
    }

    // A reply entry for a row that has a server id already leads to the
    // deletion of the new copy; a refused entry's row goes with its reason
    // logged; an entry whose id is "" stays waiting.
    void writeBack()
    {
        QVERIFY(
            seedAddresses(db(), {SeedAddress{"known", "1", "广东省深圳市南山区科技园", "OLD"},
                                 SeedAddress{"synced meanwhile", "5", "广东省深圳市南山区科技园",
                                             "SAME", 0, 1},
                                 SeedAddress{"refused", "2", "广东省深圳市南山区科技园", "", 0, 1},
                                 SeedAddress{"fresh", "3", "广东省深圳市南山区科技园", "", 0, 1},
                                 SeedAddress{"no id", "4", "广东省深圳市南山区科技园", "", 0, 1}}));
        const QStringList seqs = addressColumn(db(), "seq_id");
        seedGatewayBook(gw(), "demo", 0, {SeedAddress{"x", "9", "y", "NEW"}});
        QVERIFY(rewriteReplies(gw(), "POST", kAdd, [seqs](const SandboxRequest &, QJsonObject &e) {
            e.insert("obj", QJsonObject{{"failuresList",
                                         QJsonArray{QJsonObject{{"localSeqId", seqs.at(0)},
                                                                {"seqId", "NEW"}},
                                                    QJsonObject{{"localSeqId", seqs.at(2)},
                                                                {"seqId", QJsonValue()},
                                                                {"errorMessage", "地址不合法"}},
                                                    QJsonObject{{"localSeqId", seqs.at(3).toInt()},
                                                                {"seqId", "F3"}},
                                                    QJsonObject{{"localSeqId", seqs.at(4)},
                                                                {"seqId", ""}},
                                                    QJsonObject{{"localSeqId", seqs.at(1)},
                                                                {"seqId", "SAME"}}}}});
        }));
        ClientLogCapture log;
        UploadWorker upload(db());
        UploadEvents events(upload.uploader);
        upload.start();
        QTRY_COMPARE(events.cycles.size(), 1);
        QCOMPARE(gw().requestCount(kAdd), 1);
        // The entry the synchronisation brought meanwhile under the same id
        // keeps it, and no copy is deleted for it.
        QCOMPARE(addressColumn(db(), "addresser_name"),
                 (QStringList{"known", "synced meanwhile", "fresh", "no id"}));
        QCOMPARE(addressColumn(db(), "user_id"), (QStringList{"OLD", "SAME", "F3", ""}));
        QCOMPARE(addressColumn(db(), "operate_type"), (QStringList{"0", "0", "0", "1"}));
        QVERIFY(log.contains(QStringLiteral("地址不合法")));
        QTRY_COMPARE(gw().requestCount(kDelete), 1);
        QTest::qWait(100);
        QCOMPARE(gw().requestCount(kDelete), 1);
        const SandboxRequest request = gw().lastRequest(kDelete);
        QCOMPARE(QJsonDocument::fromJson(request.body).array(), QJsonArray{"NEW"});
        QVERIFY(request.tls);
        QCOMPARE(request.header("token"), g_sessionToken.toUtf8());
        // The gateway's second copy is gone: the three entries it took stay.
        QTRY_COMPARE(gatewayBookSize(gw(), "demo", 0), 3);
    }

    // A page without a usable answer writes nothing and ends the cycle: no
    // further page goes at the gateway's pace of failing, its rows keep
    // waiting, and the next cycle sends them (and only what is unsent).
    void failedPageEndsTheCycle_data()
    {
        QTest::addColumn<SandboxFault>("fault");
        QTest::newRow("no JSON") << SandboxFault::rawBody("<html>");
        QTest::newRow("HTTP 500") << SandboxFault::httpStatus(500);
        QTest::newRow("refused") << SandboxFault::failure("E1", "系统繁忙");
        QTest::newRow("connection closed") << SandboxFault::dropConnection();
        QTest::newRow("obj null") << SandboxFault::rewritten([](QJsonObject &e) {
            e.insert("obj", QJsonValue());
        });
    }
    void failedPageEndsTheCycle()
    {
        QFETCH(SandboxFault, fault);
        QVERIFY(seedAddresses(db(), numberedAddresses("f", 5, false)));
        AddressBookUploader::setPageSize(2);
        gw().setFault(kAdd, fault.times(1));
        UploadWorker upload(db());
        UploadEvents events(upload.uploader);
        upload.start();
        QTRY_COMPARE(events.cycles.size(), 1);
        // The failed page (the first to reach the gateway, one of the two
        // out) keeps its entries waiting; the other page's answer is written
        // back whenever it comes.
        const QStringList first = sentNames(gw(), kAdd).mid(0, 1);
        const auto waiting = [&] {
            QStringList names = first.value(0).split(',');
            const QString sent = sentNames(gw(), kAdd).join(',');
            for (const QString &name : QStringList{"f0", "f1", "f2", "f3", "f4"})
                if (!sent.split(',').contains(name))
                    names << name; // never sent
            std::sort(names.begin(), names.end());
            return names;
        };
        QTRY_COMPARE(addressColumn(db(), "addresser_name", "ifnull(user_id, '') = ''"), waiting());
        QVERIFY(gw().requestCount(kAdd) <= 3);
        upload.uploader->kick();
        QTRY_COMPARE(events.cycles.size(), 2);
        QCOMPARE(events.cycles, (QList<bool>{false, true}));
        // Sent again: the failed page's entries only.
        QMap<QString, int> times;
        for (const QString &page : sentNames(gw(), kAdd))
            for (const QString &name : page.split(','))
                ++times[name];
        for (const QString &name : QStringList{"f0", "f1", "f2", "f3", "f4"})
            QCOMPARE(times.value(name), first.value(0).split(',').contains(name) ? 2 : 1);
        QCOMPARE(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"), QStringList{"0"});
    }

    // A reply later than the time-out ends the cycle, is logged as a
    // time-out and is still written back; no cycle starts while it is out.
    void lateReply()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("late", 3, false)));
        gw().setFault(kAdd, SandboxFault::delay(800).times(1));
        ClientLogCapture log;
        UploadWorker upload(db(), 300);
        UploadEvents events(upload.uploader);
        upload.start();
        QTRY_COMPARE(events.cycles.size(), 1);
        QCOMPARE(events.cycles.first(), false);
        QVERIFY(log.contains(QStringLiteral("数据提交超时！")));
        upload.uploader->kick(); // the late reply is still out: no second copy
        QTRY_COMPARE_WITH_TIMEOUT(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"),
                                  QStringList{"0"}, 10000);
        QCOMPARE(gw().requestCount(kAdd), 1);
    }

    // A reply that never comes is given up after a few time-outs without
    // data; until then no cycle sends its entries again, afterwards one does.
    void lostReplyIsGivenUp()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("lost", 3, false)));
        gw().setFault(kAdd, SandboxFault::delay(20000).times(1));
        UploadWorker upload(db(), 200);
        UploadEvents events(upload.uploader);
        upload.start();
        QTRY_COMPARE(events.cycles.size(), 1);
        upload.uploader->kick(); // the reply is still awaited
        QTest::qWait(100);
        QCOMPARE(gw().requestCount(kAdd), 1);
        QTRY_VERIFY_WITH_TIMEOUT((upload.uploader->kick(), gw().requestCount(kAdd) == 2), 5000);
        QTRY_COMPARE(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"),
                     QStringList{"0"});
    }

    // 删除 on the receivers page while pages are out: no refusal; it runs
    // once they are answered and before the next is read, so the entries it
    // deletes are never sent and the upload goes on with the rest.
    void deleteBetweenPages()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("p", 8, false, 1)));
        AddressBookUploader::setPageSize(2);
        gw().setFault(kAddReceiver, SandboxFault::delay(300).times(2));
        AddressBookReceiver page(db());
        page.setupUi();
        const QStringList seqs = addressColumn(db(), "seq_id");
        QVERIFY(db()->setAddressSelected(seqs.at(5).toInt(), true));
        QVERIFY(db()->setAddressSelected(seqs.at(6).toInt(), true));
        UploadWorker upload(db());
        UploadEvents events(upload.uploader);
        upload.start();
        QTRY_COMPARE(gw().requestCount(kAddReceiver), 2); // both pages out
        page.followBackgroundWork();
        QTRY_COMPARE(page.uploadLabel->text(), QStringLiteral("后台上传中：已上传0条，共8条"));
        DialogAnswers::queueMessageBox(1);
        page.slotDeleteItem();
        QVERIFY(DialogAnswers::shownBoxes().isEmpty()); // waits for the page in flight
        QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("是否确认删除选中的2条数据？"));
        QTRY_COMPARE(events.cycles.size(), 1);
        // The two pages out reach the gateway in either order.
        QStringList sent = sentNames(gw(), kAddReceiver);
        QCOMPARE(sent.size(), 3);
        std::sort(sent.begin(), sent.begin() + 2);
        QCOMPARE(sent, (QStringList{"p0,p1", "p2,p3", "p4,p7"}));
        QCOMPARE(addressColumn(db(), "addresser_name"),
                 (QStringList{"p0", "p1", "p2", "p3", "p4", "p7"}));
        QCOMPARE(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"), QStringList{"0"});
        // The page shows the end: nothing left, the line goes.
        QTRY_VERIFY(page.uploadLabel->isHidden());
    }

    // The end of the session (the exit, a logout) while a page is in flight:
    // the Controller goes at once, the unsent entries stay marked in the
    // file; the upload never makes the exit ask. The next session's
    // Controller (after the login) sends by itself what is still unsent,
    // and only that.
    void exitAndResume()
    {
        QList<SeedAddress> rows = numberedAddresses("s", 5, true, 1);
        rows << numberedAddresses("r", 12, false, 1);
        QVERIFY(seedAddresses(db(), rows));
        AddressBookUploader::setPageSize(4);
        int answered = 0;
        QVERIFY(rewriteReplies(gw(), "POST", kAddReceiver,
                               [&](const SandboxRequest &, QJsonObject &) {
                                   // The third page hangs at the gateway (a fault
                                   // set here holds the reply being made).
                                   if (++answered == 3)
                                       gw().setFault(kAddReceiver, SandboxFault::delay(30000));
                               }));
        // The synchronisation beside it finds nothing new.
        gw().setFault(kSync, SandboxFault::rewritten(
                                 [](QJsonObject &e) { e.insert("obj", QJsonObject()); }));
        auto controller = std::make_unique<Controller>();
        controller->startWork(db());
        QCOMPARE(GlobalData::instance()->addressUploader, controller->uploader());
        QTRY_COMPARE(gw().requestCount(kAddReceiver), 3);
        QTRY_VERIFY(controller->uploader()->isSending());
        QCOMPARE(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"), QStringList{"4"});
        QTRY_VERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
        QElapsedTimer clock;
        clock.start();
        controller.reset();
        // A page that hangs is given up after a short wait.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!GlobalData::instance()->addressUploader);
        QCOMPARE(addressColumn(db(), "addresser_name", "ifnull(user_id, '') = '' and operate_type = 1"),
                 (QStringList{"r8", "r9", "r10", "r11"}));

        gw().clearFault(kAddReceiver);
        gw().clearRequests();
        controller = std::make_unique<Controller>();
        controller->startWork(db());
        QTRY_COMPARE(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"), QStringList{"0"});
        QCOMPARE(sentNames(gw(), kAddReceiver), (QStringList{"r8,r9,r10,r11"}));
        QCOMPARE(gw().requestCount(kAdd), 0);
    }

    // The end of the session while the gateway is answering the pages out:
    // the drain before the stop still writes their ids into the file, so the
    // next session sends none of their entries again (the gateway would keep
    // a second copy of each). The Controller's end drains as here.
    void drainKeepsTheIdsOfPagesOut()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("r", 12, false, 1)));
        AddressBookUploader::setPageSize(4);
        gw().setFault(kAddReceiver, SandboxFault::delay(300));
        QStringList first;
        {
            UploadWorker worker(db());
            worker.start();
            QTRY_VERIFY(gw().requestCount(kAddReceiver) >= 1);
            std::atomic_bool drained{false};
            AddressBookUploader *uploader = worker.uploader;
            QMetaObject::invokeMethod(uploader, [uploader, &drained] {
                uploader->drain(5000);
                drained.store(true);
            });
            QTRY_VERIFY(drained.load());
            worker.stop();
            first = sentNames(gw(), kAddReceiver);
        }
        QVERIFY(!first.isEmpty());
        QCOMPARE(addressColumn(db(), "count(*)", "ifnull(user_id, '') <> ''"),
                 QStringList{QString::number(first.join(',').split(',').size())});

        gw().clearFault(kAddReceiver);
        gw().clearRequests();
        UploadWorker next(db());
        next.start();
        QTRY_COMPARE(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"), QStringList{"0"});
        QStringList all = (first + sentNames(gw(), kAddReceiver)).join(',').split(',');
        std::sort(all.begin(), all.end());
        QStringList expected;
        for (int i = 0; i < 12; ++i)
            expected << QStringLiteral("r%1").arg(i);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(all, expected);
    }
};

NQP_TEST_MAIN(TestAddressBookUpload)
#include "tst_addressbookupload.moc"
