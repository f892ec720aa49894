// The receiver picker the panels run when no other runner is set.

#include "ReceiverAbstractWidget.h"

#include "widgets/pickers/SelectRecDialog.h"

int runReceiverPicker(int mode, QWidget *parent)
{
    auto *panel = qobject_cast<ReceiverAbstractWidget *>(parent);
    SelectRecDialog dialog(mode, parent, panel ? panel->database() : nullptr);
    return dialog.exec();
}
