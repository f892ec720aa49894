// The default settings dialog against the sandbox gateway over HTTPS: the
// template it loads (as an object or as JSON text), what a save sends and
// writes into the user's encrypted file, and every way a reply can fail.
#include "support/OrderFormFixture.h"
#include "CatalogueScope.h"
#include "GatewayTestSupport.h"

#include "common/GlobalData.h"
#include "common/widgets/CPromptLineEdit.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "orderform/CDefaultSettingsWidget.h"
#include "orderform/CustomsServicePanel.h"
#include "orderform/DefaultTemplate.h"
#include "orderform/goods_child_widget.h"
#include "orderform/goods_widget.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "widgets/receiver/ReceiverAbstractWidget.h"
#include "widgets/sender/SenderAbstractWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTest>

namespace {

// Runs the default settings dialog against a sandbox gateway and checks three places after each
// step: the panels, the request the gateway received and the row in the user's database. Most
// tests follow one path: prepare the gateway's state or a fault, construct the dialog, call
// track() on it, then wait for outcome 1 (load) and, after a click on Save, outcome 2. The
// fixture, the manual clock and the global settings are set up again before each test, and the
// dialogs read them when constructed, so changes to them must come before the dialog. Message
// boxes need an answer queued before the click that raises them.
const QString kLoad = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f71");
// The two paths differ only in the last digit: f71 is read with GET, f70 is written with POST. In
// the dialog's signals the load arrives as kind 1 and the save as kind 2, the numbers passed to
// waitForKind().
const QString kSave = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f70");
// One name serves as the key of the gateway's template map, as the templateKey of a save and as
// the template_name of the database row. The tests rely on the fixture's session belonging to this
// user.
const QString kUser = QStringLiteral("formtester");

// A stored template with something on every tab.
QJsonObject storedTemplate()
{
    // One record is reused for all three sets. Each write call takes the values the record holds
    // at that moment, so the order of assignments and writes decides which tab gets which name.
    auto rec = OrderRecord::createComplete();
    rec->sender->contact = QStringLiteral("张三");
    rec->sender->tel = QStringLiteral("13800000000");
    rec->receiver->contact = QStringLiteral("李四");
    rec->service->remark = QStringLiteral("易碎");
    rec->service->payMethod = QStringLiteral("2");
    auto line = std::make_unique<OrderGoodsRecord>();
    line->name = QStringLiteral("茶叶");
    line->count = QStringLiteral("2");
    // The record takes ownership here, so line must not be used afterwards. The goods stay in the
    // record for all three writes; only the contacts change in between.
    rec->goods.push_back(std::move(line));
    QJsonObject t;
    DefaultTemplate::writeDomesticTemplate(t, *rec);
    // Changes the sender for the second set only, the first being written already. The receiver's
    // contact is still 李四 at this point and changes just before the third write.
    rec->sender->contact = QStringLiteral("Chan Tai Man");
    DefaultTemplate::writeHmtTemplate(t, *rec);
    rec->sender->contact = QStringLiteral("John Smith");
    rec->receiver->contact = QStringLiteral("Wang Wu");
    DefaultTemplate::writeOverseasTemplate(t, *rec);
    return t;
}

// A copy of what the database holds for kUser. With no row, count is 0 and the other members keep
// their defaults, so updateNull is true then as well; check count before reading anything into it.
struct Row
{
    int count = 0;
    QByteArray data;
    QString createTime;
    QString updateTime;
    bool updateNull = true;
};

Row storedRow(DatabaseOperator *db)
{
    Row row;
    const DatabaseOperator::Rows rows = db->query(
        QStringLiteral("select template_data, create_time, update_time from order_default_settings "
                       "where template_name = ?"),
        {kUser}, false);
    // The count is taken from the whole result while the values come from the first row, so a save
    // that inserted a second row instead of updating would show up as count 2.
    row.count = rows.size();
    if (!rows.isEmpty()) {
        row.data = rows.first().at(0).toByteArray();
        row.createTime = rows.first().at(1).toString();
        // Null is kept apart from the text because toString() gives an empty string for a null
        // value, which would hide whether update_time was ever written.
        row.updateNull = rows.first().at(2).isNull();
        row.updateTime = rows.first().at(2).toString();
    }
    return row;
}

// Counts the replies and failures of the dialog's requests per kind, from
// right after construction (replies come only through the event loop).
QHash<QObject *, QHash<int, int>> g_outcomes;

void track(CDefaultSettingsWidget &dlg)
{
    // The address identifies the dialog. Two dialogs in successive blocks of one test may get the
    // same stack address, so the old counts are cleared; otherwise waitForKind() could return at
    // once on the outcomes of the earlier dialog.
    QObject *key = &dlg;
    g_outcomes[key].clear();
    // Replies and failures raise the same counter, so a count says that a request has ended, not
    // that it succeeded. Qt runs slots in connection order, so a handler the dialog connected
    // while being constructed has run before the count goes up.
    QObject::connect(dlg.requestObject(), &HttpCommObject::replyReceived, &dlg,
                     [key](int kind, const QByteArray &) { ++g_outcomes[key][kind]; });
    QObject::connect(dlg.requestObject(), &HttpCommObject::requestFailed, &dlg,
                     [key](int kind, const QString &) { ++g_outcomes[key][kind]; });
}

// Waits until `count` requests of the kind have had their outcome.
bool waitForKind(CDefaultSettingsWidget &dlg, int kind, int count = 1)
{
    QElapsedTimer t;
    t.start();
    // value() returns 0 for an unknown dialog or kind and inserts nothing. The count runs from
    // track() onwards, so waiting for a second save needs count 2, not another wait for 1. qWait
    // keeps the event loop turning, without which no reply would be delivered.
    while (g_outcomes.value(&dlg).value(kind) < count && t.elapsed() < 10000)
        QTest::qWait(10);
    // Evaluated once more after the loop, so running out of the ten seconds gives false. Callers
    // wrap the call in QVERIFY to stop there instead of comparing panels that were never filled.
    return g_outcomes.value(&dlg).value(kind) >= count;
}

} // namespace

class DefaultSettingsDialogTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<OrderFormFixture> fx;
    std::unique_ptr<ManualClock> clock;

    // Returns a reference into the gateway's own state, so an assignment through it changes what
    // the next request meets. It goes through fx and therefore works only between init() and
    // cleanup().
    QJsonObject &area() { return fx->gateway().state(QStringLiteral("defaulttemplate")); }
    void storeOnGateway(const QJsonObject &tpl)
    {
        // Replaces the whole map, so afterwards kUser is the only user with a template.
        area()["templates"] = QJsonObject{{kUser, tpl}};
    }

private slots:
    void init()
    {
        fx.reset(new OrderFormFixture);
        QVERIFY(fx->isValid());
        // Switch 5 gives the dialog its second and third tab. It is set for each test because
        // switch5OffKeepsMainlandOnly() turns it off.
        GlobalData::instance()->setFeature(5, true);
        // A monthly card the gateway knows, for the payment methods that use one.
        QVERIFY(fx->addCard(QStringLiteral("7551234567"), true, true));
        // The country boxes are expected to offer these entries. countryRules() finds a box by its
        // code and by having more than three entries, so shortening this list to three would make
        // its search fail.
        GlobalData::instance()->countries = {{QStringLiteral("中国"), QStringLiteral("CN")},
                                             {QStringLiteral("美国"), QStringLiteral("US")},
                                             {QStringLiteral("中国香港"), QStringLiteral("HK")},
                                             {QStringLiteral("中国澳门"), QStringLiteral("MO")},
                                             {QStringLiteral("中国台湾"), QStringLiteral("TW")}};
        // A fixed time lets the tests compare timestamps as exact text: a row created now reads
        // "2026-03-01 09:30:00".
        clock.reset(new ManualClock(QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0))));
        Clock::install(clock.get());
    }

    void cleanup()
    {
        // Clock was given a bare pointer, so it must let go of the manual clock before that object
        // is destroyed in the next step.
        Clock::install(nullptr);
        clock.reset();
        fx.reset();
    }

    void loadsTemplate_data()
    {
        QTest::addColumn<bool>("asString");
        QTest::newRow("object") << false;
        QTest::newRow("JSON text") << true;
    }

    // The object and its JSON text fill the panels alike, on all three tabs.
    void loadsTemplate()
    {
        QFETCH(bool, asString);
        storeOnGateway(storedTemplate());
        // Tells the gateway to send the template as JSON text inside a string instead of as a
        // nested object. Everything after this line is the same for both rows, which is how the
        // two forms are shown to be equal.
        area()["asString"] = asString;
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        QVERIFY(waitForKind(dlg, 1));
        QCOMPARE(fx->gateway().lastRequest(kLoad).method, QByteArray("GET"));
        QCOMPARE(fx->gateway().lastRequest(kLoad).header("token"), QByteArray("orderform-token"));
        QCOMPARE(dlg.senderPanel(0)->nameEdit->text(), QStringLiteral("张三"));
        QCOMPARE(dlg.senderPanel(0)->remarkEdit->text(), QStringLiteral("易碎"));
        QCOMPARE(dlg.receiverPanel(0)->nameEdit->text(), QStringLiteral("李四"));
        // The three sender names differ on purpose: a panel filled from the keys of another tab
        // would show the wrong one.
        QCOMPARE(dlg.senderPanel(1)->nameEdit->text(), QStringLiteral("Chan Tai Man"));
        QCOMPARE(dlg.senderPanel(2)->nameEdit->text(), QStringLiteral("John Smith"));
        QCOMPARE(dlg.receiverPanel(2)->nameEdit->text(), QStringLiteral("Wang Wu"));
        QCOMPARE(dlg.goodsPanel(0)->lines().size(), 1);
        QCOMPARE(dlg.goodsPanel(0)->lines().first()->name(), QStringLiteral("茶叶"));
        // Reads the panels back into a template, so the values have gone from the gateway to the
        // widgets and out again. The goods value is a comma-separated text whose first field is
        // the name, hence section(',', 0, 0).
        const QJsonObject now = dlg.currentTemplate();
        QCOMPARE(now.value("senderName").toString(), QStringLiteral("张三"));
        QCOMPARE(now.value("goods").toString().section(',', 0, 0), QStringLiteral("茶叶"));
        QVERIFY(fx->shownBoxes().isEmpty());
    }

    // The goods totals of the abroad tabs name the currency their panels
    // start with.
    void totalNamesTheStartingCurrency()
    {
        // Must be in place before the dialog is constructed, since the test is about the currency
        // the panels start with. No template is stored for the user, so none can supply another
        // one.
        GlobalData::instance()->currencies = {{QStringLiteral("人民币"), QStringLiteral("CNY")},
                                              {QStringLiteral("美元"), QStringLiteral("USD")}};
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        QVERIFY(waitForKind(dlg, 1));
        QCOMPARE(dlg.goodsPanel(1)->currencyText(), QStringLiteral("CNY"));
        QCOMPARE(dlg.goodsPanel(2)->currencyText(), QStringLiteral("USD"));
        // The list is global and would otherwise remain for the tests that follow.
        GlobalData::instance()->currencies.clear();
    }

    void unusableLoadFillsNothing_data()
    {
        // Each body replaces the gateway's whole answer. The rows fail at different depths: the
        // body itself, the missing obj, the missing template, a template of the wrong type, and
        // text that does not parse.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("text not JSON")
            << QByteArray("{\"success\":true,\"obj\":{\"template\":\"[not json\"}}");
        QTest::newRow("no obj") << QByteArray(R"({"success":true,"errorMessage":""})");
        QTest::newRow("empty obj") << QByteArray(R"({"success":true,"obj":{}})");
        QTest::newRow("template a number") << QByteArray(R"({"success":true,"obj":{"template":5}})");
        QTest::newRow("body not JSON") << QByteArray("<html>busy</html>");
    }

    // A reply without a usable template leaves the construction state: no
    // sender name, the Hmt receiver on Hong Kong.
    void unusableLoadFillsNothing()
    {
        QFETCH(QByteArray, body);
        // The gateway does hold a template with a sender name, so the empty name field below comes
        // from the raw body and not from a user without a template.
        storeOnGateway(storedTemplate());
        fx->gateway().setFault(kLoad, SandboxFault::rawBody(body));
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        QVERIFY(waitForKind(dlg, 1));
        QCOMPARE(dlg.senderPanel(0)->nameEdit->text(), QString());
        // The receivers of both abroad tabs are checked, because a half-applied template could
        // reset the country while the name stays empty.
        QCOMPARE(dlg.receiverPanel(1)->currentCountry().second, QStringLiteral("HK"));
        QCOMPARE(dlg.receiverPanel(2)->currentCountry().second, QStringLiteral("HK"));
        QVERIFY(fx->shownBoxes().isEmpty());
    }

    // Save posts the template as a nested object with the session's token,
    // inserts the row; a second dialog loads it back and its save updates
    // the same row.
    void saveInsertsThenUpdates()
    {
        {
            // The block destroys the first dialog before the second is made, so what the second
            // one shows can come only from what was saved.
            CDefaultSettingsWidget dlg(nullptr, fx->database());
            track(dlg);
            QVERIFY(waitForKind(dlg, 1));
            dlg.senderPanel(0)->nameEdit->setText(QStringLiteral("王五"));
            // Set up before the click, since a spy records only what is emitted after its
            // construction. A size of 1 also rules out a dialog that finishes twice.
            QSignalSpy finished(&dlg, &QDialog::finished);
            QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
            QVERIFY(waitForKind(dlg, 2));
            QCOMPARE(finished.size(), 1);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));

            const SandboxRequest sent = fx->gateway().lastRequest(kSave);
            QCOMPARE(sent.method, QByteArray("POST"));
            QCOMPARE(sent.header("token"), QByteArray("orderform-token"));
            // The request carries compact JSON while the database row is indented. That is why the
            // two are compared further down as parsed objects and not as bytes.
            QVERIFY(!sent.body.contains('\n'));
            const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
            // QJsonObject returns its keys sorted, so the expected list has to be alphabetical
            // whatever order the dialog inserts them in.
            QCOMPARE(body.keys(), (QStringList{"remark", "template", "templateKey"}));
            QCOMPARE(body.value("templateKey").toString(), kUser);
            QCOMPARE(body.value("remark").toString(), QString());
            QVERIFY(body.value("template").isObject());
            const QJsonObject tpl = body.value("template").toObject();
            // The three terms are the key counts of the mainland, Hmt and overseas sets, 141
            // together. With one tab only the 57 remain, as switch5OffKeepsMainlandOnly() checks.
            // A field added to a set changes its term here, and the 57 has to agree in both tests.
            QCOMPARE(tpl.size(), 57 + 41 + 43);
            QCOMPARE(tpl.value("senderName").toString(), QStringLiteral("王五"));

            const Row row = storedRow(fx->database());
            QCOMPARE(row.count, 1);
            QCOMPARE(row.createTime, QStringLiteral("2026-03-01 09:30:00"));
            QVERIFY(row.updateNull);
            QVERIFY(row.data.contains("\n    \"")); // indented
            QCOMPARE(QJsonDocument::fromJson(row.data).object(), tpl);
        }
        // Moves the clock from 09:30 to 10:30, so the update time can be told apart from the
        // creation time, which has to stay at 09:30.
        clock->advanceSecs(3600);
        {
            CDefaultSettingsWidget dlg(nullptr, fx->database());
            track(dlg);
            QVERIFY(waitForKind(dlg, 1));
            QCOMPARE(dlg.senderPanel(0)->nameEdit->text(), QStringLiteral("王五"));
            dlg.senderPanel(0)->nameEdit->setText(QStringLiteral("赵六"));
            QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
            QVERIFY(waitForKind(dlg, 2));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        const Row row = storedRow(fx->database());
        // Still one row: the second save found the existing one. Its data holds the new name, so
        // the template was rewritten along with the time.
        QCOMPARE(row.count, 1);
        QCOMPARE(row.createTime, QStringLiteral("2026-03-01 09:30:00"));
        QCOMPARE(row.updateTime, QStringLiteral("2026-03-01 10:30:00"));
        QCOMPARE(QJsonDocument::fromJson(row.data).object().value("senderName").toString(),
                 QStringLiteral("赵六"));
    }

    void refusedSaveChangesNothing_data()
    {
        // A row uses either saveError or rawBody and leaves the other empty, which the test reads
        // as "not set". The box column is the title and the text joined by a bar, the form
        // shownBoxes() reports.
        QTest::addColumn<QString>("saveError");
        QTest::addColumn<QByteArray>("rawBody");
        QTest::addColumn<QString>("box");
        QTest::newRow("error message") << QStringLiteral("模板内容过长") << QByteArray()
                                       << QStringLiteral("保存失败|模板内容过长");
        QTest::newRow("not JSON") << QString() << QByteArray("<html>502</html>")
                                  << QStringLiteral("保存失败|网络异常，请检查网络连接!");
        QTest::newRow("success false without message")
            << QString() << QByteArray(R"({"success":false,"errorCode":"1","errorMessage":""})")
            << QStringLiteral("保存失败|网络异常，请检查网络连接!");
        QTest::newRow("JSON array") << QString() << QByteArray("[]")
                                    << QStringLiteral("保存失败|网络异常，请检查网络连接!");
    }

    // A refused save shows its box, keeps the dialog open and the stored row
    // as it was; the next save may go through.
    void refusedSaveChangesNothing()
    {
        QFETCH(QString, saveError);
        QFETCH(QByteArray, rawBody);
        QFETCH(QString, box);
        // Puts an older row in place first, so "unchanged" can be checked against real content;
        // with an empty table, an unwanted write and a missing row would be harder to tell apart.
        QVERIFY(fx->database()->insertDefaultSettings(kUser, "{\"senderName\":\"旧\"}"));
        const Row before = storedRow(fx->database());
        if (!saveError.isEmpty())
            area()["saveError"] = saveError;
        // times(1) uses the fault up on the first save, so the second one reaches the normal
        // answer. The saveError of the other row stays in force until it is removed below.
        if (!rawBody.isEmpty())
            fx->gateway().setFault(kSave, SandboxFault::rawBody(rawBody).times(1));
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        // Shown explicitly because isVisible() is checked later; a dialog that was never shown
        // would be invisible whatever the save did.
        dlg.show();
        QVERIFY(waitForKind(dlg, 1));
        dlg.senderPanel(0)->nameEdit->setText(QStringLiteral("新"));
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
        QVERIFY(waitForKind(dlg, 2));
        QCOMPARE(fx->shownBoxes(), QStringList{box});
        QVERIFY(dlg.isVisible());
        // Rejected is also the value a QDialog starts with, so this line only says that the dialog
        // was not accepted. That it is still open follows from the visibility check above.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        const Row after = storedRow(fx->database());
        QCOMPARE(after.count, 1);
        QCOMPARE(after.data, before.data);

        area().remove("saveError");
        QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
        // The refused save has already counted as one outcome of kind 2, so the retry is over only
        // when the count reaches 2. Waiting for 1 would return before the reply had come.
        QVERIFY(waitForKind(dlg, 2, 2));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(QJsonDocument::fromJson(storedRow(fx->database()).data).object()
                     .value("senderName").toString(),
                 QStringLiteral("新"));
    }

    // The gateway took the template but the user's file refuses it: the
    // failure is shown and the dialog still ends accepted.
    void localWriteFailureIsShown()
    {
        // Without the table the local write has to fail, while the gateway still accepts the
        // template. The table is dropped before the dialog is constructed.
        QVERIFY(fx->database()->exec(QStringLiteral("drop table order_default_settings")));
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        dlg.show();
        QVERIFY(waitForKind(dlg, 1));
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
        QVERIFY(waitForKind(dlg, 2));
        QCOMPARE(fx->shownBoxes(),
                 QStringList{QStringLiteral("提示|默认设置已保存到服务器，写入本地失败。")});
        // Accepted even though the row could not be written: the gateway's copy decides the
        // result, and the box is the user's only sign of the local failure.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // Each session's user saves and loads its own template; a user without
    // one gets the start-up template.
    void gatewayKeepsTemplatesPerUser()
    {
        {
            CDefaultSettingsWidget dlg(nullptr, fx->database());
            track(dlg);
            QVERIFY(waitForKind(dlg, 1));
            dlg.senderPanel(0)->nameEdit->setText(QStringLiteral("甲"));
            QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
            QVERIFY(waitForKind(dlg, 2));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        // Looks at the gateway's own map between the two sessions: exactly one key, so the save
        // was filed under the session's user.
        const QJsonObject templates = area().value("templates").toObject();
        QCOMPARE(templates.keys(), QStringList{kUser});
        QCOMPARE(templates.value(kUser).toObject().value("senderName").toString(),
                 QStringLiteral("甲"));

        // The session must change before the next dialog is constructed, because its load request
        // carries the token. The header check below confirms that the new token was sent.
        startTestSession(fx->gateway(), QStringLiteral("other-token"), QStringLiteral("other"));
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        QVERIFY(waitForKind(dlg, 1));
        QCOMPARE(fx->gateway().lastRequest(kLoad).header("token"), QByteArray("other-token"));
        // The other user has stored nothing, so the name is empty. 甲 would appear here if the
        // templates were shared.
        QCOMPARE(dlg.senderPanel(0)->nameEdit->text(), QString());
    }

    // A save that gets no reply is only logged: no box, the dialog stays.
    void transportFailureIsSilent()
    {
        fx->gateway().setFault(kSave, SandboxFault::dropConnection());
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        dlg.show();
        QVERIFY(waitForKind(dlg, 1));
        QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
        // The dropped connection arrives as requestFailed, which track() counts like a reply, so
        // the wait ends here too.
        QVERIFY(waitForKind(dlg, 2));
        QVERIFY(fx->shownBoxes().isEmpty());
        QVERIFY(dlg.isVisible());
        // No row at all: the local write depends on the gateway's answer and does not run ahead of
        // it.
        QCOMPARE(storedRow(fx->database()).count, 0);
    }

    // After a failed load the panels are empty: Save asks before it
    // overwrites the saved defaults, and "取消" sends nothing.
    void saveAfterFailedLoadAsks_data()
    {
        // The three faults reach the dialog by different routes, a failed request, a refusal and
        // an unreadable body, and all must lead to the same question.
        QTest::addColumn<SandboxFault>("fault");
        QTest::newRow("no reply") << SandboxFault::dropConnection();
        QTest::newRow("refused") << SandboxFault::failure(QStringLiteral("0500"),
                                                          QStringLiteral("系统繁忙"));
        QTest::newRow("not JSON") << SandboxFault::rawBody("<html>busy</html>");
    }

    void saveAfterFailedLoadAsks()
    {
        QFETCH(SandboxFault, fault);
        fx->gateway().setFault(kLoad, fault);
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        dlg.show();
        QVERIFY(waitForKind(dlg, 1));
        // Answer 0 is "取消" and answer 1 further down goes ahead. Each is queued before its click
        // because the question comes up while the click is being handled.
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
        QCOMPARE(fx->shownBoxes().size(), 1);
        QVERIFY(fx->shownBoxes().first().startsWith(QStringLiteral("提示|")));
        QCOMPARE(fx->gateway().requestCount(kSave), 0);
        DialogAnswers::queueMessageBox(1);
        QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
        QVERIFY(waitForKind(dlg, 2));
        // A count of 1 after both clicks confirms that only the second one sent anything, even if
        // a request from the first had still been on its way at the earlier check.
        QCOMPARE(fx->gateway().requestCount(kSave), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // A load reply that arrives after Save was clicked fills nothing: what
    // the user typed and saved stays.
    void lateLoadReplyAfterSave()
    {
        storeOnGateway(storedTemplate());
        // The three seconds leave time to type and save first, and stay well below the ten that
        // waitForKind() allows for the late reply.
        fx->gateway().setFault(kLoad, SandboxFault::delay(3000));
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        dlg.show();
        // Waits until the load request has reached the gateway, so the order under test is
        // certain: load sent, save sent, save answered, load answered.
        QTRY_COMPARE(fx->gateway().requestCount(kLoad), 1);
        dlg.senderPanel(0)->nameEdit->setText(QStringLiteral("先保存"));
        QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
        QVERIFY(waitForKind(dlg, 2));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The dialog has ended by now, but the object is still alive, so the late reply does reach
        // it. Only after that does checking the name mean anything.
        QVERIFY(waitForKind(dlg, 1));
        QCOMPARE(dlg.senderPanel(0)->nameEdit->text(), QStringLiteral("先保存"));
        QCOMPARE(QJsonDocument::fromJson(storedRow(fx->database()).data).object()
                     .value("senderName").toString(),
                 QStringLiteral("先保存"));
    }

    // While a goods-name search waits for the gateway, neither the buttons
    // nor a close end the dialog, and a load reply waits until it is over.
    void goodsSearchLocksTheDialog()
    {
        storeOnGateway(storedTemplate());
        // The load reply is held until well after the search has started,
        // and the search answers only well after that.
        fx->gateway().setFault(kLoad, SandboxFault::delay(2000));
        // With the load answered after about two seconds and the search after about four, roughly
        // two seconds remain in which the probe sees both conditions: reply arrived, search still
        // running.
        fx->gateway().setFault(QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f60"),
                               SandboxFault::delay(4000));
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The search is started from a goods line of the second tab, so that tab has to be in
        // front before its box can take the focus and the key.
        dlg.tabWidget()->setCurrentIndex(1);
        goods_child_widget *line = dlg.goodsPanel(1)->lines().first();
        QStringList during;
        // Once the load reply is in (inside the search's wait), try to end
        // the dialog every way there is.
        QTimer probe;
        // The key click further down does not return until the search is over, so code placed
        // after it would come too late. The timer runs inside that wait and can act in the middle
        // of it.
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, &dlg, [&] {
            // Skips until the load reply has been counted, and after the first pass because during
            // is no longer empty. The list is filled before the closing attempts, so a timer tick
            // that came during one of them would not start over.
            if (g_outcomes.value(&dlg).value(1) < 1 || !during.isEmpty())
                return;
            during << QString::number(dlg.goodsPanel(1)->isRequestRunning())
                   << QString::number(dlg.saveButton()->isEnabled())
                   << QString::number(dlg.cancelButton()->isEnabled())
                   << QString::number(dlg.titleBar()->isEnabled());
            dlg.close();
            dlg.reject();
            // Called directly because the button is disabled and a click on it would do nothing.
            // The slot itself must refuse as well, which the save count of 0 at the end confirms.
            dlg.slot_saveCliked();
            during << QString::number(dlg.isVisible())
                   << dlg.senderPanel(0)->nameEdit->text(); // load reply not applied yet
        });
        probe.start();
        QComboBox *box = line->nameField()->comboBox();
        box->setFocus();
        box->setEditText(QStringLiteral("手机"));
        QTest::keyClick(box, Qt::Key_Return);
        probe.stop();
        // In order: search running, then save button, cancel button and title bar all disabled,
        // then the dialog still visible and the sender name still empty. An empty list would mean
        // that the probe never met its condition.
        QCOMPARE(during, (QStringList{"1", "0", "0", "0", "1", ""}));
        // The load reply held back meanwhile is applied once it is over; the
        // closes tried during the search had no effect.
        QCOMPARE(dlg.senderPanel(0)->nameEdit->text(), QStringLiteral("张三"));
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.saveButton()->isEnabled());
        QCOMPARE(fx->gateway().requestCount(kSave), 0);
    }

    // With switch 5 off: one tab, and only the plain keys are saved, even
    // when the stored template holds the other sets.
    void switch5OffKeepsMainlandOnly()
    {
        // Overrides the value from init() and has to come before the constructor, since the number
        // of tabs is checked right after construction.
        GlobalData::instance()->setFeature(5, false);
        storeOnGateway(storedTemplate());
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        QCOMPARE(dlg.tabWidget()->count(), 1);
        QCOMPARE(dlg.tabWidget()->tabText(0), QStringLiteral("内地互寄"));
        QVERIFY(waitForKind(dlg, 1));
        QCOMPARE(dlg.senderPanel(0)->nameEdit->text(), QStringLiteral("张三"));
        // The panel of the second tab can still be reached although its tab is not there. It stays
        // empty even though the stored template has a name for it.
        QCOMPARE(dlg.senderPanel(1)->nameEdit->text(), QString());
        QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
        QVERIFY(waitForKind(dlg, 2));
        const QJsonObject tpl = QJsonDocument::fromJson(fx->gateway().lastRequest(kSave).body)
                                    .object().value("template").toObject();
        QCOMPARE(tpl.size(), 57);
        // The local row holds the same reduced template as the request, so the other two sets are
        // dropped in both places.
        QCOMPARE(QJsonDocument::fromJson(storedRow(fx->database()).data).object(), tpl);
    }

    // The English-only tip follows clicks on the tab bar, not tabs chosen in
    // code; Escape closes nothing; the mainland receiver has no list.
    void tipKeysAndLayout()
    {
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        // Chosen in code and before the dialog is shown; the tip must stay hidden although the
        // third tab is the current one.
        dlg.tabWidget()->setCurrentIndex(2);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(!dlg.tipLabel()->isVisible());
        QTabBar *bar = dlg.tabWidget()->tabBar();
        // The click lands on the tab that is already current, so the index does not change and the
        // tip can depend only on the click itself.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QVERIFY(dlg.tipLabel()->isVisible());
        // The spacer gives up its room while the tip is shown and takes 300 by 30 again when it is
        // hidden. A change to one of the two sizes concerns both of these checks.
        QCOMPARE(dlg.spacer()->sizeHint(), QSize(0, 0));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QVERIFY(!dlg.tipLabel()->isVisible());
        QCOMPARE(dlg.spacer()->sizeHint(), QSize(300, 30));
        // QDialog would by default reject on Escape and press its default button on Return. The
        // dialog has to swallow both keys to remain visible here.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QTest::keyClick(&dlg, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.cancelButton()->pos(), QPoint(389, 694));
        QCOMPARE(dlg.saveButton()->pos(), QPoint(454, 694));
        QVERIFY(dlg.receiverPanel(0)->addButton->isHidden());
        QCOMPARE(dlg.receiverPanel(0)->tabWidget->count(), 1);
        QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void countryRules_data()
    {
        // s and r are the sender's and the receiver's country codes. In each row origin is the
        // name of the sender's country. signConfirm is read for tab 2 only, so its value in the
        // Hmt rows has no effect.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("r");
        QTest::addColumn<bool>("signConfirm");
        QTest::addColumn<bool>("signBack");
        QTest::addColumn<QString>("origin");
        QTest::newRow("intl CN-US") << 2 << "CN" << "US" << true << false << "中国";
        QTest::newRow("intl US-CN") << 2 << "US" << "CN" << false << false << "美国";
        QTest::newRow("intl CN-TW") << 2 << "CN" << "TW" << false << true << "中国";
        QTest::newRow("intl HK-HK") << 2 << "HK" << "HK" << false << true << "中国香港";
        QTest::newRow("hmt CN-HK") << 1 << "CN" << "HK" << false << true << "中国";
        QTest::newRow("hmt MO-MO") << 1 << "MO" << "MO" << false << true << "中国澳门";
        QTest::newRow("hmt HK-MO") << 1 << "HK" << "MO" << false << false << "中国香港";
    }

    // The dialog's subset of the country-pair rules: sign confirmation on
    // the international tab only, sign-back and the goods origin on both.
    void countryRules()
    {
        QFETCH(int, tab);
        QFETCH(QString, s);
        QFETCH(QString, r);
        QFETCH(bool, signConfirm);
        QFETCH(bool, signBack);
        QFETCH(QString, origin);
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        // static_cast does no check at run time, so this relies on the panel really being a
        // CustomsServicePanel. The rows use tabs 1 and 2 only; a row for tab 0 would need another
        // look here.
        auto *other = static_cast<CustomsServicePanel *>(dlg.otherPanel(tab));
        // Starts from enabled and checked, so a pair that forbids sign-back has to do both:
        // disable the box and take the tick away. Starting unticked would let a missing reset go
        // unnoticed.
        other->signBackBox->setEnabled(true);
        other->signBackBox->setChecked(true);
        auto pick = [](QWidget *panel, const QString &code) {
            const QList<QComboBox *> combos = panel->findChildren<QComboBox *>();
            for (QComboBox *c : combos) {
                const int i = c->findData(code);
                // Takes the first box that knows the code and has more than three entries, which
                // passes over shorter lists that happen to contain the same code. Returns false if
                // there is none, and the caller's QVERIFY stops the test.
                if (i >= 0 && c->count() > 3) {
                    c->setCurrentIndex(i);
                    return true;
                }
            }
            return false;
        };
        // A Taiwan receiver brings the customs notice of the receiver panel.
        if (r == QLatin1String("TW"))
            DialogAnswers::queueMessageBox(0);
        QVERIFY(pick(dlg.senderPanel(tab), s));
        QVERIFY(pick(dlg.receiverPanel(tab), r));
        // Confirms that both choices were kept before the rules are judged, so a panel that resets
        // its country fails here and not with a misleading rule error.
        QCOMPARE(dlg.senderPanel(tab)->currentCountry().second, s);
        QCOMPARE(dlg.receiverPanel(tab)->currentCountry().second, r);
        if (tab == 2)
            QCOMPARE(other->signConfirmBox->isEnabled(), signConfirm);
        QCOMPARE(other->signBackBox->isEnabled(), signBack);
        if (!signBack)
            QVERIFY(!other->signBackBox->isChecked());
        QCOMPARE(other->goodsOriginCombo->currentText(), origin);
    }

    void titleAndSizeCaptionWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("中文简体") << 0;
        QTest::newRow("中文繁体") << 1;
        QTest::newRow("English") << 2;
    }

    // In each language the title reads whole ("Default Settings"), and on
    // each tab the caption of the parcel size ends before the length box
    // (its last word is the length's: 长, "L").
    void titleAndSizeCaptionWhole()
    {
        QFETCH(int, language);
        // The font and the language both determine the text widths measured below, so they are set
        // up before the dialog is built. Being declared first, they are also destroyed after it.
        const ClientFontScope clientFont;
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *title = dlg.findChild<QLabel *>(QStringLiteral("titleLabel"));
        QVERIFY(title);
        // The expected text goes through the same translation as the dialog's, so this compares
        // the wording in any language; the width check that follows finds out whether it is cut
        // off.
        QCOMPARE(title->text(), QCoreApplication::translate("CDefaultSettingsWidget", "默认设置"));
        QVERIFY2(title->width() >= title->fontMetrics().horizontalAdvance(title->text()),
                 qPrintable(QStringLiteral("%1: %2").arg(title->text()).arg(title->width())));
        const QList<QLabel *> captions = dlg.findChildren<QLabel *>(QStringLiteral("sizeCaption"));
        const QList<QLineEdit *> lengths = dlg.findChildren<QLineEdit *>(QStringLiteral("lengthEdit"));
        QCOMPARE(captions.size(), 3);
        QCOMPARE(lengths.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QLabel *caption = captions.at(i);
            // The two lists come from separate searches and are paired by index. The same parent
            // proves that caption and box belong to one tab; otherwise the positions would not be
            // comparable.
            QCOMPARE(caption->parentWidget(), lengths.at(i)->parentWidget());
            const int needed = caption->fontMetrics().horizontalAdvance(caption->text());
            // right() of a QRect is x + width - 1, so the strict comparison allows the caption to
            // touch the box but not to overlap it: x 10 and width 50 give 59, and a box at 60
            // passes.
            QVERIFY2(caption->width() >= needed && caption->geometry().right() < lengths.at(i)->x(),
                     qPrintable(QStringLiteral("%1: %2 wide, needs %3, box at %4")
                                    .arg(caption->text()).arg(caption->width()).arg(needed)
                                    .arg(lengths.at(i)->x() - caption->x())));
            // The row still ends inside the panel.
            auto *volume = caption->parentWidget()->findChild<QLineEdit *>(QStringLiteral("volumeEdit"));
            // A wider caption could push the rest of the row along, so the last box must still lie
            // inside the panel and keep at least 60 pixels, not be squeezed to make room.
            QVERIFY(volume && volume->geometry().right() < caption->parentWidget()->width() && volume->width() >= 60);
        }
    }

    // Pictures of the three tabs for a look by eye (NQP_SCREENSHOT_DIR).
    void screenshots()
    {
        const ClientFontScope clientFont;
        storeOnGateway(storedTemplate());
        CDefaultSettingsWidget dlg(nullptr, fx->database());
        track(dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The pictures are to show filled panels, so they wait for the stored template to be
        // loaded.
        QVERIFY(waitForKind(dlg, 1));
        const char *names[] = {"defaultsettings_mainland", "defaultsettings_hmt",
                               "defaultsettings_overseas"};
        QTabBar *bar = dlg.tabWidget()->tabBar();
        for (int i = 0; i < 3; ++i) {
            // Clicks the tab instead of setting the index, so the English-only tip appears in the
            // picture as it would for a user. The names above are in tab order, and the index
            // check catches a click that landed elsewhere.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            QCOMPARE(dlg.tabWidget()->currentIndex(), i);
            QVERIFY(fx->screenshot(&dlg, names[i]));
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here
// after the class definition; without it the test would not link.
NQP_TEST_MAIN(DefaultSettingsDialogTest)
#include "tst_defaulttemplatedialog.moc"
