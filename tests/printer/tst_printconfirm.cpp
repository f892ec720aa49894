// Orders whose end the print server cannot tell, and what the clerk is owed,
// on real encrypted files, the real label layouts and a scripted print queue
// the job watch asks from its own thread: such an order waits, unbooked and
// uncounted, for the clerk's answer (which says when the server appears to
// have lost its state), is not printed again before it, an answer given
// twice counts nothing twice, each print of an order printed twice is a line
// of its own answered by itself, and the question's window answers nothing
// on a stray Enter. A run's box names what ended without waiting for a held
// job, and a logout before the box leaves it to the next start. A file held
// by another connection while the clerk answers is told at once, and no box
// calls unsaved what the file took meanwhile.

#include "CatalogueScope.h"
#include "PrintRunFixture.h"
#include "WaitBounds.h"

#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "platform/sqlcipher/SqlCipherDriver.h"
#include "printer/CPrintCountsProcesser.h"
#include "printer/PrintConfirm.h"
#include "printer/PrintConfirmDialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

using State = SpoolerJobInfo::State;

FakePrinterStatus::JobOutcome pending()
{
    FakePrinterStatus::JobOutcome o;
    o.info = WatchedSpooler::jobIn(State::Pending);
    return o;
}

const QString kChild = QStringLiteral("KX7100000000001");

// The row of the print of the order waiting for the clerk.
qint64 rowOf(const QString &number)
{
    for (const PrintedOrder &order : PrintJobWatch::instance()->awaitingClerk())
        if (order.number == number)
            return order.id;
    return -1;
}

// A click and a key as the window system hands them to the widget's window.
void click(QWidget *widget, const QPoint &at)
{
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, at));
}

void press(QWidget *window, Qt::Key key)
{
    QTest::keyClick(window->windowHandle(), key);
}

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
    // One upload of the print counts to the sandbox gateway: what it sent,
    // each as "key:prints".
    QStringList upload()
    {
        fx->gateway.clearRequests();
        CPrintCountsProcesser uploader(fx->db());
        uploader.startUpload(QStringLiteral("print-token"));
        if (!QTest::qWaitFor([&] { return uploader.isFinished(); }, 20000))
            return {QStringLiteral("the upload did not end")};
        QStringList sent;
        for (const SandboxRequest &request : fx->gateway.requests(CPrintCountsProcesser::path(false)))
            for (const QJsonValue &value : QJsonDocument::fromJson(request.body).array())
                sent << QStringLiteral("%1:%2").arg(value.toObject().value("seqId").toString(),
                                                    value.toObject().value("printStatus").toVariant().toString());
        sent.sort();
        return sent;
    }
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
    void orderPrintedTwice_data();
    void orderPrintedTwice();
    void motherOutChildLost_data();
    void motherOutChildLost();
    void questionCountsOrders_data();
    void questionCountsOrders();
    void questionReadsAsSentences_data();
    void questionReadsAsSentences();
    void notPrintedAgainBeforeTheAnswer();
    void enterAnswersNothing();
    void heldJobAmongCancelled();
    void logoutBeforeTheRunsBox();
    void busyFileWhileAnswering_data();
    void busyFileWhileAnswering();
    void refusedAnswerLeavesTheRunsRecord();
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
    QVERIFY(fx->betweenRounds([&] {
        for (int job = 1; job <= 3; ++job) {
            if (renumbered)
                fx->spooler.renumber(job, ends.at(job - 1), QStringLiteral("Office-2"),
                                     QStringLiteral("report.pdf"), FakePrinterStatus::takenJob());
            else
                fx->spooler.leaveQueue(job, ends.at(job - 1));
        }
        fx->spooler.dropSubscriptions();
    }));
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
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());

    QSignalSpy settled(PrintJobWatch::instance(), &PrintJobWatch::ordersSettled);
    DialogAnswers::queueMessageBox(0);
    const qint64 first = rowOf(PrintRunFixture::waybill(0));
    const qint64 second = rowOf(PrintRunFixture::waybill(1));
    QVERIFY(first > 0 && second > 0);
    // The file is held while the watch writes the answer, and a second
    // answer (another window's: both came out) comes meanwhile, while both
    // prints still wait for the clerk.
    QSqlDatabase user = fx->db()->userDatabase();
    QSqlQuery hold(user);
    QVERIFY(hold.exec("BEGIN IMMEDIATE"));
    PrintJobWatch::instance()->answerClerk({first}, {second});
    QTRY_VERIFY(sqlCipherDriver(user)->othersWaitForLock());
    PrintJobWatch::instance()->answerClerk({first, second}, {});
    QVERIFY(hold.exec("COMMIT"));
    QTRY_COMPARE(settled.count(), 1);
    // Both answers written: the second found the prints settled.
    QTRY_VERIFY(!PrintJobWatch::instance()->answersPending());
    QCoreApplication::sendPostedEvents(); // what it settled, told
    QCOMPARE(settled.count(), 1);
    QCOMPARE(settled.first().at(0).toStringList(), QStringList{PrintRunFixture::waybill(0)});
    QCOMPARE(settled.first().at(1).toStringList(), QStringList{PrintRunFixture::waybill(1)});
    QCOMPARE(status(0), 1);
    QCOMPARE(status(1), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(scalar("select print_counts from tb_job_print_counts"), 1);
    QCOMPARE(scalar("select count(*) from print_job_watch"), 0);
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 2); // mother and child
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    QVERIFY2(DialogAnswers::shownTexts().first().contains("记为已打印，打印次数将上传：" + PrintRunFixture::waybill(0)),
             qPrintable(DialogAnswers::shownTexts().first()));
    QVERIFY2(DialogAnswers::shownTexts().first().contains("请重新打印：" + PrintRunFixture::waybill(1)),
             qPrintable(DialogAnswers::shownTexts().first()));
    // Told: it leaves the file.
    QTRY_COMPARE(scalar("select count(*) from print_notice"), 0);
    QCOMPARE(upload(), QStringList{"S0:1"});
}

void TestPrintConfirm::orderPrintedTwice_data()
{
    QTest::addColumn<int>("cameOut"); // the print whose label came out
    QTest::newRow("the first print came out") << 0;
    QTest::newRow("the second print came out") << 1;
}

// An order is printed, its job waits (a stuck printer), and it is printed
// again; the server then loses both jobs. The question has a line for each
// print, told apart by its time and job; the clerk ticks one in the window:
// that print alone is booked, counted and kept in its run's records, and the
// box names the order once, as printed.
void TestPrintConfirm::orderPrintedTwice()
{
    QFETCH(int, cameOut);
    ManualClock clock(QDateTime::currentDateTime());
    Clock::install(&clock);
    const QList<int> ids = fx->addOrders(1);
    runWaiting(ids);
    clock.advanceSecs(90);
    runWaiting(ids);
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());
    QCOMPARE(status(0), 2);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 2);
    QCOMPARE(scalar("select count(*) from print_history_table", true), 2);
    QVERIFY(fx->betweenRounds([&] {
        for (int job = 1; job <= 2; ++job)
            fx->spooler.leaveQueue(job, FakePrinterStatus::takenJob());
        fx->spooler.dropSubscriptions();
    }));
    QTRY_COMPARE(PrintJobWatch::instance()->awaitingClerk().size(), 2);
    QCOMPARE(status(0), 0);
    QCOMPARE(countedKeys(), QStringList());

    QTRY_VERIFY(PrintConfirmDialog::current() && PrintConfirmDialog::current()->isVisible());
    PrintConfirmDialog *question = PrintConfirmDialog::current();
    QTRY_COMPARE(question->list()->count(), 2);
    const QList<PrintedOrder> prints = PrintJobWatch::instance()->awaitingClerk();
    QVERIFY(prints.at(0).printTime != prints.at(1).printTime);
    for (int i = 0; i < 2; ++i) {
        const QString line = question->list()->item(i)->text();
        QVERIFY2(line.startsWith(PrintRunFixture::waybill(0) + "（面单：" + PrintRunFixture::waybill(0) + "）"),
                 qPrintable(line));
        QVERIFY2(line.contains(prints.at(i).printTime), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("打印任务号：%1").arg(prints.at(i).jobs.first().jobId)),
                 qPrintable(line));
    }
    QVERIFY(question->list()->item(0)->text() != question->list()->item(1)->text());
    QVERIFY2(question->questionLabel()->text().contains(QStringLiteral("每次打印为一行")),
             qPrintable(question->questionLabel()->text()));

    // The clerk picks the line, ticks it with the space bar and clicks 确认.
    QListWidget *list = question->list();
    click(list->viewport(), list->visualItemRect(list->item(cameOut)).center());
    press(question, Qt::Key_Space);
    QCOMPARE(list->item(cameOut)->checkState(), Qt::Checked);
    QCOMPARE(list->item(1 - cameOut)->checkState(), Qt::Unchecked);
    DialogAnswers::queueMessageBox(0);
    click(question->confirmButton(), question->confirmButton()->rect().center());
    QTRY_COMPARE(PrintJobWatch::instance()->awaitingClerk().size(), 0);
    QTRY_VERIFY(!PrintJobWatch::instance()->answersPending());

    // One label out: one print booked, counted once, one in the records.
    QCOMPARE(status(0), 1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from order_waybill where print_time = '%1'")
                        .arg(prints.at(cameOut).printTime)),
             1);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(scalar("select print_counts from tb_job_print_counts"), 1);
    QCOMPARE(scalar("select count(*) from print_job_watch"), 0);
    QCOMPARE(scalar("select sum(waybill_counts) from print_history_table", true), 1);
    QCOMPARE(scalar(QStringLiteral("select waybill_counts from print_history_table order by "
                                   "run_id limit 1 offset %1")
                        .arg(cameOut),
                    true),
             1);
    QCOMPARE(scalar("select count(*) from print_check_table", true), 1);
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString told = DialogAnswers::shownTexts().first();
    QVERIFY2(told.contains("以下1条订单已按您的确认记为已打印，打印次数将上传：" + PrintRunFixture::waybill(0)),
             qPrintable(told));
    QVERIFY2(!told.contains(QStringLiteral("改回未打印")), qPrintable(told));
    QCOMPARE(upload(), QStringList{"S0:1"});
    QCOMPARE(upload(), QStringList());
}

void TestPrintConfirm::motherOutChildLost_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("restarted"); // the box comes at the next start
    QTest::addColumn<QString>("line");   // what the question's line says of the mother
    QTest::addColumn<QString>("out");    // and the box after the answer
    QTest::newRow("told at once") << 0 << false << "，其中已打出：" << "（已打出：";
    QTest::newRow("told at the next start") << 0 << true << "，其中已打出：" << "（已打出：";
    QTest::newRow("English") << 2 << false << ", of which printed: " << " (printed: ";
}

// A mother and her child: the mother's job printed (the program saw it
// complete), the child's was still queued when the server restarted and
// lost it. The question names the mother as out; the clerk answers that the
// order did not come out whole, and the box that says it is unprinted again
// names the mother as on paper, also when it comes at the next start.
void TestPrintConfirm::motherOutChildLost()
{
    QFETCH(int, language);
    QFETCH(bool, restarted);
    QFETCH(QString, line);
    QFETCH(QString, out);
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    const QString mother = PrintRunFixture::waybill(0);
    runWaiting(fx->addOrders(1, {{"waybill_sub_no", kChild}}));
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 1);
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    // The watch saw the mother's job complete: kept with the order's jobs.
    QTRY_VERIFY(fx->scalar("select count(*) from print_job_watch where jobs like '%\"state\":1%'") == 1);
    QVERIFY(fx->betweenRounds([&] {
        fx->spooler.leaveQueue(2, FakePrinterStatus::jobIn(State::Pending));
        fx->spooler.dropSubscriptions();
    }));
    QTRY_COMPARE(PrintJobWatch::instance()->awaitingNumbers(), QStringList{mother});
    QTRY_COMPARE(PrintConfirm::shownQuestions().size(), 1);
    const QString question = PrintConfirm::shownQuestions().first();
    QVERIFY2(question.contains(line + mother), qPrintable(question));
    QVERIFY2(!question.contains(line + kChild) && !question.contains(mother + "、" + kChild + "）" + line),
             qPrintable(question));

    if (restarted)
        PrintJobWatch::instance()->holdNotices(true);
    else
        DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->answerClerk({}, {rowOf(mother)});
    QTRY_VERIFY(!PrintJobWatch::instance()->answersPending());
    QTRY_COMPARE(scalar("select count(*) from print_job_watch"), 0);
    if (restarted) {
        QCOMPARE(scalar("select count(*) from print_notice"), 1);
        QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
        PrintJobWatch::instance()->holdNotices(false);
        QCOMPARE(DialogAnswers::shownTexts(), QStringList());
        DialogAnswers::queueMessageBox(0);
        PrintJobWatch::instance()->start(fx->db());
    }
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString box = DialogAnswers::shownTexts().first();
    QVERIFY2(box.contains(mother + out + mother), qPrintable(box));
    QVERIFY2(!box.contains(kChild), qPrintable(box));
    QCOMPARE(status(0), 0);
    QCOMPARE(countedKeys(), QStringList());
    QTRY_COMPARE(scalar("select count(*) from print_notice"), 0);
}

void TestPrintConfirm::questionCountsOrders_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("asked");    // what the question says, in its words
    QTest::addColumn<QStringList>("notAsked"); // what it must not
    QTest::addColumn<QString>("answered");     // the box after the answer
    QTest::newRow("中文简体") << 0
                          << QStringList{"无法告知以下2条订单的面单", "2条订单共3次打印"}
                          << QStringList{"以下3条订单"}
                          << "以下2条订单已按您的确认改回未打印，打印次数不会上传，请重新打印：";
    QTest::newRow("中文繁体") << 1
                          << QStringList{"無法告知以下2筆訂單的面單", "2筆訂單共3次列印"}
                          << QStringList{"以下3筆訂單"}
                          << "以下2筆訂單已按您的確認改回未列印，列印次數不會上傳，請重新列印：";
    QTest::newRow("English")
        << 2
        << QStringList{"whether the labels of the following 2 orders came out",
                       "(2 orders; prints in all: 3;"}
        << QStringList{"3 orders", "following 2 order "}
        << "As you confirmed, the following 2 orders are unprinted again and their print counts "
           "will not be uploaded; print them again: ";
}

// Two orders, the first printed twice, lose their jobs: three prints to ask
// about. The window counts two orders (and three prints, a line each), and
// the box after the clerk's answer counts and names each order once.
void TestPrintConfirm::questionCountsOrders()
{
    QFETCH(int, language);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, notAsked);
    QFETCH(QString, answered);
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    ManualClock clock(QDateTime::currentDateTime());
    Clock::install(&clock);
    const QList<int> twice = fx->addOrders(1);
    const QList<int> once = fx->addOrders(1, {}, "order_waybill", 1);
    runWaiting(twice);
    clock.advanceSecs(90);
    runWaiting(twice + once);
    QVERIFY(fx->betweenRounds([&] {
        for (int job = 1; job <= 3; ++job)
            fx->spooler.leaveQueue(job, FakePrinterStatus::takenJob());
        fx->spooler.dropSubscriptions();
    }));
    QTRY_COMPARE(PrintJobWatch::instance()->awaitingClerk().size(), 3);

    QTRY_VERIFY(PrintConfirmDialog::current() && PrintConfirmDialog::current()->isVisible());
    PrintConfirmDialog *question = PrintConfirmDialog::current();
    QTRY_COMPARE(question->list()->count(), 3);
    const QString text = question->questionLabel()->text();
    for (const QString &words : asked)
        QVERIFY2(text.contains(words), qPrintable(text));
    for (const QString &words : notAsked)
        QVERIFY2(!text.contains(words), qPrintable(text));

    // None came out, the clerk says: one box, each order once.
    DialogAnswers::queueMessageBox(0);
    click(question->confirmButton(), question->confirmButton()->rect().center());
    QTRY_COMPARE(PrintJobWatch::instance()->awaitingClerk().size(), 0);
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString told = DialogAnswers::shownTexts().first();
    const QString first = PrintRunFixture::waybill(0);
    const QString second = PrintRunFixture::waybill(1);
    QVERIFY2(told.contains(answered + first) && told.contains(second), qPrintable(told));
    QCOMPARE(told.count(first), 1);
    QCOMPARE(status(0), 0);
    QCOMPARE(status(1), 0);
    QCOMPARE(countedKeys(), QStringList());
}

void TestPrintConfirm::questionReadsAsSentences_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("joins"); // where one sentence meets the next
    QTest::newRow("中文简体") << 0
                              << QStringList{"未保留）。其中1条", "而丢失。请核对",
                                             "打印次数。同一订单"};
    QTest::newRow("中文繁体") << 1
                              << QStringList{"）。其中1筆", "而丟失。請核對", "列印次數。同一訂單"};
    QTest::newRow("English") << 2
                             << QStringList{"were not kept). The print jobs of 1 of these",
                                            "print server restarted. Check the labels",
                                            "print count uploaded. An order printed"};
}

// Where only some orders lost their jobs to a restart, and one was printed
// twice, the question is four sentences: each follows the one before as
// the language writes it (English: one space, and none doubled).
void TestPrintConfirm::questionReadsAsSentences()
{
    QFETCH(int, language);
    QFETCH(QStringList, joins);
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    const auto order = [](const QString &number, int job, PrintedOrder::Lost lost) {
        PrintedOrder o;
        o.id = job;
        o.number = number;
        o.labels = QStringList{number};
        PrintedOrder::Job j;
        j.printerName = QStringLiteral("label");
        j.jobId = job;
        j.labels = o.labels;
        j.state = PrintedOrder::JobState::Unconfirmed;
        j.lost = lost;
        o.jobs = {j};
        return o;
    };
    const PrintConfirm confirm({order("KX1", 1, PrintedOrder::Lost::ServerReset),
                                order("KX2", 2, PrintedOrder::Lost::Unknown),
                                order("KX2", 3, PrintedOrder::Lost::Unknown)});
    const QString question = confirm.question();
    for (const QString &join : joins)
        QVERIFY2(question.contains(join), qPrintable(question));
    QCOMPARE(question, question.trimmed());
    if (language == GlobalData::Language_English)
        QVERIFY2(!question.contains(QStringLiteral("  ")), qPrintable(question));
    else
        QVERIFY2(!question.contains(QLatin1Char(' ')), qPrintable(question));
}

// An order waiting for the clerk's answer is not printed again before it:
// the run stops at once, says why and puts the question again; answered,
// it prints.
void TestPrintConfirm::notPrintedAgainBeforeTheAnswer()
{
    const QList<int> ids = fx->addOrders(1);
    runWaiting(ids);
    QVERIFY(fx->betweenRounds([&] {
        fx->spooler.leaveQueue(1, FakePrinterStatus::takenJob());
        fx->spooler.dropSubscriptions();
    }));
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
    PrintJobWatch::instance()->answerClerk({}, {rowOf(PrintRunFixture::waybill(0))});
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
        order.id = 11 + i;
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
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(answered.count(), 0);
    QVERIFY(dialog.isVisible());
    dialog.list()->item(1)->setCheckState(Qt::Checked);
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    QCOMPARE(answered.count(), 1);
    QCOMPARE(answered.first().at(0).value<QList<qint64>>(), QList<qint64>{12});
    QCOMPARE(answered.first().at(1).value<QList<qint64>>(), QList<qint64>{11});
}

// Three orders: the first's job is held in the queue, the others' are
// cancelled. Their box comes without waiting for the held job.
void TestPrintConfirm::heldJobAmongCancelled()
{
    runWaiting(fx->addOrders(3));
    DialogAnswers::queueMessageBox(0);
    QVERIFY(fx->betweenRounds([&] {
        fx->spooler.setJobState(1, WatchedSpooler::jobIn(State::Held, 12, {"job-hold-until-specified"}));
        for (int job = 2; job <= 3; ++job)
            fx->spooler.setJobState(job, WatchedSpooler::jobIn(State::Canceled, 12, {"job-canceled-by-user"}));
    }));
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 1);
    for (int i = 1; i < 3; ++i)
        QVERIFY2(DialogAnswers::shownTexts().first().contains(PrintRunFixture::waybill(i)), qPrintable(DialogAnswers::shownTexts().first()));
    QVERIFY(!DialogAnswers::shownTexts().first().contains(PrintRunFixture::waybill(0)));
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
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());

    DialogAnswers::queueMessageBox(0);
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    QVERIFY2(DialogAnswers::shownTexts().first().contains(PrintRunFixture::waybill(1) + "：打印任务已被用户取消"),
             qPrintable(DialogAnswers::shownTexts().first()));
    QTRY_COMPARE(scalar("select count(*) from print_notice"), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
}

void TestPrintConfirm::busyFileWhileAnswering_data()
{
    QTest::addColumn<bool>("runHoldsBoxes"); // a print run holds the boxes meanwhile
    QTest::newRow("told at once") << false;
    QTest::newRow("a run holds the boxes") << true;
}

// The server lost the jobs of four orders; the clerk answers while another
// connection holds the user's file. The clerk hears it once, when the first
// write is refused (not after the busy time-out of each answer in turn), in
// the clerk's words and naming every answer not saved. Once the file is
// free the answers are written, once, and the last box says what became of
// each: no box, also one a print run held back meanwhile, calls unsaved what
// the file took.
void TestPrintConfirm::busyFileWhileAnswering()
{
    QFETCH(bool, runHoldsBoxes);
    PrintJobWatch *watch = PrintJobWatch::instance();
    runWaiting(fx->addOrders(4));
    QVERIFY(fx->betweenRounds([&] {
        for (int job = 1; job <= 4; ++job)
            fx->spooler.leaveQueue(job, FakePrinterStatus::takenJob());
        fx->spooler.dropSubscriptions();
    }));
    QTRY_COMPARE(watch->awaitingNumbers().size(), 4);
    QTRY_COMPARE(PrintConfirm::shownQuestions().size(), 1);
    QStringList numbers;
    QList<qint64> cameOut;
    QList<qint64> didNot;
    for (int i = 0; i < 4; ++i) {
        numbers << PrintRunFixture::waybill(i);
        (i < 2 ? cameOut : didNot) << rowOf(PrintRunFixture::waybill(i));
    }

    QSqlDatabase user = fx->db()->userDatabase();
    QSqlQuery hold(user);
    QVERIFY(hold.exec("BEGIN IMMEDIATE"));
    // The refusal's box, and the answers' once they are written (while a
    // run holds the boxes, only the latter, after the run).
    DialogAnswers::queueMessageBox(0);
    if (runHoldsBoxes)
        watch->holdNotices(true);
    else
        DialogAnswers::queueMessageBox(0);
    QElapsedTimer since;
    since.start();
    watch->answerClerk(cameOut, didNot);
    if (runHoldsBoxes) {
        // The watch waits for the file and is refused; its answers are
        // written once the file is free.
        QTRY_VERIFY(sqlCipherDriver(user)->othersWaitForLock());
        QVERIFY(sqlCipherDriver(user)->awaitOthersLockWaits(
            4 * WaitBounds::kBusyTimeoutMs * 1000000LL));
    } else {
        // Told while the file is still held, after one busy time-out.
        QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownTexts().size(), 1,
                                  int(5 * WaitBounds::kBusyTimeoutMs));
        QVERIFY2(WaitBounds::wellBefore(since.elapsed(), 4 * WaitBounds::kBusyTimeoutMs),
                 qPrintable(QString::number(since.elapsed())));
        const QString box = DialogAnswers::shownTexts().first();
        QVERIFY2(box.startsWith(DatabaseOperator::busyText() + QLatin1Char('\n')), qPrintable(box));
        QVERIFY2(box.contains(PrintJobWatch::unwrittenAnswerMessage(numbers)), qPrintable(box));
        QCOMPARE(countedKeys(), QStringList());
    }
    QVERIFY(hold.exec("COMMIT"));
    QTRY_COMPARE(watch->awaitingNumbers(), QStringList());
    QTRY_VERIFY(!watch->answersPending());
    QCOMPARE(countedKeys(), (QStringList{"S0", "S1"}));
    QCOMPARE(scalar("select count(*) from print_job_watch"), 0);
    if (runHoldsBoxes)
        watch->holdNotices(false);
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), runHoldsBoxes ? 1 : 2);
    const QString last = DialogAnswers::shownTexts().last();
    QVERIFY2(!last.contains(QStringLiteral("未能保存")), qPrintable(last));
    QList<PrintedOrder> printed;
    QList<PrintedOrder> notPrinted;
    for (int i = 0; i < 4; ++i) {
        PrintedOrder order;
        order.number = numbers.at(i);
        (i < 2 ? printed : notPrinted) << order;
    }
    QVERIFY2(last.contains(PrintJobWatch::clerkPrintedMessage(printed)), qPrintable(last));
    QVERIFY2(last.contains(PrintJobWatch::clerkNotPrintedMessage(notPrinted)), qPrintable(last));
    QCoreApplication::processEvents();
    QCOMPARE(DialogAnswers::shownTexts().size(), runHoldsBoxes ? 1 : 2);
    QCOMPARE(PrintConfirm::shownQuestions().size(), 1);
    QCOMPARE(upload(), (QStringList{"S0:1", "S1:1"}));
}

// The server lost the jobs of two orders; the clerk answers that neither
// came out while another connection holds the user's file. The box says the
// answer was not saved, and it is true of both files: the run's record in
// SysConfig.db keeps both orders. The process ends with the answer unsaved
// (as at a kill); at the next start the clerk says both came out: both are
// counted and 打印核对 holds every label confirmed.
void TestPrintConfirm::refusedAnswerLeavesTheRunsRecord()
{
    PrintJobWatch *watch = PrintJobWatch::instance();
    runWaiting(fx->addOrders(2));
    QVERIFY(fx->betweenRounds([&] {
        for (int job = 1; job <= 2; ++job)
            fx->spooler.leaveQueue(job, FakePrinterStatus::takenJob());
        fx->spooler.dropSubscriptions();
    }));
    QTRY_COMPARE(watch->awaitingNumbers().size(), 2);
    QTRY_COMPARE(PrintConfirm::shownQuestions().size(), 1);
    const QStringList numbers{PrintRunFixture::waybill(0), PrintRunFixture::waybill(1)};
    const auto record = [&] {
        return QStringLiteral("%1/%2").arg(scalar("select waybill_counts from print_history_table", true))
            .arg(scalar("select count(*) from print_check_table", true));
    };
    QCOMPARE(record(), QStringLiteral("2/2"));

    QSqlDatabase user = fx->db()->userDatabase();
    QSqlQuery hold(user);
    QVERIFY(hold.exec("BEGIN IMMEDIATE"));
    DialogAnswers::queueMessageBox(0);
    watch->answerClerk({}, {rowOf(numbers.at(0)), rowOf(numbers.at(1))});
    QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownTexts().size(), 1,
                              int(5 * WaitBounds::kBusyTimeoutMs));
    const QString box = DialogAnswers::shownTexts().first();
    QVERIFY2(box.startsWith(DatabaseOperator::busyText() + QLatin1Char('\n')), qPrintable(box));
    QVERIFY2(box.contains(PrintJobWatch::unwrittenAnswerMessage(numbers)), qPrintable(box));
    QCOMPARE(record(), QStringLiteral("2/2"));
    QCOMPARE(watch->awaitingNumbers(), numbers);

    // The process ends before the file is free: the answer is lost with it
    // (the watch's thread may be waiting for the file meanwhile).
    QVERIFY(watch->stopAndWait(int(3 * WaitBounds::kBusyTimeoutMs)));
    QCOMPARE(watch->endHeldAnswers(), numbers);
    QVERIFY(hold.exec("COMMIT"));
    QCOMPARE(record(), QStringLiteral("2/2"));
    QCOMPARE(status(0), 0);

    // The next start asks again; both came out.
    DialogAnswers::queueMessageBox(0);
    watch->start(fx->db());
    QTRY_COMPARE(watch->awaitingNumbers().size(), 2);
    QTRY_COMPARE(PrintConfirm::shownQuestions().size(), 2);
    watch->answerClerk({rowOf(numbers.at(0)), rowOf(numbers.at(1))}, {});
    QTRY_COMPARE(watch->awaitingNumbers(), QStringList());
    QTRY_VERIFY(!watch->answersPending());
    QCOMPARE(countedKeys(), (QStringList{"S0", "S1"}));
    QCOMPARE(record(), QStringLiteral("2/2"));
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 2);
}

NQP_TEST_MAIN(TestPrintConfirm)
#include "tst_printconfirm.moc"
