// Requests of the weighing tool that get no answer, against the sandbox
// gateway whose faults lose a reply after it acted, answer after the
// time-out, fail with HTTP 500 or an unreadable or empty reply, or act after
// the client gave up: the weighing is in the user's file before it goes and
// is settled by the gateway's records (also by a later session), never sent
// again before that, with its reason in the list; the business
// configurations' add, edit and delete are settled by the gateway's list.
// The wait for what may still arrive is timed by a steady clock the tests
// move, apart from the wall clock, which they set forward.
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>

#include "DiskBudget.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "communication/HttpThread.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/WeighingsOut.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "platform/SteadyClock.h"
#include "support/ToolFixture.h"
#include "support/WeighingFixture.h"
#include "tool/WeighingBusiness.h"
#include "tool/WeighingPage.h"
#include "tool/WeighingRecordEdit.h"
#include "tool/WeighingReview.h"
#include "tool/WeighingSettle.h"

using namespace WeighingTest;

namespace {

const QString kSubmit = QStringLiteral("/kx_nqp_toolbox/weightService/f19");
const QString kSearch = QStringLiteral("/kx_nqp_toolbox/weightService/f20/1/100");
const QString kAdd = QStringLiteral("/kx_nqp_toolbox/weightService/f15");
const QString kList = QStringLiteral("/kx_nqp_toolbox/weightService/f16/1/50");
const QString kEdit = QStringLiteral("/kx_nqp_toolbox/weightService/f17");
const QString kDelete = QStringLiteral("/kx_nqp_toolbox/weightService/f18");
// The time-out of a page whose request the gateway holds back, which ends
// it; long enough for the replies the gateway answers on the same page
// (the list read before and after a change) on a loaded machine. A page
// whose requests are all answered, and the settling search (never held),
// keep the program's own time-out: a time-out that cannot matter to a test
// is none it may run into on a busy machine, where even a first answered
// request of the process (its TLS set up, the gateway's first reply) took
// longer than this.
constexpr int kTimeoutMs = 3000;
// A request the gateway acts on after the client gave up is acted on this
// long after its time-out: the settling reads in between are answered first
// however slow a loaded machine makes them.
constexpr int kActedAfterMs = kTimeoutMs + 6000;

// The fault of a request whose answer never comes; the route acts first.
SandboxFault noAnswer(const QString &name)
{
    if (name == "lost")
        return SandboxFault::dropConnection().times(1);
    if (name == "late")
        return SandboxFault::delay(4 * kTimeoutMs).times(1); // acted at once, answered too late
    if (name == "500")
        return SandboxFault::httpStatus(500, "<html>500 Internal Server Error</html>").times(1);
    if (name == "garbled")
        return SandboxFault::rawBody("<html>502 Bad Gateway</html>").times(1);
    if (name == "no envelope") // JSON, but no "success"
        return SandboxFault::rewritten([](QJsonObject &reply) { reply.remove("success"); })
            .times(1);
    return SandboxFault::rewritten([](QJsonObject &reply) { reply["obj"] = QJsonObject(); })
        .times(1);
}


QString box(const QString &text)
{
    return QStringLiteral("提示|") + text;
}

// Statements run now, and others when it goes (a table of the file taken
// away, then put back).
class FileChange
{
public:
    FileChange(DatabaseOperator *db, const QStringList &change, const QStringList &undo)
        : m_db(db), m_undo(undo)
    {
        for (const QString &sql : change)
            m_ok = m_ok && m_db->exec(sql);
    }
    ~FileChange()
    {
        for (const QString &sql : m_undo)
            QVERIFY(m_db->exec(sql));
    }
    bool ok() const { return m_ok; }

private:
    DatabaseOperator *m_db;
    QStringList m_undo;
    bool m_ok = true;
};

// With NQP_SCREENSHOT_DIR set: the page as the clerk sees it, and the last
// box it showed as the box looks (the tests answer boxes without showing them).
void savePicture(QWidget *page, const QString &name)
{
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    page->resize(1400, 700);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QVERIFY(page->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    const QList<DialogAnswers::ShownBox> boxes = DialogAnswers::shownBoxes();
    if (boxes.isEmpty())
        return;
    message_box shown(page);
    shown.setTitle(boxes.last().title);
    shown.textLabel->setText(boxes.last().text);
    shown.okButton->hide();
    shown.cancelButton->setText(QStringLiteral("确定"));
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    QVERIFY(shown.grab().save(dir + QLatin1Char('/') + name + QStringLiteral("_box.png")));
}

} // namespace

class WeighingUnansweredTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;
    std::unique_ptr<Clock> m_clock;
    // Time passing moves it (with the wall clock): the pages time what may
    // still arrive by it.
    ManualSteadyClock m_steady;

    DatabaseOperator *db() { return m_f->database(); }

    void aheadBy(qint64 secs)
    {
        Clock::install(nullptr);
        m_clock = std::make_unique<AheadClock>(secs);
        Clock::install(m_clock.get());
    }

    // submitHeld: the gateway may hold the submission back; the page gives
    // it up after kTimeoutMs.
    std::unique_ptr<QKXWeightAction> weighingPage(bool submitHeld = false)
    {
        auto page = std::make_unique<QKXWeightAction>(db());
        if (submitHeld)
            page->requestThread()->setTimeout(kTimeoutMs);
        return page;
    }

    // 手工录入 of a weight for the waybill, then 提交.
    void weigh(QKXWeightAction *page, const QString &waybill, const QString &weight = "2.5")
    {
        child<QComboBox>(page, "weighWayBox")->setCurrentIndex(2);
        child<QLineEdit>(page, "weightEdit")->setText(weight);
        child<QLineEdit>(page, "waybillEdit")->setText(waybill);
        QTest::mouseClick(child<QPushButton>(page, "submitButton"), Qt::LeftButton);
    }

    // No record is on its way or being asked about.
    bool inProgress()
    {
        for (const QString &reason : m_f->records("operation_msg"))
            if (reason == WeighingSettle::submittingText()
                || reason == WeighingSettle::askingText())
                return true;
        return false;
    }

    void waitSettled(QKXWeightAction *page)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!page->weighingsOnTheirWay() && !page->settler()->isBusy()
                                     && !inProgress(),
                                 20000);
    }

    QStringList marks()
    {
        QStringList out;
        for (const OutWeighing &w : WeighingsOut::load(db()->userDatabase()))
            out << w.waybill;
        return out;
    }

    // The waybills of the gateway's weighing records.
    QStringList gatewayWeighings()
    {
        QStringList out;
        for (const QJsonValue &v : m_f->account().value("weighings").toArray())
            out << v.toObject().value("waybillNo").toString();
        return out;
    }

    int changesOut() { return WeighingsOut::changes(db()->userDatabase()).size(); }

    QStringList gatewayConfigurations()
    {
        QStringList out;
        for (const QJsonValue &v : m_f->account().value("configurations").toArray())
            out << v.toObject().value("name").toString();
        return out;
    }

    // changeHeld: the gateway may hold a change back; the page gives it up
    // after kTimeoutMs.
    std::unique_ptr<QKXWeightBussiness> businessPage(bool changeHeld = false)
    {
        auto page = std::make_unique<QKXWeightBussiness>(db());
        if (changeHeld)
            page->requestThread()->setTimeout(kTimeoutMs);
        return page;
    }

    void waitIdle(QKXWeightBussiness *page)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 20000);
        QCoreApplication::processEvents();
    }

private slots:
    // One gateway and one set of files for the whole run (opening the
    // encrypted files is the slow part); each case starts from empty tables
    // and the gateway's default account.
    void initTestCase()
    {
        DiskBudget::install(); // before the fixture opens its files
        m_f.reset(new WeighingFixture);
        QVERIFY(m_f->isValid());
    }

    void cleanupTestCase() { m_f.reset(); }

    void init()
    {
        for (const char *table : {"tb_weight_data_review", "tb_weight_bussiness", "weighing_out",
                                  "weighing_business_out"})
            QVERIFY(db()->exec(QStringLiteral("delete from %1").arg(QLatin1String(table))));
        m_f->gateway().clearFaults();
        m_f->gateway().clearRequests();
        m_f->gateway().state(QStringLiteral("weighing")).remove(WeighingFixture::kUser);
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
        SteadyClock::install(&m_steady);
        QVERIFY(m_f->addConfiguration("1001", QStringLiteral("南山仓日常件"), "7551234567", "755A",
                                      "01234567"));
    }

    void cleanup()
    {
        Clock::install(nullptr);
        SteadyClock::install(nullptr);
        m_clock.reset();
        GlobalData::instance()->mainWindow = nullptr;
        DialogAnswers::clear();
    }

    // The wall clock set forward by secs; with timePassed, the time has
    // passed too (the steady clock moves on).
    void later(qint64 secs, bool timePassed)
    {
        aheadBy(secs);
        if (timePassed)
            m_steady.advanceSecs(secs);
    }

    // ---- weighing ----

    // When the gateway takes the weighing, the user's file has it already
    // (a kill of the program then keeps it), marked as out and shown as
    // being submitted; its answer replaces it and the mark goes.
    void weighingInFileBeforeItGoes()
    {
        QStringList atArrival;
        QStringList markedAtArrival;
        const QMetaObject::Connection watch =
            connect(&m_f->gateway(), &SandboxGateway::requestReceived, this,
                    [&](const QString &, const QString &path) {
                        if (path != kSubmit)
                            return;
                        atArrival = m_f->records("waybill_no,submit_status,operation_msg");
                        markedAtArrival = marks();
                    });
        auto page = weighingPage();
        weigh(page.get(), "KX1000000001");
        waitSettled(page.get());
        disconnect(watch);
        QCOMPARE(atArrival, QStringList{"KX1000000001|2|" + WeighingSettle::submittingText()});
        QCOMPARE(markedAtArrival, QStringList{"KX1000000001"});
        QCOMPARE(m_f->records("waybill_no,submit_status,operation_msg"),
                 QStringList{"KX1000000001|1|"});
        QVERIFY(marks().isEmpty());
        QCOMPARE(m_f->gateway().requestCount(kSearch), 0);
    }

    void unansweredWeighingSettled_data()
    {
        QTest::addColumn<QString>("fault");
        for (const char *name : {"lost", "late", "500", "garbled", "no envelope", "empty obj"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // The gateway took the weighing and its answer never came: the
    // gateway's records of the waybill are read, and its record is stored
    // as if the answer had come. Nothing is sent twice, and no box asks the
    // clerk to submit again.
    void unansweredWeighingSettled()
    {
        QFETCH(QString, fault);
        m_f->gateway().setFault(kSubmit, noAnswer(fault));
        auto page = weighingPage(true);
        child<QCheckBox>(page.get(), "soundBox")->setChecked(true);
        weigh(page.get(), "KX1000000002");
        waitSettled(page.get());
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
        QCOMPARE(m_f->gateway().requestCount(kSearch), 1);
        QCOMPARE(m_f->records("waybill_no,submit_status,actual_weight,operation_msg"),
                 QStringList{"KX1000000002|1|2.5|"});
        QVERIFY(!m_f->records("ser_seq_id").first().isEmpty());
        QVERIFY(marks().isEmpty());
        QVERIFY(shownBoxes().isEmpty());
        QVERIFY(page->lastSoundFile().endsWith("weight_success.mp3"));
    }

    // A refusal is an answer: the weighing stays unsubmitted with the
    // gateway's reason, and nothing is asked.
    void refusedWeighingSaysWhy()
    {
        m_f->gateway().setFault(kSubmit, SandboxFault::failure("0999", "系统繁忙").times(1));
        answerBoxes(1);
        auto page = weighingPage();
        weigh(page.get(), "KX1000000003");
        waitSettled(page.get());
        QCOMPARE(shownBoxes(), QStringList{box("系统繁忙")});
        QCOMPARE(m_f->records("waybill_no,submit_status,operation_msg"),
                 QStringList{"KX1000000003|2|系统繁忙"});
        QVERIFY(marks().isEmpty());
        QCOMPARE(m_f->gateway().requestCount(kSearch), 0);
    }

    // The weighing cannot be put in the user's file before it goes (a full
    // disk): it does not go, and the clerk is told the disk is full.
    void fullDiskKeepsTheWeighingHome_data()
    {
        QTest::addColumn<bool>("review"); // 数据审核's 提交, else the weighing page's
        QTest::newRow("weighing page") << false;
        QTest::newRow("数据审核") << true;
    }

    void fullDiskKeepsTheWeighingHome()
    {
        QFETCH(bool, review);
        std::unique_ptr<QKXWeightAction> page;
        std::unique_ptr<QKXDataReview> reviewPage;
        if (review) {
            QVERIFY(m_f->addRecords(1, "2"));
            QVERIFY(db()->exec("update tb_weight_data_review set ser_seq_id = '', "
                               "select_status = 1"));
            reviewPage = std::make_unique<QKXDataReview>(db());
        } else {
            page = weighingPage();
        }
        const QStringList before = m_f->records("waybill_no,submit_status,operation_msg");
        answerBoxes(1);
        {
            // The log starts empty, so that the write needs room of its own.
            QSqlQuery checkpoint(db()->userDatabase());
            QVERIFY(checkpoint.exec("pragma wal_checkpoint(truncate)") && checkpoint.next());
            QCOMPARE(checkpoint.value(0).toInt(), 0);
            checkpoint.finish();
            const DiskBudget::Guard full(0);
            if (review)
                QTest::mouseClick(child<QPushButton>(reviewPage.get(), "submitButton"),
                                  Qt::LeftButton);
            else
                weigh(page.get(), "KX1000000009");
            QVERIFY(DiskBudget::refusedWrites() > 0);
        }
        QCOMPARE(shownBoxes(), QStringList{box(QStringLiteral("称重数据保存失败，没有提交。\n")
                                               + DatabaseOperator::diskFullText())});
        QCOMPARE(m_f->records("waybill_no,submit_status,operation_msg"), before);
        QVERIFY(marks().isEmpty());
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 0);
    }

    // The weighing is held on its way: the gateway takes it after the page
    // gave up and after the settling search. Its outcome stays unknown: the
    // row says so, the clerk is told not to submit again, and neither the
    // weighing page nor 数据审核's 提交 sends it again; each asks the gateway
    // instead, and the search after the gateway took it settles it.
    void weighingTakenAfterTheSettlingSearch()
    {
        m_f->gateway().setFault(kSubmit, SandboxFault::actLate(kActedAfterMs).times(1));
        auto page = weighingPage(true);
        answerBoxes(1);
        weigh(page.get(), "KX1000000004");
        waitSettled(page.get());
        QVERIFY(gatewayWeighings().isEmpty());
        WeighingSettle::Outcome unknown;
        unknown.pending = QStringList{"KX1000000004"};
        QCOMPARE(shownBoxes(), QStringList{box(WeighingSettle::outcomeText(unknown))});
        QCOMPARE(m_f->records("waybill_no,submit_status,operation_msg"),
                 QStringList{"KX1000000004|2|" + WeighingSettle::pendingText()});
        QCOMPARE(marks(), QStringList{"KX1000000004"});
        // The list shows why, whole in the tip.
        const QModelIndex reason = page->model()->index(0, 4);
        QCOMPARE(reason.data(Qt::ToolTipRole).toString(), WeighingSettle::pendingText());
        savePicture(page.get(), QStringLiteral("weighing_unknown"));

        // Weighed again at once: refused, and asked of the gateway.
        answerBoxes(1);
        weigh(page.get(), "KX1000000004", "3");
        QCOMPARE(shownBoxes().last(), box(WeighingSettle::stillOutText("KX1000000004")));
        QCOMPARE(child<QLineEdit>(page.get(), "waybillEdit")->text(),
                 QStringLiteral("KX1000000004"));
        answerBoxes(1);
        waitSettled(page.get());
        QCOMPARE(m_f->gateway().requestCount(kSearch), 2);

        // 数据审核 asks the gateway when it opens, and its 提交 of the row
        // asks again instead of sending.
        answerBoxes(1);
        QKXDataReview review(db());
        QTRY_VERIFY_WITH_TIMEOUT(!review.settler()->isBusy(), 20000);
        QCOMPARE(m_f->gateway().requestCount(kSearch), 3);
        QCOMPARE(shownBoxes().last(), box(WeighingSettle::outcomeText(unknown)));
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(&review, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!review.settler()->isBusy(), 20000);
        QCOMPARE(m_f->gateway().requestCount(kSearch), 4);
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);

        // The gateway takes it now; the next 提交 finds it there.
        QTRY_COMPARE_WITH_TIMEOUT(gatewayWeighings(), QStringList{"KX1000000004"}, 20000);
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(&review, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!review.settler()->isBusy(), 20000);
        WeighingSettle::Outcome found;
        found.held = {{"KX1000000004", true}};
        QCOMPARE(shownBoxes().last(), box(WeighingSettle::outcomeText(found)));
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
        QCOMPARE(m_f->records("waybill_no,submit_status,actual_weight"),
                 QStringList{"KX1000000004|1|2.5"});
        QVERIFY(marks().isEmpty());
    }

    // A weighing the gateway never took, asked about by 数据审核 when it
    // opens once it can no longer arrive: the row says the gateway has not
    // got it, the mark goes, and 提交 sends it (once).
    void weighingNotTakenMayGoAgain()
    {
        m_f->gateway().setFault(kSubmit, SandboxFault::actLate(3600 * 1000).times(1));
        m_f->gateway().setFault(kSearch, SandboxFault::dropConnection().times(1));
        auto page = weighingPage(true);
        answerBoxes(1);
        weigh(page.get(), "KX1000000005");
        waitSettled(page.get());
        WeighingSettle::Outcome failed;
        failed.failed = true;
        failed.pending = QStringList{"KX1000000005"};
        QCOMPARE(shownBoxes(), QStringList{box(WeighingSettle::outcomeText(failed))});
        QCOMPARE(marks(), QStringList{"KX1000000005"});

        later(WeighingSettle::kMayArriveSecs + 60, true);
        answerBoxes(1);
        QKXDataReview review(db());
        review.requestThread()->setTimeout(kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!review.settler()->isBusy(), 20000);
        WeighingSettle::Outcome notHeld;
        notHeld.notHeld = QStringList{"KX1000000005"};
        QCOMPARE(shownBoxes().last(), box(WeighingSettle::outcomeText(notHeld)));
        QCOMPARE(m_f->records("waybill_no,submit_status,operation_msg"),
                 QStringList{"KX1000000005|2|" + WeighingSettle::notHeldText()});
        QVERIFY(marks().isEmpty());
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);

        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        QTest::mouseClick(child<QPushButton>(&review, "submitButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->records("waybill_no,submit_status"),
                                  QStringList{"KX1000000005|1"}, 20000);
        QTRY_VERIFY(!review.runOnItsWay());
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 2);
        QVERIFY(marks().isEmpty());
    }

    void clockSetForwardEndsNoWait_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("timePassed"); // else only the clock was set forward
        for (const char *request : {"weighing", "change"}) {
            QTest::newRow(qPrintable(QString::fromLatin1(request) + " eleven minutes on"))
                << QString::fromLatin1(request) << true;
            QTest::newRow(qPrintable(QString::fromLatin1(request) + " clock set forward"))
                << QString::fromLatin1(request) << false;
        }
    }

    // A weighing or a configuration change that went in this run and that
    // the gateway has not got, settled eleven minutes on: the gateway has
    // not got it, and it may go again. The clock set forward by as much ends
    // no wait: the outcome stays unknown.
    void clockSetForwardEndsNoWait()
    {
        QFETCH(QString, request);
        QFETCH(bool, timePassed);
        answerBoxes(1);
        if (request == "weighing") {
            Weighing::Input in;
            in.waybill = "KX1000000010";
            in.weight = "2.5";
            in.card = "7551234567";
            in.weighWay = Weighing::TypedWay;
            in.inputTime = Clock::now().toString("yyyy-MM-dd hh:mm:ss");
            QVERIFY(WeighingSettle::markOut(
                db(), {WeighingSettle::outWeighing(db(), in.waybill, in.inputTime)},
                {Weighing::reviewValues(in)}));
            later(WeighingSettle::kMayArriveSecs + 60, timePassed);
            QKXDataReview review(db());
            QTRY_VERIFY_WITH_TIMEOUT(!review.settler()->isBusy(), 20000);
            WeighingSettle::Outcome asked;
            (timePassed ? asked.notHeld : asked.pending) = QStringList{in.waybill};
            QCOMPARE(shownBoxes(), QStringList{box(WeighingSettle::outcomeText(asked))});
            QCOMPARE(marks().isEmpty(), timePassed);
            return;
        }
        OutBusinessChange change;
        change.texts = QStringList{QStringLiteral("龙华仓"), "7559998888", "755LH", "0099", ""};
        change.sentAt = Clock::now();
        QVERIFY(WeighingsOut::addChange(db()->userDatabase(), &change));
        WeighingBusinessSettle::noteSent(change);
        later(WeighingSettle::kMayArriveSecs + 60, timePassed);
        auto page = businessPage();
        QVERIFY(page->isBusy());
        waitIdle(page.get());
        QCOMPARE(shownBoxes(), QStringList{box(WeighingBusinessSettle::outcomeText(
                                   {{change, timePassed ? WeighingBusinessSettle::NotDone
                                                        : WeighingBusinessSettle::Unknown}}))});
        QCOMPARE(changesOut(), timePassed ? 0 : 1);
    }

    // The answer and the settling search are both lost; the next session
    // (a new page on the same file) asks the gateway when it opens, before
    // anything else, and stores the gateway's record.
    void unsettledWeighingOutlivesThePage()
    {
        m_f->gateway().setFault(kSubmit, noAnswer("lost"));
        m_f->gateway().setFault(kSearch, SandboxFault::dropConnection().times(1));
        {
            auto page = weighingPage();
            answerBoxes(1);
            weigh(page.get(), "KX1000000006");
            waitSettled(page.get());
            QCOMPARE(m_f->records("waybill_no,submit_status,operation_msg"),
                     QStringList{"KX1000000006|2|" + WeighingSettle::pendingText()});
        }
        QCOMPARE(marks(), QStringList{"KX1000000006"});
        QCOMPARE(gatewayWeighings(), QStringList{"KX1000000006"});
        auto next = std::make_unique<QKXWeightAction>(db());
        QVERIFY(next->settler()->isBusy());
        waitSettled(next.get());
        QCOMPARE(m_f->gateway().requestCount(kSearch), 2);
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
        QCOMPARE(m_f->records("waybill_no,submit_status,operation_msg"),
                 QStringList{"KX1000000006|1|"});
        QVERIFY(marks().isEmpty());
    }

    // 数据审核's own 提交 of a record kept for review, its answer lost: the
    // record is marked before it goes, and the search settles it.
    void reviewSubmitUnanswered()
    {
        QVERIFY(m_f->addRecords(1, "2"));
        QVERIFY(db()->exec("update tb_weight_data_review set ser_seq_id = '', "
                           "select_status = 1"));
        m_f->gateway().setFault(kSubmit, noAnswer("lost"));
        QStringList markedAtArrival;
        const QMetaObject::Connection watch =
            connect(&m_f->gateway(), &SandboxGateway::requestReceived, this,
                    [&](const QString &, const QString &path) {
                        if (path == kSubmit)
                            markedAtArrival = marks();
                    });
        QKXDataReview review(db());
        review.requestThread()->setTimeout(kTimeoutMs);
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(&review, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->gateway().requestCount(kSearch) == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!review.settler()->isBusy(), 20000);
        disconnect(watch);
        QCOMPARE(markedAtArrival, QStringList{"KX0000000001"});
        WeighingSettle::Outcome found;
        found.held = {{"KX0000000001", true}};
        QCOMPARE(shownBoxes(), QStringList{box(WeighingSettle::outcomeText(found))});
        QCOMPARE(m_f->records("waybill_no,submit_status"), QStringList{"KX0000000001|1"});
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
        QVERIFY(marks().isEmpty());
    }

    // 数据审核 asks about the weighings out when it opens. Its own 提交 left
    // without an answer while that search runs is asked about right after
    // it: no row is left saying it is being asked about.
    void reviewAsksOnOpeningThenAboutItsOwn()
    {
        QVERIFY(m_f->addRecords(2, "2"));
        QVERIFY(db()->exec("update tb_weight_data_review set ser_seq_id = '', "
                           "select_status = (waybill_no = 'KX0000000002')"));
        QVERIFY(WeighingsOut::mark(db()->userDatabase(),
                                   {{"KX0000000001", "2026-12-15 10:00:00", "", Clock::now()}}));
        m_f->gateway().setFault(kSearch, SandboxFault::delay(800).times(1));
        m_f->gateway().setFault(kSubmit, noAnswer("lost"));
        answerBoxes(2);
        QKXDataReview review(db());
        review.requestThread()->setTimeout(kTimeoutMs);
        QVERIFY(review.settler()->isBusy());
        QTest::mouseClick(child<QPushButton>(&review, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!review.runOnItsWay() && !review.settler()->isBusy()
                                     && !inProgress(),
                                 20000);
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
        QCOMPARE(m_f->gateway().requestCount(kSearch), 2);
        WeighingSettle::Outcome unknown;
        unknown.pending = QStringList{"KX0000000001"};
        WeighingSettle::Outcome found;
        found.held = {{"KX0000000002", true}};
        QCOMPARE(shownBoxes(), (QStringList{box(WeighingSettle::outcomeText(unknown)),
                                            box(WeighingSettle::outcomeText(found))}));
        QCOMPARE(
            m_f->records("waybill_no,submit_status,operation_msg"),
            (QStringList{"KX0000000001|2|" + WeighingSettle::pendingText(), "KX0000000002|1|"}));
        QCOMPARE(marks(), QStringList{"KX0000000001"});
    }

    // More records ticked than one statement can name (the file's limit is
    // 999): the one of them still out is asked of the gateway, and nothing
    // is sent.
    void manyTickedRecordsOneOut()
    {
        QVERIFY(DatabaseOperator::inTransaction(db()->userDatabase(),
                                                [this] { return m_f->addRecords(1200, "2"); }));
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        const QString out = QStringLiteral("KX0000001100");
        QVERIFY(WeighingsOut::mark(db()->userDatabase(),
                                   {{out, "2026-12-15 10:00:00", "91100", Clock::now()}}));
        answerBoxes(2);
        QKXDataReview review(db());
        review.requestThread()->setTimeout(kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!review.settler()->isBusy(), 20000);
        QTest::mouseClick(child<QPushButton>(&review, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            !review.runOnItsWay() && !review.settler()->isBusy(), 20000);
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 0);
        QCOMPARE(m_f->gateway().requestCount(kSearch), 2);
        WeighingSettle::Outcome unknown;
        unknown.pending = QStringList{out};
        const QString told = box(WeighingSettle::outcomeText(unknown));
        QCOMPARE(shownBoxes(), (QStringList{told, told}));
        QCOMPARE(marks(), QStringList{out});
        QCOMPARE(m_f->count("tb_weight_data_review where submit_status = '2'"), 1200);
    }

    void unreadMarksRefuse_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("weighing page 提交") << "weigh";
        QTest::newRow("数据审核 提交") << "submitButton";
        QTest::newRow("数据审核 删除") << "deleteButton";
    }

    // The marks of the weighings out cannot be read: a weighing of the
    // waybill may be out, so the action is refused and the clerk told why;
    // nothing is sent, kept or deleted.
    void unreadMarksRefuse()
    {
        QFETCH(QString, action);
        QVERIFY(m_f->addRecords(1, "2"));
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        const FileChange away(db(), {"alter table weighing_out rename to weighing_out_away"},
                              {"alter table weighing_out_away rename to weighing_out"});
        QVERIFY(away.ok());
        answerBoxes(1);
        if (action == "weigh") {
            auto page = weighingPage();
            weigh(page.get(), "KX0000000001", "3");
            QVERIFY(!page->weighingsOnTheirWay());
        } else {
            QKXDataReview review(db());
            QTest::mouseClick(child<QPushButton>(&review, qPrintable(action)), Qt::LeftButton);
            QVERIFY(!review.runOnItsWay());
        }
        QCOMPARE(shownBoxes(), QStringList{box(WeighingSettle::unreadText())});
        QCOMPARE(m_f->records("waybill_no,submit_status,actual_weight"),
                 QStringList{"KX0000000001|2|1.25"});
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 0);
    }

    void sessionEndDropsTheSettling_data()
    {
        QTest::addColumn<bool>("loggedOut"); // else the gateway ended the session
        QTest::newRow("session ended by the gateway") << false;
        QTest::newRow("clerk logged out") << true;
    }

    // The session ends while a settling is out: what it finds is neither
    // stored (the file may be the next user's by then) nor told (over the
    // login); the mark stays for the next session.
    void sessionEndDropsTheSettling()
    {
        QFETCH(bool, loggedOut);
        m_f->gateway().setFault(kSubmit, noAnswer("lost"));
        m_f->gateway().setFault(kSearch, SandboxFault::dropConnection().times(1));
        {
            auto page = weighingPage();
            answerBoxes(1);
            weigh(page.get(), "KX1000000009");
            waitSettled(page.get());
        }
        QCOMPARE(gatewayWeighings(), QStringList{"KX1000000009"});
        const int boxes = shownBoxes().size();
        QObject window;
        GlobalData::instance()->mainWindow = &window;
        m_f->gateway().setFault(kSearch, SandboxFault::delay(800).times(1));
        auto next = weighingPage();
        QVERIFY(next->settler()->isBusy());
        if (loggedOut)
            GlobalData::instance()->mainWindow = nullptr;
        else
            QVERIFY(SessionEvents::instance()->reportSessionInvalid());
        QTRY_VERIFY_WITH_TIMEOUT(!next->settler()->isBusy(), 20000);
        QCOMPARE(shownBoxes().size(), boxes);
        QCOMPARE(m_f->records("waybill_no,submit_status"), QStringList{"KX1000000009|2"});
        QCOMPARE(marks(), QStringList{"KX1000000009"});
    }

    // A failed weighing submitted again unchanged has the time of the
    // gateway's earlier record: that record (its old server id) is not the
    // answer of the new submission.
    void earlierRecordIsNotTheAnswer()
    {
        OutWeighing w{"KX1000000007", "2026-12-15 10:00:00", "5001", Clock::now()};
        QJsonObject earlier{
            {"seqId", "5001"},
            {"waybillNo", "KX1000000007"},
            {"opResult", 0},
            {"clientOpDate", double(ChinaTime::parse(w.weightTime).toMSecsSinceEpoch())}};
        QVERIFY(!WeighingSettle::isRecordOf(earlier, w));
        QJsonObject again = earlier;
        again["seqId"] = "5002";
        QVERIFY(WeighingSettle::isRecordOf(again, w));
        again["clientOpDate"] = earlier.value("clientOpDate").toDouble() + 1000;
        QVERIFY(!WeighingSettle::isRecordOf(again, w));
    }

    // A record the gateway refused (its answer to 数据审核's 提交), mended in
    // 编辑 and sent again with 保存并提交, the gateway taking it only after the
    // client gave up and after the settling search: the refused record (the
    // same waybill and weighing time) is not its answer. The row keeps the
    // clerk's card and stays unknown, marked; once the gateway has taken it
    // the next search settles it as the success it is, sent once.
    void resubmissionAnsweredLateIsNotTheRefusedRecord()
    {
        QVERIFY(m_f->addRecords(1, "2"));
        QVERIFY(db()->exec("update tb_weight_data_review set ser_seq_id = '', "
                           "customer_code = '755123', select_status = 1"));
        QKXDataReview review(db());
        review.requestThread()->setTimeout(kTimeoutMs);
        QTest::mouseClick(child<QPushButton>(&review, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!review.runOnItsWay() && !inProgress(), 20000);
        QCOMPARE(m_f->records("waybill_no,submit_status,customer_code,operation_msg"),
                 QStringList{QStringLiteral("KX0000000001|0|755123|月结卡号不正确")});
        QVERIFY(marks().isEmpty());

        m_f->gateway().setFault(kSubmit, SandboxFault::actLate(kActedAfterMs).times(1));
        ModalSteps steps;
        steps.add([](QWidget *w) {
            auto *dialog = qobject_cast<QKXDataReviewEdit *>(w);
            QVERIFY(dialog);
            dialog->cardEdit->setText(QStringLiteral("7551234567"));
            QTest::mouseClick(dialog->saveSubmitButton, Qt::LeftButton);
        });
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(&review, "editButton"), Qt::LeftButton);
        QCOMPARE(steps.remaining(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->gateway().requestCount(kSearch) == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!review.runOnItsWay() && !review.settler()->isBusy()
                                     && !inProgress(),
                                 20000);
        WeighingSettle::Outcome unknown;
        unknown.pending = QStringList{"KX0000000001"};
        QCOMPARE(shownBoxes(), QStringList{box(WeighingSettle::outcomeText(unknown))});
        QCOMPARE(m_f->records("waybill_no,submit_status,customer_code,operation_msg"),
                 QStringList{"KX0000000001|0|7551234567|" + WeighingSettle::pendingText()});
        QCOMPARE(marks(), QStringList{"KX0000000001"});

        // The gateway takes it now; 提交 asks instead of sending, and finds it.
        const auto taken = [this] {
            const QJsonArray held = m_f->account().value("weighings").toArray();
            return held.size() == 1 && held.first().toObject().value("opResult").toInt() == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(taken(), 20000);
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(&review, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!review.settler()->isBusy() && marks().isEmpty(), 20000);
        WeighingSettle::Outcome found;
        found.held = {{"KX0000000001", true}};
        QCOMPARE(shownBoxes().last(), box(WeighingSettle::outcomeText(found)));
        QCOMPARE(m_f->records("waybill_no,submit_status,customer_code,operation_msg"),
                 QStringList{QStringLiteral("KX0000000001|1|7551234567|")});
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 2);
    }

    // 数据审核's own lists (a query or a number search) settle a weighing out
    // when they hold its record; another record of the waybill (another
    // weighing time, or other values than it sent) leaves it as it is.
    void reviewListsSettleOwnRecord_data()
    {
        QTest::addColumn<int>("secsLater"); // the listed record's time after the weighing's
        QTest::addColumn<QString>("weight"); // the listed record's
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("settled");
        QTest::newRow("its own record") << 0 << "2.5"
                                        << "KX1000000008|1|2.5|5009" << true;
        QTest::newRow("another weighing") << 60 << "2.5"
                                          << "KX1000000008|2|2.5|" << false;
        QTest::newRow("another version") << 0 << "3.5"
                                         << "KX1000000008|2|2.5|" << false;
    }

    void reviewListsSettleOwnRecord()
    {
        QFETCH(int, secsLater);
        QFETCH(QString, weight);
        QFETCH(QString, record);
        QFETCH(bool, settled);
        Weighing::Input in;
        in.waybill = "KX1000000008";
        in.weight = "2.5";
        in.card = "7551234567";
        in.weighWay = Weighing::TypedWay;
        in.inputTime = "2026-12-15 10:00:00";
        QVERIFY(WeighingSettle::markOut(
            db(), {WeighingSettle::outWeighing(db(), in.waybill, in.inputTime)},
            {Weighing::reviewValues(in)}));
        const qint64 at = ChinaTime::parse(in.inputTime).toMSecsSinceEpoch() + secsLater * 1000;
        const QJsonArray lists{QJsonObject{{"seqId", "5009"},
                                           {"waybillNo", in.waybill},
                                           {"opResult", 1},
                                           {"actualWeight", weight},
                                           {"clientOpDate", double(at)},
                                           {"opDate", double(at)}}};
        QVERIFY(Weighing::storeFetchedRecords(db(), lists, true));
        QCOMPARE(m_f->records("waybill_no,submit_status,actual_weight,ser_seq_id"),
                 QStringList{record});
        QCOMPARE(marks().isEmpty(), settled);
    }

    // ---- business configurations ----

    void unansweredChangeSettled_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("fault");
        // Every fault for the add; the edit and the delete take the same path.
        const QList<QPair<const char *, QStringList>> cases{
            {"add", {"lost", "late", "500", "garbled", "no envelope", "empty obj"}},
            {"edit", {"lost", "empty obj"}},
            {"delete", {"500", "empty obj"}}};
        for (const auto &c : cases)
            for (const QString &fault : c.second)
                QTest::newRow(qPrintable(QLatin1String(c.first) + QLatin1Char(' ') + fault))
                    << QString::fromLatin1(c.first) << fault;
    }

    // The gateway made the change and its answer never came: the page reads
    // the gateway's whole list, shows it, and tells the clerk the change is
    // done; nothing is sent again.
    void unansweredChangeSettled()
    {
        QFETCH(QString, change);
        QFETCH(QString, fault);
        auto page = businessPage(true);
        QTest::mouseClick(child<QPushButton>(page.get(), "queryButton"), Qt::LeftButton);
        waitIdle(page.get());
        QCOMPARE(m_f->count("tb_weight_bussiness"), 2);
        const QString path = change == "add" ? kAdd : change == "edit" ? kEdit : kDelete;
        m_f->gateway().setFault(path, noAnswer(fault));
        answerBoxes(1);
        const QStringList texts{QStringLiteral("龙华仓"), "7559998888", "755LH", "0099", ""};
        if (change == "add")
            QVERIFY(page->sendAdd(texts));
        else if (change == "edit")
            QVERIFY(page->sendEdit("1001", texts));
        else
            QVERIFY(page->sendDelete({"1001"}));
        QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kList), 2, 20000);
        waitIdle(page.get());
        OutBusinessChange sent;
        sent.kind = change == "add"    ? OutBusinessChange::Add
                    : change == "edit" ? OutBusinessChange::Edit
                                       : OutBusinessChange::Delete;
        sent.ids = change == "add" ? QStringList() : QStringList{"1001"};
        sent.texts = change == "delete" ? QStringList() : texts;
        QCOMPARE(shownBoxes(), QStringList{box(WeighingBusinessSettle::outcomeText(
                                   {{sent, WeighingBusinessSettle::Done}}))});
        QCOMPARE(m_f->gateway().requestCount(path), 1);
        QCOMPARE(changesOut(), 0);
        QStringList local;
        for (const QList<QVariant> &row : db()->query(
                 "select bussiness_name from tb_weight_bussiness order by ser_seq_id", false))
            local << row.value(0).toString();
        QCOMPARE(local, gatewayConfigurations());
        QCOMPARE(local.contains(QStringLiteral("龙华仓")), change != "delete");
    }

    // The add is held on its way and made after the page's settling read:
    // the clerk is told the outcome is unknown; 新增 then reads the list
    // instead of opening the dialog; once the gateway made it, that read
    // finds it. The gateway holds the profile once.
    void addMadeAfterTheSettlingRead()
    {
        const QStringList texts{QStringLiteral("龙华仓"), "7559998888", "755LH", "0099",
                                QStringLiteral("夜班")};
        m_f->gateway().setFault(kAdd, SandboxFault::actLate(kActedAfterMs).times(1));
        auto page = businessPage(true);
        answerBoxes(1);
        QVERIFY(page->sendAdd(texts));
        QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kList), 1, 20000);
        waitIdle(page.get());
        OutBusinessChange sent;
        sent.texts = texts;
        QCOMPARE(shownBoxes(), QStringList{box(WeighingBusinessSettle::outcomeText(
                                   {{sent, WeighingBusinessSettle::Unknown}}))});
        QCOMPARE(changesOut(), 1);
        savePicture(page.get(), QStringLiteral("weighing_business_unknown"));
        // A second add goes nowhere: the list is read again.
        answerBoxes(1);
        QVERIFY(!page->sendAdd(texts));
        waitIdle(page.get());
        QCOMPARE(m_f->gateway().requestCount(kList), 2);

        QTRY_VERIFY_WITH_TIMEOUT(gatewayConfigurations().contains(texts.first()), 20000);
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(page.get(), "addButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kList), 3, 20000);
        waitIdle(page.get());
        QCOMPARE(shownBoxes().last(),
                 box(WeighingBusinessSettle::outcomeText({{sent, WeighingBusinessSettle::Done}})));
        QCOMPARE(changesOut(), 0);
        QCOMPARE(m_f->gateway().requestCount(kAdd), 1);
        QCOMPARE(gatewayConfigurations().count(texts.first()), 1);
        QCOMPARE(m_f->count("tb_weight_bussiness where bussiness_name = '龙华仓'"), 1);
    }

    // An add with the texts of a configuration the page listed when it went,
    // its answer lost and the gateway not having made it by the settling
    // read: the configuration listed is not the add's, so its outcome stays
    // unknown. Only a configuration with its texts and a new id is.
    void addOfListedTextsNotTakenForDone()
    {
        QVERIFY(m_f->addConfiguration("1002", QStringLiteral("宝安仓大件"), "7557654321", "755BA",
                                      "07654321"));
        m_f->gateway().setFault(kAdd, SandboxFault::actLate(3600 * 1000).times(1));
        auto page = businessPage(true);
        answerBoxes(1);
        const QStringList texts{QStringLiteral("宝安仓大件"), "7557654321", "755BA", "07654321",
                                ""};
        QVERIFY(page->sendAdd(texts));
        QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kList), 1, 20000);
        waitIdle(page.get());
        OutBusinessChange sent;
        sent.texts = texts;
        QCOMPARE(shownBoxes(), QStringList{box(WeighingBusinessSettle::outcomeText(
                                   {{sent, WeighingBusinessSettle::Unknown}}))});
        const QList<OutBusinessChange> out = WeighingsOut::changes(db()->userDatabase());
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.first().ids, QStringList{"1002"});
        QList<QStringList> listed{QStringList{"1002"} + texts};
        QCOMPARE(WeighingBusinessSettle::resultOf(out.first(), listed, Clock::now()),
                 WeighingBusinessSettle::Unknown);
        listed << QStringList{"5001"} + texts;
        QCOMPARE(WeighingBusinessSettle::resultOf(out.first(), listed, Clock::now()),
                 WeighingBusinessSettle::Done);
    }

    // The add never reached the gateway, and the list read for it is lost
    // too: the next page on the file reads the list when it opens; once the
    // add can no longer arrive, it was not made and may be made again.
    void changeOutlivesThePageThenGivenUp()
    {
        m_f->gateway().setFault(kAdd, SandboxFault::actLate(3600 * 1000).times(1));
        m_f->gateway().setFault(kList, SandboxFault::httpStatus(500).times(1));
        const QStringList texts{QStringLiteral("龙华仓"), "7559998888", "755LH", "0099", ""};
        OutBusinessChange sent;
        sent.texts = texts;
        {
            auto page = businessPage(true);
            answerBoxes(1);
            QVERIFY(page->sendAdd(texts));
            QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kList), 1, 20000);
            waitIdle(page.get());
            QCOMPARE(shownBoxes(), QStringList{box(WeighingBusinessSettle::failedText({sent}))});
        }
        QCOMPARE(changesOut(), 1);
        later(WeighingSettle::kMayArriveSecs + 60, true);
        answerBoxes(1);
        auto next = businessPage();
        QVERIFY(next->isBusy());
        waitIdle(next.get());
        QCOMPARE(shownBoxes().last(), box(WeighingBusinessSettle::outcomeText(
                                          {{sent, WeighingBusinessSettle::NotDone}})));
        QCOMPARE(changesOut(), 0);
        QVERIFY(next->sendAdd(texts));
        QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kAdd), 2, 20000);
        waitIdle(next.get());
        QCOMPARE(m_f->count("tb_weight_bussiness where bussiness_name = '龙华仓'"), 1);
    }

    void restartWithTheClockAheadEndsNoWait_data()
    {
        QTest::addColumn<bool>("madeLate"); // the gateway makes the add meanwhile
        QTest::newRow("the list settles it") << true;
        QTest::newRow("ten minutes of the next run") << false;
    }

    // An add held on its way, then the program killed; it starts again with
    // the wall clock an hour ahead and a steady clock of its own. The add
    // stays unknown and 新增 stays closed (it reads the list), also nine
    // minutes on, until the list holds the profile (nothing goes again) or
    // ten minutes of this run have passed (it may be made again).
    void restartWithTheClockAheadEndsNoWait()
    {
        QFETCH(bool, madeLate);
        const QStringList texts{QStringLiteral("龙华仓"), "7559998888", "755LH", "0099", ""};
        OutBusinessChange sent;
        sent.texts = texts;
        const QString unknown =
            box(WeighingBusinessSettle::outcomeText({{sent, WeighingBusinessSettle::Unknown}}));
        m_f->gateway().setFault(kAdd, SandboxFault::actLate(3600 * 1000).times(1));
        {
            auto page = businessPage(true);
            answerBoxes(1);
            QVERIFY(page->sendAdd(texts));
            QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kList), 1, 20000);
            waitIdle(page.get());
            QCOMPARE(shownBoxes(), QStringList{unknown});
        }
        QCOMPARE(changesOut(), 1);

        ManualSteadyClock nextRun(5000);
        SteadyClock::install(&nextRun);
        const auto restoreSteady = qScopeGuard([this] { SteadyClock::install(&m_steady); });
        aheadBy(3600);
        answerBoxes(1);
        auto page = businessPage();
        QVERIFY(page->isBusy());
        waitIdle(page.get());
        QCOMPARE(shownBoxes().last(), unknown);
        QCOMPARE(m_f->gateway().requestCount(kList), 2);
        nextRun.advanceSecs(9 * 60);
        answerBoxes(1);
        QVERIFY(!page->sendAdd(texts));
        waitIdle(page.get());
        QCOMPARE(shownBoxes().last(), unknown);
        QCOMPARE(m_f->gateway().requestCount(kList), 3);
        QCOMPARE(m_f->gateway().requestCount(kAdd), 1);
        QCOMPARE(changesOut(), 1);

        if (madeLate) {
            // The held add arrives: the gateway lists the profile.
            QJsonObject account = m_f->account();
            QJsonArray items = account.value("configurations").toArray();
            items.append(QJsonObject{{"seqId", "5001"}, {"name", texts.at(0)},
                                     {"customerCode", texts.at(1)},
                                     {"sourceDeptCode", texts.at(2)}, {"employee", texts.at(3)},
                                     {"remark", texts.at(4)}});
            account["configurations"] = items;
            m_f->setAccount(account);
            answerBoxes(1);
            QTest::mouseClick(child<QPushButton>(page.get(), "addButton"), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kList), 4, 20000);
            waitIdle(page.get());
            QCOMPARE(shownBoxes().last(), box(WeighingBusinessSettle::outcomeText(
                                              {{sent, WeighingBusinessSettle::Done}})));
            QCOMPARE(changesOut(), 0);
            QCOMPARE(m_f->gateway().requestCount(kAdd), 1);
            QCOMPARE(gatewayConfigurations().count(texts.first()), 1);
            return;
        }
        // Ten minutes of this run: not made, it may be made again.
        nextRun.advanceSecs(61);
        answerBoxes(1);
        QVERIFY(!page->sendAdd(texts));
        waitIdle(page.get());
        QCOMPARE(shownBoxes().last(), box(WeighingBusinessSettle::outcomeText(
                                          {{sent, WeighingBusinessSettle::NotDone}})));
        QCOMPARE(changesOut(), 0);
        QVERIFY(page->sendAdd(texts));
        QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kAdd), 2, 20000);
        waitIdle(page.get());
        QCOMPARE(gatewayConfigurations().count(texts.first()), 1);
    }

    void unreadChangesRefuse_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("add") << "add";
        QTest::newRow("edit") << "edit";
        QTest::newRow("delete") << "delete";
    }

    // The changes out cannot be read (their table lacks its key, while a
    // change could still be written): one may be out, so no change goes,
    // and the clerk is told why.
    void unreadChangesRefuse()
    {
        QFETCH(QString, change);
        auto page = businessPage();
        const FileChange unreadable(
            db(),
            {"alter table weighing_business_out rename to weighing_business_kept",
             "create table weighing_business_out (kind INTEGER, ser_seq_ids TEXT, texts TEXT, "
             "sent_at INTEGER)"},
            {"drop table weighing_business_out",
             "alter table weighing_business_kept rename to weighing_business_out"});
        QVERIFY(unreadable.ok());
        answerBoxes(1);
        const QStringList texts{QStringLiteral("龙华仓"), "7559998888", "755LH", "0099", ""};
        const bool sent = change == "add"    ? page->sendAdd(texts)
                          : change == "edit" ? page->sendEdit("1001", texts)
                                             : page->sendDelete({"1001"});
        QVERIFY(!sent);
        QVERIFY(!page->isBusy());
        QCOMPARE(shownBoxes(), QStringList{box(WeighingBusinessSettle::unreadText())});
        for (const QString &path : {kAdd, kEdit, kDelete})
            QCOMPARE(m_f->gateway().requestCount(path), 0);
        QCOMPARE(m_f->count("weighing_business_out"), 0);
    }
};

NQP_TEST_MAIN(WeighingUnansweredTest)
#include "tst_weighingunanswered.moc"
