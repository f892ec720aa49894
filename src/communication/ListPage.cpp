#include "ListPage.h"

#include <QCoreApplication>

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
    return true;
}

} // namespace

ListPage ListPage::read(const QJsonObject &container)
{
    ListPage page;
    const QJsonValue lists = container.value(QLatin1String("lists"));
    page.listsRead = lists.isArray();
    page.lists = lists.toArray();
    page.pagesRead = readCount(container, "pages", &page.pages);
    page.totalRead = readCount(container, "total", &page.total);
    return page;
}

int ListPage::lastPage(int pageSize) const
{
    if (totalRead && pageSize > 0)
        return total == 0 ? 0 : (total - 1) / pageSize + 1;
    return pagesRead ? pages : 0;
}

ListPage::Step ListPage::step(int page, int pageSize) const
{
    if (page >= lastPage(pageSize))
        return Last;
    return lists.isEmpty() ? EndedEarly : Next;
}

QString listRowsWithoutKeyText(int count)
{
    return QCoreApplication::translate("ListPage", "%n条数据缺少编号，未保存", nullptr, count);
}

QString listEndedEarlyText(int page)
{
    return QCoreApplication::translate("ListPage", "第%1页没有数据，列表不完整").arg(page);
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
