/*
 * Fetches the rows belonging to one document and turns them into line items; withItems calls this
 * after finding the document itself.
 */
#include "app/sales/sales_document_reads.h"

namespace kestrel::SalesDocumentReads {

QCoro::Task<QList<LineItem>> items(const SalesDocumentTables &tables, QString documentId)
{
    const QJsonArray rows = co_await CompanyTable::childRows(tables.items, tables.parentColumn, documentId);
    co_return JsonRows::records<LineItem>(rows);
}

} // namespace kestrel::SalesDocumentReads
