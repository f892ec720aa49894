/*
 * Creates and empties the in-memory order, and derives structured parts from flat texts: goods
 * lines from comma-separated lists, service choices from a code.
 */
#include "OrderRecord.h"

#include <QStringList>

std::unique_ptr<OrderRecord> OrderRecord::createComplete()
{
    auto record = std::make_unique<OrderRecord>();
    record->sender = std::make_unique<OrderAddressRecord>();
    record->receiver = std::make_unique<OrderAddressRecord>();
    record->service = std::make_unique<OrderServiceRecord>();
    // A default QBitArray has no bits, so it needs its size before a flag is addressed by index;
    // new bits start false.
    record->service->flags.resize(OrderServiceRecord::FlagCount);
    return record;
}

void OrderRecord::releaseParts()
{
    sender.reset();
    receiver.reset();
    service.reset();
    while (!goods.empty())
        goods.erase(goods.begin());
}

void OrderRecord::buildGoodsFromItemTexts()
{
    const QString separator = QStringLiteral(",");
    const QStringList names = itemName.split(separator);
    const QStringList ids = itemId.split(separator);
    const QStringList attributes = itemAttr.split(separator);
    const QStringList counts = itemCount.split(separator);
    const QStringList prices = itemPrice.split(separator);
    const QStringList numbers = itemNo.split(separator);
    const QStringList units = itemUnit.split(separator);
    // Names "a,b" with counts "3" give the second line an empty count.
    auto piece = [](const QStringList &list, int i) {
        return i < list.size() ? list.at(i) : QStringLiteral("");
    };
    goods.clear();
    // Splitting an empty itemName still yields one empty piece, so the list gets one nameless
    // line. Pieces beyond the number of names are ignored.
    for (int i = 0; i < names.size(); ++i) {
        auto line = std::make_unique<OrderGoodsRecord>();
        line->name = names.at(i);
        line->code = piece(ids, i);
        line->attribute = piece(attributes, i);
        line->count = piece(counts, i);
        line->price = piece(prices, i);
        line->goodsNo = piece(numbers, i);
        line->unit = piece(units, i);
        goods.push_back(std::move(line));
    }
}

void OrderRecord::applySpecialDeliveryTypeCode(const QString &code)
{
    const QString yes = QStringLiteral("true");
    const QString no = QStringLiteral("false");
    // All three fields are written on every call, which clears an earlier choice: "STD" leaves the
    // code empty, kejBasic "true" and kejPlus "false".
    specialDeliveryTypeCode = code == QLatin1String("2") ? code : QStringLiteral("");
    service->kejBasic = code == QLatin1String("STD") ? yes : no;
    service->kejPlus = code == QLatin1String("PREM") ? yes : no;
}
