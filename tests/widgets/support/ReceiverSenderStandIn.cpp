#include "ReceiverSenderStandIn.h"

#include "widgets/receiver/ReceiverAbstractWidget.h"

QString ReceiverAbstractWidget::senderCountryCode(SenderAbstractWidget *sender)
{
    return sender && sender->countryCombo ? sender->countryCombo->currentData().toString() : QString();
}
