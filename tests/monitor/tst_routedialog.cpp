// The route-tracking dialog: time texts, coloured phone numbers, rows, the
// banner and the empty picture, rendered offscreen.
#include <cmath>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include "TestSupport.h"

#include "monitor/TracerouteDlg.h"

namespace {

// The markup expected around a phone number. The highlight rows build their results from it, and
// rowsNewestFirst counts the closing tags to count coloured numbers.
const QString kOpen = QStringLiteral("<font color='#1c81db'>");
const QString kClose = QStringLiteral("</font>");

// Three events, oldest first, with the time given both as a number and as text. In China time they
// fall at 08:30:05, 10:33:20 and 13:20:00 on 2026-12-10. The first and last remarks hold a phone
// number.
QJsonArray sampleRoute()
{
    return QJsonArray{
        QJsonObject{{"barScanTm", 1796862605000.0}, {"remark", "顺利收件 电话:13800001111"}},
        QJsonObject{{"barScanTm", "1796870000000"}, {"remark", "快件到达【上海转运中心】"}},
        QJsonObject{{"barScanTm", 1796880000000.0},
                    {"remark", "快件交给周子航，正在派送途中（联系电话:13900002222）"}}};
}

} // namespace

// The static text functions are tested alone first, then the widget's row map, then the whole
// dialog. setRoutes turns the JSON records into rows keyed by their time text, and the view lays
// these out as labels and paints the line and markers beside them. The dialog tests read the
// labels by object name and sample pixels of a grabbed picture, so they depend on the view's fixed
// positions and on a 15 pixel font.
class TestRouteDialog : public QObject
{
    Q_OBJECT

private slots:
    void formatScanTime_data();
    void formatScanTime();
    void highlight_data();
    void highlight();
    void equalTimesCollapse();
    void rowsNewestFirst();
    void renderWithAndWithoutBanner_data();
    void renderWithAndWithoutBanner();
    void emptyListShowsPicture();
    void timesShowWhole();
};

void TestRouteDialog::formatScanTime_data()
{
    QTest::addColumn<QString>("ms");
    QTest::addColumn<QString>("text");
    // The weekday in the client's language also under the tests' C locale.
    QTest::newRow("13 digits") << "1796862605000" << QStringLiteral("2026-12-10 08:30:05 星期四");
    QTest::newRow("a Sunday") << "1797137999000" << QStringLiteral("2026-12-13 12:59:59 星期日");
    // A value far too short for a present-day time gives no text instead of a date in 1970.
    QTest::newRow("3 digits") << "999"
                              << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestRouteDialog::formatScanTime()
{
    QFETCH(QString, ms);
    QFETCH(QString, text);
    QCOMPARE(TracerouteWidget::formatScanTime(ms), text);
}

// The marker is 电话: with a plain colon, also inside a longer word such as 备用电话:. Only a full
// 11-digit number after it is coloured.
void TestRouteDialog::highlight_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no marker") << "快件到达"
                               << "快件到达";
    QTest::newRow("empty") << ""
                           << "";
    // The number ends the text, so the closing tag must be added with nothing left after it.
    QTest::newRow("one at end") << "派送员电话:13800001111"
                                << "派送员电话:" + kOpen + "13800001111" + kClose;
    // Each number gets its own pair of tags, and the punctuation after it stays outside them.
    QTest::newRow("two") << "电话:13800001111，备用电话:13900002222。"
                         << "电话:" + kOpen + "13800001111" + kClose + "，备用电话:" + kOpen
                                + "13900002222" + kClose + "。";
    QTest::newRow("short after marker") << "电话:1380000"
                                        << "电话:1380000";
    // A number too short after the second marker leaves the first one coloured.
    QTest::newRow("second short") << "电话:13800001111 电话:12"
                                  << "电话:" + kOpen + "13800001111" + kClose + " 电话:12";
    // The full-width colon does not make a marker, so the text comes back unchanged.
    QTest::newRow("full-width colon") << "电话：13800001111"
                                      << "电话：13800001111";
}

void TestRouteDialog::highlight()
{
    QFETCH(QString, remark);
    QFETCH(QString, shown);
    QCOMPARE(TracerouteWidget::highlightPhoneNumbers(remark), shown);
    // remarkText takes the remark from the record and must give the same markup as the direct
    // call.
    QCOMPARE(TracerouteWidget::remarkText(QJsonObject{{"remark", remark}}), shown);
}

void TestRouteDialog::equalTimesCollapse()
{
    TracerouteWidget widget(nullptr, QString());
    widget.resize(600, 500);
    // "12", 5 and a missing time all give an empty time text and so share one key. The number and
    // the string 1796862605000 give one and the same text. Five records thus become two rows, and
    // the later record replaces the earlier one.
    widget.setRoutes(QJsonArray{QJsonObject{{"barScanTm", "12"}, {"remark", "甲"}},
                                QJsonObject{{"barScanTm", 5}, {"remark", "乙"}},
                                QJsonObject{{"remark", "丙"}},
                                QJsonObject{{"barScanTm", 1796862605000.0}, {"remark", "丁"}},
                                QJsonObject{{"barScanTm", "1796862605000"}, {"remark", "戊"}}});
    const QMap<QString, QString> rows = widget.view()->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.value(QString()), QStringLiteral("丙"));
    // QMap sorts by key, so the empty time comes first and the real one last.
    QCOMPARE(rows.last(), QStringLiteral("戊"));
}

void TestRouteDialog::rowsNewestFirst()
{
    TracerouteDlg dialog(QStringLiteral("KX5100000000001"), QStringLiteral("400-000-0000"),
                         QString());
    dialog.show();
    dialog.setRoutes(sampleRoute());
    const QList<QLabel *> times =
        dialog.timeline()->view()->findChildren<QLabel *>(QStringLiteral("routeTime"));
    QCOMPARE(times.size(), 3);
    // findChildren gives no order on the screen, so the top label is found by the smallest y.
    QLabel *top = times.first();
    for (QLabel *label : times)
        if (label->y() < top->y())
            top = label;
    // The newest event is last in the sample but has to stand at the top, in the highlight colour.
    QVERIFY(top->text().startsWith(QStringLiteral("2026-12-10 13:20:00")));
    QCOMPARE(top->styleSheet(), QStringLiteral("QLabel{color:#1c81db}"));
    const QList<QLabel *> texts =
        dialog.timeline()->view()->findChildren<QLabel *>(QStringLiteral("routeText"));
    // Each coloured number has one closing tag, so the count over all rows is the number of
    // phones: two in the sample.
    int coloured = 0;
    for (QLabel *label : texts)
        coloured += label->text().count(kClose);
    QCOMPARE(coloured, 2);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("routeWaybill"))->text(),
             QStringLiteral("KX5100000000001"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("routePhone"))->text(),
             QStringLiteral("400-000-0000"));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
}

void TestRouteDialog::renderWithAndWithoutBanner_data()
{
    QTest::addColumn<QString>("notification");
    QTest::newRow("plain") << QString();
    QTest::newRow("banner") << QStringLiteral("受天气影响，部分地区派送将延迟");
}

void TestRouteDialog::renderWithAndWithoutBanner()
{
    QFETCH(QString, notification);
    // Sets the font the dialog is drawn in, so it comes before the dialog is built.
    ClientFontScope font;
    TracerouteDlg dialog(QStringLiteral("KX5100000000001"), QStringLiteral("400-000-0000"),
                         notification);
    dialog.resize(700, 640);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.setRoutes(sampleRoute());
    TracerouteView *view = dialog.timeline()->view();
    // The height formula with the font in use.
    QFont f = view->font();
    QCOMPARE(f.pixelSize(), 15);
    const QFontMetrics metrics(f);
    // Starts at 30, then adds 20 for each text line and 25 for the gap after each row, and 5 at
    // the end. Three one-line rows give 30 + 3 * 45 + 5 = 170. The banner adds nothing to this
    // height.
    int expected = 30;
    for (const QString &text : view->rows()) {
        const int lines =
            text.isEmpty()
                ? 1
                : int(std::ceil(double(metrics.horizontalAdvance(text)) / (view->width() - 280)));
        expected += 20 * qMax(1, lines) + 25;
    }
    QCOMPARE(view->height(), expected + 5);

    // The positions sampled below are pixels of this picture, which match the view's own
    // coordinates at a device pixel ratio of 1.
    const QImage image = view->grab().toImage();
    QVERIFY(!image.isNull());
    const QColor band(253, 253, 189);
    // y 35 lies inside the 40 pixel banner, near the right edge and away from its text, so the
    // band's colour is there exactly when a notification was given.
    QCOMPARE(image.pixelColor(view->width() - 10, 35) == band, !notification.isEmpty());
    QCOMPARE(view->bannerHeight(), notification.isEmpty() ? 0 : 40);
    // The latest event's blue circle, moved down by half the banner.
    const int c = view->bannerHeight() / 2;
    // The marker's sample point is y 37 without the banner and y 57 with it, as c is 0 or 20.
    const QColor blue = image.pixelColor(240, c + 30 + 7);
    // Limits instead of an exact colour leave room for smoothing. The highlight colour #1c81db,
    // with red 28 and blue 219, is well within them.
    QVERIFY2(blue.blue() > 180 && blue.red() < 80, qPrintable(blue.name()));
    // The vertical line below it, and an older event's grey dot.
    QVERIFY(image.pixelColor(240, view->height() - 3) != QColor(Qt::white));
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(
            dialog.grab().save(dir + QStringLiteral("/route-%1.png").arg(QTest::currentDataTag())));
}

void TestRouteDialog::emptyListShowsPicture()
{
    TracerouteDlg dialog(QStringLiteral("KX5100000000001"), QStringLiteral("400-000-0000"),
                         QString());
    dialog.resize(700, 640);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.setRoutes(QJsonArray{});
    TracerouteView *view = dialog.timeline()->view();
    QVERIFY(view->emptyPicture());
    // The tag picks the overload that returns the pixmap itself rather than a pointer to it.
    QVERIFY(!view->emptyPicture()->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(view->emptyPicture()->size(), view->size());
    // With no rows the view is just as high as the visible area, so there is nothing to scroll.
    QCOMPARE(view->height(), dialog.timeline()->scrollArea()->viewport()->height());
    QVERIFY(view->findChildren<QLabel *>(QStringLiteral("routeTime")).isEmpty());
    // No line, no marker: the column at x 240 is plain white above the picture.
    const QImage image = view->grab().toImage();
    // x 20 is away from the line's column, so equal colours mean that nothing was painted at x
    // 240.
    QCOMPARE(image.pixelColor(240, 3), image.pixelColor(20, 3));
}

// Each row's time shows whole, weekday included, in the client's font: no
// label is narrower or lower than its text, and none reaches the markers.
void TestRouteDialog::timesShowWhole()
{
    ClientFontScope font;
    TracerouteDlg dialog(QStringLiteral("KX5100000000001"), QStringLiteral("400-000-0000"),
                         QStringLiteral("受天气影响，部分地区派送将延迟"));
    dialog.resize(700, 640);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QJsonArray records = sampleRoute();
    // Wednesday, the longest weekday name in most languages.
    records.append(QJsonObject{{"barScanTm", 1797379200000.0}, {"remark", "快件已签收"}});
    dialog.setRoutes(records);
    const QList<QLabel *> times =
        dialog.timeline()->view()->findChildren<QLabel *>(QStringLiteral("routeTime"));
    // The four times differ, so no two records share a row and each one gets a label.
    QCOMPARE(times.size(), records.size());
    for (QLabel *label : times) {
        const QString text = label->text();
        QVERIFY2(text.contains(QStringLiteral("星期")), qPrintable(text));
        const QFontMetrics metrics(label->font());
        QCOMPARE(label->font().pixelSize(), 15);
        // contentsRect leaves out the frame and margins, so this is the room the text really has.
        QVERIFY2(label->contentsRect().width() >= metrics.horizontalAdvance(text),
                 qPrintable(QStringLiteral("%1: %2 < %3")
                                .arg(text)
                                .arg(label->contentsRect().width())
                                .arg(metrics.horizontalAdvance(text))));
        QVERIFY2(label->height() >= metrics.height(), qPrintable(text));
        // 228 is 12 pixels left of x 240, where the markers are centred.
        QVERIFY(label->geometry().right() < 228); // the latest event's marker
    }
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(dialog.grab().save(dir + QStringLiteral("/route-times.png")));
}

QTEST_MAIN(TestRouteDialog)
#include "tst_routedialog.moc"
