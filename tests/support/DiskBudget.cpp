#include "DiskBudget.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <sys/stat.h>

#include <cstring>
#include <mutex>

namespace {

std::mutex budgetMutex;
bool limited = false;
qint64 budget = 0;
int refused = 0;
sqlite3_vfs *realVfs = nullptr;
sqlite3_vfs budgetVfs;

// Takes growth bytes from the budget: false when they are not there.
bool take(qint64 growth)
{
    if (growth <= 0)
        return true;
    std::lock_guard<std::mutex> lock(budgetMutex);
    if (!limited)
        return true;
    if (growth > budget) {
        ++refused;
        return false;
    }
    budget -= growth;
    return true;
}

void giveBack(qint64 bytes)
{
    if (bytes <= 0)
        return;
    std::lock_guard<std::mutex> lock(budgetMutex);
    if (limited)
        budget += bytes;
}

qint64 sizeOnDisk(const char *path)
{
    struct stat info;
    return path && ::stat(path, &info) == 0 ? qint64(info.st_size) : 0;
}

struct BudgetFile
{
    sqlite3_file base;
    sqlite3_file *real; // the wrapped VFS's file, right after this struct
    bool deleteOnClose;
};

sqlite3_file *realOf(sqlite3_file *file)
{
    return reinterpret_cast<BudgetFile *>(file)->real;
}

qint64 currentSize(sqlite3_file *real)
{
    sqlite3_int64 size = 0;
    return real->pMethods->xFileSize(real, &size) == SQLITE_OK ? qint64(size) : 0;
}

int budgetClose(sqlite3_file *file)
{
    BudgetFile *f = reinterpret_cast<BudgetFile *>(file);
    const qint64 size = f->deleteOnClose ? currentSize(f->real) : 0;
    const int rc = f->real->pMethods->xClose(f->real);
    giveBack(size);
    return rc;
}

int budgetRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

int budgetWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = realOf(file);
    const qint64 growth = qint64(offset) + amount - currentSize(real);
    if (!take(growth))
        return SQLITE_FULL;
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int budgetTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    sqlite3_file *real = realOf(file);
    const qint64 before = currentSize(real);
    if (!take(qint64(size) - before))
        return SQLITE_FULL;
    const int rc = real->pMethods->xTruncate(real, size);
    if (rc == SQLITE_OK)
        giveBack(before - qint64(size));
    return rc;
}

int budgetSync(sqlite3_file *file, int flags)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSync(real, flags);
}

int budgetFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}

int budgetLock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xLock(real, level);
}

int budgetUnlock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}

int budgetCheckReservedLock(sqlite3_file *file, int *out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, out);
}

int budgetFileControl(sqlite3_file *file, int op, void *arg)
{
    sqlite3_file *real = realOf(file);
    if (op != SQLITE_FCNTL_SIZE_HINT)
        return real->pMethods->xFileControl(real, op, arg);
    // The unix VFS grows the file to the hinted size when it allocates in
    // chunks: the room it took counts, and without room the file goes back.
    const qint64 before = currentSize(real);
    const int rc = real->pMethods->xFileControl(real, op, arg);
    const qint64 after = currentSize(real);
    if (!take(after - before)) {
        real->pMethods->xTruncate(real, before);
        return SQLITE_FULL;
    }
    return rc;
}

int budgetSectorSize(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSectorSize(real);
}

int budgetDeviceCharacteristics(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

int budgetShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmMap(real, region, size, extend, out);
}

int budgetShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmLock(real, offset, n, flags);
}

void budgetShmBarrier(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    real->pMethods->xShmBarrier(real);
}

int budgetShmUnmap(sqlite3_file *file, int deleteFlag)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

int budgetFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFetch(real, offset, amount, out);
}

int budgetUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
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
    m.xClose = budgetClose;
    m.xRead = budgetRead;
    m.xWrite = budgetWrite;
    m.xTruncate = budgetTruncate;
    m.xSync = budgetSync;
    m.xFileSize = budgetFileSize;
    m.xLock = budgetLock;
    m.xUnlock = budgetUnlock;
    m.xCheckReservedLock = budgetCheckReservedLock;
    m.xFileControl = budgetFileControl;
    m.xSectorSize = budgetSectorSize;
    m.xDeviceCharacteristics = budgetDeviceCharacteristics;
    if (version >= 2) {
        m.xShmMap = budgetShmMap;
        m.xShmLock = budgetShmLock;
        m.xShmBarrier = budgetShmBarrier;
        m.xShmUnmap = budgetShmUnmap;
    }
    if (version >= 3) {
        m.xFetch = budgetFetch;
        m.xUnfetch = budgetUnfetch;
    }
    return m;
}

const sqlite3_io_methods methodsV1 = methodsFor(1);
const sqlite3_io_methods methodsV2 = methodsFor(2);
const sqlite3_io_methods methodsV3 = methodsFor(3);

int budgetOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    BudgetFile *f = reinterpret_cast<BudgetFile *>(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    f->deleteOnClose = (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
    const int rc = realVfs->xOpen(realVfs, name, f->real, flags, outFlags);
    if (f->real->pMethods) {
        const int version = f->real->pMethods->iVersion;
        f->base.pMethods = version >= 3 ? &methodsV3 : version == 2 ? &methodsV2 : &methodsV1;
    }
    return rc;
}

int budgetDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    const qint64 size = sizeOnDisk(name);
    const int rc = realVfs->xDelete(realVfs, name, syncDir);
    if (rc == SQLITE_OK)
        giveBack(size);
    return rc;
}

int budgetAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return realVfs->xAccess(realVfs, name, flags, out);
}

int budgetFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return realVfs->xFullPathname(realVfs, name, size, out);
}

void *budgetDlOpen(sqlite3_vfs *, const char *name)
{
    return realVfs->xDlOpen(realVfs, name);
}

void budgetDlError(sqlite3_vfs *, int size, char *out)
{
    realVfs->xDlError(realVfs, size, out);
}

void (*budgetDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return realVfs->xDlSym(realVfs, handle, symbol);
}

void budgetDlClose(sqlite3_vfs *, void *handle)
{
    realVfs->xDlClose(realVfs, handle);
}

int budgetRandomness(sqlite3_vfs *, int size, char *out)
{
    return realVfs->xRandomness(realVfs, size, out);
}

int budgetSleep(sqlite3_vfs *, int microseconds)
{
    return realVfs->xSleep(realVfs, microseconds);
}

int budgetCurrentTime(sqlite3_vfs *, double *out)
{
    return realVfs->xCurrentTime(realVfs, out);
}

int budgetGetLastError(sqlite3_vfs *, int size, char *out)
{
    return realVfs->xGetLastError ? realVfs->xGetLastError(realVfs, size, out) : 0;
}

int budgetCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return realVfs->xCurrentTimeInt64(realVfs, out);
}

int budgetSetSystemCall(sqlite3_vfs *, const char *name, sqlite3_syscall_ptr call)
{
    return realVfs->xSetSystemCall(realVfs, name, call);
}

sqlite3_syscall_ptr budgetGetSystemCall(sqlite3_vfs *, const char *name)
{
    return realVfs->xGetSystemCall(realVfs, name);
}

const char *budgetNextSystemCall(sqlite3_vfs *, const char *name)
{
    return realVfs->xNextSystemCall(realVfs, name);
}

} // namespace

void DiskBudget::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        realVfs = sqlite3_vfs_find(nullptr);
        std::memset(&budgetVfs, 0, sizeof budgetVfs);
        budgetVfs.iVersion = realVfs->iVersion < 3 ? realVfs->iVersion : 3;
        budgetVfs.szOsFile = int(sizeof(BudgetFile)) + realVfs->szOsFile;
        budgetVfs.mxPathname = realVfs->mxPathname;
        budgetVfs.zName = "nqp-disk-budget";
        budgetVfs.xOpen = budgetOpen;
        budgetVfs.xDelete = budgetDelete;
        budgetVfs.xAccess = budgetAccess;
        budgetVfs.xFullPathname = budgetFullPathname;
        budgetVfs.xDlOpen = budgetDlOpen;
        budgetVfs.xDlError = budgetDlError;
        budgetVfs.xDlSym = budgetDlSym;
        budgetVfs.xDlClose = budgetDlClose;
        budgetVfs.xRandomness = budgetRandomness;
        budgetVfs.xSleep = budgetSleep;
        budgetVfs.xCurrentTime = budgetCurrentTime;
        budgetVfs.xGetLastError = budgetGetLastError;
        if (budgetVfs.iVersion >= 2)
            budgetVfs.xCurrentTimeInt64 = budgetCurrentTimeInt64;
        if (budgetVfs.iVersion >= 3) {
            budgetVfs.xSetSystemCall = budgetSetSystemCall;
            budgetVfs.xGetSystemCall = budgetGetSystemCall;
            budgetVfs.xNextSystemCall = budgetNextSystemCall;
        }
        sqlite3_vfs_register(&budgetVfs, 1);
    });
}

void DiskBudget::limitTo(qint64 freeBytes)
{
    install();
    std::lock_guard<std::mutex> lock(budgetMutex);
    limited = true;
    budget = freeBytes;
}

void DiskBudget::lift()
{
    std::lock_guard<std::mutex> lock(budgetMutex);
    limited = false;
}

qint64 DiskBudget::freeBytes()
{
    std::lock_guard<std::mutex> lock(budgetMutex);
    return limited ? budget : -1;
}

int DiskBudget::refusedWrites()
{
    std::lock_guard<std::mutex> lock(budgetMutex);
    return refused;
}

DiskBudget::Guard::Guard(qint64 freeBytes)
{
    limitTo(freeBytes);
}

DiskBudget::Guard::~Guard()
{
    lift();
}
