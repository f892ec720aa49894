/*
 * Drives the three sender panels, and the SenderRules functions, through tables of validation,
 * typing limits, country choice, record loading and saving, and address book picks. Several bodies
 * take a kind column and build their panel through makePanel, so one body covers more than one
 * panel. A PickerFixture and the shared GlobalData are set up afresh around each row, and tests
 * that need another language or country list change GlobalData before they build the panel. Modal
 * windows are handled ahead of time: runCheck queues an answer before checkInput, and the pick
 * tests queue a timer before the click.
 */
#include "TestSupport.h"
#include "support/PickerFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/TabAndPopup.h"
#include "database/OrderRecord.h"
#include "widgets/pickers/SelectSender.h"
#include "widgets/pickers/receiver_table_model.h"
#include "widgets/sender/SenderRules.h"
#include "widgets/sender/senderHmtWidget.h"
#include "widgets/sender/senderSeasWidget.h"
#include "widgets/sender/sender_widget.h"

#include <QSignalSpy>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>

#include <memory>

namespace {

// The values travel through int test columns, hence the int(Hmt) casts in the tables. makePanel
// builds the mainland panel for anything other than Hmt and Overseas, so a new kind needs its own
// case there.
enum Kind { Mainland = 0, Hmt = 1, Overseas = 2 };

// The start-up country list of the sandbox gateway, with names that contain
// one another.
QMap<QString, QString> gatewayCountries()
{
    // A QMap iterates in key order, not in the order written here. 中国 (U+4E2D) sorts before 几内亚
    // (U+51E0) and 台湾 (U+53F0), which is why the tests expect CN as the first item of a panel.
    return {{"香港", "HK"}, {"台湾", "TW"},   {"中国", "CN"},      {"澳门", "MO"},
            {"印度", "IN"}, {"日本", "JP"},   {"美国", "US"},      {"英国", "GB"},
            {"德国", "DE"}, {"几内亚", "GN"}, {"赤道几内亚", "GQ"}};
}

std::unique_ptr<SenderAbstractWidget> makePanel(int kind)
{
    switch (kind) {
    case Hmt:
        return std::make_unique<senderHmtWidget>();
    case Overseas:
        return std::make_unique<senderSeasWidget>();
    default:
        return std::make_unique<sender_widget>();
    }
}

// Looks the item up by its code because the visible text depends on the language: CN shows as 中国
// or as 中国(CN). A failed QVERIFY2 returns from this helper but not from the test that called it;
// the test is marked as failed and runs on with the old selection.
void selectCode(SenderAbstractWidget *panel, const QString &code)
{
    const int index = panel->countryCombo->findData(code);
    QVERIFY2(index >= 0, qPrintable(code));
    panel->countryCombo->setCurrentIndex(index);
}

// The object name of the field that holds the panel's focus ("" none).
QString focusedField(SenderAbstractWidget *panel)
{
    // QWidget::focusWidget gives the child that last received setFocus, even when the window is
    // not active or not shown. The validation tests can therefore ask for it without showing the
    // panel.
    QWidget *focus = panel->focusWidget();
    if (!focus)
        return QString();
    if (focus == panel->addressEdit)
        return QStringLiteral("addressEdit");
    // In an editable combo box the inner line edit may hold the focus, so its parent is compared
    // as well.
    if (focus == panel->countryCombo || focus->parentWidget() == panel->countryCombo)
        return QStringLiteral("countryCombo");
    // The prompt fields wrap a line edit, and the focus sits on that inner widget. The name the
    // tables expect, such as "phoneEdit", belongs to the wrapper, one level up.
    return focus->parentWidget() ? focus->parentWidget()->objectName() : QString();
}

// Runs checkInput with the message boxes answered; the texts they showed.
bool runCheck(SenderAbstractWidget *panel, QStringList *messages)
{
    DialogAnswers::clear();
    // Queued before the check starts, because checkInput may open a box and would otherwise wait
    // for someone to close it. Index 0 is the answer given.
    DialogAnswers::queueMessageBox(0);
    const bool ok = panel->checkInput();
    messages->clear();
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes()) {
        // A wrong title becomes an extra entry in the list. A single box with the wrong title thus
        // yields two entries, and the caller's comparison of messages fails without needing a
        // check of its own.
        if (box.title != QStringLiteral("提示"))
            messages->append(QStringLiteral("bad title ") + box.title);
        messages->append(box.text);
    }
    // A check that shows no box leaves the queued answer unused. Clearing it here keeps it from
    // answering a box in a later step.
    DialogAnswers::clear();
    return ok;
}

// The tool tip shown after action, or "-" when none replaced the marker.
QString tipAfter(const std::function<void()> &action)
{
    // The marker replaces whatever tip an earlier step left behind, so an old tip cannot be taken
    // for a new one. Three results are possible: the new text, "-" when action showed nothing, and
    // an empty string when the tip was hidden.
    QToolTip::showText(QPoint(10, 10), QStringLiteral("-"));
    action();
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

const QString kNameTip = QStringLiteral("寄件人不得简写，必须全称，填写身份证姓名");

// Repeats the alphabet from first, so letters(28) ends in "ab". A shorter result is a prefix of a
// longer one with the same start: letters(200) equals the first 200 characters of letters(250),
// which the cutting tests rely on. A count of 0 gives an empty string.
QString letters(int count, QChar first = QLatin1Char('a'))
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(first.unicode() + i % 26);
    return text;
}

} // namespace

// QtTest runs the private slots and pairs them by name: nameTip_data feeds nameTip, so both have
// to be renamed together. init and cleanup run around each row of a table, not just around each
// function.
class TestSenderPanels : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_f = std::make_unique<PickerFixture>();
        QVERIFY(m_f->isValid());
        // The reset comes before the country list and the language are assigned, so it cannot wipe
        // them. A test may still replace either one, provided it does so before building its
        // panel.
        GlobalData::instance()->resetForTest();
        GlobalData::instance()->countries = gatewayCountries();
        GlobalData::instance()->language = 0;
        setAddressBookDatabase(m_f->db());
    }
    void cleanup()
    {
        // The address book is detached before the fixture goes, since it was given the fixture's
        // database in init. In the other order it would hold a pointer to a destroyed object for a
        // while.
        setAddressBookDatabase(nullptr);
        GlobalData::instance()->resetForTest();
        m_f.reset();
    }

    void mainlandValidation_data();
    void mainlandValidation();
    void hmtValidation_data();
    void hmtValidation();
    void overseasValidation_data();
    void overseasValidation();
    void postOfficeBoxSpellings_data();
    void postOfficeBoxSpellings();
    void addressCut_data();
    void addressCut();
    void typingIntoTheAddress_data();
    void typingIntoTheAddress();
    void mainlandKeepsLongAddresses();
    void typingRefusedCharacters_data();
    void typingRefusedCharacters();
    void countryItems();
    void pickedCountry_data();
    void pickedCountry();
    void taxFieldFollowsTheCountry_data();
    void taxFieldFollowsTheCountry();
    void nameTip_data();
    void nameTip();
    void records_data();
    void records();
    void loadTemplateAndOrderChooseTheCountry();
    void pickFillsThePanel_data();
    void pickFillsThePanel();
    void cancelledPickChangesNothing_data();
    void cancelledPickChangesNothing();

private:
    // Replaced for every row. The pick tests depend on that: they add three entries and address
    // rows by number, so leftovers from an earlier row would shift the positions.
    std::unique_ptr<PickerFixture> m_f;
};

void TestSenderPanels::mainlandValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString good = QStringLiteral("北京市朝阳区建国路8号");
    const QString digits = QStringLiteral("地址不能全为数字");
    // clang-format off
    QTest::newRow("passes")                << "王小明" << "13800000000" << good         << true  << ""     << "";
    // An empty message together with a field name describes a silent refusal: no box appears, and
    // the focus moves to the field that has to be filled in.
    QTest::newRow("name empty")            << ""       << "138" << good                 << false << ""     << "nameEdit";
    QTest::newRow("name of blanks")        << "   "    << "138" << good                 << false << ""     << "nameEdit";
    QTest::newRow("phone empty")           << "王小明" << ""    << good                 << false << ""     << "phoneEdit";
    QTest::newRow("address empty")         << "王小明" << "138" << ""                   << false << ""     << "addressEdit";
    // Ten blanks would satisfy a plain length test of 8, so this row fails unless blanks are
    // discounted.
    QTest::newRow("address of blanks")     << "王小明" << "138" << "          "         << false << ""     << "addressEdit";
    // The limit lies between this row and the next: 7 characters are refused without a box, 8
    // pass.
    QTest::newRow("address of 7")          << "王小明" << "138" << "北京市朝阳区建"     << false << ""     << "addressEdit";
    QTest::newRow("address of 8")          << "王小明" << "138" << "北京市朝阳区建国"   << true  << ""     << "";
    QTest::newRow("8 digits")              << "王小明" << "138" << "12345678"           << false << digits << "addressEdit";
    // A leading minus does not turn digits into an address; the row is refused just like the plain
    // digits above. One letter among the digits is enough to pass, as the next row shows.
    QTest::newRow("minus and 8 digits")    << "王小明" << "138" << "-12345678"          << false << digits << "addressEdit";
    QTest::newRow("7 digits and a letter") << "王小明" << "138" << "1234567a"           << true  << ""     << "";
    // clang-format on
}

void TestSenderPanels::mainlandValidation()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, address);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    sender_widget panel;
    panel.nameEdit->setText(name);
    panel.phoneEdit->setText(phone);
    panel.addressEdit->setPlainText(address);
    // Read back from the editor instead of using the address column, so the later comparison shows
    // what checkInput did and not what setPlainText may have done to the text.
    const QString before = panel.addressEdit->toPlainText();
    QStringList messages;
    QCOMPARE(runCheck(&panel, &messages), ok);
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(focusedField(&panel), focus);
    QCOMPARE(panel.addressEdit->toPlainText(), before); // a check changes nothing
    // The mainland panel has no country to report: both the name and the code come back empty.
    QCOMPARE(panel.currentCountry(), qMakePair(QString(), QString()));
}

void TestSenderPanels::hmtValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("code");        // "" no item
    QTest::addColumn<QString>("countryText"); // "-" keeps the item's text
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The numbers in the row names follow the order in which the rules are applied. A numbered row
    // breaks its own rule while the fields tested before it are valid, so the message or focus it
    // expects can be traced to one rule.
    const QString addr = QStringLiteral("香港九龙弥敦道100号");
    const QString taipei = QStringLiteral("台北市信义路五段7号");
    // clang-format off
    QTest::newRow("passes")                   << "陈大文" << "852-1234" << ""           << "HK" << "-"    << addr       << ""         << ""                               << "";
    QTest::newRow("1 name empty")             << ""       << "852"      << ""           << "HK" << "-"    << addr       << ""         << ""                               << "nameEdit";
    // Some refusals show a box but leave the focus alone. This row expects a message with no field
    // name, the reverse of the empty name above.
    QTest::newRow("2 name of one character")  << "陈"     << "852"      << ""           << "HK" << "-"    << addr       << ""         << "寄件人姓名不能小于2个字符！"    << "";
    QTest::newRow("3 phone empty")            << "陈大文" << ""         << ""           << "HK" << "-"    << addr       << ""         << ""                               << "phoneEdit";
    // The company is optional, as the first row passes without one. Once filled in it needs 5
    // characters: this row has 4, the next has 5.
    QTest::newRow("4 company of 4")           << "陈大文" << "852"      << "大文公司"   << "HK" << "-"    << addr       << ""         << "寄件人公司名称不得小于5个字符" << "companyEdit";
    QTest::newRow("4 company of 5 passes")    << "陈大文" << "852"      << "大文贸易行" << "HK" << "-"    << addr       << ""         << ""                               << "";
    // An item is selected here but its text has been erased, so a valid selection does not make up
    // for an empty text. The next row is the opposite case: a text with no item behind it.
    QTest::newRow("5 country text empty")     << "陈大文" << "852"      << ""           << "HK" << ""     << addr       << ""         << "寄件人的国家/地区不能为空"      << "";
    QTest::newRow("6 country unknown")        << "陈大文" << "852"      << ""           << ""   << "火星" << addr       << ""         << "寄件人的国家/地区不合法"        << "";
    QTest::newRow("7 address of 4")           << "陈大文" << "852"      << ""           << "HK" << "-"    << "九龙弥敦"  << ""         << "寄件人的地址不能小于5字符。"    << "addressEdit";
    // Eight blanks are longer than the limit of 5 and are still refused, so blanks do not count
    // towards the length.
    QTest::newRow("7 address of blanks")      << "陈大文" << "852"      << ""           << "HK" << "-"    << "        " << ""         << "寄件人的地址不能小于5字符。"    << "addressEdit";
    QTest::newRow("8 Taiwan without tax")     << "陈大文" << "886"      << ""           << "TW" << "-"    << taipei     << ""         << "始发地为台湾需要填写公司税号或者身份证号或者护照号码!" << "taxNumberEdit";
    QTest::newRow("8 Taiwan with tax")        << "陈大文" << "886"      << ""           << "TW" << "-"    << taipei     << "12345678" << ""                               << "";
    // With 7 characters the text gets past the length rule, which leaves the digits rule to
    // answer.
    QTest::newRow("9 digits only")            << "陈大文" << "852"      << ""           << "MO" << "-"    << "-123456"  << ""         << "地址不能全为数字"               << "addressEdit";
    // Name, phone and address are all wrong here, yet a single message is expected: the check
    // stops at the first rule that fails.
    QTest::newRow("order: name before phone") << "陈"     << ""         << ""           << "HK" << "-"    << ""         << ""         << "寄件人姓名不能小于2个字符！"    << "";
    // clang-format on
}

void TestSenderPanels::hmtValidation()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, company);
    QFETCH(QString, code);
    QFETCH(QString, countryText);
    QFETCH(QString, address);
    QFETCH(QString, tax);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    senderHmtWidget panel;
    panel.nameEdit->setText(name);
    panel.phoneEdit->setText(phone);
    panel.companyEdit->setText(company);
    // The item has to be chosen before the text is set below, because selecting an item writes
    // that item's text into the edit field and would overwrite countryText.
    if (code.isEmpty())
        panel.countryCombo->setCurrentIndex(-1);
    else
        selectCode(&panel, code);
    if (countryText != QLatin1String("-"))
        panel.countryCombo->setEditText(countryText);
    panel.addressEdit->setPlainText(address);
    panel.taxNumberEdit->setText(tax);
    QStringList messages;
    // The table has no column for the result. A row passes when it expects neither a message nor a
    // focused field; either one alone means a refusal, as in the rows for the empty name and the
    // name of one character.
    QCOMPARE(runCheck(&panel, &messages), message.isEmpty() && focus.isEmpty());
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(focusedField(&panel), focus);
}

void TestSenderPanels::overseasValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("postCode");
    QTest::addColumn<QString>("code");        // "" no item
    QTest::addColumn<QString>("countryText"); // "-" keeps the item's text
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString addr = QStringLiteral("1 Main Street");
    const QString co = QStringLiteral("Acme Ltd");
    // Used for ideographs and for words alike. An address gets through with at least 4 ideographs
    // or with two words separated by a blank, and the rows numbered 7 try both sides of that rule.
    const QString shortAddr = QStringLiteral("寄件人的地址不能小于4字符或两个单词。");
    const QString badMail = QStringLiteral("寄件人的邮箱格式不正确。");
    const QString badCompany = QStringLiteral("请输入正确的公司名称");
    const QString poBox = QStringLiteral("暂不支持P.O.BOX地址");
    // clang-format off
    QTest::newRow("passes")                  << "John Doe" << "1-555" << "10001" << "US" << "-"    << addr              << ""     << ""                     << co      << ""                               << "";
    QTest::newRow("1 name empty")            << ""         << "1"     << "10001" << "US" << "-"    << addr              << ""     << ""                     << co      << ""                               << "nameEdit";
    QTest::newRow("2 name of one")           << "J"        << "1"     << "10001" << "US" << "-"    << addr              << ""     << ""                     << co      << "寄件人姓名不能小于2个字符！"    << "";
    QTest::newRow("3 phone empty")           << "John"     << ""      << "10001" << "US" << "-"    << addr              << ""     << ""                     << co      << ""                               << "phoneEdit";
    // The post code is required for US but not for HK, as the next row shows. The Taiwan rows
    // leave it empty too and still get as far as the tax rule.
    QTest::newRow("4 post code empty abroad")<< "John"     << "1"     << ""      << "US" << "-"    << addr              << ""     << ""                     << co      << "寄件人的邮政编码不能为空"       << "postCodeEdit";
    QTest::newRow("4 empty post code in HK") << "John"     << "1"     << ""      << "HK" << "-"    << addr              << ""     << ""                     << co      << ""                               << "";
    QTest::newRow("5 country text empty")    << "John"     << "1"     << "1"     << "US" << ""     << addr              << ""     << ""                     << co      << "寄件人的国家/地区不能为空"      << "";
    QTest::newRow("6 country unknown")       << "John"     << "1"     << "1"     << ""   << "Mars" << addr              << ""     << ""                     << co      << "寄件人的国家/地区不合法"        << "";
    QTest::newRow("7 three ideographs")      << "John"     << "1"     << "1"     << "US" << "-"    << "纽约市"          << ""     << ""                     << co      << shortAddr                        << "addressEdit";
    QTest::newRow("7 four ideographs pass")  << "John"     << "1"     << "1"     << "US" << "-"    << "纽约市区"        << ""     << ""                     << co      << ""                               << "";
    QTest::newRow("7 one word")              << "John"     << "1"     << "1"     << "US" << "-"    << "Broadway"        << ""     << ""                     << co      << shortAddr                        << "addressEdit";
    // The blanks around the word do not make it two words, so the text must be trimmed before
    // words are looked for.
    QTest::newRow("7 blanks around a word")  << "John"     << "1"     << "1"     << "US" << "-"    << "  Broadway  "    << ""     << ""                     << co      << shortAddr                        << "addressEdit";
    QTest::newRow("8 Taiwan without tax")    << "John"     << "1"     << ""      << "TW" << "-"    << addr              << ""     << ""                     << co      << "需要填写公司税号或者身份证号或者护照号码!" << "taxNumberEdit";
    QTest::newRow("9 bad e-mail")            << "John"     << "1"     << "1"     << "US" << "-"    << addr              << ""     << "abc"                  << co      << badMail                          << "emailEdit";
    // An unescaped dot in a pattern would match the x and let this text through. The e-mail itself
    // is optional: the first row passes with none.
    QTest::newRow("9 dot must be a dot")     << "John"     << "1"     << "1"     << "US" << "-"    << addr              << ""     << "a@bxcom"              << co      << badMail                          << "emailEdit";
    QTest::newRow("9 good e-mail")           << "John"     << "1"     << "1"     << "US" << "-"    << addr              << ""     << "a_b@mail.example.com" << co      << ""                               << "";
    // The tax number is filled in so that rule 8 is satisfied and the e-mail rule is reached. For
    // TW the same "abc" that was refused three rows earlier is accepted.
    QTest::newRow("9 Taiwan takes any mail") << "John"     << "1"     << ""      << "TW" << "-"    << addr              << "A123" << "abc"                  << co      << ""                               << "";
    // Unlike the company on the Hmt panel, this one is required. Digits with a leading minus are
    // refused with the same message.
    QTest::newRow("10 company empty")        << "John"     << "1"     << "1"     << "US" << "-"    << addr              << ""     << ""                     << ""      << badCompany                       << "companyEdit";
    QTest::newRow("10 company of digits")    << "John"     << "1"     << "1"     << "US" << "-"    << addr              << ""     << ""                     << "-2024" << badCompany                       << "companyEdit";
    // A blank between two groups of digits satisfies the two-word rule, and the digits rule then
    // lets the text pass as well.
    QTest::newRow("digits and a blank pass") << "John"     << "1"     << "1"     << "US" << "-"    << "1234 5678"       << ""     << ""                     << co      << ""                               << "";
    // A text of digits has neither blank nor ideograph: the two-word rule
    // refuses it before rule 11 is reached.
    QTest::newRow("digits fail rule 7 first")<< "John"     << "1"     << "1"     << "JP" << "-"    << "-12345678"       << ""     << ""                     << co      << shortAddr                        << "addressEdit";
    // This refusal shows its box without moving the focus. Lower case and the digit 0 in place of
    // the letter O are recognised too.
    QTest::newRow("12 p.o.box lower case")   << "John"     << "1"     << "1"     << "US" << "-"    << "p.o.box 12 Town" << ""     << ""                     << co      << poBox                            << "";
    QTest::newRow("12 zeros and dots")       << "John"     << "1"     << "1"     << "US" << "-"    << "P.0.B0X 9 City"  << ""     << ""                     << co      << poBox                            << "";
    // clang-format on
}

void TestSenderPanels::overseasValidation()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, postCode);
    QFETCH(QString, code);
    QFETCH(QString, countryText);
    QFETCH(QString, address);
    QFETCH(QString, tax);
    QFETCH(QString, email);
    QFETCH(QString, company);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    senderSeasWidget panel;
    panel.nameEdit->setText(name);
    panel.phoneEdit->setText(phone);
    panel.postCodeEdit->setText(postCode);
    // An index of -1 leaves the combo box without an item, so the text set next has no code behind
    // it. That is the state the "country unknown" row needs.
    if (code.isEmpty())
        panel.countryCombo->setCurrentIndex(-1);
    else
        selectCode(&panel, code);
    if (countryText != QLatin1String("-"))
        panel.countryCombo->setEditText(countryText);
    panel.addressEdit->setPlainText(address);
    panel.taxNumberEdit->setText(tax);
    panel.emailEdit->setText(email);
    panel.companyEdit->setText(company);
    QStringList messages;
    QCOMPARE(runCheck(&panel, &messages), message.isEmpty() && focus.isEmpty());
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(focusedField(&panel), focus);
}

void TestSenderPanels::postOfficeBoxSpellings_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("refused");
    // Four independent choices give these 16 spellings: a dot after P or not, a dot after the
    // first O or not, and O or 0 in each of the two places. None of them contains a blank.
    const QStringList spellings = {"POBOX",  "P.OBOX",  "PO.BOX", "P.O.BOX", "P0BOX",  "P.0BOX",
                                   "P0.BOX", "P.0.BOX", "POB0X",  "P.OB0X",  "PO.B0X", "P.O.B0X",
                                   "P0B0X",  "P.0B0X",  "P0.B0X", "P.0.B0X"};
    for (const QString &s : spellings) {
        // The spelling is tried in the middle of an address and, in lower case, at its start. With
        // 16 spellings that makes 32 refused rows, followed by three that have to be accepted.
        QTest::addRow("%s", qPrintable(s)) << QStringLiteral("Room 1, %1 88, Town").arg(s) << true;
        QTest::addRow("%s lower", qPrintable(s)) << s.toLower() + QStringLiteral(" 7 Town") << true;
    }
    // Blanks between the letters are not treated like dots, so this text is accepted.
    QTest::newRow("P O BOX with blanks") << "P O BOX 5 Town" << false;
    QTest::newRow("POST BOX") << "POST BOX 5 Town" << false;
    QTest::newRow("harbour road") << "1 Harbour Road Town" << false;
}

void TestSenderPanels::postOfficeBoxSpellings()
{
    QFETCH(QString, address);
    QFETCH(bool, refused);
    QCOMPARE(SenderRules::isPostOfficeBox(address), refused);
}

void TestSenderPanels::addressCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");
    // The surplus over 200 is removed from just before the cursor, where the newest text ends. In
    // the middle case 201 characters with the cursor at 101 lose character 100, the X, and the
    // cursor goes back to 100.
    const QString base = letters(200);
    QTest::newRow("200 stays") << base << 200 << base << 200;
    QTest::newRow("typed at the end") << base + "X" << 201 << base << 200;
    QTest::newRow("typed in the middle")
        << base.left(100) + "X" + base.mid(100) << 101 << base << 100;
    QTest::newRow("pasted 250 into empty") << letters(250) << 250 << letters(200) << 200;
    // The whole insertion is dropped here: 260 characters are 60 too many, and the 60 before the
    // cursor at 110 are exactly the pasted ones. The base text is back, with the cursor at 50.
    QTest::newRow("pasted 60 in the middle")
        << base.left(50) + letters(60, QLatin1Char('A')) + base.mid(50) << 110
        << base.left(50) + letters(0) + base.mid(50) << 50;
    QTest::newRow("cursor at the start keeps the first 200")
        << letters(300) << 0 << letters(200) << 0;
    // The surplus is 100, but only 40 characters stand before the cursor, so it cannot all be
    // taken from there. The end of the text is cut off instead and the cursor stays where it was.
    QTest::newRow("cursor nearer the start than the surplus")
        << letters(300) << 40 << letters(200) << 40;
}

void TestSenderPanels::addressCut()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);
    const SenderRules::Cut cut = SenderRules::cutAddress(text, cursor);
    QCOMPARE(cut.text, expected);
    QCOMPARE(cut.cursor, expectedCursor);
    // A text of exactly 200 characters has to report no change; the flag is set from 201 on.
    QCOMPARE(cut.changed, text.size() > 200);
}

void TestSenderPanels::typingIntoTheAddress_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("Hmt") << int(Hmt);
    QTest::newRow("overseas") << int(Overseas);
}

void TestSenderPanels::typingIntoTheAddress()
{
    QFETCH(int, kind);
    auto panel = makePanel(kind);
    panel->show();
    QTextEdit *edit = panel->addressEdit;
    edit->setFocus();

    // A paste of 250 characters into the empty editor keeps the first 200.
    edit->insertPlainText(letters(250));
    QCOMPARE(edit->toPlainText(), letters(200));
    QCOMPARE(edit->textCursor().position(), 200);

    // One more character typed in the middle is dropped again.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(100);
    edit->setTextCursor(cursor);
    // The Z is inserted at 100 and removed again, so the cursor has to return to 100. If the end
    // were cut instead, the Z would stay and the last letter would be lost.
    QTest::keyClicks(edit, QStringLiteral("Z"));
    QCOMPARE(edit->toPlainText(), letters(200));
    QCOMPARE(edit->textCursor().position(), 100);

    // Set by the program (template): the first 200 stay.
    auto record = OrderRecord::createComplete();
    record->sender->address = letters(150, QLatin1Char('A')) + letters(150);
    panel->loadTemplate(record.get());
    // The expected text is the 150 capitals followed by the first 50 small letters.
    QCOMPARE(edit->toPlainText(), (letters(150, QLatin1Char('A')) + letters(150)).left(200));

    // "_" typed into the overseas address goes at once; the Hmt address keeps it.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("a_b c_"));
    QCOMPARE(edit->toPlainText(),
             kind == Overseas ? QStringLiteral("ab c") : QStringLiteral("a_b c_"));
    // Removing a character must not send the cursor elsewhere. The d typed next would show it,
    // since it would land at the cursor and not at the end of the text.
    QCOMPARE(edit->textCursor().position(), edit->toPlainText().size());
    QTest::keyClicks(edit, QStringLiteral("d"));
    QVERIFY(edit->toPlainText().endsWith(QLatin1Char('d')));
}

void TestSenderPanels::mainlandKeepsLongAddresses()
{
    // The limit of 200 belongs to the other two panels. Here 20 typed and 280 inserted characters
    // all stay, and so does the underscore.
    sender_widget panel;
    QTest::keyClicks(panel.addressEdit, letters(20));
    panel.addressEdit->insertPlainText(letters(280));
    QCOMPARE(panel.addressEdit->toPlainText().size(), 300);
    QTest::keyClicks(panel.addressEdit, QStringLiteral("a_b"));
    QVERIFY(panel.addressEdit->toPlainText().endsWith(QStringLiteral("a_b")));
}

void TestSenderPanels::typingRefusedCharacters_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // clang-format off
    for (int kind : {int(Mainland), int(Hmt), int(Overseas)}) {
        const char *k = kind == Mainland ? "mainland" : kind == Hmt ? "Hmt" : "overseas";
        QTest::addRow("%s phone refuses letters", k) << kind << "phoneEdit" << "+86 138-0000a/1" << "+86 138-0000/1";
        QTest::addRow("%s phone stops at 30", k)     << kind << "phoneEdit" << QString(35, '7') << QString(30, '7');
    }
    QTest::newRow("overseas name refuses _")       << int(Overseas) << "nameEdit"     << "Jo_hn D_"      << "John D";
    QTest::newRow("overseas company refuses _")    << int(Overseas) << "companyEdit"  << "A_cme"         << "Acme";
    QTest::newRow("Hmt name keeps _")              << int(Hmt)      << "nameEdit"     << "Jo_hn"         << "Jo_hn";
    QTest::newRow("name stops at 50")              << int(Hmt)      << "nameEdit"     << letters(60)     << letters(50);
    // The hyphen counts towards the limit: five digits, the hyphen and four more digits make ten,
    // and the rest of the input is ignored.
    QTest::newRow("post code stops at 10")         << int(Overseas) << "postCodeEdit" << "12345-67890AB" << "12345-6789";
    QTest::newRow("post code refuses punctuation") << int(Overseas) << "postCodeEdit" << "SW1A 1AA!"     << "SW1A 1AA";
    // clang-format on
}

void TestSenderPanels::typingRefusedCharacters()
{
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    auto panel = makePanel(kind);
    // The field column holds object names, so a renamed widget gives a null pointer here and the
    // row fails at the next check.
    auto *edit = panel->findChild<CPromptLineEdit *>(field);
    QVERIFY(edit);
    // Typed key by key, so a refused character is dropped by itself and the ones after it still
    // arrive: "Jo_hn D_" ends up as "John D".
    QTest::keyClicks(edit->lineEdit(), typed);
    QCOMPARE(edit->lineEdit()->text(), shown);
}

void TestSenderPanels::countryItems()
{
    senderHmtWidget hmt;
    QStringList texts;
    // Text and code are joined into one string, so the comparison below covers the items, their
    // codes and their order together. Four of the eleven countries appear on the Hmt panel, in the
    // key order of the map.
    for (int i = 0; i < hmt.countryCombo->count(); ++i)
        texts << hmt.countryCombo->itemText(i) + QLatin1Char('=')
                     + hmt.countryCombo->itemData(i).toString();
    QCOMPARE(texts, (QStringList{"中国=CN", "台湾=TW", "澳门=MO", "香港=HK"}));
    senderSeasWidget seas;
    QCOMPARE(seas.countryCombo->count(), gatewayCountries().size());
    QVERIFY(seas.countryCombo->isEditable());
    QVERIFY(seas.countryCombo->completer());

    // Changed before the next panel is built, which then shows its items as name(code).
    // currentCountry returns that displayed text and not the bare name.
    GlobalData::instance()->language = 2;
    senderSeasWidget english;
    QCOMPARE(english.countryCombo->itemText(0), QStringLiteral("中国(CN)"));
    QCOMPARE(english.countryCombo->itemData(0).toString(), QStringLiteral("CN"));
    QCOMPARE(english.currentCountry(), qMakePair(QStringLiteral("中国(CN)"), QStringLiteral("CN")));
}

void TestSenderPanels::pickedCountry_data()
{
    // clang-format off
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("englishCode"); // items "name(code)"
    QTest::newRow("name")                         << "日本"       << "JP" << "JP";
    // This name is also the tail of 赤道几内亚. A lookup that took whichever item contains the picked
    // text could answer GQ; the expected answer is GN.
    QTest::newRow("contained name does not grow") << "几内亚"     << "GN" << "GN";
    QTest::newRow("containing name")              << "赤道几内亚" << "GQ" << "GQ";
    QTest::newRow("code")                         << "GB"         << "GB" << "GB";
    // The picked text may be longer than the item: 美国纽约 contains 美国, so US is found. With English
    // items the name is 美国(US), which the picked text does not contain, so nothing is found.
    QTest::newRow("text holding a name")          << "美国纽约"   << "US" << "";
    // An empty text selects the first item, whereas an unknown text selects none. Callers have to
    // keep the two cases apart.
    QTest::newRow("empty gives the first")        << ""           << "CN" << "CN";
    QTest::newRow("unknown")                      << "火星"       << ""   << "";
    // clang-format on
}

void TestSenderPanels::pickedCountry()
{
    QFETCH(QString, picked);
    QFETCH(QString, code);
    QFETCH(QString, englishCode);
    const auto items = SenderRules::countryItems(gatewayCountries(), false, false);
    const int index = SenderRules::pickedCountryIndex(items, picked);
    // A negative index means that nothing matched; it is turned into an empty code so it can stand
    // in the table.
    QCOMPARE(index >= 0 ? items.at(index).code : QString(), code);
    const auto english = SenderRules::countryItems(gatewayCountries(), false, true);
    const int englishIndex = SenderRules::pickedCountryIndex(english, picked);
    QCOMPARE(englishIndex >= 0 ? english.at(englishIndex).code : QString(), englishCode);
}

void TestSenderPanels::taxFieldFollowsTheCountry_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("Hmt") << int(Hmt);
    QTest::newRow("overseas") << int(Overseas);
}

void TestSenderPanels::taxFieldFollowsTheCountry()
{
    QFETCH(int, kind);
    // With the first item Taiwan the tax field is open from the start.
    GlobalData::instance()->countries = {{"台湾", "TW"}, {"香港", "HK"}, {"美国", "US"}};
    auto panel = makePanel(kind);
    QCOMPARE(panel->currentCountry().second, QStringLiteral("TW"));
    QVERIFY(panel->taxNumberEdit->isEnabled());
    QVERIFY(!panel->taxNumberEdit->starLabel()->text().isEmpty());
    // The cast holds because the table has Hmt and Overseas rows alone. The mainland panel must
    // not be added to it: it has no country to follow.
    auto *countryPanel = static_cast<SenderCountryPanel *>(panel.get());
    QSignalSpy changed(countryPanel, &SenderCountryPanel::cotactCountryChanged);
    QStringList order;
    connect(countryPanel, &SenderCountryPanel::cotactCountryChanged, countryPanel,
            [&] { order << (panel->taxNumberEdit->isEnabled() ? "enabled" : "disabled"); });

    panel->taxNumberEdit->setText(QStringLiteral("A123456"));
    selectCode(panel.get(), QStringLiteral("HK"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(order, QStringList{"enabled"}); // listeners hear of it before the panel's handler
    QVERIFY(!panel->taxNumberEdit->isEnabled());
    QVERIFY(panel->taxNumberEdit->starLabel()->text().isEmpty());
    auto record = OrderRecord::createComplete();
    panel->saveOrder(record.get());
    // The typed number is still in the closed field but is not saved, so a record for HK carries
    // no tax number.
    QCOMPARE(record->sender->taxNo, QString());
    QCOMPARE(record->sender->country, QStringLiteral("HK"));

    selectCode(panel.get(), QStringLiteral("TW"));
    QVERIFY(panel->taxNumberEdit->isEnabled());
    panel->saveOrder(record.get());
    // Nothing was typed again: the number survived the time the field was closed and is saved once
    // TW is back.
    QCOMPARE(record->sender->taxNo, QStringLiteral("A123456"));

    // With the first item another country it starts closed.
    GlobalData::instance()->countries = gatewayCountries();
    auto other = makePanel(kind);
    QCOMPARE(other->currentCountry().second, QStringLiteral("CN"));
    QVERIFY(!other->taxNumberEdit->isEnabled());
    // The panel is not shown in this test, so isVisible would be false whatever the icon's own
    // state. isHidden tells whether the icon itself was hidden, and it is not, even though the
    // field is closed.
    QCOMPARE(other->taxNumberEdit->helpIcon()->isHidden(), false);
}

void TestSenderPanels::nameTip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tip");
    // clang-format off
    QTest::newRow("family name and 先生") << "王先生" << true;
    // A single character is enough for the tip: 先 and M raise it before a full title has been
    // entered. Case matters, so the lower-case "mr" below raises none.
    QTest::newRow("the single 先")        << "先"     << true;
    QTest::newRow("a first M")            << "M"      << true;
    QTest::newRow("Ms Lee")               << "Ms Lee" << true;
    QTest::newRow("阿 inside")            << "阿明"   << true;
    QTest::newRow("full name")            << "王小明" << false;
    QTest::newRow("lower-case mr")        << "mr"     << false;
    QTest::newRow("blank")                << " "      << false;
    // clang-format on
}

void TestSenderPanels::nameTip()
{
    QFETCH(QString, name);
    QFETCH(bool, tip);
    // abbreviationWord returns the word it found, or an empty string when the name is acceptable.
    // The rule is tested here by itself and then through the panels.
    QCOMPARE(!SenderRules::abbreviationWord(name).isEmpty(), tip);
    for (int kind : {int(Hmt), int(Overseas)}) {
        auto panel = makePanel(kind);
        panel->show();
        const QString shown = tipAfter([&] { panel->nameEdit->setText(name); });
        QCOMPARE(shown, tip ? kNameTip : QStringLiteral("-"));
        // Line edits return simplified text, so the single blank of the last row comes back as an
        // empty string.
        QCOMPARE(panel->nameEdit->text(), name.simplified()); // the tip blocks nothing
    }
    // Loaded from a record too.
    auto record = OrderRecord::createComplete();
    record->sender->contact = name;
    senderHmtWidget panel;
    panel.show();
    // loadOrder fills the name field by program, and the tip is expected there just as it is after
    // setText.
    QCOMPARE(tipAfter([&] { panel.loadOrder(record.get()); }),
             tip ? kNameTip : QStringLiteral("-"));
}

void TestSenderPanels::records_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("mainland") << int(Mainland);
    QTest::newRow("Hmt") << int(Hmt);
    QTest::newRow("overseas") << int(Overseas);
}

void TestSenderPanels::records()
{
    QFETCH(int, kind);
    auto source = OrderRecord::createComplete();
    // A reference into source, which therefore has to live until the last comparison with s.
    OrderAddressRecord &s = *source->sender;
    s.contact = QStringLiteral("陈大文");
    s.tel = QStringLiteral("886-2-1234");
    s.company = QStringLiteral("大文贸易有限公司");
    s.address = QStringLiteral("台北市信义路五段7号");
    s.countryText = QStringLiteral("台湾");
    s.country = QStringLiteral("TW");
    s.postCode = QStringLiteral("110");
    s.taxNo = QStringLiteral("12345678");
    s.mail = QStringLiteral("chan@example.com");
    source->service->remark = QStringLiteral("易碎");

    auto panel = makePanel(kind);
    panel->addressEdit->setPlainText(QStringLiteral("原来的地址不变"));
    // The two loaders differ in the address: loadOrder leaves the text in the editor as it is,
    // while loadTemplate replaces it.
    panel->loadOrder(source.get());
    QCOMPARE(panel->addressEdit->toPlainText(), QStringLiteral("原来的地址不变"));
    panel->loadTemplate(source.get());
    QCOMPARE(panel->addressEdit->toPlainText(), s.address);

    auto saved = OrderRecord::createComplete();
    // A marker for the country name. The mainland panel must leave it standing, while the other
    // two have to overwrite it with their own country.
    saved->sender->countryText = QStringLiteral("untouched");
    panel->saveOrder(saved.get());
    const OrderAddressRecord &o = *saved->sender;
    QCOMPARE(o.contact, s.contact);
    QCOMPARE(o.tel, s.tel);
    QCOMPARE(o.company, s.company);
    QCOMPARE(o.address, s.address);
    QCOMPARE(o.fullAddress, s.address);
    // The fields that differ between the panels, in the order used by the expected lists below:
    // country text, country code, post code, tax number, mail and remark.
    const QStringList fields = {o.countryText, o.country, o.postCode,
                                o.taxNo,       o.mail,    saved->service->remark};
    QStringList expected;
    switch (kind) {
    case Mainland:
        // The mainland panel writes none of the five address fields but is the one that carries
        // the remark from the loaded order to the saved one.
        expected = QStringList{"untouched", "", "", "", "", "易碎"};
        break;
    case Hmt:
        // The tax number gets through because the loaded country is TW, which opens the field.
        // Mail and remark are not saved by this panel.
        expected = QStringList{"台湾", "TW", "110", "12345678", "", ""};
        break;
    default:
        expected = QStringList{"台湾", "TW", "110", "12345678", "chan@example.com", ""};
        break;
    }
    QCOMPARE(fields, expected);
    // The texts of the line edits are simplified.
    panel->nameEdit->setText(QStringLiteral("  陈  大文 "));
    panel->saveOrder(saved.get());
    // Blanks at both ends are removed and a run of blanks inside becomes one.
    QCOMPARE(saved->sender->contact, QStringLiteral("陈 大文"));
}

void TestSenderPanels::loadTemplateAndOrderChooseTheCountry()
{
    senderSeasWidget panel;
    auto record = OrderRecord::createComplete();
    // Starts from an item other than the first, so the checks below can tell a cleared selection
    // from one that was kept or set back to the first item.
    selectCode(&panel, QStringLiteral("JP"));
    record->sender->countryText = QStringLiteral("火星");
    panel.loadTemplate(record.get());
    // No item with that name: the country shows as missing, not as the first.
    QCOMPARE(panel.countryCombo->currentIndex(), -1);
    QCOMPARE(panel.countryCombo->currentText(), QString());
    record->sender->countryText = QStringLiteral("赤道几内亚");
    panel.loadTemplate(record.get());
    QCOMPARE(panel.currentCountry().second, QStringLiteral("GQ"));
    record->sender->country = QStringLiteral("XX");
    panel.loadOrder(record.get());
    // loadOrder leaves the selection alone when the code is unknown, whereas loadTemplate cleared
    // it when the name was unknown.
    QCOMPARE(panel.currentCountry().second, QStringLiteral("GQ")); // unknown code: kept
    record->sender->country = QStringLiteral("gn");
    panel.loadOrder(record.get());
    QCOMPARE(panel.currentCountry().second, QStringLiteral("GQ")); // codes are case-sensitive
    record->sender->country = QStringLiteral("GN");
    panel.loadOrder(record.get());
    // The country text in the record still says 赤道几内亚, yet GN is selected: loadOrder goes by the
    // code and loadTemplate by the name.
    QCOMPARE(panel.currentCountry(), qMakePair(QStringLiteral("几内亚"), QStringLiteral("GN")));
}

void TestSenderPanels::pickFillsThePanel_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("country"); // the address book's country text
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("expectedCode");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("expectedCompany");
    // clang-format off
    QTest::newRow("mainland")                << int(Mainland) << "中国"       << "王_小明" << "小明_公司"    << ""   << "王_小明" << "小明_公司";
    QTest::newRow("Hmt, Taiwan")             << int(Hmt)      << "台湾"       << "陈_大文" << "大文有限公司" << "TW" << "陈_大文" << "大文有限公司";
    QTest::newRow("Hmt, code")               << int(Hmt)      << "MO"         << "陈大文"  << ""             << "MO" << "陈大文"  << "";
    QTest::newRow("overseas strips _")       << int(Overseas) << "几内亚"     << "Jo_hn"   << "Ac_me Ltd"    << "GN" << "John"    << "Acme Ltd";
    QTest::newRow("overseas, longer name")   << int(Overseas) << "赤道几内亚" << "John"    << "Acme"         << "GQ" << "John"    << "Acme";
    // With no country in the address book entry the panel takes its first item, CN.
    QTest::newRow("overseas, empty country") << int(Overseas) << ""           << "John"    << "Acme"         << "CN" << "John"    << "Acme";
    // clang-format on
}

void TestSenderPanels::pickFillsThePanel()
{
    QFETCH(int, kind);
    QFETCH(QString, country);
    QFETCH(QString, name);
    QFETCH(QString, company);
    QFETCH(QString, expectedCode);
    QFETCH(QString, expectedName);
    QFETCH(QString, expectedCompany);
    // Three other entries go in first, so the one under test is the fourth and is found at row 3
    // of the picker.
    QVERIFY(m_f->addEntries(0, QStringLiteral("甲"), 3));
    sAddressInfo info;
    info.addresser_name = name;
    info.compant = company;
    info.mobile = QStringLiteral("+886 2 1234");
    info.address = QStringLiteral("台北市信义路五段7号 4F");
    info.country_name = country;
    info.post_code = QStringLiteral("110");
    info.email = QStringLiteral("pick@example.com");
    info.serial_code = QStringLiteral("87654321");
    QVERIFY(m_f->addEntry(0, info) > 0);

    auto panel = makePanel(kind);
    if (panel->remarkEdit)
        panel->remarkEdit->setText(QStringLiteral("留着"));
    panel->show();
    bool driven = false;
    // Queued before the click, because the click opens a modal picker and does not return until
    // that is closed. The lambda runs inside the picker's own event loop, while the local
    // variables it refers to are still alive.
    QTimer::singleShot(0, panel.get(), [&] {
        auto *picker = qobject_cast<SelectSender *>(QApplication::activeModalWidget());
        QVERIFY(picker);
        QVERIFY(picker->isModal());
        auto *view = picker->tableView();
        const QRect cell = view->visualRect(picker->model()->index(3, 1));
        // visualRect is given in viewport coordinates, so the clicks go to the viewport and not to
        // the table view. The single click comes first, as with a real mouse, and the double click
        // accepts the row.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        // A failed QVERIFY inside the lambda returns from the lambda alone. This flag, set on its
        // last line, lets the test see that all the steps were carried out.
        driven = true;
    });
    QTest::mouseClick(panel->pickButton, Qt::LeftButton);
    QVERIFY(driven);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(panel->nameEdit->text(), expectedName);
    QCOMPARE(panel->companyEdit->text(), expectedCompany);
    QCOMPARE(panel->phoneEdit->text(), info.mobile);
    QCOMPARE(panel->addressEdit->toPlainText(), info.address);
    if (kind == Mainland) {
        // The remark is not part of an address book entry, so a pick has to leave it alone. The
        // checks after the return concern fields of the other two panels.
        QCOMPARE(panel->remarkEdit->text(), QStringLiteral("留着"));
        return;
    }
    QCOMPARE(panel->currentCountry().second, expectedCode);
    QCOMPARE(panel->postCodeEdit->text(), info.post_code);
    QCOMPARE(panel->taxNumberEdit->text(), info.serial_code);
    // The tax number from the entry is filled in whatever the country, but the field is open for
    // TW alone. For GN the number stands in a closed field.
    QCOMPARE(panel->taxNumberEdit->isEnabled(), expectedCode == QLatin1String("TW"));
    if (kind == Overseas)
        QCOMPARE(panel->emailEdit->text(), info.email);
}

void TestSenderPanels::cancelledPickChangesNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("mainland") << int(Mainland);
    QTest::newRow("Hmt") << int(Hmt);
    QTest::newRow("overseas") << int(Overseas);
}

void TestSenderPanels::cancelledPickChangesNothing()
{
    QFETCH(int, kind);
    QVERIFY(m_f->addEntries(0, QStringLiteral("甲"), 3));
    auto panel = makePanel(kind);
    panel->nameEdit->setText(QStringLiteral("原名"));
    panel->addressEdit->setPlainText(QStringLiteral("原来的地址不变"));
    // Cancelled after choosing a row, then accepted with no row at all.
    for (const bool choose : {true, false}) {
        // Capturing choose by reference works because the click below does not return before the
        // picker closes, which is within the same pass of the loop.
        QTimer::singleShot(0, panel.get(), [&] {
            auto *picker = qobject_cast<SelectSender *>(QApplication::activeModalWidget());
            QVERIFY(picker);
            if (choose) {
                picker->tableView()->setCurrentIndex(picker->model()->index(1, 0));
                QTest::mouseClick(picker->backButton(), Qt::LeftButton);
            } else {
                // An invalid index clears the current row. Calling accept directly then closes the
                // picker as accepted with nothing chosen, and the panel must not fill its fields
                // from an empty entry.
                picker->tableView()->setCurrentIndex(QModelIndex());
                picker->accept();
            }
        });
        QTest::mouseClick(panel->pickButton, Qt::LeftButton);
        QCOMPARE(panel->nameEdit->text(), QStringLiteral("原名"));
        QCOMPARE(panel->addressEdit->toPlainText(), QStringLiteral("原来的地址不变"));
    }
}

// The class is declared with Q_OBJECT in a source file, so the moc output has to be included here,
// after the class definition it refers to.
NQP_TEST_MAIN(TestSenderPanels)
#include "tst_senderpanels.moc"
