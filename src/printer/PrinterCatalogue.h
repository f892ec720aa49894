#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The installed printers as the print dialog lists them: the print system's
// names and its default printer. Tests on a machine without printers put a
// catalogue of their own in place.
class PrinterCatalogue
{
public:
    static QStringList availablePrinterNames();
    static QString defaultPrinterName();

    struct Source
    {
        std::function<QStringList()> names;
        std::function<QString()> defaultName;
    };
    // Replaces the print system; an empty Source restores it.
    static void install(Source source);
};
