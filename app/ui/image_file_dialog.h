#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace kestrel {

// The open-file dialog for one image. Tests set the next file name beforehand, so a flow that picks
// a file runs without a dialog on the screen.
class ImageFileDialog {
public:
    // The chosen file, or none when the dialog was cancelled.
    static std::optional<QString> getOpenFileName(QWidget *parent, const QString &caption);
    // Answers the next call with `fileName` (an empty text: as if cancelled); taken once.
    static void setNextFileName(const QString &fileName);
};

} // namespace kestrel
