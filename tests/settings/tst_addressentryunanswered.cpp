// The address-book page's own requests whose answer never came: the entry
// dialog's add (reply lost, timed out, or the program killed while it was
// out), the clerk's deletion of an entry sent without an answer, the default
// mark of an entry the upload is sending, an edit whose reply is lost, and
// the deletion of a second copy an upload made.
// The gateway keeps one copy of each entry (this one keeps duplicates, so a
// second add would show), and the local book agrees with it after the next
// synchronisation.
#include <QJsonArray>
#include <QJsonDocument>

#include "GatewayTestSupport.h"
#include "ReplyRewriter.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "communication/HttpCommObject.h"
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
const QString kEdit = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f30");
const QString kDelete = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f21");
const QString kAddReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
const QString kEditReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f50");
const QString kDeleteReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f42");
const QString kStreet = QStringLiteral("广东省深圳市南山区科技园二路8号");
const QString kWaiting = QStringLiteral("该地址已提交，正在等待服务器确认，请稍后再修改。");
const QString kKept =
    QStringLiteral("该地址已提交，正在等待服务器确认。修改已保存，确认后将自动提交。");

// How the dialog's add ends.
enum class Ending { Lost, TimedOut, Killed };
} // namespace

Q_DECLARE_METATYPE(Ending)

class TestAddressEntryUnanswered : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFixture> fx;
    DatabaseOperator *db() { return fx->database(); }
    SandboxGateway &gw() { return fx->gateway(); }

    // A synchronisation run asked for now has ended.
    void syncAgain(Controller *controller)
    {
        bool complete = false;
        int withoutId = 0;
        const int before = gw().requestCount("/kx_nqp_sysbar/tiUserAddress/f51");
        controller->requestSyncRun();
        QTRY_VERIFY(gw().requestCount("/kx_nqp_sysbar/tiUserAddress/f51") > before);
        QTRY_VERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
        QVERIFY(controller->lastSyncRun(complete, withoutId) && complete);
    }
    // The book holds exactly the gateway's one entry of the type, under its
    // id, with nothing waiting.
    void checkOneCopy(int addressType, const QString &street)
    {
        const QJsonObject held = gatewayEntries(gw(), addressType);
        QCOMPARE(held.size(), 1);
        QCOMPARE(held.begin().value().toObject().value("address").toString(), street);
        QCOMPARE(addressColumn(db(), "user_id"), QStringList{held.keys()});
        QCOMPARE(addressColumn(db(), "street_info"), QStringList{street});
        QCOMPARE(tableRows(db(), "user_address_sent"), 0);
    }

private slots:
    void init()
    {
        startAsDemo(fx);
        CSyncDataAddressBook::setTickInterval(10);
        gw().state("addressBook").insert("keepDuplicates", true);
    }
    void cleanup()
    {
        CSyncDataAddressBook::setTickInterval(0);
        fx.reset();
    }

    // The clerk saves a new receiver, or one the book holds without a server
    // id (a new street), and the add's answer never comes although the
    // gateway took it. The entry stays in the book as sent: saving it again
    // says so and sends nothing, and neither the background upload nor a new
    // session sends it; the synchronisation gives it the gateway's id.
    void dialogAddWithoutAnswer_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<bool>("held"); // the book held the entry before
        QTest::newRow("new, reply lost") << Ending::Lost << false;
        QTest::newRow("new, timed out") << Ending::TimedOut << false;
        QTest::newRow("new, killed") << Ending::Killed << false;
        QTest::newRow("held, reply lost") << Ending::Lost << true;
        QTest::newRow("held, timed out") << Ending::TimedOut << true;
        QTest::newRow("held, killed") << Ending::Killed << true;
    }
    void dialogAddWithoutAnswer()
    {
        QFETCH(Ending, ending);
        QFETCH(bool, held);
        std::unique_ptr<sAddressInfo> entry;
        if (held) {
            QVERIFY(seedAddresses(db(), numberedAddresses("r", 1, false, 1)));
            entry = db()->loadAddress(addressColumn(db(), "seq_id").first().toInt());
            QVERIFY(entry);
        }
        gw().setFault(kAddReceiver, (ending == Ending::Lost ? SandboxFault::dropConnection()
                                                            : SandboxFault::delay(30000))
                                        .times(1));
        auto page = std::make_unique<AddressBookReceiver>(db());
        page->setupUi();
        // The page's time-out ends the wait long before the gateway's delay,
        // and gives a loaded machine time to hand the request over first.
        if (ending == Ending::TimedOut)
            page->requestObject->setTimeout(3000);
        auto dialog = openEntryDialog(db(), page.get(), entry.get());
        dialog->nameEdit->setText("r0");
        dialog->phoneEdit->setText("13900000000");
        dialog->addressEdit->setText(kStreet);
        dialog->remarkEdit->setText("新地址");
        if (ending != Ending::Killed)
            DialogAnswers::queueMessageBox(0);
        dialog->slotOK();
        QVERIFY(dialog->isBusy());
        QTRY_COMPARE(gw().requestCount(kAddReceiver), 1);
        // Written before it went, noted as sent.
        QCOMPARE(addressColumn(db(), "street_info"), QStringList{kStreet});
        if (ending == Ending::Killed) {
            // kill -9: nothing more is written; the next start opens the file afresh.
            dialog.reset();
            page.reset();
            QVERIFY(fx->reopenDatabase("demo"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, 20000);
            QCOMPARE(DialogAnswers::shownBoxes().first().text,
                     QStringLiteral("网络错误，请检查网络设置！"));
            QVERIFY(!dialog->isBusy());
            QCOMPARE(db()->uploadSentState(addressColumn(db(), "seq_id").first().toInt()),
                     int(DatabaseOperator::UploadUnanswered));
            // Saving again sends nothing: the gateway may hold the entry. The
            // change is kept for the entry's id (the row stays as it went).
            DialogAnswers::queueMessageBox(0);
            dialog->remarkEdit->setText("新地址，三楼");
            dialog->slotOK();
            QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 2);
            QCOMPARE(DialogAnswers::shownBoxes().last().text, kKept);
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QCOMPARE(tableRows(db(), "user_address_pending_edit"), 1);
            dialog.reset();
        }
        QCOMPARE(addressColumn(db(), "remark"), QStringList{"新地址"});
        QCOMPARE(addressColumn(db(), "user_id"), QStringList{""});

        // The session's upload and synchronisation (after a restart).
        auto controller = startQuietController(db());
        QVERIFY(controller);
        controller->uploader()->kick();
        QTRY_COMPARE(addressColumn(db(), "user_id", "ifnull(user_id, '') = ''"), QStringList{});
        QTRY_VERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
        QCOMPARE(gw().requestCount(kAddReceiver), 1);
        checkOneCopy(1, kStreet);
        if (ending == Ending::Killed) {
            QCOMPARE(addressColumn(db(), "remark"), QStringList{"新地址"});
        } else {
            // The kept change goes as an edit now that the entry has its id.
            page->followBackgroundWork();
            QTRY_COMPARE(tableRows(db(), "user_address_pending_edit"), 0);
            QCOMPARE(gw().requestCount(kEditReceiver), 1);
            QCOMPARE(addressColumn(db(), "remark"), QStringList{"新地址，三楼"});
            QCOMPARE(gatewayEntries(gw(), 1).begin().value().toObject().value("remark").toString(),
                     QStringLiteral("新地址，三楼"));
        }
        syncAgain(controller.get());
        checkOneCopy(1, kStreet);
    }

    // The clerk deletes a receiver whose upload page got no answer: the
    // deletion holds (across a restart too). The synchronisation that brings
    // the gateway's copy has it deleted there by its id instead of storing
    // it; when the gateway did not take the page, nothing is deleted there
    // and nothing is kept.
    void deleteWhileUnanswered_data()
    {
        QTest::addColumn<bool>("taken");   // the gateway took the page
        QTest::addColumn<bool>("restart"); // between the deletion and the synchronisation
        QTest::newRow("taken") << true << false;
        QTest::newRow("taken, restarted") << true << true;
        QTest::newRow("not taken, restarted") << false << true;
    }
    void deleteWhileUnanswered()
    {
        QFETCH(bool, taken);
        QFETCH(bool, restart);
        int calls = 0;
        QVERIFY(gw().wrapRoute("POST", kAddReceiver, [&](SandboxGateway::Handler inner) {
            return [&, inner](const SandboxRequest &request, SandboxGateway &gateway) {
                // The first page is lost on its way in when the gateway does
                // not take it.
                if (++calls == 1 && !taken)
                    return SandboxResponse::ok(QJsonObject{{"failuresList", QJsonArray()}});
                return inner(request, gateway);
            };
        }));
        gw().setFault(kAddReceiver, SandboxFault::dropConnection().times(1));
        QVERIFY(seedAddresses(db(), numberedAddresses("r", 2, false, 1)));
        const QStringList seqs = addressColumn(db(), "seq_id");
        {
            UploadWorker upload(db());
            upload.start();
            QTRY_COMPARE(db()->uploadSentState(seqs.at(0).toInt()),
                         int(DatabaseOperator::UploadUnanswered));
        }
        QCOMPARE(gatewayEntries(gw(), 1).size(), taken ? 2 : 0);
        {
            AddressBookReceiver page(db());
            page.setupUi();
            QVERIFY(db()->setAddressSelected(seqs.at(0).toInt(), true));
            DialogAnswers::queueMessageBox(1);
            page.slotDeleteItem();
            QCOMPARE(DialogAnswers::shownBoxes().first().text,
                     QStringLiteral("是否确认删除选中的1条数据？"));
        }
        QCOMPARE(addressColumn(db(), "addresser_name"), QStringList{"r1"});
        if (restart)
            QVERIFY(fx->reopenDatabase("demo"));

        auto controller = startQuietController(db());
        QVERIFY(controller);
        QTRY_VERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
        controller->uploader()->kick();
        QTRY_COMPARE(addressColumn(db(), "user_id", "ifnull(user_id, '') = ''"), QStringList{});
        QTRY_VERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
        QCOMPARE(addressColumn(db(), "addresser_name"), QStringList{"r1"});
        const QJsonObject held = gatewayEntries(gw(), 1);
        QCOMPARE(held.size(), 1);
        QCOMPARE(held.begin().value().toObject().value("addresserName").toString(), "r1");
        QCOMPARE(addressColumn(db(), "user_id"), QStringList{held.keys()});
        QCOMPARE(gw().requestCount(kDeleteReceiver), taken ? 1 : 0);
        QCOMPARE(tableRows(db(), "user_address_dropped"), 0);
        QCOMPARE(tableRows(db(), "user_address_sent"), 0);
        // The next synchronisation agrees.
        syncAgain(controller.get());
        QCOMPARE(addressColumn(db(), "addresser_name"), QStringList{"r1"});
        QCOMPARE(gatewayEntries(gw(), 1).size(), 1);
    }

    // The clerk makes a waiting sender the default while the upload sends
    // it: the mark waits for the page's answer and goes as an edit, so the
    // gateway has it too. One sent without an answer is not marked.
    void defaultOfASentEntry_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("the page is answered meanwhile") << true;
        QTest::newRow("the page's reply is lost") << false;
    }
    void defaultOfASentEntry()
    {
        QFETCH(bool, answered);
        QVERIFY(seedAddresses(db(), numberedAddresses("s", 1, false, 0)));
        SandboxFault fault = answered ? SandboxFault() : SandboxFault::dropConnection();
        fault.delayMs = 300;
        gw().setFault(kAdd, fault.times(1));
        AddressBookSender page(db());
        page.setupUi();
        UploadWorker upload(db());
        upload.start();
        QTRY_COMPARE(gw().requestCount(kAdd), 1); // the page is out
        if (!answered) {
            QTRY_COMPARE(db()->uploadSentState(addressColumn(db(), "seq_id").first().toInt()),
                         int(DatabaseOperator::UploadUnanswered));
            DialogAnswers::queueMessageBox(0);
        }
        page.setDefaultAddress(0);
        if (answered) {
            QTRY_COMPARE(addressColumn(db(), "is_default"), QStringList{"1"});
            QCOMPARE(gw().requestCount(kEdit), 1);
            const QJsonObject held = gatewayEntries(gw(), 0);
            QCOMPARE(held.size(), 1);
            QCOMPARE(addressColumn(db(), "user_id"), QStringList{held.keys()});
            QVERIFY(held.begin().value().toObject().value("isDefault").toBool());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, 20000);
            QCOMPARE(DialogAnswers::shownBoxes().first().text, kWaiting);
            QCOMPARE(addressColumn(db(), "is_default"), QStringList{"0"});
            QCOMPARE(gw().requestCount(kEdit), 0);
        }
    }

    // An edit of a synced receiver whose reply is lost after the gateway
    // took it: a synchronisation settles the book at once instead of 30
    // minutes later.
    void lostEditIsSettled()
    {
        sandboxAddressBookPut(gw(), "demo", 1,
                              QJsonObject{{"seqId", "R1"},
                                          {"addresserName", "甲"},
                                          {"phone", "13811111111"},
                                          {"mobile", "13811111111"},
                                          {"address", kStreet}});
        auto controller = startQuietController(db());
        QVERIFY(controller);
        QCOMPARE(addressColumn(db(), "user_id"), QStringList{"R1"});
        AddressBookReceiver page(db());
        page.setupUi();
        std::unique_ptr<sAddressInfo> entry =
            db()->loadAddress(addressColumn(db(), "seq_id").first().toInt());
        QVERIFY(entry);
        gw().setFault(kEditReceiver, SandboxFault::dropConnection().times(1));
        auto dialog = openEntryDialog(db(), &page, entry.get());
        dialog->remarkEdit->setText("改过");
        DialogAnswers::queueMessageBox(0);
        dialog->slotOK();
        QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(gw().requestCount(kEditReceiver), 1);
        QTRY_COMPARE(addressColumn(db(), "remark"), QStringList{"改过"});
        QCOMPARE(addressColumn(db(), "user_id"), QStringList{"R1"});
    }

    // An upload's answer gives an entry an id while it has another one
    // already (a synchronisation gave it meanwhile): the gateway's second
    // copy is deleted there. That deletion is lost before the gateway acted:
    // it stays noted, and the next complete synchronisation sends it again,
    // so the gateway ends with the one copy the book knows.
    void lostDeletionOfASecondCopy()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("w", 1, false, 0)));
        const int seq = addressColumn(db(), "seq_id").first().toInt();
        QString otherId;
        QVERIFY(rewriteReplies(gw(), "POST", kAdd, [&](const SandboxRequest &, QJsonObject &) {
            otherId =
                sandboxAddressBookPut(gw(), "demo", 0,
                                      QJsonObject{{"addresserName", "w0"},
                                                  {"phone", "13900000000"},
                                                  {"mobile", "13900000000"},
                                                  {"address", "广东省深圳市南山区科技园一路"}});
            if (!db()->exec(
                    "update user_address set user_id = ?, operate_type = 0 where seq_id = ?",
                    {otherId, seq}))
                qWarning("cannot give w0 its id");
        }));
        int deletes = 0;
        QVERIFY(gw().wrapRoute("POST", kDelete, [&](SandboxGateway::Handler inner) {
            return [&, inner](const SandboxRequest &request, SandboxGateway &gateway) {
                if (++deletes == 1)
                    return SandboxResponse::ok(QJsonArray()); // lost on its way in
                return inner(request, gateway);
            };
        }));
        gw().setFault(kDelete, SandboxFault::dropConnection().times(1));
        {
            UploadWorker upload(db());
            upload.start();
            QTRY_COMPARE(gw().requestCount(kDelete), 1);
        }
        QCOMPARE(gatewayEntries(gw(), 0).size(), 2);
        QCOMPARE(addressColumn(db(), "user_id"), QStringList{otherId});

        auto controller = startQuietController(db());
        QVERIFY(controller);
        QTRY_VERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
        QCOMPARE(gw().requestCount(kDelete), 2);
        QCOMPARE(gatewayEntries(gw(), 0).keys(), QStringList{otherId});
        QCOMPARE(addressColumn(db(), "user_id"), QStringList{otherId});
        QCOMPARE(tableRows(db(), "user_address_dropped"), 0);
        syncAgain(controller.get());
        QCOMPARE(gatewayEntries(gw(), 0).keys(), QStringList{otherId});
        QCOMPARE(addressColumn(db(), "user_id"), QStringList{otherId});
    }

    // The synchronisation's deletions of unwanted copies go one request per
    // book. A reply that names the other book's copy as deleted settles only
    // what its own request named: the other copy, whose request was lost,
    // stays wanted deleted and goes with the next run.
    void deletionReplyNamingAnotherRequestsCopy()
    {
        const QString senderId = sandboxAddressBookPut(gw(), "demo", 0,
                                                       QJsonObject{{"addresserName", "甲"},
                                                                   {"phone", "13900000001"},
                                                                   {"mobile", "13900000001"},
                                                                   {"address", kStreet}});
        const QString receiverId = sandboxAddressBookPut(gw(), "demo", 1,
                                                         QJsonObject{{"addresserName", "乙"},
                                                                     {"phone", "13900000002"},
                                                                     {"mobile", "13900000002"},
                                                                     {"address", kStreet}});
        QVERIFY(db()->exec("insert into user_address_dropped (address_type, user_id) values "
                           "(0, ?), (1, ?)",
                           {senderId, receiverId}));
        QVERIFY(
            rewriteReplies(gw(), "POST", kDelete, [&](const SandboxRequest &, QJsonObject &reply) {
                QJsonArray entries = reply.value("obj").toArray();
                entries.append(QJsonObject{{"seqId", receiverId}, {"isSucceed", 1}});
                reply.insert("obj", entries);
            }));
        int receiverDeletes = 0;
        QVERIFY(gw().wrapRoute("POST", kDeleteReceiver, [&](SandboxGateway::Handler inner) {
            return [&, inner](const SandboxRequest &request, SandboxGateway &gateway) {
                if (++receiverDeletes == 1)
                    return SandboxResponse::ok(QJsonArray()); // lost on its way in
                return inner(request, gateway);
            };
        }));
        gw().setFault(kDeleteReceiver, SandboxFault::dropConnection().times(1));

        auto controller = startQuietController(db());
        QVERIFY(controller);
        QTRY_VERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
        QCOMPARE(gatewayEntries(gw(), 0).size(), 0);
        QCOMPARE(gatewayEntries(gw(), 1).keys(), QStringList{receiverId});
        QCOMPARE(db()->query("select user_id from user_address_dropped", false).size(), 1);
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"0"});

        syncAgain(controller.get());
        QCOMPARE(gatewayEntries(gw(), 1).size(), 0);
        QCOMPARE(tableRows(db(), "user_address_dropped"), 0);
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"0"});
    }
};

NQP_TEST_MAIN(TestAddressEntryUnanswered)
#include "tst_addressentryunanswered.moc"
