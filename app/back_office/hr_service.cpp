/*
 * Reads and writes the team register and derives payroll figures from it. Reads go through the
 * company-wide query or a lookup by id, and changes to existing members go through OwnRows, so
 * both stay within the owner's company. Adding or updating a member with companion access but no
 * code hands the write to CompanionCode as a callback that stores one code per attempt. Payroll
 * totals and due lists are worked out here from the active members, while expenses are created by
 * a backend function.
 */
#include "app/back_office/hr_service.h"

#include "app/back_office/own_rows.h"
#include "app/back_office/team/companion_code.h"
#include "app/back_office/team/payroll.h"
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/company_table.h"
#include "app/core/json_rows.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

namespace kestrel {

namespace {

const QString kTable = QStringLiteral("team_members");
const QString kCompanionRef = QStringLiteral("companion_ref");

// Only a truly empty text becomes none; one made of spaces is kept as typed.
std::optional<QString> givenOrNone(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// The stored code in its one spelling; none when blank.
std::optional<QString> normalisedRef(const std::optional<QString> &ref)
{
    if (!ref)
        return std::nullopt;
    // " ab12 " becomes "AB12", and a text of spaces only becomes none, which update() then treats
    // as a missing code.
    const QString code = ref->trimmed().toUpper();
    return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
}

// The row is taken by value so that the coroutine owns it across its suspensions.
QCoro::Task<QJsonObject> insertMember(QJsonObject row)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response = co_await client->from(kTable).insert(row).select().single().execute();
    co_return response.object();
}

QCoro::Task<QJsonObject> updateMember(QString id, QJsonObject values)
{
    // OwnRows answers with an empty array both for an unknown id and when there is no company, so
    // both end as "not found".
    const QJsonArray rows = co_await OwnRows::update(kTable, id, values);
    if (rows.isEmpty())
        throw AppException(QStringLiteral("Team member not found"));
    co_return rows.first().toObject();
}

} // namespace

QJsonObject HrService::changedColumns(const TeamMember &loaded, const TeamMember &edited)
{
    // Only the edited side is normalised. A code loaded as "ab12" and left alone therefore differs
    // from "AB12" and is written back in the normal spelling.
    TeamMember target = edited;
    target.companionRef = normalisedRef(edited.companionRef);
    const QJsonObject before = loaded.toRow();
    const QJsonObject after = target.toRow();
    QJsonObject changed;
    for (auto it = after.begin(); it != after.end(); ++it) {
        // A key missing from the loaded row reads as undefined, which differs from a real value,
        // so a column filled in for the first time counts as changed.
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // An absent key keeps the stored value: what the user emptied must reach the row as null.
    for (const char *column : {"department", "phone", "salary", "pay_date"}) {
        const QLatin1String key(column);
        // A salary of 5000 that the user emptied is in the loaded row but not in the edited one,
        // so it is sent as null.
        if (before.contains(key) && !after.contains(key))
            changed.insert(key, QJsonValue::Null);
    }
    return changed;
}

QCoro::Task<QList<TeamMember>> HrService::getAll(bool activeOnly)
{
    const CompanyTable::Shape byName = [activeOnly](supabase::PostgrestFilterBuilder &query) {
        if (activeOnly)
            query.eq(QStringLiteral("is_active"), true);
        query.order(QStringLiteral("full_name"), false, false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, byName);
    co_return JsonRows::records<TeamMember>(rows);
}

QCoro::Task<std::optional<TeamMember>> HrService::getById(QString id)
{
    const std::optional<QJsonObject> row = co_await OwnRows::byId(kTable, id);
    if (!row)
        co_return std::nullopt;
    co_return TeamMember::fromRow(*row);
}

QCoro::Task<TeamMember> HrService::add(QString fullName, QString email, QString role,
                                       std::optional<QString> department, std::optional<QString> phone,
                                       std::optional<double> salary, bool isActive, std::optional<int> payDate,
                                       bool companionAccess)
{
    // The company is settled before the member is built, because the row carries its id.
    const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("Not signed in"));

    TeamMember member;
    member.companyId = *companyId;
    member.fullName = fullName;
    member.email = email;
    member.role = role;
    member.department = givenOrNone(department);
    member.phone = givenOrNone(phone);
    member.salary = salary;
    member.isActive = isActive;
    member.payDate = payDate;
    member.companionAccess = companionAccess;
    const QJsonObject row = member.toRow();

    if (!companionAccess) {
        const QJsonObject stored = co_await insertMember(row);
        co_return TeamMember::fromRow(stored);
    }
    // The row is captured by value, so every attempt starts from the same columns and differs only
    // in its code.
    const CompanionCode::Attempt withCode = [row](QString code) {
        QJsonObject attempt = row;
        attempt.insert(kCompanionRef, code);
        return insertMember(attempt);
    };
    const QJsonObject stored = co_await CompanionCode::storeWithFreshCode(withCode);
    co_return TeamMember::fromRow(stored);
}

QCoro::Task<TeamMember> HrService::update(TeamMember loaded, TeamMember edited)
{
    const QJsonObject values = changedColumns(loaded, edited);
    const QString id = edited.id;
    // This test comes before the check for an empty change: a member who needs a code must be
    // written even when no column was edited. A code of spaces counts as missing.
    if (edited.companionAccess && !normalisedRef(edited.companionRef)) {
        const CompanionCode::Attempt withCode = [id, values](QString code) {
            QJsonObject attempt = values;
            // The fresh code replaces whatever the changed columns hold for this key.
            attempt.insert(kCompanionRef, code);
            return updateMember(id, attempt);
        };
        const QJsonObject stored = co_await CompanionCode::storeWithFreshCode(withCode);
        co_return TeamMember::fromRow(stored);
    }
    if (values.isEmpty()) {
        // Nothing to write, but the caller still learns whether the member is there.
        const std::optional<TeamMember> stored = co_await getById(id);
        if (!stored)
            throw AppException(QStringLiteral("Team member not found"));
        co_return *stored;
    }
    const QJsonObject stored = co_await updateMember(id, values);
    co_return TeamMember::fromRow(stored);
}

QCoro::Task<> HrService::delete_(QString id)
{
    // The deleted rows are dropped, so the caller cannot tell a removal from an id that matched
    // nothing.
    co_await OwnRows::remove(kTable, id);
}

QCoro::Task<double> HrService::totalMonthlyPayroll()
{
    // Summed here from the active members; one without a salary adds 0.
    const QList<TeamMember> members = co_await getAll(true);
    double total = 0;
    for (const TeamMember &m : members)
        total += m.salary.value_or(0);
    co_return total;
}

QCoro::Task<QList<TeamMember>> HrService::getPayrollDue(int days)
{
    const QList<TeamMember> members = co_await getAll(true);
    // The day is taken once, on the app's clock zone, so all members are judged against the same
    // date even if midnight passes meanwhile.
    const QDate today = Clock::now().toTimeZone(Clock::localZone()).date();
    QList<TeamMember> due;
    for (const TeamMember &m : members) {
        if (Payroll::isDue(m.payDate, m.salary, m.isActive, today, days))
            due.append(m);
    }
    co_return due;
}

QCoro::Task<int> HrService::syncPayrollExpenses()
{
    try {
        supabase::SupabaseClient *client = co_await SupabaseService::getClient();
        const supabase::PostgrestResponse response =
            co_await client->rpc(QStringLiteral("create_payroll_expenses")).execute();
        // A whole number, however the backend spells it ("3", 3, 3.0); nothing counts as 0.
        const QJsonValue count = response.data;
        // The cast cuts off a fraction, so 3.7 would count as 3.
        if (count.isDouble())
            co_return static_cast<int>(count.toDouble());
        // Text is read as a double first, because "3.0" would fail as an integer; text that is no
        // number gives 0.
        if (count.isString())
            co_return static_cast<int>(count.toString().toDouble());
        co_return 0;
    } catch (...) {
        // A background step of start-up: a failure only means nothing was turned this time.
        co_return 0;
    }
}

} // namespace kestrel
