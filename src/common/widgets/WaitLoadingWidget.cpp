/*
 * Covers a window with a grey half-transparent layer and stacks a picture, a text, a progress bar
 * and a cancel button around its centre. startAnimation() and stopAnimation() run the timer whose
 * ticks swap the picture. beginWait() and endWait() switch between the usual text and a wait that
 * can be cancelled, with m_waiting telling which is on. A changed text is measured by placeText()
 * first and then centred by placeParts(), which needs the final width; a resize runs placeParts()
 * again.
 */
#include "WaitLoadingWidget.h"

#include "common/GlobalData.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOption>
#include <QTimer>

namespace {
const QString kTextStyle =
    QStringLiteral("background:transparent;border-width:0;border-style:outset;"
                   "font-size:15px;color:rgb(28, 129, 219);");
// A wait's text stands on a white plate: it stays legible over a form.
const QString kWaitTextStyle =
    QStringLiteral("background:white;border:1px solid rgb(28, 129, 219);border-radius:4px;"
                   "padding:0 12px;font-size:15px;color:rgb(28, 129, 219);");
} // namespace

// Matches the main window by its class name through the meta-object, so its header is not needed
// here. The search stops at direct children: a layer that some page inside the window made for
// itself is not taken for the window's own.
WaitLoadingWidget *WaitLoadingWidget::forPage(QWidget *page, WaitLoadingWidget *&own)
{
    QObject *window = GlobalData::instance()->mainWindow;
    if (window && window->inherits("MainWindow")) {
        if (auto *overlay = window->findChild<WaitLoadingWidget *>(
                QStringLiteral("WaitLoadingWidget"), Qt::FindDirectChildrenOnly))
            return overlay;
    }
    if (!own) {
        // The page becomes the parent and so deletes the layer. The explicit hide() keeps it from
        // appearing together with the page when the page is shown later.
        own = new WaitLoadingWidget(page);
        own->hide();
    }
    return own;
}

WaitLoadingWidget::WaitLoadingWidget(QWidget *parent) : QWidget(parent)
{
    // This name is used twice: by the style selector on the next line and by the findChild() call
    // in forPage(). Changing it in one place breaks the others.
    setObjectName(QStringLiteral("WaitLoadingWidget"));
    setStyleSheet(QStringLiteral("QWidget#WaitLoadingWidget{background:rgba(100,100,100,100);}"));

    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    pictureLabel->setScaledContents(true);
    pictureLabel->setFixedSize(64, 64);

    textLabel = new QLabel(tr("正在处理中，请勿关闭客户端！"), this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setStyleSheet(kTextStyle);
    placeText();

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setOrientation(Qt::Horizontal);
    progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar{color : solid gray;     border: 1px solid rgb(16, 135, 209); border-radius: 8px;     "
        "background: transparent;padding: 0px;           text-align : center ;}  "
        "QProgressBar::chunk{border-radius: 6px; background: rgb(28, 129, 219);}"));
    progressBar->setFixedSize(300, 20);
    progressBar->hide();

    cancelButton = new QPushButton(tr("取消"), this);
    cancelButton->setObjectName(QStringLiteral("waitCancelButton"));
    cancelButton->setCursor(Qt::PointingHandCursor);
    cancelButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:white;border:1px solid rgb(28, 129, 219);border-radius:4px;"
        "color:rgb(28, 129, 219);font-size:14px;}"
        "QPushButton:hover{background:rgb(28, 129, 219);color:white;}"));
    cancelButton->setFixedSize(96, 30);
    cancelButton->hide();
    connect(cancelButton, &QPushButton::clicked, this, &WaitLoadingWidget::cancelled);

    for (int i = 1; i <= 2; ++i)
        frames.append(QPixmap(QStringLiteral(":/images/main/load%1.png").arg(i)));
    frameIndex = 0;

    timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, &WaitLoadingWidget::onTimeout);
}

WaitLoadingWidget::~WaitLoadingWidget()
{
    timer->stop();
}

void WaitLoadingWidget::startAnimation()
{
    // Starting a running QTimer again would restart its interval, so repeated calls could hold
    // back the next frame.
    if (!timer->isActive())
        timer->start();
}

void WaitLoadingWidget::stopAnimation()
{
    timer->stop();
}

void WaitLoadingWidget::placeText()
{
    // 200 px wide, or as wide as the text needs in the installed font, so the
    // last character is never cut off.
    textLabel->ensurePolished();
    textLabel->setFixedSize(qMax(200, textLabel->sizeHint().width()), 30);
}

void WaitLoadingWidget::beginWait(const QString &text)
{
    m_waiting = true;
    // The style goes on before placeText() measures, because its padding of 12 px on each side
    // counts in the size hint.
    textLabel->setStyleSheet(kWaitTextStyle);
    textLabel->setText(text);
    placeText();
    textLabel->show();
    pictureLabel->show();
    cancelButton->show();
    placeParts();
}

void WaitLoadingWidget::endWait()
{
    // Without a wait in progress nothing is touched, so a text that another user of the layer has
    // set stays.
    if (!m_waiting)
        return;
    m_waiting = false;
    textLabel->setStyleSheet(kTextStyle);
    textLabel->setText(tr("正在处理中，请勿关闭客户端！"));
    placeText();
    cancelButton->hide();
    placeParts();
}

void WaitLoadingWidget::onTimeout()
{
    // The index is raised after use, so it goes 0, 1, 2 and the 2 wraps to 0 on the next tick:
    // load1, load2, load1 and so on.
    if (frameIndex > 1)
        frameIndex = 0;
    if (frameIndex < frames.size())
        pictureLabel->setPixmap(frames.at(frameIndex));
    ++frameIndex;
}

void WaitLoadingWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (isVisible() && rect().contains(event->pos()))
        event->ignore();
}

void WaitLoadingWidget::paintEvent(QPaintEvent *)
{
    // A QWidget subclass does not paint its style sheet background by itself; drawing PE_Widget
    // here does it.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void WaitLoadingWidget::placeParts()
{
    // In a layer of 800 x 600 the picture stands at (368, 268). QRect::bottom() is the last row
    // inside, 331, so the text starts at 341 and ends at 370, the bar starts at 380 and the button
    // at 384.
    pictureLabel->move((width() - 64) / 2, (height() - 64) / 2);
    textLabel->move((width() - textLabel->width()) / 2, pictureLabel->geometry().bottom() + 10);
    progressBar->move((width() - progressBar->width()) / 2, textLabel->geometry().bottom() + 10);
    cancelButton->move((width() - cancelButton->width()) / 2, textLabel->geometry().bottom() + 14);
}

void WaitLoadingWidget::resizeEvent(QResizeEvent *event)
{
    placeParts();
    QWidget::resizeEvent(event);
}
