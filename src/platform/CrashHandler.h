#pragma once

#include <QString>

// Writes a dump file with a backtrace when the process crashes (SIGSEGV,
// SIGABRT, SIGFPE, SIGILL, SIGBUS), then has the callback called with the dump
// folder, the dump id (the file is <folder>/<id>.dmp), the context and whether
// the file was written. After the callback the signal's default action ends the
// process.
//
// The signal handler itself only makes system calls on memory prepared at
// installation (the file name, the dump's header); it allocates nothing and
// takes no lock. The callback, which may log, runs on a thread started at
// installation; the handler wakes it and waits for it at most a few seconds,
// so a callback that waits for a lock the crashed thread holds cannot keep
// the process alive. One handler is installed at a time.
class CrashHandler
{
public:
    using Callback = bool (*)(const char *dumpFolder, const char *dumpId, void *context,
                              bool succeeded);

    CrashHandler(const QString &dumpFolder, Callback callback, void *context);
    ~CrashHandler();

    CrashHandler(const CrashHandler &) = delete;
    CrashHandler &operator=(const CrashHandler &) = delete;

    // Path of the file the next crash will write.
    QString nextDumpPath() const;
};
