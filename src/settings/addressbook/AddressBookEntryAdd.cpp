// The entry dialog's own add and the default mark of an address-book page.
//
// An add goes like an upload page of one entry: its entry is written and
// noted as sent (user_address_sent) before it goes, so that an add whose
// answer never comes (lost, timed out, the session's end, a killed program)
// leaves the entry waiting for a synchronisation run, as a page's entries
// wait, instead of going again blind. The answer acts on that entry only:
// its id is written back, or a refusal puts the row back as it was.

#include "AddressBookBase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "AddressBookJson.h"
#include "AddressUserInfoDlg.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "communication/GatewayReply.h"
#include "communication/NetworkSecurity.h"
#include "communication/SendOnce.h"
#include "database/UserInfo.h"
#include "settings/addressbook/Controller.h"

bool AddressBookBase::takeAdd(sAddressInfo *record)
{
    if (!db)
        return true;
    if (addOut.seqId > 0)
        leaveAddUnanswered(); // an earlier add's answer no longer comes here
    if (GlobalData::instance()->accountType == 2) {
        sUserInfo user;
        if (db->loadCurrentUser(user)) {
            record->dept_relate_code = user.dept_relate_code;
            record->order_user_id = user.userId;
            record->user_name = user.name;
        }
    }
    DatabaseOperator::AddressAddUndo undo;
    db->clearUserFileWriteError();
    if (!db->takeAddressAdd(*record, undo)) {
        CLIENT_LOG("错误", LogModule::kAddressBook,
                   QStringLiteral("新增地址未提交：本地数据无法保存"));
        if (openDialog)
            openDialog->hideBusy();
        message_box::information(openDialog ? static_cast<QWidget *>(openDialog) : this, tr("错误"),
                                 db->refusalText(tr("本地数据库更新失败!")), tr("确定"));
        return false;
    }
    addOut = undo;
    if (undo.inserted && openDialog) {
        // The dialog now edits the entry's row.
        openDialog->record.seq_id = undo.seqId;
        openDialog->mode = 1;
        openDialog->editSeqId = undo.seqId;
    }
    return true;
}

AddressBookBase::AddSettled AddressBookBase::settleAddAnswer(const QByteArray &body,
                                                             QString &message)
{
    const DatabaseOperator::AddressAddUndo out = addOut;
    addOut = DatabaseOperator::AddressAddUndo();
    const GatewayReply envelope = GatewayReply::read(body);
    message =
        envelope.errorMessage.isEmpty() ? tr("网络错误，请检查网络设置！") : envelope.errorMessage;
    const auto refused = [&] {
        if (db)
            db->clearUserFileWriteError();
        if (db && !db->undoAddressAdd(out)) {
            CLIENT_LOG("错误", LogModule::kAddressBook, QStringLiteral("更新本地数据失败!"));
            // The entry the gateway refused stays in the book, noted as sent
            // until a synchronisation settles it: the clerk hears why.
            message += QLatin1Char('\n') + db->refusalText(tr("本地数据库更新失败!"));
        }
        if (out.inserted && openDialog && openDialog->editSeqId == out.seqId) {
            // The dialog makes a new entry again.
            openDialog->record.seq_id = 0;
            openDialog->mode = 0;
            openDialog->editSeqId = -1;
        }
        return AddSettled::Refused;
    };
    const auto waiting = [&] {
        addOut = out;
        leaveAddUnanswered();
        return AddSettled::Waiting;
    };
    const QJsonValue entries = envelope.objObject().value(QStringLiteral("failuresList"));
    if (!envelope.accepted() || !entries.isArray()) {
        // A refusal of the whole request took nothing; any other reply says
        // nothing about the entry.
        return envelope.kind == GatewayReply::Refused ? refused() : waiting();
    }
    if (out.seqId <= 0 || !db)
        return AddSettled::Waiting;
    const AddressBookMessages::UploadAnswer answer =
        AddressBookMessages::readUploadAnswer(entries.toArray(), {out.seqId});
    const auto reason = [&](const QMap<int, QString> &map) {
        message = map.value(out.seqId);
        return refused();
    };
    if (answer.removed.contains(out.seqId))
        return reason(answer.removed);
    if (answer.kept.contains(out.seqId))
        return reason(answer.kept);
    // An answer that settles nothing about the entry: it waits as sent.
    const QString sentText = tr("该地址已提交，正在等待服务器确认，请稍后再修改。");
    if (!answer.stored.contains(out.seqId)) {
        message = sentText;
        return waiting();
    }
    DatabaseOperator::UploadWriteBack result;
    db->clearUserFileWriteError();
    if (!db->writeUploadAnswer(addressType, {out.seqId}, answer.stored, {}, result)) {
        // Noted as out still: taken for unanswered by the next session.
        CLIENT_LOG("错误", LogModule::kAddressBook, QStringLiteral("更新本地数据失败!"));
        message = db->refusalText(tr("本地数据库更新失败!"));
        return AddSettled::Waiting;
    }
    for (const QString &serverId : qAsConst(result.duplicates))
        deleteGatewayCopy(serverId);
    if (result.unanswered > 0) {
        // Another entry carries that id: the synchronisation tells.
        if (Controller *controller = GlobalData::instance()->addressBookController)
            controller->requestSyncRun();
        message = sentText;
        return AddSettled::Waiting;
    }
    return AddSettled::Stored;
}

void AddressBookBase::leaveAddUnanswered()
{
    const int seqId = addOut.seqId;
    addOut = DatabaseOperator::AddressAddUndo();
    if (seqId <= 0 || !db)
        return;
    const int rows = db->markUploadUnanswered({seqId});
    if (rows < 0) {
        // Noted as out in the file still: unanswered for the next session.
        CLIENT_LOG("错误", LogModule::kAddressBook, QStringLiteral("更新本地数据失败!"));
        return;
    }
    if (rows == 0)
        return;
    CLIENT_LOG("运行", LogModule::kAddressBook,
               QStringLiteral("新增地址未得到答复，本地序号%1等待同步确认").arg(seqId));
    if (Controller *controller = GlobalData::instance()->addressBookController)
        controller->requestSyncRun();
}

void AddressBookBase::markDefault(int seqId)
{
    std::unique_ptr<sAddressInfo> record = db ? db->loadAddress(seqId) : nullptr;
    if (!record || record->is_default)
        return;
    record->address_type = addressType;
    record->is_default = true;
    if (!record->user_id.isEmpty() && record->seq_id != 0) {
        // Marked once the gateway took it (handleEditReply).
        defaultRowId = record->seq_id;
        record->operate_type = 2;
        QList<sAddressInfo> list{*record};
        postEditAddress(list);
    } else if (db->uploadSentState(seqId) == DatabaseOperator::UploadAtGateway) {
        // Held as at the gateway, its id unknown: the mark cannot reach it.
        // The book marks it, as for any change of such an entry.
        record->operate_type = 1;
        db->clearUserFileWriteError();
        if (db->writeHeldAddressEdit(*record))
            message_box::information(this, tr("提示"), heldEditText(), tr("确定"));
        else
            message_box::information(this, tr("错误"), db->refusalText(tr("本地数据库更新失败!")),
                                     tr("确定"));
    } else if (db->uploadSentState(seqId) != DatabaseOperator::UploadNotSent) {
        // The gateway may hold it as it was sent; a mark now would not reach it.
        message_box::information(
            this, tr("提示"), tr("该地址已提交，正在等待服务器确认，请稍后再修改。"), tr("确定"));
    } else {
        // Goes with the entry's upload. Refused, the entry stays as it was
        // (the list shows it so) and the clerk hears why.
        db->clearUserFileWriteError();
        if (!db->setAddressDefault(seqId, true))
            message_box::information(this, tr("错误"), db->refusalText(tr("本地数据库更新失败!")),
                                     tr("确定"));
    }
    refreshList(addressType);
}

void AddressBookBase::deleteGatewayCopy(const QString &serverId)
{
    if (serverId.isEmpty())
        return;
    CLIENT_LOG("运行", LogModule::kAddressBook,
               QStringLiteral("删除导入提交重复数据: ") + serverId);
    QNetworkRequest request{QUrl(GlobalData::hostUrl() + deletePath())};
    request.setSslConfiguration(NetworkSecurity::sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    NetworkSecurity::applySessionHeaders(request, g_sessionToken.toUtf8());
    QNetworkReply *reply =
        SendOnce::post(&networkManager, request, QJsonDocument(QJsonArray{serverId}).toJson());
    const QPointer<AddressBookBase> self(this);
    connect(reply, &QNetworkReply::finished, reply, [self, reply, serverId] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            // Noted in the file: a later synchronisation run sends it again.
            CLIENT_LOG("错误", LogModule::kAddressBook,
                       QStringLiteral("服务器删除重复数据错误:")
                           + NetworkSecurity::replyErrorText(reply));
            return;
        }
        // Kept in the file, the copy is asked to be deleted again by a later
        // run, which the gateway answers as deleted: nothing is lost.
        if (self && self->db
            && AddressBookMessages::deletedIds(reply->readAll()).contains(serverId))
            refusalChangesNothing(self->db->forgetDroppedAddresses({serverId}));
    });
}
