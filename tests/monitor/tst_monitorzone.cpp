// The monitoring page and the change records on a machine set to another
// zone than China's, against the sandbox gateway (which reads the ranges it
// is sent, and stamps what it makes, in China time by its own clock whatever
// its process's zone): the day presets, the confirmed range and the change
// records' window are China's days as of the query, also on a page or dialog
// opened before China's midnight.
#include <QButtonGroup>
#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include "ProcessZone.h"
#include "TestSupport.h"
#include "support/ActionsSupport.h"
#include "support/MonitorFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/DateTimeCouple.h"
#include "communication/HttpCommObject.h"
#include "monitor/MonitorWidget.h"
#include "monitor/QKXChangeLogWidget.h"
#include "platform/DialogAnswers.h"

using namespace ActionsSupport;

namespace {

constexpr int kWait = 20000;
constexpr qint64 kStepMs = 13LL * 60 * 1000; // between two entries of the sandbox

QDateTime utc(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC);
}

void addZones()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("China") << QByteArray("Asia/Shanghai");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("New York") << QByteArray("America/New_York");
}

// The monitoring service's entries from the anchor back to the start.
int entriesSince(qint64 anchor, const QDateTime &start)
{
    return int((anchor - start.toMSecsSinceEpoch()) / kStepMs) + 1;
}

} // namespace

class TestMonitorZone : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        sandboxSetClockOffset(0);
        Clock::install(nullptr);
    }
    void threeDaysHoldMinutesOldWaybills_data() { addZones(); }
    void threeDaysHoldMinutesOldWaybills();
    void confirmedRangeOfAPageOpenedBeforeMidnight_data() { addZones(); }
    void confirmedRangeOfAPageOpenedBeforeMidnight();
    void changeRecordsHoldAChangeJustMade_data() { addZones(); }
    void changeRecordsHoldAChangeJustMade();

private:
    void setClock(InstantClock &clock, const QDateTime &at)
    {
        clock.set(at);
        sandboxSetClockOffset(at.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
    }
    // Asks the gateway for a forwarding of waybill i and submits it, as the
    // clerk's forwarding dialog does.
    static bool forward(MonitorFixture &fx, int i);
};

bool TestMonitorZone::forward(MonitorFixture &fx, int i)
{
    const QString number = MonitorFixture::sandboxNumber(i);
    const QString cusId = QStringLiteral("0755A10086");
    HttpCommObject comm;
    QJsonObject body{{"waybillNo", number}, {"serviceCode", "1"}, {"cusId", cusId},
                     {"reContact", "何静"}, {"reTel", "13900002222"},
                     {"reAddress", "广州市天河区体育西路8号"}};
    if (comm.sendRequestSync(fx.gateway().url(basePath("/f222")),
                             QJsonDocument(body).toJson(QJsonDocument::Compact), true)
        != HttpCommObject::Done)
        return false;
    const QJsonObject quote = QJsonDocument::fromJson(comm.replyData()).object().value("obj").toObject();
    body.insert("fee", quote.value("fee"));
    body.insert("standardNewDestAddress", quote.value("standardNewDestAddress"));
    if (comm.sendRequestSync(fx.gateway().url(basePath("/f223")),
                             QJsonDocument(body).toJson(QJsonDocument::Compact), true)
        != HttpCommObject::Done)
        return false;
    return QJsonDocument::fromJson(comm.replyData()).object().value("success").toBool();
}

// 17:00 UTC: noon in New York, 01:00 of the next day in China. "3 天" asks for
// China's today and the three days before it, and lists the waybills entered
// in the last hour.
void TestMonitorZone::threeDaysHoldMinutesOldWaybills()
{
    QFETCH(QByteArray, zone);
    ProcessZone scope(zone);
    const QDateTime now = utc(16, 17, 0);
    InstantClock clock(now);
    Clock::install(&clock);
    setClock(clock, now);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    const qint64 anchor = now.addSecs(-120).toMSecsSinceEpoch();
    fx.state()["anchor"] = double(anchor);

    MonitorWidget page(fx.db());
    QTest::mouseClick(page.dayGroup()->button(3), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    const QJsonObject body = bodyOf(fx.gateway().lastRequest(MonitorFixture::queryPath(1)));
    QCOMPARE(body.value("inputTimeStart").toString(), QStringLiteral("2026-12-14 00:00:00"));
    QCOMPARE(body.value("inputTimeEnd").toString(), QStringLiteral("2026-12-17 23:59:59"));
    for (int i = 0; i < 5; ++i) // entered 2 to 54 minutes ago
        QCOMPARE(fx.rowCount(QStringLiteral("waybill_no = '%1'").arg(MonitorFixture::sandboxNumber(i))), 1);
    QCOMPARE(fx.rowCount(), entriesSince(anchor, utc(13, 16, 0)));
    QCOMPARE(page.dateRange()->endDateTime().toUTC(), utc(17, 15, 59));
}

// Opened at 23:50 China time, the 3-day range confirmed with "确定" at 01:00:
// the range is taken again for China's new today.
void TestMonitorZone::confirmedRangeOfAPageOpenedBeforeMidnight()
{
    QFETCH(QByteArray, zone);
    ProcessZone scope(zone);
    const QDateTime opened = utc(16, 15, 50);
    InstantClock clock(opened);
    Clock::install(&clock);
    setClock(clock, opened);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    page.queryOnFirstShow();
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    QCOMPARE(bodyOf(fx.gateway().lastRequest(MonitorFixture::queryPath(1)))
                 .value("inputTimeEnd")
                 .toString(),
             QStringLiteral("2026-12-16 23:59:59"));

    const QDateTime later = utc(16, 17, 0);
    setClock(clock, later);
    const qint64 anchor = later.addSecs(-120).toMSecsSinceEpoch();
    fx.state()["anchor"] = double(anchor);
    QTest::mouseClick(page.dayGroup()->button(8), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    const QJsonObject body = bodyOf(fx.gateway().lastRequest(MonitorFixture::queryPath(1)));
    QCOMPARE(body.value("inputTimeStart").toString(), QStringLiteral("2026-12-14 00:00:00"));
    QCOMPARE(body.value("inputTimeEnd").toString(), QStringLiteral("2026-12-17 23:59:59"));
    QCOMPARE(fx.rowCount(QStringLiteral("waybill_no = '%1'").arg(MonitorFixture::sandboxNumber(0))), 1);
    QCOMPARE(fx.rowCount(), entriesSince(anchor, utc(13, 16, 0)));
}

// A change made at 16:23 UTC (00:23 of the next day in China) is in the
// records "变更记录" downloads at 16:25, and in those of a change-record
// window opened at 15:50 and confirmed then.
void TestMonitorZone::changeRecordsHoldAChangeJustMade()
{
    QFETCH(QByteArray, zone);
    ProcessZone scope(zone);
    const QDateTime opened = utc(16, 15, 50);
    InstantClock clock(opened);
    Clock::install(&clock);
    setClock(clock, opened);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    fx.gateway().state(QStringLiteral("monitorActions"))["changes"] = QJsonArray();
    QKXChangeLogWidget dialog(fx.db());

    setClock(clock, utc(16, 16, 23));
    QVERIFY(forward(fx, 0));
    setClock(clock, utc(16, 16, 25));

    MonitorWidget page(fx.db());
    QPointer<QWidget> window;
    connect(&page, &MonitorWidget::changeLogOpened, [&](QWidget *w) { window = w; });
    QTest::mouseClick(page.changeLogButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window, kWait);
    const QString path = basePath(QStringLiteral("/f220/1/20"));
    QJsonObject body = bodyOf(fx.gateway().lastRequest(path));
    QCOMPARE(body.value("inputTimeStart").toString(), QStringLiteral("2026-12-14 00:00:00"));
    QCOMPARE(body.value("inputTimeEnd").toString(), QStringLiteral("2026-12-17 23:59:59"));
    auto *shown = qobject_cast<QKXChangeLogWidget *>(window.data());
    QVERIFY(shown);
    QCOMPARE(shown->model()->rowCount(), 1);
    QCOMPARE(shown->model()->index(0, 2).data().toString(), MonitorFixture::sandboxNumber(0));
    window->close();
    QTRY_VERIFY(!window);

    QVERIFY(fx.db()->clearChangeRecords());
    QSignalSpy ended(&dialog, &QKXChangeLogWidget::requestEnded);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QVERIFY(ended.wait(kWait));
    body = bodyOf(fx.gateway().lastRequest(path));
    QCOMPARE(body.value("inputTimeStart").toString(), QStringLiteral("2026-12-14 00:00:00"));
    QCOMPARE(body.value("inputTimeEnd").toString(), QStringLiteral("2026-12-17 23:59:59"));
    QCOMPARE(dialog.model()->rowCount(), 1);
}

NQP_TEST_MAIN(TestMonitorZone)
#include "tst_monitorzone.moc"
