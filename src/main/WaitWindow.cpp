/*
 * Builds and places the frameless wait window and turns a press of its button, or a request to
 * close it, into one signal. The constructor creates the labels, the button and the layouts once;
 * the setters then change texts, visibility and width. An empty detail or warning hides its label,
 * so text and visibility change together. Nothing here hides the window, so the receiver of
 * buttonClicked() has to do that.
 */
#include "WaitWindow.h"

#include "common/Styles.h"
#include "common/TitleBar.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kMinimumWidth = 380;
constexpr int kWarningWidth = 470;

} // namespace

WaitWindow::WaitWindow(const QString &title, const QString &text, const QString &buttonText,
                       QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // The name has to match the #WaitWindow selectors below, and a subclass of QWidget paints a
    // style sheet background only with WA_StyledBackground set.
    setObjectName(QStringLiteral("WaitWindow"));
    setAttribute(Qt::WA_StyledBackground);
    // The window names its own look: no sheet of the application reaches it.
    setStyleSheet(QStringLiteral("QWidget#WaitWindow{background:white;border:1px solid #afdfdfdf;}"
                                 "QWidget#WaitWindow QLabel{background:transparent;border:none;}")
                  + QStringLiteral("QLabel#waitText{color:black;}QLabel#waitDetail{")
                  + Styles::smallText("#838383") + QStringLiteral("}QLabel#waitWarning{")
                  + Styles::smallText("red") + QLatin1Char('}'));

    m_titleBar = new TitleBar(QStringLiteral(":/images/settings/info.png"), title, this);
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                    QStringLiteral(":/show_setting/show_setting/close.png"));

    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("waitText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("waitDetail"));
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->hide(); // until there is one
    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("waitWarning"));
    m_warning->setAlignment(Qt::AlignCenter);
    m_warning->setWordWrap(true);
    m_warning->hide();

    m_button = new QPushButton(buttonText, this);
    m_button->setObjectName(QStringLiteral("waitButton"));
    m_button->setStyleSheet(Styles::outlineButton());
    const QPixmap face(QStringLiteral(":/show_setting/show_setting/gray_bt.png"));
    // The button takes the size of its picture; 126 x 38 is used when the picture can't be loaded,
    // since a null pixmap has size zero.
    m_button->setFixedSize(face.isNull() ? QSize(126, 38) : face.size());
    m_button->setDefault(true);
    connect(m_button, &QPushButton::clicked, this, &WaitWindow::buttonClicked);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_button);
    buttonRow->addStretch();

    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(30, 20, 30, 25);
    inner->setSpacing(10);
    inner->addWidget(m_text);
    inner->addWidget(m_detail);
    inner->addWidget(m_warning);
    inner->addSpacing(5);
    inner->addLayout(buttonRow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addLayout(inner);
    setMinimumWidth(kMinimumWidth);
}

void WaitWindow::showCentred(int placesBelow)
{
    // The size must be settled first, because the centring and the step down both use it. With a
    // height of 200, placesBelow 1 puts the window 220 pixels under the centred place, which
    // leaves a gap of 20.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft() + QPoint(0, placesBelow * (height() + 20)));
    }
    show();
    raise();
}

void WaitWindow::setDetail(const QString &detail)
{
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
}

void WaitWindow::setWarning(const QString &warning)
{
    // isHidden() reports the label's own flag, so the comparison also holds before the window is
    // shown, when isVisible() would be false. An unchanged warning causes no new layout.
    if (m_warning->text() == warning && m_warning->isHidden() == warning.isEmpty())
        return;
    m_warning->setText(warning);
    m_warning->setVisible(!warning.isEmpty());
    // Wide enough for a warning of a line in Chinese; longer ones wrap.
    setMinimumWidth(warning.isEmpty() ? kMinimumWidth : kWarningWidth);
    // A window not yet on screen gets its size in showCentred(). A visible one is fitted here but
    // not centred again.
    if (isVisible())
        adjustSize();
}

void WaitWindow::setTexts(const QString &text, const QString &detail, const QString &buttonText)
{
    m_text->setText(text);
    setDetail(detail);
    m_button->setText(buttonText);
    // A button disabled through button() becomes usable again along with its new text.
    m_button->setEnabled(true);
}

QString WaitWindow::warning() const
{
    return m_warning->isHidden() ? QString() : m_warning->text();
}

QString WaitWindow::text() const
{
    return m_text->text();
}

QString WaitWindow::detail() const
{
    return m_detail->text();
}

void WaitWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window on screen. hide() sends no close event, so an owner can
    // hide the window without causing the signal again.
    event->ignore();
    emit buttonClicked();
}
