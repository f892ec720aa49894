// 数据审核's 查询 over two pages and 搜索 of more than 50 numbers (three
// replies), against the sandbox gateway, with a disk (DiskBudget) that has
// room for the first page's records but not for the whole list, with the
// later page refused by the gateway, with a page whose connection closes
// without a reply, or with a page never answered (the first, the later one,
// the search's second reply), answered with HTTP 500, with an empty "obj",
// without its list or with fewer records than it says (a page that did not
// come, as every list reads it). The list is stored whole or not at all: the
// records in the file and those shown stay as they were, a 称重失败 row of
// the later page too, and the box says why (that the list was not
// refreshed, for a page that never came). With room, the same button
// stores the gateway's whole list once.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

#include <atomic>
#include <memory>

#include "ChinaNoon.h"
#include "DiskBudget.h"
#include "WaitBounds.h"
#include "support/WeighingFixture.h"

#include "communication/HttpThread.h"
#include "communication/ListPage.h"
#include "database/DatabaseOperator.h"
#include "monitor/MonitorSearchWidget.h"
#include "platform/DialogAnswers.h"
#include "tool/WeighingLogic.h"
#include "tool/WeighingReview.h"
#include "tool/WeighingTables.h"

using namespace WeighingTest;

namespace {

const QString kQuery = QStringLiteral("/kx_nqp_toolbox/weightService/f20");
// The records of the first page (or the first search reply) are small;
// those after it carry a long reason each, so that the whole list needs far
// more room than its first page.
constexpr int kFirstQueryPage = 100;
constexpr int kFirstSearchReply = 50;
constexpr int kLater = 60;
// The local records: a success on the first page and a 称重失败 one on the
// later page, both with other values than the gateway's.
constexpr int kSucceeded = 1;
constexpr int kFailed = kFirstQueryPage + 20;
// The page's request time-out: a page held back ends there, and the pages
// answered come well within it on a busy machine.
constexpr int kTimeoutMs = 3000;

QString waybill(int i)
{
    return QStringLiteral("KX%1").arg(i, 10, 10, QLatin1Char('0'));
}

QJsonObject gatewayRecord(int i, qint64 ms)
{
    const bool later = i > kFirstQueryPage;
    return QJsonObject{
        {"seqId", QString::number(70000 + i)},
        {"opResult", later ? 0 : 1},
        {"opRemark", later ? QStringLiteral("收派员工号与原寄件网点不一致，请核对后重新提交。").repeated(100)
                           : QStringLiteral("0000")},
        {"waybillNo", waybill(i)},
        {"allChildWbNo", QString()},
        {"custCode", QStringLiteral("7559876543")},
        {"sourceZoneCode", QStringLiteral("755B")},
        {"employee", QStringLiteral("07654321")},
        {"actualWeight", QStringLiteral("2.5")},
        {"volumnWeight", QString()},
        {"payMethod", QStringLiteral("1")},
        {"expressType", QStringLiteral("1")},
        {"parcelQuantity", 1},
        {"isVolumnWeight", 0},
        {"weightType", 2},
        {"cargoLength", 0},
        {"cargoWidth", 0},
        {"cargoHeight", 0},
        {"cargoVolume", 0},
        {"inputOpDate", double(ms)},
        {"clientOpDate", double(ms)},
        {"opDate", double(ms)}};
}

} // namespace

class WeighingListPagesTest : public QObject
{
    Q_OBJECT

    // How the failing request fails: the disk, a refusal, a connection
    // closed, never answered, HTTP 500, or accepted with an empty "obj", with
    // an "obj" that has no list, or with fewer records than it says.
    enum Refusal { FullDisk, GatewayRefused, Lost, NeverAnswered, Http500, EmptyObj, NoList, Short };

    std::unique_ptr<WeighingFixture> m_f;

    DatabaseOperator *db() { return m_f->database(); }

    void checkpoint()
    {
        QSqlQuery q(db()->userDatabase());
        QVERIFY(q.exec(QStringLiteral("pragma wal_checkpoint(truncate)")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    // The two local records, and nothing else.
    void localRecords()
    {
        QVERIFY(db()->exec(QStringLiteral("delete from tb_weight_data_review")));
        const QString weighed =
            Clock::now().addSecs(-1800).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QVERIFY(m_f->addRecord(waybill(kSucceeded), QStringLiteral("1"), weighed));
        QVERIFY(m_f->addRecord(waybill(kFailed), QStringLiteral("0"), weighed));
        QVERIFY(db()->exec(QStringLiteral("update tb_weight_data_review set operation_msg = ? "
                                          "where waybill_no = ?"),
                           {QStringLiteral("运单号不存在"), waybill(kFailed)}));
    }

    // The waybills the page's list shows.
    static QStringList shown(QKXDataReview *page)
    {
        QStringList out;
        const QAbstractItemModel *model = page->model();
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString text = model->index(r, c).data().toString();
                if (text.startsWith(QLatin1String("KX")))
                    out << text;
            }
        out.sort();
        return out;
    }

private slots:
    void initTestCase() { DiskBudget::install(); } // before any file opens

    void init()
    {
        m_f.reset(new WeighingFixture);
        QVERIFY(m_f->isValid());
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
    }

    void cleanup()
    {
        DiskBudget::lift();
        DialogAnswers::clear();
        m_f.reset();
    }

    void laterPageRefused_data()
    {
        QTest::addColumn<bool>("search");
        QTest::addColumn<int>("refusal");
        // The list request that fails: the second (the later page, the
        // search's second reply) unless told.
        QTest::addColumn<int>("failing");
        QTest::newRow("查询, full disk") << false << int(FullDisk) << 0;
        QTest::newRow("搜索, full disk") << true << int(FullDisk) << 0;
        QTest::newRow("查询, page refused") << false << int(GatewayRefused) << 2;
        QTest::newRow("搜索, reply refused") << true << int(GatewayRefused) << 2;
        QTest::newRow("查询, page lost") << false << int(Lost) << 2;
        QTest::newRow("搜索, first reply lost") << true << int(Lost) << 1;
        QTest::newRow("查询, first page never answered") << false << int(NeverAnswered) << 1;
        QTest::newRow("查询, later page never answered") << false << int(NeverAnswered) << 2;
        QTest::newRow("搜索, second reply never answered") << true << int(NeverAnswered) << 2;
        QTest::newRow("查询, later page HTTP 500") << false << int(Http500) << 2;
        QTest::newRow("搜索, second reply HTTP 500") << true << int(Http500) << 2;
        QTest::newRow("查询, later page obj {}") << false << int(EmptyObj) << 2;
        QTest::newRow("搜索, second reply obj {}") << true << int(EmptyObj) << 2;
        QTest::newRow("搜索, first reply obj {}") << true << int(EmptyObj) << 1;
        QTest::newRow("查询, later page without its list") << false << int(NoList) << 2;
        QTest::newRow("搜索, second reply without its list") << true << int(NoList) << 2;
        QTest::newRow("查询, first page short") << false << int(Short) << 1;
        QTest::newRow("搜索, second reply short") << true << int(Short) << 2;
    }

    void laterPageRefused()
    {
        QFETCH(bool, search);
        QFETCH(int, refusal);
        QFETCH(int, failing);
        ChinaNoonScope noon;
        const qint64 weighed = Clock::now().addSecs(-3600).toMSecsSinceEpoch();
        // 查询: the pages 1..100 and 101..160; 搜索: the numbers 1..50 and
        // 101..160, asked 50 at a time (1..50, 101..150, 151..160).
        QJsonArray records;
        QStringList numbers;
        for (int i = 1; i <= kFirstQueryPage + kLater; ++i) {
            records.append(gatewayRecord(i, weighed));
            if (i <= kFirstSearchReply || i > kFirstQueryPage)
                numbers << waybill(i);
        }
        QJsonObject account = m_f->account();
        account["weighings"] = records;
        m_f->setAccount(account);
        const int firstCount = search ? kFirstSearchReply : kFirstQueryPage;
        const int wholeCount = firstCount + kLater;
        // The failing request of a list (counted from the first while
        // refuse is set) refused, or held past the page's time-out, or its
        // connection closed.
        const auto refuse = std::make_shared<std::atomic<bool>>(false);
        const auto listRequests = std::make_shared<std::atomic<int>>(0);
        QVERIFY(m_f->gateway().wrapRoute(
            "POST", kQuery + "/{page}/{size}", [=](SandboxGateway::Handler inner) {
                return [=](const SandboxRequest &request, SandboxGateway &gateway) {
                    if (!*refuse || ++*listRequests != failing)
                        return inner(request, gateway);
                    if (refusal == GatewayRefused)
                        return SandboxResponse::fail("0999", QStringLiteral("系统繁忙"));
                    if (refusal == Http500)
                        return SandboxResponse::fail("0500", QStringLiteral("服务器内部错误"), 500);
                    if (refusal == EmptyObj)
                        return SandboxResponse::ok(QJsonObject());
                    if (refusal == NoList || refusal == Short) {
                        // The route's reply with its list taken out, or
                        // with its last record left out.
                        SandboxResponse answer = inner(request, gateway);
                        QJsonObject envelope = QJsonDocument::fromJson(answer.body).object();
                        QJsonObject obj = envelope.value("obj").toObject();
                        QJsonArray lists = obj.value("lists").toArray();
                        lists.removeLast();
                        if (refusal == NoList)
                            obj.remove("lists");
                        else
                            obj["lists"] = lists;
                        envelope["obj"] = obj;
                        answer.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
                        return answer;
                    }
                    // Taken up after the route answered: this very request.
                    gateway.setFault(request.path,
                                     (refusal == Lost ? SandboxFault::dropConnection()
                                                      : SandboxFault::delay(WaitBounds::kHeldBackMs))
                                         .times(1));
                    return inner(request, gateway);
                };
            }));

        QKXDataReview page(db());
        page.resize(1400, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(!page.runOnItsWay());
        // A page held back ends at the time-out, well before it is answered.
        page.requestThread()->setTimeout(kTimeoutMs);

        // What the first page's records take when they replace the local
        // ones, measured with the same write.
        localRecords();
        checkpoint();
        constexpr qint64 kPlenty = qint64(1) << 30;
        DiskBudget::limitTo(kPlenty);
        QJsonArray firstPage;
        for (int i = 0; i < firstCount; ++i)
            firstPage.append(records.at(i));
        QVERIFY(Weighing::storeFetchedRecords(db(), firstPage, true));
        const qint64 firstBytes = kPlenty - DiskBudget::freeBytes();
        DiskBudget::lift();
        QCOMPARE(m_f->count("tb_weight_data_review"), firstCount);
        localRecords();
        page.refreshList();
        const QString columns =
            QStringLiteral("waybill_no,submit_status,customer_code,actual_weight,operation_msg");
        const QStringList before = m_f->records(columns);
        QCOMPARE(before.size(), 2);
        QCOMPARE(shown(&page), (QStringList{waybill(kSucceeded), waybill(kFailed)}));

        const auto list = [&] {
            DialogAnswers::clear();
            answerBoxes(1, 0);
            if (search) {
                page.searchBox()->lineEdit()->setText(numbers.join(QLatin1Char(',')));
                QTest::mouseClick(page.searchBox()->searchButton(), Qt::LeftButton);
            } else {
                QTest::mouseClick(child<QPushButton>(&page, "queryButton"), Qt::LeftButton);
            }
            QTRY_VERIFY_WITH_TIMEOUT(!page.runOnItsWay(), 30000);
            QTRY_VERIFY(!page.isBusy());
        };
        const auto asked = [&] {
            return search ? QList<int>{m_f->gateway().requestCount(kQuery + "/1/50")}
                          : QList<int>{m_f->gateway().requestCount(kQuery + "/1/100"),
                                       m_f->gateway().requestCount(kQuery + "/2/100")};
        };

        // Room for the first page alone, the later page refused by the
        // gateway, or a page without an answer: nothing of the list is
        // stored.
        const int refusedBefore = DiskBudget::refusedWrites();
        if (refusal == FullDisk) {
            checkpoint();
            DiskBudget::limitTo(firstBytes + 16 * 1024);
        } else {
            *refuse = true;
        }
        list();
        if (refusal == FullDisk) {
            QVERIFY(DiskBudget::refusedWrites() > refusedBefore);
            QCOMPARE(asked(), search ? QList<int>{3} : (QList<int>{1, 1}));
            QCOMPARE(shownBoxes(),
                     QStringList{QStringLiteral("提示|服务器的称重记录没能保存到本机，列表仍是本机原有的记录。\n")
                                 + DatabaseOperator::diskFullText()
                                 + QStringLiteral("\n本机可以写入后，再次查询或搜索，服务器上的记录会保存到本机。")});
        } else if (refusal == GatewayRefused || refusal == Http500) {
            QCOMPARE(listRequests->load(), search ? 3 : 2);
            if (refusal == GatewayRefused)
                QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|系统繁忙\n") + listNotRefreshedText()});
            else
                QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|") + listNotRefreshedText()});
        } else {
            // A 查询 asks for no page after one that did not come; a search
            // sends its other requests.
            QCOMPARE(asked(), search ? QList<int>{3} : (QList<int>{1, failing == 1 ? 0 : 1}));
            QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|") + listNotRefreshedText()});
        }
        QCOMPARE(m_f->records(columns), before);
        QCOMPARE(shown(&page), (QStringList{waybill(kSucceeded), waybill(kFailed)}));

        // With room: the whole list stored once, in place of the local rows.
        DiskBudget::lift();
        *refuse = false;
        m_f->gateway().clearFaults();
        const QList<int> askedBefore = asked();
        list();
        QCOMPARE(shownBoxes(), QStringList());
        QList<int> askedAgain = asked();
        for (int i = 0; i < askedAgain.size(); ++i)
            askedAgain[i] -= askedBefore.at(i);
        QCOMPARE(askedAgain, search ? QList<int>{3} : (QList<int>{1, 1}));
        const QStringList after = m_f->records(QStringLiteral("waybill_no,submit_status,customer_code"));
        QCOMPARE(after.size(), wholeCount);
        QStringList expected;
        for (int i = 1; i <= kFirstQueryPage + kLater; ++i)
            if (!search || i <= kFirstSearchReply || i > kFirstQueryPage)
                expected << waybill(i) + (i > kFirstQueryPage ? "|0" : "|1") + "|7559876543";
        QCOMPARE(after, expected);
    }
};

QTEST_MAIN(WeighingListPagesTest)
#include "tst_weighinglistpages.moc"
