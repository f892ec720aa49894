// The print history dialog on a temporary encrypted system file holding the
// runs of two users: pages of 50, numbering per user, "查看" opening the run
// in the print check dialog, "导出" read back from the workbook, and the
// delivery page's handlers that open both dialogs.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QTimer>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/PrintRuns.h"

#include "common/GlobalData.h"
#include "common/libxl_controller.h"
#include "common/widgets/ItemDelegates.h"
#include "common/widgets/PageJumper.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "print/PrintTheDelivery.h"
#include "print/QCheckPrintResult.h"
#include "print/QPrintHistoryWdt.h"

namespace {

// Run n of a user at 2026-12-01 08:00:00 plus n minutes (plus offset seconds,
// so that two users' runs interleave without sharing a print time).
QString runTime(int n, int offset = 0)
{
    // A larger n is a newer run, so runTime(60) is 2026-12-01 09:00:00. The offset goes into QTime
    // as seconds and must stay within 0 to 59.
    return QDateTime(QDate(2026, 12, 1), QTime(8, 0, offset))
        .addSecs(60 * n)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Adds runs 0 to count - 1, oldest first, each with the same number of labels. The upper-cased
// first letter of the user goes along as the prefix, so the labels of "tester" read T-1, T-2 and
// so on in the export. Stops at the first run that cannot be added and keeps those before it.
bool addRuns(DatabaseOperator *db, const QString &user, int count, int offset, int labels = 0)
{
    for (int n = 0; n < count; ++n)
        if (!addPrintRun(db, user, runTime(n, offset), labels, user.left(1).toUpper()))
            return false;
    return true;
}

// Clicks button (0 "查看", 1 "导出") of a row of the operation column.
void clickOperation(QPrintHistoryWdt &dialog, int row, int button)
{
    QTableView *view = dialog.view();
    const QModelIndex index = dialog.model()->index(row, QPrintSqlQueryModel::kOperationColumn);
    // visualRect() answers in viewport coordinates, so a row further down has to be scrolled into
    // view before it can be clicked.
    view->scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    // The two buttons are no widgets of their own. The delegate works out their places inside the
    // cell, so the click asks it with the cell's own rectangle.
    const QVector<QRect> rects = dialog.delegate()->buttonRects(option, index);
    // A failure here leaves only this helper. The test is marked as failed, but the calling
    // function runs on.
    QVERIFY(rects.size() == 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rects.at(button).center());
}

void save(QWidget *widget, const QString &name)
{
    // Without the variable no picture is taken. With it, the directory must already exist, since
    // saving a pixmap does not create one and the check would fail.
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(widget->grab().save(dir + QLatin1Char('/') + name));
}

} // namespace

// Each test function, and each data row of pageCounts, runs between its own init() and cleanup()
// and so starts on a new system file. The tests build their dialogs on the stack with m_main as
// parent. They leave scope before cleanup() deletes the window, which would otherwise delete them
// a second time.
class TestPrintHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pageCounts_data();
    void pageCounts();
    void countedOnce();
    void numberingPerUser();
    void copyLine();
    void viewOpensRun();
    void exportReadBack();
    void exportWithoutLabels();
    void exportCancelled();
    void deliveryPageHistory();
    void deliveryPageLatestRun();

private:
    std::unique_ptr<DeliveryFixture> m_fixture;
    std::unique_ptr<QMainWindow> m_main;
};

void TestPrintHistory::init()
{
    m_fixture = std::make_unique<DeliveryFixture>(false);
    // When this fails the test function is not run, so the tests can use db() without checking it.
    QVERIFY(m_fixture->isValid());
    DialogAnswers::setScripted(true);
    // The dialogs list the runs of the current user. The name has to match the one the tests pass
    // to addRuns(), or the lists stay empty.
    GlobalData::instance()->setUserName(QStringLiteral("tester"));
    m_main = std::make_unique<QMainWindow>();
}

void TestPrintHistory::cleanup()
{
    // The window goes first, so that whatever it still owns is gone before the database it may
    // use.
    m_main.reset();
    m_fixture.reset();
    DialogAnswers::setScripted(false);
}

// The cases lie around the page size of 50: 50 runs just fill one page, 51 need a second with a
// single row, and 120 give 50, 50 and 20. No runs count as 0 pages here, though the pager then
// shows one.
void TestPrintHistory::pageCounts_data()
{
    QTest::addColumn<int>("runs");
    QTest::addColumn<uint>("pages");
    QTest::addColumn<int>("lastPageRows");
    QTest::newRow("no runs") << 0 << 0u << 0;
    QTest::newRow("50 runs") << 50 << 1u << 50;
    QTest::newRow("51 runs") << 51 << 2u << 1;
    QTest::newRow("120 runs") << 120 << 3u << 20;
}

void TestPrintHistory::pageCounts()
{
    QFETCH(int, runs);
    QFETCH(uint, pages);
    QFETCH(int, lastPageRows);
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addRuns(db, QStringLiteral("tester"), runs, 0));
    // The other user's runs fall 30 seconds after ours. Were they counted too, 51 runs would
    // become 111 and give three pages instead of two.
    QVERIFY(addRuns(db, QStringLiteral("other"), 60, 30));

    QPrintHistoryWdt dialog(db, m_main.get());
    // Attached before any page is turned, so the model's signals are checked on each loadPage()
    // below as well.
    QAbstractItemModelTester tester(dialog.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(dialog.pager()->totalPages(), qMax(1u, pages));
    QCOMPARE(dialog.model()->rowCount(), qMin(runs, 50));
    if (pages > 1) {
        // loadPage() counts pages from 0, so the last one is pages - 1.
        dialog.loadPage(pages - 1);
        QCOMPARE(dialog.model()->rowCount(), lastPageRows);
        // The last page starts at number 51 (51 runs) or 101 (120 runs).
        const int first = int(pages - 1) * 50 + 1;
        QCOMPARE(dialog.model()->index(0, 1).data().toString(), QString::number(first));
        // Number 1 is the newest run, runs - 1, so number k shows runTime(runs - k). With 120 runs
        // the last page starts at number 101, which is runTime(19).
        QCOMPARE(dialog.model()->index(0, 2).data().toString(), runTime(runs - first));
    }
    // Every page numbers its runs on from the pages before it, newest first.
    for (uint p = 0; p < pages; ++p) {
        dialog.loadPage(p);
        for (int row = 0; row < dialog.model()->rowCount(); ++row) {
            const int number = int(p) * 50 + row + 1;
            QCOMPARE(dialog.model()->index(row, 1).data().toString(), QString::number(number));
            QCOMPARE(dialog.model()->index(row, 2).data().toString(), runTime(runs - number));
        }
    }
    // Five queried columns and the operation column, with or without rows.
    QCOMPARE(dialog.model()->columnCount(), 6);
    QCOMPARE(dialog.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("序号"));
    QCOMPARE(dialog.model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("操作"));
    // Column 0 stays in the model and is hidden only in the view, which is why the running number
    // is read from column 1.
    QVERIFY(dialog.view()->isColumnHidden(0));
}

// The number of pages is taken when the dialog is built, while loadPage() queries the rows again.
// The 51st run therefore shows up at the top of page 0, yet only a newly built dialog has a second
// page.
void TestPrintHistory::countedOnce()
{
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addRuns(db, QStringLiteral("tester"), 50, 0));
    QPrintHistoryWdt dialog(db, m_main.get());
    QCOMPARE(dialog.pager()->totalPages(), 1u);
    // A run printed while the dialog is open: pages shown afresh, the count kept.
    QVERIFY(addPrintRun(db, QStringLiteral("tester"), runTime(60), 1, QStringLiteral("T")));
    dialog.loadPage(0);
    QCOMPARE(dialog.model()->index(0, 2).data().toString(), runTime(60));
    QCOMPARE(dialog.pager()->totalPages(), 1u);
    QPrintHistoryWdt fresh(db, m_main.get());
    QCOMPARE(fresh.pager()->totalPages(), 2u);
}

void TestPrintHistory::numberingPerUser()
{
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addRuns(db, QStringLiteral("tester"), 3, 0, 2));
    // Newer runs of another user, between and after ours.
    QVERIFY(addRuns(db, QStringLiteral("other"), 5, 30));

    QPrintHistoryWdt dialog(db, m_main.get());
    QCOMPARE(dialog.model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(dialog.model()->index(row, 1).data().toString(), QString::number(row + 1));
        QCOMPARE(dialog.model()->index(row, 2).data().toString(), runTime(2 - row));
        // Column 3 holds the number of labels, here the 2 passed to addRuns().
        QCOMPARE(dialog.model()->index(row, 3).data().toString(), QStringLiteral("2"));
        QCOMPARE(dialog.model()->index(row, 4).data().toString(), QStringLiteral("0"));
        QCOMPARE(dialog.model()->index(row, 2).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignCenter));
    }
}

void TestPrintHistory::copyLine()
{
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addRuns(db, QStringLiteral("tester"), 2, 0, 7));
    QPrintHistoryWdt dialog(db, m_main.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableView *view = dialog.view();
    const QRect cell = view->visualRect(dialog.model()->index(1, 2));
    // Moving the mouse, without a click, is expected to make the row under it current.
    QTest::mouseMove(view->viewport(), cell.center());
    QCOMPARE(view->selectionModel()->currentIndex().row(), 1);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, cell.center());
    // Sent straight to the viewport. The menu has to open without blocking, otherwise sendEvent()
    // would not return to the check below.
    QApplication::sendEvent(view->viewport(), &menuEvent);
    QVERIFY(dialog.view()->contextMenu()->isVisible());
    dialog.view()->contextMenu()->actions().at(1)->trigger();
    // Action 1 copies the row as number, print time and the two counts, joined by blanks, without
    // the hidden column and the buttons. Row 1 of two runs is the older one, so it reads 2,
    // runTime(0), 7 and 0. Action 0 copies just the cell under the mouse.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("2 ") + runTime(0) + QStringLiteral(" 7 0"));
    dialog.view()->contextMenu()->actions().at(0)->trigger();
    QCOMPARE(QApplication::clipboard()->text(), runTime(0));
    dialog.view()->contextMenu()->hide();
    save(&dialog, QStringLiteral("printhistory.png"));
}

void TestPrintHistory::viewOpensRun()
{
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addRuns(db, QStringLiteral("tester"), 3, 0, 20));
    QPrintHistoryWdt dialog(db, m_main.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    clickOperation(dialog, 1, 0); // the middle run
    // The QPointer turns null once the dialog is deleted, which is how the end of this test tells
    // a deleted dialog from a hidden one.
    QPointer<QCheckPrintResult> check = dialog.checkDialog();
    QVERIFY(check);
    QVERIFY(check->isVisible());
    QCOMPARE(check->printTime(), runTime(1));
    // Placed over the history; its size follows the (normal) main window,
    // as wide as its table needs where the screen has the room.
    QCOMPARE(check->pos(), dialog.pos());
    QCOMPARE(check->height(), 500);
    QVERIFY(check->width() >= 700);
    // Either the table fits the screen and needs no horizontal scroll bar, or the dialog takes the
    // whole width there is.
    if (check->tableWidth() <= check->screenRoom().width())
        QCOMPARE(check->view()->horizontalScrollBar()->maximum(), 0);
    else
        QCOMPARE(check->width(), check->screenRoom().width());
    // The check dialog shows 17 labels a page, so 20 make two pages. The summary below still
    // counts all 20.
    QCOMPARE(check->model()->rowCount(), 17);
    QCOMPARE(check->pager()->totalPages(), 2u);
    QVERIFY(check->summaryLabel()->text().contains(QStringLiteral("<b style='color:red'>20</b>张面单")));
    save(check, QStringLiteral("printhistory-check.png"));

    // A second "查看" shows the open dialog again without refilling it.
    clickOperation(dialog, 0, 0);
    QCOMPARE(dialog.checkDialog(), check.data());
    // Row 0 is runTime(2), but the open dialog keeps the run it was built for.
    QCOMPARE(check->printTime(), runTime(1));

    QTest::mouseClick(check->findChild<QPushButton *>(QStringLiteral("doneButton")), Qt::LeftButton);
    QVERIFY(!dialog.checkDialog());
    // The history forgets the dialog at once, but the object itself goes only when events are
    // processed, hence the wait.
    QTRY_VERIFY(!check);

    // Closed, the next "查看" builds a fresh one for its run.
    clickOperation(dialog, 0, 0);
    QVERIFY(dialog.checkDialog());
    QCOMPARE(dialog.checkDialog()->printTime(), runTime(2));
}

void TestPrintHistory::exportReadBack()
{
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addRuns(db, QStringLiteral("tester"), 2, 0, 4));
    // Another user's run at the very same print time. Choosing labels by time alone would add its
    // three to the sheet, 8 rows instead of 5.
    QVERIFY(addPrintRun(db, QStringLiteral("other"), runTime(1), 3, QStringLiteral("X"), false));
    QPrintHistoryWdt dialog(db, m_main.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QString folder = m_fixture->appDir().file(QStringLiteral("history"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/runs.xls");
    // The answers are queued before the click, because the export asks for the file name and
    // reports its success while the click is still being handled.
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    clickOperation(dialog, 0, 1); // the newest run, runTime(1)
    QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|导出成功！")});
    QCOMPARE(GlobalData::instance()->lastDirectory(), folder);

    QList<QVariantList> rows;
    QVERIFY(libxl_controller::importRows(path, rows));
    // The heading row and the four labels of the run.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(0).at(0).toString(), QStringLiteral("打印顺序"));
    QCOMPARE(rows.at(0).at(8).toString(), QStringLiteral("是否发票"));
    QStringList waybills, invoices;
    for (int r = 1; r < rows.size(); ++r) {
        QCOMPARE(rows.at(r).at(2).toString(), runTime(1));
        waybills << rows.at(r).at(3).toString();
        invoices << rows.at(r).at(8).toString();
    }
    QCOMPARE(waybills, (QStringList{QStringLiteral("T-1"), QStringLiteral("T-2"),
                                    QStringLiteral("T-3"), QStringLiteral("T-4")}));
    // Only the third label carries 是, so a flag written to the wrong row would show.
    QCOMPARE(invoices, (QStringList{QStringLiteral("否"), QStringLiteral("否"),
                                    QStringLiteral("是"), QStringLiteral("否")}));
}

void TestPrintHistory::exportWithoutLabels()
{
    DatabaseOperator *db = m_fixture->db();
    // The run is listed although it has no labels, so its export button can be clicked.
    QVERIFY(addRuns(db, QStringLiteral("tester"), 1, 0, 0));
    QPrintHistoryWdt dialog(db, m_main.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // No file dialog, no message (an unanswered one would end the test).
    clickOperation(dialog, 0, 1);
    QVERIFY(shownBoxes().isEmpty());
}

void TestPrintHistory::exportCancelled()
{
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addRuns(db, QStringLiteral("tester"), 1, 0, 2));
    // A value no export would set, to show that cancelling leaves the last directory alone.
    GlobalData::instance()->setLastDirectory(QStringLiteral("/kept"));
    QPrintHistoryWdt dialog(db, m_main.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A null string is what a file dialog returns when it is cancelled.
    DialogAnswers::queueFileName(QString());
    clickOperation(dialog, 0, 1);
    QVERIFY(shownBoxes().isEmpty());
    QCOMPARE(GlobalData::instance()->lastDirectory(), QStringLiteral("/kept"));
}

void TestPrintHistory::deliveryPageHistory()
{
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addRuns(db, QStringLiteral("tester"), 2, 0, 1));
    PrintTheDelivery page(db, m_main.get());
    auto *button = page.findChild<QPushButton *>(QStringLiteral("printHistoryButton"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<QPrintHistoryWdt> history = page.printHistoryDialog();
    QVERIFY(history);
    QVERIFY(history->isVisible());
    QCOMPARE(history->model()->rowCount(), 2);
    // A second click shows the same dialog.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(page.printHistoryDialog(), history.data());

    // Emitted directly in place of a click on a close button. The page must drop its pointer at
    // once, while the dialog is deleted later by the event loop.
    emit history->signal_close();
    QVERIFY(!page.printHistoryDialog());
    QTRY_VERIFY(!history);
    // Reopened, the dialog is built afresh and counts the new run.
    QVERIFY(addPrintRun(db, QStringLiteral("tester"), runTime(5), 1, QStringLiteral("T")));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(page.printHistoryDialog());
    QCOMPARE(page.printHistoryDialog()->model()->rowCount(), 3);
}

void TestPrintHistory::deliveryPageLatestRun()
{
    DatabaseOperator *db = m_fixture->db();
    // 18 labels fill the first page of 17 rows. The other user's runs have a single label, so
    // taking the wrong run would show in the row count as well as in the time.
    QVERIFY(addRuns(db, QStringLiteral("tester"), 3, 0, 18));
    // A newer run of another user is not the latest of ours.
    QVERIFY(addRuns(db, QStringLiteral("other"), 5, 30, 1));
    PrintTheDelivery page(db, m_main.get());

    QString shownTime;
    int shownRows = -1;
    bool wasModal = false;
    // Started before resultCheckWdt(), which blocks until the dialog closes. The timer fires
    // inside that call's own event loop and ends it by clicking the done button.
    QTimer::singleShot(0, &page, [&] {
        QCheckPrintResult *check = page.printCheckDialog();
        if (!check)
            return;
        wasModal = QApplication::activeModalWidget() == check;
        shownTime = check->printTime();
        shownRows = check->model()->rowCount();
        QTest::mouseClick(check->findChild<QPushButton *>(QStringLiteral("doneButton")),
                          Qt::LeftButton);
    });
    page.resultCheckWdt(); // returns when the modal run ends
    // Checked only here, since a failing QVERIFY inside the lambda would leave just the lambda and
    // the modal dialog would stay open. Had no dialog been found, wasModal would still be false.
    QVERIFY(wasModal);
    QCOMPARE(shownTime, runTime(2));
    QCOMPARE(shownRows, 17);
    QVERIFY(!page.printCheckDialog());
}

NQP_TEST_MAIN(TestPrintHistory)
#include "tst_printhistory.moc"
