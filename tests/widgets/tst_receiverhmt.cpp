/*
 * Drives ReceiverHmtWidget as a user would: the tests fill its child widgets, run its checks and
 * read back texts, focus, table rows and order records. Before a test body runs, init() resets the
 * session, seeds the countries and registers a new database with the panel's base class, so panels
 * built afterwards find it. A modal dialog blocks the call that opens it, so message box answers
 * are queued and a picker runner or timer is set up before the triggering action. The database
 * pointer, the picker runner and the GlobalData flags are shared beyond a single panel, which is
 * why setup and teardown order matters.
 */
#include "support/ReceiverTestSupport.h"

#include "common/GlobalData.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/InputWidgets.h"
#include "database/OrderRecord.h"
#include "widgets/pickers/SelectRecDialog.h"
#include "widgets/receiver/ReceiverHmtWidget.h"
#include "widgets/receiver/ReceiverSeasWidget.h"
#include "widgets/sender/SenderAbstractWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

// The Hong Kong/Macao/Taiwan receiver panel with a sender panel beside it:
// the ordered checks over sender and receiver countries, the Taiwan notice,
// repeated checks, the address-book pick, the records and typing.
class TestReceiverHmt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void countriesAndDefault();
    void checks_data();
    void checks();
    void disabledTaxNumberIsClearedAtTheCheck();
    void taiwanNoticeOncePerRun();
    void repeatedCheckKeepsOneRow();
    void pickFillsTheEntry();
    void pickWithEmptyCountryTakesTheLastItem();
    void pickWithThePicker();
    void recordsAndTemplate();
    void addressStopsAt200WhileTyping();
    void pasteBoxRecognises();

private:
    // A failed QVERIFY in here returns from this helper only; the calling test is marked failed
    // but runs on.
    void show(QWidget &panel);
    // Chooses an item by its country code, so callers depend neither on the display language nor
    // on the item order.
    void selectCode(QComboBox *combo, const QString &code);

    // Holds the city data for the whole run; loaded once before the first test and released after
    // the last.
    std::unique_ptr<TestAppDir> m_cityApp;
    // Replaced for each test. Panels work on a raw pointer to the database inside, so this object
    // has to outlive them.
    std::unique_ptr<ReceiverDb> m_db;
};

void TestReceiverHmt::initTestCase()
{
    m_cityApp.reset(new TestAppDir);
    QVERIFY(loadShippedCityData(*m_cityApp));
}

void TestReceiverHmt::cleanupTestCase()
{
    m_cityApp.reset();
}

void TestReceiverHmt::init()
{
    // The base class is given the database only after it is known to be open, and before the test
    // builds its panel.
    resetPanelSession();
    seedCountries();
    m_db.reset(new ReceiverDb);
    QVERIFY(m_db->isOpen());
    ReceiverAbstractWidget::setDefaultDatabase(m_db->db.get());
}

void TestReceiverHmt::cleanup()
{
    // Picker runners set by the tests capture their local variables by reference, and those are
    // gone once the test has returned, so the runner is dropped here. The default database is
    // unset before m_db is reset, because the base class holds a plain pointer that would
    // otherwise point at a destroyed object for a moment.
    ReceiverAbstractWidget::setPickerRunner({});
    ReceiverAbstractWidget::setDefaultDatabase(nullptr);
    m_db.reset();
}

void TestReceiverHmt::show(QWidget &panel)
{
    panel.show();
    QApplication::setActiveWindow(&panel);
    // QApplication::focusWidget() gives null while no window of the application is active, so
    // focus comparisons are meaningful only after this wait.
    QVERIFY(QTest::qWaitForWindowActive(&panel));
}

void TestReceiverHmt::selectCode(QComboBox *combo, const QString &code)
{
    // setCurrentIndex() emits a change only when the index really changes. Selecting the code that
    // is already current therefore runs none of the country rules.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == code) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // Reached when the loop finds no match, which keeps a test from silently going on with the
    // previous country.
    QFAIL(qPrintable(QStringLiteral("no item ") + code));
}

void TestReceiverHmt::countriesAndDefault()
{
    // A combo box takes its first item as current while it is filled, so CN is selected here
    // without anyone having chosen it.
    ReceiverHmtWidget panel(0);
    QStringList codes;
    for (int i = 0; i < panel.countryCombo->count(); ++i)
        codes << panel.countryCombo->itemData(i).toString();
    // Name order: 中国, 中国台湾, 中国澳门, 中国香港.
    QCOMPARE(codes, QStringList({QStringLiteral("CN"), QStringLiteral("TW"), QStringLiteral("MO"),
                                 QStringLiteral("HK")}));
    QCOMPARE(panel.countryCombo->currentIndex(), 0);
    // Filling ran no rule: the identity fields of CN are still disabled.
    QVERIFY(!panel.idNumberEdit->isEnabled());
    // Attached after construction, so it counts just the one step from index 0 to Hong Kong made
    // by setDefaultCountry().
    QSignalSpy changed(&panel, &ReceiverHmtWidget::cotactCountryChanged);
    panel.setDefaultCountry();
    QCOMPARE(panel.currentCountry(), qMakePair(QStringLiteral("中国香港"), QStringLiteral("HK")));
    QCOMPARE(changed.size(), 1);
    QVERIFY(!panel.taxNumberEdit->isEnabled());
    QVERIFY(!panel.addButton->isVisible());

    // The language is switched before the second panel is built, since the item texts are made
    // during construction. In this language an item shows the name followed by the code in
    // parentheses.
    GlobalData::instance()->language = 2;
    ReceiverHmtWidget english(0);
    QCOMPARE(english.countryCombo->itemText(0), QStringLiteral("中国(CN)"));
}

// The rows pin the order of the checks as well as their limits. "1234" gives the length message
// and "12345" the digits message, so length is tested first with a minimum of five. Six blanks
// fail the same length check, so blanks do not count. A company may be empty, but a given one
// needs five characters: 星辰贸易 fails, 星辰贸易行 passes.
void TestReceiverHmt::checks_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("tax");
    // An empty message means that no box may appear. A row passes only if message and focus are
    // both empty: "no phone" fails silently with a focus change, while "no name" fails with a box
    // and leaves the focus alone.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // Valid texts for the rows to share. A failing row swaps or leaves out the value it is about,
    // so the other checks do not get in its way.
    const QString name = QStringLiteral("陈大文");
    const QString phone = QStringLiteral("85212345678");
    const QString company = QStringLiteral("星辰贸易有限公司");
    const QString address = QStringLiteral("香港九龙尖沙咀广东道33号");
    const QString english = QStringLiteral(
        "寄件人或收件人的国家/地区是海外时，收件人的姓名、公司名称、收件地址必须是英文！");
    // Returns a pointer because a lambda with a deduced return type would return QTestData by
    // value, and that class cannot be copied. The callers dereference it and stream the remaining
    // columns into the same row.
    auto row = [&](const char *tag, const char *s, const char *r) {
        return &(QTest::newRow(tag) << QString::fromLatin1(s) << QString::fromLatin1(r));
    };
    *row("HK from CN, Chinese texts", "CN", "HK")
        << name << phone << company << address << QString() << QString() << QString();
    *row("MO from HK", "HK", "MO")
        << name << phone << company << address << QString() << QString() << QString();
    *row("CN from TW with tax", "TW", "CN")
        << name << phone << company << address << QString() << QString() << QString();
    *row("sender outside: Chinese name", "US", "HK")
        << name << phone << QString() << QStringLiteral("1 Canton Road") << QString() << english
        << QString();
    *row("sender outside: Chinese company", "JP", "HK")
        << QStringLiteral("Chan Tai Man") << phone << company << QStringLiteral("1 Canton Road")
        << QString() << english << QString();
    *row("sender outside: English texts", "US", "HK")
        << QStringLiteral("Chan Tai Man") << phone << QStringLiteral("Star Trading Ltd")
        << QStringLiteral("1 Canton Road") << QString() << QString() << QString();
    *row("no name", "CN", "HK") << QString() << phone << company << address << QString()
                                << QStringLiteral("收件人姓名不能为空！") << QString();
    *row("one-character name", "CN", "HK")
        << QStringLiteral("陈") << phone << company << address << QString()
        << QStringLiteral("收件人姓名不能小于2个字符！") << QString();
    *row("no phone", "CN", "HK") << name << QString() << company << address << QString()
                                 << QString() << QStringLiteral("phone");
    *row("4-character address", "CN", "HK")
        << name << phone << company << QStringLiteral("九龙尖沙") << QString()
        << QStringLiteral("收件人的地址不能小于5字符。") << QStringLiteral("address");
    *row("blank address", "CN", "HK")
        << name << phone << company << QStringLiteral("      ") << QString()
        << QStringLiteral("收件人的地址不能小于5字符。") << QStringLiteral("address");
    *row("4-character company", "CN", "HK")
        << name << phone << QStringLiteral("星辰贸易") << address << QString()
        << QStringLiteral("收件人公司名称不小于5个字符") << QStringLiteral("company");
    *row("5-character company", "CN", "HK") << name << phone << QStringLiteral("星辰贸易行")
                                            << address << QString() << QString() << QString();
    *row("no company", "CN", "HK")
        << name << phone << QString() << address << QString() << QString() << QString();
    *row("TW without tax number", "CN", "TW")
        << name << phone << company << address << QString()
        << QStringLiteral("需要填写公司税号或者身份证号或者护照号码!") << QStringLiteral("tax");
    *row("TW with tax number", "CN", "TW") << name << phone << company << address
                                           << QStringLiteral("12345678") << QString() << QString();
    *row("five digits", "CN", "HK")
        << name << phone << company << QStringLiteral("12345") << QString()
        << QStringLiteral("地址不能全为数字") << QStringLiteral("address");
    *row("four digits", "CN", "HK")
        << name << phone << company << QStringLiteral("1234") << QString()
        << QStringLiteral("收件人的地址不能小于5字符。") << QStringLiteral("address");
}

void TestReceiverHmt::checks()
{
    QFETCH(QString, sender);
    QFETCH(QString, receiver);
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, company);
    QFETCH(QString, address);
    QFETCH(QString, tax);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    // Marks the Taiwan notice as already shown. Otherwise the rows with TW as receiver would open
    // it when the country is selected, and the box count below would be wrong.
    GlobalData::instance()->taiwanNoticeShown = true;
    // Declared before both panels and therefore destroyed after them. They remove themselves from
    // their parent first, so the host's destructor does not delete them a second time.
    QWidget host;
    const auto senderPanel = makeSenderPanel(sender, &host);
    QVERIFY(senderPanel);
    // Qt does not show an explicitly hidden child together with its parent, so the sender panel
    // stays out of sight and out of the focus handling when the host is shown.
    senderPanel->hide();
    ReceiverHmtWidget panel(0, &host);
    // The checks depend on both countries: the same Chinese name passes with a CN sender and fails
    // with a US one.
    panel.senderPanel = senderPanel.get();
    show(host);
    // The country comes before the texts because it decides whether the tax number field is
    // enabled.
    selectCode(panel.countryCombo, receiver);
    panel.nameEdit->setText(name);
    panel.phoneEdit->setText(phone);
    panel.companyEdit->setText(company);
    panel.addressEdit->setPlainText(address);
    panel.taxNumberEdit->setText(tax);
    // Parks the focus on a widget no check moves to. If it is still there afterwards, the check
    // did not touch the focus.
    panel.pickButton->setFocus();
    // validateEntry() returns only after its message box is closed, so the answer has to be
    // waiting beforehand.
    if (!message.isEmpty())
        DialogAnswers::queueMessageBox(0);

    QCOMPARE(panel.validateEntry(), message.isEmpty() && focus.isEmpty());
    const auto boxes = DialogAnswers::shownBoxes();
    QCOMPARE(boxes.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(boxes.first().title, QStringLiteral("提示"));
        QCOMPARE(boxes.first().text, message);
    }
    // Composite inputs hand the focus to their inner line edit, so that one is compared. The casts
    // give the branches of the conditional a common type. Rows with an empty focus column fall
    // through to the pick button.
    QWidget *expected = focus == QLatin1String("phone") ? panel.phoneEdit->lineEdit()
                        : focus == QLatin1String("address")
                            ? static_cast<QWidget *>(panel.addressEdit)
                        : focus == QLatin1String("company") ? panel.companyEdit->lineEdit()
                        : focus == QLatin1String("tax")     ? panel.taxNumberEdit->lineEdit()
                                                        : static_cast<QWidget *>(panel.pickButton);
    QCOMPARE(QApplication::focusWidget(), expected);
}

void TestReceiverHmt::disabledTaxNumberIsClearedAtTheCheck()
{
    // Keeps the notice from opening when TW is selected below, as no answer is queued for it.
    GlobalData::instance()->taiwanNoticeShown = true;
    const auto senderPanel = makeSenderPanel(QStringLiteral("CN"));
    QVERIFY(senderPanel);
    ReceiverHmtWidget panel(0);
    panel.senderPanel = senderPanel.get();
    selectCode(panel.countryCombo, QStringLiteral("TW"));
    QVERIFY(panel.taxNumberEdit->isEnabled());
    panel.taxNumberEdit->setText(QStringLiteral("12345678"));
    // Leaving TW disables the field but keeps its text. The number goes away later, when
    // validateEntry() runs, so an order saved after a passed check carries no tax number for a
    // country that does not take one.
    selectCode(panel.countryCombo, QStringLiteral("HK"));
    QVERIFY(!panel.taxNumberEdit->isEnabled());
    QCOMPARE(panel.taxNumberEdit->text(), QStringLiteral("12345678"));
    panel.nameEdit->setText(QStringLiteral("陈大文"));
    panel.phoneEdit->setText(QStringLiteral("85212345678"));
    panel.addressEdit->setPlainText(QStringLiteral("香港九龙尖沙咀广东道33号"));
    QVERIFY(panel.validateEntry());
    QCOMPARE(panel.taxNumberEdit->text(), QString());
}

// TW is selected three times, twice here and once in another panel class, but one answer is queued
// and one box may be counted. The test needs the notice flag to be unset at its start.
void TestReceiverHmt::taiwanNoticeOncePerRun()
{
    ReceiverHmtWidget panel(0);
    DialogAnswers::queueMessageBox(0);
    selectCode(panel.countryCombo, QStringLiteral("TW"));
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QVERIFY(DialogAnswers::shownBoxes().first().text.startsWith(
        QStringLiteral("我司台湾区接当地海关通知")));
    QVERIFY(panel.taxNumberEdit->isEnabled());
    // The star marks a required field. It has to come and go together with the enabled state, as
    // the HK step below confirms.
    QCOMPARE(panel.taxNumberEdit->starLabel()->text().isEmpty(), false);
    selectCode(panel.countryCombo, QStringLiteral("HK"));
    QVERIFY(!panel.taxNumberEdit->isEnabled());
    QVERIFY(panel.taxNumberEdit->starLabel()->text().isEmpty());
    selectCode(panel.countryCombo, QStringLiteral("TW"));
    // The overseas panel shares the flag.
    ReceiverSeasWidget seas(0);
    // The notice is bound to the flag, but enabling the tax number is not: the field must open up
    // although no box appears.
    selectCode(seas.countryCombo, QStringLiteral("TW"));
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QVERIFY(seas.taxNumberEdit->isEnabled());
}

void TestReceiverHmt::repeatedCheckKeepsOneRow()
{
    // With a CN sender and Hong Kong as receiver the Chinese texts are acceptable, so the first
    // check can pass.
    const auto senderPanel = makeSenderPanel(QStringLiteral("CN"));
    QVERIFY(senderPanel);
    ReceiverHmtWidget panel(0);
    panel.senderPanel = senderPanel.get();
    panel.setDefaultCountry();
    panel.nameEdit->setText(QStringLiteral("陈大文"));
    panel.phoneEdit->setText(QStringLiteral("85212345678"));
    panel.addressEdit->setPlainText(QStringLiteral("香港九龙尖沙咀广东道33号"));
    QVERIFY(panel.checkInput());
    QCOMPARE(panel.receiverTable->rowCount(), 1);

    // The second check meets the same name, phone and address as the listed row. It is refused
    // with a box and must neither add nor remove a row.
    DialogAnswers::queueMessageBox(0);
    QVERIFY(!panel.checkInput());
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QCOMPARE(DialogAnswers::shownBoxes().first().text,
             QStringLiteral("陈大文 85212345678 香港九龙尖沙咀广东道33号\n收件人已添加！"));
    QCOMPARE(panel.receiverTable->rowCount(), 1);

    // Changed fields replace the row: the form builds one record with what
    // the entry shows.
    panel.nameEdit->setText(QStringLiteral("陈小文"));
    QVERIFY(panel.checkInput());
    QCOMPARE(panel.receiverTable->rowCount(), 1);
    // Keys and delete links are kept beside the table, so replacing the row has to replace their
    // entries too. A stale key would make a later check report a receiver that is no longer
    // listed.
    QCOMPARE(panel.receiverKeys.size(), 1);
    QCOMPARE(panel.deleteLinks.size(), 1);
    QCOMPARE(panel.receiverTable->item(0, 0)->text(), QStringLiteral("陈小文"));
    // Column 4 holds the country in this panel.
    QCOMPARE(panel.receiverTable->item(0, 4)->text(), QStringLiteral("中国香港"));
    auto record = OrderRecord::createComplete();
    for (int row = 0; row < panel.receiverTable->rowCount(); ++row)
        panel.saveOrderRow(row, record.get());
    QCOMPARE(record->receiver->contact, QStringLiteral("陈小文"));
}

void TestReceiverHmt::pickFillsTheEntry()
{
    // The country differs from the panel's default, so the pick has to switch it. The underscore
    // in the name must come through unchanged.
    ReceiverSeed seed(QStringLiteral("林_志明"), QStringLiteral("886912345678"),
                      QStringLiteral("台北市信义区松仁路100号"),
                      QStringLiteral("台湾星辰有限公司"));
    seed.country = QStringLiteral("中国台湾");
    seed.postCode = QStringLiteral("110");
    seed.serialCode = QStringLiteral("12345678");
    seed.idType = QStringLiteral("PASSPORT");
    seed.idNumber = QStringLiteral("E1234567");
    const int id = m_db->addReceiver(seed);
    QVERIFY(id > 0);
    ReceiverHmtWidget panel(1);
    panel.setDefaultCountry();
    int pickerMode = -1;
    // Stands in for the dialog: it ticks the row in the database and returns 1 for confirmed. The
    // panel learns what was picked from those ticks, since the runner hands back nothing but the
    // result.
    ReceiverAbstractWidget::setPickerRunner([&](int m, QWidget *) {
        pickerMode = m;
        m_db->setSelected({id});
        return 1;
    });
    DialogAnswers::queueMessageBox(0); // the Taiwan notice
    QTest::mouseClick(panel.pickButton, Qt::LeftButton);
    QCOMPARE(pickerMode, 1);
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("林_志明"));
    QCOMPARE(panel.phoneEdit->text(), QStringLiteral("886912345678"));
    QCOMPARE(panel.companyEdit->text(), QStringLiteral("台湾星辰有限公司"));
    QCOMPARE(panel.addressEdit->toPlainText(), QStringLiteral("台北市信义区松仁路100号"));
    QCOMPARE(panel.currentCountry().second, QStringLiteral("TW"));
    QCOMPARE(panel.postCodeEdit->text(), QStringLiteral("110"));
    // The expected number shows that the country is applied too, with its rules, and does not cost
    // the picked tax number.
    QCOMPARE(panel.taxNumberEdit->text(), QStringLiteral("12345678")); // enabled by TW
    QCOMPARE(panel.idTypeCombo->currentData().toString(), QStringLiteral("PASSPORT"));
    QCOMPARE(panel.idNumberEdit->text(), QString()); // disabled outside CN
    // The tick remains after a confirmed single pick.
    QCOMPARE(m_db->selectedIds(), QList<int>({id}));

    // Cancelled: nothing changes.
    ReceiverAbstractWidget::setPickerRunner([](int, QWidget *) { return 0; });
    panel.nameEdit->setText(QStringLiteral("留下"));
    QTest::mouseClick(panel.pickButton, Qt::LeftButton);
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("留下"));
}

void TestReceiverHmt::pickWithEmptyCountryTakesTheLastItem()
{
    const int id = m_db->addReceiver(
        {QStringLiteral("何伟"), QStringLiteral("85366666666"), QStringLiteral("澳门新马路12号")});
    // The seed sets no country here, so the stored name is blanked explicitly to get a row whose
    // country is empty.
    QVERIFY(m_db->db->exec(
        QStringLiteral("update user_address set country_name = '' where seq_id = ?"), {id}));
    ReceiverHmtWidget panel(0);
    ReceiverAbstractWidget::setPickerRunner([&](int, QWidget *) {
        m_db->setSelected({id});
        return 1;
    });
    QTest::mouseClick(panel.pickButton, Qt::LeftButton);
    // The panel starts at index 0. With the four seeded countries the last item is index 3, Hong
    // Kong, so the pick visibly moves the selection.
    QCOMPARE(panel.countryCombo->currentIndex(), panel.countryCombo->count() - 1);
}

void TestReceiverHmt::pickWithThePicker()
{
    ReceiverSeed first(QStringLiteral("何伟"), QStringLiteral("85366666666"),
                       QStringLiteral("澳门新马路12号"));
    first.country = QStringLiteral("中国澳门");
    ReceiverSeed second(QStringLiteral("陈大文"), QStringLiteral("85212345678"),
                        QStringLiteral("香港九龙弥敦道7号"));
    second.country = QStringLiteral("中国香港");
    const int a = m_db->addReceiver(first);
    const int b = m_db->addReceiver(second);
    QVERIFY(a > 0 && b > 0);
    ReceiverHmtWidget panel(0);
    show(panel);
    int pickerMode = -1;
    // Scheduled before the click because the click does not return while the picker is open. The
    // timer fires inside the dialog's own event loop, and the locals captured by reference are
    // still alive then.
    QTimer::singleShot(0, &panel, [&] {
        SelectRecDialog *picker = openReceiverPicker();
        if (!picker)
            return;
        pickerMode = picker->mode();
        // Single select: ticking the second row moves the tick.
        clickPickerCheck(picker, pickerRowOf(picker, QStringLiteral("何伟")));
        clickPickerCheck(picker, pickerRowOf(picker, QStringLiteral("陈大文")));
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    });
    QTest::mouseClick(panel.pickButton, Qt::LeftButton);
    QCOMPARE(pickerMode, 1);
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("陈大文"));
    QCOMPARE(panel.addressEdit->toPlainText(), QStringLiteral("香港九龙弥敦道7号"));
    QCOMPARE(panel.currentCountry().second, QStringLiteral("HK"));
    // Had both ticks survived, the first receiver's id would be listed as well.
    QCOMPARE(m_db->selectedIds(), QList<int>({b}));
    QCOMPARE(panel.receiverTable->rowCount(), 0); // picking lists nothing
}

void TestReceiverHmt::recordsAndTemplate()
{
    ReceiverHmtWidget panel(0);
    auto templ = OrderRecord::createComplete();
    // A reference into the template, so the assignments further down change what the second
    // loadTemplate() call reads.
    OrderAddressRecord &t = *templ->receiver;
    t.contact = QStringLiteral("张伟");
    t.tel = QStringLiteral("13800001111");
    t.company = QStringLiteral("深圳星辰有限公司");
    t.address = QStringLiteral("广东省深圳市福田区深南大道1号");
    // Templates carry the country by name; the panel looks up the item and with it the code.
    t.countryText = QStringLiteral("中国");
    t.postCode = QStringLiteral("518000");
    t.taxNo = QStringLiteral("T1");
    t.certType = QStringLiteral("ID");
    t.certNo = QStringLiteral("440301199001011234");
    panel.loadTemplate(templ.get());
    QCOMPARE(panel.currentCountry(), qMakePair(QStringLiteral("中国"), QStringLiteral("CN")));

    // CN is current from construction on, with its identity fields still disabled, and loading a
    // CN template need not change the index. Going to HK and back makes a real change, which runs
    // the country rules.
    selectCode(panel.countryCombo, QStringLiteral("HK"));
    selectCode(panel.countryCombo, QStringLiteral("CN")); // enables the identity fields
    auto record = OrderRecord::createComplete();
    panel.saveOrder(record.get());
    const OrderAddressRecord &r = *record->receiver;
    QCOMPARE(r.contact, t.contact);
    QCOMPARE(r.tel, t.tel);
    QCOMPARE(r.company, t.company);
    QCOMPARE(r.address, t.address);
    QCOMPARE(r.fullAddress, t.address);
    QCOMPARE(r.countryText, QStringLiteral("中国"));
    QCOMPARE(r.country, QStringLiteral("CN"));
    QCOMPARE(r.postCode, t.postCode);
    QCOMPARE(r.taxNo, QStringLiteral("T1"));
    QCOMPARE(r.certType, QStringLiteral("ID"));
    QCOMPARE(r.certNo, t.certNo);
    QCOMPARE(r.province, QString()); // no regions here

    // The type is written only along with a number. The record is reused on purpose: its earlier
    // "ID" has to be overwritten with an empty text, not just left alone.
    panel.idNumberEdit->clear();
    panel.saveOrder(record.get());
    QCOMPARE(record->receiver->certType, QString());

    // Neither value is known to the panel, and the two cases end differently: the country
    // selection becomes empty, while the identity type falls back to its first item.
    t.countryText = QStringLiteral("火星");
    t.certType = QStringLiteral("VISA");
    panel.loadTemplate(templ.get());
    // A country no item carries shows as missing, not as the first item.
    QCOMPARE(panel.countryCombo->currentIndex(), -1);
    QCOMPARE(panel.countryCombo->currentText(), QString());
    QCOMPARE(panel.idTypeCombo->currentIndex(), 0);
}

void TestReceiverHmt::addressStopsAt200WhileTyping()
{
    ReceiverHmtWidget panel(0);
    show(panel);
    // With 198 characters there is room for two more. Typing "XYZW" at position 100 must take X
    // and Y, refuse Z and W, and leave the cursor at 102. Cutting the surplus off the end instead
    // would keep all four letters and lose the last two of the old text.
    panel.addressEdit->setPlainText(QString(198, QLatin1Char('a')));
    QTextCursor cursor = panel.addressEdit->textCursor();
    cursor.setPosition(100);
    // textCursor() returns a copy, so the moved cursor takes effect only once it is set back.
    panel.addressEdit->setTextCursor(cursor);
    typeText(panel.addressEdit, QStringLiteral("XYZW"));
    QCOMPARE(panel.addressEdit->toPlainText().size(), 200);
    QCOMPARE(panel.addressEdit->toPlainText().mid(100, 2), QStringLiteral("XY"));
    QCOMPARE(panel.addressEdit->textCursor().position(), 102);
    // Underscores stay in this panel.
    panel.addressEdit->setPlainText(QStringLiteral("a_b"));
    QCOMPARE(panel.addressEdit->toPlainText(), QStringLiteral("a_b"));
}

void TestReceiverHmt::pasteBoxRecognises()
{
    ReceiverHmtWidget panel(0);
    show(panel);
    panel.setDefaultCountry();
    typeText(panel.pasteEdit, QStringLiteral("陈大文，13812345678，广东省深圳市南山区科苑路15号"));
    QTest::mouseClick(panel.pasteEdit->recogniseButton(), Qt::LeftButton);
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("陈大文"));
    QCOMPARE(panel.phoneEdit->text(), QStringLiteral("13812345678"));
    QCOMPARE(panel.addressEdit->toPlainText(), QStringLiteral("广东省深圳市南山区科苑路15号"));
    // The pasted address lies in Guangdong, yet the country stays Hong Kong: recognition fills
    // name, phone and address and does not touch the country.
    QCOMPARE(panel.currentCountry().second, QStringLiteral("HK"));
}

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code has to
// be included after it.
NQP_TEST_MAIN(TestReceiverHmt)
#include "tst_receiverhmt.moc"
