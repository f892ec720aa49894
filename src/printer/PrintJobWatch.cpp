#include "PrintJobWatch.h"

#include "CPrinter.h"
#include "OwnPrintJobs.h"
#include "PrintedOrderStore.h"
#include "UnbookedPrints.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "database/PrintRunPages.h"
#include "platform/ModalHooks.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QThread>

#include <algorithm>

namespace {

// At most `shown` of the lines, then "等".
QString watchListed(const QStringList &lines, int shown, const QString &separator)
{
    const bool all = shown < 0 || lines.size() <= shown;
    const QStringList shownLines = all ? lines : QStringList(lines.mid(0, shown));
    return shownLines.join(separator)
           + (all ? QString() : QCoreApplication::translate("PrintJobWatch", "等"));
}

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

private:
    PrinterStatus *m_spooler;
    QHash<int, QVector<SpoolerJobEnd>> m_ends;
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
    m_unwritten.clear();
    m_unwrittenFull = false;
    m_reporter.stop();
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

void PrintJobWatch::follow(const PrintedOrder &order)
{
    QMutexLocker lock(&m_mutex);
    if (m_stopping || order.id <= 0 || order.filePath != m_files.user)
        return;
    m_orders << order;
    m_askNow = true;
    m_wake.wakeAll();
}

qint64 PrintJobWatch::storeRun(DatabaseOperator *db, int runKey, PrintHistoryRecord history,
                               QList<PrintCheckRecord> checks, const QString &userName)
{
    QMutexLocker lock(&m_runMutex);
    Run &run = m_runs[runKey];
    for (const PrintedOrder &order : qAsConst(run.takenOut))
        order.takeOutOf(history, checks);
    const qint64 runId = PrintRunPages::storeRun(db, history, checks, userName);
    if (runId > 0) {
        run.stored = true;
        run.takenOut.clear();
    }
    return runId;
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

void PrintJobWatch::holdNotices(bool hold)
{
    m_holds = qMax(0, m_holds + (hold ? 1 : -1));
    if (m_holds == 0)
        tell();
}

QString PrintJobWatch::notPrintedMessage(const QList<PrintedOrder> &orders, int shown)
{
    QStringList lines;
    for (const PrintedOrder &order : orders)
        lines << tr("%1：%2").arg(order.number, order.failure());
    return tr("以下%n条订单的面单没有打印出来，订单为未打印状态，打印次数不会上传，请重新打印：\n%1",
              nullptr, orders.size())
        .arg(watchListed(lines, shown, QStringLiteral("\n")));
}

QString PrintJobWatch::confirmedMessage(const QList<PrintedOrder> &orders, int shown)
{
    QStringList numbers;
    for (const PrintedOrder &order : orders)
        numbers << order.number;
    return tr("以下%n条订单的打印任务已确认打印完成，已记为已打印：%1", nullptr, orders.size())
        .arg(watchListed(numbers, shown, tr("，")));
}

QString PrintJobWatch::unconfirmedMessage(const QList<PrintedOrder> &orders, int shown)
{
    QStringList numbers;
    for (const PrintedOrder &order : orders)
        numbers << order.number;
    return tr("以下%n条订单的打印任务已不在打印队列中，打印服务器未保留其结束状态，无法确认面单是否已打出："
              "%1。订单仍记为已打印并上传打印次数；请核对面单，确未打出的再补打，请勿整批重新打印。",
              nullptr, orders.size())
        .arg(watchListed(numbers, shown, tr("，")));
}

QString PrintJobWatch::unwrittenMessage(const QStringList &numbers, int shown)
{
    return tr("以下%n条订单的打印任务已结束，但记录未能写入：%1。可写入后将自动补记，请勿重复打印。",
              nullptr, numbers.size())
        .arg(watchListed(numbers, shown, tr("，")));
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
        PrintedOrderStore::upgrade(user);
        bool read = false;
        const QList<PrintedOrder> earlier = PrintedOrderStore::load(user, &read);
        {
            QMutexLocker lock(&m_mutex);
            for (PrintedOrder order : earlier) {
                const bool known = std::any_of(m_orders.cbegin(), m_orders.cend(),
                                               [&](const PrintedOrder &o) { return o.id == order.id; });
                if (!known && m_session == session) {
                    order.filePath = files.user;
                    m_orders << order;
                }
            }
        }
        if (!earlier.isEmpty())
            CLIENT_LOG(LogLevel::kRun, LogModule::kPrint,
                       QStringLiteral("[打印操作] 继续确认%1条订单的打印任务").arg(earlier.size()));
        // Rounds in a row each job was not listed, without a notice of its end.
        QHash<QString, int> unseen;
        for (;;) {
            const bool out = askRound(session, userName, systemName, &unseen);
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
                if (out || !m_orders.isEmpty())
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
                             QHash<QString, int> *unseen)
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
    JobEnds ends(PrinterStatus::instance());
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
                }
                    [[fallthrough]];
                case OwnPrintJobs::Unanswered::NotMade:
                    answer.state = PrintedOrder::JobState::NotPrinted;
                    answer.failure = tr("打印服务器未应答，打印任务未能建立。");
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
                if (told && aboutJob(info, job)) {
                    unseen->remove(key);
                    answer.state = watchJobState(info, &answer.failure);
                } else {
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
                        unseen->remove(key);
                        answer.state = watchJobState(end.info, &answer.failure);
                        break;
                    case JobEnds::Found::None:
                        // A single answer is not taken for the job's end: it
                        // is asked again, and settled unconfirmed only when
                        // it stays unseen.
                        if (++(*unseen)[key] < kUnseenRounds) {
                            ++waiting[job.printerName];
                            continue;
                        }
                        unseen->remove(key);
                        answer.state = PrintedOrder::JobState::Unconfirmed;
                        answer.failure = tr("打印任务已不在打印队列中，打印服务器未保留其结束状态。");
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
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping || m_session != session)
            return false;
        for (PrintedOrder &order : m_orders) {
            bool moved = false;
            for (PrintedOrder::Job &job : order.jobs) {
                if (job.state != PrintedOrder::JobState::Followed)
                    continue;
                for (const PrintedOrder::Job &answer : qAsConst(answered)) {
                    if (job.printerName == answer.printerName && job.title == answer.title) {
                        job.state = answer.state;
                        job.failure = answer.failure;
                        moved = true;
                    }
                }
            }
            if (order.ended())
                ended << order;
            else if (moved)
                changed << order;
            out = out || !order.ended();
        }
    }

    const QSqlDatabase user = QSqlDatabase::database(userName, false);
    for (const PrintedOrder &order : qAsConst(changed))
        PrintedOrderStore::saveJobs(user, order); // else asked again after a start
    QList<PrintedOrder> printed;
    QList<PrintedOrder> notPrinted;
    QStringList unwritten; // the file refused them, told once each
    bool unwrittenFull = false;
    for (const PrintedOrder &order : qAsConst(ended)) {
        const bool done =
            order.printed()
                ? PrintedOrderStore::settlePrinted(user, order)
                : takeOut(order, systemName) && PrintedOrderStore::settleNotPrinted(user, order);
        if (!done) {
            const SqlCipherDriver *driver = sqlCipherDriver(user);
            const bool full = driver && isDiskFull(driver->lastWriteError());
            CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                       QStringLiteral("[打印操作] 打印任务已结束，记录失败（%1），稍后重试：%2")
                           .arg(full ? QStringLiteral("磁盘已满") : QStringLiteral("写入失败"),
                                order.number));
            out = true;
            QMutexLocker lock(&m_mutex);
            if (!m_toldUnwritten.contains(order.id)) {
                m_toldUnwritten.insert(order.id);
                unwritten << order.number;
                unwrittenFull = unwrittenFull || full;
            }
            continue;
        }
        CLIENT_LOG(order.printed() && !order.unconfirmed() ? LogLevel::kRun : LogLevel::kError,
                   LogModule::kPrint,
                   order.unconfirmed()
                       ? QStringLiteral("[打印操作] 打印任务已不在打印队列中，无法确认是否打出，"
                                        "仍记为已打印：")
                             + order.number
                   : order.printed()
                       ? QStringLiteral("[打印操作] 打印任务已完成，计入打印次数：") + order.number
                       : QStringLiteral("[打印操作] 打印任务未完成，订单改回未打印：%1，%2")
                             .arg(order.number, order.failure()));
        (order.printed() ? printed : notPrinted) << order;
        QMutexLocker lock(&m_mutex);
        m_toldUnwritten.remove(order.id);
        for (int i = 0; i < m_orders.size(); ++i) {
            if (m_orders.at(i).id == order.id) {
                m_orders.removeAt(i);
                break;
            }
        }
    }
    if (!unwritten.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this, session, unwritten, unwrittenFull] {
                {
                    QMutexLocker lock(&m_mutex);
                    if (session != m_session)
                        return;
                }
                m_unwritten += unwritten;
                m_unwrittenFull = m_unwrittenFull || unwrittenFull;
                tell();
            },
            Qt::QueuedConnection);
    if (!printed.isEmpty() || !notPrinted.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, session, printed, notPrinted] { settled(session, printed, notPrinted); },
            Qt::QueuedConnection);
    return out;
}

bool PrintJobWatch::takeOut(const PrintedOrder &order, const QString &systemName)
{
    QMutexLocker lock(&m_runMutex);
    if (order.runKey > 0) {
        const auto run = m_runs.find(order.runKey);
        if (run != m_runs.end() && !run->stored) {
            // The run's record is not stored yet: it is stored without it.
            run->takenOut.insert(order.id, order);
            return true;
        }
    }
    return PrintedOrderStore::takeOutOfRun(QSqlDatabase::database(systemName, false), order);
}

void PrintJobWatch::settled(int session, const QList<PrintedOrder> &printed,
                            const QList<PrintedOrder> &notPrinted)
{
    {
        QMutexLocker lock(&m_mutex);
        if (session != m_session)
            return;
    }
    QStringList printedNumbers;
    QStringList unconfirmedNumbers;
    QList<PrintedOrder> confirmed;
    QList<PrintedOrder> unconfirmed;
    // Of the orders printed and those booked unconfirmed (counted as
    // printed); one taken back never goes.
    bool traced = false;
    for (const PrintedOrder &order : printed) {
        if (order.unconfirmed()) {
            unconfirmedNumbers << order.number;
            unconfirmed << order;
        } else {
            printedNumbers << order.number;
            if (!order.booked)
                confirmed << order;
        }
        traced = traced || order.trace.has_value();
    }
    // Their records were written with their settling: they go now (with
    // what an earlier report left), or after the report out.
    if (traced)
        m_reporter.reportPending();
    QStringList notPrintedNumbers;
    for (const PrintedOrder &order : notPrinted) {
        notPrintedNumbers << order.number;
        m_notices[order.runKey].notPrinted << order;
    }
    if (!notPrinted.isEmpty() && m_db)
        m_db->appendDbLog(notPrintedMessage(notPrinted, -1));
    for (const PrintedOrder &order : qAsConst(confirmed))
        m_notices[order.runKey].confirmed << order;
    if (!confirmed.isEmpty() && m_db)
        m_db->appendDbLog(confirmedMessage(confirmed, -1));
    for (const PrintedOrder &order : qAsConst(unconfirmed))
        m_notices[order.runKey].unconfirmed << order;
    if (!unconfirmed.isEmpty() && m_db)
        m_db->appendDbLog(unconfirmedMessage(unconfirmed, -1));
    emit ordersSettled(printedNumbers, notPrintedNumbers, unconfirmedNumbers);
    tell();
}

bool PrintJobWatch::runEnded(int runKey) const
{
    // Orders of it whose booking waits for the disk are followed later.
    if (runKey > 0 && UnbookedPrints::instance()->holdsRun(runKey))
        return false;
    QMutexLocker lock(&m_mutex);
    // An order whose settling the file refused was told as such: it does
    // not keep its run's box waiting.
    return std::none_of(m_orders.cbegin(), m_orders.cend(), [&](const PrintedOrder &order) {
        return order.runKey == runKey && !m_toldUnwritten.contains(order.id);
    });
}

QString PrintJobWatch::takeDueNotices()
{
    QList<PrintedOrder> notPrinted;
    QList<PrintedOrder> confirmed;
    QList<PrintedOrder> unconfirmed;
    for (auto it = m_notices.begin(); it != m_notices.end();) {
        // A run's orders are told together once none of them is followed
        // any more (those found at a start, key 0, likewise).
        if (!runEnded(it.key())) {
            ++it;
            continue;
        }
        notPrinted += it->notPrinted;
        confirmed += it->confirmed;
        unconfirmed += it->unconfirmed;
        it = m_notices.erase(it);
    }
    QStringList parts;
    if (!m_unwritten.isEmpty()) {
        parts << (m_unwrittenFull ? DatabaseOperator::diskFullText() + QLatin1Char('\n')
                                  : QString())
                     + unwrittenMessage(m_unwritten);
        m_unwritten.clear();
        m_unwrittenFull = false;
    }
    if (!notPrinted.isEmpty())
        parts << notPrintedMessage(notPrinted);
    if (!confirmed.isEmpty())
        parts << confirmedMessage(confirmed);
    if (!unconfirmed.isEmpty())
        parts << unconfirmedMessage(unconfirmed);
    return parts.join(QStringLiteral("\n\n"));
}

void PrintJobWatch::tell()
{
    if (m_holds > 0 || m_telling)
        return;
    m_telling = true;
    // One box for what is due; what became due while it was open, next.
    for (QString text = takeDueNotices(); !text.isEmpty() && m_holds == 0;
         text = m_holds == 0 ? takeDueNotices() : QString())
        ModalHooks::information(ModalHooks::Parent::MainWindow, tr("提示"), text, tr("确定"));
    m_telling = false;
}
