#pragma once

#include "PrintedOrder.h"

#include <QHash>
#include <QString>

class PrinterStatus;

// Why the print server cannot tell how a job ended (the queue no longer lists
// it and no notice of its end was kept), where the program can see it. The
// server is asked once for each printer, and only about a job whose end it
// cannot tell: one object serves one round of the job watch, on its thread.
class JobLossCause
{
public:
    explicit JobLossCause(PrinterStatus *spooler) : m_spooler(spooler) {}

    // Whether the server says the job's printer no longer exists.
    bool printerGone(const QString &printerName);

    // Why the job is lost, told in this order:
    // - its printer is gone, deleted with its jobs (and the subscription of
    //   their ends): PrinterDeleted;
    // - its number is another job's (`renumbered`): the server gave the
    //   numbers out again, it lost its state, whatever printer it lists
    //   now: ServerReset;
    // - the server lists another printer of that name than the one the job
    //   went to, told by the identity it gives each queue (a queue deleted
    //   and added again gets a new, higher one): PrinterReplaced, the job
    //   went with the old one;
    // - the subscription the job was made under went long before its lease
    //   would have ended (`goneEarly`): ServerReset, but only where the
    //   printer is the one the job went to (the same identity, or one not
    //   above it: a server set up anew gives them out again). A printer's
    //   subscriptions go with it: a queue added again looks the same, and
    //   where either identity is unknown nothing tells the two apart;
    // - otherwise Unknown: no cause is named.
    // False when the server could not be asked now (asked again next round).
    bool cause(const PrintedOrder::Job &job, bool renumbered, bool goneEarly,
               PrintedOrder::Lost *lost);

private:
    enum class Identity { Replaced, Same, Unknown, NotAsked };
    Identity identityOf(const PrintedOrder::Job &job);

    PrinterStatus *m_spooler;
    QHash<QString, bool> m_gone; // by queue
    QHash<QString, int> m_ids;   // by queue; -1: the server could not be asked
};
