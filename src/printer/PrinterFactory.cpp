/*
 * Picks and allocates the printer object for a template type. A factory set through
 * setPrinterFactory is asked first and its answer is final, null included; otherwise the switch
 * decides.
 */
#include "PrinterFactory.h"

#include "CCustorm210.h"
#include "CPrinter.h"
#include "CSecret150.h"
#include "CSecret180.h"
#include "CSecret210.h"
#include "CSecretA4.h"
#include "LabelLayout.h"
#include "PrintRecord.h"
#include "common/GlobalData.h"

#include <QPrinter>

namespace ns_print {

namespace {

PrinterFactoryFn &replacement()
{
    static PrinterFactoryFn factory;
    return factory;
}

} // namespace

void setPrinterFactory(PrinterFactoryFn factory)
{
    replacement() = std::move(factory);
}

CBasePrinter *createPrinter(const QString &printerName, int templateType)
{
    if (replacement())
        return replacement()(printerName, templateType);
    // The cast sends negative types to the default branch: -1 becomes 4294967295 and yields null.
    switch (unsigned(templateType)) {
    case 0:
    case 4:
    case 9:
        return new CSecret150Printer(printerName);
    case 1:
    case 5:
        return new CSecret180Printer(printerName);
    case 2:
    case 6:
        return new CSecret210Printer(printerName);
    case 3:
    case 7:
        return new CSecretA4Printer(printerName);
    case 8:
        // The key is looked up at each call, so type 8 can change printers when the session's keys
        // change.
        if (GlobalData::instance()->printTemplateKeys.contains(
                QStringLiteral("wmz_210_mother_bill_01")))
            return new CCustorm210Printer(printerName);
        return new COverseaA4Printer(printerName);
    case 10:
        return new COverseaA4Printer(printerName);
    default:
        return nullptr;
    }
}

} // namespace ns_print
