// Print runs while another program holds the user's file or SysConfig.db
// (a process of its own with the file's write lock): the window waits
// for the lock no longer than its short wait, neither itself nor through the
// job watch, whose writes wait the busy time-out on its own thread. What the
// file did not take is held and told, and once the file is free it is
// written once: booked once, counted once. Real encrypted files, the real
// label layouts on the fake print queue. The waits are measured as the
// driver counts them (GuiLockWait), the event loop's stalls against the
// same steps with the file free.

#include "CatalogueScope.h"
#include "GuiLockWait.h"
#include "NamedConnection.h"
#include "OtherProgramLock.h"
#include "PrintRunFixture.h"
#include "TestSupport.h"
#include "WaitBounds.h"
#include "support/WatchedSpooler.h"

#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "printer/OwedRunParts.h"
#include "printer/PrintJobWatch.h"
#include "printer/PrintRunPlan.h"
#include "printer/UnbookedPrints.h"
#include "printer/printdata/RouteLabelFetcher.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Another program's hold on a file: its write lock, taken by a process of
// its own (OtherProgramLock; a lock of a connection of this process is the
// program's own, which the window waits for as before), until release().
// A connection of the client's that only watches tells whether one of the
// client's connections waits for the lock.
struct FileHold
{
    FileHold(const QString &name, const QString &path, const QString &key)
        : connection(name, path, key)
    {
        held = connection.keyed && other.hold(path, key);
        if (!held)
            why = other.why();
    }
    ~FileHold() { release(); }
    void release()
    {
        if (held)
            held = !other.release();
    }
    // A connection of the client's waits for the lock now.
    bool waitedFor() const { return connection.driver()->othersWaitForLock(); }

    NamedConnection connection;
    OtherProgramLock other;
    bool held = false;
    QString why;
};

// Prints every label through a job of its own, all taken except the one at
// `at`, whose creation the print server did not answer (job jobId): noted as
// CPrinter notes such a job. The run goes on after it.
class UnansweredPrinter : public ns_print::CBasePrinter
{
public:
    UnansweredPrinter(const QString &name, int at, int jobId)
        : CBasePrinter(name), m_name(name), m_at(at), m_jobId(jobId)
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
        }
    }

private:
    QString m_name;
    int m_at;
    int m_jobId;
};

} // namespace

class TestPrintRunHeldFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;
    qint64 m_idleGapMs = 0;

    int scalar(const QString &sql, bool system = false) { return fx->scalar(sql, system); }
    int status(const QString &waybillNo)
    {
        return scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                          .arg(waybillNo));
    }
    QString printer() const { return QString::fromLatin1(PrintRunFixture::kPrinter); }
    QString userFile() const { return fx->db()->userDatabase().databaseName(); }
    QString systemFile() const { return fx->db()->systemDatabase().databaseName(); }
    // A loaded machine's lateness: from this run's idle event-loop gap, at
    // the start and now.
    qint64 slack() const
    {
        return stallSlackMs(qMax(m_idleGapMs, WaitBounds::idleLoopGapMs(500)));
    }

private slots:
    void initTestCase() { m_idleGapMs = WaitBounds::idleLoopGapMs(); }
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        DialogAnswers::setScripted(true);
        DialogAnswers::clear();
        // The real layouts; every label is a job of the print queue.
        ns_print::setPrinterFactory({});
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    }
    void cleanup()
    {
        QVERIFY(PrintJobWatch::instance()->stopAndWait(4 * int(WaitBounds::kBusyTimeoutMs)));
        UnbookedPrints::instance()->clear();
        fx.reset();
        DialogAnswers::clear();
    }

    // Another program holds the user's file through the run of an order of
    // three labels and a retry of its booking: every label goes to the
    // printer, the window's writes (each job's hand-over, the booking, the
    // retry, the operation record, the usage counts) wait for the lock only
    // the short wait each, and its event loop stands still no longer than
    // for the same steps with the file free. The booking is held and the
    // clerk told why,
    // in the clerk's language. Once the file is free it is booked once, and
    // counted once when its jobs printed.
    void busyUserFileNeverStallsTheWindow_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("busy");
        QTest::addColumn<QString>("held");
        QTest::newRow("简体") << 0 << QStringLiteral("数据文件正在被占用，请稍后重试。")
                            << QStringLiteral("以下1条订单的面单已交给打印机，但未能记为已打印：");
        QTest::newRow("English") << 2
                                 << QStringLiteral("The data file is in use. Try again in a moment.")
                                 << QStringLiteral("The labels of the following 1 order went to "
                                                   "the printer but could not be recorded as "
                                                   "printed: ");
    }

    void busyUserFileNeverStallsTheWindow()
    {
        QFETCH(int, language);
        QFETCH(QString, busy);
        QFETCH(QString, held);
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        // The run's usage counts go to the user's file too.
        fx->db()->attachStatisticalRecorder();
        const QString first = PrintRunFixture::waybill(0);
        const QString second = PrintRunFixture::waybill(1);
        const QList<int> firstIds = fx->addOrders(
            1, {{"waybill_sub_no", QStringLiteral("KX7100000000011,KX7100000000012")}});
        const QList<int> secondIds = fx->addOrders(
            1, {{"waybill_sub_no", QStringLiteral("KX7100000000021,KX7100000000022")}},
            QStringLiteral("order_waybill"), 1);

        // The same steps with the file free.
        GuiStalls free;
        {
            auto dialog = fx->dialog(firstIds);
            free.step([&] { dialog->onPrintClicked(); });
            free.step([&] { QVERIFY(UnbookedPrints::instance()->book(fx->db())); });
        }
        QCOMPARE(fx->spooler.submittedJobs().size(), 3);
        QCOMPARE(status(first), 1);
        QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);
        QCOMPARE(fx->countedKeys(), QStringList{"S0"});

        FileHold hold(QStringLiteral("user-file-holder"), userFile(), fx->db()->databaseKey());
        QVERIFY2(hold.held, qPrintable(hold.why));
        GuiStalls stalls;
        auto dialog = fx->dialog(secondIds);
        DialogAnswers::queueMessageBox(0);
        ClientLogCapture log;
        stalls.step([&] { dialog->onPrintClicked(); });
        // The log names the busy file as the booking's reason, not the disk.
        QVERIFY2(log.contains(QStringLiteral("记录未能写入（数据文件正被其他程序占用），待可写入后补记：")
                              + second),
                 qPrintable(log.all()));
        QVERIFY2(!log.contains(QStringLiteral("磁盘")), qPrintable(log.all()));
        // Every label went; the booking is held, and the clerk told why.
        QCOMPARE(fx->spooler.submittedJobs().size(), 6);
        QCOMPARE(status(second), 0);
        QCOMPARE(UnbookedPrints::instance()->labels(fx->db()), QStringList{second});
        QCOMPARE(DialogAnswers::shownTexts(),
                 QStringList{DatabaseOperator::busyText() + QLatin1Char('\n')
                             + printrun::unbookedMessage({second})});
        const QString told = DialogAnswers::shownTexts().first();
        QVERIFY2(told.startsWith(busy + QLatin1Char('\n') + held + second), qPrintable(told));
        // A retry while the file is still held.
        stalls.step([&] { QVERIFY(!UnbookedPrints::instance()->book(fx->db())); });
        QCOMPARE(status(second), 0);

        // The window waited for the lock only as briefly as it may.
        const qint64 lateness = slack();
        QVERIFY2(stalls.lockWaits() > 0, qPrintable(stalls.describe()));
        QVERIFY2(stalls.lockWaitsWithin(OwedRunParts::kLockWaitMs, lateness),
                 qPrintable(stalls.describe()));
        QVERIFY2(stalls.longestStallMs() <= free.longestStallMs() + lateness,
                 qPrintable(stalls.describe() + QStringLiteral("; free: ") + free.describe()));

        // The file is free: booked once, counted once its jobs printed.
        hold.release();
        QVERIFY(UnbookedPrints::instance()->book(fx->db()));
        QVERIFY(!UnbookedPrints::instance()->isHeld(fx->db()));
        QCOMPARE(status(second), 1);
        QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);
        QCOMPARE(fx->countedKeys(), (QStringList{"S0", "S1"}));
        QVERIFY(UnbookedPrints::instance()->book(fx->db()));
        QCOMPARE(status(second), 1);
        QCOMPARE(scalar("select sum(print_counts) from tb_job_print_counts"), 2);
        // Each run in the record once, with its three labels.
        QCOMPARE(scalar("select count(*) from print_history_table", true), 2);
        QCOMPARE(scalar("select sum(waybill_counts) from print_history_table", true), 6);
        QCOMPARE(scalar("select count(*) from print_check_table", true), 6);
    }

    // Another program holds the user's file while the route data of a run's
    // orders comes back (and lets it go before the labels print, or holds
    // it through the run): the file refuses every route row, and every
    // label, children too, carries the route data the gateway returned, its
    // route label and its QR text with the origin, destination and route
    // codes, never the fallbacks of a label without route data.
    void refusedRouteRowsStillReachTheLabels_data()
    {
        QTest::addColumn<bool>("throughTheRun");
        QTest::newRow("held a second, while the route data is stored") << false;
        QTest::newRow("held ten seconds, through the run") << true;
    }

    void refusedRouteRowsStillReachTheLabels()
    {
        QFETCH(bool, throughTheRun);
        const QStringList children{QStringLiteral("KX7100000000011"),
                                   QStringLiteral("KX7100000000012")};
        QList<int> ids = fx->addOrders(1, {{"waybill_sub_no", children.join(QLatin1Char(','))}});
        ids += fx->addOrders(4, {}, QStringLiteral("order_waybill"), 1);
        auto hold = std::make_unique<FileHold>(QStringLiteral("route-file-holder"), userFile(),
                                               fx->db()->databaseKey());
        QVERIFY2(hold->held, qPrintable(hold->why));
        int routeRowsAtPrint = -1;
        ns_print::setPrinterFactory([&](const QString &name, int type) -> ns_print::CBasePrinter * {
            routeRowsAtPrint = scalar("select count(*) from order_waybill_route");
            if (!throughTheRun)
                hold->release();
            return new RecordingPrinter(name, type, &fx->batches, fx->failing);
        });
        auto dialog = fx->dialog(ids);
        if (throughTheRun)
            DialogAnswers::queueMessageBox(0); // the bookings held
        dialog->onPrintClicked();
        // The file took none of the route rows.
        QCOMPARE(routeRowsAtPrint, 0);
        QCOMPARE(fx->batches.size(), 1);
        const QList<PrintRecord> labels = fx->batches.first().records;
        QCOMPARE(labels.size(), 7);
        hold->release();
        if (throughTheRun)
            QVERIFY(UnbookedPrints::instance()->book(fx->db()));
        QCOMPARE(scalar("select count(*) from order_waybill where print_status = 1"), 5);

        // What the gateway returns for them, stored now that the file is free.
        HttpCommObject http;
        http.setTimeout(10000);
        RouteLabelFetcher fetcher(fx->db(), &http, QStringLiteral("order_waybill"));
        QCOMPARE(fetcher.ensureRouteInfo(ids), RouteLabelFetcher::Outcome::Finished);
        QCOMPARE(scalar("select count(*) from order_waybill_route"), 7);
        const QChar comma(0xFF0C);
        for (const PrintRecord &label : labels) {
            const QString number = QString(label.waybillNo).remove(QLatin1Char(' '));
            const QVariantList route = fx->db()->loadRouteLabel(number);
            QVERIFY2(route.size() >= 33, qPrintable(number));
            const QString routeLabel = route.at(2).toString();
            // A child's QR text names the child where the order's names the order.
            QString qr = route.at(6).toString();
            if (number != PrintRunFixture::waybill(0) && children.contains(number))
                qr.replace(PrintRunFixture::waybill(0), number);
            QVERIFY2(routeLabel.contains(QStringLiteral("WE-")), qPrintable(routeLabel));
            QCOMPARE(label.destRouteLabel, routeLabel);
            QCOMPARE(label.twoDimensionCode, qr);
            QCOMPARE(label.proCode, route.at(1).toString());
            QCOMPARE(label.destCityCode, route.at(14).toString());
            // Origin, destination and route codes, then the label's number.
            const QStringList parts = qr.mid(5).split(comma);
            QVERIFY2(parts.size() > 4 && !parts.at(0).isEmpty() && !parts.at(1).isEmpty()
                         && !parts.at(2).isEmpty() && parts.at(4) == number,
                     qPrintable(qr));
        }
    }

    // Another program holds SysConfig.db through a run whose second order's
    // job the print server did not answer. The run's box does not wait for
    // the job watch's first look, which waits for the file's lock itself:
    // it comes before the watch's wait ends, the window having waited for
    // the lock only its short wait for each part of the record. Once the file
    // is free the record is written, and the order waiting for its job
    // settles when the job printed.
    void runBoxDoesNotWaitForTheWatch()
    {
        ns_print::setPrinterFactory([](const QString &name, int) -> ns_print::CBasePrinter * {
            return new UnansweredPrinter(name, 1, 7);
        });
        const int head = UnansweredPrinter::jobOf(0);
        fx->spooler.nameJob(head, printer(), QStringLiteral("nqp-test-0"));
        fx->spooler.nameJob(7, printer(), QStringLiteral("nqp-test-1"));
        fx->spooler.setJobState(head, FakePrinterStatus::takenJob());
        fx->spooler.setJobState(7, WatchedSpooler::jobIn(SpoolerJobInfo::State::Processing));
        const QString waiting = PrintRunFixture::waybill(1);
        auto dialog = fx->dialog(fx->addOrders(3));

        FileHold hold(QStringLiteral("run-file-holder"), systemFile(), fx->db()->databaseKey());
        QVERIFY2(hold.held, qPrintable(hold.why));
        GuiStalls stalls;
        DialogAnswers::queueMessageBox(0); // the record kept for later
        DialogAnswers::queueMessageBox(0); // the run's stop
        const qint64 watchWaitBefore = otherThreadsLockWaitMs();
        stalls.step([&] { dialog->onPrintClicked(); });
        // Told before the watch's write of the owed record (from the first
        // order's booking on) has waited out its busy time-out: the window
        // did not wait for it.
        const qint64 watchWaited = otherThreadsLockWaitMs() - watchWaitBefore;
        QVERIFY2(watchWaited < WaitBounds::kBusyTimeoutMs,
                 qPrintable(QString::number(watchWaited)));
        QCOMPARE(DialogAnswers::shownTexts().size(), 2);
        const QString runBox = DialogAnswers::shownTexts().last();
        QVERIFY2(runBox.contains(printrun::awaitingMessage({waiting})), qPrintable(runBox));
        QVERIFY2(stalls.lockWaitsWithin(OwedRunParts::kLockWaitMs, slack()),
                 qPrintable(stalls.describe()));

        DialogAnswers::queueMessageBox(0); // the watch's: the order printed after all
        hold.release();
        fx->spooler.setJobState(7, FakePrinterStatus::takenJob());
        QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 0);
        QTRY_COMPARE(scalar("select count(*) from run_owed"), 0);
        QCOMPARE(status(waiting), 1);
        QCOMPARE(fx->countedKeys(), (QStringList{"S0", "S1"}));
        QCOMPARE(scalar("select count(*) from print_history_table", true), 1);
        QCOMPARE(scalar("select waybill_counts from print_history_table", true), 2);
    }

    // The job watch's round waits for a file another program holds (its
    // write of a part of a run's record owed to SysConfig.db, or the drop of
    // it from the user's file): the window's wait for the watch's look ends
    // once the watch has waited for the lock the window's short wait, while
    // the watch still waits. Once the file is free the part is written once.
    void lookDoesNotWaitForALockedRound_data()
    {
        QTest::addColumn<bool>("userFileHeld"); // else SysConfig.db
        QTest::newRow("SysConfig.db held") << false;
        QTest::newRow("user's file held") << true;
    }

    void lookDoesNotWaitForALockedRound()
    {
        QFETCH(bool, userFileHeld);
        PrintHistoryRecord counts;
        counts.printTime = QStringLiteral("2026-12-12 09:30:00");
        counts.motherWaybillCounts = QStringLiteral("1");
        const OwedRunPart part =
            OwedRunParts::make(OwedRunParts::newGroup(), 0, QStringLiteral("tester"), counts, {});
        QVERIFY(OwedRunParts::keep(fx->db()->userDatabase(), part));

        FileHold hold(QStringLiteral("file-holder"), userFileHeld ? userFile() : systemFile(),
                      fx->db()->databaseKey());
        QVERIFY2(hold.held, qPrintable(hold.why));
        PrintJobWatch::instance()->start(fx->db());
        QTRY_VERIFY(hold.waitedFor());

        const qint64 watchWaitBefore = otherThreadsLockWaitMs();
        // The window notices the watch's wait as soon as it runs: the time it
        // ran or waited for a processor meanwhile (a loaded machine, the
        // sanitizers) may come on top, a wait of its own may not.
        qint64 onCpuBefore = 0, waitingBefore = 0;
        const bool runKnown = threadRunNs(&onCpuBefore, &waitingBefore);
        GuiStalls stalls;
        stalls.step([&] { PrintJobWatch::instance()->awaitLook(userFile()); });
        const qint64 waitedThrough = otherThreadsLockWaitMs() - watchWaitBefore;
        qint64 onCpu = 0, waiting = 0;
        const qint64 ranMs = runKnown && threadRunNs(&onCpu, &waiting)
                                 ? (onCpu - onCpuBefore + waiting - waitingBefore) / 1000000
                                 : 0;
        QVERIFY(hold.waitedFor());
        QVERIFY2(waitedThrough <= OwedRunParts::kLockWaitMs + slack() + ranMs,
                 qPrintable(QStringLiteral("%1 (ran %2 ms)").arg(waitedThrough).arg(ranMs)));
        QCOMPARE(stalls.lockWaits(), quint64(0));

        hold.release();
        QTRY_COMPARE(scalar("select count(*) from run_owed"), 0);
        QCOMPARE(scalar("select count(*) from print_history_table", true), 1);
        QCOMPARE(scalar("select mother_waybill_counts from print_history_table", true), 1);
    }
};

NQP_TEST_MAIN(TestPrintRunHeldFiles)
#include "tst_printrunheldfiles.moc"
