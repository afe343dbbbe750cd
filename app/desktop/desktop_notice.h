#pragma once

#include <QString>

namespace kestrel {

// One notice as the desktop shows it.
struct DesktopNotice {
    int id = 0;
    QString title;
    QString body;
    QString payload;
};

} // namespace kestrel
