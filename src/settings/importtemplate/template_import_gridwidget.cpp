/*
 * Builds the grid that gives an order field of a domestic template a workbook column or a default
 * value, and checks what was entered. domesticGroups() lists the titles, and the position of a
 * title, counted through all groups, is the field index that the rest of the code works with. The
 * constructor turns that list into rows first and then lets setupEditors() fill the combo boxes,
 * which needs the rows to exist. checkMappings() later goes through the must-match rows and the
 * parcel size, while setDefaultSender() writes the first three rows.
 */
#include "template_import_gridwidget.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include "common/PayMethods.h"
#include "common/message_box.h"
#include "common/widgets/MyValidator.h"
#include "database/DatabaseOperator.h"

namespace {

// Indices count from 0 through all groups: the must-match group takes 0 to 10, so OrderNumber is
// the first field of the second group. These values have to follow domesticGroups() whenever a
// title is added, removed or moved there.
enum Field {
    ParcelCount = 7,
    BusinessType = 8,
    PaymentType = 9,
    MonthlyCard = 10,
    OrderNumber = 11
};

// The order of the titles is a contract with the indices used below. For example, 长(cm) is entry
// 30 of the second group, counted from 0, and 11 + 30 = 41 is its case in applyValidators() and
// its place in the sum of checkMappings(). A title inserted before it would move the limits to
// other fields. The number beside a title selects the editor: setupEditors() and checkMappings()
// expect a line edit where it is 3 and a combo box where it is 0 or 4.
QVector<QKXTemplateImport::Group> domesticGroups()
{
    using F = QKXTemplateImport::Field;
    // The title reaches translate() through a variable, which lupdate cannot extract, so the
    // literals passed in are marked with QT_TRANSLATE_NOOP.
    const auto text = [](const char *title) {
        return F{QCoreApplication::translate("template_import_gridwidget", title), 3};
    };
    const auto yesNo = [](const char *title) {
        return F{QCoreApplication::translate("template_import_gridwidget", title), 1};
    };
    // A title the Chinese interface shows twice (the standard and the custom
    // packaging fee), told apart in the other languages by its comment.
    struct Named
    {
        // QT_TRANSLATE_NOOP3 expands to a brace pair of text and comment that initialises this
        // struct, so the two members must keep this order.
        const char *source;
        const char *comment;
    };
    const auto named = [](const Named &title) {
        return F{
            QCoreApplication::translate("template_import_gridwidget", title.source, title.comment),
            3};
    };
    return {{QCoreApplication::translate("template_import_gridwidget", "必须匹配"),
             true,
             {text(QT_TRANSLATE_NOOP("template_import_gridwidget", "寄方姓名")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "寄方联系方式")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "寄方地址")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "收方姓名")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "收方联系方式")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "收方地址")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "商品名称")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "包裹件数")),
              F{QCoreApplication::translate("template_import_gridwidget", "业务类型"), 0},
              F{QCoreApplication::translate("template_import_gridwidget", "支付方式"), 0},
              F{QCoreApplication::translate("template_import_gridwidget", "月结卡号"), 4}}},
            {QCoreApplication::translate("template_import_gridwidget", "非必须匹配"),
             false,
             {text(QT_TRANSLATE_NOOP("template_import_gridwidget", "订单号")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "运单号")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "子单号")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "签回单号")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "寄方备注")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "商品数量")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "包裹重量/kg")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "代收金额/元")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "代收卡号")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "保价金额/元")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "寄方公司")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "收方公司")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "商品属性")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "商品编码")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "商品单价/元")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "商品货号")),
              yesNo(QT_TRANSLATE_NOOP("template_import_gridwidget", "是否签回单")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "派送日期")),
              F{QCoreApplication::translate("template_import_gridwidget", "派送时段"), 2},
              yesNo(QT_TRANSLATE_NOOP("template_import_gridwidget", "是否自取件")),
              yesNo(QT_TRANSLATE_NOOP("template_import_gridwidget", "是否保单配送")),
              yesNo(QT_TRANSLATE_NOOP("template_import_gridwidget", "是否票据专送")),
              yesNo(QT_TRANSLATE_NOOP("template_import_gridwidget", "是否易碎宝")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "易碎宝服务费用/元")),
              yesNo(QT_TRANSLATE_NOOP("template_import_gridwidget", "是否签收确认")),
              named(QT_TRANSLATE_NOOP3("template_import_gridwidget", "包装服务费用/元",
                                       "standard packaging fee")),
              named(QT_TRANSLATE_NOOP3("template_import_gridwidget", "包装服务费用/元",
                                       "custom packaging fee")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "其它费用/元")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "超长超重服务费/元")),
              yesNo(QT_TRANSLATE_NOOP("template_import_gridwidget", "是否双人派送")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "长(cm)")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "宽(cm)")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "高(cm)"))}},
            {QCoreApplication::translate("template_import_gridwidget", "用户定义"),
             false,
             {text(QT_TRANSLATE_NOOP("template_import_gridwidget", "扩展字段1")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "扩展字段2")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "扩展字段3")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "扩展字段4")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "扩展字段5")),
              F{QCoreApplication::translate("template_import_gridwidget", "温区"), 5},
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "签单返还范本")),
              yesNo(QT_TRANSLATE_NOOP("template_import_gridwidget", "保鲜服务")),
              yesNo(QT_TRANSLATE_NOOP("template_import_gridwidget", "KEJ基础")),
              yesNo(QT_TRANSLATE_NOOP("template_import_gridwidget", "KEJ尊享")),
              yesNo(QT_TRANSLATE_NOOP("template_import_gridwidget", "是否到付优惠")),
              text(QT_TRANSLATE_NOOP("template_import_gridwidget", "到付优惠月结卡号"))}}};
}

// Limits a line edit to numbers from 0 to top with the given count of decimals; a null edit is
// ignored.
void setMeasure(QLineEdit *edit, double top, int decimals)
{
    if (!edit)
        return;
    // A line edit does not own its validator, so the edit is made the parent and the validator is
    // destroyed with it.
    auto *validator = new MyValidator(0, top, decimals, edit);
    // Standard notation keeps out exponent forms such as 1e3.
    validator->setNotation(QDoubleValidator::StandardNotation);
    edit->setValidator(validator);
}

} // namespace

template_import_gridwidget::template_import_gridwidget(DatabaseOperator *database, QWidget *parent)
    : QKXTemplateImport(database, parent)
{
    setObjectName(QStringLiteral("template_import_gridwidget"));
    // Building happens here and not in the base constructor, so that virtual calls made meanwhile
    // can reach the overrides of this class.
    buildGrid(domesticGroups());
    setupEditors();
    // The height is a constant and does not follow the number of rows, so it needs another look
    // when domesticGroups() changes.
    setFixedHeight(1792);
}

void template_import_gridwidget::setupEditors()
{
    QLineEdit *parcels = row(ParcelCount)->editor.lineEdit();
    // The parcel count gets its validator here because applyValidators() has no case for index 7.
    // The starting text 1 gives this must-match row a default even when no column is chosen.
    parcels->setValidator(new QIntValidator(1, 1200, parcels));
    parcels->setText(QStringLiteral("1"));

    QComboBox *business = row(BusinessType)->editor.combo();
    for (const auto &item : businessTypeItems())
        business->addItem(businessTypeText(item.first, item.second), item.first);
    // The blank entry is put in after the loop so that it lands above the real types; its data is
    // 0.
    business->insertItem(0, QString(), 0);

    QComboBox *payment = row(PaymentType)->editor.combo();
    for (auto it = payMethodNames.cbegin(); it != payMethodNames.cend(); ++it)
        payment->addItem(payMethodText(it.value()), it.key());
    // The blank payment entry carries -1, not the 0 of the blank business type, so code that reads
    // the item data must test each combo box against its own value.
    payment->insertItem(0, QString(), -1);
    setupCardRow(MonthlyCard, PaymentType);

    // With its editor disabled, the order number has only the column chooser left as a source.
    row(OrderNumber)->editor.widget()->setEnabled(false);
}

// Puts the input limits of one field on its default-value editor. The cases are field indices, so
// sender and recipient fields appear in pairs three apart: names 0 and 3, phones 1 and 4,
// addresses 2 and 5. Fields without a case stay unlimited here.
void template_import_gridwidget::applyValidators(int fieldIndex, sMappingRow *mappingRow)
{
    // Yes/no rows and other rows without a line edit have nothing to limit.
    QLineEdit *edit = mappingRow->editor.lineEdit();
    if (!edit)
        return;
    switch (fieldIndex) {
    case 0:
    case 3:
        edit->setMaxLength(20);
        break;
    case 1:
    case 4:
        // The first branch takes landlines: an optional area code, one or more runs of 7 or 8
        // digits and an optional extension, as in 010-12345678-99. The second takes 11-digit
        // mobile numbers whose second digit is 2 to 8, with an optional three-digit prefix in
        // brackets or followed by a dash.
        setPattern(
            edit,
            QStringLiteral(
                "(^(0[0-9]{2,3}\\-)?(\\d\\d{6,7})+(\\-[0-9]{1,4})?$)|(^((\\(\\d{3}\\))|(\\d{3}"
                "\\-))?(1[2-8]\\d{9})$)"));
        break;
    case 2:
    case 5:
        edit->setMaxLength(150);
        break;
    case 6:
        edit->setMaxLength(70);
        break;
    case 15:
    case 21:
    case 22:
    case 23:
    case 24:
    case 26:
        edit->setMaxLength(50);
        break;
    case 16:
        // A quantity is a whole number that does not start with 0.
        setPattern(edit, QStringLiteral("([1-9][0-9]*)"));
        break;
    case 17:
        setMeasure(edit, 40000, 3);
        break;
    case 18:
        setMeasure(edit, 300000, 2);
        break;
    case 19:
        setPattern(edit, QStringLiteral("([0-9]*)"), 10);
        break;
    case 20:
        setMeasure(edit, 1000000, 2);
        break;
    case 25:
        // The pattern asks for a decimal part, so a unit price of 12 is written 12.0 or 12.00.
        setPattern(edit, QStringLiteral("([0][.][0-9]{1,2})|([1-9][0-9]{0,19}[.][0-9]{1,2})"), 20);
        break;
    case 34:
        setPattern(edit, QStringLiteral("5|([1-4][.][0-9]{1,2})"), 3);
        break;
    case 36:
    case 37:
    case 39:
        // The bare number 50000 is the upper end. Below it a decimal part is required: one branch
        // covers 1 to 9999 before the point, and the last allows five digits only with a leading 1
        // to 4, so 49999.99 matches and 62000.5 does not.
        setPattern(
            edit,
            QStringLiteral(
                "50000|([0][.][0-9]{1,2})|([1-9][0-9]{0,3}[.][0-9]{1,2})|([1-4][0-9]{0,4}[.][0-9]{1,2})"),
            7);
        break;
    case 38:
        setPattern(edit,
                   QStringLiteral("1000000|([0][.][0-9]{1,2})|([1-9][0-9]{0,5}[.][0-9]{1,2})"), 9);
        break;
    case 41:
    case 42:
    case 43:
        // Built like the fee patterns, with one decimal: 299.9 and 300 match, 300.5 does not.
        setPattern(
            edit,
            QStringLiteral("300|([0][.][0-9])|([1-9][0-9]{0,1}[.][0-9])|([1-2][0-9]{0,2}[.][0-9])"),
            5);
        break;
    default:
        break;
    }
}

// Returns true when the grid can be committed. A must-match row needs a column or a default value,
// and the checks on the value apply only where no column is chosen. Some failures show a message
// and clear the input, while a row left empty or a business type not chosen returns false without
// one, so a caller cannot rely on the user having been told.
bool template_import_gridwidget::checkMappings()
{
    for (int field = 0; field <= MonthlyCard; ++field) {
        sMappingRow *mappingRow = row(field);
        const QString value = mappingRow->editor.value();
        const QString column = mappingRow->chooser->currentText();
        if (value.isEmpty() && column.isEmpty()) {
            // The monthly card is required only while its row is shown; when hidden it may stay
            // empty.
            if (field == MonthlyCard && !cardRowShown())
                continue;
            return false;
        }
        // The data then comes from the workbook, so the default value is not examined.
        if (!column.isEmpty())
            continue;
        if (field == BusinessType && !businessTypeChosen(mappingRow))
            return false;
        // Fields 2 and 5 are the sender and recipient addresses.
        if ((field == 2 || field == 5) && value.size() < 8) {
            mappingRow->editor.lineEdit()->clear();
            mappingRow->editor.widget()->setFocus();
            message_box::information(this, tr("提示"), tr("地址长度不能少于8位!"), tr("确定"));
            return false;
        }
        if (field == MonthlyCard && cardRowShown() && value.size() < 10) {
            // The card editor is a combo box with editable text, so it is emptied through
            // setEditText() and not through a line edit.
            mappingRow->editor.combo()->setEditText(QString());
            mappingRow->editor.widget()->setFocus();
            message_box::information(this, tr("提示"), tr("月结卡号必须为10位。"), tr("确定"));
            return false;
        }
    }
    // The three sizes are optional and an empty one converts to 0. Defaults of 120, 100 and 80 add
    // up to 300 and pass; with 120.5 the sum is 300.5 and all three are cleared.
    double sum = 0;
    for (int field : {41, 42, 43})
        sum += row(field)->editor.value().toDouble();
    if (sum > 300) {
        for (int field : {41, 42, 43})
            row(field)->editor.lineEdit()->clear();
        message_box::information(this, tr("提示"), tr("长、宽、高之和必须小于300cm"), tr("确定"));
        return false;
    }
    return true;
}

// Fills sender name, phone and address from the stored default sender or from the record. The
// strings start empty and are written in every case, so a failed load, a null record or one with
// fewer than three must-match entries clears the rows.
void template_import_gridwidget::setDefaultSender(bool useDefault, sImportTemplateInfo *record)
{
    QString name;
    QString phone;
    QString address;
    if (useDefault) {
        sAddressInfo sender;
        // A record marked as using the default sender is not a source for the branch below, so
        // switching the default off for it leaves the three rows blank.
        if (m_database && m_database->loadDefaultSender(sender)) {
            name = sender.addresser_name;
            phone = sender.phone;
            address = sender.street_info;
        }
    } else if (record && !record->mapping.isDefaultShipper
               && record->mapping.mustMatch.size() >= 3) {
        name = record->mapping.mustMatch.at(0)->defaultField;
        phone = record->mapping.mustMatch.at(1)->defaultField;
        address = record->mapping.mustMatch.at(2)->defaultField;
    }
    row(0)->editor.setValue(name);
    row(1)->editor.setValue(phone);
    row(2)->editor.setValue(address);
}

QVector<int> template_import_gridwidget::separatorRows() const
{
    // These are the first indices of the second and third groups: 11, and 11 + 33 = 44.
    return {OrderNumber, 44};
}
