// The dialog "新增月结卡号": checks on "确定", input rules, registration types
// and the values it hands to the card page.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "platform/DialogAnswers.h"
#include "settings/cards/MonthlyCardDialog.h"

namespace {

// Joins the title and text of a shown box with "|", so one comparison covers both: a box titled 提示
// with the text 联系人为空 becomes "提示|联系人为空". An empty list means that no box came up.
QStringList boxes()
{
    QStringList lines;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        lines << box.title + QLatin1Char('|') + box.text;
    return lines;
}

// Sends the text as single key events, because QLineEdit::setText() does not consult a validator
// and would bypass the typing rules under test. The loop runs over UTF-16 units, so a character
// outside the basic plane would arrive as two events.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    for (const QChar c : text) {
        // This keyClick() overload takes a char, so it can carry ASCII only. Other characters go
        // as an event with an unknown key whose text holds the character.
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// Qt Test runs init() and cleanup() around each data row too, so a row starts with a new, empty
// dialog and no row depends on another.
class CardDialogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestAppDir> m_dir;
    // Declared after m_dir, so that it is also destroyed before it when the test object itself
    // goes away.
    std::unique_ptr<MonthlyCardDialog> m_dialog;

    // Ends the program on a misspelt name, so callers may dereference the result unchecked.
    // QVERIFY cannot be used here: it expands to a plain "return;", which does not compile in a
    // function returning a pointer.
    CLineEdit *edit(const char *name)
    {
        auto *e = m_dialog->findChild<CLineEdit *>(QLatin1String(name));
        if (!e)
            qFatal("no field %s", name);
        return e;
    }

private slots:
    void init()
    {
        // The global data and the recorded boxes outlive a single test, so both are reset before
        // the dialog is built.
        GlobalData::instance()->resetForTest();
        DialogAnswers::clear();
        m_dir.reset(new TestAppDir);
        m_dialog.reset(new MonthlyCardDialog);
        m_dialog->show();
        QApplication::setActiveWindow(m_dialog.get());
        // hasFocus() is true only in the active window. Without this wait the focus checks below
        // would depend on timing.
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    }

    void cleanup()
    {
        // The dialog goes before the directory it was created in, the reverse of init().
        m_dialog.reset();
        m_dir.reset();
        DialogAnswers::clear();
    }

    void checksOnOk_data()
    {
        QTest::addColumn<QStringList>("fields"); // company, address, card, contact, phone, registration
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");    // "" when no box
        QTest::addColumn<QString>("focused");    // "" when committed
        QTest::addColumn<QString>("cardAfter");

        const QStringList full{"深圳测试贸易有限公司", "南山区科技园路1号", "7551234567", "张三",
                               "0755-1234 567", "91440300MA5"};
        // Copies the complete set and replaces one value, so that a row fails for one reason. For
        // example, with(2, "755123456") differs from "full" in the card alone.
        auto with = [&](int index, const QString &value) {
            QStringList f = full;
            f[index] = value;
            return f;
        };
        // With six empty fields the focus lands on the company name and no box appears, so the
        // company is checked before the card, whose refusal would show a box.
        QTest::newRow("everything empty") << QStringList{"", "", "", "", "", ""} << 1 << QString()
                                          << "companyNameEdit" << QString();
        QTest::newRow("no address") << with(1, "") << 1 << QString() << "companyAddressEdit"
                                    << "7551234567";
        // A card of the wrong length is erased as well as refused, hence the empty "cardAfter".
        // Refusals over other fields leave the card in place.
        QTest::newRow("card of 9 digits") << with(2, "755123456") << 1 << "提示|卡号必须为10位数"
                                          << "cardNumberEdit" << QString();
        QTest::newRow("no card") << with(2, "") << 1 << "提示|卡号必须为10位数" << "cardNumberEdit"
                                 << QString();
        QTest::newRow("no contact") << with(3, "") << 1 << "提示|联系人为空" << "contactEdit"
                                    << "7551234567";
        QTest::newRow("no tax number") << with(5, "") << 1 << "提示|\"税务登记号\"为空"
                                       << "registrationEdit" << "7551234567";
        // The box names the number that belongs to the chosen type: type 1 asks for the tax
        // number, type 4 for the identity card.
        QTest::newRow("no identity card number") << with(5, "") << 4 << "提示|\"个人身份证\"为空"
                                                 << "registrationEdit" << "7551234567";
        QTest::newRow("empty phone commits") << with(4, "") << 2 << QString() << QString()
                                             << "7551234567";
        QTest::newRow("all filled") << full << 3 << QString() << QString() << "7551234567";
    }

    void checksOnOk()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        QFETCH(QString, cardAfter);

        // Same order as the "fields" column and as the index given to with() in the data function.
        const char *names[] = {"companyNameEdit", "companyAddressEdit", "cardNumberEdit",
                               "contactEdit",     "contactPhoneEdit",   "registrationEdit"};
        for (int i = 0; i < 6; ++i)
            edit(names[i])->setText(fields.at(i));
        QTest::mouseClick(m_dialog->findChild<QRadioButton *>(QStringLiteral("typeRadio%1").arg(type)),
                          Qt::LeftButton);
        QCOMPARE(m_dialog->registrationType(), type);

        QSignalSpy commits(m_dialog.get(), &MonthlyCardDialog::signalCommit);
        // An answer is queued only where a box is expected. It must be there before the click,
        // since the box appears while the click is handled.
        if (!message.isEmpty())
            DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(m_dialog->findChild<QPushButton *>(QStringLiteral("okButton")),
                          Qt::LeftButton);

        QCOMPARE(boxes(), message.isEmpty() ? QStringList() : QStringList{message});
        // An empty "focused" doubles as the mark for an accepted row: exactly one commit,
        // otherwise none.
        QCOMPARE(commits.count(), focused.isEmpty() ? 1 : 0);
        QVERIFY(m_dialog->isVisible()); // the page closes it, never the check
        QCOMPARE(edit("cardNumberEdit")->text(), cardAfter);
        if (!focused.isEmpty()) {
            CLineEdit *field = edit(qPrintable(focused));
            QVERIFY(field->hasFocus());
            QCOMPARE(field->styleSheet(), QStringLiteral(":focus{border:2px solid #e30920}"));
        }
    }

    // The fields are still empty, so the focus moving from the phone to the company name shows
    // that Return started the same checks as "确定".
    void enterKeyRunsTheChecks()
    {
        QSignalSpy commits(m_dialog.get(), &MonthlyCardDialog::signalCommit);
        QTest::keyClick(edit("contactPhoneEdit"), Qt::Key_Return);
        QCOMPARE(commits.count(), 0);
        QVERIFY(edit("companyNameEdit")->hasFocus());
        QVERIFY(m_dialog->isVisible());
    }

    // The order differs from that of the entry fields: card, company, address, registration
    // number, type, contact, phone. The blanks around the company name and the leading zero of the
    // card must survive.
    void valuesInSendingOrder()
    {
        edit("companyNameEdit")->setText(" 公司 ");
        edit("companyAddressEdit")->setText("地址");
        edit("cardNumberEdit")->setText("0123456789");
        edit("contactEdit")->setText("李四");
        edit("contactPhoneEdit")->setText("+86 138");
        edit("registrationEdit")->setText("ID-42");
        QTest::mouseClick(m_dialog->findChild<QRadioButton *>("typeRadio2"), Qt::LeftButton);
        const QList<QVariant> values = m_dialog->values();
        QStringList texts;
        for (const QVariant &v : values)
            texts << v.toString();
        // The inner parentheses keep the preprocessor from splitting the braced list at its
        // commas.
        QCOMPARE(texts, (QStringList{"0123456789", " 公司 ", "地址", "ID-42", "2", "李四", "+86 138"}));
    }

    void typingRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Refused keys are skipped without ending the input: of "75a5b1" the letters drop out and
        // 7551 remains.
        QTest::newRow("card: letters refused") << "cardNumberEdit" << "75a5b1" << "7551";
        // Twelve digits are typed; the last two have no effect.
        QTest::newRow("card: at most 10") << "cardNumberEdit" << "755123456789" << "7551234567";
        QTest::newRow("registration: no Chinese") << "registrationEdit" << "AB中1-x" << "AB1-x";
        QTest::newRow("phone: signs, blanks, digits") << "contactPhoneEdit" << "+86 a-1b" << "+86 -1";
        QTest::newRow("company: Chinese allowed") << "companyNameEdit" << "凌途A" << "凌途A";
    }

    void typingRules()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        typeInto(edit(qPrintable(field)), typed);
        QCOMPARE(edit(qPrintable(field))->text(), shown);
    }

    // The dialog starts with the tax number. Another type changes the label and the placeholder
    // but must not erase what was typed.
    void switchingTypeKeepsTheNumber()
    {
        auto *label = m_dialog->findChild<QLabel *>("registrationLabel");
        QCOMPARE(label->text(), QStringLiteral("税务登记号"));
        QCOMPARE(edit("registrationEdit")->placeholderText(), QStringLiteral("请输入税务登记号"));
        edit("registrationEdit")->setText("X123");
        QTest::mouseClick(m_dialog->findChild<QRadioButton *>("typeRadio3"), Qt::LeftButton);
        QCOMPARE(label->text(), QStringLiteral("组织机构代码"));
        QCOMPARE(edit("registrationEdit")->placeholderText(), QStringLiteral("请输入组织机构代码"));
        QCOMPARE(edit("registrationEdit")->text(), QStringLiteral("X123"));
        // Index 4 is the type, as listed in valuesInSendingOrder().
        QCOMPARE(m_dialog->values().at(4).toString(), QStringLiteral("3"));
    }

    void cancelOnlyHides()
    {
        // A QPointer turns null when its object is destroyed, which tells a hidden dialog from a
        // deleted one.
        QPointer<MonthlyCardDialog> alive(m_dialog.get());
        QTest::mouseClick(m_dialog->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        QVERIFY(!m_dialog->isVisible());
        QCoreApplication::processEvents();
        QVERIFY(alive);
    }
};

NQP_TEST_MAIN(CardDialogTest)
#include "tst_carddialog.moc"
