/*
 * Reads and writes `job_cards` through the Supabase client and files each new card under a
 * project. The reads embed the project in the card's row, and JobCard::fromJson maps the result.
 * add settles the company first, then the project, then inserts the card, because the card's row
 * carries both ids. ensureProjectForJobDate and ensureProjectByName differ in what they match and
 * share findOrInsertProject for the lookup and the insert. add and delete_ ping DashboardRefresh
 * once the backend has taken the change.
 */
#include "app/customers/jobcards/job_cards_service.h"

#include "app/core/app_exception.h"
#include "app/core/company_table.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/json_rows.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QJsonArray>

namespace kestrel {

namespace {

const QString kTable = QStringLiteral("job_cards");
const QString kProjects = QStringLiteral("projects");
// The embedded `projects` object is where JobCard::fromJson looks first for the project's names.
const QString kWithProject = QStringLiteral("*, projects(id, name, client_name)");
// PostgreSQL's error code for a breached unique constraint.
const QString kUniqueViolation = QStringLiteral("23505");

// Takes the date as the moment itself tells it, without converting its time zone. The card's
// job_date and the automatic project's name and start_date all come from here, so they agree on
// the day.
QString dayText(const QDateTime &date)
{
    return date.date().toString(QStringLiteral("yyyy-MM-dd"));
}

// One row that fromJson refuses fails the whole list with its JsonTypeError; no row is skipped.
QList<JobCard> cards(const QJsonArray &rows)
{
    QList<JobCard> list;
    list.reserve(rows.size());
    for (const QJsonValue &row : rows)
        list.append(JobCard::fromJson(row.toObject()));
    return list;
}

// The oldest project matching the filters: an old duplicate must not block filing a card.
QCoro::Task<std::optional<QString>> oldestProjectId(QJsonObject match)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // Kept in a variable because the filters are added in a loop. The results of eq and order are
    // dropped, so this relies on both changing the builder in place.
    supabase::PostgrestFilterBuilder query = client->from(kProjects).select(QStringLiteral("id"));
    for (auto it = match.constBegin(); it != match.constEnd(); ++it)
        query.eq(it.key(), it.value());
    // Ascending by age, with the id as tie-breaker: two projects with the same created_at would
    // otherwise come in no fixed order, and cards of one day could end up in either.
    query.order(QStringLiteral("created_at"), true).order(QStringLiteral("id"), true).limit(1);
    const supabase::PostgrestResponse response = co_await query.execute();
    const QJsonArray rows = response.rows();
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().toObject().value(QStringLiteral("id")).toString();
}

// Finds the project, else inserts it. When another save made the same day project in between, the
// unique index refuses the insert and the project is read again.
QCoro::Task<QString> findOrInsertProject(QJsonObject match, QJsonObject row)
{
    if (const std::optional<QString> found = co_await oldestProjectId(match))
        co_return *found;
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // C++ allows no co_await inside a catch block, so the handler only notes the race and the
    // second lookup runs after it.
    bool raced = false;
    try {
        const supabase::PostgrestResponse response =
            co_await client->from(kProjects).insert(row).select(QStringLiteral("id")).single().execute();
        co_return response.object().value(QStringLiteral("id")).toString();
    } catch (const supabase::SupabaseException &error) {
        // Any other backend error goes on to the caller; only a lost race is worth a second
        // lookup.
        if (error.code() != kUniqueViolation)
            throw;
        raced = true;
    }
    Q_ASSERT(raced);
    // The second lookup can still find nothing, for instance when the other project was deleted in
    // the meantime. The exception then names the project instead of returning an empty id.
    if (const std::optional<QString> found = co_await oldestProjectId(match))
        co_return *found;
    throw AppException(QStringLiteral("Could not find the project for ") + row.value(QStringLiteral("name")).toString());
}

} // namespace

QCoro::Task<QList<JobCard>> JobCardsService::getAll()
{
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    // Without a company the table is not queried at all.
    if (!companyId)
        co_return QList<JobCard>();
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response = co_await client->from(kTable)
                                                     .select(kWithProject)
                                                     .eq(QStringLiteral("company_id"), *companyId)
                                                     .order(QStringLiteral("job_date"), false)
                                                     .order(QStringLiteral("created_at"), false)
                                                     .execute();
    co_return cards(response.rows());
}

QCoro::Task<QList<JobCard>> JobCardsService::getByProject(QString projectId)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // Filters by project alone and looks up no company, unlike getAll; both put the newest job
    // date first.
    const supabase::PostgrestResponse response = co_await client->from(kTable)
                                                     .select(kWithProject)
                                                     .eq(QStringLiteral("project_id"), projectId)
                                                     .order(QStringLiteral("job_date"), false)
                                                     .order(QStringLiteral("created_at"), false)
                                                     .execute();
    co_return cards(response.rows());
}

QCoro::Task<std::optional<JobCard>> JobCardsService::getById(QString id)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // maybeSingle lets a missing row pass as a result without an object, which becomes none here,
    // where single would report it as an error.
    const supabase::PostgrestResponse response =
        co_await client->from(kTable).select(kWithProject).eq(QStringLiteral("id"), id).maybeSingle().execute();
    if (!response.data.isObject())
        co_return std::nullopt;
    co_return JobCard::fromJson(response.object());
}

// The parameters are taken by value so that the coroutine owns them: a reference could dangle once
// the first co_await suspends.
QCoro::Task<JobCard> JobCardsService::add(QString workerName, QString workDescription, QDateTime jobDate,
                                          QString startTime, QString endTime, QString notes,
                                          QString signatureBase64, std::optional<QString> projectId)
{
    const QString companyId = co_await CompanyTable::requireCompanyId();
    QString project;
    // The project is settled before the card is inserted, and no transaction spans the two. If the
    // card's insert fails, a new day project stays, and the next card of that day finds it.
    if (projectId && !projectId->isEmpty())
        project = *projectId;
    else
        project = co_await ensureProjectForJobDate(companyId, jobDate);
    // The times go out as given; a "8:5" is padded to "08:05" only in cards read back through
    // fromJson.
    const QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("project_id"), project},
        {QStringLiteral("worker_name"), workerName},
        {QStringLiteral("work_description"), workDescription},
        {QStringLiteral("job_date"), dayText(jobDate)},
        {QStringLiteral("start_time"), startTime},
        {QStringLiteral("end_time"), endTime},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("signature_base64"), signatureBase64},
    };
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // The insert asks for the stored row with its project, because fromJson needs the id and
    // created_at, which the row sent does not have.
    const supabase::PostgrestResponse response =
        co_await client->from(kTable).insert(row).select(kWithProject).single().execute();
    // Comes before the parsing: the card is stored by now, so the dashboard hears of it even if
    // the returned row is refused.
    DashboardRefresh::ping(QStringLiteral("job_card_added"));
    co_return JobCard::fromJson(response.object());
}

QCoro::Task<QString> JobCardsService::ensureProjectForJobDate(QString companyId, QDateTime jobDate)
{
    const QString name = projectNameForDate(jobDate);
    const QString day = dayText(jobDate);
    // Each pair here must stand in the new row below with the same value, or the next lookup would
    // miss the project just made. For 5 March 2025 the name is "Job Cards - 2025-03-05" and
    // start_date "2025-03-05". The status is not matched, so a day project that is no longer
    // active is still used.
    const QJsonObject match{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("name"), name},
        {QStringLiteral("start_date"), day},
    };
    const QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), QStringLiteral("Auto-created from job cards captured on ") + day +
                                            QLatin1Char('.')},
        {QStringLiteral("status"), QStringLiteral("active")},
        {QStringLiteral("start_date"), day},
    };
    co_return co_await findOrInsertProject(match, row);
}

QString JobCardsService::projectNameForDate(const QDateTime &date)
{
    return QStringLiteral("Job Cards - ") + dayText(date);
}

QCoro::Task<QString> JobCardsService::ensureProjectByName(QString name)
{
    const QString companyId = co_await CompanyTable::requireCompanyId();
    // No start_date here, so a project of this name is found whatever its day or status.
    const QJsonObject match{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("name"), name},
    };
    const QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), QString()},
        {QStringLiteral("status"), QStringLiteral("active")},
    };
    co_return co_await findOrInsertProject(match, row);
}

QCoro::Task<> JobCardsService::delete_(QString id)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->from(kTable).delete_().eq(QStringLiteral("id"), id).execute();
    // Reached when the request succeeds, also when no row had this id.
    DashboardRefresh::ping(QStringLiteral("job_card_deleted"));
}

} // namespace kestrel
