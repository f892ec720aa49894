// The delivery page's new and edited orders.
#include "PrintTheDelivery.h"

#include "common/ClientLog.h"
#include "common/message_box.h"

namespace {

const QString kModule = QStringLiteral("打印发货");

} // namespace

void PrintTheDelivery::slot_orderNewCreateClicked() {}

void PrintTheDelivery::slot_orderEditClicked() {}
