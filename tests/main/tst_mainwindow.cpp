/*
 * Drives a real MainWindow against a fixture database and checks what a user would see: pages,
 * overlay, window state and exit questions. QtTest runs init() and cleanup() around every test
 * function and data row, so each starts with a shown window whose start-up downloads have already
 * ended. What the window would do elsewhere is replaced by hooks that write to m_calls or count in
 * m_quits and m_stops, while DialogAnswers supplies queued replies to message boxes. Tests about
 * the start itself delete that window, prepare the database, gateway or session data, and build a
 * second one in m_window. The order matters there: whatever the start-up must see has to be in
 * place before the constructor or show() runs.
 */
#include "TestSupport.h"
#include "support/MainGateway.h"

#include "assistance/AssistDialog.h"
#include "common/widgets/TitleBarWidget.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "login/UpdateCheck.h"
#include "database/OrderJobRunner.h"
#include "main/MainWindow.h"
#include "main/NewbieGuide.h"
#include "main/ReferenceHandlers.h"
#include "main/UpdateSwap.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "settings/AccountInfoWidget.h"
#include "settings/BusinessConfig.h"
#include "settings/SettingsWidget.h"
#include "settings/importtemplate/ImportTemplateRecords.h"
#include "settings/importtemplate/template_import.h"
#include "settings/importtemplate/template_import_model.h"
#include "widgets/pickers/AddressPickerBase.h"

#include <QSignalSpy>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

// The main window shell: pages, overlay, window state and the exit questions.
class MainWindowTest : public QObject
{
    Q_OBJECT

private:
    // The window is given the raw pointer from db.get(), so this fixture has to outlive it;
    // cleanup() deletes the window first.
    QScopedPointer<UserDbFixture> m_f;
    std::unique_ptr<ClientFontScope> m_font;
    // A QPointer because the window deletes itself when closed: it then turns null, the exit test
    // can see that, and the delete in cleanup() does nothing.
    QPointer<MainWindow> m_window;
    // Hook names in the order they ran. Tests compare the whole list, so a missing, extra or early
    // call fails.
    QStringList m_calls;
    int m_quits = 0;
    // Answer of the senderRequestThreadRunning hook. The stop hook clears it, so after one stop
    // the threads count as idle.
    bool m_addressThreadsBusy = false;
    bool m_syncBusy = false;
    int m_stops = 0;
    // Only its address is used, as a non-null value for two session pointers. The hooks set in
    // init() ignore the pointer they are handed.
    int m_dummy = 0;

    // Replaces the page actions of the current window with recorders. The hooks belong to one
    // window object, so a test that builds a new window and wants them must call this again.
    void hookPages()
    {
        PageHooks &h = m_window->pageHooks();
        h.refreshDelivery = [this] { m_calls << "refreshDelivery"; };
        h.monitorFirstShow = [this] { m_calls << "monitorFirstShow"; };
        // Also notes the page that is current at the moment of the call. That shows whether the
        // refresh ran before or after the switch: refreshTool@PrintTheDelivery means the delivery
        // page was still in front.
        h.refreshToolPages = [this] {
            m_calls << QStringLiteral("refreshTool@") + m_window->pageStack()->currentWidget()->objectName();
        };
        h.clearChildCountInput = [this] { m_calls << "clearChildCount"; };
        h.showSenderAddressBook = [this] { m_calls << "addressBook"; };
        h.showImportTemplates = [this] { m_calls << "importTemplates"; };
        h.showPrintTemplates = [this] { m_calls << "printTemplates"; };
        h.showMonthlyCards = [this] { m_calls << "monthlyCards"; };
    }
    QString currentPage() const { return m_window->pageStack()->currentWidget()->objectName(); }
    // Looks the button up by object name and gives null when there is none.
    ToolButton *tab(const char *name) const { return m_window->titleBar()->findChild<ToolButton *>(name); }

private slots:
    // Tests close and delete their windows. With Qt's default setting, closing the last visible
    // one would make the application quit in the middle of the run.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }

    // Builds the starting point in a fixed order: font, database, gateway address, counters and
    // session hooks first, then the window that reads them, and last the wait for its start-up
    // thread.
    void init()
    {
        // The program's own font: the start sets it before the main window
        // (its pages are laid out for it, within the smallest width of 900 px).
        m_font = std::make_unique<ClientFontScope>();
        m_f.reset(new UserDbFixture);
        QVERIFY(m_f->open(QStringLiteral("tester"), QStringLiteral("token-9")));
        // A gateway that refuses at once: the start-up downloads fail fast.
        QVERIFY(!writeTestConfig(m_f->app.path(),
                                 QJsonObject{{"public", QJsonObject{{"host", "https://127.0.0.1:1"}}}})
                     .isEmpty());
        // Drops answers and recorded boxes of the test before, which would otherwise be given to
        // this test's questions or counted among them.
        DialogAnswers::clear();
        m_calls.clear();
        m_quits = 0;
        m_addressThreadsBusy = false;
        m_syncBusy = false;
        m_stops = 0;
        // A counter takes the place of quitting, so the exit tests can go through the whole exit
        // and the test process lives on.
        UpdateSwap::setQuitHandler([this] { ++m_quits; });
        SilentUpgradeResult::instance()->reset();
        GlobalData *data = GlobalData::instance();
        data->setUserName("tester");
        data->senderBookPage = reinterpret_cast<AddressBookSender *>(&m_dummy);
        data->hooks.senderRequestThreadRunning = [this](AddressBookSender *) { return m_addressThreadsBusy; };
        // Behaves like a stop that succeeds at once: the busy flag falls and the call is counted
        // for exitButton().
        data->hooks.stopSenderRequestThread = [this](AddressBookSender *) {
            m_addressThreadsBusy = false;
            ++m_stops;
        };
        data->addressSyncWorker = reinterpret_cast<CSyncDataAddressBook *>(&m_dummy);
        data->hooks.syncWorkerBusy = [this](CSyncDataAddressBook *) { return m_syncBusy; };

        m_window = new MainWindow(m_f->db.get());
        // Hooked before show(), because the first frame sets off further page building and no page
        // action should run unrecorded.
        hookPages();
        m_window->resize(1070, 721);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QSignalSpy finished(m_window->initThread(), &QThread::finished);
        // A thread that has already ended emits finished() no more, so isFinished() is asked
        // first; waiting on the spy alone could sit out the 20 s and fail.
        QVERIFY(m_window->initThread()->isFinished() || finished.wait(20000));
        // Its last replies and finished() may still wait in this thread's queue.
        QCoreApplication::sendPostedEvents();
    }
    // The window goes first since it still holds the database pointer. The session data and the
    // quit handler are then cleared of lambdas that write to this object's members, and only after
    // that are the database and font released.
    void cleanup()
    {
        delete m_window;
        GlobalData::instance()->resetForTest();
        UpdateSwap::setQuitHandler({});
        m_f.reset();
        m_font.reset();
    }

    // What holds once the start is over: shared pointers and token set, the four pages in their
    // order, and the delivery page in front.
    void construction()
    {
        QCOMPARE(offeredPayMethods, (QMap<int, QString>{{2, "寄付现结"}, {3, "到付现结"}}));
        QCOMPARE(payMethodNames.size(), 4);
        // The global operator and the pickers must use the same object as the window, not a second
        // connection to the same data.
        QCOMPARE(g_dbOperator, m_f->db.get());
        QCOMPARE(addressBookDatabase(), m_f->db.get()); // what the address-book pickers read
        QCOMPARE(g_sessionToken, QStringLiteral("token-9"));
        QCOMPARE(GlobalData::instance()->mainWindow, m_window.data());
        QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(m_window->titleBar()->objectName(), QStringLiteral("titleBar"));
        QCOMPARE(m_window->titleBar()->height(), 105);
        QStringList pages;
        for (int i = 0; i < m_window->pageStack()->count(); ++i)
            pages << m_window->pageStack()->widget(i)->objectName();
        QCOMPARE(pages, (QStringList{"PrintTheDelivery", "SettingsWidget", "MonitorWidget", "ToolWidget"}));
        QCOMPARE(currentPage(), QStringLiteral("PrintTheDelivery"));
        // 3600000 ms is one hour between purges.
        QCOMPARE(m_window->purgeTimer()->interval(), 3600000);
        QVERIFY(m_window->purgeTimer()->isActive());
        QVERIFY(m_window->titleBar()->accountButton()->text().startsWith("tester"));
    }

    // The title bar's help button runs a new help dialog, child of the title
    // bar, modally, and the dialog is gone once it closes.
    void helpButtonRunsTheHelpDialog()
    {
        QList<QPointer<AssistDialog>> seen;
        QList<QObject *> parents;
        for (int round = 0; round < 2; ++round) {
            // Queued before the click because the click does not return while the dialog's modal
            // loop runs; the timer fires inside that loop and closes the dialog.
            QTimer::singleShot(0, this, [&seen, &parents] {
                auto *dialog = qobject_cast<AssistDialog *>(QApplication::activeModalWidget());
                seen.append(dialog);
                parents.append(dialog ? dialog->parent() : nullptr);
                if (dialog)
                    dialog->reject();
            });
            QTest::mouseClick(m_window->titleBar()->helpButton(), Qt::LeftButton);
        }
        // This is the check that a dialog appeared in both rounds. A missing one would be listed
        // with a null parent, while the null pointers tested below would look the same as a
        // deleted dialog.
        QCOMPARE(parents, (QList<QObject *>{m_window->titleBar(), m_window->titleBar()}));
        for (const QPointer<AssistDialog> &dialog : seen)
            QVERIFY(dialog.isNull());
        QCOMPARE(m_window->titleBar()->findChildren<AssistDialog *>().size(), 0);
    }

    // Building and showing the window waits for no reply. The gateway answers
    // the business configuration only after 5 s: the window is on the screen
    // at once, the account page shown meanwhile is empty and reads nothing
    // itself, and it fills in when the start-up download's reply comes.
    void shownBeforeTheBusinessConfigArrives()
    {
        // The window from init() has already ended its downloads against the refusing gateway, so
        // the start has to be repeated with one that answers.
        delete m_window;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, m_f->app));
        registerTestSession(gateway, g_sessionToken);
        const QString path = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f21");
        gateway.state("startup")["businessConfig"] =
            QJsonObject{{"isSign", 1}, {"otherInfo", 1}, {"remark", "门卫代收"}, {"isSaveReceiverInfo", 0}};
        // Set before the window is built, since the request may go out as soon as the first frame
        // is drawn.
        gateway.setFault(path, SandboxFault::delay(5000));

        // Fires at the first event the thread handles, nested loops included.
        bool eventHandled = false;
        // Context object of the timer. Declared after eventHandled, it is destroyed first, so an
        // early return from a failed check leaves no timer that writes to a dead variable.
        QObject probe;
        QTimer::singleShot(0, &probe, [&] { eventHandled = true; });
        m_window = new MainWindow(m_f->db.get());
        m_window->resize(1070, 721);
        m_window->show();
        // Still false after the constructor and show(): had either of them run a nested event loop
        // to wait for a reply, the timer would have fired there.
        QVERIFY(!eventHandled);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QSignalSpy downloaded(m_window->initThread(), &QThread::finished);

        auto *settings = qobject_cast<SettingsWidget *>(m_window->settingsPage());
        QVERIFY(settings);
        AccountInfoWidget *account = settings->accountPage();
        auto box = [account](int id) {
            return account->findChild<QCheckBox *>(QStringLiteral("box_") + BusinessConfig::key(id));
        };
        // The reply is still held back here, which makes the empty page below the state while
        // waiting and not the result of a failed download.
        QVERIFY(!account->isBusinessConfigLoaded());
        QVERIFY(GlobalData::instance()->businessConfig().isEmpty());

        m_window->slot_changedWidget("Settings");
        settings->slot_changedSystem();
        QVERIFY(account->isVisible());
        QVERIFY(!box(BusinessConfig::Sign)->isChecked());
        QVERIFY(!box(BusinessConfig::Sign)->isEnabled());
        // Opening the page must not send a request of its own; the count at the end of the test
        // confirms it.
        QVERIFY(!account->isBusinessConfigRequested());

        // The limit of 30 s leaves ample room for the 5 s delay of the gateway.
        QTRY_VERIFY_WITH_TIMEOUT(account->isBusinessConfigLoaded(), 30000);
        // The boxes follow the reply: isSign 1 and otherInfo 1 are checked, isSaveReceiverInfo 0
        // is not. The Sign box, locked while nothing was loaded, can now be used.
        QVERIFY(box(BusinessConfig::Sign)->isChecked());
        QVERIFY(box(BusinessConfig::Sign)->isEnabled());
        QVERIFY(box(BusinessConfig::OtherInfo)->isChecked());
        QVERIFY(!box(BusinessConfig::SaveReceiverInfo)->isChecked());
        QCOMPARE(account->findChild<QLineEdit *>("remarkEdit")->text(), QStringLiteral("门卫代收"));
        QVERIFY(m_window->initThread()->isFinished() || downloaded.wait(30000));
        // Exactly one request for window and page together: the start-up download's.
        QCOMPARE(gateway.requestCount(path), 1);
    }

    // When the start-up list of import templates fails, the stored templates
    // are listed all the same, and the batch import finds the one chosen.
    void storedImportTemplatesWithoutTheStartupList_data()
    {
        QTest::addColumn<QString>("fault");
        // An empty fault means that no sandbox gateway is started at all; the address written by
        // init() then refuses the connection.
        QTest::newRow("gateway unreachable") << "";
        QTest::newRow("HTTP 500") << "500";
        QTest::newRow("not JSON") << "html";
        QTest::newRow("cut short") << "truncated";
    }
    void storedImportTemplatesWithoutTheStartupList()
    {
        QFETCH(QString, fault);
        delete m_window;
        // Cleared so that the wait further down can only be met by the page of the new window, not
        // by a pointer left from the deleted one.
        GlobalData::instance()->importTemplatePage = nullptr;
        std::unique_ptr<sImportTemplateInfo> stored(ImportTemplateRecords::newTemplate(false));
        stored->svrKey = QStringLiteral("tpl-kx-stored");
        stored->templateName = QStringLiteral("凌途发货模板");
        stored->isDefault = true;
        // Stored before the window is built, so the template can come from the database alone;
        // none of the faults delivers a usable list.
        QVERIFY(m_f->db->insertImportTemplate(*stored));

        SandboxGateway gateway;
        const QString path = QStringLiteral("/kx_nqp_sysbar/tiOrderModelChange/f02");
        if (!fault.isEmpty()) {
            QVERIFY(startGateway(gateway, m_f->app));
            registerTestSession(gateway, g_sessionToken);
            gateway.setFault(path, fault == "500" ? SandboxFault::httpStatus(500)
                                   : fault == "html"
                                       ? SandboxFault::rawBody("<html>维护中</html>")
                                       : SandboxFault::truncated());
        }
        m_window = new MainWindow(m_f->db.get());
        m_window->resize(1070, 721);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QSignalSpy finished(m_window->initThread(), &QThread::finished);
        QVERIFY(m_window->initThread()->isFinished() || finished.wait(30000));
        QCoreApplication::sendPostedEvents();
        // Shows that the faulty reply was really asked for, and that the failure did not lead to a
        // second request.
        if (!fault.isEmpty())
            QCOMPARE(gateway.requestCount(path), 1);
        // Waits because the page is built after the window's first frame and not in its
        // constructor.
        QTRY_VERIFY(GlobalData::instance()->importTemplatePage);
        template_import_model *model = GlobalData::instance()->importTemplatePage->templateModel();
        QVERIFY(model);
        // One row, the stored one: the failed list neither removes it nor adds an entry.
        QCOMPARE(model->totalRows(), 1);
        const sImportTemplateInfo *listed = model->templateByKey(QStringLiteral("tpl-kx-stored"));
        QVERIFY(listed);
        QCOMPARE(listed->templateName, QStringLiteral("凌途发货模板"));
    }

    // The settings, monitor and tool pages are not built with the window:
    // they follow the window's first frame. A department list that arrives
    // before the settings page exists reaches its address book once it is
    // built; the monitor page is built for its account choice.
    void settingsPageFollowsTheFirstFrame()
    {
        delete m_window;
        // Set before the window is built, so that it starts with this account type.
        GlobalData::instance()->accountType = 1;
        m_window = new MainWindow(m_f->db.get());
        QCOMPARE(m_window->pageStack()->count(), 1);
        QVERIFY(!m_window->findChild<QWidget *>("MonitorWidget"));
        QVERIFY(!m_window->findChild<QWidget *>("ToolWidget"));
        const QByteArray departments =
            R"({"success":true,"errorCode":"","errorMessage":"","obj":{"f002Bos":[{"deptRelateCode":"D001","deptName":"华南"}]}})";
        // Calls the slot directly in place of the start-up thread. The window is not shown yet, so
        // the list is handled at once and the monitor page gets built for it.
        m_window->slot_initThreadFinished(departments, InitThread::Task_Departments);
        QCOMPARE(m_window->pageStack()->count(), 2);
        // With no settings page yet, the monitor page sits at index 1, right behind the delivery
        // page.
        QCOMPARE(m_window->pageStack()->widget(1), m_window->monitorPage());

        m_window->resize(1070, 721);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_COMPARE(m_window->pageStack()->count(), 4);
        QStringList pages;
        for (int i = 0; i < m_window->pageStack()->count(); ++i)
            pages << m_window->pageStack()->widget(i)->objectName();
        // The settings page has taken index 1 and moved the monitor page from 1 to 2: pages are
        // put in by their fixed place, not appended in the order they are built.
        QCOMPARE(pages, (QStringList{"PrintTheDelivery", "SettingsWidget", "MonitorWidget",
                                     "ToolWidget"}));
        // Pages put in behind the scenes must not change the one the clerk is looking at.
        QCOMPARE(currentPage(), QStringLiteral("PrintTheDelivery"));

        auto *settings = qobject_cast<SettingsWidget *>(m_window->pageStack()->widget(1));
        QVERIFY(settings);
        QCOMPARE(m_window->settingsPage(), settings);
        auto *combo =
            settings->page(SettingsWidget::SenderPage)->findChild<QComboBox *>("accountCombo");
        QVERIFY(combo);
        QStringList accounts;
        for (int i = 0; i < combo->count(); ++i)
            accounts << combo->itemText(i);
        // The department 华南 from the early reply follows the two fixed choices, although this page
        // did not exist when the reply came.
        QCOMPARE(accounts, (QStringList{"全部", "本账号", "华南"}));
        auto *monitorAccounts = m_window->monitorPage()->findChild<QComboBox *>("accountCombo");
        QVERIFY(monitorAccounts);
        QStringList monitorChoices;
        for (int i = 0; i < monitorAccounts->count(); ++i)
            monitorChoices << monitorAccounts->itemText(i);
        QCOMPARE(monitorChoices, (QStringList{"全部", "本账号", "华南"}));
    }

    // The start-up downloads of a window on its way to the screen start once
    // its first frame is drawn; those of a window not shown once the events
    // already queued are handled.
    void downloadsFollowTheFirstFrame()
    {
        delete m_window;
        m_window = new MainWindow(m_f->db.get());
        m_window->resize(1070, 721);
        m_window->show();
        // Counts a finished thread as started too: against the refusing gateway it can be over
        // before the next check looks.
        const auto started = [this] {
            return m_window->initThread()->isRunning() || m_window->initThread()->isFinished();
        };
        // No event has been handled since show(), so nothing may have started, yet the overlay is
        // already up to cover the wait.
        QVERIFY(!started());
        QVERIFY(m_window->loadingWidget()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY(started());

        // Second case, a window that is never shown: no frame will come, so the events already
        // queued have to set the downloads off.
        delete m_window;
        m_window = new MainWindow(m_f->db.get());
        QVERIFY(!started());
        QCoreApplication::sendPostedEvents();
        QVERIFY(started());
        QSignalSpy finished(m_window->initThread(), &QThread::finished);
        QVERIFY(m_window->initThread()->isFinished() || finished.wait(20000));
    }

    // A page asked for before the first frame is built then, in its place
    // among the pages whichever comes first, and only once.
    void pagesAskedForEarlyKeepTheirOrder_data()
    {
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("tool") << QStringList{"Tool"}
                              << QStringList{"PrintTheDelivery", "ToolWidget"};
        QTest::newRow("tool, monitor")
            << QStringList{"Tool", "Monitor"}
            << QStringList{"PrintTheDelivery", "MonitorWidget", "ToolWidget"};
        // Asked for in the reverse of the final order, and the monitor page twice. The stack must
        // still end as delivery, settings, monitor, tool, with a single monitor page.
        QTest::newRow("tool, monitor, settings")
            << QStringList{"Tool", "Monitor", "Settings", "Monitor"}
            << QStringList{"PrintTheDelivery", "SettingsWidget", "MonitorWidget", "ToolWidget"};
        QTest::newRow("monitor, settings")
            << QStringList{"Monitor", "Settings"}
            << QStringList{"PrintTheDelivery", "SettingsWidget", "MonitorWidget"};
    }
    void pagesAskedForEarlyKeepTheirOrder()
    {
        QFETCH(QStringList, asked);
        QFETCH(QStringList, pages);
        delete m_window;
        m_window = new MainWindow(m_f->db.get());
        // This is a new window without recorders; they have to be in before the first page is
        // asked for.
        hookPages();
        for (const QString &page : asked)
            m_window->slot_changedWidget(page);
        // The names asked for are the object names without their ending: Tool gives ToolWidget.
        // This holds for the three pages in the rows, but not for PrintTheDelivery.
        QCOMPARE(currentPage(), asked.last() + "Widget");
        QStringList built;
        for (int i = 0; i < m_window->pageStack()->count(); ++i)
            built << m_window->pageStack()->widget(i)->objectName();
        QCOMPARE(built, pages);
        // Searches the whole window and not just the stack, so a page built twice is found even if
        // the spare one was never added.
        QCOMPARE(m_window->findChildren<QWidget *>("MonitorWidget").size(),
                 pages.count("MonitorWidget"));
        QCOMPARE(m_window->findChildren<QWidget *>("ToolWidget").size(), pages.count("ToolWidget"));
    }

    // The first purge waits until the window is on the screen, then runs
    // once without a timer tick; the window shown again later does not run it
    // a second time.
    void firstPurgeRunsOnceTheWindowIsOnScreen()
    {
        delete m_window;
        // Adds an order with status 1 and a waybill number, the kind the purge removes. The draft
        // below has status 0 and the same creation time, and must stay.
        const auto insertSent = [this](const char *id) {
            return m_f->run(
                QStringLiteral("insert into order_waybill (order_id, order_status, waybill_no, "
                               "create_time) values ('%1', 1, 'KX1', '2099-01-01 00:00:00')")
                    .arg(QLatin1String(id)));
        };
        QVERIFY(insertSent("sent"));
        QVERIFY(m_f->run("insert into order_waybill (order_id, order_status, create_time) "
                         "values ('draft', 0, '2099-01-01 00:00:00')"));
        m_window = new MainWindow(m_f->db.get());
        // Handles the queued events of a window that is not shown. Both orders are still there
        // afterwards, so the purge waits for the screen and not merely for the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(m_f->column("select order_id from order_waybill order by order_id"),
                 (QVariantList{"draft", "sent"}));
        auto *delivery = qobject_cast<PrintTheDelivery *>(m_window->deliveryPage());
        QVERIFY(delivery);
        QCOMPARE(delivery->model()->rowCount(), 2);

        // The purge runs under the busy overlay, its progress bar shown.
        bool overlayShown = false;
        int settled = 0;
        // Connected before show(), which is what lets the purge begin. The overlay is looked at
        // inside started, since it is hidden again by the time settled is seen.
        connect(m_window->purgeRunner(), &OrderJobRunner::started, this, [&] {
            overlayShown = m_window->loadingWidget()->isVisible()
                           && m_window->loadingWidget()->progressBar->isVisible();
        });
        connect(m_window->purgeRunner(), &OrderJobRunner::settled, this, [&] { ++settled; });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_COMPARE(settled, 1);
        QVERIFY(overlayShown);
        QVERIFY(!m_window->loadingWidget()->progressBar->isVisible());
        // One purge was enough: the sent order is gone and the draft is left, long before the
        // hourly timer could tick.
        QCOMPARE(m_f->column("select order_id from order_waybill"), (QVariantList{"draft"}));
        QVERIFY(m_window->purgeTimer()->isActive());
        // The list on the screen follows: the purged order is not shown for
        // the clerk to act on.
        QCOMPARE(delivery->model()->rowCount(), 1);
        QCOMPARE(delivery->model()->record(0).value("order_id").toString(), QString("draft"));

        // An order that a second purge would remove. It is still there after hide and show, which
        // proves that showing the window again starts none.
        QVERIFY(insertSent("sent later"));
        m_window->hide();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QCoreApplication::processEvents();
        QCOMPARE(m_f->column("select order_id from order_waybill order by order_id"),
                 (QVariantList{"draft", "sent later"}));
    }

    // Start-up replies that arrive between the window's show and its first
    // frame are stored after that frame, and the busy overlay stays until
    // they are; once the window is on the screen
    // a reply is stored at once. A window not shown stores at once too.
    void startupRepliesWaitForTheFirstFrame()
    {
        delete m_window;
        GlobalData *data = GlobalData::instance();
        data->countries.clear();
        m_window = new MainWindow(m_f->db.get());
        WaitLoadingWidget *overlay = m_window->loadingWidget();
        const QByteArray singapore = R"({"success":true,"obj":{"datas":[{"name":"新加坡","nameShort":"SG"}]}})";
        const QByteArray japan = R"({"success":true,"obj":{"datas":[{"name":"日本","nameShort":"JP"}]}})";
        m_window->resize(1070, 721);
        m_window->show();
        // Covers both sides of the end signal: one reply before slot_initFinished and one after
        // it. Both must be held back, and the overlay must not go away at the signal while they
        // wait.
        m_window->slot_initThreadFinished(singapore, InitThread::Task_Countries);
        m_window->slot_initFinished();
        m_window->slot_initThreadFinished(japan, InitThread::Task_Countries);
        QVERIFY(data->countries.isEmpty());
        QVERIFY(overlay->isVisible());

        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Once the overlay is gone both replies have to be in the data, so the two checks after it
        // need no waiting of their own.
        QTRY_VERIFY(!overlay->isVisible());
        QCOMPARE(data->countries.value("新加坡"), QStringLiteral("SG"));
        QCOMPARE(data->countries.value("日本"), QStringLiteral("JP"));

        // Emptied first so that the next check sees just the new reply. The check does not wait,
        // as a window on the screen must store before the slot returns.
        data->countries.clear();
        m_window->slot_initThreadFinished(singapore, InitThread::Task_Countries);
        QCOMPARE(data->countries.keys(), QStringList{"新加坡"});

        // A hidden window gets no frame to wait for, so holding the reply back would lose it.
        m_window->hide();
        data->countries.clear();
        m_window->slot_initThreadFinished(japan, InitThread::Task_Countries);
        QCOMPARE(data->countries.keys(), QStringList{"日本"});
    }

    // Once the session has ended (its data reset) the window stores no late
    // start-up reply; while it is the session's window it does.
    void endedSessionStoresNoLateReplies()
    {
        const QByteArray countries = R"({"success":true,"obj":{"datas":[{"name":"新加坡","nameShort":"SG"}]}})";
        GlobalData *data = GlobalData::instance();
        data->countries.clear();
        // Ends the session while the window still exists, as when a download answers late.
        data->resetSession();
        m_window->slot_initThreadFinished(countries, InitThread::Task_Countries);
        QVERIFY(data->countries.isEmpty());

        // Naming the window as the session's again is enough for the same reply to be stored,
        // which shows that the reply itself was not at fault above.
        data->mainWindow = m_window;
        m_window->slot_initThreadFinished(countries, InitThread::Task_Countries);
        QCOMPARE(data->countries.value("新加坡"), QStringLiteral("SG"));
    }

    // Each row lists the tabs to click, the page in front at the end and the page actions in their
    // exact order. Clicking the tab of the current page must add no action.
    void pageSwitching_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("current tab") << QStringList{"deliveryTab"} << "PrintTheDelivery" << QStringList{};
        QTest::newRow("monitor once") << QStringList{"monitorTab", "monitorTab"} << "MonitorWidget"
                                      << QStringList{"monitorFirstShow"};
        QTest::newRow("back to delivery") << QStringList{"settingsTab", "deliveryTab", "deliveryTab"}
                                          << "PrintTheDelivery" << QStringList{"refreshDelivery"};
        QTest::newRow("tool refreshes first") << QStringList{"toolTab", "toolTab"} << "ToolWidget"
                                              << QStringList{"refreshTool@PrintTheDelivery", "clearChildCount"};
        // monitorFirstShow is expected twice, once for each time the page is entered. The tool
        // refresh runs while the monitor page is still in front, and the input is cleared after
        // it.
        QTest::newRow("monitor again") << QStringList{"monitorTab", "toolTab", "monitorTab"} << "MonitorWidget"
                                       << QStringList{"monitorFirstShow", "refreshTool@MonitorWidget",
                                                      "clearChildCount", "monitorFirstShow"};
    }
    void pageSwitching()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, page);
        QFETCH(QStringList, calls);
        for (const QString &name : clicks) {
            // The byte array from toLatin1() lives until the end of this statement, long enough
            // for the lookup inside tab(); keeping its pointer for later use would not be.
            ToolButton *button = tab(name.toLatin1().constData());
            QVERIFY2(button, qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(currentPage(), page);
        QCOMPARE(m_calls, calls);
    }

    // A name that matches no page leaves the delivery page in front and runs none of the page
    // actions.
    void unknownPageNameChangesNothing()
    {
        m_window->slot_changedWidget("Nowhere");
        QCOMPARE(currentPage(), QStringLiteral("PrintTheDelivery"));
        QVERIFY(m_calls.isEmpty());
    }

    // The slots are given by name and called through the meta-object, so renaming one breaks its
    // row at run time and not at compile time.
    void settingsShortcuts_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("call");
        QTest::newRow("address book") << "slot_showAddressWidget" << "addressBook";
        QTest::newRow("import templates") << "slot_showImTemplateWidget" << "importTemplates";
        QTest::newRow("print templates") << "slot_showTemplateBillWidget" << "printTemplates";
        QTest::newRow("monthly cards") << "slot_monthlyCard" << "monthlyCards";
    }
    void settingsShortcuts()
    {
        QFETCH(QString, slot);
        QFETCH(QString, call);
        QSignalSpy tabs(m_window->titleBar(), &TitleBarWidget::buttonClicked);
        QVERIFY(QMetaObject::invokeMethod(m_window, slot.toLatin1().constData()));
        QCOMPARE(currentPage(), QStringLiteral("SettingsWidget"));
        QCOMPARE(m_calls, QStringList{call});
        QVERIFY(tab("settingsTab")->isSelected());
        QVERIFY(!tab("deliveryTab")->isSelected());
        // The tab is marked as selected without buttonClicked being emitted: the shortcut has
        // already switched the page, and a click signal would report a switch the user did not ask
        // for.
        QCOMPARE(tabs.count(), 0);
    }

    // Follows one overlay through its states in a row; each step builds on what the one before it
    // left shown, so the order of the calls is part of the test.
    void overlayStates()
    {
        WaitLoadingWidget *overlay = m_window->loadingWidget();
        // Puts the state into one line of five words. The parts are asked with
        // isVisibleTo(overlay), which tells whether they would show with it, so they can be
        // checked while the overlay is hidden. An overlay without a timer counts as still.
        auto state = [&] {
            return QStringList{overlay->isVisible() ? "shown" : "hidden",
                               overlay->pictureLabel->isVisibleTo(overlay) ? "icon" : "-",
                               overlay->textLabel->isVisibleTo(overlay) ? "text" : "-",
                               overlay->progressBar->isVisibleTo(overlay) ? "bar" : "-",
                               overlay->timer && overlay->timer->isActive() ? "anim" : "still"}
                .join(' ');
        };
        QCOMPARE(state(), QStringLiteral("hidden icon text - still")); // the start-up thread finished
        m_window->slot_startBackground();
        QCOMPARE(state(), QStringLiteral("shown - - - still"));
        // Adds the bar alone; icon and text stay away as slot_startBackground left them.
        m_window->slot_setProgressBarValue(20, 5);
        QCOMPARE(state(), QStringLiteral("shown - - bar still"));
        QCOMPARE(overlay->progressBar->maximum(), 20);
        QCOMPARE(overlay->progressBar->value(), 5);
        // Brings icon, text and animation back and leaves the bar that is already shown.
        m_window->slot_startLoading();
        QCOMPARE(state(), QStringLiteral("shown icon text bar anim"));
        QCOMPARE(overlay->geometry(), m_window->rect());
        // Hides the overlay and also resets its parts, so the next wait does not start with an old
        // progress bar. The two other ways to end it must leave the same state.
        m_window->slot_networkError("x");
        QCOMPARE(state(), QStringLiteral("hidden icon text - still"));
        m_window->slot_startLoading();
        m_window->slot_initFinished();
        QCOMPARE(state(), QStringLiteral("hidden icon text - still"));
        m_window->slot_startLoading();
        m_window->slot_stopLoading();
        QCOMPARE(state(), QStringLiteral("hidden icon text - still"));
        // The request layer reaches the overlay by name.
        QVERIFY(QMetaObject::invokeMethod(m_window, "slot_setProgressBarValue", Qt::DirectConnection,
                                          Q_ARG(int, 3), Q_ARG(int, 3)));
        QCOMPARE(overlay->progressBar->value(), 3);
        // The overlay has to follow the window's size, or part of the window could be reached
        // beside it.
        m_window->resize(900, 720);
        QCOMPARE(overlay->size(), QSize(900, 720));
    }

    // showDialog(false) maximises and showDialog(true) brings the normal state back, except that a
    // minimised window stays minimised.
    void windowState()
    {
        m_window->showDialog(false);
        QVERIFY(m_window->windowState() & Qt::WindowMaximized);
        m_window->showDialog(true);
        QCOMPARE(m_window->windowState(), Qt::WindowNoState);
        m_window->showMinimized();
        m_window->showDialog(true);
        QVERIFY(m_window->windowState() & Qt::WindowMinimized);
        QVERIFY(!(m_window->windowState() & Qt::WindowMaximized));
        m_window->showNormal();

        // A double-click on the title bar toggles; not while the guide is shown.
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, QPoint(600, 20));
        QVERIFY(m_window->windowState() & Qt::WindowMaximized);
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, QPoint(600, 20));
        QCOMPARE(m_window->windowState(), Qt::WindowNoState);
        m_window->showNewbieGuide();
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, QPoint(600, 20));
        QCOMPARE(m_window->windowState(), Qt::WindowNoState);
    }

    void languageChangeRetitlesTheTabs()
    {
        // A text the program does not use, so the right title afterwards can only come from the
        // language change.
        tab("monitorTab")->setText("x");
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(m_window, &change);
        QCOMPARE(tab("monitorTab")->text(), QStringLiteral("物流监控"));
    }

    // Answer 0 cancels and 1 agrees. With busy threads two questions come one after the other, and
    // the second is asked only if the first was agreed to.
    void exitButton_data()
    {
        QTest::addColumn<bool>("threadsBusy");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("closed");
        const QString busy = "后台正在处理任务中，请您确定是否退出程序？";
        const QString quit = "确定退出程序？";
        QTest::newRow("idle, cancel") << false << QList<int>{0} << QStringList{quit} << false;
        QTest::newRow("idle, ok") << false << QList<int>{1} << QStringList{quit} << true;
        QTest::newRow("busy, cancel first") << true << QList<int>{0} << QStringList{busy} << false;
        // Agreeing to the first question already stops the threads, so this row expects one stop
        // although the window stays open.
        QTest::newRow("busy, ok then cancel") << true << QList<int>{1, 0} << QStringList{busy, quit} << false;
        QTest::newRow("busy, ok twice") << true << QList<int>{1, 1} << QStringList{busy, quit} << true;
    }
    void exitButton()
    {
        QFETCH(bool, threadsBusy);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, texts);
        QFETCH(bool, closed);
        m_addressThreadsBusy = threadsBusy;
        // Queued before the click, because the questions are asked and answered while the click is
        // being handled.
        for (int a : answers)
            DialogAnswers::queueMessageBox(a);
        MainLogCapture log;
        QTest::mouseClick(m_window->titleBar()->closeButton(), Qt::LeftButton);
        QStringList shown;
        for (const auto &box : DialogAnswers::shownBoxes()) {
            QCOMPARE(box.title, QStringLiteral("提示"));
            shown << box.text;
        }
        QCOMPARE(shown, texts);
        // One stop for busy threads whose first question was agreed to, otherwise none: busy with
        // {1, 0} gives 1, busy with {0} gives 0.
        QCOMPARE(m_stops, threadsBusy && answers.first() == 1 ? 1 : 0);
        QCOMPARE(m_quits, closed ? 1 : 0);
        QCOMPARE(log.count("程序退出， 再见！"), closed ? 1 : 0);
        if (closed)
            QTRY_VERIFY(m_window.isNull()); // deleted on close
        else
            QVERIFY(m_window->isVisible());
    }

    void closeWhileSynchronising_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("cancel") << 0;
        QTest::newRow("ok") << 1;
    }
    // Closes through close() and not the button, so only the question about the synchronisation is
    // asked. A cancel must make close() return false.
    void closeWhileSynchronising()
    {
        QFETCH(int, answer);
        m_syncBusy = true;
        DialogAnswers::queueMessageBox(answer);
        MainLogCapture log;
        const bool closed = m_window->close();
        QCOMPARE(closed, answer == 1);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().title, QStringLiteral("警告"));
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("后台数据正在同步中，确定要继续退出吗？！"));
        // The answer doubles as the expected count: 0 leaves no farewell in the log and no quit, 1
        // gives one of each.
        QCOMPARE(log.count("程序退出， 再见！"), answer);
        QCOMPARE(m_quits, answer);
    }

    void guideEndsInThePrintTemplates()
    {
        m_window->showNormal();
        m_window->showNewbieGuide();
        QPointer<NewbieGuide> guide = m_window->newbieGuide();
        QVERIFY(guide);
        QCOMPARE(guide->size(), m_window->size());
        m_window->resize(1000, 700);
        QCOMPARE(guide->size(), QSize(1000, 700));
        auto *next = guide->findChild<QPushButton *>("btnNext");
        // Six steps forward lead to the last picture, where btnLoop is shown to end the guide.
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        auto *done = guide->findChild<QPushButton *>("btnLoop");
        QVERIFY(done->isVisible());
        QTest::mouseClick(done, Qt::LeftButton);
        QCOMPARE(currentPage(), QStringLiteral("SettingsWidget"));
        QCOMPARE(m_calls, QStringList{"printTemplates"});
        QVERIFY(m_window->windowState() & Qt::WindowMaximized);
        // The window lets go of the guide at once, while the object itself is deleted later
        // through the event loop; hence the wait on the next line.
        QVERIFY(!m_window->newbieGuide());
        QTRY_VERIFY(guide.isNull());
        // Afterwards a double-click on the title bar works again.
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, QPoint(600, 20));
        QCOMPARE(m_window->windowState(), Qt::WindowNoState);
    }

    void dragging()
    {
        m_window->showNormal();
        m_window->move(100, 100);
        const QPoint start = m_window->pos();
        // The events are made by hand to carry exact global positions. Press and move are both
        // worked out before the window moves, so they differ by (50, 30), and the window must move
        // by just that much.
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(600, 20), m_window->mapToGlobal(QPoint(600, 20)),
                          Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(m_window, &press);
        // A move event names no button of its own; the held left button is in the button state,
        // which is how a drag differs from plain hovering.
        QMouseEvent move(QEvent::MouseMove, QPoint(650, 50), m_window->mapToGlobal(QPoint(650, 50)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(m_window, &move);
        QCOMPARE(m_window->pos(), start + QPoint(50, 30));
        QMouseEvent release(QEvent::MouseButtonRelease, QPoint(650, 50), m_window->mapToGlobal(QPoint(650, 50)),
                            Qt::LeftButton, Qt::NoButton, {});
        // Ends the first drag, so the maximised case below begins with a press of its own.
        QApplication::sendEvent(m_window, &release);

        // A maximised window stays where it is.
        m_window->showMaximized();
        const QPoint maxPos = m_window->pos();
        // The same two events again, still (50, 30) apart, so a maximised window that followed the
        // drag would show it in its position.
        QApplication::sendEvent(m_window, &press);
        QApplication::sendEvent(m_window, &move);
        QCOMPARE(m_window->pos(), maxPos);

        // Saves a picture of the window for viewing when the variable names a directory; nothing
        // is compared with it.
        if (!qEnvironmentVariableIsEmpty("NQP_RENDER_DIR")) {
            m_window->showNormal();
            m_window->resize(1070, 721);
            m_window->grab().save(qEnvironmentVariable("NQP_RENDER_DIR") + "/mainwindow.png");
        }
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included at the end, after the class.
NQP_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
