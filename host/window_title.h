#pragma once

#include <QString>

namespace kestrel::host {

// The window title follows the executable's file name: one build serves both modes' shortcuts.
QString chooseWindowTitle(const QString &executablePath);

} // namespace kestrel::host
