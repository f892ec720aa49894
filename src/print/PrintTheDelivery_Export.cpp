// The delivery page's export of orders after the identity check.
#include "PrintTheDelivery.h"

#include "common/ClientLog.h"
#include "common/OrderExportInfo.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "login/security/ExportAuthorization.h"
#include "platform/Clock.h"

namespace {

const QString kModule = QStringLiteral("打印发货");

} // namespace

int PrintTheDelivery::verifyExportIdentity()
{
    return runExportAuthorization(m_mainWindow, m_db, ExportAuthSettings::forOrders());
}

void PrintTheDelivery::recordExportStatistics(int count)
{
    if (count < 1)
        return;
    OrderExportInfo info;
    info.exportTime = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    info.exportConditions = m_statusFilter.sql;
    info.orderRecords = count;
    info.exportType = 0;
    statistical_recorder::instance()->addExportRecord(info);
}

void PrintTheDelivery::slot_orderExportClicked() {}
