#pragma once

#include "DatabaseOperator.h"

#include <QVector>

// The delivery page's list under a condition that no index may serve (a
// search's or a filter's): one page of it, read under a limit of SQLite
// steps as the address book's long reads are, so that the GUI thread gives
// up in time and leaves it to a thread of its own.
namespace OrderListRead {

struct Page
{
    int rows = -1; // counted rows; -1 when not counted
    int page = 0;  // the page read, 0-based
    QVector<int> seqIds;
};

// The seq_ids of the rows of page.page in the list's order (orderBy, none
// when empty), on the calling thread's connection. With count, the rows under
// the condition are counted first (page.rows) and page.page is kept within the
// pages of pageSize they fill. Stopped: ended by the limit, no result;
// Failed: logged.
DatabaseOperator::BookRead read(DatabaseOperator &db,
                                const DatabaseOperator::ListCondition &condition,
                                const QString &orderBy, int pageSize, bool count, Page &page,
                                const DatabaseOperator::BookReadLimit &limit);

} // namespace OrderListRead
