#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// One page of a list the gateway sends page by page: an object with "lists"
// (the rows of the page), "pages" (the page count it claims) and, from some
// services, "total" (the rows of the whole list); the numbers as JSON
// numbers or as texts. The readers that page through such a list (the
// address-book sync, order grabbing, shipment monitoring) decide with it
// alike when a run goes on, when it is done and when it ended too early.
struct ListPage
{
    QJsonArray lists;
    bool listsRead = false; // "lists" is an array (an empty one included)
    int pages = 0;
    bool pagesRead = false; // "pages" a whole number of at least 0
    int total = 0;
    bool totalRead = false; // "total" a whole number of at least 0

    static ListPage read(const QJsonObject &container);

    // The last page of the run at pageSize rows a page: the pages the total
    // fills when the page sends a total (a claimed count beyond it would
    // ask for empty pages without end, one short of it would leave rows
    // out), else the claimed count; 0 when the page says neither.
    int lastPage(int pageSize) const;

    // What follows page `page` of a run.
    //   Next        ask for page + 1
    //   Last        the run is done
    //   EndedEarly  an empty page before the last one: the rest never comes,
    //               the run ends and is not complete
    enum Step { Next, Last, EndedEarly };
    Step step(int page, int pageSize) const;
};

// The short texts the readers show for a run that left rows out: rows
// without their number (waybill number, server id), and a list that ended
// before its last page (translation context "ListPage").
QString listRowsWithoutKeyText(int count);
QString listEndedEarlyText(int page);

// What a list that did not come whole holds: a list stored whole or not at
// all (its stored rows as they were), and a list filled page by page (the
// pages that came, from the first).
QString listNotRefreshedText();
QString listPagesCameText(int pages);
