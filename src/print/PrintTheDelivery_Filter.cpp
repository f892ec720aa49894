// The delivery page's list: status tiles, counts and pages, the quick search
// and the filter panel's search, the province groups, the replies of the
// page's requests.
#include "PrintTheDelivery.h"

#include "OrderSearchTerms.h"
#include "QOrderFilterWidget.h"
#include "ServerOrderImport.h"
#include "SqlTableModel.h"
#include "TableView.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/SearchLine.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include "communication/HttpThread.h"
#include "database/DisplaySettings.h"
#include "database/UserInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalBlocker>
#include <QtMath>

namespace {

const QString kModule = QStringLiteral("打印发货");
const QString kSearchPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/%1/%2");

// The chosen entry of the account combo; none when there is no combo.
OrderSearchTerms::AccountEntry accountEntry(const QComboBox *combo)
{
    OrderSearchTerms::AccountEntry entry;
    if (combo && combo->currentIndex() >= 0) {
        entry.text = combo->currentText();
        entry.data = combo->currentData();
    }
    return entry;
}

} // namespace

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
    if (OrderSearchTerms::applyAccount(body, accountEntry(m_accountCombo), searchAccount()))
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
    uploadPrintCounts([this](bool ok) {
        if (!ok) {
            m_searchLine->searchRunning = false;
            return;
        }
        selectTile(0);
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
    // The account keys go into the caller's object, as it is now.
    const bool restrict =
        OrderSearchTerms::applyAccount(query, accountEntry(m_accountCombo), searchAccount());
    const QByteArray body = QJsonDocument(query).toJson(QJsonDocument::Compact);
    uploadPrintCounts([this, body, condition, restrict](bool ok) {
        if (!ok)
            return;
        // The condition's text holds "?" in place of every typed text: no names in the log.
        CLIENT_LOG(QStringLiteral("运行"), kModule,
                   QStringLiteral(" 查询订单，查询条件[") + condition.sql + QLatin1Char(']'));
        selectTile(0);
        m_searchCondition =
            restrict ? OrderSearchTerms::restrictToSubmitted(condition) : condition;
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
    const QJsonValue lists = reply.objObject().value(QStringLiteral("lists"));
    if (!reply.accepted() || !lists.isArray()) {
        // A refused or unreadable reply says nothing about the gateway's
        // orders: the local rows stay.
        stopLoading();
        CLIENT_LOG(QStringLiteral("错误"), kModule,
                   QStringLiteral("[响应] 订单查询失败：") + reply.errorMessage);
        message_box::information(m_mainWindow, QStringLiteral("错误"),
                                 reply.errorMessage.isEmpty() ? networkErrorText()
                                                              : reply.errorMessage,
                                 QStringLiteral("确定"));
        return;
    }
    if (lists.toArray().isEmpty()) {
        // Found nothing: no submitted order of this search is left locally.
        stopLoading();
        if (m_db) {
            m_db->deleteSubmittedOrders();
            m_db->setOrdersSelected({}, false);
        }
        {
            const QSignalBlocker blocker(m_headerView);
            m_headerView->setChecked(false);
        }
        refreshCount();
        return;
    }
    const int total = reply.objObject().value(QStringLiteral("total")).toInt();
    m_serverPages.clear();
    ServerOrderImport::release(m_importedOrders);
    queuePageRequests(total <= 0 ? 0 : (total + m_serverPageSize - 1) / m_serverPageSize);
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

// ---- province groups ----

void PrintTheDelivery::slot_groupProvinceData(const QByteArray &body)
{
    m_requestType = Request_ProvinceGroups;
    m_requester->sendRequest(GlobalData::hostUrl()
                                 + QStringLiteral("/kx_nqp_toolbox/toolBoxService/f20"),
                             body, true, true, Request_ProvinceGroups);
}

void PrintTheDelivery::slot_groupProvinceGetData()
{
    const QJsonObject config =
        QJsonDocument::fromJson(GlobalData::instance()->businessConfig()).object();
    m_filterWidget->setProvinceGroups(
        config.value(QStringLiteral("userDefinedAddressGroup")).toString());
}

void PrintTheDelivery::handleProvinceGroupReply(const QJsonObject &reply)
{
    if (reply.value(QStringLiteral("success")).toBool()) {
        m_filterWidget->refreshGroupCombo();
        message_box::information(m_mainWindow, QStringLiteral("提示"),
                                 QStringLiteral("更新省份编组成功！"), QStringLiteral("确定"));
        refreshBusinessConfig();
        return;
    }
    // The panel keeps what was edited; the gateway keeps the old groups.
    message_box::information(m_mainWindow, QStringLiteral("错误"),
                             reply.value(QStringLiteral("errorMessage")).toString(),
                             QStringLiteral("确定"));
}

void PrintTheDelivery::handleAddressGroupReply(const QJsonObject &reply)
{
    const QJsonObject obj = reply.value(QStringLiteral("obj")).toObject();
    if (!obj.isEmpty())
        m_filterWidget->setProvinceGroups(
            obj.value(QStringLiteral("userDefinedAddressGroup")).toString());
}

void PrintTheDelivery::refreshBusinessConfig()
{
    m_requestType = Request_BusinessConfig;
    m_requester->sendRequest(GlobalData::hostUrl()
                                 + QStringLiteral("/kx_nqp_toolbox/toolBoxService/f21"),
                             QByteArray(), false, false, Request_BusinessConfig);
}

void PrintTheDelivery::handleBusinessConfigReply(const GatewayReply &reply)
{
    // Only a configuration the gateway vouches for replaces the cached one.
    if (reply.accepted() && reply.obj.isObject()) {
        GlobalData::instance()->setBusinessConfig(
            QJsonDocument(reply.objObject()).toJson(QJsonDocument::Compact));
        return;
    }
    CLIENT_LOG(QStringLiteral("错误"), kModule,
               QStringLiteral("[响应] 更新业务配置失败，保留原配置。") + reply.errorMessage);
}

// ---- replies ----

void PrintTheDelivery::slot_networkFinished(const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    switch (m_requestType) {
    case Request_Search:
    case Request_Filter:
        handleListReply(reply);
        break;
    case Request_Pages:
        if (!reply.saysNothing())
            importServerOrders(reply);
        break;
    case Request_MainlandWorkbook:
    case Request_OverseasWorkbook:
        downloadImportWorkbook(reply.envelope, m_requestType == Request_OverseasWorkbook);
        break;
    case Request_Pickup:
        handlePickupReply(reply.envelope);
        break;
    case Request_DeleteCancelled:
        handleDeleteCancelledReply(reply.envelope);
        break;
    case Request_ProvinceGroups:
        handleProvinceGroupReply(reply.envelope);
        break;
    case Request_AddressGroups:
        handleAddressGroupReply(reply.envelope);
        break;
    case Request_BusinessConfig:
        handleBusinessConfigReply(reply);
        break;
    default:
        break;
    }
}

QString PrintTheDelivery::networkErrorText()
{
    return tr("连接失败或者网络异常，请检查网络后重试！");
}

void PrintTheDelivery::slot_networkError(const QString &text)
{
    if (m_requestType != Request_Submit)
        stopLoading();
    m_searchLine->searchRunning = false;
    CLIENT_LOG(QStringLiteral("错误"), kModule, QStringLiteral("网络异常,") + text);
    // The configuration read after a saved group runs behind the clerk's back:
    // the save was reported, the cached configuration stays.
    if (m_requestType == Request_BusinessConfig)
        return;
    message_box::information(m_mainWindow, tr("错误"), networkErrorText(), tr("确定"));
}

void PrintTheDelivery::slot_threadFinished()
{
    const QVector<QByteArray> bodies = m_requestThread->getReplies();
    stopLoading();
    switch (m_requestType) {
    case Request_PrintCounts:
        handlePrintCountReply();
        return;
    case Request_Filter:
    case Request_Pages:
        importSearchPages(bodies, m_pagesQueued);
        break;
    case Request_Submit:
        handleSubmitReplies(bodies, m_batchesSent);
        break;
    case Request_Cancel:
        handleCancelReplies(bodies);
        break;
    default:
        break;
    }
    m_submitHold.release(); // a submission whose replies went elsewhere
}

void PrintTheDelivery::startLoading()
{
    if (m_mainWindow && m_mainWindow->metaObject()->indexOfSlot("slot_startLoading()") >= 0)
        QMetaObject::invokeMethod(m_mainWindow, "slot_startLoading", Qt::DirectConnection);
}

void PrintTheDelivery::stopLoading()
{
    if (m_mainWindow && m_mainWindow->metaObject()->indexOfSlot("slot_stopLoading()") >= 0)
        QMetaObject::invokeMethod(m_mainWindow, "slot_stopLoading", Qt::DirectConnection);
}

// ---- import ----


void PrintTheDelivery::slot_importSettingsClicked()
{
    emit showImportTemplate();
}

void PrintTheDelivery::slot_BatchImportClicked()
{
    openBatchImport();
    statistical_recorder::instance()->addCount(2); // batch_import_order
}

void PrintTheDelivery::slot_importStandardDownload()
{
    m_requestType = Request_MainlandWorkbook;
    m_requester->sendRequest(GlobalData::hostUrl()
                                 + QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f50/TY"),
                             QByteArray(), false, true, Request_MainlandWorkbook);
    statistical_recorder::instance()->addCount(3); // model download
}

void PrintTheDelivery::slot_importSeasStandardDownload()
{
    m_requestType = Request_OverseasWorkbook;
    m_requester->sendRequest(GlobalData::hostUrl()
                                 + QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f50/OUT"),
                             QByteArray(), false, true, Request_OverseasWorkbook);
    statistical_recorder::instance()->addCount(3); // model download
}
