// The sandbox gateway as a clerk's day meets it on the newest pages: the
// standard workbooks are real workbooks with the built-in templates' titles,
// route codes come from the region data for every city, the country list
// names Hong Kong, Macau and Taiwan as the address import does, any waybill
// it handed out takes children (Beijing time whatever the process's zone),
// print counts reach grabbed orders and add up wherever the order is served,
// route codes follow the cities of every order it serves, an accepted
// identity picture changes its shipment, a scan lookup can answer another
// waybill type, and a change made in the second of a sync's "date" still
// reaches the next sync.

#include "TestSupport.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <ctime>

#include "SandboxGateway.h"

namespace {

const QByteArray kToken = "t-clerk";
const QString kTemplates = QStringLiteral("/kx_nqp_sysbar/tiOrderModelChange/");
const QString kSystemDomestic = QStringLiteral("c3d2e5f4a6b7c8d9e0f1a2b3c4d5e6f7");
const QString kSystemOverseas =
    QStringLiteral("ed50632f3a034dd7a88a16f76e3d0bd5e8f56890f38a4dd882255e4985a7a4cz");
const QString kOwnOverseas = QStringLiteral("b2e1d4c3f5a6b7c8d9e0f1a2b3c4d5e6");
constexpr int kBeijing = 8 * 3600;

struct Answer
{
    int status = 0;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QJsonValue obj() const { return json().value(QStringLiteral("obj")); }
};

QString beijingText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, kBeijing)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The process's zone for one scope (the gateway reads times as local ones
// unless it means Beijing time).
struct ZoneScope
{
    explicit ZoneScope(const QByteArray &zone) : old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        qputenv("TZ", old);
        tzset();
    }
    QByteArray old;
};

// The cells of a workbook's rows as Debian's xlrd reads them.
QList<QStringList> readXls(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, json, xlrd\n"
                                 "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                 "print(json.dumps([[str(c) for c in s.row_values(r)] "
                                 "for r in range(s.nrows)]))\n"),
                  path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("xlrd: %s", python.readAllStandardError().constData());
        return {};
    }
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

} // namespace

class ClerkPagesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SandboxGateway> m_gateway;
    std::unique_ptr<QNetworkAccessManager> m_manager;

    Answer send(const QString &path, const QByteArray &method = "GET",
                const QByteArray &body = QByteArray())
    {
        QNetworkRequest request{QUrl(path.startsWith("https:") ? path : m_gateway->url(path))};
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(QSslCertificate::fromPath(SandboxGateway::testCertificateFile()));
        request.setSslConfiguration(ssl);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("token", kToken);
        QNetworkReply *reply = m_manager->sendCustomRequest(request, method, body);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(10000);
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        reply->deleteLater();
        return a;
    }

    Answer post(const QString &path, const QJsonValue &body)
    {
        return send(path, "POST",
                    body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                   : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact));
    }

    // One order submitted as the client sends it; its server form.
    QJsonObject submit(const QString &receiverAddress, int pieces = 1)
    {
        const QJsonArray orders{QJsonObject{{"temporaryId", "1"},
                                            {"orderId", "CLERK-1"},
                                            {"orderType", 0},
                                            {"deContact", "周寄件"},
                                            {"deTel", "0755-86001234"},
                                            {"deAddress", "广东省深圳市南山区科技园一路1号"},
                                            {"reContact", "吴收件"},
                                            {"reTel", "13800000001"},
                                            {"reAddress", receiverAddress},
                                            {"parcelQuantity", QString::number(pieces)},
                                            {"createTime", beijingText(QDateTime::currentMSecsSinceEpoch())}}};
        return post("/kx_nqp_deliver/sendOrderWaybill/f21", orders)
            .obj()
            .toObject()
            .value("f30Bos")
            .toArray()
            .first()
            .toObject();
    }

    QJsonArray childQuery(const QStringList &mothers, qint64 fromMs, qint64 toMs)
    {
        return post("/kx_nqp_toolbox/toolBoxService/f36/1/20",
                    QJsonObject{{"waybillNos", QJsonArray::fromStringList(mothers)},
                                {"startTime", beijingText(fromMs)},
                                {"endTime", beijingText(toMs)},
                                {"clientCode", ""}})
            .obj()
            .toObject()
            .value("lists")
            .toArray();
    }

    void newGateway()
    {
        m_manager.reset();
        m_gateway.reset(new SandboxGateway);
        QVERIFY(m_gateway->enableTls(SandboxGateway::testCertificateFile(),
                                     SandboxGateway::testKeyFile()));
        QVERIFY(m_gateway->listen());
        m_gateway->registerToken(QString::fromLatin1(kToken), QStringLiteral("demo"));
        m_manager.reset(new QNetworkAccessManager);
    }

private slots:
    void init() { newGateway(); }

    void cleanup()
    {
        m_manager.reset();
        m_gateway.reset();
    }

    // Each standard workbook link gives a real workbook whose title row holds,
    // at each column the system template's data name, that column's title.
    void standardWorkbooksCarryTheSystemTemplatesTitles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("templateKey");
        QTest::addColumn<int>("titleRows");
        QTest::addColumn<int>("fields");
        QTest::newRow("mainland") << "TY" << kSystemDomestic << 3 << 52;
        QTest::newRow("international") << "OUT" << kSystemOverseas << 2 << 51;
    }
    void standardWorkbooksCarryTheSystemTemplatesTitles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, templateKey);
        QFETCH(int, titleRows);
        QFETCH(int, fields);
        const QString link = send("/kx_nqp_deliver/sendOrderWaybill/f50/" + kind).obj().toString();
        QVERIFY(link.endsWith(".xls"));
        const Answer file = send(link);
        QCOMPARE(file.status, 200);
        QVERIFY(file.body.size() > 4096);
        QTemporaryDir dir;
        const QString path = dir.filePath("standard.xls");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.body);
        out.close();
        const QList<QStringList> rows = readXls(path);
        QCOMPARE(rows.size(), titleRows);
        for (const QStringList &row : rows) // every title row as wide as the titles
            QCOMPARE(row.size(), rows.last().size());

        // The template's start row is the number of title rows.
        int startRow = 0;
        for (const QJsonValue &t :
             send(kTemplates + "f02").obj().toObject().value("f020Bos").toArray())
            if (t.toObject().value("seqId").toString() == templateKey)
                startRow = t.toObject().value("startRow").toInt();
        QCOMPARE(startRow, titleRows);

        const QJsonArray items = send(kTemplates + "f14").obj().toObject().value(templateKey).toArray();
        QCOMPARE(items.size(), fields);
        QSet<int> seen;
        for (const QJsonValue &v : items) {
            const QJsonObject item = v.toObject();
            const QString row = item.value("row").toString();
            const int column = row.section('#', 0, 0).toInt();
            const QString title = row.section('#', 1);
            QVERIFY2(column >= 0 && column < rows.last().size(), qPrintable(row));
            QCOMPARE(rows.last().at(column), title);
            seen << item.value("userFieldIndex").toInt();
        }
        QCOMPARE(seen.size(), fields); // every field of the kind once
    }

    // What every imported order needs has a column or a default in each
    // built-in template: the piece count of system template 1, the unit of
    // goods of the own overseas sample.
    void builtInTemplatesMapTheFieldsOrdersNeed()
    {
        const QJsonObject data = send(kTemplates + "f14").obj().toObject();
        auto titleOf = [&](const QString &key, int field) {
            for (const QJsonValue &v : data.value(key).toArray())
                if (v.toObject().value("userFieldIndex").toInt() == field)
                    return v.toObject().value("row").toString();
            return QString();
        };
        QCOMPARE(titleOf(kSystemDomestic, 7), QStringLiteral("7#包裹件数"));
        QCOMPARE(titleOf(kSystemOverseas, 0), QStringLiteral("0#寄方姓名"));
        QCOMPARE(titleOf(kSystemOverseas, 12), QStringLiteral("12#付款方式"));

        QJsonObject own;
        for (const QJsonValue &t :
             send(kTemplates + "f02").obj().toObject().value("f020Bos").toArray())
            if (t.toObject().value("seqId").toString() == kOwnOverseas)
                own = t.toObject();
        QVERIFY(own.value("columnRelation").toString().split(',').contains("单位#10"));
        QHash<int, QJsonObject> items;
        for (const QJsonValue &v : own.value("f211Bos").toArray())
            items.insert(v.toObject().value("fieldIndex").toInt(), v.toObject());
        QCOMPARE(items.value(14).value("field").toString(), QStringLiteral("10#单位"));
        // What no column gives, a default does (codes): the origin of the
        // goods, and taxes paid by the receiver, so no tax account is needed.
        QCOMPARE(items.value(16).value("defaultField").toString(), QStringLiteral("CN"));
        QCOMPARE(items.value(18).value("defaultField").toString(), QStringLiteral("2"));
    }

    // The route codes of a submitted order and of the route-label path come
    // from the receiver's city in the region data, for every city.
    void routeCodesFollowTheReceiversCity_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("code");
        QTest::newRow("Qingdao on 香港中路") << "山东省青岛市市南区香港中路10号" << "532";
        QTest::newRow("Qingdao without its province") << "青岛市崂山区海尔路1号" << "532";
        QTest::newRow("Hefei") << "安徽省合肥市蜀山区长江西路100号" << "551";
        QTest::newRow("Xiamen, short names") << "福建厦门思明区湖滨南路88号" << "592";
        QTest::newRow("Nantong, by its region code") << "江苏省南通市崇川区人民中路1号" << "3206";
        QTest::newRow("Yanbian prefecture") << "吉林省延边朝鲜族自治州延吉市光明街5号" << "2224";
        QTest::newRow("a county-level city of a province") << "湖北省仙桃市沙嘴街道1号" << "429004";
        QTest::newRow("Beijing, municipality") << "北京市朝阳区建国路88号" << "010";
        QTest::newRow("Beijing, short") << "北京朝阳区建国路88号" << "010";
        QTest::newRow("Shanghai") << "上海市浦东新区世纪大道100号" << "021";
        QTest::newRow("Hong Kong") << "香港特别行政区九龙弥敦道2号" << "852";
        QTest::newRow("Macau") << "澳门氹仔海洋花园大马路1号" << "853";
        QTest::newRow("Taiwan") << "台湾省台北市信义区松仁路1号" << "886";
    }
    void routeCodesFollowTheReceiversCity()
    {
        QFETCH(QString, address);
        QFETCH(QString, code);
        const QJsonObject accepted = submit(address);
        QCOMPARE(accepted.value("destCityCode").toString(), code);
        QCOMPARE(accepted.value("sourceCityCode").toString(), QStringLiteral("755"));
        const QJsonObject route =
            post("/kx_nqp_deliver/sendOrderWaybill/f24",
                 QJsonArray{QJsonObject{{"waybillNo", accepted.value("waybillNo")}, {"isReturn", "0"}}})
                .obj()
                .toArray()
                .first()
                .toObject();
        QCOMPARE(route.value("destCityCode").toString(), code);
        QVERIFY(route.value("destRouteLabel").toString().startsWith(code));
    }

    // Hong Kong, Macau and Taiwan carry the names the address import gives
    // them, so rows of those places pass its country check.
    void countryListNamesTheSpecialRegionsAsTheImportDoes()
    {
        QMap<QString, QString> names;
        for (const QJsonValue &c :
             send("/kx_nqp_sysbar/tcCountry/f00/1/1000").obj().toObject().value("datas").toArray())
            names.insert(c.toObject().value("nameShort").toString(), c.toObject().value("name").toString());
        QCOMPARE(names.value("HK"), QStringLiteral("中国香港"));
        QCOMPARE(names.value("MO"), QStringLiteral("中国澳门"));
        QCOMPARE(names.value("TW"), QStringLiteral("中国台湾"));
        QCOMPARE(names.value("CN"), QStringLiteral("中国内地"));
        for (const char *bare : {"香港", "澳门", "台湾"})
            QVERIFY(!names.values().contains(QString::fromUtf8(bare)));
    }

    // An order just submitted takes children: numbers of the gateway's own
    // series, each answered as a child, listed by the child query, and the
    // submitted order's numbers and pieces grow with them.
    void anOrderJustSubmittedTakesChildren()
    {
        const QJsonObject accepted = submit("上海市浦东新区世纪大道100号");
        const QString mother = accepted.value("waybillNo").toString();
        QVERIFY(!mother.isEmpty());
        const QJsonObject reply =
            post("/kx_nqp_toolbox/toolBoxService/f35",
                 QJsonObject{{"waybillNos", QJsonArray{mother, "KX0000000404"}},
                             {"parcelQuantity", 2},
                             {"clientCode", "7551234567"}})
                .obj()
                .toObject();
        QCOMPARE(reply.value("succCount").toInt(), 2);
        QCOMPARE(reply.value("failCount").toInt(), 1);
        QCOMPARE(reply.value("failGenerate").toArray().first().toObject().value("opRemark").toString(),
                 QStringLiteral("母单不存在"));
        const QRegularExpression number(QStringLiteral("^KX[0-9]{10}$"));
        QStringList children;
        for (const QJsonValue &v : reply.value("succGenerate").toArray()) {
            const QJsonObject child = v.toObject();
            const QString n = child.value("waybillNo").toString();
            QVERIFY2(number.match(n).hasMatch(), qPrintable(n));
            QVERIFY(n != mother && !children.contains(n));
            QCOMPARE(child.value("waybillType"), QJsonValue(1));
            QCOMPARE(child.value("parentWaybill").toString(), mother);
            QCOMPARE(child.value("allWaybillNo").toString(), mother + "," + n);
            QCOMPARE(child.value("printStatus"), QJsonValue(0));
            QCOMPARE(child.value("reContact").toString(), QStringLiteral("吴收件"));
            children << n;
        }

        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QJsonArray listed = childQuery({mother}, now - 3600000, now + 3600000);
        QCOMPARE(listed.size(), 3);
        QCOMPARE(listed.at(0).toObject().value("allWaybillNo").toString(),
                 QStringList({mother, children.at(0), children.at(1)}).join(','));
        QCOMPARE(listed.at(0).toObject().value("parcelQuantity"), QJsonValue(3));

        const QJsonObject searched =
            post("/kx_nqp_deliver/sendOrderWaybill/f31/1/100", QJsonObject{{"orderIds", QJsonArray{"CLERK-1"}}})
                .obj()
                .toObject()
                .value("lists")
                .toArray()
                .first()
                .toObject();
        QCOMPARE(searched.value("allWaybillNo").toString().split(','),
                 (QStringList{mother, children.at(0), children.at(1)}));
        QCOMPARE(searched.value("parcelQuantity"), QJsonValue(3));

        // A child of a child is refused: only mothers take children.
        const QJsonObject again =
            post("/kx_nqp_toolbox/toolBoxService/f35",
                 QJsonObject{{"waybillNos", QJsonArray{children.at(0)}}, {"parcelQuantity", 1}, {"clientCode", ""}})
                .obj()
                .toObject();
        QCOMPARE(again.value("failCount").toInt(), 1);
    }

    // The child query's times are Beijing time even when the gateway runs in
    // another zone: the last hour of Beijing time finds the newest mother,
    // and today (Beijing) finds all three.
    void childQueryReadsBeijingTimeInAnyZone()
    {
        ZoneScope zone("UTC");
        newGateway();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QJsonArray recent = childQuery({}, now - 1800000, now + 1800000);
        QVERIFY(!recent.isEmpty());
        QCOMPARE(recent.first().toObject().value("waybillNo").toString(), QStringLiteral("KX800100001"));
        const QDate today = QDateTime::currentDateTimeUtc().toOffsetFromUtc(kBeijing).date();
        const qint64 dayStart =
            QDateTime(today, QTime(0, 0), Qt::OffsetFromUTC, kBeijing).toMSecsSinceEpoch();
        QCOMPARE(childQuery({}, dayStart, dayStart + 86399000).size(), 3);
    }

    // The grab, monitoring and change-record ranges and the grabbed orders'
    // print times are China time in a gateway run in another zone, also a
    // wall time that zone's clock skips.
    void rangesReadChinaTimeInAnyZone()
    {
        ZoneScope zone("America/New_York");
        newGateway();
        const qint64 now = sandboxNowMSecs();
        // The service's seed: the newest orders 10 minutes apart up to now.
        const QJsonObject grabQuery{{"startTime", beijingText(now - 25 * 60000)},
                                    {"endTime", beijingText(now + 60000)},
                                    {"clientCode", "KXSHOP01"}};
        const QJsonArray grabbed =
            post("/kx_nqp_toolbox/hrxOrderService/selectHrxOrderInfo/1/20", grabQuery)
                .obj()
                .toObject()
                .value("lists")
                .toArray();
        QCOMPARE(grabbed.size(), 3);

        // Monitoring: waybill i entered i x 13 minutes before the anchor.
        const qint64 anchor = qint64(m_gateway->state("monitor").value("anchor").toDouble());
        const QJsonObject monitored =
            post("/kx_nqp_transportation/tlWaybillBarRecord/f13/1/100",
                 QJsonObject{{"inputTimeStart", beijingText(anchor - 30 * 60000)},
                             {"inputTimeEnd", beijingText(anchor)}})
                .obj()
                .toObject();
        QCOMPARE(monitored.value("f00Bos").toObject().value("lists").toArray().size(), 3);

        // Change records: the seed's newest was made 37 minutes ago, the
        // next 74.
        sandboxSeedChangeRecords(*m_gateway, 6);
        const QJsonObject changes =
            post("/kx_nqp_transportation/tlWaybillBarRecord/f220/1/20",
                 QJsonObject{{"inputTimeStart", beijingText(now - 60 * 60000)},
                             {"inputTimeEnd", beijingText(now)}})
                .obj()
                .toObject();
        QCOMPARE(changes.value("lists").toArray().size(), 1);

        // 02:30 on 8 March does not exist in New York; in China it does.
        const QString printed = grabbed.first().toObject().value("seqId").toString();
        QCOMPARE(post("/kx_nqp_toolbox/hrxOrderService/updatePrintNum",
                      QJsonArray{QJsonObject{{"seqId", printed},
                                             {"printStatus", 1},
                                             {"printTime", "2026-03-08 02:30:00"},
                                             {"clientCode", "KXSHOP01"},
                                             {"customerCode", "0210001234"}}})
                     .json()
                     .value("success"),
                 QJsonValue(true));
        for (const QJsonValue &v : m_gateway->state("grabOrders").value("orders").toArray()) {
            if (v.toObject().value("seqId").toString() != printed)
                continue;
            QCOMPARE(qint64(v.toObject().value("printTime").toDouble()),
                     QDateTime(QDate(2026, 3, 8), QTime(2, 30), Qt::OffsetFromUTC, kBeijing)
                         .toMSecsSinceEpoch());
        }
    }

    // A count uploaded for a grabbed order reaches the order service: the
    // next grab reads the order printed.
    void grabbedPrintCountsReachTheOrders()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QJsonObject query{{"startTime", beijingText(now - 86400000)},
                                {"endTime", beijingText(now + 60000)},
                                {"customCode", "0210001234"},
                                {"clientCode", "KXSHOP01"},
                                {"templateCode", ""}};
        auto grab = [&] {
            return post("/kx_nqp_toolbox/hrxOrderService/selectHrxOrderInfo/1/20", query)
                .obj()
                .toObject()
                .value("lists")
                .toArray();
        };
        const QJsonArray first = grab();
        QVERIFY(first.size() > 2);
        const QString printed = first.at(1).toObject().value("seqId").toString();
        const QString other = first.at(2).toObject().value("seqId").toString();
        QCOMPARE(first.at(1).toObject().value("printStatus"), QJsonValue(0));
        const Answer upload = post("/kx_nqp_toolbox/hrxOrderService/updatePrintNum",
                                   QJsonArray{QJsonObject{{"seqId", printed},
                                                          {"printStatus", 2},
                                                          {"printTime", "2026-12-14 09:15:00"},
                                                          {"clientCode", "KXSHOP01"},
                                                          {"customerCode", "0210001234"}}});
        QCOMPARE(upload.json().value("success"), QJsonValue(true));
        QHash<QString, QJsonObject> after;
        for (const QJsonValue &v : grab())
            after.insert(v.toObject().value("seqId").toString(), v.toObject());
        QCOMPARE(after.value(printed).value("printStatus"), QJsonValue(2));
        QCOMPARE(qint64(after.value(printed).value("printTime").toDouble()),
                 QDateTime(QDate(2026, 12, 14), QTime(9, 15), Qt::OffsetFromUTC, kBeijing).toMSecsSinceEpoch());
        QCOMPARE(after.value(other).value("printStatus"), QJsonValue(0));

        // A refused count leaves its order as it was.
        m_gateway->state("printUpload")["refuse"] = QJsonArray{other};
        post("/kx_nqp_toolbox/hrxOrderService/updatePrintNum",
             QJsonArray{QJsonObject{{"seqId", other}, {"printStatus", 1}, {"printTime", "2026-12-14 09:16:00"}}});
        QCOMPARE(grab().at(2).toObject().value("printStatus"), QJsonValue(0));
    }

    // The client uploads the prints made since its last upload of a
    // submitted order or a child: each count is added to the order's, so two
    // uploads of one print read two prints at the next query. A grabbed
    // order's upload carries the order's whole count (the client queues the
    // count a grab brought down, raised by its prints): it is the count.
    void printCountsAddUp_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("uploads");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("submitted order, next search") << "submitted" << QList<int>{1, 1, 2} << QList<int>{1, 2, 4};
        QTest::newRow("child of a demo mother, next child query")
            << "child" << QList<int>{1, 1, 2} << QList<int>{1, 2, 4};
        QTest::newRow("grabbed order, next grab") << "grabbed" << QList<int>{1, 2, 2} << QList<int>{1, 2, 2};
    }
    void printCountsAddUp()
    {
        QFETCH(QString, kind);
        QFETCH(QList<int>, uploads);
        QFETCH(QList<int>, counts);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QString key;
        std::function<QJsonValue()> count;
        QString path = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f60");
        QJsonObject record{{"printStatus", 1}, {"printTime", beijingText(now)}, {"printType", "0"}};
        if (kind == "submitted") {
            submit(QStringLiteral("北京市朝阳区建国路88号"));
            count = [this] {
                return post("/kx_nqp_deliver/sendOrderWaybill/f31/1/100",
                            QJsonObject{{"orderIds", QJsonArray{"CLERK-1"}}})
                    .obj()
                    .toObject()
                    .value("lists")
                    .toArray()
                    .first()
                    .toObject()
                    .value("printStatus");
            };
            key = post("/kx_nqp_deliver/sendOrderWaybill/f31/1/100",
                       QJsonObject{{"orderIds", QJsonArray{"CLERK-1"}}})
                      .obj()
                      .toObject()
                      .value("lists")
                      .toArray()
                      .first()
                      .toObject()
                      .value("seqId")
                      .toString();
        } else if (kind == "child") {
            const QJsonObject child = post("/kx_nqp_toolbox/toolBoxService/f35",
                                           QJsonObject{{"waybillNos", QJsonArray{"KX800100001"}},
                                                       {"parcelQuantity", 1},
                                                       {"clientCode", "7551234567"}})
                                          .obj()
                                          .toObject()
                                          .value("succGenerate")
                                          .toArray()
                                          .first()
                                          .toObject();
            key = child.value("seqId").toString();
            record["printType"] = "1";
            count = [this, now, key] {
                for (const QJsonValue &v :
                     childQuery({"KX800100001"}, now - 86400000, now + 3600000))
                    if (v.toObject().value("seqId").toString() == key)
                        return v.toObject().value("printStatus");
                return QJsonValue();
            };
        } else {
            const QJsonObject query{{"startTime", beijingText(now - 86400000)},
                                    {"endTime", beijingText(now + 60000)},
                                    {"customCode", "0210001234"},
                                    {"clientCode", "KXSHOP01"},
                                    {"templateCode", ""}};
            auto first = [this, query] {
                return post("/kx_nqp_toolbox/hrxOrderService/selectHrxOrderInfo/1/20", query)
                    .obj()
                    .toObject()
                    .value("lists")
                    .toArray()
                    .first()
                    .toObject();
            };
            key = first().value("seqId").toString();
            count = [first] { return first().value("printStatus"); };
            path = QStringLiteral("/kx_nqp_toolbox/hrxOrderService/updatePrintNum");
            record = QJsonObject{{"printStatus", 1},
                                 {"printTime", beijingText(now)},
                                 {"clientCode", "KXSHOP01"},
                                 {"customerCode", "0210001234"}};
        }
        QVERIFY(!key.isEmpty());
        QCOMPARE(count(), QJsonValue(0));
        record["seqId"] = key;
        for (int i = 0; i < uploads.size(); ++i) {
            record["printStatus"] = uploads.at(i);
            QCOMPARE(post(path, QJsonArray{record}).json().value("success"), QJsonValue(true));
            QCOMPARE(count(), QJsonValue(counts.at(i)));
        }
    }

    // The route codes of an order the gateway serves come from its cities,
    // whichever service holds it; a number it does not hold takes the
    // cities of the addresses the request carries.
    void routeCodesOfEveryServedOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("dest");
        QTest::newRow("grabbed order, Hangzhou to Beijing") << "grabbed" << "571" << "010";
        QTest::newRow("demo mother, Shenzhen to Beijing") << "mother" << "755" << "010";
        QTest::newRow("child of a demo mother") << "child" << "755" << "010";
        QTest::newRow("a number it does not hold") << "unknown" << "021" << "020";
    }
    void routeCodesOfEveryServedOrder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, source);
        QFETCH(QString, dest);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QJsonObject item{{"isReturn", "0"}};
        if (kind == "grabbed") {
            // Order 1 of the order service: 浙江省杭州市 to 北京市北京市 幸福路1号.
            const QJsonArray grabbed =
                post("/kx_nqp_toolbox/hrxOrderService/selectHrxOrderInfo/1/100",
                     QJsonObject{{"startTime", beijingText(now - 7 * 86400000LL)},
                                 {"endTime", beijingText(now + 60000)},
                                 {"customCode", "0210001234"},
                                 {"clientCode", "KXSHOP01"},
                                 {"templateCode", ""}})
                    .obj()
                    .toObject()
                    .value("lists")
                    .toArray();
            bool listed = false;
            for (const QJsonValue &v : grabbed) {
                const QJsonObject order = v.toObject();
                if (order.value("waybillNo") != QJsonValue("KX7100000001"))
                    continue;
                listed = true;
                // The route fields the order service sends with the order agree.
                QCOMPARE(order.value("sourceCityCode").toString(), source);
                QCOMPARE(order.value("destCityCode").toString(), dest);
                QVERIFY2(order.value("destRouteLabel").toString().startsWith(dest + "WE-"),
                         qPrintable(order.value("destRouteLabel").toString()));
            }
            QVERIFY(listed);
            item["waybillNo"] = "KX7100000001";
        } else if (kind == "mother") {
            item["waybillNo"] = "KX800100001";
        } else if (kind == "child") {
            item["waybillNo"] = post("/kx_nqp_toolbox/toolBoxService/f35",
                                     QJsonObject{{"waybillNos", QJsonArray{"KX800100001"}},
                                                 {"parcelQuantity", 1},
                                                 {"clientCode", "7551234567"}})
                                    .obj()
                                    .toObject()
                                    .value("succGenerate")
                                    .toArray()
                                    .first()
                                    .toObject()
                                    .value("waybillNo");
        } else {
            item["waybillNo"] = "KX0000000999";
            item["deAddress"] = QStringLiteral("上海市浦东新区世纪大道100号");
            item["reAddress"] = QStringLiteral("广东省广州市天河区体育西路1号");
        }
        QVERIFY(!item.value("waybillNo").toString().isEmpty());
        const QJsonObject route = post("/kx_nqp_deliver/sendOrderWaybill/f24", QJsonArray{item})
                                      .obj()
                                      .toArray()
                                      .first()
                                      .toObject();
        QCOMPARE(route.value("sourceCityCode").toString(), source);
        QCOMPARE(route.value("destCityCode").toString(), dest);
        QVERIFY2(route.value("destRouteLabel").toString().startsWith(dest + "WE-"),
                 qPrintable(route.value("destRouteLabel").toString()));
    }

    // An accepted identity picture leaves its shipment reading as uploaded
    // ones do: no longer "待上传证件"; a refused one stays as it was.
    void idPictureUploadChangesTheShipment()
    {
        const QString list = QStringLiteral("/kx_nqp_toolbox/customsClearanceService/f10/1/50");
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QJsonObject query{{"uploadStatus", ""},
                                {"startTime", beijingText(now - 7 * 86400000LL)},
                                {"endTime", beijingText(now + 60000)}};
        auto shipments = [&] {
            QHash<QString, QJsonObject> byId;
            for (const QJsonValue &v : post(list, query).obj().toObject().value("lists").toArray())
                byId.insert(v.toObject().value("seqId").toString(), v.toObject());
            return byId;
        };
        QCOMPARE(shipments().value("7001").value("remark").toString(), QStringLiteral("待上传证件"));
        m_gateway->state("customs")["demo"] = [&] {
            QJsonObject s = m_gateway->state("customs").value("demo").toObject();
            s["refuse"] = QJsonArray{"7002"};
            return s;
        }();
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPEG"));
        const QString image = QString::fromLatin1(jpeg.toBase64());
        const QJsonArray results =
            post("/kx_nqp_toolbox/customsClearanceService/f20",
                 QJsonArray{QJsonObject{{"seqId", "7001"}, {"image", image}},
                            QJsonObject{{"seqId", "7002"}, {"image", image}}})
                .obj()
                .toArray();
        QCOMPARE(results.size(), 2);
        QCOMPARE(results.at(0).toObject().value("uploadStatus"), QJsonValue(true));
        QCOMPARE(results.at(1).toObject().value("uploadStatus"), QJsonValue(false));
        const QHash<QString, QJsonObject> after = shipments();
        QCOMPARE(after.value("7001").value("uploadStatus"), QJsonValue(1));
        QCOMPARE(after.value("7001").value("remark").toString(), QStringLiteral("已上传"));
        QCOMPARE(after.value("7001").value("remark"), after.value("7003").value("remark"));
        QCOMPARE(after.value("7002").value("uploadStatus"), QJsonValue(0));
        QCOMPARE(after.value("7002").value("remark").toString(), QStringLiteral("待上传证件"));
    }

    // A sign-back waybill number found by the scan lookup comes back as a
    // waybill of its own type; the main number as the order itself.
    void scanLookupAnswersAnotherWaybillType()
    {
        const QJsonArray signBack =
            post("/kx_nqp_toolbox/toolBoxService/f12", QJsonObject{{"waybillNo", "KX700100091"}, {"orderId", ""}})
                .obj()
                .toArray();
        QCOMPARE(signBack.size(), 1);
        QCOMPARE(signBack.first().toObject().value("waybillType"), QJsonValue(2));
        QCOMPARE(signBack.first().toObject().value("waybillNo").toString(), QStringLiteral("KX700100091"));
        QCOMPARE(signBack.first().toObject().value("parentWaybill").toString(), QStringLiteral("KX700100001"));
        const QJsonArray main =
            post("/kx_nqp_toolbox/toolBoxService/f13", QJsonObject{{"waybillNo", "KX700100001"}, {"orderId", ""}})
                .obj()
                .toArray();
        QCOMPARE(main.size(), 1);
        QCOMPARE(main.first().toObject().value("waybillType").toInt(), 0);
    }

    // Changes made in the very second of a sync's "date" reach the sync that
    // asks from that date on (the gateway's clock pinned to one second).
    void syncDeliversChangesOfTheDatesOwnSecond()
    {
        const qint64 second = 1797000000;
        // An address of some seconds before, then the sync and the changes
        // all in one second.
        m_gateway->state("addressBook")["now"] = double(second - 5);
        const QString first = sandboxAddressBookPut(*m_gateway, "demo", 1,
                                                    QJsonObject{{"addresserName", "甲"}, {"phone", "13800000001"}});
        m_gateway->state("addressBook")["now"] = double(second);
        auto sync = [&](const QString &last) {
            return post("/kx_nqp_sysbar/tiUserAddress/f51",
                        QJsonObject{{"userId", "demo"}, {"lastTime", last}, {"pageNum", 1}})
                .json();
        };
        QJsonObject reply = sync(QString());
        const QString date = reply.value("date").toString();
        QCOMPARE(date, QString::number(second));
        QCOMPARE(reply.value("obj").toObject().value("updateDatas").toObject().value("lists").toArray().size(), 1);

        // Same second: one new address, one deleted.
        const QString second1 = sandboxAddressBookPut(*m_gateway, "demo", 0,
                                                      QJsonObject{{"addresserName", "乙"}, {"phone", "13800000002"}});
        QVERIFY(sandboxAddressBookRemove(*m_gateway, "demo", 1, first));
        reply = sync(date);
        QStringList ids;
        for (const QJsonValue &v :
             reply.value("obj").toObject().value("updateDatas").toObject().value("lists").toArray())
            ids << v.toObject().value("seqId").toString();
        QCOMPARE(ids, QStringList{second1});
        QCOMPARE(reply.value("obj").toObject().value("deleteDatas").toArray(), QJsonArray{first});

        // Nothing new since: nothing again.
        reply = sync(reply.value("date").toString());
        QVERIFY(reply.value("obj").toObject().isEmpty());
    }
};

NQP_TEST_MAIN(ClerkPagesTest)
#include "tst_clerkpages.moc"
