/*
 * Runs whole print jobs through the three sheet printers and checks what reaches the print system:
 * how many jobs, on which page size, with which barcodes, and how the printer counted them. A
 * PrintJobSink set as the default in init catches the jobs, so print can be called without a real
 * queue; a test reads the sink's job list and the printer's own counters afterwards. The last test
 * takes its printer off the sink and uses a fake spooler, to compare the jobs announced while
 * printing with those named in each label's result. The state is global, so init and cleanup reset
 * it around every row.
 */
#include "SheetFixture.h"
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "main/CloudTemplates.h"
#include "printer/CCustorm210.h"
#include "printer/CPrinter.h"
#include "printer/CSecretA4.h"
#include "platform/PrinterStatusFake.h"
#include "printer/PrintJobFolder.h"
#include "printer/PrintJobSink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QTest>

#include <memory>

using namespace sheets;
using ns_print::CBasePrinter;
using ns_print::CCustorm210Printer;
using ns_print::COverseaA4Printer;
using ns_print::CSecretA4Printer;

namespace {

// Attempts and successes per kind 0..3.
using Counts = QList<QList<int>>;

// Brings the counters into a fixed shape of four pairs. A kind the printer never recorded gives 0
// and 0 instead of being absent, so an expected value can be written out in full and an unexpected
// kind shows up.
Counts countsOf(const CBasePrinter &printer)
{
    Counts counts;
    for (int kind = 0; kind <= 3; ++kind)
        counts << QList<int>{printer.printCounts.value(kind).value(0),
                             printer.printCounts.value(kind).value(1)};
    return counts;
}

// Numbers run from KX1000000000001 and order ids from ORD-1, so the barcodes on a sheet tell which
// records it carries.
QList<PrintRecord> domesticRecords(int count, bool hideStub)
{
    QList<PrintRecord> records;
    for (int i = 0; i < count; ++i) {
        PrintRecord r = domesticRecord(QStringLiteral("KX10000000000%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        r.hideStub = hideStub;
        r.orderId = QStringLiteral("ORD-%1").arg(i + 1);
        records << r;
    }
    return records;
}

QStringList unspaced(const QVector<QString> &numbers)
{
    QStringList list;
    // Takes each number by value, because remove changes the string in place.
    for (QString number : numbers)
        list << number.remove(QLatin1Char(' '));
    return list;
}

// The size comes back as a fraction of millimetres, so callers round it before comparing.
QSizeF pageMm(const PrintJobSink::Job &job)
{
    return job.layout.fullRect(QPageLayout::Millimeter).size();
}

// One element a page, enough to tell the custom pages apart.
void loadCustomTemplates()
{
    // Both elements are of type text; the second is the one the tests later read back as a
    // barcode. The id of the first is what distinguishes the mother pages from the son pages.
    auto layout = [](const QString &id) {
        const QJsonObject element{{"itemId", id}, {"type", "text"}, {"left", "10"},
                                  {"top", "10"},  {"width", "40"},  {"height", "5"}};
        const QJsonObject barcode{{"itemId", "0105001"}, {"type", "text"}, {"left", "10"},
                                  {"top", "30"},         {"width", "80"},  {"height", "10"}};
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{"fixedArea", QJsonArray{element, barcode}}}).toJson());
    };
    // Two mother templates and one son template are registered, under the names the printer looks
    // up. Without them it still prints, but blank, as custom210MissingTemplatePrintsEmptyPages
    // shows. That test runs after this one was used, so templates registered here must not outlive
    // the reset between rows.
    CloudTemplates::parseCloudTemplate(QStringLiteral("wmz_210_mother_bill_01"),
                                       layout(QStringLiteral("0101007")));
    CloudTemplates::parseCloudTemplate(QStringLiteral("wmz_210_mother_bill_02"),
                                       layout(QStringLiteral("0101007")));
    CloudTemplates::parseCloudTemplate(QStringLiteral("wmz_210_son_bill_bill_01"),
                                       layout(QStringLiteral("0101009")));
}

// A main waybill with a chosen number of goods lines and child waybills, the two things that
// decide how many pages it takes.
PrintRecord customMain(int goodsLines, int children)
{
    PrintRecord r = domesticRecord(QStringLiteral("KX1000000000011"));
    QStringList goods;
    for (int i = 0; i < goodsLines; ++i)
        goods << QStringLiteral("药品%1").arg(i + 1);
    // The goods lines are separated by the full-width semicolon, not by the comma used for the
    // waybill numbers below.
    r.itemName = goods.join(QStringLiteral("；"));
    // The record's own number comes first in the list and is no child: 25 children make 26
    // entries, from C00001 to C00025 after the main number.
    QStringList numbers{QStringLiteral("KX1000000000011")};
    for (int i = 1; i <= children; ++i)
        numbers << QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
    r.allWaybillNos = numbers.join(QLatin1Char(','));
    return r;
}

} // namespace

class TestSheetsJobs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void domesticSheets_data();
    void domesticSheets();
    void domesticSheetDecodes();
    void crossBorderOnDomesticSheet_data();
    void crossBorderOnDomesticSheet();
    void overseaSheets_data();
    void overseaSheets();
    void custom210Pages_data();
    void custom210Pages();
    void custom210MissingTemplatePrintsEmptyPages();
    void jobsToldAsTheyGo_data();
    void jobsToldAsTheyGo();

private:
    // Declared before the sink, which writes into a folder inside it; members are destroyed in
    // reverse, so the folder would go last even without cleanup.
    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<PrintJobSink> m_sink;
};

// Qt Test calls this before every data row. Each row thus gets a fresh folder, an empty job list
// and both output switches off; a test that needs images or PDFs turns them on itself.
void TestSheetsJobs::init()
{
    GlobalData::instance()->resetForTest();
    m_dir.reset(new TestAppDir);
    m_sink.reset(new PrintJobSink(m_dir->file(QStringLiteral("jobs"))));
    m_sink->writePdf = false;
    m_sink->renderImages = false;
    // CPrinter gets a plain pointer while the ownership stays with m_sink. It has to be set before
    // a test creates its printer.
    CPrinter::setDefaultSink(m_sink.get());
}

void TestSheetsJobs::cleanup()
{
    // Taken back before the sink is deleted, so that no pointer to a dead sink stays behind. The
    // folder is removed last.
    CPrinter::setDefaultSink(nullptr);
    m_sink.reset();
    m_dir.reset();
    GlobalData::instance()->resetForTest();
}

void TestSheetsJobs::domesticSheets_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("hideStub");
    QTest::addColumn<int>("sheets");
    // With a stub a waybill fills the sheet; without one two records share it, so 3 records need
    // (3 + 1) / 2 = 2 sheets.
    QTest::newRow("stub, 3 records") << 3 << false << 3;
    QTest::newRow("stub, 4 records") << 4 << false << 4;
    QTest::newRow("no stub, 3 records: last lower half empty") << 3 << true << 2;
    QTest::newRow("no stub, 4 records: two a sheet") << 4 << true << 2;
}

void TestSheetsJobs::domesticSheets()
{
    QFETCH(int, records);
    QFETCH(bool, hideStub);
    QFETCH(int, sheets);
    CSecretA4Printer printer(QStringLiteral("sheet printer"));
    QList<PrintRecord> list = domesticRecords(records, hideStub);
    printer.print(list, true);
    // Each sheet is a job of its own, so the number of jobs is the number of sheets.
    QCOMPARE(m_sink->jobs.size(), sheets);
    for (const PrintJobSink::Job &job : m_sink->jobs) {
        QVERIFY(job.printed);
        QCOMPARE(qRound(pageMm(job).width()), 210);
        QCOMPARE(qRound(pageMm(job).height()), 297);
    }
    // Every waybill counted once, with its sheet's result.
    QCOMPARE(countsOf(printer), (Counts{{records, records}, {0, 0}, {0, 0}, {0, 0}}));
    // Compared as lists: the printer must report the waybills in the order of the records,
    // including the one in the lower half of a sheet.
    QStringList expected;
    for (const PrintRecord &r : list)
        expected << QString(r.waybillNo).remove(QLatin1Char(' '));
    QCOMPARE(unspaced(printer.printedWaybills()), expected);
}

void TestSheetsJobs::domesticSheetDecodes()
{
    if (const QString why = BarcodeTools::missing(QStringLiteral("/usr/bin/zbarimg")); !why.isEmpty())
        QSKIP(qPrintable(why));
    // Both outputs are needed here: the rendered pages are decoded first, then the PDF of the same
    // job.
    m_sink->writePdf = true;
    m_sink->renderImages = true;
    CSecretA4Printer printer(QStringLiteral("sheet printer"));
    // Three records without stub: the first two share a sheet and the third is alone on the
    // second, which must not show codes left over from the first.
    QList<PrintRecord> list = domesticRecords(3, true);
    printer.print(list, false);
    QCOMPARE(m_sink->jobs.size(), 2);
    const QList<QList<QByteArray>> expected{
        {"KX1000000000001", "KX1000000000002", "ORD-1", "ORD-2"}, {"KX1000000000003", "ORD-3"}};
    for (int i = 0; i < 2; ++i) {
        const PrintJobSink::Job &job = m_sink->jobs.at(i);
        QCOMPARE(job.pages.size(), 1);
        QCOMPARE(decodeAll(job.pages.first(), QStringLiteral("code128")), expected.at(i));
        // The job's PDF, rendered antialiased at 203 dpi.
        QTemporaryDir dir;
        const QString prefix = dir.filePath(QStringLiteral("page"));
        // With -singlefile the converter writes prefix.png with no page number added. Its result
        // is not looked at here; a failed run shows as a null image below.
        BarcodeTools::run(QStringLiteral("/usr/bin/pdftocairo"),
                          {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-png"),
                           QStringLiteral("-singlefile"), job.pdfPath, prefix});
        const QImage pdfPage(prefix + QStringLiteral(".png"));
        QVERIFY(!pdfPage.isNull());
        QCOMPARE(decodeAll(pdfPage, QStringLiteral("code128")), expected.at(i));
    }
}

void TestSheetsJobs::crossBorderOnDomesticSheet_data()
{
    QTest::addColumn<bool>("invoice");
    QTest::addColumn<int>("jobs");
    // Written as the jobs of the cross-border record plus the one sheet of the domestic record
    // after it.
    QTest::newRow("without invoice") << false << 1 + 1;
    QTest::newRow("with invoice") << true << 2 + 1;
}

void TestSheetsJobs::crossBorderOnDomesticSheet()
{
    QFETCH(bool, invoice);
    QFETCH(int, jobs);
    CSecretA4Printer printer(QStringLiteral("sheet printer"));
    QList<PrintRecord> list;
    PrintRecord cross = crossBorderRecord();
    cross.needsInvoice = invoice;
    // Both records could share a sheet by this flag, which makes sure it is the cross-border kind
    // that keeps them apart.
    cross.hideStub = true;
    list << cross << domesticRecords(1, true);
    printer.print(list, false);
    // The cross-border record gets its own pages; the next starts a sheet.
    QCOMPARE(m_sink->jobs.size(), jobs);
    // Two waybills of kind 0 with or without the invoice: on this printer the invoice page is a
    // job but not counted under kind 3, unlike in overseaSheets.
    QCOMPARE(countsOf(printer), (Counts{{2, 2}, {0, 0}, {0, 0}, {0, 0}}));
}

void TestSheetsJobs::overseaSheets_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("hideStub");
    QTest::addColumn<bool>("invoice");
    QTest::addColumn<int>("sheets");
    QTest::addColumn<int>("invoices");
    QTest::newRow("stub, 2 records, no invoice") << 2 << false << false << 2 << 0;
    QTest::newRow("stub, 2 records, invoices") << 2 << false << true << 2 << 2;
    // Records 1 and 2 share the first sheet and record 3 has the second. Only the upper record of
    // a sheet gets an invoice, so records 1 and 3 give 2 invoices although all three ask for one.
    QTest::newRow("no stub, 3 records, invoices of the upper records") << 3 << true << true << 2 << 2;
    QTest::newRow("no stub, 4 records, invoices of the upper records") << 4 << true << true << 2 << 2;
    QTest::newRow("no stub, 4 records, no invoice") << 4 << true << false << 2 << 0;
}

void TestSheetsJobs::overseaSheets()
{
    QFETCH(int, records);
    QFETCH(bool, hideStub);
    QFETCH(bool, invoice);
    QFETCH(int, sheets);
    QFETCH(int, invoices);
    m_sink->renderImages = true;
    COverseaA4Printer printer(QStringLiteral("oversea printer"));
    QList<PrintRecord> list;
    for (int i = 0; i < records; ++i) {
        PrintRecord r = crossBorderRecord(QStringLiteral("KX70000000000%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        r.hideStub = hideStub;
        r.needsInvoice = invoice;
        list << r;
    }
    printer.print(list, true);
    // Sheets and invoices are separate jobs: the row with 3 records gives 2 + 2 = 4.
    QCOMPARE(m_sink->jobs.size(), sheets + invoices);
    // The invoice page follows its sheet; it is recorded as kind 3.
    QCOMPARE(countsOf(printer),
             (Counts{{records, records}, {0, 0}, {0, 0}, {invoices, invoices}}));
    // The invoices of kind 3 are left out of the total: 3 records with 2 invoices still count as
    // 3.
    QCOMPARE(printer.totalCount(), records);
    for (const PrintJobSink::Job &job : m_sink->jobs)
        QCOMPARE(qRound(pageMm(job).width()), 210);
}

void TestSheetsJobs::custom210Pages_data()
{
    QTest::addColumn<int>("goods");
    QTest::addColumn<int>("children");
    QTest::addColumn<bool>("a4");
    QTest::addColumn<int>("pages");
    // The step from 3 to 6 pages lies between 11 and 12 goods lines, and 50 lines take no more
    // than 12 do. Children add a sub page for every 20 begun: 25 give two, 20 give one.
    QTest::newRow("11 goods lines: three pages") << 11 << 0 << false << 3;
    QTest::newRow("12 goods lines: six pages") << 12 << 0 << false << 6;
    QTest::newRow("50 goods lines: six pages") << 50 << 0 << false << 6;
    QTest::newRow("25 children: two sub pages") << 11 << 25 << false << 3 + 2;
    QTest::newRow("20 children: one sub page") << 3 << 20 << false << 3 + 1;
    QTest::newRow("on A4") << 3 << 1 << true << 3 + 1;
}

void TestSheetsJobs::custom210Pages()
{
    QFETCH(int, goods);
    QFETCH(int, children);
    QFETCH(bool, a4);
    QFETCH(int, pages);
    // Has to come before print, as the pages would be blank without templates.
    loadCustomTemplates();
    m_sink->renderImages = true;
    CCustorm210Printer printer(QStringLiteral("custom printer"));
    // Chooses between the custom page of 101 × 210 mm and A4, and has to be set before print. The
    // number of pages does not change with it.
    printer.printOnA4 = a4;
    QList<PrintRecord> list{customMain(goods, children)};
    printer.print(list, false);
    QCOMPARE(m_sink->jobs.size(), pages);
    for (const PrintJobSink::Job &job : m_sink->jobs) {
        QCOMPARE(job.pages.size(), 1);
        QCOMPARE(qRound(pageMm(job).width()), a4 ? 210 : 101);
        QCOMPARE(qRound(pageMm(job).height()), a4 ? 297 : 210);
    }
    // Mother pages carry the waybill barcode, sub pages the children's.
    const QList<QByteArray> main{"KX1000000000011"};
    QCOMPARE(decodeAll(m_sink->jobs.first().pages.first(), QStringLiteral("code128")), main);
    // Sub pages come last, one for every 20 children begun. With 25 children there are 5 jobs and
    // (25 + 19) / 20 = 2 sub pages, so the first is at index 5 - 2 = 3. It holds the full 20
    // codes, starting with C00001.
    if (children > 0) {
        const QList<QByteArray> first =
            decodeAll(m_sink->jobs.at(pages - (children + 19) / 20).pages.first(),
                      QStringLiteral("code128"));
        QCOMPARE(first.size(), qMin(children, 20));
        QCOMPARE(first.first(), QByteArray("C00001"));
    }
    // However many pages it takes, the waybill is counted once.
    QCOMPARE(countsOf(printer), (Counts{{1, 1}, {0, 0}, {0, 0}, {0, 0}}));
    QCOMPARE(unspaced(printer.printedWaybills()), QStringList{"KX1000000000011"});

    // A son bill, a record without number and a cross-border record with invoice.
    m_sink->jobs.clear();
    PrintRecord son = domesticRecord(QStringLiteral("KX2000000000001"));
    son.motherWaybillNo = QStringLiteral("KX1 000 000 000 011");
    PrintRecord nothing;
    PrintRecord cross = crossBorderRecord();
    cross.needsInvoice = true;
    QList<PrintRecord> others{son, nothing, cross};
    printer.print(others, true);
    // One job for the son bill and two for the cross-border record with its invoice; the record
    // without a number produces no job.
    QCOMPARE(m_sink->jobs.size(), 1 + 2);
    QCOMPARE(decodeAll(m_sink->jobs.first().pages.first(), QStringLiteral("code128")),
             QList<QByteArray>{"KX2000000000001"});
    // The main waybill of the first run is still included. The second run adds one of kind 0 and
    // one of kind 1, nothing for the record without a number and nothing under kind 3 for the
    // invoice.
    QCOMPARE(countsOf(printer), (Counts{{2, 2}, {1, 1}, {0, 0}, {0, 0}}));
}

// A missing template is not an error to the printer: the usual three pages go out blank and the
// waybill counts as a success.
void TestSheetsJobs::custom210MissingTemplatePrintsEmptyPages()
{
    m_sink->renderImages = true;
    CCustorm210Printer printer(QStringLiteral("custom printer"));
    QList<PrintRecord> list{customMain(3, 0)};
    printer.print(list, false);
    QCOMPARE(m_sink->jobs.size(), 3);
    for (const PrintJobSink::Job &job : m_sink->jobs) {
        // Both images get the same format, so that the comparison depends on the colours alone.
        QImage page = job.pages.first().convertToFormat(QImage::Format_RGB32);
        QImage white(page.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        QCOMPARE(page, white);
    }
    QCOMPARE(countsOf(printer), (Counts{{1, 1}, {0, 0}, {0, 0}, {0, 0}}));
}
void TestSheetsJobs::jobsToldAsTheyGo_data()
{
    QTest::addColumn<bool>("oversea");
    QTest::addColumn<bool>("hideStub");
    QTest::addColumn<int>("records");
    // Each job as it began to go: its first label, how many it carries and
    // how many jobs of that label went before it.
    QTest::addColumn<QList<QList<int>>>("going");
    QTest::newRow("domestic, stubs") << false << false << 2 << QList<QList<int>>{{0, 1, 0}, {1, 1, 0}};
    QTest::newRow("domestic, two a sheet")
        << false << true << 3 << QList<QList<int>>{{0, 2, 0}, {2, 1, 0}};
    // Labels count from 0. The first sheet carries labels 0 and 1, then the invoice of label 0
    // follows with one job before it; the second sheet carries label 2 alone, again followed by
    // its invoice.
    QTest::newRow("oversea, two a sheet, invoices")
        << true << true << 3 << QList<QList<int>>{{0, 2, 0}, {0, 1, 1}, {2, 1, 0}, {2, 1, 1}};
}

// Each job of the print system is told as it begins to go, before the
// print server has it, with every label it carries (an A4 sheet carries the
// next record in its lower half; an invoice page follows its label's
// sheet): the labels' results then name the same jobs.
void TestSheetsJobs::jobsToldAsTheyGo()
{
    QFETCH(bool, oversea);
    QFETCH(bool, hideStub);
    QFETCH(int, records);
    QFETCH(QList<QList<int>>, going);
    const QString name = QStringLiteral("sheet queue");
    // Installed by pointer although it lives on this function's stack, so it has to be uninstalled
    // before the function returns.
    FakePrinterStatus spooler;
    spooler.setPrinter(name, FakePrinterStatus::State{});
    PrinterStatus::install(&spooler);
    CPrinter::setAcceptCheck([](const QPrinter &, const QString &) { return true; });
    QVERIFY(PrintJobFolder::prepare(m_dir->file(QStringLiteral("app"))));
    // Only one branch needs the cast: the other then converts to the base pointer, which the two
    // printer classes do not do by themselves.
    std::unique_ptr<CBasePrinter> printer(oversea
                                              ? static_cast<CBasePrinter *>(new COverseaA4Printer(name))
                                              : new CSecretA4Printer(name));
    // Takes this printer off the sink set in init, so that its jobs go to the fake spooler.
    printer->device()->setSink(nullptr);
    QList<QList<int>> told;
    QStringList titles;                 // of the jobs told, in order
    QHash<int, QStringList> toldOf;     // the titles told of each label
    // Called once per job. A failed check in here returns from the lambda and not from the test,
    // but is still recorded as a failure. The jobs in before must be exactly those already told
    // for the first label, in the same order.
    printer->setOnJobGoing([&](int first, int labels, const QVector<CPrinter::SpooledJob> &before,
                               const CPrinter::SpooledJob &job) {
        told << QList<int>{first, labels, int(before.size())};
        QStringList beforeTitles;
        for (const CPrinter::SpooledJob &went : before)
            beforeTitles << went.title;
        QCOMPARE(beforeTitles, toldOf.value(first));
        // No id yet, as the job has not been handed over; the title identifies it, which is why it
        // must be neither empty nor repeated.
        QCOMPARE(job.jobId, 0);
        QCOMPARE(job.printerName, name);
        QVERIFY(!job.title.isEmpty() && !titles.contains(job.title));
        titles << job.title;
        // The job is noted for every label it carries. In the oversea row label 0 ends up with a
        // sheet and an invoice, label 1 with the same sheet only, and label 2 with its own sheet
        // and invoice.
        for (int label = first; label < first + labels; ++label)
            toldOf[label] << job.title;
    });
    QHash<int, QStringList> carried;
    // Collects the jobs named in each label's result, keyed by the label's index like toldOf, so
    // the two can be compared after printing.
    printer->setOnLabelResult([&](const CBasePrinter::LabelResult &result) {
        QVERIFY(result.taken);
        for (const CPrinter::SpooledJob &job : result.jobs)
            carried[result.index] << job.title;
    });
    QList<PrintRecord> list;
    for (int i = 0; i < records; ++i) {
        const QString number = QStringLiteral("KX70000000000%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        PrintRecord r = oversea ? crossBorderRecord(number) : domesticRecord(number);
        r.hideStub = hideStub;
        // Only the oversea row asks for invoices; the domestic rows are about sheets alone.
        r.needsInvoice = oversea;
        list << r;
    }
    printer->print(list, true);
    // Undone before the comparisons, since a failed one leaves the test at once and the global
    // pointer would then refer to a spooler that is gone.
    PrinterStatus::install(nullptr);
    CPrinter::setAcceptCheck({});

    QCOMPARE(told, going);
    // Nothing may be announced without being submitted, or submitted without being announced.
    QCOMPARE(spooler.submittedJobs().size(), going.size());
    // Titles are compared label by label and in order. For label 1 of a shared sheet this means
    // the sheet's job is named in its result as well, and the invoice of label 0 is not.
    for (int label = 0; label < records; ++label)
        QCOMPARE(carried.value(label), toldOf.value(label));
}

// Generates main for the test class; the moc output is included after it because the class is
// declared in this source file.
QTEST_MAIN(TestSheetsJobs)
#include "tst_sheetsjobs.moc"
