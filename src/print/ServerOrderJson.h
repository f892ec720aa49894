#pragma once

#include <QJsonObject>
#include <QString>

class OrderRecord;

// Which contact data of an order read from a search are hidden from the
// logged-in account. `active` is on while search results are read and off
// while submit replies are stored; the six flags come from the account's
// masking digits "1" to "6".
struct OrderMaskFlags
{
    bool active = false;
    bool senderContact = false;   // "1"
    bool senderPhone = false;     // "2"
    bool senderAddress = false;   // "3"
    bool receiverContact = false; // "4"
    bool receiverPhone = false;   // "5"
    bool receiverAddress = false; // "6"

    // The six flags of a masking text: each is on when the text holds its digit.
    static OrderMaskFlags fromDigits(const QString &digits, bool active = false);
};

// Fills a record that has its sender, receiver and service parts from one
// order object of the order service (submit replies: "obj"."f30Bos", search
// pages: "obj"."lists"). Reads leniently: a missing key or one of another JSON
// type gives the empty text, 0 or "0.00". Only assigns fields; keys it does
// not read leave the record as it was.
void orderFromServerJson(OrderRecord &record, const QJsonObject &order, const OrderMaskFlags &mask);

// Where a caller reads an order object otherwise than the order list does.
struct ServerOrderOptions
{
    // The order flow from the two countries instead of "orderType".
    bool flowFromCountries = false;
    // "createTime" with its milliseconds; off: in whole seconds.
    bool createTimeMillis = true;
    // "cargoLength", "cargoWidth", "cargoHeight" and "cargoVolume" as JSON
    // numbers with one decimal ("12.0"); anything else gives "0.0". Off: the
    // texts as they come.
    bool numericDimensions = false;
    // Off: "callTime" is not read and the call time stays empty.
    bool readCallTime = true;

    // The child-waybill service's orders: the flow from the two countries,
    // the creation time in whole seconds, no call time.
    static ServerOrderOptions childWaybills()
    {
        ServerOrderOptions options;
        options.flowFromCountries = true;
        options.createTimeMillis = false;
        options.readCallTime = false;
        return options;
    }
};
void orderFromServerJson(OrderRecord &record, const QJsonObject &order, const OrderMaskFlags &mask,
                         const ServerOrderOptions &options);

// The parts of an order object that orderFromServerJson and the search pages'
// own reading (ServerOrderImport::fromSearchOrder) read alike. Each converter
// calls them and reads the keys where the two differ itself.
namespace ServerOrderFields {

// The order flow of two countries (after "852", "853", "886" became "HK",
// "MO", "TW"): 0 when both are mainland ("CN", "中国", "中国内地" or empty),
// else 1 when both are of Greater China, else 2.
int flowOfCountries(const QString &senderCountry, const QString &receiverCountry);

// How numbers are read: Stored as orderFromServerJson does (integers cut to
// 32 bits, amounts with two decimals, times from unsigned milliseconds),
// Search as the search pages do (integers cut to 64 bits, amounts with all
// their digits, times from signed milliseconds).
enum class Numbers { Stored, Search };

// Which order service's keys are read. Grabbed: the order service of order
// grabbing, whose objects name the mail, post code and tax keys "deEmail",
// "deZipCode", "deTax" (likewise for the receiver), carry the province,
// city and district apart (the stored address joins them before the street),
// send the custom fields as "attr001" .. "attr005", take counts only as whole
// numbers, leave the flow to the countries (no "orderType"), send a JSON null
// temperature area for none (stored empty), and carry no "nqpOrderId",
// "orderSource" or "waybillStatus".
enum class Keys { Order, Grabbed };

// Reads the keys of one order object leniently: a missing key or one of
// another JSON type gives the empty text, 0 or a zero amount.
class Reader
{
public:
    Reader(const QJsonObject &order, Numbers numbers, Keys keys = Keys::Order);

    // A JSON string, or a number as its digits; anything else is empty.
    QString text(const char *key) const;
    // A JSON number, or a text holding one (jsonNumber); else 0. For
    // Keys::Grabbed only a whole number; else 0.
    int number(const char *key) const;
    QString numberText(const char *key) const;
    // A number or a text holding one: "%.2f" when Stored; all the digits,
    // never an exponent, when Search (12.50 gives 12.5, 0 gives 0).
    QString amount(const char *key) const;
    // The value's text: the digits of a number, the text of a string.
    QString rawText(const char *key) const;
    // Milliseconds since the epoch, as a number or a text, as local
    // "yyyy-MM-dd hh:mm:ss"; a text of the gateway's China time
    // ("yyyy-MM-dd hh:mm:ss", with or without ".zzz") as the same instant in
    // this machine's zone, to the second.
    QString time(const char *key) const;
    // A creation time: milliseconds (a number or a text of digits) as
    // time(), then "." and the last three characters of the value's text;
    // a text of China time, "yyyy-MM-dd hh:mm:ss" with or without ".zzz"
    // (the time the client sent, given back), as the same instant in this
    // machine's zone, in the same format.
    QString creationTime(const char *key) const;
    // The same creation time as the gateway holds it: milliseconds as China
    // time (UTC+8), whatever this machine's zone, "yyyy-MM-dd hh:mm:ss.zzz";
    // a text the client sent ("yyyy-MM-dd hh:mm:ss" with or without ".zzz")
    // as it stands, unchecked; empty when the value is neither.
    QString creationTimeAtGateway(const char *key) const;

private:
    const QJsonObject &m_o;
    const bool m_search;
    const bool m_strictNumbers;
};

// Every key both converters read the same way, given the number reading:
// addresses and contacts (masked as told), order, item, service and
// routing-label fields. Leaves the keys where they differ untouched.
void readShared(OrderRecord &record, const QJsonObject &order, const OrderMaskFlags &mask,
                Numbers numbers, Keys keys = Keys::Order);

// The goods summary of the record's goods lines: per line
// name[code][attribute][number][price][unit]*count (count 1 when empty),
// the lines joined by ",".
QString goodsSummary(const OrderRecord &record);

// The goods lines from the comma-separated item fields, then a child waybill
// stored under its mother's number.
void finish(OrderRecord &record);

} // namespace ServerOrderFields
