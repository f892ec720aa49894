#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QUrl>
#include <QtGlobal>

// The operation log "NQPClient.log" in the application folder.
//
// CLIENT_LOG(level, module, text) emits one debug message in the log format;
// the process message handler appends debug messages to the open log file.
// Levels: "运行", "错误", "警告". Modules: "窗口主体", "用户登录", "打印发货",
// "系统设置", "物流监控", "通讯录", "工具箱", "帮助反馈" (the names below).
#define CLIENT_LOG(level, module, text)                                                            \
    ::ClientLog::write(__FILE__, __LINE__, QString(level), QString(module), QString(text))

// The levels of the log.
namespace LogLevel {
constexpr char kRun[] = "运行";
constexpr char kError[] = "错误";
constexpr char kWarning[] = "警告";
} // namespace LogLevel

// The modules of the log: the part of the client an entry comes from.
namespace LogModule {
constexpr char kMainWindow[] = "窗口主体";
constexpr char kLogin[] = "用户登录";
constexpr char kPrint[] = "打印发货";
constexpr char kSettings[] = "系统设置";
constexpr char kMonitor[] = "物流监控";
constexpr char kAddressBook[] = "通讯录";
constexpr char kToolbox[] = "工具箱";
constexpr char kHelp[] = "帮助反馈";
} // namespace LogModule

// The open log file; null until openLogFile() succeeded.
extern QFile *g_logFile;

// The process message handler: appends debug messages to g_logFile.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

namespace ClientLog {

// Size above which the log is deleted at start (20 MiB).
constexpr qint64 kMaxLogSize = 20971520;

// Formats one entry: "\n%d/%02d/%02d %02d:%02d:%02d [mivo] %s:%04d[%s][%s]%s"
// with the local date and time of `when` and the source path cut after its
// last "/" (a path with backslashes stays whole).
QString format(const QDateTime &when, const char *sourceFile, int line, const QString &level,
               const QString &module, const QString &text);

// Formats with Clock::now() and emits the entry as one debug message.
void write(const char *sourceFile, int line, const QString &level, const QString &module,
           const QString &text);

// application folder + "/NQPClient.log"
QString logFilePath();

// Deletes the file when it is larger than kMaxLogSize, then opens it for
// appending as g_logFile. False when it cannot be opened.
bool openLogFile(const QString &path);

// Closes and forgets g_logFile (tests and shutdown).
void closeLogFile();

// A URL fit for the log: scheme, host, port and path, without query or fragment
// (queries may carry a token), and without the segments after the paths that
// carry a verification code or a password digest. Every log line that names a
// URL takes it from here.
QString loggableUrl(const QUrl &url);

// A phone number fit for the log: n/2 characters from position n/4 become
// "****" (n the length), so an 11-digit mobile keeps its first 2 and last 4.
QString maskedPhone(const QString &phone);

} // namespace ClientLog
