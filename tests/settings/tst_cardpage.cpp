// The monthly-card page against the sandbox gateway: the card list, adding a
// card through the dialog, choosing the default card, deleting cards (a
// blocking POST of the raw card number), failures that keep local data, the
// high-speed-rail rights and the application link.
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "support/CardFixture.h"
#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "common/widgets/InputWidgets.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "database/HsrRecords.h"
#include "platform/DialogAnswers.h"
#include "settings/cards/MonthlyCardDialog.h"
#include "settings/cards/MonthlyCardStore.h"
#include "settings/cards/MonthlyCardWidget.h"
#include "settings/cards/card_number_manager.h"

using namespace CardTest;

namespace {

// The gateway counts requests and injects faults by these exact paths, so a list request never
// disturbs the count of an add or a deletion.
const QString kList = QStringLiteral("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/50");
const QString kAdd = QStringLiteral("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f10");
const QString kDefault = QStringLiteral("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f20");
const QString kDelete = QStringLiteral("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f40");
const QString kHsr = QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f30");

// The sandbox account's cards: 7551234567 (approved, default), 7557654321
// (approved), 7550000099 (status 0).
const QString kDefaultCard = QStringLiteral("7551234567");
const QString kOtherApproved = QStringLiteral("7557654321");
const QString kUnknownStatus = QStringLiteral("7550000099");

// Uses isHidden() instead of isVisible(): it reports whether the label itself was hidden,
// independently of whether its parents are on screen.
bool emptyStateShown(const card_number_manager &page)
{
    return !page.findChild<QLabel *>("emptyPicture")->isHidden();
}

} // namespace

// The tests drive the real page with mouse clicks and then compare four places that must agree:
// the tiles, the local table, the shared global data and the state or requests of the gateway.
class CardPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CardFixture> m_f;
    // Works on the database owned by the fixture, so it must be destroyed before m_f. The
    // declaration order and cleanup() both see to that.
    std::unique_ptr<card_number_manager> m_page;

    // Looks the tile up anew on each call, because a list reply replaces the tile objects. Keep a
    // QPointer, not a raw result, across a reload. Returns null if the page has no tile for the
    // card.
    MonthlyCardWidget *tile(const QString &card)
    {
        for (MonthlyCardWidget *t : m_page->tiles())
            if (t->cardNumber() == card)
                return t;
        return nullptr;
    }

    // Keeps the page's own order, so comparisons with it check the sequence of the tiles as well
    // as their numbers.
    QStringList cardNumbers()
    {
        QStringList out;
        for (MonthlyCardWidget *t : m_page->tiles())
            out << t->cardNumber();
        return out;
    }

    // Requests the list and waits for the tiles. A failed check here leaves only this helper; the
    // calling test runs on, so a first failure in it may be followed by others.
    void loadList(int expectedTiles)
    {
        // Counted relative to the earlier requests, so the helper does not depend on being the
        // first to ask for the list.
        const int before = m_f->gateway().requestCount(kList);
        m_page->reloadCards();
        QTRY_COMPARE(m_f->gateway().requestCount(kList), before + 1);
        QTRY_COMPARE(m_page->tiles().size(), expectedTiles);
        QCoreApplication::processEvents();
    }

    // Opens the dialog with the real button and fills it with values that pass its checks, but
    // does not press "确定". The card 7551112222 is not among the sandbox account's three. Returns
    // null if no dialog came up, so callers check the result first.
    MonthlyCardDialog *openAddDialog()
    {
        QTest::mouseClick(m_page->findChild<QPushButton *>("addButton"), Qt::LeftButton);
        auto *dialog = m_page->findChild<MonthlyCardDialog *>();
        if (dialog) {
            const QStringList values{"深圳测试贸易有限公司", "南山区科技园路1号", "7551112222",
                                     "张三", "0755-88886666", "91440300MA5"};
            const char *names[] = {"companyNameEdit", "companyAddressEdit", "cardNumberEdit",
                                   "contactEdit",     "contactPhoneEdit",   "registrationEdit"};
            for (int i = 0; i < 6; ++i)
                dialog->findChild<CLineEdit *>(QLatin1String(names[i]))->setText(values.at(i));
        }
        return dialog;
    }

    // Delete mode shows in two places, the pressed button and the global flag. Both are checked,
    // because a click on a tile means deletion instead of choosing the default while the mode is
    // on.
    void enterDeleteMode()
    {
        auto *button = m_page->findChild<QPushButton *>("deleteButton");
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isChecked());
        QVERIFY(GlobalData::instance()->cardDeleteMode);
    }

private slots:
    void init()
    {
        m_f.reset(new CardFixture);
        QVERIFY(m_f->isValid());
        // Needs the fixture's database, so the fixture is built and checked first.
        m_page.reset(new card_number_manager(m_f->database(), nullptr));
        m_page->resize(900, 600);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void cleanup()
    {
        m_page.reset();
        // Lets events that the page left behind run while the database and the gateway still
        // exist.
        QCoreApplication::processEvents();
        m_f.reset();
    }

    // One reply feeds several places with different filters. The tiles and the local table take
    // three cards, while the global list takes the two approved ones; the card with status 0 is
    // shown as 未通过.
    void listIsFetchedAndMirrored()
    {
        loadList(3);
        const SandboxRequest request = m_f->gateway().lastRequest(kList);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("token"), QByteArray("card-test-token"));
        QCOMPARE(cardNumbers(), (QStringList{kDefaultCard, kOtherApproved, kUnknownStatus}));
        QVERIFY(tile(kDefaultCard)->isDefault);
        QCOMPARE(tile(kUnknownStatus)->statusText(), QStringLiteral("未通过"));
        QCOMPARE(m_f->storedCards().size(), 3);
        QCOMPARE(m_f->database()->defaultMonthlyCard(), kDefaultCard);
        QCOMPARE(GlobalData::instance()->monthlyCards(), (QStringList{kDefaultCard, kOtherApproved}));
        // Payment method 1 is on offer while there is an approved card; deletingTheOnlyCard()
        // checks that it is withdrawn.
        QVERIFY(offeredPayMethods.contains(1));
        QVERIFY(!emptyStateShown(*m_page));
        // Three 210 px columns fit into 900 px.
        QCOMPARE(tile(kOtherApproved)->y(), tile(kDefaultCard)->y());
        // The step from one tile to the next is the 210 px column plus a gap of 30 px. Three
        // columns take 3 * 210 + 2 * 30 = 690 px; a fourth would need 930 px and not fit.
        QCOMPARE(tile(kOtherApproved)->x() - tile(kDefaultCard)->x(), 240);
    }

    // An error status, a reply that cannot be parsed and no reply at all must look the same to the
    // user.
    void listFailureKeepsLocalData_data()
    {
        QTest::addColumn<SandboxFault>("fault");
        QTest::newRow("HTTP 500") << SandboxFault::httpStatus(500, "oops");
        QTest::newRow("not JSON") << SandboxFault::rawBody("<html>busy</html>");
        QTest::newRow("connection dropped") << SandboxFault::dropConnection();
    }

    void listFailureKeepsLocalData()
    {
        QFETCH(SandboxFault, fault);
        // A good list comes first, so that there are tiles, rows and approved cards that the
        // failure could wrongly erase.
        loadList(3);
        const QStringList stored = m_f->storedCards();
        m_f->gateway().setFault(kList, fault);
        DialogAnswers::queueMessageBox(0);
        m_page->reloadCards();
        QTRY_COMPARE(shownBoxes(), QStringList{"错误|网络异常，请检查网络连接"});
        // The empty picture appears although the three tiles are still held by the page, so the
        // picture says nothing about whether cards are known.
        QVERIFY(emptyStateShown(*m_page));
        QCOMPARE(m_f->storedCards(), stored);
        QCOMPARE(m_page->tiles().size(), 3);
        QCOMPARE(GlobalData::instance()->monthlyCards().size(), 2);
        QVERIFY(offeredPayMethods.contains(1));
    }

    void addingACard()
    {
        loadList(3);
        // The page deletes the dialog after a successful add. The QPointer lets the test wait for
        // that without touching a freed object.
        QPointer<MonthlyCardDialog> dialog = openAddDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(dialog->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        // No event loop has run since the click, so the answer cannot have been handled yet. A
        // disabled dialog takes no second click, which keeps one entry from being sent twice.
        QVERIFY(!dialog->isEnabled()); // while the request runs

        QTRY_VERIFY(!dialog);
        QCOMPARE(shownBoxes(), QStringList{"提示|新增月结卡号成功"});
        // Spot checks of the names under which the dialog's values travel. "recordWay" is the
        // registration type, here 1, as the helper leaves the radio buttons alone.
        const QJsonObject body = QJsonDocument::fromJson(m_f->gateway().lastRequest(kAdd).body).object();
        QCOMPARE(body.value("customerCode").toString(), QStringLiteral("7551112222"));
        QCOMPARE(body.value("recordWay").toString(), QStringLiteral("1"));
        QCOMPARE(body.value("decissionMakerPhone").toString(), QStringLiteral("0755-88886666"));
        // The list is fetched again and shows the new, approved card.
        QTRY_COMPARE(m_page->tiles().size(), 4);
        QCOMPARE(tile("7551112222")->statusText(), QStringLiteral("已通过"));
        QVERIFY(GlobalData::instance()->monthlyCards().contains("7551112222"));
        QCOMPARE(m_f->storedCards().size(), 4);
    }

    // Replies of the add that reached the client, accepting or refusing it;
    // each is followed by the list. A card the list holds ends the dialog; a
    // refused card it does not hold leaves the dialog open for a correction,
    // with the refusal told once.
    void addReplies_data()
    {
        QTest::addColumn<QByteArray>("reply"); // empty: the gateway's own answer
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("company");   // empty: the dialog's usual one
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("held");

        QTest::newRow("manual review")
            << QByteArray(R"({"success":true,"obj":"3","errorMessage":""})") << "7551112222"
            << QString()
            << QStringList{"提示|您填写的月结信息与签署协议时录入信息不符，请与对应快递员/销售沟通进行人工审核"}
            << true;
        // Accepted without a message: no box is expected, yet the dialog must still close because
        // the list holds the card.
        QTest::newRow("added, nothing to say")
            << QByteArray(R"({"success":true,"obj":"2"})") << "7551112222" << QString()
            << QStringList{} << true;
        // Uses a card the account already has, so the gateway itself produces the refusal. The
        // dialog closes all the same, since what the list holds decides, not the refusal.
        QTest::newRow("card already bound") << QByteArray() << kDefaultCard << QString()
                                            << QStringList{"错误|该月结卡号已绑定，请勿重复添加"}
                                            << true;
        // The gateway bound the card before the reply was turned into a
        // refusal on its way.
        QTest::newRow("refused without message")
            << QByteArray(R"({"success":false,"errorMessage":""})") << "7551112222" << QString()
            << QStringList{"错误|该账户无月结卡号"} << true;
        // A refusal that carries "params" is expected to show its text in two boxes.
        QTest::newRow("refused with params")
            << QByteArray(R"({"success":false,"errorMessage":"资料有误","params":["a",{"b":1}]})")
            << "7551112222" << QString() << QStringList{"错误|资料有误", "错误|资料有误"} << true;
        // A blank company name passes the dialog; the gateway refuses it.
        QTest::newRow("refused, not held")
            << QByteArray() << "7551112222" << QStringLiteral("   ")
            << QStringList{"错误|月结信息不完整"} << false;
    }

    void addReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, card);
        QFETCH(QString, company);
        QFETCH(QStringList, boxes);
        QFETCH(bool, held);
        loadList(3);
        // A prepared reply replaces the gateway's answer for the add alone; the list that follows
        // is answered normally.
        if (!reply.isEmpty())
            m_f->gateway().setFault(kAdd, SandboxFault::rawBody(reply));
        const int listsBefore = m_f->gateway().requestCount(kList);

        QPointer<MonthlyCardDialog> dialog = openAddDialog();
        QVERIFY(dialog);
        dialog->findChild<CLineEdit *>("cardNumberEdit")->setText(card);
        if (!company.isEmpty())
            dialog->findChild<CLineEdit *>("companyNameEdit")->setText(company);
        // Queues one answer for each expected box, before the click that leads to them.
        for (int i = 0; i < boxes.size(); ++i)
            DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(dialog->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QCOMPARE(m_f->gateway().requestCount(kAdd), 0); // not sent before the loop runs
        // The list is read once more after an acceptance and after a refusal alike; its content
        // then decides about the dialog.
        QTRY_COMPARE(m_f->gateway().requestCount(kList), listsBefore + 1);
        if (held) {
            QTRY_VERIFY(!dialog);
            QTRY_VERIFY(tile(card));
            // The page must also forget the dialog, not just destroy it, or its pointer would
            // dangle.
            QCOMPARE(m_page->openDialog(), nullptr);
        } else {
            // The dialog becomes usable again only after the list reply was handled, hence the
            // wait. It must be the same dialog, with the entries still in it.
            QTRY_VERIFY(dialog && dialog->isEnabled());
            QCOMPARE(m_page->openDialog(), dialog.data());
            QVERIFY(!tile(card));
            QCOMPARE(m_page->tiles().size(), 3);
            QCOMPARE(m_f->storedCards().size(), 3);
        }
        QCoreApplication::processEvents();
        // Compared last, after pending events have run, so that a surplus box would be noticed.
        QCOMPARE(shownBoxes(), boxes);
        QCOMPARE(m_f->gateway().requestCount(kAdd), 1);
    }

    // Replies that settle nothing. The last row differs from "refused without message" in
    // addReplies_data() only in lacking the "errorMessage" key: with the key, even empty, it
    // counts as a refusal; without it the outcome is unknown.
    void addUnanswered_data()
    {
        QTest::addColumn<SandboxFault>("fault");
        QTest::newRow("reply lost") << SandboxFault::dropConnection();
        QTest::newRow("HTTP 500") << SandboxFault::httpStatus(500, "<html>oops</html>");
        QTest::newRow("not JSON") << SandboxFault::rawBody("<html>busy</html>");
        QTest::newRow("empty body") << SandboxFault::rawBody(QByteArray());
        QTest::newRow("empty obj only") << SandboxFault::rawBody(R"({"obj":{}})");
        QTest::newRow("success not a boolean") << SandboxFault::rawBody(R"({"success":"x"})");
        QTest::newRow("refusal without text") << SandboxFault::rawBody(R"({"success":false})");
    }

    // The gateway bound the card and its answer was lost or spoiled (neither
    // an acceptance nor a refusal): the list is read, shows the card, and the
    // clerk is told so.
    void addUnanswered()
    {
        QFETCH(SandboxFault, fault);
        loadList(3);
        m_f->gateway().setFault(kAdd, fault);
        QPointer<MonthlyCardDialog> dialog = openAddDialog();
        QVERIFY(dialog);
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(dialog->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(shownBoxes(), QStringList{"提示|未收到新增的应答，该月结卡号已在列表中。"});
        // The page finds out by reading the list and does not send the add again by itself.
        QCOMPARE(m_f->gateway().requestCount(kAdd), 1);
        QVERIFY(tile("7551112222"));
        QCOMPARE(m_page->tiles().size(), 4);
        QCOMPARE(m_f->storedCards().size(), 4);
        QVERIFY(GlobalData::instance()->monthlyCards().contains("7551112222"));
    }

    // The gateway binds the card only after the client gave up: the list read
    // then does not hold it, and the dialog stays. The next try is refused
    // ("已绑定"); the list read after the refusal shows the card, once.
    void addActsAfterTimeOut()
    {
        loadList(3);
        // Long enough for the add to reach the gateway on a loaded machine;
        // the gateway binds it long after, once the list read at the
        // time-out has been answered.
        m_page->addRequester()->setTimeout(3000);
        // The client gives up after 3 s and the gateway binds the card after 10 s, which leaves
        // about 7 s for the list to be read without it. times(1) limits this to the first try, so
        // the second one gets an ordinary answer.
        m_f->gateway().setFault(kAdd, SandboxFault::actLate(10000).times(1));
        QPointer<MonthlyCardDialog> dialog = openAddDialog();
        QVERIFY(dialog);
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(dialog->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        // The usual QTRY limit of 5 s would leave little room after a time-out of 3 s.
        QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 1, 20000);
        QCOMPARE(shownBoxes().first(),
                 QStringLiteral("提示|未收到新增的应答，列表中没有该月结卡号，可重新提交。"));
        QVERIFY(dialog && dialog->isEnabled());
        QCOMPARE(m_page->tiles().size(), 3);
        // Counts entries in the gateway's own state instead of searching for one, so a card bound
        // twice would show up as 2. The page is not involved, as it does not yet know of the late
        // binding.
        const auto boundAtGateway = [this] {
            int n = 0;
            for (const QJsonValue &c : m_f->listState().value("monthlyCards").toArray())
                n += c.toObject().value("customerCode").toString() == QLatin1String("7551112222");
            return n;
        };
        // The second try must wait for this. Sent earlier, it could be accepted as a new card
        // instead of being refused as already bound.
        QTRY_COMPARE_WITH_TIMEOUT(boundAtGateway(), 1, 30000); // the late act

        // Back to the normal limit, so that the second try is not cut off on a slow machine.
        m_page->addRequester()->setTimeout(HttpCommObject::kDefaultTimeoutMs);
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(dialog->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        // The box of the first try is still recorded, so the new one is the last.
        QCOMPARE(shownBoxes().last(), QStringLiteral("错误|该月结卡号已绑定，请勿重复添加"));
        QCOMPARE(m_f->gateway().requestCount(kAdd), 2);
        QCOMPARE(boundAtGateway(), 1);
        QVERIFY(tile("7551112222"));
        QCOMPARE(m_f->storedCards().size(), 4);
    }

    // Neither the add's answer nor the list come: the page keeps what it
    // showed and the clerk is told to look at the list before another try.
    void addUnansweredListUnread()
    {
        loadList(3);
        m_f->gateway().setFault(kAdd, SandboxFault::dropConnection());
        // Set after loadList(), so that the page has three cards to keep. From here on the list
        // fails as well.
        m_f->gateway().setFault(kList, SandboxFault::httpStatus(500));
        QPointer<MonthlyCardDialog> dialog = openAddDialog();
        QVERIFY(dialog);
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(dialog->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QTRY_COMPARE(shownBoxes().size(), 1);
        QCOMPARE(shownBoxes().first(),
                 QStringLiteral("提示|未收到新增的应答，也未能读取月结卡号列表。请稍后查看列表，再决定是否重新提交。"));
        QVERIFY(dialog && dialog->isEnabled());
        QCOMPARE(m_page->tiles().size(), 3);
        QCOMPARE(m_f->storedCards().size(), 3);
        // Differs from a plain reload that fails, which does show the empty picture: here the
        // known cards stay in view.
        QVERIFY(!emptyStateShown(*m_page));
    }

    void choosingTheDefaultCard()
    {
        loadList(3);
        QCOMPARE(m_f->database()->defaultMonthlyCard(), kDefaultCard);
        DialogAnswers::queueMessageBox(0);
        // Outside delete mode a click on an approved tile asks the gateway to make that card the
        // default.
        QTest::mouseClick(tile(kOtherApproved), Qt::LeftButton);
        // The hint follows at once, before the answer.
        QCOMPARE(shownBoxes(),
                 QStringList{"提示|手工新建的默认月结卡号如果未改变,需要通过手工新建的默认设置进行设置"});
        // The mark moves only once the gateway has answered, so it needs a wait, unlike the hint
        // above.
        QTRY_VERIFY(tile(kOtherApproved)->isDefault);
        QVERIFY(!tile(kDefaultCard)->isDefault);
        const SandboxRequest request = m_f->gateway().lastRequest(kDefault);
        QCOMPARE(request.method, QByteArray("POST"));
        // The body is a JSON array with a single string, not the bare number that a deletion
        // sends.
        QCOMPARE(request.body, QByteArray("[\"7557654321\"]"));
        QCOMPARE(m_f->database()->defaultMonthlyCard(), kOtherApproved);
        QCOMPARE(m_f->listState().value("defaultCard").toString(), kOtherApproved);
        // Neither the approved cards nor the payment methods change here.
        QCOMPARE(GlobalData::instance()->monthlyCards(), (QStringList{kDefaultCard, kOtherApproved}));
    }

    // No answers are queued, because neither click may open a box. The counts cover both meanings
    // of a click, choosing and deleting.
    void clicksThatAskNothing()
    {
        loadList(3);
        QTest::mouseClick(tile(kDefaultCard), Qt::LeftButton);  // already default
        QTest::mouseClick(tile(kUnknownStatus), Qt::LeftButton); // not approved
        QCoreApplication::processEvents();
        QCOMPARE(shownBoxes(), QStringList{});
        QCOMPARE(m_f->gateway().requestCount(kDefault), 0);
        QCOMPARE(m_f->gateway().requestCount(kDelete), 0);
    }

    void deletingACard()
    {
        loadList(3);
        enterDeleteMode();
        for (MonthlyCardWidget *t : m_page->tiles())
            QVERIFY(t->deleteMode);
        // Two tiles are watched because they go at different times: the clicked one after its
        // click, the other when the new list replaces it.
        QPointer<MonthlyCardWidget> doomed = tile(kUnknownStatus);
        QPointer<MonthlyCardWidget> oldOther = tile(kOtherApproved);

        // Answer 1 confirms the deletion; 0 cancels it, as the row "question cancelled" below
        // shows.
        DialogAnswers::queueMessageBox(1);
        QTest::mouseClick(doomed, Qt::LeftButton);

        // No waiting is needed from here on: the deletion blocks inside the click, so the request
        // and the local changes are complete when mouseClick() returns.
        QCOMPARE(shownBoxes(), QStringList{"提示|是否确认删除?"});
        const SandboxRequest request = m_f->gateway().lastRequest(kDelete);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, QByteArray("7550000099"));
        QCOMPARE(request.header("token"), QByteArray("card-test-token"));
        // The page drops the tile at once, but the object itself has to outlive the mouse handler
        // it is still running.
        QVERIFY(!m_page->tiles().contains(doomed.data()));
        QVERIFY(!m_f->storedCards().join(",").contains(kUnknownStatus));
        QTRY_VERIFY(!doomed); // freed once its click was handled

        // The list comes back without the card; the button stays pressed but
        // the new tiles start outside delete mode and ignore clicks.
        QTRY_VERIFY(!oldOther);
        QCOMPARE(cardNumbers(), (QStringList{kDefaultCard, kOtherApproved}));
        // One request from loadList() and one that followed the deletion.
        QCOMPARE(m_f->gateway().requestCount(kList), 2);
        QVERIFY(m_page->findChild<QPushButton *>("deleteButton")->isChecked());
        for (MonthlyCardWidget *t : m_page->tiles())
            QVERIFY(!t->deleteMode);
        // With the button still pressed but the tile outside delete mode, the click must neither
        // set a default nor delete.
        QTest::mouseClick(tile(kOtherApproved), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(m_f->gateway().requestCount(kDefault), 0);
        QCOMPARE(m_f->gateway().requestCount(kDelete), 1);
    }

    // A list reply that arrives while the deletion waits for the gateway
    // replaces the tiles, but the clicked tile lives until its click is handled.
    void listArrivingDuringADeletion()
    {
        loadList(3);
        enterDeleteMode();
        // The delays force the overlap: the list reply comes after about 50 ms, while the deletion
        // waits 600 ms for its answer.
        m_f->gateway().setFault(kList, SandboxFault::delay(50).times(1));
        m_f->gateway().setFault(kDelete, SandboxFault::delay(600).times(1));
        m_page->reloadCards();
        // Taken after the request was sent but before its reply can be handled, so both pointers
        // refer to the old tiles.
        QPointer<MonthlyCardWidget> doomed = tile(kUnknownStatus);
        QPointer<MonthlyCardWidget> oldDefault = tile(kDefaultCard);
        DialogAnswers::queueMessageBox(1);

        // Returns after the deletion is over. Meanwhile the list reply is handled too, which swaps
        // the tiles underneath the running click.
        QTest::mouseClick(doomed, Qt::LeftButton);

        QVERIFY(doomed);                         // still there when its handler returned
        QVERIFY(!m_page->tiles().contains(doomed.data()));
        QVERIFY(!m_page->tiles().contains(oldDefault.data())); // replaced meanwhile
        QCOMPARE(m_f->gateway().requestCount(kDelete), 1);
        QTRY_VERIFY(!doomed);
        QTRY_VERIFY(!oldDefault);
        // loadList(), the explicit reload and the reload after the deletion make three.
        QTRY_COMPARE(m_f->gateway().requestCount(kList), 3);
        QTRY_COMPARE(cardNumbers(), (QStringList{kDefaultCard, kOtherApproved}));
        QVERIFY(!m_f->storedCards().join(",").contains(kUnknownStatus));
    }

    // The answers are given in the order of the boxes. {1, 0} confirms the question and then
    // dismisses the error box.
    void deletionsThatStop_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("serverRefuses");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("deleteRequests");

        // The default card is refused on the spot, without a question and without a request, as
        // long as there are other cards.
        QTest::newRow("default card while others exist")
            << kDefaultCard << QList<int>{0} << false
            << QStringList{"提示|请将其他月结卡号设置为默认后,方可删除!"} << 0;
        QTest::newRow("question cancelled") << kOtherApproved << QList<int>{0} << false
                                            << QStringList{"提示|是否确认删除?"} << 0;
        QTest::newRow("gateway refuses")
            << kOtherApproved << QList<int>{1, 0} << true
            << QStringList{"提示|是否确认删除?", "错误|月结卡号正在使用，不能删除"} << 1;
    }

    // Wherever the deletion stops, at the page, at the question or at the gateway, the tiles and
    // the stored rows must be as before.
    void deletionsThatStop()
    {
        QFETCH(QString, card);
        QFETCH(QList<int>, answers);
        QFETCH(bool, serverRefuses);
        QFETCH(QStringList, boxes);
        QFETCH(int, deleteRequests);
        loadList(3);
        if (serverRefuses)
            m_f->gateway().setFault(kDelete, SandboxFault::failure("0108", "月结卡号正在使用，不能删除"));
        enterDeleteMode();
        const QStringList stored = m_f->storedCards();
        for (int answer : answers)
            DialogAnswers::queueMessageBox(answer);

        QTest::mouseClick(tile(card), Qt::LeftButton);
        QCoreApplication::processEvents();

        QCOMPARE(shownBoxes(), boxes);
        QCOMPARE(m_f->gateway().requestCount(kDelete), deleteRequests);
        QCOMPARE(m_f->storedCards(), stored);
        QCOMPARE(cardNumbers(), (QStringList{kDefaultCard, kOtherApproved, kUnknownStatus}));
        // The single request is the one from loadList(): a deletion that did not happen does not
        // read the list again.
        QCOMPARE(m_f->gateway().requestCount(kList), 1);
    }

    void deletingTheOnlyCard()
    {
        // Changed before loadList(), so the page never sees the other two cards. With no other
        // card left to take over, the default card may be deleted after all.
        m_f->listState()["monthlyCards"] = QJsonArray{card("1001", kDefaultCard, 1)};
        loadList(1);
        QVERIFY(offeredPayMethods.contains(1));
        enterDeleteMode();
        DialogAnswers::queueMessageBox(1);
        QTest::mouseClick(tile(kDefaultCard), Qt::LeftButton);
        QTRY_VERIFY(emptyStateShown(*m_page));
        QCOMPARE(m_page->tiles().size(), 0);
        QCOMPARE(m_f->storedCards(), QStringList{});
        QCOMPARE(GlobalData::instance()->monthlyCards(), QStringList{});
        // Without an approved card the payment method goes too, in contrast to a failed list,
        // which keeps it.
        QVERIFY(!offeredPayMethods.contains(1));
    }

    // Runs without loadList(): the rights have their own request. The result must arrive both in
    // memory and in the table, and quietly, without a box.
    void highSpeedRailRights()
    {
        m_page->queryHsrRights();
        QTRY_COMPARE(hsrAuthorizations.size(), 1);
        QCOMPARE(hsrAuthorizations.first().deliverNetCode, QStringLiteral("755A"));
        QCOMPARE(hsrAuthorizations.first().activeTime, QStringLiteral("1700000000"));
        QCOMPARE(m_f->gateway().lastRequest(kHsr).method, QByteArray("GET"));
        const DatabaseOperator::Rows rows = m_f->database()->query(
            QStringLiteral("select customer_code from ti_hsr_authorization"), false);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(shownBoxes(), QStringList{});
    }

    // "-" leaves the configuration as it is, so the built-in address is expected. An empty
    // "opened" means that the click must open nothing, as for a file: address.
    void applicationLink_data()
    {
        QTest::addColumn<QString>("configured"); // "-": key absent
        QTest::addColumn<QString>("opened");     // "": nothing opened
        QTest::newRow("default") << "-" << MonthlyCardStore::defaultApplyUrl();
        QTest::newRow("configured") << "https://apply.example.com/card?from=client"
                                    << "https://apply.example.com/card?from=client";
        QTest::newRow("not a web link") << "file:///etc/passwd" << QString();
    }

    void applicationLink()
    {
        QFETCH(QString, configured);
        QFETCH(QString, opened);
        if (configured != "-") {
            // Writes the host and the certificate along with the link, so the new "public" object
            // still describes the sandbox gateway. The page already exists from init(), so the row
            // "configured" passes only if the link is read at the click.
            QJsonObject pub{{"host", m_f->gateway().baseUrl()},
                            {"caCertificates", QJsonArray{SandboxGateway::testCertificateFile()}},
                            {"cardApplyUrl", configured}};
            QVERIFY(!writeTestConfig(m_f->appDir().path(), QJsonObject{{"public", pub}}).isEmpty());
        }
        QTest::mouseClick(m_page->findChild<QPushButton *>("applyButton"), Qt::LeftButton);
        QCOMPARE(m_f->openedUrls, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
        QVERIFY(MonthlyCardStore::defaultApplyUrl().startsWith("https://"));
    }

    // "新增月结卡号" and "删除": white with a 1 px #1c81db frame, filled #1c81db
    // under the mouse, 12 px of padding at either side; "删除" filled while
    // checked; a grey frame while disabled.
    void buttonLooks()
    {
        const QColor blue(0x1c, 0x81, 0xdb);
        auto *add = m_page->findChild<QPushButton *>("addButton");
        auto *remove = m_page->findChild<QPushButton *>("deleteButton");
        // x = 3 lies inside the 12 px padding, to the left of the text, so the pixel shows the
        // background and not a letter. The next helper takes row 0, which is the frame.
        auto inside = [](QPushButton *b) { return QPoint(3, b->height() / 2); };
        auto top = [](QPushButton *b) { return QPoint(b->width() / 2, 0); };
        // Parks the mouse in the lower left corner, since a pointer resting on the button would
        // give the hover colour in place of the normal one.
        QTest::mouseMove(m_page.get(), QPoint(5, m_page->height() - 5));
        QTRY_VERIFY(!add->underMouse());

        QImage shot = add->grab().toImage();
        QCOMPARE(QColor(shot.pixel(top(add))), blue);
        QCOMPARE(QColor(shot.pixel(inside(add))), QColor(Qt::white));
        QTest::mouseMove(add, inside(add));
        QTRY_VERIFY(add->underMouse());
        shot = add->grab().toImage();
        QCOMPARE(QColor(shot.pixel(inside(add))), blue);

        // A reference button with the same text and frame but no padding. Comparing the two avoids
        // fixed text widths, which depend on the font; the difference must be 2 * 12 = 24 px.
        QPushButton unpadded(add->text());
        unpadded.setStyleSheet(QStringLiteral("QPushButton{border:1px solid #1c81db}"));
        QCOMPARE(add->sizeHint().width(), unpadded.sizeHint().width() + 24);

        // The mouse leaves again, so that the fill of "删除" below comes from its checked state and
        // not from hovering.
        QTest::mouseMove(m_page.get(), QPoint(5, m_page->height() - 5));
        QTRY_VERIFY(!add->underMouse());
        remove->setChecked(true);
        shot = remove->grab().toImage();
        QCOMPARE(QColor(shot.pixel(inside(remove))), blue);
        // Unchecked before it is disabled, or the fill of the checked state could hide the white
        // background looked for here.
        remove->setChecked(false);
        remove->setEnabled(false);
        shot = remove->grab().toImage();
        QCOMPARE(QColor(shot.pixel(top(remove))), QColor(0xd9, 0xd9, 0xd9));
        QCOMPARE(QColor(shot.pixel(inside(remove))), QColor(Qt::white));
    }

    // The second character of the permissions enables adding and the fourth enables deleting. A
    // main account has both, even with "0000".
    void subAccountButtons_data()
    {
        QTest::addColumn<int>("accountType");
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<bool>("canAdd");
        QTest::addColumn<bool>("canDelete");
        QTest::newRow("main account") << 1 << "0000" << true << true;
        QTest::newRow("sub-account, none") << 2 << "0000" << false << false;
        QTest::newRow("sub-account, add") << 2 << "0100" << true << false;
        QTest::newRow("sub-account, delete") << 2 << "0001" << false << true;
    }

    void subAccountButtons()
    {
        QFETCH(int, accountType);
        QFETCH(QString, permissions);
        QFETCH(bool, canAdd);
        QFETCH(bool, canDelete);
        GlobalData::instance()->accountType = accountType;
        GlobalData::instance()->setButtonPermissions(permissions);
        // A second page is built because the one from init() was created before the account type
        // and permissions were set.
        card_number_manager page(m_f->database(), nullptr);
        QCOMPARE(page.findChild<QPushButton *>("addButton")->isEnabled(), canAdd);
        QCOMPARE(page.findChild<QPushButton *>("deleteButton")->isEnabled(), canDelete);
    }

    void pageRendersThreeCards()
    {
        // Two approved cards and one with status 2 and a reason, so that tiles of both kinds are
        // drawn.
        m_f->listState()["monthlyCards"] = QJsonArray{
            card("1001", kDefaultCard, 1), card("1002", kOtherApproved, 1),
            card("1003", "7553334444", 2, QStringLiteral("营业执照信息不符"))};
        loadList(3);
        QImage image(m_page->size(), QImage::Format_ARGB32);
        // Red serves as a marker: a place the page does not paint stays red and fails the colour
        // checks below.
        image.fill(Qt::red);
        m_page->render(&image);
        // Set this variable to a file name to keep the picture for inspection; unset, nothing is
        // written.
        const QString shot = qEnvironmentVariable("NQP_CARD_SHOT");
        if (!shot.isEmpty())
            QVERIFY(image.save(shot));
        // Tiles are painted (blue badges) and the header strip is grey.
        for (MonthlyCardWidget *t : m_page->tiles()) {
            // The picture covers the whole page, so the point inside the tile is converted to page
            // coordinates before its pixel is read.
            const QPoint corner = t->mapTo(m_page.get(), QPoint(3, 3));
            QCOMPARE(QColor(image.pixel(corner)), QColor(0x1c, 0x81, 0xdb));
        }
        QCOMPARE(QColor(image.pixel(5, 5)), QColor(0xef, 0xef, 0xef));
    }
};

NQP_TEST_MAIN(CardPageTest)
#include "tst_cardpage.moc"
