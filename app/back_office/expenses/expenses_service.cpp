/*
 * Keeps expense rows in the database and their receipt photos in a storage bucket; a row holds
 * only the path of its photo. A receipt is uploaded first, and the path that comes back can then
 * be stored through add or update. Changes to an existing row go through OwnRows, and the rows it
 * returns tell whether the id matched anything. Methods that change a row ping the dashboard only
 * after that write has returned.
 */
#include "app/back_office/expenses/expenses_service.h"

#include "app/back_office/own_rows.h"
#include "app/core/app_exception.h"
#include "app/core/company_table.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/json_rows.h"
#include "app/core/storage_object_name.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

namespace kestrel {

namespace {

const QString kTable = QStringLiteral("expenses");
const QString kBucket = QStringLiteral("compliance-docs");

} // namespace

QString ExpensesService::receiptContentType(const QString &fileName)
{
    // Only the last dot counts: "scan.v2.PNG" gives "png" and so image/png. A name without a dot
    // is taken as "jpg", and a trailing dot leaves an empty extension; both end as image/jpeg.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QStringLiteral("jpg") : fileName.mid(dot + 1).toLower();
    return extension == QLatin1String("png") ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
}

QCoro::Task<QList<Expense>> ExpensesService::getAll()
{
    // The sort is part of the query; nothing here sorts the records again afterwards.
    const CompanyTable::Shape newestFirst = [](supabase::PostgrestFilterBuilder &query) {
        query.order(QStringLiteral("date"), false, false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, newestFirst);
    co_return JsonRows::records<Expense>(rows);
}

QCoro::Task<std::optional<Expense>> ExpensesService::getById(QString id)
{
    // A missing row is an ordinary answer here, whereas update and clearReceipt throw when nothing
    // matched.
    const std::optional<QJsonObject> row = co_await OwnRows::byId(kTable, id);
    if (!row)
        co_return std::nullopt;
    co_return Expense::fromRow(*row);
}

QCoro::Task<Expense> ExpensesService::add(QString category, QDateTime date, QString description,
                                          std::optional<QString> receiptUrl, bool vatClaimable, double amount,
                                          double vatAmount)
{
    // The row carries the company's id, so this comes first; without one nothing is sent.
    const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("Not signed in"));

    Expense expense;
    expense.companyId = *companyId;
    expense.category = category;
    expense.description = description;
    expense.amount = amount;
    expense.vatClaimable = vatClaimable;
    expense.vatAmount = vatAmount;
    expense.receiptUrl = receiptUrl;
    expense.date = date;
    const QJsonObject row = expense.toRow();

    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // The insert asks for the stored row back as a single object, so the caller gets what the
    // database holds, including values it filled in itself.
    const supabase::PostgrestResponse response = co_await client->from(kTable).insert(row).select().single().execute();
    const Expense stored = Expense::fromRow(response.object());
    DashboardRefresh::ping(QStringLiteral("expense_added"));
    co_return stored;
}

QCoro::Task<> ExpensesService::update(Expense expense)
{
    // The write itself reports the changed rows, so no lookup is needed beforehand to notice a
    // missing expense.
    const QJsonArray changed = co_await OwnRows::update(kTable, expense.id, expense.toRow());
    if (changed.isEmpty())
        throw AppException(QStringLiteral("Expense not found"));
    DashboardRefresh::ping(QStringLiteral("expense_updated"));
}

QCoro::Task<> ExpensesService::delete_(QString id)
{
    // The removed row is the last source of the receipt's path: once it is deleted, the id finds
    // nothing.
    const QJsonArray removed = co_await OwnRows::remove(kTable, id);
    if (removed.isEmpty())
        co_return;
    DashboardRefresh::ping(QStringLiteral("expense_deleted"));
    // The row is gone first, so a receipt is never missing under a listed expense.
    const std::optional<QString> receipt = Expense::fromRow(removed.first().toObject()).receiptUrl;
    // A null or blank path means there is no photo, and storage is not asked at all.
    if (receipt && !receipt->trimmed().isEmpty()) {
        const QStringList paths(*receipt);
        supabase::SupabaseClient *client = co_await SupabaseService::getClient();
        co_await client->storage().from(kBucket).remove(paths);
    }
}

QCoro::Task<QString> ExpensesService::uploadReceipt(QByteArray bytes, QString fileName)
{
    const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("No company"));
    const QString path = StorageObjectName::make(*companyId, fileName);
    supabase::FileOptions options;
    options.contentType = receiptContentType(fileName);
    options.cacheControl = 3600;
    // With upsert off, storage refuses a path that is already taken, so an upload cannot replace
    // another receipt.
    options.upsert = false;
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->storage().from(kBucket).upload(path, bytes, options);
    co_return path;
}

QCoro::Task<> ExpensesService::discardReceipt(QString receiptPath)
{
    if (receiptPath.trimmed().isEmpty())
        co_return;
    const QStringList paths(receiptPath);
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->storage().from(kBucket).remove(paths);
}

QCoro::Task<> ExpensesService::clearReceipt(QString id)
{
    // Only this key is sent, so the other columns keep their values. The null must be explicit,
    // because update leaves the stored receipt alone when the record has none.
    const QJsonObject cleared{{QStringLiteral("receipt_url"), QJsonValue::Null}};
    const QJsonArray changed = co_await OwnRows::update(kTable, id, cleared);
    if (changed.isEmpty())
        throw AppException(QStringLiteral("Expense not found"));
    DashboardRefresh::ping(QStringLiteral("expense_updated"));
}

QCoro::Task<QString> ExpensesService::receiptLink(QString receiptPath)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // The row keeps the path and a link is signed on each call, since a stored link would stop
    // working after kReceiptLinkSeconds.
    co_return co_await client->storage().from(kBucket).createSignedUrl(receiptPath, kReceiptLinkSeconds);
}

} // namespace kestrel
