// Upload pages whose answer never came: the program killed or the reply given
// up or lost while the gateway had taken the page, the end of the session
// while an answer comes, 删除 after a time-out, an entry edited while its
// page is out, and one server id given to several entries. Such entries are
// neither deleted nor sent again blind: the synchronisation gives them their
// ids, and sends back to the upload only what the gateway does not hold.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QVector>

#include "GatewayTestSupport.h"
#include "ReplyRewriter.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "database/AddressPendingEdits.h"
#include "database/DatabaseOperator.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookUploader.h"
#include "settings/addressbook/AddressUserInfoDlg.h"
#include "settings/addressbook/Controller.h"
#include "settings/addressbook/SyncDataAddressBook.h"
#include "support/AddressBookSeed.h"
#include "support/EntryDialog.h"
#include "support/SettingsFixture.h"
#include "support/UploadWorker.h"

namespace {
const QString kAdd = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f22");
const QString kAddReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
const QString kEditReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f50");
const QString kSync = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f51");
// A limit for waits on a loaded machine under a sanitizer; the waits end on
// the state they wait for.
constexpr int kWaitMs = 60000;

// How the session with the page out ends, or the page's reply.
enum class Ending { Killed, GivenUp, Lost };
} // namespace

Q_DECLARE_METATYPE(Ending)

class TestAddressUploadUnanswered : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFixture> fx;
    DatabaseOperator *db() { return fx->database(); }
    SandboxGateway &gw() { return fx->gateway(); }

    QStringList withoutId()
    {
        return addressColumn(db(), "addresser_name", "ifnull(user_id, '') = ''");
    }
    // The rows noted as sent (their states), in seq_id order.
    QVector<int> sentStates()
    {
        QVector<int> states;
        for (const QString &seq : addressColumn(db(), "seq_id"))
            states << db()->uploadSentState(seq.toInt());
        return states;
    }
    // Each row carries a server id of its own that the gateway holds.
    void checkOneCopyEach(int addressType, int rows)
    {
        const QStringList ids = addressColumn(db(), "user_id");
        QCOMPARE(ids.size(), rows);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), rows);
        const QJsonObject held = gatewayEntries(gw(), addressType);
        QCOMPARE(held.size(), rows);
        for (const QString &id : ids)
            QVERIFY2(held.contains(id), qPrintable(id));
        QCOMPARE(sentStates(), QVector<int>(rows, DatabaseOperator::UploadNotSent));
    }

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

    // A page of four receivers goes and no answer comes back: the program is
    // killed while the gateway holds the answer (or before it took the
    // page), or the reply is given up after four time-outs, or the
    // connection is lost after the gateway took the page. The entries stay
    // in the file as sent (across a restart too) and are not sent again
    // before a synchronisation run has given them the gateway's ids; what the
    // gateway did not take goes once more, once. The gateway ends with one
    // copy of each.
    void pageWithoutAnswer_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<bool>("taken"); // the gateway took the page
        QTest::newRow("killed, the answer held at the gateway") << Ending::Killed << true;
        QTest::newRow("killed before the gateway took the page") << Ending::Killed << false;
        QTest::newRow("given up after four time-outs") << Ending::GivenUp << true;
        QTest::newRow("connection lost after the gateway took it") << Ending::Lost << true;
    }
    void pageWithoutAnswer()
    {
        QFETCH(Ending, ending);
        QFETCH(bool, taken);
        int calls = 0;
        QVERIFY(gw().wrapRoute("POST", kAddReceiver, [&](SandboxGateway::Handler inner) {
            return [&, inner](const SandboxRequest &request, SandboxGateway &gateway) {
                // The first page is lost on its way in when the gateway
                // does not take it.
                if (++calls == 1 && !taken)
                    return SandboxResponse::ok(QJsonObject{{"failuresList", QJsonArray()}});
                return inner(request, gateway);
            };
        }));
        const SandboxFault fault =
            ending == Ending::Lost ? SandboxFault::dropConnection() : SandboxFault::delay(30000);
        gw().setFault(kAddReceiver, SandboxFault(fault).times(1));

        if (ending == Ending::Killed) {
            QVERIFY(seedAddresses(db(), numberedAddresses("r", 4, false, 1)));
            {
                UploadWorker upload(db());
                upload.start();
                QTRY_COMPARE_WITH_TIMEOUT(gw().requestCount(kAddReceiver), 1, kWaitMs);
                // kill -9: the worker goes without a word and nothing more is
                // written; the next start opens the file afresh.
            }
            QVERIFY(fx->reopenDatabase("demo"));
            QCOMPARE(withoutId(), (QStringList{"r0", "r1", "r2", "r3"}));
            QCOMPARE(sentStates(), QVector<int>(4, DatabaseOperator::UploadOut));
            gw().clearRequests();
            Controller next;
            next.startWork(db());
            QTRY_COMPARE_WITH_TIMEOUT(withoutId(), QStringList{}, kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);
            QCOMPARE(sentNames(gw(), kAddReceiver),
                     taken ? QStringList{} : QStringList{"r0,r1,r2,r3"});
            checkOneCopyEach(1, 4);
            return;
        }

        // Given up after four time-outs: long enough for the page to reach
        // the gateway on a loaded machine first, far short of its hold.
        AddressBookUploader::setDefaultTimeout(1000);
        auto controller = startQuietController(db());
        QVERIFY(controller);
        QVERIFY(seedAddresses(db(), numberedAddresses("r", 4, false, 1)));
        controller->uploader()->kick();
        QTRY_COMPARE_WITH_TIMEOUT(gw().requestCount(kAddReceiver), 1, kWaitMs);
        // A cycle meanwhile sends nothing again, whatever time it comes.
        QTRY_VERIFY_WITH_TIMEOUT((controller->uploader()->kick(), withoutId().isEmpty()), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);
        QCOMPARE(sentNames(gw(), kAddReceiver), QStringList{"r0,r1,r2,r3"});
        checkOneCopyEach(1, 4);
    }

    // The gateway refuses a receiver as present ("地址已存在") whose copy no
    // synchronisation from the last time brings: the copy is stamped before
    // the client's last time, or the gateway takes two entries for the same
    // where the client's key tells them apart (their blanks). After one run
    // that asks for every entry, the entry has the copy's id when that is
    // the same entry by the client's key, or else is held as at the gateway
    // (across a restart too), not sent again, and the page says so. Nothing
    // goes round again: later cycles and runs send nothing more.
    void presentAtGatewayWithoutCopy_data()
    {
        QTest::addColumn<bool>("blanks");
        QTest::newRow("the copy is stamped before the last time") << false;
        QTest::newRow("the gateway's same entry ignores blanks") << true;
    }
    void presentAtGatewayWithoutCopy()
    {
        QFETCH(bool, blanks);
        const QString street = QStringLiteral("广东省深圳市南山区科技园一路8号");
        const QJsonObject copy{
            {"addresserName", QStringLiteral("林晓")},
            {"phone", QStringLiteral("13800000000")},
            {"mobile", QStringLiteral("13800000000")},
            {"countryName", QStringLiteral("中国内地")},
            {"address", blanks ? QStringLiteral("广东省深圳市 南山区科技园一路8号") : street}};
        QString copyId;
        if (blanks) {
            gw().state("addressBook").insert("sameWithoutBlanks", true);
            copyId = sandboxAddressBookPut(gw(), "demo", 1, copy);
        }
        auto controller = startQuietController(db());
        QVERIFY(controller);
        if (!blanks) {
            copyId = sandboxAddressBookPut(gw(), "demo", 1, copy);
            QVERIFY(db()->setAddressSyncTime(
                QString::number(QDateTime::currentSecsSinceEpoch() + 3600)));
        }
        auto page = std::make_unique<AddressBookReceiver>(db());
        page->setupUi();
        auto *notice = page->findChild<QLabel *>(QStringLiteral("uploadAtGatewayLabel"));
        QVERIFY(notice);
        QVERIFY(notice->isHidden());
        QSignalSpy told(controller.get(), &Controller::uploadsAtGateway);
        SeedAddress entry;
        entry.name = QStringLiteral("林晓");
        entry.street = street;
        entry.addressType = 1;
        entry.operateType = 1;
        QVERIFY(seedAddresses(db(), {entry}));
        const int seq = addressColumn(db(), "seq_id", "ifnull(user_id, '') = ''").first().toInt();
        gw().clearRequests();
        controller->uploader()->kick();
        if (blanks) {
            QTRY_COMPARE_WITH_TIMEOUT(db()->uploadSentState(seq),
                                      int(DatabaseOperator::UploadAtGateway), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!notice->isHidden(), kWaitMs);
            QCOMPARE(notice->text(),
                     QStringLiteral(
                         "1条地址服务器提示已存在，但未能同步到其服务器数据，不再上传，请核对"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(withoutId(), QStringList{}, kWaitMs);
            QCOMPARE(addressColumn(db(), "user_id"), QStringList{copyId});
            QCOMPARE(db()->uploadSentState(seq), int(DatabaseOperator::UploadNotSent));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);
        // Sent twice: once before any run had looked for it, once after a
        // run from the last time had not found it; then one run over every
        // entry.
        QCOMPARE(sentNames(gw(), kAddReceiver), (QStringList{"林晓", "林晓"}));
        QStringList lastTimes;
        for (const SandboxRequest &request : gw().requests(kSync))
            lastTimes
                << QJsonDocument::fromJson(request.body).object().value("lastTime").toString();
        QCOMPARE(lastTimes.size(), 2);
        QVERIFY(!lastTimes.first().isEmpty());
        QCOMPARE(lastTimes.last(), QString());

        // Later cycles and runs leave it as it is.
        QSignalSpy cycles(controller->uploader(), &AddressBookUploader::cycleEnded);
        QSignalSpy runs(controller.get(), &Controller::syncRunEnded);
        controller->requestSyncRun();
        // The run over every entry may still be ending: the run asked for
        // here is the third at the gateway.
        QTRY_COMPARE_WITH_TIMEOUT(gw().requests(kSync).size(), 3, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(runs.size() >= 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);
        controller->uploader()->kick();
        QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 1, kWaitMs);
        QCOMPARE(gw().requestCount(kAddReceiver), 2);
        QCOMPARE(gw().requests(kSync).size(), 3);
        QCOMPARE(QJsonDocument::fromJson(gw().requests(kSync).last().body)
                     .object()
                     .value("lastTime")
                     .toString()
                     .isEmpty(),
                 false);
        QCOMPARE(told.size(), blanks ? 1 : 0);
        QCOMPARE(gatewayEntries(gw(), 1).keys(), QStringList{copyId});
        if (!blanks)
            return;
        // The gateway's copy is in the book under its id; the entry waits as
        // it is, also after a restart.
        QCOMPARE(addressColumn(db(), "user_id", "addresser_name = '林晓'").size(), 2);
        page.reset();
        controller.reset();
        QVERIFY(fx->reopenDatabase("demo"));
        QCOMPARE(db()->uploadSentState(seq), int(DatabaseOperator::UploadAtGateway));
        QCOMPARE(db()->pendingUploadCount(1), 0);
        QCOMPARE(db()->uploadsAtGateway(1), 1);
        QCOMPARE(db()->uploadsAtGateway(0), 0);
    }

    // The synchronisation releases entries whose page got no answer while
    // a cycle sends later ones: they go in a cycle right after it, not a
    // period later.
    void releasedWhileACycleRuns()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("a", 3, false, 1)));
        QList<sAddressInfo> noted;
        int lastRead = 0;
        QVERIFY(db()->takeUploadPage(1, 0, 10, noted, lastRead));
        QCOMPARE(noted.size(), 3);
        QVERIFY(seedAddresses(db(), numberedAddresses("b", 3, false, 1)));
        // The later page is answered after the run has released the first.
        gw().setFault(kSync, SandboxFault::delay(300).times(1));
        gw().setFault(kAddReceiver, SandboxFault::delay(3000).times(1));
        Controller controller;
        QSignalSpy runs(&controller, &Controller::syncRunEnded);
        controller.startWork(db());
        QTRY_COMPARE_WITH_TIMEOUT(withoutId(), QStringList{}, kWaitMs);
        QVERIFY(runs.size() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);
        // Each once.
        const QStringList sent = sentNames(gw(), kAddReceiver).join(',').split(',');
        QCOMPARE(QSet<QString>(sent.begin(), sent.end()).size(), sent.size());
        checkOneCopyEach(1, 6);
    }

    // Two pages go at a time, and the answer to the first waits in memory for
    // the second's, to be written back with it (and the next two pages
    // noted) in one commit: no page goes meanwhile. Here the second page's
    // answer is held at the gateway, which took the page: until it comes,
    // the first page is noted as out in the file, as a program killed now
    // leaves it for the synchronisation. The session ends, or the second
    // page outlives its time-out: the first page's ids go into the file
    // then, the second stays out, the third was never noted. The next
    // session settles the second by asking and sends the third; no page
    // goes twice.
    void answerKeptForTheNextPage_data()
    {
        QTest::addColumn<bool>("timeOut"); // else the session ends
        QTest::newRow("the session ends") << false;
        QTest::newRow("the second page outlives its time-out") << true;
    }
    void answerKeptForTheNextPage()
    {
        QFETCH(bool, timeOut);
        AddressBookUploader::setPageSize(2);
        bool holding = true;
        QVERIFY(gw().wrapRoute("POST", kAddReceiver, [&](SandboxGateway::Handler inner) {
            return [&, inner](const SandboxRequest &request, SandboxGateway &gateway) {
                SandboxResponse response = inner(request, gateway);
                // The first two pages go together: the first is the one answered.
                if (holding && !request.body.contains("\"addresserName\":\"r0\""))
                    response.holdMs = 2 * kWaitMs;
                return response;
            };
        }));
        QVERIFY(seedAddresses(db(), numberedAddresses("r", 6, false, 1)));
        const QVector<int> twoOut{1, 1, 1, 1, 0, 0};
        const QStringList all{"r0", "r1", "r2", "r3", "r4", "r5"};
        {
            // The time-out leaves time for the first answer on a loaded
            // machine; the session's end comes before any.
            UploadWorker upload(db(), timeOut ? 5000 : 0);
            QSignalSpy answered(upload.uploader, &AddressBookUploader::pageAnswered);
            upload.start();
            // The first page is answered; the third waits for the second's.
            QTRY_COMPARE_WITH_TIMEOUT(upload.uploader->answersRead(), 1, kWaitMs);
            // The second page went with the first; on a loaded machine the
            // gateway may read it after it has answered the first.
            QTRY_COMPARE_WITH_TIMEOUT(gw().requestCount(kAddReceiver), 2, kWaitMs);
            QCOMPARE(withoutId(), all);
            QCOMPARE(sentStates(), twoOut);
            QCOMPARE(answered.count(), 0);
            if (timeOut)
                QTRY_COMPARE_WITH_TIMEOUT(withoutId(), all.mid(2), kWaitMs);
            else
                QMetaObject::invokeMethod(upload.uploader, &AddressBookUploader::stopWork,
                                          Qt::BlockingQueuedConnection);
            QCOMPARE(withoutId(), all.mid(2));
            QCOMPARE(sentStates(), (QVector<int>{0, 0, 1, 1, 0, 0}));
            QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, kWaitMs);
            QCOMPARE(answered.first().at(1).toInt(), 2);
        }
        QCOMPARE(gw().requestCount(kAddReceiver), 2);
        holding = false;
        QVERIFY(fx->reopenDatabase("demo"));
        Controller next;
        next.startWork(db());
        QTRY_COMPARE_WITH_TIMEOUT(withoutId(), QStringList{}, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);
        QStringList pages = sentNames(gw(), kAddReceiver);
        pages.sort();
        QCOMPARE(pages, (QStringList{"r0,r1", "r2,r3", "r4,r5"}));
        checkOneCopyEach(1, 6);
    }

    // The exit asks the upload to stop while an answer is on its way, and it
    // comes before the exit's wait: its ids still go into the file.
    void answerBetweenStopAndWait()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("r", 4, false, 1)));
        gw().setFault(kAddReceiver, SandboxFault::delay(300).times(1));
        UploadWorker upload(db());
        upload.start();
        QTRY_COMPARE_WITH_TIMEOUT(gw().requestCount(kAddReceiver), 1, kWaitMs);
        upload.uploader->requestStop();
        QTRY_COMPARE_WITH_TIMEOUT(withoutId(), QStringList{}, kWaitMs);
        upload.stop();
        checkOneCopyEach(1, 4);
    }

    // A page past its time-out is still out until its reply comes: 删除
    // does not wait for that reply (the time-out has passed). The ticked
    // entry of the page goes at once; the late reply is still written back,
    // and the gateway's copy of the deleted entry is deleted there.
    void deleteDoesNotWaitForALateReply()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("p", 3, false, 1)));
        gw().setFault(kAddReceiver, SandboxFault::delay(7000).times(1));
        AddressBookReceiver page(db());
        page.setupUi();
        QVERIFY(db()->setAddressSelected(addressColumn(db(), "seq_id").at(2).toInt(), true));
        // The reply comes after the page's time-out, before the upload gives
        // it up (four time-outs), seconds from either on a loaded machine.
        UploadWorker upload(db(), 3000);
        upload.start();
        QTRY_COMPARE_WITH_TIMEOUT(gw().requestCount(kAddReceiver), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!upload.uploader->isCycleRunning(),
                                 kWaitMs); // ended by the time-out
        QCOMPARE(withoutId(), (QStringList{"p0", "p1", "p2"}));
        QVERIFY(upload.uploader->isSending()); // the reply is still out
        DialogAnswers::queueMessageBox(1);
        page.slotDeleteItem();
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("是否确认删除选中的1条数据？"));
        QVERIFY(!page.isWaitingForUpload());
        QTRY_COMPARE(addressColumn(db(), "addresser_name"), (QStringList{"p0", "p1"}));
        // The late reply: the ids of the two left, and the deleted one's copy goes.
        QTRY_COMPARE_WITH_TIMEOUT(withoutId(), QStringList{}, 20000);
        QTRY_COMPARE(gatewayEntries(gw(), 1).size(), 2);
        QStringList ids = addressColumn(db(), "user_id");
        ids.sort();
        QCOMPARE(ids, gatewayEntries(gw(), 1).keys());
        QCOMPARE(gw().requestCount(kAddReceiver), 1);
    }

    // The clerk edits a waiting receiver (its street) while its page is out.
    // The save waits for the page: answered, the entry has its server id and
    // goes as an edit, so the gateway keeps one entry, the edited one; the
    // page's reply lost, the gateway may hold the entry: nothing is sent,
    // the change is kept for the entry's id (the row stays as it was sent)
    // and a message says so.
    void editWhilePageOut_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("the page is answered meanwhile") << true;
        QTest::newRow("the page's reply is lost") << false;
    }
    void editWhilePageOut()
    {
        QFETCH(bool, answered);
        QVERIFY(seedAddresses(db(), numberedAddresses("r", 1, false, 1)));
        SandboxFault fault = answered ? SandboxFault() : SandboxFault::dropConnection();
        fault.delayMs = 300;
        gw().setFault(kAddReceiver, fault.times(1));
        AddressBookReceiver page(db());
        page.setupUi();
        UploadWorker upload(db());
        upload.start();
        QTRY_COMPARE_WITH_TIMEOUT(gw().requestCount(kAddReceiver), 1, kWaitMs); // the page is out
        const int seq = addressColumn(db(), "seq_id").first().toInt();
        std::unique_ptr<sAddressInfo> entry = db()->loadAddress(seq);
        QVERIFY(entry && entry->user_id.isEmpty());
        auto dialog = openEntryDialog(db(), &page, entry.get());
        const QString street = QStringLiteral("广东省深圳市南山区科技园二路8号");
        dialog->addressEdit->setText(street);
        dialog->remarkEdit->setText(QStringLiteral("改过"));
        if (!answered)
            DialogAnswers::queueMessageBox(1);
        dialog->slotOK();
        QVERIFY(dialog->isBusy());
        QCOMPARE(gw().requestCount(kAddReceiver), 1);
        if (answered) {
            QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kWaitMs);
            QCOMPARE(gw().requestCount(kAddReceiver), 1); // no add of its own
            QCOMPARE(gw().requestCount(kEditReceiver), 1);
            const QString id = addressColumn(db(), "user_id").first();
            QCOMPARE(QJsonDocument::fromJson(gw().lastRequest(kEditReceiver).body)
                         .object()
                         .value("seqId")
                         .toString(),
                     id);
            QCOMPARE(addressColumn(db(), "street_info"), QStringList{street});
            QCOMPARE(addressColumn(db(), "remark"), QStringList{"改过"});
            const QJsonObject held = gatewayEntries(gw(), 1);
            QCOMPARE(held.keys(), QStringList{id});
            QCOMPARE(held.value(id).toObject().value("address").toString(), street);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWaitMs);
            QCOMPARE(
                DialogAnswers::shownBoxes().first().text,
                QStringLiteral("该地址已提交，正在等待服务器确认。修改已保存，确认后将自动提交。"));
            QVERIFY(!dialog->isBusy());
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QCOMPARE(gw().requestCount(kAddReceiver), 1);
            QCOMPARE(gw().requestCount(kEditReceiver), 0);
            QCOMPARE(addressColumn(db(), "remark"), QStringList{""});
            const std::unique_ptr<sAddressInfo> kept = AddressPendingEdits::find(*db(), seq);
            QVERIFY(kept);
            QCOMPARE(kept->street_info, street);
            QCOMPARE(kept->remark, QStringLiteral("改过"));
            QCOMPARE(gatewayEntries(gw(), 1).size(), 1);
        }
    }

    // The gateway gives one server id to every entry of a page (and keeps
    // the last of them under it): the id goes on no row at once; the
    // synchronisation it asks for gives it to the one row the gateway's
    // entry equals, and the other entries, which the gateway does not hold,
    // go again and get ids of their own.
    void oneIdForSeveralEntries()
    {
        auto controller = startQuietController(db());
        QVERIFY(controller);
        QVERIFY(seedAddresses(db(), numberedAddresses("w", 3, false, 0)));
        gw().state("addressBook").insert("sameIdForAll", true);
        QVERIFY(rewriteReplies(gw(), "POST", kAdd, [&](const SandboxRequest &, QJsonObject &) {
            gw().state("addressBook").remove("sameIdForAll");
        }));
        controller->uploader()->kick();
        QTRY_COMPARE_WITH_TIMEOUT(withoutId(), QStringList{}, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);
        QCOMPARE(sentNames(gw(), kAdd), (QStringList{"w0,w1,w2", "w0,w1"}));
        checkOneCopyEach(0, 3);
        const QJsonObject held = gatewayEntries(gw(), 0);
        for (const QString &name : QStringList{"w0", "w1", "w2"}) {
            const QString id =
                addressColumn(db(), "user_id", "addresser_name = '" + name + "'").first();
            QCOMPARE(held.value(id).toObject().value("addresserName").toString(), name);
        }
    }
};

NQP_TEST_MAIN(TestAddressUploadUnanswered)
#include "tst_addressuploadunanswered.moc"
