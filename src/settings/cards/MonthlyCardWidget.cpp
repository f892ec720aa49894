/*
 * Paints one card tile and turns clicks on it into signals. setState() picks the picture and badge
 * text for a review state; the rest is painted from the hover flag, the public fields the page
 * writes and GlobalData's cardDeleteMode. The tile never changes the default card or deletes
 * anything itself: it emits a signal, and the page talks to the gateway and updates the tile.
 */
#include "MonthlyCardWidget.h"

#include "common/GlobalData.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {

const QColor kBlue(0x1c, 0x81, 0xdb);
// Picture and number line add up to 120 + 30 = 150, the kTileHeight the page gives each tile;
// change them together.
constexpr int kPictureHeight = 120;
constexpr int kNumberHeight = 30;
constexpr int kBadgeHeight = 25;
constexpr int kMarkSize = 24;

} // namespace

MonthlyCardWidget::MonthlyCardWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("monthlyCardTile"));
    setMouseTracking(true);
    // A card whose billingStatus the page does not know never gets a state of
    // its own; it shows from the start what leaving it would show.
    setState(m_reviewState);
}

// Keeps the value as given, also an unknown one, so reviewState() returns it although the rejected
// picture is shown. State 4 has no badge text.
void MonthlyCardWidget::setState(int state)
{
    QString picture;
    switch (state) {
    case 1:
        picture = QStringLiteral(":/images/settings/cardchecked.png");
        m_statusText = tr("已通过");
        break;
    case 3:
        picture = QStringLiteral(":/images/settings/cardchecking.png");
        m_statusText = tr("审核中");
        break;
    case 4:
        picture = QStringLiteral(":/images/settings/carddel.png");
        m_statusText.clear();
        break;
    case 2:
    default:
        picture = QStringLiteral(":/images/settings/cardcheckfail.png");
        m_statusText = tr("未通过");
        break;
    }
    m_statePicture = QPixmap(picture);
    m_deleteMark = QPixmap(QStringLiteral(":/images/settings/coloection.png"));
    m_reviewState = state;
    update();
}

bool MonthlyCardWidget::approved() const
{
    return m_reviewState == 1;
}

bool MonthlyCardWidget::rejected() const
{
    // Every state but approved, under review and deleted shows as rejected.
    return m_reviewState != 1 && m_reviewState != 3 && m_reviewState != 4;
}

void MonthlyCardWidget::setCardNumber(const QString &number)
{
    m_cardNumber = number;
    update();
}

QString MonthlyCardWidget::bandText() const
{
    QString band;
    if (rejected())
        band = reason;
    if (m_hovered && !isDefault && approved()
        && !GlobalData::instance()->cardDeleteMode)
        band = tr("设为默认");
    // Tested last, so it wins: a rejected card that is also the default shows "默认" instead of its
    // reason.
    if (isDefault)
        band = tr("默认");
    return band;
}

void MonthlyCardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const int w = width();
    const int h = height();

    if (!m_statePicture.isNull())
        painter.drawPixmap(QRect(0, 0, w, kPictureHeight), m_statePicture);

    if (deleteMode && !m_deleteMark.isNull())
        painter.drawPixmap(QRect(w - 20, 0, kMarkSize, kMarkSize), m_deleteMark);

    if (!m_statusText.isEmpty() || !m_statePicture.isNull()) {
        const QFontMetrics metrics(font());
        const QRect badge(0, 0, metrics.horizontalAdvance(m_statusText) + 10, kBadgeHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBlue);
        painter.drawRect(badge);
        painter.setPen(Qt::white);
        painter.drawText(badge.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_statusText);
    }

    const QString band = bandText();
    // Repeats the conditions of bandText() instead of testing the text, so a rejected card without
    // a remark still gets an empty strip. Keep both in step.
    const bool showBand = rejected() || isDefault
                          || (m_hovered && approved()
                              && !GlobalData::instance()->cardDeleteMode);
    if (showBand) {
        // At a height of 150 the strip covers y 95 to 119, the lower part of the picture, and ends
        // just above the number line.
        const QRect strip(0, h - 55, w, 24);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBlue);
        painter.drawRect(strip);
        painter.setPen(Qt::white);
        painter.drawText(strip, Qt::AlignCenter, band);
    }

    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(QRect(0, h - kNumberHeight, w, kNumberHeight), Qt::AlignCenter, m_cardNumber);

    // A QWidget subclass with its own paintEvent must draw PE_Widget itself for style sheets to
    // affect it.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void MonthlyCardWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && approved() && !isDefault
        && !GlobalData::instance()->cardDeleteMode)
        emit defaultClicked();
    if (deleteMode)
        emit deleteCard();
    // The page's slots run inside the emits above, message boxes included, and may retire this
    // tile. It must still exist for the lines below, which is why those slots hold a
    // TileHandlerScope.
    update();
    QWidget::mousePressEvent(event);
}

void MonthlyCardWidget::enterEvent(QEvent *event)
{
    m_rememberedState = m_reviewState;
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void MonthlyCardWidget::leaveEvent(QEvent *event)
{
    m_hovered = false;
    // Goes back to the state remembered on entering; the repaint in setState() also removes the
    // hover band.
    setState(m_rememberedState);
    QWidget::leaveEvent(event);
}
