// The delivery page's server search: the print-count upload every search
// waits for, the quick search and the filter panel's search, their pages and
// the storing of the orders found.
#include "PrintTheDelivery.h"

#include "CheckAllRunner.h"
#include "OrderSearchTerms.h"
#include "PrintCountUpload.h"
#include "ServerOrderImport.h"
#include "TableView.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/SearchLine.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include "communication/HttpThread.h"
#include "communication/ListPage.h"
#include "communication/SessionEvents.h"
#include "database/OrderRecord.h"
#include "database/UserInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalBlocker>

namespace {

const QString kSearchPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/%1/%2");

} // namespace

// ---- print counts ----

void PrintTheDelivery::uploadPrintCounts(std::function<void(bool)> done)
{
    if (m_upload)
        return; // the search that waits for the running upload goes first
    m_upload = std::make_unique<PrintCountUpload>(m_db, m_mainWindow);
    if (!m_upload->begin()) {
        const bool ok = m_upload->result();
        m_upload.reset();
        if (done)
            done(ok);
        return;
    }
    m_afterUpload = std::move(done);
    // A lost session sends nothing more; the batch out is settled by its
    // reply, also after the page's end (endWork).
    m_sessionWatch =
        connect(SessionEvents::instance(), &SessionEvents::sessionInvalid, this, [this] {
            if (m_upload)
                m_upload->sessionEnding();
        });
    sendPrintCountBatch();
}

void PrintTheDelivery::sendPrintCountBatch()
{
    // Each batch goes on a post of its own, which settles its reply against
    // this user's file even when the page has gone meanwhile.
    m_upload->setTimeout(m_requestThread->timeout());
    m_upload->sendCurrent(this, [this](bool more) { handlePrintCountReply(more); });
}

void PrintTheDelivery::handlePrintCountReply(bool more)
{
    if (!m_upload)
        return;
    if (more) {
        sendPrintCountBatch();
        return;
    }
    disconnect(m_sessionWatch);
    const bool ok = m_upload->result();
    m_upload.reset();
    const std::function<void(bool)> done = std::move(m_afterUpload);
    m_afterUpload = nullptr;
    if (done)
        done(ok);
}

// ---- searches ----

OrderSearchTerms::Account PrintTheDelivery::searchAccount() const
{
    GlobalData *data = GlobalData::instance();
    OrderSearchTerms::Account account;
    account.accountType = data->accountType;
    account.allData = data->hasDataPermission(0);
    account.departmentData = data->hasDataPermission(1);
    if (m_db) {
        sUserInfo user;
        if (m_db->loadCurrentUser(user)) {
            account.userId = user.userId;
            account.deptRelateCode = user.dept_relate_code;
        }
    }
    return account;
}

void PrintTheDelivery::applyAccountKeys(QJsonObject &body)
{
    if (OrderSearchTerms::applyAccount(body, AccountChoice::current(m_accountCombo),
                                       searchAccount()))
        m_searchCondition = OrderSearchTerms::restrictToSubmitted(m_searchCondition);
}

QByteArray PrintTheDelivery::buildSearchBody(const QStringList &terms)
{
    const QString key = m_searchTypeCombo->currentData().toString();
    if (key.isEmpty())
        return QByteArray();
    QJsonObject body{{key, QJsonArray::fromStringList(terms)}};
    applyAccountKeys(body);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

void PrintTheDelivery::slot_orderSearchClicked()
{
    if (m_storingSearch)
        return; // the search whose rows are being stored goes first
    uploadPrintCounts([this](bool ok) {
        if (!ok) {
            m_searchLine->searchRunning = false;
            return;
        }
        // The search's answer brings the counters: those shown stay till then.
        selectTile(0, true);
        const QStringList terms = OrderSearchTerms::parse(m_searchLine->text());
        if (terms.isEmpty()) {
            // Nothing but commas and blanks: nothing to search.
            m_searchLine->clear();
            m_searchLine->searchEdit()->setFocus();
            m_searchLine->searchRunning = false;
            return;
        }
        m_searchTerms = terms;
        const QString key = m_searchTypeCombo->currentData().toString();
        const QString column = m_searchColumns.value(key, QStringLiteral("waybill_no"));
        m_searchCondition = OrderSearchTerms::condition(
            column, terms, !GlobalData::instance()->childEncrypt().isEmpty());
        m_searchBody = buildSearchBody(terms);
        sendFirstRequest(Request_Search, 1);
    });
}

void PrintTheDelivery::slot_filterOrderClicked(QJsonObject &query,
                                               const DatabaseOperator::ListCondition &condition)
{
    if (m_storingSearch)
        return; // the search whose rows are being stored goes first
    // The account keys go into the caller's object, as it is now.
    const bool restrict = OrderSearchTerms::applyAccount(
        query, AccountChoice::current(m_accountCombo), searchAccount());
    const QByteArray body = QJsonDocument(query).toJson(QJsonDocument::Compact);
    uploadPrintCounts([this, body, condition, restrict](bool ok) {
        if (!ok)
            return;
        // The condition's text holds "?" in place of every typed text: no names in the log.
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                   QStringLiteral(" 查询订单，查询条件[") + condition.sql + QLatin1Char(']'));
        // The search's answer brings the counters: those shown stay till then.
        selectTile(0, true);
        m_searchCondition = restrict ? OrderSearchTerms::restrictToSubmitted(condition) : condition;
        m_searchBody = body;
        sendFirstRequest(Request_Filter, 20);
    });
}

void PrintTheDelivery::sendFirstRequest(int type, int pageSize)
{
    m_requestType = type;
    m_requester->sendRequest(GlobalData::hostUrl() + kSearchPath.arg(1).arg(pageSize), m_searchBody,
                             true, true, type);
}

void PrintTheDelivery::handleListReply(const GatewayReply &reply)
{
    m_searchLine->searchRunning = false;
    const ServerOrderImport::FirstReply first =
        ServerOrderImport::readFirstReply(reply, m_serverPageSize);
    switch (first.kind) {
    case ServerOrderImport::FirstReply::Refused:
    case ServerOrderImport::FirstReply::NoReply:
    case ServerOrderImport::FirstReply::Malformed: {
        // A refused, missing or unreadable reply says nothing about the
        // gateway's orders: the local rows stay.
        stopLoading();
        const bool malformed = first.kind == ServerOrderImport::FirstReply::Malformed;
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   malformed ? QStringLiteral("[响应] 订单查询结果格式错误：") + first.problem
                             : QStringLiteral("[响应] 订单查询失败：") + reply.errorMessage);
        QString text = malformed ? tr("服务器数据异常。") : reply.errorMessage;
        if (text.isEmpty())
            text = networkErrorText();
        message_box::information(m_mainWindow, tr("错误"), text, tr("确定"));
        return;
    }
    case ServerOrderImport::FirstReply::NoOrders:
        // Found nothing: no submitted order of this search is left locally.
        // The delete passes over every order, so it is stored as a search's
        // orders are, off the GUI thread.
        stopLoading();
        storeSearchOrders({}, true, [this] {
            {
                const QSignalBlocker blocker(m_headerView);
                m_headerView->setChecked(false);
            }
            refreshCount();
            uncheckAfterSearch();
        });
        return;
    case ServerOrderImport::FirstReply::Orders:
        break;
    }
    m_serverPages.clear();
    ServerOrderImport::release(m_importedOrders);
    queuePageRequests(first.pages);
}

void PrintTheDelivery::queuePageRequests(int pages)
{
    QStringList urls;
    QList<QByteArray> bodies;
    for (int page = 1; page <= pages; ++page) {
        urls << GlobalData::hostUrl() + kSearchPath.arg(page).arg(m_serverPageSize);
        bodies << m_searchBody;
    }
    m_pagesQueued = pages;
    m_requestType = Request_Pages;
    if (pages == 0)
        return;
    startLoading();
    m_requestThread->addRequests(urls, bodies);
    m_requestThread->start();
}

// ---- server orders ----

OrderMaskFlags PrintTheDelivery::maskFlags() const
{
    OrderMaskFlags f;
    f.active = m_maskOrders;
    f.senderContact = m_maskSenderContact;
    f.senderPhone = m_maskSenderPhone;
    f.senderAddress = m_maskSenderAddress;
    f.receiverContact = m_maskReceiverContact;
    f.receiverPhone = m_maskReceiverPhone;
    f.receiverAddress = m_maskReceiverAddress;
    return f;
}

void PrintTheDelivery::orderFromServerJson(OrderRecord &record, const QJsonObject &order)
{
    ::orderFromServerJson(record, order, maskFlags());
}

bool PrintTheDelivery::importSearchPages(const QVector<QByteArray> &bodies, int expectedPages)
{
    QVector<QJsonDocument> documents;
    for (const QByteArray &body : bodies)
        documents << QJsonDocument::fromJson(body);
    return importSearchPages(documents, expectedPages);
}

bool PrintTheDelivery::importSearchPages(const QVector<QJsonDocument> &bodies, int expectedPages)
{
    ServerOrderImport::release(m_importedOrders);
    m_serverPages.clear();
    m_maskOrders = true;
    QStringList skipped;
    if (!ServerOrderImport::collect(bodies, expectedPages, maskFlags(), m_importedOrders,
                                    &skipped, m_serverPageSize)) {
        m_searchLine->searchRunning = false;
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 订单查询结果不完整，收到%1页，应有%2页")
                       .arg(bodies.size())
                       .arg(expectedPages));
        // Nothing of the search is stored: the list is as it was.
        message_box::information(m_mainWindow, tr("提示"),
                                 tr("订单查询结果不完整，请重新查询！") + QLatin1Char('\n')
                                     + listNotRefreshedText(),
                                 tr("确定"));
        return false;
    }
    const bool whole = skipped.isEmpty();
    storeSearchOrders(std::exchange(m_importedOrders, {}), whole, [this, skipped] {
        refreshCount();
        uncheckAfterSearch();
        QStringList tiles;
        for (TableViewTitleLabel *tile : qAsConst(m_statusTiles))
            tiles << tile->titleWithCount();
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                   QStringLiteral("订单查询结果，") + tiles.join(QStringLiteral("，")));
        m_listCondition = {};
        reportSkippedOrders(skipped);
    });
    return true;
}

void PrintTheDelivery::importServerOrders(const GatewayReply &reply)
{
    // Only an accepted page with its list and a "total" of at least as many
    // orders is a page; anything else adds nothing and changes no row.
    const QJsonValue lists = reply.objObject().value(QStringLiteral("lists"));
    if (!reply.accepted() || !lists.isArray()
        || replyNumber(reply.objObject(), QStringLiteral("total"), -1) < lists.toArray().size()) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 订单查询分页无效：") + reply.errorMessage);
        return;
    }
    OrderMaskFlags mask = maskFlags();
    mask.active = true; // contacts as the session may see them
    const int total = m_serverPages.add(reply.envelope, mask);
    if (m_serverPages.count() + m_serverPages.skipped().size() < total)
        return; // the other pages are still to come
    const QStringList skipped = m_serverPages.skipped();
    QVector<OrderRecord *> records = m_serverPages.takeRecords();
    m_serverPages.clear();
    storeSearchOrders(std::move(records), skipped.isEmpty(), [this, skipped] {
        m_currentPage = 1;
        refreshCount();
        reportSkippedOrders(skipped);
    });
}

void PrintTheDelivery::storeSearchOrders(QVector<OrderRecord *> records, bool whole,
                                         std::function<void()> then)
{
    // One transaction over the submitted rows (a quarter of a second and
    // more on a large table): on the page's job thread under the busy
    // overlay. The records go with the job, which frees them whenever it
    // ends, also when the page stops it; nothing here touches them meanwhile.
    auto owned = std::shared_ptr<QVector<OrderRecord *>>(
        new QVector<OrderRecord *>(std::move(records)), [](QVector<OrderRecord *> *list) {
            ServerOrderImport::release(*list);
            delete list;
        });
    // The search stays running until its rows are stored: the search line
    // takes no new one, a new search or filter is not sent, and the steps a
    // clerk starts wait (runAfterMarks).
    m_searchLine->searchRunning = true;
    m_storingSearch = true;
    auto stored = std::make_shared<bool>(false);
    auto failure = std::make_shared<QSqlError>();
    DatabaseOperator *db = m_db;
    m_orderJobs->start(
        [db, owned, whole, stored, failure](const OrderJobRunner::Progress &) {
            db->clearUserFileWriteError();
            *stored = ServerOrderImport::store(db, *owned, whole);
            if (!*stored)
                *failure = db->userFileWriteError();
        },
        [this, stored, failure, then] {
            // On the GUI thread, before the job's overlay goes down: the
            // un-tick that follows takes it over.
            m_storingSearch = false;
            m_searchLine->searchRunning = false;
            if (*stored)
                then();
            else
                message_box::information(m_mainWindow, tr("错误"),
                                         DatabaseOperator::refusalText(tr("保存查询到的订单失败！"),
                                                                       *failure),
                                         tr("确定"));
            // The steps the clerk started meanwhile, after the un-tick.
            const QVector<void (PrintTheDelivery::*)()> steps =
                std::exchange(m_stepsAfterStore, {});
            for (void (PrintTheDelivery::*step)() : steps)
                (this->*step)();
        });
}

void PrintTheDelivery::uncheckAfterSearch()
{
    // The statement passes over every order (seconds on a large table), so
    // it goes off the GUI thread under the busy overlay, in slices, and
    // writes the ticked rows alone; the page and the counters follow when it
    // ends (check-all's finished), and a click meanwhile waits for it. When
    // the counters were read just now and none is ticked, nothing runs;
    // otherwise the slices write the ticked rows alone (none, maybe).
    if (!m_db || (m_checkAll->isSettled() && m_countersRead && m_counters.selected == 0))
        return;
    m_checkAll->start({QStringLiteral("select_status = 1"), {}}, false);
}

void PrintTheDelivery::reportSkippedOrders(const QStringList &orderIds)
{
    if (orderIds.isEmpty())
        return;
    // The rows of these orders kept what they held: a row is never stored
    // without its waybill number.
    QStringList named = orderIds;
    named.removeAll(QString());
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
               QStringLiteral("[响应] 订单查询结果中%1个订单没有运单号，未保存，订单号：[%2]")
                   .arg(orderIds.size())
                   .arg(named.join(QLatin1Char(','))));
    message_box::information(m_mainWindow, tr("提示"),
                             tr("%n个订单没有运单号，未保存。", nullptr, orderIds.size()), tr("确定"));
}
