/*
 * Holds the entry handling shared by the Hmt and overseas panels; m_region chooses the check
 * rules, the cells of a row and the treatment of underscores. Data runs from the fields through
 * entry() to validateEntry(), gets its key in checkDuplicate() and ends up as a list row in
 * addReceiverRow(). Adding clears the list first, so it holds one receiver at most. The widgets
 * must be created before anything is checked, picked or loaded, as they are used without a null
 * test; emailEdit alone may be missing.
 */
#include "ReceiverCountryPanel.h"

#include "ReceiverLayout.h"

#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/CPromptLineEdit.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "widgets/contact/CountryCombo.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QCompleter>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>

ReceiverCountryPanel::ReceiverCountryPanel(int mode, Region region, QWidget *parent)
    : ReceiverAbstractWidget(mode, parent), m_region(region)
{
}

bool ReceiverCountryPanel::checkInput()
{
    // With this feature on, the entry by itself decides, and the list is neither read nor changed.
    if (GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail))
        return validateEntry();
    // Text in the name, phone or address counts as a started entry, which must pass the checks and
    // then replaces the listed row. With all three empty, a row listed earlier is enough.
    if (!nameEdit->text().isEmpty() || !phoneEdit->text().isEmpty()
        || !addressEdit->toPlainText().isEmpty()) {
        QString key;
        // Must run before the clearing: clearReceiverRows() empties receiverKeys, which the
        // duplicate test compares with.
        if (!checkDuplicate(key))
            return false;
        clearReceiverRows();
        addReceiverRow(key);
    }
    if (receiverTable->rowCount() > 0)
        return true;
    // Nothing is entered and nothing is listed: the check runs only to show its message and move
    // the focus, and the answer is false whatever it finds.
    validateEntry();
    return false;
}

// The combo is editable, so the text can be something just typed while the code still belongs to
// the item last selected.
QPair<QString, QString> ReceiverCountryPanel::currentCountry()
{
    return {countryCombo->currentText(), countryCombo->currentData().toString()};
}

void ReceiverCountryPanel::setDefaultCountry()
{
    const int index = indexOfData(countryCombo, QStringLiteral("HK"));
    if (index >= 0)
        countryCombo->setCurrentIndex(index);
}

bool ReceiverCountryPanel::validateEntry()
{
    const QMap<QString, QString> &countries = GlobalData::instance()->countries;
    const ReceiverRules::Check check = m_region == Region::Hmt
                                           ? ReceiverRules::checkHmt(entry(), countries)
                                           : ReceiverRules::checkSeas(entry(), countries);
    // Reported even when the check passes, because reportCheck() may still have to clear the tax
    // number.
    reportCheck(check);
    return check.ok;
}

bool ReceiverCountryPanel::checkDuplicate(QString &key)
{
    if (!validateEntry())
        return false;
    // Read after validateEntry(), which may have emptied the tax number field.
    const ReceiverRules::Entry e = entry();
    // Only Hmt entries are compared with the list; an overseas entry that passes the check always
    // gets its key.
    if (m_region == Region::Hmt)
        return entryKeyIfNew(e, key);
    key = ReceiverRules::receiverKey(e.name, e.phone, e.address);
    return true;
}

void ReceiverCountryPanel::addReceiverRow(const QString &key)
{
    if (key.isEmpty())
        return;
    const ReceiverRules::Entry e = entry();
    // An Hmt row fills columns 0 to 4 and an overseas row 0 to 6, but the link sits in column 7
    // for both, so the table needs at least eight columns.
    QStringList cells{e.name, e.company, e.phone, e.address.trimmed(), e.countryText};
    if (m_region == Region::Overseas)
        cells << e.email << e.postCode;
    appendReceiverRow(key, cells, 7);
    retitleListTab();
}

void ReceiverCountryPanel::slot_delete_receiver()
{
    removeReceiverRowOf(sender());
    retitleListTab();
}

void ReceiverCountryPanel::slot_add_receiver()
{
    QString key;
    // A refused entry leaves the row already listed in place.
    if (!checkDuplicate(key))
        return;
    // The entry's row replaces the one an earlier check listed: the form
    // builds one record, with what the entry shows.
    clearReceiverRows();
    addReceiverRow(key);
}

void ReceiverCountryPanel::slot_checkReceierName()
{
    checkAbbreviatedName();
}

void ReceiverCountryPanel::slot_receiver_select()
{
    if (mode != 0 && mode != 1)
        return;
    // The picker runs in single-select mode whatever the panel's own mode is. Any result other
    // than 1 leaves the fields untouched.
    if (pickerRunner()(1, this) != 1 || !m_database)
        return;
    const DatabaseOperator::Rows rows = m_database->selectedReceivers();
    if (rows.isEmpty())
        return;
    // Columns as read below: 0 name, 1 company, 2 phone, 3 address, 5 country, 6 email, 7 post
    // code, 8 tax number, 9 document type, 10 document number. value() gives an empty QVariant for
    // a column the row lacks.
    const QList<QVariant> &row = rows.first();
    // The overseas fields refuse "_".
    auto picked = [this, &row](int column) {
        QString text = row.value(column).toString();
        if (m_region == Region::Overseas)
            text.remove(QLatin1Char('_'));
        return text;
    };
    nameEdit->setText(picked(0));
    phoneEdit->setText(row.value(2).toString());
    addressEdit->setPlainText(row.value(3).toString());
    companyEdit->setText(picked(1));
    // Set before the tax and document fields: a new index runs cotactCountryChanged() at once when
    // connected, and the isEnabled() tests below then see the state it leaves.
    selectPickedCountry(countryCombo, row.value(5).toString());
    if (emailEdit)
        emailEdit->setText(row.value(6).toString());
    postCodeEdit->setText(row.value(7).toString());
    if (taxNumberEdit->isEnabled())
        taxNumberEdit->setText(row.value(8).toString());
    // An unknown document type keeps the current choice.
    const int type = indexOfData(idTypeCombo, row.value(9).toString());
    if (type >= 0)
        idTypeCombo->setCurrentIndex(type);
    if (idNumberEdit->isEnabled())
        idNumberEdit->setText(row.value(10).toString());
}

void ReceiverCountryPanel::showTaiwanNoticeOnce()
{
    if (GlobalData::instance()->taiwanNoticeShown)
        return;
    // Set before the box opens, so a call arriving while it is shown returns at once. The flag is
    // in GlobalData, so the panels share it.
    GlobalData::instance()->taiwanNoticeShown = true;
    message_box::information(this, tr("提示"), ReceiverLayout::taiwanNotice(), tr("确定"));
}

// "CN" enables both fields, and another code such as "HK" disables them. Disabling does not clear
// them.
void ReceiverCountryPanel::enableIdDocument(const QString &countryCode)
{
    const bool mainland = countryCode == QLatin1String("CN");
    idTypeCombo->setEnabled(mainland);
    idNumberEdit->setEnabled(mainland);
}

void ReceiverCountryPanel::saveIdDocument(OrderAddressRecord &r) const
{
    // The combo can have a type selected while no number is given, so the type is stored only
    // together with a number.
    r.certType =
        idNumberEdit->text().isEmpty() ? QStringLiteral("") : idTypeCombo->currentData().toString();
    r.certNo = idNumberEdit->text();
}

// Called by reportCheck() in the base to find the field to focus; fields not known here go on to
// the base's own table.
QWidget *ReceiverCountryPanel::fieldWidget(ReceiverRules::Field field) const
{
    if (field == ReceiverRules::Field::Email)
        return emailEdit;
    if (field == ReceiverRules::Field::PostCode)
        return postCodeEdit;
    if (field == ReceiverRules::Field::Country)
        return countryCombo;
    return ReceiverAbstractWidget::fieldWidget(field);
}

ReceiverRules::Entry ReceiverCountryPanel::entry() const
{
    ReceiverRules::Entry e = baseEntry();
    e.countryText = countryCombo->currentText();
    e.countryCode = countryCombo->currentData().toString();
    // Read from the sender panel on each call, so the next check sees a changed sender country.
    // Without a sender panel the code is empty.
    e.senderCountryCode = senderCountryCode(senderPanel);
    e.postCode = postCodeEdit->text();
    e.email = promptText(emailEdit);
    return e;
}

QComboBox *ReceiverCountryPanel::makeCountryCombo(QWidget *page, bool english)
{
    auto *combo = new QComboBox(page);
    combo->setObjectName(QStringLiteral("countryCombo"));
    // Must precede setCompleter(), which has no effect on a combo without a line edit.
    combo->setEditable(true);
    combo->setFixedSize(125, 25);
    combo->setStyleSheet(english ? ReceiverLayout::greyComboStyle()
                                 : ReceiverLayout::lightComboStyle());
    auto *completer = new QCompleter(combo->model(), combo);
    // Matches anywhere in the text and ignores case: typing "kong" finds "Hong Kong(HK)".
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    combo->setCompleter(completer);
    return combo;
}

void ReceiverCountryPanel::connectCountrySignals()
{
    connect(countryCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReceiverCountryPanel::cotactCountryChanged);
    // The index signal alone would miss typing that selects no item; this one reports each change
    // of the text.
    connect(countryCombo, &QComboBox::editTextChanged, this,
            &ReceiverCountryPanel::comboxTextChanged);
}

void ReceiverCountryPanel::addNameRow(QWidget *page, QVBoxLayout *layout, bool english)
{
    nameEdit = ReceiverLayout::field(page, QStringLiteral("nameEdit"), tr("收件人姓名："), true);
    nameEdit->setMaxLength(50);
    nameEdit->setPlaceholderText(tr("请输入收件人真实姓名"));
    // The two widths vary together: 312 + 90 = 402 in English and 300 + 100 = 400 otherwise, so
    // the row stays about equally long.
    nameEdit->setFixedWidth(english ? 312 : 300);
    pickButton = ReceiverLayout::button(page, QStringLiteral("pickButton"), tr("从通讯录选择"),
                                        english ? 90 : 100);
    layout->addLayout(ReceiverLayout::row({nameEdit, pickButton}));
    layout->addWidget(ReceiverLayout::separator(page));
}

void ReceiverCountryPanel::addCompanyRow(QWidget *page, QVBoxLayout *layout)
{
    companyEdit =
        ReceiverLayout::field(page, QStringLiteral("companyEdit"), tr("公司名称："), false);
    companyEdit->setPlaceholderText(tr("请输入公司的全称, 例如***有限公司"));
    companyEdit->setEditorToolTip(tr("请输入公司的全称, 例如***有限公司"));
    companyEdit->setFixedWidth(400);
    layout->addLayout(ReceiverLayout::row({companyEdit}));
    layout->addWidget(ReceiverLayout::separator(page));
}

void ReceiverCountryPanel::addTaxRow(QWidget *page, QVBoxLayout *layout, const QString &taxHint)
{
    taxNumberEdit =
        ReceiverLayout::field(page, QStringLiteral("taxNumberEdit"), tr("统编号:"), false);
    taxNumberEdit->setHelpText(tr("用于海关清关。"));
    taxNumberEdit->setHelpIconVisible(true);
    taxNumberEdit->setPlaceholderText(taxHint);
    taxNumberEdit->setEditorToolTip(taxHint);
    taxNumberEdit->setMouseTracking(true);
    taxNumberEdit->setFixedWidth(200);
    // Starts disabled. Until it is enabled, baseEntry() reports it as such to the rules, and a
    // picked receiver's tax number is not filled in.
    taxNumberEdit->setEnabled(false);
    idTypeCombo = ReceiverLayout::idTypeCombo(page, 68);
    idNumberEdit = ReceiverLayout::idNumberEdit(page, 110);
    layout->addLayout(ReceiverLayout::row({taxNumberEdit, idTypeCombo, idNumberEdit}));
    layout->addWidget(ReceiverLayout::separator(page));
}

QLabel *ReceiverCountryPanel::addAddressRow(QWidget *page, QVBoxLayout *layout, bool english)
{
    addressEdit = ReceiverLayout::foreignAddressEdit(page);
    QLabel *caption = ReceiverLayout::caption(page, tr("收件地址："), english ? 110 : 76);
    addButton = ReceiverLayout::button(page, QStringLiteral("addButton"), tr("添加"), 48);
    // The stretch of 1 gives this row the spare height, since the name, company and tax rows have
    // none. The caption is returned because it is kept in no member here.
    layout->addLayout(
        ReceiverLayout::row({ReceiverLayout::star(page), caption, addressEdit, addButton}, true),
        1);
    return caption;
}

// Unlike a pick from the address book, this writes the tax and document numbers even into disabled
// fields, and an unknown document type selects the first item instead of keeping the current one.
void ReceiverCountryPanel::loadCommonFields(const OrderAddressRecord &r)
{
    nameEdit->setText(r.contact);
    addressEdit->setPlainText(r.address);
    phoneEdit->setText(r.tel);
    companyEdit->setText(r.company);
    CountryCombo::showStored(countryCombo, r.countryText, 0);
    postCodeEdit->setText(r.postCode);
    taxNumberEdit->setText(r.taxNo);
    const int type = indexOfData(idTypeCombo, r.certType);
    idTypeCombo->setCurrentIndex(type >= 0 ? type : 0);
    idNumberEdit->setText(r.certNo);
}
