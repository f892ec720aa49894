// Print runs on a full disk: the user's file refuses the booking of a label
// that has come out of the printer. Real encrypted files under a layer that
// refuses writes past a budget as a full disk does (SQLite itself rolls the
// transaction back), and a print queue that takes labels one by one.

#include "CatalogueScope.h"
#include "DiskBudget.h"
#include "GuiLockWait.h"
#include "OtherProgramLock.h"
#include "PrintRunFixture.h"
#include "TestSupport.h"
#include "WaitBounds.h"

#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "printer/OwedRunParts.h"
#include "printer/PrintJobWatch.h"
#include "printer/PrintRunPlan.h"
#include "printer/UnbookedPrints.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A print queue as the layouts feed it: before every label but the first it
// asks whether to go on (betweenLabels), then prints the label and records
// its result. The numbers that came out, in order.
class QueuePrinter : public ns_print::CBasePrinter
{
public:
    QueuePrinter(const QString &name, QStringList *out, std::function<void()> afterLabels)
        : CBasePrinter(name), m_out(out), m_afterLabels(std::move(afterLabels))
    {
    }
    void print(QList<PrintRecord> &records, bool) override
    {
        for (int i = 0; i < records.size(); ++i) {
            if (i > 0 && !betweenLabels())
                break;
            const PrintRecord &r = records.at(i);
            *m_out << QString(r.waybillNo).remove(QLatin1Char(' '));
            recordPrintResult(printKind(r), true, r.waybillNo);
        }
        if (m_afterLabels)
            m_afterLabels();
    }

private:
    QStringList *m_out;
    std::function<void()> m_afterLabels; // once the batch's labels came out
};

} // namespace

class TestPrintRunBookings : public QObject
{
    Q_OBJECT

    ManualClock m_clock{QDateTime(QDate(2026, 12, 12), QTime(9, 30))};
    std::unique_ptr<PrintRunFixture> fx;
    QStringList m_out; // labels that came out of the printer
    std::function<void()> m_afterLabels; // see QueuePrinter

    int scalar(const QString &sql, bool system = false) { return fx->scalar(sql, system); }
    QString m_table = QStringLiteral("order_waybill");
    int printStatus(const QString &waybillNo)
    {
        return scalar(QStringLiteral("select print_status from %1 where waybill_no = '%2'")
                          .arg(m_table, waybillNo));
    }

    // SysConfig.db refuses writes: its disk full (the user's file's log
    // long and started again, so that its bookings need no room), or its
    // write lock held by another program (holder).
    void refuseRunFile(bool full, std::unique_ptr<OtherProgramLock> &holder)
    {
        if (full) {
            QSqlQuery pad(fx->db()->userDatabase());
            QVERIFY(pad.exec("create table pad (x)"));
            QVERIFY(pad.exec("insert into pad values (randomblob(1000000))"));
            QVERIFY(pad.exec("drop table pad"));
            QVERIFY(pad.exec("pragma wal_checkpoint(restart)") && pad.next());
            QCOMPARE(pad.value(0).toInt(), 0);
            pad.finish();
            QSqlQuery query(fx->db()->systemDatabase());
            QVERIFY(query.exec("pragma wal_checkpoint(truncate)") && query.next());
            QCOMPARE(query.value(0).toInt(), 0);
            query.finish();
            DiskBudget::limitTo(0);
            return;
        }
        holder = std::make_unique<OtherProgramLock>();
        QVERIFY2(holder->hold(fx->db()->systemDatabase().databaseName(), fx->db()->databaseKey()),
                 qPrintable(holder->why()));
    }

    // The run of `labels` orders is in 打印历史 once, with a 打印核对 line
    // for each label.
    void runRecordedOnce(int labels)
    {
        QCOMPARE(scalar("select count(*) from print_history_table", true), 1);
        QCOMPARE(scalar("select waybill_counts from print_history_table", true), labels);
        QCOMPARE(scalar("select count(*) from print_check_table", true), labels);
        QCOMPARE(scalar("select count(*) from print_check_table where run_id = (select run_id "
                        "from print_history_table)",
                        true),
                 labels);
    }

private slots:
    void initTestCase()
    {
        // Before any file opens: every connection goes through it.
        DiskBudget::install();
        Clock::install(&m_clock);
    }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        m_clock.set(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        m_out.clear();
        m_afterLabels = {};
        ns_print::setPrinterFactory([this](const QString &name, int) -> ns_print::CBasePrinter * {
            return new QueuePrinter(name, &m_out, m_afterLabels);
        });
        DialogAnswers::setScripted(true);
        DialogAnswers::clear();
    }
    void cleanup()
    {
        DiskBudget::lift();
        QVERIFY(PrintJobWatch::instance()->stopAndWait(4 * int(WaitBounds::kBusyTimeoutMs)));
        UnbookedPrints::instance()->clear();
        DialogAnswers::clear();
        fx.reset();
    }

    // A run of 400 labels meets a full disk. The label whose booking the
    // file refuses is the last to come out: the run stops there and says
    // which label came out without being booked; what was booked stays
    // booked. While the disk is full no further run prints. Once there is
    // room, the held label is booked as it was printed (its time, one count
    // for the courier) and the run's record is written: nothing lost,
    // nothing counted twice.
    void fullDiskStopsTheRun_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("orders");
        QTest::addColumn<qint64>("freeBytes");
        QTest::newRow("400 labels, 20 KB free")
            << "order_waybill" << 400 << qint64(20 * 1024);
        QTest::newRow("child reprints, 20 KB free")
            << "tb_child_print" << 200 << qint64(20 * 1024);
        QTest::newRow("60 labels, nothing free") << "order_waybill" << 60 << qint64(0);
    }

    void fullDiskStopsTheRun()
    {
        QFETCH(QString, table);
        QFETCH(int, orders);
        QFETCH(qint64, freeBytes);
        m_table = table;
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
        const QList<int> ids = fx->addOrders(orders, {}, table);
        auto dialog = fx->dialog(ids, table);

        DiskBudget::limitTo(freeBytes);
        DialogAnswers::queueMessageBox(0); // what the run tells
        dialog->onPrintClicked();

        // The run stopped at the label the file refused: only it came out
        // without its booking, and nothing after it.
        QVERIFY(!m_out.isEmpty());
        QVERIFY2(m_out.size() < orders, qPrintable(QString::number(m_out.size())));
        const int booked =
            scalar(QStringLiteral("select count(*) from %1 where print_status = 1").arg(table));
        QCOMPARE(m_out.size(), booked + 1);
        const QString unbooked = m_out.last();
        QCOMPARE(printStatus(unbooked), 0);
        for (int i = 0; i < m_out.size() - 1; ++i)
            QCOMPARE(printStatus(m_out.at(i)), 1);
        QCOMPARE(scalar("select count(*) from tb_job_print_counts"), booked);
        QCOMPARE(UnbookedPrints::instance()->labels(fx->db()), QStringList{unbooked});
        // The clerk was told, with the label.
        const QStringList told = DialogAnswers::shownTexts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(DatabaseOperator::diskFullText()),
                 qPrintable(told.first()));
        QVERIFY2(told.first().contains(printrun::unbookedMessage({unbooked})),
                 qPrintable(told.first()));

        // Still full: the next run prints nothing and says why.
        m_clock.advanceSecs(60);
        auto again = fx->dialog(ids, table);
        DialogAnswers::queueMessageBox(0);
        again->onPrintClicked();
        QCOMPARE(m_out.size(), booked + 1);
        QCOMPARE(DialogAnswers::shownTexts().size(), 2);
        QVERIFY(DialogAnswers::shownTexts().last().contains(unbooked));
        QVERIFY(again->printButton()->isEnabled());

        // Room again: the held label and the run's record are written.
        DiskBudget::lift();
        QVERIFY(UnbookedPrints::instance()->book(fx->db()));
        QVERIFY(!UnbookedPrints::instance()->isHeld(fx->db()));
        QCOMPARE(printStatus(unbooked), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from %1 where print_status > 1").arg(table)),
                 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from %1 where print_status = 1").arg(table)),
                 m_out.size());
        QCOMPARE(scalar("select count(*) from tb_job_print_counts"), m_out.size());
        QCOMPARE(scalar("select sum(print_counts) from tb_job_print_counts"), m_out.size());
        const QString serSeqId = QStringLiteral("S%1").arg(m_out.size() - 1);
        QSqlQuery q(fx->db()->userDatabase());
        QVERIFY(q.exec(QStringLiteral("select print_time from tb_job_print_counts where "
                                      "waybill_no = '%1'")
                           .arg(serSeqId))
                && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("2026-12-12 09:30:00"));
        // One run in the history, with the labels that came out.
        QCOMPARE(scalar("select count(*) from print_history_table", true), 1);
        QCOMPARE(scalar("select waybill_counts from print_history_table", true), m_out.size());
        QCOMPARE(scalar("select count(*) from print_check_table where run_id = (select run_id "
                        "from print_history_table)",
                        true),
                 m_out.size());
        // Booked once: trying again books nothing more.
        QVERIFY(UnbookedPrints::instance()->book(fx->db()));
        QCOMPARE(scalar("select sum(print_counts) from tb_job_print_counts"), m_out.size());
    }

    // Every label is booked while SysConfig.db refuses the run's record:
    // the clerk hears why that file refused it (its full disk, or that the
    // write failed), not the user's file's state, and that the record is
    // kept for later. Once the file takes it, it is written.
    void runRecordRefusedIsToldWhy_data()
    {
        QTest::addColumn<bool>("full"); // else the run's table is missing
        QTest::addColumn<QString>("reason");
        QTest::newRow("SysConfig.db on a full disk") << true << DatabaseOperator::diskFullText();
        QTest::newRow("SysConfig.db refuses otherwise") << false << QStringLiteral("保存打印记录失败。");
    }

    void runRecordRefusedIsToldWhy()
    {
        QFETCH(bool, full);
        QFETCH(QString, reason);
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
        const QList<int> ids = fx->addOrders(3);
        auto dialog = fx->dialog(ids);
        QSqlDatabase system = fx->db()->systemDatabase();
        QSqlQuery query(system);
        if (full) {
            // The run file's log starts empty: the record needs room of its
            // own. The user's file's log is long and starts again from its
            // beginning: its bookings need none.
            QSqlQuery pad(fx->db()->userDatabase());
            QVERIFY(pad.exec("create table pad (x)"));
            QVERIFY(pad.exec("insert into pad values (randomblob(1000000))"));
            QVERIFY(pad.exec("drop table pad"));
            QVERIFY(pad.exec("pragma wal_checkpoint(restart)") && pad.next());
            QCOMPARE(pad.value(0).toInt(), 0);
            pad.finish();
            QVERIFY(query.exec("pragma wal_checkpoint(truncate)") && query.next());
            QCOMPARE(query.value(0).toInt(), 0);
            query.finish();
            DiskBudget::limitTo(0);
        } else {
            QVERIFY(query.exec("alter table print_history_table rename to history_away"));
        }

        DialogAnswers::queueMessageBox(0);
        dialog->onPrintClicked();
        DiskBudget::lift();

        // Every label came out and was booked; only the run's record is held.
        QCOMPARE(m_out.size(), 3);
        QCOMPARE(scalar("select count(*) from order_waybill where print_status = 1"), 3);
        QVERIFY(UnbookedPrints::instance()->labels(fx->db()).isEmpty());
        QVERIFY(UnbookedPrints::instance()->isHeld(fx->db()));
        QCOMPARE(DialogAnswers::shownTexts(), QStringList{reason + "\n本次打印记录将在可写入后补记。"});

        if (!full)
            QVERIFY(query.exec("alter table history_away rename to print_history_table"));
        QVERIFY(UnbookedPrints::instance()->book(fx->db()));
        QCOMPARE(scalar("select count(*) from print_history_table", true), 1);
        QCOMPARE(scalar("select waybill_counts from print_history_table", true), 3);
    }

    // SysConfig.db refuses the run's record (a full disk, or another
    // connection holding its write lock): every label is booked, and what
    // the record owes outlasts the process: at the next start (nothing of
    // the ended process in memory) the run is in 打印历史 and 打印核对 once.
    // The same parts written again (the program ended between the two
    // files' commits) add nothing.
    void owedRecordOutlastsTheProcess_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("SysConfig.db on a full disk") << true;
        QTest::newRow("SysConfig.db held by another connection") << false;
    }

    void owedRecordOutlastsTheProcess()
    {
        QFETCH(bool, full);
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
        const QList<int> ids = fx->addOrders(3);
        auto dialog = fx->dialog(ids);
        std::unique_ptr<OtherProgramLock> holder;
        refuseRunFile(full, holder);
        if (QTest::currentTestFailed())
            return;

        DialogAnswers::queueMessageBox(0);
        dialog->onPrintClicked();
        QCOMPARE(m_out.size(), 3);
        QCOMPARE(scalar("select count(*) from order_waybill where print_status = 1"), 3);
        QCOMPARE(DialogAnswers::shownTexts().size(), 1);

        // The process ends: what it kept in memory ends with it.
        QVERIFY(PrintJobWatch::instance()->stopAndWait(4 * int(WaitBounds::kBusyTimeoutMs)));
        UnbookedPrints::instance()->clear();
        DiskBudget::lift();
        if (holder)
            QVERIFY(holder->release());
        holder.reset();
        QCOMPARE(scalar("select count(*) from print_history_table", true), 0);
        QSqlQuery user(fx->db()->userDatabase());
        QVERIFY(user.exec("create table owed_copy as select * from run_owed"));

        // The next start writes it.
        PrintJobWatch::instance()->start(fx->db());
        QTRY_COMPARE(scalar("select count(*) from run_owed"), 0);
        runRecordedOnce(3);

        // Its parts again, as a program ended after SysConfig.db's commit
        // leaves them: they add nothing.
        QVERIFY(user.exec("insert into run_owed select * from owed_copy"));
        QVERIFY(scalar("select count(*) from run_owed") > 0);
        QVERIFY(UnbookedPrints::instance()->book(fx->db()));
        QCOMPARE(scalar("select count(*) from run_owed"), 0);
        runRecordedOnce(3);
    }

    // Another connection holds SysConfig.db's write lock through a run, two
    // retries and a second run: the window waits for the lock only its short
    // wait for each write, and its event loop stands still no longer than
    // for the same steps with the file free (GuiStalls); the second run,
    // held back, prints nothing and says so and why, in the clerk's
    // language. Once the lock is gone the first run's record is written.
    void busyRunFileNeverStallsTheWindow_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("heldBack");
        QTest::newRow("简体") << 0
                            << QStringLiteral("本次未打印任何面单：之前打印的记录尚未写入，写入前不能再打印。");
        QTest::newRow("English")
            << 2
            << QStringLiteral("Nothing was printed: the record of an earlier print run has not "
                              "been saved yet, and nothing prints until it is.");
    }

    void busyRunFileNeverStallsTheWindow()
    {
        QFETCH(int, language);
        QFETCH(QString, heldBack);
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
        const QList<int> freeIds = fx->addOrders(6);
        const QList<int> ids = fx->addOrders(3, {}, m_table, 6);

        // The same steps with the file free: a run, two retries, a run.
        GuiStalls free;
        {
            auto dialog = fx->dialog(freeIds.mid(0, 3));
            free.step([&] { dialog->onPrintClicked(); });
            for (int retry = 0; retry < 2; ++retry)
                free.step([&] { QVERIFY(UnbookedPrints::instance()->book(fx->db())); });
            m_clock.advanceSecs(60);
            auto again = fx->dialog(freeIds.mid(3, 3));
            free.step([&] { again->onPrintClicked(); });
        }
        QCOMPARE(m_out.size(), 6);
        QVERIFY(DialogAnswers::shownTexts().isEmpty());
        m_clock.advanceSecs(60);

        std::unique_ptr<OtherProgramLock> holder;
        refuseRunFile(false, holder);
        if (QTest::currentTestFailed())
            return;
        GuiStalls stalls;
        auto dialog = fx->dialog(ids);
        DialogAnswers::queueMessageBox(0);
        stalls.step([&] { dialog->onPrintClicked(); });
        QCOMPARE(m_out.size(), 9);
        QCOMPARE(scalar("select count(*) from order_waybill where print_status = 1"), 9);
        // Two retries, the file still held.
        for (int retry = 0; retry < 2; ++retry)
            stalls.step([&] { QVERIFY(!UnbookedPrints::instance()->book(fx->db())); });
        // The next run prints nothing.
        m_clock.advanceSecs(60);
        auto again = fx->dialog(ids);
        DialogAnswers::queueMessageBox(0);
        stalls.step([&] { again->onPrintClicked(); });
        QCOMPARE(m_out.size(), 9);
        const qint64 slack = stallSlackMs(WaitBounds::idleLoopGapMs(500));
        QVERIFY2(stalls.lockWaits() > 0, qPrintable(stalls.describe()));
        QVERIFY2(stalls.lockWaitsWithin(OwedRunParts::kLockWaitMs, slack),
                 qPrintable(stalls.describe()));
        QVERIFY2(stalls.longestStallMs() <= free.longestStallMs() + slack,
                 qPrintable(stalls.describe() + QStringLiteral("; free: ") + free.describe()));

        const QStringList told = DialogAnswers::shownTexts();
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.last(), heldBack + QLatin1Char('\n') + DatabaseOperator::busyText());
        QVERIFY(told.first() != told.last());

        if (holder)
            QVERIFY(holder->release());
        holder.reset();
        QVERIFY(UnbookedPrints::instance()->book(fx->db()));
        // Each of the three runs in the record once, with its three labels.
        QCOMPARE(scalar("select count(*) from print_history_table", true), 3);
        QCOMPARE(scalar("select sum(waybill_counts) from print_history_table", true), 9);
        QCOMPARE(scalar("select count(*) from print_check_table", true), 9);
        QCOMPARE(scalar("select count(*) from (select run_id from print_check_table group by "
                        "run_id having count(*) = 3)",
                        true),
                 3);
    }
};

NQP_TEST_MAIN(TestPrintRunBookings)
#include "tst_printrunbookings.moc"
