// The custom layout designer: fields placed, moved and resized with the
// mouse, font choices, the area check on saving and the two layout strings.
#define QTEST_QPA_MOUSE_HANDLING
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "TestSupport.h"
#include "platform/DialogAnswers.h"
#include "settings/printtemplate/QKXCustom.h"
#include "settings/printtemplate/WidgetSelection.h"

// The tests work in the preview's scale of 4 pixels per millimetre. A layout entry reads id, x, y,
// width, height, bold flag and font size, with the geometry in millimetres, and entries are joined
// with "|". Each test opens its own designer, acts on it with the mouse or its boxes, and then
// reads the two strings carried by the closing signal.
class PrintTemplateDesignerTest : public QObject
{
    Q_OBJECT

private:
    // Owned by the test object and replaced by each open(); cleanup() destroys it after every
    // test.
    std::unique_ptr<QKXCustom> designer;

    // The window has to be shown and exposed, because the tests send it mouse events and ask child
    // widgets for isVisible(), which is false while the window is hidden.
    void open(int type, const QString &second = {}, const QString &third = {})
    {
        designer = std::make_unique<QKXCustom>(type, second, third);
        designer->resize(1300, 900);
        designer->show();
        QVERIFY(QTest::qWaitForWindowExposed(designer.get()));
    }

    // Both points are in the designer's own coordinates. The events go to the window and not to a
    // label, so the handle under the pointer receives them as it would from a real mouse.
    void drag(const QPoint &from, const QPoint &to)
    {
        QTest::mousePress(designer.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(designer.get(), to);
        QTest::mouseRelease(designer.get(), Qt::LeftButton, {}, to);
    }

    // Moves a field label by its move handle, then resizes it by its
    // bottom-right handle, as a person drags them.
    void place(int id, const QRect &pixels)
    {
        QLabel *label = designer->fieldLabel(id);
        QVERIFY(label);
        // The move handle lies over the middle of the label, so the drag starts there and covers
        // the distance between the two top-left corners. From (8,392) to (12,408) that is 4 right
        // and 16 down.
        const QPoint grip = label->geometry().center();
        drag(grip, grip + pixels.topLeft() - label->pos());
        QCOMPARE(label->pos(), pixels.topLeft());
        // Taken after the move, since the handle travels with the label. bottomRight() is the last
        // pixel inside the label, and 3 pixels further out is on the resize handle.
        const QPoint corner = label->geometry().bottomRight() + QPoint(3, 3);
        drag(corner,
             corner + QPoint(pixels.width() - label->width(), pixels.height() - label->height()));
        QCOMPARE(label->geometry(), pixels);
    }

    void clickBox(int id)
    {
        // Clicks near the left edge, where the check mark sits, because the middle of a box wider
        // than its text may not react.
        QCheckBox *box = designer->fieldBox(id);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    }

    QStringList save()
    {
        // Returns the two layout strings of the closing signal. If the signal did not come exactly
        // once, a one-element marker is returned, which cannot be confused with a saved layout of
        // two empty strings. A test that expects a refusal must queue an answer for the message
        // box before calling this.
        QSignalSpy closed(designer.get(), &QKXCustom::QKXclose);
        QTest::mouseClick(designer->saveButton(), Qt::LeftButton);
        if (closed.count() != 1)
            return {QStringLiteral("<not emitted>")};
        return {closed.at(0).at(0).toString(), closed.at(0).at(1).toString()};
    }

private slots:
    void init()
    {
        // Answers and recorded boxes are cleared before and after each test, so that nothing left
        // by one test is used or counted by the next.
        DialogAnswers::setScripted(true);
        DialogAnswers::clear();
    }
    void cleanup()
    {
        designer.reset();
        DialogAnswers::clear();
    }

    void placeTwoFieldsAndSave()
    {
        open(4);
        clickBox(0);
        QLabel *first = designer->fieldLabel(0);
        QVERIFY(first && first->isVisible());
        // A new field starts at x = 8, which is 2 mm and outside the allowed area, so it has to be
        // moved before the layout can be saved.
        QCOMPARE(first->pos(), QPoint(8, 392));
        QCOMPARE(first->text(), QStringLiteral("托寄物:[文件]*1"));
        place(0, QRect(12, 408, 160, 40));
        QCOMPARE(designer->currentId(), 0);
        QCOMPARE(designer->sizeBox()->currentText(), QStringLiteral("8"));
        QCOMPARE(designer->weightBox()->currentText(), QStringLiteral("正常"));

        clickBox(15);
        // The second field appears at the same starting point, which is free again because field 0
        // has been dragged away.
        QCOMPARE(designer->fieldLabel(15)->pos(), QPoint(8, 392));
        place(15, QRect(204, 464, 120, 20));
        QCOMPARE(designer->currentId(), 15);
        // The font boxes act on the current field, which is 15 since it was dragged last.
        designer->weightBox()->setCurrentIndex(1);
        designer->sizeBox()->setCurrentIndex(designer->sizeBox()->findText(QStringLiteral("10")));
        const QFont font = designer->fieldLabel(15)->font();
        QCOMPARE(font.family(), QStringLiteral("宋体"));
        QCOMPARE(font.pointSize(), 10);
        // 75 is bold and 50 is normal on this font weight scale.
        QCOMPARE(font.weight(), 75);
        // Field 0 kept its own font.
        QCOMPARE(designer->fieldLabel(0)->font().weight(), 50);

        // The pixels divided by 4 give the saved numbers: 12, 408, 160, 40 become 3, 102, 40, 10,
        // and 204, 464, 120, 20 become 51, 116, 30, 5. The second string is empty because this
        // type has no third part.
        QCOMPARE(save(),
                 (QStringList{QStringLiteral("0,3,102,40,10,0,8|15,51,116,30,5,1,10"), QString()}));
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    }

    // Clicking a field makes it current: the boxes show its own font.
    void clickShowsFieldFont()
    {
        open(4, QStringLiteral("0,3,102,40,10,0,8|15,51,116,30,5,1,10"));
        QTest::mouseClick(designer.get(), Qt::LeftButton, {},
                          designer->fieldLabel(15)->geometry().center());
        QCOMPARE(designer->currentId(), 15);
        QCOMPARE(designer->weightBox()->currentText(), QStringLiteral("加粗"));
        QCOMPARE(designer->sizeBox()->currentText(), QStringLiteral("10"));
        QTest::mouseClick(designer.get(), Qt::LeftButton, {},
                          designer->fieldLabel(0)->geometry().center());
        QCOMPARE(designer->currentId(), 0);
        QCOMPARE(designer->weightBox()->currentText(), QStringLiteral("正常"));
        QCOMPARE(designer->sizeBox()->currentText(), QStringLiteral("8"));
        // Selecting fields only loads their fonts into the boxes; the saved layout must be
        // unchanged.
        QCOMPARE(save().value(0), QStringLiteral("0,3,102,40,10,0,8|15,51,116,30,5,1,10"));
    }

    void storedLayoutSavesBack_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("third");
        QTest::addColumn<QString>("savedSecond");
        QTest::addColumn<QString>("savedThird");
        const QString example = QStringLiteral("0,3,102,40,10,0,8|15,51,116,30,5,1,10");
        QTest::newRow("150 example") << 4 << example << QString() << example << QString();
        QTest::newRow("180 lower box") << 5 << QStringLiteral("21,3,156,40,21,1,12") << QString()
                                       << QStringLiteral("21,3,156,40,21,1,12") << QString();
        // Only this type fills both strings: fields below 26 go into the first, and fields from 26
        // on into the second.
        QTest::newRow("210 both parts")
            << 6 << example << QStringLiteral("26,3,186,29,11,0,8|35,34,186,63,16,1,9") << example
            << QStringLiteral("26,3,186,29,11,0,8|35,34,186,63,16,1,9");
        QTest::newRow("written in id order")
            << 4 << QStringLiteral("15,51,116,30,5,1,10|0,3,102,40,10,0,8") << QString() << example
            << QString();
        // Id 99 does not exist, "7,x" is incomplete and the last piece is empty. Each is skipped
        // on its own, and the valid entry is kept.
        QTest::newRow("malformed entries dropped")
            << 4 << QStringLiteral("0,3,102,40,10,0,8|99,3,102,40,10,0,8|7,x|") << QString()
            << QStringLiteral("0,3,102,40,10,0,8") << QString();
        QTest::newRow("nothing") << 6 << QString() << QString() << QString() << QString();
    }
    void storedLayoutSavesBack()
    {
        QFETCH(int, type);
        QFETCH(QString, second);
        QFETCH(QString, third);
        QFETCH(QString, savedSecond);
        QFETCH(QString, savedThird);
        open(type, second, third);
        QCOMPARE(save(), (QStringList{savedSecond, savedThird}));
    }

    void storedFieldPlacement()
    {
        open(4, QStringLiteral("0,3,102,40,10,1,12"));
        QLabel *label = designer->fieldLabel(0);
        // The stored 102 mm is shown at y = 410, 2 pixels below 408. Saving cuts 410 / 4 back to
        // 102, so the shift does not reach the stored layout.
        QCOMPARE(label->geometry(), QRect(12, 410, 160, 40));
        QVERIFY(designer->fieldBox(0)->isChecked());
        QCOMPARE(label->font().family(), QStringLiteral("宋体"));
        QCOMPARE(label->font().pointSize(), 12);
        QCOMPARE(label->font().weight(), 75);
    }

    void refusedFields_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("third");
        QTest::addColumn<QString>("message");
        const QString outside = QStringLiteral("打印数据超出可选范围！");
        const QString thirdPart =
            QStringLiteral("打印数据只能在指定的位置，三联数据只能放在第三联！");
        QTest::newRow("left edge at 2 mm") << 4 << QStringLiteral("0,2,102,40,10,0,8") << QString()
                                           << QStringLiteral("托寄物 ") + outside;
        // The right edge counts as x plus width: 50 + 48 = 98 is refused, while 34 + 63 = 97 is
        // accepted in the stored layouts above.
        QTest::newRow("right edge at 98 mm") << 5 << QStringLiteral("15,50,128,48,10,0,8")
                                             << QString() << QStringLiteral("运费 ") + outside;
        QTest::newRow("two refused: lower id named")
            << 4 << QStringLiteral("3,2,102,40,10,0,8|15,50,102,48,10,0,8") << QString()
            << QStringLiteral("包装服务费 ") + outside;
        // On this type each field is tied to its own part, so a position that is valid for a
        // third-part field is refused for field 2.
        QTest::newRow("210: second-part field in the third part")
            << 6 << QStringLiteral("2,3,186,29,11,0,8") << QString()
            << QStringLiteral("散单、代收货款服务费 ") + thirdPart;
        QTest::newRow("210: third-part field in the band")
            << 6 << QString() << QStringLiteral("26,3,102,40,10,0,8")
            << QStringLiteral("托寄物 ") + thirdPart;
        // The same field with the same size and height is accepted at x = 3, so it is the
        // horizontal position alone that is refused here.
        QTest::newRow("210: id 26 at x 33")
            << 6 << QString() << QStringLiteral("26,33,186,29,11,0,8")
            << QStringLiteral("托寄物 ") + thirdPart;
    }
    void refusedFields()
    {
        QFETCH(int, type);
        QFETCH(QString, second);
        QFETCH(QString, third);
        QFETCH(QString, message);
        open(type, second, third);
        // Queued before saving, because the refusal opens a message box that needs an answer.
        DialogAnswers::queueMessageBox(0);
        QCOMPARE(save(), QStringList{QStringLiteral("<not emitted>")});
        const auto boxes = DialogAnswers::shownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).title, QStringLiteral("提示"));
        QCOMPARE(boxes.at(0).text, message);
        // A refused layout leaves the designer open, so the user can correct it.
        QVERIFY(designer->isVisible());
    }

    // Pixels are cut to whole millimetres: 11 px is 2 mm, which is refused.
    void positionsTruncate()
    {
        open(4, QStringLiteral("0,3,102,40,10,0,8"));
        // Moves the label directly, which shows that saving reads the labels' present geometry and
        // not the numbers the layout was loaded with.
        designer->fieldLabel(0)->move(11, 410);
        DialogAnswers::queueMessageBox(0);
        QCOMPARE(save(), QStringList{QStringLiteral("<not emitted>")});
        // 15 / 4 is cut to 3 and 413 / 4 to 103, so the position is accepted and saved without
        // rounding up.
        designer->fieldLabel(0)->move(15, 413);
        QCOMPARE(save().value(0), QStringLiteral("0,3,103,40,10,0,8"));
    }

    void uncheckAndCheckAgain()
    {
        open(4, QStringLiteral("0,3,102,40,10,1,12|15,51,116,30,5,1,10"));
        clickBox(0);
        QVERIFY(!designer->fieldLabel(0)->isVisible());
        // The handles are separate widgets, so they have to disappear together with the label.
        QVERIFY(!designer->selection()
                     ->selectionOf(designer->fieldLabel(0))
                     ->handle(WidgetHandle::HandleMove)
                     ->isVisible());
        QCOMPARE(save().value(0), QStringLiteral("15,51,116,30,5,1,10"));
        clickBox(0);
        // Unchecking only hides a field: its place, bold flag and size 12 return when it is
        // checked again.
        QVERIFY(designer->fieldLabel(0)->isVisible());
        QCOMPARE(designer->fieldLabel(0)->geometry(), QRect(12, 410, 160, 40));
        QCOMPARE(save().value(0), QStringLiteral("0,3,102,40,10,1,12|15,51,116,30,5,1,10"));
    }

    void backEmitsEmptyStrings()
    {
        open(4, QStringLiteral("0,3,102,40,10,0,8"));
        QSignalSpy closed(designer.get(), &QKXCustom::QKXclose);
        QTest::mouseClick(designer->backButton(), Qt::LeftButton);
        // Going back uses the same signal as saving, with two empty strings, which is also what
        // saving an empty layout gives.
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toString(), QString());
        QCOMPARE(closed.at(0).at(1).toString(), QString());
    }

    void fontBoxesNeedACurrentField()
    {
        open(4, QStringLiteral("0,3,102,40,10,0,8"));
        // No field has been clicked since opening, so there is no current field and the choices
        // must not change field 0.
        designer->weightBox()->setCurrentIndex(1);
        designer->sizeBox()->setCurrentIndex(15);
        QCOMPARE(designer->fields().value(0).bold, false);
        QCOMPARE(designer->fields().value(0).fontSize, 8);
        QCOMPARE(save().value(0), QStringLiteral("0,3,102,40,10,0,8"));
    }

    void newFieldStartsAtSize8()
    {
        open(5);
        // A size chosen before the field exists must not carry over: the new field starts at 8,
        // and selecting it sets the box to 8 as well.
        designer->sizeBox()->setCurrentIndex(3);
        clickBox(7);
        QCOMPARE(designer->fields().value(7).fontSize, 8);
        QTest::mouseClick(designer.get(), Qt::LeftButton, {},
                          designer->fieldLabel(7)->geometry().center());
        QCOMPARE(designer->sizeBox()->currentText(), QStringLiteral("8"));
        QCOMPARE(designer->fieldLabel(7)->font().pointSize(), 8);
    }

    void thirdPartBoxesByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("150") << 4;
        QTest::newRow("180") << 5;
        QTest::newRow("210") << 6;
    }
    void thirdPartBoxesByType()
    {
        QFETCH(int, type);
        open(type);
        // Ids 26 to 35 belong to the third part and are shown for type 6 only. The boxes exist for
        // the other types too, merely hidden, so fieldBox(26) can be asked for its text in every
        // case.
        for (int id = 0; id < 36; ++id)
            QCOMPARE(designer->fieldBox(id)->isVisible(), id < 26 || type == 6);
        QCOMPARE(designer->fieldBox(26)->text(), QStringLiteral("托寄物"));
        QCOMPARE(designer->fieldBox(2)->text(), QStringLiteral("散单、代收货款服务费"));
    }

    // Fonts differ between machines, so this only checks that the preview
    // renders; with NQP_SCREENSHOT_DIR set the picture is kept for a look.
    void screenshot()
    {
        open(6, QStringLiteral("0,3,102,40,10,0,8|15,51,116,30,5,1,10"),
             QStringLiteral("26,3,186,29,11,0,8"));
        QTest::mouseClick(designer.get(), Qt::LeftButton, {},
                          designer->fieldLabel(15)->geometry().center());
        const QImage image = designer->grab().toImage();
        QVERIFY(!image.isNull());
        // The black band line of the second part at 102 mm (y = 408).
        QCOMPARE(image.pixelColor(200, 408), QColor(Qt::black));
        // When the variable is not set this is empty and no picture is written. mkpath also
        // succeeds if the folder already exists.
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(image.save(dir + QStringLiteral("/printtemplate_designer.png")));
        }
    }
};

NQP_TEST_MAIN(PrintTemplateDesignerTest)
#include "tst_printtemplatedesigner.moc"
