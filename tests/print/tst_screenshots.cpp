// The delivery page (filter expanded) and the province window as the clerk
// sees them; with NQP_SCREENSHOT_DIR set the pictures are written there.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>

#include "ComboPopupShots.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "database/DatabaseOperator.h"
#include "print/PrintTheDelivery.h"
#include "print/QDestinationProvinceWidget.h"
#include "print/QOrderFilterWidget.h"
#include "print/SqlTableModel.h"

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

} // namespace

class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void page();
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
