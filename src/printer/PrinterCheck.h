#pragma once

#include "PrintWords.h"

#include <QCoreApplication>
#include <QString>

// The print dialog's check of the chosen printer before a run: it is opened
// in the print queue and its record read into a buffer of 8,192 bytes; a
// paused printer (the whole status word), one pending deletion or one that
// works offline is not ready. The print server is asked off the windows'
// thread (SpoolerCall): the window paints while it answers, and a server
// that does not answer ends the check after a few seconds. The log lines are
// written here; the dialog shows the tips.
class PrinterCheck
{
    Q_DECLARE_TR_FUNCTIONS(PrinterCheck)

public:
    struct Result
    {
        bool ready = false;
        bool offline = false;    // the printer works offline
        bool unanswered = false; // the print server did not answer
    };
    static Result beforeRun(const QString &printerName);

    // The tip for a print server that did not answer (as the operation
    // record keeps it: Wording::Record).
    static QString noAnswerText(Wording wording = Wording::Clerk);
};
