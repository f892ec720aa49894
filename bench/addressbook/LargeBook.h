#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

#include <functional>
#include <memory>

class AddressBookBase;
class AddressBookReceiver;
class DatabaseOperator;

// Lets the page take in what its last refresh left to come (the rows and
// counts read off the GUI thread).
void settlePage(AddressBookBase &page);

// Turns the event loop until done() or limitMs; false on the limit.
bool turnUntil(const std::function<bool()> &done, qint64 limitMs);

// The receivers page over 633,154 receivers (or as many as receivers says)
// imported into db (the file of user "bench", in folder): the import against
// its bare anchor, then (unless importOnly) the longest GUI-thread stalls of
// the steps; 0 when every step ran.
int runLargeBook(DatabaseOperator &db, const QString &folder, QTextStream &out,
                 bool importOnly = false, int receivers = 633154);

// The time, CPU time (every thread's) and peak memory of a stretch of work.
class ImportCost
{
public:
    // Starts the clocks, and the peak memory anew.
    void start();
    void stop();

    double seconds = 0;
    double cpu = 0;
    double peakMb = 0;

private:
    QElapsedTimer m_timer;
    double m_cpu = 0;
};

// The large import's floor (ImportAnchor.cpp): the rows of the CSV file the
// bench wrote read bare and stored with a bound INSERT in one transaction
// into a fresh user file of the same kind, which is removed afterwards; db
// has user's file open again when it returns. False, with the reason written
// to out, unless every one of the expected rows was stored.
bool bareImport(DatabaseOperator &db, const QString &user, const QString &csv, int expected,
                ImportCost &cost, QTextStream &out);

// The clerk's further steps on the receivers page over the large book (then a
// sender page over it; LargeBookActions.cpp), each reported as it is
// measured; the longest stall of them, or -1 when a step did not end as it
// should. The page is closed and opened again on the way, and closed at the
// end; the book is empty afterwards.
double runLargeBookActions(DatabaseOperator &db, std::unique_ptr<AddressBookReceiver> &page,
                           const QString &folder, QTextStream &out);

// The receivers page's waits for an upload page the gateway does not answer
// (UploadWait.cpp): 删除 and the entry dialog's save until the page's
// time-out, 删除 given up; 0 when every wait ended.
int runUploadWaits(QTextStream &out);

// The receivers page while the session's upload sends a book of receivers
// waiting for it and its cycle ends (UploadCycle.cpp): the longest GUI-thread
// stall over the upload and across the end, against the page bare; 0 when the
// cycle ended complete.
int runUploadCycleEnd(QTextStream &out, int receivers);
