/*
 * Offers a check box for each hide bit and keeps m_bits in step with what the boxes show. initUi()
 * has to run first, since it creates the boxes that setHideBits() and the click slot work on. A
 * click stores its bit, clears the bits that exclude it and, when a phone number is to be shown,
 * asks for consent, logs the answer and notes the user. When the widget is hidden it can ask
 * whether to save and then emits commitDataSig.
 */
#include "QKXHideInfo.h"

#include "PrintTemplateTypes.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/QProvisionWidget.h"
#include "database/DatabaseOperator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

// Static, so once set it answers for every instance in place of the consent dialog; it receives
// the path of the policy text.
std::function<bool(const QString &)> QKXHideInfo::consentAnswer;

namespace {

constexpr int kSenderPhone = 2;
constexpr int kReceiverPhone = 4;

// Grid cell (row, column) of each bit's box.
const int kPlaces[kHideBitCount][2] = {
    {2, 0},  {2, 1},  {2, 3},  {3, 0}, {3, 3},  {3, 1},  {6, 0},  {5, 0},  {4, 3},  {4, 2},
    {10, 2}, {11, 3}, {2, 4},  {3, 4}, {9, 0},  {9, 1},  {5, 1},  {4, 0},  {4, 1},  {5, 2},
    {9, 2},  {6, 1},  {10, 1}, {9, 3}, {13, 0}, {5, 3},  {10, 0}, {10, 3}, {11, 0}, {11, 1},
    {11, 2}, {6, 2},  {2, 2},  {3, 2}, {13, 1}, {15, 0}, {15, 1}, {15, 2}, {15, 3}, {15, 4},
};

QLabel *caption(const QString &text, int pixels, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font(QStringLiteral("黑体"));
    font.setPixelSize(pixels);
    label->setFont(font);
    return label;
}

} // namespace

void QKXHideInfoCheckBox::setHelpIconVisible(bool visible)
{
    // The icon and its layout are built on the first call only; later calls just switch
    // visibility, as a widget can hold only one layout.
    if (!m_helpIcon) {
        m_helpIcon = new QLabel(this);
        m_helpIcon->setObjectName(QStringLiteral("helpIcon"));
        m_helpIcon->setPixmap(QPixmap(QStringLiteral(":/images/assist/question.png")));
        m_helpIcon->setAlignment(Qt::AlignCenter);
        m_helpIcon->setMaximumSize(20, 20);
        m_helpIcon->setScaledContents(true);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(90, 0, 25, 0);
        layout->addWidget(m_helpIcon);
    }
    m_helpIcon->setVisible(visible);
}

// The bits are sized here, all clear, so setBit() has a valid index range even before
// setHideBits() has been called.
QKXHideInfo::QKXHideInfo(QWidget *parent) : QWidget(parent), m_bits(kHideBitCount) {}

// Creates the boxes in bit order, so the index in m_boxes is the bit number. A text list shorter
// than 40 gives boxes without a caption. The bits are applied last, when all boxes exist.
void QKXHideInfo::initUi(const QStringList &texts, const QBitArray &bits)
{
    auto *grid = new QGridLayout(this);
    for (int i = 0; i < kHideBitCount; ++i) {
        auto *box = new QKXHideInfoCheckBox(texts.value(i), this);
        box->setObjectName(QStringLiteral("hideBit%1").arg(i));
        box->setFixedHeight(20);
        box->setProperty("id", i);
        connect(box, &QCheckBox::clicked, this, &QKXHideInfo::slot_checkBoxClicked);
        m_boxes << box;
        grid->addWidget(box, kPlaces[i][0], kPlaces[i][1]);
    }
    auto *title = new QLabel(
        tr("面单隐藏信息设置(<font color=red>请勾选需要隐藏的信息，勾选表示不打印于面单上</font>)"),
        this);
    title->setTextFormat(Qt::RichText);
    title->setStyleSheet(QStringLiteral("background-color:#f7f7f7;"));
    title->setMinimumHeight(40);
    grid->addWidget(title, 0, 0, 1, 10);
    grid->addWidget(caption(tr("基础信息"), 16, this), 1, 0, 1, 10);
    grid->addWidget(caption(tr("费用信息"), 16, this), 8, 0, 1, 10);
    grid->addWidget(caption(tr("A4相关"), 16, this), 12, 0, 1, 10);
    grid->addWidget(caption(tr("凌途Logo"), 16, this), 14, 0, 1, 10);
    auto *notice =
        caption(tr("温馨提示：\n"
                   "1、付款方式为到付时，寄方寄件信息将不隐藏。\n"
                   "2、为保证信息安全，代收金额和保价金额将只打印于三联存根联上。\n"
                   "3、因打印空间有限，若选择字段过多超过可容纳范围，将根据实际情况截取打印。"),
                13, this);
    grid->addWidget(notice, 16, 0, 3, 10);
    setHideBits(bits);
}

// An array of any other size than 40 is ignored as a whole, leaving boxes and bits as they were.
// setChecked() does not emit clicked, so loading a template raises no consent question.
void QKXHideInfo::setHideBits(const QBitArray &bits)
{
    if (bits.size() != kHideBitCount)
        return;
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes.at(i)->setChecked(bits.testBit(i));
    m_bits = bits;
    if (QKXHideInfoCheckBox *box = m_boxes.value(kSenderPhone)) {
        // The icon marks a number that will be printed, hence the negation: a clear bit means not
        // hidden.
        box->setHelpIconVisible(!bits.testBit(kSenderPhone));
        box->setToolTip(tr("已签署《免责协议》,将直接在面单上显示寄件人电话。"));
    }
    if (QKXHideInfoCheckBox *box = m_boxes.value(kReceiverPhone)) {
        box->setHelpIconVisible(!bits.testBit(kReceiverPhone));
        box->setToolTip(tr("已签署《免责协议》,将直接在面单上显示收件人电话。"));
    }
}

// Splits "A?B" into sender A and receiver B. Text without a question mark changes nothing, and
// anything after a second one is dropped.
void QKXHideInfo::setPhoneActors(const QString &text)
{
    if (!text.contains(QLatin1Char('?')))
        return;
    const QStringList parts = text.split(QLatin1Char('?'));
    senderPhoneActor = parts.value(0);
    receiverPhoneActor = parts.value(1);
}

QString QKXHideInfo::phoneActors() const
{
    return senderPhoneActor + QLatin1Char('?') + receiverPhoneActor;
}

// Updates box and bit together. The box does not emit clicked for this, so the slot is not entered
// again, and the bit has to be written here.
void QKXHideInfo::setBit(int bit, bool on)
{
    if (QKXHideInfoCheckBox *box = m_boxes.value(bit))
        box->setChecked(on);
    m_bits.setBit(bit, on);
}

void QKXHideInfo::slot_checkBoxClicked(bool checked)
{
    const int id = sender() ? sender()->property("id").toInt() : -1;
    if (id < 0 || id >= kHideBitCount)
        return;
    m_bits.setBit(id, checked);
    // Bits 1 and 32 exclude each other, as do 5 and 33, and of 35 to 39 at most one is set.
    // Ticking 36 while 38 is set clears 38; unticking 36 leaves the whole group clear, which is
    // allowed.
    switch (id) {
    case 1:
        setBit(32, false);
        break;
    case 32:
        setBit(1, false);
        break;
    case 5:
        setBit(33, false);
        break;
    case 33:
        setBit(5, false);
        break;
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
        for (int other = 35; other <= 39; ++other)
            if (other != id)
                setBit(other, false);
        break;
    case kSenderPhone:
        // By now the click has already cleared the bit; askPhoneConsent() sets it again if the
        // user declines.
        if (!checked)
            askPhoneConsent(true);
        break;
    case kReceiverPhone:
        if (!checked)
            askPhoneConsent(false);
        break;
    default:
        break;
    }
}

void QKXHideInfo::askPhoneConsent(bool sender)
{
    const QString path = sender ? QProvisionWidget::senderPhonePolicyPath()
                                : QProvisionWidget::receiverPhonePolicyPath();
    bool accepted = false;
    if (consentAnswer) {
        accepted = consentAnswer(path);
    } else {
        // exec() runs its own event loop, in which the dialog may be destroyed; the QPointer then
        // turns null and deleteLater() is skipped.
        QPointer<QProvisionWidget> viewer = new QProvisionWidget(path);
        viewer->resize(500, 210);
        viewer->setBrowserSize(490, 150);
        accepted = viewer->exec() == 1;
        if (viewer)
            viewer->deleteLater();
    }

    // The user is noted after a refusal as well as after an agreement, so the stored name tells
    // who answered last, not that consent was given.
    const QString user = GlobalData::instance()->userName();
    const int bit = sender ? kSenderPhone : kReceiverPhone;
    (sender ? senderPhoneActor : receiverPhoneActor) = user;
    QString text;
    if (accepted) {
        // The log keeps the agreement in its own words.
        text =
            sender
                ? QStringLiteral(
                    "客户%1同意取消隐藏寄件人电话协议：使用“非匿码”运单，他人可看到快件运单上标注的收寄双方个人信息，您应自行承担由此引发的个人信息泄露责任并使凌途免责。")
                : QStringLiteral(
                    "客户%1同意取消隐藏收件人电话协议：使用“非匿码”运单，他人可看到快件运单上标注的收寄双方个人信息，您应自行承担由此引发的个人信息泄露责任并使凌途免责。");
        setBit(bit, false);
    } else {
        text = sender ? QStringLiteral("客户%1隐藏寄件人电话") : QStringLiteral("客户%1隐藏收件人电话");
    }
    writeLog(text.arg(user));
    // Ticks the box again, so the phone number stays hidden unless the policy was accepted.
    if (!accepted)
        setBit(bit, true);
}

// Writes to the client log in every case and to the database only when one has been set.
void QKXHideInfo::writeLog(const QString &text)
{
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kSettings, text);
    if (m_database)
        // The operation record only repeats what the clerk was told; a line the file refuses is
        // missing from it, and nothing else depends on it.
        refusalChangesNothing(m_database->appendDbLog(text));
}

void QKXHideInfo::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!askOnHide)
        return;
    // The result is the index of the pressed button: 0 is 取消, 1 is 确定, so changing the button
    // order would turn the answer round.
    if (message_box::question(this, tr("提示"), tr("是否保存此面单信息？"), tr("取消"), tr("确定"))
        == 1)
        emit commitDataSig();
}
