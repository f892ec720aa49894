// The upload of the order list's print counts before a search, against the
// sandbox gateway over HTTPS, on a real encrypted file.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "communication/HttpThread.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "print/PrintCountUpload.h"
#include "print/PrintTheDelivery.h"

namespace {

const QString kPath = QString::fromLatin1(PrintCountUpload::path());

QString number(int i)
{
    return QStringLiteral("KX%1").arg(i, 5, 10, QLatin1Char('0'));
}

} // namespace

class TestPrintCountUpload : public QObject
{
    Q_OBJECT

private slots:
    void batches();
    void upload_data();
    void upload();
    void oneSearchAtATime();
};

void TestPrintCountUpload::batches()
{
    QList<PrintCountRecord> records;
    for (int i = 0; i < 45; ++i)
        records << PrintCountRecord{number(i), i % 3 + 1, "2026-12-10 10:00:00", "0", "", ""};
    const auto batches = PrintCountUpload::batches(records);
    QCOMPARE(batches.size(), 3);
    QCOMPARE(batches.at(0).size(), 20);
    QCOMPARE(batches.at(2).size(), 5);
    QCOMPARE(batches.at(2).first().waybillNo, number(40));
    QCOMPARE(
        QString::fromUtf8(PrintCountUpload::body(batches.at(2).mid(0, 1))),
        QStringLiteral(
            R"([{"printStatus":2,"printTime":"2026-12-10 10:00:00","printType":"0","seqId":"KX00040"}])"));
    QVERIFY(PrintCountUpload::batches({}).isEmpty());
}

void TestPrintCountUpload::upload_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("fault"); // on the second request unless "first:" ...
    QTest::addColumn<QStringList>("refuse");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("sent"); // records per request
    QTest::addColumn<int>("left");        // kind-0 rows left
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("summary"); // empty: no summary

    const QString network = QStringLiteral("网络异常|网络异常，请稍后再试！");
    const QString refused = QStringLiteral("网络异常|数据同步失败, 请重试！");
    QTest::newRow("nothing to send")
        << 0 << "" << QStringList{} << true << QList<int>{} << 0 << QStringList{} << "";
    QTest::newRow("45 records") << 45 << "" << QStringList{} << true << QList<int>{20, 20, 5} << 0
                                << QStringList{} << "总共: 45, 错误数: 0, 成功数: 45";
    QTest::newRow("second batch times out")
        << 45 << "timeout" << QStringList{} << false << QList<int>{20, 20} << 25
        << QStringList{network} << "总共: 40, 错误数: 20, 成功数: 20";
    QTest::newRow("partial refusal")
        << 20 << "" << QStringList{number(3), number(7)} << false << QList<int>{20} << 2
        << QStringList{refused} << "总共: 20, 错误数: 2, 成功数: 18";
    QTest::newRow("refusal without the refused numbers")
        << 20 << "noParams" << QStringList{number(3)} << false << QList<int>{20} << 20
        << QStringList{refused} << "总共: 20, 错误数: 1, 成功数: 19";
    QTest::newRow("refused without counts")
        << 25 << "first:refused" << QStringList{} << false << QList<int>{20} << 25
        << QStringList{"网络异常|数据异常, 请稍后再试！"} << "总共: 20, 错误数: 20, 成功数: 0";
    QTest::newRow("counts without success")
        << 25 << "first:noSuccess" << QStringList{} << false << QList<int>{20} << 25
        << QStringList{"网络异常|数据异常, 请稍后再试！"} << "总共: 20, 错误数: 20, 成功数: 0";
    QTest::newRow("session lost") << 25 << "first:expired" << QStringList{} << false
                                  << QList<int>{20} << 25 << QStringList{} << "";
    QTest::newRow("garbled reply")
        << 25 << "first:garbled" << QStringList{} << false << QList<int>{20} << 25
        << QStringList{"*"} << "总共: 20, 错误数: 20, 成功数: 0";
}

void TestPrintCountUpload::upload()
{
    QFETCH(int, records);
    QFETCH(QString, fault);
    QFETCH(QStringList, refuse);
    QFETCH(bool, result);
    QFETCH(QList<int>, sent);
    QFETCH(int, left);
    QFETCH(QStringList, boxes);
    QFETCH(QString, summary);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    DatabaseOperator *db = fx.db();
    for (int i = 0; i < records; ++i)
        QVERIFY(db->incrementPrintCount(number(i), "2026-12-10 10:00:00", "0", "", ""));
    // A child-waybill reprint is not the order list's: it never leaves here.
    QVERIFY(db->incrementPrintCount("CHILD1", "2026-12-10 10:00:00", "1", "", ""));
    fx.state()["refuse"] = QJsonArray::fromStringList(refuse);
    fx.state()["refuseWithoutParams"] = fault == "noParams";
    if (fault == "first:refused")
        fx.gateway().setFault(kPath, SandboxFault::failure("0001", "参数错误"));
    else if (fault == "first:expired")
        fx.gateway().setFault(kPath, SandboxFault::sessionExpired());
    else if (fault == "first:noSuccess")
        fx.gateway().setFault(
            kPath, SandboxFault::rawBody(R"({"obj":{"successcCount":20,"failureCount":0}})"));
    else if (fault == "first:garbled")
        fx.gateway().setFault(kPath, SandboxFault::rawBody("<html>busy</html>"));
    int arrived = 0;
    connect(&fx.gateway(), &SandboxGateway::requestReceived, this,
            [&](const QString &, const QString &path) {
                if (path == kPath && ++arrived == 2 && fault == "timeout")
                    fx.gateway().setFault(kPath, SandboxFault::delay(3000));
            });
    for (int i = 0; i < boxes.size(); ++i)
        DialogAnswers::queueMessageBox(0);
    ClientLogCapture log;
    QSignalSpy lost(SessionEvents::instance(), &SessionEvents::sessionInvalid);

    QWidget mainWindow;
    PrintTheDelivery page(db, &mainWindow);
    page.requestThread()->setTimeout(fault == "timeout" ? 500 : 10000);
    bool done = false;
    bool ok = !result;
    page.uploadPrintCounts([&](bool r) {
        done = true;
        ok = r;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QCOMPARE(ok, result);
    QVERIFY(!page.isUploadingPrintCounts());

    QList<int> sizes;
    for (const SandboxRequest &request : fx.gateway().requests(kPath)) {
        QVERIFY(request.tls);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("token"), QByteArray("delivery-session"));
        const QJsonArray body = QJsonDocument::fromJson(request.body).array();
        for (const QJsonValue &v : body) {
            QVERIFY(v.toObject().value("printStatus").isDouble());
            QCOMPARE(v.toObject().value("printType").toString(), QStringLiteral("0"));
        }
        sizes << body.size();
    }
    QCOMPARE(sizes, sent);
    QCOMPARE(db->loadPrintCounts(PrintCountFilter::ofTypes({0})).size(), left);
    QCOMPARE(db->loadPrintCounts(PrintCountFilter::ofTypes({1})).size(), 1);
    if (boxes == QStringList{"*"})
        QCOMPARE(shownBoxes().size(), 1);
    else
        QCOMPARE(shownBoxes(), boxes);
    QCOMPARE(lost.count(), fault == "first:expired" ? 1 : 0);
    const QString line = QStringLiteral("[响应] 同步本地打印次数完成, ") + summary;
    if (summary.isEmpty()) {
        QVERIFY(!log.contains(QStringLiteral("同步本地打印次数完成")));
        QVERIFY(!db->recentDbLogs().join('\n').contains(QStringLiteral("同步本地打印次数完成")));
    } else {
        QVERIFY2(log.contains(line), qPrintable(log.all()));
        QVERIFY(db->recentDbLogs().join('\n').contains(line));
    }
    if (!refuse.isEmpty() && fault != "noParams") {
        // The refused numbers stay with their counts; the others are gone.
        QStringList stayed;
        for (const PrintCountRecord &r : db->loadPrintCounts(PrintCountFilter::ofTypes({0})))
            stayed << r.waybillNo;
        QCOMPARE(stayed, refuse);
    }
    DialogAnswers::clear();
}

// A second search while the upload of the first runs starts nothing; the
// first goes on once its upload is through.
void TestPrintCountUpload::oneSearchAtATime()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    for (int i = 0; i < 25; ++i)
        QVERIFY(fx.db()->incrementPrintCount(number(i), "2026-12-10 10:00:00", "0", "", ""));
    fx.gateway().setFault(kPath, SandboxFault::delay(300).times(1));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QJsonObject first{{"orderIds", QJsonArray{"A"}}};
    QJsonObject second{{"orderIds", QJsonArray{"B"}}};
    page.slot_filterOrderClicked(first, {});
    QVERIFY(page.isUploadingPrintCounts());
    page.slot_filterOrderClicked(second, {});
    const QString search = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/20");
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(search), 1, 20000);
    QCOMPARE(fx.gateway().requestCount(kPath), 2); // 20 and 5, once
    QTRY_VERIFY(!page.requestThread()->isRunning() && !page.isUploadingPrintCounts());
    QCOMPARE(fx.gateway().requestCount(search), 1);
    QCOMPARE(fx.gateway().lastRequest(search).body, QByteArray(R"({"orderIds":["A"]})"));
    QCOMPARE(fx.db()->loadPrintCounts(PrintCountFilter::ofTypes({0})).size(), 0);
}

NQP_TEST_MAIN(TestPrintCountUpload)
#include "tst_printcountupload.moc"
