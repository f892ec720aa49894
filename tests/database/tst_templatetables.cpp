/*
 * Drives DatabaseOperator against a fresh user database for each test and reads the tables back
 * with plain SQL, so a write is never checked only through the code that made it. The expected
 * stream bytes come from small helpers in the anonymous namespace that build them by hand, and the
 * first display test checks one of those helpers against literal hex. Display settings and import
 * template names also live in global lists, which the database calls fill and read. init()
 * therefore empties those lists before it opens the files, and tests change them directly, as a
 * dialog would, before they save.
 */
#include "support/DbTestSupport.h"

#include "database/DisplaySettings.h"
#include "platform/Clock.h"

#include <QSqlQuery>

// Print, cloud, import and default templates and the column display settings
// of the user's file, with the stored BLOBs checked byte by byte.
class TestTemplateTables : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and around each data row, so no
    // test sees rows written by another.
    void init();
    void cleanup();

    void displayGroupBytes_data();
    void displayGroupBytes();
    void newUserFileGetsTheDefaultDisplayRow();
    void savingDisplaySettings();
    void displaySettingsSurviveReopening();
    void readingDisplayGroups();
    void routeDisplaySetting();

    void printTemplateRoundTrip();
    void printTemplateUpdateAndDelete();
    void printTemplateDefaultAndNames();
    void cloudPrintTemplate();

    void columnMappingBytes_data();
    void columnMappingBytes();
    void importTemplateInsert();
    void importTemplateUpdateKeepsKindAndState();
    void importTemplateNamesDefaultFirst();

    void defaultSettings();

private:
    // Valid only between init() and cleanup(), while f holds a fixture. The returned handle shares
    // the fixture's connection, so queries made on it see the tables the operator writes.
    QSqlDatabase udb() const { return f->db->userDatabase(); }
    // Gives the first column of the first row. A query without rows gives an invalid QVariant,
    // whose toInt() is 0, so a count is a clearer check than a looked-up value.
    QVariant value(const QString &sql) const;

    // Rebuilt by init() and dropped by cleanup(). Tests reach the operator through f->db.
    std::unique_ptr<DbFixture> f;
};

using DisplayPairs = QList<QPair<int, bool>>;

namespace {

// Hand-built stream bytes (big-endian, UTF-16 texts), independent of QDataStream.
QByteArray int32Bytes(qint32 v)
{
    // Going through the unsigned type keeps the shifts well defined for negative values: -1
    // becomes ff ff ff ff and 200 becomes 00 00 00 c8.
    QByteArray b(4, '\0');
    const quint32 u = quint32(v);
    b[0] = char(u >> 24);
    b[1] = char(u >> 16);
    b[2] = char(u >> 8);
    b[3] = char(u);
    return b;
}

// Null and empty texts differ in the stream: null is the marker ffffffff with no data after it,
// empty is a length of 0. Tests that compare BLOBs rely on this difference.
QByteArray textBytes(const QString &text)
{
    if (text.isNull())
        return QByteArray::fromHex("ffffffff");
    // The length counts bytes, not characters, so the four letters of "size" give 8.
    QByteArray b = int32Bytes(text.size() * 2);
    for (const QChar c : text) {
        b.append(char(c.unicode() >> 8));
        b.append(char(c.unicode() & 0xff));
    }
    return b;
}

// A group is the text "size", a pair count, then five bytes for each pair: a four-byte number and
// a one-byte flag. With the 12 bytes of the text and 4 of the count, three pairs take 31 bytes.
QByteArray groupBytes(const QList<QPair<int, bool>> &pairs)
{
    QByteArray b = textBytes(QStringLiteral("size")) + int32Bytes(pairs.size());
    for (const auto &p : pairs)
        b += int32Bytes(p.first) + QByteArray(1, p.second ? '\x01' : '\x00');
    return b;
}

// Joins column numbers with flags by position. The numbers set the length; a missing flag counts
// as false because value(i) returns the default past the end.
QList<QPair<int, bool>> pairsOf(const QVector<int> &numbers, const QList<bool> &shown)
{
    QList<QPair<int, bool>> pairs;
    for (int i = 0; i < numbers.size(); ++i)
        pairs << qMakePair(numbers[i], shown.value(i));
    return pairs;
}

// The 63 flags expected in a new user file, by position and not by column number. Positions 0 to
// 18 belong to the order group, 19 and 20 to print, 21 to 60 to deliver, and 61 and 62 to the
// options 200 and 201. Position 5 is false and 6 is true, for example, so only the latter column
// starts out shown.
QList<bool> defaultFlags()
{
    QList<bool> flags;
    for (int i = 0; i <= 62; ++i)
        flags << (i <= 4 || i == 6 || (i >= 12 && i <= 19) || (i >= 21 && i <= 24) || i == 26
                  || i >= 61);
    return flags;
}

// Builds count entries of 13 bytes, a fixed 12-byte text and one flag byte that is 1 when the
// entry's index is in setBits. Indexes at or above count have no effect.
QByteArray hideInfo(const QList<int> &setBits, int count)
{
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b += QByteArray::fromHex("000000080074006500730074")
             + QByteArray(1, setBits.contains(i) ? '\x01' : '\x00');
    return b;
}

// Makes one mapping row on the heap for the pointer lists of sImportTemplateMapping. Texts left
// out stay null, not empty, which shows in the serialized bytes, and a column of -1 stands for no
// column.
sColumnMapping *mapping(int fieldIndex, int column = -1, const QString &title = QString(),
                        const QString &defaultField = QString(), const QString &seqId = QString())
{
    auto *m = new sColumnMapping;
    m->fieldIndex = fieldIndex;
    m->columnIndex = column;
    m->columnTitle = title;
    m->defaultField = defaultField;
    m->seqId = seqId;
    // The expected bytes in these tests have no place for modelId, so a serializer that began to
    // write it would fail the comparisons.
    m->modelId = QStringLiteral("not stored");
    return m;
}

} // namespace

void TestTemplateTables::init()
{
    // These lists are global and outlive a fixture, so they are emptied before openUser(), which
    // fills the display lists from the user's file.
    displayColumnFlags.clear();
    displayColumnMap.clear();
    importTemplateList.clear();
    f = std::make_unique<DbFixture>();
    // A failed QVERIFY here makes Qt Test skip the test function. The system files are opened
    // before the user's file, and displaySettingsSurviveReopening() keeps the same order after a
    // restart.
    QVERIFY(f->openSystemFiles());
    QVERIFY(f->openUser());
}

void TestTemplateTables::cleanup()
{
    f.reset();
    // defaultSettings() installs a clock that lives on its own stack, so the pointer must not stay
    // installed for the next test.
    Clock::install(nullptr);
}

QVariant TestTemplateTables::value(const QString &sql) const
{
    return column(udb(), sql).value(0);
}

void TestTemplateTables::displayGroupBytes_data()
{
    QTest::addColumn<DisplayPairs>("pairs");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray header = QByteArray::fromHex("0000000800730069007a0065");
    QTest::newRow("only column 3 shown") << DisplayPairs{{3, true}}
                                         << header + QByteArray::fromHex("000000010000000301");
    QTest::newRow("no pairs") << DisplayPairs{}
                              << header + QByteArray::fromHex("00000000");
    // The numbers are four bytes wide, so 200 is 000000c8 and 201 is 000000c9, each followed by
    // its flag.
    QTest::newRow("options") << DisplayPairs{{200, false}, {201, true}}
                             << header + QByteArray::fromHex("00000002000000c800000000c901");
}

void TestTemplateTables::displayGroupBytes()
{
    // QFETCH is a macro, and the comma inside QPair<int, bool> would split its argument, hence the
    // DisplayPairs alias.
    QFETCH(DisplayPairs, pairs);
    QFETCH(QByteArray, bytes);
    // The old content must vanish: the serializer replaces the array and does not append to it.
    QByteArray out("stale content");
    DatabaseOperator::serializeDisplayGroup(out, pairs);
    // The hex form makes a mismatch readable in the test log.
    QCOMPARE(out.toHex(), bytes.toHex());
    // This ties groupBytes() to the literal hex, so later tests can use it for their expected
    // values.
    QCOMPARE(out, groupBytes(pairs));
}

// Opening a new user file must both store one row and load it, so the test compares the BLOBs
// first and then the global lists with the same flags.
void TestTemplateTables::newUserFileGetsTheDefaultDisplayRow()
{
    QCOMPARE(value(QStringLiteral("select count(*) from order_display_settings")).toInt(), 1);
    QSqlQuery q(udb());
    QVERIFY(q.exec(QStringLiteral("select order_info, print_info, deliver_info, other_info, "
                                  "display_count from order_display_settings")));
    QVERIFY(q.next());
    const QList<bool> flags = defaultFlags();
    // The slices follow the group order: 19 order flags from 0, 2 print flags from 19, 40 deliver
    // flags from 21. A column added to one group shifts the position of each flag after it.
    QCOMPARE(q.value(0).toByteArray(),
             groupBytes(pairsOf(DisplaySettings::orderInfoColumns(), flags.mid(0, 19))));
    QCOMPARE(q.value(1).toByteArray(),
             groupBytes(pairsOf(DisplaySettings::printInfoColumns(), flags.mid(19, 2))));
    QCOMPARE(q.value(2).toByteArray(),
             groupBytes(pairsOf(DisplaySettings::deliverInfoColumns(), flags.mid(21, 40))));
    QCOMPARE(q.value(3).toByteArray(), groupBytes({{200, true}, {201, true}}));
    QCOMPARE(q.value(4).toInt(), 20);

    // 63 flags plus the display count, which sits in the last place as a number among booleans.
    QCOMPARE(displayColumnFlags.size(), 64);
    for (int i = 0; i < 63; ++i)
        QCOMPARE(displayColumnFlags[i].toBool(), flags[i]);
    QCOMPARE(displayColumnFlags[63].toInt(), 20);
    // The map is keyed by column number and holds 19 + 2 + 40 = 61 entries. The options 200 and
    // 201 appear only in the flag list.
    QCOMPARE(displayColumnMap.size(), 61);
    QCOMPARE(displayColumnMap.value(3), true);   // operation_msg
    QCOMPARE(displayColumnMap.value(5), false);  // order_source
    QCOMPARE(displayColumnMap.value(118), true); // freight_fee
    QCOMPARE(displayColumnMap.value(13), false); // print_time
    QCOMPARE(displayColumnMap.value(68), true);  // express_type
    QCOMPARE(displayColumnMap.value(130), false);
    QVERIFY(!displayColumnMap.contains(200));
}

// Walks through four saves: unchanged lists, changed lists, a statement that fails, and empty
// lists. Each step builds on the row and the lists left by the one before.
void TestTemplateTables::savingDisplaySettings()
{
    QSqlQuery q(udb());
    const QString read = QStringLiteral("select order_info, print_info, deliver_info, other_info, "
                                        "display_count from order_display_settings");
    QVERIFY(q.exec(read) && q.next());
    const QList<QVariant> before{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
    // Ends the open select, so that it holds no read on the table while the operator writes on the
    // same connection.
    q.finish();

    // The placeholders are bound by position, so the order must stay order, print, deliver, other,
    // count.
    const QString update = QStringLiteral(" update order_display_settings set order_info = "
                                          "?,print_info = ?,deliver_info = ?,other_info = "
                                          "?,display_count =?;");
    // Saving what was just loaded must give back the same five values, which shows that loading
    // and saving split the flag list at the same places.
    QVERIFY(f->db->saveDisplaySettings(update));
    QVERIFY(q.exec(read) && q.next());
    for (int i = 0; i < 5; ++i)
        QCOMPARE(q.value(i), before[i]);
    q.finish();

    // The dialog flips flags by position and sets the count last.
    displayColumnFlags[5] = true;   // order_source
    displayColumnFlags[20] = true;  // print_time
    displayColumnFlags[60] = true;  // reserved_field3
    displayColumnFlags[62] = false; // option 201
    displayColumnFlags[63] = 50;
    QVERIFY(f->db->saveDisplaySettings(update));
    // A successful save leaves 64 entries and not twice as many, and brings the map in line with
    // the flags, although the test touched only the list.
    QCOMPARE(displayColumnFlags.size(), 64);
    QCOMPARE(displayColumnMap.value(5), true);
    QCOMPARE(displayColumnMap.value(13), true);
    QCOMPARE(displayColumnMap.value(130), true);
    QCOMPARE(displayColumnFlags[62].toBool(), false);
    QCOMPARE(displayColumnFlags[63].toInt(), 50);
    QVERIFY(q.exec(read) && q.next());
    QCOMPARE(q.value(3).toByteArray(), groupBytes({{200, true}, {201, false}}));
    QCOMPARE(q.value(4).toInt(), 50);
    q.finish();

    // A failing statement leaves the lists as they are.
    displayColumnFlags[63] = 100;
    LogCapture log;
    // The statement has five placeholders like the real one, so the missing table is what makes it
    // fail.
    QVERIFY(!f->db->saveDisplaySettings(QStringLiteral("update no_such_table set a = ?, b = ?, "
                                                       "c = ?, d = ?, e = ?")));
    QVERIFY(log.contains(QStringLiteral("数据库操作失败!")));
    // The unsaved 100 stays in memory while the row keeps 50, so the caller's edits are not lost
    // on failure.
    QCOMPARE(displayColumnFlags[63].toInt(), 100);
    QCOMPARE(value(QStringLiteral("select display_count from order_display_settings")).toInt(), 50);

    // Without loaded settings nothing is written.
    displayColumnFlags.clear();
    QVERIFY(!f->db->saveDisplaySettings(update));
    QCOMPARE(value(QStringLiteral("select display_count from order_display_settings")).toInt(), 50);
}

void TestTemplateTables::displaySettingsSurviveReopening()
{
    // Position 7 is column number 11, which is the key checked after reopening.
    displayColumnFlags[7] = true; // commit_time
    displayColumnFlags[63] = 100;
    QVERIFY(f->db->saveDisplaySettings(QStringLiteral(
        " update order_display_settings set order_info = ?,print_info = ?,deliver_info = "
        "?,other_info = ?,display_count =?;")));

    // Emptied by hand, so the values checked below can come only from the stored row.
    displayColumnFlags.clear();
    displayColumnMap.clear();
    f->restart();
    QVERIFY(f->openSystemFiles());
    QVERIFY(f->db->openUserDatabase(QStringLiteral("tester")));
    // Opening an existing file must not add a second default row.
    QCOMPARE(value(QStringLiteral("select count(*) from order_display_settings")).toInt(), 1);
    QCOMPARE(displayColumnFlags.size(), 64);
    QCOMPARE(displayColumnMap.value(11), true);
    QCOMPARE(displayColumnFlags[63].toInt(), 100);
}

// readDisplayGroup() appends each flag to the list and also fills the map, while
// readDisplayFlags() only appends to the list. The option group is read with the latter, which
// keeps 200 and 201 out of the map.
void TestTemplateTables::readingDisplayGroups()
{
    displayColumnFlags.clear();
    displayColumnMap.clear();
    // A later pair with the same number overwrites the earlier one.
    DatabaseOperator::readDisplayGroup(groupBytes({{9, true}, {4, false}, {9, false}}));
    // The list keeps an entry for each pair read, repeats included, because positions matter
    // there. The map has one entry per number: three pairs give three flags but two keys.
    QCOMPARE(displayColumnFlags, (QList<QVariant>{true, false, false}));
    QCOMPARE(displayColumnMap, (QMap<int, bool>{{9, false}, {4, false}}));

    DatabaseOperator::readDisplayFlags(groupBytes({{200, true}}));
    QCOMPARE(displayColumnFlags.size(), 4);
    QCOMPARE(displayColumnMap.size(), 2);

    // A group cut short yields the pairs before the cut, nothing invented.
    QByteArray cut = groupBytes({{1, true}, {2, true}, {3, true}});
    // A pair takes five bytes, so cutting three leaves two bytes of the third pair, too few for
    // its number. The stored count still says 3, so the reader has to notice the end of the data
    // itself.
    cut.chop(3);
    displayColumnFlags.clear();
    DatabaseOperator::readDisplayFlags(cut);
    QCOMPARE(displayColumnFlags.size(), 2);
    displayColumnFlags.clear();
    DatabaseOperator::readDisplayFlags(QByteArray());
    QVERIFY(displayColumnFlags.isEmpty());
}

void TestTemplateTables::routeDisplaySetting()
{
    // An empty text that is not null means the row was read and holds no route setting. Null is
    // kept for a failed query, as the last part of this test shows.
    QString text = f->db->routeDisplaySetting();
    QVERIFY(!text.isNull());
    QVERIFY(text.isEmpty());

    // The quote would end the literal if the value were pasted into the SQL text.
    QVERIFY(f->db->setRouteDisplaySetting(QStringLiteral("1101'0")));
    QCOMPARE(f->db->routeDisplaySetting(), QStringLiteral("1101'0"));

    // Dropping the table forces the read to fail. It comes last because nothing else here works
    // without it.
    QVERIFY(QSqlQuery(udb()).exec(QStringLiteral("drop table order_display_settings")));
    LogCapture log;
    QVERIFY(f->db->routeDisplaySetting().isNull());
    QVERIFY(log.contains(QStringLiteral(
        "数据库操作失败， SQL[select route_info from order_display_settings ]")));
}

void TestTemplateTables::printTemplateRoundTrip()
{
    // Indexes of the entries to set; the largest is 35, so all of them fall inside the 40 entries
    // built below.
    const QList<int> newBits{2, 4, 7, 8, 9, 10, 14, 15, 17, 18, 20, 22, 23, 26, 27, 28, 29, 30, 35};
    PrintTemplateRecord r;
    r.templateId = QStringLiteral("T-100_1");
    r.templateName = QStringLiteral("发货'模板");
    // The quote in the name and the question mark in showPhoneActor check that texts are bound as
    // values and not mistaken for SQL or for a placeholder.
    r.templateRemark = QStringLiteral("备注");
    r.templateType = QStringLiteral("6");
    r.isDefault = true;
    r.hideInfo = hideInfo(newBits, 40);
    r.billRemark = QStringLiteral("易碎");
    r.createTime = QStringLiteral("2024-05-06 10:11:12");
    r.showPhoneActor = QStringLiteral("张三?李四");
    r.printCustom2nd = QStringLiteral("a|b");
    r.printCustom3rd = QString();
    // 40 entries of 13 bytes each.
    QCOMPARE(r.hideInfo.size(), 520);
    QVERIFY(f->db->insertPrintTemplate(r));

    QSqlQuery q(udb());
    QVERIFY(q.exec(QStringLiteral("select template_id, template_name, template_remark, "
                                  "template_type, is_default, hide_info, bill_remark, create_time, "
                                  "show_phone_actor, print_custom_2nd, print_custom_3rd, "
                                  "typeof(template_type), is_enable from order_print_template")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), r.templateId);
    QCOMPARE(q.value(1).toString(), r.templateName);
    QCOMPARE(q.value(2).toString(), r.templateRemark);
    QCOMPARE(q.value(3).toInt(), 6);
    QCOMPARE(q.value(4).toInt(), 1);
    QCOMPARE(q.value(5).toByteArray(), r.hideInfo);
    QCOMPARE(q.value(6).toString(), r.billRemark);
    QCOMPARE(q.value(7).toString(), r.createTime);
    QCOMPARE(q.value(8).toString(), r.showPhoneActor);
    QCOMPARE(q.value(9).toString(), r.printCustom2nd);
    // The record carries the type as text "6", yet the column must hold a number.
    QCOMPARE(q.value(11).toString(), QStringLiteral("integer"));
    // The test sets nothing for is_enable, so a new template is expected to start out enabled.
    QCOMPARE(q.value(12).toInt(), 1);
    QVERIFY(!q.next());

    // The same name again is refused by the table.
    QVERIFY(!f->db->insertPrintTemplate(r));
}

void TestTemplateTables::printTemplateUpdateAndDelete()
{
    PrintTemplateRecord r;
    r.templateName = QStringLiteral("A");
    r.templateType = QStringLiteral("4");
    r.createTime = QStringLiteral("2024-01-01 00:00:00");
    QVERIFY(f->db->insertPrintTemplate(r));
    r.templateName = QStringLiteral("B");
    QVERIFY(f->db->insertPrintTemplate(r));
    // Found by name, because the insert returns only success or failure and not the new number.
    const int seqA = value(QStringLiteral("select seq_id from order_print_template where "
                                          "template_name = 'A'")).toInt();

    // A fresh record, so each field not set here is written over the old row with its default
    // value.
    PrintTemplateRecord changed;
    changed.templateName = QStringLiteral("A2'");
    changed.templateType = QStringLiteral("9");
    changed.hideInfo = hideInfo({0}, 12);
    changed.createTime = QStringLiteral("ignored");
    // A negative number and a null record are both refused, and the count below shows that row A
    // is untouched.
    QVERIFY(!f->db->updatePrintTemplate(-1, &changed));
    QVERIFY(!f->db->updatePrintTemplate(seqA, nullptr));
    QCOMPARE(value(QStringLiteral("select count(*) from order_print_template where template_name "
                                  "= 'A'")).toInt(), 1);
    QVERIFY(f->db->updatePrintTemplate(seqA, &changed));
    QSqlQuery q(udb());
    QVERIFY(q.exec(QStringLiteral("select template_name, template_type, hide_info, create_time from "
                                  "order_print_template where seq_id = %1").arg(seqA)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("A2'"));
    QCOMPARE(q.value(1).toInt(), 9);
    QCOMPARE(q.value(2).toByteArray(), hideInfo({0}, 12));
    // An update leaves create_time alone, whatever the record carries.
    QCOMPARE(q.value(3).toString(), QStringLiteral("2024-01-01 00:00:00"));
    q.finish();

    // The row exists but its template_id was never set, so the result is one row with an empty
    // text. An unknown number gives no rows at all.
    const DatabaseOperator::Rows ids = f->db->printTemplateId(seqA);
    QCOMPARE(ids.size(), 1);
    QCOMPARE(ids[0].value(0).toString(), QString());
    QVERIFY(f->db->printTemplateId(9999).isEmpty());

    // Other negative numbers delete nothing; -1 deletes every template.
    QVERIFY(f->db->deletePrintTemplate(-2));
    QCOMPARE(value(QStringLiteral("select count(*) from order_print_template")).toInt(), 2);
    QVERIFY(f->db->deletePrintTemplate(seqA));
    QCOMPARE(value(QStringLiteral("select count(*) from order_print_template")).toInt(), 1);
    QVERIFY(f->db->deletePrintTemplate(-1));
    QCOMPARE(value(QStringLiteral("select count(*) from order_print_template")).toInt(), 0);

    // Without the table, the delete reports failure and logs it, while printTemplateId() returns
    // the same empty list as for an unknown number.
    QVERIFY(QSqlQuery(udb()).exec(QStringLiteral("drop table order_print_template")));
    LogCapture log;
    QVERIFY(!f->db->deletePrintTemplate(3));
    QVERIFY(log.contains(QStringLiteral(
        "数据库操作失败, SQ\tL[DELETE from order_print_template WHERE seq_id = ?]")));
    QVERIFY(f->db->printTemplateId(3).isEmpty());
}

void TestTemplateTables::printTemplateDefaultAndNames()
{
    PrintTemplateRecord r;
    r.templateType = QStringLiteral("4");
    // Both rows are inserted as default, and the second id carries a quote to check the lookups by
    // text.
    for (const QString &id : {QStringLiteral("t1"), QStringLiteral("t'2")}) {
        r.templateId = id;
        r.templateName = QStringLiteral("名") + id;
        r.isDefault = true;
        QVERIFY(f->db->insertPrintTemplate(r));
    }
    // The table's trigger keeps one default: the row inserted last.
    QCOMPARE(column(udb(), QStringLiteral("select template_id from order_print_template where "
                                          "is_default = 1")),
             QVariantList{QStringLiteral("t'2")});
    // Setting t1 must also take the mark from t'2. Clearing t1 afterwards leaves no default, as no
    // other row takes its place.
    QVERIFY(f->db->setPrintTemplateDefault(QStringLiteral("t1"), true));
    QCOMPARE(column(udb(), QStringLiteral("select template_id from order_print_template where "
                                          "is_default = 1")),
             QVariantList{QStringLiteral("t1")});
    QVERIFY(f->db->setPrintTemplateDefault(QStringLiteral("t1"), false));
    QCOMPARE(value(QStringLiteral("select count(*) from order_print_template where is_default = 1"))
                 .toInt(),
             0);

    QVERIFY(f->db->printTemplateNameExists(QStringLiteral("名t'2")));
    QVERIFY(f->db->printTemplateNameExists(QStringLiteral("名t1")));
    // The whole name has to match: this text is the beginning of both stored names and still
    // counts as unused.
    QVERIFY(!f->db->printTemplateNameExists(QStringLiteral("名t")));
}

void TestTemplateTables::cloudPrintTemplate()
{
    // The values go in by position: template number, name, data.
    QVERIFY(f->db->insertCloudPrintTemplate(
        {QStringLiteral("C-210"), QStringLiteral("医药'210"), QStringLiteral("{\"a\":1}")}));
    QSqlQuery q(udb());
    QVERIFY(q.exec(QStringLiteral("select templet_no, template_name, template_data from "
                                  "tb_cloud_print_template")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("C-210"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("医药'210"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("{\"a\":1}"));
    q.finish();

    LogCapture log;
    // One value cannot fill the three columns, so the insert fails and the row count stays at 1.
    QVERIFY(!f->db->insertCloudPrintTemplate({QStringLiteral("only one value")}));
    QVERIFY(log.contains(QStringLiteral("插入云打印面单数据出错！")));
    QCOMPARE(value(QStringLiteral("select count(*) from tb_cloud_print_template")).toInt(), 1);
    // The transaction was closed.
    QVERIFY(f->db->insertCloudPrintTemplate(
        {QStringLiteral("C-2"), QStringLiteral("n"), QStringLiteral("d")}));
    QCOMPARE(value(QStringLiteral("select count(*) from tb_cloud_print_template")).toInt(), 2);
}

// A row has no count or separator around it: after the header come seqId, fieldIndex, spareText,
// columnIndex, columnTitle and defaultField. rowKind picks the rows that columnMappingBytes()
// builds, and -1 means none.
void TestTemplateTables::columnMappingBytes_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("rowKind");
    QTest::addColumn<QByteArray>("bytes");

    // "Custom" and a row with null texts, field 44, no column.
    QTest::newRow("null texts, no column")
        << "Custom" << 0
        << QByteArray::fromHex("0000000c0043007500730074006f006d"
                               "ffffffff0000002cffffffffffffffffffffffffffffffff");
    QTest::newRow("header only")
        << "Overseas" << -1 << QByteArray::fromHex("00000010004f0076006500720073006500610073");
    QTest::newRow("filled row")
        << "Must Match" << 1
        << (textBytes(QStringLiteral("Must Match")) + textBytes(QStringLiteral("s1"))
            + int32Bytes(7) + textBytes(QStringLiteral("")) + int32Bytes(2)
            + textBytes(QStringLiteral("电话")) + textBytes(QStringLiteral("1")));
}

void TestTemplateTables::columnMappingBytes()
{
    QFETCH(QString, header);
    QFETCH(int, rowKind);
    QFETCH(QByteArray, bytes);

    // The customDefine list serves for each header, because the header text is passed separately
    // from the rows.
    sImportTemplateMapping block;
    if (rowKind == 0)
        block.customDefine << mapping(44);
    if (rowKind == 1) {
        sColumnMapping *m = mapping(7, 2, QStringLiteral("电话"), QStringLiteral("1"),
                                    QStringLiteral("s1"));
        // Empty and not null, so the expected bytes hold a length of 0 here in place of ffffffff.
        m->spareText = QStringLiteral("");
        block.customDefine << m;
    }
    // As with display groups, the earlier content of the array must be replaced.
    QByteArray out("stale");
    DatabaseOperator::serializeColumnMappings(header, block.customDefine, out);
    QCOMPARE(out.toHex(), bytes.toHex());
}

// Stores one filled and one nearly empty template, then reads both back in seq_id order, so the
// first row is the filled one.
void TestTemplateTables::importTemplateInsert()
{
    auto *info = new sImportTemplateInfo;
    info->svrKey = QStringLiteral("k'1");
    info->templateName = QStringLiteral("内地模板'一");
    info->remark = QStringLiteral("备注");
    info->userColumnName = QStringLiteral("orders.xlsx");
    info->isDefault = true;
    info->sysTemplate = 9;
    // The relation maps a column number to its title and is stored as title#number, joined by
    // commas in rising order of number. Given as 2 and 0, it therefore comes back with 0 first.
    info->mapping.columnRelation = {{2, QStringLiteral("电话")}, {0, QStringLiteral("姓名")}};
    info->mapping.mustMatch << mapping(0, 0, QStringLiteral("姓名")) << mapping(1);
    info->mapping.customDefine << mapping(44, -1, QString(), QStringLiteral("默认"));
    info->mapping.startRow = 3;
    info->mapping.isDefaultShipper = true;
    QVERIFY(f->db->insertImportTemplate(*info));

    auto *empty = new sImportTemplateInfo;
    empty->templateName = QStringLiteral("空");
    QVERIFY(f->db->insertImportTemplate(*empty));
    delete empty;

    QSqlQuery q(udb());
    QVERIFY(q.exec(QStringLiteral(
        "select svr_key, template_name, notes, import_file_name, is_default, field_names, "
        "must_match, must_not_match, custom_define, overseas_match, is_sys_template, "
        "template_state, start_row, default_sender, template_type, field_names is null "
        "from order_import_template order by seq_id")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("k'1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("内地模板'一"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("备注"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("orders.xlsx"));
    QCOMPARE(q.value(4).toInt(), 1);
    QCOMPARE(q.value(5).toString(), QStringLiteral("姓名#0,电话#2"));
    // Two rows follow the header directly, in list order. The second has only its field index 1,
    // so it shows null texts and the column -1.
    QCOMPARE(q.value(6).toByteArray(),
             textBytes(QStringLiteral("Must Match")) + textBytes(QString()) + int32Bytes(0)
                 + textBytes(QString()) + int32Bytes(0) + textBytes(QStringLiteral("姓名"))
                 + textBytes(QString()) + textBytes(QString()) + int32Bytes(1)
                 + textBytes(QString()) + int32Bytes(-1) + textBytes(QString())
                 + textBytes(QString()));
    // An empty list is stored as its header alone, not as NULL or an empty BLOB.
    QCOMPARE(q.value(7).toByteArray(), textBytes(QStringLiteral("Must Not Match")));
    QCOMPARE(q.value(8).toByteArray(),
             textBytes(QStringLiteral("Custom")) + textBytes(QString()) + int32Bytes(44)
                 + textBytes(QString()) + int32Bytes(-1) + textBytes(QString())
                 + textBytes(QStringLiteral("默认")));
    // A mainland template still stores the overseas header.
    QCOMPARE(q.value(9).toByteArray(), textBytes(QStringLiteral("Overseas")));
    QCOMPARE(q.value(10).toInt(), 9);
    // Neither template_state nor template_type is 0 by chance: the update test below relies on
    // their being kept apart from the other fields.
    QCOMPARE(q.value(11).toInt(), 0);
    QCOMPARE(q.value(12).toInt(), 3);
    QCOMPARE(q.value(13).toInt(), 1);
    QCOMPARE(q.value(14).toInt(), 0);
    QCOMPARE(q.value(15).toInt(), 0);

    QVERIFY(q.next()); // the template without column relation
    // An empty relation is stored as NULL, whereas the first template gave 0 for the same check.
    QCOMPARE(q.value(15).toInt(), 1);
    // The record left startRow untouched, so 2 is the default start row.
    QCOMPARE(q.value(12).toInt(), 2);
    delete info;
}

void TestTemplateTables::importTemplateUpdateKeepsKindAndState()
{
    sImportTemplateInfo info;
    info.templateName = QStringLiteral("境外");
    info.isOverseasType = true;
    info.sysTemplate = 1;
    info.mapping.overseasMatch << mapping(30, 4, QStringLiteral("HS"));
    QVERIFY(f->db->insertImportTemplate(info));
    const int seq = value(QStringLiteral("select seq_id from order_import_template")).toInt();
    // Set by plain SQL to a value other than the 0 a new template gets, so that an update
    // resetting it would show.
    QVERIFY(QSqlQuery(udb()).exec(
        QStringLiteral("update order_import_template set template_state = 5")));

    sImportTemplateInfo changed;
    changed.svrKey = QStringLiteral("srv");
    changed.templateName = QStringLiteral("境外2");
    changed.remark = QStringLiteral("r");
    changed.userColumnName = QStringLiteral("b.xls");
    changed.isDefault = true;
    // The kind and sysTemplate differ from the stored row on purpose. The checks at the end of the
    // select expect the old values 1, 5 and 1 to survive.
    changed.isOverseasType = false;
    changed.sysTemplate = 0;
    changed.mapping.startRow = 1;
    changed.mapping.columnRelation = {{5, QStringLiteral("a#b")}};
    QVERIFY(f->db->updateImportTemplate(seq, changed));

    QSqlQuery q(udb());
    QVERIFY(q.exec(QStringLiteral("select svr_key, template_name, notes, import_file_name, "
                                  "is_default, start_row, field_names, overseas_match, "
                                  "is_sys_template, template_state, template_type from "
                                  "order_import_template")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("srv"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("境外2"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("r"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("b.xls"));
    QCOMPARE(q.value(4).toInt(), 1);
    QCOMPARE(q.value(5).toInt(), 1);
    // A # inside a title is not escaped, so only the last one in an entry introduces the column
    // number.
    QCOMPARE(q.value(6).toString(), QStringLiteral("a#b#5"));
    // The mapping lists are replaced and not merged: the new record has no overseas rows, so only
    // the header remains.
    QCOMPARE(q.value(7).toByteArray(), textBytes(QStringLiteral("Overseas")));
    QCOMPARE(q.value(8).toInt(), 1);
    QCOMPARE(q.value(9).toInt(), 5);
    QCOMPARE(q.value(10).toInt(), 1);
    q.finish();

    // Only the server key may be written by this call; the other changed name in the same record
    // must not reach the table.
    changed.svrKey = QStringLiteral("srv-2");
    changed.templateName = QStringLiteral("not written");
    QVERIFY(f->db->setImportTemplateServerKey(seq, changed));
    QCOMPARE(column(udb(), QStringLiteral("select svr_key || '|' || template_name from "
                                          "order_import_template")),
             QVariantList{QStringLiteral("srv-2|境外2")});

    // Deleting a number that no row has succeeds and changes nothing.
    QVERIFY(f->db->deleteImportTemplate(seq + 1));
    QCOMPARE(value(QStringLiteral("select count(*) from order_import_template")).toInt(), 1);
    QVERIFY(f->db->deleteImportTemplate(seq));
    QCOMPARE(value(QStringLiteral("select count(*) from order_import_template")).toInt(), 0);
}

void TestTemplateTables::importTemplateNamesDefaultFirst()
{
    // Loading must replace the list even when the table has no rows, otherwise old names would
    // stay on show.
    importTemplateList = {{QStringLiteral("stale"), QStringLiteral("stale")}};
    f->db->loadImportTemplateNames();
    QVERIFY(importTemplateList.isEmpty());

    for (int i = 0; i < 3; ++i) {
        sImportTemplateInfo info;
        info.svrKey = QStringLiteral("k%1").arg(i);
        info.templateName = QStringLiteral("模板%1").arg(i);
        // The default is the middle one, so neither insertion order nor its reverse would put it
        // first.
        info.isDefault = i == 1;
        QVERIFY(f->db->insertImportTemplate(info));
    }
    f->db->loadImportTemplateNames();
    QCOMPARE(importTemplateList.size(), 3);
    QCOMPARE(importTemplateList.first(), qMakePair(QStringLiteral("k1"), QStringLiteral("模板1")));

    // The list is loaded again after the table is cleared, and only then checked for being empty.
    QVERIFY(f->db->clearImportTemplates());
    f->db->loadImportTemplateNames();
    QVERIFY(importTemplateList.isEmpty());
}

void TestTemplateTables::defaultSettings()
{
    // A fixed clock makes the stored times exact, and advancing it by 3600 seconds separates
    // create_time from update_time by one hour.
    ManualClock clock(QDateTime(QDate(2024, 5, 6), QTime(9, 8, 7)));
    Clock::install(&clock);
    const QString user = QStringLiteral("o'brien");
    const QByteArray data = QStringLiteral("{\"寄件人\":\"张\"}").toUtf8();
    QVERIFY(f->db->insertDefaultSettings(user, data));
    clock.advanceSecs(3600);
    const QByteArray newer = QByteArray("{\"a\":2}");
    QVERIFY(f->db->updateDefaultSettings(user, newer));
    // An update for an unknown user succeeds but adds no row, as the final check for a second row
    // shows.
    QVERIFY(f->db->updateDefaultSettings(QStringLiteral("other"), QByteArray("x")));

    QSqlQuery q(udb());
    QVERIFY(q.exec(QStringLiteral("select template_name, template_data, create_time, update_time "
                                  "from order_default_settings")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), user);
    QCOMPARE(q.value(1).toByteArray(), newer);
    // The update changes the data and update_time but keeps the time of the insert.
    QCOMPARE(q.value(2).toString(), QStringLiteral("2024-05-06 09:08:07"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("2024-05-06 10:08:07"));
    QVERIFY(!q.next());
}

// The .moc file is included below because the Q_OBJECT class is defined in this source and not in
// a header; without it the class's meta-object code would be missing at link time.
NQP_TEST_MAIN(TestTemplateTables)
#include "tst_templatetables.moc"
