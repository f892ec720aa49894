// The result table over a temporary encrypted file of 150 rows: conditions,
// paging, display rules, checks, copying and the route link.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include "CatalogueScope.h"
#include "CellTexts.h"
#include "TestSupport.h"
#include "support/MonitorFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/PageJumper.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "monitor/MonitorResultViewer.h"
#include "platform/DialogAnswers.h"

// Each test function runs against its own fixture: init fills a new file with 150 records and
// builds a viewer over it, and cleanup takes both down. A test drives the viewer through
// queryPage(status, page, order text, group) or through mouse clicks, then compares what the
// model, pager and header say with SQL run directly on the same file. Since the model reads rows
// when a page is queried, a test that changes the file by SQL queries again before it looks. Tests
// that click first show the viewer and wait for its window.
class TestResultViewer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void conditions_data();
    void conditions();
    void runningNumbersAndPageCount();
    void displayMapping_data();
    void displayMapping();
    void rowCheckAndCheckAll();
    void refusedTicksTold();
    void copyRowSkipsHiddenColumns();
    void sortAndSwallowedSections();
    void routeLink();
    void emptyTable();
    void numbersShownWhole_data();
    void numbersShownWhole();
    void waybillKindShownInEnglish();

private:
    // The viewer works on the fixture's database and the tester on the viewer's model, so each
    // field depends on the one above it. C++ destroys members from the last to the first, the same
    // order cleanup uses.
    std::unique_ptr<MonitorFixture> fx;
    std::unique_ptr<MonitorResultViewer> viewer;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Qt Test calls this before each test function and each data row. A check that fails here keeps
// that test from running.
void TestResultViewer::init()
{
    // Lets a QVariant hold a sort order by its registered type, which a signal spy relies on when
    // it stores arguments.
    qRegisterMetaType<Qt::SortOrder>();
    fx = std::make_unique<MonitorFixture>(false);
    QVERIFY(fx->isValid());
    QVERIFY(fx->db()->insertMonitorRecords(MonitorFixture::sampleRecords(150)));
    {
        // The inner braces end the lock right after the assignment. A plain QMutex is not
        // recursive, so holding it longer would block this thread at its next attempt to lock it.
        QMutexLocker lock(&businessTypesMutex);
        orderBusinessTypes = {{1, QStringLiteral("标准快递")}};
    }
    // Type 30 is known only to this international table and type 1 only to the order table.
    // displayMapping uses the pair to tell the first lookup from the fallback.
    GlobalData::instance()->internationalBusinessTypes = {{30, QStringLiteral("国际标快")}};
    GlobalData::instance()->setHigherExpressTypes({1});
    // 50 rows a page makes exactly three full pages of the 150 records, the figures the paging
    // tests count on.
    viewer = std::make_unique<MonitorResultViewer>(fx->db(), 50);
    // Watches the model for the rest of the test and reports a broken model rule, such as a wrong
    // row signal, as a failure of the test then running.
    tester = std::make_unique<QAbstractItemModelTester>(
        viewer->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// Takes things down in the reverse order of init: the tester watches the viewer's model, and the
// viewer uses the fixture's database. The business types are shared by the whole process, so they
// are emptied under their mutex.
void TestResultViewer::cleanup()
{
    tester.reset();
    viewer.reset();
    fx.reset();
    QMutexLocker lock(&businessTypesMutex);
    orderBusinessTypes.clear();
}

// Gives 22 rows: two without a status, five plain statuses, two for each of the seven groups, and
// one unknown group. Status 0 stands for no status filter and group 0 for no group.
void TestResultViewer::conditions_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("expected"); // SQL condition for the expected rows
    QTest::newRow("all") << 0 << 0 << "1=1";
    QTest::newRow("no status ignores group") << 0 << 2 << "1=1";
    for (int s = 1; s <= 5; ++s)
        QTest::newRow(qPrintable(QStringLiteral("status %1").arg(s)))
            << s << 0
            << QStringLiteral("waybill_status = '%1'").arg(MonitorResultViewer::statusName(s));
    // The position gives the group number: group g is at g - 1, so group 3 reads '626'. Each text
    // is a ready list for an SQL "in".
    const char *const groups[] = {
        "'99B','99C','8000C'",         "'99A','8000B'", "'626'", "'70'", "'33'", "'8000A','8000G'",
        "'18','8000D','8000F','8000E'"};
    // For g = 3 the condition becomes: barOptCode in ('626') and waybill_status = '异常件'. Both rows
    // of a group expect this same condition.
    for (int g = 1; g <= 7; ++g) {
        const QString cond =
            QStringLiteral("barOptCode in (%1) and waybill_status = '异常件'").arg(groups[g - 1]);
        QTest::newRow(qPrintable(QStringLiteral("exception %1").arg(g))) << 5 << g << cond;
        // The group fixes the status whatever tile is given.
        QTest::newRow(qPrintable(QStringLiteral("status 2 group %1").arg(g))) << 2 << g << cond;
    }
    QTest::newRow("unknown group lists the status") << 5 << 9 << "waybill_status = '异常件'";
}

void TestResultViewer::conditions()
{
    QFETCH(int, status);
    QFETCH(int, group);
    QFETCH(QString, expected);
    // The empty order text asks for the default order, which the SQL below spells out as newest
    // commit_time first.
    viewer->queryPage(status, 0, QString(), group);
    QStringList shown;
    for (int row = 0; row < viewer->model()->rowCount(); ++row)
        shown << viewer->model()->index(row, 2).data().toString();
    // The expected numbers come from SQL written here, not from the viewer's own statement, so a
    // wrong condition there shows up as a difference. The limit matches the page size given in
    // init.
    const QStringList wanted = fx->column("select waybill_no from logistics_monitor where "
                                          + expected + " order by commit_time desc limit 50");
    // Two empty lists would compare equal, so a condition no sample record meets must fail here
    // instead of passing unnoticed.
    QVERIFY(!wanted.isEmpty());
    QCOMPARE(shown, wanted);
    const int count = fx->rowCount(expected);
    // Rounds up to whole pages: 150 rows give 199 / 50 = 3, 51 rows give 100 / 50 = 2, and 50 rows
    // give 99 / 50 = 1.
    QCOMPARE(viewer->pager()->totalPages(), uint((count + 49) / 50));
}

void TestResultViewer::runningNumbersAndPageCount()
{
    // Pages are counted from 0 in queryPage, so 2 is the last one. Its first running number is 2 *
    // 50 + 1 = 101 and its last 150.
    viewer->queryPage(0, 2, QString(), 0);
    QCOMPARE(viewer->model()->rowCount(), 50);
    QCOMPARE(viewer->model()->index(0, 1).data().toInt(), 101);
    QCOMPARE(viewer->model()->index(49, 1).data().toInt(), 150);
    // The count leaves the page window out: right on a later page too.
    QCOMPARE(viewer->pager()->totalPages(), 3u);
    // A narrower status after the full list shows that the page count is worked out again for each
    // query.
    viewer->queryPage(2, 0, QString(), 0);
    QCOMPARE(viewer->pager()->totalPages(), 1u);
    // With the sample numbers ascending from ...000, the second page starts at the 51st number,
    // ...050.
    viewer->queryPage(0, 1, QStringLiteral("waybill_no ASC"), 0);
    QCOMPARE(viewer->model()->index(0, 2).data().toString(), QStringLiteral("KX7000000000050"));
    QCOMPARE(viewer->pager()->totalPages(), 3u);
    // An order text from elsewhere never reaches the statement.
    viewer->queryPage(0, 0, QStringLiteral("1; drop table logistics_monitor"), 0);
    QCOMPARE(viewer->model()->rowCount(), 50);
    // A full page alone would not prove the table whole, so its rows are counted apart from the
    // viewer.
    QCOMPARE(fx->rowCount(), 150);
}

// "set" is an SQL assignment made on the newest row before the query, and "1=1" means that row
// stays as the fixture made it. The other columns name the model column, the role to read and the
// value expected.
void TestResultViewer::displayMapping_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("shown");
    QTest::newRow("business name")
        << "express_type_code = '1'" << 18 << int(Qt::DisplayRole) << QVariant("标准快递");
    QTest::newRow("business fallback")
        << "express_type_code = '30'" << 18 << int(Qt::DisplayRole) << QVariant("国际标快");
    // 99 is in neither table filled by init, so the cell is blank instead of showing the bare
    // code.
    QTest::newRow("business unknown")
        << "express_type_code = '99'" << 18 << int(Qt::DisplayRole) << QVariant("");
    QTest::newRow("pay 1") << "pay_method = 1" << 19 << int(Qt::DisplayRole)
                           << QVariant("寄付月结");
    QTest::newRow("pay 4") << "pay_method = 4" << 19 << int(Qt::DisplayRole)
                           << QVariant("第三方月结");
    // A code without a name also reads as blank, as does the empty tax type below.
    QTest::newRow("pay 5") << "pay_method = 5" << 19 << int(Qt::DisplayRole) << QVariant("");
    QTest::newRow("tax 3") << "tax_pay_type = 3" << 52 << int(Qt::DisplayRole)
                           << QVariant("第三方付");
    QTest::newRow("tax empty") << "tax_pay_type = ''" << 52 << int(Qt::DisplayRole) << QVariant("");
    // The flag is written once as text and once as a number, and either form has to be read.
    QTest::newRow("cod 0") << "is_cod = '0'" << 26 << int(Qt::DisplayRole) << QVariant("否");
    QTest::newRow("cod 1") << "is_cod = 1" << 26 << int(Qt::DisplayRole) << QVariant("是");
    QTest::newRow("installation text 1")
        << "is_installation = '1'" << 50 << int(Qt::DisplayRole) << QVariant("是");
    QTest::newRow("route link") << "1=1" << 16 << int(Qt::DisplayRole) << QVariant("路由详情");
    QTest::newRow("route colour") << "1=1" << 16 << int(Qt::ForegroundRole)
                                  << QVariant(QColor("#1c81db"));
    QTest::newRow("alignment") << "1=1" << 7 << int(Qt::TextAlignmentRole)
                               << QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    QTest::newRow("raw text") << "reContact = '何静'" << 7 << int(Qt::DisplayRole)
                              << QVariant("何静");
}

void TestResultViewer::displayMapping()
{
    QFETCH(QString, set);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, shown);
    const QString number = QStringLiteral("KX7000000000149"); // the newest row: first on page 0
    if (set != QLatin1String("1=1")) {
        // "express_type_code = '1'" splits into the name express_type_code and the value '1' with
        // its quotes, which keep it text; "pay_method = 1" leaves a bare number. Inside this block
        // "column" is the SQL name and hides the model column number fetched above.
        const QString column = set.section(QLatin1Char(' '), 0, 0);
        const QString value = set.section(QStringLiteral("= "), 1);
        // A placeholder can stand for a value but not for a column name, so the name is put into
        // the text. Only the waybill number is bound.
        QVERIFY(fx->db()->exec(
            QStringLiteral("update logistics_monitor set %1 = %2 where waybill_no = ?")
                .arg(column, value),
            {number}));
    }
    viewer->queryPage(0, 0, QString(), 0);
    const QModelIndex index = viewer->model()->index(0, column);
    // Makes sure row 0 is the row just changed; otherwise the value below would be read from
    // another record.
    QCOMPARE(viewer->model()->index(0, 2).data().toString(), number);
    QCOMPARE(index.data(role), shown);
}

void TestResultViewer::rowCheckAndCheckAll()
{
    // Cell positions and mouse clicks need a laid-out view, hence the size, the show and the wait
    // for the window before anything is measured.
    viewer->resize(1200, 600);
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    // Takes the second page, so that a tick that threw the list back to the first page would be
    // noticed.
    viewer->queryPage(0, 1, QString(), 0);
    QKXMontionView *view = viewer->view();
    const QString number = viewer->model()->index(3, 2).data().toString();
    const QRect cell = view->visualRect(viewer->model()->index(3, 0));
    // Item views take mouse events through their viewport, and visualRect gives positions in that
    // viewport's coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    // Read from the file rather than the model: the tick must be stored, and for this waybill
    // alone.
    QCOMPARE(fx->column("select waybill_no from logistics_monitor where select_status = 1"),
             QStringList{number});
    QVERIFY(viewer->model()->isChecked(3));
    // currentPage counts from 1 while queryPage counts from 0, so page 1 asked for above is 2
    // here.
    QCOMPARE(viewer->model()->currentPage(), 2); // the page stays
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(fx->rowCount("select_status = 1"), 0);

    // The header's box checks the rows of every page.
    QHeaderView *header = viewer->header();
    // The middle of the check column's section: where it starts in the header's viewport plus half
    // its width.
    const int x = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    QVERIFY(viewer->header()->isChecked());
    // 150 and not 50: the rows of the two pages not on show are ticked as well.
    QCOMPARE(fx->rowCount("select_status = 1"), 150);
    QVERIFY(viewer->model()->isChecked(0));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    QCOMPARE(fx->rowCount("select_status = 1"), 0);
    QVERIFY(!viewer->header()->isChecked());
}

// A tick and the header's box the read-only file refuses: each is told with
// why, and the list shows the ticks the file holds.
void TestResultViewer::refusedTicksTold()
{
    viewer->resize(1200, 600);
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    viewer->queryPage(0, 0, QString(), 0);
    // Row 1 is ticked in the file while row 0 is not, so the loop below has one refused tick and
    // one refused untick.
    const QString ticked = viewer->model()->index(1, 2).data().toString();
    QVERIFY(fx->db()->exec("update logistics_monitor set select_status = 1 where waybill_no = ?",
                           {ticked}));
    // The tick was written past the model, so the page is read again to show it.
    viewer->queryPage(0, 0, QString(), 0);
    QVERIFY(viewer->model()->isChecked(1));
    QSqlQuery readOnly(fx->db()->userDatabase());
    // This SQLite setting makes writes on the connection fail while reads go on, so the list can
    // still be read back from the file.
    QVERIFY(readOnly.exec("PRAGMA query_only = 1"));
    const QString told = QStringLiteral("勾选没有保存，列表显示的是保存的勾选。\n")
                         + DatabaseOperator::readOnlyText();
    QKXMontionView *view = viewer->view();
    // Clicking row 0 tries to tick it and clicking row 1 tries to untick it. After either click
    // both rows must look as they did before.
    for (const int row : {0, 1}) {
        // The answer is queued before the click because the box's text is already checked right
        // after it.
        DialogAnswers::queueMessageBox(0);
        const QRect cell = view->visualRect(viewer->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        // One more text for each click: 1 after row 0, 2 after row 1.
        QCOMPARE(DialogAnswers::shownTexts().size(), row + 1);
        QCOMPARE(DialogAnswers::shownTexts().last(), told);
        QVERIFY(!viewer->model()->isChecked(0));
        QVERIFY(viewer->model()->isChecked(1));
    }
    QHeaderView *header = viewer->header();
    const int x = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    QCOMPARE(DialogAnswers::shownTexts(), (QStringList{told, told, told}));
    QVERIFY(!viewer->header()->isChecked());
    QVERIFY(!viewer->model()->isChecked(0));
    // The setting belongs to the connection and outlasts this query object, so it is lifted before
    // the fixture is taken down.
    QVERIFY(readOnly.exec("PRAGMA query_only = 0"));
    // The shown texts are kept outside this object, and the counts above start from none, so they
    // are emptied for later tests.
    DialogAnswers::clear();
    QCOMPARE(fx->column("select waybill_no from logistics_monitor where select_status = 1"),
             QStringList{ticked});
}

void TestResultViewer::copyRowSkipsHiddenColumns()
{
    viewer->resize(1200, 600);
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    // The flags start at column 1, so the flag at index i rules column i + 1. The ones at indexes
    // 1, 11 and 15 show columns 2, 12 and 16. Column 0, the check box, has no flag and stays.
    viewer->applyColumnFlags(QStringLiteral("0100000000010001"));
    QKXMontionView *view = viewer->view();
    const QModelIndex first = viewer->model()->index(0, 2);
    const QPoint pos = view->visualRect(first).center();
    // Called directly with a point in the waybill cell of row 0; the copy actions below work from
    // the cell found there.
    view->onContextMenu(pos);
    // The menu is closed at once, since its actions are triggered from code and need no open
    // popup.
    view->contextMenu()->hide();
    QAction *copyRow = view->contextMenu()->findChild<QAction *>(QStringLiteral("copyRow"));
    QVERIFY(copyRow);
    QCOMPARE(copyRow->text(), QStringLiteral("复制整行"));
    copyRow->trigger();
    // Shown: the check column, the waybill number, the status and the link.
    const QString expected = QStringLiteral("0 KX7000000000149 异常件 路由详情");
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    view->contextMenu()->findChild<QAction *>(QStringLiteral("copyCell"))->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("KX7000000000149"));
    // Outside the cells nothing is remembered.
    QGuiApplication::clipboard()->clear();
    // Without this point being clear of the cells the check below would prove nothing, so indexAt
    // confirms it. It lies 10 pixels under the last row's lower edge. The copy then still gives
    // the cell remembered earlier, and the clipboard was emptied first so that an old text cannot
    // pass for a new one.
    const int last = viewer->model()->rowCount() - 1;
    const QPoint below(5, view->rowViewportPosition(last) + view->rowHeight(last) + 10);
    QVERIFY(!view->indexAt(below).isValid());
    view->onContextMenu(below);
    view->contextMenu()->findChild<QAction *>(QStringLiteral("copyCell"))->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("KX7000000000149"));
}

void TestResultViewer::sortAndSwallowedSections()
{
    viewer->resize(1600, 600);
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    // One flag for each of the columns 1 to 52, so every section can be clicked.
    viewer->applyColumnFlags(QString(52, QLatin1Char('1')));
    QSignalSpy sorts(viewer.get(), &MonitorResultViewer::sigSortData);
    QHeaderView *header = viewer->header();
    const auto click = [&](int section) {
        // The section may lie outside the visible part, so it is scrolled into view first. Its x
        // is worked out afterwards because scrolling moves it.
        viewer->view()->scrollTo(viewer->model()->index(0, section));
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    // Sections 1 and 14 swallow the click: no signal is sent and the sort indicator stays at
    // column 2, where it was before.
    click(1);
    click(14);
    QCOMPARE(sorts.count(), 0);
    QCOMPARE(header->sortIndicatorSection(), 2);
    click(12);
    QCOMPARE(sorts.count(), 1);
    // The signal's first argument is the column to sort by.
    QCOMPARE(sorts.at(0).at(0).toInt(), 12);
    click(16); // the indicator moves, nothing is asked
    QCOMPARE(sorts.count(), 1);
    QCOMPARE(header->sortIndicatorSection(), 16);
}

void TestResultViewer::routeLink()
{
    viewer->resize(1600, 600);
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    QSignalSpy asked(viewer.get(), &MonitorResultViewer::queryRoutingDetail);
    QKXMontionView *view = viewer->view();
    view->scrollTo(viewer->model()->index(0, 16));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(viewer->model()->index(0, 16)).center());
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("KX7000000000149"));
    // A click on an ordinary cell must not ask for a route, so the count stays at 1.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(viewer->model()->index(0, 13)).center());
    QCOMPARE(asked.count(), 1);
    // A row without a number asks nothing.
    QVERIFY(fx->db()->exec(
        QStringLiteral("update logistics_monitor set waybill_no = '' where waybill_no = ?"),
        {QStringLiteral("KX7000000000149")}));
    // The new query brings the emptied number into the model. The row is still first, as the
    // default order goes by commit_time and not by number.
    viewer->queryPage(0, 0, QString(), 0);
    view->scrollTo(viewer->model()->index(0, 16));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(viewer->model()->index(0, 16)).center());
    QCOMPARE(asked.count(), 1);
}

void TestResultViewer::emptyTable()
{
    // Empties the table first, so the query after it runs on no rows at all.
    viewer->clearResults();
    viewer->queryPage(0, 0, QString(), 0);
    QCOMPARE(viewer->model()->rowCount(), 0);
    QCOMPARE(viewer->pager()->totalPages(), 1u); // 0 pages show as one
    viewer->refreshTotal();
    QCOMPARE(viewer->totalLabel()->text(), QStringLiteral("总订单数：0"));
    // The header texts are there even when the list has no rows.
    QCOMPARE(viewer->model()->headerData(12, Qt::Horizontal).toString(),
             QStringLiteral("寄送状态"));
    // The check column plus the 52 columns that flags can show or hide.
    QCOMPARE(MonitorResultViewer::headerLabels().size(), 53);
}

// The waybill and mobile numbers a clerk looks up are whole in every
// language, at the widths the list starts with: the English widths, the
// default ones of 中文简体 and 中文繁体.
void TestResultViewer::numbersShownWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("中文简体") << 0;
    QTest::newRow("中文繁体") << 1;
    QTest::newRow("English") << 2;
}

void TestResultViewer::numbersShownWhole()
{
    QFETCH(int, language);
    // Stays in scope to the end of the function, so every text below is read under this language.
    CatalogueScope scope(language);
    QVERIFY(scope.isValid());
    const QString waybill = QStringLiteral("KX5100000000000"),
                  phone = QStringLiteral("13800134600");
    // The waybill number goes into columns 2 and 35 and the phone number into columns 5 and 8, the
    // four checked below.
    QVERIFY(fx->db()->exec(
        QStringLiteral("update logistics_monitor set waybill_no = ?, de_tel = ?, reTel = ?, "
                       "return_tracking_no = ? where waybill_no = ?"),
        {waybill, phone, phone, waybill, QStringLiteral("KX7000000000149")}));
    // The viewer from init was built before the language changed. The starting widths are what is
    // tested, so a new viewer is built under the new language.
    viewer = std::make_unique<MonitorResultViewer>(fx->db(), 50);
    viewer->resize(1200, 600);
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    // Every column shown, the sign-back number's among them.
    viewer->applyColumnFlags(QString(QKXMonitorResultModel::kColumnCount, QLatin1Char('1')));
    viewer->queryPage(0, 0, QString(), 0);
    const QTableView *view = viewer->view();
    QCOMPARE(view->model()->index(0, 2).data().toString(), waybill);
    // A higher express type (init): the waybill number comes after its mark.
    QVERIFY(!view->model()->index(0, 2).data(Qt::DecorationRole).value<QIcon>().isNull());
    for (int column : {2, 5, 8, 35}) {
        QVERIFY2(!view->isColumnHidden(column), qPrintable(QString::number(column)));
        const QModelIndex cell = view->model()->index(0, column);
        const QString whole = cell.data().toString();
        QCOMPARE(whole, column == 2 || column == 35 ? waybill : phone);
        // Compares the text as the cell shows it with the full text, so a shortened number would
        // differ.
        QCOMPARE(shownCellText(view, cell), whole);
    }
    // Pictures are saved only when this variable names a folder; without it the test makes no
    // files.
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QVERIFY(viewer->grab().save(dir + QStringLiteral("/monitor-numbers-%1.png").arg(language)));
        viewer->view()->scrollTo(view->model()->index(0, 50));
        QVERIFY(viewer->grab().save(dir + QStringLiteral("/monitor-numbers-%1-right.png").arg(language)));
    }
}

// The waybill's kind is stored in Chinese; under English the list reads it
// in English, and a kind it does not know as it stands.
void TestResultViewer::waybillKindShownInEnglish()
{
    // 2 is English, as in the rows of numbersShownWhole_data.
    const CatalogueScope english(2);
    QVERIFY(english.isValid());
    // Three kinds with an English name and one the list does not know. The expected "Parent"
    // therefore appears twice: first as the translation of 母单, last as the stored text left alone.
    const QStringList stored{"母单", "子单", "签回单", "Parent"};
    QStringList shown;
    for (const QString &kind : stored) {
        QVERIFY(fx->db()->exec(
            QStringLiteral("update logistics_monitor set waybillType = ? where waybill_no = ?"),
            {kind, QStringLiteral("KX7000000000149")}));
        viewer->queryPage(0, 0, QString(), 0);
        // Confirms that the kind read next comes from the record just updated.
        QCOMPARE(viewer->model()->index(0, 2).data().toString(),
                 QStringLiteral("KX7000000000149"));
        shown << viewer->model()->index(0, 3).data().toString();
    }
    QCOMPARE(shown, (QStringList{"Parent", "Child", "Return receipt", "Parent"}));
}

QTEST_MAIN(TestResultViewer)
#include "tst_resultviewer.moc"
