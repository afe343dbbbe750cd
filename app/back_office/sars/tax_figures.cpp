/*
 * Turns invoice rows, expenses and deposit notices into tax figures for one financial year. load()
 * gathers the three sources, and sarsFigures() and taxResult() each make one pass over them
 * without changing them or keeping state. Both date an invoice by its `created_at` and share
 * taxableDeposit() for the notices. They differ on invoices: sarsFigures() takes a row that
 * brought in money, while taxResult() goes by payment status and also counts the rows it leaves
 * out.
 */
#include "app/back_office/sars/tax_figures.h"

#include "app/back_office/expenses/expenses_service.h"
#include "app/core/app_logging.h"
#include "app/core/company_table.h"
#include "app/core/document_dates.h"
#include "app/core/json_field_reader.h"
#include "app/sales/invoice_payment_state.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonDocument>

namespace kestrel {

namespace {

const QString kPaid = QStringLiteral("paid");
const QString kPartlyPaid = QStringLiteral("partly_paid");

// A number held as text counts as 0, as does a missing or null field, because isDouble() accepts
// JSON numbers only.
double number(const QJsonObject &row, const QString &key)
{
    const QJsonValue value = row.value(key);
    return value.isDouble() ? value.toDouble() : 0;
}

// Gives nothing for a row whose date can't be read or lies outside the window. Both callers test
// only whether there is a value, so such a row drops out without an error.
std::optional<QDateTime> invoiceTime(const QJsonObject &row, const FinancialYearWindow &window)
{
    const std::optional<QDateTime> created = DocumentDates::parse(row.value(QStringLiteral("created_at")));
    if (!created || !window.containsInstant(*created))
        return std::nullopt;
    return created;
}

} // namespace

std::optional<double> TaxFigures::taxableDeposit(const QJsonObject &row, const FinancialYearWindow &window)
{
    const QJsonValue payloadValue = row.value(QStringLiteral("payload"));
    if (payloadValue.isUndefined() || payloadValue.isNull())
        return std::nullopt;
    const std::optional<QDateTime> created = DocumentDates::parse(row.value(QStringLiteral("created_at")));
    if (!created || !window.containsInstant(*created))
        return std::nullopt;
    QJsonObject payload;
    // The payload may arrive as JSON text or as an object. Text that doesn't parse, or that holds
    // something other than an object, disqualifies the notice.
    if (payloadValue.isString()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(payloadValue.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        payload = document.object();
    } else if (payloadValue.isObject()) {
        payload = payloadValue.toObject();
    } else {
        return std::nullopt;
    }
    // Only a JSON true passes: the text "true" and the number 1 are both refused.
    const QJsonValue include = payload.value(QStringLiteral("include_in_tax"));
    if (!include.isBool() || !include.toBool())
        return std::nullopt;
    const QJsonValue amount = payload.value(QStringLiteral("amount"));
    // Zero differs from none here: the notice qualifies and adds nothing to the sums, while an
    // amount of another type, such as text, rejects the notice.
    if (amount.isUndefined() || amount.isNull())
        return 0.0;
    if (!amount.isDouble())
        return std::nullopt;
    return amount.toDouble();
}

double TaxFigures::recognizedVat(const QJsonObject &invoiceRow)
{
    return SATaxService::invoiceVatShare(number(invoiceRow, QStringLiteral("total")),
                                         number(invoiceRow, QStringLiteral("subtotal")),
                                         InvoicePaymentState::recognizedRevenue(invoiceRow));
}

SarsFigures TaxFigures::sarsFigures(const FinancialYearWindow &window, const TaxSources &sources)
{
    SarsFigures figures;
    for (const QJsonValue &value : sources.invoices) {
        const QJsonObject row = value.toObject();
        if (!invoiceTime(row, window))
            continue;
        const double received = InvoicePaymentState::recognizedRevenue(row);
        // An invoice without income is left out of the count too, so invoiceCount is the number of
        // invoices behind the turnover.
        if (received <= 0)
            continue;
        figures.turnover += received;
        figures.vatCollected += recognizedVat(row);
        ++figures.invoiceCount;
    }
    for (const QJsonValue &value : sources.deposits) {
        if (const std::optional<double> amount = taxableDeposit(value.toObject(), window)) {
            figures.turnover += *amount;
            // A notice has no subtotal to compare with, so its VAT is worked out from the amount
            // alone, taken as VAT inclusive.
            figures.vatCollected += SATaxService::inclusiveVatShare(*amount);
        }
    }
    for (const Expense &expense : sources.expenses) {
        if (!window.containsDay(expense.date))
            continue;
        ++figures.expenseCount;
        // The total takes the full amount of each expense in the window, whether or not its VAT
        // can be claimed.
        figures.expenseTotal += expense.amount;
        if (expense.vatClaimable)
            figures.claimableVat += expense.vatAmount;
    }
    // May be negative: 200 collected against 300 claimable gives -100. taxResult() splits the same
    // difference into a payable and a credit instead.
    figures.netVat = figures.vatCollected - figures.claimableVat;
    return figures;
}

TaxResult TaxFigures::taxResult(const FinancialYearWindow &window, const TaxSources &sources)
{
    TaxResult result;
    result.periodStart = window.start.date();
    result.periodEnd = window.yearEnd.date();
    for (const QJsonValue &value : sources.invoices) {
        const QJsonObject row = value.toObject();
        if (!invoiceTime(row, window))
            continue;
        const InvoicePaymentState state = InvoicePaymentState::fromRow(row);
        double received = 0;
        if (state.status() == kPaid) {
            // A paid invoice counts with its whole total, a partly paid one only with the amount
            // paid so far. Any other status raises excludedInvoices and adds no money.
            received = state.total();
            ++result.paidInvoices;
        } else if (state.status() == kPartlyPaid) {
            received = state.amountPaid();
            ++result.partlyPaidInvoices;
        } else {
            ++result.excludedInvoices;
            continue;
        }
        result.grossRevenue += received;
        result.outputVat += SATaxService::invoiceVatShare(state.total(), number(row, QStringLiteral("subtotal")),
                                                          received);
    }
    for (const QJsonValue &value : sources.deposits) {
        if (const std::optional<double> amount = taxableDeposit(value.toObject(), window)) {
            result.grossRevenue += *amount;
            result.outputVat += SATaxService::inclusiveVatShare(*amount);
        }
    }
    // Must follow both income loops, since the tax regime and the profit below rest on this
    // figure.
    result.netRevenue = result.grossRevenue - result.outputVat;
    for (const Expense &expense : sources.expenses) {
        if (!window.containsDay(expense.date))
            continue;
        ++result.expenseEntries;
        result.totalExpenses += expense.amount;
        if (expense.vatClaimable)
            result.inputVat += expense.vatAmount;
    }
    // Claimable VAT isn't a cost: expenses of 1150 with 150 claimable leave costs of 1000.
    result.actualCosts = result.totalExpenses - result.inputVat;
    result.grossProfit = result.netRevenue - result.actualCosts;
    // At most one of the two is above zero. Output VAT of 150 against input VAT of 200 gives -50,
    // so the payable is 0 and the credit 50.
    const double vatDifference = result.outputVat - result.inputVat;
    result.vatPayable = vatDifference > 0 ? vatDifference : 0;
    result.vatCredit = vatDifference < 0 ? -vatDifference : 0;
    // The regime is chosen by net revenue, and turnover tax is charged on that revenue even when
    // the year made a loss. Company tax is charged on the profit, and a loss brings it to 0.
    result.turnoverTaxRegime = SATaxService::isTurnoverTaxEligible(result.netRevenue);
    if (result.turnoverTaxRegime)
        result.incomeTax = SATaxService::calculateTurnoverTax(result.netRevenue);
    else
        result.incomeTax = result.grossProfit > 0 ? SATaxService::table().companyTaxRate * result.grossProfit : 0;
    result.totalPayable = result.vatPayable + result.incomeTax;
    // A VAT credit isn't added here. With a profit of 1000, VAT of 150 and tax of 100, 750 is
    // left; a loss makes the result negative.
    result.spendable = result.grossProfit - result.totalPayable;
    return result;
}

QCoro::Task<TaxSources> TaxFigures::load()
{
    TaxSources sources;
    const CompanyTable::Shape newestFirst = [](supabase::PostgrestFilterBuilder &query) {
        query.order(QStringLiteral("created_at"), false);
    };
    sources.invoices = co_await CompanyTable::companyRows(QStringLiteral("invoices"), newestFirst);
    sources.expenses = co_await ExpensesService::getAll();
    try {
        const CompanyTable::Shape deposits = [](supabase::PostgrestFilterBuilder &query) {
            query.select(QStringLiteral("payload,created_at"));
            query.eq(QStringLiteral("type"), QStringLiteral("deposit"));
        };
        sources.deposits = co_await CompanyTable::companyRows(QStringLiteral("companion_notifications"), deposits);
    } catch (const std::exception &error) {
        // Deposits are extra income; the invoice and expense figures still stand without them.
        qCWarning(lcApp) << "deposit notices not read:" << error.what();
        sources.deposits = QJsonArray();
    }
    co_return sources;
}

} // namespace kestrel
