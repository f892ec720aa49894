// The background upload of entries that wait for the gateway: each page read
// from the file only once the page before was answered, ids written back,
// the duplicate delete, failed pages and time-outs, 删除 between two pages,
// and the end of a session (the exit) and the next one (after a login).
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include "GatewayTestSupport.h"
#include "ReplyRewriter.h"
#include "TestSupport.h"
#include "WaitBounds.h"
#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookUploader.h"
#include "settings/addressbook/Controller.h"
#include "settings/addressbook/SyncDataAddressBook.h"
#include "support/AddressBookSeed.h"
#include "support/SettingsFixture.h"
#include "support/UploadWorker.h"

namespace {
const QString kAdd = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f22");
const QString kAddReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
const QString kDelete = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f21");
// A limit for waits on a loaded machine under a sanitizer; the waits end on
// the state they wait for.
constexpr int kWaitMs = 60000;

// How the gateway answers the senders' page in answerActsOnItsPage.
enum class AnswerShape {
    Plain,
    RefuseUnsent,
    StoreUnsent,
    SameIdForAll,
    RefusedPresent,
    RefusedOther,
    NamedTwice,
    NotNamed,
    WithoutId,
    IdOfAnotherRow,
    SyncedSame,
    SyncedOther
};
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
        startAsDemo(fx);
        CSyncDataAddressBook::setTickInterval(10);
    }
    void cleanup()
    {
        AddressBookUploader::setPageSize(0);
        AddressBookUploader::setDefaultTimeout(0);
        CSyncDataAddressBook::setTickInterval(0);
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
        QTRY_COMPARE_WITH_TIMEOUT(events.cycles.size(), 1, kWaitMs);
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
        // Two pages are out at once: they may reach the gateway in either order.
        for (QList<int> &pageSizes : sizes)
            std::sort(pageSizes.begin(), pageSizes.end(), std::greater<int>());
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
        QTRY_VERIFY_WITH_TIMEOUT(events.progress.contains(QStringLiteral("1:0/%1 end").arg(receivers))
                    || events.progress.contains(
                        QStringLiteral("1:%1/%1 end").arg(receivers)), kWaitMs);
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
        QTRY_COMPARE_WITH_TIMEOUT(events.cycles.size(), 2, kWaitMs);
        QCOMPARE(gw().requestCount(kAdd) + gw().requestCount(kAddReceiver), requests);
    }

    // What the answer to a page does to the rows of the book, for the shapes
    // a gateway may answer in. The page sends the three waiting senders; the
    // waiting receiver goes in a page of its own after them, and a synced
    // sender waits for nothing. An answer acts only on the rows its page
    // sent, each once: an entry naming another row, a row named twice, a
    // server id given to several rows or to another row act on nothing, and
    // a row the answer gives no id, or refuses as present at the gateway
    // already, stays as sent without an answer (neither deleted nor sent
    // again). Whatever the shape, no server id is on two rows and each is
    // one the gateway holds.
    void answerActsOnItsPage_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<QStringList>("withId");     // rows that carry a server id
        QTest::addColumn<QStringList>("unanswered"); // rows sent without an answer
        QTest::addColumn<int>("copiesDeleted");      // second copies deleted at the gateway
        const QStringList all{"w0", "w1", "w2", "r0", "s"};
        QTest::newRow("one entry each") << int(AnswerShape::Plain) << all << QStringList{} << 0;
        QTest::newRow("a refusal of a row not sent (gateway fault)")
            << int(AnswerShape::RefuseUnsent) << all << QStringList{} << 0;
        QTest::newRow("an id for a row not sent")
            << int(AnswerShape::StoreUnsent) << all << QStringList{} << 0;
        QTest::newRow("one id for every entry (gateway fault)")
            << int(AnswerShape::SameIdForAll) << QStringList{"r0", "s"}
            << QStringList{"w0", "w1", "w2"} << 0;
        QTest::newRow("refused as present at the gateway")
            << int(AnswerShape::RefusedPresent) << QStringList{"w0", "w2", "r0", "s"}
            << QStringList{"w1"} << 0;
        QTest::newRow("refused for another reason: the row goes")
            << int(AnswerShape::RefusedOther) << QStringList{"w0", "w2", "r0", "s"}
            << QStringList{} << 0;
        QTest::newRow("a row named twice") << int(AnswerShape::NamedTwice)
                                           << QStringList{"w0", "w2", "r0", "s"}
                                           << QStringList{"w1"} << 0;
        QTest::newRow("a row not named") << int(AnswerShape::NotNamed)
                                         << QStringList{"w0", "w1", "r0", "s"}
                                         << QStringList{"w2"} << 0;
        QTest::newRow("an entry without an id") << int(AnswerShape::WithoutId)
                                                << QStringList{"w0", "w1", "r0", "s"}
                                                << QStringList{"w2"} << 0;
        QTest::newRow("the id of another row") << int(AnswerShape::IdOfAnotherRow)
                                               << QStringList{"w0", "w2", "r0", "s"}
                                               << QStringList{"w1"} << 0;
        QTest::newRow("the synchronisation gave the same id meanwhile")
            << int(AnswerShape::SyncedSame) << all << QStringList{} << 0;
        QTest::newRow("the synchronisation gave another id meanwhile")
            << int(AnswerShape::SyncedOther) << all << QStringList{} << 1;
    }
    void answerActsOnItsPage()
    {
        QFETCH(int, shape);
        QFETCH(QStringList, withId);
        QFETCH(QStringList, unanswered);
        QFETCH(int, copiesDeleted);
        const SeedAddress synced{"s", "13800000009", "广东省深圳市南山区科技园一路", "S1"};
        QList<SeedAddress> rows = numberedAddresses("w", 3, false, 0);
        rows << numberedAddresses("r", 1, false, 1) << synced;
        QVERIFY(seedAddresses(db(), rows));
        seedGatewayBook(gw(), "demo", 0, {synced});
        const QStringList names = addressColumn(db(), "addresser_name");
        const QStringList seqs = addressColumn(db(), "seq_id");
        const auto seqOf = [&](const QString &name) { return seqs.at(names.indexOf(name)); };
        QJsonObject &faults = gw().state("addressBook");
        if (AnswerShape(shape) == AnswerShape::RefuseUnsent)
            faults.insert("refuseUnsent", true);
        QVERIFY(rewriteReplies(gw(), "POST", kAdd, [&](const SandboxRequest &, QJsonObject &e) {
            // The gateway's fault is for the senders' page only.
            gw().state("addressBook").remove("refuseUnsent");
            gw().state("addressBook").remove("sameIdForAll");
            QJsonObject obj = e.value("obj").toObject();
            QJsonArray list = obj.value("failuresList").toArray();
            const auto entryOf = [&](const QString &name) {
                for (int i = 0; i < list.size(); ++i)
                    if (list.at(i).toObject().value("localSeqId").toString() == seqOf(name))
                        return i;
                return -1;
            };
            const auto set = [&](const QString &name, const QJsonValue &id,
                                 const QString &message = QString()) {
                const int at = entryOf(name);
                QJsonObject entry = list.at(at).toObject();
                entry.insert("seqId", id);
                entry.insert("errorMessage", message);
                list[at] = entry;
            };
            switch (AnswerShape(shape)) {
            case AnswerShape::StoreUnsent:
                list.append(QJsonObject{{"localSeqId", seqOf("r0")}, {"seqId", "X9"}});
                break;
            case AnswerShape::RefusedPresent:
                set("w1", QJsonValue(), QStringLiteral("地址已存在"));
                break;
            case AnswerShape::RefusedOther:
                set("w1", QJsonValue(), QStringLiteral("地址不合法"));
                break;
            case AnswerShape::NamedTwice:
                list.append(QJsonObject{{"localSeqId", seqOf("w1")}, {"seqId", "S1"}});
                break;
            case AnswerShape::NotNamed:
                list.removeAt(entryOf("w2"));
                break;
            case AnswerShape::WithoutId:
                set("w2", "");
                break;
            case AnswerShape::IdOfAnotherRow:
                set("w1", "S1");
                break;
            case AnswerShape::SyncedSame:
            case AnswerShape::SyncedOther: {
                // The merge of a synchronisation run gives the row an id
                // while its page is out.
                const QString id = AnswerShape(shape) == AnswerShape::SyncedSame
                                       ? list.at(entryOf("w1")).toObject().value("seqId").toString()
                                       : sandboxAddressBookPut(gw(), "demo", 0,
                                                               QJsonObject{{"addresserName", "w1"}});
                if (!db()->exec("update user_address set user_id = ?, operate_type = 0 where "
                                "seq_id = ?",
                                {id, seqOf("w1").toInt()}))
                    qWarning("cannot give w1 its id");
                break;
            }
            default:
                break;
            }
            obj.insert("failuresList", list);
            e.insert("obj", obj);
        }));
        if (AnswerShape(shape) == AnswerShape::SameIdForAll)
            faults.insert("sameIdForAll", true);
        ClientLogCapture log;
        UploadWorker upload(db());
        UploadEvents events(upload.uploader);
        upload.start();
        QTRY_COMPARE_WITH_TIMEOUT(events.cycles.size(), 1, kWaitMs);
        QCOMPARE(sentNames(gw(), kAdd), QStringList{"w0,w1,w2"});
        QCOMPARE(sentNames(gw(), kAddReceiver), QStringList{"r0"});

        QStringList carrying;
        QStringList waiting;
        QStringList ids;
        for (const QString &name : names) {
            const QStringList id = addressColumn(db(), "user_id", "addresser_name = '" + name + "'");
            if (id.isEmpty())
                continue; // gone
            if (!id.first().isEmpty()) {
                carrying << name;
                ids << id.first();
                QCOMPARE(addressColumn(db(), "operate_type", "addresser_name = '" + name + "'"),
                         QStringList{"0"});
            }
            const int state = db()->uploadSentState(seqOf(name).toInt());
            if (state == DatabaseOperator::UploadUnanswered)
                waiting << name;
            else
                QCOMPARE(state, int(DatabaseOperator::UploadNotSent));
        }
        QCOMPARE(carrying, withId);
        QCOMPARE(waiting, unanswered);
        // The refused row went; every other row stays.
        QCOMPARE(names.size() - addressColumn(db(), "seq_id").size(),
                 AnswerShape(shape) == AnswerShape::RefusedOther ? 1 : 0);
        // One server id on one row, and one the gateway holds.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        for (const QString &id : qAsConst(ids)) {
            bool held = false;
            for (int type = 0; type < 2; ++type)
                held = held || gw().state("addressBook").value("books").toObject().value("demo")
                                   .toObject().value(QString::number(type)).toObject().contains(id);
            QVERIFY2(held, qPrintable(id));
        }
        if (copiesDeleted > 0)
            QTRY_COMPARE_WITH_TIMEOUT(gw().requestCount(kDelete), copiesDeleted, kWaitMs);
        QCOMPARE(gw().requestCount(kDelete), copiesDeleted);
        // Nothing waiting is sent again blind.
        upload.uploader->kick();
        QTRY_COMPARE_WITH_TIMEOUT(events.cycles.size(), 2, kWaitMs);
        QCOMPARE(gw().requestCount(kAdd), 1);
        if (AnswerShape(shape) == AnswerShape::RefusedOther)
            QVERIFY(log.contains(QStringLiteral("地址不合法")));
    }

    // A page without a usable answer writes nothing and ends the cycle: no
    // further page goes at the gateway's pace of failing. Its rows stay and
    // are not sent again blind: the gateway took the page in every case
    // here (the faults come after it acted), and the synchronisation run the
    // upload asks for gives them their ids. Only a page the gateway refused
    // as a whole may go again (its answer "地址已存在" then deletes nothing).
    // The rest goes with the next cycle; the gateway ends with one copy each.
    void failedPageEndsTheCycle_data()
    {
        QTest::addColumn<SandboxFault>("fault");
        QTest::addColumn<bool>("refusedWhole");
        QTest::newRow("no JSON") << SandboxFault::rawBody("<html>") << false;
        QTest::newRow("HTTP 500") << SandboxFault::httpStatus(500) << false;
        QTest::newRow("refused") << SandboxFault::failure("E1", "系统繁忙") << true;
        QTest::newRow("connection closed") << SandboxFault::dropConnection() << false;
        QTest::newRow("obj null") << SandboxFault::rewritten([](QJsonObject &e) {
            e.insert("obj", QJsonValue());
        }) << false;
    }
    void failedPageEndsTheCycle()
    {
        QFETCH(SandboxFault, fault);
        QFETCH(bool, refusedWhole);
        std::unique_ptr<Controller> session = startQuietController(db());
        QVERIFY(session);
        Controller &controller = *session;
        UploadEvents events(controller.uploader());
        // The session's threads end before the events go: nothing is
        // emitted to them while they are taken apart.
        const auto endSessionFirst = qScopeGuard([&session] { session.reset(); });
        QVERIFY(seedAddresses(db(), numberedAddresses("f", 5, false)));
        AddressBookUploader::setPageSize(2);
        gw().setFault(kAdd, fault.times(1));
        controller.uploader()->kick();
        QTRY_COMPARE_WITH_TIMEOUT(events.cycles.size(), 1, kWaitMs);
        QCOMPARE(events.cycles.first(), false);
        QVERIFY(gw().requestCount(kAdd) <= 3);
        const QString failed = sentNames(gw(), kAdd).value(0);
        // Nothing is deleted for want of an answer.
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"5"});
        QTRY_VERIFY_WITH_TIMEOUT((controller.uploader()->kick(),
                     addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''")
                         == QStringList{"0"}), kWaitMs);
        QCOMPARE(addressColumn(db(), "addresser_name"),
                 (QStringList{"f0", "f1", "f2", "f3", "f4"}));
        QCOMPARE(gatewayBookSize(gw(), "demo", 0), 5);
        QMap<QString, int> times;
        for (const QString &page : sentNames(gw(), kAdd))
            for (const QString &name : page.split(','))
                ++times[name];
        for (const QString &name : QStringList{"f0", "f1", "f2", "f3", "f4"}) {
            if (refusedWhole && failed.split(',').contains(name))
                QVERIFY(times.value(name) >= 1 && times.value(name) <= 2);
            else
                QCOMPARE(times.value(name), 1);
        }
    }

    // A reply later than the time-out ends the cycle, is logged as a
    // time-out and is still written back; no cycle starts while it is out.
    void lateReply()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("late", 3, false)));
        // After the time-out, before the upload gives it up (four
        // time-outs), seconds from either on a loaded machine.
        gw().setFault(kAdd, SandboxFault::delay(7000).times(1));
        ClientLogCapture log;
        UploadWorker upload(db(), 3000);
        UploadEvents events(upload.uploader);
        upload.start();
        QTRY_COMPARE_WITH_TIMEOUT(events.cycles.size(), 1, kWaitMs);
        QCOMPARE(events.cycles.first(), false);
        QVERIFY(log.contains(QStringLiteral("数据提交超时！")));
        upload.uploader->kick(); // the late reply is still out: no second copy
        QTRY_COMPARE_WITH_TIMEOUT(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"),
                                  QStringList{"0"}, kWaitMs);
        QCOMPARE(gw().requestCount(kAdd), 1);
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
        QTRY_COMPARE_WITH_TIMEOUT(gw().requestCount(kAddReceiver), 2, kWaitMs); // both pages out
        page.followBackgroundWork();
        QTRY_COMPARE_WITH_TIMEOUT(page.uploadLabel->text(), QStringLiteral("后台上传中：已上传0条，共8条"), kWaitMs);
        DialogAnswers::queueMessageBox(1);
        page.slotDeleteItem();
        QVERIFY(DialogAnswers::shownBoxes().isEmpty()); // waits for the page in flight
        QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWaitMs);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("是否确认删除选中的2条数据？"));
        QTRY_COMPARE_WITH_TIMEOUT(events.cycles.size(), 1, kWaitMs);
        // The two pages out reach the gateway in either order.
        QStringList sent = sentNames(gw(), kAddReceiver);
        QCOMPARE(sent.size(), 3);
        std::sort(sent.begin(), sent.begin() + 2);
        QCOMPARE(sent, (QStringList{"p0,p1", "p2,p3", "p4,p7"}));
        QCOMPARE(addressColumn(db(), "addresser_name"),
                 (QStringList{"p0", "p1", "p2", "p3", "p4", "p7"}));
        QCOMPARE(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"), QStringList{"0"});
        // The page shows the end: nothing left, the line goes.
        QTRY_VERIFY_WITH_TIMEOUT(page.uploadLabel->isHidden(), kWaitMs);
    }

    // The end of the session (the exit, a logout) while a page is in flight,
    // its answer slower than the wait at the end: the Controller goes at
    // once, the entries of that page stay in the file as sent without an
    // answer; the upload never makes the exit ask. The next session's
    // Controller (after the login) sends none of them again: the gateway
    // took that page, and the session's first synchronisation gives them
    // their ids. The gateway ends with one copy of each.
    void exitAndResume()
    {
        // The session's first synchronisation has run before the rows come.
        auto controller = startQuietController(db());
        QVERIFY(controller);
        QCOMPARE(GlobalData::instance()->addressUploader, controller->uploader());
        QList<SeedAddress> rows = numberedAddresses("s", 5, true, 1);
        rows << numberedAddresses("r", 12, false, 1);
        QVERIFY(seedAddresses(db(), rows));
        AddressBookUploader::setPageSize(4);
        QVERIFY(rewriteReplies(gw(), "POST", kAddReceiver,
                               [&](const SandboxRequest &request, QJsonObject &) {
                                   // The third page (r8 to r11) hangs at the gateway
                                   // (a fault set here holds the reply being made).
                                   // Named by its entries: two pages are out at once
                                   // and may arrive in either order.
                                   const QJsonArray page =
                                       QJsonDocument::fromJson(request.body).array();
                                   if (page.first().toObject().value("addresserName").toString()
                                       == QLatin1String("r8"))
                                       gw().setFault(kAddReceiver,
                                                     SandboxFault::delay(30000).times(1));
                               }));
        controller->uploader()->kick();
        QTRY_COMPARE_WITH_TIMEOUT(gw().requestCount(kAddReceiver), 3, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(controller->uploader()->isSending(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"), QStringList{"4"}, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);
        QElapsedTimer clock;
        clock.start();
        controller.reset();
        // A page that hangs is given up after a short wait, not waited for
        // (its reply is held back 30 s).
        QVERIFY2(WaitBounds::wellBefore(clock.elapsed(), 30000),
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!GlobalData::instance()->addressUploader);
        QCOMPARE(addressColumn(db(), "addresser_name", "ifnull(user_id, '') = '' and operate_type = 1"),
                 (QStringList{"r8", "r9", "r10", "r11"}));
        for (const QString &seq : addressColumn(db(), "seq_id", "ifnull(user_id, '') = ''"))
            QCOMPARE(db()->uploadSentState(seq.toInt()), int(DatabaseOperator::UploadOut));

        gw().clearFault(kAddReceiver);
        gw().clearRequests();
        controller = std::make_unique<Controller>();
        controller->startWork(db());
        QTRY_COMPARE_WITH_TIMEOUT(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"), QStringList{"0"}, kWaitMs);
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"17"});
        QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);
        QCOMPARE(sentNames(gw(), kAddReceiver), QStringList{});
        QCOMPARE(gw().requestCount(kAdd), 0);
        QCOMPARE(gatewayBookSize(gw(), "demo", 1), 12);
        for (const QString &seq : addressColumn(db(), "seq_id"))
            QCOMPARE(db()->uploadSentState(seq.toInt()), int(DatabaseOperator::UploadNotSent));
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
            QTRY_VERIFY_WITH_TIMEOUT(gw().requestCount(kAddReceiver) >= 1, kWaitMs);
            std::atomic_bool drained{false};
            AddressBookUploader *uploader = worker.uploader;
            QMetaObject::invokeMethod(uploader, [uploader, &drained] {
                uploader->drain(5000);
                drained.store(true);
            });
            QTRY_VERIFY_WITH_TIMEOUT(drained.load(), kWaitMs);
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
        QTRY_COMPARE_WITH_TIMEOUT(addressColumn(db(), "count(*)", "ifnull(user_id, '') = ''"), QStringList{"0"}, kWaitMs);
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
