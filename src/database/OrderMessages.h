#pragma once

#include <QString>

// The operation messages the client itself writes into order_waybill's
// operation_msg. They are stored in Chinese whatever the language, like every
// other stored value, and translated where a person reads them; the export
// writes them as stored. Other texts (the gateway's reasons) stay as they are.
namespace OrderMessages {

QString success();           // "成功": the gateway gave the order its waybill
QString outsideRailArea();   // the sender is outside the next-morning rail area
QString unanswered();        // an earlier submission got no answer
QString omitted();           // the submission's reply left the order out
QString batchRefused();      // the gateway refused the batch without a reason

// The stored form of a message: a message that earlier versions stored
// translated (English or traditional Chinese) as its Chinese text; any other
// text unchanged.
QString stored(const QString &text);
// A message in the interface language (the stored form translated).
QString shown(const QString &text);

} // namespace OrderMessages
