// The child waybills page on a machine set to another zone than China's,
// against the sandbox gateway (which keeps China time whatever its process's
// zone): the range it asks for is China's, its edits offer China's today as of
// the query, and a page opened before China's midnight still lists a mother
// and its child made just after it.
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

#include "ProcessZone.h"
#include "TestSupport.h"
#include "../printer/PrintRunFixture.h"
#include "support/ChildFixture.h"
#include "support/ToolFixture.h"

#include "common/ChinaDays.h"
#include "database/DisplaySettings.h"
#include "platform/DialogAnswers.h"
#include "tool/ChildPrintWidget.h"

namespace {

const QString kQuery1 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f36/1/20");
const QString kCode = QStringLiteral("7551234567");

QDateTime utc(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC);
}

} // namespace

class TestChildZone : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        displayColumnFlags.clear();
        DialogAnswers::clear();
    }
    void cleanup()
    {
        DialogAnswers::clear();
        sandboxSetClockOffset(0);
        Clock::install(nullptr);
    }
    void queryPastChinasMidnight_data();
    void queryPastChinasMidnight();
};

void TestChildZone::queryPastChinasMidnight_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("China") << QByteArray("Asia/Shanghai");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("New York") << QByteArray("America/New_York");
}

// Opened at 23:50 China time (15:50 UTC); at 00:05 the clerk asks for a
// mother made at 00:01 whose child was added at 00:04.
void TestChildZone::queryPastChinasMidnight()
{
    QFETCH(QByteArray, zone);
    ProcessZone scope(zone);
    const QDateTime opened = utc(16, 15, 50);
    InstantClock clock(opened);
    Clock::install(&clock);
    sandboxSetClockOffset(opened.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());

    PrintRunFixture fx;
    QVERIFY(fx.isValid());
    const QString mother = childMother(7);
    const QString child = QStringLiteral("KX900000000071");
    fx.gateway.state(QStringLiteral("childPrint"))["orders"] = QJsonArray{
        childOrder("M7", mother, {}, kCode, double(utc(16, 16, 1).toMSecsSinceEpoch())),
        childOrder("C7", child, mother, kCode, double(utc(16, 16, 4).toMSecsSinceEpoch())),
        // Made earlier on the day the page was opened.
        childOrder("M8", childMother(8), {}, kCode, double(utc(16, 2, 0).toMSecsSinceEpoch()))};

    ChildPrintWidget page(fx.db());
    // The edits show this machine's time of China's day.
    QCOMPARE(page.startEdit()->dateTime().toUTC(), utc(15, 16, 0));
    QCOMPARE(page.endEdit()->dateTime().toUTC(), utc(16, 15, 59).addSecs(59));
    QCOMPARE(page.endEdit()->maximumDateTime(), page.endEdit()->dateTime());

    const QDateTime now = utc(16, 16, 5);
    clock.set(now);
    sandboxSetClockOffset(now.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
    page.numbersEdit()->setText(mother + "," + childMother(8));
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 20000);

    const QJsonObject body = fx.gateway.lastRequest(kQuery1).jsonBody();
    QCOMPARE(body.value("startTime").toString(), QStringLiteral("2026-12-16 00:00:00"));
    QCOMPARE(body.value("endTime").toString(), QStringLiteral("2026-12-17 23:59:59"));
    // A child is listed under its mother's number.
    QCOMPARE(userColumn(fx.db(), "select ser_seq_id || ':' || waybill_no from tb_child_print "
                                 "order by ser_seq_id"),
             (QStringList{"C7:" + mother, "M7:" + mother, "M8:" + childMother(8)}));
    QCOMPARE(page.endEdit()->maximumDateTime(), ChinaDays::endOf(QDate(2026, 12, 17)));
    QCOMPARE(page.endEdit()->maximumDateTime().toUTC(), utc(17, 15, 59).addSecs(59));
    QCOMPARE(page.endEdit()->dateTime(), page.endEdit()->maximumDateTime());
    QCOMPARE(toolShownBoxes(), QStringList());
}

NQP_TEST_MAIN(TestChildZone)
#include "tst_childzone.moc"
