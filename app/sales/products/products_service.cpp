/*
 * Reads and writes the rows of `products` and hands pictures to DocumentsService. Lists are read
 * through CompanyTable, which takes a callback that shapes the query, and JsonRows turns the
 * answer into records; add() and update() build their row with Product::toRow() and talk to the
 * client directly. Both turn down a blank name before any request goes out. A picture takes two
 * steps: uploadImage() first, then add() or update() with the path it returned.
 */
#include "app/sales/products/products_service.h"

#include "app/core/app_exception.h"
#include "app/core/company_table.h"
#include "app/core/json_rows.h"
#include "app/settings/documents_service.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QStringList>

namespace kestrel {

namespace {

const QString kTable = QStringLiteral("products");

void requireName(const QString &name)
{
    // Trims for the test alone; the name is stored as given.
    if (name.trimmed().isEmpty())
        throw AppException(QStringLiteral("Product name is required"));
}

// An empty text is left out of a new row, like a missing one.
std::optional<QString> givenOrNone(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// The text inside a like pattern: %, _ and \ stand for themselves.
QString likeLiteral(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // The backslash is itself the escape sign, so a typed one must be escaped as well.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

// A double-quoted value of the filter grammar, so , ( ) . and : are plain characters.
QString quotedValue(const QString &value)
{
    QString quoted = value;
    // Backslashes go first; the other way round, those added in front of quotes would be doubled
    // too.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString ProductsService::searchFilter(const QString &text)
{
    // Two layers of escaping: the text 50% becomes the pattern *50\%* and then the quoted value
    // "*50\\%*", which unquotes to the pattern again. The outer stars are PostgREST's wildcard for
    // any text, so a match may sit anywhere in the column.
    const QString value = quotedValue(QLatin1Char('*') + likeLiteral(text.trimmed()) + QLatin1Char('*'));
    QStringList filters;
    // The commas that join the three conditions mean "or" once the filter reaches or_(): a match
    // in one column is enough.
    for (const char *column : {"name", "description", "sku"})
        filters.append(QLatin1String(column) + QLatin1String(".ilike.") + value);
    return filters.join(QLatin1Char(','));
}

QCoro::Task<QList<Product>> ProductsService::getAll(bool activeOnly)
{
    const CompanyTable::Shape byName = [activeOnly](supabase::PostgrestFilterBuilder &query) {
        if (activeOnly)
            query.eq(QStringLiteral("is_active"), true);
        query.order(QStringLiteral("name"), false, false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, byName);
    co_return JsonRows::records<Product>(rows);
}

QCoro::Task<QList<Product>> ProductsService::search(QString text)
{
    const QString filter = searchFilter(text);
    const CompanyTable::Shape matching = [filter](supabase::PostgrestFilterBuilder &query) {
        query.or_(filter).order(QStringLiteral("name"), false, false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, matching);
    co_return JsonRows::records<Product>(rows);
}

QCoro::Task<std::optional<Product>> ProductsService::getById(QString id)
{
    const std::optional<QJsonObject> row = co_await CompanyTable::rowById(kTable, id);
    if (!row)
        co_return std::nullopt;
    // A missing row is an empty result, but a malformed one throws from fromRow().
    co_return Product::fromRow(*row);
}

QCoro::Task<Product> ProductsService::add(QString name, std::optional<QString> description, std::optional<QString> sku,
                                          double unitPrice, QString unit, double vatRate,
                                          std::optional<QString> category, std::optional<double> stockQuantity,
                                          std::optional<QString> imagePath)
{
    // Checked before the next line, which may create a company: a blank name must not leave one
    // behind.
    requireName(name);
    const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("Not signed in"));

    // The id stays empty here; toRow() leaves it out, and the stored row brings it.
    Product product;
    product.companyId = *companyId;
    product.name = name;
    product.description = givenOrNone(description);
    product.sku = givenOrNone(sku);
    product.unitPrice = unitPrice;
    product.unit = unit;
    product.vatRate = vatRate;
    product.category = givenOrNone(category);
    product.stockQuantity = stockQuantity;
    product.isActive = true;
    product.imagePath = givenOrNone(imagePath);
    const QJsonObject row = product.toRow();

    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // The stored row is asked back as one object, because fromRow() needs the id and created_at,
    // which the sent row lacks.
    const supabase::PostgrestResponse response = co_await client->from(kTable).insert(row).select().single().execute();
    co_return Product::fromRow(response.object());
}

QCoro::Task<> ProductsService::update(Product product)
{
    requireName(product.name);
    // Holds company_id but not the id, which serves only as the filter below.
    QJsonObject values = product.toRow();
    // An absent key would keep the stored value: a cleared field must reach the row as null.
    for (const char *column : {"description", "sku", "category", "stock_quantity", "image_path"}) {
        if (!values.contains(QLatin1String(column)))
            values.insert(QLatin1String(column), QJsonValue::Null);
    }

    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // Asking for the id back makes the answer list the rows written, which the check below relies
    // on.
    const supabase::PostgrestResponse response = co_await client->from(kTable)
                                                     .update(values)
                                                     .eq(QStringLiteral("id"), product.id)
                                                     .select(QStringLiteral("id"))
                                                     .execute();
    // The editor would otherwise report a save that reached no row (deleted meanwhile, or not ours).
    if (response.rows().isEmpty())
        throw AppException(QStringLiteral("Product not found"));
}

QCoro::Task<QString> ProductsService::uploadImage(QByteArray bytes, QString fileName)
{
    co_return co_await DocumentsService::storeObject(bytes, fileName);
}

QCoro::Task<> ProductsService::delete_(QString id)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // The answer is not read, so an id without a row passes quietly, unlike in update().
    co_await client->from(kTable).delete_().eq(QStringLiteral("id"), id).execute();
}

} // namespace kestrel
