/*
 * Passes a link to the stored replacement function if there is one, otherwise to QDesktopServices;
 * an empty Open restores that default.
 */
#include "app/desktop/url_opener.h"

#include <QDesktopServices>

namespace kestrel {

namespace {

UrlOpener::Open &replacement()
{
    static UrlOpener::Open open;
    return open;
}

} // namespace

bool UrlOpener::open(const QUrl &url)
{
    if (replacement())
        return replacement()(url);
    return QDesktopServices::openUrl(url);
}

void UrlOpener::setOpener(Open open)
{
    replacement() = std::move(open);
}

} // namespace kestrel
