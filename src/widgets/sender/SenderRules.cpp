/*
 * Decides without touching a widget whether a sender may be accepted, and which list item fits a
 * picked country. Each check tests its rules in a fixed order and returns at the first failure, so
 * a user sees one problem at a time. The rule number is the position within that one check: rule 4
 * means something different in each. A default-constructed verdict means that the input passed.
 */
#include "SenderRules.h"
#include <QCoreApplication>

namespace SenderRules {

namespace {

// Consulted only by checkOverseas(). The comparison is case-sensitive, so country codes have to
// arrive in upper case.
const QStringList kNoPostCodeCountries = {QStringLiteral("CN"), QStringLiteral("HK"),
                                          QStringLiteral("MO"), QStringLiteral("TW")};

// Leaving out the message makes a rule that only moves the focus to the field.
SenderVerdict fail(int rule, SenderField focus, const QString &message = QString())
{
    SenderVerdict verdict;
    verdict.ok = false;
    verdict.rule = rule;
    verdict.focus = focus;
    verdict.message = message;
    return verdict;
}

} // namespace

// Trims the name and collapses inner runs of white space before the lookup, so extra spaces do not
// affect the result.
QString abbreviationWord(const QString &name)
{
    return ContactRules::abbreviationWord(name.simplified());
}

// Length is tested before content: "1234567" has 7 characters and stops at rule 3 without a
// message, while "12345678" gets past it and fails rule 4. The company is not checked.
SenderVerdict checkMainland(const SenderInput &input)
{
    if (input.name.simplified().isEmpty())
        return fail(1, SenderField::Name);
    if (input.phone.simplified().isEmpty())
        return fail(2, SenderField::Phone);
    const QString address = input.address.trimmed();
    if (address.size() < 8)
        return fail(3, SenderField::Address);
    if (isAllDigits(address))
        return fail(4, SenderField::Address,
                    QCoreApplication::translate("SenderRules", "地址不能全为数字"));
    return {};
}

SenderVerdict checkHmt(const SenderInput &input, const QStringList &knownCodes)
{
    const QString name = input.name.simplified();
    if (name.isEmpty())
        return fail(1, SenderField::Name);
    if (name.size() < 2)
        return fail(2, SenderField::None,
                    QCoreApplication::translate("SenderRules", "寄件人姓名不能小于2个字符！"));
    if (input.phone.simplified().isEmpty())
        return fail(3, SenderField::Phone);
    // The company is optional, but a short one is refused: length 0 passes, 1 to 4 fail, 5 passes.
    const int companyLength = input.company.simplified().size();
    if (companyLength >= 1 && companyLength <= 4)
        return fail(4, SenderField::Company,
                    QCoreApplication::translate("SenderRules", "寄件人公司名称不得小于5个字符"));
    if (input.countryText.isEmpty())
        return fail(5, SenderField::None,
                    QCoreApplication::translate("SenderRules", "寄件人的国家/地区不能为空"));
    // Tested after the empty text, so a blank combo gets the message of rule 5 and not this one.
    if (!knownCodes.contains(input.countryCode))
        return fail(6, SenderField::None,
                    QCoreApplication::translate("SenderRules", "寄件人的国家/地区不合法"));
    const QString address = input.address.trimmed();
    if (address.size() < 5)
        return fail(7, SenderField::Address,
                    QCoreApplication::translate("SenderRules", "寄件人的地址不能小于5字符。"));
    // Comes before the all-digits rule, so a Taiwan sender with address "12345" and no tax number
    // is told about the tax number first.
    if (input.countryCode == QLatin1String("TW") && input.taxNumber.simplified().isEmpty())
        return fail(8, SenderField::TaxNumber,
                    QCoreApplication::translate(
                        "SenderRules", "始发地为台湾需要填写公司税号或者身份证号或者护照号码!"));
    if (isAllDigits(address))
        return fail(9, SenderField::Address,
                    QCoreApplication::translate("SenderRules", "地址不能全为数字"));
    return {};
}

SenderVerdict checkOverseas(const SenderInput &input, const QStringList &knownCodes)
{
    const QString name = input.name.simplified();
    if (name.isEmpty())
        return fail(1, SenderField::Name);
    if (name.size() < 2)
        return fail(2, SenderField::None,
                    QCoreApplication::translate("SenderRules", "寄件人姓名不能小于2个字符！"));
    if (input.phone.simplified().isEmpty())
        return fail(3, SenderField::Phone);
    // Runs before the country rules. An empty country code is not in the exempt list, so with post
    // code and country both blank the user first sees the post code message.
    if (input.postCode.simplified().isEmpty() && !kNoPostCodeCountries.contains(input.countryCode))
        return fail(4, SenderField::PostCode,
                    QCoreApplication::translate("SenderRules", "寄件人的邮政编码不能为空"));
    if (input.countryText.isEmpty())
        return fail(5, SenderField::None,
                    QCoreApplication::translate("SenderRules", "寄件人的国家/地区不能为空"));
    if (!knownCodes.contains(input.countryCode))
        return fail(6, SenderField::None,
                    QCoreApplication::translate("SenderRules", "寄件人的国家/地区不合法"));
    const QString address = input.address.trimmed();
    if (!overseasAddressLongEnough(address))
        return fail(
            7, SenderField::Address,
            QCoreApplication::translate("SenderRules", "寄件人的地址不能小于4字符或两个单词。"));
    const bool taiwan = input.countryCode == QLatin1String("TW");
    if (taiwan && input.taxNumber.simplified().isEmpty())
        return fail(8, SenderField::TaxNumber,
                    QCoreApplication::translate("SenderRules",
                                                "需要填写公司税号或者身份证号或者护照号码!"));
    // The e-mail is optional: only a non-empty one is tested, and for Taiwan a malformed one does
    // not stop the check.
    if (!input.email.isEmpty() && !isEmail(input.email) && !taiwan)
        return fail(9, SenderField::Email,
                    QCoreApplication::translate("SenderRules", "寄件人的邮箱格式不正确。"));
    // An empty company reaches this call too, so the field stays optional only as long as
    // isAllDigits() returns false for an empty string.
    if (isAllDigits(input.company.simplified()))
        return fail(10, SenderField::Company,
                    QCoreApplication::translate("SenderRules", "请输入正确的公司名称"));
    if (isAllDigits(address))
        return fail(11, SenderField::Address,
                    QCoreApplication::translate("SenderRules", "地址不能全为数字"));
    if (isPostOfficeBox(address))
        return fail(12, SenderField::None,
                    QCoreApplication::translate("SenderRules", "暂不支持P.O.BOX地址"));
    return {};
}

// Exact matches are tried over the whole list before partial ones. For items "Niger" and
// "Nigeria", picking "Nigeria" returns 1; the partial pass alone would return 0, because "Nigeria"
// contains "Niger". Comparisons are case-sensitive.
int pickedCountryIndex(const QList<CountryItem> &items, const QString &picked)
{
    // An empty pick skips the exact pass, where it could match an item whose name or code is
    // empty.
    if (!picked.isEmpty()) {
        for (int i = 0; i < items.size(); ++i) {
            const CountryItem &item = items.at(i);
            if (item.text == picked || item.name == picked || item.code == picked)
                return i;
        }
    }
    for (int i = 0; i < items.size(); ++i) {
        const QString &text = items.at(i).text;
        if (picked.contains(text) || text.contains(picked))
            return i;
    }
    return -1;
}

} // namespace SenderRules
