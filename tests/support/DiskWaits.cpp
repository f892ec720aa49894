#include "DiskWaits.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::atomic<bool> wanted{false};
std::atomic<bool> layerInstalled{false};
sqlite3_vfs *realVfs = nullptr;
sqlite3_vfs timedVfs;
thread_local qint64 threadDiskNs = 0;

// Times one call to the disk on the calling thread: its length less what
// the driver counted as the thread's lock wait meanwhile.
class Timed
{
public:
    Timed()
        : m_startNs(SqlCipherDriver::steadyNs()),
          m_lockNs(SqlCipherDriver::lockWaitNsOfCurrentThread())
    {
    }
    ~Timed()
    {
        const qint64 spent = SqlCipherDriver::steadyNs() - m_startNs
                             - (SqlCipherDriver::lockWaitNsOfCurrentThread() - m_lockNs);
        if (spent > 0)
            threadDiskNs += spent;
    }
    Timed(const Timed &) = delete;
    Timed &operator=(const Timed &) = delete;

private:
    qint64 m_startNs;
    qint64 m_lockNs;
};

struct TimedFile
{
    sqlite3_file base;
    sqlite3_file *real; // the wrapped VFS's file, right after this struct
};

sqlite3_file *realOf(sqlite3_file *file)
{
    return reinterpret_cast<TimedFile *>(file)->real;
}

int timedClose(sqlite3_file *file)
{
    const Timed timed;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xClose(real);
}

int timedRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    const Timed timed;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

int timedWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    const Timed timed;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int timedTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    const Timed timed;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xTruncate(real, size);
}

int timedSync(sqlite3_file *file, int flags)
{
    const Timed timed;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSync(real, flags);
}

int timedFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}

int timedLock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xLock(real, level);
}

int timedUnlock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}

int timedCheckReservedLock(sqlite3_file *file, int *out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, out);
}

int timedFileControl(sqlite3_file *file, int op, void *arg)
{
    sqlite3_file *real = realOf(file);
    if (op != SQLITE_FCNTL_SIZE_HINT)
        return real->pMethods->xFileControl(real, op, arg);
    // The unix VFS grows the file to the hinted size (room taken on the disk).
    const Timed timed;
    return real->pMethods->xFileControl(real, op, arg);
}

int timedSectorSize(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSectorSize(real);
}

int timedDeviceCharacteristics(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

int timedShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
{
    const Timed timed;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmMap(real, region, size, extend, out);
}

int timedShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmLock(real, offset, n, flags);
}

void timedShmBarrier(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    real->pMethods->xShmBarrier(real);
}

int timedShmUnmap(sqlite3_file *file, int deleteFlag)
{
    const Timed timed;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

int timedFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFetch(real, offset, amount, out);
}

int timedUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnfetch(real, offset, page);
}

// One table of methods per version the wrapped files offer.
sqlite3_io_methods methodsFor(int version)
{
    sqlite3_io_methods m;
    std::memset(&m, 0, sizeof m);
    m.iVersion = version;
    m.xClose = timedClose;
    m.xRead = timedRead;
    m.xWrite = timedWrite;
    m.xTruncate = timedTruncate;
    m.xSync = timedSync;
    m.xFileSize = timedFileSize;
    m.xLock = timedLock;
    m.xUnlock = timedUnlock;
    m.xCheckReservedLock = timedCheckReservedLock;
    m.xFileControl = timedFileControl;
    m.xSectorSize = timedSectorSize;
    m.xDeviceCharacteristics = timedDeviceCharacteristics;
    if (version >= 2) {
        m.xShmMap = timedShmMap;
        m.xShmLock = timedShmLock;
        m.xShmBarrier = timedShmBarrier;
        m.xShmUnmap = timedShmUnmap;
    }
    if (version >= 3) {
        m.xFetch = timedFetch;
        m.xUnfetch = timedUnfetch;
    }
    return m;
}

const sqlite3_io_methods methodsV1 = methodsFor(1);
const sqlite3_io_methods methodsV2 = methodsFor(2);
const sqlite3_io_methods methodsV3 = methodsFor(3);

int timedOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    const Timed timed;
    TimedFile *f = reinterpret_cast<TimedFile *>(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    const int rc = realVfs->xOpen(realVfs, name, f->real, flags, outFlags);
    if (f->real->pMethods) {
        const int version = f->real->pMethods->iVersion;
        f->base.pMethods = version >= 3 ? &methodsV3 : version == 2 ? &methodsV2 : &methodsV1;
    }
    return rc;
}

int timedDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    const Timed timed;
    return realVfs->xDelete(realVfs, name, syncDir);
}

int timedAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    const Timed timed;
    return realVfs->xAccess(realVfs, name, flags, out);
}

int timedFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return realVfs->xFullPathname(realVfs, name, size, out);
}

void *timedDlOpen(sqlite3_vfs *, const char *name)
{
    return realVfs->xDlOpen(realVfs, name);
}

void timedDlError(sqlite3_vfs *, int size, char *out)
{
    realVfs->xDlError(realVfs, size, out);
}

void (*timedDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return realVfs->xDlSym(realVfs, handle, symbol);
}

void timedDlClose(sqlite3_vfs *, void *handle)
{
    realVfs->xDlClose(realVfs, handle);
}

int timedRandomness(sqlite3_vfs *, int size, char *out)
{
    return realVfs->xRandomness(realVfs, size, out);
}

int timedSleep(sqlite3_vfs *, int microseconds)
{
    return realVfs->xSleep(realVfs, microseconds);
}

int timedCurrentTime(sqlite3_vfs *, double *out)
{
    return realVfs->xCurrentTime(realVfs, out);
}

int timedGetLastError(sqlite3_vfs *, int size, char *out)
{
    return realVfs->xGetLastError ? realVfs->xGetLastError(realVfs, size, out) : 0;
}

int timedCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return realVfs->xCurrentTimeInt64(realVfs, out);
}

int timedSetSystemCall(sqlite3_vfs *, const char *name, sqlite3_syscall_ptr call)
{
    return realVfs->xSetSystemCall(realVfs, name, call);
}

sqlite3_syscall_ptr timedGetSystemCall(sqlite3_vfs *, const char *name)
{
    return realVfs->xGetSystemCall(realVfs, name);
}

const char *timedNextSystemCall(sqlite3_vfs *, const char *name)
{
    return realVfs->xNextSystemCall(realVfs, name);
}

} // namespace

bool DiskWaits::want()
{
    wanted = true;
    return true;
}

void DiskWaits::installIfWanted()
{
    if (wanted.load())
        install();
}

void DiskWaits::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        realVfs = sqlite3_vfs_find(nullptr);
        std::memset(&timedVfs, 0, sizeof timedVfs);
        timedVfs.iVersion = realVfs->iVersion < 3 ? realVfs->iVersion : 3;
        timedVfs.szOsFile = int(sizeof(TimedFile)) + realVfs->szOsFile;
        timedVfs.mxPathname = realVfs->mxPathname;
        timedVfs.zName = "nqp-disk-waits";
        timedVfs.xOpen = timedOpen;
        timedVfs.xDelete = timedDelete;
        timedVfs.xAccess = timedAccess;
        timedVfs.xFullPathname = timedFullPathname;
        timedVfs.xDlOpen = timedDlOpen;
        timedVfs.xDlError = timedDlError;
        timedVfs.xDlSym = timedDlSym;
        timedVfs.xDlClose = timedDlClose;
        timedVfs.xRandomness = timedRandomness;
        timedVfs.xSleep = timedSleep;
        timedVfs.xCurrentTime = timedCurrentTime;
        timedVfs.xGetLastError = timedGetLastError;
        if (timedVfs.iVersion >= 2)
            timedVfs.xCurrentTimeInt64 = timedCurrentTimeInt64;
        if (timedVfs.iVersion >= 3) {
            timedVfs.xSetSystemCall = timedSetSystemCall;
            timedVfs.xGetSystemCall = timedGetSystemCall;
            timedVfs.xNextSystemCall = timedNextSystemCall;
        }
        layerInstalled = sqlite3_vfs_register(&timedVfs, 1) == SQLITE_OK;
    });
}

bool DiskWaits::installed()
{
    return layerInstalled.load();
}

qint64 DiskWaits::ofThisThreadNs()
{
    return threadDiskNs;
}
