/*
 * Computes a document line's VAT and total and converts the line to and from its stored row.
 */
#include "app/sales/line_item.h"

#include "app/core/json_field_reader.h"

namespace kestrel {

double LineItem::vatAmount() const
{
    return quantity * unitPrice * vatRate;
}

// Nothing is rounded here: 3 units at 200 with a rate of 0.15 give 600 plus 90, so 690.
double LineItem::lineTotalInclVat() const
{
    return quantity * unitPrice + vatAmount();
}

LineItem LineItem::fromRow(const QJsonObject &row)
{
    const JsonFieldReader reader(row);
    LineItem item;
    item.id = reader.text(QStringLiteral("id"));
    item.description = reader.text(QStringLiteral("description"));
    item.quantity = reader.real(QStringLiteral("quantity"), 1);
    item.unitPrice = reader.real(QStringLiteral("unit_price"), 0);
    item.vatRate = reader.real(QStringLiteral("vat_rate"), 0.15);
    // A row without a unit becomes "each", whereas a LineItem built directly starts with an empty
    // unit.
    item.unit = reader.text(QStringLiteral("unit"), QStringLiteral("each"));
    item.imagePath = reader.optionalText(QStringLiteral("image_path"));
    return item;
}

QJsonObject LineItem::toRow() const
{
    QJsonObject row{
        {QStringLiteral("id"), id},
        {QStringLiteral("description"), description},
        {QStringLiteral("quantity"), quantity},
        {QStringLiteral("unit_price"), unitPrice},
        {QStringLiteral("vat_rate"), vatRate},
        {QStringLiteral("unit"), unit},
    };
    // An empty path counts as no picture, and the key is then left out instead of being written as
    // null.
    if (imagePath && !imagePath->isEmpty())
        row.insert(QStringLiteral("image_path"), *imagePath);
    return row;
}

} // namespace kestrel
