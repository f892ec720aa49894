// The import-template page as a clerk uses it, against the sandbox gateway
// over HTTPS on a temp encrypted user file: the start-up list and the system
// templates' data, create, update, delete (and the refusals that send
// nothing), the default, the limit of 23 rows, the operation buttons on the
// second page, network failures, and replies that cross.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <memory>

#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "common/widgets/ItemDelegates.h"
#include "common/widgets/TabAndPopup.h"
#include "communication/HttpCommObject.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookView.h"
#include "settings/importtemplate/ImportTemplateRecords.h"
#include "settings/importtemplate/QKXTemplateImport.h"
#include "settings/importtemplate/template_import.h"
#include "settings/importtemplate/template_import_achieve.h"
#include "settings/importtemplate/template_import_model.h"
#include "support/SettingsFixture.h"
#include "CatalogueScope.h"
#include "OtherProgramLock.h"
#include "TestSupport.h"
#include <QScrollArea>
#include <QSpinBox>

namespace {

// Section of the gateway's state that these tests read and change: "lists" holds the server's
// templates and "defaultModelId" the key of the default one.
const QString kArea = QStringLiteral("importTemplates");
// Path prefix of the requests. The tests append f02 for the list, f10 create, f13 delete, f14 the
// system templates' data, f21 update and f22 plus a key for the default.
const QString kBase = QStringLiteral("/kx_nqp_sysbar/tiOrderModelChange/");
// Server key of 日常发货, the template that is the default after start-up, so tests can watch it lose
// the mark.
const QString kOwnDomestic = QStringLiteral("a1f0c3d2e4b5a6c7d8e9f0a1b2c3d4e5");
// Server key of a built-in template whose columns come with the f14 reply and not with the
// start-up list.
const QString kSystem = QStringLiteral("c3d2e5f4a6b7c8d9e0f1a2b3c4d5e6f7");

// Returns "title|text" for each box in the order shown. Questions count as well as errors, so
// comparing the whole list also proves that no further box came up.
QStringList boxTexts()
{
    QStringList out;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        out << box.title + "|" + box.text;
    return out;
}

} // namespace

// Each test runs on a new SettingsFixture (sandbox gateway, user file, login) and a new page, both
// made in init(). A test usually calls startup() first, then drives the page and compares three
// places: the gateway's state through serverLists(), the user file through stored(), and the
// page's model through listedNames(). Message boxes and file dialogs are answered from a queue, so
// an answer has to be queued before the action that opens the dialog.
class ImportTemplatePageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsFixture> m_f;
    std::unique_ptr<template_import> m_page;

    // Asked from the page at each use, because makePage() replaces the page and a kept pointer
    // would not follow it.
    template_import_model *model() { return m_page->templateModel(); }
    // Reads the gateway's state anew at each call, so a check after a request sees what the server
    // holds now. The array is a copy: changing it does not change the server.
    QJsonArray serverLists() { return m_f->gateway().state(kArea).value("lists").toArray(); }

    QStringList serverNames()
    {
        QStringList out;
        for (const QJsonValue &v : serverLists())
            out << v.toObject().value("modelName").toString();
        return out;
    }

    // name|key|default of every stored row, in seq_id order.
    QStringList stored()
    {
        QStringList out;
        for (
            const QList<QVariant> &row : m_f->database()->query(
                "select template_name, svr_key, is_default from order_import_template order by seq_id;",
                false))
            out << row.value(0).toString() + "|" + row.value(1).toString() + "|"
                       + row.value(2).toString();
        return out;
    }

    // Reads the model, not the user file, and runs over the rows of every page. The default row
    // gets the suffix "|默认", as in "日常发货|默认".
    QStringList listedNames()
    {
        QStringList out;
        for (int i = 0; i < model()->totalRows(); ++i)
            out << model()->rowValues(i).value(0).toString()
                       + (model()->rowItem(i)->isDefault ? "|默认" : "");
        return out;
    }

    // The result counts over the whole list, not the page shown. It is -1 when the name is not
    // listed, which deleteOwnTemplate() uses as proof that the row has gone.
    int rowOfName(const QString &name)
    {
        for (int i = 0; i < model()->totalRows(); ++i)
            if (model()->rowValues(i).value(0).toString() == name)
                return i;
        return -1;
    }

    // Waits for the reply (or failure) of one request kind.
    bool answered(int kind, const std::function<void()> &action)
    {
        // Counts replies and failures alike. Other kinds are ignored, so a reply to an earlier
        // request that arrives meanwhile does not end the wait.
        int seen = 0;
        auto count = [&](int k) {
            if (k == kind)
                ++seen;
        };
        // Connected before the action runs, so a reply or failure that arrives during the action
        // itself is counted too.
        auto c1 = connect(m_page->requestObject, &HttpCommObject::replyReceived, this,
                          [&](int k, const QByteArray &) { count(k); });
        auto c2 = connect(m_page->requestObject, &HttpCommObject::requestFailed, this,
                          [&](int k, const QString &) { count(k); });
        action();
        // Runs the event loop for up to 20 seconds. A timeout gives false, which the callers turn
        // into a test failure.
        const bool ok = QTest::qWaitFor([&] { return seen > 0; }, 20000);
        // Both lambdas refer to local variables of this call, so they have to be disconnected
        // before it returns; a later reply would otherwise write to a dead counter.
        disconnect(c1);
        disconnect(c2);
        return ok;
    }

    // Uses a communication object of its own and waits for it, so the page's requestObject emits
    // nothing for this request and answered() does not see it. An empty result means the request
    // failed.
    QByteArray fetchList()
    {
        HttpCommObject http;
        if (http.sendRequestSync(GlobalData::hostUrl() + kBase + "f02", QByteArray(), false) != 1)
            return {};
        return http.replyData();
    }

    // The start-up download handed to the page, and the system data it asks for.
    void startup()
    {
        const QByteArray list = fetchList();
        QVERIFY(!list.isEmpty());
        // The page answers the list by asking for the system data. Waiting for that reply means
        // the built-in templates have their columns when the test goes on.
        QVERIFY(answered(template_import::SystemData,
                         [&] { GlobalData::instance()->forwardImportTemplates(list); }));
    }

    // The page has to be shown at a fixed size, because the tests click at positions worked out
    // from the table's layout.
    void makePage()
    {
        m_page.reset(new template_import(m_f->database()));
        m_page->setupUi();
        m_page->resize(1200, 800);
        m_page->show();
    }

    // Goes through the AddressBookView inside the page, which holds the table the templates are
    // listed in.
    QTableView *table() { return m_page->findChild<AddressBookView *>()->table(); }

    // rowOnPage counts from the top of the page shown, not of the whole list. Column 5 holds the
    // operation buttons, which are drawn by the delegate and are no widgets, so the click goes to
    // the viewport at the place the delegate reports.
    void clickOperation(int rowOnPage, int button)
    {
        QTableView *view = table();
        const QModelIndex index = view->model()->index(rowOnPage, 5);
        QVERIFY(index.isValid());
        auto *delegate = qobject_cast<btn_list_delegate *>(view->itemDelegateForColumn(5));
        QVERIFY(delegate);
        // Scrolls before the rectangle is taken, since visualRect() depends on the scroll position
        // and a click outside the viewport would miss the button.
        view->scrollTo(index);
        QStyleOptionViewItem option;
        option.initFrom(view);
        // The delegate lays its buttons out inside this rectangle, so the option has to carry the
        // cell's own.
        option.rect = view->visualRect(index);
        const QVector<QRect> rects = delegate->buttonRects(option, index);
        // A row may offer fewer buttons than the test expects; this fails the test before at() is
        // called past the end.
        QVERIFY(rects.size() > button);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rects.at(button).center());
    }

    // Own domestic templates named prefix + n stored, then listed.
    void storeMany(const QString &prefix, int count)
    {
        // With the prefix 模板 and a count of 25 this stores 模板0 to 模板24 with the keys key-0 to
        // key-24. The rows go straight into the user file; the gateway does not know them.
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<sImportTemplateInfo> record(ImportTemplateRecords::newTemplate(false));
            record->templateName = prefix + QString::number(i);
            record->svrKey = QStringLiteral("key-%1").arg(i);
            QVERIFY(m_f->database()->insertImportTemplate(*record));
        }
        // The rows were written behind the page's back, so it has to read the file again to list
        // them.
        m_page->loadTemplates();
    }

    // Fills an open editor with a valid domestic template from a CSV sample.
    void fillEditor(template_import_achieve *editor, const QString &name)
    {
        // One heading row and one data row with seven columns, in the same order as template
        // fields 0 to 6: three for the sender, three for the recipient and one for the goods.
        const QString sample = m_f->appDir().write(
            "发货清单.csv",
            QStringLiteral(
                "寄件人,寄件电话,寄件地址,收件人,收件电话,收件地址,物品\n张三,1,2,3,4,5,6\n")
                .toUtf8());
        // Set before the upload, so that the first row is taken as the headings when the sample is
        // read.
        editor->headerRows()->setValue(1);
        // The click opens the file dialog at once, so its answer has to be waiting.
        DialogAnswers::queueFileName(sample);
        QTest::mouseClick(editor->uploadButton(), Qt::LeftButton);
        // Proves that the sample was read before its columns are chosen; otherwise the choices
        // below would have nothing to point at.
        QCOMPARE(editor->currentGrid()->columns().size(), 7);
        // Field n takes column n, so field 5 is matched with 收件地址, the sixth heading.
        // createStoresRowKeyAndItemIds() relies on this.
        for (int field = 0; field < 7; ++field)
            editor->currentGrid()->chooseColumn(editor->currentGrid()->row(field)->chooser, field);
        // 标准快递, 寄付现结: no monthly card needed.
        editor->currentGrid()->row(8)->editor.setValue("1");
        // The values of rows 8 and 9 are the keys init() gives: 1 in orderBusinessTypes and 2 in
        // payMethodNames.
        editor->currentGrid()->row(9)->editor.setValue("2");
        editor->nameEdit()->setText(name);
        // A helper's failed check returns from the helper and not from the test; the test is still
        // marked as failed.
        QVERIFY(editor->currentGrid()->checkMappings());
    }

private slots:
    void init()
    {
        m_f.reset(new SettingsFixture);
        QVERIFY(m_f->isValid());
        QVERIFY(m_f->login("demo", "demo123"));
        // With this feature off the start-up list keeps three templates instead of five, so the
        // tests that count five rows need it on.
        GlobalData::instance()->setFeature(GlobalData::Feature_HmtOverseas, true);
        registerImportTemplatePage();
        // Filled by hand because the editor's values refer to these keys: "1" is 寄付月结, which goes
        // with a monthly card, and "2" is 寄付现结, which needs none.
        payMethodNames = {{1, "寄付月结"}, {2, "寄付现结"}, {3, "到付现结"}, {4, "第三方月结"}};
        {
            // The inner block gives the mutex back before makePage() runs, so building the page
            // does not happen under the lock.
            QMutexLocker lock(&businessTypesMutex);
            orderBusinessTypes = {{1, "标准快递"}, {2, "特快专递"}};
        }
        makePage();
        // Comes last, so that answers and boxes left from an earlier test or from building the
        // page are not counted in this one.
        DialogAnswers::clear();
    }

    void cleanup()
    {
        // The page was given the fixture's database pointer, so it has to go first; the other
        // order would leave it holding a pointer to a deleted object.
        m_page.reset();
        m_f.reset();
    }

    void startupListIsStoredAndSystemDataApplied()
    {
        startup();
        QCOMPARE(stored().size(), 5);
        // The order matters as well as the names: other tests take row 0 for 日常发货.
        QCOMPARE(listedNames(), (QStringList{"日常发货|默认", "港澳台发货", "凌途标准模板",
                                             "凌途境外件模板", "母账号模板"}));
        sImportTemplateInfo *system = model()->templateByKey(kSystem);
        QVERIFY(system);
        // Not in the start-up list's part of the work: the start row and the titles below are
        // filled by the f14 reply that startup() waits for.
        QCOMPARE(system->mapping.startRow, 3);
        QCOMPARE(system->mapping.mustMatch.at(0)->columnTitle, QStringLiteral("寄方姓名"));
        // The piece count has its column in the standard workbook.
        QCOMPARE(system->mapping.mustMatch.at(7)->columnIndex, 7);
        QCOMPARE(system->mapping.mustMatch.at(7)->columnTitle, QStringLiteral("包裹件数"));
        // f14 is kept in the user file as well, for a start without the gateway.
        std::unique_ptr<sImportTemplateInfo> storedSystem(template_import::templateFromRow(
            m_f->database()
                ->query("select * from order_import_template where svr_key = ?;", {kSystem}, false)
                .first()));
        QCOMPARE(storedSystem->mapping.mustMatch.at(0)->columnTitle, QStringLiteral("寄方姓名"));
        QCOMPARE(storedSystem->mapping.mustMatch.at(7)->columnIndex, 7);
        QCOMPARE(storedSystem->mapping.startRow, 3);
        QVERIFY(storedSystem->isDefault == system->isDefault);
        sImportTemplateInfo *standard = model()->templateByKey(standardOverseasModelId);
        // The built-in overseas template has its domestic fields in mustMatch and further ones in
        // overseasMatch, where the position is not the field number: index 10 is field 40.
        QCOMPARE(standard->mapping.mustMatch.at(0)->columnTitle, QStringLiteral("寄方姓名"));
        QCOMPARE(standard->mapping.overseasMatch.at(10)->columnTitle,
                 QStringLiteral("长(cm)")); // field 40
        sImportTemplateInfo *own = model()->templateByKey(kOwnDomestic);
        QCOMPARE(own->mapping.mustMatch.at(3)->columnTitle, QStringLiteral("收件人"));
        // Field 8 has a fixed value instead of a column: 1, the key of 标准快递.
        QCOMPARE(own->mapping.mustMatch.at(8)->defaultField, QStringLiteral("1"));
        // A single request brought the columns of both built-in templates checked above.
        QCOMPARE(m_f->gateway().requestCount(kBase + "f14"), 1);
    }

    // The next start lists the stored templates before (or without) the
    // gateway's list: the built-in ones come with their columns.
    void storedBuiltInTemplatesKeepTheirColumns()
    {
        startup();
        // Deletes the old page before the new one is made. makePage() alone would build the new
        // page first, and for a moment both would exist.
        m_page.reset();
        makePage();
        // Nothing is forwarded here, so the rows can come from the user file alone.
        m_page->loadTemplates();
        QCOMPARE(model()->totalRows(), 5);
        const sImportTemplateInfo *system = model()->templateByKey(kSystem);
        QVERIFY(system);
        QCOMPARE(system->mapping.startRow, 3);
        QCOMPARE(system->mapping.mustMatch.at(0)->columnTitle, QStringLiteral("寄方姓名"));
        QCOMPARE(system->mapping.mustMatch.at(7)->columnTitle, QStringLiteral("包裹件数"));
        const sImportTemplateInfo *standard = model()->templateByKey(standardOverseasModelId);
        QVERIFY(standard);
        QCOMPARE(standard->mapping.mustMatch.at(0)->columnTitle, QStringLiteral("寄方姓名"));
        QCOMPARE(standard->mapping.overseasMatch.at(10)->columnTitle, QStringLiteral("长(cm)"));
        // Only the one start-up request of each kind went out.
        QCOMPARE(m_f->gateway().requestCount(kBase + "f14"), 1);
    }

    void startupListKeepsOrDropsRows_data()
    {
        // An empty "second" means that no second list is sent. The last three rows start from five
        // good templates and then send a list that must not replace them: one without entries, one
        // with cut-off JSON, and one that names a template but also reports an error.
        QTest::addColumn<bool>("overseasOn");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("rows");
        QTest::newRow("overseas dropped") << false << QByteArray() << 3;
        QTest::newRow("empty list keeps")
            << true << QByteArray("{\"obj\":{\"defaultModelId\":\"\",\"f020Bos\":[]}}") << 5;
        QTest::newRow("broken list keeps") << true << QByteArray("{\"obj\":") << 5;
        QTest::newRow("error keeps")
            << true << QByteArray("{\"error\":\"x\",\"obj\":{\"f020Bos\":[{\"seqId\":\"z\"}]}}")
            << 5;
    }

    void startupListKeepsOrDropsRows()
    {
        QFETCH(bool, overseasOn);
        QFETCH(QByteArray, second);
        QFETCH(int, rows);
        // Set before startup(), because the templates are picked while the list is being handled.
        // Off, three of the five are kept.
        GlobalData::instance()->setFeature(GlobalData::Feature_HmtOverseas, overseasOn);
        startup();
        if (!second.isEmpty())
            GlobalData::instance()->forwardImportTemplates(second);
        // The file and the list have to agree: a row dropped from one must not stay in the other.
        QCOMPARE(stored().size(), rows);
        QCOMPARE(model()->totalRows(), rows);
    }

    // The start-up list while another program holds the user's file: the
    // file keeps the templates it had, which the list shows and the batch
    // import reads, and the clerk reads that they are not the gateway's, and
    // why, in the clerk's language. Once the file is free the list is stored
    // without a word.
    void startupListOnAFileAnotherProgramHolds_data()
    {
        // The number is handed to CatalogueScope. The expected text has two lines: what happened
        // to the templates, and then the reason.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("told");
        QTest::newRow("简体") << 0
                            << QStringLiteral("服务器的导入模板未能保存到本机，列表仍是本机原有的模板。\n"
                                              "数据文件正在被占用，请稍后重试。");
        QTest::newRow("English")
            << 2
            << QStringLiteral("The server's import templates could not be saved on this computer; "
                              "the list still shows the templates this computer had.\nThe data "
                              "file is in use. Try again in a moment.");
    }
    void startupListOnAFileAnotherProgramHolds()
    {
        QFETCH(int, language);
        QFETCH(QString, told);
        // Has to be a named variable that lives to the end of the test, since the message is made
        // and compared while this language is in force.
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        // Gives the file a template that the server does not know, so it is plain whether the old
        // content survived.
        storeMany(QStringLiteral("本机模板"), 1);
        const QStringList before = stored();
        const QByteArray list = fetchList();
        QVERIFY(!list.isEmpty());
        DatabaseOperator *db = m_f->database();
        {
            OtherProgramLock other;
            // Opens the same file with the same key and holds it, as a second program would. The
            // lock covers just this block.
            QVERIFY2(other.hold(db->userDatabase().databaseName(), db->databaseKey()),
                     qPrintable(other.why()));
            DialogAnswers::queueMessageBox(0);
            // The system data are asked for even though the list could not be stored, so the wait
            // ends here as in a normal start.
            QVERIFY(answered(template_import::SystemData,
                             [&] { GlobalData::instance()->forwardImportTemplates(list); }));
            QVERIFY(other.release());
        }
        QCOMPARE(stored(), before);
        QCOMPARE(listedNames().size(), 1);
        // Compares the beginning only, because listedNames() adds "|默认" if the row is the default.
        QVERIFY(listedNames().first().startsWith(QStringLiteral("本机模板0")));
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, told);

        // Removes the box of the first attempt, so that the last check speaks of the second
        // attempt alone.
        DialogAnswers::clear();
        QVERIFY(answered(template_import::SystemData,
                         [&] { GlobalData::instance()->forwardImportTemplates(list); }));
        // Five and not six: the server's list takes the place of the local template instead of
        // being added to it.
        QCOMPARE(stored().size(), 5);
        QCOMPARE(model()->totalRows(), 5);
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    }

    void createStoresRowKeyAndItemIds()
    {
        startup();
        m_page->templateNew();
        template_import_achieve *editor = m_page->currentEditor();
        QVERIFY(editor);
        // A new template is offered as the default, which is why the old default loses its mark
        // further down.
        QVERIFY(editor->defaultYes()->isChecked());
        // The leading space is deliberate: the server and the file are both expected to hold 新模板
        // without it.
        fillEditor(editor, QStringLiteral(" 新模板"));
        QVERIFY(answered(template_import::Create,
                         [&] { QTest::mouseClick(editor->commitButton(), Qt::LeftButton); }));
        // The editor may close a little after the reply is seen, so this is polled and not checked
        // once.
        QTRY_VERIFY(!m_page->currentEditor());
        QCOMPARE(boxTexts(), QStringList());
        QVERIFY(serverNames().contains("新模板"));
        // The gateway puts a new template at the end of its list; its key is the one the page has
        // to take over.
        const QString key = serverLists().last().toObject().value("seqId").toString();
        QCOMPARE(m_f->gateway().state(kArea).value("defaultModelId").toString(), key);
        const QStringList rows = stored();
        QCOMPARE(rows.last(), "新模板|" + key + "|1");
        QCOMPARE(rows.first(), "日常发货|" + kOwnDomestic + "|0"); // the trigger
        // What the batch import reads.
        sImportTemplateInfo *record = model()->templateByKey(key);
        QVERIFY(record);
        QVERIFY(record->isDefault);
        // Compares pointers: the default has to be the very record found by key, not a copy of it.
        QCOMPARE(model()->defaultTemplate(), record);
        QCOMPARE(record->mapping.mustMatch.at(5)->columnIndex, 5);
        QCOMPARE(record->mapping.mustMatch.at(5)->columnTitle, QStringLiteral("收件地址"));
        QCOMPARE(record->mapping.mustMatch.at(9)->defaultField, QStringLiteral("2"));
        QCOMPARE(record->mapping.startRow, 1);
        QCOMPARE(record->userColumnName, QStringLiteral("发货清单.csv"));
        // The server gives each field entry an id of its own. The record has to take these over
        // from the reply.
        QCOMPARE(record->mapping.mustMatch.at(0)->seqId, serverLists()
                                                             .last()
                                                             .toObject()
                                                             .value("f211Bos")
                                                             .toArray()
                                                             .at(0)
                                                             .toObject()
                                                             .value("seqId")
                                                             .toString());
        // Builds a record from the stored row, so the ids and columns are shown to be in the file
        // and not just in memory. The caller owns the result.
        std::unique_ptr<sImportTemplateInfo> back(template_import::templateFromRow(
            m_f->database()
                ->query("select * from order_import_template where svr_key = ?;", {key}, false)
                .first()));
        QCOMPARE(back->mapping.mustMatch.at(0)->seqId, record->mapping.mustMatch.at(0)->seqId);
        QCOMPARE(back->mapping.mustMatch.at(5)->columnIndex, 5);
        // The new row is the last one. Once the key has arrived it must no longer be marked as
        // waiting for it.
        QVERIFY(!model()->rowItem(model()->totalRows() - 1)->awaitingServerKey);
        // The server's list now names the same columns.
        const QJsonObject item =
            serverLists().last().toObject().value("f211Bos").toArray().at(5).toObject();
        // The server's form of a match is the column index, "#" and the title, so column 5 gives
        // "5#收件地址".
        QCOMPARE(item.value("field").toString(), QStringLiteral("5#收件地址"));
    }

    // The create request goes out with the default sender and the monthly
    // card in clear; its log line shows them masked.
    void createLogsTheSenderMasked()
    {
        // Stored as the default sender before the editor is opened; the sender switch takes its
        // values from here.
        QVERIFY(m_f->database()->exec(
            "insert into user_address (addresser_name, phone, street_info, country_name, "
            "is_default, address_type) values (?, ?, ?, ?, 1, 0);",
            {"欧阳小明", "13812345678", "广东省深圳市福田区深南大道1号, 凌途大厦A座", "中国内地"}));
        startup();
        m_page->templateNew();
        template_import_achieve *editor = m_page->currentEditor();
        QVERIFY(editor);
        // This sample has no sender columns, so the sender can come from the switch alone.
        const QString sample = m_f->appDir().write(
            "收件清单.csv", QStringLiteral("收件人,收件电话,收件地址,物品\n李四,1,2,3\n").toUtf8());
        editor->headerRows()->setValue(1);
        DialogAnswers::queueFileName(sample);
        QTest::mouseClick(editor->uploadButton(), Qt::LeftButton);
        // Fields 3 to 6 take columns 0 to 3, hence the minus 3: field 5, the recipient's address,
        // takes column 2.
        for (int field = 3; field < 7; ++field)
            editor->currentGrid()->chooseColumn(editor->currentGrid()->row(field)->chooser,
                                                field - 3);
        editor->currentGrid()->row(8)->editor.setValue("1");
        // 寄付月结 with a card typed: it goes out in clear, the log hides it.
        editor->currentGrid()->row(9)->editor.setValue("1");
        editor->currentGrid()->row(10)->editor.setValue("7559876543");
        editor->nameEdit()->setText(QStringLiteral("默认寄件人模板"));
        editor->senderSwitch()->setChecked(true);
        // Passes although fields 0 to 2 have no column, because the switch has filled them with
        // the default sender.
        QVERIFY(editor->currentGrid()->checkMappings());
        QCOMPARE(editor->currentGrid()->row(1)->editor.value(), QStringLiteral("13812345678"));
        // Starts right before the commit, so that the lines of filling the editor are not
        // captured.
        ClientLogCapture log;
        QVERIFY(answered(template_import::Create,
                         [&] { QTest::mouseClick(editor->commitButton(), Qt::LeftButton); }));
        QTRY_VERIFY(!m_page->currentEditor());
        const QByteArray sent = m_f->gateway().lastRequest(kBase + "f10").body;
        QVERIFY(sent.contains("13812345678"));
        QVERIFY(sent.contains("欧阳小明"));
        QVERIFY(sent.contains("7559876543"));
        QStringList lines;
        for (const QString &line : log.lines())
            if (line.contains(QStringLiteral("新建导入模板提交")))
                lines << line;
        // Exactly one line, so the checks below cannot pass on one line while another shows the
        // data.
        QCOMPARE(lines.size(), 1);
        const QString line = lines.first();
        QVERIFY2(line.contains(QStringLiteral("默认寄件人模板")), qPrintable(line));
        // The address is given in two pieces, so that a line showing just part of it fails too.
        for (const char *secret :
             {"13812345678", "欧阳小明", "深南大道1号", "凌途大厦", "7559876543"})
            QVERIFY2(!line.contains(QString::fromUtf8(secret)), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("\"defaultField\":\"***\"")), qPrintable(line));
        // The phone keeps its first two and last four digits, and the name below its first
        // character.
        QVERIFY2(line.contains(QStringLiteral("\"defaultField\":\"13****5678\"")), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("\"defaultField\":\"欧**\"")), qPrintable(line));
        const QString street = QStringLiteral("广东省深圳市福田区深南大道1号, 凌途大厦A座");
        // The address keeps its first third, rounded down: 23 characters give 7, so the log shows
        // 广东省深圳市福 and then four stars.
        QVERIFY2(line.contains("\"defaultField\":\"" + street.left(street.size() / 3) + "****\""),
                 qPrintable(line));
    }

    void createRefusedKeepsEditorOpen()
    {
        startup();
        m_page->templateNew();
        template_import_achieve *editor = m_page->currentEditor();
        fillEditor(editor, QStringLiteral("港澳台发货x"));
        // The gateway refuses the next create with this text, and the box has to show the text as
        // it came.
        m_f->gateway().setFault(kBase + "f10",
                                SandboxFault::failure("0100", QStringLiteral("模板名称已存在")));
        DialogAnswers::queueMessageBox(0);
        QVERIFY(answered(template_import::Create, [&] { editor->on_commit(); }));
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("错误|模板名称已存在")});
        // The same editor object is still open, so what the clerk typed is not lost after a
        // refusal.
        QCOMPARE(m_page->currentEditor(), editor);
        QCOMPARE(stored().size(), 5);
        editor->on_cancel();
        QTRY_VERIFY(!m_page->currentEditor());
        // Cancelling after a refused create must leave no half-made row in the list.
        QCOMPARE(model()->totalRows(), 5);
    }

    void updateWritesServerTableAndRow()
    {
        startup();
        const int row = rowOfName("日常发货");
        m_page->templateEdit(row, 1);
        template_import_achieve *editor = m_page->currentEditor();
        QVERIFY(editor);
        // Whether a template is domestic or overseas is settled when it is created; editing cannot
        // change it.
        QVERIFY(!editor->domesticChoice()->isEnabled());
        editor->remarkEdit()->setText(QStringLiteral("改过的备注"));
        editor->currentGrid()->row(9)->editor.setValue("2");
        // The template was the default, so this also tests that an update can take the mark away.
        editor->defaultNo()->setChecked(true);
        QVERIFY(answered(template_import::Update, [&] { editor->on_commit(); }));
        QTRY_VERIFY(!m_page->currentEditor());
        QCOMPARE(boxTexts(), QStringList());
        QCOMPARE(serverLists().at(0).toObject().value("remark").toString(),
                 QStringLiteral("改过的备注"));
        const QJsonObject body =
            QJsonDocument::fromJson(m_f->gateway().lastRequest(kBase + "f21").body).object();
        // The update sends the full set of 56 field entries, though the value of a single field
        // was changed.
        QCOMPARE(body.value("f212Vos").toArray().size(), 56);
        QCOMPARE(stored().first(), "日常发货|" + kOwnDomestic + "|0");
        QCOMPARE(model()->rowValues(row).value(2).toString(), QStringLiteral("改过的备注"));
        QVERIFY(!model()->rowItem(row)->isDefault);
        // Both the displayed row and the record behind it have to be renewed; the import works
        // from the record.
        QCOMPARE(model()->templateAt(row)->remark, QStringLiteral("改过的备注"));
    }

    void editRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("system") << "凌途标准模板" << QStringList{"提示|不能编辑系统模板！"};
        QTest::newRow("parent") << "母账号模板" << QStringList{"提示|不能编辑母账号模板！"};
    }

    void editRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, boxes);
        startup();
        DialogAnswers::queueMessageBox(0);
        // The refusal comes before an editor is made, so there is nothing to close afterwards.
        m_page->templateEdit(rowOfName(name), 1);
        QVERIFY(!m_page->currentEditor());
        QCOMPARE(boxTexts(), boxes);
    }

    void deleteRefusalsSendNothing_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("box");
        // One own template and one system template: the whole selection is refused, and the own
        // one is not deleted by itself.
        QTest::newRow("system") << QStringList{"日常发货", "凌途标准模板"}
                                << "提示|不能删除系统模板！";
        QTest::newRow("parent") << QStringList{"母账号模板"} << "提示|不能删除母账号模板！";
        QTest::newRow("both") << QStringList{"凌途境外件模板", "母账号模板"}
                              << "提示|不能删除系统模板和母账号模板！";
        QTest::newRow("none") << QStringList{} << "提示|请先勾选项";
    }

    void deleteRefusalsSendNothing()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, box);
        startup();
        DialogAnswers::queueMessageBox(0);
        // Ticks the rows in the model directly. With no names the loop does nothing, which is the
        // case where the clerk is told to tick something first.
        for (const QString &name : names)
            model()->rowItem(rowOfName(name))->checked = true;
        QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
        QCOMPARE(boxTexts(), QStringList{box});
        // The refusal is decided on the page, so the gateway must not have seen a delete request.
        QCOMPARE(m_f->gateway().requestCount(kBase + "f13"), 0);
        QCOMPARE(stored().size(), 5);
    }

    void deleteOwnTemplate()
    {
        startup();
        model()->rowItem(rowOfName("港澳台发货"))->checked = true;
        // Answer 1 confirms the question; the request goes out after that.
        DialogAnswers::queueMessageBox(1);
        QVERIFY(answered(template_import::Delete,
                         [&] { QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton); }));
        QCOMPARE(boxTexts(), QStringList{"提示|是否确认删除选中的1条数据？"});
        QCOMPARE(serverNames().size(), 4);
        QVERIFY(!serverNames().contains("港澳台发货"));
        // Server, file and list all go from five templates to four.
        QCOMPARE(stored().size(), 4);
        QCOMPARE(rowOfName("港澳台发货"), -1);
    }

    void deleteFailures_data()
    {
        QTest::addColumn<SandboxFault>("fault");
        QTest::addColumn<QString>("box");
        QTest::newRow("refused") << SandboxFault::failure("0100", "x") << "错误|系统模板不能删除！";
        QTest::newRow("no reply") << SandboxFault::dropConnection()
                                  << "错误|系统模板不能删除，请先去掉系统模板后再试。";
    }

    void deleteFailures()
    {
        QFETCH(SandboxFault, fault);
        QFETCH(QString, box);
        startup();
        model()->rowItem(rowOfName("港澳台发货"))->checked = true;
        m_f->gateway().setFault(kBase + "f13", fault);
        // Two boxes come in this order: the question, answered with 1, and then the error. That is
        // why the check below looks at the last box.
        DialogAnswers::queueMessageBox(1);
        DialogAnswers::queueMessageBox(0);
        QVERIFY(answered(template_import::Delete, [&] { m_page->test_delete_item(); }));
        QCOMPARE(boxTexts().last(), box);
        // The row stays in the file and in the list, because the server has not confirmed the
        // deletion.
        QCOMPARE(stored().size(), 5);
        QCOMPARE(model()->totalRows(), 5);
    }

    void createWithoutReplyShowsNetworkMessage()
    {
        startup();
        m_page->templateNew();
        fillEditor(m_page->currentEditor(), QStringLiteral("断网模板"));
        m_f->gateway().setFault(kBase + "f10", SandboxFault::dropConnection());
        DialogAnswers::queueMessageBox(0);
        QVERIFY(answered(template_import::Create, [&] { m_page->currentEditor()->on_commit(); }));
        QCOMPARE(boxTexts(), QStringList{"错误|服务器连接失败，请检查网络连接是否正常。"});
        // Without a reply the editor stays open as after a refusal, so the clerk can commit again.
        QVERIFY(m_page->currentEditor());
        QCOMPARE(stored().size(), 5);
    }

    void setDefaultMovesTheMark()
    {
        startup();
        const int row = rowOfName("港澳台发货");
        QVERIFY(answered(template_import::SetDefault, [&] { m_page->templateDefault(row, 5); }));
        // The template is named by its key at the end of the path.
        QCOMPARE(m_f->gateway().lastRequest().path, kBase + "f22/b2e1d4c3f5a6b7c8d9e0f1a2b3c4d5e6");
        // One template at a time has the mark, so each place is checked on both rows: gained at
        // 港澳台发货 and lost at 日常发货.
        QCOMPARE(listedNames().at(row), QStringLiteral("港澳台发货|默认"));
        QCOMPARE(listedNames().at(0), QStringLiteral("日常发货"));
        QVERIFY(model()->templateAt(row)->isDefault);
        QVERIFY(!model()->templateAt(0)->isDefault);
        QCOMPARE(stored().at(row), "港澳台发货|b2e1d4c3f5a6b7c8d9e0f1a2b3c4d5e6|1");
        QCOMPARE(stored().at(0), "日常发货|" + kOwnDomestic + "|0");
        // Pressing it on the default row sends nothing.
        const int before = m_f->gateway().requestCount();
        m_page->templateDefault(row, 5);
        QCOMPARE(m_f->gateway().requestCount(), before);
    }

    // A set-default click while the system data are still on their way: both
    // replies are read as what they answer.
    void crossingRepliesKeepBoth()
    {
        // Holds the system data back for 1.5 seconds, so that the later set-default request is
        // answered first.
        m_f->gateway().setFault(kBase + "f14", SandboxFault::delay(1500));
        const QByteArray list = fetchList();
        // startup() cannot be used here, as it would wait for the very reply that has to be late.
        GlobalData::instance()->forwardImportTemplates(list);
        QCOMPARE(m_page->requestKind, int(template_import::SystemData));
        const int row = rowOfName("港澳台发货");
        QVERIFY(answered(template_import::SetDefault, [&] { m_page->templateDefault(row, 5); }));
        QVERIFY(model()->rowItem(row)->isDefault);
        // Proves that the replies really crossed: the default is already moved while the built-in
        // template still has no titles.
        QVERIFY(model()->templateByKey(kSystem)->mapping.mustMatch.at(0)->columnTitle.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(
            model()->templateByKey(kSystem)->mapping.mustMatch.at(0)->columnTitle,
            QStringLiteral("寄方姓名"), 10000);
        // The late reply fills in the columns and must not undo the new default.
        QVERIFY(model()->rowItem(row)->isDefault);
        QCOMPARE(boxTexts(), QStringList());
    }

    // A start-up list that comes while a template is being edited waits for
    // the editor to close.
    void startupListWaitsForTheEditor()
    {
        startup();
        m_page->templateEdit(rowOfName("日常发货"), 1);
        template_import_achieve *editor = m_page->currentEditor();
        // Belongs to the model, while the editor works on it through a plain pointer. Replacing
        // the rows now would leave the editor with a freed record.
        sImportTemplateInfo *held = editor->currentRecord();
        // A reference to the gateway's own state. The array and object taken from it below are
        // copies, so each has to be put back for the rename to reach the server.
        QJsonObject &state = m_f->gateway().state(kArea);
        QJsonArray lists = state.value("lists").toArray();
        QJsonObject first = lists.at(0).toObject();
        first.insert("modelName", QStringLiteral("服务器改名"));
        lists.replace(0, first);
        state.insert("lists", lists);
        GlobalData::instance()->forwardImportTemplates(fetchList());
        QCOMPARE(model()->templateAt(0), held); // the editor's record was not freed
        QCOMPARE(held->templateName, QStringLiteral("日常发货"));
        QVERIFY(m_page->hasPendingStartupList());
        // Closing the editor lets the waiting list through, and its handling asks for the system
        // data again, which is the reply awaited here.
        QVERIFY(answered(template_import::SystemData, [&] { editor->on_cancel(); }));
        QCOMPARE(model()->rowValues(0).value(0).toString(), QStringLiteral("服务器改名"));
        QCOMPARE(stored().first().section('|', 0, 0), QStringLiteral("服务器改名"));
    }

    void limitOf23Rows_data()
    {
        // The two sides of the limit: with 22 rows the editor still opens, with 23 it does not.
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("opens");
        QTest::newRow("22") << 22 << true;
        QTest::newRow("23") << 23 << false;
    }

    void limitOf23Rows()
    {
        QFETCH(int, rows);
        QFETCH(bool, opens);
        storeMany(QStringLiteral("模板"), rows);
        if (!opens)
            DialogAnswers::queueMessageBox(0);
        QCOMPARE(model()->totalRows(), rows);
        QTest::mouseClick(m_page->newButton(), Qt::LeftButton);
        QCOMPARE(m_page->currentEditor() != nullptr, opens);
        QCOMPARE(boxTexts(), opens ? QStringList() : QStringList{"错误|批量导入模板不能超过20个!"});
    }

    // On page 2 the buttons and the double-click act on row 20 + position.
    void secondPageActsOnItsOwnRows()
    {
        // With 20 rows to a page, rows 0 to 19 are on the first page and 20 to 24 on the second.
        storeMany(QStringLiteral("模板"), 25);
        m_page->slotJump2Page(1);
        QCOMPARE(model()->currentPage(), 1);
        // Position 2 on the second page is row 20 + 2 = 22, so the editor has to open 模板22 and not
        // 模板2.
        clickOperation(2, 0);
        QVERIFY(m_page->currentEditor());
        QCOMPARE(m_page->editIndex, 22);
        QCOMPARE(m_page->currentEditor()->nameEdit()->text(), QStringLiteral("模板22"));
        m_page->currentEditor()->on_cancel();
        QVERIFY(!m_page->currentEditor());
        // The editor's widgets are deleted later through the event loop. Sending these events by
        // hand makes them go now, so the next check and the clicks on the table do not meet the
        // old ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_page->findChild<QScrollArea *>());
        // Selects the second page again, so the positions below count from row 20 whatever page
        // closing the editor left.
        m_page->slotJump2Page(1);
        QTableView *view = table();
        // Double-clicks on column 0 and on the button column must not open the editor; those on
        // column 1 below do, for row 20 + 3 = 23.
        for (int column : {0, 5}) {
            const QModelIndex index = view->model()->index(3, column);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                               view->visualRect(index).center());
            QVERIFY(!m_page->currentEditor());
        }
        const QModelIndex name = view->model()->index(3, 1);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(name).center());
        QVERIFY(m_page->currentEditor());
        QCOMPARE(m_page->editIndex, 23);
    }

    // The editor lies over the page and follows its size.
    void editorCoversThePage()
    {
        m_page->templateNew();
        QVERIFY(m_page->scrollArea());
        // The scroll area's parent is the covering widget. Its geometry is in the page's
        // coordinates, so it equals the page's rect when it covers the page fully.
        QCOMPARE(m_page->scrollArea()->parentWidget()->geometry(), m_page->rect());
        m_page->resize(1000, 700);
        QCOMPARE(m_page->scrollArea()->parentWidget()->geometry(), m_page->rect());
        // The editor itself has to fit into the narrower page, not just the widget around it.
        QVERIFY(m_page->currentEditor()->width() < 1000);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it, as
// done below.
NQP_TEST_MAIN(ImportTemplatePageTest)
#include "tst_importtemplatepage.moc"
