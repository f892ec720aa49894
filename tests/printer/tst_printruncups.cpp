// Print runs of the print dialog through the queues of a private CUPS
// scheduler whose backend writes PDF: a sign-back order with two children
// comes out as four label jobs, and a paused or a rejecting queue stops the
// run at the printer check with the dialog's tips.

#include "LabelFixture.h"
#include "PrintRunFixture.h"
#include "support/CupsScheduler.h"

#include "platform/PrinterStatusCups.h"

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

// The scheduler and its three queues are started once and shared by the tests, while each test
// gets a fresh fixture with its own data. init() then puts the real printer classes in force, so a
// print goes from the dialog through a real queue to a file in the scheduler's output folder. If
// the scheduler does not start, its reason is kept and the tests skip with it. One test follows
// labels to that folder and reads their barcodes back; the other stops before anything is booked.
class TestPrintRunCups : public QObject
{
    Q_OBJECT

    CupsScheduler m_cups;
    // Empty means that the scheduler runs. It starts filled, so that init() skips unless start()
    // has reported success.
    QString m_cupsWhy = QStringLiteral("not started");
    std::unique_ptr<PrintRunFixture> fx;

    // The fixture with the real printer classes, print queue and catalogue.
    void realPrinting()
    {
        // Empty values take the overrides away. This has to follow the making of the fixture, so
        // that nothing it installs stays in force.
        ns_print::setPrinterFactory({});
        PrinterStatus::install(nullptr);
        CPrinter::setAcceptCheck({});
        PrinterCatalogue::install({});
    }

private slots:
    void initTestCase()
    {
        m_cupsWhy = m_cups.start();
        // Returning here is not a failure: init() turns the reason into a skip of each test.
        if (!m_cupsWhy.isEmpty())
            return;
        for (const char *queue : {"nqp_run", "nqp_paused", "nqp_rejecting"})
            QCOMPARE(m_cups.addQueue(QString::fromLatin1(queue)), QString());
        // The two states differ in CUPS: a disabled queue still accepts jobs but does not print
        // them, while a rejecting queue refuses new jobs.
        QCOMPARE(m_cups.command("/usr/sbin/cupsdisable", {"nqp_paused"}), QString());
        QCOMPARE(m_cups.command("/usr/sbin/cupsreject", {"nqp_rejecting"}), QString());
    }
    void cleanupTestCase() { m_cups.stop(); }
    void init()
    {
        if (!m_cupsWhy.isEmpty())
            QSKIP(qPrintable(m_cupsWhy));
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        realPrinting();
    }
    void cleanup() { fx.reset(); }

    void signBackOrderGivesFourPdfs();
    void queueNotReady_data();
    void queueNotReady();
};

void TestPrintRunCups::signBackOrderGivesFourPdfs()
{
    // Asked only here, since the runs of queueNotReady() stop before a job needs the backend.
    if (!m_cups.writesPdf())
        QSKIP(qPrintable(m_cups.whyNoPdf()));
    for (const char *program : {"/usr/bin/pdfinfo", "/usr/bin/pdftoppm", "/usr/bin/zbarimg"}) {
        if (const QString why = BarcodeTools::missing(QString::fromLatin1(program)); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    // In order: the sign-back number, the order's own number and its two children, which makes 1 +
    // 1 + 2 = 4 labels.
    const QStringList numbers{"KX7900000000001", PrintRunFixture::waybill(0), "KX7100000000001",
                              "KX7100000000002"};
    const QList<int> ids =
        fx->addOrders(1, {{"is_return_receipt", 1},
                          {"return_tracking_no", numbers.at(0)},
                          {"waybill_sub_no", numbers.at(2) + "," + numbers.at(3)}});
    auto dialog = fx->dialog(ids);
    // The list comes when the print server answers.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->printerCombo()->findText("nqp_run") >= 0, kCupsWaitMs);
    dialog->printerCombo()->setCurrentText("nqp_run");
    // A combo box that cannot be edited ignores a text it does not list, so this proves that the
    // run goes to the queue meant.
    QCOMPARE(dialog->printerCombo()->currentText(), QStringLiteral("nqp_run"));
    dialog->onPrintClicked();
    QCOMPARE(dialog->printerName(), QStringLiteral("nqp_run"));
    QCOMPARE(dialog->counters.labelsTotal, 4);
    QCOMPARE(dialog->counters.labelsPrinted, 4);
    QCOMPARE(dialog->counters.signBackPrinted, 1);
    QCOMPARE(dialog->counters.childPrinted, 2);
    QCOMPARE(fx->scalar("select print_status from order_waybill"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kCupsWaitMs);

    const QDir out(m_cups.outputFolder());
    CupsPrinterStatus queue;
    // Both conditions count: a file may be there while its job is still being written, and an
    // empty queue alone does not show that four files came out. A failed open just means another
    // try until the time-out.
    auto finished = [&] {
        SpoolerHandle handle = 0;
        if (!queue.open(QStringLiteral("nqp_run"), &handle))
            return false;
        QVector<quint32> jobs;
        const bool idle = queue.jobStatuses(handle, 0, 10, &jobs) && jobs.isEmpty();
        queue.close(handle);
        return idle && out.entryList({QStringLiteral("*.pdf")}, QDir::Files).size() == 4;
    };
    QVERIFY2(QTest::qWaitFor(finished, kCupsWaitMs),
             qPrintable(QString::fromLocal8Bit(
                 BarcodeTools::run("tail", {"-20", m_cups.path("log/error_log")}))));

    // Collected over all files, because the order of file names does not tell which label a file
    // holds.
    QStringList decoded;
    for (const QString &name : out.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        QString error;
        const QString info = QString::fromLocal8Bit(
            BarcodeTools::run("/usr/bin/pdfinfo", {out.filePath(name)}, &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The word boundary makes "Pages: 1" match but not "Pages: 12".
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
        // The queue's printer prints at its driver's default resolution.
        const QList<QImage> pages =
            pdfPages(out.filePath(name), fx->data.app.file("pages"), &error,
                     int(CupsPrinterStatus().dotsPerInch(QStringLiteral("nqp_run"))));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Checked before first(), which must not be called on an empty list.
        QCOMPARE(pages.size(), 1);
        for (const QByteArray &symbol : BarcodeTools::zbarDecode(pages.first(), "code128"))
            decoded << QString::fromLatin1(symbol).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Each label's own number is on its page.
    for (const QString &number : numbers)
        QVERIFY2(decoded.contains(number), qPrintable(decoded.join(',')));
}

void TestPrintRunCups::queueNotReady_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QStringList>("tips");
    const QString failed = QStringLiteral("连接打印机失败， 请检查打印机是否正常工作!");
    QTest::newRow("paused") << "nqp_paused"
                            << "[打印机操作] 获取打印机失败，状态： PRINTER_STATUS_PAUSED"
                            << QStringList{failed};
    QTest::newRow("rejecting") << "nqp_rejecting" << "[打印机操作] 打印机处于离线状态！"
                               << QStringList{"打印机脱机状态, 请检查后重试!!"};
}

// Both rows use the same steps and differ in the reason logged and the tip shown; the general
// failure line is logged for both.
void TestPrintRunCups::queueNotReady()
{
    QFETCH(QString, queue);
    QFETCH(QString, logLine);
    QFETCH(QStringList, tips);
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    auto dialog = fx->dialog(fx->addOrders(2));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->printerCombo()->findText(queue) >= 0, kCupsWaitMs);
    dialog->printerCombo()->setCurrentText(queue);
    QCOMPARE(dialog->printerCombo()->currentText(), queue);
    ClientLogCapture log;
    dialog->onPrintClicked();
    QVERIFY2(log.contains(logLine), qPrintable(log.all()));
    QVERIFY(log.contains(QStringLiteral("[打印机操作] 连接打印机失败！")));
    QCOMPARE(dialog->shownTips(), tips);
    // The dialog stays usable, so the clerk can choose another queue and print again.
    QVERIFY(dialog->printButton()->isEnabled());
    // A sum of 0 over the two orders means that neither was marked printed.
    QCOMPARE(fx->scalar("select sum(print_status) from order_waybill"), 0);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 0);
}

NQP_TEST_MAIN(TestPrintRunCups)
#include "tst_printruncups.moc"
