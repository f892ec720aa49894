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
    BackupFailed,   // the executable could not be renamed; both files unchanged
    RenameFailed    // the package could not be renamed; the executable was put back
};

// Deletes a leftover "<exePath>.old", then, when hasDownload is true and the
// MD5 of packagePath equals expectedMd5 (letter case ignored) and the package
// is a program this system can start (a Windows installer is not), renames
// exePath to "<exePath>.old" and packagePath to exePath; the package first
// gains the executable's permission bits (a download has no execute bits).
// When the second
// rename fails the first one is undone, so exePath always names a program.
// Logs the outcome of a swap attempt and, unless a rename failed, the
// goodbye line.
Result apply(const QString &exePath, bool hasDownload, const QString &packagePath,
             const QString &expectedMd5);

// Ends the program by quitting the event loop (tests install their own
// handler; an empty one restores the default).
void requestQuit();
void setQuitHandler(std::function<void()> handler);

// Test hook: makes the rename of the package fail (simulates a locked file).
void setFailPackageRenameForTest(bool fail);

} // namespace UpdateSwap
