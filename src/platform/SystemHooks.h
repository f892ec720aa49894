#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>

// The few things the client asks of the desktop: open a link in the default
// browser, start a program detached, end the process. Tests replace them.
namespace SystemHooks {

using OpenUrlFn = std::function<bool(const QUrl &)>;
using LaunchDetachedFn = std::function<bool(const QString &program, const QStringList &arguments)>;
using TerminateFn = std::function<void(int exitCode)>;

// The default opens the link with the desktop (SystemHooks_Gui.cpp, in the
// platform's GUI library).
bool openUrl(const QUrl &url);
bool launchDetached(const QString &program, const QStringList &arguments = {});
void terminate(int exitCode);

// Whether the file is a program this system can start: an ELF executable or
// a script that names its interpreter ("#!").
bool isRunnableProgram(const QString &path);

// An empty function restores the default behaviour.
void setOpenUrl(OpenUrlFn fn);
void setLaunchDetached(LaunchDetachedFn fn);
void setTerminate(TerminateFn fn);

} // namespace SystemHooks
