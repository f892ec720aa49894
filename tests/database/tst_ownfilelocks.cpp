// The client keeps its locks on the files it has open (the user's file,
// SysConfig.db, UserConfig.db) for as long as it uses them, as another
// process sees them; and another program that opens a file, reads a row and
// goes while the client writes takes nothing of what the client stored: after
// a clean close and after a kill, every write the client was told of is in
// the file and the file is whole.
//
// Run with "--writer <folder> <rounds> <closed|killed>" this program is the
// client that writes; with "--peer <file> <key> <statement>" it is the other
// program (a bare SQLCipher connection, as any other tool opens the file).
#include "support/DbTestSupport.h"
#include "ProcessLocks.h"

#include "common/JsonConfig.h"
#include "database/DatabaseKeys.h"
#include "database/OrderRecord.h"
#include "database/StoredLanguage.h"
#include "database/SysSettingsRecord.h"
#include "database/UserInfo.h"
#include "platform/sqlcipher/SqlCipherDriver.h"
#include "platform/sqlcipher/SqlCipherKeys.h"
#include "print/OrderRowConversion.h"
#include "print/SqlTableModel.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QMultiHash>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

const QString kUser = QStringLiteral("tester");

// The client's three files in the application folder in use, each with what
// the other program reads of it: one row.
QList<QPair<QString, QByteArray>> filesOf(const QString &folder)
{
    return {{DatabaseOperator::userDatabasePath(kUser), "select seq_id from order_waybill limit 1"},
            {folder + QStringLiteral("/SysConfig.db"), "select sys_language from sys_settings_table"},
            {folder + QStringLiteral("/UserConfig.db"), "select name from user_info_table limit 1"}};
}

// ---------------------------------------------------------------------------
// The other program.

int runPeer(const QString &file, const QByteArray &key, const QByteArray &statement)
{
    sqlite3 *db = nullptr;
    bool row = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE,
                               nullptr)
                   == SQLITE_OK
               && sqlite3_key_v2(db, "main", key.constData(), key.size()) == SQLITE_OK
               && sqlite3_busy_timeout(db, 20000) == SQLITE_OK;
    sqlite3_stmt *stmt = nullptr;
    row = row && sqlite3_prepare_v2(db, statement.constData(), -1, &stmt, nullptr) == SQLITE_OK
          && sqlite3_step(stmt) == SQLITE_ROW;
    if (!row)
        std::fprintf(stderr, "peer: %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    // The last one out copies the log into the file and removes the -wal and
    // -shm files: it takes itself for the last when no other process holds
    // a shared lock on the file.
    return sqlite3_close(db) == SQLITE_OK && row ? 0 : 1;
}

// ---------------------------------------------------------------------------
// The client that writes. Each line it prints: "C <kind> <value>" for a write
// it was told was stored, "R <kind> <value>" for one refused; "ROUND <n>"
// when it waits for "GO" on its input; "CLOSED" after its clean close,
// "HOLDING" when it waits to be killed.

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void tell(bool stored, const QString &kind, const QString &value)
{
    say(QStringLiteral("%1 %2 %3").arg(stored ? QStringLiteral("C") : QStringLiteral("R"), kind, value));
}

// The writes a worker thread makes (the long-lived ones of a session and the
// short-lived ones alike): a new order, a shown notice, a user.
void workerWrites(DatabaseOperator &db, const QString &tag)
{
    auto record = OrderRecord::createComplete();
    record->senderRemark = QStringLiteral("单-") + tag;
    tell(db.saveOrder(record.get(), false, false), QStringLiteral("order"), record->senderRemark);
    const QString notice = QStringLiteral("告-") + tag;
    tell(db.setNotificationShown(notice, true), QStringLiteral("notice"), notice);
    sUserInfo user;
    user.name = QStringLiteral("员-") + tag;
    tell(db.saveUser(user), QStringLiteral("user"), user.name);
}

// The GUI thread's writes: the order edit as the delivery page stores it,
// the system settings, the logged-in user.
void guiWrites(DatabaseOperator &db, int editedSeqId, const QString &tag)
{
    {
        SqlTableModel model(nullptr, db.userDatabase());
        model.setEditStrategy(QSqlTableModel::OnManualSubmit);
        model.setTable(QStringLiteral("order_waybill"));
        const bool shown = model.selectPage({QStringLiteral("seq_id = ?"), {editedSeqId}}, 0, 0);
        const std::unique_ptr<OrderRecord> record =
            shown && model.rowCount() == 1 ? OrderRowConversion::recordFromRow(&model, 0) : nullptr;
        const QString remark = QStringLiteral("改-") + tag;
        if (record)
            record->service->remark = remark;
        tell(record && OrderRowConversion::storeRecordInRow(&model, 0, *record),
             QStringLiteral("edit"), remark);
    }
    SysSettingsRecord settings;
    settings.proxy_type = QStringLiteral("2");
    settings.server_name = QStringLiteral("proxy-") + tag;
    settings.sys_language = QStringLiteral("0");
    tell(db.saveSysSettings(settings), QStringLiteral("setting"), settings.server_name);
    workerWrites(db, QStringLiteral("gui-") + tag);
}

int runWriter(const QString &folder, int rounds, bool killed)
{
    AppPaths::setAppDir(folder);
    if (!JsonConfig::instance()->load(folder + QStringLiteral("/config.json")))
        return 2;
    auto db = std::make_unique<DatabaseOperator>();
    sUserInfo user;
    user.name = kUser;
    user.curr_user = 1;
    if (!db->openUserConfigDatabase() || !db->openSystemDatabase() || !db->saveUser(user)
        || !db->openUserDatabase(kUser))
        return 3;
    auto first = OrderRecord::createComplete();
    first->senderRemark = QStringLiteral("原单");
    if (!db->saveOrder(first.get(), false, false))
        return 4;
    QSqlQuery query(db->userDatabase());
    if (!query.exec(QStringLiteral("select seq_id from order_waybill")) || !query.next())
        return 5;
    const int editedSeqId = query.value(0).toInt();
    query.finish();

    // A worker of the whole session, with its connections open throughout.
    QThread session;
    session.setObjectName(QStringLiteral("session"));
    QObject inSession;
    inSession.moveToThread(&session);
    session.start();
    for (int round = 0; round <= rounds; ++round) {
        const QString tag = QString::number(round);
        guiWrites(*db, editedSeqId, tag);
        QMetaObject::invokeMethod(
            &inSession, [&] { workerWrites(*db, QStringLiteral("session-") + tag); },
            Qt::BlockingQueuedConnection);
        // A worker that comes and goes: a connection of its own, opened now.
        std::unique_ptr<QThread> passing(
            QThread::create([&] { workerWrites(*db, QStringLiteral("passing-") + tag); }));
        passing->setObjectName(QStringLiteral("passing"));
        passing->start();
        passing->wait();
        if (round == rounds)
            break;
        say(QStringLiteral("ROUND %1").arg(round));
        std::string answer;
        if (!std::getline(std::cin, answer) || answer != "GO")
            return 6;
    }
    if (killed) {
        say(QStringLiteral("HOLDING"));
        std::string never;
        std::getline(std::cin, never);
        return 7;
    }
    session.quit();
    session.wait();
    db.reset();
    say(QStringLiteral("CLOSED"));
    return 0;
}

// ---------------------------------------------------------------------------
// Reading the files back.

QStringList column(const QString &file, const QString &sql)
{
    const QString name = QStringLiteral("readback");
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open() && sqlCipherSetKey(db, DatabaseKeys::databaseKey())) {
            QSqlQuery query(db);
            if (query.exec(sql)) {
                while (query.next())
                    values << query.value(0).toString();
            } else {
                values << QStringLiteral("failed: ") + query.lastError().text();
            }
        } else {
            values << QStringLiteral("cannot open: ") + db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

// The next line the writer prints, waiting for it (the writer's own pace);
// empty when it ends first.
QString nextLine(QProcess &process)
{
    while (!process.canReadLine()) {
        if (process.state() == QProcess::NotRunning || !process.waitForReadyRead(60000))
            return process.canReadLine() ? nextLine(process) : QString();
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

} // namespace

class TestOwnFileLocks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SqlCipherDriver::registerAsDefaultSqlite(); }

    void locksStayWhileTheClientRuns();
    void writesOutliveAnotherProgramsReads_data();
    void writesOutliveAnotherProgramsReads();
};

// The three files open as after a login, workers with connections of their
// own on each, the login page's reads beside them (the key prepared, the
// stored language): the process holds its shared lock on every file, and
// still does when the workers have gone.
void TestOwnFileLocks::locksStayWhileTheClientRuns()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    QStringList files;
    for (const auto &file : filesOf(f.app.path()))
        files << file.first;
    const qint64 self = QCoreApplication::applicationPid();
    const QList<qint64> held{self, self, self};
    QCOMPARE(ProcessLocks::sharedLockHolders(files), held);

    QSemaphore ready;
    QSemaphore leave;
    std::vector<std::unique_ptr<QThread>> workers;
    // The workers leave when the case ends, however it ends.
    const auto release = qScopeGuard([&] {
        leave.release(int(workers.size()));
        for (const auto &worker : workers)
            worker->wait();
    });
    QAtomicInt reads;
    for (int i = 0; i < 3; ++i) {
        workers.emplace_back(QThread::create([&] {
            for (const QSqlDatabase &db :
                 {f.db->userDatabase(), f.db->systemDatabase(), f.db->userConfigDatabase()}) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("select count(*) from sqlite_master")) && query.next())
                    reads.fetchAndAddRelaxed(1);
            }
            ready.release();
            leave.acquire();
        }));
        workers.back()->setObjectName(QStringLiteral("worker"));
        workers.back()->start();
    }
    ready.acquire(3);
    QCOMPARE(reads.loadRelaxed(), 9);
    for (const QString &file : files)
        SqlCipherKeys::prepare(file, DatabaseKeys::databaseKey());
    QThreadPool::globalInstance()->waitForDone();
    // The start's read of the language from the file as it lies (the rows
    // still in the log it does not see).
    const int language = StoredLanguage::read(files.at(1), DatabaseKeys::databaseKey());
    QVERIFY(language >= -1 && language <= 2);
    QCOMPARE(ProcessLocks::sharedLockHolders(files), held);

    leave.release(3);
    for (const auto &worker : workers)
        QVERIFY(worker->wait(60000));
    workers.clear();
    QCOMPARE(ProcessLocks::sharedLockHolders(files), held);
}

void TestOwnFileLocks::writesOutliveAnotherProgramsReads_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("closed") << false;
    QTest::newRow("killed") << true;
}

// The client writes from its GUI thread, a worker of the session and workers
// that come and go; between its rounds another program reads a row of each
// file and exits. Then the client closes (or is killed): every write it was
// told was stored is in the files, and each file passes its integrity check.
void TestOwnFileLocks::writesOutliveAnotherProgramsReads()
{
    QFETCH(bool, killed);
    const int rounds = 3;
    TestAppDir app;
    QVERIFY(!writeTestConfig(app.path()).isEmpty());
    const QByteArray key = DatabaseKeys::databaseKey().toUtf8();
    QProcess writer;
    const QString writerLog = app.file(QStringLiteral("writer.log"));
    writer.setStandardErrorFile(writerLog);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--writer"), app.path(), QString::number(rounds),
                  killed ? QStringLiteral("killed") : QStringLiteral("closed")});
    QVERIFY(writer.waitForStarted(30000));

    QMultiHash<QString, QString> stored;
    QStringList refused;
    int peers = 0;
    for (;;) {
        const QString line = nextLine(writer);
        if (line.isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("the writer ended: exit %1, %2")
                                 .arg(writer.exitCode())
                                 .arg(QString::fromUtf8(readAll(writerLog).right(2000)))));
        }
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.first() == QLatin1String("C") && parts.size() == 3) {
            stored.insert(parts.at(1), parts.at(2));
        } else if (parts.first() == QLatin1String("R")) {
            refused << line;
        } else if (parts.first() == QLatin1String("ROUND")) {
            for (const auto &file : filesOf(app.path())) {
                QProcess peer;
                peer.start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--peer"), file.first, QString::fromUtf8(key),
                            QString::fromUtf8(file.second)});
                QVERIFY(peer.waitForFinished(60000));
                QVERIFY2(peer.exitStatus() == QProcess::NormalExit && peer.exitCode() == 0,
                         peer.readAllStandardError().constData());
                ++peers;
            }
            writer.write("GO\n");
        } else if (parts.first() == QLatin1String("HOLDING")) {
            writer.kill();
            QVERIFY(writer.waitForFinished(30000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
            break;
        } else if (parts.first() == QLatin1String("CLOSED")) {
            QVERIFY(writer.waitForFinished(30000));
            QCOMPARE(writer.exitCode(), 0);
            break;
        }
    }
    QCOMPARE(peers, 3 * rounds);

    const auto files = filesOf(app.path());
    for (const auto &file : files)
        QCOMPARE(column(file.first, QStringLiteral("PRAGMA integrity_check")),
                 QStringList{QStringLiteral("ok")});
    const QString user = files.at(0).first;
    const QString system = files.at(1).first;
    const QString users = files.at(2).first;
    const QStringList remarks = column(user, QStringLiteral("select sender_remark from order_waybill"));
    for (const QString &order : stored.values(QStringLiteral("order")))
        QVERIFY2(remarks.contains(order), qPrintable(order + QLatin1String(" missing from ") + remarks.join(QLatin1Char(','))));
    // The last edit told is what the edited order holds.
    QVERIFY2(remarks.contains(QStringLiteral("改-%1").arg(rounds)), qPrintable(remarks.join(QLatin1Char(','))));
    const QStringList notices = column(system, QStringLiteral("select seq_id from sys_notification"));
    for (const QString &notice : stored.values(QStringLiteral("notice")))
        QVERIFY2(notices.contains(notice), qPrintable(notice));
    QCOMPARE(column(system, QStringLiteral("select server_name from sys_settings_table")),
             QStringList{QStringLiteral("proxy-%1").arg(rounds)});
    const QStringList names = column(users, QStringLiteral("select name from user_info_table"));
    for (const QString &name : stored.values(QStringLiteral("user")))
        QVERIFY2(names.contains(name), qPrintable(name));
    // And nothing was refused (a log gone under the client's connections
    // answers an I/O error): every round, an edit and a setting on the GUI
    // thread; an order, a notice and a user from the GUI thread and from two
    // workers.
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
    QCOMPARE(stored.count(QStringLiteral("edit")), rounds + 1);
    QCOMPARE(stored.count(QStringLiteral("order")), 3 * (rounds + 1));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    nqpPrepareTestEnvironment(__FILE__, NQP_TEST_FEW_KEY_ROUNDS);
    if (argc == 5 && qstrcmp(argv[1], "--writer") == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                         qstrcmp(argv[4], "killed") == 0);
    if (argc == 5 && qstrcmp(argv[1], "--peer") == 0)
        return runPeer(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]),
                       QByteArray(argv[4]));
    TestOwnFileLocks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ownfilelocks.moc"
