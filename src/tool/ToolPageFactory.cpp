#include "ToolPageFactory.h"

// The pages of the toolbox areas still to join. Each entry, when its page
// arrives, creates it and fills the requests it takes, for instance:
//
//     auto *page = new ChildPrintWidget(parent);
//     return {page, [page] { page->refreshView(); }, [page] { page->clearChildCount(); }, {}};

namespace ToolPageFactory {

ToolPage childPrintPage(DatabaseOperator *database, QWidget *parent)
{
    Q_UNUSED(database)
    Q_UNUSED(parent)
    return {};
}

ToolPage grabOrdersPage(DatabaseOperator *database, QWidget *parent)
{
    Q_UNUSED(database)
    Q_UNUSED(parent)
    return {};
}

ToolPage weighingPage(DatabaseOperator *database, QWidget *parent)
{
    Q_UNUSED(database)
    Q_UNUSED(parent)
    return {};
}

ToolPage idCardUploadPage(DatabaseOperator *database, QWidget *parent)
{
    Q_UNUSED(database)
    Q_UNUSED(parent)
    return {};
}

QWidget *autoFixPage(QWidget *parent)
{
    Q_UNUSED(parent)
    return nullptr;
}

} // namespace ToolPageFactory
