// The login request body, the reply envelope and the session data that an
// accepted login reply leaves in GlobalData.
#include <QJsonArray>
#include <QJsonDocument>

#include "ReplyVariants.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "login/LoginConfig.h"
#include "login/LoginReply.h"

// The functions behind the dialog are tested here without a window or a gateway.
// applyLoginSession() returns its results through GlobalData and LoginChannels, which live as long
// as the process, so a test sees what earlier calls left there unless it is reset.
class LoginReplyTest : public QObject
{
    Q_OBJECT

private slots:
    // The reset runs on both sides of each test, because several checks depend on what a switch or
    // permission was before the reply came.
    void init() { GlobalData::instance()->resetForTest(); }
    void cleanup() { GlobalData::instance()->resetForTest(); }

    void requestBodyCarriesEveryFieldAsText()
    {
        LoginRequest request;
        request.deviceId = request.sourceMac = "AA:BB:CC:DD:EE:FF";
        request.sourceIp = "192.168.1.20";
        request.computerName = "FRONT-DESK";
        request.userName = "demo";
        request.password = " pa ss ";
        request.authCode = "a1b2";
        request.language = "Chinese";
        request.encrpyType = "Plaintext";
        request.appKey = request.appSecret = "wyr_tamoge";
        const QByteArray body = buildLoginRequestBody(request);
        const QJsonObject obj = QJsonDocument::fromJson(body).object();
        // Eleven keys come from the fields set above; the twelfth is "version", which the test
        // does not set and which still has to be 2.5.6.
        QCOMPARE(obj.size(), 12);
        for (const QString &key : obj.keys())
            QVERIFY2(obj.value(key).isString(), qPrintable(key));
        // The spaces stay: the dialog trims the user name, but a password may begin or end with a
        // space.
        QCOMPARE(obj.value("password").toString(), QString(" pa ss "));
        QCOMPARE(obj.value("version").toString(), QString("2.5.6"));
        QCOMPARE(obj.value("encrpyType").toString(), QString("Plaintext"));
        QCOMPARE(obj.value("deviceId").toString(), obj.value("sourceMac").toString());
        QVERIFY(body.contains('\n')); // indented text
    }

    void appKeyComesFromTheConfiguration()
    {
        TestAppDir dir;
        // Writes a configuration whose "public" part holds the given settings and tells whether
        // that worked. Settings not given are filled in by writeTestConfig(), which is why the
        // first case finds a key although it passes only a host.
        auto config = [&dir](const QJsonObject &pub) {
            return !writeTestConfig(dir.path(), QJsonObject{{"public", pub}}).isEmpty();
        };
        // The shipped configuration carries the key.
        QVERIFY(config(QJsonObject{{"host", "https://h"}}));
        QCOMPARE(LoginConfig::appKey(), QString("wyr_tamoge"));
        QVERIFY(config(QJsonObject{{"appKey", "other_key"}}));
        QCOMPARE(LoginConfig::appKey(), QString("other_key"));
        // No key of the client's own: a non-text, empty or absent setting reads as "".
        QVERIFY(config(QJsonObject{{"appKey", 7}}));
        QCOMPARE(LoginConfig::appKey(), QString());
        QVERIFY(config(QJsonObject{{"appKey", ""}}));
        QCOMPARE(LoginConfig::appKey(), QString());
        // Written by hand, because writeTestConfig() would add the key again and the case of an
        // absent setting could not be reached.
        const QString bare = dir.write("bare.json", "{\"public\": {\"host\": \"https://h\"}}");
        QVERIFY(JsonConfig::instance()->load(bare));
        QCOMPARE(LoginConfig::appKey(), QString());
        *JsonConfig::instance() = JsonConfig();
    }

    // The dialog uses a reply only when it is accepted or refused with all
    // four keys; an empty body is ignored, anything else is the server's fault.
    void envelope_data() { addReplyVariantRows(); }

    void envelope()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(bool, complete);
        const GatewayReply reply = GatewayReply::read(body);
        // The server's fault is the default, and only two cases leave it. An accepted reply that
        // lacks one of the four keys therefore stays a ServerError, however good the rest of it
        // is.
        LoginReplyUse expected = LoginReplyUse::ServerError;
        if (kind == GatewayReply::Empty)
            expected = LoginReplyUse::Ignore;
        else if ((kind == GatewayReply::Accepted || kind == GatewayReply::Refused) && complete)
            expected = LoginReplyUse::Use;
        QCOMPARE(int(loginReplyUse(reply)), int(expected));
    }

    void switchesKeepOrFallToOff()
    {
        GlobalData *data = GlobalData::instance();
        // Switch 5 has no key in this reply and must be on all the same, while 1 is named with 0
        // and stays off.
        applyLoginSession(QJsonObject{{"isCoupleSend", 1}, {"isCatchOrder", 1}, {"isSignBack", 0}}, 64);
        QVERIFY(data->hasFeature(0));
        QVERIFY(!data->hasFeature(1));
        QVERIFY(data->hasFeature(5));
        QVERIFY(data->hasFeature(6));
        // A later reply without isCoupleSend keeps switch 0; without isCatchOrder turns 6 off.
        applyLoginSession(QJsonObject{{"isWeighing", 1}}, 64);
        // The two switches differ on an absent key: 0 keeps its earlier value, 6 is written as
        // off. Treating them alike would break one of these checks.
        QVERIFY(data->hasFeature(0));
        QVERIFY(data->hasFeature(2));
        QVERIFY(!data->hasFeature(6));
        // A number may come as text: "1" reads as 1.
        applyLoginSession(QJsonObject{{"isCoupleSend", "1"}, {"isMerge", "1"}}, 64);
        QVERIFY(data->hasFeature(0));
        // Switch 9 is the real proof for text values, since it was off until now; switch 0 was
        // already on from the first reply.
        QVERIFY(data->hasFeature(9));
    }

    // Each key of the reply turns on its own switch and no other (switch
    // HmtOverseas is on after every login).
    void eachKeySetsItsSwitch_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("feature");
        // The numbers are written out apart from the enum, so reordering the enum fails the test.
        // Number 5 is missing because no key of the reply sets it.
        QTest::addColumn<int>("index");
        QTest::newRow("isCoupleSend") << "isCoupleSend" << int(GlobalData::Feature_CoupleSend) << 0;
        QTest::newRow("isSignBack") << "isSignBack" << int(GlobalData::Feature_SignBack) << 1;
        QTest::newRow("isWeighing") << "isWeighing" << int(GlobalData::Feature_Weighing) << 2;
        QTest::newRow("isReprintChild") << "isReprintChild" << int(GlobalData::Feature_ReprintChild) << 3;
        QTest::newRow("isTraceableQrcode") << "isTraceableQrcode" << int(GlobalData::Feature_TraceableQrcode) << 4;
        QTest::newRow("isCatchOrder") << "isCatchOrder" << int(GlobalData::Feature_CatchOrder) << 6;
        QTest::newRow("isHighSpeedRail") << "isHighSpeedRail" << int(GlobalData::Feature_HighSpeedRail) << 7;
        QTest::newRow("isWaybillNo") << "isWaybillNo" << int(GlobalData::Feature_WaybillNo) << 8;
        QTest::newRow("isMerge") << "isMerge" << int(GlobalData::Feature_Merge) << 9;
        QTest::newRow("isQuorvia") << "isQuorvia" << int(GlobalData::Feature_Quorvia) << 10;
    }

    void eachKeySetsItsSwitch()
    {
        QFETCH(QString, key);
        QFETCH(int, feature);
        QFETCH(int, index);
        // The name stands for the switch number the other parts read.
        QCOMPARE(feature, index);
        GlobalData *data = GlobalData::instance();
        applyLoginSession(QJsonObject{{key, 1}}, 64);
        // Every switch is checked, not just the expected one, so a key wired to two switches or to
        // a neighbour's is noticed.
        for (int i = 0; i < GlobalData::kFeatureCount; ++i)
            QCOMPARE(data->hasFeature(i), i == feature || i == GlobalData::Feature_HmtOverseas);
    }

    void grayFlag_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("text 1") << QJsonValue("1") << true;
        QTest::newRow("text 0") << QJsonValue("0") << false;
        QTest::newRow("number 1") << QJsonValue(1) << true; // a number reads as its text
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }

    void grayFlag()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, on);
        QJsonObject obj;
        // QJsonValue::Undefined only marks the row in which the key is left out of the reply
        // altogether.
        if (!value.isUndefined())
            obj.insert("xGrayFlag", value);
        // The flag starts at the opposite of the expected value, so the reply has to write it each
        // time. In the "absent" row it starts as true and must fall to false.
        GlobalData::instance()->grayFlag = !on;
        applyLoginSession(obj, 64);
        QCOMPARE(GlobalData::instance()->grayFlag, on);
    }

    void permissionsOnlyForSubAccounts()
    {
        GlobalData *data = GlobalData::instance();
        // Both accounts get the same permission strings, so accountType alone makes the
        // difference. The main account comes first, on fresh data, and must keep "0000" although
        // "1011" was sent.
        const QJsonObject perms{{"userButtonPermIds", "1011"}, {"userDataPermIds", "111100001111"}};
        QJsonObject master = perms;
        master.insert("accountType", 1);
        applyLoginSession(master, 64);
        QCOMPARE(data->buttonPermissions, QString("0000"));
        QCOMPARE(data->accountType, 1);
        QJsonObject sub = perms;
        sub.insert("accountType", 2);
        applyLoginSession(sub, 64);
        QCOMPARE(data->buttonPermissions, QString("1011"));
        QCOMPARE(data->dataPermissions, QString("111100001111"));
        QCOMPARE(data->accountType, 2);
    }

    void channelsAndRailTypes()
    {
        const QJsonObject obj{
            {"mergeChannels", QJsonArray{QJsonObject{{"title", "A"}, {"icon", "a"}, {"type", "1"}},
                                         QJsonObject{{"title", "B"}, {"icon", "b"}, {"type", "2"}},
                                         QJsonObject{{"title", "C"}, {"icon", "c"}, {"type", 1}}}},
            {"mainChannels", QJsonObject{{"title", "M"}, {"icon", "m"}}},
            {"higherExpressType", "3,,7"}};
        applyLoginSession(obj, 64);
        const LoginChannels &channels = LoginChannels::current();
        // A type sent as the number 1 is type "1".
        QCOMPARE(channels.primaryChannels.keys(), (QStringList{"A", "C", "M"}));
        // B has type "2" and appears only among all channels, while A and C count as primary too.
        // The main channel M joins both lists without having a type.
        QCOMPARE(channels.allChannels.keys(), (QStringList{"A", "B", "C", "M"}));
        QCOMPARE(channels.mainChannelTitle, QString("M"));
        // The empty piece between the commas becomes 0 and is not dropped, so "3,,7" gives three
        // numbers.
        QCOMPARE(GlobalData::instance()->higherExpressTypes(), (QVector<int>{3, 0, 7}));
        applyLoginSession(QJsonObject{}, 64);
        // An absent text splits into one empty piece, so the list holds a single 0 and is not
        // empty. Code that reads it cannot use isEmpty() to find out that nothing was sent.
        QCOMPARE(GlobalData::instance()->higherExpressTypes(), (QVector<int>{0}));
    }

    void installerFollowsTheSystemBits_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("md5");
        QTest::newRow("32") << 32 << "https://d/32.exe" << "m32";
        QTest::newRow("64") << 64 << "https://d/64.exe" << "m64";
    }

    void installerFollowsTheSystemBits()
    {
        QFETCH(int, bits);
        QFETCH(QString, url);
        QFETCH(QString, md5);
        // The reply carries both installers, and the second argument picks the pair: 64 takes
        // url64 with md5Code64. The address and the checksum must come from the same pair, or the
        // download would not match.
        applyLoginSession(QJsonObject{{"f3001Bo", QJsonObject{{"nowVersion", "3.0.0"},
                                                              {"url32", "https://d/32.exe"},
                                                              {"md5Code32", "m32"},
                                                              {"url64", "https://d/64.exe"},
                                                              {"md5Code64", "m64"}}},
                                      {"isResetPwd", 2},
                                      {"isBindPhone", 1},
                                      {"consumerFaceSheet", "T1,,T3"},
                                      {"lastClientCode", "c1,c2"}},
                          bits);
        GlobalData *data = GlobalData::instance();
        QCOMPARE(data->installerUrl(), url);
        QCOMPARE(data->installerMd5(), md5);
        QCOMPARE(data->latestVersion(), QString("3.0.0"));
        // The flags were sent as the numbers 2 and 1 and are kept as text, so they are compared
        // with "2" and "1".
        QCOMPARE(data->resetPwdFlag(), QString("2"));
        QCOMPARE(data->bindPhoneFlag(), QString("1"));
        // The empty key in the middle is kept, so "T3" stays at index 2.
        QCOMPARE(data->printTemplateKeys, (QStringList{"T1", "", "T3"}));
        QCOMPARE(data->lastClientCodes(), (QStringList{"c1", "c2"}));
    }

    void userRowKeepsThePasswordOnlyWhenRemembered()
    {
        const QJsonObject obj{{"phoneNumber", "138"}, {"token", "tk"}, {"userId", "u1"}, {"deptRelateCode", "D1"}};
        // The login time is handed in as text, so the result does not depend on a clock.
        const sUserInfo kept = buildLoginUserRow("demo", "secret", true, obj, "2026-01-02 03:04:05");
        QCOMPARE(kept.password, QString("secret"));
        QCOMPARE(kept.curr_user, 1);
        QVERIFY(kept.login_status);
        QCOMPARE(kept.token, QString("tk"));
        QCOMPARE(kept.dept_relate_code, QString("D1"));
        const sUserInfo notKept = buildLoginUserRow("demo", "secret", false, obj, "2026-01-02 03:04:05");
        // Only the "remember" argument differs from the row above, so the empty password comes
        // from it alone.
        QVERIFY(notKept.password.isEmpty());
        QVERIFY(!notKept.remember);
    }

    void displayVersion()
    {
        // The version 2.5.6 is shown with its third part as a service pack, "V2.5.SP6". A version
        // with a single part, as in the next check, gets only the "V" in front.
        QCOMPARE(LoginConfig::displayVersion(), QString("V2.5.SP6"));
        QCOMPARE(LoginConfig::displayVersion("3"), QString("V3"));
    }
};

NQP_TEST_MAIN(LoginReplyTest)
#include "tst_loginreply.moc"
