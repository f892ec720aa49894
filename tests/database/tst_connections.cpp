/*
 * Runs DatabaseOperator against real files in a fixture's folder and checks what it opens, runs,
 * logs, undoes and hands to other threads. Each test that needs a database builds its own
 * DbFixture, so rows and connections do not pass from one test to the next. The order of opening
 * matters: the system and user-config files come first, because a user's file is opened only for a
 * name already saved there. Failures are provoked with statements that cannot succeed, then judged
 * by return value, captured log and the rows left.
 */
#include "support/DbTestSupport.h"

#include "platform/Clock.h"

#include <QSqlQuery>

#include <atomic>
#include <QThread>

// Opening the files, generic statement access, the operation record and the
// connections of other threads.
class TestConnections : public QObject
{
    Q_OBJECT

private slots:
    void firstAndSecondStart();
    void userFileOnlyForKnownUsers();
    void queryAndExec();
    void failedStatementsAreLogged();
    // Qt Test calls the function ending in _data first, then runs the test of the same name once
    // per row.
    void failedStatementsLogNoValues_data();
    void failedStatementsLogNoValues();
    void operationRecord();
    void transactionsRollBack();
    void otherThreadsGetTheirOwnConnections();
};

void TestConnections::firstAndSecondStart()
{
    DbFixture f;
    // No SysConfig.db beforehand, so the two opens below are a first start that has to create the
    // files and their folder.
    QVERIFY(!QFile::exists(f.app.file(QStringLiteral("SysConfig.db"))));
    QVERIFY(f.db->openUserConfigDatabase());
    QVERIFY(f.db->openSystemDatabase());
    QVERIFY(QFileInfo(f.app.file(QStringLiteral("data"))).isDir());
    QCOMPARE(f.db->systemDatabase().connectionName(), QStringLiteral("System"));
    QCOMPARE(f.db->userConfigDatabase().connectionName(), QStringLiteral("SystemUsers"));
    // "Uers" is the literal name of the user connection; the thread test below expects it as a
    // prefix too.
    QCOMPARE(f.db->userDatabase().connectionName(), QStringLiteral("Uers"));
    // ensure is also called on files that are open already and must then simply succeed.
    QVERIFY(f.db->ensureSystemDatabaseOpen());
    QVERIFY(f.db->ensureUserConfigDatabaseOpen());
    // The row saved here is the marker looked for after the restart.
    QVERIFY(f.db->saveUser([] { sUserInfo u; u.name = QStringLiteral("kept"); return u; }()));

    f.restart();
    // ensure opens a closed file.
    QVERIFY(f.db->ensureUserConfigDatabaseOpen());
    QVERIFY(f.db->ensureSystemDatabaseOpen());
    sUserInfo kept;
    // Finding the marker shows that the second start took up the existing file and did not begin
    // with an empty one.
    QVERIFY(f.db->loadUser(QStringLiteral("kept"), kept));
}

void TestConnections::userFileOnlyForKnownUsers()
{
    DbFixture f;
    // UserConfig.db not open yet.
    QVERIFY(!f.db->openUserDatabase(QStringLiteral("tester")));
    QVERIFY(f.openSystemFiles());
    QVERIFY(!f.db->openUserDatabase(QString()));
    // A refused name leaves no trace: the user name stays empty and no file is created at the path
    // that name would have.
    QVERIFY(!f.db->openUserDatabase(QStringLiteral("stranger")));
    QCOMPARE(f.db->userName(), QString());
    QVERIFY(!QFile::exists(DatabaseOperator::userDatabasePath(QStringLiteral("stranger"))));
    QVERIFY(f.openUser(QStringLiteral("tester")));
    QCOMPARE(f.db->userName(), QStringLiteral("tester"));
    // A refused switch keeps the former user current.
    QVERIFY(!f.db->openUserDatabase(QStringLiteral("stranger")));
    QCOMPARE(f.db->userName(), QStringLiteral("tester"));
    // A second user gets a file of their own.
    QVERIFY(f.openUser(QStringLiteral("second")));
    QCOMPARE(f.db->userDatabase().databaseName(), DatabaseOperator::userDatabasePath(QStringLiteral("second")));

    // A user file that cannot be created (its path is a folder) is reported.
    const QString blocked = DatabaseOperator::userDatabasePath(QStringLiteral("blocked"));
    // SQLite cannot open a folder as a database file, so the open below fails on the path itself.
    QVERIFY(QDir().mkpath(blocked));
    sUserInfo u;
    u.name = QStringLiteral("blocked");
    // The user is saved first; otherwise the refusal would come from the unknown name and not from
    // the blocked path.
    QVERIFY(f.db->saveUser(u));
    QVERIFY(!f.db->openUserDatabase(QStringLiteral("blocked")));
    QCOMPARE(f.db->userName(), QStringLiteral("second"));
}

void TestConnections::queryAndExec()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    QVERIFY(!f.db->exec(QString()));
    QVERIFY(f.db->exec(QStringLiteral("insert into tb_import_records values ('md5a', '2024-01-01')")));
    // The apostrophe in the bound value needs no escaping, because it travels as a value and not
    // as statement text.
    QVERIFY(f.db->exec(QStringLiteral("insert into tb_import_records values (?, ?)"),
                       {QStringLiteral("md5'b"), QStringLiteral("2024-01-02")}));
    // The apostrophe sorts before the letter a, so md5'b comes ahead of md5a although it was
    // inserted second. The constant 7 shows that cells follow the order of the select list.
    const DatabaseOperator::Rows rows =
        f.db->query(QStringLiteral("select file_id, import_time, 7 from tb_import_records order by file_id"), false);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0), (QList<QVariant>{QStringLiteral("md5'b"), QStringLiteral("2024-01-02"), 7}));
    QVERIFY(f.db->query(QStringLiteral("select * from tb_import_records where file_id = 'none'"), false).isEmpty());
    // A statement without a result set also gives an empty list, so emptiness alone does not tell
    // a caller whether a query failed.
    QVERIFY(f.db->query(QStringLiteral("insert into tb_import_records values ('c', '')"), false).isEmpty());
    // systemDb chooses SysConfig.db.
    QVERIFY(f.db->query(QStringLiteral("select count(*) from wb_region"), true).size() == 1);
    // A count that runs gives one row even for an empty table, so the empty list means that
    // wb_region was not found in the user's file.
    QVERIFY(f.db->query(QStringLiteral("select count(*) from wb_region"), false).isEmpty());
    // SQL's || joins its operands, so "ab" and not "ba" shows that values are bound in list order.
    // value(0) gives an empty row if none came back, where at(0) would assert.
    QCOMPARE(f.db->query(QStringLiteral("select ? || ?"), {QStringLiteral("a"), QStringLiteral("b")}, true)
                 .value(0).value(0).toString(),
             QStringLiteral("ab"));
}

void TestConnections::failedStatementsAreLogged()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    {
        LogCapture log;
        // Finding no rows is not a failure and must leave the log empty.
        QVERIFY(f.db->query(QStringLiteral("select * from tb_logs where 1 = 0"), false).isEmpty());
        QVERIFY(log.entries().isEmpty());
        QVERIFY(f.db->query(QStringLiteral("selec nothing"), false).isEmpty());
        QVERIFY(log.contains(QStringLiteral("[错误][窗口主体]数据库操作失败， SQL[selec nothing]")));
    }
    {
        LogCapture log;
        // exec reports a failure by its return value alone, while execLogged also writes the
        // statement and the driver's text.
        QVERIFY(!f.db->exec(QStringLiteral("insert into no_table values (1)")));
        QVERIFY(log.entries().isEmpty());
        // The logged statement keeps its question mark; the bound v1 must not show up.
        QVERIFY(!f.db->execLogged(QStringLiteral("insert into no_table values (?)"), {QStringLiteral("v1")}));
        QVERIFY(log.contains(QStringLiteral("数据库操作失败， SQL[insert into no_table values (?)], 错误信息：")));
        QVERIFY(log.contains(QStringLiteral("no such table: no_table")));
        QVERIFY(!log.contains(QStringLiteral("v1")));
    }
}

void TestConnections::failedStatementsLogNoValues_data()
{
    QTest::addColumn<bool>("logged");   // execLogged, else query
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error"); // part of the driver's error text
    // Both statements take exactly three placeholders, so one list of name, phone and street fits
    // each data row.
    const QString insert = QStringLiteral(
        "insert into user_address(addresser_name, phone, street_info, address_type) values (?, ?, ?, 1)");
    const QString unique = QStringLiteral("UNIQUE constraint failed");
    const QString missing = QStringLiteral("no such table: no_table");
    const QString intoNoTable = QStringLiteral("insert into no_table values (?, ?, ?)");
    // Refused when run, after binding: the entry is present already.
    QTest::newRow("execLogged, refused row") << true << insert << unique;
    QTest::newRow("query, refused row") << false << insert << unique;
    // Refused when prepared.
    QTest::newRow("execLogged, bad statement") << true << intoNoTable << missing;
    QTest::newRow("query, bad statement") << false << intoNoTable << missing;
}

// A failing statement is logged with its text and the driver's error; the
// name, phone and address bound to it stay out of the log.
void TestConnections::failedStatementsLogNoValues()
{
    QFETCH(bool, logged);
    QFETCH(QString, sql);
    QFETCH(QString, error);
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    const QString name = QStringLiteral("张三丰");
    const QString phone = QStringLiteral("13912345678");
    const QString street = QStringLiteral("科技园一路1号");
    const QVariantList values{name, phone, street};
    // This insert succeeds. Repeating it with the same values below is what breaks the unique
    // constraint in the "refused row" cases.
    QVERIFY(f.db->exec(QStringLiteral("insert into user_address(addresser_name, phone, street_info, "
                                      "address_type) values (?, ?, ?, 1)"),
                       values));
    // Capturing starts after the setup, so the counts below concern only the failing statement.
    ClientLogCapture log;
    if (logged)
        QVERIFY(!f.db->execLogged(sql, values));
    else
        QVERIFY(f.db->query(sql, values, false).isEmpty());
    // A count of exactly one means that the failure was logged, and not logged twice along the
    // way.
    QCOMPARE(log.count(QStringLiteral("数据库操作失败， SQL[") + sql + QStringLiteral("], 错误信息：")), 1);
    QCOMPARE(log.count(error), 1);
    const QString all = log.all();
    for (const QString &value : {name, phone, street})
        QVERIFY2(!all.contains(value), qPrintable(all));
}

void TestConnections::operationRecord()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    // Single-digit parts on purpose: the record has to read 2024/03/04 05:06:07, with leading
    // zeros.
    ManualClock clock(QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7)));
    Clock::install(&clock);
    QVERIFY(f.db->appendDbLog(QStringLiteral("打印次数上传 'quoted'")));
    // The clock is a local variable, so it is taken out before it goes out of scope. The entries
    // below have no fixed time and are checked by pattern only.
    Clock::install(nullptr);
    QCOMPARE(f.db->recentDbLogs(), QStringList{QStringLiteral("2024/03/04 05:06:07 [mivo] 打印次数上传 'quoted'")});

    for (int i = 0; i < 150; ++i)
        QVERIFY(f.db->appendDbLog(QString::number(i)));
    // 151 entries exist by now and 100 come back, newest first: 149 down to 50. Many may carry the
    // same second, so the time text alone could not give this order.
    const QStringList recent = f.db->recentDbLogs();
    QCOMPARE(recent.size(), 100);
    QVERIFY(recent.first().endsWith(QStringLiteral("[mivo] 149")));
    QVERIFY(recent.last().endsWith(QStringLiteral("[mivo] 50")));
    const QRegularExpression prefix(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \\[mivo\\] "));
    for (const QString &text : recent)
        QVERIFY2(prefix.match(text).hasMatch(), qPrintable(text));
}

void TestConnections::transactionsRollBack()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    QSqlDatabase db = f.db->userDatabase();
    auto insert = [&](const QString &id) {
        return f.db->exec(QStringLiteral("insert into tb_import_records values (?, '')"), {id});
    };
    // The insert itself succeeds and the false after it makes the transaction undo the row, so "a"
    // is absent at the end.
    QVERIFY(!DatabaseOperator::inTransaction(db, [&] { return insert(QStringLiteral("a")) && false; }));
    QVERIFY(DatabaseOperator::inTransaction(db, [&] { return insert(QStringLiteral("b")); }));
    // Inside a caller's transaction: only the inner part is undone.
    QVERIFY(db.transaction());
    QVERIFY(insert(QStringLiteral("c")));
    // "d" goes in, then the second "b" is refused as a duplicate. The inner call therefore fails
    // and takes "d" back, while "c" from the outer transaction stays.
    QVERIFY(!DatabaseOperator::inTransaction(db, [&] { return insert(QStringLiteral("d")) && insert(QStringLiteral("b")); }));
    // The outer commit must still work, which shows that the inner failure did not end the
    // caller's transaction.
    QVERIFY(db.commit());
    QCOMPARE(column(db, QStringLiteral("select file_id from tb_import_records order by file_id")),
             (QVariantList{QStringLiteral("b"), QStringLiteral("c")}));
}

void TestConnections::otherThreadsGetTheirOwnConnections()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    DatabaseOperator *db = f.db.get();
    constexpr int kThreads = 4;
    constexpr int kRows = 50;
    QVector<QThread *> threads;
    // Each thread writes only the element of its own number, and the test reads them after waiting
    // for the threads, so no lock is needed.
    QStringList names[kThreads];
    bool ok[kThreads] = {};
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, because the loop has moved on by the time the thread runs.
        QThread *thread = QThread::create([db, t, &names, &ok] {
            bool good = true;
            // The append stands left of &&, so it still runs after an earlier failure.
            for (int i = 0; i < kRows; ++i)
                good = db->appendDbLog(QStringLiteral("t%1-%2").arg(t).arg(i)) && good;
            // Qt allows a connection to be used only in the thread that created it, so the names
            // are asked for inside the worker.
            names[t] << db->userDatabase().connectionName() << db->systemDatabase().connectionName()
                     << db->userConfigDatabase().connectionName();
            sUserInfo current;
            good = db->loadCurrentUser(current) && current.name == QLatin1String("tester") && good;
            good = db->query(QStringLiteral("select count(*) from wb_region"), true).size() == 1 && good;
            ok[t] = good;
        });
        // Set before the start, because the worker's connections carry this name, as in
        // "Uers@worker0".
        thread->setObjectName(QStringLiteral("worker%1").arg(t));
        threads << thread;
    }
    // All are started before the first wait, so that they write at the same time.
    for (QThread *thread : threads)
        thread->start();
    for (QThread *thread : threads) {
        // Waiting comes before delete, since destroying a running QThread aborts the program.
        QVERIFY(thread->wait(20000));
        delete thread;
    }
    for (int t = 0; t < kThreads; ++t) {
        QVERIFY(ok[t]);
        QCOMPARE(names[t].size(), 3);
        QVERIFY(names[t].at(0).startsWith(QStringLiteral("Uers@worker%1").arg(t)));
        QVERIFY(names[t].at(1).startsWith(QStringLiteral("System@worker%1").arg(t)));
        QVERIFY(names[t].at(2).startsWith(QStringLiteral("SystemUsers@worker%1").arg(t)));
        for (const QString &name : names[t])
            QVERIFY2(!QSqlDatabase::contains(name), qPrintable(name)); // dropped with the thread
    }
    // 4 threads with 50 rows each: all 200 must have arrived in the one user file.
    QCOMPARE(column(f.db->userDatabase(), QStringLiteral("select count(*) from tb_logs")),
             QVariantList{kThreads * kRows});

    // After another user's file is opened, a thread writes into that file.
    QVERIFY(f.openUser(QStringLiteral("other")));
    std::atomic<bool> written{false};
    QThread *later = QThread::create(
        [db, &written] { written.store(db->appendDbLog(QStringLiteral("later"))); });
    later->start();
    QVERIFY(later->wait(20000));
    delete later;
    QVERIFY(written.load());
    // One entry means the thread wrote into the new user's file: the 200 rows of "tester" are not
    // there.
    QCOMPARE(f.db->recentDbLogs().size(), 1);
}

NQP_TEST_MAIN(TestConnections)
#include "tst_connections.moc"
