// Change records against the sandbox gateway over HTTPS: the page's
// three-day download chain, the change-record window's time range, number
// search, ticks, cancellation and export, and the parser's masks.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include "TestSupport.h"
#include "support/ActionsSupport.h"
#include "support/MonitorFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/PageJumper.h"
#include "communication/HttpCommObject.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "monitor/MonitorActions.h"
#include "monitor/MonitorResultViewer.h"
#include "monitor/MonitorWidget.h"
#include "monitor/QKXChangeLogWidget.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "platform/ModalHooks.h"

using namespace ActionsSupport;

namespace {

// Runs change records from a sandbox gateway through the client: the page downloads them in pages
// of 20 into a local table, and the window shows, searches, ticks, cancels and exports what that
// table holds. A typical test seeds the gateway, sets a fault if it needs one, starts an action by
// click or slot, and waits for changeLogOpened or requestEnded. Then it compares request counts,
// request bodies, stored rows and the texts told to the clerk. Answers to message boxes and file
// dialogs are queued before the step that opens them. The business types and masking digits are
// global, so tests set them afresh or put them back.
constexpr int kWait = 20000;

// The path carries the page number, counted from 1, and the page size 20; 45 records are therefore
// asked for as pagePath(1), pagePath(2) and pagePath(3).
QString pagePath(int page)
{
    return basePath(QStringLiteral("/f220/%1/20").arg(page));
}

// The condition is pasted into the statement as it stands, so it must be valid SQL. A query that
// yields no row gives -1, which no test can mistake for an empty table.
int storedCount(MonitorFixture &fx, const QString &condition = QStringLiteral("1 = 1"))
{
    const QStringList n = fx.column(
        QStringLiteral("select count(*) from order_waybill_change_recode where ") + condition);
    return n.isEmpty() ? -1 : n.first().toInt();
}

// The minute does two jobs. It becomes the creation time, so a higher minute is a newer record,
// and its parity picks the service code: record("KXA", "30", 1) is from 10:01:00 and has code 2,
// shown as 退回, while an even minute gives code 1, shown as 转寄. It must stay within 0 to 59 to form
// a time.
ChangeLogRecord record(const QString &number, const QString &status, int minute)
{
    ChangeLogRecord r;
    r.waybillNo = number;
    r.expressType = QStringLiteral("1");
    r.serviceCode = minute % 2 ? QStringLiteral("2") : QStringLiteral("1");
    r.sourceReContact = QStringLiteral("吴佳怡");
    r.sourceReTel = QStringLiteral("13800001111");
    r.sourceReAddress = QStringLiteral("深圳市示范路10号");
    r.newReContact = QStringLiteral("何静");
    r.newReTel = QStringLiteral("13900002222");
    r.newReAddress = QStringLiteral("广州市天河区体育西路8号");
    r.standardAddress = QStringLiteral("广东省广州市天河区体育西路8号");
    r.fee = 12.5;
    r.dealStatus = status;
    r.createTime = QStringLiteral("2026-12-12 10:%1:00").arg(minute, 2, 10, QLatin1Char('0'));
    r.updateTime = r.createTime;
    r.cusId = QStringLiteral("0755A10086");
    return r;
}

// The rows come out in ascending order, so the tests can compare the result with a plain list such
// as {0, 2}.
QList<int> tickedRows(QKXChangeLogWidget &w)
{
    QList<int> rows;
    for (int r = 0; r < w.model()->rowCount(); ++r)
        if (w.model()->isChecked(r))
            rows << r;
    return rows;
}

// A real mouse click on the cell of column 0, so that the tick takes the same way as the clerk's.
// visualRect() is in viewport coordinates, which is why the viewport gets the click; the window
// must be shown and laid out first, or the rectangle has no place to click.
void clickTick(QKXChangeLogWidget &w, int row)
{
    const QRect cell = w.view()->visualRect(w.model()->index(row, 0));
    QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once for
// each row. Tests that talk to the gateway build their own MonitorFixture, so their request counts
// start from zero.
class TestChangeRecords : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void masks_data();
    void masks();
    void receiverMaskedAsOnMonitorPage_data();
    void receiverMaskedAsOnMonitorPage();
    void times_data();
    void times();
    void pageChainOpensWindowOnce();
    void numberShapes_data();
    void numberShapes();
    void fewPagesOpenAtOnce_data();
    void fewPagesOpenAtOnce();
    void failedPageOpensNothing();
    void laterActionSupersedesChain();
    void earlierCheckReplyDropped();
    void emptySearchDownloadsRange();
    void pageCountFromAnyPage();
    void splitNumbers_data();
    void splitNumbers();
    void tooManyNumbersRefused();
    void searchFetchesEveryPage();
    void ticks();
    void refusedTicksTold();
    void cancelThenDownloadAgain();
    void cancelUnanswered_data();
    void cancelUnanswered();
    void cancelActsAfterTimeOut();
    void cancelRefusedShowsWhatIsHeld();
    void cancelUnansweredRecordsUnread();
    void cancelOfASearchedOlderChange();
    void dealStatusTexts_data();
    void dealStatusTexts();
    void exportReadBack();
};

void TestChangeRecords::init()
{
    // QtTest calls init() before every test and every data row, so a changed map cannot leak from
    // one to the next. Type 1 is the one record() uses, which is why the tables below show 标准快递.
    QMutexLocker lock(&businessTypesMutex);
    orderBusinessTypes = {{1, QStringLiteral("标准快递")}, {2, QStringLiteral("经济快递")}};
}

// ---- parser ----

void TestChangeRecords::masks_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QStringList>("expected"); // the six receiver texts
    const QString addr = QStringLiteral("***省***市***区***街***号");
    QTest::newRow("none") << "" << QStringList{"吴佳怡", "13800001111", "深圳市示范路10号",
                                               "何静",   "13900002222", "广州市天河区体育西路8号"};
    // The expected texts equal those of the row with "5" alone, so the 2 changes none of the six.
    // The masks are fixed texts and differ in length: eleven stars for the former phone, ten for
    // the new one.
    QTest::newRow("phones") << "25"
                            << QStringList{"吴佳怡", "***********", "深圳市示范路10号",
                                           "何静",   "**********",  "广州市天河区体育西路8号"};
    QTest::newRow("all") << "612345"
                         << QStringList{"***", "***********", addr, "***", "**********", addr};
    // The digits of the receiver mask the former receiver as well: the
    // monitoring page masks that same receiver by them.
    QTest::newRow("receiver digits")
        << "4,6" << QStringList{"***", "13800001111", addr, "***", "13900002222", addr};
    QTest::newRow("receiver phone") << "5"
                                    << QStringList{"吴佳怡", "***********", "深圳市示范路10号",
                                                   "何静",   "**********",  "广州市天河区体育西路8号"};
}

void TestChangeRecords::masks()
{
    QFETCH(QString, digits);
    QFETCH(QStringList, expected);
    GlobalData::instance()->setChildEncrypt(digits);
    const QJsonArray lists{QJsonObject{{"waybillNo", "KX5100000000000"},
                                       {"sourceReContact", "吴佳怡"},
                                       {"sourceReTel", "13800001111"},
                                       {"sourceReAddress", "深圳市示范路10号"},
                                       {"newReContact", "何静"},
                                       {"newReTel", "13900002222"},
                                       {"newReAddress", "广州市天河区体育西路8号"},
                                       {"fee", 12.5},
                                       {"dealStatus", "30"}}};
    QList<ChangeLogRecord> out;
    MonitorActions::parseChangeRecords(lists, out);
    // The digits are cleared before the first comparison, because a failing QCOMPARE leaves the
    // test at once and would keep the masking on for the tests that follow. The comparisons still
    // see masked texts, so the masks are put in while parsing and not when the record is shown.
    GlobalData::instance()->setChildEncrypt(QString());
    QCOMPARE(out.size(), 1);
    const ChangeLogRecord &r = out.first();
    // The outer parentheses keep the commas of the list from being taken as separate macro
    // arguments.
    QCOMPARE((QStringList{r.sourceReContact, r.sourceReTel, r.sourceReAddress, r.newReContact,
                          r.newReTel, r.newReAddress}),
             expected);
    QCOMPARE(r.fee, 12.5);
    QCOMPARE(r.dealStatus, QStringLiteral("30"));
}

// An account that may not see the receiver's name (phone, address) sees it
// masked on the monitoring page, and so in the change records of the same
// waybills: in the table and in the export.
void TestChangeRecords::receiverMaskedAsOnMonitorPage_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("pageColumn");   // the monitoring page's result table
    QTest::addColumn<int>("recordColumn"); // the change-record table
    QTest::addColumn<int>("exportColumn"); // the change-record workbook
    QTest::addColumn<QString>("mask");
    // The same receiver sits in different columns of the three tables: the name is column 7 on the
    // page, 11 in the change-record window and 9 in the workbook. In the workbook 9 to 11 are the
    // former receiver; 6 to 8 are the new one.
    QTest::newRow("name") << "4" << 7 << 11 << 9 << "***";
    QTest::newRow("phone") << "5" << 8 << 12 << 10 << "***********";
    QTest::newRow("address") << "6" << 10 << 13 << 11 << "***省***市***区***街***号";
}

void TestChangeRecords::receiverMaskedAsOnMonitorPage()
{
    QFETCH(QString, digits);
    QFETCH(int, pageColumn);
    QFETCH(int, recordColumn);
    QFETCH(int, exportColumn);
    QFETCH(QString, mask);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    // The destructor clears the global digits on every way out of the test, including the early
    // return of a failed check. The digits have to stay set through the search, the download and
    // the export, so they cannot be cleared after one call as in masks().
    struct Masking
    {
        explicit Masking(const QString &d) { GlobalData::instance()->setChildEncrypt(d); }
        ~Masking() { GlobalData::instance()->setChildEncrypt(QString()); }
    } masking(digits);
    sandboxSeedChangeRecords(fx.gateway(), 3);
    QStringList numbers;
    // The numbers are read from the gateway's own state, so the page searches for exactly the
    // waybills that have change records.
    for (const QJsonValue &c :
         fx.gateway().state(QStringLiteral("monitorActions")).value("changes").toArray())
        numbers << c.toObject().value("waybillNo").toString();
    // Without this check an empty list would go on to a search that proves nothing about masking.
    QCOMPARE(numbers.size(), 3);

    // The monitoring page lists the waybills with the receiver masked.
    MonitorWidget page(fx.db());
    QSignalSpy finished(&page, &MonitorWidget::searchFinished);
    page.slotStartSearch(numbers);
    QVERIFY(finished.wait(kWait));
    QKXMonitorResultModel *listed = page.resultViewer()->model();
    QCOMPARE(listed->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(listed->index(row, pageColumn).data().toString(), mask);

    // Their change records show the former receiver, that same receiver,
    // masked alike.
    QPointer<QWidget> window;
    // Connected before the click, so the signal cannot be missed. The QPointer turns null when the
    // window is deleted, which a plain pointer would not tell.
    connect(&page, &MonitorWidget::changeLogOpened, [&](QWidget *w) { window = w; });
    QTest::mouseClick(page.changeLogButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window, kWait);
    auto *dialog = qobject_cast<QKXChangeLogWidget *>(window.data());
    QVERIFY(dialog);
    QCOMPARE(dialog->model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(dialog->model()->index(row, recordColumn).data().toString(), mask);
        // Column 2 holds the waybill number. The rows need not come in the order of the search, so
        // the test asks only that each number is among those searched for.
        QVERIFY(numbers.contains(dialog->model()->index(row, 2).data().toString()));
    }
    const QString path = fx.appDir().file(QStringLiteral("out/masked.xlsx"));
    // The export does not create folders: exportReadBack() shows it failing on a missing one. The
    // folder therefore has to exist before the name is queued.
    QVERIFY(QDir().mkpath(fx.appDir().file(QStringLiteral("out"))));
    // Both answers are queued before the click, because the click returns only when the export is
    // over: the next line already reads the box it showed, without waiting.
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog->exportButton(), Qt::LeftButton);
    QCOMPARE(DialogAnswers::shownBoxes().last().text, QStringLiteral("导出成功！"));
    const QList<QStringList> cells = readWorkbook(path);
    // One heading row and three records make four lines, so the loop below starts at 1.
    QCOMPARE(cells.size(), 4);
    for (int row = 1; row < 4; ++row)
        QCOMPARE(cells.at(row).value(exportColumn), mask);
    dialog->close();
}

void TestChangeRecords::times_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    // 2026-12-12 02:03:04 UTC is 10:03:04 in Shanghai.
    const qint64 ms = QDateTime(QDate(2026, 12, 12), QTime(2, 3, 4), Qt::UTC).toMSecsSinceEpoch();
    // The added 999 ms must be dropped and not rounded up: 02:03:04.999 UTC still reads 10:03:04.
    // A double holds a millisecond count of this size exactly.
    QTest::newRow("number") << QJsonValue(double(ms + 999)) << "2026-12-12 10:03:04";
    QTest::newRow("numeric text") << QJsonValue(QString::number(ms)) << "2026-12-12 10:03:04";
    // A text that is not a number costs the record its time only; the record itself is still
    // parsed.
    QTest::newRow("other text") << QJsonValue("yesterday") << "";
    QTest::newRow("missing") << QJsonValue() << "";
}

void TestChangeRecords::times()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QJsonObject o{{"waybillNo", "KX1"}};
    // For the null value the first object gets no createTime at all, while the second carries
    // updateTime as an explicit JSON null. The last data row so covers both a missing key and a
    // null one.
    if (!value.isNull())
        o.insert("createTime", value);
    QList<ChangeLogRecord> out;
    MonitorActions::parseChangeRecords(QJsonArray{o, QJsonObject{{"updateTime", value}}}, out);
    // The second object names no waybill and is parsed all the same, with an empty number. Leaving
    // such a record out happens between the parser and the table, as numberShapes() checks.
    QCOMPARE(out.size(), 2);
    QCOMPARE(out.at(0).createTime, text);
    QCOMPARE(out.at(1).updateTime, value.isNull() ? QString() : text);
    QCOMPARE(out.at(1).waybillNo, QString());
}

// ---- the page's download chain ----

void TestChangeRecords::numberShapes_data()
{
    QTest::addColumn<QJsonValue>("number"); // "waybillNo" of the page's first record
    QTest::addColumn<QString>("stored");    // its number in the table; empty: left out
    QTest::newRow("text") << QJsonValue("7100000001") << "7100000001";
    // 7100000001 does not fit into 32 bits, so a conversion through int, or one that writes an
    // exponent, would fail this row.
    QTest::newRow("number") << QJsonValue(7100000001.0) << "7100000001";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "";
    QTest::newRow("empty text") << QJsonValue("") << "";
    QTest::newRow("object") << QJsonValue(QJsonObject{{"no", "7100000001"}}) << "";
}

// A record names its waybill as text or as a number; one that names none is
// left out, the others stay.
void TestChangeRecords::numberShapes()
{
    QFETCH(QJsonValue, number);
    QFETCH(QString, stored);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), 3);
    // The sandbox builds its normal reply first and this function alters one field of it, so the
    // other two records and the page count stay as seeded. The value is captured by copy, so the
    // fault does not hang on the test's local variable.
    fx.gateway().setFault(pagePath(1), SandboxFault::rewritten([number](QJsonObject &reply) {
                              QJsonObject obj = reply.value("obj").toObject();
                              QJsonArray lists = obj.value("lists").toArray();
                              QJsonObject first = lists.at(0).toObject();
                              first["waybillNo"] = number;
                              // QJsonObject and QJsonArray hand out copies, so the change has to
                              // be put back level by level: record into list, list into obj, obj
                              // into reply. With one step left out the gateway would send the old
                              // number.
                              lists[0] = first;
                              obj["lists"] = lists;
                              reply["obj"] = obj;
                          }));
    MonitorWidget page(fx.db());
    bool opened = false;
    connect(&page, &MonitorWidget::changeLogOpened, [&](QWidget *w) {
        opened = true;
        // Only the opening matters here, so the window is closed as soon as it is announced.
        w->close();
    });
    QTest::mouseClick(page.changeLogButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(opened, kWait);
    // Three records are seeded; a first record without a usable number leaves two.
    QCOMPARE(storedCount(fx), stored.isEmpty() ? 2 : 3);
    QCOMPARE(storedCount(fx, "ifnull(waybill_no, '') = ''"), 0);
    if (!stored.isEmpty())
        QCOMPARE(storedCount(fx, "waybill_no = '" + stored + "'"), 1);
}

void TestChangeRecords::pageChainOpensWindowOnce()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    // 45 records are pages of 20, 20 and 5, so the chain has to ask for three pages and no fourth.
    sandboxSeedChangeRecords(fx.gateway(), 45);
    // Records of an earlier download are replaced.
    QVERIFY(fx.db()->insertChangeRecords({record("KX9", "10", 1)}));
    MonitorWidget page(fx.db());
    // Both lists are filled inside the signal, so they hold the state at the moment the window
    // opens: page 3 already asked for and all 45 records stored. Their length is also the number
    // of openings.
    QList<int> page3AtOpen;
    QList<int> storedAtOpen;
    QPointer<QWidget> window;
    connect(&page, &MonitorWidget::changeLogOpened, [&](QWidget *w) {
        page3AtOpen << fx.gateway().requestCount(pagePath(3));
        storedAtOpen << storedCount(fx);
        window = w;
    });
    QTest::mouseClick(page.changeLogButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page3AtOpen.size(), 1, kWait);
    // Gives a second opening time to happen; it would add another entry and fail the comparisons
    // below.
    QTest::qWait(100);
    QCOMPARE(page3AtOpen, QList<int>{1});
    QCOMPARE(storedAtOpen, QList<int>{45});
    for (int p = 1; p <= 3; ++p)
        QCOMPARE(fx.gateway().requestCount(pagePath(p)), 1);
    QCOMPARE(fx.gateway().requestCount(pagePath(4)), 0);
    const QDate today = Clock::now().date();
    // The range runs from the start of the day three days back to the end of today. On 2026-12-12
    // it is 2026-12-09 00:00:00 to 2026-12-12 23:59:59, and each page must be asked for with the
    // same range, or the pages would not fit together.
    const QJsonObject expected{
        {"inputTimeStart", today.addDays(-3).toString("yyyy-MM-dd") + " 00:00:00"},
        {"inputTimeEnd", today.toString("yyyy-MM-dd") + " 23:59:59"}};
    for (int p = 1; p <= 3; ++p)
        QCOMPARE(bodyOf(fx.gateway().lastRequest(pagePath(p))), expected);
    QCOMPARE(storedCount(fx, "waybill_no = 'KX9'"), 0);
    auto *dialog = qobject_cast<QKXChangeLogWidget *>(window.data());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dialog->parentWidget(), &page);
    QCOMPARE(dialog->model()->rowCount(), 20);
    QCOMPARE(dialog->pager()->totalPages(), 3u);
    QCOMPARE(dialog->tipLabel()->text(),
             QStringLiteral("<p style = 'color:red'>温馨提示:默认展示三天内变更记录,"
                            "可自行选择时间段查询更多!</p>"));
    // Newest first: the first row is the gateway's newest record.
    const QJsonArray changes =
        fx.gateway().state(QStringLiteral("monitorActions")).value("changes").toArray();
    QCOMPARE(dialog->model()->index(0, 2).data().toString(),
             changes.first().toObject().value("waybillNo").toString());
    dialog->close();
    // The window is deleted through the event loop after it closes, so the pointer is polled until
    // it turns null.
    QTRY_VERIFY(!window);
}

void TestChangeRecords::fewPagesOpenAtOnce_data()
{
    QTest::addColumn<int>("records");
    // The gateway counts 0 pages here, yet the window must still open, with an empty list.
    QTest::newRow("no record, 0 pages") << 0;
    QTest::newRow("one page") << 7;
    QTest::newRow("exactly one full page") << 20;
}

void TestChangeRecords::fewPagesOpenAtOnce()
{
    QFETCH(int, records);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), records);
    QVERIFY(fx.db()->insertChangeRecords({record("KX9", "10", 1)}));
    MonitorWidget page(fx.db());
    QSignalSpy opened(&page, &MonitorWidget::changeLogOpened);
    page.slotshowchangelog();
    QVERIFY(opened.wait(kWait));
    // Called without a path, requestCount() counts requests to any path, so this also rules out a
    // needless request for page 2 when exactly 20 records fill page 1.
    QCOMPARE(fx.gateway().requestCount(), 1);
    // With 0 records the table must end up empty: the reply replaces the stored KX9 even when it
    // brings nothing in its place.
    QCOMPARE(storedCount(fx), records);
    auto *dialog = qobject_cast<QKXChangeLogWidget *>(opened.first().first().value<QWidget *>());
    QCOMPARE(dialog->model()->rowCount(), qMin(records, 20));
    QCOMPARE(dialog->pager()->totalPages(), 1u); // the pager shows one page at least
    dialog->close();
}

void TestChangeRecords::failedPageOpensNothing()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), 45);
    // Page 1 still arrives and is stored; the chain breaks on page 2, so neither page 3 nor the
    // window may follow.
    fx.gateway().setFault(pagePath(2), SandboxFault::dropConnection());
    MonitorWidget page(fx.db());
    QSignalSpy opened(&page, &MonitorWidget::changeLogOpened);
    DialogAnswers::queueMessageBox(0);
    page.slotshowchangelog();
    QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWait);
    QCOMPARE(DialogAnswers::shownBoxes().first().title, QStringLiteral("错误"));
    QCOMPARE(DialogAnswers::shownBoxes().first().text,
             QStringLiteral("连接失败或者网络异常，请检查网络后重试！"));
    // Leaves time for a late request or window, so that the zero counts below mean more than
    // having looked too early.
    QTest::qWait(100);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(storedCount(fx), 20); // page 1 stays
    QCOMPARE(fx.gateway().requestCount(pagePath(3)), 0);
}

void TestChangeRecords::laterActionSupersedesChain()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), 5);
    QVERIFY(fx.db()->insertChangeRecords({record("KX9", "10", 1)}));
    QVERIFY(fx.db()->insertMonitorRecords({sandboxRow(0, 1, QStringLiteral("运输中"))}));
    QVERIFY(tick(fx.db(), MonitorFixture::sandboxNumber(0)));
    // The change records come late; meanwhile the clerk asks to forward.
    fx.gateway().setFault(pagePath(1), SandboxFault::delay(400));
    MonitorWidget page(fx.db());
    QSignalSpy logs(&page, &MonitorWidget::changeLogOpened);
    QSignalSpy entries(&page, &MonitorWidget::infoWriteOpened);
    page.slotshowchangelog();
    // Waits until the request has reached the gateway. Only then is the forward action started, so
    // it really overtakes a download that is under way.
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(pagePath(1)), 1, kWait);
    page.slotforward();
    QVERIFY(entries.wait(kWait));
    // The reply is held back 400 ms; after 700 ms it has come in, and the checks show that it was
    // ignored and not just late.
    QTest::qWait(700);
    // The late page is not read: the stored records stay, no window opens.
    QCOMPARE(logs.count(), 0);
    QCOMPARE(storedCount(fx), 1);
    QCOMPARE(storedCount(fx, "waybill_no = 'KX9'"), 1);
    entries.first().first().value<QWidget *>()->close();
}

// The reverse of laterActionSupersedesChain(): here the check sent by slotforward() is the slow
// request and the download overtakes it. The late check must not open the receiver entry on top of
// the change records.
void TestChangeRecords::earlierCheckReplyDropped()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), 5);
    QVERIFY(fx.db()->insertMonitorRecords({sandboxRow(0, 1, QStringLiteral("运输中"))}));
    QVERIFY(tick(fx.db(), MonitorFixture::sandboxNumber(0)));
    fx.gateway().setFault(basePath("/f221"), SandboxFault::delay(400));
    MonitorWidget page(fx.db());
    QSignalSpy logs(&page, &MonitorWidget::changeLogOpened);
    QSignalSpy entries(&page, &MonitorWidget::infoWriteOpened);
    page.slotforward();
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(basePath("/f221")), 1, kWait);
    page.slotshowchangelog();
    QVERIFY(logs.wait(kWait));
    // Longer than the 400 ms delay, so the answer to the check has arrived before the entries are
    // counted.
    QTest::qWait(700);
    QCOMPARE(logs.count(), 1);
    QCOMPARE(entries.count(), 0);
    QCOMPARE(storedCount(fx), 5);
    logs.first().first().value<QWidget *>()->close();
}

// ---- the window ----

void TestChangeRecords::emptySearchDownloadsRange()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), 25);
    QKXChangeLogWidget dialog(fx.db());
    QSignalSpy ended(&dialog, &QKXChangeLogWidget::requestEnded);
    // Blanks and line breaks hold no number, so the search counts as empty and sends the time
    // range instead of a list of waybills.
    dialog.searchEdit()->setText(QStringLiteral("  \n "));
    QTest::mouseClick(dialog.searchButton(), Qt::LeftButton);
    QVERIFY(ended.wait(kWait));
    QCOMPARE(fx.gateway().requestCount(pagePath(1)), 1);
    // 25 records need a second page, so the window follows the pages just as the monitoring page
    // does.
    QCOMPARE(fx.gateway().requestCount(pagePath(2)), 1);
    const QJsonObject body = bodyOf(fx.gateway().lastRequest(pagePath(2)));
    QVERIFY(body.value("inputTimeStart").toString().endsWith(QLatin1String(" 00:00:00")));
    QVERIFY(body.value("inputTimeEnd").toString().endsWith(QLatin1String(" 23:59:59")));
    QCOMPARE(storedCount(fx), 25);
    QCOMPARE(dialog.model()->rowCount(), 20);
    // The three buttons must all be usable again once the request has ended, or the clerk could
    // start nothing more in this window.
    for (QPushButton *b : {dialog.searchButton(), dialog.okButton(), dialog.cancelButton()})
        QVERIFY(b->isEnabled() && !b->isChecked());
}

void TestChangeRecords::pageCountFromAnyPage()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    QList<ChangeLogRecord> records;
    // The minutes run from 0 to 44, so KX44 is the newest record and KX0 the oldest.
    for (int m = 0; m < 45; ++m)
        records << record(QStringLiteral("KX%1").arg(m), "10", m);
    QVERIFY(fx.db()->insertChangeRecords(records));
    QKXChangeLogWidget dialog(fx.db());
    QCOMPARE(dialog.pager()->totalPages(), 3u);
    // The page count is set wrong on purpose, so that showPage() has to work it out again. Its
    // pages count from 0: page 2 is the third one and holds the 5 records left after 40, with KX0
    // in the last row, index 4.
    dialog.pager()->setTotalPages(1);
    dialog.showPage(2);
    QCOMPARE(dialog.model()->rowCount(), 5);
    QCOMPARE(dialog.pager()->totalPages(), 3u);
    // Newest first on every page.
    QCOMPARE(dialog.model()->index(4, 2).data().toString(), QStringLiteral("KX0"));
}

void TestChangeRecords::splitNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");
    // Splits at the full-width comma, the line break, the plain comma and the blank, also where
    // two of them meet.
    QTest::newRow("separators") << "KX1，KX2\nKX3, KX4" << QStringList{"KX1", "KX2", "KX3", "KX4"};
    QTest::newRow("empty") << "   " << QStringList{};
    // Repeated numbers stay in the list, so they also count towards the limit of 20.
    QTest::newRow("duplicates kept") << " KX1 KX1 " << QStringList{"KX1", "KX1"};
    QTest::newRow("runs of separators") << "KX1,,\n\n，KX2" << QStringList{"KX1", "KX2"};
}

void TestChangeRecords::splitNumbers()
{
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    QCOMPARE(MonitorActions::splitSearchNumbers(text), numbers);
}

void TestChangeRecords::tooManyNumbersRefused()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    QKXChangeLogWidget dialog(fx.db());
    QStringList numbers;
    // 21 numbers are one more than a search accepts.
    for (int i = 0; i < 21; ++i)
        numbers << MonitorFixture::sandboxNumber(i);
    dialog.searchEdit()->setText(numbers.join(QLatin1Char(',')));
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog.searchButton(), Qt::LeftButton);
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QCOMPARE(DialogAnswers::shownBoxes().first().text,
             QStringLiteral("运单数量超过20，请调整后再试！"));
    // The refusal must leave the button as it was before the click, so the clerk can shorten the
    // list and search again.
    QVERIFY(dialog.searchButton()->isEnabled());
    QVERIFY(!dialog.searchButton()->isChecked());
    // A short wait, so that a request sent in spite of the refusal would have reached the gateway
    // and been counted.
    QTest::qWait(50);
    QCOMPARE(fx.gateway().requestCount(), 0);
}

void TestChangeRecords::searchFetchesEveryPage()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), 30);
    // Waybills 0 and 3 have been changed 25 times between them.
    QJsonObject &state = fx.gateway().state(QStringLiteral("monitorActions"));
    QJsonArray changes = state.value("changes").toArray();
    for (int k = 0; k < 25; ++k) {
        QJsonObject c = changes.at(k).toObject();
        // Even positions go to waybill 0 and odd ones to waybill 3, which makes 13 and 12 records.
        // Together they are 25, one full page and 5 more; the other 5 of the 30 must not be found.
        c["waybillNo"] = MonitorFixture::sandboxNumber(k % 2 ? 3 : 0);
        changes[k] = c;
    }
    state["changes"] = changes;
    QKXChangeLogWidget dialog(fx.db());
    QSignalSpy ended(&dialog, &QKXChangeLogWidget::requestEnded);
    dialog.searchEdit()->setText(MonitorFixture::sandboxNumber(0) + "，"
                                 + MonitorFixture::sandboxNumber(3));
    QTest::mouseClick(dialog.searchButton(), Qt::LeftButton);
    // The button is locked as soon as the click is handled, before any reply, so a second search
    // cannot be started over the first.
    QVERIFY(!dialog.searchButton()->isEnabled());
    QVERIFY(ended.wait(kWait));
    QCOMPARE(fx.gateway().requestCount(pagePath(1)), 1);
    QCOMPARE(fx.gateway().requestCount(pagePath(2)), 1);
    const QJsonObject expected{{"waybillNos", QJsonArray{MonitorFixture::sandboxNumber(0),
                                                         MonitorFixture::sandboxNumber(3)}}};
    // Each page is asked for with the full list of numbers, so both bodies must be equal.
    QCOMPARE(bodyOf(fx.gateway().lastRequest(pagePath(1))), expected);
    QCOMPARE(bodyOf(fx.gateway().lastRequest(pagePath(2))), expected);
    QCOMPARE(storedCount(fx), 25);
    QCOMPARE(dialog.pager()->totalPages(), 2u);
    QVERIFY(dialog.searchButton()->isEnabled());
    QVERIFY(!dialog.searchButton()->isChecked());
}

void TestChangeRecords::ticks()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    // Newest first: A (two records), B, C.
    QVERIFY(fx.db()->insertChangeRecords({record("KXA", "10", 9), record("KXB", "10", 8),
                                          record("KXA", "40", 7), record("KXC", "20", 6)}));
    QKXChangeLogWidget dialog(fx.db());
    dialog.resize(1100, 700);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.model()->rowCount(), 4);
    QCOMPARE(dialog.model()->index(0, 2).data().toString(), QStringLiteral("KXA"));
    clickTick(dialog, 0);
    QCOMPARE(tickedRows(dialog), (QList<int>{0, 2})); // both rows of KXA
    // Ticking another waybill takes the ticks off the first: a click chooses one waybill at a
    // time, and only the header ticks several.
    clickTick(dialog, 1);
    QCOMPARE(tickedRows(dialog), QList<int>{1});
    clickTick(dialog, 1);
    QCOMPARE(tickedRows(dialog), QList<int>{});
    // Nothing ticked: "撤销" sends nothing.
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    // The button must not stay locked when there is nothing to cancel, since no reply would come
    // to release it.
    QVERIFY(dialog.cancelButton()->isEnabled());
    QTest::qWait(50);
    QCOMPARE(fx.gateway().requestCount(), 0);
    // The header ticks every row, and a second click unticks them.
    const QRect section(dialog.header()->sectionViewportPosition(0), 0,
                        dialog.header()->sectionSize(0), dialog.header()->height());
    QTest::mouseClick(dialog.header()->viewport(), Qt::LeftButton, {}, section.center());
    QCOMPARE(tickedRows(dialog), (QList<int>{0, 1, 2, 3}));
    QTest::mouseClick(dialog.header()->viewport(), Qt::LeftButton, {}, section.center());
    QCOMPARE(tickedRows(dialog), QList<int>{});
    // The copy menu's two entries.
    dialog.view()->setMenuPoint(dialog.view()->visualRect(dialog.model()->index(1, 2)).center());
    dialog.view()->onCopyTriggered();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("KXB"));
    dialog.view()->onCopyLineTriggered();
    // The line joins the cells of row 1 with blanks, beginning with the 0 and 2 of the first two
    // columns. KXB has the even minute 8, hence 转寄, and status 10, hence 待处理.
    QVERIFY(QApplication::clipboard()->text().startsWith(
        QStringLiteral("0 2 KXB ￥12.5 标准快递 转寄 待处理")));
}

// A tick and the header's box the read-only file refuses: each is told with
// why, and the list shows the ticks the file holds.
void TestChangeRecords::refusedTicksTold()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->insertChangeRecords({record("KXA", "10", 9), record("KXB", "10", 8)}));
    QKXChangeLogWidget dialog(fx.db());
    dialog.resize(1100, 700);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickTick(dialog, 1);
    QCOMPARE(tickedRows(dialog), QList<int>{1});
    // SQLite's query_only refuses writes but still answers reads, so the window can read back the
    // stored ticks. It holds for one connection only, so it has to be set on the one the window
    // works with.
    QSqlQuery readOnly(fx.db()->userDatabase());
    QVERIFY(readOnly.exec("PRAGMA query_only = 1"));
    const QString told = QStringLiteral("勾选没有保存，列表显示的是保存的勾选。\n")
                         + DatabaseOperator::readOnlyText();
    // Row 0 would move the tick to KXA and row 1 would take it off KXB. Both are refused, so the
    // tick stays on row 1 each time, and each click adds one box: 1 after row 0, 2 after row 1.
    for (const int row : {0, 1}) {
        DialogAnswers::queueMessageBox(0);
        clickTick(dialog, row);
        QCOMPARE(DialogAnswers::shownTexts().size(), row + 1);
        QCOMPARE(DialogAnswers::shownTexts().last(), told);
        QCOMPARE(tickedRows(dialog), QList<int>{1});
    }
    const QRect section(dialog.header()->sectionViewportPosition(0), 0,
                        dialog.header()->sectionSize(0), dialog.header()->height());
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog.header()->viewport(), Qt::LeftButton, {}, section.center());
    QCOMPARE(DialogAnswers::shownTexts(), (QStringList{told, told, told}));
    QCOMPARE(tickedRows(dialog), QList<int>{1});
    // The header's box must not stay ticked either, as the rows below it are not all ticked.
    QVERIFY(!dialog.header()->isChecked());
    // Makes the connection writable again before the fixture is taken down.
    QVERIFY(readOnly.exec("PRAGMA query_only = 0"));
    DialogAnswers::clear();
}

void TestChangeRecords::cancelThenDownloadAgain()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), 6);
    MonitorWidget page(fx.db());
    QSignalSpy opened(&page, &MonitorWidget::changeLogOpened);
    page.slotshowchangelog();
    QVERIFY(opened.wait(kWait));
    auto *dialog = qobject_cast<QKXChangeLogWidget *>(opened.first().first().value<QWidget *>());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The newest record is still waiting (10); tick everything, the first goes.
    QCOMPARE(dialog->model()->index(0, 6).data().toString(), QStringLiteral("待处理"));
    const QString number = dialog->model()->index(0, 2).data().toString();
    // All six rows are ticked, but the request count and body below show that one click cancels
    // only the first ticked waybill.
    dialog->on_headerView_checkBox_clicked(true);
    QSignalSpy ended(dialog, &QKXChangeLogWidget::requestEnded);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // requestEnded comes once the cancellation and the download after it are both over, so the
    // counts and rows can be compared right away.
    QVERIFY(ended.wait(kWait));
    QCOMPARE(fx.gateway().requestCount(basePath("/f225")), 1);
    QCOMPARE(bodyOf(fx.gateway().lastRequest(basePath("/f225"))),
             (QJsonObject{{"waybillNo", number}, {"cusId", "0755A10086"}}));
    QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("处理成功！"));
    // Downloaded again for the chosen range: the row now shows the cancellation.
    QCOMPARE(fx.gateway().requestCount(pagePath(1)), 2);
    QCOMPARE(dialog->model()->index(0, 2).data().toString(), number);
    QCOMPARE(dialog->model()->index(0, 6).data().toString(), QStringLiteral("撤销"));
    // The downloaded records come without ticks, so the next cancellation needs a fresh one.
    QCOMPARE(tickedRows(*dialog), QList<int>{});
    QVERIFY(dialog->cancelButton()->isEnabled());
    // A second cancellation of the same request is refused by the gateway.
    dialog->on_headerView_checkBox_clicked(true);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // wait() returns on the next signal and not on the one already recorded, so the same spy
    // serves the second cancellation.
    QVERIFY(ended.wait(kWait));
    QCOMPARE(DialogAnswers::shownBoxes().last().text,
             QStringLiteral("该变更申请已处理或不存在，无法撤销"));
    // The refusal is followed by the waybill's records, which still show it
    // cancelled; the list keeps its other rows, none of them ticked.
    QCOMPARE(fx.gateway().requestCount(pagePath(1)), 3);
    QCOMPARE(fx.gateway().requestCount(basePath("/f225")), 2);
    QCOMPARE(dialog->model()->index(0, 6).data().toString(), QStringLiteral("撤销"));
    QCOMPARE(dialog->model()->rowCount(), 6);
    QCOMPARE(tickedRows(*dialog), QList<int>{});
    dialog->close();
}

namespace {

// The change-record window the page opens over the sandbox's six seeded
// records, the newest (waiting, 10) ticked; its number in number.
QKXChangeLogWidget *openWithNewestTicked(MonitorWidget &page, QString *number)
{
    QSignalSpy opened(&page, &MonitorWidget::changeLogOpened);
    page.slotshowchangelog();
    // A null result stands for any failure on the way: no window, not exposed, or a newest record
    // that is not waiting. The callers check it before they go on.
    if (!opened.wait(kWait))
        return nullptr;
    auto *dialog =
        qobject_cast<QKXChangeLogWidget *>(opened.first().first().value<QWidget *>());
    if (!dialog || !QTest::qWaitForWindowExposed(dialog)
        || dialog->model()->index(0, 6).data().toString() != QStringLiteral("待处理"))
        return nullptr;
    *number = dialog->model()->index(0, 2).data().toString();
    // Clicks the row instead of the header, so just one waybill is ticked and the cancellation
    // concerns the number handed back.
    clickTick(*dialog, 0);
    // The page owns the window, which deletes itself on close; callers therefore keep it in a
    // QPointer.
    return dialog;
}

// Reads the status from the gateway's own state, whatever the client shows, so a test can tell
// what really happened from what the clerk sees. It is empty for an unknown number; of several
// records the last one counts.
QString gatewayStatus(MonitorFixture &fx, const QString &number)
{
    QString status;
    for (const QJsonValue &c :
         fx.gateway().state(QStringLiteral("monitorActions")).value("changes").toArray())
        if (c.toObject().value("waybillNo").toString() == number)
            status = c.toObject().value("dealStatus").toString();
    return status;
}

} // namespace

void TestChangeRecords::cancelUnanswered_data()
{
    QTest::addColumn<SandboxFault>("fault");
    // In all four rows the gateway carries out the cancellation and only the answer is spoiled, so
    // the same outcome is expected however it goes wrong.
    QTest::newRow("reply lost") << SandboxFault::dropConnection();
    QTest::newRow("HTTP 500") << SandboxFault::httpStatus(500, "<html>oops</html>");
    QTest::newRow("not JSON") << SandboxFault::rawBody("<html>busy</html>");
    QTest::newRow("empty body") << SandboxFault::rawBody(QByteArray());
}

// The gateway cancelled the change and its answer was lost or spoiled: the
// records are read again, show the change cancelled, and the clerk is told so.
void TestChangeRecords::cancelUnanswered()
{
    QFETCH(SandboxFault, fault);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), 6);
    MonitorWidget page(fx.db());
    QString number;
    QPointer<QKXChangeLogWidget> dialog = openWithNewestTicked(page, &number);
    QVERIFY(dialog);
    fx.gateway().setFault(basePath("/f225"), fault);
    QSignalSpy ended(dialog, &QKXChangeLogWidget::requestEnded);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(ended.wait(kWait));
    // Confirms what the test rests on: the cancellation took effect although its answer never
    // arrived in a usable form.
    QCOMPARE(gatewayStatus(fx, number), QStringLiteral("40"));
    // A lost answer must not make the client send the cancellation again by itself.
    QCOMPARE(fx.gateway().requestCount(basePath("/f225")), 1);
    QCOMPARE(fx.gateway().requestCount(pagePath(1)), 2);
    // The records read are the cancelled waybill's; the rest of the list stays.
    QCOMPARE(bodyOf(fx.gateway().lastRequest(pagePath(1))),
             (QJsonObject{{"waybillNos", QJsonArray{number}}}));
    // One box only: the lost answer is not reported on its own, but together with what the records
    // show.
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QCOMPARE(DialogAnswers::shownBoxes().first().text,
             QStringLiteral("未收到撤销的应答，变更记录显示该申请已撤销。"));
    // Only the records of the cancelled waybill were read, so the other five rows have to come
    // from what was stored before.
    QCOMPARE(dialog->model()->rowCount(), 6);
    QCOMPARE(dialog->model()->index(0, 2).data().toString(), number);
    QCOMPARE(dialog->model()->index(0, 6).data().toString(), QStringLiteral("撤销"));
    QCOMPARE(tickedRows(*dialog), QList<int>{});
    for (QPushButton *b : {dialog->searchButton(), dialog->okButton(), dialog->cancelButton()})
        QVERIFY(b->isEnabled() && !b->isChecked());
    dialog->close();
}

// The gateway cancels only after the client gave up: the records read then
// still show the change waiting, and the clerk is told it can be cancelled
// again. That second cancellation is refused (it is cancelled by then); the
// records read after the refusal show it so.
void TestChangeRecords::cancelActsAfterTimeOut()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), 6);
    MonitorWidget page(fx.db());
    QString number;
    QPointer<QKXChangeLogWidget> dialog = openWithNewestTicked(page, &number);
    QVERIFY(dialog);
    // The records read at the time-out share it; the gateway cancels long
    // after, so that a loaded machine reads the records first.
    dialog->requester()->setTimeout(3000);
    // The fault holds for one request, so the second cancellation below is answered normally.
    fx.gateway().setFault(basePath("/f225"), SandboxFault::actLate(10000).times(1));
    QSignalSpy ended(dialog, &QKXChangeLogWidget::requestEnded);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(ended.wait(kWait));
    QCOMPARE(DialogAnswers::shownBoxes().last().text,
             QStringLiteral("未收到撤销的应答，变更记录显示该申请仍未撤销，可再次撤销。"));
    QCOMPARE(dialog->model()->index(0, 6).data().toString(), QStringLiteral("待处理"));
    // The late cancellation has to happen before the next click, or the second request would
    // succeed instead of being refused. The 10 second delay fits well into kWait.
    QTRY_COMPARE_WITH_TIMEOUT(gatewayStatus(fx, number), QStringLiteral("40"), kWait);

    // The short time-out was needed for the first cancellation only.
    dialog->requester()->setTimeout(HttpCommObject::kDefaultTimeoutMs);
    // Reading the records has taken the tick away, so this click sets it again; on a row still
    // ticked it would remove it, and nothing would be sent.
    clickTick(*dialog, 0);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(ended.wait(kWait));
    QCOMPARE(DialogAnswers::shownBoxes().last().text,
             QStringLiteral("该变更申请已处理或不存在，无法撤销"));
    QCOMPARE(dialog->model()->index(0, 6).data().toString(), QStringLiteral("撤销"));
    QCOMPARE(fx.gateway().requestCount(basePath("/f225")), 2);
    dialog->close();
}

// The change was cancelled elsewhere while the window showed it waiting: the
// refusal is told and the records read again show what the gateway holds.
void TestChangeRecords::cancelRefusedShowsWhatIsHeld()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), 6);
    MonitorWidget page(fx.db());
    QString number;
    QPointer<QKXChangeLogWidget> dialog = openWithNewestTicked(page, &number);
    QVERIFY(dialog);
    // Changes the gateway's state behind the window's back: the client hears nothing of it and
    // keeps showing the change as waiting.
    QJsonObject &state = fx.gateway().state(QStringLiteral("monitorActions"));
    QJsonArray changes = state.value("changes").toArray();
    for (int k = 0; k < changes.size(); ++k) {
        QJsonObject c = changes.at(k).toObject();
        if (c.value("waybillNo").toString() == number) {
            c["dealStatus"] = QStringLiteral("40");
            changes[k] = c;
        }
    }
    state["changes"] = changes;
    QSignalSpy ended(dialog, &QKXChangeLogWidget::requestEnded);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(ended.wait(kWait));
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QCOMPARE(DialogAnswers::shownBoxes().first().text,
             QStringLiteral("该变更申请已处理或不存在，无法撤销"));
    // One request from opening the window and one after the refusal: a refusal too makes the
    // client read the records again.
    QCOMPARE(fx.gateway().requestCount(pagePath(1)), 2);
    QCOMPARE(dialog->model()->index(0, 2).data().toString(), number);
    QCOMPARE(dialog->model()->index(0, 6).data().toString(), QStringLiteral("撤销"));
    dialog->close();
}

// Neither the cancellation's answer nor the records come: the list keeps
// what was read before, and the clerk is told the outcome is not known.
void TestChangeRecords::cancelUnansweredRecordsUnread()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), 6);
    MonitorWidget page(fx.db());
    QString number;
    QPointer<QKXChangeLogWidget> dialog = openWithNewestTicked(page, &number);
    QVERIFY(dialog);
    fx.gateway().setFault(basePath("/f225"), SandboxFault::dropConnection());
    // Set only after the window is open, since opening it needs page 1 as well.
    fx.gateway().setFault(pagePath(1), SandboxFault::httpStatus(500));
    QSignalSpy ended(dialog, &QKXChangeLogWidget::requestEnded);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(ended.wait(kWait));
    // Both requests fail, yet the clerk gets a single text that covers both.
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QCOMPARE(DialogAnswers::shownBoxes().first().text,
             QStringLiteral("未收到撤销的应答，也未能读取变更记录。请稍后重新查询，以受理状态为准。"));
    QCOMPARE(dialog->model()->rowCount(), 6);
    // The old status stays on show because nothing newer could be read; the told text says that
    // the outcome is open.
    QCOMPARE(dialog->model()->index(0, 6).data().toString(), QStringLiteral("待处理"));
    for (QPushButton *b : {dialog->searchButton(), dialog->okButton(), dialog->cancelButton()})
        QVERIFY(b->isEnabled() && !b->isChecked());
    dialog->close();
}

// The clerk found a change older than the time range by its number and
// cancels it; the answer is lost. The records of that waybill settle it, and
// the list stays the one searched for.
void TestChangeRecords::cancelOfASearchedOlderChange()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    sandboxSeedChangeRecords(fx.gateway(), 6);
    QJsonObject &state = fx.gateway().state(QStringLiteral("monitorActions"));
    QJsonArray changes = state.value("changes").toArray();
    QString number;
    // Stops at the first waiting change, the kind that can still be cancelled, and moves only that
    // one back in time.
    for (int k = 0; k < changes.size() && number.isEmpty(); ++k) {
        QJsonObject c = changes.at(k).toObject();
        if (c.value("dealStatus").toString() != QLatin1String("10"))
            continue;
        number = c.value("waybillNo").toString();
        // 30 days are 2592000000 ms, more than a 32-bit int holds; the .0 makes the product a
        // double. The change then lies well outside the default three days.
        const double monthAgo = c.value("createTime").toDouble() - 30 * 86400000.0;
        c["createTime"] = monthAgo;
        c["updateTime"] = monthAgo;
        changes[k] = c;
    }
    QVERIFY(!number.isEmpty());
    state["changes"] = changes;

    QKXChangeLogWidget dialog(fx.db());
    dialog.resize(1100, 700);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy ended(&dialog, &QKXChangeLogWidget::requestEnded);
    dialog.searchEdit()->setText(number);
    QTest::mouseClick(dialog.searchButton(), Qt::LeftButton);
    QVERIFY(ended.wait(kWait));
    // The search by number finds the change in spite of its age, as it sends no time range.
    QCOMPARE(dialog.model()->rowCount(), 1);
    QCOMPARE(dialog.model()->index(0, 6).data().toString(), QStringLiteral("待处理"));
    clickTick(dialog, 0);

    fx.gateway().setFault(basePath("/f225"), SandboxFault::dropConnection());
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    QVERIFY(ended.wait(kWait));
    QCOMPARE(gatewayStatus(fx, number), QStringLiteral("40"));
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QCOMPARE(DialogAnswers::shownBoxes().first().text,
             QStringLiteral("未收到撤销的应答，变更记录显示该申请已撤销。"));
    QCOMPARE(dialog.searchEdit()->text(), number);
    // Still one row. Reading the time range again would have missed this change and brought in the
    // other five instead.
    QCOMPARE(dialog.model()->rowCount(), 1);
    QCOMPARE(dialog.model()->index(0, 2).data().toString(), number);
    QCOMPARE(dialog.model()->index(0, 6).data().toString(), QStringLiteral("撤销"));
    QCOMPARE(tickedRows(dialog), QList<int>{});
    for (QPushButton *b : {dialog.searchButton(), dialog.okButton(), dialog.cancelButton()})
        QVERIFY(b->isEnabled() && !b->isChecked());
}

void TestChangeRecords::dealStatusTexts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("workbook");
    QTest::newRow("0") << "0"
                       << "未发起"
                       << "未发起";
    QTest::newRow("10") << "10"
                        << "待处理"
                        << "待处理";
    QTest::newRow("20") << "20"
                        << "处理中"
                        << "处理中";
    // The only code whose two texts differ: the window says 已完成, the workbook 处理完成.
    QTest::newRow("30") << "30"
                        << "已完成"
                        << "处理完成";
    QTest::newRow("40") << "40"
                        << "撤销"
                        << "撤销";
    // 35 is none of the listed codes, so it has to end in the text for an unknown status and not
    // in an empty cell.
    QTest::newRow("other") << "35"
                           << "未知状态"
                           << "未知状态";
}

void TestChangeRecords::dealStatusTexts()
{
    QFETCH(QString, code);
    QFETCH(QString, table);
    QFETCH(QString, workbook);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->insertChangeRecords({record("KXA", code, 1)}));
    QKXChangeLogWidget dialog(fx.db());
    QCOMPARE(dialog.model()->index(0, 6).data().toString(), table);
    // The window writes the fee with the full-width sign ￥, the workbook with ¥, as
    // exportReadBack() expects; a shared text would break one of the two.
    QCOMPARE(dialog.model()->index(0, 3).data().toString(), QStringLiteral("￥12.5"));
    QCOMPARE(dialog.model()->index(0, 4).data().toString(), QStringLiteral("标准快递"));
    // The record is made with minute 1, an odd one, so its service code is 2 and reads 退回.
    QCOMPARE(dialog.model()->index(0, 5).data().toString(), QStringLiteral("退回"));
    QCOMPARE(dialog.model()->index(0, 6).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignHCenter | Qt::AlignVCenter));
    QList<QList<QVariant>> rows;
    // These rows carry the workbook's texts; index 4 is the same column as 受理状态 in the exported
    // file.
    QVERIFY(fx.db()->loadChangeRecords(rows));
    QCOMPARE(rows.first().value(4).toString(), workbook);
}

void TestChangeRecords::exportReadBack()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    QKXChangeLogWidget dialog(fx.db());
    // An empty table exports nothing and asks for no file.
    QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
    QCOMPARE(DialogAnswers::shownBoxes().size(), 0);
    // The records are added after the window was built, and nothing refreshes its list. That they
    // are exported all the same shows that the export reads the table and not the rows on show.
    QVERIFY(fx.db()->insertChangeRecords({record("KXA", "30", 1), record("KXB", "10", 2)}));
    const QString path = fx.appDir().file(QStringLiteral("out/changes.xlsx"));
    QVERIFY(QDir().mkpath(fx.appDir().file(QStringLiteral("out"))));
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
    QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("导出成功！"));
    // The folder of the chosen file is remembered, and the suggested name further down starts from
    // it.
    QCOMPARE(GlobalData::instance()->lastDirectory(), fx.appDir().file(QStringLiteral("out")));
    const QList<QStringList> cells = readWorkbook(path);
    QCOMPARE(cells.size(), 3);
    QCOMPARE(cells.at(0), (QStringList{"运单号", "费用", "业务类型", "变更历史", "受理状态",
                                       "变更时间", "新收件人", "新收件人电话", "新收件人地址",
                                       "原收件人", "原收件人电话", "原收件人地址"}));
    // KXA is a minute older than KXB and yet comes first, whereas the window lists the newest
    // first. The new receiver stands before the former one.
    QCOMPARE(cells.at(1),
             (QStringList{"KXA", "¥12.5", "标准快递", "退回", "处理完成", "2026-12-12 10:01:00",
                          "何静", "13900002222", "广州市天河区体育西路8号", "吴佳怡", "13800001111",
                          "深圳市示范路10号"}));
    QCOMPARE(cells.at(2).value(3), QStringLiteral("转寄"));

    // A file that cannot be written: "导出失败！" and nothing left behind.
    const QString blocked = fx.appDir().file(QStringLiteral("missing/dir/changes.xls"));
    // Neither folder of this path exists, so the file cannot be created.
    DialogAnswers::queueFileName(blocked);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
    QCOMPARE(DialogAnswers::shownBoxes().last().text, QStringLiteral("导出失败！"));
    QVERIFY(!QFile::exists(blocked));

    // The suggested name: the last folder, "变更记录" and fourteen digits.
    QString suggested;
    // Catches the name the dialog would suggest. The empty result stands for a cancelled dialog,
    // so nothing is written and no message box needs an answer.
    ModalHooks::setSaveFileName(
        [&](ModalHooks::Parent, const QString &, const QString &dir, const QString &) {
            suggested = dir;
            return QString();
        });
    QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
    // The hook holds a reference to the local variable, so it has to be removed before the test
    // returns.
    ModalHooks::setSaveFileName({});
    const QString expected = GlobalData::instance()->lastDirectory() + QStringLiteral("/变更记录")
                             + Clock::now().toString(QStringLiteral("yyyyMMdd"));
    // After the 8 digits of the date 6 more must follow. Only their number is checked, because the
    // time of day moves on between the click and this line.
    QVERIFY2(suggested.startsWith(expected) && suggested.size() == expected.size() + 6,
             qPrintable(suggested));
}

NQP_TEST_MAIN(TestChangeRecords)
#include "tst_changerecords.moc"
