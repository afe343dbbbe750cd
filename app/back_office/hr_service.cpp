#include "app/back_office/hr_service.h"

#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

namespace kestrel {

QCoro::Task<int> HrService::syncPayrollExpenses()
{
    try {
        supabase::SupabaseClient *client = co_await SupabaseService::getClient();
        const supabase::PostgrestResponse response =
            co_await client->rpc(QStringLiteral("create_payroll_expenses")).execute();
        // A whole number, however the backend spells it ("3", 3, 3.0); nothing counts as 0.
        const QJsonValue count = response.data;
        if (count.isDouble())
            co_return static_cast<int>(count.toDouble());
        if (count.isString())
            co_return static_cast<int>(count.toString().toDouble());
        co_return 0;
    } catch (...) {
        // A background step of start-up: a failure only means nothing was turned this time.
        co_return 0;
    }
}

} // namespace kestrel
