#include "ToolPageFactory.h"

#include "AutoFix.h"
#include "ChildPrintWidget.h"
#include "GrabOrdersWidget.h"
#include "IdCardUpload.h"
#include "WeighingConfirm.h"

// The pages of the toolbox areas. An area still to join returns a page
// without a widget, and the tools page shows nothing for its tile; when its
// page arrives, the entry creates it and fills the requests it takes.

namespace ToolPageFactory {

ToolPage childPrintPage(DatabaseOperator *database, QWidget *parent)
{
    auto *page = new ChildPrintWidget(database, parent);
    return {page, [page] { page->refreshView(); }, [page] { page->clearCount(); }, {}};
}

ToolPage grabOrdersPage(DatabaseOperator *database, QWidget *parent)
{
    auto *page = new GrabOrdersWidget(database, parent);
    return {page, [page] { page->refreshView(); }, {}, [page] { page->refreshEndTime(); }};
}

ToolPage weighingPage(DatabaseOperator *database, QWidget *parent)
{
    return {new QKXWeightConfirm(database, parent), {}, {}, {}};
}

ToolPage idCardUploadPage(DatabaseOperator *database, QWidget *parent)
{
    return {new QKXIDCardUpload(database, parent), {}, {}, {}};
}

QWidget *autoFixPage(QWidget *parent)
{
    return new AutoFix(parent);
}

} // namespace ToolPageFactory
