/*
 * Creates real encrypted databases, bends them by hand into the shape of older or incomplete
 * installations, opens them again and checks what the opening repaired. The usual path is to open
 * the system and user files, run raw SQL in an inner block, call restart for a new operator, and
 * open the same files once more. schemaSnapshot turns a schema into lines that are compared with
 * stored text files, so a change to a table definition needs its snapshot changed as well. Missing
 * tables and triggers are back when the open call returns, while the list and delivery indexes are
 * built afterwards and announced by owedIndexesMade. Other tests cover files with a wrong or
 * missing key and the rules the tables enforce by themselves.
 */
#include "support/DbTestSupport.h"

#include "common/JsonConfig.h"
#include "database/OrderWaybillOperator.h"
#include "database/UnsettledChildAdds.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QDir>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

// The schemas of SysConfig.db, UserConfig.db and a user's file, compared
// with snapshots written from the table definitions; their upgrade and
// completion; the constraints and triggers they carry.
class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void newFilesMatchSnapshots();
    void orderTablesShareTheirColumns();
    void newUserFileContent();
    void filesAreEncrypted();
    void wrongKeyDoesNotOpenOrTouchTheFile();
    void noKeyOpensAndCreatesNoFile_data();
    void noKeyOpensAndCreatesNoFile();
    void upgradeAddsMissingTablesAndKeepsRows();
    void upgradeAddsTheDeliveryIndexes();
    void upgradeAddsTheListIndexes_data();
    void upgradeAddsTheListIndexes();
    void partialSchemaIsCompleted();
    void failedSchemaStatementIsLogged();
    void openingTwiceChangesNothing();
    void defaultTriggersKeepOneDefault_data();
    void defaultTriggersKeepOneDefault();
    void addressTriggersAndIndexes();
    void constraintsAndDefaults();
};

void TestSchema::newFilesMatchSnapshots()
{
    DbFixture f;
    QVERIFY(QDir(f.app.path()).exists());
    QVERIFY(f.openSystemFiles());
    // The data folder must be there once the system files are open, before a user file is created.
    QVERIFY(QDir(f.app.file(QStringLiteral("data"))).exists());
    QVERIFY(f.openUser());
    // The system, user configuration and user schemas have separate snapshots, so a failed
    // comparison points to the file that changed.
    QCOMPARE(schemaSnapshot(f.db->systemDatabase()), snapshotFile(QStringLiteral("schema_sysconfig.txt")));
    QCOMPARE(schemaSnapshot(f.db->userConfigDatabase()),
             snapshotFile(QStringLiteral("schema_userconfig.txt")));
    QCOMPARE(schemaSnapshot(f.db->userDatabase()), snapshotFile(QStringLiteral("schema_user.txt")));
    // The system tables start empty.
    for (const QString &table : f.db->systemDatabase().tables(QSql::Tables))
        QCOMPARE(column(f.db->systemDatabase(), QStringLiteral("select count(*) from ") + table).value(0).toInt(), 0);
}

void TestSchema::orderTablesShareTheirColumns()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    const QSqlDatabase db = f.db->userDatabase();
    // The list is in declaration order, so the comparisons below also fail when a column merely
    // moves.
    const QStringList columns = columnNames(db, QStringLiteral("order_waybill"));
    // The count and the three fixed positions pin the layout itself. Comparing the tables with one
    // another would not notice a change made to all of them alike.
    QCOMPARE(columns.size(), 147);
    QCOMPARE(columns.first(), QStringLiteral("select_status"));
    QCOMPARE(columns.at(63), QStringLiteral("pay_method"));
    QCOMPARE(columns.last(), QStringLiteral("operation_status"));
    for (const QString &table : {QStringLiteral("scan_order_waybill"), QStringLiteral("tb_child_print"),
                                 QStringLiteral("grab_order_waybill")}) {
        QCOMPARE(columnNames(db, table), columns);
        // Same declared types, defaults and keys as well.
        QSqlQuery a(db), b(db);
        // The two cursors step side by side. The names were already compared, so both tables have
        // the same number of columns and the cursors end together.
        QVERIFY(a.exec(QStringLiteral("pragma table_info(order_waybill)")));
        QVERIFY(b.exec(QStringLiteral("pragma table_info(%1)").arg(table)));
        while (a.next()) {
            QVERIFY(b.next());
            // table_info returns six fields for a column: position, name, type, not-null flag,
            // default and place in the primary key.
            for (int i = 0; i < 6; ++i)
                QCOMPARE(b.value(i).toString(), a.value(i).toString());
        }
    }
    // The writer fills every column but seq_id, item_price_currency,
    // express_flow_code and operation_status.
    QStringList unwritten = columns;
    // removeOne fails for a name the table lacks and also for one listed twice, so both kinds of
    // mistake in insertColumns are caught here.
    for (const QString &c : OrderWaybillOperator::insertColumns())
        QVERIFY2(unwritten.removeOne(c), qPrintable(c));
    // What is left keeps the table order. A new column that the writer does not fill shows up here
    // as an extra name.
    QCOMPARE(unwritten, (QStringList{QStringLiteral("seq_id"), QStringLiteral("item_price_currency"),
                                     QStringLiteral("express_flow_code"),
                                     QStringLiteral("operation_status")}));
    // "and" binds tighter than "or", so the sqlite% filter applies to the tb_child_print half
    // alone. The leading % lets one pattern match order_waybill and its scan and grab variants.
    // Names sort by bytes, which puts the capital W of Waybill_index first.
    QCOMPARE(column(db, QStringLiteral("select name from sqlite_master where type='index' and "
                                       "tbl_name like '%order_waybill' or tbl_name='tb_child_print' "
                                       "and type='index' and name not like 'sqlite%' order by name")),
             (QVariantList{QStringLiteral("Waybill_index"),
                           QStringLiteral("grab_order_waybill_pages"),
                           QStringLiteral("order_waybill_counters"),
                           QStringLiteral("order_waybill_pages"),
                           QStringLiteral("order_waybill_server_key"),
                           QStringLiteral("order_waybill_waybill"),
                           QStringLiteral("scan_order_waybill_status"),
                           QStringLiteral("scan_order_waybill_waybill"),
                           QStringLiteral("tb_child_print_key"),
                           QStringLiteral("waybill_unique")}));
}

void TestSchema::newUserFileContent()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    // A new file already holds one sync-time row with an empty text, so there is a row to update
    // from the start.
    QCOMPARE(column(f.db->userDatabase(), QStringLiteral("select last_time from user_address_sync_time")),
             QVariantList{QStringLiteral("")});
    QCOMPARE(f.db->userName(), QStringLiteral("tester"));
    QVERIFY(QFile::exists(DatabaseOperator::userDatabasePath(QStringLiteral("tester"))));
    // The file name is derived from the user name, and the same name must give the same file.
    // Changing the derivation would make existing users start with an empty file.
    QVERIFY(DatabaseOperator::userDatabasePath(QStringLiteral("tester"))
                .endsWith(QStringLiteral("/data/f5d1278e8109edd94e1e4197e04873b9.db")));
}

void TestSchema::filesAreEncrypted()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    // The operator is released first so that the files are closed before their bytes are examined.
    f.db.reset();
    QVERIFY(fileLooksEncrypted(f.app.file(QStringLiteral("SysConfig.db"))));
    QVERIFY(fileLooksEncrypted(f.app.file(QStringLiteral("UserConfig.db"))));
    QVERIFY(fileLooksEncrypted(DatabaseOperator::userDatabasePath(QStringLiteral("tester"))));
    // Readable again with the key.
    f.restart();
    // Opening again through a new operator shows that the unreadable bytes are a usable database,
    // not damage.
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.db->openUserDatabase(QStringLiteral("tester")));
    QCOMPARE(schemaSnapshot(f.db->userDatabase()), snapshotFile(QStringLiteral("schema_user.txt")));
}

void TestSchema::wrongKeyDoesNotOpenOrTouchTheFile()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    f.db.reset();
    const QString path = f.app.file(QStringLiteral("SysConfig.db"));
    // Read after the operator was released, so a late write on closing cannot be mistaken for a
    // change made by the wrong key.
    const QByteArray before = databaseFileBytes(path);

    // The key comes from the configuration, so the file must be written before restart builds the
    // operator that uses it.
    QVERIFY(!writeTestConfig(f.app.path(), QJsonObject{{"database", QJsonObject{{"key", "another"}}}})
                 .isEmpty());
    f.restart();
    QCOMPARE(f.db->databaseKey(), QStringLiteral("another"));
    QVERIFY(!f.db->openSystemDatabase());
    QVERIFY(!f.db->systemDatabase().isOpen());
    // A failed open must leave the bytes as they were. Creating the schema or replacing the
    // unreadable file would destroy the user's data.
    QCOMPARE(databaseFileBytes(path), before);

    // Writes the usual test configuration again. The same file then opens, which proves it intact
    // and the earlier refusal due to the key.
    QVERIFY(!writeTestConfig(f.app.path()).isEmpty());
    f.restart();
    QCOMPARE(f.db->databaseKey(), QStringLiteral("tqz947"));
    QVERIFY(f.db->openSystemDatabase());
}

void TestSchema::noKeyOpensAndCreatesNoFile_data()
{
    QTest::addColumn<QJsonObject>("database"); // overrides of the "database" section
    // Set for the first row alone: the configuration object is blanked instead of being written
    // with an override.
    QTest::addColumn<bool>("noConfiguration");
    QTest::newRow("no configuration") << QJsonObject() << true;
    QTest::newRow("empty key") << QJsonObject{{"key", ""}} << false;
    // A number in place of a text is treated as a missing key and is not converted to "5".
    QTest::newRow("key not a text") << QJsonObject{{"key", 5}} << false;
    // The database key is present in this row, yet opening must still be refused: both keys are
    // required.
    QTest::newRow("no password cipher key") << QJsonObject{{"password_cipher_key", ""}} << false;
}

void TestSchema::noKeyOpensAndCreatesNoFile()
{
    QFETCH(QJsonObject, database);
    QFETCH(bool, noConfiguration);
    // A bare application folder is used in place of DbFixture because each opening here is
    // expected to fail.
    TestAppDir app;
    // The configuration object is shared by the whole process. That is why it is blanked again at
    // the end of the test, so that later tests do not inherit this row's settings.
    if (noConfiguration)
        *JsonConfig::instance() = JsonConfig();
    else
        QVERIFY(!writeTestConfig(app.path(), QJsonObject{{"database", database}}).isEmpty());
    // Listed after the configuration was written, so that file appears in both lists and does not
    // count as a difference.
    const QStringList before = QDir(app.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    LogCapture log;
    {
        // The operator lives in its own block, so anything it might write while being destroyed is
        // also covered by the folder comparison.
        DatabaseOperator db;
        QVERIFY(!db.openSystemDatabase());
        QVERIFY(!db.openUserConfigDatabase());
        // ensureSystemDatabaseOpen is tried too, since it is another way to an open file and must
        // not get round the key check.
        QVERIFY(!db.ensureSystemDatabaseOpen());
        QVERIFY(!db.openUserDatabase(QStringLiteral("tester")));
        QVERIFY(!db.systemDatabase().isOpen());
        QVERIFY(!db.userConfigDatabase().isOpen());
    }
    // Nothing was created, not even the data folder.
    QCOMPARE(QDir(app.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    bool reported = false;
    // One entry has to contain both the level and the message; finding them in two separate
    // entries does not count. The loop still visits the rest, because the check for keys applies
    // to each entry.
    for (const QString &entry : log.entries()) {
        reported = reported
                   || (entry.contains(QStringLiteral("错误"))
                       && entry.contains(QStringLiteral("数据库密钥未配置，请检查 config.json 的 database 设置")));
        // The key that is set is never written out.
        QVERIFY2(!entry.contains(QStringLiteral("tqz947")) && !entry.contains(QStringLiteral("QZV-MOTHRA")),
                 qPrintable(entry));
    }
    QVERIFY(reported);
    *JsonConfig::instance() = JsonConfig();
}

void TestSchema::upgradeAddsMissingTablesAndKeepsRows()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    // Make the file of an installation from before the grab, weighing, cloud
    // template and identity picture tables, and from before the gateway's
    // times of a child add were kept, holding some rows (a child add still
    // unsettled among them).
    {
    // The block ends these copies before restart. Qt cannot remove a connection properly while
    // copies or queries of it are alive.
    const QSqlDatabase db = f.db->userDatabase();
    QSqlQuery q(db);
    // Dropping a table drops its indexes with it, so waybill_unique disappears together with
    // grab_order_waybill.
    for (const QString &table : {QStringLiteral("grab_order_waybill"), QStringLiteral("tb_weight_bussiness"),
                                 QStringLiteral("tb_weight_data_review"), QStringLiteral("tb_weight_volume"),
                                 QStringLiteral("tb_cloud_print_template"),
                                 QStringLiteral("tb_id_picture_upload"),
                                 QStringLiteral("child_add_gateway_time")})
        QVERIFY2(q.exec(QStringLiteral("drop table ") + table), qPrintable(q.lastError().text()));
    // This row has no partner in child_add_gateway_time, which was just dropped. That is the state
    // in which an old installation would leave it.
    QVERIFY(q.exec(QStringLiteral("insert into child_add_unsettled (mother, parcel_count, sent_at, "
                                  "before_children) values ('KX100', 2, 1765503005000, "
                                  "'[\"KX101\"]')")));
    // One number is NULL so that the comparison after the upgrade also shows that NULL did not
    // turn into an empty text.
    QVERIFY(q.exec(QStringLiteral("insert into order_waybill (order_id, waybill_no, order_status) "
                                  "values ('A1', 'KX1', 1), ('A2', NULL, 0)")));
    QVERIFY(q.exec(QStringLiteral("insert into user_address (street_info, addresser_name, phone, "
                                  "address_type) values ('路1号', '王五', '123', 0)")));
    QVERIFY(q.exec(QStringLiteral("update user_address_sync_time set last_time = '2024-01-01'")));
    // Older installations cleared the default of both address kinds at once.
    QVERIFY(q.exec(QStringLiteral("drop trigger address_book_default_trg")));
    // The old rule has the current trigger's name but another body. An upgrade that looked only
    // for missing names would leave it in place.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER address_book_default_trg BEFORE UPDATE OF is_default ON "
                                  "user_address FOR EACH ROW WHEN new.is_default = 1 BEGIN UPDATE "
                                  "user_address SET is_default = 0;END;")));
    // Ends the last statement so that it holds nothing open while the schema is read.
    q.finish();
    // Confirms that the file really has the old shape; otherwise the upgrade below might have
    // nothing to do.
    QVERIFY(!schemaSnapshot(db).contains(QStringLiteral("index|waybill_unique|grab_order_waybill")));
    }

    f.restart();
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.db->openUserDatabase(QStringLiteral("tester")));
    const QSqlDatabase upgraded = f.db->userDatabase();
    // Equality with the snapshot of a new file means that an upgraded file cannot be told from a
    // new one by its schema.
    QCOMPARE(schemaSnapshot(upgraded), snapshotFile(QStringLiteral("schema_user.txt")));
    QCOMPARE(column(upgraded, QStringLiteral("select order_id || '/' || ifnull(waybill_no, 'null') "
                                             "from order_waybill order by seq_id")),
             (QVariantList{QStringLiteral("A1/KX1"), QStringLiteral("A2/null")}));
    QCOMPARE(column(upgraded, QStringLiteral("select addresser_name from user_address")),
             QVariantList{QStringLiteral("王五")});
    // The stored time must survive: putting the starting row in again would bring back an empty
    // text.
    QCOMPARE(column(upgraded, QStringLiteral("select last_time from user_address_sync_time")),
             QVariantList{QStringLiteral("2024-01-01")});
    // The old add is read as before, without the gateway's times; a new
    // record keeps them beside it.
    QList<UnsettledChildAdd> adds = UnsettledChildAdds::load(upgraded);
    QCOMPARE(adds.size(), 1);
    QCOMPARE(adds.first().mother, QStringLiteral("KX100"));
    QCOMPARE(adds.first().before, QStringList{QStringLiteral("KX101")});
    // Times without a stored row are read as invalid QDateTime values, not as the epoch.
    QVERIFY(!adds.first().gatewayAt.isValid() && !adds.first().listFrom.isValid());
    // A copy under another mother number, so the write adds a second record beside the old one.
    UnsettledChildAdd next = adds.first();
    next.mother = QStringLiteral("KX200");
    next.listFrom = QDateTime::fromMSecsSinceEpoch(1765000000000);
    next.listTo = QDateTime::fromMSecsSinceEpoch(1765600000000);
    next.gatewayAt = QDateTime::fromMSecsSinceEpoch(1765500000000);
    QVERIFY(UnsettledChildAdds::write(upgraded, {next}));
    // The list of numbers restricts the load: two records exist by now, and one comes back.
    adds = UnsettledChildAdds::load(upgraded, {QStringLiteral("KX200")});
    QCOMPARE(adds.size(), 1);
    // The times are compared in milliseconds, so rounding on the way would be noticed.
    QCOMPARE(adds.first().gatewayAt.toMSecsSinceEpoch(), Q_INT64_C(1765500000000));
    QCOMPARE(adds.first().listTo.toMSecsSinceEpoch(), Q_INT64_C(1765600000000));

    // The old default rule was replaced: a receiver's default leaves the sender's alone.
    QSqlQuery q(upgraded);
    // Row 1 is the older sender address (address_type 0) and this is a receiver (1).
    QVERIFY(q.exec(QStringLiteral("insert into user_address (street_info, addresser_name, phone, "
                                  "address_type) values ('路2号', '赵六', '456', 1)")));
    QVERIFY(q.exec(QStringLiteral("update user_address set is_default = 1 where address_type = 0")));
    QVERIFY(q.exec(QStringLiteral("update user_address set is_default = 1 where address_type = 1")));
    // With the old trigger the second update would first have cleared row 1 and left 0 and 1.
    QCOMPARE(column(upgraded, QStringLiteral("select is_default from user_address order by seq_id")),
             (QVariantList{1, 1}));
}

// A file from before the delivery page's indexes opens without them and
// gains them off the window's thread, with their columns, and keeps its
// orders; the counters then read the counters' index alone.
void TestSchema::upgradeAddsTheDeliveryIndexes()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    {
        // The query lives in its own block so that it is gone before restart closes the
        // connection.
        QSqlQuery q(f.db->userDatabase());
        QVERIFY(q.exec(QStringLiteral("drop index order_waybill_counters")));
        QVERIFY(q.exec(QStringLiteral("drop index order_waybill_pages")));
        // The two orders are chosen for the counters below: A1 is submitted and printed with 3
        // parcels, A2 is unsubmitted and unprinted with 1.
        QVERIFY(q.exec(QStringLiteral(
            "insert into order_waybill (order_id, waybill_no, order_status, print_status, "
            "parcel_quantity, create_time) values ('A1', 'KX1', 1, 2, 3, '2026-12-01 10:00:00'), "
            "('A2', NULL, 0, 0, 1, '2026-12-02 10:00:00')")));
    }
    f.restart();
    QVERIFY(f.openSystemFiles());
    // The spy is attached after restart, which creates a new operator, and before the opening that
    // starts the index work, so the signal cannot be missed.
    QSignalSpy made(f.db.get(), &DatabaseOperator::owedIndexesMade);
    QVERIFY(f.db->openUserDatabase(QStringLiteral("tester")));
    // Opening has returned with both dropped indexes still owed, so the user does not wait for
    // them.
    QCOMPARE(f.db->owedIndexCount(), 2);
    // wait runs the event loop, which lets a signal from the other thread arrive. It gives up
    // after 30 seconds.
    QVERIFY(made.wait(30000));
    const QSqlDatabase db = f.db->userDatabase();
    const auto indexColumns = [&db](const QString &index) {
        QStringList names;
        QSqlQuery q(db);
        // index_info returns the rank in the index, the column's position in the table and its
        // name; the name is field 2.
        q.exec(QStringLiteral("pragma index_info(%1)").arg(index));
        while (q.next())
            names << q.value(2).toString();
        return names;
    };
    // The first three columns match the grouping of the counter query, so its rows come already
    // grouped. parcel_quantity is included so that the sum needs no look into the table.
    QCOMPARE(indexColumns(QStringLiteral("order_waybill_counters")),
             (QStringList{"order_status", "print_status", "select_status", "parcel_quantity"}));
    QCOMPARE(indexColumns(QStringLiteral("order_waybill_pages")),
             (QStringList{"order_status", "create_time", "print_status"}));
    QCOMPARE(column(db, QStringLiteral("select order_id from order_waybill order by seq_id")),
             (QVariantList{QStringLiteral("A1"), QStringLiteral("A2")}));
    DatabaseOperator::OrderCounters counters;
    QVERIFY(f.db->orderCounters(counters));
    // Two orders in total: A2 with status 0 is the unsubmitted one and A1 the printed one. The
    // printed pieces are A1's 3 parcels, without A2's 1.
    QCOMPARE(counters.total, 2);
    QCOMPARE(counters.unsubmitted, 1);
    QCOMPARE(counters.printed, 1);
    QCOMPARE(counters.printedPieces, 3);
    QSqlQuery plan(db);
    QVERIFY(plan.exec(QStringLiteral("explain query plan select count(*), sum(parcel_quantity) "
                                     "from order_waybill group by order_status, print_status, "
                                     "select_status")));
    QVERIFY(plan.next());
    // Field 3 holds the description of a plan step. The wording belongs to SQLite and may differ
    // after a change of the library. COVERING means that the table itself is not read.
    QCOMPARE(
        plan.value(3).toString(),
        QStringLiteral("SCAN TABLE order_waybill USING COVERING INDEX order_waybill_counters"));
    QVERIFY(!plan.next()); // and no sort
}

// A file from before the indexes of the monitoring result, the scan-print
// list and the grabbed orders gains them after it opened, and their page
// queries then read the index instead of scanning and sorting the table.
void TestSchema::upgradeAddsTheListIndexes_data()
{
    // A data row names the index to drop, the columns it must have again in this order, and a
    // query that has to use it.
    QTest::addColumn<QString>("index");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("query");
    // Reading the index backwards gives the newest rows first, so even an offset of 45000 needs no
    // sort of the table.
    QTest::newRow("monitoring result page")
        << "logistics_monitor_commit_time" << QStringList{"commit_time"}
        << "select * from logistics_monitor where 1=1 ORDER BY commit_time DESC limit 50 "
           "offset 45000";
    // Grouping by the indexed column lets equal numbers arrive side by side, so no temporary table
    // is needed for the counts.
    QTest::newRow("scanned number")
        << "scan_order_waybill_waybill" << QStringList{"waybill_no"}
        << "select waybill_no, count(), seq_id from scan_order_waybill where waybill_no in "
           "('KX1', 'KX2') group by waybill_no";
    // The column compared for equality comes first and the range on print_status second. The other
    // way round, the range would keep select_status from narrowing the search.
    QTest::newRow("checked and printed")
        << "scan_order_waybill_status"
        << QStringList{"select_status", "print_status", "order_status"}
        << "select seq_id from scan_order_waybill where select_status = 1 and print_status > 0";
    // The rows a search's records replace and those whose print state is
    // kept, by number and by server key; 补打子单's rows by server key; the
    // followed orders of a table, by number and by row.
    QTest::newRow("order by number")
        << "order_waybill_waybill" << QStringList{"waybill_no"}
        << "update order_waybill set print_status = 1 where waybill_no = 'KX1' and "
           "order_status > 0";
    QTest::newRow("order by server key")
        << "order_waybill_server_key" << QStringList{"ser_seq_id"}
        << "select seq_id from order_waybill where ser_seq_id = '9001'";
    QTest::newRow("child waybill by server key")
        << "tb_child_print_key" << QStringList{"ser_seq_id"}
        << "delete from tb_child_print where ser_seq_id = 'M1'";
    // Two equalities and then the range: seq_id stands last because it is compared with less than
    // zero.
    QTest::newRow("followed by number")
        << "print_job_watch_number" << QStringList{"table_name", "waybill_no", "seq_id"}
        << "select 1 from print_job_watch where table_name = 'tb_child_print' and seq_id < 0 "
           "and waybill_no = 'KX1'";
    // The same table serves a second kind of search, by row number. It needs its own index because
    // waybill_no stands before seq_id in the other one.
    QTest::newRow("followed by row")
        << "print_job_watch_row" << QStringList{"table_name", "seq_id"}
        << "select 1 from print_job_watch where table_name = 'tb_child_print' and seq_id >= 0 "
           "and seq_id = 5";
    // With order_status fixed, the rows within the index are already ordered by create_time, so
    // the page is read without sorting.
    QTest::newRow("grabbed orders by status")
        << "grab_order_waybill_pages" << QStringList{"order_status", "create_time"}
        << "select * from grab_order_waybill where order_status = 1 ORDER BY create_time DESC "
           "limit 20 offset 0";
}

void TestSchema::upgradeAddsTheListIndexes()
{
    QFETCH(QString, index);
    QFETCH(QStringList, columns);
    QFETCH(QString, query);
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    {
        QSqlQuery q(f.db->userDatabase());
        // One index is dropped per data row, which is why exactly one is owed after opening.
        QVERIFY(q.exec(QStringLiteral("drop index ") + index));
        // These rows go in whichever index is being tested. They show that building an index
        // leaves stored data in place.
        QVERIFY(q.exec(QStringLiteral(
            "insert into logistics_monitor (waybill_no, commit_time, waybill_status) values "
            "('KX5100000000001', '2026-12-01 10:00:00', '运输中'), "
            "('KX5100000000002', '2026-12-02 10:00:00', '已签收')")));
    }
    f.restart();
    QVERIFY(f.openSystemFiles());
    // Attached before the user file is opened, for the signal may come soon after.
    QSignalSpy made(f.db.get(), &DatabaseOperator::owedIndexesMade);
    QVERIFY(f.db->openUserDatabase(QStringLiteral("tester")));
    QCOMPARE(f.db->owedIndexCount(), 1);
    QVERIFY(made.wait(30000));
    const QSqlDatabase db = f.db->userDatabase();
    QStringList names;
    QSqlQuery info(db);
    QVERIFY(info.exec(QStringLiteral("pragma index_info(%1)").arg(index)));
    while (info.next())
        names << info.value(2).toString();
    // The order counts as well as the names, since it decides which searches the index can serve.
    QCOMPARE(names, columns);
    QCOMPARE(column(db, QStringLiteral("select waybill_no from logistics_monitor order by "
                                       "commit_time desc")),
             (QVariantList{QStringLiteral("KX5100000000002"), QStringLiteral("KX5100000000001")}));
    QSqlQuery plan(db);
    QVERIFY(plan.exec(QStringLiteral("explain query plan ") + query));
    QStringList steps;
    while (plan.next())
        steps << plan.value(3).toString();
    const QString text = steps.join(QStringLiteral("; "));
    // The word INDEX and the space before the name keep order_waybill_waybill from being found
    // inside scan_order_waybill_waybill. The match accepts a plain index as well as a covering
    // one.
    QVERIFY2(text.contains(QStringLiteral("INDEX ") + index), qPrintable(text));
    // TEMP B-TREE is SQLite's wording for a sort or grouping done outside an index, which these
    // indexes are there to avoid.
    QVERIFY2(!text.contains(QStringLiteral("TEMP B-TREE")), qPrintable(text));
}

void TestSchema::partialSchemaIsCompleted()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    {
        // The losses are of different kinds: a plain table, a table with a starting row, a
        // trigger, an index, and a table of the system file. Opening must look at the objects one
        // by one and not just check whether a schema exists.
        QSqlQuery q(f.db->userDatabase());
        QVERIFY(q.exec(QStringLiteral("drop table tb_logs")));
        QVERIFY(q.exec(QStringLiteral("drop table user_address_sync_time")));
        QVERIFY(q.exec(QStringLiteral("drop trigger insert_default")));
        QVERIFY(q.exec(QStringLiteral("drop index Waybill_index")));
        QSqlQuery s(f.db->systemDatabase());
        QVERIFY(s.exec(QStringLiteral("drop table print_check_table")));
    }
    f.restart();
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.db->openUserDatabase(QStringLiteral("tester")));
    // Each file is completed by its own opening call, so both are compared.
    QCOMPARE(schemaSnapshot(f.db->systemDatabase()), snapshotFile(QStringLiteral("schema_sysconfig.txt")));
    QCOMPARE(schemaSnapshot(f.db->userDatabase()), snapshotFile(QStringLiteral("schema_user.txt")));
    // A re-created sync-time table gets its one row again.
    QCOMPARE(column(f.db->userDatabase(), QStringLiteral("select last_time from user_address_sync_time")),
             QVariantList{QStringLiteral("")});
}

// A file whose grabbed orders hold one waybill number twice cannot gain the
// unique index: the failure is logged with the driver's error and in the
// schema's own form, and the rows stay.
void TestSchema::failedSchemaStatementIsLogged()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    {
        QSqlQuery q(f.db->userDatabase());
        // The index has to go first, because it would refuse the second insert of the same number.
        QVERIFY(q.exec(QStringLiteral("drop index waybill_unique")));
        QVERIFY(q.exec(QStringLiteral("insert into grab_order_waybill (waybill_no) values ('KX1')")));
        QVERIFY(q.exec(QStringLiteral("insert into grab_order_waybill (waybill_no) values ('KX1')")));
    }
    f.restart();
    QVERIFY(f.openSystemFiles());
    // The run of spaces is part of the expected text: the log shows the statement exactly as the
    // schema holds it. Reformatting the definition changes this text as well.
    const QString statement = QStringLiteral(
        "CREATE UNIQUE INDEX waybill_unique ON grab_order_waybill (                waybill_no            );");
    // Started after the system files are open and just before the user file, so it covers the
    // failing statement.
    LogCapture log;
    f.db->openUserDatabase(QStringLiteral("tester"));
    const QStringList entries = log.entries();
    // The same failure is logged in two forms. This one carries the driver's message after the
    // statement, so the entry itself is kept to look into it.
    const auto withError = std::find_if(entries.cbegin(), entries.cend(), [&](const QString &entry) {
        return entry.contains(QStringLiteral("数据库操作失败， SQL[") + statement + QStringLiteral("], 错误信息："));
    });
    QVERIFY2(withError != entries.cend(), qPrintable(entries.join(QLatin1Char('\n'))));
    // Case is ignored because the wording comes from the SQLite library.
    QVERIFY(withError->contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive));
    // The second form has to end right after the closing bracket, so the entry with the error
    // message cannot satisfy it.
    QVERIFY(std::any_of(entries.cbegin(), entries.cend(), [&](const QString &entry) {
        return entry.endsWith(QStringLiteral("数据库操作失败, SQ\tL[") + statement + QLatin1Char(']'));
    }));
    // A separate connection under its own name reads the rows directly, without depending on the
    // state in which the operator left the file.
    QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    {
        file.setDatabaseName(DatabaseOperator::userDatabasePath(QStringLiteral("tester")));
        QVERIFY(file.open());
        // SQLCipher needs the key after opening and before the first read; without it the query
        // would find no valid database.
        QVERIFY(sqlCipherSetKey(file, f.db->databaseKey()));
        // Both rows with the same number must still be there: duplicates are not removed to make
        // the index fit.
        QCOMPARE(column(file, QStringLiteral("select count(*) from grab_order_waybill")), QVariantList{2});
        file.close();
    }
    // The handle is emptied before removeDatabase, because Qt warns about a connection still in
    // use while a copy of it exists.
    file = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

void TestSchema::openingTwiceChangesNothing()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    const QStringList first = schemaSnapshot(f.db->userDatabase());
    // The operator is not restarted, so these calls meet files that are already open.
    QVERIFY(f.db->openUserDatabase(QStringLiteral("tester")));
    QVERIFY(f.db->openSystemDatabase());
    QVERIFY(f.db->openUserConfigDatabase());
    QCOMPARE(schemaSnapshot(f.db->userDatabase()), first);
    // The starting row of the sync-time table must not be added a second time.
    QCOMPARE(column(f.db->userDatabase(), QStringLiteral("select count(*) from user_address_sync_time")),
             QVariantList{1});
    QCOMPARE(schemaSnapshot(f.db->systemDatabase()), snapshotFile(QStringLiteral("schema_sysconfig.txt")));
}

void TestSchema::defaultTriggersKeepOneDefault_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insertRow"); // %1: a distinct number, %2: is_default
    // The two result columns list the rowids that hold the default, first after three default rows
    // went in, then after row 1 was made the default again.
    QTest::addColumn<QVariantList>("afterInserts");
    QTest::addColumn<QVariantList>("afterUpdate");
    // Addresses keep one default per kind: rows 1 and 3 are receivers, row 2 a
    // sender (address_type = n % 2), so the sender's default survives.
    QTest::newRow("user_address")
        << QStringLiteral("user_address")
        << QStringLiteral("insert into user_address (street_info, addresser_name, phone, address_type, "
                          "is_default) values ('s%1', 'n', 'p', %1 %2, %3)")
        << QVariantList{2, 3} << QVariantList{1, 2};
    // This table has no kinds, so the newest default is the single one: row 3 after the inserts,
    // row 1 after the update.
    QTest::newRow("order_import_template")
        << QStringLiteral("order_import_template")
        << QStringLiteral("insert into order_import_template (template_name, is_default) values ('t%1' %2, %3)")
        << QVariantList{3} << QVariantList{1};
    QTest::newRow("order_print_template")
        << QStringLiteral("order_print_template")
        << QStringLiteral("insert into order_print_template (template_name, is_default) values ('t%1' %2, %3)")
        << QVariantList{3} << QVariantList{1};
    QTest::newRow("cards_settings")
        << QStringLiteral("cards_settings")
        << QStringLiteral("insert into cards_settings (monthly_card_no, is_default) values ('c%1' %2, %3)")
        << QVariantList{3} << QVariantList{1};
}

void TestSchema::defaultTriggersKeepOneDefault()
{
    QFETCH(QString, table);
    QFETCH(QString, insertRow);
    QFETCH(QVariantList, afterInserts);
    QFETCH(QVariantList, afterUpdate);
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    const QSqlDatabase db = f.db->userDatabase();
    QSqlQuery q(db);
    // Fills the second placeholder, so that an address row gets "1 % 2" as its kind; the other
    // tables get nothing there. The space is needed: arg would take "%2" for a placeholder and put
    // the default flag into it.
    const QString modulo = table == QLatin1String("user_address") ? QStringLiteral("% 2") : QString();
    // rowid works for tables with differently named keys, so one query serves all four.
    const QString defaults = QStringLiteral("select rowid from %1 where is_default = 1 order by rowid").arg(table);
    // The inserts all ask for the default, so the insert trigger has to act from the second row
    // on.
    for (int i = 1; i <= 3; ++i)
        QVERIFY2(q.exec(insertRow.arg(i).arg(modulo).arg(1)), qPrintable(q.lastError().text()));
    QCOMPARE(column(db, defaults), afterInserts);
    // Row 1 lost the default during the inserts. The update trigger is a separate rule and is
    // tested apart from the insert one.
    QVERIFY(q.exec(QStringLiteral("update %1 set is_default = 1 where rowid = 1").arg(table)));
    QCOMPARE(column(db, defaults), afterUpdate);
    // A row that is not the default leaves the defaults alone.
    QVERIFY(q.exec(insertRow.arg(4).arg(modulo).arg(0)));
    QCOMPARE(column(db, defaults), afterUpdate);
}

void TestSchema::addressTriggersAndIndexes()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    const QSqlDatabase db = f.db->userDatabase();
    QSqlQuery q(db);
    // The first row has a server id, the second a NULL one and the third an empty one. The streets
    // differ because the remaining fields are the same and would clash otherwise.
    QVERIFY(q.exec(QStringLiteral(
        "insert into user_address (user_id, street_info, addresser_name, phone, address_type, operate_type) "
        "values ('srv1', 'a', 'n', 'p', 0, 0), (NULL, 'b', 'n', 'p', 0, 1), ('', 'c', 'n', 'p', 0, 0)")));
    // Changing any row to 2 makes every row without a server id new (1).
    QVERIFY(q.exec(QStringLiteral("update user_address set operate_type = 2 where user_id = 'srv1'")));
    // The third row went from 0 to 1, so an empty id counts as missing just like NULL. The first
    // row keeps its 2 because it has an id.
    QCOMPARE(column(db, QStringLiteral("select operate_type from user_address order by seq_id")),
             (QVariantList{2, 1, 1}));
    // Same street, contact, phone and kind: refused; another kind: accepted.
    QVERIFY(!q.exec(QStringLiteral("insert into user_address (street_info, addresser_name, phone, "
                                   "address_type) values ('a', 'n', 'p', 0)")));
    QVERIFY(q.exec(QStringLiteral("insert into user_address (street_info, addresser_name, phone, "
                                  "address_type) values ('a', 'n', 'p', 1)")));
}

void TestSchema::constraintsAndDefaults()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    const QSqlDatabase user = f.db->userDatabase();
    const QSqlDatabase sys = f.db->systemDatabase();
    QSqlQuery u(user), s(sys);

    QVERIFY(u.exec(QStringLiteral("insert into order_print_template (template_name) values ('T')")));
    // The template name is unique, so the second identical insert must fail.
    QVERIFY(!u.exec(QStringLiteral("insert into order_print_template (template_name) values ('T')")));

    QVERIFY(u.exec(QStringLiteral("insert into tb_logs (control_msg) values ('x')")));
    // The default time is written by SQLite and parsed here as local time. A default in UTC would
    // miss the limit of 60 seconds wherever the local offset is not zero.
    const QDateTime written = QDateTime::fromString(
        column(user, QStringLiteral("select create_time from tb_logs")).value(0).toString(),
        QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(written.isValid());
    QVERIFY(qAbs(written.secsTo(QDateTime::currentDateTime())) < 60);

    QVERIFY(u.exec(QStringLiteral("insert into tb_job_print_counts values ('123', 1, '', 0, '', '')")));
    QVERIFY(u.exec(QStringLiteral("insert into tb_job_print_counts values ('123', 1, '', 1, '', '')")));
    // This row shares its first and fourth values with the one before and is refused although the
    // second value differs. The second value is therefore not part of the key, while the fourth
    // is, as the two accepted rows show.
    QVERIFY(!u.exec(QStringLiteral("insert into tb_job_print_counts values ('123', 2, '', 1, '', '')")));
    // The number was given as the text '123' but is stored as an integer, because the column's
    // type converts it.
    QCOMPARE(column(user, QStringLiteral("select typeof(waybill_no) from tb_job_print_counts limit 1")),
             QVariantList{QStringLiteral("integer")});

    QVERIFY(u.exec(QStringLiteral("insert into order_default_settings (template_name) values ('d')")));
    // An explicit NULL is refused, so a template name is required here.
    QVERIFY(!u.exec(QStringLiteral("insert into order_default_settings (template_name) values (NULL)")));

    QVERIFY(s.exec(QStringLiteral("insert into sys_settings_table (proxy_type) values (0)")));
    // This default applies when a row is inserted without a language, as done here with proxy_type
    // alone.
    QCOMPARE(column(sys, QStringLiteral("select sys_language from sys_settings_table")),
             QVariantList{QStringLiteral("Chinese")});

    // Two equal rows are accepted: a user and a time may repeat, and the id tells the rows apart.
    QVERIFY(s.exec(QStringLiteral("insert into print_check_table (user_name, print_time) values ('u', 't')")));
    QVERIFY(s.exec(QStringLiteral("insert into print_check_table (user_name, print_time) values ('u', 't')")));
    QVERIFY(s.exec(QStringLiteral("delete from print_check_table where id = 2")));
    QVERIFY(s.exec(QStringLiteral("insert into print_check_table (user_name, print_time) values ('u', 't')")));
    // Row 2 was the highest when it was deleted, yet the next row gets 3. A plain SQLite row
    // number would have been given out again as 2.
    QCOMPARE(column(sys, QStringLiteral("select id from print_check_table order by id")), (QVariantList{1, 3}));
    // Leaving out print_time is refused, since the column has neither a default nor room for NULL.
    QVERIFY(!s.exec(QStringLiteral("insert into print_check_table (user_name) values ('u')")));
}

// As in the other test program, the moc code is included after the class it belongs to.
NQP_TEST_MAIN(TestSchema)
#include "tst_schema.moc"
