// Reads and writes a table of 10,000 rows x 57 text cells as .xlsx and .xls
// through libxl_controller, against Python's openpyxl (write-only and
// read-only) and xlwt / xlrd on the same table and the same files, and prints
// the best of several rounds of each and their ratios (our time over the
// peer's: below 1 means ours is faster).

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
    return ok ? 0 : 1;
}
