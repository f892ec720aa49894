#pragma once

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <cstddef>

// What the test layers under SQLite (DiskBudget, DiskWaits) share: each is a
// VFS that wraps another one (the process's default when it is installed)
// and changes a few of its calls; every call it does not change goes to the
// wrapped VFS, or to the wrapped VFS's file, as it stands.
//
// A layer's file starts with File (its own fields, if any, follow it); the
// wrapped VFS's file lies right after the layer's whole struct, whose size the
// layer gives as ownFileSize.
namespace PassThroughVfs {

struct File
{
    sqlite3_file base;
    sqlite3_file *real; // the wrapped VFS's file
};

// The wrapped VFS's file behind a layer's file.
sqlite3_file *realOf(sqlite3_file *file);
// The VFS a layer wraps (kept in its pAppData by fill()).
sqlite3_vfs *wrappedOf(sqlite3_vfs *layer);

// Fills layer with the wrapped VFS's version (3 at most), sizes and calls,
// all passed through to it, apart from xOpen, which the layer sets (with
// open() below); the layer then puts in the calls it changes.
void fill(sqlite3_vfs *layer, sqlite3_vfs *wrapped, const char *name, std::size_t ownFileSize);

// A layer's tables of io methods, one for each version a wrapped file's
// methods may have (1, 2, 3 and later): every call passes through to the
// wrapped file apart from those the layer puts in with putOwn (which sees the
// table's iVersion).
struct IoMethods
{
    sqlite3_io_methods byVersion[3];
};
IoMethods ioMethods(void (*putOwn)(sqlite3_io_methods *methods));

// The layer's xOpen without its own work: opens the wrapped VFS's file behind
// file and gives file the layer's table for the wrapped file's version, none
// when the wrapped open gave its file none.
int open(sqlite3_vfs *layer, const char *name, sqlite3_file *file, std::size_t ownFileSize,
         int flags, int *outFlags, const IoMethods &methods);

} // namespace PassThroughVfs
