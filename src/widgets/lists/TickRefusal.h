#pragma once

#include <QString>

class DatabaseOperator;
class QSqlError;
class QWidget;

// A tick of a list that the user's file did not take (a full disk, a file
// another program holds, a read-only file). The list draws the ticks the file
// holds, which every action takes; the clerk reads that the tick was not
// saved and why, in the clerk's words.
namespace TickRefusal {

// "The tick was not saved; the list shows the saved ticks.", followed by why
// the store refused the write (DatabaseOperator::refusalText).
QString text(const QSqlError &error);

// text() in a box over owner, for the write that failed with error.
void tell(QWidget *owner, const QSqlError &error);
// The same for the calling thread's last failed write to the user's file;
// clear it (DatabaseOperator::clearUserFileWriteError) before the tick's write.
void tell(DatabaseOperator *db, QWidget *owner);

} // namespace TickRefusal
