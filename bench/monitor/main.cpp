// The monitoring result on a real encrypted user file:
//  1. ingest of 10 reply pages of 1,000 route records each (envelope, route
//     list, insert), against a bare bound INSERT of the same rows;
//  2. the result table's page query (rows plus page count) for pages 0 and
//     900 of 50,000 rows, against a bare bound SELECT of the same page.
// Each prints its time and the ratio to the baseline measured in the same run.
#include "../support/BenchDatabase.h"
#include "../support/BenchTiming.h"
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

namespace {

constexpr int kPages = 10;
constexpr int kPerPage = 1000;
constexpr int kTableRows = 50000;
constexpr int kRounds = 3;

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
    return QJsonObject{{"waybillNo", QStringLiteral("KX%1").arg(5100000000000LL + i)},
                       {"inputTime", 1796862605000.0 + i * 1000.0},
                       {"opCode", "运输中"},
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

QList<QByteArray> replyPages(int offset)
{
    QList<QByteArray> pages;
    for (int p = 0; p < kPages; ++p) {
        QJsonArray lists;
        for (int i = 0; i < kPerPage; ++i)
            lists.append(routeRecord(offset + p * kPerPage + i));
        pages << QJsonDocument(
                     QJsonObject{{"success", true},
                                 {"obj", QJsonObject{{"f00Bos", QJsonObject{{"pages", kPages},
                                                                            {"lists", lists}}}}}})
                     .toJson(QJsonDocument::Compact);
    }
    return pages;
}

double ingest(DatabaseOperator &db, const QList<QByteArray> &pages)
{
    db.clearLogisticsMonitor();
    QElapsedTimer t;
    t.start();
    for (const QByteArray &body : pages) {
        const QJsonObject env = MonitorJsonParse::instance()->parseEnvelope(body);
        QList<MonitorRecord> records;
        MonitorJsonParse::instance()->parseRouteList(
            env.value("f00Bos").toObject().value("lists").toArray(), records);
        db.insertMonitorRecords(records);
    }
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
    for (const QList<MonitorRecord> &page : pages) {
        conn.transaction();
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
            q.exec();
        }
        conn.commit();
    }
    return t.nsecsElapsed() / 1e6;
}

double viewerPage(MonitorResultViewer &viewer, uint page)
{
    QElapsedTimer t;
    t.start();
    viewer.queryPage(0, page, QString(), 0);
    while (viewer.model()->canFetchMore())
        viewer.model()->fetchMore();
    return t.nsecsElapsed() / 1e6;
}

double barePage(DatabaseOperator &db, int page, int pageSize)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db.userDatabase());
    q.prepare(QStringLiteral(
        "select * from logistics_monitor order by commit_time desc limit ? offset ?"));
    q.addBindValue(pageSize);
    q.addBindValue(page * pageSize);
    q.exec();
    int n = 0;
    while (q.next())
        ++n;
    QSqlQuery c(db.userDatabase());
    c.exec(QStringLiteral("select count(*) from logistics_monitor"));
    c.next();
    Q_UNUSED(n)
    return t.nsecsElapsed() / 1e6;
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
    for (const QByteArray &body : pages) {
        QList<MonitorRecord> records;
        MonitorJsonParse::instance()->parseRouteList(MonitorJsonParse::instance()
                                                         ->parseEnvelope(body)
                                                         .value("f00Bos")
                                                         .toObject()
                                                         .value("lists")
                                                         .toArray(),
                                                     records);
        parsed << records;
    }
    const double ingestMs = bestOf(kRounds, [&] { return ingest(db, pages); });
    const double bareMs = bestOf(kRounds, [&] { return bareInsert(db, parsed); });
    out << QStringLiteral("ingest %1 x %2 records: %3 ms, bare INSERT %4 ms, ratio %5\n")
               .arg(kPages)
               .arg(kPerPage)
               .arg(ingestMs, 0, 'f', 1)
               .arg(bareMs, 0, 'f', 1)
               .arg(ingestMs / bareMs, 0, 'f', 2);

    db.clearLogisticsMonitor();
    for (int offset = 0; offset < kTableRows; offset += kPages * kPerPage)
        for (const QByteArray &body : replyPages(offset)) {
            QList<MonitorRecord> records;
            MonitorJsonParse::instance()->parseRouteList(MonitorJsonParse::instance()
                                                             ->parseEnvelope(body)
                                                             .value("f00Bos")
                                                             .toObject()
                                                             .value("lists")
                                                             .toArray(),
                                                         records);
            db.insertMonitorRecords(records);
        }
    MonitorResultViewer viewer(&db, 50);
    for (uint page : {0u, 900u}) {
        const double viewMs = bestOf(kRounds, [&] { return viewerPage(viewer, page); });
        const double plainMs = bestOf(kRounds, [&] { return barePage(db, int(page), 50); });
        out << QStringLiteral("page %1 of %2 rows: %3 ms, bare SELECT %4 ms, ratio %5\n")
                   .arg(page)
                   .arg(kTableRows)
                   .arg(viewMs, 0, 'f', 2)
                   .arg(plainMs, 0, 'f', 2)
                   .arg(viewMs / plainMs, 0, 'f', 2);
    }
    return 0;
}
