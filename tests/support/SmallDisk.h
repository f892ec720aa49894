#pragma once

#include <QString>
#include <QtGlobal>

// A real small disk for the tests: a tmpfs of a given size mounted on a
// folder, in a mount namespace of the test process alone, so nobody else
// sees it and it goes when the process ends. Unlike DiskBudget, which
// refuses SQLite's growth with SQLITE_FULL, this is the file system itself
// running out: the -shm file that cannot grow, a file that cannot be
// created, statvfs reporting no room.
//
// enterPrivateMounts() must run first thing in main(), before any thread
// starts (a process of several threads cannot leave their mount namespace).
// It needs root; without it available() is false and the tests skip.
class SmallDisk
{
public:
    static bool enterPrivateMounts();
    static bool available();

    // Mounts a tmpfs of bytes on folder (made when missing); what the folder
    // held is hidden while it is mounted.
    SmallDisk(const QString &folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString folder() const { return m_folder; }

    // Fills the disk with a file of its own until leftBytes are free (0:
    // until the disk refuses more); true when the disk took all it could.
    bool fill(qint64 leftBytes = 0);
    // Gives the room fill() took back.
    void unfill();

private:
    QString m_folder;
    bool m_mounted = false;
};

// NQP_TEST_MAIN (TestSupport.h) for a test that mounts small disks: the
// process leaves the common mount namespace before anything else runs.
#define NQP_SMALL_DISK_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        SmallDisk::enterPrivateMounts();                                                           \
        QApplication app(argc, argv);                                                              \
        nqpPrepareTestEnvironment(__FILE__);                                                       \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
