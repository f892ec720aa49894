#include "OwnPrintJobs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

namespace {

// Four hex digits of this computer's identity: another computer's jobs under
// the same user name at a shared server are not this program's.
QString machineMark()
{
    static const QString mark = [] {
        QByteArray id = QSysInfo::machineUniqueId();
        if (id.isEmpty())
            id = QSysInfo::machineHostName().toUtf8();
        return QString::fromLatin1(
            QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(4));
    }();
    return mark;
}

const QRegularExpression &titleForm()
{
    static const QRegularExpression form(QStringLiteral(" #([0-9a-f]{4})-[0-9a-f]{8}$"));
    return form;
}

QMutex &sendingMutex()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString> &beingSent()
{
    static QSet<QString> titles;
    return titles;
}

bool isBeingSent(const QString &title)
{
    QMutexLocker lock(&sendingMutex());
    return beingSent().contains(title);
}

// The subscription the jobs are made under now, for each print server.
struct EndSubscription
{
    int id = 0;
    int jobs = 0;
    qint64 madeMs = 0;
};

QMutex &subscriptionMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, EndSubscription> &subscriptions()
{
    static QHash<QString, EndSubscription> byPrinter;
    return byPrinter;
}

} // namespace

namespace OwnPrintJobs {

int endSubscription(PrinterStatus *spooler, bool *silent)
{
    *silent = false;
    const QString key = QString::number(quintptr(spooler));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        QMutexLocker lock(&subscriptionMutex());
        EndSubscription &current = subscriptions()[key];
        if (current.madeMs > 0 && current.jobs < kJobsPerSubscription
            && now - current.madeMs < 24 * 3600 * 1000LL) {
            ++current.jobs;
            return current.id;
        }
    }
    // Asked outside the lock: a check of the printers does not wait.
    const int id = spooler->subscribeJobEnds(kSubscriptionLeaseSeconds);
    if (id <= 0 && spooler->lastError() == SpoolerBits::ERROR_TIMEOUT) {
        *silent = true;
        return 0;
    }
    // A refusal is asked again after as many jobs.
    QMutexLocker lock(&subscriptionMutex());
    subscriptions()[key] = EndSubscription{qMax(id, 0), 1, now};
    return qMax(id, 0);
}

void subscriptionGone(int subscriptionId)
{
    QMutexLocker lock(&subscriptionMutex());
    for (EndSubscription &current : subscriptions()) {
        if (current.id == subscriptionId)
            current = EndSubscription();
    }
}

void forgetSubscriptions()
{
    QMutexLocker lock(&subscriptionMutex());
    subscriptions().clear();
}


QString newTitle(const QString &documentName)
{
    const QString name = documentName.isEmpty() ? QStringLiteral("面单") : documentName;
    return QStringLiteral("%1 #%2-%3")
        .arg(name, machineMark())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

bool isOwn(const SpoolerQueuedJob &job, const QString &user)
{
    if (user.isEmpty() || job.user != user)
        return false;
    const QRegularExpressionMatch match = titleForm().match(job.title);
    return match.hasMatch() && match.captured(1) == machineMark();
}

void sending(const QString &title)
{
    QMutexLocker lock(&sendingMutex());
    beingSent().insert(title);
}

void sent(const QString &title)
{
    QMutexLocker lock(&sendingMutex());
    beingSent().remove(title);
}

QVector<SpoolerQueuedJob> settle(PrinterStatus *spooler, const QString &printerName,
                                 const QVector<SpoolerQueuedJob> &queue, QStringList *cancelled,
                                 QStringList *kept)
{
    const QString user = spooler->jobUser();
    for (const SpoolerQueuedJob &job : queue) {
        if (!isOwn(job, user) || !job.reasons.contains(QStringLiteral("job-incoming"))
            || job.id <= 0 || isBeingSent(job.title))
            continue;
        if (spooler->cancelJob(printerName, job.id))
            *cancelled << job.title;
        else
            *kept << job.title;
    }
    return others(queue, user);
}

Unanswered traceUnanswered(PrinterStatus *spooler, const QString &printerName,
                           const QString &title, int *jobId)
{
    *jobId = 0;
    if (isBeingSent(title))
        return Unanswered::Waiting;
    int found = 0;
    if (!spooler->findJob(printerName, title, &found))
        return spooler->lastError() == SpoolerBits::ERROR_INVALID_PRINTER_NAME
                   ? Unanswered::NotMade // its printer is gone, and its jobs with it
                   : Unanswered::Waiting;
    if (found <= 0)
        return Unanswered::NotListed;
    SpoolerJobInfo info;
    if (!spooler->jobInfo(printerName, found, &info))
        return spooler->lastError() == SpoolerBits::ERROR_INVALID_PRINTER_NAME
                   ? Unanswered::NotMade
                   : Unanswered::Waiting;
    using State = SpoolerJobInfo::State;
    const bool ended =
        info.state == State::Completed || info.state == State::Canceled || info.state == State::Aborted;
    if (!ended && info.reasons.contains(QStringLiteral("job-incoming"))) {
        // Made, and its document will never come: out of the queue.
        if (!spooler->cancelJob(printerName, found))
            return Unanswered::Waiting;
        return Unanswered::NotMade;
    }
    *jobId = found;
    return Unanswered::Made;
}

QVector<SpoolerQueuedJob> others(const QVector<SpoolerQueuedJob> &queue, const QString &user)
{
    QVector<SpoolerQueuedJob> rest;
    for (const SpoolerQueuedJob &job : queue) {
        if (!isOwn(job, user))
            rest.append(job);
    }
    return rest;
}

} // namespace OwnPrintJobs
