/*
 * Turns the gateway's card and rights replies into local state and builds the request bodies. A
 * reply is parsed first, and a confirmed result then goes to the cards_settings table,
 * GlobalData's approved cards and the offered payment methods. The functions keep no state of
 * their own: the caller passes the database, and the card functions accept a null one. Parsing and
 * storing are separate steps, so the page can show a list that the table refused.
 */
#include "MonthlyCardStore.h"

#include "common/ClientLog.h"
#include "common/HelperFunctions.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/PayMethods.h"
#include "database/DatabaseOperator.h"
#include "database/HsrRecords.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

QStringList MonthlyCardList::approvedCards() const
{
    QStringList approved;
    for (const MonthlyCardEntry &card : cards)
        if (card.billingStatus == 1)
            approved << card.customerCode;
    return approved;
}

namespace MonthlyCardStore {

namespace {

constexpr int kMonthlyPayCode = 1;

// A missing key and a value that is not a JSON string both give empty text; a number is not
// converted here.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString(QString());
}

// A JSON number or text as text (ids and time stamps come either way).
// billingStatus as a number, also when it comes as decimal text; 0 otherwise.
int statusOf(const QJsonValue &value)
{
    // A number with a fraction, such as 1.5, gives 0 as well. 0 is none of the known states, so
    // such a card never counts as approved.
    if (value.isDouble())
        return value.toInt(0);
    bool ok = false;
    // " 3 " gives 3; "abc", null and a missing key give 0.
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

bool parseCardList(const GatewayReply &reply, MonthlyCardList *out)
{
    if (!reply.accepted())
        return false;
    const QJsonValue obj = reply.obj;
    if (!obj.isObject())
        return false;
    const QJsonValue lists = obj.toObject().value(QStringLiteral("lists"));
    if (!lists.isArray())
        return false;
    MonthlyCardList list;
    for (const QJsonValue &value : lists.toArray()) {
        // An element that is no object is not skipped: toObject() gives an empty object, and the
        // entry gets an empty card number and status 0.
        const QJsonObject c = value.toObject();
        MonthlyCardEntry card;
        card.seqId = jsonNumberOrText(c.value(QStringLiteral("seqId")));
        card.customerCode = text(c, "customerCode");
        card.billingStatus = statusOf(c.value(QStringLiteral("billingStatus")));
        card.remark = text(c, "remark");
        card.companyName = text(c, "companyName");
        card.companyAddress = text(c, "companyAddress");
        list.cards.append(card);
    }
    // at(0) on an empty array gives an undefined value and so empty text, which stands for "no
    // default card".
    list.defaultCard =
        reply.envelope.value(QStringLiteral("params")).toArray().at(0).toString(QString());
    *out = list;
    return true;
}

bool storeCardList(DatabaseOperator *db, const MonthlyCardList &list)
{
    bool stored = true;
    if (db) {
        // The delete and the inserts share one transaction, because a failed insert must not leave
        // the table empty or half filled.
        stored = DatabaseOperator::inTransaction(db->userDatabase(), [&] {
            if (!db->execLogged(QStringLiteral("delete from cards_settings;")))
                return false;
            for (const MonthlyCardEntry &card : list.cards) {
                // Without the empty test, a card with an empty number would match a missing
                // default and be marked.
                const bool isDefault = !list.defaultCard.isEmpty()
                                       && card.customerCode == list.defaultCard;
                if (!db->execLogged(
                        QStringLiteral("insert into cards_settings (monthly_seq_id,monthly_card_no,"
                                       "monthly_card_status, card_company_name, "
                                       "card_company_address, is_default) values (?, ?, ?, ?, ?, ?)"),
                        {card.seqId, card.customerCode, QString::number(card.billingStatus),
                         card.companyName, card.companyAddress,
                         isDefault ? QStringLiteral("1") : QStringLiteral("0")}))
                    return false;
            }
            return true;
        });
        if (!stored)
            CLIENT_LOG("错误", "系统设置", QStringLiteral("月结卡号保存失败"));
    }

    // From here on the memory side follows the gateway's list even when the table write failed;
    // the return value tells of the table alone.
    const QStringList approved = list.approvedCards();
    if (approved.isEmpty())
        offeredPayMethods.remove(kMonthlyPayCode);
    else
        offeredPayMethods.insert(kMonthlyPayCode,
                                 payMethodNames.value(kMonthlyPayCode, QStringLiteral("寄付月结")));
    GlobalData::instance()->setMonthlyCards(approved);
    return stored;
}

// False has two meanings: an unusable reply changed nothing, while a failed table write comes
// after parsing, when the approved cards in memory are already the new ones.
bool applyCardListReply(DatabaseOperator *db, const QByteArray &body)
{
    MonthlyCardList list;
    if (!parseCardList(GatewayReply::read(body), &list))
        return false;
    return storeCardList(db, list);
}

// Sets one row and leaves clearing the others to the table's trigger; without that trigger two
// rows could be marked.
bool markDefaultCard(DatabaseOperator *db, const QString &cardNumber)
{
    if (!db)
        return false;
    return db->execLogged(
        QStringLiteral("update cards_settings set is_default = '1' where monthly_card_no = ?"),
        {cardNumber});
}

bool isDefaultCard(DatabaseOperator *db, const QString &cardNumber)
{
    if (!db)
        return false;
    const DatabaseOperator::Rows rows = db->query(
        QStringLiteral("select is_default from cards_settings where monthly_card_no = ?;"),
        {cardNumber}, false);
    if (rows.isEmpty() || rows.first().isEmpty())
        return false;
    // A boolean QVariant turns into "true", a number or text into "1", so both spellings count.
    const QVariant value = rows.first().first();
    return value.toString() == QLatin1String("1") || value.toString() == QLatin1String("true");
}

int storedCardCount(DatabaseOperator *db)
{
    if (!db)
        return 0;
    return db->query(QStringLiteral("select * from cards_settings "), false).size();
}

bool removeCard(DatabaseOperator *db, const QString &cardNumber)
{
    if (!db)
        return false;
    return DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        return db->execLogged(
            QStringLiteral("Delete from cards_settings where monthly_card_no = ?;"), {cardNumber});
    });
}

QByteArray addCardBody(const QList<QVariant> &values)
{
    if (values.size() != 7)
        return QByteArray();
    // The keys stand in the order of MonthlyCardDialog::values(): index 0 is the card number,
    // index 4 the registration type, so type 2 travels as "recordWay":"2". Reordering one side
    // alone would send values under the wrong names.
    static const char *const keys[] = {"customerCode", "companyName",      "companyAddress",
                                       "taxCode",      "recordWay",        "decissionMaker",
                                       "decissionMakerPhone"};
    QJsonObject object;
    for (int i = 0; i < 7; ++i)
        object.insert(QLatin1String(keys[i]), values.at(i).toString());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray defaultCardBody(const QString &cardNumber)
{
    return QJsonDocument(QJsonArray{cardNumber}).toJson(QJsonDocument::Compact);
}

AddCardResult parseAddCardReply(const GatewayReply &reply)
{
    AddCardResult result;
    result.success = reply.accepted();
    result.obj = jsonNumberOrText(reply.obj);
    result.errorMessage = reply.errorMessage;
    // Each entry gives exactly one text, so the count matches the array's; the page shows one
    // message per entry.
    for (const QJsonValue &value : reply.envelope.value(QStringLiteral("params")).toArray()) {
        if (value.isString())
            result.params << value.toString();
        else if (value.isObject())
            result.params << QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        else
            result.params << jsonNumberOrText(value);
    }
    return result;
}

// Writes *message on failure only and does not test the pointer, so the caller must pass a valid
// one.
bool parseDeleteReply(const QByteArray &body, QString *message)
{
    // The context is the page's class name, so the text finds the translation that the page's own
    // tr() uses.
    const QString networkText =
        QCoreApplication::translate("card_number_manager", "网络异常，请检查网络连接!");
    const GatewayReply reply = GatewayReply::read(body);
    if (reply.saysNothing()) {
        *message = networkText;
        return false;
    }
    if (reply.accepted())
        return true;
    *message = reply.errorMessage.isEmpty() ? networkText : reply.errorMessage;
    return false;
}

bool applyHsrRightsReply(DatabaseOperator *db, const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (reply.kind == GatewayReply::Empty || !reply.parseError.isEmpty())
        return false;
    // The rights list is read without "success"; a reply that does say it
    // and is not accepted keeps the stored rights.
    const bool saysSuccess = reply.envelope.contains(QStringLiteral("success"));
    if (reply.kind == GatewayReply::Refused || (!reply.accepted() && saysSuccess)) {
        CLIENT_LOG("运行", "系统设置", QStringLiteral("获取高铁权限失败：") + reply.errorMessage);
        return false;
    }
    // An "obj" that is not an array becomes an empty one here and is refused like it, so it cannot
    // wipe the stored rights.
    const QJsonArray list = reply.obj.toArray();
    if (list.isEmpty()) {
        CLIENT_LOG("运行", "系统设置", QStringLiteral("JSON数据格式异常，找不到obj信息"));
        return false;
    }
    // The rights in memory are the gateway's either way; false when the file
    // refused them (the caller logs it, and the next opening asks again).
    return applyHsrAuthorizations(db, list);
}

int tileColumns(int pageWidth)
{
    const int room = pageWidth - 60;
    if (room < kTileWidth)
        return 0;
    // n tiles need n * 210 + (n - 1) * 30 px, which gives n = (room + 30) / 240. For a width of
    // 1000, room is 940 and 970 / 240 gives 4 columns, which take 930 px; a fifth would need 1170.
    return (room + kTileSpacing) / (kTileWidth + kTileSpacing);
}

int tileRows(int count, int columns)
{
    if (columns <= 0 || count <= 0)
        return 0;
    // Rounds up: 9 tiles in 4 columns give 12 / 4 = 3 rows, 8 tiles give 11 / 4 = 2.
    return (count + columns - 1) / columns;
}

QString defaultApplyUrl()
{
    return JsonConfig::defaultWebSiteUrl() + QStringLiteral("/monthlyCard/apply");
}

QString applyUrl()
{
    const QString url = JsonConfig::toText(
        JsonConfig::instance()->value(QStringLiteral("public"), QStringLiteral("cardApplyUrl"),
                                      defaultApplyUrl()));
    // An entry that gives empty text falls back too.
    return url.isEmpty() ? defaultApplyUrl() : url;
}

} // namespace MonthlyCardStore
