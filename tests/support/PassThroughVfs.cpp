/*
 * Forwards each call of an SQLite VFS, and of the files it opens, to another VFS, so that a layer
 * on top replaces just the functions it cares about. fill() sets up the layer and keeps the
 * wrapped VFS in pAppData; ioMethods() builds the file method tables with the layer's own
 * functions put over the forwarding ones; open() places the real file behind the layer's own and
 * picks the table. The pass functions then find their target through realOf() or wrappedOf().
 */
#include "PassThroughVfs.h"

#include <cstring>

namespace PassThroughVfs {

namespace {

// Closes the real file only; the memory of both belongs to SQLite, which allocated them as one
// block.
int passClose(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xClose(real);
}

int passRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    // The real file's method gets the real file, never the outer one: it would read its own fields
    // from the wrong memory.
    sqlite3_file *real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

int passWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int passTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xTruncate(real, size);
}

int passSync(sqlite3_file *file, int flags)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSync(real, flags);
}

int passFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}

int passLock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xLock(real, level);
}

int passUnlock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}

int passCheckReservedLock(sqlite3_file *file, int *out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, out);
}

// Whatever the real file answers goes back unchanged, SQLITE_NOTFOUND for an unknown operation
// included.
int passFileControl(sqlite3_file *file, int op, void *arg)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileControl(real, op, arg);
}

int passSectorSize(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSectorSize(real);
}

int passDeviceCharacteristics(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

// This and the other shared-memory functions, which WAL mode uses, are entered only in tables of
// version 2 and up, as older real files have no such methods.
int passShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmMap(real, region, size, extend, out);
}

int passShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmLock(real, offset, n, flags);
}

void passShmBarrier(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    real->pMethods->xShmBarrier(real);
}

int passShmUnmap(sqlite3_file *file, int deleteFlag)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

// Like passUnfetch, entered only in the version 3 table. The page comes straight from the real
// file, and passUnfetch must give it back to the same one.
int passFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFetch(real, offset, amount, out);
}

int passUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnfetch(real, offset, page);
}

int passDelete(sqlite3_vfs *layer, const char *name, int syncDir)
{
    // The wrapped VFS is passed as its own first argument, since its functions expect their own
    // structure and pAppData there.
    sqlite3_vfs *wrapped = wrappedOf(layer);
    return wrapped->xDelete(wrapped, name, syncDir);
}

int passAccess(sqlite3_vfs *layer, const char *name, int flags, int *out)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    return wrapped->xAccess(wrapped, name, flags, out);
}

int passFullPathname(sqlite3_vfs *layer, const char *name, int size, char *out)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    return wrapped->xFullPathname(wrapped, name, size, out);
}

void *passDlOpen(sqlite3_vfs *layer, const char *name)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    return wrapped->xDlOpen(wrapped, name);
}

void passDlError(sqlite3_vfs *layer, int size, char *out)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    wrapped->xDlError(wrapped, size, out);
}

void (*passDlSym(sqlite3_vfs *layer, void *handle, const char *symbol))(void)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    return wrapped->xDlSym(wrapped, handle, symbol);
}

void passDlClose(sqlite3_vfs *layer, void *handle)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    wrapped->xDlClose(wrapped, handle);
}

int passRandomness(sqlite3_vfs *layer, int size, char *out)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    return wrapped->xRandomness(wrapped, size, out);
}

int passSleep(sqlite3_vfs *layer, int microseconds)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    return wrapped->xSleep(wrapped, microseconds);
}

int passCurrentTime(sqlite3_vfs *layer, double *out)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    return wrapped->xCurrentTime(wrapped, out);
}

int passGetLastError(sqlite3_vfs *layer, int size, char *out)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    // The one function checked for null; 0 stands in when the wrapped VFS has none.
    return wrapped->xGetLastError ? wrapped->xGetLastError(wrapped, size, out) : 0;
}

int passCurrentTimeInt64(sqlite3_vfs *layer, sqlite3_int64 *out)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    return wrapped->xCurrentTimeInt64(wrapped, out);
}

int passSetSystemCall(sqlite3_vfs *layer, const char *name, sqlite3_syscall_ptr call)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    return wrapped->xSetSystemCall(wrapped, name, call);
}

sqlite3_syscall_ptr passGetSystemCall(sqlite3_vfs *layer, const char *name)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    return wrapped->xGetSystemCall(wrapped, name);
}

const char *passNextSystemCall(sqlite3_vfs *layer, const char *name)
{
    sqlite3_vfs *wrapped = wrappedOf(layer);
    return wrapped->xNextSystemCall(wrapped, name);
}

} // namespace

// Works only when File lies at the very start of the layer's own file structure, as the pointer is
// cast without an offset.
sqlite3_file *realOf(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file)->real;
}

sqlite3_vfs *wrappedOf(sqlite3_vfs *layer)
{
    return static_cast<sqlite3_vfs *>(layer->pAppData);
}

// Leaves xOpen null: the layer must set its own, which can call open() below, before the VFS is
// registered. The name and the wrapped VFS are kept as pointers, so both must live as long as the
// layer.
void fill(sqlite3_vfs *layer, sqlite3_vfs *wrapped, const char *name, std::size_t ownFileSize)
{
    std::memset(layer, 0, sizeof *layer);
    // At most 3, the newest version whose functions are forwarded here, and never above the
    // wrapped one's, whose later members may not exist.
    layer->iVersion = wrapped->iVersion < 3 ? wrapped->iVersion : 3;
    // SQLite allocates this many bytes per file, enough for both structures. With 32 of the
    // layer's own and 120 of the wrapped VFS it is 152, and the real file begins at byte 32.
    layer->szOsFile = int(ownFileSize) + wrapped->szOsFile;
    layer->mxPathname = wrapped->mxPathname;
    layer->zName = name;
    layer->pAppData = wrapped;
    layer->xDelete = passDelete;
    layer->xAccess = passAccess;
    layer->xFullPathname = passFullPathname;
    layer->xDlOpen = passDlOpen;
    layer->xDlError = passDlError;
    layer->xDlSym = passDlSym;
    layer->xDlClose = passDlClose;
    layer->xRandomness = passRandomness;
    layer->xSleep = passSleep;
    layer->xCurrentTime = passCurrentTime;
    layer->xGetLastError = passGetLastError;
    if (layer->iVersion >= 2)
        layer->xCurrentTimeInt64 = passCurrentTimeInt64;
    if (layer->iVersion >= 3) {
        layer->xSetSystemCall = passSetSystemCall;
        layer->xGetSystemCall = passGetSystemCall;
        layer->xNextSystemCall = passNextSystemCall;
    }
}

namespace {

// Members above the given version stay null from the memset, and iVersion tells SQLite not to use
// them.
sqlite3_io_methods passThrough(int version)
{
    sqlite3_io_methods m;
    std::memset(&m, 0, sizeof m);
    m.iVersion = version;
    m.xClose = passClose;
    m.xRead = passRead;
    m.xWrite = passWrite;
    m.xTruncate = passTruncate;
    m.xSync = passSync;
    m.xFileSize = passFileSize;
    m.xLock = passLock;
    m.xUnlock = passUnlock;
    m.xCheckReservedLock = passCheckReservedLock;
    m.xFileControl = passFileControl;
    m.xSectorSize = passSectorSize;
    m.xDeviceCharacteristics = passDeviceCharacteristics;
    if (version >= 2) {
        m.xShmMap = passShmMap;
        m.xShmLock = passShmLock;
        m.xShmBarrier = passShmBarrier;
        m.xShmUnmap = passShmUnmap;
    }
    if (version >= 3) {
        m.xFetch = passFetch;
        m.xUnfetch = passUnfetch;
    }
    return m;
}

} // namespace

// putOwn runs once per version, after the forwarding functions are in, so what it sets wins. It
// can read iVersion to tell the tables apart.
IoMethods ioMethods(void (*putOwn)(sqlite3_io_methods *methods))
{
    IoMethods tables;
    for (int version = 1; version <= 3; ++version) {
        sqlite3_io_methods &m = tables.byVersion[version - 1];
        m = passThrough(version);
        putOwn(&m);
    }
    return tables;
}

// ownFileSize must be the number given to fill(), or the real file would lie outside the allocated
// block or over the layer's own fields. The table is kept by address, so methods must outlive the
// open file.
int open(sqlite3_vfs *layer, const char *name, sqlite3_file *file, std::size_t ownFileSize,
         int flags, int *outFlags, const IoMethods &methods)
{
    File *f = reinterpret_cast<File *>(file);
    // Null until the real file is open: SQLite calls xClose only on a file whose pMethods is set.
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(file) + ownFileSize);
    sqlite3_vfs *wrapped = wrappedOf(layer);
    const int rc = wrapped->xOpen(wrapped, name, f->real, flags, outFlags);
    // Decided by pMethods and not by rc: a failed open may still leave methods set, and SQLite
    // then closes the file, which must reach the real one.
    if (f->real->pMethods) {
        const int version = f->real->pMethods->iVersion;
        // Real version 3 or above takes index 2, version 2 index 1 and the rest index 0, so SQLite
        // is never offered a method that the real file lacks.
        f->base.pMethods = &methods.byVersion[version >= 3 ? 2 : version == 2 ? 1 : 0];
    }
    return rc;
}

} // namespace PassThroughVfs
