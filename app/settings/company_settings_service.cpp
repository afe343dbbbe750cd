#include "app/settings/company_settings_service.h"

#include "app/core/supabase_service.h"
#include "app/core/json_field_reader.h"
#include "app/core/local_timestamp.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QRegularExpression>

namespace kestrel {

namespace {

const QString kCompanies = QStringLiteral("companies");
const QString kAppSettings = QStringLiteral("app_settings");

QString failureText(const std::exception &failure)
{
    if (const auto *backend = dynamic_cast<const supabase::SupabaseException *>(&failure))
        return backend->toString();
    return QString::fromUtf8(failure.what());
}

// One segment of the profile; a failure is reported, not thrown.
QCoro::Task<bool> updateCompany(QString companyId, QJsonObject values)
{
    try {
        values.insert(QStringLiteral("updated_at"), LocalTimestamp::now());
        supabase::SupabaseClient *client = co_await SupabaseService::getClient();
        co_await client->from(kCompanies).update(values).eq(QStringLiteral("id"), companyId).execute();
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> upsertCompanyName(QString companyId, CompanySettings settings)
{
    try {
        const QString trimmed = settings.companyName.trimmed();
        QJsonObject row{{QStringLiteral("id"), companyId},
                        {QStringLiteral("name"), trimmed.isEmpty() ? QStringLiteral("My Company") : trimmed},
                        {QStringLiteral("country"), settings.country},
                        {QStringLiteral("updated_at"), LocalTimestamp::now()}};
        if (const std::optional<supabase::User> user = SupabaseService::currentUser())
            row.insert(QStringLiteral("user_id"), user->id);
        supabase::SupabaseClient *client = co_await SupabaseService::getClient();
        co_await client->from(kCompanies).upsert(row, QStringLiteral("id")).execute();
        co_return true;
    } catch (...) {
        co_return false;
    }
}

// Upserts the payload; each failure that names a column the backend lacks drops that column and
// tries again, so the loop ends after at most one try per column.
QCoro::Task<bool> upsertAppSettings(QJsonObject payload)
{
    supabase::SupabaseClient *client = nullptr;
    try {
        client = co_await SupabaseService::getClient();
    } catch (...) {
        co_return false;
    }
    while (true) {
        QString failure;
        try {
            co_await client->from(kAppSettings).upsert(payload, QStringLiteral("company_id")).execute();
            co_return true;
        } catch (const std::exception &error) {
            failure = failureText(error);
        } catch (...) {
            co_return false;
        }
        const std::optional<QString> missing = CompanySettingsService::missingAppSettingsColumn(failure);
        if (!missing || !payload.contains(*missing))
            co_return false;
        payload.remove(*missing);
        if (payload.size() <= 1)
            co_return false;
    }
}

} // namespace

QJsonObject CompanySettingsService::appSettingsPayload(const CompanySettings &s, const QString &companyId)
{
    return QJsonObject{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("invoice_prefix"), s.invoicePrefix},
        {QStringLiteral("quote_prefix"), s.quotePrefix},
        {QStringLiteral("payment_terms_days"), s.paymentTermsDays},
        {QStringLiteral("payment_notes"), s.paymentNotes},
        {QStringLiteral("bank_name"), s.bankName},
        {QStringLiteral("bank_account"), s.bankAccount},
        {QStringLiteral("bank_branch"), s.bankBranch},
        {QStringLiteral("bank_account_type"), s.bankAccountType},
        {QStringLiteral("theme_id"), s.themeId},
        {QStringLiteral("default_terms"), s.defaultTerms},
        {QStringLiteral("include_default_terms"), s.includeDefaultTerms},
        {QStringLiteral("default_doc_template_id"), s.defaultDocTemplateId},
        {QStringLiteral("companion_notify_clients"), s.companionNotifyClients},
        {QStringLiteral("companion_notify_expenses"), s.companionNotifyExpenses},
        {QStringLiteral("companion_notify_deposits"), s.companionNotifyDeposits},
        {QStringLiteral("companion_notify_projects"), s.companionNotifyProjects},
        {QStringLiteral("companion_notify_tickets"), s.companionNotifyTickets},
        {QStringLiteral("companion_notify_job_cards"), s.companionNotifyJobCards},
        {QStringLiteral("companion_required_roles"), s.companionRequiredRoles.join(QLatin1Char(','))},
        {QStringLiteral("updated_at"), LocalTimestamp::now()},
        {QStringLiteral("financial_year_end_day"), s.financialYearEndDay},
        {QStringLiteral("sars_reminder_days_before"), s.sarsReminderDaysBefore},
    };
}

std::optional<QString> CompanySettingsService::missingAppSettingsColumn(const QString &failureText)
{
    static const QRegularExpression pattern(
        QStringLiteral("column \"([^\"]+)\" of relation \"app_settings\" does not exist"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(failureText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

namespace {

// The profile segments after the name, in the order they are written.
QList<QJsonObject> companySegments(const CompanySettings &s)
{
    return {
        {{QStringLiteral("trading_name"), s.tradingName},
         {QStringLiteral("registration_number"), s.regNumber},
         {QStringLiteral("vat_number"), s.vatNumber},
         {QStringLiteral("tax_number"), s.taxNumber},
         {QStringLiteral("financial_year_end"), s.financialYearEndMonth},
         {QStringLiteral("is_vat_registered"), s.isVatRegistered}},
        {{QStringLiteral("address"), s.address},
         {QStringLiteral("city"), s.city},
         {QStringLiteral("province"), s.province},
         {QStringLiteral("postal_code"), s.postalCode},
         {QStringLiteral("email"), s.email},
         {QStringLiteral("phone"), s.phone},
         {QStringLiteral("website"), s.website}},
        {{QStringLiteral("logo_url"), s.logoUrl}},
        {{QStringLiteral("logo_bytes_base64"), s.logoBytesBase64}},
    };
}

} // namespace

QCoro::Task<bool> CompanySettingsService::pushSettings(CompanySettings s, QString companyId)
{
    // Every segment is written even when an earlier one failed.
    bool ok = co_await upsertCompanyName(companyId, s);
    const QList<QJsonObject> segments = companySegments(s);
    for (const QJsonObject &segment : segments) {
        const bool written = co_await updateCompany(companyId, segment);
        ok = ok && written;
    }
    const bool settingsWritten = co_await upsertAppSettings(appSettingsPayload(s, companyId));
    co_return ok && settingsWritten;
}

QCoro::Task<> CompanySettingsService::writeFunds(CompanySettings s, QString companyId)
{
    const QJsonObject row{{QStringLiteral("company_id"), companyId},
                          {QStringLiteral("starting_balance"), s.startingBalance},
                          {QStringLiteral("cash_deposit"), s.cashDeposit},
                          {QStringLiteral("initial_balance_locked"), s.initialBalanceLocked},
                          {QStringLiteral("updated_at"), LocalTimestamp::now()}};
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->from(kAppSettings).upsert(row, QStringLiteral("company_id")).execute();
}

QCoro::Task<std::optional<CompanySettings>> CompanySettingsService::fetch(QString companyId, CompanySettings current)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse company =
        co_await client->from(kCompanies).select().eq(QStringLiteral("id"), companyId).maybeSingle().execute();
    const supabase::PostgrestResponse settings = co_await client->from(kAppSettings)
                                                     .select()
                                                     .eq(QStringLiteral("company_id"), companyId)
                                                     .maybeSingle()
                                                     .execute();
    if (!company.data.isObject())
        co_return std::nullopt;
    co_return fromRows(company.object(), settings.object(), current);
}

CompanySettings CompanySettingsService::fromRows(const QJsonObject &company, const QJsonObject &appSettings,
                                                 const CompanySettings &current)
{
    const JsonFieldReader c(company);
    const JsonFieldReader a(appSettings);
    const CompanySettings d;
    const auto orCurrent = [](const QString &value, const QString &currentValue) {
        return value.isEmpty() ? currentValue : value;
    };

    CompanySettings s;
    const QJsonValue name = company.value(QStringLiteral("name"));
    s.companyName = name.isString() ? name.toString() : current.companyName;
    s.tradingName = c.text(QStringLiteral("trading_name"));
    s.regNumber = c.text(QStringLiteral("registration_number"));
    s.vatNumber = c.text(QStringLiteral("vat_number"));
    s.taxNumber = c.text(QStringLiteral("tax_number"));
    s.address = c.text(QStringLiteral("address"));
    s.city = c.text(QStringLiteral("city"));
    s.province = c.text(QStringLiteral("province"));
    s.postalCode = c.text(QStringLiteral("postal_code"));
    s.country = c.text(QStringLiteral("country"), d.country);
    s.email = c.text(QStringLiteral("email"));
    s.phone = c.text(QStringLiteral("phone"));
    s.website = c.text(QStringLiteral("website"));
    s.logoUrl = c.text(QStringLiteral("logo_url"));
    s.logoBytesBase64 = c.text(QStringLiteral("logo_bytes_base64"));
    s.financialYearEndMonth = c.integer(QStringLiteral("financial_year_end"), d.financialYearEndMonth);
    s.isVatRegistered = c.truth(QStringLiteral("is_vat_registered"), d.isVatRegistered);

    s.invoicePrefix = a.text(QStringLiteral("invoice_prefix"), d.invoicePrefix);
    s.quotePrefix = a.text(QStringLiteral("quote_prefix"), d.quotePrefix);
    s.paymentTermsDays = a.integer(QStringLiteral("payment_terms_days"), d.paymentTermsDays);
    s.financialYearEndDay = a.integer(QStringLiteral("financial_year_end_day"), d.financialYearEndDay);
    s.sarsReminderDaysBefore = a.integer(QStringLiteral("sars_reminder_days_before"), d.sarsReminderDaysBefore);
    s.themeId = a.text(QStringLiteral("theme_id"), d.themeId);
    s.startingBalance = a.real(QStringLiteral("starting_balance"), d.startingBalance);
    s.cashDeposit = a.real(QStringLiteral("cash_deposit"), d.cashDeposit);
    s.initialBalanceLocked = a.truth(QStringLiteral("initial_balance_locked"), d.initialBalanceLocked);
    s.defaultTerms = a.text(QStringLiteral("default_terms"));
    s.includeDefaultTerms = a.truth(QStringLiteral("include_default_terms"), d.includeDefaultTerms);
    s.defaultDocTemplateId = a.text(QStringLiteral("default_doc_template_id"), d.defaultDocTemplateId);
    s.companionNotifyClients = a.truth(QStringLiteral("companion_notify_clients"), true);
    s.companionNotifyExpenses = a.truth(QStringLiteral("companion_notify_expenses"), true);
    s.companionNotifyDeposits = a.truth(QStringLiteral("companion_notify_deposits"), true);
    s.companionNotifyProjects = a.truth(QStringLiteral("companion_notify_projects"), true);
    s.companionNotifyTickets = a.truth(QStringLiteral("companion_notify_tickets"), true);
    s.companionNotifyJobCards = a.truth(QStringLiteral("companion_notify_job_cards"), true);
    s.companionRequiredRoles = a.commaList(QStringLiteral("companion_required_roles"));

    s.paymentNotes = orCurrent(a.text(QStringLiteral("payment_notes")), current.paymentNotes);
    s.bankName = orCurrent(a.text(QStringLiteral("bank_name")), current.bankName);
    s.bankAccount = orCurrent(a.text(QStringLiteral("bank_account")), current.bankAccount);
    s.bankBranch = orCurrent(a.text(QStringLiteral("bank_branch")), current.bankBranch);
    s.bankAccountType = orCurrent(a.text(QStringLiteral("bank_account_type"), d.bankAccountType), current.bankAccountType);
    return s;
}

} // namespace kestrel
