/*
 * Starting a program and ending the process each go through a replaceable function, with QProcess
 * and std::exit used while it is empty.
 */
#include "SystemHooks.h"

#include <QFile>
#include <QProcess>

#include <cstdlib>

namespace SystemHooks {
namespace {
LaunchDetachedFn g_launchDetached;
TerminateFn g_terminate;
}

bool launchDetached(const QString &program, const QStringList &arguments)
{
    if (g_launchDetached)
        return g_launchDetached(program, arguments);
    return QProcess::startDetached(program, arguments);
}

bool isRunnableProgram(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // The literal is in two pieces because the E would otherwise be read as another hex digit of
    // \x7f.
    return head == QByteArrayLiteral("\x7f" "ELF") || head.startsWith("#!");
}

void terminate(int exitCode)
{
    if (g_terminate) {
        g_terminate(exitCode);
        // A replacement may come back, and without this return the process would still exit.
        return;
    }
    std::exit(exitCode);
}

void setLaunchDetached(LaunchDetachedFn fn) { g_launchDetached = std::move(fn); }
void setTerminate(TerminateFn fn) { g_terminate = std::move(fn); }

} // namespace SystemHooks
