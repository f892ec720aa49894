#pragma once

#include <functional>

// Work that asks the print server, kept off the thread of the windows.
//
// run() hands the work to a thread of the print server's calls and waits for
// it. On the thread of the application's event loop the wait is a local event
// loop that paints and runs timers and posted calls but takes no user input
// (a window that waits in it cannot be clicked again meanwhile; an object may
// be deleted by what runs, so callers check what they need after it). On any
// other thread the work runs right there.
//
// The wait ends after boundMs at the latest: run() is then false and the work
// goes on by itself to its end, so it must own (or share) all it touches and
// leave its results where the caller may find them or not.
namespace SpoolerCall {

bool run(std::function<void()> work, int boundMs);

// Hands the work to a thread of the print server's calls and returns at once.
void start(std::function<void()> work);

// Whether the calling thread is the one of the application's event loop.
bool onEventThread();

} // namespace SpoolerCall
