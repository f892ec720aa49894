/*
 * Gives the receiver panels their common parts: title and tabs, the list of added receivers, the
 * reporting of failed checks, the address limit and the country lookups. A listed receiver is held
 * in three places, receiverTable, deleteLinks (in row order) and receiverKeys, and the append,
 * remove and clear methods change them together. A panel must create receiverTable and call
 * makeTitle() before makeTabs(). The text readers accept a null editor, so a panel may go without
 * some of the entry fields.
 */
#include "ReceiverAbstractWidget.h"

#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "widgets/address/AddressParser.h"
#include "widgets/contact/CountryCombo.h"
#include "widgets/pickers/AddressPickerBase.h"
#include "widgets/sender/SenderAbstractWidget.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>

namespace {

const char kTabStyle[] =
    "QTabWidget::pane{border:1px solid #969696;background:white;}"
    "QTabBar::tab{height:24px;width:202px;background:#f0f0f0;color:black;border:1px solid #969696;}"
    "QTabBar::tab:selected{background:white;}";

// One runner shared by all panels. Being a function-local static, it is built on first use and
// does not depend on the initialization order of other static objects.
ReceiverAbstractWidget::PickerRunner &runnerSlot()
{
    static ReceiverAbstractWidget::PickerRunner runner;
    return runner;
}

} // namespace

// Defined beside the picker the program uses.
int runReceiverPicker(int mode, QWidget *parent);

// The database is fetched once, here. A later setDefaultDatabase() does not reach a panel that
// already exists; setDatabase() does.
ReceiverAbstractWidget::ReceiverAbstractWidget(int mode, QWidget *parent)
    : QWidget(parent), mode(mode), m_database(defaultDatabase())
{
}

ReceiverAbstractWidget::~ReceiverAbstractWidget() = default;

void ReceiverAbstractWidget::makeTitle(int height)
{
    titleWidget = new cvTitleWidget(2, this);
    titleWidget->setTitle(tr("收件人信息"));
    titleWidget->setTitleHeight(height);
    titleWidget->move(0, 0);
}

void ReceiverAbstractWidget::makeTabs(QWidget *entryPage, int width, int height)
{
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    // The title's width is the left edge of the tabs, so the title has to exist by now.
    tabWidget->setGeometry(titleWidget->width(), 0, width, height);
    tabWidget->setStyleSheet(QString::fromLatin1(kTabStyle));
    tabWidget->addTab(entryPage, tr("新增收件人"));
    tabWidget->addTab(receiverTable, listTabTitle());
    tabWidget->setCurrentIndex(0);
}

QPair<QString, QString> ReceiverAbstractWidget::currentCountry()
{
    return {QString(), QString()};
}

void ReceiverAbstractWidget::setPickerRunner(const PickerRunner &runner)
{
    runnerSlot() = runner;
}

ReceiverAbstractWidget::PickerRunner ReceiverAbstractWidget::pickerRunner()
{
    // An empty std::function tests false, so passing an empty runner to setPickerRunner() brings
    // the program's own picker back.
    if (runnerSlot())
        return runnerSlot();
    return &runReceiverPicker;
}

QString ReceiverAbstractWidget::senderCountryCode(SenderAbstractWidget *sender)
{
    return sender && sender->countryCombo ? sender->countryCombo->currentData().toString()
                                          : QString();
}

void ReceiverAbstractWidget::setDefaultDatabase(DatabaseOperator *database)
{
    setAddressBookDatabase(database);
}

DatabaseOperator *ReceiverAbstractWidget::defaultDatabase()
{
    return addressBookDatabase();
}

QString ReceiverAbstractWidget::editorText(QTextEdit *edit)
{
    return edit ? edit->toPlainText() : QString();
}

QString ReceiverAbstractWidget::lineText(QLineEdit *edit)
{
    return edit ? edit->text() : QString();
}

QString ReceiverAbstractWidget::promptText(CPromptLineEdit *edit)
{
    return edit ? edit->text() : QString();
}

ReceiverRules::Entry ReceiverAbstractWidget::baseEntry() const
{
    ReceiverRules::Entry e;
    e.name = promptText(nameEdit);
    e.phone = promptText(phoneEdit);
    e.company = promptText(companyEdit);
    e.address = editorText(addressEdit);
    e.taxNumber = promptText(taxNumberEdit);
    // The rules get the enabled state beside the text; a panel without the field counts as
    // disabled.
    e.taxNumberEnabled = taxNumberEdit && taxNumberEdit->isEnabled();
    return e;
}

QWidget *ReceiverAbstractWidget::fieldWidget(ReceiverRules::Field field) const
{
    switch (field) {
    case ReceiverRules::Field::Name:
        return nameEdit;
    case ReceiverRules::Field::Phone:
        return phoneEdit;
    case ReceiverRules::Field::Company:
        return companyEdit;
    case ReceiverRules::Field::Address:
        return addressEdit;
    case ReceiverRules::Field::TaxNumber:
        return taxNumberEdit;
    // Null means that reportCheck() moves no focus. Panels with further fields override this
    // method and pass the rest on to it.
    default:
        return nullptr;
    }
}

void ReceiverAbstractWidget::reportCheck(const ReceiverRules::Check &check)
{
    // Done before the ok test, because a check that passes may also ask for the tax number to be
    // cleared.
    if (check.clearTaxNumber && taxNumberEdit)
        taxNumberEdit->clear();
    if (check.ok)
        return;
    // A failure without a message opens no box and only moves the focus.
    if (!check.message.isEmpty())
        message_box::information(this, tr("提示"), check.message, tr("确定"));
    QWidget *field = fieldWidget(check.focus);
    if (auto *prompt = qobject_cast<CPromptLineEdit *>(field))
        prompt->focusEditor();
    else if (field)
        field->setFocus();
}

// The table is made without a parent; makeTabs() puts it into the tab widget, which then owns it.
QTableWidget *ReceiverAbstractWidget::makeReceiverTable(const QStringList &captions,
                                                        const QList<int> &widths)
{
    auto *table = new QTableWidget;
    table->setObjectName(QStringLiteral("receiverTable"));
    table->setColumnCount(captions.size());
    table->setHorizontalHeaderLabels(captions);
    QHeaderView *header = table->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setStretchLastSection(true);
    header->setFixedHeight(25);
    header->setStyleSheet(QStringLiteral(
        "QHeaderView::section{background-color:#eaeaea;font:bold 12px;border:0px;}"));
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setDragDropMode(QAbstractItemView::NoDragDrop);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->setShowGrid(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setStyleSheet(QStringLiteral(
        "QTableWidget{color:black;font:10px \"微软雅黑\";background:white;alternate-background-color:#fafafa;"
        "selection-background-color:#e8f2fb;selection-color:black;border:1px solid #eeeeee;}"));
    // The shorter list sets the limit: with 8 captions and 5 widths, columns 0 to 4 are set and
    // the others keep their default width. The last column stretches in either case.
    for (int i = 0; i < widths.size() && i < captions.size(); ++i)
        table->setColumnWidth(i, widths.at(i));
    return table;
}

// The new link gets the same index in deleteLinks as its row in the table, which
// removeReceiverRowOf() relies on. The map keeps one entry per key, so a caller must rule out
// duplicates or clear the list first; otherwise two rows would share one key.
void ReceiverAbstractWidget::appendReceiverRow(const QString &key, const QStringList &texts,
                                               int linkColumn)
{
    receiverKeys.insert(key, texts);
    const int row = receiverTable->rowCount();
    receiverTable->insertRow(row);
    receiverTable->setRowHeight(row, 30);
    for (int column = 0; column < texts.size(); ++column) {
        auto *item = new QTableWidgetItem(texts.at(column));
        item->setTextAlignment(Qt::AlignCenter);
        receiverTable->setItem(row, column, item);
    }
    auto *link = new LabButton;
    link->setText(tr("删除"));
    link->setObjectName(QStringLiteral("deleteLink"));
    link->setAlignment(Qt::AlignCenter);
    link->setNormalStyleSheet(QStringLiteral("color: #1c81db;"));
    link->setCursor(Qt::PointingHandCursor);
    receiverTable->setCellWidget(row, linkColumn, link);
    deleteLinks.append(link);
    // The slot is looked up by name at run time, since this base does not declare it. Each panel
    // that appends rows must declare slot_delete_receiver() as a slot, or a click does nothing.
    connect(link, SIGNAL(clicked()), this, SLOT(slot_delete_receiver()));
}

bool ReceiverAbstractWidget::removeReceiverRowOf(QObject *link)
{
    const int row = deleteLinks.indexOf(qobject_cast<LabButton *>(link));
    if (row < 0 || !link)
        return false;
    // The key is rebuilt from columns 0, 2 and 3, so the cells must be read before removeRow()
    // deletes their items.
    const QString name = receiverCell(row, 0).trimmed();
    const QString phone = receiverCell(row, 2).trimmed();
    const QString address = receiverCell(row, 3).trimmed();
    receiverKeys.remove(ReceiverRules::receiverKey(name, phone, address));
    // Link and row leave at the same index to keep the two in step: of the links A, B, C in rows 0
    // to 2, removing B puts C at index 1 and in row 1.
    deleteLinks.remove(row);
    // The link is inside its own click: the view hands it to deleteLater when
    // the row goes, and so do we.
    link->disconnect(this);
    static_cast<QWidget *>(link)->hide();
    link->deleteLater();
    receiverTable->removeRow(row);
    if (m_database)
        // Only the picker's tick of the row removed here: refused, the picker shows it ticked,
        // and nothing else reads it.
        refusalChangesNothing(m_database->clearReceiverSelection(name, phone, address));
    return true;
}

// Unlike the removal of a single row, this leaves the ticks in the address book alone. The tab
// title is not refreshed either; the caller does that with retitleListTab().
void ReceiverAbstractWidget::clearReceiverRows()
{
    receiverKeys.clear();
    for (LabButton *link : qAsConst(deleteLinks)) {
        if (link)
            link->deleteLater();
    }
    deleteLinks.clear();
    receiverTable->setRowCount(0);
    receiverTable->clearContents();
}

QString ReceiverAbstractWidget::listTabTitle() const
{
    return tr("已添加收件人 (%1 人)").arg(receiverTable ? receiverTable->rowCount() : 0);
}

void ReceiverAbstractWidget::retitleListTab()
{
    if (!tabWidget || !receiverTable)
        return;
    // The page is found by its widget, not by a fixed number, and nothing happens if the table is
    // not among the tabs.
    const int index = tabWidget->indexOf(receiverTable);
    if (index >= 0)
        tabWidget->setTabText(index, listTabTitle());
}

void ReceiverAbstractWidget::fillCountryCombo(QComboBox *combo, bool hmtOnly)
{
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    CountryCombo::fill(combo, ContactRules::countryItems(GlobalData::instance()->countries,
                                                         hmtOnly, english));
}

// The first match wins: with the codes HK, TW, CN, looking for "TW" gives 1. The result is -1 when
// no item matches, so test it before selecting.
int ReceiverAbstractWidget::indexOfData(QComboBox *combo, const QString &data)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == data)
            return i;
    }
    return -1;
}

void ReceiverAbstractWidget::selectPickedCountry(QComboBox *combo, const QString &country)
{
    // The country names behind the items (an English item reads "name(code)").
    const QMap<QString, QString> &countries = GlobalData::instance()->countries;
    QStringList names;
    QStringList codes;
    for (int i = 0; i < combo->count(); ++i) {
        const QString code = combo->itemData(i).toString();
        QString name = combo->itemText(i);
        // The map runs from name to code, and several names may share a code. The prefix test
        // picks the name the item shows: "Japan(JP)" with the code JP becomes "Japan". An item
        // without a match keeps its whole text.
        for (auto it = countries.cbegin(); it != countries.cend(); ++it) {
            if (it.value() == code && name.startsWith(it.key())) {
                name = it.key();
                break;
            }
        }
        names << name;
        codes << code;
    }
    // Both lists hold one element per combo item in the same order, so the index found is also the
    // combo's. A negative one leaves the current choice as it is.
    const int index = ReceiverRules::pickedCountryIndex(names, codes, country);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void ReceiverAbstractWidget::limitAddress(bool stripUnderscores)
{
    // setPlainText() below emits textChanged. If that signal leads back here, the flag ends the
    // nested call.
    if (m_limitingAddress || !addressEdit)
        return;
    QString text = addressEdit->toPlainText();
    QTextCursor cursor = addressEdit->textCursor();
    int position = cursor.position();
    bool changed = false;
    if (stripUnderscores && text.contains(QLatin1Char('_'))) {
        // The cursor moves back by the underscores before it. In "a_b_c" with the cursor at 4, two
        // are dropped, so it lands at 2 in "abc", still between b and c. The count needs the old
        // text, so it precedes the removal.
        position -= text.left(position).count(QLatin1Char('_'));
        text.remove(QLatin1Char('_'));
        changed = true;
    }
    // Measured after the stripping, so removed underscores do not count towards the limit.
    if (text.size() > ReceiverRules::kMaxAddressLength) {
        text = ReceiverRules::cutTo200(text, position);
        changed = true;
    }
    // Text that is already valid is not written back, since setPlainText() would reset the cursor
    // and the undo history.
    if (!changed)
        return;
    m_limitingAddress = true;
    addressEdit->setPlainText(text);
    cursor = addressEdit->textCursor();
    cursor.setPosition(qBound(0, position, text.size()));
    addressEdit->setTextCursor(cursor);
    m_limitingAddress = false;
}

// This is a hint only: the name stays as typed and the caller learns nothing. The tip appears
// below the address editor, and a panel without one shows none.
void ReceiverAbstractWidget::checkAbbreviatedName()
{
    const QString name = promptText(nameEdit);
    if (!ReceiverRules::abbreviationWord(name).isEmpty())
        showRedTip(addressEdit, tr("收件人不得简写，必须全称，填写身份证姓名"));
}

void ReceiverAbstractWidget::showRedTip(QWidget *anchor, const QString &text)
{
    if (!anchor)
        return;
    showRedToolTip(anchor->mapToGlobal(QPoint(0, anchor->height())), text);
}

QString ReceiverAbstractWidget::receiverCell(int row, int column) const
{
    const QTableWidgetItem *item = receiverTable->item(row, column);
    return item ? item->text() : QString();
}

// Relies on each panel listing name, company, phone and address in columns 0 to 3. The address
// goes into both address fields of the record.
void ReceiverAbstractWidget::readListedReceiver(int row, OrderAddressRecord &r) const
{
    r.contact = receiverCell(row, 0);
    r.company = receiverCell(row, 1);
    r.tel = receiverCell(row, 2);
    r.fullAddress = receiverCell(row, 3);
    r.address = r.fullAddress;
}

// The key is written even when the result is false. Field::None has no widget, so the duplicate
// message leaves the focus where it was.
bool ReceiverAbstractWidget::entryKeyIfNew(const ReceiverRules::Entry &e, QString &key)
{
    key = ReceiverRules::receiverKey(e.name, e.phone, e.address);
    if (!receiverKeys.contains(key))
        return true;
    reportCheck(ReceiverRules::Check::fail(ReceiverRules::duplicateMessage(e.name, e.phone, e.address),
                                           ReceiverRules::Field::None));
    return false;
}

void ReceiverAbstractWidget::setRegionsFromAddress(OrderAddressRecord &r)
{
    QStringList regions;
    splitAddressRegions(r.address, regions);
    // Only the parts found are written: an address split into two regions sets province and city
    // and leaves the district as it was.
    if (regions.size() >= 1)
        r.province = regions.at(0);
    if (regions.size() >= 2)
        r.city = regions.at(1);
    if (regions.size() >= 3)
        r.district = regions.at(2);
}
