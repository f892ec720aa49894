/*
 * Checks how the rail rights, rail flows and warm zones in the user file are replaced and loaded.
 * Each test works on a fresh fixture, writes through a replace call and looks at the tables with
 * plain SQL or through the loaders. A replacement is all or nothing: either the new set takes the
 * place of the old one or the old rows stay. The loaders add to the map they are given and leave
 * entries already in it alone.
 */
#include "support/DbTestSupport.h"

#include <QSqlQuery>

// High-speed-rail rights and flows and the warm zones on a real user file.
class TestRailTables : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replacingRights();
    void failedReplacementKeepsThePreviousRows_data();
    void failedReplacementKeepsThePreviousRows();
    void deadlinesByCity();
    void warmZones_data();
    void warmZones();
    void warmZonesByBusinessType();

private:
    QStringList rows(const QString &sql) const;
    static HsrAuthorizationRecord right(const QString &code, const QString &name);
    static HsrDeadlineRecord flow(const QString &id, const QString &city);

    std::unique_ptr<DbFixture> f;
};

void TestRailTables::init()
{
    // Runs before every data row too, so tables dropped or triggers created by one row do not
    // reach the next.
    f = std::make_unique<DbFixture>();
    QVERIFY(f->openSystemFiles());
    QVERIFY(f->openUser());
}

void TestRailTables::cleanup()
{
    f.reset();
}

// Turns every value into text, which is why counts are compared with strings such as "2" below.
QStringList TestRailTables::rows(const QString &sql) const
{
    QStringList out;
    for (const QVariant &v : column(f->db->userDatabase(), sql))
        out << v.toString();
    return out;
}

// Only code and name vary. The quote in the fixed address makes every rights test check quoting as
// well.
HsrAuthorizationRecord TestRailTables::right(const QString &code, const QString &name)
{
    return {code, name, QStringLiteral("深圳市南山区'科技园"), QStringLiteral("南山网点"),
            QStringLiteral("755A"), QStringLiteral("2024-05-06")};
}

// Only id and city vary; the other fields are fixed and distinct, so that deadlinesByCity()
// notices swapped columns.
HsrDeadlineRecord TestRailTables::flow(const QString &id, const QString &city)
{
    return {id,
            city,
            QStringLiteral("网点"),
            QStringLiteral("755B"),
            QStringLiteral("高铁次晨"),
            QStringLiteral("18:00"),
            QStringLiteral("广东省"),
            QStringLiteral("广州市"),
            QStringLiteral("天河区")};
}

void TestRailTables::replacingRights()
{
    QVERIFY(f->db->replaceHsrAuthorizations({right("c1", "old")}));
    QVERIFY(f->db->replaceHsrAuthorizations({right("c2", "甲"), right("c3", "乙")}));
    const QString all = QStringLiteral("select customer_code || '|' || user_name || '|' || "
                                       "user_address from ti_hsr_authorization order by 1");
    // c1 is gone: a replacement removes the rows missing from the new list and does not merge the
    // two.
    QCOMPARE(rows(all), (QStringList{QStringLiteral("c2|甲|深圳市南山区'科技园"),
                                     QStringLiteral("c3|乙|深圳市南山区'科技园")}));

    // An empty download changes nothing.
    QVERIFY(f->db->replaceHsrAuthorizations({}));
    QCOMPARE(rows(all).size(), 2);

    // The same card twice: the later record stays.
    QVERIFY(f->db->replaceHsrAuthorizations({right("c4", "first"), right("c4", "second")}));
    QCOMPARE(rows(all), QStringList{QStringLiteral("c4|second|深圳市南山区'科技园")});

    QVERIFY(f->db->replaceHsrDeadlines({flow("1", "深圳市"), flow("2", "广州市")}));
    QVERIFY(f->db->replaceHsrDeadlines({}));
    QCOMPARE(rows(QStringLiteral("select seq_id from ti_hsr_deadline order by 1")),
             (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

void TestRailTables::failedReplacementKeepsThePreviousRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("trigger");
    // Text the log must contain, written exactly as logged, tab included. An empty string means
    // that the log is not checked.
    QTest::addColumn<QString>("logged");
    QTest::newRow("rights, insert refused")
        << "ti_hsr_authorization" << "before insert"
        << "数据库操作失败, SQ\tL[replace into ti_hsr_authorization values(?, ?, ?, ?, ?, ?);]";
    QTest::newRow("rights, delete refused")
        << "ti_hsr_authorization" << "before delete"
        << "数据库操作失败, SQ\tL[delete from ti_hsr_authorization;]";
    QTest::newRow("flows, insert refused")
        << "ti_hsr_deadline" << "before insert"
        << "数据库操作失败, SQ\tL[replace into ti_hsr_deadline values(?, ?, ?, ?, ?, ?, ?, ?, ?);]";
    QTest::newRow("flows, delete refused")
        << "ti_hsr_deadline" << "before delete"
        << "数据库操作失败, SQ\tL[delete from ti_hsr_deadline;]";
    QTest::newRow("warm zones, insert refused") << "tb_warm_zone" << "before insert" << "";
    QTest::newRow("warm zones, delete refused") << "tb_warm_zone" << "before delete" << "";
}

void TestRailTables::failedReplacementKeepsThePreviousRows()
{
    QFETCH(QString, table);
    QFETCH(QString, trigger);
    QFETCH(QString, logged);

    // Stores two rows under the given tag in the table of the data row. For warm zones the tag
    // "old" gives the entries old-1-5 and old-2-5.
    auto replace = [&](const QString &tag) {
        if (table == QLatin1String("ti_hsr_authorization"))
            return f->db->replaceHsrAuthorizations({right(tag + "1", tag), right(tag + "2", tag)});
        if (table == QLatin1String("ti_hsr_deadline"))
            return f->db->replaceHsrDeadlines({flow(tag + "1", tag), flow(tag + "2", tag)});
        return f->db->replaceWarmZones({tag + "-1-5", tag + "-2-5"});
    };
    const QString count = QStringLiteral("select count(*) from %1").arg(table);
    QVERIFY(replace(QStringLiteral("old")));
    QCOMPARE(rows(count), QStringList{QStringLiteral("2")});

    // An insert is refused once the table holds a row, a delete always:
    // either way the replacement fails part-way.
    const QString when = trigger == QLatin1String("before insert")
                             ? QStringLiteral(" when (select count(*) from %1) > 0").arg(table)
                             : QString();
    // With the insert trigger, the delete empties the table, the first new row goes in, and the
    // second meets one row and is refused. By then both old rows are already deleted, so only a
    // rollback can bring them back. The delete trigger needs no condition, as two old rows are
    // there to fire it.
    QVERIFY(QSqlQuery(f->db->userDatabase())
                .exec(QStringLiteral("create trigger refuse %1 on %2%3 begin select raise(abort, "
                                     "'refused'); end")
                          .arg(trigger, table, when)));
    LogCapture log;
    QVERIFY(!replace(QStringLiteral("new")));
    if (!logged.isEmpty())
        QVERIFY(log.contains(logged));
    // A replacement stopped half-way without a rollback would leave one row here.
    QCOMPARE(rows(count), QStringList{QStringLiteral("2")});

    // The transaction was closed: the next replacement goes through.
    QVERIFY(QSqlQuery(f->db->userDatabase()).exec(QStringLiteral("drop trigger refuse")));
    QVERIFY(replace(QStringLiteral("next")));
    QCOMPARE(rows(count), QStringList{QStringLiteral("2")});
}

void TestRailTables::deadlinesByCity()
{
    // The ids are out of order on purpose: city A must list 3 before 4, and A' with its quote must
    // stay a city of its own.
    QVERIFY(f->db->replaceHsrDeadlines(
        {flow("3", "A"), flow("1", "A'"), flow("2", "B"), flow("4", "A")}));
    QMap<QString, QVector<HsrDeadlineRecord>> byCity;
    byCity[QStringLiteral("kept")] = {flow("9", "kept")};
    f->db->loadHsrDeadlines(byCity);
    // The entry "kept" was in the map before loading and is still there. QMap sorts its keys,
    // which gives this order.
    QCOMPARE(byCity.keys(), (QStringList{"A", "A'", "B", "kept"}));
    QCOMPARE(byCity["A"].size(), 2);
    QCOMPARE(byCity["A"][0].seqId, QStringLiteral("3"));
    QCOMPARE(byCity["A"][1].seqId, QStringLiteral("4"));
    // A reference into the map, so use it only before the next load, which may change the map.
    const HsrDeadlineRecord &b = byCity["B"].first();
    const HsrDeadlineRecord expected = flow("2", "B");
    QCOMPARE(b.deliverNetName, expected.deliverNetName);
    QCOMPARE(b.deliverNetCode, expected.deliverNetCode);
    QCOMPARE(b.expressName, expected.expressName);
    QCOMPARE(b.deadline, expected.deadline);
    QCOMPARE(b.receiveProvince, expected.receiveProvince);
    QCOMPARE(b.receiveCity, expected.receiveCity);
    QCOMPARE(b.receiveDistrict, expected.receiveDistrict);

    // With the table gone the load cannot read anything, and the map must keep its four cities
    // instead of being emptied.
    QVERIFY(QSqlQuery(f->db->userDatabase()).exec(QStringLiteral("drop table ti_hsr_deadline")));
    f->db->loadHsrDeadlines(byCity);
    QCOMPARE(byCity.size(), 4);
}

void TestRailTables::warmZones_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("stored"); // "type|id|name", after "old-1-9" was stored

    // An entry reads name-id-type, so 冷藏-2-5 is stored as type 5, id 2, name 冷藏.
    QTest::newRow("three pieces")
        << QStringList{"冷藏-2-5", "冷冻-3-5", "常温-1-6"} << true
        << QStringList{"5|2|冷藏", "5|3|冷冻", "6|1|常温"};
    // An entry that does not split into exactly three pieces is skipped without failing the call.
    // 冷藏-2 has two and 恒温-18-25-4-5 has five, so only 冷冻 is stored.
    QTest::newRow("two and four pieces skipped")
        << QStringList{"冷藏-2", "恒温-18-25-4-5", "冷冻-3-5"} << true << QStringList{"5|3|冷冻"};
    QTest::newRow("name with a quote") << QStringList{"O'Zone-4-5"} << true
                                       << QStringList{"5|4|O'Zone"};
    QTest::newRow("empty name kept") << QStringList{"-4-5"} << true << QStringList{"5|4|"};
    // The list is not empty, so the old rows are removed even though nothing replaces them. An
    // empty list, in the next row, leaves them in place.
    QTest::newRow("nothing but skipped entries")
        << QStringList{"a", "a-b"} << true << QStringList{};
    QTest::newRow("empty list keeps the rows") << QStringList{} << true << QStringList{"9|1|old"};
    // One bad id rejects the whole list, including the valid entry before it.
    QTest::newRow("id not a number") << QStringList{"冷藏-2-5", "冷冻-x-5"} << false
                                     << QStringList{"9|1|old"};
    // Type and id together must be unique within a list. Here a repeat fails, whereas for the rail
    // rights the later record wins.
    QTest::newRow("same zone twice") << QStringList{"冷藏-2-5", "冷冻-2-5"} << false
                                     << QStringList{"9|1|old"};
}

void TestRailTables::warmZones()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, ok);
    QFETCH(QStringList, stored);

    QVERIFY(f->db->replaceWarmZones({QStringLiteral("old-1-9")}));
    QCOMPARE(f->db->replaceWarmZones(entries), ok);
    // Counts only rows whose type and id were stored as integers; one stored as text would be
    // missing from this list.
    QCOMPARE(rows(QStringLiteral("select express_type || '|' || warm_id || '|' || warm_name from "
                                 "tb_warm_zone where typeof(express_type) = 'integer' and "
                                 "typeof(warm_id) = 'integer' order by 1")),
             stored);
    // Without the type filter, so a row that the query above leaves out still shows up as a wrong
    // total.
    QCOMPARE(rows(QStringLiteral("select count(*) from tb_warm_zone")),
             QStringList{QString::number(stored.size())});
}

void TestRailTables::warmZonesByBusinessType()
{
    QVERIFY(f->db->replaceWarmZones({"冷藏-2-5", "冷冻-3-5", "常温-1-6", "恒温-4-15"}));
    QMap<int, QString> zones{{99, QStringLiteral("kept")}};
    // Type 5 must match exactly: 恒温 of type 15 stays out although its type contains a 5. Entry 99
    // was there before and is kept.
    f->db->loadWarmZones(QStringLiteral("5"), zones);
    QCOMPARE(zones, (QMap<int, QString>{{2, "冷藏"}, {3, "冷冻"}, {99, "kept"}}));

    zones.clear();
    f->db->loadWarmZones(QStringLiteral("15"), zones);
    QCOMPARE(zones, (QMap<int, QString>{{4, "恒温"}}));

    zones.clear();
    f->db->loadWarmZones(QStringLiteral("7"), zones);
    QVERIFY(zones.isEmpty());
    // The argument is compared as one value, and no row has this type. Pasted into the SQL text it
    // would select all four zones.
    f->db->loadWarmZones(QStringLiteral("5 or 1=1"), zones);
    QVERIFY(zones.isEmpty());
    // A null type finds nothing; it does not mean "all types".
    f->db->loadWarmZones(QString(), zones);
    QVERIFY(zones.isEmpty());
}

NQP_TEST_MAIN(TestRailTables)
#include "tst_railtables.moc"
