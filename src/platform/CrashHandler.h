#pragma once

#include <QString>

// Writes a dump file with a backtrace when the process crashes (SIGSEGV,
// SIGABRT, SIGFPE, SIGILL, SIGBUS), then calls the callback with the dump
// folder, the dump id (the file is <folder>/<id>.dmp), the context and whether
// the file was written. After the callback the signal's default action ends the
// process.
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
