#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

struct GatewayReply;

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
    //   EndedEarly  an empty page before the last one, or (at pageSize rows
    //               a page) one with fewer rows than it says it holds
    //               (PageReply::rowsDue): the rest never comes, the run ends
    //               and is not complete
    enum Step { Next, Last, EndedEarly };
    Step step(int page, int pageSize) const;
};

// What one reply of a list that comes in several requests brings (a page of
// a paged list, one request of a search of many numbers): the one rule every
// such list reads its replies by. A reply comes when the gateway accepted it
// and its object carries the list ("lists" an array) with the rows it must:
// where the page size is known, a full page while the reply says more pages
// follow, and on the last page the rest of the total it sends. Anything else
// is a page that did not come, and the list is told as not complete
// (listNotRefreshedText, listPagesCameText), its stored rows as they were:
//   Unanswered  no reply: lost, an HTTP error, never answered
//   Unreadable  no JSON envelope, or "success" not a boolean
//   Refused     "success" false (errorMessage: the gateway's words)
//   Empty       "obj" empty or missing on a later reply (or on the first,
//               unless the list takes that for a list without rows)
//   WithoutList "obj" without its "lists" array
//   Short       fewer rows than the reply itself says it holds
struct PageReply
{
    enum Kind { Came, Unanswered, Unreadable, Refused, Empty, WithoutList, Short };

    // What was asked for: the page number (from 1; every request of a
    // search asks for page 1 of its own numbers), the rows a full page
    // holds (0: the rows are not counted), whether an earlier reply of the
    // same run came before it, and whether the list reads an empty "obj"
    // on its first reply as a list without rows.
    struct Asked
    {
        int page = 1;
        int pageSize = 0;
        bool later = false;
        bool emptyFirstIsNoRows = false;
    };

    Kind kind = Unanswered;
    ListPage page;        // the page as read (Came; what could be read otherwise)
    QString errorMessage; // Refused: the gateway's text (may be empty)

    bool came() const { return kind == Came; }

    static PageReply judge(const GatewayReply &reply, const Asked &asked);
    // The object holding "lists" read apart from the envelope (a reply
    // whose list lies deeper), judged alike.
    static PageReply judgeList(const QJsonObject &container, const Asked &asked);
    static PageReply unanswered();

    // The rows the page must hold at pageSize rows a page, as far as it
    // says (-1: it does not say).
    static int rowsDue(const ListPage &page, int pageNumber, int pageSize);
    // The kind for the log.
    QString logText() const;
};

// The short texts the readers show for a run that left rows out: rows
// without their number (waybill number, server id), and a list that ended
// before its last page (translation context "ListPage").
QString listRowsWithoutKeyText(int count);
QString listEndedEarlyText(int page);
// A page with fewer rows than it says it holds (PageReply::Short).
QString listShortPageText(int page);

// What a list that did not come whole holds: a list stored whole or not at
// all (its stored rows as they were), and a list filled page by page (the
// pages that came, from the first).
QString listNotRefreshedText();
QString listPagesCameText(int pages);
