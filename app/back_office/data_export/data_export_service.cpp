/*
 * Writes a company's rows to one JSON backup file, restores such a file through the backend, and
 * resets a company with its stored files. A backup reads the tables together, then parses and
 * writes them in turn. A restore starts with pickBackupFile, which checks the file's shape, and
 * ends in restoreFromBackup; a backup too large for one request has its row lists taken out by
 * backupTableRows and sent ahead by stageRows under an id that the final call names. The estimates
 * of jsonBytesAtMost decide that choice and where parts are cut, so they must not fall below the
 * real size.
 */
#include "app/back_office/data_export/data_export_service.h"

#include "app/back_office/data_export/backup_file.h"
#include "app/core/app_exception.h"
#include "app/core/app_logging.h"
#include "app/core/clock.h"
#include "app/core/error_helper.h"
#include "app/core/ordered_json.h"
#include "app/desktop/file_share_service.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/storage_bucket.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/query_encoding.h"
#include "platform/supabase/supabase_client.h"

#include <QCoroFuture>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

namespace kestrel {

int RestoreReport::rowsOf(const QString &table) const
{
    for (const auto &[name, rows] : rowsPerTable)
        if (name == table)
            return rows;
    return 0;
}

QList<QJsonObject> DataExportService::asListOfMaps(const QJsonValue &value)
{
    QList<QJsonObject> rows;
    if (value.isNull() || value.isUndefined())
        return rows;
    if (!value.isArray())
        throw std::invalid_argument("expected a list of rows");
    const QJsonArray array = value.toArray();
    rows.reserve(array.size());
    for (const QJsonValue &row : array) {
        if (!row.isObject())
            throw std::invalid_argument("expected a row object");
        rows.append(row.toObject());
    }
    return rows;
}

namespace {

// One chooser serves the whole process, handed out by reference so that setFileChooser can replace
// it. Until then it is empty, which pickBackupFile reports as an error.
DataExportService::FileChooser &fileChooser()
{
    static DataExportService::FileChooser chooser;
    return chooser;
}

// A table's rows as the backend sent them, numbers in their literal form.
JsonNode parsedRows(const QByteArray &body)
{
    // A blank answer gives a null node, not an error, while text that does not parse throws, so a
    // cut-off answer cannot pass for an empty table.
    if (body.trimmed().isEmpty())
        return JsonNode();
    std::optional<JsonNode> rows = OrderedJson::parse(body);
    if (!rows)
        throw AppException(QStringLiteral("The backend sent an answer that could not be read."));
    return std::move(*rows);
}

JsonNode firstRowOrNull(const QByteArray &body)
{
    JsonNode rows = parsedRows(body);
    if (rows.isObject())
        return rows;
    if (rows.isArray() && !rows.elements().empty())
        return rows.elements().front();
    return JsonNode();
}

// Parents whose rows carry their children's rows in the file.
struct Embedded {
    QLatin1StringView parent;
    QLatin1StringView child;
};
constexpr Embedded kEmbedded[] = {{QLatin1StringView("projects"), QLatin1StringView("tasks")},
                                  {QLatin1StringView("quotes"), QLatin1StringView("quote_items")},
                                  {QLatin1StringView("invoices"), QLatin1StringView("invoice_items")}};

// An upper bound on the UTF-8 bytes of a JSON string, starting at 2 for the quotes. Characters
// beyond ASCII other than surrogates need at most three bytes. A text made of the letter a, a
// quote and an é counts 2 + 1 + 6 + 3 = 12, though only 7 bytes are written.
qsizetype textBytesAtMost(QStringView text)
{
    qsizetype bytes = 2;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // A control character or a surrogate (Qt escapes a lone one) may take six bytes.
        if (unit < 0x20 || unit == u'"' || unit == u'\\' || unit == 0x7f || c.isSurrogate())
            bytes += 6;
        else if (unit < 0x80)
            bytes += 1;
        else
            bytes += 3;
    }
    return bytes;
}

} // namespace

// An upper bound on the compact JSON of a value, found by walking it without writing it. Counting
// too much only makes a part smaller; counting too little would let a request pass its limit.
qsizetype DataExportService::jsonBytesAtMost(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return 5;
    case QJsonValue::Double: {
        // A whole number below 2^53 is written as its digits; anything else at most as
        // "-2.2250738585072014e-308".
        const double number = value.toDouble();
        // 1500 takes three divisions and counts 4 digits; -12 counts 2 digits and a sign, so 3. An
        // infinity or NaN fails the first test and gets the 24 below.
        if (std::abs(number) < 9007199254740992.0 && number == std::trunc(number)) {
            qsizetype digits = 1;
            for (double rest = std::abs(number); rest >= 10; rest = std::floor(rest / 10))
                ++digits;
            return digits + (std::signbit(number) ? 1 : 0);
        }
        return 24;
    }
    case QJsonValue::String:
        return textBytesAtMost(value.toString());
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        qsizetype bytes = 2;
        for (const QJsonValue &element : array)
            bytes += jsonBytesAtMost(element) + 1;
        return bytes;
    }
    case QJsonValue::Object:
        return jsonBytesAtMost(value.toObject());
    default:
        return 4;
    }
}

// Each member adds its quoted key, a colon, its value and a comma, which the last member does not
// need. An object with the key id and the value 7 counts 2 + 4 + 1 + 1 + 1 = 9, one more than its
// real 8 bytes.
qsizetype DataExportService::jsonBytesAtMost(const QJsonObject &object)
{
    qsizetype bytes = 2;
    for (auto it = object.begin(); it != object.end(); ++it)
        bytes += textBytesAtMost(it.key()) + 1 + jsonBytesAtMost(it.value()) + 1;
    return bytes;
}

// Decides whether a restore fits in one call. As the count is an upper bound, a backup slightly
// under the limit may be staged as well, which costs extra calls but loses nothing.
bool DataExportService::largerThanARequest(const QJsonObject &backup)
{
    // Counted row by row, so a large file is known as one after its first rows.
    qsizetype bytes = 2;
    for (auto it = backup.begin(); it != backup.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isArray()) {
            const QJsonArray rows = value.toArray();
            for (const QJsonValue &row : rows) {
                bytes += jsonBytesAtMost(row) + 1;
                if (bytes > kRequestBytes)
                    return true;
            }
        } else {
            bytes += jsonBytesAtMost(value);
        }
        bytes += textBytesAtMost(it.key()) + 4;
        if (bytes > kRequestBytes)
            return true;
    }
    return false;
}

// Changes `backup`: every list member moves out into the result, and what is not a list stays
// behind for the final restore call. A quotes list whose rows embed quote_items ends up as two
// tables, with the items gone from the quotes.
QList<QPair<QString, QJsonArray>> DataExportService::backupTableRows(QJsonObject &backup)
{
    QList<QPair<QString, QJsonArray>> tables;
    const QStringList members = backup.keys();
    for (const QString &member : members) {
        const QJsonValue value = backup.value(member);
        if (!value.isArray())
            continue;
        backup.remove(member);
        tables.append({member, value.toArray()});
    }
    // Children leave their parents for their own table, which the backend takes like any other.
    for (const Embedded &embedded : kEmbedded) {
        // Points into `tables`, so it holds only until something is appended there; the append of
        // a new child table comes after its last use.
        QJsonArray *parents = nullptr;
        for (auto &[name, rows] : tables)
            if (name == embedded.parent)
                parents = &rows;
        if (!parents)
            continue;
        QJsonArray children;
        for (qsizetype i = 0; i < parents->size(); ++i) {
            QJsonValueRef parent = (*parents)[i];
            if (!parent.isObject())
                continue;
            QJsonObject row = parent.toObject();
            const QJsonValue embeddedRows = row.value(embedded.child);
            if (!embeddedRows.isArray())
                continue;
            for (const QJsonValue &child : embeddedRows.toArray())
                children.append(child);
            row.remove(embedded.child);
            parent = row;
        }
        if (children.isEmpty())
            continue;
        bool found = false;
        // When the file already has a list of that name, the embedded rows go behind it and so win
        // over earlier rows with the same id below.
        for (auto &[name, rows] : tables)
            if (name == embedded.child) {
                for (const QJsonValue &child : std::as_const(children))
                    rows.append(child);
                found = true;
            }
        if (!found)
            tables.append({QString(embedded.child), children});
    }
    // Parts travel side by side and reach the backend in any order, so a row named twice is kept
    // here once, as last given.
    for (auto &[name, rows] : tables) {
        // The last position of each text id. For ids a, b, a the map holds a at 2 and b at 1; two
        // entries for three rows mean a repeat, and the rows at 1 and 2 are kept.
        QHash<QString, qsizetype> last;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QJsonValue id = rows.at(i).toObject().value(QStringLiteral("id"));
            if (id.isString())
                last.insert(id.toString(), i);
        }
        if (last.size() == rows.size())
            continue;
        QJsonArray kept;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QJsonValue id = rows.at(i).toObject().value(QStringLiteral("id"));
            // Rows without a text id cannot be compared, so all of them stay. They also make the
            // map smaller than the list, in which case the list is rebuilt even without a repeat.
            if (!id.isString() || last.value(id.toString()) == i)
                kept.append(rows.at(i));
        }
        rows = kept;
    }
    return tables;
}

namespace {

// The request bodies of rows [from, to) of one table, each below the limit on a request body.
QList<QByteArray> stageBodies(const QString &restoreId, const QString &table, const QJsonArray &rows, qsizetype from,
                              qsizetype to)
{
    QList<QByteArray> bodies;
    QJsonArray part;
    qsizetype partBytes = 0;
    const auto close = [&] {
        bodies.append(supabase::encoding::orderedObjectJson({{QStringLiteral("p_restore"), restoreId},
                                                             {QStringLiteral("p_table"), table},
                                                             {QStringLiteral("p_rows"), part}}));
        part = QJsonArray();
        partBytes = 0;
    };
    for (qsizetype i = from; i < to; ++i) {
        const QJsonValue row = rows.at(i);
        const qsizetype rowBytes = DataExportService::jsonBytesAtMost(row) + 1;
        // A part is closed before the row that would overfill it. With a limit of 100 and rows of
        // 60, 30 and 20, the first two share a part and the third opens the next. A row above the
        // limit by itself goes alone, as an empty part is not closed.
        if (!part.isEmpty() && partBytes + rowBytes > DataExportService::kRequestBytes)
            close();
        part.append(row);
        partBytes += rowBytes;
    }
    if (!part.isEmpty())
        close();
    return bodies;
}

} // namespace

// Cuts the tables into slices, has the thread pool turn each into request bodies, and sends these
// as stage_backup_rows calls. A normal return means that all calls succeeded. The client is held
// by reference and must outlive the task.
QCoro::Task<> DataExportService::stageRows(supabase::SupabaseClient &client, QString restoreId,
                                           QList<QPair<QString, QJsonArray>> tables)
{
    // The parts are sized and written on the thread pool, a few slices of rows ahead of the calls,
    // so writing the next parts overlaps the travel of the earlier ones.
    struct Slice {
        qsizetype table;
        qsizetype from;
        qsizetype to;
    };
    std::vector<Slice> slices;
    for (qsizetype t = 0; t < tables.size(); ++t)
        for (qsizetype from = 0; from < tables[t].second.size(); from += kRowsPerSlice)
            slices.push_back({t, from, std::min(from + kRowsPerSlice, tables[t].second.size())});
    std::vector<QFuture<QList<QByteArray>>> written(slices.size());
    std::size_t started = 0;
    // Starts the slices below `upTo` that have not been started yet, so a repeated call does no
    // work twice. kSlicesAhead has to be at least 1, or the loop below would await a future that
    // was never started.
    const auto startWriting = [&](std::size_t upTo) {
        for (; started < std::min(upTo, slices.size()); ++started) {
            const Slice slice = slices[started];
            // Everything is captured by value: after a failure this coroutine may end while pool
            // tasks still run, and they must not reach into its frame. The row array is implicitly
            // shared, so the capture copies no rows.
            written[started] = QtConcurrent::run([restoreId, table = tables[slice.table].first,
                                                 rows = tables[slice.table].second, slice] {
                return stageBodies(restoreId, table, rows, slice.from, slice.to);
            });
        }
    };

    // A few parts travel at once; every call is settled before a failure goes on, so none is left on
    // its way.
    std::vector<QCoro::Task<supabase::PostgrestResponse>> calls;
    std::exception_ptr failure;
    std::size_t settled = 0;
    const auto settle = [&]() -> QCoro::Task<> {
        // Stores the failure instead of throwing, so the count below moves on and the loops around
        // settle come to an end. Later failures are dropped in favour of the first.
        try {
            co_await std::move(calls[settled]);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        ++settled;
    };
    for (std::size_t s = 0; s < slices.size() && !failure; ++s) {
        startWriting(s + kSlicesAhead);
        QList<QByteArray> bodies;
        try {
            bodies = co_await written[s];
        } catch (...) {
            failure = std::current_exception();
            break;
        }
        written[s] = QFuture<QList<QByteArray>>();
        for (QByteArray &body : bodies) {
            // Waits for the oldest call while the window is full. With kPartsInFlight at 4, six
            // calls made and two settled leave four under way, so one must settle before the
            // seventh goes out. A failure seen here stops further parts.
            while (!failure && calls.size() - settled >= kPartsInFlight)
                co_await settle();
            if (failure)
                break;
            calls.push_back(client.rpcWithBody(QStringLiteral("stage_backup_rows"), std::move(body)).execute());
        }
    }
    while (settled < calls.size())
        co_await settle();
    if (failure)
        std::rethrow_exception(failure);
}

void DataExportService::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

QCoro::Task<> DataExportService::createBackup()
{
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        throw AppException(QStringLiteral("No company found"));
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();

    // Every read starts at once; the file is written only once all have answered.
    const QString id = *companyId;
    const QString companyColumn = QStringLiteral("company_id");
    QCoro::Task<QByteArray> companyRead =
        client->from(QStringLiteral("companies")).select().eq(QStringLiteral("id"), id).limit(1).executeText();
    QCoro::Task<QByteArray> settingsRead =
        client->from(QStringLiteral("app_settings")).select().eq(companyColumn, id).limit(1).executeText();
    const QList<BackupTable> &tables = BackupFile::tables();
    std::vector<QCoro::Task<QByteArray>> reads;
    reads.reserve(tables.size());
    for (const BackupTable &table : tables)
        reads.push_back(client->from(table.member)
                            .select(table.columns)
                            .eq(companyColumn, id)
                            .order(table.orderBy, false, false)
                            .executeText());
    const QByteArray companyBody = co_await std::move(companyRead);
    const QByteArray settingsBody = co_await std::move(settingsRead);
    std::vector<QByteArray> bodies;
    bodies.reserve(tables.size());
    for (auto &read : reads) {
        QByteArray body = co_await std::move(read);
        bodies.push_back(std::move(body));
    }

    // A table read before the file is written is parsed once and kept, its answer let go.
    std::vector<std::optional<JsonNode>> parsed(bodies.size());
    // Parses on first use and returns the kept rows afterwards. The reference stays good because
    // `parsed` is never resized, but only until the writing loop moves the rows out.
    auto rowsAt = [&](std::size_t i) -> JsonNode & {
        if (!parsed[i]) {
            parsed[i] = parsedRows(bodies[i]);
            bodies[i] = QByteArray();
        }
        return *parsed[i];
    };
    auto rowsOf = [&](const QString &member) -> JsonNode & {
        for (qsizetype i = 0; i < tables.size(); ++i)
            if (tables[i].member == member)
                return rowsAt(std::size_t(i));
        throw std::logic_error("unknown backup table");
    };

    // The interactions of the exported clients, one read per client, again all at once.
    std::vector<QCoro::Task<QByteArray>> interactionReads;
    {
        const JsonNode &clients = rowsOf(QStringLiteral("clients"));
        for (const JsonNode &row : clients.elements()) {
            const JsonNode *clientId = row.find(u"id");
            interactionReads.push_back(client->from(QStringLiteral("client_interactions"))
                                           .select()
                                           .eq(QStringLiteral("client_id"), clientId ? clientId->scalarText() : QString())
                                           .order(QStringLiteral("date"), false, false)
                                           .executeText());
        }
    }
    JsonNode interactions = JsonNode::array();
    for (auto &read : interactionReads) {
        const QByteArray body = co_await std::move(read);
        JsonNode rows = parsedRows(body);
        for (JsonNode &row : rows.elements())
            interactions.elements().push_back(std::move(row));
    }

    // Both sets have to be complete before writing starts, since the loop below gives up each
    // table's rows once they are written, quotes and invoices among them.
    QSet<QString> convertedDeals;
    QSet<QString> convertedProjects;
    {
        const JsonNode &quotes = rowsOf(QStringLiteral("quotes"));
        const JsonNode &invoices = rowsOf(QStringLiteral("invoices"));
        convertedDeals = BackupFile::referencedIds(quotes, invoices, u"source_deal_id");
        convertedProjects = BackupFile::referencedIds(quotes, invoices, u"source_project_id");
    }

    const QDateTime now = Clock::now().toTimeZone(Clock::localZone());
    const QString fileName = BackupFile::fileName(now.date());
    // Each table not parsed yet is parsed just before it is written, and its rows and answer let go
    // right after, so the whole document never sits in memory next to its bytes.
    const QString path = FileShareService::writeShareFile(fileName, [&](QIODevice &file) {
        BackupFile::Writer writer(&file);
        writer.meta(BackupFile::createdAt(now), id);
        writer.single(QStringLiteral("company"), firstRowOrNull(companyBody));
        writer.single(QStringLiteral("app_settings"), firstRowOrNull(settingsBody));
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const BackupTable &table = tables[i];
            // After this move and the reset below, rowsAt must not be called for this index again:
            // the answer is gone as well, and parsing the emptied body would give a null node in
            // place of the rows.
            const JsonNode rows = std::move(rowsAt(std::size_t(i)));
            parsed[std::size_t(i)] = std::nullopt;
            const QSet<QString> *converted = !table.marksConverted ? nullptr
                : table.member == QLatin1String("deals")           ? &convertedDeals
                                                                   : &convertedProjects;
            writer.table(table.member, rows, table.child, converted);
            if (table.member == QLatin1String("clients")) {
                writer.table(QStringLiteral("client_interactions"), interactions);
                interactions = JsonNode();
            }
        }
        return writer.finish();
    });
    co_await FileShareService::shareFile(path, fileName);
}

// Three checks come before the conversion: the bytes must parse, the top level must be an object,
// so a bare list is refused, and shapeProblem must return an empty text; any other text becomes
// the exception's message.
QJsonObject DataExportService::readBackup(const QByteArray &bytes)
{
    const std::optional<JsonNode> document = OrderedJson::parse(bytes);
    if (!document || !document->isObject())
        throw AppException(QStringLiteral("Invalid backup file \u2014 not valid JSON"));
    const QString problem = BackupFile::shapeProblem(*document);
    if (!problem.isEmpty())
        throw AppException(problem);
    return document->toQJson().toObject();
}

// No value means there is nothing to restore: the chooser gave no path, or the file holds no
// bytes. A file that cannot be opened throws instead.
QCoro::Task<std::optional<QJsonObject>> DataExportService::pickBackupFile()
{
    if (!fileChooser())
        throw AppException(QStringLiteral("Opening files is not available here."));
    const std::optional<QString> path = fileChooser()();
    if (!path || path->isEmpty())
        co_return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Invalid backup file \u2014 not valid JSON"));
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        co_return std::nullopt;
    co_return readBackup(bytes);
}

// Absent members read as empty lists, so a short answer gives a short report and no error. A rows
// entry with table deals and rows 3 makes rowsOf return 3 for deals.
RestoreReport DataExportService::reportOf(const QJsonObject &answer)
{
    RestoreReport report;
    for (const QJsonValue &entry : answer.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject table = entry.toObject();
        report.rowsPerTable.append({table.value(QStringLiteral("table")).toString(),
                                    table.value(QStringLiteral("rows")).toInt()});
    }
    const QJsonObject dropped = answer.value(QStringLiteral("dropped_columns")).toObject();
    for (auto it = dropped.begin(); it != dropped.end(); ++it)
        for (const QJsonValue &column : it.value().toArray())
            report.droppedColumns[it.key()].append(column.toString());
    for (const QJsonValue &path : answer.value(QStringLiteral("emptied_paths")).toArray())
        report.emptiedDocumentPaths.append(path.toString());
    return report;
}

// Any std::exception, from getting the client to the final call, becomes one AppException whose
// text starts the same way and ends with the cause.
QCoro::Task<RestoreReport> DataExportService::restoreFromBackup(QJsonObject backup)
{
    const QString failure = QStringLiteral("Could not restore backup. Please ensure you are signed in to the correct "
                                           "account and try again. Details: ");
    RestoreReport report;
    try {
        supabase::SupabaseClient *client = co_await SupabaseService::getClient();
        if (!SupabaseService::currentUser())
            throw AppException(QStringLiteral("Cannot restore backup without a signed-in user"));
        // A request body is limited, so a large backup's rows go ahead in parts, several at a time; the
        // restore then takes them in one backend transaction: every row lands in the caller's company,
        // or nothing is written.
        QJsonValue restoreId = QJsonValue::Null;
        // A small backup travels whole in p_backup with a null p_restore. A large one gets a fresh
        // id that ties the staged rows to the final call.
        if (largerThanARequest(backup)) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            restoreId = id;
            QList<QPair<QString, QJsonArray>> tables = backupTableRows(backup);
            co_await stageRows(*client, id, std::move(tables));
        }
        const supabase::RpcParams params{{QStringLiteral("p_backup"), backup}, {QStringLiteral("p_restore"), restoreId}};
        backup = QJsonObject();
        const supabase::PostgrestResponse answer =
            co_await client->rpc(QStringLiteral("restore_company_backup"), params).execute();
        report = reportOf(answer.data.toObject());
    } catch (const std::exception &error) {
        throw AppException(failure + ErrorHelper::textOf(error));
    }
    // The restore makes a company when the caller had none.
    SupabaseService::clearCompanyIdCache();
    co_return std::as_const(report);
}

namespace {

// Empties `folder` and its sub folders page by page; what stays is skipped by the offset, so the walk
// always ends. The number of files that stayed.
QCoro::Task<int> emptyFolder(supabase::StorageBucket bucket, QString folder)
{
    int filesLeft = 0;
    int entriesLeft = 0;
    while (true) {
        supabase::SearchOptions page;
        page.limit = DataExportService::kStoragePage;
        // Removed entries leave the listing and the ones that stay move to its front, so the
        // offset is their count. If 3 files are listed and 1 stays, the next page starts at 1.
        page.offset = entriesLeft;
        const QList<supabase::FileObject> listed = co_await bucket.list(folder, page);
        if (listed.isEmpty())
            break;
        QStringList files;
        for (const supabase::FileObject &object : listed) {
            const QString path = folder + QLatin1Char('/') + object.name;
            if (!object.isFolder()) {
                files.append(path);
                continue;
            }
            const int inside = co_await emptyFolder(bucket, path);
            if (inside > 0) {
                // The two counts differ for folders: one with 5 files left adds 5 to filesLeft but
                // only 1 to entriesLeft, because the listing of this level shows it as a single
                // entry.
                filesLeft += inside;
                ++entriesLeft;
            }
        }
        if (files.isEmpty())
            continue;
        // Stays 0 when the removal throws, so the whole batch counts as left and the offset steps
        // past it instead of trying it for ever.
        qsizetype removed = 0;
        try {
            removed = (co_await bucket.remove(files)).size();
        } catch (const std::exception &error) {
            qCWarning(lcApp) << "Stored files could not be removed:" << ErrorHelper::textOf(error);
        }
        filesLeft += int(files.size() - removed);
        entriesLeft += int(files.size() - removed);
    }
    co_return filesLeft;
}

} // namespace

// Without a company there is no folder to empty, and the result is 0. The walk starts at the
// folder named by the company id, in the bucket that exportDocumentPackage links to.
QCoro::Task<int> DataExportService::removeStoredFiles()
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return 0;
    co_return co_await emptyFolder(client->storage().from(QStringLiteral("compliance-docs")), *companyId);
}

// Files go before rows. A file that cannot be removed does not stop the reset; it is counted, and
// the caller gets the number.
QCoro::Task<int> DataExportService::deleteCurrentCompanyData()
{
    co_await SupabaseService::ensureInitialized();
    // A failed listing stops the reset before any row is deleted.
    const int notRemoved = co_await removeStoredFiles();
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->rpc(QStringLiteral("reset_current_company_data")).execute();
    SupabaseService::clearCompanyIdCache();
    co_return notRemoved;
}

} // namespace kestrel
