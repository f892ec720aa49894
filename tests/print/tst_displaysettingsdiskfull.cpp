// The "显示设置" dialogs saved on a full disk (DiskBudget): the order list's
// (from the delivery page) and the route list's. Refused, the dialog stays
// open with the boxes as the clerk ticked them, says the disk is full, and
// the settings in use stay as stored; OK once there is room stores them.
#include <QCheckBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionButton>

#include "DiskBudget.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "platform/DialogAnswers.h"
#include "print/PrintTheDelivery.h"
#include "print/show_setting.h"

namespace {

// Aims at the indicator rectangle the current style computes for this box. QTest clicks the
// widget's centre by default, which on a wide box with a short label can lie outside the area that
// toggles it.
void click(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

QString refusal()
{
    return QStringLiteral("提示|显示设置保存失败。\n") + DatabaseOperator::diskFullText();
}

// TRUNCATE moves the write-ahead log into the database file and cuts the log to zero bytes. The
// next save then has to grow the log instead of overwriting space it already holds, so it really
// needs disk room.
bool truncateLog(DatabaseOperator *db)
{
    QSqlQuery checkpoint(db->userDatabase());
    return checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

} // namespace

class TestDisplaySettingsDiskFull : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DiskBudget::install(); }
    void init() { DialogAnswers::setScripted(true); }
    void cleanup()
    {
        DiskBudget::lift();
        DialogAnswers::clear();
    }

    void orderListSettingsKeptInTheDialog()
    {
        DeliveryFixture fx(false);
        QVERIFY(fx.isValid());
        QWidget mainWindow;
        PrintTheDelivery page(fx.db(), &mainWindow);
        // A copy taken before the dialog opens, compared after the refused save. Box 5 is the one
        // toggled, hence at least six entries.
        const QList<QVariant> inUse = displayColumnFlags;
        QVERIFY(inUse.size() > 5);
        const bool source = inUse.at(5).toBool();
        QVERIFY(truncateLog(fx.db()));

        bool refused = false;
        ModalSteps steps;
        // Registered before the page opens the dialog, because that call returns only once the
        // dialog is closed. A failing QVERIFY in here leaves just the lambda, so `refused` is set
        // after the checks to show they were all passed.
        steps.add([&](QWidget *w) {
            auto *d = qobject_cast<show_setting *>(w);
            QVERIFY(d);
            click(d->columnBoxes().at(5));
            DialogAnswers::queueMessageBox(0);
            {
                // The zero budget covers only the click on OK; the retry further down runs without
                // it.
                DiskBudget::Guard full(0);
                QTest::mouseClick(d->okButton(), Qt::LeftButton);
            }
            QCOMPARE(shownBoxes(), QStringList{refusal()});
            QVERIFY(d->isVisible());
            QCOMPARE(d->columnBoxes().at(5)->isChecked(), !source);
            QCOMPARE(displayColumnFlags, inUse);
            refused = true;
            // Forgets the refusal box, so the empty list expected at the end speaks for the second
            // OK alone.
            DialogAnswers::clear();
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        page.slot_onShowSettingclicked();
        QCOMPARE(steps.remaining(), 0);
        QVERIFY(refused);
        QCOMPARE(shownBoxes(), QStringList());
        // Emptying the globals and loading them again shows the toggled value comes from the
        // database and not from memory.
        displayColumnFlags.clear();
        displayColumnMap.clear();
        fx.db()->initDisplaySettings(false);
        QCOMPARE(displayColumnFlags.value(5).toBool(), !source);
    }

    void routeSettingsKeptInTheDialog()
    {
        DeliveryFixture fx(false);
        QVERIFY(fx.isValid());
        // Starts out empty so that a refused save which still touched the settings in use would
        // show up.
        GlobalData::instance()->routeDisplayFlags.clear();
        const QString stored = fx.db()->routeDisplaySetting();
        show_settingRoute dialog(nullptr, fx.db());
        dialog.show();
        click(dialog.boxes().at(20));
        QVERIFY(dialog.boxes().at(20)->isChecked());
        QVERIFY(truncateLog(fx.db()));
        DialogAnswers::queueMessageBox(0);
        {
            DiskBudget::Guard full(0);
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        }
        QCOMPARE(shownBoxes(), QStringList{refusal()});
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.boxes().at(20)->isChecked());
        QCOMPARE(fx.db()->routeDisplaySetting(), stored);
        QVERIFY(GlobalData::instance()->routeDisplayFlags.isEmpty());

        DialogAnswers::clear();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(shownBoxes(), QStringList());
        // The stored text holds one character per box, so position 20 belongs to box 20.
        QCOMPARE(fx.db()->routeDisplaySetting().mid(20, 1), QStringLiteral("1"));
        QCOMPARE(GlobalData::instance()->routeDisplayFlags, fx.db()->routeDisplaySetting());
    }
};

NQP_TEST_MAIN(TestDisplaySettingsDiskFull)
#include "tst_displaysettingsdiskfull.moc"
