// The delivery page's merge of orders to one receiver and copy of submitted orders.
#include "PrintTheDelivery.h"

#include "common/ClientLog.h"
#include "common/message_box.h"

namespace {

const QString kModule = QStringLiteral("打印发货");

} // namespace

void PrintTheDelivery::slotMergeOrder() {}

void PrintTheDelivery::slot_copy_order_clicked() {}
