#include "LabelFixture.h"
#include "TestSupport.h"
#include "support/CupsScheduler.h"

#include "platform/Clock.h"
#include "platform/PrinterStatusCups.h"
#include "printer/CPrinter.h"
#include "printer/PrintJobFolder.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

// One label of each size through a real print queue whose backend writes
// PDF: the page size the queue produced and the symbols on it.
class TestLabelCups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void labelsThroughTheQueue();
    void jobFileInThePrivateFolder();

private:
    CupsScheduler m_cups;
    QString m_cupsWhy = QStringLiteral("not started");
    ManualClock m_clock{QDateTime(QDate(2026, 12, 12), QTime(9, 5))};
};

void TestLabelCups::initTestCase()
{
    Clock::install(&m_clock);
    m_cupsWhy = m_cups.start();
    if (m_cupsWhy.isEmpty())
        QCOMPARE(m_cups.addQueue(QStringLiteral("nqp_labels")), QString());
}

void TestLabelCups::cleanupTestCase()
{
    m_cups.stop();
    Clock::install(nullptr);
}

void TestLabelCups::labelsThroughTheQueue()
{
    if (!m_cupsWhy.isEmpty())
        QSKIP(qPrintable(m_cupsWhy));
    if (!m_cups.writesPdf())
        QSKIP(qPrintable(m_cups.whyNoPdf()));
    for (const char *program : {"/usr/bin/pdfinfo", "/usr/bin/pdftoppm", "/usr/bin/zbarimg"}) {
        if (const QString why = BarcodeTools::missing(QString::fromLatin1(program)); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    TestAppDir app;
    QVERIFY(!writeTestConfig(app.path()).isEmpty());

    const QDir out(m_cups.outputFolder());
    const QList<LabelSize> sizes{LabelSize::L150, LabelSize::L180, LabelSize::L210};
    for (int i = 0; i < sizes.size(); ++i) {
        auto printer = makeLabelPrinter(sizes[i], QStringLiteral("nqp_labels"));
        QVERIFY2(printer->device()->checkStatus(), qPrintable(printer->device()->errorText()));
        QList<PrintRecord> records{fullRecord()};
        printer->print(records, false);
        QCOMPARE(printer->printCounts.value(0), (QVector<int>{1, 1}));

        // One job at a time, so each PDF is known by its order.
        CupsPrinterStatus cups;
        auto finished = [&] {
            SpoolerHandle handle = 0;
            if (!cups.open(QStringLiteral("nqp_labels"), &handle))
                return false;
            QVector<quint32> jobs;
            const bool idle = cups.jobStatuses(handle, 0, 10, &jobs) && jobs.isEmpty();
            cups.close(handle);
            return idle && out.entryList({QStringLiteral("*.pdf")}, QDir::Files).size() == i + 1;
        };
        QVERIFY2(QTest::qWaitFor(finished, kCupsWaitMs),
                 qPrintable(QString::fromLocal8Bit(BarcodeTools::run(
                     QStringLiteral("tail"),
                     {QStringLiteral("-20"), m_cups.path(QStringLiteral("log/error_log"))}))));
    }

    const QStringList pdfs = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QCOMPARE(pdfs.size(), 3);
    for (const QString &name : pdfs) {
        const QString pdf = out.filePath(name);
        QString error;
        const QString info = QString::fromLocal8Bit(
            BarcodeTools::run(QStringLiteral("/usr/bin/pdfinfo"), {pdf}, &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QRegularExpressionMatch page =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
                .match(info);
        QVERIFY2(page.hasMatch(), qPrintable(info));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
        // The queue's PostScript stage writes whole points: find the size by height.
        const double height = page.captured(2).toDouble();
        LabelSize size = LabelSize::L150;
        bool known = false;
        for (LabelSize candidate : {LabelSize::L150, LabelSize::L180, LabelSize::L210}) {
            const QSizeF points = ns_print::labelGeometry(candidate).pagePoints;
            if (qAbs(height - points.height()) < 1.0
                && qAbs(page.captured(1).toDouble() - points.width()) < 1.0) {
                size = candidate;
                known = true;
            }
        }
        QVERIFY2(known, qPrintable(info));

        // The queue's printer prints at its driver's default resolution.
        const int dpi = int(CupsPrinterStatus().dotsPerInch(QStringLiteral("nqp_labels")));
        QCOMPARE(dpi, 300);
        const QList<QImage> pages = pdfPages(pdf, app.file(QStringLiteral("pages")), &error, dpi);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(pages.size(), 1);
        const PrintRecord r = fullRecord();
        for (const Symbol &symbol : symbolsOf(size, r))
            QCOMPARE(readSymbol(pages[0], symbol, QTransform()), symbol.text);
    }
}

// The file a job is spooled from while its label is drawn lives in the
// application's own folder for print jobs, which the start empties of what a
// program that died during a job left behind.
void TestLabelCups::jobFileInThePrivateFolder()
{
    if (!m_cupsWhy.isEmpty())
        QSKIP(qPrintable(m_cupsWhy));
    TestAppDir app;
    QVERIFY(!writeTestConfig(app.path()).isEmpty());
    const QString folder = PrintJobFolder::path(app.path());
    // A label left by an earlier run that ended during its job.
    const QString left = app.write(QStringLiteral("printjobs/0a1b2c3d4e5f"), "%PDF-1.4 李四");
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    QVERIFY(PrintJobFolder::prepare(app.path()));
    QVERIFY(!QFileInfo::exists(left));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QFile::permissions(folder)
                 & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther
                    | QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions());

    auto printer = makeLabelPrinter(LabelSize::L150, QStringLiteral("nqp_labels"));
    QStringList whileDrawing;
    const CPrinter::JobResult result = printer->device()->printJob([&](QPainter *painter) {
        whileDrawing = QDir(folder).entryList(QDir::Files);
        ns_print::paintLabel(painter, fullRecord(), false,
                             ns_print::labelGeometry(LabelSize::L150));
    });
    const QStringList afterwards = QDir(folder).entryList(QDir::Files);
    if (tmpBefore.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpBefore);
    QVERIFY(result == CPrinter::JobResult::Printed);
    QCOMPARE(whileDrawing.size(), 1); // the job's own file, here while it is drawn
    QVERIFY(afterwards.isEmpty());    // and gone once the queue has it
}

NQP_TEST_MAIN(TestLabelCups)
#include "tst_labelcups.moc"
