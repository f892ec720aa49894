// The status tiles and their group, the exception popup with its counts, and
// the waybill-number search box.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QValidator>
#include <QTest>

#include "TestSupport.h"
#include "support/MonitorFixture.h"

#include "database/DatabaseOperator.h"
#include "monitor/MonitorSearchWidget.h"
#include "monitor/MonitorTiles.h"

// The tiles, popup and search box are tested mostly on their own, by mouse and key events on shown
// widgets, so each has to be exposed before input is sent to it. Only popupCountsAreFreshEachTime
// needs a database.
class TestTiles : public QObject
{
    Q_OBJECT

private slots:
    void pressSelectsOneTile();
    void addButtonAndSetCount();
    void split_data();
    void split();
    void enterSearchesAsButtonDoes_data();
    void enterSearchesAsButtonDoes();
    void validator_data();
    void validator();
    void popupCountsAreFreshEachTime();
};

void TestTiles::pressSelectsOneTile()
{
    QWidget strip;
    MonitorBtnGroup group;
    QList<MonitorStatusWidget *> tiles;
    // Ids start at 1 and list positions at 0, so tiles[2] carries id 3. The strip is the parent of
    // the tiles and deletes them. The last one starts at 550 and ends at 650, within the strip's
    // width of 700.
    for (int id = 1; id <= 5; ++id) {
        auto *tile = new MonitorStatusWidget(&strip);
        tile->setGeometry(id * 110, 0, 100, 100);
        group.addButton(tile, id);
        tiles << tile;
    }
    strip.resize(700, 100);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    QSignalSpy clicked(&group, &MonitorBtnGroup::buttonClicked);
    // Selects the first tile without a click, so that the click on the third has a selection to
    // take away. This call must not emit buttonClicked, as the count of 1 below shows.
    tiles[0]->slotSelected(1);
    QTest::mouseClick(tiles[2], Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 3);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(tiles[i]->isSelected(), i == 2);
    group.clearSelection();
    for (MonitorStatusWidget *tile : tiles)
        QVERIFY(!tile->isSelected());
}

void TestTiles::addButtonAndSetCount()
{
    MonitorBtnGroup group;
    MonitorStatusWidget first, second, negative;
    group.addButton(&first, 1);
    group.addButton(&second, 1); // already taken: the first tile stays
    group.addButton(&negative, -1);
    group.addButton(nullptr, 2);
    QCOMPARE(group.button(1), &first);
    // A tile the group refuses keeps the id 0.
    QCOMPARE(second.id(), 0);
    QCOMPARE(group.button(-1), nullptr);
    QCOMPARE(group.button(2), nullptr);
    group.setCount(1, 42);
    QCOMPARE(first.countText(), QStringLiteral("42"));
    // A negative count is ignored and the last valid text stays; 0 further down is a proper count
    // and is shown.
    group.setCount(1, -3);
    QCOMPARE(first.countText(), QStringLiteral("42"));
    // No tile has the id 7: the call must simply have no effect.
    group.setCount(7, 5);
    group.setCount(1, 0);
    QCOMPARE(first.countText(), QStringLiteral("0"));
    // The refused tile still has its starting text, so the counts set for id 1 went to the first
    // tile alone.
    QCOMPARE(second.countText(), QStringLiteral("0"));
}

void TestTiles::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");
    // Blank, full-width comma, line break and plain comma all separate numbers. The blank at the
    // start and the comma and blank at the end must not yield empty entries.
    QTest::newRow("mixed separators")
        << QStringLiteral(" KX5100000000001，KX5100000000002\nKX5100000000003, ")
        << QStringList{"KX5100000000001", "KX5100000000002", "KX5100000000003"};
    QTest::newRow("blanks only") << "   " << QStringList();
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("tab stays inside") << "111111111111\t222222222222 333333333333"
                                      << QStringList{"111111111111\t222222222222", "333333333333"};
    // The two commas in a row enclose nothing, which is dropped, while the repeated KX1 is kept:
    // three numbers from four parts.
    QTest::newRow("duplicates stay") << "KX1,KX1,,KX2" << QStringList{"KX1", "KX1", "KX2"};
}

void TestTiles::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    QCOMPARE(MonitorSearchWidget::splitWaybillNumbers(text), numbers);
}

void TestTiles::enterSearchesAsButtonDoes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("numbers");
    // A scanner types the number and Enter, with no separator after it.
    QTest::newRow("scanned number") << "KX5100000000001" << QStringList{"KX5100000000001"};
    QTest::newRow("12 digits") << "510000000001" << QStringList{"510000000001"};
    QTest::newRow("second scan after a comma")
        << "KX5100000000001,KX5100000000002" << QStringList{"KX5100000000001", "KX5100000000002"};
    QTest::newRow("separator after the last") << "KX5100000000001 " << QStringList{"KX5100000000001"};
    // Not yet a whole number: searched as the button would search it.
    QTest::newRow("short") << "KX51" << QStringList{"KX51"};
    // An empty box still starts a search, with an empty list of numbers.
    QTest::newRow("empty") << "" << QStringList{};
}

void TestTiles::enterSearchesAsButtonDoes()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, numbers);
    MonitorSearchWidget box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.lineEdit()->setFocus();
    QSignalSpy searches(&box, &MonitorSearchWidget::startSearch);
    QTest::keyClicks(box.lineEdit(), typed);
    // The line edit drops keys its validator calls invalid, so equal text proves that every typed
    // character was accepted.
    QCOMPARE(box.lineEdit()->text(), typed);
    // QLineEdit emits returnPressed only for acceptable input, and a number without a separator is
    // merely intermediate (see validator_data). Enter must therefore start the search by a way
    // that does not depend on that signal.
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    QCOMPARE(searches.count(), 1);
    QCOMPARE(searches.at(0).at(0).toStringList(), numbers);
    // A running search shows as a button that is disabled and checked.
    QVERIFY(!box.searchButton()->isEnabled());
    QVERIFY(box.searchButton()->isChecked());
    // While the search runs neither Enter nor the keypad's Enter starts another.
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    QTest::keyClick(box.lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(searches.count(), 1);
    // Nothing in the box ends the search by itself. Its owner has to call this after each search,
    // or Enter and the button stay blocked.
    box.slotSearchFinished();
    QVERIFY(box.searchButton()->isEnabled());
    QVERIFY(!box.searchButton()->isChecked());
    // The keypad's Enter is a separate key code in Qt, so it is checked apart from Return.
    QTest::keyClick(box.lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(searches.count(), 2);
    QCOMPARE(searches.at(1).at(0).toStringList(), numbers);
    // The button searches the same text.
    box.slotSearchFinished();
    QTest::mouseClick(box.searchButton(), Qt::LeftButton);
    QCOMPARE(searches.count(), 3);
    QCOMPARE(searches.at(2).at(0).toStringList(), numbers);
    box.clearText();
    QVERIFY(box.lineEdit()->text().isEmpty());
}

// A number is acceptable only once a separator follows it. Without one it is intermediate, so
// typing can go on, whereas invalid text is refused as it is typed: a wrong prefix, or 16 digits.
void TestTiles::validator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::newRow("one with comma") << "KX5100000000001," << int(QValidator::Acceptable);
    QTest::newRow("full-width comma")
        << "KX5100000000001，123456789012 " << int(QValidator::Acceptable);
    QTest::newRow("without separator") << "KX5100000000001" << int(QValidator::Intermediate);
    QTest::newRow("letters") << "AB5100000000001," << int(QValidator::Invalid);
    QTest::newRow("too long") << "1234567890123456," << int(QValidator::Invalid);
}

void TestTiles::validator()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    MonitorSearchWidget box;
    // validate() takes the text and the cursor position by reference and may change both, so it
    // needs variables here.
    int pos = 0;
    QCOMPARE(int(box.lineEdit()->validator()->validate(text, pos)), state);
}

void TestTiles::popupCountsAreFreshEachTime()
{
    MonitorFixture fx(false);
    QVERIFY(fx.isValid());
    QList<MonitorRecord> records = MonitorFixture::sampleRecords(70);
    // The seven groups and their codes, each code once more among normal rows.
    const QStringList codes{"99B", "99C",   "8000C", "99A", "8000B", "626",   "70",
                            "33",  "8000A", "8000G", "18",  "8000D", "8000F", "8000E"};
    // Runs parallel to codes: the entry at a position is the group, counted from 1, of the code at
    // the same position.
    const int groupOf[] = {1, 1, 1, 2, 2, 3, 4, 5, 6, 6, 7, 7, 7, 7};
    // The 14 codes repeat five times over 70 records. The first 56 records, four rounds, are
    // exceptions; the last round has the same codes under a normal status, which the popup must
    // leave out.
    for (int i = 0; i < 70; ++i) {
        records[i].barOptCode = codes[i % 14];
        records[i].opCode = i < 56 ? QStringLiteral("异常件") : QStringLiteral("运输中");
    }
    QVERIFY(fx.db()->insertMonitorRecords(records));
    // Place 0 stays unused so that group numbers can serve as indexes. Four rounds give 12, 8, 4,
    // 4, 4, 8 and 16 for groups 1 to 7, together 56.
    int expected[8] = {};
    for (int i = 0; i < 56; ++i)
        ++expected[groupOf[i % 14]];

    MonitorStatusWidget tile;
    // The popup reads its counts from this database, so it must be set before the detail button is
    // pressed.
    tile.popup()->setDatabase(fx.db());
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QTest::mouseClick(tile.detailButton(), Qt::LeftButton);
    QVERIFY(tile.popup()->isVisible());
    for (int g = 1; g <= 7; ++g)
        QCOMPARE(tile.popup()->counters()[g - 1]->text(), QStringLiteral("%1  ").arg(expected[g]));
    QCOMPARE(tile.popup()->categoryButtons()[5]->text(), QStringLiteral("取消|作废"));

    QSignalSpy codesSent(&tile, &MonitorStatusWidget::AbCode);
    QTest::mouseClick(tile.popup()->categoryButtons()[3], Qt::LeftButton);
    QCOMPARE(codesSent.count(), 1);
    // The signal carries the group number, not one of the codes: the button at position 3 sends 4.
    QCOMPARE(codesSent.at(0).at(0).toInt(), 4);
    QVERIFY(tile.popup()->isVisible()); // stays open until "返回"
    QTest::mouseClick(tile.popup()->backButton(), Qt::LeftButton);
    QVERIFY(!tile.popup()->isVisible());

    // Code 70 is the only one of group 4, so its count must fall from 4 to 0 at the next opening
    // while group 1 keeps its 12. Counts remembered from the first opening would still show 4.
    QVERIFY(fx.db()->exec(QStringLiteral("delete from logistics_monitor where barOptCode = '70'")));
    QTest::mouseClick(tile.detailButton(), Qt::LeftButton);
    QCOMPARE(tile.popup()->counters()[3]->text(), QStringLiteral("0  "));
    QCOMPARE(tile.popup()->counters()[0]->text(), QStringLiteral("%1  ").arg(expected[1]));
    tile.slottoclose();
}

QTEST_MAIN(TestTiles)
#include "tst_tiles.moc"
