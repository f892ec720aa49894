// A weighing the gateway refused, corrected in 数据审核 ▸ 编辑 and sent again
// with 保存并提交, its answer lost (the sandbox holds the request and takes it
// only when the test says, or never; or takes it and loses the reply, and
// the settling search too): the record keeps what the clerk wrote through
// 查询, the number search, the next day's 称重 and its 重置, until its own
// record at the gateway settles it, or the wait for it ends and it stays
// unsubmitted with the clerk's values. The purges go by China's day of a
// clock the gateway does not contradict, and 数据审核's range moves on past
// China's midnight while the page is open. ctest runs this file in China
// time, UTC and New York time.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>

#include "CatalogueScope.h"
#include "communication/GatewayClock.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "database/WeighingsOut.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "platform/SteadyClock.h"
#include "support/ToolFixture.h"
#include "support/WeighingFixture.h"
#include "tool/WeighingLogic.h"
#include "tool/WeighingPage.h"
#include "tool/WeighingRecordEdit.h"
#include "tool/WeighingReview.h"
#include "tool/WeighingSettle.h"

using namespace WeighingTest;

namespace {

const QString kSubmit = QStringLiteral("/kx_nqp_toolbox/weightService/f19");
// The settling search and the first page of the time-range query.
const QString kRecords = QStringLiteral("/kx_nqp_toolbox/weightService/f20/1/100");
const QString kSearch = QStringLiteral("/kx_nqp_toolbox/weightService/f20/1/50");
const QString kWaybill = QStringLiteral("KX1000000001");
const QString kWrongCard = QStringLiteral("755123");
const QString kCard = QStringLiteral("7551234567");
const QString kCardB = QStringLiteral("7559876543"); // the clerk's later edit
// The pages' request time-out: no case here waits it out (a lost answer is a
// connection dropped), so it is long enough for a loaded machine's slowest
// answer, and below the waits the cases give a settling.
constexpr int kTimeoutMs = 15000;

QDateTime china(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::OffsetFromUTC, 8 * 3600);
}

// A box of the review page, its title in the interface language.
QString box(const QString &text)
{
    return QCoreApplication::translate("QKXDataReview", "提示") + QLatin1Char('|') + text;
}

// The gateway's weighing route, holding the requests it gets instead of
// taking them (their connections closed without a reply): the request is
// lost on its way. take() hands them to the route as they came.
class HeldSubmissions
{
public:
    explicit HeldSubmissions(SandboxGateway &gateway, bool hold = true) : m_gateway(gateway)
    {
        if (!hold) {
            m_ok = true;
            return;
        }
        m_ok = m_gateway.wrapRoute("POST", kSubmit, [this](SandboxGateway::Handler inner) {
            m_inner = inner;
            m_route = inner;
            return [this](const SandboxRequest &request, SandboxGateway &) {
                m_held << request;
                return SandboxResponse::ok(QJsonObject());
            };
        });
        m_gateway.setFault(kSubmit, SandboxFault::dropConnection());
    }
    ~HeldSubmissions() { stop(); }
    bool ok() const { return m_ok; }
    int held() const { return m_held.size(); }
    QByteArray body(int i) const { return m_held.value(i).body; }
    // The gateway takes what it holds now (also after stop()).
    void take()
    {
        for (const SandboxRequest &r : qAsConst(m_held))
            m_route(r, m_gateway);
        m_held.clear();
    }
    // The route answers again as it does (what is held stays untaken).
    void stop()
    {
        if (!m_inner)
            return;
        const SandboxGateway::Handler inner = m_inner;
        m_gateway.wrapRoute("POST", kSubmit, [inner](SandboxGateway::Handler) { return inner; });
        m_gateway.clearFault(kSubmit);
        m_inner = nullptr;
    }

private:
    SandboxGateway &m_gateway;
    SandboxGateway::Handler m_inner;
    SandboxGateway::Handler m_route; // the route's own handler
    QList<SandboxRequest> m_held;
    bool m_ok = false;
};

} // namespace

class WeighingResubmitTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;
    ManualClock m_clock{QDateTime::currentDateTime()};
    std::unique_ptr<ManualSteadyClock> m_steady;

    DatabaseOperator *db() { return m_f->database(); }

    // A run of the program (a fresh steady clock) at this instant, the
    // gateway's clock agreeing, its login heard.
    bool startAt(const QDateTime &instant)
    {
        SteadyClock::install(nullptr);
        m_steady = std::make_unique<ManualSteadyClock>(1000);
        SteadyClock::install(m_steady.get());
        m_clock.set(instant);
        return m_f->gatewayAt(instant);
    }

    // Time passes for the client, its steady clock and the gateway.
    void pass(qint64 secs)
    {
        m_clock.advanceSecs(secs);
        m_steady->advanceSecs(secs);
        sandboxSetClockOffset(m_clock.now().toMSecsSinceEpoch()
                              - QDateTime::currentMSecsSinceEpoch());
    }

    QStringList marks()
    {
        QStringList out;
        for (const OutWeighing &w : WeighingsOut::load(db()->userDatabase()))
            out << w.waybill;
        return out;
    }

    bool inProgress()
    {
        for (const QString &reason : m_f->records("operation_msg"))
            if (reason == WeighingSettle::submittingText()
                || reason == WeighingSettle::askingText())
                return true;
        return false;
    }

    std::unique_ptr<QKXDataReview> reviewPage(bool settleOnOpening = true)
    {
        auto page = std::make_unique<QKXDataReview>(db(), nullptr, settleOnOpening);
        page->requestThread()->setTimeout(kTimeoutMs);
        page->settler()->thread()->setTimeout(kTimeoutMs);
        return page;
    }

    void waitIdle(QKXDataReview *review)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!review->runOnItsWay() && !review->isBusy()
                                     && !review->settler()->isBusy() && !inProgress(),
                                 20000);
    }

    // The clerk's record, state "2", weighed now with a card the gateway
    // refuses; ticked and sent with 提交: the gateway's refusal is stored.
    void refusedRecord(QKXDataReview *review)
    {
        Weighing::Input in;
        in.waybill = kWaybill;
        in.weight = "2.5";
        in.card = kWrongCard;
        in.employee = "01234567";
        in.outlet = "755A";
        in.weighWay = Weighing::TypedWay;
        in.inputTime = Weighing::weighingTimeNow();
        QVERIFY(db()->saveWeightReview(Weighing::reviewValues(in)));
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        review->refreshList();
        QTest::mouseClick(child<QPushButton>(review, "submitButton"), Qt::LeftButton);
        waitIdle(review);
        QCOMPARE(records(), QStringList{row("0", kWrongCard, QStringLiteral("月结卡号不正确"))});
        QVERIFY(marks().isEmpty());
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
    }

    // 编辑: the card corrected, 保存并提交, the answer lost. Held: the request
    // is held on its way (HeldSubmissions), the settling search finds
    // nothing of it. Otherwise the gateway took it and its reply was lost,
    // and the settling search was lost as well. Either way the box tells
    // the weighing as not found yet.
    // The record ticked, 编辑: the card corrected, 保存并提交; one box answered.
    void saveAndSubmitCorrected(QKXDataReview *review)
    {
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        review->refreshList();
        ModalSteps steps;
        steps.add([](QWidget *w) {
            auto *dialog = qobject_cast<QKXDataReviewEdit *>(w);
            QVERIFY(dialog);
            dialog->cardEdit->setText(kCard);
            QTest::mouseClick(dialog->saveSubmitButton, Qt::LeftButton);
        });
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(review, "editButton"), Qt::LeftButton);
        QCOMPARE(steps.remaining(), 0);
    }

    void resubmitCorrected(QKXDataReview *review, bool held)
    {
        if (!held) {
            m_f->gateway().setFault(kSubmit, SandboxFault::dropConnection().times(1));
            m_f->gateway().setFault(kRecords, SandboxFault::dropConnection().times(1));
        }
        const int searches = m_f->gateway().requestCount(kRecords);
        saveAndSubmitCorrected(review);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->gateway().requestCount(kRecords) == searches + 1, 20000);
        waitIdle(review);
        WeighingSettle::Outcome told = pending();
        told.failed = !held;
        QCOMPARE(shownBoxes().last(), box(WeighingSettle::outcomeText(told)));
        QCOMPARE(records(), QStringList{row("0", kCard, WeighingSettle::pendingText())});
        QCOMPARE(marks(), QStringList{kWaybill});
        QCOMPARE(gatewayRecord(), held ? kWrongCard + "|0" : kCard + "|1");
    }

    static WeighingSettle::Outcome pending()
    {
        WeighingSettle::Outcome o;
        o.pending = QStringList{kWaybill};
        return o;
    }

    QStringList records()
    {
        return m_f->records("waybill_no,submit_status,customer_code,operation_msg");
    }

    static QString row(const QString &state, const QString &card, const QString &reason)
    {
        return QStringList{kWaybill, state, card, reason}.join('|');
    }

    void query(QKXDataReview *review)
    {
        const int before = m_f->gateway().requestCount(kRecords);
        QTest::mouseClick(child<QPushButton>(review, "queryButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->gateway().requestCount(kRecords) == before + 1, 20000);
        waitIdle(review);
    }

    // The page has handled the replies once the hand-over queued after its
    // own has come (the page takes no overlay for a search).
    void search(QKXDataReview *review)
    {
        const int before = m_f->gateway().requestCount(kSearch);
        bool handled = false;
        const QMetaObject::Connection c =
            connect(review->requestThread(), &QThread::finished, review,
                    [&handled] { handled = true; }, Qt::QueuedConnection);
        review->slotSearch({kWaybill});
        QTRY_VERIFY_WITH_TIMEOUT(handled, 20000);
        disconnect(c);
        QCOMPARE(m_f->gateway().requestCount(kSearch), before + 1);
        waitIdle(review);
    }

    // The card the gateway's record of the waybill carries, and its result.
    QString gatewayRecord()
    {
        for (const QJsonValue &v : m_f->account().value("weighings").toArray()) {
            const QJsonObject w = v.toObject();
            if (w.value("waybillNo").toString() == kWaybill)
                return w.value("custCode").toString() + "|" + QString::number(w.value("opResult").toInt());
        }
        return QString();
    }

    void addRecord(const QString &waybill, const QString &state, const QString &weighed)
    {
        QVERIFY(db()->saveWeightReview({"",       "",     state,      waybill, "",     "",
                                        kCard,    "755A", "01234567", "",      "1",    "1.25",
                                        "0",      "",     "0.00",     "0.00",  "0.00", "0.00",
                                        weighed,  "",     "1",        "2"}));
    }

    // The cards of the waybill's weighings every request to the gateway's
    // weighing route carried, in order (a request held on its way counts
    // once, when it came).
    QStringList sentCards()
    {
        QStringList out;
        for (const SandboxRequest &r : m_f->gateway().requests(kSubmit))
            for (const QJsonValue &v : QJsonDocument::fromJson(r.body).array())
                if (v.toObject().value("waybillNo").toString() == kWaybill)
                    out << v.toObject().value("custCode").toString();
        return out;
    }

    // The gateway turns down the next weighing request as too busy.
    void gatewayBusy()
    {
        QJsonObject account = m_f->account();
        account["busy"] = 1;
        m_f->setAccount(account);
    }

    // 编辑: the card corrected, 保存并提交; the gateway busy refuses it.
    void resubmitRefused(QKXDataReview *review)
    {
        gatewayBusy();
        const int sent = m_f->gateway().requestCount(kSubmit);
        saveAndSubmitCorrected(review);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->gateway().requestCount(kSubmit) == sent + 1, 20000);
        waitIdle(review);
    }

    void submit(QKXDataReview *review)
    {
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        review->refreshList();
        QTest::mouseClick(child<QPushButton>(review, "submitButton"), Qt::LeftButton);
        waitIdle(review);
    }

    // The wait for the corrected record's answer ends (ten minutes on):
    // 提交 asks for it and keeps it unsubmitted with the clerk's card.
    void waitEnds(QKXDataReview *review)
    {
        pass(WeighingSettle::kMayArriveSecs);
        answerBoxes(1);
        submit(review);
        WeighingSettle::Outcome notHeld;
        notHeld.notHeld = QStringList{kWaybill};
        QCOMPARE(shownBoxes().last(), box(WeighingSettle::outcomeText(notHeld)));
        QCOMPARE(records(), QStringList{row("2", kCard, WeighingSettle::notHeldText())});
        QVERIFY(marks().isEmpty());
    }

    // 保存并提交 with the card corrected (A) held on its way past the wait;
    // then 编辑 to the card given and 保存; then the gateway takes A.
    void editedPastTheWait(QKXDataReview *review, const QString &card)
    {
        HeldSubmissions lost(m_f->gateway());
        QVERIFY(lost.ok());
        resubmitCorrected(review, true);
        waitEnds(review);
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        review->refreshList();
        ModalSteps steps;
        steps.add([&card](QWidget *w) {
            auto *dialog = qobject_cast<QKXDataReviewEdit *>(w);
            QVERIFY(dialog);
            dialog->cardEdit->setText(card);
            QTest::mouseClick(dialog->saveButton, Qt::LeftButton);
        });
        QTest::mouseClick(child<QPushButton>(review, "editButton"), Qt::LeftButton);
        QCOMPARE(steps.remaining(), 0);
        QCOMPARE(records(), QStringList{row("2", card, WeighingSettle::notHeldText())});
        lost.take();
        QCOMPARE(gatewayRecord(), kCard + "|1");
    }

    // The request held on its way and taken later, or taken at once and
    // its reply lost.
    static void resubmissions()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("request held on its way") << true;
        QTest::newRow("taken, the reply lost") << false;
    }

private slots:
    void initTestCase()
    {
        m_f.reset(new WeighingFixture);
        QVERIFY(m_f->isValid());
    }

    void cleanupTestCase() { m_f.reset(); }

    void init()
    {
        for (const char *table : {"tb_weight_data_review", "tb_weight_bussiness", "weighing_out",
                                  "weighing_lapsed", "weighing_sent_values"})
            QVERIFY(db()->exec(QStringLiteral("delete from %1").arg(QLatin1String(table))));
        m_f->gateway().clearFaults();
        m_f->gateway().clearRequests();
        m_f->gateway().state(QStringLiteral("weighing")).remove(WeighingFixture::kUser);
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
        QVERIFY(m_f->addConfiguration("1001", QStringLiteral("南山仓日常件"), kCard, "755A", "01234567"));
        Clock::install(&m_clock);
    }

    void cleanup()
    {
        Clock::install(nullptr);
        SteadyClock::install(nullptr);
        m_steady.reset();
        sandboxSetClockOffset(0);
        DialogAnswers::clear();
    }

    // 查询 and the number search while the corrected record's request is
    // out. Held: they list the gateway's old failure of the waybill, and the
    // record keeps the clerk's card and its reason, marked; once the gateway
    // has taken it, 查询 finds its own record and settles it. Taken: 查询
    // finds its own record at once.
    void queryKeepsTheCorrectionOut_data() { resubmissions(); }
    void queryKeepsTheCorrectionOut()
    {
        QFETCH(bool, held);
        QVERIFY(startAt(china(16, 10, 0)));
        auto review = reviewPage();
        refusedRecord(review.get());
        HeldSubmissions lost(m_f->gateway(), held);
        QVERIFY(lost.ok());
        resubmitCorrected(review.get(), held);
        QCOMPARE(lost.held(), held ? 1 : 0);

        if (held) {
            query(review.get());
            QCOMPARE(records(), QStringList{row("0", kCard, WeighingSettle::pendingText())});
            QCOMPARE(marks(), QStringList{kWaybill});
            search(review.get());
            QCOMPARE(records(), QStringList{row("0", kCard, WeighingSettle::pendingText())});
            QCOMPARE(marks(), QStringList{kWaybill});
            QCOMPARE(gatewayRecord(), kWrongCard + "|0");
            lost.take();
            lost.stop();
            QCOMPARE(gatewayRecord(), kCard + "|1");
        }
        query(review.get());
        QCOMPARE(records(), QStringList{row("1", kCard, QString())});
        QVERIFY(marks().isEmpty());
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 2);
    }

    // The gateway never got it: when the wait ends (ten minutes of steady
    // time) the record is unsubmitted with the clerk's values, a later
    // 查询 keeps them, and 提交 sends the corrected card.
    void waitEndsWithTheCorrection()
    {
        QVERIFY(startAt(china(16, 10, 0)));
        auto review = reviewPage();
        refusedRecord(review.get());
        {
            HeldSubmissions lost(m_f->gateway());
            QVERIFY(lost.ok());
            resubmitCorrected(review.get(), true);
            query(review.get());
            QCOMPARE(records(), QStringList{row("0", kCard, WeighingSettle::pendingText())});
        }
        waitEnds(review.get());

        query(review.get());
        QCOMPARE(records(), QStringList{row("2", kCard, WeighingSettle::notHeldText())});
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        QTest::mouseClick(child<QPushButton>(review.get(), "submitButton"), Qt::LeftButton);
        waitIdle(review.get());
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 3);
        const QJsonArray sent =
            QJsonDocument::fromJson(m_f->gateway().lastRequest(kSubmit).body).array();
        QCOMPARE(sent.first().toObject().value("custCode").toString(), kCard);
        QCOMPARE(records(), QStringList{row("1", kCard, QString())});
    }

    // A failed weighing of China's yesterday, corrected and sent again late
    // in the evening, its answer lost. The program starts the next morning:
    // 称重's purge of the records before today does not delete it. Held:
    // 称重 tells it as not found yet, 重置 and 数据审核's 查询 keep it, and
    // once the gateway has it its own record settles it. Taken: 称重's
    // settling finds its own record, shown until the next purge.
    void nextDaysWeighingKeepsTheCorrection_data() { resubmissions(); }
    void nextDaysWeighingKeepsTheCorrection()
    {
        QFETCH(bool, held);
        QVERIFY(startAt(china(15, 23, 40)));
        std::unique_ptr<HeldSubmissions> lost;
        {
            auto review = reviewPage();
            refusedRecord(review.get());
            lost = std::make_unique<HeldSubmissions>(m_f->gateway(), held);
            QVERIFY(lost->ok());
            resubmitCorrected(review.get(), held);
        }
        QVERIFY(m_f->records("weight_time").value(0).startsWith("2026-12-15 23:40"));
        // A record of yesterday that was settled goes, as every morning.
        addRecord("KX1000000002", "1", "2026-12-15 20:00:00");

        QVERIFY(startAt(china(16, 8, 30)));
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
        answerBoxes(1);
        auto page = std::make_unique<QKXWeightAction>(db());
        page->requestThread()->setTimeout(kTimeoutMs);
        page->settler()->thread()->setTimeout(kTimeoutMs);
        QCOMPARE(m_f->records("waybill_no"), QStringList{kWaybill});
        QTRY_VERIFY_WITH_TIMEOUT(!page->settler()->isBusy() && !inProgress()
                                     && (!held || !shownBoxes().isEmpty()),
                                 20000);
        const QString kept = held ? row("0", kCard, WeighingSettle::pendingText())
                                  : row("1", kCard, QString());
        QCOMPARE(shownBoxes(),
                 held ? QStringList{box(WeighingSettle::outcomeText(pending()))} : QStringList());
        QCOMPARE(records(), QStringList{kept});
        // 重置 purges again: a weighing out stays; one settled (a record of
        // yesterday that succeeded) goes as every such record does.
        QTest::mouseClick(child<QPushButton>(page.get(), "resetButton"), Qt::LeftButton);
        QCOMPARE(records(), held ? QStringList{kept} : QStringList());
        QCOMPARE(page->model()->rowCount(), held ? 1 : 0);
        page.reset();

        auto review = reviewPage(false);
        query(review.get());
        QCOMPARE(records(), QStringList{kept});
        QCOMPARE(marks(), held ? QStringList{kWaybill} : QStringList());

        lost->take();
        lost->stop();
        query(review.get());
        QCOMPARE(records(), QStringList{row("1", kCard, QString())});
        QVERIFY(marks().isEmpty());
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 2);
    }

    // 称重's purge of the records submitted before today goes by China's day
    // of the earlier of this computer's clock and the gateway's: a clock set
    // days forward purges nothing of the gateway's today; a run that has not
    // heard the gateway purges nothing.
    void weighingPurgeByTheGatewaysDay_data()
    {
        QTest::addColumn<int>("aheadDays"); // this computer's clock against the gateway's
        QTest::addColumn<bool>("heard");
        QTest::addColumn<QStringList>("left");
        const QStringList today{"KX1000000004", "KX1000000005"};
        QTest::newRow("agreeing") << 0 << true << today;
        QTest::newRow("three days ahead") << 3 << true << today;
        QTest::newRow("not heard yet")
            << 3 << false << QStringList{"KX1000000003", "KX1000000004", "KX1000000005"};
    }

    void weighingPurgeByTheGatewaysDay()
    {
        QFETCH(int, aheadDays);
        QFETCH(bool, heard);
        QFETCH(QStringList, left);
        QVERIFY(startAt(china(16, 10, 0)));
        if (!heard)
            GatewayClock::forget();
        m_clock.advanceSecs(qint64(aheadDays) * 86400);
        addRecord("KX1000000003", "1", "2026-12-15 23:59:59");
        addRecord("KX1000000004", "0", "2026-12-16 00:00:01");
        addRecord("KX1000000005", "1", "2026-12-16 09:59:00");
        QKXWeightAction page(db());
        page.requestThread()->setTimeout(kTimeoutMs);
        QCOMPARE(m_f->records("waybill_no"), left);
    }

    // 数据审核 made late in the evening (China time) and left open past
    // midnight: a weighing made after midnight is asked for by the next
    // 查询 (the range's end moved on to the new today) and stays in the file.
    void reviewRangeMovesOnPastMidnight()
    {
        QVERIFY(startAt(china(15, 23, 50)));
        auto review = reviewPage();
        auto *end = child<QDateTimeEdit>(review.get(), "endEdit");
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        QCOMPARE(end->dateTime().toString(format), QStringLiteral("2026-12-15 23:59:59"));
        QCOMPARE(end->maximumDateTime().toString(format), QStringLiteral("2026-12-15 23:59:59"));

        pass(20 * 60);
        QKXWeightAction page(db());
        page.requestThread()->setTimeout(kTimeoutMs);
        child<QComboBox>(&page, "weighWayBox")->setCurrentIndex(2);
        child<QLineEdit>(&page, "weightEdit")->setText("2.5");
        child<QLineEdit>(&page, "waybillEdit")->setText("KX1000000009");
        QTest::mouseClick(child<QPushButton>(&page, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.weighingsOnTheirWay() && marks().isEmpty()
                                     && m_f->records("submit_status") == QStringList{"1"},
                                 20000);
        QCOMPARE(m_f->records("weight_time").value(0).left(16), QStringLiteral("2026-12-16 00:10"));

        query(review.get());
        const QJsonObject asked =
            QJsonDocument::fromJson(m_f->gateway().lastRequest(kRecords).body).object();
        QCOMPARE(asked.value("inputEndTime").toString(), QStringLiteral("2026-12-16 23:59:59"));
        QCOMPARE(end->maximumDateTime().toString(format), QStringLiteral("2026-12-16 23:59:59"));
        QCOMPARE(m_f->records("waybill_no,submit_status"), QStringList{"KX1000000009|1"});
        QCOMPARE(review->model()->rowCount(), 1);
    }

    // 保存并提交 of a corrected failure that the gateway turns down as too
    // busy (it takes nothing): the record is unsubmitted with the clerk's
    // card and the gateway's words, and the clerk is told. 查询, the number
    // search, the next day's 称重 and its 重置 and 查询 again keep it (they
    // list the gateway's old failure). Then the clerk submits it (taken
    // once) or deletes it (the gateway's old failure comes back).
    void refusedResubmissionKeepsTheCorrection_data()
    {
        QTest::addColumn<bool>("submitAgain");
        QTest::newRow("submitted again") << true;
        QTest::newRow("deleted") << false;
    }

    void refusedResubmissionKeepsTheCorrection()
    {
        QFETCH(bool, submitAgain);
        const QString busy = QStringLiteral("系统繁忙，请稍后再试");
        const QString kept = row("2", kCard, busy);
        QVERIFY(startAt(china(15, 23, 40)));
        {
            auto review = reviewPage();
            refusedRecord(review.get());
            resubmitRefused(review.get());
            QCOMPARE(shownBoxes().last(), box(WeighingSettle::refusedText(busy)));
            QCOMPARE(records(), QStringList{kept});
            QVERIFY(marks().isEmpty());
            QCOMPARE(gatewayRecord(), kWrongCard + "|0");

            query(review.get());
            QCOMPARE(records(), QStringList{kept});
            search(review.get());
            QCOMPARE(records(), QStringList{kept});
            QCOMPARE(review->model()->rowCount(), 1);
        }
        // The next morning, with a record of yesterday that succeeded.
        addRecord("KX1000000002", "1", "2026-12-15 20:00:00");
        QVERIFY(startAt(china(16, 8, 30)));
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
        {
            QKXWeightAction page(db());
            page.requestThread()->setTimeout(kTimeoutMs);
            page.settler()->thread()->setTimeout(kTimeoutMs);
            QCOMPARE(records(), QStringList{kept});
            QTest::mouseClick(child<QPushButton>(&page, "resetButton"), Qt::LeftButton);
            QCOMPARE(records(), QStringList{kept});
            QCOMPARE(page.model()->rowCount(), 1);
        }
        auto review = reviewPage();
        query(review.get());
        QCOMPARE(records(), QStringList{kept});
        QCOMPARE(shownBoxes(), QStringList());

        if (submitAgain) {
            submit(review.get());
            QCOMPARE(records(), QStringList{row("1", kCard, QString())});
            QCOMPARE(sentCards(), (QStringList{kWrongCard, kCard, kCard}));
            QCOMPARE(gatewayRecord(), kCard + "|1");
        } else {
            answerBoxes(1);
            QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
            review->refreshList();
            QTest::mouseClick(child<QPushButton>(review.get(), "deleteButton"), Qt::LeftButton);
            QVERIFY(records().isEmpty());
            search(review.get());
            QCOMPARE(records(), QStringList{row("0", kWrongCard, QStringLiteral("月结卡号不正确"))});
            QCOMPARE(sentCards(), (QStringList{kWrongCard, kCard}));
        }
    }

    // The corrected record's request held on its way past the wait: the
    // record is unsubmitted when the gateway takes it at last. The clerk's
    // next 提交 looks for it once more and, found, stores it instead of
    // sending it again; so does a 查询 listing it. Never taken, the look
    // finds nothing and 提交 sends it.
    void lateTakenResubmissionSettledOnce_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("queryFirst");
        QTest::addColumn<bool>("another");  // another unsubmitted record ticked too
        QTest::addColumn<bool>("nextRun");  // 提交 in the program's next run
        QTest::newRow("taken, then 提交") << true << false << false << false;
        QTest::newRow("taken, then 查询") << true << true << false << false;
        QTest::newRow("taken, 提交 with another") << true << false << true << false;
        QTest::newRow("taken, 提交 in the next run") << true << false << false << true;
        QTest::newRow("never taken, then 提交") << false << false << false << false;
        QTest::newRow("never taken, 提交 with another") << false << false << true << false;
    }

    void lateTakenResubmissionSettledOnce()
    {
        QFETCH(bool, taken);
        QFETCH(bool, queryFirst);
        QFETCH(bool, another);
        QFETCH(bool, nextRun);
        const QString other = QStringLiteral("KX1000000002");
        QVERIFY(startAt(china(16, 10, 0)));
        auto review = reviewPage();
        refusedRecord(review.get());
        {
            HeldSubmissions lost(m_f->gateway());
            QVERIFY(lost.ok());
            resubmitCorrected(review.get(), true);
            waitEnds(review.get());
            if (taken)
                lost.take();
        }
        QCOMPARE(gatewayRecord(), taken ? kCard + "|1" : kWrongCard + "|0");
        if (nextRun) {
            review.reset();
            QVERIFY(startAt(china(16, 11, 0)));
            review = reviewPage();
        }
        if (another)
            addRecord(other, "2", "2026-12-16 10:30:00");
        const int searches = m_f->gateway().requestCount(kRecords);
        const int boxes = shownBoxes().size();
        if (queryFirst) {
            query(review.get());
        } else {
            if (taken)
                answerBoxes(1);
            submit(review.get());
            // Looked for once more (the search of its number) before anything went.
            QCOMPARE(m_f->gateway().requestCount(kRecords), searches + 1);
        }
        WeighingSettle::Outcome held;
        held.held = {{kWaybill, true}};
        QCOMPARE(shownBoxes().mid(boxes), taken && !queryFirst
                                              ? QStringList{box(WeighingSettle::outcomeText(held))}
                                              : QStringList());
        QStringList left{row("1", kCard, QString())};
        if (another)
            left << QStringList{other, "1", kCard, QString()}.join('|');
        QCOMPARE(records(), left);
        QCOMPARE(sentCards(), taken ? (QStringList{kWrongCard, kCard})
                                    : (QStringList{kWrongCard, kCard, kCard}));
        QCOMPARE(gatewayRecord(), kCard + "|1");
        QCOMPARE(m_f->count("weighing_lapsed"), 0);
    }

    // 保存并提交 with card A held on its way past the wait ("服务器没有收到");
    // as told, the clerk edits the card to B and presses 保存; the held
    // request reaches the gateway; then 提交 (or 查询 or the number search
    // first). The gateway's record of A does not replace the clerk's B: the
    // clerk is told the gateway holds A and B was not sent, and B goes once,
    // as the correction. Saved unchanged, the record settles it as before.
    void laterEditKeptOverTheLateRecord_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("edited");
        QTest::newRow("edited, then 提交") << "submit" << true;
        QTest::newRow("edited, 提交 in the next run") << "nextRun" << true;
        QTest::newRow("edited, then 查询") << "query" << true;
        QTest::newRow("edited, then the number search") << "search" << true;
        QTest::newRow("saved unchanged, then 提交") << "submit" << false;
    }

    void laterEditKeptOverTheLateRecord()
    {
        QFETCH(QString, then);
        QFETCH(bool, edited);
        const QString mine = edited ? kCardB : kCard;
        QVERIFY(startAt(china(16, 10, 0)));
        auto review = reviewPage();
        refusedRecord(review.get());
        editedPastTheWait(review.get(), mine);
        if (QTest::currentTestFailed())
            return;
        if (then == QLatin1String("nextRun")) {
            review.reset();
            QVERIFY(startAt(china(16, 11, 0)));
            review = reviewPage();
        }
        const QString told =
            QStringLiteral("运单%1：服务器收到的是您修改前提交的数据（月结卡号：%2），"
                           "您修改后的数据（月结卡号：%3）没有发送。")
                .arg(kWaybill, kCard, kCardB);
        int boxes = shownBoxes().size();
        if (then == QLatin1String("query") || then == QLatin1String("search")) {
            answerBoxes(1);
            if (then == QLatin1String("query"))
                query(review.get());
            else
                search(review.get());
            QCOMPARE(shownBoxes().mid(boxes),
                     QStringList{box(told
                                     + QStringLiteral("\n列表中保留您修改后的数据（未提交），"
                                                      "提交后作为更正发送给服务器。"))});
            QCOMPARE(records(),
                     QStringList{row("2", kCardB,
                                     QStringLiteral("服务器收到的是修改前的数据（月结卡号：%1），"
                                                    "修改后的数据没有发送，请提交以更正")
                                         .arg(kCard))});
            QCOMPARE(m_f->count("weighing_lapsed"), 0);
            QCOMPARE(sentCards(), (QStringList{kWrongCard, kCard}));
            // 提交 sends B without a look first; its answer is told by the list.
            boxes = shownBoxes().size();
            submit(review.get());
            QCOMPARE(shownBoxes().mid(boxes), QStringList());
        } else {
            answerBoxes(1);
            submit(review.get());
            WeighingSettle::Outcome held;
            held.held = {{kWaybill, true}};
            QCOMPARE(
                shownBoxes().mid(boxes),
                QStringList{box(
                    edited
                        ? QStringLiteral("称重提交没有收到服务器的答复，已向服务器查询1条称重：\n")
                              + told + QStringLiteral("\n您修改后的数据现在作为更正提交给服务器。")
                        : WeighingSettle::outcomeText(held))});
        }
        QCOMPARE(records(), QStringList{row("1", mine, QString())});
        QCOMPARE(sentCards(), edited ? (QStringList{kWrongCard, kCard, kCardB})
                                     : (QStringList{kWrongCard, kCard}));
        QCOMPARE(gatewayRecord(), mine + "|1");
        QVERIFY(marks().isEmpty());
        QCOMPARE(m_f->count("weighing_lapsed"), 0);
    }

    // 保存并提交 with card A held on its way past the wait; the clerk edits
    // the card to B and presses 保存并提交: the look finds nothing of A, B
    // goes and is taken (称重成功). Then A reaches the gateway, which keeps
    // it as the waybill's latest. 查询 does not show A as the clerk's
    // success: the clerk is told the gateway holds A, the row keeps B
    // unsubmitted, and 提交 sends B again as the correction.
    // Card A held on its way past the wait; the clerk's 保存并提交 of card B
    // is taken; then A reaches the gateway and 查询 lists it. *boxes: the
    // boxes shown before B went.
    void overtakenByTheEarlierRequest(QKXDataReview *review, int *boxes)
    {
        refusedRecord(review);
        HeldSubmissions lost(m_f->gateway());
        QVERIFY(lost.ok());
        resubmitCorrected(review, true);
        waitEnds(review);
        // A stays held; what comes from now on is taken.
        lost.stop();
        pass(20 * 60);
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        review->refreshList();
        ModalSteps steps;
        steps.add([](QWidget *w) {
            auto *dialog = qobject_cast<QKXDataReviewEdit *>(w);
            QVERIFY(dialog);
            dialog->cardEdit->setText(kCardB);
            QTest::mouseClick(dialog->saveSubmitButton, Qt::LeftButton);
        });
        *boxes = shownBoxes().size();
        QTest::mouseClick(child<QPushButton>(review, "editButton"), Qt::LeftButton);
        QCOMPARE(steps.remaining(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(sentCards().size() == 3, 20000);
        waitIdle(review);
        QCOMPARE(shownBoxes().mid(*boxes), QStringList());
        QCOMPARE(records(), QStringList{row("1", kCardB, QString())});
        QCOMPARE(gatewayRecord(), kCardB + "|1");

        lost.take();
        QCOMPARE(gatewayRecord(), kCard + "|1");
        answerBoxes(1);
        query(review);
    }

    void lateRequestAfterTheResend()
    {
        QVERIFY(startAt(china(16, 10, 0)));
        auto review = reviewPage();
        int boxes = 0;
        overtakenByTheEarlierRequest(review.get(), &boxes);
        if (QTest::currentTestFailed())
            return;
        const QString told =
            QStringLiteral("运单%1：您较早的一次提交在后来的提交之后才到达服务器，服务器现在保存的是"
                           "较早的数据（月结卡号：%2），不是您后来提交的数据（月结卡号：%3）。\n"
                           "列表中保留您后来提交的数据（未提交），提交后作为更正发送给服务器。")
                .arg(kWaybill, kCard, kCardB);
        QCOMPARE(shownBoxes().mid(boxes), QStringList{box(told)});
        QCOMPARE(records(),
                 QStringList{row("2", kCardB,
                                 QStringLiteral("较早的一次提交后到达服务器，服务器现在保存的是较早"
                                                "的数据（月结卡号：%1），请提交以更正")
                                     .arg(kCard))});
        // Told once: the next 查询 lists A again and keeps B as it is.
        query(review.get());
        QCOMPARE(shownBoxes().mid(boxes).size(), 1);
        QCOMPARE(m_f->records("waybill_no,submit_status,customer_code"),
                 QStringList{kWaybill + "|2|" + kCardB});

        submit(review.get());
        QCOMPARE(records(), QStringList{row("1", kCardB, QString())});
        QCOMPARE(sentCards(), (QStringList{kWrongCard, kCard, kCardB, kCardB}));
        QCOMPARE(gatewayRecord(), kCardB + "|1");
        QCOMPARE(shownBoxes().mid(boxes).size(), 1);
    }

    // The notes beside a row that keeps the clerk's values over the
    // gateway's record, written under English: stored in Chinese (the export
    // writes them as stored), read in English in the list.
    void notesStoredInChineseUnderEnglish_data()
    {
        QTest::addColumn<bool>("overtaken");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("edited past the wait")
            << false
            << QStringLiteral("服务器收到的是修改前的数据（月结卡号：%1），修改后的数据没有发送，"
                              "请提交以更正")
                   .arg(kCard)
            << QStringLiteral("The server holds the data from before the edit (Monthly account "
                              "no.: %1); the edited data was not sent. Submit it to correct the "
                              "record")
                   .arg(kCard);
        QTest::newRow("an earlier request overtook the later")
            << true
            << QStringLiteral("较早的一次提交后到达服务器，服务器现在保存的是较早的数据（月结卡号：%1），"
                              "请提交以更正")
                   .arg(kCard)
            << QStringLiteral("An earlier submission reached the server later, and the server now "
                              "holds the earlier data (Monthly account no.: %1). Submit to correct "
                              "the record")
                   .arg(kCard);
    }

    void notesStoredInChineseUnderEnglish()
    {
        QFETCH(bool, overtaken);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const CatalogueScope english(2);
        QVERIFY(english.isValid());
        QVERIFY(startAt(china(16, 10, 0)));
        auto review = reviewPage();
        if (overtaken) {
            int boxes = 0;
            overtakenByTheEarlierRequest(review.get(), &boxes);
        } else {
            refusedRecord(review.get());
            editedPastTheWait(review.get(), kCardB);
            answerBoxes(1);
            query(review.get());
        }
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(records(), QStringList{row("2", kCardB, stored)});
        const QModelIndex note = review->model()->index(0, 3);
        QCOMPARE(note.data().toString(), shown);
        QCOMPARE(note.data(Qt::ToolTipRole).toString(), shown);
    }

    // The correction (B) is held on its way in turn: the gateway's record of
    // A, of the same weighing time, is not B's. B stays out with the
    // clerk's card until the gateway takes it and 查询 finds its record.
    void heldCorrectionIsNotTheEarlierRecord()
    {
        QVERIFY(startAt(china(16, 10, 0)));
        auto review = reviewPage();
        refusedRecord(review.get());
        editedPastTheWait(review.get(), kCardB);
        if (QTest::currentTestFailed())
            return;
        HeldSubmissions lost(m_f->gateway());
        QVERIFY(lost.ok());
        answerBoxes(2);
        submit(review.get());
        QCOMPARE(shownBoxes().last(), box(WeighingSettle::outcomeText(pending())));
        QCOMPARE(records(), QStringList{row("2", kCardB, WeighingSettle::pendingText())});
        QCOMPARE(marks(), QStringList{kWaybill});
        query(review.get());
        QCOMPARE(records(), QStringList{row("2", kCardB, WeighingSettle::pendingText())});
        QCOMPARE(lost.held(), 1);
        lost.take();
        lost.stop();
        query(review.get());
        QCOMPARE(records(), QStringList{row("1", kCardB, QString())});
        QVERIFY(marks().isEmpty());
        QCOMPARE(sentCards(), (QStringList{kWrongCard, kCard, kCardB}));
        QCOMPARE(gatewayRecord(), kCardB + "|1");
    }
};

QTEST_MAIN(WeighingResubmitTest)
#include "tst_weighingresubmit.moc"
