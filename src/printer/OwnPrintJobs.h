#pragma once

#include "platform/PrinterStatus.h"

#include <QByteArray>
#include <QSet>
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

// Whether the server holds the job without its whole document: it is being
// made ("job-incoming"), or holds no document (a job whose document was on
// its way when the server stopped stays held without one after its start).
// Such a job of this program's that no thread of it is sending can never
// print.
bool withoutDocument(const SpoolerJobInfo &info);
bool withoutDocument(const SpoolerQueuedJob &job);
// The titled job's document is being sent by this process.
bool isBeingSent(const QString &title);

// The document of the titled job is being sent (by any thread) until
// sent(): no check cancels the job meanwhile.
void sending(const QString &title);
void sent(const QString &title);

// What a check does with the queue it read: this program's jobs without
// their document (withoutDocument()) that are not being sent are cancelled (titles of those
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
// - NotMade: the server holds a job of that title without its document; such
//   a job is cancelled here (nothing sends it any more);
// - PrinterGone: its printer is gone, and the printer's jobs with it (the
//   job may have printed before);
// - NotListed: the server lists no job of that title: never made, or made,
//   ended and out of the queue's history (the server's notices of job ends
//   tell which).
enum class Unanswered { Waiting, Made, NotMade, PrinterGone, NotListed };
Unanswered traceUnanswered(PrinterStatus *spooler, const QString &printerName,
                           const QString &title, int *jobId);

// Subscriptions to the print server's notices of job ends, from which the
// end of a job the queue no longer lists is read. Each is of one printer (its
// notices are of that queue's jobs alone), made for the user's file whose
// jobs it serves and marked with this computer, that file and this process
// (PrinterStatus::subscribeJobEnds), leased for a week and renewed after a
// day of use. One per printer and file is the one the next jobs are made
// under, for as long as the process serves that file; the others are ended
// (PrinterStatus::cancelSubscription) once no job followed needs them, and
// those an earlier process left for the file when its watch starts. A
// subscription the server no longer holds, though this program did not end
// it, is gone: no notice is read from it any more. Thread-safe.

// The user's file the jobs made from now on are followed in (empty: none).
void serveFile(const QString &filePath);

// The subscription the next job on the printer is made under: 0 when the
// server made none (it refused: asked again after kJobsWithoutSubscription
// jobs); *silent when it did not answer. Called on the hand-over's thread.
constexpr int kJobsWithoutSubscription = 40;
constexpr int kSubscriptionLeaseSeconds = 7 * 24 * 3600;
int endSubscription(PrinterStatus *spooler, const QString &printerName, bool *silent);

// The notices of job ends of a subscription the jobs were made under
// (PrinterStatus::jobEnds): *gone without asking for one found gone before,
// or whose number the server handed out again (a subscription made since
// got a number not above it: the server was set up anew).
bool readEnds(PrinterStatus *spooler, int subscriptionId, QVector<SpoolerJobEnd> *ends,
              bool *gone);
// The server no longer holds the subscription: the next job makes a new one.
void subscriptionGone(int subscriptionId);

// The watch of the file asks this after each round with the subscriptions
// its followed jobs still need. The first time for the file: what the
// server holds of this user, this computer and this file that an earlier
// process made and none of `needed` is ended, and a needed one the server
// does not list so is gone. Every time: those not needed, not the ones the
// next jobs are made under, are ended. Called on the watch's thread.
void tidySubscriptions(PrinterStatus *spooler, const QString &filePath, const QSet<int> &needed);

// Whether the mark is one of this program's on this computer for the file.
bool isOwnMark(const QByteArray &mark, const QString &filePath);

// Forgets every subscription (another print server; tests).
void forgetSubscriptions();

// The queue without this program's jobs (nothing cancelled).
QVector<SpoolerQueuedJob> others(const QVector<SpoolerQueuedJob> &queue, const QString &user);

} // namespace OwnPrintJobs
