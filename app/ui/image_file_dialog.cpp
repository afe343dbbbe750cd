/*
 * Asks for one image file, taking a name set beforehand in place of the dialog when there is one.
 */
#include "app/ui/image_file_dialog.h"

#include <QFileDialog>

#include <utility>

namespace kestrel {

namespace {

std::optional<QString> g_nextFileName;

} // namespace

std::optional<QString> ImageFileDialog::getOpenFileName(QWidget *parent, const QString &caption)
{
    // The exchange empties the preset as it is read, so the following call opens the real dialog
    // again.
    QString chosen = g_nextFileName ? *std::exchange(g_nextFileName, std::nullopt)
                                    : QFileDialog::getOpenFileName(
                                          parent, caption, {},
                                          QObject::tr("Images (*.png *.jpg *.jpeg *.webp *.heic *.gif *.bmp)"));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

void ImageFileDialog::setNextFileName(const QString &fileName)
{
    g_nextFileName = fileName;
}

} // namespace kestrel
