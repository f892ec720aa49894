#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The installed printers as the print dialog lists them: the print system's
// names and its default printer. Tests on a machine without printers put a
// catalogue of their own in place.
class PrinterCatalogue
{
public:
    // What the print system answered.
    struct Listing
    {
        bool answered = false; // the print server told its printers
        bool unanswered = false; // it did not answer in time (else, not answered: not reached)
        QStringList names;
        QString defaultName;
    };

    // Asks the print server off the windows' thread (one bounded request,
    // PrinterStatus::printers) and calls `done` with the answer on the
    // thread of `context`, unless `context` is gone by then. An installed
    // catalogue answers at once, before list() returns.
    static void list(QObject *context, std::function<void(const Listing &listing)> done);

    // The same, waited for on the calling thread (bounded).
    static Listing listNow();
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
