/*
 * Finds out what became of weighings and business configuration changes that went to the gateway
 * without an answer coming back. A weighing is marked as out in the user's file, with what its row
 * held at that moment, and its wait is timed from then. WeighingSettler later searches the gateway
 * for the marked waybills and hands the records to settle, which stores the matching ones, keeps
 * rows the clerk has edited since, and leaves the others pending or, once the wait is over, not
 * submitted. Rows, marks and notes change in one transaction, so they stay in step. Business
 * changes are judged from the configuration list instead.
 */
#include "WeighingSettle.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

#include <utility>

#include "WeighingNotes.h"
#include "WeighingReviewRules.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "communication/GatewayReply.h"
#include "communication/HttpThread.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/SteadyClock.h"

namespace {

const QString kSearchPath = QStringLiteral("/kx_nqp_toolbox/weightService/f20/1/%1");

// The key of a weighing's time out: the same weighing has the same key, also
// in a later run (its mark keeps the time it went).
QString timeKey(const OutWeighing &w)
{
    // The milliseconds are part of the key, so the same waybill submitted again at another time
    // has its own wait and does not inherit the age of the earlier one.
    return QStringLiteral("weighing|") + w.waybill + QLatin1Char('|')
           + QString::number(w.sentAt.toMSecsSinceEpoch());
}

QString timeKey(const OutBusinessChange &c)
{
    // The prefix differs from the weighings' one, so a change id can never give the key of a
    // waybill with the same digits.
    return QStringLiteral("weighingbiz|") + QString::number(c.id) + QLatin1Char('|')
           + QString::number(c.sentAt.toMSecsSinceEpoch());
}

// The cast comes before the multiplication, so the product is computed in 64 bits.
constexpr qint64 kMayArriveMs = qint64(WeighingSettle::kMayArriveSecs) * 1000;

// Sets the reason of the waybills' records (of those that have not
// succeeded when notSucceeded), in one transaction.
bool setReasons(DatabaseOperator *db, const QStringList &waybills, const QString &reason,
                bool notSucceeded)
{
    // An empty list counts as success without opening a transaction, so callers can pass their
    // result lists unchecked.
    if (waybills.isEmpty())
        return true;
    const QSqlDatabase userDb = db->userDatabase();
    return DatabaseOperator::inTransaction(userDb, [&] {
        QSqlQuery q(userDb);
        // Prepared once and bound again for each waybill. A waybill without a row updates nothing
        // and is no error. With the extra condition a row whose submit_status is null is skipped
        // too, as SQL does not count null as different from '1'.
        if (!q.prepare(
                QStringLiteral("update tb_weight_data_review set operation_msg = ? where "
                               "waybill_no = ?")
                + (notSucceeded ? QStringLiteral(" and submit_status <> '1'") : QString())))
            return false;
        for (const QString &w : waybills) {
            q.bindValue(0, reason);
            q.bindValue(1, w);
            if (!q.exec())
                return false;
        }
        return true;
    });
}

// The records of weighings the gateway has not got, as never submitted: a
// failed record sent again (from 数据审核) keeps what the clerk wrote, which a
// later list would otherwise replace by the gateway's old failure.
bool keepAsNotSubmitted(DatabaseOperator *db, const QStringList &waybills)
{
    // The condition on the old state leaves a row that succeeded as it is; a failed one alone is
    // changed. This opens no transaction of its own: settle and keepRefused call it inside theirs,
    // so that a failure halfway takes the other changes back as well.
    const QSqlDatabase userDb = db->userDatabase();
    QSqlQuery q(userDb);
    if (!q.prepare(QStringLiteral("update tb_weight_data_review set submit_status = ? where "
                                  "waybill_no = ? and submit_status = ?")))
        return false;
    for (const QString &w : waybills) {
        q.bindValue(0, QLatin1String(Weighing::kNotSubmitted));
        q.bindValue(1, w);
        q.bindValue(2, QLatin1String(Weighing::kFailed));
        if (!q.exec())
            return false;
    }
    return true;
}

// A value of a gateway record as text (a number as its digits).
QString valueText(const QJsonValue &v)
{
    // Fifteen significant digits give 12 as "12" and 0.5 as "0.5", without the noise of binary
    // fractions. A whole number of more than 15 digits would come out in exponent form. Null and
    // other values that are not strings become an empty text.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString().trimmed();
}

double valueNumber(const QJsonValue &v)
{
    return v.isDouble() ? v.toDouble() : Weighing::number(v.toString());
}

// The whole row of the waybill (24 values), none when there is none; false
// when it cannot be read.
bool readRow(DatabaseOperator *db, const QString &waybill, QList<QVariant> *row)
{
    // An empty row with a true result means that the waybill has no record; callers have to tell
    // this from false, where nothing is known.
    row->clear();
    QSqlQuery q(db->userDatabase());
    if (!q.prepare(QStringLiteral("select * from tb_weight_data_review where waybill_no = ?")))
        return false;
    q.addBindValue(waybill);
    if (!q.exec())
        return false;
    // The values are taken by position, so the order of the table's columns matters to whoever
    // reads the row: recordValues and storeEdit count on it.
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            *row << q.value(i);
    // next() gives false both at the end and on an error, so the error is asked for separately.
    return !q.lastError().isValid();
}

// The row's 22 values in the order of a gateway record's (replyValues).
QStringList recordValues(const QList<QVariant> &row)
{
    QStringList out;
    // The first two columns are not part of a gateway record, so column i becomes value i - 2: the
    // reason in column 3 is value 1, the state in column 4 is value 2 and the business type in
    // column 22 is value 20. A short row still gives 22 values, with empty texts at the end.
    for (int i = 2; i < 24; ++i)
        out << row.value(i).toString();
    return out;
}

// The business types of an edit's two versions (value 20, a code) by their
// names as stored (business_name; the code when it has none), and those names
// as the lists show them.
void nameTypes(DatabaseOperator *db, Weighing::KeptEdit *edit)
{
    for (QStringList *values : {&edit->gateway, &edit->mine}) {
        // A list too short for value 20 gives an empty code here and is passed over, so the
        // assignment by index below cannot go past the end.
        const QString code = values->value(20);
        if (code.isEmpty())
            continue;
        // The name column depends on the language and is put into the text, because a column name
        // cannot be bound like a value. A code that is not a number is looked up as 0.
        const DatabaseOperator::Rows rows = db->query(
            QStringLiteral("select business_name, %1 from express_business_table where prd_id = ?;")
                .arg(Weighing::businessNameColumn(GlobalData::instance()->language)),
            {code.toInt()}, true);
        const QString stored = rows.isEmpty() || rows.first().value(0).toString().isEmpty()
                                   ? code
                                   : rows.first().value(0).toString();
        const QString shown = rows.isEmpty() ? QString() : rows.first().value(1).toString();
        (*values)[20] = stored;
        // Keyed by the stored name, since that is what value 20 holds from here on; the texts for
        // the clerk look the shown name up by it.
        edit->typeNames.insert(stored, shown.isEmpty() ? stored : shown);
    }
}

} // namespace

namespace WeighingSettle {

void noteSent(const QList<OutWeighing> &weighings)
{
    for (const OutWeighing &w : weighings)
        TimeOut::noteSent(timeKey(w));
}

void noteRunEnded(DatabaseOperator *db, const QStringList &waybills)
{
    // The marks are read back from the file so that the key is built from the stored sentAt, the
    // same one mayStillArrive builds later.
    if (!waybills.isEmpty())
        noteSent(WeighingsOut::load(db->userDatabase(), waybills));
}

bool mayStillArrive(const OutWeighing &weighing, const QDateTime & /*now*/)
{
    // The time passed comes from TimeOut and not from the now argument. The wait is over as soon
    // as exactly kMayArriveMs have passed, as the comparison is strict.
    return TimeOut::msecs(timeKey(weighing)) < kMayArriveMs;
}

bool isRecordOf(const QJsonObject &record, const OutWeighing &weighing)
{
    // The record the waybill had before is not this weighing's, even with
    // the same time (a failed weighing submitted again, edited or not).
    const QString id = replyText(record, QStringLiteral("seqId"));
    // An empty beforeId means that no earlier record was known, and then the id decides nothing;
    // the time and the values below have to tell.
    if (replyText(record, QStringLiteral("waybillNo")) != weighing.waybill
        || (!weighing.beforeId.isEmpty() && id == weighing.beforeId))
        return false;
    // The gateway read the time sent as China time and gives back that
    // instant: the same second, whatever this machine's zone.
    const QDateTime sent = ChinaTime::parse(weighing.weightTime);
    // Both times are cut to whole seconds, because the fraction may differ: 1700000000500 ms and
    // 1700000000000 ms both give 1700000000 and match. A time that cannot be parsed matches no
    // record. The values are compared last, which tells apart two requests with the same time but
    // different contents.
    return sent.isValid()
           && Weighing::gatewayMs(record.value(QStringLiteral("clientOpDate"))) / 1000
                  == sent.toMSecsSinceEpoch() / 1000
           && carriesSent(record, weighing.sent);
}

QString sentOf(const QList<QVariant> &row)
{
    // The same row gives the same text, since a QJsonObject keeps its keys sorted. markOut stores
    // this text with the mark, and keepLaterEdit finds a later edit by plain comparison with it.
    return QString::fromUtf8(
        QJsonDocument(WeighingReview::recordToJson(row)).toJson(QJsonDocument::Compact));
}

bool carriesSent(const QJsonObject &record, const QString &sent)
{
    // Without a stored text there is nothing to compare, so the waybill, id and time in isRecordOf
    // have to be enough.
    if (sent.isEmpty())
        return true;
    const QJsonObject values = QJsonDocument::fromJson(sent.toUtf8()).object();
    // Only what both name is compared: a key the request left out may come
    // back with the gateway's own value.
    const auto differs = [&](const char *name, bool number, double within) {
        // Gives true only for a real difference: a key that the record lacks, holds as null, or
        // that was not sent counts as equal. Numbers differ from the given distance on, so that
        // rounding on the gateway's side does not make a record look like another request's.
        const QString key = QLatin1String(name);
        const QJsonValue held = record.value(key);
        if (held.isUndefined() || held.isNull() || !values.contains(key))
            return false;
        if (!number)
            return valueText(held) != values.value(key).toString().trimmed();
        return std::fabs(valueNumber(held) - Weighing::number(values.value(key).toString()))
               >= within;
    };
    for (const char *key :
         {"waybillNo", "allChildWbNo", "custCode", "employee", "sourceZoneCode", "expressType"})
        if (differs(key, false, 0))
            return false;
    // These are compared to the nearest whole number: "1" and 1.0 are equal, 1 and 2 are not.
    for (const char *key : {"parcelQuantity", "weightType", "isVolumnWeight"})
        if (differs(key, true, 0.5))
            return false;
    // Half of the third decimal: 1.25 and 1.2504 count as the same weight, 1.25 and 1.251 do not.
    if (differs("actualWeight", true, 0.0005))
        return false;
    // Half of the second decimal: 30.5 and 30.504 are equal, 30.5 and 30.51 are not.
    for (const char *key :
         {"volumnWeight", "cargoLength", "cargoWidth", "cargoHeight", "cargoVolume"})
        if (differs(key, true, 0.005))
            return false;
    return true;
}

bool keepLaterEdit(DatabaseOperator *db, const OutWeighing &weighing, const QJsonObject &record,
                   Weighing::KeptEdit *kept)
{
    *kept = {};
    // The result has three cases: false when the database failed, true with an empty kept->waybill
    // when the row was not edited, and true with kept filled when the clerk's later values were
    // kept. Without a stored text an edit cannot be recognised, so the second case applies.
    if (weighing.sent.isEmpty())
        return true;
    QList<QVariant> row;
    if (!readRow(db, weighing.waybill, &row))
        return false;
    // A deleted row has no edit to keep, and an unchanged one may take the gateway's record;
    // settle then saves that record.
    if (row.isEmpty() || sentOf(row) == weighing.sent)
        return true;
    // The row is read before anything is written, so the second list still holds the clerk's
    // values while the first holds the gateway's.
    Weighing::KeptEdit edit{
        weighing.waybill, Weighing::replyValues(record, true), recordValues(row), {}};
    nameTypes(db, &edit);
    // The gateway holds what went before the edit, and nothing of the
    // clerk's values: they stay, to be sent.
    QSqlQuery q(db->userDatabase());
    if (!q.prepare(QStringLiteral("update tb_weight_data_review set operation_msg = ?, "
                                  "submit_status = ? where waybill_no = ?")))
        return false;
    // The reason and the state are all that changes in the row. kept is filled after the update
    // has succeeded, so a false result leaves it empty.
    q.addBindValue(keptEditReason(edit));
    q.addBindValue(QLatin1String(Weighing::kNotSubmitted));
    q.addBindValue(weighing.waybill);
    if (!q.exec())
        return false;
    *kept = edit;
    return true;
}

QString keptEditReason(const Weighing::KeptEdit &kept)
{
    return WeighingNotes::keptEdit(WeighingNotes::differences(kept.gateway, kept.mine, true));
}

QString keptEditsText(const QList<Weighing::KeptEdit> &kept, bool correcting)
{
    QStringList lines;
    // differences is called twice with its sides swapped, once for the gateway's values and once
    // for the clerk's. The three texts go into one arg call, so a percent sign in a value is not
    // taken for a further place to fill.
    for (const Weighing::KeptEdit &k : kept)
        lines
            << QCoreApplication::translate(
                   "Weighing",
                   "运单%1：服务器收到的是您修改前提交的数据（%2），您修改后的数据（%3）没有发送。")
                   .arg(k.waybill,
                        WeighingNotes::differences(k.gateway, k.mine, false, k.typeNames),
                        WeighingNotes::differences(k.mine, k.gateway, false, k.typeNames));
    // Without edits the text is empty, so the closing sentence does not appear alone.
    if (lines.isEmpty())
        return QString();
    lines << (correcting ? QCoreApplication::translate("Weighing",
                                                       "您修改后的数据现在作为更正提交给服务器。")
                         : QCoreApplication::translate(
                             "Weighing",
                             "列表中保留您修改后的数据（未提交），提交后作为更正发送给服务器。"));
    return lines.join(QLatin1Char('\n'));
}

Outcome settle(DatabaseOperator *db, const QList<OutWeighing> &weighings, const QJsonArray &records,
               bool complete, const QDateTime &now, const QStringList &lapsed)
{
    // The results are gathered in local lists and copied here after the transaction has succeeded.
    // After a failure the outcome therefore names nothing as stored.
    Outcome out;
    QList<Weighing::StoredElement> held;
    QStringList notHeld;
    QStringList pending;
    QList<Weighing::KeptEdit> earlier;
    // An earlier write error must not be reported as the reason of this run: failureReason below
    // reads whatever is kept there.
    db->clearUserFileWriteError();
    const bool ok = DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        // The lists live outside the transaction's body, so it empties them first; a second run of
        // the body would otherwise count weighings twice.
        held.clear();
        notHeld.clear();
        pending.clear();
        earlier.clear();
        QStringList settled;
        QStringList found;        // their own records stored
        QList<OutWeighing> ended; // their wait ends now, unfound
        for (const OutWeighing &w : weighings) {
            const bool wasLapsed = lapsed.contains(w.waybill);
            QJsonObject record;
            // The search does not stop at the first match, so the last matching record is the one
            // used, here and in the failure branch below.
            for (const QJsonValue &v : records)
                if (isRecordOf(v.toObject(), w))
                    record = v.toObject();
            Weighing::KeptEdit edit;
            // Checked before saveWeightReview, which would write the gateway's older values over
            // what the clerk has typed since.
            if (!record.isEmpty() && !keepLaterEdit(db, w, record, &edit))
                return false;
            if (!edit.waybill.isEmpty()) {
                // Its row edited since it went: the clerk's values stay.
                earlier << edit;
                settled << w.waybill;
                found << w.waybill;
            } else if (!record.isEmpty()) {
                const QStringList values = Weighing::replyValues(record, true);
                if (!db->saveWeightReview(values))
                    return false;
                // Value 2 is the state: "0" is reported as a failed weighing and every other value
                // as a successful one.
                held.append({w.waybill, values.at(2) != QLatin1String("0")});
                settled << w.waybill;
                found << w.waybill;
            } else if (complete && (wasLapsed || !mayStillArrive(w, now))) {
                // A missing record proves something only when the whole search was read and the
                // request can no longer come. With a complete search, a weighing sent just now
                // goes to pending, and one whose wait has ended goes to notHeld. One that had
                // already lapsed has no wait left and is not timed again.
                notHeld << w.waybill;
                if (!wasLapsed) {
                    settled << w.waybill;
                    // In both lists on purpose: the mark is removed through settled and a note is
                    // written through ended, in that order. A weighing that had lapsed before is
                    // in neither, so its note stays for a later look.
                    ended << w;
                }
            } else {
                // Pending weighings are not in settled, so their marks stay and the next look asks
                // for them again.
                pending << w.waybill;
            }
        }
        // Found: the mark or the note goes. Not found when the wait ends:
        // the mark becomes a note, looked for again before the record goes.
        return setReason(db, notHeld, notHeldText()) && setReason(db, pending, pendingText())
               && keepAsNotSubmitted(db, notHeld)
               && WeighingsOut::remove(db->userDatabase(), settled)
               && WeighingsOut::lapse(db->userDatabase(), ended)
               && WeighingsOut::removeLapsed(db->userDatabase(), found);
    });
    if (!ok) {
        // Nothing of it is in the file: every weighing stays out. The clerk
        // hears what the gateway holds of them, and why the file refused.
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("称重结果查询的结果保存失败"));
        out.refusal = DatabaseOperator::failureReason(db->userFileWriteError());
        // The records are matched once more, because the lists filled above describe changes that
        // were taken back. What the gateway holds goes to unstored and the rest to pending, so
        // every weighing is still accounted for.
        for (const OutWeighing &w : weighings) {
            QJsonObject record;
            for (const QJsonValue &v : records)
                if (isRecordOf(v.toObject(), w))
                    record = v.toObject();
            if (record.isEmpty())
                out.pending << w.waybill;
            else
                out.unstored << Weighing::answerOf(Weighing::replyValues(record, true), true);
        }
        return out;
    }
    out.held = held;
    out.notHeld = notHeld;
    out.pending = pending;
    out.earlier = earlier;
    return out;
}

bool keepOverLateRecords(DatabaseOperator *db, const QJsonArray &lists,
                         QList<Weighing::KeptEdit> *kept)
{
    // This has to see the rows before the lists are stored over them. Afterwards a row and its
    // record would agree, and the check below would pass over the very case it is looking for.
    QList<Weighing::KeptEdit> found;
    const bool ok = DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        found.clear();
        bool read = false;
        // For each waybill, the texts of requests that a later submission has replaced and that
        // may still reach the gateway.
        QHash<QString, QStringList> notes = WeighingsOut::superseded(db->userDatabase(), &read);
        if (!read || !WeighingsOut::pruneSuperseded(db->userDatabase()))
            return false;
        if (notes.isEmpty())
            return true;
        // A row out again is kept by the list as it is, and settled by its own record.
        const QList<OutWeighing> out = WeighingsOut::load(db->userDatabase(), notes.keys(), &read);
        if (!read)
            return false;
        for (const OutWeighing &w : out)
            notes.remove(w.waybill);
        // A record goes on only if its waybill has replaced requests, its row holds something
        // else, and it matches one of those requests in time and contents. Any other record is
        // left to the list.
        for (const QJsonValue &v : lists) {
            const QJsonObject record = v.toObject();
            const QString waybill = replyText(record, QStringLiteral("waybillNo"));
            if (!notes.contains(waybill))
                continue;
            QList<QVariant> row;
            if (!readRow(db, waybill, &row))
                return false;
            // A record that holds what the row holds overwrote nothing.
            if (row.isEmpty() || carriesSent(record, sentOf(row)))
                continue;
            // A reference into the hash and not a copy: removing an entry below also keeps a
            // second record of this waybill in the lists from matching the same request.
            QStringList &sent = notes[waybill];
            const qint64 recordSecs =
                Weighing::gatewayMs(record.value(QStringLiteral("clientOpDate"))) / 1000;
            int earlier = -1;
            // Stops at the first match. The time is compared in whole seconds, as in isRecordOf,
            // and an entry without a readable time matches nothing.
            for (int i = 0; i < sent.size() && earlier < 0; ++i) {
                const QDateTime time = ChinaTime::parse(
                    QJsonDocument::fromJson(sent.at(i).toUtf8())
                        .object()
                        .value(QStringLiteral("inputOpDate"))
                        .toString());
                if (time.isValid() && time.toMSecsSinceEpoch() / 1000 == recordSecs
                    && carriesSent(record, sent.at(i)))
                    earlier = i;
            }
            if (earlier < 0)
                continue;
            Weighing::KeptEdit edit{
                waybill, Weighing::replyValues(record, true), recordValues(row), {}};
            nameTypes(db, &edit);
            // That request has come: it cannot come again.
            sent.removeAt(earlier);
            // The clerk's values stay in the row. It becomes not submitted, because the gateway
            // now holds older data and the newer has to be sent again.
            QSqlQuery q(db->userDatabase());
            if (!q.prepare(QStringLiteral("update tb_weight_data_review set operation_msg = ?, "
                                          "submit_status = ? where waybill_no = ?")))
                return false;
            q.addBindValue(overtakenReason(edit));
            q.addBindValue(QLatin1String(Weighing::kNotSubmitted));
            q.addBindValue(waybill);
            // Writing back the shortened list in the same transaction keeps the row and the
            // requests still expected in step.
            if (!q.exec() || !WeighingsOut::setSuperseded(db->userDatabase(), waybill, sent))
                return false;
            found << edit;
        }
        return true;
    });
    // Added to what the caller already has, and only when the changes were stored. A false result
    // leaves the caller's list untouched.
    if (ok)
        *kept << found;
    return ok;
}

QString overtakenReason(const Weighing::KeptEdit &kept)
{
    return WeighingNotes::overtaken(WeighingNotes::differences(kept.gateway, kept.mine, true));
}

QString overtakenText(const QList<Weighing::KeptEdit> &kept)
{
    QStringList lines;
    for (const Weighing::KeptEdit &k : kept)
        lines << QCoreApplication::translate(
                     "Weighing",
                     "运单%1：您较早的一次提交在后来的提交之后才到达服务器，服务器现在保存的是"
                     "较早的数据（%2），不是您后来提交的数据（%3）。")
                     .arg(k.waybill,
                          WeighingNotes::differences(k.gateway, k.mine, false, k.typeNames),
                          WeighingNotes::differences(k.mine, k.gateway, false, k.typeNames));
    if (lines.isEmpty())
        return QString();
    lines << QCoreApplication::translate(
        "Weighing", "列表中保留您后来提交的数据（未提交），提交后作为更正发送给服务器。");
    return lines.join(QLatin1Char('\n'));
}

QString submittingText()
{
    return WeighingNotes::submitting();
}

QString askingText()
{
    return WeighingNotes::asking();
}

QString pendingText()
{
    return WeighingNotes::pending();
}

QString notHeldText()
{
    return WeighingNotes::notHeld();
}

bool setReasonAll(DatabaseOperator *db, const QStringList &waybills, const QString &reason)
{
    // Also changes rows that have succeeded: markOut needs this when such a row is sent again as a
    // correction.
    return setReasons(db, waybills, reason, false);
}

bool setReason(DatabaseOperator *db, const QStringList &waybills, const QString &reason)
{
    // Rows that have succeeded keep their text, so a note about a search or a wait does not hide a
    // result already known.
    return setReasons(db, waybills, reason, true);
}

bool keepRefused(DatabaseOperator *db, const QStringList &waybills, const QString &reason)
{
    if (waybills.isEmpty())
        return true;
    // The reason, the state and the mark belong together: a row shown as not submitted while its
    // mark remained would still be treated as out. If one step fails the marks stay, and the
    // weighings are asked for later.
    return DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        return setReasonAll(db, waybills, reason) && keepAsNotSubmitted(db, waybills)
               && WeighingsOut::remove(db->userDatabase(), waybills);
    });
}

QString refusedText(const QString &reason, const QString &refusal)
{
    if (refusal.isEmpty())
        return QCoreApplication::translate(
                   "Weighing", "服务器没有接受这次提交：%1\n数据已保存为未提交，可稍后重新提交。")
            .arg(reason);
    // Both texts go into one arg call; with two calls, a "%2" inside the gateway's reason would be
    // replaced by the refusal.
    return QCoreApplication::translate(
               "Weighing",
               "服务器没有接受这次提交：%1\n这个结果没能保存到本机：%2\n"
               "本机可以写入后，再次提交前会先向服务器核对这次提交。")
        .arg(reason, refusal);
}

QString partlyRefusedText(const QString &reason, int sent, int taken, int refused,
                          const QString &refusal)
{
    // The gateway's reason is filled in last, so that none of the numbers can land in a percent
    // sign it contains. With 10 sent, 7 taken and 3 refused, the counts appear in that order.
    const QString head =
        QCoreApplication::translate("Weighing",
                                    "这次提交的%1条称重中，服务器已接受并答复%2条；"
                                    "另有%3条服务器没有接受：%4")
            .arg(sent)
            .arg(taken)
            .arg(refused)
            .arg(reason);
    if (refusal.isEmpty())
        return head + QLatin1Char('\n')
               + QCoreApplication::translate(
                   "Weighing", "没有接受的%n条已保存为未提交，可稍后重新提交。", nullptr, refused);
    // translate fills in %n itself, so %1 is the only place left for the refusal.
    return head + QLatin1Char('\n')
           + QCoreApplication::translate("Weighing",
                                         "没有接受的%n条的结果没能保存到本机：%1\n"
                                         "本机可以写入后，再次提交前会先向服务器核对这次提交。",
                                         nullptr, refused)
                 .arg(refusal);
}

namespace {

// One line of what the gateway said of a weighing.
QString answerLine(const Weighing::GatewayAnswer &a)
{
    if (a.succeeded)
        return QCoreApplication::translate("Weighing", "运单%1：称重成功").arg(a.waybill);
    if (a.remark.isEmpty())
        return QCoreApplication::translate("Weighing", "运单%1：称重失败").arg(a.waybill);
    return QCoreApplication::translate("Weighing", "运单%1：称重失败（%2）")
        .arg(a.waybill, a.remark);
}

// The lines of answers the file did not take, after their heading.
QStringList unstoredLines(const QList<Weighing::GatewayAnswer> &answers, const QString &refusal)
{
    // The refusal and the advice follow the answers; callers put the heading before them.
    QStringList lines;
    for (const Weighing::GatewayAnswer &a : answers)
        lines << answerLine(a);
    lines << refusal;
    lines << QCoreApplication::translate(
        "Weighing",
        "请勿重复提交。本机可以写入后，打开数据审核或点击“查询”，服务器上的结果会保存到本机。",
        nullptr, answers.size());
    return lines;
}

} // namespace

QString unstoredText(const QList<Weighing::GatewayAnswer> &answers, const QString &refusal)
{
    QStringList lines{QCoreApplication::translate(
        "Weighing", "服务器已答复%n条称重，但答复没能保存到本机：", nullptr, answers.size())};
    lines << unstoredLines(answers, refusal);
    return lines.join(QLatin1Char('\n'));
}

QString outcomeText(const Outcome &o, bool correcting)
{
    // The short text is used when the search failed and nothing at all is known. Its count is then
    // that of the pending weighings.
    if (o.failed && o.held.isEmpty() && o.notHeld.isEmpty() && o.earlier.isEmpty())
        return QCoreApplication::translate(
            "Weighing",
            "称重提交没有收到服务器的答复，向服务器查询也没有结果：%n条称重的提交结果未知，"
            "请稍后在数据审核中查询，勿重复提交。",
            nullptr, o.pending.size());
    // A look whose finds the file refused may follow an answer that came
    // (and that the file refused too): it says nothing of an answer.
    QStringList lines{
        o.refusal.isEmpty()
            ? QCoreApplication::translate(
                  "Weighing", "称重提交没有收到服务器的答复，已向服务器查询%n条称重：", nullptr,
                  o.total())
            : QCoreApplication::translate("Weighing", "已向服务器查询%n条称重的提交结果：",
                                          nullptr, o.total())};
    if (!o.held.isEmpty())
        lines << QCoreApplication::translate("Weighing", "服务器已收到%n条，结果已显示在列表中；",
                                             nullptr, o.held.size());
    if (!o.notHeld.isEmpty())
        lines << QCoreApplication::translate(
                     "Weighing",
                     "服务器没有收到%n条（%1），已保存为未提交，可在数据审核中重新提交；",
                     nullptr, o.notHeld.size())
                     .arg(o.notHeld.join(QCoreApplication::translate("Weighing", "、")));
    if (!o.pending.isEmpty())
        lines << QCoreApplication::translate(
                     "Weighing", "%n条（%1）暂未查到结果，请稍后在数据审核中查询，勿重复提交。",
                     nullptr, o.pending.size())
                     .arg(o.pending.join(QCoreApplication::translate("Weighing", "、")));
    if (!o.earlier.isEmpty())
        lines << keptEditsText(o.earlier, correcting);
    // The refusal appears once: unstoredLines adds it after the answers, and without such answers
    // it gets a line of its own.
    if (!o.unstored.isEmpty()) {
        lines << QCoreApplication::translate("Weighing", "服务器已收到%n条，但结果没能保存到本机：",
                                             nullptr, o.unstored.size());
        lines << unstoredLines(o.unstored, o.refusal);
    } else if (!o.refusal.isEmpty()) {
        lines << o.refusal;
    }
    return lines.join(QLatin1Char('\n'));
}

OutWeighing outWeighing(DatabaseOperator *db, const QString &waybill, const QString &weightTime)
{
    // The row's present server id becomes beforeId, by which isRecordOf later rejects the record
    // the waybill already had. It therefore has to be read before a new record replaces the row.
    // An empty id means there was none. The sent text stays empty until markOut fills it.
    const DatabaseOperator::Rows rows =
        db->query(QStringLiteral("select ifnull(ser_seq_id, '') from tb_weight_data_review where "
                                 "waybill_no = ?;"),
                  {waybill}, false);
    return {waybill, weightTime, rows.isEmpty() ? QString() : rows.first().value(0).toString(),
            Clock::now(), QString()};
}

bool markOut(DatabaseOperator *db, const QList<OutWeighing> &weighings,
             const QList<QStringList> &records)
{
    QStringList waybills;
    for (const OutWeighing &w : weighings)
        waybills << w.waybill;
    // Saves new records first, then reads back the rows to note what goes out, and then handles
    // the marks. supersede runs before mark and removeLapsed, while what is kept of the earlier
    // requests is still there. Notes are removed only when new records came with the call; an edit
    // passed by storeEdit leaves them.
    const bool ok = DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        for (QStringList values : records) {
            // Value 1 is the reason. The loop works on a copy, so the caller's records keep
            // theirs.
            values[1] = submittingText();
            if (!db->saveWeightReview(values))
                return false;
        }
        // Each goes with what its row holds now.
        QList<OutWeighing> marked = weighings;
        // Read from the row and not from the caller's records, so the text compares equal with a
        // later reading of the same row. This also covers edits, which come without records.
        for (OutWeighing &w : marked) {
            QList<QVariant> row;
            if (!readRow(db, w.waybill, &row))
                return false;
            w.sent = row.isEmpty() ? QString() : sentOf(row);
        }
        // A new weighing replaces the record of one whose wait ended; that
        // one's request may still arrive after this one.
        return WeighingsOut::supersede(db->userDatabase(), waybills)
               && WeighingsOut::mark(db->userDatabase(), marked)
               && setReasonAll(db, waybills, submittingText())
               && (records.isEmpty() || WeighingsOut::removeLapsed(db->userDatabase(), waybills));
    });
    // The wait is timed only once the marks are stored, and with the same sentAt as they hold, so
    // mayStillArrive finds it under the same key.
    if (ok)
        noteSent(weighings);
    return ok;
}

bool storeEdit(DatabaseOperator *db, QList<QVariant> row, bool mark)
{
    // Columns of a tb_weight_data_review row.
    constexpr int kServerId = 2, kReason = 3, kState = 4, kWaybill = 5, kWeightTime = 20;
    // Without a mark the edit is stored for later: a failed row becomes not submitted, while a row
    // in another state keeps its state and gets just the new reason.
    if (!mark) {
        row[kReason] = unsentText();
        if (row.value(kState).toString() == QLatin1String(Weighing::kFailed))
            row[kState] = QLatin1String(Weighing::kNotSubmitted);
        return db->updateWeightReview(row);
    }
    // The server id of the edited row goes along as beforeId, so the record from before the edit
    // is not taken for the answer to the correction.
    const OutWeighing out{row.value(kWaybill).toString(), row.value(kWeightTime).toString(),
                          row.value(kServerId).toString(), Clock::now(), QString()};
    // The edit and its mark are stored together. An edit stored without its mark would be sent
    // with nothing to ask about if the answer stays out.
    return DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        return db->updateWeightReview(row) && markOut(db, {out});
    });
}

QString unsentText()
{
    return WeighingNotes::unsent();
}

QString stillOutText(const QString &waybill)
{
    return QCoreApplication::translate(
               "Weighing", "运单%1上一次称重的提交结果未知，正在向服务器查询，请查询结束后再提交。")
        .arg(waybill);
}

QString unreadText()
{
    return QCoreApplication::translate(
        "Weighing",
        "读取称重的提交记录失败，无法确认上一次称重的提交结果，这次操作没有执行。\n请稍后再试。");
}

} // namespace WeighingSettle

WeighingSettler::WeighingSettler(DatabaseOperator *db, QObject *parent)
    : QObject(parent), m_db(db), m_thread(new HttpThread(this))
{
    // The thread object emits this signal from the running thread, so the slot is called later in
    // this object's own thread. The members are thus not touched from two threads.
    connect(m_thread, &QThread::finished, this, &WeighingSettler::finished);
    // An ended session answers nothing, and its file may be closed or
    // another user's by the time the replies come.
    connect(SessionEvents::instance(), &SessionEvents::sessionInvalid, this,
            &WeighingSettler::abandon);
}

WeighingSettler::~WeighingSettler()
{
    // A QThread must not be destroyed while it runs, and as a child it is deleted right after this
    // destructor.
    m_thread->stop();
    m_thread->wait();
}

bool WeighingSettler::isBusy() const
{
    // Busy lasts from start until finished has taken the weighings, not just while the thread
    // runs: replies not yet handled still count.
    return !m_weighings.isEmpty();
}

bool WeighingSettler::settle(const QStringList &waybills)
{
    // True means that a search has started or is queued; false means that nothing is marked or
    // that the marks could not be read, and then no outcome follows from this call.
    bool read = false;
    const QList<OutWeighing> marked = WeighingsOut::load(m_db->userDatabase(), waybills, &read);
    if (!read) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("读取未收到答复的称重失败，未查询"));
        return false;
    }
    if (marked.isEmpty())
        return false;
    // One run at a time. Queued waybills are kept by number, and finished passes them to settle
    // again, which reloads the marks: one whose mark has gone meanwhile is not searched for.
    if (isBusy()) {
        for (const OutWeighing &w : marked)
            if (!m_queued.contains(w.waybill))
                m_queued << w.waybill;
        return true;
    }
    start(marked, {});
    return true;
}

bool WeighingSettler::recheck(const QStringList &waybills)
{
    bool read = false;
    const QList<OutWeighing> noted = WeighingsOut::lapsed(m_db->userDatabase(), waybills, &read);
    if (!read) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("读取等待已结束的称重失败，未查询"));
        return false;
    }
    if (noted.isEmpty())
        return false;
    QStringList numbers;
    for (const OutWeighing &w : noted)
        numbers << w.waybill;
    // Kept apart from m_queued, because these waybills have a note instead of a mark and have to
    // be loaded from there when their turn comes.
    if (isBusy()) {
        for (const QString &w : qAsConst(numbers))
            if (!m_queuedLapsed.contains(w))
                m_queuedLapsed << w;
        return true;
    }
    // The numbers are passed as lapsed too, so settle does not give these weighings a second wait.
    start(noted, numbers);
    return true;
}

void WeighingSettler::start(const QList<OutWeighing> &weighings, const QStringList &lapsed)
{
    // Both callers pass at least one weighing; with an empty list isBusy would stay false and
    // finished would ignore the replies.
    m_weighings = weighings;
    m_lapsed = lapsed;
    // Compared again in finished: another window by then means another session, whose file must
    // not take these results.
    m_window = GlobalData::instance()->mainWindow;
    QStringList numbers;
    for (const OutWeighing &w : qAsConst(m_weighings))
        numbers << w.waybill;
    const QList<QByteArray> bodies = WeighingReview::searchBodies(numbers);
    QStringList urls;
    // One address for each body, as the thread gets the two lists side by side.
    for (int i = 0; i < bodies.size(); ++i)
        urls << GlobalData::hostUrl() + kSearchPath.arg(WeighingSettle::kPageSize);
    // finished compares the number of replies with this, so a request without a reply makes the
    // search incomplete.
    m_requests = bodies.size();
    // Only the text beside the rows: the request goes either way.
    refusalChangesNothing(WeighingSettle::setReason(m_db, numbers, WeighingSettle::askingText()));
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
               QStringLiteral("向服务器查询%1条未收到答复的称重").arg(numbers.size()));
    // The run before has ended (its replies were handled): a thread still
    // finishing would not start again.
    m_thread->wait();
    m_thread->addRequests(urls, bodies);
    m_thread->start();
}

void WeighingSettler::abandon()
{
    // The queues go first, also when no run is active, so nothing asked for in the ended session
    // starts in the next one.
    m_queued.clear();
    m_queuedLapsed.clear();
    if (m_weighings.isEmpty())
        return;
    // The run ends by itself; its end (finished) only forgets it.
    m_abandoned = true;
    m_thread->stop();
}

void WeighingSettler::finished()
{
    if (m_weighings.isEmpty())
        return;
    // Emptied before anything else, so isBusy is false from here on and the queued waybills can
    // start a new run further below.
    const QList<OutWeighing> weighings = std::exchange(m_weighings, {});
    const QStringList lapsed = std::exchange(m_lapsed, {});
    // The flag is reset whichever way the test goes, so it does not carry over to the next run. An
    // abandoned run stores nothing and emits no outcome.
    if (std::exchange(m_abandoned, false) || GlobalData::instance()->mainWindow != m_window) {
        m_queued.clear();
        m_queuedLapsed.clear();
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
                   QStringLiteral("会话已结束，称重结果查询已放弃"));
        return;
    }
    const QVector<QByteArray> replies = m_thread->getReplies();
    QJsonArray records;
    bool complete = replies.size() == m_requests;
    int read = 0;
    for (const QByteArray &body : replies) {
        const GatewayReply reply = GatewayReply::read(body);
        const QJsonValue lists = reply.objObject().value(QStringLiteral("lists"));
        // A refused or unreadable reply does not spoil the others: their records are still used,
        // but a waybill that was not found stays pending instead of counting as missing.
        if (!reply.accepted() || !lists.isArray()) {
            complete = false;
            continue;
        }
        ++read;
        // A search of 50 waybills in more than one page lists some records
        // elsewhere: what is not found is not known to be missing.
        if (replyNumber(reply.objObject(), QStringLiteral("pages"), 1) > 1)
            complete = false;
        for (const QJsonValue &v : lists.toArray())
            records.append(v);
    }
    WeighingSettle::Outcome outcome;
    // Not one list could be read, so nothing is known. The weighings are all reported as pending
    // and their marks and notes are left alone.
    if (read == 0) {
        outcome.failed = true;
        QStringList numbers;
        for (const OutWeighing &w : weighings)
            numbers << w.waybill;
        outcome.pending = numbers;
        // Only the text beside the rows: they stay marked either way.
        refusalChangesNothing(
            WeighingSettle::setReason(m_db, numbers, WeighingSettle::pendingText()));
    } else {
        outcome = WeighingSettle::settle(m_db, weighings, records, complete, Clock::now(), lapsed);
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
               QStringLiteral("称重结果查询：服务器已收到%1条，未收到%2条，未知%3条，"
                              "收到的是修改前的数据%4条")
                   .arg(outcome.held.size())
                   .arg(outcome.notHeld.size())
                   .arg(outcome.pending.size())
                   .arg(outcome.earlier.size()));
    // What was asked for meanwhile goes before the clerk reads the outcome.
    const QStringList next = std::exchange(m_queued, {});
    const QStringList nextLapsed = std::exchange(m_queuedLapsed, {});
    if (!next.isEmpty())
        settle(next);
    // Behind that settling, if one started (it queues them).
    if (!nextLapsed.isEmpty())
        recheck(nextLapsed);
    emit settled(outcome);
}

namespace WeighingBusinessSettle {

namespace {

bool sameTexts(const QStringList &listed, const QStringList &sent)
{
    // A missing text counts as an empty one, and spaces around a text do not matter: "A " equals
    // "A".
    for (int i = 0; i < 5; ++i)
        if (listed.value(i).trimmed() != sent.value(i).trimmed())
            return false;
    return true;
}

bool mayStillArrive(const OutBusinessChange &change, const QDateTime & /*now*/)
{
    // The same wait as a weighing's, timed under the change's own key.
    return TimeOut::msecs(timeKey(change)) < kMayArriveMs;
}

QString changeText(const OutBusinessChange &c)
{
    // An add or an edit is named by its first text; a deletion has just its ids, so it is named by
    // their number.
    switch (c.kind) {
    case OutBusinessChange::Add:
        return QCoreApplication::translate("WeighingBusiness", "新增业务配置“%1”")
            .arg(c.texts.value(0).trimmed());
    case OutBusinessChange::Edit:
        return QCoreApplication::translate("WeighingBusiness", "编辑业务配置“%1”")
            .arg(c.texts.value(0).trimmed());
    default:
        return QCoreApplication::translate("WeighingBusiness", "删除%n条业务配置", nullptr,
                                           c.ids.size());
    }
}

} // namespace

void noteSent(const OutBusinessChange &change)
{
    TimeOut::noteSent(timeKey(change));
}

QStringList idsWithTexts(const QList<QStringList> &configurations, const QStringList &texts)
{
    QStringList out;
    // A configuration has its id first and the texts after it, so mid(1) lines the texts up with
    // those that were sent.
    for (const QStringList &c : configurations)
        if (sameTexts(c.mid(1), texts))
            out << c.value(0);
    return out;
}

Result resultOf(const OutBusinessChange &change, const QList<QStringList> &configurations,
                const QDateTime &now)
{
    // Judged by the list alone: a change that shows there is Done. One that does not show is
    // Unknown while its request may still arrive, and NotDone after that.
    bool done = false;
    switch (change.kind) {
    // With id 7 in change.ids, a list holding the texts under 7 alone does not prove the add; the
    // same texts also under 9 do.
    case OutBusinessChange::Add:
        // A configuration that had the texts before the add went is not the
        // add's.
        for (const QString &id : idsWithTexts(configurations, change.texts))
            done = done || !change.ids.contains(id);
        break;
    case OutBusinessChange::Edit: {
        bool listed = false;
        for (const QStringList &c : configurations) {
            if (c.value(0) != change.ids.value(0))
                continue;
            listed = true;
            // Listed with other texts, the edit counts as not seen yet and the wait below decides
            // between Unknown and NotDone.
            done = sameTexts(c.mid(1), change.texts);
        }
        // Deleted meanwhile: nothing is left to edit.
        if (!listed)
            return NotDone;
        break;
    }
    default: {
        // Done only when none of the ids is left: with 3 and 4 to be deleted, a list that still
        // holds 4 is not enough. An empty list counts as done.
        done = true;
        for (const QStringList &c : configurations)
            done = done && !change.ids.contains(c.value(0));
        break;
    }
    }
    if (done)
        return Done;
    return mayStillArrive(change, now) ? Unknown : NotDone;
}

QString outcomeText(const QList<QPair<OutBusinessChange, Result>> &results)
{
    QStringList lines;
    // The three sentences differ in what the clerk may do next: only NotDone invites doing it
    // again, as repeating an Unknown change could carry it out twice.
    for (const auto &r : results) {
        switch (r.second) {
        case Done:
            lines
                << QCoreApplication::translate(
                       "WeighingBusiness",
                       "%1没有收到服务器的答复，已读取服务器的配置列表：服务器已完成，列表已更新。")
                       .arg(changeText(r.first));
            break;
        case NotDone:
            lines
                << QCoreApplication::translate(
                       "WeighingBusiness",
                       "%1没有收到服务器的答复，已读取服务器的配置列表：服务器没有完成，可重新操作。")
                       .arg(changeText(r.first));
            break;
        case Unknown:
            lines << QCoreApplication::translate(
                         "WeighingBusiness",
                         "%1没有收到服务器的答复，已读取服务器的配置列表：暂未看到结果，"
                         "请稍后点击“查询”核对，不要重复操作。")
                         .arg(changeText(r.first));
            break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString failedText(const QList<OutBusinessChange> &changes)
{
    QStringList lines;
    // For the case where the list itself could not be read: resultOf has nothing to judge by, so
    // each change is reported as unknown, however long ago it went.
    for (const OutBusinessChange &c : changes)
        lines << QCoreApplication::translate(
                     "WeighingBusiness",
                     "%1没有收到服务器的答复，读取服务器的配置列表也没有成功：结果未知，"
                     "请稍后点击“查询”核对，不要重复操作。")
                     .arg(changeText(c));
    return lines.join(QLatin1Char('\n'));
}

QString unreadText()
{
    return QCoreApplication::translate(
        "WeighingBusiness",
        "读取业务配置的修改记录失败，无法确认上一次修改的结果，这次操作没有执行。\n请稍后再试。");
}

} // namespace WeighingBusinessSettle
