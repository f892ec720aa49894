/*
 * Reads one page of a paged list and decides whether it came whole and what the run does next.
 * ListPage::read() takes the rows and counts from the object, lastPage() derives the end of the
 * run, and rowsDue() derives from that how many rows a page owes. Both step() and judgeList()
 * measure a page against rowsDue(), so they agree on what is short. judge() sorts out the envelope
 * first and passes only accepted replies on.
 */
#include "ListPage.h"

#include <QCoreApplication>

#include "GatewayReply.h"
#include "common/ReplyValues.h"

namespace {

// A whole number of at least 0, as a number or a text.
bool readCount(const QJsonObject &o, const char *key, int *out)
{
    const QJsonValue value = o.value(QLatin1String(key));
    bool ok = false;
    jsonNumber(value, &ok);
    const int n = jsonInt(value, -1);
    if (!ok || n < 0)
        return false;
    *out = n;
    // The target is written only on success, so an unreadable count stays 0 and its flag tells it
    // from a real 0.
    return true;
}

} // namespace

ListPage ListPage::read(const QJsonObject &container)
{
    ListPage page;
    const QJsonValue lists = container.value(QLatin1String("lists"));
    // toArray() gives an empty array for anything else, so only this flag tells a missing list
    // from an empty one.
    page.listsRead = lists.isArray();
    page.lists = lists.toArray();
    page.pagesRead = readCount(container, "pages", &page.pages);
    page.totalRead = readCount(container, "total", &page.total);
    return page;
}

int ListPage::lastPage(int pageSize) const
{
    // Rounds up: at 50 rows a page, a total of 100 gives 99 / 50 + 1 = 2 and 101 gives 3. Zero
    // needs its own case, as -1 / 50 is 0 and would yield one page.
    if (totalRead && pageSize > 0)
        return total == 0 ? 0 : (total - 1) / pageSize + 1;
    return pagesRead ? pages : 0;
}

ListPage::Step ListPage::step(int page, int pageSize) const
{
    // A page with fewer rows than it says it holds (PageReply::Short).
    const int due = PageReply::rowsDue(*this, page, pageSize);
    // Checked before the last-page test, so a short last page counts as ended early, not as done.
    if (due >= 0 && lists.size() < due)
        return EndedEarly;
    // When the page states neither count, lastPage() is 0 and the run ends after its first page.
    if (page >= lastPage(pageSize))
        return Last;
    // Matters when the page size is unknown and rowsDue() gives -1: an empty page 2 of 3 claimed
    // ends the run here.
    return lists.isEmpty() ? EndedEarly : Next;
}

int PageReply::rowsDue(const ListPage &page, int pageNumber, int pageSize)
{
    if (pageSize <= 0 || pageNumber < 1)
        return -1;
    const int last = page.lastPage(pageSize);
    // With a total of 101 at 50 rows, pages 1 and 2 owe 50 each and page 3 owes min(50, 101 - 100)
    // = 1. If only a page count is known, the last page may hold any number.
    if (pageNumber < last)
        return pageSize;
    // The last page holds what the total leaves after the full pages.
    if (pageNumber == last && page.totalRead)
        return qMin(pageSize, page.total - (last - 1) * pageSize);
    return -1;
}

PageReply PageReply::judgeList(const QJsonObject &container, const Asked &asked)
{
    PageReply out;
    out.page = ListPage::read(container);
    if (container.isEmpty()) {
        if (asked.later || !asked.emptyFirstIsNoRows) {
            out.kind = Empty;
            return out;
        }
        // The first reply's empty object: a list without rows.
        out.page.listsRead = true;
        // Returns before the row count is judged, since an empty object states no counts.
        out.kind = Came;
        return out;
    }
    if (!out.page.listsRead) {
        out.kind = WithoutList;
        return out;
    }
    const int due = rowsDue(out.page, asked.page, asked.pageSize);
    out.kind = due >= 0 && out.page.lists.size() < due ? Short : Came;
    return out;
}

PageReply PageReply::judge(const GatewayReply &reply, const Asked &asked)
{
    PageReply out;
    switch (reply.kind) {
    case GatewayReply::Empty:
        out.kind = Unanswered;
        return out;
    case GatewayReply::Malformed:
        // A malformed reply that still has a boolean "success" is reported as Refused, with
        // errorMessage left empty.
        if (reply.saysNothing() || !reply.envelope.value(QLatin1String("success")).isBool()) {
            out.kind = Unreadable;
            return out;
        }
        // A refusal without a text to show.
        out.kind = Refused;
        return out;
    case GatewayReply::Refused:
        out.kind = Refused;
        out.errorMessage = reply.errorMessage;
        return out;
    case GatewayReply::Accepted:
        break;
    }
    return judgeList(reply.objObject(), asked);
}

PageReply PageReply::unanswered()
{
    // A default PageReply already has the kind Unanswered and no rows.
    return PageReply();
}

QString PageReply::logText() const
{
    switch (kind) {
    case Came:
        return QStringLiteral("已收到");
    case Unanswered:
        return QStringLiteral("没有收到");
    case Unreadable:
        return QStringLiteral("数据异常");
    case Refused:
        return QStringLiteral("服务器拒绝：") + errorMessage;
    case Empty:
        return QStringLiteral("obj为空");
    case WithoutList:
        return QStringLiteral("没有lists");
    case Short:
        return QStringLiteral("行数少于页数或总数所说的（%1条）").arg(page.lists.size());
    }
    return QString();
}

QString listRowsWithoutKeyText(int count)
{
    // translate() itself fills in %n from the count and can pick a plural form by it; %1 in the
    // texts below is filled by arg().
    return QCoreApplication::translate("ListPage", "%n条数据缺少编号，未保存", nullptr, count);
}

QString listEndedEarlyText(int page)
{
    return QCoreApplication::translate("ListPage", "第%1页没有数据，列表不完整").arg(page);
}

QString listShortPageText(int page)
{
    return QCoreApplication::translate("ListPage", "第%1页的数据不全，列表不完整").arg(page);
}

QString listNotRefreshedText()
{
    return QCoreApplication::translate(
        "ListPage", "服务器的列表没有全部收到，列表没有刷新，仍是原来的内容。");
}

QString listPagesCameText(int pages)
{
    return QCoreApplication::translate(
        "ListPage", "服务器的列表没有全部收到，列表只有已收到的前%n页。", nullptr, pages);
}
