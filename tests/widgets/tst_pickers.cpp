/*
 * Drives the sender and receiver picker dialogs with clicks, keys and pager signals against a
 * database that a PickerFixture provides anew for each test row. A test adds entries through the
 * fixture, builds the picker, and compares the model's rows, the widgets' state and the selection
 * flags read back from the database. Address type 0 means senders and 1 receivers throughout.
 * Where a dialog runs in exec(), a zero timer set beforehand does the clicking, because exec()
 * returns only when the dialog closes. The free function search() shares its name with a test
 * slot, so the tests call it as ::search.
 */
#include "TestSupport.h"
#include "support/PickerFixture.h"

#include "common/widgets/InputWidgets.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/TabAndPopup.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "widgets/pickers/SelectRecDialog.h"
#include "widgets/pickers/SelectSender.h"
#include "widgets/pickers/cb_delegate.h"
#include "widgets/pickers/receiver_table_model.h"

#include <QSignalSpy>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(std::function<void(PickerFixture &)>)

namespace {

// The names column of a picker's table: 0 in the sender picker, 2 in the
// receiver picker.
int nameColumn(const AddressPickerBase *picker)
{
    // The runtime type decides, so the helpers below can work with the base class pointer alone.
    return qobject_cast<const SelectRecDialog *>(picker) ? 2 : 0;
}

QStringList shownNames(const AddressPickerBase *picker)
{
    QStringList names;
    const int column = nameColumn(picker);
    // The model holds one page, so names on other pages are not in the list.
    for (int row = 0; row < picker->model()->rowCount(); ++row)
        names << picker->model()->index(row, column).data().toString();
    return names;
}

int rowOf(const AddressPickerBase *picker, const QString &name)
{
    // Gives -1 for a name that is not on the current page, which clickCheck() turns into a
    // failure.
    return shownNames(picker).indexOf(name);
}

void showPicker(QDialog &dialog)
{
    dialog.show();
    // Key and focus tests need the dialog to be the active window, and clicks need it laid out,
    // hence the wait below.
    QApplication::setActiveWindow(&dialog);
    // A failed QVERIFY in a helper marks the test as failed but returns only from the helper; the
    // calling test goes on.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

// Picks the field by its column ("" all) and types the keyword, then clicks
// the search button.
void search(AddressPickerBase *picker, const QString &field, const QString &keyword)
{
    // For a column the combo box does not offer, findData() gives -1 and no item is current. The
    // comparison that follows catches this for a named field.
    picker->fieldCombo()->setCurrentIndex(picker->fieldCombo()->findData(field));
    QCOMPARE(picker->fieldCombo()->currentData().toString(), field);
    picker->keywordEdit()->setText(keyword);
    QTest::mouseClick(picker->searchButton(), Qt::LeftButton);
}

// A left click in the middle of the row's check cell, as the clerk does it.
void clickCheck(SelectRecDialog *picker, int row)
{
    QVERIFY(row >= 0);
    XTableView *view = picker->tableView();
    // visualRect() is in viewport coordinates, so the click has to go to the viewport and not to
    // the view itself.
    const QRect cell = view->visualRect(picker->model()->index(row, 0));
    QVERIFY(cell.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// Press and release, then the double-click event, as the window system
// delivers them.
void doubleClick(XTableView *view, const QPoint &pos)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pos);
}

void clickCheckAll(SelectRecDialog *picker)
{
    QHeaderView *header = picker->tableView()->horizontalHeader();
    // The middle of the first header section, where the box for all rows sits. The position is
    // taken relative to the viewport, which receives the click.
    const int x = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

void clickPrevious(PageJumper *pager)
{
    for (QPushButton *button : pager->findChildren<QPushButton *>()) {
        // The button is found by its caption, so a new caption in the bar makes this helper fail
        // with the message below.
        if (button->text() == QLatin1String("<")) {
            button->setEnabled(true); // the request the bar sends even where it has no page
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL("no \"<\" button");
}

// The mode matters only for the receiver picker: 0 selects several, 1 a single one. The picker
// gets no parent widget, so the returned pointer is its only owner.
std::unique_ptr<AddressPickerBase> makePicker(int addressType, DatabaseOperator *db, int mode = 0)
{
    if (addressType == 0)
        return std::make_unique<SelectSender>(nullptr, db);
    return std::make_unique<SelectRecDialog>(mode, nullptr, db);
}

// Three enabled entries of the type for the search table, a disabled one and
// one of the other type that match nearly every keyword.
bool seedSearchRows(PickerFixture &f, int type)
{
    sAddressInfo a;
    a.addresser_name = QStringLiteral("张三");
    a.mobile = QStringLiteral("13900000001");
    a.phone = QStringLiteral("021-5555");
    a.address = QStringLiteral("上海市浦东新区世纪大道100号");
    a.compant = QStringLiteral("O'Brien Trading");
    a.id_number = QStringLiteral("310101199001011234");
    a.email = QStringLiteral("zhang@example.com");
    sAddressInfo b;
    b.addresser_name = QStringLiteral("李四");
    b.mobile = QStringLiteral("13900000002");
    b.address = QStringLiteral("北京市朝阳区建国路 8 号");
    // Pairs with "100 pcs cotton" of the third entry: a percent sign taken as a wildcard would
    // find both, as a plain character it finds only this one.
    b.remark = QStringLiteral("100% cotton");
    // Pairs with "LiXCo" of the third entry in the same way, for the underscore that stands for
    // any one character in a LIKE pattern.
    b.compant = QStringLiteral("Li_Co");
    sAddressInfo c;
    c.addresser_name = QStringLiteral("王五");
    c.mobile = QStringLiteral("13900000003");
    c.address = QStringLiteral("广州市天河区体育西路 1 号");
    c.remark = QStringLiteral("100 pcs cotton");
    c.compant = QStringLiteral("LiXCo");
    c.post_code = QStringLiteral("510000");
    c.serial_code = QStringLiteral("TAX777");
    c.country_name = QStringLiteral("HK");
    c.id_type = QStringLiteral("PASSPORT");
    // Shares every searchable value of 张三 apart from name and remark, and its name has the same
    // initials. If disabled entries were not left out, it would turn up in most searches for 张三.
    sAddressInfo hidden = a;
    hidden.addresser_name = QStringLiteral("张十");
    hidden.remark = QStringLiteral("100% Li_Co O'Brien");
    // The same bait among the entries of the other type, which shows that a search keeps to its
    // own type.
    sAddressInfo other = hidden;
    other.addresser_name = QStringLiteral("张九");
    if (f.addEntry(type, a) < 0 || f.addEntry(type, b) < 0 || f.addEntry(type, c) < 0)
        return false;
    // The id is needed to disable the entry, and it is checked first, so disable() is not called
    // with the result of a failed insert.
    const int hiddenId = f.addEntry(type, hidden);
    return hiddenId > 0 && f.disable(hiddenId) && f.addEntry(1 - type, other) > 0;
}

} // namespace

class TestPickers : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A new fixture for each row: ticks, disabled entries and even the renamed table of one
        // test cannot reach the next.
        m_f = std::make_unique<PickerFixture>();
        QVERIFY(m_f->isValid());
    }
    void cleanup() { m_f.reset(); }

    void firstPageAndPageCount_data();
    void firstPageAndPageCount();
    void search_data();
    void search();
    void returnSearchesAndPagingStaysInTheSearch_data();
    void returnSearchesAndPagingStaysInTheSearch();
    void pageThatDoesNotExistChangesNothing();
    void failedCountGivesOnePageAndNoneSelected();
    void clickSequences_data();
    void clickSequences();
    void refusedTicksTold();
    void doubleClickTicksAndAccepts_data();
    void doubleClickTicksAndAccepts();
    void checkAll_data();
    void checkAll();
    void otherEventsInTheCheckColumnChangeNothing();
    void ticksKeptAcrossOpenings();
    void confirmNeedsASelection();
    void senderConfirmAndGetters();
    void escapeDoesNotClose_data();
    void escapeDoesNotClose();
    void dragByTheTitleBar();
    void modelUnderTester();

private:
    std::unique_ptr<PickerFixture> m_f;
};

// A page holds 20 rows, so 21 entries need a second page and 41 a third. With no entries there is
// still one page, never zero.
void TestPickers::firstPageAndPageCount_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    for (int type : {0, 1}) {
        const char *kind = type ? "receivers" : "senders";
        QTest::addRow("%s 0", kind) << type << 0 << 0 << 1;
        QTest::addRow("%s 20", kind) << type << 20 << 20 << 1;
        QTest::addRow("%s 21", kind) << type << 21 << 20 << 2;
        QTest::addRow("%s 41", kind) << type << 41 << 20 << 3;
    }
}

void TestPickers::firstPageAndPageCount()
{
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(int, rows);
    QFETCH(int, pages);
    QVERIFY(m_f->addEntries(type, QStringLiteral("甲"), count));
    // Entries the picker never lists: the other type and disabled ones.
    QVERIFY(m_f->addEntries(1 - type, QStringLiteral("乙"), 25));
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_f->disable(m_f->addEntry(type, QStringLiteral("丙%1").arg(i))));

    // The constructor already loads the first page and the page count; the dialog is not shown in
    // this test.
    auto picker = makePicker(type, m_f->db());
    QCOMPARE(picker->model()->rowCount(), rows);
    // The receiver table has the sender's 9 columns plus four: the check column, the hidden row
    // id, and the certificate's type and number.
    QCOMPARE(picker->model()->columnCount(), type ? 13 : 9);
    QCOMPARE(int(picker->pager()->totalPages()), pages);
    for (const QString &name : shownNames(picker.get()))
        QVERIFY2(name.startsWith(QStringLiteral("甲")), qPrintable(name));
    if (rows)
        QCOMPARE(shownNames(picker.get()).first(), QStringLiteral("甲01"));

    // Captions in column order; the receiver picker's first two are the
    // check column and the hidden row id.
    const QStringList senderCaptions = {"寄件人", "公司",     "联系电话", "详细地址", "国家/地区",
                                        "邮箱",   "邮政编码", "备注",     "统编号"};
    const QStringList receiverCaptions = {
        "",     "",         "收件人", "公司",   "联系电话", "详细地址", "国家/地区",
        "邮箱", "邮政编码", "备注",   "统编号", "证件类型", "证件号码"};
    const QStringList &captions = type ? receiverCaptions : senderCaptions;
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(picker->model()->headerData(i, Qt::Horizontal).toString(), captions.at(i));
    // The address column, shifted by the receiver table's two extra columns in front.
    QCOMPARE(picker->tableView()->columnWidth(type ? 5 : 3), 500);
    if (type) {
        QVERIFY(picker->tableView()->isColumnHidden(1));
        QCOMPARE(picker->tableView()->columnWidth(0), 50);
    }
}

// Each row runs one keyword against the entries of seedSearchRows(), for both types. The last two
// rows use fields that only the receiver picker is tested with.
void TestPickers::search_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field"); // "" all fields
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("expected");

    const QStringList all = {"张三", "李四", "王五"};
    const QStringList zhang = {"张三"};
    const QStringList li = {"李四"};
    const QStringList wang = {"王五"};
    // clang-format off
    for (int type : {0, 1}) {
        const char *kind = type ? "receiver" : "sender";
        // "zs" are the initials of 张三. The disabled 张十 has the same ones and must stay out.
        QTest::addRow("%s: all fields find the name's pinyin", kind)   << type << ""               << "zs"           << zhang;
        // Upper case finds the same entry, so the pinyin is compared without regard to case.
        QTest::addRow("%s: the name field finds the pinyin too", kind) << type << "addresser_name" << "ZS"           << zhang;
        QTest::addRow("%s: the name field finds the name", kind)       << type << "addresser_name" << "李"           << li;
        QTest::addRow("%s: other fields ignore the pinyin", kind)      << type << "compant"        << "zs"           << QStringList();
        QTest::addRow("%s: all fields search phone", kind)             << type << ""               << "5555"         << zhang;
        // A search in all fields covers phone but not mobile. The mobile number is found only when
        // that field is picked, as the next row shows.
        QTest::addRow("%s: all fields do not search mobile", kind)     << type << ""               << "13900000002"  << QStringList();
        QTest::addRow("%s: the phone field is mobile", kind)           << type << "mobile"         << "13900000002"  << li;
        QTest::addRow("%s: all fields search id_number", kind)         << type << ""               << "199001011234" << zhang;
        // A keyword of blanks is empty once trimmed and must mean no filter, not a search for
        // blanks.
        QTest::addRow("%s: blanks only list everything", kind)         << type << ""               << "   "          << all;
        QTest::addRow("%s: blanks only in one field too", kind)        << type << "compant"        << " \t "         << all;
        // The quote must reach the database as part of the value and not end a string in the SQL
        // text.
        QTest::addRow("%s: a quote is a character", kind)              << type << ""               << "O'Brien"      << zhang;
        QTest::addRow("%s: percent is a character", kind)              << type << ""               << "100%"         << li;
        QTest::addRow("%s: underscore is a character", kind)           << type << "compant"        << "Li_Co"        << li;
        // The keyword is reduced to "建国路 8", which stands in the address "北京市朝阳区建国路 8 号". Without
        // that the extra blanks would match nothing.
        QTest::addRow("%s: inner blanks are simplified", kind)         << type << "street_info"    << "  建国路   8 " << li;
        QTest::addRow("%s: tax number", kind)                          << type << ""               << "TAX7"         << wang;
        QTest::addRow("%s: post code field", kind)                     << type << "post_code"      << "5100"         << wang;
        QTest::addRow("%s: country field", kind)                       << type << "country_name"   << "HK"           << wang;
        QTest::addRow("%s: remark field", kind)                        << type << "remark"         << "cotton"       << QStringList{"李四", "王五"};
    }
    // Lower-case "pass" finds PASSPORT, so this field too is searched without regard to case.
    QTest::newRow("receiver: certificate type field")   << 1 << "id_type"   << "pass" << wang;
    QTest::newRow("receiver: certificate number field") << 1 << "id_number" << "1234" << zhang;
    // clang-format on
}

void TestPickers::search()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, keyword);
    QFETCH(QStringList, expected);
    QVERIFY(seedSearchRows(*m_f, type));
    auto picker = makePicker(type, m_f->db());
    // Three of the five entries: the disabled one and the one of the other type are left out
    // before any search.
    QCOMPARE(picker->model()->rowCount(), 3);

    ::search(picker.get(), field, keyword);
    QStringList names = shownNames(picker.get());
    // Both lists are sorted because this test is about which entries are found, not about their
    // order.
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
    // Also expected in the rows that find nothing.
    QCOMPARE(picker->pager()->totalPages(), 1u);
    QCOMPARE(picker->pageIndex(), 0);
    // The stored text in the file is what it was.
    QCOMPARE(m_f->db()->addressPickCount(type, {}), 3);
}

void TestPickers::returnSearchesAndPagingStaysInTheSearch_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("sender") << 0;
    QTest::newRow("receiver") << 1;
}

// 30 and 25 entries give 55 and so three pages; the keyword leaves 25 and so two. The page count
// alone therefore tells whether the search is in force.
void TestPickers::returnSearchesAndPagingStaysInTheSearch()
{
    QFETCH(int, type);
    QVERIFY(m_f->addEntries(type, QStringLiteral("甲"), 30));
    QVERIFY(m_f->addEntries(type, QStringLiteral("PZ_"), 25));
    auto picker = makePicker(type, m_f->db());
    showPicker(*picker);
    QCOMPARE(picker->pager()->totalPages(), 3u);

    picker->keywordEdit()->setFocus();
    // Focus may arrive only after some events, so the check is repeated until it holds or times
    // out.
    QTRY_VERIFY(picker->keywordEdit()->hasFocus());
    // Typed in lower case although the stored names begin with "PZ_".
    QTest::keyClicks(picker->keywordEdit(), QStringLiteral("pz_"));
    QTest::keyClick(picker->keywordEdit(), Qt::Key_Return);
    QCOMPARE(picker->pager()->totalPages(), 2u);
    QCOMPARE(picker->model()->rowCount(), 20);

    // The signal is emitted directly, as if the bar had been clicked. Page numbers start at 0, so
    // 1 is the second page.
    emit picker->pager()->pageIndexClicked(1);
    QCOMPARE(picker->pageIndex(), 1);
    QStringList expected;
    // The second page of the search holds its remaining five entries. If paging dropped the
    // keyword, 20 rows of the whole list would appear instead.
    for (int i = 21; i <= 25; ++i)
        expected << QStringLiteral("PZ_%1").arg(i);
    QCOMPARE(shownNames(picker.get()), expected);

    // A new search starts again at the first page.
    QTest::keyClick(picker->keywordEdit(), Qt::Key_Enter);
    // Enter on the keypad is a different key from Return and has to search as well.
    QCOMPARE(picker->pageIndex(), 0);
    QCOMPARE(shownNames(picker.get()).first(), QStringLiteral("PZ_01"));
    // The bar keeps a page number of its own, which must go back together with the picker's.
    QCOMPARE(picker->pager()->currentPage(), 0u);

    // Clearing the keyword lists everything again.
    picker->keywordEdit()->clear();
    QTest::keyClick(picker->keywordEdit(), Qt::Key_Return);
    QCOMPARE(picker->pager()->totalPages(), 3u);
    emit picker->pager()->pageIndexClicked(2);
    // Two full pages come before the third: 55 - 40 = 15.
    QCOMPARE(picker->model()->rowCount(), 15);
}

void TestPickers::pageThatDoesNotExistChangesNothing()
{
    QVERIFY(m_f->addEntries(1, QStringLiteral("甲"), 30));
    SelectRecDialog picker(0, nullptr, m_f->db());
    // Kept to show that a refused request leaves the rows as they are, not only the page number.
    const QStringList first = shownNames(&picker);
    clickPrevious(picker.pager());
    QCOMPARE(picker.pageIndex(), 0);
    QCOMPARE(shownNames(&picker), first);
    // 30 entries fill pages 0 and 1, so 2 is the first page past the end.
    emit picker.pager()->pageIndexClicked(2);
    QCOMPARE(picker.pageIndex(), 0);
    QCOMPARE(shownNames(&picker), first);
    // The last page and a check on it: the page reloaded is still the last.
    emit picker.pager()->pageIndexClicked(1);
    QCOMPARE(picker.model()->rowCount(), 10);
    showPicker(picker);
    clickCheck(&picker, 3);
    QCOMPARE(picker.pageIndex(), 1);
    // Row 3 of the second page is the 24th entry: 20 before the page, three above it. Had the
    // click fallen back to the first page, 甲04 would be ticked.
    QCOMPARE(m_f->selectedNames(), QStringList{"甲24"});
}

// Renaming the table makes each query on it fail. The failure has to end in the same display as an
// empty list: no rows, one page, zero selected.
void TestPickers::failedCountGivesOnePageAndNoneSelected()
{
    QVERIFY(m_f->addEntries(1, QStringLiteral("甲"), 30));
    QVERIFY(
        m_f->db()->exec(QStringLiteral("alter table user_address rename to user_address_gone")));
    SelectRecDialog receivers(0, nullptr, m_f->db());
    QCOMPARE(receivers.model()->rowCount(), 0);
    QCOMPARE(receivers.pager()->totalPages(), 1u);
    QCOMPARE(receivers.countLabel()->text(), QStringLiteral("总共选择了 0 个联系人"));
    // Both pickers are built only after the renaming, so neither has rows from a load that worked.
    SelectSender senders(nullptr, m_f->db());
    QCOMPARE(senders.pager()->totalPages(), 1u);
    ::search(&senders, QString(), QStringLiteral("甲"));
    QCOMPARE(senders.model()->rowCount(), 0);
    QCOMPARE(senders.pager()->totalPages(), 1u);
}

// The clicks column is a sequence in which a repeated name unticks it again. In single mode a
// click on another row moves the tick there.
void TestPickers::clickSequences_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("multi: one") << 0 << QStringList{"甲02"} << QStringList{"甲02"};
    QTest::newRow("multi: two") << 0 << QStringList{"甲02", "甲05"} << QStringList{"甲02", "甲05"};
    QTest::newRow("multi: twice is none") << 0 << QStringList{"甲02", "甲02"} << QStringList{};
    // The fourth click takes back the second, and the ticks around it stay.
    QTest::newRow("multi: three, one undone")
        << 0 << QStringList{"甲01", "甲03", "甲05", "甲03"} << QStringList{"甲01", "甲05"};
    QTest::newRow("single: one") << 1 << QStringList{"甲02"} << QStringList{"甲02"};
    QTest::newRow("single: A then B leaves B")
        << 1 << QStringList{"甲02", "甲05"} << QStringList{"甲05"};
    QTest::newRow("single: A twice is none") << 1 << QStringList{"甲02", "甲02"} << QStringList{};
    QTest::newRow("single: A, B, A")
        << 1 << QStringList{"甲02", "甲05", "甲02"} << QStringList{"甲02"};
}

void TestPickers::clickSequences()
{
    QFETCH(int, mode);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, selected);
    QVERIFY(m_f->addEntries(1, QStringLiteral("甲"), 6));
    // Together with the six entries before them these make 26, more than one page, so the receiver
    // added next lands on the second page.
    QVERIFY(m_f->addEntries(1, QStringLiteral("丁"), 20));
    QVERIFY(m_f->addEntries(0, QStringLiteral("寄"), 2));
    // A receiver ticked earlier, on the second page: multi-select keeps it,
    // single-select unticks it with the first click.
    const int far = m_f->addEntry(1, QStringLiteral("乙"));
    QVERIFY(m_f->db()->setReceiverSelected(far, true, false));
    // The earlier tick counts in the expected list only where several may be selected.
    if (mode == 0)
        selected << QStringLiteral("乙");
    // The appended 乙 sorts before 甲, so the list must be sorted to match the order in which
    // selectedNames() returns the names.
    selected.sort();
    SelectRecDialog picker(mode, nullptr, m_f->db());
    showPicker(picker);
    for (const QString &name : qAsConst(clicks)) {
        // The row is looked up by name for each click, so the test does not depend on rows keeping
        // their place after a click.
        clickCheck(&picker, rowOf(&picker, name));
        // The page shows what the file holds.
        QCOMPARE(picker.model()->isSelected(rowOf(&picker, name)),
                 m_f->selectedNames().contains(name));
    }
    QCOMPARE(m_f->selectedNames(), selected);
    // The label counts ticks on every page: in multi mode it includes 乙, which is not on the page
    // shown.
    QCOMPARE(picker.countLabel()->text(),
             QStringLiteral("总共选择了 %1 个联系人").arg(selected.size()));
    for (int row = 0; row < picker.model()->rowCount(); ++row) {
        const QString name = picker.model()->index(row, 2).data().toString();
        // The check column carries its state under Qt::UserRole. It is compared for all rows, so a
        // tick left drawn in single mode would show.
        QCOMPARE(picker.model()->index(row, 0).data(Qt::UserRole).toBool(),
                 selected.contains(name));
    }
    // Senders never change.
    for (const QString &flag : m_f->allFlags()) {
        if (flag.startsWith(QStringLiteral("寄")))
            QVERIFY2(flag.endsWith(QLatin1String("=0")), qPrintable(flag));
    }
}

// A tick and the header's box the read-only file refuses: each is told with
// why, and the picker shows the ticks the file holds.
void TestPickers::refusedTicksTold()
{
    QVERIFY(m_f->addEntries(1, QStringLiteral("甲"), 3));
    SelectRecDialog picker(0, nullptr, m_f->db());
    showPicker(picker);
    // One tick is saved while writing still works, so that the refused clicks below have a state
    // to return to.
    clickCheck(&picker, rowOf(&picker, QStringLiteral("甲02")));
    QCOMPARE(m_f->selectedNames(), QStringList{"甲02"});
    QSqlQuery readOnly(m_f->db()->userDatabase());
    // query_only is a setting of the connection and not of the file, so it is set through
    // userDatabase(), the picker's own database.
    QVERIFY(readOnly.exec(QStringLiteral("PRAGMA query_only = 1")));
    const QString told = QStringLiteral("勾选没有保存，列表显示的是保存的勾选。\n")
                         + DatabaseOperator::readOnlyText();
    // Reads the ticks the model shows, not those in the database, since the display is what a
    // refused write could leave wrong.
    const auto drawn = [&] {
        QStringList ticked;
        for (const QString name : {"甲01", "甲02", "甲03"})
            if (picker.model()->isSelected(rowOf(&picker, name)))
                ticked << name;
        return ticked;
    };
    // 甲01 is not ticked and 甲02 is, so the first click is a refused tick and the second a refused
    // untick. Both must end with 甲02 alone.
    for (const QString name : {"甲01", "甲02"}) {
        // The list of shown texts keeps growing, so its length before the click marks where this
        // click's message starts.
        const int before = DialogAnswers::shownTexts().size();
        // The answer has to be queued before the click, because the message box opens while the
        // click is handled.
        DialogAnswers::queueMessageBox(0);
        clickCheck(&picker, rowOf(&picker, name));
        QCOMPARE(DialogAnswers::shownTexts().mid(before), QStringList{told});
        QCOMPARE(drawn(), QStringList{"甲02"});
    }
    DialogAnswers::queueMessageBox(0);
    clickCheckAll(&picker);
    // The whole list is compared here: one message for each refused action and no more.
    QCOMPARE(DialogAnswers::shownTexts(), (QStringList{told, told, told}));
    QCOMPARE(drawn(), QStringList{"甲02"});
    // The header's box is checked by the click itself and has to be taken back when the write is
    // refused.
    QVERIFY(!static_cast<OrderHeaderView *>(picker.tableView()->horizontalHeader())->isChecked());
    QVERIFY(readOnly.exec(QStringLiteral("PRAGMA query_only = 0")));
    // The queued answers and the texts are static and would otherwise carry over into later tests.
    DialogAnswers::clear();
    QCOMPARE(m_f->selectedNames(), QStringList{"甲02"});
}

void TestPickers::doubleClickTicksAndAccepts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("multi joins the earlier ticks") << 0 << QStringList{"甲01", "甲04"};
    QTest::newRow("single replaces them") << 1 << QStringList{"甲04"};
}

void TestPickers::doubleClickTicksAndAccepts()
{
    QFETCH(int, mode);
    QFETCH(QStringList, selected);
    QVERIFY(m_f->addEntries(1, QStringLiteral("甲"), 6));
    SelectRecDialog picker(mode, nullptr, m_f->db());
    showPicker(picker);
    // This tick comes first, so that the double-click shows whether it joins an existing selection
    // or replaces it.
    clickCheck(&picker, rowOf(&picker, QStringLiteral("甲01")));
    // Column 3 is an ordinary cell, so the tick comes from the double-click and not from the check
    // column.
    const QRect cell =
        picker.tableView()->visualRect(picker.model()->index(rowOf(&picker, "甲04"), 3));
    doubleClick(picker.tableView(), cell.center());
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    // The double-clicked row must end up ticked although two events reach it; a plain toggle on
    // each would cancel out.
    QCOMPARE(m_f->selectedNames(), selected);
}

void TestPickers::checkAll_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("selected");
    // 20, 25 and 3 enabled receivers make 48, more than two pages, so the box reaches beyond the
    // page shown.
    QTest::newRow("every enabled receiver on every page") << 0 << "" << 48;
    // Only the 25 names with a real underscore. As a wildcard it would also match the three names
    // with "配X" and give 28.
    QTest::newRow("exactly the search's receivers") << 0 << "配_" << 25;
    QTest::newRow("single mode ignores it") << 1 << "" << 0;
}

void TestPickers::checkAll()
{
    QFETCH(int, mode);
    QFETCH(QString, keyword);
    QFETCH(int, selected);
    QVERIFY(m_f->addEntries(1, QStringLiteral("甲"), 20));
    QVERIFY(m_f->addEntries(1, QStringLiteral("配_"), 25));
    QVERIFY(m_f->addEntries(1, QStringLiteral("配X"), 3)); // "_" must not match any character
    for (int i = 0; i < 2; ++i)
        QVERIFY(m_f->disable(m_f->addEntry(1, QStringLiteral("配_停%1").arg(i))));
    // Senders whose names match the keyword, so only the type keeps them out of the selection.
    QVERIFY(m_f->addEntries(0, QStringLiteral("配_寄"), 3));
    SelectRecDialog picker(mode, nullptr, m_f->db());
    showPicker(picker);
    if (!keyword.isEmpty())
        ::search(&picker, QString(), keyword);

    clickCheckAll(&picker);
    // Compared with the flags in the database, since most of the ticked rows are not on the page
    // shown.
    QCOMPARE(m_f->selectedNames().size(), selected);
    // With an empty keyword this holds for every name, so it tests something only in the row with
    // a search.
    for (const QString &name : m_f->selectedNames())
        QVERIFY2(name.startsWith(keyword), qPrintable(name));
    QCOMPARE(picker.countLabel()->text(), SelectRecDialog::countText(selected));
    if (selected) {
        QVERIFY(picker.model()->isSelected(0));
        // Unchecking takes back the same set.
        clickCheckAll(&picker);
        QCOMPARE(m_f->selectedNames(), QStringList{});
        QCOMPARE(picker.countLabel()->text(), QStringLiteral("总共选择了 0 个联系人"));
    }
    // Senders and disabled rows are left alone.
    for (const QString &flag : m_f->allFlags()) {
        if (flag.contains(QStringLiteral("寄")) || flag.contains(QStringLiteral("停"))
            || (!keyword.isEmpty() && flag.startsWith(QStringLiteral("配X"))))
            QVERIFY2(flag.endsWith(QLatin1String("=0")), qPrintable(flag));
    }
}

void TestPickers::otherEventsInTheCheckColumnChangeNothing()
{
    QVERIFY(m_f->addEntries(1, QStringLiteral("甲"), 3));
    SelectRecDialog picker(0, nullptr, m_f->db());
    showPicker(picker);
    // The spy shows whether the delegate took an event for a click, and selectedNames() whether
    // anything was written; both must stay empty.
    QSignalSpy clicked(picker.checkDelegate(), &cb_delegate::clicked);
    XTableView *view = picker.tableView();
    const QRect cell = view->visualRect(picker.model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, cell.center());
    // The check cell is made current first, because the key goes to the current cell. The space
    // bar is the usual key for toggling a check box in a Qt item view.
    view->setCurrentIndex(picker.model()->index(1, 0));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(m_f->selectedNames(), QStringList{});
    // Other cells: a click selects the row and ticks nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(picker.model()->index(1, 4)).center());
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(m_f->selectedNames(), QStringList{});
    // No editor anywhere.
    doubleClick(view, view->visualRect(picker.model()->index(2, 4)).center());
    // A text editor opened by the double-click would be a QLineEdit inside the viewport.
    QVERIFY(view->viewport()->findChildren<QLineEdit *>().isEmpty());
    QCOMPARE(m_f->selectedNames(), QStringList{"甲03"}); // the double-click's own tick
    QVERIFY(!(picker.model()->flags(picker.model()->index(0, 2)) & Qt::ItemIsEditable));
}

void TestPickers::ticksKeptAcrossOpenings()
{
    QVERIFY(m_f->addEntries(1, QStringLiteral("甲"), 25));
    {
        SelectRecDialog picker(0, nullptr, m_f->db());
        QCOMPARE(picker.countLabel()->text(), QStringLiteral("总共选择了 0 个联系人"));
        showPicker(picker);
        // Row 2 of the first page is 甲03. Row 1 of the second page, ticked below, is 甲22.
        clickCheck(&picker, 2);
        emit picker.pager()->pageIndexClicked(1);
        clickCheck(&picker, 1);
        QCOMPARE(picker.countLabel()->text(), QStringLiteral("总共选择了 2 个联系人"));
        QTest::mouseClick(picker.backButton(), Qt::LeftButton);
        // The dialog is left by the back button and still keeps both ticks: they are stored with
        // each click, not on confirming.
        QCOMPARE(picker.result(), int(QDialog::Rejected));
    }
    QCOMPARE(m_f->selectedNames(), (QStringList{"甲03", "甲22"}));
    SelectRecDialog again(0, nullptr, m_f->db());
    QCOMPARE(again.countLabel()->text(), QStringLiteral("总共选择了 2 个联系人"));
    // The new picker reads the ticks from the database; the first one was destroyed at the end of
    // the block.
    QVERIFY(again.model()->index(2, 0).data(Qt::UserRole).toBool());
    QVERIFY(!again.model()->index(1, 0).data(Qt::UserRole).toBool());
    // Accepted at once.
    QTimer::singleShot(0, &again,
                       [&again] { QTest::mouseClick(again.confirmButton(), Qt::LeftButton); });
    // The timer fires inside this call's event loop. The two ticks from the first opening are
    // enough to confirm without another click.
    QCOMPARE(again.exec(), int(QDialog::Accepted));
}

void TestPickers::confirmNeedsASelection()
{
    QVERIFY(m_f->addEntries(1, QStringLiteral("甲"), 3));
    SelectRecDialog picker(0, nullptr, m_f->db());
    bool stayed = false;
    QString tip;
    // The results are stored and checked after exec(), because a failed check in here would leave
    // only the lambda, and the dialog would stay open.
    QTimer::singleShot(0, &picker, [&] {
        QTest::mouseClick(picker.confirmButton(), Qt::LeftButton);
        stayed = picker.isVisible();
        // Read straight after the click, while the tooltip is still the one it raised.
        tip = QToolTip::text();
        // With one receiver ticked the same button now closes the dialog, which also ends exec().
        clickCheck(&picker, 0);
        QTest::mouseClick(picker.confirmButton(), Qt::LeftButton);
    });
    QCOMPARE(picker.exec(), int(QDialog::Accepted));
    QVERIFY(stayed);
    QCOMPARE(tip, QStringLiteral("请选择一列。"));
    QCOMPARE(m_f->selectedNames(), QStringList{"甲01"});
}

void TestPickers::senderConfirmAndGetters()
{
    sAddressInfo info;
    // Each field has a text of its own, so a getter that reads the wrong column returns a visibly
    // wrong value.
    info.addresser_name = QStringLiteral("陈七");
    info.compant = QStringLiteral("七号公司");
    info.mobile = QStringLiteral("13700000007");
    info.address = QStringLiteral("香港九龙弥敦道7号");
    info.country_name = QStringLiteral("香港");
    info.email = QStringLiteral("chen@example.com");
    info.post_code = QStringLiteral("999077");
    info.remark = QStringLiteral("不取");
    info.serial_code = QStringLiteral("TX-7");
    QVERIFY(m_f->addEntries(0, QStringLiteral("甲"), 2));
    QVERIFY(m_f->addEntry(0, info) > 0);
    SelectSender picker(nullptr, m_f->db());
    // Rows are loaded at this point, but none may count as chosen until the user picks one.
    QVERIFY(!picker.hasSelection());
    QCOMPARE(picker.selectedName(), QString());
    bool stayed = false;
    QString tip;
    QTimer::singleShot(0, &picker, [&] {
        QTest::mouseClick(picker.confirmButton(), Qt::LeftButton);
        stayed = picker.isVisible();
        tip = QToolTip::text();
        // 陈七 was added after the two 甲 entries and therefore stands in row 2. Any cell selects the
        // whole row; the company cell is used here.
        QTest::mouseClick(picker.tableView()->viewport(), Qt::LeftButton, {},
                          picker.tableView()->visualRect(picker.model()->index(2, 1)).center());
        QTest::mouseClick(picker.confirmButton(), Qt::LeftButton);
    });
    QCOMPARE(picker.exec(), int(QDialog::Accepted));
    QVERIFY(stayed);
    QCOMPARE(tip, QStringLiteral("请选择一行！"));
    QCOMPARE(picker.selectedName(), info.addresser_name);
    QCOMPARE(picker.selectedCompany(), info.compant);
    // The phone getter gives the mobile number; the separate phone field is left empty in this
    // entry.
    QCOMPARE(picker.selectedPhone(), info.mobile);
    QCOMPARE(picker.selectedAddress(), info.address);
    QCOMPARE(picker.selectedCountry(), info.country_name);
    QCOMPARE(picker.selectedEmail(), info.email);
    QCOMPARE(picker.selectedPostCode(), info.post_code);
    QCOMPARE(picker.selectedTaxNumber(), info.serial_code);
    // The sender picker writes nothing.
    for (const QString &flag : m_f->allFlags())
        QVERIFY(flag.endsWith(QLatin1String("=0")));
}

void TestPickers::escapeDoesNotClose_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("sender") << 0;
    QTest::newRow("receiver") << 1;
}

void TestPickers::escapeDoesNotClose()
{
    QFETCH(int, type);
    QVERIFY(m_f->addEntries(type, QStringLiteral("甲"), 2));
    auto picker = makePicker(type, m_f->db());
    bool stayed = false;
    QTimer::singleShot(0, picker.get(), [&] {
        // QDialog rejects on Escape by default, and a key that a child does not handle goes on to
        // its parent. The key is therefore sent to the edit, to the table and to the dialog
        // itself.
        QTest::keyClick(picker->keywordEdit(), Qt::Key_Escape);
        QTest::keyClick(picker->tableView(), Qt::Key_Escape);
        QTest::keyClick(picker.get(), Qt::Key_Escape);
        // Closing by Escape would also give Rejected, so only this flag tells it from the back
        // button.
        stayed = picker->isVisible();
        // Ends exec(), which would otherwise keep running now that Escape does nothing.
        QTest::mouseClick(picker->backButton(), Qt::LeftButton);
    });
    QCOMPARE(picker->exec(), int(QDialog::Rejected));
    QVERIFY(stayed);
}

void TestPickers::dragByTheTitleBar()
{
    SelectRecDialog picker(0, nullptr, m_f->db());
    // Without a window frame there is no system title bar, so the dialog has to do the dragging
    // itself.
    QVERIFY(picker.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(picker.size(), QSize(773, 670));
    showPicker(picker);
    picker.move(100, 100);
    const QPoint start = picker.pos();
    QWidget *bar = picker.titleBar();
    const QPoint press(200, 20);
    // Builds the events by hand to control the held buttons. A move event names no button that
    // changed, only the ones held. The global position is worked out at each call and so follows
    // the dialog as it moves.
    const auto send = [&](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, bar->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    send(QEvent::MouseMove, press + QPoint(30, 40), Qt::LeftButton);
    // The dialog moves by exactly the distance between press and move.
    QCOMPARE(picker.pos(), start + QPoint(30, 40));
    send(QEvent::MouseButtonRelease, press + QPoint(30, 40), Qt::NoButton);
    // Once released, moving the mouse moves nothing; a press outside the
    // title bar starts no drag.
    send(QEvent::MouseMove, press + QPoint(90, 90), Qt::LeftButton);
    // The move above still reports the left button as held, so the dialog must rely on the release
    // it has seen and not on the button state of the event.
    QCOMPARE(picker.pos(), start + QPoint(30, 40));
    // The area around the keyword field takes the press, and the move then goes to the title bar,
    // which has seen no new press.
    QWidget *search = picker.keywordEdit()->parentWidget();
    QMouseEvent pressOutside(QEvent::MouseButtonPress, QPoint(700, 10),
                             search->mapToGlobal(QPoint(700, 10)), Qt::LeftButton, Qt::LeftButton,
                             Qt::NoModifier);
    QApplication::sendEvent(search, &pressOutside);
    send(QEvent::MouseMove, press, Qt::LeftButton);
    QCOMPARE(picker.pos(), start + QPoint(30, 40));
}

void TestPickers::modelUnderTester()
{
    QVERIFY(m_f->addEntries(1, QStringLiteral("甲"), 45));
    QVERIFY(m_f->addEntries(1, QStringLiteral("配_"), 5));
    SelectRecDialog picker(0, nullptr, m_f->db());
    // The tester listens to the model's signals and checks its consistency at every change, so the
    // steps below matter as much as their own comparisons.
    QAbstractItemModelTester tester(picker.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(picker.model()->index(0, 5).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // 50 receivers make three pages. Going to the last one and then searching changes the row
    // count from 20 to 10 and then to 5.
    emit picker.pager()->pageIndexClicked(2);
    ::search(&picker, QStringLiteral("addresser_name"), QStringLiteral("配_"));
    QCOMPARE(picker.model()->rowCount(), 5);
    // The slots are called directly, since the dialog is not shown and has no cells to click.
    picker.slot_checkBoxClicked(picker.model()->index(0, 0));
    QVERIFY(picker.model()->index(0, 0).data(Qt::UserRole).toBool());
    // toBool() would also accept a number or a text, so the stored type is checked as well.
    QCOMPARE(picker.model()->index(0, 0).data(Qt::UserRole).type(), QVariant::Bool);
    picker.slot_headerCheckStatusClicked(true);
    // The check cell is neither editable nor checkable for the view: ticks go through the delegate
    // and the picker's slots.
    QCOMPARE(picker.model()->flags(picker.model()->index(0, 0)),
             Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    ::search(&picker, QString(), QStringLiteral("nothing like this"));
    QCOMPARE(picker.model()->rowCount(), 0);
    // An invalid index has to give no flags, also when the model has no rows.
    QCOMPARE(picker.model()->flags(QModelIndex()), Qt::NoItemFlags);
}

// The pickers are widgets, and the moc output for the class above is included after this line
// because the class is declared in a .cpp file.
NQP_TEST_MAIN(TestPickers)
#include "tst_pickers.moc"
