// The print-template create/edit form: the record it builds for a new
// template, the A4 logo rule, the custom-layout guard and loading short rows;
// then the form driven by the mouse: the designer opened over it, and the
// record of new, edited, A4 and custom templates.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "platform/DialogAnswers.h"
#include "settings/printtemplate/PrintTempTypeWidget.h"
#include "settings/printtemplate/QKXCustom.h"
#include "settings/printtemplate/PrintTemplateTypes.h"
#include "settings/printtemplate/QKXHideInfo.h"
#include "settings/printtemplate/create_template_print_bill.h"

namespace {

// Field 0 moved to (12, 408) and sized 160 x 40 px: 3, 102, 40 x 10 mm.
const QString kFieldZero = QStringLiteral("0,3,102,40,10,0,8");

// Collects the texts in the order DialogAnswers holds them. Tests compare the whole list, so an
// unexpected extra box fails them as surely as a missing one.
QStringList boxTexts()
{
    QStringList out;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        out << box.text;
    return out;
}

// Bits that differ from the default bits of a new template, as "a,b".
QString changedBits(const QBitArray &bits)
{
    QStringList out;
    // The loop runs to the longer of the two sizes and reads bits beyond the end of a short array
    // as clear, so a default bit lost by truncation is listed too. With boxes 0 and 1 toggled on a
    // new form the result is "0,1"; an untouched form gives an empty string.
    const QBitArray defaults = defaultHideBits();
    for (int i = 0; i < qMax(bits.size(), defaults.size()); ++i)
        if ((i < bits.size() && bits.testBit(i)) != defaults.testBit(i))
            out << QString::number(i);
    return out.join(QLatin1Char(','));
}

// The row the template page hands over when a template is edited.
QList<QVariant> editedRow()
{
    // The order of the values is the contract with loadTemplateRow: name, type name and remark
    // come first, the default flag is the fifth value, then the bill remark, the hide bits as text
    // and as an array, and near the end the second and third part of the layout. The third part is
    // empty here, so the "edit" row expects only kFieldZero back.
    const QBitArray bits = defaultHideBits();
    return {QStringLiteral("旧名"), templateTypeName(5), QStringLiteral("旧备注"), QStringLiteral("100"),
            false, QStringLiteral("易碎"), encodeHideBits(bits), bits, QString(), kFieldZero, QString()};
}

} // namespace

// Two styles of test share this class. Some build a local form, never show it and call its slots
// directly; that local `dialog` hides the member of the same name. The others call open() and
// drive the member with mouse and keyboard. A QVERIFY or QCOMPARE that fails inside a helper
// returns from that helper only, so the caller goes on unless it checks the result itself.
class PrintTemplateDialogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<create_template_print_bill> dialog;

    // The form must be exposed before any click, because click() refuses a widget that is not
    // visible.
    void open()
    {
        dialog = std::make_unique<create_template_print_bill>();
        dialog->resize(1400, 1000);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // `at` is in the widget's own coordinates. A null point stands for the centre, so the exact
    // corner (0, 0) cannot be asked for.
    void click(QWidget *widget, QPoint at = QPoint())
    {
        QVERIFY(widget && widget->isVisible());
        // scrolled into view first, as a person would
        for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p))
                area->ensureWidgetVisible(widget);
        // With QTEST_QPA_MOUSE_HANDLING defined the click goes through the window and reaches
        // whatever widget lies at that spot. That is why the scrolling above matters: a widget
        // outside the visible part of its scroll area would not receive it.
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    }

    // A check box reacts over its indicator and text, not over the empty space to their right, so
    // the centre of a wide box with a short label could miss. Five pixels from the left edge lands
    // on the indicator.
    void clickBox(QCheckBox *box) { click(box, QPoint(5, box->height() / 2)); }

    // A click on the picture of a thumbnail, as a person chooses a type.
    void clickThumbnail(int type)
    {
        templateLabel *thumbnail = dialog->picker()->thumbnail(type);
        QVERIFY(thumbnail);
        // The picture's geometry is relative to its parent, so its top-left corner plus (6, 6)
        // gives a point just inside the picture in the thumbnail's coordinates.
        click(thumbnail, thumbnail->pictureLabel()->geometry().topLeft() + QPoint(6, 6));
    }

    void typeInto(QLineEdit *edit, const QString &text)
    {
        // Select and delete first, as the committed string is inserted at the cursor and would
        // otherwise be joined to the old text, for instance the name loaded by the "load" step.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Chinese comes from the input method as a committed string
        QInputMethodEvent input;
        input.setCommitString(text);
        // sendEvent delivers at once, so the text can be compared right after it without running
        // the event loop.
        QApplication::sendEvent(edit, &input);
        QCOMPARE(edit->text(), text);
    }

    // Both points are in the coordinates of `on`, so `on` has to stay in place during the drag.
    // place() therefore passes the designer and not the label, which moves under the pointer.
    void drag(QWidget *on, const QPoint &from, const QPoint &to)
    {
        QTest::mousePress(on, Qt::LeftButton, {}, from);
        QTest::mouseMove(on, to);
        QTest::mouseRelease(on, Qt::LeftButton, {}, to);
    }

    // Opens the designer with "自定义"; it lies over the whole form.
    QKXCustom *openDesigner()
    {
        // Returns null on any failed expectation, so callers must check the pointer before using
        // it.
        click(dialog->customButton());
        QKXCustom *designer = dialog->designer();
        if (!designer)
            return nullptr;
        // A widget inside a QScrollArea is a child of the area's viewport, hence two steps up to
        // reach the area. Its geometry has to equal the form's rect, which proves that the
        // designer covers the whole form.
        auto *area = qobject_cast<QScrollArea *>(designer->parentWidget()->parentWidget());
        if (!area || area->geometry() != dialog->rect() || !designer->isVisible())
            return nullptr;
        return designer;
    }

    // Moves a field by its middle, then sizes it by its bottom-right handle.
    void place(QKXCustom *designer, int id, const QRect &pixels)
    {
        QLabel *label = designer->fieldLabel(id);
        QVERIFY(label && label->isVisible());
        const QPoint grip = label->geometry().center();
        // The pointer travels by the difference between the wanted and the present corner. For
        // field 0, going from (8, 392) to (12, 408), that is (4, 16).
        drag(designer, grip, grip + pixels.topLeft() - label->pos());
        QCOMPARE(label->pos(), pixels.topLeft());
        // Read only after the move, since the corner has moved with the label.
        // QRect::bottomRight() is the last pixel inside, so adding (3, 3) grabs a point just
        // outside the label, where the handle is expected.
        const QPoint corner = label->geometry().bottomRight() + QPoint(3, 3);
        drag(designer, corner,
             corner + QPoint(pixels.width() - label->width(), pixels.height() - label->height()));
        // Compares position and size together, so a resize that also shifts the label is caught.
        QCOMPARE(label->geometry(), pixels);
    }

    // Ticks field 0 and places it at (12, 408) 160 x 40; ticks field 15 and
    // unticks it again, so it is not saved.
    void drawFieldZero(QKXCustom *designer)
    {
        // The click toggles, so this needs a designer in which fields 0 and 15 are unticked.
        // Called on a designer that already shows a saved field 0, it would remove the field
        // instead of drawing it.
        clickBox(designer->fieldBox(0));
        QLabel *label = designer->fieldLabel(0);
        QVERIFY(label && label->isVisible());
        // The starting place of a newly ticked field 0. If the designer's default layout changes,
        // this fails here rather than as a puzzling offset in the drag.
        QCOMPARE(label->pos(), QPoint(8, 392));
        place(designer, 0, QRect(12, 408, 160, 40));
        clickBox(designer->fieldBox(15));
        QVERIFY(designer->fieldLabel(15)->isVisible());
        clickBox(designer->fieldBox(15));
        // The label still exists after unticking and is merely hidden, which is why it can be
        // asked for its visibility.
        QVERIFY(!designer->fieldLabel(15)->isVisible());
    }

    // Runs one step of the recordOfTheForm table. A step is a word, or a word and an argument
    // after a colon; "box:32" clicks box 32. The argument is everything after the first colon, so
    // typed text may itself contain colons.
    void runStep(const QString &step)
    {
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step == QLatin1String("load")) {
            // as the page does: show, load the row, then edit mode
            dialog->loadTemplateRow(editedRow());
            dialog->editMode = 1;
        } else if (step.startsWith(QLatin1String("name:"))) {
            typeInto(dialog->nameEdit(), arg);
        } else if (step.startsWith(QLatin1String("remark:"))) {
            typeInto(dialog->remarkEdit(), arg);
        } else if (step == QLatin1String("no")) {
            click(dialog->noButton());
        } else if (step.startsWith(QLatin1String("thumb:"))) {
            clickThumbnail(arg.toInt());
        } else if (step.startsWith(QLatin1String("box:"))) {
            clickBox(dialog->hidePanel()->box(arg.toInt()));
        } else if (step == QLatin1String("custom")) { // a refused "自定义"
            // Queued before the click, because the message box opens and is answered while the
            // click is still being handled.
            DialogAnswers::queueMessageBox(0);
            click(dialog->customButton());
            QVERIFY(!dialog->designer());
        } else if (step == QLatin1String("design")) {
            QKXCustom *designer = openDesigner();
            QVERIFY(designer);
            drawFieldZero(designer);
            click(designer->saveButton());
            QVERIFY(!dialog->designer());
        } else if (step == QLatin1String("designBack")) {
            // Back closes the designer and drops the layout the form held, also one that came from
            // a loaded row.
            QKXCustom *designer = openDesigner();
            QVERIFY(designer);
            click(designer->backButton());
            QVERIFY(!dialog->designer());
        } else if (step == QLatin1String("ok")) {
            click(dialog->okButton());
        } else {
            // An unknown word fails the row, so a typing mistake in the table cannot pass as a
            // step that does nothing.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

private slots:
    // Qt Test runs this before each test function and again for each data row. Clearing the
    // answers also matters for boxTexts(), which would otherwise report boxes of an earlier row.
    void init()
    {
        GlobalData::instance()->resetForTest();
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
    }

    // Runs after failed tests as well, when the form may still be open. Answer 0 is "取消", so
    // destroying the form saves nothing. Tests with a local form leave the member null and skip
    // the question.
    void cleanup()
    {
        // a form still asking on hide asks when it goes
        if (dialog && dialog->hidePanel()->askOnHide)
            DialogAnswers::queueMessageBox(0);
        dialog.reset();
    }

    void newTemplateRecord()
    {
        create_template_print_bill dialog;
        QSignalSpy commit(&dialog, &create_template_print_bill::signalCommit);
        dialog.on_btn_ok_clicked(); // empty name: nothing emitted
        QCOMPARE(commit.count(), 0);
        QVERIFY(dialog.nameEdit()->styleSheet().contains(QStringLiteral("#e30920")));
        dialog.nameEdit()->setText(QStringLiteral("甲"));
        dialog.on_btn_ok_clicked();
        QCOMPARE(commit.count(), 1);
        // buildTemplateRecord gives the record to the caller, so it is held in a unique_ptr that
        // frees it even when a check below returns early.
        std::unique_ptr<PrintTemplateRecord> r(dialog.buildTemplateRecord());
        // No thumbnail was chosen, so this is the type a new form starts with.
        QCOMPARE(r->templateType, QStringLiteral("4"));
        QVERIFY(r->isDefault);
        QCOMPARE(r->hideBits, defaultHideBits());
        QCOMPARE(r->hideInfo, encodeHideBits(defaultHideBits()));
        QVERIFY(!r->createTime.isEmpty());
    }

    void a4ClickFillsNameAndLogo()
    {
        create_template_print_bill dialog;
        // Gives the form both layout parts, as a saved design would, so that the checks below can
        // show that choosing type 7 empties them.
        dialog.sltoQKXcustomWidget(QStringLiteral("0,1,1,10,5,0,8"), QStringLiteral("26,1,1,10,5,0,8"));
        dialog.picker()->selectType(7, true);
        dialog.slotTempName(QStringLiteral("匿码A4运单（二联运单）"), 7);
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("匿码A4运单（二联运单）"));
        const QBitArray bits = dialog.hidePanel()->hideBits();
        QVERIFY(bits.testBit(36));
        for (int bit : {35, 37, 38, 39})
            QVERIFY(!bits.testBit(bit));
        QVERIFY(dialog.secondPart().isEmpty());
        QVERIFY(dialog.thirdPart().isEmpty());
        // The edit already holds a name, so a second suggestion must not replace it.
        dialog.slotTempName(QStringLiteral("其他"), 7);
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("匿码A4运单（二联运单）"));
        // custom layouts only for 4-6
        DialogAnswers::queueMessageBox(0);
        dialog.on_btn_custom_clicked();
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("只支持匿码150、匿码180、匿码210面单！"));
        QVERIFY(!dialog.designer());
    }

    void loadsShortRowsAndDefaults()
    {
        create_template_print_bill dialog;
        QBitArray few(3);
        few.setBit(0);
        few.setBit(2);
        // Seven values instead of the eleven in editedRow(): the row ends before the bit array, so
        // the bits have to come from their encoded text.
        dialog.loadTemplateRow({QStringLiteral("乙"), templateTypeName(5), QStringLiteral("备注"),
                                QStringLiteral("9"), true, QStringLiteral("易碎"), encodeHideBits(few)});
        dialog.editMode = 1;
        // The row was loaded as the default template, and for such a row the "yes" button is
        // disabled.
        QVERIFY(!dialog.yesButton()->isEnabled());
        std::unique_ptr<PrintTemplateRecord> r(dialog.buildTemplateRecord());
        QCOMPARE(r->templateType, QStringLiteral("5"));
        QVERIFY(r->isDefault);
        QCOMPARE(r->billRemark, QStringLiteral("易碎"));
        QVERIFY(r->createTime.isEmpty());
        // Three loaded bits are filled up to the full count with clear bits, not with the defaults
        // of a new template.
        QCOMPARE(r->hideBits.size(), kHideBitCount);
        QVERIFY(r->hideBits.testBit(0) && !r->hideBits.testBit(1) && r->hideBits.testBit(2));
        for (int i = 3; i < kHideBitCount; ++i)
            QVERIFY(!r->hideBits.testBit(i));
    }
    // The designer over the form: fields ticked and unticked with the mouse,
    // saved into the form; opened again it shows the saved field, and its
    // Back leaves the form without a layout.
    void designerOpenedFromTheForm()
    {
        open();
        QKXCustom *designer = openDesigner();
        QVERIFY(designer);
        // A field has no label until it is first ticked, so null is expected here.
        QVERIFY(!designer->fieldLabel(0));
        drawFieldZero(designer);
        click(designer->saveButton());
        QVERIFY(!dialog->designer());
        // Field 15 was unticked again and must leave no trace in the saved text.
        QCOMPARE(dialog->secondPart(), kFieldZero);
        QVERIFY(dialog->thirdPart().isEmpty());
        QVERIFY(dialog->okButton()->isVisible());

        // Fetched anew, since the first designer is gone after saving and the old pointer must not
        // be used.
        designer = openDesigner();
        QVERIFY(designer);
        QVERIFY(designer->fieldBox(0)->isChecked());
        QVERIFY(!designer->fieldBox(15)->isChecked());
        // The expected top is 410 and not the 408 the field was dropped at, so the rectangle from
        // drawFieldZero cannot be reused here.
        QCOMPARE(designer->fieldLabel(0)->geometry(), QRect(12, 410, 160, 40));
        click(designer->backButton());
        QVERIFY(!dialog->designer());
        QVERIFY(dialog->secondPart().isEmpty());
        QVERIFY(boxTexts().isEmpty());
    }

    // The 210 label has a third part: fields 26 and up are saved there.
    void designerThirdPart()
    {
        open();
        // The type is chosen before the designer opens, because the designer offers the fields of
        // the third part for this label.
        clickThumbnail(6);
        QCOMPARE(dialog->picker()->selectedIndex(), 6);
        QKXCustom *designer = openDesigner();
        QVERIFY(designer);
        clickBox(designer->fieldBox(26));
        // the third part's left box: 3, 187, 25 x 8 mm
        place(designer, 26, QRect(12, 748, 100, 32));
        // Created before the click so that the signal sent while saving is counted. The spy keeps
        // its own count, which can be read after the designer has closed.
        QSignalSpy closed(designer, &QKXCustom::QKXclose);
        click(designer->saveButton());
        QCOMPARE(boxTexts(), QStringList());
        QCOMPARE(closed.count(), 1);
        QVERIFY(dialog->secondPart().isEmpty());
        // Four pixels make one millimetre: 12, 748, 100 and 32 px become 3, 187, 25 and 8 mm.
        QCOMPARE(dialog->thirdPart(), QStringLiteral("26,3,187,25,8,0,8"));
        std::unique_ptr<PrintTemplateRecord> r(dialog->buildTemplateRecord());
        QCOMPARE(r->templateType, QStringLiteral("6"));
        QCOMPARE(r->printCustom3rd, QStringLiteral("26,3,187,25,8,0,8"));
    }

    // Column "bits" lists what differs from defaultHideBits(), not the set bits, and "createTime"
    // says whether a time is filled in. The other columns hold the values expected in the record
    // after the last step.
    void recordOfTheForm_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("commits");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<bool>("createTime");
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("billRemark");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("new") << QStringList{"name:新模板", "remark:仓库", "no", "box:0", "box:1", "ok"} << 1
                             << "新模板" << "4" << false << true << "0,1" << "" << "仓库" << ""
                             << QStringList();
        // Ticking 32 unticks 1 again, so only 32 is left as a difference.
        QTest::newRow("new, half and full address exclusive")
            << QStringList{"name:新模板", "box:1", "box:32", "ok"} << 1 << "新模板" << "4" << true << true
            << "32" << "" << "" << "" << QStringList();
        // Nothing is committed without a name, yet the record can still be built and shows the
        // other input.
        QTest::newRow("new without a name") << QStringList{"box:0", "ok"} << 0 << "" << "4" << true << true
                                            << "0" << "" << "" << "" << QStringList();
        QTest::newRow("edit") << QStringList{"load", "remark:改过", "ok"} << 1 << "旧名" << "5" << false
                              << false << "" << kFieldZero << "改过" << "易碎" << QStringList();
        QTest::newRow("edit, renamed, layout dropped by Back")
            << QStringList{"load", "name:新名", "designBack", "ok"} << 1 << "新名" << "5" << false << false
            << "" << "" << "旧备注" << "易碎" << QStringList();
        QTest::newRow("edit, another type drops the layout")
            << QStringList{"load", "thumb:4", "ok"} << 1 << "旧名" << "4" << false << false << ""
            << "" << "旧备注" << "易碎" << QStringList();
        // Two bits differ from the defaults because choosing A4 clears 35, which is set in a new
        // template, and sets 36. The refused "自定义" adds the message and changes nothing in the
        // record.
        QTest::newRow("A4") << QStringList{"thumb:7", "custom", "ok"} << 1 << "匿码A4运单（二联运单）" << "7"
                            << true << true << "35,36" << "" << "" << ""
                            << QStringList{"只支持匿码150、匿码180、匿码210面单！"};
        // The second click on the same thumbnail must neither replace the typed name nor toggle
        // the logo bit back.
        QTest::newRow("A4 keeps a typed name")
            << QStringList{"name:我的A4", "thumb:7", "thumb:7", "ok"} << 1 << "我的A4" << "7" << true << true
            << "35,36" << "" << "" << "" << QStringList();
        QTest::newRow("custom 150") << QStringList{"thumb:4", "design", "ok"} << 1
                                    << "匿码100*150（二联运单）" << "4" << true << true << "" << kFieldZero
                                    << "" << "" << QStringList();
        // Type 6 has a third part, but field 0 belongs to the second, so the layout is stored
        // there as for type 4.
        QTest::newRow("custom 210") << QStringList{"name:甲", "thumb:6", "design", "ok"} << 1 << "甲" << "6"
                                    << true << true << "" << kFieldZero << "" << "" << QStringList();
        // The design is made first and then type 4, already selected, is clicked: choosing a type
        // drops the layout even when the type stays the same.
        QTest::newRow("custom, then the same type clicked again")
            << QStringList{"name:甲", "design", "thumb:4", "ok"} << 1 << "甲" << "4" << true << true << ""
            << "" << "" << "" << QStringList();
    }

    // The record the page takes after "提交", for forms filled with the mouse
    // and the keyboard.
    void recordOfTheForm()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, commits);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(bool, isDefault);
        QFETCH(bool, createTime);
        QFETCH(QString, bits);
        QFETCH(QString, second);
        QFETCH(QString, remark);
        QFETCH(QString, billRemark);
        QFETCH(QStringList, messages);
        open();
        QSignalSpy commit(dialog.get(), &create_template_print_bill::signalCommit);
        QSignalSpy closed(dialog.get(), &create_template_print_bill::signalClose);
        for (const QString &step : qAsConst(steps)) {
            runStep(step);
            // Checks inside runStep only leave runStep. Without this test the remaining steps
            // would go on after a failure and hide which one broke.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("at step ") + step));
        }
        QCOMPARE(commit.count(), commits);
        // Submitting sends signalCommit alone; closing the form is left to the receiver.
        QCOMPARE(closed.count(), 0);
        QCOMPARE(boxTexts(), messages);
        std::unique_ptr<PrintTemplateRecord> r(dialog->buildTemplateRecord());
        QCOMPARE(r->templateName, name);
        QCOMPARE(r->templateType, type);
        QCOMPARE(r->isDefault, isDefault);
        QCOMPARE(!r->createTime.isEmpty(), createTime);
        QCOMPARE(changedBits(r->hideBits), bits);
        QCOMPARE(r->hideBits.size(), kHideBitCount);
        QCOMPARE(r->hideInfo, encodeHideBits(r->hideBits));
        QCOMPARE(r->printCustom2nd, second);
        // No step draws a field of the third part, so this holds for every row.
        QVERIFY(r->printCustom3rd.isEmpty());
        QCOMPARE(r->templateRemark, remark);
        QCOMPARE(r->billRemark, billRemark);
        if (commits == 0)
            QVERIFY(dialog->nameEdit()->styleSheet().contains(QStringLiteral("#e30920")));
    }

    // Answer 1 stands for "确定" and 0 for "取消". In the last row the user agrees to save, but the
    // empty name prevents the commit.
    void backButton_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("commits");
        QTest::newRow("取消") << QStringLiteral("甲") << 0 << 0;
        QTest::newRow("确定 with a name") << QStringLiteral("甲") << 1 << 1;
        QTest::newRow("确定 without a name") << QString() << 1 << 0;
    }

    // "< 返回" asks whether to save; it closes in every case.
    void backButton()
    {
        QFETCH(QString, name);
        QFETCH(int, answer);
        QFETCH(int, commits);
        open();
        if (!name.isEmpty())
            typeInto(dialog->nameEdit(), name);
        QSignalSpy commit(dialog.get(), &create_template_print_bill::signalCommit);
        QSignalSpy closed(dialog.get(), &create_template_print_bill::signalClose);
        DialogAnswers::queueMessageBox(answer);
        click(dialog->backButton());
        QCOMPARE(boxTexts(), QStringList{"是否保存此面单信息？"});
        QCOMPARE(commit.count(), commits);
        QCOMPARE(closed.count(), 1);
        // Back has already asked, so the flag must be off or hiding the form would ask a second
        // time. It also keeps cleanup() from queueing an answer nobody takes.
        QVERIFY(!dialog->hidePanel()->askOnHide);
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PrintTemplateDialogTest)
#include "tst_printtemplatedialog.moc"
