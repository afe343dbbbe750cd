#pragma once

#include <QString>

namespace kestrel::host {

// The window title for the executable's own path (never the name it was started by); the rule is
// shared with the Win32 part.
QString chooseWindowTitle(const QString &executablePath);

} // namespace kestrel::host
