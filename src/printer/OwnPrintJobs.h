#pragma once

#include "platform/PrinterStatus.h"

#include <QString>
#include <QVector>

// The print jobs this program makes, told apart at the print server by their
// titles: the document's name followed by " #", a mark of this computer and a
// serial no other job has ("面单 #1a2b-3c4d5e6f"). A job whose creation the
// server did not answer is found by its title and user; a job of this
// program's that never got its document ("job-incoming": the run that made it
// stopped, or the program ended) is cancelled by the next printer check, and
// no check takes this program's own jobs for the state of the printer.
// Thread-safe.
namespace OwnPrintJobs {

// A new title for a job of the document (empty: "面单").
QString newTitle(const QString &documentName);

// Whether the queued job is one of this program's on this computer, made
// under `user`.
bool isOwn(const SpoolerQueuedJob &job, const QString &user);

// The document of the titled job is being sent (by any thread) until
// sent(): no check cancels the job meanwhile.
void sending(const QString &title);
void sent(const QString &title);

// What a check does with the queue it read: this program's jobs that never
// got their document and are not being sent are cancelled (titles of those
// cancelled in *cancelled, of those the server did not let cancel in
// *kept); the result is the queue without this program's jobs. Called on
// the check's thread.
QVector<SpoolerQueuedJob> settle(PrinterStatus *spooler, const QString &printerName,
                                 const QVector<SpoolerQueuedJob> &queue, QStringList *cancelled,
                                 QStringList *kept);

// What became of a job whose creation the print server did not answer (no id
// came back), asked on the calling thread:
// - Waiting: its hand-over still goes on in this process, or the server
//   cannot be asked now;
// - Made: the server made it and it got its document (*jobId: asked about
//   by its id from now on);
// - NotMade: its printer is gone, or the server holds a job of that title
//   that never got its document; such a job is cancelled here (nothing
//   sends it any more);
// - NotListed: the server lists no job of that title: never made, or made,
//   ended and out of the queue's history (the server's notices of job ends
//   tell which).
enum class Unanswered { Waiting, Made, NotMade, NotListed };
Unanswered traceUnanswered(PrinterStatus *spooler, const QString &printerName,
                           const QString &title, int *jobId);

// The subscription to the print server's notices of job ends that the next
// job is made under (PrinterStatus::subscribeJobEnds): one serves
// kJobsPerSubscription jobs of this process, or a day, then a new one is
// made (a server keeps a bounded number of notices for each). 0 when the
// server made none (it keeps no notices, or has too many subscriptions);
// *silent when it did not answer. Called on the hand-over's thread.
constexpr int kJobsPerSubscription = 40;
constexpr int kSubscriptionLeaseSeconds = 7 * 24 * 3600;
int endSubscription(PrinterStatus *spooler, bool *silent);
// The server no longer holds the subscription: the next job makes a new one.
void subscriptionGone(int subscriptionId);
// The next job makes a new one (another print server).
void forgetSubscriptions();

// The queue without this program's jobs (nothing cancelled).
QVector<SpoolerQueuedJob> others(const QVector<SpoolerQueuedJob> &queue, const QString &user);

} // namespace OwnPrintJobs
