#include "PrinterStatusCups.h"

#include <QFile>

#include <cups/cups.h>

#include <memory>

using namespace SpoolerBits;

namespace {

struct IppDeleter
{
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

// The printer URI of a queue name ("queue" or "queue/instance", as the print
// dialogs list saved option sets); empty for names that no queue can carry.
QByteArray printerUri(const QString &printerName)
{
    const QString name = printerName.section(QLatin1Char('/'), 0, 0);
    if (name.isEmpty() || name.contains(QLatin1Char('#')) || name.contains(QLatin1Char(' '))
        || name.contains(QChar(0)))
        return {};
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/printers/%s", name.toUtf8().constData())
        != HTTP_URI_STATUS_OK)
        return {};
    return QByteArray(uri);
}

IppPtr newRequest(ipp_op_t operation, const QByteArray &uri)
{
    IppPtr request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 uri.constData());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

void requestAttributes(ipp_t *request, std::initializer_list<const char *> names)
{
    std::vector<const char *> list(names);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(list.size()), nullptr, list.data());
}

// Sends the request to the scheduler; null unless it answered with success.
IppPtr ask(IppPtr request, bool *notFound)
{
    IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request.release(), "/"));
    const ipp_status_t status = cupsLastError();
    *notFound = status == IPP_STATUS_ERROR_NOT_FOUND;
    if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE)
        return {};
    return response;
}

// Whether a printer-state-reasons keyword reports `reason` as a fault.
bool reportsFault(const QByteArray &keyword, const char *reason)
{
    const QByteArray base(reason);
    return keyword == base || keyword == base + "-error" || keyword == base + "-report";
}

quint32 textBytes(ipp_t *response, const char *name)
{
    ipp_attribute_t *attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char *text = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
    const int length = text ? QString::fromUtf8(text).size() : 0;
    return quint32(length + 1) * 2;
}

} // namespace

bool CupsPrinterStatus::open(const QString &printerName, SpoolerHandle *handle)
{
    *handle = 0;
    const QByteArray uri = printerUri(printerName);
    if (uri.isEmpty()) {
        m_lastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    IppPtr request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, uri);
    requestAttributes(request.get(), {"printer-name"});
    bool notFound = false;
    if (!ask(std::move(request), &notFound)) {
        m_lastError = notFound ? ERROR_INVALID_PRINTER_NAME : ERROR_NOT_READY;
        return false;
    }
    *handle = m_nextHandle++;
    m_open.insert(*handle, uri);
    m_lastError = ERROR_SUCCESS;
    return true;
}

bool CupsPrinterStatus::printerInfo(SpoolerHandle handle, quint32 bufferBytes,
                                    SpoolerPrinterInfo *info, quint32 *neededBytes)
{
    *neededBytes = 0;
    if (!m_open.contains(handle)) {
        m_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    IppPtr request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, m_open.value(handle));
    requestAttributes(request.get(),
                      {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs",
                       "queued-job-count", "printer-name", "device-uri", "printer-make-and-model",
                       "printer-info", "printer-location"});
    bool notFound = false;
    IppPtr response = ask(std::move(request), &notFound);
    if (!response) {
        m_lastError = notFound ? ERROR_INVALID_PRINTER_NAME : ERROR_NOT_READY;
        return false;
    }

    quint32 needed = PRINTER_INFO_FIXED_BYTES;
    for (const char *name : {"printer-name", "device-uri", "printer-make-and-model", "printer-info",
                             "printer-location"})
        needed += textBytes(response.get(), name);
    *neededBytes = needed;
    if (bufferBytes < needed) {
        m_lastError = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }

    int state = 0;
    if (ipp_attribute_t *attribute =
            ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
        state = ippGetInteger(attribute, 0);
    bool accepting = true;
    if (ipp_attribute_t *attribute =
            ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        accepting = ippGetBoolean(attribute, 0);
    QList<QByteArray> reasons;
    if (ipp_attribute_t *attribute =
            ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(attribute); ++i)
            reasons.append(QByteArray(ippGetString(attribute, i, nullptr)));
    }
    SpoolerPrinterInfo result;
    printerBits(state, accepting, reasons, &result.status, &result.attributes);
    if (ipp_attribute_t *jobs =
            ippFindAttribute(response.get(), "queued-job-count", IPP_TAG_INTEGER))
        result.jobCount = quint32(qMax(0, ippGetInteger(jobs, 0)));
    *info = result;
    m_lastError = ERROR_SUCCESS;
    return true;
}

bool CupsPrinterStatus::jobStatuses(SpoolerHandle handle, quint32 first, quint32 count,
                                    QVector<quint32> *statuses)
{
    statuses->clear();
    if (!m_open.contains(handle)) {
        m_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    IppPtr request = newRequest(IPP_OP_GET_JOBS, m_open.value(handle));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                 "not-completed");
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "my-jobs", 0);
    requestAttributes(request.get(), {"job-id", "job-state"});
    bool notFound = false;
    IppPtr response = ask(std::move(request), &notFound);
    if (!response) {
        m_lastError = notFound ? ERROR_INVALID_PRINTER_NAME : ERROR_NOT_READY;
        return false;
    }

    QVector<quint32> all;
    for (ipp_attribute_t *attribute = ippFirstAttribute(response.get()); attribute;
         attribute = ippNextAttribute(response.get())) {
        if (ippGetGroupTag(attribute) != IPP_TAG_JOB || ippGetName(attribute) == nullptr
            || qstrcmp(ippGetName(attribute), "job-state") != 0)
            continue;
        quint32 status = 0;
        if (jobBits(ippGetInteger(attribute, 0), &status))
            all.append(status);
    }
    for (quint32 i = first; i < quint32(all.size()) && quint32(statuses->size()) < count; ++i)
        statuses->append(all.at(int(i)));
    m_lastError = ERROR_SUCCESS;
    return true;
}

void CupsPrinterStatus::printerBits(int printerState, bool accepting,
                                    const QList<QByteArray> &reasons, quint32 *status,
                                    quint32 *attributes)
{
    *status = 0;
    *attributes = 0;
    if (printerState == IPP_PSTATE_STOPPED)
        *status |= PRINTER_STATUS_PAUSED;
    else if (printerState == IPP_PSTATE_PROCESSING)
        *status |= PRINTER_STATUS_PRINTING;
    if (!accepting)
        *attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
    static const struct
    {
        const char *reason;
        quint32 bit;
    } table[] = {{"media-empty", PRINTER_STATUS_PAPER_OUT},
                 {"media-jam", PRINTER_STATUS_PAPER_JAM},
                 {"door-open", PRINTER_STATUS_DOOR_OPEN},
                 {"toner-empty", PRINTER_STATUS_NO_TONER},
                 {"offline", PRINTER_STATUS_OFFLINE}};
    for (const QByteArray &keyword : reasons) {
        for (const auto &row : table) {
            if (reportsFault(keyword, row.reason))
                *status |= row.bit;
        }
    }
}

bool CupsPrinterStatus::jobBits(int jobState, quint32 *status)
{
    switch (jobState) {
    case IPP_JSTATE_PENDING:
        *status = 0;
        return true;
    case IPP_JSTATE_HELD:
    case IPP_JSTATE_STOPPED:
        *status = JOB_STATUS_PAUSED;
        return true;
    case IPP_JSTATE_PROCESSING:
        *status = JOB_STATUS_PRINTING;
        return true;
    default: // completed, cancelled, aborted: no longer queued
        return false;
    }
}

double CupsPrinterStatus::dotsPerInch(const QString &printerName)
{
    const QByteArray uri = printerUri(printerName);
    if (uri.isEmpty())
        return 0;
    IppPtr request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, uri);
    requestAttributes(request.get(), {"printer-resolution-default"});
    bool notFound = false;
    const IppPtr response = ask(std::move(request), &notFound);
    if (!response)
        return 0;
    ipp_attribute_t *attribute =
        ippFindAttribute(response.get(), "printer-resolution-default", IPP_TAG_RESOLUTION);
    if (!attribute)
        return 0;
    int down = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int across = ippGetResolution(attribute, 0, &down, &units);
    if (across <= 0)
        return 0;
    return units == IPP_RES_PER_CM ? across * 2.54 : double(across);
}

void CupsPrinterStatus::close(SpoolerHandle handle)
{
    m_open.remove(handle);
}

namespace {

QString lastErrorText(const char *step)
{
    return QStringLiteral("%1: %2 (%3)")
        .arg(QLatin1String(step), QString::fromUtf8(cupsLastErrorString()),
             QString::fromLatin1(ippErrorString(cupsLastError())));
}

bool ippSucceeded(ipp_status_t status)
{
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

} // namespace

bool CupsPrinterStatus::submitJob(const QString &printerName, const QString &title,
                                  const QString &filePath, const JobOptions &options, int *jobId,
                                  QString *error)
{
    *jobId = 0;
    // The queue's own name: an instance ("queue/instance") prints on its queue.
    const QByteArray queue = printerName.section(QLatin1Char('/'), 0, 0).toUtf8();
    if (printerUri(printerName).isEmpty()) {
        *error = QStringLiteral("no such queue: ") + printerName;
        return false;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the job file: ") + file.errorString();
        return false;
    }
    const qint64 size = file.size();

    std::vector<cups_option_t> list;
    list.reserve(size_t(options.size()));
    for (const auto &option : options)
        list.push_back({const_cast<char *>(option.first.constData()),
                        const_cast<char *>(option.second.constData())});
    const QByteArray name = title.toUtf8();
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), name.constData(),
                                 int(list.size()), list.empty() ? nullptr : list.data());
    if (id <= 0) {
        *error = lastErrorText("Create-Job");
        return false;
    }
    *jobId = id;
    const auto cancel = [&] { cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), id, 0); };

    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), id, name.constData(),
                          CUPS_FORMAT_PDF, 1)
        != HTTP_STATUS_CONTINUE) {
        *error = lastErrorText("Send-Document");
        cancel();
        return false;
    }
    qint64 sent = 0;
    bool written = true;
    QByteArray chunk;
    while (written && !file.atEnd()) {
        chunk = file.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size()))
                  == HTTP_STATUS_CONTINUE;
        if (written)
            sent += chunk.size();
    }
    const QString readError = file.error() == QFileDevice::NoError ? QString() : file.errorString();
    // The request is finished in any case, so that the connection stays usable.
    const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
    if (!written) {
        *error = lastErrorText("Send-Document");
        cancel();
        return false;
    }
    if (sent != size || !readError.isEmpty()) {
        *error = QStringLiteral("the job file was not read whole (%1 of %2 bytes) %3")
                     .arg(sent)
                     .arg(size)
                     .arg(readError);
        cancel();
        return false;
    }
    if (!ippSucceeded(status)) {
        *error = lastErrorText("Send-Document");
        cancel();
        return false;
    }
    return true;
}

bool CupsPrinterStatus::jobInfo(const QString &printerName, int jobId, SpoolerJobInfo *info)
{
    const QByteArray uri = printerUri(printerName);
    if (uri.isEmpty() || jobId <= 0)
        return false;
    IppPtr request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES, uri);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    requestAttributes(request.get(), {"job-state", "job-k-octets", "job-state-reasons",
                                      "job-printer-state-message"});
    bool notFound = false;
    const IppPtr response = ask(std::move(request), &notFound);
    if (!response)
        return false;
    SpoolerJobInfo result;
    if (ipp_attribute_t *attribute = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM)) {
        switch (ippGetInteger(attribute, 0)) {
        case IPP_JSTATE_PENDING:
            result.state = SpoolerJobInfo::State::Pending;
            break;
        case IPP_JSTATE_HELD:
            result.state = SpoolerJobInfo::State::Held;
            break;
        case IPP_JSTATE_PROCESSING:
            result.state = SpoolerJobInfo::State::Processing;
            break;
        case IPP_JSTATE_STOPPED:
            result.state = SpoolerJobInfo::State::Stopped;
            break;
        case IPP_JSTATE_CANCELED:
            result.state = SpoolerJobInfo::State::Canceled;
            break;
        case IPP_JSTATE_ABORTED:
            result.state = SpoolerJobInfo::State::Aborted;
            break;
        case IPP_JSTATE_COMPLETED:
            result.state = SpoolerJobInfo::State::Completed;
            break;
        default:
            break;
        }
    }
    if (ipp_attribute_t *attribute =
            ippFindAttribute(response.get(), "job-k-octets", IPP_TAG_INTEGER))
        result.kOctets = ippGetInteger(attribute, 0);
    if (ipp_attribute_t *attribute =
            ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(attribute); ++i)
            result.reasons << QString::fromUtf8(ippGetString(attribute, i, nullptr));
    }
    if (ipp_attribute_t *attribute =
            ippFindAttribute(response.get(), "job-printer-state-message", IPP_TAG_TEXT))
        result.message = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
    *info = result;
    return true;
}
