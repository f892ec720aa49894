// The weighing tool on a machine whose zone is not China's, against the
// sandbox gateway, which reads the times it is sent as China time: a weighing
// whose answer is lost is settled by its own record at the gateway, stored
// with the time it was sent, and neither told as unknown nor sent again; the
// day's purge, 数据审核's resubmission and its time-range query go by China
// time too.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <ctime>

#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "database/WeighingsOut.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "support/ToolFixture.h"
#include "support/WeighingFixture.h"
#include "tool/WeighingPage.h"
#include "tool/WeighingReview.h"
#include "tool/WeighingSettle.h"

using namespace WeighingTest;

namespace {

const QString kSubmit = QStringLiteral("/kx_nqp_toolbox/weightService/f19");
// The settling search and the time-range query ask for the same page.
const QString kRecords = QStringLiteral("/kx_nqp_toolbox/weightService/f20/1/100");
// No reply here is held back: the time-out only bounds replies that come,
// however slow a loaded machine makes them.
constexpr int kTimeoutMs = 10000;

// 20:30:05 UTC: already the next day in China.
const QDateTime kNow(QDate(2026, 12, 15), QTime(20, 30, 5), Qt::UTC);
const QString kChinaNow = QStringLiteral("2026-12-16 04:30:05");

// The process's zone for one scope.
struct ZoneScope
{
    explicit ZoneScope(const QByteArray &zone) : old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        qputenv("TZ", old);
        tzset();
    }
    QByteArray old;
};

} // namespace

class WeighingZoneTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;
    ManualClock m_clock{kNow};

    DatabaseOperator *db() { return m_f->database(); }

    QStringList marks()
    {
        QStringList out;
        for (const OutWeighing &w : WeighingsOut::load(db()->userDatabase()))
            out << w.waybill;
        return out;
    }

    QString sentTime(const QString &path)
    {
        const QJsonDocument sent = QJsonDocument::fromJson(m_f->gateway().lastRequest(path).body);
        return sent.array().first().toObject().value("inputOpDate").toString();
    }

    // A record of the waybill in the state, weighed at the China time.
    void addRecord(const QString &waybill, const QString &state, const QString &weighed)
    {
        QVERIFY(m_f->addRecord(waybill, state, weighed));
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
        for (const char *table : {"tb_weight_data_review", "tb_weight_bussiness", "weighing_out"})
            QVERIFY(db()->exec(QStringLiteral("delete from %1").arg(QLatin1String(table))));
        m_f->gateway().clearFaults();
        m_f->gateway().clearRequests();
        m_f->gateway().state(QStringLiteral("weighing")).remove(WeighingFixture::kUser);
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
        QVERIFY(m_f->addConfiguration("1001", QStringLiteral("南山仓日常件"), "7551234567", "755A",
                                      "01234567"));
        m_clock.set(kNow);
        Clock::install(&m_clock);
        // The gateway's clock agrees, and the login heard it.
        QVERIFY(m_f->gatewayAt(kNow));
    }

    void cleanup()
    {
        Clock::install(nullptr);
        sandboxSetClockOffset(0);
        DialogAnswers::clear();
    }

    void zones_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("New York") << QByteArray("America/New_York");
        QTest::newRow("China") << QByteArray("Asia/Shanghai");
    }

    // 称重 with the reply lost after the gateway took it: the weighing goes
    // with China's time, its record at the gateway settles it at once (no
    // box, no second submission) and keeps that time. Opening the page
    // purged the submitted record of China's yesterday, not today's.
    void weighingSettlesByItsOwnRecord_data() { zones_data(); }
    void weighingSettlesByItsOwnRecord()
    {
        QFETCH(QByteArray, zone);
        const ZoneScope scope(zone);
        m_clock.set(kNow.toLocalTime()); // as the system clock gives it
        addRecord("KX1000000020", "1", "2026-12-15 23:59:59");
        addRecord("KX1000000021", "1", "2026-12-16 00:00:01");
        m_f->gateway().setFault(kSubmit, SandboxFault::dropConnection().times(1));
        QKXWeightAction page(db());
        page.requestThread()->setTimeout(kTimeoutMs);
        page.settler()->thread()->setTimeout(kTimeoutMs);
        QCOMPARE(m_f->records("waybill_no"), QStringList{"KX1000000021"});

        child<QComboBox>(&page, "weighWayBox")->setCurrentIndex(2);
        child<QLineEdit>(&page, "weightEdit")->setText("2.5");
        child<QLineEdit>(&page, "waybillEdit")->setText("KX1000000022");
        QTest::mouseClick(child<QPushButton>(&page, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->gateway().requestCount(kRecords) == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!page.requestThread()->isRunning() && !page.settler()->isBusy()
                                     && marks().isEmpty(),
                                 20000);
        QCOMPARE(sentTime(kSubmit), kChinaNow);
        QCOMPARE(m_f->records("waybill_no,submit_status,weight_time,operation_msg"),
                 (QStringList{"KX1000000021|1|2026-12-16 00:00:01|",
                              "KX1000000022|1|" + kChinaNow + "|"}));
        QCOMPARE(shownBoxes(), QStringList());
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
    }

    // 数据审核's 提交 of a record kept for review, its reply lost, sends the
    // record's time and finds its record by it; the default time range
    // (China's last seven days) then lists it with that time.
    void reviewResubmitsAndListsByChinaTime_data() { zones_data(); }
    void reviewResubmitsAndListsByChinaTime()
    {
        QFETCH(QByteArray, zone);
        const ZoneScope scope(zone);
        m_clock.set(kNow.toLocalTime()); // as the system clock gives it
        addRecord("KX1000000023", "2", kChinaNow);
        QVERIFY(db()->exec("update tb_weight_data_review set select_status = 1"));
        m_f->gateway().setFault(kSubmit, SandboxFault::dropConnection().times(1));
        QKXDataReview review(db());
        review.requestThread()->setTimeout(kTimeoutMs);
        review.settler()->thread()->setTimeout(kTimeoutMs);
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(&review, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->gateway().requestCount(kRecords) == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!review.settler()->isBusy() && marks().isEmpty(), 20000);
        QCOMPARE(sentTime(kSubmit), kChinaNow);
        WeighingSettle::Outcome found;
        found.held = {{"KX1000000023", true}};
        QCOMPARE(shownBoxes(), QStringList{"提示|" + WeighingSettle::outcomeText(found)});
        QCOMPARE(m_f->records("waybill_no,submit_status,weight_time"),
                 QStringList{"KX1000000023|1|" + kChinaNow});

        QCOMPARE(child<QDateTimeEdit>(&review, "endEdit")->dateTime().toString("yyyy-MM-dd hh:mm:ss"),
                 QStringLiteral("2026-12-16 23:59:59"));
        QTest::mouseClick(child<QPushButton>(&review, "queryButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->gateway().requestCount(kRecords) == 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!review.requestThread()->isRunning() && !review.isBusy(), 20000);
        const QJsonObject asked =
            QJsonDocument::fromJson(m_f->gateway().lastRequest(kRecords).body).object();
        QCOMPARE(asked.value("inputStartTime").toString(), QStringLiteral("2026-12-09 04:30:05"));
        QCOMPARE(m_f->records("waybill_no,submit_status,weight_time"),
                 QStringList{"KX1000000023|1|" + kChinaNow});
        QCOMPARE(review.model()->index(0, 19).data().toString(), kChinaNow);
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
        review.resize(1400, 700);
        review.show();
        QVERIFY(QTest::qWaitForWindowExposed(&review));
        // The picture shows the weighing time.
        child<QTableView>(&review, "reviewTable")->scrollTo(review.model()->index(0, 19));
        saveToolPicture(&review, QStringLiteral("weighing_zone_")
                                     + QString::fromLatin1(zone).replace('/', '_'));
    }
};

QTEST_MAIN(WeighingZoneTest)
#include "tst_weighingzone.moc"
