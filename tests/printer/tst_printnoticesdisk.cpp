// What the clerk is told while the user's file has no room, on real encrypted
// files under a byte budget (DiskBudget), the real label layouts and a
// scripted print queue the job watch asks from its own thread: a settling or
// an answer the file refuses is told as what happened (nothing counted, what
// did not or may not have come out never told as printed), and written once
// there is room, also after a logout and a login again; a box closed while the file refuses to let its notices go is
// not told again, in this session or at the next start of the watch. Every
// label out is booked and counted for the courier once, and the last thing
// the clerk reads says so.

#include "DiskBudget.h"
#include "PrintRunFixture.h"

#include "platform/DialogAnswers.h"
#include "platform/ModalHooks.h"
#include "printer/CPrintCountsProcesser.h"
#include "printer/PrintConfirm.h"
#include "printer/UnbookedPrints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

using State = SpoolerJobInfo::State;

FakePrinterStatus::JobOutcome pending()
{
    FakePrinterStatus::JobOutcome o;
    o.info = WatchedSpooler::jobIn(State::Pending);
    return o;
}

SpoolerJobInfo cancelled()
{
    return WatchedSpooler::jobIn(State::Canceled, 12, {"job-canceled-by-user"});
}

const QString kNeverAgain = QStringLiteral("请勿重复打印");

// The question's rows of these waybill numbers: the clerk answers each print.
QList<qint64> rowsOf(const QStringList &numbers)
{
    QList<qint64> rows;
    for (const PrintedOrder &order : PrintJobWatch::instance()->awaitingClerk())
        if (numbers.contains(order.number))
            rows << order.id;
    return rows;
}

} // namespace

class TestPrintNoticesDisk : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;

    PrintJobWatch *watch() { return PrintJobWatch::instance(); }
    int scalar(const QString &sql, bool system = false) { return fx->scalar(sql, system); }
    int status(int i)
    {
        return scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                          .arg(PrintRunFixture::waybill(i)));
    }
    static QStringList numbers(int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << PrintRunFixture::waybill(i);
        return out;
    }
    static QStringList keys(const QList<int> &orders)
    {
        QStringList out;
        for (const int i : orders)
            out << QStringLiteral("S%1").arg(i);
        return out;
    }
    // A run of the orders whose jobs wait in the queue.
    void runWaiting(int orders, QList<int> *ids = nullptr)
    {
        fx->spooler.setJobOutcomes(QString::fromLatin1(PrintRunFixture::kPrinter), {pending()});
        const QList<int> added = fx->addOrders(orders);
        if (ids)
            *ids = added;
        auto dialog = fx->dialog(added);
        dialog->onPrintClicked();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
        QCOMPARE(watch()->followedCount(), orders);
    }
    // The jobs leave the queue and the server keeps no notice of their end
    // (between two of the watch's rounds).
    void loseJobs(int jobs)
    {
        atOnce([&] {
            fx->spooler.dropSubscriptions();
            for (int job = 1; job <= jobs; ++job)
                fx->spooler.leaveQueue(job, FakePrinterStatus::takenJob());
        });
    }
    // The queue's answers change between two of the watch's rounds.
    template<typename Change>
    void atOnce(Change change)
    {
        QVERIFY(fx->betweenRounds(change));
    }
    // No room from now on: the file's log starts empty, so that every
    // write needs room of its own.
    bool fillDisk()
    {
        QSqlQuery query(fx->db()->userDatabase());
        const bool emptied =
            query.exec("pragma wal_checkpoint(truncate)") && query.next() && query.value(0).toInt() == 0;
        query.finish();
        DiskBudget::limitTo(0);
        return emptied;
    }
    // The file is asked again and again while it refuses.
    bool refusedAgain()
    {
        const int refused = DiskBudget::refusedWrites();
        return QTest::qWaitFor([&] { return DiskBudget::refusedWrites() >= refused + 3; }, 10000);
    }
    // Room again: what the file refused is written, in one round or over
    // two (the room may come between two orders of a round); what the clerk
    // is told of it waits until all of it was settled, in one box.
    void roomAgain(int orders)
    {
        QSignalSpy settled(watch(), &PrintJobWatch::ordersSettled);
        watch()->holdNotices(true);
        DiskBudget::lift();
        const auto settledOrders = [&] {
            int n = 0;
            for (const QList<QVariant> &lists : qAsConst(settled))
                for (const QVariant &list : lists)
                    n += list.toStringList().size();
            return n;
        };
        QVERIFY(QTest::qWaitFor([&] { return settledOrders() >= orders; }, 10000));
        QCOMPARE(settledOrders(), orders);
        watch()->holdNotices(false);
    }
    // One background upload of the print counts to the sandbox gateway: the
    // keys it sent, sorted.
    QStringList upload()
    {
        fx->gateway.clearRequests();
        CPrintCountsProcesser uploader(fx->db());
        uploader.startUpload(QStringLiteral("print-token"));
        if (!QTest::qWaitFor([&] { return uploader.isFinished(); }, 20000))
            return {QStringLiteral("no end")};
        QStringList sent;
        for (const SandboxRequest &request : fx->gateway.requests(CPrintCountsProcesser::path(false)))
            for (const QJsonValue &value : QJsonDocument::fromJson(request.body).array())
                sent << value.toObject().value(QStringLiteral("seqId")).toString();
        sent.sort();
        return sent;
    }
    // Every label out booked (status and the run's record) and counted for
    // the courier, once; nothing else.
    void checkBooks(const QList<int> &out, int orders)
    {
        for (int i = 0; i < orders; ++i)
            QCOMPARE(status(i), out.contains(i) ? 1 : 0);
        QCOMPARE(fx->countedKeys(), keys(out));
        QCOMPARE(scalar("select waybill_counts from print_history_table", true), out.size());
        QCOMPARE(scalar("select count(*) from print_job_watch"), 0);
        QCOMPARE(upload(), keys(out));
        QCOMPARE(upload(), QStringList());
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
        ns_print::setPrinterFactory({});
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    }
    void cleanup()
    {
        DiskBudget::lift();
        ModalHooks::setInformation({});
        UnbookedPrints::instance()->clear();
        fx.reset();
        DialogAnswers::clear();
        PrintConfirm::clearScripted();
    }

    void answerRefused_data();
    void answerRefused();
    void settlingRefused_data();
    void settlingRefused();
    void boxClosedOnAFullDisk_data();
    void boxClosedOnAFullDisk();
};

void TestPrintNoticesDisk::answerRefused_data()
{
    QTest::addColumn<QList<int>>("out"); // the orders the clerk says came out
    QTest::addColumn<bool>("logout");    // the clerk logs out and in again before there is room
    QTest::newRow("none came out") << QList<int>{} << false;
    QTest::newRow("all came out") << QList<int>{0, 1, 2} << false;
    QTest::newRow("one came out") << QList<int>{1} << false;
    QTest::newRow("one came out, a logout meanwhile") << QList<int>{1} << true;
}

// The server lost the jobs of three orders; the clerk answers while the file
// has no room. The box says the answer could not be kept, nothing is counted
// and the orders still wait for it (never that they are not to be printed
// again); with room, the answer is written, once, and the last box says what
// became of each. A run of such an order stops before it prints and says
// the answer waits to be saved (not asked again). A logout meanwhile keeps
// the answer: the next session on the file does not ask again, says once
// more that it is not saved yet, and writes it once there is room.
void TestPrintNoticesDisk::answerRefused()
{
    QFETCH(QList<int>, out);
    QFETCH(bool, logout);
    QList<int> ids;
    runWaiting(3, &ids);
    loseJobs(3);
    QTRY_COMPARE(watch()->awaitingNumbers().size(), 3);
    QTRY_COMPARE(PrintConfirm::shownQuestions().size(), 1);
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());

    QStringList printed;
    QStringList notPrinted;
    for (int i = 0; i < 3; ++i)
        (out.contains(i) ? printed : notPrinted) << PrintRunFixture::waybill(i);
    // SysConfig.db's log starts again from its beginning: that file has room
    // to change the run's record, the user's file has none.
    QSqlQuery system(fx->db()->systemDatabase());
    QVERIFY(system.exec("pragma wal_checkpoint(restart)") && system.next());
    QCOMPARE(system.value(0).toInt(), 0);
    system.finish();
    QVERIFY(fillDisk());
    DialogAnswers::queueMessageBox(0);
    watch()->answerClerk(rowsOf(printed), rowsOf(notPrinted));
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString box = DialogAnswers::shownTexts().first();
    QVERIFY2(box.startsWith(DatabaseOperator::diskFullText()), qPrintable(box));
    QVERIFY2(box.contains(PrintJobWatch::unwrittenAnswerMessage(numbers(3))), qPrintable(box));
    QVERIFY2(!box.contains(kNeverAgain), qPrintable(box));
    // Asked again and again: told once, nothing of it written.
    QVERIFY(refusedAgain());
    QCOMPARE(DialogAnswers::shownTexts().size(), 1);
    QCOMPARE(watch()->awaitingNumbers(), numbers(3));
    QCOMPARE(fx->countedKeys(), QStringList());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(status(i), 0);
    QCOMPARE(scalar("select count(*) from print_job_watch"), 3);
    // The box is true of both files: the run's record keeps every label.
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 3);
    QCOMPARE(scalar("select count(*) from print_check_table", true), 3);
    QVERIFY2(box.contains(PrintJobWatch::heldAnswersExitText()), qPrintable(box));
    const int made = fx->spooler.submittedJobs().size();
    auto again = fx->dialog({ids.first()});
    again->onPrintClicked();
    QVERIFY(again->result() != QDialog::Accepted);
    QCOMPARE(fx->spooler.submittedJobs().size(), made);
    const QString tips = again->shownTips().join('\n');
    QVERIFY2(tips.contains(PrintJobWatch::heldAnswersRunMessage({PrintRunFixture::waybill(0)})),
             qPrintable(tips));
    QVERIFY2(!tips.contains(PrintJobWatch::awaitingRunMessage({PrintRunFixture::waybill(0)})),
             qPrintable(tips));
    QCOMPARE(PrintConfirm::shownQuestions().size(), 1);
    again.reset();
    int boxes = 1;
    if (logout) {
        QVERIFY(watch()->stopAndWait(5000));
        DialogAnswers::queueMessageBox(0);
        watch()->start(fx->db());
        QTRY_COMPARE(DialogAnswers::shownTexts().size(), 2);
        const QString again = DialogAnswers::shownTexts().last();
        QVERIFY2(again.startsWith(DatabaseOperator::diskFullText()), qPrintable(again));
        QVERIFY2(again.contains(PrintJobWatch::unwrittenAnswerMessage(numbers(3))), qPrintable(again));
        QVERIFY(refusedAgain());
        QCOMPARE(DialogAnswers::shownTexts().size(), 2);
        QCOMPARE(PrintConfirm::shownQuestions().size(), 1);
        boxes = 2;
    }

    DialogAnswers::queueMessageBox(0);
    roomAgain(3);
    QCOMPARE(watch()->awaitingNumbers(), QStringList());
    QCOMPARE(DialogAnswers::shownTexts().size(), boxes + 1);
    const QString last = DialogAnswers::shownTexts().last();
    QList<PrintedOrder> cameOut;
    QList<PrintedOrder> didNot;
    for (int i = 0; i < 3; ++i) {
        PrintedOrder order;
        order.number = PrintRunFixture::waybill(i);
        (out.contains(i) ? cameOut : didNot) << order;
    }
    QCOMPARE(last.contains(PrintJobWatch::clerkPrintedMessage(cameOut)), !cameOut.isEmpty());
    QCOMPARE(last.contains(PrintJobWatch::clerkNotPrintedMessage(didNot)), !didNot.isEmpty());
    QVERIFY2(!last.contains(QStringLiteral("未能")), qPrintable(last));
    QTRY_COMPARE(scalar("select count(*) from print_notice"), 0);
    checkBooks(out, 3);
    QCOMPARE(DialogAnswers::shownTexts().size(), boxes + 1);
    QCOMPARE(PrintConfirm::shownQuestions().size(), 1);
}

void TestPrintNoticesDisk::settlingRefused_data()
{
    QTest::addColumn<QString>("end"); // how the jobs of both orders end
    QTest::newRow("printed") << "printed";
    QTest::newRow("cancelled") << "cancelled";
    QTest::newRow("lost by the server") << "lost";
}

// Both orders' jobs end while the file has no room: the box says what
// happened to them and that it is not written yet, the printed ones alone
// told not to be printed again; with room, they are settled once and the
// clerk reads how (or is asked, for jobs the server lost).
void TestPrintNoticesDisk::settlingRefused()
{
    QFETCH(QString, end);
    runWaiting(2);
    QVERIFY(fillDisk());
    DialogAnswers::queueMessageBox(0);
    if (end == "lost") {
        loseJobs(2);
    } else {
        atOnce([&] {
            for (int job = 1; job <= 2; ++job)
                fx->spooler.setJobState(job, end == "printed" ? FakePrinterStatus::takenJob()
                                                              : cancelled());
        });
    }
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString box = DialogAnswers::shownTexts().first();
    QVERIFY2(box.startsWith(DatabaseOperator::diskFullText()), qPrintable(box));
    if (end == "printed") {
        QVERIFY2(box.contains(PrintJobWatch::unwrittenMessage(numbers(2))), qPrintable(box));
    } else if (end == "cancelled") {
        QVERIFY2(box.contains(PrintRunFixture::waybill(0) + "：打印任务已被用户取消。"),
                 qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("请重新打印")), qPrintable(box));
        QVERIFY2(!box.contains(kNeverAgain), qPrintable(box));
    } else {
        QVERIFY2(box.contains(PrintJobWatch::unwrittenAwaitingMessage(numbers(2))), qPrintable(box));
        QVERIFY2(!box.contains(kNeverAgain), qPrintable(box));
    }
    QVERIFY(refusedAgain());
    QCOMPARE(DialogAnswers::shownTexts().size(), 1);
    QCOMPARE(fx->countedKeys(), QStringList());
    QCOMPARE(scalar("select count(*) from print_job_watch"), 2);
    QCOMPARE(PrintConfirm::shownQuestions(), QStringList());

    DialogAnswers::queueMessageBox(0);
    roomAgain(2);
    QCOMPARE(watch()->followedCount(), 0);
    if (end == "printed") {
        checkBooks({0, 1}, 2);
        // What the clerk read last holds: printed, counted once.
        QCOMPARE(DialogAnswers::shownTexts().size(), 1);
    } else if (end == "cancelled") {
        QCOMPARE(DialogAnswers::shownTexts().size(), 2);
        QVERIFY2(DialogAnswers::shownTexts().last().startsWith(QStringLiteral("以下2条订单的面单没有打印出来")),
                 qPrintable(DialogAnswers::shownTexts().last()));
        checkBooks({}, 2);
    } else {
        // Written, the clerk is asked; the answer settles them, once.
        QCOMPARE(PrintConfirm::shownQuestions().size(), 1);
        QStringList awaiting = watch()->awaitingNumbers();
        awaiting.sort(); // in the order they were written
        QCOMPARE(awaiting, numbers(2));
        QCOMPARE(fx->countedKeys(), QStringList());
        watch()->answerClerk(rowsOf({PrintRunFixture::waybill(0)}), rowsOf({PrintRunFixture::waybill(1)}));
        QTRY_COMPARE(DialogAnswers::shownTexts().size(), 2);
        QVERIFY2(DialogAnswers::shownTexts().last().contains("记为已打印，打印次数将上传：" + PrintRunFixture::waybill(0)),
                 qPrintable(DialogAnswers::shownTexts().last()));
        QVERIFY2(DialogAnswers::shownTexts().last().contains("请重新打印：" + PrintRunFixture::waybill(1)),
                 qPrintable(DialogAnswers::shownTexts().last()));
        checkBooks({0}, 2);
    }
    QTRY_COMPARE(scalar("select count(*) from print_notice"), 0);
}

void TestPrintNoticesDisk::boxClosedOnAFullDisk_data()
{
    QTest::addColumn<bool>("fullAtStart"); // the watch starts again before there is room
    QTest::newRow("room, then the watch starts again") << false;
    QTest::newRow("the watch starts again on the full disk") << true;
}

// A run's box (one order printed, one cancelled, one held in the queue) is
// closed while the file has no room: its notice cannot leave the file. It is
// asked to leave again until there is room, and it is not told again, in the
// session or at the next start of the watch (whose first rounds are waited
// for: the held job is followed on).
void TestPrintNoticesDisk::boxClosedOnAFullDisk()
{
    QFETCH(bool, fullAtStart);
    runWaiting(3);
    QStringList shown;
    bool emptied = false;
    int refusedBefore = 0;
    ModalHooks::setInformation([&](ModalHooks::Parent, const QString &, const QString &text,
                                   const QString &) {
        shown << text;
        // The disk fills while the box is open.
        if (shown.size() == 1) {
            emptied = fillDisk();
            refusedBefore = DiskBudget::refusedWrites();
        }
        return 0;
    });
    fx->spooler.setJobState(3, WatchedSpooler::jobIn(State::Held, 12, {"job-hold-until-specified"}));
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    fx->spooler.setJobState(2, cancelled());
    QTRY_COMPARE(shown.size(), 1);
    QVERIFY(emptied);
    QVERIFY2(shown.first().startsWith(QStringLiteral("以下1条订单的面单没有打印出来"))
                 && shown.first().contains(PrintRunFixture::waybill(1)),
             qPrintable(shown.first()));
    QCOMPARE(fx->countedKeys(), keys({0}));
    // Its removal is refused.
    QTRY_VERIFY(DiskBudget::refusedWrites() > refusedBefore);
    QCOMPARE(scalar("select count(*) from print_notice"), 1);

    // Two rounds of a new watch on the file: what its start found is told.
    const auto startAgain = [&] {
        QVERIFY(watch()->stopAndWait(5000));
        watch()->start(fx->db());
        atOnce([] {});
        atOnce([] {});
        QCoreApplication::processEvents();
    };
    if (fullAtStart) {
        startAgain();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(scalar("select count(*) from print_notice"), 1);
        DiskBudget::lift();
        QTRY_COMPARE(scalar("select count(*) from print_notice"), 0);
    } else {
        // Asked again: it leaves once there is room.
        DiskBudget::lift();
        QTRY_COMPARE(scalar("select count(*) from print_notice"), 0);
        startAgain();
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(watch()->followedCount(), 1);
    fx->spooler.setJobState(3, FakePrinterStatus::takenJob());
    QTRY_COMPARE(watch()->followedCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(shown.size(), 1);
    checkBooks({0, 2}, 3);
}

NQP_TEST_MAIN(TestPrintNoticesDisk)
#include "tst_printnoticesdisk.moc"
