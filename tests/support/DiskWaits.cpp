/*
 * Adds up the time each thread spends in SQLite's disk calls. A timing layer is registered over
 * the default VFS, and its methods hold a Timed object while the wrapped VFS does the work; the
 * object's destructor adds to a total kept per thread, which ofThisThreadNs reads. The layer is
 * optional: want sets a flag, and installIfWanted registers the layer only if the flag is set by
 * then.
 */
#include "DiskWaits.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "PassThroughVfs.h"

#include <atomic>
#include <mutex>

namespace {

// Initialised at compile time, so a want() called while another file's statics are being set up is
// not overwritten later.
std::atomic<bool> wanted{false};
std::atomic<bool> layerInstalled{false};
// SQLite keeps the pointer after registration, so this has to last as long as the process uses
// SQLite.
sqlite3_vfs timedVfs;
// A running total that is not reset here; the time of one piece of work is the difference of two
// readings on the same thread.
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
        // A call of 5 ms during which the driver counted 2 ms of lock wait adds 3 ms. Timed
        // objects must not be nested on a thread, or the inner time would count twice.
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

using PassThroughVfs::realOf;

int timedClose(sqlite3_file *file)
{
    // Destroyed only after the return expression has been evaluated, so the whole real call is
    // measured. The other timed methods rely on the same order.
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

int timedFileControl(sqlite3_file *file, int op, void *arg)
{
    sqlite3_file *real = realOf(file);
    // Other operations return before a Timed object exists and so add nothing.
    if (op != SQLITE_FCNTL_SIZE_HINT)
        return real->pMethods->xFileControl(real, op, arg);
    // The unix VFS grows the file to the hinted size (room taken on the disk).
    const Timed timed;
    return real->pMethods->xFileControl(real, op, arg);
}

int timedShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
{
    const Timed timed;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmMap(real, region, size, extend, out);
}

int timedShmUnmap(sqlite3_file *file, int deleteFlag)
{
    const Timed timed;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

// The calls that go to the disk are timed; the lock calls (the file's and
// the log's shared memory's) and the rest pass through untimed.
void putTimedMethods(sqlite3_io_methods *m)
{
    m->xClose = timedClose;
    m->xRead = timedRead;
    m->xWrite = timedWrite;
    m->xTruncate = timedTruncate;
    m->xSync = timedSync;
    m->xFileControl = timedFileControl;
    // The shared memory methods exist only from version 2 of SQLite's method table.
    if (m->iVersion >= 2) {
        m->xShmMap = timedShmMap;
        m->xShmUnmap = timedShmUnmap;
    }
}

const PassThroughVfs::IoMethods timedMethods = PassThroughVfs::ioMethods(putTimedMethods);

int timedOpen(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    const Timed timed;
    return PassThroughVfs::open(vfs, name, file, sizeof(PassThroughVfs::File), flags, outFlags,
                                timedMethods);
}

int timedDelete(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    const Timed timed;
    sqlite3_vfs *real = PassThroughVfs::wrappedOf(vfs);
    return real->xDelete(real, name, syncDir);
}

int timedAccess(sqlite3_vfs *vfs, const char *name, int flags, int *out)
{
    const Timed timed;
    sqlite3_vfs *real = PassThroughVfs::wrappedOf(vfs);
    return real->xAccess(real, name, flags, out);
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
    // Running this twice would make the layer find itself as the default and wrap itself.
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        PassThroughVfs::fill(&timedVfs, sqlite3_vfs_find(nullptr), "nqp-disk-waits",
                             sizeof(PassThroughVfs::File));
        timedVfs.xOpen = timedOpen;
        timedVfs.xDelete = timedDelete;
        timedVfs.xAccess = timedAccess;
        // Stays false when SQLite refuses the registration, and call_once does not try again.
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
