// The gateway's time as last heard: fed by the Date header of every answer
// of the gateway (the request object, blocking or not, and the request
// threads), moved on by the steady clock and the time this computer slept,
// not by this computer's clock, and unknown in a run that has heard
// nothing. One Date days away from both clocks is not believed on its own.
// The earlier of the two clocks is what a purge goes by.
#include "support/GatewayFixture.h"
#include "GatewayTestSupport.h"

#include "communication/GatewayClock.h"
#include "communication/HttpCommObject.h"
#include "communication/HttpThread.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/SteadyClock.h"

#include <QSignalSpy>

namespace {
const QString kCountries = QStringLiteral("/kx_nqp_sysbar/tcCountry/f00/1/1000");
const QString kPublicGet = QStringLiteral("/kx_nqp_sysbar/tiUserCore/f12");
constexpr qint64 kDayMs = 24 * 3600 * 1000LL;

// The gateway's time now by its own clock (the system's moved by the offset
// a test set), as its Date header names it: to the second.
QDateTime gatewaySecond(qint64 offsetMs)
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() + offsetMs;
    return QDateTime::fromMSecsSinceEpoch(ms - ms % 1000, Qt::UTC);
}
} // namespace

class GatewayClockTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GatewayFixture> m_fixture;
    std::unique_ptr<ManualSteadyClock> m_steady;
    std::unique_ptr<ManualClock> m_clock;

    // A fresh steady clock: the next run.
    void newRun()
    {
        SteadyClock::install(nullptr);
        m_steady = std::make_unique<ManualSteadyClock>(5000);
        SteadyClock::install(m_steady.get());
    }

    // One answer of the gateway, its Date offsetMs from the system's clock:
    // 1 when the run now goes by that Date, 0 when not, -1 when the request
    // failed.
    int answerBelieved(qint64 offsetMs)
    {
        sandboxSetClockOffset(offsetMs);
        const QDateTime before = gatewaySecond(offsetMs);
        HttpCommObject http;
        if (http.sendRequestSync(m_fixture->url(kCountries), QByteArray(), false)
            != HttpCommObject::Done)
            return -1;
        const QDateTime after = gatewaySecond(offsetMs);
        const QDateTime heard = GatewayClock::now();
        return heard >= before && heard <= after ? 1 : 0;
    }

private slots:
    void init()
    {
        m_fixture.reset(new GatewayFixture);
        QVERIFY(m_fixture->isValid());
        startTestSession(m_fixture->gateway(), QStringLiteral("clock-token"));
        newRun();
    }

    void cleanup()
    {
        sandboxSetClockOffset(0);
        Clock::install(nullptr);
        SteadyClock::install(nullptr);
        m_clock.reset();
        m_steady.reset();
        m_fixture.reset();
    }

    // Heard once, the gateway's time moves on with the steady clock; this
    // computer's clock, set anywhere, does not move it. The earlier of the
    // two clocks follows.
    void movesOnBySteadyTime_data()
    {
        QTest::addColumn<qint64>("clientAheadSecs"); // this computer's clock against the gateway's
        QTest::newRow("three days ahead") << qint64(3 * 86400);
        QTest::newRow("agreeing") << qint64(0);
        QTest::newRow("two days behind") << qint64(-2 * 86400);
    }

    void movesOnBySteadyTime()
    {
        QFETCH(qint64, clientAheadSecs);
        const QDateTime heard(QDate(2026, 12, 15), QTime(23, 50), Qt::OffsetFromUTC, 8 * 3600);
        m_clock = std::make_unique<ManualClock>(heard.addSecs(clientAheadSecs));
        Clock::install(m_clock.get());
        GatewayClock::heard(heard);
        QVERIFY(GatewayClock::isKnown());
        QCOMPARE(GatewayClock::now(), heard);
        // Past China's midnight by the steady clock; this computer's clock
        // set back an hour meanwhile changes nothing of the gateway's.
        m_steady->advanceSecs(20 * 60);
        m_clock->advanceSecs(20 * 60 - 3600);
        const QDateTime gateway = heard.addSecs(20 * 60);
        QCOMPARE(GatewayClock::now(), gateway);
        QCOMPARE(GatewayClock::now().date(), QDate(2026, 12, 16));
        QCOMPARE(GatewayClock::now().offsetFromUtc(), 8 * 3600);
        const QDateTime client = heard.addSecs(clientAheadSecs + 20 * 60 - 3600);
        QCOMPARE(GatewayClock::earlierNow(), qMin(gateway, client));
        QCOMPARE(GatewayClock::earlierNow().offsetFromUtc(), 8 * 3600);
    }

    // The computer slept eight days: the steady clock stood still, this
    // computer's clock went on. The gateway's time heard before went on as
    // well, and so does the cut-off of a purge; a second sleep in the same
    // run likewise.
    void carriedAcrossSleeps()
    {
        const QDateTime heard(QDate(2026, 12, 1), QTime(10, 0), Qt::OffsetFromUTC, 8 * 3600);
        m_clock = std::make_unique<ManualClock>(heard);
        Clock::install(m_clock.get());
        GatewayClock::heard(heard);
        const auto asleep = [this](qint64 secs) {
            m_steady->sleepSecs(secs);
            m_clock->advanceSecs(secs);
        };
        asleep(8 * 86400);
        QCOMPARE(GatewayClock::now(), heard.addDays(8));
        QCOMPARE(GatewayClock::earlierNow(), heard.addDays(8));
        QCOMPARE(GatewayClock::purgeCutoff(7).date(), QDate(2026, 12, 2));
        m_steady->advanceSecs(3600);
        m_clock->advanceSecs(3600);
        asleep(3 * 86400);
        QCOMPARE(GatewayClock::now(), heard.addDays(11).addSecs(3600));
        QCOMPARE(GatewayClock::purgeCutoff(7).date(), QDate(2026, 12, 5));
    }

    // One answer whose Date is days away both from the gateway's time heard
    // before and from this computer's clock is not believed; a second that
    // agrees with it is, and so is the next Date that agrees with either
    // clock. The run's first Date is believed whatever this computer's clock
    // says, and a Date this computer's clock agrees with at once.
    void aDateDaysOffIsNotBelievedAlone_data()
    {
        QTest::addColumn<qint64>("clientAheadMs"); // this computer's clock against the gateway's
        QTest::addColumn<bool>("heardBefore");     // the login heard the gateway's clock
        QTest::addColumn<qint64>("offMs");         // the answer's Date against the gateway's clock
        QTest::addColumn<bool>("believedAlone");
        const qint64 y2000 = QDateTime(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch()
                             - QDateTime::currentMSecsSinceEpoch();
        QTest::newRow("eight days behind") << qint64(0) << true << -8 * kDayMs << false;
        QTest::newRow("eight days ahead") << qint64(0) << true << 8 * kDayMs << false;
        QTest::newRow("Sat, 01 Jan 2000") << qint64(0) << true << y2000 << false;
        QTest::newRow("this computer's clock eight days behind, Date two days ahead")
            << -8 * kDayMs << true << 2 * kDayMs << false;
        QTest::newRow("twenty hours behind") << qint64(0) << true << -20 * 3600 * 1000LL << true;
        QTest::newRow("as this computer's clock, eight days ahead")
            << 8 * kDayMs << true << 8 * kDayMs << true;
        QTest::newRow("first of the run, this computer's clock eight days ahead")
            << 8 * kDayMs << false << qint64(0) << true;
    }

    void aDateDaysOffIsNotBelievedAlone()
    {
        QFETCH(qint64, clientAheadMs);
        QFETCH(bool, heardBefore);
        QFETCH(qint64, offMs);
        QFETCH(bool, believedAlone);
        m_clock = std::make_unique<ManualClock>(QDateTime::currentDateTime().addMSecs(clientAheadMs));
        Clock::install(m_clock.get());
        QDateTime login;
        if (heardBefore) {
            QCOMPARE(answerBelieved(0), 1);
            login = GatewayClock::now();
        }
        if (believedAlone) {
            QCOMPARE(answerBelieved(offMs), 1);
            return;
        }
        QCOMPARE(answerBelieved(offMs), 0);
        QCOMPARE(GatewayClock::now(), login);
        QCOMPARE(answerBelieved(offMs), 1);
        // Back to the true Date: this computer's clock, where it is right,
        // agrees with it.
        if (clientAheadMs == 0)
            QCOMPARE(answerBelieved(0), 1);
    }

    // A run that has heard nothing knows nothing: no time to purge by. The
    // next run (a fresh steady clock) forgets what the last one heard.
    void unknownUntilHeardInTheRun()
    {
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
        Clock::install(m_clock.get());
        QVERIFY(!GatewayClock::isKnown());
        QVERIFY(!GatewayClock::now().isValid());
        QVERIFY(!GatewayClock::earlierNow().isValid());
        GatewayClock::heard(QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC));
        QVERIFY(GatewayClock::isKnown());
        newRun();
        QVERIFY(!GatewayClock::isKnown());
        GatewayClock::heard(QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC));
        GatewayClock::forget();
        QVERIFY(!GatewayClock::earlierNow().isValid());
    }

    // Every answer of the gateway feeds it, by the gateway's own clock (here
    // two days behind the system's): the request object's asynchronous and
    // blocking requests, a failed answer (HTTP 500) as well, and the request
    // threads' answers (read on their worker thread).
    void fedByEveryAnswer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("asynchronous") << "async";
        QTest::newRow("blocking") << "sync";
        QTest::newRow("HTTP 500") << "500";
        QTest::newRow("request thread") << "thread";
    }

    void fedByEveryAnswer()
    {
        QFETCH(QString, how);
        const qint64 offset = -2 * kDayMs;
        sandboxSetClockOffset(offset);
        QVERIFY(!GatewayClock::isKnown());
        const QString url = m_fixture->url(kCountries);
        const QDateTime before = gatewaySecond(offset);
        if (how == "thread") {
            HttpThread thread;
            QSignalSpy finished(&thread, &QThread::finished);
            thread.addRequests({url}, {QByteArray()});
            thread.start();
            QVERIFY(finished.wait(10000));
            QCOMPARE(thread.getReplies().size(), 1);
        } else if (how == "sync") {
            HttpCommObject http;
            QCOMPARE(http.sendRequestSync(url, QByteArray(), false), int(HttpCommObject::Done));
        } else {
            if (how == "500")
                m_fixture->gateway().setFault(kCountries, SandboxFault::httpStatus(500));
            HttpCommObject http;
            QSignalSpy done(&http, &HttpCommObject::finishedNetWork);
            QSignalSpy failed(&http, &HttpCommObject::netWorkError);
            QVERIFY(http.sendRequest(url, QByteArray(), false, false));
            QTRY_VERIFY(done.size() + failed.size() == 1);
            QCOMPARE(failed.size(), how == "500" ? 1 : 0);
        }
        const QDateTime after = gatewaySecond(offset);
        QVERIFY(GatewayClock::isKnown());
        // Nothing of the steady clock has passed: the time heard itself.
        const QDateTime heard = GatewayClock::now();
        QVERIFY2(heard >= before && heard <= after,
                 qPrintable(heard.toString(Qt::ISODate) + " " + before.toString(Qt::ISODate)));
        QCOMPARE(GatewayClock::earlierNow(), heard);
    }

    // Only the gateway's answers count: another server's clock (a plain
    // HTTP server that is not the configured gateway) is never heard.
    void otherServersAreNotHeard()
    {
        SandboxGateway other;
        QVERIFY(other.listen());
        sandboxSetClockOffset(-5 * kDayMs);
        HttpCommObject http;
        QSignalSpy done(&http, &HttpCommObject::finishedNetWork);
        QVERIFY(http.sendRequest(other.url(kPublicGet), QByteArray(), false, false));
        QVERIFY(done.wait(5000));
        QVERIFY(!GatewayClock::isKnown());
        GatewayClock::noteReply(QUrl(other.url(kPublicGet)),
                                ChinaTime::httpDate(QDateTime::currentDateTimeUtc()));
        QVERIFY(!GatewayClock::isKnown());
        GatewayClock::noteReply(QUrl(m_fixture->url(kPublicGet)), "yesterday");
        QVERIFY(!GatewayClock::isKnown());
        GatewayClock::noteReply(QUrl(m_fixture->url(kPublicGet)),
                                ChinaTime::httpDate(QDateTime(QDate(2026, 3, 1), QTime(1, 2, 3), Qt::UTC)));
        QCOMPARE(GatewayClock::now(), QDateTime(QDate(2026, 3, 1), QTime(9, 2, 3), Qt::OffsetFromUTC, 8 * 3600));
    }
};

QTEST_MAIN(GatewayClockTest)
#include "tst_gatewayclock.moc"
