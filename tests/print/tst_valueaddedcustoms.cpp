// The value-added panels of the overseas and the Hmt tab.
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "database/OrderRecord.h"
#include "orderform/OtherHmtWidget.h"
#include "orderform/OtherSeasWidget.h"
#include "orderform/ValueAddedRules.h"
#include "platform/DialogAnswers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using CustomsSetup = std::function<void(CustomsServicePanel &)>;
// QFETCH carries a column value through QVariant, so the std::function type has to be declared as
// a metatype before checkInput_data() can use it as a column.
Q_DECLARE_METATYPE(CustomsSetup)

namespace {

// Character i becomes bit i, so the leftmost character is bit 0: "00001" gives five bits with only
// bit 4 set. A character other than '1' clears its bit, and an empty text gives an empty array.
QBitArray flagsFrom(const QString &text)
{
    QBitArray bits(text.size());
    for (int i = 0; i < text.size(); ++i)
        bits.setBit(i, text.at(i) == QLatin1Char('1'));
    return bits;
}

// Inverse of flagsFrom(). The length of the text is the size of the array, so comparing two texts
// also catches a flag set of the wrong size.
QString flagText(const QBitArray &bits)
{
    QString text;
    for (int i = 0; i < bits.size(); ++i)
        text += bits.testBit(i) ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

// Flattens a record into one list so that a single QCOMPARE covers the whole panel. The order is
// shared with the source and saved columns of roundTrip_data() and with the indices in
// roundTrip(); change all of them together.
QStringList customsFields(const OrderServiceRecord &r)
{
    return {r.itemOrigin,       r.currency,    r.taxPayType,    r.taxAccount,
            r.declarationBatch, r.signConfirm, r.insuredAmount, r.codCard,
            flagText(r.flags),  r.codAmount,   r.remark,        r.customsService};
}

// Picks the item of an editable combo the way a clerk does: types its text
// and presses Enter; a text that is no item is added without data.
void typeIntoCombo(QComboBox *combo, const QString &text)
{
    // The selected text is replaced by the first key; without this the typed text would be mixed
    // into the label of the current item.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
}

} // namespace

// QtTest calls init() and cleanup() around each data row, so the rows share no panel and no
// session data. A slot named like a test with _data added supplies its rows. A typical test builds
// a panel with makePanel(), works its widgets and compares what saveOrder() writes into a record.
class ValueAddedCustomsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestAppDir> m_dir;
    // Owned here; GlobalData only borrows the raw pointer. checkInput() expects it as the parent
    // of the message boxes that are not placed on the panel.
    std::unique_ptr<QWidget> m_mainWindow;

    // A kind other than "seas" gives the Hmt panel, so a mistyped kind is not reported. The caller
    // owns the panel, and as a local it is destroyed when the test function returns, before
    // cleanup() takes the session data and the main window away.
    static std::unique_ptr<CustomsServicePanel> makePanel(const QString &kind)
    {
        std::unique_ptr<CustomsServicePanel> panel;
        if (kind == QLatin1String("seas"))
            panel = std::make_unique<OtherSeasWidget>(5, nullptr);
        else
            panel = std::make_unique<OtherHmtWidget>(5, nullptr);
        panel->resize(880, 150);
        panel->show();
        return panel;
    }

    // For tests that need no column but the tab; the caller still adds the rows.
    static void addKinds() { QTest::addColumn<QString>("kind"); }

private slots:
    // Builds the session that the panels are measured against. It has to be complete before
    // makePanel() runs, because the expected combo contents, such as four origins and the one
    // card, come from these lists.
    void init()
    {
        m_dir = std::make_unique<TestAppDir>();
        GlobalData *global = GlobalData::instance();
        global->resetForTest();
        m_mainWindow = std::make_unique<QWidget>();
        global->mainWindow = m_mainWindow.get();
        // With a single card, amounts() can expect this number to be saved without choosing
        // anything in the card combo.
        global->setMonthlyCards({QStringLiteral("7550000001")});
        // Japan stands last here, while countryItems() expects the US at the end of its list, so
        // the test notices if the list is merely copied in this order.
        global->countries = {{QStringLiteral("中国"), QStringLiteral("CN")},
                             {QStringLiteral("中国香港"), QStringLiteral("HK")},
                             {QStringLiteral("美国"), QStringLiteral("US")},
                             {QStringLiteral("日本"), QStringLiteral("JP")}};
        // Deliberately not in the order of the codes: currencyItems() expects CNY, EUR, HKD, USD
        // apart from the code that is put first.
        global->currencies = {{QStringLiteral("人民币"), QStringLiteral("CNY")},
                              {QStringLiteral("美元"), QStringLiteral("USD")},
                              {QStringLiteral("欧元"), QStringLiteral("EUR")},
                              {QStringLiteral("港币"), QStringLiteral("HKD")}};
        // Answers and recorded boxes are kept outside the test object, so leftovers of an earlier
        // row would be counted in this one.
        DialogAnswers::clear();
    }

    // Runs after a failed row as well, since a failing QVERIFY or QCOMPARE only returns from the
    // test function.
    void cleanup()
    {
        // Cleared before m_mainWindow is reset, otherwise GlobalData would hold a dangling pointer
        // for a moment.
        GlobalData::instance()->mainWindow = nullptr;
        GlobalData::instance()->resetForTest();
        m_mainWindow.reset();
        DialogAnswers::clear();
        m_dir.reset();
    }

    // ---- plain rules ----

    void currencyItems_data()
    {
        // The column "first" is the code that should lead the list; the others follow in the order
        // of their codes. With USD first, CNY, EUR and HKD come after it.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("USD first")
            << "USD" << QStringList{"美元USD", "人民币CNY", "欧元EUR", "港币HKD"};
        QTest::newRow("CNY first")
            << "CNY" << QStringList{"人民币CNY", "欧元EUR", "港币HKD", "美元USD"};
        // JPY is not among the session's currencies, so nothing is moved to the front and no item
        // is made up for it.
        QTest::newRow("unknown first")
            << "JPY" << QStringList{"人民币CNY", "欧元EUR", "港币HKD", "美元USD"};
    }

    void currencyItems()
    {
        QFETCH(QString, first);
        QFETCH(QStringList, texts);
        QStringList shown;
        for (const auto &item :
             ValueAdded::currencyItems(GlobalData::instance()->currencies, first)) {
            shown << item.first;
            // The code is both the item's data and the tail of its label, as in "美元USD" with
            // "USD".
            QVERIFY(item.first.endsWith(item.second));
        }
        QCOMPARE(shown, texts);
    }

    void countryItems()
    {
        // The flag changes the label only, not the data: false shows the plain name, true adds the
        // code in brackets, as in "美国(US)".
        const auto chinese = ValueAdded::countryItems(GlobalData::instance()->countries, false);
        QCOMPARE(chinese.first(), qMakePair(QStringLiteral("中国"), QStringLiteral("CN")));
        const auto english = ValueAdded::countryItems(GlobalData::instance()->countries, true);
        QCOMPARE(english.last(), qMakePair(QStringLiteral("美国(US)"), QStringLiteral("US")));
    }

    // ---- the panels ----

    void initialState_data()
    {
        // The two tabs differ here in their preselected currency alone; the remaining checks of
        // initialState() hold for both.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("currency");
        QTest::newRow("overseas") << "seas"
                                  << "USD";
        QTest::newRow("hmt") << "hmt"
                             << "CNY";
    }

    void initialState()
    {
        QFETCH(QString, kind);
        QFETCH(QString, currency);
        auto panel = makePanel(kind);
        QCOMPARE(panel->goodsCurrencyCombo->currentData().toString(), currency);
        // Checked apart from the current item: the preselected currency must also be the first
        // entry, which currencySignal() relies on when it returns to index 0.
        QCOMPARE(panel->goodsCurrencyCombo->itemData(0).toString(), currency);
        QCOMPARE(panel->goodsOriginCombo->currentIndex(), 0);
        QCOMPARE(panel->goodsOriginCombo->count(), 4);
        QCOMPARE(panel->taxPayTypeCombo->currentText(), QStringLiteral("到方付"));
        // Follows from the line above: the receiver pays by default, and then no tax account is
        // asked for.
        QVERIFY(!panel->taxAccountShown());
        // The zero amounts are display defaults. They stay disabled until their box is checked,
        // and a record saved in this state gets empty amounts, not "0.000".
        for (QLineEdit *edit : {panel->codAmountEdit, panel->insuredAmountEdit}) {
            QCOMPARE(edit->text(), QStringLiteral("0.000"));
            QVERIFY(!edit->isEnabled());
        }
        // The COD and insured boxes are left out because they can be used at once; amounts()
        // clicks them without enabling them first.
        for (QCheckBox *box : {panel->signConfirmBox, panel->signBackBox, panel->customsServiceBox,
                               panel->fuelSurchargeBox})
            QVERIFY2(!box->isEnabled(), qPrintable(box->objectName()));
        QCOMPARE(panel->codCardCombo->styleSheet(), comboDisabledStyle);
        QCOMPARE(panel->customsModeCombo->styleSheet(), comboDisabledStyle);
        QVERIFY(!panel->customsModeCombo->isEnabled());
        // The stored mode is the item's data and not its index: item 1 stands for "2" and item 0
        // for "1".
        QCOMPARE(panel->customsModeCombo->itemData(1).toString(), QStringLiteral("2"));
    }

    // The tax account shows unless the receiver pays.
    void taxAccountVisibility_data()
    {
        addKinds();
        QTest::newRow("overseas") << "seas";
        QTest::newRow("hmt") << "hmt";
    }

    void taxAccountVisibility()
    {
        QFETCH(QString, kind);
        auto panel = makePanel(kind);
        // Index 0 is the sender, 1 the receiver and 2 the third party. The account starts hidden,
        // so the first step has to show it and the last one has to hide it again.
        panel->taxPayTypeCombo->setCurrentIndex(0);
        QVERIFY(panel->taxAccountShown());
        panel->taxPayTypeCombo->setCurrentIndex(2);
        QVERIFY(panel->taxAccountShown());
        panel->taxPayTypeCombo->setCurrentIndex(1);
        QVERIFY(!panel->taxAccountShown());
    }

    // Load a record, save it (normalised), load that into a fresh panel and save
    // again: the same record. Cases per tab and order flow (1: both countries
    // China codes, 2: international).
    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        // The panel is built with sign-back disabled, so the test plays the owner and sets the box
        // from this column.
        QTest::addColumn<bool>("signBackAllowed"); // the owner's country rule
        QTest::addColumn<QStringList>("source");   // customsFields order
        // Differs from the source where loading and saving fill in defaults, format the COD amount
        // or resize the flags.
        QTest::addColumn<QStringList>("saved");

        // origin, currency, tax pay, tax account, batch, sign confirm, insured, cod card, flags,
        // cod, remark, customs
        QTest::newRow("overseas flow 2, everything")
            << "seas" << false << QStringList{"JP",     "EUR",        "1",
                                              "TAX001", "-12",        "1",
                                              "12.5",   "7550000001", "11111111111111111",
                                              "5",      "易碎 轻放",  "2"}
            << QStringList{"JP",        "EUR",  "1",          "TAX001",           "-12",
                           "1",         "12.5", "7550000001", "1011000000000000", "5.000",
                           "易碎 轻放", "2"};
        // Empty fields come back as the panel's defaults: CN, USD and tax payment "2". The empty
        // flag set grows to 16 zeros, and with the boxes unchecked the amounts and the card stay
        // empty.
        QTest::newRow("overseas flow 2, nothing")
            << "seas" << false << QStringList{"", "", "", "", "", "0", "", "", "", "", "", ""}
            << QStringList{"CN", "USD", "2", "", "", "0", "", "", "0000000000000000", "", "", ""};
        // Five flags grow to 16, and bit 4 survives because sign-back is allowed in this row.
        QTest::newRow("overseas flow 1, sign-back")
            << "seas" << true
            << QStringList{"HK", "HKD", "3", "A1", "", "0", "", "", "00001", "", "", "1"}
            << QStringList{"HK", "HKD", "3", "A1", "", "0", "", "", "0000100000000000",
                           "",   "",    "1"};
        // Bits 0 and 2 go with COD and the insured value, bit 4 with sign-back. The flag text is
        // already 17 long, so only the COD amount changes, from "12.5" to "12.500".
        QTest::newRow("hmt flow 1, cod and insured")
            << "hmt" << true
            << QStringList{"HK",   "HKD", "2", "", "", "0", "7", "7550000001", "10101000000000000",
                           "12.5", "r",   ""}
            << QStringList{
                   "HK",     "HKD", "2", "", "", "0", "7", "7550000001", "10101000000000000",
                   "12.500", "r",   ""};
        // Saving does not validate: the batch "12a" is stored unchanged. The card is not the
        // session's own, yet it is kept too. The 16 flags grow to 17, with bit 4 cleared.
        QTest::newRow("hmt flow 2, everything")
            << "hmt" << false
            << QStringList{"US", "USD", "3", "X", "12a", "1", "1", "7550000009", "1111111111111111",
                           "1",  "",    "1"}
            << QStringList{
                   "US",    "USD", "3", "X", "12a", "1", "1", "7550000009", "10110000000000000",
                   "1.000", "",    "1"};
        // Unlike the overseas row, the sign confirmation is empty in the source; it comes back as
        // "0".
        QTest::newRow("hmt flow 2, nothing")
            << "hmt" << false << QStringList{"", "", "", "", "", "", "", "", "", "", "", ""}
            << QStringList{"CN", "CNY", "2", "", "", "0", "", "", "00000000000000000", "", "", ""};
    }

    void roundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(bool, signBackAllowed);
        QFETCH(QStringList, source);
        QFETCH(QStringList, saved);

        // The indices follow customsFields(), with the flags at 8 as the one field that needs
        // converting.
        OrderServiceRecord record;
        record.itemOrigin = source[0];
        record.currency = source[1];
        record.taxPayType = source[2];
        record.taxAccount = source[3];
        record.declarationBatch = source[4];
        record.signConfirm = source[5];
        record.insuredAmount = source[6];
        record.codCard = source[7];
        record.flags = flagsFrom(source[8]);
        record.codAmount = source[9];
        record.remark = source[10];
        record.customsService = source[11];

        auto first = makePanel(kind);
        // Both boxes are built disabled. They have to be enabled before loadOrder(), because
        // loading checks sign-back only if its box is enabled at that moment.
        first->signBackBox->setEnabled(signBackAllowed);
        first->signConfirmBox->setEnabled(true);
        first->loadOrder(&record);
        // A new record and not the loaded one, so a value can reach it only through the panel.
        // Bits the panel does not write therefore end up 0.
        OrderServiceRecord once;
        first->saveOrder(&once);
        QCOMPARE(customsFields(once), saved);

        // The second round starts from the normalised record in a panel without history. The
        // result must equal the same list, which shows that saving settles after one pass and does
        // not drift, for example by formatting an amount twice.
        auto second = makePanel(kind);
        second->signBackBox->setEnabled(signBackAllowed);
        second->signConfirmBox->setEnabled(true);
        second->loadOrder(&once);
        OrderServiceRecord twice;
        second->saveOrder(&twice);
        QCOMPARE(customsFields(twice), saved);
    }

    // The flag set is resized to 16 (overseas) or 17 (Hmt); only bits 0, 2, 3
    // and 4 are written.
    void flagResize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The panel is fresh, so its four boxes write 0 to bits 0, 2, 3 and 4. Bit 1 and bits 5 to
        // 15 keep their 1, and the 17th bit is cut off.
        QTest::newRow("overseas, 17 set") << "seas"
                                          << "11111111111111111"
                                          << "0100011111111111";
        // Bit 1 is kept, bit 2 is cleared by the unchecked box, and the 13 added bits are 0.
        QTest::newRow("overseas, 3") << "seas"
                                     << "011"
                                     << "0100000000000000";
        QTest::newRow("hmt, 17 set") << "hmt"
                                     << "11111111111111111"
                                     << "01000111111111111";
        // Growing by one adds a 0 at the end and leaves bits 5 to 15 set.
        QTest::newRow("hmt, 16 set") << "hmt"
                                     << "1111111111111111"
                                     << "01000111111111110";
    }

    void flagResize()
    {
        QFETCH(QString, kind);
        QFETCH(QString, before);
        QFETCH(QString, after);
        auto panel = makePanel(kind);
        OrderServiceRecord record;
        // Unlike roundTrip(), this saves into a record that already has flags, which is the only
        // way to see that foreign bits are preserved.
        record.flags = flagsFrom(before);
        panel->saveOrder(&record);
        QCOMPARE(flagText(record.flags), after);
    }

    // COD is saved with three decimals, the insured value as typed; unchecked,
    // neither is saved but the typed texts stay.
    void amounts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        // Only COD needs an expected text of its own; the insured amount is compared with the
        // typed one.
        QTest::addColumn<QString>("cod");
        QTest::newRow("overseas 5") << "seas"
                                    << "5"
                                    << "5.000";
        QTest::newRow("overseas 12.5") << "seas"
                                       << "12.5"
                                       << "12.500";
        QTest::newRow("hmt 12.5") << "hmt"
                                  << "12.5"
                                  << "12.500";
        QTest::newRow("hmt 7") << "hmt"
                               << "7"
                               << "7.000";
    }

    void amounts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, cod);
        auto panel = makePanel(kind);
        // The amounts are disabled until their boxes are checked, and a disabled edit takes no
        // keys.
        panel->codBox->click();
        panel->insuredBox->click();
        for (QLineEdit *edit : {panel->codAmountEdit, panel->insuredAmountEdit}) {
            // Removes the default "0.000", which the typed digits would otherwise join.
            edit->clear();
            QTest::keyClicks(edit, typed);
        }
        OrderServiceRecord record;
        panel->saveOrder(&record);
        QCOMPARE(record.codAmount, cod);
        QCOMPARE(record.insuredAmount, typed);
        // Nothing was chosen in the card combo, so this is the card set up in init().
        QCOMPARE(record.codCard, QStringLiteral("7550000001"));

        panel->codBox->click();
        panel->insuredBox->click();
        QVERIFY(!panel->codAmountEdit->isEnabled());
        QCOMPARE(panel->codCardCombo->styleSheet(), comboDisabledStyle);
        // Saves into the same record on purpose: the earlier amounts and card must be overwritten
        // with empty values, not merely left unwritten.
        panel->saveOrder(&record);
        QCOMPARE(record.codAmount, QString());
        QCOMPARE(record.insuredAmount, QString());
        QCOMPARE(record.codCard, QString());
        QCOMPARE(panel->codAmountEdit->text(), typed);
    }

    // The receiver paying leaves a stored tax account alone.
    void taxAccountKept_data()
    {
        addKinds();
        QTest::newRow("overseas") << "seas";
        QTest::newRow("hmt") << "hmt";
    }

    void taxAccountKept()
    {
        QFETCH(QString, kind);
        auto panel = makePanel(kind);
        // The receiver pays in a fresh panel, so this text sits in a hidden edit and must not
        // reach the record.
        panel->taxAccountEdit->setText(QStringLiteral("NEW"));
        OrderServiceRecord record;
        record.taxAccount = QStringLiteral("OLD");
        panel->saveOrder(&record);
        QCOMPARE(record.taxPayType, QStringLiteral("2"));
        QCOMPARE(record.taxAccount, QStringLiteral("OLD"));
        panel->taxPayTypeCombo->setCurrentIndex(0);
        // The surrounding spaces are trimmed on saving. Now that the sender pays, the old account
        // is replaced.
        panel->taxAccountEdit->setText(QStringLiteral(" NEW "));
        panel->saveOrder(&record);
        QCOMPARE(record.taxAccount, QStringLiteral("NEW"));
    }

    void loadCustomsMode_data()
    {
        addKinds();
        QTest::newRow("overseas") << "seas";
        QTest::newRow("hmt") << "hmt";
    }

    // A stored customs mode enables and checks the customs service whatever
    // the countries; sign-back follows the record only where it is allowed.
    void loadCustomsMode()
    {
        QFETCH(QString, kind);
        auto panel = makePanel(kind);
        OrderServiceRecord record;
        // Only bit 4, sign-back, is set. Its box is still disabled in this panel, so the bit must
        // not check it.
        record.flags = flagsFrom(QStringLiteral("00001"));
        record.customsService = QStringLiteral("2");
        panel->loadOrder(&record);
        QVERIFY(panel->customsServiceBox->isEnabled());
        QVERIFY(panel->customsServiceBox->isChecked());
        QVERIFY(panel->customsModeCombo->isEnabled());
        QCOMPARE(panel->customsModeCombo->styleSheet(), comboEnabledStyle);
        // Mode "2" is found through the item data and selects item 1.
        QCOMPARE(panel->customsModeCombo->currentText(), QStringLiteral("出口正式报关"));
        QVERIFY(!panel->signBackBox->isChecked());

        // An empty flag set leaves every box unchecked and the amounts disabled.
        OrderServiceRecord empty;
        auto fresh = makePanel(kind);
        fresh->loadOrder(&empty);
        for (QCheckBox *box :
             {fresh->codBox, fresh->insuredBox, fresh->signConfirmBox, fresh->signBackBox})
            QVERIFY(!box->isChecked());
        QVERIFY(!fresh->codAmountEdit->isEnabled());
        QVERIFY(!fresh->insuredAmountEdit->isEnabled());
        // Both calls must accept a null record and return; there is no result to compare, so a
        // crash would be the failure.
        fresh->loadOrder(nullptr);
        fresh->saveOrder(nullptr);
    }

    void customsServiceCompanion_data()
    {
        addKinds();
        QTest::newRow("overseas") << "seas";
        QTest::newRow("hmt") << "hmt";
    }

    void customsServiceCompanion()
    {
        QFETCH(QString, kind);
        auto panel = makePanel(kind);
        // click() does nothing on a disabled check box, so the box has to be enabled first.
        panel->customsServiceBox->setEnabled(true); // the owner's country rule
        panel->customsServiceBox->click();
        QVERIFY(panel->customsModeCombo->isEnabled());
        QCOMPARE(panel->customsModeCombo->styleSheet(), comboEnabledStyle);
        panel->customsModeCombo->setCurrentIndex(0);
        OrderServiceRecord record;
        panel->saveOrder(&record);
        QCOMPARE(record.customsService, QStringLiteral("1"));
        panel->customsServiceBox->click();
        QVERIFY(!panel->customsModeCombo->isEnabled());
        // The record still holds "1" from the save before, so the empty value shows that
        // unchecking clears the stored mode.
        panel->saveOrder(&record);
        QCOMPARE(record.customsService, QString());
    }

    // Choosing a currency announces its code; loading a template that names
    // one does too, the goods panel shows it.
    void currencySignal_data()
    {
        addKinds();
        QTest::newRow("overseas") << "seas";
        QTest::newRow("hmt") << "hmt";
    }

    void currencySignal()
    {
        QFETCH(QString, kind);
        auto panel = makePanel(kind);
        // Attached after the panel is built, so the preselected currency is not counted.
        QSignalSpy spy(panel.get(), &OtherAbstractWidget::currencyChanged);
        const QString first = panel->goodsCurrencyCombo->currentData().toString();
        // Found by its data because the position depends on the tab: EUR is at index 2 when USD
        // leads and at index 1 when CNY does.
        panel->goodsCurrencyCombo->setCurrentIndex(
            panel->goodsCurrencyCombo->findData(QStringLiteral("EUR")));
        panel->goodsCurrencyCombo->setCurrentIndex(0);
        // Exactly one signal per change; a second one for the same choice would fail here.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("EUR"));
        QCOMPARE(spy.at(1).at(0).toString(), first);
        // Changing the tax payer or the origin says nothing.
        panel->taxPayTypeCombo->setCurrentIndex(0);
        panel->goodsOriginCombo->setCurrentIndex(2);
        QCOMPARE(spy.count(), 2);
    }

    // The overseas fuel box only shows what the express type says; the Hmt
    // one stays inert.
    void fuelSurcharge()
    {
        auto seas = makePanel(QStringLiteral("seas"));
        // The cast is valid because makePanel() returns an OtherSeasWidget for "seas"; the slot is
        // called through that type.
        auto *panel = static_cast<OtherSeasWidget *>(seas.get());
        panel->slot_set_fuelSurcbarge(true);
        QVERIFY(panel->fuelSurchargeBox->isEnabled());
        QVERIFY(panel->fuelSurchargeBox->isChecked());
        // A real mouse event on an enabled, checked box. It must stay checked, so the box shows
        // the state without letting the user change it.
        QTest::mouseClick(panel->fuelSurchargeBox, Qt::LeftButton);
        QVERIFY(panel->fuelSurchargeBox->isChecked());
        panel->slot_set_fuelSurcbarge(false);
        QVERIFY(!panel->fuelSurchargeBox->isEnabled());
        QVERIFY(!panel->fuelSurchargeBox->isChecked());

        auto hmt = makePanel(QStringLiteral("hmt"));
        QVERIFY(!hmt->fuelSurchargeBox->isEnabled());
        // The two panels are siblings: an Hmt panel must not pass for an overseas one in a
        // qobject_cast.
        QVERIFY(!qobject_cast<OtherSeasWidget *>(hmt.get()));
    }

    // checkInput: the first broken rule, with its box (text, title, parent)
    // and the input that takes the focus.
    void checkInput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<CustomsSetup>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        // True for the origin and currency rules, whose box belongs to the panel; false for the
        // other rules, whose box belongs to the main window. It has no meaning in rows without a
        // message.
        QTest::addColumn<bool>("panelParent");
        // Object name of the input expected to have the focus afterwards; empty means that the
        // focus must not move.
        QTest::addColumn<QString>("focus");

        const QString origin = QStringLiteral("商品原产地不合法");
        const QString currency = QStringLiteral("商品币别不合法");
        const QString codAmount = QStringLiteral("代收货款金额必须大于0.00元。");
        const QString codCard = QStringLiteral("代收卡号必须为十位数字!");
        const QString insured = QStringLiteral("保价金额必须大于0.00元。");
        const QString tax = QStringLiteral("税金付款方式为寄方或者第三方，税金账号不能为空。");
        const QString batch = QStringLiteral("报关批次只能填写数字！");
        // Builds a setup step that runs later, in checkInput(), when this function has long
        // returned. The texts are therefore captured by value; references would dangle.
        auto cod = [](const QString &amount, const QString &card) {
            return CustomsSetup([amount, card](CustomsServicePanel &p) {
                p.codBox->click();
                p.codAmountEdit->setText(amount);
                p.codCardCombo->setEditText(card);
            });
        };
        auto batchText = [](const QString &text) {
            return CustomsSetup(
                [text](CustomsServicePanel &p) { p.declarationBatchEdit->setText(text); });
        };

        for (const QString &kind : {QStringLiteral("seas"), QStringLiteral("hmt")}) {
            // Both tabs go through the same rows, and the prefix keeps the row names apart.
            const QByteArray k = kind.toLatin1() + ": ";
            const bool seas = kind == QLatin1String("seas");
            // The amounts read "0.000" here, but their boxes are unchecked, so the rules for
            // amounts above zero do not apply.
            QTest::newRow((k + "as built").constData())
                << kind << CustomsSetup([](CustomsServicePanel &) {}) << ""
                << "" << false << "";
            QTest::newRow((k + "typed origin").constData())
                << kind << CustomsSetup([](CustomsServicePanel &p) {
                       typeIntoCombo(p.goodsOriginCombo, QStringLiteral("Mars"));
                   })
                << origin << "提示" << true << "";
            // Clearing the text is no fault, unlike typing an unknown name. setEditText() adds no
            // item and leaves the current index where it was.
            QTest::newRow((k + "empty origin").constData())
                << kind << CustomsSetup([](CustomsServicePanel &p) {
                       p.goodsOriginCombo->setEditText(QString());
                   })
                << ""
                << "" << false << "";
            QTest::newRow((k + "typed currency").constData())
                << kind << CustomsSetup([](CustomsServicePanel &p) {
                       typeIntoCombo(p.goodsCurrencyCombo, QStringLiteral("Shells"));
                   })
                << currency << "提示" << true << "";
            // This item does carry a code, so the refusal comes from comparing it with the
            // session's currencies and not from missing data.
            QTest::newRow((k + "currency not in session").constData())
                << kind << CustomsSetup([](CustomsServicePanel &p) {
                       p.goodsCurrencyCombo->addItem(QStringLiteral("日元JPY"),
                                                     QStringLiteral("JPY"));
                       p.goodsCurrencyCombo->setCurrentIndex(p.goodsCurrencyCombo->count() - 1);
                   })
                << currency << "提示" << true << "";
            QTest::newRow((k + "cod 0").constData()) << kind << cod("0", "7550000001") << codAmount
                                                     << "错误" << false << "codAmountEdit";
            // Written differently from "0" but refused alike: the value counts, not the text.
            QTest::newRow((k + "cod 0.000").constData())
                << kind << cod("0.000", "7550000001") << codAmount << "错误" << false
                << "codAmountEdit";
            QTest::newRow((k + "cod 12.5, nine digits").constData())
                << kind << cod("12.5", "755000000") << codCard << "错误" << false << "codCardCombo";
            QTest::newRow((k + "cod 12.5, ten digits").constData())
                << kind << cod("12.5", "7550000001") << ""
                << "" << false << "";
            QTest::newRow((k + "insured 0").constData())
                << kind << CustomsSetup([](CustomsServicePanel &p) {
                       p.insuredBox->click();
                       p.insuredAmountEdit->setText("0");
                   })
                << insured << "错误" << false << "insuredAmountEdit";
            // Spaces alone count as no account.
            QTest::newRow((k + "sender pays, no account").constData())
                << kind << CustomsSetup([](CustomsServicePanel &p) {
                       p.taxPayTypeCombo->setCurrentIndex(0);
                       p.taxAccountEdit->setText("  ");
                   })
                << tax << "错误" << false << "taxAccountEdit";
            QTest::newRow((k + "third party pays, no account").constData())
                << kind << CustomsSetup([](CustomsServicePanel &p) {
                       p.taxPayTypeCombo->setCurrentIndex(2);
                   })
                << tax << "错误" << false << "taxAccountEdit";
            QTest::newRow((k + "third party pays, account").constData())
                << kind << CustomsSetup([](CustomsServicePanel &p) {
                       p.taxPayTypeCombo->setCurrentIndex(2);
                       p.taxAccountEdit->setText("T1");
                   })
                << ""
                << "" << false << "";
            QTest::newRow((k + "receiver pays, no account").constData())
                << kind << CustomsSetup([](CustomsServicePanel &p) {
                       p.taxPayTypeCombo->setCurrentIndex(1);
                   })
                << ""
                << "" << false << "";
            // Only the overseas tab checks the batch; on the Hmt tab the same text passes without
            // a box.
            QTest::newRow((k + "batch 12a").constData())
                << kind << batchText("12a") << (seas ? batch : QString()) << (seas ? "错误" : "")
                << false << (seas ? "declarationBatchEdit" : "");
            // A leading minus is accepted on both tabs, while the row below shows that one between
            // digits is refused overseas.
            QTest::newRow((k + "batch -12").constData()) << kind << batchText("-12") << ""
                                                         << "" << false << "";
            QTest::newRow((k + "batch 1-2").constData())
                << kind << batchText("1-2") << (seas ? batch : QString()) << (seas ? "错误" : "")
                << false << (seas ? "declarationBatchEdit" : "");
            // The first rule wins.
            QTest::newRow((k + "origin before cod").constData())
                << kind << CustomsSetup([](CustomsServicePanel &p) {
                       // The COD fault is made first and the origin fault second, yet the origin
                       // is reported: the order of the rules decides, not the order of the edits.
                       p.codBox->click();
                       p.codAmountEdit->setText("0");
                       typeIntoCombo(p.goodsOriginCombo, QStringLiteral("Mars"));
                   })
                << origin << "提示" << true << "";
        }
    }

    void checkInput()
    {
        QFETCH(QString, kind);
        QFETCH(CustomsSetup, setup);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(bool, panelParent);
        QFETCH(QString, focus);
        auto panel = makePanel(kind);
        setup(*panel);
        // Read after the setup, because typing into a combo may already move the focus.
        QWidget *focusBefore = panel->focusWidget();
        // Boxes opened during the setup must not be counted with those of checkInput().
        DialogAnswers::clear();
        // The answer has to be waiting before checkInput() opens its box. None is queued for the
        // valid rows, where no box may appear.
        if (!message.isEmpty())
            DialogAnswers::queueMessageBox(0);
        QCOMPARE(panel->checkInput(), message.isEmpty());
        const auto boxes = DialogAnswers::shownBoxes();
        if (message.isEmpty()) {
            QVERIFY(boxes.isEmpty());
            return;
        }
        // One box even if several rules are broken, because checking stops at the first fault.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, message);
        QCOMPARE(boxes[0].title, title);
        QWidget *parent = panelParent ? static_cast<QWidget *>(panel.get()) : m_mainWindow.get();
        // The panel is unchanged since the check, so firstFault() finds the same fault again and
        // faultParent() names the widget its box belongs to.
        QCOMPARE(panel->faultParent(panel->firstFault()), parent);
        if (focus.isEmpty()) {
            // The origin and currency faults report without moving the focus.
            QCOMPARE(panel->focusWidget(), focusBefore);
        } else {
            QVERIFY(panel->focusWidget());
            QCOMPARE(panel->focusWidget()->objectName(), focus);
        }
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included below, after
// the class; without it the meta-object code would be missing at link time.
NQP_TEST_MAIN(ValueAddedCustomsTest)
#include "tst_valueaddedcustoms.moc"
