#pragma once

#include "platform/PrinterStatusFake.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

// The scripted print queue of FakePrinterStatus for runs whose jobs the job
// watch follows from its own thread: what the queue reports of a job changed
// by the test after the job was taken (the queue printed it, a clerk
// cancelled it, the backend aborted it), a job it cannot be asked about, and
// how often each job was asked about.
class WatchedSpooler : public FakePrinterStatus
{
public:
    bool open(const QString &printerName, SpoolerHandle *handle) override
    {
        QMutexLocker lock(&m_lock);
        return FakePrinterStatus::open(printerName, handle);
    }
    bool printerInfo(SpoolerHandle handle, quint32 bufferBytes, SpoolerPrinterInfo *info,
                     quint32 *neededBytes) override
    {
        QMutexLocker lock(&m_lock);
        return FakePrinterStatus::printerInfo(handle, bufferBytes, info, neededBytes);
    }
    bool jobStatuses(SpoolerHandle handle, quint32 first, quint32 count,
                     QVector<quint32> *statuses) override
    {
        QMutexLocker lock(&m_lock);
        return FakePrinterStatus::jobStatuses(handle, first, count, statuses);
    }
    void close(SpoolerHandle handle) override
    {
        QMutexLocker lock(&m_lock);
        FakePrinterStatus::close(handle);
    }
    quint32 lastError() const override
    {
        QMutexLocker lock(&m_lock);
        return FakePrinterStatus::lastError();
    }
    bool printerId(const QString &printerName, int *id) override
    {
        QMutexLocker lock(&m_lock);
        return FakePrinterStatus::printerId(printerName, id);
    }
    bool submitJob(const QString &printerName, const QString &title, const QString &filePath,
                   const JobOptions &options, int *jobId, QString *error) override
    {
        QMutexLocker lock(&m_lock);
        return FakePrinterStatus::submitJob(printerName, title, filePath, options, jobId, error);
    }
    bool jobInfo(const QString &printerName, int jobId, SpoolerJobInfo *info) override
    {
        {
            QMutexLocker lock(&m_lock);
            ++m_asked[jobId];
            if (m_silent.contains(jobId)) {
                noteError(SpoolerBits::ERROR_TIMEOUT);
                return false;
            }
        }
        return FakePrinterStatus::jobInfo(printerName, jobId, info);
    }

    // From now on the queue reports `info` of the job (FakePrinterStatus),
    // and it answers about the job again.
    void setJobState(int jobId, const SpoolerJobInfo &info)
    {
        {
            QMutexLocker lock(&m_lock);
            m_silent.remove(jobId);
        }
        FakePrinterStatus::setJobState(jobId, info);
    }
    // FakePrinterStatus::atOnce, under this class's lock as well (taken
    // first, as every call here takes it).
    void atOnce(const std::function<void()> &change)
    {
        QMutexLocker lock(&m_lock);
        FakePrinterStatus::atOnce(change);
    }
    // The queue cannot be asked about the job (no answer) until its next state.
    void silence(int jobId)
    {
        QMutexLocker lock(&m_lock);
        m_silent.insert(jobId, true);
    }
    // How often the job was asked about.
    int askedAbout(int jobId) const
    {
        QMutexLocker lock(&m_lock);
        return m_asked.value(jobId);
    }
    int submittedCount() const { return submittedJobs().size(); }

private:
    // Recursive: setJobState() inside atOnce() takes it again.
    mutable QRecursiveMutex m_lock;
    QHash<int, bool> m_silent;
    QHash<int, int> m_asked;
};
