/*
 * Plays a print spooler from memory: tests say what printers, jobs and subscriptions look like,
 * and the PrinterStatus calls answer from that under one recursive mutex. Opening a printer ties a
 * handle to one of its states, and the reads through the handle answer from it. A submitted job
 * draws an outcome, which later setters can override, and currentInfo() combines these layers for
 * the job queries and the end notices. Setters that change what the queue says hold a ChangeLock,
 * so a configured pause can follow them. Failures leave a code for the calling thread, which
 * lastError() returns.
 */
#include "PrinterStatusFake.h"

#include <QFile>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

using namespace SpoolerBits;

namespace {
// Per thread, so a failure in one thread cannot replace the code another is about to read. It
// belongs to no object: all fakes used by a thread share it, and assigning one fake to another
// leaves it alone.
thread_local quint32 t_fakeLastError = ERROR_SUCCESS;
// atOnce() calls of this thread under way.
thread_local int t_atOnce = 0;

// What NQP_FAKE_QUEUE_PAUSE_MS asks: after each change made outside
// atOnce(), the thread that made it sleeps this long. The job watch of the
// tests asks every 50 ms: with a pause of a few hundred it runs rounds
// between the parts of a change a test makes in several steps, and sees
// the queue half changed, as it may on a busy machine.
void pauseAfterChange()
{
    // Read once per process, at the first change; setting the variable later has no effect. Unset
    // or not a number gives 0, which means no pause.
    static const int pauseMs = qEnvironmentVariableIntValue("NQP_FAKE_QUEUE_PAUSE_MS");
    if (pauseMs > 0 && t_atOnce == 0)
        QThread::msleep(static_cast<unsigned long>(pauseMs));
}
} // namespace

// The lock of a change to what the queue says: released, then the pause.
class FakePrinterStatus::ChangeLock
{
public:
    explicit ChangeLock(QRecursiveMutex *mutex) : m_lock(mutex) {}
    ~ChangeLock()
    {
        // Unlocked by hand because m_lock would otherwise be released only after this body, and
        // the sleep would keep other threads out. Inside atOnce() this undoes just one level of
        // the recursive lock, and the pause is skipped.
        m_lock.unlock();
        pauseAfterChange();
    }
    ChangeLock(const ChangeLock &) = delete;
    ChangeLock &operator=(const ChangeLock &) = delete;

private:
    QMutexLocker m_lock;
};

// Runs several setters as one change. The outer lock stays held while each setter locks again, so
// other threads see the state before or after, not between. The count drops before the lock's
// destructor runs, so one pause follows the whole group. The mutex has to be recursive for this.
void FakePrinterStatus::atOnce(const std::function<void()> &change)
{
    ChangeLock lock(&m_mutex);
    ++t_atOnce;
    change();
    --t_atOnce;
}

// Both mutexes are held during the copy, so it shows the source at one moment. The mutexes
// themselves are not copied. Open handles and the counters come along, so handles given out by the
// source work on the copy too.
FakePrinterStatus &FakePrinterStatus::operator=(const FakePrinterStatus &other)
{
    if (this == &other)
        return *this;
    QMutexLocker theirs(&other.m_mutex);
    QMutexLocker ours(&m_mutex);
    m_printers = other.m_printers;
    m_handles = other.m_handles;
    m_handleIds = other.m_handleIds;
    m_nextPrinterId = other.m_nextPrinterId;
    m_jobOutcomes = other.m_jobOutcomes;
    m_jobs = other.m_jobs;
    m_submitted = other.m_submitted;
    m_cancelled = other.m_cancelled;
    m_later = other.m_later;
    m_named = other.m_named;
    m_forgotten = other.m_forgotten;
    m_notices = other.m_notices;
    m_refuseCancels = other.m_refuseCancels;
    m_subscriptions = other.m_subscriptions;
    m_nextSubscription = other.m_nextSubscription;
    m_nextHandle = other.m_nextHandle;
    m_silent = other.m_silent;
    m_openCount = other.m_openCount;
    m_infoCount = other.m_infoCount;
    m_jobReadCount = other.m_jobReadCount;
    return *this;
}

// A known printer keeps its id and starts again at the first of the new states; only a new name
// uses up an id. Handles already open keep the state they were opened with.
void FakePrinterStatus::setPrinter(const QString &name, const QList<State> &states)
{
    ChangeLock lock(&m_mutex);
    auto it = m_printers.find(name);
    if (it == m_printers.end())
        it = m_printers.insert(name, Printer{{}, 0, m_nextPrinterId++});
    it->states = states;
    it->opened = 0;
}

// Open handles and submitted jobs outlive the printer. Adding the same name again gives it a new
// id, as for a queue deleted and made anew.
void FakePrinterStatus::removePrinter(const QString &name)
{
    ChangeLock lock(&m_mutex);
    m_printers.remove(name);
}

void FakePrinterStatus::setPrinterId(const QString &name, int id)
{
    ChangeLock lock(&m_mutex);
    const auto it = m_printers.find(name);
    if (it != m_printers.end())
        it->id = id;
}

bool FakePrinterStatus::printerId(const QString &printerName, int *id)
{
    QMutexLocker lock(&m_mutex);
    *id = 0;
    if (silent())
        return false;
    const auto it = m_printers.constFind(printerName);
    // A printer with an empty list of states counts as unknown here and in open(), though
    // submitJob() looks for the name alone.
    if (it == m_printers.cend() || it->states.isEmpty()) {
        t_fakeLastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    *id = it->id;
    t_fakeLastError = ERROR_SUCCESS;
    return true;
}

void FakePrinterStatus::setSilent(bool silent)
{
    ChangeLock lock(&m_mutex);
    m_silent = silent;
}

// Called with m_mutex already held. It also sets the timeout code, so callers just return their
// failure value.
bool FakePrinterStatus::silent()
{
    if (!m_silent)
        return false;
    t_fakeLastError = ERROR_TIMEOUT;
    return true;
}

quint32 FakePrinterStatus::lastError() const
{
    return t_fakeLastError;
}

bool FakePrinterStatus::open(const QString &printerName, SpoolerHandle *handle)
{
    QMutexLocker lock(&m_mutex);
    // Counted before any check, so failed opens are included; the info and job read counters work
    // the same way.
    ++m_openCount;
    *handle = 0;
    if (silent())
        return false;
    auto it = m_printers.find(printerName);
    if (it == m_printers.end() || it->states.isEmpty()) {
        t_fakeLastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    // Each open moves one state on and the last one repeats: with three states, four opens take
    // indexes 0, 1, 2 and 2. The handle gets a copy, so all reads through it agree.
    const State state = it->states.at(qMin(it->opened, it->states.size() - 1));
    ++it->opened;
    *handle = m_nextHandle++;
    m_handles.insert(*handle, state);
    m_handleIds.insert(*handle, it->id);
    t_fakeLastError = ERROR_SUCCESS;
    return true;
}

bool FakePrinterStatus::printerInfo(SpoolerHandle handle, quint32 bufferBytes,
                                    SpoolerPrinterInfo *info, quint32 *neededBytes)
{
    QMutexLocker lock(&m_mutex);
    ++m_infoCount;
    *neededBytes = 0;
    if (silent())
        return false;
    auto it = m_handles.constFind(handle);
    if (it == m_handles.constEnd()) {
        t_fakeLastError = ERROR_INVALID_HANDLE;
        return false;
    }
    // Fails before the needed size is told, so the caller sees 0 bytes and cannot take this for a
    // buffer that is too small.
    if (it->infoFails) {
        t_fakeLastError = ERROR_NOT_READY;
        return false;
    }
    *neededBytes = it->recordBytes;
    // The size is already in neededBytes, so the caller can ask again. With a record of 600 bytes,
    // a buffer of 0 fails and reports 600, and a second call with exactly 600 succeeds.
    if (bufferBytes < it->recordBytes) {
        t_fakeLastError = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }
    info->status = it->status;
    info->attributes = it->attributes;
    info->jobCount = quint32(it->jobs.size());
    info->printerId = m_handleIds.value(handle);
    t_fakeLastError = ERROR_SUCCESS;
    return true;
}

bool FakePrinterStatus::jobStatuses(SpoolerHandle handle, quint32 first, quint32 count,
                                    QVector<quint32> *statuses)
{
    QMutexLocker lock(&m_mutex);
    ++m_jobReadCount;
    statuses->clear();
    if (silent())
        return false;
    auto it = m_handles.constFind(handle);
    if (it == m_handles.constEnd()) {
        t_fakeLastError = ERROR_INVALID_HANDLE;
        return false;
    }
    if (it->jobsFail) {
        t_fakeLastError = ERROR_NOT_READY;
        return false;
    }
    // With four jobs, first 1 and count 2 give the entries at 1 and 2. A start past the end gives
    // an empty list and still succeeds.
    for (quint32 i = first; i < quint32(it->jobs.size()) && quint32(statuses->size()) < count; ++i)
        statuses->append(it->jobs.at(int(i)));
    t_fakeLastError = ERROR_SUCCESS;
    return true;
}

// An unknown handle is ignored. It works while the fake is silent and leaves the last error as it
// was, so cleaning up does not hide an earlier failure.
void FakePrinterStatus::close(SpoolerHandle handle)
{
    QMutexLocker lock(&m_mutex);
    m_handles.remove(handle);
    m_handleIds.remove(handle);
}

SpoolerJobInfo FakePrinterStatus::takenJob()
{
    SpoolerJobInfo info;
    info.state = SpoolerJobInfo::State::Completed;
    info.kOctets = 1;
    info.reasons = QStringList{QStringLiteral("job-completed-successfully")};
    return info;
}

// Outcomes are picked by how many jobs the printer has already had, and setting a new list does
// not reset that count: after two jobs, the next one takes index 2 of the new list, or its last
// entry if it is shorter.
void FakePrinterStatus::setJobOutcomes(const QString &printerName,
                                       const QList<JobOutcome> &outcomes)
{
    ChangeLock lock(&m_mutex);
    m_jobOutcomes.insert(printerName, outcomes);
}

bool FakePrinterStatus::submitJob(const QString &printerName, const QString &title,
                                  const QString &filePath, const JobOptions &options, int *jobId,
                                  QString *error)
{
    QMutexLocker lock(&m_mutex);
    *jobId = 0;
    if (silent()) {
        *error = QStringLiteral("Create-Job: the print server did not answer");
        return false;
    }
    if (!m_printers.contains(printerName)) {
        *error = QStringLiteral("client-error-not-found");
        t_fakeLastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the job file: ") + file.errorString();
        t_fakeLastError = ERROR_NOT_READY;
        return false;
    }
    // Refused and unanswered jobs count too, since they are in m_submitted. Calls that failed
    // earlier, on silence, an unknown printer or an unreadable file, do not use up an outcome.
    const int count =
        int(std::count_if(m_submitted.cbegin(), m_submitted.cend(),
                          [&](const SubmittedJob &job) { return job.printerName == printerName; }));
    const QList<JobOutcome> outcomes = m_jobOutcomes.value(printerName);
    const JobOutcome outcome =
        outcomes.isEmpty() ? JobOutcome() : outcomes.at(qMin(count, outcomes.size() - 1));
    // Ids run across all printers, and job n sits at index n - 1 of m_submitted. currentInfo() and
    // jobEnds() rely on this, so entries must not be removed or reordered.
    const int id = m_submitted.size() + 1;
    m_submitted.append({printerName, title, options, file.readAll(), id});
    // A refused job stays recorded as submitted but never enters m_jobs, so findJob() does not
    // find it.
    if (outcome.refused) {
        *error = outcome.error;
        t_fakeLastError = ERROR_NOT_READY;
        return false;
    }
    m_jobs.insert(id, outcome);
    // With created set, the job exists and its id is returned along with the failure, so the
    // caller can still follow or cancel it. Otherwise the id is 0.
    if (outcome.unanswered) {
        *error = QStringLiteral("%1: the print server did not answer")
                     .arg(outcome.created ? QStringLiteral("Send-Document")
                                          : QStringLiteral("Create-Job"));
        *jobId = outcome.created ? id : 0;
        t_fakeLastError = ERROR_TIMEOUT;
        return false;
    }
    *jobId = id;
    t_fakeLastError = ERROR_SUCCESS;
    return true;
}

// Called with m_mutex held. A state set later wins over the outcome, a name from nameJob() or
// renumber() wins over the submitted one, and a cancel wins over any state. It ignores
// m_forgotten, which callers check where it matters. Returns false for a refused or unknown job
// that was given no later state.
bool FakePrinterStatus::currentInfo(int jobId, SpoolerJobInfo *info) const
{
    const auto later = m_later.constFind(jobId);
    const auto made = m_jobs.constFind(jobId);
    if (later == m_later.cend() && made == m_jobs.cend())
        return false;
    *info = later != m_later.cend() ? *later : made->info;
    const auto named = m_named.constFind(jobId);
    if (named != m_named.cend()) {
        info->printerName = named->first;
        info->title = named->second;
    } else if (info->title.isEmpty() && jobId > 0 && jobId <= m_submitted.size()) {
        info->printerName = m_submitted.at(jobId - 1).printerName;
        info->title = m_submitted.at(jobId - 1).title;
    }
    if (m_cancelled.contains(jobId))
        info->state = SpoolerJobInfo::State::Canceled;
    return true;
}

bool FakePrinterStatus::jobInfo(const QString &printerName, int jobId, SpoolerJobInfo *info)
{
    QMutexLocker lock(&m_mutex);
    if (silent())
        return false;
    Q_UNUSED(printerName) // asked by the job's own number, as the scheduler is
    SpoolerJobInfo now;
    if (m_forgotten.contains(jobId) || !currentInfo(jobId, &now)) {
        t_fakeLastError = ERROR_INVALID_PRINTER_NAME; // no such job
        return false;
    }
    const auto made = m_jobs.constFind(jobId);
    // A state set by the test ends the failing report: once m_later has the job, its info is
    // given.
    if (made != m_jobs.cend() && made->infoFails && !m_later.contains(jobId)) {
        t_fakeLastError = ERROR_NOT_READY; // the job is there, its report is not
        return false;
    }
    *info = now;
    t_fakeLastError = ERROR_SUCCESS;
    return true;
}

int FakePrinterStatus::subscribeJobEnds(const QString &printerName, int leaseSeconds,
                                        const QByteArray &mark)
{
    QMutexLocker lock(&m_mutex);
    Q_UNUSED(leaseSeconds)
    if (silent())
        return 0;
    const int id = m_nextSubscription++;
    // Only jobs submitted from now on are covered: after two submissions, firstJob is 3. The lease
    // is not kept, so a subscription lasts until it is cancelled or dropped.
    m_subscriptions.insert(id, FakeSubscription{m_submitted.size() + 1, printerName, mark});
    t_fakeLastError = ERROR_SUCCESS;
    return id;
}

bool FakePrinterStatus::jobEnds(int subscriptionId, QVector<SpoolerJobEnd> *ends, bool *gone)
{
    QMutexLocker lock(&m_mutex);
    ends->clear();
    *gone = false;
    if (silent())
        return false;
    t_fakeLastError = ERROR_SUCCESS;
    // No subscription is not a lost one: the call succeeds with no ends and gone left false.
    if (subscriptionId <= 0)
        return true;
    const auto sub = m_subscriptions.constFind(subscriptionId);
    *gone = sub == m_subscriptions.cend();
    if (*gone)
        return true;
    // Starts at the first job on every call, so ends already told come again and the caller has to
    // recognise them. Ids above the number of submitted jobs are not reached, even if the test
    // named them.
    for (int id = sub->firstJob; id <= m_submitted.size(); ++id) {
        // Compares the part before the slash, so a job for "office/draft" reaches a subscription
        // on "office".
        if (m_submitted.at(id - 1).printerName.section(QLatin1Char('/'), 0, 0)
            != sub->printerName.section(QLatin1Char('/'), 0, 0))
            continue;
        SpoolerJobInfo info;
        // A kept notice wins, as it holds the job as it ended. Without one, a renamed job is
        // skipped, because its number now answers for a different job.
        if (m_notices.contains(id))
            info = m_notices.value(id);
        else if (!currentInfo(id, &info) || m_named.contains(id))
            continue;
        using S = SpoolerJobInfo::State;
        if (info.state != S::Completed && info.state != S::Canceled && info.state != S::Aborted)
            continue;
        info.kOctets = -1; // a notice does not tell what the queue received
        ends->append(SpoolerJobEnd{id, info.title, info.printerName, info});
    }
    return true;
}

bool FakePrinterStatus::renewSubscription(int subscriptionId, int leaseSeconds)
{
    QMutexLocker lock(&m_mutex);
    Q_UNUSED(leaseSeconds)
    if (silent())
        return false;
    const bool held = m_subscriptions.contains(subscriptionId);
    // A lost subscription and a silent server both return false; only the last error tells them
    // apart.
    t_fakeLastError = held ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
    return held;
}

bool FakePrinterStatus::cancelSubscription(int subscriptionId)
{
    QMutexLocker lock(&m_mutex);
    if (silent())
        return false;
    // Succeeds for an unknown id too, so cancelling twice does no harm.
    m_subscriptions.remove(subscriptionId);
    t_fakeLastError = ERROR_SUCCESS;
    return true;
}

bool FakePrinterStatus::subscriptions(QVector<Subscription> *list)
{
    QMutexLocker lock(&m_mutex);
    list->clear();
    if (silent())
        return false;
    for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it)
        list->append(Subscription{it.key(), jobUser(), it->mark, it->printerName, 0});
    t_fakeLastError = ERROR_SUCCESS;
    return true;
}

void FakePrinterStatus::setJobState(int jobId, const SpoolerJobInfo &info)
{
    ChangeLock lock(&m_mutex);
    m_later.insert(jobId, info);
}

// The name alone lets findJob() see an id that was never submitted; jobInfo() also needs a state
// from setJobState().
void FakePrinterStatus::nameJob(int jobId, const QString &printerName, const QString &title)
{
    ChangeLock lock(&m_mutex);
    m_named.insert(jobId, {printerName, title});
}

// Hides the jobs from jobInfo() and findJob(). jobEnds() does not look at this list, so an ended
// job is still told there.
void FakePrinterStatus::forgetJobs(const QList<int> &jobIds)
{
    ChangeLock lock(&m_mutex);
    for (int id : jobIds)
        if (!m_forgotten.contains(id))
            m_forgotten.append(id);
}

// The end is stored first so that currentInfo() can add the queue and title to it, and the result
// is kept as the notice. The job then disappears from queries while its end can still be read.
void FakePrinterStatus::leaveQueue(int jobId, const SpoolerJobInfo &end)
{
    ChangeLock lock(&m_mutex);
    m_later.insert(jobId, end);
    SpoolerJobInfo info;
    if (currentInfo(jobId, &info))
        m_notices.insert(jobId, info);
    if (!m_forgotten.contains(jobId))
        m_forgotten.append(jobId);
}

// The notice must be taken before the new state and name go in, or it would carry the other job's.
// If job 4 was "A" and becomes "B", jobInfo() for 4 tells of "B" while jobEnds() still tells how
// "A" ended.
void FakePrinterStatus::renumber(int jobId, const SpoolerJobInfo &end, const QString &printerName,
                                 const QString &title, const SpoolerJobInfo &other)
{
    ChangeLock lock(&m_mutex);
    m_later.insert(jobId, end);
    SpoolerJobInfo info;
    if (currentInfo(jobId, &info))
        m_notices.insert(jobId, info);
    m_later.insert(jobId, other);
    m_named.insert(jobId, {printerName, title});
}

void FakePrinterStatus::refuseCancels(bool refuse)
{
    ChangeLock lock(&m_mutex);
    m_refuseCancels = refuse;
}

void FakePrinterStatus::dropSubscriptions()
{
    ChangeLock lock(&m_mutex);
    m_subscriptions.clear();
}

void FakePrinterStatus::noteError(quint32 error)
{
    t_fakeLastError = error;
}

int FakePrinterStatus::subscriptionCount() const
{
    QMutexLocker lock(&m_mutex);
    // Derived from the next number to give out, so cancelled and dropped subscriptions still
    // count.
    return m_nextSubscription - 1;
}

int FakePrinterStatus::heldSubscriptionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_subscriptions.size();
}

// Queue and title are not set here; currentInfo() fills them from the submission when the title is
// empty.
SpoolerJobInfo FakePrinterStatus::jobIn(SpoolerJobInfo::State state, qint64 kOctets,
                                        const QStringList &reasons)
{
    SpoolerJobInfo info;
    info.state = state;
    info.kOctets = kOctets;
    info.reasons = reasons;
    return info;
}

bool FakePrinterStatus::findJob(const QString &printerName, const QString &title, int *jobId)
{
    QMutexLocker lock(&m_mutex);
    *jobId = 0;
    if (silent())
        return false;
    // Does not stop at a match, so of several jobs with the same title the newest wins. Finding
    // none is still success, with the id 0.
    for (const SubmittedJob &job : qAsConst(m_submitted)) {
        // A job whose creation went unanswered was never made.
        const auto made = m_jobs.constFind(job.jobId);
        if (job.printerName == printerName && job.title == title && made != m_jobs.constEnd()
            && (!made->unanswered || made->created) && !m_forgotten.contains(job.jobId))
            *jobId = job.jobId;
    }
    // A job the test made up (another process handed it over).
    for (auto named = m_named.cbegin(); *jobId == 0 && named != m_named.cend(); ++named)
        if (!m_jobs.contains(named.key()) && named->first == printerName
            && named->second == title && !m_forgotten.contains(named.key()))
            *jobId = named.key();
    t_fakeLastError = ERROR_SUCCESS;
    return true;
}

bool FakePrinterStatus::cancelJob(const QString &printerName, int jobId)
{
    QMutexLocker lock(&m_mutex);
    if (silent())
        return false;
    Q_UNUSED(printerName)
    if (m_refuseCancels) {
        t_fakeLastError = ERROR_NOT_READY;
        return false;
    }
    // The id is not checked against known jobs, and a repeated cancel is listed once, so
    // cancelledJobs() keeps the order of first cancels.
    if (!m_cancelled.contains(jobId))
        m_cancelled.append(jobId);
    t_fakeLastError = ERROR_SUCCESS;
    return true;
}

QList<FakePrinterStatus::SubmittedJob> FakePrinterStatus::submittedJobs() const
{
    QMutexLocker lock(&m_mutex);
    return m_submitted;
}

QList<int> FakePrinterStatus::cancelledJobs() const
{
    QMutexLocker lock(&m_mutex);
    return m_cancelled;
}

int FakePrinterStatus::openCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_openCount;
}

int FakePrinterStatus::printerInfoCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_infoCount;
}

int FakePrinterStatus::jobReadCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_jobReadCount;
}

int FakePrinterStatus::openHandles() const
{
    QMutexLocker lock(&m_mutex);
    return m_handles.size();
}
