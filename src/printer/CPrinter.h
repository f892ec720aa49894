#pragma once

#include "platform/PrinterStatus.h"

#include <QString>
#include <QVector>

#include <functional>

class QPrinter;

// The printer device of one printer object: the QPrinter the layouts paint on
// (96 dots per inch, no margins, custom paper) and the check whether the print
// queue reports the printer ready. When it is not, errorText() says why.
class CPrinter
{
public:
    explicit CPrinter(const QString &printerName);
    ~CPrinter();
    CPrinter(const CPrinter &) = delete;
    CPrinter &operator=(const CPrinter &) = delete;

    QPrinter *printer() const { return m_printer; }

    // Opens the printer in the print queue and checks printer and queue; true = ready.
    bool checkStatus();
    // Whether the QPrinter took the printer: it is valid and prints to the
    // printer of that name (Qt falls back to another printer or to PDF output
    // for a name it does not know).
    bool acceptsPrinter() const;
    QString errorText() const { return m_errorText; }

    // 1 ready, 0 not ready: the printer's status and that of its first job.
    int queueStatus(SpoolerHandle handle);
    // Reads the printer record and the job list; 1 done, 0 failed.
    int printerJobs(SpoolerHandle handle, QVector<quint32> *jobs, quint32 *jobCount,
                    quint32 *printerStatus);

    // Replaces acceptsPrinter() (tests whose print queue is a fake that the
    // print system does not know); empty: the real check.
    using AcceptFn = std::function<bool(const QPrinter &printer, const QString &printerName)>;
    static void setAcceptCheck(AcceptFn check);

private:
    QString m_printerName;
    QString m_errorText;
    QPrinter *m_printer = nullptr;
};
