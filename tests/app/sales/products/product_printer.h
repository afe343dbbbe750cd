#pragma once

#include "app/sales/products/product.h"

#include <QJsonDocument>
#include <QString>

#include <ostream>

// Readable failure messages: texts as text, a product as its row.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kestrel {

inline void PrintTo(const Product &product, std::ostream *out)
{
    QJsonObject row = product.toRow();
    row.insert(QStringLiteral("id"), product.id);
    *out << QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace kestrel
