/*
 * Runs the program's windows once per language and compares their visible texts with a
 * hand-written table. One test goes through a real start: it stores a language in the system
 * settings, starts again and reads the login while its runner has it. The other installs the
 * catalogue itself and builds the main window, the order window and the print dialog in turn on
 * one user database. The language, the installed translator and the default databases are shared
 * by the whole process, so they must be set before a window is built and put back afterwards.
 */
#include "TestSupport.h"
#include "support/MainFixtures.h"

#include "CManager.h"
#include "common/ClientLog.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/TitleBarWidget.h"
#include "login/LoginPictures.h"
#include "login/LoginWidget.h"
#include "main/MainWindow.h"
#include "print/orderform/createOrderWidget.h"
#include "print/TableView.h"
#include "printer/PrintBillDialog.h"
#include "printer/PrinterCatalogue.h"
#include "widgets/receiver/receiver_widget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTranslator>

// The interface languages: the start loads the catalogue of the stored
// language, and the login, the main window, the order window and the print
// dialog show their texts in it; language 0 keeps the texts as written.
namespace {

// Null for 0, and for any value but 1 and 2: no translator is installed then, and the texts
// written in the source show.
const char *catalogueFile(int language)
{
    return language == 1 ? "zh_ch.qm" : language == 2 ? "en_us.qm" : nullptr;
}

// The texts each language shows, in one row per language.
struct Expected
{
    // expected() fills these by position, so the order of the members must match its lists.
    QString login, loginButton;
    QStringList tabs;
    QString exitQuestion, notice;
    QString newOrder;
    QStringList orderTabs;
    QString printButton, printSummary;
};

// Languages 0 and 1 have the same notice title and order tabs; a catalogue 1 that was not loaded
// shows up only in the other texts, such as 登入 against 登录.
Expected expected(int language)
{
    switch (language) {
    case 1:
        return {"登入", "登入", {"列印出貨", "物流監控", "工具箱", "設定"}, "確定結束程式？", "提示", "新增訂單",
                {"內地互寄", "港澳台件", "海外件"}, "列印訂單", "已選3筆訂單，2筆取得運單號成功"};
    case 2:
        return {"Sign In",
                "Sign In",
                {"Print and Ship", "Shipment Monitoring", "Toolbox", "Settings"},
                "Exit the program?",
                "Notice",
                "New Order",
                {"Mainland", "Hong Kong, Macao and Taiwan", "International"},
                "Print",
                "Selected: 3, with waybill no.: 2"};
    default:
        return {"登录", "登录", {"打印发货", "物流监控", "工具箱", "设置"}, "确定退出程序？", "提示", "新建订单",
                {"内地互寄", "港澳台件", "海外件"}, "打印订单", "已选3条订单，2条获取运单号成功"};
    }
}

// In index order, so comparing the list checks the number and the order of the tabs as well as
// their texts.
QStringList tabTexts(QTabWidget *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

} // namespace

class LanguagesTest : public QObject
{
    Q_OBJECT

private:
    // The catalogue the start would load, installed for the windows below.
    std::unique_ptr<QTranslator> m_translator;

    // Must run before the windows are built. Language 0 leaves m_translator null, and cleanup()
    // takes out whatever was installed before the next row runs.
    void useLanguage(int language)
    {
        GlobalData::instance()->language = language;
        if (const char *file = catalogueFile(language)) {
            m_translator = std::make_unique<QTranslator>();
            // Loaded first, since Qt refuses to install a translator that holds no translations.
            QVERIFY(m_translator->load(QStringLiteral(NQP_APP_DIR "/") + QLatin1String(file)));
            QVERIFY(QCoreApplication::installTranslator(m_translator.get()));
        }
    }

private slots:
    // The tests open and close windows one after another; closing the last one must not make the
    // application quit.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void cleanup()
    {
        m_translator.reset(); // uninstalls itself
        GlobalData::instance()->resetForTest();
        GlobalData::instance()->language = 0;
        ClientLog::closeLogFile();
    }

    void startLoadsTheStoredLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("中文简体") << 0;
        QTest::newRow("中文繁体") << 1;
        QTest::newRow("English") << 2;
    }
    void startLoadsTheStoredLanguage()
    {
        QFETCH(int, language);
        TestAppDir dir;
        QVERIFY(!writeTestConfig(dir.path()).isEmpty());
        for (const char *file : {"zh_ch.qm", "en_us.qm"})
            QVERIFY(QFile::copy(QStringLiteral(NQP_APP_DIR "/") + QLatin1String(file), dir.file(file)));
        {
            // A first start makes the system files; the language page then stores the choice.
            CManager first;
            // Takes the place of the login dialog. Its 0 ends init() with false, yet the system
            // database is open by then and can be read and written below.
            first.setLoginRunner([](LoginWidget *) { return 0; });
            QVERIFY(!first.init());
            SysSettingsRecord settings;
            // Read before it is changed, so that saving the record changes the language and keeps
            // the other settings.
            first.database()->loadSysSettings(settings);
            settings.sys_language = QString::number(language);
            QVERIFY(first.database()->saveSysSettings(settings));
        }
        ClientLog::closeLogFile();

        QString title, button;
        QImage headline;
        CManager manager;
        // The texts and the picture are copied out while the runner has the login; the comparisons
        // follow once init() has returned. If the carousel label is not found, the headline stays
        // null and fails its own check below.
        manager.setLoginRunner([&](LoginWidget *login) {
            title = login->windowTitle();
            button = login->loginButton->text();
            if (auto *carousel = login->findChild<QLabel *>(QStringLiteral("carouselFont")))
                headline = carousel->pixmap(Qt::ReturnByValue).toImage();
            return 0;
        });
        QVERIFY(!manager.init());
        QCOMPARE(GlobalData::instance()->language, language);
        QCOMPARE(title, expected(language).login);
        QCOMPARE(button, expected(language).loginButton);
        // The carousel's headline is drawn into its picture: the language's own.
        const auto picture = [](int lang) {
            // Both sides are brought to one format, because images of different formats compare as
            // unequal even when they look alike.
            return QImage(LoginPictures::headlinePath(0, lang)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        QVERIFY(!headline.isNull());
        headline = headline.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(headline, picture(language));
        // The match must be this language's alone: for language 1 the headline has to differ from
        // pictures 0 and 2, so two identical picture files cannot pass.
        for (int other = 0; other < 3; ++other)
            QVERIFY2(other == language || headline != picture(other), qPrintable(QString::number(other)));
    }

    void windowsShowTheLanguage_data() { startLoadsTheStoredLanguage_data(); }
    void windowsShowTheLanguage()
    {
        QFETCH(int, language);
        UserDbFixture f;
        QVERIFY(f.open(QStringLiteral("tester"), QStringLiteral("token-9")));
        // A gateway that refuses at once: the start-up downloads fail fast.
        QVERIFY(!writeTestConfig(f.app.path(), QJsonObject{{"public", QJsonObject{{"host", "https://127.0.0.1:1"}}}})
                     .isEmpty());
        useLanguage(language);
        const Expected want = expected(language);

        // The main window: its tabs, and the question its close button asks.
        {
            GlobalData::instance()->setUserName(QStringLiteral("tester"));
            // The pointer turns null if closing makes the window delete itself, and the delete at
            // the end of the block then does nothing.
            QPointer<MainWindow> window = new MainWindow(f.db.get());
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QSignalSpy finished(window->initThread(), &QThread::finished);
            // The thread may have ended before the spy was connected, in which case no signal
            // would come; so its state is asked first, and the wait is at most 20 seconds.
            QVERIFY(window->initThread()->isFinished() || finished.wait(20000));
            // Delivers what is still queued for this thread, so the window has taken it in before
            // its texts are read.
            QCoreApplication::sendPostedEvents();
            QStringList tabs;
            for (const char *name : {"deliveryTab", "monitorTab", "toolTab", "settingsTab"}) {
                auto *tab = window->titleBar()->findChild<ToolButton *>(QLatin1String(name));
                QVERIFY2(tab, name);
                tabs << tab->text().trimmed();
            }
            QCOMPARE(tabs, want.tabs);
            // The order list's titles are whole at the widths the page starts
            // with, and at the first width of a column the display settings show.
            auto *header = window->findChild<OrderHeaderView *>();
            auto *list = window->findChild<TableView *>();
            QVERIFY(header && list);
            // Columns hidden by default are turned on too, so their first widths are measured as
            // well.
            for (auto it = list->columnVisible.begin(); it != list->columnVisible.end(); ++it)
                it.value() = true;
            list->applyColumnVisibility();
            int shownTitles = 0;
            // Section 0, the operation column and hidden sections are left out and not counted. A
            // title 40 pixels wide needs a section of at least 45.
            for (int section = 1; section < header->count(); ++section) {
                const QString title = header->model()->headerData(section, Qt::Horizontal).toString();
                if (header->isSectionHidden(section) || section == OrderHeaderView::kOperationSection)
                    continue;
                ++shownTitles;
                // The section's left padding of 5 pixels, then the whole title.
                QVERIFY2(header->sectionSize(section) >= 5 + header->fontMetrics().horizontalAdvance(title),
                         qPrintable(QStringLiteral("%1: %2 < %3").arg(title).arg(header->sectionSize(section))
                                        .arg(header->fontMetrics().horizontalAdvance(title))));
            }
            // Without this, a header whose sections were all skipped would pass the loop
            // unchecked.
            QVERIFY(shownTitles > 10);
            // The answer is queued before the click, because the question is asked while the click
            // is being handled.
            DialogAnswers::queueMessageBox(0);
            QTest::mouseClick(window->titleBar()->closeButton(), Qt::LeftButton);
            // Exactly one box: a message shown earlier, during the start-up, would fail here too.
            QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
            QCOMPARE(DialogAnswers::shownBoxes().first().title, want.notice);
            QCOMPARE(DialogAnswers::shownBoxes().first().text, want.exitQuestion);
            delete window;
        }

        // The order window: its title and its three tabs.
        {
            GlobalData::instance()->setFeature(GlobalData::Feature_HmtOverseas, true); // all three tabs
            createOrderWidget::setDatabase(f.db.get());
            ReceiverAbstractWidget::setDefaultDatabase(f.db.get());
            createOrderWidget window(0);
            // The window lives on the stack, so closing it must not delete it.
            window.setAttribute(Qt::WA_DeleteOnClose, false);
            QCOMPARE(tabTexts(window.tabWidget()), want.orderTabs);
            QVERIFY2(window.findChildren<QLabel *>().size() > 0, "no labels");
            bool titled = false;
            for (QLabel *label : window.findChildren<QLabel *>())
                titled = titled || label->text() == want.newOrder;
            QVERIFY2(titled, qPrintable(want.newOrder));
            // The package panel's combos show their item whole, and the
            // payment popup is as wide as its longest item.
            auto *pay = window.findChild<QComboBox *>(QStringLiteral("payMethodCombo"));
            QVERIFY(pay && pay->count() > 0);
            // Measured over all items, not just the current one, since the open list shows every
            // one of them.
            int widest = 0;
            for (int i = 0; i < pay->count(); ++i)
                widest = qMax(widest, pay->fontMetrics().horizontalAdvance(pay->itemText(i)));
            QVERIFY2(pay->view()->minimumWidth() >= widest, qPrintable(QString::number(widest)));
            for (const char *name : {"payMethodCombo", "expressCombo"}) {
                auto *box = window.findChild<QComboBox *>(QLatin1String(name));
                QVERIFY(box);
                // The text, then the 15-pixel drop-down button of the panel's style.
                QVERIFY2(box->width() >= box->fontMetrics().horizontalAdvance(box->currentText()) + 15,
                         qPrintable(box->currentText()));
            }
            // These two pointers are static and do not own the database; they are cleared before
            // the fixture closes it at the end of the test.
            createOrderWidget::setDatabase(nullptr);
            ReceiverAbstractWidget::setDefaultDatabase(nullptr);
        }

        // The print dialog: its button and its summary line.
        {
            // Installed before the dialog is built: the first function lists the printers, the
            // second names the default one. The dialog then does not depend on the printers of the
            // machine running the test.
            PrinterCatalogue::install({[] { return QStringList{"Label-A"}; }, [] { return QStringLiteral("Label-A"); }});
            PrintBillDialog dialog(f.db.get(), QStringLiteral("order_waybill"));
            // The two counts must agree with those in expected(): 3 selected, 2 with a waybill
            // number, as in "Selected: 3, with waybill no.: 2".
            dialog.setOrderCounts(3, 2);
            QCOMPARE(dialog.printButton()->text(), want.printButton);
            bool summary = false;
            for (QLabel *label : dialog.findChildren<QLabel *>())
                summary = summary || label->text() == want.printSummary;
            QVERIFY2(summary, qPrintable(want.printSummary));
            PrinterCatalogue::install({});
        }
    }
};

NQP_TEST_MAIN(LanguagesTest)
#include "tst_languages.moc"
