#include "ClientLog.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

QFile *g_logFile = nullptr;

namespace {
// Entries from several threads are written one at a time and never interleave.
QMutex g_logMutex;
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        return;
    QMutexLocker lock(&g_logMutex);
    if (!g_logFile || !g_logFile->isOpen() || !g_logFile->isWritable())
        return;
    // The file is opened unbuffered: each entry reaches the file in one write.
    g_logFile->write(message.toUtf8());
}

namespace ClientLog {

QString format(const QDateTime &when, const char *sourceFile, int line, const QString &level,
               const QString &module, const QString &text)
{
    QString file = QString::fromLocal8Bit(sourceFile);
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        file = file.mid(slash + 1);
    const QDateTime local = when.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::asprintf("\n%d/%02d/%02d %02d:%02d:%02d [mivo] ", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second())
           + file + QString::asprintf(":%04d", line) + QLatin1Char('[') + level
           + QStringLiteral("][") + module + QLatin1Char(']') + text;
}

void write(const char *sourceFile, int line, const QString &level, const QString &module,
           const QString &text)
{
    const QString entry = format(Clock::now(), sourceFile, line, level, module, text);
    QMessageLogger(sourceFile, line, nullptr).debug("%s", entry.toUtf8().constData());
}

QString logFilePath()
{
    return AppPaths::file(QStringLiteral("NQPClient.log"));
}

bool openLogFile(const QString &path)
{
    QMutexLocker lock(&g_logMutex);
    const QFileInfo info(path);
    if (info.exists() && info.size() > kMaxLogSize)
        QFile::remove(path);
    auto *file = new QFile(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        delete file;
        return false;
    }
    delete g_logFile;
    g_logFile = file;
    return true;
}

void closeLogFile()
{
    QMutexLocker lock(&g_logMutex);
    delete g_logFile;
    g_logFile = nullptr;
}

namespace {
// Gateway paths whose next segment is a verification code or the digest of a
// password (the export checks): the log keeps the path up to the marker's
// last segment and drops everything after it.
const char *const kSecretSegmentPaths[] = {
    "/kx_nqp_deliver/sendOrderWaybill/f81/",
    "/kx_nqp_sysbar/tiUserAddress/f60/",
    "/kx_nqp_sysbar/tiUserCore/f10/",
};
} // namespace

QString maskedPhone(const QString &phone)
{
    const int n = phone.size();
    QString masked = phone;
    return masked.replace(n / 4, n / 2, QStringLiteral("****"));
}

QString loggableUrl(const QUrl &url)
{
    QUrl logged = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    // Compared on the decoded path, so that no spelling of a marker escapes.
    const QString path = logged.path(QUrl::FullyDecoded);
    int cut = -1;
    for (const char *marker : kSecretSegmentPaths) {
        const int at = path.indexOf(QLatin1String(marker), 0, Qt::CaseInsensitive);
        if (at >= 0 && (cut < 0 || at < cut))
            cut = at + int(qstrlen(marker)) - 1; // keeps the marker, not its trailing "/"
    }
    if (cut >= 0)
        logged.setPath(path.left(cut), QUrl::DecodedMode);
    return logged.toString();
}

} // namespace ClientLog
