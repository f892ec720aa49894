/*
 * Builds the mapping grid of overseas templates on top of QKXTemplateImport. The constructor lays
 * out the rows from overseasGroups and then lets setupEditors fill the choice lists, so that
 * everything reached through row(n) exists by then. When the base class binds a template in
 * loadTemplate, it calls applyValidators here for each bound row. checkMappings judges the rows of
 * the first group, and setDefaultSender replaces the sender's defaults. All of them share one
 * field numbering: the position of a title in overseasGroups, counted through the groups without a
 * restart.
 */
#include "QKXOverTemplate.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "common/message_box.h"
#include "common/widgets/MyValidator.h"
#include "database/DatabaseOperator.h"

namespace {

// Positions in overseasGroups, counted from 0 across the groups: Origin is the third title of the
// second group, so 14 + 2 = 16. Inserting or moving a title shifts these values, the bare case
// numbers in applyValidators, separatorRows and the ranges in ImportTemplateRecords::fieldRanges
// together.
enum Field {
    SenderCountry = 2,
    ReceiverCountry = 6,
    GoodsCount = 9,
    ParcelCount = 10,
    BusinessType = 11,
    PaymentType = 12,
    MonthlyCard = 13,
    Origin = 16,
    Currency = 17,
    TaxPayer = 18,
    TaxAccount = 19,
    IdentityType = 28,
    OrderNumber = 33,
    CollectCard = 38,
    WarmZone = 45,
    CustomsService = 47
};

// The order of the titles is the field numbering, and the group sizes 14, 6, 10 and 21 have to
// match the four stored lists, because groupLists pairs groups and lists by position.
QVector<QKXTemplateImport::Group> overseasGroups()
{
    using F = QKXTemplateImport::Field;
    // The second member is the editor kind of union_edit_box; 3 gives a line edit. The titles
    // arrive through a variable, which lupdate cannot extract, hence the QT_TRANSLATE_NOOP around
    // each literal below.
    const auto text = [](const char *title) {
        return F{QCoreApplication::translate("QKXOverTemplate", title), 3};
    };
    // Kind 0 is a combo box whose item data, not its text, is the stored value; setupEditors or
    // slotShowWarmZone fills it.
    const auto list = [](const char *title) {
        return F{QCoreApplication::translate("QKXOverTemplate", title), 0};
    };
    const auto yesNo = [](const char *title) {
        return F{QCoreApplication::translate("QKXOverTemplate", title), 1};
    };
    // Kind 4 is a combo box whose text is the value. It becomes typable only after setEditable, in
    // setupCardRow or applyValidators.
    const auto card = [](const char *title) {
        return F{QCoreApplication::translate("QKXOverTemplate", title), 4};
    };
    // The flag after each group title puts the red star on its labels in buildGrid; checkMappings
    // does not read it.
    return {{QCoreApplication::translate("QKXOverTemplate", "寄件必填"),
             true,
             {text(QT_TRANSLATE_NOOP("QKXOverTemplate", "寄方姓名")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "寄方联系方式")),
              list(QT_TRANSLATE_NOOP("QKXOverTemplate", "寄方国家/地区")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "寄方地址")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "收方姓名")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "收方联系方式")),
              list(QT_TRANSLATE_NOOP("QKXOverTemplate", "收方国家/地区")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "收方地址")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "商品名称")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "商品数量")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "包裹件数")),
              list(QT_TRANSLATE_NOOP("QKXOverTemplate", "业务类型")),
              list(QT_TRANSLATE_NOOP("QKXOverTemplate", "支付方式")),
              card(QT_TRANSLATE_NOOP("QKXOverTemplate", "月结卡号"))}},
            {QCoreApplication::translate("QKXOverTemplate", "清关必填"),
             true,
             {text(QT_TRANSLATE_NOOP("QKXOverTemplate", "商品单位")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "商品单价")),
              list(QT_TRANSLATE_NOOP("QKXOverTemplate", "商品原产地")),
              list(QT_TRANSLATE_NOOP("QKXOverTemplate", "商品币别")),
              list(QT_TRANSLATE_NOOP("QKXOverTemplate", "税金付款方式")),
              card(QT_TRANSLATE_NOOP("QKXOverTemplate", "税金账号"))}},
            {QCoreApplication::translate("QKXOverTemplate", "条件必填"),
             true,
             {text(QT_TRANSLATE_NOOP("QKXOverTemplate", "寄方公司")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "寄方邮政编码")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "寄方邮箱")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "寄方统编号")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "收方公司")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "收方邮政编码")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "收方邮箱")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "收方统编号")),
              list(QT_TRANSLATE_NOOP("QKXOverTemplate", "证件类型")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "证件号码"))}},
            {QCoreApplication::translate("QKXOverTemplate", "非必填"),
             false,
             {text(QT_TRANSLATE_NOOP("QKXOverTemplate", "寄方备注")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "商品编码")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "商品属性")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "订单号")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "运单号")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "子单号")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "包裹重量/KG")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "代收金额")),
              card(QT_TRANSLATE_NOOP("QKXOverTemplate", "代收卡号")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "保价金额")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "长(cm)")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "宽(cm)")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "高(cm)")),
              text(QT_TRANSLATE_NOOP("QKXOverTemplate", "报关批次")),
              yesNo(QT_TRANSLATE_NOOP("QKXOverTemplate", "签收确认")),
              list(QT_TRANSLATE_NOOP("QKXOverTemplate", "温区")),
              yesNo(QT_TRANSLATE_NOOP("QKXOverTemplate", "签单返还")),
              list(QT_TRANSLATE_NOOP("QKXOverTemplate", "报关服务")),
              yesNo(QT_TRANSLATE_NOOP("QKXOverTemplate", "原产证代办")),
              yesNo(QT_TRANSLATE_NOOP("QKXOverTemplate", "偏远附加费")),
              yesNo(QT_TRANSLATE_NOOP("QKXOverTemplate", "住宅附加费"))}}};
}

} // namespace

QKXOverTemplate::QKXOverTemplate(DatabaseOperator *database, QWidget *parent)
    : QKXTemplateImport(database, parent)
{
    setObjectName(QStringLiteral("QKXOverTemplate"));
    // Must run before setupEditors, which reaches the editors through the rows created here.
    buildGrid(overseasGroups());
    setupEditors();
    setFixedHeight(1632);
}

void QKXOverTemplate::setupEditors()
{
    // The item data is the id as text, the form in which value() returns it and setValue finds it
    // again.
    QComboBox *business = row(BusinessType)->editor.combo();
    for (const auto &item : businessTypeItems())
        business->addItem(businessTypeText(item.first, item.second), QString::number(item.first));
    // The blank item carries 0, not -1: value() then yields "0" instead of an empty text, so
    // checkMappings gets past its emptiness test and businessTypeChosen can tell the user what is
    // missing.
    business->insertItem(0, QString(), 0);
    business->setCurrentIndex(0);
    // Connected only after the list is filled, since adding the first item already changes the
    // current index and would query the warm zones.
    connect(business, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, business](int index) { slotShowWarmZone(business->itemText(index)); });

    QComboBox *payment = row(PaymentType)->editor.combo();
    for (auto it = payMethodNames.cbegin(); it != payMethodNames.cend(); ++it)
        payment->addItem(payMethodText(it.value()), QString::number(it.key()));
    // An integer -1 reads as an empty value in union_edit_box, and its toInt() is 0, a payment
    // type for which fillCardRow hides the card row.
    payment->insertItem(0, QString(), -1);
    payment->setCurrentIndex(0);
    // Comes after the payment list is complete, because it connects that list to show_tp_card.
    setupCardRow(MonthlyCard, PaymentType);

    // Nobody can type a default order number; the field is meant to be mapped to a column through
    // its chooser.
    row(OrderNumber)->editor.widget()->setEnabled(false);

    const QMap<QString, QString> &countries = GlobalData::instance()->countries;
    // The map key is shown and the map value is stored, so setDefaultSender may have to look a
    // country up by either of them.
    for (int field : {SenderCountry, ReceiverCountry, Origin})
        for (auto it = countries.cbegin(); it != countries.cend(); ++it)
            row(field)->editor.combo()->addItem(it.key(), it.value());

    QVector<QPair<QString, QString>> currencies; // code, name
    const QMap<QString, QString> &byName = GlobalData::instance()->currencies;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        currencies << qMakePair(it.value(), it.key());
    // The map iterates by name; the list is wanted by code. The stable sort keeps the name order
    // among entries that share a code.
    std::stable_sort(currencies.begin(), currencies.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QComboBox *currency = row(Currency)->editor.combo();
    for (const auto &entry : qAsConst(currencies)) {
        if (entry.first == QLatin1String("CNY")) {
            currency->insertItem(0, entry.second + entry.first, entry.first);
            // Needed because the first item added becomes current: if AUD was added before CNY,
            // inserting CNY at 0 moves the selection to 1 along with AUD.
            currency->setCurrentIndex(0);
        } else {
            currency->addItem(entry.second + entry.first, entry.first);
        }
    }

    QComboBox *tax = row(TaxPayer)->editor.combo();
    tax->addItem(tr("寄方付"), QStringLiteral("1"));
    tax->addItem(tr("到方付"), QStringLiteral("2"));
    tax->addItem(tr("第三方付"), QStringLiteral("3"));

    QComboBox *identity = row(IdentityType)->editor.combo();
    // The integer -1 makes value() return an empty text, so an untouched optional field stores no
    // default.
    identity->addItem(QString(), -1);
    identity->addItem(tr("身份证"), QStringLiteral("ID"));
    identity->addItem(tr("护照"), QStringLiteral("PASSPORT"));

    QComboBox *customs = row(CustomsService)->editor.combo();
    customs->addItem(QString(), -1);
    customs->addItem(tr("出口简易报关"), QStringLiteral("1"));
    customs->addItem(tr("出口正式报关"), QStringLiteral("2"));
}

// Refills the warm zone list for the business type now selected, read from the combo's data rather
// than from the text passed in. While loadTemplate runs, field 11 is set before field 45, so the
// matching zones are already listed when the stored zone is looked up.
void QKXOverTemplate::slotShowWarmZone(const QString &)
{
    if (!m_database)
        return;
    QMap<int, QString> zones;
    m_database->loadWarmZones(row(BusinessType)->editor.combo()->currentData().toString(), zones);
    // Without zones for this type the former list and choice stay.
    if (zones.isEmpty())
        return;
    QComboBox *warm = row(WarmZone)->editor.combo();
    warm->clear();
    for (auto it = zones.cbegin(); it != zones.cend(); ++it)
        warm->addItem(it.value(), it.key());
}

// Called by loadTemplate after the row has its entry and its stored default. For a text field box
// is null, for a list or card field edit is null, so each case may touch only the one that fits
// the field's kind in overseasGroups.
void QKXOverTemplate::applyValidators(int fieldIndex, sMappingRow *mappingRow)
{
    QLineEdit *edit = mappingRow->editor.lineEdit();
    QComboBox *box = mappingRow->editor.combo();
    switch (fieldIndex) {
    case 0:
    case 4:
    case 22:
    case 26:
    case 31:
    case 32:
        edit->setMaxLength(50);
        break;
    case 1:
    case 5:
        setPattern(edit, QStringLiteral("(^[\\/\\+\\-\\s0-9]{1,30}$)"));
        break;
    case 3:
    case 7:
        edit->setMaxLength(256);
        break;
    case GoodsCount:
    case ParcelCount: {
        // A stored count is kept; "1" stands in only where none is stored.
        const bool none =
            !mappingRow->chooser->mapping || mappingRow->chooser->mapping->defaultField.isEmpty();
        // The validator limits typing only; setText is not checked against it, so a stored count
        // outside the range still shows.
        edit->setValidator(
            new QIntValidator(1, fieldIndex == GoodsCount ? 1410065407 : 1200, edit));
        if (none)
            edit->setText(QStringLiteral("1"));
        break;
    }
    case 15:
        // The limit of 17 counts the whole text including the point, and so is tighter than the 28
        // characters the pattern alone would admit.
        setPattern(edit, QStringLiteral("^([0-9]{1,17}[.][0-9]{1,10})$"), 17);
        break;
    case TaxAccount:
        // Has to come first: lineEdit() of a combo box is null until the box is editable.
        box->setEditable(true);
        box->lineEdit()->setMaxLength(10);
        break;
    case 20:
    case 24:
        setPattern(edit, QStringLiteral("^[^_]+$"));
        break;
    case 21:
    case 25:
        setPattern(edit, QStringLiteral("^[-\\s A-Za-z0-9]+$"), 10);
        break;
    case 36: {
        auto *validator = new MyValidator(0, 999999, 3, edit);
        validator->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(validator);
        break;
    }
    case 37:
    case 39:
        edit->setValidator(new QDoubleValidator(1, 9999999999.0, 3, edit));
        break;
    case CollectCard:
        box->setEditable(true);
        // The pattern needs no anchors, as QRegularExpressionValidator matches the whole text
        // anyway.
        setPattern(box->lineEdit(), QStringLiteral("([0-9]*)"), 10);
        break;
    case 40:
    case 41:
    case 42:
        edit->setValidator(new MyValidator(0, 999999, 3, edit));
        break;
    default:
        break;
    }
}

// Goes through fields 0 to 13 only. Each needs a mapped column or a default value, and the first
// one that fails ends the check. A plain gap returns false without a message; a blank business
// type and a short card number tell the user themselves.
bool QKXOverTemplate::checkMappings()
{
    for (int field = 0; field <= MonthlyCard; ++field) {
        sMappingRow *mappingRow = row(field);
        const QString value = mappingRow->editor.value();
        const QString column = mappingRow->chooser->currentText();
        if (value.isEmpty() && column.isEmpty()) {
            // The card is required only while the payment type shows its row; a hidden one may
            // stay empty.
            if (field == MonthlyCard && !cardRowShown())
                continue;
            return false;
        }
        // With a column mapped, the value comes from the sheet, so the default is not examined.
        if (!column.isEmpty())
            continue;
        if (field == BusinessType && !businessTypeChosen(mappingRow))
            return false;
        // The editor admits at most ten digits, so only exactly ten pass: "12345678" has 8, is
        // cleared, and the field gets the focus.
        if (field == MonthlyCard && cardRowShown() && value.size() < 10) {
            mappingRow->editor.combo()->setEditText(QString());
            mappingRow->editor.widget()->setFocus();
            message_box::information(this, tr("提示"), tr("月结卡号必须为10位。"), tr("确定"));
            return false;
        }
    }
    return true;
}

// Overwrites name, phone and address in any case, with empty texts if no source applies. The
// sources in order: the default sender from the database if asked for, the fixed country alone if
// the record is marked as using the default sender, otherwise the defaults stored in the record.
void QKXOverTemplate::setDefaultSender(bool useDefault, sImportTemplateInfo *record)
{
    QString name;
    QString phone;
    QString address;
    QString country;
    if (useDefault) {
        sAddressInfo sender;
        if (m_database && m_database->loadDefaultSender(sender)) {
            name = sender.addresser_name;
            phone = sender.phone;
            address = sender.street_info;
            country = sender.country_name;
        }
    } else if (record && record->mapping.isDefaultShipper) {
        country = QStringLiteral("中国内地");
    } else if (record && record->mapping.mustMatch.size() >= 4) {
        // The list follows the field order, so the country is entry 2 and the address entry 3; the
        // size test above covers the highest index used.
        name = record->mapping.mustMatch.at(0)->defaultField;
        phone = record->mapping.mustMatch.at(1)->defaultField;
        address = record->mapping.mustMatch.at(3)->defaultField;
        country = record->mapping.mustMatch.at(2)->defaultField;
    }
    row(0)->editor.setValue(name);
    row(1)->editor.setValue(phone);
    row(3)->editor.setValue(address);
    QComboBox *countries = row(SenderCountry)->editor.combo();
    int found = countries->findText(country);
    if (found < 0 && !country.isEmpty())
        found = countries->findData(country); // a stored default is the short code
    // A country found neither by text nor by data leaves the current choice alone.
    if (found >= 0)
        countries->setCurrentIndex(found);
}

// The first field of each group after the first: 14, 14 + 6 = 20 and 20 + 10 = 30. paintEvent
// draws a line above each.
QVector<int> QKXOverTemplate::separatorRows() const
{
    return {14, 20, 30};
}
