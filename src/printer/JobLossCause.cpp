/*
 * Works out why the end of a print job cannot be told, from what the spooler says about its
 * printer. cause() first asks whether the queue still exists, then weighs the caller's findings,
 * and compares printer identities last. Answers are cached by queue name, so jobs on one queue
 * share them.
 */
#include "JobLossCause.h"

#include "platform/PrinterStatus.h"

namespace {

QString queueOf(const QString &printerName)
{
    return printerName.section(QLatin1Char('/'), 0, 0);
}

} // namespace

bool JobLossCause::printerGone(const QString &printerName)
{
    const QString queue = queueOf(printerName);
    const auto known = m_gone.constFind(queue);
    if (known != m_gone.cend())
        return *known;
    SpoolerHandle handle = 0;
    const bool open = m_spooler->open(queue, &handle);
    // Only this error counts as gone; a queue that fails to open for another reason is taken as
    // still there.
    const bool gone = !open && m_spooler->lastError() == SpoolerBits::ERROR_INVALID_PRINTER_NAME;
    if (open)
        m_spooler->close(handle);
    m_gone.insert(queue, gone);
    return gone;
}

JobLossCause::Identity JobLossCause::identityOf(const PrintedOrder::Job &job)
{
    if (job.printerId <= 0)
        return Identity::Unknown;
    const QString queue = queueOf(job.printerName);
    auto known = m_ids.constFind(queue);
    if (known == m_ids.cend()) {
        int id = 0;
        if (!m_spooler->printerId(queue, &id))
            id = -1;
        known = m_ids.insert(queue, id);
    }
    if (*known < 0)
        return Identity::NotAsked;
    if (*known == 0)
        return Identity::Unknown;
    // With a job made under id 5, a server id of 7 means Replaced, while 5 or 3 means Same.
    return *known > job.printerId ? Identity::Replaced : Identity::Same;
}

bool JobLossCause::cause(const PrintedOrder::Job &job, bool renumbered, bool goneEarly,
                         PrintedOrder::Lost *lost)
{
    using Lost = PrintedOrder::Lost;
    if (printerGone(job.printerName)) {
        *lost = Lost::PrinterDeleted;
        return true;
    }
    if (renumbered) {
        *lost = Lost::ServerReset;
        return true;
    }
    switch (identityOf(job)) {
    case Identity::NotAsked:
        // *lost is left untouched here.
        return false;
    case Identity::Replaced:
        *lost = Lost::PrinterReplaced;
        return true;
    case Identity::Same:
        *lost = goneEarly ? Lost::ServerReset : Lost::Unknown;
        return true;
    case Identity::Unknown:
        break;
    }
    *lost = Lost::Unknown;
    return true;
}
