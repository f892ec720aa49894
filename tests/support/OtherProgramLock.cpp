/*
 * Drives a helper process that locks a database file, by single lines over its input and output.
 * hold() sends the key and waits for HOLDING; release() sends an empty line and waits for RELEASED
 * and a clean exit. The destructor kills a helper that still runs.
 */
#include "OtherProgramLock.h"

#include "platform/sqlcipher/SqlCipherKeys.h"

#include <QDeadlineTimer>

namespace {

// A line of the program's output, or empty once it ended or said nothing
// for a minute.
QString nextLine(QProcess &process)
{
    // One deadline for the whole wait, so output that arrives without a line end cannot prolong
    // it.
    QDeadlineTimer deadline(60000);
    while (!process.canReadLine()) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired()
            || !process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return process.canReadLine() ? QString::fromUtf8(process.readLine()).trimmed()
                                         : QString();
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

} // namespace

OtherProgramLock::~OtherProgramLock()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

bool OtherProgramLock::hold(const QString &path, const QString &keyText)
{
    // The raw key: the program then derives nothing, whatever rounds this
    // process keys its files with.
    QByteArray key = SqlCipherKeys::rawKeyText(keyText.toUtf8(), SqlCipherKeys::fileSalt(path));
    // Without a raw key the key text itself is sent, and the helper has to derive the key.
    if (key.isEmpty())
        key = keyText.toUtf8();
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(NQP_LOCK_HOLDER), {path});
    if (!m_process.waitForStarted(30000)) {
        m_why = m_process.errorString();
        return false;
    }
    m_process.write(key + '\n');
    const QString line = nextLine(m_process);
    if (line == QLatin1String("HOLDING"))
        return true;
    // A line other than HOLDING is the reason itself; with no line, the error output is.
    m_why = line.isEmpty() ? QString::fromUtf8(m_process.readAllStandardError()) : line;
    return false;
}

bool OtherProgramLock::release()
{
    if (m_process.state() == QProcess::NotRunning)
        return false;
    m_process.write("\n");
    m_process.closeWriteChannel();
    // Read before the wait for the end, but RELEASED alone is not enough: the exit code must be 0
    // too.
    const bool released = nextLine(m_process) == QLatin1String("RELEASED");
    return m_process.waitForFinished(30000) && m_process.exitCode() == 0 && released;
}
