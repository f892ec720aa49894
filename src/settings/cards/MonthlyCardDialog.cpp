/*
 * Builds a frameless form for entering a monthly-settlement card and its company, contact and
 * registration details, and checks the input when it is confirmed. The constructor creates the
 * fields, with validators that limit what can be typed, and wires the buttons; a click on a type
 * radio switches the registration type and the texts that name it. Confirming runs the checks in
 * accept(), which stops at the first failure with that field marked, or emits signalCommit and
 * leaves the dialog open. Storing the data and closing after a commit are left to whoever handles
 * the signal, with values() giving the entered data in a fixed order.
 */
#include "MonthlyCardDialog.h"

#include "common/Styles.h"
#include "common/TitleBar.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>

namespace {

// The selector matches only while the field has the focus, so the red border shows only together
// with the focus that markInvalid() sets.
const char kInvalidStyle[] = ":focus{border:2px solid #e30920}";

// The star is coloured through WindowText, the palette role a QLabel draws its text with. The
// parent owns the label.
QLabel *redStar(QWidget *parent)
{
    auto *star = new QLabel(QStringLiteral("*"), parent);
    QPalette pal = star->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    star->setPalette(pal);
    return star;
}

} // namespace

// Type 1 has no case of its own: it and any number outside 2 to 4 give the tax registration name,
// so the result is never empty.
QString MonthlyCardDialog::registrationTypeName(int type)
{
    switch (type) {
    case 2:
        return tr("统一社会信用代码");
    case 3:
        return tr("组织机构代码");
    case 4:
        return tr("个人身份证");
    default:
        return tr("税务登记号");
    }
}

MonthlyCardDialog::MonthlyCardDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MonthlyCardDialog"));
    // Without the system frame the window has no caption or border, hence the TitleBar below and
    // the lines drawn in paintEvent().
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setContextMenuPolicy(Qt::NoContextMenu);

    m_titleBar = new TitleBar(QStringLiteral(":/show_setting/show_setting/card_manager.png"),
                              tr("新增月结卡号"), this);
    m_titleBar->setObjectName(QStringLiteral("titleBar"));
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                    QStringLiteral(":/show_setting/show_setting/close.png"));

    auto *grid = new QGridLayout;
    grid->setContentsMargins(30, 8, 30, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(10);

    // Creates an edit owned by the dialog. A maxLength of 0 sets no limit here, as for the phone,
    // whose validator pattern bounds the length instead.
    auto field = [this](const char *name, const QString &placeholder, int maxLength) {
        auto *edit = new CLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(placeholder);
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        edit->setMinimumSize(300, 32);
        return edit;
    };
    m_companyName = field("companyNameEdit", tr("请输入公司名称"), 50);
    m_companyName->setContextMenuPolicy(Qt::NoContextMenu);
    m_companyAddress = field("companyAddressEdit", tr("请输入公司地址"), 150);
    m_cardNumber = field("cardNumberEdit", tr("请输入10位数月结卡号"), 10);
    // Only digits can be typed, and the length limit stops at 10. A shorter number can still be
    // entered, so accept() checks for exactly 10.
    m_cardNumber->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[0-9]+$")), m_cardNumber));
    m_contact = field("contactEdit", tr("请输入业务联系人姓名"), 20);
    m_contactPhone = field("contactPhoneEdit", tr("请输入手机号或电话号码"), 0);
    // Accepts 1 to 30 characters out of digits, spaces, plus and minus, so forms such as "+86
    // 10-1234" can be typed.
    m_contactPhone->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(^[\\+\\-\\ 0-9]{1,30})")), m_contactPhone));
    m_registrationNumber = field("registrationEdit", tr("请输入%1").arg(registrationTypeName(1)), 20);
    m_registrationNumber->setContextMenuPolicy(Qt::NoContextMenu);
    // Refuses characters from U+4E00 to U+9FA5, the common Chinese ideographs; letters, digits and
    // punctuation pass.
    m_registrationNumber->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[^\\x{4e00}-\\x{9fa5}]*$")), m_registrationNumber));

    const struct
    {
        QString label;
        CLineEdit *edit;
    } rows[] = {{tr("公司名称"), m_companyName},
                {tr("公司地址"), m_companyAddress},
                {tr("月结卡号"), m_cardNumber},
                {tr("业务联系人"), m_contact},
                {tr("业务联系方式"), m_contactPhone}};
    // Counts the grid rows for the whole form: the loop fills rows 0 to 4, the radios then take
    // row 5 and the registration number row 6.
    int row = 0;
    for (const auto &r : rows) {
        grid->addWidget(new QLabel(r.label, this), row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(redStar(this), row, 1);
        grid->addWidget(r.edit, row, 2);
        ++row;
    }

    grid->addWidget(new QLabel(tr("选择方式"), this), row, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_typeGroup = new QButtonGroup(this);
    m_typeGroup->setExclusive(true);
    auto *radios = new QHBoxLayout;
    radios->setSpacing(12);
    // The loop number becomes the button's id in the group, which on_rbtn_clicked() reads back as
    // the type. Checking type 1 here emits no buttonClicked, so the label and placeholder are
    // given the type 1 name directly.
    for (int type = 1; type <= 4; ++type) {
        auto *radio = new QRadioButton(registrationTypeName(type), this);
        radio->setObjectName(QStringLiteral("typeRadio%1").arg(type));
        radio->setChecked(type == 1);
        m_typeGroup->addButton(radio, type);
        radios->addWidget(radio);
    }
    radios->addStretch();
    // Spans the star and edit columns, as this row has no star.
    grid->addLayout(radios, row, 1, 1, 2);
    ++row;

    m_registrationLabel = new QLabel(registrationTypeName(1), this);
    m_registrationLabel->setObjectName(QStringLiteral("registrationLabel"));
    grid->addWidget(m_registrationLabel, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(redStar(this), row, 1);
    grid->addWidget(m_registrationNumber, row, 2);

    m_cancelButton = new QPushButton(tr("取消"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_okButton = new QPushButton(tr("确定"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    // Enter in a field presses this button and so runs the checks in accept().
    m_okButton->setDefault(true);
    const QPixmap face(QStringLiteral(":/show_setting/show_setting/gray_bt.png"));
    // The buttons take the size of the picture, or 126 x 38 when it cannot be loaded.
    const QSize buttonSize = face.isNull() ? QSize(126, 38) : face.size();
    for (QPushButton *button : {m_cancelButton, m_okButton}) {
        button->setFixedSize(buttonSize);
        button->setStyleSheet(Styles::outlineButtonHoverOnly());
    }
    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(100, 25, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_cancelButton);
    buttons->addSpacing(20);
    buttons->addWidget(m_okButton);
    buttons->addItem(new QSpacerItem(100, 25, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_titleBar);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));

    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::close);
    // accept() is overridden, so this click validates and does not close the dialog by itself.
    connect(m_okButton, &QPushButton::clicked, this, &MonthlyCardDialog::accept);
    connect(m_typeGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &MonthlyCardDialog::on_rbtn_clicked);
}

// The order differs from the form's, and callers depend on the positions: the card number is at 0,
// the registration number at 3 and its type at 4, as text such as "2".
QList<QVariant> MonthlyCardDialog::values() const
{
    return {m_cardNumber->text(),         m_companyName->text(),
            m_companyAddress->text(),     m_registrationNumber->text(),
            QString::number(m_registrationType), m_contact->text(),
            m_contactPhone->text()};
}

void MonthlyCardDialog::on_rbtn_clicked(QAbstractButton *button)
{
    if (!button)
        return;
    // The button's id in the group is its type, whatever it shows.
    const int type = m_typeGroup->id(button);
    // id() gives -1 for a button outside the group; the previous type is then kept and its name
    // shown again.
    if (type >= 1 && type <= 4)
        m_registrationType = type;
    const QString name = registrationTypeName(m_registrationType);
    m_registrationLabel->setText(name);
    m_registrationNumber->setPlaceholderText(tr("请输入%1").arg(name));
}

void MonthlyCardDialog::markInvalid(CLineEdit *field)
{
    field->setFocus(Qt::OtherFocusReason);
    field->setStyleSheet(QString::fromLatin1(kInvalidStyle));
}

// Checks run from the top of the form down, one failure at a time. QDialog::accept() is not
// called, so a successful check neither hides the dialog nor sets its result.
void MonthlyCardDialog::accept()
{
    if (m_companyName->text().isEmpty()) {
        markInvalid(m_companyName);
        return;
    }
    if (m_companyAddress->text().isEmpty()) {
        markInvalid(m_companyAddress);
        return;
    }
    // Nine digits, for example, fail here: the number is cleared and must be typed again in full.
    if (m_cardNumber->text().length() != 10) {
        m_cardNumber->clear();
        markInvalid(m_cardNumber);
        message_box::information(this, tr("提示"), tr("卡号必须为10位数"), tr("确定"));
        return;
    }
    if (m_contact->text().isEmpty()) {
        markInvalid(m_contact);
        message_box::information(this, tr("提示"), tr("联系人为空"), tr("确定"));
        return;
    }
    if (m_registrationNumber->text().isEmpty()) {
        markInvalid(m_registrationNumber);
        // The message names the type currently chosen, matching the label beside the field.
        message_box::information(this, tr("提示"),
                                 tr("\"%1\"为空").arg(registrationTypeName(m_registrationType)),
                                 tr("确定"));
        return;
    }
    emit signalCommit();
}

void MonthlyCardDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(240, 220, 230));
    const int right = width() - 1;
    const int bottom = height() - 1;
    // bottom() is the last pixel row inside the title bar, so with a bar 40 high at the top it is
    // 39 and the side lines start at 40, just under the bar.
    const int below = m_titleBar ? m_titleBar->geometry().bottom() + 1 : 0;
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, below, 0, bottom);
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, below, right, bottom);
}
