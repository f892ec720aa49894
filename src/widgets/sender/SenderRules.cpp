#include "SenderRules.h"

#include <QRegularExpression>

namespace SenderRules {

namespace {

const QStringList kNoPostCodeCountries = {QStringLiteral("CN"), QStringLiteral("HK"),
                                          QStringLiteral("MO"), QStringLiteral("TW")};

SenderVerdict fail(int rule, SenderField focus, const QString &message = QString())
{
    SenderVerdict verdict;
    verdict.ok = false;
    verdict.rule = rule;
    verdict.focus = focus;
    verdict.message = message;
    return verdict;
}

bool wholeMatch(const QString &pattern, const QString &text)
{
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

} // namespace

bool isAllDigits(const QString &text)
{
    return wholeMatch(QStringLiteral("-?[0-9]*"), text);
}

bool overseasAddressLongEnough(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return false;
    static const QRegularExpression cjk(QStringLiteral("[\\x{4e00}-\\x{9fa5}]+"));
    if (cjk.match(text).hasMatch())
        return text.size() >= 4;
    return text.contains(QLatin1Char(' '));
}

bool isPostOfficeBox(const QString &address)
{
    const QString upper = address.toUpper();
    for (const QString &first : {QStringLiteral("O"), QStringLiteral("0")}) {
        for (const QString &second : {QStringLiteral("O"), QStringLiteral("0")}) {
            for (const QString &dot1 : {QString(), QStringLiteral(".")}) {
                for (const QString &dot2 : {QString(), QStringLiteral(".")}) {
                    const QString spelling = QStringLiteral("P") + dot1 + first + dot2
                                             + QStringLiteral("B") + second + QStringLiteral("X");
                    if (upper.contains(spelling))
                        return true;
                }
            }
        }
    }
    return false;
}

bool isEmail(const QString &text)
{
    return wholeMatch(QStringLiteral("[a-zA-Z0-9_-]+@[a-zA-Z0-9_-]+(\\.[a-zA-Z0-9_-]+)+"), text);
}

QString abbreviationWord(const QString &name)
{
    const QString simplified = name.simplified();
    if (simplified.isEmpty())
        return QString();
    static const QStringList words = {
        QStringLiteral("先生"), QStringLiteral("小姐"), QStringLiteral("女士"),
        QStringLiteral("Mr"),   QStringLiteral("Ms"),   QStringLiteral("MISS"),
        QStringLiteral("私人"), QStringLiteral("个人"), QStringLiteral("哥"),
        QStringLiteral("阿"),   QStringLiteral("氏")};
    for (const QString &word : words) {
        if (simplified.contains(word) || word.contains(simplified))
            return word;
    }
    return QString();
}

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
        return fail(4, SenderField::Address, QStringLiteral("地址不能全为数字"));
    return {};
}

SenderVerdict checkHmt(const SenderInput &input, const QStringList &knownCodes)
{
    const QString name = input.name.simplified();
    if (name.isEmpty())
        return fail(1, SenderField::Name);
    if (name.size() < 2)
        return fail(2, SenderField::None, QStringLiteral("寄件人姓名不能小于2个字符！"));
    if (input.phone.simplified().isEmpty())
        return fail(3, SenderField::Phone);
    const int companyLength = input.company.simplified().size();
    if (companyLength >= 1 && companyLength <= 4)
        return fail(4, SenderField::Company, QStringLiteral("寄件人公司名称不得小于5个字符"));
    if (input.countryText.isEmpty())
        return fail(5, SenderField::None, QStringLiteral("寄件人的国家/地区不能为空"));
    if (!knownCodes.contains(input.countryCode))
        return fail(6, SenderField::None, QStringLiteral("寄件人的国家/地区不合法"));
    const QString address = input.address.trimmed();
    if (address.size() < 5)
        return fail(7, SenderField::Address, QStringLiteral("寄件人的地址不能小于5字符。"));
    if (input.countryCode == QLatin1String("TW") && input.taxNumber.simplified().isEmpty())
        return fail(8, SenderField::TaxNumber,
                    QStringLiteral("始发地为台湾需要填写公司税号或者身份证号或者护照号码!"));
    if (isAllDigits(address))
        return fail(9, SenderField::Address, QStringLiteral("地址不能全为数字"));
    return {};
}

SenderVerdict checkOverseas(const SenderInput &input, const QStringList &knownCodes)
{
    const QString name = input.name.simplified();
    if (name.isEmpty())
        return fail(1, SenderField::Name);
    if (name.size() < 2)
        return fail(2, SenderField::None, QStringLiteral("寄件人姓名不能小于2个字符！"));
    if (input.phone.simplified().isEmpty())
        return fail(3, SenderField::Phone);
    if (input.postCode.simplified().isEmpty() && !kNoPostCodeCountries.contains(input.countryCode))
        return fail(4, SenderField::PostCode, QStringLiteral("寄件人的邮政编码不能为空"));
    if (input.countryText.isEmpty())
        return fail(5, SenderField::None, QStringLiteral("寄件人的国家/地区不能为空"));
    if (!knownCodes.contains(input.countryCode))
        return fail(6, SenderField::None, QStringLiteral("寄件人的国家/地区不合法"));
    const QString address = input.address.trimmed();
    if (!overseasAddressLongEnough(address))
        return fail(7, SenderField::Address,
                    QStringLiteral("寄件人的地址不能小于4字符或两个单词。"));
    const bool taiwan = input.countryCode == QLatin1String("TW");
    if (taiwan && input.taxNumber.simplified().isEmpty())
        return fail(8, SenderField::TaxNumber,
                    QStringLiteral("需要填写公司税号或者身份证号或者护照号码!"));
    if (!input.email.isEmpty() && !isEmail(input.email) && !taiwan)
        return fail(9, SenderField::Email, QStringLiteral("寄件人的邮箱格式不正确。"));
    if (isAllDigits(input.company.simplified()))
        return fail(10, SenderField::Company, QStringLiteral("请输入正确的公司名称"));
    if (isAllDigits(address))
        return fail(11, SenderField::Address, QStringLiteral("地址不能全为数字"));
    if (isPostOfficeBox(address))
        return fail(12, SenderField::None, QStringLiteral("暂不支持P.O.BOX地址"));
    return {};
}

Cut cutAddress(const QString &text, int cursor, int limit)
{
    Cut cut;
    cut.text = text;
    cut.cursor = qBound(0, cursor, text.size());
    const int surplus = text.size() - limit;
    if (surplus <= 0)
        return cut;
    cut.changed = true;
    if (cut.cursor >= surplus) {
        cut.text.remove(cut.cursor - surplus, surplus);
        cut.cursor -= surplus;
    } else {
        cut.text = text.left(limit);
        cut.cursor = qMin(cut.cursor, limit);
    }
    return cut;
}

Cut withoutUnderscores(const QString &text, int cursor)
{
    Cut cut;
    cut.cursor = qBound(0, cursor, text.size());
    cut.changed = text.contains(QLatin1Char('_'));
    cut.text = text;
    if (!cut.changed)
        return cut;
    cut.cursor -= text.left(cut.cursor).count(QLatin1Char('_'));
    cut.text.remove(QLatin1Char('_'));
    return cut;
}

QList<CountryItem> countryItems(const QMap<QString, QString> &countries, bool hmtOnly, bool english)
{
    static const QStringList hmtCodes = {QStringLiteral("HK"), QStringLiteral("TW"),
                                         QStringLiteral("CN"), QStringLiteral("MO")};
    QList<CountryItem> items;
    for (auto it = countries.cbegin(); it != countries.cend(); ++it) {
        if (hmtOnly && !hmtCodes.contains(it.value()))
            continue;
        CountryItem item;
        item.name = it.key();
        item.code = it.value();
        item.text =
            english ? it.key() + QLatin1Char('(') + it.value() + QLatin1Char(')') : it.key();
        items << item;
    }
    return items;
}

int pickedCountryIndex(const QList<CountryItem> &items, const QString &picked)
{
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
