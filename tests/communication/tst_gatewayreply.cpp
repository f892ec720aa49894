/*
 * Feeds raw reply bodies to GatewayReply::read and compares the kind, the flags and the envelope
 * values that come out, then checks replyText and replyNumber, which take single values out of a
 * JSON object. The tests with a paired _data method run once per row, and the row holds both the
 * input and the expected result. The tests share no state, so they can run in any order.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "ReplyVariants.h"
#include "TestSupport.h"
#include "communication/GatewayReply.h"

class GatewayReplyTest : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data() { addReplyVariantRows(); }

    void kinds()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(bool, complete);
        const GatewayReply reply = GatewayReply::read(body);
        QCOMPARE(int(reply.kind), kind);
        // The kind alone decides accepted(), while acceptedComplete() needs the complete flag as
        // well: an accepted but incomplete body must give true for the first and false for the
        // second.
        QCOMPARE(reply.complete, complete);
        QCOMPARE(reply.accepted(), kind == GatewayReply::Accepted);
        QCOMPARE(reply.acceptedComplete(), kind == GatewayReply::Accepted && complete);
        // Only a body that is no JSON at all carries the parser's text.
        const bool json = !QJsonDocument::fromJson(body).isNull();
        // An empty body does not parse either, yet it must leave parseError empty, so it is let
        // through separately.
        QCOMPARE(reply.parseError.isEmpty(), body.isEmpty() || json);
        if (kind == GatewayReply::Refused)
            QVERIFY(!reply.errorMessage.isEmpty());
        if (kind == GatewayReply::Empty)
            QVERIFY(reply.saysNothing());
    }

    void valuesOfTheEnvelope_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("text code") << QByteArray(R"({"success":false,"errorCode":"09020102","errorMessage":"已在别处登录","obj":null})")
                                   << "09020102" << "已在别处登录";
        QTest::newRow("numeric code") << QByteArray(R"({"success":false,"errorCode":5001,"errorMessage":"x","obj":null})")
                                      << "5001" << "x";
        // An array is neither text nor number, so the code reads as empty; the message beside it
        // must still come through.
        QTest::newRow("code of another type") << QByteArray(R"({"success":false,"errorCode":[1],"errorMessage":"x","obj":null})")
                                              << "" << "x";
        // A malformed reply still hands on what it does say.
        QTest::newRow("message of a mistyped success") << QByteArray(R"({"success":"no","errorMessage":"坏了"})")
                                                       << "" << "坏了";
    }

    void valuesOfTheEnvelope()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const GatewayReply reply = GatewayReply::read(body);
        QCOMPARE(reply.errorCode, code);
        QCOMPARE(reply.errorMessage, message);
    }

    void objKeepsItsType()
    {
        const GatewayReply list = GatewayReply::read(R"({"success":true,"errorCode":"","errorMessage":"","obj":[1,2,3]})");
        QVERIFY(list.obj.isArray());
        QCOMPARE(list.obj.toArray().size(), 3);
        // Asking a list for its object gives an empty object, so a caller may look up keys without
        // testing the type first.
        QVERIFY(list.objObject().isEmpty());
        const GatewayReply link = GatewayReply::read(
            "{\"success\":true,\"errorCode\":\"\",\"errorMessage\":\"\",\"obj\":\"https://x/y\"}");
        QCOMPARE(link.obj.toString(), QStringLiteral("https://x/y"));
        const GatewayReply object = GatewayReply::read(R"({"success":true,"errorCode":"","errorMessage":"","obj":{"a":1}})");
        QCOMPARE(replyNumber(object.objObject(), QStringLiteral("a")), 1);
        // A missing obj stays undefined, which QJsonValue keeps apart from an explicit null.
        QVERIFY(GatewayReply::read(R"({"success":true})").obj.isUndefined());
    }

    void valueReadersTakeNumbersAndTexts_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        // The gateway sends a count as 7 or as "7": both read as either.
        QTest::newRow("text and number") << QByteArray(R"({"v":"7"})") << "7" << 7;
        QTest::newRow("number") << QByteArray(R"({"v":7})") << "7" << 7;
        QTest::newRow("text with blanks") << QByteArray(R"({"v":" 12 "})") << " 12 " << 12;
        // 1234567890123 is beyond the int maximum of 2147483647, so the number reader falls back
        // to -1 while the text keeps every digit.
        QTest::newRow("long waybill number")
            << QByteArray(R"({"v":1234567890123})") << "1234567890123" << -1;
        QTest::newRow("fraction") << QByteArray(R"({"v":2.5})") << "2.5" << -1;
        QTest::newRow("fraction as text") << QByteArray(R"({"v":"2.5"})") << "2.5" << -1;
        // What counts is the value, not the spelling: "3.0" is whole and gives 3, "2.5" is not and
        // gives the fallback.
        QTest::newRow("whole as text with point") << QByteArray(R"({"v":"3.0"})") << "3.0" << 3;
        QTest::newRow("text not a number") << QByteArray(R"({"v":"3页"})") << "3页" << -1;
        QTest::newRow("empty text") << QByteArray(R"({"v":""})") << "" << -1;
        QTest::newRow("boolean") << QByteArray(R"({"v":true})") << "" << -1;
        QTest::newRow("null") << QByteArray(R"({"v":null})") << "" << -1;
        QTest::newRow("missing") << QByteArray(R"({})") << "" << -1;
        QTest::newRow("object") << QByteArray(R"({"v":{"x":1}})") << "" << -1;
    }

    void valueReadersTakeNumbersAndTexts()
    {
        QFETCH(QByteArray, object);
        QFETCH(QString, text);
        QFETCH(int, number);
        const QJsonObject o = QJsonDocument::fromJson(object).object();
        QCOMPARE(replyText(o, QStringLiteral("v")), text);
        // The -1 passed here is the fallback for a value that gives no int; no row holds a real
        // -1, so the two can't be confused.
        QCOMPARE(replyNumber(o, QStringLiteral("v"), -1), number);
    }
};

NQP_TEST_MAIN(GatewayReplyTest)
#include "tst_gatewayreply.moc"
