// The delivery page's print history and print check dialogs.

#include "PrintTheDelivery.h"
#include "database/PrintRunPages.h"

#include "QCheckPrintResult.h"
#include "QPrintHistoryWdt.h"

void PrintTheDelivery::slotPrintHistoryClicked()
{
    if (!m_printHistoryDialog) {
        m_printHistoryDialog = new QPrintHistoryWdt(m_db, m_mainWindow, this);
        connect(m_printHistoryDialog, &QPrintHistoryWdt::signal_close, this,
                &PrintTheDelivery::slotPrintHistoryClose);
    }
    m_printHistoryDialog->show();
}

void PrintTheDelivery::slotPrintHistoryClose()
{
    if (m_printHistoryDialog)
        m_printHistoryDialog->deleteLater();
    m_printHistoryDialog = nullptr;
}

void PrintTheDelivery::resultCheckWdt(const std::shared_ptr<PrintRunTally> &tally)
{
    PrintHistoryRecord run{QString(),          QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("0")};
    if (!m_db->loadPrintHistory(QString(), run, true))
        return;
    if (!m_printCheckDialog) {
        m_printCheckDialog = new QCheckPrintResult(m_db, m_mainWindow, this);
        connect(m_printCheckDialog, &QCheckPrintResult::signal_close, this,
                &PrintTheDelivery::slotCheckPrintClose);
        m_printCheckDialog->initUi(run, PrintRunPages::historyRunId(m_db, 1));
        m_printCheckDialog->setTally(tally);
    }
    m_printCheckDialog->show();
    m_printCheckDialog->exec();
}

void PrintTheDelivery::slotCheckPrintClose()
{
    if (m_printCheckDialog) {
        // Ends the modal run of resultCheckWdt before the dialog goes.
        m_printCheckDialog->done(QDialog::Accepted);
        m_printCheckDialog->deleteLater();
    }
    m_printCheckDialog = nullptr;
}

QPrintHistoryWdt *PrintTheDelivery::printHistoryDialog() const
{
    return m_printHistoryDialog;
}

QCheckPrintResult *PrintTheDelivery::printCheckDialog() const
{
    return m_printCheckDialog;
}
