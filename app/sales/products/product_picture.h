#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>

class QLabel;

namespace kestrel {

// A product's stored picture through a signed link; a null image when it cannot be had.
QCoro::Task<QImage> fetchProductPicture(QString storagePath);

// Shows the picture of `storagePath` in `label` once it has arrived, cropped to fill the label with
// rounded corners; the label keeps its placeholder when the picture cannot be had or the label is
// gone by then.
void showProductPicture(QLabel *label, const QString &storagePath, int radius);

// The bytes as a square picture cropped to fill `side`, with rounded corners.
QPixmap roundedPicture(const QImage &image, int side, int radius);

} // namespace kestrel
