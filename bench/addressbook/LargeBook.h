#pragma once

#include <QString>
#include <QTextStream>

class AddressBookBase;
class DatabaseOperator;

// Lets the page take in what its last refresh left to come (the rows and
// counts read off the GUI thread).
void settlePage(AddressBookBase &page);

// The receivers page over 633,154 receivers imported into db (a user file in
// folder): the longest GUI-thread stalls; 0 when every step ran.
int runLargeBook(DatabaseOperator &db, const QString &folder, QTextStream &out);
