// Opening a link with the desktop, kept apart from the other hooks so that the
// logic libraries need no GUI.
#include "SystemHooks.h"

#include <QDesktopServices>

namespace SystemHooks {
namespace {
OpenUrlFn g_openUrl;
}

bool openUrl(const QUrl &url)
{
    if (g_openUrl)
        return g_openUrl(url);
    return QDesktopServices::openUrl(url);
}

void setOpenUrl(OpenUrlFn fn) { g_openUrl = std::move(fn); }

} // namespace SystemHooks
