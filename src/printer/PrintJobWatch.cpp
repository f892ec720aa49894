#include "PrintJobWatch.h"

#include "CPrinter.h"
#include "JobLossCause.h"
#include "OwedRunParts.h"
#include "OwnPrintJobs.h"
#include "PrintConfirmDialog.h"
#include "PrintFailures.h"
#include "PrintRunPlan.h"
#include "PrintedOrderStore.h"
#include "UnbookedPrints.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "database/SqlStatement.h"
#include "platform/Clock.h"
#include "platform/ModalHooks.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// A job's state as the print system reports it: followed on while the
// queue holds it (pending, held, processing, stopped); printed when it
// completed with its document; otherwise not printed, and why.
PrintedOrder::JobState watchJobState(const SpoolerJobInfo &info, QString *failure)
{
    using State = SpoolerJobInfo::State;
    switch (info.state) {
    case State::Completed:
    case State::Canceled:
    case State::Aborted:
        *failure = CPrinter::jobInfoFailure(info);
        return failure->isEmpty() ? PrintedOrder::JobState::Printed
                                  : PrintedOrder::JobState::NotPrinted;
    default:
        return PrintedOrder::JobState::Followed;
    }
}

// A job of an order whose labels did not all go (the program ended between
// two of them) that the queue has not begun to print, and that carries no
// label of an order that went whole.
bool brokenOffJob(const QList<PrintedOrder> &orders, const PrintedOrder &order,
                  const PrintedOrder::Job &job, const SpoolerJobInfo &info)
{
    using State = SpoolerJobInfo::State;
    if (order.handedOver() || (info.state != State::Pending && info.state != State::Held))
        return false;
    // Known by its title: a job written down as it began to go has no id.
    for (const PrintedOrder &other : orders) {
        if (!other.handedOver())
            continue;
        for (const PrintedOrder::Job &carried : other.jobs)
            if (carried.printerName == job.printerName && carried.title == job.title)
                return false;
    }
    return true;
}

// A job still followed that only waits: held, or on a queue that is stopped.
// What ended of its run is told without waiting for it.
bool onlyWaits(const SpoolerJobInfo &info)
{
    using State = SpoolerJobInfo::State;
    return info.state == State::Held || info.state == State::Stopped
           || (info.state == State::Pending
               && info.reasons.contains(QStringLiteral("printer-stopped")));
}

PrintedOrder noticeOrder(const PrintedOrderStore::Notice &notice)
{
    PrintedOrder order;
    order.number = notice.number;
    order.noticeId = notice.id;
    // The print it tells of: a later print of the order is one made after it.
    order.printSeq = notice.printSeq;
    PrintedOrder::Job job;
    job.state = notice.failure.isEmpty() ? PrintedOrder::JobState::Printed
                                         : PrintedOrder::JobState::NotPrinted;
    job.failure = notice.failure;
    order.jobs << job;
    return order;
}

// The notices of the clerk's answers: no run's, due at once.
constexpr int kClerkNotices = -1;

QString queueOf(const QString &printerName)
{
    return printerName.section(QLatin1Char('/'), 0, 0);
}

// Whether the queue's answer is about this program's job: its number, its
// printer and the title it was given. After a restart of the print server
// the number may be another job's.
bool aboutJob(const SpoolerJobInfo &info, const PrintedOrder::Job &job)
{
    return info.title == job.title
           && (info.printerName.isEmpty() || queueOf(info.printerName) == queueOf(job.printerName));
}

// The print server's notices of job ends, asked once a round for each
// subscription.
class JobEnds
{
public:
    enum class Found { Ended, None, NotAsked };

    explicit JobEnds(PrinterStatus *spooler) : m_spooler(spooler) {}

    // The notice of the job's end (by its number when it has one, its title
    // and its printer).
    Found find(const PrintedOrder::Job &job, SpoolerJobEnd *end)
    {
        if (job.subscription <= 0)
            return Found::None;
        auto it = m_ends.find(job.subscription);
        if (it == m_ends.end()) {
            QVector<SpoolerJobEnd> ends;
            bool gone = false;
            if (!OwnPrintJobs::readEnds(m_spooler, job.subscription, &ends, &gone))
                return Found::NotAsked;
            if (gone)
                m_gone.insert(job.subscription);
            it = m_ends.insert(job.subscription, ends);
        }
        for (const SpoolerJobEnd &notice : qAsConst(*it)) {
            if ((job.jobId <= 0 || notice.jobId == job.jobId) && notice.title == job.title
                && (notice.printerName.isEmpty()
                    || queueOf(notice.printerName) == queueOf(job.printerName))) {
                *end = notice;
                return Found::Ended;
            }
        }
        return Found::None;
    }

    // The server said it no longer holds the subscription.
    bool wasGone(int subscription) const { return m_gone.contains(subscription); }

private:
    PrinterStatus *m_spooler;
    QHash<int, QVector<SpoolerJobEnd>> m_ends;
    QSet<int> m_gone;
};

QSqlDatabase openWatchFile(const QString &name, const QString &path, const QString &key)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (!path.isEmpty() && db.open() && !sqlCipherSetKey(db, key))
        db.close();
    return db;
}

} // namespace

// A settling writes to both files (its run's records in the system file):
// why the one that refused it did. clearRefusals() before it, so that an
// earlier refusal is not taken for this one's.
void PrintJobWatch::clearRefusals(const QString &userName, const QString &systemName)
{
    for (const QString &name : {userName, systemName})
        if (SqlCipherDriver *driver = sqlCipherDriver(QSqlDatabase::database(name, false)))
            driver->clearLastWriteError();
}

QString PrintJobWatch::refusalOf(const QString &userName, const QString &systemName)
{
    QString reason;
    for (const QString &name : {userName, systemName}) {
        const SqlCipherDriver *driver = sqlCipherDriver(QSqlDatabase::database(name, false));
        if (!driver)
            continue;
        if (isDiskFull(driver->lastWriteError()))
            return DatabaseOperator::diskFullText();
        if (reason.isEmpty())
            reason = DatabaseOperator::refusalReason(driver->lastWriteError());
    }
    return reason;
}

bool PrintJobWatch::busyRefusal(const QString &userName, const QString &systemName)
{
    for (const QString &name : {userName, systemName}) {
        const SqlCipherDriver *driver = sqlCipherDriver(QSqlDatabase::database(name, false));
        if (driver && isLockBusy(driver->lastWriteError()))
            return true;
    }
    return false;
}

PrintJobWatch *PrintJobWatch::instance()
{
    static PrintJobWatch *watch = new PrintJobWatch;
    return watch;
}

void PrintJobWatch::setJobInfo(JobInfoFn fn)
{
    QMutexLocker lock(&m_mutex);
    m_jobInfo = std::move(fn);
}

void PrintJobWatch::setPollInterval(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_pollMs = ms > 0 ? ms : kPollMs;
    m_wake.wakeAll();
}

void PrintJobWatch::start(DatabaseOperator *db)
{
    if (!db)
        return;
    const Files files{db->userDatabase().databaseName(), db->systemDatabase().databaseName(),
                      db->databaseKey()};
    if (files.user.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_stopping && m_files.user == files.user) {
            m_db = db;
            m_reporter.start(db);
            return;
        }
    }
    stop();
    OwnPrintJobs::serveFile(files.user);
    int session = 0;
    {
        QMutexLocker lock(&m_mutex);
        m_files = files;
        m_orders.clear();
        m_awaiting.clear();
        m_answersGiven = 0;
        m_answersWritten = 0;
        m_onlyWaiting.clear();
        m_toldUnwritten.clear();
        m_stopping = false;
        m_askNow = true;
        session = ++m_session;
    }
    m_db = db;
    m_thread = QThread::create([this, session, files] { loop(session, files); });
    m_thread->setObjectName(QStringLiteral("PrintJobWatch"));
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
    // The records an earlier session or process left in the file go now.
    m_reporter.start(db);
}

void PrintJobWatch::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        ++m_session;
        m_orders.clear();
        m_awaiting.clear();
        m_onlyWaiting.clear();
        m_toldUnwritten.clear();
        m_files = Files();
        m_wake.wakeAll();
    }
    OwnPrintJobs::serveFile(QString());
    // It deletes itself when it has ended.
    if (m_thread)
        m_ending = m_thread;
    m_thread = nullptr;
    m_db = nullptr;
    m_notices.clear();
    m_toldWaiting.clear();
    m_unwritten = Unwritten();
    m_askDue = false;
    PrintConfirmDialog::withdraw();
    m_reporter.stop();
    emit roundEnded(); // a window waiting for a look stops waiting
}

bool PrintJobWatch::stopAndWait(int ms)
{
    stop();
    return !m_ending || m_ending->wait(QDeadlineTimer(ms));
}

QString PrintJobWatch::filePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_files.user;
}

int PrintJobWatch::newRun()
{
    QMutexLocker lock(&m_runMutex);
    const int key = ++m_nextRun;
    m_runs.insert(key, Run());
    return key;
}

qint64 PrintJobWatch::handOver(const QString &file, const std::function<qint64()> &write)
{
    QMutexLocker hand(&m_handMutex);
    const qint64 row = write();
    if (row > 0)
        m_handing[file].insert(row);
    return row;
}

void PrintJobWatch::letGo(const QString &file, qint64 row)
{
    QMutexLocker hand(&m_handMutex);
    const auto it = m_handing.find(file);
    if (it == m_handing.end())
        return;
    it->remove(row);
    if (it->isEmpty())
        m_handing.erase(it);
}

void PrintJobWatch::follow(const PrintedOrder &order)
{
    letGo(order.filePath, order.id);
    QMutexLocker lock(&m_mutex);
    if (m_stopping || order.id <= 0 || order.filePath != m_files.user)
        return;
    // Its row, once the run's to hand over, is followed as booked now.
    for (int i = 0; i < m_orders.size(); ++i) {
        if (m_orders.at(i).id == order.id) {
            m_orders.removeAt(i);
            break;
        }
    }
    m_orders << order;
    m_askNow = true;
    m_wake.wakeAll();
}

void PrintJobWatch::reportPendingTrace()
{
    m_reporter.reportPending();
}

int PrintJobWatch::followedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_orders.size();
}

QStringList PrintJobWatch::followedNumbers() const
{
    QMutexLocker lock(&m_mutex);
    QStringList numbers;
    for (const PrintedOrder &order : m_orders)
        numbers << order.number;
    return numbers;
}

QList<PrintedOrder> PrintJobWatch::awaitingClerk() const
{
    QMutexLocker lock(&m_mutex);
    return m_awaiting;
}

QStringList PrintJobWatch::awaitingNumbers() const
{
    QMutexLocker lock(&m_mutex);
    QStringList numbers;
    for (const PrintedOrder &order : m_awaiting)
        numbers << order.number;
    return numbers;
}

QStringList PrintJobWatch::awaitingAmong(DatabaseOperator *db, const QString &tableName,
                                         const QList<int> &seqIds) const
{
    const QList<PrintedOrder> awaiting = awaitingClerk();
    if (awaiting.isEmpty() || !db || !DatabaseOperator::isPrintOrderTable(tableName))
        return {};
    QSet<QString> numbers;
    QSqlQuery query(db->userDatabase());
    for (const int seqId : seqIds) {
        if (runBound(query,
                     QStringLiteral("SELECT waybill_no FROM %1 WHERE seq_id = ?").arg(tableName),
                     {seqId})
            && query.next())
            numbers.insert(query.value(0).toString().remove(QLatin1Char(' ')));
        query.finish();
    }
    QStringList found;
    for (const PrintedOrder &order : awaiting) {
        const bool piece = order.seqId >= 0;
        if (piece ? order.tableName == tableName && seqIds.contains(order.seqId)
                  : numbers.contains(order.number))
            found << order.number;
    }
    return found;
}

void PrintJobWatch::askClerk()
{
    QList<PrintedOrder> awaiting;
    int session = 0;
    {
        QMutexLocker lock(&m_mutex);
        session = m_session;
        // A print the clerk answered waits only for the file to take the
        // answer: it is not asked about again.
        const QMap<qint64, HeldAnswer> held = m_heldAnswers.value(m_files.user);
        for (const PrintedOrder &order : qAsConst(m_awaiting))
            if (!held.contains(order.id))
                awaiting << order;
    }
    if (awaiting.isEmpty())
        return;
    PrintConfirmDialog::present(
        awaiting, [this, session](const QList<qint64> &printed, const QList<qint64> &notPrinted) {
            {
                QMutexLocker lock(&m_mutex);
                if (session != m_session)
                    return; // asked in a session that has ended: asked again at its start
            }
            answerClerk(printed, notPrinted);
        });
}

void PrintJobWatch::awaitLook(const QString &file)
{
    quint64 round = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping || file.isEmpty() || m_files.user != file)
            return;
        // A round that begins from now on looks at every order followed now.
        round = m_roundsBegun + 1;
        m_askNow = true;
        m_wake.wakeAll();
    }
    // The watch's thread waits for a file another program holds (its own
    // writes wait the busy time-out): the window waits for that no longer
    // than for a lock of its own (OwedRunParts::kLockWaitMs), and goes on
    // with what the file says now; what the look settles later its box
    // tells.
    const QThread *watch = m_thread;
    const qint64 lockWaitBefore = SqlCipherDriver::lockWaitNsOfThread(watch);
    const auto looked = [&] {
        if (SqlCipherDriver::lockWaitNsOfThread(watch) - lockWaitBefore
            > qint64(OwedRunParts::kLockWaitMs) * 1000000)
            return true;
        QMutexLocker lock(&m_mutex);
        return m_stopping || m_files.user != file || m_roundsEnded >= round;
    };
    QEventLoop loop;
    const QMetaObject::Connection ended = connect(
        this, &PrintJobWatch::roundEnded, &loop,
        [&] {
            if (looked())
                loop.quit();
        },
        Qt::QueuedConnection);
    QTimer lockCheck;
    connect(&lockCheck, &QTimer::timeout, &loop, [&] {
        if (looked())
            loop.quit();
    });
    if (!looked()) {
        lockCheck.start(5);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    disconnect(ended);
}

void PrintJobWatch::toldNotToPrintAgain(const QStringList &numbers)
{
    for (const QString &number : numbers)
        m_toldWaiting.insert(number);
}

void PrintJobWatch::holdNotices(bool hold)
{
    m_holds = qMax(0, m_holds + (hold ? 1 : -1));
    if (m_holds == 0)
        tell();
}

void PrintJobWatch::Unwritten::add(const Unwritten &other)
{
    printed += other.printed;
    notPrinted += other.notPrinted;
    awaiting += other.awaiting;
    answered += other.answered;
    addReason(other.reason);
}

void PrintJobWatch::Unwritten::addReason(const QString &other)
{
    if (!other.isEmpty() && (reason.isEmpty() || other == DatabaseOperator::diskFullText()))
        reason = other;
}

void PrintJobWatch::loop(int session, Files files)
{
    const QString tag = QStringLiteral("PrintJobWatch#%1").arg(session);
    const QString userName = tag + QStringLiteral("@user");
    const QString systemName = tag + QStringLiteral("@system");
    {
        QSqlDatabase user = openWatchFile(userName, files.user, files.key);
        QSqlDatabase system = openWatchFile(systemName, files.system, files.key);
        // What earlier runs left followed (an earlier process's too), in a
        // table with the column of the orders' traceability records.
        // Refused (a full disk), the load below reads the table as it stands; the upgrade is
        // tried again at the next start.
        refusalChangesNothing(PrintedOrderStore::upgrade(user));
        // The record of the prints keeps only what a notice or a followed
        // order may ask about; refused (a full disk), it is tidied later.
        refusalChangesNothing(PrintedOrderStore::tidyPrints(user));
        bool read = false;
        const QList<PrintedOrder> earlier = PrintedOrderStore::load(user, &read);
        // What earlier sessions settled and did not tell.
        QList<PrintedOrderStore::Notice> notices = PrintedOrderStore::notices(user);
        int awaiting = 0;
        {
            // The rows a run of this process still hands over are its own.
            QMutexLocker hand(&m_handMutex);
            const QSet<qint64> handing = m_handing.value(files.user);
            QMutexLocker lock(&m_mutex);
            // Shown in this process already (their box still open, or the
            // file refused to let them go): not told again; they leave the
            // file once their box was closed.
            const QSet<qint64> told = m_shownNotices.value(files.user);
            notices.erase(std::remove_if(notices.begin(), notices.end(),
                                         [&](const PrintedOrderStore::Notice &notice) {
                                             return told.contains(notice.id);
                                         }),
                          notices.end());
            for (PrintedOrder order : earlier) {
                const auto same = [&](const PrintedOrder &o) { return o.id == order.id; };
                const bool known = std::any_of(m_orders.cbegin(), m_orders.cend(), same)
                                   || std::any_of(m_awaiting.cbegin(), m_awaiting.cend(), same)
                                   || handing.contains(order.id);
                if (known || m_session != session)
                    continue;
                order.filePath = files.user;
                // An order the clerk was asked about and did not answer is
                // asked about again.
                if (order.awaitsClerk()) {
                    order.booked = false;
                    m_awaiting << order;
                    ++awaiting;
                } else {
                    m_orders << order;
                }
            }
            // An answer held (a session before this one could not write
            // it) is written in the first round; one of a print the file no
            // longer has waiting was written after all.
            const auto held = m_heldAnswers.find(files.user);
            if (read && m_session == session && held != m_heldAnswers.end()) {
                for (auto it = held->begin(); it != held->end();) {
                    const bool waits = std::any_of(
                        m_awaiting.cbegin(), m_awaiting.cend(),
                        [&](const PrintedOrder &order) { return order.id == it.key(); });
                    it = waits ? std::next(it) : held->erase(it);
                }
                if (held->isEmpty())
                    m_heldAnswers.erase(held);
            }
        }
        if (!earlier.isEmpty())
            CLIENT_LOG(LogLevel::kRun, LogModule::kPrint,
                       QStringLiteral("[打印操作] 继续确认%1条订单的打印任务，%2条待用户确认")
                           .arg(earlier.size() - awaiting)
                           .arg(awaiting));
        if (!notices.isEmpty() || awaiting > 0)
            QMetaObject::invokeMethod(
                this, [this, session, notices] { untold(session, notices); },
                Qt::QueuedConnection);
        // What the watch remembers of each job between rounds.
        Memory memory;
        for (;;) {
            // What the runs' records still owe SysConfig.db (an earlier
            // process's too), and what it has not taken out of them yet.
            refusalChangesNothing(applyOwedParts(userName, systemName)); // m_owedLeft says it
            refusalChangesNothing(applyTakeOuts(userName, systemName)); // m_takeOutsLeft says it
            dropTold(session, files.user, userName);
            applyAnswers(session, files.user, userName, systemName);
            {
                QMutexLocker lock(&m_mutex);
                ++m_roundsBegun;
            }
            const bool out = askRound(session, userName, systemName, &memory);
            {
                QMutexLocker lock(&m_mutex);
                ++m_roundsEnded;
            }
            emit roundEnded();
            // The subscriptions no job followed needs any more are ended.
            QSet<int> needed;
            bool ours = false;
            {
                QMutexLocker lock(&m_mutex);
                ours = !m_stopping && m_session == session;
                for (const PrintedOrder &order : qAsConst(m_orders))
                    for (const PrintedOrder::Job &job : order.jobs)
                        if (job.state == PrintedOrder::JobState::Followed)
                            needed.insert(job.subscription);
            }
            if (ours)
                OwnPrintJobs::tidySubscriptions(PrinterStatus::instance(), files.user, needed);
            QMutexLocker lock(&m_mutex);
            if (m_stopping || m_session != session)
                break;
            if (!m_askNow) {
                if (out || !m_orders.isEmpty() || !m_heldAnswers.value(files.user).isEmpty()
                    || toldPending(files.user) || m_takeOutsLeft || m_owedLeft)
                    m_wake.wait(&m_mutex, QDeadlineTimer(m_pollMs));
                else
                    m_wake.wait(&m_mutex);
            }
            m_askNow = false;
            if (m_stopping || m_session != session)
                break;
        }
        user.close();
        system.close();
    }
    QSqlDatabase::removeDatabase(userName);
    QSqlDatabase::removeDatabase(systemName);
}


bool PrintJobWatch::askRound(int session, const QString &userName, const QString &systemName,
                             Memory *memory)
{
    QList<PrintedOrder> snapshot;
    JobInfoFn ask;
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping || m_session != session)
            return false;
        snapshot = m_orders;
        ask = m_jobInfo;
    }
    if (!ask)
        ask = [](const QString &printer, int jobId, SpoolerJobInfo *info) {
            return PrinterStatus::instance()->jobInfo(printer, jobId, info);
        };

    // Each job once, however many orders it carried, in the order they went.
    // A queue prints its jobs in turn: past kWaitingAhead jobs of a printer
    // still waiting, the ones behind them are asked once those have moved
    // (a print server on another machine is not asked hundreds of times a
    // round).
    QVector<PrintedOrder::Job> answered;
    QVector<PrintedOrder::Job> asked;
    QHash<QString, int> waiting; // per printer, this round
    QSet<QString> waitsOnly;     // jobs held or on a stopped queue, this round
    QHash<QString, int> &unseen = memory->unseen;
    const qint64 now = Clock::currentSecsSinceEpoch();
    JobEnds ends(PrinterStatus::instance());
    // Why the server cannot tell a job's end, where the program sees it.
    JobLossCause causes(PrinterStatus::instance());
    for (const PrintedOrder &order : qAsConst(snapshot)) {
        for (const PrintedOrder::Job &job : order.jobs) {
            if (job.state != PrintedOrder::JobState::Followed
                || waiting.value(job.printerName) >= kWaitingAhead
                || std::any_of(asked.cbegin(), asked.cend(),
                               [&](const PrintedOrder::Job &j) { return j.sameJob(job); }))
                continue;
            asked << job;
            {
                QMutexLocker lock(&m_mutex);
                if (m_stopping || m_session != session)
                    return false;
            }
            PrintedOrder::Job answer = job;
            int jobId = job.jobId;
            if (jobId <= 0) {
                // Its creation went unanswered and no id came back: the job
                // is looked for by its title once its hand-over has ended.
                switch (OwnPrintJobs::traceUnanswered(PrinterStatus::instance(), job.printerName,
                                                      job.title, &jobId)) {
                case OwnPrintJobs::Unanswered::Waiting:
                    ++waiting[job.printerName];
                    continue;
                case OwnPrintJobs::Unanswered::NotListed: {
                    // The queue lists no job of that title: one made and
                    // ended since has left a notice of its end.
                    SpoolerJobEnd end;
                    const JobEnds::Found found = ends.find(job, &end);
                    if (found == JobEnds::Found::NotAsked) {
                        ++waiting[job.printerName];
                        continue;
                    }
                    if (found == JobEnds::Found::Ended) {
                        jobId = end.jobId;
                        break;
                    }
                    if (job.going) {
                        // The program ended during its hand-over, under a
                        // subscription it could only guess: the server may
                        // have made it, printed it and forgotten it since.
                        answer.state = PrintedOrder::JobState::Unconfirmed;
                        answer.failure = PrintFailures::brokenOffTraced();
                        break;
                    }
                    answer.state = PrintedOrder::JobState::NotPrinted;
                    answer.failure = PrintFailures::notCreated();
                    break;
                }
                case OwnPrintJobs::Unanswered::NotMade:
                    // Held without its document: cancelled, it never prints.
                    answer.state = PrintedOrder::JobState::NotPrinted;
                    answer.failure = PrintFailures::withoutDocument();
                    break;
                case OwnPrintJobs::Unanswered::PrinterGone:
                    // It may have printed before its printer went.
                    answer.state = PrintedOrder::JobState::Unconfirmed;
                    answer.failure = PrintFailures::printerDeleted();
                    answer.lost = PrintedOrder::Lost::PrinterDeleted;
                    break;
                case OwnPrintJobs::Unanswered::Made:
                    break;
                }
                answer.jobId = jobId;
            }
            if (jobId > 0) {
                const QString key = job.printerName + QLatin1Char('#') + job.title;
                SpoolerJobInfo info;
                const bool told = ask(job.printerName, jobId, &info);
                if (!told
                    && PrinterStatus::instance()->lastError()
                           != SpoolerBits::ERROR_INVALID_PRINTER_NAME) {
                    ++waiting[job.printerName];
                    continue; // not known now: asked again next round
                }
                if (told && aboutJob(info, job) && OwnPrintJobs::withoutDocument(info)
                    && !OwnPrintJobs::isBeingSent(job.title)) {
                    // The server holds it without its whole document (its
                    // hand-over broke off, the server stopped meanwhile) and
                    // nothing sends it any more: it never prints. Cancelled,
                    // or asked again next round.
                    unseen.remove(key);
                    if (!PrinterStatus::instance()->cancelJob(job.printerName, jobId)) {
                        ++waiting[job.printerName];
                        continue;
                    }
                    CLIENT_LOG(LogLevel::kWarning, LogModule::kPrint,
                               QStringLiteral("[打印操作] 打印任务%1没有完整的打印内容，已取消：%2")
                                   .arg(jobId)
                                   .arg(job.title));
                    answer.state = PrintedOrder::JobState::NotPrinted;
                    answer.failure = PrintFailures::withoutDocument();
                } else if (told && aboutJob(info, job)) {
                    unseen.remove(key);
                    answer.state = watchJobState(info, &answer.failure);
                    if (answer.state == PrintedOrder::JobState::Followed
                        && brokenOffJob(snapshot, order, job, info)) {
                        // Of an order the program ended in the middle of, not
                        // printing yet: what did not come out never does, as
                        // a run cancels the rest of an order printed in part.
                        // Cancelled, or asked again next round.
                        if (!PrinterStatus::instance()->cancelJob(job.printerName, jobId)) {
                            ++waiting[job.printerName];
                            continue;
                        }
                        CLIENT_LOG(LogLevel::kWarning, LogModule::kPrint,
                                   QStringLiteral("[打印操作] 订单%1打印途中程序已退出，"
                                                  "已取消其尚未打印的打印任务%2")
                                       .arg(order.number)
                                       .arg(jobId));
                        answer.state = PrintedOrder::JobState::NotPrinted;
                        answer.failure = PrintFailures::brokenOff();
                    } else if (answer.state == PrintedOrder::JobState::Followed
                               && onlyWaits(info)) {
                        waitsOnly.insert(key);
                    }
                } else {
                    // The server lists the number for another job: it gave
                    // the numbers out again (it lost its state).
                    if (told && !info.title.isEmpty())
                        memory->renumbered.insert(key);
                    // The queue does not list it (any more), or the number
                    // is another job's now: only the server's notice of
                    // this job's end tells how it ended.
                    PrintedOrder::Job numbered = job;
                    numbered.jobId = jobId;
                    SpoolerJobEnd end;
                    switch (ends.find(numbered, &end)) {
                    case JobEnds::Found::NotAsked:
                        ++waiting[job.printerName];
                        continue;
                    case JobEnds::Found::Ended:
                        unseen.remove(key);
                        answer.state = watchJobState(end.info, &answer.failure);
                        break;
                    case JobEnds::Found::None:
                        // A single answer is not taken for the job's end: it
                        // is asked again, and settled unconfirmed only when
                        // it stays unseen.
                        if (++unseen[key] < kUnseenRounds) {
                            ++waiting[job.printerName];
                            continue;
                        }
                        // The clerk's to confirm; where the server shows
                        // why, the question says so.
                        const bool goneEarly =
                            job.subscription > 0 && ends.wasGone(job.subscription) && job.made > 0
                            && now - job.made
                                   < OwnPrintJobs::kSubscriptionLeaseSeconds - kEarlyGoneSeconds;
                        PrintedOrder::Lost lost = PrintedOrder::Lost::Unknown;
                        if (!causes.cause(job, memory->renumbered.contains(key), goneEarly,
                                          &lost)) {
                            ++waiting[job.printerName];
                            continue;
                        }
                        unseen.remove(key);
                        memory->renumbered.remove(key);
                        answer.state = PrintedOrder::JobState::Unconfirmed;
                        answer.lost = lost;
                        answer.failure =
                            lost == PrintedOrder::Lost::PrinterDeleted
                                    || lost == PrintedOrder::Lost::PrinterReplaced
                                ? PrintFailures::printerDeleted()
                                : PrintFailures::endNotKept();
                        break;
                    }
                }
            }
            if (answer.state != PrintedOrder::JobState::Followed)
                answered << answer;
            else
                ++waiting[job.printerName];
        }
    }

    QList<PrintedOrder> ended;
    QList<PrintedOrder> changed;
    bool out = false;
    bool waitsChanged = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping || m_session != session)
            return false;
        QSet<qint64> onlyWaiting;
        for (PrintedOrder &order : m_orders) {
            bool moved = false;
            bool waits = false;
            bool moving = false;
            for (PrintedOrder::Job &job : order.jobs) {
                if (job.state != PrintedOrder::JobState::Followed)
                    continue;
                for (const PrintedOrder::Job &answer : qAsConst(answered)) {
                    if (job.printerName == answer.printerName && job.title == answer.title) {
                        job.state = answer.state;
                        job.failure = answer.failure;
                        job.lost = answer.lost;
                        moved = true;
                    }
                }
                if (job.state == PrintedOrder::JobState::Followed) {
                    const bool held = waitsOnly.contains(job.printerName + QLatin1Char('#') + job.title);
                    waits = waits || held;
                    moving = moving || !held;
                }
            }
            if (order.ended())
                ended << order;
            else if (moved)
                changed << order;
            if (waits && !moving)
                onlyWaiting.insert(order.id);
            out = out || !order.ended();
        }
        waitsChanged = onlyWaiting != m_onlyWaiting;
        m_onlyWaiting = onlyWaiting;
    }

    const QSqlDatabase user = QSqlDatabase::database(userName, false);
    // Kept, else asked again after a start (refused too: nothing is counted
    // by it). A file held by another connection refuses the rest as well,
    // each after the busy time-out: they are not tried.
    for (const PrintedOrder &order : qAsConst(changed)) {
        clearRefusals(userName, systemName);
        if (!PrintedOrderStore::saveJobs(user, order) && busyRefusal(userName, systemName))
            break;
    }
    QList<PrintedOrder> printed;
    QList<PrintedOrder> notPrinted;
    QList<PrintedOrder> awaiting;
    Unwritten unwritten; // the file refused them, told once each
    // What the file refused, told once: what did not come out, or may not
    // have, is never told as printed.
    const auto refused = [&](const PrintedOrder &order) {
        if (m_toldUnwritten.contains(order.id))
            return false;
        m_toldUnwritten.insert(order.id);
        if (order.awaitsClerk())
            unwritten.awaiting << order;
        else if (order.printed())
            unwritten.printed << order;
        else
            unwritten.notPrinted << order;
        return true;
    };
    for (int i = 0; i < ended.size(); ++i) {
        PrintedOrder order = ended.at(i);
        using Kind = PrintedOrderStore::NoticeKind;
        const bool asks = order.awaitsClerk();
        clearRefusals(userName, systemName);
        const bool done =
            asks ? PrintedOrderStore::awaitClerk(user, order)
            : order.printed()
                ? PrintedOrderStore::settlePrinted(user, order,
                                                   order.booked ? Kind::None : Kind::Confirmed,
                                                   &order.noticeId)
                : settleNotPrinted(userName, systemName, order,
                                   cameOutInPart(order) ? Kind::PartlyPrinted : Kind::NotPrinted);
        if (!done) {
            const QString reason = refusalOf(userName, systemName);
            // Held by another connection: each of the rest would wait the
            // busy time-out in turn before it is refused. They are told now
            // with it, and tried in the next round.
            const bool busy = busyRefusal(userName, systemName);
            CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                       QStringLiteral("[打印操作] 打印任务已结束，记录失败（%1），稍后重试：%2")
                           .arg(reason.isEmpty() ? QStringLiteral("写入失败") : reason,
                                order.number));
            out = true;
            QMutexLocker lock(&m_mutex);
            bool told = false;
            for (int j = i; j < (busy ? ended.size() : i + 1); ++j)
                told = refused(ended.at(j)) || told;
            if (told)
                unwritten.addReason(reason);
            if (busy)
                break;
            continue;
        }
        CLIENT_LOG(order.printed() ? LogLevel::kRun : LogLevel::kError, LogModule::kPrint,
                   asks ? QStringLiteral("[打印操作] 打印服务器无法告知打印任务是否完成%1，"
                                         "订单改回未打印，待用户确认是否打出：%2")
                              .arg(order.serverReset() ? QStringLiteral("（打印服务器似已重启）")
                                                       : QString(),
                                   order.number)
                   : order.printed()
                       ? QStringLiteral("[打印操作] 打印任务已完成，计入打印次数：") + order.number
                       : QStringLiteral("[打印操作] 打印任务未完成，订单改回未打印：%1，%2")
                             .arg(order.number, order.failure()));
        if (asks) {
            order.booked = false;
            awaiting << order;
        } else {
            (order.printed() ? printed : notPrinted) << order;
        }
        QMutexLocker lock(&m_mutex);
        m_toldUnwritten.remove(order.id);
        m_onlyWaiting.remove(order.id);
        for (int i = 0; i < m_orders.size(); ++i) {
            if (m_orders.at(i).id == order.id) {
                m_orders.removeAt(i);
                break;
            }
        }
        if (asks)
            m_awaiting << order;
    }
    tellUnwritten(session, unwritten);
    if (!printed.isEmpty() || !notPrinted.isEmpty() || !awaiting.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this, session, printed, notPrinted, awaiting] {
                settled(session, printed, notPrinted, awaiting, false);
            },
            Qt::QueuedConnection);
    else if (waitsChanged)
        // A run whose orders left only wait may be told now.
        QMetaObject::invokeMethod(
            this,
            [this, session] {
                {
                    QMutexLocker lock(&m_mutex);
                    if (session != m_session)
                        return;
                }
                tell();
            },
            Qt::QueuedConnection);
    return out;
}

void PrintJobWatch::tellUnwritten(int session, const Unwritten &unwritten)
{
    if (unwritten.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, session, unwritten] {
            {
                QMutexLocker lock(&m_mutex);
                if (session != m_session)
                    return;
            }
            m_unwritten.add(unwritten);
            tell();
        },
        Qt::QueuedConnection);
}

PrintJobWatch::Unwritten PrintJobWatch::stillUnwritten(const Unwritten &unwritten) const
{
    const auto still = [this](const QList<PrintedOrder> &orders) {
        QList<PrintedOrder> out;
        for (const PrintedOrder &order : orders)
            if (m_toldUnwritten.contains(order.id))
                out << order;
        return out;
    };
    Unwritten left;
    left.printed = still(unwritten.printed);
    left.notPrinted = still(unwritten.notPrinted);
    left.awaiting = still(unwritten.awaiting);
    left.answered = still(unwritten.answered);
    if (!left.isEmpty())
        left.reason = unwritten.reason;
    return left;
}

bool PrintJobWatch::toldPending(const QString &file) const
{
    const auto it = m_closedNotices.constFind(file);
    return it != m_closedNotices.cend() && !it->isEmpty();
}

void PrintJobWatch::dropTold(int session, const QString &file, const QString &userName)
{
    QList<qint64> told;
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping || m_session != session)
            return;
        told = m_closedNotices.value(file).values();
    }
    if (told.isEmpty())
        return;
    // Refused (a full disk), they are asked again next round; meanwhile no
    // start of the watch tells them again.
    if (!PrintedOrderStore::dropNotices(QSqlDatabase::database(userName, false), told)) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印操作] 已告知的%1条打印结果提示未能从记录中删除，稍后重试")
                       .arg(told.size()));
        return;
    }
    QMutexLocker lock(&m_mutex);
    for (QHash<QString, QSet<qint64>> *notices : {&m_closedNotices, &m_shownNotices}) {
        auto it = notices->find(file);
        if (it == notices->end())
            continue;
        for (const qint64 id : qAsConst(told))
            it->remove(id);
        if (it->isEmpty())
            notices->erase(it);
    }
}

void PrintJobWatch::settled(int session, const QList<PrintedOrder> &printed,
                            const QList<PrintedOrder> &notPrinted,
                            const QList<PrintedOrder> &awaiting, bool byClerk)
{
    {
        QMutexLocker lock(&m_mutex);
        if (session != m_session)
            return;
    }
    QStringList printedNumbers;
    QList<PrintedOrder> confirmed;
    // Of the orders printed; one taken back never goes.
    bool traced = false;
    for (const PrintedOrder &order : printed) {
        printedNumbers << order.number;
        // What the clerk answered is told at once, not with the rest of a run.
        if (byClerk)
            m_notices[kClerkNotices].clerkPrinted << order;
        else if (!order.booked)
            confirmed << order;
        traced = traced || order.trace.has_value();
    }
    // Their records were written with their settling: they go now (with
    // what an earlier report left), or after the report out.
    if (traced)
        m_reporter.reportPending();
    QStringList notPrintedNumbers;
    QList<PrintedOrder> noneOut;
    QList<PrintedOrder> partlyOut;
    for (const PrintedOrder &order : notPrinted) {
        notPrintedNumbers << order.number;
        if (byClerk)
            m_notices[kClerkNotices].clerkNotPrinted << order;
        else
            (cameOutInPart(order) ? m_notices[order.runKey].partlyPrinted
                                  : m_notices[order.runKey].notPrinted)
                << order;
        (cameOutInPart(order) ? partlyOut : noneOut) << order;
    }
    if (m_db) {
        // The operation record only repeats what the clerk was told (in Chinese, as it keeps
        // every line); a line the file refuses is missing from it, and nothing else depends on it.
        if (byClerk && !notPrinted.isEmpty())
            refusalChangesNothing(m_db->appendDbLog(clerkNotPrintedMessage(notPrinted, -1, Wording::Record)));
        if (!byClerk && !noneOut.isEmpty())
            refusalChangesNothing(m_db->appendDbLog(notPrintedMessage(noneOut, -1, {}, Wording::Record)));
        if (!byClerk && !partlyOut.isEmpty())
            refusalChangesNothing(m_db->appendDbLog(partlyPrintedMessage(partlyOut, -1, {}, Wording::Record)));
        if (byClerk && !printed.isEmpty())
            refusalChangesNothing(m_db->appendDbLog(clerkPrintedMessage(printed, -1, Wording::Record)));
    }
    for (const PrintedOrder &order : qAsConst(confirmed))
        m_notices[order.runKey].confirmed << order;
    if (!confirmed.isEmpty() && m_db)
        // The operation record only repeats what the clerk was told; a line the file refuses is
        // missing from it, and nothing else depends on it.
        refusalChangesNothing(m_db->appendDbLog(confirmedMessage(confirmed, -1, Wording::Record)));
    QStringList awaitingNumbers;
    for (const PrintedOrder &order : awaiting) {
        awaitingNumbers << order.number;
        // A deleted printer is named as such before the clerk is asked.
        if (!order.deletedPrinters(PrintedOrder::Lost::PrinterDeleted).isEmpty()
            || !order.deletedPrinters(PrintedOrder::Lost::PrinterReplaced).isEmpty())
            m_notices[order.runKey].printerDeleted << order;
    }
    if (!awaiting.isEmpty()) {
        m_askDue = true;
        if (m_db)
            // The operation record only repeats what the clerk was told; a line the file refuses
            // is missing from it, and nothing else depends on it.
            refusalChangesNothing(m_db->appendDbLog(awaitingLogText(awaitingNumbers)));
    }
    emit ordersSettled(printedNumbers, notPrintedNumbers, awaitingNumbers);
    tell();
}

void PrintJobWatch::untold(int session, const QList<PrintedOrderStore::Notice> &notices)
{
    {
        QMutexLocker lock(&m_mutex);
        if (session != m_session)
            return;
    }
    // Told with what the start finds (key 0), in one box.
    Notices &start = m_notices[0];
    for (const PrintedOrderStore::Notice &notice : notices) {
        const PrintedOrder order = noticeOrder(notice);
        switch (notice.kind) {
        case PrintedOrderStore::NoticeKind::NotPrinted:
            start.notPrinted << order;
            break;
        case PrintedOrderStore::NoticeKind::PartlyPrinted:
            start.partlyPrinted << order;
            break;
        case PrintedOrderStore::NoticeKind::Confirmed:
            start.confirmed << order;
            break;
        case PrintedOrderStore::NoticeKind::ClerkPrinted:
            start.clerkPrinted << order;
            break;
        case PrintedOrderStore::NoticeKind::ClerkNotPrinted:
            start.clerkNotPrinted << order;
            break;
        case PrintedOrderStore::NoticeKind::None:
            break;
        }
    }
    if (!awaitingClerk().isEmpty())
        m_askDue = true;
    tell();
}
