/*
 * Builds the entry page for one receiver on top of the shared country panel and moves its texts
 * into and out of an order's receiver record. The constructor makes the fields first, then the
 * list and the country items, and connects the signals last, so the handlers find their widgets in
 * place. A pasted text goes through ReceiverRules::recognise into the address, phone and name
 * fields. The chosen country decides whether a tax number can be entered. Saving reads the widgets
 * directly and applies no entry rules, so validation has to come before it.
 */
#include "ReceiverHmtWidget.h"

#include "ReceiverLayout.h"

#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "database/OrderRecord.h"
#include "widgets/contact/CountryCombo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

ReceiverHmtWidget::ReceiverHmtWidget(int mode, QWidget *parent)
    : ReceiverCountryPanel(mode, Region::Hmt, parent)
{
    makeTitle(265);

    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("entryPage"));
    // The left 24 pixels stay free of the page; 24 + 416 gives the 440 of the resize at the end,
    // so these widths change together.
    page->setGeometry(24, 0, 416, 265);
    buildFields(page);

    receiverTable = makeReceiverTable({tr("姓名"), tr("公司"), tr("联系方式"), tr("详细地址"),
                                       tr("国家/地区"), tr("邮箱"), tr("邮政编码"), tr("统编号"),
                                       tr("证件类型"), tr("证件号码"), QString()},
                                      {});
    addButton->hide();

    // Filled before the connections: filling runs no country rule.
    fillCountryCombo(countryCombo, true);
    connectCountrySignals();
    connect(countryCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReceiverHmtWidget::slot_country_changed);
    connect(pickButton, &QPushButton::clicked, this, &ReceiverHmtWidget::slot_receiver_select);
    connect(addButton, &QPushButton::clicked, this, &ReceiverHmtWidget::slot_add_receiver);
    connect(pasteEdit, &CPlainEdit::parseTextEnabled, this,
            &ReceiverHmtWidget::slot_recognition_receiver);
    connect(nameEdit, &CPromptLineEdit::editingFinished, this,
            &ReceiverHmtWidget::slot_checkReceierName);
    connect(addressEdit, &QTextEdit::textChanged, this, &ReceiverHmtWidget::slot_textChanged);
    resize(440, 265);
}

ReceiverHmtWidget::~ReceiverHmtWidget()
{
    delete receiverTable; // never shown, so nobody else owns it
}

// The order of the calls is the order of the rows on screen, top to bottom. The language is read
// once here, so a later change of language does not reach a page already built.
void ReceiverHmtWidget::buildFields(QWidget *page)
{
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    auto *layout = new QVBoxLayout(page);
    // Of the page's 416 pixels the side margins leave 412, just enough for the 411 wide
    // separators.
    layout->setContentsMargins(2, 3, 2, 2);
    layout->setSpacing(0);

    pasteEdit = new CPlainEdit(page);
    pasteEdit->setObjectName(QStringLiteral("pasteEdit"));
    pasteEdit->setFixedSize(400, 35);
    pasteEdit->setButtonSize(60, 33);
    const QString pasteTip =
        tr("请输入收件人信息，用空格或逗号分隔，例如：张×，135××××××××，××省××市××区××");
    pasteEdit->setPlaceholderText(pasteTip);
    pasteEdit->setToolTip(pasteTip);
    layout->addWidget(pasteEdit);

    addNameRow(page, layout, english);

    countryCombo = makeCountryCombo(page, english);
    QLabel *countryCaption = ReceiverLayout::caption(page, tr("地区"), english ? 48 : 40);
    postCodeEdit =
        ReceiverLayout::field(page, QStringLiteral("postCodeEdit"), tr("邮政编码:"), false);
    postCodeEdit->setMaxLength(10);
    // The pattern wants at least one character, but QRegExpValidator rates an empty text as
    // intermediate, so the field can still be emptied while typing. A hyphen is refused.
    postCodeEdit->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^[\\s A-Za-z0-9]+$")), postCodeEdit));
    postCodeEdit->setFixedWidth(200);
    layout->addLayout(ReceiverLayout::row(
        {ReceiverLayout::star(page), countryCaption, countryCombo, postCodeEdit}));
    layout->addWidget(ReceiverLayout::separator(page));

    phoneEdit = ReceiverLayout::field(page, QStringLiteral("phoneEdit"), tr("联系电话："), true);
    ReceiverLayout::usePhonePattern(phoneEdit);
    phoneEdit->setFixedWidth(300);
    layout->addLayout(ReceiverLayout::row({phoneEdit}));
    layout->addWidget(ReceiverLayout::separator(page));

    addCompanyRow(page, layout);

    addTaxRow(page, layout, tr("台湾件需要填写公司税号或者身份证号或者护照号码!"));

    QLabel *addressCaption = addAddressRow(page, layout, english);

    if (english) {
        // The casts give the braced list a single element type; with mixed pointer types the loop
        // would not compile. The block stands last because the rows above create these widgets.
        for (QWidget *w :
             {static_cast<QWidget *>(pasteEdit), static_cast<QWidget *>(addressCaption),
              static_cast<QWidget *>(idTypeCombo), static_cast<QWidget *>(idNumberEdit),
              static_cast<QWidget *>(addressEdit), static_cast<QWidget *>(countryCaption),
              static_cast<QWidget *>(countryCombo)})
            ReceiverLayout::useFont(w, 9);
        ReceiverLayout::useFont(pickButton, 8);
        ReceiverLayout::useFont(addButton, 8);
    }
}

// Name, company and phone are trimmed, while address, post code and tax number are stored as
// typed.
void ReceiverHmtWidget::saveOrder(OrderRecord *record)
{
    if (!record || !record->receiver)
        return;
    OrderAddressRecord &r = *record->receiver;
    r.contact = nameEdit->text().trimmed();
    r.company = companyEdit->text().trimmed();
    r.tel = phoneEdit->text().trimmed();
    r.address = addressEdit->toPlainText();
    r.fullAddress = r.address;
    r.countryText = CountryCombo::currentName(countryCombo);
    // The code is the data of the selected item, not something derived from text typed into the
    // editable combo; with no item selected it is empty.
    r.country = countryCombo->currentData().toString();
    r.postCode = postCodeEdit->text().isEmpty() ? QStringLiteral("") : postCodeEdit->text();
    r.taxNo = taxNumberEdit->text();
    saveIdDocument(r);
}

void ReceiverHmtWidget::saveOrderRow(int row, OrderRecord *record)
{
    Q_UNUSED(row)
    saveOrder(record);
}

// A null record, or one without a receiver, leaves the entry as it was.
void ReceiverHmtWidget::loadTemplate(OrderRecord *record)
{
    if (!record || !record->receiver)
        return;
    loadCommonFields(*record->receiver);
}

// Address and phone are overwritten only when found, so a partial paste keeps what was typed
// there. The name is set every time: if nothing is left after address and phone are taken out, the
// name field is emptied.
void ReceiverHmtWidget::slot_recognition_receiver(QString text)
{
    const ReceiverRules::Recognised found = ReceiverRules::recognise(text);
    if (found.hasAddress)
        addressEdit->setPlainText(found.address);
    if (found.hasPhone)
        phoneEdit->setText(found.phone);
    nameEdit->setText(found.name);
}

// An index of -1 yields an empty code and takes the same path as a place other than Taiwan.
// Disabling the tax field does not erase its text; ReceiverRules::checkHmt ignores such a leftover
// and reports it through clearTaxNumber.
void ReceiverHmtWidget::slot_country_changed(int index)
{
    const QString code = countryCombo->itemData(index).toString();
    if (code == QLatin1String("TW")) {
        showTaiwanNoticeOnce();
        taxNumberEdit->setEnabled(true);
        taxNumberEdit->setRequired(true);
    } else {
        taxNumberEdit->setEnabled(false);
        taxNumberEdit->setRequired(false);
    }
    enableIdDocument(code);
}

// Also runs when a recognised paste fills the address, because setPlainText emits textChanged too.
void ReceiverHmtWidget::slot_textChanged()
{
    limitAddress(false);
}
