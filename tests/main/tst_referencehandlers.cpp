/*
 * Feeds canned gateway replies to the start-up reference data handlers and compares what ends up
 * in the database tables, the process-wide lookups and the page hooks. The builders at the top of
 * the class make reply bodies, and one routine fills the stores these handlers write, so that a
 * later bad reply has something to damage. Data-driven tests pick the handler by a text name and
 * take a snapshot before and after the call. Since the lookups are shared by the whole process,
 * each test starts from a new database fixture, cleared rail lists and newly recorded hooks. The
 * last large tests make the store itself fail, through a full disk or a file held by another
 * program, and check which list the session then uses.
 */
#include "ReplyVariants.h"
#include "DiskBudget.h"
#include "EventLoopStall.h"
#include "OtherProgramLock.h"
#include "TestSupport.h"
#include "support/MainFixtures.h"

#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "database/HsrRecords.h"
#include "main/ReferenceHandlers.h"

// The start-up handlers that rebuild the account's reference data.
class ReferenceHandlersTest : public QObject
{
    Q_OBJECT

private:
    // Derives the English name and the print text from the name, so a value stored in the wrong
    // column shows up in a comparison. For example, id 1 with name 标准快递 and abroad 0 is expected
    // back as the row "1|标准快递|标准快递-en|C|T4|E|1|0|0|P标准快递|3|3|1|1".
    static QJsonObject businessType(const QJsonValue &id, const QString &name, int abroad)
    {
        return QJsonObject{{"typeId", id},          {"name", name},       {"nameUs", name + "-en"},
                           {"cargoType", "C"},      {"limitType", "T4"},  {"expressType", "E"},
                           {"isOrderUse", 1},       {"isWeightUse", 0},   {"isForeignUse", abroad},
                           {"printTx", "P" + name}, {"orderIndex", 3},    {"unsupportPayMethodType", "3"},
                           {"isSpecialZoneUse", 1}};
    }
    // The status is a raw JSON value so that a test can send the text "1" where the number 1 is
    // expected. The address carries an apostrophe, which breaks the insert if a value is ever
    // pasted into the SQL text without quoting.
    static QJsonObject card(const QString &seq, const QString &code, const QJsonValue &status)
    {
        return QJsonObject{{"seqId", seq}, {"customerCode", code}, {"billingStatus", status},
                           {"companyName", "公司" + seq}, {"companyAddress", "地址'" + seq}};
    }
    // The default card number travels in a top-level "params" array beside the payload, not inside
    // it. The finished envelope is therefore parsed again and the array added to its outer object.
    static QByteArray cardsReply(const QJsonArray &cards, const QString &defaultCard)
    {
        QJsonObject o = QJsonDocument::fromJson(envelope(true, QJsonObject{{"lists", cards}})).object();
        o.insert("params", QJsonArray{defaultCard});
        return QJsonDocument(o).toJson();
    }
    // Only the sequence number and the source city matter to the tests, as the table is checked by
    // the first and the lookup is grouped by the second. The other fields are filler, partly
    // derived from the sequence number.
    static QJsonObject flow(const QString &seq, const QString &city)
    {
        return QJsonObject{{"seqId", seq},          {"sourceCity", city},     {"deliverNetName", "网点" + seq},
                           {"deliverNetCode", "N" + seq}, {"expressName", "高铁"}, {"deadline", "18:00"},
                           {"receiveProvince", "湖南省"}, {"receiveCity", "长沙市"}, {"receiveDistrict", "岳麓区"}};
    }

    // Everything the reference handlers store, as text: the tables and the
    // process-wide lookups.
    QStringList storedReferenceData() const
    {
        // Two calls are compared as whole lists, so each table query has a fixed order; without
        // it, equal contents could compare as different. The extra true goes with the business
        // type table alone, which lives in the system file while the other tables are in the
        // user's file.
        GlobalData *data = GlobalData::instance();
        QStringList out;
        out << m_f->rows("select * from express_business_table order by rowid", true)
            << m_f->rows("select * from tb_warm_zone order by express_type, warm_id")
            << m_f->rows("select * from cards_settings order by monthly_card_no")
            << m_f->rows("select * from ti_hsr_authorization order by customer_code")
            << m_f->rows("select * from ti_hsr_deadline order by seq_id");
        // Departments, countries and currencies are taken from memory here, with no table query of
        // their own. A child line follows its department, so a child moved to another department
        // also changes the snapshot.
        for (const DepartmentRecord &d : data->departments()) {
            out << "dept:" + d.deptRelateCode + "|" + d.deptName;
            for (const auto &child : d.children)
                out << "child:" + child.first + "|" + child.second;
        }
        for (auto it = data->countries.cbegin(); it != data->countries.cend(); ++it)
            out << "country:" + it.key() + "|" + it.value();
        for (auto it = data->currencies.cbegin(); it != data->currencies.cend(); ++it)
            out << "currency:" + it.key() + "|" + it.value();
        out << "cards:" + data->monthlyCards().join(",");
        for (const HsrAuthorizationRecord &a : hsrAuthorizations)
            out << "right:" + a.customerCode;
        for (auto it = hsrDeadlinesByCity.cbegin(); it != hsrDeadlinesByCity.cend(); ++it)
            out << "flows:" + it.key() + "|" + QString::number(it.value().size());
        // Just the numbers of the offered payment methods are listed. That is enough to notice
        // method 1, monthly payment, appearing or vanishing with the cards.
        for (auto it = offeredPayMethods.cbegin(); it != offeredPayMethods.cend(); ++it)
            out << "offered:" + QString::number(it.key());
        return out;
    }

    // Fills every store of the reference handlers with good replies.
    void storeGoodReferenceData()
    {
        // Five types are stored and only 151 is flagged for use abroad, so the international
        // lookup has exactly one entry to lose. Tests that need a change to be visible send ids
        // outside 1, 2, 5, 6 and 151.
        QJsonArray types;
        for (int id : {1, 2, 5, 6, 151})
            types << businessType(id, "类型" + QString::number(id), id == 151 ? 1 : 0);
        ReferenceHandlers::replyBusinessTypes(m_f->db.get(), GatewayReply::read(envelope(true, types)),
                                              m_hooks);
        ReferenceHandlers::replyWarmZones(m_f->db.get(), envelope(true, QJsonArray{"冷藏-1-5", "冷冻-2-5"}));
        ReferenceHandlers::replyMonthlyCards(m_f->db.get(), cardsReply({card("11", "7551", 1), card("12", "7552", 0)},
                                                                       "7551"));
        ReferenceHandlers::replyHsrAuthorizations(m_f->db.get(), envelope(true, QJsonArray{
            QJsonObject{{"customerCode", "7551"}, {"deliverNetCode", "c"}, {"activeTime", "2024-01-01"}}}));
        ReferenceHandlers::replyHsrDeadlines(m_f->db.get(), envelope(true, QJsonArray{flow("1", "深圳市"),
                                                                                       flow("2", "广州市")}));
        ReferenceHandlers::replyDepartments(m_f->db.get(), envelope(true, QJsonObject{{"f002Bos", QJsonArray{
            QJsonObject{{"deptRelateCode", "D001"}, {"deptName", "华南"}, {"f001Bos", QJsonArray{
                QJsonObject{{"childUserId", "u1"}, {"childUserName", "张三"}}}}}}}}), m_hooks, nullptr);
        ReferenceHandlers::replyCountries(envelope(true, QJsonObject{{"datas", QJsonArray{
            QJsonObject{{"name", "美国"}, {"nameShort", "US"}}}}}));
        ReferenceHandlers::replyCurrencies(envelope(true, QJsonArray{
            QJsonObject{{"currencyName", "美元"}, {"currency", "USD"}}}));
        // The department reply above may call the page hooks. Dropping those records lets a test
        // that expects no hook calls see just the ones made by its own reply. The count in m_stops
        // is not reset here.
        m_hookCalls.clear();
    }

    // Runs the handler named by `handler` on the reply body.
    void runHandler(const QString &handler, const QByteArray &body)
    {
        // The business type handler takes a reply that is already parsed, the others the raw body,
        // so parsing happens in that one branch. On an unknown name QFAIL marks the test as failed
        // but returns from this helper only; the calling test runs on.
        DatabaseOperator *db = m_f->db.get();
        if (handler == "business types")
            ReferenceHandlers::replyBusinessTypes(db, GatewayReply::read(body), m_hooks);
        else if (handler == "warm zones")
            ReferenceHandlers::replyWarmZones(db, body);
        else if (handler == "monthly cards")
            ReferenceHandlers::replyMonthlyCards(db, body);
        else if (handler == "rail rights")
            ReferenceHandlers::replyHsrAuthorizations(db, body);
        else if (handler == "rail flows")
            ReferenceHandlers::replyHsrDeadlines(db, body);
        else if (handler == "departments")
            ReferenceHandlers::replyDepartments(db, body, m_hooks, nullptr);
        else if (handler == "countries")
            ReferenceHandlers::replyCountries(body);
        else if (handler == "currencies")
            ReferenceHandlers::replyCurrencies(body);
        else
            QFAIL(qPrintable("unknown handler " + handler));
    }

    // Runs the handler of a list the file stores; what kept it from the file.
    ReferenceHandlers::NotStored storeList(const QString &handler, const QByteArray &body)
    {
        // Gives back the handler's own account of a failed store, which is empty when the list was
        // written. There is no branch for an unknown name: whatever is not one of the first four
        // runs the rail flows, so a new data row for another handler needs its own branch here.
        DatabaseOperator *db = m_f->db.get();
        if (handler == "business types")
            return ReferenceHandlers::replyBusinessTypes(db, GatewayReply::read(body), m_hooks);
        if (handler == "warm zones")
            return ReferenceHandlers::replyWarmZones(db, body);
        if (handler == "monthly cards")
            return ReferenceHandlers::replyMonthlyCards(db, body);
        if (handler == "rail rights")
            return ReferenceHandlers::replyHsrAuthorizations(db, body);
        return ReferenceHandlers::replyHsrDeadlines(db, body);
    }

    // The lists the session holds in memory, as text.
    static QStringList listsInMemory()
    {
        // Complements the table snapshots: after a failed store the tables must be unchanged,
        // while some of these lists may hold the downloaded data. Warm zones have no entry here,
        // so a warm zone reply is expected to leave this text as it was.
        QStringList out;
        {
            // The order lookup is read under its mutex, and the inner block releases the lock
            // before the other lists are read, as they are not guarded by it.
            QMutexLocker lock(&businessTypesMutex);
            for (auto it = orderBusinessTypes.cbegin(); it != orderBusinessTypes.cend(); ++it)
                out << "type:" + QString::number(it.key()) + "|" + it.value();
        }
        const GlobalData *data = GlobalData::instance();
        for (auto it = data->internationalBusinessTypes.cbegin();
             it != data->internationalBusinessTypes.cend(); ++it)
            out << "abroad:" + QString::number(it.key());
        out << "cards:" + data->monthlyCards().join(",");
        for (auto it = offeredPayMethods.cbegin(); it != offeredPayMethods.cend(); ++it)
            out << "offered:" + QString::number(it.key());
        for (const HsrAuthorizationRecord &a : hsrAuthorizations)
            out << "right:" + a.customerCode;
        for (auto it = hsrDeadlinesByCity.cbegin(); it != hsrDeadlinesByCity.cend(); ++it)
            out << "flows:" + it.key() + "|" + QString::number(it.value().size());
        return out;
    }

    // Owns the databases of the running test. It is replaced in init and released in cleanup, so
    // no rows pass from one test to the next.
    QScopedPointer<UserDbFixture> m_f;
    // Counts how often a handler asked for the loading overlay to be hidden.
    int m_stops = 0;
    // Handed to the business type and department handlers. Its callbacks capture this object and
    // write to the counter and the list beside it.
    PageHooks m_hooks;
    // One entry per account hook call, in call order, as the hook's label, a colon and the
    // department code it received, such as "delivery:D001".
    QStringList m_hookCalls;

private slots:
    // Runs before every test and every data row. The database has to be open before a handler is
    // called, because most handlers get the operator from it. The rail lists are process-wide
    // variables that would otherwise keep the flows and rights of the test before.
    void init()
    {
        m_f.reset(new UserDbFixture);
        QVERIFY(m_f->open(QStringLiteral("tester")));
        ReferenceHandlers::initPayMethods();
        hsrAuthorizations.clear();
        hsrDeadlinesByCity.clear();
        m_stops = 0;
        m_hookCalls.clear();
        // Starting from an empty hook set keeps callbacks of an earlier test from surviving. Each
        // callback below adds its own label, so the order of calls can be checked as well as their
        // arguments.
        m_hooks = PageHooks();
        m_hooks.stopLoading = [this] { ++m_stops; };
        m_hooks.fillDeliveryAccounts = [this](const QString &d) { m_hookCalls << "delivery:" + d; };
        m_hooks.fillMonitorAccounts = [this](const QString &d) { m_hookCalls << "monitor:" + d; };
        m_hooks.refreshDepartments = [this](const QString &d) { m_hookCalls << "settings:" + d; };
        DialogAnswers::clear();
    }
    // Qt Test calls this after a failed test too, so the database files are closed either way.
    void cleanup() { m_f.reset(); }

    // Four methods have names but only the two cash ones, 2 and 3, are offered at first. Method 1
    // is added by an active monthly card, as monthlyCardsAreStoredWithTheirDefault shows.
    void payMethodsAfterConstruction()
    {
        QCOMPARE(payMethodNames.keys(), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(payMethodNames.value(4), QStringLiteral("第三方月结"));
        QCOMPARE(offeredPayMethods, (QMap<int, QString>{{2, "寄付现结"}, {3, "到付现结"}}));
    }

    void businessTypesReplaceTheTable()
    {
        // The third element sends its id as the text "7". It is not read as a number, so the id
        // becomes 0, yet the name alone keeps the element usable.
        const GatewayReply reply = GatewayReply::read(envelope(true, QJsonArray{
            businessType(1, "标准快递", 0), businessType(151, "国际标快", 1),
            QJsonObject{{"typeId", "7"}, {"name", "无编号"}}}));
        ReferenceHandlers::replyBusinessTypes(m_f->db.get(), reply, m_hooks);
        // Fields missing from the third element are stored as 0 or empty text. The last column is
        // 1 in all three rows and has no counterpart in the reply. Ordering by rowid checks that
        // rows are written in the order of the reply.
        QCOMPARE(m_f->rows("select * from express_business_table order by rowid", true),
                 (QStringList{"1|标准快递|标准快递-en|C|T4|E|1|0|0|P标准快递|3|3|1|1",
                              "151|国际标快|国际标快-en|C|T4|E|1|0|1|P国际标快|3|3|1|1",
                              "0|无编号|||||0|0|0||0||0|1"}));
        // Only the type flagged for use abroad enters the international lookup, while the grab
        // lookup takes all three, including the one whose order flag is missing.
        QCOMPARE(GlobalData::instance()->internationalBusinessTypes,
                 (QMap<int, QString>{{151, "国际标快"}}));
        QCOMPARE(orderBusinessTypes.value(1), QStringLiteral("标准快递"));
        QCOMPARE(grabBusinessTypes.size(), 3);
        QCOMPARE(m_stops, 1);
    }

    // The refused reply and the one without a success key both carry a type 9. Storing it would
    // show in the table, so these rows prove that the payload is ignored and not merely absent.
    void unusableBusinessTypeRepliesKeepTheTable_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty list") << envelope(true, QJsonArray{});
        QTest::newRow("success false") << envelope(false, QJsonArray{businessType(9, "新", 0)}, "失败");
        QTest::newRow("no success key") << QByteArray("{\"obj\":[{\"typeId\":9,\"name\":\"新\"}]}");
        QTest::newRow("not json") << QByteArray("<html>502</html>");
    }
    void unusableBusinessTypeRepliesKeepTheTable()
    {
        QFETCH(QByteArray, body);
        ReferenceHandlers::replyBusinessTypes(
            m_f->db.get(), GatewayReply::read(envelope(true, QJsonArray{businessType(1, "标准快递", 0)})),
            m_hooks);
        // Emptying the lookup first is what makes the check below meaningful: it can only hold
        // type 1 again if the handler reads the table after rejecting the reply. Without this line
        // the old contents would pass as a reload.
        orderBusinessTypes.clear();
        ReferenceHandlers::replyBusinessTypes(m_f->db.get(), GatewayReply::read(body), m_hooks);
        QCOMPARE(m_f->column("select business_name from express_business_table", true),
                 (QVariantList{"标准快递"}));
        // The lookups are reloaded from the table and the overlay hidden all the same.
        QCOMPARE(orderBusinessTypes, (QMap<int, QString>{{1, "标准快递"}}));
        // One call for the good reply and one for the bad: the overlay must go away on failure
        // too, or the window would stay covered.
        QCOMPARE(m_stops, 2);
    }

    // A successful reply whose list holds no usable element is malformed:
    // nothing stored changes.
    void listsWithoutUsableElementsKeepWhatIsStored_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QByteArray>("body");
        // One element of each JSON kind that is not a usable object, ending with an object that
        // has no fields at all.
        const QJsonArray wrongTyped{1, "x", QJsonValue(), QJsonArray{}, true, QJsonObject{}};
        QTest::newRow("business types of wrong types") << "business types" << envelope(true, wrongTyped);
        QTest::newRow("business types without number or name")
            << "business types"
            << envelope(true, QJsonArray{QJsonObject{{"cargoType", "C"}}, QJsonObject{{"typeId", "7"}}});
        // A zone is one text of exactly three pieces split at the dashes: name, zone number,
        // express type. "冷藏-1" has two and "冷藏-1-5-9" has four, so neither is cut or padded to
        // fit.
        QTest::newRow("warm zones of wrong piece counts")
            << "warm zones" << envelope(true, QJsonArray{"冷藏", "冷藏-1", "冷藏-1-5-9", "", 15, QJsonValue()});
        QTest::newRow("warm zones with texts for numbers")
            << "warm zones" << envelope(true, QJsonArray{"冷藏-x-5", "冷冻-2-y"});
        QTest::newRow("cards of wrong types")
            << "monthly cards" << cardsReply({1, "7553", QJsonObject{{"billingStatus", 1}}}, "7553");
        // A missing list differs from an empty one. Here the stored cards stay, whereas a
        // successful reply with an empty list removes them, as
        // cardsWithoutActiveOneOfferNoMonthlyPayment checks.
        QTest::newRow("cards without their list")
            << "monthly cards" << envelope(true, QJsonObject{{"total", 3}});
        QTest::newRow("rail rights of wrong types")
            << "rail rights" << envelope(true, QJsonArray{1, QJsonObject{{"userName", "u"}}});
        // A flow with a source city but no sequence number is unusable, although the city alone
        // would be enough to group it in memory.
        QTest::newRow("rail flows of wrong types")
            << "rail flows" << envelope(true, QJsonArray{"1", QJsonObject{{"sourceCity", "北京市"}}});
        QTest::newRow("departments of wrong types")
            << "departments"
            << envelope(true, QJsonObject{{"f002Bos", QJsonArray{1, "D9", QJsonObject{{"deptName", "无编号"}}}}});
        // For departments an empty list is treated like an unusable one: the known departments
        // stay and the pages are not refilled.
        QTest::newRow("departments, empty list")
            << "departments" << envelope(true, QJsonObject{{"f002Bos", QJsonArray{}}});
        QTest::newRow("countries of wrong types")
            << "countries"
            << envelope(true, QJsonObject{{"datas", QJsonArray{1, "日本", QJsonObject{{"nameShort", "JP"}}}}});
        QTest::newRow("currencies of wrong types")
            << "currencies" << envelope(true, QJsonArray{1, QJsonObject{{"currency", "JPY"}}});
    }
    void listsWithoutUsableElementsKeepWhatIsStored()
    {
        QFETCH(QString, handler);
        QFETCH(QByteArray, body);
        storeGoodReferenceData();
        const QStringList before = storedReferenceData();
        // Proves that the good data really arrived before the bad reply is sent; otherwise two
        // empty snapshots would compare as equal. The filter finds the five type rows, and
        // "冷藏-1-5" must have become the row "5|1|冷藏".
        QCOMPARE(before.filter("|类型").size(), 5);
        QVERIFY(before.contains("5|1|冷藏"));

        runHandler(handler, body);
        QCOMPARE(storedReferenceData(), before);
        // A malformed list is dropped quietly: no message box, and no page hook, so the pages keep
        // showing what they had.
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
        QVERIFY(m_hookCalls.isEmpty());
    }

    // Every reply variant carries a usable payload for each handler: only an
    // accepted reply changes what is stored.
    void onlyAcceptedRepliesChangeStoredData_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        // None of these payloads occurs in the good data, so accepting one must alter the
        // snapshot. Departments are left out: a refused department reply opens a message box,
        // which failedDepartmentsShowTheServerMessage deals with. The card payload has no
        // "params", so cards must be stored even when no default is named.
        const QVector<QPair<QString, QJsonValue>> payloads{
            {"business types", QJsonArray{businessType(9, "新类型", 0)}},
            {"warm zones", QJsonArray{"新温区-3-5"}},
            {"monthly cards", QJsonObject{{"lists", QJsonArray{card("13", "7553", 1)}}}},
            {"rail rights", QJsonArray{QJsonObject{{"customerCode", "7559"}, {"deliverNetCode", "n"}}}},
            {"rail flows", QJsonArray{flow("9", "杭州市")}},
            {"countries", QJsonObject{{"datas", QJsonArray{QJsonObject{{"name", "日本"}, {"nameShort", "JP"}}}}}},
            {"currencies", QJsonArray{QJsonObject{{"currencyName", "日元"}, {"currency", "JPY"}}}},
        };
        // Crosses each payload with each reply variant. The payload is put into the variant's
        // body, so the outcome depends on the envelope around it and not on the data.
        for (const auto &payload : payloads)
            for (const ReplyVariant &v : replyVariants())
                QTest::newRow(qPrintable(payload.first + ", " + v.name))
                    << payload.first << replyVariantWithObj(v.body, payload.second) << int(v.kind);
    }
    void onlyAcceptedRepliesChangeStoredData()
    {
        QFETCH(QString, handler);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        storeGoodReferenceData();
        const QStringList before = storedReferenceData();
        runHandler(handler, body);
        // Both directions are checked. A handler that ignored every reply would satisfy the second
        // branch but fail the first.
        if (kind == GatewayReply::Accepted)
            QVERIFY2(storedReferenceData() != before, qPrintable(handler));
        else
            QCOMPARE(storedReferenceData(), before);
    }

    // Lists that mix usable and unusable elements store only the usable ones.
    void onlyUsableElementsAreWritten()
    {
        storeGoodReferenceData();
        DatabaseOperator *db = m_f->db.get();
        GlobalData *data = GlobalData::instance();

        // The good data is in place first, so each check below also shows whether a handler
        // replaces or merges. Here the five stored types give way to the single usable one.
        ReferenceHandlers::replyBusinessTypes(db, GatewayReply::read(envelope(true, QJsonArray{
            7, businessType(9, "新类型", 1), "x", QJsonObject{}})), m_hooks);
        QCOMPARE(m_f->rows("select prd_id, business_name from express_business_table", true),
                 (QStringList{"9|新类型"}));
        QCOMPARE(data->internationalBusinessTypes.value(9), QStringLiteral("新类型"));

        // The malformed entries no longer make the whole list fail.
        ReferenceHandlers::replyWarmZones(db, envelope(true, QJsonArray{"常温-3-1", "冷冻-q-5", 7, "a-b"}));
        // The pieces change places on the way to the table: "常温-3-1" is zone 3 of express type 1
        // and is stored as "1|3|常温".
        QCOMPARE(m_f->rows("select express_type, warm_id, warm_name from tb_warm_zone"), (QStringList{"1|3|常温"}));

        // The default is matched by card number, not by position, so the unusable elements around
        // card 7560 do not matter.
        ReferenceHandlers::replyMonthlyCards(db, cardsReply({1, card("21", "7560", 1), QJsonObject{}}, "7560"));
        QCOMPARE(m_f->rows("select monthly_card_no, is_default from cards_settings"), (QStringList{"7560|1"}));
        QCOMPARE(data->monthlyCards(), (QStringList{"7560"}));

        // The bare text "7551" is no object and is skipped, even though it equals a stored
        // customer code. The right for 7551 is gone afterwards because the list is replaced as a
        // whole.
        ReferenceHandlers::replyHsrAuthorizations(db, envelope(true, QJsonArray{
            "7551", QJsonObject{{"customerCode", "7560"}, {"activeTime", 5}}}));
        QCOMPARE(m_f->column("select customer_code from ti_hsr_authorization"), (QVariantList{"7560"}));
        QCOMPARE(hsrAuthorizations.size(), 1);

        ReferenceHandlers::replyHsrDeadlines(db, envelope(true, QJsonArray{1, flow("8", "厦门市")}));
        QCOMPARE(m_f->column("select seq_id from ti_hsr_deadline"), (QVariantList{"8"}));
        QCOMPARE(hsrDeadlinesByCity.keys(), (QStringList{"厦门市"}));

        // Of the three children, the number and the one without an id are dropped. The one with an
        // id but no name is kept with an empty name, so the id alone decides whether a child is
        // usable.
        ReferenceHandlers::replyDepartments(db, envelope(true, QJsonObject{{"f002Bos", QJsonArray{
            "D9", QJsonObject{{"deptRelateCode", "D002"}, {"deptName", "华东"}, {"f001Bos", QJsonArray{
                1, QJsonObject{{"childUserName", "无编号"}}, QJsonObject{{"childUserId", "u2"}}}}}}}}),
            m_hooks, nullptr);
        QCOMPARE(data->departments().size(), 1);
        QCOMPARE(data->departments().at(0).deptRelateCode, QStringLiteral("D002"));
        QCOMPARE(data->departments().at(0).children,
                 (QVector<QPair<QString, QString>>{qMakePair(QStringLiteral("u2"), QString())}));

        // Countries are added to the lookup and not swapped for it: 美国 from the good data stays
        // beside 日本. An entry with only a short code is skipped, since the name is the key.
        ReferenceHandlers::replyCountries(envelope(true, QJsonObject{{"datas", QJsonArray{
            1, QJsonObject{{"nameShort", "XX"}}, QJsonObject{{"name", "日本"}, {"nameShort", "JP"}}}}}));
        QCOMPARE(data->countries, (QMap<QString, QString>{{"美国", "US"}, {"日本", "JP"}}));
        ReferenceHandlers::replyCurrencies(envelope(true, QJsonArray{
            QJsonObject{{"currency", "XXX"}}, QJsonObject{{"currencyName", "日元"}, {"currency", "JPY"}}}));
        QCOMPARE(data->currencies, (QMap<QString, QString>{{"美元", "USD"}, {"日元", "JPY"}}));
    }

    void monthlyCardsAreStoredWithTheirDefault()
    {
        const QByteArray body = cardsReply({card("11", "7551", 1), card("12", "7552", 1), card("13", "7553", 0)},
                                           "7552");
        ReferenceHandlers::replyMonthlyCards(m_f->db.get(), body);
        // Only 7552, named in "params", gets is_default 1. The apostrophe in each address must
        // come back unchanged, and the inactive card 7553 is stored with status 0 like the others.
        QCOMPARE(m_f->rows("select monthly_seq_id, monthly_card_no, monthly_card_status, card_company_name, "
                           "card_company_address, is_default from cards_settings"),
                 (QStringList{"11|7551|1|公司11|地址'11|0", "12|7552|1|公司12|地址'12|1",
                              "13|7553|0|公司13|地址'13|0"}));
        // The lookup holds active cards only, so 7553 is in the table but not here. One active
        // card is enough for method 1 to be offered.
        QCOMPARE(GlobalData::instance()->monthlyCards(), (QStringList{"7551", "7552"}));
        QCOMPARE(offeredPayMethods.value(1), QStringLiteral("寄付月结"));
    }

    void unusableCardRepliesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("success false") << envelope(false, QJsonValue(), "系统繁忙");
        QTest::newRow("not json") << QByteArray("gateway timeout");
        QTest::newRow("empty body") << QByteArray();
    }
    void unusableCardRepliesChangeNothing()
    {
        QFETCH(QByteArray, body);
        // Stores one card first, so that a handler clearing the table before it has checked the
        // reply would be caught.
        ReferenceHandlers::replyMonthlyCards(m_f->db.get(), cardsReply({card("11", "7551", 1)}, "7551"));
        ReferenceHandlers::replyMonthlyCards(m_f->db.get(), body);
        QCOMPARE(m_f->column("select monthly_card_no from cards_settings"), (QVariantList{"7551"}));
        QCOMPARE(GlobalData::instance()->monthlyCards(), (QStringList{"7551"}));
    }

    void cardsWithoutActiveOneOfferNoMonthlyPayment()
    {
        // A marker value that no reply contains: finding it later shows that the lookup was left
        // alone, not refilled.
        GlobalData::instance()->setMonthlyCards({"earlier"});
        // Neither card counts as active: the first has status 0, the second the text "1" instead
        // of the number. Both rows are still written, but method 1 is not offered and the card
        // list in memory keeps its earlier contents.
        ReferenceHandlers::replyMonthlyCards(m_f->db.get(),
                                             cardsReply({card("1", "A", 0), card("2", "B", "1")}, ""));
        QCOMPARE(m_f->column("select count(*) from cards_settings").value(0).toInt(), 2);
        QVERIFY(!offeredPayMethods.contains(1));
        QCOMPARE(GlobalData::instance()->monthlyCards(), (QStringList{"earlier"}));
        // A successful empty list means the account has no cards any more.
        ReferenceHandlers::replyMonthlyCards(m_f->db.get(), cardsReply({}, ""));
        // Cards differ from the other stored lists here: an empty business type, warm zone, rail
        // right or rail flow list leaves the table as it was.
        QCOMPARE(m_f->column("select count(*) from cards_settings").value(0).toInt(), 0);
    }

    void railFlowsGroupBySourceCity()
    {
        ReferenceHandlers::replyHsrDeadlines(m_f->db.get(), envelope(true, QJsonArray{
            flow("1", "深圳市"), flow("2", "广州市"), flow("3", "深圳市")}));
        // Three flows from two cities give two groups. Flows 1 and 3 share 深圳市 and keep the order
        // of the reply, although flow 2 came between them.
        QCOMPARE(hsrDeadlinesByCity.keys(), (QStringList{"广州市", "深圳市"}));
        const QVector<HsrDeadlineRecord> shenzhen = hsrDeadlinesByCity.value("深圳市");
        QCOMPARE(shenzhen.size(), 2);
        QCOMPARE(shenzhen.at(0).seqId, QStringLiteral("1"));
        QCOMPARE(shenzhen.at(1).seqId, QStringLiteral("3"));
        QCOMPARE(m_f->column("select seq_id from ti_hsr_deadline order by seq_id"), (QVariantList{"1", "2", "3"}));

        // Failed, empty and malformed replies keep the flows.
        for (const QByteArray &bad : {envelope(false, QJsonArray{flow("9", "北京市")}), envelope(true, QJsonArray{}),
                                      QByteArray("{oops")}) {
            // The refused reply carries a usable flow for 北京市, which would raise the city count to
            // 3 if it were stored. Table and lookup are checked after each bad reply, so one
            // cannot hide the damage of another.
            ReferenceHandlers::replyHsrDeadlines(m_f->db.get(), bad);
            QCOMPARE(hsrDeadlinesByCity.size(), 2);
            QCOMPARE(m_f->column("select count(*) from ti_hsr_deadline").value(0).toInt(), 3);
        }
    }

    void railRightsKeepTheirActiveTimeAsText()
    {
        ReferenceHandlers::replyHsrAuthorizations(m_f->db.get(), envelope(true, QJsonArray{
            QJsonObject{{"customerCode", "7551"}, {"userName", "u"}, {"userAddress", "a"},
                        {"deliverNetName", "n"}, {"deliverNetCode", "c"}, {"activeTime", 1700000000}},
            QJsonObject{{"customerCode", "7552"}, {"deliverNetCode", "d"}, {"activeTime", "2024-01-01"}}}));
        QCOMPARE(hsrAuthorizations.size(), 2);
        // The time may arrive as a number or as text. JSON numbers are doubles, and Qt's default
        // text form of this one would be "1.7e+09"; the full digits are required here, in memory
        // and in the table.
        QCOMPARE(hsrAuthorizations.at(0).activeTime, QStringLiteral("1700000000"));
        QCOMPARE(hsrAuthorizations.at(1).activeTime, QStringLiteral("2024-01-01"));
        QCOMPARE(m_f->rows("select customer_code, active_time from ti_hsr_authorization order by customer_code"),
                 (QStringList{"7551|1700000000", "7552|2024-01-01"}));

        // A refused reply with a usable right and an accepted empty list follow in turn. The two
        // stored rights must survive both.
        ReferenceHandlers::replyHsrAuthorizations(m_f->db.get(), envelope(false, QJsonArray{
            QJsonObject{{"customerCode", "X"}, {"deliverNetCode", "x"}}}));
        ReferenceHandlers::replyHsrAuthorizations(m_f->db.get(), envelope(true, QJsonArray{}));
        QCOMPARE(hsrAuthorizations.size(), 2);
        QCOMPARE(m_f->column("select count(*) from ti_hsr_authorization").value(0).toInt(), 2);
    }

    void countriesAndCurrenciesMerge()
    {
        GlobalData *data = GlobalData::instance();
        // An entry no reply mentions; its survival shows that the handler merges into the lookup.
        data->countries.insert("旧国家", "OLD");
        ReferenceHandlers::replyCountries(envelope(true, QJsonObject{{"datas", QJsonArray{
            QJsonObject{{"name", "美国"}, {"nameShort", "US"}}, QJsonObject{{"name", "日本"}, {"nameShort", "JP"}}}}}));
        QCOMPARE(data->countries, (QMap<QString, QString>{{"旧国家", "OLD"}, {"美国", "US"}, {"日本", "JP"}}));
        ReferenceHandlers::replyCountries(envelope(false, QJsonValue(), "x"));
        ReferenceHandlers::replyCountries(envelope(true, QJsonObject{{"datas", QJsonArray{}}}));
        QCOMPARE(data->countries.size(), 3);

        // The same currency name twice with different codes: the name is the key, so the later
        // code wins and one entry remains.
        ReferenceHandlers::replyCurrencies(envelope(true, QJsonArray{
            QJsonObject{{"currencyName", "美元"}, {"currency", "USD"}},
            QJsonObject{{"currencyName", "美元"}, {"currency", "US$"}}}));
        QCOMPARE(data->currencies, (QMap<QString, QString>{{"美元", "US$"}}));
        ReferenceHandlers::replyCurrencies("not json");
        QCOMPARE(data->currencies.size(), 1);
    }

    // A list too large for what is left of the disk: the file keeps the list
    // it had, and the handler says why and which list the session works with
    // from now on: the one the file kept (read from it), or the one
    // downloaded (held in memory until the session ends). What the clerk is
    // told says the same.
    void listsTheDiskCannotTakeAreTold_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("downloadedInUse");
        // With this many elements each list needs real space in the file, so the store cannot get
        // by without writing.
        const int many = 1500;
        QJsonArray types, zones, cards, rights, flows;
        for (int i = 1; i <= many; ++i) {
            types << businessType(i, QStringLiteral("业务类型名称%1").arg(i), i % 2);
            // The last piece differs for each zone while the middle one cycles through 1 to 3. For
            // i = 4 the text is "冷藏温区4-2-4".
            zones << QStringLiteral("冷藏温区%1-%2-%3").arg(i).arg(1 + i % 3).arg(i);
            // The counter is padded to five digits after the prefix. For i = 1 this gives
            // 7551000001, the number named as the default card in the data row below.
            cards << card(QString::number(i), QStringLiteral("75510%1").arg(i, 5, 10, QLatin1Char('0')), 1);
            rights << QJsonObject{{"customerCode", QStringLiteral("75520%1").arg(i, 5, 10, QLatin1Char('0'))},
                                  {"userName", QStringLiteral("网点用户%1").arg(i)},
                                  {"userAddress", QStringLiteral("广东省深圳市南山区测试路%1号").arg(i)},
                                  {"deliverNetCode", "N" + QString::number(i)},
                                  {"activeTime", "2026-01-01"}};
            // The remainder by 50 spreads the 1500 flows over 50 cities, 30 in each, so grouping
            // takes part as well. The sequence numbers run from 1001 to 2500 and do not collide
            // with flows 1 and 2 of the good data.
            flows << flow(QString::number(1000 + i), QStringLiteral("城市%1").arg(i % 50));
        }
        // The last column says which list stays in use after a failed store. Business types and
        // warm zones fall back to what the file holds; cards, rights and flows go on with the
        // download in memory.
        QTest::newRow("business types") << "business types" << envelope(true, types) << false;
        QTest::newRow("warm zones") << "warm zones" << envelope(true, zones) << false;
        QTest::newRow("monthly cards") << "monthly cards" << cardsReply(cards, "7551000001") << true;
        QTest::newRow("rail rights") << "rail rights" << envelope(true, rights) << true;
        QTest::newRow("rail flows") << "rail flows" << envelope(true, flows) << true;
    }
    void listsTheDiskCannotTakeAreTold()
    {
        QFETCH(QString, handler);
        QFETCH(QByteArray, body);
        QFETCH(bool, downloadedInUse);
        // The files go through the full disk from their opening on.
        m_f.reset();
        // The order matters: init has already opened a fixture, so that one is closed, the budget
        // is installed, and only then are the files opened again. The good data is stored while
        // there is still room.
        DiskBudget::install();
        m_f.reset(new UserDbFixture);
        QVERIFY(m_f->open(QStringLiteral("tester")));
        storeGoodReferenceData();
        // Reads the tables only. The full snapshot also covers memory, which is meant to change
        // for the lists whose download stays in use.
        const auto tables = [this] {
            return QStringList{}
                   << m_f->rows("select * from express_business_table order by rowid", true)
                   << m_f->rows("select * from tb_warm_zone order by express_type, warm_id")
                   << m_f->rows("select * from cards_settings order by monthly_card_no")
                   << m_f->rows("select * from ti_hsr_authorization order by customer_code")
                   << m_f->rows("select * from ti_hsr_deadline order by seq_id");
        };
        const QStringList before = tables();
        const QStringList inMemoryBefore = listsInMemory();
        ReferenceHandlers::NotStored told;
        {
            // The guard lives in a block of its own, so the limit ends before the tables are read
            // and before the same list is stored again. The refused write count shows that the
            // handler really ran into the limit and did not return early.
            const DiskBudget::Guard full(0);
            told = storeList(handler, body);
            QVERIFY(DiskBudget::refusedWrites() > 0);
        }
        QCOMPARE(told.reason, DatabaseOperator::diskFullText());
        QCOMPARE(tables(), before);
        // The session works with the list the clerk is told it does.
        QCOMPARE(told.inUse, downloadedInUse ? ReferenceHandlers::InUse::Downloaded
                                             : ReferenceHandlers::InUse::Stored);
        // For downloaded lists memory must have moved on although the table did not. For the
        // others it must match the earlier text, otherwise the session would work with data that
        // the message denies.
        if (downloadedInUse)
            QVERIFY(listsInMemory() != inMemoryBefore);
        else
            QCOMPARE(listsInMemory(), inMemoryBefore);
        // The message has two parts: a first line naming the list in use, then the reason given by
        // the database. Both are compared with the result of the same call, so text and behaviour
        // cannot drift apart.
        const QString message = ReferenceHandlers::notStoredMessage(told);
        QVERIFY2(message.startsWith(downloadedInUse
                                        ? QStringLiteral("下载的基础资料没能保存到本地，本次登录使用新下载的资料，"
                                                         "但退出后不会保留。\n")
                                        : QStringLiteral("下载的基础资料没能保存到本地，本次登录仍使用之前保存的资料。\n")),
                 qPrintable(message));
        QVERIFY(message.endsWith(told.reason));
        // With room again the same list is stored, and nothing is told.
        QVERIFY(storeList(handler, body).isEmpty());
        QVERIFY(tables() != before);
    }

    // The lists a login stores, while another program holds their file (the
    // system file for the business types, the user's for the others): the
    // window stalls no longer than the same store on a free file, nothing
    // stored changes, and the clerk reads why.
    void listsAnotherProgramHoldsAreTold_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("systemFile");
        QTest::addColumn<bool>("downloadedInUse");
        // Small lists are enough here, as the lock and not the size makes the store fail. Each one
        // differs from the good data, so the free store and the held one would both alter a table.
        // The third column picks the file to lock, the fourth the list in use afterwards.
        QTest::newRow("business types")
            << "business types"
            << envelope(true, QJsonArray{businessType(3, "新类型", 0), businessType(152, "新国际", 1)})
            << true << false;
        QTest::newRow("warm zones") << "warm zones" << envelope(true, QJsonArray{"恒温-3-9"}) << false
                                    << false;
        QTest::newRow("monthly cards")
            << "monthly cards" << cardsReply({card("21", "7553", 1)}, "7553") << false << true;
        QTest::newRow("rail rights")
            << "rail rights"
            << envelope(true, QJsonArray{QJsonObject{{"customerCode", "7553"},
                                                     {"deliverNetCode", "d"},
                                                     {"activeTime", "2025-01-01"}}})
            << false << true;
        QTest::newRow("rail flows") << "rail flows" << envelope(true, QJsonArray{flow("9", "珠海市")})
                                    << false << true;
    }
    void listsAnotherProgramHoldsAreTold()
    {
        QFETCH(QString, handler);
        QFETCH(QByteArray, body);
        QFETCH(bool, systemFile);
        QFETCH(bool, downloadedInUse);
        const auto tables = [this] {
            return QStringList{}
                   << m_f->rows("select * from express_business_table order by rowid", true)
                   << m_f->rows("select * from tb_warm_zone order by express_type, warm_id")
                   << m_f->rows("select * from cards_settings order by monthly_card_no")
                   << m_f->rows("select * from ti_hsr_authorization order by customer_code")
                   << m_f->rows("select * from ti_hsr_deadline order by seq_id");
        };
        // The same store on a free file first, then the good lists again.
        ReferenceHandlers::NotStored told;
        // The stall on a free file serves as the yardstick, so the limit follows the speed of the
        // machine. This run really stores the list, which is why the good data has to be stored
        // again before the snapshot.
        const qint64 free = longestStallMs([&] { told = storeList(handler, body); });
        QVERIFY(told.isEmpty());
        storeGoodReferenceData();
        const QStringList before = tables();

        DatabaseOperator *db = m_f->db.get();
        // The lock must sit on the file the handler writes to. Holding the user's file while
        // business types are stored in the system file would block nothing, and the store would
        // succeed.
        const QString file = (systemFile ? db->systemDatabase() : db->userDatabase()).databaseName();
        OtherProgramLock other;
        QVERIFY2(other.hold(file, db->databaseKey()), qPrintable(other.why()));
        const qint64 held = longestStallMs([&] { told = storeList(handler, body); });
        // Released before the tables are read, so the comparison does not depend on reading a file
        // that is still held.
        QVERIFY(other.release());
        QVERIFY2(stallWithin(held, free), qPrintable(QString("%1 / %2").arg(held).arg(free)));
        QCOMPARE(told.reason, DatabaseOperator::busyText());
        QCOMPARE(told.inUse, downloadedInUse ? ReferenceHandlers::InUse::Downloaded
                                             : ReferenceHandlers::InUse::Stored);
        QCOMPARE(tables(), before);
        // The newline is part of the expected ending: the reason stands on a line of its own below
        // the sentence about the list in use.
        QVERIFY(ReferenceHandlers::notStoredMessage(told).endsWith(
            QLatin1Char('\n') + DatabaseOperator::busyText()));
    }

    void warmZonesReplaceTheTable()
    {
        ReferenceHandlers::replyWarmZones(m_f->db.get(), envelope(true, QJsonArray{"冷藏-1-5", "冷冻-2-5"}));
        QCOMPARE(m_f->rows("select express_type, warm_id, warm_name from tb_warm_zone order by warm_id"),
                 (QStringList{"5|1|冷藏", "5|2|冷冻"}));
        // The refused reply holds a usable zone and the accepted one is empty. Both must leave the
        // two stored zones in place.
        ReferenceHandlers::replyWarmZones(m_f->db.get(), envelope(false, QJsonArray{"常温-3-1"}));
        ReferenceHandlers::replyWarmZones(m_f->db.get(), envelope(true, QJsonArray{}));
        QCOMPARE(m_f->column("select count(*) from tb_warm_zone").value(0).toInt(), 2);
    }

    void departmentsReachThePages()
    {
        sUserInfo user;
        QVERIFY(m_f->db->loadCurrentUser(user));
        // The hooks are expected to receive the code saved with the current user, so it must be in
        // the database before the reply is handled. The user is loaded first, so that saving
        // changes this field and keeps the rest.
        user.dept_relate_code = "D001";
        QVERIFY(m_f->db->saveUser(user));
        ReferenceHandlers::replyDepartments(m_f->db.get(), envelope(true, QJsonObject{{"f002Bos", QJsonArray{
            QJsonObject{{"deptRelateCode", "D001"}, {"deptName", "华南"}, {"f001Bos", QJsonArray{
                QJsonObject{{"childUserId", "u1"}, {"childUserName", "张三"}},
                QJsonObject{{"childUserId", "u2"}, {"childUserName", "李四"}}}}},
            QJsonObject{{"deptRelateCode", "D002"}, {"deptName", "华东"}}}}}), m_hooks, nullptr);
        const QVector<DepartmentRecord> departments = GlobalData::instance()->departments();
        QCOMPARE(departments.size(), 2);
        QCOMPARE(departments.at(0).deptName, QStringLiteral("华南"));
        QCOMPARE(departments.at(0).children.size(), 2);
        QCOMPARE(departments.at(0).children.at(1).second, QStringLiteral("李四"));
        // The second department has no "f001Bos" at all; it is still accepted, with an empty list
        // of children.
        QVERIFY(departments.at(1).children.isEmpty());
        // Each hook is called once for the whole reply, not once per department, and always in
        // this order.
        QCOMPARE(m_hookCalls, (QStringList{"delivery:D001", "monitor:D001", "settings:D001"}));
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    }

    void failedDepartmentsShowTheServerMessage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("success false") << envelope(false, QJsonValue(), "无权限") << "无权限";
        // A reply without a success key counts as failed but has no message to show. The box still
        // appears, with an empty text.
        QTest::newRow("no success key") << QByteArray("{\"obj\":{}}") << "";
    }
    void failedDepartmentsShowTheServerMessage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        // A known department makes it visible that a failed reply neither clears nor replaces the
        // list. The answer for the message box is queued before the handler runs, because the box
        // opens during that call.
        GlobalData::instance()->setDepartments({DepartmentRecord{"D9", "旧", {}}});
        DialogAnswers::queueMessageBox(0);
        ReferenceHandlers::replyDepartments(m_f->db.get(), body, m_hooks, nullptr);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().title, QStringLiteral("错误"));
        QCOMPARE(DialogAnswers::shownBoxes().first().text, text);
        QCOMPARE(GlobalData::instance()->departments().size(), 1);
        QVERIFY(m_hookCalls.isEmpty());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// after it. Qt Test finds the private slots through that code, and runs a slot ending in _data
// before the test of the same name.
NQP_TEST_MAIN(ReferenceHandlersTest)
#include "tst_referencehandlers.moc"
