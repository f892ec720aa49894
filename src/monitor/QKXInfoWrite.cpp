/*
 * Turns the selected waybill into a forwarding or a return, in two dialogs. The entry dialog reads
 * the waybill from logistics_monitor, checks the recipient typed in, hides itself and asks the
 * gateway for the fee. An accepted reply opens the fee dialog, which submits the change once the
 * clerk confirms. A submission that is not accepted is followed by a look at the waybill's change
 * records, since the gateway may hold the change all the same. Meanwhile the entry dialog is
 * hidden, not closed: the fee dialog's signals either show it again for corrections or close it.
 */
#include "QKXInfoWrite.h"

#include "MonitorActions.h"
#include "MonitorResultViewer.h"

#include "common/ClientLog.h"
#include "common/Styles.h"
#include "common/TitleBar.h"
#include "common/message_box.h"
#include "common/widgets/CPromptLineEdit.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "widgets/pickers/SelectRecDialog.h"

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString kBlanks32 = QString(32, QLatin1Char(' '));

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color:#969696;"));
    return line;
}

TitleBar *blueTitleBar(const QString &icon, const QString &title, QWidget *parent)
{
    auto *bar = new TitleBar(icon, title, parent);
    bar->setBackgroundColor(QColor(28, 129, 219));
    bar->hideMinMaxButtons();
    bar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                             QStringLiteral(":/show_setting/show_setting/close.png"));
    // The same 420 pixels that frameDialog gives the dialogs, so the bar spans the whole width;
    // the two numbers change together.
    bar->setFixedWidth(420);
    return bar;
}

// The white frame of both dialogs.
void frameDialog(QWidget *dialog, int height)
{
    // Both dialogs may have a parent, and a plain QWidget with a parent is drawn inside it.
    // Qt::Window makes them top-level windows, and the flags already set are kept.
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint | Qt::Window);
    dialog->setFixedSize(420, height);
    // The frame belongs to no layout: it covers the full dialog and is lowered beneath the other
    // children. The layouts leave one pixel free at the left and right so its border stays visible
    // there.
    auto *frame = new QLabel(dialog);
    frame->setGeometry(0, 0, 420, height);
    frame->setStyleSheet(QStringLiteral("background-color:#ffffff; border: 1px solid #969696;"));
    frame->lower();
}

// The text to show for a reply that is not an acceptance: the server's
// refusal text, or "网络异常！".
QString refusalText(const GatewayReply &reply)
{
    return reply.errorMessage.isEmpty() ? QCoreApplication::translate("QKXInfoWrite", "网络异常！")
                                        : reply.errorMessage;
}

// The technical text goes into the log only; the clerk gets a fixed sentence asking to check the
// network.
void showNetworkFailure(QWidget *parent, const QString &text)
{
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint, QStringLiteral("网络异常,") + text);
    message_box::information(
        parent, QCoreApplication::translate("QKXInfoWrite", "错误"),
        QCoreApplication::translate("QKXInfoWrite", "连接失败或者网络异常，请检查网络后重试！"),
        QCoreApplication::translate("QKXInfoWrite", "确定"));
}

} // namespace

// Serves both dialogs for a reply that was read but not accepted. A reply without an error message
// is shown and logged as a network problem instead of with an empty text.
void showMonitorRefusal(QWidget *parent, const GatewayReply &reply)
{
    const QString text = refusalText(reply);
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
               reply.errorMessage.isEmpty() ? QStringLiteral("网络异常.") : text);
    message_box::information(parent, QCoreApplication::translate("QKXInfoWrite", "提示"), text,
                             QCoreApplication::translate("QKXInfoWrite", "确定"));
}

// Centres a window on the top-level window that holds the other widget, which may itself be a
// nested child. Nothing moves when either is null. Example: over a 1000x800 window at (100,100),
// whose centre is (599,499), a 420x420 dialog lands at (390,290). It works before the dialog is
// shown because the constructors fix its size.
void placeOverWindow(QWidget *window, const QWidget *over)
{
    if (!window || !over)
        return;
    const QRect anchor = over->window()->frameGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(anchor.center());
    window->move(frame.topLeft());
}

// ---- entry dialog ----

QKXInfoWrite::QKXInfoWrite(int mode, DatabaseOperator *db, QWidget *parent)
    : QWidget(parent), m_db(db), m_mode(mode)
{
    setObjectName(QStringLiteral("QKXInfoWrite"));
    // The widgets come first, as loadSelectedWaybill writes into the fields and the connections
    // below need the buttons.
    setupUi();
    loadSelectedWaybill();
    m_comm = new HttpCommObject(this);
    m_comm->setDeliverMalformedBodies(true);
    connect(m_comm, &HttpCommObject::replyReceived, this, &QKXInfoWrite::onReply);
    connect(m_comm, &HttpCommObject::requestFailed, this, &QKXInfoWrite::onFailed);
    connect(m_submitButton, &QPushButton::clicked, this, &QKXInfoWrite::slotcommit);
    // setupUi creates this button for a forwarding only, so a return has nothing to connect.
    if (m_addressBookButton)
        connect(m_addressBookButton, &QPushButton::clicked, this, &QKXInfoWrite::selectaddressbook);
    connect(m_titleBar, &TitleBar::titleClose, this, &QWidget::close);
}

// The fee dialog is a child of the entry's parent, not of the entry, so Qt would not delete it
// along with this object. deleteLater keeps it alive until control is back in the event loop, in
// case one of its own signals is still being handled.
QKXInfoWrite::~QKXInfoWrite()
{
    // A fee dialog still open goes with the entry it belongs to.
    if (m_feeDialog)
        m_feeDialog->deleteLater();
}

// Builds the form from top to bottom. The mode changes three things here: the title, the address
// book button (forwarding only) and the red note that the address is locked (return only).
void QKXInfoWrite::setupUi()
{
    const bool forwarding = m_mode == MonitorActions::Forwarding;
    frameDialog(this, 390);
    m_titleBar =
        blueTitleBar(QStringLiteral(":/images/main/icon_edit_h.png"),
                     kBlanks32 + (forwarding ? tr("填写转寄信息") : tr("填写退回信息")), this);

    auto makeField = [this](bool required, const QString &caption, const char *name) {
        auto *field = new CPromptLineEdit(required, CPromptLineEdit::LineEditKind, this);
        field->setObjectName(QLatin1String(name));
        field->setLabelText(caption);
        field->setFixedHeight(40);
        return field;
    };
    m_payField = makeField(false, tr("付款方式："), "payField");
    m_businessField = makeField(false, tr("业务类型："), "businessField");
    m_goodsField = makeField(false, tr("商品信息："), "goodsField");
    // These three describe the waybill itself and are filled from the database, so they are shown
    // but cannot be edited.
    for (CPromptLineEdit *f : {m_payField, m_businessField, m_goodsField})
        f->setEnabled(false);
    m_nameField = makeField(true, tr("收件人姓名："), "nameField");
    m_nameField->setMaxLength(50);
    m_phoneField = makeField(true, tr("联系电话："), "phoneField");

    m_addressEdit = new QTextEdit(this);
    m_addressEdit->setObjectName(QStringLiteral("addressEdit"));
    // Pasted text loses its formatting, so what the clerk sees is what toPlainText hands to
    // slotcommit.
    m_addressEdit->setAcceptRichText(false);
    m_addressEdit->setStyleSheet(QStringLiteral(
        "QTextEdit{background:transparent;border-width:0;border-style:outset;color:#252525;}"));
    m_submitButton = new QPushButton(tr("提交"), this);
    m_submitButton->setObjectName(QStringLiteral("submitButton"));
    m_submitButton->setFixedSize(120, 40);
    m_submitButton->setStyleSheet(Styles::outlineButton());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 10);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    for (CPromptLineEdit *f : {m_payField, m_businessField, m_goodsField}) {
        layout->addWidget(f);
        layout->addWidget(separator(this));
    }
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_nameField);
    if (forwarding) {
        m_addressBookButton = new QPushButton(tr("从通讯录选择"), this);
        m_addressBookButton->setObjectName(QStringLiteral("addressBookButton"));
        m_addressBookButton->setFixedSize(100, 20);
        m_addressBookButton->setStyleSheet(Styles::outlineButton());
        nameRow->addWidget(m_addressBookButton);
        nameRow->addSpacing(10);
    }
    layout->addLayout(nameRow);
    layout->addWidget(separator(this));
    layout->addWidget(m_phoneField);
    layout->addWidget(separator(this));
    auto *addressRow = new QHBoxLayout;
    addressRow->setContentsMargins(9, 6, 9, 0);
    auto *star = new QLabel(QStringLiteral("<p style='color:red'>*</p>"), this);
    addressRow->addWidget(star, 0, Qt::AlignTop);
    addressRow->addWidget(new QLabel(tr("详细地址"), this), 0, Qt::AlignTop);
    m_lockedNote =
        new QLabel(QStringLiteral("<p style='color:red'>%1</p>").arg(tr("（不可更改）")), this);
    m_lockedNote->setObjectName(QStringLiteral("lockedNote"));
    m_lockedNote->setVisible(!forwarding);
    addressRow->addWidget(m_lockedNote, 0, Qt::AlignTop);
    addressRow->addWidget(m_addressEdit, 1);
    // The stretch of 1 gives the address row the height left over in the fixed 390 pixel dialog.
    layout->addLayout(addressRow, 1);
    layout->addWidget(separator(this));
    layout->addSpacing(10);
    layout->addWidget(m_submitButton, 0, Qt::AlignHCenter);
}

// Copies the selected waybill into the members and then into the fields. Without a database or a
// selected row the members are left as they were and the dialog still opens. The row is read by
// position, so the column order in the select and the indexes below must change together.
void QKXInfoWrite::loadSelectedWaybill()
{
    const DatabaseOperator::Rows rows =
        m_db ? m_db->query(
            QStringLiteral("select pay_method,waybill_no,waybill_status,reContact,reTel,"
                           "reAddress,express_type_code,item_name,deContact,de_tel,de_address "
                           "from logistics_monitor where select_status = 1"),
            false)
             : DatabaseOperator::Rows();
    // Only the first row counts, even if several waybills are selected.
    if (!rows.isEmpty()) {
        const QList<QVariant> &row = rows.first();
        // Only the value 1 gives the first name; every other value gives the second, and so does a
        // null, which toInt turns into 0.
        m_payText = row.value(0).toInt() == 1 ? tr("寄付月结") : tr("第三方月结");
        m_waybillNo = row.value(1).toString();
        m_reContact = row.value(3).toString();
        m_reTel = row.value(4).toString();
        m_reAddress = row.value(5).toString();
        // The names meant for display are asked first. A code they lack, or hold with an empty
        // name, falls back to orderBusinessTypes, which is read under its mutex; the lock ends
        // with the inner block.
        m_businessName = shownBusinessNames(m_db).value(row.value(6).toInt());
        if (m_businessName.isEmpty()) {
            QMutexLocker lock(&businessTypesMutex);
            m_businessName = orderBusinessTypes.value(row.value(6).toInt());
        }
        m_goods = row.value(7).toString();
        m_deContact = row.value(8).toString();
        m_deTel = row.value(9).toString();
        m_deAddress = row.value(10).toString();
    }
    m_payField->setText(m_payText);
    m_businessField->setText(m_businessName);
    m_goodsField->setText(m_goods);
    // A return goes back to the sender, so the sender's details are filled in and the address is
    // locked, while name and phone stay editable. A forwarding starts with empty recipient fields
    // and only shows hints.
    if (m_mode == MonitorActions::Return) {
        m_nameField->setText(m_deContact);
        m_phoneField->setText(m_deTel);
        m_addressEdit->setPlainText(m_deAddress);
        m_addressEdit->setEnabled(false);
        m_nameField->setPlaceholderText(tr("请输入退回收件人的姓名!"));
        m_phoneField->setPlaceholderText(tr("   请输入退回收件人的电话!"));
    } else {
        m_nameField->setPlaceholderText(tr("请输入转寄件人的姓名!"));
        m_phoneField->setPlaceholderText(tr("   请输入转寄件人的电话!"));
        m_addressEdit->setPlaceholderText(tr("需填写详细地址:如广东省深圳市XXX区XXX路XXX号"));
    }
}

// Fills the recipient from the address book, for a forwarding only. Cancelling the picker, or
// finding no chosen row afterwards, leaves what was typed untouched.
void QKXInfoWrite::selectaddressbook()
{
    if (m_mode != MonitorActions::Forwarding || !m_db)
        return;
    SelectRecDialog picker(SelectRecDialog::SingleSelect, this, m_db);
    if (picker.exec() != QDialog::Accepted)
        return;
    // The picker is not asked for its result: the choice is read back from user_address, where
    // is_select = 1 marks it.
    const DatabaseOperator::Rows rows = m_db->query(
        QStringLiteral("select addresser_name,mobile,street_info from user_address where "
                       "is_enable = 1 and is_select = 1 and address_type = 1;"),
        false);
    if (rows.isEmpty())
        return;
    // Underscores are dropped from the stored name, so "Li_Ming" is entered as "LiMing".
    m_nameField->setText(rows.first().value(0).toString().remove(QLatin1Char('_')));
    m_phoneField->setText(rows.first().value(1).toString());
    m_addressEdit->setPlainText(rows.first().value(2).toString());
}

// Checks the input and asks for the fee; nothing is changed at the gateway's end until the fee
// dialog submits. A failed check leaves the dialog open with the text as typed.
void QKXInfoWrite::slotcommit()
{
    // simplified also reduces inner runs of blanks to one, so "  Li   Ming " becomes "Li Ming".
    // The address is taken as typed, line breaks included.
    const QString name = m_nameField->text().trimmed().simplified();
    const QString phone = m_phoneField->text().trimmed().simplified();
    const QString address = m_addressEdit->toPlainText();
    const MonitorActions::InputProblem problem =
        MonitorActions::checkInput(m_mode, name, phone, address);
    if (problem != MonitorActions::InputProblem::None) {
        message_box::information(this, tr("提示"),
                                 MonitorActions::shownText(MonitorActions::inputMessage(problem)),
                                 tr("确定"));
        return;
    }
    // Kept for the reply, which arrives later: the fee dialog then shows and submits the values
    // the fee was asked for.
    m_enteredName = name;
    m_enteredPhone = phone;
    m_enteredAddress = address;
    MonitorActions::FeeRequest request;
    request.waybillNo = m_waybillNo;
    request.mode = m_mode;
    request.cusId = m_cusId;
    request.reContact = name;
    request.reTel = phone;
    request.reAddress = address;
    m_requestMode = m_mode;
    // Hidden while the fee is on its way, so the clerk cannot submit again or edit what is being
    // priced. A refusal or a failure shows it again with the input intact.
    hide();
    // The mode travels with the request as its tag and comes back as the kind in onReply.
    m_comm->sendRequest(MonitorActions::transportationUrl(QStringLiteral("/f222")),
                        MonitorActions::feeBody(request), true, true, m_requestMode);
}

void QKXInfoWrite::onReply(int kind, const QByteArray &body)
{
    m_requestMode = kind;
    slotPraseJsonData(body);
}

void QKXInfoWrite::onFailed(int, const QString &text)
{
    slotSetJsonFailed(text);
}

void QKXInfoWrite::slotPraseJsonData(const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    // The reason is told first, then the hidden entry returns so the clerk can correct it and try
    // again.
    if (!reply.accepted()) {
        showMonitorRefusal(this, reply);
        show();
        return;
    }
    const MonitorActions::FeeReply fee = MonitorActions::readFeeReply(reply.obj);
    const bool forwarding = m_requestMode == MonitorActions::Forwarding;
    const QString newBlock =
        forwarding ? MonitorActions::addressBlock(m_enteredName, m_enteredPhone, m_enteredAddress)
                   : MonitorActions::addressBlock(m_deContact, m_deTel, m_deAddress);
    // At most one fee dialog belongs to an entry: one left from an earlier quote goes before the
    // new one takes its place.
    if (m_feeDialog)
        m_feeDialog->deleteLater();
    // Over the window the entry was opened over, where the entry stood.
    auto *feeDialog = new QKXCostFee(m_requestMode, parentWidget());
    placeOverWindow(feeDialog, parentWidget() ? parentWidget() : this);
    m_feeDialog = feeDialog;
    // QKXCostFee reads this list by position: 1 is the waybill number, 2 the customer id, 3 the
    // standard new destination, 4 and 5 the two address blocks shown, 6 the address as typed.
    // Moving an item means changing setFeeData, submit and the settling methods as well.
    feeDialog->setFeeData(fee.fee, {fee.currency, m_waybillNo, m_cusId, fee.standardNewDestAddress,
                                    MonitorActions::addressBlock(m_reContact, m_reTel, m_reAddress),
                                    newBlock, m_enteredAddress});
    feeDialog->setAttribute(Qt::WA_DeleteOnClose);
    // Set before show, because Qt ignores a change of modality while a window is visible.
    feeDialog->setWindowModality(Qt::ApplicationModal);
    // The fee dialog knows nothing of the entry and only emits: showWind brings the entry back,
    // toclose ends it too.
    connect(feeDialog, &QKXCostFee::showWind, this, &QWidget::show);
    connect(feeDialog, &QKXCostFee::toclose, this, &QWidget::close);
    feeDialog->show();
}

void QKXInfoWrite::slotSetJsonFailed(const QString &text)
{
    showNetworkFailure(this, text);
    show();
}

// ---- fee dialog ----

QKXCostFee::QKXCostFee(int mode, QWidget *parent) : QWidget(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("QKXCostFee"));
    // In this constructor the mode only selects wording; it reaches the gateway through m_mode in
    // submit.
    const bool forwarding = mode == MonitorActions::Forwarding;
    frameDialog(this, 420);
    m_titleBar =
        blueTitleBar(QStringLiteral(":/images/main/monitor.png"),
                     kBlanks32 + (forwarding ? tr("转寄费用确认") : tr("退回费用确认")), this);
    auto makeBox = [this](const char *name) {
        auto *box = new QTextEdit(this);
        box->setObjectName(QLatin1String(name));
        box->setReadOnly(true);
        // The boxes have a fixed size, so a longer address block scrolls instead of pushing the
        // rows below out of the dialog.
        box->setFixedSize(320, 60);
        return box;
    };
    m_formerBox = makeBox("formerBox");
    m_newBox = makeBox("newBox");
    QStringList explanation{tr("费用说明:")};
    if (forwarding)
        explanation << tr(" 1.同城转寄,统一按10元服务费收取;")
                    << tr(" 2.非同城转寄,按照原目的地至新目的地费用收取;")
                    << tr(" 3.月结账户提交成功后费用计入下期月结账单中.");
    else
        explanation << tr(" 1.贵司为凌途公司签订的协议用户,退回费用按原单费用收取;")
                    << tr(" 2.提交成功后服务费用计入下期月结账单中.");
    auto *explain = new QLabel(explanation.join(QLatin1Char('\n')), this);
    explain->setObjectName(QStringLiteral("explanation"));
    auto *hint = new QLabel(forwarding ? tr("       转寄申请提交后可在变更记录表里撤销!")
                                       : tr("        退回申请提交后可在变更记录表里撤销!"),
                            this);
    hint->setFont(QFont(QStringLiteral("黑体"), 12, QFont::Bold));
    auto *feeCaption = new QLabel(QStringLiteral("<p style='color:red'>%1</p>")
                                      .arg(forwarding ? tr("转寄费用:") : tr("退回费用:")),
                                  this);
    m_feeLabel = new QLabel(this);
    m_feeLabel->setObjectName(QStringLiteral("feeLabel"));
    for (QLabel *l : {feeCaption, m_feeLabel})
        l->setFont(QFont(QStringLiteral("黑体"), 15, QFont::DemiBold));
    m_confirmButton = new QPushButton(forwarding ? tr("确认转寄") : tr("确认退回"), this);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_cancelButton = new QPushButton(forwarding ? tr("取消转寄") : tr("取消退回"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton *b : {m_confirmButton, m_cancelButton}) {
        b->setFixedSize(90, 30);
        b->setStyleSheet(Styles::outlineButton());
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 10);
    layout->setSpacing(6);
    layout->addWidget(m_titleBar);
    auto boxRow = [this, layout](const QString &caption, QTextEdit *box) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(10, 0, 10, 0);
        row->addWidget(new QLabel(caption, this), 0, Qt::AlignTop);
        row->addWidget(box);
        layout->addLayout(row);
    };
    boxRow(tr("原寄地址:"), m_formerBox);
    boxRow(forwarding ? tr("转寄地址:") : tr("退回地址:"), m_newBox);
    layout->addWidget(separator(this));
    explain->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(explain);
    layout->addWidget(separator(this));
    layout->addWidget(hint);
    auto *feeRow = new QHBoxLayout;
    feeRow->addStretch();
    feeRow->addWidget(feeCaption);
    feeRow->addWidget(m_feeLabel);
    feeRow->addStretch();
    layout->addLayout(feeRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirmButton);
    buttons->addSpacing(30);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    m_comm = new HttpCommObject(this);
    m_comm->setDeliverMalformedBodies(true);
    connect(m_comm, &HttpCommObject::finishedNetWork, this, &QKXCostFee::slotPraseJsonData);
    connect(m_comm, &HttpCommObject::netWorkError, this, &QKXCostFee::slotSetJsonFailed);
    // A second requester for reading the change records, so its replies reach their own slots and
    // cannot be mistaken for the answer to the submission.
    m_settleComm = new HttpCommObject(this);
    m_settleComm->setDeliverMalformedBodies(true);
    connect(m_settleComm, &HttpCommObject::replyReceived, this, &QKXCostFee::onSettleReply);
    connect(m_settleComm, &HttpCommObject::requestFailed, this, &QKXCostFee::onSettleFailed);
    // The title bar's close brings the entry dialog back for corrections.
    connect(m_titleBar, &TitleBar::hidewind, this, &QKXCostFee::showWind);
    // Giving up ends both dialogs: toclose closes the hidden entry, then this one closes, which
    // also deletes it when opened by the entry dialog.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        emit toclose();
        close();
    });
    connect(m_confirmButton, &QPushButton::clicked, this, &QKXCostFee::submit);
}

// Must be called before the clerk can confirm, as submit sends what is stored here. The fee is
// kept as a number for the submission and formatted only for the label.
void QKXCostFee::setFeeData(double fee, const QStringList &texts)
{
    m_fee = fee;
    m_texts = texts;
    // Fills the list up to seven items, so the at calls below stay within range. A list of three,
    // for example, gets four empty texts.
    while (m_texts.size() < 7)
        m_texts << QString();
    m_feeLabel->setText(QStringLiteral("<p style='color:red'>") + MonitorActions::feeText(fee)
                        + QStringLiteral("</p>"));
    m_formerBox->setPlainText(m_texts.at(4));
    m_newBox->setPlainText(m_texts.at(5));
}

void QKXCostFee::submit()
{
    // One paid change per confirmation: the button stays off until the
    // submission's reply or failure is in, so a double click sends it once.
    if (!m_confirmButton->isEnabled())
        return;
    m_confirmButton->setEnabled(false);
    // A false result means no reply or failure is to be expected, so the button is turned on again
    // here; otherwise it would stay off for good.
    if (!m_comm->sendRequest(MonitorActions::transportationUrl(QStringLiteral("/f223")),
                             MonitorActions::submitBody(m_texts.value(1), m_mode, m_texts.value(2),
                                                        m_fee, m_texts.value(6), m_texts.value(3)),
                             true, true))
        m_confirmButton->setEnabled(true);
}

void QKXCostFee::slotPraseJsonData(const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (reply.accepted()) {
        m_confirmButton->setEnabled(true);
        message_box::information(this, tr("提示"), tr("提交成功"), tr("确定"));
        // The hidden entry dialog goes too.
        emit toclose();
        close();
        return;
    }
    // A refusal may be of the change the gateway took in from a submission
    // whose answer was lost ("已有处理中的变更申请"); a spoiled reply says
    // nothing of what the gateway did. Either way its records tell.
    const bool refused = reply.kind == GatewayReply::Refused;
    // A refusal is passed on as answered, anything else unaccepted as unanswered. The difference
    // counts when the records cannot be read either: a refusal can still be told as it stands,
    // while the fate of an unanswered submission stays open.
    settle(!refused, false, reply, QString());
}

// No reply came at all, so the submission counts as unanswered and an empty reply is handed on
// with the failure text.
void QKXCostFee::slotSetJsonFailed(const QString &text)
{
    settle(true, true, GatewayReply(), text);
}

// Nothing is told to the clerk yet. The failure is stored in members because the records arrive in
// a later call, and tellFailure needs it then.
void QKXCostFee::settle(bool unanswered, bool networkFailure, const GatewayReply &reply,
                        const QString &failureText)
{
    m_unanswered = unanswered;
    m_networkFailure = networkFailure;
    m_failedReply = reply;
    m_failureText = failureText;
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kMonitor,
               QStringLiteral("变更申请未被受理，查询运单的变更记录"));
    // The confirmation stays off until the records are in.
    if (!m_settleComm->sendRequest(
            MonitorActions::transportationUrl(MonitorActions::changePagePath(1)),
            MonitorActions::changeNumbersBody({m_texts.value(1)}), true, true))
        onSettleFailed(0, QStringLiteral("no URL"));
}

// Reports the stored failure of the submission, not of the record lookup, and turns the button on
// for another try. It is reached when the records hold no such change, or when a refusal could not
// be checked against them.
void QKXCostFee::tellFailure()
{
    m_confirmButton->setEnabled(true);
    if (m_networkFailure)
        showNetworkFailure(this, m_failureText);
    else
        showMonitorRefusal(this, m_failedReply);
}

void QKXCostFee::onSettleReply(int, const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    // Records that were refused or could not be read say nothing of the change, so this takes the
    // same path as a failed request.
    if (!reply.accepted()) {
        onSettleFailed(0, reply.errorMessage);
        return;
    }
    const QJsonArray lists = reply.objObject().value(QLatin1String("lists")).toArray();
    // The search is given the waybill number, the mode and the standard new destination, so that a
    // different change of the same waybill is not taken for this one. Only the first page of
    // records was requested.
    if (!MonitorActions::holdsOpenChange(lists, m_texts.value(1), m_mode, m_texts.value(3))) {
        tellFailure();
        return;
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kMonitor,
               QStringLiteral("变更记录中已有所提交的申请"));
    // The change is held by the gateway, so this ends like an accepted submission: the clerk is
    // told and both dialogs close. Offering another try would only ask for the same change twice.
    m_confirmButton->setEnabled(true);
    message_box::information(this, tr("提示"),
                             tr("变更记录中已有该运单的这项申请，提交已生效，无需再次提交。"),
                             tr("确定"));
    emit toclose();
    close();
}

// Ends the settling when the records are not to be had; settle also calls it directly when the
// lookup could not be sent.
void QKXCostFee::onSettleFailed(int, const QString &text)
{
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
               QStringLiteral("变更记录查询失败,") + text);
    // The gateway did answer the submission, with a refusal, so that answer is shown.
    if (!m_unanswered) {
        tellFailure();
        return;
    }
    // Whether the gateway took the change in is not known: the clerk looks
    // it up before another try (which the gateway refuses for a change it holds).
    m_confirmButton->setEnabled(true);
    message_box::information(
        this, tr("提示"),
        tr("未收到提交的应答，也未能读取变更记录。请稍后在变更记录中查看该运单，勿重复提交。"),
        tr("确定"));
}
