// The large import's floor: the same CSV file read bare (bytes split at line
// breaks and commas, the fields bound as the UTF-8 they are) and its rows
// stored with one prepared INSERT of the import's columns through the sqlite3
// API, in one transaction, into user_address of a fresh user file of the same
// kind (encrypted, the same table and indexes; the book's triggers dropped,
// the pinyin column left empty). Its time, CPU time and peak memory.
#include "LargeBook.h"

#include "../support/BenchMemory.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlcipher/sqlite3.h>

#include <sys/resource.h>

namespace {

// The columns of the import's INSERT (DatabaseOperator::insertAddresses).
const char kInsert[] =
    "insert into user_address(user_id, country_code, country_name, province_code, "
    "province_name, city_code,city_name, district_code, district_name, dist_code, street_info, "
    "is_default,addresser_name, address_type, phone, mobile, is_enable,compant,remark,"
    "operate_type,dept_relate_code,order_user_id,user_name, email, post_code, serial_code, "
    "id_type, id_number, pinyin) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

bool openUser(DatabaseOperator &db, const QString &name, bool current)
{
    sUserInfo user;
    user.name = name;
    user.curr_user = current ? 1 : 0;
    return db.saveUser(user) && db.openUserDatabase(name);
}

// The rows of the bench's file (联系人,公司名称,手机号码,国家/地区,地址,备注)
// below its title row, stored as the import stores them; -1 when a step fails.
int storeBare(sqlite3 *handle, const QString &csv)
{
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return -1;
    bool ok = sqlite3_prepare_v2(handle, kInsert, -1, &statement, nullptr) == SQLITE_OK;
    const char empty[] = "";
    auto text = [&](int column, const char *bytes, int length) {
        ok = ok && sqlite3_bind_text(statement, column, bytes, length, SQLITE_STATIC) == SQLITE_OK;
    };
    auto number = [&](int column, int value) {
        ok = ok && sqlite3_bind_int(statement, column, value) == SQLITE_OK;
    };
    // The columns that are the same in every row.
    for (int column : {2, 6, 8, 10})
        text(column, empty, 0);
    number(12, 0);
    number(14, 1);
    number(17, 1);
    number(20, 1);
    int rows = 0;
    int line = 0;
    QByteArray held;
    const char *field[6];
    int length[6];
    while (ok) {
        const QByteArray slice = file.read(1 << 20);
        if (slice.isEmpty())
            break;
        held += slice;
        int start = 0;
        for (int end; ok && (end = held.indexOf('\n', start)) >= 0; start = end + 1) {
            if (++line == 1)
                continue; // the title row
            int stop = end > start && held.at(end - 1) == '\r' ? end - 1 : end;
            const char *bytes = held.constData();
            int n = 0;
            int from = start;
            for (int i = start; i <= stop && n < 6; ++i) {
                if (i == stop || bytes[i] == ',') {
                    field[n] = bytes + from;
                    length[n++] = i - from;
                    from = i + 1;
                }
            }
            while (n < 6) {
                field[n] = empty;
                length[n++] = 0;
            }
            text(3, field[3], length[3]);   // country_name
            text(11, field[4], length[4]);  // street_info
            text(13, field[0], length[0]);  // addresser_name
            text(15, field[2], length[2]);  // phone
            text(16, field[2], length[2]);  // mobile
            text(18, field[1], length[1]);  // compant
            text(19, field[5], length[5]);  // remark
            ok = ok && sqlite3_step(statement) == SQLITE_DONE;
            sqlite3_reset(statement);
            ++rows;
        }
        held.remove(0, start);
    }
    sqlite3_finalize(statement);
    ok = sqlite3_exec(handle, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK
         && ok;
    return ok ? rows : -1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

void ImportCost::start()
{
    resetPeakMemory();
    m_cpu = cpuSeconds();
    m_timer.start();
}

void ImportCost::stop()
{
    seconds = m_timer.nsecsElapsed() / 1e9;
    cpu = cpuSeconds() - m_cpu;
    peakMb = peakMemory() / 1048576.0;
}

bool bareImport(DatabaseOperator &db, const QString &user, const QString &csv, int expected,
                ImportCost &cost, QTextStream &out)
{
    const QString anchor = QStringLiteral("anchor");
    if (!openUser(db, anchor, false)) {
        out << "cannot open the bare import's user file\n";
        return false;
    }
    QSqlDatabase connection = db.userDatabase();
    for (const char *trigger : {"address_book_insert_default_trg", "address_book_update_trg",
                                "address_book_default_trg"}) {
        QSqlQuery drop(connection);
        if (!drop.exec(QStringLiteral("drop trigger ") + QLatin1String(trigger))) {
            out << "cannot drop " << trigger << " in the bare import's file\n";
            return false;
        }
    }
    auto *handle = static_cast<sqlite3 *>(connection.driver()->handle().value<void *>());
    cost.start();
    const int rows = handle ? storeBare(handle, csv) : -1;
    cost.stop();
    int count = -1;
    {
        QSqlQuery query(connection);
        if (query.exec(QStringLiteral("select count(*) from user_address")) && query.next())
            count = query.value(0).toInt();
    }
    const QString path = DatabaseOperator::userDatabasePath(anchor);
    // The user's own file again (the anchor's removed: it takes as much room).
    if (!openUser(db, user, true)) {
        out << "cannot open the user file again\n";
        return false;
    }
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    if (rows != expected || count != expected) {
        out << "the bare import stored " << count << " rows of " << expected << "\n";
        return false;
    }
    return true;
}
