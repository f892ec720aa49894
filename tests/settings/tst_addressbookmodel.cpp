// The paged row model, the address model, the list view's header and
// status line, and the list page base, without a server.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/TabAndPopup.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookView.h"
#include "settings/addressbook/SetCommonBase.h"

namespace {

// A plain derived record that lets commonBase attach one to each row. The isDefault it inherits is
// what that test compares with the row's own mark.
struct TemplateRecord : AddressBookRowRecord
{};

// n rows with ids 100.., keys "k<i>", columns 0 (check) and 5 (buttons) delegated.
void fill(AddressBookModel &model, int n)
{
    // Six headers make six columns, but a row brings four cells: column 0 is the check and has no
    // cell, so cells[0] shows in column 1 and cells[3] in column 4. Adding rows also moves the
    // model to its last page, on which several expected page numbers rest. The callers refresh
    // before they read the shown rows.
    model.headers = QStringList{"", "a", "b", "c", "d", "op"};
    model.addDelegateColumn(0, true);
    model.addDelegateColumn(5, false);
    for (int i = 0; i < n; ++i)
        model.addRow(100 + i, QString(), {QStringLiteral("k%1").arg(i), i, QString(), false});
}

// Walks absolute rows across all pages, so the result does not depend on the page being shown.
QList<int> idsOf(AddressBookModel &model)
{
    QList<int> ids;
    for (int i = 0; i < model.totalRows(); ++i)
        ids << model.rowId(i);
    return ids;
}

// The tests address columns by their position in this list: mobile is 3, street_info 4, id_type 9,
// seq_id 12 and is_default 13. Moving a field here shifts every such index.
const char *kAddressSelect =
    "select is_select,addresser_name,compant,mobile,street_info,country_name, email, post_code, serial_code, "
    "id_type, id_number, remark,seq_id,is_default from book";

} // namespace

// Tests the address-book models first on their own and then inside their widgets. The row model
// tests follow one path: add rows, change page, check or order, refresh, then compare. Rows are
// named in two ways, by absolute row (rowItem, rowId) and by the shown row of the current page
// (index), and with 20 rows to a page the two differ from page 1 on. The address model reads from
// an in-memory SQLite table, which must be released before its connection is removed.
class TestAddressBookModel : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before every data row. It drops what an earlier row left in the shared
    // objects, such as the language set by addressColumns or the boxes that deleteChecked counts.
    void init()
    {
        GlobalData::instance()->resetForTest();
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
    }

    void paging_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<int>("shown");
        // An empty model still counts one page, so page 0 is valid at all times.
        QTest::newRow("empty") << 0 << 0 << 1 << 0;
        QTest::newRow("20 rows") << 20 << 0 << 1 << 20;
        QTest::newRow("21 rows, page 1") << 21 << 1 << 2 << 1;
        QTest::newRow("60 rows, page 2") << 60 << 2 << 3 << 20;
        // Filling 41 rows leaves the model on page 2, which holds row 40 alone. A refused page
        // number changes nothing, so one row is still shown; the same holds for -1 below.
        QTest::newRow("page past the end stays") << 41 << 5 << 3 << 1;
        QTest::newRow("negative page stays") << 41 << -1 << 3 << 1;
    }
    void paging()
    {
        QFETCH(int, rows);
        QFETCH(int, page);
        QFETCH(int, pageCount);
        QFETCH(int, shown);
        AddressBookModel model;
        // Attached before the rows are added, so the tester also follows the model's signals while
        // it fills and changes page.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(model, rows);
        model.refresh();
        model.setCurrentPage(page);
        model.refresh();
        QCOMPARE(model.pageCount(), pageCount);
        QCOMPARE(model.rowCount(), shown);
        // An empty page has no first row to read. For 21 rows on page 1 the first absolute row is
        // 1 * 20, so the cell must read "k20".
        if (shown > 0) {
            // The first shown row is the absolute row of the page.
            const int first = model.currentPage() * model.pageSize();
            QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("k%1").arg(first));
        }
    }

    void addRowShowsLastPage()
    {
        AddressBookModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Forty rows fill pages 0 and 1 exactly, so the next row has to open page 2. Going back to
        // page 0 first shows that addRow itself moves the page.
        fill(model, 40);
        model.setCurrentPage(0);
        model.refresh();
        model.addRow(999, "key", {"x"});
        model.refresh();
        QCOMPARE(model.totalRows(), 41);
        QCOMPARE(model.currentPage(), 2);
        QCOMPARE(model.rowCount(), 1);
    }

    void rolesAndDisplay()
    {
        AddressBookModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(model, 2);
        // cells[3] is the cell behind column 4; its bool is displayed as one of two template
        // names, checked below for false and for true.
        model.rowItem(1)->cells[3] = true;
        model.rowItem(1)->isDefault = true;
        model.refresh();
        QVERIFY(!model.data(model.index(0, 0)).isValid()); // delegate paints the check column
        QVERIFY(!model.data(model.index(0, 5)).isValid());
        QCOMPARE(model.data(model.index(0, 4)).toString(), QStringLiteral("内地模板"));
        QCOMPARE(model.data(model.index(1, 4)).toString(), QStringLiteral("境外件模板"));
        QCOMPARE(model.data(model.index(0, 0), CheckRole), QVariant(false));
        // A button column carries no check state and refuses one.
        QVERIFY(!model.data(model.index(0, 5), CheckRole).isValid());
        QVERIFY(!model.setData(model.index(0, 5), true, CheckRole));
        // Created after the refused setData, so the single signal it counts belongs to the
        // accepted check.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setData(model.index(0, 0), true, CheckRole));
        QCOMPARE(changed.count(), 1);
        // Gives row ids, not positions: row 0 of the filled model has id 100.
        QCOMPARE(model.checkedIds(), QList<int>{100});
        // The default mark belongs to the row and is read here through a column other than the
        // check column.
        QCOMPARE(model.data(model.index(1, 2), DefaultRole), QVariant(true));
        QCOMPARE(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
    }

    void deleteChecked_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("box");
        // An answer of -1 marks rows where no question is expected. With nothing checked the user
        // gets a notice, and no ids come back.
        QTest::newRow("empty model")
            << 0 << QList<int>{} << -1 << QList<int>{} << 0 << 0 << "请先勾选项";
        QTest::newRow("none checked")
            << 5 << QList<int>{} << -1 << QList<int>{} << 5 << 0 << "请先勾选项";
        // After a delete the model shows the page of the row before the first deleted one: row 19
        // here, and 19 / 20 gives page 0.
        QTest::newRow("rows 20 to 25 of 60")
            << 60 << QList<int>{20, 21, 22, 23, 24, 25} << 1
            << QList<int>{120, 121, 122, 123, 124, 125} << 54 << 0 << "是否确认删除选中的6条数据？";
        // No row comes before row 0, so the page is 0. The two ids returned lie on different
        // pages.
        QTest::newRow("row 0 first") << 30 << QList<int>{0, 29} << 1 << QList<int>{100, 129} << 28
                                     << 0 << "是否确认删除选中的2条数据？";
        // The first deleted row is 41, so row 40 decides: 40 / 20 gives page 2, which still exists
        // with 43 rows left.
        QTest::newRow("rows 41, 42: page of row 40")
            << 45 << QList<int>{41, 42} << 1 << QList<int>{141, 142} << 43 << 2
            << "是否确认删除选中的2条数据？";
        // Declining returns no ids and keeps the page too: 30 rows were left on page 1 by the
        // filling.
        QTest::newRow("declined") << 30 << QList<int>{3} << 0 << QList<int>{} << 30 << 1
                                  << "是否确认删除选中的1条数据？";
    }
    void deleteChecked()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, checked);
        QFETCH(int, answer);
        QFETCH(QList<int>, deleted);
        QFETCH(int, remaining);
        QFETCH(int, page);
        QFETCH(QString, box);
        AddressBookModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(model, rows);
        // Checks are set on the row items by absolute row, which reaches rows on pages that are
        // not shown.
        for (int row : checked)
            model.rowItem(row)->checked = true;
        model.refresh();
        // The answer must be queued before the call that opens the box. Rows marked -1 queue 0.
        DialogAnswers::queueMessageBox(answer < 0 ? 0 : answer);
        QCOMPARE(model.confirmDeleteChecked(), deleted);
        model.refresh();
        QCOMPARE(model.totalRows(), remaining);
        QCOMPARE(model.currentPage(), page);
        // Exactly one box in every case, either the notice or the question, and its text holds the
        // number of checked rows.
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().title, QStringLiteral("温馨提示"));
        QCOMPARE(DialogAnswers::shownBoxes().first().text, box);
        // The survivors keep their order and are numbered 0 .. n-1.
        const QList<int> ids = idsOf(model);
        QCOMPARE(ids.size(), remaining);
        // The ids were handed out in rising order, so a sorted list proves that the order was
        // kept.
        QVERIFY(std::is_sorted(ids.begin(), ids.end()));
        for (int id : deleted)
            QVERIFY(!ids.contains(id));
    }

    void sort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("ids");
        // Rows 0 and 2 share the key "b". Descending keeps them as 0, 2, and ascending gives the
        // exact reverse of the whole list, so there the equal rows come out as 2, 0.
        QTest::newRow("descending") << 1 << int(Qt::DescendingOrder) << QList<int>{0, 2, 1};
        QTest::newRow("ascending") << 1 << int(Qt::AscendingOrder) << QList<int>{1, 2, 0};
        // Column 0 holds the checks and has no cell to sort by.
        QTest::newRow("column 0 does nothing")
            << 0 << int(Qt::DescendingOrder) << QList<int>{0, 1, 2};
        QTest::newRow("column 12 does nothing")
            << 12 << int(Qt::DescendingOrder) << QList<int>{0, 1, 2};
        // Column 3 would need a third cell, but these rows have two. The sort must leave the order
        // alone and not read past the end.
        QTest::newRow("past the cells does nothing")
            << 3 << int(Qt::DescendingOrder) << QList<int>{0, 1, 2};
    }
    void sort()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, ids);
        AddressBookModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.headers = QStringList{"", "a", "b"};
        model.addRow(0, QString(), {"b", "x"});
        model.addRow(1, QString(), {"a", "y"});
        model.addRow(2, QString(), {"b", "z"});
        // Set on the item before sorting; the check is looked up by id afterwards, because the row
        // may have moved.
        model.rowItem(2)->checked = true;
        model.sort(column, Qt::SortOrder(order));
        model.refresh();
        QCOMPARE(idsOf(model), ids);
        // The check travels with its row.
        QCOMPARE(model.checkedIds(), QList<int>{2});
    }

    void addressModelMasksAndTranslates()
    {
        // A connection with its own name keeps this database apart from the default one and can be
        // removed at the end.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "maskdb");
        db.setDatabaseName(":memory:");
        QVERIFY(db.open());
        {
            // The braces end the query's life before the connection is closed and removed.
            QSqlQuery q(db);
            QVERIFY(q.exec(
                "create table book (is_select, addresser_name, compant, mobile, street_info, country_name, "
                "email, post_code, serial_code, id_type, id_number, remark, seq_id, is_default)"));
            QVERIFY(q.exec(
                "insert into book values (0,'张三','c','13812345678','广东省深圳市南山区科技园','CN','','','',"
                "'ID','1',' ',1,1)"));
            QVERIFY(q.exec(
                "insert into book values (1,'李四','c','12','abc','CN','','','','passport','','',2,0)"));
            QVERIFY(q.exec(
                "insert into book values (0,'王五','c','139','xyz','CN','','','','PASSPORT','','',3,0)"));
        }
        {
            // The model holds a query on the connection, so it gets a scope of its own that ends
            // before the removal below.
            AddressModel model;
            QAbstractItemModelTester tester(&model,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            model.setQuery(kAddressSelect, db);
            QCOMPARE(model.rowCount(), 3);
            // No rules: nothing masked.
            QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("13812345678"));
            // Masking applies when data is read, so the new rules show without running the query
            // again.
            model.setMaskFields({"phone", "address"});
            QCOMPARE(model.maskRules().size(), 4); // each name adds its two rules
            // The "phone" rule acts on the mobile column and keeps three digits in front and four
            // at the end.
            QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("138****5678"));
            // Eight characters of the street are kept. A shorter text such as "abc" stays whole
            // and still gets the four stars, so its length does not show.
            QCOMPARE(model.data(model.index(0, 4)).toString(),
                     QStringLiteral("广东省深圳市南山****"));
            QCOMPARE(model.data(model.index(1, 4)).toString(), QStringLiteral("abc****"));
            // Known id types are shown by their Chinese names. The match is case-sensitive:
            // "PASSPORT" is translated, while "passport" is shown as stored.
            QCOMPARE(model.data(model.index(0, 9)).toString(), QStringLiteral("身份证"));
            QCOMPARE(model.data(model.index(1, 9)).toString(), QStringLiteral("passport"));
            QCOMPARE(model.data(model.index(2, 9)).toString(), QStringLiteral("护照"));
            // The stored seq_id is 1, but its column displays nothing.
            QCOMPARE(model.data(model.index(0, 12)).toString(), QString());
            // The check picture alone shows in column 0, not the stored 0/1.
            QCOMPARE(model.data(model.index(1, 0)).toString(), QString());
            // record() gives the stored value even where data() hides it, so code that needs the
            // real flag can read it there.
            QCOMPARE(model.record(1).value("is_select").toInt(), 1);
            // The mark comes from the is_default field of the same row, whichever column is asked.
            QCOMPARE(model.data(model.index(0, 2), DefaultRole), QVariant(true));
            QCOMPARE(model.data(model.index(1, 2), DefaultRole), QVariant(false));
            // Turning masking off keeps the rules and gives back the full values at the next read.
            model.maskEnabled = false;
            QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("13812345678"));
            QCOMPARE(model.data(model.index(0, 4)).toString(),
                     QStringLiteral("广东省深圳市南山区科技园"));

            // A sort request is passed on as a signal with the field name. Of the four calls
            // below, column 1 alone may emit; columns 12, 13 and 0 are ignored.
            QList<QPair<QString, Qt::SortOrder>> sorted;
            connect(&model, &AddressModel::sortSignal, this,
                    [&sorted](const QString &field, Qt::SortOrder order) {
                        sorted.append({field, order});
                    });
            model.sort(1, Qt::DescendingOrder);
            model.sort(12, Qt::AscendingOrder);
            model.sort(13, Qt::AscendingOrder);
            model.sort(0, Qt::AscendingOrder);
            QCOMPARE(sorted.size(), 1);
            QCOMPARE(sorted.first().first, QStringLiteral("addresser_name"));
            QCOMPARE(sorted.first().second, Qt::DescendingOrder);
        }
        // The order matters: close, then drop the local handle, then remove. Qt warns that a
        // connection is still in use when a handle to it is alive at removal.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("maskdb");
    }

    void headerChecksAllWithoutSorting()
    {
        AddressBookView view;
        view.init({"", "a", "b", "c", "d"}, QString());
        view.setColumnDelegate(0, QString(), true);
        AddressBookModel *model = view.rowModel();
        // The keys run down from "99" to "55", so the starting order differs from an ascending
        // sort, which would bring "55" to the top. The 45 rows fill three pages.
        for (int i = 0; i < 45; ++i)
            model->addRow(i, QString(), {QStringLiteral("%1").arg(99 - i), "x", "y", false});
        // Adding rows left the last page current; the check must reach all pages from the first
        // one.
        model->setCurrentPage(0);
        view.refresh();
        view.resize(600, 500);
        view.show();
        // The section positions and the simulated clicks below need a window that is laid out and
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy status(view.header(), &AddressBookHeaderview::checkStatus);
        QTableView *table = view.table();
        table->setSortingEnabled(true);
        // The middle of the check section, in viewport coordinates. The same x is used again for
        // the pixel test.
        const int x0 =
            view.header()->sectionViewportPosition(0) + view.header()->sectionSize(0) / 2;
        QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x0, 5));
        // One click sends one signal, and it carries the new state.
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.first().first().toBool(), true);
        QVERIFY(view.header()->isChecked());
        // Every row on every page is checked, and nothing was sorted.
        QCOMPARE(model->checkedIds().size(), 45);
        QCOMPARE(model->rowItem(0)->cells.first().toString(), QStringLiteral("99"));
        // A press on another section sorts as a table view does.
        const int x1 =
            view.header()->sectionViewportPosition(1) + view.header()->sectionSize(1) / 2;
        QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x1, 5));
        // Still one: a click outside the check section must not count as a change of the check.
        QCOMPARE(status.count(), 1);
        QVERIFY(model->rowItem(0)->cells.first().toString() != QStringLiteral("99"));
        // Painting the header works for every section.
        QImage image(view.header()->size(), QImage::Format_ARGB32);
        // A white ground makes whatever the header draws stand out in the pixel test.
        image.fill(Qt::white);
        view.header()->render(&image);
        QVERIFY(image.pixel(x0, view.header()->height() / 2) != QColor(Qt::white).rgb());
        // A column number past the end is ignored, and column 0 keeps its width of 50.
        view.setColumnWidth(99, 10);
        QCOMPARE(view.table()->columnWidth(0), 50);
    }

    void addressColumns_data()
    {
        QTest::addColumn<int>("addressType");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("width12");
        // The width of column 12 is the value that differs between the two rows: 150 for a sender
        // with language 0, and 200 for a receiver with language 2.
        QTest::newRow("sender") << 0 << 0 << 150;
        QTest::newRow("receiver english") << 1 << 2 << 200;
    }
    void addressColumns()
    {
        QFETCH(int, addressType);
        QFETCH(int, language);
        QFETCH(int, width12);
        // Set before the view is built, so the language is in place whenever the view reads it.
        // The init function resets it for the next row.
        GlobalData::instance()->language = language;
        AddressBookView view;
        QStringList titles{""};
        // Together with the empty title of column 0 this makes 13 titles, for columns 0 to 12.
        // Column 13, is_default, gets none and is hidden.
        for (int i = 1; i < 13; ++i)
            titles << QStringLiteral("t%1").arg(i);
        view.setupAddressTable(titles);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "coldb");
        db.setDatabaseName(":memory:");
        QVERIFY(db.open());
        // No rows are inserted: the columns come from the query, which is enough for widths and
        // headers.
        QSqlQuery(db).exec(
            "create table book (is_select, addresser_name, compant, mobile, street_info, country_name, "
            "email, post_code, serial_code, id_type, id_number, remark, seq_id, is_default)");
        // The query comes before setAddressColumns, because the widths and the hiding apply to the
        // columns it provides.
        view.addressModel()->setQuery(kAddressSelect, db);
        view.setAddressColumns(addressType);
        QCOMPARE(view.table()->columnWidth(4), 500);
        QCOMPARE(view.table()->columnWidth(12), width12);
        QVERIFY(view.table()->isColumnHidden(13));
        // Shows the title given to setupAddressTable, not the field name, even though the query
        // was set after the titles.
        QCOMPARE(view.addressModel()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("t1"));
        // The view outlives this block, so its model has to let go of the query by hand before the
        // connection is removed.
        view.addressModel()->clear();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("coldb");
    }

    void statusLine_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("call"); // total, selected, default
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("selectedEnabled");
        // With nothing selected the number is black and the label disabled; from one selected row
        // on it turns blue and can be clicked.
        QTest::newRow("12 of which none") << 1 << QList<int>{12, 0, 0} << "共有:12  已选: "
                                          << "<font color='black'>0</font>" << false;
        QTest::newRow("3 selected") << 1 << QList<int>{5, 3, 0} << "共有:5  已选: "
                                    << "<font color='#1c81db'>3</font>" << true;
        // More selected than there are rows rejects the whole update: the total stays at 0 and
        // does not become 3.
        QTest::newRow("selected above total ignored")
            << 1 << QList<int>{3, 5, 0} << "共有:0  已选: "
            << "<font color='black'>0</font>" << false;
        // A negative total is rejected in the same way, here in mode 0, so the starting text
        // remains.
        QTest::newRow("negative ignored") << 0 << QList<int>{-1, 0, 1} << "共有:0  已选: "
                                          << "<font color='black'>0</font>" << false;
    }
    void statusLine()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, call);
        QFETCH(QString, count);
        QFETCH(QString, selected);
        QFETCH(bool, selectedEnabled);
        AddressBookStatus status(mode);
        status.slotUpdated(call.at(0), call.at(1), call.at(2) != 0);
        QCOMPARE(status.countLabel()->text(), count);
        QCOMPARE(status.selectedLabel()->text(), selected);
        QCOMPARE(status.selectedLabel()->isEnabled(), selectedEnabled);
        // The default label exists in mode 0. In mode 1 the accessor returns null, so callers must
        // check it before use.
        QCOMPARE(status.defaultLabel() != nullptr, mode == 0);
    }

    void senderStatusDefaultLink()
    {
        AddressBookStatus status(0);
        status.resize(400, 30);
        status.show();
        QVERIFY(QTest::qWaitForWindowExposed(&status));
        // Both spies are in place before the first click, so the count of 0 below really means
        // that nothing was sent.
        QSignalSpy jump(&status, &AddressBookStatus::jump2defaultPage);
        QSignalSpy checked(&status, &AddressBookStatus::sort2checked);
        // Without a default sender the label is shown greyed and does nothing.
        QVERIFY(status.defaultLabel()->isVisible());
        QCOMPARE(status.defaultLabel()->text(),
                 QStringLiteral("<font color='gray'>未设默认</font>"));
        QTest::mouseClick(status.defaultLabel(), Qt::LeftButton);
        QCOMPARE(jump.count(), 0);
        // The third argument says that a default exists; it changes the label's text and makes its
        // click send the jump.
        status.slotUpdated(4, 1, true);
        QCOMPARE(status.defaultLabel()->text(),
                 QStringLiteral("<font color='#1c81db'>默认页</font>"));
        QTest::mouseClick(status.defaultLabel(), Qt::LeftButton);
        QCOMPARE(jump.count(), 1);
        // One row is selected by now, so the label is enabled and its click asks for the checked
        // rows.
        QTest::mouseClick(status.selectedLabel(), Qt::LeftButton);
        QCOMPARE(checked.count(), 1);
    }

    void commonBase_data()
    {
        QTest::addColumn<int>("oldDefault");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("defaultRowId");
        // Row 3 is on page 0 and row 33 on page 1, since 33 / 20 is 1. The expected value is the
        // row's id, 100 + 33, not its position.
        QTest::newRow("moves across pages") << 3 << 33 << 133;
        // Choosing the present default again is no change, so defaultRowId stays at -1.
        QTest::newRow("already the default") << 33 << 33 << -1;
        // Row 99 does not exist among the 40 rows; the old default has to survive the call.
        QTest::newRow("missing row") << 3 << 99 << -1;
    }
    void commonBase()
    {
        QFETCH(int, oldDefault);
        QFETCH(int, row);
        QFETCH(int, defaultRowId);
        SetCommonBase page(nullptr);
        QCOMPARE(page.pager->totalPages(), 1u);
        QVERIFY(page.columnTitles().isEmpty());
        QCOMPARE(page.defaultRowId, -1);
        page.view->init({"", "a", "b"}, QString());
        auto *model = page.view->rowModel();
        for (int i = 0; i < 40; ++i)
            model->addRow(100 + i, QString(), {"x"}, new TemplateRecord, i == oldDefault);
        // The mark is held twice, on the row and on its record. The record's copy is set by hand
        // here, so that both agree before the change.
        model->rowItem(oldDefault)->record->isDefault = true;
        // Set beforehand to show that losing the default does not clear this flag.
        model->rowItem(oldDefault)->defaultChanged = true;
        page.setDefaultRow(row);
        QCOMPARE(page.defaultRowId, defaultRowId);
        // Counts the marks over all pages. Exactly one default must remain, whether the call moved
        // it or was ignored.
        int defaults = 0;
        for (int i = 0; i < model->totalRows(); ++i) {
            defaults += model->rowItem(i)->isDefault;
            QCOMPARE(model->rowItem(i)->record->isDefault, model->rowItem(i)->isDefault);
        }
        QCOMPARE(defaults, 1);
        QVERIFY(model->rowItem(oldDefault)->defaultChanged); // the old default keeps it
        // Skipped where nothing moved, because row 99 has no item to look at.
        if (defaultRowId > 0)
            QVERIFY(model->rowItem(row)->isDefault);

        // The 40 rows make pages 0 and 1, and adding them left page 1 current. A jump to -1 must
        // end there.
        page.slotJump2Page(-1);
        QCOMPARE(model->currentPage(), 1);
        page.slotJump2Page(0);
        QCOMPARE(model->currentPage(), 0);
        // Page 7 is past the end, so the model stays on page 0.
        page.slotJump2Page(7);
        QCOMPARE(model->currentPage(), 0);
    }
};

NQP_TEST_MAIN(TestAddressBookModel)
#include "tst_addressbookmodel.moc"
