// The address-book page's waits for an upload page whose reply does not
// come (the gateway holds it): 删除 on the receivers page and the entry
// dialog's save wait at most until the page's time-out, say what they wait
// for on the busy layer, and can be given up with its 取消, which leaves
// everything as it was. A change of an entry still in that page is kept and
// goes as an edit once a late reply has given the entry its server id. The
// GUI thread keeps turning all along. A kept change whose edit got no
// answer waits for a synchronisation run instead of going again blind.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSqlRecord>
#include <QTimer>

#include "GatewayTestSupport.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "database/AddressPendingEdits.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookUploader.h"
#include "settings/addressbook/AddressBookView.h"
#include "settings/addressbook/AddressUserInfoDlg.h"
#include "settings/addressbook/Controller.h"
#include "support/AddressBookSeed.h"
#include "support/EntryDialog.h"
#include "support/SettingsFixture.h"
#include "support/UploadWorker.h"

namespace {
const QString kAddReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
const QString kEditReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f50");
const QString kWaitText = QStringLiteral("正在等待地址上传的回复…");
const QString kKeptText =
    QStringLiteral("该地址已提交，正在等待服务器确认。修改已保存，确认后将自动提交。");

// The longest time the GUI thread left a 5 ms timer waiting while it ran.
class StallProbe
{
public:
    StallProbe()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

enum class Ending { TimeOut, Cancelled };
} // namespace

Q_DECLARE_METATYPE(Ending)

class TestAddressBookWait : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFixture> fx;
    DatabaseOperator *db() { return fx->database(); }
    SandboxGateway &gw() { return fx->gateway(); }

    // What the layer shows: its text and whether its 取消 is there.
    static void checkWaitShown(WaitLoadingWidget *overlay, QWidget *over)
    {
        QVERIFY(overlay);
        QVERIFY(overlay->isVisibleTo(over));
        QCOMPARE(overlay->textLabel->text(), kWaitText);
        QVERIFY(overlay->cancelButton->isVisibleTo(over));
        QCOMPARE(overlay->cancelButton->text(), QStringLiteral("取消"));
    }
    // The layer as its other users find it.
    static void checkWaitGone(WaitLoadingWidget *overlay)
    {
        QVERIFY(!overlay->isWaiting());
        QCOMPARE(overlay->textLabel->text(), QStringLiteral("正在处理中，请勿关闭客户端！"));
        QVERIFY(overlay->cancelButton->isHidden());
    }

private slots:
    void init() { startAsDemo(fx); }
    void cleanup() { fx.reset(); }

    void waits_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("the page's time-out passes") << Ending::TimeOut;
        QTest::newRow("the clerk gives the wait up") << Ending::Cancelled;
    }

    // 删除 of a ticked receiver (never uploaded) while the upload's page of
    // another one is out and its reply held at the gateway.
    void deletionWait_data() { waits_data(); }
    void deletionWait()
    {
        QFETCH(Ending, ending);
        QList<SeedAddress> book = numberedAddresses("r", 2, false, 1);
        book[0].operateType = 1; // waits for the upload
        book[1].operateType = 0; // kept local: ticked for 删除
        QVERIFY(seedAddresses(db(), book));
        gw().setFault(kAddReceiver, SandboxFault::delay(60000).times(1));
        AddressBookReceiver page(db());
        page.setupUi();
        QTRY_VERIFY(!page.refreshPending());
        QCOMPARE(page.view->addressModel()->record(1).value("addresser_name").toString(),
                 QStringLiteral("r1"));
        page.slot_checkClicked(page.view->addressModel()->index(1, 0));
        QCOMPARE(addressColumn(db(), "is_select"), (QStringList{"0", "1"}));
        // A time-out the test never reaches when the clerk gives up first;
        // long enough for the page to reach the gateway on a loaded machine.
        const int timeoutMs = ending == Ending::TimeOut ? 3000 : 60000;
        UploadWorker upload(db(), timeoutMs);
        upload.start();
        QTRY_COMPARE(gw().requestCount(kAddReceiver), 1);
        QTRY_VERIFY(upload.uploader->isSending());

        StallProbe probe;
        DialogAnswers::queueMessageBox(1);
        page.slotDeleteItem();
        QVERIFY(page.isWaitingForUpload());
        WaitLoadingWidget *overlay = page.waitOverlay();
        checkWaitShown(overlay, &page);
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
        if (ending == Ending::Cancelled) {
            overlay->cancelButton->click();
            QVERIFY(!page.isWaitingForUpload());
            QVERIFY(overlay->isHidden());
            checkWaitGone(overlay);
            // Nothing asked, nothing deleted, the tick stays; the upload goes on.
            QTRY_VERIFY(!upload.uploader->isHeld());
            QVERIFY(DialogAnswers::shownBoxes().isEmpty());
            QCOMPARE(addressColumn(db(), "addresser_name"), (QStringList{"r0", "r1"}));
            QCOMPARE(addressColumn(db(), "is_select"), (QStringList{"0", "1"}));
            DialogAnswers::clear();
        } else {
            // The wait ends at the page's time-out, its reply still out.
            QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, 20000);
            QVERIFY(upload.uploader->isSending());
            QCOMPARE(DialogAnswers::shownBoxes().first().text,
                     QStringLiteral("是否确认删除选中的1条数据？"));
            QTRY_COMPARE(addressColumn(db(), "addresser_name"), QStringList{"r0"});
            QVERIFY(!page.isWaitingForUpload());
            checkWaitGone(overlay);
        }
        // The loop never stood still through the wait: a page that waited
        // on the GUI thread would stand for the whole time-out.
        QVERIFY2(probe.longest() < timeoutMs, qPrintable(QString::number(probe.longest())));
    }

    // The entry dialog's save of a receiver that is in the page out: the
    // wait shows on the dialog. At the page's time-out the change is kept
    // (the row stays as it was sent) and goes as an edit once the page's
    // late reply has given the entry its id; given up, the dialog stays
    // open with what the clerk typed and nothing is kept or sent.
    void saveWait_data() { waits_data(); }
    void saveWait()
    {
        QFETCH(Ending, ending);
        QList<SeedAddress> book = numberedAddresses("r", 1, false, 1);
        book[0].operateType = 1;
        QVERIFY(seedAddresses(db(), book));
        const int seqId = addressColumn(db(), "seq_id").first().toInt();
        // The reply comes after the page's time-out, before the upload gives
        // it up (four time-outs), seconds from either on a loaded machine.
        const int timeoutMs = ending == Ending::TimeOut ? 3000 : 60000;
        gw().setFault(kAddReceiver,
                      SandboxFault::delay(ending == Ending::TimeOut ? 7000 : 60000).times(1));
        AddressBookReceiver page(db());
        page.setupUi();
        page.pendingEditCheckMs = 50;
        UploadWorker upload(db(), timeoutMs);
        upload.start();
        QTRY_COMPARE(gw().requestCount(kAddReceiver), 1);
        QTRY_VERIFY(upload.uploader->isSending());

        std::unique_ptr<sAddressInfo> entry = db()->loadAddress(seqId);
        QVERIFY(entry);
        const QString remarkBefore = entry->remark;
        QVERIFY(remarkBefore != QStringLiteral("二楼前台"));
        auto dialog = openEntryDialog(db(), &page, entry.get());
        dialog->show();
        dialog->remarkEdit->setText("二楼前台");
        StallProbe probe;
        DialogAnswers::queueMessageBox(0);
        dialog->slotOK();
        QVERIFY(page.isWaitingForUpload());
        QCOMPARE(page.waitOverlay(), dialog->busyOverlay());
        checkWaitShown(dialog->busyOverlay(), dialog.get());
        if (ending == Ending::Cancelled) {
            dialog->busyOverlay()->cancelButton->click();
            QVERIFY(!page.isWaitingForUpload());
            QVERIFY(!dialog->isBusy());
            checkWaitGone(dialog->busyOverlay());
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->remarkEdit->text(), QStringLiteral("二楼前台"));
            QTRY_VERIFY(!upload.uploader->isHeld());
            QVERIFY(DialogAnswers::shownBoxes().isEmpty());
            QCOMPARE(tableRows(db(), "user_address_pending_edit"), 0);
            DialogAnswers::clear();
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, 20000);
            QCOMPARE(DialogAnswers::shownBoxes().first().text, kKeptText);
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QVERIFY(!page.isWaitingForUpload());
            QCOMPARE(tableRows(db(), "user_address_pending_edit"), 1);
            // The row stays as the page sent it until the change goes.
            QCOMPARE(addressColumn(db(), "remark"), QStringList{remarkBefore});
            // The late reply gives the id; the change then goes as an edit.
            QTRY_COMPARE_WITH_TIMEOUT(tableRows(db(), "user_address_pending_edit"), 0, 20000);
            QCOMPARE(gw().requestCount(kAddReceiver), 1);
            QCOMPARE(gw().requestCount(kEditReceiver), 1);
            const QJsonObject held = gatewayEntries(gw(), 1);
            QCOMPARE(held.size(), 1);
            QCOMPARE(addressColumn(db(), "user_id"), QStringList{held.keys()});
            QCOMPARE(held.begin().value().toObject().value("remark").toString(),
                     QStringLiteral("二楼前台"));
            QCOMPARE(addressColumn(db(), "remark"), QStringList{"二楼前台"});
        }
        // The loop never stood still through the wait: a page that waited
        // on the GUI thread would stand for the whole time-out.
        QVERIFY2(probe.longest() < timeoutMs, qPrintable(QString::number(probe.longest())));
        dialog->reject();
    }

    // A kept change whose edit's reply is lost after the gateway took it: it
    // is not sent again blind; the synchronisation run it asks for brings
    // the gateway's copy, which shows the change, and settles it.
    void keptChangeWithoutAnswer()
    {
        QList<SeedAddress> book = numberedAddresses("r", 1, true, 1);
        QVERIFY(seedAddresses(db(), book));
        seedGatewayBook(gw(), "demo", 1, book);
        auto controller = startQuietController(db());
        QVERIFY(controller);
        AddressBookReceiver page(db());
        page.pendingEditCheckMs = 20;
        page.setupUi();
        const int seqId = addressColumn(db(), "seq_id").first().toInt();
        std::unique_ptr<sAddressInfo> change = db()->loadAddress(seqId);
        QVERIFY(change);
        change->address = change->street_info;
        change->address_type = 1;
        change->remark = QStringLiteral("二楼前台");
        QVERIFY(AddressPendingEdits::keep(*db(), *change));
        gw().setFault(kEditReceiver, SandboxFault::dropConnection().times(1));
        const int runs = gw().requestCount("/kx_nqp_sysbar/tiUserAddress/f51");
        page.followBackgroundWork();
        QTRY_COMPARE(gw().requestCount(kEditReceiver), 1);
        QTRY_VERIFY(gw().requestCount("/kx_nqp_sysbar/tiUserAddress/f51") > runs);
        QTRY_COMPARE_WITH_TIMEOUT(tableRows(db(), "user_address_pending_edit"), 0, 20000);
        QCOMPARE(gw().requestCount(kEditReceiver), 1);
        QCOMPARE(addressColumn(db(), "remark"), QStringList{"二楼前台"});
        QCOMPARE(gatewayEntries(gw(), 1).begin().value().toObject().value("remark").toString(),
                 QStringLiteral("二楼前台"));
    }
};

NQP_TEST_MAIN(TestAddressBookWait)
#include "tst_addressbookwait.moc"
