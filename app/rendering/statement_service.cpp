/*
 * Gathers the owner's rows for one month, one financial year or the whole business and turns them
 * into PDF files to share. Each report takes the same path: a fetch function collects the data, a
 * build function hands it to StatementLayout, and a share function passes the bytes and a file
 * name to FileShareService. Invoices and quotes are filtered by the backend on created_at, while
 * expenses are read whole and filtered here by date. Both filters take their days from
 * Clock::localZone(), so they agree on where a period begins and ends.
 */
#include "app/rendering/statement_service.h"

#include "app/back_office/expenses/expenses_service.h"
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/customers/clients/crm_service.h"
#include "app/desktop/file_share_service.h"
#include "platform/supabase/supabase_client.h"

#include <QLocale>
#include <QTimeZone>

#include <optional>

namespace kestrel {

namespace {

// Shared by the monthly statement and the full business report, so a column added or dropped here
// changes the rows of both.
const QString kInvoiceColumns = QStringLiteral("invoice_number, client_name, status, total, amount_paid, created_at");
const QString kYearInvoiceColumns = QStringLiteral(
    "invoice_number, client_name, status, subtotal, vat_amount, total, amount_paid, payment_method, paid_at, created_at");
const QString kQuoteColumns = QStringLiteral("quote_number, client_name, status, total, created_at");

// A row that is not a JSON object becomes an empty object, so the result keeps the length of the
// response.
QList<QJsonObject> objects(const QJsonArray &rows)
{
    QList<QJsonObject> result;
    result.reserve(rows.size());
    for (const QJsonValue &row : rows)
        result.append(row.toObject());
    return result;
}

// The company's rows newest first, created in [start, end) when a window is given.
QCoro::Task<QList<QJsonObject>> newestRows(QString companyId, QString table, QString columns,
                                           std::optional<QDateTime> start, std::optional<QDateTime> end)
{
    // The parameters are taken by value because the coroutine frame must still hold them after
    // each suspension.
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    supabase::PostgrestFilterBuilder query =
        client->from(table).select(columns).eq(QStringLiteral("company_id"), companyId);
    // The lower bound is inclusive and the upper exclusive: an invoice created exactly at midnight
    // on 1 January falls in January and not also in December.
    if (start)
        query.gte(QStringLiteral("created_at"), StatementService::windowBound(*start));
    if (end)
        query.lt(QStringLiteral("created_at"), StatementService::windowBound(*end));
    query.order(QStringLiteral("created_at"), false, false);
    const supabase::PostgrestResponse response = co_await query.execute();
    co_return objects(response.rows());
}

// Turns a missing company into an exception for the two larger reports; fetchMonth handles that
// case itself and returns empty data.
QCoro::Task<QString> requiredCompany()
{
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("Not signed in"));
    co_return *companyId;
}

// The zone is converted before the date is taken: at 22:30 UTC on 30 June an owner at +02:00 is
// already in 1 July.
QDate today()
{
    return Clock::now().toTimeZone(Clock::localZone()).date();
}

} // namespace

QString StatementService::windowBound(const QDateTime &localMoment)
{
    const QDateTime local = localMoment.toTimeZone(Clock::localZone());
    const int offset = local.offsetFromUtc();
    // The sign is written separately, so hours and minutes come from the absolute offset. An
    // offset of -12600 seconds gives 210 minutes, hence "-03:30".
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString StatementService::statementFileName(int year, int month)
{
    // A fixed English locale keeps the month name in the file name independent of the system
    // language.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("Statement_") + english.toString(QDate(year, month, 1), QStringLiteral("MMMM_yyyy")) +
           QStringLiteral(".pdf");
}

QString StatementService::financialYearFileName(const CompanySettings &settings, int year)
{
    // The name carries the last day of the year, not the first.
    return QStringLiteral("Financial_Year_") + financialYear(settings, year).second.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".pdf");
}

QString StatementService::fullBusinessFileName(const QDate &date)
{
    return QStringLiteral("Full_Business_Report_") + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".pdf");
}

std::pair<QDate, QDate> StatementService::financialYear(const CompanySettings &settings, int year)
{
    // The start is derived from the previous year's end, so consecutive years meet without a gap
    // or an overlap. With year ends on 30 June, 2025 gives 1 July 2024 to 30 June 2025.
    const QDate end = settings.financialYearEndForYear(year).date();
    const QDate start = settings.financialYearEndForYear(year - 1).date().addDays(1);
    return {start, end};
}

QCoro::Task<StatementData> StatementService::fetchMonth(int year, int month)
{
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return StatementData{};
    const QDate first(year, month, 1);
    const std::optional<QDateTime> start = first.startOfDay(Clock::localZone());
    // The first day of the next month is the exclusive end, which also carries December into
    // January of the following year.
    const std::optional<QDateTime> end = first.addMonths(1).startOfDay(Clock::localZone());
    QList<QJsonObject> invoices =
        co_await newestRows(*companyId, QStringLiteral("invoices"), kInvoiceColumns, start, end);
    QList<QJsonObject> quotes = co_await newestRows(*companyId, QStringLiteral("quotes"), kQuoteColumns, start, end);
    QList<Expense> expenses;
    for (const Expense &expense : co_await ExpensesService::getAll()) {
        // The stored moment is moved to local time before its month is read; 30 November 22:30 UTC
        // counts as December at +02:00.
        const QDate day = expense.date.toTimeZone(Clock::localZone()).date();
        if (day.year() == year && day.month() == month)
            expenses.append(expense);
    }
    // The figures are computed from exactly the rows collected above, and a malformed total or
    // status throws from here.
    co_return StatementData::fromRows(std::move(invoices), std::move(quotes), std::move(expenses));
}

QCoro::Task<QByteArray> StatementService::buildStatementPdf(int year, int month, CompanySettings settings)
{
    const StatementData data = co_await fetchMonth(year, month);
    co_return StatementLayout::monthlyStatement(data, year, month, settings, today());
}

QCoro::Task<> StatementService::shareStatement(int year, int month, CompanySettings settings)
{
    const QByteArray bytes = co_await buildStatementPdf(year, month, settings);
    co_await FileShareService::shareBytes(bytes, statementFileName(year, month));
}

QCoro::Task<FinancialYearData> StatementService::fetchFinancialYear(CompanySettings settings, int year)
{
    // Asked for first, so that without a company nothing else is read.
    const QString companyId = co_await requiredCompany();
    const auto [start, end] = financialYear(settings, year);
    FinancialYearData data;
    data.start = start;
    data.end = end;
    const std::optional<QDateTime> from = start.startOfDay(Clock::localZone());
    // Invoices carry timestamps and need the midnight after the last day as their exclusive end.
    // Expenses below are compared as whole dates, so there the last day itself is included.
    const std::optional<QDateTime> until = end.addDays(1).startOfDay(Clock::localZone());
    data.invoices = co_await newestRows(companyId, QStringLiteral("invoices"), kYearInvoiceColumns, from, until);
    for (const Expense &expense : co_await ExpensesService::getAll()) {
        const QDate day = expense.date.toTimeZone(Clock::localZone()).date();
        if (day >= start && day <= end)
            data.expenses.append(expense);
    }
    co_return data;
}

QCoro::Task<QByteArray> StatementService::buildFinancialYearPdf(CompanySettings settings, int year)
{
    const FinancialYearData data = co_await fetchFinancialYear(settings, year);
    // The period printed comes from data.start and data.end, which fetchFinancialYear has already
    // worked out from the settings.
    co_return StatementLayout::financialYearReport(data);
}

QCoro::Task<> StatementService::shareFinancialYearStatement(CompanySettings settings, int year)
{
    const QByteArray bytes = co_await buildFinancialYearPdf(settings, year);
    co_await FileShareService::shareBytes(bytes, financialYearFileName(settings, year));
}

QCoro::Task<FullBusinessData> StatementService::fetchFullBusiness()
{
    const QString companyId = co_await requiredCompany();
    FullBusinessData data;
    // An empty optional passed as both bounds leaves out both created_at filters, so rows of all
    // dates are returned.
    const std::optional<QDateTime> open;
    data.invoices = co_await newestRows(companyId, QStringLiteral("invoices"), kInvoiceColumns, open, open);
    data.quotes = co_await newestRows(companyId, QStringLiteral("quotes"), kQuoteColumns, open, open);
    data.expenses = co_await ExpensesService::getAll();
    for (const Client &client : co_await CrmService::getAll()) {
        ClientListRow row;
        row.name = client.name;
        row.email = client.email;
        row.phone = client.phone;
        // A client without a city gets an empty string, since ClientListRow has no way to mark a
        // missing value.
        row.city = client.city.value_or(QString());
        data.clients.append(row);
    }
    co_return data;
}

QCoro::Task<QByteArray> StatementService::buildFullBusinessPdf()
{
    const FullBusinessData data = co_await fetchFullBusiness();
    co_return StatementLayout::fullBusinessReport(data, today());
}

QCoro::Task<> StatementService::shareFullBusinessPdf()
{
    const QByteArray bytes = co_await buildFullBusinessPdf();
    co_await FileShareService::shareBytes(bytes, fullBusinessFileName(today()));
}

} // namespace kestrel
