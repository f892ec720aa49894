// The delivery page's list: status tiles, counts and pages, the quick search
// and the filter panel's search, the province groups, the replies of the
// page's requests.
#include "PrintTheDelivery.h"

#include "QOrderFilterWidget.h"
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

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalBlocker>
#include <QtMath>

namespace {

const QString kModule = QStringLiteral("打印发货");
const QString kSearchPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/%1/%2");

} // namespace

// ---- searches ----

void PrintTheDelivery::slot_orderSearchClicked()
{
    const QString key = m_searchTypeCombo->currentData().toString();
    const QString text = m_searchLine->text().trimmed();
    QJsonObject query;
    if (!text.isEmpty())
        query.insert(key, QJsonArray{text});
    const DatabaseOperator::ListCondition condition =
        text.isEmpty()
            ? DatabaseOperator::ListCondition{}
            : DatabaseOperator::ListCondition{
                m_searchColumns.value(key) + QStringLiteral(" like '%' || ? || '%'"), {text}};
    uploadPrintCounts([this, query, condition](bool ok) {
        if (!ok) {
            m_searchLine->searchRunning = false;
            return;
        }
        m_searchCondition = condition;
        requestFirstPage(Request_Search, 1, query);
    });
}

void PrintTheDelivery::slot_filterOrderClicked(QJsonObject &query,
                                               const DatabaseOperator::ListCondition &condition)
{
    // The condition's text holds "?" in place of every typed text: no names in the log.
    CLIENT_LOG(QStringLiteral("运行"), kModule,
               QStringLiteral(" 查询订单，查询条件[") + condition.sql + QLatin1Char(']'));
    QJsonObject keys = query;
    if (m_accountCombo && m_accountCombo->currentIndex() > 0)
        keys.insert(QStringLiteral("deptRelateCode"), m_accountCombo->currentData().toString());
    uploadPrintCounts([this, keys, condition](bool ok) {
        if (!ok)
            return;
        m_searchCondition = condition;
        requestFirstPage(Request_Filter, 20, keys);
    });
}

void PrintTheDelivery::requestFirstPage(int type, int pageSize, const QJsonObject &query)
{
    m_searchBody = QJsonDocument(query).toJson(QJsonDocument::Compact);
    m_requestType = type;
    m_requester->sendRequest(GlobalData::hostUrl() + kSearchPath.arg(1).arg(pageSize), m_searchBody,
                             true, true, type);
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
    if (pages == 0) {
        importSearchPages({}, 0);
        return;
    }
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
    if (reply.accepted() && reply.obj.isObject())
        GlobalData::instance()->setBusinessConfig(
            QJsonDocument(reply.objObject()).toJson(QJsonDocument::Compact));
}

// ---- replies ----

void PrintTheDelivery::slot_networkFinished(const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    switch (m_requestType) {
    case Request_Search:
    case Request_Filter: {
        if (!reply.accepted()) {
            message_box::information(m_mainWindow, QStringLiteral("错误"),
                                     reply.errorMessage.isEmpty()
                                         ? QStringLiteral("网络异常，请稍后再试！")
                                         : reply.errorMessage,
                                     QStringLiteral("确定"));
            m_searchLine->searchRunning = false;
            return;
        }
        const int total = reply.objObject().value(QStringLiteral("total")).toInt();
        queuePageRequests(total <= 0 ? 0 : (total + m_serverPageSize - 1) / m_serverPageSize);
        break;
    }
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

void PrintTheDelivery::slot_networkError(const QString &text)
{
    CLIENT_LOG(QStringLiteral("错误"), kModule, QStringLiteral("[响应] 请求失败：") + text);
    m_searchLine->searchRunning = false;
    stopLoading();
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
