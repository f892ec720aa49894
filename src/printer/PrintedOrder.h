#pragma once

#include "OwedRunParts.h"
#include "TraceabilityInfo.h"

#include "database/PrintHistoryRecord.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// One order whose labels all went to the print system in a print run (or one
// label printed as a piece, booked under its own row), from its booking until
// every job that carried its labels has ended. It is printed when each of
// those jobs completed with its document; a job cancelled, aborted or
// completed with nothing received takes the order back: its print status,
// its place in the run's records, and it is never counted for the courier.
// One the print server cannot tell the end of waits, unbooked, for the
// clerk to say whether its labels came out. Kept in print_job_watch of the
// user's file (PrintedOrderStore) until then.
struct PrintedOrder
{
    // Unconfirmed: the print server cannot tell how the job ended (the queue
    // no longer lists it and no notice of its end was kept, or it was made
    // under no subscription): the clerk says whether its labels came out.
    enum class JobState { Followed, Printed, NotPrinted, Unconfirmed };
    // Why the server cannot tell, where the program can see it: it lost its
    // state (restarted without it), or the job's printer was deleted, and
    // its jobs with it (PrinterReplaced: and the server now has another
    // printer of that name, told by its identity: Job::printerId).
    enum class Lost { Unknown = 0, ServerReset = 1, PrinterDeleted = 2, PrinterReplaced = 3 };

    // One job of the print system that carried labels of the order.
    struct Job
    {
        QString printerName;
        int jobId = 0; // 0: the print server never said (its request went unanswered)
        QString title;
        QStringList labels; // the numbers of the order's labels it carried
        JobState state = JobState::Followed;
        QString failure; // why it did not print, as stored (PrintFailures)
        // The subscription to the server's notices of job ends it was made
        // under (its end is learnt there once the queue forgot the job); 0: none.
        int subscription = 0;
        // When it was booked (seconds since the epoch; 0: a row of an older
        // version), and, once Unconfirmed, whether the server lost its state.
        qint64 made = 0;
        Lost lost = Lost::Unknown;
        // The identity the print server gave the printer it went to
        // (PrinterStatus::printerId, read by its batch's printer check); 0:
        // not known (the server gives none, a row of an older version).
        int printerId = 0;
        // Written down as its hand-over began (its id 0 then): the program
        // ended before it could write down how that went. Its labels are not
        // taken as carried; what became of it is looked for at the print
        // server by its title, and where nothing tells, they may have come out.
        bool going = false;

        bool sameJob(const Job &other) const
        {
            return printerName == other.printerName && jobId == other.jobId
                   && title == other.title;
        }
    };

    qint64 id = 0;    // its row in print_job_watch; 0 before it was written
    QString filePath; // the user's file it is booked in (not stored)
    QString tableName;
    int seqId = -1;       // the row of a label printed as one piece; -1: by number
    QString number;       // the number it is booked under
    // Its print status was raised when its labels went. False: a job of it
    // went unanswered; it is booked only once that job printed.
    bool booked = true;
    QString printTime;  // this machine's time of the print: the order's print_time
    QString countTime;  // the same instant in China time: its print count's time
    QString beforeTime; // the order's print_time before this print
    // Its print count: the order's server id (none: nothing to count) and codes.
    QString serSeqId;
    QString clientCode;
    QString customerCode;
    // Its part of the run's records in SysConfig.db: the run (user and print
    // time), its check rows (print_sequence, waybill_no) and what it added to
    // the run's counts.
    QString userName;
    QString runTime;
    int runKey = 0; // the run in this process (PrintJobWatch::newRun); 0: none here
    QVector<QPair<int, QString>> checks;
    // Parts of its run's record SysConfig.db refused, kept in the user's
    // file with its booking (PrintedOrderStore::book).
    QList<OwedRunPart> owed;
    int motherCount = 0;
    int childCount = 0;
    int signBackCount = 0;
    int invoiceCount = 0;
    QStringList labels; // its labels' numbers, in print order
    QVector<Job> jobs;
    // Its traceability record (of a traceable run): reported to the courier
    // once, when the order is settled printed; dropped when it did not print.
    std::optional<sTraceabilityInfo> trace;
    // The notice of its settling kept for the clerk (print_notice); not stored.
    qint64 noticeId = 0;
    // Its place among the prints of the order this program made, in the
    // order they were made whatever the clock said (print_made's seq; with
    // a row, found by it): a print of the order with a higher one is a later
    // print. 0: not known (a notice or a row of an older version).
    qint64 printSeq = 0;

    // Every label of it went to the print system. Its row is written as the
    // first of its jobs begins to go (each job as it begins: `going`) and kept
    // up as they went (the run books it at its last): a row left with labels
    // that no job that went carried was left by an end of the program during
    // its hand-overs. (A row whose jobs name no labels is an older version's:
    // it was written whole.)
    bool handedOver() const
    {
        bool named = false;
        for (const Job &job : jobs)
            named = named || !job.labels.isEmpty();
        if (!named)
            return true;
        for (const QString &label : labels) {
            bool carried = false;
            for (const Job &job : jobs)
                carried = carried || (!job.going && job.labels.contains(label));
            if (!carried)
                return false;
        }
        return true;
    }
    // Of a row an end of the program left (not handedOver()): its labels
    // no job carried, not even one that began to go.
    QStringList uncarried() const
    {
        if (handedOver())
            return {};
        QStringList out;
        for (const QString &label : labels) {
            bool carried = false;
            for (const Job &job : jobs)
                carried = carried || job.labels.contains(label);
            if (!carried)
                out << label;
        }
        return out;
    }
    // Its jobs were written down as each began to go.
    bool namesGoing() const
    {
        for (const Job &job : jobs)
            if (job.going)
                return true;
        return false;
    }
    // Of uncarried(): those that may have come out all the same. Where each
    // job was written down as it began to go, a label no job carried never
    // went. In a row written only after each job (an older version's, or one
    // the program ended in between two labels), the label on its way then
    // may have been taken by the print server, and printed, before the
    // program could write it down.
    QStringList uncarriedMayBeOut() const
    {
        return namesGoing() ? QStringList() : uncarried();
    }
    // Every job ended.
    bool ended() const
    {
        for (const Job &job : jobs)
            if (job.state == JobState::Followed)
                return false;
        return true;
    }
    // Every label went and every job printed (an order without a job to
    // follow printed when it went): it stays booked and is counted.
    bool printed() const
    {
        if (!handedOver())
            return false;
        for (const Job &job : jobs)
            if (job.state != JobState::Printed)
                return false;
        return true;
    }
    // Every job ended, none without printing, and the server could not tell
    // the end of one: neither booked nor counted until the clerk said
    // whether its labels came out.
    bool awaitsClerk() const
    {
        // Not all of its labels went: it did not print, whatever the rest.
        if (!handedOver())
            return false;
        bool unconfirmed = false;
        for (const Job &job : jobs) {
            if (job.state == JobState::Followed || job.state == JobState::NotPrinted)
                return false;
            unconfirmed = unconfirmed || job.state == JobState::Unconfirmed;
        }
        return unconfirmed;
    }
    // The server appears to have lost its jobs (a job of it: Lost::ServerReset).
    bool serverReset() const
    {
        for (const Job &job : jobs)
            if (job.state == JobState::Unconfirmed && job.lost == Lost::ServerReset)
                return true;
        return false;
    }
    // The printers deleted with jobs of it whose end is unknown (lost:
    // PrinterDeleted, or PrinterReplaced for those added again since).
    QStringList deletedPrinters(Lost lost = Lost::PrinterDeleted) const
    {
        QStringList printers;
        for (const Job &job : jobs) {
            const QString queue = job.printerName.section(QLatin1Char('/'), 0, 0);
            if (job.state == JobState::Unconfirmed && job.lost == lost
                && !printers.contains(queue))
                printers << queue;
        }
        return printers;
    }
    // Of an order not printed: its labels whose jobs completed with their
    // documents (they are on paper), and those whose jobs' end the server
    // could not tell. A label carried by a job that did not print, or by
    // none, is in neither.
    QStringList labelsIn(JobState state) const
    {
        QStringList out;
        for (const QString &label : labels) {
            bool all = false;
            for (const Job &job : jobs) {
                if (!job.labels.contains(label))
                    continue;
                if (job.state != state) {
                    all = false;
                    break;
                }
                all = true;
            }
            if (all)
                out << label;
        }
        return out;
    }
    // Why it did not print, for the clerk: the first job's that did not,
    // and which of its labels came out all the same (or may have), so that
    // the clerk knows what is on paper (PrintJobWatch_Messages.cpp). It is
    // kept with the notice of its settling as stored (in Chinese), and
    // shown with PrintFailures::shown.
    QString failure() const;
    // Of an order the clerk said did not come out: its labels the server
    // reported printed, as stored with its notice ("（已打出：…）", empty
    // when none); an order read back from its notice keeps what was stored.
    QString onPaper() const;

    // Its part of a run's records: the counts it added, taken off history,
    // and its check rows taken out of checks.
    void takeOutOf(PrintHistoryRecord &history, QList<PrintCheckRecord> &checks) const;
};
