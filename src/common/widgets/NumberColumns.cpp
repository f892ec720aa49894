/*
 * Measures texts in the font and style of a live widget and turns them into widths for table
 * columns and line edits. For a table, the text comes either from a sample built for the column's
 * kind or from the widest of given texts; cellWidth adds what the style needs around it, and
 * widenTo enlarges the section if the cell or the title asks for more. Line edits go their own
 * way, through a frame option handed to the style. Style sheets can change fonts, so widgets are
 * polished before they are measured.
 */
#include "NumberColumns.h"

#include "HeaderFit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace NumberColumns {

QString sample(Kind kind, const QFontMetrics &metrics)
{
    QChar digit = QLatin1Char('0');
    // The test is strict, so "0" stays the digit in a font whose digits are all equally wide.
    for (char c = '1'; c <= '9'; ++c)
        if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(digit))
            digit = QLatin1Char(c);
    // The digits of a time, as the lists show it.
    const auto time = [digit](const char *format) {
        QString text = QString::fromLatin1(format);
        // Separators keep their own width: with "0" as the widest digit, "yyyy-MM-dd hh:mm"
        // becomes "0000-00-00 00:00".
        for (QChar &c : text)
            if (c.isLetter())
                c = digit;
        return text;
    };
    switch (kind) {
    case Phone: {
        // Blanks, "-" and "/" are narrower than a digit; "+" comes first.
        const QChar plus = QLatin1Char('+');
        const QChar first =
            metrics.horizontalAdvance(plus) > metrics.horizontalAdvance(digit) ? plus : digit;
        return first + QString(kPhoneLength - 1, digit);
    }
    case DateTime:
        return time("yyyy-MM-dd hh:mm:ss");
    case DateTimeMillis:
        return time("yyyy-MM-dd hh:mm:ss.zzz");
    case DateTimeMinutes:
        return time("yyyy-MM-dd hh:mm");
    case CardNumber:
        return QString(kCardLength, digit);
    // Both waybill kinds share the return below the switch, 2 letters and 13 digits. The mark is
    // no part of the text; widen has cellWidth add room for it.
    case Waybill:
    case MarkedWaybill:
        break;
    }
    return QStringLiteral("KX") + QString(13, digit);
}

int cellWidth(const QTableView *view, const QString &text, bool icon)
{
    // The style sheet's font counts once the view is polished. The item's
    // size as the style lays out a line of text (its margins on both sides),
    // and the grid line the view takes off each cell.
    const_cast<QTableView *>(view)->ensurePolished();
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    // The style counts the text only with this flag set, as it counts the icon only with
    // HasDecoration.
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.textElideMode = view->textElideMode();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (icon) {
        // As the view sizes the icons of its items.
        const int side = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationPosition = QStyleOptionViewItem::Left;
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(side, side);
    }
    const QSize size =
        view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view);
    return size.width() + (view->showGrid() ? 1 : 0);
}

namespace {

// Whether the column's width is the view's to set: shown, and not sized by
// the header itself (stretch, resize to contents).
bool ownWidth(const QHeaderView *header, int column)
{
    // The range test comes first, so a column number outside the header is skipped before the
    // header is asked about it.
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return false;
    const QHeaderView::ResizeMode mode = header->sectionResizeMode(column);
    return mode != QHeaderView::Stretch && mode != QHeaderView::ResizeToContents;
}

// Only enlarges: with 120 wanted, a section of 100 grows to 120 and one of 150 stays. A cell of 0
// leaves the decision to the title.
void widenTo(QHeaderView *header, int column, int cell)
{
    const int wanted = qMax(cell, HeaderFit::titleWidth(header, column));
    if (header->sectionSize(column) < wanted)
        header->resizeSection(column, wanted);
}

} // namespace

void widen(QTableView *view, const QMap<int, Kind> &columns)
{
    // A null view gives a null header, so the test below covers both.
    QHeaderView *header = view ? view->horizontalHeader() : nullptr;
    if (!header || !view->model())
        return;
    view->ensurePolished();
    // The metrics are a copy that would not follow a later font change, so the view has to be
    // polished before this line.
    const QFontMetrics metrics = view->fontMetrics();
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
        if (ownWidth(header, it.key()))
            widenTo(header, it.key(),
                    cellWidth(view, sample(it.value(), metrics), it.value() == MarkedWaybill));
}

void widenToTexts(QTableView *view, int column, const QStringList &texts, int maxLength)
{
    QHeaderView *header = view ? view->horizontalHeader() : nullptr;
    if (!header || !view->model() || !ownWidth(header, column))
        return;
    view->ensurePolished();
    const QFontMetrics metrics = view->fontMetrics();
    QString widest;
    // Starting below 0 lets an empty text, with advance 0, still count as a text. A value still
    // negative after the loop means the list was empty, and then only the title sets the width.
    int widestAdvance = -1;
    for (const QString &text : texts) {
        // Cut before measuring: with maxLength 64, a text of 70 characters counts with its first
        // 64 only.
        const QString shown = maxLength > 0 ? text.left(maxLength) : text;
        const int advance = metrics.horizontalAdvance(shown);
        if (advance > widestAdvance) {
            widest = shown;
            widestAdvance = advance;
        }
    }
    widenTo(header, column, widestAdvance < 0 ? 0 : cellWidth(view, widest));
}

QStyleOptionFrame lineEditFrameOption(const QLineEdit *edit)
{
    const_cast<QLineEdit *>(edit)->ensurePolished();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                         : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

int lineEditWidth(const QLineEdit *edit, const QString &text)
{
    // The style sheet's font and border count once the edit is polished.
    const_cast<QLineEdit *>(edit)->ensurePolished();
    const QMargins textMargins = edit->textMargins();
    const QMargins contents = edit->contentsMargins();
    const QFontMetrics metrics = edit->fontMetrics();
    // The size the style is asked to put its frame around. A text 100 pixels wide in an edit
    // without margins gives 100 + 2 * 2 = 104.
    const QSize inner(metrics.horizontalAdvance(text) + 2 * 2 + textMargins.left()
                          + textMargins.right() + contents.left() + contents.right(),
                      metrics.height());
    QStyleOptionFrame option = lineEditFrameOption(edit);
    int width = 0;
    for (const bool focus : {false, true}) {
        // initFrom takes over the focus the edit has at the moment, so the flag is set outright in
        // both rounds; the result is the same whether or not the edit has the focus.
        option.state.setFlag(QStyle::State_HasFocus, focus);
        width = qMax(
            width,
            edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, inner, edit).width());
    }
    return width;
}

} // namespace NumberColumns
