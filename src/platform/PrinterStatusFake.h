#pragma once

#include "PrinterStatus.h"

#include <QHash>
#include <QList>

// A print queue that answers what it is told, for tests. Each printer has a
// list of states; every open() of it moves to the next state (the last one
// stays), so a test can script what consecutive checks see.
class FakePrinterStatus : public PrinterStatus
{
public:
    struct State
    {
        quint32 status = 0;
        quint32 attributes = 0;
        QVector<quint32> jobs;      // status words of the queued jobs, first job first
        quint32 recordBytes = 1024; // size of the printer record
        bool infoFails = false;     // the printer record cannot be read
        bool jobsFail = false;      // the job list cannot be read
    };

    void setPrinter(const QString &name, const State &state)
    {
        setPrinter(name, QList<State>{state});
    }
    void setPrinter(const QString &name, const QList<State> &states);
    void removePrinter(const QString &name);

    bool open(const QString &printerName, SpoolerHandle *handle) override;
    bool printerInfo(SpoolerHandle handle, quint32 bufferBytes, SpoolerPrinterInfo *info,
                     quint32 *neededBytes) override;
    bool jobStatuses(SpoolerHandle handle, quint32 first, quint32 count,
                     QVector<quint32> *statuses) override;
    void close(SpoolerHandle handle) override;
    quint32 lastError() const override { return m_lastError; }

    int openCount() const { return m_openCount; }
    int printerInfoCount() const { return m_infoCount; }
    int jobReadCount() const { return m_jobReadCount; }
    // Handles opened and not closed yet.
    int openHandles() const { return m_handles.size(); }

private:
    struct Printer
    {
        QList<State> states;
        int opened = 0;
    };
    QHash<QString, Printer> m_printers;
    QHash<SpoolerHandle, State> m_handles;
    SpoolerHandle m_nextHandle = 1;
    quint32 m_lastError = 0;
    int m_openCount = 0;
    int m_infoCount = 0;
    int m_jobReadCount = 0;
};
