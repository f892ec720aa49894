#pragma once

#include <QString>
#include <functional>

// The exit-time swap of a silently downloaded update: the running executable
// keeps its old file as "<exe>.old" and the downloaded package takes its name.
namespace UpdateSwap {

enum class Result {
    NothingToSwap,  // no finished download, or its MD5 does not match
    NotRunnable,    // the package is no program of this system; nothing changed
    Swapped,        // the package now carries the executable's name
    BackupFailed,   // no "<exe>.old" could be made; both files unchanged
    RenameFailed    // the package could not take the executable's name; the
                    // executable is unchanged
};

// The file of the running program, as the system started it (not the first
// command-line argument, which may be a bare name or a link).
QString programPath();

// Deletes a leftover "<exePath>.old" (and "<exePath>.new", a copy staged by
// an interrupted swap), then, when hasDownload is true and the MD5 of
// packagePath equals expectedMd5 (letter case ignored) and the package is a
// program this system can start (a Windows installer is not), swaps: the
// package first gains the executable's permission bits (a download has no
// execute bits); "<exePath>.old" is made as a second name of (or, where the
// file system has none, a copy of) the executable; then the package replaces
// exePath in one rename. At no moment is exePath without a program: it names
// the old one until the rename, the new one after it. When the package
// cannot take the name, the ".old" name is dropped again.
// Logs the outcome of a swap attempt and, unless the backup or the rename
// failed, the goodbye line.
Result apply(const QString &exePath, bool hasDownload, const QString &packagePath,
             const QString &expectedMd5);

// apply() on programPath() with the finished silent download, if any.
Result applyDownloaded();

// Ends the program by quitting the event loop (tests install their own
// handler; an empty one restores the default).
void requestQuit();
void setQuitHandler(std::function<void()> handler);

// Test hooks: makes the rename of the package fail (simulates a locked file);
// an observer called after each change of a file during a swap, with the
// step's name ("backup", "staged", "replaced", "undone").
void setFailPackageRenameForTest(bool fail);
void setStepObserverForTest(std::function<void(const QString &step)> observer);

} // namespace UpdateSwap
