/*
 * Turns a parsed request and the catalog into SQL text with numbered parameters. Filter values,
 * JSON keys and bodies are collected in m_params and appear in the text as $n, while operators
 * come from fixed tables and identifiers are quoted. Reads and writes share the same pieces:
 * renderLevel() builds a select list and recurses through renderEmbed() for related tables, and
 * whereSql(), orderSql() and pagingSql() add the clauses of the scope at each path. Each public
 * builder moves m_params into its Statement at the end, once all text is rendered. scope() notes
 * every path it is asked for, which checkScopesUsed() relies on.
 */
#include "backend/server/rest/sql_builder.h"

#include "backend/server/rest/catalog_miss.h"
#include "backend/server/rest/relationship.h"
#include "backend/server/rest/rest_errors.h"

namespace kestrel::backend::rest {

namespace {

// Null for operators without a plain infix form: In, Is and the text search ones, which
// filterSql() renders in branches of their own.
const char *comparison(FilterOp op)
{
    switch (op) {
    case FilterOp::Eq: return " = ";
    case FilterOp::Neq: return " <> ";
    case FilterOp::Gt: return " > ";
    case FilterOp::Gte: return " >= ";
    case FilterOp::Lt: return " < ";
    case FilterOp::Lte: return " <= ";
    case FilterOp::Like: return " LIKE ";
    case FilterOp::Ilike: return " ILIKE ";
    case FilterOp::Match: return " ~ ";
    case FilterOp::Imatch: return " ~* ";
    case FilterOp::IsDistinct: return " IS DISTINCT FROM ";
    case FilterOp::Cs: return " @> ";
    case FilterOp::Cd: return " <@ ";
    case FilterOp::Ov: return " && ";
    case FilterOp::Sl: return " << ";
    case FilterOp::Sr: return " >> ";
    // In PostgreSQL &< holds when the left range does not extend to the right of the other, and &>
    // when it does not extend to the left of it.
    case FilterOp::Nxr: return " &< ";
    case FilterOp::Nxl: return " &> ";
    case FilterOp::Adj: return " -|- ";
    default: return nullptr;
    }
}

const char *tsFunction(FilterOp op)
{
    switch (op) {
    case FilterOp::Fts: return "to_tsquery";
    case FilterOp::Plfts: return "plainto_tsquery";
    case FilterOp::Phfts: return "phraseto_tsquery";
    case FilterOp::Wfts: return "websearch_to_tsquery";
    default: return nullptr;
    }
}

// `*` stands in for the SQL wildcard, so "ab*" becomes "ab%"; a `%` already in the value passes
// through and is a wildcard too. Regular expressions are left alone, since `*` has its own meaning
// there.
QString likePattern(const QString &value, FilterOp op)
{
    if (op != FilterOp::Like && op != FilterOp::Ilike)
        return value;
    QString pattern = value;
    pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
    return pattern;
}

QByteArray joinSql(const QList<QByteArray> &parts, const char *separator)
{
    QByteArray out;
    for (const QByteArray &part : parts) {
        if (!out.isEmpty())
            out += separator;
        out += part;
    }
    return out;
}

// json_agg over no rows is null, so an empty result is turned into "[]". json_strip_nulls works
// recursively and so also drops null fields inside embedded objects.
QByteArray aggregate(const char *rows, bool stripNulls)
{
    const QByteArray agg = QByteArray("coalesce(json_agg(") + rows + "), '[]')";
    return stripNulls ? "json_strip_nulls(" + agg + ")::text" : agg + "::text";
}

} // namespace

SqlBuilder::SqlBuilder(const Catalog &catalog, const ParsedQuery &query)
    : m_catalog(catalog)
    , m_query(query)
{
}

// Doubling the inner quotes keeps the whole name inside one identifier: a"b becomes "a""b".
QByteArray SqlBuilder::quoteIdent(const QString &name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

QByteArray SqlBuilder::qualified(const QString &name)
{
    return "\"public\"." + quoteIdent(name);
}

QByteArray SqlBuilder::param(const QString &value)
{
    return paramBytes(value.toUtf8());
}

// Numbers follow the size of m_params, so the third value gets $3. The text refers to values by
// number, so pieces may be joined in another order than they were rendered in, or repeated,
// without upsetting the binding.
QByteArray SqlBuilder::paramBytes(QByteArray value)
{
    m_params.push_back(std::move(value));
    return '$' + QByteArray::number(static_cast<qsizetype>(m_params.size()));
}

// One counter serves all prefixes, so no number is handed out twice by it: after t4 comes _e5,
// then t6. Nested subqueries therefore cannot shadow an outer alias that their join conditions
// refer to.
QByteArray SqlBuilder::nextAlias(const char *prefix)
{
    return prefix + QByteArray::number(++m_aliasCounter);
}

// A path without clauses gets a shared empty scope, so callers need no null check. The path is
// marked as used either way.
const Scope &SqlBuilder::scope(const QString &path)
{
    m_usedScopes.insert(path);
    static const Scope none;
    auto it = m_query.scopes.constFind(path);
    return it == m_query.scopes.constEnd() ? none : *it;
}

// Call this only after the statement has been built, because paths are marked during rendering.
// Before that, even a valid filter on an embedded resource would be reported as unknown.
void SqlBuilder::checkScopesUsed() const
{
    for (auto it = m_query.scopes.constBegin(); it != m_query.scopes.constEnd(); ++it) {
        if (!m_usedScopes.contains(it.key())) {
            raise(400, QStringLiteral("PGRST108"),
                  QStringLiteral("'%1' is not an embedded resource in this request").arg(it.key()),
                  QString(),
                  QStringLiteral("Verify that '%1' is included in the 'select' query parameter.").arg(it.key()));
        }
    }
}

QByteArray SqlBuilder::fieldSql(const TableInfo &table, const FieldRef &field, const QByteArray &alias)
{
    // Thrown as CatalogMiss, not through raise(), so that a caller can tell a name the catalog
    // lacks from other bad requests.
    if (!table.column(field.column)) {
        throw CatalogMiss(errorResponse(400, QStringLiteral("42703"),
                                        QStringLiteral("column %1.%2 does not exist").arg(table.name, field.column)));
    }
    QByteArray sql = alias + '.' + quoteIdent(field.column);
    for (const JsonStep &step : field.json) {
        // A step that parses as an integer is written as a literal and so picks an array element;
        // others are bound as text keys. The path data, items, 0, name with text output gives
        // (t0."data"->$1->0->>$2).
        bool isIndex = false;
        const int index = step.key.toInt(&isIndex);
        sql += step.asText ? "->>" : "->";
        sql += isIndex ? QByteArray::number(index) : param(step.key);
    }
    // The parentheses keep the chain a single operand. Without them a following ::type would bind
    // to the last key instead of the extracted value.
    return field.json.isEmpty() ? sql : '(' + sql + ')';
}

QByteArray SqlBuilder::filterSql(const TableInfo &table, const Filter &filter, const QByteArray &alias)
{
    const QByteArray field = fieldSql(table, filter.field, alias);
    QByteArray sql;
    // One comparison per value, all sharing the field text and its parameters: Like with Any and
    // two patterns gives (f LIKE $1 OR f LIKE $2). With no values, Any is false and All is true.
    if (filter.quantifier != Quantifier::None) {
        QList<QByteArray> parts;
        for (const QString &value : filter.values)
            parts.append(field + comparison(filter.op) + param(likePattern(value, filter.op)));
        const bool any = filter.quantifier == Quantifier::Any;
        sql = parts.isEmpty() ? QByteArray(any ? "false" : "true") : '(' + joinSql(parts, any ? " OR " : " AND ") + ')';
    } else if (filter.op == FilterOp::In) {
        QList<QByteArray> values;
        for (const QString &value : filter.values)
            values.append(param(value));
        // `IN ()` is a syntax error in PostgreSQL, so an empty list becomes a condition that
        // matches nothing.
        sql = values.isEmpty() ? QByteArray("false") : field + " IN (" + joinSql(values, ", ") + ')';
    } else if (filter.op == FilterOp::Is) {
        // The word after IS is a keyword and cannot be bound as a parameter, so it is picked from
        // this fixed table.
        static const QHash<QString, QByteArray> tests{{QStringLiteral("null"), "IS NULL"},
                                                      {QStringLiteral("not_null"), "IS NOT NULL"},
                                                      {QStringLiteral("true"), "IS TRUE"},
                                                      {QStringLiteral("false"), "IS FALSE"},
                                                      {QStringLiteral("unknown"), "IS UNKNOWN"}};
        sql = field + ' ' + tests.value(filter.value, "IS NULL");
    } else if (const char *function = tsFunction(filter.op)) {
        // The configuration must come first in the call, as in to_tsquery($1, $2); without one,
        // PostgreSQL uses its default text search configuration.
        const QByteArray config = filter.language.isEmpty() ? QByteArray() : param(filter.language) + ", ";
        sql = field + " @@ " + function + '(' + config + param(filter.value) + ')';
    } else {
        sql = field + comparison(filter.op) + param(likePattern(filter.value, filter.op));
    }
    // NOT of null is still null, so a row whose field is null passes neither an Eq filter nor its
    // negation.
    return filter.negate ? "NOT (" + sql + ')' : sql;
}

// Renders the and/or tree depth first. Each group is parenthesised because AND binds tighter than
// OR, and so that NOT covers the whole group: NOT (a = $1 OR b = $2).
QByteArray SqlBuilder::conditionSql(const TableInfo &table, const Condition &condition, const QByteArray &alias)
{
    if (condition.kind == Condition::Kind::Leaf)
        return filterSql(table, condition.filter, alias);
    QList<QByteArray> parts;
    for (const Condition &child : condition.children)
        parts.append(conditionSql(table, child, alias));
    const QByteArray group = '(' + joinSql(parts, condition.kind == Condition::Kind::Or ? " OR " : " AND ") + ')';
    return condition.negate ? "NOT " + group : group;
}

// `extra` carries conditions the request did not state itself, such as joins or EXISTS tests. The
// clause brings its own leading space and is empty when there is nothing to test, so callers can
// append it blindly.
QByteArray SqlBuilder::whereSql(const TableInfo &table, const Scope &scope, const QByteArray &alias,
                                const QList<QByteArray> &extra)
{
    QList<QByteArray> parts = extra;
    for (const Condition &condition : scope.conditions)
        parts.append(conditionSql(table, condition, alias));
    return parts.isEmpty() ? QByteArray() : " WHERE " + joinSql(parts, " AND ");
}

// With no explicit choice for nulls PostgreSQL's default applies: last for ascending, first for
// descending.
QByteArray SqlBuilder::orderSql(const TableInfo &table, const Scope &scope, const QByteArray &alias)
{
    QList<QByteArray> terms;
    for (const OrderTerm &term : scope.order) {
        QByteArray sql = fieldSql(table, term.field, alias) + (term.descending ? " DESC" : " ASC");
        if (term.nulls == OrderTerm::Nulls::First)
            sql += " NULLS FIRST";
        else if (term.nulls == OrderTerm::Nulls::Last)
            sql += " NULLS LAST";
        terms.append(sql);
    }
    return terms.isEmpty() ? QByteArray() : " ORDER BY " + joinSql(terms, ", ");
}

// The test is for presence, so a limit of 0 is still written and returns no rows.
QByteArray SqlBuilder::pagingSql(const Scope &scope)
{
    QByteArray sql;
    if (scope.limit)
        sql += " LIMIT " + QByteArray::number(*scope.limit);
    if (scope.offset)
        sql += " OFFSET " + QByteArray::number(*scope.offset);
    return sql;
}

// Builds the select list of one nesting level. Conditions from inner embeds are only collected in
// the Level: the caller has to put innerConditions in its own WHERE, or parents without matching
// children stay in the result.
SqlBuilder::Level SqlBuilder::renderLevel(const TableInfo &table, const QList<SelectItem> &items, const QByteArray &alias,
                                          const QString &path)
{
    Level level;
    QList<QByteArray> columns;
    for (const SelectItem &item : items) {
        switch (item.kind) {
        case SelectItem::Kind::Star:
            columns.append(alias + ".*");
            break;
        case SelectItem::Kind::Field: {
            QByteArray sql = fieldSql(table, item.field, alias);
            if (!item.cast.isEmpty())
                sql += "::" + item.cast.toUtf8();
            columns.append(sql + " AS " + quoteIdent(item.outputName()));
            break;
        }
        case SelectItem::Kind::Embed: {
            const QByteArray embed = renderEmbed(table, item, alias, path, level.innerConditions);
            if (!embed.isEmpty())
                columns.append(embed);
            break;
        }
        }
    }
    level.selectList = joinSql(columns, ", ");
    return level;
}

// Renders an embedded resource as a correlated subquery in the parent's select list, tied to the
// parent by the relationship's columns. The parent keeps its row count, as it would not with a
// plain join to several children.
QByteArray SqlBuilder::renderEmbed(const TableInfo &parent, const SelectItem &item, const QByteArray &parentAlias,
                                   const QString &path, QList<QByteArray> &innerConditions)
{
    if (item.spread)
        raise(400, QStringLiteral("PGRST100"), QStringLiteral("Spread embedding is not supported"),
              QStringLiteral("Select the embedded resource's columns through '%1(...)' instead").arg(item.relation));
    const Relationship relationship = Relationship::resolve(m_catalog, parent, item.relation, item.hints);
    const TableInfo &target = *relationship.target;
    // Paths are built from output names, so an aliased embed is addressed by its alias; `items`
    // inside `orders` has the path orders.items.
    const QString childPath = path.isEmpty() ? item.outputName() : path + QLatin1Char('.') + item.outputName();
    const Scope &childScope = scope(childPath);

    // Takes the alias as an argument because the same join is needed twice, in the EXISTS test and
    // in the subquery that fetches the rows.
    auto joinConditions = [&](const QByteArray &childAlias) {
        QList<QByteArray> joins;
        for (const auto &[targetColumn, parentColumn] : relationship.joins)
            joins.append(childAlias + '.' + quoteIdent(targetColumn) + " = " + parentAlias + '.' + quoteIdent(parentColumn));
        return joins;
    };

    // The test repeats the child's own filters under a separate alias, so their values are bound a
    // second time. A parent stays only if a child passing those filters exists.
    if (item.inner) {
        const QByteArray existsAlias = nextAlias("t");
        innerConditions.append("EXISTS (SELECT 1 FROM " + qualified(target.name) + ' ' + existsAlias +
                               whereSql(target, childScope, existsAlias, joinConditions(existsAlias)) + ')');
    }
    // An embed with no selected columns can still filter its parent through the EXISTS above, but
    // adds no output column.
    if (item.children.isEmpty())
        return {};

    const QByteArray childAlias = nextAlias("t");
    const QByteArray rowsAlias = nextAlias("_e");
    Level child = renderLevel(target, item.children, childAlias, childPath);
    QList<QByteArray> conditions = joinConditions(childAlias);
    conditions.append(child.innerConditions);
    // The opening parenthesis is closed in the branches below, which leaves room to append
    // ordering and paging first.
    QByteArray rows = "(SELECT " + child.selectList + " FROM " + qualified(target.name) + ' ' + childAlias +
                      whereSql(target, childScope, childAlias, conditions);
    QByteArray sql;
    // A scalar subquery without a row is null, so a missing to-one resource comes back as null,
    // while a to-many one gives an empty array. The to-one branch ignores order and paging.
    if (relationship.toOne) {
        sql = "(SELECT row_to_json(" + rowsAlias + ") FROM " + rows + ") " + rowsAlias + ')';
    } else {
        // Paging sits inside the correlated subquery, so a limit of 3 means three children for
        // each parent, not three overall.
        rows += orderSql(target, childScope, childAlias) + pagingSql(childScope);
        sql = "(SELECT coalesce(json_agg(" + rowsAlias + "), '[]') FROM " + rows + ") " + rowsAlias + ')';
    }
    return sql + " AS " + quoteIdent(item.outputName());
}

// Yields one row: the JSON text, the number of rows on this page and the total, or null when not
// asked for. The total uses the same WHERE text and parameters without paging: 57 matches with
// limit 10 and offset 50 give a count of 7 and a total of 57.
QByteArray SqlBuilder::readStatement(const TableInfo &table, const QByteArray &fromItem, bool withTotal, bool stripNulls)
{
    const Scope &top = scope(QString());
    const Level level = renderLevel(table, m_query.select, "t0", QString());
    const QByteArray where = whereSql(table, top, "t0", level.innerConditions);
    QByteArray sql = "SELECT " + aggregate("_r", stripNulls) + ", count(*), ";
    sql += withTotal ? "(SELECT count(*) FROM " + fromItem + " t0" + where + ')' : QByteArray("NULL::bigint");
    sql += " FROM (SELECT " + level.selectList + " FROM " + fromItem + " t0" + where + orderSql(table, top, "t0") +
           pagingSql(top) + ") _r";
    return sql;
}

Statement SqlBuilder::read(const TableInfo &table, bool withTotal, bool stripNulls)
{
    QByteArray sql = readStatement(table, qualified(table.name), withTotal, stripNulls);
    return {std::move(sql), std::move(m_params)};
}

// The text must end with the function call, because callers append an alias (t0 or _v) that has to
// attach to the function and not to _a.
QByteArray SqlBuilder::functionSource(const FunctionCall &call)
{
    const FunctionInfo &function = *call.function;
    // Positional call for a function that takes the body as one value. It reads arguments.first(),
    // so wholeBody requires at least one argument.
    if (call.wholeBody)
        return qualified(function.name) + '(' + paramBytes(call.argumentsJson) + "::" + function.arguments.first().type.toUtf8() + ')';
    if (call.provided.isEmpty())
        return qualified(function.name) + "()";
    QList<QByteArray> definitions;
    QList<QByteArray> arguments;
    // Only provided arguments are named, which leaves the others to their defaults. For add(a
    // integer, b integer default 1) and {"a":2} the result is json_to_record($1::json) AS _a("a"
    // integer) CROSS JOIN LATERAL "public"."add"("a" := _a."a").
    for (const FunctionArg &arg : function.arguments) {
        if (!call.provided.contains(arg.name))
            continue;
        // Types come from the catalog, names are quoted: nothing of the request enters here.
        definitions.append(quoteIdent(arg.name) + ' ' + arg.type.toUtf8());
        arguments.append(quoteIdent(arg.name) + " := _a." + quoteIdent(arg.name));
    }
    return "json_to_record(" + paramBytes(call.argumentsJson) + "::json) AS _a(" + joinSql(definitions, ", ") +
           ") CROSS JOIN LATERAL " + qualified(function.name) + '(' + joinSql(arguments, ", ") + ')';
}

Statement SqlBuilder::readFunctionRows(const FunctionCall &call, const TableInfo &table, bool withTotal, bool stripNulls)
{
    const QByteArray source = functionSource(call);
    QByteArray sql = readStatement(table, source, withTotal, stripNulls);
    return {std::move(sql), std::move(m_params)};
}

// Gives the same three columns as a read: JSON text, count and total. A void function stands in
// FROM so that it still runs although its result is dropped. Of the top scope only paging is used,
// and only for sets.
Statement SqlBuilder::callScalar(const FunctionCall &call)
{
    const Scope &top = scope(QString());
    const QByteArray source = functionSource(call);
    QByteArray sql;
    if (call.function->returns == FunctionInfo::Returns::Void)
        sql = "SELECT NULL::text, count(*), NULL::bigint FROM (SELECT 1 FROM " + source + " _v) _q";
    else if (call.function->returnsSet)
        sql = "SELECT " + aggregate("_q._v", false) + ", count(*), NULL::bigint FROM (SELECT _v FROM " + source +
              " AS _v" + pagingSql(top) + ") _q";
    else
        sql = "SELECT to_json(_v)::text, 1, NULL::bigint FROM " + source + " AS _v";
    return {std::move(sql), std::move(m_params)};
}

// Completes rendered write statements. Each must alias its target as t0, because RETURNING t0.*
// relies on it and, in an update, keeps the columns of _b out.
Statement SqlBuilder::finishWrite(const TableInfo &table, const QList<QByteArray> &writeSqls, bool representation,
                                  bool stripNulls)
{
    // Only the first statement is used here, so callers pass exactly one. No row comes back, hence
    // the count is taken from the affected rows.
    if (!representation) {
        Statement statement{writeSqls.first(), std::move(m_params)};
        statement.countFromAffected = true;
        return statement;
    }
    QList<QByteArray> ctes;
    QList<QByteArray> sources;
    for (const QByteArray &writeSql : writeSqls) {
        const QByteArray name = "_w" + QByteArray::number(ctes.size());
        ctes.append(name + " AS (" + writeSql + " RETURNING t0.*)");
        sources.append("SELECT * FROM " + name);
    }
    // Selects from the returned rows, since the outer query shares the write's snapshot and would
    // not see the changes in the table itself. The request's filters are not repeated: an update
    // of rows with status open that sets it to closed would otherwise return nothing. Inner embeds
    // narrow only what is returned, not what was written.
    const Level level = renderLevel(table, m_query.select, "t0", QString());
    QByteArray sql = "WITH " + joinSql(ctes, ", ") + " SELECT " + aggregate("_r", stripNulls) +
                     ", count(*), NULL::bigint FROM (SELECT " + level.selectList + " FROM (" + joinSql(sources, " UNION ALL ") +
                     ") t0" +
                     (level.innerConditions.isEmpty() ? QByteArray() : " WHERE " + joinSql(level.innerConditions, " AND ")) +
                     orderSql(table, scope(QString()), "t0") + ") _r";
    return {std::move(sql), std::move(m_params)};
}

// Lets PostgreSQL convert the JSON rows to the table's column types. Columns not listed get their
// defaults, but a listed column missing from one element becomes null: with columns a and b,
// {"a":1} stores null in b.
QByteArray SqlBuilder::insertSql(const TableInfo &table, const WriteBody &body, Conflict conflict,
                                 const QStringList &conflictColumns)
{
    QList<QByteArray> columns;
    for (const QString &column : body.columns)
        columns.append(quoteIdent(column));
    const QByteArray columnList = joinSql(columns, ", ");
    const QByteArray rows = paramBytes(body.rowsJson);
    QByteArray sql = "INSERT INTO " + qualified(table.name) + " AS t0";
    // With no columns the select list is empty, so each array element adds a row made of defaults:
    // [{},{}] inserts two.
    if (columns.isEmpty())
        sql += " SELECT FROM json_array_elements(" + rows + "::json)";
    else
        sql += " (" + columnList + ") SELECT " + columnList + " FROM json_populate_recordset(NULL::" +
               qualified(table.name) + ", " + rows + "::json) _b";
    if (conflict != Conflict::None) {
        QList<QByteArray> target;
        for (const QString &column : conflictColumns)
            target.append(quoteIdent(column));
        // PostgreSQL accepts a missing conflict target only with DO NOTHING, so merging needs
        // conflictColumns to be filled.
        sql += target.isEmpty() ? QByteArray(" ON CONFLICT") : " ON CONFLICT (" + joinSql(target, ", ") + ')';
        QList<QByteArray> sets;
        for (const QString &column : body.columns)
            sets.append(quoteIdent(column) + " = EXCLUDED." + quoteIdent(column));
        // DO UPDATE needs at least one assignment, so a body without columns falls back to DO
        // NOTHING.
        if (conflict == Conflict::Ignore || sets.isEmpty())
            sql += " DO NOTHING";
        else
            sql += " DO UPDATE SET " + joinSql(sets, ", ");
    }
    return sql;
}

// With representation, all bodies become CTEs of one statement and share its parameters, $1 for
// the first and $2 for the second. Otherwise each body becomes a statement of its own.
QList<Statement> SqlBuilder::insert(const TableInfo &table, const QList<WriteBody> &bodies, Conflict conflict,
                                    const QStringList &conflictColumns, bool representation, bool stripNulls)
{
    scope(QString());
    if (representation) {
        QList<QByteArray> writes;
        for (const WriteBody &body : bodies)
            writes.append(insertSql(table, body, conflict, conflictColumns));
        return {finishWrite(table, writes, true, stripNulls)};
    }
    QList<Statement> statements;
    for (const WriteBody &body : bodies) {
        const QByteArray sql = insertSql(table, body, conflict, conflictColumns);
        statements.append(finishWrite(table, {sql}, false, stripNulls));
        // A moved-from container has no guaranteed content. Clearing it makes the next statement's
        // numbering start at $1 again.
        m_params.clear();
    }
    return statements;
}

// json_populate_record yields a single row, so each target row is joined once. body.columns must
// not be empty, as SET needs an assignment.
Statement SqlBuilder::update(const TableInfo &table, const WriteBody &body, bool representation, bool stripNulls)
{
    const Scope &top = scope(QString());
    QList<QByteArray> sets;
    for (const QString &column : body.columns)
        sets.append(quoteIdent(column) + " = _b." + quoteIdent(column));
    QList<QByteArray> extra;
    // UPDATE has no LIMIT in PostgreSQL, so a subquery picks the rows by ctid, their physical
    // position, with the request's filters, order and paging. The filters are then applied to t0
    // as well and bind their values again.
    if (top.limit || top.offset) {
        const QByteArray inner = nextAlias("t");
        extra.append("t0.ctid IN (SELECT " + inner + ".ctid FROM " + qualified(table.name) + ' ' + inner +
                     whereSql(table, top, inner, {}) + orderSql(table, top, inner) + pagingSql(top) + ')');
    }
    const QByteArray rows = paramBytes(body.rowsJson);
    const QByteArray sql = "UPDATE " + qualified(table.name) + " AS t0 SET " + joinSql(sets, ", ") +
                           " FROM json_populate_record(NULL::" + qualified(table.name) + ", " + rows + "::json) AS _b" +
                           whereSql(table, top, "t0", extra);
    return finishWrite(table, {sql}, representation, stripNulls);
}

// Without conditions or paging there is no WHERE, and the statement covers the whole table. A
// limit or offset goes through a ctid subquery, as in update(), because DELETE has no LIMIT
// either.
Statement SqlBuilder::remove(const TableInfo &table, bool representation, bool stripNulls)
{
    const Scope &top = scope(QString());
    QList<QByteArray> extra;
    if (top.limit || top.offset) {
        const QByteArray inner = nextAlias("t");
        extra.append("t0.ctid IN (SELECT " + inner + ".ctid FROM " + qualified(table.name) + ' ' + inner +
                     whereSql(table, top, inner, {}) + orderSql(table, top, inner) + pagingSql(top) + ')');
    }
    const QByteArray sql = "DELETE FROM " + qualified(table.name) + " AS t0" + whereSql(table, top, "t0", extra);
    return finishWrite(table, {sql}, representation, stripNulls);
}

} // namespace kestrel::backend::rest
