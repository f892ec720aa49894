// The monitoring page's export of 50,000 stored rows on a real encrypted user
// file: the 50 export texts read from logistics_monitor and written with the
// title row into a workbook (.xls and .xlsx), against the bare workbook
// writer writing the same prepared rows in the same run.
#include "../support/BenchDatabase.h"
#include "../support/BenchTiming.h"
#include "common/libxl_controller.h"
#include "database/DatabaseOperator.h"
#include "database/MonitorRecord.h"
#include "monitor/MonitorWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kRows = 50000;
constexpr int kRounds = 2;

// Builds the row for index i from its arguments alone, so each run stores the same data. Small
// remainders of i vary some columns, while the rest hold the same text in all rows.
MonitorRecord record(int i)
{
    static const char *const statuses[] = {"已揽收", "运输中", "派送中", "已签收", "异常件"};
    MonitorRecord r;
    // The number grows with i, so no two of the rows share a waybill: i = 0 gives KX5100000000000
    // and i = 49999 gives KX5100000049999.
    r.waybillNo = QStringLiteral("KX%1").arg(5100000000000LL + i);
    // The remainder keeps the day between 01 and 28, padded to two digits: i = 27 gives 2026-12-28
    // and i = 28 starts again at 2026-12-01. Many rows therefore share one time.
    r.inputTime = QStringLiteral("2026-12-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    r.opCode = QString::fromUtf8(statuses[i % 5]);
    r.distName = QStringLiteral("深圳市");
    r.barScanTm = r.inputTime;
    r.owsRemark = QStringLiteral("快件到达【深圳转运中心】");
    r.deContact = QStringLiteral("陈一鸣");
    r.reCompany = QStringLiteral("凌峰贸易有限公司");
    r.reContact = QStringLiteral("林晓雯");
    r.reAddress = QStringLiteral("上海市示范路%1号").arg(i % 90);
    r.reTel = QStringLiteral("13900002222");
    r.itemName = QStringLiteral("服装");
    r.expressType = QStringLiteral("1");
    r.taxPayType = i % 4;
    r.actualWeight = QStringLiteral("1.5");
    r.parcelQuantity = 1;
    r.chargeableWeight = QStringLiteral("2");
    r.printFreightFee = QStringLiteral("freightFee-23.00,insureFee-1.00");
    r.isInsure = i % 3 == 0;
    r.insureFee = QStringLiteral("2000");
    r.isCod = i % 7 == 0;
    r.payMethod = QString::number(1 + i % 4);
    r.deTel = QStringLiteral("13800001111");
    r.deAddress = QStringLiteral("广东省深圳市南山区科技园1号");
    r.barOptCode = QStringLiteral("30");
    return r;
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
    QList<MonitorRecord> records;
    for (int i = 0; i < kRows; ++i)
        records << record(i);
    if (!db.insertMonitorRecords(records)) {
        out << "cannot store the rows\n";
        return 1;
    }
    // Read once, outside the timers, so that the bare writer is timed without any database work.
    // The titles go in front because that writer gets its rows as they stand.
    QList<QVariantList> prepared = db.monitorExportRows(QString());
    prepared.prepend(MonitorWidget::exportTitles());
    const double readMs = bestOf(kRounds, [&] {
        QElapsedTimer t;
        t.start();
        // The temporary list is also destroyed on this line, so the time covers building and
        // freeing the rows.
        const int n = db.monitorExportRows(QString()).size();
        Q_UNUSED(n)
        return t.nsecsElapsed() / 1e6;
    });
    out << QStringLiteral("reading the %1 export rows: %2 ms\n").arg(kRows).arg(readMs, 0, 'f', 1);

    for (const char *ending : {"xls", "xlsx"}) {
        const QString path = bench.filePath(QStringLiteral("export.") + QLatin1String(ending));
        const QString barePath = bench.filePath(QStringLiteral("bare.") + QLatin1String(ending));
        bool ok = true;
        const double exportMs = bestOf(kRounds, [&] {
            // The old file is removed before the timer starts, so each round writes a new file and
            // the removal is not counted.
            QFile::remove(path);
            QElapsedTimer t;
            t.start();
            // The rows are read again inside the timer, so this time holds both the query and the
            // writing. With ok on the right of &&, the call still runs after an earlier failure,
            // and one failure keeps ok false.
            ok = MonitorWidget::writeMonitorWorkbook(path, db.monitorExportRows(QString())) && ok;
            return t.nsecsElapsed() / 1e6;
        });
        const double bareMs = bestOf(kRounds, [&] {
            QFile::remove(barePath);
            QElapsedTimer t;
            t.start();
            ok = libxl_controller::exportRows(barePath, 0, 0, prepared, true) && ok;
            return t.nsecsElapsed() / 1e6;
        });
        // Taking the titles off this copy leaves prepared whole for the next ending. The rows then
        // have the form monitorExportRows returns, which is what writeMonitorWorkbook is given
        // above.
        QList<QVariantList> body = prepared;
        body.removeFirst();
        const double writeOnlyMs = bestOf(kRounds, [&] {
            QFile::remove(path);
            QElapsedTimer t;
            t.start();
            ok = MonitorWidget::writeMonitorWorkbook(path, body) && ok;
            return t.nsecsElapsed() / 1e6;
        });
        out << QStringLiteral("  of which writing the workbook: %1 ms\n")
                   .arg(writeOnlyMs, 0, 'f', 1);
        // One flag covers the rounds of all three measurements for this ending, so no ratio is
        // printed from a failed write.
        if (!ok) {
            out << "a workbook could not be written\n";
            return 1;
        }
        // The ratio sets reading plus writing against writing alone: 3000 ms against 2000 ms would
        // print 1.50.
        out << QStringLiteral("export of %1 rows as .%2: %3 ms, bare writer %4 ms, ratio %5\n")
                   .arg(kRows)
                   .arg(QLatin1String(ending))
                   .arg(exportMs, 0, 'f', 1)
                   .arg(bareMs, 0, 'f', 1)
                   .arg(exportMs / bareMs, 0, 'f', 2);
    }
    return 0;
}
