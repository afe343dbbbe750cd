#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// One line of a quote or invoice. Its row also carries the document's id and its position
// (`sort_order`); the services add those.
struct LineItem {
    QString id;
    QString description;
    double quantity = 1;
    // Price of one unit, VAT excluded.
    double unitPrice = 0;
    // A fraction: 0.15 or 0.
    double vatRate = 0.15;
    QString unit;
    std::optional<QString> imagePath;

    double vatAmount() const;
    double lineTotalInclVat() const;

    // A `quote_items` or `invoice_items` row; absent or null columns take the defaults above.
    static LineItem fromRow(const QJsonObject &row);
    // The row without the document's id and position; `image_path` only when there is a path.
    QJsonObject toRow() const;
};

} // namespace kestrel
