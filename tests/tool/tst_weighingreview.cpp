// The weighing data review page offscreen on temporary encrypted files,
// against the sandbox gateway over HTTPS: the chunks of a submission and of a
// number search, the filter body of a time-range query, its paging with the
// page's own progress, the rules of edit, delete and submit by record state,
// the edit dialog, the counter line, the date range and a search refused
// while a list runs; and a screenshot.
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QProgressBar>
#include <QSqlQuery>
#include <QPushButton>
#include <QTableView>
#include <QTimeZone>
#include <QToolTip>

#include <atomic>
#include <memory>

#include "common/widgets/PageJumper.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "communication/HttpThread.h"
#include "communication/ListPage.h"
#include "database/DatabaseOperator.h"
#include "monitor/MonitorSearchWidget.h"
#include "platform/ChinaTime.h"
#include "CatalogueScope.h"
#include "CellTexts.h"
#include "HeaderTitles.h"
#include "ModalSteps.h"
#include "support/WeighingFixture.h"
#include "tool/WeighingRecordEdit.h"
#include "tool/WeighingReview.h"
#include "tool/WeighingReviewRules.h"
#include "common/widgets/HeaderFit.h"
#include "tool/WeighingSettle.h"
#include "tool/WeighingTables.h"

using namespace WeighingTest;

namespace {

// Submissions go to this path as it stands, while kQuery below is a prefix: the tests append the
// page number and the page size, "/1/50" for a search by waybill numbers and "/1/100" for the
// first page of a time-range query. The size in the path is how the tests tell the two kinds of
// fetch apart.
const QString kSubmit = QStringLiteral("/kx_nqp_toolbox/weightService/f19");
const QString kQuery = QStringLiteral("/kx_nqp_toolbox/weightService/f20");

// Pads the number with zeros to ten digits, so waybill(7) is "KX0000000007". Gateway records and
// the expectations on local rows both use it, which makes a fetched record and a local row with
// the same i meet on one waybill.
QString waybill(int i)
{
    return QStringLiteral("KX%1").arg(i, 10, 10, QLatin1Char('0'));
}

// A weighing record as the gateway keeps it, weighed `ago` minutes ago.
QJsonObject gatewayRecord(int i, int result, int ago = 60)
{
    // Milliseconds since the epoch, as a double because JSON numbers are doubles. `ago` is widened
    // before the multiplication: the month used in queryPages is 43200 minutes, or 2,592,000,000
    // ms, which is more than a 32-bit int can hold.
    const double ms = double(QDateTime::currentMSecsSinceEpoch() - qint64(ago) * 60000);
    // The values differ on purpose from those of the local rows. The id is 80000 + i against a
    // local 90001, and the weight 2.5 against 1.25, so a test can see from a stored row where it
    // came from. An opResult of 1 is stored as submit_status "1", and 0 as "0".
    return QJsonObject{
        {"seqId", QString::number(80000 + i)},
        {"opResult", result},
        {"opRemark", result ? QStringLiteral("0000") : QStringLiteral("运单号不存在")},
        {"waybillNo", waybill(i)},
        {"allChildWbNo", QString()},
        {"custCode", QStringLiteral("7551234567")},
        {"sourceZoneCode", QStringLiteral("755A")},
        {"employee", QStringLiteral("01234567")},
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
        {"inputOpDate", ms},
        {"clientOpDate", ms},
        {"opDate", ms}};
}

// Parses the request bodies in the order they arrived. A body that is not JSON becomes a null
// document, whose object is empty, so it shows up as a wrong size in the caller's comparison and
// is not skipped.
QList<QJsonDocument> bodies(const QList<SandboxRequest> &requests)
{
    QList<QJsonDocument> out;
    for (const SandboxRequest &r : requests)
        out << QJsonDocument::fromJson(r.body);
    return out;
}

} // namespace

// Each test function, and each row of its data, works on a fixture and a page of its own. Most
// tests fill the local table first, build the page with makePage(), click, wait for the request
// count and then for waitForRun(), and at last compare the requests, the boxes and the stored
// rows.
class WeighingReviewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;
    // Declared after the fixture, so it is destroyed first even without cleanup(): the page is
    // built on the fixture's database pointer.
    std::unique_ptr<QKXDataReview> m_page;

    // Null until makePage() has run in the current test.
    QKXDataReview *page() { return m_page.get(); }

    // Rows written before this call need no refreshList(); tests that change the table afterwards
    // call it before they act. A QVERIFY that fails in here returns from this helper alone, and
    // the calling test goes on with its next line, though it is marked as failed.
    void makePage()
    {
        m_page.reset(new QKXDataReview(m_f->database()));
        m_page->resize(1400, 800);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // Reads the account, replaces its whole list of weighings and writes it back, so the other
    // fields of the account stay as the fixture made them. A second call does not add to the first
    // one's records.
    void setGatewayRecords(const QJsonArray &records)
    {
        QJsonObject account = m_f->account();
        account["weighings"] = records;
        m_f->setAccount(account);
    }

    // Both conditions are needed. The request thread may have ended while its answers still wait
    // to be taken in, and runOnItsWay() stays true for that time. The last processEvents()
    // delivers what the end of the run posted. With nothing running it returns at once, so callers
    // first wait for the request they expect.
    void waitForRun()
    {
        QTRY_VERIFY(!page()->runOnItsWay());
        QTRY_VERIFY(!page()->isBusy());
        QCoreApplication::processEvents();
    }

    // Calls the header check box's slot directly, without a click, so no test depends on where the
    // box is painted.
    void tickAll() { page()->on_headerView_checkBox_clicked(true); }

private slots:
    // QtTest runs this before every test function and every data row. Boxes are scripted because a
    // real modal one would block the test. The tool tip belongs to the whole process, so one shown
    // by an earlier row is told to hide before stateRules compares its text.
    void init()
    {
        m_f.reset(new WeighingFixture);
        QVERIFY(m_f->isValid());
        DialogAnswers::setScripted(true);
        QToolTip::hideText();
    }

    // Runs after failed tests too. The page goes before the fixture, whose database and gateway it
    // still uses; the other order would leave it with a dangling pointer.
    void cleanup()
    {
        m_page.reset();
        m_f.reset();
    }

    void modelAndEmptyCounter()
    {
        makePage();
        // Attached while the model is still empty, so the refresh from no rows to three further
        // down is checked as well. A broken model contract is reported as a failure of this test.
        QAbstractItemModelTester tester(page()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(child<QLabel>(page(), "countLabel")->text(),
                 QStringLiteral("订单数：0  （子母件共：0）已选：0  （子母件共：0）"));
        // An empty list still counts as one page, so the page jumper has no zero to deal with.
        QCOMPARE(page()->pager()->totalPages(), 1u);
        QVERIFY(m_f->addRecords(3, QStringLiteral("0")));
        // Gives one row codes that differ from its neighbours', so the checks below can compare
        // the texts of a changed and an unchanged row in the same column.
        QVERIFY(m_f->database()->exec("update tb_weight_data_review set is_light_weight = '1', "
                                      "express_type = '9', weight_type = '1' where waybill_no = ?",
                                      {waybill(2)}));
        // The rows were written past the page, straight into the table, so the page has to read
        // them again before it can tick or count them.
        page()->refreshList();
        page()->on_headerView_checkBox_clicked(true);
        QCOMPARE(child<QLabel>(page(), "countLabel")->text(),
                 QStringLiteral("订单数：3  （子母件共：3）已选：3  （子母件共：3）"));
        QKXWeightReviewSqlQueryModel *m = page()->model();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->columnCount(), 22);
        // Sorted by the server id, newest first: row 1 is waybill 2.
        QCOMPARE(m->index(1, 5).data().toString(), waybill(2));
        QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("2"));
        QCOMPARE(m->index(1, 4).data().toString(), QStringLiteral("称重失败"));
        QCOMPARE(m->index(1, 13).data().toString(), QStringLiteral("是"));
        QCOMPARE(m->index(0, 13).data().toString(), QStringLiteral("否"));
        QCOMPARE(m->index(1, 20).data().toString(), QStringLiteral("高铁急送"));
        QCOMPARE(m->index(1, 21).data().toString(), QStringLiteral("默认重量"));
        QCOMPARE(m->index(0, 21).data().toString(), QStringLiteral("手工录入"));
        // 129 is Qt::AlignLeft (1) plus Qt::AlignVCenter (128).
        QCOMPARE(m->index(0, 0).data(Qt::TextAlignmentRole).toInt(), 129);
    }

    // Ticked records are sent at most 20 to a request: 45 make three requests of 20, 20 and 5, in
    // the order of the rows.
    void submissionChunks()
    {
        QVERIFY(m_f->addRecords(45, QStringLiteral("2")));
        makePage();
        tickAll();
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        // The count rises when a request reaches the gateway, before the page has taken in the
        // reply. That is why waitForRun() follows, and why the stored states are looked at after
        // it.
        QTRY_COMPARE(m_f->gateway().requestCount(kSubmit), 3);
        waitForRun();
        const QList<SandboxRequest> sent = m_f->gateway().requests(kSubmit);
        QList<int> sizes;
        for (const SandboxRequest &r : sent) {
            const QJsonDocument doc = QJsonDocument::fromJson(r.body);
            sizes << doc.array().size();
            // Parsing and writing the body again must give the same bytes. So the page has to send
            // compact JSON without spaces, with the keys in the order QJsonObject writes them.
            QCOMPARE(r.body, doc.toJson(QJsonDocument::Compact));
        }
        QCOMPARE(sizes, (QList<int>{20, 20, 5}));
        const QJsonObject first =
            QJsonDocument::fromJson(sent.first().body).array().first().toObject();
        QCOMPARE(first.value("waybillNo").toString(), waybill(1));
        // An ordinary record leaves these keys out entirely; they are not sent as empty or zero
        // values. The quantity goes as the string "1", though the gateway's own records hold it as
        // a number.
        QVERIFY(!first.contains("port"));
        QVERIFY(!first.contains("isVolumnWeight"));
        QCOMPARE(first.value("parcelQuantity").toString(), QStringLiteral("1"));
        // Every reply element updates its waybill's row, with the id of the
        // gateway's record.
        QTRY_COMPARE(m_f->records("submit_status").count("1"), 45);
        // The local row came with an id in the 90000s. 5001 is the one the gateway gave when it
        // took the submission, so the reply's id has replaced the local one.
        QCOMPARE(m_f->records("ser_seq_id").first(), QStringLiteral("5001"));
        // The last run of the page was still the submission: no fetch has followed it by itself.
        QCOMPARE(page()->requestKind(), int(QKXDataReview::SubmitKind));
    }

    // 27 records go in two requests; the gateway takes and answers the
    // first 20 and turns the other 7 down: the box tells both counts, and
    // the 7 are kept unsubmitted.
    void partlyRefusedSubmission()
    {
        QVERIFY(m_f->addRecords(27, QStringLiteral("2")));
        // The handler may be copied, and its lambda captures by value. The shared pointer keeps
        // one count for all copies; a plain int would be a constant of its own in each.
        const auto submissions = std::make_shared<std::atomic<int>>(0);
        // Wraps the sandbox's handler without replacing it: the first request is answered and
        // recorded as usual, and the second is refused before the inner handler sees it, so the
        // gateway keeps nothing of those 7.
        QVERIFY(m_f->gateway().wrapRoute("POST", kSubmit, [=](SandboxGateway::Handler inner) {
            return [=](const SandboxRequest &request, SandboxGateway &gateway) {
                if (++*submissions == 2)
                    return SandboxResponse::fail("0999", QStringLiteral("系统繁忙"));
                return inner(request, gateway);
            };
        }));
        makePage();
        tickAll();
        // The answer has to be in place before the click, since the box opens while the test is
        // waiting for the run.
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->gateway().requestCount(kSubmit), 2);
        waitForRun();
        // A box is recorded as its title, a bar and its text. The gateway's own reason stands in
        // the sentence about the 7, so the clerk reads why they were refused; 20 + 7 make up the
        // 27 sent.
        QCOMPARE(shownBoxes(),
                 QStringList{QStringLiteral("提示|这次提交的27条称重中，服务器已接受并答复20条；"
                                            "另有7条服务器没有接受：系统繁忙\n"
                                            "没有接受的7条已保存为未提交，可稍后重新提交。")});
        QStringList states = m_f->records("submit_status");
        QCOMPARE(states.count("1"), 20);
        QCOMPARE(states.count("2"), 7);
    }

    // `answered` tells whether the reply counts as an answer to waybill 1, the one sent. The empty
    // name in the last row is turned into a JSON null by the test, so it stands for an element
    // that names no waybill.
    void submitReplyActsOnWhatItSent_data()
    {
        QTest::addColumn<QString>("named"); // "waybillNo" of the reply's element
        QTest::addColumn<bool>("answered");
        QTest::newRow("the waybill sent") << "KX0000000001" << true;
        QTest::newRow("another waybill") << "KX0000000002" << false;
        QTest::newRow("none") << "" << false;
    }

    // The clerk submits one record; the reply answers it, or names a record
    // the submission did not send, which stays as it was. Such a reply is no
    // answer: the gateway's record of the one sent is asked for, found (the
    // gateway took it) and stored, and the clerk is told.
    void submitReplyActsOnWhatItSent()
    {
        QFETCH(QString, named);
        QFETCH(bool, answered);
        QVERIFY(m_f->addRecords(3, QStringLiteral("2")));
        QCOMPARE(m_f->records("waybill_no").value(1), QStringLiteral("KX0000000002"));
        // The reply is changed after the gateway has handled the submission, so the gateway does
        // hold the weighing even when the reply names something else. The later question about it
        // can therefore find it.
        m_f->gateway().setFault(kSubmit, SandboxFault::rewritten([named](QJsonObject &reply) {
                                    QJsonObject obj = reply.value("obj").toObject();
                                    QJsonArray list = obj.value("succWeight").toArray();
                                    QJsonObject first = list.at(0).toObject();
                                    first["waybillNo"] = named.isEmpty() ? QJsonValue()
                                                                         : QJsonValue(named);
                                    // The same answer twice: it counts once.
                                    list = QJsonArray{first, first};
                                    obj["succWeight"] = list;
                                    reply["obj"] = obj;
                                }));
        makePage();
        // The comparison yields 1 for waybill 1 and 0 for the others, so one statement ticks the
        // first row and unticks the rest.
        QVERIFY(m_f->database()->exec("update tb_weight_data_review set select_status = "
                                      "(waybill_no = 'KX0000000001')"));
        page()->refreshList();
        // A proper answer shows no box, so none is scripted in that case.
        if (!answered)
            answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->gateway().requestCount(kSubmit), 1);
        waitForRun();
        // The question about an unanswered weighing is asked after the submission's own run, by
        // the settler. Without this wait the counts and the rows below could be read before it has
        // finished.
        QTRY_VERIFY(!page()->settler()->isBusy());
        QCOMPARE(QJsonDocument::fromJson(m_f->gateway().lastRequest(kSubmit).body).array().size(), 1);
        // The settler asks through the time-range query's path, so a count of 1 here is its
        // question and 0 means that the reply was enough.
        QCOMPARE(m_f->gateway().requestCount(kQuery + "/1/100"), answered ? 0 : 1);
        // The expected text is built with the page's own function from the outcome "waybill 1 is
        // held". The test thus checks which outcome was told and does not repeat its wording.
        WeighingSettle::Outcome found;
        found.held = {{"KX0000000001", true}};
        QCOMPARE(shownBoxes(), answered ? QStringList()
                                        : QStringList{"提示|" + WeighingSettle::outcomeText(found)});
        // Waybill 2 keeps "2" even in the row where the reply names it: a reply may change the
        // state of records its submission carried, and of no others.
        QCOMPARE(m_f->records("submit_status"), (QStringList{"1", "2", "2"}));
    }

    // Numbers are asked for at most 50 at a time, so 120 make chunks of 50, 50 and 20. Each chunk
    // asks for page 1 with a size of 50, which has room for one record per number.
    void searchChunks()
    {
        QJsonArray records;
        // Odd numbers succeeded and even ones failed, 60 of each, which is the count of state "0"
        // expected below.
        for (int i = 1; i <= 120; ++i)
            records.append(gatewayRecord(i, i % 2));
        setGatewayRecords(records);
        QVERIFY(m_f->addRecords(2, QStringLiteral("1"))); // dropped by the search
        makePage();
        QStringList numbers;
        for (int i = 1; i <= 120; ++i)
            numbers << waybill(i);
        // The numbers go through the search box as one text joined by commas, so the page's
        // splitting of typed input is tested together with the chunks.
        page()->searchBox()->lineEdit()->setText(numbers.join(','));
        QTest::mouseClick(page()->searchBox()->searchButton(), Qt::LeftButton);
        QTRY_COMPARE(m_f->gateway().requestCount(kQuery + "/1/50"), 3);
        waitForRun();
        QList<int> sizes;
        for (const QJsonDocument &d : bodies(m_f->gateway().requests(kQuery + "/1/50")))
            sizes << d.object().value("waybillNos").toArray().size();
        QCOMPARE(sizes, (QList<int>{50, 50, 20}));
        // 120 and not 122: the two local rows carry waybills 1 and 2, which are among those
        // searched, and the fetched records stand in their place.
        QTRY_COMPARE(m_f->count("tb_weight_data_review"), 120);
        QCOMPARE(m_f->records("submit_status").count("0"), 60);
        // All 120 records are stored, but the model holds one page of the list, 50 rows.
        QCOMPARE(page()->model()->rowCount(), 50);
    }

    // No route is given to requestCount(), so the zero covers the building of the page as well as
    // the refused search.
    void emptySearchAsks()
    {
        makePage();
        answerBoxes(1);
        page()->slotSearch({});
        QCOMPARE(shownBoxes(), QStringList{"提示|请输入运单号进行查询！"});
        QCOMPARE(m_f->gateway().requestCount(), 0);
    }

    // Index 0 of each box means no filter and leaves its key out. The way's code is its index less
    // one: 3 gives weightType "2" and 1 gives "0". For volumetric weight index 1 is "1" and 2 is
    // "0"; for the state 2 is opResult "0" and 3 is "1". State 1 has a test of its own, as it
    // sends no request.
    void filterBody_data()
    {
        QTest::addColumn<bool>("configuration");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("employee");
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("light");
        QTest::addColumn<int>("state");
        QTest::addColumn<QJsonObject>("expected"); // without the two times
        QTest::newRow("no filter") << false << ""
                                   << "" << 0 << 0 << 0 << QJsonObject{};
        QTest::newRow("typed card and employee")
            << false << "7551234567"
            << "0123" << 0 << 0 << 0
            << QJsonObject{{"custCode", "7551234567"}, {"employee", "0123"}};
        // The typed values differ from the configuration's, so the expected body shows whose
        // values were sent.
        QTest::newRow("configuration overrides the fields")
            << true << "9999999999"
            << "4444" << 0 << 0 << 0
            << QJsonObject{{"custCode", "7557654321"}, {"employee", "07654321"}};
        QTest::newRow("typed way, volumetric, failed")
            << false << ""
            << "" << 3 << 1 << 2
            << QJsonObject{{"weightType", "2"}, {"isVolumnWeight", "1"}, {"opResult", "0"}};
        QTest::newRow("scale, not volumetric, succeeded")
            << false << ""
            << "" << 1 << 2 << 3
            << QJsonObject{{"weightType", "0"}, {"isVolumnWeight", "0"}, {"opResult", "1"}};
    }

    void filterBody()
    {
        QFETCH(bool, configuration);
        QFETCH(QString, card);
        QFETCH(QString, employee);
        QFETCH(int, way);
        QFETCH(int, light);
        QFETCH(int, state);
        QFETCH(QJsonObject, expected);
        // Added for each row, also those that do not choose it, which shows that a configuration
        // merely on offer puts nothing into the body. It is stored before the page is built, so
        // that the page's box can offer it.
        QVERIFY(m_f->addConfiguration("1002", "宝安仓大件", "7557654321", "755BA", "07654321"));
        makePage();
        if (configuration) {
            child<QComboBox>(page(), "configBox")->setCurrentText("宝安仓大件");
            // Read-only stops the clerk's typing but not setText(), so the values below still land
            // in the fields, and the configuration has to win over them.
            QVERIFY(child<QLineEdit>(page(), "cardEdit")->isReadOnly());
        }
        child<QLineEdit>(page(), "cardEdit")->setText(card);
        child<QLineEdit>(page(), "employeeEdit")->setText(employee);
        child<QComboBox>(page(), "wayBox")->setCurrentIndex(way);
        child<QComboBox>(page(), "lightBox")->setCurrentIndex(light);
        child<QComboBox>(page(), "stateBox")->setCurrentIndex(state);
        QTest::mouseClick(child<QPushButton>(page(), "queryButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->gateway().requestCount(kQuery + "/1/100"), 1);
        waitForRun();
        QJsonObject body =
            QJsonDocument::fromJson(m_f->gateway().lastRequest(kQuery + "/1/100").body).object();
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        // take() removes the two times once they are compared. What is left must equal the
        // expected object exactly, so a filter key too many fails just like a missing one.
        QCOMPARE(body.take("inputStartTime").toString(),
                 child<QDateTimeEdit>(page(), "startEdit")->dateTime().toString(format));
        QCOMPARE(body.take("inputEndTime").toString(),
                 child<QDateTimeEdit>(page(), "endEdit")->dateTime().toString(format));
        QCOMPARE(body, expected);
    }

    // "Not submitted" is a state of the local file alone, so the page answers this query itself.
    // It drops the submitted rows 1 and 3 and keeps row 2. The checks follow the click without a
    // wait, because all of this is done before the click returns.
    void notSubmittedSendsNothing()
    {
        QVERIFY(m_f->addRecords(3, QStringLiteral("1")));
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set submit_status = '2' where waybill_no = ?",
                    {waybill(2)}));
        makePage();
        child<QComboBox>(page(), "stateBox")->setCurrentIndex(1);
        QTest::mouseClick(child<QPushButton>(page(), "queryButton"), Qt::LeftButton);
        QCOMPARE(m_f->records("waybill_no,submit_status"), QStringList{waybill(2) + "|2"});
        QCOMPARE(page()->model()->rowCount(), 1);
        QVERIFY(!page()->isBusy());
        QVERIFY(!page()->overlay()->isVisible());
        QCOMPARE(m_f->gateway().requestCount(), 0);
    }

    // 250 records in range: pages 1 to 3 in turn with the progress 1, 2, 3
    // of 3; the local never-submitted row of a waybill stays in place of the
    // fetched record; records outside the range stay on the gateway.
    void queryPages()
    {
        QJsonArray records;
        for (int i = 1; i <= 250; ++i)
            records.append(gatewayRecord(i, 1));
        // Beyond the page's default range, which starts seven days back, so this record must not
        // arrive and the count stays at 250.
        records.append(gatewayRecord(251, 1, 60 * 24 * 30)); // a month ago
        setGatewayRecords(records);
        QVERIFY(m_f->addRecords(1, QStringLiteral("2"))); // waybill 1, never submitted
        makePage();
        QList<QPair<int, int>> progress;
        QProgressBar *bar = page()->overlay()->progressBar;
        // Connected before the click, so the first step is not missed. The maximum is read at the
        // moment of each change: were the page to set the value before the maximum, the first pair
        // would not be {1, 3}.
        connect(bar, &QProgressBar::valueChanged, this,
                [&progress, bar](int v) { progress << qMakePair(v, bar->maximum()); });
        QTest::mouseClick(child<QPushButton>(page(), "queryButton"), Qt::LeftButton);
        // Busy state and overlay must be there as soon as the click returns, before a reply
        // arrives; that is what keeps the clerk from starting a second run.
        QVERIFY(page()->isBusy());
        QVERIFY(page()->overlay()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy(), 20000);
        waitForRun();
        QCOMPARE(m_f->gateway().requestCount(kQuery + "/1/100"), 1);
        QCOMPARE(m_f->gateway().requestCount(kQuery + "/2/100"), 1);
        QCOMPARE(m_f->gateway().requestCount(kQuery + "/3/100"), 1);
        // The whole list is compared, so a repeated, skipped or additional step fails too, not
        // just a wrong end.
        QCOMPARE(progress, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
        QVERIFY(!page()->overlay()->isVisible());
        QCOMPARE(m_f->count("tb_weight_data_review"), 250);
        // State "2" and weight 1.25 are the local row's; the gateway's record of waybill 1 has
        // state 1 and weight 2.5. So the 250 rows are this one and 249 fetched.
        QCOMPARE(m_f->records("submit_status,actual_weight").first(), QStringLiteral("2|1.25"));
        QCOMPARE(m_f->records("submit_status").at(1), QStringLiteral("1"));
        // 250 rows at 50 to a page, and the list stands on the first of them after the fetch.
        QCOMPARE(page()->pager()->totalPages(), 5u);
        QCOMPARE(page()->model()->currentPage, 1);
    }

    // A query or search that gets no readable answer deletes nothing: the
    // submitted records go only when the reply that replaces them comes.
    void failedFetchKeepsRecords_data()
    {
        QTest::addColumn<bool>("search");
        QTest::addColumn<SandboxFault>("fault");
        QTest::addColumn<QString>("box");
        const SandboxFault refused = SandboxFault::failure("0999", QStringLiteral("系统繁忙"));
        const SandboxFault html = SandboxFault::rawBody("<html>502 Bad Gateway</html>");
        // A list that never came says that it was not refreshed.
        const QString notRefreshed = QStringLiteral("提示|") + listNotRefreshedText();
        QTest::newRow("query, no network") << false << SandboxFault::dropConnection() << notRefreshed;
        QTest::newRow("query, refused")
            << false << refused << QStringLiteral("提示|系统繁忙\n") + listNotRefreshedText();
        QTest::newRow("query, no JSON") << false << html << notRefreshed;
        QTest::newRow("search, no network") << true << SandboxFault::dropConnection() << notRefreshed;
        QTest::newRow("search, refused")
            << true << refused << QStringLiteral("提示|系统繁忙\n") + listNotRefreshedText();
        QTest::newRow("search, no JSON") << true << html << notRefreshed;
    }

    void failedFetchKeepsRecords()
    {
        QFETCH(bool, search);
        QFETCH(SandboxFault, fault);
        QFETCH(QString, box);
        // The gateway does hold records for waybills 1 and 2. If the page replaced rows in spite
        // of the failure, it would have something to put there.
        setGatewayRecords({gatewayRecord(1, 1), gatewayRecord(2, 1)});
        // The three rows end up in the three states "1", "0" and "2", so a row lost in any one of
        // them is noticed.
        QVERIFY(m_f->addRecords(3, QStringLiteral("1")));
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set submit_status = ? where waybill_no = ?",
                    {QStringLiteral("0"), waybill(2)}));
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set submit_status = ? where waybill_no = ?",
                    {QStringLiteral("2"), waybill(3)}));
        // The id is part of the picture: a row replaced by the gateway's record would carry 80001
        // in place of its local id, even where waybill and state are the same.
        const QStringList before = m_f->records("waybill_no,submit_status,ser_seq_id");
        QCOMPARE(before.size(), 3);
        makePage();
        m_f->gateway().setFault(kQuery + (search ? "/1/50" : "/1/100"), fault);
        if (!box.isEmpty())
            answerBoxes(1);
        if (search)
            page()->slotSearch({waybill(1), waybill(2)});
        else
            QTest::mouseClick(child<QPushButton>(page(), "queryButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->gateway().requestCount(kQuery + (search ? "/1/50" : "/1/100")), 1);
        waitForRun();
        QCOMPARE(shownBoxes(), box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(m_f->records("waybill_no,submit_status,ser_seq_id"), before);
        QCOMPARE(page()->model()->rowCount(), 3);
    }

    // A fetched record never takes the place of a local weighing that was
    // not submitted; the submitted ones are replaced by the answer.
    void fetchKeepsUnsubmitted_data()
    {
        QTest::addColumn<bool>("search");
        QTest::newRow("query") << false;
        QTest::newRow("search") << true;
    }

    void fetchKeepsUnsubmitted()
    {
        QFETCH(bool, search);
        // Waybill 3 is missing from the gateway on purpose. Locally it is submitted, so both kinds
        // of fetch drop it and nothing comes in its place, which leaves two rows.
        setGatewayRecords({gatewayRecord(1, 1), gatewayRecord(2, 0)});
        QVERIFY(m_f->addRecords(3, QStringLiteral("2"))); // weighed here, weight 1.25
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set submit_status = ? where waybill_no in (?, ?)",
                    {QStringLiteral("1"), waybill(2), waybill(3)}));
        makePage();
        if (search)
            page()->slotSearch({waybill(1), waybill(2)});
        else
            QTest::mouseClick(child<QPushButton>(page(), "queryButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->gateway().requestCount(kQuery + (search ? "/1/50" : "/1/100")), 1);
        waitForRun();
        // Waybill 1 keeps its state, its weight 1.25 and its local id. Waybill 2 has become the
        // gateway's record: 80000 + 2 as id, weight 2.5, and state "0" from opResult 0.
        QCOMPARE(m_f->records("waybill_no,submit_status,actual_weight,ser_seq_id"),
                 (QStringList{waybill(1) + "|2|1.25|90001", waybill(2) + "|0|2.5|80002"}));
        QCOMPARE(page()->model()->rowCount(), 2);
    }

    // A refusal must also end the run: once the box is answered the page is no longer busy and the
    // overlay is gone, so the clerk can query again.
    void refusedQueryKeepsNothingRunning()
    {
        makePage();
        m_f->gateway().setFault(kQuery + "/1/100",
                                SandboxFault::failure("0101", QStringLiteral("查询过于频繁")));
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(page(), "queryButton"), Qt::LeftButton);
        QTRY_VERIFY(!page()->isBusy());
        QCOMPARE(shownBoxes(), QStringList{"提示|查询过于频繁\n" + listNotRefreshedText()});
        QVERIFY(!page()->overlay()->isVisible());
    }

    // Each action refuses in two ways: a tool tip at the button or a message box. An empty text
    // means that the refusal of that kind must not appear. The edit rows are all refusals, since
    // an allowed edit opens the modal dialog, which editSavesAndSubmits drives.
    void stateRules_data()
    {
        QTest::addColumn<QString>("states"); // the ticked rows' states
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("submitted"); // requests to f19
        QTest::addColumn<int>("left");      // rows left
        QTest::newRow("submit succeeded") << "1"
                                          << "submit"
                                          << ""
                                          << "提示|已提交成功的数据不能再次提交！" << 0 << 2;
        QTest::newRow("submit failed") << "0"
                                       << "submit"
                                       << ""
                                       << "" << 1 << 2;
        QTest::newRow("submit kept") << "2"
                                     << "submit"
                                     << ""
                                     << "" << 1 << 2;
        QTest::newRow("submit nothing") << ""
                                        << "submit"
                                        << "请选择未提交或者称重失败的数据进行提交！"
                                        << "" << 0 << 2;
        QTest::newRow("edit succeeded") << "1"
                                        << "edit"
                                        << "已提交成功的数据不能编辑！"
                                        << "" << 0 << 2;
        QTest::newRow("edit two") << "2,0"
                                  << "edit"
                                  << "请选择一条未提交或者提交失败的数据！"
                                  << "" << 0 << 2;
        QTest::newRow("edit nothing") << ""
                                      << "edit"
                                      << "请选择未提交或者提交失败的数据！"
                                      << "" << 0 << 2;
        QTest::newRow("delete failed") << "0"
                                       << "delete"
                                       << ""
                                       << "提示|已提交的数据不能删除！" << 0 << 2;
        QTest::newRow("delete succeeded") << "1"
                                          << "delete"
                                          << ""
                                          << "提示|已提交的数据不能删除！" << 0 << 2;
        QTest::newRow("delete kept") << "2"
                                     << "delete"
                                     << ""
                                     << "提示|确定删除1条数据？" << 0 << 1;
        QTest::newRow("delete nothing") << ""
                                        << "delete"
                                        << "请选择未提交的数据！"
                                        << "" << 0 << 2;
    }

    void stateRules()
    {
        QFETCH(QString, states);
        QFETCH(QString, action);
        QFETCH(QString, tip);
        QFETCH(QString, box);
        QFETCH(int, submitted);
        QFETCH(int, left);
        QVERIFY(m_f->addRecords(2, QStringLiteral("2")));
        // The first state goes to waybill 1, the second to waybill 2, and each of these rows is
        // ticked. "2,0" ticks both; an empty text gives an empty list and ticks none, because the
        // empty parts are skipped.
        const QStringList s = states.split(',', Qt::SkipEmptyParts);
        for (int i = 0; i < s.size(); ++i)
            QVERIFY(m_f->database()->exec("update tb_weight_data_review set submit_status = ?, "
                                          "select_status = 1 where waybill_no = ?",
                                          {s.at(i), waybill(i + 1)}));
        makePage();
        if (!box.isEmpty())
            answerBoxes(1);
        // The buttons' object names are the action with "Button" after it, so "edit" clicks
        // "editButton". A new action in the table needs a button named that way.
        QTest::mouseClick(child<QPushButton>(page(), qPrintable(action + "Button")),
                          Qt::LeftButton);
        if (!tip.isEmpty())
            QTRY_COMPARE(QToolTip::text(), tip);
        QCOMPARE(shownBoxes(), box.isEmpty() ? QStringList() : QStringList{box});
        // With no request expected there is nothing to wait for. The count is compared once more
        // after the run has ended, so a request sent against the rules or a second one is caught.
        if (submitted)
            QTRY_COMPARE(m_f->gateway().requestCount(kSubmit), submitted);
        waitForRun();
        QCOMPARE(m_f->gateway().requestCount(kSubmit), submitted);
        QCOMPARE(m_f->count("tb_weight_data_review"), left);
    }

    // 删除 of the ticked unsubmitted rows while the file cannot be written
    // (read-only): every row stays, with its note, and the clerk hears why;
    // written again, the same 删除 takes them all.
    void deleteRefusedByTheFileIsTold()
    {
        QVERIFY(m_f->addRecords(3, QStringLiteral("2")));
        // Ticks waybills 1 and 3 and leaves 2, which has to outlast the successful deletion
        // further down.
        QVERIFY(m_f->database()->exec("update tb_weight_data_review set select_status = 1 where "
                                      "waybill_no != ?",
                                      {waybill(2)}));
        // Its weighing's wait ended unfound: the note goes with the row.
        QVERIFY(m_f->database()->exec(
            "insert into weighing_lapsed (waybill_no, sent_at) values (?, 0)", {waybill(1)}));
        makePage();
        // SQLite's query_only holds for one connection: writes on it fail while reads go on, so
        // the list can still be shown. It must therefore be set on the connection the page itself
        // writes with.
        const auto readOnly = [&](bool on) {
            QSqlQuery query(m_f->database()->userDatabase());
            return query.exec(QStringLiteral("PRAGMA query_only = %1").arg(on ? 1 : 0));
        };
        QVERIFY(readOnly(true));
        // Two boxes come up in turn: the question whether to delete, and then the report that
        // nothing was deleted.
        answerBoxes(2);
        QTest::mouseClick(child<QPushButton>(page(), "deleteButton"), Qt::LeftButton);
        QVERIFY(readOnly(false));
        QCOMPARE(shownBoxes(), (QStringList{QStringLiteral("提示|确定删除2条数据？"),
                                            QStringLiteral("提示|2条数据没有删除。\n")
                                                + DatabaseOperator::readOnlyText()}));
        QCOMPARE(m_f->count("tb_weight_data_review"), 3);
        QCOMPARE(page()->model()->rowCount(), 3);
        // The note about waybill 1 has to share the fate of its row: kept while the row is kept,
        // and gone once the row is deleted.
        QCOMPARE(m_f->count("weighing_lapsed"), 1);

        // Forgets the boxes of the first attempt, so the comparison after the second one sees just
        // its single question.
        DialogAnswers::clear();
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(page(), "deleteButton"), Qt::LeftButton);
        QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|确定删除2条数据？")});
        QCOMPARE(m_f->records("waybill_no"), QStringList{waybill(2)});
        QCOMPARE(page()->model()->rowCount(), 1);
        QCOMPARE(m_f->count("weighing_lapsed"), 0);
    }

    // A submission the gateway refuses without a reason, under English: the
    // record keeps the page's note in Chinese, as it is exported, and the
    // list and the box read it in English.
    void refusalNoteStoredInChineseUnderEnglish()
    {
        // 2 selects the English catalogue. It is in force before the page is built, so the page's
        // own texts are English too, and it stays so until the test returns.
        const CatalogueScope english(2);
        QVERIFY(english.isValid());
        QVERIFY(m_f->addRecords(1, QStringLiteral("2")));
        QVERIFY(m_f->database()->exec("update tb_weight_data_review set select_status = 1"));
        makePage();
        // A refusal with an empty message leaves the page without a reason from the gateway, so it
        // has to use its own note. The fault holds for one submission.
        m_f->gateway().setFault(kSubmit, SandboxFault::rewritten([](QJsonObject &reply) {
                                             reply["success"] = false;
                                             reply["errorCode"] = "0999";
                                             reply["errorMessage"] = QString();
                                             reply["obj"] = QJsonValue();
                                         }).times(1));
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->gateway().requestCount(kSubmit), 1);
        waitForRun();
        QCOMPARE(m_f->records("waybill_no,submit_status,operation_msg"),
                 QStringList{waybill(1) + QStringLiteral("|2|服务器数据异常。")});
        // Column 3 shows the stored note, translated when it is read. Were the English text
        // stored, an export would depend on the language the clerk had set at the time.
        QCOMPARE(page()->model()->index(0, 3).data().toString(),
                 QStringLiteral("Invalid data from the server."));
        QCOMPARE(shownBoxes().size(), 1);
        QVERIFY2(shownBoxes().first().contains(
                     QStringLiteral("The server did not accept this submission: Invalid data from "
                                    "the server.\n")),
                 qPrintable(shownBoxes().first()));
    }

    // The edit dialog writes the fields back into the row; "保存并提交"
    // also submits the edited waybill.
    void editSavesAndSubmits_data()
    {
        QTest::addColumn<bool>("submit");
        QTest::newRow("保存") << false;
        QTest::newRow("保存并提交") << true;
    }

    void editSavesAndSubmits()
    {
        QFETCH(bool, submit);
        // Both rows start as failed, "0", so the change to "2" after a plain save can be seen.
        QVERIFY(m_f->addRecords(2, QStringLiteral("0")));
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set select_status = 1 where waybill_no = ?",
                    {waybill(2)}));
        makePage();
        ModalSteps steps;
        // The step has to be in place before the click: the dialog is modal, and mouseClick() does
        // not return until it closes. A QVERIFY failing in here leaves the step and not the test,
        // so the dialog would stay open.
        steps.add([submit](QWidget *w) {
            auto *dialog = qobject_cast<QKXDataReviewEdit *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->waybillEdit->text(), waybill(2));
            dialog->weightEdit->setText(QStringLiteral("3.75"));
            // Two child waybills together with the main one make the parcel quantity of 3 checked
            // below; the page derives it, as the test never sets it.
            dialog->childEdit->setText(QStringLiteral("KX0000000102,KX0000000103"));
            QTest::mouseClick(submit ? dialog->saveSubmitButton : dialog->saveButton,
                              Qt::LeftButton);
        });
        QTest::mouseClick(child<QPushButton>(page(), "editButton"), Qt::LeftButton);
        // Shows that the dialog did open. Without it, a click that opened nothing would be noticed
        // just by the unchanged row.
        QCOMPARE(steps.remaining(), 0);
        QCOMPARE(m_f->records("waybill_no,actual_weight,parcel_quantity").last(),
                 waybill(2) + "|3.75|3");
        if (submit) {
            QTRY_COMPARE(m_f->gateway().requestCount(kSubmit), 1);
            waitForRun();
            const QJsonArray sent =
                QJsonDocument::fromJson(m_f->gateway().lastRequest(kSubmit).body).array();
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().toObject().value("actualWeight").toString(),
                     QStringLiteral("3.75"));
            QTRY_COMPARE(m_f->records("submit_status").last(), QStringLiteral("1"));
        } else {
            // The correction is the clerk's until it goes: not submitted, and
            // a query keeps it in place of the gateway's failed record.
            QCOMPARE(m_f->gateway().requestCount(kSubmit), 0);
            // The gateway's verdict "0" belonged to the old values. With "2" the row counts as not
            // submitted, and that state is what protects it from the query that follows.
            QCOMPARE(m_f->records("submit_status").last(), QStringLiteral("2"));
            QTest::mouseClick(child<QPushButton>(page(), "queryButton"), Qt::LeftButton);
            QTRY_COMPARE(m_f->gateway().requestCount(kQuery + "/1/100"), 1);
            waitForRun();
            QVERIFY(m_f->records("waybill_no,actual_weight,submit_status")
                        .contains(waybill(2) + "|3.75|2"));
        }
    }

    // While a submission runs a search deletes nothing and sends nothing.
    void searchRefusedWhileListRuns()
    {
        QVERIFY(m_f->addRecords(3, QStringLiteral("2")));
        // Waybill 3 is a submitted row, the kind a search would drop. That makes the unchanged
        // count of 3 below a real proof that the search did nothing.
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set submit_status = '1' where waybill_no = ?",
                    {waybill(3)}));
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set select_status = 1 where waybill_no = ?",
                    {waybill(1)}));
        makePage();
        // The delay keeps the submission running long enough for the search to come in the middle;
        // the check on the thread after the click makes sure that it does.
        m_f->gateway().setFault(kSubmit, SandboxFault::delay(1500));
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        QVERIFY(page()->requestThread()->isRunning());
        page()->slotSearch({waybill(3)});
        QCOMPARE(m_f->count("tb_weight_data_review"), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->runOnItsWay(), 10000);
        waitForRun();
        // Checked after the run has ended: the refused search was not put off until later either.
        QCOMPARE(m_f->gateway().requestCount(kQuery + "/1/50"), 0);
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
    }

    // A run's answers are taken in after its thread has ended: a 查询
    // clicked in between starts nothing, and a 查询 after them goes.
    void queryWaitsForTheAnswersOfTheRunBefore()
    {
        makePage();
        waitForRun();
        const QString queryPage = kQuery + "/1/100";
        // Taken as a base, so the comparisons below count the queries of this test's two clicks
        // and nothing that came before.
        const int queries = m_f->gateway().requestCount(queryPage);
        // The search's answer does not come in time (the gateway answers on
        // this thread, which waits for the search's thread to end).
        page()->requestThread()->setTimeout(200);
        answerBoxes(1, 0);
        page()->slotSearch({waybill(1)});
        // wait() blocks this thread without handling events, so the thread's end and its answers
        // stay queued. This makes the gap the test needs: the thread is over, yet the run is still
        // on its way.
        QVERIFY(page()->requestThread()->wait(20000));
        QVERIFY(page()->runOnItsWay());
        QTest::mouseClick(child<QPushButton>(page(), "queryButton"), Qt::LeftButton);
        waitForRun();
        // The click in the gap was dropped, not kept for later, so the count has not moved even
        // after the run was taken in.
        QCOMPARE(m_f->gateway().requestCount(queryPage), queries);
        // The search without its answer was told as not refreshing the list.
        QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|") + listNotRefreshedText()});
        // The short limit was for the search alone. The real query needs time for the gateway to
        // answer, as both live on this thread's event loop.
        page()->requestThread()->setTimeout(20000);
        QTest::mouseClick(child<QPushButton>(page(), "queryButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(queryPage), queries + 1, 20000);
        waitForRun();
    }

    void dateRangeSwap_data()
    {
        QTest::addColumn<bool>("moveEnd");
        QTest::newRow("end before start") << true;
        QTest::newRow("start after end") << false;
    }

    void dateRangeSwap()
    {
        QFETCH(bool, moveEnd);
        makePage();
        auto *start = child<QDateTimeEdit>(page(), "startEdit");
        auto *end = child<QDateTimeEdit>(page(), "endEdit");
        // China's dates: the gateway reads the range as China time.
        const QDate today = ChinaTime::now().date();
        // The limits the page sets: the start may go back a year, the end reaches the last second
        // of today, and the range begins a week back.
        QCOMPARE(start->minimumDateTime().date(), today.addYears(-1));
        QCOMPARE(end->maximumDateTime().toString("yyyy-MM-dd hh:mm:ss"),
                 today.toString("yyyy-MM-dd") + " 23:59:59");
        QCOMPARE(start->dateTime().date(), today.addDays(-7));
        const QDateTime moved =
            moveEnd ? start->dateTime().addDays(-2) : end->dateTime().addSecs(-60);
        // Moving one end past the other does not get refused: the other end follows to the same
        // moment, so the range never runs backwards. Here the end goes two days before the start
        // and takes the start with it.
        if (moveEnd) {
            end->setDateTime(moved);
            QCOMPARE(start->dateTime(), moved);
        } else {
            // The end is first moved back a day to make room, which keeps the order, as the start
            // lies a week back. Then the start goes to one minute before the old end, 23 hours and
            // 59 minutes after the new one, and the end has to follow it.
            const QDateTime later = end->dateTime();
            end->setDateTime(later.addDays(-1));
            start->setDateTime(later.addSecs(-60));
            QCOMPARE(end->dateTime(), later.addSecs(-60));
        }
    }

    void rules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("record with volumetric values") << "light";
        QTest::newRow("record without") << "plain";
    }

    // recordToJson() reads a record by position, so this row is laid out by index and unset cells
    // are empty strings. A column moved in the query that feeds it has to be moved here and there
    // together.
    void rules()
    {
        QFETCH(QString, kind);
        const bool light = kind == "light";
        QList<QVariant> row;
        for (int i = 0; i < 24; ++i)
            row << QString();
        // The measures further down are filled in for both kinds of record (10 x 20 x 15 gives the
        // 3000). So when cargoVolume is missing from the plain record, that is not because its
        // cell was empty.
        row[5] = waybill(7);
        row[6] = light ? QStringLiteral("KX0000000008") : QString();
        row[8] = "7551234567";
        row[9] = "755A";
        row[10] = "01234567";
        row[12] = "2";
        row[13] = "1.5";
        row[14] = light ? "1" : "0";
        row[15] = "0.500";
        row[16] = "10.00";
        row[17] = "20.00";
        row[18] = "15.00";
        row[19] = "3000.00";
        row[20] = "2026-12-01 10:00:00";
        row[22] = light ? "2" : "";
        row[23] = "0";
        const QJsonObject o = WeighingReview::recordToJson(row);
        QCOMPARE(o.value("inputOpDate").toString(), QStringLiteral("2026-12-01 10:00:00"));
        QCOMPARE(o.contains("allChildWbNo"), light);
        QCOMPARE(o.contains("cargoVolume"), light);
        QCOMPARE(o.contains("expressType"), light);
        QCOMPARE(o.value("sourceZoneCode").toString(), QStringLiteral("755A"));
        // Cell 12 holds "2" and cell 23 holds "0"; the "0" here shows that the way of weighing is
        // taken from the last cell.
        QCOMPARE(o.value("weightType").toString(), QStringLiteral("0"));
        // The submission carries text alone, so a number or a null slipping into the object for
        // any field fails here.
        for (const QJsonValue &v : o)
            QVERIFY(v.isString());
    }

    void titlesWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 2;
        QTest::newRow("中文繁体") << 1;
    }

    // Under the catalogues every shown column of the list is as wide as its
    // title needs (English titles are long).
    void titlesWhole()
    {
        QFETCH(int, language);
        // Widths depend on the font, so the client's own is set before the page is built and
        // measured.
        ClientFontScope font;
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        QVERIFY(m_f->addRecords(3, QStringLiteral("1")));
        makePage();
        QCoreApplication::processEvents();
        // The picture is saved when the variable names a directory; otherwise the test just
        // measures. The language is part of the file name, so one row does not overwrite the
        // other's picture.
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(page()->grab().save(dir + QStringLiteral("/weighing-review-%1.png").arg(language)));
        // The page may hold other tables, so the one wanted is found by the model it shows. A null
        // here would otherwise crash the next step, hence the check.
        QTableView *table = nullptr;
        for (QTableView *view : page()->findChildren<QTableView *>())
            if (view->model() == page()->model())
                table = view;
        QVERIFY(table);
        const QStringList cut = cutHeaderTitles(table->horizontalHeader());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String(", "))));
    }

    void reasonsWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("中文简体") << 0;
        QTest::newRow("中文繁体") << 1;
        QTest::newRow("English") << 2;
    }

    // The reasons the records were not submitted read whole in the list, in
    // every language: a short one on its line, long ones (the gateway's
    // words, the client's own) wrapped within a column of a message's width.
    void reasonsWhole()
    {
        // Runs for simplified Chinese as well, unlike titlesWhole, because the length of the
        // reasons matters in every language.
        QFETCH(int, language);
        ClientFontScope font;
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        QVERIFY(m_f->addRecordsWithReasons());
        makePage();
        QCoreApplication::processEvents();
        // 3 is the column of the stored note, the same one refusalNoteStoredInChineseUnderEnglish
        // reads. The returned list describes the reasons that are cut, and must be empty.
        const QStringList cut = WeighingFixture::cutReasons(
            page(), page()->model(), 3, QStringLiteral("weighing-review-reasons-%1").arg(language));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    void screenshot()
    {
        ClientFontScope font;
        // Fourteen rows fit on one page. Waybill 3 is turned into a failed row with a reason and
        // waybill 5 into a ticked, unsubmitted one, so the picture shows all three states. Without
        // the directory variable, the row count is all that this test checks.
        QVERIFY(m_f->addRecords(14, QStringLiteral("1")));
        QVERIFY(m_f->database()->exec("update tb_weight_data_review set submit_status = '0', "
                                      "operation_msg = '运单号不存在' where waybill_no = ?",
                                      {waybill(3)}));
        QVERIFY(m_f->database()->exec("update tb_weight_data_review set submit_status = '2', "
                                      "select_status = 1, express_type = '9' where waybill_no = ?",
                                      {waybill(5)}));
        makePage();
        QCoreApplication::processEvents();
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(page()->grab().save(dir + "/weighing-review.png"));
        QCOMPARE(page()->model()->rowCount(), 14);
    }
};

// The class has Q_OBJECT and is defined in this source file, so its moc output has to be included
// below, after the class.
NQP_TEST_MAIN(WeighingReviewTest)
#include "tst_weighingreview.moc"
