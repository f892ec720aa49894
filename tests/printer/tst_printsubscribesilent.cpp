// A print server that does not answer the subscription to its notices of
// job ends asked before a run's first job, on a private CUPS scheduler
// behind a relay of the test's own that loses that one answer: no job is
// made, nothing is booked or counted, and the clerk reads one box in the
// desk's words naming every order of the run as not printed (never as sent
// and waiting for the server). In English the box counts one order and
// several orders each in its own form. The server answering again, the
// same orders print.

#include "CatalogueScope.h"
#include "PrintRunFixture.h"
#include "support/CupsScheduler.h"
#include "support/SchedulerRelay.h"

#include "platform/DialogAnswers.h"
#include "printer/PrintRunTally.h"

#include <QPushButton>
#include <QTest>

#include <cups/ipp.h>

namespace {

// A silent server ends a request after about three seconds.
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 2000;
constexpr const char *kQueue = "nqp_subscribe";

} // namespace

class TestPrintSubscribeSilent : public QObject
{
    Q_OBJECT

    CupsScheduler m_cups;
    std::unique_ptr<SchedulerRelay> m_relay;
    QString m_cupsWhy = QStringLiteral("not started");
    std::unique_ptr<PrintRunFixture> fx;

private slots:
    void initTestCase()
    {
        PrinterStatus::setTimeouts(kConnectMs, kAnswerMs);
        m_cupsWhy = m_cups.start();
        if (!m_cupsWhy.isEmpty())
            return;
        QCOMPARE(m_cups.addQueue(QString::fromLatin1(kQueue)), QString());
        // Every request of this process goes through the relay, from the first.
        m_relay = std::make_unique<SchedulerRelay>(m_cups.socket());
        QCOMPARE(m_relay->start(m_cups.path("relay.sock")), QString());
        qputenv("CUPS_SERVER", m_relay->socket().toUtf8());
    }
    void cleanupTestCase()
    {
        m_relay.reset();
        m_cups.stop();
        PrinterStatus::setTimeouts(0, 0);
    }
    void init()
    {
        if (!m_cupsWhy.isEmpty())
            QSKIP(qPrintable(m_cupsWhy));
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        // The real printer classes and print queue.
        ns_print::setPrinterFactory({});
        PrinterStatus::install(nullptr);
        CPrinter::setAcceptCheck({});
        PrinterCatalogue::install({});
        DialogAnswers::clear();
    }
    void cleanup()
    {
        fx.reset();
        DialogAnswers::clear();
    }

    void subscriptionUnanswered_data();
    void subscriptionUnanswered();
};

void TestPrintSubscribeSilent::subscriptionUnanswered_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("orders");
    QTest::addColumn<bool>("children"); // the first order has two child labels
    QTest::addColumn<QString>("english"); // the whole box, %1 the numbers
    QTest::newRow("中文简体, three orders of one label") << 0 << 3 << false << QString();
    QTest::newRow("中文简体, an order of three labels first") << 0 << 3 << true << QString();
    QTest::newRow("English, one order of three labels")
        << 2 << 1 << true
        << "Printing stopped: The print server did not answer, so no further labels were sent "
           "to the printer.\nThe following 1 order was not printed and remains unprinted; "
           "print it again once the problem is fixed: %1";
    QTest::newRow("English, three orders")
        << 2 << 3 << false
        << "Printing stopped: The print server did not answer, so no further labels were sent "
           "to the printer.\nThe following 3 orders were not printed and remain unprinted; "
           "print them again once the problem is fixed: %1";
}

// The answer to the subscription made before the run's first job is lost:
// the run stops there, having made no job, and tells the clerk once.
void TestPrintSubscribeSilent::subscriptionUnanswered()
{
    QFETCH(int, language);
    QFETCH(int, orders);
    QFETCH(bool, children);
    QFETCH(QString, english);
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    QVariantMap first;
    if (children)
        first.insert("waybill_sub_no", "KX7100000000001,KX7100000000002");
    QList<int> ids = fx->addOrders(1, first);
    ids += fx->addOrders(orders - 1, {}, QStringLiteral("order_waybill"), 1);
    QStringList numbers;
    for (int i = 0; i < orders; ++i)
        numbers << PrintRunFixture::waybill(i);
    auto dialog = fx->dialog(ids);
    QVERIFY(QTest::qWaitFor(
        [&] { return dialog->printerCombo()->findText(QString::fromLatin1(kQueue)) >= 0; },
        20000));
    dialog->printerCombo()->setCurrentText(QString::fromLatin1(kQueue));

    const int subscriptionsBefore = m_relay->requests(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
    const int jobsBefore = m_relay->requests(IPP_OP_CREATE_JOB);
    m_relay->loseAnswers(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS, 1);
    for (int i = 0; i < 3; ++i)
        DialogAnswers::queueMessageBox(0);
    dialog->onPrintClicked();
    QCOMPARE(m_relay->requests(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS), subscriptionsBefore + 1);

    // No job was made, and none is followed or waited for.
    QCOMPARE(m_relay->requests(IPP_OP_CREATE_JOB), jobsBefore);
    QCOMPARE(dialog->awaitingWaybills(), QStringList());
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 0);
    QCOMPARE(dialog->notTakenWaybills(), numbers);
    // Nothing booked, counted or recorded; the orders stay unprinted.
    QCOMPARE(fx->scalar("select sum(print_status) from order_waybill"), 0);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), 0);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 0);
    QCOMPARE(dialog->tally()->numbers(PrintRunTally::Outcome::NotPrinted), numbers);
    QCOMPARE(dialog->tally()->total(), orders);
    QVERIFY(dialog->printButton()->isEnabled());

    // One box, in the desk's words.
    const QStringList boxes = DialogAnswers::shownTexts();
    QCOMPARE(boxes.size(), 1);
    const QString box = boxes.first();
    // The print server's operations stay in the log.
    QVERIFY2(!box.contains(QStringLiteral("Create-")) && !box.contains(QStringLiteral("Subscri")),
             qPrintable(box));
    if (language == 0) {
        QVERIFY2(box.contains(QStringLiteral("打印服务器无应答")), qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("仍为未打印")), qPrintable(box));
        QVERIFY2(!box.contains(QStringLiteral("已发出")) && !box.contains(QStringLiteral("待确认")),
                 qPrintable(box));
        for (const QString &number : numbers)
            QVERIFY2(box.contains(number), qPrintable(box));
    } else {
        QCOMPARE(box, english.arg(numbers.join(QStringLiteral(", "))));
    }

    // The server answers: the same orders print, under a subscription asked
    // anew.
    DialogAnswers::clear();
    dialog->onPrintClicked();
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());
    QCOMPARE(m_relay->requests(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS), subscriptionsBefore + 2);
    QCOMPARE(m_relay->requests(IPP_OP_CREATE_JOB), jobsBefore + orders + (children ? 2 : 0));
    QCOMPARE(fx->scalar("select count(*) from order_waybill where print_status = 1"), orders);
}

NQP_TEST_MAIN(TestPrintSubscribeSilent)
#include "tst_printsubscribesilent.moc"
