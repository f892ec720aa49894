// The entry dialog's change of an entry whose upload has not been answered
// yet: the gateway may hold the entry as it was sent, and an add would make
// a second copy, so the row stays as sent and the change is kept beside it
// (user_address_pending_edit). Once the entry has its server id (an upload
// page's answer, a late one included, or a synchronisation run gave it), the
// change goes as an edit; the row takes it when the gateway has. An edit
// whose answer never came is not sent again blind: a synchronisation run
// is asked for, and a change the gateway's copy already shows is settled.
// An entry the gateway refused as present whose copy no run found (held as
// at the gateway, its id unknown) cannot be edited there: its row takes the
// change at once, the clerk is told so, and the change stays kept for a run
// that finds the copy after all.

#include "AddressBookBase.h"

#include <atomic>
#include <memory>

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSqlError>
#include <QTimer>

#include <memory>

#include "AddressBookJson.h"
#include "AddressUserInfoDlg.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "communication/GatewayReply.h"
#include "communication/NetworkSecurity.h"
#include "communication/SendOnce.h"
#include "database/AddressPendingEdits.h"
#include "database/OrderJobRunner.h"
#include "settings/addressbook/Controller.h"

namespace {
// The fields the dialog changes are those the row holds.
bool rowShows(const sAddressInfo &row, const sAddressInfo &change)
{
    const QString street = row.street_info.isEmpty() ? row.address : row.street_info;
    const QString changed = change.address.isEmpty() ? change.street_info : change.address;
    return row.addresser_name == change.addresser_name && row.compant == change.compant
           && row.mobile == change.mobile && row.phone == change.phone && street == changed
           && row.remark == change.remark && row.email == change.email
           && row.post_code == change.post_code && row.serial_code == change.serial_code
           && row.id_type == change.id_type && row.id_number == change.id_number
           && row.country_name == change.country_name;
}

// The book's kept changes whose entries have their id now, but for those the
// row shows already (a synchronisation brought the gateway's copy with
// them), which are settled here (pendingEditJobs' thread).
QList<sAddressInfo> readyPendingEdits(DatabaseOperator &db, int addressType, int *waiting)
{
    QList<sAddressInfo> toSend;
    const QList<sAddressInfo> ready = AddressPendingEdits::ready(db, addressType, waiting);
    for (const sAddressInfo &change : ready) {
        const std::unique_ptr<sAddressInfo> row = db.loadAddress(change.seq_id);
        // The row shows it: nothing is sent for it whether or not the file
        // lets it go now (kept, it is settled so again the next time).
        if (row && rowShows(*row, change))
            refusalChangesNothing(AddressPendingEdits::forget(db, change));
        else
            toSend << change;
    }
    return toSend;
}
} // namespace

void AddressBookBase::keepPendingEdit(const sAddressInfo &entry)
{
    const QPointer<AddressUserInfoDlgBase> dialog = openDialog;
    QWidget *parent = dialog ? static_cast<QWidget *>(dialog) : this;
    sAddressInfo change = entry;
    change.address_type = addressType;
    if (dialog)
        dialog->hideBusy();
    if (db)
        db->clearUserFileWriteError();
    ++m_pendingEditWrites;
    if (!db || !AddressPendingEdits::keep(*db, change)) {
        message_box::information(parent, tr("错误"),
                                 DatabaseOperator::refusalText(
                                     tr("本地数据库更新失败!"),
                                     db ? db->userFileWriteError() : QSqlError()),
                                 tr("确定"));
        return;
    }
    CLIENT_LOG("运行", LogModule::kAddressBook,
               QStringLiteral("地址等待服务器确认，本地序号%1的修改已保存，确认后提交")
                   .arg(change.seq_id));
    message_box::information(parent, tr("提示"),
                             tr("该地址已提交，正在等待服务器确认。修改已保存，确认后将自动提交。"),
                             tr("确定"));
    if (dialog && openDialog == dialog)
        dialog->accept();
    // The id may have come meanwhile.
    sendPendingEdits();
}

QString AddressBookBase::heldEditText() const
{
    return tr("修改已保存在本地，但无法提交到服务器：该地址服务器提示已存在，但未能同步到其服务器数据，"
              "请核对。");
}

void AddressBookBase::keepHeldEdit(const sAddressInfo &entry)
{
    const QPointer<AddressUserInfoDlgBase> dialog = openDialog;
    QWidget *parent = dialog ? static_cast<QWidget *>(dialog) : this;
    sAddressInfo change = entry;
    change.address_type = addressType;
    bool held = false;
    if (db)
        db->clearUserFileWriteError();
    ++m_pendingEditWrites;
    const bool written = db && db->writeHeldAddressEdit(change, &held);
    if (!written && db && !held
        && db->uploadSentState(change.seq_id) != DatabaseOperator::UploadAtGateway) {
        // A synchronisation run gave it its id meanwhile: saved as any other.
        CLIENT_LOG("运行", LogModule::kAddressBook,
                   QStringLiteral("本地序号%1的地址状态已变化，重新保存").arg(change.seq_id));
        saveEntryNow(entry, dialog);
        return;
    }
    if (dialog)
        dialog->hideBusy();
    if (!written) {
        message_box::information(parent, tr("错误"),
                                 DatabaseOperator::refusalText(
                                     tr("本地数据库更新失败!"),
                                     db ? db->userFileWriteError() : QSqlError()),
                                 tr("确定"));
        return;
    }
    CLIENT_LOG("运行", LogModule::kAddressBook,
               QStringLiteral("地址服务器提示已存在但未同步到，本地序号%1的修改只保存在本地")
                   .arg(change.seq_id));
    message_box::information(parent, tr("提示"), heldEditText(), tr("确定"));
    if (dialog && openDialog == dialog)
        dialog->accept();
    refreshList(addressType);
}

void AddressBookBase::sendPendingEdits()
{
    if (!db || m_pendingEditOut || m_pendingEditUnanswered)
        return;
    if (m_pendingEditChecking) {
        // Read once more when this reading has come.
        m_pendingEditAgain = true;
        return;
    }
    m_pendingEditChecking = true;
    m_pendingEditAgain = false;
    if (!m_pendingEditTimer) {
        m_pendingEditTimer = new QTimer(this);
        connect(m_pendingEditTimer, &QTimer::timeout, this, &AddressBookBase::sendPendingEdits);
    }
    struct Found
    {
        QList<sAddressInfo> toSend;
        int waiting = 0;
    };
    const auto found = std::make_shared<Found>();
    DatabaseOperator *database = db;
    const int type = addressType;
    const quint64 writes = m_pendingEditWrites;
    pendingEditJobs->start(
        [database, type, found](const OrderJobRunner::Progress &) {
            found->toSend = readyPendingEdits(*database, type, &found->waiting);
        },
        [this, found, writes] { pendingEditsRead(found->toSend, found->waiting, writes); });
}

void AddressBookBase::pendingEditsRead(const QList<sAddressInfo> &toSend, int waiting,
                                       quint64 writes)
{
    m_pendingEditChecking = false;
    // A change kept meanwhile may have taken the place of one read here;
    // one of the signals asked for another reading.
    if (writes != m_pendingEditWrites || m_pendingEditAgain) {
        sendPendingEdits();
        return;
    }
    if (waiting == 0) {
        m_pendingEditTimer->stop();
        return;
    }
    if (m_pendingEditTimer->interval() != pendingEditCheckMs || !m_pendingEditTimer->isActive())
        m_pendingEditTimer->start(pendingEditCheckMs);
    // An edit went or got no answer while this was read: it settles first.
    if (toSend.isEmpty() || m_pendingEditOut || m_pendingEditUnanswered)
        return;
    // One at a time: the next goes once this one is answered.
    const sAddressInfo change = toSend.first();
    m_pendingEditOut = true;
    CLIENT_LOG("运行", LogModule::kAddressBook,
               QStringLiteral("提交等待中的地址修改，本地序号%1").arg(change.seq_id));
    QNetworkRequest request{QUrl(GlobalData::hostUrl() + editPath())};
    request.setSslConfiguration(NetworkSecurity::sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    NetworkSecurity::applySessionHeaders(request, g_sessionToken.toUtf8());
    request.setTransferTimeout(pendingEditTimeoutMs);
    const QJsonObject object =
        AddressBookMessages::addressObject(change, addressType, AddressBookMessages::Form::Edit);
    QNetworkReply *reply = SendOnce::post(&networkManager, request, QJsonDocument(object).toJson());
    const QPointer<AddressBookBase> self(this);
    connect(reply, &QNetworkReply::finished, this, [self, reply, change] {
        reply->deleteLater();
        if (self)
            self->settlePendingEdit(reply, change);
    });
}

void AddressBookBase::settlePendingEdit(QNetworkReply *reply, const sAddressInfo &change)
{
    m_pendingEditOut = false;
    // No usable answer: the gateway may have taken the change. Kept, and
    // asked about by a synchronisation run before it goes again.
    const auto unanswered = [this](const QString &why) {
        CLIENT_LOG("错误", LogModule::kAddressBook, why);
        m_pendingEditUnanswered = true;
        if (Controller *controller = GlobalData::instance()->addressBookController)
            controller->requestSyncRun();
    };
    if (reply->error() != QNetworkReply::NoError) {
        unanswered(QStringLiteral("等待中的地址修改提交失败:")
                   + NetworkSecurity::replyErrorText(reply));
        return;
    }
    const QByteArray body = reply->readAll();
    QString message;
    DatabaseOperator *database = db;
    if (AddressBookJsonParse::instance()->parseEditReply(body, message)) {
        // Written on pendingEditJobs' thread, after the readings asked
        // before it; the next reading sees it.
        m_pendingEditOut = true;
        // A change the file keeps after its answer would go again at once:
        // the next ones wait for a later round then.
        auto kept = std::make_shared<std::atomic<bool>>(false);
        pendingEditJobs->start(
            [database, change, kept](const OrderJobRunner::Progress &) {
                sAddressInfo stored = change;
                stored.operate_type = 0;
                if (!database || !database->updateAddress(stored.seq_id, stored)
                    || !AddressPendingEdits::forget(*database, change)) {
                    // Kept: the next attempt writes it.
                    CLIENT_LOG("错误", LogModule::kAddressBook, QStringLiteral("更新本地数据失败!"));
                    kept->store(true);
                }
            },
            [this, kept] {
                m_pendingEditOut = false;
                refreshList(addressType);
                if (!kept->load())
                    sendPendingEdits();
            });
        return;
    }
    if (GatewayReply::read(body).kind == GatewayReply::Refused) {
        // The gateway turned the change down: the entry stays as it holds it.
        CLIENT_LOG("错误", LogModule::kAddressBook,
                   QStringLiteral("等待中的地址修改被拒绝，本地序号%1，原因: %2")
                       .arg(QString::number(change.seq_id), message));
        m_pendingEditOut = true;
        auto kept = std::make_shared<std::atomic<bool>>(false);
        pendingEditJobs->start(
            [database, change, kept](const OrderJobRunner::Progress &) {
                if (database && !AddressPendingEdits::forget(*database, change)) {
                    CLIENT_LOG("错误", LogModule::kAddressBook, QStringLiteral("更新本地数据失败!"));
                    kept->store(true);
                }
            },
            [this, message, kept] {
                m_pendingEditOut = false;
                message_box::information(this, tr("提示"),
                                         tr("地址修改未被服务器接受：%1").arg(message), tr("确定"));
                // A change the file keeps would go again at once.
                if (!kept->load())
                    sendPendingEdits();
            });
        return;
    }
    unanswered(QStringLiteral("等待中的地址修改未得到有效答复，本地序号%1").arg(change.seq_id));
}

void AddressBookBase::sendPendingEditsAfterSync()
{
    m_pendingEditUnanswered = false;
    sendPendingEdits();
}
