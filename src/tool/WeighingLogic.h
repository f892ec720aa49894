#pragma once

// The rules of the weighing tool that need no widget: reading the scale's
// text, splitting child waybill numbers, the volume and volumetric weight
// numbers, the checks before a submission, the weighing object sent to the
// gateway and the 22 values of a weighing record.

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

class DatabaseOperator;

namespace Weighing {

// Weigh ways (weight_type, "weightType").
enum WeighWay { ScaleWay = 0, DefaultWay = 1, TypedWay = 2 };

// Record states (submit_status).
const char *const kFailed = "0";
const char *const kSucceeded = "1";
const char *const kNotSubmitted = "2";

// One batch of bytes read from the scale. True with *weight set when the batch
// holds a reading; false leaves the weight field as it is. Format A (lines
// holding "ww" or "wn", longer than 12 characters) gives a number with three
// decimals; format B (lines longer than 16 characters) gives the remaining
// text as it is, or for "lb" readings the number / 1000 with three decimals.
bool readScaleText(const QByteArray &bytes, QString *weight);

// The child field's text as child numbers: "，" and " " count as ",", empty
// pieces stay. An empty text gives none.
QStringList splitChildNumbers(const QString &text);

// A field's text as a number; 0 when it is none, also for "nan" and "inf".
double number(const QString &text);
// length × width × height with two decimals.
QString volumeText(const QString &length, const QString &width, const QString &height);
// volume ÷ divisor with three decimals.
QString volumetricWeight(const QString &volume, int divisor);
// Whether a weight text is missing or "0.00" once written with two decimals.
bool weightMissing(const QString &weight);
// Whether length + width + height is above 300 cm.
bool sizeSumTooLarge(const QString &length, const QString &width, const QString &height);
// Whether a volume text is empty or exactly 0.
bool volumeMissing(const QString &volume);

// What the page knows of one weighing when it is sent or kept for review.
struct Input
{
    QString weight;
    QString waybill;
    QStringList children;
    QString card;
    QString employee;
    QString outlet;
    QString port;
    int weighWay = ScaleWay;
    bool light = false;
    QString lightWeight;
    QString length;
    QString width;
    QString height;
    QString volume;
    QString expressType; // prd_id as text; empty for "----"
    QString inputTime;   // "yyyy-MM-dd hh:mm:ss", China time as the gateway reads it
};

// The weighing object of the request (every value a JSON string).
QJsonObject requestObject(const Input &input);
// The request body: the compact JSON text of a one-element array.
QByteArray requestBody(const Input &input);
// The 22 values stored for review (state "2").
QStringList reviewValues(const Input &input);

// A time of the gateway's: milliseconds since 1970 (a number or a numeric
// text); anything else is 0 (second 0 of 1970).
qint64 gatewayMs(const QJsonValue &value);
// That time as China time "yyyy-MM-dd hh:mm:ss" (whole seconds), the way
// the gateway reads the weighing times it is sent, whatever this machine's
// zone: the stored times are the texts the gateway is sent and sends back.
QString chinaTimeFromMs(const QJsonValue &value);
// The weighing time the client sends: now, as China time.
QString weighingTimeNow();
// The 22 values of one reply element; submit_time from "opDate" for an
// element of "succWeight", from "inputOpDate" for one of "failWeight".
QStringList replyValues(const QJsonObject &element, bool fromSucceeded);

// The elements of a reply's "succWeight" and "failWeight".
struct ReplyElement
{
    QJsonObject element;
    bool fromSucceeded = false;
};
QList<ReplyElement> replyElements(const QJsonObject &obj);
// The elements that answer a waybill of sent, each waybill once, in order.
// An element that names a waybill not sent, or one answered before, answers
// nothing: it is left out and counted in *ignored, like one that names no
// waybill.
QList<ReplyElement> sentElements(const QList<ReplyElement> &elements, const QStringList &sent,
                                 int *ignored = nullptr);

// Stores every element as its waybill's record (saveWeightReview), all in one
// transaction of the user file; an element whose write fails is left out and
// the others stay. An element without a waybill number (null, "", an object)
// answers no weighing and is left out. For each element stored, in order:
// its waybill and whether its sound is the success sound.
struct StoredElement
{
    QString waybill;
    bool success = false;
};
// What the gateway said of one weighing: whether it took it (称重成功), and
// its reason when not.
struct GatewayAnswer
{
    QString waybill;
    bool succeeded = false;
    QString remark;
};
// unstored: the elements the file did not take (every one when the commit
// failed), as the gateway answered them.
QList<StoredElement> storeReplyElements(DatabaseOperator *db, const QList<ReplyElement> &elements,
                                        QList<GatewayAnswer> *unstored = nullptr);
// The answer an element (of replyValues) gives.
GatewayAnswer answerOf(const QStringList &values, bool fromSucceeded);

// A weighing's own record found at the gateway while its row holds other
// values than the weighing sent (the clerk edited it after the wait for the
// answer ended): the row keeps the clerk's values, unsubmitted, and the
// clerk is told. gateway: the 22 values of the gateway's record; mine:
// those of the row; in both the business type by its name as stored.
// typeNames: those names as the clerk reads them.
struct KeptEdit
{
    QString waybill;
    QStringList gateway;
    QStringList mine;
    QHash<QString, QString> typeNames;
};

// Stores the weighing records of a list reply (time-range query or number
// search) as their waybills' records, all in one transaction of the user
// file. A waybill whose local weighing was never submitted (state "2"), or
// whose weighing is out (WeighingsOut, whatever its state: a failed one sent
// again is still "0"), keeps it: the gateway's record does not replace it,
// unless the local one is a weighing sent without an answer (WeighingSettle),
// or one whose wait for that ended unfound (WeighingsOut::lapsed), and the
// record is its own: then the record settles it, and takes the row's place
// only while the row holds what that weighing sent (otherwise the row is
// kept, told in *kept). purgeSubmitted: the local records of states "0" and
// "1" are deleted first (the reply is the new picture of what was
// submitted), but for those out. Marks that cannot be read store nothing.
// False when the file did not take the list (a record, a mark or the purge
// refused, or the marks unread): nothing of it is stored then. *stored: the
// number of records stored (0 for a list that names none).
[[nodiscard]] bool storeFetchedRecords(DatabaseOperator *db, const QJsonArray &lists,
                                       bool purgeSubmitted, int *stored = nullptr,
                                       QList<KeptEdit> *kept = nullptr);

// List texts (translated).
QString stateText(const QString &state);
QString weighWayText(const QString &way);

// The column of express_business_table that names a business type to the
// clerk: business_en_name under the English interface (language 2) where one
// is stored, else business_name. Lists and combo boxes show it; what is
// stored or sent stays the prd_id.
QString businessNameColumn(int language);

} // namespace Weighing
