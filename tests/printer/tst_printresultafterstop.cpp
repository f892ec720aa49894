// "订单打印结果" after a run that stopped: the order list hands its checked
// orders to the real print dialog, the printer runs out of paper once the
// first batch is through, and the result window tells what happened: no
// order failed to get a waybill, every order handed over with all its mother
// and child labels, the orders printed and those that did not. And after a
// run whose jobs the print queue still holds: the result window and the
// open 打印核对 say what the queue did, and change as it ends the jobs.

#include "PrintRunFixture.h"

#include "platform/DialogAnswers.h"
#include "database/PrintRunPages.h"
#include "print/CheckAllRunner.h"
#include "print/PrintTheDelivery.h"
#include "print/QCheckPrintResult.h"
#include "print/SubmitResult.h"
#include "printer/PrintRunTally.h"

#include <QLabel>
#include <QSqlQueryModel>
#include <QTextDocument>
#include <QTimer>
#include <QTest>

namespace {

FakePrinterStatus::State paperOut()
{
    FakePrinterStatus::State state;
    state.status = SpoolerBits::PRINTER_STATUS_PAPER_OUT;
    return state;
}

QString plain(const QLabel *label)
{
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// Every order ticked as a clerk ticks them, once the page's own marks are
// written, and submitted: the page hands them to its print dialog.
bool submitAllTicked(PrintTheDelivery &page, DatabaseOperator *db)
{
    if (!QTest::qWaitFor([&page] { return page.checkAllRunner()->isSettled(); }, 5000)
        || !db->exec("update order_waybill set select_status = 1"))
        return false;
    page.slot_orderCommitClicked();
    return true;
}

// The print dialog's result once its run's report let it close.
int acceptedResult(PrintBillDialog *dialog)
{
    if (!QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 20000))
        qWarning("the print dialog was not accepted");
    return dialog->result();
}

} // namespace

// The main window's busy overlay, as far as the page calls it by name.
class ResultMainWindow : public QWidget
{
    Q_OBJECT
public slots:
    void slot_startLoading() {}
    void slot_stopLoading() {}
    void slot_startBackground() {}
};

class TestPrintResultAfterStop : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        DialogAnswers::clear();
    }
    void cleanup()
    {
        fx.reset();
        DialogAnswers::clear();
    }

    void stoppedRun_data()
    {
        QTest::addColumn<int>("orders");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("unprintedShown");
        QTest::newRow("stopped after the first batch")
            << 53
            << QStringList{"获取失败单数:0条", "提交打印单数:53条(包含子母件:56条)",
                           "打印成功单数:50条", "未打印单数:3条"}
            << true;
        QTest::newRow("whole run")
            << 50
            << QStringList{"获取失败单数:0条", "提交打印单数:50条(包含子母件:53条)",
                           "打印成功单数:50条", "未打印单数:0条"}
            << false;
    }

    void resultFollowsTheQueue();

    void stoppedRun()
    {
        QFETCH(int, orders);
        QFETCH(QStringList, lines);
        QFETCH(bool, unprintedShown);
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
        // Submitted; the first has two child labels, the second one.
        const QVariantMap common{{"express_type", 15}, {"order_status", "1"}};
        QVariantMap twoChildren = common;
        twoChildren.insert("waybill_sub_no", "KX7900000000001,KX7900000000002");
        QVariantMap oneChild = common;
        oneChild.insert("waybill_sub_no", "KX7900000000003");
        QCOMPARE(fx->addOrders(1, twoChildren).size(), 1);
        QCOMPARE(fx->addOrders(1, oneChild, QStringLiteral("order_waybill"), 1).size(), 1);
        QCOMPARE(fx->addOrders(orders - 2, common, QStringLiteral("order_waybill"), 2).size(),
                 orders - 2);

        ResultMainWindow mainWindow;
        PrintTheDelivery page(fx->db(), &mainWindow);
        // The display options (the page reads them from the display
        // settings): the result window, no print check after the run.
        GlobalData::instance()->showPrintHistory = false;
        GlobalData::instance()->showPrintResult = true;
        int runs = 0;
        page.runPrintDialog = [&](PrintBillDialog *dialog) {
            ++runs;
            // The paper runs out once the first batch is through.
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (fx->batches.size() == 1)
                    fx->spooler.setPrinter(QString::fromLatin1(PrintRunFixture::kPrinter),
                                           paperOut());
            });
            watch.start(0);
            DialogAnswers::queueMessageBox(0); // the printer's own message
            DialogAnswers::queueMessageBox(0); // the orders that did not print
            dialog->onPrintClicked();
            watch.stop();
            return acceptedResult(dialog);
        };
        QVERIFY(submitAllTicked(page, fx->db()));
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 30000);
        SubmitResult *result = page.submitResultDialog();
        QVERIFY(result);
        QVERIFY(result->isVisible());
        QCOMPARE(QStringList({plain(result->failedLabel), plain(result->submittedLabel),
                              plain(result->printedLabel), plain(result->unprintedLabel)}),
                 lines);
        QCOMPARE(!result->unprintedLabel->isHidden(), unprintedShown);
        // Nothing failed to get a waybill: there is nothing to export.
        QVERIFY(!result->exportButton->isEnabled());
        QCOMPARE(fx->scalar("select count(*) from order_waybill where print_status > 0"), 50);
    }
};

void TestPrintResultAfterStop::resultFollowsTheQueue()
{
    // The real layouts: each label a job the queue holds until told.
    ns_print::setPrinterFactory({});
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    FakePrinterStatus::JobOutcome pending;
    pending.info.state = SpoolerJobInfo::State::Pending;
    pending.info.kOctets = 12;
    fx->spooler.setJobOutcomes(QString::fromLatin1(PrintRunFixture::kPrinter), {pending});
    QCOMPARE(fx->addOrders(3, {{"order_status", "1"}}).size(), 3);

    ResultMainWindow mainWindow;
    PrintTheDelivery page(fx->db(), &mainWindow);
    GlobalData::instance()->showPrintHistory = false;
    GlobalData::instance()->showPrintResult = true;
    std::shared_ptr<PrintRunTally> tally;
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        dialog->onPrintClicked();
        tally = dialog->tally();
        return acceptedResult(dialog);
    };
    QVERIFY(submitAllTicked(page, fx->db()));
    QTRY_VERIFY_WITH_TIMEOUT(page.submitResultDialog() && page.submitResultDialog()->isVisible(),
                             30000);
    SubmitResult *result = page.submitResultDialog();
    const auto lines = [result] {
        QStringList shown;
        for (const QLabel *label : {result->failedLabel, result->submittedLabel,
                                    result->printedLabel, result->waitingLabel,
                                    result->unconfirmedLabel, result->unprintedLabel})
            if (!label->isHidden())
                shown << plain(label);
        return shown;
    };
    // Handed over, none printed yet: all three wait in the queue.
    QCOMPARE(lines(), (QStringList{"获取失败单数:0条", "提交打印单数:3条(包含子母件:3条)",
                                   "打印成功单数:0条", "打印队列中等待单数:3条"}));

    // The open 打印核对 of the run: its three labels, what the queue did.
    PrintHistoryRecord run;
    QVERIFY(fx->db()->loadPrintHistory(QString(), run, true));
    QCheckPrintResult check(fx->db(), &mainWindow);
    check.initUi(run, PrintRunPages::historyRunId(fx->db(), 1));
    check.setTally(tally);
    QCOMPARE(check.model()->rowCount(), 3);
    QVERIFY(check.outcomeLabel()->isVisibleTo(&check));
    QCOMPARE(check.outcomeLabel()->text(), QCheckPrintResult::outcomeText(*tally));
    QVERIFY(check.outcomeLabel()->text().contains("打印队列中等待：<b>3</b>单"));

    // The queue prints the first, cancels the second; the third waits on.
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    SpoolerJobInfo cancelled;
    cancelled.state = SpoolerJobInfo::State::Canceled;
    cancelled.kOctets = 12;
    cancelled.reasons = QStringList{"job-canceled-by-user"};
    DialogAnswers::queueMessageBox(0); // what the watch tells, once all ended
    fx->spooler.setJobState(2, cancelled);
    QTRY_COMPARE(lines(), (QStringList{"获取失败单数:0条", "提交打印单数:3条(包含子母件:3条)",
                                       "打印成功单数:1条", "打印队列中等待单数:1条",
                                       "未打印单数:1条"}));
    // Its label left the run's list, and the counts say so.
    QTRY_COMPARE(check.model()->rowCount(), 2);
    QVERIFY(check.summaryLabel()->text().contains("<b style='color:red'>2</b>张面单"));
    QCOMPARE(check.outcomeLabel()->text(), QCheckPrintResult::outcomeText(*tally));
    QVERIFY(check.outcomeLabel()->text().contains("未打印：<b style='color:red'>1</b>单"));

    // The last completes: the window tells two printed, one not.
    fx->spooler.setJobState(3, FakePrinterStatus::takenJob());
    QTRY_COMPARE(lines(), (QStringList{"获取失败单数:0条", "提交打印单数:3条(包含子母件:3条)",
                                       "打印成功单数:2条", "未打印单数:1条"}));
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 0);
    QCOMPARE(fx->scalar("select count(*) from order_waybill where print_status > 0"), 2);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), 2);
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QVERIFY(result->grab().save(dir + QStringLiteral("/printresult-queue.png")));
        check.show();
        QVERIFY(QTest::qWaitForWindowExposed(&check));
        QVERIFY(check.grab().save(dir + QStringLiteral("/printcheck-queue.png")));
    }
}

NQP_TEST_MAIN(TestPrintResultAfterStop)
#include "tst_printresultafterstop.moc"
