// What the program leaves at the print server's subscriptions, on a private
// CUPS scheduler set up anew for each case: a week of runs and starts leaves
// only a few of the program's subscriptions; one its followed jobs still need
// outlives a restart and is ended once they ended; what an earlier run left is
// ended at the next start; another user's or another program's is never
// touched; and a server whose subscriptions other users have used up still
// ends each run by what it reports of each job.

#include "CupsRun.h"
#include "support/BarcodeTools.h"
#include "support/CupsScheduler.h"
#include "support/CupsSubscriptions.h"

#include "platform/Clock.h"
#include "printer/OwnPrintJobs.h"
#include "printer/PrintConfirm.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

using CupsRun::boxTexts;

// The program's clock, moved by the test while the watch's thread reads it.
class SharedClock : public Clock
{
public:
    explicit SharedClock(const QDateTime &start) : m_now(start) {}
    void advanceSecs(qint64 secs)
    {
        QMutexLocker lock(&m_mutex);
        m_now = m_now.addSecs(secs);
    }

protected:
    QDateTime currentDateTime() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_now;
    }

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
};

// A policy under which the server refuses every renewal of a subscription
// (as one that asks for a password the program does not give).
constexpr const char *kNoRenewal = "DefaultPolicy nqp-no-renewal\n"
                                   "<Policy nqp-no-renewal>\n"
                                   "  <Limit Renew-Subscription>\n"
                                   "    Order allow,deny\n"
                                   "    Deny all\n"
                                   "    AuthType Basic\n"
                                   "    Require user nqp-nobody\n"
                                   "  </Limit>\n"
                                   "  <Limit All>\n"
                                   "    Order deny,allow\n"
                                   "  </Limit>\n"
                                   "</Policy>\n";

} // namespace

class TestSubscriptionsCups : public QObject
{
    Q_OBJECT

    CupsScheduler m_scheduler;
    QString m_why = QStringLiteral("not started");
    std::unique_ptr<PrintRunFixture> fx;
    std::unique_ptr<SteppedQueue> m_queue;

    int scalar(const QString &sql, bool system = false) { return fx->scalar(sql, system); }
    int status(int order)
    {
        return scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                          .arg(PrintRunFixture::waybill(order)));
    }
    QStringList countedKeys() { return fx->countedKeys(); }
    QString cups(const QString &program, const QStringList &arguments)
    {
        return m_scheduler.command(program, arguments);
    }
    bool startAnew(const QByteArray &settings)
    {
        m_scheduler.setSettings(settings);
        QString why = m_scheduler.startAnew();
        OwnPrintJobs::forgetSubscriptions();
        for (const char *queue : {"nqp_plain", "nqp_labels"}) {
            if (why.isEmpty())
                why = m_scheduler.addQueue(QString::fromLatin1(queue));
        }
        // Its backend cancels every second job and prints the others.
        if (why.isEmpty())
            why = m_scheduler.addCountingQueue("nqp_cancels", 2, 5);
        if (!why.isEmpty())
            qWarning("%s", qPrintable(why));
        return why.isEmpty();
    }
    // A run of `count` orders from order `from` on the queue, ended; the
    // queue stopped before its first job when `stopped`.
    bool run(int from, int count, const QString &queue, bool stopped = false)
    {
        m_queue->beforeJob = [this, queue, stopped](int) {
            if (stopped)
                cups("/usr/sbin/cupsdisable", {queue});
        };
        auto dialog = fx->dialog(fx->addOrders(count, {}, QStringLiteral("order_waybill"), from));
        if (!QTest::qWaitFor([&] { return dialog->printerCombo()->findText(queue) >= 0; },
                             kCupsWaitMs))
            return false;
        dialog->printerCombo()->setCurrentText(queue);
        if (dialog->printerCombo()->currentText() != queue)
            return false;
        dialog->onPrintClicked();
        return QTest::qWaitFor([&] { return dialog->result() == QDialog::Accepted; }, kCupsWaitMs);
    }
    // The program ends, and starts again (a new process) with the watch.
    void restart()
    {
        QVERIFY(PrintJobWatch::instance()->stopAndWait(kCupsWaitMs));
        OwnPrintJobs::forgetSubscriptions();
        PrintJobWatch::instance()->start(fx->db());
    }
    // The subscriptions the scheduler holds that the program made for the
    // test's user file.
    QList<int> ours()
    {
        QVector<CupsSubscriptions::Listed> list;
        CupsSubscriptions::all(&list);
        QList<int> ids;
        for (const CupsSubscriptions::Listed &one : list)
            if (OwnPrintJobs::isOwnMark(one.mark, fx->db()->userDatabase().databaseName()))
                ids << one.id;
        return ids;
    }
    QString listing()
    {
        QVector<CupsSubscriptions::Listed> list;
        CupsSubscriptions::all(&list);
        QStringList lines;
        for (const CupsSubscriptions::Listed &one : list)
            lines << QStringLiteral("%1 %2 %3").arg(one.id).arg(one.user, QString::fromLatin1(one.mark));
        return lines.join(QStringLiteral("; "));
    }
    // Held by others: another user's (of the whole server and of a printer),
    // this user's of another program, and this program's of another clerk's
    // file on this computer.
    QList<int> othersSubscribe()
    {
        QList<int> ids;
        ids << CupsSubscriptions::make(QStringLiteral("zhaolei"), {}, {})
            << CupsSubscriptions::make(QStringLiteral("zhaolei"), QStringLiteral("nqp_plain"),
                                       QByteArrayLiteral("nqp-jobends"))
            << CupsSubscriptions::make(QString::fromUtf8(cupsUser()), QStringLiteral("nqp_labels"),
                                       QByteArrayLiteral("report-tool 1"));
        OwnPrintJobs::serveFile(QStringLiteral("/tmp/another-clerk/user.db"));
        bool silent = false;
        ids << OwnPrintJobs::endSubscription(m_queue.get(), QStringLiteral("nqp_plain"), &silent);
        OwnPrintJobs::serveFile(fx->db()->userDatabase().databaseName());
        OwnPrintJobs::forgetSubscriptions();
        return ids;
    }
    void settledAll()
    {
        QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount() == 0,
                                  qPrintable(QString::fromLocal8Bit(BarcodeTools::run(
                                      "tail", {"-20", m_scheduler.path("log/error_log")}))),
                                  kCupsWaitMs);
    }

private slots:
    void initTestCase() { m_why = m_scheduler.start(); }
    void cleanupTestCase() { m_scheduler.stop(); }
    void init()
    {
        if (!m_why.isEmpty())
            QSKIP(qPrintable(m_why));
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        m_queue = std::make_unique<SteppedQueue>();
        CupsRun::printOn(m_queue.get());
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    }
    void cleanup()
    {
        Clock::install(nullptr);
        fx.reset();
        CupsRun::release();
        m_queue.reset();
    }

    void fewAfterAWeekOfRuns();
    void neededOverARestartThenEnded();
    void serverAtItsLimit();
    void numbersHandedOutAgain();
    void renewedAfterADay();
    void renewalRefused();
};

// A start every morning for five days, two runs a day on two printers, the
// program closed every evening: at no time does the server hold more than one
// of the program's subscriptions per printer, the next start ends what the
// last one left, and every label is booked and counted once. The others'
// subscriptions stay as they were.
void TestSubscriptionsCups::fewAfterAWeekOfRuns()
{
    QVERIFY(startAnew(""));
    const QList<int> others = othersSubscribe();
    QVERIFY(!others.contains(0));
    QStringList counted;
    for (int day = 0; day < 5; ++day) {
        if (day > 0)
            restart();
        QVERIFY(run(4 * day, 2, QStringLiteral("nqp_plain")));
        QVERIFY(run(4 * day + 2, 2, QStringLiteral("nqp_labels")));
        settledAll();
        for (int i = 4 * day; i < 4 * day + 4; ++i)
            counted << QStringLiteral("S%1").arg(i);
        // Both printers' jobs of the day were made under one each.
        QList<int> all = CupsSubscriptions::ids();
        for (int id : others)
            QVERIFY2(all.removeOne(id), qPrintable(QString::number(id)));
        QVERIFY2(all.size() <= 2, qPrintable(QStringLiteral("day %1: %2 held").arg(day).arg(all.size())));
    }
    restart();
    QTRY_COMPARE_WITH_TIMEOUT(ours(), QList<int>(), kCupsWaitMs);
    QList<int> all = CupsSubscriptions::ids();
    std::sort(all.begin(), all.end());
    QCOMPARE(all, others);
    counted.sort();
    // The watch writes a label's count on its own thread as it settles the
    // job: the count is waited for, not read once.
    QTRY_COMPARE_WITH_TIMEOUT(countedKeys(), counted, kCupsWaitMs);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(status(i), 1);
    QCOMPARE(boxTexts(), QStringList());
}

// The program closes while its jobs wait in a stopped queue, after a run on
// another printer that ended. At the next start the subscription that run
// left is ended, the one the waiting jobs were made under is kept, and it is
// ended once they printed; the others' are never touched.
void TestSubscriptionsCups::neededOverARestartThenEnded()
{
    QVERIFY(startAnew(""));
    const QList<int> others = othersSubscribe();
    const QString waiting = QStringLiteral("nqp_plain");
    QVERIFY(run(0, 2, waiting, true));
    QVERIFY(run(2, 1, QStringLiteral("nqp_labels")));
    QTRY_COMPARE_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount(), 2, kCupsWaitMs);
    QCOMPARE(ours().size(), 2);

    restart();
    QTRY_COMPARE_WITH_TIMEOUT(ours().size(), 1, kCupsWaitMs);
    const int asked = m_queue->asked;
    QTRY_VERIFY_WITH_TIMEOUT(m_queue->asked >= asked + 4,
                             kCupsWaitMs); // rounds later: still needed
    QCOMPARE(ours().size(), 1);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 2);

    QCOMPARE(cups("/usr/sbin/cupsenable", {waiting}), QString());
    settledAll();
    QTRY_COMPARE_WITH_TIMEOUT(ours(), QList<int>(), kCupsWaitMs);
    QList<int> all = CupsSubscriptions::ids();
    std::sort(all.begin(), all.end());
    QCOMPARE(all, others);
    QCOMPARE(countedKeys(), (QStringList{"S0", "S1", "S2"}));
    QCOMPARE(boxTexts(), QStringList());
}

// A server that takes three subscriptions, one of them another user's, and
// keeps no ended job: day after day each run is made under a subscription of
// its own and ends by the server's notices (every second job is cancelled by
// the printer). Then, on a server whose subscriptions other users used up and
// that keeps its ended jobs, the run is made without one and ends by what the
// queue lists: nothing is claimed that the server did not report.
void TestSubscriptionsCups::serverAtItsLimit()
{
    QVERIFY(startAnew("MaxSubscriptions 3\nPreserveJobHistory No"));
    QVERIFY(CupsSubscriptions::make(QStringLiteral("zhaolei"), {}, {}) > 0);
    const QString queue = QStringLiteral("nqp_cancels");
    QStringList counted;
    for (int day = 0; day < 3; ++day) {
        if (day > 0)
            restart();
        // (A box told again after the restart is answered as well.)
        DialogAnswers::queueMessageBox(0);
        DialogAnswers::queueMessageBox(0);
        QVERIFY(run(2 * day, 2, queue));
        settledAll();
        QCOMPARE(status(2 * day), 1);
        QCOMPARE(status(2 * day + 1), 0);
        counted << QStringLiteral("S%1").arg(2 * day);
        QCOMPARE(countedKeys(), counted);
        QTRY_VERIFY_WITH_TIMEOUT(
            boxTexts().join('\n').contains(PrintRunFixture::waybill(2 * day + 1)), kCupsWaitMs);
        QVERIFY2(!boxTexts().join('\n').contains(PrintRunFixture::waybill(2 * day)),
                 qPrintable(boxTexts().join('\n')));
    }

    QVERIFY(PrintJobWatch::instance()->stopAndWait(kCupsWaitMs));
    QVERIFY(startAnew("MaxSubscriptions 3"));
    while (CupsSubscriptions::make(QStringLiteral("zhaolei"), queue, {}) > 0) {
    }
    QVERIFY2(CupsSubscriptions::ids().size() == 3, qPrintable(listing()));
    PrintJobWatch::instance()->start(fx->db());
    DialogAnswers::queueMessageBox(0);
    QVERIFY(run(6, 2, queue));
    settledAll();
    QCOMPARE(status(6), 1);
    QCOMPARE(status(7), 0);
    counted << QStringLiteral("S6");
    QCOMPARE(countedKeys(), counted);
    QTRY_VERIFY_WITH_TIMEOUT(boxTexts().join('\n').contains(PrintRunFixture::waybill(7)),
                             kCupsWaitMs);
    QVERIFY2(!boxTexts().join('\n').contains(PrintRunFixture::waybill(6)),
             qPrintable(boxTexts().join('\n')));
    QVERIFY2(!boxTexts().join('\n').contains(QStringLiteral("无法确认")),
             qPrintable(boxTexts().join('\n')));
    QVERIFY2(ours().isEmpty(), qPrintable(listing()));
}

// The server is set up anew while a subscription is held: its numbers begin
// again. The one held is gone, and no notice is read from it, once a new one
// got a number not above it; the number itself is never used again while a
// job may still name it.
void TestSubscriptionsCups::numbersHandedOutAgain()
{
    QVERIFY(startAnew(""));
    bool silent = false;
    const int first = OwnPrintJobs::endSubscription(m_queue.get(), QStringLiteral("nqp_plain"), &silent);
    const int second = OwnPrintJobs::endSubscription(m_queue.get(), QStringLiteral("nqp_labels"), &silent);
    QCOMPARE((QList<int>{first, second}), (QList<int>{1, 2}));
    QVector<SpoolerJobEnd> ends;
    bool gone = true;
    QVERIFY(OwnPrintJobs::readEnds(m_queue.get(), second, &ends, &gone));
    QVERIFY(!gone);

    m_scheduler.setSettings({});
    QCOMPARE(m_scheduler.startAnew(), QString());
    for (const char *queue : {"nqp_plain", "nqp_third"})
        QCOMPARE(m_scheduler.addQueue(QString::fromLatin1(queue)), QString());
    const int made = OwnPrintJobs::endSubscription(m_queue.get(), QStringLiteral("nqp_third"), &silent);
    QCOMPARE(made, 3); // 1 and 2 were handed out again, and ended
    QCOMPARE(CupsSubscriptions::ids(), QList<int>{made});
    for (const int held : {first, second}) {
        QVERIFY(OwnPrintJobs::readEnds(m_queue.get(), held, &ends, &gone));
        QVERIFY(gone);
        QVERIFY(ends.isEmpty());
    }
    QVERIFY(OwnPrintJobs::readEnds(m_queue.get(), made, &ends, &gone));
    QVERIFY(!gone);
    // The printer whose one is gone gets a new one.
    QCOMPARE(OwnPrintJobs::endSubscription(m_queue.get(), QStringLiteral("nqp_plain"), &silent), 4);
}

// A subscription the jobs are made under for more than a day is renewed
// (its week starts again); one the server no longer holds is replaced.
void TestSubscriptionsCups::renewedAfterADay()
{
    QVERIFY(startAnew(""));
    ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    Clock::install(&clock);
    bool silent = false;
    const QString queue = QStringLiteral("nqp_plain");
    const int made = OwnPrintJobs::endSubscription(m_queue.get(), queue, &silent);
    QVERIFY(made > 0);
    clock.advanceSecs(25 * 3600);
    QCOMPARE(OwnPrintJobs::endSubscription(m_queue.get(), queue, &silent), made);
    QCOMPARE(CupsSubscriptions::ids(), QList<int>{made});
    const QString renewed = QString::fromLocal8Bit(
        BarcodeTools::run("grep", {"Renew-Subscription", m_scheduler.path("log/access_log")}));
    QCOMPARE(renewed.count(QStringLiteral("Renew-Subscription")), 1);

    // Its lease ran out meanwhile (here: ended by the server's administrator).
    QVERIFY(m_queue->CupsPrinterStatus::cancelSubscription(made));
    clock.advanceSecs(25 * 3600);
    const int next = OwnPrintJobs::endSubscription(m_queue.get(), queue, &silent);
    Clock::install(nullptr);
    QVERIFY2(next > made, qPrintable(QString::number(next)));
    QCOMPARE(CupsSubscriptions::ids(), QList<int>{next});
    QVector<SpoolerJobEnd> ends;
    bool gone = false;
    QVERIFY(OwnPrintJobs::readEnds(m_queue.get(), made, &ends, &gone));
    QVERIFY(gone);
}

// On a server without job history that refuses every renewal, jobs wait in
// a stopped queue a day and more while the next run's job asks for the
// renewal of the subscription they were made under. The server still holds
// it: the ends of the jobs are read from it once the queue prints them, so
// every label that came out is booked and counted once, and nothing is put
// to the clerk as lost by a restart. The next jobs are made under a new one;
// the refused one is ended once no job needs it.
void TestSubscriptionsCups::renewalRefused()
{
    QVERIFY(startAnew(QByteArray("PreserveJobHistory No\n") + kNoRenewal));
    const QString queue = QStringLiteral("nqp_plain");
    // (A queue of an earlier case keeps the policy it was made under.)
    QCOMPARE(cups("/usr/sbin/lpadmin", {"-p", queue, "-o", "printer-op-policy=nqp-no-renewal"}),
             QString());
    PrintConfirm::clearScripted();
    SharedClock clock(QDateTime::currentDateTime());
    Clock::install(&clock);
    QVERIFY(run(0, 2, queue, true));
    QTRY_COMPARE_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount(), 2, kCupsWaitMs);
    const QList<int> first = ours();
    QCOMPARE(first.size(), 1);

    // They stay held while the queue prints again.
    QCOMPARE(m_queue->made.size(), 2);
    for (const int id : qAsConst(m_queue->made))
        QCOMPARE(cups("/usr/bin/lp", {"-i", QString::number(id), "-H", "hold"}), QString());
    QCOMPARE(cups("/usr/sbin/cupsenable", {queue}), QString());

    clock.advanceSecs(25 * 3600);
    QVERIFY(run(2, 1, queue));
    const QString refused = QString::fromLocal8Bit(
        BarcodeTools::run("grep", {"Renew-Subscription", m_scheduler.path("log/access_log")}));
    QVERIFY2(refused.contains(QStringLiteral(" 401 ")) || refused.contains(QStringLiteral(" 403 ")),
             qPrintable(refused));
    QCOMPARE(ours().size(), 2);

    for (const int id : m_queue->made.mid(0, 2))
        QCOMPARE(cups("/usr/bin/lp", {"-i", QString::number(id), "-H", "resume"}), QString());
    settledAll();
    Clock::install(nullptr);
    QCOMPARE(PrintJobWatch::instance()->awaitingNumbers(), QStringList());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(status(i), 1);
    QCOMPARE(countedKeys(), (QStringList{"S0", "S1", "S2"}));
    QCOMPARE(CupsRun::upload(*fx), (QStringList{"S0", "S1", "S2"}));
    QCOMPARE(CupsRun::upload(*fx), QStringList());
    QCOMPARE(PrintConfirm::shownQuestions(), QStringList());
    for (const QString &box : boxTexts())
        QVERIFY2(!box.contains(QStringLiteral("重新启动")), qPrintable(box));
    // The refused one is ended; the next jobs' one stays.
    QTRY_COMPARE_WITH_TIMEOUT(ours().size(), 1, kCupsWaitMs);
    QVERIFY(!ours().contains(first.first()));
}

NQP_TEST_MAIN(TestSubscriptionsCups)
#include "tst_subscriptionscups.moc"
