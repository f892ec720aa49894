// The delivery page's first operations: the print-count upload before a
// search, the replies that store server orders, the export identity check,
// the checked rows, the rail next-morning check, the batch import and the
// standard import workbooks.
#include "PrintTheDelivery.h"

#include "OrderBatchImportDialog.h"
#include "PrintCountUpload.h"
#include "RailCheck.h"
#include "ServerOrderImport.h"
#include "SqlTableModel.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/OrderExportInfo.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/SearchLine.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include "communication/HttpThread.h"
#include "communication/NetworkSecurity.h"
#include "communication/SessionEvents.h"
#include "database/OrderRecord.h"
#include "login/security/ExportAuthorization.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QToolTip>
#include <QUrl>

namespace {

const QString kModule = QStringLiteral("打印发货");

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
    m_sessionWatch =
        connect(SessionEvents::instance(), &SessionEvents::sessionInvalid, this, [this] {
            if (m_upload)
                m_upload->sessionLost();
        });
    sendPrintCountBatch();
}

void PrintTheDelivery::sendPrintCountBatch()
{
    m_requestType = Request_PrintCounts;
    // finished() of the last batch may still be on its way out of the thread.
    m_requestThread->wait();
    m_requestThread->addRequests({GlobalData::hostUrl() + QLatin1String(PrintCountUpload::path())},
                                 {m_upload->currentBody()});
    m_requestThread->start();
}

void PrintTheDelivery::handlePrintCountReply()
{
    const QVector<QByteArray> replies = m_requestThread->getReplies();
    if (!m_upload)
        return;
    if (!m_upload->isFinished()
        && m_upload->handleReply(replies.isEmpty() ? nullptr : &replies.first())) {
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
    m_searchLine->searchRunning = false;
    ServerOrderImport::release(m_importedOrders);
    m_serverPages.clear();
    m_maskOrders = true;
    if (!ServerOrderImport::collect(bodies, expectedPages, maskFlags(), m_importedOrders)) {
        CLIENT_LOG(QStringLiteral("错误"), kModule,
                   QStringLiteral("[响应] 订单查询结果不完整，收到%1页，应有%2页")
                       .arg(bodies.size())
                       .arg(expectedPages));
        message_box::information(m_mainWindow, QStringLiteral("提示"),
                                 QStringLiteral("订单查询结果不完整，请重新查询！"),
                                 QStringLiteral("确定"));
        return false;
    }
    const bool stored = ServerOrderImport::store(m_db, m_importedOrders);
    ServerOrderImport::release(m_importedOrders);
    if (!stored) {
        message_box::information(m_mainWindow, QStringLiteral("错误"),
                                 QStringLiteral("保存查询到的订单失败！"), QStringLiteral("确定"));
        return false;
    }
    if (m_db)
        m_db->setOrdersSelected({}, false);
    refreshCount();
    QStringList tiles;
    for (TableViewTitleLabel *tile : qAsConst(m_statusTiles))
        tiles << tile->titleWithCount();
    CLIENT_LOG(QStringLiteral("运行"), kModule,
               QStringLiteral("订单查询结果，") + tiles.join(QStringLiteral("，")));
    m_listCondition = {};
    return true;
}

void PrintTheDelivery::importServerOrders(const GatewayReply &reply)
{
    // Only an accepted page with its list is a page; anything else adds
    // nothing and changes no row.
    if (!reply.accepted()
        || !reply.objObject().value(QStringLiteral("lists")).isArray()) {
        CLIENT_LOG(QStringLiteral("错误"), kModule,
                   QStringLiteral("[响应] 订单查询分页无效：") + reply.errorMessage);
        return;
    }
    OrderMaskFlags mask = maskFlags();
    mask.active = true; // contacts as the session may see them
    const int total = m_serverPages.add(reply.envelope, mask);
    if (m_serverPages.count() != total)
        return; // the other pages are still to come
    const bool stored = ServerOrderImport::store(m_db, m_serverPages.records());
    m_serverPages.clear();
    if (!stored) {
        message_box::information(m_mainWindow, QStringLiteral("错误"),
                                 QStringLiteral("保存查询到的订单失败！"), QStringLiteral("确定"));
        return;
    }
    m_currentPage = 1;
    refreshCount();
}

// ---- checked rows ----

void PrintTheDelivery::selectedSeqIds(QList<int> &out, bool all)
{
    out.clear();
    if (m_db)
        out = m_db->selectedOrderSeqIds(all ? DatabaseOperator::ListCondition{} : m_listCondition);
}


bool PrintTheDelivery::hasCancelledOrder(const QList<int> &seqIds)
{
    return m_db && m_db->orderStatuses(seqIds).contains(QStringLiteral("7"));
}

// ---- rail next-morning ----

bool PrintTheDelivery::checkHsrNextMorning(const QList<OrderRecord *> &records, QString &error)
{
    return ::checkHsrNextMorning(records, error, hsrAuthorizations, hsrDeadlinesByCity,
                                 Clock::now().time());
}

// ---- batch import ----

void PrintTheDelivery::openBatchImport()
{
    bool railOrders = false;
    if (runBatchImportDialog) {
        railOrders = runBatchImportDialog(m_mainWindow);
    } else {
        OrderBatchImportDialog dialog(m_mainWindow);
        dialog.exec();
        railOrders = dialog.storedRailOrders();
    }
    selectTile(1);
    if (GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail) && railOrders)
        slot_orderCommitClicked();
}

// ---- standard import workbooks ----

void PrintTheDelivery::showTipAt(QWidget *widget, const QString &text)
{
    QToolTip::showText(widget->mapToGlobal(QPoint(0, 0)),
                       QStringLiteral("<font color='red'>%1</font>").arg(text), widget);
}

void PrintTheDelivery::downloadImportWorkbook(const QJsonObject &reply, bool international)
{
    const QString link = reply.value(QStringLiteral("obj")).toString();
    if (link.isEmpty()) {
        showTipAt(m_newOrderButton, tr("下载链接为空！"));
        return;
    }
    const QUrl url(link, QUrl::TolerantMode);
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        CLIENT_LOG(QStringLiteral("错误"), kModule,
                   QStringLiteral("[响应] 下载链接不是http(s)链接，未下载。"));
        message_box::information(m_mainWindow, QStringLiteral("错误"), QStringLiteral("下载失败！"),
                                 QStringLiteral("确定"));
        return;
    }
    const QString name = international ? QStringLiteral("捷寄标准批量导入模板(境外件).xls")
                                       : QStringLiteral("捷寄标准批量导入模板(内地件).xls");
    GlobalData *data = GlobalData::instance();
    const QString path = FileDialogs::getSaveFileName(
        m_mainWindow, QStringLiteral("保存文件"), data->lastDirectory() + QLatin1Char('/') + name,
        QStringLiteral("excel(*.xls *.xlsx)"));
    if (path.isEmpty())
        return;
    data->setLastDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));

    startLoading();
    if (!m_downloads)
        m_downloads = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    if (url.scheme() == QLatin1String("https"))
        request.setSslConfiguration(NetworkSecurity::sslConfiguration());
    // No token or other header: the link is the server's, not the gateway's.
    QNetworkReply *download = m_downloads->get(request);
    connect(download, &QNetworkReply::finished, this, [this, download, path] {
        download->deleteLater();
        stopLoading();
        if (download->error() != QNetworkReply::NoError) {
            message_box::information(m_mainWindow, QStringLiteral("错误"),
                                     QStringLiteral("下载失败！"), QStringLiteral("确定"));
            CLIENT_LOG(QStringLiteral("错误"), kModule,
                       QStringLiteral("[响应] 下载失败：") + download->errorString());
            return;
        }
        const QByteArray content = download->readAll();
        // Through a save file: the chosen file changes only when the whole workbook is written.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
            && file.commit())
            return;
        CLIENT_LOG(QStringLiteral("错误"), kModule,
                   QStringLiteral("[响应] 保存模板失败：") + file.errorString());
        message_box::information(m_mainWindow, QStringLiteral("错误"),
                                 QStringLiteral("保存文件失败，请选择其他位置！"),
                                 QStringLiteral("确定"));
    });
}
