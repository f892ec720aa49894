// The monitoring page with the rows of a query, its exception popup and a
// route dialog as the clerk sees them; with NQP_SCREENSHOT_DIR set the
// pictures are written there.
#include <QApplication>
#include <QJsonArray>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QTest>

#include "CatalogueScope.h"
#include "HeaderTitles.h"
#include "TestSupport.h"
#include "support/MonitorFixture.h"

#include "common/GlobalData.h"
#include "monitor/MonitorResultViewer.h"
#include "monitor/MonitorTiles.h"
#include "monitor/MonitorWidget.h"
#include "monitor/TracerouteDlg.h"

namespace {

// Does nothing unless the variable is set. The folder must already exist, since saving does not
// create it. A failing QVERIFY returns from this helper only: the test is marked as failed, but
// its caller carries on.
void save(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(widget->grab().save(dir + QLatin1Char('/') + name));
}

} // namespace

class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void pagePopupAndRoute();
    void titlesWhole_data();
    void titlesWhole();
};

void TestScreenshots::titlesWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 2;
    QTest::newRow("中文繁体") << 1;
}

// Under the catalogues every shown column of the result list has room for
// its whole title and the section's padding.
void TestScreenshots::titlesWhole()
{
    QFETCH(int, language);
    ClientFontScope font;
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    // Installed before the page is built, because texts translated in a constructor keep the
    // language that was active at that moment.
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    MonitorWidget page(fx.db());
    page.resize(1500, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.queryOnFirstShow();
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), 20000);
    // Saved before the titles are checked, so a failing run leaves the picture that shows the cut
    // title.
    save(&page, QStringLiteral("monitor-page-%1.png").arg(language));
    QTableView *table = page.resultViewer()->findChild<QTableView *>();
    QVERIFY(table);
    const QStringList cut = cutHeaderTitles(table->horizontalHeader(), 1);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String(", "))));
}

void TestScreenshots::pagePopupAndRoute()
{
    ClientFontScope font;
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    // Placed in the gateway's state before the page sends its query, so that the notice can arrive
    // with the answer.
    fx.state()["notificationMsg"] = QStringLiteral("受天气影响，华东部分地区派送将延迟1-2天");
    GlobalData *global = GlobalData::instance();
    global->accountType = 1;
    // Department D001 is set up before the page exists, so that fillAccountComboBox can be called
    // with its number below.
    global->setDepartments({{"D001", "华南业务部", {{"u1001", "zhangsan"}}}});
    MonitorWidget page(fx.db());
    page.setStyleSheet(QStringLiteral("QWidget#MonitorWidget{background:white;}"));
    page.fillAccountComboBox(QStringLiteral("D001"));
    page.resize(1500, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.queryOnFirstShow();
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), 20000);
    QVERIFY(page.resultViewer()->model()->rowCount() > 0);
    QTest::qWait(50);
    save(&page, QStringLiteral("monitor-page.png"));

    MonitorStatusWidget *tile = page.statusGroup()->button(5);
    tile->slotCliecked();
    QVERIFY(tile->popup()->isVisible());
    // The labels pad their numbers with blanks, hence the trim before the conversion. The sum must
    // equal the number of exception rows, so a row that falls into no category shows up as a
    // difference.
    int sum = 0;
    for (QLabel *counter : tile->popup()->counters())
        sum += counter->text().trimmed().toInt();
    QCOMPARE(sum, fx.rowCount("waybill_status = '异常件'"));
    save(tile->popup(), QStringLiteral("monitor-exceptions.png"));
    tile->slottoclose();

    // The route dialog of the first row, caught while it runs.
    bool shot = false;
    // Copied out of the dialog while it is open, because the count is compared after it has
    // closed.
    int rows = 0;
    // The dialog is modal and may hold the call below in its own event loop, so the timer has to
    // run before that call and work from inside the loop. It is declared after the variables its
    // lambda refers to and is therefore destroyed before them.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<TracerouteDlg *>(QApplication::activeModalWidget());
        // Early ticks find no route dialog yet, or one not yet visible; they leave the work to the
        // next tick.
        if (!dialog || !dialog->isVisible())
            return;
        rows = dialog->timeline()->view()->rows().size();
        save(dialog, QStringLiteral("monitor-route.png"));
        shot = true;
        // Closing lets the modal call return to the test. Later ticks find no dialog and do
        // nothing.
        dialog->close();
    });
    poll.start(20);
    // A signed waybill: collected, on its way, delivered, signed.
    page.slotQueryRoutingDetail(MonitorFixture::sandboxNumber(13));
    QTRY_VERIFY_WITH_TIMEOUT(shot, 20000);
    QCOMPARE(rows, 5);
}

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
