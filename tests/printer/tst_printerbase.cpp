/*
 * Tests the status check with its retries, the sorting of print records into kinds and the
 * counters kept per kind. The check runs on a fake printer queue whose answers a test sets before
 * it calls the printer. init() installs that queue, a recorder in place of the retry pause and a
 * check that accepts the printer; these are process-wide, so cleanup() takes them back before the
 * next test. Results are then read from several sides: the return value, the captured log, the
 * dialogs shown, the pauses recorded and the fake's own counts of opens and handles.
 */
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "platform/DialogAnswers.h"
#include "platform/PrinterStatusFake.h"
#include "printer/CBasePrinter.h"
#include "printer/CPrinter.h"
#include "printer/PrintRecord.h"

#include <QPageLayout>
#include <QPrinter>
#include <QTest>

using namespace SpoolerBits;
using ns_print::CBasePrinter;

namespace {

const QString kPrinter = QStringLiteral("Label-Printer-1");

// Gives print() an empty body, so the tests can build a printer and use the checks and counters of
// the base class without a page being drawn.
class TestPrinter : public CBasePrinter
{
public:
    using CBasePrinter::CBasePrinter;
    void print(QList<PrintRecord> &, bool) override {}
};

// A default state has no status bits and no jobs set, and the check takes it as ready.
FakePrinterStatus::State readyState()
{
    return {};
}

// One bit is enough to fail a try. The text for this bit, 打印机已暂停！, is the one the rows of
// checksWithRetries_data() expect in the log and in the dialog.
FakePrinterStatus::State pausedState()
{
    FakePrinterStatus::State state;
    state.status = PRINTER_STATUS_PAUSED;
    return state;
}

// The lines of the printer check, in order: those of the printer base and its
// success line (the device's own lines are checked elsewhere).
QStringList checkLines(const ClientLogCapture &log)
{
    QStringList lines;
    for (const QString &line : log.lines()) {
        if (line.contains(QStringLiteral("[打印操作]"))
            || line.contains(QStringLiteral("[打印机操作] 获取打印机状态成功！"))) {
            // Cuts off what the log puts before the tag, so that whole lines can be compared. The
            // question mark makes 机 optional, so one pattern finds both tags; the condition above
            // has already made sure that one of them is there, so the position is not -1.
            const int at = line.indexOf(QRegularExpression(QStringLiteral("\\[打印机?操作\\]")));
            lines << line.mid(at);
        }
    }
    return lines;
}

} // namespace

class TestPrinterBase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checksWithRetries_data();
    void checksWithRetries();
    void noDeviceIsNotReady();
    void printKindTable_data();
    void printKindTable();
    void recordsResults();
    void ignoresKindsOutsideTheCounters_data();
    void ignoresKindsOutsideTheCounters();
    void setsUpTheDevice();

private:
    // The print code holds this object's address while a test runs. It is therefore reset by
    // assignment, not replaced by another object.
    FakePrinterStatus m_spooler;
    // The milliseconds asked for at each retry, in order. The recorder only notes them, so the
    // retry tests do not wait.
    QList<int> m_pauses;
    TestAppDir *m_app = nullptr;
};

void TestPrinterBase::init()
{
    // QTest calls init() and cleanup() around each data row, not just each function, so each row
    // starts with a new directory object and a fresh fake.
    m_app = new TestAppDir;
    m_spooler = FakePrinterStatus();
    PrinterStatus::install(&m_spooler);
    m_pauses.clear();
    // The lambda captures this; cleanup() has to remove it before the fixture goes away.
    CBasePrinter::setRetryPause([this](int ms) { m_pauses.append(ms); });
    // The fake queue's printer is unknown to the print system; take it as valid.
    CPrinter::setAcceptCheck([](const QPrinter &, const QString &) { return true; });
    DialogAnswers::clear();
}

void TestPrinterBase::cleanup()
{
    CPrinter::setAcceptCheck({});
    CBasePrinter::setRetryPause({});
    PrinterStatus::install(nullptr);
    // A failed QCOMPARE leaves the test function at once, so the flag is put back here and not at
    // the end of the test that changed it.
    GlobalData::instance()->printerCheckEnabled = true;
    DialogAnswers::clear();
    delete m_app;
    m_app = nullptr;
}

// The column "failures" is the number of paused answers before the first ready one, and "flag" is
// the value of printerCheckEnabled. "boxes" is the number of message boxes the check has to show.
void TestPrinterBase::checksWithRetries_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("boxes");

    const QString start = QStringLiteral("[打印操作] 开始获取打印机状态...");
    const QString failed =
        QStringLiteral("[打印操作] 获取打印机状态失败, 失败信息： 打印机已暂停！");
    const QString retry1 = QStringLiteral("[打印操作] 尝试重新获取打印机状态，重试第 1 次");
    const QString retry2 = QStringLiteral("[打印操作] 尝试重新获取打印机状态，重试第 2 次");
    const QString success = QStringLiteral("[打印机操作] 获取打印机状态成功！");

    // As long as one of the three tries succeeds, the flag makes no difference, so both values
    // share the same expected lines.
    for (bool flag : {false, true}) {
        const char *suffix = flag ? ", flag on" : ", flag off";
        QTest::newRow(qPrintable(QStringLiteral("ready%1").arg(suffix)))
            << 0 << flag << true << QStringList{start, success} << 0;
        QTest::newRow(qPrintable(QStringLiteral("ready at retry 1%1").arg(suffix)))
            << 1 << flag << true << QStringList{start, failed, retry1, success} << 0;
        // Two tries fail here, yet the failure line is expected once: it belongs to the first try,
        // and later ones log only their retry number.
        QTest::newRow(qPrintable(QStringLiteral("ready at retry 2%1").arg(suffix)))
            << 2 << flag << true << QStringList{start, failed, retry1, retry2, success} << 0;
    }
    // With three failures the flag decides. Off, the check still returns true and logs the success
    // line; on, it returns false, leaves that line out and shows one box.
    QTest::newRow("never ready, flag off")
        << 3 << false << true << QStringList{start, failed, retry1, retry2, success} << 0;
    QTest::newRow("never ready, flag on")
        << 3 << true << false << QStringList{start, failed, retry1, retry2} << 1;
}

void TestPrinterBase::checksWithRetries()
{
    QFETCH(int, failures);
    QFETCH(bool, flag);
    QFETCH(bool, result);
    QFETCH(QStringList, lines);
    QFETCH(int, boxes);

    // The fake hands out the states in turn, one for each try. For failures = 3 the list is
    // paused, paused, paused, ready, and the ready state is not reached because the check stops
    // after its third try.
    QList<FakePrinterStatus::State> states;
    for (int i = 0; i < failures; ++i)
        states << pausedState();
    states << readyState();
    m_spooler.setPrinter(kPrinter, states);
    GlobalData::instance()->printerCheckEnabled = flag;
    // The box opens inside checkPrinterStatus(), so its answer must be waiting before that call.
    if (boxes > 0)
        DialogAnswers::queueMessageBox(0);

    TestPrinter printer(kPrinter);
    ClientLogCapture log;
    QCOMPARE(printer.checkPrinterStatus(), result);
    QCOMPARE(checkLines(log), lines);

    // One first try and at most two retries: failures of 0, 1, 2 and 3 give 1, 2, 3 and 3 tries.
    const int tries = qMin(failures, 2) + 1;
    QCOMPARE(m_spooler.openCount(), tries);
    QCOMPARE(m_spooler.openHandles(), 0);
    // The pause lies between tries, not after the last: three tries give {100, 100}, a single try
    // an empty list.
    QCOMPARE(m_pauses, QVector<int>(tries - 1, 100).toList());

    const QList<DialogAnswers::ShownBox> shown = DialogAnswers::shownBoxes();
    QCOMPARE(shown.size(), boxes);
    if (boxes > 0) {
        QCOMPARE(shown.first().title, QStringLiteral("错误提示"));
        QCOMPARE(shown.first().text, QStringLiteral("打印机已暂停！"));
    }
    // a refused batch prints nothing
    QCOMPARE(printer.totalCount(), 0);
}

void TestPrinterBase::noDeviceIsNotReady()
{
    // A printer the queue does not know fails every try with the open error.
    GlobalData::instance()->printerCheckEnabled = true;
    DialogAnswers::queueMessageBox(0);
    TestPrinter printer(QStringLiteral("No-Such-Printer"));
    ClientLogCapture log;
    QVERIFY(!printer.checkPrinterStatus());
    // The open error is logged for each of the three tries, but the user sees only one box, after
    // the last.
    QCOMPARE(log.count(QStringLiteral("[打印机操作] 打印机打开错误!")), 3);
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("打印机打开错误"));
    // Without a handle there is nothing to ask, so the printer record must not have been read.
    QCOMPARE(m_spooler.printerInfoCount(), 0);
}

// The expected kinds are 0 for a main label, 1 for a child label, 2 for a sign-back label and 4
// for a record without a waybill number, whatever its caption.
void TestPrinterBase::printKindTable_data()
{
    QTest::addColumn<bool>("isSignBackOrder");
    QTest::addColumn<QString>("numberCaption");
    QTest::addColumn<QString>("waybillNo");
    QTest::addColumn<QString>("returnTrackingNo");
    QTest::addColumn<QString>("motherWaybillNo");
    QTest::addColumn<int>("kind");

    const QString main = QStringLiteral("单号");
    const QString child = QStringLiteral("子单号");
    const QString signBack = QStringLiteral("签回单号");
    // label of an order without sign-back
    QTest::newRow("no number") << false << main << ""
                               << ""
                               << "" << 4;
    QTest::newRow("main label") << false << main << "KX 123 456 789 012"
                                << ""
                                << "" << 0;
    QTest::newRow("child label") << false << child << "KX 123 456 789 013"
                                 << ""
                                 << "KX 123 456 789 012" << 1;
    // labels of a sign-back order
    QTest::newRow("sign-back order, no number") << true << signBack << ""
                                                << ""
                                                << "" << 4;
    QTest::newRow("sign-back order, main label") << true << main << "KX 123 456 789 012"
                                                 << "RT9001"
                                                 << "" << 0;
    QTest::newRow("sign-back order, child label") << true << child << "KX 123 456 789 013"
                                                  << "RT9001"
                                                  << "KX 123 456 789 012" << 1;
    QTest::newRow("sign-back label") << true << signBack << "RT 900 1"
                                     << ""
                                     << "" << 2;
    // This record carries a mother number just as a child label does, so a mother number alone
    // must not make it kind 1.
    QTest::newRow("cross-border sign-back label") << true << signBack << "RT 900 1"
                                                  << ""
                                                  << "KX 123 456 789 012" << 2;
    // The return number is empty here as in the sign-back label rows, so an empty one in a
    // sign-back order must not turn a main label into kind 2.
    QTest::newRow("main label, order lacks its return number")
        << true << main << "KX 123 456 789 012"
        << ""
        << "" << 0;
    QTest::newRow("child label, order lacks its return number")
        << true << child << "KX 123 456 789 013"
        << ""
        << "KX 123 456 789 012" << 1;
}

void TestPrinterBase::printKindTable()
{
    QFETCH(bool, isSignBackOrder);
    QFETCH(QString, numberCaption);
    QFETCH(QString, waybillNo);
    QFETCH(QString, returnTrackingNo);
    QFETCH(QString, motherWaybillNo);
    QFETCH(int, kind);
    PrintRecord record;
    record.isSignBackOrder = isSignBackOrder;
    record.numberCaption = numberCaption;
    record.waybillNo = waybillNo;
    record.returnTrackingNo = returnTrackingNo;
    record.motherWaybillNo = motherWaybillNo;
    TestPrinter printer(kPrinter);
    QCOMPARE(printer.printKind(record), kind);

    // the kind decides what recordPrintResult counts
    printer.recordPrintResult(printer.printKind(record), true, record.waybillNo);
    // The rows yield kinds 0, 1, 2 and 4. The first three add one to the total, while 4 passes
    // through recordPrintResult() without a trace.
    QCOMPARE(printer.totalCount(), kind <= 2 ? 1 : 0);
    QCOMPARE(printer.printedWaybills().size(), kind == 0 ? 1 : 0);
}

// Each entry of printCounts is a pair: all results recorded for the kind, then the successful
// ones. Kind 0 gets three calls below, two of them successful, and so ends as {3, 2}.
void TestPrinterBase::recordsResults()
{
    TestPrinter printer(kPrinter);
    QCOMPARE(printer.printCounts.keys(), (QList<int>{0, 1, 2, 3}));
    for (const QVector<int> &counts : qAsConst(printer.printCounts))
        QCOMPARE(counts, (QVector<int>{0, 0}));
    QVERIFY(!printer.printOnA4);

    printer.recordPrintResult(0, true, QStringLiteral("KX 123 456"));
    printer.recordPrintResult(0, false, QStringLiteral("KX 123 457"));
    printer.recordPrintResult(1, true, QStringLiteral("KX 123 458"));
    printer.recordPrintResult(1, false, QStringLiteral("KX 123 459"));
    printer.recordPrintResult(2, true, QStringLiteral("RT 1"));
    printer.recordPrintResult(2, false, QStringLiteral("RT 2"));
    printer.recordPrintResult(2, false, QStringLiteral("RT 3"));
    // Repeats the number of the first call under kind 3. It counts in that kind's own pair, but
    // enters neither the totals nor the list of printed waybills.
    printer.recordPrintResult(3, true, QStringLiteral("KX 123 456"));
    printer.recordPrintResult(0, true, QStringLiteral("KX 999"));

    QCOMPARE(printer.printCounts.value(0), (QVector<int>{3, 2}));
    QCOMPARE(printer.printCounts.value(1), (QVector<int>{2, 1}));
    QCOMPARE(printer.printCounts.value(2), (QVector<int>{3, 1}));
    QCOMPARE(printer.printCounts.value(3), (QVector<int>{1, 1}));
    // only successful main labels, in print order, as the records carry them
    QCOMPARE(printer.printedWaybills(), (QVector<QString>{"KX 123 456", "KX 999"}));
    // Kinds 0 to 2 only: 3 + 2 + 3 = 8 of the nine calls, with 2 + 1 + 1 = 4 successes. The
    // failure counts below are the differences within each pair, such as 3 - 1 = 2 for sign-back
    // labels.
    QCOMPARE(printer.totalCount(), 8);
    QCOMPARE(printer.totalSuccessCount(), 4);
    QCOMPARE(printer.waybillFailureCount(), 1);
    QCOMPARE(printer.childFailureCount(), 1);
    QCOMPARE(printer.signBackFailureCount(), 2);
}

void TestPrinterBase::ignoresKindsOutsideTheCounters_data()
{
    QTest::addColumn<int>("kind");
    // The value printKind() gives for a record without a number; callers may pass it on without
    // testing it first.
    QTest::newRow("nothing to record") << 4;
    QTest::newRow("5") << 5;
    QTest::newRow("-1") << -1;
    QTest::newRow("large") << 1000;
}

void TestPrinterBase::ignoresKindsOutsideTheCounters()
{
    QFETCH(int, kind);
    TestPrinter printer(kPrinter);
    printer.recordPrintResult(kind, true, QStringLiteral("KX 1"));
    printer.recordPrintResult(kind, false, QStringLiteral("KX 2"));
    // The keys are compared as well as the counts, because operator[] on a Qt map would add an
    // entry for an unknown kind and leave the other four at zero.
    QCOMPARE(printer.printCounts.keys(), (QList<int>{0, 1, 2, 3}));
    for (const QVector<int> &counts : qAsConst(printer.printCounts))
        QCOMPARE(counts, (QVector<int>{0, 0}));
    QVERIFY(printer.printedWaybills().isEmpty());
}

void TestPrinterBase::setsUpTheDevice()
{
    // Made before the device, since the resolution line is logged while the device is being set
    // up.
    ClientLogCapture log;
    CPrinter device(kPrinter);
    QPrinter *printer = device.printer();
    QVERIFY(printer);
    QCOMPARE(printer->resolution(), 96);
    const QMarginsF margins = printer->pageLayout().margins();
    QCOMPARE(margins, QMarginsF(0, 0, 0, 0));
    QVERIFY(device.errorText().isEmpty());
    QCOMPARE(log.count(QStringLiteral("iResolution:")), 1);
    QVERIFY(log.all().contains(QRegularExpression(
        QStringLiteral("iResolution:\\d+,iLogicalDpiX:\\d+,iLogicalDpiY:\\d+"))));
}

// The class has Q_OBJECT but is declared in a .cpp file, so the moc output has to be included
// here, after the class.
NQP_TEST_MAIN(TestPrinterBase)
#include "tst_printerbase.moc"
