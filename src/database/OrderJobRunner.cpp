#include "OrderJobRunner.h"

#include <QElapsedTimer>
#include <QThreadPool>

namespace {
// The progress bar moves in thousandths; a share is posted at most this often.
constexpr int kProgressSteps = 1000;
constexpr int kProgressEveryMs = 50;
} // namespace

OrderJobRunner::OrderJobRunner(QObject *parent) : QObject(parent)
{
}

OrderJobRunner::~OrderJobRunner()
{
    stop();
}

void OrderJobRunner::stop()
{
    m_queue.clear();
    m_stop = true;
    // The job uses what its creator handed it and posts to this object: it
    // ends before either goes. Its posted calls find the runner stopped (or
    // die with this object).
    QMutexLocker lock(&m_mutex);
    while (m_workerBusy)
        m_workerIdle.wait(&m_mutex);
}

void OrderJobRunner::start(Work work, std::function<void()> done)
{
    if (m_stop.load())
        return;
    m_queue.append(Job{std::move(work), std::move(done)});
    if (!m_running)
        runNext();
}

void OrderJobRunner::runNext()
{
    if (m_queue.isEmpty()) {
        emit settled();
        return;
    }
    Job job = m_queue.takeFirst();
    m_running = true;
    m_done = std::move(job.done);
    const quint64 id = ++m_job;
    {
        QMutexLocker lock(&m_mutex);
        m_workerBusy = true;
    }
    emit started();
    QThreadPool::globalInstance()->start([this, id, work = std::move(job.work)] {
        QElapsedTimer sinceShown;
        sinceShown.start();
        int shown = -1;
        const Progress progress = [this, &sinceShown, &shown](qint64 done, qint64 total) {
            const int value = total > 0 ? int(done * kProgressSteps / total) : kProgressSteps;
            if (value != shown && (sinceShown.elapsed() >= kProgressEveryMs || value == kProgressSteps)) {
                shown = value;
                sinceShown.restart();
                QMetaObject::invokeMethod(
                    this, [this, value] { emit this->progress(value, kProgressSteps); },
                    Qt::QueuedConnection);
            }
            return !m_stop.load();
        };
        if (work)
            work(progress);
        // Posted before the destructor may go on: it then dies with the object.
        QMetaObject::invokeMethod(this, [this, id] { jobDone(id); }, Qt::QueuedConnection);
        QMutexLocker lock(&m_mutex);
        m_workerBusy = false;
        m_workerIdle.wakeAll();
    });
}

void OrderJobRunner::jobDone(quint64 job)
{
    if (!m_running || job != m_job || m_stop.load())
        return;
    // The worker has posted this call; it is about to leave (or has left).
    {
        QMutexLocker lock(&m_mutex);
        while (m_workerBusy)
            m_workerIdle.wait(&m_mutex);
    }
    m_running = false;
    const std::function<void()> done = std::exchange(m_done, {});
    if (done)
        done();
    if (!m_running)
        runNext();
}
