// The grab-orders page on a machine set to another zone than China's, against
// the sandbox gateway, which keeps China time whatever its process's zone:
// 数据同步 asks for China's today up to now and finds every order of it, a
// page opened before China's midnight offers the new day after it, and the
// page's purge keeps China's last fifteen days by the earlier of this
// computer's clock and the gateway's, which a sleep of the computer leaves
// right.
#include "support/GrabFixture.h"
#include "GatewayHearing.h"
#include "support/ToolFixture.h"

#include <QDateTimeEdit>
#include <QJsonArray>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

#include "ProcessZone.h"
#include "SandboxGrab.h"
#include "common/ChinaDays.h"
#include "communication/GatewayClock.h"
#include "database/DisplaySettings.h"
#include "print/SqlTableModel.h"
#include "tool/GrabOrdersWidget.h"
#include "tool/GrabQueryWidget.h"
#include "tool/GrabWork.h"
#include "platform/SteadyClock.h"

namespace {

const QString kOrders = QStringLiteral("/kx_nqp_toolbox/hrxOrderService/selectHrxOrderInfo");

QDateTime utc(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC);
}

// An order of the shop rule at the instant given.
QJsonObject orderAt(int n, const QDateTime &at)
{
    return sandboxGrabbedOrder(n, QStringLiteral("KXSHOP01"), QStringLiteral("0210001234"),
                               QString(), at.toMSecsSinceEpoch());
}

std::unique_ptr<GrabOrdersWidget> openPage(GrabFixture &f)
{
    auto page = std::make_unique<GrabOrdersWidget>(f.db());
    page->controller->worker()->setRetryPauses(10, 20);
    displayColumnFlags = {50};
    if (!QTest::qWaitFor([&] { return page->ruleCombo->count() > 0; }, 20000))
        return nullptr;
    return page;
}

void addZones()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("China") << QByteArray("Asia/Shanghai");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("New York") << QByteArray("America/New_York");
}

} // namespace

class TestGrabZone : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        sandboxSetClockOffset(0);
        Clock::install(nullptr);
        SteadyClock::install(nullptr);
    }
    void syncAsksForChinasToday_data() { addZones(); }
    void syncAsksForChinasToday();
    void pageOpenedBeforeChinasMidnight_data() { addZones(); }
    void pageOpenedBeforeChinasMidnight();
    void purgeKeepsChinasFifteenDays_data();
    void purgeKeepsChinasFifteenDays();
    void noPurgeBeforeTheGatewayIsHeard();
    void syncedAfterASleepStayFifteenDays_data() { addZones(); }
    void syncedAfterASleepStayFifteenDays();
};

// 10:00 UTC is 18:00 in China (05:00 in New York): the 43 orders of China's
// day so far are all asked for and found, none of the day before.
void TestGrabZone::syncAsksForChinasToday()
{
    QFETCH(QByteArray, zone);
    ProcessZone scope(zone);
    const QDateTime now = utc(16, 10, 0);
    InstantClock clock(now);
    Clock::install(&clock);
    sandboxSetClockOffset(now.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());

    GrabFixture f;
    QVERIFY(f.isValid());
    QJsonArray orders;
    // China 12-16 17:59 back to 00:29, 25 minutes apart.
    for (int i = 0; i < 43; ++i)
        orders.append(orderAt(i + 1, now.addSecs(-60 - i * 25 * 60)));
    // China 12-15 23:50 back to 22:20: the day before.
    for (int i = 0; i < 4; ++i)
        orders.append(orderAt(100 + i, utc(15, 15, 50).addSecs(-i * 30 * 60)));
    f.state()["orders"] = orders;
    f.state()["repeatAcrossPages"] = false;

    auto page = openPage(f);
    QVERIFY(page);
    QCOMPARE(page->startEdit->dateTime(), utc(15, 16, 0)); // China's 00:00
    QCOMPARE(page->endEdit->dateTime(), now);
    QCOMPARE(page->endEdit->maximumDateTime().toUTC(),
             QDateTime(QDate(2026, 12, 16), QTime(15, 59, 59), Qt::UTC));

    DialogAnswers::queueMessageBox(1); // stop and list
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 1, 20000);
    QVERIFY2(shownBoxes().at(0).startsWith(QStringLiteral("温馨提示|数据同步已完成:\n")),
             qPrintable(shownBoxes().at(0)));
    QVERIFY2(shownBoxes().at(0).endsWith(QStringLiteral(" 共 43 条数据\n是否停止数据同步并查询数据？")),
             qPrintable(shownBoxes().at(0)));
    const QJsonObject body = f.gateway().lastRequest(kOrders + "/1/20").jsonBody();
    QCOMPARE(body.value("startTime").toString(), QStringLiteral("2026-12-16 00:00:00"));
    QCOMPARE(body.value("endTime").toString(), QStringLiteral("2026-12-16 18:00:00"));
    QCOMPARE(f.count("grab_order_waybill"), 43);
    // The list after the run: the same range on this machine's clock.
    QCOMPARE(page->model->rowCount(), 43);
}

// Opened at 23:55 China time, synchronised at 00:05: the edits offer the new
// day, "只查当天" asks for it from its 00:00 up to now and finds its orders.
void TestGrabZone::pageOpenedBeforeChinasMidnight()
{
    QFETCH(QByteArray, zone);
    ProcessZone scope(zone);
    const QDateTime opened = utc(16, 15, 55);
    InstantClock clock(opened);
    Clock::install(&clock);
    sandboxSetClockOffset(opened.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());

    GrabFixture f;
    QVERIFY(f.isValid());
    QJsonArray orders;
    for (int i = 0; i < 3; ++i) // China 12-17 00:03, 00:02, 00:01
        orders.append(orderAt(i + 1, utc(16, 16, 3 - i)));
    for (int i = 0; i < 5; ++i) // China 12-16 23:00 and before
        orders.append(orderAt(10 + i, utc(16, 15, 0).addSecs(-i * 600)));
    f.state()["orders"] = orders;
    f.state()["repeatAcrossPages"] = false;

    auto page = openPage(f);
    QVERIFY(page);
    page->show();
    QCOMPARE(page->endEdit->maximumDateTime().toUTC(), utc(16, 15, 59).addSecs(59));

    const QDateTime later = utc(16, 16, 5);
    clock.set(later);
    sandboxSetClockOffset(later.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
    // The clerk opens the end's calendar: it offers China's new day.
    QTest::mouseClick(page->endEdit, Qt::LeftButton);
    const QDateTime newLatest = utc(17, 15, 59).addSecs(59);
    QCOMPARE(page->endEdit->maximumDateTime().toUTC(), newLatest);
    QCOMPARE(page->endEdit->maximumDateTime(), ChinaDays::endOf(QDate(2026, 12, 17)));

    DialogAnswers::queueMessageBox(0); // "只查当天"
    DialogAnswers::queueMessageBox(1); // stop and list
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QCOMPARE(shownBoxes().value(0),
             QStringLiteral("提示|您选择的开始时间较长，可能需要很长时间，是否调整为只查询当天"));
    QCOMPARE(page->startEdit->dateTime().toUTC(), utc(16, 16, 0));
    QCOMPARE(page->endEdit->dateTime().toUTC(), later);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 2, 20000);
    QVERIFY2(shownBoxes().at(1).endsWith(QStringLiteral(" 共 3 条数据\n是否停止数据同步并查询数据？")),
             qPrintable(shownBoxes().at(1)));
    const QJsonObject body = f.gateway().lastRequest(kOrders + "/1/20").jsonBody();
    QCOMPARE(body.value("startTime").toString(), QStringLiteral("2026-12-17 00:00:00"));
    QCOMPARE(body.value("endTime").toString(), QStringLiteral("2026-12-17 00:05:00"));
    QCOMPARE(page->model->rowCount(), 3);

    // The filter panel's query takes China's new day as its latest too.
    page->queryPanel->setDateBounds(later.addDays(-15), opened);
    QCOMPARE(page->queryPanel->endEdit->maximumDateTime().toUTC(), utc(16, 15, 59).addSecs(59));
    QTest::mouseClick(page->queryPanel->queryButton, Qt::LeftButton);
    QCOMPARE(page->queryPanel->endEdit->maximumDateTime().toUTC(), newLatest);
}

void TestGrabZone::purgeKeepsChinasFifteenDays_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("aheadDays");  // this computer's clock against the gateway's
    QTest::addColumn<QString>("cutoff"); // China's date whose start is the cut
    const QList<QPair<QString, QByteArray>> zones{{"China", "Asia/Shanghai"},
                                                  {"UTC", "UTC"},
                                                  {"New York", "America/New_York"},
                                                  {"Tokyo", "Asia/Tokyo"}};
    for (const auto &zone : zones) {
        const QByteArray name = zone.first.toUtf8();
        QTest::newRow(name + ", agreeing") << zone.second << 0 << "2026-12-02";
        QTest::newRow(name + ", seven days ahead") << zone.second << 7 << "2026-12-02";
        QTest::newRow(name + ", twelve days ahead") << zone.second << 12 << "2026-12-02";
        QTest::newRow(name + ", eight days behind") << zone.second << -8 << "2026-11-24";
    }
}

// Opened at 00:30 China time by the gateway's clock (the login heard it),
// this computer's clock days off: the orders from the start of China's day
// fifteen days before the earlier clock's today stay, a printed one with its
// print count too; those before go.
void TestGrabZone::purgeKeepsChinasFifteenDays()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, aheadDays);
    QFETCH(QString, cutoff);
    ProcessZone scope(zone);
    const QDateTime gateway = utc(16, 16, 30); // China 12-17 00:30
    InstantClock clock(gateway.addSecs(qint64(aheadDays) * 86400));
    Clock::install(&clock);
    sandboxSetClockOffset(gateway.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());

    GrabFixture f;
    QVERIFY(f.isValid());
    QVERIFY(hearTestGateway(f.gateway()));
    const QDateTime edge(QDate::fromString(cutoff, Qt::ISODate), QTime(0, 0), Qt::OffsetFromUTC,
                         8 * 3600);
    struct Row { const char *waybill; QDateTime ordered; int prints; };
    const QList<Row> rows{{"KX7300000001", edge, 0},
                          {"KX7300000002", edge.addSecs(-1), 0},
                          {"KX7300000003", gateway.addDays(-5), 2},
                          {"KX7300000004", gateway.addDays(-10), 0},
                          {"KX7300000005", edge.addDays(-1), 1}};
    QSqlQuery q(f.db()->userDatabase());
    for (const Row &r : rows) {
        QVERIFY(q.prepare("insert into grab_order_waybill (waybill_no, commit_time, print_status, "
                          "order_status) values (?, ?, ?, '1')"));
        q.addBindValue(QString::fromLatin1(r.waybill));
        q.addBindValue(r.ordered.toLocalTime().toString("yyyy-MM-dd hh:mm:ss"));
        q.addBindValue(r.prints);
        QVERIFY(q.exec());
    }

    GrabOrdersWidget page(f.db());
    QCOMPARE(f.column("select waybill_no || '|' || print_status from grab_order_waybill order by "
                      "waybill_no"),
             (QStringList{"KX7300000001|0", "KX7300000003|2", "KX7300000004|0"}));
}

// A run that has not heard the gateway's time deletes no grabbed order by
// age, however old; once it has, opening the page does.
void TestGrabZone::noPurgeBeforeTheGatewayIsHeard()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    GatewayClock::forget();
    QSqlQuery q(f.db()->userDatabase());
    QVERIFY(q.prepare("insert into grab_order_waybill (waybill_no, commit_time, order_status) "
                      "values ('KX7300000009', ?, '1')"));
    q.addBindValue(QDateTime::currentDateTime().addDays(-40).toString("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(q.exec());
    {
        GrabOrdersWidget page(f.db());
        QCOMPARE(f.count("grab_order_waybill"), 1);
    }
    QVERIFY(hearTestGateway(f.gateway()));
    GrabOrdersWidget page(f.db());
    QCOMPARE(f.count("grab_order_waybill"), 0);
}

// The page opened at 10:00 China time, then the computer slept eight days
// with it open (the steady clock stood, this computer's clock and the
// gateway's went on). 数据同步 then stamps the orders that name no time of
// their own with the time after the sleep, and the next start eight days
// later keeps them: they are eight days old, not sixteen. A row older than
// fifteen days goes.
void TestGrabZone::syncedAfterASleepStayFifteenDays()
{
    QFETCH(QByteArray, zone);
    ProcessZone scope(zone);
    const QDateTime opened = utc(1, 2, 0); // China 12-01 10:00
    InstantClock clock(opened);
    Clock::install(&clock);
    auto steady = std::make_unique<ManualSteadyClock>(1000);
    SteadyClock::install(steady.get());
    const auto uninstall = qScopeGuard([] { SteadyClock::install(nullptr); });
    const auto gatewayAt = [](const QDateTime &at) {
        sandboxSetClockOffset(at.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
    };
    gatewayAt(opened);

    GrabFixture f;
    QVERIFY(f.isValid());
    QJsonArray orders;
    for (int i = 0; i < 3; ++i)
        orders.append(orderAt(i + 1, opened.addSecs(-3600 - i * 60)));
    f.state()["orders"] = orders;
    f.state()["repeatAcrossPages"] = false;
    f.state()["timesMissing"] = true;
    QSqlQuery q(f.db()->userDatabase());
    QVERIFY(q.prepare("insert into grab_order_waybill (waybill_no, commit_time, order_status) "
                      "values ('KX7300000020', ?, '1')"));
    q.addBindValue(opened.addSecs(-3600).toLocalTime().toString("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(q.exec());

    auto page = openPage(f); // its rules are the gateway's first answer
    QVERIFY(page);
    QVERIFY(GatewayClock::isKnown());
    const qint64 week = 8 * 86400;
    steady->sleepSecs(week);
    clock.advanceSecs(week);
    const QDateTime woke = opened.addSecs(week);
    gatewayAt(woke);

    DialogAnswers::queueMessageBox(1); // "查询指定时间": the day the page was opened
    DialogAnswers::queueMessageBox(1); // stop and list
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 2, 20000);
    QVERIFY2(shownBoxes().at(1).endsWith(QStringLiteral(" 共 3 条数据\n是否停止数据同步并查询数据？")),
             qPrintable(shownBoxes().at(1)));
    const QStringList stamped = f.column("select commit_time from grab_order_waybill where "
                                         "waybill_no <> 'KX7300000020'");
    QCOMPARE(stamped.size(), 3);
    for (const QString &text : stamped) {
        const QDateTime at = QDateTime::fromString(text, "yyyy-MM-dd hh:mm:ss");
        QVERIFY2(qAbs(at.secsTo(woke)) < 600, qPrintable(text));
    }
    page.reset();

    // The next start, eight days after the wake: China's fifteen days begin
    // on 12-02.
    SteadyClock::install(nullptr);
    steady = std::make_unique<ManualSteadyClock>(1000);
    SteadyClock::install(steady.get());
    const QDateTime next = woke.addSecs(week);
    clock.set(next);
    gatewayAt(next);
    QVERIFY(hearTestGateway(f.gateway()));
    GrabOrdersWidget again(f.db());
    QCOMPARE(f.count("grab_order_waybill"), 3);
    QCOMPARE(f.count("grab_order_waybill", "waybill_no = 'KX7300000020'"), 0);
}

NQP_TEST_MAIN(TestGrabZone)
#include "tst_grabzone.moc"
