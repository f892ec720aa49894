// The monthly-card tile: which clicks ask for what, the band it shows, and
// how each state paints.
#include <QImage>
#include <QSignalSpy>

#include "TestSupport.h"
#include "common/GlobalData.h"
#include "settings/cards/MonthlyCardWidget.h"

namespace {

// The event goes through sendEvent, which delivers it before returning, so the tile's hover state
// can be checked on the next line. No real pointer moves, and the event may live on the stack
// because sendEvent does not take ownership.
void enter(QWidget *w)
{
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(w, &event);
}

void leave(QWidget *w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

// Paints the widget into an image without showing it on screen. The image takes the widget's
// current size, so callers fix the size first. The white fill matters because a new QImage starts
// with undefined pixels, and what the tile leaves unpainted would otherwise differ between runs.
QImage render(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w->render(&image);
    return image;
}

// Samples every second pixel in both directions, so a 210 x 150 tile gives 105 x 75 = 7875
// samples. The result can only be lower than the true number of colours, which suits its use as a
// minimum.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace

class CardTileTest : public QObject
{
    Q_OBJECT

private slots:
    // The delete-mode flag lives in a process-wide singleton. QtTest runs init and cleanup around
    // each data row, so a row that switches the flag on cannot change the outcome of the next one.
    void init() { GlobalData::instance()->resetForTest(); }
    void cleanup() { GlobalData::instance()->resetForTest(); }

    // In these rows a request for the default needs state 1, the left button, a tile that is not
    // yet the default and both delete flags off. A delete request follows the tile's own flag
    // alone, whatever the state or the button.
    void pressSignals_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<bool>("globalDeleteMode");
        QTest::addColumn<bool>("tileDeleteMode");
        // The button travels as an int and is cast back at the press, so the table needs no column
        // of the enum type.
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("defaultClicks");
        QTest::addColumn<int>("deleteClicks");

        QTest::newRow("approved, not default") << 1 << false << false << false << int(Qt::LeftButton) << 1 << 0;
        QTest::newRow("approved, right button") << 1 << false << false << false << int(Qt::RightButton) << 0 << 0;
        QTest::newRow("approved, default") << 1 << true << false << false << int(Qt::LeftButton) << 0 << 0;
        QTest::newRow("rejected") << 2 << false << false << false << int(Qt::LeftButton) << 0 << 0;
        QTest::newRow("under review") << 3 << false << false << false << int(Qt::LeftButton) << 0 << 0;
        QTest::newRow("deleted") << 4 << false << false << false << int(Qt::LeftButton) << 0 << 0;
        QTest::newRow("delete mode, approved") << 1 << false << true << true << int(Qt::LeftButton) << 0 << 1;
        QTest::newRow("delete mode, default, right button") << 1 << true << true << true << int(Qt::RightButton) << 0 << 1;
        QTest::newRow("delete mode, rejected") << 2 << false << true << true << int(Qt::LeftButton) << 0 << 1;
        // A tile built while the page's delete mode was already on has its own flag off.
        QTest::newRow("global mode only") << 1 << false << true << false << int(Qt::LeftButton) << 0 << 0;
    }

    void pressSignals()
    {
        QFETCH(int, state);
        QFETCH(bool, isDefault);
        QFETCH(bool, globalDeleteMode);
        QFETCH(bool, tileDeleteMode);
        QFETCH(int, button);
        QFETCH(int, defaultClicks);
        QFETCH(int, deleteClicks);

        MonthlyCardWidget tile;
        // The size is fixed before the press because the press goes to the point (100, 60), which
        // has to lie inside the tile.
        tile.setFixedSize(210, 150);
        tile.setState(state);
        tile.setCardNumber(QStringLiteral("7551234567"));
        tile.isDefault = isDefault;
        tile.deleteMode = tileDeleteMode;
        GlobalData::instance()->cardDeleteMode = globalDeleteMode;
        // The spies are attached after the tile is set up, so they count only what the press
        // causes.
        QSignalSpy defaults(&tile, &MonthlyCardWidget::defaultClicked);
        QSignalSpy deletes(&tile, &MonthlyCardWidget::deleteCard);
        // Only a press is sent, with no release, so the tile has to ask on the press itself. The
        // signals arrive during this call and the counts are final when it returns.
        QTest::mousePress(&tile, Qt::MouseButton(button), Qt::NoModifier, QPoint(100, 60));
        QCOMPARE(defaults.count(), defaultClicks);
        QCOMPARE(deletes.count(), deleteClicks);
    }

    // Codes outside 1 to 4 read like a rejection, yet reviewState() gives back the raw number: 5
    // shows the text of state 2 and still reports 5.
    void stateTable_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("status");
        QTest::newRow("1") << 1 << QStringLiteral("已通过");
        QTest::newRow("2") << 2 << QStringLiteral("未通过");
        QTest::newRow("3") << 3 << QStringLiteral("审核中");
        QTest::newRow("4") << 4 << QString();
        QTest::newRow("5") << 5 << QStringLiteral("未通过");
        QTest::newRow("0") << 0 << QStringLiteral("未通过");
    }

    void stateTable()
    {
        QFETCH(int, state);
        QFETCH(QString, status);
        MonthlyCardWidget tile;
        tile.setState(state);
        QCOMPARE(tile.statusText(), status);
        QCOMPARE(tile.reviewState(), state);
    }

    // The default mark shows with or without hover, while the offer to become the default and the
    // rejection reason need hover. The page's delete mode withdraws the offer.
    void band_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("globalDeleteMode");
        QTest::addColumn<QString>("band");
        QTest::newRow("approved, idle") << 1 << false << false << false << QString();
        QTest::newRow("approved, hovered") << 1 << false << true << false << QStringLiteral("设为默认");
        QTest::newRow("approved, hovered, delete mode") << 1 << false << true << true << QString();
        QTest::newRow("default, idle") << 1 << true << false << false << QStringLiteral("默认");
        QTest::newRow("default, hovered") << 1 << true << true << false << QStringLiteral("默认");
        QTest::newRow("rejected, hovered") << 2 << false << true << false << QStringLiteral("资料不符");
        QTest::newRow("under review, hovered") << 3 << false << true << false << QString();
    }

    void band()
    {
        QFETCH(int, state);
        QFETCH(bool, isDefault);
        QFETCH(bool, hovered);
        QFETCH(bool, globalDeleteMode);
        QFETCH(QString, band);
        MonthlyCardWidget tile;
        tile.setFixedSize(210, 150);
        tile.setState(state);
        // The reason is set for all rows, so the approved, default and state 3 rows also prove
        // that it does not leak into their band.
        tile.reason = QStringLiteral("资料不符");
        tile.isDefault = isDefault;
        // The flag is in place before the pointer enters, so the row holds whether the tile reads
        // it on entering or when asked for its band.
        GlobalData::instance()->cardDeleteMode = globalDeleteMode;
        if (hovered)
            enter(&tile);
        QCOMPARE(tile.isHovered(), hovered);
        QCOMPARE(tile.bandText(), band);
    }

    void leavingReappliesTheRememberedState()
    {
        MonthlyCardWidget tile;
        tile.setFixedSize(210, 150);
        // A tile that never got a state (billingStatus outside 1..4) looks
        // the same before and after the mouse passed over it.
        QCOMPARE(tile.statusText(), QStringLiteral("未通过"));
        enter(&tile);
        leave(&tile);
        QVERIFY(!tile.isHovered());
        QCOMPARE(tile.statusText(), QStringLiteral("未通过"));

        MonthlyCardWidget approved;
        // The state is given once. After the mouse has left, the status text and the empty band
        // must therefore come from what the tile remembers.
        approved.setState(1);
        enter(&approved);
        QCOMPARE(approved.bandText(), QStringLiteral("设为默认"));
        leave(&approved);
        QCOMPARE(approved.bandText(), QString());
        QCOMPARE(approved.statusText(), QStringLiteral("已通过"));
    }

    // Paints seven looks and compares each image with all earlier ones, which makes 0 + 1 + ... +
    // 6 = 21 comparisons. A new look belongs in the table only if it is meant to differ visibly
    // from the rest.
    void statesRenderDifferently()
    {
        struct Look
        {
            const char *name;
            int state;
            bool isDefault;
            bool deleteMode;
            bool hovered;
        };
        const Look looks[] = {{"approved", 1, false, false, false},
                              {"approved hovered", 1, false, false, true},
                              {"default", 1, true, false, false},
                              {"rejected", 2, false, false, false},
                              {"under review", 3, false, false, false},
                              {"deleted", 4, false, false, false},
                              {"approved in delete mode", 1, false, true, false}};
        QList<QImage> images;
        for (const Look &look : looks) {
            MonthlyCardWidget tile;
            tile.setFixedSize(210, 150);
            tile.setState(look.state);
            tile.setCardNumber(QStringLiteral("7551234567"));
            tile.reason = QStringLiteral("资料不符");
            tile.isDefault = look.isDefault;
            tile.deleteMode = look.deleteMode;
            if (look.hovered)
                enter(&tile);
            const QImage image = render(&tile);
            // More than 20 sampled colours shows that real content was painted: a blank tile would
            // give one colour, a few flat areas only a handful.
            QVERIFY2(distinctColours(image) > 20, look.name);
            // The blue status badge sits in the top-left corner.
            if (look.state != 4)
                QCOMPARE(QColor(image.pixel(3, 3)), QColor(0x1c, 0x81, 0xdb));
            for (int i = 0; i < images.size(); ++i)
                QVERIFY2(images.at(i) != image,
                         qPrintable(QStringLiteral("%1 looks like %2").arg(look.name, looks[i].name)));
            // Added only after the comparison, since the image would otherwise be compared with
            // itself and fail.
            images << image;
        }
    }

    void bandIsPaintedInBlue()
    {
        MonthlyCardWidget tile;
        tile.setFixedSize(210, 150);
        tile.setState(1);
        tile.isDefault = true;
        const QImage image = render(&tile);
        // Band from 55 to 31 px above the bottom, full width; left edge has no text.
        QCOMPARE(QColor(image.pixel(2, 150 - 45)), QColor(0x1c, 0x81, 0xdb));
        // In a tile 150 high the band covers y = 95 to 119. The samples at y = 105 on the left and
        // y = 117 near the right edge at x = 207 together show that it reaches across the full
        // width.
        QCOMPARE(QColor(image.pixel(207, 150 - 33)), QColor(0x1c, 0x81, 0xdb));
        // The card number strip below has no band.
        QVERIFY(QColor(image.pixel(2, 150 - 5)) != QColor(0x1c, 0x81, 0xdb));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output is included below, after the
// complete class.
NQP_TEST_MAIN(CardTileTest)
#include "tst_cardtile.moc"
