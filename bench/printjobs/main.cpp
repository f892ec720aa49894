// A print run of 200 orders (one label each, 100×150 template) through the
// print dialog and the real job path: each label painted into a PDF of its
// own in the print jobs folder, handed to a private CUPS scheduler that the
// benchmark starts (its own configuration and socket, a raw queue whose
// backend writes to /dev/null) and looked at once, in four batches with the
// printer check of each. Route labels come from the sandbox gateway over
// HTTPS. It prints the longest stall of the window's thread during the run
// (the gap between two turns of its event loop; target 100 ms) and the
// labels per second of the run against the same labels drawn alone through
// the 100×150 layout into the PDF sink (the ratio). Best of several rounds.

#include "../support/BenchDatabase.h"
#include "../support/BenchTiming.h"

#include "SandboxGateway.h"
#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "communication/SessionEvents.h"
#include "printer/CPrinter.h"
#include "printer/CSecret150.h"
#include "printer/PrintBillDialog.h"
#include "printer/PrintJobSink.h"
#include "printer/printdata/LabelPrintDataBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// Sets up an environment, then compares two ways of producing the same labels. BenchScheduler runs
// the print daemon, the gateway stands in for the server, and fillOrders supplies the orders. In
// each round dialogRun drives a fresh dialog through its print action, and layoutRun draws the
// same records directly. The setup order counts: the scheduler's address has to be in the
// environment before the process talks to CUPS, and the configuration has to name the gateway
// before the user file is opened and the dialog runs.
constexpr int kOrders = 200;
constexpr int kRounds = 3;
const QString kQueue = QStringLiteral("bench_jobs");

// A CUPS scheduler of the benchmark's own below `folder`: one local socket
// (CUPS_SERVER of this process and its children), a raw queue to /dev/null.
class BenchScheduler
{
public:
    // In main this object is declared after the temporary folder and so is destroyed first: the
    // daemon has ended before its files are removed.
    ~BenchScheduler() { stop(); }

    // Returns an empty string once the scheduler answers, otherwise the reason for the failure.
    QString start(const QString &folder)
    {
        // Set first, because path() and write() build on it.
        m_folder = folder;
        // The folders named in cups-files.conf below; root also serves as the ServerRoot.
        for (const char *sub : {"root", "spool", "cache", "state", "log"})
            QDir(folder).mkpath(QString::fromLatin1(sub));
        const QString socket = path("cups.sock");
        // The daemon reads two files: cupsd.conf for the socket and the access rules,
        // cups-files.conf for the folders. MaxJobs 0 lifts the limit on the number of jobs, and
        // FileDevice Yes permits the file: address of the queue that main adds. The second file is
        // written only if the first succeeded.
        if (!write("cupsd.conf",
                   "Listen " + socket.toUtf8()
                       + "\nLogLevel warn\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
                         "MaxJobs 0\n"
                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                         "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                         "</Policy>\n")
            || !write("cups-files.conf",
                      "ServerRoot " + path("root").toUtf8() + "\nRequestRoot "
                          + path("spool").toUtf8() + "\nCacheDir " + path("cache").toUtf8()
                          + "\nStateDir " + path("state").toUtf8() + "\nErrorLog "
                          + path("log/error_log").toUtf8() + "\nAccessLog "
                          + path("log/access_log").toUtf8() + "\nPageLog "
                          + path("log/page_log").toUtf8()
                          + "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                            "FileDevice Yes\n"))
            return QStringLiteral("cannot write the scheduler's configuration");
        // Set before any client starts. The programs launched by run() inherit it, and the CUPS
        // library in this process reads it too; without it they would reach the system's own
        // scheduler.
        qputenv("CUPS_SERVER", socket.toUtf8());
        // With -f the daemon stays in the foreground, so m_process tracks the daemon itself and
        // stop() can end it.
        m_process.start(QStringLiteral("/usr/sbin/cupsd"),
                        {QStringLiteral("-f"), QStringLiteral("-c"), path("cupsd.conf"),
                         QStringLiteral("-s"), path("cups-files.conf")});
        if (!m_process.waitForStarted(10000))
            return QStringLiteral("cupsd did not start (is the cups-daemon package installed?)");
        QElapsedTimer clock;
        clock.start();
        // A started process is not yet a listening one, so this polls until the socket exists and
        // lpstat succeeds, with a pause of 50 ms between tries. The 20 s limit is looked at
        // between tries, so a slow lpstat can stretch it.
        while (clock.elapsed() < 20000) {
            // A daemon that has already ended will not answer, so its error output is returned at
            // once instead of waiting for the limit.
            if (m_process.state() != QProcess::Running)
                return QStringLiteral("cupsd ended: ")
                       + QString::fromLocal8Bit(m_process.readAllStandardError());
            if (QFile::exists(socket) && run("/usr/bin/lpstat", {"-r"}))
                return {};
            QThread::msleep(50);
        }
        return QStringLiteral("cupsd did not answer");
    }

    // Asks the daemon to end and kills it if it is still there after 10 s. On a process that is
    // not running it does nothing, so it may be called again.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Blocks for up to a minute. The result is true for a normal exit with code 0; the exit status
    // is tested first because the code of a crashed program has no meaning. A program that cannot
    // be started gives false as well.
    bool run(const char *program, const QStringList &arguments)
    {
        QProcess process;
        process.start(QString::fromLatin1(program), arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }

private:
    QString path(const char *relative) const
    {
        return QDir(m_folder).filePath(QString::fromLatin1(relative));
    }
    bool write(const char *name, const QByteArray &content)
    {
        QFile file(path(name));
        // Compares the length so that a short write counts as a failure too.
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    QString m_folder;
    QProcess m_process;
};

// Adds the business type, a default template and the orders, and returns the new ids in the order
// of insertion.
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
    // No child numbers, no return receipt and a quantity of 1, so an order yields a single label.
    // This lets dialogRun compare the printed count with the number of ids.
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
        insert.addBindValue(QStringLiteral("KX1%1").arg(i, 11, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("S%1").arg(i));
        if (!insert.exec())
            return false;
        seqIds << insert.lastInsertId().toInt();
    }
    return true;
}

// The result of one dialog run, in milliseconds. A negative runMs means that the run does not
// count, and failure then says why.
struct RunFigures
{
    double runMs = -1;
    double stallMs = 0;
    QString failure;
};

// One print run on a fresh dialog, to the scheduler's queue.
RunFigures dialogRun(DatabaseOperator &db, const QList<int> &seqIds)
{
    RunFigures figures;
    // The run before may have marked the orders as printed; setting them back gives each round the
    // same start.
    QSqlQuery reset(db.userDatabase());
    reset.exec(QStringLiteral("update order_waybill set print_status = 0"));
    PrintBillDialog dialog(&db, QStringLiteral("order_waybill"));
    dialog.setSeqIds(seqIds);
    // The printer list comes when the scheduler answers.
    QElapsedTimer wait;
    wait.start();
    // The list arrives through the event loop, so events have to be processed while waiting.
    // findText gives -1 as long as the queue is missing, and after 20 s the loop gives up.
    while (dialog.printerCombo()->findText(kQueue) < 0 && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    dialog.printerCombo()->setCurrentText(kQueue);
    // For a name that is not in the list, setCurrentText leaves the selection of a non-editable
    // combo alone, so the text is compared to be sure that the labels go to the benchmark's queue.
    if (dialog.printerCombo()->currentText() != kQueue) {
        figures.failure = QStringLiteral("the queue is not listed");
        return figures;
    }

    QEventLoop loop;
    // Starts the print from inside the running loop, as a real click would. The captured locals
    // stay valid because loop.exec() does not return before quit() is called at the end.
    QTimer::singleShot(0, &dialog, [&] {
        // Created just before the click, so the wait for the printer list does not count as a
        // stall. The clock stops when onPrintClicked returns.
        GuiStallWatch stalls;
        QElapsedTimer clock;
        clock.start();
        dialog.onPrintClicked();
        figures.runMs = clock.nsecsElapsed() / 1e6;
        figures.stallMs = stalls.longestMs();
        loop.quit();
    });
    loop.exec();
    // One missing label voids the time, since a run that printed less would look faster.
    if (dialog.counters.mainPrinted != seqIds.size()) {
        figures.failure = QStringLiteral("%1 of %2 labels printed: %3")
                              .arg(dialog.counters.mainPrinted)
                              .arg(seqIds.size())
                              .arg(dialog.jobFailure());
        figures.runMs = -1;
    }
    return figures;
}

// The same labels' records drawn straight through the layout into the sink.
double layoutRun(DatabaseOperator &db, const QList<int> &seqIds, const QString &folder)
{
    LabelDataState state;
    state.database = &db;
    state.hideBits = QBitArray(40);
    PrintRunRecord run;
    // The records are built before the clock starts, so the figure holds the drawing and none of
    // the database work.
    QList<PrintRecord> records;
    for (const int seqId : seqIds) {
        PrintOrderRow row;
        db.loadPrintOrder(QStringLiteral("order_waybill"), seqId, row);
        bool trace = false;
        bool invoice = false;
        PrintRecord record;
        // Index 0 is the order's first label, and here its single one.
        record.load(buildLabelPrintData(state, row, 0, false, &trace, &invoice, &run), false);
        records << record;
    }
    PrintJobSink sink(folder);
    sink.renderImages = false;
    ns_print::CSecret150Printer printer(kQueue);
    // The device gets the sink by address. The sink is declared before the printer, so it is
    // destroyed after it.
    printer.device()->setSink(&sink);
    QElapsedTimer timer;
    timer.start();
    printer.print(records, false);
    const double ms = timer.nsecsElapsed() / 1e6;
    // Gives -1 unless the printer reports success for as many labels as there are orders.
    return printer.totalSuccessCount() == seqIds.size() ? ms : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    // QApplication chooses its platform plugin when it is constructed, so the variable has to be
    // set earlier. A value from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTextStream out(stdout);
    QTemporaryDir dir;
    // The scheduler's socket lies in this folder, and Linux limits the path of a local socket to
    // about 108 bytes, so the name has to stay short.
    QTemporaryDir cupsFolder(QStringLiteral("/tmp/nqp-bench-cups-XXXXXX"));
    if (!dir.isValid() || !cupsFolder.isValid()) {
        out << "no temporary folder\n";
        return 1;
    }
    // The scheduler first: every CUPS client of the process talks to it.
    BenchScheduler cups;
    if (const QString why = cups.start(cupsFolder.path()); !why.isEmpty()) {
        out << "cannot start the scheduler: " << why << "\n";
        return 1;
    }
    // The place of -E matters: after -p it enables the queue and lets it accept jobs, before it
    // lpadmin would read it as a request for encryption. No driver is named, which makes the queue
    // raw.
    if (!cups.run("/usr/sbin/lpadmin", {"-p", kQueue, "-E", "-v", "file:///dev/null"})) {
        out << "cannot add the queue\n";
        return 1;
    }
    QApplication app(argc, argv);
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
        // Changes two values and keeps the rest of the configuration. toObject() returns a copy,
        // so the changed "public" object has to be inserted into root again.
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
        // Closing flushes the content to disk; load() opens the same path next and could otherwise
        // read an incomplete file.
        file.close();
        JsonConfig::instance()->load(configPath);
    }
    // The gateway has to know the same token that the program sends, so both sides are set before
    // the session is declared active.
    g_sessionToken = QStringLiteral("bench-token");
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

    // Times start far too high and keep their minimum, while the stall starts at zero and keeps
    // its maximum: speed is judged by the best round, smoothness by the worst.
    double bestRun = 1e300;
    double worstStall = 0;
    double bestLayout = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const RunFigures run = dialogRun(db, seqIds);
        // A folder of its own for the round, removed again below so that the PDFs do not pile up.
        const double layout =
            layoutRun(db, seqIds, dir.filePath(QStringLiteral("layout-%1").arg(round)));
        if (run.runMs < 0 || layout < 0) {
            out << "a run failed: " << run.failure << "\n";
            return 1;
        }
        out << QStringLiteral("  round %1: run %2 ms, longest stall %3 ms; drawn alone %4 ms\n")
                   .arg(round + 1)
                   .arg(run.runMs, 0, 'f', 1)
                   .arg(run.stallMs, 0, 'f', 1)
                   .arg(layout, 0, 'f', 1);
        // Shows the round at once instead of when the buffer fills.
        out.flush();
        bestRun = std::min(bestRun, run.runMs);
        worstStall = std::max(worstStall, run.stallMs);
        bestLayout = std::min(bestLayout, layout);
        QDir(dir.filePath(QStringLiteral("layout-%1").arg(round))).removeRecursively();
        // Cancels what is still queued, so one round's jobs do not run on into the next.
        cups.run("/usr/bin/cancel", {"-a", kQueue});
    }

    // Milliseconds to labels per second: a best run of 4,000 ms gives 200 / 4 = 50.
    const double runRate = kOrders / (bestRun / 1000);
    const double drawRate = kOrders / (bestLayout / 1000);
    out << QStringLiteral("%1 labels to a private scheduler's queue, best of %2 rounds\n")
               .arg(kOrders)
               .arg(kRounds);
    out << QStringLiteral("  drawn alone (same records into the PDF sink): %1 ms, %2 labels/s\n")
               .arg(bestLayout, 0, 'f', 1)
               .arg(drawRate, 0, 'f', 1);
    out << QStringLiteral("  print run through the job path: %1 ms, %2 labels/s\n")
               .arg(bestRun, 0, 'f', 1)
               .arg(runRate, 0, 'f', 1);
    out << QStringLiteral("longest stall of the window's thread: %1 ms (target 100 ms)\n")
               .arg(worstStall, 0, 'f', 1);
    // Both rates use the same number of labels, so this equals bestLayout / bestRun. A value of 1
    // would mean that the job path adds nothing to the drawing; 0.5 means that it takes twice as
    // long.
    out << QStringLiteral("ratio labels/s run / drawn alone: %1\n").arg(runRate / drawRate, 0, 'f', 2);
    return 0;
}
