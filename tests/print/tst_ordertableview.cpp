// The order table view, offscreen: captions and shown columns from the display
// settings of a new user file and after a reload, the kind-1 caption, the
// copy menu read back from the clipboard, hover selection, and the rendered
// rows (texts, check pictures, red message). With NQP_SCREENSHOT_DIR set the
// table is written there as a picture.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/ItemDelegates.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"

// QtTest runs init before and cleanup after each of the test slots, so each starts with its own
// database, model and view, and no order or sort made by one test reaches the next. The slots work
// on the view through sent events, through its slots called directly, or through the captions and
// visibility flags it exposes.
class TestOrderTableView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newUserColumns();
    void reloadFollowsSettings();
    void kindOneCaption();
    void copyCellAndRow();
    void contextMenuOutsideCells();
    void hoverSelectsRow();
    void headerClickSorts();
    void renderedRows();

private:
    QList<int> shownColumns() const;
    QPoint cellCenter(int row, int column) const;

    // Built in the order fixture, model, view, because the model queries the fixture's database
    // and the view points at the model. cleanup releases them the other way round.
    std::unique_ptr<DeliveryFixture> m_fx;
    std::unique_ptr<TableView> m_view;
    std::unique_ptr<SqlTableModel> m_model;
};

void TestOrderTableView::init()
{
    cleanup(); // a failed init leaves its parts behind
    m_fx = std::make_unique<DeliveryFixture>(false);
    QVERIFY(m_fx->isValid());
    // Four orders, one a day, so that ascending create_time puts order i in row i. For i = 2 this
    // gives KX102 for 收件人2, created on 2026-12-03 and shown in row 2. The other tests rely on this
    // match of row and number.
    for (int i = 0; i < 4; ++i)
        QVERIFY(m_fx->addOrder(QStringLiteral("KX10%1").arg(i), QStringLiteral("0"),
                               QStringLiteral("收件人%1").arg(i), 0,
                               QStringLiteral("2026-12-0%1 10:00:00.000").arg(i + 1))
                > 0);
    m_model = std::make_unique<SqlTableModel>(nullptr, m_fx->db()->userDatabase());
    // Edits stay in the model until they are submitted explicitly, so handling a cell writes
    // nothing to the table by itself.
    m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_model->setTable(QStringLiteral("order_waybill"));
    m_model->currentPage = 1;
    m_model->pageSize = 20;
    // A page of 20 holds all four orders, so row numbers in the tests are not affected by paging.
    QVERIFY(m_model->selectPage({}, 20, 0, QStringLiteral("create_time ASC")));
    m_view = std::make_unique<TableView>(nullptr, 0);
    // The view gets a plain pointer and m_model keeps the ownership, hence the release order in
    // cleanup.
    m_view->setModel(m_model.get());
    // Has to follow setModel: a header has sections to hide only once a model gives it columns.
    m_view->applyColumnVisibility();
    // The height leaves blank space below the four rows, which contextMenuOutsideCells clicks on.
    m_view->resize(1400, 400);
}

// The view goes first since it points at the model, and the model before the fixture whose
// database it uses. grabBusinessTypes is a global that renderedRows fills, so it is emptied here
// and not at the end of that test, which a failed check would skip.
void TestOrderTableView::cleanup()
{
    m_view.reset();
    m_model.reset();
    m_fx.reset();
    grabBusinessTypes.clear();
}

// Goes through the model's columns, so a column without a caption is found too if the view shows
// it. The result is in ascending column order, which the comparisons depend on.
QList<int> TestOrderTableView::shownColumns() const
{
    QList<int> out;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!m_view->isColumnHidden(c))
            out << c;
    return out;
}

// The point is in viewport coordinates, so events built from it must be sent to the viewport. A
// hidden cell has an empty rectangle, so callers pass a column that is shown at that moment.
QPoint TestOrderTableView::cellCenter(int row, int column) const
{
    return m_view->visualRect(m_model->index(row, column)).center();
}

void TestOrderTableView::newUserColumns()
{
    QCOMPARE(m_model->columnCount(), 147);
    const QList<int> expected{0,  1,  3,  4,  6,  9,  10, 12, 16, 33,  34,
                              35, 36, 48, 55, 62, 63, 65, 66, 68, 118, 146};
    // 22 columns are shown for a new user, the number the reload test counts from.
    QCOMPARE(shownColumns(), expected);
    QStringList captions;
    for (int c : expected)
        captions << m_model->headerData(c, Qt::Horizontal).toString();
    // Entry k belongs to column expected[k]: the fourth caption, 订单状态, is that of column 4.
    QCOMPARE(
        captions,
        (QStringList{"",           "序号",     "操作备注",   "订单状态",   "订单号",   "运单号",
                     "子单号",     "打印次数", "创建时间",   "收件人公司", "收件人",   "收件人电话",
                     "收件人地址", "商品信息", "寄件人备注", "包裹件数",   "支付方式", "第三方月结",
                     "包裹重量",   "业务类型", "运费",       "操作"}));
    // Captions exist for hidden columns as well: 75 and 77 are not among the shown ones. These two
    // even share a caption, so a caption does not identify a column.
    QCOMPARE(m_view->columnTitles.size(), 63);
    QCOMPARE(m_view->columnTitles.value(75), QStringLiteral("包装服务费/元"));
    QCOMPARE(m_view->columnTitles.value(77), QStringLiteral("包装服务费/元"));
    QCOMPARE(m_view->columnTitles.value(6), QStringLiteral("订单号"));
    QVERIFY(!m_view->columnTitles.contains(2));
}

void TestOrderTableView::reloadFollowsSettings()
{
    // The starting state matters: column 5 is hidden for a new user, so its showing below must
    // come from the reload.
    QVERIFY(m_view->isColumnHidden(5));
    // The saved settings show "来源" and "运费" no more; they even list the
    // fixed columns as hidden.
    displayColumnMap.insert(5, true);
    displayColumnMap.insert(143, true);
    displayColumnMap.insert(118, false);
    displayColumnMap.insert(0, false);
    displayColumnMap.insert(1, false);
    displayColumnMap.insert(146, false);
    m_view->reloadColumns();
    QVERIFY(!m_view->isColumnHidden(5));
    QCOMPARE(m_model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("来源"));
    QCOMPARE(m_model->headerData(143, Qt::Horizontal).toString(), QStringLiteral("揽收时间"));
    QVERIFY(!m_view->isColumnHidden(143));
    QVERIFY(m_view->isColumnHidden(118));
    for (int c : {0, 1, 146})
        QVERIFY2(!m_view->isColumnHidden(c), qPrintable(QString::number(c)));
    // From the 22 columns of a new user, 5 and 143 are added and 118 is taken away: 22 + 2 - 1 =
    // 23. The false entries for 0, 1 and 146 change nothing.
    QCOMPARE(shownColumns().size(), 23);

    // A re-selection of the page keeps what is shown.
    QVERIFY(m_model->select());
    QVERIFY(!m_view->isColumnHidden(5));
    QVERIFY(m_view->isColumnHidden(118));
}

void TestOrderTableView::kindOneCaption()
{
    // No model is set here, so the captions and visibility flags compared below come from the
    // constructor alone.
    TableView grab(nullptr, 1);
    QCOMPARE(grab.kind(), 1);
    QCOMPARE(grab.columnTitles.value(6), QStringLiteral("凌途订单号"));
    QMap<int, QString> others = grab.columnTitles;
    QMap<int, QString> mine = m_view->columnTitles;
    // With key 6 removed from both maps the rest must be equal, which proves that the kind changes
    // this one caption.
    others.remove(6);
    mine.remove(6);
    QCOMPARE(others, mine);
    QCOMPARE(grab.columnVisible, m_view->columnVisible);
}

void TestOrderTableView::copyCellAndRow()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A known text, so that a copy which does nothing shows up in the comparison.
    clipboard->setText(QStringLiteral("before"));

    // A right click on the status cell of the third row.
    const QPoint status = cellCenter(2, 4);
    QContextMenuEvent click(QContextMenuEvent::Mouse, status,
                            m_view->viewport()->mapToGlobal(status));
    QApplication::sendEvent(m_view->viewport(), &click);
    // The wait runs the event loop, so the menu may also open some time after the event was
    // delivered.
    QTRY_VERIFY(m_view->contextMenu->isVisible());
    QCOMPARE(m_view->menuPos, status);
    // The list is taken once and its actions are triggered again after later menu requests. The
    // menu therefore has to keep the same two action objects; rebuilding it would leave these
    // pointers dangling.
    const QList<QAction *> actions = m_view->contextMenu->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("复制"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("复制整行"));
    actions.at(0)->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("未提交"));
    m_view->contextMenu->hide();

    // An empty cell leaves the clipboard as it was.
    clipboard->setText(QStringLiteral("before"));
    m_view->onContextMenu(cellCenter(2, 33)); // re_company
    m_view->contextMenu->hide();
    m_view->onCopyTriggered(false);
    QCOMPARE(clipboard->text(), QStringLiteral("before"));

    // The whole row: every shown column in order, an empty cell leaving two
    // blanks, the operation column nothing.
    for (auto it = m_view->columnVisible.begin(); it != m_view->columnVisible.end(); ++it)
        it.value() = QList<int>{0, 1, 4, 33, 34, 146}.contains(it.key());
    m_view->applyColumnVisibility();
    // Hiding columns has moved the status cell, so its position is worked out anew.
    m_view->onContextMenu(cellCenter(2, 4));
    m_view->contextMenu->hide();
    actions.at(1)->trigger();
    // Row 2 gives "0" for the check column, "3" for the sequence number counted from 1, the
    // status, nothing for the empty company between its two blanks, and the receiver. The
    // operation column adds no blank at the end.
    QCOMPARE(clipboard->text(), QStringLiteral("0 3 未提交  收件人2"));
    m_view->columnVisible[33] = false;
    m_view->applyColumnVisibility();
    // The earlier menu point still serves: column 33 lies to the right of the clicked column 4, so
    // hiding it did not move that cell.
    actions.at(1)->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("0 3 未提交 收件人2"));
}

void TestOrderTableView::contextMenuOutsideCells()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // A valid request first, so that menuPos holds a point which the click below the rows could
    // wrongly replace.
    m_view->onContextMenu(cellCenter(1, 9));
    m_view->contextMenu->hide();
    const QPoint kept = m_view->menuPos;
    // Below the last row.
    const QPoint below(cellCenter(3, 9).x(), m_view->viewport()->height() - 5);
    QVERIFY(!m_view->indexAt(below).isValid());
    QContextMenuEvent click(QContextMenuEvent::Mouse, below,
                            m_view->viewport()->mapToGlobal(below));
    QApplication::sendEvent(m_view->viewport(), &click);
    // Gives a menu that opens late the chance to appear before its absence is checked.
    QCoreApplication::processEvents();
    QVERIFY(!m_view->contextMenu->isVisible());
    QCOMPARE(m_view->menuPos, kept);
}

void TestOrderTableView::hoverSelectsRow()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Going from row 2 to row 0 shows that the new selection replaces the old one; adding to it
    // would give two rows.
    for (int row : {2, 0}) {
        // QApplication drops moves without a button for a widget that has mouse tracking off, so
        // this also depends on the viewport tracking the mouse.
        QMouseEvent move(QEvent::MouseMove, cellCenter(row, 9), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &move);
        const QModelIndexList rows = m_view->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().row(), row);
        QVERIFY(m_view->selectionModel()->isRowSelected(row, QModelIndex()));
    }
}

void TestOrderTableView::headerClickSorts()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QSignalSpy changed(m_model.get(), &SqlTableModel::sort_filter_changed);
    QHeaderView *header = m_view->horizontalHeader();
    // The middle of the section, since a press near its edge would take hold of the resize handle.
    const QPoint section(header->sectionViewportPosition(9) + header->sectionSize(9) / 2,
                         header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, section);
    QCOMPARE(changed.count(), 1);
    const QString clause = changed.first().at(0).toString();
    // Either direction is accepted for the first click; what counts is that the second click turns
    // it round.
    QVERIFY2(clause == QLatin1String("waybill_no ASC ")
                 || clause == QLatin1String("waybill_no DESC "),
             qPrintable(clause));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, section);
    QCOMPARE(changed.count(), 2);
    QVERIFY(changed.last().at(0).toString() != clause);
    QStringList numbers;
    for (int row = 0; row < m_model->rowCount(); ++row)
        numbers << m_model->record(row).value(QStringLiteral("waybill_no")).toString();
    // The rows must follow the clause sent last, so the signal and the data shown are checked
    // against each other.
    QCOMPARE(numbers, changed.last().at(0).toString().contains("DESC")
                          ? (QStringList{"KX103", "KX102", "KX101", "KX100"})
                          : (QStringList{"KX100", "KX101", "KX102", "KX103"}));
    // Sorting keeps the paging: page 1 with 20 rows begins at offset 0.
    QVERIFY(m_model->pageFilter().endsWith(QStringLiteral(" limit 20 offset 0")));
}

void TestOrderTableView::renderedRows()
{
    grabBusinessTypes = {{1, QStringLiteral("凌途标快")}};
    GlobalData::instance()->setHigherExpressTypes({31});
    QSqlQuery q(m_fx->db()->userDatabase());
    // Applies to all four orders. The next statement then changes KX101, which is row 1, so the
    // order of the two updates matters.
    QVERIFY(q.exec("update order_waybill set express_type = 1, pay_method = '1', "
                   "freight_fee = 'freightFee-23,insureFee-1'"));
    QVERIFY(q.exec("update order_waybill set select_status = 1, express_type = 31, "
                   "operation_msg = '收件地址超区' where waybill_no = 'KX101'"));
    QVERIFY(m_model->select());
    m_view->applyColumnVisibility();
    // The view does not take ownership of a delegate, so it is made the parent here. The delegate
    // then goes with the view, which cleanup deletes before the model that the callback reads.
    auto *check = new CheckBoxDelegate(m_view.get());
    check->rowChecked = [this](int row) { return m_model->isRowChecked(row); };
    m_view->setItemDelegateForColumn(0, check);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));

    QCOMPARE(m_model->index(1, 63).data().toString(), QStringLiteral("寄付月结"));
    // Row 0 is used because row 1 now has type 31, for which grabBusinessTypes holds no name.
    QCOMPARE(m_model->index(0, 68).data().toString(), QStringLiteral("凌途标快"));
    // From "freightFee-23,insureFee-1" the column shows the freight part, 23.
    QCOMPARE(m_model->index(0, 118).data().toString(), QStringLiteral("23"));
    // The picture covers the whole view with its headers, so viewport coordinates have to be
    // shifted by the viewport's position before a pixel is read.
    const QImage image = m_view->grab().toImage();
    // The message cell of the checked row holds red text.
    const QRect message = m_view->visualRect(m_model->index(1, 3));
    bool red = false;
    for (int y = message.top(); y <= message.bottom() && !red; ++y)
        for (int x = message.left(); x <= message.right() && !red; ++x) {
            const QColor c =
                image.pixelColor(m_view->viewport()->mapTo(m_view.get(), QPoint(x, y)));
            // Asks for a strong red: (255, 0, 0) passes, while black fails on the red part and
            // white on the other two.
            red = c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    QVERIFY(red);
    // The check pictures of the checked and an unchecked row differ.
    const QRect box1 =
        m_view->visualRect(m_model->index(1, 0)).translated(m_view->viewport()->pos());
    const QRect box2 =
        m_view->visualRect(m_model->index(2, 0)).translated(m_view->viewport()->pos());
    // The top and bottom pixel lines are left out, so a difference at the border of the cells does
    // not count.
    QVERIFY(image.copy(box1.adjusted(0, 1, 0, -1)) != image.copy(box2.adjusted(0, 1, 0, -1)));
    // Left of the picture the stored check value is not written as text.
    for (const QRect &box : {box1, box2})
        for (int y = box.top() + 1; y < box.bottom(); ++y)
            for (int x = box.left(); x < box.left() + 12; ++x) {
                const QColor c = image.pixelColor(x, y);
                // One dark pixel in the 12 pixel strip is enough to fail, and the message gives
                // its place.
                QVERIFY2(c.lightness() > 150,
                         qPrintable(QStringLiteral("dark at %1,%2").arg(x).arg(y)));
            }

    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(image.save(QDir(dir).filePath(QStringLiteral("order_table.png"))));
    }
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
NQP_TEST_MAIN(TestOrderTableView)
#include "tst_ordertableview.moc"
