#pragma once

// Calls by name on GlobalData's main window (a direct call on the GUI thread);
// nothing happens while there is no main window.
namespace MainWindowCalls {
void startLoading();
void stopLoading();
void setProgressBarValue(int maximum, int value);
} // namespace MainWindowCalls
