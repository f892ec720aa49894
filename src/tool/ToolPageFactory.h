#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class DatabaseOperator;

// A page of the tools page that another area of the toolbox builds: the
// widget, created with the tools page as parent, and what the tools page asks
// of it. An empty function is a request the page does not take.
struct ToolPage
{
    QPointer<QWidget> widget;
    // Reload the table columns and the current page (list pages).
    std::function<void()> refresh;
    // Empty the input of the number of child waybills to add (child-print page).
    std::function<void()> clearChildCount;
    // Set the end of the date range to now unless synchronising (grab page).
    std::function<void()> resetEndTime;
};

// One function per page, kept together here. Each returns a page without a
// widget while its area has not joined the toolbox; the tools page then
// shows nothing for the tile.
//
// The list pages (child print, grab) announce changed column settings with
// the signal updateHeaderSig(); the automatic-repair page asks to be closed
// with return_src(). The tools page connects them by name.
namespace ToolPageFactory {

ToolPage childPrintPage(DatabaseOperator *database, QWidget *parent);
ToolPage grabOrdersPage(DatabaseOperator *database, QWidget *parent);
ToolPage weighingPage(DatabaseOperator *database, QWidget *parent);
ToolPage idCardUploadPage(DatabaseOperator *database, QWidget *parent);
// A framed page: destroyed when the user leaves it.
QWidget *autoFixPage(QWidget *parent);

} // namespace ToolPageFactory
