/*
 * Checks which printer class the factory makes for each type number, and what the label printers
 * do with a cross-border record. The first test tells the classes apart by dynamic_cast. The
 * second prints into a PrintJobSink set as the default, so jobs and their pages can be examined
 * without a queue. Template keys and default sink are global state, which cleanup() resets after
 * every row.
 */
#include "SheetFixture.h"
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "printer/CCustorm210.h"
#include "printer/CPrinter.h"
#include "printer/CSecret150.h"
#include "printer/CSecret180.h"
#include "printer/CSecret210.h"
#include "printer/CSecretA4.h"
#include "printer/PrintJobSink.h"
#include "printer/PrinterFactory.h"

#include <QTest>

#include <memory>

using namespace ns_print;

class TestSheetsFactory : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void createPrinter_data();
    void createPrinter();
    void labelPrintersGetTheCrossBorderPages_data();
    void labelPrintersGetTheCrossBorderPages();
};

void TestSheetsFactory::cleanup()
{
    // Runs even after a failed check. The sink is a local of the test function, so the default
    // must be cleared before the next row makes a printer.
    CPrinter::setDefaultSink(nullptr);
    GlobalData::instance()->resetForTest();
}

void TestSheetsFactory::createPrinter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("customKey");
    QTest::addColumn<QString>("printer");

    QTest::newRow("0") << 0 << false << "150";
    QTest::newRow("4") << 4 << false << "150";
    QTest::newRow("9 cross-border 150") << 9 << false << "150";
    QTest::newRow("1") << 1 << false << "180";
    QTest::newRow("5") << 5 << false << "180";
    QTest::newRow("2") << 2 << false << "210";
    QTest::newRow("6") << 6 << false << "210";
    QTest::newRow("3") << 3 << false << "A4";
    QTest::newRow("7") << 7 << false << "A4";
    // Type 8 is the one that depends on the template keys. Type 10 has the key as well and still
    // gives the oversea printer.
    QTest::newRow("8 with the custom key") << 8 << true << "custom210";
    QTest::newRow("8 without it") << 8 << false << "oversea";
    QTest::newRow("10") << 10 << true << "oversea";
    // Numbers outside 0 to 10, negative ones included, must give a null pointer.
    QTest::newRow("11") << 11 << true << "";
    QTest::newRow("-1") << -1 << true << "";
    QTest::newRow("INT_MIN") << INT_MIN << false << "";
}

void TestSheetsFactory::createPrinter()
{
    QFETCH(int, type);
    QFETCH(bool, customKey);
    QFETCH(QString, printer);
    // The list without the key holds near misses, one in capitals and one ending in 02, so the
    // lookup has to match case and the full name.
    GlobalData::instance()->printTemplateKeys =
        customKey ? QStringList{QStringLiteral("wmz_210_son_bill_bill_01"),
                                QStringLiteral("wmz_210_mother_bill_01")}
                  : QStringList{QStringLiteral("WMZ_210_MOTHER_BILL_01"),
                                QStringLiteral("wmz_210_mother_bill_02")};
    // The ns_print:: prefix is needed because the test method of the same name hides the factory
    // function. The caller owns the result.
    std::unique_ptr<CBasePrinter> made(ns_print::createPrinter(QStringLiteral("any"), type));
    QString kind;
    // Casting a null pointer gives null, so kind stays empty when nothing was made.
    if (dynamic_cast<CSecret150Printer *>(made.get()))
        kind = QStringLiteral("150");
    else if (dynamic_cast<CSecret180Printer *>(made.get()))
        kind = QStringLiteral("180");
    else if (dynamic_cast<CSecret210Printer *>(made.get()))
        kind = QStringLiteral("210");
    else if (dynamic_cast<CSecretA4Printer *>(made.get()))
        kind = QStringLiteral("A4");
    else if (dynamic_cast<CCustorm210Printer *>(made.get()))
        kind = QStringLiteral("custom210");
    else if (dynamic_cast<COverseaA4Printer *>(made.get()))
        kind = QStringLiteral("oversea");
    QCOMPARE(kind, printer);
    // Separates a null result from a printer of a class not listed above, since kind is empty for
    // both.
    QCOMPARE(made == nullptr, printer.isEmpty());
    if (made)
        QVERIFY(made->device());
}

void TestSheetsFactory::labelPrintersGetTheCrossBorderPages_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("invoices"); // recorded as kind 3
    QTest::newRow("150 records the invoice") << 9 << 1;
    QTest::newRow("180 does not") << 5 << 0;
    QTest::newRow("210 does not") << 6 << 0;
}

void TestSheetsFactory::labelPrintersGetTheCrossBorderPages()
{
    QFETCH(int, type);
    QFETCH(int, invoices);
    TestAppDir dir;
    PrintJobSink sink(dir.file(QStringLiteral("jobs")));
    // Set before the printer is made, so the sink is in place whether it is looked up on creation
    // or on printing.
    CPrinter::setDefaultSink(&sink);
    std::unique_ptr<CBasePrinter> printer(ns_print::createPrinter(QStringLiteral("label"), type));
    QVERIFY(printer);
    PrintRecord record = sheets::crossBorderRecord();
    record.needsInvoice = true;
    QList<PrintRecord> records{record};
    printer->print(records, false);
    // The international waybill, then the invoice: two jobs.
    QCOMPARE(sink.jobs.size(), 2);
    QCOMPARE(sheets::decodeAll(sink.jobs.first().pages.first(), QStringLiteral("code128")),
             QList<QByteArray>{"KX7000000000017"});
    QCOMPARE(printer->printCounts.value(0), (QVector<int>{1, 1}));
    // The invoice job is sent for all three types, but only the 150 printer counts it. The others
    // need an entry of two zeros; a missing entry would read as an empty vector and fail.
    QCOMPARE(printer->printCounts.value(3), (QVector<int>{invoices, invoices}));
}

QTEST_MAIN(TestSheetsFactory)
#include "tst_sheetsfactory.moc"
