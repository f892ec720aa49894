/*
 * Shows the outcome of a print run as lines of counts in a frameless, window-modal dialog. The
 * constructor builds the title bar, labels and buttons once; setResult then fills in the numbers,
 * shows or hides the optional lines and fits the size, and may be called again as counts change.
 * The dialog holds no counts besides the label texts, and it reports closing to its owner through
 * signal_close.
 */
#include "SubmitResult.h"

#include "PrintResultCounts.h"

#include "common/GlobalData.h"
#include "common/TitleBar.h"
#include "common/widgets/DialogFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char kButtonStyle[] =
    " QPushButton{ border-style: solid; padding: 5px; border-width: 1px; border-radius: 3px; "
    "border-color: #e5e5e5; color: #367fee; }  QPushButton:hover{ background-color: rgb(14, 127, 210); "
    "color: #ffffff } ";

// The room kept on either side of the result lines.
constexpr int kLineMargin = 20;

// Asked again on each setResult, so the width follows the language set at that time.
int baseWidth()
{
    return GlobalData::instance()->language == GlobalData::Language_English ? 750 : 300;
}

// Equal stretches on both sides keep the widget in the middle. The row has no parent yet; the
// caller must add it to a layout, which then owns it. A row whose widget is hidden takes no
// height.
QHBoxLayout *centred(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(widget);
    row->addStretch();
    return row;
}

} // namespace

SubmitResult::SubmitResult(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setAcceptDrops(true);
    // Works on a copy of the palette, so it takes effect only through setPalette; the automatic
    // fill then paints this brush behind the contents.
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    exportButton = new QPushButton(this);
    doneButton = new QPushButton(this);
    failedLabel = new QLabel(this);
    submittedLabel = new QLabel(this);
    printedLabel = new QLabel(this);
    unprintedLabel = new QLabel(this);
    waitingLabel = new QLabel(this);
    unconfirmedLabel = new QLabel(this);
    // The texts carry font tags for the coloured numbers, so the format is fixed rather than left
    // to detection.
    for (QLabel *label : {failedLabel, submittedLabel, printedLabel, unprintedLabel, waitingLabel,
                          unconfirmedLabel})
        label->setTextFormat(Qt::RichText);
    // These three lines appear only once setResult brings a count above zero.
    unprintedLabel->hide();
    waitingLabel->hide();
    unconfirmedLabel->hide();
    setFixedWidth(baseWidth());

    exportButton->setText(tr("导出失败运单"));
    doneButton->setText(tr("完成"));
    exportButton->setStyleSheet(QLatin1String(kButtonStyle));
    doneButton->setStyleSheet(QLatin1String(kButtonStyle));
    exportButton->setEnabled(false);
    exportButton->hide();

    titleBar = new TitleBar(QStringLiteral(":/show_setting/show_setting/card_manager.png"),
                            tr("订单打印结果"), this);
    titleBar->setBackgroundColor(QColor(28, 129, 219));
    titleBar->hideMinMaxButtons();
    titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                  QStringLiteral(":/show_setting/show_setting/close.png"));
    connect(titleBar, &TitleBar::titleClose, this, &SubmitResult::signal_close);

    auto *picture = new QLabel(this);
    picture->setFixedSize(80, 80);
    picture->setPixmap(QPixmap(QStringLiteral(":/images/print/billicon.png")));
    // Stretches the image to the label's 80 by 80, whatever its own size or proportions.
    picture->setScaledContents(true);

    auto *layout = new QVBoxLayout(this);
    // No margins, so that the title bar reaches the dialog's edges; the spacings below set the
    // contents apart instead.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleBar);
    layout->addSpacing(20);
    layout->addLayout(centred(picture));
    layout->addSpacing(20);
    layout->addLayout(centred(failedLabel));
    layout->addLayout(centred(submittedLabel));
    layout->addLayout(centred(printedLabel));
    layout->addLayout(centred(waitingLabel));
    layout->addLayout(centred(unconfirmedLabel));
    layout->addLayout(centred(unprintedLabel));
    layout->addSpacing(20);
    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(30);
    buttons->addSpacing(30);
    buttons->addWidget(doneButton);
    buttons->addSpacing(30);
    layout->addLayout(buttons);
    layout->addSpacing(20);

    connect(exportButton, &QPushButton::clicked, this, &SubmitResult::signal_download);
    // Slots run in the order they were connected, so close() has run before the owner receives
    // signal_close. Keep this order if the owner relies on the dialog being closed.
    connect(doneButton, &QPushButton::clicked, this, &QWidget::close);
    connect(doneButton, &QPushButton::clicked, this, &SubmitResult::signal_close);
}

// Shorthand without waiting and unconfirmed, which keep the values a new PrintResultCounts starts
// with.
void SubmitResult::setResult(int failed, int submitted, int printed, int pieces, int unprinted)
{
    PrintResultCounts counts;
    counts.failed = failed;
    counts.submitted = submitted;
    counts.printed = printed;
    counts.pieces = pieces;
    counts.unprinted = unprinted;
    setResult(counts);
}

// Rewrites every line and sets visibility both ways, so a line shown by an earlier call disappears
// when its count falls back to zero. Visibility must be settled before the widths are measured.
void SubmitResult::setResult(const PrintResultCounts &counts)
{
    failedLabel->setText(tr("获取失败单数:<font color='red'>%1</font>条").arg(counts.failed));
    submittedLabel->setText(
        tr("提交打印单数:%1条(包含子母件:%2条)").arg(counts.submitted).arg(counts.pieces));
    printedLabel->setText(tr("打印成功单数:<font color='green'>%1</font>条").arg(counts.printed));
    waitingLabel->setText(
        tr("打印队列中等待单数:<font color='#e67e00'>%1</font>条").arg(counts.waiting));
    waitingLabel->setVisible(counts.waiting > 0);
    unconfirmedLabel->setText(
        tr("未能确认是否打印单数:<font color='#e67e00'>%1</font>条").arg(counts.unconfirmed));
    unconfirmedLabel->setVisible(counts.unconfirmed > 0);
    unprintedLabel->setText(tr("未打印单数:<font color='red'>%1</font>条").arg(counts.unprinted));
    unprintedLabel->setVisible(counts.unprinted > 0);
    // Large counts make a line longer than the dialog's width: it widens to
    // show every line whole.
    int widest = 0;
    // isHidden tells whether a line itself was hidden. isVisible would be false for all of them
    // while the dialog is not yet shown, and nothing would be measured.
    for (const QLabel *label : {failedLabel, submittedLabel, printedLabel, waitingLabel,
                                unconfirmedLabel, unprintedLabel})
        if (!label->isHidden())
            widest = std::max(widest, label->sizeHint().width());
    // With a base of 300, a widest line of 290 gives 290 + 40 = 330, while one of 250 stays at
    // 300. Starting from the base each time lets the dialog narrow again; adjustSize then fits the
    // height to the lines shown.
    setFixedWidth(std::max(baseWidth(), widest + 2 * kLineMargin));
    adjustSize();
}

// The base class paints first, so the frame is drawn over it.
void SubmitResult::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    paintDialogFrame(this, titleBar->height(), DialogFrameEdges::PrintDialog);
}
