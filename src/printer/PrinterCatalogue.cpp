/*
 * Finds the printers and the default one, from an installed Source when its names function is set
 * and otherwise by a request to the print server through SpoolerCall. The waiting form blocks its
 * caller up to a bound, while the callback form returns at once and delivers through the
 * application's event queue. Both wrap the same blocking request, and both look at the installed
 * Source first, so that with one in place the server is not asked.
 */
#include "PrinterCatalogue.h"

#include "platform/PrinterStatus.h"
#include "platform/SpoolerCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace {

PrinterCatalogue::Source &installed()
{
    static PrinterCatalogue::Source source;
    return source;
}

PrinterCatalogue::Listing askServer()
{
    PrinterCatalogue::Listing listing;
    PrinterStatus *spooler = PrinterStatus::printSystem();
    listing.answered = spooler->printers(&listing.names, &listing.defaultName);
    // Only a timeout counts as unanswered. Any other failure leaves both flags false, which tells
    // a refused or failed request from a silent server.
    listing.unanswered =
        !listing.answered && spooler->lastError() == SpoolerBits::ERROR_TIMEOUT;
    return listing;
}

} // namespace

void PrinterCatalogue::list(QObject *context, std::function<void(const Listing &listing)> done)
{
    if (installed().names) {
        Listing listing;
        listing.answered = true;
        listing.names = installed().names();
        listing.defaultName = installed().defaultName ? installed().defaultName() : QString();
        done(listing);
        return;
    }
    // The answer is handed to the application object's thread, where the
    // context is looked at again: it may have gone meanwhile.
    const QPointer<QObject> guard(context);
    SpoolerCall::start([guard, done = std::move(done)] {
        const Listing listing = askServer();
        // Queued delivery needs the application's event loop to be running; until it turns, done
        // is not called.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, listing] {
                if (guard)
                    done(listing);
            },
            Qt::QueuedConnection);
    });
}

PrinterCatalogue::Listing PrinterCatalogue::listNow()
{
    if (installed().names) {
        Listing listing;
        listing.answered = true;
        listing.names = installed().names();
        listing.defaultName = installed().defaultName ? installed().defaultName() : QString();
        return listing;
    }
    // Shared with the lambda, which may still be writing its answer after run() has given up
    // waiting.
    const auto listing = std::make_shared<Listing>();
    const bool ended = SpoolerCall::run([listing] { *listing = askServer(); },
                                        2 * PrinterStatus::requestBoundMs());
    if (ended)
        return *listing;
    // A fresh Listing is returned because the shared one may still be changing in the late call.
    Listing late;
    late.unanswered = true;
    return late;
}

QStringList PrinterCatalogue::availablePrinterNames()
{
    return installed().names ? installed().names() : listNow().names;
}

QString PrinterCatalogue::defaultPrinterName()
{
    // A Source with names but no defaultName gives an empty default, so the server's default is
    // not mixed with installed names.
    if (installed().names || installed().defaultName)
        return installed().defaultName ? installed().defaultName() : QString();
    return listNow().defaultName;
}

void PrinterCatalogue::install(Source source)
{
    installed() = std::move(source);
}
