/*
 * Defines the layout of the JSON backup and both writes and checks it. The list from tables()
 * names the row arrays with their select, order and embedded child, and shapeProblem walks the
 * same list when it judges a parsed document. Writer streams a backup: its constructor opens the
 * root object, meta, single and table append members in the order they are called, and finish
 * closes the object. The caller therefore decides the file order and has to call meta first.
 */
#include "app/back_office/data_export/backup_file.h"

namespace kestrel::BackupFile {

namespace {

const QString kConverted = QStringLiteral("is_converted");

} // namespace

// An entry's child must be the name embedded in its select, as "quote_items" is in "*,
// quote_items(*)", because the rows are searched for a member of that name. A table added here is
// also covered by shapeProblem, which accepts documents that lack the member.
const QList<BackupTable> &tables()
{
    static const QList<BackupTable> list{
        {QStringLiteral("clients"), QStringLiteral("*"), QStringLiteral("name"), {}, false},
        {QStringLiteral("deals"), QStringLiteral("*"), QStringLiteral("created_at"), {}, true},
        {QStringLiteral("products"), QStringLiteral("*"), QStringLiteral("name"), {}, false},
        {QStringLiteral("quotes"), QStringLiteral("*, quote_items(*)"), QStringLiteral("created_at"),
         QStringLiteral("quote_items"), false},
        {QStringLiteral("invoices"), QStringLiteral("*, invoice_items(*)"), QStringLiteral("created_at"),
         QStringLiteral("invoice_items"), false},
        {QStringLiteral("expenses"), QStringLiteral("*"), QStringLiteral("date"), {}, false},
        {QStringLiteral("projects"), QStringLiteral("*, tasks(*)"), QStringLiteral("created_at"),
         QStringLiteral("tasks"), true},
        {QStringLiteral("shareholders"), QStringLiteral("*"), QStringLiteral("full_name"), {}, false},
        {QStringLiteral("documents"), QStringLiteral("*"), QStringLiteral("uploaded_at"), {}, false},
        {QStringLiteral("tickets"), QStringLiteral("*"), QStringLiteral("created_at"), {}, false},
        {QStringLiteral("team_members"), QStringLiteral("*"), QStringLiteral("created_at"), {}, false},
        // The fleet and the companion's records, so a restore loses nothing of the company.
        {QStringLiteral("vehicles"), QStringLiteral("*"), QStringLiteral("created_at"), {}, false},
        {QStringLiteral("fleet_trips"), QStringLiteral("*"), QStringLiteral("created_at"), {}, false},
        {QStringLiteral("fleet_fuel_logs"), QStringLiteral("*"), QStringLiteral("created_at"), {}, false},
        {QStringLiteral("fleet_maintenance"), QStringLiteral("*"), QStringLiteral("created_at"), {}, false},
        {QStringLiteral("fleet_inspections"), QStringLiteral("*"), QStringLiteral("created_at"), {}, false},
        {QStringLiteral("fleet_incidents"), QStringLiteral("*"), QStringLiteral("created_at"), {}, false},
        {QStringLiteral("job_cards"), QStringLiteral("*"), QStringLiteral("created_at"), {}, false},
        {QStringLiteral("companion_time_entries"), QStringLiteral("*"), QStringLiteral("created_at"), {}, false},
        {QStringLiteral("companion_presence"), QStringLiteral("*"), QStringLiteral("created_at"), {}, false},
        {QStringLiteral("companion_notifications"), QStringLiteral("*"), QStringLiteral("created_at"), {}, false},
    };
    return list;
}

QString fileName(const QDate &localDay)
{
    return QStringLiteral("kestrel_backup_%1.json").arg(localDay.toString(Qt::ISODate));
}

// Nothing is converted here, so the caller passes a time already in the wanted zone; 7 ms past
// 14:05:09 ends in "14:05:09.007".
QString createdAt(const QDateTime &localTime)
{
    return localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Rows without the member, or with a null in it, add nothing. A deal named by both a quote and an
// invoice appears once, since the result is a set.
QSet<QString> referencedIds(const JsonNode &quotes, const JsonNode &invoices, QStringView member)
{
    QSet<QString> ids;
    for (const JsonNode *rows : {&quotes, &invoices})
        for (const JsonNode &row : rows->elements())
            if (const JsonNode *source = row.find(member); source && !source->isNull())
                ids.insert(source->scalarText());
    return ids;
}

// Looks at structure only: the app text in `_meta` must match, the two single members must be
// objects, and the arrays must hold objects. Missing or null members pass, and the first mismatch
// ends the check.
QString shapeProblem(const JsonNode &document)
{
    const QString notOurs = QStringLiteral("This file is not a Kestrel SA backup");
    const JsonNode *meta = document.find(u"_meta");
    if (!meta || !meta->isObject())
        return notOurs;
    const JsonNode *app = meta->find(u"app");
    // The kind is tested before toText(), so a number or an object under "app" is refused without
    // being read as text.
    if (!app || app->kind() != JsonNode::Kind::Text || app->toText() != kApp)
        return notOurs;
    for (const QString &single : {QStringLiteral("company"), QStringLiteral("app_settings")})
        if (const JsonNode *row = document.find(single); row && !row->isNull() && !row->isObject())
            return notOurs;
    auto rowsOk = [](const JsonNode *rows) {
        if (!rows || rows->isNull())
            return true;
        if (!rows->isArray())
            return false;
        for (const JsonNode &row : rows->elements())
            if (!row.isObject())
                return false;
        return true;
    };
    // A copy, so the append leaves the shared static list as it was. client_interactions is added
    // by hand because tables() does not contain it.
    QList<BackupTable> arrays = tables();
    arrays.append(BackupTable{QStringLiteral("client_interactions"), {}, {}, {}, false});
    for (const BackupTable &table : arrays) {
        const JsonNode *rows = document.find(table.member);
        if (!rowsOk(rows))
            return notOurs;
        if (!rows || table.child.isEmpty())
            continue;
        for (const JsonNode &row : rows->elements())
            if (!rowsOk(row.find(table.child)))
                return notOurs;
    }
    return {};
}

// Opens the root object at once, so the device must be ready for writing and stay alive until
// finish() has run.
Writer::Writer(QIODevice *out)
    : m_json(out)
{
    m_json.beginObject();
}

void Writer::meta(const QString &createdAt, const QString &companyId)
{
    m_json.key(u"_meta");
    m_json.value(JsonNode::object({
        {QStringLiteral("app"), JsonNode::text(kApp)},
        {QStringLiteral("version"), JsonNode::integer(1)},
        {QStringLiteral("app_version"), JsonNode::text(QStringLiteral("1.0.0"))},
        {QStringLiteral("created_at"), JsonNode::text(createdAt)},
        {QStringLiteral("company_id"), JsonNode::text(companyId)},
    }));
}

void Writer::single(const QString &member, const JsonNode &rowOrNull)
{
    m_json.key(member);
    m_json.value(rowOrNull);
}

// Streams row by row, keeping the order of the row's own columns. With child "quote_items", a row
// of id, quote_items, total is written as id, total, quote_items. A null `converted` adds no mark,
// while an empty set marks the rows false.
void Writer::table(const QString &member, const JsonNode &rows, QStringView child, const QSet<QString> *converted)
{
    m_json.key(member);
    m_json.beginArray();
    for (const JsonNode &row : rows.elements()) {
        m_json.beginObject();
        for (const auto &[name, value] : row.members()) {
            // Both members are written after the loop; without this skip they would appear twice
            // in the object.
            if ((!child.isEmpty() && name == child) || (converted && name == kConverted))
                continue;
            m_json.key(name);
            m_json.value(value);
        }
        if (!child.isEmpty()) {
            // A row whose child is missing or not an array still gets an empty array, so the
            // member is present in each row written.
            static const JsonNode kNoChildren = JsonNode::array();
            const JsonNode *children = row.find(child);
            m_json.key(child);
            m_json.value(children && children->isArray() ? *children : kNoChildren);
        }
        if (converted) {
            const JsonNode *id = row.find(u"id");
            // Ids are compared as scalarText(), the form in which referencedIds() collects them; a
            // row without an id counts as not converted.
            const bool isConverted = id && !id->isNull() && converted->contains(id->scalarText());
            m_json.key(kConverted);
            m_json.value(JsonNode::boolean(isConverted));
        }
        m_json.endObject();
    }
    m_json.endArray();
}

// Must be the last call: until it runs the root object is open and the output is not complete
// JSON.
bool Writer::finish()
{
    m_json.endObject();
    return m_json.flush();
}

} // namespace kestrel::BackupFile
