#include "TestSupport.h"
#include <QSqlQuery>

#include <algorithm>
#include "support/MainFixtures.h"
#include "support/MainGateway.h"
#include "GatewayHearing.h"

#include "communication/GatewayClock.h"
#include "communication/HttpCommObject.h"
#include "database/OrderGatewayTime.h"
#include "database/OrderJobRunner.h"
#include "database/SlicedDelete.h"
#include "database/SlicedWrite.h"
#include "main/HourlyPurge.h"
#include "main/MainWindow.h"
#include "platform/ChinaTime.h"
#include "print/OrderMerge.h"
#include "platform/Clock.h"
#include "platform/SteadyClock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

// The hourly purge of the user's order tables.
class PurgeTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_clock.reset(new ManualClock(QDateTime(QDate(2024, 3, 15), QTime(10, 0))));
        Clock::install(m_clock.data());
        newRun();
        // The login heard the gateway's clock agree with this computer's.
        GatewayClock::heard(m_clock->now());
        m_fixture.reset(new UserDbFixture);
        QVERIFY(m_fixture->open());
    }
    void cleanup()
    {
        m_fixture.reset();
        Clock::install(nullptr);
        SteadyClock::install(nullptr);
        m_clock.reset();
        m_steady.reset();
    }

    void removesTheRowsOutsideTheWorkingWindow()
    {
        QCOMPARE(HourlyPurge::cutoffDate(), QStringLiteral("2024-03-08"));
        struct Row { const char *id; QVariant created; int status; QVariant waybill; bool stays; };
        // Creation times of this machine's zone, at these times of China's
        // days: the window is China's week.
        const QList<Row> rows{
            {"A edge day", local("2024-03-08 00:00:00"), 0, QVariant(), true},
            {"B day before", local("2024-03-07 23:59:59"), 0, QVariant(), false},
            {"C old submitted", local("2024-03-01 10:00:00"), 1, QVariant(), false},
            {"D today with waybill", local("2024-03-15 09:00:00"), 1, "KX100", false},
            {"E waybill unsubmitted", local("2024-03-15 09:00:00"), 0, "KX200", true},
            {"F empty time", "", 0, QVariant(), false},
            {"G null time", QVariant(), 0, QVariant(), true},
            {"H today no waybill", local("2024-03-15 09:00:00"), 2, QVariant(), true},
        };
        for (const Row &r : rows)
            QVERIFY(m_fixture->run(QStringLiteral("insert into order_waybill (order_id, create_time, "
                                                  "order_status, waybill_no) values (?, ?, ?, ?)"),
                                   {QString::fromUtf8(r.id), r.created, r.status, r.waybill}));
        QVERIFY(m_fixture->run(QStringLiteral("insert into order_waybill_route (waybillNo) values ('KX100')")));
        QVERIFY(m_fixture->run(QStringLiteral("insert into tb_child_print (order_id, create_time) "
                                              "values ('child', '2024-03-15 09:00:00')")));

        HourlyPurge::run(m_fixture->db.get());

        QStringList expected;
        for (const Row &r : rows)
            if (r.stays)
                expected << QString::fromUtf8(r.id);
        QStringList left;
        for (const QVariant &v : m_fixture->column(QStringLiteral("select order_id from order_waybill order by seq_id")))
            left << v.toString();
        QCOMPARE(left, expected);
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill_route")).value(0).toInt(), 0);
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from tb_child_print")).value(0).toInt(), 0);

        // An hour later nothing changes; a day later the edge day has left the window.
        pass(3600);
        HourlyPurge::run(m_fixture->db.get());
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill")).value(0).toInt(), 4);
        pass(24 * 3600);
        HourlyPurge::run(m_fixture->db.get());
        left.clear();
        for (const QVariant &v : m_fixture->column(QStringLiteral("select order_id from order_waybill order by seq_id")))
            left << v.toString();
        QCOMPARE(left, (QStringList{"E waybill unsubmitted", "G null time", "H today no waybill"}));
    }

    // Rows that hold the print state of an order whose job is still followed
    // or whose count waits (print_job_watch, tb_job_print_counts) stay in
    // every step, old ones too, and keep their seq_id (by which a piece's job
    // settles its row); a followed job or a count of another table holds
    // nothing. Once the jobs ended and the counts went, the next purge takes
    // them.
    void heldPrintStatesStay()
    {
        struct Order { const char *id; const char *created; int status; const char *waybill; const char *key; bool stays; };
        const QList<Order> orders{
            {"followed", "2024-03-15 09:00:00", 1, "KX1", "9001", true},
            {"count waits", "2024-03-15 09:00:00", 1, "KX2", "9002", true},
            {"a child's count", "2024-03-15 09:00:00", 1, "KX3", "9003", false},
            {"old, followed by scan print", "2024-03-01 10:00:00", 1, "KX4", "9004", true},
            {"old, count waits", "2024-03-01 10:00:00", 1, "KX5", "9005", true},
            {"old unsubmitted", "2024-03-01 10:00:00", 0, nullptr, nullptr, false},
            {"nothing held", "2024-03-15 09:00:00", 1, "KX6", "9006", false},
            {"a child's job", "2024-03-15 09:00:00", 1, "KX7", "9007", false},
        };
        for (const Order &o : orders)
            QVERIFY(m_fixture->run(QStringLiteral("insert into order_waybill (order_id, create_time, "
                                                  "order_status, waybill_no, ser_seq_id, "
                                                  "print_status) values (?, ?, ?, ?, ?, 1)"),
                                   {QString::fromUtf8(o.id), local(o.created), o.status,
                                    o.waybill ? QVariant(QString::fromLatin1(o.waybill)) : QVariant(),
                                    o.key ? QVariant(QString::fromLatin1(o.key)) : QVariant()}));
        struct Child { const char *id; const char *waybill; const char *key; bool stays; };
        const QList<Child> children{
            {"piece followed", "KX11", "M11", true},
            {"followed by number", "KX12", "M12", true},
            {"count waits", "KX13", "M13", true},
            {"an order's count", "KX14", "M14", false},
            {"nothing held", "KX15", "M15", false},
            {"an order's job", "KX16", "M16", false},
        };
        for (const Child &c : children)
            QVERIFY(m_fixture->run(QStringLiteral("insert into tb_child_print (order_id, waybill_no, "
                                                  "ser_seq_id, order_status, print_status) values "
                                                  "(?, ?, ?, 1, 1)"),
                                   {QString::fromUtf8(c.id), QString::fromLatin1(c.waybill),
                                    QString::fromLatin1(c.key)}));
        const QVariant piece = m_fixture->column(
            QStringLiteral("select seq_id from tb_child_print where ser_seq_id = 'M11'")).value(0);
        QVERIFY(piece.toInt() > 0);
        // The jobs followed (a piece by its row, the others by number) and
        // the counts waiting: of the order list (kind 0), of child waybills (1).
        const QString watch = QStringLiteral(
            "insert into print_job_watch (table_name, seq_id, waybill_no) values (?, ?, ?)");
        QVERIFY(m_fixture->run(watch, {"order_waybill", -1, "KX1"}));
        QVERIFY(m_fixture->run(watch, {"scan_order_waybill", -1, "KX4"}));
        QVERIFY(m_fixture->run(watch, {"tb_child_print", -1, "KX7"}));
        QVERIFY(m_fixture->run(watch, {"tb_child_print", piece, "KX11"}));
        QVERIFY(m_fixture->run(watch, {"tb_child_print", -1, "KX12"}));
        QVERIFY(m_fixture->run(watch, {"order_waybill", -1, "KX16"}));
        const QString count = QStringLiteral(
            "insert into tb_job_print_counts values (?, 1, '2024-03-15 09:00:00', ?, '', '')");
        for (const auto &[key, kind] : {std::pair<const char *, int>{"9002", 0}, {"9003", 1},
                                        {"9005", 0}, {"M13", 1}, {"M14", 0}})
            QVERIFY(m_fixture->run(count, {QString::fromLatin1(key), kind}));

        HourlyPurge::run(m_fixture->db.get());

        QStringList expected;
        for (const Order &o : orders)
            if (o.stays)
                expected << QString::fromUtf8(o.id);
        QCOMPARE(orderIds(), expected);
        QStringList expectedChildren;
        for (const Child &c : children)
            if (c.stays)
                expectedChildren << QString::fromUtf8(c.id);
        const auto childIds = [this] {
            QStringList ids;
            for (const QVariant &v : m_fixture->column(
                     QStringLiteral("select order_id from tb_child_print order by seq_id")))
                ids << v.toString();
            return ids;
        };
        QCOMPARE(childIds(), expectedChildren);
        // The rows as they were: their print state, the piece its seq_id.
        QCOMPARE(m_fixture->column(QStringLiteral("select seq_id from tb_child_print where "
                                                  "ser_seq_id = 'M11'")),
                 QVariantList{piece});
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill where "
                                                  "print_status = 1")).value(0).toInt(),
                 expected.size());

        // The jobs ended and the counts went: the next purge takes them.
        QVERIFY(m_fixture->run(QStringLiteral("delete from print_job_watch")));
        QVERIFY(m_fixture->run(QStringLiteral("delete from tb_job_print_counts")));
        pass(3600);
        HourlyPurge::run(m_fixture->db.get());
        QCOMPARE(orderIds(), QStringList{});
        QCOMPARE(childIds(), QStringList{});
    }

    // This computer's clock set days away from the gateway's (as its last
    // answer told it): the week ends by the earlier of the two, so that a
    // clock set forward deletes no order of the gateway's week.
    void cutoffByTheEarlierClock_data()
    {
        QTest::addColumn<int>("aheadDays"); // this computer's clock against the gateway's
        QTest::addColumn<QString>("cutoff");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("three days ahead") << 3 << "2024-03-08" << QStringList{"five days old"};
        QTest::newRow("agreeing") << 0 << "2024-03-08" << QStringList{"five days old"};
        QTest::newRow("two days behind")
            << -2 << "2024-03-06" << QStringList{"nine days old", "five days old"};
    }

    void cutoffByTheEarlierClock()
    {
        QFETCH(int, aheadDays);
        QFETCH(QString, cutoff);
        QFETCH(QStringList, left);
        m_clock->advanceSecs(qint64(aheadDays) * 86400);
        QCOMPARE(HourlyPurge::cutoffDate(), cutoff);
        QVERIFY(addOrder("nine days old", "2024-03-06 10:00:00"));
        QVERIFY(addOrder("five days old", "2024-03-10 10:00:00"));
        HourlyPurge::run(m_fixture->db.get());
        QCOMPARE(orderIds(), left);
    }

    // The week ends at the start of China's day, whatever this machine's
    // zone and its date: near China's midnight a machine of a zone ahead of
    // China (Tokyo) is a day on, one behind (UTC, New York) a day back. And
    // by the earlier clock: twelve days ahead this computer's clock takes
    // nothing the gateway's week keeps; eight days behind it keeps eight
    // days more. An order whose gateway's time was noted when it was made
    // goes only when that time and its create_time both are before the
    // week.
    void cutsAtTheStartOfChinasDay_data()
    {
        QTest::addColumn<QDateTime>("gateway"); // the gateway's time, heard at the start
        QTest::addColumn<int>("aheadDays");     // this computer's clock against it
        QTest::addColumn<QString>("cutoff");    // China's date whose start is the cut
        const QDateTime beforeMidnight(QDate(2024, 3, 15), QTime(15, 30), Qt::UTC); // 23:30 in China
        const QDateTime afterMidnight(QDate(2024, 3, 15), QTime(16, 30), Qt::UTC);  // 00:30 in China
        QTest::newRow("China 23:30") << beforeMidnight << 0 << "2024-03-08";
        QTest::newRow("China 00:30") << afterMidnight << 0 << "2024-03-09";
        QTest::newRow("twelve days ahead") << beforeMidnight << 12 << "2024-03-08";
        QTest::newRow("seven days ahead, China 00:30") << afterMidnight << 7 << "2024-03-09";
        QTest::newRow("eight days behind") << beforeMidnight << -8 << "2024-02-29";
    }

    void cutsAtTheStartOfChinasDay()
    {
        QFETCH(QDateTime, gateway);
        QFETCH(int, aheadDays);
        QFETCH(QString, cutoff);
        newRun();
        m_clock->set(gateway.addSecs(qint64(aheadDays) * 86400).toLocalTime());
        GatewayClock::heard(gateway);
        QCOMPARE(HourlyPurge::cutoffDate(), cutoff);

        const QDateTime edge(QDate::fromString(cutoff, Qt::ISODate), QTime(0, 0), Qt::OffsetFromUTC,
                             8 * 3600);
        const auto text = [](const QDateTime &at) {
            return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        };
        QVERIFY(addOrder("edge", text(edge)));
        QVERIFY(addOrder("second before", text(edge.addSecs(-1))));
        // Made by a clock days off, or noted by a gateway's time days off:
        // either clock that keeps it keeps it.
        QVERIFY(addOrder("noted edge", text(edge.addDays(-30)), edge));
        QVERIFY(addOrder("noted second before", text(edge.addSecs(-1)), edge.addSecs(-1)));
        QVERIFY(addOrder("noted second before, made today", text(gateway), edge.addSecs(-1)));
        HourlyPurge::run(m_fixture->db.get());
        QCOMPARE(orderIds(), (QStringList{"edge", "noted edge", "noted second before, made today"}));
        // Their notes went with them.
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill_gateway_time"))
                     .value(0)
                     .toInt(),
                 2);
    }

    // Orders copied while this computer's clock stood eight days behind
    // (the gateway's time known from the login) carry creation times eight
    // days old. At the next start, the clock put right, the purge keeps
    // them: they age by the gateway's time when they were made. Orders the
    // gateway's week has left go, noted or not.
    void clockPutRightBetweenTwoStarts()
    {
        const QDateTime now = m_clock->now();
        newRun();
        m_clock->set(now.addDays(-8));
        GatewayClock::heard(now);
        QVERIFY(m_fixture->run(QStringLiteral(
            "insert into order_waybill (order_id, create_time, order_status, waybill_no, "
            "select_status) values ('sent', ?, 1, 'KX300', 1), ('sent', ?, 1, 'KX301', 1)"),
            {m_clock->now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
             m_clock->now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))}));
        OrderMerge merge(m_fixture->db.get());
        QCOMPARE(merge.copy().status, OrderMerge::CopyResult::Copied);
        QVERIFY(m_fixture->run(QStringLiteral("update order_waybill set order_id = 'copy' "
                                              "where order_status = 0")));
        // Made nine days ago by the gateway's time, and one of a file from
        // before the gateway's time was noted.
        QVERIFY(addOrder("nine days old", now.addDays(-9).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                         now.addDays(-9)));
        QVERIFY(addOrder("old file", now.addDays(-9).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
        // This run's purge: the earlier clock is this computer's.
        HourlyPurge::run(m_fixture->db.get());
        QCOMPARE(orderIds(), (QStringList{"copy", "copy", "nine days old", "old file"}));

        // The next start: the clock put right, the login heard the gateway.
        newRun();
        m_clock->set(now.addSecs(3600));
        GatewayClock::heard(now.addSecs(3600));
        HourlyPurge::run(m_fixture->db.get());
        QCOMPARE(orderIds(), (QStringList{"copy", "copy"}));
        // Their creation times are still those of the clock eight days behind.
        const QString stamped = now.addDays(-8).toString(QStringLiteral("yyyy-MM-dd"));
        for (const QVariant &created :
             m_fixture->column(QStringLiteral("select create_time from order_waybill")))
            QVERIFY2(created.toString().startsWith(stamped), qPrintable(created.toString()));
    }

    // After the login (the sandbox's answer, by its clock) the computer
    // slept eight days, once or twice in the run (the steady clock stood
    // still; this computer's clock and the gateway's went on), or one answer
    // of the gateway carried a Date eight days behind or of 2000, 13 s
    // before. Orders merged or copied then (no request goes) note the
    // gateway's time of that moment, and the next start keeps them. An
    // order made at the login goes when the sleep made it older than the
    // week by both clocks.
    void ordersMadeAfterTheGatewaysTimeWentWrong_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("copy");
        QTest::newRow("sleep, merge") << "sleep" << false;
        QTest::newRow("sleep, copy") << "sleep" << true;
        QTest::newRow("second sleep, merge") << "two sleeps" << false;
        QTest::newRow("second sleep, copy") << "two sleeps" << true;
        QTest::newRow("Date eight days behind, merge") << "behind" << false;
        QTest::newRow("Sat, 01 Jan 2000, copy") << "2000" << true;
    }

    void ordersMadeAfterTheGatewaysTimeWentWrong()
    {
        QFETCH(QString, event);
        QFETCH(bool, copy);
        newRun();
        m_clock->set(QDateTime::currentDateTime());
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, m_fixture->app));
        startTestSession(gateway, QStringLiteral("sleep-token"));
        const auto restore = qScopeGuard([] {
            sandboxSetClockOffset(0);
            GlobalData::instance()->resetForTest();
        });
        // This computer's clock and the sandbox's move on together.
        qint64 movedSecs = 0;
        const auto move = [&](qint64 secs, bool asleep) {
            if (asleep)
                m_steady->sleepSecs(secs);
            else
                m_steady->advanceSecs(secs);
            m_clock->advanceSecs(secs);
            movedSecs += secs;
            sandboxSetClockOffset(movedSecs * 1000);
        };
        QVERIFY(hearTestGateway(gateway));
        QVERIFY(addOrder("made at the login", stamp(m_clock->now()), GatewayClock::now()));

        const qint64 week = 8 * 86400;
        if (event == "sleep") {
            move(week, true);
        } else if (event == "two sleeps") {
            move(week, true);
            move(3600, false);
            move(week, true);
        } else {
            const QDateTime wrong = event == "2000"
                                        ? QDateTime(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC)
                                        : QDateTime::currentDateTime().addSecs(-week);
            sandboxSetClockOffset(wrong.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
            QVERIFY(hearTestGateway(gateway));
            move(13, false);
        }

        const qint64 before = OrderGatewayTime::lastSeqId(m_fixture->db->userDatabase());
        const QString made = stamp(m_clock->now());
        OrderMerge orders(m_fixture->db.get());
        if (copy) {
            QVERIFY(addChecked("sent", 1, "KX1000000001", made));
            QVERIFY(addChecked("sent", 1, "KX1000000002", made));
            QCOMPARE(orders.copy().status, OrderMerge::CopyResult::Copied);
        } else {
            QVERIFY(addChecked("to merge", 0, QVariant(), made));
            QVERIFY(addChecked("to merge", 0, QVariant(), made));
            QCOMPARE(orders.merge(false).mergedGroups, 1);
        }
        QVERIFY(m_fixture->run(QStringLiteral("update order_waybill set order_id = 'made' "
                                              "where seq_id > ? and order_status = 0"),
                               {before}));
        const qint64 madeAt = m_clock->now().toMSecsSinceEpoch();

        // The next start, an hour on: its login hears the gateway.
        newRun();
        move(3600, false);
        QVERIFY(hearTestGateway(gateway));
        HourlyPurge::run(m_fixture->db.get());
        QStringList left = copy ? QStringList{"made", "made"} : QStringList{"made"};
        if (!event.contains("sleep")) // an hour old
            left.prepend("made at the login");
        QCOMPARE(orderIds(), left);
        // By the gateway's time when they were made as well.
        const QVariantList noted = m_fixture->column(QStringLiteral(
            "select gateway_time from order_waybill_gateway_time where seq_id > %1").arg(before));
        QCOMPARE(noted.size(), copy ? 2 : 1);
        for (const QVariant &at : noted)
            QVERIFY2(qAbs(at.toLongLong() - madeAt) < 600 * 1000,
                     qPrintable(ChinaTime::fromMSecs(at.toLongLong()).toString(Qt::ISODate)));
    }

    // A run that has not heard the gateway's clock yet deletes nothing by
    // age (its own clock may be days ahead); the other steps run. Once an
    // answer of the gateway came, the next purge deletes the old orders.
    void nothingGoesByAgeBeforeTheGatewayIsHeard()
    {
        newRun();
        m_clock->advanceSecs(30 * 86400);
        QVERIFY(HourlyPurge::cutoffDate().isNull());
        QVERIFY(addOrder("old draft", "2024-03-01 10:00:00"));
        QVERIFY(m_fixture->run(QStringLiteral("insert into order_waybill (order_id, create_time, "
                                              "order_status, waybill_no) values ('sent', "
                                              "'2024-03-15 09:00:00', 1, 'KX100')")));
        QVERIFY(m_fixture->run(QStringLiteral("insert into order_waybill_route (waybillNo) values ('KX100')")));
        HourlyPurge::run(m_fixture->db.get());
        QCOMPARE(orderIds(), QStringList{"old draft"});
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill_route")).value(0).toInt(), 0);
        GatewayClock::heard(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        QCOMPARE(HourlyPurge::cutoffDate(), QStringLiteral("2024-03-08"));
        HourlyPurge::run(m_fixture->db.get());
        QCOMPARE(orderIds(), QStringList());
    }

    // The start: the login's answer came from the gateway (the sandbox, by
    // its own clock, today); this computer's clock stands three days ahead.
    // The main window's first purge keeps the unsubmitted orders of five
    // days ago and deletes those of the gateway's day nine days ago.
    void startWithTheClockAheadKeepsTheGatewaysWeek()
    {
        Clock::install(nullptr);
        newRun();
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, m_fixture->app));
        startTestSession(gateway, QStringLiteral("purge-token"));
        const QDateTime today = QDateTime::currentDateTime();
        ManualClock ahead(today.addDays(3));
        Clock::install(&ahead);
        QPointer<MainWindow> window;
        const auto restore = qScopeGuard([this, &window] {
            delete window;
            Clock::install(m_clock.data());
            GlobalData::instance()->resetForTest();
        });
        {
            HttpCommObject login;
            QCOMPARE(login.sendRequestSync(gateway.url(QStringLiteral("/kx_nqp_sysbar/tiUserCore/f12")),
                                           QByteArray(), false),
                     int(HttpCommObject::Done));
        }
        QVERIFY(GatewayClock::isKnown());
        const auto created = [&today](int daysAgo) {
            return today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        };
        QVERIFY(addOrder("nine days old", created(9)));
        QVERIFY(addOrder("five days old", created(5)));
        QVERIFY(addOrder("today", created(0)));
        ClientFontScope font;
        window = new MainWindow(m_fixture->db.get());
        int settled = 0;
        connect(window->purgeRunner(), &OrderJobRunner::settled, this, [&] { ++settled; });
        window->resize(1070, 721);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE_WITH_TIMEOUT(settled, 1, 20000);
        QCOMPARE(orderIds(), (QStringList{"five days old", "today"}));
        QSignalSpy finished(window->initThread(), &QThread::finished);
        QVERIFY(window->initThread()->isFinished() || finished.wait(30000));
        QCoreApplication::sendPostedEvents();
    }

    void aFailingStepDoesNotStopTheOthers()
    {
        QVERIFY(m_fixture->run(QStringLiteral("insert into order_waybill (order_id, create_time, order_status) "
                                              "values ('old', '2020-01-01 00:00:00', 0)")));
        QVERIFY(m_fixture->run(QStringLiteral("drop table order_waybill_route")));
        HourlyPurge::run(m_fixture->db.get());
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill")).value(0).toInt(), 0);
    }

    // The steps of a purge whose slice fails: the slices before it stay
    // deleted, the failing one and the rest of its step stay, the next steps
    // run; the run reports the failure.
    void aFailingSliceKeepsTheRestOfItsStep()
    {
        QVERIFY(addOrders(3000, 1, "2024-03-15 09:00:00", QStringLiteral("KX")));
        QVERIFY(m_fixture->run(QStringLiteral("update order_waybill set order_id = 'kept' where seq_id = 2500")));
        QVERIFY(m_fixture->run(QStringLiteral(
            "create trigger keep_one before delete on order_waybill when old.order_id = 'kept' "
            "begin select raise(abort, 'kept'); end")));
        QVERIFY(m_fixture->run(QStringLiteral("insert into order_waybill_route (waybillNo) values ('KX1')")));
        SlicedDelete purge = HourlyPurge::plan();
        QVERIFY(!purge.run(m_fixture->db.get()));
        const QVariantList left = m_fixture->column(QStringLiteral("select seq_id from order_waybill order by seq_id"));
        QVERIFY(!left.isEmpty());
        QVERIFY2(left.first().toInt() > 1 && left.first().toInt() <= 2500, qPrintable(left.first().toString()));
        // What is left is the failing slice on: no gaps.
        QCOMPARE(left.size(), 3000 - left.first().toInt() + 1);
        QCOMPARE(left.last().toInt(), 3000);
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill_route")).value(0).toInt(), 0);
        QVERIFY(purge.deleted() >= left.first().toInt() - 1);
    }

    // A missing table fails its step; the others still run.
    void aMissingTableFailsItsStepOnly()
    {
        QVERIFY(addOrders(10, 1, "2024-03-15 09:00:00", QStringLiteral("KX")));
        QVERIFY(m_fixture->run(QStringLiteral("drop table tb_child_print")));
        SlicedDelete purge = HourlyPurge::plan();
        QVERIFY(!purge.run(m_fixture->db.get()));
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill")).value(0).toInt(), 0);
    }

    // The purge the timer asks for runs on a pool thread under the runner:
    // started, its share done rising to the whole, then done on the GUI
    // thread and settled; it removes what the purge on the GUI thread did.
    void requestRunsOffTheGuiThread()
    {
        QVERIFY(addOrders(4000, 1, "2024-03-15 09:00:00", QStringLiteral("KX")));
        QVERIFY(addOrders(500, 0, "2024-03-15 09:00:00", QString()));
        OrderJobRunner runner;
        QSignalSpy started(&runner, &OrderJobRunner::started);
        QSignalSpy settled(&runner, &OrderJobRunner::settled);
        QList<int> shares;
        int maximum = 0;
        connect(&runner, &OrderJobRunner::progress, this, [&](int value, int max) {
            shares << value;
            maximum = max;
        });
        QThread *doneOn = nullptr;
        bool settledBeforeDone = false;
        HourlyPurge::request(m_fixture->db.get(), &runner, [&] {
            doneOn = QThread::currentThread();
            settledBeforeDone = !settled.isEmpty();
        });
        QCOMPARE(started.size(), 1);
        QVERIFY(!runner.isSettled());
        QTRY_COMPARE(settled.size(), 1);
        QCOMPARE(doneOn, QThread::currentThread());
        QVERIFY(!settledBeforeDone);
        QVERIFY(!shares.isEmpty());
        QVERIFY(std::is_sorted(shares.cbegin(), shares.cend()));
        QCOMPARE(shares.last(), maximum);
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill")).value(0).toInt(), 500);
    }

    // A write of the GUI thread while a long purge runs neither fails nor
    // waits for the whole purge: it waits for one slice at most.
    void aGuiWriterInterleavesWithThePurge()
    {
        // Rows of some size, as real orders are: the purge takes a while.
        QVERIFY(addOrders(20000, 1, "2024-03-15 09:00:00", QStringLiteral("KX"), 600));
        OrderJobRunner runner;
        bool purged = false;
        QElapsedTimer purgeTime;
        purgeTime.start();
        HourlyPurge::request(m_fixture->db.get(), &runner, [&] { purged = true; });
        qint64 purgeMs = 0;
        qint64 longestWriteMs = 0;
        int writes = 0, failed = 0;
        QTimer writer;
        connect(&writer, &QTimer::timeout, this, [&] {
            QElapsedTimer write;
            write.start();
            ++writes;
            if (!m_fixture->db->appendDbLog(QStringLiteral("written meanwhile")))
                ++failed;
            longestWriteMs = std::max(longestWriteMs, write.elapsed());
        });
        writer.start(2);
        QTRY_VERIFY_WITH_TIMEOUT(purged, 30000);
        purgeMs = purgeTime.elapsed();
        writer.stop();
        QCOMPARE(failed, 0);
        QVERIFY2(writes >= 3, qPrintable(QString::number(writes)));
        // Long enough for slices to matter, and no write waited for more than
        // a small part of it (nor slept through the pauses between slices).
        QVERIFY2(purgeMs >= 8 * SlicedWrite::kSliceMs, qPrintable(QString::number(purgeMs)));
        QVERIFY2(longestWriteMs * 4 < purgeMs,
                 qPrintable(QStringLiteral("write %1 ms, purge %2 ms").arg(longestWriteMs).arg(purgeMs)));
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill")).value(0).toInt(), 0);
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from tb_logs where control_msg like '%written meanwhile'")).value(0).toInt(), writes);
    }

private:
    // A fresh steady clock: the next run, which has heard nothing of the
    // gateway.
    void newRun()
    {
        SteadyClock::install(nullptr);
        m_steady.reset(new ManualSteadyClock(1000));
        SteadyClock::install(m_steady.data());
    }

    // Time passes: this computer's clock and the steady one move on.
    void pass(qint64 secs)
    {
        m_clock->advanceSecs(secs);
        m_steady->advanceSecs(secs);
    }

    // An unsubmitted order made at created (a time text of this machine's
    // zone), with the gateway's time noted beside when it is given.
    bool addOrder(const char *id, const QString &created, const QDateTime &gatewayTime = {})
    {
        const qint64 before = OrderGatewayTime::lastSeqId(m_fixture->db->userDatabase());
        return m_fixture->run(QStringLiteral("insert into order_waybill (order_id, create_time, "
                                             "order_status) values (?, ?, 0)"),
                              {QString::fromUtf8(id), created})
               && OrderGatewayTime::note(m_fixture->db->userDatabase(), before, gatewayTime);
    }

    // A checked order to 张三 as the merge and the copy take them.
    bool addChecked(const char *id, int status, const QVariant &waybill, const QString &created)
    {
        return m_fixture->run(
            QStringLiteral("insert into order_waybill (select_status, order_status, waybill_no, "
                           "order_id, de_contact, de_tel, de_address, re_contact, re_tel, "
                           "re_address, pay_method, express_type, parcel_quantity, create_time) "
                           "values (1, ?, ?, ?, '李四', '13800000000', '科技园1号', '张三', "
                           "'13900000000', '建国路2号', '1', 2, 1, ?)"),
            {status, waybill, QString::fromUtf8(id), created});
    }

    static QString stamp(const QDateTime &at)
    {
        return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }

    // The time text of this machine's zone of a China time.
    static QString local(const char *chinaText)
    {
        return ChinaTime::toLocalText(QString::fromLatin1(chinaText));
    }

    QStringList orderIds() const
    {
        QStringList ids;
        for (const QVariant &v : m_fixture->column(QStringLiteral("select order_id from order_waybill order by seq_id")))
            ids << v.toString();
        return ids;
    }

    // count orders of this status and creation time, with waybill numbers
    // prefix + n when a prefix is given, and a filler text of padding
    // characters; in one transaction.
    bool addOrders(int count, int status, const char *created, const QString &prefix,
                   int padding = 0)
    {
        const QString filler(padding, QLatin1Char('x'));
        return DatabaseOperator::inTransaction(m_fixture->db->userDatabase(), [&] {
            QSqlQuery q(m_fixture->db->userDatabase());
            if (!q.prepare(QStringLiteral("insert into order_waybill (order_id, create_time, order_status, "
                                          "waybill_no, re_address) values (?, ?, ?, ?, ?)")))
                return false;
            for (int i = 0; i < count; ++i) {
                q.addBindValue(QStringLiteral("O%1").arg(i));
                q.addBindValue(QString::fromLatin1(created));
                q.addBindValue(status);
                q.addBindValue(prefix.isEmpty() ? QVariant() : QVariant(prefix + QString::number(i)));
                q.addBindValue(filler);
                if (!q.exec())
                    return false;
            }
            return true;
        });
    }

    QScopedPointer<ManualClock> m_clock;
    QScopedPointer<ManualSteadyClock> m_steady;
    QScopedPointer<UserDbFixture> m_fixture;
};

NQP_TEST_MAIN(PurgeTest)
#include "tst_purge.moc"
