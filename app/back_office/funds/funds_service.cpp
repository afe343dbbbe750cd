/*
 * Writes the opening balance and the cash deposits to the backend, each ending in a ping on the
 * refresh bus once the data is stored. The opening balance takes up to three requests: a
 * conditional update, a read that tells why nothing was updated, and an insert when the company
 * has no settings row. Deposits take a single backend call. Nothing is kept between calls.
 */
#include "app/back_office/funds/funds_service.h"

#include "app/core/app_exception.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/error_helper.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonObject>

namespace kestrel {

namespace {

const QString kTable = QStringLiteral("app_settings");
const QString kLocked = QStringLiteral("initial_balance_locked");

[[noreturn]] void refuseLocked()
{
    throw AppException(QStringLiteral("Initial balance has already been set and is locked"));
}

} // namespace

QCoro::Task<> FundsService::setInitialBalance(double amount)
{
    // Zero passes, so an opening balance of 0 is stored and locked like any other.
    if (amount < 0)
        throw AppException(QStringLiteral("Initial balance cannot be negative"));
    const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("Not signed in"));

    // Amount and lock share one object, so the update and the insert both set them together.
    const QJsonObject balance{
        {QStringLiteral("starting_balance"), amount},
        {kLocked, true},
    };
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // Only a row that is not locked yet takes the balance.
    const supabase::PostgrestResponse updated = co_await client->from(kTable)
                                                    .update(balance)
                                                    .eq(QStringLiteral("company_id"), *companyId)
                                                    .or_(QStringLiteral("initial_balance_locked.is.null,initial_balance_locked.eq.false"))
                                                    .select(QStringLiteral("id"))
                                                    .execute();
    // No updated row means either that the filter left out an existing row or that there is no row
    // yet; the read below tells the two apart.
    if (updated.rows().isEmpty()) {
        const supabase::PostgrestResponse existing = co_await client->from(kTable)
                                                         .select(QStringLiteral("id"))
                                                         .eq(QStringLiteral("company_id"), *companyId)
                                                         .maybeSingle()
                                                         .execute();
        if (existing.data.isObject())
            refuseLocked();
        QJsonObject row = balance;
        row.insert(QStringLiteral("company_id"), *companyId);
        bool raced = false;
        try {
            co_await client->from(kTable).insert(row).execute();
        } catch (const std::exception &error) {
            // The settings row appeared meanwhile (company_id is unique): that save won.
            if (!ErrorHelper::textOf(error).contains(QLatin1String("duplicate")))
                throw;
            // A duplicate ends in the same refusal as a row found by the read; other failures are
            // rethrown unchanged.
            raced = true;
        }
        if (raced)
            refuseLocked();
    }
    DashboardRefresh::ping(QStringLiteral("initial_balance_saved"));
}

QCoro::Task<double> FundsService::addCashDeposit(double amount)
{
    // The negated test also refuses NaN, for which every comparison is false. Zero is refused too,
    // unlike for the opening balance.
    if (!(amount > 0))
        throw AppException(QStringLiteral("Deposit amount must be greater than 0"));
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::RpcParams params{{QStringLiteral("amount"), amount}};
    const supabase::PostgrestResponse response = co_await client->rpc(QStringLiteral("add_cash_deposit"), params).execute();
    DashboardRefresh::ping(QStringLiteral("cash_deposit_saved"));
    // A reply that is not a JSON number is returned as 0.
    co_return response.data.toDouble();
}

} // namespace kestrel
