/*
 * Draws check pictures, small text buttons and a link word straight into table cells and turns
 * mouse and key events on them into signals or model changes, without a widget per cell. In
 * paint() the cell is first drawn without its focus frame, then the delegate adds its own content
 * on top. In editorEvent() the view hands over the event, the delegate tests the column and, for
 * buttons, the position, then emits its signal or toggles the user-role value through setData().
 * Columns, callbacks and optional models are set by the owner beforehand; paint() and
 * editorEvent() look them up on each call.
 */
#include "ItemDelegates.h"

#include "OrderHeaderView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace {

// Shared by both check delegates as their initial icons; the icon members are public, so an owner
// can replace them per delegate.
const char kCheckedPicture[] = ":/show_setting/show_setting/check.png";
const char kUncheckedPicture[] = ":/show_setting/show_setting/uncheck.png";

// Draws the standard cell with the focus flag removed from a copy of the option, so no focus frame
// surrounds the added content. The call names QStyledItemDelegate::paint explicitly to bypass
// virtual dispatch: a plain paint() would land in the override that called this helper and recurse
// without end.
void paintWithoutFocus(const QStyledItemDelegate *delegate, QPainter *painter,
                       const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    delegate->QStyledItemDelegate::paint(painter, plain, index);
}

// Guards the casts to QMouseEvent in the editorEvent() methods: key events arrive there too and
// have no position. A type added here must really be delivered as a QMouseEvent.
bool isMouseEvent(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------- btn_list_delegate

btn_list_delegate::btn_list_delegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// The entries are allocated with new in addColumnButtons() and belong to this delegate. They are
// not QObjects, so no parent deletes them.
btn_list_delegate::~btn_list_delegate()
{
    qDeleteAll(m_columns);
}

// The plain button gets index 0 and "second" index 1 in click_bt_index. The plain one has toggles
// false and the same text twice, so its caption stays the same whatever the row's state.
void btn_list_delegate::addColumnButtons(int column, const QString &text, const DelegateButton &second)
{
    addColumnButtons(column, QVector<DelegateButton>{{false, text, text}, second});
}

void btn_list_delegate::addColumnButtons(int column, const QString &text)
{
    addColumnButtons(column, QVector<DelegateButton>{{false, text, text}});
}

// Entries are appended without looking for an earlier one of the same column. As columnEntry()
// returns the first match, the first registration of a column is the one in effect.
void btn_list_delegate::addColumnButtons(int column, const QVector<DelegateButton> &buttons)
{
    auto *entry = new DelegateColumn;
    entry->column = column;
    entry->buttons = buttons;
    m_columns.append(entry);
}

// Null means the column is not served: paint() then leaves the standard cell as it is and
// editorEvent() declines the event. A returned pointer stays owned by m_columns.
const DelegateColumn *btn_list_delegate::columnEntry(int column) const
{
    for (const DelegateColumn *entry : m_columns) {
        if (entry->column == column)
            return entry;
    }
    return nullptr;
}

// Lays the buttons out side by side as one centred group, 15 pixels apart. Both paint() and
// editorEvent() take their rectangles from here, so what is drawn and what reacts cannot drift
// apart. Example: a cell at left 100, 200 wide, with buttons 55 and 45 wide has total 100, so the
// first starts at 100 + (200 - 100 - 15) / 2 = 142 and the second at 142 + 55 + 15 = 212.
QVector<QRect> btn_list_delegate::buttonRects(const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    QVector<QRect> rects;
    const DelegateColumn *entry = columnEntry(index.column());
    // An entry with no buttons has to leave here as well, because sizes.first() below needs at
    // least one element.
    if (!entry || entry->buttons.isEmpty())
        return rects;
    // Each button is as wide as the longer of its two captions, so it keeps
    // its width when the caption switches.
    QVector<QSize> sizes;
    int total = 0;
    for (const DelegateButton &button : entry->buttons) {
        // Length is compared in characters, not pixels; on a tie the normal caption is measured.
        const QString &longer = button.alternateText.size() > button.text.size()
                                    ? button.alternateText
                                    : button.text;
        const QRect bounds = option.fontMetrics.boundingRect(longer);
        // The extra 15 and 5 pixels are padding shared by both sides of the text.
        sizes.append(QSize(bounds.width() + 15, bounds.height() + 5));
        total += sizes.last().width();
    }
    const QRect cell = option.rect;
    const int n = sizes.size();
    int left = cell.left() + (cell.width() - total - 15 * (n - 1)) / 2;
    // The height of the first button sets the top edge for the whole row.
    const int top = cell.top() + (cell.height() - sizes.first().height()) / 2;
    for (const QSize &size : qAsConst(sizes)) {
        rects.append(QRect(QPoint(left, top), size));
        left += size.width() + 15;
    }
    return rects;
}

void btn_list_delegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    paintWithoutFocus(this, painter, option, index);
    const DelegateColumn *entry = columnEntry(index.column());
    if (!entry)
        return;

    painter->save();
    painter->setPen(QColor(180, 180, 180));
    // buttonRects() measures with the metrics of the option, so the text has to be drawn in the
    // option's font to fit its box.
    painter->setFont(option.font);
    QPoint pointer;
    bool hasPointer = false;
    // The pointer is needed in the coordinates of the surface being painted. When the cell is
    // rendered to something other than a widget, such as a pixmap, the cast gives null and no
    // button is drawn as hovered.
    if (auto *widget = dynamic_cast<QWidget *>(painter->device())) {
        pointer = widget->mapFromGlobal(QCursor::pos());
        hasPointer = true;
    }

    const QVector<QRect> rects = buttonRects(option, index);
    // The switched state is per index, but it affects just those buttons that have toggles set.
    // With it true, a plain button next to a toggling one keeps its caption and gets no blue fill.
    const bool switched = index.data(Qt::UserRole + 1).toBool();
    m_lastRects.clear();
    for (int i = 0; i < rects.size(); ++i) {
        const DelegateButton &button = entry->buttons.at(i);
        const QRect &rect = rects.at(i);
        const bool alternate = button.toggles && switched;
        const QBrush previous = painter->brush();
        // Hover is tested first, so a switched button under the pointer turns grey but still shows
        // its alternate caption.
        if (hasPointer && rect.contains(pointer))
            painter->setBrush(QColor(Qt::gray));
        else if (alternate)
            painter->setBrush(QColor(29, 129, 217));
        else
            painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(rect, 3, 3);
        painter->drawText(rect, Qt::AlignCenter, alternate ? button.alternateText : button.text);
        painter->setBrush(previous);
        m_lastRects.append(rect);
    }
    painter->restore();
}

// Reports a click when the mouse button is released over a button. Other mouse events over a
// button also return true, which marks them as handled and keeps the view from opening an editor
// for them; events beside the buttons return false and get the view's normal treatment.
bool btn_list_delegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (!columnEntry(index.column()))
        return false;
    // Takes one cursor off the application's override stack; with an empty stack this does
    // nothing. It runs before the event type is tested, so key events reach it too.
    QApplication::restoreOverrideCursor();
    if (!isMouseEvent(event))
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    m_lastPos = mouse->pos();

    // The event position and option.rect are both in viewport coordinates, so they can be compared
    // without mapping.
    const QVector<QRect> rects = buttonRects(option, index);
    int hit = -1;
    for (int i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(m_lastPos)) {
            hit = i;
            break;
        }
    }
    if (hit < 0)
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        // With a function that computes page x page size + row, row 3 of page 2 with 20 rows per
        // page is reported as 2 x 20 + 3 = 43.
        const int row = absoluteRow ? absoluteRow(index) : index.row();
        emit click_bt_index(hit, row, index.column());
    }
    return true;
}

// ---------------------------------------------------------------- ButtonDelegate

ButtonDelegate::ButtonDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// With the default size, a cell at left 0 and 300 wide gives a box from x = 140. The text is
// left-aligned in it, so the word starts 40 pixels into the hit box, which covers 100 to 199. Keep
// the two in step when changing the offset or buttonWidth.
QRect ButtonDelegate::buttonRect(const QRect &cell) const
{
    return QRect(cell.left() + (cell.width() - buttonWidth) / 2 + 40,
                 cell.top() + (cell.height() - buttonHeight) / 2, buttonWidth, buttonHeight);
}

QRect ButtonDelegate::hitRect(const QRect &cell) const
{
    return QRect(cell.left() + (cell.width() - buttonWidth) / 2,
                 cell.top() + (cell.height() - buttonHeight) / 2, buttonWidth, buttonHeight);
}

void ButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    paintWithoutFocus(this, painter, option, index);
    if (index.column() != column)
        return;
    // The display text of column 1 decides whether the row gets the word; rows where it is empty
    // show the bare cell.
    if (index.sibling(index.row(), 1).data(Qt::DisplayRole).toString().isEmpty())
        return;
    painter->save();
    painter->setPen(QColor(QStringLiteral("#0e7fdf")));
    // A default QFont is the application font, so a font set on the item or view does not change
    // the word.
    painter->setFont(QFont());
    painter->drawText(buttonRect(option.rect), Qt::AlignLeft | Qt::AlignTop, tr("编辑"));
    painter->restore();
}

bool ButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (index.column() != column)
        return false;
    QApplication::restoreOverrideCursor();
    if (!isMouseEvent(event))
        return false;
    lastPos = static_cast<QMouseEvent *>(event)->pos();
    if (!hitRect(option.rect).contains(lastPos))
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        // The row is made current before the signal, so a slot that asks the view for its current
        // index gets the clicked one. NoUpdate moves the current index and leaves the selection
        // untouched. Without a view the signal is still emitted.
        if (view && view->selectionModel())
            view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        emit clicked(index);
    }
    return true;
}

// ---------------------------------------------------------------- checkbox_delegate

checkbox_delegate::checkbox_delegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , checkedIcon(QString::fromLatin1(kCheckedPicture))
    , uncheckedIcon(QString::fromLatin1(kUncheckedPicture))
{
}

// Registration decides which columns editorEvent() handles itself. The title is ignored, and the
// picture is painted in column 0 whatever is registered.
void checkbox_delegate::addColumn(int column, const QString &)
{
    DelegateColumn entry;
    entry.column = column;
    columns.append(entry);
}

bool checkbox_delegate::servesColumn(int column) const
{
    for (const DelegateColumn &entry : columns) {
        if (entry.column == column)
            return true;
    }
    return false;
}

// The SQL model takes precedence over the index's own data. A non-zero "is_select" counts as
// checked; a null or absent field converts to 0 and a missing user-role value to false, so both
// read as unchecked.
bool checkbox_delegate::isChecked(const QModelIndex &index) const
{
    if (sqlModel)
        return sqlModel->record(index.row()).value(QStringLiteral("is_select")).toInt() != 0;
    return index.data(Qt::UserRole).toBool();
}

void checkbox_delegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    paintWithoutFocus(this, painter, option, index);
    if (index.column() != 0)
        return;
    const bool checked = isChecked(index);
    drawCheckPicture(painter, option.rect, checked ? checkedIcon : uncheckedIcon, true, checked,
                     option.widget);
}

// Toggles on the press, not the release, and emits clicked() after setData(), so a slot reading
// the model sees the new value. Space and Select toggle too, but return the result of setData()
// and emit nothing. Columns that were not registered keep the standard behaviour.
bool checkbox_delegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (!servesColumn(index.column()))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Like a check box: a double click arrives as a press and a
        // double-click, toggles twice and ends as it was.
        model->setData(index, !index.data(Qt::UserRole).toBool(), Qt::UserRole);
        emit clicked(index);
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Select)
            return model->setData(index, !index.data(Qt::UserRole).toBool(), Qt::UserRole);
        return false;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- CheckBoxDelegate

CheckBoxDelegate::CheckBoxDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , checkedIcon(QString::fromLatin1(kCheckedPicture))
    , uncheckedIcon(QString::fromLatin1(kUncheckedPicture))
{
}

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    if (!rowChecked)
        return;
    if (index.column() != 0) {
        paintWithoutFocus(this, painter, option, index);
        return;
    }
    // The cell's background only: the model's text of the check column (the
    // stored check value) stays under the picture unpainted.
    QStyleOptionViewItem plain(option);
    // This fills the copy from the model, text included, so it has to run before the text is
    // cleared; afterwards it would put the stored value back.
    initStyleOption(&plain, index);
    plain.state &= ~QStyle::State_HasFocus;
    plain.text.clear();
    plain.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
    const bool checked = rowChecked(index.row());
    drawCheckPicture(painter, option.rect, checked ? checkedIcon : uncheckedIcon, true, checked,
                     option.widget);
}

// Without an editor for column 0 the view cannot open a text field over the picture; the check
// value changes through editorEvent() instead.
QWidget *CheckBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    if (index.column() == 0)
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

// Toggles on the release of the left button, so a press alone changes nothing and is left to the
// view. The value flipped is the user-role one, while paint() asks rowChecked: the picture follows
// when the model's setData() updates what rowChecked reads. clicked() comes after the change.
bool CheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (index.column() != 0)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        model->setData(index, !index.data(Qt::UserRole).toBool(), Qt::UserRole);
        emit clicked(index);
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Select)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        return false;
    }
    default:
        return false;
    }
}
