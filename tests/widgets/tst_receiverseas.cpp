/*
 * Drives a ReceiverSeasWidget through its fields, country combo and buttons, and reads the outcome
 * from fields, message boxes, keyboard focus, the receiver table and the order records. Each test
 * starts with a reset panel session, seeded countries and a new receiver database that is set as
 * the default for the panels; cleanup() takes these hooks away again. Message boxes are answered
 * by DialogAnswers, so an answer has to be queued before the action that opens the box. The sender
 * panel is needed just where the checks compare both countries.
 */
#include "support/ReceiverTestSupport.h"

#include "common/GlobalData.h"
#include "common/widgets/CPromptLineEdit.h"
#include "database/OrderRecord.h"
#include "widgets/receiver/ReceiverSeasWidget.h"
#include "widgets/sender/SenderAbstractWidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolTip>

// The overseas receiver panel with a sender panel beside it: the twelve
// ordered checks over sender and receiver countries, the signal the form's
// express rules listen to, typing rules, repeated checks, the pick and the
// records.
class TestReceiverSeas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls init() and cleanup() around each test function, and for table tests around
    // each row, so no row sees the database of another.
    void init();
    void cleanup();

    void layoutAndDefault();
    void checks_data();
    void checks();
    void countrySignals();
    void namesRefuseUnderscores();
    void addressDropsUnderscoresAndStopsAt200();
    void abbreviatedNameTip();
    void repeatedChecksGiveOneRecord();
    void pickFillsTheEntry_data();
    void pickFillsTheEntry();
    void recordsAndTemplate();
    void recognitionSlot();

private:
    // The helpers stand outside the private slots, since Qt Test would otherwise run a slot
    // without parameters as a test and they are meant to be called by the tests.
    void show(QWidget &panel);
    void selectCode(QComboBox *combo, const QString &code);
    void fill(ReceiverSeasWidget &panel);

    // The city data is loaded once for the whole run, while the database below is replaced for
    // each test.
    std::unique_ptr<TestAppDir> m_cityApp;
    std::unique_ptr<ReceiverDb> m_db;
};

void TestReceiverSeas::initTestCase()
{
    m_cityApp.reset(new TestAppDir);
    QVERIFY(loadShippedCityData(*m_cityApp));
}

void TestReceiverSeas::cleanupTestCase()
{
    m_cityApp.reset();
}

void TestReceiverSeas::init()
{
    resetPanelSession();
    seedCountries();
    // A new database per test keeps stored receivers from leaking into the next one.
    m_db.reset(new ReceiverDb);
    QVERIFY(m_db->isOpen());
    // The panels get a plain pointer; m_db stays the owner, so the pointer is valid until
    // cleanup() resets m_db.
    ReceiverAbstractWidget::setDefaultDatabase(m_db->db.get());
}

void TestReceiverSeas::cleanup()
{
    // The runner set in pickFillsTheEntry() holds references to locals of that test, which are
    // gone by now, so it must not stay installed.
    ReceiverAbstractWidget::setPickerRunner({});
    // Cleared before m_db is destroyed, or the default would point to a deleted database for a
    // moment.
    ReceiverAbstractWidget::setDefaultDatabase(nullptr);
    m_db.reset();
}

// Typing and focus tests need a window that is really active: QApplication::focusWidget() is null
// while no window of the application has the focus.
void TestReceiverSeas::show(QWidget &panel)
{
    panel.show();
    QApplication::setActiveWindow(&panel);
    QVERIFY(QTest::qWaitForWindowActive(&panel));
}

// Looks the country up by its code in the item data, not by the visible text. setCurrentIndex()
// runs the connected slots before it returns, so signals and field states can be checked right
// after the call; choosing the country already selected triggers nothing.
void TestReceiverSeas::selectCode(QComboBox *combo, const QString &code)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == code) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // A code that was not seeded fails the test here instead of silently leaving the former
    // country selected.
    QFAIL(qPrintable(QStringLiteral("no item ") + code));
}

// Enters values that pass the checks for the US. The country itself is not set here, so the caller
// has to select it.
void TestReceiverSeas::fill(ReceiverSeasWidget &panel)
{
    panel.nameEdit->setText(QStringLiteral("John Smith"));
    panel.phoneEdit->setText(QStringLiteral("2125550100"));
    panel.companyEdit->setText(QStringLiteral("Acme Trading"));
    panel.addressEdit->setPlainText(QStringLiteral("350 Fifth Avenue"));
    panel.postCodeEdit->setText(QStringLiteral("10118"));
    panel.emailEdit->setText(QStringLiteral("john@acme.com"));
}

void TestReceiverSeas::layoutAndDefault()
{
    ReceiverSeasWidget panel(0);
    QCOMPARE(panel.countryCombo->count(), GlobalData::instance()->countries.size());
    QCOMPARE(panel.tabWidget->count(), 1);
    // This panel has a single tab and no paste box, so pasteEdit is null and must not be used
    // without a check.
    QVERIFY(panel.pasteEdit == nullptr);
    QVERIFY(panel.receiverTable != nullptr);
    QCOMPARE(panel.receiverTable->columnCount(), 11);
    // The default is set by an explicit call. currentCountry() returns the visible text first and
    // the code second.
    panel.setDefaultCountry();
    QCOMPARE(panel.currentCountry(), qMakePair(QStringLiteral("中国香港"), QStringLiteral("HK")));
}

// One row per rule, with the other fields given so that the rule under test is the first to fail.
// An empty message means the entry passes, and an empty focus means the focus stays where it was.
void TestReceiverSeas::checks_data()
{
    // The sender matters: a Chinese address to HK passes from CN but is refused from US, with the
    // same receiver country.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("name");
    // At least 5 characters: Acme is refused, Acmes passes. 123456 is long enough, but digits
    // alone get the same message as an empty company.
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("address");
    // May stay empty for HK and TW, but not for US or GN.
    QTest::addColumn<QString>("postCode");
    // Required for DE and IN, optional for US, where a given one must still be well formed: "abc"
    // is refused. For TW the same "abc" passes.
    QTest::addColumn<QString>("email");
    // Required for TW and IN. For IN the length must lie within 5 to 20, so 4 and 21 digits fail
    // and 5 pass; for TW the two characters X1 are enough.
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("message");
    // A key such as "company", which checks() translates to a widget. The rows for the name, the
    // English rule and the P.O. box leave it empty, as these messages do not move the focus.
    QTest::addColumn<QString>("focus");

    const QString english = QStringLiteral(
        "寄件人或收件人的国家/地区是海外时，收件人的姓名、公司名称、收件地址必须是英文！");
    // The measure depends on the script: 九龙 fails with 2 characters, while Kowloon has 7 letters
    // and fails because it is a single word. Blanks alone count as nothing. The long Chinese
    // address to HK passes without any blank.
    const QString words = QStringLiteral("收件人的地址不能小于4字符或两个单词。");
    const QString name = QStringLiteral("John Smith");
    const QString company = QStringLiteral("Acme Trading");
    const QString address = QStringLiteral("350 Fifth Avenue");
    // Starts a row with the two countries; the caller streams the other eight cells. It returns a
    // pointer because a lambda without a declared return type would return the row by value, and
    // QTestData cannot be copied. The row is owned by Qt Test, so the pointer stays valid after
    // the return.
    auto row = [&](const char *tag, const char *s, const char *r) {
        return &(QTest::newRow(tag) << QString::fromLatin1(s) << QString::fromLatin1(r));
    };
    *row("US all given", "CN", "US") << name << company << address << "10118"
                                     << ""
                                     << ""
                                     << ""
                                     << "";
    *row("GB, Chinese name, sender CN", "CN", "GB") << "陈大文" << company << address << "SW1A 1AA"
                                                    << "a@b.uk"
                                                    << "" << english << "";
    *row("HK from CN, Chinese texts", "CN", "HK") << "陈大文"
                                                  << "星辰贸易有限公司"
                                                  << "九龙尖沙咀广东道33号"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "";
    *row("HK from US, Chinese address", "US", "HK") << name << company << "九龙尖沙咀广东道"
                                                    << ""
                                                    << ""
                                                    << "" << english << "";
    *row("HK from US, English", "US", "HK") << name << company << "33 Canton Road"
                                            << ""
                                            << ""
                                            << ""
                                            << ""
                                            << "";
    *row("no name", "CN", "US") << "" << company << address << "10118"
                                << ""
                                << ""
                                << "收件人姓名不能为空！"
                                << "";
    *row("name M", "CN", "US") << "M" << company << address << "10118"
                               << ""
                               << ""
                               << "收件人姓名不能小于2个字符！"
                               << "";
    *row("two Chinese characters", "CN", "HK") << "陈大文" << company << "九龙"
                                               << ""
                                               << ""
                                               << "" << words << "address";
    *row("one word", "CN", "HK") << name << company << "Kowloon"
                                 << ""
                                 << ""
                                 << "" << words << "address";
    *row("blanks only", "CN", "HK") << name << company << "   "
                                    << ""
                                    << ""
                                    << "" << words << "address";
    *row("four-letter company", "CN", "US") << name << "Acme" << address << "10118"
                                            << ""
                                            << ""
                                            << "收件人公司名称不小于5个字符"
                                            << "company";
    *row("five-letter company", "CN", "US") << name << "Acmes" << address << "10118"
                                            << ""
                                            << ""
                                            << ""
                                            << "";
    *row("no company", "CN", "US") << name << "" << address << "10118"
                                   << ""
                                   << ""
                                   << "请输入正确的公司名称！"
                                   << "company";
    *row("digits company", "CN", "US") << name << "123456" << address << "10118"
                                       << ""
                                       << ""
                                       << "请输入正确的公司名称！"
                                       << "company";
    *row("US without post code", "CN", "US") << name << company << address << ""
                                             << ""
                                             << ""
                                             << "收件人的邮政编码不能为空"
                                             << "postCode";
    *row("HK without post code", "CN", "HK") << name << company << address << ""
                                             << ""
                                             << ""
                                             << ""
                                             << "";
    *row("DE without e-mail", "CN", "DE") << name << company << address << "10115"
                                          << ""
                                          << ""
                                          << "收件人的邮箱不能为空。"
                                          << "email";
    *row("IN without e-mail", "CN", "IN") << name << company << address << "110001"
                                          << ""
                                          << "12345"
                                          << "收件人的邮箱不能为空。"
                                          << "email";
    *row("US bad e-mail", "CN", "US") << name << company << address << "10118"
                                      << "abc"
                                      << ""
                                      << "收件人的邮箱格式不正确。"
                                      << "email";
    *row("TW e-mail of three letters", "CN", "TW") << name << company << address << ""
                                                   << "abc"
                                                   << "X1"
                                                   << ""
                                                   << "";
    *row("TW without tax", "CN", "TW") << name << company << address << ""
                                       << ""
                                       << ""
                                       << "收件人统编号需要填写公司税号或者身份证号或者护照号码!"
                                       << "tax";
    *row("IN four-digit tax", "CN", "IN") << name << company << address << "110001"
                                          << "a@b.in"
                                          << "1234"
                                          << "收件人统编号长度不得小于5或者大于20!"
                                          << "tax";
    *row("IN 21-digit tax", "CN", "IN") << name << company << address << "110001"
                                        << "a@b.in"
                                        << "123456789012345678901"
                                        << "收件人统编号长度不得小于5或者大于20!"
                                        << "tax";
    *row("IN five-digit tax", "CN", "IN") << name << company << address << "110001"
                                          << "a@b.in"
                                          << "12345"
                                          << ""
                                          << "";
    *row("P.O. box in lower case", "CN", "US") << name << company << "p.o.b0x 12 Main"
                                               << "10118"
                                               << ""
                                               << ""
                                               << "暂不支持P.O.BOX地址"
                                               << "";
    *row("几内亚 needs a post code", "US", "GN") << name << company << address << ""
                                                 << ""
                                                 << ""
                                                 << "收件人的邮政编码不能为空"
                                                 << "postCode";
}

void TestReceiverSeas::checks()
{
    QFETCH(QString, sender);
    QFETCH(QString, receiver);
    QFETCH(QString, name);
    QFETCH(QString, company);
    QFETCH(QString, address);
    QFETCH(QString, postCode);
    QFETCH(QString, email);
    QFETCH(QString, tax);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    // Selecting TW opens a notice once. Marked as shown, it cannot add a box to the ones counted
    // below.
    GlobalData::instance()->taiwanNoticeShown = true;
    // Declared before both panels, which are its children: locals are destroyed in reverse order,
    // so the panels leave the host before it goes. Otherwise the host would delete them as
    // children and they would be destroyed twice.
    QWidget host;
    const auto senderPanel = makeSenderPanel(sender, &host);
    QVERIFY(senderPanel);
    senderPanel->hide();
    ReceiverSeasWidget panel(0, &host);
    // A borrowed pointer through which the checks learn the sender's country; the smart pointer
    // above stays the owner and outlives the panel.
    panel.senderPanel = senderPanel.get();
    show(host);
    // The country comes before the other fields because a change of country enables or disables
    // some of them, the tax number for example.
    selectCode(panel.countryCombo, receiver);
    panel.nameEdit->setText(name);
    panel.phoneEdit->setText(QStringLiteral("2125550100"));
    panel.companyEdit->setText(company);
    panel.addressEdit->setPlainText(address);
    panel.postCodeEdit->setText(postCode);
    panel.emailEdit->setText(email);
    panel.taxNumberEdit->setText(tax);
    // A known starting point: if a check does not move the focus, it is still on this button at
    // the end.
    panel.pickButton->setFocus();
    // Queued before validateEntry(), which opens the box and waits for its answer inside the call.
    // Rows that pass queue nothing, as no box may appear.
    if (!message.isEmpty())
        DialogAnswers::queueMessageBox(0);

    QCOMPARE(panel.validateEntry(), message.isEmpty());
    const auto boxes = DialogAnswers::shownBoxes();
    // One box even when several fields are wrong: the checks stop at the first failure.
    QCOMPARE(boxes.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(boxes.first().text, message);
    // The prompt edits wrap a QLineEdit, and it is this inner widget that receives the focus,
    // hence lineEdit(). The casts give the branches a common pointer type, as QTextEdit and
    // QLineEdit do not convert to each other.
    QWidget *expected = focus == QLatin1String("address")
                            ? static_cast<QWidget *>(panel.addressEdit)
                        : focus == QLatin1String("company")  ? panel.companyEdit->lineEdit()
                        : focus == QLatin1String("postCode") ? panel.postCodeEdit->lineEdit()
                        : focus == QLatin1String("email")    ? panel.emailEdit->lineEdit()
                        : focus == QLatin1String("tax")      ? panel.taxNumberEdit->lineEdit()
                                                        : static_cast<QWidget *>(panel.pickButton);
    QCOMPARE(QApplication::focusWidget(), expected);
}

void TestReceiverSeas::countrySignals()
{
    ReceiverSeasWidget panel(0);
    // The spies are set up before the first selection, so their counts start at 0.
    QSignalSpy fba(&panel, &ReceiverSeasWidget::ReceiverSeasWidgetFBA);
    QSignalSpy changed(&panel, &ReceiverSeasWidget::cotactCountryChanged);
    selectCode(panel.countryCombo, QStringLiteral("US"));
    QCOMPARE(fba.size(), 1);
    QCOMPARE(changed.size(), 1);

    // The first choice of TW opens the notice that checks() suppresses, so here an answer must be
    // waiting.
    DialogAnswers::queueMessageBox(0);
    selectCode(panel.countryCombo, QStringLiteral("TW"));
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QCOMPARE(fba.size(), 1); // TW and IN emit nothing
    QVERIFY(panel.taxNumberEdit->isEnabled());
    selectCode(panel.countryCombo, QStringLiteral("IN"));
    QCOMPARE(fba.size(), 1);
    // Leaving IN for US emits again: one signal for the first US, none for TW and IN, one now,
    // which makes 2.
    selectCode(panel.countryCombo, QStringLiteral("US"));
    QCOMPARE(fba.size(), 2);
    QVERIFY(panel.taxNumberEdit->isEnabled()); // left to the form's rules
    // Still the one box from TW; the other countries open none.
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);

    // The identity fields belong to CN: enabled here, and the number is disabled again by the
    // change to JP.
    selectCode(panel.countryCombo, QStringLiteral("CN"));
    QVERIFY(panel.idTypeCombo->isEnabled());
    QVERIFY(panel.idNumberEdit->isEnabled());
    selectCode(panel.countryCombo, QStringLiteral("JP"));
    QVERIFY(!panel.idNumberEdit->isEnabled());

    // Taken after the country changes, since these may emit as well; from here on the difference
    // counts.
    const int before = fba.size();
    panel.companyEdit->setText(QStringLiteral("Acme"));
    QCOMPARE(fba.size(), before + 1);
    panel.addressEdit->setPlainText(QStringLiteral("1 Main St"));
    // At least one more signal, because a text edit may report one change of its content more than
    // once.
    QVERIFY(fba.size() >= before + 2);
}

void TestReceiverSeas::namesRefuseUnderscores()
{
    ReceiverSeasWidget panel(0);
    show(panel);
    // Typed as key events, so the limits on input work as they do for a user.
    typeText(panel.nameEdit->lineEdit(), QStringLiteral("John_Smith"));
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("JohnSmith"));
    typeText(panel.companyEdit->lineEdit(), QStringLiteral("Acme_Ltd"));
    QCOMPARE(panel.companyEdit->text(), QStringLiteral("AcmeLtd"));
    // The field already holds the 9 characters of JohnSmith. Of the 60 typed, 41 fit before the
    // limit of 50 is reached.
    typeText(panel.nameEdit->lineEdit(), QString(60, QLatin1Char('x')));
    QCOMPARE(panel.nameEdit->text().size(), 50);
}

void TestReceiverSeas::addressDropsUnderscoresAndStopsAt200()
{
    ReceiverSeasWidget panel(0);
    show(panel);
    typeText(panel.addressEdit, QStringLiteral("12_Main_St"));
    QCOMPARE(panel.addressEdit->toPlainText(), QStringLiteral("12MainSt"));
    // 10 characters typed, 2 underscores dropped, so 8 are left and the cursor must be behind the
    // last one. If it jumped back while the text is corrected, the next letters would land in the
    // wrong place.
    QCOMPARE(panel.addressEdit->textCursor().position(), 8);

    // A pasted address of 205 characters ends with 200.
    panel.addressEdit->clear();
    // Inserted in one step, like a paste. The surplus of 5 is cut directly before the cursor at
    // 205, which leaves the cursor at 200.
    panel.addressEdit->insertPlainText(QString(205, QLatin1Char('b')));
    QCOMPARE(panel.addressEdit->toPlainText().size(), 200);
    QCOMPARE(panel.addressEdit->textCursor().position(), 200);
}

void TestReceiverSeas::abbreviatedNameTip()
{
    ReceiverSeasWidget panel(0);
    show(panel);
    // Makes sure that the tip found below comes from the typing and is not left over.
    QVERIFY(!QToolTip::isVisible());
    typeText(panel.nameEdit->lineEdit(), QStringLiteral("Mr"));
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("收件人不得简写，必须全称，填写身份证姓名"));
    QCOMPARE(QToolTip::palette().color(QPalette::Active, QPalette::ToolTipText), QColor(Qt::red));
    // The tooltip is shared by the whole application, so it is closed here and not left to the
    // next test.
    QToolTip::hideText();
}

void TestReceiverSeas::repeatedChecksGiveOneRecord()
{
    // Declared before the panel, so the borrowed pointer in panel.senderPanel stays valid as long
    // as the panel exists.
    const auto senderPanel = makeSenderPanel(QStringLiteral("CN"));
    QVERIFY(senderPanel);
    ReceiverSeasWidget panel(0);
    panel.senderPanel = senderPanel.get();
    selectCode(panel.countryCombo, QStringLiteral("US"));
    fill(panel);
    QVERIFY(panel.checkInput());
    // The same entry a second time must pass without a second row, otherwise a retry would send
    // the order twice.
    QVERIFY(panel.checkInput()); // a save that failed later can be retried
    QCOMPARE(panel.receiverTable->rowCount(), 1);
    QVERIFY(DialogAnswers::shownBoxes().isEmpty());

    // A changed name and company replace the listed entry instead of adding one: the row count
    // stays 1.
    panel.companyEdit->setText(QStringLiteral("Acme Holdings"));
    panel.nameEdit->setText(QStringLiteral("Jane Smith"));
    QVERIFY(panel.checkInput());
    QCOMPARE(panel.receiverTable->rowCount(), 1);
    // Keys and delete links run parallel to the table rows, so their counts have to follow the row
    // count.
    QCOMPARE(panel.receiverKeys.size(), 1);
    QCOMPARE(panel.deleteLinks.size(), 1);
    // One order record per table row. The vector owns the records; saveOrderRow() gets a plain
    // pointer and fills in the receiver.
    std::vector<std::unique_ptr<OrderRecord>> records;
    for (int row = 0; row < panel.receiverTable->rowCount(); ++row) {
        records.push_back(OrderRecord::createComplete());
        panel.saveOrderRow(row, records.back().get());
    }
    QCOMPARE(records.size(), size_t(1));
    // A reference into the record, valid while the vector lives. The values must be those of the
    // last successful check, not of the first.
    const OrderAddressRecord &r = *records.front()->receiver;
    QCOMPARE(r.contact, QStringLiteral("Jane Smith"));
    QCOMPARE(r.company, QStringLiteral("Acme Holdings"));
    QCOMPARE(r.tel, QStringLiteral("2125550100"));
    QCOMPARE(r.address, QStringLiteral("350 Fifth Avenue"));
    // The record holds the country twice, as a code and as the visible text.
    QCOMPARE(r.country, QStringLiteral("US"));
    QCOMPARE(r.countryText, QStringLiteral("美国"));
    QCOMPARE(r.mail, QStringLiteral("john@acme.com"));
    QCOMPARE(r.postCode, QStringLiteral("10118"));

    // A failing check lists nothing new and keeps the row of the last good one.
    panel.postCodeEdit->clear();
    // US needs a post code, so clearing it makes the next check fail with one box, which needs its
    // answer.
    DialogAnswers::queueMessageBox(0);
    QVERIFY(!panel.checkInput());
    QCOMPARE(panel.receiverTable->rowCount(), 1);
}

void TestReceiverSeas::pickFillsTheEntry_data()
{
    QTest::addColumn<QString>("country");
    // Empty where the last item is expected: which country that is depends on the seeded list, so
    // the test reads it from the combo.
    QTest::addColumn<QString>("code");
    QTest::newRow("几内亚 is not 赤道几内亚") << QStringLiteral("几内亚") << QStringLiteral("GN");
    QTest::newRow("赤道几内亚") << QStringLiteral("赤道几内亚") << QStringLiteral("GQ");
    QTest::newRow("code as country") << QStringLiteral("IN") << QStringLiteral("IN");
    QTest::newRow("empty: the last item") << QString() << QString();
}

void TestReceiverSeas::pickFillsTheEntry()
{
    QFETCH(QString, country);
    QFETCH(QString, code);
    // Underscores in name and company, to show that a picked receiver goes through the same
    // cleaning as typed text. The constructor takes name, phone, address and company in this
    // order.
    ReceiverSeed seed(QStringLiteral("Ravi_Kumar"), QStringLiteral("919812345678"),
                      QStringLiteral("12 MG Road Bengaluru"), QStringLiteral("Kumar_Exports"));
    seed.country = country;
    seed.email = QStringLiteral("ravi@kumar.in");
    seed.postCode = QStringLiteral("560001");
    seed.serialCode = QStringLiteral("ABCDE12345");
    seed.idType = QStringLiteral("PASSPORT");
    seed.idNumber = QStringLiteral("P7654321");
    const int id = m_db->addReceiver(seed);
    QVERIFY(id > 0);
    ReceiverSeasWidget panel(0);
    // Starts from HK, which none of the three named countries matches, so a pick that leaves the
    // combo alone is noticed.
    panel.setDefaultCountry();
    // No valid mode; if the runner is never called, the comparison with 1 below fails.
    int pickerMode = -1;
    // Stands in for the picker dialog: it marks the seeded receiver as selected in the database
    // and returns 1, the value of QDialog::Accepted. It captures locals by reference, so it may
    // not be used after this test.
    ReceiverAbstractWidget::setPickerRunner([&](int m, QWidget *) {
        pickerMode = m;
        m_db->setSelected({id});
        return 1;
    });
    // The click is handled before mouseClick() returns, so the runner has been called and the
    // fields are filled on the next line.
    QTest::mouseClick(panel.pickButton, Qt::LeftButton);
    QCOMPARE(pickerMode, 1);
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("RaviKumar"));
    QCOMPARE(panel.companyEdit->text(), QStringLiteral("KumarExports"));
    QCOMPARE(panel.phoneEdit->text(), QStringLiteral("919812345678"));
    QCOMPARE(panel.addressEdit->toPlainText(), QStringLiteral("12 MG Road Bengaluru"));
    const QString expectedCode =
        country.isEmpty() ? panel.countryCombo->itemData(panel.countryCombo->count() - 1).toString()
                          : code;
    QCOMPARE(panel.currentCountry().second, expectedCode);
    QCOMPARE(panel.emailEdit->text(), QStringLiteral("ravi@kumar.in"));
    QCOMPARE(panel.postCodeEdit->text(), QStringLiteral("560001"));
    // The stored serialCode goes into the tax number for IN; for the other countries in the table
    // the field stays empty.
    QCOMPARE(panel.taxNumberEdit->text(),
             code == QLatin1String("IN") ? QStringLiteral("ABCDE12345") : QString());
    // The type is taken over for each country in the table, although the number below is not.
    QCOMPARE(panel.idTypeCombo->currentData().toString(), QStringLiteral("PASSPORT"));
    QCOMPARE(panel.idNumberEdit->text(), QString()); // enabled for CN only
}

void TestReceiverSeas::recordsAndTemplate()
{
    ReceiverSeasWidget panel(0);
    selectCode(panel.countryCombo, QStringLiteral("CN"));
    panel.nameEdit->setText(QStringLiteral("张伟"));
    panel.phoneEdit->setText(QStringLiteral("13800001111"));
    panel.companyEdit->setText(QStringLiteral("深圳星辰有限公司"));
    panel.addressEdit->setPlainText(QStringLiteral("广东省深圳市福田区深南大道1号"));
    // CN has the tax field disabled. setText() still works on a disabled field, so this text is
    // there and must not get into the record.
    panel.taxNumberEdit->setText(QStringLiteral("LEFT"));
    panel.idNumberEdit->setText(QStringLiteral("440301199001011234"));
    auto record = OrderRecord::createComplete();
    panel.saveOrder(record.get());
    const OrderAddressRecord &r = *record->receiver;
    QCOMPARE(r.country, QStringLiteral("CN"));
    QCOMPARE(r.taxNo, QString()); // the field is disabled
    // The type was not chosen in this test; ID is what the combo holds by itself.
    QCOMPARE(r.certType, QStringLiteral("ID"));
    QCOMPARE(r.certNo, QStringLiteral("440301199001011234"));
    // The regions are cut out of the address text: 广东省深圳市福田区深南大道1号 gives the first three parts.
    // This needs the city data loaded in initTestCase().
    QCOMPARE(QStringList({r.province, r.city, r.district}),
             QStringList(
                 {QStringLiteral("广东省"), QStringLiteral("深圳市"), QStringLiteral("福田区")}));

    auto templ = OrderRecord::createComplete();
    OrderAddressRecord &t = *templ->receiver;
    t.contact = QStringLiteral("John Smith");
    // The template carries the visible country text and no code, so the panel has to find the
    // country by 美国.
    t.countryText = QStringLiteral("美国");
    t.mail = QStringLiteral("john@acme.com");
    t.postCode = QStringLiteral("10118");
    t.taxNo = QStringLiteral("US-TAX");
    t.certType = QStringLiteral("PASSPORT");
    t.certNo = QStringLiteral("P1");
    // Loaded into the same panel, which still stands on CN with its tax field disabled and filled.
    // The change to US must enable the field, and the value of the template must replace the old
    // text.
    panel.loadTemplate(templ.get());
    QCOMPARE(panel.currentCountry().second, QStringLiteral("US"));
    QCOMPARE(panel.emailEdit->text(), QStringLiteral("john@acme.com"));
    QVERIFY(panel.taxNumberEdit->isEnabled());
    QCOMPARE(panel.taxNumberEdit->text(), QStringLiteral("US-TAX"));
    QCOMPARE(panel.idTypeCombo->currentData().toString(), QStringLiteral("PASSPORT"));
}

// Calls the slot directly with a pasted text. The blank inside John Smith does not split the name,
// because the text has commas.
void TestReceiverSeas::recognitionSlot()
{
    ReceiverSeasWidget panel(0);
    panel.slot_recognition_receiver(
        QStringLiteral("John Smith，13812345678，广东省深圳市南山区科技园"));
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("John Smith"));
    QCOMPARE(panel.phoneEdit->text(), QStringLiteral("13812345678"));
    QCOMPARE(panel.addressEdit->toPlainText(), QStringLiteral("广东省深圳市南山区科技园"));
    // Two parts are not recognised; the panel then keeps the former entry instead of clearing it
    // or taking over Tom.
    panel.slot_recognition_receiver(QStringLiteral("Tom,13812345678"));
    QCOMPARE(panel.nameEdit->text(), QStringLiteral("John Smith"));
}

NQP_TEST_MAIN(TestReceiverSeas)
#include "tst_receiverseas.moc"
