#pragma once

#include <QtGlobal>

// A full disk for the tests, under SQLite: an SQLite VFS that wraps the
// process's default one and is registered as the default in its place, so
// every connection opened after install() reads and writes through it.
//
// While a budget is set, a write or truncate that would make a file larger
// takes the growth from the budget; one that needs more than is left fails
// with SQLITE_FULL and writes nothing, as the disk answers ENOSPC. A write
// that stays inside a file's present size needs no room. Truncating or
// deleting a file (the main file, its -wal and -journal, temp files deleted
// when closed) gives its bytes back. Without a budget everything is written.
//
// Connections opened before install() do not go through it: install it
// before the test opens its files (DiskBudget::Guard does).
class DiskBudget
{
public:
    // Registers the VFS as the default (once per process).
    static void install();
    // From now on the files may grow by freeBytes in all.
    static void limitTo(qint64 freeBytes);
    // No limit any more.
    static void lift();
    // Bytes the files may still grow by; -1 without a limit.
    static qint64 freeBytes();
    // Writes refused for want of room since install().
    static int refusedWrites();

    // Installs, limits to freeBytes and lifts the limit when it ends.
    class Guard
    {
    public:
        explicit Guard(qint64 freeBytes);
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
    };
};
