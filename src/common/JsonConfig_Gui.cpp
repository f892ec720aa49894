// The reader that asks the printing system, built into the widget library.
#include "JsonConfig.h"

#include <QPrinterInfo>

QString JsonConfig::printerName() const
{
    // The shipped file holds an empty name so that a choice can be stored;
    // until one is, the system's default printer is preselected.
    const QString stored = text("printer", "printer_name", QString());
    return stored.isEmpty() ? QPrinterInfo::defaultPrinterName() : stored;
}
