// Orders whose end the print server cannot tell, and what the clerk is owed,
// on real encrypted files, the real label layouts and a scripted print queue
// the job watch asks from its own thread: such an order waits, unbooked and
// uncounted, for the clerk's answer (which says when the server appears to
// have lost its state), is not printed again before it, and the question's
// window answers nothing on a stray Enter. A run's box names what ended
// without waiting for a held job, and a logout before the box leaves it to
// the next start.

#include "PrintRunFixture.h"

#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "printer/PrintConfirm.h"
#include "printer/PrintConfirmDialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

using State = SpoolerJobInfo::State;

QStringList boxTexts()
{
    QStringList texts;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        texts << box.text;
    return texts;
}

FakePrinterStatus::JobOutcome pending()
{
    FakePrinterStatus::JobOutcome o;
    o.info = WatchedSpooler::jobIn(State::Pending);
    return o;
}

const QString kChild = QStringLiteral("KX7100000000001");

} // namespace

class TestPrintConfirm : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;

    int scalar(const QString &sql, bool system = false) { return fx->scalar(sql, system); }
    int status(int i)
    {
        return scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                          .arg(PrintRunFixture::waybill(i)));
    }
    QStringList countedKeys() { return fx->countedKeys(); }
    QString printer() const { return QString::fromLatin1(PrintRunFixture::kPrinter); }
    // A run of the orders whose jobs wait in the queue.
    void runWaiting(const QList<int> &ids)
    {
        fx->spooler.setJobOutcomes(printer(), {pending()});
        auto dialog = fx->dialog(ids);
        dialog->onPrintClicked();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    }

private slots:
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
        fx.reset();
        Clock::install(nullptr);
        DialogAnswers::clear();
        PrintConfirm::clearScripted();
    }

    void serverCannotTell_data();
    void serverCannotTell();
    void notPrintedAgainBeforeTheAnswer();
    void enterAnswersNothing();
    void heldJobAmongCancelled();
    void logoutBeforeTheRunsBox();
};

void TestPrintConfirm::serverCannotTell_data()
{
    QTest::addColumn<bool>("renumbered"); // the job's number is another job's now
    QTest::addColumn<bool>("late");       // the subscription went near its lease's end
    QTest::addColumn<bool>("reset");      // the question says the server lost its state
    QTest::newRow("subscription gone at once") << false << false << true;
    QTest::newRow("number another job's") << true << true << true;
    QTest::newRow("subscription gone near its lease's end") << false << true << false;
}

// A mother with a child and a second order; their jobs leave the queue with
// nothing to tell their end. Neither is booked or counted; the clerk is
// asked, with every label, and says the first came out: it alone is booked
// and counted, once, and the last box says what became of both.
void TestPrintConfirm::serverCannotTell()
{
    QFETCH(bool, renumbered);
    QFETCH(bool, late);
    QFETCH(bool, reset);
    ManualClock clock(QDateTime::currentDateTime());
    Clock::install(&clock);
    runWaiting(fx->addOrders(1, {{"waybill_sub_no", kChild}}) + fx->addOrders(1, {}, "order_waybill", 1));
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 2);
    QCOMPARE(status(0), 1);
    if (late)
        clock.advanceSecs(OwnPrintJobs::kSubscriptionLeaseSeconds - 3600);
    const QList<SpoolerJobInfo> ends{FakePrinterStatus::takenJob(), FakePrinterStatus::takenJob(),
                                     FakePrinterStatus::takenJob()};
    for (int job = 1; job <= 3; ++job) {
        if (renumbered)
            fx->spooler.renumber(job, ends.at(job - 1), QStringLiteral("Office-2"),
                                 QStringLiteral("report.pdf"), FakePrinterStatus::takenJob());
        else
            fx->spooler.leaveQueue(job, ends.at(job - 1));
    }
    fx->spooler.dropSubscriptions();
    QTRY_COMPARE(PrintJobWatch::instance()->awaitingNumbers().size(), 2);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 0);
    QCOMPARE(status(0), 0);
    QCOMPARE(status(1), 0);
    QCOMPARE(countedKeys(), QStringList());
    QTRY_COMPARE(PrintConfirm::shownQuestions().size(), 1);
    const QString question = PrintConfirm::shownQuestions().first();
    QVERIFY2(question.contains(PrintRunFixture::waybill(0) + "（面单：" + PrintRunFixture::waybill(0)
                               + "、" + kChild + "）"),
             qPrintable(question));
    QVERIFY2(question.contains(PrintRunFixture::waybill(1)), qPrintable(question));
    QCOMPARE(question.contains(QStringLiteral("似乎已重新启动")), reset);
    QCOMPARE(boxTexts(), QStringList());

    QSignalSpy settled(PrintJobWatch::instance(), &PrintJobWatch::ordersSettled);
    DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->answerClerk({PrintRunFixture::waybill(0)}, {PrintRunFixture::waybill(1)});
    QTRY_COMPARE(settled.count(), 1);
    QCOMPARE(settled.first().at(0).toStringList(), QStringList{PrintRunFixture::waybill(0)});
    QCOMPARE(settled.first().at(1).toStringList(), QStringList{PrintRunFixture::waybill(1)});
    QCOMPARE(status(0), 1);
    QCOMPARE(status(1), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(scalar("select count(*) from print_job_watch"), 0);
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 2); // mother and child
    QTRY_COMPARE(boxTexts().size(), 1);
    QVERIFY2(boxTexts().first().contains("记为已打印，打印次数将上传：" + PrintRunFixture::waybill(0)),
             qPrintable(boxTexts().first()));
    QVERIFY2(boxTexts().first().contains("请重新打印：" + PrintRunFixture::waybill(1)),
             qPrintable(boxTexts().first()));
    // Told: it leaves the file.
    QTRY_COMPARE(scalar("select count(*) from print_notice"), 0);
    // Answered twice (a second window): nothing more.
    PrintJobWatch::instance()->answerClerk({PrintRunFixture::waybill(0), PrintRunFixture::waybill(1)}, {});
    QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(status(1), 0);
}

// An order waiting for the clerk's answer is not printed again before it:
// the run stops at once, says why and puts the question again; answered,
// it prints.
void TestPrintConfirm::notPrintedAgainBeforeTheAnswer()
{
    const QList<int> ids = fx->addOrders(1);
    runWaiting(ids);
    fx->spooler.leaveQueue(1, FakePrinterStatus::takenJob());
    fx->spooler.dropSubscriptions();
    QTRY_COMPARE(PrintJobWatch::instance()->awaitingNumbers(), QStringList{PrintRunFixture::waybill(0)});
    QTRY_COMPARE(PrintConfirm::shownQuestions().size(), 1);
    const int made = fx->spooler.submittedJobs().size();

    auto again = fx->dialog(ids);
    again->onPrintClicked();
    QCOMPARE(fx->spooler.submittedJobs().size(), made);
    QVERIFY(again->result() != QDialog::Accepted);
    QVERIFY2(again->shownTips().join('\n').contains(QStringLiteral("尚待您确认")),
             qPrintable(again->shownTips().join('\n')));
    QCOMPARE(PrintConfirm::shownQuestions().size(), 2);
    QCOMPARE(countedKeys(), QStringList());

    DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->answerClerk({}, {PrintRunFixture::waybill(0)});
    QTRY_COMPARE(PrintJobWatch::instance()->awaitingNumbers(), QStringList());
    fx->spooler.setJobOutcomes(printer(), {});
    again->onPrintClicked();
    QTRY_COMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(status(0), 1);
}

// The window: nothing is ticked at first, Enter answers nothing, and 确认
// answers with what the clerk ticked.
void TestPrintConfirm::enterAnswersNothing()
{
    QList<PrintedOrder> orders;
    for (int i = 0; i < 2; ++i) {
        PrintedOrder order;
        order.number = PrintRunFixture::waybill(i);
        order.labels = QStringList{order.number};
        orders << order;
    }
    PrintConfirmDialog dialog;
    QSignalSpy answered(&dialog, &PrintConfirmDialog::answered);
    dialog.setOrders(orders);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.list()->count(), 2);
    dialog.confirmButton()->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(dialog.confirmButton(), Qt::Key_Enter);
    QCOMPARE(answered.count(), 0);
    QVERIFY(dialog.isVisible());
    dialog.list()->item(1)->setCheckState(Qt::Checked);
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    QCOMPARE(answered.count(), 1);
    QCOMPARE(answered.first().at(0).toStringList(), QStringList{PrintRunFixture::waybill(1)});
    QCOMPARE(answered.first().at(1).toStringList(), QStringList{PrintRunFixture::waybill(0)});
}

// Three orders: the first's job is held in the queue, the others' are
// cancelled. Their box comes without waiting for the held job.
void TestPrintConfirm::heldJobAmongCancelled()
{
    runWaiting(fx->addOrders(3));
    DialogAnswers::queueMessageBox(0);
    fx->spooler.setJobState(1, WatchedSpooler::jobIn(State::Held, 12, {"job-hold-until-specified"}));
    for (int job = 2; job <= 3; ++job)
        fx->spooler.setJobState(job, WatchedSpooler::jobIn(State::Canceled, 12, {"job-canceled-by-user"}));
    QTRY_COMPARE(boxTexts().size(), 1);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 1);
    for (int i = 1; i < 3; ++i)
        QVERIFY2(boxTexts().first().contains(PrintRunFixture::waybill(i)), qPrintable(boxTexts().first()));
    QVERIFY(!boxTexts().first().contains(PrintRunFixture::waybill(0)));
}

// The clerk logs out while a job of the run still prints, after another of
// its jobs was cancelled: the box comes at the next start, once.
void TestPrintConfirm::logoutBeforeTheRunsBox()
{
    runWaiting(fx->addOrders(2));
    fx->spooler.setJobState(1, WatchedSpooler::jobIn(State::Processing));
    fx->spooler.setJobState(2, WatchedSpooler::jobIn(State::Canceled, 12, {"job-canceled-by-user"}));
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 1);
    QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
    QCOMPARE(boxTexts(), QStringList());

    DialogAnswers::queueMessageBox(0);
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE(boxTexts().size(), 1);
    QVERIFY2(boxTexts().first().contains(PrintRunFixture::waybill(1) + "：打印任务已被用户取消"),
             qPrintable(boxTexts().first()));
    QTRY_COMPARE(scalar("select count(*) from print_notice"), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
}

NQP_TEST_MAIN(TestPrintConfirm)
#include "tst_printconfirm.moc"
