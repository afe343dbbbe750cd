#pragma once

#include "app/sales/products/product.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// The company's product catalogue in `products`, and product pictures in the document bucket.
// Backend failures reach the caller unchanged; the program's own are AppException. No write sends
// a refresh reason.
class ProductsService {
public:
    // Name Z to A. Empty without a company; never creates one.
    static QCoro::Task<QList<Product>> getAll(bool activeOnly = false);
    // Products whose name, description or SKU contains the trimmed text, in any case; the text is
    // matched character for character, never read as filter syntax. Name Z to A; empty without a
    // company.
    static QCoro::Task<QList<Product>> search(QString text);
    // None when no row of this owner has the id.
    static QCoro::Task<std::optional<Product>> getById(QString id);
    // Stores a new, active product and returns it with its new id. Empty optional texts are left
    // out. Throws "Not signed in", and "Product name is required" for a blank name.
    static QCoro::Task<Product> add(QString name, std::optional<QString> description, std::optional<QString> sku,
                                    double unitPrice, QString unit, double vatRate, std::optional<QString> category,
                                    std::optional<double> stockQuantity, std::optional<QString> imagePath);
    // Writes the whole record back: an optional field without a value (stock, picture, description,
    // SKU, category) is cleared in the backend.
    // Throws "Product name is required" for a blank name, and "Product not found" when no row of
    // this owner has the id (nothing was written).
    static QCoro::Task<> update(Product product);
    // Stores the picture in the company's folder and returns its object path for `image_path`.
    // Throws "Not signed in".
    static QCoro::Task<QString> uploadImage(QByteArray bytes, QString fileName);
    // Deletes the row; its picture stays in storage.
    static QCoro::Task<> delete_(QString id);

    // The filter of `search`: ilike on name, description and SKU with the text as one quoted value.
    static QString searchFilter(const QString &text);
};

} // namespace kestrel
