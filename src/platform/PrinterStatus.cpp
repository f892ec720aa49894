#include "PrinterStatus.h"

#include "PrinterStatusCups.h"

namespace {
PrinterStatus *g_installed = nullptr;
}

PrinterStatus *PrinterStatus::instance()
{
    if (g_installed)
        return g_installed;
    static CupsPrinterStatus cups;
    return &cups;
}

void PrinterStatus::install(PrinterStatus *status)
{
    g_installed = status;
}
