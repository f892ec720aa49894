/*
 * Keeps the local record of weighings and business changes sent to the gateway but not yet
 * settled, in SQL tables of the database passed in. A weighing has one row in weighing_out or
 * weighing_lapsed and its sent values in weighing_sent_values, joined by the waybill and a kept_in
 * text that holds the first table's name. write(), removeFrom() and read() serve both of those
 * tables. Superseded requests live in weighing_sent_values alone, as a JSON array per waybill.
 * Work that touches several rows runs in one transaction, and the list reads report failure
 * through ok, apart from an empty result.
 */
#include "WeighingsOut.h"

#include "DatabaseOperator.h"
#include "WeighingGatewayTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// A JSON array keeps each text whole even when it holds commas or quotes, and keeps their order.
// An empty list becomes "[]".
QString textsOf(const QStringList &texts)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// The reverse of textsOf(). Text that does not parse as a JSON array gives an empty list, and an
// element that is not a string becomes an empty text, so the other positions do not shift.
QStringList listOf(const QString &text)
{
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array())
        out << v.toString();
    return out;
}

} // namespace

namespace WeighingsOut {

namespace {

// Qt binds a null QString as SQL NULL; this makes it an empty text, so that an absent value is
// stored as '' in these columns.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// What each weighing sent is kept beside its mark or note
// (weighing_sent_values, by the table's name).
bool write(const QSqlDatabase &db, const QString &table, const QList<OutWeighing> &weighings)
{
    // Both tables are written in one transaction, because a mark without its values, or values
    // without their mark, would mislead the later joins. The first statement that fails ends the
    // loop with false.
    return DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery q(db);
        QSqlQuery values(db);
        // A table name cannot be a bound value, so it is put into the statement text. The callers
        // in this file pass fixed literals; text from outside must not come in this way.
        if (!q.prepare(QStringLiteral("replace into %1 (waybill_no, weight_time, before_id, "
                                      "sent_at) values (?, ?, ?, ?)")
                           .arg(table))
            || !values.prepare(QStringLiteral("replace into weighing_sent_values (kept_in, "
                                              "waybill_no, sent) values (?, ?, ?)")))
            return false;
        for (const OutWeighing &w : weighings) {
            q.bindValue(0, w.waybill);
            q.bindValue(1, text(w.weightTime));
            q.bindValue(2, text(w.beforeId));
            q.bindValue(3, w.sentAt.toMSecsSinceEpoch());
            // The table's name is stored as kept_in, so a waybill can have values for its mark and
            // for its lapsed note at once without one replacing the other.
            values.bindValue(0, table);
            values.bindValue(1, w.waybill);
            values.bindValue(2, text(w.sent));
            if (!q.exec() || !values.exec())
                return false;
        }
        return true;
    });
}

// Deletes rows and their sent values together. A waybill that has no row is no error: the delete
// matches nothing and the loop goes on.
bool removeFrom(const QSqlDatabase &db, const QString &table, const QStringList &waybills)
{
    // Here an empty list means nothing to do, unlike in read(), where it means every row.
    if (waybills.isEmpty())
        return true;
    return DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery q(db);
        QSqlQuery values(db);
        if (!q.prepare(QStringLiteral("delete from %1 where waybill_no = ?").arg(table))
            || !values.prepare(QStringLiteral("delete from weighing_sent_values where kept_in = "
                                              "? and waybill_no = ?")))
            return false;
        for (const QString &w : waybills) {
            q.bindValue(0, w);
            values.bindValue(0, table);
            values.bindValue(1, w);
            if (!q.exec() || !values.exec())
                return false;
        }
        return true;
    });
}

// The weighings a statement lists (waybill, time, before id, sent at, what
// it sent), of the waybills when any are named.
QList<OutWeighing> read(const QSqlDatabase &db, const QString &sql, const QStringList &waybills,
                        bool *ok)
{
    // Set false first, so that each early return reports a failure; it turns true only after the
    // last row was read without an error.
    if (ok)
        *ok = false;
    // The tables hold the few weighings out at a time: they are read whole
    // and the waybills picked here, whatever their number.
    QList<OutWeighing> out;
    QSqlQuery q(db);
    if (!q.prepare(sql) || !q.exec())
        return out;
    // Waybills named twice count once, and an empty set lets every row through. Picking here also
    // avoids a statement with one placeholder per waybill.
    const QSet<QString> wanted(waybills.begin(), waybills.end());
    while (q.next()) {
        const QString waybill = q.value(0).toString();
        if (wanted.isEmpty() || wanted.contains(waybill))
            out.append({waybill, q.value(1).toString(), q.value(2).toString(),
                        QDateTime::fromMSecsSinceEpoch(q.value(3).toLongLong()),
                        q.value(4).toString()});
    }
    // next() returns false both at the end of the rows and on an error, so the error is checked
    // after the loop. The rows read until then are dropped rather than passed on as a full list.
    if (q.lastError().isValid())
        return {};
    if (ok)
        *ok = true;
    return out;
}

} // namespace

bool mark(const QSqlDatabase &db, const QList<OutWeighing> &weighings)
{
    return write(db, QStringLiteral("weighing_out"), weighings);
}

bool lapse(const QSqlDatabase &db, const QList<OutWeighing> &weighings)
{
    return write(db, QStringLiteral("weighing_lapsed"), weighings);
}

// The inner join hides a note whose review row is gone, is no longer in state '2' or has another
// weight_time. For example, a note of a weighing at 10:00 is not listed once the row says 11:00,
// yet it stays in the table until removeLapsed() or a new lapse() of the waybill. The left join
// keeps a note that has no stored values and gives '' for them.
QList<OutWeighing> lapsed(const QSqlDatabase &db, const QStringList &waybills, bool *ok)
{
    return read(db,
                QStringLiteral("select l.waybill_no, l.weight_time, l.before_id, l.sent_at, "
                               "ifnull(s.sent, '') from weighing_lapsed l join "
                               "tb_weight_data_review r on r.waybill_no = l.waybill_no left join "
                               "weighing_sent_values s on s.kept_in = 'weighing_lapsed' and "
                               "s.waybill_no = l.waybill_no where r.submit_status = '2' and "
                               "r.weight_time = l.weight_time order by l.sent_at, l.waybill_no"),
                waybills, ok);
}

bool removeLapsed(const QSqlDatabase &db, const QStringList &waybills)
{
    return removeFrom(db, QStringLiteral("weighing_lapsed"), waybills);
}

// Unlike lapsed(), this does not look at tb_weight_data_review: a mark is listed even when its
// waybill has no row there. Marks with equal sent_at come in waybill order, so the order is
// stable.
QList<OutWeighing> load(const QSqlDatabase &db, const QStringList &waybills, bool *ok)
{
    return read(db,
                QStringLiteral("select o.waybill_no, o.weight_time, o.before_id, o.sent_at, "
                               "ifnull(s.sent, '') from weighing_out o left join "
                               "weighing_sent_values s on s.kept_in = 'weighing_out' and "
                               "s.waybill_no = o.waybill_no order by o.sent_at, o.waybill_no"),
                waybills, ok);
}

// Takes only the mark and the values kept under 'weighing_out'; a lapsed note and superseded
// requests of the same waybill stay.
bool remove(const QSqlDatabase &db, const QStringList &waybills)
{
    return removeFrom(db, QStringLiteral("weighing_out"), waybills);
}

namespace {

// Used only as a kept_in value, never as a table name as the other two are: the waybill's whole
// list sits in one row of weighing_sent_values.
const QString kSuperseded = QStringLiteral("weighing_superseded");

// The superseded requests of the waybill as kept (a JSON array of texts).
bool readSuperseded(const QSqlDatabase &db, const QString &waybill, QStringList *sent)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("select sent from weighing_sent_values where kept_in = ? and "
                                  "waybill_no = ?")))
        return false;
    q.addBindValue(kSuperseded);
    q.addBindValue(waybill);
    if (!q.exec())
        return false;
    *sent = q.next() ? listOf(q.value(0).toString()) : QStringList();
    return !q.lastError().isValid();
}

} // namespace

// Copies values out of the lapsed notes, so it has to run before removeLapsed() or a new lapse()
// of the same waybills takes those values away. The notes themselves are left in place.
bool supersede(const QSqlDatabase &db, const QStringList &waybills)
{
    if (waybills.isEmpty())
        return true;
    return DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("select s.sent from weighing_lapsed l join "
                                      "weighing_sent_values s on s.kept_in = 'weighing_lapsed' "
                                      "and s.waybill_no = l.waybill_no where l.waybill_no = ?")))
            return false;
        for (const QString &w : waybills) {
            q.bindValue(0, w);
            if (!q.exec())
                return false;
            // Stays empty both when the waybill has no lapsed note and when the note was stored
            // without values; either way there is nothing to keep.
            const QString sent = q.next() ? q.value(0).toString() : QString();
            if (q.lastError().isValid())
                return false;
            // Ends the active select before the same table is read and written through other
            // queries on this connection. The statement stays prepared for the next waybill.
            q.finish();
            if (sent.isEmpty())
                continue;
            QStringList kept;
            if (!readSuperseded(db, w, &kept))
                return false;
            // The comparison is by exact text. With A and B kept, a lapsed C gives A, B, C, while
            // a lapsed A changes nothing, so running this twice adds no duplicate.
            if (kept.contains(sent))
                continue;
            // Appending at the end keeps the list oldest first, the order superseded() hands out.
            if (!setSuperseded(db, w, kept << sent))
                return false;
        }
        return true;
    });
}

// ok must point to a bool here; it has no default and is written without a check. Lists of
// waybills without a review row are passed over but not deleted; pruneSuperseded() does that.
QHash<QString, QStringList> superseded(const QSqlDatabase &db, bool *ok)
{
    *ok = false;
    QHash<QString, QStringList> out;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("select s.waybill_no, s.sent from weighing_sent_values s where "
                                  "s.kept_in = ? and exists (select 1 from tb_weight_data_review "
                                  "r where r.waybill_no = s.waybill_no)")))
        return out;
    q.addBindValue(kSuperseded);
    if (!q.exec())
        return out;
    while (q.next())
        out.insert(q.value(0).toString(), listOf(q.value(1).toString()));
    if (q.lastError().isValid())
        return {};
    *ok = true;
    return out;
}

// Replaces the whole list, so a caller that wants to add to it must read it first, as supersede()
// does. Each path is a single statement and opens no transaction of its own, which lets
// supersede() call it inside one.
bool setSuperseded(const QSqlDatabase &db, const QString &waybill, const QStringList &sent)
{
    QSqlQuery q(db);
    // An empty list deletes the row instead of storing "[]", so that superseded() does not return
    // a waybill with nothing kept.
    if (sent.isEmpty()) {
        if (!q.prepare(QStringLiteral(
                "delete from weighing_sent_values where kept_in = ? and waybill_no = ?")))
            return false;
        q.addBindValue(kSuperseded);
        q.addBindValue(waybill);
        return q.exec();
    }
    if (!q.prepare(QStringLiteral("replace into weighing_sent_values (kept_in, waybill_no, sent) "
                                  "values (?, ?, ?)")))
        return false;
    q.addBindValue(kSuperseded);
    q.addBindValue(waybill);
    q.addBindValue(textsOf(sent));
    return q.exec();
}

// Removes what superseded() already hides. The kept_in condition matters: without it the sent
// values of marks and lapsed notes of waybills without a row would go too.
bool pruneSuperseded(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("delete from weighing_sent_values where kept_in = ? and not "
                                  "exists (select 1 from tb_weight_data_review r where "
                                  "r.waybill_no = weighing_sent_values.waybill_no)")))
        return false;
    q.addBindValue(kSuperseded);
    return q.exec();
}

// With an invalid `before` every submitted record goes, except those of waybills that are out.
// With a valid one the age condition is added and the notes left without a record are dropped in
// the same transaction.
bool deleteSubmitted(const QSqlDatabase &db, const QDateTime &before)
{
    return DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery q(db);
        QString sql = QStringLiteral(
            "delete from tb_weight_data_review where (submit_status = 0 or submit_status = 1) and "
            "not exists (select 1 from weighing_out o where o.waybill_no = "
            "tb_weight_data_review.waybill_no)");
        if (before.isValid())
            sql += QStringLiteral(" and ") + WeighingGatewayTime::weighedBeforeCondition();
        if (!q.prepare(sql))
            return false;
        // The added condition brings the statement's only placeholders, so its values must be
        // bound under the same test and in the order the helper gives them.
        if (before.isValid())
            for (const QVariant &value : WeighingGatewayTime::weighedBeforeValues(before))
                q.addBindValue(value);
        // A purge by age leaves no note of a record it took.
        return q.exec() && (!before.isValid() || WeighingGatewayTime::dropOrphans(db));
    });
}

// Stores the id and text lists as JSON arrays, whose order must stay as given because the texts
// are told apart by position.
bool addChange(const QSqlDatabase &db, OutBusinessChange *change)
{
    return DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("insert into weighing_business_out (kind, ser_seq_ids, "
                                      "texts, sent_at) values (?, ?, ?, ?)")))
            return false;
        q.addBindValue(change->kind);
        q.addBindValue(textsOf(change->ids));
        q.addBindValue(textsOf(change->texts));
        q.addBindValue(change->sentAt.toMSecsSinceEpoch());
        if (!q.exec())
            return false;
        // The key comes from the database and is written to the caller's object before the
        // transaction has ended, so the returned bool, not a filled id, tells whether the change
        // is stored.
        change->id = q.lastInsertId().toLongLong();
        return change->id > 0;
    });
}

// seq_id order is the order of insertion, which does not depend on the computer's clock as sent_at
// does. As in read(), an error midway gives an empty list and leaves *ok false.
QList<OutBusinessChange> changes(const QSqlDatabase &db, bool *ok)
{
    if (ok)
        *ok = false;
    QList<OutBusinessChange> out;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("select seq_id, kind, ser_seq_ids, texts, sent_at from "
                                  "weighing_business_out order by seq_id"))
        || !q.exec())
        return out;
    while (q.next()) {
        OutBusinessChange c;
        c.id = q.value(0).toLongLong();
        c.kind = q.value(1).toInt();
        c.ids = listOf(q.value(2).toString());
        c.texts = listOf(q.value(3).toString());
        c.sentAt = QDateTime::fromMSecsSinceEpoch(q.value(4).toLongLong());
        out << c;
    }
    if (q.lastError().isValid())
        return {};
    if (ok)
        *ok = true;
    return out;
}

// The ids are the seq_id keys that addChange() set and changes() returned, not the server ids
// inside a change. An id already gone is no error.
bool removeChanges(const QSqlDatabase &db, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return true;
    return DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("delete from weighing_business_out where seq_id = ?")))
            return false;
        for (qint64 id : ids) {
            q.bindValue(0, id);
            if (!q.exec())
                return false;
        }
        return true;
    });
}

} // namespace WeighingsOut
