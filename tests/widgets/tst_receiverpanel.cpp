/*
 * Exercises receiver_widget on a new database per test and checks that the places holding its list
 * stay in step: table rows, receiverKeys, deleteLinks, the tab title, the multiSelect signal and
 * the ticks in the address book. A typed entry goes through the checks and then moves from the
 * fields into the list. A pick travels through the database instead: the panel ticks what it has
 * listed, the picker changes the ticks, and the panel reads them back. Picker runners, timers and
 * box answers have to be in place before the click that opens a dialog, because that click blocks
 * until it closes.
 */
#include "support/ReceiverTestSupport.h"

#include "common/GlobalData.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "database/OrderRecord.h"
#include "widgets/pickers/SelectRecDialog.h"
#include "widgets/receiver/receiver_widget.h"

#include <QTimer>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

// The mainland receiver panel on a temporary encrypted user file: typing,
// the list and its links, the checks, recognition through the paste box, the
// picker flows and the order records.
class TestReceiverPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void typedReceiverIsListed();
    void duplicateIsRefused();
    void entryChecks_data();
    void entryChecks();
    void phoneRefusesLetters();
    void deleteLinkRemovesItsRow();
    void quotesAndPercentSignsAreBound();
    void checkInputListsTheTypedReceiverFirst();
    void multiSelectRebuildsTheList();
    void multiSelectWithThePicker();
    void multiSelectCancelledKeepsTheList();
    void multiSelectSinglePickFillsTheEntry();
    void singleSelectInEditMode();
    void highSpeedRailTakesOneReceiver();
    void pasteBoxRecognises();
    void saveOrderWritesRegions_data();
    void saveOrderWritesRegions();
    void saveOrderRowAndTemplate();

private:
    // Needed by tests that look at focus or visibility. A failed wait ends this helper but not the
    // calling test.
    void show(receiver_widget &panel);
    // Enters a receiver through key events, so input filters apply as they do for a user. A test
    // that needs a value exactly as given uses setText() instead.
    void type(receiver_widget &panel, const QString &name, const QString &phone,
              const QString &address, const QString &company = QString());
    // Gives the four text columns of a row: name, company, phone and address. The delete link in
    // the fifth is a widget and has no text to compare.
    QStringList rowTexts(receiver_widget &panel, int row);
    // Null while no window of the application is active, so show() has to come first.
    QWidget *focused() const { return QApplication::focusWidget(); }

    // City data shared by all tests of the run.
    std::unique_ptr<TestAppDir> m_cityApp;
    // Created anew for each test, so receivers and ticks do not carry over. It must outlive the
    // panels that use its database.
    std::unique_ptr<ReceiverDb> m_db;
};

void TestReceiverPanel::initTestCase()
{
    m_cityApp.reset(new TestAppDir);
    QVERIFY(loadShippedCityData(*m_cityApp));
}

void TestReceiverPanel::cleanupTestCase()
{
    m_cityApp.reset();
}

void TestReceiverPanel::init()
{
    resetPanelSession();
    m_db.reset(new ReceiverDb);
    QVERIFY(m_db->isOpen());
    // Registered before a test builds its panel, and only once the database has proved to be open.
    ReceiverAbstractWidget::setDefaultDatabase(m_db->db.get());
}

void TestReceiverPanel::cleanup()
{
    // The runner refers to locals of the finished test and the base class to the database inside
    // m_db, so both are detached before that object is destroyed.
    ReceiverAbstractWidget::setPickerRunner({});
    ReceiverAbstractWidget::setDefaultDatabase(nullptr);
    m_db.reset();
}

void TestReceiverPanel::show(receiver_widget &panel)
{
    panel.show();
    QApplication::setActiveWindow(&panel);
    QVERIFY(QTest::qWaitForWindowActive(&panel));
}

void TestReceiverPanel::type(receiver_widget &panel, const QString &name, const QString &phone,
                             const QString &address, const QString &company)
{
    // Typing inserts into what is already there, so the fields are emptied first. This matters
    // after a refused entry, whose texts stay in place.
    panel.nameEdit->clear();
    panel.phoneEdit->clear();
    panel.companyEdit->clear();
    panel.addressEdit->clear();
    typeText(panel.nameEdit->lineEdit(), name);
    typeText(panel.phoneEdit->lineEdit(), phone);
    typeText(panel.companyEdit->lineEdit(), company);
    typeText(panel.addressEdit, address);
}

QStringList TestReceiverPanel::rowTexts(receiver_widget &panel, int row)
{
    QStringList texts;
    for (int column = 0; column < 4; ++column) {
        QTableWidgetItem *item = panel.receiverTable->item(row, column);
        // A missing item is turned into a visible text, so a comparison fails with a readable
        // difference instead of a null access.
        texts << (item ? item->text() : QStringLiteral("<none>"));
    }
    return texts;
}

void TestReceiverPanel::typedReceiverIsListed()
{
    receiver_widget panel(0);
    show(panel);
    // The signal carries the number of listed receivers, not the change.
    QSignalSpy counts(&panel, &receiver_widget::multiSelect);
    type(panel, QStringLiteral("张三"), QStringLiteral("13812345678"),
         QStringLiteral("广东省深圳市南山区科苑路15号"), QStringLiteral("凌途科技"));
    QTest::mouseClick(panel.addButton, Qt::LeftButton);

    QCOMPARE(panel.receiverTable->rowCount(), 1);
    QCOMPARE(rowTexts(panel, 0), QStringList({QStringLiteral("张三"), QStringLiteral("凌途科技"),
                                              QStringLiteral("13812345678"),
                                              QStringLiteral("广东省深圳市南山区科苑路15号")}));
    // The key is made of name, phone and address. The company is left out, which is what the
    // duplicate test relies on.
    QCOMPARE(panel.receiverKeys.keys(), QStringList({ReceiverRules::receiverKey(
                                            QStringLiteral("张三"), QStringLiteral("13812345678"),
                                            QStringLiteral("广东省深圳市南山区科苑路15号"))}));
    QCOMPARE(panel.deleteLinks.size(), 1);
    // The link sits in the cell as a widget, and the same pointer is kept in deleteLinks. The two
    // must agree, or a click would work on the wrong entry.
    QCOMPARE(panel.receiverTable->cellWidget(0, 4), panel.deleteLinks.first());
    QCOMPARE(panel.tabWidget->tabText(1), QStringLiteral("已添加收件人 (1 人)"));
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.first().first().toInt(), 1);
    // Adding moves the receiver: once the row exists, the fields are empty and ready for the next
    // one.
    QVERIFY(panel.nameEdit->text().isEmpty());
    QVERIFY(panel.addressEdit->toPlainText().isEmpty());
    QVERIFY(panel.phoneEdit->text().isEmpty());
}

void TestReceiverPanel::duplicateIsRefused()
{
    receiver_widget panel(0);
    show(panel);
    type(panel, QStringLiteral("张三"), QStringLiteral("13812345678"),
         QStringLiteral("广东省深圳市南山区科苑路15号"), QStringLiteral("甲公司"));
    QTest::mouseClick(panel.addButton, Qt::LeftButton);
    // Another company makes no other receiver; outer blanks do not either.
    type(panel, QStringLiteral("张三"), QStringLiteral("13812345678"),
         QStringLiteral("广东省深圳市南山区科苑路15号 "), QStringLiteral("乙公司"));
    // Queued right before the second click, which is the one that must open the box; the first add
    // has to go through without any.
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(panel.addButton, Qt::LeftButton);

    QCOMPARE(panel.receiverTable->rowCount(), 1);
    const auto boxes = DialogAnswers::shownBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QStringLiteral("提示"));
    // The typed address ended in a blank, but the message shows it without one, so the text was
    // trimmed before it was compared and reported.
    QCOMPARE(boxes.first().text,
             QStringLiteral("张三 13812345678 广东省深圳市南山区科苑路15号\n收件人已添加！"));
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("张三")); // the entry stays as typed
}

void TestReceiverPanel::entryChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("address");
    // In this table a failing row names the field that gets the focus, and a passing one leaves it
    // empty. The message is filled only for the all-digits rule; the other failures move the focus
    // without a box.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // The phone "138" is enough in all these rows, so the check asks for a phone but not for a
    // length.
    QTest::newRow("name of blanks")
        << QStringLiteral("   ") << QStringLiteral("138") << QStringLiteral("广东省深圳市南山区")
        << QString() << QStringLiteral("name");
    QTest::newRow("no phone") << QStringLiteral("张三") << QString()
                              << QStringLiteral("广东省深圳市南山区") << QString()
                              << QStringLiteral("phone");
    // The lower limit is eight characters: 广东省深圳市南 has seven and fails, and the row with 广东省深圳市南山
    // has eight and passes.
    QTest::newRow("7 characters") << QStringLiteral("张三") << QStringLiteral("138")
                                  << QStringLiteral("广东省深圳市南") << QString()
                                  << QStringLiteral("address");
    // Long enough if blanks counted, so the failure shows that they are removed before the length
    // is taken.
    QTest::newRow("8 blanks are empty")
        << QStringLiteral("张三") << QStringLiteral("138") << QStringLiteral("        ")
        << QString() << QStringLiteral("address");
    QTest::newRow("8 characters") << QStringLiteral("张三") << QStringLiteral("138")
                                  << QStringLiteral("广东省深圳市南山") << QString() << QString();
    QTest::newRow("nine digits") << QStringLiteral("张三") << QStringLiteral("138")
                                 << QStringLiteral("123456789")
                                 << QStringLiteral("地址不能全为数字") << QStringLiteral("address");
    // A leading minus does not rescue an address of digits; it is still treated as a number.
    QTest::newRow("minus and eight digits")
        << QStringLiteral("张三") << QStringLiteral("138") << QStringLiteral("-12345678")
        << QStringLiteral("地址不能全为数字") << QStringLiteral("address");
    // Exactly eight characters, and the single letter is enough to get past the digits rule.
    QTest::newRow("seven digits and a letter")
        << QStringLiteral("张三") << QStringLiteral("138") << QStringLiteral("1234567A")
        << QString() << QString();
}

void TestReceiverPanel::entryChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, address);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    receiver_widget panel(0);
    show(panel);
    // Set directly instead of typed, so the checks see the value unfiltered and no key event moves
    // the focus.
    panel.nameEdit->setText(name);
    panel.phoneEdit->setText(phone);
    panel.addressEdit->setPlainText(address);
    // A neutral starting point: a passing row expects the focus to stay here.
    panel.pickButton->setFocus();
    if (!message.isEmpty())
        DialogAnswers::queueMessageBox(0);

    // Only the focus column decides here, because the silent failures have no message to go by.
    QCOMPARE(panel.validateEntry(), focus.isEmpty());
    const auto boxes = DialogAnswers::shownBoxes();
    QCOMPARE(boxes.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(boxes.first().text, message);
    QWidget *expected = focus == QLatin1String("name")    ? panel.nameEdit->lineEdit()
                        : focus == QLatin1String("phone") ? panel.phoneEdit->lineEdit()
                        : focus == QLatin1String("address")
                            ? static_cast<QWidget *>(panel.addressEdit)
                            : static_cast<QWidget *>(panel.pickButton);
    QCOMPARE(focused(), expected);
}

void TestReceiverPanel::phoneRefusesLetters()
{
    receiver_widget panel(0);
    show(panel);
    // The three letters are dropped as they are typed, while plus, blank, minus, slash and digits
    // stay. Refusing the whole text would leave the field empty.
    typeText(panel.phoneEdit->lineEdit(), QStringLiteral("+86 138-abc/1234"));
    QCOMPARE(panel.phoneEdit->text(), QStringLiteral("+86 138-/1234"));
    panel.phoneEdit->clear();
    // 35 digits are typed and 30 are kept, the field's maximum.
    typeText(panel.phoneEdit->lineEdit(), QString(35, QLatin1Char('1')));
    QCOMPARE(panel.phoneEdit->text().size(), 30);
}

void TestReceiverPanel::deleteLinkRemovesItsRow()
{
    // Both receivers are in the address book and ticked, with the same name, phone and address as
    // the entries typed below. That is how deleting a listed row can find the stored one to
    // untick.
    const int first = m_db->addReceiver({QStringLiteral("张三"), QStringLiteral("13812345678"),
                                         QStringLiteral("广东省深圳市南山区科苑路15号")});
    const int second = m_db->addReceiver({QStringLiteral("李四"), QStringLiteral("13912345678"),
                                          QStringLiteral("上海市浦东新区世纪大道100号")});
    QVERIFY(first > 0 && second > 0);
    QVERIFY(m_db->setSelected({first, second}));

    receiver_widget panel(0);
    show(panel);
    type(panel, QStringLiteral("张三"), QStringLiteral("13812345678"),
         QStringLiteral("广东省深圳市南山区科苑路15号"));
    QTest::mouseClick(panel.addButton, Qt::LeftButton);
    type(panel, QStringLiteral("李四"), QStringLiteral("13912345678"),
         QStringLiteral("上海市浦东新区世纪大道100号"));
    QTest::mouseClick(panel.addButton, Qt::LeftButton);
    QCOMPARE(panel.receiverTable->rowCount(), 2);
    // The links are on the second tab and have to be visible before they can be clicked.
    panel.tabWidget->setCurrentIndex(1);

    // Attached after the two adds, so the single signal expected later belongs to the deletion.
    QSignalSpy counts(&panel, &receiver_widget::multiSelect);
    // Follows the link without keeping it alive and turns null when it is destroyed, which makes
    // the moment of deletion visible.
    QPointer<LabButton> link = panel.deleteLinks.first();
    QVERIFY(link->isVisible());
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());

    // Row, key and link leave together; the link itself once its click is over.
    QCOMPARE(panel.receiverTable->rowCount(), 1);
    QCOMPARE(rowTexts(panel, 0).first(), QStringLiteral("李四"));
    QCOMPARE(panel.deleteLinks.size(), 1);
    QVERIFY(panel.deleteLinks.first() != link.data());
    QCOMPARE(panel.receiverKeys.size(), 1);
    QVERIFY(panel.receiverKeys.contains(
        ReceiverRules::receiverKey(QStringLiteral("李四"), QStringLiteral("13912345678"),
                                   QStringLiteral("上海市浦东新区世纪大道100号"))));
    QCOMPARE(panel.tabWidget->tabText(1), QStringLiteral("已添加收件人 (1 人)"));
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.first().first().toInt(), 1);
    // Deleting the first row unticks that receiver alone; the other keeps its tick.
    QCOMPARE(m_db->selectedIds(), QList<int>({second}));
    // The link outlives its own click and goes right after it.
    QVERIFY(!link.isNull());
    QVERIFY(!link->isVisible());
    // No event loop takes over in the middle of a test, so the postponed deletions are delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(link.isNull());

    // The remaining link still works.
    QTest::mouseClick(panel.deleteLinks.first(), Qt::LeftButton, {},
                      panel.deleteLinks.first()->rect().center());
    // This link was created for row 1 and now stands in row 0. A row number remembered from its
    // creation would be wrong, so the click has to find the row's present place.
    QCOMPARE(panel.receiverTable->rowCount(), 0);
    QVERIFY(panel.receiverKeys.isEmpty());
    QVERIFY(m_db->selectedIds().isEmpty());
}

void TestReceiverPanel::quotesAndPercentSignsAreBound()
{
    // A quote or "%" in the listed texts reaches the statements as a value:
    // marking before the picker and deleting a row touch exactly that
    // receiver.
    const int quoted = m_db->addReceiver({QStringLiteral("O'Brien"), QStringLiteral("13800000001"),
                                          QStringLiteral("广东省深圳市南山区'科苑路'15号")});
    const int percent = m_db->addReceiver({QStringLiteral("100%"), QStringLiteral("13800000002"),
                                           QStringLiteral("广东省深圳市南山区科苑路%号")});
    // The trap for pattern matching. Read as a LIKE pattern, "100%" also fits the name "1000" and
    // 科苑路%号 fits 科苑路1号, and the phones are equal. Only a plain comparison keeps this receiver
    // apart from the one before it.
    const int other = m_db->addReceiver({QStringLiteral("1000"), QStringLiteral("13800000002"),
                                         QStringLiteral("广东省深圳市南山区科苑路1号")});
    QVERIFY(quoted > 0 && percent > 0 && other > 0);
    receiver_widget panel(0);
    type(panel, QStringLiteral("O'Brien"), QStringLiteral("13800000001"),
         QStringLiteral("广东省深圳市南山区'科苑路'15号"));
    // The panel is not shown in this test, so the slot is called directly instead of clicking the
    // button.
    panel.slot_add_receiver();
    type(panel, QStringLiteral("100%"), QStringLiteral("13800000002"),
         QStringLiteral("广东省深圳市南山区科苑路%号"));
    panel.slot_add_receiver();
    QCOMPARE(panel.receiverTable->rowCount(), 2);

    QList<int> ticked;
    // Takes its copy of the ticks while the picker would be open, since they are cleared again
    // after the flow ends. Returning 0 cancels, so the list stays as it is for the deletions
    // below.
    ReceiverAbstractWidget::setPickerRunner([&](int, QWidget *) {
        ticked = m_db->selectedIds();
        return 0;
    });
    panel.slot_receiver_select();
    QCOMPARE(ticked, QList<int>({quoted, percent}));

    // The cancelled pick has removed the ticks. All three are set again, so an untick that reaches
    // too far would show up.
    QVERIFY(m_db->setSelected({quoted, percent, other}));
    // Links are in row order, so index 1 is "100%". Taking the later one first leaves index 0
    // valid for the next step.
    emit panel.deleteLinks.at(1)->clicked();
    QCOMPARE(m_db->selectedIds(), QList<int>({quoted, other}));
    emit panel.deleteLinks.at(0)->clicked();
    QCOMPARE(m_db->selectedIds(), QList<int>({other}));
}

void TestReceiverPanel::checkInputListsTheTypedReceiverFirst()
{
    receiver_widget panel(0);
    show(panel);
    // An empty entry is acceptable only when something is listed already. With neither, the check
    // fails at the first field.
    QVERIFY(!panel.checkInput()); // nothing typed, nothing listed
    QCOMPARE(focused(), panel.nameEdit->lineEdit());

    type(panel, QStringLiteral("张三"), QStringLiteral("13812345678"),
         QStringLiteral("广东省深圳市南山区科苑路15号"));
    // A complete entry need not be added by hand: the check lists it and then passes.
    QVERIFY(panel.checkInput());
    QCOMPARE(panel.receiverTable->rowCount(), 1);

    QVERIFY(panel.checkInput()); // rows listed, entry empty: nothing added
    QCOMPARE(panel.receiverTable->rowCount(), 1);

    // A single filled field makes the entry count as started. It is then checked like any other
    // and stops at the missing phone, although a listed receiver alone would have been enough.
    panel.nameEdit->setText(QStringLiteral("李四"));
    QVERIFY(!panel.checkInput());
    QCOMPARE(focused(), panel.phoneEdit->lineEdit());
    QCOMPARE(panel.receiverTable->rowCount(), 1);
}

void TestReceiverPanel::multiSelectRebuildsTheList()
{
    const int a = m_db->addReceiver({QStringLiteral("王五"), QStringLiteral("13700000001"),
                                     QStringLiteral("北京市朝阳区建国路88号")});
    // The address has three characters, below the minimum of eight, so this receiver passes the
    // picker but not the entry check.
    const int b = m_db->addReceiver(
        {QStringLiteral("赵六"), QStringLiteral("13700000002"), QStringLiteral("短地址")});
    const int c = m_db->addReceiver({QStringLiteral("孙七"), QStringLiteral("13700000003"),
                                     QStringLiteral("江苏省南京市鼓楼区中山路1号")});
    const int d = m_db->addReceiver({QStringLiteral("周八"), QStringLiteral("13700000004"),
                                     QStringLiteral("四川省成都市武侯区天府大道")});
    // Has the same texts as the receiver before it. Marking by name, phone and address alone would
    // tick this row too.
    const int sender = m_db->addSender({QStringLiteral("周八"), QStringLiteral("13700000004"),
                                        QStringLiteral("四川省成都市武侯区天府大道")});
    QVERIFY(a > 0 && b > 0 && c > 0 && d > 0 && sender > 0);

    receiver_widget panel(0);
    show(panel);
    // Listed: one typed by hand (no address-book row) and one the book holds.
    type(panel, QStringLiteral("吴九"), QStringLiteral("13600000009"),
         QStringLiteral("湖北省武汉市洪山区珞喻路1037号"));
    QTest::mouseClick(panel.addButton, Qt::LeftButton);
    type(panel, QStringLiteral("周八"), QStringLiteral("13700000004"),
         QStringLiteral("四川省成都市武侯区天府大道"));
    QTest::mouseClick(panel.addButton, Qt::LeftButton);
    // Start of the trace: 吴九 and 周八 are listed. Unticking 周八 leaves one row, 王五 makes it two
    // again, and 赵六 stops the adding.
    QCOMPARE(panel.receiverTable->rowCount(), 2);

    int runs = 0;
    QList<int> tickedOnOpen;
    ReceiverAbstractWidget::setPickerRunner([&](int pickerMode, QWidget *) {
        ++runs;
        // On failure QCOMPARE executes a plain return, which does not compile in a lambda
        // returning int. The inner lambda returns nothing and takes that return; the failure is
        // still recorded and the runner goes on.
        [&] { QCOMPARE(pickerMode, 0); }();
        tickedOnOpen = m_db->selectedIds();
        // The clerk unticks 周八 and ticks A, B and C.
        [&] { QVERIFY(m_db->db->exec(QStringLiteral("update user_address set is_select = 0"))); }();
        // The ticks are cleared first, so the selection is exactly these three and 周八 is no longer
        // part of it.
        m_db->setSelected({a, b, c});
        return 1;
    });
    // The two earlier adds are not counted. The rebuild may emit more than once, so the last value
    // is the one that has to match the list.
    QSignalSpy counts(&panel, &receiver_widget::multiSelect);
    QTest::mouseClick(panel.pickButton, Qt::LeftButton);

    QCOMPARE(runs, 1);
    QCOMPARE(tickedOnOpen, QList<int>({d})); // the book's listed receiver only, not the sender
    // The hand-typed receiver stays; A is listed; B fails (short address) and
    // stays in the entry with the focus on its address; C is not listed.
    QCOMPARE(panel.receiverTable->rowCount(), 2);
    QCOMPARE(rowTexts(panel, 0).first(), QStringLiteral("吴九"));
    QCOMPARE(rowTexts(panel, 1).first(), QStringLiteral("王五"));
    // The rebuild drops the row of 周八, so its key and link have to go as well.
    QCOMPARE(panel.receiverKeys.size(), 2);
    QCOMPARE(panel.deleteLinks.size(), 2);
    // 孙七 would pass the check on its own. That it is not listed shows that adding ends at the
    // first failure, which leaves the failed entry in the fields to be corrected.
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("赵六"));
    QCOMPARE(panel.addressEdit->toPlainText(), QStringLiteral("短地址"));
    QCOMPARE(focused(), static_cast<QWidget *>(panel.addressEdit));
    QCOMPARE(panel.tabWidget->tabText(1), QStringLiteral("已添加收件人 (2 人)"));
    QVERIFY(!counts.isEmpty());
    QCOMPARE(counts.last().first().toInt(), 2);
    // A multi-select leaves no ticks behind, not even for the receiver that was not reached. The
    // next opening starts from the list alone.
    QVERIFY(m_db->selectedIds().isEmpty());
}

void TestReceiverPanel::multiSelectWithThePicker()
{
    const int a = m_db->addReceiver({QStringLiteral("王五"), QStringLiteral("13700000001"),
                                     QStringLiteral("北京市朝阳区建国路88号")});
    // Too short for the entry check, so adding has to stop here, just as with the stubbed picker.
    const int b = m_db->addReceiver(
        {QStringLiteral("赵六"), QStringLiteral("13700000002"), QStringLiteral("短地址")});
    const int c = m_db->addReceiver({QStringLiteral("孙七"), QStringLiteral("13700000003"),
                                     QStringLiteral("江苏省南京市鼓楼区中山路1号")});
    const int d = m_db->addReceiver({QStringLiteral("周八"), QStringLiteral("13700000004"),
                                     QStringLiteral("四川省成都市武侯区天府大道")});
    QVERIFY(a > 0 && b > 0 && c > 0 && d > 0);

    receiver_widget panel(0);
    show(panel);
    type(panel, QStringLiteral("吴九"), QStringLiteral("13600000009"),
         QStringLiteral("湖北省武汉市洪山区珞喻路1037号"));
    QTest::mouseClick(panel.addButton, Qt::LeftButton);
    type(panel, QStringLiteral("周八"), QStringLiteral("13700000004"),
         QStringLiteral("四川省成都市武侯区天府大道"));
    QTest::mouseClick(panel.addButton, Qt::LeftButton);

    // The clerk works in the open picker: 周八 is ticked already; they untick
    // it, tick 王五, 赵六 and 孙七 and confirm.
    bool sawPicker = false;
    // Filled in while the dialog is open and compared after it has closed. A failing check inside
    // the timer function would return before the confirm click and leave the modal picker open.
    int pickerMode = -1;
    bool listedTicked = false;
    QString countBefore;
    // Has to be scheduled before the click: the click waits for the picker, and the timer runs in
    // the picker's event loop.
    QTimer::singleShot(0, &panel, [&] {
        SelectRecDialog *picker = openReceiverPicker();
        if (!picker)
            return;
        sawPicker = true;
        pickerMode = picker->mode();
        // Read before the first click changes anything. 吴九 has no row in the book, so one tick is
        // expected although two receivers are listed.
        listedTicked = pickerRowTicked(picker, pickerRowOf(picker, QStringLiteral("周八")));
        countBefore = picker->countLabel()->text();
        clickPickerCheck(picker, pickerRowOf(picker, QStringLiteral("周八")));
        for (const QString &name :
             {QStringLiteral("王五"), QStringLiteral("赵六"), QStringLiteral("孙七")})
            clickPickerCheck(picker, pickerRowOf(picker, name));
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    });
    // Returns once the timer function has confirmed the dialog; the list is rebuilt by then.
    QTest::mouseClick(panel.pickButton, Qt::LeftButton);

    QVERIFY(sawPicker);
    QCOMPARE(pickerMode, 0);
    QVERIFY(listedTicked);
    QCOMPARE(countBefore, SelectRecDialog::countText(1));
    QCOMPARE(panel.receiverTable->rowCount(), 2);
    QCOMPARE(rowTexts(panel, 0).first(), QStringLiteral("吴九"));
    QCOMPARE(rowTexts(panel, 1).first(), QStringLiteral("王五"));
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("赵六"));
    // The picker has just closed: the focus is where the panel's window gets it back.
    QCOMPARE(panel.focusWidget(), static_cast<QWidget *>(panel.addressEdit));
    QCOMPARE(panel.tabWidget->tabText(1), QStringLiteral("已添加收件人 (2 人)"));
    // As in the stubbed run, the panel clears the ticks that the dialog left in the database.
    QVERIFY(m_db->selectedIds().isEmpty());
}

void TestReceiverPanel::multiSelectCancelledKeepsTheList()
{
    // The same receiver is stored and listed, so opening the picker ticks it.
    const int a = m_db->addReceiver({QStringLiteral("王五"), QStringLiteral("13700000001"),
                                     QStringLiteral("北京市朝阳区建国路88号")});
    receiver_widget panel(0);
    show(panel);
    type(panel, QStringLiteral("王五"), QStringLiteral("13700000001"),
         QStringLiteral("北京市朝阳区建国路88号"));
    QTest::mouseClick(panel.addButton, Qt::LeftButton);
    ReceiverAbstractWidget::setPickerRunner([&](int, QWidget *) { return 0; });
    QTest::mouseClick(panel.pickButton, Qt::LeftButton);
    // Cancelling must undo that tick without touching the list. Taking the empty selection for a
    // result would drop the row instead.
    QCOMPARE(panel.receiverTable->rowCount(), 1);
    QVERIFY(m_db->selectedIds().isEmpty());
    Q_UNUSED(a)
}

void TestReceiverPanel::multiSelectSinglePickFillsTheEntry()
{
    const int a =
        m_db->addReceiver({QStringLiteral("王五"), QStringLiteral("13700000001"),
                           QStringLiteral("北京市朝阳区建国路88号"), QStringLiteral("星辰贸易")});
    receiver_widget panel(0);
    show(panel);
    // One tick and an empty list: the receiver goes into the fields to be looked over, not
    // straight into a row. With several picks the panel fills the list instead.
    ReceiverAbstractWidget::setPickerRunner([&](int, QWidget *) {
        m_db->setSelected({a});
        return 1;
    });
    QTest::mouseClick(panel.pickButton, Qt::LeftButton);
    QCOMPARE(panel.receiverTable->rowCount(), 0);
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("王五"));
    QCOMPARE(panel.phoneEdit->text(), QStringLiteral("13700000001"));
    QCOMPARE(panel.companyEdit->text(), QStringLiteral("星辰贸易"));
    QCOMPARE(panel.addressEdit->toPlainText(), QStringLiteral("北京市朝阳区建国路88号"));
    // The ticks are cleared on this path too, unlike in edit mode.
    QVERIFY(m_db->selectedIds().isEmpty());
}

void TestReceiverPanel::singleSelectInEditMode()
{
    // The tags are part of the stored text. They come back literally, so the address is inserted
    // as plain text; read as HTML it would lose them and show bold type.
    const int a = m_db->addReceiver({QStringLiteral("王五"), QStringLiteral("13700000001"),
                                     QStringLiteral("<b>北京市</b>朝阳区建国路88号")});
    receiver_widget panel(1);
    show(panel);
    int pickerMode = -1;
    ReceiverAbstractWidget::setPickerRunner([&](int m, QWidget *) {
        pickerMode = m;
        m_db->setSelected({a});
        return 1;
    });
    QTest::mouseClick(panel.pickButton, Qt::LeftButton);
    // The same button opens the picker with mode 0 in a panel built with 0, and with mode 1 here.
    QCOMPARE(pickerMode, 1);
    QCOMPARE(panel.addressEdit->toPlainText(), QStringLiteral("<b>北京市</b>朝阳区建国路88号"));
    QCOMPARE(m_db->selectedIds(), QList<int>({a})); // the single-select flow leaves the tick
}

void TestReceiverPanel::highSpeedRailTakesOneReceiver()
{
    // Set before the panel is built, because the tabs are laid out during construction.
    GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, true);
    receiver_widget panel(0);
    show(panel);
    QCOMPARE(panel.tabWidget->count(), 1);
    QVERIFY(!panel.addButton->isVisible());
    type(panel, QStringLiteral("张三"), QStringLiteral("13812345678"),
         QStringLiteral("广东省深圳市南山区科苑路15号"));
    // Without a list there is nothing the entry could be a duplicate of. The check can be repeated
    // on the same texts, opens no box and adds no row.
    QVERIFY(panel.checkInput());
    QVERIFY(panel.checkInput());
    QCOMPARE(panel.receiverTable->rowCount(), 0);
    int pickerMode = -1;
    ReceiverAbstractWidget::setPickerRunner([&](int m, QWidget *) {
        pickerMode = m;
        return 0;
    });
    QTest::mouseClick(panel.pickButton, Qt::LeftButton);
    // The panel was built with 0, yet the picker opens for a single choice: the feature overrides
    // the mode.
    QCOMPARE(pickerMode, 1);
}

void TestReceiverPanel::pasteBoxRecognises()
{
    receiver_widget panel(0);
    show(panel);
    // Put there to be replaced; recognition must overwrite a phone, not append to it or keep it.
    panel.phoneEdit->setText(QStringLiteral("010"));
    typeText(panel.pasteEdit, QStringLiteral("张三，13812345678，广东省深圳市南山区科苑路15号"));
    QTest::mouseClick(panel.pasteEdit->recogniseButton(), Qt::LeftButton);
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("张三"));
    QCOMPARE(panel.phoneEdit->text(), QStringLiteral("13812345678"));
    QCOMPARE(panel.addressEdit->toPlainText(), QStringLiteral("广东省深圳市南山区科苑路15号"));

    // Regions separated by blanks: the whole text is the address, the phone
    // stays, the name becomes empty.
    panel.pasteEdit->clear();
    typeText(panel.pasteEdit, QStringLiteral("赵六 13900001111 浙江省 杭州市 西湖区 文三路90号"));
    // The text uses blanks where the first one used commas. The phone in it is not taken, so the
    // field still shows the number from the first paste, and the name found then is cleared.
    QTest::mouseClick(panel.pasteEdit->recogniseButton(), Qt::LeftButton);
    QCOMPARE(panel.addressEdit->toPlainText(),
             QStringLiteral("赵六 13900001111 浙江省 杭州市 西湖区 文三路90号"));
    QCOMPARE(panel.phoneEdit->text(), QStringLiteral("13812345678"));
    QCOMPARE(panel.nameEdit->text(), QString());
}

void TestReceiverPanel::saveOrderWritesRegions_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("regions");
    QTest::newRow("three") << QStringLiteral("广东省深圳市南山区科苑路15号")
                           << QStringList({QStringLiteral("广东省"), QStringLiteral("深圳市"),
                                           QStringLiteral("南山区")});
    // Contains no region name, so nothing can be split off.
    QTest::newRow("none") << QStringLiteral("某某路某某号某某室") << QStringList();
}

void TestReceiverPanel::saveOrderWritesRegions()
{
    QFETCH(QString, address);
    QFETCH(QStringList, regions);
    receiver_widget panel(0);
    // Saved as "张 三": the outer blanks go and the two inner ones become one.
    panel.nameEdit->setText(QStringLiteral(" 张  三 "));
    panel.phoneEdit->setText(QStringLiteral("13812345678"));
    panel.companyEdit->setText(QStringLiteral("凌途科技"));
    panel.addressEdit->setPlainText(address);
    auto record = OrderRecord::createComplete();
    // An old value in the record tells "not written" from "written empty". With an address without
    // regions saveOrder() leaves it standing; with 广东省深圳市南山区 it is replaced.
    record->receiver->province = QStringLiteral("旧省");
    panel.saveOrder(record.get());
    QCOMPARE(record->receiver->contact, QStringLiteral("张 三"));
    QCOMPARE(record->receiver->tel, QStringLiteral("13812345678"));
    QCOMPARE(record->receiver->company, QStringLiteral("凌途科技"));
    // The regions are copied out, not cut off: the address is saved in full in both cases.
    QCOMPARE(record->receiver->address, address);
    QCOMPARE(record->receiver->fullAddress, address);
    if (regions.isEmpty()) {
        QCOMPARE(record->receiver->province, QStringLiteral("旧省"));
    } else {
        QCOMPARE(QStringList({record->receiver->province, record->receiver->city,
                              record->receiver->district}),
                 regions);
    }
    // A null record is accepted and ignored; the test passes by getting past this call.
    panel.saveOrder(nullptr); // nothing to write into
}

void TestReceiverPanel::saveOrderRowAndTemplate()
{
    receiver_widget panel(0);
    type(panel, QStringLiteral("张三"), QStringLiteral("13812345678"),
         QStringLiteral("广东省深圳市南山区科苑路15号"), QStringLiteral("凌途科技"));
    // Moves the entry into row 0 and empties the fields, so the values saved next can only come
    // from the list.
    panel.slot_add_receiver();
    auto record = OrderRecord::createComplete();
    panel.saveOrderRow(0, record.get());
    QCOMPARE(record->receiver->contact, QStringLiteral("张三"));
    QCOMPARE(record->receiver->company, QStringLiteral("凌途科技"));
    QCOMPARE(record->receiver->tel, QStringLiteral("13812345678"));
    QCOMPARE(record->receiver->address, QStringLiteral("广东省深圳市南山区科苑路15号"));
    // The same address yields regions when it is saved from the entry with saveOrder(). Saving a
    // row does not split it.
    QCOMPARE(record->receiver->province, QString()); // no regions for listed receivers

    auto templ = OrderRecord::createComplete();
    templ->receiver->contact = QStringLiteral("李四");
    templ->receiver->tel = QStringLiteral("13912345678");
    templ->receiver->company = QStringLiteral("乙公司");
    templ->receiver->address = QStringLiteral("上海市浦东新区世纪大道100号");
    // The template goes into the entry fields and replaces whatever they hold.
    panel.loadTemplate(templ.get());
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("李四"));
    QCOMPARE(panel.phoneEdit->text(), QStringLiteral("13912345678"));
    QCOMPARE(panel.companyEdit->text(), QStringLiteral("乙公司"));
    QCOMPARE(panel.addressEdit->toPlainText(), QStringLiteral("上海市浦东新区世纪大道100号"));
    // This panel offers no country, so name and code are both empty and callers have to cope with
    // that.
    QCOMPARE(panel.currentCountry(), qMakePair(QString(), QString()));
}

// Followed by the generated meta-object code, which needs the full class definition above it.
NQP_TEST_MAIN(TestReceiverPanel)
#include "tst_receiverpanel.moc"
