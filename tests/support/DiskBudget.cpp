/*
 * Simulates limited free space by standing between SQLite and the real VFS. The replaced file
 * methods work out how far a file grows or shrinks and pass the difference to take or giveBack,
 * then leave the real work to the wrapped VFS. The limit, the remaining bytes and the refusal
 * count are shared by the whole process under one mutex.
 */
#include "DiskBudget.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "PassThroughVfs.h"

#include <sys/stat.h>

#include <mutex>

namespace {

std::mutex budgetMutex;
bool limited = false;
qint64 budget = 0;
int refused = 0;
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
        // A refusal leaves the budget untouched: with 100 left, a growth of 150 fails, and a later
        // one of 80 still passes and leaves 20.
        ++refused;
        return false;
    }
    budget -= growth;
    return true;
}

void giveBack(qint64 bytes)
{
    // A truncate that lengthened its file arrives here with a negative amount, which take has
    // already charged.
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
    // Must stay the first member, because SQLite's file pointer is cast straight to BudgetFile.
    PassThroughVfs::File wrap;
    bool deleteOnClose;
};

using PassThroughVfs::realOf;

qint64 currentSize(sqlite3_file *real)
{
    sqlite3_int64 size = 0;
    return real->pMethods->xFileSize(real, &size) == SQLITE_OK ? qint64(size) : 0;
}

int budgetClose(sqlite3_file *file)
{
    BudgetFile *f = reinterpret_cast<BudgetFile *>(file);
    sqlite3_file *real = f->wrap.real;
    // The size is read while the file is still open; after xClose the handle can no longer be
    // asked.
    const qint64 size = f->deleteOnClose ? currentSize(real) : 0;
    const int rc = real->pMethods->xClose(real);
    giveBack(size);
    return rc;
}

int budgetWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = realOf(file);
    // A gap before the offset counts too: writing 4096 bytes at 8192 into a file of 4096 is a
    // growth of 8192.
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
        // The real method is called directly, since budgetTruncate would give back bytes that were
        // never taken.
        real->pMethods->xTruncate(real, before);
        return SQLITE_FULL;
    }
    return rc;
}

void putBudgetMethods(sqlite3_io_methods *m)
{
    m->xClose = budgetClose;
    m->xWrite = budgetWrite;
    m->xTruncate = budgetTruncate;
    m->xFileControl = budgetFileControl;
}

const PassThroughVfs::IoMethods budgetMethods = PassThroughVfs::ioMethods(putBudgetMethods);

int budgetOpen(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    BudgetFile *f = reinterpret_cast<BudgetFile *>(file);
    f->deleteOnClose = (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
    return PassThroughVfs::open(vfs, name, file, sizeof(BudgetFile), flags, outFlags,
                                budgetMethods);
}

int budgetDelete(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    sqlite3_vfs *real = PassThroughVfs::wrappedOf(vfs);
    // Read before the delete, as the size is gone afterwards.
    const qint64 size = sizeOnDisk(name);
    const int rc = real->xDelete(real, name, syncDir);
    if (rc == SQLITE_OK)
        giveBack(size);
    return rc;
}

} // namespace

void DiskBudget::install()
{
    // A second run would find budgetVfs as the default and make it wrap itself.
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        PassThroughVfs::fill(&budgetVfs, sqlite3_vfs_find(nullptr), "nqp-disk-budget",
                             sizeof(BudgetFile));
        budgetVfs.xOpen = budgetOpen;
        budgetVfs.xDelete = budgetDelete;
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
    // limitTo does not reset the count, so a test with several limits compares two readings.
    std::lock_guard<std::mutex> lock(budgetMutex);
    return refused;
}

DiskBudget::Guard::Guard(qint64 freeBytes)
{
    limitTo(freeBytes);
}

// Guards do not nest: the end of an inner one lifts the outer one's limit as well.
DiskBudget::Guard::~Guard()
{
    lift();
}
