/*
 * Holds the common working of the mapping grids, in which each row pairs an order field with a
 * chooser for an Excel column and an editor for a default value. A subclass calls buildGrid first,
 * then setupCardRow for its card field. loadTemplate binds the rows to the entries of a mapping,
 * and saveTemplate writes the rows back into those same entries. A click on a chooser opens a
 * popup over m_columns, whose result chooseColumn applies. The rows keep plain pointers into the
 * bound mapping, so it must outlive the binding or be released with unbind.
 */
#include "QKXTemplateImport.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "ImportTemplateRecords.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/TabAndPopup.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "database/HsrRecords.h"

namespace {

// The empty first entry stands for no choice. A slot's position here is also its combo index,
// which setValue relies on.
const QStringList kTimeSlots{
    "", "09:00-11:00", "11:00-13:00", "13:00-15:00", "15:00-17:00", "17:00-19:00", "19:00-21:00"};

// The value an item stands for where its text is translated.
constexpr int kStoredTextRole = Qt::UserRole + 1;

} // namespace

// ---------------------------------------------------------------- union_edit_box

union_edit_box::union_edit_box(int kind) : m_kind(kind)
{
    // Kind 3 is the only line edit; the others are combo boxes. Kinds 0 and 4 start empty, and the
    // owner of the grid fills them through combo().
    if (kind == 3) {
        m_widget = new QLineEdit;
        return;
    }
    auto *box = new BaseComboBox;
    m_widget = box;
    if (kind == 1) {
        // Shown in the interface language; the template keeps Y or N.
        box->addItem(tr("是"));
        box->setItemData(0, QStringLiteral("Y"), kStoredTextRole);
        box->addItem(tr("否"));
        box->setItemData(1, QStringLiteral("N"), kStoredTextRole);
        // "N" is preselected, so a yes/no field has a value from the start.
        box->setCurrentIndex(1);
    } else if (kind == 2) {
        box->addItems(kTimeSlots);
    } else if (kind == 5) {
        // Shown in the interface language; the template keeps the name.
        box->addItem(QString());
        for (const char *zone :
             {QT_TR_NOOP("冷藏"), QT_TR_NOOP("常温"), QT_TR_NOOP("冷冻")}) {
            box->addItem(tr(zone));
            box->setItemData(box->count() - 1, QString::fromUtf8(zone), kStoredTextRole);
        }
    }
}

union_edit_box::~union_edit_box()
{
    // Parented widgets go with the grid; a widget never placed goes here.
    if (m_widget && !m_widget->parent())
        delete m_widget;
}

// Null for every kind but 3; combo() is the counterpart and null for kind 3. Callers use this to
// tell the two apart.
QLineEdit *union_edit_box::lineEdit() const
{
    return qobject_cast<QLineEdit *>(m_widget);
}

QComboBox *union_edit_box::combo() const
{
    return qobject_cast<QComboBox *>(m_widget);
}

// Returns the text that goes into the template, independent of the interface language: the item
// data for kind 0, Y or N for kind 1, and otherwise the stored text of the item or, where it has
// none, the text shown.
QString union_edit_box::value() const
{
    if (QLineEdit *edit = lineEdit())
        return edit->text();
    QComboBox *box = combo();
    if (!box)
        return QString();
    switch (m_kind) {
    case 0: {
        const QVariant data = box->currentData(Qt::UserRole);
        // Only an integer -1 marks a blank item. Other data, including the integer 0, is returned
        // as text.
        if (!data.isValid() || (data.type() == QVariant::Int && data.toInt() == -1))
            return QString();
        return data.toString();
    }
    case 1:
        return box->currentData(kStoredTextRole).toString() == QLatin1String("Y")
                   ? QStringLiteral("Y")
                   : QStringLiteral("N");
    default: {
        // Kind 5 items carry their untranslated name here. Time slots, card numbers and the blank
        // item have no such data, so their visible text counts.
        const QVariant stored = box->currentData(kStoredTextRole);
        return stored.isValid() ? stored.toString() : box->currentText();
    }
    }
}

// The reverse of value(). A list that does not contain the value keeps its selection, so the items
// must be in place before the value is set.
void union_edit_box::setValue(const QString &value)
{
    if (QLineEdit *edit = lineEdit()) {
        edit->setText(value);
        return;
    }
    QComboBox *box = combo();
    if (!box)
        return;
    switch (m_kind) {
    case 0:
        for (int i = 0; i < box->count(); ++i) {
            // Compared as text, so an item with the integer 3 as data matches a stored "3".
            if (box->itemData(i, Qt::UserRole).toString() == value) {
                box->setCurrentIndex(i);
                return;
            }
        }
        return;
    case 1:
        // Whatever is not exactly "Y", an empty text included, selects no.
        box->setCurrentIndex(value == QLatin1String("Y") ? 0 : 1);
        return;
    case 2:
        // For example "11:00-13:00" is at position 2 and selects item 2; an empty value changes
        // nothing.
        if (kTimeSlots.contains(value) && !value.isEmpty())
            box->setCurrentIndex(kTimeSlots.indexOf(value));
        return;
    case 4:
        box->setCurrentText(value);
        return;
    default: {
        // The stored name is tried first, then the visible text. An empty value skips the first
        // search and finds the blank item at index 0 by its text.
        int index = value.isEmpty() ? -1 : box->findData(value, kStoredTextRole);
        if (index < 0)
            index = box->findText(value);
        if (index >= 0)
            box->setCurrentIndex(index);
        return;
    }
    }
}

// ---------------------------------------------------------------- widget_bt_popup_lists_ex

widget_bt_popup_lists_ex::widget_bt_popup_lists_ex(QWidget *parent) : QDialog(parent)
{
    // As a Qt::Popup the dialog closes on a click outside it, which ends exec() without a choice.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_area = new QScrollArea(this);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{background:#FFFFFF;border-left:1px solid #d7d7d7;}"
                       "QScrollBar::handle:vertical{background:#dbdbdb;}"));
    m_list = new widget_bt_popup_lists;
    // Turns the list into an ordinary child widget, so that it can sit inside the scroll area
    // instead of being a window of its own.
    m_list->setWindowFlags(Qt::Widget);
    m_list->setMinimumHeight(50);
    m_list->buttonWidth = 150;
    m_list->buttonHeight = 30;
    m_list->columns = 6;
    m_area->setWidget(m_list);
    layout->addWidget(m_area);
    connect(m_list, &widget_bt_popup_lists::clicked, this, &QDialog::accept);
}

widget_bt_popup_lists_ex::~widget_bt_popup_lists_ex() = default;

// Copies title and mark of each column in the given order, so a position in the popup is also a
// position in m_columns. A null argument gives an empty list.
void widget_bt_popup_lists_ex::setItems(QVector<sExcelColumn *> *columns)
{
    m_items.clear();
    if (columns)
        for (const sExcelColumn *column : *columns)
            m_items.append(qMakePair(column->title, column->used));
    QList<PopupListItem *> items;
    // Pointers are taken only after m_items is complete, since a further append could move the
    // elements. They stay valid until the next call.
    for (auto &item : m_items)
        items << &item;
    m_list->setItems(items);
    resize(m_list->width() + 20, m_list->height());
}

// Compares addresses, not titles, so two columns with the same title remain distinct. Gives -1 if
// the list's chosen item is none of these.
int widget_bt_popup_lists_ex::chosenPosition() const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_list->chosenItem == &m_items.at(i))
            return i;
    return -1;
}

void widget_bt_popup_lists_ex::resizeEvent(QResizeEvent *event)
{
    m_area->resize(width(), m_list->height());
    QDialog::resizeEvent(event);
}

// ---------------------------------------------------------------- QKXTemplateImport

QKXTemplateImport::QKXTemplateImport(DatabaseOperator *database, QWidget *parent)
    : QWidget(parent), m_database(database)
{
}

// The rows go while the child widgets are still alive: union_edit_box looks at its widget's
// parent, and that widget is deleted only later, by the QWidget destructor.
QKXTemplateImport::~QKXTemplateImport()
{
    qDeleteAll(m_columns);
    qDeleteAll(m_rows);
}

QString QKXTemplateImport::comboStyle(bool readOnly) const
{
    return QStringLiteral(
               " QComboBox { border: 1px solid #e5e5e5; padding-left: 6px; min-width: 6em; } QComboBox:editable "
               "{ background: %1; } QComboBox { background: %1; } QComboBox::drop-down { width: 15px; border: "
               "none; } QComboBox::down-arrow { image: url(:/images/main/downArrow.png); }")
        .arg(readOnly ? QStringLiteral("#BBBBBB") : QStringLiteral("white"));
}

// Creates one row per field, in the order of the groups. Grid row 0 holds the headings, so field n
// stands in grid row n + 1, and its index in m_rows is the field index used everywhere else.
void QKXTemplateImport::buildGrid(const QVector<Group> &groups)
{
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(8, 5, 8, 2);
    m_layout->setHorizontalSpacing(15);
    m_layout->setVerticalSpacing(10);
    m_layout->addWidget(new QLabel(tr("订单表"), this), 0, 1);
    m_layout->addWidget(new QLabel(tr("Excel 表头"), this), 0, 2);
    m_layout->addWidget(new QLabel(tr("默认值"), this), 0, 3);
    int gridRow = 1;
    for (const Group &group : groups) {
        auto *groupLabel = new QLabel(group.title, this);
        groupLabel->setAlignment(Qt::AlignCenter);
        // The group label spans all rows of its group: after a first group of 14 fields, the
        // second label starts at grid row 15.
        m_layout->addWidget(groupLabel, gridRow, 0, group.fields.size(), 1);
        m_groupLabels << groupLabel;
        m_groupSizes << group.fields.size();
        for (const Field &field : group.fields) {
            auto *row = new sMappingRow(field.kind);
            row->label = new QLabel(this);
            row->label->setTextFormat(Qt::RichText);
            row->label->setText(
                field.title.toHtmlEscaped()
                + (group.required ? QStringLiteral("<font color='red'> *</font>") : QString()));
            row->chooser = new MappingColumnChooser(this);
            row->chooser->setObjectName(QStringLiteral("chooser%1").arg(m_rows.size()));
            row->chooser->setStyleSheet(comboStyle());
            // Hands the widget to the grid, which from now on deletes it in place of
            // union_edit_box.
            row->editor.widget()->setParent(this);
            row->editor.widget()->setObjectName(QStringLiteral("default%1").arg(m_rows.size()));
            if (field.kind != 3 && field.kind != 4)
                row->editor.widget()->setStyleSheet(comboStyle());
            m_layout->addWidget(row->label, gridRow, 1);
            m_layout->addWidget(row->chooser, gridRow, 2);
            m_layout->addWidget(row->editor.widget(), gridRow, 3);
            connect(row->chooser, &combobox_expand::click_es, this,
                    &QKXTemplateImport::combo_click);
            m_rows << row;
            ++gridRow;
        }
    }
    for (int column = 0; column < 4; ++column)
        m_layout->setColumnStretch(column, 1);
}

// Pairs the groups with the mapping's lists by position and stops at the shorter of the two. The
// pointers lead into the mapping itself, so changes made through them change the template.
QVector<QList<sColumnMapping *> *>
QKXTemplateImport::groupLists(sImportTemplateMapping *mapping) const
{
    QVector<QList<sColumnMapping *> *> lists;
    const QList<QList<sColumnMapping *> *> all = ImportTemplateRecords::mappingLists(*mapping);
    for (int i = 0; i < m_groupSizes.size() && i < all.size(); ++i)
        lists << all.at(i);
    return lists;
}

// Binds the rows to the mapping and shows its contents. With a null mapping the existing binding
// stays, and just the card row is brought in line with the selected payment type.
void QKXTemplateImport::loadTemplate(sImportTemplateMapping *mapping)
{
    if (!mapping) {
        if (m_cardField >= 0)
            show_tp_card(row(m_paymentField)->editor.value().toInt());
        return;
    }
    m_headerMap = mapping->columnRelation;
    qDeleteAll(m_columns);
    m_columns.clear();
    for (auto it = m_headerMap.cbegin(); it != m_headerMap.cend(); ++it) {
        auto *column = new sExcelColumn;
        column->title = QString(it.value()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // key() returns the lowest column with this title, so columns that share a title all get
        // the number of the first one.
        column->column = m_headerMap.key(column->title, -1);
        m_columns << column;
    }
    const QVector<QList<sColumnMapping *> *> lists = groupLists(mapping);
    int first = 0;
    for (int g = 0; g < m_groupSizes.size(); ++g) {
        // value() yields null for a group that has no list; its rows are then passed over below.
        QList<sColumnMapping *> *list = lists.value(g);
        for (int i = 0; i < m_groupSizes.at(g); ++i) {
            sMappingRow *row = m_rows.at(first + i);
            sColumnMapping *entry = list && i < list->size() ? list->at(i) : nullptr;
            if (!entry)
                continue;
            row->chooser->mapping = entry;
            row->chooser->columnIndex = entry->columnIndex;
            row->chooser->clear();
            row->chooser->addItem(entry->columnTitle);
            // An empty stored default leaves the editor as it is, which keeps preselected items.
            if (!entry->defaultField.isEmpty())
                row->editor.setValue(entry->defaultField);
            bool found = false;
            for (sExcelColumn *column : qAsConst(m_columns)) {
                if (column->title == entry->columnTitle && !entry->columnTitle.isEmpty()) {
                    column->used = true;
                    found = true;
                    break;
                }
            }
            // The title is shown only if a column of the current header has it; otherwise the row
            // counts as unmapped.
            if (!found)
                row->chooser->clear();
            // Comes last in the row's setup, because an override may look at the bound entry and
            // the default already shown.
            applyValidators(first + i, row);
        }
        first += m_groupSizes.at(g);
    }
    update();
    if (m_cardField >= 0) {
        // The card list is filled anew; the card shown stays, whether the
        // block stores it or the clerk typed it before this sample came.
        QComboBox *cards = row(m_cardField)->editor.combo();
        // Read before show_tp_card, which empties the list and with it the text.
        const QString card = cards ? cards->currentText() : QString();
        show_tp_card(row(m_paymentField)->editor.value().toInt());
        if (cards && !card.isEmpty() && cardRowShown())
            cards->setCurrentText(card);
    }
}

// Writes through the entry pointers set by loadTemplate, not through the argument. Rows without an
// entry are left out.
void QKXTemplateImport::saveTemplate(sImportTemplateMapping *)
{
    for (sMappingRow *row : qAsConst(m_rows)) {
        sColumnMapping *entry = row->chooser->mapping;
        if (!entry)
            continue;
        entry->defaultField = row->editor.value();
        entry->columnTitle = row->chooser->currentText();
        entry->columnIndex = row->chooser->columnIndex;
        // The number is looked up again by title; if no column matches, the one the chooser
        // carries is kept.
        for (const sExcelColumn *column : qAsConst(m_columns)) {
            if (column->title == entry->columnTitle) {
                entry->columnIndex = column->column;
                break;
            }
        }
        // Stands after the search, as an empty title could also have matched a column with an
        // empty heading.
        if (entry->columnTitle.isEmpty())
            entry->columnIndex = -1;
    }
}

void QKXTemplateImport::setReadOnly()
{
    for (sMappingRow *row : qAsConst(m_rows)) {
        row->chooser->setEnabled(false);
        row->chooser->setStyleSheet(comboStyle(true));
    }
}

// To be called before the bound mapping is destroyed. Afterwards saveTemplate and combo_click skip
// the rows until loadTemplate binds them again.
void QKXTemplateImport::unbind()
{
    for (sMappingRow *row : qAsConst(m_rows))
        row->chooser->mapping = nullptr;
}

void QKXTemplateImport::combo_click()
{
    if (m_headerMap.isEmpty()) {
        message_box::information(this, tr("提示"), tr("请上传Excel文件"), tr("确定"));
        return;
    }
    // sender() identifies the clicked row, so this works only as a slot of a chooser's signal.
    auto *chooser = qobject_cast<MappingColumnChooser *>(sender());
    if (!chooser || !chooser->mapping)
        return;
    widget_bt_popup_lists_ex popup;
    popup.setItems(&m_columns);
    QPoint place = chooser->mapToGlobal(QPoint(0, chooser->height()));
    const QRect desktop = chooser->screen() ? chooser->screen()->availableGeometry() : QRect();
    if (desktop.isValid()) {
        // Keeps the popup on the screen: with a bottom of 1039, a height of 300 and a start at
        // 900, the end would be 1200, so it moves up to 1039 - 10 - 300 = 729.
        if (place.y() + popup.height() > desktop.bottom())
            place.setY(desktop.bottom() - 10 - popup.height());
        if (place.x() + popup.width() > desktop.right())
            place.setX(desktop.right() - 16 - popup.width());
    }
    popup.move(place);
    popup.exec();
    const int position = popup.chosenPosition();
    if (position >= 0)
        chooseColumn(chooser, position);
}

// Puts the column at this position of m_columns into the chooser. Picking the column the row
// already shows releases it: the text becomes empty and the index -1. A column used by another row
// may be picked as well; both rows then show it.
void QKXTemplateImport::chooseColumn(MappingColumnChooser *chooser, int position)
{
    if (!chooser || position < 0 || position >= m_columns.size())
        return;
    sExcelColumn *chosen = m_columns.at(position);
    // Has to be worked out before clear(), which removes the text it compares.
    const bool release = chosen->used && chosen->title == chooser->currentText();
    chooser->clear();
    chooser->addItem(release ? QString() : chosen->title);
    chooser->columnIndex = release ? -1 : chosen->column;
    // A column stays marked while any row shows it.
    refreshUsedMarks();
}

// Rebuilds all marks from the titles the rows show now, so releasing a column in one row does not
// unmark it while another still uses it.
void QKXTemplateImport::refreshUsedMarks()
{
    for (sExcelColumn *column : qAsConst(m_columns)) {
        column->used = false;
        for (const sMappingRow *row : qAsConst(m_rows))
            if (!column->title.isEmpty() && row->chooser->currentText() == column->title)
                column->used = true;
    }
}

// Lists the business types by ascending id, except that with the rail feature on, type 151 is
// taken out and put back only if there are authorizations.
QVector<QPair<int, QString>> QKXTemplateImport::businessTypeItems()
{
    QMap<int, QString> types;
    {
        // The shared map is copied under its mutex, and the lock is held no longer than that.
        QMutexLocker lock(&businessTypesMutex);
        types = orderBusinessTypes;
    }
    const bool railRule = GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail);
    QVector<QPair<int, QString>> items;
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        if (!railRule || it.key() != 151)
            items << qMakePair(it.key(), it.value());
    // Third place, or the end of a shorter list: ids 1, 2, 5 and 151 come out as 1, 2, 151, 5.
    if (railRule && types.contains(151) && !hsrAuthorizations.isEmpty())
        items.insert(qMin(2, items.size()), qMakePair(151, types.value(151)));
    return items;
}

// Gives the English name only in the English interface; without a database, a matching row or a
// non-blank name it falls back to the name passed in.
QString QKXTemplateImport::businessTypeText(int id, const QString &name) const
{
    if (!m_database || !GlobalData::instance()->isEnglish())
        return name;
    const DatabaseOperator::Rows rows = m_database->query(
        QStringLiteral("select business_en_name from express_business_table where prd_id = ?"),
        {id}, true);
    const QString english = rows.isEmpty() ? QString() : rows.first().value(0).toString().trimmed();
    return english.isEmpty() ? name : english;
}

// Names the two fields that belong together and hides the card row until a payment type calls for
// it. Both editors must be combo boxes.
void QKXTemplateImport::setupCardRow(int cardField, int paymentField)
{
    m_cardField = cardField;
    m_paymentField = paymentField;
    // The signal delivers the list index, while loadTemplate passes the stored key. The two agree
    // as long as the payment keys run from 1 without gaps behind a blank first item.
    connect(row(paymentField)->editor.combo(), QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &QKXTemplateImport::show_tp_card);
    sMappingRow *cardRow = row(cardField);
    cardRow->label->hide();
    cardRow->chooser->hide();
    QComboBox *cardBox = cardRow->editor.combo();
    cardBox->setEditable(true);
    // Digits only, at most ten (a card number has ten).
    cardBox->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,10}")), cardBox));
    cardBox->lineEdit()->setMaxLength(10);
    cardBox->setDuplicatesEnabled(true);
    cardBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cardBox->hide();
}

bool QKXTemplateImport::businessTypeChosen(sMappingRow *businessRow)
{
    const QString type = businessRow->editor.value();
    // "0" is the data of the blank item and counts as no choice.
    if (!type.isEmpty() && type != QLatin1String("0"))
        return true;
    businessRow->editor.widget()->setFocus();
    message_box::information(this, tr("提示"), tr("业务类型为空。"), tr("确定"));
    return false;
}

// A null edit is accepted and ignored, and a maxLength of 0 or less leaves the length limit
// unchanged.
void QKXTemplateImport::setPattern(QLineEdit *edit, const QString &pattern, int maxLength)
{
    if (!edit)
        return;
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
}

bool QKXTemplateImport::cardRowShown() const
{
    // isHidden() reports the row's own state; isVisible() would also be false while the window
    // around the grid is not shown yet.
    return m_cardField >= 0 && !row(m_cardField)->editor.widget()->isHidden();
}

void QKXTemplateImport::show_tp_card(int paymentType)
{
    // Before setupCardRow has run, m_cardField is negative and there is nothing to show.
    if (m_cardField < 0 || !row(m_paymentField)->editor.widget())
        return;
    fillCardRow(row(m_cardField), paymentType);
}

// Shows the card row for payment types 1 and 4 and hides it for others. Showing it refills the
// list and drops a typed number, which is why loadTemplate puts the number back afterwards.
void QKXTemplateImport::fillCardRow(sMappingRow *cardRow, int paymentType)
{
    QComboBox *box = cardRow->editor.combo();
    if (!box)
        return;
    const bool shown = paymentType == 1 || paymentType == 4;
    box->setVisible(shown);
    cardRow->chooser->setVisible(shown);
    cardRow->label->setVisible(shown);
    if (shown) {
        box->clear();
        if (paymentType == 1 && m_database) {
            int current = 0;
            const DatabaseOperator::Rows rows = m_database->query(
                QStringLiteral("select monthly_card_no, is_default from cards_settings;"), false);
            for (int i = 0; i < rows.size(); ++i) {
                box->addItem(rows.at(i).value(0).toString());
                // If several cards are flagged as default the last one wins; if none is, the first
                // card stays selected.
                if (rows.at(i).value(1).toBool())
                    current = i;
            }
            box->setCurrentIndex(box->count() ? current : -1);
        } else if (paymentType == 4) {
            box->addItems(GlobalData::instance()->extraCardNumbers());
        }
    }
    update();
}

void QKXTemplateImport::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_layout || m_rows.isEmpty())
        return;
    QPainter painter(this);
    const QRect area = m_layout->geometry();
    // The average height of a grid row with the heading row counted in; it is used just for the
    // grey band behind the headings.
    const double rowHeight = double(area.height()) / double(m_layout->rowCount() - 1 + 1);
    painter.setPen(QColor(220, 220, 220));
    painter.fillRect(QRectF(area.left(), area.top(), area.width(), rowHeight),
                     QColor(244, 244, 244));
    if (!m_groupLabels.isEmpty())
        painter.fillRect(
            QRectF(area.left(), area.top(), m_groupLabels.first()->width() + 8, area.height()),
            QColor(244, 244, 244));
    // One pixel less each way, since drawRect paints its right and bottom edges just outside the
    // given rectangle.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    // Between the last row of a group and the first of the next, wherever
    // the rows stand (the card row may be hidden).
    for (int field : separatorRows()) {
        const sMappingRow *first = row(field);
        if (!first)
            continue;
        // Halfway into the gap above the row: with a spacing of 10, a chooser at 480 gives a line
        // at 475. The row must be one that stays visible, because a hidden chooser gets no new
        // position from the layout.
        const int y = first->chooser->geometry().top() - m_layout->verticalSpacing() / 2;
        painter.drawLine(area.left(), y, area.right(), y);
    }
}
