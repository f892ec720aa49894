/*
 * Copies the first bytes of a database file as they lie on disk, through the file methods of an
 * SQLite connection. The overload for a path opens a connection of its own and leaves the reading
 * to the other. Head stays untouched when either returns false.
 */
#include "platform/sqlcipher/SqlCipherFileHead.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QFile>

namespace SqlCipherFileHead {

bool read(sqlite3 *db, int size, QByteArray *head)
{
    if (!db || size < 0 || !head)
        return false;
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return false;
    sqlite3_int64 length = 0;
    if (file->pMethods->xFileSize(file, &length) != SQLITE_OK || length < 0)
        return false;
    // The shorter of the two lengths: a 5-byte file asked for 16 gives 5 bytes, and an empty file
    // gives an empty head and true.
    QByteArray bytes(int(qMin<sqlite3_int64>(length, size)), '\0');
    // A file that shrank since answers SQLITE_IOERR_SHORT_READ.
    if (!bytes.isEmpty()
        && file->pMethods->xRead(file, bytes.data(), bytes.size(), 0) != SQLITE_OK)
        return false;
    *head = bytes;
    return true;
}

bool read(const QString &path, int size, QByteArray *head)
{
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        return false;
    sqlite3 *db = nullptr;
    const bool opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                        SQLITE_OPEN_READONLY, nullptr)
                        == SQLITE_OK;
    const bool ok = opened && read(db, size, head);
    // Also after a failed open, which can still leave a handle to free; closing a null one does
    // nothing.
    sqlite3_close(db);
    return ok;
}

} // namespace SqlCipherFileHead
