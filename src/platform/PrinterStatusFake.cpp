#include "PrinterStatusFake.h"

#include <QFile>

#include <algorithm>

using namespace SpoolerBits;

void FakePrinterStatus::setPrinter(const QString &name, const QList<State> &states)
{
    m_printers.insert(name, Printer{states, 0});
}

void FakePrinterStatus::removePrinter(const QString &name)
{
    m_printers.remove(name);
}

bool FakePrinterStatus::open(const QString &printerName, SpoolerHandle *handle)
{
    ++m_openCount;
    *handle = 0;
    auto it = m_printers.find(printerName);
    if (it == m_printers.end() || it->states.isEmpty()) {
        m_lastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    const State state = it->states.at(qMin(it->opened, it->states.size() - 1));
    ++it->opened;
    *handle = m_nextHandle++;
    m_handles.insert(*handle, state);
    m_lastError = ERROR_SUCCESS;
    return true;
}

bool FakePrinterStatus::printerInfo(SpoolerHandle handle, quint32 bufferBytes,
                                    SpoolerPrinterInfo *info, quint32 *neededBytes)
{
    ++m_infoCount;
    *neededBytes = 0;
    auto it = m_handles.constFind(handle);
    if (it == m_handles.constEnd()) {
        m_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    if (it->infoFails) {
        m_lastError = ERROR_NOT_READY;
        return false;
    }
    *neededBytes = it->recordBytes;
    if (bufferBytes < it->recordBytes) {
        m_lastError = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }
    info->status = it->status;
    info->attributes = it->attributes;
    info->jobCount = quint32(it->jobs.size());
    m_lastError = ERROR_SUCCESS;
    return true;
}

bool FakePrinterStatus::jobStatuses(SpoolerHandle handle, quint32 first, quint32 count,
                                    QVector<quint32> *statuses)
{
    ++m_jobReadCount;
    statuses->clear();
    auto it = m_handles.constFind(handle);
    if (it == m_handles.constEnd()) {
        m_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    if (it->jobsFail) {
        m_lastError = ERROR_NOT_READY;
        return false;
    }
    for (quint32 i = first; i < quint32(it->jobs.size()) && quint32(statuses->size()) < count; ++i)
        statuses->append(it->jobs.at(int(i)));
    m_lastError = ERROR_SUCCESS;
    return true;
}

void FakePrinterStatus::close(SpoolerHandle handle)
{
    m_handles.remove(handle);
}

SpoolerJobInfo FakePrinterStatus::takenJob()
{
    SpoolerJobInfo info;
    info.state = SpoolerJobInfo::State::Completed;
    info.kOctets = 1;
    info.reasons = QStringList{QStringLiteral("job-completed-successfully")};
    return info;
}

void FakePrinterStatus::setJobOutcomes(const QString &printerName,
                                       const QList<JobOutcome> &outcomes)
{
    m_jobOutcomes.insert(printerName, outcomes);
}

bool FakePrinterStatus::submitJob(const QString &printerName, const QString &title,
                                  const QString &filePath, const JobOptions &options, int *jobId,
                                  QString *error)
{
    *jobId = 0;
    if (!m_printers.contains(printerName)) {
        *error = QStringLiteral("client-error-not-found");
        return false;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the job file: ") + file.errorString();
        return false;
    }
    const int count =
        int(std::count_if(m_submitted.cbegin(), m_submitted.cend(),
                          [&](const SubmittedJob &job) { return job.printerName == printerName; }));
    const QList<JobOutcome> outcomes = m_jobOutcomes.value(printerName);
    const JobOutcome outcome =
        outcomes.isEmpty() ? JobOutcome() : outcomes.at(qMin(count, outcomes.size() - 1));
    const int id = m_submitted.size() + 1;
    m_submitted.append({printerName, title, options, file.readAll(), id});
    if (outcome.refused) {
        *error = outcome.error;
        return false;
    }
    m_jobs.insert(id, outcome);
    *jobId = id;
    return true;
}

bool FakePrinterStatus::jobInfo(const QString &printerName, int jobId, SpoolerJobInfo *info)
{
    const auto it = m_jobs.constFind(jobId);
    if (it == m_jobs.constEnd() || it->infoFails
        || m_submitted.value(jobId - 1).printerName != printerName)
        return false;
    *info = it->info;
    return true;
}
