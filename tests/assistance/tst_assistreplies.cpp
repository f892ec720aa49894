// The help pages' reply readers and link checks, without a window.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TestSupport.h"
#include "assistance/AssistReplies.h"
#include "platform/SystemHooks.h"

namespace {

// Takes an array or an object. Any other value goes through toObject(), which gives an empty
// object, and so comes out as {}.
QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QJsonObject q(const QString &name, const QString &url)
{
    return QJsonObject{{"questionName", name}, {"url", url}};
}

// The number and the questions are plain JSON values so that a test can pass a number where text
// is expected, or something other than an array.
QJsonObject catalog(const QJsonValue &number, const QString &name, const QJsonValue &questions)
{
    return QJsonObject{{"catalogNumber", number}, {"catalogName", name}, {"f01Bos", questions}};
}

} // namespace

class TestAssistReplies : public QObject
{
    Q_OBJECT

private slots:
    // The hook set by openWebUrl() holds a reference to a list local to that test, so it is
    // removed after every row, also a failed one.
    void cleanup() { SystemHooks::setOpenUrl({}); }

    // Questions are returned only when "success" is the boolean true and "obj" is an array. The
    // text "true" counts as no success and, like false or a missing field, gives an empty result
    // without a log line. A successful reply whose "obj" is missing or not an array is logged as
    // an error.
    void parseReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("logged"); // "" : nothing of the help module logged

        const QJsonArray two{q("a", "https://x/a"), q("b", "https://x/b")};
        QTest::newRow("empty body") << QByteArray() << 0 << "";
        QTest::newRow("not JSON") << QByteArray("{\"success\":tru") << 0 << "[响应] JSON数据异常，";
        QTest::newRow("JSON array") << json(two) << 0 << "[响应] JSON数据异常";
        QTest::newRow("success with obj array") << json(QJsonObject{{"success", true}, {"obj", two}}) << 2 << "";
        QTest::newRow("success without obj")
            << json(QJsonObject{{"success", true}}) << 0 << "[响应] 数据异常，找不到obj字段信息!";
        QTest::newRow("success with obj object")
            << json(QJsonObject{{"success", true}, {"obj", QJsonObject{{"a", 1}}}}) << 0
            << "[响应] 数据异常，找不到obj字段信息!";
        QTest::newRow("success false with questions")
            << json(QJsonObject{{"success", false}, {"obj", two}}) << 0 << "";
        QTest::newRow("success as text") << json(QJsonObject{{"success", "true"}, {"obj", two}}) << 0 << "";
        QTest::newRow("success missing") << json(QJsonObject{{"obj", two}}) << 0 << "";
    }
    void parseReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(QString, logged);
        // The capture has to exist before the call below, which does the logging.
        ClientLogCapture log;
        QCOMPARE(parseFaqReply(body).size(), count);
        if (logged.isEmpty()) {
            QVERIFY2(!log.contains(QStringLiteral("[帮助反馈]")), qPrintable(log.all()));
        } else {
            // Only a part of the log has to match, so a row can give just the fixed beginning of
            // its message.
            QVERIFY2(log.contains(logged), qPrintable(log.all()));
            QVERIFY(log.contains(QStringLiteral("[错误][帮助反馈]")));
        }
    }

    void readCatalogs()
    {
        // The catalogues are picked by the texts "1" and "2", not by position: here "2" comes
        // before "1", and a numeric 1 and a "3" stand between them.
        const QJsonArray catalogs{
            catalog("2", "second", QJsonArray{q("zeta", "https://x/z"), q("alpha", "https://x/a")}),
            catalog(1, "numeric one", QJsonArray{q("numeric", "https://x/n")}),
            catalog("3", "third", QJsonArray{q("third", "https://x/3")}),
            catalog("1", "first", QJsonArray{q("b", "https://x/b1"), q("a", "https://x/a"),
                                             q("b", "https://x/b2")}),
            QJsonObject{{"catalogNumber", "2"}, {"catalogName", "no questions"}, {"f01Bos", "none"}}};
        const FaqCatalogs result = readFaqCatalogs(catalogs);
        QVERIFY(result.hasFirst);
        QVERIFY(result.hasSecond);
        QCOMPARE(result.firstName, QStringLiteral("first"));
        // The catalogue without an "f01Bos" array leaves the name as it was.
        QCOMPARE(result.secondName, QStringLiteral("second"));
        // Name order, duplicates give the later URL, the numeric and "3" catalogues are ignored.
        QCOMPARE(result.first.keys(), (QStringList{"a", "b"}));
        // "b" is listed twice, first with b1 and then with b2; the later entry overwrites the
        // earlier one.
        QCOMPARE(result.first.value("b"), QStringLiteral("https://x/b2"));
        QCOMPARE(result.second.keys(), (QStringList{"alpha", "zeta"}));
    }

    void readQuestionsMissingFields()
    {
        FaqQuestionMap map;
        // An entry that lacks a field is kept: without a name it is stored under a null string,
        // without a URL its value is empty.
        readFaqQuestions(map, QJsonArray{QJsonObject{{"url", "https://x/u"}}, QJsonObject{{"questionName", "n"}}});
        QCOMPARE(map.value(QString()), QStringLiteral("https://x/u"));
        QCOMPARE(map.value("n"), QString());
        // Reading adds to the map instead of replacing it, so an empty array leaves the two
        // entries in place.
        readFaqQuestions(map, QJsonArray());
        QCOMPARE(map.size(), 2);
    }

    void openWebUrl_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://help.example.com/q/1?x=1" << true;
        QTest::newRow("http") << "http://help.example.com/q" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://help.example.com/q" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("file with host") << "file://server/share/x.exe" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://help.example.com/q" << false;
        QTest::newRow("no scheme") << "help.example.com/q" << false;
        QTest::newRow("https without host") << "https:///q" << false;
        QTest::newRow("empty") << "" << false;
    }
    void openWebUrl()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        QList<QUrl> urls;
        SystemHooks::setOpenUrl([&urls](const QUrl &url) {
            urls.append(url);
            return true;
        });
        // Both functions must give the same verdict, and a refused link must not reach the hook.
        // The hook returns true, so a false from openWebUrl() can come only from the check of the
        // link.
        QCOMPARE(isOpenableWebUrl(link), opened);
        // The leading :: picks the free function, which the test method of the same name would
        // otherwise hide.
        QCOMPARE(::openWebUrl(link), opened);
        QCOMPARE(urls.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(urls.first().toString().toLower(), link.toLower());
    }

    // The address and the failure text are separate results. A status without data leaves both
    // empty: the reply counts as read but names no page.
    void problemAddress_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("failure");
        QTest::newRow("empty") << QByteArray() << "" << "数据为空";
        QTest::newRow("not JSON") << QByteArray("oops") << "" << "数据 :>>> oops";
        QTest::newRow("array") << QByteArray("[1]") << "" << "不是json 数据 :>>> [1]";
        QTest::newRow("no status") << QByteArray("{\"data\":\"https://p/x\"}") << ""
                                   << "返回失败 数据 :>>> {\"data\":\"https://p/x\"}";
        QTest::newRow("failed status still gives data")
            << QByteArray("{\"status\":\"FAIL\",\"data\":\"https://p/x\"}") << "https://p/x" << "";
        QTest::newRow("status without data") << QByteArray("{\"status\":\"SUCCESS\"}") << "" << "";
    }
    void problemAddress()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, address);
        QFETCH(QString, failure);
        // Starts with a text that no row expects, so a call that leaves the string untouched fails
        // the comparison, also in the rows that expect it empty.
        QString why = QStringLiteral("unset");
        QCOMPARE(problemPageAddress(body, &why), address);
        QCOMPARE(why, failure);
    }
};

NQP_TEST_MAIN(TestAssistReplies)
#include "tst_assistreplies.moc"
