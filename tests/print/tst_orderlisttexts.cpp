// What the delivery page's order list shows, in the client's font and in
// each interface language: the whole order id of every row, whatever its
// form (the customer's own, typed into the order window or imported: any
// printable ASCII; the gateway's, of an order searched or grabbed there), also
// when the ids come with a later read of the page; and every text the coded
// columns (订单状态, 来源, 支付方式) show, and the pick-up time. English starts
// the list with widths of its own.
#include <QSqlRecord>

#include "CatalogueScope.h"
#include "CellTexts.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"

namespace {

const int kOrderId = 6;
const int kPickupTime = 143;

// Order ids of the forms the rows hold.
const QStringList kOrderIds{
    // as the delivery tests' rows are made
    QStringLiteral("O-KX5100000000000"),
    // the gateway's, of a grabbed and of a searched order
    QStringLiteral("GO20260001"),
    QStringLiteral("DEMO1"),
    // typed by a clerk or imported from a shop's workbook
    QStringLiteral("SZ-WH2/20261215-ORD#000123456789 (B)"),
    // as long as order_id is declared, of wide letters
    QStringLiteral("MW").repeated(32)};

// The texts the coded columns show, in the program's own words: every
// order status, source and payment method.
const QMap<int, QStringList> kCodedTexts{
    {4, {"未提交", "已提交", "已揽收", "运输中", "派送中", "已签收", "异常", "已撤销"}},
    {5, {"手工新建", "批量导入"}},
    {63, {"寄付月结", "寄付现结", "到付现结", "第三方月结"}}};

// Sets a column of the rows the condition (with its bound values) picks.
bool setColumn(DeliveryFixture &fx, int column, const QVariant &value,
               const QString &where = QStringLiteral("1 = 1"), const QVariantList &bound = {})
{
    const QSqlRecord fields = fx.db()->userDatabase().record(QStringLiteral("order_waybill"));
    return fx.db()->exec(QStringLiteral("update order_waybill set %1 = ? where %2")
                             .arg(fields.fieldName(column), where),
                         QVariantList{value} + bound);
}

void languages()
{
    QTest::addColumn<int>("language");
    QTest::newRow("中文简体") << 0;
    QTest::newRow("中文繁体") << 1;
    QTest::newRow("English") << 2;
}

} // namespace

class TestOrderListTexts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void orderIdsWhole_data();
    void orderIdsWhole();
    void codedTextsWhole_data() { languages(); }
    void codedTextsWhole();

private:
    QMap<int, bool> m_savedColumns;
};

void TestOrderListTexts::init()
{
    m_savedColumns = displayColumnMap;
}

void TestOrderListTexts::cleanup()
{
    displayColumnMap = m_savedColumns;
}

void TestOrderListTexts::orderIdsWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("later");
    for (const auto &[name, language] :
         {std::pair<const char *, int>{"中文简体", 0}, {"中文繁体", 1}, {"English", 2}}) {
        QTest::addRow("%s, on the page built", name) << language << false;
        QTest::addRow("%s, read later", name) << language << true;
    }
}

// Each order id is shown whole in 订单号 ("订单号" is always shown): those the
// page starts with, and those a later read of the page brings (a search, an
// import, the next page). One longer than order_id is declared takes no more
// room than its first characters up to that length.
void TestOrderListTexts::orderIdsWhole()
{
    QFETCH(int, language);
    QFETCH(bool, later);
    ClientFontScope font;
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    QVERIFY(fx.addOrder(QStringLiteral("KX5100000000000"), QStringLiteral("1")) > 0);
    const QString tooLong = QStringLiteral("W").repeated(200);
    const auto addIds = [&fx, &tooLong] {
        QStringList ids = kOrderIds;
        ids << tooLong;
        for (int i = 0; i < ids.size(); ++i) {
            const QString waybill =
                QStringLiteral("KX52000000000%1").arg(i, 2, 10, QLatin1Char('0'));
            if (fx.addOrder(waybill, QStringLiteral("1")) < 0
                || !setColumn(fx, kOrderId, ids.at(i), QStringLiteral("waybill_no = ?"), {waybill}))
                return false;
        }
        return true;
    };
    if (!later)
        QVERIFY(addIds());

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.resize(1400, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    TableView *view = page.m_tableView;
    QVERIFY(!view->isColumnHidden(kOrderId));
    if (later) {
        QCOMPARE(page.model()->rowCount(), 1);
        QVERIFY(addIds());
        page.refreshView();
        QCoreApplication::sendPostedEvents();
    }
    QCOMPARE(page.model()->rowCount(), kOrderIds.size() + 2);

    QStringList shown;
    int longRow = -1;
    for (int row = 0; row < page.model()->rowCount(); ++row) {
        const QModelIndex cell = page.model()->index(row, kOrderId);
        if (cell.data().toString() == tooLong)
            longRow = row;
        else
            shown << shownCellText(view, cell);
    }
    QStringList expected = kOrderIds;
    expected << QStringLiteral("O-KX5100000000000");
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);
    QVERIFY(longRow >= 0);
    QVERIFY(view->columnWidth(kOrderId)
            < view->fontMetrics().horizontalAdvance(tooLong.left(70)));

    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(page.grab().save(
            dir + QStringLiteral("/order-ids-%1%2.png").arg(language).arg(later ? "-later" : "")));
}

// Every order status, source and payment method, and a pick-up time, shown
// whole in their columns.
void TestOrderListTexts::codedTextsWhole()
{
    QFETCH(int, language);
    ClientFontScope font;
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    const QList<int> columns = kCodedTexts.keys() + QList<int>{kPickupTime};
    for (const int column : columns)
        displayColumnMap.insert(column, true);
    // Statuses 0 to 7; sources 0 and 1; payment methods 1 to 4.
    for (int status = 0; status < 8; ++status)
        QVERIFY(fx.addOrder(QStringLiteral("KX53000000000%1").arg(status, 2, 10, QLatin1Char('0')),
                            QString::number(status))
                > 0);
    QVERIFY(setColumn(fx, 5, 1, QStringLiteral("order_status % 2 = 1")));
    for (int method = 1; method <= 4; ++method)
        QVERIFY(setColumn(fx, 63, QString::number(method),
                          QStringLiteral("order_status = %1").arg(method)));
    QVERIFY(setColumn(fx, kPickupTime, QStringLiteral("2026-12-15 18:00:00")));

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.resize(1400, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    TableView *view = page.m_tableView;
    QCOMPARE(page.model()->rowCount(), 8);

    // The rows hold every text of the coded columns.
    for (auto it = kCodedTexts.constBegin(); it != kCodedTexts.constEnd(); ++it) {
        QVERIFY(!view->isColumnHidden(it.key()));
        QStringList held;
        for (int row = 0; row < page.model()->rowCount(); ++row)
            held << page.model()->index(row, it.key()).data().toString();
        for (const QString &source : it.value()) {
            const QString text =
                QCoreApplication::translate("SqlTableModel", source.toUtf8().constData());
            QVERIFY2(held.contains(text), qPrintable(text));
        }
    }
    QVERIFY(!view->isColumnHidden(kPickupTime));
    const QStringList cut = cutColumns(view, columns);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));

    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QVERIFY(page.grab().save(dir + QStringLiteral("/order-coded-%1.png").arg(language)));
        view->scrollTo(page.model()->index(0, kPickupTime));
        QVERIFY(page.grab().save(dir + QStringLiteral("/order-coded-%1-right.png").arg(language)));
    }
}

NQP_TEST_MAIN(TestOrderListTexts)
#include "tst_orderlisttexts.moc"
