/*
 * Drives the input widgets as a user would, with synthetic key, mouse, wheel and focus events, and
 * checks the text, signals, style sheets and tooltips that result. Inner widgets are fetched with
 * findChild, mostly by object name, so renaming a child such as lineEdit, helpIcon or searchButton
 * breaks these tests. Tests that depend on keyboard focus go through focusAndShow first. A
 * function ending in _data supplies the rows for the function of the same name. The language in
 * GlobalData and the tooltip are shared by the whole process, so tests that change them have to
 * put them back.
 */
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/SearchLine.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>
#include <QVBoxLayout>

// Labelled input field, the line edits, combo boxes and the search box.
class TestInputFields : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void promptTextIsSimplified();
    void promptTrimsWhileTyping();
    void promptMarkerTypedByUserIsLost();
    void promptComboReturn();
    void promptGoodsItems();
    void promptRequiredOnlyChangesStar();
    void promptEnglishFont();
    void promptForwardsSignals();
    void promptHelpTipOnHover();
    void promptComboTypingShowsHelp();
    void lineEditBorderFollowsFocus();
    void plainEditBorderKeepsBlueWithText();
    void plainEditRecognise_data();
    void plainEditRecognise();
    void plainEditButtonInCorner();
    void baseComboIgnoresWheel();
    void qkxCheckBoxIgnoresMouse();
    void comboExpandClick_data();
    void comboExpandClick();
    void searchLineReturnOnlyWhileIdle();
    void searchLineButtonAlwaysSearches();
    void searchLineClearQuits();
    void searchLineButtonWidth();

private:
    // The order matters: a widget gets real keyboard focus only inside an active window, so the
    // window is exposed, then activated, and focus is requested last. A QVERIFY that fails in here
    // marks the test as failed but returns from this helper alone, not from the calling test.
    static void focusAndShow(QWidget *top, QWidget *target)
    {
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top));
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
    }
};

void TestInputFields::cleanup()
{
    // Qt Test calls this after each test function and data row, also after a failed one, so the
    // language 2 set by promptEnglishFont cannot change the fonts in later tests.
    GlobalData::instance()->language = 0;
}

void TestInputFields::promptTextIsSimplified()
{
    // The second argument picks the kind of input: 0 gives a line edit, 2 a combo box. Only the
    // line edit kind drops outer blanks and folds inner runs on setText; the editable combo box
    // returns the text exactly as it was given.
    CPromptLineEdit line(true, 0);
    line.setText(QStringLiteral("  a   b  "));
    QCOMPARE(line.text(), QStringLiteral("a b"));

    CPromptLineEdit combo(false, 2);
    combo.setComboEditable(true);
    combo.setText(QStringLiteral("  a   b  "));
    QCOMPARE(combo.text(), QStringLiteral("  a   b  "));
}

void TestInputFields::promptTrimsWhileTyping()
{
    QWidget top;
    auto *field = new CPromptLineEdit(false, 0, &top);
    new QVBoxLayout(&top);
    top.layout()->addWidget(field);
    auto *edit = field->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    QVERIFY(edit);
    focusAndShow(&top, edit);

    // A blank typed first disappears at once.
    QTest::keyClick(edit, Qt::Key_Space);
    // Asking for the cursor as well as the text catches a trim that removes the blank but leaves
    // the position one too far.
    QCOMPARE(edit->text(), QString());
    QCOMPARE(edit->cursorPosition(), 0);

    // A blank typed at the end stays while the user goes on typing.
    QTest::keyClicks(edit, QStringLiteral("ab "));
    // The blank survives because the cursor stands right behind it. Trimmed at once, "ab "
    // followed by "c" would become "abc", and nobody could type two words.
    QCOMPARE(edit->text(), QStringLiteral("ab "));
    QTest::keyClicks(edit, QStringLiteral("c"));
    QCOMPARE(edit->text(), QStringLiteral("ab c"));
    QCOMPARE(edit->cursorPosition(), 4);

    // Typing in the middle keeps the cursor in place.
    edit->setCursorPosition(1);
    QTest::keyClicks(edit, QStringLiteral("x"));
    // The x goes in at position 1 of "ab c", which gives "axb c", and the cursor moves on to 2.
    // Rewriting the text during the trim must not throw the cursor to the end, as a plain setText
    // would.
    QCOMPARE(edit->text(), QStringLiteral("axb c"));
    QCOMPARE(edit->cursorPosition(), 2);

    // A blank behind the cursor at the start survives; at the end with the
    // cursor elsewhere it goes at the next edit.
    edit->setText(QStringLiteral("abc  "));
    // With the cursor at 0 the two trailing blanks are no longer next to it, so the z turns "abc
    // " into "zabc" and not "zabc  ".
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, QStringLiteral("z"));
    QCOMPARE(edit->text(), QStringLiteral("zabc"));
    QCOMPARE(edit->cursorPosition(), 1);
}

void TestInputFields::promptMarkerTypedByUserIsLost()
{
    QWidget top;
    auto *field = new CPromptLineEdit(false, 0, &top);
    auto *edit = field->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    focusAndShow(&top, edit);
    // The sequence ^&^ does not survive in the text, even when the user types it. The checks fix
    // just that and the leading a; where the b ends up is left open.
    QTest::keyClicks(edit, QStringLiteral("a^&^b"));
    QVERIFY(!edit->text().contains(QStringLiteral("^&^")));
    QVERIFY(edit->text().startsWith(QLatin1Char('a')));

    // Parts of the marker are ordinary characters: typed next to the cursor
    // they stay in their order, and the cursor stays behind them.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("A^&B"));
    QCOMPARE(edit->text(), QStringLiteral("A^&B"));
    QCOMPARE(edit->cursorPosition(), 4);
    // The same in the middle of a text, with blanks at both ends kept only
    // where the cursor is.
    edit->setText(QStringLiteral("  ab  "));
    // Position 4 is right behind the b of "  ab  ". Typing ^& first gives "  ab^&  " with the
    // cursor at 6; dropping the two leading blanks moves it back to 4, which is the end of "ab^&".
    edit->setCursorPosition(4);
    QTest::keyClicks(edit, QStringLiteral("^&"));
    QCOMPARE(edit->text(), QStringLiteral("ab^&"));
    QCOMPARE(edit->cursorPosition(), 4);
}

void TestInputFields::promptComboReturn()
{
    QWidget top;
    auto *field = new CPromptLineEdit(false, 2, &top);
    field->setComboEditable(true);
    auto *combo = field->findChild<InputComboBox *>(QStringLiteral("comboBox"));
    QVERIFY(combo);
    focusAndShow(&top, combo);
    QSignalSpy returns(field, &CPromptLineEdit::returnPressed);

    // Return on an empty box is swallowed. Once there is text the signal comes, here with
    // Key_Enter, the key of the number pad, so both key codes have to be handled.
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(returns.count(), 0);
    QTest::keyClicks(combo, QStringLiteral("book"));
    QTest::keyClick(combo, Qt::Key_Enter);
    QCOMPARE(returns.count(), 1);
    // Typed texts never become items.
    QCOMPARE(combo->count(), 0);
}

void TestInputFields::promptGoodsItems()
{
    CPromptLineEdit field(false, 2);
    QSignalSpy changed(&field, &CPromptLineEdit::goodsNameComboxChanged);
    GoodsInfoSearch book;
    book.matchName = QStringLiteral("图书");
    book.englishName = QStringLiteral("book");
    book.matchUnit = QStringList{QStringLiteral("本")};
    GoodsInfoSearch pen;
    pen.matchName = QStringLiteral("钢笔");
    // Filling the box makes its first item current, which is why two records cause a single signal
    // carrying the first one. The match name becomes the visible text and the whole record is
    // stored as the item's data.
    field.setGoodsItems({book, pen});

    QCOMPARE(changed.count(), 1);
    // takeFirst also empties the spy, so the next takeFirst is sure to read the signal caused by
    // the change to index 1.
    QCOMPARE(changed.takeFirst().at(0).value<GoodsInfoSearch>(), book);
    QCOMPARE(field.text(), QStringLiteral("图书"));
    QCOMPARE(field.currentData().value<GoodsInfoSearch>(), book);

    auto *combo = field.findChild<QComboBox *>();
    combo->setCurrentIndex(1);
    QCOMPARE(changed.takeFirst().at(0).value<GoodsInfoSearch>().matchName, QStringLiteral("钢笔"));

    // Plain items carry no record: an empty one is reported.
    field.setComboItems({QStringLiteral("x")});
    QVERIFY(!changed.isEmpty());
    // Reading the last signal keeps the check independent of how many are emitted while the old
    // items are replaced. Receivers must be ready for a default-constructed record.
    QCOMPARE(changed.last().at(0).value<GoodsInfoSearch>(), GoodsInfoSearch());
    combo->clear();
    QCOMPARE(changed.last().at(0).value<GoodsInfoSearch>(), GoodsInfoSearch());
}

void TestInputFields::promptRequiredOnlyChangesStar()
{
    CPromptLineEdit field(false, 0);
    field.setLabelText(QStringLiteral("寄件人:"));
    auto *star = field.findChild<QLabel *>(QStringLiteral("starLabel"));
    auto *caption = field.findChild<QLabel *>(QStringLiteral("captionLabel"));
    QCOMPARE(star->text(), QString());
    field.setRequired(true);
    // The star is rich text in a label of its own, so the caption text needs no change when the
    // field becomes required or optional again.
    QCOMPARE(star->text(), QStringLiteral("<p style='color:red'>*</p>"));
    QCOMPARE(caption->text(), QStringLiteral("寄件人:"));
    field.setRequired(false);
    QCOMPARE(star->text(), QString());
}

void TestInputFields::promptEnglishFont()
{
    // The language is set before the field is built and before any text is set. With 2, both the
    // input after setText, even with an empty string, and the caption after setLabelText are at 9
    // points.
    GlobalData::instance()->language = 2;
    CPromptLineEdit field(false, 0);
    auto *edit = field.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    field.setText(QString());
    QCOMPARE(edit->font().pointSize(), 9);
    field.setLabelText(QStringLiteral("Name"));
    QCOMPARE(field.findChild<QLabel *>(QStringLiteral("captionLabel"))->font().pointSize(), 9);

    GlobalData::instance()->language = 0;
    CPromptLineEdit chinese(false, 0);
    // The default size differs between platforms, so the test compares with the size read just
    // before setText instead of a fixed number.
    const int before = chinese.findChild<QLineEdit *>()->font().pointSize();
    chinese.setText(QStringLiteral("x"));
    QCOMPARE(chinese.findChild<QLineEdit *>()->font().pointSize(), before);
}

void TestInputFields::promptForwardsSignals()
{
    QWidget top;
    auto *field = new CPromptLineEdit(false, 0, &top);
    // A second widget that can take focus is needed to make the field lose it; it sits 60 pixels
    // down so that the two stay apart.
    auto *other = new QLineEdit(&top);
    other->move(0, 60);
    auto *edit = field->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    QSignalSpy starts(field, &CPromptLineEdit::editStart);
    QSignalSpy texts(field, &CPromptLineEdit::textChanged);
    QSignalSpy returns(field, &CPromptLineEdit::returnPressed);
    focusAndShow(&top, edit);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Return);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    // One signal for each of the two characters; Return and the loss of focus add none.
    QCOMPARE(texts.count(), 2);
    QCOMPARE(returns.count(), 1);
    // The window system may move focus more than once while the window is being activated, so only
    // a minimum is asked for. What counts is that the first signal says true and the last says
    // false.
    QVERIFY(starts.count() >= 2);
    QCOMPARE(starts.first().at(0).toBool(), true);
    QCOMPARE(starts.last().at(0).toBool(), false);
}

void TestInputFields::promptHelpTipOnHover()
{
    QWidget top;
    auto *layout = new QVBoxLayout(&top);
    auto *field = new CPromptLineEdit(false, 0);
    layout->addWidget(field);
    field->setLabelText(QStringLiteral("申报价值:"));
    field->setHelpText(QStringLiteral("请填写真实价值"));
    field->setHelpIconVisible(true);
    // QApplication does not deliver move events without a pressed button to a widget that lacks
    // mouse tracking, and both events below are sent with NoButton.
    field->setMouseTracking(true);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    auto *icon = field->findChild<QLabel *>(QStringLiteral("helpIcon"));
    QVERIFY(icon->isVisible());
    // Read after the window is exposed, because the layout has to place the icon first.
    const QRect g = icon->geometry();

    // Just right of the icon, inside the 1.2 x zone.
    const QPoint near(int(g.x() + 1.1 * g.width()), g.y() + g.height() / 2);
    QMouseEvent move(QEvent::MouseMove, near, field->mapToGlobal(near), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(field, &move);
    QCOMPARE(icon->styleSheet(), QStringLiteral("border:1px solid blue;"));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("请填写真实价值"));
    // The tooltip palette belongs to QToolTip and not to the field, so the red text colour is read
    // from there.
    QCOMPARE(QToolTip::palette().color(QPalette::Active, QPalette::ToolTipText), QColor(Qt::red));

    // Far to the right: outside.
    const QPoint far(g.x() + 3 * g.width() + 10, g.y() + g.height() / 2);
    QMouseEvent away(QEvent::MouseMove, far, field->mapToGlobal(far), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(field, &away);
    QCOMPARE(icon->styleSheet(), QStringLiteral("border:0px solid red;"));
    // The tooltip is shared by the application and would otherwise still be up when the next test
    // starts.
    QToolTip::hideText();
}

void TestInputFields::promptComboTypingShowsHelp()
{
    QWidget top;
    auto *field = new CPromptLineEdit(false, 2, &top);
    field->setComboEditable(true);
    field->setHelpText(QStringLiteral("请输入具体物品名称"));
    auto *combo = field->findChild<InputComboBox *>(QStringLiteral("comboBox"));
    focusAndShow(&top, combo);
    // Clears any tip left from before, so that the text found after typing comes from this field.
    QToolTip::hideText();
    QTest::keyClicks(combo, QStringLiteral("pen"));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("请输入具体物品名称"));
    QToolTip::hideText();
    // hideText takes effect after a short delay. Without this wait the last check could still see
    // the old tip and fail.
    QTRY_VERIFY(!QToolTip::isVisible());

    // Without a help text nothing is shown.
    CPromptLineEdit quiet(false, 2);
    quiet.setComboEditable(true);
    quiet.findChild<QComboBox *>()->setEditText(QStringLiteral("x"));
    // Lets queued work run first, so a tip that is shown a little later would be caught as well.
    QCoreApplication::processEvents();
    QVERIFY(!QToolTip::isVisible());
}

void TestInputFields::plainEditBorderKeepsBlueWithText()
{
    QWidget top;
    auto *edit = new CPlainEdit(&top);
    auto *other = new QLineEdit(&top);
    other->move(0, 150);
    focusAndShow(&top, edit);
    QCOMPARE(edit->styleSheet(), QStringLiteral("CPlainEdit{border:2px solid #1c81db}"));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    // Leaving the field while it is empty turns the border grey. After "abc" is typed, leaving
    // keeps it blue, so the border depends on focus or text, not on focus alone.
    QCOMPARE(edit->styleSheet(), QStringLiteral("CPlainEdit{border:1px solid #d9d9d9}"));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("abc"));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(edit->styleSheet(), QStringLiteral("CPlainEdit{border:2px solid #1c81db}"));
}

void TestInputFields::lineEditBorderFollowsFocus()
{
    QWidget top;
    auto *edit = new CLineEdit(&top);
    // Set before the first focus change, so that the editStart signals counted further down
    // include the one for gaining focus.
    edit->emitFlag = true;
    auto *other = new QLineEdit(&top);
    other->move(0, 60);
    QSignalSpy starts(edit, &CLineEdit::editStart);
    QCOMPARE(edit->styleSheet(), QStringLiteral("CLineEdit{border:1px solid #d9d9d9}"));
    focusAndShow(&top, edit);
    QCOMPARE(edit->styleSheet(), QStringLiteral("CLineEdit{border:2px solid #1c81db}"));
    QTest::keyClicks(edit, QStringLiteral("a"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString());
    // Emptied while focused: the blue border stays until focus leaves.
    QCOMPARE(edit->styleSheet(), QStringLiteral("CLineEdit{border:2px solid #1c81db}"));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(edit->styleSheet(), QStringLiteral("CLineEdit{border:1px solid #d9d9d9}"));
    // The count covers the whole sequence of gaining focus, typing, erasing and losing focus.
    QCOMPARE(starts.count(), 2);
    // Text set by code turns the border blue.
    edit->setText(QStringLiteral("x"));
    QCOMPARE(edit->styleSheet(), QStringLiteral("CLineEdit{border:2px solid #1c81db}"));
}

void TestInputFields::plainEditRecognise_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("emitted");
    QTest::newRow("blanks only") << QStringLiteral("  \n \t\n ") << QStringList();
    QTest::newRow("two lines") << QStringLiteral("a\nb") << QStringList{QStringLiteral("a b")};
    // Outer blanks go, and each inner run of blanks and line breaks becomes one space: the empty
    // line between the two lines and the double blank inside the address each shrink to one.
    QTest::newRow("pasted address")
        << QStringLiteral(" 张三 13800000000\n\n广东省深圳市  南山区 ")
        << QStringList{QStringLiteral("张三 13800000000 广东省深圳市 南山区")};
}

void TestInputFields::plainEditRecognise()
{
    QFETCH(QString, text);
    QFETCH(QStringList, emitted);
    CPlainEdit edit;
    edit.resize(300, 120);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QSignalSpy parsed(&edit, &CPlainEdit::parseTextEnabled);
    edit.setPlainText(text);
    auto *button = edit.findChild<QPushButton *>(QStringLiteral("recogniseButton"));
    QCOMPARE(button->text(), QStringLiteral("识别"));
    QTest::mouseClick(button, Qt::LeftButton);
    // Comparing the collected list checks number and content together: the blanks-only row expects
    // an empty list, meaning the click emits nothing at all.
    QStringList got;
    for (const QList<QVariant> &args : qAsConst(parsed))
        got << args.at(0).toString();
    QCOMPARE(got, emitted);
}

void TestInputFields::plainEditButtonInCorner()
{
    CPlainEdit edit;
    edit.resize(300, 120);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    auto *button = edit.findChild<QPushButton *>(QStringLiteral("recogniseButton"));
    // QRect::bottomRight is x + width - 1, so 298 means that one free pixel remains at the right
    // of a 300 pixel wide editor. The second check says the same in another form: 400 - 80 - 1 =
    // 319, and 319 + 80 - 1 = 398.
    QTRY_COMPARE(button->geometry().bottomRight(), QPoint(300 - 2, 120 - 2));
    edit.setButtonSize(80, 30);
    edit.resize(400, 200);
    // Polled because the button is moved in reaction to the resize. The new size from
    // setButtonSize has to be used for the position too, not only for the button itself.
    QTRY_COMPARE(button->geometry(), QRect(400 - 80 - 1, 200 - 30 - 1, 80, 30));
}

void TestInputFields::baseComboIgnoresWheel()
{
    // The page behind the box records the wheel events that reach it.
    struct Page : QWidget
    {
        int wheels = 0;
        void wheelEvent(QWheelEvent *event) override
        {
            ++wheels;
            event->accept();
        }
    } page;
    page.resize(200, 200);
    auto *combo = new BaseComboBox(&page);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    combo->move(10, 10);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    const QPoint pos = combo->rect().center();
    // An angle delta of -120 is one notch downwards, which would take a normal combo box from item
    // 0 to item 1.
    QWheelEvent wheel(pos, combo->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    QCOMPARE(combo->currentIndex(), 0);
    // Left unaccepted, so the window system's delivery passes it on to the page.
    QVERIFY(!wheel.isAccepted());

    // A plain combo box would have changed its item and kept the event.
    QComboBox plain(&page);
    plain.addItems({QStringLiteral("a"), QStringLiteral("b")});
    plain.move(10, 60);
    plain.show();
    QWheelEvent again(pos, plain.mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plain, &again);
    QCOMPARE(plain.currentIndex(), 1);
    QVERIFY(again.isAccepted());
    // Both events were handed straight to the combo boxes with sendEvent and the page counted
    // neither, so the accepted flag is what tells the two kinds of box apart here.
    QCOMPARE(page.wheels, 0);
}

void TestInputFields::qkxCheckBoxIgnoresMouse()
{
    QKX_QCheckBox box;
    box.setText(QStringLiteral("x"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Only the mouse is shut out: setChecked still works, and Space turns the checked box off
    // again, so the state can be changed by code and by keyboard.
    QTest::mouseClick(&box, Qt::LeftButton);
    QVERIFY(!box.isChecked());
    box.setChecked(true);
    QVERIFY(box.isChecked());
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Space);
    QVERIFY(!box.isChecked());
}

void TestInputFields::comboExpandClick_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("clicks");
    // A press and release count as a click when they differ by at most 1 pixel on each axis. The
    // diagonal row (1, -1) passes, while 2 pixels on a single axis are enough to fail.
    QTest::newRow("same place") << QPoint(0, 0) << 1;
    QTest::newRow("1 px") << QPoint(1, -1) << 1;
    QTest::newRow("2 px in x") << QPoint(2, 0) << 0;
    QTest::newRow("2 px in y") << QPoint(0, -2) << 0;
}

void TestInputFields::comboExpandClick()
{
    QFETCH(QPoint, offset);
    QFETCH(int, clicks);
    combobox_expand combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.resize(120, 30);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    QSignalSpy clicked(&combo, &combobox_expand::click_es);
    const QPoint at(20, 15);
    QTest::mousePress(&combo, Qt::LeftButton, Qt::NoModifier, at);
    // Released at the shifted point, for example (21, 14) for the offset (1, -1) from (20, 15).
    QTest::mouseRelease(&combo, Qt::LeftButton, Qt::NoModifier, at + offset);
    QCOMPARE(clicked.count(), clicks);
    // The mouse never opens the list.
    QVERIFY(!combo.view()->isVisible());
}

void TestInputFields::searchLineReturnOnlyWhileIdle()
{
    SearchLine search;
    auto *edit = search.findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    QSignalSpy starts(&search, &SearchLine::signalStartSearch);
    focusAndShow(&search, edit);
    QTest::keyClicks(edit, QStringLiteral("KX123"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Return);
    // The first Return starts the search and sets searchRunning, which blocks the second one. The
    // widget does not clear the flag in between; its owner has to do so when the search ends, or
    // Return stays without effect.
    QCOMPARE(starts.count(), 1);
    QVERIFY(search.searchRunning);
    search.searchRunning = false; // the owner's search has finished
    QTest::keyClick(edit, Qt::Key_Enter);
    QCOMPARE(starts.count(), 2);
    QCOMPARE(search.text(), QStringLiteral("KX123"));
}

void TestInputFields::searchLineButtonAlwaysSearches()
{
    SearchLine search;
    search.show();
    QVERIFY(QTest::qWaitForWindowExposed(&search));
    // The flag that blocks Return does not hold back the button: each click emits both signals, so
    // an owner has to cope with a new start while a search is running.
    search.searchRunning = true;
    QSignalSpy starts(&search, &SearchLine::signalStartSearch);
    QSignalSpy buttons(&search, &SearchLine::signalButtonClicked);
    auto *button = search.findChild<QPushButton *>(QStringLiteral("searchButton"));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(starts.count(), 2);
    QCOMPARE(buttons.count(), 2);
}

void TestInputFields::searchLineClearQuits()
{
    SearchLine search;
    auto *edit = search.findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    QSignalSpy quits(&search, &SearchLine::signalQuitSearch);
    focusAndShow(&search, edit);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Quitting depends on the text becoming empty: "ab" to "a" emits nothing, "a" to "" emits
    // once. Emptying by code through clear() counts in the same way.
    QCOMPARE(quits.count(), 0);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(quits.count(), 1);
    QTest::keyClicks(edit, QStringLiteral("c"));
    search.clear();
    QCOMPARE(quits.count(), 2);
}

void TestInputFields::searchLineButtonWidth()
{
    SearchLine search;
    auto *button = search.findChild<QPushButton *>(QStringLiteral("searchButton"));
    search.setPlaceholderAndButtonText(QStringLiteral("运单号"), QString());
    // An empty button text gives the width 65; any text shown here gives its own width plus 30.
    // The width is measured with the font of the search box, so the expected value uses that font
    // as well and not the button's.
    QCOMPARE(button->width(), 65);
    QCOMPARE(search.findChild<QLineEdit *>()->placeholderText(), QStringLiteral("运单号"));
    search.setPlaceholderAndButtonText(QString(), QStringLiteral("查询"));
    QCOMPARE(button->width(),
             QFontMetrics(search.font()).horizontalAdvance(QStringLiteral("查询")) + 30);
    QCOMPARE(button->text(), QStringLiteral("查询"));
}

// The .moc file has to be included below because a class with Q_OBJECT is defined in this source
// file and not in a header.
NQP_TEST_MAIN(TestInputFields)
#include "tst_inputfields.moc"
