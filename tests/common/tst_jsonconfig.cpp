/*
 * Checks the JSON configuration from loading through typed reading to changing single values on
 * disk. Tests write their files into a TestAppDir, load them into a JsonConfig and compare the
 * values read, the bytes left in the file and the messages logged. LogCapture collects those
 * messages through Qt's process-wide message handler, and readerFor turns a name in a data row
 * into a call of the matching getter. Two rules run through the tests: a failed load leaves the
 * old configuration in force, while a setValue that fails on the file has still changed the value
 * in memory. The last two tests add concurrent readers and a full disk.
 */
#include "SmallDisk.h"
#include "TestSupport.h"

#include "common/ClientLog.h"
#include "common/JsonConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPrinterInfo>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Collects the debug messages (log entries) produced while it lives.
class LogCapture
{
public:
    // Qt takes a plain function pointer as handler, so the lines have to live in a static list. It
    // is emptied here, which means that two captures must not overlap. Create the object after the
    // setup steps, so that their messages do not count.
    LogCapture() { s_lines.clear(); m_previous = qInstallMessageHandler(&LogCapture::handler); }
    // The lines stay in the static list, but the earlier handler is back in force, so later tests
    // print their messages as usual.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Messages of other types are neither stored nor passed on to the previous handler while the
    // capture lives.
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtDebugMsg)
            s_lines << message;
    }
    static QStringList s_lines;
    QtMessageHandler m_previous;
};
QStringList LogCapture::s_lines;

// Tests look for this prefix directly followed by the message text, so nothing may be logged
// between the two.
const QString kErrorPrefix = QStringLiteral("[错误][窗口主体]");

// Gives a data row the QByteArray its column is declared with. A bare string literal streamed into
// a row is stored as a QString, and Qt Test rejects it for such a column.
QByteArray json(const char *text)
{
    return QByteArray(text);
}

using Reader = std::function<QVariant(const JsonConfig &)>;

Reader readerFor(const QString &name)
{
    // Built once, on the first call. Lambdas without captures take the configuration as argument,
    // so the same entry serves a loaded and an empty one. An unknown name yields an empty
    // function, which must not be called. The videos object is turned into a QVariantMap so that
    // it can be compared with the map in a data row.
    static const QHash<QString, Reader> readers = {
        {"host", [](const JsonConfig &c) { return QVariant(c.host()); }},
        {"traceability", [](const JsonConfig &c) { return QVariant(c.traceability()); }},
        {"feedbackHostUrl", [](const JsonConfig &c) { return QVariant(c.feedbackHostUrl()); }},
        {"feedbackTimeout", [](const JsonConfig &c) { return QVariant(c.feedbackTimeout()); }},
        {"problemHostUrl", [](const JsonConfig &c) { return QVariant(c.problemHostUrl()); }},
        {"problemTimeout", [](const JsonConfig &c) { return QVariant(c.problemTimeout()); }},
        {"problemMoreUrl", [](const JsonConfig &c) { return QVariant(c.problemMoreUrl()); }},
        {"newProbleHost", [](const JsonConfig &c) { return QVariant(c.newProbleHost()); }},
        {"videos", [](const JsonConfig &c) { return QVariant(c.videos().toVariantMap()); }},
        {"modifyL2Passwd", [](const JsonConfig &c) { return QVariant(c.modifyL2Passwd()); }},
        {"monitorHostUrl", [](const JsonConfig &c) { return QVariant(c.monitorHostUrl()); }},
        {"monitorPageSize", [](const JsonConfig &c) { return QVariant(c.monitorPageSize()); }},
        {"monitorTimeout", [](const JsonConfig &c) { return QVariant(c.monitorTimeout()); }},
        {"printerDriverUrl0", [](const JsonConfig &c) { return QVariant(c.printerDriverUrl(0)); }},
        {"printerDriverUrl1", [](const JsonConfig &c) { return QVariant(c.printerDriverUrl(1)); }},
        {"printerDriverUrl2", [](const JsonConfig &c) { return QVariant(c.printerDriverUrl(2)); }},
        {"printerDriverUrl3", [](const JsonConfig &c) { return QVariant(c.printerDriverUrl(3)); }},
        {"printerDriverUrl4", [](const JsonConfig &c) { return QVariant(c.printerDriverUrl(4)); }},
        {"printerName", [](const JsonConfig &c) { return QVariant(c.printerName()); }},
        {"cloudTemplateVersion",
         [](const JsonConfig &c) { return QVariant(c.cloudTemplateVersion()); }},
    };
    return readers.value(name);
}

} // namespace

class JsonConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void loadWithEmptyPathLogsNothing();
    void defaultsOfAnEmptyConfiguration();
    void shippedFileHoldsEveryKeyWithItsDefault();
    void readers_data();
    void readers();
    void valueFallsBackOnlyWhenAbsent();
    void setValueRewritesIndentedAndSorted();
    void setValueRefusesAbsentKeys_data();
    void setValueRefusesAbsentKeys();
    void setValueFileFailuresKeepTheChangeInMemory_data();
    void setValueFileFailuresKeepTheChangeInMemory();
    void readersOnOtherThreadsSeeOneWholeConfiguration();
    void fullDiskKeepsTheWholeOldFile();
};

void JsonConfigTest::load_data()
{
    QTest::addColumn<QString>("kind"); // "file", "missing" or "directory"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("logText"); // %1 = path; empty: nothing logged
    QTest::addColumn<QString>("host");    // host() afterwards

    const QString previous = QStringLiteral("https://previous.test");
    // This text ends in a full-width exclamation mark, while the message setValue logs for a
    // missing file ends in a plain one. Both are compared character by character.
    const QString missing = QStringLiteral("%1 文件不存在！");
    QTest::newRow("missing") << "missing" << QByteArray() << false << missing << previous;
    // A folder at the path is treated like a file that does not exist, with the same message.
    QTest::newRow("directory") << "directory" << QByteArray() << false << missing << previous;
    // Zero bytes have a message of their own. The "blank" row further down has two blanks and a
    // line break, so it is not empty and is reported as not being JSON.
    QTest::newRow("empty") << "file" << QByteArray() << false << QStringLiteral("%1 是一个空文件!")
                           << previous;
    QTest::newRow("not json") << "file" << json("host = https://x.test\n") << false
                              << QStringLiteral("%1 不是一个json文件!") << previous;
    QTest::newRow("truncated") << "file" << json("{\"public\": {\"host\": \"https://x.test\"")
                               << false << QStringLiteral("%1 不是一个json文件!") << previous;
    QTest::newRow("blank") << "file" << json("  \n") << false
                           << QStringLiteral("%1 不是一个json文件!") << previous;
    // Well-formed JSON without content for the configuration, which is an array or an object with
    // no keys, is refused silently: load returns false and nothing is logged.
    QTest::newRow("empty array") << "file" << json("[]") << false << QString() << previous;
    QTest::newRow("array of objects")
        << "file" << json("[{\"public\": {\"host\": \"https://x.test\"}}]") << false << QString()
        << previous;
    QTest::newRow("empty object") << "file" << json("{}") << false << QString() << previous;
    QTest::newRow("valid") << "file"
                           << json("{\"public\": {\"host\": \"https://gw.test\"}, \"tool\": {}}")
                           << true << QString() << QStringLiteral("https://gw.test");
    // A valid file without the key replaces the whole configuration: the
    // previous host is gone and the default applies.
    QTest::newRow("valid without host") << "file" << json("{\"printer\": {\"printer_name\": \"P\"}}")
                                        << true << QString() << JsonConfig::defaultGatewayUrl();
    // The bytes e5 87 8c are the UTF-8 form of the character expected in the host, so the file is
    // decoded as UTF-8 whatever the system's locale is.
    QTest::newRow("utf-8 text") << "file"
                                << QByteArray("{\"public\": {\"host\": \"https://\xe5\x87\x8c.test\"}}")
                                << true << QString() << QStringLiteral("https://凌.test");
}

void JsonConfigTest::load()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(bool, loaded);
    QFETCH(QString, logText);
    QFETCH(QString, host);

    TestAppDir dir;
    JsonConfig config;
    // Loaded first so that an untouched configuration can be told from a reset one: after a failed
    // load the host must be the previous one and not the built-in default.
    QVERIFY(config.load(
        dir.write("previous.json", "{\"public\": {\"host\": \"https://previous.test\"}}")));

    // For the kind "missing" nothing is created at this path.
    QString path = dir.file("config.json");
    if (kind == QLatin1String("file"))
        dir.write("config.json", content);
    else if (kind == QLatin1String("directory"))
        QVERIFY(QDir().mkpath(path));

    // Starts after the first load, so only messages from the load under test are collected.
    LogCapture log;
    QCOMPARE(config.load(path), loaded);
    QCOMPARE(config.host(), host);

    const QStringList lines = log.lines();
    if (logText.isEmpty()) {
        QCOMPARE(lines, QStringList());
    } else {
        QCOMPARE(lines.size(), 1);
        // Tested with contains, because a log entry may carry more than the prefix and the text.
        // The count of one line above makes sure that a failure is reported once.
        QVERIFY2(lines.first().contains(kErrorPrefix + logText.arg(path)), qPrintable(lines.first()));
    }
}

void JsonConfigTest::loadWithEmptyPathLogsNothing()
{
    JsonConfig config;
    LogCapture log;
    // An empty path fails like a missing file but is not logged, so callers without a
    // configuration file cause no error entry.
    QVERIFY(!config.load(QString()));
    QCOMPARE(log.lines(), QStringList());
}

void JsonConfigTest::defaultsOfAnEmptyConfiguration()
{
    // Nothing is loaded, so each getter has to come up with its built-in value.
    const JsonConfig config;
    const QString gateway = QStringLiteral("https://gateway.lingtu.example.com");
    QCOMPARE(config.host(), gateway);
    QCOMPARE(config.feedbackHostUrl(), gateway);
    QCOMPARE(config.problemHostUrl(), gateway);
    // The monitor address is the gateway plus a fixed path, whereas the feedback and problem
    // addresses are the bare gateway.
    QCOMPARE(config.monitorHostUrl(), gateway + "/kx_nqp_transportation/tlWaybillBarRecord");
    QVERIFY(config.traceability().startsWith("https://"));
    QVERIFY(config.traceability().contains(".lingtu.example.com"));
    QVERIFY(config.newProbleHost().endsWith(".lingtu.example.com"));
    QCOMPARE(config.problemMoreUrl(), config.newProbleHost() + "/helpcenter/normalQuestion");
    QCOMPARE(config.feedbackTimeout(), 20000);
    QCOMPARE(config.problemTimeout(), 20000);
    QCOMPARE(config.monitorPageSize(), 50);
    QCOMPARE(config.monitorTimeout(), 10000);
    QCOMPARE(config.videos(), QJsonObject());
    QCOMPARE(config.modifyL2Passwd(), QString());
    QCOMPARE(config.cloudTemplateVersion(), QStringLiteral("1"));
    // Without a chosen printer the system's default printer is used. On a machine without printers
    // both sides are the same empty name, so the test holds there too.
    QCOMPARE(config.printerName(), QPrinterInfo::defaultPrinterName());

    // The driver links: each model's path on the document-download host or
    // on the public web site.
    const QStringList driverLinks = {
        "https://download.lingtu.example.com/doc/download/SNBC_BTP_V540L.rar",
        "https://www.lingtu.example.com/cn/sc/download/QR-668E_Printer_driver.zip",
        "https://www.lingtu.example.com/cn/sc/download/HPRT_HLP106S-UE_Printer_driver.zip",
        "https://download.lingtu.example.com/doc/download/Beta_Setup_BTP-L540H(BPLZ)%20V1.029.rar",
        "https://www.lingtu.example.com/cn/sc/download/Zebra_Printer_driver.zip"};
    for (int kind = 0; kind < driverLinks.size(); ++kind) {
        // The getter and the static function must agree: the first falls back to the second when
        // the file names no link. The list position is the printer kind, from 0 to 4.
        QCOMPARE(config.printerDriverUrl(kind), driverLinks.at(kind));
        QCOMPARE(JsonConfig::defaultPrinterDriverUrl(kind), driverLinks.at(kind));
    }
    // Kinds outside 0 to 4 give an empty string instead of the link of a neighbour.
    QCOMPARE(config.printerDriverUrl(-1), QString());
    QCOMPARE(config.printerDriverUrl(5), QString());
}

void JsonConfigTest::shippedFileHoldsEveryKeyWithItsDefault()
{
    // The macro has to expand to a string literal, because it is joined with the rest of the path
    // at compile time.
    const QString path = QStringLiteral(NQP_SOURCE_DIR "/resources/config.json");
    JsonConfig shipped;
    QVERIFY(shipped.load(path));

    // Every key is present (only present keys can be changed at run time) ...
    const QMap<QString, QStringList> keys = {
        {"public", {"host", "traceability"}},
        {"assistance",
         {"feedback_host_url", "feedback_timeout", "newProbleHost", "problem_host_url",
          "problem_more_url", "problem_timeout", "videos"}},
        {"settings", {"modify_l2_passwd"}},
        {"monitor", {"host_url", "pageSize", "timeout"}},
        {"tool", {"printer_1_url", "printer_2_url", "printer_3_url", "printer_4_url", "printer_5_url"}},
        {"printer", {"printer_name"}},
        {"cloudPrint", {"templateVersion"}},
    };
    int count = 0;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        for (const QString &key : it.value()) {
            // Undefined comes back only for an absent key; a key holding null or an empty text
            // still counts as present. A key missing from the shipped file would make setValue
            // refuse to change it.
            const QJsonValue present = shipped.value(it.key(), key, QJsonValue::Undefined);
            QVERIFY2(!present.isUndefined(), qPrintable(it.key() + "/" + key));
            ++count;
        }
    }
    // The sections hold 2 + 7 + 1 + 3 + 5 + 1 + 1 keys. The number has to be raised together with
    // the table when a key is added, and the list of readers below needs the new name too.
    QCOMPARE(count, 20);
    // The shipped printer name is an empty text, which stands for "not chosen yet". The fallback 5
    // has another type, so it could not be mistaken for the stored value.
    QCOMPARE(shipped.value("printer", "printer_name", QJsonValue(5)), QJsonValue(QString()));

    // ... and reads exactly as the built-in defaults do.
    const JsonConfig empty;
    const QStringList readers = {"host", "traceability", "feedbackHostUrl", "feedbackTimeout",
                                 "problemHostUrl", "problemTimeout", "problemMoreUrl",
                                 "newProbleHost", "videos", "modifyL2Passwd", "monitorHostUrl",
                                 "monitorPageSize", "monitorTimeout", "printerDriverUrl0",
                                 "printerDriverUrl1", "printerDriverUrl2", "printerDriverUrl3",
                                 "printerDriverUrl4", "printerName", "cloudTemplateVersion"};
    // Compares getter by getter, so that editing a default in only one of the two places, the
    // shipped file or the code, makes this test fail and names the getter.
    for (const QString &name : readers)
        QVERIFY2(readerFor(name)(shipped) == readerFor(name)(empty), qPrintable(name));
}

void JsonConfigTest::readers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("timeout number") << json(R"({"assistance": {"feedback_timeout": 15000}})")
                                    << "feedbackTimeout" << QVariant(15000);
    // A key that is present with the wrong type does not bring back the default: the timeout
    // becomes 0 and not 20000. The default applies to absent keys only.
    QTest::newRow("timeout as text reads 0")
        << json(R"({"assistance": {"feedback_timeout": "20000"}})") << "feedbackTimeout"
        << QVariant(0);
    // The fraction is cut off and not rounded: 1500.9 gives 1500.
    QTest::newRow("timeout fraction") << json(R"({"assistance": {"problem_timeout": 1500.9}})")
                                      << "problemTimeout" << QVariant(1500);
    QTest::newRow("timeout bool reads 0") << json(R"({"monitor": {"timeout": true}})")
                                          << "monitorTimeout" << QVariant(0);
    QTest::newRow("timeout null reads 0") << json(R"({"monitor": {"timeout": null}})")
                                          << "monitorTimeout" << QVariant(0);
    QTest::newRow("host text") << json(R"({"public": {"host": "https://gw.test"}})") << "host"
                               << QVariant(QStringLiteral("https://gw.test"));
    QTest::newRow("host number reads empty") << json(R"({"public": {"host": 5}})") << "host"
                                             << QVariant(QString());
    QTest::newRow("host object reads empty") << json(R"({"public": {"host": {}}})") << "host"
                                             << QVariant(QString());
    // A section that is not an object counts as absent, so the default gateway is returned, unlike
    // a host of the wrong type inside a proper section, which reads as empty.
    QTest::newRow("section not an object")
        << json(R"({"public": "https://gw.test"})") << "host"
        << QVariant(JsonConfig::defaultGatewayUrl());
    // The key alone is not enough: a host in another section is not picked up.
    QTest::newRow("other section only") << json(R"({"monitor": {"host": "https://gw.test"}})")
                                        << "host" << QVariant(JsonConfig::defaultGatewayUrl());
    // Page sizes from 10 to 100 are accepted, both ends included, and anything else becomes 50.
    // The value is not moved to the nearest limit: 101 gives 50 and not 100, and 9 gives 50 and
    // not 10.
    QTest::newRow("page size 5") << json(R"({"monitor": {"pageSize": 5}})") << "monitorPageSize"
                                 << QVariant(50);
    QTest::newRow("page size 9") << json(R"({"monitor": {"pageSize": 9}})") << "monitorPageSize"
                                 << QVariant(50);
    QTest::newRow("page size 10") << json(R"({"monitor": {"pageSize": 10}})") << "monitorPageSize"
                                  << QVariant(10);
    QTest::newRow("page size 100") << json(R"({"monitor": {"pageSize": 100}})") << "monitorPageSize"
                                   << QVariant(100);
    QTest::newRow("page size 101") << json(R"({"monitor": {"pageSize": 101}})") << "monitorPageSize"
                                   << QVariant(50);
    QTest::newRow("page size 500") << json(R"({"monitor": {"pageSize": 500}})") << "monitorPageSize"
                                   << QVariant(50);
    // Text gives 50 here, although a timeout given as text reads 0, because 50 replaces every
    // unusable page size.
    QTest::newRow("page size text") << json(R"({"monitor": {"pageSize": "30"}})")
                                    << "monitorPageSize" << QVariant(50);
    // Far beyond the range of an int, so the limits must hold for numbers that cannot be converted
    // to one.
    QTest::newRow("page size huge") << json(R"({"monitor": {"pageSize": 1e30}})")
                                    << "monitorPageSize" << QVariant(50);
    QVariantMap videos;
    videos.insert(QStringLiteral("入门"), QStringLiteral("https://v.test/1"));
    QTest::newRow("videos object") << json(R"({"assistance": {"videos": {"入门": "https://v.test/1"}}})")
                                   << "videos" << QVariant(videos);
    // An array in place of the object gives an empty map, the same result as for an absent key.
    QTest::newRow("videos array reads empty") << json(R"({"assistance": {"videos": ["x"]}})")
                                              << "videos" << QVariant(QVariantMap());
    // The keys in the file count from 1 and the kinds from 0, so printer_3_url belongs to kind 2.
    // The next row shows that setting one link leaves the defaults of the others alone.
    QTest::newRow("driver link") << json(R"({"tool": {"printer_3_url": "https://d.test/3.zip"}})")
                                 << "printerDriverUrl2" << QVariant(QStringLiteral("https://d.test/3.zip"));
    QTest::newRow("other driver keeps default")
        << json(R"({"tool": {"printer_3_url": "https://d.test/3.zip"}})") << "printerDriverUrl0"
        << QVariant(JsonConfig::defaultPrinterDriverUrl(0));
    QTest::newRow("printer chosen") << json(R"({"printer": {"printer_name": "青鸟 QN-410"}})")
                                    << "printerName" << QVariant(QStringLiteral("青鸟 QN-410"));
    // The one text for which an empty value is replaced: the key is present, but the system's
    // default printer is used, just as for an absent key.
    QTest::newRow("printer not chosen yet") << json(R"({"printer": {"printer_name": ""}})")
                                            << "printerName"
                                            << QVariant(QPrinterInfo::defaultPrinterName());
    QTest::newRow("template version text") << json(R"({"cloudPrint": {"templateVersion": "7"}})")
                                           << "cloudTemplateVersion" << QVariant(QStringLiteral("7"));
    // The number 7 is not converted to the text "7"; a version must be written in quotes in the
    // file.
    QTest::newRow("template version number reads empty")
        << json(R"({"cloudPrint": {"templateVersion": 7}})") << "cloudTemplateVersion"
        << QVariant(QString());
}

void JsonConfigTest::readers()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reader);
    QFETCH(QVariant, expected);

    TestAppDir dir;
    JsonConfig config;
    QVERIFY(config.load(dir.write("config.json", file)));
    const Reader read = readerFor(reader);
    // A misspelt reader name in a row yields an empty function, and calling that would throw; this
    // turns it into a plain test failure.
    QVERIFY(read);
    QCOMPARE(read(config), expected);
}

void JsonConfigTest::valueFallsBackOnlyWhenAbsent()
{
    TestAppDir dir;
    JsonConfig config;
    const QJsonValue fallback(QStringLiteral("fallback"));
    QCOMPARE(config.value("public", "host", fallback), fallback); // nothing loaded

    // The values 0, false and null are present though they look empty, and must be returned as
    // they are. The section "empty" lacks the key, and "list" is an array and so cannot hold one.
    QVERIFY(config.load(dir.write("config.json",
                                  R"({"public": {"host": "h", "n": 0, "f": false, "z": null},
                                      "empty": {}, "list": [1]})")));
    QCOMPARE(config.value("public", "host", fallback), QJsonValue("h"));
    QCOMPARE(config.value("public", "n", fallback), QJsonValue(0));
    QCOMPARE(config.value("public", "f", fallback), QJsonValue(false));
    QCOMPARE(config.value("public", "z", fallback), QJsonValue(QJsonValue::Null));
    QCOMPARE(config.value("public", "absent", fallback), fallback);
    QCOMPARE(config.value("empty", "host", fallback), fallback);
    QCOMPARE(config.value("list", "host", fallback), fallback);
    QCOMPARE(config.value("absent", "host", fallback), fallback);
    QCOMPARE(config.value("", "host", fallback), fallback);
    // Empty names are treated like any other absent name and need no special care by the caller.
    QCOMPARE(config.value("public", "", fallback), fallback);
}

void JsonConfigTest::setValueRewritesIndentedAndSorted()
{
    TestAppDir dir;
    // Written compact and out of order on purpose: tool stands before assistance, and z_other
    // before printer_name. The rewritten file shows that the order comes from sorting and not from
    // the old file.
    const QString path = dir.write(
        "config.json",
        R"({"tool":{"printer_1_url":"https://d.test/1.rar"},"printer":{"z_other":true,"printer_name":"旧打印机"},"assistance":{"videos":{},"feedback_timeout":20000}})");
    JsonConfig config;
    QVERIFY(config.load(path));

    LogCapture log;
    QVERIFY(config.setValue("printer", "printer_name", QStringLiteral("青鸟 QN-410"), path));
    QCOMPARE(log.lines(), QStringList());
    QCOMPARE(config.printerName(), QStringLiteral("青鸟 QN-410"));

    // The whole file is compared byte for byte: four blanks per level, keys sorted within each
    // object, an empty object spread over two lines and a line break at the end. Text outside
    // ASCII is written as raw UTF-8 bytes and not as escapes. The entries that were not changed
    // have to come through with their values intact.
    const QByteArray expected = "{\n"
                                "    \"assistance\": {\n"
                                "        \"feedback_timeout\": 20000,\n"
                                "        \"videos\": {\n"
                                "        }\n"
                                "    },\n"
                                "    \"printer\": {\n"
                                "        \"printer_name\": \"\xe9\x9d\x92\xe9\xb8\x9f QN-410\",\n"
                                "        \"z_other\": true\n"
                                "    },\n"
                                "    \"tool\": {\n"
                                "        \"printer_1_url\": \"https://d.test/1.rar\"\n"
                                "    }\n"
                                "}\n";
    QCOMPARE(readAll(path), expected);

    // The next start reads the choice back.
    JsonConfig next;
    QVERIFY(next.load(path));
    QCOMPARE(next.printerName(), QStringLiteral("青鸟 QN-410"));
    // A value from another section survives the round trip, so the rewrite covers the whole
    // configuration and not just the changed section.
    QCOMPARE(next.printerDriverUrl(0), QStringLiteral("https://d.test/1.rar"));
}

void JsonConfigTest::setValueRefusesAbsentKeys_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: nothing loaded
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");

    // "empty" is an object without keys and "text" is not an object at all; both have to be
    // refused without adding the key or replacing the section.
    const QByteArray file = json(R"({"printer": {"printer_name": "A"}, "empty": {}, "text": "t"})");
    QTest::newRow("nothing loaded") << QByteArray() << "printer" << "printer_name";
    QTest::newRow("absent key") << file << "printer" << "printer_model";
    QTest::newRow("absent section") << file << "tool" << "printer_1_url";
    QTest::newRow("empty section") << file << "empty" << "printer_name";
    QTest::newRow("section not an object") << file << "text" << "printer_name";
    QTest::newRow("empty section name") << file << "" << "printer_name";
    QTest::newRow("empty key") << file << "printer" << "";
}

void JsonConfigTest::setValueRefusesAbsentKeys()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);

    TestAppDir dir;
    // For the first row a file does exist but is never loaded, so the refusal has to come from the
    // empty configuration in memory and not from a missing file.
    const QString path = dir.write("config.json", file.isEmpty() ? json("{}") : file);
    const QByteArray before = readAll(path);
    JsonConfig config;
    if (!file.isEmpty())
        QVERIFY(config.load(path));
    const QJsonObject memoryBefore = config.object();

    LogCapture log;
    // Refused before anything is touched: the object in memory, the bytes in the file and the log
    // all stay as they were. setValue can change entries but cannot create them.
    QVERIFY(!config.setValue(section, key, QStringLiteral("B"), path));
    QCOMPARE(config.object(), memoryBefore);
    QCOMPARE(readAll(path), before);
    QCOMPARE(log.lines(), QStringList());
}

void JsonConfigTest::setValueFileFailuresKeepTheChangeInMemory_data()
{
    QTest::addColumn<QString>("kind"); // "empty path", "missing", "directory", "unwritable"
    QTest::addColumn<QString>("logText");

    QTest::newRow("empty path") << "empty path" << QString();
    // The mark at the end is the plain one here, unlike in the message load gives for a missing
    // file.
    QTest::newRow("missing") << "missing" << QStringLiteral("%1 文件不存在!");
    QTest::newRow("directory") << "directory" << QStringLiteral("%1 文件不存在!");
    // The text stops at a comma, since the check looks for it anywhere in the entry and whatever
    // follows is left open.
    QTest::newRow("cannot write") << "unwritable" << QStringLiteral("写入文件失败，文件名：%1，");
}

void JsonConfigTest::setValueFileFailuresKeepTheChangeInMemory()
{
    QFETCH(QString, kind);
    QFETCH(QString, logText);

    TestAppDir dir;
    JsonConfig config;
    // Loaded from one file and saved to another path, so the test can see afterwards that a failed
    // save does not fall back to the file the values came from.
    QVERIFY(config.load(dir.write("loaded.json", R"({"printer": {"printer_name": "A"}})")));

    // Stays empty for the kind "empty path", which fails without a log entry.
    QString path;
    if (kind == QLatin1String("missing")) {
        path = dir.file("config.json");
    } else if (kind == QLatin1String("directory")) {
        path = dir.file("config.json");
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("unwritable")) {
        // A regular file that no one, not even root, can replace or write.
        path = QStringLiteral("/proc/version");
        if (!QFileInfo(path).isFile())
            QSKIP("no /proc/version on this system");
    }

    LogCapture log;
    QVERIFY(!config.setValue("printer", "printer_name", QStringLiteral("B"), path));
    // Although setValue returned false, the new value is in force for the rest of the run. A false
    // result therefore means "not saved", or "no such key", and a caller has to read the value
    // back to tell the two apart.
    QCOMPARE(config.printerName(), QStringLiteral("B"));
    QCOMPARE(readAll(dir.file("loaded.json")), QByteArray(R"({"printer": {"printer_name": "A"}})"));
    // The missing file must not be created by the attempt.
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFile::exists(path));

    const QStringList lines = log.lines();
    if (logText.isEmpty()) {
        QCOMPARE(lines, QStringList());
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(kErrorPrefix + logText.arg(path)), qPrintable(lines.first()));
    }
}

// Request threads read the gateway address while the GUI thread changes or
// reloads the configuration: every read gives a value that was written.
void JsonConfigTest::readersOnOtherThreadsSeeOneWholeConfiguration()
{
    TestAppDir dir;
    // Both files have exactly two entries in their public section, the host and a list of
    // certificates. The readers count on this: any other size or a missing list would mean that
    // they saw a half-changed configuration.
    const QString first =
        dir.write("first.json", R"({"public":{"host":"https://gw-one.test","caCertificates":["a.pem"]}})");
    const QString second =
        dir.write("second.json", R"({"public":{"host":"https://gw-two.test","caCertificates":["b.pem"]}})");
    // Holds every host that is ever written, both by the files and by setValue, so any other text
    // is a torn or made-up value.
    const QStringList hosts{"https://gw-one.test", "https://gw-two.test", "https://gw-three.test",
                            "https://gw-four.test"};
    JsonConfig config;
    QVERIFY(config.load(first));

    constexpr int kReaders = 4;
    // The worker threads report through atomic counters and the main thread does the comparing,
    // since the QVERIFY macros return from the function they stand in and would only leave the
    // lambda.
    std::atomic_bool done{false};
    std::atomic_int reads{0};
    std::atomic_int wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const QString host = config.host();
                const QJsonValue certificates =
                    config.value(QStringLiteral("public"), QStringLiteral("caCertificates"), QJsonValue());
                const QJsonObject whole = config.object();
                const QJsonObject pub = whole.value(QStringLiteral("public")).toObject();
                // The three reads are separate calls, and the main thread may change the host
                // between them. So each result is checked on its own and host and whole are not
                // compared with each other.
                if (!hosts.contains(host) || !certificates.isArray() || pub.size() != 2
                    || !hosts.contains(pub.value(QStringLiteral("host")).toString()))
                    ++wrong;
                ++reads;
            }
        });
    }
    // Waits for 40 reads before the first change, so that the readers are known to be running when
    // the writing starts.
    while (reads.load() < kReaders * 10)
        std::this_thread::yield();
    QString lastLoaded;
    for (int i = 1; i <= 60000; ++i) {
        if (i % 1000 == 0) {
            // One step in a thousand is a reload, 60 in all, taking turns: step 1000 loads the
            // first file, step 2000 the second. The last step, 60000, can be divided by 2000, so
            // the second file is loaded last and its host must remain.
            lastLoaded = i % 2000 == 0 ? second : first;
            QVERIFY(config.load(lastLoaded));
        } else { // changed in memory only: there is no file to rewrite
            // With an empty path setValue reports false and still changes the memory, which makes
            // these steps quick. The host is picked by i % 4.
            QVERIFY(!config.setValue("public", "host", hosts.at(i % hosts.size()), QString()));
        }
    }
    // The flag ends the loops, and joining comes before the final checks, so that the counters no
    // longer change while they are read.
    done.store(true);
    for (std::thread &t : readers)
        t.join();
    QCOMPARE(wrong.load(), 0);
    QVERIFY(reads.load() > kReaders * 10);
    QCOMPARE(lastLoaded, second);
    QCOMPARE(config.host(), QStringLiteral("https://gw-two.test"));
}

// A full disk refuses the new configuration: the old file stays byte for byte
// (a write that stopped short must not take its place), and once there is
// room the change goes in whole.
void JsonConfigTest::fullDiskKeepsTheWholeOldFile()
{
    // Mounting the small disk needs rights that an ordinary user lacks, so the test is skipped
    // there instead of failing.
    if (!SmallDisk::available())
        QSKIP("no small disk here (needs root)");
    TestAppDir dir;
    SmallDisk disk(dir.file("disk"), 256 * 1024);
    QVERIFY(disk.isMounted());
    QJsonObject printer{{QStringLiteral("printer_name"), QStringLiteral("A")}};
    // A file the size of most configurations: smaller than a file's write
    // buffer, so that its bytes reach the disk only when it is closed.
    for (int i = 0; i < 120; ++i)
        printer.insert(QStringLiteral("z_kept_%1").arg(i, 3, 10, QLatin1Char('0')),
                       QStringLiteral("凌途标签打印机设置").repeated(4));
    const QString path = disk.folder() + QStringLiteral("/config.json");
    {
        // The inner block closes the file, which writes out its buffer before the contents are
        // read back as the reference.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("printer"), printer}}).toJson());
    }
    const QByteArray before = readAll(path);
    QVERIFY(before.size() > 4096 && before.size() < 16384);
    JsonConfig config;
    QVERIFY(config.load(path));

    // Filled after the old file is in place and loaded, so that the one thing that can run out of
    // room is the new version.
    QVERIFY(disk.fill());
    LogCapture log;
    QVERIFY(!config.setValue("printer", "printer_name", QStringLiteral("青鸟 QN-410"), path));
    QCOMPARE(readAll(path), before);
    // No temporary file is left behind either.
    QStringList left = QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral(".filler"));
    QCOMPARE(left, QStringList{QStringLiteral("config.json")});
    QCOMPARE(log.lines().size(), 1);

    disk.unfill();
    // The failed attempt had already changed the name in memory, so this call sets the same value
    // again. It must still write the file and not return early because nothing seems to differ.
    QVERIFY(config.setValue("printer", "printer_name", QStringLiteral("青鸟 QN-410"), path));
    JsonConfig next;
    QVERIFY(next.load(path));
    QCOMPARE(next.printerName(), QStringLiteral("青鸟 QN-410"));
    // The file read back has to hold all 121 entries, the printer name and the 120 others, so a
    // file cut short would show.
    QCOMPARE(next.object().value(QStringLiteral("printer")).toObject().size(), printer.size());
}

NQP_SMALL_DISK_TEST_MAIN(JsonConfigTest)
#include "tst_jsonconfig.moc"
