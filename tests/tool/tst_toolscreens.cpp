// The tools page, the scan-print page with rows and the sign-back page as
// the clerk sees them; with NQP_SCREENSHOT_DIR set the pictures are written
// there. What the pictures must show is checked on the widgets.
#include "support/ToolFixture.h"

#include "common/widgets/PictureCheckBoxes.h"
#include "common/widgets/SearchLine.h"
#include "common/widgets/Tiles.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"
#include "tool/ScanPrintWidget.h"
#include "tool/SignbackWidget.h"
#include "tool/GrabQueryWidget.h"
#include "tool/ToolWidget.h"
#include "tool/WeighingPage.h"
#include "CatalogueScope.h"
#include "ComboPopupShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

namespace {

// A failed write marks the test as failed, but QVERIFY returns only from this helper, so the
// calling test goes on with its own checks. The directory has to exist already: saving a pixmap
// does not create it.
void save(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(widget->grab().save(dir + QLatin1Char('/') + name));
}

// The part of a picture that differs from its top-left corner's colour.
QRect drawnArea(const QImage &image)
{
    // The image must not be empty, and its corner pixel must really be background, or the result
    // is meaningless.
    const QRgb background = image.pixel(0, 0);
    // Starts as a null rectangle, which the union below ignores. Differing pixels at (3,2) and
    // (7,5) give a box 5 wide and 4 high; an image of one colour leaves it null, with width 0.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                area |= QRect(x, y, 1, 1);
    return area;
}

// The window must be an ancestor of the widget, as mapTo() requires. Only geometry is compared, so
// a widget touching the window's edge counts as inside, and whether it is hidden or covered is not
// looked at.
bool inside(QWidget *widget, QWidget *window)
{
    const QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->rect().contains(r);
}

} // namespace

// Qt Test runs init() and cleanup() around each test and each data row, so no test gets the
// fixture of the one before. The class is declared in a .cpp file, so its moc output has to be
// included at the end.
class TestToolScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;
    std::unique_ptr<ClientFontScope> font;

private slots:
    void init()
    {
        font = std::make_unique<ClientFontScope>();
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        fx->db()->initDisplaySettings(true);
    }
    void cleanup()
    {
        // GlobalData outlives the test, while the pictures signbackPage() lists there were written
        // through the fixture. The list is emptied before the fixture goes.
        GlobalData::instance()->setSignBackImages({});
        fx.reset();
        // Reset here rather than left to init(): assigning a new scope there would build it before
        // the old one was destroyed.
        font.reset();
    }

    void toolsPage();
    void comboPopupsShowTheCurrentItem();
    void grabFilterShowsWholeTimes();
    void scanPrintWithRows();
    void signbackPage();
    void titlesWholeInLanguages_data();
    void titlesWholeInLanguages();
};

void TestToolScreens::toolsPage()
{
    GlobalData::instance()->accountType = 1;
    for (int s : {1, 2, 3, 6})
        GlobalData::instance()->setFeature(s, true);
    ToolWidget page(fx->db());
    page.resize(1400, 860);
    page.show();
    // Sizes and positions are settled only once the window has been shown and laid out, so
    // geometry is measured after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The first two rows are whole on the screen; the rest scrolls.
    for (int i = 0; i < 6; ++i)
        QVERIFY2(inside(page.tiles().at(i), &page), qPrintable(page.tiles().at(i)->objectName()));
    for (RichButton *tile : page.tiles()) {
        QVERIFY(!tile->titleLabel->text().isEmpty());
        QVERIFY(tile->titleLabel->width() >= tile->titleLabel->sizeHint().width());
        // The icon drawn at the picture's own size, at the right of its
        // column and centred in height, however wide the tile is.
        auto *icon = tile->findChild<QLabel *>(QStringLiteral("iconLabel"));
        QVERIFY(icon);
        // A label without a pixmap returns a null one, whose empty size the next check catches.
        // Picture pixels are compared with widget coordinates below, which agree at a device pixel
        // ratio of 1.
        const QSize picture = icon->pixmap(Qt::ReturnByValue).size();
        QVERIFY(!picture.isEmpty());
        // The label must be wide enough to tell left from right. With a picture 40 wide in a label
        // of 100, one drawn at the left ends at x = 39, short of the 60 asked for below; one at
        // the right can reach 99.
        QVERIFY2(icon->width() > 2 * picture.width(), qPrintable(tile->objectName()));
        const QRect drawn = drawnArea(icon->grab().toImage());
        // The upper bounds catch a picture scaled up to fill the label; the lower one catches a
        // blank or much reduced one. Equality is not asked, since a picture's plain margins do not
        // count as drawn.
        QVERIFY2(drawn.width() <= picture.width() && drawn.height() <= picture.height()
                     && drawn.width() > picture.width() / 2,
                 qPrintable(QStringLiteral("%1: %2x%3 drawn of a %4x%5 picture")
                                .arg(tile->objectName())
                                .arg(drawn.width())
                                .arg(drawn.height())
                                .arg(picture.width())
                                .arg(picture.height())));
        QVERIFY(drawn.right() >= icon->width() - picture.width());
        QVERIFY(qAbs(drawn.center().y() - icon->height() / 2) <= picture.height() / 2);
    }
    save(&page, "tools_page.png");
}

// The open lists of the scan-print mode and the weighing port show their
// current item (white on blue), not a blank line.
void TestToolScreens::comboPopupsShowTheCurrentItem()
{
    ScanPrintWidget scan(fx->db());
    scan.resize(1400, 760);
    scan.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scan));
    scan.printModeBox()->setCurrentIndex(1);
    QVERIFY(ComboPopupShots::showsChosenItem(
        ComboPopupShots::currentPopupItem(scan.printModeBox(), "scan-print-mode-popup")));

    QKXWeightAction weighing(fx->db());
    weighing.resize(1400, 760);
    weighing.show();
    QVERIFY(QTest::qWaitForWindowExposed(&weighing));
    auto *ports = weighing.findChild<QComboBox *>(QStringLiteral("portBox"));
    QVERIFY(ports);
    // On an empty box, count() - 1 would be -1, which leaves no current item to look for.
    QVERIFY(ports->count() >= 1);
    ports->setCurrentIndex(ports->count() - 1);
    QVERIFY(ComboPopupShots::showsChosenItem(
        ComboPopupShots::currentPopupItem(ports, "weighing-port-popup")));
}

// The grab filter's order-time fields show the whole date and time, seconds
// included, in the client's font.
void TestToolScreens::grabFilterShowsWholeTimes()
{
    GrabQueryWidget filter;
    filter.resize(1400, 200);
    filter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&filter));
    for (QDateTimeEdit *edit : {filter.startEdit, filter.endEdit}) {
        edit->setDateTime(QDateTime(QDate(2026, 12, 8), QTime(20, 58, 59)));
        // The inner line edit is measured because the date edit's own width also includes its
        // buttons.
        auto *line = edit->findChild<QLineEdit *>();
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("2026-12-08 20:58:59"));
        // A line edit keeps 2 px inside each side of its text.
        const int room = line->contentsRect().width() - 4;
        const int needed = line->fontMetrics().horizontalAdvance(line->text());
        QVERIFY2(room >= needed, qPrintable(QStringLiteral("%1 < %2").arg(room).arg(needed)));
    }
    save(&filter, "grab_filter.png");
}

void TestToolScreens::scanPrintWithRows()
{
    ScanPrintWidget page(fx->db()); // empties the table
    // The orders go in after the page is built, and refreshCount() then makes it take notice of
    // them. One parcel each keeps the order and parcel totals equal.
    fx->addOrders(25, {{"parcel_quantity", 1}}, "scan_order_waybill");
    page.resize(1400, 760);
    page.show();
    page.refreshCount();
    page.slot_headviewCheckbox(true);
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The model holds 20 of the 25 orders, yet the label must count 25 as selected: the header's
    // tick reaches beyond the rows loaded.
    QCOMPARE(page.model()->rowCount(), 20);
    QCOMPARE(page.countLabel()->text(),
             QString("订单数:25  （子母件共：25）已选择:25  （子母件共：25）"));
    // The casts give the list a single element type, without which the loop would not compile.
    for (QWidget *w :
         {static_cast<QWidget *>(page.scanLine()), static_cast<QWidget *>(page.exportButton()),
          static_cast<QWidget *>(page.settingsButton()), static_cast<QWidget *>(page.countLabel())})
        QVERIFY(inside(w, &page));
    QVERIFY(page.tableView()->height() > 300);
    save(&page, "scan_print_page.png");
}

void TestToolScreens::signbackPage()
{
    QMap<QString, QString> map;
    const QRgb colours[] = {0xff3366cc, 0xffcc6633, 0xff33aa55, 0xff9955cc, 0xffcccc33};
    // QMap iterates in key order. The file names differ in one digit, so sample1.png stays first,
    // as the caption check expects; a sample10.png would sort before sample2.png. Each round also
    // needs its own entry in colours.
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("sample%1.png").arg(i + 1);
        map.insert(fx->data.app.write("images/" + name, pictureBytes("PNG", 160, 200, colours[i])),
                   name);
    }
    GlobalData::instance()->setSignBackImages(map);
    SignbackWidget page;
    page.resize(1200, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // A check box takes clicks only on its indicator and text, so the click goes near the corner:
    // the default centre could fall on blank space.
    QTest::mouseClick(page.tiles().at(1)->checkBox(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(page.counterBox()->text(), QString("当前图片数量: 5, 已选择 1 项"));
    QCOMPARE(page.tiles().first()->captionLabel()->text(), QString("sample1.png"));
    QVERIFY(!page.tiles().first()->pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    save(&page, "signback_page.png");
}

void TestToolScreens::titlesWholeInLanguages_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 2;
    QTest::newRow("中文繁体") << 1;
}

// Under the catalogues the tiles' titles and the sign-back page's title show
// whole ("Signed Document Return" on both).
void TestToolScreens::titlesWholeInLanguages()
{
    QFETCH(int, language);
    // Declared before both widgets, so the catalogue is in place while they are built and is
    // removed after they are destroyed.
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    // Measures the text as one line. The label's margin is not part of contentsRect(), so it is
    // taken off on both sides: contents 200 wide with a margin of 4 leave 192.
    const auto whole = [](QLabel *label) {
        return label->fontMetrics().horizontalAdvance(label->text())
               <= label->contentsRect().width() - 2 * label->margin();
    };
    GlobalData::instance()->accountType = 1;
    for (int s : {1, 2, 3, 6})
        GlobalData::instance()->setFeature(s, true);
    ToolWidget tools(fx->db());
    tools.resize(1400, 860);
    tools.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tools));
    for (RichButton *tile : tools.tiles())
        QVERIFY2(whole(tile->titleLabel), qPrintable(tile->titleLabel->text()));
    // The language number in the name keeps one data row from overwriting the picture of another.
    save(&tools, QStringLiteral("tools_page-%1.png").arg(language));

    SignbackWidget signback;
    signback.resize(1200, 700);
    signback.show();
    QVERIFY(QTest::qWaitForWindowExposed(&signback));
    auto *title = signback.findChild<QLabel *>(QStringLiteral("titleLabel"));
    QVERIFY(title);
    // translate() returns the source text when it finds no entry, so this checks that the label
    // agrees with the catalogue, not which words it shows.
    QCOMPARE(title->text(), QCoreApplication::translate("SignbackWidget", "签单返还"));
    QVERIFY2(whole(title), qPrintable(title->text()));
    save(&signback, QStringLiteral("signback_page-%1.png").arg(language));
}

NQP_TEST_MAIN(TestToolScreens)
#include "tst_toolscreens.moc"
