// What a label's job means for the books, on real encrypted files, the real
// label layouts and a scripted print queue whose jobs the job watch asks
// about from its own thread: an order is printed when all of its labels went
// to the queue, and counted for the courier once the jobs that carried them
// completed with their documents; a job that ended otherwise takes its order
// back before anything of it is counted. The print counts go to the sandbox
// gateway over HTTPS.

#include "CatalogueScope.h"
#include "DiskBudget.h"
#include "PrintRunFixture.h"

#include "common/GlobalData.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "printer/CPrintCountsProcesser.h"
#include "printer/OwnPrintJobs.h"
#include "printer/PrintConfirm.h"
#include "printer/PrintRunBooking.h"
#include "printer/PrintRunPlan.h"
#include "printer/UnbookedPrints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTest>

#include <ctime>
#include <functional>
#include <memory>

namespace {

using State = SpoolerJobInfo::State;
using JobOutcome = FakePrinterStatus::JobOutcome;

JobOutcome outcome(const SpoolerJobInfo &info)
{
    JobOutcome o;
    o.info = info;
    return o;
}

JobOutcome refused()
{
    JobOutcome o;
    o.refused = true;
    o.error = QStringLiteral("Create-Job: Printer not accepting jobs. (client-error-not-accepting-jobs)");
    return o;
}

const QString kChild1 = QStringLiteral("KX7100000000001");
const QString kChild2 = QStringLiteral("KX7100000000002");
const QString kReturn = QStringLiteral("KX7900000000001");

// Prints every label through a job of its own, all taken except the one at
// `at`, whose request the print server did not answer: the job named
// (jobId, 0 when no id came back) is noted as CPrinter does for such a job.
// stops: the run stops there, as CPrinter's does. waitForWatch: before the
// run goes on, the job watch has settled every order it follows and the
// run's window heard of it (the watch was that quick).
class UnansweredPrinter : public ns_print::CBasePrinter
{
public:
    UnansweredPrinter(const QString &name, int at, int jobId, bool stops = false,
                      bool waitForWatch = false)
        : CBasePrinter(name), m_name(name), m_at(at), m_jobId(jobId), m_stops(stops),
          m_waitForWatch(waitForWatch)
    {
    }
    static int jobOf(int label) { return 100 + label; }
    void print(QList<PrintRecord> &records, bool) override
    {
        for (int i = 0; i < records.size(); ++i) {
            if (i > 0 && !betweenLabels())
                break;
            const bool unanswered = i == m_at;
            const CPrinter::SpooledJob job{m_name, unanswered ? m_jobId : jobOf(i),
                                           QStringLiteral("nqp-test-%1").arg(i)};
            noteJob(job, unanswered ? CPrinter::JobResult::Unanswered
                                    : CPrinter::JobResult::Printed);
            recordPrintResult(printKind(records.at(i)), !unanswered, records.at(i).waybillNo);
            if (unanswered && m_stops)
                break;
        }
        if (m_waitForWatch)
            m_watchSettled = QTest::qWaitFor(
                [] { return PrintJobWatch::instance()->followedCount() == 0; }, 10000);
    }

private:
    QString m_name;
    int m_at;
    int m_jobId;
    bool m_stops;
    bool m_waitForWatch;
    bool m_watchSettled = false;
};

// Every log line (from any thread) passes g_onLine first while it is set.
std::function<void(const QString &)> g_onLine;
QtMessageHandler g_previousHandler = nullptr;
void lineHook(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (g_onLine)
        g_onLine(text);
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

Q_DECLARE_METATYPE(JobOutcome)
Q_DECLARE_METATYPE(SpoolerJobInfo)
Q_DECLARE_METATYPE(PrintedOrder::Lost)

class TestPrintJobWatch : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;

    int scalar(const QString &sql, bool system = false) { return fx->scalar(sql, system); }
    int status(const QString &waybillNo)
    {
        return scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                          .arg(waybillNo));
    }
    QStringList column(const QString &sql, bool system = false)
    {
        QSqlQuery query(system ? fx->db()->systemDatabase() : fx->db()->userDatabase());
        QStringList values;
        if (query.exec(sql))
            while (query.next())
                values << query.value(0).toString();
        return values;
    }
    QStringList countedKeys()
    {
        return column("select waybill_no from tb_job_print_counts order by waybill_no");
    }
    QString printer() const { return QString::fromLatin1(PrintRunFixture::kPrinter); }

    // One background upload of the print counts to the sandbox gateway: the
    // objects it sent.
    QList<QJsonObject> upload()
    {
        fx->gateway.clearRequests();
        CPrintCountsProcesser uploader(fx->db());
        uploader.startUpload(QStringLiteral("print-token"));
        if (!QTest::qWaitFor([&] { return uploader.isFinished(); }, 20000))
            return {};
        QList<QJsonObject> sent;
        for (const SandboxRequest &request :
             fx->gateway.requests(CPrintCountsProcesser::path(false)))
            for (const QJsonValue &value : QJsonDocument::fromJson(request.body).array())
                sent << value.toObject();
        return sent;
    }
    static QStringList keysOf(const QList<QJsonObject> &sent)
    {
        QStringList keys;
        for (const QJsonObject &o : sent)
            keys << o.value(QStringLiteral("seqId")).toString();
        keys.sort();
        return keys;
    }

private slots:
    // Before any file opens: every connection goes through it.
    void initTestCase() { DiskBudget::install(); }
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        DialogAnswers::setScripted(true);
        DialogAnswers::clear();
        PrintConfirm::clearScripted();
        // The real layouts; every label is a job of the print queue.
        ns_print::setPrinterFactory({});
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    }
    void cleanup()
    {
        DiskBudget::lift();
        UnbookedPrints::instance()->clear();
        fx.reset();
        DialogAnswers::clear();
    }

    void laterLabelRefused_data();
    void laterLabelRefused();
    void overseasSheetsInvoiceRefused();
    void jobEndsWithoutPrinting_data();
    void jobEndsWithoutPrinting();
    void labelOutOfAnOrderNotPrinted_data();
    void labelOutOfAnOrderNotPrinted();
    void countWaitsForTheJobsEnd();
    void queueAskedFromItsHead();
    void fullDiskHoldsTheSettling();
    void bookingHeldThenFollowed();
    void unansweredJob_data();
    void unansweredJob();
    void unansweredMidOrder();
    void settledAsTheRunsBoxIsMade_data();
    void settledAsTheRunsBoxIsMade();
    void followedAgainAfterAStart();
    void recordRefusesTheTakeBack_data();
    void recordRefusesTheTakeBack();
    void jobLeftTheQueue_data();
    void jobLeftTheQueue();
    void lostWithItsPrinter_data();
    void lostWithItsPrinter();
    void countTimeIsChinaTimeWhenMade();
    void oldCountTimesTurnChinaTime();
};

void TestPrintJobWatch::laterLabelRefused_data()
{
    QTest::addColumn<QVariantMap>("second"); // the second order's columns
    QTest::addColumn<QString>("before");     // its jobs before the refused one: Printed, Waiting
    QTest::addColumn<QStringList>("out");    // of the second order's labels
    QTest::addColumn<QStringList>("mayBe");
    QTest::addColumn<QStringList>("notOut");
    QTest::addColumn<bool>("cancels"); // the queue lets its waiting jobs be cancelled

    const QString main = PrintRunFixture::waybill(1);
    const QVariantMap children{{"waybill_sub_no", kChild1 + "," + kChild2}};
    QTest::newRow("the first child refused, the mother printed")
        << children << "P" << QStringList{main} << QStringList() << QStringList{kChild1, kChild2}
        << true;
    QTest::newRow("the first child refused, the mother still waiting")
        << children << "W" << QStringList() << QStringList() << QStringList{main, kChild1, kChild2}
        << true;
    QTest::newRow("the last child refused, the first still waiting")
        << children << "PW" << QStringList{main} << QStringList() << QStringList{kChild1, kChild2}
        << true;
    QTest::newRow("the last child refused, its jobs not let cancelled")
        << children << "WW" << QStringList() << QStringList{main, kChild1} << QStringList{kChild2}
        << false;
    QTest::newRow("sign-back order, its main label refused")
        << QVariantMap{{"is_return_receipt", 1},
                       {"return_tracking_no", kReturn},
                       {"waybill_sub_no", kChild1}}
        << "P" << QStringList{kReturn} << QStringList() << QStringList{main, kChild1} << true;
}

// A run of two orders: the first prints, the queue refuses a later label of
// the second. The second is not booked, counted or recorded although some of
// its labels came out; its jobs still in the queue are cancelled (or the box
// says they may still print); the box names each of its labels once, as on
// paper, perhaps on paper or not, and says one thing of the order: an order
// of which nothing came out is told as not printed and nothing else. Only
// the first reaches the courier, once.
void TestPrintJobWatch::laterLabelRefused()
{
    QFETCH(QVariantMap, second);
    QFETCH(QString, before);
    QFETCH(QStringList, out);
    QFETCH(QStringList, mayBe);
    QFETCH(QStringList, notOut);
    QFETCH(bool, cancels);
    QList<JobOutcome> outcomes{outcome(WatchedSpooler::jobIn(State::Pending))};
    QList<int> waiting; // of the second order's jobs
    for (int i = 0; i < before.size(); ++i) {
        const bool printed = before.at(i) == QLatin1Char('P');
        outcomes << outcome(printed ? FakePrinterStatus::takenJob()
                                    : WatchedSpooler::jobIn(State::Pending));
        if (!printed)
            waiting << i + 2;
    }
    const int refusedJob = int(before.size()) + 1;
    outcomes << refused();
    fx->spooler.setJobOutcomes(printer(), outcomes);
    fx->spooler.refuseCancels(!cancels);
    const QList<int> ids = fx->addOrders(1) + fx->addOrders(1, second, "order_waybill", 1);
    auto dialog = fx->dialog(ids);
    DialogAnswers::queueMessageBox(0);
    dialog->onPrintClicked();

    const QString first = PrintRunFixture::waybill(0);
    const QString secondNo = PrintRunFixture::waybill(1);
    QCOMPARE(fx->spooler.submittedCount(), refusedJob + 1);
    QCOMPARE(dialog->notTakenWaybills(), QStringList{secondNo});
    QCOMPARE(status(first), 1);
    QCOMPARE(status(secondNo), 0);
    // The run's records hold the first order alone.
    QCOMPARE(scalar("select count(*) from print_history_table", true), 1);
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 1);
    QCOMPARE(scalar("select mother_child_counts from print_history_table", true), 1);
    QCOMPARE(column("select waybill_no from print_check_table", true), QStringList{first});
    // Its jobs waiting in the queue are cancelled; the first order's stays,
    // and so does what printed already.
    QCOMPARE(fx->spooler.cancelledJobs(), cancels ? waiting : QList<int>{});
    const QStringList boxes = DialogAnswers::shownTexts();
    QCOMPARE(boxes.size(), 1);
    const QString box = boxes.first();
    QVERIFY2(box.contains(secondNo), qPrintable(box));
    if (out.isEmpty() && mayBe.isEmpty()) {
        // Nothing of it came out: it did not print, and that is all.
        QCOMPARE(dialog->partlyPrinted(), QStringList());
        QVERIFY2(box.contains(QStringLiteral("以下1条订单未打印，仍为未打印状态，处理后可重新打印：")
                              + secondNo),
                 qPrintable(box));
        QVERIFY2(!box.contains(QStringLiteral("已打出")), qPrintable(box));
    } else {
        // The clerk hears which of its labels came out, which may have (or
        // may still), and which did not; not that the order did not print.
        QStringList parts;
        if (!out.isEmpty())
            parts << QStringLiteral("已打出：") + out.join(QStringLiteral("、"));
        if (!mayBe.isEmpty())
            parts << QStringLiteral("可能已打出或还会打出：") + mayBe.join(QStringLiteral("、"));
        parts << QStringLiteral("未打出：") + notOut.join(QStringLiteral("、"));
        const QString part = QStringLiteral("订单%1").arg(secondNo) + parts.join(QStringLiteral("；"));
        QCOMPARE(dialog->partlyPrinted(), QStringList{part});
        QVERIFY2(box.contains(printrun::partlyPrintedMessage({part})), qPrintable(box));
        QVERIFY2(!box.contains(QStringLiteral("条订单未打印")), qPrintable(box));
        QCOMPARE(box.count(secondNo), 1 + (out + mayBe + notOut).count(secondNo));
    }
    // Why, in the clerk's words; the server's own stay in the log.
    QVERIFY2(box.contains(QStringLiteral("打印机已设为拒绝接收打印任务")), qPrintable(box));
    QVERIFY2(!box.contains(QStringLiteral("Create-Job"))
                 && !box.contains(QStringLiteral("not-accepting-jobs")),
             qPrintable(box));

    // The first order's job completed: it alone is counted, and sent once.
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(keysOf(upload()), QStringList{"S0"});
    QVERIFY(upload().isEmpty());
    QCOMPARE(DialogAnswers::shownTexts().size(), 1);
}

// Overseas A4 sheets, each international order's sheet followed by its
// invoice page, a job of its own: the queue takes the second order's sheet
// and refuses its invoice page. That order is not booked, counted or
// recorded, and the box says its sheet came out and its invoice page did not.
void TestPrintJobWatch::overseasSheetsInvoiceRefused()
{
    GlobalData::instance()->setBusinessConfig(R"({"isPrintInvoice": 1})");
    QVERIFY(fx->addTemplate("海外A4", 10, {}, true) > 0);
    fx->spooler.setJobOutcomes(printer(), {JobOutcome(), JobOutcome(), refused()});
    const QList<int> ids = fx->addOrders(1) + fx->addOrders(1, {{"waybill_order_flow", 2}},
                                                           "order_waybill", 1);
    auto dialog = fx->dialog(ids);
    QCOMPARE(dialog->templateCombo()->currentText(), QStringLiteral("海外A4"));
    DialogAnswers::queueMessageBox(0);
    dialog->onPrintClicked();

    const QString sheet = PrintRunFixture::waybill(1);
    QCOMPARE(fx->spooler.submittedCount(), 3);
    QCOMPARE(dialog->notTakenWaybills(), QStringList{sheet});
    QCOMPARE(status(PrintRunFixture::waybill(0)), 1);
    QCOMPARE(status(sheet), 0);
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 1);
    QCOMPARE(scalar("select invoice_waybill_counts from print_history_table", true), 0);
    QCOMPARE(column("select waybill_no from print_check_table", true),
             QStringList{PrintRunFixture::waybill(0)});
    const QString part = QStringLiteral("订单%1已打出：%1；未打出：%1的发票页").arg(sheet);
    QCOMPARE(dialog->partlyPrinted(), QStringList{part});
    QCOMPARE(DialogAnswers::shownTexts().size(), 1);
    QVERIFY2(DialogAnswers::shownTexts().first().contains(part), qPrintable(DialogAnswers::shownTexts().first()));
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(keysOf(upload()), QStringList{"S0"});
}

void TestPrintJobWatch::jobEndsWithoutPrinting_data()
{
    QTest::addColumn<SpoolerJobInfo>("end"); // of the second order's job
    QTest::addColumn<QString>("reason");
    // Why, in the clerk's words: the print system's own steps are left out.
    QTest::newRow("cancelled")
        << WatchedSpooler::jobIn(State::Canceled, 12,
                                 {"processing-to-stop-point", "job-canceled-by-user"})
        << "打印任务已被用户取消。";
    QTest::newRow("aborted") << WatchedSpooler::jobIn(State::Aborted, 12, {"aborted-by-system"})
                             << "打印任务被打印系统中止。";
    QTest::newRow("completed, nothing received")
        << WatchedSpooler::jobIn(State::Completed, 0, {"job-completed-successfully"})
        << "打印机未收到打印内容。";
    QTest::newRow("completed, document unprintable")
        << WatchedSpooler::jobIn(State::Completed, 3, {"document-unprintable-error"})
        << "打印机未能处理打印内容（打印内容无法打印）。";
}

// Three orders whose jobs the queue took and holds; the dialog is gone. The
// second job then ends without printing: its order is taken back (status,
// run records) and never counted, and the clerk is told; the other two are
// counted once their jobs completed, and only they reach the courier.
void TestPrintJobWatch::labelOutOfAnOrderNotPrinted_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("restarted"); // the program ended before the box
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("out");    // before the mother's number
    QTest::addColumn<QString>("notOut"); // before the child's
    QTest::addColumn<QString>("wrong");  // the order told as nothing printed
    for (const bool restarted : {false, true}) {
        const char *when = restarted ? ", after a start" : "";
        QTest::addRow("中文简体%s", when) << 0 << restarted << "以下1条订单只打出了部分面单"
                                      << "已打出：" << "未打出：" << "面单没有打印出来";
        QTest::addRow("中文繁体%s", when) << 1 << restarted << "以下1筆訂單只打出了部分面單"
                                      << "已打出：" << "未打出：" << "面單沒有列印出來";
        QTest::addRow("English%s", when)
            << 2 << restarted << "Only some labels of the following 1 order printed."
            << "printed: " << "not printed: " << "did not print.";
    }
}

// An order of two labels: the mother's job prints, the child's is cancelled.
// The order stays unprinted and uncounted, and the box names the label that
// came out and the one that did not, so the clerk knows what is on paper
// before printing the order again whole; it never says that none came out.
// A box left for the next start says the same.
void TestPrintJobWatch::labelOutOfAnOrderNotPrinted()
{
    QFETCH(int, language);
    QFETCH(bool, restarted);
    QFETCH(QString, heading);
    QFETCH(QString, out);
    QFETCH(QString, notOut);
    QFETCH(QString, wrong);
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    fx->spooler.setJobOutcomes(printer(), {outcome(WatchedSpooler::jobIn(State::Pending))});
    const QString mother = PrintRunFixture::waybill(0);
    auto dialog = fx->dialog(fx->addOrders(1, {{"waybill_sub_no", kChild1}}));
    dialog->onPrintClicked();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    dialog.reset();
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 1);

    if (restarted)
        PrintJobWatch::instance()->holdNotices(true);
    else
        DialogAnswers::queueMessageBox(0);
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    fx->spooler.setJobState(2, WatchedSpooler::jobIn(State::Canceled, 12, {"job-canceled-by-user"}));
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);
    if (restarted) {
        // Settled and kept for the clerk; the program ends before the box.
        QTRY_COMPARE(scalar("select count(*) from print_notice"), 1);
        QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
        PrintJobWatch::instance()->holdNotices(false);
        QCOMPARE(DialogAnswers::shownTexts(), QStringList());
        DialogAnswers::queueMessageBox(0);
        PrintJobWatch::instance()->start(fx->db());
    }
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString box = DialogAnswers::shownTexts().first();
    QVERIFY2(box.startsWith(heading), qPrintable(box));
    QVERIFY2(box.contains(out + mother), qPrintable(box));
    QVERIFY2(box.contains(notOut + kChild1), qPrintable(box));
    QVERIFY2(!box.contains(wrong), qPrintable(box));
    QCOMPARE(box.count(mother), 2); // the order, and its label on paper
    QCOMPARE(status(mother), 0);
    QCOMPARE(countedKeys(), QStringList());
    QCOMPARE(scalar("select count(*) from print_history_table where waybill_counts > 0", true), 0);
    QTRY_COMPARE(scalar("select count(*) from print_notice"), 0);
}

void TestPrintJobWatch::jobEndsWithoutPrinting()
{
    QFETCH(SpoolerJobInfo, end);
    QFETCH(QString, reason);
    fx->spooler.setJobOutcomes(printer(), {outcome(WatchedSpooler::jobIn(State::Pending))});
    auto dialog = fx->dialog(fx->addOrders(3));
    dialog->onPrintClicked();
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());
    QCOMPARE(scalar("select count(*) from order_waybill where print_status = 1"), 3);
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 3);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 3);
    // Nothing of them reaches the courier while their jobs are out.
    QVERIFY(QTest::qWaitFor([&] { return fx->spooler.askedAbout(3) >= 3; }, 5000));
    QCOMPARE(countedKeys(), QStringList());
    QVERIFY(upload().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    dialog.reset();

    DialogAnswers::queueMessageBox(0); // what the watch tells
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    fx->spooler.setJobState(2, end);
    fx->spooler.setJobState(3, FakePrinterStatus::takenJob());
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);

    const QString taken = PrintRunFixture::waybill(1);
    QCOMPARE(status(PrintRunFixture::waybill(0)), 1);
    QCOMPARE(status(taken), 0);
    QCOMPARE(status(PrintRunFixture::waybill(2)), 1);
    QCOMPARE(countedKeys(), (QStringList{"S0", "S2"}));
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 2);
    QCOMPARE(scalar("select mother_waybill_counts from print_history_table", true), 2);
    QCOMPARE(scalar("select mother_child_counts from print_history_table", true), 2);
    QCOMPARE(column("select waybill_no from print_check_table order by id", true),
             (QStringList{PrintRunFixture::waybill(0), PrintRunFixture::waybill(2)}));
    QCOMPARE(scalar("select count(*) from print_job_watch"), 0);
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    QVERIFY2(DialogAnswers::shownTexts().first().contains(taken + "：" + reason), qPrintable(DialogAnswers::shownTexts().first()));
    QVERIFY(!DialogAnswers::shownTexts().first().contains(PrintRunFixture::waybill(0)));
    QCOMPARE(keysOf(upload()), (QStringList{"S0", "S2"}));
    QVERIFY(upload().isEmpty());
}

// A job pending on a stopped queue: its order's count waits, however often
// the upload runs, and goes once when the queue has printed it.
void TestPrintJobWatch::countWaitsForTheJobsEnd()
{
    fx->spooler.setJobOutcomes(printer(), {outcome(WatchedSpooler::jobIn(State::Held, 12,
                                                                         {"job-hold-until-specified"}))});
    auto dialog = fx->dialog(fx->addOrders(1));
    dialog->onPrintClicked();
    QCOMPARE(status(PrintRunFixture::waybill(0)), 1);
    for (const State state : {State::Held, State::Pending, State::Processing, State::Stopped}) {
        fx->spooler.setJobState(1, WatchedSpooler::jobIn(state));
        const int asked = fx->spooler.askedAbout(1);
        QVERIFY(QTest::qWaitFor([&] { return fx->spooler.askedAbout(1) >= asked + 2; }, 5000));
        QCOMPARE(PrintJobWatch::instance()->followedCount(), 1);
        QCOMPARE(countedKeys(), QStringList());
        QVERIFY(upload().isEmpty());
    }
    // The queue cannot be asked for a while: the job is still followed.
    fx->spooler.silence(1);
    const int asked = fx->spooler.askedAbout(1);
    QVERIFY(QTest::qWaitFor([&] { return fx->spooler.askedAbout(1) >= asked + 2; }, 5000));
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 1);

    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    QTRY_COMPARE(countedKeys(), QStringList{"S0"});
    const QList<QJsonObject> sent = upload();
    QCOMPARE(keysOf(sent), QStringList{"S0"});
    QCOMPARE(sent.first().value("printStatus").toInt(), 1);
    QVERIFY(upload().isEmpty());
    QCOMPARE(status(PrintRunFixture::waybill(0)), 1);
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());
}

// Twelve jobs waiting on one queue: the ten ahead are asked about, those
// behind them once the ones ahead have printed; then all are counted.
void TestPrintJobWatch::queueAskedFromItsHead()
{
    fx->spooler.setJobOutcomes(printer(), {outcome(WatchedSpooler::jobIn(State::Pending))});
    auto dialog = fx->dialog(fx->addOrders(12));
    dialog->onPrintClicked();
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 12);
    // The print run itself looked at each job once as it went.
    const int eleventh = fx->spooler.askedAbout(11);
    const int twelfth = fx->spooler.askedAbout(12);
    QVERIFY(QTest::qWaitFor([&] { return fx->spooler.askedAbout(10) >= 3; }, 5000));
    QCOMPARE(fx->spooler.askedAbout(11), eleventh);
    QCOMPARE(fx->spooler.askedAbout(12), twelfth);
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    fx->spooler.setJobState(2, FakePrinterStatus::takenJob());
    QTRY_VERIFY(fx->spooler.askedAbout(12) > twelfth);
    for (int job = 3; job <= 12; ++job)
        fx->spooler.setJobState(job, FakePrinterStatus::takenJob());
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);
    QCOMPARE(countedKeys().size(), 12);
    QCOMPARE(keysOf(upload()).size(), 12);
}

// The job printed while the user's file has no room: its order's count and
// row wait, whole, and the clerk is told of the full disk once; with room
// again the order is counted, once.
void TestPrintJobWatch::fullDiskHoldsTheSettling()
{
    fx->spooler.setJobOutcomes(printer(), {outcome(WatchedSpooler::jobIn(State::Pending))});
    auto dialog = fx->dialog(fx->addOrders(1));
    dialog->onPrintClicked();
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 1);
    // The file's log starts empty: the settling needs room of its own.
    QSqlQuery query(fx->db()->userDatabase());
    QVERIFY(query.exec("pragma wal_checkpoint(truncate)") && query.next());
    QCOMPARE(query.value(0).toInt(), 0);
    query.finish();
    DiskBudget::limitTo(0);
    DialogAnswers::queueMessageBox(0);
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    QVERIFY2(DialogAnswers::shownTexts().first().startsWith(DatabaseOperator::diskFullText()),
             qPrintable(DialogAnswers::shownTexts().first()));
    QVERIFY(DialogAnswers::shownTexts().first().contains(
        PrintJobWatch::unwrittenMessage({PrintRunFixture::waybill(0)})));
    // Asked again and again: told once, nothing of it written.
    const int refused = DiskBudget::refusedWrites();
    QVERIFY(QTest::qWaitFor([&] { return DiskBudget::refusedWrites() >= refused + 3; }, 5000));
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 1);
    QCOMPARE(countedKeys(), QStringList());
    QCOMPARE(scalar("select count(*) from print_job_watch"), 1);
    QCOMPARE(DialogAnswers::shownTexts().size(), 1);

    DiskBudget::lift();
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(scalar("select sum(print_counts) from tb_job_print_counts"), 1);
    QCOMPARE(scalar("select count(*) from print_job_watch"), 0);
    QCOMPARE(DialogAnswers::shownTexts().size(), 1);
    QCOMPARE(keysOf(upload()), QStringList{"S0"});
}

// The user's file refuses the booking of an order whose job the queue holds:
// the order is held with its job (UnbookedPrints), and once the file takes
// it, it is booked and its job followed from then on; its count goes when the
// job has printed, once.
void TestPrintJobWatch::bookingHeldThenFollowed()
{
    fx->spooler.setJobOutcomes(printer(), {outcome(WatchedSpooler::jobIn(State::Pending))});
    auto dialog = fx->dialog(fx->addOrders(2));
    QSqlQuery query(fx->db()->userDatabase());
    QVERIFY(query.exec("pragma wal_checkpoint(truncate)") && query.next());
    query.finish();
    DiskBudget::limitTo(0);
    DialogAnswers::queueMessageBox(0);
    dialog->onPrintClicked();
    DiskBudget::lift();
    // The run stopped at the first order, held with its job.
    QCOMPARE(fx->spooler.submittedCount(), 1);
    QCOMPARE(UnbookedPrints::instance()->labels(fx->db()), QStringList{PrintRunFixture::waybill(0)});
    QCOMPARE(status(PrintRunFixture::waybill(0)), 0);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 0);

    QVERIFY(UnbookedPrints::instance()->book(fx->db()));
    QCOMPARE(status(PrintRunFixture::waybill(0)), 1);
    QCOMPARE(scalar("select count(*) from print_job_watch"), 1);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 1);
    QCOMPARE(countedKeys(), QStringList());
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(keysOf(upload()), QStringList{"S0"});
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 1);
}

void TestPrintJobWatch::unansweredJob_data()
{
    QTest::addColumn<int>("jobId"); // of the unanswered job; 0: no id came back
    // With no id: what the server made of the job, found by its title once
    // its hand-over (still going on when the run stopped waiting) ended.
    QTest::addColumn<QString>("made"); // "": nothing, "taken": with its document, "incoming": without
    QTest::addColumn<SpoolerJobInfo>("end");
    QTest::addColumn<bool>("printed");
    // The job's end was known before the run's box came.
    QTest::addColumn<bool>("early");
    const SpoolerJobInfo cancelled =
        WatchedSpooler::jobIn(State::Canceled, 12, {"job-canceled-at-device"});
    QTest::newRow("then printed") << 7 << "" << FakePrinterStatus::takenJob() << true << false;
    QTest::newRow("then cancelled") << 7 << "" << cancelled << false << false;
    QTest::newRow("cancelled before the run's box") << 7 << "" << cancelled << false << true;
    QTest::newRow("printed before the run's box")
        << 7 << "" << FakePrinterStatus::takenJob() << true << true;
    QTest::newRow("no job id, none made") << 0 << "" << SpoolerJobInfo() << false << false;
    QTest::newRow("no job id, hand-over ended with the job taken")
        << 0 << "taken" << FakePrinterStatus::takenJob() << true << false;
    QTest::newRow("no job id, made without its document")
        << 0 << "incoming" << WatchedSpooler::jobIn(State::Held, 0, {"job-incoming"}) << false
        << false;
}

// The print server does not answer the second order's job: the run stops
// there and says so; that order is neither booked nor printed again blind.
// Once its job's state is known it is booked and counted (printed) or left
// unprinted, and the clerk hears which. Each box says one thing of the
// order: the run's box tells it as waiting (not to be printed again) only
// while it is, and a later box that tells it not printed says that it
// replaces that word.
void TestPrintJobWatch::unansweredJob()
{
    QFETCH(int, jobId);
    QFETCH(QString, made);
    QFETCH(SpoolerJobInfo, end);
    QFETCH(bool, printed);
    QFETCH(bool, early);
    ns_print::setPrinterFactory([jobId, early](const QString &name, int) -> ns_print::CBasePrinter * {
        return new UnansweredPrinter(name, 1, jobId, false, early);
    });
    const QString title = QStringLiteral("nqp-test-1"); // the unanswered job's
    const int head = UnansweredPrinter::jobOf(0);
    fx->spooler.nameJob(head, printer(), QStringLiteral("nqp-test-0"));
    if (jobId > 0)
        fx->spooler.nameJob(jobId, printer(), title);
    fx->spooler.setJobState(head, made.isEmpty() ? FakePrinterStatus::takenJob()
                                                 : WatchedSpooler::jobIn(State::Processing));
    if (jobId > 0)
        fx->spooler.setJobState(jobId, early ? end : WatchedSpooler::jobIn(State::Processing));
    // The run stops waiting for the hand-over, which goes on.
    if (!made.isEmpty())
        OwnPrintJobs::sending(title);
    const QString waiting = PrintRunFixture::waybill(1);
    auto dialog = fx->dialog(fx->addOrders(3));
    DialogAnswers::queueMessageBox(0); // the run's stop
    DialogAnswers::queueMessageBox(0); // what the watch tells
    dialog->onPrintClicked();

    QCOMPARE(dialog->awaitingWaybills(), QStringList{waiting});
    QCOMPARE(dialog->notTakenWaybills(), QStringList{PrintRunFixture::waybill(2)});
    QVERIFY(!DialogAnswers::shownTexts().isEmpty());
    const QString runBox = DialogAnswers::shownTexts().first();
    // Settled already, it is not told as waiting: the watch's box tells it.
    // With no id and nothing made, the watch finds no job of its title at
    // its first look after the run, which comes before the run's box.
    const bool toldWaiting = runBox.contains(printrun::awaitingMessage({waiting}));
    QCOMPARE(toldWaiting, (jobId > 0 || !made.isEmpty()) && !early);
    QCOMPARE(runBox.contains(QStringLiteral("请勿重复打印")), toldWaiting);
    QVERIFY2(runBox.contains(PrintRunFixture::waybill(2)), qPrintable(runBox));
    QCOMPARE(status(PrintRunFixture::waybill(0)), 1);
    QCOMPARE(status(PrintRunFixture::waybill(2)), 0);
    if (jobId > 0 && !early) {
        // Not booked while its job is unsettled, nor counted.
        QVERIFY(QTest::qWaitFor([&] { return fx->spooler.askedAbout(jobId) >= 2; }, 5000));
        QCOMPARE(status(waiting), 0);
        QCOMPARE(countedKeys(), QStringList{"S0"});
        fx->spooler.setJobState(jobId, end);
    }
    int madeId = 0;
    if (!made.isEmpty()) {
        // While its document is being sent, the job is not taken for lost.
        QVERIFY(QTest::qWaitFor([&] { return fx->spooler.askedAbout(head) >= 2; }, 5000));
        QCOMPARE(PrintJobWatch::instance()->followedNumbers(),
                 (QStringList{PrintRunFixture::waybill(0), waiting}));
        QCOMPARE(status(waiting), 0);
        // The hand-over ends: the queue holds a job of that title.
        QTemporaryFile document;
        QVERIFY(document.open());
        QString error;
        QVERIFY(fx->spooler.submitJob(printer(), title, document.fileName(), {}, &madeId, &error));
        fx->spooler.setJobState(madeId, end);
        fx->spooler.setJobState(head, FakePrinterStatus::takenJob());
        OwnPrintJobs::sent(title);
    }
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);
    QCOMPARE(status(waiting), printed ? 1 : 0);
    QCOMPARE(countedKeys(), printed ? (QStringList{"S0", "S1"}) : QStringList{"S0"});
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), printed ? 2 : 1);
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 2);
    const QString told = DialogAnswers::shownTexts().last();
    QVERIFY2(told.contains(waiting), qPrintable(told));
    QVERIFY2(told.contains(printed ? QStringLiteral("已确认打印完成") : QStringLiteral("没有打印出来")),
             qPrintable(told));
    // Told not to print it again, the clerk reads that this replaces it.
    QCOMPARE(told.contains(waiting + QStringLiteral("：")) && told.contains(QStringLiteral("取代此前“请勿重复打印”的提示")),
             !printed && toldWaiting);
    QCOMPARE(told.count(waiting), 1);
    // A job made without its document never gets it: it is cancelled.
    QCOMPARE(fx->spooler.cancelledJobs(),
             made == QLatin1String("incoming") ? QList<int>{madeId} : QList<int>{});
    QCOMPARE(keysOf(upload()), printed ? (QStringList{"S0", "S1"}) : QStringList{"S0"});
}

// The print server does not answer the job of a mother's label, and the run
// stops before her child's: the run's box tells the order once, with each
// label once (the mother's may have come out or may still, the child's did
// not), and not also as an order that did not print.
void TestPrintJobWatch::unansweredMidOrder()
{
    ns_print::setPrinterFactory([](const QString &name, int) -> ns_print::CBasePrinter * {
        return new UnansweredPrinter(name, 1, 0, true);
    });
    fx->spooler.nameJob(UnansweredPrinter::jobOf(0), printer(), QStringLiteral("nqp-test-0"));
    fx->spooler.setJobState(UnansweredPrinter::jobOf(0), FakePrinterStatus::takenJob());
    const QString mother = PrintRunFixture::waybill(1);
    auto dialog =
        fx->dialog(fx->addOrders(1) + fx->addOrders(1, {{"waybill_sub_no", kChild1}}, "order_waybill", 1));
    DialogAnswers::queueMessageBox(0);
    dialog->onPrintClicked();

    QCOMPARE(dialog->notTakenWaybills(), QStringList{mother});
    const QString part =
        QStringLiteral("订单%1可能已打出或还会打出：%1；未打出：%2").arg(mother, kChild1);
    QCOMPARE(dialog->partlyPrinted(), QStringList{part});
    QCOMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString box = DialogAnswers::shownTexts().first();
    QVERIFY2(box.contains(part), qPrintable(box));
    QVERIFY2(!box.contains(QStringLiteral("条订单未打印")), qPrintable(box));
    QVERIFY2(!box.contains(QStringLiteral("已打出：；")) && !box.contains(QStringLiteral("已打出：\n")),
             qPrintable(box));
    QCOMPARE(box.count(mother), 2); // the order, and its label
    QCOMPARE(status(mother), 0);
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
}

void TestPrintJobWatch::settledAsTheRunsBoxIsMade_data()
{
    QTest::addColumn<int>("jobId"); // of the unanswered job; 0: no id came back
    // The run goes on once the watch said it took the order back; else
    // nothing waits for the watch, which looks only when asked.
    QTest::addColumn<bool>("watchFirst");
    QTest::newRow("cancelled, settled before the box") << 7 << true;
    QTest::newRow("cancelled as the run ends") << 7 << false;
    QTest::newRow("no job id, its hand-over ends with nothing made as the run ends") << 0 << false;
}

// The second order's job goes unanswered; the run's summary line comes after
// its last events and before its box: there the queue cancels the job (or
// its hand-over ends with no job made). The watch settles the order after
// the run's window last took in what the watch told it, or at its first
// look since the run, which the run's box waits for: what it settled
// reaches the window after its write. The run's box does not tell the clerk
// not to print the order again; the watch's box tells it not printed,
// replacing nothing.
void TestPrintJobWatch::settledAsTheRunsBoxIsMade()
{
    QFETCH(int, jobId);
    QFETCH(bool, watchFirst);
    if (!watchFirst)
        PrintJobWatch::instance()->setPollInterval(24 * 3600 * 1000);
    ns_print::setPrinterFactory([jobId](const QString &name, int) -> ns_print::CBasePrinter * {
        return new UnansweredPrinter(name, 1, jobId);
    });
    const QString title = QStringLiteral("nqp-test-1"); // the unanswered job's
    const int head = UnansweredPrinter::jobOf(0);
    fx->spooler.nameJob(head, printer(), QStringLiteral("nqp-test-0"));
    fx->spooler.setJobState(head, FakePrinterStatus::takenJob());
    if (jobId > 0) {
        fx->spooler.nameJob(jobId, printer(), title);
        fx->spooler.setJobState(jobId, WatchedSpooler::jobIn(State::Processing));
    } else {
        OwnPrintJobs::sending(title); // the hand-over goes on after the run stopped waiting
    }
    const QString waiting = PrintRunFixture::waybill(1);
    QSemaphore settled;
    bool ended = false;
    g_onLine = [&](const QString &line) {
        if (line.contains(QStringLiteral("订单改回未打印：") + waiting))
            settled.release();
        if (line.contains(QStringLiteral("[打印机操作] 订单打印完成")) && !ended) {
            ended = true;
            if (jobId > 0)
                fx->spooler.setJobState(jobId, WatchedSpooler::jobIn(State::Canceled, 12,
                                                                      {"job-canceled-at-device"}));
            else
                OwnPrintJobs::sent(title);
            if (watchFirst)
                settled.tryAcquire(1, 20000);
        }
    };
    g_previousHandler = qInstallMessageHandler(lineHook);
    auto dialog = fx->dialog(fx->addOrders(3));
    DialogAnswers::queueMessageBox(0); // the run's stop
    DialogAnswers::queueMessageBox(0); // what the watch tells
    dialog->onPrintClicked();
    qInstallMessageHandler(g_previousHandler);
    g_onLine = nullptr;

    QVERIFY(ended);
    QCOMPARE(dialog->awaitingWaybills(), QStringList{waiting});
    QVERIFY(!DialogAnswers::shownTexts().isEmpty());
    const QString runBox = DialogAnswers::shownTexts().first();
    QVERIFY2(!runBox.contains(QStringLiteral("请勿重复打印")), qPrintable(runBox));
    QVERIFY2(!runBox.contains(waiting), qPrintable(runBox));
    QVERIFY2(runBox.contains(PrintRunFixture::waybill(2)), qPrintable(runBox));
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 2);
    const QString told = DialogAnswers::shownTexts().last();
    QVERIFY2(told.contains(waiting + QStringLiteral("：")) && told.contains(QStringLiteral("没有打印出来")),
             qPrintable(told));
    QVERIFY2(!told.contains(QStringLiteral("取代此前")), qPrintable(told));
    QCOMPARE(status(waiting), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
}

// The program ends while the queue holds the jobs: the orders stay followed
// in the user's file and are asked about again at the next start; what did
// not print is then taken out of the run's stored records too.
void TestPrintJobWatch::followedAgainAfterAStart()
{
    fx->spooler.setJobOutcomes(printer(), {outcome(WatchedSpooler::jobIn(State::Pending))});
    auto dialog = fx->dialog(fx->addOrders(2));
    dialog->onPrintClicked();
    QCOMPARE(scalar("select count(*) from print_job_watch"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    dialog.reset();
    QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 0);

    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    fx->spooler.setJobState(2, WatchedSpooler::jobIn(State::Canceled, 12, {"job-canceled-by-user"}));
    QCOMPARE(countedKeys(), QStringList());
    DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE(scalar("select count(*) from print_job_watch"), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(status(PrintRunFixture::waybill(0)), 1);
    QCOMPARE(status(PrintRunFixture::waybill(1)), 0);
    // The run's record follows the user's file once that took the settling.
    QTRY_COMPARE(scalar("select waybill_counts from print_history_table", true), 1);
    QCOMPARE(column("select waybill_no from print_check_table", true),
             QStringList{PrintRunFixture::waybill(0)});
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    QVERIFY(DialogAnswers::shownTexts().first().contains(PrintRunFixture::waybill(1)));
    QCOMPARE(keysOf(upload()), QStringList{"S0"});
}

void TestPrintJobWatch::recordRefusesTheTakeBack_data()
{
    QTest::addColumn<bool>("restart"); // the program ends before SysConfig.db takes it
    QTest::newRow("taken in a later round") << false;
    QTest::newRow("taken at the next start") << true;
}

// A job ends without printing while SysConfig.db refuses to change the run's
// record: the order is taken back in the user's file all the same (unprinted,
// not counted, the clerk told), and its part of the record waits there as a
// take-out. It leaves the record once SysConfig.db takes it: in a later
// round, or at the next start when the program ended first (as at a kill).
void TestPrintJobWatch::recordRefusesTheTakeBack()
{
    QFETCH(bool, restart);
    fx->spooler.setJobOutcomes(printer(), {outcome(WatchedSpooler::jobIn(State::Pending))});
    auto dialog = fx->dialog(fx->addOrders(2));
    dialog->onPrintClicked();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    dialog.reset();
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 2);
    QSqlQuery system(fx->db()->systemDatabase());
    QVERIFY(system.exec("alter table print_check_table rename to checks_away"));

    DialogAnswers::queueMessageBox(0);
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    fx->spooler.setJobState(2, WatchedSpooler::jobIn(State::Canceled, 12, {"job-canceled-by-user"}));
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);
    const QString taken = PrintRunFixture::waybill(1);
    QCOMPARE(status(PrintRunFixture::waybill(0)), 1);
    QCOMPARE(status(taken), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    QVERIFY2(DialogAnswers::shownTexts().first().contains(taken), qPrintable(DialogAnswers::shownTexts().first()));
    QCOMPARE(scalar("select count(*) from run_take_out"), 1);
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 2);

    if (restart)
        QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
    QVERIFY(system.exec("alter table checks_away rename to print_check_table"));
    if (restart)
        PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE(scalar("select count(*) from run_take_out"), 0);
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 1);
    QCOMPARE(column("select waybill_no from print_check_table", true),
             QStringList{PrintRunFixture::waybill(0)});
    QCOMPARE(DialogAnswers::shownTexts().size(), 1);
    QCOMPARE(keysOf(upload()), QStringList{"S0"});
}

void TestPrintJobWatch::jobLeftTheQueue_data()
{
    QTest::addColumn<SpoolerJobInfo>("end"); // how the order's job really ended
    // "history": the queue no longer lists it; "renumbered": and its number
    // is another program's job now (which completed), on another queue.
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("noticeKept"); // the server kept the notice of its end
    QTest::addColumn<bool>("restart");    // it left while the program was closed
    QTest::addColumn<QString>("outcome");

    const SpoolerJobInfo completed = FakePrinterStatus::takenJob();
    const SpoolerJobInfo cancelled =
        WatchedSpooler::jobIn(State::Canceled, 12, {"job-canceled-by-user"});
    const SpoolerJobInfo aborted = WatchedSpooler::jobIn(State::Aborted, 12, {"aborted-by-system"});
    QTest::newRow("completed, no history kept") << completed << "history" << true << false
                                                << "printed";
    QTest::newRow("cancelled, no history kept") << cancelled << "history" << true << false
                                                << "not printed";
    QTest::newRow("completed while closed, history cut") << completed << "history" << true
                                                         << true << "printed";
    QTest::newRow("aborted while closed, history cut") << aborted << "history" << true << true
                                                       << "not printed";
    QTest::newRow("completed, its end not kept") << completed << "history" << false << false
                                                 << "asked";
    QTest::newRow("cancelled, its end not kept") << cancelled << "history" << false << false
                                                 << "asked";
    QTest::newRow("cancelled, its number another job's now") << cancelled << "renumbered" << true
                                                             << true << "not printed";
    QTest::newRow("completed, its number another job's, its end not kept")
        << completed << "renumbered" << false << true << "asked";
}

// The queue no longer lists the order's job (a server that keeps no history
// of ended jobs, a history cut while the program was closed, numbers that
// began again): only the server's notice of that job's end decides. Where
// none was kept the order is neither booked nor counted on a guess: it
// waits, in the file, for the clerk to say whether its label came out.
void TestPrintJobWatch::jobLeftTheQueue()
{
    QFETCH(SpoolerJobInfo, end);
    QFETCH(QString, left);
    QFETCH(bool, noticeKept);
    QFETCH(bool, restart);
    QFETCH(QString, outcome);
    fx->spooler.setJobOutcomes(printer(), {::outcome(WatchedSpooler::jobIn(State::Pending))});
    QSignalSpy settled(PrintJobWatch::instance(), &PrintJobWatch::ordersSettled);
    auto dialog = fx->dialog(fx->addOrders(1));
    dialog->onPrintClicked();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    dialog.reset();
    QVERIFY(QTest::qWaitFor([&] { return fx->spooler.askedAbout(1) >= 1; }, 5000));
    QCOMPARE(fx->spooler.subscriptionCount(), 1);
    if (restart)
        QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));

    const QString number = PrintRunFixture::waybill(0);
    fx->spooler.atOnce([&] {
        if (left == QLatin1String("renumbered"))
            fx->spooler.renumber(1, end, QStringLiteral("Office-2"), QStringLiteral("report.pdf"),
                                 FakePrinterStatus::takenJob());
        else
            fx->spooler.leaveQueue(1, end);
        if (!noticeKept)
            fx->spooler.dropSubscriptions();
    });
    const bool asked = outcome == QLatin1String("asked");
    if (outcome == QLatin1String("not printed"))
        DialogAnswers::queueMessageBox(0);
    if (restart)
        PrintJobWatch::instance()->start(fx->db());
    if (asked)
        QTRY_COMPARE(PrintJobWatch::instance()->awaitingNumbers(), QStringList{number});
    else
        QTRY_COMPARE(scalar("select count(*) from print_job_watch"), 0);
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);

    const bool counted = outcome == QLatin1String("printed");
    QCOMPARE(status(number), counted ? 1 : 0);
    QCOMPARE(countedKeys(), counted ? QStringList{"S0"} : QStringList());
    QCOMPARE(scalar("select waybill_counts from print_history_table", true),
             outcome == QLatin1String("not printed") ? 0 : 1);
    QTRY_VERIFY(!settled.isEmpty());
    const QList<QVariant> args = settled.last();
    QCOMPARE(args.at(0).toStringList(),
             outcome == QLatin1String("printed") ? QStringList{number} : QStringList());
    QCOMPARE(args.at(1).toStringList(),
             outcome == QLatin1String("not printed") ? QStringList{number} : QStringList());
    QCOMPARE(args.at(2).toStringList(), asked ? QStringList{number} : QStringList());
    if (outcome == QLatin1String("not printed")) {
        QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
        const QString text = DialogAnswers::shownTexts().first();
        QVERIFY2(text.contains(number), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("没有打印出来")), qPrintable(text));
    } else {
        QCOMPARE(DialogAnswers::shownTexts(), QStringList());
    }
    if (asked) {
        QTRY_COMPARE(PrintConfirm::shownQuestions().size(), 1);
        QVERIFY(PrintConfirm::shownQuestions().first().contains(number));
        QVERIFY(!PrintConfirm::shownQuestions().first().contains(QStringLiteral("请勿")));
    }
    QCOMPARE(keysOf(upload()), counted ? QStringList{"S0"} : QStringList());
    QVERIFY(upload().isEmpty());
}

void TestPrintJobWatch::lostWithItsPrinter_data()
{
    // The identity the server gave the printer when the job went (0: none)
    // and gives the printer of that name once the job is lost.
    QTest::addColumn<int>("then");
    QTest::addColumn<int>("now");
    QTest::addColumn<bool>("renumbered"); // the job's number is another job's now
    QTest::addColumn<bool>("closed");     // the program was closed meanwhile
    QTest::addColumn<PrintedOrder::Lost>("lost");
    using Lost = PrintedOrder::Lost;
    QTest::newRow("another printer of that name")
        << 1 << 2 << false << false << Lost::PrinterReplaced;
    QTest::newRow("another printer of that name, found at a start")
        << 1 << 2 << false << true << Lost::PrinterReplaced;
    QTest::newRow("the same printer") << 1 << 1 << false << false << Lost::ServerReset;
    QTest::newRow("the same printer, found at a start")
        << 1 << 1 << false << true << Lost::ServerReset;
    // A server set up anew gives the identities out again from the start.
    QTest::newRow("an identity given out again") << 3 << 1 << false << false << Lost::ServerReset;
    // Job numbers given out again tell the server's reset before anything.
    QTest::newRow("numbers given out again, another printer")
        << 1 << 2 << true << false << Lost::ServerReset;
    QTest::newRow("no identity told") << 0 << 0 << false << false << Lost::Unknown;
    QTest::newRow("no identity told then") << 0 << 2 << false << false << Lost::Unknown;
    QTest::newRow("no identity told, found at a start") << 0 << 0 << false << true << Lost::Unknown;
}

// A job leaves the queue of its printer, which the server still lists, and
// its subscription is gone at once with its notices: the server cannot tell
// how it ended. Whether the printer of that name is the one the job went to
// is told by the identity the server gives each queue, kept with the job in
// its row: another one (a higher number) is a printer deleted and added
// again, and the clerk reads so, not that the server restarted; the same one
// lost its jobs with the server's state; without an identity the question
// names no cause at all.
void TestPrintJobWatch::lostWithItsPrinter()
{
    QFETCH(int, then);
    QFETCH(int, now);
    QFETCH(bool, renumbered);
    QFETCH(bool, closed);
    QFETCH(PrintedOrder::Lost, lost);
    fx->spooler.setPrinterId(printer(), then);
    fx->spooler.setJobOutcomes(printer(), {::outcome(WatchedSpooler::jobIn(State::Pending))});
    auto dialog = fx->dialog(fx->addOrders(1));
    dialog->onPrintClicked();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    dialog.reset();
    QVERIFY(QTest::qWaitFor([&] { return fx->spooler.askedAbout(1) >= 1; }, 5000));
    const QJsonObject kept =
        QJsonDocument::fromJson(column("select jobs from print_job_watch").value(0).toUtf8())
            .array()
            .at(0)
            .toObject();
    QCOMPARE(kept.value(QStringLiteral("printerId")).toInt(), then);
    if (closed)
        QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));

    fx->spooler.atOnce([&] {
        if (renumbered)
            fx->spooler.renumber(1, FakePrinterStatus::takenJob(), QStringLiteral("Office-2"),
                                 QStringLiteral("report.pdf"), FakePrinterStatus::takenJob());
        else
            fx->spooler.leaveQueue(1, FakePrinterStatus::takenJob());
        fx->spooler.dropSubscriptions();
        fx->spooler.setPrinterId(printer(), now);
    });
    const bool replaced = lost == PrintedOrder::Lost::PrinterReplaced;
    if (replaced)
        DialogAnswers::queueMessageBox(0);
    if (closed)
        PrintJobWatch::instance()->start(fx->db());
    const QString number = PrintRunFixture::waybill(0);
    QTRY_COMPARE(PrintJobWatch::instance()->awaitingNumbers(), QStringList{number});
    const QList<PrintedOrder> awaiting = PrintJobWatch::instance()->awaitingClerk();
    QCOMPARE(awaiting.size(), 1);
    QCOMPARE(awaiting.first().jobs.size(), 1);
    QCOMPARE(int(awaiting.first().jobs.first().lost), int(lost));
    QCOMPARE(status(number), 0);
    QCOMPARE(countedKeys(), QStringList());

    // The box names the printer added again before the question; nothing
    // else is told of it.
    QTRY_COMPARE(PrintConfirm::shownQuestions().size(), 1);
    const QString question = PrintConfirm::shownQuestions().first();
    QVERIFY2(question.contains(number), qPrintable(question));
    QCOMPARE(question.contains(QStringLiteral("重新启动")),
             lost == PrintedOrder::Lost::ServerReset);
    if (replaced) {
        QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
        const QString box = DialogAnswers::shownTexts().first();
        QVERIFY2(box.contains(
                     QStringLiteral("打印机“%1”在打印任务交出后被删除并重新添加").arg(printer())),
                 qPrintable(box));
        QVERIFY2(box.contains(number), qPrintable(box));
        QVERIFY2(!box.contains(QStringLiteral("重新启动")), qPrintable(box));
    } else {
        QCOMPARE(DialogAnswers::shownTexts(), QStringList());
    }
}

// A count is kept in China time when it is made and sent as it stands: a
// restart under another zone sends the same instant.
void TestPrintJobWatch::countTimeIsChinaTimeWhenMade()
{
    ManualClock clock(QDateTime(QDate(2026, 12, 12), QTime(15, 1, 17)));
    Clock::install(&clock);
    auto dialog = fx->dialog(fx->addOrders(1));
    dialog->onPrintClicked();
    const QString made = ChinaTime::text(Clock::now());
    Clock::install(nullptr);
    if (qgetenv("TZ") == "Asia/Shanghai")
        QCOMPARE(made, QStringLiteral("2026-12-12 15:01:17"));
    QTRY_COMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(column("select print_time from tb_job_print_counts"), QStringList{made});
    // The order's own print time is this machine's.
    QCOMPARE(column("select print_time from order_waybill"),
             QStringList{"2026-12-12 15:01:17"});

    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", zone == "UTC" ? "America/New_York" : "UTC");
    tzset();
    const QList<QJsonObject> sent = upload();
    qputenv("TZ", zone);
    tzset();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("printTime").toString(), made);
}

// A file from before keeps its counts' times in this machine's zone: they are
// turned into China time once, when the file gains the job watch's table.
void TestPrintJobWatch::oldCountTimesTurnChinaTime()
{
    QSqlQuery query(fx->db()->userDatabase());
    QVERIFY(query.exec("drop table print_job_watch"));
    QVERIFY(query.exec("insert into tb_job_print_counts values('S1', 1, '2026-12-10 10:00:00', "
                       "'0', '', '')"));
    QVERIFY(query.exec("insert into tb_job_print_counts values('S2', 1, '', '1', '', '')"));
    QVERIFY(fx->db()->openUserDatabase(fx->db()->userName()));
    const QStringList expected{ChinaTime::fromLocalText("2026-12-10 10:00:00"), ""};
    if (qgetenv("TZ") == "UTC")
        QCOMPARE(expected.first(), QStringLiteral("2026-12-10 18:00:00"));
    QCOMPARE(column("select print_time from tb_job_print_counts order by waybill_no"), expected);
    // Once: opened again, the times stay.
    QVERIFY(fx->db()->openUserDatabase(fx->db()->userName()));
    QCOMPARE(column("select print_time from tb_job_print_counts order by waybill_no"), expected);
    QCOMPARE(scalar("select count(*) from print_job_watch"), 0);
}

NQP_TEST_MAIN(TestPrintJobWatch)
#include "tst_printjobwatch.moc"
