/*
 * Hands DataExportService a chooser that opens the system's file dialog over the active window
 * each time it is called.
 */
#include "app/back_office/data_export/backup_file_dialog.h"

#include "app/back_office/data_export/data_export_service.h"

#include <QApplication>
#include <QFileDialog>

namespace kestrel {

void installBackupFileDialog()
{
    DataExportService::setFileChooser([]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("Restore backup"),
                                                          QString(), QStringLiteral("JSON (*.json)"));
        // A cancelled dialog returns an empty path, passed on as none.
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    });
}

} // namespace kestrel
