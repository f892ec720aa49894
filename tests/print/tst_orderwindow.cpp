/*
 * Tests the order entry window: its tabs, the country rules, the price check, the surcharge
 * question, the records it builds, its default values and whether its captions fit. init makes a
 * new database for each test and hands it to the window and receiver classes through static
 * setters; cleanup withdraws it before the database goes. A test sets the global switches, the
 * language and lastTabIndex first and then builds a window, because these decide how it opens. It
 * fills the panels reached through tabPanels and checks widgets, records or table rows. Message
 * boxes take their answers from a queue that is filled beforehand.
 */
#include "support/OrderFormFixture.h"

#include "CatalogueScope.h"

#include "common/GlobalData.h"
#include "common/statistical_recorder.h"
#include "common/widgets/CPromptLineEdit.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "platform/DialogAnswers.h"
#include "print/orderform/CustomsServicePanel.h"
#include "print/orderform/CDefaultSettingsWidget.h"
#include "print/orderform/createOrderWidget.h"
#include "print/orderform/goods_widget.h"
#include "print/orderform/package_widget.h"
#include "widgets/receiver/ReceiverHmtWidget.h"
#include "widgets/receiver/ReceiverSeasWidget.h"
#include "widgets/receiver/receiver_widget.h"
#include "widgets/sender/SenderAbstractWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

namespace {

// Maps each Chinese name to its code. The boxes of the window carry the code as item data, by
// which the tests choose, while the names serve as expected texts. Both maps are replaced as a
// whole, which also undoes the renaming of the mainland in captionsShowWhole.
void seedCountries()
{
    GlobalData::instance()->countries = {{QStringLiteral("中国香港"), QStringLiteral("HK")},
                                         {QStringLiteral("中国台湾"), QStringLiteral("TW")},
                                         {QStringLiteral("中国"), QStringLiteral("CN")},
                                         {QStringLiteral("中国澳门"), QStringLiteral("MO")},
                                         {QStringLiteral("印度"), QStringLiteral("IN")},
                                         {QStringLiteral("日本"), QStringLiteral("JP")},
                                         {QStringLiteral("美国"), QStringLiteral("US")},
                                         {QStringLiteral("英国"), QStringLiteral("GB")}};
    GlobalData::instance()->currencies = {{QStringLiteral("人民币"), QStringLiteral("CNY")},
                                          {QStringLiteral("美元"), QStringLiteral("USD")},
                                          {QStringLiteral("日元"), QStringLiteral("JPY")}};
}

// Looks for the code and not the text, so it works in any language. A missing code returns false
// and leaves the choice as it was. Choosing the item that is already current sends no change
// signal.
bool selectData(QComboBox *combo, const QString &data)
{
    const int index = combo->findData(data);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

// Any receiver that is not the Hmt one is cast to the overseas type without a check, so the
// mainland receiver of tab 0 must not be passed in.
QComboBox *receiverCountries(ReceiverAbstractWidget *receiver)
{
    if (auto *hmt = qobject_cast<ReceiverHmtWidget *>(receiver))
        return hmt->countryCombo;
    return static_cast<ReceiverSeasWidget *>(receiver)->countryCombo;
}

// Whether the widget is wide enough for what it wants to show.
bool showsWhole(QWidget *widget)
{
    return widget->sizeHint().width() <= widget->width();
}

// The shown captions of a panel (check boxes and plain-text labels) whose
// text is wider than the room the widget draws it in, as "text (text > room)".
QStringList cutCaptions(QWidget *panel)
{
    QStringList cut;
    const auto note = [&cut](QWidget *widget, QString text, int room) {
        // Blanks at the end may be cut off without loss, so they do not count towards the needed
        // width.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        const int needed = widget->fontMetrics().horizontalAdvance(text);
        // Hidden widgets are passed over, so a caption that appears later needs another call. A
        // text exactly as wide as its room fits: 80 in 80 passes, 81 in 80 is noted as "text (81 >
        // 80)".
        if (widget->isVisible() && !text.isEmpty() && needed > room)
            cut << QStringLiteral("%1 (%2 > %3)").arg(text).arg(needed).arg(room);
    };
    for (QCheckBox *box : panel->findChildren<QCheckBox *>()) {
        // The style works out how much room is left beside the tick square, so the result follows
        // the style in use and not a fixed indicator width.
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        note(box, box->text(), text.width());
    }
    for (QLabel *label : panel->findChildren<QLabel *>()) {
        // Wrapped labels may use several lines, and for markup the width of the raw string says
        // nothing. The test for '<' catches labels whose format is detected from their text.
        if (!label->wordWrap() && label->textFormat() != Qt::RichText
            && !label->text().startsWith(QLatin1Char('<')))
            note(label, label->text(), label->contentsRect().width() - 2 * label->margin());
    }
    return cut;
}

// The items of a box wider than it shows them beside its drop-down arrow.
QStringList cutItems(QComboBox *combo)
{
    QStringList cut;
    for (int i = 0; i < combo->count(); ++i) {
        // Each item is measured, not just the current one, so a name that is cut off shows up
        // without being chosen. A text of 100 pixels needs a box of at least 124.
        const int text = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
        // Room for the text beside the drop-down arrow (15 px) and the padding.
        if (text + 24 > combo->width())
            cut << combo->itemText(i);
    }
    return cut;
}

// A field counts as marked as soon as its star label has text; whether the label is visible is not
// looked at, so this works on a window that was not shown.
bool starred(CPromptLineEdit *edit)
{
    return !edit->starLabel()->text().isEmpty();
}

} // namespace

// init and cleanup run around each row of a data-driven test as well, so addresses and business
// types added for one row are gone in the next.
class OrderWindowTest : public QObject
{
    Q_OBJECT

private:
    // Owns the database that the static setters of init point at. It has to outlive the windows,
    // which it does as they are locals of the tests and end before cleanup.
    std::unique_ptr<OrderFormFixture> fx;

    // Mode 0 is a new order; editLocksTheOrderTab passes 1 to edit one.
    std::unique_ptr<createOrderWidget> window(int mode = 0)
    {
        auto w = std::make_unique<createOrderWidget>(mode);
        // The returned pointer owns the window. If closing deleted it as well, it would be freed
        // twice, and goodsRequestLocksTheWindow could not look at it after Cancel.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }

    // For tabs 1 and 2, whose receivers have a country box. A failed check leaves this helper but
    // not the calling test: the failure is recorded and the test goes on with its next line.
    void setCountries(createOrderWidget &w, int tab, const QString &s, const QString &r)
    {
        const createOrderWidget::TabPanels &t = w.tabPanels(tab);
        QVERIFY(selectData(t.sender->countryCombo, s));
        QVERIFY(selectData(receiverCountries(t.receiver), r));
    }

    // Fills the fields only. Putting the receiver into the list of receivers takes a separate
    // slot_add_receiver, which records() calls.
    void typeReceiver(ReceiverAbstractWidget *receiver, const QString &name, const QString &phone,
                      const QString &address)
    {
        receiver->nameEdit->setText(name);
        receiver->phoneEdit->setText(phone);
        receiver->addressEdit->setPlainText(address);
    }

private slots:
    void init()
    {
        fx.reset(new OrderFormFixture);
        QVERIFY(fx->isValid());
        // Has to come before a window is built, as its country and currency boxes are filled from
        // these maps.
        seedCountries();
        // With this switch on the window has three tabs, with it off one. The rail switch is off
        // by default here, which makes the order take its receivers from the list and not from the
        // fields.
        GlobalData::instance()->setFeature(GlobalData::Feature_HmtOverseas, true);
        GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, false);
        createOrderWidget::setDatabase(fx->database());
        ReceiverAbstractWidget::setDefaultDatabase(fx->database());
        // A static that outlives the windows; without the reset a test would open on the tab the
        // previous one ended on.
        createOrderWidget::lastTabIndex = 0;
        DialogAnswers::setScripted(true);
    }

    void cleanup()
    {
        // Tests that change the language may stop at a failed check before their own reset, so it
        // is put back here.
        GlobalData::instance()->language = 0;
        // Both pointers are withdrawn before the fixture is destroyed, so neither class is left
        // pointing at a freed database.
        createOrderWidget::setDatabase(nullptr);
        ReceiverAbstractWidget::setDefaultDatabase(nullptr);
        fx.reset();
    }

    // Clicks, a keyboard switch and a click beside the tabs; the next window
    // opens on the tab used last.
    void tabsFollowTheShownTab()
    {
        auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTabBar *bar = w->tabWidget()->tabBar();
        QCOMPARE(w->tabWidget()->count(), 3);
        // currentPanels has to name the same objects as the shown tab; comparing one panel pointer
        // per step is enough to tell the tabs apart.
        QCOMPARE(w->currentPanels().sender, w->tabPanels(0).sender);

        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QCOMPARE(createOrderWidget::lastTabIndex, 2);
        QCOMPARE(w->currentPanels().goods, w->tabPanels(2).goods);
        QVERIFY(w->hintLabel()->isVisible());

        // A click on the bar beside the last tab hits no tab: the bar reports
        // index -1, which changes nothing. (The bar is only as wide as its
        // tabs, so the click goes to the bar itself.)
        const QPoint beside = bar->tabRect(2).topRight() + QPoint(40, 5);
        // Confirms that the chosen point, 40 pixels to the right of the last tab, hits no tab;
        // otherwise the checks that follow would prove nothing.
        QCOMPARE(bar->tabAt(beside), -1);
        // The spy shows that the click really arrived and was reported with -1, so an unchanged
        // tab is not merely the result of a lost click.
        QSignalSpy barClicks(w->tabWidget(), &QTabWidget::tabBarClicked);
        QTest::mouseClick(bar, Qt::LeftButton, {}, beside);
        QCOMPARE(barClicks.count(), 1);
        QCOMPARE(barClicks.first().first().toInt(), -1);
        QCOMPARE(w->tabWidget()->currentIndex(), 2);
        QCOMPARE(createOrderWidget::lastTabIndex, 2);
        QCOMPARE(w->currentPanels().goods, w->tabPanels(2).goods);
        QVERIFY(w->hintLabel()->isVisible());

        // The key moves the bar from tab 2 to tab 1 without a click, so the stored index and the
        // panels must follow the change of tab and not the mouse.
        QTest::keyClick(bar, Qt::Key_Left);
        QCOMPARE(w->tabWidget()->currentIndex(), 1);
        QCOMPARE(createOrderWidget::lastTabIndex, 1);
        QCOMPARE(w->currentPanels().receiver, w->tabPanels(1).receiver);
        QVERIFY(!w->hintLabel()->isVisible());
        // The first window is gone before the next is built, so the tab can only have been carried
        // over by the static lastTabIndex.
        w.reset();

        auto next = window();
        QCOMPARE(next->tabWidget()->currentIndex(), 1);
        QCOMPARE(next->currentPanels().package, next->tabPanels(1).package);
    }

    void switchFiveOffLeavesOneTab()
    {
        // Index 2 does not exist in a window with one tab, so building the window has to bring it
        // back to 0.
        createOrderWidget::lastTabIndex = 2;
        GlobalData::instance()->setFeature(GlobalData::Feature_HmtOverseas, false);
        auto w = window();
        QCOMPARE(w->tabWidget()->count(), 1);
        QCOMPARE(createOrderWidget::lastTabIndex, 0);
        QCOMPARE(w->currentPanels().sender, w->tabPanels(0).sender);
    }

    // Without a replacement, "默认设置" runs the default settings dialog on
    // the window, on the tab last clicked; a rejected dialog reloads nothing.
    void defaultButtonRunsTheDialog()
    {
        // An empty runner means that no replacement is installed, so the button opens the real
        // dialog.
        createOrderWidget::setDefaultSettingsRunner({});
        createOrderWidget::lastTabIndex = 2;
        auto w = window();
        int shownTab = -1;
        QWidget *shownParent = nullptr;
        // The click below blocks while the modal dialog runs. The timer is set before it and fires
        // inside the dialog's own event loop, where it can read the dialog and reject it.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<CDefaultSettingsWidget *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Copied out, since the comparisons run after the click has returned and the dialog is
            // closed. The starting values -1 and nullptr would show that the timer found no
            // dialog.
            shownTab = dialog->tabWidget()->currentIndex();
            shownParent = dialog->parentWidget();
            dialog->reject();
        });
        QTest::mouseClick(w->defaultButton(), Qt::LeftButton);
        QCOMPARE(shownTab, 2);
        QCOMPARE(shownParent, static_cast<QWidget *>(w.get()));
    }

    // confirm, signBack and customs are the expected enabled states, and signBack is also the
    // expected tick. origin is the Chinese name of the sender's country. mailMarks tells whether
    // both e-mail fields carry a star, which is looked at on tab 2 only: US to HK has them, CN to
    // US and TW to US do not.
    void countryRules_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("r");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("signBack");
        QTest::addColumn<bool>("customs");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("mailMarks");
        QTest::newRow("overseas CN-US") << 2 << "CN"
                                        << "US" << true << false << false << "中国" << false;
        QTest::newRow("overseas US-HK") << 2 << "US"
                                        << "HK" << false << false << false << "美国" << true;
        QTest::newRow("overseas TW-US") << 2 << "TW"
                                        << "US" << false << false << true << "中国台湾" << false;
        QTest::newRow("hmt CN-HK") << 1 << "CN"
                                   << "HK" << false << true << false << "中国" << false;
        QTest::newRow("hmt HK-HK") << 1 << "HK"
                                   << "HK" << false << true << false << "中国香港" << false;
        QTest::newRow("hmt TW-TW") << 1 << "TW"
                                   << "TW" << false << false << false << "中国台湾" << false;
    }

    void countryRules()
    {
        QFETCH(int, tab);
        QFETCH(QString, s);
        QFETCH(QString, r);
        QFETCH(bool, confirm);
        QFETCH(bool, signBack);
        QFETCH(bool, customs);
        QFETCH(QString, origin);
        QFETCH(bool, mailMarks);
        auto w = window();
        const createOrderWidget::TabPanels &t = w->tabPanels(tab);
        auto *other = static_cast<CustomsServicePanel *>(t.other);
        DialogAnswers::queueMessageBox(0); // the Taiwan notice
        // Switched on and ticked by hand before the countries are chosen. The rule then has to
        // take away both where the row says false, and must leave the tick alone where it says
        // true.
        other->signBackBox->setEnabled(true);
        other->signBackBox->setChecked(true);
        setCountries(*w, tab, s, r);
        QCOMPARE(other->signConfirmBox->isEnabled(), confirm);
        QCOMPARE(other->signBackBox->isEnabled(), signBack);
        QCOMPARE(other->signBackBox->isChecked(), signBack);
        QCOMPARE(other->customsServiceBox->isEnabled(), customs);
        // The mode box is expected to be off along with the service box. When the service box is
        // on, nothing is said about the mode.
        if (!customs)
            QVERIFY(!other->customsModeCombo->isEnabled());
        // The origin has to be one of the items; the current text alone could also be something
        // typed into the box.
        QVERIFY(other->goodsOriginCombo->findText(origin) >= 0);
        QCOMPARE(other->goodsOriginCombo->currentText(), origin);
        if (tab == 2) {
            // The post code of the receiver follows a rule of its own: it is marked unless the
            // receiver is in HK. For US to HK the e-mail fields are marked and the post code is
            // not, for CN to US it is the other way round.
            QCOMPARE(starred(t.sender->emailEdit), mailMarks);
            QCOMPARE(starred(static_cast<ReceiverSeasWidget *>(t.receiver)->emailEdit), mailMarks);
            QCOMPARE(starred(static_cast<ReceiverSeasWidget *>(t.receiver)->postCodeEdit),
                     r != "HK");
        } else {
            QVERIFY(!starred(t.sender->postCodeEdit)); // the Hmt tab sets no marks
        }
    }

    // In the first three rows "before" is the opposite of "after", so the slot has to change the
    // field. The match is case-sensitive: FBA海运 to US switches the field on, fba海运 to US switches
    // it off. For IN the field starts enabled and has to stay so.
    void fbaTaxNumber_data()
    {
        QTest::addColumn<QString>("express");
        QTest::addColumn<QString>("r");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("FBA to US") << "FBA海运"
                                   << "US" << false << true;
        QTest::newRow("fba to US") << "fba海运"
                                   << "US" << true << false;
        QTest::newRow("FBA to HK") << "FBA海运"
                                   << "HK" << true << false;
        QTest::newRow("fba to IN unchanged") << "fba海运"
                                             << "IN" << true << true;
    }

    // The overseas receiver's tax number under the FBA rule.
    void fbaTaxNumber()
    {
        QFETCH(QString, express);
        QFETCH(QString, r);
        QFETCH(bool, before);
        QFETCH(bool, after);
        // Added before the window is built, so that the box is filled with it. As the only type it
        // is current without being chosen.
        QVERIFY(fx->addBusinessType(40, express, 8, QString(), false, true, false));
        auto w = window();
        const createOrderWidget::TabPanels &t = w->tabPanels(2);
        auto *express_ = t.package->findChild<QComboBox *>("expressCombo");
        QCOMPARE(express_->currentText(), express);
        setCountries(*w, 2, "CN", r);
        // Set after the countries, so that whatever choosing them did to the field cannot decide
        // the result.
        t.receiver->taxNumberEdit->setEnabled(before);
        w->slot_signalFBA();
        QCOMPARE(t.receiver->taxNumberEdit->isEnabled(), after);
    }

    // The English list shows business_en_name; the FBA rule still reads the
    // type's own name.
    void fbaTaxNumberUnderEnglish()
    {
        GlobalData::instance()->language = GlobalData::Language_English;
        // The English name does not contain FBA while the type's own name does. A rule reading the
        // text shown in the box would leave the tax number disabled.
        QVERIFY(fx->database()->insertBusinessType(
            {40, QStringLiteral("FBA海运"), QStringLiteral("Sea freight to warehouse"), QString(),
             QString(), QString(), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"),
             QStringLiteral("FBA海运"), QStringLiteral("8"), QString(), QStringLiteral("0"),
             QStringLiteral("0")}));
        auto w = window();
        const createOrderWidget::TabPanels &t = w->tabPanels(2);
        auto *express = t.package->findChild<QComboBox *>("expressCombo");
        QCOMPARE(express->currentText(), QStringLiteral("Sea freight to warehouse"));
        setCountries(*w, 2, "CN", "US");
        t.receiver->taxNumberEdit->setEnabled(false);
        w->slot_signalFBA();
        QVERIFY(t.receiver->taxNumberEdit->isEnabled());
        GlobalData::instance()->language = 0;
    }

    // JP with JPY: one whole-number validator per unit-price field, replaced,
    // never piled up.
    void japaneseUnitPrices()
    {
        auto w = window();
        const createOrderWidget::TabPanels &t = w->tabPanels(2);
        auto *other = static_cast<CustomsServicePanel *>(t.other);
        // A second goods line is needed to tell one validator per line from one for the whole
        // window.
        t.goods->slot_add();
        const int lines = t.goods->lines().size();
        QVERIFY(lines >= 2);
        setCountries(*w, 2, "CN", "JP");
        QVERIFY(selectData(other->goodsCurrencyCombo, "JPY"));
        // Called twice on purpose: with two lines there must be two validators afterwards, not
        // four.
        w->slot_signalJP();
        w->slot_signalJP();
        // The validators are children of the window itself. Looking at direct children only keeps
        // those belonging to panels and fields out of the count.
        const auto validators =
            w->findChildren<QRegularExpressionValidator *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(validators.size(), lines);
        for (goods_child_widget *line : t.goods->lines()) {
            auto *v = qobject_cast<const QRegularExpressionValidator *>(
                line->priceField()->lineEdit()->validator());
            QVERIFY(v);
            // One to 17 digits and nothing else, so 1500 passes and 1.5 does not.
            QCOMPARE(v->regularExpression().pattern(), QStringLiteral("^([0-9]{1,17})$"));
        }
        // With another currency the same call has to take the whole-number rule back. The pattern
        // then asks for digits, a point and one to ten decimals, as in 1.50.
        QVERIFY(selectData(other->goodsCurrencyCombo, "USD"));
        w->slot_signalJP();
        auto *v = qobject_cast<const QRegularExpressionValidator *>(
            t.goods->lines().first()->priceField()->lineEdit()->validator());
        QCOMPARE(v->regularExpression().pattern(), QStringLiteral("^([0-9]{1,17}[.][0-9]{1,10})$"));
    }

    // O6 on the window: the price is cleared and focused, the box shown on
    // the window, nothing emitted or counted.
    void japaneseDecimalPriceIsCleared()
    {
        createOrderWidget::lastTabIndex = 2;
        auto w = window();
        // Keyboard focus is given to widgets in a shown window, and the focus is checked below.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const createOrderWidget::TabPanels &t = w->tabPanels(2);
        setCountries(*w, 2, "CN", "JP");
        QVERIFY(selectData(static_cast<CustomsServicePanel *>(t.other)->goodsCurrencyCombo, "JPY"));
        t.sender->nameEdit->setText("Tom");
        goods_child_widget *line = t.goods->lines().first();
        line->setName("shirt");
        // A validator holds back typed input but not text set by code, so a decimal price can be
        // in the field when saving starts.
        line->priceField()->setText("1.5");
        QSignalSpy saved(w.get(), &createOrderWidget::saveClicked);
        // The recorder is shared by all tests of the run, so the count is compared with its value
        // before the save and not with zero.
        const int saves = statistical_recorder::instance()->count(0);
        // Empties the queue before the one answer for this test goes in, so nothing left from
        // filling the form is used for the price message.
        DialogAnswers::clear();
        DialogAnswers::queueMessageBox(0);
        w->slot_saveCliked();
        // A shown box is recorded as its title and text joined by '|'. The list holding this
        // single entry also proves that no other message came up.
        QCOMPARE(OrderFormFixture::shownBoxes(),
                 QStringList{"提示|收件人的国家/地区是日本时，商品单价必须是整数！"});
        QVERIFY(line->priceField()->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget *>(line->priceField()->lineEdit()));
        QCOMPARE(saved.count(), 0);
        QCOMPARE(statistical_recorder::instance()->count(0), saves);
    }

    // pay is 1 for monthly, 2 for cash, 3 for to-pay and 4 for third party. payer is 1 after yes,
    // 2 after no and 0 if the question was not asked. In these rows the question comes with a
    // receiver in HK and pay 1 or 4. It is asked on tabs 1 and 2, but usage event 5 or 6 is
    // counted on the Hmt tab alone.
    void surcharge_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("r");
        QTest::addColumn<int>("pay");
        QTest::addColumn<int>("answer"); // -1 not asked
        QTest::addColumn<int>("payer");
        QTest::addColumn<int>("event"); // -1 none
        QTest::newRow("hmt CN-HK monthly, yes") << 1 << "CN"
                                                << "HK" << 1 << 1 << 1 << 5;
        QTest::newRow("hmt CN-HK monthly, no") << 1 << "CN"
                                               << "HK" << 1 << 0 << 2 << 6;
        QTest::newRow("hmt MO-HK third party, no") << 1 << "MO"
                                                   << "HK" << 4 << 0 << 2 << 6;
        QTest::newRow("hmt CN-HK cash") << 1 << "CN"
                                        << "HK" << 2 << -1 << 0 << -1;
        QTest::newRow("hmt CN-HK to-pay") << 1 << "CN"
                                          << "HK" << 3 << -1 << 0 << -1;
        QTest::newRow("overseas CN-HK third party, yes") << 2 << "CN"
                                                         << "HK" << 4 << 1 << 1 << -1;
        QTest::newRow("overseas CN-HK monthly, no") << 2 << "CN"
                                                    << "HK" << 1 << 0 << 2 << -1;
        QTest::newRow("overseas CN-US monthly") << 2 << "CN"
                                                << "US" << 1 << -1 << 0 << -1;
        QTest::newRow("domestic monthly") << 0 << ""
                                          << "" << 1 << -1 << 0 << -1;
    }

    // The question of step two: payer of every record and the usage events.
    void surcharge()
    {
        QFETCH(int, tab);
        QFETCH(QString, s);
        QFETCH(QString, r);
        QFETCH(int, pay);
        QFETCH(int, answer);
        QFETCH(int, payer);
        QFETCH(int, event);
        // With the rail switch on, the record is built from the receiver fields, so the test needs
        // no receiver in the list to get one.
        GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, true);
        createOrderWidget::lastTabIndex = tab;
        auto w = window();
        QCOMPARE(w->tabWidget()->currentIndex(), tab);
        // The mainland tab is left out because receiverCountries must not be given its receiver.
        if (tab > 0)
            setCountries(*w, tab, s, r);
        auto *payCombo = w->tabPanels(tab).package->findChild<QComboBox *>("payMethodCombo");
        QVERIFY(payCombo->findData(pay) >= 0);
        payCombo->setCurrentIndex(payCombo->findData(pay));
        // The box and the panel have to agree, since the test sets the payment through the box and
        // the window may ask the panel.
        QCOMPARE(w->tabPanels(tab).package->currentPayMethod(), pay);
        statistical_recorder *stats = statistical_recorder::instance();
        // Starting values again, because earlier rows have already counted answers in the shared
        // recorder.
        const int yes = stats->count(5);
        const int no = stats->count(6);
        DialogAnswers::clear();
        // Where no question is expected, no answer is queued; the number of shown boxes then has
        // to be 0.
        if (answer >= 0)
            DialogAnswers::queueMessageBox(answer);
        w->askSurchargeQuestion();
        const QStringList shown = OrderFormFixture::shownBoxes();
        QCOMPARE(shown.size(), answer >= 0 ? 1 : 0);
        if (answer >= 0)
            QVERIFY(
                shown.first().startsWith(QStringLiteral("提示|该单可能产生住宅/偏远附加费用：\n")));
        QCOMPARE(w->hkRemoteFeePayer(), payer);
        // For "monthly, yes" on the Hmt tab the yes count rises by one and the no count stays. The
        // same answer on the overseas tab moves neither.
        QCOMPARE(stats->count(5) - yes, event == 5 ? 1 : 0);
        QCOMPARE(stats->count(6) - no, event == 6 ? 1 : 0);
        w->buildOrderRecords();
        // The answer is kept in the window and copied into the record when the records are built,
        // so the question has to be asked first.
        QCOMPARE(w->orderRecords.first()->hkRemoteFeePayer, payer);
    }

    // With the switch off, three added receivers give three records. With it on, three receivers
    // typed one after another give one.
    void records_data()
    {
        QTest::addColumn<bool>("rail");
        QTest::addColumn<int>("receivers");
        QTest::addColumn<int>("expected");
        QTest::newRow("switch 7 off, 1") << false << 1 << 1;
        QTest::newRow("switch 7 off, 3") << false << 3 << 3;
        QTest::newRow("switch 7 on, 1") << true << 1 << 1;
        QTest::newRow("switch 7 on, 3 typed") << true << 3 << 1;
    }

    // One record per added receiver (one from the fields with switch 7),
    // each with its own parts.
    void records()
    {
        QFETCH(bool, rail);
        QFETCH(int, receivers);
        QFETCH(int, expected);
        GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, rail);
        auto w = window();
        const createOrderWidget::TabPanels &t = w->tabPanels(0);
        t.sender->nameEdit->setText("王五");
        t.sender->addressEdit->setPlainText("广东省深圳市南山区科苑路1号");
        auto *receiver = static_cast<receiver_widget *>(t.receiver);
        for (int i = 0; i < receivers; ++i) {
            // With the rail switch on each pass overwrites the fields, so after three passes 收件人2
            // is left, which is why receivers - 1 is expected below.
            typeReceiver(receiver, QStringLiteral("收件人%1").arg(i),
                         QStringLiteral("1380000000%1").arg(i),
                         QStringLiteral("广东省深圳市南山区科苑路%1号").arg(i + 10));
            if (!rail)
                receiver->slot_add_receiver();
        }
        if (!rail)
            QCOMPARE(receiver->receiverTable->rowCount(), receivers);
        w->buildOrderRecords();
        QCOMPARE(w->orderRecords.size(), expected);
        for (int i = 0; i < expected; ++i) {
            OrderRecord *r = w->orderRecords.at(i);
            // Flow 0 stands for a mainland order, which carries no surcharge payer.
            QCOMPARE(r->waybillOrderFlow, 0);
            QCOMPARE(r->hkRemoteFeePayer, 0);
            QCOMPARE(r->sender->contact, QStringLiteral("王五"));
            QCOMPARE(r->receiver->contact,
                     QStringLiteral("收件人%1").arg(rail ? receivers - 1 : i));
            // Compares each record with all those before it. Sender and service parts must be
            // separate objects even though they come from the same fields, or a change to one
            // order would show in the others.
            for (int j = 0; j < i; ++j) {
                OrderRecord *o = w->orderRecords.at(j);
                QVERIFY(o->sender.get() != r->sender.get());
                QVERIFY(o->service.get() != r->service.get());
            }
        }
        // A second build frees and replaces the first list.
        w->buildOrderRecords();
        QCOMPARE(w->orderRecords.size(), expected);
    }

    // The flow follows the countries and not the tab: CN to HK built on the overseas tab gives 1
    // like the Hmt order from TW to MO, while CN to US gives 2.
    void flowOfAbroadRecords_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("r");
        QTest::addColumn<int>("flow");
        QTest::newRow("overseas CN-HK") << 2 << "CN"
                                        << "HK" << 1;
        QTest::newRow("overseas CN-US") << 2 << "CN"
                                        << "US" << 2;
        QTest::newRow("hmt TW-MO") << 1 << "TW"
                                   << "MO" << 1;
    }

    void flowOfAbroadRecords()
    {
        QFETCH(int, tab);
        QFETCH(QString, s);
        QFETCH(QString, r);
        QFETCH(int, flow);
        // Makes the window build one record from the fields. Apart from the countries they are
        // left empty, so building a record does not depend on a completed form.
        GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, true);
        createOrderWidget::lastTabIndex = tab;
        auto w = window();
        setCountries(*w, tab, s, r);
        w->buildOrderRecords();
        QCOMPARE(w->orderRecords.size(), 1);
        QCOMPARE(w->orderRecords.first()->waybillOrderFlow, flow);
        // The record holds the country code, not the name shown in the box.
        QCOMPARE(w->orderRecords.first()->receiver->country, r);
    }

    // domesticSender is expected on tab 0 and hmtSender on tabs 1 and 2. The plain keys of the
    // template fill the mainland tab and the key with the Hmt_ prefix fills the Hmt tab. With both
    // a template and a default sender, tab 0 shows 模板寄件人 and tabs 1 and 2 show 默认寄件人. Unreadable
    // JSON leaves all of them empty, the default sender included, and is logged.
    void defaults_data()
    {
        QTest::addColumn<QByteArray>("templ");
        QTest::addColumn<bool>("defaultSender");
        QTest::addColumn<QString>("domesticSender");
        QTest::addColumn<QString>("hmtSender");
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<bool>("logged");
        const QByteArray templ = QJsonDocument(QJsonObject{{"senderName", "模板寄件人"},
                                                           {"receiverName", "模板收件人"},
                                                           {"Hmt_receiverName", "Hmt收件人"},
                                                           {"count", "3"}})
                                     .toJson();
        QTest::newRow("no row, no sender") << QByteArray() << false << ""
                                           << ""
                                           << "" << false;
        QTest::newRow("no row, sender") << QByteArray() << true << "默认寄件人"
                                        << "默认寄件人"
                                        << "" << false;
        QTest::newRow("template, no sender") << templ << false << "模板寄件人"
                                             << ""
                                             << "模板收件人" << false;
        QTest::newRow("template, sender") << templ << true << "模板寄件人"
                                          << "默认寄件人"
                                          << "模板收件人" << false;
        QTest::newRow("invalid JSON") << QByteArray("{\"senderName\": ") << true << ""
                                      << ""
                                      << "" << true;
    }

    void defaults()
    {
        QFETCH(QByteArray, templ);
        QFETCH(bool, defaultSender);
        QFETCH(QString, domesticSender);
        QFETCH(QString, hmtSender);
        QFETCH(QString, receiver);
        QFETCH(bool, logged);
        DatabaseOperator *db = fx->database();
        // An empty template stands for a user without a settings row, which is a different case
        // from a row with unreadable content.
        if (!templ.isEmpty())
            QVERIFY(db->insertDefaultSettings(db->userName(), templ));
        if (defaultSender) {
            sAddressInfo a;
            a.addresser_name = QStringLiteral("默认寄件人");
            a.phone = QStringLiteral("13900000000");
            a.address = QStringLiteral("广东省深圳市南山区科苑路2号");
            a.street_info = a.address;
            a.country_name = QStringLiteral("中国香港");
            a.is_default = true;
            QVERIFY(db->insertAddress(a, false));
            const auto rows = db->query(QStringLiteral("select seq_id from user_address"), false);
            // The fixture starts without addresses, so the single row found is the one just added
            // and its seq_id can be used to mark it as the default.
            QCOMPARE(rows.size(), 1);
            QVERIFY(db->setAddressDefault(rows.first().first().toInt(), true));
        }
        auto w = window();
        // The capture begins after the window is built, so a message from building it is not taken
        // for one from loading the settings.
        ClientLogCapture log;
        w->loadDefaultSettings();
        QCOMPARE(log.contains(QStringLiteral("解析手工新建默认设置本地数据失败！")), logged);
        QCOMPARE(w->tabPanels(0).sender->nameEdit->text(), domesticSender);
        QCOMPARE(w->tabPanels(1).sender->nameEdit->text(), hmtSender);
        QCOMPARE(w->tabPanels(2).sender->nameEdit->text(), hmtSender);
        QCOMPARE(w->tabPanels(0).receiver->nameEdit->text(), receiver);
        // The Hmt tab also takes over the country of the default sender, not just the name.
        if (!hmtSender.isEmpty())
            QCOMPARE(w->tabPanels(1).sender->countryCombo->currentText(),
                     QStringLiteral("中国香港"));
        // Limited to the rows with a readable template. The count key of the template ends up in
        // the pieces field of the package panel.
        if (!templ.isEmpty() && !logged) {
            QCOMPARE(w->tabPanels(1).receiver->nameEdit->text(), QStringLiteral("Hmt收件人"));
            auto *pieces = w->tabPanels(0).package->findChild<CPromptLineEdit *>("piecesEdit");
            QCOMPARE(pieces->text(), QStringLiteral("3"));
        }
    }

    // language is 0 for simplified Chinese and 2 for English. The address book stores the Chinese
    // name in either case, so it has to lead to the right code even when the box is shown in
    // English. 火星 is in no country list and stands for a name that cannot be matched.
    void defaultSenderCountry_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("tab");        // the tab the order is built on
        QTest::addColumn<QString>("stored"); // the address book's country_name
        QTest::addColumn<QString>("code");   // the country shown on both tabs ("" missing)
        QTest::newRow("中文, Macao, Hmt tab") << 0 << 1 << "中国澳门"
                                              << "MO";
        QTest::newRow("English, Macao, Hmt tab") << 2 << 1 << "中国澳门"
                                                 << "MO";
        QTest::newRow("English, Macao, international tab") << 2 << 2 << "中国澳门"
                                                           << "MO";
        QTest::newRow("English, Taiwan, international tab") << 2 << 2 << "中国台湾"
                                                            << "TW";
        QTest::newRow("English, unknown name") << 2 << 1 << "火星"
                                               << "";
        QTest::newRow("中文, unknown name") << 0 << 2 << "火星"
                                            << "";
    }

    // The default sender of the address book keeps its country on the Hmt and
    // international tabs in every language, and the order built there carries
    // it; a name no item carries shows no country rather than the first one.
    void defaultSenderCountry()
    {
        QFETCH(int, language);
        QFETCH(int, tab);
        QFETCH(QString, stored);
        QFETCH(QString, code);
        GlobalData::instance()->language = language;
        // The order at the end is built from the typed receiver without adding it to the list.
        GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, true);
        DatabaseOperator *db = fx->database();
        sAddressInfo a;
        a.addresser_name = QStringLiteral("澳门寄件人");
        a.phone = QStringLiteral("66123456");
        a.address = QStringLiteral("澳门新马路8号");
        a.street_info = a.address;
        a.country_name = stored;
        QVERIFY(db->insertAddress(a, false));
        const auto rows = db->query(QStringLiteral("select seq_id from user_address"), false);
        QCOMPARE(rows.size(), 1);
        QVERIFY(db->setAddressDefault(rows.first().first().toInt(), true));

        createOrderWidget::lastTabIndex = tab;
        auto w = window();
        w->loadDefaultSettings();
        // Both tabs are checked in each row; the tab column decides only where the order is built.
        for (int t : {1, 2}) {
            QComboBox *combo = w->tabPanels(t).sender->countryCombo;
            QCOMPARE(w->tabPanels(t).sender->nameEdit->text(), QStringLiteral("澳门寄件人"));
            QCOMPARE(combo->currentData().toString(), code);
            // An index of -1 goes together with an empty code. A box that fell back to its first
            // item would show a wrong country that looks like a real choice.
            QCOMPARE(combo->currentIndex() < 0, code.isEmpty());
            if (code.isEmpty())
                QCOMPARE(combo->currentText(), QString());
        }
        // Without a country there is no code to compare in a record, so the rows with the unknown
        // name end here.
        if (code.isEmpty())
            return;
        typeReceiver(w->tabPanels(tab).receiver, QStringLiteral("收件人"),
                     QStringLiteral("13800000000"), QStringLiteral("广东省深圳市南山区科苑路1号"));
        QVERIFY(selectData(receiverCountries(w->tabPanels(tab).receiver), "CN"));
        w->buildOrderRecords();
        QCOMPARE(w->orderRecords.size(), 1);
        // The record keeps both forms: the code, such as MO, and the name as stored in the address
        // book, 中国澳门, also when the window is in English.
        QCOMPARE(w->orderRecords.first()->sender->country, code);
        QCOMPARE(w->orderRecords.first()->sender->countryText, stored);
    }

    // Editing an unsubmitted international order locks the window to its tab.
    void editLocksTheOrderTab()
    {
        // The record is declared before the window and so is destroyed after it, which keeps the
        // pointer given to loadOrder valid for as long as the window lives.
        auto record = OrderRecord::createComplete();
        // Flow 2 is what makes the window choose the international tab when the record is loaded.
        record->waybillOrderFlow = 2;
        record->orderId = QStringLiteral("ORD-778");
        record->sender->contact = QStringLiteral("Tom");
        record->sender->address = QStringLiteral("1 Main Street");
        record->sender->country = QStringLiteral("CN");
        record->receiver->contact = QStringLiteral("Ann");
        record->receiver->address = QStringLiteral("5 Queen Road");
        record->receiver->country = QStringLiteral("GB");
        record->receiver->mail = QStringLiteral("ann@example.com");
        auto w = window(1);
        w->loadOrder(record.get());
        QCOMPARE(w->mode, 1);
        QVERIFY(!w->tabWidget()->isTabEnabled(0));
        QVERIFY(!w->tabWidget()->isTabEnabled(1));
        QVERIFY(w->tabWidget()->isTabEnabled(2));
        QCOMPARE(w->tabWidget()->currentIndex(), 2);
        QCOMPARE(createOrderWidget::lastTabIndex, 2);
        // isHidden is asked because the window has not been shown yet: isVisible would be false
        // for each of its widgets and prove nothing.
        QVERIFY(w->defaultButton()->isHidden());
        QCOMPARE(w->titleLabel()->text(), QStringLiteral("编辑订单"));
        const createOrderWidget::TabPanels &t = w->currentPanels();
        QCOMPARE(t.sender, w->tabPanels(2).sender);
        QCOMPARE(t.sender->addressEdit->toPlainText(), QStringLiteral("1 Main Street"));
        // An order being edited has one receiver, so the button for adding more is hidden.
        QVERIFY(t.receiver->addButton->isHidden());
        QCOMPARE(t.receiver->nameEdit->text(), QStringLiteral("Ann"));
        QCOMPARE(receiverCountries(t.receiver)->currentData().toString(), QStringLiteral("GB"));
        QCOMPARE(static_cast<ReceiverSeasWidget *>(t.receiver)->emailEdit->text(),
                 QStringLiteral("ann@example.com"));
        auto *orderNo = t.package->findChild<QLineEdit *>("orderNoEdit");
        QCOMPARE(orderNo->text(), QStringLiteral("ORD-778"));

        // A click on a locked tab changes neither the panels nor the index.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTabBar *bar = w->tabWidget()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        // The click lands on a disabled tab. The stored index must stay at 2, since the next
        // window opens by it.
        QCOMPARE(createOrderWidget::lastTabIndex, 2);
        QCOMPARE(w->currentPanels().sender, w->tabPanels(2).sender);

        auto next = window();
        QCOMPARE(next->tabWidget()->currentIndex(), 2);
    }

    // While a goods request runs the window can be neither closed nor saved.
    void goodsRequestLocksTheWindow()
    {
        auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The signal is sent by hand in place of a real request: false when one begins, true when
        // it has ended. It comes from the Hmt tab while tab 0 is shown, so a request on a tab in
        // the background locks the window too.
        emit w->tabPanels(1).goods->signalSearchGoodsName(false);
        QVERIFY(!w->titleBar()->isEnabled());
        QVERIFY(!w->saveButton()->isEnabled());
        QVERIFY(!w->cancelButton()->isEnabled());
        QVERIFY(!w->defaultButton()->isEnabled());
        // close returns false when the window refuses the close event, so this covers closing by
        // other ways than the disabled title bar.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        emit w->tabPanels(1).goods->signalSearchGoodsName(true);
        QVERIFY(w->saveButton()->isEnabled());
        // Cancel clears the picker's ticks of the receivers and counts once.
        DatabaseOperator *db = fx->database();
        sAddressInfo picked;
        picked.addresser_name = QStringLiteral("已选收件人");
        picked.mobile = QStringLiteral("13700000000");
        picked.address = QStringLiteral("广东省深圳市南山区科苑路3号");
        QVERIFY(db->insertAddress(picked, true));
        // Ticks the address directly in the table, as the picker is not opened here.
        QVERIFY(db->exec(QStringLiteral("update user_address set is_select = 1")));
        const QString tickedSql =
            QStringLiteral("select count(*) from user_address where is_select = 1");
        // Makes sure there is a tick to clear; a count of 0 at the end would otherwise prove
        // nothing.
        QCOMPARE(db->query(tickedSql, false).first().first().toInt(), 1);
        const int cancels = statistical_recorder::instance()->count(1);
        w->cancelButton()->click();
        // The window can still be asked after closing because window() turned off deletion on
        // close.
        QVERIFY(!w->isVisible());
        QCOMPARE(statistical_recorder::instance()->count(1), cancels + 1);
        QCOMPARE(db->query(tickedSql, false).first().first().toInt(), 0);
    }

    // first is the currency a tab opens with: USD on the international tab, CNY on the Hmt tab,
    // whatever the language.
    void totalNamesTheChosenCurrency_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("first");
        QTest::newRow("English, international") << 2 << 2 << "USD";
        QTest::newRow("English, Hmt") << 2 << 1 << "CNY";
        QTest::newRow("中文简体, international") << 0 << 2 << "USD";
    }

    // The goods total names the currency chosen beside it: the one the tab
    // opens with, then each one the clerk picks.
    void totalNamesTheChosenCurrency()
    {
        QFETCH(int, language);
        QFETCH(int, tab);
        QFETCH(QString, first);
        // The font and the catalogue are set up before the window is built and, being declared
        // earlier, stay until after it is destroyed.
        const ClientFontScope clientFont;
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        createOrderWidget::lastTabIndex = tab;
        auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const createOrderWidget::TabPanels &t = w->tabPanels(tab);
        auto *other = static_cast<CustomsServicePanel *>(t.other);
        auto *currency = t.goods->findChild<QLabel *>(QStringLiteral("currencyLabel"));
        QVERIFY(currency && currency->isVisible());
        QCOMPARE(other->goodsCurrencyCombo->currentData().toString(), first);
        // Checked before anything is chosen, so the label has to be filled when the window is
        // built and not just on the first change.
        QCOMPARE(currency->text(), first);
        QVERIFY(OrderFormFixture::screenshot(
            w.get(), QStringLiteral("ordertotal_%1_%2").arg(language).arg(tab)));
        // To JPY and back again, so the label has to follow each change and not only the first.
        // JPY differs from the opening currency of both tabs, so a change signal is sure to be
        // sent.
        QVERIFY(selectData(other->goodsCurrencyCombo, "JPY"));
        QCOMPARE(currency->text(), QStringLiteral("JPY"));
        QVERIFY(selectData(other->goodsCurrencyCombo, first));
        QCOMPARE(currency->text(), first);
    }

    // language is 0 for simplified Chinese, 1 for traditional Chinese and 2 for English; tab 0 is
    // the mainland, 1 Hmt and 2 international.
    void captionsShowWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("tab");
        QTest::newRow("English, mainland") << 2 << 0;
        QTest::newRow("English, Hmt") << 2 << 1;
        QTest::newRow("English, international") << 2 << 2;
        QTest::newRow("中文繁体, international") << 1 << 2;
        QTest::newRow("中文繁体, mainland") << 1 << 0;
        QTest::newRow("中文简体, mainland") << 0 << 0;
        QTest::newRow("中文简体, international") << 0 << 2;
    }

    // Under the catalogues the window's captions show their whole text: the
    // country captions clear of their boxes, every check box and caption of
    // the other-information and package panels, and the business type box
    // its longest name.
    void captionsShowWhole()
    {
        QFETCH(int, language);
        QFETCH(int, tab);
        const ClientFontScope clientFont;
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        // All business types, warm zones and English names are put in before the window is built,
        // so that its boxes are filled with them.
        QVERIFY(fx->addBusinessType(1, QStringLiteral("标准快递"), 1));
        QVERIFY(fx->addBusinessType(153, QStringLiteral("国际标快"), 5, {}, true, true));
        QVERIFY(fx->addBusinessType(154, QStringLiteral("国际特惠"), 6, {}, true, true));
        // Long English names of mainland services; the cold chain has warm zones.
        QVERIFY(fx->addBusinessType(31, QStringLiteral("高铁极速达"), 2));
        QVERIFY(fx->addBusinessType(32, QStringLiteral("冷运到家"), 3));
        QVERIFY(fx->setWarmZones({QStringLiteral("冷藏-1-32"), QStringLiteral("冷冻-2-32")}));
        const QList<QPair<int, QString>> englishNames = {
            {153, QStringLiteral("International Standard")},
            {31, QStringLiteral("High-speed Rail Express")},
            {32, QStringLiteral("Cold Chain Home Delivery")}};
        // The fixture adds a type under its own name, so the English names are written into the
        // table afterwards.
        for (const auto &name : englishNames)
            fx->database()->query(QStringLiteral("update express_business_table set "
                                                 "business_en_name = ? where prd_id = ?"),
                                  {name.second, name.first}, true);
        // The updates above are not checked one by one. Reading a name back shows that they took
        // effect; without them the test would measure short names and pass for the wrong reason.
        QCOMPARE(fx->database()
                     ->query(QStringLiteral("select business_en_name from express_business_table "
                                            "where prd_id = 153"),
                             true)
                     .value(0)
                     .value(0)
                     .toString(),
                 QStringLiteral("International Standard"));
        // The mainland as the reference data names it.
        GlobalData::instance()->countries.remove(QStringLiteral("中国"));
        // Replaces the shorter name, so that the boxes are measured with the longer one. The next
        // init puts the first list back.
        GlobalData::instance()->countries.insert(QStringLiteral("中国内地"), QStringLiteral("CN"));
        createOrderWidget::lastTabIndex = tab;
        auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(OrderFormFixture::screenshot(
            w.get(), QStringLiteral("ordercaptions_%1_%2").arg(language).arg(tab)));
        const createOrderWidget::TabPanels &t = w->tabPanels(tab);

        if (tab > 0) {
            auto *caption = t.sender->findChild<QLabel *>(QStringLiteral("countryCaption"));
            QVERIFY(caption);
            QVERIFY2(showsWhole(caption), qPrintable(caption->text()));
            // The caption has to end to the left of the box. The two can be compared as they share
            // one parent, whose coordinates both positions refer to.
            QVERIFY(caption->geometry().right() < t.sender->countryCombo->geometry().left());
            // A chosen name wider than its box shows its start.
            QCOMPARE(t.sender->countryCombo->lineEdit()->cursorPosition(), 0);
            QComboBox *countries = receiverCountries(t.receiver);
            // The captions beside the receiver's country box are found as labels with the same
            // parent. Those beginning with '<' hold markup and are not measured, as in
            // cutCaptions.
            for (QLabel *label : countries->parentWidget()->findChildren<QLabel *>(
                     QString(), Qt::FindDirectChildrenOnly)) {
                if (label->isVisible() && !label->text().startsWith(QLatin1Char('<')))
                    QVERIFY2(showsWhole(label), qPrintable(label->text()));
            }
        }
        // Both lists are joined, so a failure names all captions that are cut and not just the
        // first.
        const QStringList cut = cutCaptions(t.other) + cutCaptions(t.package);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        // The check of the business type box covers the mainland and international tabs only.
        if (tab == 1)
            return;
        // The business type box shows its longest name (the abroad box has
        // its row to itself, the mainland one stops before the warm zone).
        auto *types = t.package->findChild<QComboBox *>(QStringLiteral("expressCombo"));
        QVERIFY(types->count() > 0);
        // Makes sure that the long name is in the box before its width is judged. The cases are
        // tab 2 in English, tab 0 in English and the rest; in the last one the first item is
        // looked up by its own text, so no particular name is required.
        QVERIFY(types->findText(tab == 2 && language == 2 ? QStringLiteral("International Standard")
                                : language == 2           ? QStringLiteral("Cold Chain Home Delivery")
                                                          : types->itemText(0))
                >= 0);
        const QStringList cutTypes = cutItems(types);
        QVERIFY2(cutTypes.isEmpty(), qPrintable(cutTypes.join(QStringLiteral(", "))));
        auto *warmZone = t.package->findChild<QLabel *>(QStringLiteral("warmZoneCaption"));
        QVERIFY(warmZone);
        if (tab != 0)
            return;
        // The cold chain chosen: its name shows whole and the box ends before
        // the warm zone that now shows beside it.
        const int coldChain = types->findData(32);
        QVERIFY(coldChain >= 0);
        types->setCurrentIndex(coldChain);
        // Choosing the cold chain makes the warm zone appear, which takes room in the row of the
        // type box.
        QVERIFY(warmZone->isVisible());
        // Measured a second time because cutCaptions passes over hidden labels, and the warm zone
        // caption was hidden in the first round.
        const QStringList cutNow = cutCaptions(t.package);
        QVERIFY2(cutNow.isEmpty(), qPrintable(cutNow.join(QStringLiteral(", "))));
        QVERIFY2(cutItems(types).isEmpty(), qPrintable(cutItems(types).join(QStringLiteral(", "))));
        // The box has to end before the caption begins, so neither covers the other.
        QVERIFY(types->geometry().right() < warmZone->x());
        QVERIFY(OrderFormFixture::screenshot(
            w.get(), QStringLiteral("ordercaptions_%1_%2_coldchain").arg(language).arg(tab)));
    }

    // Gives six pictures, one for each of the two languages and three tabs, named from
    // orderwindow_0_0 to orderwindow_2_2. Only the language setting is changed here; no catalogue
    // is loaded as in the caption tests.
    void screenshots()
    {
        const ClientFontScope clientFont;
        for (int language : {0, 2}) {
            GlobalData::instance()->language = language;
            for (int tab = 0; tab < 3; ++tab) {
                // Each window opens on the tab to be pictured by way of the stored index, so no
                // click is needed.
                createOrderWidget::lastTabIndex = tab;
                auto w = window();
                w->show();
                QVERIFY(QTest::qWaitForWindowExposed(w.get()));
                QVERIFY(OrderFormFixture::screenshot(
                    w.get(), QStringLiteral("orderwindow_%1_%2").arg(language).arg(tab)));
            }
        }
        GlobalData::instance()->language = 0;
    }
};

// The test class with Q_OBJECT is defined in this source file, so the moc output has to be
// included below it.
NQP_TEST_MAIN(OrderWindowTest)
#include "tst_orderwindow.moc"
