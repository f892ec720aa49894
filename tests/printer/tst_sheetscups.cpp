/*
 * Prints one record in each of three layouts through a private print scheduler and inspects the
 * PDF that comes out of the queue. Each round prints, waits until the queue is empty and the new
 * file is there, reads the page size and count with pdfinfo, then renders the page at 203 dpi and
 * decodes its barcodes. The scheduler is started once and shared, and its output folder keeps
 * filling up, so the rounds must run one after another. A missing scheduler or tool skips the
 * test.
 */
#include "SheetFixture.h"
#include "TestSupport.h"
#include "support/CupsScheduler.h"

#include "common/GlobalData.h"
#include "main/CloudTemplates.h"
#include "platform/Clock.h"
#include "platform/PrinterStatusCups.h"
#include "printer/CCustorm210.h"
#include "printer/CPrinter.h"
#include "printer/CSecretA4.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace sheets;

// One sheet or label of each layout through a real print queue whose
// backend writes PDF: the page size the queue produced and the symbols on it.
class TestSheetsCups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sheetsThroughTheQueue();

private:
    CupsScheduler m_cups;
    // Reason to skip the queue test; empty means the scheduler is running. The initial text keeps
    // it from counting as started before start() has answered.
    QString m_cupsWhy = QStringLiteral("not started");
    ManualClock m_clock{QDateTime(QDate(2026, 12, 12), QTime(9, 5))};
};

void TestSheetsCups::initTestCase()
{
    Clock::install(&m_clock);
    // A scheduler that does not start is only noted here and leads to a skip later. Once it runs,
    // a queue that cannot be added is a failure.
    m_cupsWhy = m_cups.start();
    if (m_cupsWhy.isEmpty())
        QCOMPARE(m_cups.addQueue(QStringLiteral("nqp_sheets")), QString());
}

void TestSheetsCups::cleanupTestCase()
{
    m_cups.stop();
    Clock::install(nullptr);
    GlobalData::instance()->resetForTest();
}

void TestSheetsCups::sheetsThroughTheQueue()
{
    if (!m_cupsWhy.isEmpty())
        QSKIP(qPrintable(m_cupsWhy));
    if (!m_cups.writesPdf())
        QSKIP(qPrintable(m_cups.whyNoPdf()));
    for (const char *program : {"/usr/bin/pdfinfo", "/usr/bin/pdftocairo", "/usr/bin/zbarimg"}) {
        if (const QString why = BarcodeTools::missing(QString::fromLatin1(program)); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    TestAppDir app;
    QVERIFY(!writeTestConfig(app.path()).isEmpty());
    const QJsonObject son{{"itemId", "0105001"}, {"type", "text"}, {"left", "10"},
                          {"top", "30"},         {"width", "80"},  {"height", "10"}};
    // The parser takes JSON text, so the object is serialised first. The template is registered
    // before the loop, ahead of the custom 210 printer being made.
    CloudTemplates::parseCloudTemplate(
        QStringLiteral("wmz_210_son_bill_bill_01"),
        QString::fromUtf8(QJsonDocument(QJsonObject{{"fixedArea", QJsonArray{son}}}).toJson()));

    struct Layout
    {
        // A function and not a finished printer, so each printer is created in its own round and
        // freed at the end of it.
        std::function<ns_print::CBasePrinter *()> make;
        PrintRecord record;
        // Expected page size in points of 1/72 inch: 595 x 842 is A4, and 285.83 x 594.3 is about
        // 101 x 210 mm.
        QSizeF points;
        QList<QByteArray> symbols;
    };
    PrintRecord domestic = domesticRecord(QStringLiteral("KX1000000000001"));
    domestic.orderId = QStringLiteral("ORD-1");
    PrintRecord oversea = crossBorderRecord(QStringLiteral("KX7000000000017"));
    PrintRecord child = domesticRecord(QStringLiteral("KX2000000000001"));
    child.motherWaybillNo = QStringLiteral("KX1 000 000 000 011");
    const QList<Layout> layouts{
        {[] { return new ns_print::CSecretA4Printer(QStringLiteral("nqp_sheets")); }, domestic,
         QSizeF(595, 842), {"KX1000000000001", "ORD-1"}},
        {[] { return new ns_print::COverseaA4Printer(QStringLiteral("nqp_sheets")); }, oversea,
         QSizeF(595, 842), {"KX7000000000017"}},
        {[] { return new ns_print::CCustorm210Printer(QStringLiteral("nqp_sheets")); }, child,
         QSizeF(285.83, 594.3), {"KX2000000000001"}},
    };

    const QDir out(m_cups.outputFolder());
    for (int i = 0; i < layouts.size(); ++i) {
        std::unique_ptr<ns_print::CBasePrinter> printer(layouts[i].make());
        QVERIFY2(printer->device()->checkStatus(), qPrintable(printer->device()->errorText()));
        QList<PrintRecord> records{layouts[i].record};
        printer->print(records, false);
        // The printer is new in each round, so its count starts afresh and must be 1, not i + 1.
        QCOMPARE(printer->totalSuccessCount(), 1);

        // One job at a time, so each PDF is known by its order.
        CupsPrinterStatus cups;
        // Polled until true. A queue that cannot be opened just means another try, and the handle
        // is closed on each pass that opened one.
        auto finished = [&] {
            SpoolerHandle handle = 0;
            if (!cups.open(QStringLiteral("nqp_sheets"), &handle))
                return false;
            QVector<quint32> jobs;
            const bool idle = cups.jobStatuses(handle, 0, 10, &jobs) && jobs.isEmpty();
            cups.close(handle);
            // Both conditions are needed: an idle queue alone does not prove that the PDF was
            // written, and a file alone may still be growing. Earlier files stay, so round i
            // expects i + 1.
            return idle && out.entryList({QStringLiteral("*.pdf")}, QDir::Files).size() == i + 1;
        };
        QVERIFY2(QTest::qWaitFor(finished, kCupsWaitMs),
                 qPrintable(QString::fromLocal8Bit(BarcodeTools::run(
                     QStringLiteral("tail"),
                     {QStringLiteral("-20"), m_cups.path(QStringLiteral("log/error_log"))}))));
        // QDir::Time puts the newest file first, which is the one from this round.
        const QStringList pdfs = out.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        const QString pdf = out.filePath(pdfs.first());

        QString error;
        const QString info = QString::fromLocal8Bit(
            BarcodeTools::run(QStringLiteral("/usr/bin/pdfinfo"), {pdf}, &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QRegularExpressionMatch page =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
        QVERIFY2(page.hasMatch(), qPrintable(info));
        // The word boundary keeps 10 or 12 pages from passing as 1.
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
        // The queue's PostScript stage writes whole points.
        QVERIFY2(qAbs(page.captured(1).toDouble() - layouts[i].points.width()) < 1.0, qPrintable(info));
        // The tolerance accepts rounding in either direction: a height of 594.3 may come out as
        // 594 or 595.
        QVERIFY2(qAbs(page.captured(2).toDouble() - layouts[i].points.height()) < 1.0, qPrintable(info));

        const QString prefix = app.file(QStringLiteral("page%1").arg(i));
        // With -singlefile the tool adds no page number, so the result is exactly the prefix plus
        // .png.
        BarcodeTools::run(QStringLiteral("/usr/bin/pdftocairo"),
                          {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-png"),
                           QStringLiteral("-singlefile"), pdf, prefix},
                          &error);
        const QImage image(prefix + QStringLiteral(".png"));
        QVERIFY2(!image.isNull(), qPrintable(error));
        QCOMPARE(decodeAll(image, QStringLiteral("code128")), layouts[i].symbols);
    }
}

NQP_TEST_MAIN(TestSheetsCups)
#include "tst_sheetscups.moc"
