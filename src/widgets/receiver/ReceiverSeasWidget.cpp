/*
 * Builds and serves the receiver form of overseas orders. The constructor creates the form page
 * and a table, fills the country box, then takes the list tab and the add button away, so one
 * receiver is entered at a time. Edits of the company, the address and most country choices are
 * passed on as ReceiverSeasWidgetFBA, while TW and IN open the tax number field instead. An order
 * is written either from the form by saveOrder or from a table row by saveOrderRow, which still
 * takes the country, tax number and identity document from the form.
 */
#include "ReceiverSeasWidget.h"

#include "ReceiverLayout.h"

#include "common/GlobalData.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/Labels.h"
#include "database/OrderRecord.h"
#include "widgets/contact/CountryCombo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

ReceiverSeasWidget::ReceiverSeasWidget(int mode, QWidget *parent)
    : ReceiverCountryPanel(mode, Region::Overseas, parent)
{
    makeTitle(265);
    auto *page = new QWidget;
    buildEntryPage(page);
    buildReceiverTable();
    makeTabs(page, 410, 265);

    // Filled before the country signals are connected below: the first item put into a QComboBox
    // becomes current and emits currentIndexChanged, which would otherwise run
    // slot_country_changed during construction.
    fillCountryCombo(countryCombo, false);

    // One receiver shown: no add button, no list tab (the list lives on).
    addButton->hide();
    // removeTab takes the page off without deleting it, so receiverTable can still be read by
    // saveOrderRow.
    tabWidget->removeTab(1);

    connect(tabWidget, &QTabWidget::currentChanged, this, &ReceiverSeasWidget::slot_tab_changed);
    connect(pickButton, &QPushButton::clicked, this, &ReceiverSeasWidget::slot_receiver_select);
    connect(addButton, &QPushButton::clicked, this, &ReceiverSeasWidget::slot_add_receiver);
    connectCountrySignals();
    connect(countryCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReceiverSeasWidget::slot_country_changed);
    connect(nameEdit, &CPromptLineEdit::textChanged, this,
            &ReceiverSeasWidget::slot_checkReceierName);
    connect(addressEdit, &QTextEdit::textChanged, this, &ReceiverSeasWidget::slot_textChanged);
    // Signal joined to signal: an edit of the company is passed on without its text, so a listener
    // has to read the field itself.
    connect(companyEdit, &CPromptLineEdit::textChanged, this,
            &ReceiverSeasWidget::ReceiverSeasWidgetFBA);
    resize(titleWidget->width() + 410, 265);
}

void ReceiverSeasWidget::buildEntryPage(QWidget *page)
{
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);

    addNameRow(page, layout, english);
    // One or more characters, none of them an underscore: "A-B" matches, "A_B" does not.
    nameEdit->setRegExp(QStringLiteral("^[^_]+$"));

    countryCombo = makeCountryCombo(page, english);
    if (english)
        countryCombo->view()->setMinimumWidth(120);
    QLabel *countryCaption = ReceiverLayout::caption(page, tr("国家/地区"), english ? 80 : 72);
    postCodeEdit =
        ReceiverLayout::field(page, QStringLiteral("postCodeEdit"), tr("邮政编码:"), true);
    postCodeEdit->setMaxLength(10);
    // Letters, digits and white space only, within the 10 characters set above: "SW1A 1AA" fits
    // with its 8 characters, "123-4567" does not match because of the hyphen.
    postCodeEdit->setRegExp(QStringLiteral("^[\\s A-Za-z0-9]+$"));
    postCodeEdit->setFixedWidth(185);
    layout->addLayout(ReceiverLayout::row(
        {ReceiverLayout::star(page), countryCaption, countryCombo, postCodeEdit}));
    layout->addWidget(ReceiverLayout::separator(page));

    phoneEdit = ReceiverLayout::field(page, QStringLiteral("phoneEdit"), tr("联系电话："), true);
    ReceiverLayout::usePhonePattern(phoneEdit);
    phoneEdit->setFixedWidth(218);
    emailEdit = ReceiverLayout::field(page, QStringLiteral("emailEdit"), tr("邮箱:"), true);
    emailEdit->setRegExp(ContactRules::emailPattern());
    emailEdit->setMaxLength(50);
    emailEdit->setFixedWidth(185);
    layout->addLayout(ReceiverLayout::row({phoneEdit, emailEdit}));
    layout->addWidget(ReceiverLayout::separator(page));

    addCompanyRow(page, layout);
    companyEdit->setRegExp(QStringLiteral("^[^_]+$"));

    addTaxRow(page, layout, tr("需要填写公司税号或者身份证号或者护照号码!"));

    QLabel *addressCaption = addAddressRow(page, layout, english);

    if (english) {
        for (QWidget *w :
             {static_cast<QWidget *>(addressCaption), static_cast<QWidget *>(addressEdit),
              static_cast<QWidget *>(countryCaption), static_cast<QWidget *>(countryCombo),
              static_cast<QWidget *>(idTypeCombo), static_cast<QWidget *>(idNumberEdit)})
            ReceiverLayout::useFont(w, 9);
        ReceiverLayout::useFont(pickButton, 8);
        ReceiverLayout::useFont(addButton, 8);
    }
    // The country caption shows its whole text in its font; the box beside
    // it gives up the difference.
    const int designed = countryCaption->minimumWidth();
    const int wanted = countryCaption->sizeHint().width();
    // The hint depends on the font, so this has to stay after the English font changes above. With
    // a designed width of 80 and a hint of 95, the caption grows to 95 and the box loses 15, which
    // keeps the row's total width.
    if (wanted > designed) {
        countryCaption->setFixedWidth(wanted);
        countryCombo->setFixedWidth(countryCombo->minimumWidth() - (wanted - designed));
    }
}

// Titles and widths are parallel lists of 11 and must change together. The column order is also
// fixed by saveOrderRow, which reads the e-mail from column 5 and the post code from column 6.
void ReceiverSeasWidget::buildReceiverTable()
{
    receiverTable = makeReceiverTable({tr("姓名"), tr("公司"), tr("联系方式"), tr("详细地址"),
                                       tr("国家/地区"), tr("邮箱"), tr("邮政编码"), tr("统编号"),
                                       tr("证件类型"), tr("证件号码"), QString()},
                                      {52, 78, 110, 115, 120, 70, 100, 50, 30, 70, 50});
}

// Coming from currentChanged, the index is already current and setCurrentIndex emits nothing
// further, so the connection does not loop.
void ReceiverSeasWidget::slot_tab_changed(int index)
{
    tabWidget->setCurrentIndex(index);
}

void ReceiverSeasWidget::saveOrder(OrderRecord *record)
{
    if (!record || !record->receiver)
        return;
    OrderAddressRecord &r = *record->receiver;
    r.contact = nameEdit->text();
    r.company = companyEdit->text();
    r.tel = phoneEdit->text();
    r.fullAddress = addressEdit->toPlainText();
    r.address = r.fullAddress;
    r.countryText = CountryCombo::currentName(countryCombo);
    r.country = countryCombo->currentData().toString();
    r.mail = emailEdit->text();
    r.postCode = postCodeEdit->text();
    // A disabled field may still hold text typed for another country, so its content is kept out
    // of the record.
    r.taxNo = taxNumberEdit->isEnabled() ? taxNumberEdit->text() : QStringLiteral("");
    saveIdDocument(r);
    // Called last, when the address is already in the record.
    setRegionsFromAddress(r);
}

// Mixes two sources: the row gives the e-mail, the post code and what readListedReceiver takes,
// the form gives the rest. The result is consistent only while the form still shows the receiver
// of that row.
void ReceiverSeasWidget::saveOrderRow(int row, OrderRecord *record)
{
    if (!record || !record->receiver || row < 0 || row >= receiverTable->rowCount())
        return;
    OrderAddressRecord &r = *record->receiver;
    readListedReceiver(row, r);
    r.countryText = CountryCombo::currentName(countryCombo);
    r.country = countryCombo->currentData().toString();
    r.mail = receiverCell(row, 5);
    r.postCode = receiverCell(row, 6);
    r.taxNo = taxNumberEdit->text();
    saveIdDocument(r);
}

void ReceiverSeasWidget::loadTemplate(OrderRecord *record)
{
    if (!record || !record->receiver)
        return;
    const OrderAddressRecord &r = *record->receiver;
    loadCommonFields(r);
    emailEdit->setText(r.mail);
    // saveOrder stores a tax number only from an enabled field, so a stored one opens the field
    // again.
    if (!r.taxNo.isEmpty())
        taxNumberEdit->setEnabled(true);
}

void ReceiverSeasWidget::slot_recognition_receiver(QString text)
{
    const ReceiverRules::SeasRecognised found = ReceiverRules::recogniseSeas(text);
    if (!found.found)
        return;
    // These setters emit textChanged, so a recognised name and address run through the same slots
    // as typed ones, limitAddress included.
    nameEdit->setText(found.name);
    phoneEdit->setText(found.phone);
    addressEdit->setPlainText(found.address);
}

// enableIdDocument runs for every choice, before the codes are told apart. "US" then only emits
// the signal; "IN" makes the tax number required; "TW" does so too, after the notice. With no item
// selected the code is empty and takes the same way as "US".
void ReceiverSeasWidget::slot_country_changed(int index)
{
    const QString code = countryCombo->itemData(index).toString();
    enableIdDocument(code);
    if (code != QLatin1String("TW") && code != QLatin1String("IN")) {
        emit ReceiverSeasWidgetFBA();
        return;
    }
    if (code == QLatin1String("TW"))
        showTaiwanNoticeOnce();
    taxNumberEdit->setEnabled(true);
    taxNumberEdit->setRequired(true);
}

void ReceiverSeasWidget::slot_textChanged()
{
    // Runs before the signal, so listeners read the address after the limit has been applied.
    limitAddress(true);
    emit ReceiverSeasWidgetFBA();
}
