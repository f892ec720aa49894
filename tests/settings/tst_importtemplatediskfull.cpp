// 设置 ▸ 批量导入模板 on a full disk (a small tmpfs under the user's data
// folder), against the sandbox gateway over HTTPS: the gateway takes a new or
// an edited template and the user's file refuses it. The clerk is told, the
// editor keeps what was written, and 提交 once there is room stores what the
// gateway holds without sending it again (or, changed meanwhile, as one
// update of the gateway's template).
#include <QJsonArray>
#include <QJsonDocument>
#include <QRadioButton>
#include <QSpinBox>
#include <memory>

#include "SmallDisk.h"
#include "TestSupport.h"
#include "support/SettingsFixture.h"

#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "common/widgets/ItemDelegates.h"
#include "communication/HttpCommObject.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "settings/importtemplate/ImportTemplateRecords.h"
#include "settings/importtemplate/QKXTemplateImport.h"
#include "settings/importtemplate/template_import.h"
#include "settings/importtemplate/template_import_achieve.h"
#include "settings/importtemplate/template_import_model.h"

namespace {

// 16777216 bytes: enough for the login, the user's file and the five templates of the start, and
// little enough for a test to fill quickly.
constexpr qint64 kDiskBytes = 16 * 1024 * 1024;
const QString kArea = QStringLiteral("importTemplates");
// Common prefix of the template requests. In these tests f02 fetches the list, f10 creates a
// template and f21 updates one.
const QString kBase = QStringLiteral("/kx_nqp_sysbar/tiOrderModelChange/");
// The gateway's key of the template 日常发货, which is also the first row of the local table once the
// start's list is stored.
const QString kOwnDomestic = QStringLiteral("a1f0c3d2e4b5a6c7d8e9f0a1b2c3d4e5");

// The box expected when the gateway took the template and the file did not, in the title|text form
// of boxTexts(). The second half comes from DatabaseOperator, so a change of wording there needs
// no change here.
QString refusal()
{
    return QStringLiteral("错误|模板已提交到服务器，但未能保存到本机，请再次提交。\n")
           + DatabaseOperator::diskFullText();
}

// Flattens the boxes shown so far into title|text, in order. Comparing the whole list also proves
// that no further box appeared, so the tests clear it between their phases.
QStringList boxTexts()
{
    QStringList out;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        out << box.title + "|" + box.text;
    return out;
}

} // namespace

class ImportTemplateDiskFullTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsFixture> m_f;
    // The order of these three members matters. They are destroyed in reverse, so the page goes
    // before the disk and the disk before the fixture, the same order that cleanup() follows.
    std::unique_ptr<SmallDisk> m_disk;
    std::unique_ptr<template_import> m_page;

    template_import_model *model() { return m_page->templateModel(); }
    // Reads the sandbox gateway's own state, not the page's or the file's, so a test can show that
    // the two sides differ while the disk is full.
    QJsonArray serverLists() { return m_f->gateway().state(kArea).value("lists").toArray(); }

    QStringList serverNames()
    {
        QStringList out;
        for (const QJsonValue &v : serverLists())
            out << v.toObject().value("modelName").toString();
        return out;
    }

    // name|key|remark of every stored row, in seq_id order.
    QStringList stored()
    {
        QStringList out;
        // Asks the table directly instead of the list model, because the model may hold a version
        // the file refused.
        for (const QList<QVariant> &row : m_f->database()->query(
                 "select template_name, svr_key, notes from order_import_template order by seq_id;",
                 false))
            out << row.value(0).toString() + "|" + row.value(1).toString() + "|"
                       + row.value(2).toString();
        return out;
    }

    // Walks totalRows(), so rows beyond the page on display are found too. The first match wins,
    // and -1 means that no row has the name.
    int rowOfName(const QString &name)
    {
        for (int i = 0; i < model()->totalRows(); ++i)
            if (model()->rowValues(i).value(0).toString() == name)
                return i;
        return -1;
    }

    // Runs the action and waits up to 20 seconds for an answer of the given kind. A failed request
    // counts as an answer as well, so true means only that the exchange is over; callers check the
    // outcome themselves.
    bool answered(int kind, const std::function<void()> &action)
    {
        int seen = 0;
        auto count = [&](int k) {
            if (k == kind)
                ++seen;
        };
        // Connected before the action runs, so a quick answer is not missed. Both connections are
        // cut afterwards because the lambdas refer to local variables that end with this call.
        auto c1 = connect(m_page->requestObject, &HttpCommObject::replyReceived, this,
                          [&](int k, const QByteArray &) { count(k); });
        auto c2 = connect(m_page->requestObject, &HttpCommObject::requestFailed, this,
                          [&](int k, const QString &) { count(k); });
        action();
        const bool ok = QTest::qWaitFor([&] { return seen > 0; }, 20000);
        disconnect(c1);
        disconnect(c2);
        return ok;
    }

    // Plays the program's start: the list is fetched with a separate request object and handed on
    // through GlobalData, and the page stores it. The five rows are the base the tests count from,
    // so one new template makes six.
    void startup()
    {
        HttpCommObject http;
        QCOMPARE(http.sendRequestSync(GlobalData::hostUrl() + kBase + "f02", QByteArray(), false),
                 1);
        const QByteArray list = http.replyData();
        QVERIFY(answered(template_import::SystemData,
                         [&] { GlobalData::instance()->forwardImportTemplates(list); }));
        QCOMPARE(stored().size(), 5);
    }

    void fillEditor(template_import_achieve *editor, const QString &name)
    {
        const QString sample = m_f->appDir().write(
            "发货清单.csv",
            QStringLiteral(
                "寄件人,寄件电话,寄件地址,收件人,收件电话,收件地址,物品\n张三,1,2,3,4,5,6\n")
                .toUtf8());
        // Set before the upload, because the sample is read with this number of header rows and
        // changing it afterwards would ask a question.
        editor->headerRows()->setValue(1);
        DialogAnswers::queueFileName(sample);
        QTest::mouseClick(editor->uploadButton(), Qt::LeftButton);
        QCOMPARE(editor->currentGrid()->columns().size(), 7);
        // The sample's seven columns stand in the order of fields 0 to 6, so the field number also
        // serves as the column number.
        for (int field = 0; field < 7; ++field)
            editor->currentGrid()->chooseColumn(editor->currentGrid()->row(field)->chooser, field);
        // Field 8 is the business type and field 9 the payment. Payment 2 needs no monthly card,
        // so the mapping check passes without one.
        editor->currentGrid()->row(8)->editor.setValue("1");
        editor->currentGrid()->row(9)->editor.setValue("2");
        editor->nameEdit()->setText(name);
        QVERIFY(editor->currentGrid()->checkMappings());
    }

    // Counts the requests for one path. A new fixture is made for each data row, which is why the
    // tests can also expect plain totals such as a single f10.
    int sent(const QString &path) { return m_f->gateway().requestCount(kBase + path); }

private slots:
    void init()
    {
        // Skipping inside init() skips the test it prepares, so a machine without the rights for a
        // mount reports a skip and not a failure.
        if (!SmallDisk::available())
            QSKIP("mounting a tmpfs needs root");
        m_f.reset(new SettingsFixture);
        QVERIFY(m_f->isValid());
        // The user's file lives on the small disk.
        m_disk.reset(new SmallDisk(m_f->appDir().file("data"), kDiskBytes));
        QVERIFY(m_disk->isMounted());
        // The login comes after the mount, so that the user's file is opened on the small disk.
        // Logged in earlier, the file would lie in the folder that the mount hides.
        QVERIFY(m_f->login("demo", "demo123"));
        GlobalData::instance()->setFeature(GlobalData::Feature_HmtOverseas, true);
        registerImportTemplatePage();
        payMethodNames = {{1, "寄付月结"}, {2, "寄付现结"}, {3, "到付现结"}, {4, "第三方月结"}};
        {
            // The lock guards the shared type list. The braces release it before the page is
            // built, so whatever the page does with the types can take it again.
            QMutexLocker lock(&businessTypesMutex);
            orderBusinessTypes = {{1, "标准快递"}, {2, "特快专递"}};
        }
        m_page.reset(new template_import(m_f->database()));
        m_page->setupUi();
        m_page->resize(1200, 800);
        m_page->show();
        // Cleared before the start's list is loaded. The tests then expect exactly one box after
        // the refusal, so a box shown during loading would be noticed.
        DialogAnswers::clear();
        startup();
    }

    void cleanup()
    {
        // The page works on the fixture's database and shows its lists from there, so it goes
        // first.
        m_page.reset();
        // Detached first: the folder it hid is removed with the fixture.
        m_disk.reset();
        m_f.reset();
    }

    // A new template, 提交 again with the form as it was, or renamed meanwhile
    // (then one update of the template the gateway made).
    void newTemplate_data()
    {
        QTest::addColumn<QString>("renamed");
        QTest::newRow("unchanged") << QString();
        QTest::newRow("renamed before the second 提交") << QStringLiteral("改名模板");
    }

    void newTemplate()
    {
        QFETCH(QString, renamed);
        m_page->templateNew();
        template_import_achieve *editor = m_page->currentEditor();
        QVERIFY(editor);
        fillEditor(editor, QStringLiteral("满盘模板"));
        // Filled only now, since the login, the five stored templates and the work in the editor
        // come first and need room.
        QVERIFY(m_disk->fill());
        // The answer is queued before the click because the box opens while the gateway's reply is
        // being handled, inside the wait.
        DialogAnswers::queueMessageBox(0);
        QVERIFY(answered(template_import::Create,
                         [&] { QTest::mouseClick(editor->commitButton(), Qt::LeftButton); }));
        // Told, and the editor keeps what the clerk wrote.
        QCOMPARE(boxTexts(), QStringList{refusal()});
        QCOMPARE(m_page->currentEditor(), editor);
        QVERIFY(m_page->gatewayHoldsUnstored());
        QCOMPARE(editor->nameEdit()->text(), QStringLiteral("满盘模板"));
        // The gateway already holds this template as a domestic one, so the kind can no longer be
        // switched in this editor.
        QVERIFY(!editor->domesticChoice()->isEnabled());
        QVERIFY(!editor->overseasChoice()->isEnabled());
        QCOMPARE(stored().size(), 5);
        QCOMPARE(model()->totalRows(), 5);
        QCOMPARE(serverNames().count("满盘模板"), 1);
        // The key the gateway gave the new template, taken from the end of its list. The stored
        // row must carry this same key later, which shows that it is the same template and not a
        // second one.
        const QString key = serverLists().last().toObject().value("seqId").toString();
        QVERIFY(!key.isEmpty());

        // Room again: the second 提交 stores the template the gateway made.
        m_disk->unfill();
        DialogAnswers::clear();
        const int updates = sent("f21");
        // A renamed form differs from what the gateway holds and costs one update, so there is a
        // reply to wait for. An unchanged form is stored without a request, and waiting for a
        // reply would run into the timeout.
        if (!renamed.isEmpty()) {
            editor->nameEdit()->setText(renamed);
            QVERIFY(answered(template_import::Update,
                             [&] { QTest::mouseClick(editor->commitButton(), Qt::LeftButton); }));
            QCOMPARE(sent("f21"), updates + 1);
        } else {
            QTest::mouseClick(editor->commitButton(), Qt::LeftButton);
            QCOMPARE(sent("f21"), updates);
        }
        const QString name = renamed.isEmpty() ? QStringLiteral("满盘模板") : renamed;
        QTRY_VERIFY(!m_page->currentEditor());
        QVERIFY(!m_page->gatewayHoldsUnstored());
        QCOMPARE(boxTexts(), QStringList());
        // Still one create over both commits, so the gateway's list grows from 5 to 6 and not to
        // 7.
        QCOMPARE(sent("f10"), 1);
        QCOMPARE(serverLists().size(), 6);
        QCOMPARE(serverNames().last(), name);
        QCOMPARE(stored().size(), 6);
        QCOMPARE(stored().last(), name + "|" + key + "|");
        // What the batch import reads: the gateway's template, with its item ids.
        const sImportTemplateInfo *record = model()->templateByKey(key);
        // The record in memory must match the gateway's copy down to the id of its first item, not
        // just in name, because imports work from this record.
        QVERIFY(record);
        QCOMPARE(record->templateName, name);
        QCOMPARE(record->mapping.mustMatch.at(0)->seqId,
                 serverLists().last().toObject().value("f211Bos").toArray().at(0).toObject()
                     .value("seqId").toString());
        QCOMPARE(model()->rowItem(rowOfName(name))->keyText, key);
    }

    // An edited template: 提交 again stores it without a second update; 返回
    // instead keeps the gateway's version listed for this session's imports.
    void editedTemplate_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::newRow("提交 again") << false;
        QTest::newRow("返回") << true;
    }

    void editedTemplate()
    {
        QFETCH(bool, leave);
        // The row number stays valid to the end of the test, since an edit neither adds nor
        // removes a row.
        const int row = rowOfName("日常发货");
        QVERIFY(row >= 0);
        m_page->templateEdit(row, 1);
        template_import_achieve *editor = m_page->currentEditor();
        QVERIFY(editor);
        editor->remarkEdit()->setText(QStringLiteral("满盘时改的备注"));
        // 寄付现结: the stored template's payment needs a card otherwise.
        editor->currentGrid()->row(9)->editor.setValue("2");
        QVERIFY(editor->currentGrid()->checkMappings());
        QVERIFY(m_disk->fill());
        DialogAnswers::queueMessageBox(0);
        QVERIFY(answered(template_import::Update, [&] { editor->on_commit(); }));
        QCOMPARE(boxTexts(), QStringList{refusal()});
        QCOMPARE(m_page->currentEditor(), editor);
        QCOMPARE(editor->remarkEdit()->text(), QStringLiteral("满盘时改的备注"));
        QCOMPARE(serverLists().at(0).toObject().value("remark").toString(),
                 QStringLiteral("满盘时改的备注"));
        // Kept for the branch that leaves the editor, where the file must still show exactly this
        // row.
        const QString before = stored().first();
        QVERIFY(!before.endsWith(QStringLiteral("满盘时改的备注")));
        QCOMPARE(sent("f21"), 1);

        m_disk->unfill();
        DialogAnswers::clear();
        // Leaving sends nothing and stores nothing, while committing again stores what the gateway
        // took. The update count checked at the end is 1 on both paths.
        if (leave) {
            editor->on_cancel();
            QVERIFY(!m_page->currentEditor());
            // The file keeps what it had; the list and the imports read the
            // gateway's version (the next start's list stores it).
            QCOMPARE(stored().first(), before);
            QCOMPARE(model()->templateByKey(kOwnDomestic)->remark, QStringLiteral("满盘时改的备注"));
            QCOMPARE(model()->rowValues(row).value(2).toString(), QStringLiteral("满盘时改的备注"));
        } else {
            editor->on_commit();
            QTRY_VERIFY(!m_page->currentEditor());
            QCOMPARE(stored().first(),
                     QStringLiteral("日常发货|") + kOwnDomestic + QStringLiteral("|满盘时改的备注"));
            QCOMPARE(model()->templateByKey(kOwnDomestic)->remark, QStringLiteral("满盘时改的备注"));
        }
        QCOMPARE(sent("f21"), 1);
        QCOMPARE(boxTexts(), QStringList());
    }
};

NQP_SMALL_DISK_TEST_MAIN(ImportTemplateDiskFullTest)
#include "tst_importtemplatediskfull.moc"
