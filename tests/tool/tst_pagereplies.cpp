// What a later reply of a list means, in one place (PageReply) and in the
// lists whose page handling is a plain class: 运单抓取's pages
// (GrabbedPage, ListPage::step), 物流监控's date pages (MonitorRequests,
// ListPage::step) and the delivery page's 查询 and 搜索 (ServerOrderImport).
// Rows: list × shape of page 2 of three (or of the last page). Every list
// takes the same shapes for a page that did not come: an empty "obj", one
// without its list (missing, null or an object), no rows, a row fewer than a
// page holds while more follow, fewer than the total leaves for the last.
// The lists driven through their pages against the sandbox gateway have
// tables of their own over the same shapes (tst_weighinglistpages: 数据审核;
// tst_childprint: 补打子单; tst_wholelists: 证件上传 and 体积预设;
// tst_weighinglists: 业务配置; tst_searchimport: the delivery page's pages;
// tst_addresssync: the address book's sync).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

#include "communication/GatewayReply.h"
#include "communication/ListPage.h"
#include "database/OrderRecord.h"
#include "monitor/MonitorRequests.h"
#include "print/ServerOrderImport.h"
#include "tool/GrabWork.h"
#include "tool/GrabbedOrders.h"

Q_DECLARE_METATYPE(PageReply::Kind)

namespace {

// The shapes a gateway gives a page, applied to the page's object.
enum class Shape {
    Whole,
    ObjEmpty,
    ListMissing,
    ListNull,
    ListAnObject,
    NoRows,
    RowShort,
    LastRowShort, // the last page, a row fewer than the total leaves for it
    LastWhole
};

QJsonArray rows(int n, int from)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i) {
        const QString number = QStringLiteral("KX71%1").arg(from + i, 8, 10, QLatin1Char('0'));
        out.append(QJsonObject{{"waybillNo", number},
                               {"waybillSubNo", number},
                               {"seqId", QString::number(from + i)},
                               {"orderStatus", 1}});
    }
    return out;
}

// Page `page` of a list of 2 × size + 5 rows at `size` rows a page, with or
// without its total, in the shape given.
QJsonObject pageObject(int page, int size, bool withTotal, Shape shape)
{
    const int total = 2 * size + 5;
    const int inPage = page < 3 ? size : 5;
    QJsonObject obj{{"pageNum", page}, {"pages", 3}, {"lists", rows(inPage, (page - 1) * size)}};
    if (withTotal)
        obj["total"] = total;
    QJsonArray lists = obj.value("lists").toArray();
    switch (shape) {
    case Shape::Whole:
    case Shape::LastWhole:
        break;
    case Shape::ObjEmpty:
        return QJsonObject();
    case Shape::ListMissing:
        obj.remove("lists");
        break;
    case Shape::ListNull:
        obj["lists"] = QJsonValue();
        break;
    case Shape::ListAnObject:
        obj["lists"] = QJsonObject{{"0", lists.first()}};
        break;
    case Shape::NoRows:
        obj["lists"] = QJsonArray();
        break;
    case Shape::RowShort:
    case Shape::LastRowShort:
        lists.removeLast();
        obj["lists"] = lists;
        break;
    }
    return obj;
}

bool isLast(Shape shape)
{
    return shape == Shape::LastRowShort || shape == Shape::LastWhole;
}

QJsonObject envelope(const QJsonObject &obj)
{
    return QJsonObject{{"success", true}, {"errorCode", ""}, {"errorMessage", ""}, {"obj", obj}};
}

QByteArray bodyOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Whether each list takes the page of the shape as come, through its own
// reading of a page.
using ListReading = std::function<bool(Shape)>;

// 运单抓取: the page as GrabWork reads it, then the step it takes.
bool grabTakes(Shape shape)
{
    const int page = isLast(shape) ? 3 : 2;
    const GrabbedPage read =
        GrabbedPage::read(envelope(pageObject(page, GrabWork::kPageSize, true, shape)));
    return read.listsRead && read.page.step(page, GrabWork::kPageSize) != ListPage::EndedEarly;
}

// 物流监控's date pages: "f00Bos" with "pages" and "lists", no total.
bool monitorTakes(Shape shape)
{
    const int page = isLast(shape) ? 3 : 2;
    const int size = MonitorRequests::kRowsPerRequest;
    const QJsonObject f00Bos = pageObject(page, size, false, shape);
    return MonitorRequests::datePageUsable(f00Bos)
           && ListPage::read(f00Bos).step(page, size) != ListPage::EndedEarly;
}

// The delivery page's 查询 and 搜索: every page gathered, then stored
// whole or not at all.
bool deliveryTakes(Shape shape)
{
    constexpr int kSize = 100;
    QVector<QByteArray> bodies;
    for (int page = 1; page <= 3; ++page) {
        const bool shaped = page == (isLast(shape) ? 3 : 2);
        bodies << bodyOf(envelope(pageObject(page, kSize, true, shaped ? shape : Shape::Whole)));
    }
    QVector<OrderRecord *> out;
    const bool taken = ServerOrderImport::collect(bodies, 3, OrderMaskFlags(), out, nullptr, kSize);
    const int gathered = out.size();
    ServerOrderImport::release(out);
    return taken && gathered == 2 * kSize + 5 - (shape == Shape::LastRowShort ? 1 : 0);
}

} // namespace

class TestPageReplies : public QObject
{
    Q_OBJECT

private slots:
    // The rule itself, from the reply's body.
    void rule_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("later");
        QTest::addColumn<bool>("emptyFirstIsNoRows");
        QTest::addColumn<PageReply::Kind>("kind");
        const auto row = [](const char *name, const QByteArray &body, int page, bool later,
                            bool noRows, PageReply::Kind kind) {
            QTest::newRow(name) << body << page << later << noRows << kind;
        };
        const QByteArray full = bodyOf(envelope(pageObject(2, 20, true, Shape::Whole)));
        row("page 2 whole", full, 2, true, false, PageReply::Came);
        row("never answered, lost, HTTP 500: no body", QByteArray(), 2, true, false,
            PageReply::Unanswered);
        row("no JSON", "<html>busy</html>", 2, true, false, PageReply::Unreadable);
        row("success a text", R"({"success":"true","obj":{"lists":[]}})", 2, true, false,
            PageReply::Unreadable);
        row("refused", R"({"success":false,"errorMessage":"系统繁忙","obj":{"lists":[]}})", 2,
            true, false, PageReply::Refused);
        row("refused without a text", R"({"success":false,"obj":{}})", 2, true, false,
            PageReply::Refused);
        row("obj {} on page 2", R"({"success":true,"obj":{}})", 2, true, true, PageReply::Empty);
        row("obj missing on page 2", R"({"success":true})", 2, true, true, PageReply::Empty);
        row("obj null on page 2", R"({"success":true,"obj":null})", 2, true, true,
            PageReply::Empty);
        row("obj {} first, a list without rows where the list says so",
            R"({"success":true,"obj":{}})", 1, false, true, PageReply::Came);
        row("obj {} first, elsewhere none came", R"({"success":true,"obj":{}})", 1, false, false,
            PageReply::Empty);
        row("without its list", bodyOf(envelope(pageObject(2, 20, true, Shape::ListMissing))), 2,
            true, false, PageReply::WithoutList);
        row("list null", bodyOf(envelope(pageObject(2, 20, true, Shape::ListNull))), 2, true,
            false, PageReply::WithoutList);
        row("a row short", bodyOf(envelope(pageObject(2, 20, true, Shape::RowShort))), 2, true,
            false, PageReply::Short);
        row("a row short without a total",
            bodyOf(envelope(pageObject(2, 20, false, Shape::RowShort))), 2, true, false,
            PageReply::Short);
        row("no rows before the last", bodyOf(envelope(pageObject(2, 20, true, Shape::NoRows))),
            2, true, false, PageReply::Short);
        row("the last page as the total leaves it",
            bodyOf(envelope(pageObject(3, 20, true, Shape::LastWhole))), 3, true, false,
            PageReply::Came);
        row("the last page a row short of the total",
            bodyOf(envelope(pageObject(3, 20, true, Shape::LastRowShort))), 3, true, false,
            PageReply::Short);
        row("nothing found", R"({"success":true,"obj":{"lists":[],"pages":0,"total":0}})", 1,
            false, false, PageReply::Came);
    }

    void rule()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, page);
        QFETCH(bool, later);
        QFETCH(bool, emptyFirstIsNoRows);
        QFETCH(PageReply::Kind, kind);
        PageReply::Asked asked;
        asked.page = page;
        asked.pageSize = 20;
        asked.later = later;
        asked.emptyFirstIsNoRows = emptyFirstIsNoRows;
        const PageReply judged = PageReply::judge(GatewayReply::read(body), asked);
        QCOMPARE(judged.kind, kind);
        QCOMPARE(judged.came(), kind == PageReply::Came);
        if (kind == PageReply::Refused)
            QCOMPARE(judged.errorMessage, GatewayReply::read(body).errorMessage);
    }

    // Each list × each shape: the same page comes, or does not, in every
    // list (物流监控's pages say no total: a last page short of one cannot
    // be told there).
    void everyList_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("came");
        const QList<QPair<const char *, Shape>> shapes{{"whole", Shape::Whole},
                                                       {"obj {}", Shape::ObjEmpty},
                                                       {"without its list", Shape::ListMissing},
                                                       {"list null", Shape::ListNull},
                                                       {"list an object", Shape::ListAnObject},
                                                       {"no rows", Shape::NoRows},
                                                       {"a row short", Shape::RowShort},
                                                       {"last page whole", Shape::LastWhole},
                                                       {"last page a row short", Shape::LastRowShort}};
        const QList<const char *> lists{"运单抓取", "物流监控", "打印发货"};
        for (int l = 0; l < lists.size(); ++l)
            for (const auto &shape : shapes) {
                bool came = shape.second == Shape::Whole || shape.second == Shape::LastWhole;
                if (l == 1 && shape.second == Shape::LastRowShort)
                    came = true;
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                    QString::fromUtf8(lists.at(l)), QString::fromUtf8(shape.first))))
                    << l << int(shape.second) << came;
            }
    }

    void everyList()
    {
        QFETCH(int, list);
        QFETCH(int, shape);
        QFETCH(bool, came);
        const QList<ListReading> readings{grabTakes, monitorTakes, deliveryTakes};
        QCOMPARE(readings.at(list)(Shape(shape)), came);
    }
};

QTEST_MAIN(TestPageReplies)
#include "tst_pagereplies.moc"
