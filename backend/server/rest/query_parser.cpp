/*
 * Turns the key and value pairs of a query string into select items, conditions, order terms and
 * paging. parse() picks a parser by key; select lists, fields and name lists are scanned from left
 * to right by a Cursor, while logic groups are first cut into top-level elements and each element
 * is then parsed, recursing for nested groups. Results gather in scopes keyed by embed path, so
 * parameters for one level may come in any order. Bad syntax throws QueryError, so a caller gets a
 * complete query or none.
 */
#include "backend/server/rest/query_parser.h"
#include "backend/server/core/nul_text.h"

namespace kestrel::backend::rest {

// The alias wins, then the relation for an embed, then the last JSON key, then the column. So
// `data->a->>b` is named `b`, and `x:data->a` is named `x`. A star has no name and gives an empty
// string.
QString SelectItem::outputName() const
{
    if (!alias.isEmpty())
        return alias;
    if (kind == Kind::Embed)
        return relation;
    if (!field.json.isEmpty())
        return field.json.last().key;
    return field.column;
}

const Scope &ParsedQuery::top() const
{
    // Static because a reference is returned: a query without top-level conditions, order or
    // paging has no entry under the empty path, and the fallback must outlive the call.
    static const Scope none;
    auto it = scopes.constFind(QString());
    return it == scopes.constEnd() ? none : *it;
}

namespace query_parser {

namespace {

// Nesting this deep is never a real query; the limit keeps the recursion bounded.
constexpr int kMaxDepth = 32;

[[noreturn]] void fail(const QString &what, const QString &text, const QString &details)
{
    // Both texts go into one arg() call, so a `%1` or `%2` typed by the client is not taken for a
    // placeholder.
    throw QueryError(QStringLiteral("failed to parse %1 parameter (%2)").arg(what, text), details);
}

// A position in one parameter's text, with the small scanning steps the grammar needs.
class Cursor {
public:
    Cursor(const QString &text, QString what)
        : m_text(text)
        , m_what(std::move(what))
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek(qsizetype ahead = 0) const
    {
        // Past the end this gives a null character, so callers can compare without checking the
        // length first.
        return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar();
    }
    bool lookingAt(QLatin1StringView token) const { return QStringView(m_text).mid(m_pos).startsWith(token); }
    bool take(QLatin1StringView token)
    {
        // The position moves only on a full match, so a caller can try one token after another.
        if (!lookingAt(token))
            return false;
        m_pos += token.size();
        return true;
    }
    void expect(QLatin1StringView token)
    {
        if (!take(token))
            error(QStringLiteral("expecting \"%1\"").arg(token));
    }
    void skipSpaces()
    {
        while (!atEnd() && peek().isSpace())
            ++m_pos;
    }

    // `"..."` with `\` escaping the next character.
    QString quoted()
    {
        expect(QLatin1StringView("\""));
        QString out;
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('"'))
                return out;
            // The escaped character is taken literally: `"a\"b"` gives `a"b`, and `\n` gives the
            // letter n, not a line break.
            if (c == QLatin1Char('\\') && !atEnd())
                out += m_text.at(m_pos++);
            else
                out += c;
        }
        error(QStringLiteral("unterminated quoted text"));
    }

    // A bare run of characters up to one of the stop characters or an arrow.
    QString bare(QLatin1StringView stops, bool stopAtArrow)
    {
        const qsizetype start = m_pos;
        while (!atEnd()) {
            const QChar c = peek();
            // toLatin1() gives 0 for characters outside Latin-1, so the ASCII test keeps such a
            // character from being mistaken for a stop.
            if (stops.contains(c.toLatin1()) && c.unicode() < 128)
                break;
            if (stopAtArrow && lookingAt(QLatin1StringView("->")))
                break;
            ++m_pos;
        }
        return m_text.mid(start, m_pos - start);
    }

    QString name(QLatin1StringView stops, bool stopAtArrow)
    {
        skipSpaces();
        // Quotes let a name hold stop characters and outer spaces; a bare name is trimmed. An
        // empty name is refused in both forms, even when written as `""`.
        QString out = peek() == QLatin1Char('"') ? quoted() : bare(stops, stopAtArrow).trimmed();
        if (out.isEmpty())
            error(QStringLiteral("expecting a name"));
        return out;
    }

    [[noreturn]] void error(const QString &expectation) const
    {
        // Positions are reported from 1. For the select text `a,` the cursor stands at index 2, so
        // the message says end of input at position 3.
        const QString where = atEnd() ? QStringLiteral("end of input")
                                      : QStringLiteral("\"%1\"").arg(peek());
        fail(m_what, m_text,
             QStringLiteral("unexpected %1 at position %2, %3").arg(where).arg(m_pos + 1).arg(expectation));
    }

    qsizetype pos() const { return m_pos; }
    const QString &text() const { return m_text; }

private:
    // Only a reference is kept, so the text must outlive the cursor; a temporary string passed to
    // the constructor would dangle.
    const QString &m_text;
    QString m_what;
    qsizetype m_pos = 0;
};

QList<JsonStep> jsonSteps(Cursor &cursor, QLatin1StringView stops)
{
    QList<JsonStep> steps;
    while (cursor.lookingAt(QLatin1StringView("->"))) {
        JsonStep step;
        // `->>` is tried first because `->` is its prefix; the other way round, the second `>`
        // would end up in the key. `->a->>b` yields `a` as JSON and then `b` as text.
        step.asText = cursor.take(QLatin1StringView("->>"));
        if (!step.asText)
            cursor.expect(QLatin1StringView("->"));
        step.key = cursor.name(stops, true);
        steps.append(step);
    }
    return steps;
}

// A type for `::type`: one word, optionally an array. A single bare word cannot change what the
// statement does; anything longer is refused rather than pasted into SQL.
QString castType(Cursor &cursor)
{
    QString type = cursor.bare(QLatin1StringView(",()"), false).trimmed();
    static const auto valid = [](const QString &t) {
        // One array suffix is removed before the check, so `int4[]` passes as `int4`, while
        // `int4[][]` still holds a bracket and fails. A space fails too, which rules out types of
        // several words.
        QString base = t.endsWith(QLatin1String("[]")) ? t.chopped(2) : t;
        if (base.isEmpty() || !(base.at(0).isLetter() || base.at(0) == QLatin1Char('_')))
            return false;
        for (QChar c : base) {
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127)
                return false;
        }
        return true;
    };
    if (!valid(type))
        cursor.error(QStringLiteral("expecting a type name"));
    return type;
}

QList<SelectItem> selectList(Cursor &cursor, int depth);

SelectItem selectItem(Cursor &cursor, int depth)
{
    SelectItem item;
    cursor.skipSpaces();
    if (cursor.take(QLatin1StringView("*"))) {
        item.kind = SelectItem::Kind::Star;
        return item;
    }
    // Whether the name belongs to a resource is not known yet, so the spread mark is only
    // remembered; a plain column that carries it is refused further down.
    item.spread = cursor.take(QLatin1StringView("..."));
    const QLatin1StringView stops(",()!:");
    QString first = cursor.name(stops, true);
    // One colon ends an alias, two start a cast. `n:total::text` gives alias `n`, column `total`
    // and cast `text`, whereas `total::text` has no alias.
    if (cursor.peek() == QLatin1Char(':') && cursor.peek(1) != QLatin1Char(':')) {
        cursor.expect(QLatin1StringView(":"));
        item.alias = first;
        first = cursor.name(stops, true);
    }
    cursor.skipSpaces();
    // A `!` or `(` after the name is what makes the item an embed. `author:users!inner(id)` gives
    // alias `author`, relation `users`, an inner join and one child.
    if (cursor.peek() == QLatin1Char('!') || cursor.peek() == QLatin1Char('(')) {
        item.kind = SelectItem::Kind::Embed;
        item.relation = first;
        while (cursor.take(QLatin1StringView("!"))) {
            const QString hint = cursor.name(stops, false);
            // The join words `inner` and `left` are not stored as hints. `left` needs no flag,
            // since it is what inner = false already means.
            if (hint == QLatin1String("inner"))
                item.inner = true;
            else if (hint != QLatin1String("left"))
                item.hints.append(hint);
        }
        cursor.expect(QLatin1StringView("("));
        // The outermost list has depth 0 and each embed adds one, so an embed found at depth 32 is
        // refused before the recursion goes further.
        if (depth >= kMaxDepth)
            cursor.error(QStringLiteral("nesting is too deep"));
        cursor.skipSpaces();
        // Empty parentheses are allowed and leave the embed without children; selectList() itself
        // demands at least one item.
        if (cursor.peek() != QLatin1Char(')'))
            item.children = selectList(cursor, depth + 1);
        cursor.skipSpaces();
        cursor.expect(QLatin1StringView(")"));
        return item;
    }
    if (item.spread)
        cursor.error(QStringLiteral("expecting \"(\" after a spread resource"));
    item.field.column = first;
    item.field.json = jsonSteps(cursor, QLatin1StringView(",():"));
    if (cursor.take(QLatin1StringView("::")))
        item.cast = castType(cursor);
    cursor.skipSpaces();
    return item;
}

QList<SelectItem> selectList(Cursor &cursor, int depth)
{
    QList<SelectItem> items;
    for (;;) {
        // Since an item must follow every comma, a trailing comma is an error. The list ends at
        // the first other character, which is left for the caller to judge.
        items.append(selectItem(cursor, depth));
        cursor.skipSpaces();
        if (!cursor.take(QLatin1StringView(",")))
            return items;
    }
}

// Splits `(a,"b,c",{x,y},and(...))` into its top-level elements, keeping each element's text.
QStringList topLevelElements(const QString &text, const QString &what)
{
    QString inner = text.trimmed();
    if (!inner.startsWith(QLatin1Char('(')) || !inner.endsWith(QLatin1Char(')')) || inner.size() < 2)
        fail(what, text, QStringLiteral("expecting a list in parentheses"));
    inner = inner.mid(1, inner.size() - 2);
    QStringList elements;
    QString current;
    // Counts open brackets so that nested commas do not split. It also catches text like
    // `(a),(b)`: without the outer pair, `a),(b` drops the count to -1 at once.
    int depth = 0;
    bool inQuote = false;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (inQuote) {
            // Quotes and backslashes are copied unchanged because the element is parsed again
            // later. `(a.eq."x,y",or(b.gt.1,c.lt.2))` therefore splits into `a.eq."x,y"` and
            // `or(b.gt.1,c.lt.2)`.
            current += c;
            if (c == QLatin1Char('\\') && i + 1 < inner.size())
                current += inner.at(++i);
            else if (c == QLatin1Char('"'))
                inQuote = false;
            continue;
        }
        if (c == QLatin1Char('"'))
            inQuote = true;
        else if (c == QLatin1Char('(') || c == QLatin1Char('{'))
            ++depth;
        else if ((c == QLatin1Char(')') || c == QLatin1Char('}')) && --depth < 0)
            fail(what, text, QStringLiteral("unbalanced parentheses"));
        else if (c == QLatin1Char(',') && depth == 0) {
            elements.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (inQuote || depth != 0)
        fail(what, text, QStringLiteral("unbalanced quotes or parentheses"));
    // `()` gives no elements, but after a comma the last one counts even when empty, so `(a,)`
    // gives two.
    if (!current.isEmpty() || !elements.isEmpty())
        elements.append(current);
    return elements;
}

// Elements of `(a,"b,c")` or `{a,"b"}`: each quoted (with `\` escapes) or a bare run up to `,`.
QStringList listValues(const QString &text, QChar open, QChar close, const QString &what)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 2 || trimmed.front() != open || trimmed.back() != close)
        fail(what, text, QStringLiteral("expecting a list in \"%1%2\"").arg(open, close));
    const QString inner = trimmed.mid(1, trimmed.size() - 2);
    QStringList values;
    // Empty brackets mean an empty list, not a list with one empty text.
    if (inner.trimmed().isEmpty())
        return values;
    Cursor cursor(inner, what);
    for (;;) {
        cursor.skipSpaces();
        if (cursor.peek() == QLatin1Char('"')) {
            values.append(cursor.quoted());
            cursor.skipSpaces();
        } else {
            // Leading spaces have been skipped, but trailing ones stay in a bare value: `(1, 2
            // ,"a,b")` gives `1`, `2 ` with its space, and `a,b`.
            values.append(cursor.bare(QLatin1StringView(","), false));
        }
        if (cursor.atEnd())
            return values;
        cursor.expect(QLatin1StringView(","));
    }
}

struct OpName {
    const char *name;
    FilterOp op;
};

// The operator spellings a request may use, matched whole and in lower case. A new FilterOp cannot
// be requested until it has an entry here.
constexpr OpName kOps[] = {
    {"eq", FilterOp::Eq}, {"neq", FilterOp::Neq}, {"gt", FilterOp::Gt}, {"gte", FilterOp::Gte},
    {"lt", FilterOp::Lt}, {"lte", FilterOp::Lte}, {"like", FilterOp::Like}, {"ilike", FilterOp::Ilike},
    {"match", FilterOp::Match}, {"imatch", FilterOp::Imatch}, {"is", FilterOp::Is},
    {"isdistinct", FilterOp::IsDistinct}, {"in", FilterOp::In}, {"cs", FilterOp::Cs}, {"cd", FilterOp::Cd},
    {"ov", FilterOp::Ov}, {"sl", FilterOp::Sl}, {"sr", FilterOp::Sr}, {"nxr", FilterOp::Nxr},
    {"nxl", FilterOp::Nxl}, {"adj", FilterOp::Adj}, {"fts", FilterOp::Fts}, {"plfts", FilterOp::Plfts},
    {"phfts", FilterOp::Phfts}, {"wfts", FilterOp::Wfts},
};

bool isFullText(FilterOp op)
{
    return op == FilterOp::Fts || op == FilterOp::Plfts || op == FilterOp::Phfts || op == FilterOp::Wfts;
}

// Operators that accept `(any)` or `(all)` with a `{...}` list. filterFrom() refuses the modifier
// for the rest, so `neq(any)` is an error.
bool takesQuantifier(FilterOp op)
{
    switch (op) {
    case FilterOp::Eq: case FilterOp::Like: case FilterOp::Ilike: case FilterOp::Gt: case FilterOp::Gte:
    case FilterOp::Lt: case FilterOp::Lte: case FilterOp::Match: case FilterOp::Imatch:
        return true;
    default:
        return false;
    }
}

// `[not.]op[(modifier)].value`; inLogic unquotes a `"..."` value as the logic grammar does.
Filter filterFrom(const FieldRef &field, const QString &text, bool inLogic)
{
    const QString what = QStringLiteral("filter");
    Filter filter;
    filter.field = field;
    QString rest = text;
    // One `not.` is removed; a second one would be read as the operator and refused as unknown.
    if (rest.startsWith(QLatin1String("not."))) {
        filter.negate = true;
        rest = rest.mid(4);
    }
    // Only the first dot separates, so `eq.1.5` keeps `1.5` as its value.
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        fail(what, text, QStringLiteral("expecting an operator and a value, as in eq.value"));
    QString opText = rest.left(dot);
    QString modifier;
    const qsizetype paren = opText.indexOf(QLatin1Char('('));
    if (paren >= 0) {
        if (!opText.endsWith(QLatin1Char(')')))
            fail(what, text, QStringLiteral("expecting \")\" after the operator modifier"));
        // For `fts(english)` the bracket is at 3 and the length is 12, so 7 characters from index
        // 4 give `english`. Empty brackets, as in `eq()`, count as no modifier.
        modifier = opText.mid(paren + 1, opText.size() - paren - 2);
        opText = opText.left(paren);
    }
    bool known = false;
    for (const OpName &entry : kOps) {
        if (opText == QLatin1String(entry.name)) {
            filter.op = entry.op;
            known = true;
            break;
        }
    }
    if (!known)
        fail(what, text, QStringLiteral("unknown operator \"%1\"").arg(opText));
    QString value = rest.mid(dot + 1);
    // Inside a group, quotes protect commas and brackets in a value. They go before the modifier
    // is applied, so `eq(any)."{1,2}"` still reads as a list. `in` is left out because
    // listValues() handles the quotes of its elements.
    if (inLogic && value.startsWith(QLatin1Char('"')) && filter.op != FilterOp::In) {
        Cursor cursor(value, what);
        value = cursor.quoted();
        if (!cursor.atEnd())
            cursor.error(QStringLiteral("expecting the end of the value"));
    }

    if (!modifier.isEmpty()) {
        if (isFullText(filter.op)) {
            filter.language = modifier;
        } else if (takesQuantifier(filter.op) && (modifier == QLatin1String("any") || modifier == QLatin1String("all"))) {
            // With a quantifier the operands are in values, and value stays empty.
            filter.quantifier = modifier == QLatin1String("any") ? Quantifier::Any : Quantifier::All;
            filter.values = listValues(value, QLatin1Char('{'), QLatin1Char('}'), what);
            return filter;
        } else {
            fail(what, text, QStringLiteral("operator \"%1\" takes no modifier \"%2\"").arg(opText, modifier));
        }
    }
    switch (filter.op) {
    case FilterOp::In:
        filter.values = listValues(value, QLatin1Char('('), QLatin1Char(')'), what);
        break;
    case FilterOp::Is: {
        // Stored in lower case, so `is.NULL` and `is.null` give the same filter.
        const QString lowered = value.toLower();
        static const QStringList allowed{QStringLiteral("null"), QStringLiteral("not_null"), QStringLiteral("true"),
                                         QStringLiteral("false"), QStringLiteral("unknown")};
        if (!allowed.contains(lowered))
            fail(what, text, QStringLiteral("\"is\" takes null, not_null, true, false or unknown"));
        filter.value = lowered;
        break;
    }
    default:
        filter.value = value;
    }
    return filter;
}

Condition logicGroup(const QString &value, bool isOr, bool negate, int depth);

Condition logicElement(const QString &element, int depth)
{
    const QString what = QStringLiteral("logic tree");
    QString text = element.trimmed();
    bool negate = false;
    // A leading `not.` counts only before a group. A single condition is negated after its column,
    // as in `a.not.eq.1`, which filterFrom() handles.
    if (text.startsWith(QLatin1String("not.")) &&
        (text.mid(4).startsWith(QLatin1String("or(")) || text.mid(4).startsWith(QLatin1String("and(")))) {
        negate = true;
        text = text.mid(4);
    }
    // The bracket is part of the test so that a column such as `order` is not taken for a group.
    // mid(2) keeps it, because topLevelElements() expects it.
    if (text.startsWith(QLatin1String("or(")))
        return logicGroup(text.mid(2), true, negate, depth + 1);
    if (text.startsWith(QLatin1String("and(")))
        return logicGroup(text.mid(3), false, negate, depth + 1);

    // The column ends at the first dot (JSON keys with dots are not supported in groups).
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        fail(what, element, QStringLiteral("expecting column.operator.value"));
    Condition condition;
    condition.filter = filterFrom(parseField(text.left(dot)), text.mid(dot + 1), true);
    return condition;
}

Condition logicGroup(const QString &value, bool isOr, bool negate, int depth)
{
    // Checked before the text is split. The outer group has depth 0 and each nested one adds 1, so
    // depth 32 still passes and 33 fails.
    if (depth > kMaxDepth)
        fail(QStringLiteral("logic tree"), value, QStringLiteral("nesting is too deep"));
    Condition group;
    group.kind = isOr ? Condition::Kind::Or : Condition::Kind::And;
    group.negate = negate;
    const QStringList elements = topLevelElements(value, QStringLiteral("logic tree"));
    if (elements.isEmpty())
        fail(QStringLiteral("logic tree"), value, QStringLiteral("expecting at least one condition"));
    for (const QString &element : elements)
        group.children.append(logicElement(element, depth));
    return group;
}

qint64 nonNegative(const QString &text, const QString &what)
{
    bool ok = false;
    // A number too large for 64 bits clears ok, so it is refused rather than cut down.
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (!ok || number < 0)
        fail(what, text, QStringLiteral("expecting a non-negative integer"));
    return number;
}

// Splits `a.b.col->>k` into the embed path `a.b` and the field text.
QPair<QString, QString> splitPath(const QString &key)
{
    // Dots are searched only before the first arrow, so a dot in a JSON key does not split:
    // `a.b.col->>k.x` gives path `a.b` and field `col->>k.x`.
    const qsizetype arrow = key.indexOf(QLatin1String("->"));
    const QString head = arrow < 0 ? key : key.left(arrow);
    const qsizetype dot = head.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {QString(), key};
    return {key.left(dot), key.mid(dot + 1)};
}

} // namespace

FieldRef parseField(const QString &text)
{
    Cursor cursor(text, QStringLiteral("column"));
    FieldRef field;
    field.column = cursor.name(QLatin1StringView(",()"), true);
    field.json = jsonSteps(cursor, QLatin1StringView(",()"));
    // The whole text must be one field; leftovers such as the `,b` of `a,b` are an error.
    if (!cursor.atEnd())
        cursor.error(QStringLiteral("expecting the end of the column"));
    return field;
}

QList<SelectItem> parseSelect(const QString &text)
{
    Cursor cursor(text, QStringLiteral("select"));
    cursor.skipSpaces();
    // Blank text gives an empty list, which parse() replaces with `*`.
    if (cursor.atEnd())
        return {};
    QList<SelectItem> items = selectList(cursor, 0);
    if (!cursor.atEnd())
        cursor.error(QStringLiteral("expecting \",\" or the end of the list"));
    return items;
}

Filter parseFilter(const FieldRef &field, const QString &value)
{
    // Outside a group, quotes are not removed: `eq."a"` compares with the text including its
    // quotes.
    return filterFrom(field, value, false);
}

Condition parseLogic(const QString &value, bool isOr, bool negate)
{
    return logicGroup(value, isOr, negate, 0);
}

QList<OrderTerm> parseOrder(const QString &text)
{
    QList<OrderTerm> terms;
    for (const QString &part : text.split(QLatin1Char(','))) {
        QStringList segments = part.trimmed().split(QLatin1Char('.'));
        OrderTerm term;
        // Suffixes are taken from the end, the nulls word before the direction, so
        // `a.desc.nullslast` leaves `a`. The size test always leaves one segment, so a column
        // named `desc` can still be sorted by.
        if (segments.size() > 1 && (segments.last() == QLatin1String("nullsfirst") || segments.last() == QLatin1String("nullslast"))) {
            term.nulls = segments.takeLast() == QLatin1String("nullsfirst") ? OrderTerm::Nulls::First : OrderTerm::Nulls::Last;
        }
        if (segments.size() > 1 && (segments.last() == QLatin1String("asc") || segments.last() == QLatin1String("desc")))
            term.descending = segments.takeLast() == QLatin1String("desc");
        term.field = parseField(segments.join(QLatin1Char('.')));
        terms.append(term);
    }
    return terms;
}

QStringList parseNameList(const QString &text, const QString &parameter)
{
    QStringList names;
    Cursor cursor(text, parameter);
    for (;;) {
        // Each round needs a name, so an empty list and a trailing comma are both errors. Quotes
        // allow commas: `"a,b",c` gives two names.
        names.append(cursor.name(QLatin1StringView(","), false));
        cursor.skipSpaces();
        if (cursor.atEnd())
            return names;
        cursor.expect(QLatin1StringView(","));
    }
}

ParsedQuery parse(const QList<QPair<QString, QString>> &items, const std::function<bool(const QString &)> &isArgument)
{
    ParsedQuery query;
    // Checked for all pairs before anything is parsed, since PostgreSQL text cannot hold a NUL
    // character.
    if (holdsNul(items))
        throw QueryError(QStringLiteral("failed to parse query string"), QStringLiteral("A value holds a NUL character"));
    for (const auto &[key, value] : items) {
        if (key == QLatin1String("select")) {
            query.hasSelect = true;
            query.select = parseSelect(value);
            continue;
        }
        if (key == QLatin1String("columns")) {
            query.columns = parseNameList(value, key);
            continue;
        }
        if (key == QLatin1String("on_conflict")) {
            query.onConflict = parseNameList(value, key);
            continue;
        }
        if (key.isEmpty() || key == QLatin1String("apikey"))
            continue;
        // Asked before paging, order and filters are recognised, so a function argument named
        // `limit` stays an argument. `select`, `columns` and `on_conflict` have been handled by
        // then and never get here. Without a predicate nothing is an argument.
        if (isArgument && isArgument(key)) {
            query.arguments.append({key, value});
            continue;
        }

        const auto [path, last] = splitPath(key);
        QString scopePath = path;
        QString name = last;
        bool negated = false;
        // `not.or` and `rel.not.and` negate a logic group.
        if ((name == QLatin1String("or") || name == QLatin1String("and")) &&
            (scopePath == QLatin1String("not") || scopePath.endsWith(QLatin1String(".not")))) {
            negated = true;
            // Removes the `not` and, below an embed, its dot: `not.or` leaves the top level, and
            // `rel.not.and` leaves `rel`.
            scopePath.chop(scopePath == QLatin1String("not") ? 3 : 4);
        }
        // Creates the scope on first use. Repeated filters and groups add up within it, whereas a
        // repeated order, limit or offset replaces the earlier one.
        Scope &scope = query.scopes[scopePath];
        if (name == QLatin1String("order")) {
            scope.order = parseOrder(value);
        } else if (name == QLatin1String("limit")) {
            scope.limit = nonNegative(value, name);
        } else if (name == QLatin1String("offset")) {
            scope.offset = nonNegative(value, name);
        } else if (name == QLatin1String("or") || name == QLatin1String("and")) {
            scope.conditions.append(parseLogic(value, name == QLatin1String("or"), negated));
        } else {
            Condition condition;
            condition.filter = parseFilter(parseField(name), value);
            scope.conditions.append(condition);
        }
    }
    // An empty `select=` also ends up as `*`, though hasSelect stays true and still tells that the
    // key was given.
    if (!query.hasSelect || query.select.isEmpty()) {
        SelectItem star;
        star.kind = SelectItem::Kind::Star;
        query.select = {star};
    }
    return query;
}

} // namespace query_parser
} // namespace kestrel::backend::rest
