#include "SlicedDelete.h"

#include "SlicedWrite.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Rowids (or ids of a list) of the first slice; later slices follow the time
// a slice takes.
constexpr int kFirstRowidSpan = 256;
constexpr int kFirstIdCount = 256;
constexpr int kLargestIdCount = 4096;
// Bound values of one "in (...)" list.
constexpr int kIdsPerStatement = 500;

// The first value of the statement's first row; found is false for none or
// NULL, and the result false when the statement fails.
bool firstValue(const QSqlDatabase &conn, const QString &sql, qint64 &value, bool &found)
{
    QSqlQuery query(conn);
    if (!query.exec(sql))
        return false;
    found = query.next() && !query.value(0).isNull();
    value = found ? query.value(0).toLongLong() : 0;
    return true;
}

QString placeholders(int count)
{
    QString list;
    list.reserve(count * 2);
    for (int i = 0; i < count; ++i)
        list += i ? QStringLiteral(",?") : QStringLiteral("?");
    return list;
}

} // namespace

void SlicedDelete::addRows(const QString &table, const DatabaseOperator::ListCondition &condition)
{
    Step step;
    step.kind = Step::Rows;
    step.table = table;
    step.condition = condition;
    m_steps << step;
}

void SlicedDelete::addOrders(const QList<int> &seqIds)
{
    Step step;
    step.kind = Step::Orders;
    step.ids.reserve(seqIds.size());
    for (const int id : seqIds)
        step.ids << id;
    m_steps << step;
}

bool SlicedDelete::run(DatabaseOperator *db, const Progress &progress)
{
    m_progress = progress;
    m_done = m_total = m_deleted = m_pending = 0;
    m_stopped = false;
    m_failure = QSqlError();
    if (!db)
        return false;
    const QSqlDatabase conn = db->userDatabase();
    if (!conn.isOpen())
        return false;
    db->clearUserFileWriteError();
    // The units of the progress: rowids for a range, ids for a list.
    for (Step &step : m_steps) {
        if (step.kind == Step::Rows) {
            bool hasFirst = false, hasLast = false;
            step.readable =
                firstValue(conn, QStringLiteral("select min(rowid) from %1").arg(step.table),
                           step.first, hasFirst)
                && firstValue(conn, QStringLiteral("select max(rowid) from %1").arg(step.table),
                              step.last, hasLast);
            if (!step.readable || !hasFirst || !hasLast)
                step.last = step.first - 1; // an empty table, or none
            m_total += std::max<qint64>(0, step.last - step.first + 1);
        } else {
            m_total += step.ids.size();
        }
    }
    const SlicedWrite::RelaxedSync relaxed(conn);
    bool ok = true;
    for (Step &step : m_steps) {
        if (m_stopped)
            break;
        m_pending = 0; // of a slice of the step before that was rolled back
        switch (step.kind) {
        case Step::Rows:
            ok = step.readable && runRows(conn, step) && ok;
            break;
        case Step::Orders:
            ok = runOrders(conn, step.ids, step.ids.size()) && ok;
            break;
        }
    }
    m_pending = 0;
    if (!ok)
        m_failure = db->userFileWriteError();
    return ok && !m_stopped;
}

bool SlicedDelete::diskFull() const
{
    return isDiskFull(m_failure);
}

bool SlicedDelete::advance(qint64 units)
{
    // Told after a slice's commit: its rows are gone for good.
    m_deleted += m_pending;
    m_pending = 0;
    m_done = std::min(m_total, m_done + units);
    if (m_progress && !m_progress(m_done, m_total))
        m_stopped = true;
    return !m_stopped;
}

bool SlicedDelete::runRows(const QSqlDatabase &conn, const Step &step)
{
    if (step.last < step.first)
        return true;
    SlicedWrite::RowSlices rows(conn,
                                {step.table, {}, {}, step.condition.sql, step.condition.values});
    if (!rows.isPrepared())
        return false;
    qint64 reachedBefore = step.first;
    const SlicedWrite::Outcome outcome = SlicedWrite::runRange(
        conn, step.first, step.last + 1,
        [&](qint64 from, qint64 to) {
            const qint64 before = rows.changed();
            if (!rows(from, to))
                return false;
            m_pending += rows.changed() - before;
            return true;
        },
        [&](qint64 to) {
            // After the slice's commit.
            const qint64 units = to - reachedBefore;
            reachedBefore = to;
            return advance(units);
        },
        kFirstRowidSpan);
    return outcome != SlicedWrite::Outcome::Failed;
}

bool SlicedDelete::runOrders(const QSqlDatabase &conn, QVector<qint64> ids, qint64 units)
{
    if (ids.isEmpty()) {
        advance(units);
        return true;
    }
    // In rowid order: neighbours share their pages.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Statements of 500 ids and of each power of two below, each prepared
    // once: a piece's ids go in as few statements as their count allows,
    // whatever its size.
    std::map<int, std::unique_ptr<QSqlQuery>> statements;
    const auto statement = [&](int n) -> QSqlQuery * {
        std::unique_ptr<QSqlQuery> &query = statements[n];
        if (!query) {
            query = std::make_unique<QSqlQuery>(conn);
            if (!query->prepare(QStringLiteral("delete from order_waybill where seq_id in (%1)")
                                    .arg(placeholders(n))))
                query.reset();
        }
        return query.get();
    };
    qint64 unitsDone = 0;
    const SlicedWrite::Outcome outcome = SlicedWrite::runRange(
        conn, 0, ids.size(),
        [&](qint64 at, qint64 end) {
            for (qint64 from = at; from < end;) {
                const qint64 left = end - from;
                int n = kIdsPerStatement;
                if (left < n) {
                    n = 1;
                    while (n * 2 <= left)
                        n *= 2;
                }
                QSqlQuery *query = statement(n);
                if (!query)
                    return false;
                for (qint64 i = from; i < from + n; ++i)
                    query->addBindValue(ids.at(int(i)));
                if (!query->exec())
                    return false;
                m_pending += std::max(0, query->numRowsAffected());
                query->finish();
                from += n;
            }
            return true;
        },
        [&](qint64 end) {
            // The units of this list, shared out over its ids.
            const qint64 reached = units * end / ids.size();
            const qint64 step = reached - unitsDone;
            unitsDone = reached;
            return advance(step);
        },
        kFirstIdCount, 1, kLargestIdCount);
    return outcome != SlicedWrite::Outcome::Failed;
}
