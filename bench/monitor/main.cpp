// The monitoring result on a real encrypted user file:
//  1. ingest of 10 reply pages of 1,000 route records each (envelope, route
//     list, insert), against a bare bound INSERT of the same rows;
//  2. on 50,000 stored rows (stored in the order the replies bring them, not
//     in the list's order), what the result table does for a person: a check
//     click (the row marked, the page and its page count read again) and the
//     page jumps to pages 0 and 900, each against the page's own statements
//     run bare in the same run (the mark's UPDATE for a click, the page's
//     count and its page SELECT with every value of its rows read)
//     (target: each at most 2x).
// Each prints its time and the ratio to the baseline measured in the same run.
#include "../support/BenchDatabase.h"
#include "../support/BenchMeasured.h"
#include "../support/BenchTiming.h"
#include "common/widgets/ItemDelegates.h"
#include "database/DatabaseOperator.h"
#include "monitor/MonitorJsonParse.h"
#include "monitor/MonitorResultViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <random>

namespace {

constexpr int kPages = 10;
constexpr int kPerPage = 1000;
constexpr int kTableRows = 50000;
constexpr int kRounds = 5;
constexpr int kViewPageSize = 50;

const char *const kStatuses[] = {"已揽收", "运输中", "派送中", "已签收", "异常件"};

QJsonObject routeRecord(int i)
{
    const QJsonObject bo{{"itemName", "服装"},
                         {"expressType", "1"},
                         {"taxPayType", 1},
                         {"actualWeight", "1.5"},
                         {"parcelQuantity", 1},
                         {"chargeableWeight", "2"},
                         {"printFreightFee", "freightFee-23.00,insureFee-1.00"},
                         {"isInsure", "1"},
                         {"insureFee", 2000},
                         {"isCod", "0"},
                         {"payMethod", "1"},
                         {"deTel", "13800001111"},
                         {"deAddress", "广东省深圳市南山区科技园1号"}};
    // Submissions of about two months, several a minute.
    return QJsonObject{{"waybillNo", QStringLiteral("KX%1").arg(5100000000000LL + i)},
                       {"inputTime", 1791800000000.0 + double(i) * 97000.0},
                       {"opCode", QString::fromUtf8(kStatuses[i % 5])},
                       {"distName", "深圳市"},
                       {"barScanTm", 1796870000000.0 + i * 1000.0},
                       {"owsRemark", "快件到达【深圳转运中心】"},
                       {"waybillType", 0},
                       {"deContact", "陈一鸣"},
                       {"reCompany", "凌峰贸易有限公司"},
                       {"reContact", "林晓雯"},
                       {"reAddress", "上海市示范路2号"},
                       {"reTel", "13900002222"},
                       {"barOptCode", "30"},
                       {"f0001Bo", bo}};
}

QByteArray replyPage(const QList<int> &indexes)
{
    QJsonArray lists;
    for (int i : indexes)
        lists.append(routeRecord(i));
    return QJsonDocument(
               QJsonObject{{"success", true},
                           {"obj", QJsonObject{{"f00Bos", QJsonObject{{"pages", kPages},
                                                                      {"lists", lists}}}}}})
        .toJson(QJsonDocument::Compact);
}

QList<QByteArray> replyPages(int offset)
{
    QList<QByteArray> pages;
    for (int p = 0; p < kPages; ++p) {
        QList<int> indexes;
        for (int i = 0; i < kPerPage; ++i)
            indexes << offset + p * kPerPage + i;
        pages << replyPage(indexes);
    }
    return pages;
}

QList<MonitorRecord> parse(const QByteArray &body)
{
    QList<MonitorRecord> records;
    MonitorJsonParse::instance()->parseRouteList(MonitorJsonParse::instance()
                                                     ->parseEnvelope(body)
                                                     .value("f00Bos")
                                                     .toObject()
                                                     .value("lists")
                                                     .toArray(),
                                                 records);
    return records;
}

double ingest(DatabaseOperator &db, const QList<QByteArray> &pages)
{
    if (!db.clearLogisticsMonitor())
        return -1;
    QElapsedTimer t;
    t.start();
    for (const QByteArray &body : pages)
        if (!db.insertMonitorRecords(parse(body)))
            return -1;
    return t.nsecsElapsed() / 1e6;
}

// The same rows, already as values, through one bound INSERT per row.
double bareInsert(DatabaseOperator &db, const QList<QList<MonitorRecord>> &pages)
{
    QSqlDatabase conn = db.userDatabase();
    QSqlQuery q(conn);
    q.exec(QStringLiteral("delete from logistics_monitor"));
    QElapsedTimer t;
    t.start();
    bool ok = true;
    for (const QList<MonitorRecord> &page : pages) {
        ok = conn.transaction() && ok;
        q.prepare(QStringLiteral(
            "insert into logistics_monitor(waybill_no, commit_time, waybill_status, current_location, "
            "update_time, current_monitor, reContact, reTel, print_freight_fee, barOptCode) "
            "values(?,?,?,?,?,?,?,?,?,?)"));
        for (const MonitorRecord &r : page) {
            q.addBindValue(r.waybillNo);
            q.addBindValue(r.inputTime);
            q.addBindValue(r.opCode);
            q.addBindValue(r.distName);
            q.addBindValue(r.barScanTm);
            q.addBindValue(r.owsRemark);
            q.addBindValue(r.reContact);
            q.addBindValue(r.reTel);
            q.addBindValue(r.printFreightFee);
            q.addBindValue(r.barOptCode);
            ok = q.exec() && ok;
        }
        ok = conn.commit() && ok;
    }
    return ok ? t.nsecsElapsed() / 1e6 : -1;
}

// The 50,000 rows as 50 replies of 1,000 that arrive in no particular order
// of submission time. False when the file refused them.
bool storeTable(DatabaseOperator &db)
{
    QList<int> order;
    for (int i = 0; i < kTableRows; ++i)
        order << i;
    std::mt19937 random(20261214);
    std::shuffle(order.begin(), order.end(), random);
    if (!db.clearLogisticsMonitor())
        return false;
    for (int first = 0; first < kTableRows; first += kPerPage) {
        if (!db.insertMonitorRecords(parse(replyPage(order.mid(first, kPerPage)))))
            return false;
    }
    return true;
}

void readAllRows(MonitorResultViewer &viewer)
{
    while (viewer.model()->canFetchMore())
        viewer.model()->fetchMore();
}

// A jump to a page, as the pager asks the page for it.
double pageJump(MonitorResultViewer &viewer, uint page)
{
    QElapsedTimer t;
    t.start();
    viewer.queryPage(0, page, QString(), 0);
    readAllRows(viewer);
    return t.nsecsElapsed() / 1e6;
}

// A click on the check box of a row of the page shown: the row is marked
// and the page read again.
double checkClick(MonitorResultViewer &viewer, int row)
{
    auto *delegate = qobject_cast<CheckBoxDelegate *>(viewer.view()->itemDelegateForColumn(0));
    if (!delegate)
        return 1e18;
    const QModelIndex index = viewer.model()->index(row, 0);
    QElapsedTimer t;
    t.start();
    emit delegate->clicked(index);
    readAllRows(viewer);
    return t.nsecsElapsed() / 1e6;
}

// One bare count of the table's rows by its key (as bench_delivery_tabs
// counts seq_id): one pass over the smallest index that holds the key.
double bareCount(DatabaseOperator &db, const QString &what = QStringLiteral("count(waybill_no)"))
{
    QElapsedTimer t;
    t.start();
    QSqlQuery c(db.userDatabase());
    c.exec(QStringLiteral("select %1 from logistics_monitor").arg(what));
    c.next();
    const int n = c.value(0).toInt();
    const double ms = t.nsecsElapsed() / 1e6;
    return n == kTableRows ? ms : 1e18;
}

// The statements the result page runs for a page, bare: its count (as the
// page counts the whole list, or under its condition) and its page SELECT,
// every value of every row read; before them, for a click, the UPDATE of
// the row's mark.
double barePage(DatabaseOperator &db, const MonitorCondition &c, const QString &markWaybill = {})
{
    QElapsedTimer t;
    t.start();
    const QSqlDatabase conn = db.userDatabase();
    if (!markWaybill.isEmpty()) {
        QSqlQuery mark(conn);
        mark.prepare(QStringLiteral(
            "update logistics_monitor set select_status = ? where waybill_no = ?"));
        mark.addBindValue(1);
        mark.addBindValue(markWaybill);
        if (!mark.exec())
            return 1e18;
    }
    const bool whole = c.where == QLatin1String("1=1") && c.values.isEmpty();
    QSqlQuery count(conn);
    count.prepare(whole ? QStringLiteral("select count(*) from logistics_monitor")
                        : QStringLiteral("select count(*) from logistics_monitor where ") + c.where);
    for (const QVariant &value : c.values)
        count.addBindValue(value);
    if (!count.exec() || !count.next())
        return 1e18;
    const int total = count.value(0).toInt();
    count.finish();
    QSqlQuery select(conn);
    select.setForwardOnly(true);
    select.prepare(MonitorResultViewer::selectPrefix() + c.pageClause(total));
    for (const QVariant &value : c.values)
        select.addBindValue(value);
    if (!select.exec())
        return 1e18;
    int rows = 0;
    while (select.next()) {
        for (int column = 0; column < QKXMonitorResultModel::kColumnCount; ++column)
            select.value(column);
        ++rows;
    }
    const double ms = t.nsecsElapsed() / 1e6;
    return rows == c.limit && total == kTableRows ? ms : 1e18;
}

// The write alone of a click: one row's mark set by its number.
double bareMark(DatabaseOperator &db, int i)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db.userDatabase());
    q.prepare(QStringLiteral("update logistics_monitor set select_status = 1 - select_status "
                             "where waybill_no = ?"));
    q.addBindValue(QStringLiteral("KX%1").arg(5100000000000LL + i));
    q.exec();
    return t.nsecsElapsed() / 1e6;
}

QString planOf(DatabaseOperator &db, const QString &sql)
{
    QSqlQuery q(db.userDatabase());
    QStringList steps;
    if (q.exec(QStringLiteral("explain query plan ") + sql))
        while (q.next())
            steps << q.value(3).toString();
    return steps.join(QStringLiteral("; "));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    BenchUserFile bench;
    if (!bench.open(out))
        return 1;
    DatabaseOperator &db = bench.db();

    const QList<QByteArray> pages = replyPages(0);
    QList<QList<MonitorRecord>> parsed;
    for (const QByteArray &body : pages)
        parsed << parse(body);
    const double ingestMs = bestOf(3, [&] { return ingest(db, pages); });
    const double bareMs = bestOf(3, [&] { return bareInsert(db, parsed); });
    if (!allMeasured(out, {{"the ingest of the replies", ingestMs},
                           {"the bare INSERT of the replies", bareMs}}))
        return 1;
    out << QStringLiteral("ingest %1 x %2 records: %3 ms, bare INSERT %4 ms, ratio %5\n")
               .arg(kPages)
               .arg(kPerPage)
               .arg(ingestMs, 0, 'f', 1)
               .arg(bareMs, 0, 'f', 1)
               .arg(ingestMs / bareMs, 0, 'f', 2);

    if (!storeTable(db)) {
        out << "cannot store the table of " << kTableRows << " rows\n";
        return 1;
    }
    MonitorResultViewer viewer(&db, kViewPageSize);
    for (uint page : {0u, 900u})
        out << "plan of page " << page << ": "
            << planOf(db, QStringLiteral("select * from logistics_monitor where ")
                              + viewer.condition(0, page, QString(), 0).pageClause(kTableRows))
            << "\n";

    // The newest submission heads page 0, and page 900 starts 45,000 rows on.
    viewer.queryPage(0, 0, QString(), 0);
    const QString newest = viewer.model()->index(0, 11).data().toString();
    viewer.queryPage(0, 900, QString(), 0);
    const QString at900 = viewer.model()->index(0, 11).data().toString();
    QSqlQuery check(db.userDatabase());
    check.exec(QStringLiteral("select max(commit_time), (select commit_time from logistics_monitor "
                              "order by commit_time desc limit 1 offset 45000) from "
                              "logistics_monitor"));
    if (!check.next() || check.value(0).toString() != newest
        || check.value(1).toString() != at900 || viewer.model()->rowCount() != kViewPageSize) {
        out << "the pages do not show the rows they should\n";
        return 1;
    }

    const double countMs = bestOf(kRounds, [&] { return bareCount(db); });
    const MonitorCondition page0 = viewer.condition(0, 0, QString(), 0);
    const MonitorCondition page900 = viewer.condition(0, 900, QString(), 0);
    const double barePage0Ms = bestOf(kRounds, [&] { return barePage(db, page0); });
    const double barePage900Ms = bestOf(kRounds, [&] { return barePage(db, page900); });
    // The click's bare statements mark a row outside the ones clicked below.
    const double bareClickMs = bestOf(kRounds, [&] {
        return barePage(db, page0, QStringLiteral("KX%1").arg(5100000000000LL + kTableRows - 1));
    });
    QSqlQuery unmark(db.userDatabase());
    unmark.exec(QStringLiteral("update logistics_monitor set select_status = 0"));
    viewer.queryPage(0, 0, QString(), 0);
    int clicks = 0;
    const double clickMs = bestOf(kRounds, [&] { return checkClick(viewer, clicks++ % 7); });
    const double page0Ms = bestOf(kRounds, [&] { return pageJump(viewer, 0); });
    const double page900Ms = bestOf(kRounds, [&] { return pageJump(viewer, 900); });
    // Each of rows 0..6 of page 0 is marked when it was clicked an odd
    // number of times.
    int expectedMarks = 0;
    for (int row = 0; row < 7; ++row)
        expectedMarks += (clicks / 7 + (row < clicks % 7 ? 1 : 0)) % 2;
    QSqlQuery marked(db.userDatabase());
    marked.exec(QStringLiteral("select count(*) from logistics_monitor where select_status = 1"));
    if (!marked.next() || marked.value(0).toInt() != expectedMarks) {
        out << "the clicks did not mark their rows\n";
        return 1;
    }

    out << QStringLiteral("for reference, bare count(waybill_no) of %1 rows: %2 ms (count(*), "
                          "which counts an index's entries page by page, %3 ms)\n")
               .arg(kTableRows)
               .arg(countMs, 0, 'f', 2)
               .arg(bestOf(kRounds, [&] { return bareCount(db, QStringLiteral("count(*)")); }), 0,
                    'f', 3);
    const struct
    {
        const char *what;
        double ms;
        double bareMs;
    } lines[] = {{"check click", clickMs, bareClickMs},
                 {"page 0", page0Ms, barePage0Ms},
                 {"page 900", page900Ms, barePage900Ms}};
    for (const auto &line : lines)
        if (!allMeasured(out, {{line.what, line.ms}, {"its statements bare", line.bareMs}}))
            return 1;
    int marks = 0;
    out << QStringLiteral("for reference, the bare write of one mark: %1 ms\n")
               .arg(bestOf(kRounds * 2, [&] { return bareMark(db, marks++ / 2); }), 0, 'f', 2);
    for (const auto &line : lines)
        out << QStringLiteral("%1 of %2 rows: %3 ms, its statements bare %4 ms, ratio %5 "
                              "(target <= 2)\n")
                   .arg(QLatin1String(line.what))
                   .arg(kTableRows)
                   .arg(line.ms, 0, 'f', 2)
                   .arg(line.bareMs, 0, 'f', 2)
                   .arg(line.ms / line.bareMs, 0, 'f', 2);
    return 0;
}
