// A print run of 150 orders (one label each, 100×150 template) through the
// print dialog into the PDF sink: route labels from the sandbox gateway over
// HTTPS, the label data, three batches and the book-keeping. It prints the
// run time and the longest stall of the GUI thread during the run (the gap
// between two ticks of a 1 ms timer), and the ratio of the run time to drawing
// the same records straight through the 100×150 layout into the same sink.
// Best of several rounds each.

#include "../support/BenchDatabase.h"

#include "SandboxGateway.h"
#include "common/GlobalData.h"
#include "communication/SessionEvents.h"
#include "platform/PrinterStatusFake.h"
#include "printer/CPrinter.h"
#include "printer/CSecret150.h"
#include "printer/PrintBillDialog.h"
#include "printer/PrintJobSink.h"
#include "printer/PrinterCatalogue.h"
#include "printer/printdata/LabelPrintDataBuilder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kOrders = 150;
constexpr int kRounds = 5;
const QString kPrinter = QStringLiteral("bench-label");

// Writes the rows the run needs: a business name, a default template and kOrders waybills. The new
// row ids go to seqIds in insertion order; the first failed waybill insert ends the function with
// false, and the rows before it stay.
bool fillOrders(DatabaseOperator &db, QList<int> &seqIds)
{
    QSqlQuery system(db.systemDatabase());
    system.exec(QStringLiteral("insert into express_business_table (prd_id, business_name, "
                               "print_txt) values (1, '凌途特快', 'T6')"));
    QSqlQuery tpl(db.userDatabase());
    if (!tpl.exec(QStringLiteral("insert into order_print_template (template_name, template_type, "
                                 "is_default, is_enable) values ('一联单', 4, 1, 1)")))
        return false;
    QSqlQuery insert(db.userDatabase());
    insert.prepare(QStringLiteral(
        "insert into order_waybill (waybill_no, ser_seq_id, waybill_sub_no, is_return_receipt, "
        "print_status, waybill_order_flow, de_contact, de_tel, de_address, de_company, "
        "re_contact, re_tel, re_address, re_company, item_name, parcel_quantity, pay_method, "
        "customer_code, actual_weight, chargeable_weight, express_type, freight_fee, dest_Code, "
        "origin_Code, commit_time) values (?, ?, '', 0, 0, 0, '张三丰', '13812345678', "
        "'广东省深圳市南山区科技园路1号', '深圳测试贸易有限公司', '李四', '13987654321', "
        "'北京市朝阳区建国路88号', '北京收件科技有限公司', '文件', 1, '1', '7551234567', '1.5', "
        "'2', 1, 'freightFee-12.5', '010', '755', '2026-12-12 10:00:00')"));
    for (int i = 0; i < kOrders; ++i) {
        // The statement is prepared once, and after each exec addBindValue starts again at the
        // first placeholder, so the two calls must keep the column order: waybill_no, then
        // ser_seq_id. The number is padded to 11 digits, so i = 7 gives KX100000000007, and no two
        // orders share one.
        insert.addBindValue(QStringLiteral("KX1%1").arg(i, 11, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("S%1").arg(i));
        if (!insert.exec())
            return false;
        // The database's own row id, not the S-number bound above, is what the dialog and
        // loadPrintOrder are given later.
        seqIds << insert.lastInsertId().toInt();
    }
    return true;
}

// A negative runMs marks a failed run, and main tests for it; stallMs means something only when
// runMs is not negative.
struct RunFigures
{
    double runMs = -1;
    double stallMs = 0;
};

// One print run on a fresh dialog; the sink takes the PDFs.
RunFigures dialogRun(DatabaseOperator &db, const QList<int> &seqIds, const QString &folder)
{
    // Declared before the dialog, so it is destroyed after it.
    PrintJobSink sink(folder);
    sink.renderImages = false;
    CPrinter::setDefaultSink(&sink);
    PrintBillDialog dialog(&db, QStringLiteral("order_waybill"));
    dialog.setSeqIds(seqIds);

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    // Ticks arrive only when the GUI thread gets back to an event loop, so the time between two of
    // them is how long the thread was busy. The longest gap is kept, in nanoseconds.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    RunFigures figures;
    QEventLoop loop;
    // The click is queued and so runs inside loop.exec(), with the ticker already started.
    // onPrintClicked must have returned before the loop is told to quit.
    QTimer::singleShot(0, &dialog, [&] {
        // Restarts the gap at the click, so that the set-up time since clock.start() is not
        // counted as a stall of the run.
        lastTick = clock.nsecsElapsed();
        const qint64 start = lastTick;
        dialog.onPrintClicked();
        const qint64 end = clock.nsecsElapsed();
        // Counts the stretch after the last tick, which no timeout would report. With the last
        // tick at 400 ms and the end at 430 ms, this adds a gap of 30 ms; with no tick during the
        // run, the gap is the whole run.
        longest = std::max(longest, end - lastTick);
        figures.runMs = (end - start) / 1e6;
        loop.quit();
    });
    ticker.start();
    loop.exec();
    ticker.stop();
    // The default sink points to a local object, so it is taken away before either return.
    CPrinter::setDefaultSink(nullptr);
    // A run that printed fewer labels would look faster, so any other count than the number of
    // orders is a failure.
    if (dialog.counters.mainPrinted != seqIds.size()) {
        figures.runMs = -1;
        return figures;
    }
    figures.stallMs = longest / 1e6;
    return figures;
}

// The same labels' records drawn straight through the layout into the sink.
double layoutRun(DatabaseOperator &db, const QList<int> &seqIds, const QString &folder)
{
    LabelDataState state;
    state.database = &db;
    state.hideBits = QBitArray(40);
    PrintRunRecord run;
    QList<PrintRecord> records;
    // Records are loaded and built before the timer starts, so the layout figure holds only the
    // drawing into the sink. The state and the run record are shared by all orders, while the two
    // flags start afresh for each.
    for (const int seqId : seqIds) {
        PrintOrderRow row;
        db.loadPrintOrder(QStringLiteral("order_waybill"), seqId, row);
        bool trace = false;
        bool invoice = false;
        PrintRecord record;
        record.load(buildLabelPrintData(state, row, 0, false, &trace, &invoice, &run), false);
        records << record;
    }
    PrintJobSink sink(folder);
    sink.renderImages = false;
    ns_print::CSecret150Printer printer(kPrinter);
    printer.device()->setSink(&sink);
    QElapsedTimer timer;
    timer.start();
    printer.print(records, false);
    const double ms = timer.nsecsElapsed() / 1e6;
    // Same convention as RunFigures: -1 unless every label was printed.
    return printer.totalSuccessCount() == seqIds.size() ? ms : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform plugin is chosen when QApplication is constructed, so this has to come first. A
    // value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    if (!prepareBenchFolder(dir, out))
        return 1;

    SandboxGateway gateway;
    if (!gateway.enableTls(SandboxGateway::testCertificateFile(), SandboxGateway::testKeyFile())
        || !gateway.listen()) {
        out << "cannot start the sandbox gateway\n";
        return 1;
    }
    const QString configPath = dir.filePath(QStringLiteral("config.json"));
    {
        // Starts from the configuration already loaded and replaces just the host and the CA list;
        // the other settings carry over. toObject() returns a copy, so pub has to be inserted back
        // into root.
        QJsonObject root = JsonConfig::instance()->object();
        QJsonObject pub = root.value(QStringLiteral("public")).toObject();
        pub.insert(QStringLiteral("host"), gateway.baseUrl());
        pub.insert(QStringLiteral("caCertificates"),
                   QJsonArray{SandboxGateway::testCertificateFile()});
        root.insert(QStringLiteral("public"), pub);
        QFile file(configPath);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(QJsonDocument(root).toJson()) < 0) {
            out << "cannot write config.json\n";
            return 1;
        }
        // Closing flushes the buffered text to disk before load() reads the same path.
        file.close();
        JsonConfig::instance()->load(configPath);
    }
    g_sessionToken = QStringLiteral("bench-token");
    // The gateway has to know the same token that the client side holds in g_sessionToken.
    gateway.registerToken(g_sessionToken, QStringLiteral("bench"));
    SessionEvents::instance()->setSessionActive(true);

    DatabaseOperator db;
    if (!openBenchUser(db, out))
        return 1;
    QList<int> seqIds;
    if (!fillOrders(db, seqIds)) {
        out << "cannot fill the orders\n";
        return 1;
    }

    // The fake status, the catalogue and the layout printer must all use the name kPrinter.
    FakePrinterStatus spooler;
    spooler.setPrinter(kPrinter, FakePrinterStatus::State{});
    PrinterStatus::install(&spooler);
    CPrinter::setAcceptCheck([](const QPrinter &, const QString &) { return true; });
    PrinterCatalogue::install({[] { return QStringList{kPrinter}; }, [] { return kPrinter; }});

    double bestRun = 1e300;
    double bestStall = 1e300;
    double bestLayout = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const RunFigures run =
            dialogRun(db, seqIds, dir.filePath(QStringLiteral("run-%1").arg(round)));
        const double layout =
            layoutRun(db, seqIds, dir.filePath(QStringLiteral("layout-%1").arg(round)));
        // Checked before the minimums are taken, since a -1 would otherwise win as the best time.
        if (run.runMs < 0 || layout < 0) {
            out << "a run failed\n";
            return 1;
        }
        // Each minimum is taken on its own, so the three figures may come from different rounds. A
        // best run of 900 ms from one round and a best layout of 300 ms from another print a ratio
        // of 3.00.
        bestRun = std::min(bestRun, run.runMs);
        bestStall = std::min(bestStall, run.stallMs);
        bestLayout = std::min(bestLayout, layout);
        // Each round's output is deleted, so the files don't pile up over the rounds.
        QDir(dir.filePath(QStringLiteral("run-%1").arg(round))).removeRecursively();
        QDir(dir.filePath(QStringLiteral("layout-%1").arg(round))).removeRecursively();
    }
    // The spooler is a local of main, so its pointer is withdrawn before it goes out of scope.
    PrinterStatus::install(nullptr);

    out << QStringLiteral("%1 orders, best of %2 rounds\n").arg(kOrders).arg(kRounds);
    out << QStringLiteral("  layout alone (same records into the PDF sink): %1 ms\n")
               .arg(bestLayout, 0, 'f', 1);
    out << QStringLiteral("  print run through the dialog: %1 ms, longest GUI-thread stall %2 ms\n")
               .arg(bestRun, 0, 'f', 1)
               .arg(bestStall, 0, 'f', 1);
    out << QStringLiteral("ratio print run / layout alone: %1\n")
               .arg(bestRun / bestLayout, 0, 'f', 2);
    return 0;
}
