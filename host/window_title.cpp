/*
 * Reads the QString's UTF-16 data in place through a char16_t view, so the Qt-free title rule
 * applies without a copy.
 */
#include "host/window_title.h"

#include "host/window_title_rule.h"

namespace kestrel::host {

QString chooseWindowTitle(const QString &executablePath)
{
    const std::u16string_view path(reinterpret_cast<const char16_t *>(executablePath.utf16()),
                                   static_cast<std::size_t>(executablePath.size()));
    return QString::fromLatin1(windowTitleForPath(path));
}

} // namespace kestrel::host
