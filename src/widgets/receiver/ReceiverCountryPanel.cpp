#include "ReceiverCountryPanel.h"

#include "ReceiverLayout.h"

#include "common/GlobalData.h"
#include "common/widgets/CPromptLineEdit.h"
#include "database/OrderRecord.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QCompleter>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>

bool ReceiverCountryPanel::checkInput()
{
    if (GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail))
        return validateEntry();
    if (!nameEdit->text().isEmpty() || !phoneEdit->text().isEmpty()
        || !addressEdit->toPlainText().isEmpty()) {
        QString key;
        if (!checkDuplicate(key))
            return false;
        clearReceiverRows();
        addReceiverRow(key);
    }
    if (receiverTable->rowCount() > 0)
        return true;
    validateEntry();
    return false;
}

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

void ReceiverCountryPanel::slot_add_receiver()
{
    QString key;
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

QWidget *ReceiverCountryPanel::fieldWidget(ReceiverRules::Field field) const
{
    if (field == ReceiverRules::Field::PostCode)
        return postCodeEdit;
    if (field == ReceiverRules::Field::Country)
        return countryCombo;
    return ReceiverAbstractWidget::fieldWidget(field);
}

ReceiverRules::Entry ReceiverCountryPanel::countryEntry() const
{
    ReceiverRules::Entry e = baseEntry();
    e.countryText = countryCombo->currentText();
    e.countryCode = countryCombo->currentData().toString();
    e.senderCountryCode = senderCountryCode(senderPanel);
    e.postCode = postCodeEdit->text();
    return e;
}

QComboBox *ReceiverCountryPanel::makeCountryCombo(QWidget *page, bool english)
{
    auto *combo = new QComboBox(page);
    combo->setObjectName(QStringLiteral("countryCombo"));
    combo->setEditable(true);
    combo->setFixedSize(125, 25);
    combo->setStyleSheet(english ? ReceiverLayout::greyComboStyle()
                                 : ReceiverLayout::lightComboStyle());
    auto *completer = new QCompleter(combo->model(), combo);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    combo->setCompleter(completer);
    return combo;
}

void ReceiverCountryPanel::connectCountrySignals()
{
    connect(countryCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReceiverCountryPanel::cotactCountryChanged);
    connect(countryCombo, &QComboBox::editTextChanged, this,
            &ReceiverCountryPanel::comboxTextChanged);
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
    layout->addLayout(
        ReceiverLayout::row({ReceiverLayout::star(page), caption, addressEdit, addButton}, true),
        1);
    return caption;
}

void ReceiverCountryPanel::loadCommonFields(const OrderAddressRecord &r)
{
    nameEdit->setText(r.contact);
    addressEdit->setPlainText(r.address);
    phoneEdit->setText(r.tel);
    companyEdit->setText(r.company);
    const int country =
        countryCombo->findText(r.countryText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    countryCombo->setCurrentIndex(country >= 0 ? country : 0);
    postCodeEdit->setText(r.postCode);
    taxNumberEdit->setText(r.taxNo);
}
