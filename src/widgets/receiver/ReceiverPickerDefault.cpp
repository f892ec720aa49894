// The receiver picker the panels run when no other runner is set.

#include <QDialog>
#include <QWidget>

int runReceiverPicker(int mode, QWidget *parent)
{
    Q_UNUSED(mode)
    Q_UNUSED(parent)
    return QDialog::Rejected;
}
