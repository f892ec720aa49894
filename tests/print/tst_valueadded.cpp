// The domestic value-added panel and the rules it shares with the others.
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "database/OrderRecord.h"
#include "orderform/ValueAddedRules.h"
#include "orderform/other_widget.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QToolTip>
#include <QTest>

#include <functional>
#include <memory>

using PanelSetup = std::function<void(other_widget &)>;
// Registers the alias with Qt's meta-type system so that a std::function can travel in a QVariant:
// addColumn<PanelSetup>() and QFETCH(PanelSetup, setup) in checkInput need it. It has to stay at
// global scope and before the first use of the type in a test.
Q_DECLARE_METATYPE(PanelSetup)

namespace {

// "Today" for every test, set through the manual clock in init(). The expected dates depend on it:
// 2026-05-20 counts as today, 2026-05-01 as past, and pastDeliveryDate moves the clock one day on
// from here.
const QDateTime kNow(QDate(2026, 5, 20), QTime(10, 30));

// Flags as a text of '0'/'1', bit 0 first.
QBitArray flagsFrom(const QString &text)
{
    // The array takes the length of the text, not a fixed 17, so a 16-character text gives a
    // record with 16 flags. clickedFlags and loadSixteenFlags rely on this to feed the panel a
    // shorter flag set.
    QBitArray bits(text.size());
    for (int i = 0; i < text.size(); ++i)
        bits.setBit(i, text.at(i) == QLatin1Char('1'));
    return bits;
}

// Inverse of flagsFrom. The text is as long as the array, so comparing two texts catches a wrong
// number of flags as well as a wrong bit, and a failed comparison prints something readable.
QString flagText(const QBitArray &bits)
{
    QString text;
    for (int i = 0; i < bits.size(); ++i)
        text += bits.testBit(i) ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

// Every field the domestic panel writes, as one comparable list.
QStringList domesticFields(const OrderServiceRecord &r)
{
    // The position in this list is the contract with the "saved" column of roundTrip_data: 20
    // entries, with the flags at index 13, the two KEJ texts at 14 and 15, and the two booleans
    // turned into words at 16 and 17. Adding or moving an entry here means changing every row
    // there.
    return {r.codAmount,
            r.codCard,
            r.insuredAmount,
            r.custField1,
            r.custField2,
            r.custField3,
            r.custField4,
            r.custField5,
            r.timedDate,
            r.timedTime,
            r.fragileFee,
            r.stdPackFee,
            r.indPackFee,
            flagText(r.flags),
            r.kejBasic,
            r.kejPlus,
            r.freshService ? "fresh" : "-",
            r.topayPreferential ? "topay" : "-",
            r.topayPreferentialCustcode,
            r.podModelAddress};
}

// Sends single key presses, so the validator and the maximum length judge each character as they
// would for a clerk; setText() would bypass the validator. The edit is cleared first because the
// amount fields start out with "0.00", which would otherwise take part in the typed number.
void type(QLineEdit *edit, const QString &text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

} // namespace

// Tests other_widget through its public children and through the records it loads and saves. Qt
// Test runs init() and cleanup() around every data row, so each row gets its own folder, clock,
// global settings and dialog queue. A slot ending in _data only fills the table for the slot of
// the same name.
class ValueAddedTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestAppDir> m_dir;
    // Clock::install() receives only the raw pointer, so ownership stays here and the clock has to
    // live until cleanup() has uninstalled it.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<QWidget> m_mainWindow;

    // Builds and shows a panel. Showing matters because isVisible() is false for children of a
    // window that was never shown. Cards, features and the clock are read while the panel is being
    // built, so a test that needs other settings has to change them before calling this, as the
    // tests without the two-person right do.
    std::unique_ptr<other_widget> makePanel()
    {
        auto panel = std::make_unique<other_widget>(5, nullptr);
        panel->resize(880, 250);
        panel->show();
        return panel;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TestAppDir>();
        m_clock = std::make_unique<ManualClock>(kNow);
        // The clock goes in before any panel exists, since the panel takes its earliest delivery
        // date from it.
        Clock::install(m_clock.get());
        GlobalData *global = GlobalData::instance();
        // Reset comes before the settings below; the other way round it could wipe them. The main
        // window is set because checkInput expects it as the parent of the error box.
        global->resetForTest();
        m_mainWindow = std::make_unique<QWidget>();
        global->mainWindow = m_mainWindow.get();
        // The order counts: initialState expects the first card to be the one shown in the COD
        // card combo. Both have ten digits, which is what the card rules demand.
        global->setMonthlyCards({QStringLiteral("7550000001"), QStringLiteral("7550000002")});
        // The two-person right is on by default here, so exclusivity can expect all three boxes to
        // come back. Tests for a clerk without the right switch it off themselves.
        global->setFeature(GlobalData::Feature_CoupleSend, true);
        DialogAnswers::clear();
    }

    // Takes down what init() set up, always dropping the global pointer before the object behind
    // it: the main window pointer is cleared before the window is destroyed, and the clock is
    // uninstalled before it is freed. Panels are local to the tests and are already gone by now.
    void cleanup()
    {
        GlobalData::instance()->mainWindow = nullptr;
        GlobalData::instance()->resetForTest();
        m_mainWindow.reset();
        Clock::install(nullptr);
        m_clock.reset();
        DialogAnswers::clear();
        m_dir.reset();
    }

    // ---- plain rules ----

    void pictureFileName_data()
    {
        // The rule is to cut after whichever separator comes last, regardless of the platform:
        // "C:\nqp\images/c.png" is cut at the slash, "/opt/nqp/images\d.png" at the backslash. A
        // path without a separator is its own name, and one that ends in a separator has an empty
        // name.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("backslashes") << "C:\\nqp\\images\\签回单1.png"
                                     << "签回单1.png";
        QTest::newRow("slashes") << "/opt/nqp/images/b.png"
                                 << "b.png";
        QTest::newRow("mixed, slash last") << "C:\\nqp\\images/c.png"
                                           << "c.png";
        QTest::newRow("mixed, backslash last") << "/opt/nqp/images\\d.png"
                                               << "d.png";
        QTest::newRow("bare name") << "e.png"
                                   << "e.png";
        QTest::newRow("folder only") << "C:\\nqp\\"
                                     << "";
    }

    void pictureFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(ValueAdded::pictureFileName(path), name);
    }

    void aboveZero_data()
    {
        // Text that cannot be read as a number counts as not above zero instead of being an error,
        // so an empty or blank amount fails the same rule as "0". Blanks around a number do not
        // matter: " 1.5 " passes.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("above");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("zero with decimals") << "0.00" << false;
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("no number") << "abc" << false;
        QTest::newRow("small") << "0.01" << true;
        QTest::newRow("padded") << " 1.5 " << true;
    }

    void aboveZero()
    {
        QFETCH(QString, text);
        QFETCH(bool, above);
        QCOMPARE(ValueAdded::isAboveZero(text), above);
    }

    // The capped validator turns an unfinished number above the top into a
    // refusal; the plain validator would let it through as Intermediate.
    void myValidator_data()
    {
        // Each row gives the state from both validators, so the table shows where they differ:
        // only for values above the top. QLineEdit accepts a key whose result is Intermediate,
        // which is why Intermediate is not enough to stop 1000001 when the top is 1000000.
        QTest::addColumn<double>("top");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("plainState");
        QTest::newRow("insured at top")
            << 1000000.0 << "1000000" << int(QValidator::Acceptable) << int(QValidator::Acceptable);
        QTest::newRow("insured above top")
            << 1000000.0 << "1000001" << int(QValidator::Invalid) << int(QValidator::Intermediate);
        QTest::newRow("insured decimals") << 1000000.0 << "999999.99" << int(QValidator::Acceptable)
                                          << int(QValidator::Acceptable);
        QTest::newRow("unfinished")
            << 1000000.0 << "12." << int(QValidator::Acceptable) << int(QValidator::Acceptable);
        // Empty text has to stay Intermediate. If it were Invalid, a line edit would refuse to
        // delete the last character and the clerk could not clear the field to type a new amount.
        QTest::newRow("empty") << 50000.0 << "" << int(QValidator::Intermediate)
                               << int(QValidator::Intermediate);
        QTest::newRow("fee above top")
            << 50000.0 << "50001" << int(QValidator::Invalid) << int(QValidator::Intermediate);
        QTest::newRow("fee at top")
            << 50000.0 << "50000" << int(QValidator::Acceptable) << int(QValidator::Acceptable);
        // Here both validators already agree: "1.005" has three decimals where two are allowed,
        // and no further typing can repair that.
        QTest::newRow("three decimals")
            << 50000.0 << "1.005" << int(QValidator::Invalid) << int(QValidator::Invalid);
    }

    void myValidator()
    {
        QFETCH(double, top);
        QFETCH(QString, input);
        QFETCH(int, state);
        QFETCH(int, plainState);
        // Both validators get the same range of 0 to top and two decimals, so any difference in
        // the result comes from the cap alone.
        MyValidator capped(0, top, 2, nullptr);
        QDoubleValidator plain(0, top, 2, nullptr);
        // validate() takes its text by non-const reference and may change it, so the input is
        // copied again before the second validator sees it.
        QString text = input;
        int pos = text.size();
        QCOMPARE(int(capped.validate(text, pos)), state);
        text = input;
        QCOMPARE(int(plain.validate(text, pos)), plainState);
    }

    // Typing stops where the validators and lengths say.
    void typingIsCapped_data()
    {
        // The "shown" texts follow from refusing single keys. For "1000001" the first six keys
        // give 100000, and the last would give 1000001, above the top of 1000000, so 100000
        // remains. For "60000" the first four keys give 6000 and the fifth is refused, as 60000 is
        // above 50000.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("insured 1000000") << "insuredAmountEdit"
                                         << "1000000"
                                         << "1000000";
        QTest::newRow("insured 1000001") << "insuredAmountEdit"
                                         << "1000001"
                                         << "100000";
        QTest::newRow("fee 50000") << "packingFeeEdit"
                                   << "50000"
                                   << "50000";
        QTest::newRow("fee 60000") << "packingFeeEdit"
                                   << "60000"
                                   << "6000";
        // "1234.56" is accepted key by key; the 7 would be a third decimal and an eighth
        // character, so it is refused, and the 8 after it likewise.
        QTest::newRow("fee seven characters") << "packingFeeEdit"
                                              << "1234.5678"
                                              << "1234.56";
        // A refused key is dropped without ending the input: after "12" the letter is ignored, and
        // ".5" still arrives.
        QTest::newRow("cod letters") << "codAmountEdit"
                                     << "12a.5"
                                     << "12.5";
    }

    void typingIsCapped()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto panel = makePanel();
        // The table holds object names, which the panel sets to match its member names. Renaming
        // one without the other shows up at the QVERIFY below, not as a crash.
        auto *input = panel->findChild<QLineEdit *>(edit);
        QVERIFY(input);
        // The amount edits start disabled until their box is ticked. Enabling the edit directly
        // keeps this test about the validators and leaves the box logic to companions.
        input->setEnabled(true);
        type(input, typed);
        QCOMPARE(input->text(), shown);
    }

    // The question mark shows its text as a red tool tip while the mouse is
    // over it, with a blue frame.
    void labelTip()
    {
        auto panel = makePanel();
        QLabelTip *tip = panel->declaredValueTip;
        QCOMPARE(tip->tipText(), QStringLiteral("声明价值的填写"));
        // Without mouse tracking a widget gets move events only while a button is held down, so
        // hovering alone would not be seen.
        QVERIFY(tip->hasMouseTracking());
        QVERIFY(!tip->iconLabel()->pixmap(Qt::ReturnByValue).isNull());
        // A made-up enter event replaces the real mouse. sendEvent() delivers it before returning,
        // so the frame can be compared at once, while the tool tip may take a moment to appear and
        // is therefore polled.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(tip, &enter);
        QCOMPARE(tip->iconLabel()->styleSheet(), QStringLiteral("border:1px solid blue;"));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("声明价值的填写"));
        // The colour is read from the Inactive group because a tool tip is never the active window
        // and is drawn with that group.
        QCOMPARE(QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipText),
                 QColor(Qt::red));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tip, &leave);
        QCOMPARE(tip->iconLabel()->styleSheet(), QStringLiteral("border:0px ;"));
        // The tool tip belongs to the whole application, not to the panel, so it is hidden here to
        // keep it from staying up for the next test.
        QToolTip::hideText();
    }

    // ---- the panel ----

    void initialState()
    {
        auto panel = makePanel();
        // findChildren() also returns hidden boxes, so a withdrawn box that started out ticked
        // would fail here, and the message gives its object name.
        for (QCheckBox *box : panel->findChildren<QCheckBox *>())
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        for (QLineEdit *edit :
             {panel->codAmountEdit, panel->insuredAmountEdit, panel->packingFeeEdit}) {
            QCOMPARE(edit->text(), QStringLiteral("0.00"));
            QVERIFY(!edit->isEnabled());
        }
        // The combos get their gray look from a style sheet, not from the enabled state alone, so
        // the two have to change together. companions checks the same pair after each click.
        for (QComboBox *combo :
             {panel->codCardCombo, panel->deliveryTimeCombo, panel->topayDiscountCardCombo}) {
            QVERIFY(!combo->isEnabled());
            QCOMPARE(combo->styleSheet(), comboDisabledStyle);
        }
        QCOMPARE(panel->codCardCombo->currentText(), QStringLiteral("7550000001"));
        QCOMPARE(panel->deliveryTimeCombo->count(), 6);
        // Compared with the manual clock's date; a panel that asked the system for the date would
        // fail here.
        QCOMPARE(panel->deliveryDateEdit->minimumDate(), kNow.date());
        // isHidden() is true only when the widget itself was hidden, whereas !isVisible() would
        // also hold for a mere hidden parent. These controls exist and can hold loaded data, but
        // the clerk does not see them.
        QVERIFY(panel->signBackPictureCombo->isHidden());
        QVERIFY(panel->fragileBox->isHidden());
        QVERIFY(panel->fragileFeeEdit->isHidden());
        QVERIFY(panel->standardPackingBox->isHidden());
        QVERIFY(panel->standardPackingFeeEdit->isHidden());
        QVERIFY(panel->overLengthFeeEdit->isHidden());
        QVERIFY(panel->twoPersonDeliveryBox->isEnabled());
        QVERIFY(!comboDisabledStyle.contains(QStringLiteral("color: black;font-size: 12px;")));
        QVERIFY(comboDisabledStyle.contains(QStringLiteral("color: gray;font-size: 11px;")));

        // The feature is read when a panel is built, so the change needs a second panel; the first
        // one was built with the right.
        GlobalData::instance()->setFeature(GlobalData::Feature_CoupleSend, false);
        auto without = makePanel();
        QVERIFY(!without->twoPersonDeliveryBox->isEnabled());
    }

    // A record loaded into a panel and saved again gives the normalised
    // record; loading that into a fresh panel and saving gives it unchanged.
    void roundTrip_data()
    {
        // A 17-character text, bit 0 first. In "11010000000001000", for example, bits 0, 1, 3 and
        // 13 are set; bit 16, the last character, is two-person delivery.
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QStringList>("amounts"); // cod, insured, std pack, ind pack
        QTest::addColumn<QString>("codCard");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QStringList>("kej"); // basic, plus
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<bool>("topay");
        QTest::addColumn<QString>("topayCard");
        QTest::addColumn<QStringList>("ext");
        // Each list follows the order of domesticFields. Index 10, the fragile fee, is empty in
        // every row although the source record always carries "9", because the panel never saves
        // that fee.
        QTest::addColumn<QStringList>("saved"); // domesticFields of the first save

        const QStringList noExt{"", "", "", "", ""};
        // A record with nothing chosen saves empty amounts and an empty card, although a fresh
        // panel shows "0.00" and the first monthly card. Only the KEJ fields get a text, "false",
        // when they are not chosen.
        QTest::newRow("nothing") << "00000000000000000" << QStringList{"", "", "", ""} << ""
                                 << ""
                                 << "" << QStringList{"false", "false"} << false << false << ""
                                 << noExt
                                 << QStringList{
                                        "",      "",      "",  "",  "", "", "",
                                        "",      "",      "",  "",  "", "", "00000000000000000",
                                        "false", "false", "-", "-", "", ""};
        // Shows the normalising: "12.5" is saved as "12.50", "300" as "300.00" and "8" as "8.00".
        // The five free fields and the time slot pass through unchanged.
        QTest::newRow("cod, insured, timed, packing")
            << "11010000000001000" << QStringList{"12.5", "300", "", "8"} << "7550000002"
            << "2026-05-22"
            << "15:00-17:00" << QStringList{"false", "false"} << false << false << ""
            << QStringList{"a", "b", "c", "d", "e"}
            << QStringList{
                   "12.50", "7550000002", "300.00",      "a", "b", "c",    "d",
                   "e",     "2026-05-22", "15:00-17:00", "",  "",  "8.00", "11010000000001000",
                   "false", "false",      "-",           "-", "",  ""};
        // Bits 5, 8, 9 and 14 have no control: set in the record, cleared on saving.
        QTest::newRow("every flag")
            << "11111111111111111" << QStringList{"1", "2", "3", "4"} << "7550000001"
            << "2026-05-20"
            << "09:00-11:00" << QStringList{"false", "false"} << false << false << "" << noExt
            << QStringList{
                   "1.00",  "7550000001", "2.00",        "",  "",     "",     "",
                   "",      "2026-05-20", "09:00-11:00", "",  "3.00", "4.00", "11111011001111011",
                   "false", "false",      "-",           "-", "",     ""};
        // The KEJ tiers are kept as the texts "true" and "false" in fields of their own, so the
        // flags stay all zero even though a box is ticked.
        QTest::newRow("kej basic")
            << "00000000000000000" << QStringList{"", "", "", ""} << ""
            << ""
            << "" << QStringList{"true", "false"} << false << false << "" << noExt
            << QStringList{"",     "",      "",  "",  "", "", "",
                           "",     "",      "",  "",  "", "", "00000000000000000",
                           "true", "false", "-", "-", "", ""};
        // 0210000001 is not one of the monthly cards set in init(). It still has to survive, so
        // the combo must take a card from the record that is not in its list.
        QTest::newRow("kej premium, fresh, to-pay discount")
            << "00000000000000000" << QStringList{"", "", "", ""} << ""
            << ""
            << "" << QStringList{"false", "true"} << true << true << "0210000001" << noExt
            << QStringList{"",      "",     "",      "",      "",           "", "",
                           "",      "",     "",      "",      "",           "", "00000000000000000",
                           "false", "true", "fresh", "topay", "0210000001", ""};
        QTest::newRow("two-person delivery")
            << "00000000000000001" << QStringList{"", "", "", ""} << ""
            << ""
            << "" << QStringList{"false", "false"} << false << false << "" << noExt
            << QStringList{"",      "",      "",  "",  "", "", "",
                           "",      "",      "",  "",  "", "", "00000000000000001",
                           "false", "false", "-", "-", "", ""};
        // A discount card is kept whether or not the discount is chosen.
        QTest::newRow("discount card without discount")
            << "00000000000000000" << QStringList{"", "", "", ""} << ""
            << ""
            << "" << QStringList{"false", "false"} << false << false << "0210000009" << noExt
            << QStringList{"",      "",      "",  "",  "",           "", "",
                           "",      "",      "",  "",  "",           "", "00000000000000000",
                           "false", "false", "-", "-", "0210000009", ""};
    }

    void roundTrip()
    {
        QFETCH(QString, flags);
        QFETCH(QStringList, amounts);
        QFETCH(QString, codCard);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QStringList, kej);
        QFETCH(bool, fresh);
        QFETCH(bool, topay);
        QFETCH(QString, topayCard);
        QFETCH(QStringList, ext);
        QFETCH(QStringList, saved);

        OrderServiceRecord source;
        source.flags = flagsFrom(flags);
        source.codAmount = amounts[0];
        source.insuredAmount = amounts[1];
        source.stdPackFee = amounts[2];
        source.indPackFee = amounts[3];
        source.codCard = codCard;
        source.timedDate = date;
        source.timedTime = time;
        source.kejBasic = kej[0];
        source.kejPlus = kej[1];
        source.freshService = fresh;
        source.topayPreferential = topay;
        source.topayPreferentialCustcode = topayCard;
        source.custField1 = ext[0];
        source.custField2 = ext[1];
        source.custField3 = ext[2];
        source.custField4 = ext[3];
        source.custField5 = ext[4];
        // Planted in every row. It does not appear in any expected list, which proves that a
        // stored fragile fee is not carried through the panel.
        source.fragileFee = QStringLiteral("9");

        auto first = makePanel();
        first->loadOrder(&source);
        // Saving goes into a blank record, not back into the source: a field the panel forgot to
        // write would otherwise still hold the right value and the test would pass.
        OrderServiceRecord once;
        first->saveOrder(&once);
        QCOMPARE(domesticFields(once), saved);

        // A second panel, so that the result depends on the saved record alone and not on anything
        // left in the controls of the first. Saving again has to give the same list, which means
        // normalising twice changes nothing further.
        auto second = makePanel();
        second->loadOrder(&once);
        OrderServiceRecord twice;
        second->saveOrder(&twice);
        QCOMPARE(domesticFields(twice), saved);
    }

    // Whatever the clerk ticks, bits 5, 8, 9 and 14 leave the panel cleared and
    // the set always has 17 flags.
    void clickedFlags()
    {
        auto panel = makePanel();
        // Ticking the paper sign-back box opens a notice during the loop below, so its answer has
        // to be queued before the clicks.
        DialogAnswers::queueMessageBox(0); // the paper sign-back notice
        // The KEJ boxes are skipped because ticking one disables two-person delivery, which would
        // then be missing from the result. Hidden and disabled boxes are skipped as a clerk could
        // not click them.
        for (QCheckBox *box : panel->findChildren<QCheckBox *>()) {
            if (box->isVisible() && box->isEnabled() && box != panel->kejBasicBox
                && box != panel->kejPremiumBox)
                box->click();
        }
        panel->fragileBox->setChecked(true); // withdrawn: never saved
        OrderServiceRecord record;
        // All ones and one flag short, so the save has to do two things: overwrite bits that are
        // already set and add the seventeenth.
        record.flags = flagsFrom(QStringLiteral("1111111111111111")); // 16 flags
        panel->saveOrder(&record);
        // Bits 5, 8, 9 and 14 are cleared as described above. Bit 12 is 0 too, although the record
        // came with a 1: its box was not ticked, and the panel's state replaces the record's. In
        // roundTrip the row with every flag loaded keeps that bit.
        QCOMPARE(flagText(record.flags), QStringLiteral("11111011001101011"));
        QCOMPARE(record.fragileFee, QString());
    }

    void loadSixteenFlags()
    {
        auto panel = makePanel();
        // Ticked before loading so that "left alone" can be told from "cleared": an untouched
        // panel would have the box unticked either way.
        panel->twoPersonDeliveryBox->click();
        OrderServiceRecord record;
        // This array ends at bit 15. QBitArray has no bit 16 to test here, so loading has to look
        // at the size first and leave two-person delivery as it is, while the flags that do exist
        // are applied.
        record.flags = flagsFrom(QStringLiteral("1000000000000000"));
        record.codAmount = QStringLiteral("3");
        panel->loadOrder(&record);
        QVERIFY(panel->codBox->isChecked());
        QVERIFY(panel->twoPersonDeliveryBox->isChecked()); // left as it was
        OrderServiceRecord saved;
        panel->saveOrder(&saved);
        QCOMPARE(saved.flags.size(), 17);
    }

    void nullRecord()
    {
        auto panel = makePanel();
        // Puts the panel into a state that differs from the initial one, so the check at the end
        // shows that a null record neither resets the panel nor crashes on loading or saving.
        panel->codBox->click();
        panel->loadOrder(nullptr);
        panel->saveOrder(nullptr);
        QVERIFY(panel->codBox->isChecked());
    }

    // Each box enables its companion inputs and takes the combos' looks along.
    void companions_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("inputs");
        // The input that should receive the focus after the tick, always the first of the list. It
        // is empty for the to-pay discount, where the test makes no claim about the focus.
        QTest::addColumn<QString>("focus");
        QTest::newRow("cod") << "codBox" << QStringList{"codAmountEdit", "codCardCombo"}
                             << "codAmountEdit";
        QTest::newRow("insured") << "insuredBox" << QStringList{"insuredAmountEdit"}
                                 << "insuredAmountEdit";
        QTest::newRow("timed") << "timedDeliveryBox"
                               << QStringList{"deliveryDateEdit", "deliveryTimeCombo"}
                               << "deliveryDateEdit";
        QTest::newRow("packing") << "packingBox" << QStringList{"packingFeeEdit"}
                                 << "packingFeeEdit";
        QTest::newRow("to-pay discount")
            << "topayDiscountBox" << QStringList{"topayDiscountCardCombo"} << "";
    }

    void companions()
    {
        QFETCH(QString, box);
        QFETCH(QStringList, inputs);
        QFETCH(QString, focus);
        auto panel = makePanel();
        // Keyboard focus belongs to the active window, so the panel is made active before a tick
        // is expected to move it.
        QApplication::setActiveWindow(panel.get());
        auto *check = panel->findChild<QCheckBox *>(box);
        QVERIFY(check);
        // The checks inside return from the lambda only, not from the test: after a failure the
        // failure is recorded, but the remaining clicks still run.
        auto inputState = [&](bool enabled) {
            for (const QString &name : inputs) {
                auto *w = panel->findChild<QWidget *>(name);
                QVERIFY(w);
                QCOMPARE(w->isEnabled(), enabled);
                if (auto *combo = qobject_cast<QComboBox *>(w))
                    QCOMPARE(combo->styleSheet(), enabled ? comboEnabledStyle : comboDisabledStyle);
            }
        };
        inputState(false);
        check->click();
        inputState(true);
        if (!focus.isEmpty())
            QCOMPARE(panel->focusWidget()->objectName(), focus);
        check->click();
        inputState(false);
    }

    // Two-person delivery and the KEJ tiers exclude each other.
    void exclusivity_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("two-person") << "twoPersonDeliveryBox";
        QTest::newRow("kej basic") << "kejBasicBox";
        QTest::newRow("kej premium") << "kejPremiumBox";
    }

    void exclusivity()
    {
        QFETCH(QString, box);
        auto panel = makePanel();
        const QList<QCheckBox *> trio{panel->twoPersonDeliveryBox, panel->kejBasicBox,
                                      panel->kejPremiumBox};
        QCheckBox *clicked = panel->findChild<QCheckBox *>(box);
        clicked->click();
        // The clicked box itself has to stay enabled, otherwise the choice could not be taken
        // back. The second click relies on that, and then all three have to be free again.
        for (QCheckBox *other : trio)
            QCOMPARE(other->isEnabled(), other == clicked);
        clicked->click();
        for (QCheckBox *other : trio)
            QVERIFY(other->isEnabled());
    }

    // Without the two-person right, releasing a KEJ tier leaves two-person
    // delivery disabled.
    void exclusivityWithoutTwoPersonRight_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("kej basic") << "kejBasicBox";
        QTest::newRow("kej premium") << "kejPremiumBox";
    }

    void exclusivityWithoutTwoPersonRight()
    {
        QFETCH(QString, box);
        GlobalData::instance()->setFeature(GlobalData::Feature_CoupleSend, false);
        auto panel = makePanel();
        auto *kej = panel->findChild<QCheckBox *>(box);
        // The partner tier is picked by pointer so that one test body serves both rows. It must
        // come back on release, which shows that only two-person delivery is held back by the
        // missing right.
        QCheckBox *otherTier =
            kej == panel->kejBasicBox ? panel->kejPremiumBox : panel->kejBasicBox;
        kej->click();
        QVERIFY(!otherTier->isEnabled());
        kej->click();
        QVERIFY(otherTier->isEnabled());
        QVERIFY(!panel->twoPersonDeliveryBox->isEnabled());
    }

    void loadKej_data()
    {
        // Conflicting records are settled by rank: premium beats basic, and either beats
        // two-person delivery. Only the exact text "true" selects a tier, so "1" and "yes" leave
        // all three boxes unticked.
        QTest::addColumn<bool>("twoPerson");
        QTest::addColumn<QString>("basic");
        QTest::addColumn<QString>("plus");
        QTest::addColumn<QString>("checked"); // the one box of the trio left checked, or ""
        QTest::newRow("both tiers") << false << "true"
                                    << "true"
                                    << "kejPremiumBox";
        QTest::newRow("two-person and basic") << true << "true"
                                              << "false"
                                              << "kejBasicBox";
        QTest::newRow("two-person only") << true << "false"
                                         << "false"
                                         << "twoPersonDeliveryBox";
        QTest::newRow("other texts") << false << "1"
                                     << "yes"
                                     << "";
    }

    void loadKej()
    {
        QFETCH(bool, twoPerson);
        QFETCH(QString, basic);
        QFETCH(QString, plus);
        QFETCH(QString, checked);
        auto panel = makePanel();
        OrderServiceRecord record;
        // Growing a QBitArray fills it with zeros, so after this only bit 16 can be set, and the
        // loaded conflict is exactly the one the row describes.
        record.flags.resize(17);
        record.flags.setBit(16, twoPerson);
        record.kejBasic = basic;
        record.kejPlus = plus;
        panel->loadOrder(&record);
        for (QCheckBox *box :
             {panel->twoPersonDeliveryBox, panel->kejBasicBox, panel->kejPremiumBox}) {
            // With an empty "checked" no object name matches, so this one line also demands that
            // every box is unticked. The enabled state is compared only when one box is expected
            // to hold the others back.
            QCOMPARE(box->isChecked(), box->objectName() == checked);
            if (!checked.isEmpty())
                QCOMPARE(box->isEnabled(), box->objectName() == checked);
        }
    }

    // checkInput: the first broken rule, its box (text, title, parent) and the focus.
    void checkInput_data()
    {
        QTest::addColumn<PanelSetup>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");

        auto cod = [](const QString &amount, const QString &card) {
            // Amount and card are captured by value because the lambda runs later, in checkInput,
            // when the arguments of this helper no longer exist. setText() is used since it puts
            // in values such as "0" or blanks without asking the validator.
            return PanelSetup([amount, card](other_widget &p) {
                p.codBox->click();
                p.codAmountEdit->setText(amount);
                p.codCardCombo->setEditText(card);
            });
        };
        const QString codAmountMessage = QStringLiteral("代收货款金额必须大于0.00元。");
        const QString codCardMessage = QStringLiteral("代收卡号必须为十位数字!");
        QTest::newRow("nothing checked") << PanelSetup([](other_widget &) {}) << ""
                                         << "";
        QTest::newRow("cod 0") << cod("0", "7550000001") << codAmountMessage << "codAmountEdit";
        // The card is empty as well here, yet the amount is what gets reported: the amount rule is
        // tested before the card rule.
        QTest::newRow("cod 0.00") << cod("0.00", "") << codAmountMessage << "codAmountEdit";
        QTest::newRow("cod blanks") << cod("   ", "") << codAmountMessage << "codAmountEdit";
        QTest::newRow("cod nine-digit card")
            << cod("1.5", "755000000") << codCardMessage << "codCardCombo";
        // Ten blanks have the right length but are not digits, so this row fails a rule that only
        // counts characters.
        QTest::newRow("cod blank card")
            << cod("1.5", "          ") << codCardMessage << "codCardCombo";
        QTest::newRow("cod ten-digit card") << cod("1.5", "7550000001") << ""
                                            << "";
        QTest::newRow("insured 0") << PanelSetup([](other_widget &p) {
            p.insuredBox->click();
            p.insuredAmountEdit->setText("0");
        }) << "保价金额必须大于0.00元。"
                                   << "insuredAmountEdit";
        // The date edit starts at today's date, and today is allowed: only an earlier date breaks
        // the rule.
        QTest::newRow("timed today")
            << PanelSetup([](other_widget &p) { p.timedDeliveryBox->click(); }) << ""
            << "";
        // The standard packing box is hidden: only a loaded order can choose
        // it, and its hidden fee input cannot take the focus.
        QTest::newRow("standard packing 0") << PanelSetup([](other_widget &p) {
            OrderServiceRecord record;
            record.flags.resize(17);
            record.flags.setBit(OrderServiceRecord::StandardPacking);
            record.stdPackFee = QStringLiteral("0");
            p.loadOrder(&record);
        }) << "包装服务费必须大于0.00元。"
                                            << "";
        QTest::newRow("packing 0") << PanelSetup([](other_widget &p) {
            p.packingBox->click();
            p.packingFeeEdit->setText("0.00");
        }) << "包装服务费必须大于0.00元。"
                                   << "packingFeeEdit";
        QTest::newRow("packing 5") << PanelSetup([](other_widget &p) {
            p.packingBox->click();
            p.packingFeeEdit->setText("5");
        }) << ""
                                   << "";
        QTest::newRow("discount nine-digit card") << PanelSetup([](other_widget &p) {
            p.topayDiscountBox->click();
            p.topayDiscountCardCombo->setEditText("021000000");
        }) << "优惠月结卡号必须为十位数字!"
                                                  << "topayDiscountCardCombo";
        QTest::newRow("discount ten-digit card") << PanelSetup([](other_widget &p) {
            p.topayDiscountBox->click();
            p.topayDiscountCardCombo->setEditText("0210000001");
        }) << ""
                                                 << "";
        // The first rule wins: both amounts bad, the COD one is reported.
        QTest::newRow("first rule first") << PanelSetup([](other_widget &p) {
            // Insurance is ticked before COD on purpose: the report has to follow the order of the
            // rules, not the order of the clicks.
            p.insuredBox->click();
            p.insuredAmountEdit->setText("0");
            p.codBox->click();
            p.codAmountEdit->setText("0");
        }) << codAmountMessage << "codAmountEdit";
        // Unchecked boxes are not checked, whatever their inputs hold.
        QTest::newRow("unchecked inputs") << PanelSetup([](other_widget &p) {
            p.codAmountEdit->setText("0");
            p.topayDiscountCardCombo->setEditText("1");
        }) << ""
                                          << "";
    }

    void checkInput()
    {
        QFETCH(PanelSetup, setup);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        auto panel = makePanel();
        setup(*panel);
        // Taken after the setup, because ticking a box already moves the focus. Any difference
        // later therefore comes from checkInput() itself.
        QWidget *focusBefore = panel->focusWidget();
        DialogAnswers::clear();
        if (!message.isEmpty())
            DialogAnswers::queueMessageBox(0);
        const bool ok = panel->checkInput();
        QCOMPARE(ok, message.isEmpty());
        const auto boxes = DialogAnswers::shownBoxes();
        if (message.isEmpty()) {
            QVERIFY(boxes.isEmpty());
            QCOMPARE(panel->focusWidget(), focusBefore);
            return;
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, message);
        QCOMPARE(boxes[0].title, QStringLiteral("错误"));
        // The panel is asked again for the first broken rule, and the parent is worked out from
        // that.
        QCOMPARE(panel->faultParent(panel->firstFault()), m_mainWindow.get());
        // A message without a focus name is the standard packing row, whose fee input is hidden:
        // the box appears, but the focus must stay where it was.
        if (focus.isEmpty()) {
            QCOMPARE(panel->focusWidget(), focusBefore);
        } else {
            QVERIFY(panel->focusWidget());
            QCOMPARE(panel->focusWidget()->objectName(), focus);
        }
    }

    // A date before today fails with the red frame: a panel built before
    // midnight, and a stored date, which loading keeps instead of moving it.
    void pastDeliveryDate()
    {
        auto panel = makePanel();
        panel->timedDeliveryBox->click();
        DialogAnswers::clear();
        // A first check on the same day has to pass and give the date edit its normal blue frame,
        // so the red frame later is a real change.
        QVERIFY(panel->checkInput());
        QCOMPARE(panel->deliveryDateEdit->styleSheet(),
                 QStringLiteral("QDateEdit{border:1px solid #1c81db}"));

        // Midnight passes while the panel is open: its date edit still holds 2026-05-20, but today
        // is now 2026-05-21.
        m_clock->set(kNow.addDays(1));
        DialogAnswers::queueMessageBox(0);
        QVERIFY(!panel->checkInput());
        // value(0) returns a default box when none was shown, so a missing message fails the
        // comparison and does not index an empty list.
        QCOMPARE(DialogAnswers::shownBoxes().value(0).text,
                 QStringLiteral("派送日期不能早于当前日期。"));
        QCOMPARE(panel->deliveryDateEdit->styleSheet(),
                 QStringLiteral(":focus{border:2px solid #e30920}"));
        QCOMPARE(panel->focusWidget(), panel->deliveryDateEdit);

        DialogAnswers::clear();
        auto loaded = makePanel();
        OrderServiceRecord record;
        record.flags.resize(17);
        record.flags.setBit(OrderServiceRecord::TimedDelivery);
        record.timedDate = QStringLiteral("2026-05-01");
        record.timedTime = QStringLiteral("19:00-21:00");
        loaded->loadOrder(&record);
        // QDateEdit moves a date below its minimum up to that minimum, and this panel starts with
        // 2026-05-21 as its earliest. Loading therefore has to make room for 2026-05-01, or the
        // past date would silently turn into today and pass the check.
        QCOMPARE(loaded->deliveryDateEdit->date(), QDate(2026, 5, 1));
        QCOMPARE(loaded->deliveryTimeCombo->currentText(), QStringLiteral("19:00-21:00"));
        DialogAnswers::queueMessageBox(0);
        QVERIFY(!loaded->checkInput());
        QCOMPARE(DialogAnswers::shownBoxes().value(0).text,
                 QStringLiteral("派送日期不能早于当前日期。"));

        // A malformed stored date leaves the shown one alone.
        record.timedDate = QStringLiteral("01/05/2026");
        auto other = makePanel();
        other->loadOrder(&record);
        // This panel was built after the clock moved, so its untouched date is kNow plus one day.
        QCOMPARE(other->deliveryDateEdit->date(), kNow.date().addDays(1));
    }

    // freshPaySig follows clicks of the fresh-service and to-pay discount boxes only.
    void freshPaySignal()
    {
        auto panel = makePanel();
        QSignalSpy spy(panel.get(), &other_widget::freshPaySig);
        panel->codBox->click();
        panel->kejBasicBox->click();
        QCOMPARE(spy.count(), 0);
        panel->freshServiceBox->click();
        QCOMPARE(spy.count(), 1);
        panel->topayDiscountBox->click();
        QCOMPARE(spy.count(), 2);
        // By now both boxes are ticked. Loading unticks the to-pay discount, a real change of
        // state, and the count must still stay at 2: the signal reports what the clerk does, not
        // what a record sets. The card combo, on the other hand, must follow the load and be
        // disabled.
        OrderServiceRecord record;
        record.flags.resize(17);
        record.freshService = true;
        record.topayPreferential = false;
        panel->loadOrder(&record);
        QCOMPARE(spy.count(), 2);
        QVERIFY(panel->freshServiceBox->isChecked());
        QVERIFY(!panel->topayDiscountCardCombo->isEnabled());
    }

    // Sign-back pictures: names after the last separator, keys stored in path
    // order, loaded back into the same boxes; only with feature switch 1.
    void signBackPictures()
    {
        GlobalData *global = GlobalData::instance();
        // Maps each picture's path to the key that is stored in the record. "a.png" and "ba.png"
        // are chosen so that one name is the ending of the other, which would fool a match by
        // suffix.
        global->setSignBackImages(
            {{QStringLiteral("C:\\nqp\\images\\a.png"), QStringLiteral("K1")},
             {QStringLiteral("C:\\nqp\\images\\ba.png"), QStringLiteral("K2")},
             {QStringLiteral("/opt/nqp/images/c.png"), QStringLiteral("K3")}});
        // Has to be set before the panel is built for its picture list to be filled; the panel
        // named "off" further down shows the other case.
        global->setFeature(GlobalData::Feature_SignBack, true);
        auto panel = makePanel();
        QCOMPARE(panel->signBackPictureList->count(), 3);
        QStringList names;
        for (int row = 0; row < 3; ++row) {
            auto *item = panel->signBackPictureList->item(row);
            // Each item carries its row as user data, while the visible name sits on the check box
            // that is set as the item's widget.
            QCOMPARE(item->data(Qt::UserRole).toInt(), row);
            names
                << qobject_cast<QCheckBox *>(panel->signBackPictureList->itemWidget(item))->text();
        }
        // Map order is path order: "/opt/..." sorts before "C:\...".
        QCOMPARE(names, (QStringList{"c.png", "a.png", "ba.png"}));

        DialogAnswers::queueMessageBox(0);
        panel->paperSignBackBox->click();
        QCOMPARE(DialogAnswers::shownBoxes().value(0).text,
                 QStringLiteral("签单返还仅限1公斤以内可装载在文件封内的文件资料！"));
        QVERIFY(panel->signBackPictureCombo->isVisible());

        // The check boxes are item widgets, so they are reached through the list's item at a row.
        // Row 0 is c.png, row 1 a.png and row 2 ba.png, following the path order checked above.
        auto box = [&](int row) {
            return qobject_cast<QCheckBox *>(
                panel->signBackPictureList->itemWidget(panel->signBackPictureList->item(row)));
        };
        box(0)->setChecked(true);
        box(1)->setChecked(true);
        // The edit is an output: it joins the names of the ticked boxes with commas in row order.
        QCOMPARE(panel->signBackPictureEdit->text(), QStringLiteral("c.png,a.png"));
        // Text put into the edit ends up showing the checked pictures.
        panel->signBackPictureEdit->setText(QStringLiteral("ba.png"));
        QCOMPARE(panel->signBackPictureEdit->text(), QStringLiteral("c.png,a.png"));

        OrderServiceRecord record;
        panel->saveOrder(&record);
        // "ba.png" ends in "a.png" but is another picture.
        QCOMPARE(record.podModelAddress, QStringLiteral("K3,K1"));

        // A key that belongs to no known picture, such as one whose picture has since been
        // removed. Loading ignores it, so the next save gives "K3,K1" without it.
        record.podModelAddress += QStringLiteral(",GONE");
        auto loaded = makePanel();
        loaded->loadOrder(&record);
        QVERIFY(loaded->signBackPictureCombo->isVisible());
        QCOMPARE(loaded->signBackPictureEdit->text(), QStringLiteral("c.png,a.png"));
        OrderServiceRecord again;
        loaded->saveOrder(&again);
        QCOMPARE(again.podModelAddress, QStringLiteral("K3,K1"));

        // Unchecking hides the combo again.
        panel->paperSignBackBox->click();
        QVERIFY(panel->signBackPictureCombo->isHidden());

        // Switch 1 off: no combo, and the stored keys are left as they were.
        global->setFeature(GlobalData::Feature_SignBack, false);
        auto off = makePanel();
        DialogAnswers::queueMessageBox(0);
        off->paperSignBackBox->click();
        QVERIFY(off->signBackPictureCombo->isHidden());
        // Unlike the blank records used elsewhere, this one starts with a value, since the point
        // is that saving must not touch the field, not even to empty it.
        OrderServiceRecord kept;
        kept.podModelAddress = QStringLiteral("OLD");
        off->saveOrder(&kept);
        QCOMPARE(kept.podModelAddress, QStringLiteral("OLD"));
        auto offLoaded = makePanel();
        // The record still holds K3, K1 and GONE, and its paper sign-back flag is set, so an empty
        // edit and a hidden combo can only be due to the switch.
        offLoaded->loadOrder(&record);
        QVERIFY(offLoaded->signBackPictureCombo->isHidden());
        QCOMPARE(offLoaded->signBackPictureEdit->text(), QString());
    }
};

// The .moc file is included after the class because the Q_OBJECT class lives in this source file
// and not in a header, and its generated code needs the full class definition.
NQP_TEST_MAIN(ValueAddedTest)
#include "tst_valueadded.moc"
