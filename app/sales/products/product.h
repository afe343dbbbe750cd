#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// One product or service of the company's catalogue, a row of `products`. Fields may be changed in
// place: the editor changes a loaded record before writing it back.
struct Product {
    QString id;
    QString companyId;
    QString name;
    std::optional<QString> description;
    std::optional<QString> sku;
    double unitPrice = 0; // rand per unit, excluding VAT
    QString unit = QStringLiteral("each");
    double vatRate = 0.15; // a fraction: 0.15 is 15 %
    std::optional<QString> category;
    std::optional<double> stockQuantity;
    bool isActive = true;
    std::optional<QString> imagePath; // storage object path, never a link

    // Throws JsonTypeError when a required key (id, company_id, name, unit_price, created_at) is
    // missing, a value has the wrong type, or created_at is not an ISO 8601 timestamp.
    static Product fromRow(const QJsonObject &row);
    // The columns of a write: never id or created_at; optional columns only when they hold a value.
    QJsonObject toRow() const;

    friend bool operator==(const Product &, const Product &) = default;
};

} // namespace kestrel
