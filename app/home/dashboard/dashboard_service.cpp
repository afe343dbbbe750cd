/*
 * Gathers what the owner's dashboard shows from the backend and hands it over raw or as figures.
 * load() settles the settings and the company first, then starts nine reads side by side, each
 * writing its own field of one DashboardSources. Every read is awaited even after one has failed,
 * since the others still write into that object. A failure is then rethrown, except for the two
 * reads wrapped in guarded(), which settle for a fallback. loadFigures() passes the finished
 * sources to DashboardFigures::fold.
 */
#include "app/home/dashboard/dashboard_service.h"

#include "app/back_office/expenses/expenses_service.h"
#include "app/core/app_logging.h"
#include "app/core/company_table.h"
#include "app/core/supabase_service.h"
#include "app/customers/clients/crm_service.h"
#include "app/customers/deals/deals_service.h"
#include "app/customers/projects/projects_service.h"
#include "app/fleet/fleet_service.h"
#include "app/settings/settings_notifier.h"
#include "app/settings/settings_provider.h"
#include "platform/supabase/postgrest_filter_builder.h"

#include <exception>
#include <vector>

namespace kestrel {

namespace {

const QString kNotices = QStringLiteral("companion_notifications");

// Only the columns the figures and the recent rows use: the lists can hold thousands of rows.
const QString kInvoiceColumns = QStringLiteral(
    "id,client_name,invoice_number,status,total,amount_paid,source_deal_id,source_project_id,created_at");
const QString kQuoteColumns =
    QStringLiteral("id,client_name,quote_number,status,total,source_deal_id,source_project_id,created_at");

// Takes its strings by value because a coroutine can outlive the call that started it: a reference
// to a caller's temporary would dangle after the first suspension.
QCoro::Task<QJsonArray> newestRows(QString table, QString columns)
{
    // Copies `columns` into the closure, and `shape` itself stays in the coroutine's frame until
    // the rows have arrived.
    const CompanyTable::Shape shape = [columns](supabase::PostgrestFilterBuilder &query) {
        query.select(columns);
        query.order(QStringLiteral("created_at"), false);
    };
    co_return co_await CompanyTable::companyRows(std::move(table), shape);
}

// How one read of a load ended: its failure, or none.
class ReadOutcome {
public:
    ReadOutcome() = default;
    explicit ReadOutcome(std::exception_ptr failure)
        : m_failure(std::move(failure))
    {
    }
    const std::exception_ptr &failure() const { return m_failure; }

private:
    std::exception_ptr m_failure;
};

// Awaits a running read into `slot`; gives its failure rather than throwing, so every read of a
// load is awaited before the first failure is passed on.
template <typename T>
QCoro::Task<ReadOutcome> into(QCoro::Task<T> read, T &slot)
{
    try {
        // `slot` refers into the caller's own frame, so the caller must not end before this task
        // has.
        slot = co_await std::move(read);
    } catch (...) {
        co_return ReadOutcome(std::current_exception());
    }
    co_return ReadOutcome();
}

// A read the dashboard can do without: its failure gives `fallback`.
template <typename T>
QCoro::Task<T> guarded(QCoro::Task<T> read, T fallback, const char *what)
{
    try {
        T value = co_await std::move(read);
        co_return value;
    } catch (const std::exception &error) {
        // Handles only exceptions derived from std::exception; one of another type passes on to
        // into() and fails the whole load.
        qCWarning(lcApp) << what << "not read:" << error.what();
    }
    co_return fallback;
}

} // namespace

QCoro::Task<QJsonArray> DashboardService::invoiceRows()
{
    return newestRows(QStringLiteral("invoices"), kInvoiceColumns);
}

QCoro::Task<QJsonArray> DashboardService::quoteRows()
{
    return newestRows(QStringLiteral("quotes"), kQuoteColumns);
}

QCoro::Task<QJsonArray> DashboardService::depositNotices()
{
    const CompanyTable::Shape deposits = [](supabase::PostgrestFilterBuilder &query) {
        query.select(QStringLiteral("payload"));
        query.eq(QStringLiteral("type"), QStringLiteral("deposit"));
    };
    co_return co_await CompanyTable::companyRows(kNotices, deposits);
}

QCoro::Task<int> DashboardService::unreadCount()
{
    const CompanyTable::Shape unread = [](supabase::PostgrestFilterBuilder &query) {
        query.select(QStringLiteral("id"));
        // An unread notice has a null read_at, and SQL equality never matches null, hence `is`
        // rather than `eq`.
        query.is(QStringLiteral("read_at"), QJsonValue::Null);
        query.limit(DashboardFigures::kUnreadReadLimit);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kNotices, unread);
    co_return int(rows.size());
}

QCoro::Task<std::optional<DashboardSources>> DashboardService::load()
{
    // Comes before the company is asked for, as the reload may be what creates it.
    co_await settingsProvider().reload();
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return std::nullopt;

    DashboardSources sources;
    // All started before the first is awaited.
    std::vector<QCoro::Task<ReadOutcome>> reads;
    reads.push_back(into(invoiceRows(), sources.invoices));
    reads.push_back(into(quoteRows(), sources.quotes));
    reads.push_back(into(ExpensesService::getAll(), sources.expenses));
    reads.push_back(into(CrmService::statusCounts(), sources.clientStatusCounts));
    reads.push_back(into(ProjectsService::getAll(), sources.projects));
    reads.push_back(into(DealsService::getAll(), sources.deals));
    // guarded() sits inside into(), so a failed read arrives as an ordinary 0.0 and leaves no
    // failure behind.
    reads.push_back(into(guarded(FleetService::getFuelTotal(), 0.0, "fuel total"), sources.fuelTotal));
    reads.push_back(into(guarded(depositNotices(), QJsonArray(), "deposit notices"), sources.depositNotices));
    reads.push_back(into(unreadCount(), sources.unreadCount));
    std::exception_ptr failure;
    for (QCoro::Task<ReadOutcome> &read : reads) {
        const ReadOutcome outcome = co_await std::move(read);
        // Keeps the first failure in the order of the list, not in time: if invoices and deals
        // both fail, the caller gets the one from invoices.
        if (outcome.failure() && !failure)
            failure = outcome.failure();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return sources;
}

QCoro::Task<std::optional<DashboardFigures>> DashboardService::loadFigures()
{
    const std::optional<DashboardSources> sources = co_await load();
    if (!sources)
        co_return std::nullopt;
    co_return DashboardFigures::fold(*sources);
}

} // namespace kestrel
