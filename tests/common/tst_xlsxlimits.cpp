// Hostile order workbooks: small packages whose sheet or shared texts unzip
// to up to a gibibyte of blanks, in one cell, one row, before the first row,
// after the last, with true and with false sizes in the zip. The row stream
// of the import refuses each at once, says which limit it went past, and
// takes neither much time nor much room; the sheet read whole refuses them
// too. Rows that keep within the limits are read as before, however many.

#include "TestSupport.h"
#include "WaitBounds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "common/ImportRowStream.h"
#include "common/WorkbookLimits.h"
#include "common/XlsxReader.h"

Q_DECLARE_METATYPE(WorkbookLimitHit::Kind)

namespace {

// Writes a package (tests/common/data/hostile_package.py).
bool writeHostile(const QString &file, const QString &kind, qint64 size, bool lie = false)
{
    QProcess process;
    QStringList arguments{testDataPath(QStringLiteral("hostile_package.py")), file, kind,
                          QString::number(size)};
    if (lie)
        arguments << QStringLiteral("lie");
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << process.readAllStandardError();
        return false;
    }
    return true;
}

// The peak of the resident set since the last reset, in bytes.
qint64 peakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

constexpr qint64 kMiB = qint64(1) << 20;
constexpr qint64 kGiB = qint64(1) << 30;

} // namespace

class TestXlsxLimits : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void hostileRefusedFast_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("lie");
        QTest::addColumn<WorkbookLimitHit::Kind>("limit");
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("cell");
        const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
        const QString shared = QStringLiteral("xl/sharedStrings.xml");
        // As the issue had it: refused on the size the zip gives.
        QTest::newRow("1 GiB of blanks in one cell")
            << "blank_cell" << kGiB << false << WorkbookLimitHit::Part << sheet << 0 << "";
        // The zip's sizes are what is unzipped: a part that holds more is
        // cut short, and refused as damaged.
        QTest::newRow("1 GiB of blanks in one cell, sizes lie")
            << "blank_cell" << kGiB << true << WorkbookLimitHit::None << "" << 0 << "";
        QTest::newRow("64 MiB cell")
            << "blank_cell" << 64 * kMiB << false << WorkbookLimitHit::Row << sheet << 1 << "";
        QTest::newRow("8 MiB cell")
            << "blank_cell" << 8 * kMiB << false << WorkbookLimitHit::Cell << sheet << 1 << "A1";
        QTest::newRow("cell one character past")
            << "blank_cell" << qint64(WorkbookLimits::kCellCharacters + 1) << false
            << WorkbookLimitHit::Cell << sheet << 1 << "A1";
        QTest::newRow("64 MiB before a number")
            << "blank_number" << 64 * kMiB << false << WorkbookLimitHit::Row << sheet << 1 << "";
        QTest::newRow("8 MiB before a number")
            << "blank_number" << 8 * kMiB << false << WorkbookLimitHit::Cell << sheet << 1 << "A1";
        QTest::newRow("64 MiB before the first row")
            << "blank_head" << 64 * kMiB << false << WorkbookLimitHit::Row << sheet << 1 << "";
        QTest::newRow("64 MiB after the last row")
            << "blank_tail" << 64 * kMiB << false << WorkbookLimitHit::Row << sheet << 4 << "";
        QTest::newRow("600 MiB shared text")
            << "shared_text" << 600 * kMiB << false << WorkbookLimitHit::Part << shared << 0 << "";
        QTest::newRow("600 MiB shared text, sizes lie")
            << "shared_text" << 600 * kMiB << true << WorkbookLimitHit::None << "" << 0 << "";
        QTest::newRow("24 MiB shared text")
            << "shared_text" << 24 * kMiB << false << WorkbookLimitHit::Cell << shared << 0 << "#1";
        QTest::newRow("shared text one character past")
            << "shared_text" << qint64(WorkbookLimits::kCellCharacters + 1) << false
            << WorkbookLimitHit::Cell << shared << 0 << "#1";
        QTest::newRow("600 MiB of shared texts")
            << "shared_many" << 600 * kMiB << false << WorkbookLimitHit::Part << shared << 0 << "";
        QTest::newRow("claims A1:XFD1048576")
            << "wide_range" << qint64(0) << false << WorkbookLimitHit::Count << sheet << 0 << "";
        QTest::newRow("a cell at XFD1048576")
            << "far_corner" << qint64(0) << false << WorkbookLimitHit::Count << sheet << 0 << "";
    }

    // Each refused within a second and a little room, with the limit that was
    // hit (the time bound leaves a loaded machine room: it catches a read
    // that takes time in step with what the part unzips to, not a slow one).
    void hostileRefusedFast()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        QFETCH(bool, lie);
        QFETCH(WorkbookLimitHit::Kind, limit);
        QFETCH(QString, part);
        QFETCH(int, row);
        QFETCH(QString, cell);
        const QString file = path(QStringLiteral("%1_%2_%3.xlsx").arg(kind).arg(size).arg(lie));
        QVERIFY(writeHostile(file, kind, size, lie));
        QVERIFY(QFile(file).size() < 4 * kMiB);

        // A loaded machine's slowness, measured in this run.
        const qint64 pace = WaitBounds::unzipPaceMs();
        QVERIFY(pace > 0);
        const qint64 bound =
            qMax(WaitBounds::idleScaled(15000, WaitBounds::idleLoopGapMs()), 60 * pace);
        resetPeakResident();
        const qint64 before = peakResident();
        QElapsedTimer timer;
        timer.start();
        ImportRowStream stream;
        int rows = 0;
        const bool ok = stream.read(file, [&](QVariantList &, double) {
            ++rows;
            return true;
        });
        const qint64 elapsed = timer.elapsed();
        const qint64 grown = peakResident() - before;
        qInfo("%s: %lld ms, %lld MiB", QTest::currentDataTag(), elapsed, grown / kMiB);
        QVERIFY(!ok);
        const WorkbookLimitHit hit = stream.limitHit();
        QVERIFY2(hit.kind == limit, qPrintable(stream.errorString()));
        QCOMPARE(hit.part, part);
        QCOMPARE(hit.row, row);
        QCOMPARE(hit.cell, cell);
        QVERIFY2(elapsed < bound, qPrintable(QStringLiteral("%1 of %2 ms (unzipping 64 MiB: %3 ms)")
                                                 .arg(elapsed)
                                                 .arg(bound)
                                                 .arg(pace)));
        QVERIFY2(grown < 200 * kMiB, qPrintable(QString::number(grown)));

        // The sheet read whole is refused too, on its own limits.
        QFile device(file);
        QVERIFY(device.open(QIODevice::ReadOnly));
        XlsxReader whole;
        QList<QVariantList> table;
        timer.restart();
        if (kind == QLatin1String("blank_head") || kind == QLatin1String("blank_tail")) {
            // Blanks between the elements are no cell: within its part limit
            // the whole part is read.
            QVERIFY2(whole.readTable(&device, &table), qPrintable(whole.errorString()));
            QCOMPARE(table.size(), kind == QLatin1String("blank_tail") ? 4 : 1);
        } else {
            QVERIFY(!whole.readTable(&device, &table));
            QCOMPARE(whole.limitHit().isSet(), limit != WorkbookLimitHit::None);
        }
        QVERIFY2(timer.elapsed() < bound,
                 qPrintable(QStringLiteral("%1 of %2 ms").arg(timer.elapsed()).arg(bound)));
    }

    // More shared texts than the reader keeps (a low count here, so that the
    // test stays quick) are refused with that count.
    void sharedTextCount()
    {
        const QString file = path(QStringLiteral("many_texts.xlsx"));
        QVERIFY(writeHostile(file, QStringLiteral("shared_many"), 100000));
        QFile device(file);
        QVERIFY(device.open(QIODevice::ReadOnly));
        XlsxReader reader(XlsxReader::kDefaultPartLimit, 1000);
        QVERIFY(!reader.streamRows(&device, [](QVariantList &, double) { return true; }));
        QCOMPARE(reader.limitHit().kind, WorkbookLimitHit::Count);
        QCOMPARE(reader.limitHit().part, QStringLiteral("xl/sharedStrings.xml"));
        QCOMPARE(reader.limitHit().limit, qint64(1000));
        XlsxReader enough(XlsxReader::kDefaultPartLimit, 100000);
        int rows = 0;
        QVERIFY2(enough.streamRows(&device,
                                   [&](QVariantList &, double) {
                                       ++rows;
                                       return true;
                                   }),
                 qPrintable(enough.errorString()));
        QCOMPARE(rows, 2);
    }

    // A binary workbook holds no more than it takes on disk; one whose two
    // cells span all its rows and columns is refused at once as well.
    void hostileXlsRefusedFast()
    {
        const QString file = path(QStringLiteral("corners.xls"));
        QProcess process;
        process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral("import sys, xlwt\n"
                                      "book = xlwt.Workbook()\n"
                                      "sheet = book.add_sheet('S')\n"
                                      "sheet.write(0, 0, 'x')\n"
                                      "sheet.write(65535, 255, 1)\n"
                                      "book.save(sys.argv[1])\n"),
                       file});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const qint64 pace = WaitBounds::unzipPaceMs();
        QVERIFY(pace > 0);
        const qint64 bound =
            qMax(WaitBounds::idleScaled(5000, WaitBounds::idleLoopGapMs()), 20 * pace);
        QElapsedTimer timer;
        timer.start();
        ImportRowStream stream;
        int rows = 0;
        QVERIFY(!stream.read(file, [&](QVariantList &, double) {
            ++rows;
            return true;
        }));
        QCOMPARE(rows, 0);
        QVERIFY2(stream.errorString().contains(QLatin1String("too large")),
                 qPrintable(stream.errorString()));
        QVERIFY2(timer.elapsed() < bound,
                 qPrintable(QStringLiteral("%1 of %2 ms").arg(timer.elapsed()).arg(bound)));
    }

    // Within the limits: a cell of the largest text, and a sheet of many
    // short rows (a row larger than a slice of the reader but within the row
    // limit, among them) are read whole.
    void withinLimitsRead()
    {
        const QString longest = path(QStringLiteral("longest.xlsx"));
        QVERIFY(
            writeHostile(longest, QStringLiteral("blank_cell"), WorkbookLimits::kCellCharacters));
        QList<QVariantList> rows;
        ImportRowStream stream;
        QVERIFY2(stream.read(longest,
                             [&](QVariantList &row, double) {
                                 rows << row;
                                 return true;
                             }),
                 qPrintable(stream.errorString()));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().first().toString().size(), WorkbookLimits::kCellCharacters);

        const QString many = path(QStringLiteral("many.xlsx"));
        const qint64 bytes = 8 * kMiB; // 322,639 rows
        QVERIFY(writeHostile(many, QStringLiteral("many_rows"), bytes));
        int count = 0;
        double last = 0;
        QElapsedTimer timer;
        timer.start();
        QVERIFY2(stream.read(many,
                             [&](QVariantList &row, double position) {
                                 if (count > 0 && (row.size() != 1 || row.first().toDouble() != 1))
                                     return false;
                                 ++count;
                                 last = position;
                                 return true;
                             }),
                 qPrintable(stream.errorString()));
        QCOMPARE(count, int(1 + bytes / 26));
        QCOMPARE(last, 1.0);
        qInfo("%d rows in %lld ms", count, timer.elapsed());
    }

    // Rows of some megabytes, longer than the reader's slices, still within
    // the row limit: the time to find them follows the part's size.
    void longRowsWithinLimit()
    {
        const QString file = path(QStringLiteral("long_rows.xlsx"));
        QVERIFY(writeHostile(file, QStringLiteral("blank_tail"), 12 * kMiB));
        int count = 0;
        ImportRowStream stream;
        QVERIFY2(stream.read(file,
                             [&](QVariantList &, double) {
                                 ++count;
                                 return true;
                             }),
                 qPrintable(stream.errorString()));
        QCOMPARE(count, 4);
    }
};

NQP_TEST_MAIN(TestXlsxLimits)
#include "tst_xlsxlimits.moc"
