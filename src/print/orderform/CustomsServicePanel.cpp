/*
 * Builds one panel of an order form, holding the remark, origin, currency, tax payment,
 * cash-on-delivery, insurance, signing and customs-declaration fields, and moves their contents to
 * and from an order record. Construction creates the widgets, fills the lists from the shared
 * GlobalData, lays everything out for the current language and connects the signals last. Saving
 * and checking both start from the snapshot that values() takes, so they see the same input;
 * loading writes the record straight into the widgets. The flavour given at construction sets the
 * first currency, the kind of fuel box, the number of flags saved and whether the batch is
 * checked.
 */
#include "CustomsServicePanel.h"

#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "database/OrderRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include <algorithm>

namespace {

const char kInputStyle[] =
    "background:transparent;border-width:0;border-style:outset;color:#252525;";

// setupUi() searches this text for "min-width: 6em;" to narrow one combo. If that piece is
// reworded here, the replacement finds nothing and the combo keeps the wide minimum.
const char kCustomsComboStyle[] =
    " QComboBox { border: 1px solid #e5e5e5; padding: 3px;padding-left: 5px; min-width: 6em; }"
    " QComboBox:editable { background: white; }"
    " QComboBox:!editable, QComboBox::drop-down:editable { background: white; }"
    " QComboBox:!editable:on, QComboBox::drop-down:editable:on { background: white; }"
    " QComboBox:on { padding-top: 0px; padding-left: 5px; }"
    " QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 15px;"
    " border-left-width: 0px;  border-left-color: darkgray;  border-left-style: solid;"
    "  border-top-right-radius: 3px;  border-bottom-right-radius: 3px; }"
    " QComboBox::down-arrow { image: url(:/images/main/downArrow.png); }"
    " QComboBox::down-arrow:on {  top: 1px;   left: 1px; }";

// The caption is inserted into rich text unescaped, so characters such as "<" or "&" in a
// translation would be read as markup.
QLabel *starLabel(QWidget *parent, const QString &caption)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<a style='color:red'>*</a><a>") + caption
                   + QStringLiteral("</a>"));
    return label;
}

void setSmallFont(QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSize(9);
    widget->setFont(font);
}

// readOnly only chooses the QKX_QCheckBox class; the box is not disabled here. The object name
// must be Latin-1.
QCheckBox *makeBox(QWidget *parent, const QString &text, const char *name, bool readOnly = false)
{
    QCheckBox *box = readOnly ? new QKX_QCheckBox(parent) : new QCheckBox(parent);
    box->setText(text);
    box->setObjectName(QLatin1String(name));
    return box;
}

QComboBox *makeCombo(QWidget *parent, const char *name, bool editable)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(editable);
    return combo;
}

} // namespace

CustomsServicePanel::CustomsServicePanel(int number, const Flavour &flavour, QWidget *parent)
    : OtherAbstractWidget(parent), m_flavour(flavour)
{
    setupUi(number);
}

// Order matters here: the lists are filled before the signals are connected, so filling them emits
// no currencyChanged, and the layout runs after the captions are set because the English one
// measures them.
void CustomsServicePanel::setupUi(int number)
{
    GlobalData *global = GlobalData::instance();
    const bool english = global->language == GlobalData::Language_English;
    const QString inputStyle = QLatin1String(kInputStyle);

    m_background = new QLabel(this);
    m_background->setStyleSheet(
        QStringLiteral("background-color:#ffffff; border: 1px solid #969696;"));
    m_background->setFixedSize(880, 150);
    m_background->move(0, 0);
    m_caption = new cvTitleWidget(number, this);
    m_caption->setTitle(tr("其他信息"));
    m_caption->setTitleHeight(151);
    m_caption->move(0, 0);

    remarkEdit = new CPromptLineEdit(false, CPromptLineEdit::LineEditKind, this);
    remarkEdit->setObjectName(QStringLiteral("remarkEdit"));
    remarkEdit->setLabelText(tr("备注："));
    remarkEdit->setPlaceholderText(tr("输入后将打印在面单备注栏中。"));
    m_rule = new QLabel(this);
    m_rule->setStyleSheet(QStringLiteral("background-color:#969696;"));

    goodsOriginCombo = makeCombo(this, "goodsOriginCombo", true);
    goodsCurrencyCombo = makeCombo(this, "goodsCurrencyCombo", true);
    taxPayTypeCombo = makeCombo(this, "taxPayTypeCombo", false);
    const QString customsStyle = QLatin1String(kCustomsComboStyle) + Styles::comboPopupItems();
    goodsOriginCombo->setStyleSheet(english ? comboEnabledStyle : customsStyle);
    goodsCurrencyCombo->setStyleSheet(english ? comboEnabledStyle : customsStyle);
    // replace() edits a string in place and customsStyle is const, so it works on a copy; the
    // other two combos keep the 6em minimum.
    taxPayTypeCombo->setStyleSheet(english ? comboEnabledStyle
                                           : QString(customsStyle)
                                                 .replace(QStringLiteral("min-width: 6em;"),
                                                          QStringLiteral("min-width: 3em;")));
    m_originLabel = starLabel(this, tr(" 商品原产地"));
    m_currencyLabel = starLabel(this, tr(" 商品币别"));
    m_taxPayLabel = starLabel(this, tr(" 税金付款方式"));
    // Each completer uses the combo's own model, so the currencies and countries added further
    // down are offered too. A match may sit anywhere in the item and ignores case: typing "us"
    // finds an item that contains "US" in the middle. A completer needs the line edit of an
    // editable combo, which both of these are.
    for (QComboBox *combo : {goodsOriginCombo, goodsCurrencyCombo}) {
        auto *completer = new QCompleter(combo->model(), combo);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        combo->setCompleter(completer);
    }

    taxAccountLabel = new QLabel(tr("税金账号"), this);
    m_taxAccount = makeUnderlinedInput(this, inputStyle, QStringLiteral("taxAccountEdit"));
    taxAccountEdit = m_taxAccount.edit;
    taxAccountEdit->setMaxLength(10);
    m_batchLabel = new QLabel(tr("报关批次"), this);
    m_batch = makeUnderlinedInput(this, inputStyle, QStringLiteral("declarationBatchEdit"));
    declarationBatchEdit = m_batch.edit;
    declarationBatchEdit->setMaxLength(10);

    codBox = makeBox(this, tr("代收货款"), "codBox");
    m_codAmount = makeUnderlinedInput(this, inputStyle, QStringLiteral("codAmountEdit"));
    codAmountEdit = m_codAmount.edit;
    codAmountEdit->setText(QStringLiteral("0.000"));
    codAmountEdit->setEnabled(false);
    codAmountEdit->setMaxLength(10);
    // The length limit of 10 bites as well as the range: 9999999999 fits as a whole number, but
    // with three decimals the longest entry is 999999.999. The initial "0.000" lies below the
    // minimum of 1, which the validator treats as unfinished input, not as invalid.
    codAmountEdit->setValidator(new QDoubleValidator(1, 9999999999.0, 3, codAmountEdit));
    codCardCombo = makeCombo(this, "codCardCombo", true);
    makeCardEditor(codCardCombo);
    codCardCombo->addItems(global->monthlyCards());
    setComboEnabled(codCardCombo, false);

    insuredBox = makeBox(this, tr("保价"), "insuredBox");
    m_insuredAmount = makeUnderlinedInput(this, inputStyle, QStringLiteral("insuredAmountEdit"));
    insuredAmountEdit = m_insuredAmount.edit;
    insuredAmountEdit->setText(QStringLiteral("0.000"));
    insuredAmountEdit->setEnabled(false);
    insuredAmountEdit->setMaxLength(10);
    insuredAmountEdit->setValidator(new QDoubleValidator(1, 9999999999.0, 3, insuredAmountEdit));
    declaredValueTip = new QLabelTip(this);
    declaredValueTip->setObjectName(QStringLiteral("declaredValueTip"));
    declaredValueTip->setTipText(tr("声明价值的填写"));
    declaredValueTip->setMouseTracking(true);

    signConfirmBox = makeBox(this, tr("签收确认"), "signConfirmBox");
    fuelSurchargeBox = makeBox(this, tr("燃油附加费"), "fuelSurchargeBox", m_flavour.fuelIndicator);
    signBackBox = makeBox(this, tr("签回单"), "signBackBox");
    customsServiceBox = makeBox(this, tr("报关服务"), "customsServiceBox");
    // These four start disabled whatever the flavour. Within this class only customsServiceBox is
    // enabled again, by loadOrder(); the rest wait for code that holds the panel.
    for (QCheckBox *box : {signConfirmBox, fuelSurchargeBox, signBackBox, customsServiceBox})
        box->setEnabled(false);
    customsModeCombo = makeCombo(this, "customsModeCombo", false);
    // The item data, not the translated text, is what values() reports and loadOrder() looks up,
    // so the captions may change freely while the codes must stay as stored in records.
    customsModeCombo->addItem(tr("出口简易报关"), QStringLiteral("1"));
    customsModeCombo->addItem(tr("出口正式报关"), QStringLiteral("2"));
    customsModeCombo->view()->setMinimumHeight(40);
    setComboEnabled(customsModeCombo, false);

    // slot_combobox() compares against the code "2", so the items may be reordered as long as the
    // codes stay with their captions; the index set at the end of this method would then have to
    // follow.
    taxPayTypeCombo->addItem(tr("寄方付"), QStringLiteral("1"));
    taxPayTypeCombo->addItem(tr("到方付"), QStringLiteral("2"));
    taxPayTypeCombo->addItem(tr("第三方付"), QStringLiteral("3"));

    for (const auto &item : ValueAdded::currencyItems(global->currencies, m_flavour.firstCurrency))
        goodsCurrencyCombo->addItem(item.first, item.second);
    // findData() returns -1 when the flavour's currency is not in the list; qMax turns that into
    // 0, so the first currency is selected instead of none.
    goodsCurrencyCombo->setCurrentIndex(
        qMax(0, goodsCurrencyCombo->findData(m_flavour.firstCurrency)));
    for (const auto &item : ValueAdded::countryItems(global->countries, english))
        goodsOriginCombo->addItem(item.first, item.second);

    if (english)
        layoutEnglish();
    else
        layoutChinese();

    // clicked is emitted for the user's clicks but not for setChecked(). That is why loadOrder()
    // has to enable the dependent fields itself.
    for (QCheckBox *box : {codBox, insuredBox, customsServiceBox})
        connect(box, &QCheckBox::clicked, this, &CustomsServicePanel::slot_checkbox_clicked);
    // Must be connected before the setCurrentIndex(1) below: the change from index 0 to 1 runs
    // slot_combobox(), which hides the tax account fields. Set earlier, the index would change
    // unnoticed and the fields would stay visible.
    connect(taxPayTypeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CustomsServicePanel::slot_combobox);
    connect(goodsCurrencyCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CustomsServicePanel::slotCurrencyChanged);
    // "到方付": the receiver pays, no tax account.
    taxPayTypeCombo->setCurrentIndex(1);
}

// Each x is taken from the right edge of a widget placed before it, so the statements cannot be
// reordered freely, and widening one field shifts those chained after it. The three rows start at
// y 46, 78 and 110, since each step adds the height 22 and a gap of 10.
void CustomsServicePanel::layoutChinese()
{
    const int c = m_caption->x() + m_caption->width();
    auto right = [](QWidget *w) { return w->x() + w->width(); };
    const int h = 22;

    remarkEdit->setGeometry(c, 0, 400, 40);
    m_rule->setGeometry(c, 40, 854, 1);

    int y = 41 + 5;
    m_originLabel->setGeometry(c + 10, y, 80, h);
    goodsOriginCombo->setGeometry(right(m_originLabel) + 6, y, 120, 25);
    m_currencyLabel->setGeometry(right(goodsOriginCombo) + 20, y, 75, h);
    goodsCurrencyCombo->setGeometry(right(m_currencyLabel), y, 120, 25);
    m_taxPayLabel->setGeometry(right(goodsCurrencyCombo) + 20, y, 100, h);
    taxPayTypeCombo->setGeometry(right(m_taxPayLabel), y, 97, 25);
    taxAccountLabel->setGeometry(right(taxPayTypeCombo) + 20, y, 65, h);
    m_taxAccount.place(right(taxAccountLabel), y, 100);

    y += h + 10;
    m_batchLabel->setGeometry(c + 18, y, 65, h);
    m_batch.place(right(m_batchLabel), y, 145);
    codBox->setGeometry(right(declarationBatchEdit) + 20, y, 80, h);
    m_codAmount.place(right(codBox) + 2, y, 110);
    codCardCombo->setGeometry(right(codAmountEdit) + 20, y, 145, h);
    insuredBox->setGeometry(right(codCardCombo) + 85, y, 50, h);
    m_insuredAmount.place(right(insuredBox) + 12, y, 100);
    declaredValueTip->setGeometry(right(insuredBox), insuredBox->y() + 6, 16, 22);

    y += h + 10;
    signConfirmBox->setGeometry(c + 18, y, 80, h);
    signBackBox->setGeometry(codBox->x(), y, 80, h);
    customsServiceBox->setGeometry(codCardCombo->x(), y, 80, h);
    customsModeCombo->setGeometry(right(customsServiceBox) + 11, y, 125, h);
    fuelSurchargeBox->setGeometry(insuredBox->x(), y, 125, h);
}

void CustomsServicePanel::layoutEnglish()
{
    // Captions in a smaller font, set first so that widths are measured in it.
    for (QWidget *w :
         {static_cast<QWidget *>(m_originLabel), static_cast<QWidget *>(m_currencyLabel),
          static_cast<QWidget *>(m_taxPayLabel), static_cast<QWidget *>(taxAccountLabel),
          static_cast<QWidget *>(m_batchLabel), static_cast<QWidget *>(codBox),
          static_cast<QWidget *>(insuredBox), static_cast<QWidget *>(signConfirmBox),
          static_cast<QWidget *>(signBackBox), static_cast<QWidget *>(customsServiceBox)})
        setSmallFont(w);
    const int c = m_caption->x() + m_caption->width();
    auto right = [](QWidget *w) { return w->x() + w->width(); };
    const int h = 22;

    remarkEdit->setGeometry(c, 0, 400, 40);
    m_rule->setGeometry(c, 40, 854, 1);

    int y = 41 + 5;
    m_originLabel->setGeometry(c + 10, y, 50, h);
    goodsOriginCombo->setGeometry(right(m_originLabel) + 6, y, 120, 25);
    m_currencyLabel->setGeometry(right(goodsOriginCombo) + 20, y, 75, h);
    goodsCurrencyCombo->setGeometry(right(m_currencyLabel), y, 120, 25);
    m_taxPayLabel->setGeometry(right(goodsCurrencyCombo) + 20, y, 90, h);
    taxPayTypeCombo->setGeometry(right(m_taxPayLabel), y, 125, 25);
    taxAccountLabel->setGeometry(right(taxPayTypeCombo) + 35, y, 75, h);
    m_taxAccount.place(right(taxAccountLabel), y, 100);

    // Fixed at 75, not the 78 that the Chinese layout reaches, which leaves height for a fourth
    // row: the next rows start at 107 and 129.
    y = 75;
    m_batchLabel->setGeometry(c + 18, y, 50, h);
    m_batch.place(right(m_batchLabel), y, 125);
    codBox->setGeometry(right(declarationBatchEdit) + 85, y, 50, h);
    m_codAmount.place(right(codBox) + 2, y, 110);
    codCardCombo->setGeometry(right(codAmountEdit) + 20, y, 125, h);
    // The box takes the width its text needs and grows to the left, into
    // the gap after the card box: the tip and the amount stay in place.
    const int insuredW = std::max(50, insuredBox->sizeHint().width());
    // The right edge is always 150 past the card box. A text needing 50 starts 100 after the card
    // box, one needing 90 starts 60 after it; only a width above 150 would run into the card box.
    insuredBox->setGeometry(right(codCardCombo) + 150 - insuredW, y, insuredW, h);
    m_insuredAmount.place(right(insuredBox) + 12, y, 100);
    declaredValueTip->setGeometry(right(insuredBox), insuredBox->y() + 6, 16, 22);

    y += h + 10;
    // The boxes take the width their text needs; the mode box gives up what
    // they take and ends inside the panel.
    const auto fit = [](QWidget *w, int designed) { return std::max(designed, w->sizeHint().width()); };
    signConfirmBox->setGeometry(c + 18, y, fit(signConfirmBox, 135), h);
    signBackBox->setGeometry(right(signConfirmBox) + 5, y, fit(signBackBox, 130), h);
    customsServiceBox->setGeometry(right(signBackBox) + 5, y, fit(customsServiceBox, 140), h);
    const int modeX = right(customsServiceBox) + 11;
    // With the designed widths the mode box starts at c + 444 (18 + 135 + 5 + 130 + 5 + 140 + 11)
    // and gets its full 270. It shrinks once modeX passes c + 580: at c + 600 it is 250 wide.
    customsModeCombo->setGeometry(modeX, y, std::min(270, c + 850 - modeX), h);
    // The third row has no room left for this box, so it goes directly below, aligned with the
    // batch label.
    fuelSurchargeBox->setGeometry(m_batchLabel->x(), y + h, 125, h);

}

// ---------------------------------------------------------------- slots

void CustomsServicePanel::slot_checkbox_clicked(bool checked)
{
    // sender() is set only while a signal is being delivered; called directly, this slot would
    // match no box and do nothing. Unticking disables the fields but keeps their text, and the
    // setFocus() call then has no effect because a disabled widget takes no focus.
    QObject *box = sender();
    if (box == codBox) {
        codAmountEdit->setEnabled(checked);
        codAmountEdit->setFocus(Qt::OtherFocusReason);
        setComboEnabled(codCardCombo, checked);
    } else if (box == insuredBox) {
        insuredAmountEdit->setEnabled(checked);
        insuredAmountEdit->setFocus(Qt::OtherFocusReason);
    } else if (box == customsServiceBox) {
        setComboEnabled(customsModeCombo, checked);
    }
}

// An index of -1 yields empty data, which differs from "2", so the account fields are shown.
// Hiding them does not clear the account text, and values() still reports it.
void CustomsServicePanel::slot_combobox(int index)
{
    const bool receiverPays = taxPayTypeCombo->itemData(index).toString() == QLatin1String("2");
    taxAccountLabel->setVisible(!receiverPays);
    m_taxAccount.setVisible(!receiverPays);
}

void CustomsServicePanel::slotCurrencyChanged(int)
{
    emit currencyChanged(goodsCurrencyCombo->currentData().toString());
}

QString CustomsServicePanel::currencyCode() const
{
    return goodsCurrencyCombo->currentData().toString();
}

bool CustomsServicePanel::taxAccountShown() const
{
    // isHidden() tells whether a widget itself was hidden, so the answer is right even before the
    // panel is on screen, when isVisible() would be false for all three.
    return !taxAccountLabel->isHidden() && !taxAccountEdit->isHidden()
           && !m_taxAccount.underline->isHidden();
}

// ---------------------------------------------------------------- record

ValueAdded::CustomsValues CustomsServicePanel::values() const
{
    ValueAdded::CustomsValues v;
    // The origin and currency combos are editable: currentText() gives what was typed, while
    // currentData() belongs to the selected item. The two can therefore disagree, and both go into
    // the snapshot.
    v.originText = goodsOriginCombo->currentText();
    v.originCode = goodsOriginCombo->currentData().toString();
    v.currencyText = goodsCurrencyCombo->currentText();
    v.currencyCode = goodsCurrencyCombo->currentData().toString();
    v.taxPayType = taxPayTypeCombo->currentData().toString();
    v.taxAccount = taxAccountEdit->text();
    v.batch = declarationBatchEdit->text();
    v.cod = codBox->isChecked();
    v.codAmount = codAmountEdit->text();
    v.codCard = codCardCombo->currentText();
    v.insured = insuredBox->isChecked();
    v.insuredAmount = insuredAmountEdit->text();
    v.signConfirm = signConfirmBox->isChecked();
    v.signBack = signBackBox->isChecked();
    v.customsService = customsServiceBox->isChecked();
    v.customsMode = customsModeCombo->currentData().toString();
    v.remark = remarkEdit->text();
    return v;
}

// Does no checking of its own; a caller that wants only valid input stored has to run checkInput()
// first. A null record is ignored.
void CustomsServicePanel::saveOrder(OrderServiceRecord *record)
{
    if (!record)
        return;
    ValueAdded::saveCustoms(values(), *record, m_flavour.flagCount);
}

void CustomsServicePanel::loadOrder(OrderServiceRecord *record)
{
    if (!record)
        return;
    const QBitArray &flags = record->flags;
    // Flags shorter than expected read as unset: with 3 flags, bit(4) is false and does not index
    // past the end.
    auto bit = [&flags](int i) { return i < flags.size() && flags.testBit(i); };
    // A code that is not in the list leaves the present selection alone, where setting index -1
    // would clear it.
    auto select = [](QComboBox *combo, const QString &data) {
        const int index = combo->findData(data);
        if (index >= 0)
            combo->setCurrentIndex(index);
    };

    // These selections run the connected slots when the index changes: a new currency emits
    // currencyChanged, and the tax payment type shows or hides the account fields.
    select(goodsOriginCombo, record->itemOrigin);
    select(goodsCurrencyCombo, record->currency);
    select(taxPayTypeCombo, record->taxPayType);
    taxAccountEdit->setText(record->taxAccount);
    declarationBatchEdit->setText(record->declarationBatch);
    signConfirmBox->setChecked(bit(3));
    codBox->setChecked(bit(0));
    codAmountEdit->setText(record->codAmount);
    // Sets the text and not an index, so a card missing from the monthly list is still shown.
    codCardCombo->setEditText(record->codCard);
    codAmountEdit->setEnabled(bit(0));
    codCardCombo->setEnabled(bit(0));
    insuredAmountEdit->setText(record->insuredAmount);
    insuredBox->setChecked(bit(2));
    insuredAmountEdit->setEnabled(bit(2));
    // Sign-back applies only where the owner's country rule has enabled it.
    if (signBackBox->isEnabled())
        signBackBox->setChecked(bit(4));
    remarkEdit->setText(record->remark);
    setComboEnabled(codCardCombo, bit(0));
    // The one string serves as both flag and mode: "2" ticks the box and selects the item whose
    // data is "2". The box starts disabled, so it is enabled along with its combo.
    if (!record->customsService.isEmpty()) {
        customsServiceBox->setEnabled(true);
        customsServiceBox->setChecked(true);
        setComboEnabled(customsModeCombo, true);
        select(customsModeCombo, record->customsService);
    }
}

// ---------------------------------------------------------------- check

ValueAdded::Fault CustomsServicePanel::firstFault() const
{
    // Checks the snapshot without touching the widgets, so it can be called at any time. The
    // flavour decides whether the batch is part of the check.
    const GlobalData *global = GlobalData::instance();
    return ValueAdded::checkCustoms(values(), global->countries, global->currencies,
                                    m_flavour.checkBatch);
}

// Maps a fault's field to the widget it concerns. A new field in the check needs a case here, or
// checkInput() passes a null widget to reportFault() for it.
QWidget *CustomsServicePanel::fieldWidget(int field) const
{
    switch (field) {
    case ValueAdded::CustomsCodAmount:
        return codAmountEdit;
    case ValueAdded::CustomsCodCard:
        return codCardCombo;
    case ValueAdded::CustomsInsuredAmount:
        return insuredAmountEdit;
    case ValueAdded::CustomsTaxAccount:
        return taxAccountEdit;
    case ValueAdded::CustomsBatch:
        return declarationBatchEdit;
    default:
        return nullptr;
    }
}

// Calls reportFault() even when nothing is wrong and returns its result, so the decision whether
// the input passes lies there.
bool CustomsServicePanel::checkInput()
{
    const ValueAdded::Fault fault = firstFault();
    return reportFault(fault, fieldWidget(fault.field));
}
