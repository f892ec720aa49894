// Entries the gateway refused as present ("地址已存在") whose copy no
// synchronisation run over every entry found: held as "at the gateway, id
// unknown", never uploaded again, and the page says so in its orange line.
// No edit can reach the gateway without the entry's id, so nothing may be
// promised: the clerk's change (in the entry dialog, or the default mark)
// goes into the local row, which the list and the order window's picker then
// show, and the clerk is told plainly that it cannot go to the gateway, a
// second change alike; nothing goes to the gateway. 删除 takes the entry
// from the book alone, asks the gateway for nothing, and the orange line
// counts what is left. A change kept aside while the entry was only
// unanswered shows in its row once it is held. A later run that does bring
// the gateway's copy gives the row its id, and the clerk's change goes to
// the gateway as an edit instead of being overwritten by the copy's values.
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlRecord>

#include "GatewayTestSupport.h"
#include "ReplyRewriter.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "database/AddressPendingEdits.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookUploader.h"
#include "settings/addressbook/AddressBookView.h"
#include "settings/addressbook/AddressUserInfoDlg.h"
#include "settings/addressbook/Controller.h"
#include "settings/addressbook/SyncDataAddressBook.h"
#include "support/AddressBookSeed.h"
#include "support/EntryDialog.h"
#include "support/SettingsFixture.h"
#include "support/UploadWorker.h"
#include "widgets/pickers/SelectRecDialog.h"
#include "widgets/pickers/receiver_table_model.h"

namespace {
const QString kSync = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f51");
const QString kName = QStringLiteral("林晓");
const QString kPhone = QStringLiteral("13800000000");
const QString kStreet = QStringLiteral("广东省深圳市南山区科技园一路8号");
const QString kHeldText = QStringLiteral("修改已保存在本地，但无法提交到服务器：该地址服务器提示已存在，"
                                         "但未能同步到其服务器数据，请核对。");
const QString kKeptText =
    QStringLiteral("该地址已提交，正在等待服务器确认。修改已保存，确认后将自动提交。");
const QString kOrangeLine =
    QStringLiteral("1条地址服务器提示已存在，但未能同步到其服务器数据，不再上传，请核对");
// A limit for waits on a loaded machine under a sanitizer; the waits end on
// the state they wait for.
constexpr int kWaitMs = 60000;

QString addPath(int type)
{
    return type == 0 ? QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f22")
                     : QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
}
QString editPath(int type)
{
    return type == 0 ? QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f30")
                     : QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f50");
}
QString deletePath(int type)
{
    return type == 0 ? QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f21")
                     : QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f42");
}

// Column values of the page's list, by the list's columns.
QStringList shown(AddressBookBase *page, int column)
{
    QStringList values;
    AddressModel *model = page->view->addressModel();
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, column).data().toString();
    return values;
}

// The row of the list that shows the entry.
int shownRow(AddressBookBase *page, int seq)
{
    AddressModel *model = page->view->addressModel();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->record(row).value(QStringLiteral("seq_id")).toInt() == seq)
            return row;
    return -1;
}

// name|street|remark of each receiver the order window's picker lists.
QStringList pickerRows(DatabaseOperator *db)
{
    SelectRecDialog picker(0, nullptr, db);
    QStringList rows;
    for (int row = 0; row < picker.model()->rowCount(); ++row)
        rows << QStringList{picker.model()->index(row, 2).data().toString(),
                            picker.model()->index(row, 5).data().toString(),
                            picker.model()->index(row, 9).data().toString()}
                    .join('|');
    return rows;
}
} // namespace

class TestAddressHeldEntries : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFixture> fx;
    std::unique_ptr<Controller> controller;
    DatabaseOperator *db() { return fx->database(); }
    SandboxGateway &gw() { return fx->gateway(); }

    // The gateway's copy of the entry, under copyId.
    QJsonObject gatewayCopy(int type, const QString &copyId)
    {
        return gatewayEntries(gw(), type).value(copyId).toObject();
    }

    // 林晓 put into the book as a new entry, not uploaded yet; its seq_id (0
    // on failure).
    int seedNewEntry(int type)
    {
        SeedAddress entry;
        entry.name = kName;
        entry.phone = kPhone;
        entry.street = kStreet;
        entry.addressType = type;
        entry.operateType = 1;
        if (!seedAddresses(db(), {entry}))
            return 0;
        const QStringList seqs =
            addressColumn(db(), "seq_id", QStringLiteral("ifnull(user_id, '') = ''"));
        return seqs.size() == 1 ? seqs.first().toInt() : 0;
    }

    // The gateway holds 林晓 with a blank in the street and takes two
    // entries for the same that differ only in their blanks
    // (sameWithoutBlanks); the book's 林晓 without it is uploaded, refused as
    // present, and after a run over every entry held as at the gateway. The
    // gateway's copy is in the book as an entry of its own. Returns the
    // held entry's seq_id (0 on failure) and the copy's id.
    int holdEntry(int type, AddressBookBase *page, QString &copyId)
    {
        gw().state("addressBook").insert("sameWithoutBlanks", true);
        copyId = sandboxAddressBookPut(
            gw(), "demo", type,
            QJsonObject{{"addresserName", kName},
                        {"phone", kPhone},
                        {"mobile", kPhone},
                        {"countryName", QStringLiteral("中国内地")},
                        {"address", QStringLiteral("广东省深圳市 南山区科技园一路8号")}});
        const int seq = seedNewEntry(type);
        if (seq == 0)
            return 0;
        controller->uploader()->kick();
        if (!QTest::qWaitFor(
                [&] { return db()->uploadSentState(seq) == DatabaseOperator::UploadAtGateway; },
                kWaitMs)
            || !QTest::qWaitFor([] { return !GlobalData::instance()->isBackgroundSyncRunning(); },
                                kWaitMs))
            return 0;
        auto *notice = page->findChild<QLabel *>(QStringLiteral("uploadAtGatewayLabel"));
        if (!notice || !QTest::qWaitFor([&] { return !notice->isHidden(); }, kWaitMs)
            || notice->text() != kOrangeLine)
            return 0;
        page->refreshList(type);
        if (!QTest::qWaitFor([&] { return !page->refreshPending(); }, kWaitMs))
            return 0;
        return seq;
    }

    // A synchronisation run asked for now, and an upload cycle after it,
    // have ended.
    void runAndUpload()
    {
        QSignalSpy runs(controller.get(), &Controller::syncRunEnded);
        controller->requestSyncRun();
        QTRY_VERIFY_WITH_TIMEOUT(runs.size() >= 1, kWaitMs);
        QSignalSpy cycles(controller->uploader(), &AddressBookUploader::cycleEnded);
        controller->uploader()->kick();
        QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);
    }

    // The clerk opens the entry of the list's row, changes its street, name
    // and phone (those given) and remark and presses 确定, answering the
    // message with 确定.
    void editAsClerk(AddressBookBase *page, int seq, const QString &street, const QString &remark,
                     const QString &name = QString(), const QString &phone = QString())
    {
        const std::unique_ptr<sAddressInfo> entry = db()->loadAddress(seq);
        QVERIFY(entry);
        auto dialog = openEntryDialog(db(), page, entry.get());
        if (!street.isEmpty())
            dialog->addressEdit->setText(street);
        if (!name.isEmpty())
            dialog->nameEdit->setText(name);
        if (!phone.isEmpty())
            dialog->phoneEdit->setText(phone);
        dialog->remarkEdit->setText(remark);
        const int boxes = DialogAnswers::shownBoxes().size();
        DialogAnswers::queueMessageBox(0);
        dialog->slotOK();
        QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), boxes + 1, kWaitMs);
        QCOMPARE(DialogAnswers::shownBoxes().last().text, kHeldText);
        QVERIFY(!dialog->isBusy());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QTRY_VERIFY_WITH_TIMEOUT(!page->refreshPending(), kWaitMs);
    }

private slots:
    void init()
    {
        startAsDemo(fx);
        CSyncDataAddressBook::setTickInterval(10);
        controller = startQuietController(db());
        QVERIFY(controller);
    }
    void cleanup()
    {
        controller.reset();
        CSyncDataAddressBook::setTickInterval(0);
        CSyncDataAddressBook::setRetryPause(0);
        fx.reset();
    }

    // The clerk edits a held receiver twice (its street and remark, then
    // its remark): each time the local row, the page's list and the order
    // window's picker show the change, the clerk is told it cannot go to the
    // gateway, and nothing goes there, neither then nor with later runs and
    // upload cycles. The entry stays held, the orange line stays.
    void editOfAHeldEntry()
    {
        AddressBookReceiver page(db());
        page.setupUi();
        QString copyId;
        const int seq = holdEntry(1, &page, copyId);
        QVERIFY(seq > 0);
        const QJsonObject copy = gatewayCopy(1, copyId);
        gw().clearRequests();

        const QString street = QStringLiteral("广东省深圳市南山区科技园二路18号");
        editAsClerk(&page, seq, street, QStringLiteral("改过"));
        const QString where = QStringLiteral("seq_id = %1").arg(seq);
        QCOMPARE(addressColumn(db(), "street_info || '|' || remark || '|' || ifnull(user_id, '')",
                               where),
                 QStringList{street + "|改过|"});
        const int row = shownRow(&page, seq);
        QVERIFY(row >= 0);
        QCOMPARE(shown(&page, 4).at(row), street);
        QCOMPARE(shown(&page, 11).at(row), QStringLiteral("改过"));
        QVERIFY(pickerRows(db()).contains(kName + "|" + street + "|改过"));

        editAsClerk(&page, seq, QString(), QStringLiteral("再次修改"));
        QCOMPARE(addressColumn(db(), "street_info || '|' || remark", where),
                 QStringList{street + "|再次修改"});
        QCOMPARE(shown(&page, 11).at(shownRow(&page, seq)), QStringLiteral("再次修改"));
        QVERIFY(pickerRows(db()).contains(kName + "|" + street + "|再次修改"));

        runAndUpload();
        for (int type : {0, 1}) {
            QCOMPARE(gw().requestCount(addPath(type)), 0);
            QCOMPARE(gw().requestCount(editPath(type)), 0);
        }
        QCOMPARE(gatewayCopy(1, copyId), copy);
        QCOMPARE(gatewayEntries(gw(), 1).size(), 1);
        QCOMPARE(db()->uploadSentState(seq), int(DatabaseOperator::UploadAtGateway));
        QCOMPARE(addressColumn(db(), "remark", where), QStringList{"再次修改"});
        auto *notice = page.findChild<QLabel *>(QStringLiteral("uploadAtGatewayLabel"));
        QVERIFY(!notice->isHidden());
        QCOMPARE(notice->text(), kOrangeLine);
    }

    // The default link of a held sender marks it in the book and says the
    // mark cannot go to the gateway; no edit goes.
    void defaultMarkOfAHeldSender()
    {
        AddressBookSender page(db());
        page.setupUi();
        QString copyId;
        const int seq = holdEntry(0, &page, copyId);
        QVERIFY(seq > 0);
        gw().clearRequests();
        const int row = shownRow(&page, seq);
        QVERIFY(row >= 0);
        DialogAnswers::queueMessageBox(0);
        page.setDefaultAddress(row);
        QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWaitMs);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, kHeldText);
        QCOMPARE(addressColumn(db(), "seq_id", "is_default = 1"), QStringList{QString::number(seq)});
        runAndUpload();
        QCOMPARE(gw().requestCount(editPath(0)), 0);
        QCOMPARE(gw().requestCount(addPath(0)), 0);
        QCOMPARE(addressColumn(db(), "seq_id", "is_default = 1"), QStringList{QString::number(seq)});
    }

    // 删除 of a held receiver: the entry leaves the book at once, the
    // gateway is asked for nothing (its copy, an entry of the book under its
    // own id, stays in both), the orange line goes, and later runs and
    // cycles neither bring the entry back nor send it.
    void deleteOfAHeldEntry()
    {
        AddressBookReceiver page(db());
        page.setupUi();
        QString copyId;
        const int seq = holdEntry(1, &page, copyId);
        QVERIFY(seq > 0);
        gw().clearRequests();
        QVERIFY(db()->setAddressSelected(seq, true));
        DialogAnswers::queueMessageBox(1);
        page.slotDeleteItem();
        QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWaitMs);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("是否确认删除选中的1条数据？"));
        QTRY_COMPARE_WITH_TIMEOUT(addressColumn(db(), "user_id"), QStringList{copyId}, kWaitMs);
        auto *notice = page.findChild<QLabel *>(QStringLiteral("uploadAtGatewayLabel"));
        QTRY_VERIFY_WITH_TIMEOUT(notice->isHidden(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page.refreshPending(), kWaitMs);
        QCOMPARE(shown(&page, 4), QStringList{QStringLiteral("广东省深圳市 南山区科技园一路8号")});
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);

        runAndUpload();
        QCOMPARE(gw().requestCount(deletePath(1)), 0);
        QCOMPARE(gw().requestCount(addPath(1)), 0);
        QCOMPARE(gatewayEntries(gw(), 1).keys(), QStringList{copyId});
        QCOMPARE(addressColumn(db(), "user_id"), QStringList{copyId});
        QCOMPARE(db()->uploadsAtGateway(1), 0);
        QVERIFY(notice->isHidden());
    }

    // A change the clerk made while the entry was only unanswered (kept
    // aside, to go with its id) shows in the row once the entry is held.
    void keptChangeShowsOnceHeld()
    {
        gw().state("addressBook").insert("sameWithoutBlanks", true);
        sandboxAddressBookPut(gw(), "demo", 1,
                              QJsonObject{{"addresserName", kName},
                                          {"phone", kPhone},
                                          {"mobile", kPhone},
                                          {"countryName", QStringLiteral("中国内地")},
                                          {"address", QStringLiteral("广东省深圳市 南山区科技园一路8号")}});
        AddressBookReceiver page(db());
        page.setupUi();
        const int seq = seedNewEntry(1);
        QVERIFY(seq > 0);
        // Refused as present before any run looked for it: unanswered, and
        // the run that is to check it fails (its pages refused), so the
        // entry waits as unanswered while the clerk changes it.
        CSyncDataAddressBook::setRetryPause(20);
        gw().setFault(kSync, SandboxFault::httpStatus(500));
        QSignalSpy runs(controller.get(), &Controller::syncRunEnded);
        controller->uploader()->kick();
        QTRY_VERIFY_WITH_TIMEOUT(runs.size() >= 1, kWaitMs);
        QCOMPARE(runs.first().first().toBool(), false);
        QCOMPARE(db()->uploadSentState(seq), int(DatabaseOperator::UploadChecking));
        QCOMPARE(gw().requestCount(addPath(1)), 1);
        std::unique_ptr<sAddressInfo> loaded = db()->loadAddress(seq);
        QVERIFY(loaded);
        auto dialog = openEntryDialog(db(), &page, loaded.get());
        dialog->remarkEdit->setText(QStringLiteral("改过"));
        DialogAnswers::queueMessageBox(0);
        dialog->slotOK();
        QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWaitMs);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, kKeptText);
        QCOMPARE(addressColumn(db(), "remark", QStringLiteral("seq_id = %1").arg(seq)),
                 QStringList{""});
        // The runs and cycles that follow end with the entry held.
        gw().clearFault(kSync);
        controller->requestSyncRun();
        QTRY_COMPARE_WITH_TIMEOUT(db()->uploadSentState(seq),
                                  int(DatabaseOperator::UploadAtGateway), kWaitMs);
        QCOMPARE(addressColumn(db(), "remark", QStringLiteral("seq_id = %1").arg(seq)),
                 QStringList{"改过"});
        QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);
        QCOMPARE(gw().requestCount(editPath(1)), 0);
        QCOMPARE(gw().requestCount(addPath(1)), 2);
    }

    void aRunFindsTheCopyAfterAll_data()
    {
        QTest::addColumn<QString>("name");   // the clerk's change; empty: as it is
        QTest::addColumn<QString>("phone");  //
        QTest::addColumn<QString>("street"); //
        QTest::addColumn<QString>("remark"); // empty: no change
        QTest::addColumn<bool>("deleted");   // then 删除 of the entry
        const QString street = QStringLiteral("广东省深圳市南山区科技园二路18号");
        QTest::newRow("remark") << QString() << QString() << QString() << "改过" << false;
        QTest::newRow("street") << QString() << QString() << street << "改过" << false;
        QTest::newRow("name and phone")
            << QStringLiteral("林晓明") << QStringLiteral("13900000000") << QString() << QString()
            << false;
        QTest::newRow("deleted") << QString() << QString() << QString() << QString() << true;
        QTest::newRow("street changed, then deleted")
            << QString() << QString() << street << QString() << true;
    }

    // The gateway refuses the receiver as present but lists its copy to no
    // run (it keeps it where this clerk's runs do not see it); the entry is
    // held, and the clerk changes it in the book (its key too: name, phone
    // or street), or deletes it. A run that still does not list the copy
    // leaves that as it is. Later the gateway lists the copy (changed
    // since): the run that brings it finds the entry by the key it was
    // refused with. A change goes to the gateway as one edit of the copy's
    // id, and the book holds one row, with the copy's id and the change; a
    // deletion deletes the copy at the gateway, once, and it does not come
    // back. Nothing waits any more, and later runs send nothing.
    void aRunFindsTheCopyAfterAll()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, street);
        QFETCH(QString, remark);
        QFETCH(bool, deleted);
        bool hidden = true;
        const QJsonObject copyEntry{{"addresserName", kName},
                                    {"phone", kPhone},
                                    {"mobile", kPhone},
                                    {"countryName", QStringLiteral("中国内地")},
                                    {"address", kStreet},
                                    {"remark", QStringLiteral("网点备注")}};
        const QString copyId = sandboxAddressBookPut(gw(), "demo", 1, copyEntry);
        QVERIFY(rewriteReplies(gw(), "POST", kSync, [&](const SandboxRequest &, QJsonObject &env) {
            // A run that finds no change gets no "updateDatas".
            if (!hidden || !env.value("obj").toObject().contains("updateDatas"))
                return;
            editObjectAt(env, {"obj", "updateDatas"}, [&](QJsonObject &update) {
                QJsonArray kept;
                for (const QJsonValue &value : update.value("lists").toArray())
                    if (value.toObject().value("seqId").toString() != copyId)
                        kept.append(value);
                update.insert("lists", kept);
            });
        }));
        AddressBookReceiver page(db());
        page.setupUi();
        const int seq = seedNewEntry(1);
        QVERIFY(seq > 0);
        controller->uploader()->kick();
        QTRY_COMPARE_WITH_TIMEOUT(db()->uploadSentState(seq),
                                  int(DatabaseOperator::UploadAtGateway), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);
        page.refreshList(1);
        QTRY_VERIFY_WITH_TIMEOUT(!page.refreshPending(), kWaitMs);
        gw().clearRequests();
        const QString where = QStringLiteral("seq_id = %1").arg(seq);
        // The entry's fields as the clerk leaves them.
        const QStringList shownFields{name.isEmpty() ? kName : name,
                                      phone.isEmpty() ? kPhone : phone,
                                      street.isEmpty() ? kStreet : street, remark};
        const bool changed = !name.isEmpty() || !street.isEmpty() || !remark.isEmpty();
        if (changed) {
            editAsClerk(&page, seq, street, remark, name, phone);
            QCOMPARE(addressColumn(db(), "addresser_name || '|' || phone || '|' || street_info || "
                                         "'|' || remark",
                                   where),
                     QStringList{shownFields.join('|')});
        }
        if (deleted) {
            QVERIFY(db()->setAddressSelected(seq, true));
            const int boxes = DialogAnswers::shownBoxes().size();
            DialogAnswers::queueMessageBox(1);
            page.slotDeleteItem();
            QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), boxes + 1, kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(addressColumn(db(), "seq_id"), QStringList(), kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!page.refreshPending(), kWaitMs);
        }
        // A run that does not list the copy changes nothing of it.
        runAndUpload();
        QCOMPARE(gw().requestCount(editPath(1)) + gw().requestCount(deletePath(1))
                     + gw().requestCount(addPath(1)),
                 0);
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{deleted ? "0" : "1"});

        hidden = false;
        QJsonObject listed = copyEntry;
        listed.insert("seqId", copyId);
        sandboxAddressBookPut(gw(), "demo", 1, listed);
        QSignalSpy runs(controller.get(), &Controller::syncRunEnded);
        controller->requestSyncRun();
        QTRY_VERIFY_WITH_TIMEOUT(runs.size() >= 1, kWaitMs);
        if (deleted) {
            QTRY_COMPARE_WITH_TIMEOUT(gw().requestCount(deletePath(1)), 1, kWaitMs);
            QCOMPARE(QJsonDocument::fromJson(gw().lastRequest(deletePath(1)).body).array(),
                     QJsonArray{copyId});
            QTRY_VERIFY_WITH_TIMEOUT(db()->droppedAddressIds().isEmpty(), kWaitMs);
            QVERIFY(gatewayEntries(gw(), 1).isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(gw().requestCount(editPath(1)), 1, kWaitMs);
            const QJsonObject edit =
                QJsonDocument::fromJson(gw().lastRequest(editPath(1)).body).object();
            QCOMPARE(edit.value("seqId").toString(), copyId);
            QCOMPARE((QStringList{edit.value("addresserName").toString(),
                                  edit.value("phone").toString(), edit.value("address").toString(),
                                  edit.value("remark").toString()}),
                     shownFields);
            QTRY_COMPARE_WITH_TIMEOUT(AddressPendingEdits::find(*db(), seq).get(),
                                      static_cast<sAddressInfo *>(nullptr), kWaitMs);
            QCOMPARE(addressColumn(db(), "seq_id || '|' || user_id || '|' || addresser_name || '|' "
                                         "|| phone || '|' || street_info || '|' || remark"),
                     QStringList{QString::number(seq) + '|' + copyId + '|' + shownFields.join('|')});
            const QJsonObject copy = gatewayCopy(1, copyId);
            QCOMPARE((QStringList{copy.value("addresserName").toString(),
                                  copy.value("phone").toString(), copy.value("address").toString(),
                                  copy.value("remark").toString()}),
                     shownFields);
            QCOMPARE(gatewayEntries(gw(), 1).size(), 1);
            QCOMPARE(db()->uploadSentState(seq), int(DatabaseOperator::UploadNotSent));
        }
        auto *notice = page.findChild<QLabel *>(QStringLiteral("uploadAtGatewayLabel"));
        QTRY_VERIFY_WITH_TIMEOUT(notice->isHidden(), kWaitMs);

        // Once: later runs send nothing more, and the book stays as it is.
        const QStringList book = addressColumn(db(), "ifnull(user_id, '') || '|' || remark");
        runAndUpload();
        runAndUpload();
        QCOMPARE(gw().requestCount(editPath(1)), deleted ? 0 : 1);
        QCOMPARE(gw().requestCount(deletePath(1)), deleted ? 1 : 0);
        QCOMPARE(gw().requestCount(addPath(1)), 0);
        QCOMPARE(addressColumn(db(), "ifnull(user_id, '') || '|' || remark"), book);
        QCOMPARE(gatewayEntries(gw(), 1).size(), deleted ? 0 : 1);
    }
};

NQP_TEST_MAIN(TestAddressHeldEntries)
#include "tst_addressheldentries.moc"
