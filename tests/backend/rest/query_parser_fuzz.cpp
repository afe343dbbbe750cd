// libFuzzer target for the query-string parser and the statement builder behind it: any input must
// either parse or raise QueryError, and whatever parses must either build statements over a small
// catalog or be refused with the service's own error; never crash, never leave a value in the SQL.
#include "backend/server/core/api_response.h"
#include "backend/server/rest/query_parser.h"
#include "backend/server/rest/sql_builder.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace kestrel::backend;
using namespace kestrel::backend::rest;

// Two tables joined by a foreign key, as the seeds name them.
const Catalog &catalog()
{
    static const Catalog built = [] {
        Catalog c;
        TableInfo authors{QStringLiteral("authors"),
                          {{QStringLiteral("id"), QStringLiteral("integer"), false},
                           {QStringLiteral("name"), QStringLiteral("text"), false},
                           {QStringLiteral("born"), QStringLiteral("date"), true},
                           {QStringLiteral("meta"), QStringLiteral("jsonb"), true}},
                          {QStringLiteral("id")},
                          {{QStringLiteral("id")}, {QStringLiteral("name")}},
                          true};
        TableInfo books{QStringLiteral("books"),
                        {{QStringLiteral("id"), QStringLiteral("integer"), false},
                         {QStringLiteral("author_id"), QStringLiteral("integer"), true},
                         {QStringLiteral("title"), QStringLiteral("text"), true},
                         {QStringLiteral("tags"), QStringLiteral("text[]"), true}},
                        {QStringLiteral("id")},
                        {{QStringLiteral("id")}},
                        true};
        c.tables.insert(authors.name, authors);
        c.tables.insert(books.name, books);
        c.foreignKeys.append({QStringLiteral("books_author_id_fkey"), QStringLiteral("books"), {QStringLiteral("author_id")},
                              QStringLiteral("authors"), {QStringLiteral("id")}});
        return c;
    }();
    return built;
}

void collectValues(const Condition &condition, QStringList &values)
{
    if (condition.kind == Condition::Kind::Leaf) {
        values.append(condition.filter.value);
        values.append(condition.filter.values);
    }
    for (const Condition &child : condition.children)
        collectValues(child, values);
}

// A filter value must reach the database as a bound parameter only. Short values, and values made
// only of name characters, may also occur as names or SQL words, so only the others count.
void checkValuesAreBound(const ParsedQuery &query, const QList<Statement> &statements)
{
    QStringList values;
    for (const Scope &scope : query.scopes) {
        for (const Condition &condition : scope.conditions)
            collectValues(condition, values);
    }
    for (const QString &value : values) {
        const QByteArray bytes = value.toUtf8();
        bool plain = true;
        for (const char c : bytes)
            plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ' ');
        if (bytes.size() < 4 || plain)
            continue;
        for (const Statement &statement : statements) {
            if (statement.sql.contains(bytes))
                std::abort();
        }
    }
}

void build(const ParsedQuery &query)
{
    for (const QString &name : {QStringLiteral("authors"), QStringLiteral("books")}) {
        const TableInfo &table = *catalog().table(name);
        try {
            SqlBuilder reader(catalog(), query);
            QList<Statement> built{reader.read(table, true, false)};
            reader.checkScopesUsed();
            built.append(SqlBuilder(catalog(), query).remove(table, true, false));
            built.append(SqlBuilder(catalog(), query)
                             .update(table, WriteBody{{QStringLiteral("id")}, QByteArrayLiteral(R"({"id":1})")}, true, true));
            built.append(SqlBuilder(catalog(), query)
                             .insert(table, {WriteBody{{QStringLiteral("id")}, QByteArrayLiteral(R"([{"id":1}])")}},
                                     Conflict::Merge, {QStringLiteral("id")}, true, false));
            checkValuesAreBound(query, built);
        } catch (const HttpError &) { // the service's own refusals, catalog misses among them
        } catch (const QueryError &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // The input as a decoded query: pairs split at '&', key and value at the first '='.
    QList<QPair<QString, QString>> items;
    for (const QString &pair : text.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        items.append(eq < 0 ? qMakePair(pair, QString()) : qMakePair(pair.left(eq), pair.mid(eq + 1)));
    }
    try {
        build(query_parser::parse(items, [](const QString &key) { return key == QLatin1String("arg"); }));
    } catch (const QueryError &) {
    }
    // The whole input through each sub-grammar as well.
    try {
        query_parser::parseSelect(text);
    } catch (const QueryError &) {
    }
    try {
        query_parser::parseLogic(text, true, false);
    } catch (const QueryError &) {
    }
    try {
        query_parser::parseOrder(text);
    } catch (const QueryError &) {
    }
    return 0;
}
