#include "TitleBar.h"

#include "Styles.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QWindow>

namespace {

std::function<bool(QWindow *)> g_systemMove;

bool startSystemMove(QWindow *window)
{
    return g_systemMove ? g_systemMove(window) : window->startSystemMove();
}

} // namespace

void TitleBar::setSystemMoveForTest(std::function<bool(QWindow *)> move)
{
    g_systemMove = std::move(move);
}

TitleBar::TitleBar(const QString &picture, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(45);

    auto *pictureLabel = new QLabel(this);
    pictureLabel->setFixedSize(20, 20);
    pictureLabel->setScaledContents(true);
    pictureLabel->setPixmap(QPixmap(picture));
    pictureLabel->setStyleSheet(QStringLiteral("background:transparent;border:none;"));

    m_pTitleLabel = new QLabel(title, this);
    m_pTitleLabel->setObjectName(QStringLiteral("whiteLabel"));
    m_pTitleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QPalette titlePalette = m_pTitleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    m_pTitleLabel->setPalette(titlePalette);
    m_pTitleLabel->setStyleSheet(QStringLiteral("background:transparent;border:none;color:white;"));

    m_pMinimizeButton = new QPushButton(this);
    m_pMaximizeButton = new QPushButton(this);
    m_pCloseButton = new QPushButton(this);
    m_pMinimizeButton->setObjectName(QStringLiteral("minimizeButton"));
    m_pMaximizeButton->setObjectName(QStringLiteral("maximizeButton"));
    m_pCloseButton->setObjectName(QStringLiteral("closeButton"));
    m_pMinimizeButton->setFixedSize(30, 30);
    m_pMaximizeButton->setFixedSize(30, 30);
    m_pCloseButton->setFixedSize(30, 30);
    m_pCloseButton->setFlat(true);
    m_pCloseButton->setIcon(QIcon(QStringLiteral(":/images/new_hand_order/close.png")));

    auto *layout = new QHBoxLayout(this);
    layout->addSpacing(5);
    layout->addWidget(pictureLabel);
    layout->addSpacing(8);
    layout->addWidget(m_pTitleLabel);
    layout->addWidget(m_pMinimizeButton);
    layout->addWidget(m_pMaximizeButton);
    layout->addWidget(m_pCloseButton);
    layout->setContentsMargins(5, 0, 20, 0);

    connect(m_pMinimizeButton, &QPushButton::clicked, this, &TitleBar::onClicked);
    connect(m_pMaximizeButton, &QPushButton::clicked, this, &TitleBar::onClicked);
    connect(m_pCloseButton, &QPushButton::clicked, this, &TitleBar::onClicked);
}

void TitleBar::setTitle(const QString &title)
{
    m_pTitleLabel->setText(title);
}

void TitleBar::setBackgroundColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, color);
    setPalette(pal);
    setAutoFillBackground(true);
    // The same colour as a sheet of the bar's own, painted as a styled
    // background (a widget subclass paints one only when asked to). The sheet
    // also keeps a page's border off the close button, whose own sheet names
    // no border width. (Set here only: with Qt 5.15 a sheet without a
    // background given to the bar at construction left the later colour
    // unpainted under a styled page.)
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("TitleBar{background-color:%1;border:none;}"
                                 "QPushButton#closeButton{border:none;}")
                      .arg(color.name()));
}

void TitleBar::hideMinMaxButtons()
{
    m_pMinimizeButton->hide();
    m_pMaximizeButton->hide();
}

void TitleBar::setCloseButtonStyle(const QString &normalPicture, const QString &hoverPicture)
{
    Q_UNUSED(normalPicture)
    Q_UNUSED(hoverPicture)
    m_pCloseButton->setStyleSheet(closeButtonStyleSheet());
}

QString TitleBar::closeButtonStyleSheet()
{
    return Styles::windowButton();
}

void TitleBar::updateMaximizeButton()
{
    QWidget *pWindow = window();
    if (!pWindow->isWindow())
        return;
    if (pWindow->isMaximized()) {
        m_pMaximizeButton->setToolTip(tr("还原"));
        m_pMaximizeButton->setProperty("maximizeProperty", QStringLiteral("restore"));
    } else {
        m_pMaximizeButton->setProperty("maximizeProperty", QStringLiteral("maximize"));
        m_pMaximizeButton->setToolTip(tr("最大化"));
    }
    // Re-polish so that style-sheet rules selecting on the property apply.
    m_pMaximizeButton->setStyle(QApplication::style());
}

bool TitleBar::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        updateMaximizeButton();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    QWidget *pWindow = window();
    // The window system moves the window until the button is released. Only
    // the bar of a window moves it: the bar of a page embedded in another
    // window is not that window's bar. A window without a native handle yet
    // has nothing to move.
    const bool barOfTheWindow = pWindow == this || pWindow == parentWidget();
    if (barOfTheWindow && pWindow->isWindow() && pWindow->windowHandle())
        startSystemMove(pWindow->windowHandle());
    event->ignore();
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
}

void TitleBar::onClicked()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    QWidget *pWindow = window();
    if (!button || !pWindow->isWindow())
        return;

    if (button == m_pMinimizeButton) {
        pWindow->showMinimized();
    } else if (button == m_pMaximizeButton) {
        if (pWindow->isMaximized())
            pWindow->showNormal();
        else
            pWindow->showMaximized();
    } else if (button == m_pCloseButton) {
        emit titleClose();
        emit hidewind();
        pWindow->close();
    }
}
