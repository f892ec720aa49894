// "订单打印结果" after a run that stopped: the order list hands its checked
// orders to the real print dialog, the printer runs out of paper once the
// first batch is through, and the result window tells what happened: no
// order failed to get a waybill, every order handed over with all its mother
// and child labels, the orders printed and those that did not.

#include "PrintRunFixture.h"

#include "platform/DialogAnswers.h"
#include "print/CheckAllRunner.h"
#include "print/PrintTheDelivery.h"
#include "print/SubmitResult.h"

#include <QLabel>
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
            if (!QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 20000))
                qWarning("the print dialog was not accepted");
            return dialog->result();
        };
        // Ticked as a clerk ticks them, once the page's own marks are written.
        QTRY_VERIFY(page.checkAllRunner()->isSettled());
        QVERIFY(fx->db()->exec("update order_waybill set select_status = 1"));
        page.slot_orderCommitClicked();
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

NQP_TEST_MAIN(TestPrintResultAfterStop)
#include "tst_printresultafterstop.moc"
