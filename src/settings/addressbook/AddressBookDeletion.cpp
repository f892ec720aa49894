// 删除 of the checked entries of an address book: the checked rows read after
// the marks that came before (off the GUI thread on a large book, the clerk
// waiting under the busy overlay), the question, the rows the server never
// received removed at once, the others sent to the gateway in pages of 500
// and removed once it confirms them (the replies read and the rows removed
// off the GUI thread).
#include "AddressBookBase.h"

#include <QHash>
#include <QJsonDocument>
#include <QSqlError>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

#include "AddressBookJson.h"
#include "AddressBookReader.h"
#include "AddressBookView.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "communication/HttpThread.h"
#include "database/OrderJobRunner.h"
#include "database/UserInfo.h"

void AddressBookBase::slotDeleteItem()
{
    runBetweenPagesThen(
        [this](std::function<void()> finished) { deleteCheckedItems(std::move(finished)); });
}

AddressBookBase::CheckedRows
AddressBookBase::collectChecked(const QVector<DatabaseOperator::CheckedAddress> &rows,
                                bool subAccount, const QString &userId)
{
    CheckedRows out;
    QJsonArray serverIds;
    out.ids.reserve(rows.size());
    for (const DatabaseOperator::CheckedAddress &row : rows) {
        out.ids << row.seqId;
        if (subAccount && row.orderUserId != userId)
            out.foreign = true;
        if (row.userId.isEmpty()) {
            out.localIds << row.seqId;
        } else {
            serverIds.append(row.userId);
            out.pending.insert(row.seqId, row.userId);
        }
    }
    for (const QJsonArray &page : AddressBookMessages::splitPages(serverIds, kDeletePageSize))
        out.bodies << QJsonDocument(page).toJson();
    return out;
}

void AddressBookBase::deleteCheckedItems(std::function<void()> finished)
{
    if (!finished)
        finished = [] {};
    if (!db) {
        finished();
        return;
    }
    sUserInfo user;
    db->loadCurrentUser(user);
    const bool subAccount = GlobalData::instance()->accountType == 2;
    // The rows the list shows now, as the marks before this stand.
    const DatabaseOperator::AddressBookFilter rows = filter;
    QVector<DatabaseOperator::CheckedAddress> found;
    const bool counted = m_lastSteps[AddressBookReader::CountRead] <= guiReadSteps;
    if (writeHere(counted, [&](const DatabaseOperator::BookReadLimit &limit) {
            return db->checkedAddresses(rows, found, limit);
        })) {
        deleteSelected(collectChecked(found, subAccount, user.userId), std::move(finished));
        return;
    }
    DatabaseOperator *database = db;
    auto read = std::make_shared<CheckedRows>();
    const QString userId = user.userId;
    runLong(
        [database, rows, subAccount, userId,
         read](const std::function<bool(qint64, qint64)> &progress) {
            QVector<DatabaseOperator::CheckedAddress> checked;
            database->checkedAddresses(rows, checked,
                                       {-1, [&progress] { return !progress(0, 1); }, nullptr});
            *read = collectChecked(checked, subAccount, userId);
        },
        [this, read, finished] { deleteSelected(*read, finished); }, true, false);
}

void AddressBookBase::deleteSelected(const CheckedRows &rows, std::function<void()> finished)
{
    if (!finished)
        finished = [] {};
    if (rows.ids.isEmpty()) {
        message_box::information(this, tr("警告"), tr("请先勾选项"), tr("确定"));
        finished();
        return;
    }
    if (message_box::question(this, tr("警告"),
                              tr("是否确认删除选中的%n条数据？", nullptr, rows.ids.size()), tr("取消"),
                              tr("确定"))
        != 1) {
        finished();
        return;
    }
    // A sub-account may not delete another user's rows: nothing goes.
    if (rows.foreign) {
        message_box::question(this, tr("警告"), tr("不能删除不属于自己的数据！"), tr("取消"),
                              tr("确定"));
        finished();
        return;
    }
    // An entry sent without an answer yet may be at the gateway already: its
    // key stays, so the synchronisation deletes the gateway's copy instead of
    // bringing it back.
    db->clearUserFileWriteError();
    if (!db->keepDroppedAddressKeys(rows.localIds)) {
        message_box::information(this, tr("警告"), db->refusalText(tr("本地数据库更新失败!")),
                                 tr("确定"));
        finished();
        return;
    }
    deleteMap = rows.pending;
    if (!rows.bodies.isEmpty()) {
        // Under the overlay until the gateway's answers are applied.
        holdOverlay(OverlayServerDelete, true);
        deleteCheckedBodies(rows.bodies, rows.pending.size());
    }
    deleteRows(rows.localIds, true, [this, finished] {
        view->setHeaderChecked(false);
        currentPage = 0;
        refreshList(addressType);
        // Entries held as at the gateway may have gone: the line counts the rest.
        slotUploadsAtGateway();
        finished();
    });
}

void AddressBookBase::deleteRows(const QVector<int> &ids, bool checkedUnsynced,
                                 std::function<void()> done)
{
    // A few rows go at once; many in slices off the GUI thread.
    constexpr int kRowsDeletedHere = 2000;
    if (!db || ids.isEmpty()
        || writeHere(ids.size() <= kRowsDeletedHere,
                     [&](const DatabaseOperator::BookReadLimit &limit) {
                         return db->deleteAddresses(ids, checkedUnsynced, limit);
                     })) {
        done();
        return;
    }
    DatabaseOperator *database = db;
    // A slice the file refused leaves its rows in the book (the list shows
    // them); the clerk hears why once the job has ended.
    auto refused = std::make_shared<std::atomic<bool>>(false);
    // The store's answer, read once the job has ended (refused orders it).
    auto failure = std::make_shared<QSqlError>();
    runLong(
        [database, ids, checkedUnsynced, refused,
         failure](const std::function<bool(qint64, qint64)> &progress) {
            database->clearUserFileWriteError();
            bool ended = false;
            const bool deleted = database->deleteAddressesInSlices(
                ids, checkedUnsynced, [&](qint64 n, qint64 total) {
                    ended = !progress(n, total);
                    return !ended;
                });
            if (!deleted && !ended) {
                *failure = database->userFileWriteError();
                refused->store(true);
            }
        },
        [this, refused, failure, done = std::move(done)] {
            if (done)
                done();
            if (refused->load())
                message_box::information(
                    this, tr("错误"),
                    DatabaseOperator::refusalText(tr("本地数据库更新失败!"), *failure),
                    tr("确定"));
        },
        true);
}

void AddressBookBase::deleteChecked(const QList<QJsonArray> &pages)
{
    if (pages.isEmpty())
        return;
    QList<QByteArray> bodies;
    for (const QJsonArray &page : pages)
        bodies << QJsonDocument(page).toJson();
    deleteCheckedBodies(bodies, kDeletePageSize * (pages.size() - 1) + pages.last().size());
}

void AddressBookBase::deleteCheckedBodies(const QList<QByteArray> &bodies, int count)
{
    if (bodies.isEmpty())
        return;
    QStringList urls;
    const QString url = GlobalData::hostUrl() + deletePath();
    for (int i = 0; i < bodies.size(); ++i)
        urls << url;
    deleteThread->addRequests(urls, bodies);
    deleteThread->start(QThread::InheritPriority);
    CLIENT_LOG("运行", LogModule::kSettings,
               (addressType == 0 ? QStringLiteral("删除寄件人信息，共删除%1条")
                                 : QStringLiteral("删除收件人信息，共删除%1条"))
                   .arg(count));
}

QVector<int> AddressBookBase::confirmedDeletions(const QVector<QByteArray> &replies,
                                                 QMap<int, QString> &pending)
{
    // The rows of each server id, in seq_id order: a confirmed id takes the
    // first of them still pending.
    QHash<QString, QVector<int>> rowsOf;
    rowsOf.reserve(pending.size());
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        rowsOf[it.value()].append(it.key());
    QVector<int> result;
    for (const QByteArray &body : replies) {
        QString message;
        const QList<AddressBookMessages::DeleteResult> entries =
            AddressBookMessages::parseDeleteReply(body, &message);
        for (const AddressBookMessages::DeleteResult &entry : entries) {
            if (!entry.succeeded)
                continue;
            auto rowsIt = rowsOf.find(entry.serverId);
            if (rowsIt == rowsOf.end() || rowsIt->isEmpty())
                continue;
            const int seqId = rowsIt->takeFirst();
            result.append(seqId);
            pending.remove(seqId);
        }
        if (entries.isEmpty())
            CLIENT_LOG("错误", LogModule::kAddressBook, QStringLiteral("错误:") + message);
    }
    return result;
}

QVector<int> AddressBookBase::parseDeleteReply(const QByteArray &body)
{
    return confirmedDeletions({body}, deleteMap);
}

void AddressBookBase::slot_batchDeleteFinished()
{
    const QVector<QByteArray> replies = deleteThread->getReplies();
    QThreadPool::globalInstance()->setMaxThreadCount(8);
    // The replies are read and the confirmed rows removed off the GUI thread;
    // those the gateway did not confirm stay (and keep their marks).
    auto pending = std::make_shared<QMap<int, QString>>(std::exchange(deleteMap, {}));
    DatabaseOperator *database = db;
    // The store's answer when it refused the confirmed rows; none when they
    // went (or the job was ended).
    auto failure = std::make_shared<std::optional<QSqlError>>();
    runLong(
        [database, replies, pending,
         failure](const std::function<bool(qint64, qint64)> &progress) {
            const QVector<int> confirmed = confirmedDeletions(replies, *pending);
            // Refused, the rows the gateway deleted stay in the book until
            // the next synchronisation, which no longer brings them and
            // takes them off; nothing goes to the gateway for them again.
            if (!database || confirmed.isEmpty())
                return;
            database->clearUserFileWriteError();
            bool ended = false;
            const bool deleted = database->deleteAddressesInSlices(
                confirmed, false, [&](qint64 n, qint64 total) {
                    ended = !progress(n, total);
                    return !ended;
                });
            if (!deleted && !ended)
                *failure = database->userFileWriteError();
        },
        [this, pending, failure] {
            deleteMap = *pending;
            holdOverlay(OverlayServerDelete, false);
            refreshList(addressType);
            if (failure->has_value())
                message_box::information(
                    this, tr("提示"),
                    DatabaseOperator::refusalText(
                        tr("服务器已删除选中的数据，本地数据库未能删除：列表中仍显示的这些数据将在下次"
                           "同步时移除。"),
                        **failure),
                    tr("确定"));
        },
        true);
}
