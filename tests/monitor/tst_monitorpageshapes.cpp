// The monitoring page's date query against the sandbox gateway over HTTPS,
// with a later page broken in every shape a gateway sends.
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include "CatalogueScope.h"
#include "ReplyRewriter.h"
#include "TestSupport.h"
#include "WaitBounds.h"
#include "support/MonitorFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/PageJumper.h"
#include "communication/HttpCommObject.h"
#include "monitor/MonitorRequests.h"
#include "monitor/MonitorResultViewer.h"
#include "monitor/MonitorSearchWidget.h"
#include "monitor/MonitorWidget.h"
#include "platform/DialogAnswers.h"

namespace {

constexpr int kWait = 20000;

} // namespace

class TestMonitorPageShapes : public QObject
{
    Q_OBJECT

private slots:
    void laterPageShapes_data();
    void laterPageShapes();
};

// Page 2 of the sandbox's 30-day query (3,000 records, pages of 1,000) in
// every shape a later reply comes in. A page that did not come (an empty
// "obj" or "f00Bos", no list, a refusal, HTTP 500, a closed connection) is
// asked again, then the query ends: page 1's records stay, each once, and
// the box says the list is not whole. A short page keeps what came and says
// the same; a reply never answered once is asked again and the list is
// whole, each record once, without a box.
void TestMonitorPageShapes::laterPageShapes_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("language");
    QTest::addColumn<QList<int>>("asked"); // requests of pages 1 to 4
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("box"); // the one box shown; empty: none
    const int zh = GlobalData::Language_SimplifiedChinese;
    const QList<int> retried{1, 1 + MonitorRequests::kPageRetries, 0, 0};
    const QString incomplete = QStringLiteral("部分运单数据未能获取，列表不完整，请稍后重新查询！");
    QTest::newRow("obj empty") << "obj empty" << zh << retried << 1000 << incomplete;
    QTest::newRow("obj empty, English")
        << "obj empty" << int(GlobalData::Language_English) << retried << 1000
        << QStringLiteral(
               "Some waybills could not be fetched; the list is incomplete. Please query again later!");
    QTest::newRow("f00Bos empty") << "f00Bos empty" << zh << retried << 1000 << incomplete;
    QTest::newRow("no list") << "no list" << zh << retried << 1000 << incomplete;
    QTest::newRow("short") << "short" << zh << QList<int>{1, 1, 0, 0} << 1600 << incomplete;
    QTest::newRow("refused") << "refused" << zh << retried << 1000 << incomplete;
    QTest::newRow("HTTP 500") << "500" << zh << retried << 1000 << incomplete;
    QTest::newRow("lost") << "lost" << zh << retried << 1000 << incomplete;
    QTest::newRow("never answered once")
        << "held" << zh << QList<int>{1, 2, 1, 0} << 3000 << QString();
}

void TestMonitorPageShapes::laterPageShapes()
{
    QFETCH(QString, shape);
    QFETCH(int, language);
    QFETCH(QList<int>, asked);
    QFETCH(int, rows);
    QFETCH(QString, box);
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorRequests::setRetryPauseMs(20);
    DialogAnswers::clear();
    const QString path = MonitorFixture::queryPath(2);
    const auto editF00Bos = [](std::function<void(QJsonObject &)> edit) {
        return SandboxFault::rewritten([edit](QJsonObject &reply) {
            QJsonObject obj = reply.value("obj").toObject();
            QJsonObject f00Bos = obj.value("f00Bos").toObject();
            edit(f00Bos);
            obj.insert("f00Bos", f00Bos);
            reply.insert("obj", obj);
        });
    };
    if (shape == "obj empty")
        fx.gateway().setFault(path, SandboxFault::rewritten([](QJsonObject &reply) {
                                  reply.insert("obj", QJsonObject());
                              }));
    else if (shape == "f00Bos empty")
        fx.gateway().setFault(path, editF00Bos([](QJsonObject &f00Bos) { f00Bos = QJsonObject(); }));
    else if (shape == "no list")
        fx.gateway().setFault(path, editF00Bos([](QJsonObject &f00Bos) { f00Bos.remove("lists"); }));
    else if (shape == "short")
        fx.gateway().setFault(path, editF00Bos([](QJsonObject &f00Bos) {
                                  QJsonArray lists = f00Bos.value("lists").toArray();
                                  while (lists.size() > 600)
                                      lists.removeLast();
                                  f00Bos.insert("lists", lists);
                              }));
    else if (shape == "refused")
        fx.gateway().setFault(path, SandboxFault::failure("E500", QStringLiteral("系统繁忙")));
    else if (shape == "500")
        fx.gateway().setFault(path, SandboxFault::httpStatus(500));
    else if (shape == "lost")
        fx.gateway().setFault(path, SandboxFault::dropConnection());
    else if (shape == "held")
        fx.gateway().setFault(path, SandboxFault::delay(WaitBounds::kHeldBackMs).times(1));
    MonitorWidget page(fx.db());
    // Held only where the gateway holds a reply back: a time-out the
    // answered pages of 1,000 records come well within on a loaded machine
    // (under the sanitizers too), far below the reply held back.
    const int heldTimeoutMs = 10000;
    if (shape == "held")
        page.queryComm()->setTimeout(heldTimeoutMs);
    DialogAnswers::queueMessageBox(0);
    page.slotDeliverDaySelected(30);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait + heldTimeoutMs);
    if (!box.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWait);
    MonitorRequests::setRetryPauseMs(0);
    QList<int> requests;
    for (int p = 1; p <= 4; ++p)
        requests << fx.gateway().requestCount(MonitorFixture::queryPath(p));
    QCOMPARE(requests, asked);
    QCOMPARE(fx.rowCount(), rows);
    QCOMPARE(fx.column("select count(distinct waybill_no) from logistics_monitor"),
             QStringList{QString::number(rows)});
    QCOMPARE(page.resultViewer()->pager()->totalPages(), uint((rows + 49) / 50));
    QCOMPARE(DialogAnswers::shownTexts(), box.isEmpty() ? QStringList() : QStringList{box});
    QVERIFY(page.searchBox()->searchButton()->isEnabled());
}

NQP_TEST_MAIN(TestMonitorPageShapes)
#include "tst_monitorpageshapes.moc"
