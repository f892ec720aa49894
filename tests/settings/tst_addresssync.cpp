// The address-book synchronisation: a Controller with its worker thread
// against the sandbox gateway over HTTPS, on the session's encrypted file,
// with the clock moved by hand.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSqlQuery>

#include "DiskBudget.h"
#include "GatewayTestSupport.h"
#include "ReplyRewriter.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "communication/SendOnce.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/Clock.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/Controller.h"
#include "settings/addressbook/SyncDataAddressBook.h"
#include "support/AddressBookSeed.h"
#include "support/SettingsFixture.h"

namespace {
const QString kSync = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f51");

QJsonObject gatewayAddress(const QString &name, const QString &mobile, bool isDefault = false)
{
    return QJsonObject{
        {"addresserName", name},     {"phone", ""},
        {"mobile", mobile},          {"countryName", "中国内地"},
        {"provinceName", "广东省"},  {"address", "广东省深圳市南山区科技园一路" + name},
        {"compant", "凌途测试公司"}, {"isDefault", isDefault},
        {"certType", "ID"},          {"certNo", "110101199001011234"}};
}
// How a scripted synchronisation route answers a page.
enum class PagingFault {
    None,          // pageNum and pages as JSON numbers
    AsText,        // both as texts, "pages" with blanks around it
    PagesNull,     // "pages": null on every page
    PageNumMissing,// no "pageNum"
    PageNumStuck,  // "pageNum" always 1
    PageNumNull,   // "pageNum": null
    AllAsText      // ids, type, default and date as numbers or texts the other way
};

// A book of n addresses answered in pages of pageSize, the way `fault` says.
SandboxGateway::Handler scriptedSync(int n, int pageSize, PagingFault fault)
{
    return [=](const SandboxRequest &request, SandboxGateway &) {
        const int pageNum = std::max(1, request.jsonBody().value("pageNum").toInt());
        const int pages = (n + pageSize - 1) / pageSize;
        QJsonArray lists;
        for (int i = (pageNum - 1) * pageSize; i < n && i < pageNum * pageSize; ++i) {
            QJsonObject a = gatewayAddress(QStringLiteral("客户%1").arg(i, 3, 10, QLatin1Char('0')),
                                           QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
            if (fault == PagingFault::AllAsText) {
                a.insert("seqId", 880000 + i);          // the id as a number
                a.insert("addressType", "2");           // the type as text
                a.insert("isDefault", QJsonValue());    // null: not default
                a.insert("postalCode", 518000);         // a text field as a number
            } else {
                a.insert("seqId", QStringLiteral("G%1").arg(i));
                a.insert("addressType", 1);
            }
            lists.append(a);
        }
        QJsonObject update{{"lists", lists}};
        switch (fault) {
        case PagingFault::None:
            update.insert("pageNum", pageNum);
            update.insert("pages", pages);
            break;
        case PagingFault::AsText:
        case PagingFault::AllAsText:
            update.insert("pageNum", QString::number(pageNum));
            update.insert("pages", QStringLiteral(" %1 ").arg(pages));
            break;
        case PagingFault::PagesNull:
            update.insert("pageNum", pageNum);
            update.insert("pages", QJsonValue());
            break;
        case PagingFault::PageNumMissing:
            update.insert("pages", pages);
            break;
        case PagingFault::PageNumStuck:
            update.insert("pageNum", 1);
            update.insert("pages", pages);
            break;
        case PagingFault::PageNumNull:
            update.insert("pageNum", QJsonValue());
            update.insert("pages", pages);
            break;
        }
        SandboxResponse response = SandboxResponse::ok(
            QJsonObject{{"updateDatas", update}, {"deleteDatas", QJsonArray()}});
        QJsonObject envelope = QJsonDocument::fromJson(response.body).object();
        if (fault == PagingFault::AllAsText)
            envelope.insert("date", 1772420000);
        else
            envelope.insert("date", QStringLiteral("1772420000"));
        response.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
        return response;
    };
}
} // namespace

Q_DECLARE_METATYPE(PagingFault)

// How the rewriting proxy changes the sandbox's synchronisation replies.
enum class OddShape {
    ListsAnObject, // page 2: "lists" an object
    ListsNull,     // page 2: "lists" null
    ListsText,     // page 2: "lists" a text
    HugePageCount, // every page: "pages" 1e9
    IdsNull,       // every address: "seqId" null
    IdsEmpty,      // page 2: "seqId" ""
    IdsObject,     // page 2: "seqId" an object
    IdsArray,      // page 3: "seqId" an array
    IdsNumbers     // every address: "seqId" a number
};
Q_DECLARE_METATYPE(OddShape)

// Counts the worker's run ends on the test's thread.
class RunWatcher : public QObject
{
    Q_OBJECT
public:
    int complete = 0;
    int failed = 0;
    int withoutId = -1; // of the last run
    int total() const { return complete + failed; }
public slots:
    void onRunEnded(bool ok, int leftOut)
    {
        ok ? ++complete : ++failed;
        withoutId = leftOut;
    }
};

class TestAddressSync : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFixture> fx;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<RunWatcher> watcher;
    DatabaseOperator *db() { return fx->database(); }
    SandboxGateway &gw() { return fx->gateway(); }

    void startController()
    {
        watcher = std::make_unique<RunWatcher>();
        controller = std::make_unique<Controller>();
        controller->startWork(db());
        QVERIFY(controller->syncWorker());
        QCOMPARE(GlobalData::instance()->addressSyncWorker, controller->syncWorker());
        connect(controller->syncWorker(), &CSyncDataAddressBook::runEnded, watcher.get(),
                &RunWatcher::onRunEnded, Qt::QueuedConnection);
    }
    QList<QJsonObject> syncBodies()
    {
        QList<QJsonObject> out;
        for (const SandboxRequest &r : gw().requests(kSync))
            out << QJsonDocument::fromJson(r.body).object();
        return out;
    }
    void putServer(int type, const QString &name, const QString &mobile, bool isDefault = false,
                   const QString &id = QString())
    {
        QJsonObject address = gatewayAddress(name, mobile, isDefault);
        if (!id.isEmpty())
            address.insert("seqId", id);
        sandboxAddressBookPut(gw(), "demo", type, address);
    }

private slots:
    // Before any file opens: every connection goes through it (no budget
    // but where a case sets one).
    void initTestCase() { DiskBudget::install(); }

    void init()
    {
        fx = std::make_unique<SettingsFixture>();
        QVERIFY(fx->isValid());
        QVERIFY(fx->login("demo", "demo123"));
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        Clock::install(clock.get());
        CSyncDataAddressBook::setTickInterval(10);
        CSyncDataAddressBook::setRetryPause(20);
        // The gateway refuses the Controller's upload beside the
        // synchronisation here (and keeps nothing of it): the rows the clerk
        // made keep waiting, as these tests expect.
        for (const char *path :
             {"/kx_nqp_sysbar/tiUserAddress/f22", "/kx_nqp_sysbar/tiUserAddress/f43"})
            QVERIFY(gw().wrapRoute("POST", QLatin1String(path), [](SandboxGateway::Handler) {
                return [](const SandboxRequest &, SandboxGateway &) {
                    return SandboxResponse::fail(QStringLiteral("E9"), QStringLiteral("上传暂停"));
                };
            }));
    }
    void cleanup()
    {
        DiskBudget::lift();
        controller.reset();
        watcher.reset();
        Clock::install(nullptr);
        clock.reset();
        CSyncDataAddressBook::setTickInterval(0);
        CSyncDataAddressBook::setRetryPause(0);
        ReplyLimit::setMaxBytes(0);
        fx.reset();
    }

    // The first run of a new file: empty lastTime, every address of both
    // books merged, the deletions of the reply not applied, "date" stored;
    // runs then follow the clock every 30 minutes and carry the stored time.
    void firstSyncAndPeriod()
    {
        putServer(0, "赵一", "13800000001", true);
        putServer(0, "钱二", "13800000002");
        putServer(1, "孙三", "13800000003", false, "DEL1");
        QVERIFY(sandboxAddressBookRemove(gw(), "demo", 1, "DEL1"));
        QVERIFY(seedAddresses(
            db(), {SeedAddress{"本地旧", "13900000000", "广东省深圳市福田区福华路", "DEL1", 1}}));
        QCOMPARE(db()->addressSyncTime(), QString());

        ClientLogCapture log;
        startController();
        QTRY_COMPARE(watcher->complete, 1);
        QVERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
        QList<QJsonObject> bodies = syncBodies();
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first(), (QJsonObject{{"userId", fx->loginReply.value("userId")},
                                              {"lastTime", ""},
                                              {"pageNum", 1}}));
        const SandboxRequest request = gw().lastRequest(kSync);
        QVERIFY(request.tls);
        QCOMPARE(request.header("token"), g_sessionToken.toUtf8());
        QVERIFY(log.contains("用户初次使用，通讯录数据开始同步."));
        QVERIFY(log.contains("通讯录数据同步完成！"));
        QVERIFY(!log.all().contains(g_sessionToken));

        QCOMPARE(addressColumn(db(), "addresser_name", "user_id <> ''"),
                 (QStringList{"本地旧", "赵一", "钱二"}));
        // "isDefault" comes as a number (1): the sender is the default one.
        QCOMPARE(addressColumn(db(), "is_default", "addresser_name = '赵一'"), QStringList{"1"});
        QCOMPARE(addressColumn(db(), "address_type || operate_type", "addresser_name = '钱二'"),
                 QStringList{"00"});
        const QString firstDate = db()->addressSyncTime();
        QVERIFY(firstDate.toLongLong() > 1600000000);

        // 29 minutes: nothing; 30: the next run, from the stored time.
        clock->advanceSecs(29 * 60);
        QTest::qWait(100);
        QCOMPARE(gw().requestCount(kSync), 1);
        putServer(1, "李四", "13800000004");
        QVERIFY(sandboxAddressBookRemove(
            gw(), "demo", 0, addressColumn(db(), "user_id", "addresser_name = '钱二'").value(0)));
        clock->advanceSecs(60);
        QTRY_COMPARE(watcher->complete, 2);
        bodies = syncBodies();
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(bodies.last().value("lastTime").toString(), firstDate);
        // Now the deletions since the stored time count: 钱二 goes.
        QCOMPARE(addressColumn(db(), "addresser_name", "user_id <> ''"),
                 (QStringList{"本地旧", "赵一", "李四"}));
        QCOMPARE(addressColumn(db(), "address_type", "addresser_name = '李四'"), QStringList{"1"});
    }

    // Nothing changed since the stored time: "obj" is {}, nothing is merged
    // and the reply's "date" is stored.
    void emptyObjStoresDate()
    {
        putServer(0, "赵一", "13800000001");
        const qint64 later = QDateTime::currentSecsSinceEpoch() + 5000;
        QVERIFY(db()->setAddressSyncTime(QString::number(later - 1000)));
        gw().state("addressBook").insert("stamp", double(later));
        startController();
        QTRY_COMPARE(watcher->complete, 1);
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"0"});
        QCOMPARE(db()->addressSyncTime(), QString::number(later));
        QCOMPARE(syncBodies().first().value("lastTime").toString(), QString::number(later - 1000));
    }

    // Three pages: requests for pages 2 and 3 with the same lastTime; the
    // time stored is the "date" of the last page.
    void threePages()
    {
        gw().state("addressBook").insert("syncPageSize", 2);
        for (int i = 1; i <= 5; ++i)
            putServer(i % 2, QStringLiteral("客户%1").arg(i),
                      QStringLiteral("1380000000%1").arg(i));
        const qint64 lastDate = QDateTime::currentSecsSinceEpoch() + 777;
        connect(&gw(), &SandboxGateway::requestReceived, this,
                [this, lastDate](const QString &, const QString &path) {
                    if (path == kSync && gw().requestCount(kSync) == 3)
                        gw().state("addressBook").insert("stamp", double(lastDate));
                });
        startController();
        QTRY_COMPARE(watcher->complete, 1);
        const QList<QJsonObject> bodies = syncBodies();
        QCOMPARE(bodies.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(bodies.at(i).value("pageNum").toInt(), i + 1);
            QCOMPARE(bodies.at(i).value("lastTime").toString(), QString());
        }
        QCOMPARE(addressColumn(db(), "count(*)", "user_id like 'AB%'"), QStringList{"5"});
        QCOMPARE(db()->addressSyncTime(), QString::number(lastDate));
    }

    // A page that keeps failing is asked again kPageRetries times and then
    // ends the run: the pages before stay merged, no later page is asked
    // for, the stored time stays and the log says the run did not finish;
    // the next run starts from it.
    void failedPageKeepsTime_data()
    {
        QTest::addColumn<SandboxFault>("fault");
        QTest::newRow("HTTP 500") << SandboxFault::httpStatus(500);
        QTest::newRow("refused") << SandboxFault::failure("A0500", "系统繁忙");
        QTest::newRow("not JSON") << SandboxFault::rawBody("<html>busy</html>");
        QTest::newRow("truncated") << SandboxFault::truncated();
        QTest::newRow("no date, no obj")
            << SandboxFault::rawBody(R"({"success":true,"errorCode":"","errorMessage":""})");
        QTest::newRow("obj without lists") << SandboxFault::rawBody(
            R"({"success":true,"errorMessage":"","obj":{"updateDatas":{}},"date":"1"})");
        // A later page's empty "obj" is a page that did not come, not the
        // run's end.
        QTest::newRow("obj {}") << SandboxFault::rawBody(
            R"({"success":true,"errorCode":"","errorMessage":"","obj":{},"date":"1"})");
        QTest::newRow("updateDatas without lists, paging kept")
            << SandboxFault::rewritten([](QJsonObject &reply) {
                   QJsonObject obj = reply.value("obj").toObject();
                   QJsonObject update = obj.value("updateDatas").toObject();
                   update.remove("lists");
                   obj["updateDatas"] = update;
                   reply["obj"] = obj;
               });
    }
    void failedPageKeepsTime()
    {
        QFETCH(SandboxFault, fault);
        QVERIFY(db()->setAddressSyncTime("100"));
        gw().state("addressBook").insert("syncPageSize", 2);
        for (int i = 1; i <= 5; ++i)
            putServer(0, QStringLiteral("客户%1").arg(i), QStringLiteral("1380000000%1").arg(i));
        connect(&gw(), &SandboxGateway::requestReceived, this,
                [this, fault](const QString &, const QString &path) {
                    if (path == kSync && gw().requestCount(kSync) == 2)
                        gw().setFault(kSync, SandboxFault(fault));
                });
        ClientLogCapture log;
        startController();
        QTRY_COMPARE(watcher->failed, 1);
        QTest::qWait(100);
        const int tries = 1 + CSyncDataAddressBook::kPageRetries;
        QCOMPARE(gw().requestCount(kSync), 1 + tries);
        for (const QJsonObject &body : syncBodies().mid(1))
            QCOMPARE(body.value("pageNum").toInt(), 2);
        QCOMPARE(db()->addressSyncTime(), QStringLiteral("100"));
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"2"});
        QVERIFY(log.contains(QStringLiteral("通讯录数据同步未完成")));
        QVERIFY(!controller->syncWorker()->isBusy());
        gw().clearFault(kSync);
        clock->advanceSecs(30 * 60);
        QTRY_COMPARE(watcher->complete, 1);
        QCOMPARE(syncBodies().at(1 + tries).value("lastTime").toString(), QStringLiteral("100"));
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"5"});
    }

    // A page that fails once is asked again after the pause, and the run
    // goes on to its end.
    void failedPageIsAskedAgain()
    {
        gw().state("addressBook").insert("syncPageSize", 2);
        for (int i = 1; i <= 5; ++i)
            putServer(0, QStringLiteral("客户%1").arg(i), QStringLiteral("1380000000%1").arg(i));
        connect(&gw(), &SandboxGateway::requestReceived, this,
                [this](const QString &, const QString &path) {
                    if (path == kSync && gw().requestCount(kSync) == 2)
                        gw().setFault(kSync, SandboxFault::dropConnection().times(1));
                });
        startController();
        QTRY_COMPARE(watcher->total(), 1);
        QCOMPARE(watcher->complete, 1);
        QList<int> pages;
        for (const QJsonObject &body : syncBodies())
            pages << body.value("pageNum").toInt();
        QCOMPARE(pages, (QList<int>{1, 2, 2, 3}));
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"5"});
        QVERIFY(!db()->addressSyncTime().isEmpty());
    }

    // The gateway's numbers come as numbers or as texts: a run of 250
    // addresses in pages of 100 fetches all three pages either way.
    void pagesAsNumbersOrTexts_data()
    {
        QTest::addColumn<PagingFault>("paging");
        QTest::newRow("numbers") << PagingFault::None;
        QTest::newRow("page numbers as texts") << PagingFault::AsText;
        QTest::newRow("ids and types the other way") << PagingFault::AllAsText;
    }
    void pagesAsNumbersOrTexts()
    {
        QFETCH(PagingFault, paging);
        gw().addRoute("POST", kSync, scriptedSync(250, 100, paging));
        startController();
        QTRY_COMPARE(watcher->total(), 1);
        QCOMPARE(watcher->complete, 1);
        QCOMPARE(gw().requestCount(kSync), 3);
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"250"});
        QCOMPARE(db()->addressSyncTime(), QStringLiteral("1772420000"));
        if (paging == PagingFault::AllAsText) {
            QCOMPARE(addressColumn(db(), "count(*)", "address_type = 1 and is_default = 0 and "
                                                     "post_code = '518000'"),
                     QStringList{"250"});
            QCOMPARE(addressColumn(db(), "user_id", "addresser_name = '客户007'"),
                     QStringList{"880007"});
        }
    }

    // The gateway's page the full disk refuses: the run ends unfinished and
    // the stored time stays; the address-book page says why (the full
    // disk), not only that the run did not finish. With room the next run
    // stores the book and the page says nothing of it.
    void refusedPageTold()
    {
        gw().addRoute("POST", kSync, scriptedSync(5, 100, PagingFault::None));
        QVERIFY(db()->setAddressSyncTime("100"));
        {
            QSqlQuery query(db()->userDatabase());
            QVERIFY(query.exec("pragma wal_checkpoint(truncate)"));
        }
        DiskBudget::limitTo(0);
        startController();
        QTRY_COMPARE_WITH_TIMEOUT(watcher->total(), 1, 20000);
        QCOMPARE(watcher->failed, 1);
        DiskBudget::lift();
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"0"});
        QCOMPARE(db()->addressSyncTime(), QStringLiteral("100"));
        QCOMPARE(controller->lastSyncRefusal(), DatabaseOperator::diskFullText());
        DialogAnswers::setScripted(true);
        {
            AddressBookReceiver page(db());
            page.setupUi();
            QVERIFY(!page.syncLabel->isHidden());
            QCOMPARE(page.syncLabel->text(),
                     QStringLiteral("通讯录同步未完成，下次同步时重新获取。")
                         + DatabaseOperator::diskFullText());
        }
        controller->requestSyncRun();
        QTRY_COMPARE_WITH_TIMEOUT(watcher->total(), 2, 20000);
        QCOMPARE(watcher->complete, 1);
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"5"});
        QVERIFY(controller->lastSyncRefusal().isEmpty());
        AddressBookReceiver page(db());
        page.setupUi();
        QVERIFY(page.syncLabel->isHidden());
    }

    // A page whose number is missing, null or stuck, or whose page count is
    // null, is not the page asked for: it is asked again, then the run ends
    // unfinished instead of asking for pages without end, and the stored
    // time stays.
    void brokenPagingEndsTheRun_data()
    {
        QTest::addColumn<PagingFault>("paging");
        QTest::addColumn<int>("goodPages");
        QTest::newRow("page number missing") << PagingFault::PageNumMissing << 0;
        QTest::newRow("page number null") << PagingFault::PageNumNull << 0;
        QTest::newRow("page count null") << PagingFault::PagesNull << 0;
        QTest::newRow("page number stuck at 1") << PagingFault::PageNumStuck << 1;
    }
    void brokenPagingEndsTheRun()
    {
        QFETCH(PagingFault, paging);
        QFETCH(int, goodPages);
        QVERIFY(db()->setAddressSyncTime("100"));
        gw().addRoute("POST", kSync, scriptedSync(250, 100, paging));
        ClientLogCapture log;
        startController();
        QTRY_COMPARE(watcher->total(), 1);
        QCOMPARE(watcher->failed, 1);
        QTest::qWait(200);
        QCOMPARE(gw().requestCount(kSync), goodPages + 1 + CSyncDataAddressBook::kPageRetries);
        QCOMPARE(db()->addressSyncTime(), QStringLiteral("100"));
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{QString::number(goodPages * 100)});
        QVERIFY(log.contains(QStringLiteral("通讯录数据同步未完成")));
        QVERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
    }

    // The sandbox's own replies for a book of 250 addresses (pages of 100),
    // changed by the rewriting proxy. A page without its "lists" array is
    // asked again and then ends the run; a page count of 1e9 ends the run at
    // the first empty page; neither stores the time, so the next run asks
    // from the same point. Addresses without a server id (null, "", an
    // object, an array) are left out and counted, never stored as rows
    // waiting for their upload, and the run ends unfinished: the stored
    // time stays, so they come again. A number is an id.
    void oddShapesOfTheGateway_data()
    {
        QTest::addColumn<OddShape>("shape");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("withoutId");
        const int tries = 1 + CSyncDataAddressBook::kPageRetries;
        QTest::newRow("lists an object") << OddShape::ListsAnObject << false << 1 + tries << 100 << 0;
        QTest::newRow("lists null") << OddShape::ListsNull << false << 1 + tries << 100 << 0;
        QTest::newRow("lists a text") << OddShape::ListsText << false << 1 + tries << 100 << 0;
        QTest::newRow("page count 1e9") << OddShape::HugePageCount << false << 4 << 250 << 0;
        QTest::newRow("server ids null") << OddShape::IdsNull << false << 3 << 0 << 250;
        QTest::newRow("server ids \"\" on page 2")
            << OddShape::IdsEmpty << false << 3 << 150 << 100;
        QTest::newRow("server ids objects on page 2")
            << OddShape::IdsObject << false << 3 << 150 << 100;
        QTest::newRow("server ids arrays on page 3")
            << OddShape::IdsArray << false << 3 << 200 << 50;
        QTest::newRow("server ids numbers") << OddShape::IdsNumbers << true << 3 << 250 << 0;
    }
    void oddShapesOfTheGateway()
    {
        QFETCH(OddShape, shape);
        QFETCH(bool, complete);
        QFETCH(int, requests);
        QFETCH(int, stored);
        QFETCH(int, withoutId);
        QVERIFY(db()->setAddressSyncTime("100"));
        for (int i = 0; i < 250; ++i)
            putServer(1, QStringLiteral("收件%1").arg(i, 3, 10, QLatin1Char('0')),
                      QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        QVERIFY(rewriteReplies(
            gw(), "POST", kSync, [shape](const SandboxRequest &request, QJsonObject &envelope) {
                const int pageNum = request.jsonBody().value("pageNum").toInt();
                editObjectAt(envelope, {"obj", "updateDatas"}, [&](QJsonObject &update) {
                    switch (shape) {
                    case OddShape::ListsAnObject:
                        if (pageNum == 2)
                            update.insert("lists", QJsonObject{{"0", 1}});
                        break;
                    case OddShape::ListsNull:
                        if (pageNum == 2)
                            update.insert("lists", QJsonValue());
                        break;
                    case OddShape::ListsText:
                        if (pageNum == 2)
                            update.insert("lists", QStringLiteral("[]"));
                        break;
                    case OddShape::HugePageCount:
                        update.insert("pages", 1e9);
                        break;
                    case OddShape::IdsNull:
                    case OddShape::IdsEmpty:
                    case OddShape::IdsObject:
                    case OddShape::IdsArray:
                    case OddShape::IdsNumbers: {
                        const QJsonValue id =
                            shape == OddShape::IdsEmpty    ? QJsonValue("")
                            : shape == OddShape::IdsObject ? QJsonValue(QJsonObject{{"id", "G1"}})
                            : shape == OddShape::IdsArray  ? QJsonValue(QJsonArray{"G1"})
                                                           : QJsonValue();
                        if ((shape == OddShape::IdsEmpty || shape == OddShape::IdsObject)
                            && pageNum != 2)
                            break;
                        if (shape == OddShape::IdsArray && pageNum != 3)
                            break;
                        QJsonArray lists = update.value("lists").toArray();
                        for (int i = 0; i < lists.size(); ++i) {
                            QJsonObject a = lists.at(i).toObject();
                            a.insert("seqId", shape == OddShape::IdsNumbers
                                                  ? QJsonValue(770000 + (pageNum - 1) * 100 + i)
                                                  : id);
                            lists.replace(i, a);
                        }
                        update.insert("lists", lists);
                        break;
                    }
                    }
                });
            }));
        ClientLogCapture log;
        startController();
        QTRY_COMPARE(watcher->total(), 1);
        QTest::qWait(100);
        QCOMPARE(watcher->complete, complete ? 1 : 0);
        QCOMPARE(watcher->withoutId, withoutId);
        QCOMPARE(gw().requestCount(kSync), requests);
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{QString::number(stored)});
        QCOMPARE(addressColumn(db(), "count(*)", "user_id = ''"), QStringList{"0"});
        if (complete) {
            QVERIFY(db()->addressSyncTime() != QStringLiteral("100"));
        } else {
            QCOMPARE(db()->addressSyncTime(), QStringLiteral("100"));
            QVERIFY(log.contains(QStringLiteral("通讯录数据同步未完成")));
        }
        if (withoutId > 0)
            QVERIFY2(log.contains(QStringLiteral("通讯录数据中有%1条缺少编号").arg(withoutId)),
                     qPrintable(log.all()));
        QVERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
        // The address-book page opened afterwards says how the run ended.
        DialogAnswers::setScripted(true);
        AddressBookReceiver page(db());
        page.setupUi();
        if (complete) {
            QVERIFY(page.syncLabel->isHidden());
        } else {
            QVERIFY(!page.syncLabel->isHidden());
            QString text = QStringLiteral("通讯录同步未完成，下次同步时重新获取。");
            if (withoutId > 0)
                text += QStringLiteral("%1条数据缺少编号，未保存。").arg(withoutId);
            QCOMPARE(page.syncLabel->text(), text);
        }
    }

    // A reply longer than the request thread's cap is dropped as it comes,
    // never read whole: nothing is merged and the stored time stays.
    void oversizedReplyIsRefused()
    {
        QVERIFY(db()->setAddressSyncTime("100"));
        gw().addRoute("POST", kSync, scriptedSync(250, 250, PagingFault::None));
        ReplyLimit::setMaxBytes(16 * 1024);
        ClientLogCapture log;
        startController();
        QTRY_COMPARE(watcher->total(), 1);
        QCOMPARE(watcher->failed, 1);
        QCOMPARE(gw().requestCount(kSync), 1 + CSyncDataAddressBook::kPageRetries);
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"0"});
        QCOMPARE(db()->addressSyncTime(), QStringLiteral("100"));
        QVERIFY(log.contains(QStringLiteral("服务器返回的数据过大")));
    }

    // A gateway entry equal to a local row that has not been uploaded yet
    // (same street, name, phone and type) is that row: it takes the server's
    // id, leaves the upload queue, and the log says so.
    void entryEqualToPendingRowIsMerged()
    {
        putServer(0, "周五", "13800000005", false, "G5");
        QVERIFY(seedAddresses(db(), {SeedAddress{"周五", "13800000005",
                                                 "广东省深圳市南山区科技园一路周五", "", 0, 1}}));
        ClientLogCapture log;
        startController();
        QTRY_COMPARE(watcher->complete, 1);
        QCOMPARE(addressColumn(db(), "user_id"), QStringList{"G5"});
        QCOMPARE(addressColumn(db(), "operate_type"), QStringList{"0"});
        QCOMPARE(addressColumn(db(), "id_number"),
                 QStringList{"110101199001011234"});
        QVERIFY(log.contains(QStringLiteral("已合并")));
        QVERIFY(!db()->addressSyncTime().isEmpty());
    }

    // Entries an upload page sent without an answer (here a page an earlier
    // session left out, the program killed): nothing sends them before a
    // run has completed; a run that fails keeps them waiting; the run that
    // completes gives the entry the gateway holds its id and lets the other
    // go to the upload again, which sends that one only.
    void unansweredUploadsWaitForACompleteRun()
    {
        const QString add = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f22");
        putServer(0, "周五", "13800000005", false, "G5");
        QVERIFY(seedAddresses(
            db(), {SeedAddress{"周五", "13800000005", "广东省深圳市南山区科技园一路周五", "", 0, 1},
                   SeedAddress{"吴六", "13800000006", "广东省深圳市南山区科技园一路吴六", "", 0, 1}}));
        const QStringList seqs = addressColumn(db(), "seq_id");
        QVERIFY(db()->exec("insert into user_address_sent (seq_id, state) values (?, 1), (?, 1)",
                           {seqs.at(0).toInt(), seqs.at(1).toInt()}));
        const auto states = [&] {
            return QList<int>{db()->uploadSentState(seqs.at(0).toInt()),
                              db()->uploadSentState(seqs.at(1).toInt())};
        };
        gw().setFault(kSync,
                      SandboxFault::httpStatus(500).times(1 + CSyncDataAddressBook::kPageRetries));
        startController();
        QTRY_COMPARE(watcher->failed, 1);
        QCOMPARE(addressColumn(db(), "user_id"), (QStringList{"", ""}));
        QCOMPARE(states(), (QList<int>{DatabaseOperator::UploadChecking,
                                       DatabaseOperator::UploadChecking}));
        QCOMPARE(gw().requestCount(add), 0);

        clock->advanceSecs(30 * 60);
        QTRY_COMPARE(watcher->complete, 1);
        QCOMPARE(addressColumn(db(), "user_id"), (QStringList{"G5", ""}));
        QCOMPARE(addressColumn(db(), "operate_type"), (QStringList{"0", "1"}));
        QTRY_COMPARE(gw().requestCount(add), 1);
        const QJsonArray sent = QJsonDocument::fromJson(gw().lastRequest(add).body).array();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().toObject().value("addresserName").toString(), QStringLiteral("吴六"));
        // The gateway refused that page as a whole here: it may go again.
        QTRY_COMPARE(states(), (QList<int>{DatabaseOperator::UploadNotSent,
                                           DatabaseOperator::UploadNotSent}));
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"2"});
    }

    // Stopping (logout) while a page is on its way: the controller returns
    // without waiting for the gateway, later pages are never asked for, and
    // the stored time stays.
    void stopInMidRun()
    {
        // The third page's reply is held back this long; the wait below
        // outlasts it.
        const int kHeldMs = 3000;
        QVERIFY(db()->setAddressSyncTime("100"));
        gw().state("addressBook").insert("syncPageSize", 2);
        for (int i = 1; i <= 5; ++i)
            putServer(0, QStringLiteral("客户%1").arg(i), QStringLiteral("1380000000%1").arg(i));
        connect(&gw(), &SandboxGateway::requestReceived, this,
                [this](const QString &, const QString &path) {
                    if (path == kSync && gw().requestCount(kSync) == 2)
                        gw().setFault(kSync, SandboxFault::delay(kHeldMs).times(1));
                });
        startController();
        QTRY_COMPARE(gw().requestCount(kSync), 2);
        QTRY_VERIFY(GlobalData::instance()->isBackgroundSyncRunning());
        QElapsedTimer timer;
        timer.start();
        controller.reset();
        // Stopped without waiting for the reply held back.
        QVERIFY2(timer.elapsed() < kHeldMs, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!GlobalData::instance()->addressSyncWorker);
        QVERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
        QTest::qWait(kHeldMs + 500);
        QCOMPARE(gw().requestCount(kSync), 2);
        QCOMPARE(db()->addressSyncTime(), QStringLiteral("100"));
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"2"});
    }

    // A sub-account loses, when the worker starts, what came from the
    // gateway in the books it may not see; the rows the clerk made that have
    // not reached the gateway yet stay (and wait for their upload).
    void subAccountPermissions_data()
    {
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<QStringList>("kept");
        const QStringList pending{"寄待传", "收待传"};
        // Index: 2, 3 receivers; 9, 10 senders.
        QTest::newRow("all") << "001100000110" << pending + QStringList{"寄", "收"};
        QTest::newRow("no 3") << "001000000110" << pending + QStringList{"寄"};
        QTest::newRow("no 9") << "001100000010" << pending + QStringList{"收"};
        QTest::newRow("none") << "000000000000" << pending;
    }
    void subAccountPermissions()
    {
        QFETCH(QString, permissions);
        QFETCH(QStringList, kept);
        GlobalData::instance()->accountType = 2;
        GlobalData::instance()->setDataPermissions(permissions);
        QVERIFY(seedAddresses(
            db(), {SeedAddress{"寄待传", "1", "广东省深圳市南山区科技园", "", 0, 1},
                   SeedAddress{"收待传", "2", "广东省深圳市南山区科技园", "", 1, 1},
                   SeedAddress{"寄", "3", "广东省深圳市南山区科技园", "S1", 0, 0},
                   SeedAddress{"收", "4", "广东省深圳市南山区科技园", "S2", 1, 0}}));
        // The gateway still has the two entries; what the worker deleted
        // shows at its first request, before the run brings them back.
        putServer(0, "寄", "3", false, "S1");
        putServer(1, "收", "4", false, "S2");
        QStringList atFirstRequest;
        connect(&gw(), &SandboxGateway::requestReceived, this,
                [this, &atFirstRequest](const QString &, const QString &path) {
                    if (path == kSync && gw().requestCount(kSync) == 1)
                        atFirstRequest = addressColumn(db(), "addresser_name");
                });
        startController();
        QTRY_COMPARE(watcher->complete, 1);
        QCOMPARE(atFirstRequest, kept);
        QCOMPARE(addressColumn(db(), "addresser_name", "user_id = ''"),
                 (QStringList{"寄待传", "收待传"}));
        QCOMPARE(addressColumn(db(), "operate_type", "user_id = ''"), (QStringList{"1", "1"}));
    }

    // A sub-account's first run of each login asks for everything and then
    // deletes the rows with a server id it did not deliver; unchanged rows
    // stay over a second login, rows waiting for their upload always stay.
    void subAccountStaleRows()
    {
        GlobalData::instance()->accountType = 2;
        GlobalData::instance()->setDataPermissions("001100000110");
        putServer(0, "保留", "13800000001", false, "S1");
        putServer(0, "下次删", "13800000003", false, "S3");
        QVERIFY(seedAddresses(db(),
                              {SeedAddress{"服务器已无", "2", "广东省深圳市南山区科技园", "S2"},
                               SeedAddress{"待上传", "4", "广东省深圳市南山区科技园", "", 0, 1}}));
        startController();
        QTRY_COMPARE(watcher->complete, 1);
        QCOMPARE(addressColumn(db(), "addresser_name"), (QStringList{"待上传", "保留", "下次删"}));
        const QString stored = db()->addressSyncTime();
        QVERIFY(!stored.isEmpty());
        controller.reset();

        // The second login: S3 went on the server meanwhile, S1 did not change.
        QVERIFY(sandboxAddressBookRemove(gw(), "demo", 0, "S3"));
        startController();
        QTRY_COMPARE(watcher->complete, 1);
        QCOMPARE(syncBodies().last().value("lastTime").toString(), QString());
        QCOMPARE(addressColumn(db(), "addresser_name"), (QStringList{"待上传", "保留"}));

        // Later runs of the login are incremental and delete only what the
        // server reports.
        clock->advanceSecs(30 * 60);
        QTRY_COMPARE(watcher->complete, 2);
        QVERIFY(!syncBodies().last().value("lastTime").toString().isEmpty());
        QCOMPARE(addressColumn(db(), "addresser_name"), (QStringList{"待上传", "保留"}));
    }

    // No current user with a token: the worker sends nothing.
    void noTokenNoRequest()
    {
        sUserInfo user;
        QVERIFY(db()->loadCurrentUser(user));
        user.token.clear();
        QVERIFY(db()->saveUser(user));
        QVERIFY(db()->loadCurrentUser(user) && user.token.isEmpty());
        startController();
        QTest::qWait(200);
        QCOMPARE(gw().requestCount(kSync), 0);
        QVERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
    }

    // How the reply's addresses are read.
    void readSyncData_data()
    {
        QTest::addColumn<QJsonObject>("address");
        QTest::addColumn<int>("addressType");
        QTest::addColumn<bool>("isDefault");
        QTest::newRow("sender, default 1")
            << QJsonObject{{"addressType", 1}, {"isDefault", 1}} << 0 << true;
        QTest::newRow("receiver, default 0")
            << QJsonObject{{"addressType", 2}, {"isDefault", 0}} << 1 << false;
        QTest::newRow("default as boolean")
            << QJsonObject{{"addressType", 1}, {"isDefault", true}} << 0 << false;
        // Numbers may come as texts; null and other types read as missing.
        QTest::newRow("type and default as texts")
            << QJsonObject{{"addressType", "2"}, {"isDefault", "1"}} << 1 << true;
        QTest::newRow("default as text 0")
            << QJsonObject{{"addressType", " 1 "}, {"isDefault", "0"}} << 0 << false;
        QTest::newRow("type null")
            << QJsonObject{{"addressType", QJsonValue()}, {"isDefault", QJsonValue()}} << -1
            << false;
    }
    void readSyncData()
    {
        QFETCH(QJsonObject, address);
        QFETCH(int, addressType);
        QFETCH(bool, isDefault);
        address.insert("seqId", "X1");
        address.insert("orderUserName", "小王");
        address.insert("taxNo", "T1");
        address.insert("postalCode", "518000");
        address.insert("address", "街道");
        const QJsonObject root{
            {"success", true},
            {"date", 1700000000},
            {"obj", QJsonObject{
                        {"updateDatas",
                         QJsonObject{{"pageNum", 1}, {"pages", 2}, {"lists", QJsonArray{address}}}},
                        {"deleteDatas", QJsonArray{"D1", 7, QJsonValue(), ""}}}}};
        AddressSyncPage page;
        QStringList stale{"A", "X1", "X1"};
        QVERIFY(CSyncDataAddressBook::readSyncData(root, page, &stale));
        QCOMPARE(page.date, QStringLiteral("1700000000"));
        QCOMPARE(page.pages, 2);
        QCOMPARE(page.records.size(), 1);
        const SyncAddressRecord &r = page.records.first();
        QCOMPARE(r.address_type, addressType);
        QCOMPARE(r.is_default, isDefault);
        QCOMPARE(r.user_id, QStringLiteral("X1"));
        QCOMPARE(r.user_name, QStringLiteral("小王"));
        QCOMPARE(r.serial_code, QStringLiteral("T1"));
        QCOMPARE(r.post_code, QStringLiteral("518000"));
        QCOMPARE(r.street_info, QStringLiteral("街道"));
        // An empty id would delete every row waiting for its upload.
        QCOMPARE(page.deletedIds, (QStringList{"D1", "7"}));
        QVERIFY(page.paged && page.pagingRead);
        QCOMPARE(stale, (QStringList{"A", "X1"}));
    }
};

QTEST_MAIN(TestAddressSync)
#include "tst_addresssync.moc"
