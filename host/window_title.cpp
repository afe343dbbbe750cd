#include "host/window_title.h"

#include <QFileInfo>

namespace kestrel::host {

QString chooseWindowTitle(const QString &executablePath)
{
    if (executablePath.isEmpty())
        return QStringLiteral("Kestrel Desktop");
    const QString fileName = QFileInfo(executablePath).fileName().toLower();
    return fileName.contains(QLatin1String("companion")) ? QStringLiteral("Kestrel Companion")
                                                         : QStringLiteral("Kestrel SA");
}

} // namespace kestrel::host
