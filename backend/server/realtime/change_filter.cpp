/*
 * Parses a filter such as id=eq.7,name=in.(a,b) into conditions and renders them as one SQL
 * expression over a row called r, joined by AND. Rendering checks nothing again: it relies on
 * parse() having admitted only known operators and given each condition at least one value. Values
 * go into the caller's parameter list, while column names are quoted into the SQL text.
 */
#include "backend/server/realtime/change_filter.h"
#include "backend/server/core/nul_text.h"

namespace kestrel::backend {

namespace {

const QStringList kOperators{QStringLiteral("eq"),   QStringLiteral("neq"),   QStringLiteral("lt"),
                             QStringLiteral("lte"),  QStringLiteral("gt"),    QStringLiteral("gte"),
                             QStringLiteral("in"),   QStringLiteral("like"),  QStringLiteral("ilike"),
                             QStringLiteral("is"),   QStringLiteral("match"), QStringLiteral("imatch"),
                             QStringLiteral("isdistinct")};

// Splits on `separator` outside double quotes and parentheses; quotes stay in the parts.
std::optional<QStringList> splitTopLevel(const QString &text, QChar separator)
{
    QStringList parts;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            current += c;
            // Takes the escaped character along at once, so \" does not end the quoted part.
            if (c == QLatin1Char('\\') && i + 1 < text.size())
                current += text[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = true;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return std::nullopt;
        if (c == separator && depth == 0) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    if (quoted || depth != 0)
        return std::nullopt;
    // The last part has no separator after it. Empty text therefore gives one empty part, not
    // none.
    parts << current;
    return parts;
}

// A value in double quotes loses them and its backslash escapes; others are taken as they are.
QString unquote(const QString &value)
{
    if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"')))
        return value;
    QString plain;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        // A backslash right before the closing quote has nothing to escape and is kept.
        if (value[i] == QLatin1Char('\\') && i + 2 < value.size())
            ++i;
        plain += value[i];
    }
    return plain;
}

QByteArray comparison(const QString &op)
{
    if (op == QLatin1String("eq")) return "=";
    if (op == QLatin1String("neq")) return "<>";
    if (op == QLatin1String("lt")) return "<";
    if (op == QLatin1String("lte")) return "<=";
    if (op == QLatin1String("gt")) return ">";
    if (op == QLatin1String("gte")) return ">=";
    if (op == QLatin1String("like")) return "LIKE";
    if (op == QLatin1String("ilike")) return "ILIKE";
    if (op == QLatin1String("match")) return "~";
    if (op == QLatin1String("imatch")) return "~*";
    // Reached by isdistinct; sqlCondition handles in and is without this function.
    return "IS DISTINCT FROM";
}

QByteArray nextParam(std::vector<PgParam> &params, const QString &value)
{
    // Pushed before it is numbered, as placeholders count from 1: with the row already in the
    // list, the first value becomes $2. The query must run with this same list.
    params.push_back(value.toUtf8());
    return '$' + QByteArray::number(static_cast<qulonglong>(params.size()));
}

} // namespace

QByteArray quoteIdentifier(const QString &name)
{
    QByteArray quoted = name.toUtf8();
    // Doubling inner quotes keeps the name a single identifier: a"b becomes "a""b".
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

std::optional<ChangeFilter> ChangeFilter::parse(const QString &text, QString *error)
{
    const auto fail = [error](const QString &reason) -> std::optional<ChangeFilter> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // PostgreSQL text cannot hold a NUL character.
    if (holdsNul(text))
        return fail(QStringLiteral("filter holds a NUL character"));
    const auto parts = splitTopLevel(text, QLatin1Char(','));
    if (!parts)
        return fail(QStringLiteral("unbalanced quotes or parentheses in filter"));
    ChangeFilter filter;
    for (const QString &part : *parts) {
        // Splits at the first equals sign, so a value may contain more of them. An empty filter
        // has none and fails here.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return fail(QStringLiteral("filter must be column=operator.value"));
        Condition condition;
        condition.column = part.left(eq);
        QString rest = part.mid(eq + 1);
        if (rest.startsWith(QLatin1String("not."))) {
            condition.negate = true;
            rest = rest.mid(4);
        }
        // Only the first dot separates: price=gt.1.5 gives the operator gt and the value 1.5.
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            return fail(QStringLiteral("filter must be column=operator.value"));
        condition.op = rest.left(dot);
        const QString value = rest.mid(dot + 1);
        if (!kOperators.contains(condition.op))
            return fail(QStringLiteral("unknown filter operator \"%1\"").arg(condition.op));
        if (condition.op == QLatin1String("in")) {
            if (!value.startsWith(QLatin1Char('(')) || !value.endsWith(QLatin1Char(')')))
                return fail(QStringLiteral("in filter needs a list: in.(a,b)"));
            // Splits before unquoting, so ("b,c",d) gives two values, b,c and d.
            const auto items = splitTopLevel(value.mid(1, value.size() - 2), QLatin1Char(','));
            // An empty list comes back as one empty part. A quoted empty string still has its
            // quotes here and is accepted.
            if (!items || (items->size() == 1 && items->first().isEmpty()))
                return fail(QStringLiteral("in filter needs at least one value"));
            for (const QString &item : *items)
                condition.values << unquote(item.trimmed());
        } else if (condition.op == QLatin1String("is")) {
            // The keyword goes into the SQL as text, not as a parameter, so nothing outside these
            // four may pass.
            const QString keyword = value.toLower();
            if (keyword != QLatin1String("null") && keyword != QLatin1String("true") &&
                keyword != QLatin1String("false") && keyword != QLatin1String("unknown"))
                return fail(QStringLiteral("is filter takes null, true, false or unknown"));
            condition.values << keyword;
        } else {
            QString plain = unquote(value);
            // An asterisk is the wildcard in filter text; LIKE expects a percent sign.
            if (condition.op == QLatin1String("like") || condition.op == QLatin1String("ilike"))
                plain.replace(QLatin1Char('*'), QLatin1Char('%'));
            condition.values << plain;
        }
        filter.m_conditions.push_back(std::move(condition));
    }
    return filter;
}

QStringList ChangeFilter::columns() const
{
    // Keeps the order and repeats of the conditions; the caller checks these names against the
    // table before asking for SQL.
    QStringList names;
    for (const Condition &condition : m_conditions)
        names << condition.column;
    return names;
}

QByteArray ChangeFilter::sqlCondition(std::vector<PgParam> &params) const
{
    QByteArrayList terms;
    for (const Condition &condition : m_conditions) {
        const QByteArray column = "r." + quoteIdentifier(condition.column);
        QByteArray term;
        if (condition.op == QLatin1String("in")) {
            QByteArrayList placeholders;
            for (const QString &value : condition.values)
                placeholders << nextParam(params, value);
            term = column + " IN (" + placeholders.join(", ") + ')';
        } else if (condition.op == QLatin1String("is")) {
            // One of four fixed keywords, checked by parse().
            term = column + " IS " + condition.values.first().toUpper().toLatin1();
        } else if (condition.op == QLatin1String("like") || condition.op == QLatin1String("ilike") ||
                   condition.op == QLatin1String("match") || condition.op == QLatin1String("imatch")) {
            // The cast lets patterns work on columns that are not text, such as numbers.
            term = column + "::text " + comparison(condition.op) + ' ' + nextParam(params, condition.values.first());
        } else {
            term = column + ' ' + comparison(condition.op) + ' ' + nextParam(params, condition.values.first());
        }
        if (condition.negate)
            term = "NOT (" + term + ')';
        // Comparing with NULL gives NULL, and so does its negation. COALESCE stands outside NOT,
        // so id=not.eq.7 becomes COALESCE(NOT (r."id" = $2), false) and a row with a null id does
        // not match.
        terms << "COALESCE(" + term + ", false)";
    }
    return terms.join(" AND ");
}

} // namespace kestrel::backend
