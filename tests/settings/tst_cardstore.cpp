// What the card page keeps locally: card lists, default changes and
// high-speed-rail rights handed in as reply objects, stored in a real user
// database; refused or malformed replies keep everything; the tile grid.
#include "ReplyVariants.h"
#include <QGridLayout>
#include <QLabel>

#include "support/CardFixture.h"
#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "database/DatabaseOperator.h"
#include "database/HsrRecords.h"
#include "platform/DialogAnswers.h"
#include "settings/cards/MonthlyCardStore.h"
#include "settings/cards/MonthlyCardWidget.h"
#include "settings/cards/card_number_manager.h"

using namespace CardTest;

namespace {

// Flattens each tile to "number|status|default mark", in the page's own tile order, so one list
// compare checks order, text and mark together. The last field stays empty for other cards, as in
// "7550000002|未通过|".
QStringList tileLines(const card_number_manager &page)
{
    QStringList out;
    for (MonthlyCardWidget *tile : page.tiles())
        out << QStringLiteral("%1|%2|%3").arg(tile->cardNumber(), tile->statusText(),
                                              tile->isDefault ? "默认" : "");
    return out;
}

// True only when picture and text are both un-hidden, so a half-shown state counts as not shown.
// It asks isHidden() because the page is never shown here, and isVisible() would be false for its
// children whatever the page had set.
bool emptyStateShown(const card_number_manager &page)
{
    return !page.findChild<QLabel *>("emptyPicture")->isHidden()
           && !page.findChild<QLabel *>("emptyText")->isHidden();
}

// One approved card (status 1) and one rejected card (status 2). Loading it therefore yields two
// stored rows but a single approved number, 7550000001, which is enough for monthly payment to be
// offered.
const QJsonArray kTwoCards{card("11", "7550000001", 1), card("12", "7550000002", 2, "资料不符")};

} // namespace

namespace {
// The page reads replies through the one envelope reader.
GatewayReply asReply(const QJsonObject &reply)
{
    // Serialises the object and parses it again, so the page gets a reply built from bytes, and an
    // odd shape such as "obj" holding a string is judged by the reader itself.
    return GatewayReply::read(QJsonDocument(reply).toJson());
}
} // namespace

// Feeds replies to the page's slots or straight to MonthlyCardStore, then compares the places that
// must agree afterwards: the database rows, the approved list in GlobalData, the global
// offeredPayMethods and the tiles. The store functions are static and take the database, so some
// tests use no page slot at all. Expected message boxes must be queued before the call that raises
// them.
class CardStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CardFixture> m_f;
    // Declared after m_f, so default destruction also drops the page before the fixture whose
    // database it was given.
    std::unique_ptr<card_number_manager> m_page;

private slots:
    // Runs before every data row, not once per test function, so each row starts with its own
    // fixture and page.
    void init()
    {
        m_f.reset(new CardFixture);
        QVERIFY(m_f->isValid());
        m_page.reset(new card_number_manager(m_f->database(), nullptr));
        m_page->resize(900, 600);
    }

    void cleanup()
    {
        // The page goes first because it was built with a database pointer obtained from the
        // fixture.
        m_page.reset();
        m_f.reset();
    }

    // The rows sit on both sides of each step: a column needs 240 pixels on top of a fixed 30. So
    // 509 gives 479 / 240 = 1 column and 510 gives 480 / 240 = 2. Rows are rounded up, so five
    // tiles in two columns take 3 rows, and zero columns give zero rows.
    void columnsForWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rowsOfFive");
        QTest::newRow("100") << 100 << 0 << 0;
        QTest::newRow("269") << 269 << 0 << 0;
        QTest::newRow("270") << 270 << 1 << 5;
        QTest::newRow("509") << 509 << 1 << 5;
        QTest::newRow("510") << 510 << 2 << 3;
        QTest::newRow("749") << 749 << 2 << 3;
        QTest::newRow("750") << 750 << 3 << 2;
        QTest::newRow("1230") << 1230 << 5 << 1;
    }

    void columnsForWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, rowsOfFive);
        QCOMPARE(MonthlyCardStore::tileColumns(width), columns);
        QCOMPARE(MonthlyCardStore::tileRows(5, columns), rowsOfFive);

        // The page places five tiles in that grid.
        QJsonArray cards;
        for (int i = 0; i < 5; ++i)
            cards << card(QString::number(i), QStringLiteral("755000000%1").arg(i), 1);
        // The width has to be set before the list arrives, as the tiles are placed while the reply
        // is handled.
        m_page->resize(width, 600); // the page is not shown: no resize event
        m_page->onCardList(asReply(listReply(cards, QString())));
        // The grid is reached through a tile's parent, so the tiles must exist even at a width
        // with no column.
        auto *grid = qobject_cast<QGridLayout *>(m_page->tiles().first()->parentWidget()->layout());
        QVERIFY(grid);
        // With zero columns the tiles are created but none is put in the grid.
        QCOMPARE(grid->count(), columns == 0 ? 0 : 5);
        int left, top, right, bottom;
        grid->getContentsMargins(&left, &top, &right, &bottom);
        QCOMPARE(QList<int>({left, top, right, bottom}), QList<int>({4, 4, 4, 8}));
        // The columns > 0 test skips the loop when nothing was placed and keeps i / columns from
        // dividing by zero. With two columns, tile 3 belongs at row 1, column 1 and tile 4 at row
        // 2, column 0.
        for (int i = 0; columns > 0 && i < 5; ++i) {
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(grid->indexOf(m_page->tiles().at(i)), &row, &column, &rowSpan,
                                  &columnSpan);
            QCOMPARE(row, i / columns);
            QCOMPARE(column, i % columns);
            QCOMPARE(rowSpan, 1);
        }
    }

    // Stored rows read "id|number|status|company|default". Only status 1 enters the approved list,
    // but every card is stored and gets a tile; the unknown status 5 is stored unchanged and
    // displayed like a rejection.
    void cardListIsMirrored_data()
    {
        QTest::addColumn<QJsonArray>("before");
        QTest::addColumn<QJsonArray>("cards");
        QTest::addColumn<QString>("defaultCard");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("approved");
        QTest::addColumn<bool>("monthlyOffered");
        QTest::addColumn<QStringList>("tiles");
        QTest::addColumn<bool>("emptyState");

        QTest::newRow("approved, rejected, unknown status")
            << QJsonArray{}
            << QJsonArray{card("11", "7550000001", 1), card("12", "7550000002", 2, "资料不符"),
                          card("13", "7550000003", 5)}
            << "7550000001"
            << QStringList{"11|7550000001|1|公司11|1", "12|7550000002|2|公司12|0",
                           "13|7550000003|5|公司13|0"}
            << QStringList{"7550000001"} << true
            << QStringList{"7550000001|已通过|默认", "7550000002|未通过|", "7550000003|未通过|"}
            << false;
        // An accepted empty list is a real answer: it clears the rows, the approved numbers, the
        // tiles and the monthly payment offer left by the earlier list.
        QTest::newRow("no card after some") << kTwoCards << QJsonArray{} << QString()
                                            << QStringList{} << QStringList{} << false
                                            << QStringList{} << true;
        // The default is the second card and stays second: being the default sets a mark but
        // doesn't reorder rows or tiles.
        QTest::newRow("approved after none")
            << QJsonArray{} << QJsonArray{card("21", "7550000021", 1), card("22", "7550000022", 1)}
            << "7550000022"
            << QStringList{"21|7550000021|1|公司21|0", "22|7550000022|1|公司22|1"}
            << QStringList{"7550000021", "7550000022"} << true
            << QStringList{"7550000021|已通过|", "7550000022|已通过|默认"} << false;
        // A card under review keeps its default mark although it isn't approved, so a default card
        // alone doesn't bring monthly payment back.
        QTest::newRow("only under review") << kTwoCards << QJsonArray{card("31", "7550000031", 3)}
                                           << "7550000031"
                                           << QStringList{"31|7550000031|3|公司31|1"}
                                           << QStringList{} << false
                                           << QStringList{"7550000031|审核中|默认"} << false;
    }

    void cardListIsMirrored()
    {
        QFETCH(QJsonArray, before);
        QFETCH(QJsonArray, cards);
        QFETCH(QString, defaultCard);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, approved);
        QFETCH(bool, monthlyOffered);
        QFETCH(QStringList, tiles);
        QFETCH(bool, emptyState);

        // The offer is confirmed after the first list, so a row expecting no monthly payment
        // proves that the second list withdrew it.
        if (!before.isEmpty()) {
            m_page->onCardList(asReply(listReply(before, QString())));
            QVERIFY(offeredPayMethods.contains(1));
        }
        m_page->onCardList(asReply(listReply(cards, defaultCard)));

        QCOMPARE(m_f->storedCards(), stored);
        QCOMPARE(GlobalData::instance()->monthlyCards(), approved);
        QCOMPARE(offeredPayMethods.contains(1), monthlyOffered);
        if (monthlyOffered)
            QCOMPARE(offeredPayMethods.value(1), QStringLiteral("寄付月结"));
        // Only key 1 depends on the cards; methods 2 and 3 must survive both adding and
        // withdrawing it.
        QCOMPARE(offeredPayMethods.keys(), monthlyOffered ? QList<int>({1, 2, 3}) : QList<int>({2, 3}));
        QCOMPARE(tileLines(*m_page), tiles);
        QCOMPARE(emptyStateShown(*m_page), emptyState);
        // The approved numbers read back from the database must match the list held in memory,
        // order included.
        QCOMPARE(m_f->database()->activeMonthlyCards(), approved);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 0);
    }

    // Two outcomes are told apart. An explicit success of false displays the reply's own message,
    // while a reply without "success", or with "obj" or "lists" missing or of the wrong type, is
    // reported as a network error.
    void refusedListKeepsEverything_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("box");
        QTest::newRow("success false") << listReply(QJsonArray{}, QString(), false)
                                       << "错误|系统繁忙";
        QTest::newRow("success missing")
            << QJsonObject{{"obj", QJsonObject{{"lists", QJsonArray{}}}}}
            << "错误|网络异常，请检查网络连接";
        QTest::newRow("obj not an object")
            << QJsonObject{{"success", true}, {"obj", "oops"}} << "错误|网络异常，请检查网络连接";
        QTest::newRow("lists missing")
            << QJsonObject{{"success", true}, {"obj", QJsonObject{{"total", 0}}}}
            << "错误|网络异常，请检查网络连接";
    }

    void refusedListKeepsEverything()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, box);
        m_page->onCardList(asReply(listReply(kTwoCards, "7550000001")));
        const QStringList stored = m_f->storedCards();
        // These are the tile pointers, so the later compare also fails if the page rebuilds
        // identical tiles after a refused reply.
        const QList<MonthlyCardWidget *> tiles = m_page->tiles();
        QCOMPARE(stored.size(), 2);

        // The answer is queued ahead of the call because the box is raised inside onCardList.
        DialogAnswers::queueMessageBox(0);
        m_page->onCardList(asReply(reply));

        QCOMPARE(m_f->storedCards(), stored);
        QCOMPARE(GlobalData::instance()->monthlyCards(), QStringList{"7550000001"});
        QVERIFY(offeredPayMethods.contains(1));
        QCOMPARE(m_page->tiles(), tiles);
        QVERIFY(!emptyStateShown(*m_page));
        QCOMPARE(shownBoxes(), QStringList{box});
    }

    // Every reply variant carries a good one-card list: only an accepted one
    // replaces the stored cards.
    void storeFunctionTakesOnlyAnAcceptedList_data() { addReplyVariantRows(); }

    void storeFunctionTakesOnlyAnAcceptedList()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        // The default here is the rejected card 7550000002, which shows below that the default
        // mark and the approved list are kept independently.
        QVERIFY(MonthlyCardStore::applyCardListReply(
            m_f->database(), QJsonDocument(listReply(kTwoCards, "7550000002")).toJson()));
        QCOMPARE(m_f->storedCards().size(), 2);
        // The good list is placed in each variant's "obj", so a refusal can only come from the
        // rest of the envelope, not from a missing list.
        const QByteArray withList =
            replyVariantWithObj(body, QJsonObject{{"lists", QJsonArray{card("13", "7550000003", 1)}}});
        const bool accepted = kind == GatewayReply::Accepted;
        QCOMPARE(MonthlyCardStore::applyCardListReply(m_f->database(), withList), accepted);
        if (accepted) {
            QCOMPARE(m_f->storedCards().size(), 1);
            QCOMPARE(GlobalData::instance()->monthlyCards(), QStringList{"7550000003"});
            return;
        }
        // Both old rows must be intact, including the default mark on card 12, so a refused reply
        // may not clear the table before it is judged.
        QCOMPARE(m_f->storedCards(), (QStringList{"11|7550000001|1|公司11|0", "12|7550000002|2|公司12|1"}));
        QCOMPARE(GlobalData::instance()->monthlyCards(), QStringList{"7550000001"});
        QVERIFY(offeredPayMethods.contains(1));
    }

    // The default moves only if the reply is accepted and its first parameter names the card that
    // was asked for, 7550000003. The other accepted replies leave 7550000001 in place and raise no
    // box.
    void defaultChange_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("expectedDefault");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("accepted")
            << QJsonObject{{"success", true}, {"params", QJsonArray{"7550000003"}}} << "7550000003"
            << QStringList{};
        QTest::newRow("refused")
            << QJsonObject{{"success", false}, {"errorMessage", "该月结卡号未通过审核，不能设为默认"}}
            << "7550000001" << QStringList{"错误|该月结卡号未通过审核，不能设为默认"};
        QTest::newRow("accepted without card number")
            << QJsonObject{{"success", true}, {"params", QJsonArray{}}} << "7550000001"
            << QStringList{};
        // The number exceeds the 32-bit range and is written as a double. It must become the plain
        // digits "7550000003"; a default six-digit conversion would give "7.55e+09" and match no
        // card.
        QTest::newRow("card as a number")
            << QJsonObject{{"success", true}, {"params", QJsonArray{7550000003.0}}} << "7550000003"
            << QStringList{};
        // A reply that names no card, or another card than the one asked
        // for, changes no card.
        QTest::newRow("card null")
            << QJsonObject{{"success", true}, {"params", QJsonArray{QJsonValue()}}} << "7550000001"
            << QStringList{};
        QTest::newRow("card an object")
            << QJsonObject{{"success", true}, {"params", QJsonArray{QJsonObject{{"no", "7550000003"}}}}}
            << "7550000001" << QStringList{};
        QTest::newRow("another card")
            << QJsonObject{{"success", true}, {"params", QJsonArray{"7550000002"}}} << "7550000001"
            << QStringList{};
    }

    void defaultChange()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, expectedDefault);
        QFETCH(QStringList, boxes);
        m_page->onCardList(asReply(listReply(
            QJsonArray{card("1", "7550000001", 1), card("2", "7550000002", 2), card("3", "7550000003", 1)},
            "7550000001")));
        const QStringList approved = GlobalData::instance()->monthlyCards();
        // One answer per expected box, so rows that expect silence queue nothing.
        for (int i = 0; i < boxes.size(); ++i)
            DialogAnswers::queueMessageBox(0);

        // The second argument is the card the user asked for, against which the card named in the
        // reply is checked.
        m_page->onDefaultSet(asReply(reply), QStringLiteral("7550000003"));

        QCOMPARE(shownBoxes(), boxes);
        QCOMPARE(m_f->database()->defaultMonthlyCard(), expectedDefault);
        QStringList defaults;
        for (MonthlyCardWidget *tile : m_page->tiles())
            if (tile->isDefault)
                defaults << tile->cardNumber();
        QCOMPARE(defaults, QStringList{expectedDefault});
        // Counting the marked rows proves that the old default was cleared when the new one was
        // set; reading the default number alone could miss a second mark.
        const DatabaseOperator::Rows marked = m_f->database()->query(
            QStringLiteral("select count(*) from cards_settings where is_default = 1"), false);
        QCOMPARE(marked.first().first().toInt(), 1);
        QCOMPARE(GlobalData::instance()->monthlyCards(), approved);
    }

    // A rights value of -1 means the old record must stay. Unlike a card list, a rights reply is
    // accepted without "success", and an empty "obj" keeps the old rights instead of clearing
    // them. A numeric activeTime is expected back as its digits in text.
    void hsrRights_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rights");
        QTest::addColumn<QString>("activeTime");
        const QJsonObject right{{"customerCode", "7550000001"}, {"userName", "demo"},
                                {"userAddress", "深圳"}, {"deliverNetName", "北站"},
                                {"deliverNetCode", "755A"}, {"activeTime", 1700000000}};
        QTest::newRow("one right, numeric time")
            << QJsonDocument(QJsonObject{{"obj", QJsonArray{right}}}).toJson() << 1 << "1700000000";
        QJsonObject textTime = right;
        textTime["activeTime"] = "2024-01-01";
        textTime["customerCode"] = "7550000002";
        QTest::newRow("two rights, text time")
            << QJsonDocument(QJsonObject{{"success", true}, {"obj", QJsonArray{right, textTime}}}).toJson()
            << 2 << "1700000000";
        QTest::newRow("empty obj keeps") << QByteArray(R"({"success":true,"obj":[]})") << -1 << "";
        // The refused reply carries a valid right, so only the false "success" can be what stops
        // it.
        QTest::newRow("refused keeps")
            << QJsonDocument(QJsonObject{{"success", false}, {"obj", QJsonArray{right}}}).toJson() << -1 << "";
        QTest::newRow("not JSON keeps") << QByteArray("{obj:") << -1 << "";
    }

    void hsrRights()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, rights);
        QFETCH(QString, activeTime);
        HsrAuthorizationRecord old;
        old.customerCode = QStringLiteral("0000000000");
        hsrAuthorizations = {old};
        // The old record is put both in the global list and in the table, so a change to just one
        // of them shows up below.
        QVERIFY(m_f->database()->replaceHsrAuthorizations(hsrAuthorizations));

        // Replaced (true) only by a list of rights; anything else keeps them.
        QCOMPARE(MonthlyCardStore::applyHsrRightsReply(m_f->database(), body), rights > 0);

        // Maps -1 to the single old record; otherwise the new rights replace it, so two rights
        // give 2 and not 3.
        const int expected = rights < 0 ? 1 : rights;
        QCOMPARE(hsrAuthorizations.size(), expected);
        const DatabaseOperator::Rows rows = m_f->database()->query(
            QStringLiteral("select customer_code, active_time from ti_hsr_authorization"), false);
        QCOMPARE(rows.size(), expected);
        if (rights > 0) {
            QCOMPARE(hsrAuthorizations.first().customerCode, QStringLiteral("7550000001"));
            QCOMPARE(hsrAuthorizations.first().activeTime, activeTime);
        } else {
            QCOMPARE(hsrAuthorizations.first().customerCode, QStringLiteral("0000000000"));
        }
    }

    // The add-card fields are matched by position, so their order in the list is part of the
    // contract. The keys are looked up exactly as spelled here, "decissionMaker" included.
    void requestBodies()
    {
        QCOMPARE(MonthlyCardStore::defaultCardBody("7550000001"), QByteArray(R"(["7550000001"])"));
        const QByteArray add = MonthlyCardStore::addCardBody(
            {"7550000001", "公司", "地址", "TX1", "2", "张三", "138"});
        const QJsonObject o = QJsonDocument::fromJson(add).object();
        QCOMPARE(o.value("customerCode").toString(), QStringLiteral("7550000001"));
        QCOMPARE(o.value("companyName").toString(), QStringLiteral("公司"));
        QCOMPARE(o.value("companyAddress").toString(), QStringLiteral("地址"));
        QCOMPARE(o.value("taxCode").toString(), QStringLiteral("TX1"));
        QCOMPARE(o.value("recordWay").toString(), QStringLiteral("2"));
        QCOMPARE(o.value("decissionMaker").toString(), QStringLiteral("张三"));
        QCOMPARE(o.value("decissionMakerPhone").toString(), QStringLiteral("138"));
        // The body must be compact JSON, without the line breaks of QJsonDocument's default
        // indented form.
        QVERIFY(!add.contains('\n'));
        // A list with too few fields yields an empty body instead of a partly filled one.
        QVERIFY(MonthlyCardStore::addCardBody({"1", "2"}).isEmpty());
    }
};

// The class with Q_OBJECT lives in this source file, so the moc output has to be included after
// its definition.
NQP_TEST_MAIN(CardStoreTest)
#include "tst_cardstore.moc"
