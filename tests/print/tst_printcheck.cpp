// The print check dialog on a temporary encrypted system file holding the
// runs of two users: pages of 17, the 是/否 columns, copying, the size rule
// and the export read back from the written workbook.
#include <QSignalSpy>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlRecord>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

#include "CatalogueScope.h"
#include "CellTexts.h"
#include "HeaderTitles.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/PrintRuns.h"

#include "common/GlobalData.h"
#include "common/libxl_controller.h"
#include "common/widgets/NumberColumns.h"
#include "common/widgets/PageJumper.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "print/QCheckPrintResult.h"

namespace {

const QString kRun = QStringLiteral("2026-12-10 09:30:00");

void save(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(widget->grab().save(dir + QLatin1Char('/') + name));
}

// The dialog lies within the room of its screen. Where the screen has room
// for every column whole, the table shows them all without scrolling, each
// ending within the view; on a narrower screen (the test platform's own is
// 800 pixels wide) the dialog takes the screen's whole width and the table
// scrolls to what it cannot show.
void checkWithinTheScreen(const QCheckPrintResult &dialog)
{
    const QRect room = dialog.screenRoom();
    QVERIFY2(dialog.frameGeometry().width() <= room.width()
                 && dialog.frameGeometry().height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2 on a screen of %3x%4")
                            .arg(dialog.frameGeometry().width())
                            .arg(dialog.frameGeometry().height())
                            .arg(room.width())
                            .arg(room.height())));
    const QTableView *view = dialog.view();
    QHeaderView *header = view->horizontalHeader();
    if (dialog.tableWidth() > room.width()) {
        QCOMPARE(dialog.width(), room.width());
        return;
    }
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    const int shown = view->viewport()->width();
    for (int column = 2; column < header->count(); ++column)
        QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <= shown,
                 qPrintable(QStringLiteral("column %1 ends at %2 of %3")
                                .arg(column)
                                .arg(header->sectionViewportPosition(column)
                                     + header->sectionSize(column))
                                .arg(shown)));
}

} // namespace

class TestPrintCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pages_data();
    void pages();
    void flagsAndCopy();
    void summaryAndClose();
    void sizeFollowsMainWindow();
    void exportReadBack();
    void exportAcceptingTheProposedName();
    void exportProposesTheHomeFolderFirst();
    void exportWithoutRows();
    void exportFailure();
    void titlesWhole_data();
    void titlesWhole();
    void longNamesWithinTheScreen_data();
    void longNamesWithinTheScreen();

private:
    std::unique_ptr<DeliveryFixture> m_fixture;
    std::unique_ptr<QMainWindow> m_main;
};

void TestPrintCheck::titlesWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 2;
    QTest::newRow("中文繁体") << 1;
    QTest::newRow("中文简体") << 0;
}

// Under the catalogues each shown column has room for its whole title; a
// title that must be shortened loses its end, not its middle. Every column
// and every text the dialog lists is whole when it opens, without scrolling.
void TestPrintCheck::titlesWhole()
{
    QFETCH(int, language);
    const ClientFontScope font;
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addPrintRun(db, QStringLiteral("tester"), kRun, 3, QStringLiteral("KX5100000000")));
    QCheckPrintResult dialog(db, m_main.get());
    dialog.initUi(printRunRecord(kRun, 3));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    save(&dialog, QStringLiteral("printcheck-%1.png").arg(language));
    QHeaderView *header = dialog.view()->horizontalHeader();
    QCOMPARE(header->textElideMode(), Qt::ElideRight);
    const QStringList cut = cutHeaderTitles(header);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String(", "))));
    // The texts of the rows show whole, the print time too.
    QCOMPARE(dialog.view()->model()->rowCount(), 3);
    const QStringList cutCells = cutColumns(dialog.view(), {2, 3, 4, 5, 6, 7, 8, 9, 10});
    QVERIFY2(cutCells.isEmpty(), qPrintable(cutCells.join(QLatin1String(", "))));
    checkWithinTheScreen(dialog);
    QVERIFY(dialog.width() >= 700 && dialog.height() == 500);
    // The right end of the list.
    dialog.view()->horizontalScrollBar()->setValue(dialog.view()->horizontalScrollBar()->maximum());
    save(&dialog, QStringLiteral("printcheck-%1-right.png").arg(language));
}

void TestPrintCheck::longNamesWithinTheScreen_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("中文简体") << 0 << false;
    QTest::newRow("中文繁体") << 1 << false;
    QTest::newRow("English") << 2 << false;
    QTest::newRow("English, main window maximised") << 2 << true;
}

// Company names of 25 and 27 characters made the dialog as wide as its table
// (1,526 px), wider than a laptop's screen. It stays within the room of the
// screen it opens on; waybill numbers, times and titles show whole, the
// names are cut and show whole on hover.
void TestPrintCheck::longNamesWithinTheScreen()
{
    QFETCH(int, language);
    QFETCH(bool, maximised);
    const ClientFontScope font;
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    const QString sender = QStringLiteral("深圳市南山区星河远景国际供应链管理有限公司前海分部");
    const QString receiver = QStringLiteral("北京市朝阳区青松岭跨境电子商务贸易发展有限责任公司三部");
    QCOMPARE(sender.size(), 25);
    QCOMPARE(receiver.size(), 27);
    QList<PrintCheckRecord> rows;
    for (int i = 3; i >= 1; --i) {
        PrintCheckRecord row;
        row.printTime = kRun;
        row.printSequence = QString::number(i);
        row.printLabel = QStringLiteral("%1-1").arg(i);
        row.waybillNo = QStringLiteral("KX510000000000%1").arg(i);
        row.senderName = i == 2 ? QStringLiteral("王五") : sender;
        row.receiverName = receiver;
        row.packageCounts = QStringLiteral("1");
        rows << row;
    }
    GlobalData::instance()->setUserName(QStringLiteral("tester"));
    QVERIFY(PrintRunPages::storeRun(m_fixture->db(), printRunRecord(kRun, 3), rows,
                                    QStringLiteral("tester"))
            > 0);
    if (maximised)
        m_main->showMaximized();
    QCheckPrintResult dialog(m_fixture->db(), m_main.get());
    dialog.initUi(printRunRecord(kRun, 3));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    save(&dialog, QStringLiteral("printcheck-names-%1%2.png").arg(language).arg(maximised ? "-max" : ""));

    // Within the screen it opens on; a laptop's (1,366 pixels) shows it all.
    QScreen *screen = m_main->screen();
    QVERIFY(screen);
    const QRect room = screen->availableGeometry();
    QCOMPARE(dialog.screenRoom(), room);
    checkWithinTheScreen(dialog);
    if (room.width() >= 1366)
        QVERIFY2(dialog.tableWidth() <= room.width(), qPrintable(QString::number(dialog.tableWidth())));
    // The numbers, counts, flags and times, and every title, whole.
    QPrintCheckView *view = dialog.view();
    QHeaderView *header = view->horizontalHeader();
    const QStringList cutTitles = cutHeaderTitles(header);
    QVERIFY2(cutTitles.isEmpty(), qPrintable(cutTitles.join(QLatin1String(", "))));
    const QStringList cut = cutColumns(view, {2, 3, 4, 7, 8, 9, 10});
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String(", "))));
    // The long names are cut, the short one is not; a cut one shows whole on hover.
    const QModelIndex longName = view->model()->index(0, QCheckPrintResult::receiverColumn);
    const QModelIndex shortName = view->model()->index(1, QCheckPrintResult::senderColumn);
    QCOMPARE(shortName.data().toString(), QStringLiteral("王五"));
    QVERIFY(view->isCut(longName));
    QVERIFY(view->isCut(view->model()->index(0, QCheckPrintResult::senderColumn)));
    QVERIFY(!view->isCut(shortName));
    const QPoint at = view->visualRect(longName).center();
    QHelpEvent hover(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &hover);
    QTRY_COMPARE(QToolTip::text(), receiver);
    const QPoint shortAt = view->visualRect(shortName).center();
    QHelpEvent shortHover(QEvent::ToolTip, shortAt, view->viewport()->mapToGlobal(shortAt));
    QApplication::sendEvent(view->viewport(), &shortHover);
    QTRY_VERIFY(QToolTip::text().isEmpty());
    // The names keep a few characters at least.
    QVERIFY(view->columnWidth(QCheckPrintResult::senderColumn)
            >= NumberColumns::cellWidth(view, sender.left(4)));
}

void TestPrintCheck::init()
{
    m_fixture = std::make_unique<DeliveryFixture>(false);
    QVERIFY(m_fixture->isValid());
    DialogAnswers::setScripted(true);
    GlobalData::instance()->setUserName(QStringLiteral("tester"));
    m_main = std::make_unique<QMainWindow>();
}

void TestPrintCheck::cleanup()
{
    m_main.reset();
    m_fixture.reset();
    DialogAnswers::setScripted(false);
}

void TestPrintCheck::pages_data()
{
    QTest::addColumn<int>("labels");
    QTest::addColumn<QList<int>>("rowsPerPage");
    QTest::newRow("35 labels") << 35 << QList<int>{17, 17, 1};
    QTest::newRow("34 labels") << 34 << QList<int>{17, 17};
    QTest::newRow("no labels") << 0 << QList<int>{0};
}

void TestPrintCheck::pages()
{
    QFETCH(int, labels);
    QFETCH(QList<int>, rowsPerPage);
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addPrintRun(db, QStringLiteral("tester"), kRun, labels, QStringLiteral("T")));
    // Another user's labels of the same print time and another run of ours.
    QVERIFY(addPrintRun(db, QStringLiteral("other"), kRun, 20, QStringLiteral("O"), false));
    QVERIFY(addPrintRun(db, QStringLiteral("tester"), QStringLiteral("2026-12-10 10:00:00"), 5,
                   QStringLiteral("L")));

    QCheckPrintResult dialog(db, m_main.get());
    dialog.initUi(printRunRecord(kRun, labels));
    QCOMPARE(dialog.pager()->totalPages(), uint(qMax(1, rowsPerPage.size())));
    QStringList seen;
    for (int page = 0; page < rowsPerPage.size(); ++page) {
        dialog.showPage(uint(page));
        QCOMPARE(dialog.model()->rowCount(), rowsPerPage.at(page));
        for (int row = 0; row < dialog.model()->rowCount(); ++row)
            seen << dialog.model()->index(row, 4).data().toString();
    }
    // Every label of the run once, in stored order, none of the others.
    QStringList expected;
    for (int i = labels; i >= 1; --i)
        expected << QStringLiteral("T-%1").arg(i);
    QCOMPARE(seen, expected);
    QVERIFY(dialog.view()->isColumnHidden(0));
    QVERIFY(dialog.view()->isColumnHidden(1));
    QCOMPARE(dialog.model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("运单号"));
    QCOMPARE(dialog.model()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("打印时间"));
}

void TestPrintCheck::flagsAndCopy()
{
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addPrintRun(db, QStringLiteral("tester"), kRun, 3, QStringLiteral("T")));
    QCheckPrintResult dialog(db, m_main.get());
    dialog.initUi(printRunRecord(kRun, 3));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Stored order: sequence 3 (invoice, sign-back), 2 (neither), 1 (sign-back).
    QCOMPARE(dialog.model()->index(0, 8).data().toString(), QStringLiteral("是"));
    QCOMPARE(dialog.model()->index(0, 9).data().toString(), QStringLiteral("是"));
    QCOMPARE(dialog.model()->index(1, 8).data().toString(), QStringLiteral("否"));
    QCOMPARE(dialog.model()->index(1, 9).data().toString(), QStringLiteral("否"));
    QCOMPARE(dialog.model()->flags(dialog.model()->index(0, 3)),
             Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The invalid index is enabled only, so the tester of item models (which
    // wants no flags there) is not run on this model.
    QCOMPARE(dialog.model()->flags(QModelIndex()), Qt::ItemFlags(Qt::ItemIsEnabled));
    QVERIFY(!dialog.model()->setData(dialog.model()->index(0, 3), QStringLiteral("x")));

    QPrintCheckView *view = dialog.view();
    const QRect cell = view->visualRect(dialog.model()->index(1, 4));
    QTest::mouseMove(view->viewport(), cell.center());
    QCOMPARE(view->selectionModel()->currentIndex().row(), 1);

    // Context menu over the 是否签回单 cell of row 1, then the two copies.
    const QRect flagCell = view->visualRect(dialog.model()->index(1, 8));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, flagCell.center());
    QApplication::sendEvent(view->viewport(), &menuEvent);
    QVERIFY(view->contextMenu()->isVisible());
    view->contextMenu()->actions().at(0)->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("否"));
    view->contextMenu()->actions().at(1)->trigger();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("2 2-1 T-2 寄2 收2 1 否 否 ") + kRun);
    view->contextMenu()->hide();

    // Outside the rows no menu opens and the clipboard stays.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    QContextMenuEvent outside(QContextMenuEvent::Mouse, QPoint(5, view->viewport()->height() - 2));
    QApplication::sendEvent(view->viewport(), &outside);
    QVERIFY(!view->contextMenu()->isVisible());
    save(&dialog, QStringLiteral("printcheck.png"));
}

void TestPrintCheck::summaryAndClose()
{
    QCheckPrintResult dialog(m_fixture->db(), m_main.get());
    dialog.initUi(printRunRecord(kRun, 35));
    const QString text = dialog.summaryLabel()->text();
    QVERIFY(text.startsWith(QStringLiteral("本次将共打印<b style='color:red'>35</b>张面单，包括<b "
                                           "style='color:red'>2</b>个母单，<b style='color:red'>3</b>个子单，<b "
                                           "style='color:red'>4</b>个回单，<b style='color:red'>5</b>张发票<br>")));
    QSignalSpy closed(&dialog, &QCheckPrintResult::signal_close);
    auto *done = dialog.findChild<QPushButton *>(QStringLiteral("doneButton"));
    QVERIFY(done);
    QCOMPARE(done->text(), QStringLiteral("核对完成"));
    QTest::mouseClick(done, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
}

// 700 x 500, or 1024 x 768 with the main window maximised, wider only where
// the table needs it; the user's resize does not stick.
void TestPrintCheck::sizeFollowsMainWindow()
{
    QCheckPrintResult dialog(m_fixture->db(), m_main.get());
    dialog.initUi(printRunRecord(kRun, 0));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int width = dialog.width();
    QVERIFY(width >= 700);
    checkWithinTheScreen(dialog);
    dialog.resize(900, 650);
    QCOMPARE(dialog.size(), QSize(width, 500));
    m_main->showMaximized();
    QVERIFY(m_main->isMaximized());
    dialog.resize(800, 600);
    // No larger than the screen (the test's screen may be smaller).
    const QSize room = m_main->screen()->availableGeometry().size();
    QCOMPARE(dialog.size(), QSize(std::max(1024, width), 768).boundedTo(room));
}

void TestPrintCheck::exportReadBack()
{
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addPrintRun(db, QStringLiteral("tester"), kRun, 3, QStringLiteral("T")));
    QVERIFY(addPrintRun(db, QStringLiteral("other"), kRun, 2, QStringLiteral("O"), false));
    QCheckPrintResult dialog(db, m_main.get());
    dialog.initUi(printRunRecord(kRun, 3));

    const QString folder = m_fixture->appDir().file(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/run.xlsx");
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("exportButton")),
                      Qt::LeftButton);
    QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|导出成功！")});
    QCOMPARE(GlobalData::instance()->lastDirectory(), folder);

    QList<QVariantList> rows;
    QVERIFY(libxl_controller::importRows(path, rows));
    QCOMPARE(rows.size(), 4);
    QStringList header;
    for (const QVariant &v : rows.first())
        header << v.toString();
    QCOMPARE(header, (QStringList{QStringLiteral("打印顺序"), QStringLiteral("打印标签"),
                                  QStringLiteral("打印时间"), QStringLiteral("运单号"),
                                  QStringLiteral("发件人姓名"), QStringLiteral("收件人姓名"),
                                  QStringLiteral("包裹件数"), QStringLiteral("是否签回单"),
                                  QStringLiteral("是否发票")}));
    // In print order, whatever the stored order; both flags as 是/否.
    const QStringList expected[] = {
        {QStringLiteral("1"), QStringLiteral("1-1"), kRun, QStringLiteral("T-1"),
         QStringLiteral("寄1"), QStringLiteral("收1"), QStringLiteral("1"), QStringLiteral("是"),
         QStringLiteral("否")},
        {QStringLiteral("2"), QStringLiteral("2-1"), kRun, QStringLiteral("T-2"),
         QStringLiteral("寄2"), QStringLiteral("收2"), QStringLiteral("1"), QStringLiteral("否"),
         QStringLiteral("否")},
        {QStringLiteral("3"), QStringLiteral("3-1"), kRun, QStringLiteral("T-3"),
         QStringLiteral("寄3"), QStringLiteral("收3"), QStringLiteral("1"), QStringLiteral("是"),
         QStringLiteral("是")}};
    for (int r = 0; r < 3; ++r) {
        QStringList got;
        for (const QVariant &v : rows.at(r + 1))
            got << (v.type() == QVariant::Double ? QString::number(v.toDouble()) : v.toString());
        QCOMPARE(got, expected[r]);
    }
}

// A clerk who presses Enter in the save dialog gets the proposed name (no
// extension of its own) written as a workbook of that kind.
void TestPrintCheck::exportAcceptingTheProposedName()
{
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addPrintRun(db, QStringLiteral("tester"), kRun, 2, QStringLiteral("T")));
    QCheckPrintResult dialog(db, m_main.get());
    dialog.initUi(printRunRecord(kRun, 2));
    const QString folder = m_fixture->appDir().file(QStringLiteral("proposed"));
    QVERIFY(QDir().mkpath(folder));
    GlobalData::instance()->setLastDirectory(folder);
    DialogAnswers::queueAcceptProposed();
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("exportButton")),
                      Qt::LeftButton);
    QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|导出成功！")});
    const QString proposed = DialogAnswers::proposedPaths().value(0);
    QVERIFY2(proposed.startsWith(folder + QStringLiteral("/打印详情导出")), qPrintable(proposed));
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files, QStringList{proposed.mid(folder.size() + 1) + QStringLiteral(".xls")});
    QList<QVariantList> rows;
    QVERIFY(libxl_controller::importRows(folder + QLatin1Char('/') + files.first(), rows));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).value(0).toString(), QStringLiteral("打印顺序"));
    QCOMPARE(rows.at(2).value(3).toString(), QStringLiteral("T-2"));
}

// Before any folder was chosen the dialog opens in the home folder, not "/".
void TestPrintCheck::exportProposesTheHomeFolderFirst()
{
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addPrintRun(db, QStringLiteral("tester"), kRun, 1, QStringLiteral("T")));
    QCheckPrintResult dialog(db, m_main.get());
    dialog.initUi(printRunRecord(kRun, 1));
    GlobalData::instance()->setLastDirectory(QString());
    DialogAnswers::queueFileName(QString()); // cancelled
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("exportButton")),
                      Qt::LeftButton);
    const QString proposed = DialogAnswers::proposedPaths().value(0);
    QVERIFY2(proposed.startsWith(QDir::homePath() + QStringLiteral("/打印详情导出")),
             qPrintable(proposed));
    QVERIFY(QDir::homePath() != QStringLiteral("/"));
    QVERIFY(shownBoxes().isEmpty());
}

void TestPrintCheck::exportWithoutRows()
{
    QCheckPrintResult dialog(m_fixture->db(), m_main.get());
    dialog.initUi(printRunRecord(kRun, 0));
    GlobalData::instance()->setLastDirectory(QStringLiteral("/kept"));
    // No file dialog and no message: an unanswered one would end the test.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("exportButton")),
                      Qt::LeftButton);
    QVERIFY(shownBoxes().isEmpty());
    QCOMPARE(GlobalData::instance()->lastDirectory(), QStringLiteral("/kept"));
}

void TestPrintCheck::exportFailure()
{
    DatabaseOperator *db = m_fixture->db();
    QVERIFY(addPrintRun(db, QStringLiteral("tester"), kRun, 2, QStringLiteral("T")));
    QCheckPrintResult dialog(db, m_main.get());
    dialog.initUi(printRunRecord(kRun, 2));
    ClientLogCapture log;
    // A folder that does not exist: the library write fails as well.
    DialogAnswers::queueFileName(m_fixture->appDir().file(QStringLiteral("missing/run.xlsx")));
    DialogAnswers::queueMessageBox(0);
    dialog.onExportClicked();
    QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|导出失败！")});
    QVERIFY(log.contains(QStringLiteral("导出打印详情失败(libxl).")));
    QVERIFY(!QFile::exists(m_fixture->appDir().file(QStringLiteral("missing/run.xlsx"))));
}

NQP_TEST_MAIN(TestPrintCheck)
#include "tst_printcheck.moc"
