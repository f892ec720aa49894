#include "ReceiverSenderStandIn.h"

#include "widgets/receiver/ReceiverAbstractWidget.h"

namespace {

// The receiver panels read the stand-in's country combo.
const bool g_readerInstalled = [] {
    ReceiverAbstractWidget::setSenderCountryReader([](SenderAbstractWidget *sender) {
        return sender->countryCombo ? sender->countryCombo->currentData().toString() : QString();
    });
    return true;
}();

} // namespace
