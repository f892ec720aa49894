#pragma once

#include <QString>
#include <QTextStream>

#include <memory>

class AddressBookBase;
class AddressBookReceiver;
class DatabaseOperator;

// Lets the page take in what its last refresh left to come (the rows and
// counts read off the GUI thread).
void settlePage(AddressBookBase &page);

// The receivers page over 633,154 receivers imported into db (a user file in
// folder): the longest GUI-thread stalls; 0 when every step ran.
int runLargeBook(DatabaseOperator &db, const QString &folder, QTextStream &out);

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
