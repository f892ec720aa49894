// The print templates in step with the gateway's template service: the JSON
// of requests and list elements, the start-up list, add, update and delete
// against the sandbox gateway over HTTPS on a temp encrypted user file,
// replies that must leave the local table alone, and adds whose answer never
// came, settled by the gateway's list.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "CatalogueScope.h"
#include "OtherProgramLock.h"
#include "WaitBounds.h"
#include "support/CardFixture.h"
#include "common/GlobalData.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/printtemplate/PrintTemplateSync.h"
#include "settings/printtemplate/PrintTemplateTypes.h"
#include "settings/printtemplate/TemplatePrintBill.h"

using namespace PrintTemplateSync;


namespace {

// The 40 default bits as the gateway receives them. They are written out rather than built from
// defaultHideBits(), so a change to the defaults or to the way they are joined makes a test fail.
const QString kDefaultBitsText = QStringLiteral(
    "0,0,1,0,1,0,0,1,1,1,1,0,0,0,1,1,0,1,1,0,1,0,1,1,0,0,1,1,1,1,1,0,0,0,0,1,0,0,0,0");

// Leaves both ids empty. The caller sets the one its case needs: localSeqId for an add, templateId
// for an update of a template the gateway knows.
PrintTemplateRecord newRecord(const QString &name, bool isDefault = false)
{
    PrintTemplateRecord r;
    r.templateName = name;
    r.templateRemark = QStringLiteral("备注") + name;
    r.isDefault = isDefault;
    r.templateType = QStringLiteral("5");
    r.hideBits = defaultHideBits();
    // hideInfo is the encoded form of hideBits, so the two have to be set together. A test that
    // changes the bits must encode them again.
    r.hideInfo = encodeHideBits(r.hideBits);
    r.billRemark = QStringLiteral("易碎");
    r.createTime = QStringLiteral("2026-01-02 03:04:05.006");
    return r;
}

// The texts of the boxes shown so far, oldest first. They pile up until DialogAnswers::clear(), so
// a second box in the same test makes the size 2 and is found with last().
QStringList boxTexts()
{
    QStringList out;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        out << box.text;
    return out;
}

} // namespace

// Drives the page without showing it. The tests set currentRow and pendingRecord and call
// uploadTemplate(), or hand a list to saveServerTemplates(). They then compare up to three places
// that must agree: the local table through stored(), the page's list through listedNames(), and
// the gateway's own list through fetchServerList().
class PrintTemplateSyncTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CardFixture> m_f;
    // Works on the database of m_f, so it must be destroyed before it. The order of declaration
    // ensures that too.
    std::unique_ptr<TemplatePrintBill> m_page;

    // template_id|template_name|template_type|is_default of every stored row, in seq_id order.
    QStringList stored()
    {
        QStringList out;
        // The columns are picked out of table order: 4, 1, 2, 5. A row without a gateway id starts
        // with the bar, as in "|本地模板|5|0".
        for (const QList<QVariant> &row : m_f->database()->enabledPrintTemplates())
            out << QStringList{row.at(4).toString(), row.at(1).toString(), row.at(2).toString(),
                               row.at(5).toString()}
                       .join(QLatin1Char('|'));
        return out;
    }

    // Reads the page's model and not the table. The tests compare both, since a change could reach
    // one and miss the other.
    QStringList listedNames()
    {
        QStringList out;
        for (const QList<QVariant> &row : m_page->rowModel()->allRowValues())
            out << row.value(0).toString();
        return out;
    }

    // Waits for the page's request to be answered (or to fail).
    bool waitForReply(const std::function<void()> &send)
    {
        // Both spies have to exist before send() runs, or a signal raised during it would be
        // missed.
        QSignalSpy finished(m_page->requestObject, &HttpCommObject::finishedNetWork);
        QSignalSpy failed(m_page->requestObject, &HttpCommObject::netWorkError);
        send();
        // True means that the request has ended, whether answered, refused or failed, so the tests
        // check the outcome separately. The counts are looked at between rounds of event handling,
        // when slots connected directly to the signal have already run.
        return QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 20000);
    }

    // Uses an HTTP object of its own, so the page's time-out and signals are not touched. A failed
    // request gives an empty object, which reads as a list of size 0. The gateway counts this as a
    // request to listPath() too, which matters to tests that count them.
    QJsonObject fetchServerList()
    {
        HttpCommObject http;
        if (http.sendRequestSync(GlobalData::hostUrl() + listPath(), QByteArray(), false) != 1)
            return {};
        return QJsonDocument::fromJson(http.replyData()).object();
    }

    // Brings the table to the state most tests start from: one row, "1_1|母账号模板|4|1", the default
    // template.
    void loadStartupList()
    {
        m_page->saveServerTemplates(fetchServerList());
    }

    // Submits a new template the way the tests need it: no row selected, the record owned by the
    // page, and upload kind 1 for an add. True says just that the request ended; a refused add
    // returns true as well.
    bool add(const PrintTemplateRecord &record)
    {
        m_page->currentRow = -1;
        m_page->pendingRecord.reset(new PrintTemplateRecord(record));
        // The next free local number. With the start-up row alone in the table the highest is 1,
        // so the add goes out with "2".
        m_page->pendingRecord->localSeqId = QString::number(m_f->database()->maxPrintTemplateSeqId() + 1);
        // The page still owns the record passed here and drops it once the add is settled, so a
        // test must not keep the raw pointer past this call.
        return waitForReply([&] { QVERIFY(m_page->uploadTemplate(m_page->pendingRecord.get(), 1)); });
    }

private slots:
    // The template table is empty at this point. Tests that need the gateway's template call
    // loadStartupList() themselves.
    void init()
    {
        m_f.reset(new CardFixture);
        QVERIFY(m_f->isValid());
        DialogAnswers::setScripted(true);
        m_page.reset(new TemplatePrintBill(m_f->database()));
        m_page->initTable();
    }

    void cleanup()
    {
        // The page works on the fixture's database, so it goes first.
        m_page.reset();
        m_f.reset();
    }

    // A record without a gateway id is sent with its local number as seqNum, and one with an id is
    // sent with seqId. The two keys exclude each other, which is how the JSON tells a new template
    // from a known one.
    void templateJsonCarriesSeqNumOrSeqId()
    {
        PrintTemplateRecord r = newRecord(QStringLiteral("A"), true);
        r.localSeqId = QStringLiteral("7");
        QJsonObject json = templateJson(r);
        QCOMPARE(json.value("seqNum").toString(), QStringLiteral("7"));
        QVERIFY(!json.contains("seqId"));
        QCOMPARE(json.value("template").toString(), kDefaultBitsText);
        QCOMPARE(json.value("isDefault").toInt(), 1);
        // It has to be a JSON number: as text, "1" would be read back as not default by the list
        // reader.
        QVERIFY(json.value("isDefault").isDouble());
        QCOMPARE(json.value("templateType").toString(), QStringLiteral("5"));
        QCOMPARE(json.value("remark").toString(), QStringLiteral("易碎"));

        // localSeqId is still "7" here, so this also shows that the gateway id wins when both are
        // set.
        r.templateId = QStringLiteral("88");
        json = templateJson(r);
        QCOMPARE(json.value("seqId").toString(), QStringLiteral("88"));
        QVERIFY(!json.contains("seqNum"));
    }

    // Each row gives an element and what the reader should make of it. setBits lists the indexes
    // of the set bits, or "all".
    void listElementReader_data()
    {
        QTest::addColumn<QJsonObject>("element");
        QTest::addColumn<int>("bitCount");
        QTest::addColumn<QString>("setBits");
        QTest::addColumn<QString>("createTime");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QString>("type");
        // Three parts are filled up with zeros to 40 bits, leaving bits 0 and 2 set. 1500 ms after
        // 1970 is 1.5 seconds, shown at UTC+8 as 08:00:01.500.
        QTest::newRow("three parts, ms 1500")
            << QJsonObject{{"template", "1,0,1"}, {"createTime", "1500"}, {"isDefault", 1}, {"templateType", "6"}}
            << 40 << "0,2" << "1970-01-01 08:00:01.500" << true << "6";
        // Any part that reads as a non-zero number sets its bit: "3" does and "x" does not, which
        // leaves bit 2. The milliseconds are not padded, so 12 gives ".12". A default flag sent as
        // text counts as false, while a numeric type is accepted and becomes "6".
        QTest::newRow("numeric time 12, default as text, type as number")
            << QJsonObject{{"template", "0,x,3"}, {"createTime", 12}, {"isDefault", "1"}, {"templateType", 6}}
            << 40 << "2" << "1970-01-01 08:00:00.12" << false << "6";
        // A null type becomes "0", and a missing isDefault reads as false.
        QTest::newRow("type null")
            << QJsonObject{{"template", "1"}, {"createTime", "1500"}, {"templateType", QJsonValue::Null}}
            << 40 << "0" << "1970-01-01 08:00:01.500" << false << "0";
        // 44 times "1," and a last "1" make 45 parts. More than 40 are kept as they come, where
        // fewer are filled up.
        QJsonObject long45{{"template", QStringLiteral("1,").repeated(44) + QStringLiteral("1")},
                           {"createTime", "1500"}, {"templateType", "4"}};
        QTest::newRow("45 parts") << long45 << 45 << "all" << "1970-01-01 08:00:01.500" << false << "4";
    }

    void listElementReader()
    {
        QFETCH(QJsonObject, element);
        QFETCH(int, bitCount);
        QFETCH(QString, setBits);
        QFETCH(QString, createTime);
        QFETCH(bool, isDefault);
        QFETCH(QString, type);
        const PrintTemplateRecord r = recordFromListElement(element);
        QCOMPARE(r.hideBits.size(), bitCount);
        QStringList set;
        // Collects the indexes of the set bits, so that a failure shows which bits differ.
        for (int i = 0; i < r.hideBits.size(); ++i)
            if (r.hideBits.testBit(i))
                set << QString::number(i);
        // A full set is written as "all", which spares the 45-bit row a list of all its indexes.
        QCOMPARE(set.size() == bitCount ? QStringLiteral("all") : set.join(QLatin1Char(',')), setBits);
        // Decoding hideInfo must give the same bits again, including those beyond the fortieth in
        // the long row.
        QCOMPARE(readAllHideBits(r.hideInfo), r.hideBits);
        QCOMPARE(r.createTime, createTime);
        QCOMPARE(r.isDefault, isDefault);
        QCOMPARE(r.templateType, type);
        // The local number belongs to this computer's table, so nothing read from the gateway may
        // fill it.
        QVERIFY(r.localSeqId.isEmpty());
    }

    // Text and numbers are usable ids, and 100 becomes "100". Null, empty text, an object and an
    // array all give an empty id, even where a 100 is nested inside them.
    void listElementIds_data()
    {
        QTest::addColumn<QJsonValue>("seqId");
        QTest::addColumn<QString>("templateId");
        QTest::newRow("text") << QJsonValue("1_1") << "1_1";
        QTest::newRow("number") << QJsonValue(100) << "100";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "";
        QTest::newRow("empty text") << QJsonValue("") << "";
        QTest::newRow("object") << QJsonValue(QJsonObject{{"id", 100}}) << "";
        QTest::newRow("array") << QJsonValue(QJsonArray{100}) << "";
    }

    void listElementIds()
    {
        QFETCH(QJsonValue, seqId);
        QFETCH(QString, templateId);
        // The element holds nothing besides seqId, so the reader also has to manage with every
        // other field missing.
        QCOMPARE(recordFromListElement(QJsonObject{{"seqId", seqId}}).templateId, templateId);
    }

    // The gateway sends ids and types as numbers: each template keeps its
    // id, a type of another login is dropped, and an update of a template
    // so listed reaches it.
    void listWithNumbersAsNumbers()
    {
        // state is a reference into the gateway, whereas toArray() gives a copy of the list. The
        // extended copy therefore has to be put back before the gateway can send it.
        QJsonObject &state = m_f->gateway().state(QStringLiteral("printTemplates"));
        QJsonArray lists = state.value("lists").toArray();
        lists.append(QJsonObject{{"seqId", "101"}, {"templateKey", "医药"}, {"templateType", "8"},
                                 {"createTime", "1700000000000"}, {"template", kDefaultBitsText}});
        lists.append(QJsonObject{{"seqId", "102"}, {"templateKey", "普通"}, {"templateType", "5"},
                                 {"createTime", "1700000000000"}, {"template", kDefaultBitsText}});
        state["lists"] = lists;
        state["numbersAsNumbers"] = true;
        // Checks the set-up first: without numbers in the reply the rest would pass and prove
        // nothing. Index 2 is template 102, after the gateway's own template and 101.
        const QJsonArray sent = fetchServerList().value("obj").toObject().value("lists").toArray();
        QVERIFY(sent.at(2).toObject().value("seqId").isDouble());
        QVERIFY(sent.at(2).toObject().value("templateType").isDouble());

        loadStartupList();
        QCOMPARE(stored(), (QStringList{QStringLiteral("1_1|母账号模板|4|1"),
                                        QStringLiteral("102|普通|5|0")}));
        // Template 102 is row 1 here but index 2 on the gateway, because 101 was dropped on this
        // side. The two positions must not be mixed up below.
        QCOMPARE(m_page->rowModel()->rowValues(1).value(1).toString(), templateTypeName(5));

        PrintTemplateRecord changed = newRecord(QStringLiteral("普通改"));
        changed.templateId = QStringLiteral("102");
        // An update needs the row it belongs to as well as the record. Upload kind 3 sends it as
        // an update of the template named by templateId.
        m_page->currentRow = 1;
        m_page->pendingRecord.reset(new PrintTemplateRecord(changed));
        QVERIFY(waitForReply([&] { QVERIFY(m_page->uploadTemplate(m_page->pendingRecord.get(), 3)); }));
        QCOMPARE(stored().last(), QStringLiteral("102|普通改|5|0"));
        // The change is looked up on the gateway itself, since the local row alone would not show
        // that the id sent as a number had been matched.
        QCOMPARE(fetchServerList().value("obj").toObject().value("lists").toArray().at(2)
                     .toObject().value("templateKey").toString(),
                 QStringLiteral("普通改"));

        // An add named by a number keeps that id.
        QVERIFY(add(newRecord(QStringLiteral("新模板"))));
        // stored() goes by the local seq_id, so the newest row is last although its gateway id 100
        // is lower than 102.
        QCOMPARE(stored().last(), QStringLiteral("100|新模板|5|0"));
    }

    // Follows the list into the table and the page. Cell 1 of a row shows the name of the type and
    // not its number, and cell 7 carries the hide bits as a bit array.
    void startupListIsStoredAndListed()
    {
        loadStartupList();
        QCOMPARE(stored(), QStringList{QStringLiteral("1_1|母账号模板|4|1")});
        QCOMPARE(listedNames(), QStringList{QStringLiteral("母账号模板")});
        QCOMPARE(m_page->rowModel()->rowValues(0).value(1).toString(), templateTypeName(4));
        QCOMPARE(m_page->rowModel()->rowValues(0).value(7).toBitArray(), defaultHideBits());
    }

    // A list with nothing in it and a failure without "obj" are both treated as no list at all.
    // Storing either would wipe the templates the user prints with.
    void listRepliesThatKeepTheTable_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("empty lists") << QJsonObject{{"success", true}, {"obj", QJsonObject{{"lists", QJsonArray{}}}}};
        QTest::newRow("no obj") << QJsonObject{{"success", false}, {"errorMessage", "x"}};
    }

    void listRepliesThatKeepTheTable()
    {
        QFETCH(QJsonObject, reply);
        // The table is filled first, so there is something that a wrong reaction to the reply
        // could remove.
        loadStartupList();
        const QStringList before = stored();
        m_page->saveServerTemplates(reply);
        QCOMPARE(stored(), before);
        QCOMPARE(listedNames(), QStringList{QStringLiteral("母账号模板")});
    }

    // The start-up list while another program holds the user's file: the
    // file keeps the templates it had, which the list shows and the labels
    // print with, and the clerk reads that they are not the gateway's, and
    // why, in the clerk's language. Once the file is free the list is stored.
    void startupListOnAFileAnotherProgramHolds_data()
    {
        // The expected box has two parts split by a line break: what was not saved and what that
        // means for printing, then the reason.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("told");
        QTest::newRow("简体") << 0
                            << QStringLiteral("服务器的面单模板未能保存到本机，列表仍是本机原有的模板，"
                                              "打印面单仍使用原有模板。\n"
                                              "数据文件正在被占用，请稍后重试。");
        QTest::newRow("English")
            << 2
            << QStringLiteral("The server's label templates could not be saved on this computer; "
                              "the list still shows the templates this computer had, and labels "
                              "still print with them.\nThe data file is in use. Try again in a "
                              "moment.");
    }
    void startupListOnAFileAnotherProgramHolds()
    {
        QFETCH(int, language);
        QFETCH(QString, told);
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        // Its id and name do not occur in the gateway's list, so each later check can tell which
        // of the two sets is in place.
        PrintTemplateRecord own = newRecord(QStringLiteral("本机模板"));
        own.templateId = QStringLiteral("local-1");
        QVERIFY(m_f->database()->insertPrintTemplate(own));
        // The row was written straight to the database, so the page has to read the table again
        // before it can list it.
        m_page->loadTemplates();
        const QStringList before = stored();
        QCOMPARE(before.size(), 1);
        // Fetched before the file is locked, so that the storing alone meets the lock.
        const QJsonObject list = fetchServerList();
        QVERIFY(!list.isEmpty());
        DatabaseOperator *db = m_f->database();
        {
            // The inner block bounds the life of the lock object: a failed check inside leaves the
            // test and destroys it on the way out.
            OtherProgramLock other;
            // The other side opens the same file with the same key, as a second program on the
            // user's data would.
            QVERIFY2(other.hold(db->userDatabase().databaseName(), db->databaseKey()),
                     qPrintable(other.why()));
            DialogAnswers::clear();
            DialogAnswers::queueMessageBox(0);
            m_page->saveServerTemplates(list);
            // The release is checked because the second attempt below depends on a free file.
            QVERIFY(other.release());
        }
        // The table must be exactly as before: a half-finished replacement would show here as a
        // missing or an extra row.
        QCOMPARE(stored(), before);
        QCOMPARE(listedNames(), QStringList{QStringLiteral("本机模板")});
        QCOMPARE(boxTexts(), QStringList{told});

        DialogAnswers::clear();
        DialogAnswers::queueMessageBox(0);
        // The same reply is used again. Success replaces the whole table, so the local template is
        // gone and the gateway's stands alone. The last check bars just the failure text; any
        // other box finds an answer in the queue.
        m_page->saveServerTemplates(list);
        QCOMPARE(listedNames(), QStringList{QStringLiteral("母账号模板")});
        QVERIFY(!boxTexts().contains(told));
    }

    void listDropsTypesOfOtherLogins()
    {
        // Type 8 needs a key that the login lacks at first, and types 4 and 5 share one name. Of
        // the two, the first in the list stays, so id 2 is kept and id 3 is not. The missing
        // isDefault is stored as 0.
        QJsonArray lists{QJsonObject{{"seqId", "1"}, {"templateKey", "医药"}, {"templateType", "8"}, {"createTime", "1"}},
                         QJsonObject{{"seqId", "2"}, {"templateKey", "普通"}, {"templateType", "4"}, {"createTime", "1"}},
                         QJsonObject{{"seqId", "3"}, {"templateKey", "普通"}, {"templateType", "5"}, {"createTime", "1"}}};
        const QJsonObject reply{{"success", true}, {"obj", QJsonObject{{"lists", lists}}}};
        m_page->saveServerTemplates(reply);
        // type 8 without the key is dropped, the repeated name is left out
        QCOMPARE(stored(), QStringList{QStringLiteral("2|普通|4|0")});
        GlobalData::instance()->printTemplateKeys = QStringList{QStringLiteral("wmz_210_mother_bill_01")};
        m_page->saveServerTemplates(reply);
        // With the key present the same reply also gives template 1. It comes before 2, so the
        // table is rebuilt in the order of the list and not added to.
        QCOMPARE(stored(), (QStringList{QStringLiteral("1|医药|8|0"), QStringLiteral("2|普通|4|0")}));
    }

    // Follows an add through the request, the table, the page and the gateway. The reply names the
    // new id, 100, and the local row has to carry it for later updates and deletes.
    void addTakesTheIdFromParams()
    {
        loadStartupList();
        QVERIFY(add(newRecord(QStringLiteral("新模板"), true)));
        const SandboxRequest request = m_f->gateway().lastRequest(addPath());
        const QJsonArray body = QJsonDocument::fromJson(request.body).array();
        // The body of an add is an array even for a single template, whereas an update sends a
        // bare object.
        QCOMPARE(body.size(), 1);
        QCOMPARE(body.at(0).toObject().value("seqNum").toString(), QStringLiteral("2"));
        QVERIFY(!body.at(0).toObject().contains("seqId"));
        // The new template is the default, so the flag has to leave 1_1 at the same moment: there
        // is one default at a time.
        QCOMPARE(stored(), (QStringList{QStringLiteral("1_1|母账号模板|4|0"), QStringLiteral("100|新模板|5|1")}));
        QCOMPARE(listedNames(), (QStringList{QStringLiteral("母账号模板"), QStringLiteral("新模板")}));
        QCOMPARE(m_page->rowModel()->rowValues(1).value(1).toString(), templateTypeName(5));
        QVERIFY(m_page->rowModel()->rowItem(1)->isDefault);
        QVERIFY(!m_page->rowModel()->rowItem(0)->isDefault);
        // the server keeps it
        const QJsonArray server = fetchServerList().value("obj").toObject().value("lists").toArray();
        QCOMPARE(server.size(), 2);
        QCOMPARE(server.at(1).toObject().value("templateKey").toString(), QStringLiteral("新模板"));
    }

    // A refusal that comes with a text is final: the text is shown, nothing is stored and the
    // pending record is dropped. Compare a refusal without text, which
    // unansweredAddIsSettledByTheList() treats as no answer.
    void repeatedNameIsRefused()
    {
        loadStartupList();
        DialogAnswers::queueMessageBox(0);
        QVERIFY(add(newRecord(QStringLiteral("母账号模板"))));
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("模板名称已存在")});
        QCOMPARE(stored(), QStringList{QStringLiteral("1_1|母账号模板|4|1")});
        QVERIFY(!m_page->pendingRecord);
    }

    // Adds whose answer says nothing of the template: the gateway made it
    // (the fault changes only what comes back), and its list, read at once,
    // settles the add: the template as the gateway holds it, and its default.
    void unansweredAddIsSettledByTheList_data()
    {
        QTest::addColumn<SandboxFault>("fault");
        QTest::newRow("reply lost") << SandboxFault::dropConnection();
        QTest::newRow("http 500") << SandboxFault::httpStatus(500);
        // Held back beyond the time-out set in the test, so the page gives up before this answer
        // arrives.
        QTest::newRow("answer after the time-out") << SandboxFault::delay(WaitBounds::kHeldBackMs);
        QTest::newRow("not json") << SandboxFault::rawBody("<html>");
        // From here to the end the replies are well-formed JSON but lack a clear verdict, a reason
        // for the refusal or a usable id. The page may not take them for success or failure.
        QTest::newRow("an empty obj") << SandboxFault::rawBody(R"({"obj":{}})");
        QTest::newRow("success not a boolean") << SandboxFault::rawBody(R"({"success":"x"})");
        QTest::newRow("refusal without text") << SandboxFault::rawBody(R"({"success":false})");
        QTest::newRow("success without params")
            << SandboxFault::rawBody(R"({"success":true,"params":[]})");
        // This and the next three rows say success but name no id. They use the same unusable
        // kinds as listElementIds_data(): null, empty text, object and array.
        QTest::newRow("params without an id: null")
            << SandboxFault::rawBody(R"({"success":true,"params":[null]})");
        QTest::newRow("params without an id: empty text")
            << SandboxFault::rawBody(R"({"success":true,"params":[""]})");
        QTest::newRow("params without an id: object")
            << SandboxFault::rawBody(R"({"success":true,"params":[{"id":100}]})");
        QTest::newRow("params without an id: array")
            << SandboxFault::rawBody(R"({"success":true,"params":[[100]]})");
    }

    void unansweredAddIsSettledByTheList()
    {
        QFETCH(SandboxFault, fault);
        loadStartupList();
        // The list read after the add shares the time-out: long enough for
        // its reply on a loaded machine, far short of a reply held back.
        m_page->requestObject->setTimeout(3000);
        // Set for one add request after the start-up list was loaded, so the list read that
        // settles the add is answered normally.
        m_f->gateway().setFault(addPath(), fault.times(1));
        // A template kept before without an id of its own stays as it was.
        QVERIFY(m_f->database()->insertPrintTemplate(newRecord(QStringLiteral("本地模板"))));
        DialogAnswers::queueMessageBox(0);
        QVERIFY(add(newRecord(QStringLiteral("新模板"), true)));
        // add() returns when the add itself has ended. The list is read after that and the box
        // comes later still, so it has to be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts().size(), 1, 20000);
        QCOMPARE(boxTexts(),
                 QStringList{QStringLiteral("新建模板“新模板”未收到服务器应答。\n经向服务器核对，该模板已经新建，"
                                            "已保存到本机。\n当前默认模板：“新模板”。")});
        // One request in total: the page asked for the list and did not send the add again, which
        // might have made a second template.
        QCOMPARE(m_f->gateway().requestCount(addPath()), 1);
        // One for loadStartupList() and one made by the page after the add. A call to
        // fetchServerList() before this line would raise the count.
        QCOMPARE(m_f->gateway().requestCount(listPath()), 2);
        // The row without an id keeps its place and its empty id, while the settled add brings id
        // 100 and takes the default flag from 1_1.
        QCOMPARE(stored(), (QStringList{QStringLiteral("1_1|母账号模板|4|0"),
                                        QStringLiteral("|本地模板|5|0"),
                                        QStringLiteral("100|新模板|5|1")}));
        QCOMPARE(listedNames(), (QStringList{QStringLiteral("母账号模板"), QStringLiteral("本地模板"),
                                             QStringLiteral("新模板")}));
        QVERIFY(m_page->rowModel()->rowItem(2)->isDefault);
        // With nothing left open, the next add can be sent without asking the gateway first.
        QVERIFY(m_page->unsettledAdd().isEmpty());
        QVERIFY(!m_page->pendingRecord);
    }

    // The add is held on its way: the list read at its time-out does not
    // have it yet, and the clerk may submit again. The gateway then refuses
    // the name it has made meanwhile; that refusal is settled by the list.
    void addMadeAfterTheListWasRead()
    {
        loadStartupList();
        // The list read at the time-out shares it; the gateway makes the
        // template long after, so that a loaded machine reads the list first.
        m_page->requestObject->setTimeout(3000);
        // The page gives up after 3 seconds and reads the list, and the gateway makes the template
        // at about 10 seconds. The list therefore truthfully lacks it when it is read.
        m_f->gateway().setFault(addPath(), SandboxFault::actLate(10000).times(1));
        DialogAnswers::queueMessageBox(0);
        QVERIFY(add(newRecord(QStringLiteral("新模板"))));
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts().size(), 1, 20000);
        QCOMPARE(boxTexts().last(),
                 QStringLiteral("新建模板“新模板”未收到服务器应答。\n经向服务器核对，服务器上暂无该模板，"
                                "可以再次提交。\n当前默认模板：“母账号模板”。"));
        QCOMPARE(stored(), QStringList{QStringLiteral("1_1|母账号模板|4|1")});
        // The macro fetches the list again and again until the count goes from 1 to 2, that is,
        // until the late add has taken effect. The second submission must not start earlier, or it
        // would not meet the existing name.
        QTRY_COMPARE_WITH_TIMEOUT(fetchServerList().value("obj").toObject().value("lists").toArray().size(),
                                  2, 30000);

        // The short time-out has done its work, and the second add is meant to get its answer in
        // full.
        m_page->requestObject->setTimeout(HttpCommObject::kDefaultTimeoutMs);
        DialogAnswers::queueMessageBox(0);
        QVERIFY(add(newRecord(QStringLiteral("新模板"))));
        // Two, because the box of the first attempt is still in the record.
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts().size(), 2, 10000);
        // The gateway refuses this name just as in repeatedNameIsRefused(), yet the clerk does not
        // read that the name exists. After an unanswered add of the same name, the refusal is
        // checked against the list and the template found there is taken over.
        QCOMPARE(boxTexts().last(),
                 QStringLiteral("新建模板“新模板”未收到服务器应答。\n经向服务器核对，该模板已经新建，"
                                "已保存到本机。\n当前默认模板：“母账号模板”。"));
        // Two adds were sent, but the gateway ends up with one new template beside its own, as the
        // last line checks.
        QCOMPARE(m_f->gateway().requestCount(addPath()), 2);
        QCOMPARE(stored(), (QStringList{QStringLiteral("1_1|母账号模板|4|1"),
                                        QStringLiteral("100|新模板|5|0")}));
        QCOMPARE(fetchServerList().value("obj").toObject().value("lists").toArray().size(), 2);
    }

    // The list read after an unanswered add fails as well: nothing is
    // stored, the add stays unsettled, and the clerk is told it may exist.
    void listFailsTooKeepsTheAddUnsettled()
    {
        loadStartupList();
        m_f->gateway().setFault(addPath(), SandboxFault::dropConnection().times(1));
        // Set after loadStartupList(), whose own request would otherwise use up this single fault.
        m_f->gateway().setFault(listPath(), SandboxFault::httpStatus(500).times(1));
        DialogAnswers::queueMessageBox(0);
        QVERIFY(add(newRecord(QStringLiteral("新模板"))));
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts().size(), 1, 10000);
        QCOMPARE(boxTexts().last(),
                 QStringLiteral("新建模板“新模板”未收到服务器应答，向服务器核对也未成功，该模板可能已经新建。\n"
                                "再次提交时将先向服务器核对，不会重复新建。"));
        // The name is kept so that the next submission can ask the gateway first, as the box
        // promises.
        QCOMPARE(m_page->unsettledAdd(), QStringLiteral("新模板"));
        QCOMPARE(stored(), QStringList{QStringLiteral("1_1|母账号模板|4|1")});
    }

    // The local row changes only after the gateway has accepted the update, so a refused one
    // leaves the table as it was.
    void updateWritesTheRowAfterTheServer()
    {
        loadStartupList();
        QVERIFY(add(newRecord(QStringLiteral("新模板"))));
        PrintTemplateRecord changed = newRecord(QStringLiteral("改名"));
        changed.templateType = QStringLiteral("6");
        changed.templateId = QStringLiteral("100");
        // Row 1 is the template just added, behind the start-up template in row 0. Its gateway id,
        // 100, is what the request carries.
        m_page->currentRow = 1;
        m_page->pendingRecord.reset(new PrintTemplateRecord(changed));
        QVERIFY(waitForReply([&] { QVERIFY(m_page->uploadTemplate(m_page->pendingRecord.get(), 3)); }));
        const QJsonObject body = QJsonDocument::fromJson(m_f->gateway().lastRequest(updatePath()).body).object();
        QCOMPARE(body.value("seqId").toString(), QStringLiteral("100"));
        QVERIFY(!body.contains("seqNum"));
        QCOMPARE(stored(), (QStringList{QStringLiteral("1_1|母账号模板|4|1"), QStringLiteral("100|改名|6|0")}));
        QCOMPARE(m_page->rowModel()->rowValues(1).value(1).toString(), templateTypeName(6));

        // a refused update keeps the row
        changed.templateName = QStringLiteral("母账号模板");
        DialogAnswers::queueMessageBox(0);
        // A new record is handed over for the second attempt, as the page owns the one it was
        // given. It still names template 100, but with a name that the gateway already has.
        m_page->pendingRecord.reset(new PrintTemplateRecord(changed));
        QVERIFY(waitForReply([&] { QVERIFY(m_page->uploadTemplate(m_page->pendingRecord.get(), 3)); }));
        QCOMPARE(boxTexts().last(), QStringLiteral("模板名称已存在"));
        QCOMPARE(stored().last(), QStringLiteral("100|改名|6|0"));
    }

    void deleteFollowsTheServer()
    {
        loadStartupList();
        QVERIFY(add(newRecord(QStringLiteral("新模板"))));
        const int seqId = m_f->database()->printTemplateSeqId(QStringLiteral("100"));
        // Two kinds of id are in play: deletingIds holds the local numbers of the rows to remove,
        // and the request names the gateway's ids. The local ones are set before the request goes
        // out, so they are in place when the reply comes.
        m_page->deletingIds = {seqId};
        QVERIFY(waitForReply([&] { m_page->requestDelete({QStringLiteral("100")}); }));
        QCOMPARE(QJsonDocument::fromJson(m_f->gateway().lastRequest(deletePath()).body).array(),
                 QJsonArray{QStringLiteral("100")});
        QCOMPARE(stored(), QStringList{QStringLiteral("1_1|母账号模板|4|1")});
        // One template is left on the gateway as well, so the deletion took effect on both sides.
        QCOMPARE(fetchServerList().value("obj").toObject().value("lists").toArray().size(), 1);
    }

    // A delete whose answer is lost on the way deletes nothing locally, and
    // the list shows again the rows the table still holds.
    void deleteLostInTransitListsTheRowsAgain()
    {
        loadStartupList();
        QVERIFY(add(newRecord(QStringLiteral("新模板"))));
        QCOMPARE(listedNames(),
                 (QStringList{QStringLiteral("母账号模板"), QStringLiteral("新模板")}));
        // Set without a limit of one, because the network layer may repeat the request and a
        // second attempt would otherwise get through.
        m_f->gateway().setFault(deletePath(), SandboxFault::dropConnection());
        AddressBookModel *model = m_page->rowModel();
        // Ticks the row of the new template and clears all others, as the clerk would before
        // pressing delete.
        for (int i = 0; i < model->totalRows(); ++i)
            model->rowItem(i)->checked =
                model->rowItem(i)->cells.value(0).toString() == QStringLiteral("新模板");
        DialogAnswers::queueMessageBox(1); // "确定" to the deletion
        // Goes through delete_item() and its question, where the other delete tests call
        // requestDelete() directly. The path from the ticked rows to the restored list is thereby
        // covered.
        QVERIFY(waitForReply([&] { m_page->delete_item(); }));
        QVERIFY(m_f->gateway().requestCount(deletePath()) >= 1); // the network may try again
        QCOMPARE(stored(), (QStringList{QStringLiteral("1_1|母账号模板|4|1"),
                                        QStringLiteral("100|新模板|5|0")}));
        QCOMPARE(listedNames(),
                 (QStringList{QStringLiteral("母账号模板"), QStringLiteral("新模板")}));
    }

    // The gateway does not let its own template 1_1 be deleted. Its text is shown, and both the
    // table and the list keep the row although deletingIds already named it.
    void refusedDeleteKeepsTheRows()
    {
        loadStartupList();
        const int seqId = m_f->database()->printTemplateSeqId(QStringLiteral("1_1"));
        m_page->deletingIds = {seqId};
        DialogAnswers::queueMessageBox(0);
        QVERIFY(waitForReply([&] { m_page->requestDelete({QStringLiteral("1_1")}); }));
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("不能删除母账号模板")});
        QCOMPARE(stored(), QStringList{QStringLiteral("1_1|母账号模板|4|1")});
        QCOMPARE(listedNames(), QStringList{QStringLiteral("母账号模板")});
    }
};

// TemplatePrintBill is a widget, so a QApplication is needed even though this test never shows the
// page.
QTEST_MAIN(PrintTemplateSyncTest)
#include "tst_printtemplatesync.moc"
