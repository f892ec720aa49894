// The city codes of the gateway's routing, found through the region data the
// client ships (citybasedata_v3.config: code, parent code, level, name and its
// other names), so that every city of the mainland, Hong Kong, Macau and
// Taiwan has one.
#include "SandboxOrders.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTextStream>
#include <QVector>

namespace {

struct Region
{
    QString code;
    QString parent;
    QStringList names; // the name first, then its other names
};

struct RegionData
{
    QVector<Region> provinces;
    QVector<Region> cities;
};

RegionData readRegions()
{
    RegionData data;
    QFile file(QStringLiteral(NQP_SANDBOX_REGION_FILE));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("sandbox gateway: region data %s not found", NQP_SANDBOX_REGION_FILE);
        return data;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList fields = line.trimmed().split(QLatin1Char(','));
        if (fields.size() < 4)
            continue;
        const int level = fields.at(2).toInt();
        if (level != 1 && level != 2)
            continue;
        Region region{fields.at(0), fields.at(1), {}};
        for (int i = 3; i < fields.size(); ++i)
            if (!fields.at(i).trimmed().isEmpty())
                region.names << fields.at(i).trimmed();
        (level == 1 ? data.provinces : data.cities).append(region);
    }
    return data;
}

const RegionData &regions()
{
    static const RegionData data = readRegions();
    return data;
}

// The length of the longest name of the region the text holds at `at`; 0 for none.
int matchAt(const Region &region, const QString &text, int at)
{
    int best = 0;
    for (const QString &name : region.names)
        if (name.size() > best && text.midRef(at).startsWith(name))
            best = name.size();
    return best;
}

// The telephone codes the courier's routing uses for the cities it names by
// them; every other city gets a code made from its region code.
QString telephoneCode(const QString &cityName)
{
    static const QHash<QString, QString> codes = [] {
        static const char *const table[][2] = {
            {"北京市", "010"},   {"上海市", "021"},   {"天津市", "022"},   {"重庆市", "023"},
            {"广州市", "020"},   {"深圳市", "755"},   {"杭州市", "571"},   {"南京市", "025"},
            {"苏州市", "512"},   {"成都市", "028"},   {"武汉市", "027"},   {"西安市", "029"},
            {"长沙市", "731"},   {"东莞市", "769"},   {"佛山市", "757"},   {"沈阳市", "024"},
            {"珠海市", "756"},   {"无锡市", "510"},   {"宁波市", "574"},   {"温州市", "577"},
            {"合肥市", "551"},   {"福州市", "591"},   {"厦门市", "592"},   {"南昌市", "791"},
            {"济南市", "531"},   {"青岛市", "532"},   {"郑州市", "371"},   {"石家庄市", "311"},
            {"太原市", "351"},   {"呼和浩特市", "471"}, {"大连市", "411"}, {"长春市", "431"},
            {"哈尔滨市", "451"}, {"南宁市", "771"},   {"海口市", "898"},   {"贵阳市", "851"},
            {"昆明市", "871"},   {"拉萨市", "891"},   {"兰州市", "931"},   {"西宁市", "971"},
            {"银川市", "951"},   {"乌鲁木齐市", "991"}};
        QHash<QString, QString> out;
        for (const auto &row : table)
            out.insert(QString::fromUtf8(row[0]), QString::fromLatin1(row[1]));
        return out;
    }();
    return codes.value(cityName);
}

QString codeOfCity(const Region &city)
{
    const QString known = telephoneCode(city.names.value(0));
    if (!known.isEmpty())
        return known;
    // Cities and counties a province governs directly share their first
    // four digits ("4290"), so they keep all six.
    return city.code.midRef(2, 2) == QLatin1String("90") ? city.code : city.code.left(4);
}

// Hong Kong, Macau and Taiwan: the code of the whole region.
QString codeOfSpecialRegion(const QString &provinceCode)
{
    if (provinceCode.startsWith(QLatin1String("81")))
        return QStringLiteral("852");
    if (provinceCode.startsWith(QLatin1String("82")))
        return QStringLiteral("853");
    if (provinceCode.startsWith(QLatin1String("71")))
        return QStringLiteral("886");
    return QString();
}

QString codeOf(const QString &address)
{
    QString text = address;
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x3000));
    const RegionData &data = regions();

    // The province the address begins with, if it names one.
    const Region *province = nullptr;
    int after = 0;
    for (const Region &p : data.provinces) {
        const int length = matchAt(p, text, 0);
        if (length > after) {
            after = length;
            province = &p;
        }
    }
    const QString special = province ? codeOfSpecialRegion(province->code) : QString();
    if (!special.isEmpty())
        return special;

    // Then its city: right after the province, or at the start where the
    // city's name holds the province's ("北京市" after "北京").
    const Region *city = nullptr;
    int best = 0;
    for (const Region &c : data.cities) {
        if (province && c.parent != province->code)
            continue;
        for (int at : {after, 0}) {
            const int length = matchAt(c, text, at);
            if (length > 0 && at + length > best) {
                best = at + length;
                city = &c;
            }
        }
    }
    if (city)
        return codeOfCity(*city);
    if (province) {
        // A municipality names no city of its own.
        const Region *only = nullptr;
        int count = 0;
        for (const Region &c : data.cities)
            if (c.parent == province->code) {
                only = &c;
                ++count;
            }
        if (count == 1)
            return codeOfCity(*only);
    }
    return QString();
}

} // namespace

QString sandboxCityCode(const QString &address)
{
    return codeOf(address.trimmed());
}

QString sandboxOrderCityCode(const QJsonObject &order, const QString &side)
{
    const QString address = order.value(side + QStringLiteral("Address")).toString();
    const QString code = sandboxCityCode(address);
    if (!code.isEmpty())
        return code;
    // An address that begins below the city: the order's own province and city.
    return sandboxCityCode(order.value(side + QStringLiteral("Province")).toString()
                           + order.value(side + QStringLiteral("City")).toString() + address);
}
