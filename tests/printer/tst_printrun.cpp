// The print run: the window-free steps (batches, label plan, hide bits, counters,
// business switches) and whole runs of the print dialog on encrypted files
// against the sandbox gateway, with a printer factory that records what each
// batch prints.

#include "LabelFixture.h"
#include "PrintRunFixture.h"

#include "common/statistical_recorder.h"
#include "database/PrintCountRecord.h"
#include "platform/Clock.h"
#include "printer/PrintJobSink.h"
#include "printer/PrintRunPlan.h"

#include "common/widgets/InputWidgets.h"

#include <QTimer>
#include <QCheckBox>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>

// The window system's input queue of QtGui (no header of it is installed):
// events handed to it asynchronously wait there as a platform plugin's do.
class QWindowSystemInterface
{
public:
    // Only the name is needed, as a template argument, so the struct stays incomplete. The
    // declarations here are bound by the linker to QtGui's own symbols: a changed parameter type,
    // or class in place of struct on some compilers, ends in an unresolved symbol.
    struct AsynchronousDelivery;
    template <typename Delivery>
    static bool handleKeyEvent(QWindow *window, QEvent::Type type, int key,
                               Qt::KeyboardModifiers modifiers, const QString &text = QString(),
                               bool autorepeat = false, ushort count = 1);
    // Drains the queue by hand. A test can so decide the moment at which the waiting key press is
    // delivered instead of depending on the event loop.
    static bool sendWindowSystemEvents(QEventLoop::ProcessEventsFlags flags);
};

using printrun::Batch;
// Lets QList<Batch> travel through QVariant as a test data column. The macro specialises a global
// template, so it has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(printrun::Batch)

namespace {

// The tips are compared as whole strings, so the wording, the punctuation and even the spaces must
// match the dialog's text exactly.
const QString kNotSupported =
    QStringLiteral("选择的面单类型不支持所选订单的打印，请调整后再试！");
const QString kNoPrinter = QStringLiteral("连接打印机失败， 请检查打印机是否正常工作!");
// statusAndCounts puts the same waybill into each of these tables and later reads each one back. A
// table added here also needs its place in the "raised" lists of that test's data.
const QStringList kOrderTables{"order_waybill", "scan_order_waybill", "grab_order_waybill",
                               "tb_child_print"};
const QString kOffline = QStringLiteral("打印机脱机状态, 请检查后重试!!");

// Real layouts printing into PDFs (the run's printer factory) and a 0 ms
// timer that notes how many labels were out each time it fired.
class SinkRun
{
public:
    // The printer factory and the default sink are global, so build a SinkRun after the fixture
    // and just before the run. With the factory emptied, the labels arrive as jobs in the sink and
    // not as entries in fx->batches.
    SinkRun() : sink(dir.path())
    {
        sink.renderImages = false;
        ns_print::setPrinterFactory({});
        CPrinter::setDefaultSink(&sink);
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            // Jobs already in the sink when the timer fires. The value 2 means the run was
            // handling events after its second label and before its third.
            const int out = sink.jobs.size();
            ticks << out;
            if (onTick)
                onTick(out);
        });
        // A 0 ms timer fires on each pass of event handling, so a tick while the run prints shows
        // that the run itself lets events through.
        ticker.start(0);
    }
    // The default sink is a raw pointer to a member of this object. Without the reset a later
    // printer would write into a destroyed sink.
    ~SinkRun() { CPrinter::setDefaultSink(nullptr); }

    // Declared before the sink on purpose: members are built in this order, so the path exists
    // when the sink takes it, and the directory is removed only after the sink is gone.
    QTemporaryDir dir;
    PrintJobSink sink;
    QTimer ticker;
    // One entry per firing, so the same number may appear many times in a row. Tests ask whether a
    // value is contained and do not compare the whole list.
    QList<int> ticks;
    // Runs inside the print run, on the stack of onPrintClicked. It may press, close or delete the
    // dialog there, and as it fires repeatedly for one value of out, a one-time action needs its
    // own flag.
    std::function<void(int out)> onTick;
};

// Notes the keys it is given.
class KeyLog : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

// Builds a row the way a query result looks: the values in a list and a shared map from column
// name to position. QVariantMap iterates by key, so {"waybill_sub_no": "C1", "is_return_receipt":
// 1} gives the values 1, "C1" at positions 0 and 1.
PrintOrderRow orderRow(const QVariantMap &values)
{
    auto columns = QSharedPointer<QHash<QString, int>>::create();
    PrintOrderRow row;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // The size is read before the value is appended, so it is the index the value is about to
        // get. Swapping the two lines would shift each column by one.
        columns->insert(it.key(), row.values.size());
        row.values << it.value();
    }
    row.columns = columns;
    return row;
}

// Records carry the number as shown on the label, with spaces. They are taken out of a copy,
// because QString::remove changes the string in place and the records are const.
QStringList numbersOf(const QList<PrintRecord> &records)
{
    QStringList out;
    for (const PrintRecord &r : records)
        out << QString(r.waybillNo).remove(QLatin1Char(' '));
    return out;
}

} // namespace

class TestPrintRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;
    // Fixed time for everything the runs store. The literals "2026-12-12" and "2026-12-12
    // 09:30:00" in the checks below come from it and must change together with it.
    ManualClock m_clock{QDateTime(QDate(2026, 12, 12), QTime(9, 30))};

    // Starts another run on a dialog a page keeps.
    void run(PrintBillDialog &dialog)
    {
        // A run that printed leaves the button disabled until the dialog closes, so a dialog that
        // is used again needs it enabled first.
        dialog.setPrintButtonEnabled(true);
        dialog.onPrintClicked();
    }

private slots:
    // The installed clock is a member of this test object. cleanupTestCase takes it out again so
    // that the global pointer does not outlive it.
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        // init runs before each data row too. secondRunAccumulates moves the clock on by a minute,
        // which would otherwise leak into the stored times of the tests after it.
        m_clock.set(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
        // A new fixture for each row keeps the counts in the tables exact: the checks below
        // compare with absolute numbers, not with differences.
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
    }
    void cleanup() { fx.reset(); }

    // ---- window-free steps ----
    void batches_data();
    void batches();
    void labelPlan_data();
    void labelPlan();
    void hideBitsDecode_data();
    void hideBitsDecode();
    void countersAndSummary();
    void businessSwitches_data();
    void businessSwitches();

    // ---- whole runs ----
    void ordersInBatchesOfFifty_data();
    void ordersInBatchesOfFifty();
    void signBackOrderLabels_data();
    void signBackOrderLabels();
    void customTemplateSkipsSignBackOrders();
    void everyOrderSkippedShowsTip();
    void crossBorderLabels_data();
    void crossBorderLabels();
    void hideInfoOfTemplate_data();
    void hideInfoOfTemplate();
    void statusAndCounts_data();
    void statusAndCounts();
    void secondRunAccumulates();
    void failedLabelsAreNotBooked();
    void stopsWithoutTemplate();
    void sessionLossEndsRun();
    void printerCheck_data();
    void printerCheck();
    void offlinePrinterStopsRun();
    void traceableOrdersAreReported();
    // the window stays live while a run prints
    void printerStopsWhenTold_data();
    void printerStopsWhenTold();
    void eventsRunBetweenLabels_data();
    void eventsRunBetweenLabels();
    void userInputWaitsForTheRun();
    void secondPressDuringRunIsRefused();
    void dialogClosedDuringRun();
    void dialogDeletedDuringRun_data();
    void dialogDeletedDuringRun();
};

// Batches are half-open ranges, first index included and end excluded. 51 orders give {0, 50} and
// {50, 51}, the second holding only index 50; an exact multiple such as 100 must not leave an
// empty batch behind.
void TestPrintRun::batches_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<Batch>>("expected");
    QTest::newRow("none") << 0 << QList<Batch>{};
    QTest::newRow("one") << 1 << QList<Batch>{{0, 1}};
    QTest::newRow("50") << 50 << QList<Batch>{{0, 50}};
    QTest::newRow("51") << 51 << QList<Batch>{{0, 50}, {50, 51}};
    QTest::newRow("100") << 100 << QList<Batch>{{0, 50}, {50, 100}};
    QTest::newRow("120") << 120 << QList<Batch>{{0, 50}, {50, 100}, {100, 120}};
}

void TestPrintRun::batches()
{
    QFETCH(int, count);
    QFETCH(QList<Batch>, expected);
    QCOMPARE(printrun::batches(count), expected);
}

// The label count is the main label plus one per child plus one for a sign-back: two children and
// a sign-back make 1 + 2 + 1 = 4. The sign-back label comes first, which moves the main label from
// index 0 to 1.
void TestPrintRun::labelPlan_data()
{
    // A QVariant column, because the flag may reach the plan as a number or as text: 1 and "true"
    // both have to count as a sign-back.
    QTest::addColumn<QVariant>("returnReceipt");
    QTest::addColumn<QString>("subNumbers");
    QTest::addColumn<QStringList>("children");
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("mainIndex");
    // Empty text means no children at all, although splitting an empty string would normally give
    // one empty part.
    QTest::newRow("plain") << QVariant(0) << "" << QStringList{} << 1 << 0;
    QTest::newRow("sign-back two children")
        << QVariant(1) << "C1,C2" << QStringList{"C1", "C2"} << 4 << 1;
    // Empty parts are kept: "C1," splits into "C1" and "", two children, so the plan has 3 labels.
    // Dropping the empty part would change how many labels come out for such an order.
    QTest::newRow("trailing comma") << QVariant(0) << "C1," << QStringList{"C1", ""} << 3 << 0;
    QTest::newRow("sign-back as text") << QVariant("true") << "" << QStringList{} << 2 << 1;
    QTest::newRow("only commas") << QVariant(0) << "," << QStringList{"", ""} << 3 << 0;
}

void TestPrintRun::labelPlan()
{
    QFETCH(QVariant, returnReceipt);
    QFETCH(QString, subNumbers);
    QFETCH(QStringList, children);
    QFETCH(int, labels);
    QFETCH(int, mainIndex);
    const printrun::LabelPlan plan = printrun::labelPlan(
        orderRow({{"is_return_receipt", returnReceipt}, {"waybill_sub_no", subNumbers}}));
    QCOMPARE(plan.children, children);
    QCOMPARE(plan.labelCount(), labels);
    QCOMPARE(plan.mainIndex(), mainIndex);
    // The custom 100×210 template alone refuses sign-back orders.
    QCOMPARE(printrun::skipsOrder(8, plan), plan.hasSignBack);
    QVERIFY(!printrun::skipsOrder(6, plan));
}

// Two sizes per blob: readHideBits keeps the length that was stored, while templateHideBits fills
// up to 40 bits and cuts nothing. 12 bits become 40, 45 stay 45.
void TestPrintRun::hideBitsDecode_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<int>("decoded");
    QTest::addColumn<int>("padded");
    QTest::addColumn<QList<int>>("set");
    QTest::newRow("empty") << QByteArray() << 0 << 40 << QList<int>{};
    QTest::newRow("40 with A4") << hideInfoBlob(40, {34}) << 40 << 40 << QList<int>{34};
    QTest::newRow("short") << hideInfoBlob(12, {0, 11}) << 12 << 40 << QList<int>{0, 11};
    QTest::newRow("45 kept") << hideInfoBlob(45, {3, 44}) << 45 << 45 << QList<int>{3, 44};
}

void TestPrintRun::hideBitsDecode()
{
    QFETCH(QByteArray, blob);
    QFETCH(int, decoded);
    QFETCH(int, padded);
    QFETCH(QList<int>, set);
    QBitArray bits;
    PrintBillDialog::readHideBits(blob, bits);
    QCOMPARE(bits.size(), decoded);
    const QBitArray full = printrun::templateHideBits(blob);
    QCOMPARE(full.size(), padded);
    // Goes over the padded length, so the bits added beyond the blob are checked to be clear as
    // well as the stored ones.
    for (int i = 0; i < full.size(); ++i)
        QCOMPARE(full.testBit(i), set.contains(i));
}

// The keys of the map are label kinds: 0 main, 1 child, 2 sign-back, 3 invoice. Each pair holds
// the labels attempted and the labels printed, and the failed count is their difference.
void TestPrintRun::countersAndSummary()
{
    PrintRunCounters c;
    // Main, child and sign-back make 3 + 4 + 1 = 8 attempted and 2 + 4 + 0 = 6 printed. The
    // invoice pair must stay out of the label totals.
    c.add({{0, {3, 2}}, {1, {4, 4}}, {2, {1, 0}}, {3, {2, 2}}});
    // A second batch adds to the first instead of replacing it: the totals go from 8 to 9
    // attempted and from 6 to 7 printed, and the failed ones stay at 2.
    c.add({{0, {1, 1}}});
    QCOMPARE(c.labelsTotal, 9);
    QCOMPARE(c.labelsPrinted, 7);
    QCOMPARE(c.labelsFailed, 2);
    QCOMPARE(c.mainTotal, 4);
    QCOMPARE(c.mainPrinted, 3);
    QCOMPARE(c.mainFailed, 1);
    QCOMPARE(c.childTotal, 4);
    QCOMPARE(c.childFailed, 0);
    QCOMPARE(c.signBackTotal, 1);
    QCOMPARE(c.signBackPrinted, 0);
    QCOMPARE(c.signBackFailed, 1);
    // Invoices have a counter of their own. Counted as labels they would make labelsTotal 11
    // instead of 9; the summary text leaves them out too.
    QCOMPARE(c.invoiceTotal, 2);
    QCOMPARE(printrun::summaryText(c),
             QStringLiteral("[打印机操作] 订单打印完成, 总打印数:[总数：9，成功：7，失败：2]，"
                            "运单数：[总数：4，成功：3，失败：1]，子单数：[总数：4，成功：4，失败：0]，"
                            "签回单数：[总数：1，成功：0，失败：1]"));

    // The counts are stored as text, so completeHistory has to add them as numbers: 5 + 4 + 2 + 1
    // = 12 for the whole run, and 5 + 4 = 9 for mother and child waybills. Unlike the run
    // counters, this total includes the invoices.
    PrintHistoryRecord h;
    h.motherWaybillCounts = "5";
    h.childWaybillCounts = "4";
    h.signbackWaybillCounts = "2";
    h.invoiceWaybillCounts = "1";
    printrun::completeHistory(h);
    QCOMPARE(h.waybillCounts, QStringLiteral("12"));
    QCOMPARE(h.motherChildCounts, QStringLiteral("9"));
}

void TestPrintRun::businessSwitches_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("feature");
    QTest::addColumn<bool>("traceable");
    QTest::addColumn<bool>("logo");
    QTest::addColumn<bool>("invoice");
    // isLogo is 2 here to show that a number other than 1 also switches on.
    const QByteArray all = R"({"isTraceable": 1, "isLogo": 2, "isPrintInvoice": 1})";
    QTest::newRow("all on") << all << true << true << true << true;
    // The feature flag gates traceability alone; logo and invoice follow the config whatever the
    // flag says.
    QTest::newRow("feature off") << all << false << false << true << true;
    // The text "1" does not count as on. Only JSON numbers switch something on in these rows.
    QTest::newRow("text values") << QByteArray(R"({"isTraceable": "1", "isLogo": "1"})") << true
                                 << false << false << false;
    // An answer that is no JSON, such as an error page, leaves the switches off instead of failing
    // the run.
    QTest::newRow("not JSON") << QByteArray("<html>") << true << false << false << false;
    QTest::newRow("zeros") << QByteArray(R"({"isTraceable": 0, "isPrintInvoice": 0})") << true
                           << false << false << false;
}

void TestPrintRun::businessSwitches()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, feature);
    const printrun::BusinessSwitches s = printrun::businessSwitches(config, feature);
    // QTEST fetches the expected value from the named column itself, which is why these three
    // columns have no QFETCH.
    QTEST(s.traceable, "traceable");
    QTEST(s.isLogo, "logo");
    QTEST(s.isPrintInvoice, "invoice");
}

// 120 orders need a short last batch, 100 end exactly on a batch border. An empty list prints no
// batch, yet the run still completes: it stores one history row with the count 0 and closes as
// accepted.
void TestPrintRun::ordersInBatchesOfFifty_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("120") << 120 << QList<int>{50, 50, 20};
    QTest::newRow("100") << 100 << QList<int>{50, 50};
    QTest::newRow("empty list") << 0 << QList<int>{};
}

void TestPrintRun::ordersInBatchesOfFifty()
{
    QFETCH(int, count);
    QFETCH(QList<int>, sizes);
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    const QList<int> ids = fx->addOrders(count);
    auto dialog = fx->dialog(ids);
    // Attached before the run, since the statistics row read further down is written by what
    // happens during it.
    fx->db()->attachStatisticalRecorder();
    ClientLogCapture log;
    dialog->onPrintClicked();

    QCOMPARE(fx->batchSizes(), sizes);
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected << PrintRunFixture::waybill(i);
    // The batches are joined before comparing, so the check covers the order of the labels across
    // batch borders and not just within one batch.
    QStringList printed;
    for (const RecordedBatch &b : fx->batches) {
        printed << numbersOf(b.records);
        QCOMPARE(b.printerName, QString::fromLatin1(PrintRunFixture::kPrinter));
        QCOMPARE(b.templateType, 4);
    }
    QCOMPARE(printed, expected);
    QCOMPARE(dialog->printerName(), QString::fromLatin1(PrintRunFixture::kPrinter));
    QCOMPARE(dialog->counters.mainTotal, count);
    QCOMPARE(dialog->counters.mainPrinted, count);

    // Stored at once: one history row, one check row per label, the
    // summary in the operation log; every order printed once and queued.
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 1);
    // A single history row covers the whole run, not one per batch: 120 orders in three batches
    // are stored as one row with the count 120.
    QCOMPARE(fx->scalar("select waybill_counts from print_history_table", true), count);
    QCOMPARE(fx->scalar("select mother_child_counts from print_history_table", true), count);
    QCOMPARE(fx->scalar("select count(*) from print_check_table", true), count);
    QCOMPARE(fx->scalar("select count(*) from order_waybill where print_status = 1"), count);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts where waybillType = '0'"),
             count);
    // Built from the dialog's own counters, so the log line is tied to the numbers checked above
    // and not to a second copy of the text.
    const QString summary = printrun::summaryText(dialog->counters);
    QVERIFY(log.contains(summary));
    QVERIFY(fx->db()->recentDbLogs().join('\n').contains(summary));
    // The button stays disabled after a run that printed, so the same orders cannot be sent again
    // while the dialog waits to close.
    QVERIFY(!dialog->printButton()->isEnabled());
    // The day's template type in the usage statistics.
    QSqlQuery stats(fx->db()->userDatabase());
    QVERIFY(stats.exec("select print_bill_type from tb_statistical where create_time = "
                       "'2026-12-12'")
            && stats.next());
    QCOMPARE(stats.value(0).toString(), QStringLiteral("Secret_100mm*150mm"));

    // Closed as accepted after the 500 ms timer, not before.
    QCOMPARE(dialog->result(), 0);
    // The macro polls with the event loop running, which the closing timer needs. A plain QCOMPARE
    // would find the result still 0.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
}

// The numbers are listed in printing order: sign-back, main, then the children.
void TestPrintRun::signBackOrderLabels_data()
{
    QTest::addColumn<int>("returnReceipt");
    QTest::addColumn<QString>("subNumbers");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QList<int>>("kinds"); // main, child, sign-back attempts

    QTest::newRow("sign-back two children")
        << 1 << "KX7100000000001,KX7100000000002"
        << QStringList{"KX7900000000001", PrintRunFixture::waybill(0), "KX7100000000001",
                       "KX7100000000002"}
        << QList<int>{1, 2, 1};
    // Three records print, but the child count is 1: the label with the empty number does not
    // count as a child. It still gets its row in print_check_table, so that table has 3 rows here.
    QTest::newRow("one child, trailing comma")
        << 0 << "KX7100000000001,"
        << QStringList{PrintRunFixture::waybill(0), "KX7100000000001", ""}
        << QList<int>{1, 1, 0};
}

// Compares three views of one order: the records given to the printer, the counters per kind, and
// the tables. An order with four labels still raises print_status by one and queues one count,
// because those follow the order and not its labels.
void TestPrintRun::signBackOrderLabels()
{
    QFETCH(int, returnReceipt);
    QFETCH(QString, subNumbers);
    QFETCH(QStringList, numbers);
    QFETCH(QList<int>, kinds);
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    const QList<int> ids = fx->addOrders(1, {{"is_return_receipt", returnReceipt},
                                             {"return_tracking_no", "KX7900000000001"},
                                             {"waybill_sub_no", subNumbers}});
    auto dialog = fx->dialog(ids);
    dialog->onPrintClicked();
    QCOMPARE(fx->batches.size(), 1);
    QCOMPARE(numbersOf(fx->batches.first().records), numbers);
    QCOMPARE(dialog->counters.mainTotal, kinds.at(0));
    QCOMPARE(dialog->counters.childTotal, kinds.at(1));
    QCOMPARE(dialog->counters.signBackTotal, kinds.at(2));
    // Only the main number is booked.
    QCOMPARE(fx->scalar("select print_status from order_waybill"), 1);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), 1);
    QCOMPARE(fx->scalar("select count(*) from print_check_table", true), numbers.size());
}

void TestPrintRun::customTemplateSkipsSignBackOrders()
{
    QVERIFY(fx->addTemplate("医药", 8, {}, true) > 0);
    QList<int> ids = fx->addOrders(1, {{"is_return_receipt", 1},
                                       {"return_tracking_no", "KX7900000000001"}});
    // The last argument is the number to start from. Without it the second order would get the
    // same waybill number as the first, and the test could not tell which of the two was printed.
    ids += fx->addOrders(1, {}, QStringLiteral("order_waybill"), 1);
    auto dialog = fx->dialog(ids);
    dialog->onPrintClicked();
    QCOMPARE(fx->batches.size(), 1);
    QCOMPARE(fx->batches.first().templateType, 8);
    QCOMPARE(numbersOf(fx->batches.first().records), QStringList{PrintRunFixture::waybill(1)});
    // The sum over both orders is 1, so the skipped one kept its status 0 and can still be printed
    // with another template.
    QCOMPARE(fx->scalar("select sum(print_status) from order_waybill"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
}

// When nothing could be printed the run must leave no trace: no history, no check rows, no raised
// status, and the button free for another try with a different template. An empty order list
// differs here, as it does store a history row.
void TestPrintRun::everyOrderSkippedShowsTip()
{
    QVERIFY(fx->addTemplate("医药", 8, {}, true) > 0);
    // 60 sign-back orders: both batches print nothing.
    const QList<int> ids = fx->addOrders(60, {{"is_return_receipt", 1},
                                              {"return_tracking_no", "KX7900000000001"}});
    auto dialog = fx->dialog(ids);
    ClientLogCapture log;
    dialog->onPrintClicked();
    QVERIFY(fx->batches.isEmpty());
    QCOMPARE(dialog->lastTip(), kNotSupported);
    QVERIFY(log.contains(QStringLiteral("[打印操作] 选择的面单类型不支持所选订单的打印！")));
    QVERIFY(dialog->printButton()->isEnabled());
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 0);
    QCOMPARE(fx->scalar("select count(*) from print_check_table", true), 0);
    QCOMPARE(fx->scalar("select sum(print_status) from order_waybill"), 0);
    QCOMPARE(dialog->result(), 0);
}

// Types 9 and 10 mark their labels as cross-border whatever the flow. Type 4 does so only for
// flows 1 and 2. The invoice depends on the flow in these rows: type 10 with flow 0 is
// cross-border and still gets none.
void TestPrintRun::crossBorderLabels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("flow");
    QTest::addColumn<bool>("crossBorder");
    QTest::addColumn<bool>("invoice");
    QTest::newRow("150 mainland") << 4 << 0 << false << false;
    QTest::newRow("150 Hong Kong") << 4 << 1 << true << true;
    QTest::newRow("150 international") << 4 << 2 << true << true;
    QTest::newRow("type 9 mainland") << 9 << 0 << true << false;
    QTest::newRow("type 10 mainland") << 10 << 0 << true << false;
    QTest::newRow("type 10 international") << 10 << 2 << true << true;
}

void TestPrintRun::crossBorderLabels()
{
    QFETCH(int, type);
    QFETCH(int, flow);
    QFETCH(bool, crossBorder);
    QFETCH(bool, invoice);
    // Set before the dialog is made and the run starts. The config only permits invoices; whether
    // an order gets one is decided per label, as the first row shows.
    GlobalData::instance()->setBusinessConfig(R"({"isPrintInvoice": 1})");
    QVERIFY(fx->addTemplate("境外", type, {}, true) > 0);
    const QList<int> ids =
        fx->addOrders(1, {{"waybill_order_flow", flow}, {"waybill_sub_no", "KX7100000000001"}});
    auto dialog = fx->dialog(ids);
    dialog->onPrintClicked();
    QCOMPARE(fx->batches.size(), 1);
    const QList<PrintRecord> &records = fx->batches.first().records;
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).crossBorder, crossBorder);
    QCOMPARE(records.at(1).crossBorder, crossBorder);
    // The invoice goes with the main label only.
    QCOMPARE(records.at(0).needsInvoice, invoice);
    QVERIFY(!records.at(1).needsInvoice);
    QVERIFY(dialog->isPrintInvoice());
}

// Bit 34 alone decides on A4 output; its neighbour 33 is set in one row to catch a shift by one.
// The 42-bit row checks that a longer blob is neither cut to 40 nor read differently.
void TestPrintRun::hideInfoOfTemplate_data()
{
    QTest::addColumn<QByteArray>("hideInfo");
    QTest::addColumn<bool>("onA4");
    QTest::addColumn<int>("bits");
    QTest::newRow("empty: 40 clear bits") << QByteArray() << false << 40;
    QTest::newRow("bit 34") << hideInfoBlob(40, {34}) << true << 40;
    QTest::newRow("bit 33 only") << hideInfoBlob(40, {33}) << false << 40;
    QTest::newRow("long, bit 34") << hideInfoBlob(42, {34, 41}) << true << 42;
}

void TestPrintRun::hideInfoOfTemplate()
{
    QFETCH(QByteArray, hideInfo);
    QFETCH(bool, onA4);
    QFETCH(int, bits);
    QVERIFY(fx->addTemplate("模板", 5, hideInfo, true, true, "备注") > 0);
    auto dialog = fx->dialog(fx->addOrders(2));
    // Clicked before printing, since the rotation has to reach the batch through the dialog's
    // state at the start of the run.
    dialog->rotateButton()->click();
    dialog->onPrintClicked();
    QCOMPARE(fx->batches.size(), 1);
    QCOMPARE(fx->batches.first().printOnA4, onA4);
    QVERIFY(fx->batches.first().rotate180);
    QCOMPARE(dialog->hideBits().size(), bits);
    // The number of set bits must be the same before and after padding: filling up to 40 may add
    // clear bits only.
    QCOMPARE(dialog->hideBits().count(true), printrun::readHideBits(hideInfo).count(true));
    QCOMPARE(dialog->billRemark(), QStringLiteral("备注"));
}

// The order list and the scan list are raised together, whichever of the two the dialog was opened
// on. Grabbed orders and child reprints raise only their own table. The kind stored with the count
// follows the table: 0, 2 or 1.
void TestPrintRun::statusAndCounts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("serSeqId");
    QTest::addColumn<QStringList>("raised"); // tables whose row printed once
    QTest::addColumn<QString>("kind");       // empty: no count queued
    QTest::newRow("order list") << "order_waybill" << "S1"
                                << QStringList{"order_waybill", "scan_order_waybill"} << "0";
    QTest::newRow("scan print") << "scan_order_waybill" << "S1"
                                << QStringList{"order_waybill", "scan_order_waybill"} << "0";
    QTest::newRow("grabbed") << "grab_order_waybill" << "S1"
                             << QStringList{"grab_order_waybill"} << "2";
    // The spaces around the id must be gone in the queued row, which is expected to hold "S1".
    QTest::newRow("child reprint") << "tb_child_print" << " S1 "
                                   << QStringList{"tb_child_print"} << "1";
    // An id of spaces counts as missing: the status is still raised, but no count is queued, as
    // there is no server id to store with it.
    QTest::newRow("blank server id") << "order_waybill" << "   "
                                     << QStringList{"order_waybill", "scan_order_waybill"} << "";
}

void TestPrintRun::statusAndCounts()
{
    QFETCH(QString, table);
    QFETCH(QString, serSeqId);
    QFETCH(QStringList, raised);
    QFETCH(QString, kind);
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    // The same waybill in every order table; the dialog prints its own.
    const QVariantMap order = {{"ser_seq_id", serSeqId},
                               {"reserved_field1", "CLIENT-9"},
                               {"customer_code", "7559876543"},
                               {"print_status", 2}};
    QList<int> ids;
    for (const QString &t : kOrderTables) {
        // A row goes into each table, but only the ids from the dialog's own table are kept. Row
        // ids belong to one table, so those of another could point at a different order.
        const QList<int> one = fx->addOrders(1, order, t);
        if (t == table)
            ids = one;
    }
    auto dialog = fx->dialog(ids, table);
    dialog->onPrintClicked();
    QCOMPARE(fx->batchSizes(), QList<int>{1});
    for (const QString &t : kOrderTables) {
        // The rows start with print_status 2, so 3 proves that the run adds one. Had it simply
        // stored 1, a start value of 0 would not have shown the difference.
        QCOMPARE(fx->scalar(QStringLiteral("select print_status from %1").arg(t)),
                 raised.contains(t) ? 3 : 2);
        QSqlQuery q(fx->db()->userDatabase());
        QVERIFY(q.exec(QStringLiteral("select print_time from %1").arg(t)) && q.next());
        QCOMPARE(q.value(0).toString(),
                 raised.contains(t) ? QStringLiteral("2026-12-12 09:30:00") : QString());
    }
    QSqlQuery counts(fx->db()->userDatabase());
    QVERIFY(counts.exec("select waybill_no, waybillType, clientCode, custormNo, print_time from "
                        "tb_job_print_counts"));
    if (kind.isEmpty()) {
        QVERIFY(!counts.next());
        return;
    }
    QVERIFY(counts.next());
    QCOMPARE(counts.value(0).toString(), QStringLiteral("S1"));
    QCOMPARE(counts.value(1).toString(), kind);
    // clientCode comes from reserved_field1 and custormNo from customer_code, two columns that are
    // easily swapped.
    QCOMPARE(counts.value(2).toString(), QStringLiteral("CLIENT-9"));
    QCOMPARE(counts.value(3).toString(), QStringLiteral("7559876543"));
    QCOMPARE(counts.value(4).toString(), QStringLiteral("2026-12-12 09:30:00"));
    // One count only, even where two tables were raised: the print is queued once per order and
    // not once per table.
    QVERIFY(!counts.next());
}

// Three orders with one child each give 6 labels per run. The counters belong to the dialog and
// are not cleared between runs, so the second summary reads 12 while the database holds two
// separate history rows.
void TestPrintRun::secondRunAccumulates()
{
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    auto dialog = fx->dialog(fx->addOrders(3, {{"waybill_sub_no", "KX7100000000001"}}));
    ClientLogCapture log;
    dialog->onPrintClicked();
    // The first run has to be closed before the next begins. Its closing timer would otherwise
    // fire during the second run, and the last check could pass on the old result.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    // A page that keeps the dialog prints again on the same object.
    dialog->setResult(0);
    m_clock.advanceSecs(60); // runs are kept by their start time
    run(*dialog);
    QCOMPARE(fx->batches.size(), 2);
    QCOMPARE(dialog->counters.mainTotal, 6);
    QCOMPARE(dialog->counters.childTotal, 6);
    QCOMPARE(dialog->counters.labelsTotal, 12);
    QVERIFY(log.contains(QStringLiteral("总打印数:[总数：12，成功：12，失败：0]")));
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 2);
    // The sum of the counts is checked, not the number of rows, because it is 6 whether the second
    // run adds rows or raises those already there.
    QCOMPARE(fx->scalar("select sum(print_counts) from tb_job_print_counts"), 6);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
}

// Three orders with the middle one failing. The failed label counts as attempted (3 = 2 + 1), but
// its order keeps status 0 and queues no count, so it still shows as unprinted.
void TestPrintRun::failedLabelsAreNotBooked()
{
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    // The number is given without spaces while the printer reports it with them. The two forms
    // have to be matched without regard to spaces, or the failed label would be booked as printed.
    fx->failing = QStringList{PrintRunFixture::waybill(1)};
    auto dialog = fx->dialog(fx->addOrders(3));
    dialog->onPrintClicked();
    QCOMPARE(fx->batches.size(), 1);
    // The printer reports numbers as shown on the label, with spaces.
    QVERIFY(fx->batches.first().records.at(0).waybillNo.contains(QLatin1Char(' ')));
    QCOMPARE(dialog->counters.mainTotal, 3);
    QCOMPARE(dialog->counters.mainPrinted, 2);
    QCOMPARE(dialog->counters.mainFailed, 1);
    QCOMPARE(dialog->counters.labelsFailed, 1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fx->scalar(QStringLiteral("select print_status from order_waybill where "
                                           "waybill_no = '%1'")
                                .arg(PrintRunFixture::waybill(i))),
                 i == 1 ? 0 : 1);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), 2);
}

// Two ways to have no template: none in the list, which ends the run with no tip, and one chosen
// in the list but gone from the table, which is logged. Both enable the button again.
void TestPrintRun::stopsWithoutTemplate()
{
    const QList<int> ids = fx->addOrders(2);
    {
        auto dialog = fx->dialog(ids);
        QCOMPARE(dialog->templateCombo()->count(), 0);
        dialog->onPrintClicked();
        QVERIFY(dialog->printButton()->isEnabled());
        QVERIFY(dialog->lastTip().isEmpty());
    }
    // A template that disappears after the list was filled.
    const int id = fx->addTemplate("一联单", 4, {}, true);
    auto dialog = fx->dialog(ids);
    // Removes the row behind the dialog's back. The combo box still offers the template, so the
    // run must find out when it loads it.
    QSqlQuery(fx->db()->userDatabase())
        .exec(QStringLiteral("delete from order_print_template where seq_id = %1").arg(id));
    ClientLogCapture log;
    dialog->onPrintClicked();
    QVERIFY(dialog->printButton()->isEnabled());
    QVERIFY(log.contains(QStringLiteral("[打印操作] 获取面单模板失败")));
    QVERIFY(fx->batches.isEmpty());
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 0);
    QCOMPARE(fx->scalar("select sum(print_status) from order_waybill"), 0);
}

void TestPrintRun::sessionLossEndsRun()
{
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    auto dialog = fx->dialog(fx->addOrders(2));
    // The fault applies to one request only. A second request would succeed and print, so the
    // empty batch list shows that the run ends at the lost session and does not try again.
    fx->gateway.setFault(QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f24"),
                         SandboxFault::sessionExpired().times(1));
    dialog->onPrintClicked();
    QVERIFY(fx->batches.isEmpty());
    QVERIFY(dialog->printButton()->isEnabled());
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 0);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), 0);
}

// Each row is one state of the spooler with the answer expected from checkPrinterReady. An empty
// logLine means the log is not checked; the tip is compared in each row, also when it is empty.
void TestPrintRun::printerCheck_data()
{
    using namespace SpoolerBits;
    QTest::addColumn<bool>("known");
    QTest::addColumn<quint32>("status");
    QTest::addColumn<quint32>("attributes");
    QTest::addColumn<quint32>("recordBytes");
    QTest::addColumn<bool>("infoFails");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("tip");
    QTest::newRow("ready") << true << 0u << 0u << 1024u << false << true << "" << "";
    QTest::newRow("unknown printer") << false << 0u << 0u << 1024u << false << false
                                     << "[打印机操作] 打印机打开错误！" << "";
    QTest::newRow("paused") << true << PRINTER_STATUS_PAUSED << 0u << 1024u << false << false
                            << "[打印机操作] 获取打印机失败，状态： PRINTER_STATUS_PAUSED" << "";
    // Paused together with another bit passes as ready: the status is matched as a whole value
    // here, not bit by bit.
    QTest::newRow("paused with another bit")
        << true << (PRINTER_STATUS_PAUSED | PRINTER_STATUS_PAPER_OUT) << 0u << 1024u << false
        << true << "" << "";
    QTest::newRow("pending deletion")
        << true << PRINTER_STATUS_PENDING_DELETION << 0u << 1024u << false << false
        << "[打印机操作] 获取打印机失败，状态： PRINTER_STATUS_PENDING_DELETION" << "";
    // Offline is found in the attributes and not in the status, and it is the one state in this
    // table that also shows the clerk a tip.
    QTest::newRow("offline") << true << 0u << PRINTER_ATTRIBUTE_WORK_OFFLINE << 1024u << false
                             << false << "[打印机操作] 打印机处于离线状态！" << kOffline;
    // With a record of 9000 bytes the paused status has no effect: the missing information is
    // logged and the printer counts as ready.
    QTest::newRow("record too large") << true << PRINTER_STATUS_PAUSED << 0u << 9000u << false
                                      << true << "[打印机操作] 获取不到打印机相关信息!" << "";
    // A record that cannot be read stops the run, unlike one that is too large.
    QTest::newRow("record unreadable") << true << 0u << 0u << 1024u << true << false << "" << "";
}

void TestPrintRun::printerCheck()
{
    QFETCH(bool, known);
    QFETCH(quint32, status);
    QFETCH(quint32, attributes);
    QFETCH(quint32, recordBytes);
    QFETCH(bool, infoFails);
    QFETCH(bool, ready);
    QFETCH(QString, logLine);
    QFETCH(QString, tip);
    FakePrinterStatus::State state;
    state.status = status;
    state.attributes = attributes;
    state.recordBytes = recordBytes;
    state.infoFails = infoFails;
    // Starts from a spooler that does not know "Q", so the unknown case does not depend on what
    // the fixture or an earlier row registered.
    fx->spooler.removePrinter("Q");
    if (known)
        fx->spooler.setPrinter("Q", state);
    PrintBillDialog dialog(fx->db(), "order_waybill");
    ClientLogCapture log;
    QCOMPARE(dialog.checkPrinterReady("Q"), ready);
    if (!logLine.isEmpty())
        QVERIFY2(log.contains(logLine), qPrintable(log.all()));
    QCOMPARE(dialog.lastTip(), tip);
    // Checked after each outcome, including the early refusals: a printer handle that was opened
    // must be closed on those paths as well.
    QCOMPARE(fx->spooler.openHandles(), 0);
}

void TestPrintRun::offlinePrinterStopsRun()
{
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    FakePrinterStatus::State offline;
    offline.attributes = SpoolerBits::PRINTER_ATTRIBUTE_WORK_OFFLINE;
    fx->spooler.setPrinter(QString::fromLatin1(PrintRunFixture::kPrinter), offline);
    auto dialog = fx->dialog(fx->addOrders(2));
    ClientLogCapture log;
    dialog->onPrintClicked();
    // The clerk reads the cause found: the offline tip stays.
    QVERIFY(log.contains(QStringLiteral("[打印机操作] 打印机处于离线状态！")));
    QVERIFY(log.contains(QStringLiteral("[打印机操作] 连接打印机失败！")));
    // Exactly one tip: the general connection failure goes to the log only and must not cover the
    // more precise message.
    QCOMPARE(dialog->shownTips(), QStringList{kOffline});
    QVERIFY(dialog->printButton()->isEnabled());
    QVERIFY(fx->batches.isEmpty());
    // The printer is checked before the orders are sent, so a run that cannot print makes no
    // request to the gateway.
    QCOMPARE(fx->gateway.requestCount(QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f24")), 0);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 0);
}

void TestPrintRun::traceableOrdersAreReported()
{
    // Both are needed: the feature flag and isTraceable in the config. With either one off there
    // would be no trace data to report.
    GlobalData::instance()->setFeature(4, true);
    GlobalData::instance()->setBusinessConfig(R"({"isTraceable": 1})");
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    // Express type 15 carries traceability data; type 1 adds an empty record.
    QList<int> ids = fx->addOrders(2, {{"express_type", 15}});
    // Starts at number 2, so the third order does not repeat a waybill number of the first two.
    ids += fx->addOrders(1, {}, QStringLiteral("order_waybill"), 2);
    auto dialog = fx->dialog(ids);
    QSignalSpy reported(dialog.get(), &PrintBillDialog::signalTraceability);
    dialog->onPrintClicked();
    QCOMPARE(dialog->traceInfos().size(), 3);
    QCOMPARE(dialog->traceInfos().at(0).waybillNo, PrintRunFixture::waybill(0));
    QCOMPARE(dialog->traceInfos().at(1).waybillNo, PrintRunFixture::waybill(1));
    QCOMPARE(dialog->traceInfos().at(2).waybillNo, QString());
    QCOMPARE(dialog->result(), 0);
    // The wait is 20 s here against 3 s in the other tests. The signal and the request are checked
    // right after it, so both must have happened by the time the dialog is accepted.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 20000);
    QCOMPARE(reported.count(), 1);
    const QString path = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f30");
    // One request carries the three entries, the empty one included. The positions in the array
    // match those in traceInfos.
    QCOMPARE(fx->gateway.requestCount(path), 1);
    const QJsonArray body =
        QJsonDocument::fromJson(fx->gateway.requests(path).first().body).array();
    QCOMPARE(body.size(), 3);
    QCOMPARE(body.at(1).toObject().value("waybillNo").toString(), PrintRunFixture::waybill(1));
}

void TestPrintRun::printerStopsWhenTold_data()
{
    QTest::addColumn<int>("templateType");
    QTest::newRow("100x150") << 4;
    QTest::newRow("100x180") << 1;
    QTest::newRow("100x210") << 2;
    QTest::newRow("A4 sheets") << 3;
    QTest::newRow("international A4") << 10;
}

// Every layout asks between two labels whether to go on; told to stop, it
// leaves the rest of the batch unprinted and uncounted.
void TestPrintRun::printerStopsWhenTold()
{
    QFETCH(int, templateType);
    // Without a factory of the test's own, createPrinter builds the layout that belongs to the
    // type, and its label loop is what this test is about.
    ns_print::setPrinterFactory({});
    std::unique_ptr<ns_print::CBasePrinter> printer(
        ns_print::createPrinter(QStringLiteral("P"), templateType));
    QVERIFY(printer);
    QTemporaryDir dir;
    PrintJobSink sink(dir.path());
    sink.renderImages = false;
    printer->device()->setSink(&sink);
    QList<PrintRecord> records;
    for (int i = 0; i < 4; ++i) {
        PrintRecord record = fullRecord();
        setWaybillNumber(record, PrintRunFixture::waybill(i));
        // Type 10 gets cross-border records, as it does in a real run; the other layouts get
        // ordinary ones.
        record.crossBorder = templateType == 10;
        records << record;
    }
    QList<int> attemptedAtCall;
    // Called after label 1 it answers true, as the list then holds one entry. After label 2 the
    // list holds two, so it answers false and labels 3 and 4 stay unprinted.
    printer->setBetweenLabels([&] {
        attemptedAtCall << printer->totalCount();
        return attemptedAtCall.size() < 2;
    });
    printer->print(records, false);
    QCOMPARE(attemptedAtCall, (QList<int>{1, 2}));
    // The unprinted labels are not counted as failed either: the total is 2, not 4 with 2
    // failures, so a stopped run does not report errors that did not happen.
    QCOMPARE(printer->totalCount(), 2);
    QCOMPARE(printer->printedWaybills().size(), 2);
    QCOMPARE(sink.jobs.size(), 2);
}

void TestPrintRun::eventsRunBetweenLabels_data()
{
    QTest::addColumn<int>("templateType");
    QTest::addColumn<int>("batches");
    QTest::newRow("100x150") << 4 << 1;
    QTest::newRow("100x180") << 1 << 1;
    QTest::newRow("100x210") << 2 << 1;
    QTest::newRow("A4 sheets") << 3 << 1;
    QTest::newRow("international A4") << 10 << 1;
    // 52 orders make a batch of 50 and one of 2, so the border between two batches is checked for
    // event handling too.
    QTest::newRow("two batches") << 4 << 2;
}

void TestPrintRun::eventsRunBetweenLabels()
{
    QFETCH(int, templateType);
    QFETCH(int, batches);
    QVERIFY(fx->addTemplate("模板", templateType, {}, true) > 0);
    const int count = batches == 1 ? 4 : 52;
    auto dialog = fx->dialog(fx->addOrders(count));
    SinkRun sinkRun;
    QList<bool> runningSeen;
    // The run state is read from inside the event handling. It must be true at least once there
    // and false again after onPrintClicked has returned.
    sinkRun.onTick = [&](int) { runningSeen << dialog->isRunning(); };
    dialog->onPrintClicked();
    const int total = sinkRun.sink.jobs.size();

    // The timer kept firing while the labels came out, between any two of them.
    QCOMPARE(total, count);
    // Looks for a tick at each count from 1 to total - 1, that is in each gap between two labels.
    // Ticks before the first label or after the last prove nothing about the gaps and are left
    // out.
    for (int out = 1; out < total; ++out)
        QVERIFY2(sinkRun.ticks.contains(out),
                 qPrintable(QStringLiteral("no tick after label %1").arg(out)));
    QVERIFY(runningSeen.contains(true));
    QVERIFY(!dialog->isRunning());
    // What was printed, stored and counted is a whole run's.
    QCOMPARE(dialog->counters.mainPrinted, count);
    QCOMPARE(fx->scalar("select count(*) from order_waybill where print_status = 1"), count);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), count);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 1);
    QVERIFY(!dialog->printButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
}

void TestPrintRun::userInputWaitsForTheRun()
{
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    auto dialog = fx->dialog(fx->addOrders(3));
    KeyLog window;
    window.resize(100, 100);
    window.show();
    // The key press is addressed to the native window, so windowHandle() has to exist before the
    // run starts.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SinkRun sinkRun;
    bool sent = false;
    sinkRun.onTick = [&](int out) {
        // The event is queued while one label is out and two are still to come. The flag keeps it
        // to one key press, as the timer can fire several times between the same two labels.
        if (out != 1 || sent)
            return;
        sent = true;
        // Asynchronous delivery puts the event into the queue and returns. A direct delivery would
        // reach the widget at once and bypass the waiting that is tested here.
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window.windowHandle(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
            QStringLiteral("a"));
    };
    dialog->onPrintClicked();
    sinkRun.ticker.stop(); // a 0 ms timer would hold back the input queue
    QVERIFY(sent);
    QCOMPARE(sinkRun.sink.jobs.size(), 3);
    // Not delivered while the run printed, nor lost: it waits in the queue.
    QCOMPARE(window.keys, QList<int>());
    QWindowSystemInterface::sendWindowSystemEvents(QEventLoop::AllEvents);
    QCOMPARE(window.keys, QList<int>{Qt::Key_A});
}

void TestPrintRun::secondPressDuringRunIsRefused()
{
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    auto dialog = fx->dialog(fx->addOrders(3));
    SinkRun sinkRun;
    int presses = 0;
    sinkRun.onTick = [&](int out) {
        if (out == 1 && presses == 0) {
            // Raised before the second press: if that press handled events itself, the timer could
            // fire again and press without end.
            ++presses;
            // With the button enabled, the refusal has to come from the run in progress and not
            // from a disabled button.
            dialog->setPrintButtonEnabled(true);
            dialog->onPrintClicked();
        }
    };
    ClientLogCapture log;
    dialog->onPrintClicked();
    QCOMPARE(presses, 1);
    QVERIFY(log.contains(QStringLiteral("[打印操作] 正在打印，本次打印请求已忽略！")));
    // One run's labels and book-keeping, not two.
    QCOMPARE(sinkRun.sink.jobs.size(), 3);
    QCOMPARE(dialog->counters.mainTotal, 3);
    QCOMPARE(fx->scalar("select sum(print_status) from order_waybill"), 3);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 1);
    // The refused press must stop before the gateway: a second request would send the same orders
    // again, even if no label came of it.
    QCOMPARE(fx->gateway.requestCount(QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f24")), 1);
}

// Closing the window only hides the dialog, as the object belongs to the test. The run therefore
// has what it needs to finish, in contrast to dialogDeletedDuringRun.
void TestPrintRun::dialogClosedDuringRun()
{
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    auto dialog = fx->dialog(fx->addOrders(3));
    dialog->show();
    SinkRun sinkRun;
    sinkRun.onTick = [&](int out) {
        // The visibility check makes this a single close, although the timer may fire again while
        // the count is still 1.
        if (out == 1 && dialog->isVisible())
            dialog->close();
    };
    dialog->onPrintClicked();
    // The run goes on to its end: what came out is stored and counted.
    QVERIFY(!dialog->isVisible());
    QCOMPARE(sinkRun.sink.jobs.size(), 3);
    QCOMPARE(dialog->counters.mainPrinted, 3);
    QCOMPARE(fx->scalar("select sum(print_status) from order_waybill"), 3);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 1);
    QVERIFY(!dialog->isRunning());
}

void TestPrintRun::dialogDeletedDuringRun_data()
{
    QTest::addColumn<bool>("throughParent");
    // Released once this many labels are out (each booked as it went out):
    // after the first, or before the last of the batch.
    QTest::addColumn<int>("atLabel");
    // Whether every label got out before the dialog went: a release that
    // takes effect only once every label is out.
    QTest::addColumn<bool>("stored");
    QTest::newRow("dialog deleted after the first label") << false << 1 << false;
    QTest::newRow("dialog deleted before the last label") << false << 3 << false;
    // As the end of a session does it: the window holding the page (and the
    // dialog) is hidden and deleted later; released before the last label,
    // it goes while the run stores its records.
    QTest::newRow("parent released after the first label") << true << 1 << false;
    QTest::newRow("parent released as the run ends") << true << 3 << true;
}

void TestPrintRun::dialogDeletedDuringRun()
{
    QFETCH(bool, throughParent);
    QFETCH(int, atLabel);
    QFETCH(bool, stored);
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    const int count = 4;
    const QList<int> ids = fx->addOrders(count);
    // Guarded pointers instead of the fixture's owning one: the dialog is destroyed in the middle
    // of the run, and an owner would delete it a second time. They turn null by themselves, which
    // is what the checks below read.
    QPointer<QWidget> page = new QWidget;
    QPointer<PrintBillDialog> dialog = new PrintBillDialog(fx->db(), "order_waybill", page);
    dialog->setSeqIds(ids);
    SinkRun sinkRun;
    bool released = false;
    sinkRun.onTick = [&](int out) {
        if (out != atLabel || released)
            return;
        released = true;
        if (throughParent) {
            page->hide();
            // Takes effect only when the event loop handles deferred deletion, not at this line.
            // The dialog is destroyed with its parent, so labels may still come out after the
            // request.
            page->deleteLater();
        } else {
            // Destroys the dialog while its own onPrintClicked is still on the stack. From here
            // the run must not touch a member of the dialog, yet it has to finish the record of
            // what was printed.
            delete dialog.data();
        }
    };
    ClientLogCapture log;
    dialog->onPrintClicked();
    QVERIFY(released);
    QVERIFY(dialog.isNull());
    QVERIFY(log.contains(QStringLiteral("[打印操作] 打印窗口已关闭，打印中止！")));
    // The run stopped after the label it was printing; the labels that came
    // out are all booked, and in the run's record, stored as they were booked.
    const int out = sinkRun.sink.jobs.size();
    // The exact number is known only when the whole batch got out. Otherwise a range is checked:
    // with release at label 1 of 4, from 1 to 3 labels may be out.
    if (stored)
        QCOMPARE(out, count);
    else
        QVERIFY2(out >= atLabel && out < count, qPrintable(QString::number(out)));
    // Whatever number came out, each table must agree with it: a label in the clerk's hand without
    // a booking, or a booking without a label, would both show up here.
    QCOMPARE(fx->scalar("select sum(print_status) from order_waybill"), out);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), out);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 1);
    QCOMPARE(fx->scalar("select waybill_counts from print_history_table", true), out);
    QCOMPARE(fx->scalar("select count(*) from print_check_table", true), out);
    // Needed where only the dialog was deleted. Where the page went during the run the pointer is
    // null, and deleting null does nothing.
    delete page.data();
}

NQP_TEST_MAIN(TestPrintRun)
#include "tst_printrun.moc"
