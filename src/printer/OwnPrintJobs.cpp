#include "OwnPrintJobs.h"

#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <algorithm>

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

// Eight hex digits of the user's file a subscription serves.
QByteArray fileMark(const QString &filePath)
{
    return QCryptographicHash::hash(filePath.toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
}

// Eight hex digits for this process: what an earlier process left is told
// from what this one made (under subscriptionMutex()).
QByteArray newProcessMark()
{
    return QByteArray::number(QRandomGenerator::global()->generate() | 0x10000000u, 16);
}
QByteArray g_processMark = newProcessMark();

QByteArray processMark()
{
    return g_processMark;
}

const QByteArray kMarkWord = QByteArrayLiteral("nqp-jobends");

// "nqp-jobends <computer> <file> <process>".
QByteArray subscriptionMark(const QString &filePath)
{
    return kMarkWord + ' ' + machineMark().toLatin1() + ' ' + fileMark(filePath) + ' '
           + processMark();
}

// A subscription this process holds at a print server.
struct Held
{
    int id = 0; // 0: the server refused one (asked again after some jobs)
    QString file;
    QString queue;
    bool current = false; // the next jobs on the queue are made under it
    qint64 sinceMs = 0;   // made or renewed
    int jobs = 0;         // made under a refusal
    bool gone = false;
};

struct Server
{
    QList<Held> held;
    QSet<QString> tidied; // files whose leftovers were looked for
};

QMutex &subscriptionMutex()
{
    static QMutex mutex;
    return mutex;
}

QString g_servedFile; // under subscriptionMutex()

QHash<quintptr, Server> &servers()
{
    static QHash<quintptr, Server> byServer;
    return byServer;
}

Held *currentOf(Server &server, const QString &file, const QString &queue)
{
    // The newest one: two jobs may have asked at once.
    for (int i = server.held.size() - 1; i >= 0; --i) {
        Held &held = server.held[i];
        if (held.current && !held.gone && held.file == file && held.queue == queue)
            return &held;
    }
    return nullptr;
}

void markGone(Server &server, int id)
{
    for (Held &held : server.held) {
        if (held.id == id && id > 0) {
            held.gone = true;
            held.current = false;
        }
    }
}

constexpr qint64 kRenewAfterMs = 24 * 3600 * 1000LL;

} // namespace

namespace OwnPrintJobs {

void serveFile(const QString &filePath)
{
    QMutexLocker lock(&subscriptionMutex());
    g_servedFile = filePath;
}

int endSubscription(PrinterStatus *spooler, const QString &printerName, bool *silent)
{
    *silent = false;
    const quintptr key = quintptr(spooler);
    const QString queue = printerName.section(QLatin1Char('/'), 0, 0);
    const qint64 now = Clock::currentMSecsSinceEpoch();
    QString file;
    QByteArray mark;
    int renew = 0;
    {
        QMutexLocker lock(&subscriptionMutex());
        file = g_servedFile;
        mark = subscriptionMark(file);
        Server &server = servers()[key];
        if (Held *current = currentOf(server, file, queue)) {
            if (current->id == 0 && ++current->jobs < kJobsWithoutSubscription)
                return 0;
            if (current->id == 0)
                current->current = false; // asked again now
            else if (now - current->sinceMs < kRenewAfterMs)
                return current->id;
            else
                renew = current->id;
        }
        server.held.erase(std::remove_if(server.held.begin(), server.held.end(),
                                         [](const Held &held) { return held.id == 0 && !held.current; }),
                          server.held.end());
    }
    // Asked outside the lock: a check of the printers does not wait.
    if (renew > 0) {
        const bool renewed = spooler->renewSubscription(renew, kSubscriptionLeaseSeconds);
        const quint32 why = renewed ? SpoolerBits::ERROR_SUCCESS : spooler->lastError();
        // A server that did not answer, or could not be reached, still holds
        // it for the rest of its lease.
        if (renewed || why == SpoolerBits::ERROR_TIMEOUT || why == SpoolerBits::ERROR_NO_SERVER) {
            QMutexLocker lock(&subscriptionMutex());
            for (Held &held : servers()[key].held) {
                if (held.id == renew && renewed)
                    held.sinceMs = now;
            }
            return renew;
        }
        // Refused. It is gone only when the server no longer lists it; one
        // it still holds goes on telling the ends of the jobs made under it
        // (and is ended once none is followed), and the next jobs are made
        // under a new one, leased anew.
        bool held = why != SpoolerBits::ERROR_INVALID_PRINTER_NAME;
        QVector<PrinterStatus::Subscription> list;
        if (spooler->subscriptions(&list))
            held = std::any_of(list.cbegin(), list.cend(),
                               [&](const PrinterStatus::Subscription &one) { return one.id == renew; });
        if (held) {
            QMutexLocker lock(&subscriptionMutex());
            for (Held &one : servers()[key].held) {
                if (one.id == renew)
                    one.current = false;
            }
        } else {
            subscriptionGone(renew);
        }
    }
    int id = spooler->subscribeJobEnds(queue, kSubscriptionLeaseSeconds, mark);
    for (int tries = 1;; ++tries) {
        if (id <= 0 && spooler->lastError() == SpoolerBits::ERROR_TIMEOUT) {
            *silent = true;
            return 0;
        }
        // Not reached at all: no refusal to keep (the job finds the server
        // away as well), asked again with the next job.
        if (id <= 0 && spooler->lastError() == SpoolerBits::ERROR_NO_SERVER)
            return 0;
        bool taken = false;
        {
            QMutexLocker lock(&subscriptionMutex());
            Server &server = servers()[key];
            if (id > 0) {
                // A number not above one still held: the server was set up
                // anew and holds none of those.
                if (std::any_of(server.held.cbegin(), server.held.cend(),
                                [&](const Held &held) { return !held.gone && held.id >= id; })) {
                    for (Held &held : server.held) {
                        if (held.id > 0)
                            markGone(server, held.id);
                    }
                    server.tidied.clear();
                }
                // The number of one gone that jobs still name: theirs and
                // the new one's would not be told apart.
                taken = std::any_of(server.held.cbegin(), server.held.cend(),
                                    [&](const Held &held) { return held.id == id; });
            }
            if (!taken) {
                Held made;
                made.id = qMax(id, 0);
                made.file = file;
                made.queue = queue;
                made.current = true;
                made.sinceMs = now;
                made.jobs = 1;
                server.held.append(made);
                return made.id;
            }
        }
        spooler->cancelSubscription(id);
        // Numbers go up: another one soon has a number no job names.
        if (tries >= 4) {
            QMutexLocker lock(&subscriptionMutex());
            Held refused;
            refused.file = file;
            refused.queue = queue;
            refused.current = true;
            refused.sinceMs = now;
            refused.jobs = 1;
            servers()[key].held.append(refused);
            return 0;
        }
        id = spooler->subscribeJobEnds(queue, kSubscriptionLeaseSeconds, mark);
    }
}

bool readEnds(PrinterStatus *spooler, int subscriptionId, QVector<SpoolerJobEnd> *ends,
              bool *gone)
{
    ends->clear();
    *gone = false;
    if (subscriptionId <= 0)
        return true;
    {
        QMutexLocker lock(&subscriptionMutex());
        const Server &server = servers()[quintptr(spooler)];
        if (std::any_of(server.held.cbegin(), server.held.cend(), [&](const Held &held) {
                return held.id == subscriptionId && held.gone;
            })) {
            *gone = true;
            return true;
        }
    }
    if (!spooler->jobEnds(subscriptionId, ends, gone))
        return false;
    if (*gone)
        subscriptionGone(subscriptionId);
    return true;
}

void subscriptionGone(int subscriptionId)
{
    QMutexLocker lock(&subscriptionMutex());
    for (Server &server : servers())
        markGone(server, subscriptionId);
}

bool isOwnMark(const QByteArray &mark, const QString &filePath)
{
    const QList<QByteArray> parts = mark.split(' ');
    return parts.size() == 4 && parts.at(0) == kMarkWord
           && parts.at(1) == machineMark().toLatin1() && parts.at(2) == fileMark(filePath);
}

void tidySubscriptions(PrinterStatus *spooler, const QString &filePath, const QSet<int> &needed)
{
    const quintptr key = quintptr(spooler);
    bool listed = false;
    QByteArray process;
    {
        QMutexLocker lock(&subscriptionMutex());
        process = processMark();
        Server &server = servers()[key];
        // Those of jobs an earlier process made: held from now on.
        for (const int id : needed) {
            if (id > 0
                && std::none_of(server.held.cbegin(), server.held.cend(),
                                [&](const Held &held) { return held.id == id; })) {
                Held adopted;
                adopted.id = id;
                adopted.file = filePath;
                server.held.append(adopted);
            }
        }
        listed = server.tidied.contains(filePath);
    }
    if (!listed) {
        QVector<PrinterStatus::Subscription> list;
        if (spooler->subscriptions(&list)) {
            const QString user = spooler->jobUser();
            QSet<int> kept;
            for (const PrinterStatus::Subscription &one : qAsConst(list)) {
                const QList<QByteArray> mark = one.mark.split(' ');
                if (mark.size() != 4 || mark.at(0) != kMarkWord
                    || mark.at(1) != machineMark().toLatin1())
                    continue; // another program's, or another computer's
                if (needed.contains(one.id)) {
                    kept.insert(one.id);
                    continue;
                }
                // Only this user's for this file, left by an earlier process
                // (this process's are ended below once no job needs them).
                if (!user.isEmpty() && one.user == user && mark.at(2) == fileMark(filePath)
                    && mark.at(3) != process)
                    spooler->cancelSubscription(one.id);
            }
            QMutexLocker lock(&subscriptionMutex());
            Server &server = servers()[key];
            // Needed, and not held for this program by the server: gone.
            for (const int id : needed) {
                if (id > 0 && !kept.contains(id))
                    markGone(server, id);
            }
            server.tidied.insert(filePath);
        }
    }
    QList<int> unneeded;
    {
        QMutexLocker lock(&subscriptionMutex());
        Server &server = servers()[key];
        for (int i = server.held.size() - 1; i >= 0; --i) {
            const Held &held = server.held.at(i);
            if (held.file != filePath || held.current || needed.contains(held.id))
                continue;
            if (held.gone || held.id <= 0)
                server.held.removeAt(i); // nothing to end: never another's number
            else
                unneeded << held.id;
        }
    }
    for (const int id : qAsConst(unneeded)) {
        if (!spooler->cancelSubscription(id))
            continue; // asked again after the next round
        QMutexLocker lock(&subscriptionMutex());
        Server &server = servers()[key];
        for (int i = server.held.size() - 1; i >= 0; --i) {
            if (server.held.at(i).id == id && !server.held.at(i).current)
                server.held.removeAt(i);
        }
    }
}

void forgetSubscriptions()
{
    QMutexLocker lock(&subscriptionMutex());
    servers().clear();
    g_processMark = newProcessMark();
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

bool withoutDocument(const SpoolerJobInfo &info)
{
    using State = SpoolerJobInfo::State;
    if (info.state == State::Completed || info.state == State::Canceled
        || info.state == State::Aborted)
        return false;
    return info.reasons.contains(QStringLiteral("job-incoming")) || info.documents == 0;
}

bool withoutDocument(const SpoolerQueuedJob &job)
{
    return job.reasons.contains(QStringLiteral("job-incoming")) || job.documents == 0;
}

bool isBeingSent(const QString &title)
{
    QMutexLocker lock(&sendingMutex());
    return beingSent().contains(title);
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
        if (!isOwn(job, user) || !withoutDocument(job) || job.id <= 0 || isBeingSent(job.title))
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
                   ? Unanswered::PrinterGone // and its jobs with it
                   : Unanswered::Waiting;
    if (found <= 0)
        return Unanswered::NotListed;
    SpoolerJobInfo info;
    if (!spooler->jobInfo(printerName, found, &info))
        return spooler->lastError() == SpoolerBits::ERROR_INVALID_PRINTER_NAME
                   ? Unanswered::PrinterGone
                   : Unanswered::Waiting;
    if (withoutDocument(info)) {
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
