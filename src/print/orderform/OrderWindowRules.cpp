/*
 * Decides from plain values which fields a country pair requires or enables, and whether a
 * filled-in form may pass. checkTabRules hands the FormState to the rule set of its tab; the set
 * tests its rules in a fixed order and returns the first Fault, or a default one with an empty
 * rule when nothing fails. isChinaCode is the common base of the abroad test, the order flow and
 * the surcharge question, so a change to it reaches them all.
 */
#include "OrderWindowRules.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace OrderWindowRules {

namespace {

QString englishOnlyParties()
{
    return QCoreApplication::translate(
        "OrderWindowRules",
        "收件人或发件人的国家/地区是海外时，寄件人的姓名、公司名称、寄件地址必须是英文！");
}

// line stays -1 unless the fault belongs to one goods line; O3 to O7 pass the zero-based index
// into FormState::lines.
Fault fault(const char *rule, const QString &title, const QString &text, bool onWindow,
            int line = -1)
{
    Fault f;
    f.rule = QString::fromLatin1(rule);
    f.title = title;
    f.text = text;
    f.onWindow = onWindow;
    f.line = line;
    return f;
}

QString errorTitle()
{
    return QCoreApplication::translate("OrderWindowRules", "错误");
}

QString hintTitle()
{
    return QCoreApplication::translate("OrderWindowRules", "提示");
}

// Shared by H4 and O12. It holds only for a parcel from MO, TW or HK to CN with an empty ID number
// and exactly this express text, so the caller must pass the text in this wording.
bool idRequired(const FormState &st)
{
    const bool fromSar =
        st.s == QLatin1String("MO") || st.s == QLatin1String("TW") || st.s == QLatin1String("HK");
    return fromSar && st.r == QLatin1String("CN") && st.receiverIdNumber.isEmpty()
           && st.expressText == QStringLiteral("易达通");
}

// Shared by H3 and O10, so both tabs refuse the same case. payMethod 3 is the one their message
// calls to-pay.
bool mainlandToTaiwanInsuredToPay(const FormState &st)
{
    return st.s == QLatin1String("CN") && st.r == QLatin1String("TW") && st.payMethod == 3
           && st.insured;
}

// Only payMethod 3 together with the fresh service fails; other combinations pass.
Fault domesticRules(const FormState &st)
{
    if (st.payMethod == 3 && st.freshService)
        return fault(
            "D1", hintTitle(),
            QCoreApplication::translate("OrderWindowRules", "保鲜服务仅支持寄付现结、寄付月结！"),
            false);
    return Fault();
}

Fault hmtRules(const FormState &st)
{
    if (st.s == st.r && st.s == QLatin1String("CN"))
        return fault("H1", errorTitle(),
                     QCoreApplication::translate(
                         "OrderWindowRules", "港澳台件寄件人和收件人国家/地址不能同时为中国内地。"),
                     false);
    // toInt gives 0 for an empty or unreadable text, which therefore passes. 200 passes and 201
    // fails.
    if (st.parcelCount.toInt() > 200)
        return fault(
            "H2", errorTitle(),
            QCoreApplication::translate("OrderWindowRules", "港澳台件包裹件数不能大于200件"),
            false);
    if (mainlandToTaiwanInsuredToPay(st))
        return fault("H3", errorTitle(),
                     QCoreApplication::translate("OrderWindowRules",
                                                 "大陆到台湾，保价付款方式不允许使用到付。"),
                     false);
    if (idRequired(st))
        return fault("H4", hintTitle(),
                     QCoreApplication::translate("OrderWindowRules", "收件人证件号不能为空!"),
                     true);
    return Fault();
}

// The order decides which message the user sees first: the route, the sender's texts, the goods
// lines, the parcel count, then company, insurance and ID number.
Fault overseasRules(const FormState &st)
{
    if (st.s == st.r && st.s == QLatin1String("CN"))
        return fault("O1", errorTitle(),
                     QCoreApplication::translate(
                         "OrderWindowRules", "境外件寄件人和收件人国家/地址不能同时为中国内地。"),
                     false);
    // One side outside the four codes is enough: CN to US is abroad, CN to TW is not. An empty
    // code counts as abroad too. When this is false, only O1, O10 and O12 can fail.
    const bool abroad = !isChinaCode(st.s) || !isChinaCode(st.r);
    if (abroad) {
        if (hasChinese(st.senderName) || hasChinese(st.senderCompany)
            || hasChinese(st.senderAddress))
            return fault("O2", hintTitle(), englishOnlyParties(), true);
        const bool japan = st.r == QLatin1String("JP");
        for (int i = 0; i < st.lines.size(); ++i) {
            const GoodsLine &line = st.lines.at(i);
            if (hasChinese(line.attribute) || hasChinese(line.code))
                return fault("O3", hintTitle(),
                             QCoreApplication::translate(
                                 "OrderWindowRules", "收件人或发件人的国家/地区是海外时，商品编码、"
                                                     "商品属性必须是英文！"),
                             true, i);
            // Name and unit are tested only when typed; a line with a chosen suggestion may keep
            // Chinese ones. Attribute and code above are tested in either case.
            if (line.typedName && hasChinese(line.name))
                return fault(
                    "O4", hintTitle(),
                    QCoreApplication::translate("OrderWindowRules",
                                                "收件人或发件人的国家/地区是海外时，商品名称必须是"
                                                "英文！"),
                    true, i);
            if (line.typedName && hasChinese(line.unit))
                return fault(
                    "O5", hintTitle(),
                    QCoreApplication::translate("OrderWindowRules",
                                                "收件人或发件人的国家/地区是海外时，商品单位必须是"
                                                "英文！"),
                    true, i);
            // Any decimal point fails, even "500.0", which matches the whole-number pattern that
            // unitPricePattern gives for JP with JPY.
            if (japan && st.currencyCode == QLatin1String("JPY")
                && line.price.contains(QLatin1Char('.')))
                return fault(
                    "O6", hintTitle(),
                    QCoreApplication::translate("OrderWindowRules",
                                                "收件人的国家/地区是日本时，商品单价必须是整数！"),
                    true, i);
            if (japan && line.price.toDouble() == 0.0)
                return fault(
                    "O7", hintTitle(),
                    QCoreApplication::translate("OrderWindowRules",
                                                "收件人的国家/地区是日本时，商品单价不能为0！"),
                    true, i);
        }
        if (st.parcelCount.toInt() > 200)
            return fault(
                "O8", errorTitle(),
                QCoreApplication::translate("OrderWindowRules", "海外件包裹件数不能大于200件"),
                false);
    }
    if (st.payMethod == 1 && (st.receiverCompany.isEmpty() || st.senderCompany.isEmpty()) && abroad)
        return fault(
            "O9", errorTitle(),
            QCoreApplication::translate("OrderWindowRules", "付款方式为寄付月结时公司名称必填。"),
            false);
    if (mainlandToTaiwanInsuredToPay(st))
        return fault("O10", errorTitle(),
                     QCoreApplication::translate("OrderWindowRules",
                                                 "大陆到台湾，保价付款方式不允许使用到付。"),
                     false);
    // The amount alone counts, whether or not insured is set. 20000 passes, 20000.5 fails, and an
    // empty text reads as 0.
    if (st.insuredValue.toDouble() > 20000 && abroad)
        return fault("O11", errorTitle(),
                     QCoreApplication::translate("OrderWindowRules", "海外件的保价不能超过2万。"),
                     false);
    if (idRequired(st))
        return fault("O12", hintTitle(),
                     QCoreApplication::translate("OrderWindowRules", "收件人证件号不能为空!"),
                     true);
    return Fault();
}

} // namespace

// The comparison is exact, so "cn" or an empty code gives false and is treated as abroad by the
// callers.
bool isChinaCode(const QString &code)
{
    return code == QLatin1String("CN") || code == QLatin1String("HK") || code == QLatin1String("MO")
           || code == QLatin1String("TW");
}

bool hasChinese(const QString &text)
{
    // Static, so the pattern is compiled once although the check runs up to four times per goods
    // line. One matching character is enough; full-width punctuation such as U+FF0C lies outside
    // the range.
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fa5}]+"));
    return text.contains(chinese);
}

// Both mail marks follow the sender's code alone, while each post code mark follows its own side.
// US to CN requires both mails and the sender's post code; CN to US requires only the receiver's
// post code and enables the sign confirmation.
CountryPairRules countryPairRules(const QString &s, const QString &r)
{
    CountryPairRules rules;
    const bool senderAbroad = !isChinaCode(s);
    rules.senderMailRequired = senderAbroad;
    rules.receiverMailRequired = senderAbroad;
    rules.senderPostCodeRequired = senderAbroad;
    rules.receiverPostCodeRequired = !isChinaCode(r);
    rules.signConfirmEnabled = s == QLatin1String("CN") && r == QLatin1String("US");
    // The direction matters: CN to HK enables it, HK to CN does not. Of the routes within one
    // region, only HK and MO count, not TW.
    rules.signBackEnabled =
        (s == QLatin1String("CN")
         && (r == QLatin1String("HK") || r == QLatin1String("MO") || r == QLatin1String("TW")))
        || (s == QLatin1String("HK") && r == QLatin1String("HK"))
        || (s == QLatin1String("MO") && r == QLatin1String("MO"));
    rules.customsServiceEnabled = s == QLatin1String("TW") && r != QLatin1String("TW");
    return rules;
}

// The map goes from name to code, so key(s) searches it backwards and returns the first name in
// key order that holds s. With "Japan" stored for "JP", the result is "Japan(JP)" in English and
// "Japan" otherwise.
QString originItemText(const QMap<QString, QString> &countries, const QString &s, bool english)
{
    const QString name = countries.key(s);
    if (name.isEmpty() || !english)
        return name;
    return name + QLatin1Char('(') + s + QLatin1Char(')');
}

QString unitPricePattern(const QString &r, const QString &currencyCode)
{
    if (r == QLatin1String("JP") && currencyCode == QLatin1String("JPY"))
        return QStringLiteral("^([0-9]{1,17})$");
    // The decimal point is mandatory here: "12.5" matches and "12" does not.
    return QStringLiteral("^([0-9]{1,17}[.][0-9]{1,10})$");
}

// The FBA test comes first, so an FBA parcel from CN to IN gives 1 and not -1. Between two China
// codes FBA has no effect: HK to TW gives -1, CN to HK gives 0.
int fbaTaxNumberState(const QString &expressText, const QString &s, const QString &r)
{
    const bool fba = expressText.contains(QLatin1String("FBA"), Qt::CaseSensitive);
    if (fba && !(isChinaCode(s) && isChinaCode(r)))
        return 1;
    if (r == QLatin1String("TW") || r == QLatin1String("IN"))
        return -1;
    return 0;
}

// The sender may be any of the four codes, HK itself included, so HK to HK with payMethod 1 also
// asks.
bool asksSurcharge(int tab, const QString &s, const QString &r, int payMethod)
{
    if (tab != 1 && tab != 2)
        return false;
    return r == QLatin1String("HK") && isChinaCode(s) && (payMethod == 1 || payMethod == 4);
}

// Tab 0 gives 0 whatever the countries are. On the other tabs the countries decide, not the tab:
// CN to HK entered on the overseas tab is still flow 1. Flow 2 is the value
// GoodsRules::isInternationalRoute asks for.
int orderFlow(int tab, const QString &senderCountry, const QString &receiverCountry)
{
    if (tab == 0)
        return 0;
    return isChinaCode(senderCountry) && isChinaCode(receiverCountry) ? 1 : 2;
}

// A tab outside 0 to 2 has no rules and passes.
Fault checkTabRules(const FormState &state)
{
    switch (state.tab) {
    case 0:
        return domesticRules(state);
    case 1:
        return hmtRules(state);
    case 2:
        return overseasRules(state);
    default:
        return Fault();
    }
}

} // namespace OrderWindowRules
