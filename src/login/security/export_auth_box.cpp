/*
 * Asks for one secret text, either a password or an SMS code, and gives it back through
 * getInputText(). The constructor prepares the window and an idle timer; setupUi() then adds the
 * title bar, one of two input pages and the button row. Both pages store their field in
 * m_inputEdit, so confirming and reading work the same for either. Only the SMS page has a
 * countdown label and starts the timer, whose ticks change nothing but the count and that label.
 */
#include "export_auth_box.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/TitleBar.h"

namespace {

// No CJK ideograph (U+4E00 to U+9FA5) anywhere in the text.
QValidator *noIdeographs(QObject *parent)
{
    // The anchors and the negated class make the whole text match or fail: "ab12" and the empty
    // text pass, while a single ideograph among other characters fails. Other non-ASCII characters
    // are let through.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[^\\x{4e00}-\\x{9fa5}]*$")),
                                           parent);
}

// A row with margins 0, 15, 0, 10 and 30 px before its first widget.
QHBoxLayout *smsRow()
{
    // Created without a parent; the caller must add the row to a layout, which then takes
    // ownership of it.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 15, 0, 10);
    row->addSpacing(30);
    return row;
}

} // namespace

export_auth_box::export_auth_box(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("show setting"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("export_auth_box{ border:1px solid #afdfdfdf }"));
    m_countdownFormat = tr("%1秒后请重试！");
    m_countdown = kCountdownStart;
    // Created here and not with the SMS page, so timer() gives a valid pointer on both pages. It
    // runs only after startCountdown().
    m_timer = new QTimer(this);
}

void export_auth_box::setupUi(bool password)
{
    // A widget can have only one layout, so setupUi() is meant to be called once per dialog. Qt
    // refuses a second layout and prints a warning.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_titleBar =
        new TitleBar(QStringLiteral(":/message_box/message_box/setting.png"), tr("显示设置"), this);
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setCloseButtonStyle(QString(), QString());
    outer->addWidget(m_titleBar);

    if (password)
        createPasswordPage(outer);
    else
        createSmsPage(outer);
    // Comes after the page because rows are stacked in the order they are added, which puts the
    // buttons at the bottom.
    createButtons(outer);
}

void export_auth_box::createPasswordPage(QLayout *outer)
{
    // Needs a box layout for addLayout(); setupUi() passes a QVBoxLayout, which makes the cast
    // valid.
    auto *box = static_cast<QBoxLayout *>(outer);
    auto *label = new QLabel(tr("请输入母账号设置的二级密码:"), this);
    label->setObjectName(QStringLiteral("promptLabel"));
    auto *labelRow = new QHBoxLayout;
    labelRow->setContentsMargins(0, 15, 0, 10);
    labelRow->addStretch();
    labelRow->addWidget(label);
    labelRow->addStretch();
    box->addLayout(labelRow);

    m_inputEdit = new QLineEdit(this);
    m_inputEdit->setObjectName(QStringLiteral("inputEdit"));
    m_inputEdit->setEchoMode(QLineEdit::Password);
    // The field is the validator's parent, so both are deleted together.
    m_inputEdit->setValidator(noIdeographs(m_inputEdit));
    auto *editRow = new QHBoxLayout;
    editRow->setContentsMargins(0, 15, 0, 10);
    editRow->addStretch();
    editRow->addWidget(m_inputEdit);
    editRow->addStretch();
    box->addLayout(editRow);
}

void export_auth_box::createSmsPage(QLayout *outer)
{
    auto *box = static_cast<QBoxLayout *>(outer);

    auto *sentLabel = new QLabel(
        tr("系统已发送验证码到母账号绑定的手机!(%1)").arg(GlobalData::instance()->phoneNumber()),
        this);
    sentLabel->setObjectName(QStringLiteral("sentLabel"));
    QHBoxLayout *row = smsRow();
    row->addWidget(sentLabel);
    row->addSpacing(35);
    box->addLayout(row);

    auto *promptLabel = new QLabel(tr("请输入手机验证码！"), this);
    promptLabel->setObjectName(QStringLiteral("promptLabel"));
    row = smsRow();
    row->addWidget(promptLabel);
    row->addSpacing(35);
    box->addLayout(row);

    m_inputEdit = new QLineEdit(this);
    m_inputEdit->setObjectName(QStringLiteral("inputEdit"));
    m_inputEdit->setEchoMode(QLineEdit::Password);
    m_inputEdit->setValidator(noIdeographs(m_inputEdit));
    // Typing stops at six characters. A shorter code is still accepted, since onok() only tests
    // for empty text.
    m_inputEdit->setMaxLength(kSmsCodeLength);
    m_countdownLabel = new QLabel(m_countdownFormat.arg(kCountdownStart), this);
    m_countdownLabel->setObjectName(QStringLiteral("countdownLabel"));
    row = smsRow();
    row->addWidget(m_inputEdit);
    row->addSpacing(10);
    row->addWidget(m_countdownLabel);
    row->addSpacing(35);
    box->addLayout(row);

    // The countdown begins when the page is built, not when the dialog is shown, so time between
    // setupUi() and showing it is already counted. Nothing on this page sends a code.
    startCountdown();
}

void export_auth_box::createButtons(QLayout *outer)
{
    const QSize size = QPixmap(QStringLiteral(":/show_setting/show_setting/gray_bt.png")).size();
    m_okButton = new QPushButton(tr("确定"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setStyleSheet(Styles::pictureButton(QStringLiteral(":/show_setting/show_setting/hover_bt.png")));
    m_cancelButton = new QPushButton(tr("返回"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setStyleSheet(Styles::pictureButton(QStringLiteral(":/show_setting/show_setting/gray_bt.png")));
    m_okButton->setFixedSize(size);
    m_cancelButton->setFixedSize(size);
    m_okButton->setDefault(true);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(30, 10, 30, 25);
    row->addStretch();
    row->addWidget(m_cancelButton);
    row->addWidget(m_okButton);
    row->addStretch();
    static_cast<QBoxLayout *>(outer)->addLayout(row);

    connect(m_okButton, &QPushButton::clicked, this, &export_auth_box::onok);
    connect(m_cancelButton, &QPushButton::clicked, this, &export_auth_box::oncancel);
}

void export_auth_box::startCountdown()
{
    // The unique connection keeps a repeated call from connecting the slot twice, which would take
    // two seconds off the count per tick.
    connect(m_timer, &QTimer::timeout, this, &export_auth_box::is_invalid_time, Qt::UniqueConnection);
    // Starting a timer that already runs begins its one-second interval anew, so a restart gets a
    // full first second.
    m_timer->start(1000);
    m_countdown = kCountdownStart;
}

QString export_auth_box::getInputText() const
{
    return m_inputEdit ? m_inputEdit->text() : QString();
}

void export_auth_box::onok()
{
    m_okButton->setDefault(true);
    // With an empty field the dialog simply stays open; a password of blanks counts as text and is
    // accepted.
    if (!getInputText().isEmpty())
        accept();
}

void export_auth_box::oncancel()
{
    m_cancelButton->setDefault(true);
    reject();
}

void export_auth_box::is_invalid_time()
{
    --m_countdown;
    // From 119, the first tick shows 118 and the 119th shows 0. The 120th reaches -1, which stops
    // the timer and is set back to 0, so a negative number is not displayed.
    if (m_countdown < 0) {
        m_timer->stop();
        m_countdown = 0;
    }
    // The label is null on the password page, and this slot is public, so it can be called there.
    if (m_countdownLabel)
        m_countdownLabel->setText(m_countdownFormat.arg(m_countdown));
}
