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
#include "tool/ToolWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

namespace {

void save(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(widget->grab().save(dir + QLatin1Char('/') + name));
}

bool inside(QWidget *widget, QWidget *window)
{
    const QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->rect().contains(r);
}

} // namespace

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
        GlobalData::instance()->setSignBackImages({});
        fx.reset();
        font.reset();
    }

    void toolsPage();
    void scanPrintWithRows();
    void signbackPage();
};

void TestToolScreens::toolsPage()
{
    GlobalData::instance()->accountType = 1;
    for (int s : {1, 2, 3, 6})
        GlobalData::instance()->setFeature(s, true);
    ToolWidget page(fx->db());
    page.resize(1400, 860);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The first two rows are whole on the screen; the rest scrolls.
    for (int i = 0; i < 6; ++i)
        QVERIFY2(inside(page.tiles().at(i), &page), qPrintable(page.tiles().at(i)->objectName()));
    for (RichButton *tile : page.tiles()) {
        QVERIFY(!tile->titleLabel->text().isEmpty());
        QVERIFY(tile->titleLabel->width() >= tile->titleLabel->sizeHint().width());
    }
    save(&page, "tools_page.png");
}

void TestToolScreens::scanPrintWithRows()
{
    ScanPrintWidget page(fx->db()); // empties the table
    fx->addOrders(25, {{"parcel_quantity", 1}}, "scan_order_waybill");
    page.resize(1400, 760);
    page.show();
    page.refreshCount();
    page.slot_headviewCheckbox(true);
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.model()->rowCount(), 20);
    QCOMPARE(page.countLabel()->text(),
             QString("订单数:25  （子母件共：25）已选择:25  （子母件共：25）"));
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
    QTest::mouseClick(page.tiles().at(1)->checkBox(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(page.counterBox()->text(), QString("当前图片数量: 5, 已选择 1 项"));
    QCOMPARE(page.tiles().first()->captionLabel()->text(), QString("sample1.png"));
    QVERIFY(!page.tiles().first()->pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    save(&page, "signback_page.png");
}

NQP_TEST_MAIN(TestToolScreens)
#include "tst_toolscreens.moc"
