/*
 * Talks IPP to a CUPS scheduler: it looks up queues and their state, lists, submits and cancels
 * jobs, and fetches notices of ended jobs. A typical call builds a request, sends it with ask on a
 * connection of its own, and passes the Reply to note, which sets the calling thread's last error.
 * Printer handles are local numbers that m_open maps to printer URIs under m_mutex, so open must
 * come before printerInfo, queuedJobs and jobStatuses; other calls take a queue name or an id. Job
 * ends are pulled: the id from subscribeJobEnds goes to jobEnds and renewSubscription.
 */
#include "PrinterStatusCups.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

using namespace SpoolerBits;

namespace {

// lastError() of each thread: every thread asks on connections of its own.
thread_local quint32 t_lastError = ERROR_SUCCESS;

// Frees an IPP message with the library's own call, on early returns too. A unique_ptr skips its
// deleter for null, so a request that got no answer needs no special care.
struct IppDeleter
{
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

// Closing the connection also ends a half-sent request: sendDocument relies on this to drop an
// unfinished document by simply returning.
struct HttpCloser
{
    void operator()(http_t *http) const { httpClose(http); }
};
using HttpPtr = std::unique_ptr<http_t, HttpCloser>;

// The printer URI of a queue name ("queue" or "queue/instance", as the print
// dialogs list saved option sets); empty for names that no queue can carry.
QByteArray printerUri(const QString &printerName)
{
    const QString name = printerName.section(QLatin1Char('/'), 0, 0);
    if (name.isEmpty() || name.contains(QLatin1Char('#')) || name.contains(QLatin1Char(' '))
        || name.contains(QChar(0)))
        return {};
    char uri[HTTP_MAX_URI];
    // "localhost" only names the resource inside the request; which server gets it is settled in
    // connectScheduler. Port 0 leaves the port out of the URI. The call fails when the result does
    // not fit the buffer, and the name then counts as invalid.
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/printers/%s", name.toUtf8().constData())
        != HTTP_URI_STATUS_OK)
        return {};
    return QByteArray(uri);
}

// The order matters: IPP wants charset and language first, which ippNewRequest puts in, and then
// the target URI. Callers add further operation attributes after these, and job or subscription
// groups last. The user name is what the server goes by for my-jobs and my-subscriptions.
IppPtr newRequest(ipp_op_t operation, const QByteArray &uri)
{
    IppPtr request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 uri.constData());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

// Limits the answer to the named attributes. A server may still leave some of them out, so the
// code that reads an answer has to cope with a missing one.
void requestAttributes(ipp_t *request, std::initializer_list<const char *> names)
{
    std::vector<const char *> list(names);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(list.size()), nullptr, list.data());
}

// Past the wait for the server: give the request up (no second wait).
int giveUp(http_t *, void *)
{
    return 0;
}

// The IPP success codes form one range that starts at zero and ends here, so an answer such as
// successful-ok-ignored-or-substituted-attributes (1), where the server passed over an option,
// still counts as success.
bool ippSucceeded(ipp_status_t status)
{
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// How one request to the scheduler ended.
struct Reply
{
    IppPtr response;     // the IPP answer, when there was one
    bool answered = false; // the server answered (in IPP or HTTP)
    bool unreachable = false; // no connection could be made: nothing was sent
    // Starts as a failure, so a reply that was not filled in cannot pass for success. The
    // unfinished document in sendDocument keeps this value and so comes out as ERROR_NOT_READY.
    ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
    QString text;        // what went wrong, in the server's or the connection's words

    // Needs both parts: readFailure sets a status but leaves the response null, and callers use
    // the response right after this test without checking the pointer again.
    bool ok() const { return response && ippSucceeded(status); }
    // The order of the tests decides. A missing answer outranks the status, because a timeout is
    // stored with service-unavailable too. A refused connection has answered and unreachable both
    // set, so it passes the timeout test and gives ERROR_NO_SERVER.
    quint32 error() const
    {
        if (ok())
            return ERROR_SUCCESS;
        if (!answered)
            return ERROR_TIMEOUT;
        if (unreachable)
            return ERROR_NO_SERVER;
        return status == IPP_STATUS_ERROR_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME : ERROR_NOT_READY;
    }
};

// A connection of its own to the scheduler, bounded in its waits; null with
// *reply telling why when none could be made.
HttpPtr connectScheduler(Reply *reply)
{
    QElapsedTimer clock;
    clock.start();
    // Cleared so that an ETIMEDOUT left by an earlier call cannot make a refused connection look
    // late.
    errno = 0;
    HttpPtr http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              PrinterStatus::connectMs(), nullptr));
    if (!http) {
        // Saved at once, because the calls below may change errno before the text is put together.
        const int error = errno;
        // A failure that used up the limit counts as late whatever errno says. With a limit of
        // 3000 ms, a failure after 3001 ms ends as ERROR_TIMEOUT, while a refusal after 2 ms ends
        // as ERROR_NO_SERVER.
        const bool late = error == ETIMEDOUT || clock.elapsed() >= PrinterStatus::connectMs();
        // A server that is not there answers at once (refused, no socket):
        // nothing was sent to it. One that does not take the connection in
        // time is a server that does not answer.
        reply->answered = !late;
        reply->unreachable = !late;
        reply->status = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
        reply->text = late ? QStringLiteral("the print server %1 did not answer within %2 ms")
                                 .arg(QString::fromUtf8(cupsServer()))
                                 .arg(PrinterStatus::connectMs())
                           : QStringLiteral("cannot connect to the print server %1: %2")
                                 .arg(QString::fromUtf8(cupsServer()),
                                      QString::fromLocal8Bit(std::strerror(error)));
        return {};
    }
    // The library takes seconds as a double; dividing by 1000.0 keeps the fraction, so 2500 ms
    // gives 2.5. The limit bounds a single wait on the connection, not the request as a whole.
    httpSetTimeout(http.get(), PrinterStatus::answerMs() / 1000.0, giveUp, nullptr);
    return http;
}

// What the connection says of a request that got no IPP answer; read right
// after the request, before any other call of the client library.
void readFailure(http_t *http, const char *step, Reply *reply)
{
    // Both values are kept in the connection, so it must still be open here; ask and sendDocument
    // hold it until they return.
    const http_status_t answer = httpGetStatus(http);
    const int error = httpError(http);
    // A status of 400 or more is a reply, though not one in IPP. 404 is mapped so that error()
    // gives ERROR_INVALID_PRINTER_NAME; a 401, for example, ends as ERROR_NOT_READY.
    if (answer >= HTTP_STATUS_BAD_REQUEST) {
        reply->answered = true;
        reply->status = answer == HTTP_STATUS_NOT_FOUND ? IPP_STATUS_ERROR_NOT_FOUND
                                                            : IPP_STATUS_ERROR_INTERNAL;
        reply->text = QStringLiteral("%1: HTTP %2 %3")
                          .arg(QLatin1String(step))
                          .arg(int(answer))
                          .arg(QString::fromUtf8(httpStatus(answer)));
        return;
    }
    // Sent, and no answer came: the server may have acted on it or not.
    reply->answered = false;
    // The three cases below differ in their text alone: with answered false, error() gives
    // ERROR_TIMEOUT for them, and submitJob then leaves the job alone instead of cancelling it.
    reply->status = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    if (error == ETIMEDOUT || error == EAGAIN || error == EWOULDBLOCK) {
        reply->text = QStringLiteral("%1: the print server did not answer within %2 ms")
                          .arg(QLatin1String(step))
                          .arg(PrinterStatus::answerMs());
    } else if (error != 0) {
        reply->text = QStringLiteral("%1: no answer from the print server (%2)")
                          .arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(error)));
    } else {
        reply->text = QStringLiteral("%1: the print server closed the connection without an answer")
                          .arg(QLatin1String(step));
    }
}

// The server's answer to a request: its status code and status-message.
void readAnswer(IppPtr response, const char *step, Reply *reply)
{
    // Runs for refusals as well as successes: an IPP error is still an answer, and ok() tells the
    // two apart by the status.
    reply->answered = true;
    reply->status = ippGetStatusCode(response.get());
    ipp_attribute_t *message = ippFindAttribute(response.get(), "status-message", IPP_TAG_TEXT);
    const QString words = message ? QString::fromUtf8(ippGetString(message, 0, nullptr))
                                  : QString();
    const QString keyword = QString::fromLatin1(ippErrorString(reply->status));
    // The keyword is not said twice: a status-message that is missing or equal to the keyword
    // gives "Create-Job: client-error-not-found", while words of the server's own come first with
    // the keyword in brackets after them.
    reply->text = words.isEmpty() || words == keyword
                      ? QStringLiteral("%1: %2").arg(QLatin1String(step), keyword)
                      : QStringLiteral("%1: %2 (%3)").arg(QLatin1String(step), words, keyword);
    // From here the Reply owns the answer, and attribute pointers taken from it stay valid as long
    // as the Reply keeps it.
    reply->response = std::move(response);
}

// One request on a connection of its own.
Reply ask(const char *step, IppPtr request)
{
    Reply reply;
    // Closed when this function returns; the response is a separate object and outlives the
    // connection.
    const HttpPtr http = connectScheduler(&reply);
    if (!http) {
        reply.text = QStringLiteral("%1: %2").arg(QLatin1String(step), reply.text);
        return reply;
    }
    // The library call frees the request itself, hence release(): keeping ownership here would
    // free it twice. The target travels inside the request, so the HTTP path can be a plain "/".
    IppPtr response(cupsDoRequest(http.get(), request.release(), "/"));
    if (response)
        readAnswer(std::move(response), step, &reply);
    else
        readFailure(http.get(), step, &reply);
    return reply;
}

// Sets the thread's last error from the reply; true when it succeeded.
bool note(const Reply &reply)
{
    // Written on success too, which clears an older error of this thread. Callers that then find
    // the answer unusable put their own code over it.
    t_lastError = reply.error();
    return reply.ok();
}

// Whether a printer-state-reasons keyword reports `reason` as a fault.
bool reportsFault(const QByteArray &keyword, const char *reason)
{
    const QByteArray base(reason);
    // The comparison is exact but for the two suffixes: "media-jam", "media-jam-error" and
    // "media-jam-report" match, while "media-jam-warning" does not and sets no bit in printerBits.
    return keyword == base || keyword == base + "-error" || keyword == base + "-report";
}

// Bytes that a text takes as a zero-ended UTF-16 string: "Lab" gives (3 + 1) * 2 = 8, and a
// missing attribute counts as an empty text with 2. The lookup is by name with no demand on the
// value type, since the callers' names cover URIs as well as texts.
quint32 textBytes(ipp_t *response, const char *name)
{
    ipp_attribute_t *attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char *text = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
    const int length = text ? QString::fromUtf8(text).size() : 0;
    return quint32(length + 1) * 2;
}

// printer-id of a Get-Printer-Attributes answer (CUPS 2.2 and later give
// it); 0 when there is none.
int queueId(ipp_t *response)
{
    // A negative number is turned into 0, so that callers have a single value for "no id".
    ipp_attribute_t *attribute = ippFindAttribute(response, "printer-id", IPP_TAG_INTEGER);
    return attribute ? qMax(0, ippGetInteger(attribute, 0)) : 0;
}

// Every job group of a Get-Jobs answer in turn: `take` with each named
// attribute of the group, then `groupEnd`.
template <typename Take, typename GroupEnd>
void readJobGroups(ipp_t *response, Take take, GroupEnd groupEnd)
{
    // The walk uses a cursor kept inside the response, and ippFindAttribute moves the same cursor.
    // The callbacks must therefore read from the attribute they are given and not search the
    // response.
    ipp_attribute_t *attribute = ippFirstAttribute(response);
    while (attribute) {
        // Skips the operation attributes at the start and the separators between job groups.
        while (attribute && ippGetGroupTag(attribute) != IPP_TAG_JOB)
            attribute = ippNextAttribute(response);
        if (!attribute)
            break;
        // The client library puts a nameless separator without the job tag between two groups of
        // the same kind, and that ends this loop. Jobs 7 and 8 in a row thus give two groupEnd
        // calls; the last group gets its call when the attributes run out.
        for (; attribute && ippGetGroupTag(attribute) == IPP_TAG_JOB;
             attribute = ippNextAttribute(response)) {
            if (const char *name = ippGetName(attribute))
                take(name, attribute);
        }
        groupEnd();
    }
}

// job-state (IPP enum value) as SpoolerJobInfo tells it.
SpoolerJobInfo::State jobState(int value)
{
    switch (value) {
    case IPP_JSTATE_PENDING:
        return SpoolerJobInfo::State::Pending;
    case IPP_JSTATE_HELD:
        return SpoolerJobInfo::State::Held;
    case IPP_JSTATE_PROCESSING:
        return SpoolerJobInfo::State::Processing;
    case IPP_JSTATE_STOPPED:
        return SpoolerJobInfo::State::Stopped;
    case IPP_JSTATE_CANCELED:
        return SpoolerJobInfo::State::Canceled;
    case IPP_JSTATE_ABORTED:
        return SpoolerJobInfo::State::Aborted;
    case IPP_JSTATE_COMPLETED:
        return SpoolerJobInfo::State::Completed;
    // Also the result for 0, the value jobEnds starts from when an event has named no job-state
    // yet.
    default:
        return SpoolerJobInfo::State::Unknown;
    }
}

// job-state-reasons and job-printer-state-message of an answer (the first
// ones: a Get-Job-Attributes answer holds one job).
void readJobWords(ipp_t *response, SpoolerJobInfo *info)
{
    if (ipp_attribute_t *attribute =
            ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD)) {
        // Adds to the list without clearing it, so the caller has to pass a fresh info.
        for (int i = 0; i < ippGetCount(attribute); ++i)
            info->reasons << QString::fromUtf8(ippGetString(attribute, i, nullptr));
    }
    if (ipp_attribute_t *attribute =
            ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT))
        info->message = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
}

} // namespace

// Tells of calls made by the calling thread, so a failure has to be looked up in the thread where
// it happened and before that thread makes its next call.
quint32 CupsPrinterStatus::lastError() const
{
    return t_lastError;
}

// The same name that goes into requests as requesting-user-name, in the form that queuedJobs and
// subscriptions use for their user fields.
QString CupsPrinterStatus::jobUser() const
{
    return QString::fromUtf8(cupsUser());
}

// Gives a copy made under the lock, so another thread closing the handle does not disturb a
// request under way. An unknown or closed handle gives an empty array, which the callers report as
// ERROR_INVALID_HANDLE.
QByteArray CupsPrinterStatus::uriOf(SpoolerHandle handle)
{
    QMutexLocker lock(&m_mutex);
    return m_open.value(handle);
}

// Nothing is kept open at the server: the query just shows that the server answers and knows the
// queue. *handle stays 0 on failure. A queue deleted later keeps its handle here, and the next
// request made with it fails instead.
bool CupsPrinterStatus::open(const QString &printerName, SpoolerHandle *handle)
{
    *handle = 0;
    const QByteArray uri = printerUri(printerName);
    if (uri.isEmpty()) {
        t_lastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    IppPtr request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, uri);
    requestAttributes(request.get(), {"printer-name"});
    if (!note(ask("Get-Printer-Attributes", std::move(request))))
        return false;
    // Locked after the request, not before it: a slow server would otherwise hold up handle
    // lookups in other threads for the whole wait. Numbers count up and are not given back by
    // close, so a closed handle does not come to mean another printer.
    QMutexLocker lock(&m_mutex);
    *handle = m_nextHandle++;
    m_open.insert(*handle, uri);
    return true;
}

// The buffer size is merely compared; no buffer is filled here. A caller with too few bytes gets
// ERROR_INSUFFICIENT_BUFFER and the size in *neededBytes and can ask again, but as both calls
// query the server, texts that grew in between can make the second one fail too. *info is written
// on success alone.
bool CupsPrinterStatus::printerInfo(SpoolerHandle handle, quint32 bufferBytes,
                                    SpoolerPrinterInfo *info, quint32 *neededBytes)
{
    *neededBytes = 0;
    const QByteArray uri = uriOf(handle);
    if (uri.isEmpty()) {
        t_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    IppPtr request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, uri);
    requestAttributes(request.get(),
                      {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs",
                       "queued-job-count", "printer-name", "device-uri", "printer-make-and-model",
                       "printer-info", "printer-location", "printer-id"});
    Reply reply = ask("Get-Printer-Attributes", std::move(request));
    if (!note(reply))
        return false;
    ipp_t *response = reply.response.get();

    // The fixed part plus the five texts, each with its end mark. If the server gave none of them,
    // this would come to the fixed part plus 5 * 2 = 10 bytes.
    quint32 needed = PRINTER_INFO_FIXED_BYTES;
    for (const char *name : {"printer-name", "device-uri", "printer-make-and-model", "printer-info",
                             "printer-location"})
        needed += textBytes(response, name);
    *neededBytes = needed;
    if (bufferBytes < needed) {
        // Replaces the success that note has just stored; *neededBytes is already set by now.
        t_lastError = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }

    // 0 is no printer state, so an answer without the attribute sets neither the paused nor the
    // printing bit.
    int state = 0;
    if (ipp_attribute_t *attribute = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        state = ippGetInteger(attribute, 0);
    // A server that does not say is taken to accept jobs; starting from false would mark such a
    // queue as working offline.
    bool accepting = true;
    if (ipp_attribute_t *attribute =
            ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        accepting = ippGetBoolean(attribute, 0);
    QList<QByteArray> reasons;
    if (ipp_attribute_t *attribute =
            ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(attribute); ++i)
            reasons.append(QByteArray(ippGetString(attribute, i, nullptr)));
    }
    SpoolerPrinterInfo result;
    printerBits(state, accepting, reasons, &result.status, &result.attributes);
    // The clamp comes before the cast, as -1 would otherwise become 4294967295 jobs.
    if (ipp_attribute_t *jobs = ippFindAttribute(response, "queued-job-count", IPP_TAG_INTEGER))
        result.jobCount = quint32(qMax(0, ippGetInteger(jobs, 0)));
    result.printerId = queueId(response);
    *info = result;
    t_lastError = ERROR_SUCCESS;
    return true;
}

// Lists what the server holds as not completed, in the order of its answer, and drops entries that
// jobBits does not count as queued. The list is emptied first, so it is empty after a failure.
bool CupsPrinterStatus::queuedJobs(SpoolerHandle handle, QVector<SpoolerQueuedJob> *jobs)
{
    jobs->clear();
    const QByteArray uri = uriOf(handle);
    if (uri.isEmpty()) {
        t_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    IppPtr request = newRequest(IPP_OP_GET_JOBS, uri);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                 "not-completed");
    // False asks for the jobs of other users too, unlike findJob, which wants those of this user.
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "my-jobs", 0);
    requestAttributes(request.get(), {"job-id", "job-state", "job-name",
                                      "job-originating-user-name", "job-state-reasons",
                                      "number-of-documents"});
    Reply reply = ask("Get-Jobs", std::move(request));
    if (!note(reply))
        return false;

    // Attributes of a group may come in whatever order, so a job is gathered here and judged when
    // its group ends. Both variables must be reset there: otherwise the reasons of one job would
    // run on into the next, and a job without a job-state would take over the verdict on the one
    // before it.
    SpoolerQueuedJob job;
    bool queued = false;
    readJobGroups(
        reply.response.get(),
        [&](const char *name, ipp_attribute_t *attribute) {
            if (qstrcmp(name, "job-id") == 0)
                job.id = ippGetInteger(attribute, 0);
            else if (qstrcmp(name, "job-state") == 0)
                queued = jobBits(ippGetInteger(attribute, 0), &job.status);
            else if (qstrcmp(name, "job-name") == 0)
                job.title = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
            else if (qstrcmp(name, "job-originating-user-name") == 0)
                job.user = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
            else if (qstrcmp(name, "number-of-documents") == 0)
                job.documents = ippGetInteger(attribute, 0);
            else if (qstrcmp(name, "job-state-reasons") == 0) {
                for (int i = 0; i < ippGetCount(attribute); ++i)
                    job.reasons << QString::fromUtf8(ippGetString(attribute, i, nullptr));
            }
        },
        [&] {
            if (queued)
                jobs->append(job);
            job = SpoolerQueuedJob();
            queued = false;
        });
    t_lastError = ERROR_SUCCESS;
    return true;
}

// Positions count within the list of queued jobs and are not job ids. With five jobs, first 1 and
// count 3 give the entries 1, 2 and 3; a first past the end gives an empty list and still true.
// The list is fetched anew on each call, so positions can shift between two calls.
bool CupsPrinterStatus::jobStatuses(SpoolerHandle handle, quint32 first, quint32 count,
                                    QVector<quint32> *statuses)
{
    statuses->clear();
    QVector<SpoolerQueuedJob> jobs;
    if (!queuedJobs(handle, &jobs))
        return false;
    for (quint32 i = first; i < quint32(jobs.size()) && quint32(statuses->size()) < count; ++i)
        statuses->append(jobs.at(int(i)).status);
    return true;
}

// Turns IPP state into spooler bits, starting from zero, so earlier contents of the outputs are
// lost. An idle printer that accepts jobs and reports no listed fault ends with both at 0.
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
    // Goes into the attributes and not the status, since a queue that takes no new jobs may still
    // be printing the ones it has.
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
        // Bits add up over the reasons: "media-empty" together with "door-open-report" sets both
        // the paper-out and the door-open bit. Keywords outside the table, such as "none", change
        // nothing.
        for (const auto &row : table) {
            if (reportsFault(keyword, row.reason))
                *status |= row.bit;
        }
    }
}

// The result tells whether the job is still queued, and *status is written only when it is. A
// separate result is needed because a pending job is queued with a status of 0.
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

// Gives 0 when the resolution cannot be told: an unusable name, a failed request, or a server that
// names no default. Callers have to check for it before dividing by the result.
double CupsPrinterStatus::dotsPerInch(const QString &printerName)
{
    const QByteArray uri = printerUri(printerName);
    if (uri.isEmpty())
        return 0;
    IppPtr request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, uri);
    requestAttributes(request.get(), {"printer-resolution-default"});
    const Reply reply = ask("Get-Printer-Attributes", std::move(request));
    if (!note(reply))
        return 0;
    ipp_attribute_t *attribute =
        ippFindAttribute(reply.response.get(), "printer-resolution-default", IPP_TAG_RESOLUTION);
    if (!attribute)
        return 0;
    int down = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    // The value across the page is used and the one down is left aside, so 600 x 1200 dpi gives
    // 600. A value per centimetre is converted: 118 becomes 118 * 2.54 = 299.72.
    const int across = ippGetResolution(attribute, 0, &down, &units);
    if (across <= 0)
        return 0;
    return units == IPP_RES_PER_CM ? across * 2.54 : double(across);
}

// True says that the server answered, not that there is an id: *id is 0 for a server that does not
// give one, and callers have to treat that as unknown.
bool CupsPrinterStatus::printerId(const QString &printerName, int *id)
{
    *id = 0;
    const QByteArray uri = printerUri(printerName);
    if (uri.isEmpty()) {
        t_lastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    IppPtr request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, uri);
    requestAttributes(request.get(), {"printer-id"});
    const Reply reply = ask("Get-Printer-Attributes", std::move(request));
    if (!note(reply))
        return false;
    *id = queueId(reply.response.get());
    return true;
}

// Purely local: no request is sent and the thread's last error stays as it was. An unknown handle
// is passed over, and a request that already took its URI runs on.
void CupsPrinterStatus::close(SpoolerHandle handle)
{
    QMutexLocker lock(&m_mutex);
    m_open.remove(handle);
}

// The library builds the requests itself here, so ask cannot be used, and the error code is worked
// out by hand. Both outputs are emptied first and stay empty on failure.
bool CupsPrinterStatus::printers(QStringList *names, QString *defaultName)
{
    names->clear();
    defaultName->clear();
    Reply reply;
    const HttpPtr http = connectScheduler(&reply);
    if (!http) {
        t_lastError = reply.error();
        return false;
    }
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http.get(), &dests);
    if (count <= 0) {
        // No destination is an answer too; a request the server left
        // unanswered (or refused) is not.
        const ipp_status_t status = cupsLastError();
        // Taken together with the library's last status before the list is freed, so that no later
        // library call can replace them.
        const int error = httpError(http.get());
        cupsFreeDests(count, dests);
        // Checked ahead of the status, as in readFailure: a wait that ran out is ERROR_TIMEOUT
        // whatever status the library noted.
        if (error == ETIMEDOUT || error == EAGAIN || error == EWOULDBLOCK) {
            t_lastError = ERROR_TIMEOUT;
            return false;
        }
        // Not-found is how the server says that it has no destinations, so it counts as success
        // with an empty list.
        if (!ippSucceeded(status) && status != IPP_STATUS_ERROR_NOT_FOUND) {
            t_lastError = ERROR_NOT_READY;
            return false;
        }
        t_lastError = ERROR_SUCCESS;
        return true;
    }
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf8(dests[i].name);
        // Put together the way printerUri takes it apart: queue "Office" with instance "draft" is
        // listed as "Office/draft", and that name can be passed back to the other calls.
        if (dests[i].instance)
            name += QLatin1Char('/') + QString::fromUtf8(dests[i].instance);
        names->append(name);
        if (dests[i].is_default)
            *defaultName = name;
    }
    cupsFreeDests(count, dests);
    t_lastError = ERROR_SUCCESS;
    return true;
}

namespace {

// Send-Document with the whole file after the request, on a connection of
// its own. *notWhole tells a file that could not be read whole (the request
// then ends unfinished and the server drops it).
Reply sendDocument(const QByteArray &uri, int jobId, const QByteArray &name, QFile *file,
                   QString *notWhole)
{
    Reply reply;
    // Not done through ask, because the file's bytes have to follow the request on the same
    // connection before the answer is read.
    const HttpPtr http = connectScheduler(&reply);
    if (!http) {
        reply.text = QStringLiteral("Send-Document: ") + reply.text;
        return reply;
    }
    IppPtr request = newRequest(IPP_OP_SEND_DOCUMENT, uri);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr,
                 name.constData());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 CUPS_FORMAT_PDF);
    // Tells the server that no further document will come, so it can close the job and print it.
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "last-document", 1);

    // Request and file length are announced together, so exactly this many file bytes must follow.
    // Unlike the call in ask, cupsSendRequest does not free the request, so request stays its
    // owner.
    const qint64 size = file->size();
    http_status_t status =
        cupsSendRequest(http.get(), request.get(), "/", size_t(ippLength(request.get()) + size));
    qint64 sent = 0;
    // A file of 150000 bytes goes out as 65536, 65536 and 18928. An empty file skips the loop, and
    // its answer is read straight away.
    while (status == HTTP_STATUS_CONTINUE && sent < size) {
        // An empty chunk means the end of the file or a read error. Both end the loop, and the
        // count after it shows whether bytes are missing.
        const QByteArray chunk = file->read(64 * 1024);
        if (chunk.isEmpty())
            break;
        // An answer that comes early (a refusal) ends the sending.
        if (httpCheck(http.get())) {
            status = httpUpdate(http.get());
            if (status != HTTP_STATUS_CONTINUE)
                break;
        }
        // A short write means that the connection failed, not that the file did. The status set
        // here skips both the check for a partly read file and the wait for a response, and
        // readFailure takes the cause from the connection.
        if (httpWrite2(http.get(), chunk.constData(), size_t(chunk.size())) < chunk.size()) {
            status = HTTP_STATUS_ERROR;
            break;
        }
        sent += chunk.size();
    }
    if (status == HTTP_STATUS_CONTINUE && sent != size) {
        *notWhole = QStringLiteral("the job file was not read whole (%1 of %2 bytes) %3")
                        .arg(sent)
                        .arg(size)
                        .arg(file->error() == QFileDevice::NoError ? QString()
                                                                     : file->errorString());
        // Marked as answered so that error() does not call this a timeout. Returning here closes
        // the connection with fewer bytes sent than announced, so the server cannot take the
        // document for complete.
        reply.answered = true;
        reply.text = *notWhole;
        return reply;
    }
    IppPtr response;
    // OK is let through as well, for a server that answered in IPP before the whole file was sent.
    // With other statuses there is no IPP answer to read, and the HTTP status explains the
    // failure.
    if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK)
        response.reset(cupsGetResponse(http.get(), "/"));
    if (response)
        readAnswer(std::move(response), "Send-Document", &reply);
    else
        readFailure(http.get(), "Send-Document", &reply);
    return reply;
}

} // namespace

// Works in two requests: Create-Job makes an empty job and gives its id, then Send-Document fills
// it. *jobId can therefore be set although the call failed, and *error is written on failure
// alone.
bool CupsPrinterStatus::submitJob(const QString &printerName, const QString &title,
                                  const QString &filePath, const JobOptions &options, int *jobId,
                                  QString *error)
{
    *jobId = 0;
    const QByteArray uri = printerUri(printerName);
    if (uri.isEmpty()) {
        *error = QStringLiteral("no such queue: ") + printerName;
        t_lastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    // Opened before Create-Job, so a file that cannot be read leaves no empty job at the server.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the job file: ") + file.errorString();
        t_lastError = ERROR_NOT_READY;
        return false;
    }

    const QByteArray name = title.toUtf8();
    IppPtr create = newRequest(IPP_OP_CREATE_JOB, uri);
    ippAddString(create.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 name.constData());
    // The entries borrow their pointers from options and copy nothing, so the list must not
    // outlive it. The casts are there because cups_option_t has plain char pointers; the encoder
    // just reads them.
    std::vector<cups_option_t> list;
    list.reserve(size_t(options.size()));
    for (const auto &option : options)
        list.push_back({const_cast<char *>(option.first.constData()),
                        const_cast<char *>(option.second.constData())});
    if (!list.empty()) {
        // The same list goes in twice because each call encodes the options that belong to its
        // group and passes over the rest. The operation group has to come first, as IPP fixes the
        // order of groups within a message.
        cupsEncodeOptions2(create.get(), int(list.size()), list.data(), IPP_TAG_OPERATION);
        cupsEncodeOptions2(create.get(), int(list.size()), list.data(), IPP_TAG_JOB);
    }
    const Reply created = ask("Create-Job", std::move(create));
    ipp_attribute_t *idAttribute =
        created.ok() ? ippFindAttribute(created.response.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
    // An answer can succeed and still lack a usable id. No document can be sent to such a job, so
    // this counts as ERROR_NOT_READY with a text of its own.
    if (!idAttribute || ippGetInteger(idAttribute, 0) <= 0) {
        *error = created.ok() ? QStringLiteral("Create-Job: no job-id in the answer") : created.text;
        t_lastError = created.ok() ? ERROR_NOT_READY : created.error();
        return false;
    }
    // Handed out before the document is sent, so that after a timeout the caller can still follow
    // the job with jobInfo.
    const int id = ippGetInteger(idAttribute, 0);
    *jobId = id;

    QString notWhole;
    const Reply sent = sendDocument(uri, id, name, &file, &notWhole);
    if (sent.ok()) {
        t_lastError = ERROR_SUCCESS;
        return true;
    }
    *error = sent.text;
    // A file problem comes first, as it lies on this side and the reply holds no real answer from
    // the server.
    t_lastError = notWhole.isEmpty() ? sent.error() : ERROR_NOT_READY;
    // Refused, or not sent whole: the job waits for a document that does not
    // come; it is cancelled. Unanswered: what the server made of it is told
    // by the job's state once it answers.
    const quint32 why = t_lastError;
    // cancelJob sets the thread's last error itself, so the cause of the failed submission is put
    // back afterwards. Its own result is left aside: the submission has failed either way.
    if (why != ERROR_TIMEOUT) {
        cancelJob(printerName, id);
        t_lastError = why;
    }
    return false;
}

// The queue name is checked but not sent, as the job id alone picks the job; the queue the server
// names for it comes back in printerName. *info is left untouched on failure.
bool CupsPrinterStatus::jobInfo(const QString &printerName, int jobId, SpoolerJobInfo *info)
{
    const QByteArray uri = printerUri(printerName);
    if (uri.isEmpty() || jobId <= 0) {
        t_lastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    // Asked by the job's own URI: the scheduler keeps a job of a printer
    // deleted since (cancelled with it) and answers for it there, where the
    // printer's URI is no longer known.
    char jobUri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, jobUri, sizeof jobUri, "ipp", nullptr, "localhost", 0,
                         "/jobs/%d", jobId)
        != HTTP_URI_STATUS_OK) {
        t_lastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    IppPtr request(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, jobUri);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    requestAttributes(request.get(), {"job-state", "job-k-octets", "job-state-reasons",
                                      "job-printer-state-message", "job-name",
                                      "job-printer-uri", "number-of-documents"});
    const Reply reply = ask("Get-Job-Attributes", std::move(request));
    if (!note(reply))
        return false;
    ipp_t *response = reply.response.get();
    // A fresh value, which readJobWords needs; attributes missing from the answer keep the
    // defaults of the type.
    SpoolerJobInfo result;
    if (ipp_attribute_t *attribute = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        result.state = jobState(ippGetInteger(attribute, 0));
    readJobWords(response, &result);
    if (ipp_attribute_t *attribute = ippFindAttribute(response, "job-k-octets", IPP_TAG_INTEGER))
        result.kOctets = ippGetInteger(attribute, 0);
    if (ipp_attribute_t *attribute =
            ippFindAttribute(response, "number-of-documents", IPP_TAG_INTEGER))
        result.documents = ippGetInteger(attribute, 0);
    if (ipp_attribute_t *attribute = ippFindAttribute(response, "job-name", IPP_TAG_NAME))
        result.title = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
    if (ipp_attribute_t *attribute = ippFindAttribute(response, "job-printer-uri", IPP_TAG_URI))
        result.printerName = queueOfUri(QByteArray(ippGetString(attribute, 0, nullptr)));
    *info = result;
    return true;
}

// True says that the server was asked successfully; *jobId stays 0 when no job has that title.
bool CupsPrinterStatus::findJob(const QString &printerName, const QString &title, int *jobId)
{
    *jobId = 0;
    const QByteArray uri = printerUri(printerName);
    if (uri.isEmpty()) {
        t_lastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    IppPtr request = newRequest(IPP_OP_GET_JOBS, uri);
    // Finished jobs are included, as far as the server still keeps them, so a job that has already
    // printed can be found as well.
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "my-jobs", 1);
    requestAttributes(request.get(), {"job-id", "job-name"});
    const Reply reply = ask("Get-Jobs", std::move(request));
    if (!note(reply))
        return false;
    // Compared as UTF-8 bytes, in full and with regard to case.
    const QByteArray wanted = title.toUtf8();
    int id = 0;
    bool named = false;
    readJobGroups(
        reply.response.get(),
        [&](const char *name, ipp_attribute_t *attribute) {
            if (qstrcmp(name, "job-id") == 0)
                id = ippGetInteger(attribute, 0);
            else if (qstrcmp(name, "job-name") == 0)
                named = wanted == ippGetString(attribute, 0, nullptr);
        },
        [&] {
            // Several jobs can share a title; the highest id wins, whatever the order of the
            // answer: 12 and 15 give 15. The test waits for the end of the group because the name
            // may come before the id.
            if (named)
                *jobId = qMax(*jobId, id);
            id = 0;
            named = false;
        });
    return true;
}

bool CupsPrinterStatus::cancelJob(const QString &printerName, int jobId)
{
    const QByteArray uri = printerUri(printerName);
    if (uri.isEmpty() || jobId <= 0) {
        t_lastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    IppPtr request = newRequest(IPP_OP_CANCEL_JOB, uri);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    // An unreachable server also has answered set, but with service-unavailable as its status, so
    // it does not pass for a finished job below and reaches note as a failure.
    const Reply reply = ask("Cancel-Job", std::move(request));
    // A job that had already ended (or is gone) cannot be cancelled: done.
    if (reply.answered
        && (reply.status == IPP_STATUS_ERROR_NOT_POSSIBLE
            || reply.status == IPP_STATUS_ERROR_NOT_FOUND)) {
        t_lastError = ERROR_SUCCESS;
        return true;
    }
    return note(reply);
}

namespace {

// A request about subscriptions, at the server as a whole.
IppPtr subscriptionRequest(ipp_op_t operation, int subscriptionId)
{
    IppPtr request = newRequest(operation, QByteArrayLiteral("ipp://localhost/"));
    // An id of 0 leaves the attribute out, as needed for Get-Subscriptions, which asks for a list
    // and not for one subscription.
    if (subscriptionId > 0)
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id",
                      subscriptionId);
    return request;
}

} // namespace

// Returns the new subscription's id, or 0 on failure with the reason in lastError. The server
// collects events for it until the lease runs out, so the caller has to renew it in time with
// renewSubscription and fetch the events with jobEnds.
int CupsPrinterStatus::subscribeJobEnds(const QString &printerName, int leaseSeconds,
                                        const QByteArray &mark)
{
    const QByteArray uri = printerUri(printerName);
    if (uri.isEmpty()) {
        t_lastError = ERROR_INVALID_PRINTER_NAME;
        return 0;
    }
    // The attributes below go into a subscription group, which must follow the operation
    // attributes that newRequest has added.
    IppPtr request = newRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS, uri);
    ippAddString(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method",
                 nullptr, "ippget");
    ippAddString(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", nullptr,
                 "job-completed");
    ippAddInteger(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                  leaseSeconds);
    // A longer mark is cut without notice, so a caller that looks for its mark in the list from
    // subscriptions must compare with the shortened form. An empty mark is not sent at all.
    const QByteArray data = mark.left(kSubscriptionMarkBytes);
    if (!data.isEmpty())
        ippAddOctetString(request.get(), IPP_TAG_SUBSCRIPTION, "notify-user-data",
                          data.constData(), data.size());
    const Reply reply = ask("Create-Printer-Subscriptions", std::move(request));
    if (!note(reply))
        return 0;
    ipp_attribute_t *id =
        ippFindAttribute(reply.response.get(), "notify-subscription-id", IPP_TAG_INTEGER);
    if (!id || ippGetInteger(id, 0) <= 0) {
        t_lastError = ERROR_NOT_READY; // refused within the answer (too many subscriptions)
        return 0;
    }
    return ippGetInteger(id, 0);
}

// An id of 0 or less is an error here, unlike in cancelSubscription, where having nothing to
// cancel counts as done. A failed renewal reaches the caller as false, with the reason in
// lastError.
bool CupsPrinterStatus::renewSubscription(int subscriptionId, int leaseSeconds)
{
    if (subscriptionId <= 0) {
        t_lastError = ERROR_INVALID_PRINTER_NAME;
        return false;
    }
    IppPtr request = subscriptionRequest(IPP_OP_RENEW_SUBSCRIPTION, subscriptionId);
    ippAddInteger(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                  leaseSeconds);
    return note(ask("Renew-Subscription", std::move(request)));
}

// Can be repeated without harm: no id, or an id that the server no longer knows, counts as
// success, since the subscription is gone either way.
bool CupsPrinterStatus::cancelSubscription(int subscriptionId)
{
    if (subscriptionId <= 0) {
        t_lastError = ERROR_SUCCESS;
        return true;
    }
    const Reply reply = ask("Cancel-Subscription",
                            subscriptionRequest(IPP_OP_CANCEL_SUBSCRIPTION, subscriptionId));
    if (reply.answered && reply.status == IPP_STATUS_ERROR_NOT_FOUND) {
        t_lastError = ERROR_SUCCESS; // none of that id (any more)
        return true;
    }
    return note(reply);
}

// Lists this user's subscriptions at the server, so that marks set by subscribeJobEnds can be
// found again. The list is emptied first, and having none is success.
bool CupsPrinterStatus::subscriptions(QVector<Subscription> *list)
{
    list->clear();
    IppPtr request = subscriptionRequest(IPP_OP_GET_SUBSCRIPTIONS, 0);
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "my-subscriptions", 1);
    requestAttributes(request.get(), {"notify-subscription-id", "notify-subscriber-user-name",
                                      "notify-user-data", "notify-printer-uri", "notify-job-id"});
    const Reply reply = ask("Get-Subscriptions", std::move(request));
    if (reply.answered && reply.status == IPP_STATUS_ERROR_NOT_FOUND) {
        t_lastError = ERROR_SUCCESS; // it holds none
        return true;
    }
    if (!note(reply))
        return false;
    Subscription one;
    bool inGroup = false;
    // Stores the entry gathered so far and starts a new one. It runs for each attribute outside a
    // subscription group, several times in a row too; inGroup makes the repeated calls harmless,
    // and an entry without an id is dropped.
    const auto finish = [&] {
        if (inGroup && one.id > 0)
            list->append(one);
        one = Subscription();
        inGroup = false;
    };
    ipp_t *response = reply.response.get();
    for (ipp_attribute_t *attribute = ippFirstAttribute(response); attribute;
         attribute = ippNextAttribute(response)) {
        const char *name = ippGetName(attribute);
        // The nameless separator between two subscription groups ends up here, which keeps the
        // fields of one subscription from running into the next.
        if (ippGetGroupTag(attribute) != IPP_TAG_SUBSCRIPTION || !name) {
            finish();
            continue;
        }
        inGroup = true;
        if (qstrcmp(name, "notify-subscription-id") == 0) {
            one.id = ippGetInteger(attribute, 0);
        } else if (qstrcmp(name, "notify-subscriber-user-name") == 0) {
            one.user = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
        } else if (qstrcmp(name, "notify-user-data") == 0) {
            // The mark is raw bytes and may contain zeros, so its length comes from the library
            // and not from a string end. The bytes are copied, as the response is freed on return.
            int length = 0;
            const void *data = ippGetOctetString(attribute, 0, &length);
            one.mark = QByteArray(static_cast<const char *>(data), data ? length : 0);
        } else if (qstrcmp(name, "notify-printer-uri") == 0) {
            one.printerName = queueOfUri(QByteArray(ippGetString(attribute, 0, nullptr)));
        } else if (qstrcmp(name, "notify-job-id") == 0) {
            one.jobId = ippGetInteger(attribute, 0);
        }
    }
    // The last group has no separator after it, so without this call the last subscription would
    // be lost.
    finish();
    t_lastError = ERROR_SUCCESS;
    return true;
}

// Fetches the events the server holds for one subscription and keeps those that tell of an ended
// job. A true result with *gone set means that the subscription can no longer be used, and the
// caller needs a new one for further notices.
bool CupsPrinterStatus::jobEnds(int subscriptionId, QVector<SpoolerJobEnd> *ends, bool *gone)
{
    ends->clear();
    *gone = false;
    if (subscriptionId <= 0) {
        t_lastError = ERROR_SUCCESS; // no subscription: no notice, and nothing gone
        return true;
    }
    IppPtr request = newRequest(IPP_OP_GET_NOTIFICATIONS, QByteArrayLiteral("ipp://localhost/"));
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids",
                  subscriptionId);
    // Asks for events from sequence number 1 on, not from where the last call stopped. An event
    // that the server still holds therefore comes again on the next call, and callers have to
    // expect repeats.
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", 1);
    // False makes the server answer at once, with no events if need be, instead of holding the
    // request open until one happens.
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "notify-wait", 0);
    const Reply reply = ask("Get-Notifications", std::move(request));
    if (reply.answered && !reply.ok()) {
        // No such subscription (any more), or not this user's: no notices.
        if (reply.status == IPP_STATUS_ERROR_NOT_FOUND
            || reply.status == IPP_STATUS_ERROR_NOT_POSSIBLE
            || reply.status == IPP_STATUS_ERROR_FORBIDDEN
            || reply.status == IPP_STATUS_ERROR_NOT_AUTHORIZED) {
            *gone = true;
            t_lastError = ERROR_SUCCESS;
            return true;
        }
    }
    // Reached on success, on a timeout and for the other errors, an unreachable server among them;
    // these failures leave *gone false, as they say nothing about the subscription.
    if (!note(reply))
        return false;
    ipp_t *response = reply.response.get();
    SpoolerJobEnd end;
    int state = 0;
    // Closes one event: it is kept if it names a job and a final state. With job-state 9
    // (completed) it is added; with 5 (processing), or with no state at all, it is dropped. State
    // and event are reset in both cases, so nothing leaks into the next one.
    const auto finish = [&] {
        const SpoolerJobInfo::State ended = jobState(state);
        if (end.jobId > 0
            && (ended == SpoolerJobInfo::State::Completed
                || ended == SpoolerJobInfo::State::Canceled
                || ended == SpoolerJobInfo::State::Aborted)) {
            end.info.state = ended;
            end.info.title = end.title;
            end.info.printerName = end.printerName;
            ends->append(end);
        }
        end = SpoolerJobEnd();
        state = 0;
    };
    bool inEvent = false;
    for (ipp_attribute_t *attribute = ippFirstAttribute(response); attribute;
         attribute = ippNextAttribute(response)) {
        const char *name = ippGetName(attribute);
        // Events are parted by nameless separators, as the groups in subscriptions are; one or
        // more attributes outside an event group close the event at most once, thanks to inEvent.
        if (ippGetGroupTag(attribute) != IPP_TAG_EVENT_NOTIFICATION || !name) {
            if (inEvent)
                finish();
            inEvent = false;
            continue;
        }
        inEvent = true;
        // The queue name can come from two attributes. printer-name wins in either order: it
        // overwrites a name taken from the URI, while the URI is used only as long as no name is
        // there.
        if (qstrcmp(name, "notify-job-id") == 0)
            end.jobId = ippGetInteger(attribute, 0);
        else if (qstrcmp(name, "job-state") == 0)
            state = ippGetInteger(attribute, 0);
        else if (qstrcmp(name, "job-name") == 0)
            end.title = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
        else if (qstrcmp(name, "printer-name") == 0)
            end.printerName = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
        else if (qstrcmp(name, "notify-printer-uri") == 0 && end.printerName.isEmpty())
            end.printerName = queueOfUri(QByteArray(ippGetString(attribute, 0, nullptr)));
        else if (qstrcmp(name, "job-state-reasons") == 0) {
            for (int i = 0; i < ippGetCount(attribute); ++i)
                end.info.reasons << QString::fromUtf8(ippGetString(attribute, i, nullptr));
        } else if (qstrcmp(name, "notify-text") == 0)
            end.info.message = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
    }
    // An event at the very end of the answer has no separator after it and is closed here.
    if (inEvent)
        finish();
    t_lastError = ERROR_SUCCESS;
    return true;
}
