/*
 * Drives the small widgets with simulated mouse and hover events and checks the texts, geometry,
 * style sheets and signals that result. Each test builds its own widgets; the language in the
 * global data outlives them and is reset after every test. Tests that click or render mostly show
 * the widget and wait until it is exposed first, while plain hover changes are sent as events
 * without a window. Timed behaviour is polled with the QTRY macros, or stepped by calling the tick
 * handler directly where the exact order counts.
 */
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "common/widgets/Labels.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "common/widgets/Tiles.h"
#include "common/widgets/WaitLoadingWidget.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>

// Busy overlay, picture check boxes, labels and tiles.
class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void overlayAnimation();
    void overlayKeepsPartsCentred();
    void overlayPassesDoubleClickOn();

    void pictureBoxPathAndCaption();
    void pictureBoxMissingFileKeepsPicture();
    void pictureBoxClickReports();
    void checkBoxClickAndCode();
    void radioButtonStaysChecked();

    void arrowCountAtLeastOne();
    void arrowPressesToggleDirection();
    void arrowAnimatesOnlyWhileHovered();
    void hyperLabelNeedsStillClick();
    void labButtonReleaseInside();
    void labButtonHoverStyle();
    void tooltipLabelClears();
    void titleWidgetVerticalCaption();

    void statusTileClickArea_data();
    void statusTileClickArea();
    void statusTileTitleWithCount();
    void statusTileCountWhole();
    void richButtonBadgeAndClicks();
    void overlayPictureClosesOnLeftClickOnly();

private:
    // Writes a plain 40 by 30 picture under the test's directory and returns its path. The name
    // may contain a folder, which is created first because QImage::save() does not create folders.
    static QString writePicture(const TestAppDir &dir, const QString &name, const QColor &colour)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        image.save(path);
        return path;
    }
};

void TestSmallWidgets::cleanup()
{
    // Qt Test calls cleanup() after each test function and each data row. The tests compare
    // against fixed Chinese texts, so a language left over from one of them must not reach the
    // next.
    GlobalData::instance()->language = 0;
}

void TestSmallWidgets::overlayAnimation()
{
    QWidget owner;
    owner.resize(600, 400);
    // The owner deletes the overlay as its child; the test must not delete it.
    auto *overlay = new WaitLoadingWidget(&owner);
    QCOMPARE(overlay->objectName(), QStringLiteral("WaitLoadingWidget"));
    QCOMPARE(overlay->textLabel->text(), QStringLiteral("正在处理中，请勿关闭客户端！"));
    QVERIFY(overlay->progressBar->isHidden());
    QCOMPARE(overlay->frames.size(), 2);
    QCOMPARE(overlay->timer->interval(), 100);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    overlay->resize(owner.size());
    overlay->show();
    overlay->raise();
    overlay->startAnimation();
    // Empty until the first tick.
    QVERIFY(overlay->pictureLabel->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(overlay->frameIndex, 0);
    // Kept so that the same timer can be checked after the second start and after the stop.
    QTimer *timer = overlay->timer;
    overlay->startAnimation(); // does not restart
    QVERIFY(timer->isActive());
    // The running timer shows the first frame.
    QTRY_VERIFY(overlay->frameIndex >= 1);
    QVERIFY(!overlay->pictureLabel->pixmap(Qt::ReturnByValue).isNull());

    // With the timer stopped, no tick of its own can slip in between the manual ones below.
    overlay->stopAnimation();
    QVERIFY(!timer->isActive());
    // The frames alternate 1, 2, 1, ... one per tick.
    overlay->frameIndex = 0;
    // Copies of one pixmap share a cache key, so equal keys mean the same stored frame is shown
    // again. Four ticks must give keys A, B, A, B; building a new pixmap on each tick would break
    // this even if it looked the same.
    QList<qint64> shown;
    for (int i = 0; i < 4; ++i) {
        overlay->onTimeout();
        shown << overlay->pictureLabel->pixmap(Qt::ReturnByValue).cacheKey();
    }
    QCOMPARE(shown.at(0), shown.at(2));
    QCOMPARE(shown.at(1), shown.at(3));
    QVERIFY(shown.at(0) != shown.at(1));
    // Stopped: the last frame stays.
    const qint64 last = overlay->pictureLabel->pixmap(Qt::ReturnByValue).cacheKey();
    // A tick still arriving after the stop would be delivered here and change the picture.
    QCoreApplication::processEvents();
    QCOMPARE(overlay->pictureLabel->pixmap(Qt::ReturnByValue).cacheKey(), last);
}

void TestSmallWidgets::overlayKeepsPartsCentred()
{
    QWidget owner;
    auto *overlay = new WaitLoadingWidget(&owner);
    // The whole text fits: at least 200 px, wider when the font needs it.
    QVERIFY(overlay->textLabel->width() >= 200);
    // Text width depends on the font of the machine, so it is measured instead of compared with a
    // fixed number.
    QVERIFY(overlay->textLabel->width() >= overlay->textLabel->fontMetrics().horizontalAdvance(overlay->textLabel->text()));
    // The bar starts hidden; it is shown so that all three parts are laid out.
    overlay->progressBar->show();
    owner.resize(600, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    for (const QSize size : {QSize(600, 400), QSize(901, 555)}) {
        overlay->resize(size);
        // For 600 by 400 the 64-pixel picture belongs at (268, 168). The odd size 901 by 555 gives
        // (418, 245), as integer division drops the half pixel. Only this check polls, so the text
        // and the bar must be in place as soon as the picture is.
        QTRY_COMPARE(overlay->pictureLabel->pos(), QPoint((size.width() - 64) / 2, (size.height() - 64) / 2));
        QCOMPARE(overlay->textLabel->x(), (size.width() - overlay->textLabel->width()) / 2);
        // QRect::bottom() is the last row inside the rectangle. A 64-pixel picture at y 168 ends
        // at 231, so the text starts at 241 with nine free rows between them.
        QCOMPARE(overlay->textLabel->y(), overlay->pictureLabel->geometry().bottom() + 10);
        QCOMPARE(overlay->progressBar->x(), (size.width() - 300) / 2);
        QCOMPARE(overlay->progressBar->y(), overlay->textLabel->geometry().bottom() + 10);
    }
}

void TestSmallWidgets::overlayPassesDoubleClickOn()
{
    // Counts the double clicks that reach the parent. A local class cannot carry Q_OBJECT, so it
    // uses a plain counter in place of a signal.
    struct Owner : QWidget
    {
        int doubleClicks = 0;
        void mouseDoubleClickEvent(QMouseEvent *) override { ++doubleClicks; }
    } owner;
    owner.resize(300, 200);
    auto *overlay = new WaitLoadingWidget(&owner);
    overlay->resize(owner.size());
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // The overlay covers the whole owner, so the owner sees the double click only if the overlay
    // lets it through.
    QTest::mouseDClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(owner.doubleClicks, 1);
}

void TestSmallWidgets::pictureBoxPathAndCaption()
{
    TestAppDir dir;
    const QString path = writePicture(dir, QStringLiteral("pics/a.png"), Qt::red);
    check_picture_box_t box;
    box.setImagePath(path);
    // The path is handed back in the platform's own notation: backslashes on Windows, unchanged
    // elsewhere.
    QCOMPARE(box.imagePath(), QDir::toNativeSeparators(path));
    QCOMPARE(box.captionLabel()->text(), QStringLiteral("a.png"));
    // The 40 by 30 source ends up as a 200 by 200 pixmap, so the shown size does not depend on the
    // file. The box is 30 pixels higher than the picture.
    QCOMPARE(box.pictureLabel()->pixmap(Qt::ReturnByValue).size(), QSize(200, 200));
    QCOMPARE(box.size(), QSize(200, 230));

    // A path written with backslashes still shows its file name.
    box.setImagePath(QStringLiteral("C:\\pics\\b.png"));
    QCOMPARE(box.captionLabel()->text(), QStringLiteral("a.png")); // missing file: kept
    // The path changes even though the file cannot be loaded, so after a failed load imagePath()
    // names a different file from the caption and the picture.
    QCOMPARE(box.imagePath(), QDir::toNativeSeparators(QStringLiteral("C:\\pics\\b.png")));
}

void TestSmallWidgets::pictureBoxMissingFileKeepsPicture()
{
    TestAppDir dir;
    const QString path = writePicture(dir, QStringLiteral("x.png"), Qt::blue);
    check_picture_box_t box;
    box.setImagePath(path);
    // Compared as images, that is by pixels, so the check does not depend on the pixmap object
    // staying the same.
    const QImage before = box.pictureLabel()->pixmap(Qt::ReturnByValue).toImage();
    box.setImagePath(dir.file(QStringLiteral("missing.png")));
    QCOMPARE(box.imagePath(), QDir::toNativeSeparators(dir.file(QStringLiteral("missing.png"))));
    QCOMPARE(box.captionLabel()->text(), QStringLiteral("x.png"));
    QCOMPARE(box.pictureLabel()->pixmap(Qt::ReturnByValue).toImage(), before);
    // An empty path is ignored altogether, unlike a missing file: the path set before it stays.
    box.setImagePath(QString());
    QCOMPARE(box.imagePath(), QDir::toNativeSeparators(dir.file(QStringLiteral("missing.png"))));
}

void TestSmallWidgets::pictureBoxClickReports()
{
    check_picture_box_t box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy changed(&box, &check_picture_box_t::stats_changed);
    QTest::mouseClick(box.checkBox(), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toBool(), true);
    QVERIFY(box.isChecked());
    // Setting the state from code is silent; only the user's click reports, so the count stays at
    // 1.
    box.setChecked(false);
    QCOMPARE(changed.count(), 1);
    box.setCheckBoxHidden(true);
    QVERIFY(box.checkBox()->isHidden());
}

void TestSmallWidgets::checkBoxClickAndCode()
{
    CheckBox box(QStringLiteral("记住密码"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy clicked(&box, &CheckBox::clicked);
    // The box is checked silently first, so the click that follows unchecks it and the signal
    // carries the new state, false.
    box.setChecked(true);
    QCOMPARE(clicked.count(), 0);
    QTest::mouseClick(&box, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(0).toBool(), false);
    QVERIFY(!box.checked);
    // A release without a press does nothing.
    QTest::mouseRelease(&box, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(box.textLabel->styleSheet(), QStringLiteral("color:#a0a0a0;font-size:12px;"));
}

void TestSmallWidgets::radioButtonStaysChecked()
{
    RadioBtn radio(QStringLiteral("HTTP代理"));
    radio.show();
    QVERIFY(QTest::qWaitForWindowExposed(&radio));
    QSignalSpy checked(&radio, &RadioBtn::checked);
    QTest::mouseClick(&radio, Qt::LeftButton);
    QCOMPARE(checked.count(), 1);
    QVERIFY(radio.isChecked());
    QCOMPARE(radio.textLabel->styleSheet(), QStringLiteral("color:#1c81db;font-size:12px;"));
    // Clicking a chosen button reports again but leaves it chosen. It is cleared only from code,
    // which sends no signal, so a slot on checked() must cope with repeated calls.
    QTest::mouseClick(&radio, Qt::LeftButton);
    QCOMPARE(checked.count(), 2);
    QVERIFY(radio.isChecked());
    radio.setChecked(false);
    QCOMPARE(checked.count(), 2);
    QCOMPARE(radio.textLabel->styleSheet(), QStringLiteral("color:#252525;font-size:12px;"));
}

void TestSmallWidgets::arrowCountAtLeastOne()
{
    ArrowLabel label(false, 300);
    // Counts below one are raised to one, so the last index, count - 1, is never negative.
    label.setArrowCount(0);
    QCOMPARE(label.arrowCount(), 1);
    label.setArrowCount(-3);
    QCOMPARE(label.arrowCount(), 1);
    label.setArrowCount(4);
    QCOMPARE(label.arrowCount(), 4);
    // An interval of 0 is replaced by 100 ms; a zero-interval timer would fire on every pass of
    // the event loop.
    ArrowLabel fast(false, 0);
    QCOMPARE(fast.timer()->interval(), 100);
}

void TestSmallWidgets::arrowPressesToggleDirection()
{
    ArrowLabel label(false, 300);
    label.resize(90, 30);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicked(&label, &ArrowLabel::clicked);
    QSignalSpy toggled(&label, &ArrowLabel::toggled);
    // Presses without a release: the direction flips on the press itself. Starting from false,
    // three presses give true, false, true.
    for (int i = 0; i < 3; ++i)
        QTest::mousePress(&label, Qt::LeftButton);
    QVERIFY(label.direction());
    QCOMPARE(clicked.count(), 3);
    QCOMPARE(toggled.count(), 3);
    QCOMPARE(toggled.at(0).at(0).toBool(), true);
    QCOMPARE(toggled.at(1).at(0).toBool(), false);
    QCOMPARE(toggled.at(2).at(0).toBool(), true);
    // Pointing up, the highlight starts at the bottom chevron.
    QCOMPARE(label.highlightIndex(), label.arrowCount() - 1);
    // Other buttons leave the direction alone.
    QTest::mousePress(&label, Qt::RightButton);
    QCOMPARE(toggled.count(), 3);
}

void TestSmallWidgets::arrowAnimatesOnlyWhileHovered()
{
    // Interval 0 selects the 100 ms default, which keeps the wait for a full round of the
    // highlight short.
    ArrowLabel label(false, 0);
    label.setText(QStringLiteral("展开"));
    label.setArrowColors(Qt::gray, QColor(QStringLiteral("#1c81db")));
    label.setArrowGeometry(10, 6, 5);
    label.resize(90, 30);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));

    // Counts pixels close to the highlight colour. #1c81db has red 28 and blue 219 and is counted;
    // Qt::gray has red 160 and is not. The thresholds leave room for smoothed edges.
    auto blue = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                if (c.blue() > 180 && c.red() < 100)
                    ++count;
            }
        return count;
    };
    QCOMPARE(blue(label.grab().toImage()), 0);

    // The event is sent straight to the label, so the result does not depend on where the real
    // pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&label, &enter);
    QVERIFY(label.isHovered());
    QVERIFY(label.timer()->isActive());
    QVERIFY(blue(label.grab().toImage()) > 0);
    // Pointing down the highlight runs 0, 1, 2, 0 ...
    QTRY_COMPARE(label.highlightIndex(), 1);
    QTRY_COMPARE(label.highlightIndex(), 2);
    QTRY_COMPARE(label.highlightIndex(), 0);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    QVERIFY(!label.timer()->isActive());
    // Leaving must also repaint without the highlight, not just stop the timer.
    QCOMPARE(blue(label.grab().toImage()), 0);
}

void TestSmallWidgets::hyperLabelNeedsStillClick()
{
    hyper_label label;
    label.resize(50, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicked(&label, &hyper_label::clicked);
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A release one pixel away from the press, x 6 instead of 5, already cancels the click.
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(6, 5));
    QCOMPARE(clicked.count(), 0);
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
    QTest::mouseClick(&label, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
}

void TestSmallWidgets::labButtonReleaseInside()
{
    LabButton link;
    link.setText(QStringLiteral("删除"));
    link.resize(40, 20);
    link.show();
    QVERIFY(QTest::qWaitForWindowExposed(&link));
    QSignalSpy clicked(&link, &LabButton::clicked);
    QTest::mousePress(&link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The label is 40 wide, so x 60 lies outside. Letting go there cancels the click, while
    // movement inside the label is not tested here.
    QTest::mouseRelease(&link, Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
    QCOMPARE(clicked.count(), 0);
    QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
}

void TestSmallWidgets::labButtonHoverStyle()
{
    LabButton link;
    link.setNormalStyleSheet(QStringLiteral("color:#1c81db;"));
    link.setHoverUnderline(true);
    QSignalSpy entered(&link, &LabButton::enterLabel);
    QSignalSpy left(&link, &LabButton::leaveLabel);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&link, &enter);
    // The hover colour is appended to the normal style sheet, where the later declaration wins.
    // Leaving has to restore the normal text exactly, or each hover would add another piece.
    QCOMPARE(link.styleSheet(), QStringLiteral("color:#1c81db;color:#000000;"));
    QVERIFY(link.font().underline());
    QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    QCOMPARE(link.styleSheet(), QStringLiteral("color:#1c81db;"));
    QVERIFY(!link.font().underline());
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 1);

    // With both hover colours set, the appended text has a blank after each colon, unlike the
    // default piece above. The comparison is on the exact string, so even a change of spacing
    // fails.
    link.hoverTextColor = QColor(Qt::white);
    link.hoverBackgroundColor = QColor(QStringLiteral("#1c81db"));
    QApplication::sendEvent(&link, &enter);
    QCOMPARE(link.styleSheet(), QStringLiteral("color:#1c81db;color: #ffffff;background-color: #1c81db;"));
}

void TestSmallWidgets::tooltipLabelClears()
{
    TooltipLabel label;
    // The flag picks the colour: false gives blue, true gives red for an error.
    label.showMessage(QStringLiteral("提交成功"), false);
    QCOMPARE(label.styleSheet(), QStringLiteral("QLabel{color:#1c81db;}"));
    label.showMessage(QStringLiteral("网络异常"), true);
    QCOMPARE(label.text(), QStringLiteral("网络异常"));
    QCOMPARE(label.styleSheet(), QStringLiteral("QLabel{color:red;}"));
    // The second message restarts the full second.
    QVERIFY(label.timer()->remainingTime() > 900);
    QTRY_VERIFY_WITH_TIMEOUT(label.text().isEmpty(), 3000);
    // Only the text is cleared; the colour stays until the next message sets it.
    QCOMPARE(label.styleSheet(), QStringLiteral("QLabel{color:red;}"));
    QVERIFY(!label.timer()->isActive());
}

void TestSmallWidgets::titleWidgetVerticalCaption()
{
    cvTitleWidget title(1);
    QCOMPARE(title.badgeLabel()->text(), QStringLiteral("1"));
    title.setTitle(QStringLiteral("寄件人"));
    // A line break between the characters makes the caption read downwards.
    QCOMPARE(title.captionLabel()->text(), QStringLiteral("寄\n件\n人"));
    QCOMPARE(title.captionLabel()->y(), 23);
    const QSize before = title.size();
    // A height of 20 would end above the caption, which starts at y 23, so it is refused and the
    // size stays.
    title.setTitleHeight(20);
    QCOMPARE(title.size(), before);
    title.setTitleHeight(200);
    QCOMPARE(title.size(), QSize(24, 200));
    // 200 - 24 = 176. Starting at y 23 the caption covers rows 23 to 198, which leaves the last
    // row of the widget free.
    QCOMPARE(title.captionLabel()->height(), 176);
}

void TestSmallWidgets::statusTileClickArea_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("clicks");
    // The outermost column and row on the left and top do not react; (1, 1) is the first point
    // that does.
    QTest::newRow("left column") << QPoint(0, 10) << 0;
    QTest::newRow("top row") << QPoint(10, 0) << 0;
    QTest::newRow("(1, 1)") << QPoint(1, 1) << 1;
    QTest::newRow("middle") << QPoint(60, 20) << 1;
}

void TestSmallWidgets::statusTileClickArea()
{
    QFETCH(QPoint, at);
    QFETCH(int, clicks);
    TableViewTitleLabel tile(60, QString(), QStringLiteral("未提交:"));
    tile.status = Task_Unsubmitted;
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QCOMPARE(tile.size(), QSize(135, 40));
    QSignalSpy clicked(&tile, &TableViewTitleLabel::clicked);
    QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(clicked.count(), clicks);
    // The signal carries the tile's own status, which tells the receiver which tile was clicked.
    // Rows expecting no click have no arguments to read.
    if (clicks)
        QCOMPARE(clicked.first().at(0).value<Task_Status>(), Task_Unsubmitted);
}

void TestSmallWidgets::statusTileTitleWithCount()
{
    TableViewTitleLabel tile(60, QString(), QStringLiteral("未提交:"));
    tile.countLabel->setText(QStringLiteral("12"));
    QCOMPARE(tile.titleWithCount(), QStringLiteral("未提交:12"));
    tile.resize(135, 40);
    // The flag is a plain field, and grab() renders the tile afresh, so the new state shows
    // without an update() call. The pixel at (3, 3) lies near the corner and is expected to show
    // the selected background.
    tile.selected = true;
    const QImage image = tile.grab().toImage();
    QCOMPARE(QColor(image.pixel(3, 3)), QColor(237, 246, 253));
}

// A count of a large file (200,000 orders, printed ones with their pieces)
// shows whole: the tile grows for it and returns to its width for a short one.
void TestSmallWidgets::statusTileCountWhole()
{
    TableViewTitleLabel tile(45, QString(), QStringLiteral("订单数:"));
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QCOMPARE(tile.width(), 135);
    // The short count comes last on purpose: the tile has to shrink again after the longest text,
    // which the final width check confirms.
    for (const QString &count : {QStringLiteral("200000"), QStringLiteral("2000000"),
                                 QStringLiteral("200000(子母件共400000)"), QStringLiteral("7")}) {
        tile.setCount(count);
        // Lets pending layout work run before the geometry is read.
        QCoreApplication::processEvents();
        const int needed = tile.countLabel->fontMetrics().horizontalAdvance(count);
        QVERIFY2(tile.countLabel->width() >= needed,
                 qPrintable(QStringLiteral("%1: %2 < %3").arg(count).arg(tile.countLabel->width()).arg(needed)));
        // QRect::right() is the last column inside the label, so it must be strictly less than the
        // tile's width for the count to lie fully inside.
        QVERIFY(tile.countLabel->geometry().right() < tile.width());
        QCOMPARE(tile.titleWithCount(), QStringLiteral("订单数:") + count);
    }
    QCOMPARE(tile.width(), 135);
}

void TestSmallWidgets::richButtonBadgeAndClicks()
{
    RichButton tile(QString(), false);
    tile.titleLabel->setText(QStringLiteral("扫描打印"));
    tile.resize(300, 120);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    // Renders the tile once, so that anything settled during layout or painting is in place before
    // the badge is checked.
    tile.grab();
    QCOMPARE(tile.badgeLabel->text(), QStringLiteral("开发中"));
    QVERIFY(tile.badgeLabel->isVisible());
    // QRect corners are inclusive: in a tile 300 wide the badge touching the right edge ends at x
    // 299.
    QCOMPARE(tile.badgeLabel->geometry().topRight(), QPoint(299, 0));
    QSignalSpy clicked(&tile, &RichButton::clicked);
    // The right button is pressed but never released, and the left one makes a full click;
    // together they must give two signals.
    QTest::mousePress(&tile, Qt::RightButton, Qt::NoModifier, QPoint(100, 50));
    QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QCOMPARE(clicked.count(), 2);

    // The second argument decides about the badge: false above shows it, true here keeps it hidden
    // even when the tile is shown.
    RichButton hidden(QString(), true);
    hidden.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hidden));
    QVERIFY(!hidden.badgeLabel->isVisible());
}

void TestSmallWidgets::overlayPictureClosesOnLeftClickOnly()
{
    QWidget page;
    page.resize(400, 300);
    // The page owns the picture. Not being hidden explicitly, it appears together with the page.
    auto *overlay = new BrowseTemplateLabel(QString(), &page);
    overlay->resize(page.size());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(overlay->isVisible());
    QSignalSpy closed(overlay, &BrowseTemplateLabel::signalClose);
    QTest::mouseClick(overlay, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(overlay->isVisible());
    QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(closed.count(), 1);
    // The overlay is still read after closing, so a left click has to hide it and must not delete
    // it on the spot.
    QVERIFY(!overlay->isVisible());
}

NQP_TEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
