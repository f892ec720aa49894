// The delivery page's print history and print check dialogs.

#include "PrintTheDelivery.h"
#include "database/PrintRunPages.h"

#include "QCheckPrintResult.h"
#include "QPrintHistoryWdt.h"

void PrintTheDelivery::slotPrintHistoryClicked()
{
    // The dialog is built on the first click and reused by later ones until its close signal
    // resets the pointer, so the signal is connected once per dialog.
    if (!m_printHistoryDialog) {
        m_printHistoryDialog = new QPrintHistoryWdt(m_db, m_mainWindow, this);
        connect(m_printHistoryDialog, &QPrintHistoryWdt::signal_close, this,
                &PrintTheDelivery::slotPrintHistoryClose);
    }
    m_printHistoryDialog->show();
}

void PrintTheDelivery::slotPrintHistoryClose()
{
    // The close signal comes from the dialog itself, so it must outlive this slot; deleteLater
    // frees it once control is back in the event loop. Clearing the pointer makes the next click
    // build a new one.
    if (m_printHistoryDialog)
        m_printHistoryDialog->deleteLater();
    m_printHistoryDialog = nullptr;
}

void PrintTheDelivery::resultCheckWdt(const std::shared_ptr<PrintRunTally> &tally, int runKey)
{
    if (!m_printCheckDialog) {
        // The run just ended is read by its own key: while SysConfig.db
        // owes parts of it, the newest run there is another.
        auto *dialog = new QCheckPrintResult(m_db, m_mainWindow, this);
        PrintHistoryRecord run{QString(),          QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("0")};
        // A runKey above 0 lets the dialog load that run itself, and the zeroed record stays
        // unused. With 0 or less, the record is filled here and handed to initUi below.
        const bool built = runKey > 0 ? dialog->initUiForRun(runKey)
                                      : m_db->loadPrintHistory(QString(), run, true);
        // The member is not assigned yet, so after a failed load it stays null and the next call
        // tries again. A direct delete will do, since the dialog was neither shown nor connected.
        if (!built) {
            delete dialog;
            return;
        }
        if (runKey <= 0)
            dialog->initUi(run, PrintRunPages::historyRunId(m_db, 1));
        m_printCheckDialog = dialog;
        connect(m_printCheckDialog, &QCheckPrintResult::signal_close, this,
                &PrintTheDelivery::slotCheckPrintClose);
        m_printCheckDialog->setTally(tally);
    }
    m_printCheckDialog->show();
    // Blocks until the dialog is finished. slotCheckPrintClose may have cleared the member by
    // then, so code added after this call must check it first.
    m_printCheckDialog->exec();
}

void PrintTheDelivery::slotCheckPrintClose()
{
    if (m_printCheckDialog) {
        // Ends the modal run of resultCheckWdt before the dialog goes.
        m_printCheckDialog->done(QDialog::Accepted);
        // exec() is still on the call stack here, so deleting at once would destroy the dialog
        // beneath it.
        m_printCheckDialog->deleteLater();
    }
    m_printCheckDialog = nullptr;
}

QPrintHistoryWdt *PrintTheDelivery::printHistoryDialog() const
{
    // Null until the first opening and again after slotPrintHistoryClose, so callers have to check
    // it.
    return m_printHistoryDialog;
}

QCheckPrintResult *PrintTheDelivery::printCheckDialog() const
{
    return m_printCheckDialog;
}
