#pragma once

#include "PanelFault.h"
#include "common/widgets/GoodsInfoSearch.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

struct OrderGoodsRecord;

// The rules of the goods panel that need no widget: routes, the goods item
// text, the request bodies and reply readers of the name search and the
// contraband check, the line checks and the English names of a line.
namespace GoodsRules {

// A panel's country: (country name, country code).
using Country = QPair<QString, QString>;

// Flow 2 and the sender's or the receiver's code outside CN, HK, MO and TW.
bool isInternationalRoute(int flow, const Country &sender, const Country &receiver);
// Sender and receiver in one of HK, MO or TW.
bool isSameRegionRoute(const Country &sender, const Country &receiver);

// "name[code][attribute][goodsNo][price][unit]*count", empty parts left out,
// count "1" when empty. Texts are written as they stand.
QString goodsItem(const OrderGoodsRecord &goods);
QString goodsItemText(const std::vector<std::unique_ptr<OrderGoodsRecord>> &goods);

// {"goodsName", "desCountry"}, compact.
QByteArray goodsRequestBody(const QString &goodsName, const QString &destCountry);

// The suggestions of a name-search reply ("obj" as an array), "success" not read.
QList<GoodsInfoSearch> parseSuggestions(const QByteArray &body);

// A contraband reply: 2 contraband, 1 name too vague, 0 allowed, -1 unreadable.
int parseContraband(const QByteArray &body);

// The total value text: 7 decimals.
QString totalText(double total);

// What the line check reads of one line.
struct LineInput
{
    QString name;
    QString unit;
    QString price;
    double count = 1;
};
// Rules 1-4 of one line (title "提示"; focus "nameField", "unitField" or
// "priceField"; main window as parent).
PanelFault checkLine(int flow, const LineInput &line, const Country &sender,
                     const Country &receiver);
// Rule 5: the contraband answer of one line; passed for results 0 and -1.
PanelFault contrabandFault(int result, int status, const QString &goodsName,
                           const QString &countryName);

// The English name of a line: the suggestion's, else the typed name.
QString englishName(const GoodsInfoSearch *suggestion, const QString &typedName);
// The English unit: the entry of englishUnit at the first position where
// matchUnit equals the typed unit, else the typed unit.
QString englishUnit(const GoodsInfoSearch *suggestion, const QString &typedUnit);

} // namespace GoodsRules
