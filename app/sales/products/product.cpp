/*
 * Turns a JSON row into a Product and back. Reading goes through JsonFieldReader, with fallbacks
 * taken from a default-built Product; writing leaves out the id and the creation time. An optional
 * field without a value yields no key at all, and ProductsService::update() builds on that to find
 * the fields it must clear.
 */
#include "app/sales/products/product.h"

#include "app/core/json_field_reader.h"

#include <QDateTime>

namespace kestrel {

namespace {

void insertIfSet(QJsonObject &row, const QString &key, const std::optional<QString> &value)
{
    if (value)
        row.insert(key, *value);
}

} // namespace

Product Product::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    // Not kept, but a row without a valid creation time is not a stored product.
    in.requiredTimestamp(QStringLiteral("created_at"));

    // A blank record supplies the fallbacks, so the defaults stay in one place, the struct: a row
    // without a unit reads as "each".
    const Product d;
    Product p;
    p.id = in.requiredText(QStringLiteral("id"));
    p.companyId = in.requiredText(QStringLiteral("company_id"));
    p.name = in.requiredText(QStringLiteral("name"));
    p.description = in.optionalText(QStringLiteral("description"));
    p.sku = in.optionalText(QStringLiteral("sku"));
    // The fallback of 0 on the next line would otherwise turn a missing price into a free product.
    in.requirePresent(QStringLiteral("unit_price"));
    p.unitPrice = in.real(QStringLiteral("unit_price"), 0);
    p.unit = in.text(QStringLiteral("unit"), d.unit);
    p.vatRate = in.real(QStringLiteral("vat_rate"), d.vatRate);
    p.category = in.optionalText(QStringLiteral("category"));
    if (!in.isNull(QStringLiteral("stock_quantity")))
        p.stockQuantity = in.real(QStringLiteral("stock_quantity"), 0);
    p.isActive = in.truth(QStringLiteral("is_active"), d.isActive);
    p.imagePath = in.optionalText(QStringLiteral("image_path"));
    return p;
}

QJsonObject Product::toRow() const
{
    QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("name"), name},
        {QStringLiteral("unit_price"), unitPrice},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("vat_rate"), vatRate},
        {QStringLiteral("is_active"), isActive},
    };
    insertIfSet(row, QStringLiteral("description"), description);
    insertIfSet(row, QStringLiteral("sku"), sku);
    insertIfSet(row, QStringLiteral("category"), category);
    // Tests the optional, not the number: a stock of 0 is written.
    if (stockQuantity)
        row.insert(QStringLiteral("stock_quantity"), *stockQuantity);
    insertIfSet(row, QStringLiteral("image_path"), imagePath);
    return row;
}

} // namespace kestrel
