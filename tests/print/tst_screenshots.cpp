// The delivery page (filter expanded) and the province window as the clerk
// sees them; with NQP_SCREENSHOT_DIR set the pictures are written there.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include "CatalogueScope.h"
#include "ComboPopupShots.h"
#include "HeaderTitles.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/OrderHeaderView.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "database/OrderRecord.h"
#include "print/PrintTheDelivery.h"
#include "print/QDestinationProvinceWidget.h"
#include "print/QOrderFilterWidget.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"

namespace {

using ComboPopupShots::currentPopupItem;
using ComboPopupShots::showsChosenItem;

void save(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(widget->grab().save(dir + QLatin1Char('/') + name));
}

// Whether the widget lies wholly inside the visible part of its window.
bool inside(QWidget *widget, QWidget *window)
{
    const QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->rect().contains(r);
}

// Shows every column the display settings offer; the number of them.
int showEveryColumn()
{
    TableView probe(nullptr, 0);
    probe.reloadColumns();
    for (auto it = probe.columnTitles.cbegin(); it != probe.columnTitles.cend(); ++it)
        displayColumnMap.insert(it.key(), true);
    return probe.columnTitles.size();
}

// The table of the page's orders; null when the page shows none.
QTableView *ordersTable(PrintTheDelivery &page)
{
    QTableView *table = nullptr;
    for (QTableView *view : page.findChildren<QTableView *>())
        if (view->model() == page.model())
            table = view;
    return table;
}

} // namespace

class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void page();
    void pageTitlesWhole_data();
    void pageTitlesWhole();
    void sortedTitlesWhole_data();
    void sortedTitlesWhole();
    void provinceWindow();
    void comboPopups();
};

void TestScreenshots::page()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    GlobalData::instance()->accountType = 1;
    GlobalData::instance()->setFeature(GlobalData::Feature_Merge, true);
    GlobalData::instance()->setFeature(GlobalData::Feature_HmtOverseas, true);
    for (int i = 0; i < 5; ++i)
        QVERIFY(fx.addOrder(QStringLiteral("KX10%1").arg(i), i < 2 ? "0" : "1",
                            QStringLiteral("收件人%1").arg(i))
                > 0);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.resize(1300, 720);
    page.filterWidget()->setExpanded(true);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(page.model()->rowCount(), 5);
    QCOMPARE(page.model()->index(0, 0).data().toString(), QStringLiteral("0"));
    QCOMPARE(page.statusTiles().at(0)->titleWithCount().contains("5"), true);
    for (QPushButton *b : page.findChildren<QPushButton *>()) {
        if (b->isVisible() && b->parentWidget() == &page)
            QVERIFY2(inside(b, &page), qPrintable(b->objectName()));
    }
    QVERIFY(page.filterWidget()->phoneEdit->isVisible());
    QVERIFY(inside(page.filterWidget()->queryButton, &page));
    save(&page, "delivery-page.png");
}

void TestScreenshots::pageTitlesWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 2;
    QTest::newRow("中文繁体") << 1;
}

// Under the catalogues every column the display settings can show has room
// for its whole title in the order list ("Submitted at" among them), as the
// header paints it: on the page built empty, after an import or the display
// settings read the list again, and after the first order saved on the page;
// the columns keep the widths the page started with.
void TestScreenshots::pageTitlesWhole()
{
    QFETCH(int, language);
    ClientFontScope font;
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    // Every column the display settings offer is shown.
    const QMap<int, bool> saved = displayColumnMap;
    QVERIFY(showEveryColumn() > 60);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.resize(1300, 720);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCoreApplication::sendPostedEvents();
    QTableView *table = ordersTable(page);
    QVERIFY(table);
    QHeaderView *header = table->horizontalHeader();
    QVERIFY(page.model()->headerData(11, Qt::Horizontal).toString()
            == QCoreApplication::translate("TableView", "提交时间"));
    // The first section shows the tick-all box, not a title.
    QStringList cut = cutPaintedTitles(header, 1, {OrderHeaderView::kOperationSection});
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("built: ") + cut.join(QLatin1String(", "))));
    const auto widths = [header] {
        QList<int> sizes;
        for (int i = 0; i < header->count(); ++i)
            sizes << (header->isSectionHidden(i) ? -1 : header->sectionSize(i));
        return sizes;
    };
    const QList<int> built = widths();

    // An import (or OK in the display settings) reads the list again.
    QVERIFY(fx.addOrder(QStringLiteral("KX200"), "0", QStringLiteral("收件人")) > 0);
    page.refreshView();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(page.model()->rowCount(), 1);
    cut = cutPaintedTitles(header, 1, {OrderHeaderView::kOperationSection});
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("read again: ") + cut.join(QLatin1String(", "))));
    QCOMPARE(widths(), built);

    // An order saved from the order window.
    std::unique_ptr<OrderRecord> record = OrderRecord::createComplete();
    record->sender->contact = QStringLiteral("寄件人");
    record->receiver->contact = QStringLiteral("收件人二");
    QString error;
    QVERIFY2(page.storeNewOrders({record.get()}, &error), qPrintable(error));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(page.model()->rowCount(), 2);
    cut = cutPaintedTitles(header, 1, {OrderHeaderView::kOperationSection});
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("saved: ") + cut.join(QLatin1String(", "))));
    QCOMPARE(widths(), built);
    displayColumnMap = saved;
    table->scrollTo(page.model()->index(0, 11));
    save(&page, QStringLiteral("delivery-page-%1.png").arg(language));
}

void TestScreenshots::sortedTitlesWhole_data()
{
    pageTitlesWhole_data();
}

// A click on a title sorts the list by that column and puts the sort arrow
// beside the title: every title the clerk sorts by stays whole, as the
// header paints it, and so does the one sorted before.
void TestScreenshots::sortedTitlesWhole()
{
    QFETCH(int, language);
    ClientFontScope font;
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    const QMap<int, bool> saved = displayColumnMap;
    showEveryColumn();
    for (int i = 0; i < 3; ++i)
        QVERIFY(fx.addOrder(QStringLiteral("KX30%1").arg(i), "0", QStringLiteral("收件人%1").arg(i))
                > 0);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.resize(1300, 720);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCoreApplication::sendPostedEvents();
    QTableView *table = ordersTable(page);
    QVERIFY(table);
    QHeaderView *header = table->horizontalHeader();
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(page.model()->rowCount(), 3);

    int clicked = 0;
    for (int visual = 1; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (header->isSectionHidden(section) || section == OrderHeaderView::kOperationSection)
            continue;
        table->scrollTo(page.model()->index(0, section));
        QCoreApplication::sendPostedEvents();
        const QPoint centre(header->sectionViewportPosition(section)
                                + header->sectionSize(section) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(header->sortIndicatorSection(), section);
        ++clicked;
        const QStringList cut = cutPaintedTitles(header, 1, {OrderHeaderView::kOperationSection});
        QVERIFY2(cut.isEmpty(),
                 qPrintable(page.model()->headerData(section, Qt::Horizontal).toString()
                            + QStringLiteral(" sorted: ") + cut.join(QLatin1String(", "))));
        if (section == 33) {
            table->scrollTo(page.model()->index(0, section));
            save(&page, QStringLiteral("delivery-sorted-%1.png").arg(language));
        }
    }
    QVERIFY(clicked > 60);
    displayColumnMap = saved;
}

void TestScreenshots::provinceWindow()
{
    TestAppDir app;
    QDestinationProvinceWidget window;
    window.setProvinceGroups(
        "华北:北京市+天津市+河北省;境外:海外;华南:广东省+广西壮族自治区+海南省");
    window.rebuildGroupButtons();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(window.groupButtons().size(), 3);
    for (QCheckBox *b : window.findChildren<QCheckBox *>())
        QVERIFY2(b->isVisible() && inside(b, &window), qPrintable(b->text()));
    QVERIFY(inside(window.addButton(), &window));
    save(&window, "province-window.png");
}

// The lists of the page's styled combo boxes show their current item.
void TestScreenshots::comboPopups()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.resize(1300, 720);
    page.filterWidget()->setExpanded(true);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QComboBox *searchKind = page.findChild<QComboBox *>(QStringLiteral("searchTypeCombo"));
    QVERIFY(searchKind);
    searchKind->setCurrentIndex(1);
    QVERIFY(showsChosenItem(currentPopupItem(searchKind, "search-kind-popup")));
    QComboBox *status = page.filterWidget()->orderStatusCombo;
    status->setCurrentIndex(2);
    QVERIFY(showsChosenItem(currentPopupItem(status, "order-status-popup")));
}

NQP_TEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
