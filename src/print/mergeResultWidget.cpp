/*
 * Shows the outcome text of a merge in a frameless, window-modal dialog with its own title bar.
 * The constructor builds everything; the title bar's close button rejects the dialog and the OK
 * button accepts it. showEvent hands the shown dialog to a hook shared by all instances, if one is
 * set.
 */
#include "mergeResultWidget.h"

#include "common/TitleBar.h"
#include "common/widgets/DialogFrame.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One hook for the whole process, created on first use. The reference lets setShownHook replace it
// and showEvent read it.
std::function<void(mergeResultWidget *)> &shownHook()
{
    static std::function<void(mergeResultWidget *)> hook;
    return hook;
}

const char *const kScrollBarStyle =
    "QScrollBar{background:transparent; width: 12px;}"
    "QScrollBar::handle{background:lightgray; border:2px solid transparent; border-radius:5px;}"
    "QScrollBar::handle:hover{background:gray;}"
    "QScrollBar::sub-line{background:transparent;}"
    "QScrollBar::add-line{background:transparent;}";

const char *const kMergeButtonStyle =
    "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}"
    "QPushButton:hover{background-color:#1c81db;color:white;}"
    "QPushButton:pressed{background:white;color:#1c81db;}";

} // namespace

mergeResultWidget::mergeResultWidget(const QString &text, QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Blocks the parent window and its ancestors, not the application's other windows.
    setWindowModality(Qt::WindowModal);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    titleBar = new TitleBar(QStringLiteral(":/images/new_hand_order/merge2.png"), tr("合单结果"),
                            this);
    titleBar->setBackgroundColor(QColor(28, 129, 219));
    titleBar->hideMinMaxButtons();
    titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                  QStringLiteral(":/show_setting/show_setting/close.png"));
    connect(titleBar, &TitleBar::titleClose, this, &QDialog::reject);

    textEdit = new QTextEdit(this);
    textEdit->setObjectName(QStringLiteral("mergeResultText"));
    textEdit->setReadOnly(true);
    textEdit->setFixedSize(600, 480);
    textEdit->verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    // The lines end in line feeds; they are kept as line breaks.
    textEdit->setHtml(QStringLiteral("<div style=\"white-space:pre-wrap\">") + text
                      + QStringLiteral("</div>"));

    okButton = new QPushButton(tr("确定"), this);
    okButton->setFixedSize(60, 30);
    okButton->setStyleSheet(QLatin1String(kMergeButtonStyle));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    // With no margins the title bar reaches the dialog's edges, where the frame is painted.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleBar);
    layout->addWidget(textEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addSpacing(10);
}

void mergeResultWidget::setShownHook(std::function<void(mergeResultWidget *)> hook)
{
    // Replaces the hook for dialogs already built too; an empty function turns it off.
    shownHook() = std::move(hook);
}

void mergeResultWidget::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The zero timer runs the hook from the event loop, after the show has finished, so the hook
    // may close the dialog. With this as the context, the call is dropped if the dialog is
    // destroyed first.
    if (shownHook())
        QTimer::singleShot(0, this, [this] {
            // Asked again because the hook may have been emptied between the show and the timer.
            if (shownHook())
                shownHook()(this);
        });
}

void mergeResultWidget::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // Painted after the base class, so the frame lies over the background.
    paintDialogFrame(this, titleBar->height(), DialogFrameEdges::Inside);
}
