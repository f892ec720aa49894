/*
 * Puts known rows into small reference tables, calls one DatabaseOperator loader or writer, and
 * compares the result with text worked out by hand. A fresh DbFixture is opened before a test
 * function or data row and dropped after it, so the tests can run in any order. Business types
 * land in three global maps guarded by businessTypesMutex, which outlive the fixture and have to
 * be emptied between tests. Cards, settings, the version row and the password switch come back
 * through return values or out parameters instead. Two small helpers turn compact row texts into
 * inserts and maps into one-line texts.
 */
#include "support/DbTestSupport.h"

#include "database/BusinessTypes.h"

#include <QSqlQuery>
#include <QThread>

// Business types, monthly cards, system settings, the version row, shown
// announcements and the second-level password switch on real encrypted files.
class TestReferenceTables : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void businessTypeMaps_data();
    void businessTypeMaps();
    void reloadDropsRemovedTypes();
    void failedBusinessTypeQueryIsLoggedAndLeavesMapsEmpty();
    void businessTypesLoadOnAWorkerThread();
    void hmtAndOverseasTypesAddToTheMap();
    void monthlyCards();
    void sysSettingsRoundTrip_data();
    void sysSettingsRoundTrip();
    void sysSettingsMissingRowLeavesRecordUntouched();
    void failedSysSettingsInsertKeepsTheOldRow();
    void latestVersion();
    void notificationMarks();
    void secondPasswordFlag();

private:
    // "prd_id|name|is_ordering_display|isCatchOrderUse|display_id|unsupport_type"
    void insertTypes(const QStringList &rows);
    // Joins the entries as key=value with semicolons. QMap iterates in key order, so the text does
    // not depend on the order of loading: 2 then 1 still gives "1=特快;2=标快". An empty map gives an
    // empty text.
    static QString describe(const QMap<int, QString> &map);

    // Owns the operator under test and its files. cleanup releases it before the next init builds
    // another, so two fixtures do not overlap.
    std::unique_ptr<DbFixture> f;
};

void TestReferenceTables::init()
{
    // Qt Test calls init before a test function and again for each of its data rows, so each row
    // of businessTypeMaps starts with empty tables.
    f = std::make_unique<DbFixture>();
    QVERIFY(f->openSystemFiles());
    QVERIFY(f->openUser());
    // The maps are globals and keep what the previous test loaded. Without the clearing, a loader
    // that did nothing could still pass on old entries.
    QMutexLocker lock(&businessTypesMutex);
    orderBusinessTypes.clear();
    businessUnsupportedPayTypes.clear();
    grabBusinessTypes.clear();
}

void TestReferenceTables::cleanup()
{
    // Qt Test also calls this after a test function that failed, so the files are closed before
    // the next init.
    f.reset();
}

void TestReferenceTables::insertTypes(const QStringList &rows)
{
    // A failed check in this loop returns from the helper alone. The calling test goes on, already
    // marked as failed.
    for (const QString &row : rows) {
        // split keeps empty parts, so "1|特快|1|1|1|" still gives six, the last one being an empty
        // unsupport_type.
        const QStringList c = row.split(QLatin1Char('|'));
        QCOMPARE(c.size(), 6);
        // Column order: prd_id, business_name, business_en_name, cargo_type,
        // prescription_type, express_del_type, is_ordering_display,
        // is_weight_display, is_abroad, print_txt, display_id, unsupport_type,
        // is_special_zone_use, isCatchOrderUse.
        QVERIFY(f->db->insertBusinessType({c[0], c[1], QStringLiteral("en"), QStringLiteral("C1"),
                                           QStringLiteral("T1"), QStringLiteral("E1"), c[2],
                                           QStringLiteral("1"), QStringLiteral("0"),
                                           QStringLiteral("印"), c[4], c[5], QStringLiteral("0"),
                                           c[3]}));
    }
}

QString TestReferenceTables::describe(const QMap<int, QString> &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << QString::number(it.key()) + QLatin1Char('=') + it.value();
    return parts.join(QLatin1Char(';'));
}

void TestReferenceTables::businessTypeMaps_data()
{
    // A data row holds the table content and the expected describe text of the three maps after
    // loading.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("ordering");
    QTest::addColumn<QString>("unsupported");
    QTest::addColumn<QString>("grab");

    QTest::newRow("empty table") << QStringList() << QString() << QString() << QString();
    // The rows are inserted with 2 before 1. The unsupported map has an entry for type 1 too, with
    // an empty text, so it holds the same keys as the ordering map.
    QTest::newRow("offered and grabbed")
        << QStringList{QStringLiteral("2|标快|1|1|2|1,4"), QStringLiteral("1|特快|1|1|1|")}
        << QStringLiteral("1=特快;2=标快") << QStringLiteral("1=;2=1,4")
        << QStringLiteral("1=特快;2=标快");
    // is_ordering_display 0 keeps type 7 out of the ordering and unsupported maps, which come from
    // one query with that filter. The query for the grab map has no such condition, so 7 appears
    // there.
    QTest::newRow("not offered when ordering, still grabbed")
        << QStringList{QStringLiteral("7|冷运|0|1|1|3")} << QString() << QString()
        << QStringLiteral("7=冷运");
    // The flag is text that counts as a number: 0, abc and an empty text keep types 3, 4 and 5 out
    // of the grab map, while 2 lets type 6 in. A comparison with the exact text 1 would lose type
    // 6.
    QTest::newRow("catch flag zero or not a number")
        << QStringList{QStringLiteral("3|A|1|0|1|"), QStringLiteral("4|B|1|abc|2|"),
                       QStringLiteral("5|C|1||3|"), QStringLiteral("6|D|1|2|4|")}
        << QStringLiteral("3=A;4=B;5=C;6=D") << QStringLiteral("3=;4=;5=;6=")
        << QStringLiteral("6=D");
    // Rows come in display_id order: the last one read wins.
    QTest::newRow("same prd_id twice")
        << QStringList{QStringLiteral("9|后读|1|1|5|2"), QStringLiteral("9|先读|1|1|1|3")}
        << QStringLiteral("9=后读") << QStringLiteral("9=2") << QStringLiteral("9=后读");
    // The apostrophe has to pass through the insert and the read unchanged; pasted unescaped into
    // the SQL it would end the literal early.
    QTest::newRow("quote in a name") << QStringList{QStringLiteral("8|O'Neil 件|1|1|1|")}
                                     << QStringLiteral("8=O'Neil 件") << QStringLiteral("8=")
                                     << QStringLiteral("8=O'Neil 件");
}

void TestReferenceTables::businessTypeMaps()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, ordering);
    QFETCH(QString, unsupported);
    QFETCH(QString, grab);

    insertTypes(rows);
    f->db->loadBusinessTypes();
    QMutexLocker lock(&businessTypesMutex);
    QCOMPARE(describe(orderBusinessTypes), ordering);
    QCOMPARE(describe(businessUnsupportedPayTypes), unsupported);
    QCOMPARE(describe(grabBusinessTypes), grab);
}

void TestReferenceTables::reloadDropsRemovedTypes()
{
    insertTypes({QStringLiteral("1|特快|1|1|1|4"), QStringLiteral("2|标快|1|1|2|")});
    f->db->loadBusinessTypes();
    QCOMPARE(orderBusinessTypes.size(), 2);

    // The table is emptied, and not just type 1 removed, so that type 2 can be inserted again with
    // another unsupport_type.
    QVERIFY(DatabaseOperator::inTransaction(f->db->systemDatabase(), [&] {
        return QSqlQuery(f->db->systemDatabase())
            .exec(QStringLiteral("delete from express_business_table"));
    }));
    insertTypes({QStringLiteral("2|标快|1|1|2|3")});
    f->db->loadBusinessTypes();
    // Type 1 must be gone and type 2 must show 3 where it had an empty text. A loader that merely
    // added missing keys would fail all three comparisons.
    QCOMPARE(describe(orderBusinessTypes), QStringLiteral("2=标快"));
    QCOMPARE(describe(businessUnsupportedPayTypes), QStringLiteral("2=3"));
    QCOMPARE(describe(grabBusinessTypes), QStringLiteral("2=标快"));
}

void TestReferenceTables::failedBusinessTypeQueryIsLoggedAndLeavesMapsEmpty()
{
    insertTypes({QStringLiteral("1|特快|1|1|1|")});
    f->db->loadBusinessTypes();
    // Proves that the maps held entries beforehand; otherwise finding them empty after the failed
    // load would show nothing.
    QVERIFY(!orderBusinessTypes.isEmpty());

    QVERIFY(QSqlQuery(f->db->systemDatabase())
                .exec(QStringLiteral("drop table express_business_table")));
    // The capture starts before the failing load, so it sees the entries written during that call.
    LogCapture log;
    f->db->loadBusinessTypes();
    QVERIFY(orderBusinessTypes.isEmpty());
    QVERIFY(grabBusinessTypes.isEmpty());
    // The loader runs two queries, and both must be logged: a failure of the first does not stop
    // the second. The texts are compared character for character, including the tab inside "SQ\tL"
    // and the uneven spacing after the commas.
    QVERIFY(log.contains(QStringLiteral("数据库操作失败, SQ\tL[select prd_id,business_name, "
                                        "unsupport_type from express_business_table where "
                                        "is_ordering_display = '1' order by display_id;]")));
    QVERIFY(log.contains(QStringLiteral("数据库操作失败, SQ\tL[select prd_id,business_name,"
                                        "isCatchOrderUse from express_business_table where 1=1 "
                                        "order by display_id;]")));
}

void TestReferenceTables::businessTypesLoadOnAWorkerThread()
{
    // The batch import reloads the types from a pool thread.
    insertTypes({QStringLiteral("1|特快|1|1|1|"), QStringLiteral("2|标快|1|0|2|")});
    QMap<int, QString> overseas;
    QStringList cards;
    // init opened the files on the test's thread, and Qt ties a connection to the thread that
    // created it. The three readers therefore have to cope with being called from elsewhere.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        f->db->loadBusinessTypes();
        f->db->overseasBusinessTypes(overseas);
        cards = f->db->activeMonthlyCards();
    }));
    worker->start();
    // The lambda writes to locals by reference, so the thread must have ended before they are read
    // or leave scope.
    QVERIFY(worker->wait(10000));
    QMutexLocker lock(&businessTypesMutex);
    QCOMPARE(describe(orderBusinessTypes), QStringLiteral("1=特快;2=标快"));
    // Type 2 has isCatchOrderUse 0, so it is offered when ordering but is absent here.
    QCOMPARE(describe(grabBusinessTypes), QStringLiteral("1=特快"));
}

void TestReferenceTables::hmtAndOverseasTypesAddToTheMap()
{
    QSqlQuery q(f->db->systemDatabase());
    // The three rows cover the flag pairs that matter: 11 has both set, 12 is abroad only, and 13
    // has the special zone flag only.
    QVERIFY(q.exec(QStringLiteral(
        "insert into express_business_table (prd_id, business_name, is_abroad, "
        "is_special_zone_use) values (11, '港澳', '1', '1'), (12, '国际', '1', '0'), "
        "(13, '国内', '0', '1')")));

    // Entry 99 matches no row. It must survive, because these two calls add to the caller's map,
    // unlike loadBusinessTypes, which replaces the content of its maps.
    QMap<int, QString> types{{99, QStringLiteral("kept")}};
    f->db->hmtBusinessTypes(types);
    // Both flags are required here: 12 lacks the special zone flag and 13 lacks is_abroad.
    QCOMPARE(describe(types), QStringLiteral("11=港澳;99=kept"));

    types = {{99, QStringLiteral("kept")}};
    f->db->overseasBusinessTypes(types);
    // Here is_abroad alone decides, so 11 appears in this result as well as in the previous one.
    QCOMPARE(describe(types), QStringLiteral("11=港澳;12=国际;99=kept"));
}

void TestReferenceTables::monthlyCards()
{
    // With no cards the answers are an empty list and an empty text.
    QCOMPARE(f->db->activeMonthlyCards(), QStringList());
    QCOMPARE(f->db->defaultMonthlyCard(), QString());

    QSqlQuery q(f->db->userDatabase());
    QVERIFY(q.exec(QStringLiteral(
        "insert into cards_settings (monthly_card_no, monthly_card_status, is_default) values "
        "('0210000001', '1', 0), ('0210000002', '0', 0), ('0210000003', '1', 1)")));
    // The second card has status 0 and is left out.
    QCOMPARE(f->db->activeMonthlyCards(),
             (QStringList{QStringLiteral("0210000001"), QStringLiteral("0210000003")}));
    QCOMPARE(f->db->defaultMonthlyCard(), QStringLiteral("0210000003"));
}

void TestReferenceTables::sysSettingsRoundTrip_data()
{
    QTest::addColumn<QString>("proxyType");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("password");
    // The last two columns hold what must be read back. Proxy type and language pass through a
    // number on their way, so a text that is not a number returns as "0".
    QTest::addColumn<QString>("storedProxyType");
    QTest::addColumn<QString>("storedLanguage");

    QTest::newRow("own proxy, English") << "2" << "2" << "p@ss" << "2" << "2";
    QTest::newRow("empty language stores 0") << "1" << "" << "" << "1" << "0";
    QTest::newRow("proxy type not a number stores 0") << "abc" << "1" << "x" << "0" << "1";
    QTest::newRow("quotes kept as typed") << "0" << "0" << "it's \"q\"" << "0" << "0";
}

void TestReferenceTables::sysSettingsRoundTrip()
{
    QFETCH(QString, proxyType);
    QFETCH(QString, language);
    QFETCH(QString, password);
    QFETCH(QString, storedProxyType);
    QFETCH(QString, storedLanguage);

    // A first row is saved so that the second save has something to replace. The count further
    // down must then be 1, not 2.
    SysSettingsRecord first;
    first.proxy_type = QStringLiteral("1");
    QVERIFY(f->db->saveSysSettings(first));

    SysSettingsRecord record;
    record.proxy_type = proxyType;
    record.proxy_name = QStringLiteral("1");
    record.server_name = QStringLiteral("proxy.example");
    record.port_id = QStringLiteral("1080");
    // The apostrophe checks that the values are not pasted into the SQL as they stand.
    record.server_user_name = QStringLiteral("王'五");
    record.server_user_pwd = password;
    record.sys_language = language;
    QVERIFY(f->db->saveSysSettings(record));

    QCOMPARE(column(f->db->systemDatabase(), QStringLiteral("select count(*) from sys_settings_table")),
             QVariantList{1});
    SysSettingsRecord loaded;
    QVERIFY(f->db->loadSysSettings(loaded));
    QCOMPARE(loaded.proxy_type, storedProxyType);
    QCOMPARE(loaded.proxy_name, QStringLiteral("1"));
    QCOMPARE(loaded.server_name, QStringLiteral("proxy.example"));
    QCOMPARE(loaded.port_id, QStringLiteral("1080"));
    QCOMPARE(loaded.server_user_name, QStringLiteral("王'五"));
    QCOMPARE(loaded.server_user_pwd, password);
    QCOMPARE(loaded.sys_language, storedLanguage);
}

void TestReferenceTables::sysSettingsMissingRowLeavesRecordUntouched()
{
    SysSettingsRecord record;
    // Set beforehand to show that a load which finds no row returns false and does not clear the
    // fields.
    record.server_name = QStringLiteral("untouched");
    QVERIFY(!f->db->loadSysSettings(record));
    QCOMPARE(record.server_name, QStringLiteral("untouched"));
}

void TestReferenceTables::failedSysSettingsInsertKeepsTheOldRow()
{
    SysSettingsRecord old;
    old.proxy_type = QStringLiteral("2");
    old.server_name = QStringLiteral("old.host");
    old.sys_language = QStringLiteral("1");
    QVERIFY(f->db->saveSysSettings(old));

    // The trigger refuses inserts but not deletes. raise(abort) undoes just the failing statement
    // and leaves the transaction open, so if the old row was taken out first, it comes back only
    // when the save itself rolls back.
    QVERIFY(QSqlQuery(f->db->systemDatabase())
                .exec(QStringLiteral("create trigger refuse_settings before insert on "
                                     "sys_settings_table begin select raise(abort, 'refused'); end")));
    SysSettingsRecord changed = old;
    changed.server_name = QStringLiteral("new.host");
    QVERIFY(!f->db->saveSysSettings(changed));

    SysSettingsRecord loaded;
    QVERIFY(f->db->loadSysSettings(loaded));
    QCOMPARE(loaded.server_name, QStringLiteral("old.host"));
    QCOMPARE(loaded.sys_language, QStringLiteral("1"));
    // The transaction was closed: the next write goes through.
    QVERIFY(QSqlQuery(f->db->systemDatabase()).exec(QStringLiteral("drop trigger refuse_settings")));
    // The same record that was refused is now accepted, so the earlier failure came from the
    // trigger alone.
    QVERIFY(f->db->saveSysSettings(changed));
    QVERIFY(f->db->loadSysSettings(loaded));
    QCOMPARE(loaded.server_name, QStringLiteral("new.host"));
}

void TestReferenceTables::latestVersion()
{
    VersionRecord record;
    // With no version row the load reports false.
    QVERIFY(!f->db->loadLatestVersion(record));

    QSqlQuery q(f->db->systemDatabase());
    // The values are given without column names and so depend on the column order of the table.
    // The second row is both the later one and the one with last_version 1.
    QVERIFY(q.exec(QStringLiteral(
        "insert into sys_version_table values ('1.0.0', 'aa', 'old.exe', 0, 0, 't0', 'u0'), "
        "('1.2.3', '0123456789abcdef0123456789abcdef', 'NQPClient.exe', 1, 2, "
        "'2024-05-06 10:11:12', '2024-05-07 08:00:00')")));
    QVERIFY(f->db->loadLatestVersion(record));
    QCOMPARE(record.version_code, QStringLiteral("1.2.3"));
    QCOMPARE(record.file_md5, QStringLiteral("0123456789abcdef0123456789abcdef"));
    QCOMPARE(record.file_name, QStringLiteral("NQPClient.exe"));
    QCOMPARE(record.last_version, 1);
    QCOMPARE(record.update_type, 2);
    QCOMPARE(record.download_time, QStringLiteral("2024-05-06 10:11:12"));
    QCOMPARE(record.update_time, QStringLiteral("2024-05-07 08:00:00"));
}

void TestReferenceTables::notificationMarks()
{
    // The apostrophe in the id checks the quoting of both the read and the write.
    const QString id = QStringLiteral("n-1'x");
    QVERIFY(!f->db->notificationShown(id));
    QVERIFY(f->db->setNotificationShown(id, true));
    QVERIFY(f->db->notificationShown(id));
    QVERIFY(!f->db->notificationShown(QStringLiteral("n-2")));
    QVERIFY(f->db->setNotificationShown(id, false));
    QVERIFY(!f->db->notificationShown(id));
    // Marking and unmarking worked on one row: clearing the mark keeps the row, and setting it
    // again does not add another.
    QCOMPARE(column(f->db->systemDatabase(), QStringLiteral("select count(*) from sys_notification")),
             QVariantList{1});
}

void TestReferenceTables::secondPasswordFlag()
{
    // Starts as false, so the true checked below must have come from the call.
    bool flag = false;
    QVERIFY(f->db->secondPasswordFlag(flag));
    QVERIFY(flag); // no row: switched on

    QVERIFY(f->db->setSecondPasswordFlag(false));
    QVERIFY(f->db->secondPasswordFlag(flag));
    QVERIFY(!flag);
    // Saved twice in a row to show that repeating a value succeeds and does not add a second row.
    QVERIFY(f->db->setSecondPasswordFlag(true));
    QVERIFY(f->db->setSecondPasswordFlag(true));
    QVERIFY(f->db->secondPasswordFlag(flag));
    QVERIFY(flag);
    QCOMPARE(column(f->db->userDatabase(), QStringLiteral("select count(*) from tb_pw_l2_flag")),
             QVariantList{1});

    // A failed statement leaves the out value alone.
    QVERIFY(QSqlQuery(f->db->userDatabase()).exec(QStringLiteral("drop table tb_pw_l2_flag")));
    // A missing row reads as true, so starting from false tells a failed read, which changes
    // nothing, from an absent row.
    flag = false;
    QVERIFY(!f->db->secondPasswordFlag(flag));
    QVERIFY(!flag);
    QVERIFY(!f->db->setSecondPasswordFlag(true));
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included at
// the end, after the definition.
NQP_TEST_MAIN(TestReferenceTables)
#include "tst_referencetables.moc"
