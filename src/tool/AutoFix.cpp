/*
 * Builds a static page from top to bottom in one pass: a back row, a thin separator, a status
 * block with a progress bar, and a row of step pictures. The constructor sets the background and
 * then calls setupUi, which creates the widgets behind both accessors. The only control flow out
 * is the back button's click, passed on as return_src.
 */
#include "AutoFix.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kPicture = QStringLiteral(":/images/tools/tool.jpg");

// The label is fixed to the picture's own size, so layouts neither stretch nor squeeze it; if the
// resource fails to load, the size is 0 by 0 and the label takes no room.
QLabel *pictureLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    const QPixmap picture(kPicture);
    label->setPixmap(picture);
    label->setFixedSize(picture.size());
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

AutoFix::AutoFix(QWidget *parent) : QWidget(parent)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // A plain QWidget does not paint its palette's Window colour by itself; without this the white
    // would not be filled in.
    setAutoFillBackground(true);
    setupUi();
}

void AutoFix::on_down_load() {}

void AutoFix::setupUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 25, 25, 25);

    auto *header = new QHBoxLayout;
    m_backButton = new QPushButton(tr("返回"), this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    auto *arrow = new QLabel(QStringLiteral(" > "), this);
    auto *title = new QLabel(tr("自动修复"), this);
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QWidget *w : {static_cast<QWidget *>(m_backButton), static_cast<QWidget *>(arrow),
                       static_cast<QWidget *>(title)}) {
        w->setFixedHeight(25);
        header->addWidget(w);
    }
    header->addStretch();
    layout->addLayout(header);
    // Signal to signal: a click emits return_src directly, with no slot between.
    connect(m_backButton, &QPushButton::clicked, this, &AutoFix::return_src);

    auto *separator = new QLabel(this);
    separator->setPixmap(QPixmap());
    separator->setFixedHeight(2);
    layout->addWidget(separator);

    auto *status = new QWidget(this);
    auto *statusLayout = new QVBoxLayout(status);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(pictureLabel(status), 0, Qt::AlignCenter);
    statusRow->addSpacing(45);
    auto *caption = new QLabel(tr("正在检测"), status);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("font: bold 14px;"));
    statusRow->addWidget(caption);
    statusRow->addStretch();
    statusLayout->addLayout(statusRow);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(status);
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar{ border: 0px solid grey; text-align: center; "
                       "background-color: #bbbbbb; }QProgressBar::chunk{background-color: "
                       "#3ca0fa; }"));
    // The bar keeps its default range of 0 to 100, so this shows 30%.
    m_progress->setValue(30);
    barRow->addWidget(m_progress);
    statusLayout->addLayout(barRow);
    layout->addWidget(status);

    layout->addSpacing(35);

    auto *steps = new QHBoxLayout;
    steps->addStretch();
    // One stretch before the loop and one after each group make five for four steps, so spare
    // width is shared evenly around them.
    for (const QString &step : {tr("检查网络"), tr("检查驱动"), tr("检查硬件"), tr("检查打印机")}) {
        auto *group = new QVBoxLayout;
        group->addWidget(pictureLabel(this), 0, Qt::AlignCenter);
        group->addSpacing(10);
        auto *label = new QLabel(step, this);
        label->setAlignment(Qt::AlignCenter);
        group->addWidget(label);
        group->addSpacing(10);
        auto *empty = new QLabel(this);
        empty->setFixedHeight(30);
        group->addWidget(empty);
        steps->addLayout(group);
        steps->addStretch();
    }
    layout->addLayout(steps);
    // The stretch takes the spare height, keeping the content at the top.
    layout->addStretch();
    layout->addSpacing(15);
}
