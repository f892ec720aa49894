#pragma once

#include "CBasePrinter.h"
#include "PrintWords.h"
#include "PrintedOrder.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVector>

class DatabaseOperator;
struct PrintRunRecord;

// What the labels of one batch of a print run mean for the books: an order
// (its sign-back label, main label and child labels, an A4 sheet with its
// invoice page, or one piece) is printed when ALL of its labels went to the
// print system. It is booked when the result of its last label came
// (PrintedOrderStore::book): its print status at once, its print count once
// the jobs that carried its labels have printed (PrintJobWatch follows
// them). An order of which a label did not go is not booked, counted or kept
// in the run's records, even when some of its labels came out; the clerk is
// told which came out and which did not (partText), and it stays unprinted
// to be printed again whole. An order whose last job the print server did
// not answer waits for that job's state: booked and counted when it printed,
// unprinted otherwise.
class PrintRunBooking
{
public:
    struct Order
    {
        QString number;  // booked under it
        int seqId = -1;  // the row of a piece; -1: by number
        int firstLabel = 0; // its labels [firstLabel, endLabel) of the batch
        int endLabel = 0;
        QStringList labels; // each label's own number
        // Its part of the run's record: check rows (print_sequence,
        // waybill_no) and the counts its labels added.
        QVector<QPair<int, QString>> checks;
        QList<PrintCheckRecord> checkRows; // the same rows whole, as the record keeps them
        int motherCount = 0;
        int childCount = 0;
        int signBackCount = 0;
        int invoiceCount = 0;
        // Its traceability record (of a traceable run): it travels with the
        // order and is reported once the order's jobs all printed.
        std::optional<sTraceabilityInfo> trace;
    };

    // The run's files (db), order table, user and print time of its record,
    // and its key with the job watch.
    PrintRunBooking(DatabaseOperator *db, const QString &tableName, const QString &userName,
                    const QString &runTime, int runKey);
    // The rows of the orders that did not go whole are let go: the run
    // tells the clerk of them.
    ~PrintRunBooking();
    PrintRunBooking(const PrintRunBooking &) = delete;
    PrintRunBooking &operator=(const PrintRunBooking &) = delete;

    void addOrder(const Order &order);
    // One label's result, in print order (CBasePrinter::setOnLabelResult).
    // A label of an order of several that went (and is not its last) keeps
    // the order's row in print_job_watch up with the jobs so far, unbooked:
    // a program ended before the order's last label leaves the jobs on
    // paper followed and told at the next start. False once the file
    // refused a booking: the order is held (UnbookedPrints) and the batch
    // stops.
    bool labelResult(const ns_print::CBasePrinter::LabelResult &result);
    // A job begins to go to the print server (CBasePrinter::setOnJobGoing):
    // the row of each order whose label it carries is written with it first,
    // as going, beside the jobs of the order that went before it. A program
    // ended during the hand-over leaves the job to be looked for by its title
    // at the next start, its labels told as possibly out unless the server
    // tells; the label's result replaces it with what became of it.
    void jobGoing(int firstLabel, int labels, const QVector<CPrinter::SpooledJob> &before,
                  const CPrinter::SpooledJob &job);

    // After the batch. Orders booked (also those whose booking is held),
    // orders waiting for an unanswered job, and orders not printed: none of
    // their labels went, or only some (partly()), in print order.
    const QStringList &booked() const { return m_booked; }
    const QStringList &awaiting() const { return m_awaiting; }
    // The row in print_job_watch of an order booked or waiting (0: none,
    // its booking held for the disk).
    qint64 rowOf(const QString &number) const;
    QStringList notPrinted() const;
    QStringList partly() const;
    // The jobs of the orders printed in part that still wait in the queue
    // are cancelled (on a thread of the print server's calls; the window
    // paints meanwhile): what did not come out yet never does. A job that
    // also carried a label of an order booked stays; one that ended already
    // is asked how (its label is on paper when it completed), and one being
    // printed when cancelled may have put part of it out. Once per batch,
    // after it.
    void cancelPartly();
    // For the clerk: an order printed in part, each of its labels once:
    // those that came out (a job that completed, or one that stays because
    // it carries a booked order's label too), those that may have come out
    // or may still (a job the server did not answer, or one whose cancel
    // failed), and those that did not ("" when none came out or may: the
    // order simply did not print). The operation record keeps it in
    // Chinese (Wording::Record).
    QString partText(const QString &number, Wording wording = Wording::Clerk) const;
    bool bookingRefused() const { return m_refused; }
    // An order's part of the run's record is owed (SysConfig.db refused it;
    // kept in the user's file with the booking, OwedRunParts), and how that file refused it (a full
    // disk, a busy or read-only file: DatabaseOperator::refusalReason).
    bool runRecordHeld() const { return m_runRecordHeld; }
    const QSqlError &runFileError() const { return m_runFileError; }
    // The traceability records of the orders booked that no job follows (a
    // sink took their labels): printed when they went, reported by the run.
    // The others' go with them: the job watch reports them once their jobs
    // printed, and a held order's once it is booked and settled.
    const QVector<sTraceabilityInfo> &unfollowedTrace() const { return m_unfollowedTrace; }
    // The run's record as the run numbers its labels, without the orders
    // not booked or waiting (what the run's record in SysConfig.db holds: an
    // order's part goes there when the order is settled, addToRun).
    void trimRecord(PrintRunRecord *run) const;
    // The labels that went to the print system (and those whose job went
    // unanswered).
    int labelsOut() const { return m_labelsOut; }

private:
    struct State
    {
        Order order;
        QVector<ns_print::CBasePrinter::LabelResult> results;
        bool settled = false; // booked, held or waiting
        qint64 row = 0;       // its row in print_job_watch, once a job of it went
    };
    // The order as booked (booked: its print status raised), with the jobs
    // of the labels that went so far.
    PrintedOrder printedOf(const State &state, bool booked) const;
    void handOver(State &state);
    // Writes the order's row as `printed` (its row so far replaced); false
    // when the file refused it.
    bool writeRow(State &state, PrintedOrder &printed);
    // The row of an order a label of which did not go: what of it went, or
    // no row when nothing did.
    void withdrawGoing(State &state);
    void settle(State &state);

    QPointer<DatabaseOperator> m_db;
    QString m_tableName;
    QString m_userName;
    QString m_runTime;
    int m_runKey = 0;
    QVector<State> m_orders;
    int m_next = 0; // the order the next label belongs to
    QStringList m_booked;
    QStringList m_awaiting;
    QVector<sTraceabilityInfo> m_unfollowedTrace;
    // The jobs of orders printed in part, as cancelPartly left them (by
    // jobKey): cancelled, found completed, or neither (they may still print).
    static QString jobKey(const CPrinter::SpooledJob &job);
    QSet<QString> m_cancelled;
    QSet<QString> m_completed;
    QSet<QString> m_mayPrint;
    bool m_refused = false;
    bool m_runRecordHeld = false;
    QSqlError m_runFileError;
    int m_labelsOut = 0;
};
