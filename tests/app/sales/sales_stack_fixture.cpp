/*
 * Prepares a signed-in owner and company before each test body, then supplies quotes and invoices
 * built in memory. The constructor must sign up before it asks for the company id, which the
 * document builders and the raw insert then use.
 */
#include "tests/app/sales/sales_stack_fixture.h"

#include "app/sales/quotes/quote_service.h"
#include "app/core/supabase_service.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QUuid>

namespace kestrel::test {

SalesStackTest::SalesStackTest()
    : session(StackEnv::get().backendUrl, StackEnv::get().anonKey)
{
    session.signUpOwner(QStringLiteral("sales"));
    companyId = *runTask(SupabaseService::getOrCreateCompanyId());
}

LineItem SalesStackTest::line(const QString &description, double quantity, double unitPrice, double vatRate)
{
    LineItem item;
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    item.description = description;
    item.quantity = quantity;
    item.unitPrice = unitPrice;
    item.vatRate = vatRate;
    item.unit = QStringLiteral("each");
    return item;
}

Quote SalesStackTest::quoteWith(const QList<LineItem> &items) const
{
    Quote quote = QuoteService::createBlankQuote(companyId);
    quote.clientName = QStringLiteral("Acme Traders");
    quote.items = items;
    return quote;
}

Invoice SalesStackTest::invoiceWith(const QList<LineItem> &items) const
{
    // Converting an empty quote fills the invoice's other fields through the service; the quote
    // link is then cleared so the invoice stands on its own, and the lines are put in last.
    Invoice invoice = QuoteService::convertToInvoice(quoteWith({}), false);
    invoice.quoteId.reset();
    invoice.items = items;
    return invoice;
}

void SalesStackTest::insertNumber(const QString &table, const QString &column, const QString &number,
                                  const QString &createdAt)
{
    // SQL parameters can carry values but not identifiers, so table and column are spliced into
    // the text while the three values are bound.
    superuserQuery(QStringLiteral("insert into public.%1 (company_id, %2, created_at) values ($1, $2, $3)")
                       .arg(table, column)
                       .toUtf8(),
                   {companyId.toUtf8(), number.toUtf8(), createdAt.toUtf8()});
}

} // namespace kestrel::test
