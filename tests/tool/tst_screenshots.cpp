// The child waybills page with a listed query and the auto-repair page as the
// clerk sees them; with NQP_SCREENSHOT_DIR set the pictures are written there.
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

#include "TestSupport.h"
#include "../printer/PrintRunFixture.h"

#include "platform/Clock.h"
#include "print/SqlTableModel.h"
#include "tool/AutoFix.h"
#include "tool/ChildPrintWidget.h"

namespace {

// Writes a grab of the widget under the given name, or does nothing when NQP_SCREENSHOT_DIR is
// unset or empty. The folder must exist already, since QPixmap::save does not create it. A failed
// QVERIFY records the failure but returns from this helper only, so the calling test carries on
// with its next line.
void save(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(widget->grab().save(dir + QLatin1Char('/') + name));
}

} // namespace

// Shows the two pages inside plain parent windows, checks a few visible facts and then grabs the
// window rather than the page. The checks run whether or not pictures are wanted.
class TestToolScreens : public QObject
{
    Q_OBJECT

private slots:
    void childPrintPage();
    void autoFixPage();

private:
    // Held as a member so that the font scope spans both tests.
    ClientFontScope m_font;
};

void TestToolScreens::childPrintPage()
{
    // Installed before the fixture and the page are built, so that code reading Clock meets the
    // fixed date from the start.
    ManualClock clock(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
    Clock::install(&clock);
    PrintRunFixture fx;
    QVERIFY(fx.isValid());
    // JSON numbers are doubles; epoch milliseconds in 2026 are near 1.8e12, far below 2^53, so
    // nothing is rounded.
    const double created =
        double(QDateTime(QDate(2026, 12, 12), QTime(10, 15)).toMSecsSinceEpoch());
    QJsonArray orders;
    for (int i = 0; i < 3; ++i) {
        // For i = 0 this gives KX800000001, with KX800000001,KX900000000 as the full list. The
        // three numbers must match those typed into the page below.
        const QString number = QStringLiteral("KX80000000%1").arg(i + 1);
        orders.append(QJsonObject{{"seqId", QStringLiteral("M%1").arg(i)},
                                  {"waybillNo", number},
                                  {"allWaybillNo", number + ",KX90000000" + QString::number(i)},
                                  {"waybillType", 0},
                                  {"clientCode", "7551234567"},
                                  {"printStatus", i},
                                  {"orderStatus", 1},
                                  {"createTime", created},
                                  {"deContact", "张三"},
                                  {"deTel", "0755-12345678"},
                                  {"deAddress", "广东省深圳市南山区科技园一路1号"},
                                  {"reContact", "王小明"},
                                  {"reTel", "13800001111"},
                                  {"reAddress", "北京市朝阳区建国路88号"},
                                  {"deCountry", "CN"},
                                  {"reCountry", "CN"},
                                  {"itemName", "文件"},
                                  {"parcelQuantity", 2}});
    }
    fx.gateway.state("childPrint")["orders"] = orders;
    QWidget window;
    window.resize(1400, 700);
    // Declared after the window and the fixture, so the page is destroyed first: it leaves its
    // parent before the parent could delete a stack object, and its database is still there.
    ChildPrintWidget page(fx.db(), &window);
    page.resize(window.size());
    window.show();
    page.numbersEdit()->setText("KX800000001,KX800000002,KX800000003");
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    // The click only starts the query; this wait runs the event loop until the replies are in, for
    // 20 seconds at most.
    QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 20000);
    QCOMPARE(page.model()->rowCount(), 3);
    QVERIFY(page.countEdit()->isVisible());
    save(&window, QStringLiteral("child_print_page.png"));
    // The installed pointer refers to a local object, so it is taken back before that object goes.
    Clock::install(nullptr);
}

void TestToolScreens::autoFixPage()
{
    QWidget window;
    window.resize(1000, 600);
    AutoFix page(&window);
    page.resize(window.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // isVisible() also needs the parent windows to be shown, which is why the window is shown
    // first.
    QVERIFY(page.backButton()->isVisible());
    save(&window, QStringLiteral("auto_fix_page.png"));
}

NQP_TEST_MAIN(TestToolScreens)
#include "tst_screenshots.moc"
