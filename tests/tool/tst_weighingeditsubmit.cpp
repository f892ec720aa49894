// 数据审核 ▸ 编辑 ▸ 保存并提交 of a weighing the gateway refused (称重失败),
// against the sandbox gateway: the clerk's values are stored and marked as
// out in one step or not at all. With a full disk (DiskBudget) that takes
// the edit's own row but not its mark, nothing is stored and the dialog
// keeps the values; with the store committed and the program ended before
// the send, the next run finds the mark and keeps the values until they go;
// while a look at the gateway is on its way, they are stored as
// unsubmitted and go once it has ended. Each time the next 查询 keeps the
// clerk's card and weight and the gateway gets them once.
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolTip>

#include "DiskBudget.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "database/WeighingsOut.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "platform/SteadyClock.h"
#include "support/ToolFixture.h"
#include "support/WeighingFixture.h"
#include "tool/WeighingLogic.h"
#include "tool/WeighingRecordEdit.h"
#include "tool/WeighingReview.h"
#include "tool/WeighingReviewRules.h"
#include "tool/WeighingSettle.h"

using namespace WeighingTest;

namespace {

const QString kSubmit = QStringLiteral("/kx_nqp_toolbox/weightService/f19");
// The settling search and the first page of the time-range query.
const QString kRecords = QStringLiteral("/kx_nqp_toolbox/weightService/f20/1/100");
const QString kWaybill = QStringLiteral("KX1000000001");
const QString kOther = QStringLiteral("KX1000000002");
const QString kWrongCard = QStringLiteral("755123");
const QString kCard = QStringLiteral("7559876543");
const QString kWeight = QStringLiteral("3.75");
// No reply here is held back past it: the time-out only bounds replies that
// come, however slow a loaded machine makes them.
constexpr int kTimeoutMs = 10000;

QString box(const QString &text)
{
    return QStringLiteral("提示|") + text;
}

} // namespace

class WeighingEditSubmitTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;
    ManualClock m_clock{QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::OffsetFromUTC, 8 * 3600)};
    ManualSteadyClock m_steady{1000};

    DatabaseOperator *db() { return m_f->database(); }

    std::unique_ptr<QKXDataReview> reviewPage(bool settleOnOpening = false)
    {
        auto page = std::make_unique<QKXDataReview>(db(), nullptr, settleOnOpening);
        page->requestThread()->setTimeout(kTimeoutMs);
        page->settler()->thread()->setTimeout(kTimeoutMs);
        return page;
    }

    bool inProgress()
    {
        for (const QString &reason : m_f->records("operation_msg"))
            if (reason == WeighingSettle::submittingText()
                || reason == WeighingSettle::askingText())
                return true;
        return false;
    }

    void waitIdle(QKXDataReview *review)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!review->runOnItsWay() && !review->isBusy()
                                     && !review->settler()->isBusy() && !inProgress(),
                                 20000);
    }

    QStringList marks()
    {
        QStringList out;
        for (const OutWeighing &w : WeighingsOut::load(db()->userDatabase()))
            out << w.waybill;
        return out;
    }

    // The card and weight of the waybill's row, and its state.
    QString row(const QString &waybill = kWaybill)
    {
        for (const QString &r : m_f->records("waybill_no,customer_code,actual_weight,submit_status"))
            if (r.startsWith(waybill + QLatin1Char('|')))
                return r.mid(waybill.size() + 1);
        return QString();
    }

    // The card and weight of every weighing of the waybill the gateway got.
    QStringList sent(const QString &waybill = kWaybill)
    {
        QStringList out;
        for (const SandboxRequest &r : m_f->gateway().requests(kSubmit))
            for (const QJsonValue &v : QJsonDocument::fromJson(r.body).array())
                if (v.toObject().value("waybillNo").toString() == waybill)
                    out << v.toObject().value("custCode").toString() + QLatin1Char('|')
                               + v.toObject().value("actualWeight").toString();
        return out;
    }

    QString gatewayRecord()
    {
        for (const QJsonValue &v : m_f->account().value("weighings").toArray()) {
            const QJsonObject w = v.toObject();
            if (w.value("waybillNo").toString() == kWaybill)
                return w.value("custCode").toString() + "|" + w.value("actualWeight").toString()
                       + "|" + QString::number(w.value("opResult").toInt());
        }
        return QString();
    }

    void tickOnly(QKXDataReview *review, const QString &waybill)
    {
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = "
                           "case when waybill_no = ? then 1 else 0 end",
                           {waybill}));
        review->refreshList();
    }

    // The clerk's record with a card the gateway refuses, sent with 提交:
    // the gateway's failure is stored (称重失败).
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
        tickOnly(review, kWaybill);
        QTest::mouseClick(child<QPushButton>(review, "submitButton"), Qt::LeftButton);
        waitIdle(review);
        QCOMPARE(row(), kWrongCard + "|2.5|0");
        QCOMPARE(gatewayRecord(), kWrongCard + "|2.5|0");
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
    }

    // 编辑 of the ticked record: the clerk's card and weight typed, then
    // 保存并提交; check runs with the dialog still open after the click.
    void editAndSubmit(QKXDataReview *review, const std::function<void(QKXDataReviewEdit *)> &check)
    {
        ModalSteps steps;
        steps.add([&](QWidget *w) {
            auto *dialog = qobject_cast<QKXDataReviewEdit *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->waybillEdit->text(), kWaybill);
            dialog->cardEdit->setText(kCard);
            dialog->weightEdit->setText(kWeight);
            QTest::mouseClick(dialog->saveSubmitButton, Qt::LeftButton);
            check(dialog);
        });
        QTest::mouseClick(child<QPushButton>(review, "editButton"), Qt::LeftButton);
        QCOMPARE(steps.remaining(), 0);
    }

    void query(QKXDataReview *review)
    {
        const int before = m_f->gateway().requestCount(kRecords);
        QTest::mouseClick(child<QPushButton>(review, "queryButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->gateway().requestCount(kRecords) == before + 1, 20000);
        waitIdle(review);
    }

    void checkpoint()
    {
        QSqlQuery q(db()->userDatabase());
        QVERIFY(q.exec("pragma wal_checkpoint(truncate)") && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

private slots:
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
                                  "weighing_lapsed", "weighing_sent_values"})
            QVERIFY(db()->exec(QStringLiteral("delete from %1").arg(QLatin1String(table))));
        m_f->gateway().clearFaults();
        m_f->gateway().clearRequests();
        m_f->gateway().state(QStringLiteral("weighing")).remove(WeighingFixture::kUser);
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
        Clock::install(&m_clock);
        SteadyClock::install(&m_steady);
        QVERIFY(m_f->gatewayAt(m_clock.now()));
    }

    void cleanup()
    {
        DiskBudget::lift();
        Clock::install(nullptr);
        SteadyClock::install(nullptr);
        sandboxSetClockOffset(0);
        DialogAnswers::clear();
    }

    // The disk has room for the edit's row alone (what that write takes,
    // measured with the same write), not for its mark as out as well: the
    // dialog stays open with the clerk's values, told, and nothing of them
    // is stored. With room, the same button stores and sends them once,
    // and 查询 shows the gateway's record of them.
    void markRefusedStoresNothing()
    {
        auto review = reviewPage();
        refusedRecord(review.get());
        tickOnly(review.get(), kWaybill);
        const DatabaseOperator::Rows rows =
            db()->query("select * from tb_weight_data_review where waybill_no = ?", {kWaybill}, false);
        QCOMPARE(rows.size(), 1);
        QList<QVariant> edited = rows.first();
        edited[QKXDataReviewEdit::CustomerCode] = QStringLiteral("7550000000");
        edited[QKXDataReviewEdit::ActualWeight] = QStringLiteral("3.70");
        checkpoint();
        constexpr qint64 kPlenty = qint64(1) << 30;
        DiskBudget::limitTo(kPlenty);
        QVERIFY(db()->updateWeightReview(edited));
        const qint64 rowBytes = kPlenty - DiskBudget::freeBytes();
        DiskBudget::lift();
        QVERIFY(rowBytes > 0);
        QVERIFY(db()->updateWeightReview(rows.first()));
        checkpoint();

        DiskBudget::limitTo(rowBytes + 256);
        const int refusedBefore = DiskBudget::refusedWrites();
        bool refused = false;
        answerBoxes(1, 0);
        editAndSubmit(review.get(), [&](QKXDataReviewEdit *dialog) {
            QCOMPARE(shownBoxes(), QStringList{box(QStringLiteral("称重数据保存失败，没有提交。\n")
                                                   + DatabaseOperator::diskFullText())});
            QVERIFY(DiskBudget::refusedWrites() > refusedBefore);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->cardEdit->text(), kCard);
            QCOMPARE(row(), kWrongCard + "|2.5|0");
            QVERIFY(marks().isEmpty());
            refused = true;
            DiskBudget::lift();
            DialogAnswers::clear();
            QTest::mouseClick(dialog->saveSubmitButton, Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        });
        QVERIFY(refused);
        waitIdle(review.get());
        query(review.get());
        QCOMPARE(row(), kCard + "|" + kWeight + "|1");
        QCOMPARE(sent(), (QStringList{kWrongCard + "|2.5", kCard + "|" + kWeight}));
        QCOMPARE(gatewayRecord(), kCard + "|" + kWeight + "|1");
        QCOMPARE(shownBoxes(), QStringList());
        QVERIFY(marks().isEmpty());
    }

    // The store committed (the row and its mark, as 保存并提交 writes them)
    // and the program ended before the request went: the next run asks the
    // gateway, keeps the clerk's values through 查询 while the weighing may
    // still arrive, and after the wait keeps them unsubmitted; 提交 sends
    // them once.
    void endedBeforeTheSend()
    {
        {
            auto review = reviewPage();
            refusedRecord(review.get());
            QList<QVariant> edited =
                db()->query("select * from tb_weight_data_review where waybill_no = ?", {kWaybill},
                            false)
                    .value(0);
            edited[QKXDataReviewEdit::CustomerCode] = kCard;
            edited[QKXDataReviewEdit::ActualWeight] = kWeight;
            QVERIFY(WeighingSettle::storeEdit(db(), edited, true));
        }
        QCOMPARE(marks(), QStringList{kWaybill});

        answerBoxes(1, 0);
        auto review = reviewPage(true);
        waitIdle(review.get());
        WeighingSettle::Outcome pending;
        pending.pending = QStringList{kWaybill};
        QCOMPARE(shownBoxes(), QStringList{box(WeighingSettle::outcomeText(pending))});
        query(review.get());
        QCOMPARE(row(), kCard + "|" + kWeight + "|0");

        m_steady.advanceSecs(WeighingSettle::kMayArriveSecs);
        m_clock.advanceSecs(WeighingSettle::kMayArriveSecs);
        DialogAnswers::clear();
        answerBoxes(1, 0);
        tickOnly(review.get(), kWaybill);
        QTest::mouseClick(child<QPushButton>(review.get(), "submitButton"), Qt::LeftButton);
        waitIdle(review.get());
        WeighingSettle::Outcome notHeld;
        notHeld.notHeld = QStringList{kWaybill};
        QCOMPARE(shownBoxes(), QStringList{box(WeighingSettle::outcomeText(notHeld))});
        query(review.get());
        QCOMPARE(row(), kCard + "|" + kWeight + "|2");

        DialogAnswers::clear();
        tickOnly(review.get(), kWaybill);
        QTest::mouseClick(child<QPushButton>(review.get(), "submitButton"), Qt::LeftButton);
        waitIdle(review.get());
        query(review.get());
        QCOMPARE(row(), kCard + "|" + kWeight + "|1");
        QCOMPARE(sent(), (QStringList{kWrongCard + "|2.5", kCard + "|" + kWeight}));
        QCOMPARE(shownBoxes(), QStringList());
        QVERIFY(marks().isEmpty());
    }

    // 保存并提交 while the look at another record's earlier request is on
    // its way (held at the gateway until the look is given up): stored as
    // unsubmitted, the clerk told it goes after the look; it goes once the
    // look has ended, and 查询 shows the gateway's record of it.
    void storedWhileALookIsOnItsWay()
    {
        auto review = reviewPage();
        refusedRecord(review.get());
        // Another record whose request's wait ended unfound.
        QVERIFY(m_f->addRecord(kOther, "2", Weighing::weighingTimeNow()));
        const QList<QVariant> other =
            db()->query("select * from tb_weight_data_review where waybill_no = ?", {kOther}, false)
                .value(0);
        QVERIFY(WeighingsOut::lapse(db()->userDatabase(),
                                    {{kOther, other.value(20).toString(), QString(),
                                      Clock::now(), WeighingSettle::sentOf(other)}}));
        review->settler()->thread()->setTimeout(600000);
        m_f->gateway().setFault(kRecords, SandboxFault::delay(900000).times(1));
        tickOnly(review.get(), kOther);
        const int asked = m_f->gateway().requestCount(kRecords);
        QTest::mouseClick(child<QPushButton>(review.get(), "submitButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kRecords), asked + 1, 20000);
        QVERIFY(review->settler()->isBusy());

        tickOnly(review.get(), kWaybill);
        editAndSubmit(review.get(), [](QKXDataReviewEdit *dialog) {
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(shownBoxes(), QStringList());
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("修改已保存，正在进行的操作结束后提交。"));
        QCOMPARE(row(), kCard + "|" + kWeight + "|2");
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
        QVERIFY(review->settler()->isBusy());

        // The look is given up: it found nothing, the other record stays;
        // the clerk's edit goes.
        answerBoxes(1, 0);
        review->settler()->thread()->stop();
        QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kSubmit), 2, 20000);
        waitIdle(review.get());
        WeighingSettle::Outcome unknown;
        unknown.failed = true;
        unknown.pending = QStringList{kOther};
        QCOMPARE(shownBoxes(), QStringList{box(WeighingSettle::outcomeText(unknown))});
        review->settler()->thread()->setTimeout(kTimeoutMs);
        query(review.get());
        QCOMPARE(row(), kCard + "|" + kWeight + "|1");
        QCOMPARE(sent(), (QStringList{kWrongCard + "|2.5", kCard + "|" + kWeight}));
        QCOMPARE(sent(kOther), QStringList());
        QCOMPARE(gatewayRecord(), kCard + "|" + kWeight + "|1");
    }
};

QTEST_MAIN(WeighingEditSubmitTest)
#include "tst_weighingeditsubmit.moc"
