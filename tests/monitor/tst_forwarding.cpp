// Forwarding and return from the monitoring page against the sandbox gateway
// over HTTPS: the page's pre-checks, the check request, the receiver entry
// with the address book, the fee confirmation, the submission, and the
// refusals and network failures of each step.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QMutexLocker>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QTest>

#include "TestSupport.h"
#include "support/ActionsSupport.h"
#include "support/MonitorFixture.h"

#include "common/TitleBar.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/TabAndPopup.h"
#include "communication/HttpCommObject.h"
#include "database/AddressInfo.h"
#include "database/BusinessTypes.h"
#include "monitor/MonitorActions.h"
#include "monitor/MonitorWidget.h"
#include "monitor/QKXInfoWrite.h"
#include "platform/DialogAnswers.h"
#include "widgets/pickers/SelectRecDialog.h"
#include "widgets/pickers/receiver_table_model.h"

using namespace ActionsSupport;

namespace {

// In milliseconds, the upper limit for waits on the sandbox. The waits end as soon as their
// condition holds, so a large value costs time only in a failing run. It must stay well above the
// 10000 ms by which submitActsAfterTimeOut delays the gateway.
constexpr int kWait = 20000;

struct RowSpec
{
    int index;
    int payMethod;
    QString status;
};

// An index past the last box gives an empty string, so a box that did not come up shows as a
// failed text comparison and not as an access outside the list.
QString boxText(int i)
{
    const auto boxes = DialogAnswers::shownBoxes();
    return i < boxes.size() ? boxes.at(i).text : QString();
}

// Where screenshots go (NQP_SCREENSHOT_DIR); empty: none are taken.
QString screenshotDir()
{
    return qEnvironmentVariable("NQP_SCREENSHOT_DIR");
}

// The whole screen w is on, saved as name in the screenshot folder where
// there is one (a display, not offscreen). False only when saving failed.
bool shootScreen(QWidget *w, const char *name)
{
    const QString dir = screenshotDir();
    // With no folder set the grab is skipped and the pixmap stays null, which the next line counts
    // as success. Window id 0 stands for the whole screen, so the stacking of the dialogs over the
    // page can be seen in the picture.
    const QPixmap screen = dir.isEmpty() ? QPixmap() : w->screen()->grabWindow(0);
    return screen.isNull() || screen.save(dir + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

// Test table columns are stored as metatypes; preChecks_data has a column of this type. The macro
// has to stand at global scope, outside the unnamed namespaces.
Q_DECLARE_METATYPE(QList<int>)

class TestForwarding : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this slot by its name before each test function and again before each data row.
    void init();
    // A slot ending in _data fills the table for the test of the same name, which then runs once
    // per row and reads its columns with QFETCH.
    void preChecks_data();
    void preChecks();
    void feeText_data();
    void feeText();
    void inputChecks_data();
    void inputChecks();
    void forwardingEndToEnd();
    void returnPrefillsSender();
    void checkFailures_data();
    void checkFailures();
    void feeFailures_data();
    void feeFailures();
    void submitFailures_data();
    void submitFailures();
    void submitNotTaken();
    void submitActsAfterTimeOut();
    void settlingQueryFails();
    void confirmOffWhileSubmitting_data();
    void confirmOffWhileSubmitting();
    void dialogsOverTheWindow();

private:
    // Opens the entry dialog for sandbox waybill i through the page.
    QKXInfoWrite *openEntry(MonitorFixture &fx, MonitorWidget &page, int i, int mode);
    QKXCostFee *askFee(MonitorFixture &fx, QKXInfoWrite *entry);
    // The fee dialog of a forwarding of waybill 0 to 杭州.
    QKXCostFee *feeForWaybill0(MonitorFixture &fx, MonitorWidget &page,
                               QPointer<QKXInfoWrite> &entry);
};

namespace {

// The text expected when a submission got no usable answer, or was refused, but the waybill's
// change records turn out to contain it.
const QString kHeld = QStringLiteral("变更记录中已有该运单的这项申请，提交已生效，无需再次提交。");

// The gateway's change records of sandbox waybill i.
int changesOf(MonitorFixture &fx, int i)
{
    // Each comparison adds 0 or 1. The count comes from the sandbox's own state, so it tells what
    // the gateway did, whatever the client was told.
    int n = 0;
    for (const QJsonValue &c :
         fx.gateway().state(QStringLiteral("monitorActions")).value("changes").toArray())
        n += c.toObject().value("waybillNo").toString() == MonitorFixture::sandboxNumber(i);
    return n;
}

// The change-record queries that asked for waybill i alone.
int queriesOf(MonitorFixture &fx, int i)
{
    // The whole body is compared, so a query for several waybills, or one with further fields, is
    // not counted. What remains is the look-up that settles one submission.
    int n = 0;
    for (const SandboxRequest &r : fx.gateway().requests())
        n += r.path == basePath("/f220/1/20")
             && bodyOf(r) == QJsonObject{{"waybillNos", QJsonArray{MonitorFixture::sandboxNumber(i)}}};
    return n;
}

} // namespace

void TestForwarding::init()
{
    // The table of business types is a global shared under this mutex. Setting it afresh gives the
    // tests known names; forwardingEndToEnd expects the name of type 1 in the entry's business
    // field.
    QMutexLocker lock(&businessTypesMutex);
    orderBusinessTypes = {{1, QStringLiteral("标准快递")}, {2, QStringLiteral("经济快递")}};
}

// Stores and checks the row, clicks the page's button and waits for the page to announce the
// entry, which it does after the check request has been answered. Null means the row was not
// stored, no entry was announced within kWait, or the announced widget has another type. Tests
// must therefore verify the result before using it.
QKXInfoWrite *TestForwarding::openEntry(MonitorFixture &fx, MonitorWidget &page, int i, int mode)
{
    // Waybill 0 gets pay method 1 and waybill 3 gets 1 + 3 % 4 = 4, the two the page accepts.
    // Numbers such as 1 or 2 would give 2 or 3, which the pre-checks refuse, and no entry would
    // open.
    const int payMethod = 1 + i % 4;
    if (!fx.db()->insertMonitorRecords({sandboxRow(i, payMethod, QStringLiteral("运输中"))}))
        return nullptr;
    tick(fx.db(), MonitorFixture::sandboxNumber(i));
    // The spy has to exist before the click, since it records only signals emitted during its
    // lifetime.
    QSignalSpy opened(&page, &MonitorWidget::infoWriteOpened);
    QTest::mouseClick(mode == MonitorActions::Forwarding ? page.forwardButton()
                                                         : page.returnButton(),
                      Qt::LeftButton);
    // This waits for a further emission from here on. That works because the signal depends on a
    // network reply, which is handled once the event loop runs again.
    if (!opened.wait(kWait))
        return nullptr;
    // The signal carries a plain QWidget pointer, so the cast also checks that the page opened the
    // expected kind of dialog.
    return qobject_cast<QKXInfoWrite *>(opened.first().first().value<QWidget *>());
}

// Clicks the entry's submit button and returns the fee dialog that follows, or null where the
// entry refused its input, the request count is wrong, or no dialog came. The entry must be
// visible and filled in beforehand.
QKXCostFee *TestForwarding::askFee(MonitorFixture &fx, QKXInfoWrite *entry)
{
    // The count is compared as a difference because forwardingEndToEnd asks for a fee several
    // times against the same gateway.
    const int before = fx.gateway().requestCount(basePath("/f222"));
    QTest::mouseClick(entry->submitButton(), Qt::LeftButton);
    // The entry's own input checks run within the click and leave it on screen, so a visible entry
    // here means that no request is on its way.
    if (entry->isVisible())
        return nullptr; // hidden while the fee is asked for
    QElapsedTimer waited;
    waited.start();
    // Three things end the loop: the fee dialog exists, the entry has come back after a failure,
    // or the time is up. Watching the entry as well spares a failing case the full 20 seconds.
    while (!entry->feeDialog() && !entry->isVisible() && waited.elapsed() < kWait)
        QTest::qWait(10);
    // Exactly one more request must have arrived; a click that sent two would fail here even if
    // the dialog opened.
    if (fx.gateway().requestCount(basePath("/f222")) != before + 1)
        return nullptr;
    return entry->feeDialog();
}

QKXCostFee *TestForwarding::feeForWaybill0(MonitorFixture &fx, MonitorWidget &page,
                                           QPointer<QKXInfoWrite> &entry)
{
    // The entry is handed back through a QPointer, which turns null when the dialog is destroyed.
    // The callers rely on that to check that both dialogs are gone at the end.
    entry = openEntry(fx, page, 0, MonitorActions::Forwarding);
    if (!entry)
        return nullptr;
    entry->nameField()->setText(QStringLiteral("何静"));
    entry->phoneField()->setText(QStringLiteral("13800000000"));
    entry->addressEdit()->setPlainText(QStringLiteral("杭州市西湖区文三路1号"));
    return askFee(fx, entry);
}

// ---- pre-checks ----

void TestForwarding::preChecks_data()
{
    // Entries of payMethods and statuses belong together by position. preChecks reads both with
    // the same index, so the two lists of a row must have the same length.
    QTest::addColumn<QList<int>>("payMethods"); // one checked row per entry
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message"); // empty: the check request is sent

    const int fwd = MonitorActions::Forwarding;
    const int ret = MonitorActions::Return;
    // Both pay methods would be accepted singly, so the refusal can come only from the number of
    // rows.
    QTest::newRow("two rows") << QList<int>{1, 4} << QStringList{"运输中", "运输中"} << fwd
                              << "无法对多条订单同时操作！";
    // One of these rows is signed and has a refused pay method, yet the message is the one about
    // several orders: the number of rows is checked first.
    QTest::newRow("two rows, return")
        << QList<int>{2, 1} << QStringList{"已签收", "运输中"} << ret << "无法对多条订单同时操作！";
    QTest::newRow("none") << QList<int>{} << QStringList{} << fwd << "未选择任何一条订单！";
    QTest::newRow("cash sender") << QList<int>{2} << QStringList{"运输中"} << fwd
                                 << "转寄现只支持寄付月结或第三方月结！";
    QTest::newRow("cash receiver, return")
        << QList<int>{3} << QStringList{"派送中"} << ret << "退回现只支持寄付月结或第三方月结！";
    // Two rules are broken at once. The expected text is about the pay method, which fixes that
    // check before the one on the signed state.
    QTest::newRow("cash and signed")
        << QList<int>{3} << QStringList{"已签收"} << fwd << "转寄现只支持寄付月结或第三方月结！";
    QTest::newRow("signed, monthly")
        << QList<int>{1} << QStringList{"已签收"} << ret << "已签收状态不支持转寄或退回！";
    QTest::newRow("monthly passes") << QList<int>{1} << QStringList{"运输中"} << fwd << "";
    QTest::newRow("third party passes, return")
        << QList<int>{4} << QStringList{"异常件"} << ret << "";
}

// Rows with a message must be stopped on the page, without a request. The others must send the
// check request and open the entry. The page is created after the rows are stored and checked.
void TestForwarding::preChecks()
{
    QFETCH(QList<int>, payMethods);
    QFETCH(QStringList, statuses);
    QFETCH(int, mode);
    QFETCH(QString, message);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    // An unchecked row never counts.
    QVERIFY(fx.db()->insertMonitorRecords({sandboxRow(40, 2, QStringLiteral("已签收"))}));
    for (int k = 0; k < payMethods.size(); ++k) {
        // Sandbox waybills 0 and 3 may be changed (pay method 1 and 4).
        QVERIFY(fx.db()->insertMonitorRecords({sandboxRow(k * 3, payMethods[k], statuses[k])}));
        QVERIFY(tick(fx.db(), MonitorFixture::sandboxNumber(k * 3)));
    }
    MonitorWidget page(fx.db());
    QSignalSpy opened(&page, &MonitorWidget::infoWriteOpened);
    // The answer must be waiting before the click, since the box comes up while the click is being
    // handled.
    if (!message.isEmpty())
        DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(mode == MonitorActions::Forwarding ? page.forwardButton()
                                                         : page.returnButton(),
                      Qt::LeftButton);
    if (!message.isEmpty()) {
        // Gives a request sent by mistake time to reach the gateway; without the pause the count
        // of 0 below could pass too early.
        QTest::qWait(100);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(boxText(0), message);
        QCOMPARE(DialogAnswers::shownBoxes().first().title, QStringLiteral("提示"));
        QCOMPARE(fx.gateway().requestCount(), 0);
        QCOMPARE(opened.count(), 0);
        return;
    }
    QVERIFY(opened.wait(kWait));
    // Comparing the whole object also catches extra fields. The service code is the text 1 for a
    // forwarding and 2 for a return.
    const QJsonObject body = bodyOf(fx.gateway().lastRequest(basePath("/f221")));
    QCOMPARE(body, (QJsonObject{{"waybillNo", MonitorFixture::sandboxNumber(0)},
                                {"serviceCode", mode == MonitorActions::Return ? "2" : "1"}}));
    auto *entry = qobject_cast<QKXInfoWrite *>(opened.first().first().value<QWidget *>());
    QVERIFY(entry);
    QCOMPARE(entry->mode(), mode);
    QCOMPARE(entry->waybillNo(), MonitorFixture::sandboxNumber(0));
    QVERIFY(entry->isVisible());
    // With this attribute close() destroys the entry. The tests that wait for their QPointer to
    // the entry to become null depend on it.
    QVERIFY(entry->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(entry->windowModality(), Qt::ApplicationModal);
    QCOMPARE(DialogAnswers::shownBoxes().size(), 0);
    entry->close();
}

// ---- fee text ----

void TestForwarding::feeText_data()
{
    // The expected texts have at most two decimals and drop trailing zeros, so 12.5 does not
    // become 12.50 and 30.0 shows no decimal point.
    QTest::addColumn<double>("fee");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 30.0 << "￥30";
    QTest::newRow("one decimal") << 12.5 << "￥12.5";
    // Qt's default number format keeps six significant digits and would give 1.23457e+06 here. The
    // fee must appear in full, as must 1000000.5 further down.
    QTest::newRow("seven digits") << 1234567.0 << "￥1234567";
    QTest::newRow("two decimals") << 10.25 << "￥10.25";
    // Two decimals give 20.00, and dropping the zeros leaves 20.
    QTest::newRow("rounded") << 19.999 << "￥20";
    // The sum is slightly more than 0.3 in binary floating point; rounding to two decimals hides
    // the difference.
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << "￥0.3";
    QTest::newRow("zero") << 0.0 << "￥0";
    QTest::newRow("large with half") << 1000000.5 << "￥1000000.5";
}

void TestForwarding::feeText()
{
    QFETCH(double, fee);
    QFETCH(QString, text);
    QCOMPARE(MonitorActions::feeText(fee), text);
    QKXCostFee dialog(MonitorActions::Forwarding);
    // The fee comes with a currency other than the one the sign stands for, to show that the label
    // does not follow it.
    dialog.setFeeData(fee, {QStringLiteral("USD")});
    // Always "￥", and the rich text is closed properly.
    QCOMPARE(dialog.feeLabel()->text(), "<p style='color:red'>" + text + "</p>");
}

// ---- input checks ----

void TestForwarding::inputChecks_data()
{
    // The message column selects one of three paths in inputChecks: empty means the fee request
    // succeeds, the prefix "gateway:" means the request is sent and refused there with the text
    // after the prefix, and other text is a refusal by the entry itself.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message"); // empty: the fee is asked for

    const int fwd = MonitorActions::Forwarding;
    const int ret = MonitorActions::Return;
    QTest::newRow("no name") << fwd << ""
                             << "13800000000"
                             << "广州市天河路1号"
                             << "请输入收件人姓名！";
    QTest::newRow("blank name") << fwd << "   "
                                << "13800000000"
                                << "广州市天河路1号"
                                << "请输入收件人姓名！";
    QTest::newRow("blank phone") << fwd << "何静"
                                 << "  "
                                 << "广州市天河路1号"
                                 << "请输入收件人联系电话！";
    QTest::newRow("no address") << fwd << "何静"
                                << "13800000000"
                                << ""
                                << "请输入收件人地址！";
    // Sent on; the gateway is the one that refuses it.
    QTest::newRow("blank address passes") << fwd << "何静"
                                          << "13800000000"
                                          << "  "
                                          << "gateway:收件地址不能为空";
    // An empty address stops a forwarding but not a return, so this request goes out and even gets
    // a fee.
    QTest::newRow("return without address") << ret << "何静"
                                            << "13800000000"
                                            << ""
                                            << "";
    QTest::newRow("return blank name") << ret << " "
                                       << "13800000000"
                                       << ""
                                       << "请输入收件人姓名！";
}

void TestForwarding::inputChecks()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, address);
    QFETCH(QString, message);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    // The entry is opened in the row's mode and its three fields are overwritten. On a return this
    // also replaces the address that came prefilled, because setPlainText works on a disabled edit
    // too.
    MonitorWidget page(fx.db());
    QPointer<QKXInfoWrite> entry = openEntry(fx, page, 0, mode);
    QVERIFY(entry);
    entry->nameField()->setText(name);
    entry->phoneField()->setText(phone);
    entry->addressEdit()->setPlainText(address);
    if (message.startsWith(QLatin1String("gateway:"))) {
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(entry->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWait);
        // The prefix "gateway:" is 8 characters long, so mid(8) leaves the text the gateway
        // answered with.
        QCOMPARE(boxText(0), message.mid(8));
        QCOMPARE(fx.gateway().requestCount(basePath("/f222")), 1);
        // The two spaces must arrive as typed: the entry does not trim the address, which is why
        // its own check for an empty one lets them pass.
        QCOMPARE(bodyOf(fx.gateway().lastRequest(basePath("/f222"))).value("reAddress").toString(),
                 address);
        QVERIFY(entry->isVisible());
    } else if (!message.isEmpty()) {
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(entry->submitButton(), Qt::LeftButton);
        // No waiting is needed, since the entry's own checks show their box before the click
        // returns.
        QCOMPARE(boxText(0), message);
        QVERIFY(entry->isVisible());
        // The refused input stays in the field in trimmed form: three spaces become an empty
        // field.
        QCOMPARE(entry->nameField()->text(), name.trimmed());
        QTest::qWait(50);
        QCOMPARE(fx.gateway().requestCount(basePath("/f222")), 0);
    } else {
        QKXCostFee *fee = askFee(fx, entry);
        QVERIFY(fee);
        const QJsonObject body = bodyOf(fx.gateway().lastRequest(basePath("/f222")));
        QCOMPARE(body.value("reContact").toString(), name.simplified());
        QCOMPARE(body.value("reAddress").toString(), address);
        // The six fields are the waybill number, service code, customer id, contact, telephone and
        // address, as forwardingEndToEnd lists them with their values.
        QCOMPARE(body.size(), 6);
        // Cancelling the fee dialog closes the entry as well, so the entry may be gone by the end
        // of the test and the pointer is checked before close().
        fee->cancelButton()->click();
    }
    if (entry)
        entry->close();
}

// ---- end to end ----

void TestForwarding::forwardingEndToEnd()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sAddressInfo receiver;
    // The stored name has underscores between its characters. The picker must hand it to the entry
    // without them, as the check on the name field below expects.
    receiver.addresser_name = QStringLiteral("林_晓_雯");
    receiver.mobile = QStringLiteral("13912340000");
    receiver.address = QStringLiteral("深圳市福田区深南大道100号"); // stored as street_info
    receiver.address_type = 1;
    QVERIFY(fx.db()->insertAddress(receiver, true));
    MonitorWidget page(fx.db());
    QPointer<QKXInfoWrite> entry = openEntry(fx, page, 0, MonitorActions::Forwarding);
    QVERIFY(entry);
    QCOMPARE(entry->payField()->text(), QStringLiteral("寄付月结"));
    QCOMPARE(entry->businessField()->text(), QStringLiteral("标准快递"));
    QCOMPARE(entry->goodsField()->text(), QStringLiteral("服装"));
    QVERIFY(!entry->payField()->isEnabled());
    QVERIFY(entry->nameField()->text().isEmpty());
    QVERIFY(entry->addressEdit()->isEnabled());

    // The address book: the picker is answered as a clerk does.
    bool picked = false;
    QTimer poll;
    // The click on the address book button does not return while the modal picker is open. The
    // timer keeps firing in the picker's own event loop, so the picker has to be answered from
    // here.
    connect(&poll, &QTimer::timeout, [&] {
        auto *picker = qobject_cast<SelectRecDialog *>(QApplication::activeModalWidget());
        // The timer may fire before the picker is up, and again while it closes. The flag makes
        // sure it is answered once.
        if (!picker || !picker->isVisible() || picked)
            return;
        picked = true;
        QCOMPARE(picker->mode(), int(SelectRecDialog::SingleSelect));
        // visualRect gives viewport coordinates, so the click that follows goes to the viewport
        // and not to the table view around it.
        const QRect cell = picker->tableView()->visualRect(picker->model()->index(0, 0));
        QTest::mouseClick(picker->tableView()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    });
    poll.start(20);
    QTest::mouseClick(entry->addressBookButton(), Qt::LeftButton);
    poll.stop();
    // Shows that a picker did open and was answered, which the click on the button alone does not
    // prove.
    QVERIFY(picked);
    QCOMPARE(entry->nameField()->text(), QStringLiteral("林晓雯"));
    QCOMPARE(entry->phoneField()->text(), QStringLiteral("13912340000"));
    QCOMPARE(entry->addressEdit()->toPlainText(), QStringLiteral("深圳市福田区深南大道100号"));

    // The fee: same city as before, the flat 10.
    QPointer<QKXCostFee> fee = askFee(fx, entry);
    QVERIFY(fee);
    QVERIFY(!entry->isVisible());
    QVERIFY(fee->isVisible());
    QCOMPARE(fee->windowModality(), Qt::ApplicationModal);
    QCOMPARE(bodyOf(fx.gateway().lastRequest(basePath("/f222"))),
             (QJsonObject{{"waybillNo", MonitorFixture::sandboxNumber(0)},
                          {"serviceCode", "1"},
                          {"cusId", "0755A10086"},
                          {"reContact", "林晓雯"},
                          {"reTel", "13912340000"},
                          {"reAddress", "深圳市福田区深南大道100号"}}));
    QCOMPARE(fee->feeLabel()->text(), QStringLiteral("<p style='color:red'>￥10</p>"));
    QCOMPARE(fee->formerBox()->toPlainText(),
             QStringLiteral("吴佳怡     13800001111\n深圳市示范路10号"));
    QCOMPARE(fee->newBox()->toPlainText(),
             QStringLiteral("林晓雯     13912340000\n深圳市福田区深南大道100号"));

    // The title bar's close brings the entry back with its input.
    QTest::mouseClick(fee->titleBar()->findChild<QPushButton *>(QStringLiteral("closeButton")),
                      Qt::LeftButton);
    // The dialog may be destroyed only when control is back in the event loop, so its
    // disappearance is retried and not checked at once.
    QTRY_VERIFY(!fee);
    QVERIFY(entry && entry->isVisible());
    QCOMPARE(entry->nameField()->text(), QStringLiteral("林晓雯"));

    // Cancelling closes both.
    fee = askFee(fx, entry);
    QVERIFY(fee);
    QTest::mouseClick(fee->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!fee && !entry);
    // Neither closing nor cancelling the fee dialog may submit anything.
    QCOMPARE(fx.gateway().requestCount(basePath("/f223")), 0);

    // Once more from the page, to another city, and submitted.
    QVERIFY(fx.db()->clearLogisticsMonitor());
    entry = openEntry(fx, page, 0, MonitorActions::Forwarding);
    QVERIFY(entry);
    entry->nameField()->setText(QStringLiteral("郑浩然"));
    entry->phoneField()->setText(QStringLiteral("13700002222"));
    // The space is deliberate: the submission must carry the address as typed and, beside it, a
    // standard form without the space and with the province in front.
    entry->addressEdit()->setPlainText(QStringLiteral("广州市 天河区体育西路8号"));
    fee = askFee(fx, entry);
    QVERIFY(fee);
    // Read before the confirmation, because the dialog is destroyed on success. The amount must
    // exceed the flat 10 charged within the same city, and the same amount must be submitted.
    const double quoted = fee->fee();
    QVERIFY(quoted > 10);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(fee->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!fee, kWait);
    QCOMPARE(boxText(DialogAnswers::shownBoxes().size() - 1), QStringLiteral("提交成功"));
    QTRY_VERIFY(!entry); // the hidden entry goes with it
    const QJsonObject submitted = bodyOf(fx.gateway().lastRequest(basePath("/f223")));
    QCOMPARE(submitted.value("fee").type(), QJsonValue::Double);
    QCOMPARE(submitted.value("fee").toDouble(), quoted);
    QCOMPARE(submitted.value("reAddress").toString(), QStringLiteral("广州市 天河区体育西路8号"));
    QCOMPARE(submitted.value("standardNewDestAddress").toString(),
             QStringLiteral("广东省广州市天河区体育西路8号"));
    QVERIFY(!submitted.contains("reContact"));
    QCOMPARE(submitted.size(), 6);
    // The gateway now holds the request as an open change record.
    const QJsonArray changes =
        fx.gateway().state(QStringLiteral("monitorActions")).value("changes").toArray();
    // The new record is expected at the end of the list, so the last one is compared.
    const QJsonObject last = changes.last().toObject();
    QCOMPARE(last.value("waybillNo").toString(), MonitorFixture::sandboxNumber(0));
    QCOMPARE(last.value("newReContact").toString(), QStringLiteral("郑浩然"));
    QCOMPARE(last.value("dealStatus").toString(), QStringLiteral("10"));
}

void TestForwarding::returnPrefillsSender()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    // Waybill 3 gets pay method 1 + 3 % 4 = 4, which the entry must show as third-party monthly
    // payment.
    QPointer<QKXInfoWrite> entry = openEntry(fx, page, 3, MonitorActions::Return);
    QVERIFY(entry);
    QCOMPARE(entry->payField()->text(), QStringLiteral("第三方月结"));
    QCOMPARE(entry->nameField()->text(), QStringLiteral("吴佳怡"));
    QCOMPARE(entry->phoneField()->text(), QStringLiteral("13912345678"));
    QCOMPARE(entry->addressEdit()->toPlainText(),
             QStringLiteral("广东省深圳市南山区科技园南路4号"));
    // The goods go back to the sender, so the address is locked and the address book button is not
    // created at all. Name and phone stay editable.
    QVERIFY(!entry->addressEdit()->isEnabled());
    QVERIFY(!entry->addressBookButton());
    QVERIFY(entry->findChild<QLabel *>(QStringLiteral("lockedNote"))->isVisibleTo(entry));
    // An edited name goes into the fee request, not into the new-address block.
    entry->nameField()->setText(QStringLiteral("吴经理"));
    QPointer<QKXCostFee> fee = askFee(fx, entry);
    QVERIFY(fee);
    const QJsonObject body = bodyOf(fx.gateway().lastRequest(basePath("/f222")));
    QCOMPARE(body.value("serviceCode").toString(), QStringLiteral("2"));
    QCOMPARE(body.value("reContact").toString(), QStringLiteral("吴经理"));
    QCOMPARE(fee->newBox()->toPlainText(),
             QStringLiteral("吴佳怡     13912345678\n广东省深圳市南山区科技园南路4号"));
    QCOMPARE(fee->feeLabel()->text(), QStringLiteral("<p style='color:red'>￥15</p>"));
    QCOMPARE(fee->confirmButton()->text(), QStringLiteral("确认退回"));
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(fee->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!fee && !entry, kWait);
    QCOMPARE(bodyOf(fx.gateway().lastRequest(basePath("/f223"))).value("serviceCode").toString(),
             QStringLiteral("2"));
}

// ---- failures ----

void TestForwarding::checkFailures_data()
{
    QTest::addColumn<int>("waybill");
    // With 0 no fault is installed and the gateway answers for itself; the other numbers are
    // passed to faultOf.
    QTest::addColumn<int>("faultKind"); // 0 none, 1 dropped, 2 not JSON, 3 empty refusal
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // Waybill 16 is signed at the gateway though the stored row is older.
    QTest::newRow("refused by the gateway") << 16 << 0 << "提示"
                                            << "运单已签收，不能申请转寄或退回";
    QTest::newRow("connection dropped") << 0 << 1 << "错误"
                                        << "连接失败或者网络异常，请检查网络后重试！";
    QTest::newRow("not JSON") << 0 << 2 << "提示"
                              << "网络异常！";
    QTest::newRow("refusal without text") << 0 << 3 << "提示"
                                          << "网络异常！";
}

// Kind 3 falls under the default branch, and so would 0. Callers therefore test for 0 before they
// call this.
static SandboxFault faultOf(int kind)
{
    switch (kind) {
    case 1:
        return SandboxFault::dropConnection();
    case 2:
        return SandboxFault::rawBody("<html>busy</html>");
    default:
        // A well-formed refusal with an empty message, so the client has no text to show and must
        // fall back to its own.
        return SandboxFault::rawBody(
            R"({"success":false,"errorCode":"500","errorMessage":"","obj":null})");
    }
}

void TestForwarding::checkFailures()
{
    QFETCH(int, waybill);
    QFETCH(int, faultKind);
    QFETCH(QString, title);
    QFETCH(QString, message);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    if (faultKind)
        fx.gateway().setFault(basePath("/f221"), faultOf(faultKind));
    // The stored row is monthly paid and in transit, so it passes the page's pre-checks and the
    // failure can come only from the check request. That holds for waybill 16 too, whose signed
    // state is known to the gateway alone.
    QVERIFY(fx.db()->insertMonitorRecords({sandboxRow(waybill, 1, QStringLiteral("运输中"))}));
    QVERIFY(tick(fx.db(), MonitorFixture::sandboxNumber(waybill)));
    MonitorWidget page(fx.db());
    QSignalSpy opened(&page, &MonitorWidget::infoWriteOpened);
    DialogAnswers::queueMessageBox(0);
    page.slotforward();
    QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWait);
    QCOMPARE(DialogAnswers::shownBoxes().first().title, title);
    QCOMPARE(boxText(0), message);
    QCOMPARE(opened.count(), 0);
    // Also rules out an entry that was opened without the signal being emitted.
    QVERIFY(!visibleTopLevel<QKXInfoWrite>());
}

void TestForwarding::feeFailures_data()
{
    // Unlike in checkFailures_data, 0 stands for a refusal with a text of its own, which must
    // reach the clerk unchanged.
    QTest::addColumn<int>("faultKind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << 0 << "提示"
                             << "系统繁忙，请稍后再试";
    QTest::newRow("connection dropped") << 1 << "错误"
                                        << "连接失败或者网络异常，请检查网络后重试！";
    QTest::newRow("not JSON") << 2 << "提示"
                              << "网络异常！";
    QTest::newRow("refusal without text") << 3 << "提示"
                                          << "网络异常！";
}

void TestForwarding::feeFailures()
{
    QFETCH(int, faultKind);
    QFETCH(QString, title);
    QFETCH(QString, message);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    QPointer<QKXInfoWrite> entry = openEntry(fx, page, 0, MonitorActions::Forwarding);
    QVERIFY(entry);
    fx.gateway().setFault(basePath("/f222"),
                          faultKind ? faultOf(faultKind)
                                    : SandboxFault::failure("503", "系统繁忙，请稍后再试"));
    entry->nameField()->setText(QStringLiteral("何静"));
    entry->phoneField()->setText(QStringLiteral("13800000000"));
    entry->addressEdit()->setPlainText(QStringLiteral("杭州市西湖区文三路1号"));
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(entry->submitButton(), Qt::LeftButton);
    // The entry hides as soon as the request is sent. The reply cannot have been handled yet,
    // because the event loop has not run since the click.
    QVERIFY(!entry->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWait);
    QCOMPARE(DialogAnswers::shownBoxes().first().title, title);
    QCOMPARE(boxText(0), message);
    // Back with the input, and no fee dialog.
    QVERIFY(entry->isVisible());
    QVERIFY(!entry->feeDialog());
    QCOMPARE(entry->addressEdit()->toPlainText(), QStringLiteral("杭州市西湖区文三路1号"));
    QVERIFY(!visibleTopLevel<QKXCostFee>());
    // A second try after the fault is gone reaches the fee.
    fx.gateway().clearFaults();
    // The retry uses the same entry without filling it in again, which shows that it is still
    // usable after the failure.
    QVERIFY(askFee(fx, entry));
    entry->feeDialog()->cancelButton()->click();
}

void TestForwarding::submitFailures_data()
{
    // The rows have no message column because the outcome is the same for each: the answer is
    // unusable, but the change is on record.
    QTest::addColumn<SandboxFault>("fault");
    QTest::newRow("refused on the way back")
        << SandboxFault::failure("503", "系统繁忙，请稍后再试");
    QTest::newRow("connection dropped") << SandboxFault::dropConnection();
    QTest::newRow("HTTP 500") << SandboxFault::httpStatus(500, "<html>oops</html>");
    QTest::newRow("not JSON") << SandboxFault::rawBody("<html>busy</html>");
    QTest::newRow("refusal without text") << SandboxFault::rawBody(
        R"({"success":false,"errorCode":"500","errorMessage":"","obj":null})");
}

// The gateway took the change in and its answer was lost or spoiled on the
// way: the waybill's change records hold it, so the clerk is told it stands
// and both dialogs close; nothing is sent again.
void TestForwarding::submitFailures()
{
    QFETCH(SandboxFault, fault);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    QPointer<QKXInfoWrite> entry;
    QPointer<QKXCostFee> fee = feeForWaybill0(fx, page, entry);
    QVERIFY(fee);
    // The fault is set for the submission alone, so the query for the change records that follows
    // gets a proper answer.
    fx.gateway().setFault(basePath("/f223"), fault);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(fee->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWait);
    QCOMPARE(DialogAnswers::shownBoxes().first().title, QStringLiteral("提示"));
    QCOMPARE(boxText(0), kHeld);
    QTRY_VERIFY(!fee && !entry);
    // One look-up, one submission and one change: the client settles the matter by reading the
    // records and not by sending the paid request again.
    QCOMPARE(queriesOf(fx, 0), 1);
    QCOMPARE(fx.gateway().requestCount(basePath("/f223")), 1);
    QCOMPARE(changesOf(fx, 0), 1);
}

// A refusal of a submission the gateway did not take in is told as it is;
// the confirmation can be given again.
void TestForwarding::submitNotTaken()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    QPointer<QKXInfoWrite> entry;
    QPointer<QKXCostFee> fee = feeForWaybill0(fx, page, entry);
    QVERIFY(fee);
    // The quote is gone at the gateway: it refuses without acting.
    fx.gateway().state(QStringLiteral("monitorActions"))["quotes"] = QJsonObject();
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(fee->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWait);
    QCOMPARE(boxText(0), QStringLiteral("请先获取变更费用"));
    // Even a refusal with a clear text is checked against the records first. The refusal is shown
    // because they do not contain the change.
    QCOMPARE(queriesOf(fx, 0), 1);
    QCOMPARE(changesOf(fx, 0), 0);
    QVERIFY(fee && fee->isVisible());
    QVERIFY(fee->confirmButton()->isEnabled());
    // The entry is kept hidden behind the fee dialog, so cancelling can close both and a further
    // confirmation needs no new input.
    QVERIFY(entry && !entry->isVisible());
    fee->cancelButton()->click();
    QTRY_VERIFY(!fee && !entry);
}

// The gateway acts on the submission only after the client gave up: the
// records read then do not hold it yet, and the network failure is told. The
// clerk's next try is refused as a duplicate; that refusal is settled by the
// records, which now hold the change: it stands, and it is there once.
void TestForwarding::submitActsAfterTimeOut()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    QPointer<QKXInfoWrite> entry;
    QPointer<QKXCostFee> fee = feeForWaybill0(fx, page, entry);
    QVERIFY(fee);
    // The records read at the time-out, and the next try, share it; the
    // gateway acts long after, so that a loaded machine reads the records
    // first.
    fee->requester()->setTimeout(3000);
    // The client gives up after 3 seconds, while the gateway acts after about 10. The limit of one
    // use matters: the second submission must meet the gateway's normal answer.
    fx.gateway().setFault(basePath("/f223"), SandboxFault::actLate(10000).times(1));
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(fee->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWait);
    QCOMPARE(DialogAnswers::shownBoxes().first().title, QStringLiteral("错误"));
    QCOMPARE(boxText(0), QStringLiteral("连接失败或者网络异常，请检查网络后重试！"));
    // The look-up was made but came too early to find the change, so the connection failure is
    // what the clerk is told.
    QCOMPARE(queriesOf(fx, 0), 1);
    QVERIFY(fee && fee->isVisible() && fee->confirmButton()->isEnabled());
    // The second confirmation must not go out before the change exists, or it would not be refused
    // as a duplicate. About 7 of the 10 seconds are left at this point, well within kWait.
    QTRY_COMPARE_WITH_TIMEOUT(changesOf(fx, 0), 1, kWait); // the late act

    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(fee->confirmButton(), Qt::LeftButton);
    // The list of shown boxes keeps growing during the test, so the second box makes the size 2
    // and has index 1.
    QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 2, kWait);
    QCOMPARE(boxText(1), kHeld);
    QTRY_VERIFY(!fee && !entry);
    // The refused second try caused a look-up of its own, and the number of changes stayed at 1.
    QCOMPARE(queriesOf(fx, 0), 2);
    QCOMPARE(changesOf(fx, 0), 1);
}

// Neither the submission's answer nor the records come: the clerk is told to
// look the waybill up before another try.
void TestForwarding::settlingQueryFails()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    QPointer<QKXInfoWrite> entry;
    QPointer<QKXCostFee> fee = feeForWaybill0(fx, page, entry);
    QVERIFY(fee);
    fx.gateway().setFault(basePath("/f223"), SandboxFault::dropConnection());
    // Both faults are needed: with the records readable, the lost answer would be settled as in
    // submitFailures.
    fx.gateway().setFault(basePath("/f220/1/20"), SandboxFault::httpStatus(500));
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(fee->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWait);
    QCOMPARE(boxText(0), QStringLiteral("未收到提交的应答，也未能读取变更记录。请稍后在变更记录中查看该运单，勿重复提交。"));
    // The outcome is unknown, so the dialog must not close as if the change had been accepted.
    QVERIFY(fee && fee->isVisible());
    fee->cancelButton()->click();
    QTRY_VERIFY(!fee && !entry);
}

// A double click on the confirmation sends one paid change: the button is off
// from the first click until the submission's reply or failure is in.
void TestForwarding::confirmOffWhileSubmitting_data()
{
    // Where accepted is false the answer is spoiled, but the gateway has acted all the same; the
    // column decides which closing message is expected.
    QTest::addColumn<int>("faultKind"); // 0 none, 1 dropped, 3 empty refusal
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << 0 << true;
    QTest::newRow("connection dropped") << 1 << false;
    QTest::newRow("refused") << 3 << false;
}

void TestForwarding::confirmOffWhileSubmitting()
{
    QFETCH(int, faultKind);
    QFETCH(bool, accepted);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    QPointer<QKXInfoWrite> entry = openEntry(fx, page, 0, MonitorActions::Forwarding);
    QVERIFY(entry);
    entry->nameField()->setText(QStringLiteral("何静"));
    entry->phoneField()->setText(QStringLiteral("13800000000"));
    entry->addressEdit()->setPlainText(QStringLiteral("杭州市西湖区文三路1号"));
    QPointer<QKXCostFee> fee = askFee(fx, entry);
    QVERIFY(fee);
    QVERIFY(QTest::qWaitForWindowExposed(fee));
    // The reply is held back long enough for a second click to come first.
    SandboxFault fault = faultKind ? faultOf(faultKind) : SandboxFault();
    fault.delayMs = 800;
    // The delay applies to one request. A second submission would be answered at once, so the 200
    // ms pause below is long enough to reveal it.
    fx.gateway().setFault(basePath("/f223"), fault.times(1));
    DialogAnswers::queueMessageBox(0);
    // A plain pointer is enough here: the reply is held for 800 ms, so the dialog still exists
    // when the button is last used, about 100 ms after the double click.
    QPushButton *confirm = fee->confirmButton();
    QTest::mouseDClick(confirm, Qt::LeftButton);
    QTest::qWait(100);
    // A separate click while the reply is still held back, in addition to the double click, so
    // that both ways of pressing twice are covered.
    QTest::mouseClick(confirm, Qt::LeftButton);
    QVERIFY(!confirm->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWait);
    QTest::qWait(200); // a second request would have been answered by now
    QCOMPARE(fx.gateway().requestCount(basePath("/f223")), 1);
    int open = 0;
    for (const QJsonValue &c :
         fx.gateway().state(QStringLiteral("monitorActions")).value("changes").toArray())
        open += c.toObject().value("waybillNo").toString() == MonitorFixture::sandboxNumber(0);
    QCOMPARE(open, 1); // the gateway acts before a reply is lost or spoiled
    // Without its answer the change is found in the records.
    QCOMPARE(boxText(0), accepted ? QStringLiteral("提交成功") : kHeld);
    QTRY_VERIFY(!fee && !entry);
}

// The entry and the fee dialog open over the window of the page, in front
// of it, and go with it.
void TestForwarding::dialogsOverTheWindow()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    // A fixed place and a size larger than the dialogs give a known centre to compare with.
    page.setGeometry(260, 180, 1100, 720);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QPoint centre = page.frameGeometry().center();
    QPointer<QKXInfoWrite> entry = openEntry(fx, page, 0, MonitorActions::Forwarding);
    QVERIFY(entry);
    QVERIFY(QTest::qWaitForWindowExposed(entry));
    QVERIFY(entry->isWindow());
    QCOMPARE(entry->parentWidget(), &page);
    // The horizontal and vertical offsets are added and may come to 2 pixels, which allows for
    // rounding when sizes are halved: 1 and 1 pass, 2 and 1 do not.
    QVERIFY2((entry->frameGeometry().center() - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("entry at %1,%2")
                            .arg(entry->frameGeometry().x())
                            .arg(entry->frameGeometry().y())));
    QVERIFY(shootScreen(entry, "forwarding-entry-screen.png"));
    entry->nameField()->setText(QStringLiteral("何静"));
    entry->phoneField()->setText(QStringLiteral("13800000000"));
    entry->addressEdit()->setPlainText(QStringLiteral("杭州市西湖区文三路1号"));
    QPointer<QKXCostFee> fee = askFee(fx, entry);
    QVERIFY(fee);
    QVERIFY(QTest::qWaitForWindowExposed(fee));
    QVERIFY(fee->isWindow());
    // The parent is the page and not the entry, which is hidden while the fee is shown; hiding a
    // parent window would hide its dialogs too.
    QCOMPARE(fee->parentWidget(), &page);
    QVERIFY((fee->frameGeometry().center() - centre).manhattanLength() <= 2);
    if (!screenshotDir().isEmpty())
        QVERIFY(fee->grab().save(screenshotDir() + QStringLiteral("/forwarding-fee.png")));
    QVERIFY(shootScreen(fee, "forwarding-fee-screen.png"));
    fee->cancelButton()->click();
    QTRY_VERIFY(!fee && !entry);
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// at the end, after the class definition.
NQP_TEST_MAIN(TestForwarding)
#include "tst_forwarding.moc"
