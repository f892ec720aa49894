// The settings page: the navigation tree drives the page stack, and the
// hosted pages of later libraries are wired by their signatures only.
#include <QFrame>
#include <QSignalSpy>
#include <QStackedWidget>

#include "support/SettingsFixture.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "common/widgets/TreeWidget.h"
#include "database/DatabaseOperator.h"
#include "settings/AccountInfoWidget.h"
#include "settings/SettingsWidget.h"
#include "settings/cards/card_number_manager.h"

// Stand-ins for the address books: they answer the identity check as told
// and record what reaches them.
class AddressBookSender : public QFrame
{
    Q_OBJECT
public:
    explicit AddressBookSender(QWidget *parent) : QFrame(parent) {}
    // Chooses the signal sent as the answer, so a test must set it before the switch is clicked.
    bool passCheck = true;
    QList<bool> privacyRequests;
    QStringList departments;
public slots:
    // Records the request first and answers within the same call, passing the requested value
    // back. With direct connections the whole exchange is over when the click returns.
    void onPrivacyChanged(bool on)
    {
        privacyRequests << on;
        if (passCheck)
            emit privacyChanged(on);
        else
            emit verifyFailed(on);
    }
    // Codes are appended, so the list shows the order of the calls as well as their values.
    void initAccountComboBox(const QString &code) { departments << code; }
signals:
    void privacyChanged(bool on);
    void verifyFailed(bool on);
};

// Has the same two slots as the sender book but no answering signals. Its privacy slot exists so
// that a request sent here by mistake would be recorded.
class AddressBookReceiver : public QFrame
{
    Q_OBJECT
public:
    explicit AddressBookReceiver(QWidget *parent) : QFrame(parent) {}
    QList<bool> privacyRequests;
    QStringList departments;
public slots:
    void onPrivacyChanged(bool on) { privacyRequests << on; }
    void initAccountComboBox(const QString &code) { departments << code; }
};

// A page of another class that happens to have the same slot.
class ForeignBook : public QFrame
{
    Q_OBJECT
public:
    explicit ForeignBook(QWidget *parent) : QFrame(parent) {}
    QStringList departments;
public slots:
    // Looks the same as the slot of the real books, so a caller that checked only for the slot
    // would end up here.
    void initAccountComboBox(const QString &code) { departments << code; }
};

// Both slots write to one list, which lets a test check their order relative to each other.
class CardPageStandIn : public QFrame
{
    Q_OBJECT
public:
    explicit CardPageStandIn(QWidget *parent) : QFrame(parent) {}
    QStringList calls;
public slots:
    void reloadCards() { calls << QStringLiteral("reloadCards"); }
    void queryHsrRights() { calls << QStringLiteral("queryHsrRights"); }
};

namespace {

// The values are indexes into the tree's items list, so their order must follow the order in which
// the tree holds its entries.
enum TreeItem { MonthlyItem = 0, AddressBookItem, SenderItem, ReceiverItem, ImportItem, PrintItem, SystemItem };

template <typename T>
void registerPage(SettingsPageFactory::Kind kind)
{
    SettingsPageFactory::setFactory(kind, [](DatabaseOperator *, QWidget *parent) { return new T(parent); });
}

// Works only on a shown page: an item that is not laid out or sits under a folded parent has no
// valid rectangle. The failed QVERIFY2 then marks the test as failed but returns from this helper
// only.
void pressItem(TreeWidget *tree, int item)
{
    QTreeWidgetItem *entry = tree->items.at(item);
    const QRect rect = tree->visualItemRect(entry);
    QVERIFY2(rect.isValid(), "tree item not visible");
    // visualItemRect gives viewport coordinates, and item views take their mouse events there, so
    // the click goes to the viewport and not to the tree itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

} // namespace

// Each test gets a new fixture from init and builds its own page. The page is a local of the test,
// so it is gone before cleanup destroys the database it points to.
class TestSettingsWidget : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFixture> fixture;

    // Builds the page with the factories registered so far; later registrations do not change it.
    // The size is fixed so that the tree has room for the items that tests click.
    std::unique_ptr<SettingsWidget> makePage()
    {
        auto page = std::make_unique<SettingsWidget>(fixture->database());
        page->resize(1100, 800);
        return page;
    }

private slots:
    // QtTest calls this before each test and also before each data row. If a check fails here, the
    // test itself is not run.
    void init()
    {
        fixture = std::make_unique<SettingsFixture>();
        QVERIFY(fixture->isValid());
        QVERIFY(fixture->login("demo", "demo123"));
    }
    void cleanup() { fixture.reset(); }

    // Only the sender book is registered, so the other hosted pages show their placeholders. The
    // six pages are the five kinds the factory knows plus the account page.
    void startState()
    {
        registerPage<AddressBookSender>(SettingsPageFactory::SenderBook);
        auto page = makePage();
        QCOMPARE(page->stack()->count(), 6);
        // Asks by class name through the meta object, not by C++ type.
        QVERIFY(page->stack()->currentWidget()->inherits("AddressBookSender"));
        QCOMPARE(page->tree()->currentItem(), page->tree()->items.at(SenderItem));
        // Items without children have nothing to unfold and are skipped.
        for (QTreeWidgetItem *item : page->tree()->items)
            if (item->childCount() > 0)
                QVERIFY(item->isExpanded());
        // Pages without a factory are empty frames, each with its own name.
        QCOMPARE(page->page(SettingsWidget::ReceiverPage)->objectName(), QString("receiverBookPlaceholder"));
        QCOMPARE(page->page(SettingsWidget::MonthlyCardPage)->objectName(), QString("monthlyCardsPlaceholder"));
        // The account page is there without a factory, unlike the hosted pages.
        QVERIFY(qobject_cast<AccountInfoWidget *>(page->page(SettingsWidget::AccountPage)));
    }

    void treeDrivesStack_data()
    {
        QTest::addColumn<int>("first");  // item pressed before, -1 none
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("expectedPage");
        QTest::addColumn<int>("expectedItem");
        // The sender page is already shown at the start, so another item is pressed first;
        // otherwise this row would pass without a page change.
        QTest::newRow("寄件人") << int(ImportItem) << int(SenderItem) << int(SettingsWidget::SenderPage) << int(SenderItem);
        QTest::newRow("收件人") << -1 << int(ReceiverItem) << int(SettingsWidget::ReceiverPage) << int(ReceiverItem);
        QTest::newRow("批量导入模板") << -1 << int(ImportItem) << int(SettingsWidget::ImportTemplatePage) << int(ImportItem);
        QTest::newRow("面单打印模板") << -1 << int(PrintItem) << int(SettingsWidget::PrintTemplatePage) << int(PrintItem);
        QTest::newRow("月结卡号管理") << -1 << int(MonthlyItem) << int(SettingsWidget::MonthlyCardPage) << int(MonthlyItem);
        QTest::newRow("系统设置") << -1 << int(SystemItem) << int(SettingsWidget::AccountPage) << int(SystemItem);
        // The address book entry has no page of its own. Pressing it selects and folds or unfolds
        // it, while the stack stays where it was.
        QTest::newRow("通讯录 keeps import page") << int(ImportItem) << int(AddressBookItem)
                                               << int(SettingsWidget::ImportTemplatePage) << int(AddressBookItem);
        QTest::newRow("通讯录 keeps account page") << int(SystemItem) << int(AddressBookItem)
                                                << int(SettingsWidget::AccountPage) << int(AddressBookItem);
    }
    void treeDrivesStack()
    {
        QFETCH(int, first);
        QFETCH(int, item);
        QFETCH(int, expectedPage);
        QFETCH(int, expectedItem);
        auto page = makePage();
        page->show();
        // Clicks need a laid-out tree, so the test waits until the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        if (first >= 0)
            pressItem(page->tree(), first);
        // Read after the first press and just before the second, so that only the press under test
        // can account for the change.
        const bool wasExpanded = page->tree()->items.at(AddressBookItem)->isExpanded();
        pressItem(page->tree(), item);
        QCOMPARE(page->stack()->currentWidget(), page->page(SettingsWidget::Page(expectedPage)));
        QCOMPARE(page->tree()->currentItem(), page->tree()->items.at(expectedItem));
        if (item == AddressBookItem)
            QCOMPARE(page->tree()->items.at(AddressBookItem)->isExpanded(), !wasExpanded);
    }

    // The main window's calls, after another page asked for a settings page.
    void slotsSwitchPages_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<int>("expectedPage");
        QTest::addColumn<int>("expectedItem"); // -1: unchanged
        // Shows the sender page but leaves the tree selection alone, unlike slot_addr_book_send.
        QTest::newRow("slot_addr_book") << QByteArray("slot_addr_book") << int(SettingsWidget::SenderPage) << -1;
        QTest::newRow("slot_addr_book_send") << QByteArray("slot_addr_book_send") << int(SettingsWidget::SenderPage) << int(SenderItem);
        QTest::newRow("slot_addr_book_receive") << QByteArray("slot_addr_book_receive") << int(SettingsWidget::ReceiverPage) << int(ReceiverItem);
        QTest::newRow("slot_template_import") << QByteArray("slot_template_import") << int(SettingsWidget::ImportTemplatePage) << int(ImportItem);
        QTest::newRow("slot_template_print_bill") << QByteArray("slot_template_print_bill") << int(SettingsWidget::PrintTemplatePage) << int(PrintItem);
        QTest::newRow("slot_manager_monthly") << QByteArray("slot_manager_monthly") << int(SettingsWidget::MonthlyCardPage) << int(MonthlyItem);
        QTest::newRow("slot_changedSystem") << QByteArray("slot_changedSystem") << int(SettingsWidget::AccountPage) << int(SystemItem);
    }
    void slotsSwitchPages()
    {
        QFETCH(QByteArray, slot);
        QFETCH(int, expectedPage);
        QFETCH(int, expectedItem);
        auto page = makePage();
        // Start elsewhere, with the address book folded.
        page->slot_template_print_bill();
        // Folded so that a slot which has to unfold the entry makes a visible difference.
        page->tree()->items.at(AddressBookItem)->setExpanded(false);
        // Called by name; invokeMethod returns false if there is no such slot, so a renamed slot
        // fails here.
        QVERIFY(QMetaObject::invokeMethod(page.get(), slot.constData()));
        QCOMPARE(page->stack()->currentWidget(), page->page(SettingsWidget::Page(expectedPage)));
        // For -1 the selection must still be the print item, which the start step above selected.
        QCOMPARE(page->tree()->currentItem(),
                 page->tree()->items.at(expectedItem >= 0 ? expectedItem : int(PrintItem)));
        // Only the two slots that select an item below the address book may unfold it.
        // slot_addr_book shows the sender page too, but the entry stays folded.
        const bool bookWanted = slot == "slot_addr_book_send" || slot == "slot_addr_book_receive";
        QCOMPARE(page->tree()->items.at(AddressBookItem)->isExpanded(), bookWanted);
    }

    // A signal is an ordinary public function in Qt, so the test can emit it on the account page
    // directly. A count of exactly 1 also rules out a double connection.
    void logoutIsRelayed()
    {
        auto page = makePage();
        QSignalSpy spy(page.get(), &SettingsWidget::userLogout);
        emit page->accountPage()->userLogout();
        QCOMPARE(spy.count(), 1);
    }

    // The switch reaches the sender address book only; the switch is stored
    // once the check passed and goes back when it failed.
    void privacySwitchIsCheckedBySenderBook_data()
    {
        QTest::addColumn<bool>("passes");
        QTest::newRow("check passes") << true;
        QTest::newRow("check fails") << false;
    }
    // The switch starts on and the click asks for off. If the check passes, off is stored; if it
    // fails, on remains. That is why both the stored flag and the switch are expected to equal
    // !passes.
    void privacySwitchIsCheckedBySenderBook()
    {
        QFETCH(bool, passes);
        registerPage<AddressBookSender>(SettingsPageFactory::SenderBook);
        registerPage<AddressBookReceiver>(SettingsPageFactory::ReceiverBook);
        // Stored before the page is built, so that the switch comes up checked.
        QVERIFY(fixture->database()->setSecondPasswordFlag(true));
        auto page = makePage();
        auto *sender = qobject_cast<AddressBookSender *>(page->page(SettingsWidget::SenderPage));
        auto *receiver = qobject_cast<AddressBookReceiver *>(page->page(SettingsWidget::ReceiverPage));
        QVERIFY(sender && receiver);
        sender->passCheck = passes;
        // The switch can only be clicked while its page is the visible one of the stack.
        page->slot_changedSystem();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));

        auto *toggle = page->accountPage()->findChild<CheckBox *>("privacySwitch");
        QVERIFY(toggle && toggle->checked);
        QTest::mouseClick(toggle, Qt::LeftButton);

        // One click makes one request, and it carries the new value, not the old one.
        QCOMPARE(sender->privacyRequests, QList<bool>{false});
        QVERIFY(receiver->privacyRequests.isEmpty());
        bool stored = !passes;
        QVERIFY(fixture->database()->secondPasswordFlag(stored));
        QCOMPARE(stored, !passes);
        QCOMPARE(toggle->checked, !passes);
    }

    // Without a page able to check the identity the switch cannot change.
    void privacySwitchWithoutSenderBook()
    {
        // No sender book is registered here, so the click finds nobody to answer it. The switch
        // must stay off, the stored flag must stay false and the log must say why.
        QVERIFY(fixture->database()->setSecondPasswordFlag(false));
        ClientLogCapture log; // wiring a page that lacks the members warns about nothing
        auto page = makePage();
        page->slot_changedSystem();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        auto *toggle = page->accountPage()->findChild<CheckBox *>("privacySwitch");
        QVERIFY(toggle && !toggle->checked);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->checked);
        // Starts as the opposite of the expected value, so a false below must have come from the
        // database.
        bool stored = true;
        QVERIFY(fixture->database()->secondPasswordFlag(stored));
        QVERIFY(!stored);
        // Qt's own warnings about failed connections begin with this text. The capture was started
        // before makePage, so it covers the wiring.
        QVERIFY(!log.contains("QObject::connect"));
        QVERIFY(log.contains("无法验证身份"));
    }

    // Two calls show that each code is passed on, once per book and in order.
    void refreshDepartmentsReachesBothBooks()
    {
        registerPage<AddressBookSender>(SettingsPageFactory::SenderBook);
        registerPage<AddressBookReceiver>(SettingsPageFactory::ReceiverBook);
        auto page = makePage();
        page->refreshDepartments("D001");
        page->refreshDepartments("D002");
        auto *sender = qobject_cast<AddressBookSender *>(page->page(SettingsWidget::SenderPage));
        auto *receiver = qobject_cast<AddressBookReceiver *>(page->page(SettingsWidget::ReceiverPage));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(sender->departments, (QStringList{"D001", "D002"}));
        QCOMPARE(receiver->departments, (QStringList{"D001", "D002"}));
    }

    void refreshDepartmentsSkipsOtherClasses()
    {
        // A page of another class in the receiver's slot, and the receiver
        // page in the sender's slot: neither is called.
        registerPage<AddressBookReceiver>(SettingsPageFactory::SenderBook);
        // Both misplaced pages have a matching slot, so the only thing that can keep them from
        // being called is a check of the class.
        registerPage<ForeignBook>(SettingsPageFactory::ReceiverBook);
        auto page = makePage();
        ClientLogCapture log;
        page->refreshDepartments("D001");
        QVERIFY(qobject_cast<AddressBookReceiver *>(page->page(SettingsWidget::SenderPage))->departments.isEmpty());
        QVERIFY(qobject_cast<ForeignBook *>(page->page(SettingsWidget::ReceiverPage))->departments.isEmpty());
        // Qt logs a warning naming invokeMethod when the method is missing, so an attempted call
        // would show up here.
        QVERIFY(!log.contains("invokeMethod"));

        // With placeholders only, nothing happens either.
        SettingsPageFactory::clear();
        // Clearing the factories affects only pages built afterwards, hence a second page. The
        // same capture is still running.
        auto bare = makePage();
        bare->refreshDepartments("D001");
        QVERIFY(!log.contains("invokeMethod"));
    }

    // Every visit to the monthly-card page reloads the cards; the
    // high-speed-rail rights follow only with feature switch 7 on.
    void monthlyCardVisit_data()
    {
        QTest::addColumn<bool>("highSpeedRail");
        QTest::addColumn<QStringList>("expected");
        // Two visits are made, so the calls of one visit appear twice; with the switch on, the
        // reload comes before the rights query each time.
        QTest::newRow("switch 7 off") << false << QStringList{"reloadCards", "reloadCards"};
        QTest::newRow("switch 7 on") << true
                                     << QStringList{"reloadCards", "queryHsrRights", "reloadCards", "queryHsrRights"};
    }
    void monthlyCardVisit()
    {
        QFETCH(bool, highSpeedRail);
        QFETCH(QStringList, expected);
        registerPage<CardPageStandIn>(SettingsPageFactory::MonthlyCards);
        GlobalData::instance()->setFeature(7, highSpeedRail);
        auto page = makePage();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        auto *cards = qobject_cast<CardPageStandIn *>(page->page(SettingsWidget::MonthlyCardPage));
        QVERIFY(cards);
        // Building and showing the window is not a visit and must not load anything yet.
        QVERIFY(cards->calls.isEmpty());
        // The first visit comes from a click in the tree and the second from the slot, with the
        // address book in between to leave the page. Both ways must trigger the same calls.
        pressItem(page->tree(), MonthlyItem);
        page->slot_addr_book_send();
        page->slot_manager_monthly();
        QCOMPARE(cards->calls, expected);
        QCOMPARE(page->stack()->currentWidget(), cards);
    }

    // The real monthly-card page: a visit asks the gateway for the card list,
    // and for the high-speed-rail rights only with switch 7 on.
    void monthlyCardVisitReachesGateway_data()
    {
        QTest::addColumn<bool>("highSpeedRail");
        QTest::newRow("switch 7 off") << false;
        QTest::newRow("switch 7 on") << true;
    }
    // Uses the real page and counts requests at the fixture's gateway, so the path from the slot
    // to the network is covered.
    void monthlyCardVisitReachesGateway()
    {
        QFETCH(bool, highSpeedRail);
        const QString cardList = QStringLiteral("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/50");
        const QString hsrRights = QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f30");
        SettingsPageFactory::setFactory(SettingsPageFactory::MonthlyCards, [](DatabaseOperator *db, QWidget *parent) {
            return new card_number_manager(db, parent);
        });
        GlobalData::instance()->setFeature(7, highSpeedRail);
        auto page = makePage();
        QVERIFY(qobject_cast<card_number_manager *>(page->page(SettingsWidget::MonthlyCardPage)));
        // Requests made while logging in or building the page must not count as part of the visit.
        fixture->gateway().clearRequests();
        page->slot_manager_monthly();
        // The request goes out asynchronously; the macro keeps the event loop running until the
        // count fits or 10 seconds have passed.
        QTRY_COMPARE_WITH_TIMEOUT(fixture->gateway().requestCount(cardList), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->monthlyCards().isEmpty(), 10000);
        // The zero is checked after the cards have arrived. By then the event loop has run for a
        // while, so an unwanted second request would have had time to go out.
        if (highSpeedRail)
            QTRY_COMPARE_WITH_TIMEOUT(fixture->gateway().requestCount(hsrRights), 1, 10000);
        else
            QCOMPARE(fixture->gateway().requestCount(hsrRights), 0);
    }

    // With switch 7 on both calls of a visit are due, but the placeholder has neither slot. Qt
    // would log "No such method" if they were tried anyway.
    void monthlyCardPlaceholderIsQuiet()
    {
        GlobalData::instance()->setFeature(7, true);
        auto page = makePage();
        ClientLogCapture log;
        page->slot_manager_monthly();
        QCOMPARE(page->stack()->currentWidget()->objectName(), QString("monthlyCardsPlaceholder"));
        QVERIFY(!log.contains("No such method"));
    }

    // Each factory notes what it was given and returns a plain frame, so the arguments can be
    // compared after the page is built.
    void hostedPagesGetDatabaseAndParent()
    {
        QList<QPair<DatabaseOperator *, QWidget *>> seen;
        for (int kind = 0; kind < SettingsPageFactory::KindCount; ++kind)
            SettingsPageFactory::setFactory(SettingsPageFactory::Kind(kind),
                                            [&seen](DatabaseOperator *db, QWidget *parent) {
                                                seen.append({db, parent});
                                                return new QFrame(parent);
                                            });
        // Declared before the page, which is its child on the stack. Locals are destroyed in
        // reverse order, so the page goes first and the window does not try to delete it.
        QWidget window;
        SettingsWidget page(fixture->database(), &window);
        QCOMPARE(page.mainWindow(), &window);
        QCOMPARE(seen.size(), 5);
        // The index into the list is used as the kind, which holds only if the page builds its
        // hosted pages in enum order.
        for (int kind = 0; kind < seen.size(); ++kind) {
            QCOMPARE(seen.at(kind).first, fixture->database());
            // The import templates are built without a parent.
            QCOMPARE(seen.at(kind).second,
                     kind == SettingsPageFactory::ImportTemplates ? nullptr : static_cast<QWidget *>(&page));
        }
        // Adding a widget to a QStackedWidget makes the stack its parent. So the page built
        // without a parent has an owner in the end, like the others.
        for (int i = 0; i < page.stack()->count(); ++i)
            QCOMPARE(page.stack()->widget(i)->parentWidget(), page.stack());
    }
};

// The five Q_OBJECT classes above are defined in a .cpp, so their moc output has to be included
// after them.
NQP_TEST_MAIN(TestSettingsWidget)
#include "tst_settingswidget.moc"
