/*
 * Runs a table header whose logical section 0 is a check box and whose kOperationSection shows a
 * fixed caption. A press on section 0 flips the state, repaints the section and emits checkStatus;
 * setChecked does so from code when the value differs. Signals of the base class, connected in the
 * constructor, undo a move to the front and widen sections when the sort arrow changes place.
 * titleWidth is the common measure for all widening and follows the way the header paints a title.
 */
#include "OrderHeaderView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

#include <cmath>

void drawCheckPicture(QPainter *painter, const QRect &rect, const QIcon &icon, bool enabled,
                      bool checked, const QWidget *widget)
{
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton option;
    option.state = checked ? QStyle::State_On : QStyle::State_Off;
    if (enabled)
        option.state |= QStyle::State_Enabled;
    // Only the size of this rectangle is used; the position is worked out next. In a rect from 0
    // with width 32, an indicator 14 wide starts at 0 + 16 - 7 = 9.
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &option, widget);
    option.rect = QRect(rect.left() + rect.width() / 2 - indicator.width() / 2,
                        rect.top() + rect.height() / 2 - indicator.height() / 2, indicator.width(),
                        indicator.height());
    option.icon = icon;
    option.iconSize = QSize(20, 20);
    // Drawing just the label of a push button gives the icon without a button frame.
    style->drawControl(QStyle::CE_PushButtonLabel, &option, painter, widget);
}

OrderHeaderView::OrderHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    setSectionsClickable(true);
    // titleWidth depends on this font and padding, which take effect once the header is polished.
    setStyleSheet(QStringLiteral(
        "QHeaderView::section{background-color: #eaeaea;border: 0px solid white;color: black;"
        "min-height: 40px;min-width:32px;padding-left:5px;}"
        "QHeaderView{background-color: #eaeaea;font: bold 12px;}"));
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_checkedPicture.load(QStringLiteral(":/show_setting/show_setting/check.png"));
    m_uncheckedPicture.load(QStringLiteral(":/show_setting/show_setting/uncheck.png"));
    connect(this, &QHeaderView::sectionMoved, this, &OrderHeaderView::keepSelectionColumnFirst);
    connect(this, &QHeaderView::sortIndicatorChanged, this, &OrderHeaderView::fitSortedSections);
}

// The sort arrow takes room from the title of the section it stands in: a
// newly sorted section is widened to hold both, and so is the one sorted
// before, should it be narrower than its title.
void OrderHeaderView::fitSortedSections(int section)
{
    // Both values are updated before the model test, so the next call knows the section that loses
    // the arrow even if this one returns early.
    const int previous = m_sortedSection;
    m_sortedSection = section;
    if (!model())
        return;
    for (const int fitted : {section, previous}) {
        // Leaves out -1 (nothing sorted before), the check box in section 0 and the fixed caption,
        // whose widths do not follow a model title.
        if (fitted <= 0 || fitted >= count() || fitted == kOperationSection
            || isSectionHidden(fitted))
            continue;
        const int needed = titleWidth(fitted);
        if (sectionSize(fitted) < needed)
            resizeSection(fitted, needed);
    }
}

// Puts a section dropped at the front back where it came from: dragging visual 3 to 0 turns A B C
// D into D A B C, and moveSection(0, 3) restores A B C D. That move emits sectionMoved again, but
// with 3 as the new index, so it ends there. Section 0 cannot be dragged away, as mousePressEvent
// keeps its presses from the base class.
void OrderHeaderView::keepSelectionColumnFirst(int, int oldVisualIndex, int newVisualIndex)
{
    if (newVisualIndex == 0)
        moveSection(0, oldVisualIndex);
}

void OrderHeaderView::setChecked(bool checked)
{
    // An unchanged value emits nothing, so a receiver of checkStatus may call back with the same
    // value without a loop.
    if (!isEnabled() || checked == m_checked)
        return;
    m_checked = checked;
    updateSection(0);
    emit checkStatus(m_checked);
}

void OrderHeaderView::mousePressEvent(QMouseEvent *event)
{
    if (isEnabled() && logicalIndexAt(event->pos()) == 0) {
        m_checked = !m_checked;
        updateSection(0);
        emit checkStatus(m_checked);
        // The base class does not see this press, so it neither sorts by the check box column nor
        // starts to drag it.
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void OrderHeaderView::paintSeparator(QPainter *painter, const QRect &rect) const
{
    painter->save();
    painter->setPen(QColor(Qt::lightGray));
    // In a rect from 0 with height 40, bottom() is 39 and the line runs from 12 to 28.
    painter->drawLine(rect.left(), rect.top() + 12, rect.left(), rect.bottom() - 11);
    painter->restore();
}

// Needs a model; the fitting methods here test for one before they call.
int OrderHeaderView::titleWidth(int section) const
{
    // As the header paints a title: the style's label rectangle of the
    // section (the style sheet's padding taken off), less the header's
    // margins and the sort arrow, must hold the title's exact width; a title
    // a fraction of a pixel wider than that is shortened with an ellipsis.
    // The style sheet's font counts once the header is polished.
    const_cast<OrderHeaderView *>(this)->ensurePolished();
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = section;
    // A trial width, wide enough that the label rectangle shows what the style takes off. If the
    // label is 990 wide, 10 are lost; a title of 80.3 and a margin of 8 then need 81 + 10 + 8 =
    // 99.
    option.rect = QRect(0, 0, 1000, qMax(height(), 40));
    option.text = model()->headerData(section, orientation()).toString();
    const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == section;
    if (sorted)
        option.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                          : QStyleOptionHeader::SortUp;
    const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    if (sorted && (style()->styleHint(QStyle::SH_Header_ArrowAlignment, nullptr, this) & Qt::AlignVCenter))
        margin += style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this);
    const qreal text = QFontMetricsF(font()).horizontalAdvance(option.text);
    return int(std::ceil(text)) + (option.rect.width() - label.width()) + margin;
}

void OrderHeaderView::fitSectionsToTitles()
{
    if (!model())
        return;
    // Starts at 1 because section 0 shows a picture instead of a title.
    for (int section = 1; section < count(); ++section) {
        if (section == kOperationSection || isSectionHidden(section))
            continue;
        const int needed = titleWidth(section);
        if (sectionSize(section) < needed)
            resizeSection(section, needed);
    }
}

void OrderHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (logicalIndex == 0) {
        const QIcon icon(m_checked ? m_checkedPicture : m_uncheckedPicture);
        drawCheckPicture(painter, rect, icon, isEnabled(), m_checked, this);
        return;
    }
    if (logicalIndex == kOperationSection) {
        style()->drawItemText(painter, rect, Qt::AlignCenter, palette(), isEnabled(), tr("操作"),
                            QPalette::NoRole);
        paintSeparator(painter, rect);
        return;
    }
    // Painter changes made by the base class must not reach the separator, which is drawn last so
    // that the section's background does not cover it.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    paintSeparator(painter, rect);
}
