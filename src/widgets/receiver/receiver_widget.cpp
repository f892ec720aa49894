/*
 * Collects the receivers of a mainland order: a form is checked, keyed and copied into a table,
 * and orders are written from the form or from a table row. Adding goes through checkDuplicate,
 * which validates and obtains the key, then addReceiverRow, which stores the row and empties the
 * form. checkInput and a pick of several address-book entries use the same two steps. The table,
 * receiverKeys and deleteLinks describe the same rows and must change together. With
 * Feature_HighSpeedRail on, the form alone holds the single receiver.
 */
#include "receiver_widget.h"

#include "ReceiverLayout.h"

#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 30;

} // namespace

receiver_widget::receiver_widget(int mode, QWidget *parent) : ReceiverAbstractWidget(mode, parent)
{
    makeTitle(250);
    auto *page = new QWidget;
    buildEntryPage(page);
    buildReceiverTable();
    makeTabs(page, 411, 250);

    // checkInput and slot_receiver_select test the same feature and then work on the form only.
    // removeTab does not delete the list page, so receiverTable stays usable.
    if (GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail)) {
        addButton->hide();
        tabWidget->removeTab(1);
    }

    connect(tabWidget, &QTabWidget::currentChanged, this, &receiver_widget::slot_tab_changed);
    connect(pickButton, &QPushButton::clicked, this, &receiver_widget::slot_receiver_select);
    connect(addButton, &QPushButton::clicked, this, &receiver_widget::slot_add_receiver);
    connect(pasteEdit, &CPlainEdit::parseTextEnabled, this,
            &receiver_widget::slot_recognition_receiver);
    resize(titleWidget->width() + 411, 250);
}

// Every row but the last has a fixed height, and the address row takes the rest through its
// stretch of 1. The paste box and three fields use 60 + 3 × 30 = 150 of the panel's 250 pixels
// before margins and separators, so any row made higher shrinks the address editor.
void receiver_widget::buildEntryPage(QWidget *page)
{
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 3, 2, 2);
    layout->setSpacing(0);

    pasteEdit = new CPlainEdit(page);
    pasteEdit->setObjectName(QStringLiteral("pasteEdit"));
    pasteEdit->setFixedSize(405, 60);
    pasteEdit->setButtonSize(60, 22);
    pasteEdit->setPlaceholderText(
        tr("请输入收件人信息，用空格或逗号分隔，例如：张×，135××××××××，××省××市××区××"));
    if (english)
        ReceiverLayout::useFont(pasteEdit, 9);
    layout->addWidget(pasteEdit);

    nameEdit = new CPromptLineEdit(true, CPromptLineEdit::LineEditKind, page);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setLabelText(tr("收件人姓名："));
    nameEdit->setFixedHeight(kRowHeight);
    pickButton = new QPushButton(tr("从通讯录选择"), page);
    pickButton->setObjectName(QStringLiteral("pickButton"));
    pickButton->setFixedSize(english ? 90 : 100, 22);
    pickButton->setStyleSheet(Styles::outlineButton());
    auto *nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->addWidget(nameEdit, 1);
    nameRow->addWidget(pickButton);
    layout->addLayout(nameRow);
    layout->addWidget(ReceiverLayout::separator(page));

    phoneEdit = new CPromptLineEdit(true, CPromptLineEdit::LineEditKind, page);
    phoneEdit->setObjectName(QStringLiteral("phoneEdit"));
    phoneEdit->setLabelText(tr("联系电话："));
    phoneEdit->setFixedHeight(kRowHeight);
    ReceiverLayout::usePhonePattern(phoneEdit);
    layout->addWidget(phoneEdit);
    layout->addWidget(ReceiverLayout::separator(page));

    companyEdit = new CPromptLineEdit(false, CPromptLineEdit::LineEditKind, page);
    companyEdit->setObjectName(QStringLiteral("companyEdit"));
    companyEdit->setLabelText(tr("公司名称："));
    companyEdit->setFixedHeight(kRowHeight);
    layout->addWidget(companyEdit);
    layout->addWidget(ReceiverLayout::separator(page));
    // The rows are 30 pixels high: the style's top and bottom margins would
    // leave a caption less than its line and cut it at the bottom.
    for (CPromptLineEdit *row : {nameEdit, phoneEdit, companyEdit}) {
        const QMargins margins = row->layout()->contentsMargins();
        row->layout()->setContentsMargins(margins.left(), 0, margins.right(), 0);
    }

    // QTextEdit has no caption of its own as CPromptLineEdit does, so the star and the caption are
    // separate labels, held at the top beside the first line of text.
    auto *star = new QLabel(QStringLiteral("<p style='color:red'>*</p>"), page);
    star->setFixedWidth(5);
    star->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *caption = new QLabel(tr("收件地址："), page);
    caption->setFixedWidth(english ? 110 : 76);
    addressEdit = new QTextEdit(page);
    addressEdit->setObjectName(QStringLiteral("addressEdit"));
    // Formatted text from other programs is pasted as plain text, without its fonts and colours.
    addressEdit->setAcceptRichText(false);
    addressEdit->setPlaceholderText(tr("请输入至少8位字符的地址。"));
    addressEdit->setStyleSheet(
        QStringLiteral("QTextEdit{border-width:0;border-style:outset;color:#252525;}"));
    addButton = new QPushButton(tr("添加"), page);
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setFixedSize(english ? 50 : 48, 22);
    addButton->setStyleSheet(Styles::outlineButton());
    if (english) {
        ReceiverLayout::useFont(addressEdit, 9);
        ReceiverLayout::useFont(caption, 9);
        ReceiverLayout::useFont(pickButton, 8);
        ReceiverLayout::useFont(addButton, 8);
    }
    auto *addressRow = new QHBoxLayout;
    addressRow->setContentsMargins(0, 2, 0, 0);
    addressRow->setSpacing(2);
    addressRow->addWidget(star, 0, Qt::AlignTop);
    addressRow->addWidget(caption, 0, Qt::AlignTop);
    addressRow->addWidget(addressEdit, 1);
    addressRow->addWidget(addButton, 0, Qt::AlignVCenter);
    layout->addLayout(addressRow, 1);
}

// The positions are a contract: addReceiverRow supplies name, company, phone and address in this
// order, and pickMany reads columns 0, 2 and 3 back to rebuild a key.
void receiver_widget::buildReceiverTable()
{
    receiverTable =
        makeReceiverTable({tr("姓名"), tr("公司"), tr("联系方式"), tr("详细地址"), QString()},
                          {52, 78, 110, 115, 50});
}

// Not a silent test: the verdict goes to reportCheck each time, and checkInput also calls this for
// that effect alone.
bool receiver_widget::validateEntry()
{
    const ReceiverRules::Check check = ReceiverRules::checkMainland(baseEntry());
    reportCheck(check);
    return check.ok;
}

// The key is meant for addReceiverRow. When validation fails, the caller's key is left as it was.
bool receiver_widget::checkDuplicate(QString &key)
{
    if (!validateEntry())
        return false;
    return entryKeyIfNew(baseEntry(), key);
}

// Expects a key from checkDuplicate, called on the same form content; an empty key adds nothing.
void receiver_widget::addReceiverRow(const QString &key)
{
    if (key.isEmpty())
        return;
    // Copied before the fields are cleared below. The address is trimmed here because the editor's
    // plain text may carry line breaks at its ends.
    const ReceiverRules::Entry e = baseEntry();
    appendReceiverRow(key, {e.name, e.company, e.phone, e.address.trimmed()}, 4);
    retitleListTab();
    nameEdit->clear();
    companyEdit->clear();
    addressEdit->clear();
    phoneEdit->clear();
    pasteEdit->clear();
    emit multiSelect(receiverTable->rowCount());
}

void receiver_widget::slot_add_receiver()
{
    QString key;
    if (checkDuplicate(key))
        addReceiverRow(key);
}

void receiver_widget::slot_delete_receiver()
{
    // sender() is set only while a signal is being delivered, so this slot works from a delete
    // link's signal and not as a plain call.
    removeReceiverRowOf(sender());
    retitleListTab();
    emit multiSelect(receiverTable->rowCount());
}

// May change the list: a receiver still standing in the form is added first, so it is not lost
// when the add button was not pressed. A company name alone does not count as a started entry.
bool receiver_widget::checkInput()
{
    if (GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail))
        return validateEntry();
    if (!nameEdit->text().isEmpty() || !phoneEdit->text().isEmpty()
        || !addressEdit->toPlainText().isEmpty()) {
        const int rows = receiverTable->rowCount();
        slot_add_receiver();
        // slot_add_receiver returns nothing, so the row count tells the outcome: 2 rows before and
        // 2 after mean the entry was refused, and the check fails although receivers are listed.
        if (receiverTable->rowCount() == rows)
            return false;
    }
    if (receiverTable->rowCount() > 0)
        return true;
    // Form and list are both empty: this call only reports what is missing, and the result is
    // false in any case.
    validateEntry();
    return false;
}

void receiver_widget::saveOrder(OrderRecord *record)
{
    if (!record || !record->receiver)
        return;
    OrderAddressRecord &r = *record->receiver;
    r.contact = nameEdit->text();
    r.company = companyEdit->text();
    r.tel = phoneEdit->text();
    r.fullAddress = addressEdit->toPlainText();
    r.address = r.fullAddress;
    // Kept after the assignments above, so the record already holds the address.
    setRegionsFromAddress(r);
}

// Reads the table and not the form, which addReceiverRow has emptied by then. A row outside the
// table leaves the record untouched.
void receiver_widget::saveOrderRow(int row, OrderRecord *record)
{
    if (!record || !record->receiver || row < 0 || row >= receiverTable->rowCount())
        return;
    OrderAddressRecord &r = *record->receiver;
    readListedReceiver(row, r);
}

void receiver_widget::loadTemplate(OrderRecord *record)
{
    if (!record || !record->receiver)
        return;
    nameEdit->setText(record->receiver->contact);
    addressEdit->setPlainText(record->receiver->address);
    phoneEdit->setText(record->receiver->tel);
    companyEdit->setText(record->receiver->company);
}

void receiver_widget::slot_tab_changed(int index)
{
    tabWidget->setCurrentIndex(index);
}

// Takes name, company, phone and address in the order of the table's first four columns. value()
// gives an empty QVariant past the end, so a short row blanks the remaining fields.
void receiver_widget::fillEntry(const QList<QVariant> &row)
{
    nameEdit->setText(row.value(0).toString());
    companyEdit->setText(row.value(1).toString());
    phoneEdit->setText(row.value(2).toString());
    addressEdit->setPlainText(row.value(3).toString());
}

void receiver_widget::slot_receiver_select()
{
    const bool rail = GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail);
    // The picker's first argument is 1 for this single choice and 0 in pickMany; a result of 1
    // means accepted. An accepted run without a selection leaves the form alone. Modes other than
    // 0 and 1 open no picker.
    if (mode == 1 || (mode == 0 && rail)) {
        if (pickerRunner()(1, this) != 1 || !m_database)
            return;
        const DatabaseOperator::Rows rows = m_database->selectedReceivers();
        if (!rows.isEmpty())
            fillEntry(rows.first());
        return;
    }
    if (mode == 0)
        pickMany();
}

// Marks the listed receivers in the database, runs the picker, rebuilds the list from the
// selection and clears the marks. The picker returns only a number, so the choice itself travels
// through the database. A cancelled run keeps table and form but still clears the marks; without a
// database the picker's result is ignored.
void receiver_widget::pickMany()
{
    // The listed receivers open ticked; those typed by hand that the address
    // book does not hold stay listed whatever is picked.
    QVector<QVector<QString>> listed;
    for (int row = 0; row < receiverTable->rowCount(); ++row) {
        listed.append({receiverCell(row, 0), receiverCell(row, 2), receiverCell(row, 3)});
    }
    QVector<bool> inBook;
    if (m_database) {
        // The picker shows the listed receivers ticked; refused, it shows
        // the ticks the file holds, which the clerk sees and may change.
        refusalChangesNothing(m_database->markReceiversSelected(listed));
        inBook = m_database->receiversInBook(listed);
    }

    const bool accepted = pickerRunner()(0, this) == 1;
    if (accepted && m_database) {
        // Has to be read before clearSelectedReceivers at the end drops the selection.
        const DatabaseOperator::Rows rows = m_database->selectedReceivers();
        // Rows of receivers the book holds go (the picked rows list them
        // again); an unknown answer about the book keeps nothing.
        for (int row = receiverTable->rowCount() - 1; row >= 0; --row) {
            // Going from the last row up keeps listed, inBook and deleteLinks in step with the
            // table, since a removal shifts only rows already handled. With three rows and inBook
            // {true, false, true}, rows 2 and 0 go and row 1 stays.
            if (inBook.size() == listed.size() && !inBook.at(row))
                continue;
            LabButton *link = deleteLinks.at(row);
            // Rebuilt from the listed name, phone and address. A key left behind would make the
            // same receiver, picked again, count as already listed.
            receiverKeys.remove(ReceiverRules::receiverKey(
                listed.at(row).at(0), listed.at(row).at(1), listed.at(row).at(2)));
            deleteLinks.remove(row);
            link->deleteLater();
            receiverTable->removeRow(row);
        }
        // A single pick only fills the form and is listed once the add button or checkInput takes
        // it. Several picks are listed at once, each passing through the form; with none, the loop
        // below has nothing to do.
        if (rows.size() == 1) {
            fillEntry(rows.first());
        } else {
            for (const QList<QVariant> &row : rows) {
                fillEntry(row);
                QString key;
                // The first refused row ends the run and stays in the form. If the second of three
                // picks fails, the first is listed, the second is shown for correction and the
                // third is not tried.
                if (!checkDuplicate(key))
                    break;
                addReceiverRow(key);
            }
        }
        retitleListTab();
        emit multiSelect(receiverTable->rowCount());
    }
    if (m_database)
        // The picker's ticks are a choice for the next time it opens, which ticks the listed
        // receivers again first.
        refusalChangesNothing(m_database->clearSelectedReceivers());
}

// A paste that yields only a phone number replaces the phone, keeps the address and blanks the
// name.
void receiver_widget::slot_recognition_receiver(QString text)
{
    const ReceiverRules::Recognised found = ReceiverRules::recognise(text);
    if (found.hasAddress)
        addressEdit->setPlainText(found.address);
    if (found.hasPhone)
        phoneEdit->setText(found.phone);
    nameEdit->setText(found.name);
}
