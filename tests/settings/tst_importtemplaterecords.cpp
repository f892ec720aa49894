// The import-template records on their own: the stored mapping bytes (the
// exact bytes, round trips, cut, empty and foreign-header data), the
// column-relation text, a stored row read back from a real encrypted user
// file, the request bodies and the readers of every reply of the service.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

#include "database/DatabaseOperator.h"
#include "settings/importtemplate/ImportTemplateRecords.h"
#include "settings/importtemplate/template_import_json.h"
#include "settings/importtemplate/template_import_model.h"
#include "support/SettingsFixture.h"

using namespace ImportTemplateRecords;

namespace {

// Serializes a header and rows into a fresh byte array. The rows are passed as plain pointers and
// stay with the caller, so a test may hand in the address of a local row.
QByteArray blob(const QString &header, const QList<sColumnMapping *> &rows)
{
    QByteArray out;
    DatabaseOperator::serializeColumnMappings(header, rows, out);
    return out;
}

// Flattens one entry to "seqId|fieldIndex|columnIndex|columnTitle|defaultField|modelId", so that
// one comparison covers six members. A null text and an empty text both print as nothing; where
// the difference matters, a test has to ask isNull() itself.
QString describe(const sColumnMapping &m)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(m.seqId)
        .arg(m.fieldIndex)
        .arg(m.columnIndex)
        .arg(m.columnTitle, m.defaultField, m.modelId);
}

// Bytes that do not parse give an empty object, so the comparisons that follow see missing
// members.
QJsonObject parsedBody(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

// Wraps one template element in a successful list reply and reads it through parseTemplateList.
// The parser hands out heap records that the caller must delete: a single record moves into the
// returned pointer, while any other count is deleted here and null is returned. defaultId becomes
// the reply's defaultModelId, which decides whether the record is marked as the default.
std::unique_ptr<sImportTemplateInfo> parseOne(const QJsonObject &element,
                                              const QString &defaultId = QString())
{
    const QJsonObject reply{
        {"success", true},
        {"obj", QJsonObject{{"defaultModelId", defaultId}, {"f020Bos", QJsonArray{element}}}}};
    QVector<sImportTemplateInfo *> out;
    template_import_json::instance()->parseTemplateList(QJsonDocument(reply).toJson(), out);
    if (out.size() != 1) {
        qDeleteAll(out);
        return nullptr;
    }
    return std::unique_ptr<sImportTemplateInfo>(out.first());
}

} // namespace

// Each test slot builds its own records and keeps no state in the class, so the slots do not
// depend on their order. A slot whose name ends in _data supplies the rows for the slot of the
// same name, and QTest calls that slot once per row. Records from newTemplate are owned through
// unique_ptr; lists filled by readColumnMappings are freed with qDeleteAll.
class ImportTemplateRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    // The example bytes: header "Custom" and a row of null texts with field
    // index 44 and column -1.
    void blobHasTheExactBytes()
    {
        sColumnMapping row;
        row.fieldIndex = 44;
        row.columnIndex = -1;
        const QByteArray bytes = blob(QStringLiteral("Custom"), {&row});
        // Texts are a big-endian byte count followed by UTF-16: "Custom" has 6 characters, so the
        // count is 0x0C = 12. In the row, 0x2C is field index 44. The FFFFFFFF words are the
        // column -1 and the null texts, whose count is replaced by that marker.
        const QByteArray expected =
            QByteArray::fromHex("0000000C0043007500730074006F006D"
                                "FFFFFFFF0000002CFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
        QCOMPARE(bytes.toHex(), expected.toHex());
    }

    void blobRoundTripKeepsEveryFieldButModelId()
    {
        std::unique_ptr<sImportTemplateInfo> record(newTemplate(true));
        // The overseas list starts at field index 30, so position 3 is field 33. That is the
        // number expected in the described row below.
        sColumnMapping *entry = record->mapping.overseasMatch.at(3);
        entry->seqId = "item-33";
        entry->columnIndex = 4;
        entry->columnTitle = QStringLiteral("收方邮编");
        entry->defaultField = QStringLiteral("518000");
        entry->modelId = "model-1";
        entry->spareText = QString("");
        const QByteArray bytes = blob("Overseas", record->mapping.overseasMatch);
        QList<sColumnMapping *> back;
        template_import_model::readColumnMappings(bytes, back);
        QCOMPARE(back.size(), 21);
        // The last part is empty although modelId was set to "model-1": the model id is not part
        // of the stored bytes, so whoever needs it must set it again after reading.
        QCOMPARE(describe(*back.at(3)), QStringLiteral("item-33|33|4|收方邮编|518000|"));
        QCOMPARE(back.first()->fieldIndex, 30);
        QCOMPARE(back.last()->fieldIndex, 50);
        // An untouched title must come back null and not merely empty; describe() would print both
        // alike.
        QVERIFY(back.at(0)->columnTitle.isNull());
        // readColumnMappings allocates the entries it adds, and the caller has to delete them.
        qDeleteAll(back);
    }

    void blobEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        sColumnMapping a;
        a.seqId = "s1";
        a.fieldIndex = 2;
        a.columnIndex = 5;
        a.columnTitle = QStringLiteral("电话");
        a.defaultField = "x";
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("header only") << blob("Must Match", {}) << QStringList();
        // A domestic template has no overseas entries, so its fourth list is stored as a header
        // with no rows behind it.
        QTest::newRow("domestic fourth list") << blob("Overseas", {}) << QStringList();
        // The reader steps over the header without checking its wording, so rows behind an unknown
        // header are still read.
        QTest::newRow("foreign header") << blob(QStringLiteral("别的表头"), {&a})
                                        << QStringList{QStringLiteral("s1|2|5|电话|x|")};
        // Cut inside the last text: the row is kept with what was left.
        const QByteArray whole = blob("Must Match", {&a, &a});
        // The default value is the last text of a row and takes 6 bytes for "x", a 4-byte count
        // and one character. Cutting 3 bytes leaves only part of the count, so the default is
        // empty while the title before it survives.
        QTest::newRow("cut last row")
            << whole.left(whole.size() - 3)
            << QStringList{QStringLiteral("s1|2|5|电话|x|"), QStringLiteral("s1|2|5|电话||")};
        // A row is 34 bytes; keep only the item id of the second.
        QTest::newRow("cut after item id")
            << whole.left(whole.size() - 34 + 8)
            << QStringList{QStringLiteral("s1|2|5|电话|x|"), QStringLiteral("s1|0|0|||")};
    }

    void blobEdgeCases()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        sColumnMapping existing;
        existing.seqId = "kept";
        // The list starts with one entry to show that reading adds behind existing content and
        // does not clear it. Callers that want a fresh list must therefore empty it first.
        QList<sColumnMapping *> list{new sColumnMapping(existing)};
        template_import_model::readColumnMappings(bytes, list);
        QStringList got;
        // Starts at 1 to skip the entry that was there before reading.
        for (int i = 1; i < list.size(); ++i)
            got << describe(*list.at(i));
        QCOMPARE(list.first()->seqId, QStringLiteral("kept")); // appends
        QCOMPARE(got, rows);
        qDeleteAll(list);
    }

    void relationText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("map");
        QTest::newRow("two") << QStringLiteral("收件人#0,电话#2")
                             << QStringLiteral("0=收件人;2=电话");
        // The blank after the comma is dropped from the title, and an entry with no title still
        // claims its column: "#5" gives column 5 with an empty text.
        QTest::newRow("blank and empty title")
            << QStringLiteral("收件人#3, 电话#4,#5") << QStringLiteral("3=收件人;4=电话;5=");
        // An entry needs a number behind a hash. "a#x", the empty piece and "c" have none and are
        // skipped without stopping the rest, so only "b#1" remains.
        QTest::newRow("no number dropped") << QStringLiteral("a#x,b#1,,c") << QStringLiteral("1=b");
        QTest::newRow("later wins") << QStringLiteral("a#1,b#1") << QStringLiteral("1=b");
        // The title ends at the first hash and the number starts after the last one, so "a#b#7"
        // loses the "b" in the middle.
        QTest::newRow("first and last hash") << QStringLiteral("a#b#7") << QStringLiteral("7=a");
        // The leading blank goes and the double blank inside becomes one, but the blank before the
        // hash stays. This is the result of tidying the whole entry before it is split: at that
        // point the last blank is still an inner one.
        QTest::newRow("inner blanks")
            << QStringLiteral(" 收件  人 #1") << QStringLiteral("1=收件 人 ");
    }

    void relationText()
    {
        QFETCH(QString, text);
        QFETCH(QString, map);
        // The old entry for 99 must be gone afterwards: a text with entries replaces the map and
        // does not merge into it.
        QMap<int, QString> relation{{99, "old"}};
        readRelationText(text, relation);
        QStringList parts;
        // QMap iterates in ascending key order, so the expected texts list the columns by number
        // whatever their order in the input.
        for (auto it = relation.cbegin(); it != relation.cend(); ++it)
            parts << QString::number(it.key()) + "=" + it.value();
        QCOMPARE(parts.join(';'), map);
    }

    void relationTextWriting()
    {
        // The namespace has to be spelled out, because inside this class the plain name finds the
        // test slot relationText() and hides the free function. The pairs are given as 2 then 0,
        // but the text comes out in column order.
        QCOMPARE(ImportTemplateRecords::relationText(
                     {{2, QStringLiteral("电话")}, {0, QStringLiteral("收件人")}}),
                 QStringLiteral("收件人#0,电话#2"));
        QCOMPARE(ImportTemplateRecords::relationText({}), QString(""));
        QMap<int, QString> kept{{1, "a"}};
        // An empty text leaves the map as it was, unlike a text with entries, which replaces it.
        // Code that wants to drop old relations must clear the map itself.
        readRelationText(QString(), kept);
        QCOMPARE(kept.value(1), QStringLiteral("a"));
    }

    // Pins the sizes of the four lists. Domestic is 11 + 33 + 12 + 0 = 56 entries, fields 0 to 55;
    // overseas is 14 + 6 + 10 + 21 = 51 entries, fields 0 to 50. The request body tests and the
    // range checks on replies rest on these totals.
    void fixedFieldLists()
    {
        std::unique_ptr<sImportTemplateInfo> domestic(newTemplate(false));
        QCOMPARE(domestic->mapping.mustMatch.size(), 11);
        QCOMPARE(domestic->mapping.mustNotMatch.size(), 33);
        QCOMPARE(domestic->mapping.customDefine.size(), 12);
        QCOMPARE(domestic->mapping.overseasMatch.size(), 0);
        // Three domestic entries start with a preset default value. The overseas layout leaves the
        // default at position 7 empty, as checked further down.
        QCOMPARE(domestic->mapping.mustMatch.at(7)->defaultField, QStringLiteral("1"));
        QCOMPARE(domestic->mapping.mustMatch.at(8)->defaultField, QStringLiteral("0"));
        QCOMPARE(domestic->mapping.mustMatch.at(9)->defaultField, QStringLiteral("0"));
        QCOMPARE(domestic->mapping.customDefine.last()->fieldIndex, 55);
        QCOMPARE(domestic->mapping.startRow, 2);
        std::unique_ptr<sImportTemplateInfo> overseas(newTemplate(true));
        QCOMPARE(overseas->mapping.mustMatch.size(), 14);
        QCOMPARE(overseas->mapping.mustNotMatch.size(), 6);
        QCOMPARE(overseas->mapping.customDefine.size(), 10);
        QCOMPARE(overseas->mapping.overseasMatch.size(), 21);
        QVERIFY(overseas->mapping.mustMatch.at(7)->defaultField.isEmpty());
        // A column of -1 means that no column has been assigned yet.
        for (const sColumnMapping *m : overseas->mapping.overseasMatch)
            QCOMPARE(m->columnIndex, -1);
    }

    // A stored row read back from the user's encrypted file, and the default
    // trigger.
    void storedRowReadBack()
    {
        SettingsFixture fx;
        QVERIFY(fx.isValid());
        QVERIFY(fx.login("demo", "demo123"));
        DatabaseOperator *db = fx.database();
        std::unique_ptr<sImportTemplateInfo> first(newTemplate(false));
        first->templateName = QStringLiteral("日常发货");
        first->isDefault = true;
        // This template is stored as the default, and the second insert is a default as well. That
        // makes the trigger clear the flag on this row.
        QVERIFY(db->insertImportTemplate(*first));
        std::unique_ptr<sImportTemplateInfo> record(newTemplate(true));
        record->templateName = QStringLiteral("境外件");
        record->userColumnName = QStringLiteral("样例.xlsx");
        record->remark = QStringLiteral("港澳");
        record->svrKey = "k-2";
        record->sysTemplate = 1;
        record->isDefault = true;
        // Stored as 2 on purpose of the comparison below: the row comes back with 3, because the
        // start row of a system template does not follow this value.
        record->mapping.startRow = 2;
        record->mapping.isDefaultShipper = true;
        record->mapping.columnRelation = {{0, QStringLiteral("寄件人")},
                                          {3, QStringLiteral("电话")}};
        record->mapping.mustMatch.at(1)->columnIndex = 3;
        record->mapping.mustMatch.at(1)->columnTitle = QStringLiteral("电话");
        record->mapping.overseasMatch.at(0)->defaultField = QStringLiteral("备注");
        QVERIFY(db->insertImportTemplate(*record));
        // Sorting by seq_id puts the template inserted first at index 0 and the overseas one at
        // index 1.
        const DatabaseOperator::Rows rows =
            db->query("select * from order_import_template order by seq_id;", false);
        QCOMPARE(rows.size(), 2);
        // Cells are addressed by position in a "select *", so moving a column of the table changes
        // what index 5 means here.
        QCOMPARE(rows.at(0).at(5).toInt(), 0); // the trigger cleared the first default
        std::unique_ptr<sImportTemplateInfo> back(templateFromRow(rows.at(1)));
        QCOMPARE(back->templateName, record->templateName);
        QCOMPARE(back->userColumnName, record->userColumnName);
        QCOMPARE(back->remark, record->remark);
        QCOMPARE(back->svrKey, QStringLiteral("k-2"));
        QVERIFY(back->isDefault);
        // Not set by hand above: newTemplate(true) marks the record as overseas, and the mark
        // survives storage.
        QVERIFY(back->isOverseasType);
        QVERIFY(back->mapping.isDefaultShipper);
        QCOMPARE(back->sysTemplate, 1);
        QCOMPARE(back->mapping.startRow, 3); // system template 1 reads 3 rows
        QCOMPARE(back->mapping.columnRelation, record->mapping.columnRelation);
        QCOMPARE(back->mapping.mustMatch.size(), 14);
        QCOMPARE(back->mapping.overseasMatch.size(), 21);
        // Checks the edited entry as a whole: column 3 and its title are back, and the item id,
        // default value and model id are still empty.
        QCOMPARE(describe(*back->mapping.mustMatch.at(1)), QStringLiteral("|1|3|电话||"));
        QCOMPARE(back->mapping.overseasMatch.at(0)->defaultField, QStringLiteral("备注"));
        QVERIFY(back->creator.isEmpty());
        // The untouched domestic row is the counterpart: its start row stays at 2, and its empty
        // overseas list and empty relation come back empty.
        std::unique_ptr<sImportTemplateInfo> own(templateFromRow(rows.at(0)));
        QCOMPARE(own->mapping.startRow, 2);
        QCOMPARE(own->mapping.overseasMatch.size(), 0);
        QVERIFY(own->mapping.columnRelation.isEmpty());
    }

    // The item counts are the sums of the four lists of each layout, 56 and 51.
    void createBodyShape_data()
    {
        QTest::addColumn<bool>("overseas");
        QTest::addColumn<int>("items");
        QTest::newRow("domestic") << false << 56;
        QTest::newRow("overseas") << true << 51;
    }

    void createBodyShape()
    {
        QFETCH(bool, overseas);
        QFETCH(int, items);
        std::unique_ptr<sImportTemplateInfo> record(newTemplate(overseas));
        record->templateName = QStringLiteral("模板一");
        record->mapping.mustMatch.at(0)->columnIndex = 2;
        record->mapping.mustMatch.at(0)->columnTitle = QStringLiteral("寄件人");
        const QByteArray bytes = createBody(*record, QStringLiteral("demo"));
        QVERIFY(bytes.contains('\n')); // indented
        const QJsonObject body = parsedBody(bytes);
        const QJsonObject head = body.value("f11Vo").toObject();
        QCOMPARE(head.value("modelName").toString(), QStringLiteral("模板一"));
        QCOMPARE(head.value("creator").toString(), QStringLiteral("demo"));
        // JSON types count here as well as values: the start row and the flags go out as numbers,
        // while the field index of each item goes out as text.
        QVERIFY(head.value("startRow").isDouble());
        QVERIFY(head.value("isDefaultShipper").isDouble());
        QCOMPARE(head.value("isOverseasType").toInt(), overseas ? 1 : 0);
        QCOMPARE(head.value("columnRelation").toString(), QString(""));
        QVERIFY(body.value("isDefault").isDouble());
        const QJsonArray list = body.value("f12Vos").toArray();
        QCOMPARE(list.size(), items);
        // The four lists are written one after the other, so the position in the array equals the
        // field index. Other tests rely on this when they pick an item by its field number.
        for (int i = 0; i < list.size(); ++i) {
            const QJsonObject item = list.at(i).toObject();
            QVERIFY(item.value("fieldIndex").isString());
            QCOMPARE(item.value("fieldIndex").toString(), QString::number(i));
        }
        // An item joins column and title as "column#title". An entry without a column still goes
        // out, as "-1#", so the service receives the complete list.
        QCOMPARE(list.at(0).toObject().value("field").toString(), QStringLiteral("2#寄件人"));
        QCOMPARE(list.at(1).toObject().value("field").toString(), QStringLiteral("-1#"));
    }

    // The log's copy of the create body hides every monthly card; the body
    // itself carries it.
    void loggableBodyHidesCards_data()
    {
        // The fields that hold a card number depend on the layout: 10 and 55 for domestic, 13 for
        // overseas. loggableBody therefore has to be told which layout the body uses.
        QTest::addColumn<bool>("overseas");
        QTest::addColumn<int>("field");
        QTest::newRow("domestic 月结卡号") << false << 10;
        QTest::newRow("domestic 到付优惠月结卡号") << false << 55;
        QTest::newRow("overseas 月结卡号") << true << 13;
    }

    void loggableBodyHidesCards()
    {
        QFETCH(bool, overseas);
        QFETCH(int, field);
        std::unique_ptr<sImportTemplateInfo> record(newTemplate(overseas));
        // entryForField returns a pointer into the record's own lists, so writing through it
        // changes what createBody sends. The record keeps ownership.
        entryForField(record->mapping, field, overseas)->defaultField = QStringLiteral("7559876543");
        const QByteArray body = createBody(*record, QStringLiteral("demo"));
        QVERIFY(body.contains("7559876543"));
        const QString line = loggableBody(body, overseas);
        QVERIFY2(!line.contains(QStringLiteral("7559876543")), qPrintable(line));
        // The masked line must still be valid JSON with every item in place; only the default
        // value of the card field is swapped for "***".
        const QJsonArray items =
            QJsonDocument::fromJson(line.toUtf8()).object().value("f12Vos").toArray();
        QCOMPARE(items.at(field).toObject().value("fieldIndex").toString(), QString::number(field));
        QCOMPARE(items.at(field).toObject().value("defaultField").toString(), QStringLiteral("***"));
    }

    // The numbers column is the size of the first list, 11 or 14. Only those items carry their
    // field index as a JSON number in an update.
    void updateBodyShape_data()
    {
        QTest::addColumn<bool>("overseas");
        QTest::addColumn<int>("numbers");
        QTest::addColumn<int>("items");
        QTest::newRow("domestic") << false << 11 << 56;
        QTest::newRow("overseas") << true << 14 << 51;
    }

    void updateBodyShape()
    {
        QFETCH(bool, overseas);
        QFETCH(int, numbers);
        QFETCH(int, items);
        std::unique_ptr<sImportTemplateInfo> record(newTemplate(overseas));
        record->svrKey = "m-9";
        record->isDefault = true;
        // The first entry of the second list gets an id, so that it can be recognised right behind
        // the items of the first list.
        record->mapping.mustNotMatch.at(0)->seqId = "i-1";
        // The time is passed in by the caller, which lets the test expect an exact text, with
        // month, day and hour padded to two digits.
        const QJsonObject body =
            parsedBody(updateBody(*record, "demo", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))));
        const QJsonObject head = body.value("f211Vo").toObject();
        QCOMPARE(head.value("seqId").toString(), QStringLiteral("m-9"));
        QCOMPARE(head.value("updateTime").toString(), QStringLiteral("2026-03-04 05:06:07"));
        QCOMPARE(body.value("isDefault"), QJsonValue(1));
        const QJsonArray list = body.value("f212Vos").toArray();
        QCOMPARE(list.size(), items);
        int asNumber = 0;
        for (const QJsonValue &v : list) {
            const QJsonObject item = v.toObject();
            if (item.value("fieldIndex").isDouble())
                ++asNumber;
            // The template's svrKey is sent as the model id of each item; the entries themselves
            // were given none here.
            QCOMPARE(item.value("modelId").toString(), QStringLiteral("m-9"));
        }
        QCOMPARE(asNumber, numbers);
        // Checks the exact border: the last item of the first list has a number, and the item
        // after it has a text.
        QVERIFY(list.at(numbers - 1).toObject().value("fieldIndex").isDouble());
        QVERIFY(list.at(numbers).toObject().value("fieldIndex").isString());
        QCOMPARE(list.at(numbers).toObject().value("seqId").toString(), QStringLiteral("i-1"));
    }

    void deleteBodyIsAnArrayOfKeys()
    {
        const QJsonDocument doc = QJsonDocument::fromJson(deleteBody({"a", "b"}));
        QVERIFY(doc.isArray());
        // The extra parentheses keep the comma inside the braces from being taken as a separator
        // of macro arguments.
        QCOMPARE(doc.array(), (QJsonArray{"a", "b"}));
    }

    // A reply counts as success only if "success" is the JSON value true. The text "true" is
    // refused, and an "error" member refuses the reply even next to a true "success".
    void resultReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::newRow("true") << QByteArray("{\"success\":true,\"obj\":null}") << true;
        QTest::newRow("false") << QByteArray("{\"success\":false,\"errorMessage\":\"x\"}") << false;
        QTest::newRow("absent") << QByteArray("{\"obj\":1}") << false;
        QTest::newRow("text true") << QByteArray("{\"success\":\"true\"}") << false;
        QTest::newRow("error member")
            << QByteArray("{\"success\":true,\"error\":\"boom\"}") << false;
        QTest::newRow("not json") << QByteArray("<html>") << false;
        QTest::newRow("array") << QByteArray("[true]") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void resultReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QCOMPARE(template_import_json::instance()->parseResult(reply), ok);
    }

    void createReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("error");
        // The number 5 among the ids is not a text and becomes an empty id. It keeps its place, so
        // "c" stays third and later ids do not shift.
        QTest::newRow("accepted") << QByteArray(
            "{\"success\":true,\"obj\":{\"modelId\":\"M1\",\"seqIds\":[\"a\",5,\"c\"]}}")
                                  << true << "M1" << QStringList{"a", "", "c"} << "";
        // Success without "obj" is still accepted; the caller then has to cope with an empty model
        // id and no item ids.
        QTest::newRow("no obj") << QByteArray("{\"success\":true}") << true << "" << QStringList()
                                << "";
        QTest::newRow("refused") << QByteArray(
            "{\"success\":false,\"errorMessage\":\"模板名称已存在\"}")
                                 << false << "" << QStringList()
                                 << QStringLiteral("模板名称已存在");
        // With an "error" member the reply fails and its errorMessage is not passed on, unlike a
        // plain refusal.
        QTest::newRow("error member") << QByteArray("{\"error\":\"bad\",\"errorMessage\":\"m\"}")
                                      << false << "" << QStringList() << "";
        QTest::newRow("not json") << QByteArray("oops") << false << "" << QStringList() << "";
    }

    void createReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(QString, modelId);
        QFETCH(QStringList, ids);
        QFETCH(QString, error);
        QString id;
        QStringList seqIds;
        QString errorText;
        QCOMPARE(template_import_json::instance()->parseCreateResult(reply, id, seqIds, &errorText),
                 ok);
        QCOMPARE(id, modelId);
        QCOMPARE(seqIds, ids);
        QCOMPARE(errorText, error);
    }

    // One mapping item of a list reply, read into a template whose relation
    // holds 2 -> 手机: the entry of the resulting field index.
    void listMappingItems_data()
    {
        QTest::addColumn<bool>("overseas");
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("entry");
        const auto obj = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
        // With a "row" member the column comes from it (7), while "field" (2) is still the key for
        // looking up the title in the relation, which gives 手机.
        QTest::newRow("field number text then row")
            << false << obj("{\"fieldIndex\":3,\"field\":\"2\",\"row\":7}") << 3 << "|3|7|手机||";
        // A title written behind the hash is used as it stands, with no need for the relation to
        // know column 6.
        QTest::newRow("field with title")
            << false << obj("{\"fieldIndex\":4,\"field\":\"6#备注\"}") << 4 << "|4|6|备注||";
        QTest::newRow("field -1") << false << obj("{\"fieldIndex\":5,\"field\":\"-1\"}") << 5
                                  << "|5|-1|||";
        // Text without a number gives column 0 but no title, even though the relation of this
        // template has a title for column 0.
        QTest::newRow("field without digits")
            << false << obj("{\"fieldIndex\":5,\"field\":\"abc\"}") << 5 << "|5|0|||";
        QTest::newRow("field as number")
            << false << obj("{\"fieldIndex\":6,\"field\":2}") << 6 << "|6|2|手机||";
        // When both indexes are present, userFieldIndex picks the entry, so the data lands in
        // field 12 and not in 3.
        QTest::newRow("userFieldIndex wins")
            << false << obj("{\"fieldIndex\":3,\"userFieldIndex\":12,\"field\":\"2\"}") << 12
            << "|12|2|手机||";
        QTest::newRow("fieldIndex as text")
            << false << obj("{\"fieldIndex\":\"20\",\"field\":\"1#单价\"}") << 20 << "|20|1|单价||";
        // Without "field" and "row" the column becomes 0, not the -1 of an entry that no item
        // touched.
        QTest::newRow("ids and default")
            << false
            << obj("{\"fieldIndex\":7,\"seqId\":\"s7\",\"modelId\":\"M\",\"defaultField\":\"3\"}")
            << 7 << "s7|7|0||3|M";
        // One past the last domestic field, 55. Nothing may be written, so the nearest valid entry
        // is expected to be untouched, with column -1.
        QTest::newRow("domestic 56 dropped")
            << false << obj("{\"fieldIndex\":56,\"field\":\"2\"}") << 55 << "|55|-1|||";
        QTest::newRow("negative dropped")
            << false << obj("{\"fieldIndex\":-1,\"field\":\"2\"}") << 0 << "|0|-1|||";
        QTest::newRow("overseas 50")
            << true << obj("{\"fieldIndex\":50,\"field\":\"2\"}") << 50 << "|50|2|手机||";
        // The overseas layout ends at field 50, so 51 is dropped here although it would be valid
        // for a domestic template.
        QTest::newRow("overseas 51 dropped")
            << true << obj("{\"fieldIndex\":51,\"field\":\"2\"}") << 50 << "|50|-1|||";
    }

    void listMappingItems()
    {
        QFETCH(bool, overseas);
        QFETCH(QJsonObject, item);
        QFETCH(int, field);
        QFETCH(QString, entry);
        std::unique_ptr<sImportTemplateInfo> record =
            parseOne(QJsonObject{{"seqId", "M"},
                                 {"isOverseasType", overseas ? 1 : 0},
                                 {"columnRelation", QStringLiteral("手机#2,姓名#0")},
                                 {"f211Bos", QJsonArray{item}}});
        QVERIFY(record);
        // The lookup needs the layout, because the same field number can sit in a different list
        // in each one.
        sColumnMapping *target = entryForField(record->mapping, field, overseas);
        QVERIFY(target);
        QCOMPARE(describe(*target), entry);
    }

    void listTemplateFields()
    {
        const QJsonObject element{{"seqId", "M1"},
                                  {"modelName", QStringLiteral("系统模板")},
                                  {"userColumnName", "a.xlsx"},
                                  {"isSysModel", 1},
                                  {"creator", "sys"},
                                  {"createTime", 1700000000123.0},
                                  {"remark", "r"},
                                  {"startRow", 3},
                                  {"isDefaultShipper", 1},
                                  {"isOverseasType", 0},
                                  {"columnRelation", QStringLiteral("收件人#3, 电话#4,#5")}};
        std::unique_ptr<sImportTemplateInfo> record = parseOne(element, "M1");
        QVERIFY(record);
        QCOMPARE(record->svrKey, QStringLiteral("M1"));
        QCOMPARE(record->templateName, QStringLiteral("系统模板"));
        QCOMPARE(record->sysTemplate, 1);
        QCOMPARE(record->mapping.startRow, 3);
        QVERIFY(record->mapping.isDefaultShipper);
        QVERIFY(!record->isOverseasType);
        // The element carries no default flag of its own; it is the default because its seqId
        // equals the reply's defaultModelId, "M1".
        QVERIFY(record->isDefault);
        QCOMPARE(record->createTime, QStringLiteral(".123"));
        QCOMPARE(record->mapping.columnRelation,
                 (QMap<int, QString>{
                     {3, QStringLiteral("收件人")}, {4, QStringLiteral("电话")}, {5, ""}}));
        QCOMPARE(record->mapping.mustMatch.size(), 11);
        // A missing startRow reads as 0 and does not keep the 2 that a new domestic template
        // starts with. The id "M2" differs from "M1", so this one is not the default.
        std::unique_ptr<sImportTemplateInfo> bare = parseOne(QJsonObject{{"seqId", "M2"}}, "M1");
        QCOMPARE(bare->mapping.startRow, 0);
        QVERIFY(!bare->isDefault);
    }

    void listReplyFailures_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("no f020Bos")
            << QByteArray("{\"success\":true,\"obj\":{\"defaultModelId\":\"\"}}");
        QTest::newRow("not json") << QByteArray("{");
        QTest::newRow("array") << QByteArray("[]");
        // The reply does contain a template, but an "error" member makes the parser ignore the
        // whole list.
        QTest::newRow("error") << QByteArray(
            "{\"error\":\"x\",\"obj\":{\"f020Bos\":[{\"seqId\":\"a\"}]}}");
    }

    void listReplyFailures()
    {
        QFETCH(QByteArray, reply);
        QVector<sImportTemplateInfo *> out;
        template_import_json::instance()->parseTemplateList(reply, out);
        QCOMPARE(out.size(), 0);
    }

    void systemTemplateData_data()
    {
        QTest::addColumn<bool>("overseasLayout");
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("entry");
        const auto obj = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
        // In this reply "row" holds the column and the title together, where a list reply uses
        // "field" for that. The entry is rewritten as a whole: the old id, default value and model
        // id are gone from the expected text.
        QTest::newRow("column and title")
            << false << obj("{\"userFieldIndex\":3,\"row\":\"5#收件人\"}") << 3 << "|3|5|收件人||";
        // Column -1 means unassigned, so the title sent with it is thrown away.
        QTest::newRow("-1 clears title")
            << false << obj("{\"userFieldIndex\":3,\"row\":\"-1#姓名\"}") << 3 << "|3|-1|||";
        // Without a hash the text is not taken as a column: "7" gives 0 and an empty title.
        QTest::newRow("no hash") << false << obj("{\"userFieldIndex\":3,\"row\":\"7\"}") << 3
                                 << "|3|0|||";
        // Field 60 lies outside the layout, so the old values set up by the test must all still be
        // there.
        QTest::newRow("out of range")
            << false << obj("{\"userFieldIndex\":60,\"row\":\"1#a\"}") << 3 << "old|3|9|t|d|m";
        QTest::newRow("overseas layout")
            << true << obj("{\"userFieldIndex\":40,\"row\":\"2#长\"}") << 40 << "|40|2|长||";
    }

    void systemTemplateData()
    {
        QFETCH(bool, overseasLayout);
        QFETCH(QJsonObject, item);
        QFETCH(int, field);
        QFETCH(QString, entry);
        std::unique_ptr<sImportTemplateInfo> record(newTemplate(overseasLayout));
        record->svrKey = "SYS";
        sColumnMapping *target = entryForField(record->mapping, field, overseasLayout);
        // Every member gets an old value first, so the result shows which ones the reply
        // overwrites and which it leaves alone.
        target->seqId = "old";
        target->columnIndex = 9;
        target->columnTitle = "t";
        target->defaultField = "d";
        target->modelId = "m";
        // Both keys carry the same item, but only the list stored under the record's svrKey is
        // applied.
        const QJsonObject reply{
            {"success", true},
            {"obj", QJsonObject{{"SYS", QJsonArray{item}}, {"OTHER", QJsonArray{item}}}}};
        template_import_json::instance()->parseColumnRelations(QJsonDocument(reply).toJson(),
                                                               record.get(), overseasLayout);
        QCOMPARE(describe(*target), entry);
        // Data under another key change nothing; a broken reply neither.
        record->svrKey = "NONE";
        target->seqId = "again";
        template_import_json::instance()->parseColumnRelations(QJsonDocument(reply).toJson(),
                                                               record.get(), overseasLayout);
        template_import_json::instance()->parseColumnRelations("{", record.get(), overseasLayout);
        QCOMPARE(target->seqId, QStringLiteral("again"));
    }
};

NQP_TEST_MAIN(ImportTemplateRecordsTest)
#include "tst_importtemplaterecords.moc"
