/*
 * Passes loading and progress updates to the main window through slots that Qt looks up by name at
 * run time.
 */
#include "MainWindowCalls.h"

#include <QMetaObject>
#include <QObject>

#include "common/GlobalData.h"

namespace MainWindowCalls {

void startLoading()
{
    // The slot has finished when this returns, since a direct connection runs it in the caller's
    // thread.
    if (QObject *window = GlobalData::instance()->mainWindow)
        QMetaObject::invokeMethod(window, "slot_startLoading", Qt::DirectConnection);
}

void stopLoading()
{
    if (QObject *window = GlobalData::instance()->mainWindow)
        QMetaObject::invokeMethod(window, "slot_stopLoading", Qt::DirectConnection);
}

void setProgressBarValue(int maximum, int value)
{
    // Renaming the slot or changing its two int parameters still compiles; the call then fails
    // only at run time.
    if (QObject *window = GlobalData::instance()->mainWindow)
        QMetaObject::invokeMethod(window, "slot_setProgressBarValue", Qt::DirectConnection,
                                  Q_ARG(int, maximum), Q_ARG(int, value));
}

} // namespace MainWindowCalls
