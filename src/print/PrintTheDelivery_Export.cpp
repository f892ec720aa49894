// The delivery page's export of orders after the identity check.
#include "PrintTheDelivery.h"

#include "SqlTableModel.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/OrderExportInfo.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "communication/HttpCommObject.h"
#include "login/security/ExportAuthorization.h"
#include "platform/Clock.h"

#include <QSqlDatabase>

namespace {

// The rows of the list (the checked ones only when checkedOnly), split by flow.
void seqIdsByFlow(DatabaseOperator *db, const DatabaseOperator::ListCondition &condition,
                  const QString &orderBy, bool checkedOnly, QList<int> &mainland, QList<int> &other)
{
    // Both lists are emptied before the database check, so without a database the caller gets two
    // empty lists and not what they held before.
    mainland.clear();
    other.clear();
    if (!db)
        return;
    QList<int> flows;
    // The query fills flows alongside ids: entry i of one belongs to entry i of the other, so the
    // two must stay equally long and in the same order. Ids 5, 8, 9 with flows 0, 1, 0 give
    // mainland 5, 9 and other 8, each list keeping the order of orderBy.
    const QList<int> ids = db->exportOrderSeqIds(condition, orderBy, checkedOnly, &flows);
    for (int i = 0; i < ids.size(); ++i)
        (flows.at(i) == 0 ? mainland : other).append(ids.at(i));
}

} // namespace

void PrintTheDelivery::selectedSeqIdsByFlow(QList<int> &mainland, QList<int> &other)
{
    // The checked rows are read from the database and not from the view, so the marks have to be
    // settled before the query runs. Without a model the order is an empty string.
    settleMarks();
    seqIdsByFlow(m_db, m_listCondition, m_model ? m_model->orderBy() : QString(), true, mainland,
                 other);
}

bool PrintTheDelivery::sendExportSmsCode()
{
    const QString network = tr("网络异常，请检查网络连接！");
    // The same text fills both message arguments, so the clerk reads the network message whichever
    // of them is shown. requestExportAuthorization passes two different texts, because there the
    // code itself can be wrong.
    return askExportGateway(m_mainWindow, *m_requester,
                            GlobalData::hostUrl()
                                + QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f80"),
                            network, network);
}

bool PrintTheDelivery::requestExportAuthorization(const QString &path, const QString &suffix)
{
    return askExportGateway(m_mainWindow, *m_requester, GlobalData::hostUrl() + path + suffix,
                            tr("验证码错误!"), tr("网络异常，请检查网络连接！"));
}

// Runs the identity check once, with the page supplying the two gateway calls as callbacks. The
// result goes back unchanged to slot_orderExportClicked, which compares it with Back and
// Authorized.
int PrintTheDelivery::verifyExportIdentity()
{
    ExportAuthSettings settings = ExportAuthSettings::forOrders();
    settings.deniedResult = 0;
    ExportAuthRequests requests;
    requests.sendSmsCode = [this] { return sendExportSmsCode(); };
    requests.checkIdentity = [this](const QString &path, const QString &suffix) {
        return requestExportAuthorization(path, suffix);
    };
    return runExportAuthorization(m_mainWindow, m_db, settings, requests);
}

void PrintTheDelivery::recordExportStatistics(int count)
{
    // No record is added for an export that wrote no rows, which is what the caller's sum comes to
    // when neither workbook was written.
    if (count < 1)
        return;
    OrderExportInfo info;
    info.exportTime = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    info.exportConditions = m_statusFilter.sql;
    info.orderRecords = count;
    info.exportType = 0;
    statistical_recorder::instance()->addExportRecord(info);
}

void PrintTheDelivery::slot_orderExportClicked()
{
    if (!m_db)
        return;
    // The slot hands over its own address so that it can be run again later; a true result means
    // this call ends here and must not read the marks.
    if (runAfterMarks(&PrintTheDelivery::slot_orderExportClicked))
        return;
    QList<int> mainland;
    QList<int> other;
    selectedSeqIdsByFlow(mainland, other);
    // With nothing checked, the export takes every row of the current list condition. Both lists
    // are tested together: one checked overseas order is enough to limit the export to that order,
    // even though mainland is empty.
    if (mainland.isEmpty() && other.isEmpty())
        seqIdsByFlow(m_db, m_listCondition, m_model ? m_model->orderBy() : QString(), false,
                     mainland, other);
    if (mainland.isEmpty() && other.isEmpty()) {
        message_box::information(m_mainWindow, tr("错误"), tr("抱歉,没有可以导出的订单!"),
                                 tr("确定"));
        return;
    }

    // Starting from Back makes the loop run the check at least once. Each further Back starts it
    // again from the beginning, and any other result ends the loop, so only Authorized reaches the
    // writing below.
    int verified = ExportAuthorization::Back;
    while (verified == ExportAuthorization::Back)
        verified = verifyExportIdentity();

    if (verified == ExportAuthorization::Authorized) {
        QSqlDatabase db = m_db->userDatabase();
        OrderWaybillOperator &writer = m_db->orderOperator();
        const QString table = QStringLiteral("order_waybill");
        // Only rows of a workbook actually written count as exported.
        int written = 0;
        // Each flow gets a workbook of its own, and an empty flow is skipped so that no workbook
        // is asked for without orders. With 3 mainland and 2 overseas orders, where the second
        // call returns 0, written ends at 3 and the statistics record 3, not 5.
        if (!mainland.isEmpty())
            written += writer.exportFailedOrders(tr("内地件订单导出-"), table, mainland, &db, false,
                                                 QString());
        if (!other.isEmpty())
            written += writer.exportFailedOrders(tr("境外件订单导出-"), table, other, &db, true,
                                                 QString());
        recordExportStatistics(written);
    }

    const QString text =
        QStringLiteral("[订单导出] 订单信息导出, 总共导出: %1, 内地件: %2, 境外件: %3")
            .arg(mainland.size() + other.size())
            .arg(mainland.size())
            .arg(other.size());
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint, text);
    // The operation record only repeats what the clerk was told; a line the file refuses is
    // missing from it, and nothing else depends on it.
    refusalChangesNothing(m_db->appendDbLog(text));
}
