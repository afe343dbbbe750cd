#pragma once

#include "app/desktop/share_request.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>

class QIODevice;
#include <optional>

namespace kestrel {

// The one road by which a produced file leaves the program: written into a fresh private temporary
// folder, then offered through the share dialog. Failures reach the caller, which may fall back to
// printing. Share folders are left behind on purpose: the user may still open the file from there.
class FileShareService {
public:
    // Offers the file; completes once the dialog has it. The UI installs the dialog at start-up.
    using ShareSheet = std::function<QCoro::Task<>(ShareRequest)>;

    static QCoro::Task<> shareBytes(QByteArray bytes, QString fileName, std::optional<QString> subject = {},
                                    std::optional<QString> text = {});
    // A new "kestrel_share_" folder in the system's temporary folder, readable by the user only,
    // holding the bytes under the file name; returns the file's full path.
    static QCoro::Task<QString> createTempShareFile(QString fileName, QByteArray bytes);

    // Streams a file straight into a fresh share folder (saved whole or not at all), so a large file
    // never has to sit in memory; `write` returns false when it could not write everything. Returns the
    // file's full path.
    static QString writeShareFile(const QString &fileName, const std::function<bool(QIODevice &)> &write);
    // Offers a file already written (by writeShareFile); completes once the dialog has it.
    static QCoro::Task<> shareFile(QString path, QString fileName);

    static void setShareSheet(ShareSheet shareSheet);
};

} // namespace kestrel
