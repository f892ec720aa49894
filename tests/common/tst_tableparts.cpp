/*
 * Drives a check-all header and several item delegates with simulated mouse and key events, then
 * checks their signals, the model data and the pixels of a grabbed picture. init() builds and
 * shows a 6 by 4 table before each test and cleanup() destroys it, so no state passes from one
 * test to the next. A test installs its header or delegate on that table and sends events to the
 * viewport, taking the points to hit from the geometry of the view, the header or the delegate.
 * Two header tests build their own header or table instead.
 */
#include "TestSupport.h"

#include "common/widgets/ItemDelegates.h"
#include "common/widgets/OrderHeaderView.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

// The check-all header and the item delegates, driven through a real table.
class TestTableParts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void headerClickTogglesAndReports();
    void headerDisabledIgnoresClicks();
    void headerSetCheckedOnlyOnChange();
    void headerKeepsSelectionColumnFirst();
    void headerOperationCaptionNeedsColumn146();

    void buttonsAreCentredWithGaps();
    void buttonClickReportsButtonRowColumn();
    void pagedModelReportsAbsoluteRow();
    void clickBetweenButtonsSelectsRow();
    void toggledButtonKeepsWidthAndIsBlue();

    void editWordHitBoxIsCentredInTheCell();

    void checkboxDelegateClickAndDoubleClick();
    void checkboxDelegateSpace();

    void checkBoxDelegateLeftReleaseToggles();
    void checkBoxDelegateWithoutModelIsBlank();

private:
    // The result is in viewport coordinates, so events that use it must be sent to the viewport
    // and not to the view.
    QPoint cellCentre(int row, int column) const
    {
        return m_view->visualRect(m_model->index(row, column)).center();
    }
    // Rebuilds by hand the option a view passes to its delegate, so that rectangles computed in a
    // test match those used for painting and clicks. initFrom() sets rect to the area of the whole
    // widget and leaves the item font alone, which is why rect and font are set after it.
    QStyleOptionViewItem optionFor(const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        option.initFrom(m_view);
        option.rect = m_view->visualRect(index);
        option.font = m_view->font();
        option.fontMetrics = QFontMetrics(m_view->font());
        return option;
    }
    // Grabbing the viewport, not the view, keeps the picture's pixels in the same coordinates as
    // visualRect().
    QImage grabView() const { return m_view->viewport()->grab().toImage(); }

    // The three objects have no parent and are deleted in cleanup(). Delegates created with m_view
    // as parent go away with the view.
    QStandardItemModel *m_model = nullptr;
    QAbstractItemModelTester *m_tester = nullptr;
    QTableView *m_view = nullptr;
};

void TestTableParts::init()
{
    m_model = new QStandardItemModel(6, 4);
    // Each cell gets an item, but only column 1 has text, "name 0" to "name 5". The other columns
    // stay blank unless a delegate paints there.
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 4; ++c)
            m_model->setItem(r, c, new QStandardItem(c == 1 ? QStringLiteral("name %1").arg(r) : QString()));
    }
    // Turns a breach of the model rules, such as a bad index or a wrong change signal, into a
    // failure of the running test.
    m_tester = new QAbstractItemModelTester(m_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_view = new QTableView;
    m_view->setModel(m_model);
    // Clicking one cell selects its whole row, which the isRowSelected() checks depend on.
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->resize(700, 400);
    // Four columns of 160 take 640 of the 700 pixels, which leaves room for the row header and
    // keeps the cells in view without scrolling.
    for (int c = 0; c < 4; ++c)
        m_view->setColumnWidth(c, 160);
    m_view->show();
    // Cell rectangles and grabbed pictures are reliable only once the window is shown and laid
    // out.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    // Keep the pointer away from every cell.
    QCursor::setPos(5000, 5000);
}

void TestTableParts::cleanup()
{
    // The view goes first because it still refers to the model, and the tester goes before the
    // model it watches.
    delete m_view;
    delete m_tester;
    delete m_model;
}

void TestTableParts::headerClickTogglesAndReports()
{
    auto *header = new OrderHeaderView(Qt::Horizontal, m_view);
    // The view takes ownership of the header, so the test does not delete it.
    m_view->setHorizontalHeader(header);
    m_view->setSortingEnabled(true);
    QSignalSpy status(header, &OrderHeaderView::checkStatus);
    // Ten pixels in keeps the click off the edge of the section, where a press can start a resize
    // instead.
    const QPoint section0(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, section0);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.last().at(0).toBool(), true);
    QVERIFY(header->isChecked());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, section0);
    QCOMPARE(status.last().at(0).toBool(), false);
    // Another section behaves as a header does: it sorts, no check signal.
    const QPoint section2(header->sectionViewportPosition(2) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, section2);
    // The two signals come from the two clicks on section 0, so the click on section 2 added none.
    QCOMPARE(status.count(), 2);
    QCOMPARE(header->sortIndicatorSection(), 2);
}

void TestTableParts::headerDisabledIgnoresClicks()
{
    auto *header = new OrderHeaderView(Qt::Horizontal, m_view);
    m_view->setHorizontalHeader(header);
    header->setEnabled(false);
    QSignalSpy status(header, &OrderHeaderView::checkStatus);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    // Qt does not hold back a plain call to a disabled widget as it does mouse input, so the
    // header has to refuse the change itself.
    header->setChecked(true);
    QCOMPARE(status.count(), 0);
    QVERIFY(!header->isChecked());
}

void TestTableParts::headerSetCheckedOnlyOnChange()
{
    OrderHeaderView header(Qt::Horizontal);
    QSignalSpy status(&header, &OrderHeaderView::checkStatus);
    // A new header is unchecked, so false changes nothing. Of the two calls with true only the
    // first is a change, which makes one signal in total.
    header.setChecked(false);
    QCOMPARE(status.count(), 0);
    header.setChecked(true);
    header.setChecked(true);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.first().at(0).toBool(), true);
}

void TestTableParts::headerKeepsSelectionColumnFirst()
{
    auto *header = new OrderHeaderView(Qt::Horizontal, m_view);
    m_view->setHorizontalHeader(header);
    header->setSectionsMovable(true);
    // moveSection() takes visual positions, so the logical column 3 is converted first. The move
    // would put it in front of column 0.
    header->moveSection(header->visualIndex(3), 0);
    QCOMPARE(header->logicalIndex(0), 0);
    // Column 3 is back at its old place, so the move was undone as a whole and the order is 0, 1,
    // 2, 3 again.
    QCOMPARE(header->visualIndex(3), 3);
    // Other moves are left alone.
    header->moveSection(3, 1);
    QCOMPARE(header->logicalIndex(0), 0);
    // Moving position 3 to position 1 gives the order 0, 3, 1, 2, which is allowed because column
    // 0 still comes first.
    QCOMPARE(header->logicalIndex(1), 3);
}

void TestTableParts::headerOperationCaptionNeedsColumn146()
{
    // Paint a header over 147 columns and over 4: the caption "操作" is drawn
    // only where the model has a section 146.
    QStandardItemModel wide(1, 147);
    wide.setHorizontalHeaderItem(146, new QStandardItem(QStringLiteral("x")));
    QTableView table;
    auto *header = new OrderHeaderView(Qt::Horizontal, &table);
    table.setHorizontalHeader(header);
    table.setModel(&wide);
    // Hides columns 1 to 145, so that section 146 sits right after section 0 and falls inside the
    // grabbed picture.
    for (int c = 0; c < 146; ++c)
        table.setColumnHidden(c, c != 0);
    table.resize(500, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    const QImage image = header->viewport()->grab().toImage();
    const int x0 = header->sectionViewportPosition(146);
    const int w = header->sectionSize(146);
    int dark = 0;
    // The two pixel margin leaves out the section's borders, which could otherwise be counted as
    // dark pixels.
    for (int x = x0 + 2; x < x0 + w - 2; ++x) {
        for (int y = 2; y < image.height() - 2; ++y) {
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
        }
    }
    QVERIFY2(dark > 10, "section 146 shows a caption");
}

void TestTableParts::buttonsAreCentredWithGaps()
{
    // The delegate is not installed on the view here: buttonRects() needs only an option and an
    // index, so the layout can be checked without painting.
    btn_list_delegate delegate;
    delegate.addColumnButtons(2, QStringLiteral("编辑"));
    delegate.addColumnButtons(3, QStringLiteral("编辑"), DelegateButton{false, QStringLiteral("删除"), QStringLiteral("删除")});
    const QModelIndex one = m_model->index(0, 2);
    const QVector<QRect> single = delegate.buttonRects(optionFor(one), one);
    QCOMPARE(single.size(), 1);
    const QRect cell = m_view->visualRect(one);
    // Left and right margins may differ by one pixel when the space left over is odd. In a cell
    // 159 wide, a button 60 wide has 49 pixels on its left and 50 on its right.
    QVERIFY(qAbs((single[0].left() - cell.left()) - (cell.right() - single[0].right())) <= 1);

    const QModelIndex two = m_model->index(0, 3);
    const QVector<QRect> pair = delegate.buttonRects(optionFor(two), two);
    QCOMPARE(pair.size(), 2);
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a button ending at
    // 50 and the next starting at 66 have 15 free pixels between them.
    QCOMPARE(pair[1].left() - pair[0].right() - 1, 15);
    QCOMPARE(pair[0].top(), pair[1].top());
}

void TestTableParts::buttonClickReportsButtonRowColumn()
{
    auto *delegate = new btn_list_delegate(m_view);
    delegate->addColumnButtons(2, {{false, QStringLiteral("编辑"), QStringLiteral("编辑")},
                                   {false, QStringLiteral("删除"), QStringLiteral("删除")},
                                   {false, QStringLiteral("复制"), QStringLiteral("复制")}});
    m_view->setItemDelegateForColumn(2, delegate);
    QSignalSpy clicks(delegate, &btn_list_delegate::click_bt_index);
    const QModelIndex index = m_model->index(3, 2);
    const QVector<QRect> rects = delegate->buttonRects(optionFor(index), index);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, rects[1].center());
    QCOMPARE(clicks.count(), 1);
    // The arguments are button, row and column, with buttons counted from 0. The three values
    // differ, so swapped arguments would be noticed.
    QCOMPARE(clicks.first(), (QList<QVariant>{1, 3, 2}));
}

void TestTableParts::pagedModelReportsAbsoluteRow()
{
    auto *delegate = new btn_list_delegate(m_view);
    delegate->addColumnButtons(2, {{false, QStringLiteral("编辑"), QStringLiteral("编辑")},
                                   {false, QStringLiteral("删除"), QStringLiteral("删除")},
                                   {false, QStringLiteral("复制"), QStringLiteral("复制")}});
    const int currentPage = 2;
    const int pageSize = 20;
    // Translates the row within the page to the row in the whole list. Pages count from 0, so page
    // 2 with 20 rows a page starts at row 40.
    delegate->absoluteRow = [&](const QModelIndex &i) { return currentPage * pageSize + i.row(); };
    m_view->setItemDelegateForColumn(2, delegate);
    QSignalSpy clicks(delegate, &btn_list_delegate::click_bt_index);
    const QModelIndex index = m_model->index(3, 2);
    const QVector<QRect> rects = delegate->buttonRects(optionFor(index), index);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, rects[1].center());
    QCOMPARE(clicks.count(), 1);
    // Row 3 of the page is reported as 2 * 20 + 3 = 43, while button and column stay as they are.
    QCOMPARE(clicks.first(), (QList<QVariant>{1, 43, 2}));
}

void TestTableParts::clickBetweenButtonsSelectsRow()
{
    auto *delegate = new btn_list_delegate(m_view);
    delegate->addColumnButtons(2, QStringLiteral("编辑"), DelegateButton{false, QStringLiteral("删除"), QStringLiteral("删除")});
    m_view->setItemDelegateForColumn(2, delegate);
    QSignalSpy clicks(delegate, &btn_list_delegate::click_bt_index);
    const QModelIndex index = m_model->index(4, 2);
    const QVector<QRect> rects = delegate->buttonRects(optionFor(index), index);
    // Halfway between the last pixel of the first button and the first pixel of the second, so the
    // click touches neither.
    const QPoint gap((rects[0].right() + rects[1].left()) / 2, rects[0].center().y());
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, gap);
    QCOMPARE(clicks.count(), 0);
    // A press that hits no button is left to the view, which then selects the row as usual.
    QVERIFY(m_view->selectionModel()->isRowSelected(4, QModelIndex()));

    // A click on a button does not select its row.
    m_view->clearSelection();
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, rects[0].center());
    QCOMPARE(clicks.count(), 1);
    QVERIFY(!m_view->selectionModel()->isRowSelected(4, QModelIndex()));
}

void TestTableParts::toggledButtonKeepsWidthAndIsBlue()
{
    auto *delegate = new btn_list_delegate(m_view);
    // The two captions have four and two characters, so equal widths below show that the width
    // does not depend on which caption is displayed.
    delegate->addColumnButtons(2, QVector<DelegateButton>{{true, QStringLiteral("设为默认"), QStringLiteral("默认")}});
    m_view->setItemDelegateForColumn(2, delegate);
    // The switched state is read from Qt::UserRole + 1 of the button's own cell. Only row 1 gets
    // it, and row 0 stays plain for comparison.
    m_model->setData(m_model->index(1, 2), true, Qt::UserRole + 1);
    const QModelIndex plain = m_model->index(0, 2);
    const QModelIndex switched = m_model->index(1, 2);
    const QRect plainRect = delegate->buttonRects(optionFor(plain), plain).first();
    const QRect switchedRect = delegate->buttonRects(optionFor(switched), switched).first();
    QCOMPARE(plainRect.width(), switchedRect.width());

    const QImage image = grabView();
    // Three pixels in from the left edge is past the frame but still before the caption, so the
    // pixel shows the fill.
    const QPoint inside(switchedRect.left() + 3, switchedRect.center().y());
    // This blue is close to the #1c81db of the outline buttons, which is 28, 129, 219, but it is
    // not the same colour, and the comparison is exact.
    QCOMPARE(QColor(image.pixel(inside)), QColor(29, 129, 217));
    const QPoint insidePlain(plainRect.left() + 3, plainRect.center().y());
    QVERIFY(QColor(image.pixel(insidePlain)) != QColor(29, 129, 217));
}

void TestTableParts::editWordHitBoxIsCentredInTheCell()
{
    auto *delegate = new ButtonDelegate(m_view);
    delegate->column = 3;
    delegate->view = m_view;
    m_view->setItemDelegateForColumn(3, delegate);
    // The word is drawn only where column 1 has text, so clearing one name gives a row without it
    // while the others keep theirs.
    m_model->setData(m_model->index(2, 1), QString()); // row 2 draws nothing
    QSignalSpy clicks(delegate, &ButtonDelegate::clicked);

    const QRect cell = m_view->visualRect(m_model->index(0, 3));
    const QRect box = delegate->buttonRect(cell);
    const QRect hit = delegate->hitRect(cell);
    // The drawing box starts 40 pixels right of the hit box. In a cell 159 wide the hit box starts
    // at (159 - 100) / 2 = 29 and ends at 128, and the word starts at 69.
    QCOMPARE(box.left(), cell.left() + (cell.width() - 100) / 2 + 40);
    QCOMPARE(hit, QRect(cell.left() + (cell.width() - 100) / 2, cell.top() + (cell.height() - 25) / 2, 100, 25));

    // The word is drawn from the shifted box's left edge, inside the hit box.
    const QImage image = grabView();
    int blue = 0;
    for (int x = box.left(); x <= qMin(hit.right(), cell.right()); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const QColor c(image.pixel(x, y));
            // The limits are loose because smoothed letters have mixed edge colours. White and
            // grey do not pass, since their red is as strong as their blue.
            if (c.blue() > 150 && c.red() < 120)
                ++blue;
        }
    }
    QVERIFY(blue > 5);
    int blueRow2 = 0;
    const QRect cell2 = m_view->visualRect(m_model->index(2, 3));
    for (int x = cell2.left(); x <= cell2.right(); ++x) {
        for (int y = cell2.top(); y <= cell2.bottom(); ++y) {
            const QColor c(image.pixel(x, y));
            if (c.blue() > 150 && c.red() < 120)
                ++blueRow2;
        }
    }
    QCOMPARE(blueRow2, 0);

    // Left of the centred box, and right of it inside the cell, nothing reacts.
    QVERIFY(hit.right() + 5 < cell.right());
    // The check before this makes sure that the point 5 pixels right of the hit box is still in
    // the same cell. Otherwise that click could land elsewhere and prove nothing.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(hit.left() - 5, hit.center().y()));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(hit.right() + 5, hit.center().y()));
    QCOMPARE(clicks.count(), 0);
    // Inside the centred box, even left of the word, the click counts.
    QVERIFY(hit.left() + 5 < box.left());
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(hit.left() + 5, hit.center().y()));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.first().at(0).toModelIndex(), m_model->index(0, 3));
    // Besides sending the signal, the click still makes the cell current, so the view gets its
    // share of the event.
    QCOMPARE(m_view->currentIndex(), m_model->index(0, 3));

    // Row 2 shows no word, but its box still reacts.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(hit.left() + 5, cell2.center().y()));
    QCOMPARE(clicks.count(), 2);
}

void TestTableParts::checkboxDelegateClickAndDoubleClick()
{
    auto *delegate = new checkbox_delegate(m_view);
    delegate->addColumn(0, QStringLiteral("选择"));
    m_view->setItemDelegateForColumn(0, delegate);
    QSignalSpy clicks(delegate, &checkbox_delegate::clicked);
    const QPoint at = cellCentre(1, 0);

    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The state is kept under Qt::UserRole, not under the usual check-state role.
    QCOMPARE(m_model->index(1, 0).data(Qt::UserRole).toBool(), true);
    QCOMPARE(clicks.count(), 1);

    // A person's double click: press, release, double-click, release.
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // In a double click Qt delivers this event in place of the second press, so a delegate that
    // handled presses alone would miss one of the two toggles.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, m_view->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &dbl);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The press and the double-click each toggle: the state ends as it was.
    QCOMPARE(m_model->index(1, 0).data(Qt::UserRole).toBool(), true);
    // Starting from true, the press gives false and the double-click gives true again. Each sends
    // a signal, which with the first click makes three.
    QCOMPARE(clicks.count(), 3);

    // The picture follows the state.
    m_model->setData(m_model->index(2, 0), true, Qt::UserRole);
    // The value was written straight to the model, so isChecked() has to read it from there and
    // cannot rely on clicks it has seen.
    QVERIFY(delegate->isChecked(m_model->index(2, 0)));
}

void TestTableParts::checkboxDelegateSpace()
{
    auto *delegate = new checkbox_delegate(m_view);
    delegate->addColumn(0, QString());
    m_view->setItemDelegateForColumn(0, delegate);
    QSignalSpy clicks(delegate, &checkbox_delegate::clicked);
    m_view->setFocus();
    // A key has no position, so the view passes it to the delegate of the current cell, which must
    // be set first.
    m_view->setCurrentIndex(m_model->index(3, 0));
    QTest::keyClick(m_view->viewport(), Qt::Key_Space);
    QCOMPARE(m_model->index(3, 0).data(Qt::UserRole).toBool(), true);
    // Space changes the state without clicked(), so code that listens only to that signal does not
    // learn of it.
    QCOMPARE(clicks.count(), 0);
}

void TestTableParts::checkBoxDelegateLeftReleaseToggles()
{
    auto *delegate = new CheckBoxDelegate(m_view);
    // Tells the delegate which rows to show as checked. It reads the same role that a click
    // writes, so the picture and the stored state agree.
    delegate->rowChecked = [this](int row) { return m_model->index(row, 0).data(Qt::UserRole).toBool(); };
    m_view->setItemDelegateForColumn(0, delegate);
    QSignalSpy clicks(delegate, &CheckBoxDelegate::clicked);
    const QPoint at = cellCentre(2, 0);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(m_model->index(2, 0).data(Qt::UserRole).toBool(), true);
    QCOMPARE(clicks.count(), 1);
    QTest::mouseClick(m_view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // The right button changes neither the state nor the signal count.
    QCOMPARE(m_model->index(2, 0).data(Qt::UserRole).toBool(), true);
    QCOMPARE(clicks.count(), 1);
    // Space does not toggle: the model supplies no check-state role.
    m_view->setCurrentIndex(m_model->index(2, 0));
    QTest::keyClick(m_view->viewport(), Qt::Key_Space);
    QCOMPARE(m_model->index(2, 0).data(Qt::UserRole).toBool(), true);
    QCOMPARE(clicks.count(), 1);
}

void TestTableParts::checkBoxDelegateWithoutModelIsBlank()
{
    // Gives the cell a text that ordinary item painting would show, so a blank cell means the
    // delegate suppressed it.
    m_model->setData(m_model->index(0, 0), QStringLiteral("TEXT"));
    auto *delegate = new CheckBoxDelegate(m_view);
    m_view->setItemDelegateForColumn(0, delegate);
    // Clears the selection so that no highlight is mixed into the cell's background.
    m_view->clearSelection();
    const QImage image = grabView();
    const QRect cell = m_view->visualRect(m_model->index(0, 0));
    QSet<QRgb> colours;
    // Leaving out the outermost pixels keeps lines at the cell's edge from adding a second colour.
    for (int x = cell.left() + 1; x < cell.right(); ++x) {
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            colours.insert(image.pixel(x, y));
    }
    // A single colour means that only the background was painted. Without rowChecked the delegate
    // draws neither text nor box.
    QCOMPARE(colours.size(), 1);
}

NQP_TEST_MAIN(TestTableParts)
#include "tst_tableparts.moc"
