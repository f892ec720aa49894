// The background upload of the counted prints, against the sandbox gateway
// over HTTPS, on real encrypted files.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "WaitBounds.h"
#include "support/UploadFixture.h"

#include "printer/CPrintCountsProcesser.h"

namespace {

const QString kListed = CPrintCountsProcesser::path(false);
const QString kGrabbed = CPrintCountsProcesser::path(true);
const QString kTime = QStringLiteral("2026-12-10 10:00:00");

QString key(int i)
{
    return QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'));
}

QStringList keysLeft(DatabaseOperator *db, int kind)
{
    QStringList keys;
    for (const PrintCountRecord &r : db->loadPrintCounts(PrintCountFilter::ofTypes({kind})))
        keys << r.waybillNo;
    keys.sort();
    return keys;
}

QString summary(int total, int errors, int successes, bool grabbed)
{
    return QStringLiteral("同步本地打印次数完成, 总共: %1， 错误数: %2， 成功数: %3,抓单:%4")
        .arg(total)
        .arg(errors)
        .arg(successes)
        .arg(grabbed ? 1 : 0);
}

bool runOnce(CPrintCountsProcesser &uploader)
{
    uploader.startUpload(QString::fromLatin1(UploadFixture::kToken));
    return QTest::qWaitFor([&] { return uploader.isFinished(); }, 20000);
}

} // namespace

class TestPrintCountUploader : public QObject
{
    Q_OBJECT

private slots:
    void bodies();
    void upload_data();
    void upload();
    void oneKeyInTwoKinds();
    void printCountedMeanwhile();
    void twoPasses();
    void tokenOnlyOverHttps();
    void stopsWithoutWaitingForTheReply();
    void droppedConnectionSendsOnce_data();
    void droppedConnectionSendsOnce();
    void refusedKeyShapes_data();
    void refusedKeyShapes();
    void refusalCounts_data();
    void refusalCounts();
};

void TestPrintCountUploader::bodies()
{
    const QList<PrintCountRecord> rows{{"S1", 2, kTime, "1", "C1", "M1"}};
    QCOMPARE(
        CPrintCountsProcesser::batchBody(rows, false),
        QByteArray(
            R"([{"printStatus":2,"printTime":"2026-12-10 10:00:00","printType":"1","seqId":"S1"}])"));
    QCOMPARE(CPrintCountsProcesser::batchBody(rows, true),
             QByteArray(R"([{"clientCode":"C1","customerCode":"M1","printStatus":2,)"
                        R"("printTime":"2026-12-10 10:00:00","seqId":"S1"}])"));
}

void TestPrintCountUploader::upload_data()
{
    QTest::addColumn<int>("kind");      // of every row
    QTest::addColumn<int>("rows");      // keys key(0) .. key(rows - 1)
    QTest::addColumn<QString>("fault"); // on every request of the path
    QTest::addColumn<QStringList>("refuse");
    QTest::addColumn<QList<int>>("sent"); // objects per request
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("summary"); // empty: none
    QTest::addColumn<QString>("error");   // a logged error line holds it; empty: none

    QStringList all20;
    for (int i = 0; i < 20; ++i)
        all20 << key(i);
    const QString refusal = QStringLiteral("更新服务器打印次数失败！失败列表 : [");
    QTest::newRow("45 rows") << 0 << 45 << "" << QStringList{} << QList<int>{20, 20, 5}
                             << QStringList{} << summary(45, 0, 45, false) << "";
    QTest::newRow("45 grabbed rows") << 2 << 45 << "" << QStringList{} << QList<int>{20, 20, 5}
                                     << QStringList{} << summary(45, 0, 45, true) << "";
    QTest::newRow("partial with params")
        << 0 << 20 << "" << QStringList{key(3), key(7)} << QList<int>{20}
        << QStringList{key(3), key(7)} << summary(20, 2, 18, false)
        << refusal + key(3) + "," + key(7) + ",]";
    QTest::newRow("grabbed partial with params")
        << 2 << 20 << "" << QStringList{key(3), key(7)} << QList<int>{20}
        << QStringList{key(3), key(7)} << summary(20, 2, 18, true)
        << refusal + key(3) + "," + key(7) + ",]";
    QTest::newRow("no params, failureCount 2")
        << 0 << 20 << "noParams" << QStringList{key(3), key(7)} << QList<int>{20} << all20
        << summary(20, 2, 18, false) << "";
    QTest::newRow("no params, failureCount 0")
        << 0 << 20 << "zeroFailures" << QStringList{} << QList<int>{20} << QStringList{}
        << summary(20, 0, 20, false) << "";
    QTest::newRow("success false")
        << 0 << 20 << "refused" << QStringList{} << QList<int>{20} << all20
        << summary(20, 20, 0, false)
        << "[响应] 提交本地打印次数失败, 错误码：0001, 错误信息: 参数错误, 失败列表 : ["
               + all20.join(',') + ",]";
    // Counts under an envelope without "success": unreadable, nothing goes.
    QTest::newRow("counts without success")
        << 0 << 20 << "noSuccess" << QStringList{} << QList<int>{20} << all20
        << summary(20, 20, 0, false)
        << "[响应] 提交本地打印次数失败, 错误码：, 错误信息: , 失败列表 : [" + all20.join(',')
               + ",]";
    QTest::newRow("not JSON") << 2 << 20 << "garbled" << QStringList{} << QList<int>{20} << all20
                              << summary(20, 20, 0, true)
                              << "[响应] 提交本地打印次数失败, 错误码：, 错误信息: , 失败列表 : [";
    QTest::newRow("time-out") << 0 << 25 << "slow" << QStringList{} << QList<int>{20, 5}
                              << QStringList{} << summary(25, 0, 0, false)
                              << "[请求] 同步本地打印次数超时！";
    QTest::newRow("network down") << 0 << 5 << "down" << QStringList{} << QList<int>{}
                                  << QStringList{} << summary(5, 5, 0, false) << "网络异常， ";
}

void TestPrintCountUploader::upload()
{
    QFETCH(int, kind);
    QFETCH(int, rows);
    QFETCH(QString, fault);
    QFETCH(QStringList, refuse);
    QFETCH(QList<int>, sent);
    QFETCH(QStringList, left);
    QFETCH(QString, summary);
    QFETCH(QString, error);

    UploadFixture fx;
    QVERIFY(fx.isValid());
    DatabaseOperator *db = fx.db();
    const bool grabbed = kind == 2;
    const QString path = grabbed ? kGrabbed : kListed;
    for (int i = 0; i < rows; ++i)
        QVERIFY(db->incrementPrintCount(key(i), kTime, QString::number(kind), "CC", "7551234567"));
    if (fault == "slow" || fault == "down") {
        // Nothing is taken: every row stays.
        for (int i = 0; i < rows; ++i)
            left << key(i);
        left.sort();
    }
    QJsonObject &state = grabbed ? fx.state() : fx.gateway().state(QStringLiteral("delivery"));
    state["refuse"] = QJsonArray::fromStringList(refuse);
    state["refuseWithoutParams"] = fault == "noParams";
    if (fault == "zeroFailures")
        fx.gateway().setFault(
            path, SandboxFault::rawBody(
                      R"({"success":false,"obj":{"successcCount":20,"failureCount":0}})"));
    else if (fault == "noSuccess")
        fx.gateway().setFault(
            path, SandboxFault::rawBody(R"({"obj":{"successcCount":20,"failureCount":0}})"));
    else if (fault == "refused")
        fx.gateway().setFault(path, SandboxFault::failure("0001", "参数错误"));
    else if (fault == "garbled")
        fx.gateway().setFault(path, SandboxFault::rawBody("<html>busy</html>"));
    else if (fault == "slow")
        fx.gateway().setFault(path, SandboxFault::delay(WaitBounds::kHeldBackMs));
    else if (fault == "down")
        fx.gateway().close();

    ClientLogCapture log;
    CPrintCountsProcesser uploader(db);
    // Long enough for each batch to reach the gateway on a loaded machine
    // (the gateway counts them), and far short of the gateway's delay.
    if (fault == "slow")
        uploader.setTimeout(3000);
    QVERIFY(runOnce(uploader));

    QList<int> sizes;
    for (const SandboxRequest &request : fx.gateway().requests(path)) {
        QVERIFY(request.tls);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("token"), QByteArray(UploadFixture::kToken));
        QCOMPARE(request.header("x-gray-flag"), QByteArray("0"));
        const QJsonArray body = QJsonDocument::fromJson(request.body).array();
        for (const QJsonValue &v : body) {
            const QJsonObject o = v.toObject();
            QCOMPARE(o.value("printStatus").toInt(), 1);
            QCOMPARE(o.contains("printType"), !grabbed);
            QCOMPARE(o.value("customerCode").toString(),
                     grabbed ? QString("7551234567") : QString());
        }
        sizes << body.size();
    }
    QCOMPARE(sizes, sent);
    QCOMPARE(fx.gateway().requestCount(grabbed ? kListed : kGrabbed), 0);
    QCOMPARE(keysLeft(db, kind), left);
    QVERIFY2(log.contains(summary), qPrintable(log.all()));
    QVERIFY(db->recentDbLogs().join('\n').contains(summary));
    if (error.isEmpty())
        QVERIFY2(!log.contains(QStringLiteral("[错误]")), qPrintable(log.all()));
    else
        QVERIFY2(log.contains(error), qPrintable(log.all()));
    QVERIFY(!log.contains(QString::fromLatin1(UploadFixture::kToken)));
}

// Two rows of one key (an order-list print and a child reprint) go as two
// objects of one batch; the key counts once.
void TestPrintCountUploader::oneKeyInTwoKinds()
{
    UploadFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->incrementPrintCount("SAME", kTime, "0", "", ""));
    QVERIFY(fx.db()->incrementPrintCount("SAME", kTime, "1", "", ""));
    ClientLogCapture log;
    CPrintCountsProcesser uploader(fx.db());
    QVERIFY(runOnce(uploader));
    QCOMPARE(fx.gateway().requestCount(kListed), 1);
    QCOMPARE(QJsonDocument::fromJson(fx.gateway().lastRequest(kListed).body).array().size(), 2);
    QVERIFY(fx.db()->loadPrintCounts(PrintCountFilter::ofTypes({0, 1})).isEmpty());
    QVERIFY2(log.contains(summary(2, 0, 1, false)), qPrintable(log.all()));
}

// A print counted while its row is out keeps the row, with that one print.
void TestPrintCountUploader::printCountedMeanwhile()
{
    UploadFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->incrementPrintCount("A1", kTime, "0", "", ""));
    QVERIFY(fx.db()->incrementPrintCount("A1", kTime, "0", "", ""));
    QVERIFY(fx.db()->incrementPrintCount("B2", kTime, "0", "", ""));
    connect(&fx.gateway(), &SandboxGateway::requestReceived, this,
            [&](const QString &, const QString &p) {
                if (p == kListed) {
                    QMutexLocker lock(&printCountsMutex);
                    QVERIFY(fx.db()->incrementPrintCount("A1", "2026-12-10 11:00:00", "0", "", ""));
                }
            });
    CPrintCountsProcesser uploader(fx.db());
    QVERIFY(runOnce(uploader));
    const auto rows = fx.db()->loadPrintCounts(PrintCountFilter::ofTypes({0}));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().waybillNo, QStringLiteral("A1"));
    QCOMPARE(rows.first().printCounts, 1);
}

// The second pass sends what the first left and counts only itself.
void TestPrintCountUploader::twoPasses()
{
    UploadFixture fx;
    QVERIFY(fx.isValid());
    for (int i = 0; i < 5; ++i)
        QVERIFY(fx.db()->incrementPrintCount(key(i), kTime, "0", "", ""));
    fx.gateway().setFault(kListed, SandboxFault::failure("0001", "忙").times(1));
    ClientLogCapture log;
    CPrintCountsProcesser uploader(fx.db());
    QVERIFY(runOnce(uploader));
    QCOMPARE(keysLeft(fx.db(), 0).size(), 5);
    QVERIFY(log.contains(summary(5, 5, 0, false)));
    QVERIFY(runOnce(uploader));
    QVERIFY(keysLeft(fx.db(), 0).isEmpty());
    QVERIFY2(log.contains(summary(5, 0, 5, false)), qPrintable(log.all()));
    QCOMPARE(fx.gateway().requestCount(kListed), 2);
}

// Over plain http the token stays home; the gateway refuses, the rows stay.
void TestPrintCountUploader::tokenOnlyOverHttps()
{
    UploadFixture fx(false);
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->incrementPrintCount("A1", kTime, "0", "", ""));
    CPrintCountsProcesser uploader(fx.db());
    QVERIFY(runOnce(uploader));
    QCOMPARE(fx.gateway().requestCount(kListed), 1);
    QVERIFY(!fx.gateway().lastRequest(kListed).tls);
    QVERIFY(fx.gateway().lastRequest(kListed).header("token").isEmpty());
    QCOMPARE(keysLeft(fx.db(), 0), QStringList{"A1"});
}

// Ending the session while a request is out ends the run at once; the rows stay.
void TestPrintCountUploader::stopsWithoutWaitingForTheReply()
{
    UploadFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->incrementPrintCount("A1", kTime, "0", "", ""));
    fx.gateway().setFault(kListed, SandboxFault::delay(60000));
    auto *uploader = new CPrintCountsProcesser(fx.db());
    uploader->startUpload(QString::fromLatin1(UploadFixture::kToken));
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(kListed), 1, 20000);
    QElapsedTimer elapsed;
    elapsed.start();
    delete uploader; // its own time-out is 30 s, the reply's 60 s
    QVERIFY(elapsed.elapsed() < CPrintCountsProcesser::kDefaultTimeoutMs);
    QCOMPARE(keysLeft(fx.db(), 0), QStringList{"A1"});
}

void TestPrintCountUploader::droppedConnectionSendsOnce_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("order list") << 0;
    QTest::newRow("child reprint") << 1;
    QTest::newRow("grabbed orders") << 2;
}

// The gateway takes the first batch, then the connection closes before its
// reply: the batch is not sent again by the transport (the gateway would add
// its counts twice). Its rows stay for the next run; the second batch goes.
void TestPrintCountUploader::droppedConnectionSendsOnce()
{
    QFETCH(int, kind);
    UploadFixture fx;
    QVERIFY(fx.isValid());
    const bool grabbed = kind == 2;
    const QString path = grabbed ? kGrabbed : kListed;
    for (int i = 0; i < 40; ++i)
        QVERIFY(fx.db()->incrementPrintCount(key(i), kTime, QString::number(kind), "CC",
                                             "7551234567"));
    fx.gateway().setFault(path, SandboxFault::dropConnection().times(1));
    ClientLogCapture log;
    CPrintCountsProcesser uploader(fx.db());
    QVERIFY(runOnce(uploader));

    QCOMPARE(fx.gateway().servedCount(path), 2);
    const QJsonArray taken =
        grabbed ? fx.state().value("grabbedCounts").toArray()
                : fx.gateway().state(QStringLiteral("delivery")).value("printCounts").toArray();
    QMap<QString, int> times;
    for (const QJsonValue &v : taken)
        ++times[v.toObject().value("seqId").toString()];
    QCOMPARE(times.size(), 40);
    for (auto it = times.cbegin(); it != times.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
    QStringList first20;
    for (int i = 0; i < 20; ++i)
        first20 << key(i);
    QCOMPARE(keysLeft(fx.db(), kind), first20);
    QVERIFY2(log.contains(QStringLiteral("网络异常， ")), qPrintable(log.all()));
    QVERIFY2(log.contains(summary(40, 20, 20, grabbed)), qPrintable(log.all()));
}

void TestPrintCountUploader::refusedKeyShapes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("prefix"); // of the five keys sent: prefix + 880001 ...
    QTest::addColumn<QString>("shape");  // of the refused key (the third) in "params"
    QTest::addColumn<QString>("named");  // the refusal line's list; empty: no line
    QTest::addColumn<bool>("kept");      // every row stays (else only the refused one)
    for (const int kind : {0, 1, 2}) {
        const auto row = [kind](const char *name) {
            return &QTest::addRow("kind %d: %s", kind, name);
        };
        *row("text") << kind << "" << "text" << "880003," << false;
        *row("number") << kind << "" << "number" << "880003," << false;
        *row("letters as sent") << kind << "KX" << "text" << "KX880003," << false;
        // A key in another form, or one not sent, leaves the refused rows
        // unknown: nothing may go.
        *row("blanks around the key") << kind << "KX" << "blanks" << " KX880003 ," << true;
        *row("key in another case") << kind << "KX" << "case" << "kx880003," << true;
        *row("key not sent") << kind << "KX" << "unsent" << "KX8800039," << true;
        *row("number not sent") << kind << "" << "unsent number" << "8800039," << true;
        // A refusal that names no row: nothing may go.
        *row("null") << kind << "" << "null" << "" << true;
        *row("empty text") << kind << "" << "empty" << "" << true;
        *row("object") << kind << "" << "object" << "" << true;
        *row("array") << kind << "" << "array" << "" << true;
    }
}

// A partial refusal names the refused key in "params" as the gateway may: as
// sent, as a number, in another form, as a key the batch did not send, or as
// something that names no row. The refused row stays with its count, the
// others go; when the refusal does not name a sent key, every row stays.
void TestPrintCountUploader::refusedKeyShapes()
{
    QFETCH(int, kind);
    QFETCH(QString, prefix);
    QFETCH(QString, shape);
    QFETCH(QString, named);
    QFETCH(bool, kept);
    UploadFixture fx;
    QVERIFY(fx.isValid());
    const bool grabbed = kind == 2;
    const QString path = grabbed ? kGrabbed : kListed;
    QStringList all;
    for (int i = 1; i <= 5; ++i) {
        all << prefix + QString::number(880000 + i);
        QVERIFY(fx.db()->incrementPrintCount(all.last(), kTime, QString::number(kind), "CC",
                                             "7551234567"));
    }
    const QString refused = all.at(2);
    QJsonObject &state = grabbed ? fx.state() : fx.gateway().state(QStringLiteral("delivery"));
    state["refuse"] = QJsonArray{refused};
    state["refusedAsNumbers"] = shape.contains("number");
    state["refusedWithBlanks"] = shape == "blanks";
    state["refusedInOtherCase"] = shape == "case";
    state["refusedAsUnsent"] = shape.startsWith("unsent");
    const QHash<QString, QJsonValue> other{{"null", QJsonValue::Null},
                                           {"empty", QString()},
                                           {"object", QJsonObject{{"seqId", refused}}},
                                           {"array", QJsonArray{refused}}};
    if (other.contains(shape)) {
        const QJsonValue value = other.value(shape);
        fx.gateway().setFault(path, SandboxFault::rewritten([value](QJsonObject &reply) {
                                  reply["params"] = QJsonArray{value};
                              }));
    }
    ClientLogCapture log;
    CPrintCountsProcesser uploader(fx.db());
    QVERIFY(runOnce(uploader));
    QCOMPARE(fx.gateway().requestCount(path), 1);
    if (named.isEmpty())
        QVERIFY2(!log.contains(QStringLiteral("失败列表")), qPrintable(log.all()));
    else
        QVERIFY2(log.contains(QStringLiteral("失败列表 : [") + named + "]"), qPrintable(log.all()));
    QCOMPARE(keysLeft(fx.db(), kind), kept ? all : QStringList{refused});
    for (const PrintCountRecord &r : fx.db()->loadPrintCounts(PrintCountFilter::ofTypes({kind})))
        QCOMPARE(r.printCounts, 1);
}

void TestPrintCountUploader::refusalCounts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("obj");    // the refusal's "obj"
    QTest::addColumn<QByteArray>("params"); // its "params"
    QTest::addColumn<QStringList>("left");  // of the keys 123 and 124 sent
    const QStringList both{"123", "124"};
    for (const int kind : {0, 2}) {
        const auto row = [kind](const char *name) {
            return &QTest::addRow("kind %d: %s", kind, name);
        };
        // Counts that add up to what the refusal names: the rest went.
        *row("adds up, names one") << kind << QByteArray(R"({"successcCount":1,"failureCount":1})")
                                   << QByteArray(R"(["123"])") << QStringList{"123"};
        *row("adds up, names one twice")
            << kind << QByteArray(R"({"successcCount":1,"failureCount":1})")
            << QByteArray(R"(["123","123"])") << QStringList{"123"};
        *row("adds up, names both") << kind << QByteArray(R"({"successcCount":0,"failureCount":2})")
                                    << QByteArray(R"(["123","124"])") << both;
        *row("adds up, names none") << kind << QByteArray(R"({"successcCount":2,"failureCount":0})")
                                    << QByteArray("[]") << QStringList{};
        // Counts that do not add up: the unnamed rows stay as well.
        *row("two refused, one named")
            << kind << QByteArray(R"({"successcCount":0,"failureCount":2})")
            << QByteArray(R"(["123"])") << both;
        *row("one refused and named, none accepted")
            << kind << QByteArray(R"({"successcCount":0,"failureCount":1})")
            << QByteArray(R"(["123"])") << both;
        *row("refused, none named") << kind << QByteArray(R"({"successcCount":0,"failureCount":2})")
                                    << QByteArray("[]") << both;
        *row("no counts, none named")
            << kind << QByteArray(R"({"note":"busy"})") << QByteArray("[]") << both;
        *row("more accepted than sent")
            << kind << QByteArray(R"({"successcCount":3,"failureCount":0})") << QByteArray("[]")
            << both;
    }
}

// A refusal ("success" false) counts its accepted and refused rows and names
// the refused keys. When the counts do not add up to the keys it names, the
// rows it does not name are not taken as accepted: they stay, as they do for
// a refusal that names none. The page uploads read the replies alike
// (PrintCountBatch::read).
void TestPrintCountUploader::refusalCounts()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, obj);
    QFETCH(QByteArray, params);
    QFETCH(QStringList, left);
    UploadFixture fx;
    QVERIFY(fx.isValid());
    const bool grabbed = kind == 2;
    const QString path = grabbed ? kGrabbed : kListed;
    for (const char *key : {"123", "124"})
        QVERIFY(fx.db()->incrementPrintCount(QString::fromLatin1(key), kTime, QString::number(kind),
                                             "CC", "7551234567"));
    fx.gateway().setFault(path, SandboxFault::rawBody(R"({"success":false,"errorCode":"0002",)"
                                                      R"("errorMessage":"更新失败","obj":)"
                                                      + obj + R"(,"params":)" + params + "}"));
    CPrintCountsProcesser uploader(fx.db());
    QVERIFY(runOnce(uploader));
    QCOMPARE(fx.gateway().requestCount(path), 1);
    QCOMPARE(keysLeft(fx.db(), kind), left);
    for (const PrintCountRecord &r : fx.db()->loadPrintCounts(PrintCountFilter::ofTypes({kind})))
        QCOMPARE(r.printCounts, 1);
}

NQP_TEST_MAIN(TestPrintCountUploader)
#include "tst_printcountuploader.moc"
