/*
 * Decides what a goods line must contain, formats goods as text, and builds and interprets the
 * JSON exchanged for goods names, all without widgets or network access of its own. checkLine uses
 * the two route tests to choose which fields are required. parseContraband grades a reply as 2, 1,
 * 0 or -1, the scale on which contrabandFault tests its result. parseSuggestions supplies the
 * entries from which englishName and englishUnit take a translation. The functions share no
 * mutable state.
 */
#include "GoodsRules.h"

#include "database/OrderRecord.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace GoodsRules {

namespace {

// The comparison is exact, so a lower-case or empty code counts as outside these four.
bool isChinaCode(const QString &code)
{
    return code == QLatin1String("TW") || code == QLatin1String("MO") || code == QLatin1String("HK")
           || code == QLatin1String("CN");
}

} // namespace

// One end outside the four codes is enough. With flow 2, CN to US is international and CN to HK is
// not; with another flow the result is false whatever the codes are.
bool isInternationalRoute(int flow, const Country &sender, const Country &receiver)
{
    return flow == 2 && (!isChinaCode(receiver.second) || !isChinaCode(sender.second));
}

// CN to CN does not count: only TW, HK and MO qualify, and both ends must be the same one.
bool isSameRegionRoute(const Country &sender, const Country &receiver)
{
    const QString &code = sender.second;
    return code == receiver.second
           && (code == QLatin1String("TW") || code == QLatin1String("HK")
               || code == QLatin1String("MO"));
}

QString goodsItem(const OrderGoodsRecord &goods)
{
    QString item = goods.name;
    // Pointers avoid copying the texts. Empty parts vanish together with their brackets, so a
    // position does not identify a field: name Pen, code P1, price 3 and no count give
    // "Pen[P1][3]*1".
    for (const QString *part :
         {&goods.code, &goods.attribute, &goods.goodsNo, &goods.price, &goods.unit})
        if (!part->isEmpty())
            item += QLatin1Char('[') + *part + QLatin1Char(']');
    item += QLatin1Char('*');
    item += goods.count.isEmpty() ? QStringLiteral("1") : goods.count;
    return item;
}

QString goodsItemText(const std::vector<std::unique_ptr<OrderGoodsRecord>> &goods)
{
    QStringList items;
    // Each entry is dereferenced, so the list must not contain null pointers.
    for (const auto &g : goods)
        items << goodsItem(*g);
    return items.join(QLatin1Char(','));
}

QByteArray goodsRequestBody(const QString &goodsName, const QString &destCountry)
{
    // Building the body through QJsonDocument escapes quotes and backslashes in a typed name.
    return QJsonDocument(QJsonObject{{QStringLiteral("goodsName"), goodsName},
                                     {QStringLiteral("desCountry"), destCountry}})
        .toJson(QJsonDocument::Compact);
}

QList<GoodsInfoSearch> parseSuggestions(const QByteArray &body)
{
    QList<GoodsInfoSearch> out;
    // Each step falls back to an empty value, so malformed JSON or a missing "obj" gives an empty
    // list instead of an error.
    const QJsonArray list =
        QJsonDocument::fromJson(body).object().value(QStringLiteral("obj")).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject o = value.toObject();
        GoodsInfoSearch s;
        s.englishName = o.value(QStringLiteral("englishName")).toString();
        // The position matters: entry i belongs to entry i of matchUnit, and englishUnit() relies
        // on that pairing. A missing text splits into one empty entry, not into an empty list.
        s.englishUnit = o.value(QStringLiteral("englishUnit")).toString().split(QLatin1Char(','));
        s.highlight = o.value(QStringLiteral("highlight")).toString();
        s.isBlackList = o.value(QStringLiteral("isBlackList")).toString();
        s.matchName = o.value(QStringLiteral("matchName")).toString();
        s.matchUnit = o.value(QStringLiteral("matchUnit")).toString().split(QLatin1Char(','));
        out.append(s);
    }
    return out;
}

int parseContraband(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject() || doc.object().isEmpty())
        return -1;
    const QJsonObject obj = doc.object().value(QStringLiteral("obj")).toObject();
    const QString contraband = obj.value(QStringLiteral("isContraband")).toString();
    const QString fuzzy = obj.value(QStringLiteral("isFuzzy")).toString();
    // "Y" decides alone, whatever isFuzzy says. The two cases below need both values, so "N" with
    // a missing isFuzzy falls through to -1.
    if (contraband == QLatin1String("Y"))
        return 2;
    if (contraband == QLatin1String("N") && fuzzy == QLatin1String("Y"))
        return 1;
    if (contraband == QLatin1String("N") && fuzzy == QLatin1String("N"))
        return 0;
    return -1;
}

QString totalText(double total)
{
    // Fixed notation keeps large totals out of exponent form; 12.5 becomes "12.5000000".
    return QString::number(total, 'f', 7);
}

// Stops at the first fault, so the order of the tests decides which message appears when several
// fields are wrong.
PanelFault checkLine(int flow, const LineInput &line, const Country &sender,
                     const Country &receiver)
{
    const QString title = QCoreApplication::translate("GoodsRules", "提示");
    if (line.name.isEmpty())
        return PanelFault::fail(title,
                                QCoreApplication::translate("GoodsRules", "请输入商品名称！"),
                                QStringLiteral("nameField"));
    // Flow 0 requires nothing but the name; unit, price and count are not looked at.
    if (flow == 0)
        return PanelFault::pass();
    if (isInternationalRoute(flow, sender, receiver)) {
        // Static so the pattern is built once. It matches "123", "-5" and a lone "-", while "3D
        // pen" passes.
        static const QRegularExpression digits(QStringLiteral("^-?[0-9]*$"));
        if (digits.match(line.name).hasMatch())
            return PanelFault::fail(
                title, QCoreApplication::translate("GoodsRules", "商品名称不能全为数字！"));
        if (line.unit.isEmpty())
            return PanelFault::fail(title,
                                    QCoreApplication::translate("GoodsRules", "请输入商品单位!"),
                                    QStringLiteral("unitField"));
    }
    // Applies to every route that gets here except within one region: CN to HK needs a price, HK
    // to HK does not.
    if (!isSameRegionRoute(sender, receiver) && line.price.isEmpty())
        return PanelFault::fail(title, QCoreApplication::translate("GoodsRules", "请输入单价!"),
                                QStringLiteral("priceField"));
    if (line.count == 0)
        return PanelFault::fail(title, QCoreApplication::translate("GoodsRules", "数量不能为0!"));
    return PanelFault::pass();
}

PanelFault contrabandFault(int result, int status, const QString &goodsName,
                           const QString &countryName)
{
    const QString title = QCoreApplication::translate("GoodsRules", "提示");
    // Status is tested before result, so a network or login failure is reported whatever result
    // holds.
    if (status == 0)
        return PanelFault::fail(
            title, QCoreApplication::translate("GoodsRules", "网络错误，请检查网络后重试！"));
    if (status == 2)
        return PanelFault::fail(
            title, QCoreApplication::translate("GoodsRules", "账号登录失效，请重新登录！"));
    // The two-argument arg() replaces both markers in one pass, so a goods name that itself
    // contains "%2" is left as typed.
    if (result == 2)
        return PanelFault::fail(
            title, QCoreApplication::translate("GoodsRules", "%1在%2属于违禁品，不能保存订单！")
                       .arg(goodsName, countryName));
    if (result == 1)
        return PanelFault::fail(
            title, QCoreApplication::translate(
                       "GoodsRules", "%1:商品名称不完整，请填写详细的商品名称，否则无法清关！")
                       .arg(goodsName));
    return PanelFault::pass();
}

QString englishName(const GoodsInfoSearch *suggestion, const QString &typedName)
{
    // No suggestion, or one without an English name, keeps what the user typed.
    if (!suggestion || suggestion->englishName.isEmpty())
        return typedName;
    return suggestion->englishName;
}

QString englishUnit(const GoodsInfoSearch *suggestion, const QString &typedUnit)
{
    if (!suggestion)
        return typedUnit;
    // The lists may differ in length, hence the bound check on matchUnit. With matchUnit "个,盒" and
    // englishUnit "piece,box", a typed 盒 matches at index 1 and returns "box". The first match
    // wins, and a unit not found is returned unchanged.
    for (int i = 0; i < suggestion->englishUnit.size(); ++i)
        if (i < suggestion->matchUnit.size() && suggestion->matchUnit.at(i) == typedUnit)
            return suggestion->englishUnit.at(i);
    return typedUnit;
}

} // namespace GoodsRules
