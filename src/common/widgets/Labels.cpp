/*
 * Provides label widgets that react to the pointer, a status line that clears itself, and a
 * vertical panel caption. The clickable labels turn press and release events into clicked(), each
 * with its own rule for what counts as a click. ArrowLabel and TooltipLabel each own a timer: the
 * first advances an animation while the pointer is inside, the second ends a message. Setters that
 * change how the chevrons look store the value and request a repaint, and painting works from
 * those stored members.
 */
#include "Labels.h"

#include "common/GlobalData.h"
#include "common/Styles.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

// ---------------------------------------------------------------- ArrowLabel

ArrowLabel::ArrowLabel(bool direction, int interval, QWidget *parent)
    : QLabel(parent)
    , m_direction(direction)
{
    setMouseTracking(true);
    setAutoFillBackground(true);
    m_timer = new QTimer(this);
    // An interval of 0 would make the timer fire on each pass of the event loop, so it is replaced
    // by 100 ms.
    m_timer->setInterval(interval == 0 ? 100 : interval);
    connect(m_timer, &QTimer::timeout, this, &ArrowLabel::step);
}

void ArrowLabel::setArrowAlignment(int flags)
{
    m_alignment = flags;
    update();
}

void ArrowLabel::setArrowColors(const QColor &normal, const QColor &highlight)
{
    m_normal = normal;
    m_highlightColor = highlight;
    update();
}

// At least one chevron is kept, so the wrap-around in step() has a valid last index. A highlight
// beyond the new count restarts at 0: with index 4, going from 5 chevrons to 3 gives 0.
void ArrowLabel::setArrowCount(int count)
{
    m_count = qMax(1, count);
    if (m_highlight >= m_count)
        m_highlight = 0;
    update();
}

void ArrowLabel::setArrowGeometry(int width, int heightStep, int margin)
{
    m_width = width;
    m_heightStep = heightStep;
    m_margin = margin;
    update();
}

// The highlight travels the way the chevrons point. With 3 of them, direction true gives 0, 2, 1,
// 0 (upwards) and false gives 0, 1, 2, 0 (downwards).
void ArrowLabel::step()
{
    if (m_direction)
        m_highlight = m_highlight == 0 ? m_count - 1 : m_highlight - 1;
    else
        m_highlight = m_highlight >= m_count - 1 ? 0 : m_highlight + 1;
    update();
}

// Starts the timer whose ticks call step(), and so repaint the label, for as long as the pointer
// stays inside.
void ArrowLabel::enterEvent(QEvent *event)
{
    m_highlight = 0;
    m_hovered = true;
    m_timer->start();
    QLabel::enterEvent(event);
}

void ArrowLabel::leaveEvent(QEvent *event)
{
    m_highlight = 0;
    m_hovered = false;
    m_timer->stop();
    // With the timer stopped no further tick repaints the label, so this request is what removes
    // the chevrons.
    update();
    QLabel::leaveEvent(event);
}

void ArrowLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_direction = !m_direction;
        // The highlight restarts at the tail of the new direction: the bottom chevron when they
        // point up, the top one when they point down. Direction and highlight are set before the
        // signals, so slots calling direction() get the new value.
        m_highlight = m_direction ? m_count - 1 : 0;
        update();
        emit clicked();
        emit toggled(m_direction);
    }
    QLabel::mousePressEvent(event);
}

// Draws the chevrons below each other, each as two lines meeting at centreX. With width 20, step
// 10, centreX 100 and top 50, the first one pointing down runs (90,50), (100,60), (110,50) and the
// next starts at y = 60. Direction true swaps the y values, so the tips point up.
void ArrowLabel::drawColumn(QPainter &painter, int centreX, int top)
{
    const int left = centreX - m_width / 2;
    for (int i = 0; i < m_count; ++i) {
        const int y = top + i * m_heightStep;
        painter.setPen(QPen(i == m_highlight ? m_highlightColor : m_normal, 1));
        if (!m_direction) {
            painter.drawLine(left, y, centreX, y + m_heightStep);
            painter.drawLine(centreX, y + m_heightStep, centreX + m_width / 2, y);
        } else {
            painter.drawLine(left, y + m_heightStep, centreX, y);
            painter.drawLine(centreX, y, centreX + m_width / 2, y + m_heightStep);
        }
    }
}

void ArrowLabel::paintEvent(QPaintEvent *event)
{
    if (m_hovered) {
        // This painter has to end with the block, because QLabel::paintEvent() opens its own on
        // the same widget and two may not be active at once.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics metrics(font());
        const int tw = metrics.horizontalAdvance(text());
        const int th = metrics.height();
        const int W = width();
        const int H = height();
        const int w = m_width;
        const int h = m_heightStep;
        const int m = m_margin;
        const int n = m_count;
        // The positions assume the text is centred in the label. With W 200, text 60, chevrons 20
        // wide and margin 5, the left column is centred at 100 - 5 - 30 - 10 = 55 and spans 45 to
        // 65, 5 pixels before the text at 70. Each flag is tested on its own, so combined flags
        // draw several columns.
        if (m_alignment & Qt::AlignLeft)
            drawColumn(painter, W / 2 - m - tw / 2 - w / 2, H / 2 - h * n / 2);
        if (m_alignment & Qt::AlignTop)
            drawColumn(painter, W / 2, h + m + contentsMargins().top());
        if (m_alignment & Qt::AlignRight)
            drawColumn(painter, tw / 2 + W / 2 + m + w / 2, H / 2 - h * n / 2);
        if (m_alignment & Qt::AlignBottom)
            drawColumn(painter, W / 2, H / 2 + th / 2 + m);
    }
    QLabel::paintEvent(event);
}

// ---------------------------------------------------------------- hyper_label

hyper_label::hyper_label(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
}

void hyper_label::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
}

void hyper_label::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // The positions must match exactly: a press at (10,5) released at (11,5) is not a click.
    if (event->button() == Qt::LeftButton && event->pos() == m_pressPos)
        emit clicked();
}

// ---------------------------------------------------------------- LabButton

LabButton::LabButton(QWidget *parent)
    : QLabel(parent)
{
}

void LabButton::setNormalStyleSheet(const QString &styleSheet)
{
    m_normalStyleSheet = styleSheet;
    setStyleSheet(styleSheet);
}

void LabButton::setHoverUnderline(bool underline)
{
    m_hoverUnderline = underline;
}

// Leaving the event accepted makes this label receive the matching release. The base class would
// ignore it and pass the press on to the parent.
void LabButton::mousePressEvent(QMouseEvent *) {}

// Movement between press and release is allowed here; releasing outside the label cancels the
// click.
void LabButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit clicked();
}

void LabButton::enterEvent(QEvent *)
{
    // Read again on each entry, so a sheet set directly through setStyleSheet() is also the one
    // restored by leaveEvent().
    m_normalStyleSheet = styleSheet();
    // An unset colour names itself "#000000": the text turns black.
    const QString textColor = hoverTextColor.isValid() ? hoverTextColor.name() : QStringLiteral("#000000");
    QString hover;
    if (hoverBackgroundColor.isValid())
        hover = QStringLiteral("color: %1;background-color: %2;").arg(textColor, hoverBackgroundColor.name());
    else
        hover = QStringLiteral("color:%1;").arg(textColor);
    // The hover colours are appended because a later declaration overrides an earlier one. For
    // this to parse, the normal sheet must be empty or a plain list of declarations ending in a
    // semicolon, such as "color:#333333;", without selector blocks.
    setStyleSheet(m_normalStyleSheet + hover);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(m_hoverUnderline);
    setFont(f);
    emit enterLabel();
}

void LabButton::leaveEvent(QEvent *)
{
    setStyleSheet(m_normalStyleSheet);
    setCursor(Qt::ArrowCursor);
    QFont f = font();
    f.setUnderline(false);
    setFont(f);
    emit leaveLabel();
}

// ---------------------------------------------------------------- TooltipLabel

TooltipLabel::TooltipLabel(QWidget *parent)
    : QLabel(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    // The timer repeats by default, so its handler stops it to make it fire once per message.
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_timer->stop();
        clear();
    });
}

void TooltipLabel::showMessage(const QString &text, bool isError)
{
    setStyleSheet(Styles::tip(isError));
    setText(text);
    // start() restarts a running timer, so each message gets its full second: one shown 600 ms
    // after another clears at 1600 ms, not at 1000.
    m_timer->start();
}

// ---------------------------------------------------------------- cvTitleWidget

cvTitleWidget::cvTitleWidget(int number, QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_badge = new QLabel(QString::number(number), this);
    m_badge->setObjectName(QStringLiteral("badgeLabel"));
    m_badge->setFixedSize(24, 24);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setStyleSheet(QStringLiteral("background-color:#0e7fde; color: #ffffff;"));
    m_badge->move(0, 0);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("captionLabel"));
    m_caption->setFixedWidth(24);
    m_caption->setWordWrap(true);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setStyleSheet(QStringLiteral("background-color:#ffffff;border:1px solid #969696;"));
    // bottom() is top + height - 1, here 23, so the caption's top border lies on the last pixel
    // row of the badge.
    m_caption->move(0, m_badge->geometry().bottom());
}

// Puts a line break between the characters, so "ABC" becomes three lines in the 24-pixel column.
// The language is read at the time of the call, so the smaller bold font for English is applied
// when a title is set, not when the language changes.
void cvTitleWidget::setTitle(const QString &text)
{
    QStringList characters;
    for (const QChar c : text)
        characters.append(QString(c));
    characters.removeAll(QString());
    m_caption->setText(characters.join(QLatin1Char('\n')));
    if (GlobalData::instance()->language == GlobalData::Language_English) {
        QFont f;
        f.setPointSize(8);
        f.setBold(true);
        m_caption->setFont(f);
    }
}

// Takes the height of the whole widget, of which the badge uses 24: a height of 100 leaves 76 for
// the caption. Values below the badge height are ignored, as the caption's height would become
// negative.
void cvTitleWidget::setTitleHeight(int height)
{
    if (height < m_badge->height())
        return;
    m_caption->setFixedHeight(height - 24);
    setFixedSize(m_badge->width(), height);
}
