#pragma once

#include "platform/PrinterStatusCups.h"

#include <QList>

#include <atomic>
#include <functional>

// The scheduler's print queue, with a step of the test's before each job goes.
class SteppedQueue : public CupsPrinterStatus
{
public:
    std::function<void(int job)> beforeJob; // jobs count from 1

    bool submitJob(const QString &printerName, const QString &title, const QString &filePath,
                   const JobOptions &options, int *jobId, QString *error) override
    {
        ++m_jobs;
        if (beforeJob)
            beforeJob(m_jobs);
        const bool taken =
            CupsPrinterStatus::submitJob(printerName, title, filePath, options, jobId, error);
        if (*jobId > 0)
            made.append(*jobId);
        return taken;
    }
    // The ids of the jobs the scheduler made, in turn (the hand-over's thread
    // writes it while the window waits).
    QList<int> made;
    // Asked from the job watch's thread.
    bool jobInfo(const QString &printerName, int jobId, SpoolerJobInfo *info) override
    {
        ++asked;
        return CupsPrinterStatus::jobInfo(printerName, jobId, info);
    }
    std::atomic<int> asked{0};

private:
    int m_jobs = 0;
};
