/*
 * Moves a company's settings between one flat record and the two backend tables that hold it,
 * `companies` and `app_settings`. A full push creates or updates the company row first, then its
 * segments, then the settings; a push of chosen columns sorts them by table and sends only those.
 * Writes to `app_settings`, apart from the funds, get by without columns the backend does not
 * have: the column named in the error is dropped and the write tried again. Pushes report failure
 * as false, whereas loading and writing the funds let exceptions through. Loading joins both rows
 * back into a record, with some texts filled from the caller's current one.
 */
#include "app/settings/company_settings_service.h"

#include "app/core/supabase_service.h"
#include "app/core/local_timestamp.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QRegularExpression>

#include <algorithm>

namespace kestrel {

namespace {

const QString kCompanies = QStringLiteral("companies");
const QString kAppSettings = QStringLiteral("app_settings");
// Defined ahead of the column lists because kNameColumns is initialised from it, and globals in
// one file are initialised in the order they are defined.
const QString kCompanyName = QStringLiteral("company_name");

// Where the columns of the record's row live. `companies` holds the name (as `name`) and country,
// written by the upsert that makes the row, and the segments after it, in the order they are
// written; `app_settings` holds every other column, the funds among them.
const QStringList kNameColumns{kCompanyName, QStringLiteral("country")};
const QList<QStringList> kCompanySegments{
    {QStringLiteral("trading_name"), QStringLiteral("registration_number"), QStringLiteral("vat_number"),
     QStringLiteral("tax_number"), QStringLiteral("financial_year_end"), QStringLiteral("is_vat_registered")},
    {QStringLiteral("address"), QStringLiteral("city"), QStringLiteral("province"), QStringLiteral("postal_code"),
     QStringLiteral("email"), QStringLiteral("phone"), QStringLiteral("website")},
    {QStringLiteral("logo_url")},
    {QStringLiteral("logo_bytes_base64")},
};
// Written only by writeFunds, never by a settings push.
const QStringList kFundsColumns{QStringLiteral("starting_balance"), QStringLiteral("cash_deposit"),
                                QStringLiteral("initial_balance_locked")};

// Decides the table of a column; what is not listed above belongs to `app_settings`. The two
// halves of the year end are split this way: financial_year_end is a company column,
// financial_year_end_day is not.
bool isCompanyColumn(const QString &column)
{
    if (kNameColumns.contains(column))
        return true;
    return std::any_of(kCompanySegments.cbegin(), kCompanySegments.cend(),
                       [&column](const QStringList &segment) { return segment.contains(column); });
}

// A column missing from the row is left out and not sent as null, because inserting an undefined
// value into a QJsonObject adds no key.
QJsonObject columnsOf(const QJsonObject &row, const QStringList &columns)
{
    QJsonObject picked;
    for (const QString &column : columns)
        picked.insert(column, row.value(column));
    return picked;
}

QString failureText(const std::exception &failure)
{
    // The backend's own exception type gives its text through toString; the column searches below
    // run on that text, so it must keep the database's message.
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
        // Turned into a result so that the caller can go on with the next segment.
        co_return false;
    }
}

// Creates the company's row when there is none, which the later segment updates rely on. The
// arguments are taken by value because a coroutine can outlive the caller's temporaries while it
// is suspended.
QCoro::Task<bool> upsertCompanyName(QString companyId, QJsonObject settingsRow)
{
    try {
        const QString trimmed = settingsRow.value(kCompanyName).toString().trimmed();
        QJsonObject row = columnsOf(settingsRow, kNameColumns);
        // The record calls the column `company_name` but the table calls it `name`, so the key is
        // swapped, and a name of only spaces becomes "My Company".
        row.remove(kCompanyName);
        row.insert(QStringLiteral("name"), trimmed.isEmpty() ? QStringLiteral("My Company") : trimmed);
        row.insert(QStringLiteral("id"), companyId);
        row.insert(QStringLiteral("updated_at"), LocalTimestamp::now());
        // Without a signed-in user the owner column is left out of the request instead of being
        // sent empty.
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
    // Fetched once, outside the loop, and used for all tries; a failure here has no column to
    // drop, so it ends the push.
    supabase::SupabaseClient *client = nullptr;
    try {
        client = co_await SupabaseService::getClient();
    } catch (...) {
        co_return false;
    }
    while (true) {
        // Carries the error text out of the handler, because co_await is not allowed inside a
        // catch block and the next try has to happen after it.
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
        // A named column that is not in the payload cannot be dropped, and trying the same payload
        // again would loop forever.
        if (!missing || !payload.contains(*missing))
            co_return false;
        payload.remove(*missing);
        // One entry left means there is nothing worth writing. With company_id, updated_at and
        // theme_id, losing theme_id still leaves two and another try; losing updated_at as well
        // leaves one, and the push fails.
        if (payload.size() <= 1)
            co_return false;
    }
}

// An update names the column it lacks through the row's alias: `column _b.x does not exist`; the
// insert's form is taken too.
std::optional<QString> missingUpdatedColumn(const QString &failureText)
{
    if (std::optional<QString> inserted = CompanySettingsService::missingAppSettingsColumn(failureText))
        return inserted;
    // The alias and the quotes are both optional, so `column theme_id does not exist` and `column
    // "theme_id" does not exist` both give theme_id.
    static const QRegularExpression pattern(QStringLiteral("column (?:\\w+\\.)?\"?(\\w+)\"? does not exist"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(failureText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Updates the given `app_settings` columns of the company's row; a company without a row gets
// the whole payload. A column the backend lacks is dropped as in upsertAppSettings.
QCoro::Task<bool> updateAppSettings(CompanySettings settings, QString companyId, QJsonObject values)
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
            // The time stamp goes into a copy, so `values` holds only the caller's columns and
            // becomes empty when the last of them is dropped.
            QJsonObject body = values;
            body.insert(QStringLiteral("updated_at"), LocalTimestamp::now());
            // The select makes the update return the rows it changed; without it an update that
            // matched no row would look like a success.
            const supabase::PostgrestResponse answer = co_await client->from(kAppSettings)
                                                           .update(body)
                                                           .eq(QStringLiteral("company_id"), companyId)
                                                           .select(QStringLiteral("company_id"))
                                                           .execute();
            if (!answer.rows().isEmpty())
                co_return true;
            // No row matched, so leave the loop for the full upsert below, which creates the row
            // with the other settings too and not just the changed ones.
            break;
        } catch (const std::exception &error) {
            failure = failureText(error);
        } catch (...) {
            co_return false;
        }
        const std::optional<QString> missing = missingUpdatedColumn(failure);
        if (!missing || !values.contains(*missing))
            co_return false;
        values.remove(*missing);
        // Only columns the backend lacks were left: nothing it can hold differs.
        if (values.isEmpty())
            co_return true;
    }
    co_return co_await upsertAppSettings(CompanySettingsService::appSettingsPayload(settings, companyId));
}

} // namespace

// Compares the two records as rows, column by column, and gives names that pushColumns accepts.
// Funds are left out: a change of theme and starting balance together yields only theme_id.
QStringList CompanySettingsService::changedColumns(const CompanySettings &from, const CompanySettings &to)
{
    const QJsonObject before = from.toRow();
    const QJsonObject after = to.toRow();
    QStringList changed;
    for (const QString &column : CompanySettings::columns()) {
        if (!kFundsColumns.contains(column) && before.value(column) != after.value(column))
            changed << column;
    }
    return changed;
}

// Sends only the named columns, with at most one starting write per table. An empty list, or one
// with only funds, sends nothing and returns true.
QCoro::Task<bool> CompanySettingsService::pushColumns(CompanySettings s, QStringList columns, QString companyId)
{
    const QJsonObject row = s.toRow();
    QJsonObject company;
    QJsonObject settings;
    for (const QString &column : std::as_const(columns)) {
        if (kFundsColumns.contains(column))
            continue;
        // Same renaming and same fallback for a blank name as in upsertCompanyName; the two must
        // agree or a full and a partial push would store different names.
        if (column == kCompanyName) {
            const QString trimmed = row.value(kCompanyName).toString().trimmed();
            company.insert(QStringLiteral("name"), trimmed.isEmpty() ? QStringLiteral("My Company") : trimmed);
        } else if (isCompanyColumn(column)) {
            company.insert(column, row.value(column));
        } else {
            settings.insert(column, row.value(column));
        }
    }
    bool ok = true;
    if (!company.isEmpty())
        ok = co_await updateCompany(companyId, company);
    if (!settings.isEmpty()) {
        // Awaited before it is combined with `ok`, so the settings are written even when the
        // company update failed.
        const bool written = co_await updateAppSettings(s, companyId, settings);
        ok = ok && written;
    }
    co_return ok;
}

// Starts from the full row and removes what belongs elsewhere, so a column newly added to toRow
// goes to `app_settings` unless it is listed with the company columns or the funds.
QJsonObject CompanySettingsService::appSettingsPayload(const CompanySettings &s, const QString &companyId)
{
    QJsonObject payload = s.toRow();
    for (const QString &column : CompanySettings::columns()) {
        if (isCompanyColumn(column) || kFundsColumns.contains(column))
            payload.remove(column);
    }
    payload.insert(QStringLiteral("company_id"), companyId);
    payload.insert(QStringLiteral("updated_at"), LocalTimestamp::now());
    return payload;
}

std::optional<QString> CompanySettingsService::missingAppSettingsColumn(const QString &failureText)
{
    // From `column "theme_id" of relation "app_settings" does not exist` this captures theme_id;
    // the same message about another table does not match.
    static const QRegularExpression pattern(
        QStringLiteral("column \"([^\"]+)\" of relation \"app_settings\" does not exist"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(failureText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QCoro::Task<bool> CompanySettingsService::pushSettings(CompanySettings s, QString companyId)
{
    // Every segment is written even when an earlier one failed.
    const QJsonObject row = s.toRow();
    // Goes first because the segments are plain updates, which change nothing while the company
    // has no row.
    bool ok = co_await upsertCompanyName(companyId, row);
    for (const QStringList &segment : kCompanySegments) {
        // A request per segment keeps failures apart: if the logo bytes are refused, the address
        // has still been written.
        const bool written = co_await updateCompany(companyId, columnsOf(row, segment));
        ok = ok && written;
    }
    const bool settingsWritten = co_await upsertAppSettings(appSettingsPayload(s, companyId));
    co_return ok && settingsWritten;
}

// Writes the three funds columns and no other setting. Unlike the pushes it does not catch
// anything, so the caller has to handle a failed write.
QCoro::Task<> CompanySettingsService::writeFunds(CompanySettings s, QString companyId)
{
    QJsonObject row = columnsOf(s.toRow(), kFundsColumns);
    row.insert(QStringLiteral("company_id"), companyId);
    row.insert(QStringLiteral("updated_at"), LocalTimestamp::now());
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->from(kAppSettings).upsert(row, QStringLiteral("company_id")).execute();
}

QCoro::Task<std::optional<CompanySettings>> CompanySettingsService::fetch(QString companyId, CompanySettings current)
{
    const std::optional<Fetched> fetched = co_await fetchWithHeld(std::move(companyId), std::move(current));
    if (!fetched)
        co_return std::nullopt;
    co_return fetched->record;
}

QCoro::Task<std::optional<CompanySettingsService::Fetched>> CompanySettingsService::fetchWithHeld(QString companyId,
                                                                                                 CompanySettings current)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse company =
        co_await client->from(kCompanies).select().eq(QStringLiteral("id"), companyId).maybeSingle().execute();
    const supabase::PostgrestResponse settings = co_await client->from(kAppSettings)
                                                     .select()
                                                     .eq(QStringLiteral("company_id"), companyId)
                                                     .maybeSingle()
                                                     .execute();
    // The company row decides whether there is a record at all; a backend error does not end up
    // here but leaves as an exception.
    if (!company.data.isObject())
        co_return std::nullopt;
    // The texts fromRows keeps from `current` stay empty here where the backend has none.
    CompanySettings blank;
    // These two have non-empty defaults in a new record; the other texts that fromRows takes from
    // `current` start out empty.
    blank.companyName.clear();
    blank.bankAccountType.clear();
    // Both records come from the same two answers, so they differ only in what was filled in from
    // `current`.
    const Fetched fetched{fromRows(company.object(), settings.object(), current),
                          fromRows(company.object(), settings.object(), blank)};
    co_return fetched;
}

CompanySettings CompanySettingsService::fromRows(const QJsonObject &company, const QJsonObject &appSettings,
                                                 const CompanySettings &current)
{
    // Each column from its own table only; a name that is not a text is left to `current`.
    QJsonObject row;
    for (const QString &column : CompanySettings::columns()) {
        const QJsonObject &table = isCompanyColumn(column) ? company : appSettings;
        // A column of the same name in the wrong table is ignored, for example an `email` in
        // `app_settings`. Columns left out here get their defaults in fromRow.
        if (column != kCompanyName && table.contains(column))
            row.insert(column, table.value(column));
    }
    const QJsonValue name = company.value(QStringLiteral("name"));
    if (name.isString())
        row.insert(kCompanyName, name);

    CompanySettings s = CompanySettings::fromRow(row);
    const auto orCurrent = [](QString &value, const QString &currentValue) {
        if (value.isEmpty())
            value = currentValue;
    };
    // Has to follow fromRow, which has by now put the default "My Company" in place of the missing
    // name.
    if (!name.isString())
        s.companyName = current.companyName;
    // An empty text from the backend does not clear what the caller holds: with an empty bank_name
    // and a current one of "Bank A", the result keeps "Bank A". The other fields follow the
    // backend or their defaults.
    orCurrent(s.paymentNotes, current.paymentNotes);
    orCurrent(s.bankName, current.bankName);
    orCurrent(s.bankAccount, current.bankAccount);
    orCurrent(s.bankBranch, current.bankBranch);
    orCurrent(s.bankAccountType, current.bankAccountType);
    return s;
}

} // namespace kestrel
