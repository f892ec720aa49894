// Another program that holds an encrypted file's write lock: what a test
// gives it to hold the client's file with. Its first line on input is the
// file's key (as SQLCipher takes it); it begins a write transaction, says
// "HOLDING" and holds it until its next line or the end of its input, then
// commits, says "RELEASED" and ends. A failure says "FAILED <why>".
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int fail(sqlite3 *db, const char *what)
{
    std::printf("FAILED %s: %s\n", what, db ? sqlite3_errmsg(db) : "no handle");
    std::fflush(stdout);
    sqlite3_close(db);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return fail(nullptr, "usage: nqp_lock_holder <file>");
    std::string key;
    if (!std::getline(std::cin, key))
        return fail(nullptr, "no key");
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(db, "open");
    if (sqlite3_key_v2(db, "main", key.data(), int(key.size())) != SQLITE_OK)
        return fail(db, "key");
    sqlite3_busy_timeout(db, 20000);
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(db, "begin");
    std::printf("HOLDING\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(db, "commit");
    std::printf("RELEASED\n");
    std::fflush(stdout);
    return sqlite3_close(db) == SQLITE_OK ? 0 : 1;
}
