/*
 * Records usage events at dates set by hand, uploads them, and checks what the gateway received
 * and which days are still stored. The recorder files an event under the day the installed clock
 * shows, and an upload sends the days before that clock's today. A day is deleted once the gateway
 * has accepted it and otherwise waits for another run. init connects clock, database, gateway,
 * session and recorder in that order, and cleanup has to release them so that the process-wide
 * recorder and clock keep no pointer to something destroyed.
 */
#include "TestSupport.h"
#include "WaitBounds.h"
#include "support/MainGateway.h"

#include "common/HelperFunctions.h"
#include "common/statistical_recorder.h"
#include "main/statistical_commit.h"
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

// Usage events recorded per day in the user's file, and the upload of the
// finished days to the toolbox service over real HTTPS to the sandbox gateway.
class TestUsageStatistics : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void uploadsEachFinishedDayInOrderedIndentedJson();
    void printTypesWithoutNameRecordNothing_data();
    void printTypesWithoutNameRecordNothing();
    void exportWithoutRowsIsNotStored_data();
    void exportWithoutRowsIsNotStored();
    void refusedDayStaysWhileLaterDaysAreSent();
    void failedReplyKeepsTheDayAndMovesOn_data();
    void failedReplyKeepsTheDayAndMovesOn();
    void timedOutDayStays();
    void nothingPendingSendsNothing();
    void exportOnlyDayIsSentAlone();
    void eventAfterMidnightCountsForTheNewDay();
    void noTokenOverHttp();
    void untrustedGatewayGetsNoDay();
    void recorderDropsEventsOnceItsDatabaseIsGone();
    void destroyingStopsTheRunAndDeletesNothing();

private:
    // Upload path, used both to pick out the recorded requests and to attach a fault to them.
    static constexpr const char *kPath = "/kx_nqp_toolbox/toolBoxService/f100";

    // Sets the clock to a day of May 2024: setDay(3, 15, 30) is 2024-05-03 15:30:00. Events
    // recorded afterwards belong to that day.
    void setDay(int day, int hour = 10, int minute = 0, int second = 0)
    {
        clock->set(QDateTime(QDate(2024, 5, day), QTime(hour, minute, second)));
    }
    // Stamps the export with the installed clock, so setDay has to be called first.
    static OrderExportInfo exportOf(const QString &conditions, int rows, int type)
    {
        return OrderExportInfo{Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), conditions, rows,
                               type};
    }
    static statistical_recorder *recorder() { return statistical_recorder::instance(); }
    // The stored days, "date|create_order_save|grap_order_total|print_bill_type", by date.
    QStringList days() const
    {
        // The print type may be null and is read as an empty text, which is why a day without a
        // print run ends in a bar: "2024-05-06|1|0|".
        return f->rows(QStringLiteral("select create_time, create_order_save, grap_order_total, "
                                      "ifnull(print_bill_type, '') from tb_statistical order by create_time"));
    }
    QVariantList exportDays() const
    {
        // Sorted by rowid, so the dates come in the order in which the exports were stored.
        return f->column(QStringLiteral("select create_time from tb_statistical_export_order order by rowid"));
    }
    // One whole upload run with the given time-out per day.
    void runUpload(int timeoutMs = statistical_work::kDefaultTimeoutMs)
    {
        // The upload object lives for this call alone. The time-out applies to a single day, while
        // the 15 seconds below cover the whole run.
        statistical_commit commit(f->db.get());
        commit.setTimeout(timeoutMs);
        // Attached before the start, so the end of a very short run cannot be missed.
        QSignalSpy finished(&commit, &statistical_commit::runFinished);
        commit.startThread();
        // A failed check here returns from this helper only; the calling test goes on with its own
        // comparisons.
        QVERIFY(commit.isStarted());
        QVERIFY(finished.wait(15000));
    }
    QJsonObject postedDay(const QString &date) const
    {
        for (const SandboxRequest &request : gateway->requests(QLatin1String(kPath)))
            if (request.jsonBody().value(QStringLiteral("createTime")).toString() == date)
                return request.jsonBody();
        // A day that was not posted gives an empty object, whose missing values fail the caller's
        // comparisons.
        return {};
    }
    // Days in the order they were posted.
    QStringList postedDates() const
    {
        QStringList dates;
        for (const SandboxRequest &request : gateway->requests(QLatin1String(kPath)))
            dates << request.jsonBody().value(QStringLiteral("createTime")).toString();
        return dates;
    }

    // Clock::install keeps the bare pointer, so this object must stay alive until cleanup has
    // installed null.
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<UserDbFixture> f;
    std::unique_ptr<SandboxGateway> gateway;
};

void TestUsageStatistics::init()
{
    // Today is 2024-05-06 for a test that does not move the clock.
    clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    Clock::install(clock.get());
    f = std::make_unique<UserDbFixture>();
    QVERIFY(f->open());
    gateway = std::make_unique<SandboxGateway>();
    // The gateway is started with the fixture's folder, so the fixture has to exist by now.
    QVERIFY(startGateway(*gateway, f->app));
    startTestSession(*gateway, QStringLiteral("stats-session-token"));
    // The recorder outlives the tests and has to be tied to the new database before the first
    // event.
    f->db->attachStatisticalRecorder();
}

void TestUsageStatistics::cleanup()
{
    // The recorder lets go of its store before the database is destroyed further down.
    recorder()->setStore({});
    // The token is a global and would otherwise be sent by the next test that makes a request.
    g_sessionToken.clear();
    gateway.reset();
    f.reset();
    // Comes after the fixture has released its own use of the database.
    dropDatabaseConnections();
    // The clock is taken out of use before the object behind it is freed.
    Clock::install(nullptr);
    clock.reset();
}

void TestUsageStatistics::uploadsEachFinishedDayInOrderedIndentedJson()
{
    // Day 4: only a print run. Day 5: counters, two print runs, amounts and
    // exports. Today (6): a save, which stays.
    setDay(4);
    // Print type 1 is stored by name, as the row of May 4 shows: 100mm*150mm.
    recorder()->setPrintBillType(1);
    setDay(5, 9);
    // Number 0 raises the first counter, createOrderSave, and number 7 the eighth,
    // hkTipWindowHelp. Two calls with 0 give the 2 in the row of May 5.
    recorder()->addCount(0);
    recorder()->addCount(0);
    recorder()->addCount(7);
    recorder()->setPrintBillType(5);
    // The later print run of a day replaces the earlier one, so the row keeps the name of type 7,
    // Secret_A4.
    recorder()->setPrintBillType(7);
    // Amounts of the same kind add up: 25 + 5 = 30 under number 9, which is uploaded as
    // grapOrderTotal. Number 10 goes to grapPrintTimes.
    recorder()->addAmount(9, 25);
    recorder()->addAmount(9, 5);
    recorder()->addAmount(10, 3);
    // The quotation marks in the condition have to survive both the database and the JSON text.
    recorder()->addExportRecord(exportOf(QStringLiteral("状态 = \"已签收\""), 12, 1));
    recorder()->addExportRecord(exportOf(QString(), 4, 3));
    setDay(6);
    recorder()->addCount(0);
    QCOMPARE(days(), (QStringList{"2024-05-04|0|0|100mm*150mm", "2024-05-05|2|30|Secret_A4", "2024-05-06|1|0|"}));

    MainLogCapture log;
    runUpload();

    QCOMPARE(gateway->requestCount(QLatin1String(kPath)), 2);
    // The 16 keys in the order the body must have. The check of the zero counters below relies on
    // these positions.
    const QStringList keys{"createOrderSave",  "createOrderCancel", "batchImportOrder", "modelDownload",
                           "createImportModel", "hkTipWindowSave",  "hkTipWindowCancel", "hkTipWindowHelp",
                           "printBillType",    "grapOrderTimes",    "grapOrderTotal",   "grapPrintTimes",
                           "ipAddr",           "macAddr",           "createTime",       "orderExportInfo"};
    // With exactly four spaces before the quotation mark the pattern catches the outer keys. The
    // keys of an export are indented by twelve and do not match.
    const QRegularExpression topLevelKey(QStringLiteral("^    \"(\\w+)\": "),
                                         QRegularExpression::MultilineOption);
    for (const SandboxRequest &request : gateway->requests(QLatin1String(kPath))) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("token"), QByteArray("stats-session-token"));
        QCOMPARE(request.header("x-gray-flag"), QByteArray("0"));
        QVERIFY(request.header("content-type").startsWith("application/json"));
        QVERIFY(request.tls);
        // The order is read from the raw text, because a parsed QJsonObject sorts its keys and
        // would hide a wrong order.
        QStringList order;
        auto it = topLevelKey.globalMatch(QString::fromUtf8(request.body));
        while (it.hasNext())
            order << it.next().captured(1);
        QCOMPARE(order, keys); // indented, in the service's order
        QVERIFY(request.body.startsWith("{\n    \"createOrderSave\": "));
        QVERIFY(log.contains(QStringLiteral("[响应] statistical_work::dowork") + QString::fromUtf8(request.body)));
    }

    const QJsonObject d4 = postedDay(QStringLiteral("2024-05-04"));
    // mid(0, 8) takes the eight counters and mid(9, 3) the three grap values, leaving out
    // printBillType at index 8, which is a text.
    for (const QString &key : keys.mid(0, 8) + keys.mid(9, 3)) {
        // Needed beside the comparison with 0, because toInt also returns 0 for a missing key or a
        // text.
        QVERIFY2(d4.value(key).isDouble(), qPrintable(key));
        QCOMPARE(d4.value(key).toInt(), 0);
    }
    QCOMPARE(d4.value("printBillType"), QJsonValue("100mm*150mm"));
    QCOMPARE(d4.value("ipAddr"), QJsonValue(localIPv4Address()));
    QCOMPARE(d4.value("macAddr"), QJsonValue(localMacAddress()));
    QCOMPARE(d4.value("orderExportInfo"), QJsonValue(QJsonArray()));

    const QJsonObject d5 = postedDay(QStringLiteral("2024-05-05"));
    QCOMPARE(d5.value("createOrderSave"), QJsonValue(2));
    QCOMPARE(d5.value("hkTipWindowHelp"), QJsonValue(1));
    QCOMPARE(d5.value("printBillType"), QJsonValue("Secret_A4"));
    QCOMPARE(d5.value("grapOrderTotal"), QJsonValue(30));
    QCOMPARE(d5.value("grapPrintTimes"), QJsonValue(3));
    // The exports stand in the order they were recorded, with the time set by setDay(5, 9). An
    // export without conditions keeps its key with an empty text.
    QCOMPARE(d5.value("orderExportInfo"),
             QJsonValue(QJsonArray{QJsonObject{{"exportConditions", "状态 = \"已签收\""}, {"orderRecords", 12},
                                               {"exportTime", "2024-05-05 09:00:00"}, {"exportType", 1}},
                                   QJsonObject{{"exportConditions", ""}, {"orderRecords", 4},
                                               {"exportTime", "2024-05-05 09:00:00"}, {"exportType", 3}}}));
    // postedDates walks the same request list, so its index fits here. The day must have been
    // posted, which the checks on d5 have shown.
    const QByteArray body5 = gateway->requests(QLatin1String(kPath)).at(postedDates().indexOf("2024-05-05")).body;
    QVERIFY(body5.contains("\n        {\n            \"exportConditions\": "));

    // Both days were acknowledged and deleted; today stays.
    QCOMPARE(days(), (QStringList{"2024-05-06|1|0|"}));
    // The exports of a day are deleted together with its counters.
    QVERIFY(exportDays().isEmpty());
}

void TestUsageStatistics::printTypesWithoutNameRecordNothing_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("8") << 8;
    QTest::newRow("9") << 9;
    QTest::newRow("10") << 10;
    QTest::newRow("negative") << -1;
}

void TestUsageStatistics::printTypesWithoutNameRecordNothing()
{
    QFETCH(int, type);
    // The name is asked for first: these types have none, and recording them must not even create
    // a row for the day.
    QVERIFY(recorder()->printBillTypeName(type).isEmpty());
    recorder()->setPrintBillType(type);
    QVERIFY(days().isEmpty());
    // Type 0 does have a name, so it makes the row. The unnamed type recorded next must not
    // overwrite that name.
    recorder()->setPrintBillType(0);
    QCOMPARE(days(), (QStringList{"2024-05-06|0|0|A4 Double"}));
    recorder()->setPrintBillType(type);
    QCOMPARE(days(), (QStringList{"2024-05-06|0|0|A4 Double"}));
}

void TestUsageStatistics::exportWithoutRowsIsNotStored_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("stored");
    QTest::newRow("none") << 0 << 0;
    // A row count below zero is treated like none.
    QTest::newRow("negative") << -3 << 0;
    QTest::newRow("one") << 1 << 1;
}

void TestUsageStatistics::exportWithoutRowsIsNotStored()
{
    QFETCH(int, rows);
    QFETCH(int, stored);
    recorder()->addExportRecord(exportOf(QStringLiteral("x"), rows, 0));
    QCOMPARE(exportDays().size(), stored);
    QVERIFY(days().isEmpty()); // an export alone makes no counter row
}

void TestUsageStatistics::refusedDayStaysWhileLaterDaysAreSent()
{
    // Each day gets a counter and an export, so that both tables can show what was deleted and
    // what was kept.
    for (int day : {2, 3, 4}) {
        setDay(day);
        recorder()->addCount(0);
        recorder()->addExportRecord(exportOf(QStringLiteral("d%1").arg(day), day, 0));
    }
    setDay(6);
    // Makes the gateway turn down one date with this message, which should reappear in the log.
    gateway->state("statistics")["refuse"] = QJsonObject{{"2024-05-03", "日期无效"}};

    MainLogCapture log;
    runUpload();

    const QStringList posted = postedDates();
    QCOMPARE(posted.size(), 3);
    // The set leaves the order of posting open, and the size check before it rules out a day sent
    // twice.
    QCOMPARE(QSet<QString>(posted.begin(), posted.end()),
             (QSet<QString>{"2024-05-02", "2024-05-03", "2024-05-04"}));
    QCOMPARE(log.count(QStringLiteral("[响应] 埋点数据提交失败，错误 日期无效")), 1);
    QCOMPARE(days(), (QStringList{"2024-05-03|1|0|"}));
    // The refused day keeps its export as well as its counters, so a later run can send it whole.
    QCOMPARE(exportDays(), (QVariantList{"2024-05-03"}));
}

void TestUsageStatistics::failedReplyKeepsTheDayAndMovesOn_data()
{
    QTest::addColumn<SandboxFault>("fault");
    QTest::addColumn<QString>("logged"); // empty: no error line at all
    QTest::newRow("empty body") << SandboxFault::rawBody(QByteArray("")) << QString();
    QTest::newRow("HTTP 500, empty body") << SandboxFault::httpStatus(500, QByteArray("")) << QString();
    // The connection closes after the request was read: the day is not sent
    // again by the network layer, it waits for the next upload.
    QTest::newRow("connection dropped") << SandboxFault::dropConnection().times(1) << QString();
    QTest::newRow("HTTP 500 with an envelope") << SandboxFault::httpStatus(500) << "[响应] 网络异常";
    QTest::newRow("not JSON") << SandboxFault::rawBody("<html>busy</html>") << "[响应] 服务器数据格式异常， ";
    // These last two rows come with a message in the reply, and that message belongs in the logged
    // line.
    QTest::newRow("success false") << SandboxFault::failure("0101", "稍后再试")
                                   << "[响应] 埋点数据提交失败，错误 稍后再试";
    QTest::newRow("success missing") << SandboxFault::rawBody("{\"errorMessage\": \"没有结果\"}")
                                     << "[响应] 埋点数据提交失败，错误 没有结果";
}

void TestUsageStatistics::failedReplyKeepsTheDayAndMovesOn()
{
    QFETCH(SandboxFault, fault);
    QFETCH(QString, logged);
    // Two pending days: one meets the fault, the other shows that the run goes on after it.
    for (int day : {3, 4}) {
        setDay(day);
        recorder()->addCount(1);
    }
    setDay(6);
    // A negative count stands for a fault without limit. It is cut to one use so that the second
    // day gets a normal answer.
    if (fault.remaining < 0)
        fault.times(1);
    gateway->setFault(QLatin1String(kPath), fault);

    MainLogCapture log;
    runUpload();

    const QStringList posted = postedDates();
    // One failed post and one good one make 2. A repeat of the failed day within the run would
    // raise the number.
    QCOMPARE(posted.size(), 1 + fault.remaining);
    const QString failed = posted.first();
    QVERIFY(!failed.isEmpty());
    QVERIFY(posted.last() != failed);
    // Which day comes first is not assumed: the day left in the table must be the one that was
    // posted first.
    QCOMPARE(f->column(QStringLiteral("select create_time from tb_statistical")), (QVariantList{failed}));
    const QStringList errors = log.captured().filter(QStringLiteral("[响应] "));
    if (logged.isEmpty()) {
        // The posted body is logged with the same prefix. Where no error line is expected, the
        // lines found must all be of that kind.
        QVERIFY2(errors.filter(QStringLiteral("statistical_work::dowork")).size() == errors.size(),
                 qPrintable(errors.join('\n')));
    } else {
        QCOMPARE(log.count(logged), 1);
    }
    // No secret of the session in the log.
    QCOMPARE(log.count(QStringLiteral("stats-session-token")), 0);
}

void TestUsageStatistics::timedOutDayStays()
{
    for (int day : {3, 4}) {
        setDay(day);
        recorder()->addCount(2);
    }
    setDay(6);
    // Holds back one reply, so the time-out hits the first day and the second is answered at once.
    gateway->setFault(QLatin1String(kPath), SandboxFault::delay(WaitBounds::kHeldBackMs).times(1));
    // The next day's post shares the time-out: long enough for its reply on
    // a loaded machine, far short of the one held back.
    runUpload(3000);
    const QStringList posted = postedDates();
    QCOMPARE(posted.size(), 2);
    // The gateway did read the first day, but without an answer in time the client cannot count it
    // as taken and keeps it.
    QCOMPARE(f->column(QStringLiteral("select create_time from tb_statistical")), (QVariantList{posted.first()}));
}

void TestUsageStatistics::nothingPendingSendsNothing()
{
    // Today's counters and exports wait for a later date.
    setDay(6, 9);
    recorder()->addExportRecord(exportOf(QStringLiteral("today"), 2, 3));
    // Number 3 is not among the columns days() shows. The row therefore reads 0|0, and its
    // existence is what shows the event was stored.
    recorder()->addCount(3);
    runUpload();
    QCOMPARE(gateway->servedCount(QLatin1String(kPath)), 0);
    QCOMPARE(days(), (QStringList{"2024-05-06|0|0|"}));
    QCOMPARE(exportDays(), (QVariantList{"2024-05-06"}));
}

// A past day with exports and no other use goes up alone, with zero
// counters, and is deleted once taken; a refused one stays.
void TestUsageStatistics::exportOnlyDayIsSentAlone()
{
    setDay(3, 15, 30);
    recorder()->addExportRecord(exportOf(QStringLiteral("refused"), 1, 0));
    setDay(4, 11, 15);
    recorder()->addExportRecord(exportOf(QStringLiteral("lonely"), 2, 3));
    setDay(6);
    // Gives today a row of its own, which must be neither sent nor deleted.
    recorder()->addCount(3);
    gateway->state("statistics")["refuse"] = QJsonObject{{"2024-05-03", "日期无效"}};
    runUpload();
    // No counter row exists for these two days; their dates come from the export table alone.
    QCOMPARE(postedDates(), (QStringList{"2024-05-03", "2024-05-04"}));
    const QJsonObject d4 = postedDay(QStringLiteral("2024-05-04"));
    QCOMPARE(d4.value("createOrderSave"), QJsonValue(0));
    QCOMPARE(d4.value("grapPrintTimes"), QJsonValue(0));
    // Without a print run the field is sent as an empty text and not left out or null.
    QCOMPARE(d4.value("printBillType"), QJsonValue(""));
    QCOMPARE(d4.value("ipAddr"), QJsonValue(localIPv4Address()));
    QCOMPARE(d4.value("orderExportInfo"),
             QJsonValue(QJsonArray{QJsonObject{{"exportConditions", "lonely"},
                                               {"orderRecords", 2},
                                               {"exportTime", "2024-05-04 11:15:00"},
                                               {"exportType", 3}}}));
    // Taken: gone. Refused: kept for the next run. Today: waits.
    QCOMPARE(exportDays(), (QVariantList{"2024-05-03"}));
    QCOMPARE(days(), (QStringList{"2024-05-06|0|0|"}));
}

void TestUsageStatistics::eventAfterMidnightCountsForTheNewDay()
{
    setDay(6, 23, 59, 59);
    recorder()->addCount(0);
    // From 23:59:59 two seconds lead to 00:00:01 on May 7, so the following events start a second
    // row.
    clock->advanceSecs(2);
    recorder()->addCount(0);
    recorder()->addAmount(9, 4);
    recorder()->addExportRecord(exportOf(QStringLiteral("x"), 1, 2));
    QCOMPARE(days(), (QStringList{"2024-05-06|1|0|", "2024-05-07|1|4|"}));
    QCOMPARE(exportDays(), (QVariantList{"2024-05-07"}));

    runUpload();
    // The clock now stands on May 7, which makes May 6 a finished day and leaves the new one
    // waiting.
    QCOMPARE(postedDates(), (QStringList{"2024-05-06"}));
    QCOMPARE(days(), (QStringList{"2024-05-07|1|4|"}));
}

void TestUsageStatistics::noTokenOverHttp()
{
    SandboxGateway plain;
    // Starts a gateway without TLS on the folder of the fixture. The one from init is still
    // running, so the count of 1 below also shows that the upload went to this one.
    QVERIFY(startTestGateway(plain, f->app.path(), false));
    // The token is known to this gateway as well. The refusal can then only come from the request
    // not carrying it.
    registerTestSession(plain, QStringLiteral("stats-session-token"));
    setDay(5);
    recorder()->addCount(0);
    setDay(6);
    runUpload();
    QCOMPARE(plain.requestCount(QLatin1String(kPath)), 1);
    const SandboxRequest request = plain.lastRequest(QLatin1String(kPath));
    QVERIFY(!request.tls);
    QVERIFY(!request.hasHeader("token"));
    // The gateway refused the request without a session: the day stays.
    QCOMPARE(days(), (QStringList{"2024-05-05|1|0|"}));
}

void TestUsageStatistics::untrustedGatewayGetsNoDay()
{
    SandboxGateway untrusted;
    // The first flag asks for TLS and the second takes away the trust in it, so the connection
    // should end before a request is served.
    QVERIFY(startTestGateway(untrusted, f->app.path(), true, false));
    registerTestSession(untrusted, QStringLiteral("stats-session-token"));
    setDay(5);
    recorder()->addCount(0);
    setDay(6);
    MainLogCapture log;
    runUpload();
    QCOMPARE(untrusted.servedCount(QLatin1String(kPath)), 0);
    // A day that could not be delivered stays, just like one that was refused.
    QCOMPARE(days(), (QStringList{"2024-05-05|1|0|"}));
}

void TestUsageStatistics::recorderDropsEventsOnceItsDatabaseIsGone()
{
    recorder()->addCount(0);
    QCOMPARE(days(), (QStringList{"2024-05-06|1|0|"}));
    // The database goes away without telling the recorder, unlike in cleanup. The four calls that
    // follow must notice this and drop their events.
    f->db.reset();
    recorder()->addCount(0);
    recorder()->addAmount(9, 2);
    recorder()->setPrintBillType(3);
    recorder()->addExportRecord(exportOf(QStringLiteral("x"), 5, 0));
    // Opens the user's file anew to read what was stored. The counter still reads 1, so the event
    // recorded without a database was neither written nor saved up for later.
    f->db = std::make_unique<DatabaseOperator>();
    QVERIFY(f->db->openUserConfigDatabase());
    QVERIFY(f->db->openUserDatabase(QStringLiteral("tester")));
    QCOMPARE(days(), (QStringList{"2024-05-06|1|0|"}));
    QVERIFY(exportDays().isEmpty());
}

void TestUsageStatistics::destroyingStopsTheRunAndDeletesNothing()
{
    for (int day : {2, 3, 4}) {
        setDay(day);
        recorder()->addCount(0);
    }
    setDay(6);
    // The first day is acknowledged; the second never gets an answer in time.
    connect(gateway.get(), &SandboxGateway::requestReceived, this, [this] {
        // The count already includes the request being reported. At the second post the answer is
        // set to be held back for 60 seconds, far beyond this test.
        if (gateway->servedCount(QLatin1String(kPath)) == 2)
            gateway->setFault(QLatin1String(kPath), SandboxFault::delay(60000));
    });

    MainLogCapture log;
    auto commit = std::make_unique<statistical_commit>(f->db.get());
    QSignalSpy finished(commit.get(), &statistical_commit::runFinished);
    commit->startThread();
    // Waits until the second post is under way, so the upload is destroyed in the middle of a
    // request.
    QTRY_COMPARE_WITH_TIMEOUT(gateway->servedCount(QLatin1String(kPath)), 2, 15000);

    QElapsedTimer elapsed;
    elapsed.start();
    // The destructor has to break off the open request. Waiting for its answer would exceed
    // kStopWaitMs and leave the line about the late thread in the log.
    commit.reset();
    QVERIFY(elapsed.elapsed() < statistical_commit::kStopWaitMs);
    QVERIFY(!log.contains(QStringLiteral("埋点数据上传线程未能按时结束")));
    // A run cut short does not report itself as finished.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(days().size(), 3); // the acknowledged first day is sent again next time
    // The gateway holds two days, including the one whose answer was held back, while the client
    // still keeps three. A later run therefore posts days the gateway already has.
    QCOMPARE(gateway->state("statistics").value("days").toObject().size(), 2);
}

NQP_TEST_MAIN(TestUsageStatistics)
#include "tst_usagestatistics.moc"
