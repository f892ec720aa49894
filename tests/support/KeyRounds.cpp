/*
 * Lowers SQLCipher's default key derivation rounds for the process through a short-lived in-memory
 * connection, so no file is touched.
 */
#include "KeyRounds.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace KeyRounds {

void useFewRounds()
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA cipher_default_kdf_iter = 1000", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace KeyRounds
