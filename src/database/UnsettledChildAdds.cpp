/*
 * Keeps records of child adds in two tables joined by mother: the add itself, and the gateway's
 * times where known. write and writeNew share writeRecords and differ only in the SQL verb. load
 * joins the tables back into records, and remove clears both. The child number lists are stored as
 * JSON text in one column each.
 */
#include "UnsettledChildAdds.h"

#include "DatabaseOperator.h"
#include "platform/ChinaTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Compact JSON array, such as ["A1","A2"]; an empty list gives [].
QString numbersText(const QStringList &numbers)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(numbers)).toJson(QJsonDocument::Compact));
}

// Reverse of numbersText. Text that is not a JSON array gives an empty list rather than an error,
// and entries that are empty or no strings are skipped.
QStringList numbersOfText(const QString &text)
{
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array())
        if (v.isString() && !v.toString().isEmpty())
            out << v.toString();
    return out;
}

// One transaction covers all records and both tables; the first statement that fails ends it with
// false. With replace false, a plain insert is used, so a mother already recorded makes the call
// fail instead of losing her earlier record.
bool writeRecords(const QSqlDatabase &db, const QList<UnsettledChildAdd> &adds, bool replace)
{
    return DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery q(db);
        if (!q.prepare((replace ? QStringLiteral("replace") : QStringLiteral("insert"))
                       + QStringLiteral(" into child_add_unsettled (mother, client_code, "
                                        "parcel_count, sent_at, before_children, found_children) "
                                        "values (?, ?, ?, ?, ?, ?)")))
            return false;
        QSqlQuery times(db);
        if (!times.prepare(QStringLiteral("replace into child_add_gateway_time (mother, list_from, "
                                          "list_to, gateway_at) values (?, ?, ?, ?)")))
            return false;
        for (const UnsettledChildAdd &add : adds) {
            // The times are stored all three or not at all, which lets load test gateway_at alone.
            if (add.gatewayAt.isValid() && add.listFrom.isValid() && add.listTo.isValid()) {
                times.bindValue(0, add.mother);
                times.bindValue(1, add.listFrom.toMSecsSinceEpoch());
                times.bindValue(2, add.listTo.toMSecsSinceEpoch());
                times.bindValue(3, add.gatewayAt.toMSecsSinceEpoch());
                if (!times.exec())
                    return false;
            }
            q.bindValue(0, add.mother);
            // A null QString would be bound as NULL, so it is turned into an empty text first.
            q.bindValue(1, add.clientCode.isNull() ? QStringLiteral("") : add.clientCode);
            q.bindValue(2, add.count);
            q.bindValue(3, add.sentAt.toMSecsSinceEpoch());
            q.bindValue(4, numbersText(add.before));
            q.bindValue(5, numbersText(add.found));
            if (!q.exec())
                return false;
        }
        return true;
    });
}

} // namespace

namespace UnsettledChildAdds {

bool write(const QSqlDatabase &db, const QList<UnsettledChildAdd> &adds)
{
    return writeRecords(db, adds, true);
}

bool writeNew(const QSqlDatabase &db, const QList<UnsettledChildAdd> &adds)
{
    return writeRecords(db, adds, false);
}

// Every early return leaves *ok false; it turns true only after the last row was read without
// error. An empty result with *ok true therefore means that no record matched.
QList<UnsettledChildAdd> load(const QSqlDatabase &db, const QStringList &mothers, bool *ok)
{
    if (ok)
        *ok = false;
    QList<UnsettledChildAdd> out;
    QSqlQuery q(db);
    // The left join keeps records that have no row of gateway times; their last three columns come
    // back NULL.
    QString sql = QStringLiteral(
        "select u.mother, u.client_code, u.parcel_count, u.sent_at, u.before_children, "
        "u.found_children, t.list_from, t.list_to, t.gateway_at from child_add_unsettled u "
        "left join child_add_gateway_time t on t.mother = u.mother");
    if (!mothers.isEmpty()) {
        QStringList marks;
        // One placeholder per mother: three mothers give "in (?,?,?)". With none, the where clause
        // is left out and the binding loop below does nothing.
        for (int i = 0; i < mothers.size(); ++i)
            marks << QStringLiteral("?");
        sql +=
            QStringLiteral(" where u.mother in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    sql += QStringLiteral(" order by u.sent_at, u.mother");
    if (!q.prepare(sql))
        return out;
    for (const QString &m : mothers)
        q.addBindValue(m);
    if (!q.exec())
        return out;
    while (q.next()) {
        UnsettledChildAdd add;
        add.mother = q.value(0).toString();
        add.clientCode = q.value(1).toString();
        add.count = q.value(2).toInt();
        add.sentAt = QDateTime::fromMSecsSinceEpoch(q.value(3).toLongLong());
        add.before = numbersOfText(q.value(4).toString());
        add.found = numbersOfText(q.value(5).toString());
        // Without a times row the three fields stay invalid. Converting the NULLs would give 0 and
        // so a valid date in 1970.
        if (!q.isNull(8)) {
            add.listFrom = ChinaTime::fromMSecs(q.value(6).toLongLong());
            add.listTo = ChinaTime::fromMSecs(q.value(7).toLongLong());
            add.gatewayAt = ChinaTime::fromMSecs(q.value(8).toLongLong());
        }
        out << add;
    }
    // next() returns false at the end of the rows and on an error alike, so the error is checked
    // here. The rows read so far are dropped, as a partial list would look like a complete one.
    if (q.lastError().isValid())
        return {}; // a step failed part way
    if (ok)
        *ok = true;
    return out;
}

bool remove(const QSqlDatabase &db, const QStringList &mothers)
{
    // An empty list removes nothing, unlike in load, where it selects every record.
    if (mothers.isEmpty())
        return true;
    // Both tables are cleared in one transaction, so a mother's times do not outlive her record. A
    // mother without a row in either table is no error, since a delete that matches nothing still
    // succeeds.
    return DatabaseOperator::inTransaction(db, [&] {
        for (const QString &table :
             {QStringLiteral("child_add_unsettled"), QStringLiteral("child_add_gateway_time")}) {
            QSqlQuery q(db);
            if (!q.prepare(QStringLiteral("delete from ") + table
                           + QStringLiteral(" where mother = ?")))
                return false;
            for (const QString &m : mothers) {
                q.bindValue(0, m);
                if (!q.exec())
                    return false;
            }
        }
        return true;
    });
}

} // namespace UnsettledChildAdds
