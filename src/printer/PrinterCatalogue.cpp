#include "PrinterCatalogue.h"

#include <QPrinterInfo>

namespace {

PrinterCatalogue::Source &installed()
{
    static PrinterCatalogue::Source source;
    return source;
}

} // namespace

QStringList PrinterCatalogue::availablePrinterNames()
{
    return installed().names ? installed().names() : QPrinterInfo::availablePrinterNames();
}

QString PrinterCatalogue::defaultPrinterName()
{
    return installed().defaultName ? installed().defaultName()
                                   : QPrinterInfo::defaultPrinterName();
}

void PrinterCatalogue::install(Source source)
{
    installed() = std::move(source);
}
