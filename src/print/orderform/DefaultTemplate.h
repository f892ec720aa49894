#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class OrderRecord;
struct OrderGoodsRecord;

// The user's default order template: one flat JSON object of texts that
// holds, per order flow, what the order window pre-fills into a new order.
// The mainland keys carry no prefix, the Hong Kong/Macao/Taiwan keys "Hmt_",
// the international keys "Overseas_".
//
// Writers turn an order record (filled by a tab's panels) into the tab's keys;
// readers turn the whole object back into a fresh record for one tab. The
// order window and the default settings dialog both go through this module,
// so the format lives in one place.
namespace DefaultTemplate {

enum Set { Domestic = 0, Hmt = 1, Overseas = 2 };

// Insert the set's keys into tpl, replacing keys of the same name. The record
// gives the sender, receiver and service parts (a missing part writes the
// values of a freshly made one) and the goods lines. Every value is a text:
// flags "true"/"false", the fresh-service and to-pay discount flags "1"/"0".
void writeDomesticTemplate(QJsonObject &tpl, const OrderRecord &record);
void writeHmtTemplate(QJsonObject &tpl, const OrderRecord &record);
void writeOverseasTemplate(QJsonObject &tpl, const OrderRecord &record);
void writeTemplate(Set set, QJsonObject &tpl, const OrderRecord &record);

// A fresh record (sender, receiver, service with 17 flags off, goods lines)
// filled from the set's keys of tpl; null for an empty object. A missing key
// or a value that is not a JSON string reads as the empty text (the parts'
// own defaults do not survive), a flag is on only for the text "true", the
// fresh-service and to-pay discount flags only for "1". The Hmt reader also
// takes "customsService" (no prefix) into the customs-service field.
std::unique_ptr<OrderRecord> readDomesticTemplate(const QJsonObject &tpl);
std::unique_ptr<OrderRecord> readHmtTemplate(const QJsonObject &tpl);
std::unique_ptr<OrderRecord> readOverseasTemplate(const QJsonObject &tpl);
std::unique_ptr<OrderRecord> readTemplate(Set set, const QJsonObject &tpl);

// Goods text: per line name, code, attribute, count, price and a sixth field
// (goodsNo on the mainland, unit on the other two) joined by ",", the lines
// joined by "##". Nothing is escaped.
QString goodsText(const std::vector<std::unique_ptr<OrderGoodsRecord>> &goods, Set set);
// The reverse: no lines for a text that is blank once trimmed; otherwise the
// untrimmed text split at every "##" and every ",", empty pieces kept. A
// piece with fewer than six fields is completed with empty ones; fields after
// the sixth are ignored.
std::vector<std::unique_ptr<OrderGoodsRecord>> parseGoodsText(const QString &text, Set set);

// The keys the set's writer writes, in writing order (57, 41 and 43).
QStringList keys(Set set);

// The stored or received template text as an object. False (and out left
// empty) when the text is not a JSON object.
bool parseTemplateText(const QByteArray &text, QJsonObject *out);

} // namespace DefaultTemplate
