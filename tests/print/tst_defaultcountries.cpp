// The sender and receiver countries of the default settings on the Hmt and
// international tabs: what the dialog sends to the sandbox gateway and writes
// into the user's file is the plain country name whatever the language, and
// a dialog in either language reads back a default saved in the other one,
// or in the English item text "name(code)" that earlier versions saved.
#include "support/OrderFormFixture.h"

#include "common/GlobalData.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "orderform/CDefaultSettingsWidget.h"
#include "widgets/receiver/ReceiverAbstractWidget.h"
#include "widgets/sender/SenderAbstractWidget.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>

namespace {

// The gateway files requests under their path, and this one lets a test pick out the body of the
// last save.
const QString kSave = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f70");
// This name serves twice: as template_name in order_default_settings and as the key under
// "templates" in the gateway's state. Both lookups miss if it differs from the user the dialog
// works for.
const QString kUser = QStringLiteral("formtester");
// These values are compared with the int kind that the signals of HttpCommObject carry, so they
// have to equal the numbers the dialog gives its own requests.
enum Kind { Load = 1, Save = 2 };

// The outcomes of the dialog's requests per kind.
struct Outcomes
{
    // A reply and a failure are counted alike, so a request that fails ends the wait at once
    // instead of running into the time limit. The lambdas capture this object, therefore the tests
    // declare it after the dialog and it is destroyed first. It must be connected before the event
    // loop delivers the reply to the load, which no test starts itself.
    explicit Outcomes(CDefaultSettingsWidget &dlg)
    {
        QObject::connect(dlg.requestObject(), &HttpCommObject::replyReceived, &dlg,
                         [this](int kind, const QByteArray &) { ++counts[kind]; });
        QObject::connect(dlg.requestObject(), &HttpCommObject::requestFailed, &dlg,
                         [this](int kind, const QString &) { ++counts[kind]; });
    }
    // Polls for at most ten seconds, and qWait runs the event loop so that replies can arrive.
    // Counts are never reset: a kind that has already finished returns true immediately, and a
    // second request of the same kind would not be waited for.
    bool wait(int kind)
    {
        QElapsedTimer t;
        t.start();
        while (counts.value(kind) < 1 && t.elapsed() < 10000)
            QTest::qWait(10);
        return counts.value(kind) >= 1;
    }
    QHash<int, int> counts;
};

// The language sits in a singleton that outlives the dialog and the fixture. The tests set it
// before they construct a dialog.
void setLanguage(bool english)
{
    GlobalData::instance()->language =
        english ? GlobalData::Language_English : GlobalData::Language_SimplifiedChinese;
}

// Chooses the item of the code the way a person does: from the list.
bool choose(QComboBox *combo, const QString &code)
{
    // Searching by the stored code, such as "HK", works whatever text the language shows. A
    // missing code gives -1, which is reported as false instead of clearing the selection through
    // setCurrentIndex(-1).
    const int index = combo->findData(code);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

// The panel must contain a combo box with the object name countryCombo. findChild returns null
// otherwise, and choose uses the pointer directly.
QComboBox *senderCombo(CDefaultSettingsWidget &dlg, int tab)
{
    return dlg.senderPanel(tab)->findChild<QComboBox *>(QStringLiteral("countryCombo"));
}

QComboBox *receiverCombo(CDefaultSettingsWidget &dlg, int tab)
{
    return dlg.receiverPanel(tab)->findChild<QComboBox *>(QStringLiteral("countryCombo"));
}

// Tab 1 gives the Hmt keys and any other number the international ones, so tab 2 with
// "senderCountry" becomes "Overseas_senderCountry".
QString prefix(int tab)
{
    return tab == 1 ? QStringLiteral("Hmt_") : QStringLiteral("Overseas_");
}

} // namespace

// Each data row gets a new fixture and new dialogs, so only the GlobalData singleton carries over
// from one row to the next; init and cleanup put back the parts of it that matter here.
class DefaultCountriesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<OrderFormFixture> fx;

    // Returns a reference, so assigning through it changes what the gateway itself holds. It is
    // valid only while the current fixture lives.
    QJsonObject &area() { return fx->gateway().state(QStringLiteral("defaulttemplate")); }

private slots:
    void init()
    {
        fx.reset(new OrderFormFixture);
        QVERIFY(fx->isValid());
        GlobalData::instance()->setFeature(5, true);
        // A monthly card the gateway knows, for the payment methods that use one.
        QVERIFY(fx->addCard(QStringLiteral("7551234567"), true, true));
        // The first of each pair is the plain name the tests expect to be sent and stored, the
        // second the code that choose looks up and currentCountry().second returns. Every code
        // used in the rows below has to be in this list.
        GlobalData::instance()->countries = {{QStringLiteral("中国内地"), QStringLiteral("CN")},
                                             {QStringLiteral("中国香港"), QStringLiteral("HK")},
                                             {QStringLiteral("中国澳门"), QStringLiteral("MO")},
                                             {QStringLiteral("中国台湾"), QStringLiteral("TW")},
                                             {QStringLiteral("日本"), QStringLiteral("JP")},
                                             {QStringLiteral("美国"), QStringLiteral("US")}};
    }

    void cleanup()
    {
        // Runs after a failed row too, so a row that stopped in English does not leave that
        // language to the next one. The dialogs using the fixture's database are locals of the
        // test functions and are already gone.
        fx.reset();
        setLanguage(false);
    }

    void savedInOneLanguageReadInTheOther_data()
    {
        QTest::addColumn<bool>("saveEnglish");
        QTest::addColumn<bool>("loadEnglish");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("sender"); // codes
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QString>("senderName"); // what is sent and stored
        QTest::addColumn<QString>("receiverName");

        // Sender and receiver differ in every row, so exchanging the two sides would show. The
        // expected names stay Chinese even when both languages are English.
        QTest::newRow("English to Chinese, Hmt") << true << false << 1 << "HK"
                                                 << "MO" << "中国香港" << "中国澳门";
        QTest::newRow("Chinese to English, Hmt") << false << true << 1 << "MO"
                                                 << "CN" << "中国澳门" << "中国内地";
        QTest::newRow("English to Chinese, international")
            << true << false << 2 << "JP" << "US" << "日本" << "美国";
        QTest::newRow("Chinese to English, international")
            << false << true << 2 << "US" << "JP" << "美国" << "日本";
        QTest::newRow("English to English, international")
            << true << true << 2 << "JP" << "MO" << "日本" << "中国澳门";
    }

    void savedInOneLanguageReadInTheOther()
    {
        QFETCH(bool, saveEnglish);
        QFETCH(bool, loadEnglish);
        QFETCH(int, tab);
        QFETCH(QString, sender);
        QFETCH(QString, receiver);
        QFETCH(QString, senderName);
        QFETCH(QString, receiverName);

        setLanguage(saveEnglish);
        {
            // The inner block destroys this dialog before the second one is built, so the second
            // can learn the countries only from what was saved.
            CDefaultSettingsWidget dlg(nullptr, fx->database());
            Outcomes outcomes(dlg);
            // The load has to finish before anything is chosen, since a late reply could fill the
            // panels again over the choices.
            QVERIFY(outcomes.wait(Load));
            QVERIFY(choose(senderCombo(dlg, tab), sender));
            QVERIFY(choose(receiverCombo(dlg, tab), receiver));
            QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
            QVERIFY(outcomes.wait(Save));
            // The wait above also ends on a failed save, so it is the accepted result that shows
            // the save went through.
            QCOMPARE(dlg.result(), int(QDialog::Accepted));

            const QJsonObject sent = QJsonDocument::fromJson(fx->gateway().lastRequest(kSave).body)
                                         .object()
                                         .value(QStringLiteral("template"))
                                         .toObject();
            QCOMPARE(sent.value(prefix(tab) + "senderCountry").toString(), senderName);
            QCOMPARE(sent.value(prefix(tab) + "receiverCountry").toString(), receiverName);
            const DatabaseOperator::Rows rows = fx->database()->query(
                QStringLiteral("select template_data from order_default_settings where "
                               "template_name = ?"),
                {kUser}, false);
            // QCOMPARE leaves the function on a mismatch, which keeps rows.first() from being
            // called on an empty result.
            QCOMPARE(rows.size(), 1);
            const QJsonObject stored = QJsonDocument::fromJson(rows.first().at(0).toByteArray()).object();
            QCOMPARE(stored.value(prefix(tab) + "senderCountry").toString(), senderName);
            QCOMPARE(stored.value(prefix(tab) + "receiverCountry").toString(), receiverName);
        }

        setLanguage(loadEnglish);
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        Outcomes outcomes(dlg);
        QVERIFY(outcomes.wait(Load));
        // The code is compared and not the name, because it is the same in both languages.
        QCOMPARE(dlg.senderPanel(tab)->currentCountry().second, sender);
        QCOMPARE(dlg.receiverPanel(tab)->currentCountry().second, receiver);
        QVERIFY(fx->shownBoxes().isEmpty());
    }

    void earlierEnglishFormReadBack_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("read in Chinese") << false;
        QTest::newRow("read in English") << true;
    }

    // A default an earlier version saved under English, with the codes in
    // the names, chooses the same countries in either language.
    void earlierEnglishFormReadBack()
    {
        QFETCH(bool, english);
        const QJsonObject tpl{{"Hmt_senderCountry", "中国澳门(MO)"},
                              {"Hmt_receiverCountry", "中国内地(CN)"},
                              {"Overseas_senderCountry", "日本(JP)"},
                              {"Overseas_receiverCountry", "美国(US)"}};
        // Replaces all templates in the gateway with this one, and has to happen before the dialog
        // is built and loads them.
        area()["templates"] = QJsonObject{{kUser, tpl}};
        setLanguage(english);
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        Outcomes outcomes(dlg);
        QVERIFY(outcomes.wait(Load));
        QCOMPARE(dlg.senderPanel(1)->currentCountry().second, QStringLiteral("MO"));
        QCOMPARE(dlg.receiverPanel(1)->currentCountry().second, QStringLiteral("CN"));
        QCOMPARE(dlg.senderPanel(2)->currentCountry().second, QStringLiteral("JP"));
        QCOMPARE(dlg.receiverPanel(2)->currentCountry().second, QStringLiteral("US"));
        // What the dialog holds now is the plain name.
        const QJsonObject now = dlg.currentTemplate();
        // Nothing was chosen in this test, so reading alone turned "中国澳门(MO)" into "中国澳门". The two
        // checks cover one sender and one receiver, one on each tab.
        QCOMPARE(now.value("Hmt_senderCountry").toString(), QStringLiteral("中国澳门"));
        QCOMPARE(now.value("Overseas_receiverCountry").toString(), QStringLiteral("美国"));
    }
};

// The Q_OBJECT class is defined in this source file, so its generated moc code has to be included
// here, after the class.
QTEST_MAIN(DefaultCountriesTest)
#include "tst_defaultcountries.moc"
