/*
 * Tests how cloud print templates are requested, cached in tb_cloud_print_template and parsed into
 * GlobalData. Each test starts on a new database fixture and a freshly written config, then drives
 * CloudTemplates directly: request() decides between cache and fetch, handleReply() stores and
 * parses a reply, and parseCloudTemplate() takes a single layout. Results are read back from the
 * table and from the GlobalData singleton, which the tests share, so the entitlement keys are set
 * again before every test. No network is involved; URLs, bodies and replies are plain values.
 */
#include "TestSupport.h"
#include "support/MainFixtures.h"

#include "main/CloudTemplates.h"

// Fetching, caching and parsing the cloud print templates.
class CloudTemplatesTest : public QObject
{
    Q_OBJECT

private:
    // left is a QJsonValue so that a test can pass a number instead of text. angle is deliberately
    // a number while the other describe values are texts, which lets layoutParsing check how a
    // non-text value is read.
    static QJsonObject element(const QString &id, const QString &content, const QJsonValue &left = "12")
    {
        return QJsonObject{{"itemId", id}, {"type", "text"}, {"top", "5"}, {"left", left},
                           {"width", "80"}, {"height", "10"}, {"content", content},
                           {"describe", QJsonObject{{"fontSize", "9"}, {"fontName", "黑体"}, {"bold", "1"},
                                                    {"showBarText", "0"}, {"angle", 90}}}};
    }
    // Builds the smallest layout with sheets: one element with id "waybill", whose content tells
    // the templates apart, and one picture of type "logo".
    static QString layout(const QString &content)
    {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"sheets", QJsonArray{QJsonObject{
            {"fixedArea", QJsonArray{element("waybill", content)}},
            {"images", QJsonArray{QJsonObject{{"type", "logo"}, {"content", "data:image/png;base64,AAAA"}}}}}}}})
                                     .toJson(QJsonDocument::Compact));
    }
    // Reads through a copy filled by GlobalData; a key without parsed elements yields an empty
    // map, which the tests use as proof that nothing was parsed.
    static QMap<QString, PrintTemplateItem> elementsOf(const QString &key)
    {
        QMap<QString, PrintTemplateItem> out;
        GlobalData::instance()->cloudTemplateElements(key, out);
        return out;
    }
    // Writes a cache row directly, bypassing handleReply(). Repeating a key adds another row,
    // which cacheCountsEachKeyOnce relies on. A failed QVERIFY marks the test as failed but
    // returns only from this helper.
    void store(const QString &key, const QString &content)
    {
        QVERIFY(m_f->run("insert into tb_cloud_print_template (templet_no, template_name, template_data) "
                         "values (?, ?, ?)", {key, "name " + key, layout(content)}));
    }

    QScopedPointer<UserDbFixture> m_f;

private slots:
    // Qt Test runs this before each test function and again before each data row, so rows never
    // see each other's table contents.
    void init()
    {
        m_f.reset(new UserDbFixture);
        QVERIFY(m_f->open());
        // The host is the prefix of the URL expected in emptyOrPartialCacheIsFetchedAgain. There
        // is no cloudPrint section, so the version sent there is the default "1".
        QVERIFY(!writeTestConfig(m_f->app.path(),
                                 QJsonObject{{"public", QJsonObject{{"host", "https://gw.example:8443"}}}})
                     .isEmpty());
        // Of the three templates used here only wmz_210_mother_bill_01 depends on this list; the
        // other two are stored without being named in it. Setting it here also undoes the change
        // made by replyIsStoredAndParsed.
        GlobalData::instance()->setPrintTemplateKeys("wmz_210_mother_bill_01,other");
    }
    // Destroys the fixture before the next init() constructs another; reset(new ...) alone would
    // build the new one while the old one still existed.
    void cleanup() { m_f.reset(); }

    void requestBodyCarriesTheConfiguredVersion_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("version");
        QTest::newRow("no section") << QByteArray("{\"public\":{\"host\":\"h\"}}") << "1";
        QTest::newRow("text") << QByteArray("{\"cloudPrint\":{\"templateVersion\":\"3\"}}") << "3";
        // The default applies to a missing section only: a number is present but not text, so it
        // reads as empty rather than "1" or "3".
        QTest::newRow("number") << QByteArray("{\"cloudPrint\":{\"templateVersion\":3}}") << "";
    }
    void requestBodyCarriesTheConfiguredVersion()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, version);
        // Replaces the config loaded by init() for this row. The body is then compared as a whole
        // object, so an extra field would fail too.
        QVERIFY(JsonConfig::instance()->load(m_f->app.write("c.json", config)));
        const QJsonObject body = QJsonDocument::fromJson(CloudTemplates::requestBody()).object();
        QCOMPARE(body, (QJsonObject{{"templetNo", ""}, {"version", version}}));
    }

    void emptyOrPartialCacheIsFetchedAgain()
    {
        // The lists start filled to show that request() appends: "first" must survive, and each
        // list gains exactly one entry.
        QStringList urls{"first"};
        QList<QByteArray> bodies{QByteArray()};
        QVERIFY(CloudTemplates::request(m_f->db.get(), urls, bodies));
        QCOMPARE(urls, (QStringList{"first", "https://gw.example:8443/kx_nqp_sysbar/tiOrderDefaultSetting/f50"}));
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(QJsonDocument::fromJson(bodies.last()).object().value("version").toString(), QStringLiteral("1"));

        // Two of the three expected templates are cached; wmz_210_mother_bill_02 is missing.
        // request() must then drop both rows and parse neither, so that the reply fills an empty
        // table.
        store("wmz_210_mother_bill_01", "a");
        store("wmz_210_son_bill_bill_01", "b");
        urls.clear();
        bodies.clear();
        QVERIFY(CloudTemplates::request(m_f->db.get(), urls, bodies));
        QCOMPARE(urls.size(), 1);
        QCOMPARE(m_f->column("select count(*) from tb_cloud_print_template").value(0).toInt(), 0);
        QVERIFY(elementsOf("wmz_210_mother_bill_01").isEmpty());
    }

    // Neither the row count nor the set of keys is enough alone. The first case has 3 rows but
    // only 2 different keys; the second has all 3 keys but 4 rows. Both must be fetched again.
    void cacheCountsEachKeyOnce_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("one key twice, one missing")
            << QStringList{"wmz_210_mother_bill_01", "wmz_210_mother_bill_01", "wmz_210_son_bill_bill_01"};
        QTest::newRow("three keys and a duplicate")
            << QStringList{"wmz_210_mother_bill_01", "wmz_210_mother_bill_02", "wmz_210_son_bill_bill_01",
                           "wmz_210_mother_bill_02"};
    }
    void cacheCountsEachKeyOnce()
    {
        QFETCH(QStringList, stored);
        for (const QString &key : stored)
            store(key, "cached");
        QStringList urls;
        QList<QByteArray> bodies;
        QVERIFY(CloudTemplates::request(m_f->db.get(), urls, bodies));
        QCOMPARE(urls.size(), 1);
        QCOMPARE(m_f->column("select count(*) from tb_cloud_print_template").value(0).toInt(), 0);
        QVERIFY(elementsOf("wmz_210_mother_bill_01").isEmpty());
    }

    // With exactly one row per expected key, request() returns false, leaves both lists untouched
    // and parses the cached layouts itself, so the caller has nothing to send.
    void completeCacheIsParsedWithoutRequest()
    {
        store("wmz_210_mother_bill_01", "m1");
        store("wmz_210_mother_bill_02", "m2");
        store("wmz_210_son_bill_bill_01", "s1");
        QStringList urls;
        QList<QByteArray> bodies;
        QVERIFY(!CloudTemplates::request(m_f->db.get(), urls, bodies));
        QVERIFY(urls.isEmpty());
        QVERIFY(bodies.isEmpty());
        QCOMPARE(elementsOf("wmz_210_mother_bill_02").value("waybill").content, QStringLiteral("m2"));
        QCOMPARE(elementsOf("wmz_210_son_bill_bill_01").value("waybill").content, QStringLiteral("s1"));
        QCOMPARE(m_f->column("select count(*) from tb_cloud_print_template").value(0).toInt(), 3);
    }

    // Each infoFull is a layout serialised to text inside the reply, so it is parsed as JSON a
    // second time. Ordering by seq_id shows that rows are inserted in the order of the reply.
    void replyIsStoredAndParsed()
    {
        const QJsonArray templates{
            QJsonObject{{"templetNo", "wmz_210_mother_bill_01"}, {"name", "母单1"}, {"infoFull", layout("m1")}},
            QJsonObject{{"templetNo", "wmz_210_mother_bill_02"}, {"name", "母单2"}, {"infoFull", layout("m2")}},
            QJsonObject{{"templetNo", "wmz_210_son_bill_bill_01"}, {"name", "子单"}, {"infoFull", layout("s1")}}};
        CloudTemplates::handleReply(m_f->db.get(), envelope(true, templates));
        QCOMPARE(m_f->column("select template_name from tb_cloud_print_template order by seq_id"),
                 (QVariantList{"母单1", "母单2", "子单"}));
        QCOMPARE(elementsOf("wmz_210_mother_bill_01").value("waybill").content, QStringLiteral("m1"));
        QCOMPARE(GlobalData::instance()->cloudTemplateImages.value("logo"),
                 QStringLiteral("data:image/png;base64,AAAA"));

        // Without the entitlement the first mother template is skipped.
        GlobalData::instance()->setPrintTemplateKeys("wmz_210_MOTHER_bill_01");
        // The key set above differs from the template number only in letter case, so the match is
        // case-sensitive. The rows of the first reply are removed so that only the second one is
        // measured.
        QVERIFY(m_f->run("delete from tb_cloud_print_template"));
        CloudTemplates::handleReply(m_f->db.get(), envelope(true, templates));
        QCOMPARE(m_f->column("select templet_no from tb_cloud_print_template order by seq_id"),
                 (QVariantList{"wmz_210_mother_bill_02", "wmz_210_son_bill_bill_01"}));
    }

    void failedReplyStoresNothing()
    {
        // Must exist before handleReply() runs, as the failure message is checked in the captured
        // log.
        MainLogCapture log;
        CloudTemplates::handleReply(m_f->db.get(), envelope(false, QJsonArray{QJsonObject{
            {"templetNo", "wmz_210_mother_bill_02"}, {"infoFull", layout("x")}}}, "无模板"));
        // This reply holds a template list and nothing else, so a list without a success mark must
        // not be stored either.
        CloudTemplates::handleReply(m_f->db.get(), "{\"obj\":[{\"templetNo\":\"wmz_210_mother_bill_02\"}]}");
        QCOMPARE(m_f->column("select count(*) from tb_cloud_print_template").value(0).toInt(), 0);
        QVERIFY(elementsOf("wmz_210_mother_bill_02").isEmpty());
        QCOMPARE(log.count(QStringLiteral("云打印面单数据:无模板")), 1);
    }

    void layoutParsing()
    {
        // Sheets: values that are not texts read empty, later items replace earlier
        // ones across sheets, root-level pictures are ignored.
        const QJsonObject withSheets{
            {"sheets", QJsonArray{QJsonObject{{"fixedArea", QJsonArray{element("a", "first", 12), element("b", "b")}}},
                                  QJsonObject{{"fixedArea", QJsonArray{element("a", "second")}},
                                              {"images", QJsonArray{QJsonObject{{"type", "p1"}, {"content", "C1"}}}}}}},
            {"images", QJsonArray{QJsonObject{{"type", "root"}, {"content", "R"}}}}};
        // Element "a" occurs in both sheets: first with the number 12 as left, then with the text
        // "12". The numeric one would read empty, so the "12" checked below comes from the second
        // sheet along with its content.
        CloudTemplates::parseCloudTemplate("k", QString::fromUtf8(QJsonDocument(withSheets).toJson()));
        const QMap<QString, PrintTemplateItem> items = elementsOf("k");
        QCOMPARE(items.keys(), (QStringList{"a", "b"}));
        QCOMPARE(items.value("a").content, QStringLiteral("second"));
        QCOMPARE(items.value("a").left, QStringLiteral("12"));
        QCOMPARE(items.value("a").fontName, QStringLiteral("黑体"));
        QCOMPARE(items.value("a").angle, QString()); // a number reads empty
        QCOMPARE(items.value("a").showBarText, QStringLiteral("0"));
        // Once sheets exist, pictures are taken from inside them only: "p1" is kept, "root" is
        // not.
        QVERIFY(!GlobalData::instance()->cloudTemplateImages.contains("root"));
        QCOMPARE(GlobalData::instance()->cloudTemplateImages.value("p1"), QStringLiteral("C1"));

        // A numeric left is read as empty.
        CloudTemplates::parseCloudTemplate("n", QString::fromUtf8(QJsonDocument(QJsonObject{
            {"fixedArea", QJsonArray{element("x", "c", 12)}}}).toJson()));
        QCOMPARE(elementsOf("n").value("x").left, QString());

        // Without sheets: root elements and pictures; a layout without elements keeps the old ones.
        CloudTemplates::parseCloudTemplate("k", QString::fromUtf8(QJsonDocument(QJsonObject{
            {"fixedArea", QJsonArray{}}, {"images", QJsonArray{QJsonObject{{"type", "p2"}, {"content", "C2"}}}}}).toJson()));
        // "k" still holds "a" and "b" from the first parse, although the picture of this layout is
        // taken over: elements and pictures are updated independently.
        QCOMPARE(elementsOf("k").size(), 2);
        QCOMPARE(GlobalData::instance()->cloudTemplateImages.value("p2"), QStringLiteral("C2"));
        // Text that is not JSON gives no elements, so it too leaves the two stored ones in place.
        CloudTemplates::parseCloudTemplate("k", QStringLiteral("not json"));
        QCOMPARE(elementsOf("k").size(), 2);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the code generated by moc has to be included
// here, after the class definition.
NQP_TEST_MAIN(CloudTemplatesTest)
#include "tst_cloudtemplates.moc"
