// The print-template create/edit form: the record it builds for a new
// template, the A4 logo rule, the custom-layout guard and loading short rows.
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "platform/DialogAnswers.h"
#include "settings/printtemplate/PrintTempTypeWidget.h"
#include "settings/printtemplate/PrintTemplateTypes.h"
#include "settings/printtemplate/QKXHideInfo.h"
#include "settings/printtemplate/create_template_print_bill.h"

class PrintTemplateDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        GlobalData::instance()->resetForTest();
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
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
        std::unique_ptr<PrintTemplateRecord> r(dialog.buildTemplateRecord());
        QCOMPARE(r->templateType, QStringLiteral("4"));
        QVERIFY(r->isDefault);
        QCOMPARE(r->hideBits, defaultHideBits());
        QCOMPARE(r->hideInfo, encodeHideBits(defaultHideBits()));
        QVERIFY(!r->createTime.isEmpty());
    }

    void a4ClickFillsNameAndLogo()
    {
        create_template_print_bill dialog;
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
        dialog.loadTemplateRow({QStringLiteral("乙"), templateTypeName(5), QStringLiteral("备注"),
                                QStringLiteral("9"), true, QStringLiteral("易碎"), encodeHideBits(few)});
        dialog.editMode = 1;
        QVERIFY(!dialog.yesButton()->isEnabled());
        std::unique_ptr<PrintTemplateRecord> r(dialog.buildTemplateRecord());
        QCOMPARE(r->templateType, QStringLiteral("5"));
        QVERIFY(r->isDefault);
        QCOMPARE(r->billRemark, QStringLiteral("易碎"));
        QVERIFY(r->createTime.isEmpty());
        QCOMPARE(r->hideBits.size(), kHideBitCount);
        QVERIFY(r->hideBits.testBit(0) && !r->hideBits.testBit(1) && r->hideBits.testBit(2));
        for (int i = 3; i < kHideBitCount; ++i)
            QVERIFY(!r->hideBits.testBit(i));
    }
};

QTEST_MAIN(PrintTemplateDialogTest)
#include "tst_printtemplatedialog.moc"
