// The login screen's settings dialog driven offscreen: network (proxy),
// language and version pages, and the proxy applied at start-up.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>

#include "DiskBudget.h"
#include "EventLoopStall.h"
#include "OtherProgramLock.h"
#include "support/LoginFixture.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "database/DatabaseOperator.h"
#include "login/CommunicationWidget.h"
#include "login/ProxySettings.h"
#include "login/SysSettingsWidget.h"
#include "platform/DialogAnswers.h"

// Checks that the settings pages write the right record to the system database and that the
// application-wide proxy follows it. Most tests put a record in with store, drive
// SysSettingsWidget or a separate CommunicationWidget, and read the result back with stored, so
// they compare saved data and not widget state. Three data-driven tests make the save fail,
// through a full disk, a read-only connection and a foreign lock, and expect the reason in the
// message with the old record intact. The rest cover ProxySettings, which turns a record into a
// QNetworkProxy. The application proxy is global to the process, so tests that depend on its
// starting value set it first.
class SettingsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginFixture> m_fixture;

    // Reads through the database into a fresh record on each call, so a value that exists only in
    // a widget cannot satisfy a check.
    SysSettingsRecord stored()
    {
        SysSettingsRecord record;
        m_fixture->database()->loadSysSettings(record);
        return record;
    }

    // The type is the index of the choice button: "0" no proxy, "1" system proxy, "2" own proxy.
    // The server fields are filled for every type, which lets tests check that they survive while
    // another choice is active.
    void store(const QString &type, const QString &kind = "0", const QString &port = "8080")
    {
        SysSettingsRecord r;
        r.proxy_type = type;
        r.proxy_name = kind;
        r.server_name = "proxy.example.com";
        r.port_id = port;
        r.server_user_name = "pu";
        r.server_user_pwd = "pp";
        r.sys_language = "0";
        QVERIFY(m_fixture->database()->saveSysSettings(r));
    }

private slots:
    void init()
    {
        DiskBudget::install(); // before the fixture opens its files
        m_fixture.reset(new LoginFixture);
        QVERIFY(m_fixture->isValid());
        // The version page shows this value at the end of its text; versionPage expects "64"
        // there.
        GlobalData::instance()->setClientBits("64");
    }
    // Runs after each test and each data row, so the next init builds a fixture of its own.
    void cleanup() { m_fixture.reset(); }

    void languageIsSavedAndShownAgain()
    {
        store("0");
        {
            // The inner scope destroys this dialog before the record is checked, so the second
            // dialog below can only know the language from the database.
            SysSettingsWidget dialog(m_fixture->database());
            dialog.show();
            QTest::mouseClick(dialog.tab(1), Qt::LeftButton);
            QCOMPARE(dialog.pages()->currentWidget(), static_cast<QWidget *>(dialog.languagePage()));
            // The selected tab is recognised by its blue text colour and the other one by grey.
            QVERIFY(dialog.tab(1)->styleSheet().contains("#1c81db"));
            QVERIFY(dialog.tab(0)->styleSheet().contains("#767676"));
            // The index itself is what gets stored: 2 is saved as "2" and shown again as English.
            dialog.languagePage()->languageCombo()->setCurrentIndex(2);
            DialogAnswers::queueMessageBox(0);
            QTest::mouseClick(dialog.languagePage()->saveButton(), Qt::LeftButton);
            QCOMPARE(DialogAnswers::shownBoxes().first().text, QString("设置成功,请重新启动客户端！"));
            QVERIFY(!dialog.isVisible());
        }
        QCOMPARE(stored().sys_language, QString("2"));
        QCOMPARE(stored().proxy_type, QString("0")); // other settings unchanged
        SysSettingsWidget again(m_fixture->database());
        QCOMPARE(again.languagePage()->languageCombo()->currentText(), QString("English"));
    }

    // The width is fixed when the widget is built, from the interface language at that moment: 108
    // at first, and 160 once the language is 2. Each temporary widget lives until the end of its
    // statement, long enough to be measured.
    void languageComboWidthFollowsTheInterface()
    {
        QCOMPARE(LanguageWidget(m_fixture->database()).languageCombo()->width(), 108);
        GlobalData::instance()->language = 2;
        QCOMPARE(LanguageWidget(m_fixture->database()).languageCombo()->width(), 160);
    }

    void versionPage()
    {
        SysSettingsWidget dialog(m_fixture->database());
        QCOMPARE(dialog.versionPage()->versionLabel()->text(), QString("V2.5.SP6  程序版本: 64"));
    }

    void ownSocksProxyIsStoredAndApplied()
    {
        store("0");
        SysSettingsWidget dialog(m_fixture->database());
        dialog.show();
        CommunicationWidget *page = dialog.networkPage();
        // With choice 0 the server fields are disabled, though they already hold the stored
        // values, as the check after the click shows.
        QVERIFY(!page->serverEdit()->isEnabled());
        QTest::mouseClick(page->choiceButton(2), Qt::LeftButton);
        QVERIFY(page->choiceButton(2)->isChecked());
        QVERIFY(!page->choiceButton(0)->isChecked());
        QVERIFY(page->serverEdit()->isEnabled());
        QCOMPARE(page->serverEdit()->text(), QString("proxy.example.com")); // stored fields shown
        // keyClicks types into whatever text is there, so without clearing, the new host would be
        // mixed with proxy.example.com.
        for (QLineEdit *edit : {page->serverEdit(), page->portEdit(), page->userEdit(), page->passwordEdit()})
            edit->clear();
        page->kindCombo()->setCurrentIndex(1);
        QTest::keyClicks(page->serverEdit(), "socks.example.com");
        QTest::keyClicks(page->portEdit(), "1080");
        QTest::keyClicks(page->userEdit(), "alice");
        QTest::keyClicks(page->passwordEdit(), "s3cret");
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        const SysSettingsRecord r = stored();
        QCOMPARE(r.proxy_type, QString("2"));
        QCOMPARE(r.proxy_name, QString("1"));
        QCOMPARE(r.server_name, QString("socks.example.com"));
        QCOMPARE(r.port_id, QString("1080"));
        QCOMPARE(r.server_user_name, QString("alice"));
        QCOMPARE(r.server_user_pwd, QString("s3cret"));
        // The save applies the proxy at once, with no restart. Kind index 1 has become SOCKS5
        // here.
        const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        QCOMPARE(proxy.type(), QNetworkProxy::Socks5Proxy);
        QCOMPARE(proxy.hostName(), QString("socks.example.com"));
        QCOMPARE(proxy.port(), quint16(1080));
        QCOMPARE(proxy.user(), QString("alice"));
    }

    // A save the system file refuses for want of room says so.
    void refusedSaveNamesAFullDisk_data()
    {
        QTest::addColumn<bool>("language"); // the language page, else the network page
        QTest::newRow("language") << true;
        QTest::newRow("network") << false;
    }

    // Both rows prepare both pages and then save just one of them. The network page is a separate
    // widget saved through OnSave, so it needs no visible dialog.
    void refusedSaveNamesAFullDisk()
    {
        QFETCH(bool, language);
        store("0");
        SysSettingsWidget dialog(m_fixture->database());
        CommunicationWidget network(m_fixture->database());
        // Both pages are moved away from the stored "0" values before the save, so the final
        // checks would notice a change that slipped through.
        QTest::mouseClick(network.choiceButton(1), Qt::LeftButton);
        dialog.languagePage()->languageCombo()->setCurrentIndex(2);
        {
            // The log starts empty, so that the save needs room of its own.
            QSqlQuery checkpoint(m_fixture->database()->systemDatabase());
            QVERIFY(checkpoint.exec("pragma wal_checkpoint(truncate)") && checkpoint.next());
            QCOMPARE(checkpoint.value(0).toInt(), 0);
        }
        DialogAnswers::queueMessageBox(0);
        {
            // The budget of 0 applies until the scope ends, and the record is read back only after
            // that.
            const DiskBudget::Guard full(0);
            if (language)
                QTest::mouseClick(dialog.languagePage()->saveButton(), Qt::LeftButton);
            else
                network.OnSave();
            // Proves that the save really tried to write and was refused, and that the failure
            // message did not come from some earlier check.
            QVERIFY(DiskBudget::refusedWrites() > 0);
        }
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("设置失败！\n") + DatabaseOperator::diskFullText());
        // Both values are compared in both rows, so neither page may leave part of a record
        // behind.
        QCOMPARE(stored().sys_language, QString("0"));
        QCOMPARE(stored().proxy_type, QString("0"));
    }

    // A save the system file refuses as one that cannot be written says
    // so, in the clerk's words.
    void refusedSaveNamesAReadOnlyFile_data() { refusedSaveNamesAFullDisk_data(); }

    void refusedSaveNamesAReadOnlyFile()
    {
        QFETCH(bool, language);
        store("0");
        SysSettingsWidget dialog(m_fixture->database());
        CommunicationWidget network(m_fixture->database());
        QTest::mouseClick(network.choiceButton(1), Qt::LeftButton);
        dialog.languagePage()->languageCombo()->setCurrentIndex(2);
        QSqlQuery pragma(m_fixture->database()->systemDatabase());
        QVERIFY(pragma.exec("pragma query_only = 1"));
        DialogAnswers::queueMessageBox(0);
        if (language)
            QTest::mouseClick(dialog.languagePage()->saveButton(), Qt::LeftButton);
        else
            network.OnSave();
        // Lifted right after the save, so that the connection is writable again before any check
        // can end the test.
        QVERIFY(pragma.exec("pragma query_only = 0"));
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("设置失败！\n") + DatabaseOperator::readOnlyText());
        QCOMPARE(stored().sys_language, QString("0"));
        QCOMPARE(stored().proxy_type, QString("0"));
    }

    // A save while another program holds the system file: the window stalls
    // no longer than the same save on a free file (it waits for the other
    // program's lock only briefly), and the clerk reads that it was not
    // kept and why.
    void refusedSaveNamesAFileAnotherProgramHolds_data() { refusedSaveNamesAFullDisk_data(); }

    void refusedSaveNamesAFileAnotherProgramHolds()
    {
        QFETCH(bool, language);
        store("0");
        SysSettingsWidget dialog(m_fixture->database());
        CommunicationWidget network(m_fixture->database());
        // One lambda serves both measurements, so the free and the held save are the same action
        // and their stalls can be compared.
        const auto save = [&] {
            if (language)
                QTest::mouseClick(dialog.languagePage()->saveButton(), Qt::LeftButton);
            else
                network.OnSave();
        };
        // The same save on a free file: kept, and said so on the language page.
        if (language)
            DialogAnswers::queueMessageBox(0);
        // In the language row this is stored as "1". In the network row the language page is not
        // saved, and the network page still has choice 0, so the record keeps "0".
        dialog.languagePage()->languageCombo()->setCurrentIndex(1);
        const qint64 free = longestStallMs(save);
        QCOMPARE(stored().sys_language, QString(language ? "1" : "0"));
        // Forgets the box of the successful save, so that the count of 1 below refers to the
        // refused one alone.
        DialogAnswers::clear();

        QTest::mouseClick(network.choiceButton(1), Qt::LeftButton);
        dialog.languagePage()->languageCombo()->setCurrentIndex(2);
        // Taken after the free save, because the language to be kept differs by row: "1" for the
        // language page and "0" for the network page. The pending choice is 2 in both.
        const SysSettingsRecord before = stored();
        DatabaseOperator *db = m_fixture->database();
        OtherProgramLock other;
        // The lock is taken on the same file, which is opened by its name and with the same key.
        // If that fails, why() gives the reason in the test output.
        QVERIFY2(other.hold(db->systemDatabase().databaseName(), db->databaseKey()),
                 qPrintable(other.why()));
        DialogAnswers::queueMessageBox(0);
        const qint64 held = longestStallMs(save);
        // Released before the checks that read the database again.
        QVERIFY(other.release());
        // The limit is relative to the free save measured above, so a slow machine raises both
        // numbers and not just one.
        QVERIFY2(stallWithin(held, free), qPrintable(QString("%1 / %2").arg(held).arg(free)));
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("设置失败！\n") + DatabaseOperator::busyText());
        QCOMPARE(stored().sys_language, before.sys_language);
        QCOMPARE(stored().proxy_type, QString("0"));
    }

    void systemProxyKeepsTheStoredFields()
    {
        store("2", "0", "3128");
        {
            CommunicationWidget page(m_fixture->database());
            QVERIFY(page.choiceButton(2)->isChecked());
            QCOMPARE(page.serverEdit()->text(), QString("proxy.example.com"));
            // Building the page is enough to apply the stored proxy; nothing has been clicked or
            // saved yet.
            QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::HttpProxy);
            QTest::mouseClick(page.choiceButton(1), Qt::LeftButton);
            QVERIFY(!page.serverEdit()->isEnabled());
            page.OnSave();
        }
        QCOMPARE(stored().proxy_type, QString("1"));
        QCOMPARE(stored().server_name, QString("proxy.example.com"));
        QCOMPARE(stored().port_id, QString("3128"));
        // With the system choice the stored host stays in the record but must not reach the
        // application proxy.
        QVERIFY(QNetworkProxy::applicationProxy().hostName().isEmpty());
        // A later visit: choosing the own proxy again shows the stored fields,
        // and saving it keeps them.
        CommunicationWidget page(m_fixture->database());
        QVERIFY(page.choiceButton(1)->isChecked());
        QTest::mouseClick(page.choiceButton(2), Qt::LeftButton);
        QVERIFY(!page.choiceButton(1)->isChecked());
        QCOMPARE(page.portEdit()->text(), QString("3128"));
        page.OnSave();
        QCOMPARE(stored().proxy_type, QString("2"));
        QCOMPARE(stored().server_name, QString("proxy.example.com"));
        QCOMPARE(QNetworkProxy::applicationProxy().port(), quint16(3128));
    }

    // A port is an unsigned 16-bit number. 40000 must survive although it exceeds the signed
    // range, and 70000 must become 0 instead of wrapping to 70000 - 65536 = 4464. Text that is not
    // a number, or is empty, also gives 0.
    void ports_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("usual") << "8080" << 8080;
        QTest::newRow("above 32767") << "40000" << 40000;
        QTest::newRow("above 65535") << "70000" << 0;
        QTest::newRow("no number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    // proxyFor works on the record alone, so nothing is stored and the application proxy is not
    // involved.
    void ports()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        SysSettingsRecord r;
        r.proxy_type = "2";
        r.proxy_name = "0";
        r.port_id = text;
        QCOMPARE(int(ProxySettings::proxyFor(r).port()), port);
    }

    // The page shows the stored kind as an index of its list; the proxy it
    // applies, and the one applied at start-up, follow the same index.
    void kindShownIsKindApplied_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("type");
        QTest::newRow("HTTP") << "0" << 0 << int(QNetworkProxy::HttpProxy);
        QTest::newRow("SOCKS5") << "1" << 1 << int(QNetworkProxy::Socks5Proxy);
        QTest::newRow("empty") << "" << 0 << int(QNetworkProxy::HttpProxy);
        // A stored "2" ends at index 1, SOCKS5, and an empty kind at index 0, HTTP. The page and
        // the start-up code must agree on both.
        QTest::newRow("other index") << "2" << 1 << int(QNetworkProxy::Socks5Proxy);
    }

    void kindShownIsKindApplied()
    {
        QFETCH(QString, kind);
        QFETCH(int, index);
        QFETCH(int, type);
        store("2", kind, "3128");
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        ProxySettings::applyStored(m_fixture->database());
        QCOMPARE(int(QNetworkProxy::applicationProxy().type()), type);
        // Reset again between the two halves; otherwise the proxy left by applyStored would
        // satisfy the checks on the page.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        CommunicationWidget page(m_fixture->database());
        QCOMPARE(page.kindCombo()->currentIndex(), index);
        QCOMPARE(int(QNetworkProxy::applicationProxy().type()), type);
        QCOMPARE(QNetworkProxy::applicationProxy().port(), quint16(3128));
    }

    void startUpApplication()
    {
        // A recognisable proxy serves as a marker: as long as its host is still "untouched",
        // applyStored has changed nothing. That must hold for a null database, for a database
        // without a record and for choice "0".
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "untouched", 1));
        ProxySettings::applyStored(nullptr);
        ProxySettings::applyStored(m_fixture->database()); // no settings yet
        QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QString("untouched"));
        store("0");
        ProxySettings::applyStored(m_fixture->database());
        QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QString("untouched"));
        store("2", "1", "1080");
        ProxySettings::applyStored(m_fixture->database());
        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::Socks5Proxy);
        QCOMPARE(QNetworkProxy::applicationProxy().password(), QString("pp"));
        // Opening the page with choice 0 applies the explicit no-proxy kind.
        store("0");
        // This differs from applyStored, which leaves the current proxy alone for the same record,
        // as checked above.
        CommunicationWidget page(m_fixture->database());
        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
NQP_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
