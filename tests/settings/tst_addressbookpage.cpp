// The sender and receiver books on a temporary encrypted user file against
// the sandbox gateway over HTTPS: entry dialogs, default sender, search and
// account selector, check marks, deletion and the identity check.
#include <QTimer>
#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>
#include <QToolTip>

#include "CatalogueScope.h"
#include "GatewayTestSupport.h"
#include "OtherProgramLock.h"
#include "TestSupport.h"
#include "../print/support/WriteLockHolder.h"
#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/SearchLine.h"
#include "common/widgets/TabAndPopup.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "settings/AccountInfoWidget.h"
#include "settings/SettingsWidget.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookView.h"
#include "settings/addressbook/AddressUserInfoDlg.h"
#include "support/AddressBookSeed.h"
#include "support/EntryDialog.h"
#include "support/SettingsFixture.h"

namespace {

// Drives the sender and receiver address books through their pages, entry dialogs and slots, then
// checks the outcome in the widgets, in the user_address rows of the user's database and in the
// requests the sandbox gateway recorded. The local book and the gateway's book are seeded
// separately, so a test can make the two disagree on purpose. Answers to message boxes are queued
// before the action that opens them, and replies that come over the network are awaited with the
// QTRY_ macros. The fixture holds the database and the gateway and is built anew around each test
// function and data row, while GlobalData is a shared instance that tests set up before they build
// a page.
const QString kStreet = QStringLiteral("广东省深圳市南山区科技园");

// Reads column 1 of the rows the model holds now, so the result is the current page in its
// displayed order, not the whole book. Tests use addressColumn() when they want to know what the
// database holds instead.
QStringList shownNames(AddressBookBase *page)
{
    QStringList names;
    AddressModel *model = page->view->addressModel();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 1).data().toString();
    return names;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for its
// namesake. The two members above them are private but not slots, so they are not taken for tests.
class TestAddressBookPage : public QObject
{
    Q_OBJECT

private:
    // Owns the database and the gateway that the pages and dialogs work on. Those are locals of
    // the test functions, so they are destroyed before cleanup() resets this, also when a failed
    // check returns early.
    std::unique_ptr<SettingsFixture> fx;
    DatabaseOperator *db() { return fx->database(); }

    // Builds a page as its host would, with setupUi() after the constructor. The book is loaded by
    // the time this returns, so a test that reads the list straight away has to seed its rows
    // before calling it; tests that seed later look at the database instead.
    template <typename Page>
    std::unique_ptr<Page> makePage()
    {
        auto page = std::make_unique<Page>(db());
        page->setupUi();
        page->resize(1200, 700);
        return page;
    }

private slots:
    // Runs before each data row as well as before each plain test, so no row sees entries or
    // requests left by the one before. Tests of the sub-account log in again as "subok" on top of
    // this session.
    void init() { startAsDemo(fx); }
    void cleanup() { fx.reset(); }

    // Fixes the edge values of a book without rows: the pager still reports one page, not zero,
    // and the selected figure is blank while the total reads 0. Building the page is also what
    // registers it in GlobalData.
    void emptyBook()
    {
        auto page = makePage<AddressBookSender>();
        QCOMPARE(page->view->addressModel()->rowCount(), 0);
        QCOMPARE(page->pager->totalPages(), 1u);
        QCOMPARE(page->statusLine->countLabel()->text(), QStringLiteral("共有:0  已选: "));
        QCOMPARE(GlobalData::instance()->senderBookPage, page.get());
    }

    // The typed dialog's checks, then the gateway's answer writes the row.
    void addThroughDialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("street");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("stored");      // street of the new row, "" when none
        QTest::addColumn<QString>("placeholder"); // of the field refused
        // The limit is exclusive: these 8 characters are refused, while the 9 characters of
        // 广东省深圳市南山区 in the next row pass.
        QTest::newRow("8 characters refused") << "张三"
                                              << "12345678" << false << ""
                                              << "地址长度必须大于8个字符。";
        QTest::newRow("9 characters pass") << "张三"
                                           << "广东省深圳市南山区" << true << "广东省深圳市南山区"
                                           << "";
        // The longer prefix has to be matched before the shorter one. If 中国 were taken off first,
        // 大陆广东省深圳市南山区 would be sent and stored.
        QTest::newRow("中国大陆 prefix")
            << "张三"
            << "中国大陆广东省深圳市南山区" << true << "广东省深圳市南山区"
            << "";
        QTest::newRow("中国 prefix") << "张三"
                                     << "中国广东省深圳市南山区" << true << "广东省深圳市南山区"
                                     << "";
        // The typed text has 10 characters and passes, although the 6 that remain without the
        // prefix would fail the limit. Checking the length after stripping would turn this row
        // into a refusal.
        QTest::newRow("length before the prefix goes")
            << "张三"
            << "中国大陆北京市海淀区" << true << "北京市海淀区"
            << "";
        // kStreet has 12 characters, well over the limit, so the name is the field that decides
        // the outcome here and in the two rows below.
        QTest::newRow("digits-only name") << "12345" << kStreet << false << ""
                                          << "不能全为数字！";
        // Three spaces count as an empty name, so the check must not rely on the raw text having a
        // length.
        QTest::newRow("blank name") << "   " << kStreet << false << ""
                                    << "不能为空!";
        QTest::newRow("name with @ accepted") << "张@三" << kStreet << true << kStreet << "";
    }
    // Takes one of two paths. A refused entry is settled inside slotOK(), so its effects are
    // checked at once; an accepted one goes to the gateway, and the row is checked after the reply
    // has closed the dialog.
    void addThroughDialog()
    {
        QFETCH(QString, name);
        QFETCH(QString, street);
        QFETCH(bool, sent);
        QFETCH(QString, stored);
        QFETCH(QString, placeholder);
        GlobalData::instance()->accountType = 1;
        auto page = makePage<AddressBookSender>();
        auto dialog = openEntryDialog(db(), page.get());
        QVERIFY(static_cast<AddressSenderInfoDlg *>(dialog.get())->defaultYes->isChecked());
        dialog->nameEdit->setText(name);
        dialog->phoneEdit->setText("13812345678");
        dialog->addressEdit->setText(street);
        dialog->slotOK();
        if (!sent) {
            QVERIFY(!dialog->isBusy());
            // The reason is shown as the placeholder of the refused field. Both placeholders are
            // joined because the data row does not say which of the two fields it expects.
            const QString shown =
                dialog->addressEdit->placeholderText() + "|" + dialog->nameEdit->placeholderText();
            QVERIFY2(shown.contains(placeholder), qPrintable(shown));
            // A refusal by the dialog has to come before both the request and the local write, so
            // neither the gateway nor user_address may show a trace of the entry.
            QCOMPARE(fx->gateway().requestCount("/kx_nqp_sysbar/tiUserAddress/f22"), 0);
            QCOMPARE(
                db()->query("select count(*) from user_address", false).first().first().toInt(), 0);
            return;
        }
        QVERIFY(dialog->isBusy());
        // The reply is read as the answer to the add, whatever request the
        // page tagged since.
        page->requestType = 14;
        QTRY_COMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isBusy());
        const SandboxRequest request =
            fx->gateway().lastRequest("/kx_nqp_sysbar/tiUserAddress/f22");
        QVERIFY(request.tls);
        QCOMPARE(request.header("token"), g_sessionToken.toUtf8());
        // An add sends an array even for a single entry, whereas the edit route in editEntries()
        // takes a plain object.
        const QJsonArray body = QJsonDocument::fromJson(request.body).array();
        QCOMPARE(body.size(), 1);
        QCOMPARE(body.first().toObject().value("address").toString(), stored);
        // Compared as a QJsonValue so that the type counts too: a 1 or the string "true" would
        // fail, although the database column holds "1" for the same fact.
        QCOMPARE(body.first().toObject().value("isDefault"), QJsonValue(true));
        QCOMPARE(addressColumn(db(), "street_info"), QStringList{stored});
        QCOMPARE(addressColumn(db(), "operate_type"), QStringList{"0"});
        // The id in user_id arrives with the gateway's answer. It is still empty after an
        // unanswered add, as networkFailureShowsMessage() shows, so this proves that the reply was
        // written back to the row.
        QVERIFY(addressColumn(db(), "user_id").first().startsWith("AB"));
        QCOMPARE(addressColumn(db(), "is_default"), QStringList{"1"});
        QCOMPARE(shownNames(page.get()), QStringList{name});
    }

    // Separates the two places a duplicate can be found. The first entry exists in the local book
    // and is stopped without a request; the last one exists in the gateway's book alone, so it
    // passes the local check and is refused by the reply.
    void duplicatesAndRefusal()
    {
        auto page = makePage<AddressBookSender>();
        QVERIFY(
            seedAddresses(db(), {SeedAddress{"张三", "13812345678", kStreet, "S1", 0, 0, true}}));
        // The same entry again is a duplicate: nothing is sent.
        auto dialog = openEntryDialog(db(), page.get());
        dialog->nameEdit->setText("张三");
        dialog->phoneEdit->setText("13812345678");
        dialog->addressEdit->setText(kStreet);
        dialog->slotOK();
        QCOMPARE(dialog->lastToolTip, QStringLiteral("存在相同的信息！"));
        QVERIFY(!dialog->isBusy());
        // Editing that same entry is not a duplicate of itself.
        std::unique_ptr<sAddressInfo> own =
            db()->loadAddress(addressColumn(db(), "seq_id").first().toInt());
        QVERIFY(own);
        // The entry is passed in, which makes this an edit. The duplicate check must then leave
        // out the row being edited, or an entry could not be saved with its name, phone and
        // address unchanged.
        auto edit = openEntryDialog(db(), page.get(), own.get());
        QCOMPARE(edit->checkDuplicate(edit->nameEdit, edit->phoneEdit, edit->addressEdit), 4);
        // The gateway refuses an entry it knows: its reason shows, the dialog stays.
        seedGatewayBook(fx->gateway(), "demo", 0,
                        {SeedAddress{"李四", "13900000000", kStreet, "S2"}});
        auto refused = openEntryDialog(db(), page.get());
        refused->nameEdit->setText("李四");
        refused->phoneEdit->setText("13900000000");
        refused->addressEdit->setText(kStreet);
        // Queued before slotOK() because the box opens while the event loop handles the reply, and
        // by then the test is inside QTRY_COMPARE and cannot answer it.
        DialogAnswers::queueMessageBox(0);
        refused->slotOK();
        QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("地址已存在"));
        // Rejected is also the result a QDialog starts with, so this says that the dialog has not
        // been accepted. Together with isBusy() being false it means the clerk can correct the
        // entry and try again.
        QCOMPARE(refused->result(), int(QDialog::Rejected));
        QVERIFY(!refused->isBusy());
        // Nothing of the refused entry stays: neither a row, nor a note, nor
        // its default mark (new senders are the default).
        QCOMPARE(addressColumn(db(), "addresser_name"), QStringList{"张三"});
        QCOMPARE(addressColumn(db(), "is_default"), QStringList{"1"});
        QCOMPARE(
            db()->query("select count(*) from user_address_sent", false).first().first().toInt(),
            0);
        QCOMPARE(refused->mode, 0);
    }

    // A synced entry goes to the edit path; a never-uploaded one is added and
    // keeps its own row; no other row is touched.
    void editEntries()
    {
        auto page = makePage<AddressBookReceiver>();
        // 甲 and 丙 carry server ids, while 乙 has none and operate type 1, the mark of an entry
        // still to be uploaded. 丙 is edited nowhere in this test and serves as the control row
        // that must stay as it is.
        const QList<SeedAddress> rows{SeedAddress{"甲", "13811111111", kStreet, "R1", 1},
                                      SeedAddress{"乙", "13822222222", kStreet, QString(), 1, 1},
                                      SeedAddress{"丙", "13833333333", kStreet, "R3", 1}};
        QVERIFY(seedAddresses(db(), rows));
        // 乙 is left out on purpose: the gateway must not know an entry that has not been uploaded.
        seedGatewayBook(fx->gateway(), "demo", 1, {rows.at(0), rows.at(2)});
        const QStringList seqs = addressColumn(db(), "seq_id");

        std::unique_ptr<sAddressInfo> synced = db()->loadAddress(seqs.at(0).toInt());
        auto dialog = openEntryDialog(db(), page.get(), synced.get());
        dialog->remarkEdit->setText("改过");
        static_cast<AddressReceiverInfoDlg *>(dialog.get())->idNumberEdit->setText("E123");
        static_cast<AddressReceiverInfoDlg *>(dialog.get())->idTypeCombo->setCurrentIndex(1);
        dialog->slotOK();
        QTRY_COMPARE(dialog->result(), int(QDialog::Accepted));
        const QJsonObject sent =
            QJsonDocument::fromJson(
                fx->gateway().lastRequest("/kx_nqp_sysbar/tiUserAddress/f50").body)
                .object();
        QCOMPARE(sent.value("seqId").toString(), QString("R1"));
        // Receivers have no default entry, so the key must be absent, not merely false.
        QVERIFY(!sent.contains("isDefault"));
        QCOMPARE(sent.value("certType").toString(), QString("PASSPORT"));
        QCOMPARE(addressColumn(db(), "remark", "seq_id = " + seqs.at(0)), QStringList{"改过"});
        QCOMPARE(addressColumn(db(), "id_number", "seq_id = " + seqs.at(0)), QStringList{"E123"});

        std::unique_ptr<sAddressInfo> local = db()->loadAddress(seqs.at(1).toInt());
        // Made into an entry the gateway holds already: refused, and the row
        // is as it was.
        seedGatewayBook(fx->gateway(), "demo", 1,
                        {SeedAddress{"丁", "13844444444", kStreet, "R4", 1}});
        auto refused = openEntryDialog(db(), page.get(), local.get());
        refused->nameEdit->setText("丁");
        refused->phoneEdit->setText("13844444444");
        refused->remarkEdit->setText("不行");
        DialogAnswers::queueMessageBox(0);
        refused->slotOK();
        QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("地址已存在"));
        QCOMPARE(addressColumn(db(), "addresser_name"), (QStringList{"甲", "乙", "丙"}));
        QCOMPARE(addressColumn(db(), "remark", "seq_id = " + seqs.at(1)), QStringList{""});
        QCOMPARE(addressColumn(db(), "operate_type", "seq_id = " + seqs.at(1)), QStringList{"1"});
        // After a refusal the row is back to "not sent" and still has operate type 1, so a later
        // attempt is free to upload it. A request that got no answer ends in UploadUnanswered
        // instead.
        QCOMPARE(db()->uploadSentState(seqs.at(1).toInt()), int(DatabaseOperator::UploadNotSent));
        refused.reset();

        // Opened from the same object as the refused dialog. Had that one written its texts into
        // the object, this dialog would start as 丁 and the gateway would refuse it again, so the
        // refused edit must leave its source untouched.
        auto second = openEntryDialog(db(), page.get(), local.get());
        second->remarkEdit->setText("新备注");
        second->slotOK();
        QTRY_COMPARE(second->result(), int(QDialog::Accepted));
        // Two requests on the add route: the refused attempt and this one. An entry without a
        // server id goes there even when it is opened for editing.
        QCOMPARE(fx->gateway().requestCount("/kx_nqp_sysbar/tiUserAddress/f43"), 2);
        QCOMPARE(db()->uploadSentState(seqs.at(1).toInt()), int(DatabaseOperator::UploadNotSent));
        // Equal lists, not just equal lengths: the upload must fill in the existing row under its
        // old seq_id. Removing and inserting it again would give 乙 another key.
        QCOMPARE(addressColumn(db(), "seq_id"), seqs); // no row added, none lost
        QCOMPARE(addressColumn(db(), "remark", "seq_id = " + seqs.at(1)), QStringList{"新备注"});
        QVERIFY(addressColumn(db(), "user_id", "seq_id = " + seqs.at(1)).first().startsWith("AB"));
        QCOMPARE(addressColumn(db(), "addresser_name"), (QStringList{"甲", "乙", "丙"}));
        QCOMPARE(addressColumn(db(), "remark", "seq_id = " + seqs.at(2)), QStringList{""});
    }

    // An edit the gateway took whose row another program's hold on the user's
    // file refuses: the clerk reads that the gateway has it and this computer
    // not, and why, in the clerk's language; the dialog closes, so nothing is
    // sent again.
    void editTakenButRefusedByAHeldFile_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("told");
        QTest::newRow("简体") << 0
                            << QStringLiteral("已保存到服务器，写入本地失败。\n"
                                              "数据文件正在被占用，请稍后重试。");
        QTest::newRow("English") << 2
                                 << QStringLiteral("Saved on the server, but it could not be "
                                                   "saved on this computer.\nThe data file is in "
                                                   "use. Try again in a moment.");
    }
    void editTakenButRefusedByAHeldFile()
    {
        QFETCH(int, language);
        QFETCH(QString, told);
        // Declared before the page and the dialog, so it is destroyed after them and the language
        // holds for as long as either exists.
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        auto page = makePage<AddressBookReceiver>();
        const QList<SeedAddress> rows{SeedAddress{"甲", "13811111111", kStreet, "R1", 1}};
        QVERIFY(seedAddresses(db(), rows));
        seedGatewayBook(fx->gateway(), "demo", 1, rows);
        const QStringList seqs = addressColumn(db(), "seq_id");
        std::unique_ptr<sAddressInfo> synced = db()->loadAddress(seqs.at(0).toInt());
        auto dialog = openEntryDialog(db(), page.get(), synced.get());
        dialog->remarkEdit->setText("改过");
        {
            // Taken after the entry was loaded and the dialog opened, since both need the file.
            // The book is encrypted, so the other holder needs the key as well as the path.
            OtherProgramLock other;
            QVERIFY2(other.hold(db()->userDatabase().databaseName(), db()->databaseKey()),
                     qPrintable(other.why()));
            DialogAnswers::queueMessageBox(0);
            dialog->slotOK();
            // The box can come only after the reply, because the text says the server has saved
            // the edit. The lock must therefore stay in place until the box has been shown, and is
            // released after that.
            QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
            QVERIFY(other.release());
        }
        QCOMPARE(DialogAnswers::shownBoxes().first().text, told);
        // Accepted although the local write failed: the gateway has the edit, and an open dialog
        // would invite a second request. The checks below confirm one request and a remark that is
        // still empty in the file.
        QTRY_COMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(fx->gateway().requestCount("/kx_nqp_sysbar/tiUserAddress/f50"), 1);
        QCOMPARE(addressColumn(db(), "remark", "seq_id = " + seqs.at(0)), QStringList{""});
    }

    // An add the gateway refuses while another program holds the user's file:
    // the entry cannot be taken back out of the book, and the clerk reads that
    // after the gateway's reason, and why.
    void refusedAddKeptByAHeldFileTold()
    {
        auto page = makePage<AddressBookReceiver>();
        seedGatewayBook(fx->gateway(), "demo", 1,
                        {SeedAddress{"李四", "13900000000", kStreet, "R2", 1}});
        const QString path = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
        OtherProgramLock other;
        bool held = false;
        // Taken once the gateway has refused the add, before its answer goes.
        QVERIFY(fx->gateway().wrapRoute("POST", path, [&](SandboxGateway::Handler inner) {
            // inner is copied because it is a parameter of the outer lambda and is gone by the
            // time a request arrives. The lock and the flag are taken by reference so that the
            // test can read them afterwards.
            return [&, inner](const SandboxRequest &request, SandboxGateway &gateway) {
                // The order matters. The dialog writes its entry to the file before it sends, so a
                // lock taken earlier would stop the add itself; taken here, it hits only the
                // removal that follows the refusal.
                const SandboxResponse response = inner(request, gateway);
                held = other.hold(db()->userDatabase().databaseName(), db()->databaseKey());
                return response;
            };
        }));
        auto refused = openEntryDialog(db(), page.get());
        refused->nameEdit->setText("李四");
        refused->phoneEdit->setText("13900000000");
        refused->addressEdit->setText(kStreet);
        DialogAnswers::queueMessageBox(0);
        refused->slotOK();
        QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
        QVERIFY2(held, qPrintable(other.why()));
        QVERIFY(other.release());
        // Three parts in a fixed order: the gateway's reason, the notice that the local change
        // failed, and why the file could not be written. Swapping them would put the consequence
        // before its cause.
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("地址已存在\n本地数据库更新失败!\n") + DatabaseOperator::busyText());
        QCOMPARE(refused->result(), int(QDialog::Rejected));
    }

    void pastedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("full-width commas")
            << "张三，13812345678，广东省深圳市南山区科技园"
            << QStringList{"张三", "13812345678", "广东省深圳市南山区科技园"};
        // The parts are told apart by their content, not their position: here the address comes
        // first and the name last, the reverse of the row above.
        QTest::newRow("spaces, address first")
            << "广东省深圳市南山区科技园 13812345678 李四"
            << QStringList{"李四", "13812345678", "广东省深圳市南山区科技园"};
        // Without a recognisable address nothing is filled in, not even the phone number, which is
        // the same valid one as in the first row.
        QTest::newRow("no address") << "张三，13812345678，随便写写" << QStringList{"", "", ""};
    }
    void pastedText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        // The real address parser over the shipped city data.
        fx->appDir().write(
            "citybasedata_v3.config",
            readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/citybasedata_v3.config")));
        auto page = makePage<AddressBookSender>();
        auto dialog = openEntryDialog(db(), page.get());
        dialog->recognitionLine->searchEdit()->setText(text);
        // Set by hand because slotRecognition() is called directly, without the search line
        // starting it. The slot has to clear the flag in the failing row too, which the last check
        // confirms.
        dialog->recognitionLine->searchRunning = true;
        dialog->slotRecognition();
        QCOMPARE((QStringList{dialog->nameEdit->text(), dialog->phoneEdit->text(),
                              dialog->addressEdit->text()}),
                 fields);
        QVERIFY(!dialog->recognitionLine->searchRunning);
    }

    void countryRelabelsPostCode()
    {
        // Set before the dialog is opened, because the dialog fills its country list from here.
        // The label is then checked in both directions, so a change that switched to 统编号 and did
        // not switch back would fail.
        GlobalData::instance()->countries = {{"台湾", "TW"}, {"中国", "CN"}};
        auto page = makePage<AddressBookSender>();
        auto dialog = openEntryDialog(db(), page.get());
        dialog->countryCombo->setCurrentText("台湾");
        QCOMPARE(dialog->postCodeLabel->text(), QStringLiteral("统编号"));
        dialog->countryCombo->setCurrentText("中国");
        QCOMPARE(dialog->postCodeLabel->text(), QStringLiteral("邮政编码"));
    }

    // In English the items read "name(code)"; the book keeps and sends the
    // name alone, and an entry with a stored name finds its item again.
    void englishCountryKeepsName()
    {
        GlobalData::instance()->countries = {{"中国内地", "CN"}, {"台湾", "TW"}, {"日本", "JP"}};
        GlobalData::instance()->language = GlobalData::Language_English;
        auto page = makePage<AddressBookReceiver>();
        auto dialog = openEntryDialog(db(), page.get());
        // Found by its code, which is the item's data, because the visible text now has the code
        // appended and no longer equals the plain name.
        const int tw = dialog->countryCombo->findData("TW");
        QCOMPARE(dialog->countryCombo->itemText(tw), QStringLiteral("台湾(TW)"));
        dialog->countryCombo->setCurrentIndex(tw);
        QCOMPARE(dialog->postCodeLabel->text(), QStringLiteral("统编号"));
        dialog->nameEdit->setText("林小姐");
        dialog->phoneEdit->setText("0912345678");
        dialog->addressEdit->setText("台北市信义区松仁路100号, 5楼");
        dialog->slotOK();
        QTRY_COMPARE(dialog->result(), int(QDialog::Accepted));
        const QJsonArray body = QJsonDocument::fromJson(
                                    fx->gateway().lastRequest("/kx_nqp_sysbar/tiUserAddress/f43").body)
                                    .array();
        QCOMPARE(body.size(), 1);
        // Both this value and the database column must hold 台湾. The item's text 台湾(TW) in either
        // place would tie stored entries to the language in use when they were saved.
        QCOMPARE(body.first().toObject().value("countryName").toString(), QStringLiteral("台湾"));
        QCOMPARE(addressColumn(db(), "country_name"), QStringList{"台湾"});

        const QStringList seqs = addressColumn(db(), "seq_id");
        std::unique_ptr<sAddressInfo> stored = db()->loadAddress(seqs.first().toInt());
        auto edit = openEntryDialog(db(), page.get(), stored.get());
        QCOMPARE(edit->countryCombo->currentData().toString(), QStringLiteral("TW"));
        // GlobalData is one instance shared by the tests, and this one changed the language
        // directly, so it puts it back.
        GlobalData::instance()->language = GlobalData::Language_SimplifiedChinese;
    }

    // A synced sender becomes the default only once the gateway took the edit.
    void defaultSender()
    {
        // Covers the three cases used below: 甲 holds the default at the start, 乙 is synced and
        // needs the gateway's consent, and 丙 has no server id, so there is nothing to ask for.
        const QList<SeedAddress> rows{SeedAddress{"甲", "13811111111", kStreet, "S1", 0, 0, true},
                                      SeedAddress{"乙", "13822222222", kStreet, "S2"},
                                      SeedAddress{"丙", "13833333333", kStreet, QString(), 0, 1}};
        QVERIFY(seedAddresses(db(), rows));
        seedGatewayBook(fx->gateway(), "demo", 0, {rows.at(0), rows.at(1)});
        auto page = makePage<AddressBookSender>();
        QVERIFY(page->statusLine->isDefault());
        // The 300 ms delay leaves time to look at the database while the request is still open. It
        // applies to one request, so the later ones are not slowed.
        fx->gateway().setFault("/kx_nqp_sysbar/tiUserAddress/f30",
                               SandboxFault::delay(300).times(1));
        // Emitted from the view instead of calling the page, so the connection between the two is
        // tested as well. The entry marked as a result is 乙.
        emit page->view->click_bt_index(1, 1, 12);
        QCOMPARE(addressColumn(db(), "is_default"),
                 (QStringList{"1", "0", "0"})); // not before the reply
        QTRY_COMPARE(addressColumn(db(), "is_default"), (QStringList{"0", "1", "0"}));
        QCOMPARE(page->defaultRowId, -1);
        QVERIFY(QJsonDocument::fromJson(
                    fx->gateway().lastRequest("/kx_nqp_sysbar/tiUserAddress/f30").body)
                    .object()
                    .value("isDefault")
                    .toBool());
        // A refused edit leaves the mark where it was.
        fx->gateway().setFault("/kx_nqp_sysbar/tiUserAddress/f30",
                               SandboxFault::failure("A1", "不行").times(1));
        DialogAnswers::queueMessageBox(0);
        page->setDefaultAddress(0);
        QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(addressColumn(db(), "is_default"), (QStringList{"0", "1", "0"}));
        // An entry without a server id is marked at once.
        page->setDefaultAddress(2);
        QCOMPARE(addressColumn(db(), "is_default"), (QStringList{"0", "0", "1"}));
        // Two requests for three changes: the one that was taken and the one that was refused.
        // Marking 丙 sent nothing.
        QCOMPARE(fx->gateway().requestCount("/kx_nqp_sysbar/tiUserAddress/f30"), 2);
    }

    // Being able to see an entry does not make it one's own. The row belongs to u0009 and is
    // listed for the sub-account under these permissions, but making it the default is refused
    // before a request goes out.
    void defaultNeedsOwnership()
    {
        QVERIFY(fx->login("subok", "subok123"));
        GlobalData::instance()->setDataPermissions("000000000110");
        QVERIFY(seedAddresses(db(), {SeedAddress{"别人的", "13811111111", kStreet, "S1", 0, 0,
                                                 false, false, "u0009"}}));
        auto page = makePage<AddressBookSender>();
        DialogAnswers::queueMessageBox(1);
        page->setDefaultAddress(0);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("不能编辑不属于自己的数据！"));
        QCOMPARE(addressColumn(db(), "is_default"), QStringList{"0"});
        QCOMPARE(fx->gateway().requestCount("/kx_nqp_sysbar/tiUserAddress/f30"), 0);
    }

    // Each selector item shows the rows of its account; an emptied keyword
    // keeps the account.
    void searchBySelector_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QList<QStringList>>("shown"); // per item
        // One list per selector item, in the same order as the items. A department item matches on
        // the department, so it includes dept1, which has no user; an account item matches on the
        // user and leaves dept1 out. The receiver entry appears in none of them, since this is the
        // sender book.
        const QList<QStringList> mainShown{{"own", "wang", "li", "dept1", "wang2"},
                                           {"own"},
                                           {"wang", "dept1", "wang2"},
                                           {"wang", "wang2"},
                                           {"li"},
                                           {"li"}};
        QTest::newRow("main account")
            << "demo"
            << "000000000000"
            << QStringList{"全部", "本账号", "销售部", "销售部:小王", "仓库", "仓库:老李"}
            << mainShown;
        QTest::newRow("restricted sub-account")
            << "subok"
            << "000000000100" << QStringList{"本账号", "销售部", "销售部:小王"}
            << QList<QStringList>{{"wang", "wang2"}, {"wang", "dept1", "wang2"}, {"wang", "wang2"}};
    }
    void searchBySelector()
    {
        QFETCH(QString, user);
        QFETCH(QString, permissions);
        QFETCH(QStringList, items);
        QFETCH(QList<QStringList>, shown);
        QVERIFY(fx->login(user, user == "demo" ? "demo123" : "subok123"));
        GlobalData *data = GlobalData::instance();
        // Must precede makePage(): whether the page has an account selector at all depends on the
        // permissions, as noSelectorWithoutPermission() shows.
        data->setDataPermissions(permissions);
        data->setDepartments({DepartmentRecord{"D001", "销售部", {{"u0003", "小王"}}},
                              DepartmentRecord{"D002", "仓库", {{"u0009", "老李"}}}});
        QVERIFY(seedAddresses(
            db(), {SeedAddress{"own"},
                   SeedAddress{"wang", "1", kStreet, "", 0, 0, false, false, "u0003", "D001"},
                   SeedAddress{"li", "2", kStreet, "", 0, 0, false, false, "u0009", "D002"},
                   SeedAddress{"dept1", "3", kStreet, "", 0, 0, false, false, "", "D001"},
                   SeedAddress{"wang2", "4", kStreet, "", 0, 0, false, false, "u0003", "D001"},
                   SeedAddress{"receiver", "5", kStreet, "", 1}}));
        auto page = makePage<AddressBookSender>();
        QVERIFY(page->accountCombo);
        page->initAccountComboBox("D001");
        QStringList texts;
        for (int i = 0; i < page->accountCombo->count(); ++i)
            texts << page->accountCombo->itemText(i);
        QCOMPARE(texts, items);
        QVERIFY(page->accountCombo->isVisibleTo(page.get()));
        if (user == "subok") // restricted: the own department is chosen at once
            QCOMPARE(shownNames(page.get()), shown.at(1));
        for (int i = 0; i < items.size(); ++i) {
            // Put in so that there is something to clear. No entry contains it, so a keyword that
            // survived the change of item would also leave the list empty.
            page->searchLine->searchEdit()->setText("zzz");
            page->accountCombo->setCurrentIndex(i);
            // A combo box does not signal a change when its current index is set again, so for a
            // selector already at item 0 nothing would run. Calling the slot directly covers that;
            // if the index did change, the slot merely runs twice with the same outcome.
            if (i == 0 && page->accountCombo->currentIndex() == 0)
                page->slot_subComboBox(0);
            QVERIFY(page->searchLine->text().isEmpty()); // the item clears the keyword
            QCOMPARE(shownNames(page.get()), shown.at(i));
        }
        // A keyword narrows within the account; emptying it keeps the account.
        page->accountCombo->setCurrentIndex(items.size() - 1);
        page->searchFieldCombo->setCurrentIndex(1);
        page->searchLine->searchEdit()->setText("2");
        page->slotSearchUserInfo();
        const QStringList narrowed = shownNames(page.get());
        // The last item is 仓库:老李 for the main account and 销售部:小王 for the sub-account, so the rows
        // differ. In each, at most one entry has a 2 in its name or phone: li by its phone, wang2
        // by its name.
        QVERIFY(narrowed.size() <= 1);
        // Clearing the field is enough to reload the list; no search is started here. The result
        // must be the rows of the selected account, not the whole book.
        page->searchLine->searchEdit()->clear();
        QCOMPARE(shownNames(page.get()), shown.last());
        // A keyword with a quote and a wildcard is matched literally.
        page->searchLine->searchEdit()->setText("o'%");
        page->slotSearchUserInfo();
        QCOMPARE(shownNames(page.get()), QStringList{});
    }

    // A department whose name holds ":" (a sub-account reads
    // "department:name") shows its entries, in every language, on the open
    // selector and on a restricted one: the item's kind decides, never its
    // text.
    void departmentNamedWithAColon_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("permissions");
        const QString open = QStringLiteral("000000000000");
        const QString restricted = QStringLiteral("000000000100");
        const int languages[] = {GlobalData::Language_SimplifiedChinese,
                                 GlobalData::Language_TraditionalChinese,
                                 GlobalData::Language_English};
        const char *const names[] = {"中文简体", "中文繁体", "English"};
        for (int i = 0; i < 3; ++i) {
            QTest::addRow("%s, main account", names[i]) << languages[i] << "demo" << open;
            QTest::addRow("%s, restricted sub-account", names[i])
                << languages[i] << "subok" << restricted;
        }
    }
    void departmentNamedWithAColon()
    {
        QFETCH(int, language);
        QFETCH(QString, user);
        QFETCH(QString, permissions);
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        QVERIFY(fx->login(user, user == "demo" ? "demo123" : "subok123"));
        GlobalData *data = GlobalData::instance();
        data->setDataPermissions(permissions);
        // 华东:二部 could be misread as a person 二部 in a department 华东 by code that splits an item's
        // text at the colon. The other department has no colon and is there for comparison.
        data->setDepartments({DepartmentRecord{"D001", "华南业务部", {{"u0007", "小王"}}},
                              DepartmentRecord{"D002", "华东:二部", {{"u0009", "老李"}}}});
        // dept2 belongs to the department but to no user, so it tells the two selector items
        // apart: it must show under 华东:二部 and be missing under 华东:二部:老李.
        QVERIFY(seedAddresses(
            db(), {SeedAddress{"own"},
                   SeedAddress{"wang", "1", kStreet, "", 0, 0, false, false, "u0007", "D001"},
                   SeedAddress{"li", "2", kStreet, "", 0, 0, false, false, "u0009", "D002"},
                   SeedAddress{"dept2", "3", kStreet, "", 0, 0, false, false, "", "D002"}}));
        auto page = makePage<AddressBookSender>();
        QVERIFY(page->accountCombo);
        page->initAccountComboBox("D002");
        // findText() matches the complete text by default, so the department is not confused with
        // its sub-account, whose text begins the same way.
        const int department = page->accountCombo->findText(QStringLiteral("华东:二部"));
        const int sub = page->accountCombo->findText(QStringLiteral("华东:二部:老李"));
        QVERIFY(department > 0 && sub > department);
        if (user == "subok") // restricted: its own department is chosen at once
            QCOMPARE(page->accountCombo->currentIndex(), department);
        // For the sub-account this index is already current, so the first check covers the list
        // loaded when the selector was filled. Going to the person and back then shows that the
        // user filter is dropped again.
        page->accountCombo->setCurrentIndex(department);
        QCOMPARE(shownNames(page.get()), (QStringList{"li", "dept2"}));
        page->accountCombo->setCurrentIndex(sub);
        QCOMPARE(shownNames(page.get()), QStringList{"li"});
        page->accountCombo->setCurrentIndex(department);
        QCOMPARE(shownNames(page.get()), (QStringList{"li", "dept2"}));
        data->setDepartments({});
    }

    void noSelectorWithoutPermission()
    {
        QVERIFY(fx->login("subok", "subok123"));
        GlobalData::instance()->setDataPermissions("000000000000");
        auto page = makePage<AddressBookReceiver>();
        // Without the permission the pointer stays null. The call after it must therefore cope
        // with a missing selector, because a caller may hand out departments without knowing
        // whether the page has one.
        QVERIFY(!page->accountCombo);
        page->initAccountComboBox("D001");
    }

    void checkAllWithinSearch()
    {
        QList<SeedAddress> rows = numberedAddresses("n", 30, true);
        rows[3].name = "match3";
        rows[17].name = "match17";
        // Its name contains the keyword, but entries with operate type 3 are kept out of the list.
        // It must therefore be missing from the search result, from the totals of 2 and 30, and
        // from the rows that get ticked.
        rows << SeedAddress{"hidden-match", "9", kStreet, "", 0, 3};
        QVERIFY(seedAddresses(db(), rows));
        auto page = makePage<AddressBookSender>();
        QCOMPARE(page->pager->totalPages(), 2u);
        page->searchLine->searchEdit()->setText("match");
        page->slotSearchUserInfo();
        QCOMPARE(shownNames(page.get()), (QStringList{"match3", "match17"}));
        // The header's box acts on the search result, not on the whole book: 2 of the 30 entries
        // are ticked. They remain ticked once the keyword is gone, when the total goes back to 30.
        page->slot_allCheckClicked(true);
        QCOMPARE(page->statusLine->total(), 2);
        QCOMPARE(page->statusLine->selected(), 2);
        QCOMPARE(page->checkedIds().size(), 2);
        QCOMPARE(addressColumn(db(), "addresser_name", "is_select = 1"),
                 (QStringList{"match3", "match17"}));
        page->searchLine->searchEdit()->clear();
        QCOMPARE(page->statusLine->total(), 30);
        QCOMPARE(page->statusLine->selected(), 2);
        // One check click toggles its row; checked rows first puts them on page 1.
        page->slotJump2Page(1);
        // Pages count from 0 and hold 20 rows, so the first row of page 1 is n20. It joins the two
        // ticked before, which gives 3.
        page->slot_checkClicked(page->view->addressModel()->index(0, 0));
        QCOMPARE(page->statusLine->selected(), 3);
        page->slotSort2checked();
        QCOMPARE(shownNames(page.get()).mid(0, 3), (QStringList{"match3", "match17", "n20"}));
        QCOMPARE(page->currentPage, 1);
        // A header sort keeps the page and orders by a column of the list.
        page->slot_sortClicked("addresser_name", Qt::DescendingOrder);
        QCOMPARE(page->currentPage, 1);
        // Names sort as text, with match3 and match17 last because they replaced n3 and n17. The
        // first page takes n9 to n4 (6), n29 to n20 (10), n2, n19, n18 and n16, which makes 20, so
        // the second page starts at n15.
        QCOMPARE(shownNames(page.get()).first(),
                 QStringLiteral("n15")); // n9 .. n4, n29 .. n20, n2, n19 ..
        // A header click reaches the page through the model's sort request.
        page->view->addressModel()->sort(2, Qt::AscendingOrder);
        QCOMPARE(page->order.column, QStringLiteral("compant"));
        QVERIFY(!page->order.descending);
        page->slot_sortClicked("addresser_name", Qt::DescendingOrder);
        // A name that is not one of the list's columns is ignored, and the order set by the line
        // before stays in force. That earlier call gives the check a known column to compare with.
        page->slot_sortClicked("seq_id; drop table user_address", Qt::AscendingOrder);
        QCOMPARE(page->order.column, QStringLiteral("addresser_name"));
    }

    // 1,234 synced rows go in pages of 500/500/234; the one the gateway does
    // not confirm stays; never-uploaded rows go at once.
    void deleteSyncedRows()
    {
        QList<SeedAddress> rows = numberedAddresses("d", 1234, true);
        QList<SeedAddress> onServer = rows;
        onServer.removeAt(700); // unknown to the gateway: "isSucceed": "0"
        // These have no server id, so the gateway is not asked about them. They bring the number
        // in the confirmation to 1234 + 3 = 1237.
        QList<SeedAddress> local = numberedAddresses("local", 3, false);
        QVERIFY(seedAddresses(db(), rows + local));
        seedGatewayBook(fx->gateway(), "demo", 0, onServer);
        auto page = makePage<AddressBookSender>();
        page->slot_allCheckClicked(true);
        DialogAnswers::queueMessageBox(1);
        // Created before the deletion starts, so that the signal cannot be missed. The page holds
        // the thread already at this point.
        QSignalSpy finished(page->deleteThread, &QThread::finished);
        page->slotDeleteItem();
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("是否确认删除选中的1237条数据？"));
        // Checked without waiting: the entries without a server id are gone when slotDeleteItem()
        // returns, before the thread has reported back.
        QCOMPARE(addressColumn(db(), "count(*)", "user_id = '' or user_id is null"),
                 QStringList{"0"});
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // One entry the gateway does not confirm must not hold back the others sent with it: 1233
        // synced rows go and d700 alone is left.
        QTRY_COMPARE(addressColumn(db(), "addresser_name"), QStringList{"d700"});
        QList<int> sizes;
        for (const SandboxRequest &request :
             fx->gateway().requests("/kx_nqp_sysbar/tiUserAddress/f21"))
            sizes << QJsonDocument::fromJson(request.body).array().size();
        QCOMPARE(sizes, (QList<int>{500, 500, 234}));
        QCOMPARE(gatewayBookSize(fx->gateway(), "demo", 0), 0);
        QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), 8);
        QCOMPARE(addressColumn(db(), "is_select"), QStringList{"1"}); // the survivor keeps its mark
    }

    // The gateway deletes the checked entries, and the file, held by another
    // program, refuses to take them off: the clerk reads what happened and
    // why, the list shows them still, and nothing goes to the gateway again.
    void deleteConfirmedButRefusedTold()
    {
        const QList<SeedAddress> rows = numberedAddresses("d", 3, true);
        QVERIFY(seedAddresses(db(), rows));
        seedGatewayBook(fx->gateway(), "demo", 0, rows);
        auto page = makePage<AddressBookSender>();
        page->slot_allCheckClicked(true);
        QSignalSpy finished(page->deleteThread, &QThread::finished);
        WriteLockHolder holder(db());
        holder.start();
        // The holder takes the lock in its own time after start(). Deleting before it reports the
        // lock could let the local removal succeed, and the second box would not come.
        QVERIFY(QTest::qWaitFor([&] { return holder.holding(); }, 30000));
        DialogAnswers::queueMessageBox(1); // 确定
        // Answers are used in the order they were queued: the first confirms the deletion, this
        // one closes the report of the failed local removal.
        DialogAnswers::queueMessageBox(0);
        page->slotDeleteItem();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 2, 30000);
        // Released only after the second box has been shown, since the local removal could still
        // have succeeded with the lock gone earlier.
        holder.release();
        QCOMPARE(DialogAnswers::shownBoxes().last().text,
                 QStringLiteral("服务器已删除选中的数据，本地数据库未能删除：列表中仍显示的这些数据"
                                "将在下次同步时移除。\n")
                     + DatabaseOperator::busyText());
        QCOMPARE(gatewayBookSize(fx->gateway(), "demo", 0), 0);
        QCOMPARE(addressColumn(db(), "addresser_name"), (QStringList{"d0", "d1", "d2"}));
        QCOMPARE(shownNames(page.get()).size(), 3);
        QCOMPARE(fx->gateway().requestCount("/kx_nqp_sysbar/tiUserAddress/f21"), 1);
    }

    // A tick and the header's box the read-only file refuses: each is told
    // with why, and the list shows the ticks the file holds.
    void refusedTicksTold()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("t", 2, true)));
        auto page = makePage<AddressBookSender>();
        // The clicks below are aimed at cell rectangles in the viewport, which need a window that
        // is shown and laid out. Calling the slots, as other tests do, would not need this.
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // The comparison yields 1 for t1 and 0 for t0, so one statement sets both ticks. It goes
        // past the page, which is why refreshList() has to follow.
        QVERIFY(db()->exec("update user_address set is_select = (addresser_name = 't1')"));
        page->refreshList(0);
        AddressModel *model = page->view->addressModel();
        const auto drawn = [&] {
            QStringList ticked;
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->record(r).value(0).toBool())
                    ticked << model->record(r).value("addresser_name").toString();
            return ticked;
        };
        QTRY_COMPARE(drawn(), QStringList{"t1"});
        QSqlQuery readOnly(db()->userDatabase());
        QVERIFY(readOnly.exec("PRAGMA query_only = 1"));
        const QString told = QStringLiteral("勾选没有保存，列表显示的是保存的勾选。\n")
                             + DatabaseOperator::readOnlyText();
        // Covers both directions: row 0 would be ticked and row 1 unticked. Either way the list
        // must return to t1 alone, and each attempt must open a box of its own.
        for (int row = 0; row < 2; ++row) {
            DialogAnswers::queueMessageBox(0);
            XTableView *table = page->view->table();
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(model->index(row, 0)).center());
            QCOMPARE(DialogAnswers::shownBoxes().size(), row + 1);
            QCOMPARE(DialogAnswers::shownBoxes().last().text, told);
            QTRY_COMPARE(drawn(), QStringList{"t1"});
        }
        DialogAnswers::queueMessageBox(0);
        page->slot_allCheckClicked(true);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 3);
        QCOMPARE(DialogAnswers::shownBoxes().last().text, told);
        // The header's box was asked to be on, but the write was refused, so it has to show
        // unticked again. Otherwise it would claim that the whole list is selected.
        QVERIFY(!page->view->header()->isChecked());
        QTRY_COMPARE(drawn(), QStringList{"t1"});
        QVERIFY(readOnly.exec("PRAGMA query_only = 0"));
        QCOMPARE(addressColumn(db(), "addresser_name", "is_select = 1"), QStringList{"t1"});
    }

    void deleteGuards()
    {
        QVERIFY(fx->login("subok", "subok123"));
        // Both rows start ticked. "mine" has no server id and would normally be removed at once,
        // so it shows whether ownership is checked for the whole selection before the first row is
        // deleted.
        QVERIFY(seedAddresses(
            db(), {SeedAddress{"mine", "1", kStreet, "", 0, 1, false, true, "u0003"},
                   SeedAddress{"theirs", "2", kStreet, "X2", 0, 0, false, true, "u0009"}}));
        auto page = makePage<AddressBookSender>();
        page->slot_allCheckClicked(true);
        // Another user's row ends the whole deletion, whatever the answer.
        DialogAnswers::queueMessageBox(1);
        DialogAnswers::queueMessageBox(1);
        page->slotDeleteItem();
        QCOMPARE(DialogAnswers::shownBoxes().last().text,
                 QStringLiteral("不能删除不属于自己的数据！"));
        // "mine" must still be here although the user owns it: the deletion happens for the full
        // selection or not at all.
        QCOMPARE(addressColumn(db(), "addresser_name"), (QStringList{"mine", "theirs"}));
        QCOMPARE(fx->gateway().requestCount("/kx_nqp_sysbar/tiUserAddress/f21"), 0);
        // Nothing checked.
        page->slot_allCheckClicked(false);
        DialogAnswers::queueMessageBox(0);
        page->slotDeleteItem();
        QCOMPARE(DialogAnswers::shownBoxes().last().text, QStringLiteral("请先勾选项"));
    }

    // The identity check decides the mask; the privacy switch asks for the
    // SMS code only.
    void identityCheck_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<QString>("entry");
        QTest::newRow("verified") << 1 << false << "隐藏寄件人信息";
        QTest::newRow("refused") << 0 << true << "查看完整数据";
        // A cancelled password gives -2, which is nonzero. The page must therefore compare the
        // result with 1 and not treat it as a plain yes or no.
        QTest::newRow("password cancelled") << -2 << true << "查看完整数据";
    }
    void identityCheck()
    {
        QFETCH(int, result);
        QFETCH(bool, masked);
        QFETCH(QString, entry);
        GlobalData::instance()->setAddressBookReply(
            R"({"success":true,"obj":"xF70Bo[fieldName=phone]"})");
        QVERIFY(seedAddresses(db(), {SeedAddress{"张三", "13812345678", kStreet, "S1"}}));
        auto page = makePage<AddressBookSender>();
        QList<bool> asked;
        // Replaces the page's check with a recorder that returns the row's result, so no dialog
        // opens. The argument says whether the SMS code alone is asked for.
        page->identityCheck = [&](bool smsOnly) {
            asked << smsOnly;
            return result;
        };
        // The mask keeps the first three and last four digits. It is checked before the identity
        // check so that the later comparison shows a change, or the lack of one.
        QCOMPARE(page->view->addressModel()->index(0, 3).data().toString(),
                 QStringLiteral("138****5678"));
        page->slotShowWholeData();
        QCOMPARE(page->view->addressModel()->maskEnabled, masked);
        QCOMPARE(page->wholeDataAction->text(), entry);
        QCOMPARE(page->view->addressModel()->index(0, 3).data().toString(),
                 masked ? QStringLiteral("138****5678") : QStringLiteral("13812345678"));
        QSignalSpy passed(page.get(), &AddressBookSender::privacyChanged);
        QSignalSpy failed(page.get(), &AddressBookSender::verifyFailed);
        page->onPrivacyChanged(true);
        page->onPrivacyChanged(false); // switching off is checked as well
        // Showing whole entries asks for the full check, hence false; both turns of the privacy
        // switch ask for the SMS code, hence true twice.
        QCOMPARE(asked, (QList<bool>{false, true, true}));
        QCOMPARE(passed.count(), result == 1 ? 2 : 0);
        QCOMPARE(failed.count(), result == 1 ? 0 : 2);
        // Picks the signal expected for this result. Its second emission must carry false, the
        // state asked for by the second call, and it does so on failure as well as on success.
        QSignalSpy &answered = result == 1 ? passed : failed;
        QCOMPARE(answered.at(1).first().toBool(), false);
    }

    void jumpToDefault_data()
    {
        QTest::addColumn<int>("defaultRow");
        QTest::addColumn<int>("page");
        // Row numbers count from 0 with 20 rows to a page: 19 / 20 gives page 0 and 20 / 20 gives
        // page 1. These two rows sit on either side of the page break.
        QTest::newRow("20th row") << 19 << 0;
        QTest::newRow("21st row") << 20 << 1;
        // With 45 entries the pages are 0, 1 and 2, so without a default entry the jump ends on
        // page 2.
        QTest::newRow("none: last page") << -1 << 2;
    }
    void jumpToDefault()
    {
        QFETCH(int, defaultRow);
        QFETCH(int, page);
        QList<SeedAddress> rows = numberedAddresses("j", 45, true);
        if (defaultRow >= 0)
            rows[defaultRow].isDefault = true;
        QVERIFY(seedAddresses(db(), rows));
        auto book = makePage<AddressBookSender>();
        QCOMPARE(book->statusLine->isDefault(), defaultRow >= 0);
        book->jumpToDefaultPage();
        QCOMPARE(book->currentPage, page);
        QCOMPARE(book->pager->currentPage(), uint(page));
    }

    // The settings page hosts both books and hands them the departments.
    void hostedBySettingsPage()
    {
        GlobalData::instance()->setDepartments(
            {DepartmentRecord{"D001", "销售部", {{"u0003", "小王"}}}});
        // Has to run before SettingsWidget is constructed, as the widget can host only the pages
        // known to it by then.
        registerAddressBookPages();
        SettingsWidget settings(db());
        auto *sender = qobject_cast<AddressBookSender *>(settings.page(SettingsWidget::SenderPage));
        auto *receiver =
            qobject_cast<AddressBookReceiver *>(settings.page(SettingsWidget::ReceiverPage));
        QVERIFY(sender && receiver);
        QVERIFY(sender->view->addressModel() && receiver->view->addressModel());
        settings.refreshDepartments("D001");
        // The four items are 全部, 本账号, 销售部 and 销售部:小王. Both books are checked because one call must
        // reach the two of them.
        QCOMPARE(sender->accountCombo->count(), 4);
        QCOMPARE(receiver->accountCombo->count(), 4);
        sender->identityCheck = [](bool) { return 0; };
        QSignalSpy failed(sender, &AddressBookSender::verifyFailed);
        // The privacy switch sits on the account page, while the check belongs to the sender book.
        // With the check answering 0, one verifyFailed proves that the settings page has connected
        // them.
        emit settings.accountPage()->privacyChanged(true);
        QCOMPARE(failed.count(), 1);
    }

    void networkFailureShowsMessage()
    {
        auto page = makePage<AddressBookSender>();
        // The connection breaks without a reply, so the client cannot tell whether the entry was
        // taken. That is what sets this case apart from the refusal in duplicatesAndRefusal(),
        // where the row is removed again.
        fx->gateway().setFault("/kx_nqp_sysbar/tiUserAddress/f22", SandboxFault::dropConnection());
        auto dialog = openEntryDialog(db(), page.get());
        dialog->nameEdit->setText("张三");
        dialog->phoneEdit->setText("13812345678");
        dialog->addressEdit->setText(kStreet);
        DialogAnswers::queueMessageBox(0);
        dialog->slotOK();
        QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("网络错误，请检查网络设置！"));
        QVERIFY(!dialog->isBusy());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        // The gateway may have taken it: the entry stays, waiting for a
        // synchronisation to tell (tst_addressentryunanswered).
        QCOMPARE(addressColumn(db(), "addresser_name"), QStringList{"张三"});
        QCOMPARE(addressColumn(db(), "user_id"), QStringList{""});
        // The row alone would look like one that has not been sent yet. This state keeps the
        // difference: the request went out and its outcome is unknown, in contrast to
        // UploadNotSent after a refusal.
        QCOMPARE(db()->uploadSentState(addressColumn(db(), "seq_id").first().toInt()),
                 int(DatabaseOperator::UploadUnanswered));
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output has to be included after its
// definition; without that include the meta-object code would be missing at link time.
NQP_TEST_MAIN(TestAddressBookPage)
#include "tst_addressbookpage.moc"
