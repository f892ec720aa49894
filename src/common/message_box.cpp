#include "message_box.h"

#include "GlobalData.h"
#include "Styles.h"
#include "TitleBar.h"
#include "platform/DialogAnswers.h"
#include "statistical_recorder.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>

namespace {

// Usage event: the Hong Kong surcharge tip was looked at (hk_tip_window_help).
constexpr int kSurchargeTipEvent = 7;

struct BoxParts
{
    QLabel *label = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    TitleBar *titleBar = nullptr;
};

// The buttons are as large as their background picture.
QSize buttonSize()
{
    const QPixmap picture(QStringLiteral(":/show_setting/show_setting/gray_bt.png"));
    return picture.isNull() ? QSize(126, 38) : picture.size();
}

// A box is as wide as its text, up to this width (or the screen's, less a
// margin, where the screen is narrower); a text with longer lines wraps and
// the box grows in height instead of across the window.
constexpr int kMaxTextWidth = 560;
constexpr int kScreenMargin = 80;

} // namespace

void setBoxText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->ensurePolished();
    qreal widest = 0;
    if (Qt::mightBeRichText(text)) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setHtml(text);
        widest = document.idealWidth();
    } else {
        const QFontMetrics metrics = label->fontMetrics();
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = std::max<qreal>(widest, metrics.horizontalAdvance(line));
    }
    int most = kMaxTextWidth;
    if (const QScreen *screen = label->screen())
        most = qBound(100, screen->availableGeometry().width() - kScreenMargin, kMaxTextWidth);
    const bool wrap = widest > most;
    label->setWordWrap(wrap);
    label->setMinimumWidth(wrap ? most : 0);
    label->setMaximumWidth(wrap ? most : QWIDGETSIZE_MAX);
}

namespace {

// The box's style sheet. Sheets of the parent chain reach into a box opened
// from a styled page, and a window's own sheet outranks them for every
// property it names: so the box names the background, text colour and border
// of itself and of its labels (the title bar and the buttons carry sheets of
// their own). The rules are scoped to the box's object name so that they stop
// at the box.
QString boxStyleSheet(QDialog *dialog)
{
    const QString name = QString::fromLatin1(dialog->metaObject()->className());
    dialog->setObjectName(name);
    return QStringLiteral("message_box{ border:1px solid #afdfdfdf }"
                          "new_message_box{border:none;}"
                          "QDialog#%1{background:white;}"
                          "QDialog#%1 QLabel{background:transparent;border:none;}"
                          "QDialog#%1 QLabel#textLabel{color:black;}"
                          "QDialog#%1 new_QLabelTip{background:transparent;border:none;}")
        .arg(name);
}

// Builds the frameless box shared by message_box and new_message_box. The
// texts come in already translated in the caller's context.
BoxParts buildBox(QDialog *dialog, const QString &text, const QString &okText,
                  const QString &cancelText)
{
    BoxParts parts;
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::white);
    dialog->setPalette(pal);
    dialog->setAutoFillBackground(true);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setStyleSheet(boxStyleSheet(dialog));

    parts.titleBar = new TitleBar(QStringLiteral(":/images/settings/info.png"), QString(), dialog);
    parts.titleBar->setBackgroundColor(QColor(28, 129, 219));
    parts.titleBar->hideMinMaxButtons();
    parts.titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                        QStringLiteral(":/show_setting/show_setting/close.png"));

    parts.label = new QLabel(text, dialog);
    parts.label->setObjectName(QStringLiteral("textLabel"));
    parts.label->setWordWrap(false);

    parts.ok = new QPushButton(okText, dialog);
    parts.ok->setObjectName(QStringLiteral("okButton"));
    parts.ok->setDefault(true);
    parts.cancel = new QPushButton(cancelText, dialog);
    parts.cancel->setObjectName(QStringLiteral("cancelButton"));
    const QSize size = buttonSize();
    for (QPushButton *button : {parts.ok, parts.cancel}) {
        button->setStyleSheet(Styles::outlineButton());
        button->setFixedSize(size);
    }

    auto *textRow = new QHBoxLayout;
    textRow->addStretch();
    textRow->addWidget(parts.label);
    textRow->addStretch();
    textRow->setContentsMargins(10, 15, 10, 10);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(parts.cancel);
    buttonRow->addWidget(parts.ok);
    buttonRow->addStretch();
    buttonRow->setSpacing(10);
    buttonRow->setContentsMargins(30, 10, 30, 25);

    auto *inner = new QVBoxLayout;
    inner->addLayout(textRow);
    inner->addLayout(buttonRow);

    auto *mainLayout = new QVBoxLayout(dialog);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(parts.titleBar);
    mainLayout->addLayout(inner);
    return parts;
}

// The two-button question of both boxes: the scripted answer in tests,
// otherwise the box with the caller's title, text and captions.
template <class Box>
int askQuestion(QWidget *parent, const QString &title, const QString &text, const QString &cancelText,
                const QString &okText, bool cancelIsDefault = false)
{
    int answer = 0;
    if (DialogAnswers::answerMessageBox(title, text, &answer, cancelIsDefault ? 0 : 1))
        return answer;

    Box box(parent);
    box.setTitle(title);
    setBoxText(box.textLabel, text);
    box.cancelButton->setText(cancelText);
    box.okButton->setText(okText);
    if (cancelIsDefault) {
        // Enter (and the first focus) go to the answer that does nothing.
        box.okButton->setDefault(false);
        box.okButton->setAutoDefault(false);
        box.cancelButton->setDefault(true);
        box.cancelButton->setFocus();
    }
    return box.exec();
}

// A button of the box was clicked: it becomes the default button, the box
// keeps the result (1 for OK, 0 otherwise) and closes, accepted for OK.
void closeWith(QDialog *box, QObject *clicked, int *result, int value)
{
    if (auto *button = qobject_cast<QPushButton *>(clicked))
        button->setDefault(true);
    *result = value;
    if (value == 1)
        box->accept();
    else
        box->reject();
}

} // namespace

// ---------------------------------------------------------------- message_box

message_box::message_box(QWidget *parent)
    : QDialog(parent)
{
    const BoxParts parts = buildBox(this, tr("确定要删除?"), tr("确定"), tr("取消"));
    textLabel = parts.label;
    okButton = parts.ok;
    cancelButton = parts.cancel;
    m_titleBar = parts.titleBar;
    connect(okButton, &QPushButton::clicked, this, &message_box::onok);
    connect(cancelButton, &QPushButton::clicked, this, &message_box::oncancel);
}

void message_box::setTitle(const QString &title)
{
    m_titleBar->setTitle(title);
}

void message_box::setText(const QString &text)
{
    setBoxText(textLabel, text);
}

int message_box::information(QWidget *parent, const QString &title, const QString &text,
                             const QString &buttonText)
{
    // Only the Cancel button shows: the result is 0 however the box ends,
    // a scripted answer included.
    int answer = 0;
    if (DialogAnswers::answerMessageBox(title, text, &answer))
        return 0;

    message_box box(parent);
    box.setTitle(title);
    box.setText(text);
    box.okButton->hide();
    box.cancelButton->setText(buttonText);
    return box.exec();
}

int message_box::question(QWidget *parent, const QString &title, const QString &text,
                          const QString &cancelText, const QString &okText, Default defaultButton)
{
    return askQuestion<message_box>(parent, title, text, cancelText, okText,
                                    defaultButton == Default::Cancel);
}

void message_box::onok()
{
    closeWith(this, sender(), &m_result, 1);
}

void message_box::oncancel()
{
    closeWith(this, sender(), &m_result, 0);
}

void message_box::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
}

// -------------------------------------------------------------- new_QLabelTip

new_QLabelTip::new_QLabelTip(QWidget *parent)
    : QWidget(parent)
{
    m_pLabel = new QLabel(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    m_pLabel->setPixmap(QPixmap(QStringLiteral(":/images/assist/question.png")));
    // Mouse moves over the picture go to the tip (tracked) and on to the box.
    m_pLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pLabel);
}

void new_QLabelTip::setTipText(const QString &text)
{
    m_tipText = text;
}

QString new_QLabelTip::tipText() const
{
    return m_tipText;
}

void new_QLabelTip::showTip()
{
    QToolTip::showText(m_pLabel->mapToGlobal(m_pLabel->rect().bottomLeft()), m_tipText);
    // Red tip text; the application-wide tool-tip palette keeps it.
    QPalette pal = QToolTip::palette();
    pal.setColor(QPalette::All, QPalette::ToolTipText, Qt::red);
    QToolTip::setPalette(pal);
}

void new_QLabelTip::enterEvent(QEvent *event)
{
    Q_UNUSED(event)
    m_pLabel->setStyleSheet(Styles::helpIconFrame(true));
    showTip();
}

void new_QLabelTip::leaveEvent(QEvent *event)
{
    Q_UNUSED(event)
    m_pLabel->setStyleSheet(Styles::helpIconFrame(false));
}

// ------------------------------------------------------------ new_message_box

new_message_box::new_message_box(QWidget *parent)
    : QDialog(parent)
{
    const BoxParts parts = buildBox(this, tr("确定要删除?"), tr("确定"), tr("取消"));
    textLabel = parts.label;
    okButton = parts.ok;
    cancelButton = parts.cancel;
    m_titleBar = parts.titleBar;
    connect(okButton, &QPushButton::clicked, this, &new_message_box::onok);
    connect(cancelButton, &QPushButton::clicked, this, &new_message_box::oncancel);

    m_tip = new new_QLabelTip(this);
    m_tip->setTipText(tr("为满足香港住宅/偏远地址客户的寄/收件需求,\n"
                         "对香港地区住宅的快件需支付港币$20的住宅附加费；\n"
                         "对偏远地址的快件需支付港币$20的偏远附加费。\n"
                         "该费用仅在派件时确认是否产生。"));
    m_tip->setMouseTracking(true);
    if (GlobalData::instance()->language == GlobalData::Language_English)
        m_tip->setGeometry(285, 110, 20, 22);
    else
        m_tip->setGeometry(245, 70, 20, 22);

    m_counted = false;
    setMouseTracking(true);
    okButton->setMouseTracking(true);
    cancelButton->setMouseTracking(true);
}

void new_message_box::setTitle(const QString &title)
{
    m_titleBar->setTitle(title);
}

int new_message_box::question(QWidget *parent, const QString &title, const QString &text,
                              const QString &cancelText, const QString &okText)
{
    return askQuestion<new_message_box>(parent, title, text, cancelText, okText);
}

void new_message_box::onok()
{
    closeWith(this, sender(), &m_result, 1);
}

void new_message_box::oncancel()
{
    closeWith(this, sender(), &m_result, 0);
}

bool new_message_box::enterBtn(const QPoint &pos, QWidget *tip) const
{
    const int left = tip->x();
    const int top = tip->y();
    return pos.x() >= left && pos.x() <= left + tip->width() && pos.y() >= top
           && pos.y() <= top + tip->height();
}

void new_message_box::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
}

void new_message_box::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_counted && enterBtn(event->pos(), m_tip)) {
        m_counted = true;
        statistical_recorder::instance()->addCount(kSurchargeTipEvent);
    }
}
