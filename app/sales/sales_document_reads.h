#pragma once

#include "app/core/company_table.h"
#include "app/core/json_rows.h"
#include "app/sales/line_item.h"
#include "platform/supabase/postgrest_filter_builder.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// The reads quotes and invoices share: a document table with its lines in an items table keyed by
// the document's id. Services keep theirs as a constant, and the reads take it by reference, so no
// aggregate is built or copied inside an awaiting statement (see CONTRIBUTING.md).
struct SalesDocumentTables {
    QString documents;    // "quotes"
    QString items;        // "quote_items"
    QString parentColumn; // "quote_id"
};

namespace SalesDocumentReads {

// The company's documents as list rows, newest first; empty without a company.
template<typename Summary>
QCoro::Task<QList<Summary>> newestFirst(const SalesDocumentTables &tables)
{
    const CompanyTable::Shape byCreation = [](supabase::PostgrestFilterBuilder &query) {
        query.order(QStringLiteral("created_at"), false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(tables.documents, byCreation);
    co_return JsonRows::records<Summary>(rows);
}

// A document's lines in ascending sort_order.
QCoro::Task<QList<LineItem>> items(const SalesDocumentTables &tables, QString documentId);

// The document with its lines; none when no row of this owner has the id.
template<typename Record>
QCoro::Task<std::optional<Record>> withItems(const SalesDocumentTables &tables, QString documentId)
{
    const std::optional<QJsonObject> row = co_await CompanyTable::rowById(tables.documents, documentId);
    if (!row)
        co_return std::nullopt;
    Record record = Record::fromRow(*row);
    record.items = co_await items(tables, documentId);
    co_return record;
}

} // namespace SalesDocumentReads
} // namespace kestrel
