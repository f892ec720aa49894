#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// Long work on the user's order tables (deleting every checked order, the
// hourly purge) off the GUI thread: each job runs on a pool thread, which
// reaches the file through its own connection, while the window goes on
// painting under the busy overlay. Jobs run one at a time in the order they
// were started; what a job's done call does runs on the GUI thread after it.
class OrderJobRunner : public QObject
{
    Q_OBJECT

public:
    // Told by the job as it goes (done of total, in its own units); false
    // means the runner is going away and the job should end at once.
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    using Work = std::function<void(const Progress &progress)>;

    explicit OrderJobRunner(QObject *parent = nullptr);
    // Tells the running job to stop (it ends after its current slice) and
    // waits for it; what was still queued is dropped.
    ~OrderJobRunner() override;

    // Tells the running job to stop (it ends after its current slice) and
    // waits for it; what was still queued is dropped, no done call and no
    // signal comes for either, and nothing starts afterwards. For work on a
    // file that is about to close or change.
    void stop();

    // work runs on a pool thread, done afterwards on this object's thread.
    void start(Work work, std::function<void()> done = {});
    // Nothing runs and nothing waits.
    bool isSettled() const { return !m_running && m_queue.isEmpty(); }

signals:
    // A job began (the first of a queue, or one after another).
    void started();
    // The running job's share done, as value of maximum (for a progress bar).
    void progress(int value, int maximum);
    // The last queued job and its done call have run.
    void settled();

private:
    struct Job
    {
        Work work;
        std::function<void()> done;
    };

    void runNext();
    void jobDone(quint64 job);

    QList<Job> m_queue;
    std::function<void()> m_done; // of the running job
    quint64 m_job = 0;
    bool m_running = false;

    std::atomic_bool m_stop{false};
    QMutex m_mutex;               // guards m_workerBusy
    QWaitCondition m_workerIdle;
    bool m_workerBusy = false;
};
