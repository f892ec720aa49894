/*
 * Checks that texts shown to a user come out in English while codes and typed text stay untouched.
 * Before each data row a small in-memory translator is filled and installed, and afterwards it is
 * removed, so the widgets code finds its English texts through Qt's normal lookup. The `_data`
 * slots supply rows to the slots of the same name, which call the sender and receiver rules and
 * compare whole messages. The last test reads a combo box built under the same translator.
 */
#include "TestSupport.h"

#include "widgets/receiver/ReceiverLayout.h"
#include "widgets/receiver/ReceiverRules.h"
#include "widgets/sender/SenderRules.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QTranslator>
#include <QWidget>

#include <memory>

namespace {

// A translator holding a few English texts, keyed by context and source, as
// the English catalogue holds them.
class EnglishTexts : public QTranslator
{
public:
    // The separator keeps context and source apart in the joined key: without it "AB" with "C" and
    // "A" with "BC" would be the same entry.
    void add(const char *context, const QString &source, const QString &english)
    {
        m_texts.insert(QString::fromLatin1(context) + QLatin1Char('\x1f') + source, english);
    }

    // Qt's installTranslator() returns false for an empty translator, and the base class would
    // report one here because no catalogue file is loaded.
    bool isEmpty() const override { return m_texts.isEmpty(); }

    // An unknown text yields a null string, on which Qt falls back to the source text.
    // Disambiguation and plural number are ignored.
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        return m_texts.value(QString::fromLatin1(context) + QLatin1Char('\x1f')
                             + QString::fromUtf8(source));
    }

private:
    QHash<QString, QString> m_texts;
};

} // namespace

// The sender and receiver checks word their messages in the interface's
// language, while what is stored or sent (id types) stays the same.
class TestWidgetsTranslation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void senderVerdictsInEnglish_data();
    void senderVerdictsInEnglish();
    void receiverDuplicateKeepsTypedText_data();
    void receiverDuplicateKeepsTypedText();
    void idTypeComboKeepsCodes();

private:
    // The application keeps only a raw pointer to it, so it has to live as long as it is
    // installed.
    std::unique_ptr<EnglishTexts> m_english;
};

// Qt Test runs this before each data row. The texts go in before the installation, and each source
// must equal the looked-up text exactly, line break included, or the Chinese stays.
void TestWidgetsTranslation::init()
{
    m_english = std::make_unique<EnglishTexts>();
    m_english->add("SenderRules", QStringLiteral("寄件人姓名不能小于2个字符！"),
                   QStringLiteral("Sender name needs at least 2 characters!"));
    m_english->add("SenderRules", QStringLiteral("暂不支持P.O.BOX地址"),
                   QStringLiteral("P.O. Box addresses are not supported"));
    m_english->add("ReceiverRules", QStringLiteral("%1 %2 %3\n收件人已添加！"),
                   QStringLiteral("%1 %2 %3\nConsignee already added!"));
    m_english->add("ReceiverLayout", QStringLiteral("身份证"), QStringLiteral("ID card"));
    m_english->add("ReceiverLayout", QStringLiteral("护照"), QStringLiteral("Passport"));
    QVERIFY(QCoreApplication::installTranslator(m_english.get()));
}

// Runs after a failed row too, so no translator carries over into the next one.
void TestWidgetsTranslation::cleanup()
{
    QCoreApplication::removeTranslator(m_english.get());
    m_english.reset();
}

// "J" is one character, one short of the two the message asks for.
void TestWidgetsTranslation::senderVerdictsInEnglish_data()
{
    QTest::addColumn<bool>("overseas");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("message");
    QTest::newRow("HMT name of one") << false << "J"
                                     << "香港九龙尖沙咀广东道33号" << 2
                                     << "Sender name needs at least 2 characters!";
    QTest::newRow("overseas P.O. box") << true << "John Doe"
                                       << "P.O.BOX 1200, Springfield" << 12
                                       << "P.O. Box addresses are not supported";
}

void TestWidgetsTranslation::senderVerdictsInEnglish()
{
    QFETCH(bool, overseas);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(int, rule);
    QFETCH(QString, message);

    // Both rows share phone, post code and company; country text and code follow the overseas
    // flag, as does the check that is called.
    SenderInput input;
    input.name = name;
    input.phone = QStringLiteral("85212345678");
    input.address = address;
    input.countryText = overseas ? QStringLiteral("United States") : QStringLiteral("中国香港");
    input.countryCode = overseas ? QStringLiteral("US") : QStringLiteral("HK");
    input.postCode = QStringLiteral("10001");
    input.company = QStringLiteral("Acme Trading Ltd");
    const QStringList known{QStringLiteral("US"), QStringLiteral("HK")};
    const SenderVerdict verdict = overseas ? SenderRules::checkOverseas(input, known)
                                           : SenderRules::checkHmt(input, known);
    QVERIFY(!verdict.ok);
    QCOMPARE(verdict.rule, rule);
    QCOMPARE(verdict.message, message);
}

// The first row has blanks around the name and a line break after the address; the expected
// message has neither, so both are trimmed before they are filled in.
void TestWidgetsTranslation::receiverDuplicateKeepsTypedText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    QTest::newRow("Hong Kong address")
        << " 陈大文 " << "85212345678" << "香港九龙尖沙咀广东道33号\n"
        << "陈大文 85212345678 香港九龙尖沙咀广东道33号\nConsignee already added!";
    // Text that looks like a placeholder is the clerk's text, not filled in.
    QTest::newRow("percent signs") << "Li %1" << "13812345678" << "Room %2, 5 Keyuan Rd, \"East\""
                                   << "Li %1 13812345678 Room %2, 5 Keyuan Rd, \"East\"\n"
                                      "Consignee already added!";
}

// Filling the template with one arg() call after another would fail the second row: once "Li %1"
// is in, the phone would replace its %1 and give "Li 13812345678".
void TestWidgetsTranslation::receiverDuplicateKeepsTypedText()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, address);
    QFETCH(QString, message);
    QCOMPARE(ReceiverRules::duplicateMessage(name, phone, address), message);
}

void TestWidgetsTranslation::idTypeComboKeepsCodes()
{
    QWidget parent;
    QComboBox *combo = ReceiverLayout::idTypeCombo(&parent, 120);
    // The visible text follows the translator, but the item data is the code that gets stored, so
    // it must read the same in any language.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("ID card"));
    QCOMPARE(combo->itemData(0).toString(), QStringLiteral("ID"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Passport"));
    QCOMPARE(combo->itemData(1).toString(), QStringLiteral("PASSPORT"));
}

NQP_TEST_MAIN(TestWidgetsTranslation)
#include "tst_widgetstranslation.moc"
