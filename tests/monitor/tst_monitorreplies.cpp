// Reading the monitoring service's replies: the envelope, the route records
// with their conversions and masks, and storing them into the user's
// encrypted file.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "CatalogueScope.h"
#include "TestSupport.h"
#include "support/MonitorFixture.h"

#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "monitor/MonitorJsonParse.h"

namespace {

// The compact form writes UTF-8 bytes without line breaks or indentation, so a table row can state
// a reply body as an object literal and hand the parser raw bytes.
QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Wraps the element in a one-element array because parseRouteList works on lists and adds to the
// list it is given. value(0) returns a default-built record if nothing was added, so a parser that
// drops the element shows up as a failed comparison instead of an out-of-range access.
MonitorRecord parseOne(const QJsonObject &element)
{
    QList<MonitorRecord> out;
    MonitorJsonParse::instance()->parseRouteList(QJsonArray{element}, out);
    return out.value(0);
}

} // namespace

// Qt Test pairs a slot with the slot of the same name plus _data and runs it once per row. The
// tests call the parser directly on hand-built replies; the last one also writes the records
// through the database operator. The slots share the GlobalData singleton, so a row that changes a
// setting relies on the reset around it.
class TestMonitorReplies : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row, not once per test function. The
    // child-encrypt setting that masks and storedTwiceKeepsFirstRows leave in the singleton must
    // not reach the next row, and cleanup also runs when a row has failed.
    void init() { GlobalData::instance()->resetForTest(); }
    void cleanup() { GlobalData::instance()->resetForTest(); }

    void envelope_data();
    void envelope();
    void times_data();
    void times();
    void waybillType_data();
    void waybillType();
    void waybillTypeStoredInChineseUnderEnglish();
    void flagsAndNumbers_data();
    void flagsAndNumbers();
    void freightFee_data();
    void freightFee();
    void masks_data();
    void masks();
    void senderPhoneFallsBack();
    void everyElementGivesARecord();
    void storedTwiceKeepsFirstRows();
};

// The rows split into accepted envelopes, which give the page count, and rejected ones, marked -1,
// which give an empty object and the text expected in the log. A new kind of rejection needs its
// log text here as well.
void TestMonitorReplies::envelope_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("pages"); // -1: an empty object
    QTest::addColumn<QString>("logLine");

    // The ending tells two failures apart: a blank follows when obj is missing or turns out to be
    // something other than an object, a comma when text could not be parsed as JSON. The match is
    // by substring, so a row that gives the bare text accepts either ending.
    const QString format = QStringLiteral("[响应] JSON数据格式异常");
    QTest::newRow("object obj") << json({{"success", true}, {"obj", QJsonObject{{"pages", 2}}}})
                                << 2 << QString();
    // obj may arrive as a string that itself holds JSON. It is unpacked and accepted if the inner
    // value is an object: "{\"pages\":1}" gives 1 page, while "[1,2]" parses but is rejected.
    QTest::newRow("obj as text of an object")
        << json({{"success", true}, {"obj", QStringLiteral("{\"pages\":1}")}}) << 1 << QString();
    QTest::newRow("obj as text of an array")
        << json({{"success", true}, {"obj", QStringLiteral("[1,2]")}}) << -1 << format + " ";
    QTest::newRow("obj as broken text")
        << json({{"success", true}, {"obj", QStringLiteral("{pages")}}) << -1 << format + ", ";
    // The obj here is well formed, which shows that success decides first: a refused reply yields
    // an empty object even when it carries usable data, and the log names the code and message.
    QTest::newRow("refused") << json({{"success", false},
                                      {"errorCode", "E1"},
                                      {"errorMessage", "m"},
                                      {"obj", QJsonObject{{"pages", 1}}}})
                             << -1 << QStringLiteral("[响应] 请求失败, 错误码：E1， 错误信息：m");
    // A missing success counts as a refusal, not as a format error.
    QTest::newRow("no success") << json(
        {{"errorCode", "E2"}, {"errorMessage", "n"}, {"obj", QJsonObject{{"pages", 1}}}})
                                << -1
                                << QStringLiteral("[响应] 请求失败, 错误码：E2， 错误信息：n");
    // Only a JSON boolean true is accepted; the string "true" is a refusal. With no errorCode or
    // errorMessage in the body, both places in the log line stay blank.
    QTest::newRow("success as text")
        << json({{"success", "true"}, {"obj", QJsonObject{{"pages", 1}}}}) << -1
        << QStringLiteral("[响应] 请求失败, 错误码：， 错误信息：");
    QTest::newRow("not json") << QByteArray("<html>busy</html>") << -1 << format + ", ";
    QTest::newRow("json array") << QByteArray("[]") << -1 << format;
    QTest::newRow("obj missing") << json({{"success", true}}) << -1 << format + " ";
    QTest::newRow("obj null") << QByteArray("{\"success\":true,\"obj\":null}") << -1
                              << format + " ";
    QTest::newRow("obj number") << json({{"success", true}, {"obj", 5}}) << -1 << format + " ";
    QTest::newRow("obj array") << json({{"success", true}, {"obj", QJsonArray{1}}}) << -1
                               << format + " ";
}

void TestMonitorReplies::envelope()
{
    QFETCH(QByteArray, body);
    QFETCH(int, pages);
    QFETCH(QString, logLine);
    // The capture has to exist before parseEnvelope runs, as the lines checked below are written
    // during that call.
    ClientLogCapture log;
    const QJsonObject obj = MonitorJsonParse::instance()->parseEnvelope(body);
    if (pages < 0) {
        QVERIFY(obj.isEmpty());
        const QStringList lines = log.lines();
        // One rejected reply must leave exactly one line with this tag, so a second message for
        // the same failure breaks the test even if its text is right.
        QCOMPARE(lines.filter(QStringLiteral("[响应]")).size(), 1);
        QVERIFY2(log.contains(logLine), qPrintable(log.all()));
        QVERIFY(log.contains(QStringLiteral("物流监控")));
    } else {
        QCOMPARE(obj.value("pages").toInt(), pages);
        QVERIFY(!log.contains(QStringLiteral("[响应]")));
    }
}

void TestMonitorReplies::times_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    // 2026-12-10 08:30:05 in Asia/Shanghai.
    QTest::newRow("number") << QJsonValue(1796862605000.0) << "2026-12-10 08:30:05";
    QTest::newRow("digits") << QJsonValue("1796862605000") << "2026-12-10 08:30:05";
    // Short values give an empty text instead of a date in 1970, whether they come as text or, as
    // in the next row, as a number.
    QTest::newRow("three digits") << QJsonValue("123") << "";
    QTest::newRow("small number") << QJsonValue(999) << "";
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "";
    // Text long enough to pass the length check but not numeric is read as 0 milliseconds, which
    // is 1970-01-01 00:00:00 UTC and so 08:00:00 in Shanghai.
    QTest::newRow("not digits") << QJsonValue("abcdef") << "1970-01-01 08:00:00";
}

void TestMonitorReplies::times()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QJsonObject element{{"waybillNo", "KX1"}};
    // Undefined marks the row in which both time keys are left out of the element.
    if (!value.isUndefined()) {
        element.insert("inputTime", value);
        element.insert("barScanTm", value);
    }
    const MonitorRecord r = parseOne(element);
    QCOMPARE(r.inputTime, text);
    QCOMPARE(r.barScanTm, text);
}

void TestMonitorReplies::waybillType_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << QJsonValue(0) << "母单";
    QTest::newRow("1") << QJsonValue(1) << "子单";
    QTest::newRow("2") << QJsonValue(2) << "签回单";
    QTest::newRow("3") << QJsonValue(3) << "";
    // A number may come as text; a value that is no whole number is no type.
    QTest::newRow("fraction") << QJsonValue(1.5) << "";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "";
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "";
    QTest::newRow("string 1") << QJsonValue("1") << "子单";
    QTest::newRow("string 2") << QJsonValue("2") << "签回单";
    QTest::newRow("string 0") << QJsonValue("0") << "母单";
    QTest::newRow("boolean") << QJsonValue(true) << "";
}

void TestMonitorReplies::waybillType()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QJsonObject element{{"waybillNo", "KX1"}};
    if (!value.isUndefined())
        element.insert("waybillType", value);
    QCOMPARE(parseOne(element).waybillType, text);
}

// What is stored stays the same in every language: under English the
// waybill's kind is kept in Chinese (the list shows it translated).
void TestMonitorReplies::waybillTypeStoredInChineseUnderEnglish()
{
    const CatalogueScope english(2);
    QVERIFY(english.isValid());
    QStringList kinds;
    for (int type : {0, 1, 2})
        kinds << parseOne({{"waybillNo", "KX1"}, {"waybillType", type}}).waybillType;
    // The extra parentheses are needed: QCOMPARE is a macro, and the preprocessor would otherwise
    // split the braced list at its commas.
    QCOMPARE(kinds, (QStringList{"母单", "子单", "签回单"}));
}

void TestMonitorReplies::flagsAndNumbers_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<int>("integer");
    QTest::addColumn<QString>("anyText");
    // Numbers as numbers or texts, flags "1" either way.
    QTest::newRow("string 1") << QJsonValue("1") << true << 1 << "1";
    QTest::newRow("number 1") << QJsonValue(1) << true << 1 << "1";
    // Blanks around the digits are ignored for the integer but kept in the text.
    QTest::newRow("string 3 with blanks") << QJsonValue(" 3 ") << false << 3 << " 3 ";
    QTest::newRow("string true") << QJsonValue("true") << false << 0 << "true";
    QTest::newRow("bool true") << QJsonValue(true) << false << 0 << "true";
    // A fraction is not cut down to 2: as an integer it gives 0, while the text form keeps 2.5.
    QTest::newRow("fraction") << QJsonValue(2.5) << false << 0 << "2.5";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << 0 << "";
    QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << false << 0 << "";
}

void TestMonitorReplies::flagsAndNumbers()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, flag);
    QFETCH(int, integer);
    QFETCH(QString, anyText);
    // One value goes into eight fields so that four conversions are checked on the same input:
    // flag, integer, text of any scalar, and plain text.
    const QJsonObject bo{{"isInsure", value},       {"isCod", value},
                         {"isInstallation", value}, {"taxPayType", value},
                         {"parcelQuantity", value}, {"insureFee", value},
                         {"otherFee", value},       {"itemName", value}};
    const MonitorRecord r = parseOne({{"waybillNo", "KX1"}, {"f0001Bo", bo}});
    QCOMPARE(r.isInsure, flag);
    QCOMPARE(r.isCod, flag);
    QCOMPARE(r.taxPayType, integer);
    QCOMPARE(r.parcelQuantity, integer);
    QCOMPARE(r.insureFee, anyText);
    QCOMPARE(r.otherFee, anyText);
    // Plain text fields take strings, and numbers as their digits.
    const QString text = value.isString() ? value.toString()
                         : value.isDouble() ? anyText
                                            : QString();
    // The two text conversions differ on booleans: true becomes "true" in insureFee and otherFee
    // but an empty text here. isInstallation belongs to this group and is kept as text, unlike
    // isInsure and isCod.
    QCOMPARE(r.itemName, text);
    QCOMPARE(r.isInstallation, text);
}

void TestMonitorReplies::freightFee_data()
{
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("amount");
    QTest::newRow("first part") << "freightFee-23.00,insureFee-1.00"
                                << "23.00";
    // The parts are separated by commas and the name is matched without regard to case, so the fee
    // is found in second place and gives 15.
    QTest::newRow("any case, later part") << "otherFee-2,FREIGHTFEE-15"
                                          << "15";
    // The amount is everything after the first dash; splitting at each dash would lose the "-2".
    QTest::newRow("dash in amount") << "freightFee-1-2"
                                    << "1-2";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("none") << "insureFee-1.00"
                          << "";
    QTest::newRow("empty parts kept") << ",,freightFee-8"
                                      << "8";
}

void TestMonitorReplies::freightFee()
{
    QFETCH(QString, fee);
    QFETCH(QString, amount);
    const MonitorRecord r =
        parseOne({{"waybillNo", "KX1"}, {"f0001Bo", QJsonObject{{"printFreightFee", fee}}}});
    QCOMPARE(r.printFreightFee, amount);
}

// Digits in the setting choose the fields to hide: 1 and 4 the contacts, 2 and 5 the phones, 3 and
// 6 the addresses. Other characters are skipped and order does not matter, so "x1y4" hides both
// contacts and "63" both addresses.
void TestMonitorReplies::masks_data()
{
    QTest::addColumn<QString>("childEncrypt");
    QTest::addColumn<QStringList>(
        "expected"); // deContact, deTel, deAddress, reContact, reTel, reAddress
    const QString name = MonitorJsonParse::nameMask();
    const QString phone = MonitorJsonParse::phoneMask();
    const QString address = MonitorJsonParse::addressMask();
    const QStringList plain{"陈一鸣", "13800001111", "深圳市南山区科技园1号",
                            "林晓雯", "13900002222", "上海市示范路2号"};
    QTest::newRow("none") << "" << plain;
    QTest::newRow("25") << "25"
                        << QStringList{plain[0], phone, plain[2], plain[3], phone, plain[5]};
    QTest::newRow("all") << "123456" << QStringList{name, phone, address, name, phone, address};
    QTest::newRow("14 in text") << "x1y4"
                                << QStringList{name, plain[1], plain[2], name, plain[4], plain[5]};
    QTest::newRow("36") << "63"
                        << QStringList{plain[0], plain[1], address, plain[3], plain[4], address};
}

void TestMonitorReplies::masks()
{
    QFETCH(QString, childEncrypt);
    QFETCH(QStringList, expected);
    // Masks are applied while the record is parsed, so the setting must be in place before
    // parseOne; the record then no longer holds the plain value.
    GlobalData::instance()->setChildEncrypt(childEncrypt);
    const MonitorRecord r =
        parseOne({{"waybillNo", "KX1"},
                  {"deContact", "陈一鸣"},
                  {"reContact", "林晓雯"},
                  {"reTel", "13900002222"},
                  {"reAddress", "上海市示范路2号"},
                  {"f0001Bo",
                   QJsonObject{{"deTel", "13800001111"}, {"deAddress", "深圳市南山区科技园1号"}}}});
    QCOMPARE((QStringList{r.deContact, r.deTel, r.deAddress, r.reContact, r.reTel, r.reAddress}),
             expected);
    // The rows above take their expected masks from the parser itself and would follow a changed
    // mask. This pins the phone mask's actual text.
    QCOMPARE(MonitorJsonParse::phoneMask(), QStringLiteral("***********"));
}

// dePhone fills deTel when deTel is empty; if both are given, deTel wins.
void TestMonitorReplies::senderPhoneFallsBack()
{
    const MonitorRecord r = parseOne(
        {{"waybillNo", "KX1"}, {"f0001Bo", QJsonObject{{"deTel", ""}, {"dePhone", "0755-1"}}}});
    QCOMPARE(r.deTel, QStringLiteral("0755-1"));
    const MonitorRecord both = parseOne(
        {{"waybillNo", "KX1"}, {"f0001Bo", QJsonObject{{"deTel", "138"}, {"dePhone", "0755-1"}}}});
    QCOMPARE(both.deTel, QStringLiteral("138"));
}

// An element of the wrong kind must not shift or drop its neighbours: the bare 7 becomes a record
// with an empty waybill number, and an f0001Bo that is no object leaves the outer fields readable.
void TestMonitorReplies::everyElementGivesARecord()
{
    QList<MonitorRecord> out;
    MonitorJsonParse::instance()->parseRouteList(
        QJsonArray{QJsonObject{{"waybillNo", "KX1"}, {"opCode", "运输中"}, {"f0001Bo", 5}}, 7,
                   QJsonObject{{"waybillNo", 12}, {"barOptCode", "70"}}},
        out);
    QCOMPARE(out.size(), 3);
    QCOMPARE(out[0].waybillNo, QStringLiteral("KX1"));
    QCOMPARE(out[0].opCode, QStringLiteral("运输中"));
    QVERIFY(out[1].waybillNo.isEmpty());
    QCOMPARE(out[2].waybillNo, QStringLiteral("12")); // a number as its digits
    QCOMPARE(out[2].barOptCode, QStringLiteral("70"));
    // An empty list adds nothing and does not clear what earlier calls collected, so a caller can
    // gather several pages in one list.
    MonitorJsonParse::instance()->parseRouteList(QJsonArray{}, out);
    QCOMPARE(out.size(), 3);
}

void TestMonitorReplies::storedTwiceKeepsFirstRows()
{
    MonitorFixture fx(false);
    QVERIFY(fx.isValid());
    GlobalData::instance()->setChildEncrypt(QStringLiteral("5"));
    QJsonArray lists;
    for (int i = 0; i < 4; ++i)
        lists.append(QJsonObject{{"waybillNo", QStringLiteral("KX700000000000%1").arg(i)},
                                 {"inputTime", 1796862605000.0 + i * 1000},
                                 {"opCode", "异常件"},
                                 {"reTel", "13900002222"},
                                 {"barOptCode", "99A"},
                                 {"f0001Bo", QJsonObject{{"isCod", "1"},
                                                         {"printFreightFee", "freightFee-9.50"},
                                                         {"parcelQuantity", 2}}}});
    const QByteArray body =
        json({{"success", true},
              {"obj", QJsonObject{{"f00Bos", QJsonObject{{"pages", 1}, {"lists", lists}}}}}});
    const QJsonObject env = MonitorJsonParse::instance()->parseEnvelope(body);
    QList<MonitorRecord> records;
    MonitorJsonParse::instance()->parseRouteList(
        env.value("f00Bos").toObject().value("lists").toArray(), records);
    QCOMPARE(records.size(), 4);
    QVERIFY(fx.db()->insertMonitorRecords(records));
    // Changing the first record before the second insert makes the two writes distinguishable. The
    // insert must still report success, the count stays 4, and the status read back is the one
    // first stored.
    records[0].opCode = QStringLiteral("已签收");
    QVERIFY(fx.db()->insertMonitorRecords(records));
    QCOMPARE(fx.rowCount(), 4);
    QCOMPARE(
        fx.column(
            "select waybill_status from logistics_monitor where waybill_no = 'KX7000000000000'"),
        QStringList{"异常件"});
    // Record i is i seconds after the base time, so waybill 1 reads 08:30:06.
    QCOMPARE(
        fx.column("select commit_time from logistics_monitor where waybill_no = 'KX7000000000001'"),
        QStringList{"2026-12-10 08:30:06"});
    // The mask reaches the file, not just the display. The four records share this value, so
    // whichever row limit 1 returns will do.
    QCOMPARE(fx.column("select reTel from logistics_monitor limit 1"), QStringList{"***********"});
    // Joining the columns checks them in one query and also catches a NULL, which would make the
    // whole SQL concatenation NULL. The final 0 is the select_status of a freshly stored row.
    QCOMPARE(
        fx.column(
            "select print_freight_fee || '/' || is_cod || '/' || parcel_quantity || '/' || select_status "
            "from logistics_monitor limit 1"),
        QStringList{"9.50/1/2/0"});
}

QTEST_MAIN(TestMonitorReplies)
#include "tst_monitorreplies.moc"
