#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include "communication/GatewayReply.h"

class DatabaseOperator;

// One monthly card of the gateway's card list (an element of "lists").
struct MonthlyCardEntry
{
    QString seqId;
    QString customerCode;   // the card number
    int billingStatus = 0;  // 1 approved, 2 rejected, 3 under review, 4 deleted
    QString remark;         // reason shown for a rejected card
    QString companyName;
    QString companyAddress;
};

// A card-list reply that the gateway confirmed ("success": true and a list).
struct MonthlyCardList
{
    QVector<MonthlyCardEntry> cards; // in reply order
    QString defaultCard;             // first element of "params"; empty when missing

    // Card numbers of the approved cards (billingStatus 1), in reply order.
    QStringList approvedCards() const;
};

// What the card pages keep locally and how they talk about cards with the
// gateway, without any widget: the card list mirrored into cards_settings,
// GlobalData's approved cards and the offered payment methods; the request
// bodies; the replies of the add, default and delete requests; the
// high-speed-rail rights.
namespace MonthlyCardStore {

// The card list of a reply object. False, and out untouched, when the reply is
// refused ("success" not true) or malformed ("obj" without a "lists" array).
// An empty "lists" array is a valid list: the account has no card.
bool parseCardList(const GatewayReply &reply, MonthlyCardList *out);

// Mirrors a confirmed card list:
// - cards_settings is replaced by one row per card (monthly_seq_id,
//   monthly_card_no, monthly_card_status as decimal text, company name and
//   address, is_default "1" for the default card, else "0") in one
//   transaction; on failure the previous rows stay (logged). Skipped when db
//   is null.
// - GlobalData's approved cards become the approved cards of the list.
// - offeredPayMethods offers code 1 ("寄付月结") exactly when there is an
//   approved card.
// Returns false only when the table could not be written.
[[nodiscard]] bool storeCardList(DatabaseOperator *db, const MonthlyCardList &list);

// Parses a reply body and stores it as above. A body that is not a JSON
// object, a refused or malformed reply changes nothing and gives false.
[[nodiscard]] bool applyCardListReply(DatabaseOperator *db, const QByteArray &body);

// cards_settings after a confirmed default change: the card's row gets
// is_default "1" (the table's trigger clears every other row).
[[nodiscard]] bool markDefaultCard(DatabaseOperator *db, const QString &cardNumber);
// Whether the card's row is marked default; a card without a row is not.
bool isDefaultCard(DatabaseOperator *db, const QString &cardNumber);
// Number of rows of cards_settings.
int storedCardCount(DatabaseOperator *db);
// Removes the card's row in a transaction of the user database.
[[nodiscard]] bool removeCard(DatabaseOperator *db, const QString &cardNumber);

// Body of the add request: the seven values of the card dialog (card number,
// company name, company address, registration number, registration type,
// business contact, contact phone) as one compact JSON object. Empty when the
// list does not hold exactly seven values.
QByteArray addCardBody(const QList<QVariant> &values);
// Body of the default request: a JSON array with the card number as text.
QByteArray defaultCardBody(const QString &cardNumber);

// The gateway's answer to an add request.
struct AddCardResult
{
    bool success = false;
    QString obj;          // "1" added, "3" data differ from the agreement
    QString errorMessage;
    QStringList params;   // entries of "params" (as JSON text when not text)
};
AddCardResult parseAddCardReply(const GatewayReply &reply);

// The gateway's answer to a delete request: 1 deleted; otherwise 0 with the
// message to show ("网络异常，请检查网络连接!" when the reply has none).
bool parseDeleteReply(const QByteArray &body, QString *message);

// High-speed-rail rights reply: "obj" as an array of rights. A body that is no
// JSON document, a refused reply ("success": false) or an empty array changes
// nothing (an empty array is logged); otherwise hsrAuthorizations is replaced
// and, when db is set, ti_hsr_authorization too. True when replaced in
// memory and in the file.
[[nodiscard]] bool applyHsrRightsReply(DatabaseOperator *db, const QByteArray &body);

// Tile grid of the card page for the page width: the largest number of
// 210 px columns with 30 px between them that fits into width - 60, and the
// rows for count tiles.
constexpr int kTileWidth = 210;
constexpr int kTileHeight = 150;
constexpr int kTileSpacing = 30;
int tileColumns(int pageWidth);
int tileRows(int count, int columns);

// The card-application page opened by "申请月结卡号": config.json
// "public"/"cardApplyUrl", defaultApplyUrl() when absent.
QString applyUrl();
QString defaultApplyUrl();

} // namespace MonthlyCardStore
