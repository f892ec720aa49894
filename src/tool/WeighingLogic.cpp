/*
 * Turns weighings into text for the gateway and the gateway's answers back into rows of the user
 * database. Scale bytes and typed fields become strings, which requestBody() packs for sending and
 * reviewValues() lays out as a local record; replyValues() gives gateway elements the same 22
 * positions. A direct reply passes through replyElements(), sentElements() and
 * storeReplyElements(), while a fetched list goes to storeFetchedRecords(), which must also
 * respect unsubmitted rows and weighings still awaiting an answer. Both stores work inside one
 * transaction and report as stored only what was committed.
 */
#include "WeighingLogic.h"

#include "WeighingSettle.h"
#include "database/WeighingsOut.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

#include "communication/GatewayReply.h"
#include "database/DatabaseOperator.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"

namespace Weighing {

namespace {

// The last line of the batch longer than threshold characters; false when
// there is none.
bool lastLongLine(const QString &text, int threshold, QString *line)
{
    // Searches from the end so that the newest reading wins; a short tail, such as a line cut off
    // by the end of the batch, is passed over. The length counts the raw line, including "\r" and
    // the unit.
    const QStringList pieces = text.split(QLatin1Char('\n'));
    for (int i = pieces.size() - 1; i >= 0; --i) {
        if (pieces.at(i).size() > threshold) {
            *line = pieces.at(i);
            return true;
        }
    }
    return false;
}

QString removeAll(QString text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts)
        text.remove(QLatin1String(part), Qt::CaseSensitive);
    return text;
}

// Expects the unit still in the text: "02500lb" is read as 2500 and becomes "2.500". Text that is
// no number after the removal gives "0.000".
QString thousandths(QString text)
{
    text.remove(QStringLiteral("lb"), Qt::CaseSensitive);
    return QString::number(number(text) / 1000.0, 'f', 3);
}

QString twoDecimals(const QJsonValue &value)
{
    return QString::number(value.isDouble() ? value.toDouble() : 0.0, 'f', 2);
}

QString integerText(const QJsonObject &obj, const char *key)
{
    return QString::number(replyNumber(obj, QLatin1String(key), 0));
}

} // namespace

bool readScaleText(const QByteArray &bytes, QString *weight)
{
    // The text ends at the first NUL byte, so whatever follows it in the buffer is ignored; a
    // batch that starts with NUL counts as empty.
    const int zero = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
    if (text.isEmpty())
        return false;
    QString line;
    // One marker anywhere in the batch selects the format for the whole batch, even if the line
    // finally picked holds none.
    if (text.contains(QLatin1String("ww")) || text.contains(QLatin1String("wn"))) {
        if (!lastLongLine(text, 12, &line))
            return false;
        line = removeAll(line, {"kg", "\r", "ww", "+"}).simplified();
        if (line.contains(QLatin1String("lb")))
            *weight = thousandths(line);
        else
            *weight = QString::number(number(line), 'f', 3);
        return true;
    }
    if (!lastLongLine(text, 16, &line))
        return false;
    // For example "ST,GS,+  2.500kg\r" has 17 characters, passes the limit of 16 and becomes
    // "2.500". Without "lb" the remaining text is not checked to be a number.
    line = removeAll(line, {"ST", "GS", "US", "NT", ",", "kg", "\r", "+"}).simplified();
    *weight = line.contains(QLatin1String("lb")) ? thousandths(line) : line;
    return true;
}

QStringList splitChildNumbers(const QString &text)
{
    // Splitting an empty text would give one empty piece, and requestObject() would then count a
    // child that does not exist.
    if (text.isEmpty())
        return {};
    QString normalised = text;
    normalised.replace(QStringLiteral("，"), QStringLiteral(","));
    // "A1, A2" becomes "A1,,A2" here and yields three pieces, the middle one empty.
    normalised.replace(QLatin1Char(' '), QLatin1Char(','));
    if (!normalised.contains(QLatin1Char(',')))
        return {normalised};
    return normalised.split(QLatin1Char(','));
}

double number(const QString &text)
{
    // "nan" and "inf" read as numbers; no scale weighs them.
    const double value = text.toDouble();
    return std::isfinite(value) ? value : 0.0;
}

QString volumeText(const QString &length, const QString &width, const QString &height)
{
    return QString::number(number(length) * number(width) * number(height), 'f', 2);
}

QString volumetricWeight(const QString &volume, int divisor)
{
    // A divisor of zero or below falls back to 6000, which also rules out a division by zero:
    // volume "30000.00" then gives "5.000".
    return QString::number(number(volume) / (divisor > 0 ? divisor : 6000), 'f', 3);
}

bool weightMissing(const QString &weight)
{
    // Compares the rounded text rather than the number, so "0.004" counts as missing while "0.006"
    // does not. Text that is no number reads as 0 and is missing too.
    return weight.isEmpty() || QString::number(number(weight), 'f', 2) == QLatin1String("0.00");
}

bool sizeSumTooLarge(const QString &length, const QString &width, const QString &height)
{
    return number(length) + number(width) + number(height) > 300.0;
}

bool volumeMissing(const QString &volume)
{
    // No rounding here, unlike weightMissing(): "0.004" counts as a volume. A tiny product from
    // volumeText() is already "0.00", though.
    return volume.isEmpty() || number(volume) == 0.0;
}

QJsonObject requestObject(const Input &input)
{
    QJsonObject o;
    o.insert(QStringLiteral("actualWeight"), input.weight);
    o.insert(QStringLiteral("waybillNo"), input.waybill);
    if (!input.children.isEmpty())
        o.insert(QStringLiteral("allChildWbNo"), input.children.join(QLatin1Char(',')));
    o.insert(QStringLiteral("custCode"), input.card);
    o.insert(QStringLiteral("employee"), input.employee);
    o.insert(QStringLiteral("sourceZoneCode"), input.outlet);
    if (input.weighWay == ScaleWay)
        o.insert(QStringLiteral("port"), input.port);
    o.insert(QStringLiteral("weightType"), QString::number(input.weighWay));
    // The volume keys go together or not at all: for a weighing that is not light the flag is
    // absent, whereas reviewValues() stores it as "0".
    if (input.light) {
        o.insert(QStringLiteral("isVolumnWeight"), QStringLiteral("1"));
        o.insert(QStringLiteral("volumnWeight"), input.lightWeight);
        o.insert(QStringLiteral("cargoLength"), input.length);
        o.insert(QStringLiteral("cargoWidth"), input.width);
        o.insert(QStringLiteral("cargoHeight"), input.height);
        o.insert(QStringLiteral("cargoVolume"), input.volume);
    }
    o.insert(QStringLiteral("inputOpDate"), input.inputTime);
    // The main waybill counts as a parcel too, so two children give "3".
    o.insert(QStringLiteral("parcelQuantity"), QString::number(input.children.size() + 1));
    if (!input.expressType.isEmpty())
        o.insert(QStringLiteral("expressType"), input.expressType);
    return o;
}

QByteArray requestBody(const Input &input)
{
    return QJsonDocument(QJsonArray{requestObject(input)}).toJson(QJsonDocument::Compact);
}

QStringList reviewValues(const Input &input)
{
    // The order is a contract: replyValues() uses the same positions, answerOf() reads 1 to 3, and
    // the notes compare fields by index, so moving a value breaks them all. Empty strings keep the
    // places of values such as seqId and payMethod, which come from the gateway.
    return {QString(),
            QString(),
            QLatin1String(kNotSubmitted),
            input.waybill,
            input.children.join(QLatin1Char(',')),
            QString(),
            input.card,
            input.outlet,
            input.employee,
            QString(),
            QString::number(input.children.size() + 1),
            input.weight,
            input.light ? QStringLiteral("1") : QStringLiteral("0"),
            input.lightWeight,
            input.length,
            input.width,
            input.height,
            input.volume,
            input.inputTime,
            QString(),
            input.expressType,
            QString::number(input.weighWay)};
}

qint64 gatewayMs(const QJsonValue &value)
{
    qint64 ms = 0;
    if (value.isDouble()) {
        ms = qint64(value.toDouble());
    } else if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            ms = parsed;
    }
    return ms;
}

QString chinaTimeFromMs(const QJsonValue &value)
{
    // Integer division drops the milliseconds instead of rounding: 1700000000999 becomes
    // 1700000000000.
    return ChinaTime::textOfMSecs(gatewayMs(value) / 1000 * 1000);
}

QString weighingTimeNow()
{
    return ChinaTime::text(Clock::now());
}

QStringList replyValues(const QJsonObject &e, bool fromSucceeded)
{
    const int result = replyNumber(e, QStringLiteral("opResult"), 0);
    const QString remark = replyText(e, QStringLiteral("opRemark"));
    // The remark is kept as a reason only for a result of 0, and "0000" is not taken for one;
    // otherwise the message is empty.
    const QString message = (result == 0 && remark != QLatin1String("0000")) ? remark : QString();
    return {replyText(e, QStringLiteral("seqId")),
            message,
            QString::number(result),
            replyText(e, QStringLiteral("waybillNo")),
            replyText(e, QStringLiteral("allChildWbNo")),
            QString(),
            replyText(e, QStringLiteral("custCode")),
            replyText(e, QStringLiteral("sourceZoneCode")),
            replyText(e, QStringLiteral("employee")),
            chinaTimeFromMs(
                e.value(fromSucceeded ? QStringLiteral("opDate") : QStringLiteral("inputOpDate"))),
            integerText(e, "parcelQuantity"),
            replyText(e, QStringLiteral("actualWeight")),
            integerText(e, "isVolumnWeight"),
            replyText(e, QStringLiteral("volumnWeight")),
            twoDecimals(e.value(QStringLiteral("cargoLength"))),
            twoDecimals(e.value(QStringLiteral("cargoWidth"))),
            twoDecimals(e.value(QStringLiteral("cargoHeight"))),
            twoDecimals(e.value(QStringLiteral("cargoVolume"))),
            chinaTimeFromMs(e.value(QStringLiteral("clientOpDate"))),
            replyText(e, QStringLiteral("payMethod")),
            replyText(e, QStringLiteral("expressType")),
            integerText(e, "weightType")};
}

QList<ReplyElement> replyElements(const QJsonObject &obj)
{
    QList<ReplyElement> out;
    // The order matters to sentElements(), which keeps the first element of each waybill: for a
    // waybill in both lists the one from "succWeight" wins.
    for (const QJsonValue &v : obj.value(QStringLiteral("succWeight")).toArray())
        if (v.isObject())
            out.append({v.toObject(), true});
    for (const QJsonValue &v : obj.value(QStringLiteral("failWeight")).toArray())
        if (v.isObject())
            out.append({v.toObject(), false});
    return out;
}

QList<ReplyElement> sentElements(const QList<ReplyElement> &elements, const QStringList &sent,
                                 int *ignored)
{
    QList<ReplyElement> out;
    QSet<QString> answered;
    int left = 0;
    for (const ReplyElement &e : elements) {
        const QString waybill = replyText(e.element, QStringLiteral("waybillNo"));
        if (waybill.isEmpty() || !sent.contains(waybill) || answered.contains(waybill)) {
            ++left;
            continue;
        }
        answered.insert(waybill);
        out.append(e);
    }
    if (ignored)
        *ignored = left;
    return out;
}

GatewayAnswer answerOf(const QStringList &values, bool fromSucceeded)
{
    // Both signs must agree: an element counts as succeeded only if it came from "succWeight" and
    // its result is not "0".
    return {values.value(3), fromSucceeded && values.value(2) != QLatin1String("0"),
            values.value(1)};
}

QList<StoredElement> storeReplyElements(DatabaseOperator *db, const QList<ReplyElement> &elements,
                                        QList<GatewayAnswer> *unstored)
{
    QList<StoredElement> stored;
    QList<GatewayAnswer> refused;
    QList<GatewayAnswer> answers;
    // One commit for the whole reply: each write is a savepoint inside it.
    // An answer the file did not take settles nothing: its weighing stays
    // marked as out, and the gateway's records settle it.
    const bool committed = DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        stored.clear();
        refused.clear();
        answers.clear();
        for (const ReplyElement &e : elements) {
            const QStringList values = replyValues(e.element, e.fromSucceeded);
            // An element that names no waybill answers no weighing.
            if (values.at(3).isEmpty())
                continue;
            const GatewayAnswer answer = answerOf(values, e.fromSucceeded);
            answers << answer;
            // A refused write drops only this element; returning true at the end still commits the
            // others.
            if (!db->saveWeightReview(values)) {
                refused << answer;
                continue;
            }
            stored.append({answer.waybill, answer.succeeded});
        }
        return true;
    });
    // After a failed commit nothing was stored, so every answer is handed back, not just the
    // individually refused ones.
    if (unstored)
        *unstored = committed ? refused : answers;
    return committed ? stored : QList<StoredElement>();
}

bool storeFetchedRecords(DatabaseOperator *db, const QJsonArray &lists, bool purgeSubmitted,
                         int *storedCount, QList<KeptEdit> *kept)
{
    int stored = 0;
    QList<KeptEdit> edits;
    const bool ok = DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        stored = 0;
        edits.clear();
        // A weighing sent without an answer is settled by its own record, and
        // until then its record keeps what the clerk wrote (a failed one
        // sent again is still in state "0"): no purge or other record of
        // the waybill takes its place. Marks that cannot be read change
        // nothing.
        bool read = false;
        bool readLapsed = false;
        QHash<QString, OutWeighing> out;
        // A weighing whose wait ended unfound (kept unsubmitted) may still
        // have been taken late: its own record settles it too.
        for (const OutWeighing &w : WeighingsOut::lapsed(db->userDatabase(), {}, &readLapsed))
            out.insert(w.waybill, w);
        // Must come after the lapsed ones: insert() replaces, so when a waybill has both marks,
        // its record is compared with the weighing still out.
        for (const OutWeighing &w : WeighingsOut::load(db->userDatabase(), {}, &read))
            out.insert(w.waybill, w);
        if (!read || !readLapsed)
            return false;
        if (purgeSubmitted && !WeighingsOut::deleteSubmitted(db->userDatabase()))
            return false;
        QSet<QString> keep;
        for (const QList<QVariant> &row :
             db->query(QStringLiteral("select waybill_no from tb_weight_data_review where "
                                      "submit_status = ?;"),
                       {QLatin1String(kNotSubmitted)}, false))
            keep.insert(row.value(0).toString());
        // Waybills with a mark are protected whatever the state of their rows; the query above
        // finds only unsubmitted ones.
        for (auto it = out.cbegin(); it != out.cend(); ++it)
            keep.insert(it.key());
        QStringList settled;
        QSet<QString> keptEdits;
        for (const QJsonValue &v : lists) {
            const QJsonObject e = v.toObject();
            if (e.isEmpty())
                continue;
            const QStringList values = replyValues(e, true);
            const bool ownRecord =
                out.contains(values.at(3)) && WeighingSettle::isRecordOf(e, out.value(values.at(3)));
            // Protected waybills yield only to their own record. Once an edit was kept for a
            // waybill, its further records in the same list are skipped too, so the clerk's row is
            // not overwritten and the edit is not reported twice.
            if ((keep.contains(values.at(3)) && !ownRecord) || keptEdits.contains(values.at(3)))
                continue;
            if (ownRecord) {
                // Its row changed since it went: the clerk's values stay.
                KeptEdit edit;
                if (!WeighingSettle::keepLaterEdit(db, out.value(values.at(3)), e, &edit))
                    return false;
                // A filled-in waybill is the sign that the row was kept. The mark is still
                // settled, because the gateway's record has been found, but nothing is saved or
                // counted.
                if (!edit.waybill.isEmpty()) {
                    edits << edit;
                    settled << edit.waybill;
                    keptEdits.insert(edit.waybill);
                    continue;
                }
            }
            // A record the file refuses refuses the list: a later one
            // brings it whole.
            if (!db->saveWeightReview(values))
                return false;
            ++stored;
            if (ownRecord)
                settled << values.at(3);
        }
        // The marks go in the same transaction as the records: if either removal fails, the saved
        // rows are undone as well and the weighings keep their marks.
        return WeighingsOut::remove(db->userDatabase(), settled)
               && WeighingsOut::removeLapsed(db->userDatabase(), settled);
    });
    if (storedCount)
        *storedCount = ok ? stored : 0;
    if (!ok)
        return false;
    // Appended only after success, behind whatever the caller's list already holds; a failed call
    // reports no kept edits.
    if (kept)
        *kept << edits;
    return true;
}

QString stateText(const QString &state)
{
    if (state == QLatin1String("0"))
        return QCoreApplication::translate("Weighing", "称重失败");
    if (state == QLatin1String("1"))
        return QCoreApplication::translate("Weighing", "称重成功");
    if (state == QLatin1String("2"))
        return QCoreApplication::translate("Weighing", "未提交");
    return state;
}

QString businessNameColumn(int language)
{
    if (language != 2)
        return QStringLiteral("business_name");
    // An SQL expression rather than a bare column name, so it belongs in the statement's text and
    // cannot be bound as a parameter. Without ifnull a NULL English name would fail the comparison
    // with '' and be returned as NULL through the else branch.
    return QStringLiteral("case when ifnull(business_en_name, '') = '' then business_name "
                          "else business_en_name end");
}

QString weighWayText(const QString &way)
{
    if (way == QLatin1String("0"))
        return QCoreApplication::translate("Weighing", "电子秤称重");
    if (way == QLatin1String("1"))
        return QCoreApplication::translate("Weighing", "默认重量");
    if (way == QLatin1String("2"))
        return QCoreApplication::translate("Weighing", "手工录入");
    return way;
}

} // namespace Weighing
