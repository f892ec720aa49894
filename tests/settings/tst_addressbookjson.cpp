// The address-book reply reader, the request bodies and the log masking.
#include <QJsonDocument>

#include "TestSupport.h"
#include "settings/addressbook/AddressBookJson.h"

using Map = QMap<QString, QString>;
// The alias is needed because a macro would take the comma inside QMap<QString, QString> as an
// argument separator. The declaration makes Map known to Qt's meta types, by which addColumn and
// QFETCH carry it.
Q_DECLARE_METATYPE(Map)

class TestAddressBookJson : public QObject
{
    Q_OBJECT

private slots:
    // One table of reply bodies, read by every parser.
    void replies_data()
    {
        // Each row must stream its values in exactly this column order, since QTest matches them
        // by position and checks the type of each one.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");    // parseSuccess
        QTest::addColumn<QString>("failure"); // parseResult's text
        QTest::addColumn<bool>("editOk");     // parseEditReply
        QTest::addColumn<QString>("editText");
        QTest::addColumn<Map>("stored"); // parseCommitReply
        QTest::addColumn<Map>("refused");
        QTest::addColumn<QString>("obj"); // objText
        QTest::addColumn<QString>("log"); // a line the readers write, or ""

        // The slashes are escaped in the body and plain in the expected obj text, so the value has
        // to be decoded and not cut out of the raw bytes.
        QTest::newRow("success") << QByteArray(
            R"({"success":true,"errorMessage":"","obj":"http:\/\/x\/a.xls"})")
                                 << true << "" << true << "" << Map{} << Map{} << "http://x/a.xls"
                                 << "";
        // A message beside success:true splits the parsers: parseSuccess and parseResult treat the
        // reply as failed, while parseEditReply accepts it and returns no text. The message is
        // logged all the same.
        QTest::newRow("success with a message")
            << QByteArray(R"({"success":true,"errorMessage":"注意"})") << false << "注意" << true
            << "" << Map{} << Map{} << ""
            << "[响应] 注意";
        QTest::newRow("refused") << QByteArray(R"({"success":false,"errorMessage":"地址不存在"})")
                                 << false << "地址不存在" << false << "地址不存在" << Map{} << Map{}
                                 << ""
                                 << "[响应] 地址不存在";
        // Text that does not parse is a failure with no reason to show: both texts come back empty
        // and the problem goes to the log. The expected line ends at the colon because the check
        // looks for it inside the log.
        QTest::newRow("not json") << QByteArray("<html>") << false << "" << false << "" << Map{}
                                  << Map{} << ""
                                  << "[响应] JSON数据格式错误：";
        // Valid JSON whose top level is not an object is handled and logged just like text that
        // does not parse.
        QTest::newRow("array") << QByteArray("[1]") << false << "" << false << "" << Map{} << Map{}
                               << ""
                               << "[响应] JSON数据格式错误：";
        // An "error" key leaves parseSuccess true but makes parseEditReply fail without a text. It
        // also stops parseCommitReply: the list holds the pair 1 and S1, yet both maps stay empty.
        QTest::newRow("error key") << QByteArray(
            R"({"success":true,"error":"boom","obj":{"failuresList":[{"localSeqId":"1","seqId":"S1"}]}})")
                                   << true << "" << false << "" << Map{} << Map{} << ""
                                   << "[响应] boom";
        // Further rules in this list: a missing seqId (5) is stored as an empty id, an empty
        // localSeqId is skipped, and of two entries for 6 the later one wins, giving S6b. A null
        // seqId with a message (4) goes to the refused map, but the last entry has a message and
        // no local id, so it lands in neither.
        QTest::newRow("commit entries")
            << QByteArray("{\"success\":true,\"obj\":{\"failuresList\":["
                          "{\"localSeqId\":\"3\",\"seqId\":\"S3\",\"errorMessage\":\"\"},"
                          "{\"localSeqId\":\"4\",\"seqId\":null,\"errorMessage\":\"地址已存在\"},"
                          "{\"localSeqId\":\"5\"},"
                          "{\"localSeqId\":\"\",\"seqId\":\"S9\"},"
                          "{\"localSeqId\":7,\"seqId\":\"S7\"},"
                          "{\"localSeqId\":\"6\",\"seqId\":\"S6a\"},"
                          "{\"localSeqId\":\"6\",\"seqId\":\"S6b\"},"
                          "{\"localSeqId\":\"8\",\"seqId\":null},"
                          "{\"localSeqId\":\"10\",\"seqId\":{\"id\":\"S10\"}},"
                          "{\"localSeqId\":\"11\",\"seqId\":[\"S11\"]},"
                          "{\"localSeqId\":{\"id\":\"12\"},\"seqId\":\"S12\"},"
                          "{\"localSeqId\":null,\"seqId\":null,\"errorMessage\":\"x\"}]}}")
            // A local id sent as a number (7) reads as its digits; a null id
            // without a reason (8), an object (10) or an array (11) is no id
            // and no refusal; a local id that is no text or number names no row.
            << true << "" << true << "" << Map{{"3", "S3"}, {"5", ""},  {"7", "S7"}, {"6", "S6b"},
                                               {"8", ""},   {"10", ""}, {"11", ""}}
            << Map{{"4", "地址已存在"}} << ""
            << "";
    }
    void replies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, failure);
        QFETCH(bool, editOk);
        QFETCH(QString, editText);
        QFETCH(Map, stored);
        QFETCH(Map, refused);
        QFETCH(QString, obj);
        QFETCH(QString, log);
        // Created ahead of the parser calls, because their log lines are looked up at the end of
        // the test.
        ClientLogCapture capture;
        AddressBookJsonParse *parser = AddressBookJsonParse::instance();
        QCOMPARE(parser->parseSuccess(body), success);
        // The starting text shows whether parseResult writes to it: success must leave it alone,
        // and failure must overwrite it, even with an empty reason.
        QString text = "unchanged";
        QCOMPARE(parser->parseResult(body, text), success);
        QCOMPARE(text, success ? QString("unchanged") : failure);
        // parseEditReply differs from parseResult here: its text is replaced on success too, so
        // the "x" must be gone in every row.
        QString edit = "x";
        QCOMPARE(parser->parseEditReply(body, edit), editOk);
        QCOMPARE(edit, editText);
        Map s;
        Map r;
        parser->parseCommitReply(body, s, r);
        QCOMPARE(s, stored);
        QCOMPARE(r, refused);
        // An obj that is itself an object, as in the two rows with a failuresList, reads as empty
        // text.
        QCOMPARE(parser->objText(body), obj);
        // An empty log column skips the check; it does not assert that nothing was logged.
        if (!log.isEmpty())
            QVERIFY2(capture.contains(log), qPrintable(capture.all()));
    }

    void maskFields_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("fields");
        // The obj text is cut at F70Bo. The piece before the first mark gives no field, so x is
        // absent; " phone " is trimmed, and the last value runs to the end of its piece, which
        // keeps the bracket in "address]".
        QTest::newRow("two pieces") << QByteArray(
            R"({"success":true,"obj":"[a=1, fieldName=x]F70Bo[fieldName= phone ,b=2]F70Bo[c=3,fieldName=address]"})")
                                    << true << QStringList{"phone", "address]"};
        // Pieces without a usable fieldName are no error: the call succeeds and the old "keep"
        // entry is replaced by an empty list. The body has no success key, so none is required.
        QTest::newRow("piece without a field name")
            << QByteArray(R"({"obj":"headF70Bo[a=1,b=2]F70Bo[fieldName]"})") << true
            << QStringList{};
        // When the call fails, the caller's list must stay as it was, so "keep" survives here and
        // for the empty body.
        QTest::newRow("obj an object")
            << QByteArray(R"({"obj":{"lists":[]}})") << false << QStringList{"keep"};
        QTest::newRow("empty body") << QByteArray() << false << QStringList{"keep"};
    }
    void maskFields()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QStringList, fields);
        ClientLogCapture capture;
        QStringList out{"keep"};
        QCOMPARE(AddressBookJsonParse::instance()->parseMaskFields(body, out), ok);
        QCOMPARE(out, fields);
        // Picks out the row whose obj is an object, the one case where this log line is expected.
        if (body.contains("lists"))
            QVERIFY(capture.contains("obj字段内容为空"));
    }

    void addressObjects()
    {
        sAddressInfo info;
        info.seq_id = 42;
        info.user_id = "S42";
        info.addresser_name = "张三";
        info.street_info = "广东省深圳市南山区科技园";
        info.is_default = true;
        info.id_type = "ID";
        // The Add form identifies the row by seq_id, sent as the text "42". The user_id is set as
        // well, but must not appear as seqId.
        const QJsonObject add =
            AddressBookMessages::addressObject(info, 0, AddressBookMessages::Form::Add);
        QCOMPARE(add.value("localSeqId").toString(), QString("42"));
        QVERIFY(!add.contains("seqId"));
        // Comparing with a QJsonValue checks the type too, so a 1 or the text "true" would not
        // pass.
        QCOMPARE(add.value("isDefault"), QJsonValue(true));
        QCOMPARE(add.value("address").toString(), info.street_info);
        QCOMPARE(add.value("certType").toString(), QString("ID"));
        // The Edit form turns the ids round: user_id goes out as seqId and the local id is left
        // out.
        const QJsonObject edit =
            AddressBookMessages::addressObject(info, 1, AddressBookMessages::Form::Edit);
        QCOMPARE(edit.value("seqId").toString(), QString("S42"));
        QVERIFY(!edit.contains("localSeqId"));
        QVERIFY(!edit.contains("isDefault")); // receivers carry no default mark
    }

    // The upload's page body, written straight from the rows, is the body
    // Qt's writer makes of the same objects, byte for byte.
    void addBody_data()
    {
        QTest::addColumn<int>("addressType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isDefault");
        QTest::newRow("plain sender") << 0 << QString("凌途测试公司 A-12") << true;
        QTest::newRow("plain receiver") << 1 << QString("李四") << false;
        QTest::newRow("quotes and backslash") << 1 << QString("收件人 \"大楼\" C:\\路\\") << false;
        // Covers the control characters with a short JSON escape, two that need the numeric form
        // (0x01 and 0x1f), and 0x7f just beyond that range.
        QTest::newRow("control characters")
            << 0 << QString("一\n二\r三\t四\b五\f六") + QChar(0x01) + QChar(0x1f) + QChar(0x7f)
            << false;
        // This character takes two UTF-16 units, which have to be joined into one UTF-8 sequence
        // instead of being written one by one.
        QTest::newRow("beyond the basic plane")
            << 1 << QString("楼") + QString::fromUcs4(U"\U0001F600") + QString("é") << false;
        // Half a surrogate pair has no valid UTF-8 form. The expected bytes come from Qt's writer,
        // so the direct writer has to make the same substitution.
        QTest::newRow("lone surrogate")
            << 1 << QString("a") + QChar(0xd800) + QString("b") << false;
        // With no text some fields are empty, while those with a fixed suffix or prefix, such as
        // the phone's "0755-", still hold something.
        QTest::newRow("empty") << 0 << QString() << false;
    }

    void addBody()
    {
        QFETCH(int, addressType);
        QFETCH(QString, text);
        QFETCH(bool, isDefault);
        QList<sAddressInfo> rows;
        for (int i = 0; i < 3; ++i) {
            sAddressInfo info;
            info.seq_id = 7 + i * 1000;
            info.addresser_name = text;
            info.compant = text + "公司";
            info.phone = "0755-" + text;
            info.mobile = "1390000000" + QString::number(i);
            info.country_name = text;
            info.province_name = text;
            info.city_name = text;
            info.district_name = text;
            // The middle row fills address and leaves street_info empty, so one page covers both
            // sources of the address text.
            if (i == 1)
                info.address = text + "号";
            else
                info.street_info = text + "路";
            info.remark = text;
            // At most the first row is the default, so a page of three can hold both values of the
            // flag.
            info.is_default = isDefault && i == 0;
            info.email = text + "@example.cn";
            info.post_code = text;
            info.serial_code = text;
            info.id_type = text;
            info.id_number = text;
            rows << info;
        }
        // Zero rows test the bare brackets, one row a page without a separator, and three rows the
        // commas between objects.
        for (int n : {0, 1, 3}) {
            QJsonArray page;
            for (int i = 0; i < n; ++i)
                page.append(AddressBookMessages::addressObject(rows.at(i), addressType,
                                                               AddressBookMessages::Form::Add));
            QCOMPARE(AddressBookMessages::addBody(rows.mid(0, n), addressType),
                     QJsonDocument(page).toJson(QJsonDocument::Compact));
        }
    }

    void pages_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QList<int>>("sizes");
        // No entries give no pages at all, not one empty page.
        QTest::newRow("0") << 0 << 100 << QList<int>{};
        QTest::newRow("100") << 100 << 100 << QList<int>{100};
        QTest::newRow("101") << 101 << 100 << QList<int>{100, 1};
        QTest::newRow("250") << 250 << 100 << QList<int>{100, 100, 50};
        QTest::newRow("1234 ids") << 1234 << 500 << QList<int>{500, 500, 234};
    }
    void pages()
    {
        QFETCH(int, count);
        QFETCH(int, pageSize);
        QFETCH(QList<int>, sizes);
        QJsonArray all;
        for (int i = 0; i < count; ++i)
            all.append(QString::number(i));
        const QList<QJsonArray> pages = AddressBookMessages::splitPages(all, pageSize);
        QList<int> got;
        // Runs on across page borders: with 101 entries and a size of 100, the second page must
        // start with "100". The sizes compared afterwards catch entries missing at the end.
        int next = 0;
        for (const QJsonArray &page : pages) {
            got << page.size();
            for (const QJsonValue &v : page)
                QCOMPARE(v.toString(), QString::number(next++)); // consecutive slices in order
        }
        QCOMPARE(got, sizes);
    }

    void logMasking_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("entry");
        // The phone keeps its first two and last four digits, the nine-character street its first
        // three. CN is expected though the test sets no country, so it comes from the record's own
        // default.
        QTest::newRow("11-digit phone, 9-char street") << "13812345678"
                                                       << ""
                                                       << "123456789"
                                                       << "[张三,13****5678,123****,CN],";
        // The mobile number stands in when the phone is empty. A two-character street is hidden
        // completely.
        QTest::newRow("mobile when no phone") << ""
                                              << "13912345678"
                                              << "ab"
                                              << "[张三,13****5678,****,CN],";
        // Empty values are written as the same four stars, so the log does not tell a missing
        // value from a short one.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "[张三,****,****,CN],";
    }
    void logMasking()
    {
        QFETCH(QString, phone);
        QFETCH(QString, mobile);
        QFETCH(QString, street);
        QFETCH(QString, entry);
        sAddressInfo info;
        info.addresser_name = "张三";
        info.phone = phone;
        info.mobile = mobile;
        info.street_info = street;
        QCOMPARE(AddressBookMessages::logEntry(info), entry);
    }

    void deleteReply()
    {
        QString message;
        // isSucceed arrives as the text "1" or "0" and must be turned into a bool for each entry.
        // A successful reply leaves the message empty even though one of its entries failed.
        const auto results = AddressBookMessages::parseDeleteReply(
            R"({"success":true,"obj":[{"seqId":"A","isSucceed":"1"},{"seqId":"B","isSucceed":"0"}]})",
            &message);
        QCOMPARE(results.size(), 2);
        QVERIFY(results.at(0).succeeded);
        QVERIFY(!results.at(1).succeeded);
        QVERIFY(message.isEmpty());
        // A refused reply gives an empty result list, and its reason comes back through the
        // message.
        QVERIFY(AddressBookMessages::parseDeleteReply(R"({"success":false,"errorMessage":"忙"})",
                                                      &message)
                    .isEmpty());
        QCOMPARE(message, QString("忙"));
    }
};

// The moc file is included below because a class with Q_OBJECT is defined in this .cpp, so its
// meta object code has to be compiled here too.
NQP_TEST_MAIN(TestAddressBookJson)
#include "tst_addressbookjson.moc"
