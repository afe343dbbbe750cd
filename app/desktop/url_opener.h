#pragma once

#include <QUrl>

#include <functional>

namespace kestrel {

// Hands `tel:` and `mailto:` links to the system. Replaceable, so a test can see what would open
// without a dialer or mail program behind it.
class UrlOpener {
public:
    using Open = std::function<bool(const QUrl &url)>;

    // True when the system took the link.
    static bool open(const QUrl &url);
    // None: back to the system's opener.
    static void setOpener(Open open);
};

} // namespace kestrel
