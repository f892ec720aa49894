// The question about prints whose end the print server could not tell, in
// its real window, put while another window of the program is in front: the
// announcement at a start, 打印核对 after a run (an application-modal
// window), a print dialog that refused to print an order still asked about.
// The covering window closes, or stays: the question stays open, and the
// clerk answers it with the mouse and the keyboard, each event going through
// the window system's path (a window another blocks takes none). A stray
// Escape or Enter answers nothing; only 稍后确认 or the answer closes it.

#include "PrintRunFixture.h"

#include "database/PrintRunPages.h"
#include "login/sys_notification_t.h"
#include "platform/DialogAnswers.h"
#include "print/QCheckPrintResult.h"
#include "printer/PrintConfirm.h"
#include "printer/PrintConfirmDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

using State = SpoolerJobInfo::State;

// A click as the window system hands it to the widget's window.
void click(QWidget *widget, const QPoint &at)
{
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, at));
}

void click(QWidget *widget)
{
    click(widget, widget->rect().center());
}

// A key as the window system hands it to the window (its focus widget).
void press(QWidget *window, Qt::Key key)
{
    QTest::keyClick(window->windowHandle(), key);
}

PrintConfirmDialog *openQuestion()
{
    PrintConfirmDialog *question = PrintConfirmDialog::current();
    if (!question || !question->isVisible())
        return nullptr;
    // A picture of it, to look at (NQP_SCREENSHOT_DIR).
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        question->grab().save(dir + QStringLiteral("/print-question-")
                              + QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".png"));
    return question;
}

} // namespace

// The page 打印核对 belongs to, as far as it calls it.
class CheckMainWindow : public QWidget
{
    Q_OBJECT
public slots:
    void slot_startLoading() {}
    void slot_stopLoading() {}
    void slot_startBackground() {}
};

class TestPrintConfirmWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;

    int status()
    {
        return fx->scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                              .arg(PrintRunFixture::waybill(0)));
    }
    QString printer() const { return QString::fromLatin1(PrintRunFixture::kPrinter); }
    // A run of the orders whose jobs wait in the queue.
    void runWaiting(const QList<int> &ids)
    {
        FakePrinterStatus::JobOutcome pending;
        pending.info = WatchedSpooler::jobIn(State::Pending);
        fx->spooler.setJobOutcomes(printer(), {pending});
        auto dialog = fx->dialog(ids);
        dialog->onPrintClicked();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    }
    // The server loses the run's job: the order waits for the clerk.
    void loseJob()
    {
        fx->spooler.atOnce([this] {
            fx->spooler.leaveQueue(1, FakePrinterStatus::takenJob());
            fx->spooler.dropSubscriptions();
        });
        QTRY_COMPARE(PrintJobWatch::instance()->awaitingNumbers(),
                     QStringList{PrintRunFixture::waybill(0)});
    }
    // The clerk picks the line with the mouse, ticks it with the space bar
    // (Enter and Escape before change nothing), and clicks 确认.
    void answerLine(PrintConfirmDialog *question)
    {
        QListWidget *list = question->list();
        QCOMPARE(list->count(), 1);
        click(list->viewport(), list->visualItemRect(list->item(0)).center());
        press(question, Qt::Key_Space);
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        press(question, Qt::Key_Escape);
        press(question, Qt::Key_Return);
        QVERIFY(openQuestion() == question);
        QVERIFY(PrintJobWatch::instance()->awaitingNumbers().size() == 1);
        DialogAnswers::queueMessageBox(0); // what the watch tells of the answer
        click(question->confirmButton());
        QTRY_COMPARE(PrintJobWatch::instance()->awaitingNumbers(), QStringList());
        QTRY_VERIFY(!PrintJobWatch::instance()->answersPending());
    }
    void checkAnswered()
    {
        QCOMPARE(status(), 1);
        QCOMPARE(fx->countedKeys(), QStringList{"S0"});
        QCOMPARE(fx->scalar("select print_counts from tb_job_print_counts"), 1);
        QCOMPARE(fx->scalar("select count(*) from print_job_watch"), 0);
        QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
        QVERIFY2(DialogAnswers::shownTexts().first().contains("记为已打印，打印次数将上传：" + PrintRunFixture::waybill(0)),
                 qPrintable(DialogAnswers::shownTexts().first()));
        QTRY_VERIFY(!PrintConfirmDialog::current());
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
        QTRY_VERIFY(!PrintConfirmDialog::current());
        DialogAnswers::clear();
        PrintConfirm::clearScripted();
    }

    void underTheAnnouncement();
    void underThePrintCheck_data();
    void underThePrintCheck();
    void underTheRefusingPrintDialog();
    void laterLeavesItAsked();
};

// At a start the announcement comes up over the login window, and the
// question of the session before with it. 确定 on the announcement closes
// it; the question stays, and is answered.
void TestPrintConfirmWindow::underTheAnnouncement()
{
    runWaiting(fx->addOrders(1));
    loseJob();
    QTRY_VERIFY(openQuestion());
    // The program ends without an answer: the question closes with the
    // session and is put again at the next start.
    QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
    QTRY_VERIFY(!PrintConfirmDialog::current());

    QWidget login;
    login.resize(400, 300);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    QPointer<sys_notification_t> announcement =
        new sys_notification_t(QStringLiteral("系统维护通知"), QStringLiteral("今晚系统维护。"), false,
                               QString(), QStringLiteral("7"), &login);
    announcement->setAttribute(Qt::WA_DeleteOnClose);
    announcement->show();
    QVERIFY(QTest::qWaitForWindowActive(announcement));

    PrintJobWatch::instance()->start(fx->db());
    QTRY_VERIFY(openQuestion());
    PrintConfirmDialog *question = openQuestion();
    QVERIFY(announcement);
    QCOMPARE(announcement->actionButton()->text(), QStringLiteral("确定"));
    click(announcement->actionButton());
    QTRY_VERIFY(!announcement);
    QCOMPARE(openQuestion(), question);
    QCOMPARE(status(), 0);
    answerLine(question);
    if (!QTest::currentTestFailed())
        checkAnswered();
}

void TestPrintConfirmWindow::underThePrintCheck_data()
{
    QTest::addColumn<bool>("checkDone"); // 核对完成 before the answer
    QTest::newRow("打印核对 open") << false;
    QTest::newRow("打印核对 done") << true;
}

// After a run, 打印核对 is open as the run's page opens it (modal for the
// whole program) when the server loses the run's job: the question comes
// over it, is answered while it is open, or stays once 核对完成 closed it.
void TestPrintConfirmWindow::underThePrintCheck()
{
    QFETCH(bool, checkDone);
    runWaiting(fx->addOrders(1));
    PrintHistoryRecord run;
    QVERIFY(fx->db()->loadPrintHistory(QString(), run, true));
    CheckMainWindow mainWindow;
    QWidget page;
    QPointer<QCheckPrintResult> check = new QCheckPrintResult(fx->db(), &mainWindow, &page);
    check->initUi(run, PrintRunPages::historyRunId(fx->db(), 1));
    // As its page ends it at 核对完成.
    connect(check, &QCheckPrintResult::signal_close, check, [check] {
        check->done(QDialog::Accepted);
        check->deleteLater();
    });
    check->setWindowModality(Qt::ApplicationModal); // as its exec() makes it
    check->show();
    QVERIFY(QTest::qWaitForWindowActive(check));

    loseJob();
    QTRY_VERIFY(openQuestion());
    PrintConfirmDialog *question = openQuestion();
    QVERIFY(check && check->isVisible());
    if (checkDone) {
        auto *done = check->findChild<QPushButton *>(QStringLiteral("doneButton"));
        QVERIFY(done);
        click(done);
        QTRY_VERIFY(!check);
        QCOMPARE(openQuestion(), question);
    }
    answerLine(question);
    if (!QTest::currentTestFailed())
        checkAnswered();
    QCOMPARE(bool(check), !checkDone);
    delete check;
}

// The clerk left the question for later and prints the order again: the
// print dialog refuses and asks again; the clerk closes the print dialog,
// and the question stays to be answered.
void TestPrintConfirmWindow::underTheRefusingPrintDialog()
{
    const QList<int> ids = fx->addOrders(1);
    runWaiting(ids);
    loseJob();
    QTRY_VERIFY(openQuestion());
    click(openQuestion()->laterButton());
    QTRY_VERIFY(!PrintConfirmDialog::current());

    const int made = fx->spooler.submittedJobs().size();
    auto again = fx->dialog(ids);
    again->show();
    QVERIFY(QTest::qWaitForWindowActive(again.get()));
    again->onPrintClicked();
    QCOMPARE(fx->spooler.submittedJobs().size(), made);
    QVERIFY2(again->shownTips().join('\n').contains(QStringLiteral("尚待您确认")),
             qPrintable(again->shownTips().join('\n')));
    QTRY_VERIFY(openQuestion());
    PrintConfirmDialog *question = openQuestion();
    again->close();
    again.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(openQuestion(), question);
    answerLine(question);
    if (!QTest::currentTestFailed())
        checkAnswered();
}

// 稍后确认 closes the question without an answer: the order stays unbooked
// and uncounted, and is asked about again at the next start.
void TestPrintConfirmWindow::laterLeavesItAsked()
{
    runWaiting(fx->addOrders(1));
    loseJob();
    QTRY_VERIFY(openQuestion());
    PrintConfirmDialog *question = openQuestion();
    QTest::mouseClick(question->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      question->laterButton()->mapTo(question, question->laterButton()->rect().center()));
    QTRY_VERIFY(!PrintConfirmDialog::current());
    QCOMPARE(PrintJobWatch::instance()->awaitingNumbers(), QStringList{PrintRunFixture::waybill(0)});
    QCOMPARE(status(), 0);
    QCOMPARE(fx->countedKeys(), QStringList());
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());

    QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
    PrintJobWatch::instance()->start(fx->db());
    QTRY_VERIFY(openQuestion());
    answerLine(openQuestion());
    if (!QTest::currentTestFailed())
        checkAnswered();
}

NQP_TEST_MAIN(TestPrintConfirmWindow)
#include "tst_printconfirmwindow.moc"
