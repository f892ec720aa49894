/*
 * Clickable tiles: a narrow one with icon, title and count, a large one with icon, two texts and a
 * corner badge, and a picture on a half-transparent ground that closes on a click. The count tile
 * reports its status when the mouse is released inside it, while the other two act on the press.
 * The first two draw their own frame in paintEvent() and have a selected flag that changes how
 * they look or react to the pointer.
 */
#include "Tiles.h"

#include "common/GlobalData.h"
#include "common/Styles.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

// ---------------------------------------------------------------- TableViewTitleLabel

TableViewTitleLabel::TableViewTitleLabel(int titleWidth, const QString &iconPath, const QString &title,
                                         QWidget *parent)
    : QLabel(parent)
    , m_titleWidth(titleWidth)
    , m_iconPath(iconPath)
    , m_title(title)
{
    // Lets the status type travel in queued signal connections, which need it registered by name.
    qRegisterMetaType<Task_Status>("Task_Status");
    setFixedSize(135, 40);
    setMouseTracking(true);
    // The hover rule in the style sheet below selects by this name, so the two have to change
    // together.
    setObjectName(QStringLiteral("title"));
    setStyleSheet(QStringLiteral(
        "QLabel{color:rgb(142, 142, 142);}QLabel:hover#title{font: 9pt; color: rgb(142, 142, 142); "
        "padding: 2px; background-color:rgb(240, 240, 240)}"));

    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setFixedSize(30, 30);
    iconLabel->setScaledContents(true);
    const QPixmap icon(iconPath);
    if (!icon.isNull())
        iconLabel->setPixmap(icon.scaled(30, 30));

    QFont tileFont(QStringLiteral("黑体"), 10);
    tileFont.setBold(true);
    titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setFixedHeight(30);
    // Never narrower than the title.
    titleLabel->setFixedWidth(
        qMax(titleWidth, QFontMetrics(tileFont).horizontalAdvance(title) + 2));
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel->setFont(tileFont);
    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    countLabel->setFixedHeight(30);
    countLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    countLabel->setFont(tileFont);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(3, 1, 0, 0);
    column->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(iconLabel);
    row->addWidget(titleLabel);
    row->addWidget(countLabel);
    column->addLayout(row);
    column->addStretch();
    if (titleWidth <= 0) {
        // As narrow as the icon and the title; the count widens it.
        column->activate();
        setFixedWidth(column->minimumSize().width());
    }
}

QString TableViewTitleLabel::titleWithCount() const
{
    return titleLabel->text() + countLabel->text();
}

void TableViewTitleLabel::setCount(const QString &count)
{
    // The width before the first count is kept as the lower limit. Given 135, a count that needs
    // 150 widens the tile to 150, and a later one that needs 120 brings it back to 135. Comparing
    // with the current width would let the tile grow but never shrink. A width the owner fixes
    // after the first count is overridden by the next one.
    if (m_givenWidth < 0)
        m_givenWidth = width();
    countLabel->setText(count);
    // The count's whole text beside the icon and the title, with the row's
    // spacing and the tile's margins.
    countLabel->setMinimumWidth(countLabel->fontMetrics().horizontalAdvance(count) + 2);
    // Brings the layout up to date with the new count before its minimum size is read.
    layout()->activate();
    const int needed = layout()->minimumSize().width();
    setFixedWidth(qMax(m_givenWidth, needed));
}

void TableViewTitleLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    // Releasing on the outermost left or top pixel line, or outside the tile, does not count, so
    // sliding off before letting go cancels the click.
    if (pos.x() >= 1 && pos.x() < width() && pos.y() > 0 && pos.y() < height())
        emit clicked(status);
}

void TableViewTitleLabel::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setPen(QColor(240, 240, 240));
        // The fill goes first, so that the frame is drawn over it. The brush stays set for the
        // frame, which is then filled in the same colour.
        if (selected) {
            painter.setBrush(QColor(237, 246, 253));
            painter.drawRect(rect());
        }
        // The outline falls one pixel beyond the QRect at the right and bottom: on a 135 x 40 tile
        // those lines are at x = 134 and y = 39, still inside.
        painter.drawRect(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 2)));
    }
    QLabel::paintEvent(event);
}

// ---------------------------------------------------------------- RichButton

RichButton::RichButton(const QString &iconPath, bool hideDevBadge, QWidget *parent)
    : QWidget(parent)
{
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    setStyleSheet(Styles::whiteBackground());
    setMinimumSize(200, 100);

    auto *iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setPixmap(QPixmap(iconPath));
    // The picture at its own size at the right of its column: the column
    // grows with the tile, the picture does not.
    iconLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignLeft);
    titleLabel->setStyleSheet(english ? QStringLiteral("font: bold 19px;") : QStringLiteral("font: bold 20px;"));
    subtitleLabel = new QLabel(this);
    subtitleLabel->setObjectName(QStringLiteral("subtitleLabel"));
    subtitleLabel->setAlignment(Qt::AlignLeft);
    subtitleLabel->setStyleSheet(QStringLiteral("color:gray;"));
    // The English subtitle wraps at a fixed 300 pixels, and the stretch added after the texts
    // takes up the spare width.
    if (english) {
        subtitleLabel->setFixedWidth(300);
        subtitleLabel->setWordWrap(true);
    }

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(iconLabel);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addStretch();
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    texts->addStretch();
    layout->addLayout(texts);
    if (english)
        layout->addStretch();

    // Belongs to no layout: paintEvent() places it, and as the last child made it lies above the
    // others.
    badgeLabel = new QLabel(this);
    badgeLabel->setObjectName(QStringLiteral("badgeLabel"));
    badgeLabel->setAlignment(Qt::AlignCenter);
    badgeLabel->setStyleSheet(QStringLiteral("background-color:#1E90FF; color:white;"));
    badgeLabel->setHidden(hideDevBadge);
}

void RichButton::mousePressEvent(QMouseEvent *event)
{
    // Sent on the press, for any mouse button. The tile is still used afterwards, so a slot must
    // not delete it directly.
    emit clicked();
    QWidget::mousePressEvent(event);
}

void RichButton::enterEvent(QEvent *event)
{
    // A selected tile keeps its style while the pointer enters and leaves.
    if (!selected)
        setStyleSheet(QStringLiteral("QWidget{background:#edf6fd;}"));
    QWidget::enterEvent(event);
}

void RichButton::leaveEvent(QEvent *event)
{
    if (!selected)
        setStyleSheet(Styles::whiteBackground());
    QWidget::leaveEvent(event);
}

void RichButton::paintEvent(QPaintEvent *)
{
    badgeLabel->setText(tr("开发中"));
    badgeLabel->adjustSize();
    // Worked out from the current width at each paint, so the badge keeps to the top right corner
    // when the tile is resized.
    badgeLabel->move(width() - badgeLabel->width(), 0);
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A plain QWidget subclass with its own paintEvent() gets its style sheet background only by
    // drawing this primitive. Without it the white and hover colours would not show on the tile
    // itself.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setPen(QColor(QStringLiteral("#F0F0F0")));
    painter.drawRect(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 2)));
}

// ---------------------------------------------------------------- BrowseTemplateLabel

BrowseTemplateLabel::BrowseTemplateLabel(const QString &imagePath, QWidget *parent)
    : QWidget(parent)
    , m_imagePath(imagePath)
{
    QPalette pal = palette();
    // The last 100 is the alpha, so what lies behind the widget can show through the grey.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Window, QColor(100, 100, 100, 100));
    setPalette(pal);
    setAutoFillBackground(true);

    m_pictureLabel = new QLabel(this);
    m_pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    m_pictureLabel->setScaledContents(true);
    m_pictureLabel->setPixmap(QPixmap(imagePath));

    auto *column = new QVBoxLayout(this);
    column->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_pictureLabel);
    row->addStretch();
    column->addLayout(row);
    column->addStretch();

    // Connected before an owner can connect, so the widget is already closed when the owner's
    // directly connected slots run.
    connect(this, &BrowseTemplateLabel::signalClose, this, &QWidget::close);
}

void BrowseTemplateLabel::mousePressEvent(QMouseEvent *event)
{
    // Clicks on the picture arrive here as well, because a plain QLabel passes mouse presses on to
    // its parent.
    if (event->button() == Qt::LeftButton)
        emit signalClose();
    QWidget::mousePressEvent(event);
}
