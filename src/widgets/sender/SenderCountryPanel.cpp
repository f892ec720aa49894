/*
 * Builds and runs a sender form whose country combo steers the tax number field. One flag,
 * m_overseas, is fixed at construction and decides captions, widths, patterns and whether the
 * e-mail field exists. build() creates the widgets, fills the combo from m_items and only then
 * connects the signals. From then on a change of the country index switches the tax field on or
 * off, and edits to the address are cleaned in place. Orders, templates and address-book picks
 * write into the same widgets and so set off the same handlers, and saveOrder() reads the widgets
 * back.
 */
#include "SenderCountryPanel.h"

#include "SenderPanelParts.h"

#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/Labels.h"
#include "database/OrderRecord.h"
#include "widgets/contact/CountryCombo.h"
#include "widgets/pickers/SelectSender.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

using namespace SenderPanelParts;

namespace {

// Concatenated during static initialisation, so Styles::comboPopupItems() has to work without an
// application object.
const QString kComboStyleChinese =
    QStringLiteral(
        "QComboBox{border:1px solid #d9d9d9;border-radius:2px;background:#f5f5f5;padding-left:4px;"
        "color:#252525;}QComboBox::drop-down{border:none;width:20px;}"
        "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}")
    + Styles::comboPopupItems();
const QString kComboStyleEnglish =
    QStringLiteral(
        "QComboBox{border:1px solid #c8c8c8;border-radius:4px;background:#f0f0f0;font-size:12px;"
        "padding-left:3px;}QComboBox::drop-down{border:none;width:16px;}"
        "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}")
    + Styles::comboPopupItems();

// Takes its argument by value because QString::remove() edits in place; the caller's string stays
// as it was. "A_B_" becomes "AB".
QString withoutUnderscore(QString text)
{
    return text.remove(QLatin1Char('_'));
}

} // namespace

// m_overseas must be set before build() runs, since build() reads it to size the rows and choose
// the patterns.
SenderCountryPanel::SenderCountryPanel(bool overseas, QWidget *parent)
    : SenderAbstractWidget(parent), m_overseas(overseas)
{
    build();
}

// Rows sit at absolute coordinates: five rows of 40 px with a 1 px separator after each start at y
// = 0, 41, 82, 123 and 164, and the address row spans 205 to 263, within the 264 passed to
// addFrame(). Changing one height means shifting the rows and separators below it. The language is
// read only while building, so a later switch does not lay the panel out again.
void SenderCountryPanel::build()
{
    const bool english = isEnglish();
    addFrame(434, 264);
    titleWidget = new cvTitleWidget(1, this);
    titleWidget->setObjectName(QStringLiteral("titleWidget"));
    titleWidget->setTitle(tr("寄件人信息"));
    titleWidget->setTitleHeight(265);
    titleWidget->move(0, 0);
    const int left = titleWidget->width();
    const int lineWidth = 433 - left;

    // 1. name and pick button
    nameEdit = makeField(this, QStringLiteral("nameEdit"), true, tr("寄件人姓名："),
                         QRect(left, 0, english ? 318 : 300, 40));
    nameEdit->setMaxLength(50);
    nameEdit->setPlaceholderText(tr("请输入寄件人真实姓名"));
    // Keeps the underscore out of overseas names; slot_clicked() strips it from picked names to
    // agree with this pattern.
    if (m_overseas)
        nameEdit->setRegExp(QStringLiteral("^[^_]+$"));
    pickButton = makePickButton(this, left, 0);
    addSeparator(left, 40, lineWidth, kSeparator);

    // 2. country and post code
    const int rowTop = 41;
    auto *star = new QLabel(QStringLiteral("<p style='color:red'>*</p>"), this);
    star->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    star->setGeometry(left + 11, rowTop + 8, 5, 24);
    auto *caption = new QLabel(m_overseas ? tr("国家/地区") : tr("地区"), this);
    caption->setObjectName(QStringLiteral("countryCaption"));
    if (english) {
        QFont font = caption->font();
        font.setPointSize(9);
        caption->setFont(font);
    }
    // The caption keeps its whole text where the font is wider than the
    // designed width; the combo gives up the difference. An English caption
    // is as wide as its text, and the combo takes what it leaves.
    const int designedCaption = m_overseas ? (english ? 95 : 65) : (english ? 49 : 65);
    const int captionWidth = english ? caption->sizeHint().width()
                                     : qMax(designedCaption, caption->sizeHint().width());
    caption->setGeometry(left + 17, rowTop + 8, captionWidth, 24);
    countryCombo = new QComboBox(this);
    countryCombo->setObjectName(QStringLiteral("countryCombo"));
    // The combo must be editable before setCompleter() below, because a QComboBox without a line
    // edit takes no completer. NoInsert keeps typed text from becoming an item that has no country
    // code.
    countryCombo->setEditable(true);
    countryCombo->setInsertPolicy(QComboBox::NoInsert);
    // English names carry their code ("中国内地(CN)"): the post code field,
    // which holds at most ten characters, lends the combo 15 px.
    const int designedCombo = m_overseas && english ? 105 : 125;
    // What the caption gains or loses against its design is taken from or given to the combo, so
    // the combo's right edge stays put. Overseas in English, an 80 px caption gives 105 - (80 -
    // 95) = 120 px, and the combo ends at left + 17 + 80 + 120 = left + 217.
    const int comboWidth = designedCombo - (captionWidth - designedCaption);
    countryCombo->setGeometry(left + 17 + captionWidth, rowTop + 10, comboWidth, 25);
    countryCombo->setStyleSheet(english ? kComboStyleEnglish : kComboStyleChinese);
    if (english) {
        QFont font = countryCombo->font();
        font.setPointSize(9);
        countryCombo->setFont(font);
    }
    // The list is kept because slot_clicked() looks a country up in m_items and uses the result as
    // a combo index. The two must keep the same order and length.
    m_items = SenderRules::countryItems(GlobalData::instance()->countries, !m_overseas, english);
    CountryCombo::fill(countryCombo, m_items);
    // Matches anywhere in the item text and ignores case, so typing "cn" finds an item that ends
    // in "(CN)".
    auto *completer = new QCompleter(countryCombo->model(), countryCombo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    countryCombo->setCompleter(completer);
    if (m_overseas && english)
        countryCombo->view()->setMinimumWidth(120);
    // Uses the designed widths, which add up to the combo's right edge whatever the real caption
    // width is: overseas in English, left + 17 + 95 + 105 = left + 217.
    const int postLeft = left + 17 + designedCaption + designedCombo;
    const int postWidth = m_overseas && english ? 160 : 200;
    postCodeEdit = makeField(this, QStringLiteral("postCodeEdit"), true, tr("邮政编码:"),
                             QRect(postLeft, rowTop, postWidth, 40));
    postCodeEdit->setMaxLength(10);
    if (m_overseas) {
        postCodeEdit->setRegExp(QStringLiteral("^[-\\s A-Za-z0-9]+$"));
    } else {
        // makeField() created the field as required; here it becomes optional, in step with
        // checkHmt(), which has no post code rule.
        postCodeEdit->setRequired(false);
        postCodeEdit->setRegExp(QStringLiteral("^[-s A-Za-z0-9]+$"));
    }
    addSeparator(left, 81, lineWidth, kSeparator);

    // 3. phone (and e-mail)
    const int phoneWidth = m_overseas ? (english ? 210 : 200) : 300;
    phoneEdit = makeField(this, QStringLiteral("phoneEdit"), true, tr("联系电话："),
                          QRect(left, 82, phoneWidth, 40));
    phoneEdit->setRegExp(phonePattern());
    if (m_overseas) {
        emailEdit = makeField(this, QStringLiteral("emailEdit"), false, tr("邮箱:"),
                              QRect(left + phoneWidth + (english ? 5 : 10), 82, 200, 40));
        emailEdit->setMaxLength(50);
        emailEdit->setRegExp(ContactRules::emailPattern());
    }
    addSeparator(left, 122, lineWidth, kSeparator);

    // 4. company
    companyEdit = makeField(this, QStringLiteral("companyEdit"), false, tr("公司名称："),
                            QRect(left, 123, 400, 40));
    companyEdit->setPlaceholderText(tr("请输入公司全称，如***有限公司"));
    companyEdit->setEditorToolTip(tr("请输入公司全称，如***有限公司"));
    if (m_overseas)
        companyEdit->setRegExp(QStringLiteral("^[^_]+$"));
    addSeparator(left, 163, lineWidth, kSeparator);

    // 5. tax or identity number
    taxNumberEdit = makeField(this, QStringLiteral("taxNumberEdit"), false, tr("统编号:"),
                              QRect(left, 164, 400, 40));
    const QString taxTip = m_overseas ? tr("需要填写公司税号或者身份证号或者护照号码!")
                                      : tr("始发地为台湾需要填写公司税号或者身份证号或者护照号码!");
    taxNumberEdit->setPlaceholderText(taxTip);
    taxNumberEdit->setEditorToolTip(taxTip);
    taxNumberEdit->setHelpText(tr("用于海关清关。"));
    taxNumberEdit->setHelpIconVisible(true);
    taxNumberEdit->setMouseTracking(true);
    // Only a starting state: the slot_country_changed() call at the end of build() sets the one
    // that fits the selected country.
    taxNumberEdit->setEnabled(false);
    addSeparator(left, 204, 411, QStringLiteral("background-color: #969696;"));

    // 6. address
    addressEdit = makeAddressRow(this, QRect(left, 205, lineWidth, 58), 80);
    const QString addressTip =
        tr("请输入寄件人的详细地址, 例如 the XX Road, XX District, XX District, XX Province, XX.");
    addressEdit->setPlaceholderText(addressTip);
    addressEdit->setToolTip(addressTip);
    addressEdit->setStyleSheet(QStringLiteral(
        "QTextEdit{background:transparent;border-width:0;border-style:outset;color:#252525;}"));

    // Connected after the combo is filled, so index changes during filling reach none of these
    // handlers.
    connect(pickButton, &QPushButton::clicked, this, &SenderCountryPanel::slot_clicked);
    // Qt calls slots in the order they were connected, so directly connected receivers of
    // cotactCountryChanged() run before slot_country_changed() has updated the tax field.
    connect(countryCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SenderCountryPanel::cotactCountryChanged);
    connect(countryCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SenderCountryPanel::slot_country_changed);
    connect(nameEdit, &CPromptLineEdit::textChanged, this, &SenderCountryPanel::checkSenderName);
    connect(addressEdit, &QTextEdit::textChanged, this,
            &SenderCountryPanel::on_textEdit_textChanged);
    connect(countryCombo, &QComboBox::editTextChanged, this,
            &SenderCountryPanel::comboxTextChanged);

    // The tax field follows the country shown from the start.
    slot_country_changed(countryCombo->currentIndex());
}

// Returns the codes of the whole country list, not just those in the combo. With no item selected
// the combo's code is empty, and that passes the check only if the list itself holds an empty
// value.
QStringList SenderCountryPanel::knownCodes()
{
    return GlobalData::instance()->countries.values();
}

// A verdict may carry a message, a field to focus, or both. An empty message only moves the focus,
// and SenderField::None leaves the focus where it is.
bool SenderCountryPanel::report(const SenderVerdict &verdict)
{
    if (verdict.ok)
        return true;
    if (!verdict.message.isEmpty())
        showMessage(verdict.message);
    focusField(this, verdict.focus);
    return false;
}

// The text comes from the edit line and the code from the selected item, so the two can disagree
// while the user is typing.
QPair<QString, QString> SenderCountryPanel::currentCountry()
{
    return qMakePair(countryCombo->currentText(), countryCombo->currentData().toString());
}

// An index of -1 yields empty item data, which counts as not Taiwan and disables the field. Text
// already in the field is not cleared here; saveOrder() leaves it out while the field is disabled.
void SenderCountryPanel::slot_country_changed(int index)
{
    const bool taiwan = countryCombo->itemData(index).toString() == QLatin1String("TW");
    taxNumberEdit->setEnabled(taiwan);
    taxNumberEdit->setRequired(taiwan);
}

// Gives a hint while the name changes and blocks nothing: the text stays and checkInput() does not
// depend on it.
void SenderCountryPanel::checkSenderName()
{
    if (SenderRules::abbreviationWord(nameEdit->text()).isEmpty())
        return;
    showRedToolTip(nameEdit->mapToGlobal(nameEdit->rect().bottomLeft()),
                   tr("寄件人不得简写，必须全称，填写身份证姓名"));
}

// One pass applies one change, either the underscore removal or the length cut. setPlainText()
// emits textChanged again, so a nested call handles what is left, and the nesting ends once
// neither rule changes the text.
void SenderCountryPanel::on_textEdit_textChanged()
{
    const QString text = addressEdit->toPlainText();
    const int cursor = addressEdit->textCursor().position();
    SenderRules::Cut cut;
    if (m_overseas)
        cut = SenderRules::withoutUnderscores(text, cursor);
    if (!cut.changed)
        cut = SenderRules::cutAddress(text, cursor);
    if (!cut.changed)
        return;
    // Runs this handler again for the new text (a cut after the "_" removal).
    addressEdit->setPlainText(cut.text);
    QTextCursor moved = addressEdit->textCursor();
    // setPlainText() resets the cursor, so it is put back here. The nested call may have shortened
    // the text further: 205 characters with one underscore become 204, then 200, and a cursor at
    // 204 would lie past the end without qMin().
    moved.setPosition(qMin(cut.cursor, addressEdit->toPlainText().size()));
    addressEdit->setTextCursor(moved);
}

// Does nothing without a sender record. The e-mail field is tested because it is created only for
// the overseas panel.
void SenderCountryPanel::loadOrder(OrderRecord *record)
{
    if (!record || !record->sender)
        return;
    const OrderAddressRecord &sender = *record->sender;
    nameEdit->setText(sender.contact);
    phoneEdit->setText(sender.tel);
    companyEdit->setText(sender.company);
    postCodeEdit->setText(sender.postCode);
    taxNumberEdit->setText(sender.taxNo);
    if (emailEdit)
        emailEdit->setText(sender.mail);
    // Selects by country code, the item data. The first match wins, and an unknown code leaves the
    // selection unchanged. A changed index also updates the tax field through
    // slot_country_changed().
    for (int i = 0; i < countryCombo->count(); ++i) {
        if (countryCombo->itemData(i).toString() == sender.country) {
            countryCombo->setCurrentIndex(i);
            break;
        }
    }
}

// Writes into the record's existing sender and creates none. Both the country name and its code
// are stored, since loadOrder() looks up the code and loadTemplate() the name.
void SenderCountryPanel::saveOrder(OrderRecord *record)
{
    if (!record || !record->sender)
        return;
    OrderAddressRecord &sender = *record->sender;
    sender.contact = nameEdit->text();
    sender.address = addressEdit->toPlainText();
    sender.fullAddress = sender.address;
    sender.tel = phoneEdit->text();
    sender.company = companyEdit->text();
    sender.countryText = CountryCombo::currentName(countryCombo);
    sender.country = countryCombo->currentData().toString();
    sender.postCode = postCodeEdit->text();
    if (emailEdit)
        sender.mail = emailEdit->text();
    // The field is enabled only for Taiwan, so a number left over from an earlier choice of
    // country is saved as an empty string.
    sender.taxNo = taxNumberEdit->isEnabled() ? taxNumberEdit->text() : QString();
}

// Fills the address as well; setPlainText() runs on_textEdit_textChanged(), so a stored address
// that is too long is cut on loading.
void SenderCountryPanel::loadTemplate(OrderRecord *record)
{
    if (!record || !record->sender)
        return;
    const OrderAddressRecord &sender = *record->sender;
    nameEdit->setText(sender.contact);
    addressEdit->setPlainText(sender.address);
    phoneEdit->setText(sender.tel);
    companyEdit->setText(sender.company);
    CountryCombo::showStored(countryCombo, sender.countryText, 0);
    postCodeEdit->setText(sender.postCode);
    taxNumberEdit->setText(sender.taxNo);
    if (emailEdit)
        emailEdit->setText(sender.mail);
}

// A cancelled dialog or one without a selection leaves the form untouched. Otherwise the picked
// values replace the current ones, empty values included.
void SenderCountryPanel::slot_clicked()
{
    SelectSender picker(this);
    if (picker.exec() != QDialog::Accepted || !picker.hasSelection())
        return;
    // Captures the picker by reference, so it may only run while the dialog object is alive. A
    // country with no match gives -1 and keeps the current selection.
    const auto setCountry = [&] {
        const int index = SenderRules::pickedCountryIndex(m_items, picker.selectedCountry());
        if (index >= 0)
            countryCombo->setCurrentIndex(index);
    };
    if (m_overseas) {
        nameEdit->setText(withoutUnderscore(picker.selectedName()));
        phoneEdit->setText(picker.selectedPhone());
        // Needs no withoutUnderscore(): the textChanged handler removes underscores from the
        // address.
        addressEdit->setPlainText(picker.selectedAddress());
        companyEdit->setText(withoutUnderscore(picker.selectedCompany()));
        postCodeEdit->setText(picker.selectedPostCode());
        emailEdit->setText(picker.selectedEmail());
        setCountry();
        taxNumberEdit->setText(picker.selectedTaxNumber());
        return;
    }
    nameEdit->setText(picker.selectedName());
    phoneEdit->setText(picker.selectedPhone());
    addressEdit->setPlainText(picker.selectedAddress());
    companyEdit->setText(picker.selectedCompany());
    postCodeEdit->setText(picker.selectedPostCode());
    taxNumberEdit->setText(picker.selectedTaxNumber());
    setCountry();
}
