/*
 * Checks the REST query parser on its own, by handing it text and comparing what comes back. The
 * describe overloads flatten a parsed tree into one line, so a whole select list or nested
 * condition is compared with a single expected string from a case table. The scope, argument and
 * error tests read the parsed query directly or expect a QueryError. Expected filter strings hold
 * operators as enum numbers (eq is op0, in is op12), so renumbering FilterOp breaks them even if
 * parsing still works.
 */
#include "backend/server/rest/query_parser.h"

#include <gtest/gtest.h>

using namespace kestrel::backend::rest;

namespace {

using Items = QList<QPair<QString, QString>>;

// Declared ahead because the single-item overload calls this one for an embed's children, and this
// one calls it back for each item.
QString describe(const QList<SelectItem> &items);

// Renders one select item in a form close to the query syntax. Brackets mark where a name starts
// and ends, so the quoted key in data->>"a,b" prints as ->>[a,b] and can't be mistaken for two
// columns.
QString describe(const SelectItem &item)
{
    QString out = item.spread ? QStringLiteral("...") : QString();
    if (!item.alias.isEmpty())
        out += item.alias + QLatin1Char(':');
    switch (item.kind) {
    case SelectItem::Kind::Star:
        return out + QLatin1Char('*');
    case SelectItem::Kind::Field:
        out += QLatin1Char('[') + item.field.column + QLatin1Char(']');
        for (const JsonStep &step : item.field.json)
            out += (step.asText ? QStringLiteral("->>") : QStringLiteral("->")) + QLatin1Char('[') + step.key + QLatin1Char(']');
        if (!item.cast.isEmpty())
            out += QStringLiteral("::") + item.cast;
        return out;
    case SelectItem::Kind::Embed:
        out += QLatin1Char('[') + item.relation + QLatin1Char(']');
        for (const QString &hint : item.hints)
            out += QLatin1Char('!') + hint;
        // Inner is a flag apart from the hints, so it is printed after them: users!owner_id!inner
        // gives the hint owner_id and then !inner.
        if (item.inner)
            out += QStringLiteral("!inner");
        return out + QLatin1Char('(') + describe(item.children) + QLatin1Char(')');
    }
    return out;
}

QString describe(const QList<SelectItem> &items)
{
    QStringList parts;
    for (const SelectItem &item : items)
        parts.append(describe(item));
    return parts.join(QLatin1Char(','));
}

// Renders a condition tree depth first. Children of a group are split by semicolons, since commas
// may occur inside values. A group that is not Or prints as and.
QString describe(const Condition &condition)
{
    if (condition.kind != Condition::Kind::Leaf) {
        QStringList parts;
        for (const Condition &child : condition.children)
            parts.append(describe(child));
        return QString(condition.negate ? QStringLiteral("not ") : QString()) +
               (condition.kind == Condition::Kind::Or ? QStringLiteral("or") : QStringLiteral("and")) + QLatin1Char('(') +
               parts.join(QLatin1Char(';')) + QLatin1Char(')');
    }
    const Filter &f = condition.filter;
    QString out = (f.negate ? QStringLiteral("not ") : QString()) + f.field.column;
    for (const JsonStep &step : f.field.json)
        out += (step.asText ? QStringLiteral("->>") : QStringLiteral("->")) + step.key;
    out += QStringLiteral(" op%1").arg(static_cast<int>(f.op));
    if (f.quantifier != Quantifier::None)
        out += f.quantifier == Quantifier::Any ? QStringLiteral("(any)") : QStringLiteral("(all)");
    if (!f.language.isEmpty())
        out += QLatin1Char('(') + f.language + QLatin1Char(')');
    // A list is held in values, a single operand in value. A quantifier gives other operators a
    // list too, so like(any).{a*,"b,c"} prints [a*|b,c].
    if (f.op == FilterOp::In || f.quantifier != Quantifier::None)
        return out + QStringLiteral(" [") + f.values.join(QLatin1Char('|')) + QLatin1Char(']');
    return out + QStringLiteral(" <") + f.value + QLatin1Char('>');
}

struct SelectCase {
    const char *text;
    const char *parsed;
};

TEST(QueryParserSelect, ReadsColumnsRenamesCastsJsonPathsAndEmbeds)
{
    const SelectCase cases[] = {
        {"*", "*"},
        {"id,name", "[id],[name]"},
        {"n:name", "n:[name]"},
        {"total::text", "[total]::text"},
        {"data->a->>b", "[data]->[a]->>[b]"},
        {"k:data->>\"a,b\"", "k:[data]->>[a,b]"},
        {"\"my col\"", "[my col]"},
        {"*,quote_items(*)", "*,[quote_items](*)"},
        {"title,owner:users!owner_id!inner(name,pets(*))", "[title],owner:[users]!owner_id!inner([name],[pets](*))"},
        {"id,rel()", "[id],[rel]()"},
        {" id , name ", "[id],[name]"},
        {"...rel(a)", "...[rel]([a])"},
    };
    for (const SelectCase &c : cases)
        EXPECT_EQ(describe(query_parser::parseSelect(QString::fromUtf8(c.text))), QString::fromUtf8(c.parsed)) << c.text;
}

struct FilterCase {
    const char *key;
    const char *value;
    const char *parsed;
};

TEST(QueryParserFilters, ReadsEveryOperatorAndItsValueForm)
{
    // Only the leading dots separate operator from operand: ilike.*a.b* keeps a.b whole. Inside
    // in.(...) a quote opens a quoted item only at the item's start, so q"r stays as written,
    // while "a\"b" loses its outer quotes and its backslash. The operand of is comes back in lower
    // case.
    const FilterCase cases[] = {
        {"title", "eq.a b&c", "title op0 <a b&c>"},
        {"title", "eq.", "title op0 <>"},
        {"title", "eq.\"quoted\"", "title op0 <\"quoted\">"}, // top-level values are taken verbatim
        {"n", "gte.5", "n op3 <5>"},
        {"n", "not.lt.5", "not n op4 <5>"},
        {"name", "ilike.*a.b*", "name op7 <*a.b*>"},
        {"id", "in.(1,2,3)", "id op12 [1|2|3]"},
        {"s", "in.(\"x,y\",\"p(q)\",q\"r,s t)", "s op12 [x,y|p(q)|q\"r|s t]"},
        {"s", "in.(\"a\\\"b\")", "s op12 [a\"b]"},
        {"s", "in.()", "s op12 []"},
        {"s", "not.in.(1)", "not s op12 [1]"},
        {"done", "is.NULL", "done op10 <null>"},
        {"done", "is.not_null", "done op10 <not_null>"},
        {"tags", "cs.{a,b c}", "tags op13 <{a,b c}>"},
        {"name", "like(any).{a*,\"b,c\"}", "name op6(any) [a*|b,c]"},
        {"n", "gt(all).{1,2}", "n op2(all) [1|2]"},
        {"doc", "fts(english).cat & dog", "doc op21(english) <cat & dog>"},
        {"doc", "wfts.cat", "doc op24 <cat>"},
        {"data->>k", "eq.1", "data->>k op0 <1>"},
        {"x", "isdistinct.3", "x op11 <3>"},
    };
    for (const FilterCase &c : cases) {
        const ParsedQuery query = query_parser::parse({{QString::fromUtf8(c.key), QString::fromUtf8(c.value)}});
        // An ASSERT, because first() on an empty list is invalid and could end the whole test
        // program instead of failing this test.
        ASSERT_EQ(query.top().conditions.size(), 1) << c.key << '=' << c.value;
        EXPECT_EQ(describe(query.top().conditions.first()), QString::fromUtf8(c.parsed)) << c.key << '=' << c.value;
    }
}

TEST(QueryParserLogic, ReadsNestedGroupsWithQuotedValuesAndLists)
{
    // Inside a group a comma or closing parenthesis ends a value unless quotes, braces or a nested
    // list hold it: tags.cs.{a,b} stays one operand and "x)y" keeps its parenthesis. Negation may
    // sit on the key, on an inner group or on a single filter.
    const FilterCase cases[] = {
        {"or", "(done.eq.true,title.is.null)", "or(done op0 <true>;title op10 <null>)"},
        {"or", "(name.ilike.\"*a,b*\",name.eq.\"x)y\")", "or(name op7 <*a,b*>;name op0 <x)y>)"},
        {"and", "(a.gt.1,or(b.in.(1,\"2,3\"),c.not.eq.4))", "and(a op2 <1>;or(b op12 [1|2,3];not c op0 <4>))"},
        {"not.or", "(a.eq.1,a.eq.2)", "not or(a op0 <1>;a op0 <2>)"},
        {"or", "(tags.cs.{a,b},not.and(x.eq.1,y.eq.2))", "or(tags op13 <{a,b}>;not and(x op0 <1>;y op0 <2>))"},
        {"or", "( a.eq.1 , b.eq.2 )", "or(a op0 <1>;b op0 <2>)"},
    };
    for (const FilterCase &c : cases) {
        const ParsedQuery query = query_parser::parse({{QString::fromUtf8(c.key), QString::fromUtf8(c.value)}});
        ASSERT_EQ(query.top().conditions.size(), 1) << c.value;
        EXPECT_EQ(describe(query.top().conditions.first()), QString::fromUtf8(c.parsed)) << c.value;
    }
}

TEST(QueryParser, SortsReservedKeysIntoScopesByEmbedPath)
{
    // A dotted prefix picks the scope: limit goes to the top level, items.limit to the scope
    // stored under "items".
    const ParsedQuery query = query_parser::parse({{"select", "*,items(*)"},
                                                   {"order", "created_at.desc.nullslast,name"},
                                                   {"limit", "10"},
                                                   {"offset", "20"},
                                                   {"items.order", "pos.asc.nullsfirst"},
                                                   {"items.limit", "2"},
                                                   {"items.qty", "gt.1"},
                                                   {"items.or", "(a.eq.1,b.eq.2)"},
                                                   {"on_conflict", "company_id,kind"},
                                                   {"columns", "\"a\",\"b c\""},
                                                   {"apikey", "ignored"}});
    const Scope &top = query.top();
    ASSERT_EQ(top.order.size(), 2);
    EXPECT_TRUE(top.order[0].descending);
    EXPECT_EQ(top.order[0].nulls, OrderTerm::Nulls::Last);
    EXPECT_EQ(top.order[1].field.column, "name");
    EXPECT_FALSE(top.order[1].descending);
    EXPECT_EQ(top.limit, 10);
    EXPECT_EQ(top.offset, 20);
    // Neither the items.* filters nor apikey may end up as a column filter of the top scope.
    EXPECT_TRUE(top.conditions.isEmpty());
    const Scope &items = query.scopes.value("items");
    EXPECT_EQ(items.limit, 2);
    // items.qty and items.or add one condition each; the two branches of the or stay inside its
    // group.
    EXPECT_EQ(items.conditions.size(), 2);
    EXPECT_EQ(items.order.first().nulls, OrderTerm::Nulls::First);
    EXPECT_EQ(query.onConflict, (QStringList{"company_id", "kind"}));
    EXPECT_EQ(query.columns, (QStringList{"a", "b c"}));
}

TEST(QueryParser, SetsFunctionArgumentsApartFromFilters)
{
    // The predicate decides by key which pairs are function arguments. Key a keeps its raw text 1,
    // with no operator expected, while b is parsed as a filter.
    const ParsedQuery query = query_parser::parse({{"a", "1"}, {"b", "eq.2"}, {"select", "x"}},
                                                  [](const QString &key) { return key == QLatin1String("a"); });
    EXPECT_EQ(query.arguments, (Items{{"a", "1"}}));
    EXPECT_EQ(query.top().conditions.size(), 1);
}

TEST(QueryParser, RefusesMalformedInputWithAParseError)
{
    // Each entry holds a single malformed pair, so one refusal can't hide another. They cover text
    // that ends early, unknown operators and quantifiers, casts with a semicolon or a space, lists
    // without parentheses, and negative or fractional paging numbers.
    const Items cases[] = {
        {{"select", "id,"}},
        {{"select", "rel(id"}},
        {{"select", "a::text;drop"}},
        {{"select", "a::double precision"}},
        {{"select", "\"unterminated"}},
        {{"select", "a:"}},
        {{"id", "eq"}},
        {{"id", "nope.1"}},
        {{"id", ""}},
        {{"id", "is.maybe"}},
        {{"id", "in.1,2"}},
        {{"id", "in.(1"}},
        {{"id", "eq(some).{1}"}},
        {{"id", "in(any).(1)"}},
        {{"or", "a.eq.1"}},
        {{"or", "()"}},
        {{"or", "(a.eq.1"}},
        {{"or", "(a)"}},
        {{"or", "(a.eq.\"x)"}},
        {{"limit", "-1"}},
        {{"limit", "ten"}},
        {{"offset", "1.5"}},
        {{"order", "a(b).asc"}},
        {{"columns", "a,,b"}},
    };
    for (const Items &items : cases) {
        EXPECT_THROW(query_parser::parse(items), QueryError) << items.first().first.toStdString() << '='
                                                             << items.first().second.toStdString();
    }
}

TEST(QueryParser, BoundsNestingDepth)
{
    // Wraps a column in 200 embeds, r(r(...)). Every level is well formed, so it is the depth that
    // must be refused.
    QString select = QStringLiteral("a");
    for (int i = 0; i < 200; ++i)
        select = QStringLiteral("r(%1)").arg(select);
    EXPECT_THROW(query_parser::parseSelect(select), QueryError);
    QString logic = QStringLiteral("a.eq.1");
    for (int i = 0; i < 200; ++i)
        logic = QStringLiteral("or(%1)").arg(logic);
    // parseLogic is given the group with its outer parentheses, so they are added around the
    // nested text here.
    EXPECT_THROW(query_parser::parseLogic(QLatin1Char('(') + logic + QLatin1Char(')'), true, false), QueryError);
}

} // namespace
