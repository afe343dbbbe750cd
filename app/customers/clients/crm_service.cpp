/*
 * Reads and writes client rows through the Supabase query builder, each request a coroutine that
 * suspends while the backend answers. Lists come through CompanyTable with a shaping function that
 * adds filter and order, and the rows then become Client records; writes go to the table directly
 * with a JSON row. Adding, updating and deleting end with a dashboard ping, reached only when the
 * request did not throw, while interactions and appended notes send none. Nothing is remembered
 * between calls.
 */
#include "app/customers/clients/crm_service.h"

#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/company_table.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/json_rows.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>

namespace kestrel {

namespace {

const QString kTable = QStringLiteral("clients");

// Trims a copy only for the test, so a name of spaces counts as blank and a valid name goes on
// exactly as given.
void requireName(const QString &name)
{
    if (name.trimmed().isEmpty())
        throw AppException(QStringLiteral("Required"));
}

// A double-quoted value of the filter grammar, so , ( ) . : and " are plain characters. A backslash
// is doubled first for the like pattern, where it escapes, so it matches itself; % and _ keep
// their pattern meaning.
QString quotedPattern(const QString &text)
{
    QString pattern = text;
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    pattern = QLatin1Char('*') + pattern + QLatin1Char('*');
    // Second doubling, for the quoted value, which also escapes with a backslash: a\b is a\\b
    // after the first pass and a\\\\b here. Quotes have to follow it, or the backslash put before
    // a quote would be doubled as well and the quote would end the value.
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    pattern.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + pattern + QLatin1Char('"');
}

void byName(supabase::PostgrestFilterBuilder &query)
{
    query.order(QStringLiteral("name"), false, false);
}

} // namespace

// For the text ab this gives name.ilike."*ab*",email.ilike."*ab*",contact_person.ilike."*ab*". The
// commas between conditions are syntax; one typed by the user stays inside the quotes.
QString CrmService::searchFilter(const QString &text)
{
    const QString value = quotedPattern(text.trimmed());
    QStringList filters;
    for (const char *column : {"name", "email", "contact_person"})
        filters.append(QLatin1String(column) + QLatin1String(".ilike.") + value);
    return filters.join(QLatin1Char(','));
}

QString CrmService::appendedNotes(const std::optional<QString> &stored, const QString &note)
{
    const QString today = Clock::now().toTimeZone(Clock::localZone()).date().toString(QStringLiteral("yyyy-MM-dd"));
    // Both places are filled in one pass, so a note that itself contains %1 or %2 keeps it as
    // typed.
    const QString entry = QStringLiteral("[%1] %2").arg(today, note);
    const QString previous = stored.value_or(QString()).trimmed();
    return previous.isEmpty() ? entry : previous + QStringLiteral("\n\n") + entry;
}

QCoro::Task<QList<Client>> CrmService::getAll()
{
    const CompanyTable::Shape ordered = byName;
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, ordered);
    co_return JsonRows::records<Client>(rows);
}

QCoro::Task<QList<Client>> CrmService::search(QString text)
{
    const QString filter = searchFilter(text);
    const CompanyTable::Shape matching = [filter](supabase::PostgrestFilterBuilder &query) {
        query.or_(filter);
        byName(query);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, matching);
    co_return JsonRows::records<Client>(rows);
}

QCoro::Task<std::optional<Client>> CrmService::getById(QString id)
{
    const std::optional<QJsonObject> row = co_await CompanyTable::rowById(kTable, id);
    if (!row)
        co_return std::nullopt;
    co_return Client::fromRow(*row);
}

// Counted here from the full list getAll() loads, not by the backend. A status seen for the first
// time starts at 0 and becomes 1.
QCoro::Task<QMap<QString, int>> CrmService::statusCounts()
{
    QMap<QString, int> counts;
    for (const Client &client : co_await getAll())
        ++counts[client.status];
    co_return counts;
}

QCoro::Task<Client> CrmService::addClient(QString name, std::optional<QString> contactPerson, QString email,
                                          QString phone, std::optional<QString> vatNumber, QString address,
                                          std::optional<QString> city, std::optional<QString> province,
                                          std::optional<QString> postalCode, QString status, QStringList tags,
                                          std::optional<QString> notes)
{
    // Checked before the company id is asked for, since that call may create a company and a blank
    // name must not cause that.
    requireName(name);
    const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("Not signed in"));

    Client client;
    client.name = name;
    client.contactPerson = contactPerson;
    client.email = email;
    client.phone = phone;
    client.vatNumber = vatNumber;
    client.address = address;
    client.city = city;
    client.province = province;
    client.postalCode = postalCode;
    client.status = status;
    client.tags = tags;
    client.notes = notes;
    QJsonObject row = client.toRow();
    row.insert(QStringLiteral("company_id"), *companyId);

    supabase::SupabaseClient *backend = co_await SupabaseService::getClient();
    // Asking for the inserted row back lets the caller receive the record as the backend stored
    // it, not the one assembled above.
    const supabase::PostgrestResponse response = co_await backend->from(kTable).insert(row).select().single().execute();
    const Client stored = Client::fromRow(response.object());
    DashboardRefresh::ping(QStringLiteral("client_added"));
    co_return stored;
}

QCoro::Task<> CrmService::updateClient(Client client)
{
    requireName(client.name);
    supabase::SupabaseClient *backend = co_await SupabaseService::getClient();
    // The id condition is what keeps the update to one client; without it the change would apply
    // to each row the user may write.
    co_await backend->from(kTable).update(client.toUpdateRow()).eq(QStringLiteral("id"), client.id).execute();
    DashboardRefresh::ping(QStringLiteral("client_updated"));
}

QCoro::Task<> CrmService::deleteClient(QString id)
{
    supabase::SupabaseClient *backend = co_await SupabaseService::getClient();
    co_await backend->from(kTable).delete_().eq(QStringLiteral("id"), id).execute();
    DashboardRefresh::ping(QStringLiteral("client_deleted"));
}

QCoro::Task<> CrmService::addInteraction(QString clientId, QString summary, QString type,
                                         std::optional<QDateTime> date)
{
    QJsonObject row{
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("type"), type},
    };
    // With its offset, so the backend stores the moment the user meant, not the server's reading.
    if (date)
        row.insert(QStringLiteral("date"), date->toTimeZone(Clock::localZone()).toString(Qt::ISODateWithMs));
    supabase::SupabaseClient *backend = co_await SupabaseService::getClient();
    co_await backend->from(QStringLiteral("client_interactions")).insert(row).execute();
}

QCoro::Task<> CrmService::appendClientNote(QString clientId, QString note)
{
    const std::optional<Client> client = co_await getById(clientId);
    if (!client)
        throw AppException(QStringLiteral("Client not found"));
    // An update replaces the whole notes column, so the stored text is read first and sent back
    // with the new entry under it.
    const QJsonObject changes{{QStringLiteral("notes"), appendedNotes(client->notes, note)}};
    supabase::SupabaseClient *backend = co_await SupabaseService::getClient();
    co_await backend->from(kTable).update(changes).eq(QStringLiteral("id"), clientId).execute();
}

} // namespace kestrel
