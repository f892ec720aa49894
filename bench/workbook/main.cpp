// Reads and writes a table of 10,000 rows x 57 text cells as .xlsx and .xls
// through libxl_controller, against Python's openpyxl (write-only and
// read-only) and xlwt / xlrd on the same table and the same files, and prints
// the best of several rounds of each and their ratios (our time over the
// peer's: below 1 means ours is faster).
//
// Then the cold reads: one import is the first read in a fresh process. A
// 10,000-row x 17-column order table (texts and numbers, as a clerk's import
// file holds them) is read once in each of several fresh processes, by us
// (this program started again with --cold-read) and by the peers (their module
// imported before the clock starts); the best of each and the ratio.

#include "common/WorkbookSheet.h"
#include "common/XlsWriter.h"
#include "common/XlsxWriter.h"
#include "common/libxl_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 57;
constexpr int kRounds = 3;
constexpr int kColdRows = 10000;
constexpr int kColdColumns = 17;
constexpr int kColdProcesses = 9;

const QString kPython = QStringLiteral("/usr/bin/python3");

// The same texts as peer.py: unique waybill numbers, repeated names and
// addresses, short numbers as text.
QString text(int r, int c)
{
    switch (c % 4) {
    case 0:
        return QStringLiteral("KX%1").arg(r * 57 + c, 10, 10, QLatin1Char('0'));
    case 1:
        return QStringLiteral("收件人%1").arg(r % 500);
    case 2:
        return QStringLiteral("广东省深圳市南山区科技园路%1号").arg(r % 1000);
    default:
        return QStringLiteral("%1.%2").arg(r % 100).arg(c, 2, 10, QLatin1Char('0'));
    }
}

// One cell of the order table: waybill numbers, names, addresses and goods as
// texts; phone numbers, counts, weights, amounts and dates as numbers.
WorkbookCell orderCell(int r, int c)
{
    switch (c) {
    case 0: return WorkbookCell::ofText(QStringLiteral("KX%1").arg(r, 10, 10, QLatin1Char('0')));
    case 1: return WorkbookCell::ofText(QStringLiteral("寄件人%1").arg(r % 300));
    case 2: return WorkbookCell::ofNumber(13800000000.0 + r % 5000);
    case 3: return WorkbookCell::ofText(QStringLiteral("北京市朝阳区建国路%1号").arg(r % 700));
    case 4: return WorkbookCell::ofText(QStringLiteral("收件人%1").arg(r % 2000));
    case 5: return WorkbookCell::ofNumber(13900000000.0 + r * 7);
    case 6: return WorkbookCell::ofText(QStringLiteral("广东省"));
    case 7: return WorkbookCell::ofText(QStringLiteral("深圳市"));
    case 8: return WorkbookCell::ofText(QStringLiteral("南山区"));
    case 9: return WorkbookCell::ofText(QStringLiteral("科技园路%1号%2室").arg(r % 1000).arg(r % 37));
    case 10: return WorkbookCell::ofText(QStringLiteral("文件"));
    case 11: return WorkbookCell::ofNumber(1 + r % 3);
    case 12: return WorkbookCell::ofNumber(0.5 + (r % 40) * 0.25);
    case 13: return WorkbookCell::ofNumber((r % 10) * 100);
    case 14: return WorkbookCell::ofNumber(r % 5 ? 0.0 : 199.9);
    case 15: return WorkbookCell::ofText(r % 4 ? QString() : QStringLiteral("请电话联系"));
    default: return WorkbookCell::ofNumber(46086 + r % 30);
    }
}

struct Timing
{
    double seconds = -1;
    qint64 cells = 0;
};

// The peer's best time and the cells it wrote or read.
Timing peer(const QStringList &arguments, QTextStream &out)
{
    QProcess p;
    p.start(kPython,
            QStringList{QStringLiteral(NQP_SOURCE_DIR "/bench/workbook/peer.py")} + arguments);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        out << "the peer failed: " << p.readAllStandardError() << "\n";
        return {};
    }
    const QList<QByteArray> words = p.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 2)
        return {};
    return {words.at(0).toDouble(), words.at(1).toLongLong()};
}

Timing ourWrite(const QString &path, const QList<QVariantList> &rows)
{
    Timing best;
    for (int round = 0; round < kRounds; ++round) {
        QFile::remove(path);
        QElapsedTimer timer;
        timer.start();
        if (!libxl_controller::exportRows(path, 0, 0, rows, true))
            return {};
        const double seconds = timer.nsecsElapsed() / 1e9;
        best.seconds = best.seconds < 0 ? seconds : std::min(best.seconds, seconds);
    }
    best.cells = qint64(rows.size()) * rows.first().size();
    return best;
}

Timing ourRead(const QString &path, const QList<QVariantList> &expected)
{
    Timing best;
    for (int round = 0; round < kRounds; ++round) {
        QList<QVariantList> rows;
        QElapsedTimer timer;
        timer.start();
        if (!libxl_controller::importRows(path, rows))
            return {};
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (rows != expected)
            return {};
        best.seconds = best.seconds < 0 ? seconds : std::min(best.seconds, seconds);
        best.cells = 0;
        for (const QVariantList &row : qAsConst(rows))
            best.cells += row.size();
    }
    return best;
}

bool report(QTextStream &out, const QString &what, const QString &peerName, const Timing &ours,
            const Timing &theirs)
{
    if (ours.seconds <= 0 || theirs.seconds <= 0 || ours.cells != theirs.cells) {
        out << what << ": failed (ours " << ours.cells << " cells, " << peerName << " "
            << theirs.cells << " cells)\n";
        return false;
    }
    out << QStringLiteral("%1: ours %2 s, %3 %4 s\n")
               .arg(what)
               .arg(ours.seconds, 0, 'f', 3)
               .arg(peerName)
               .arg(theirs.seconds, 0, 'f', 3);
    out << QStringLiteral("  ratio %1 ours/%2: %3 (time; below 1 is faster)\n")
               .arg(what, peerName)
               .arg(ours.seconds / theirs.seconds, 0, 'f', 2);
    out.flush();
    return true;
}

// The best of several fresh processes, each printing "<seconds> <cells>".
Timing coldBest(const QString &program, const QStringList &arguments, QTextStream &out)
{
    Timing best;
    for (int i = 0; i < kColdProcesses; ++i) {
        QProcess p;
        p.start(program, arguments);
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit
            || p.exitCode() != 0) {
            out << "a cold read failed: " << p.readAllStandardError() << "\n";
            return {};
        }
        const QList<QByteArray> words = p.readAllStandardOutput().trimmed().split(' ');
        if (words.size() != 2)
            return {};
        const double seconds = words.at(0).toDouble();
        best.seconds = best.seconds < 0 ? seconds : std::min(best.seconds, seconds);
        best.cells = words.at(1).toLongLong();
    }
    return best;
}

// One read in this fresh process: "<seconds> <cells>".
int coldRead(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QList<QVariantList> rows;
    if (!libxl_controller::importRows(path, rows))
        return 1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    qint64 cells = 0;
    for (const QVariantList &row : qAsConst(rows))
        cells += row.size();
    QTextStream(stdout) << QString::number(seconds, 'f', 6) << " " << cells << "\n";
    return 0;
}

// The order table written as .xlsx (shared texts, as spreadsheet programs
// write them) and as .xls.
bool writeOrderBooks(const QString &xlsx, const QString &xls)
{
    WorkbookSheet sheet;
    for (int r = 0; r < kColdRows; ++r) {
        for (int c = 0; c < kColdColumns; ++c)
            sheet.setCell(r, c, orderCell(r, c));
    }
    return XlsxWriter().write(sheet, xlsx) && XlsWriter().write(sheet, xls);
}

// The export's log lines would drown the figures.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        QTextStream(stderr) << message << "\n";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    if (argc == 3 && QByteArray(argv[1]) == "--cold-read")
        return coldRead(QString::fromLocal8Bit(argv[2]));
    // --write-orders <folder>: the order table's files, to profile a read.
    if (argc == 3 && QByteArray(argv[1]) == "--write-orders") {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        return writeOrderBooks(folder + QStringLiteral("/orders.xlsx"),
                               folder + QStringLiteral("/orders.xls"))
                   ? 0
                   : 1;
    }
    // --cold: the cold reads only.
    const bool coldOnly = argc == 2 && QByteArray(argv[1]) == "--cold";
    QTextStream out(stdout);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        out << "no temporary folder\n";
        return 1;
    }
    QList<QVariantList> rows;
    rows.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        QVariantList row;
        row.reserve(kColumns);
        for (int c = 0; c < kColumns; ++c)
            row << text(r, c);
        rows << row;
    }
    out << QStringLiteral("%1 rows x %2 text cells, best of %3 rounds each\n")
               .arg(kRows)
               .arg(kColumns)
               .arg(kRounds);
    out.flush();

    const QString rounds = QString::number(kRounds);
    bool ok = true;
    for (const QString &kind : {QStringLiteral("xlsx"), QStringLiteral("xls")}) {
        if (coldOnly)
            break;
        const bool xml = kind == QLatin1String("xlsx");
        const QString ours = dir.filePath(QStringLiteral("ours.") + kind);
        const QString theirs = dir.filePath(QStringLiteral("peer.") + kind);
        const QString writer = xml ? QStringLiteral("openpyxl-write-only") : QStringLiteral("xlwt");
        const QString reader = xml ? QStringLiteral("openpyxl-read-only") : QStringLiteral("xlrd");
        ok &= report(out, QStringLiteral("write .") + kind, writer, ourWrite(ours, rows),
                     peer({QStringLiteral("write-") + kind, theirs, QString::number(kRows),
                           QString::number(kColumns), rounds},
                          out));
        // Both read the file we wrote.
        ok &= report(out, QStringLiteral("read .") + kind, reader, ourRead(ours, rows),
                     peer({QStringLiteral("read-") + kind, ours, rounds}, out));
    }

    const QString coldXlsx = dir.filePath(QStringLiteral("orders.xlsx"));
    const QString coldXls = dir.filePath(QStringLiteral("orders.xls"));
    if (!writeOrderBooks(coldXlsx, coldXls)) {
        out << "cannot write the order table\n";
        return 1;
    }
    out << QStringLiteral("\ncold reads: %1 rows x %2 columns, first read in a fresh process, "
                          "best of %3 processes\n")
               .arg(kColdRows)
               .arg(kColdColumns)
               .arg(kColdProcesses);
    const QString self = QCoreApplication::applicationFilePath();
    const QString script = QStringLiteral(NQP_SOURCE_DIR "/bench/workbook/peer.py");
    ok &= report(out, QStringLiteral("cold read .xlsx"), QStringLiteral("openpyxl-read-only"),
                 coldBest(self, {QStringLiteral("--cold-read"), coldXlsx}, out),
                 coldBest(kPython, {script, QStringLiteral("cold-xlsx"), coldXlsx}, out));
    ok &= report(out, QStringLiteral("cold read .xls"), QStringLiteral("xlrd"),
                 coldBest(self, {QStringLiteral("--cold-read"), coldXls}, out),
                 coldBest(kPython, {script, QStringLiteral("cold-xls"), coldXls}, out));
    return ok ? 0 : 1;
}
