#pragma once

#include <QJsonObject>

#include <memory>

class OrderRecord;

// Reads one tab's key set of the default order template (the flat JSON
// object of texts, mainland keys without prefix, "Hmt_" and "Overseas_" keys
// for the other tabs) into a fresh record with sender, receiver and service
// parts and goods lines. Missing keys and values that are not strings read as
// the empty text; flags are on only for the text "true" ("1" for the fresh
// and to-pay discount services).
namespace OrderTemplateReader {

enum TabSet { Domestic = 0, Hmt = 1, Overseas = 2 };

// Null for an empty template object.
std::unique_ptr<OrderRecord> readTab(const QJsonObject &templ, TabSet set);

} // namespace OrderTemplateReader
