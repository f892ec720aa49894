// The windows of the monitoring actions as the clerk sees them: the receiver
// entry, the fee confirmation, the change records and the photo viewer, with
// their fixed sizes; with NQP_SCREENSHOT_DIR set the pictures are written
// there.
#include <QApplication>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTest>

#include "TestSupport.h"
#include "support/ActionsSupport.h"
#include "support/MonitorFixture.h"

#include "common/widgets/CPromptLineEdit.h"
#include "database/BusinessTypes.h"
#include "monitor/MonitorActions.h"
#include "monitor/MonitorWidget.h"
#include "monitor/QKXChangeLogWidget.h"
#include "monitor/QKXInfoWrite.h"
#include "monitor/RoutePhotos.h"

using namespace ActionsSupport;

namespace {

// Opens the windows the monitoring actions show, checks their sizes or contents and hands each to
// save(), which grabs the picture, checks it is not blank and writes it out when asked.
// entryAndFee() and changeRecords() drive a MonitorWidget over a MonitorFixture and take the
// window from the argument of the page's signal, while photoViewer() builds its window directly.
// The spies are connected before the step that leads to the signal or before the event loop runs
// again, and kWait caps the waits in milliseconds.
constexpr int kWait = 20000;

// A failing QVERIFY in here returns from save() only: the test is marked failed, but the calling
// test goes on with its next line.
void save(QWidget *widget, const QString &name)
{
    const QImage picture = widget->grab().toImage();
    QVERIFY(!picture.isNull());
    // Not a blank window: the white frame holds text and the blue title bar.
    QVERIFY(picture.pixelColor(widget->width() / 2, 20)
            != picture.pixelColor(widget->width() / 2, widget->height() - 5));
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(picture.save(dir + QLatin1Char('/') + name));
}

} // namespace

class TestActionScreens : public QObject
{
    Q_OBJECT

private slots:
    void entryAndFee();
    void changeRecords();
    void photoViewer();
};

void TestActionScreens::entryAndFee()
{
    ClientFontScope font;
    {
        // The map is shared, so it is written under its mutex; the inner braces release the lock
        // before the page is built and can read the map.
        QMutexLocker lock(&businessTypesMutex);
        orderBusinessTypes = {{1, QStringLiteral("标准快递")}};
    }
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->insertMonitorRecords({sandboxRow(0, 1, QStringLiteral("运输中"))}));
    QVERIFY(tick(fx.db(), MonitorFixture::sandboxNumber(0)));
    MonitorWidget page(fx.db());
    QSignalSpy opened(&page, &MonitorWidget::infoWriteOpened);
    page.slotforward();
    QVERIFY(opened.wait(kWait));
    auto *entry = qobject_cast<QKXInfoWrite *>(opened.first().first().value<QWidget *>());
    QVERIFY(QTest::qWaitForWindowExposed(entry));
    QCOMPARE(entry->size(), QSize(420, 390));
    entry->nameField()->setText(QStringLiteral("郑浩然"));
    entry->phoneField()->setText(QStringLiteral("13700002222"));
    entry->addressEdit()->setPlainText(QStringLiteral("广东省广州市天河区体育西路8号"));
    save(entry, QStringLiteral("monitor-forward-entry.png"));
    entry->slotcommit();
    QTRY_VERIFY_WITH_TIMEOUT(entry->feeDialog(), kWait);
    QKXCostFee *fee = entry->feeDialog();
    QVERIFY(QTest::qWaitForWindowExposed(fee));
    QCOMPARE(fee->size(), QSize(420, 420));
    save(fee, QStringLiteral("monitor-forward-fee.png"));
    fee->cancelButton()->click();
}

void TestActionScreens::changeRecords()
{
    ClientFontScope font;
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    // 26 records are one page of 20 and 6 more, so the window must show exactly 20 rows below.
    sandboxSeedChangeRecords(fx.gateway(), 26);
    // The page in a main window away from the screen's corner: the window
    // opens centred over it.
    QWidget mainWindow;
    mainWindow.setGeometry(260, 140, 1200, 800);
    // Declared after its parent, the page is destroyed first and leaves the parent's child list;
    // in the other order the main window would delete an object on the stack.
    MonitorWidget page(fx.db(), &mainWindow);
    page.resize(1200, 800);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QSignalSpy opened(&page, &MonitorWidget::changeLogOpened);
    page.slotshowchangelog();
    QVERIFY(opened.wait(kWait));
    auto *dialog = qobject_cast<QKXChangeLogWidget *>(opened.first().first().value<QWidget *>());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QPoint off = dialog->frameGeometry().center() - mainWindow.frameGeometry().center();
    // The Manhattan length adds both axes, so 2 allows one pixel of rounding across and one down.
    QVERIFY2(off.manhattanLength() <= 2, qPrintable(QStringLiteral("%1 px off the centre")
                                                        .arg(off.manhattanLength())));
    dialog->resize(1100, 700);
    dialog->on_headerView_checkBox_clicked(false);
    dialog->slot_checkBoxClicked(dialog->model()->index(1, 0));
    QTest::qWait(50);
    QVERIFY(dialog->width() >= 1027 && dialog->height() >= 700);
    QCOMPARE(dialog->model()->rowCount(), 20);
    save(dialog, QStringLiteral("monitor-change-records.png"));
    // The window deletes itself on close, so the pointer must not be used after this.
    dialog->close();
}

void TestActionScreens::photoViewer()
{
    ClientFontScope font;
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    QKXviewPhotosWidget viewer(
        {{MonitorFixture::sandboxNumber(0)}, {MonitorFixture::sandboxNumber(2)}});
    QSignalSpy shown(&viewer, &QKXviewPhotosWidget::picturesShown);
    // The pictures arrive before show() is called: building the viewer is enough to start the
    // loading.
    QVERIFY(shown.wait(kWait));
    viewer.resize(960, 800);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // Two waybills give three pictures, so the list counts pictures and not waybills.
    QCOMPARE(viewer.pictureList()->count(), 3);
    QTest::qWait(50);
    save(&viewer, QStringLiteral("monitor-photo-viewer.png"));
}

NQP_TEST_MAIN(TestActionScreens)
#include "tst_actionscreens.moc"
