/*
 * Turns filter calls into query parameters whose key is a column and whose value is an operator, a
 * dot and the operand text. The filters go through add(), which appends to the request kept in the
 * base class and returns the builder, so calls chain and nothing is sent here. The helpers above
 * the class methods choose how a JSON value is spelled, by its type and by the operator's needs.
 * Patterns and logic expressions are already text and skip that step.
 */
#include "platform/supabase/postgrest_filter_builder.h"

namespace kestrel::supabase {

namespace {

using encoding::valueText;

// operand("gte", 5) gives "gte.5". The operator is not checked, so a prefix such as "not.eq"
// passes through as well.
QString operand(const QString &op, const QJsonValue &value)
{
    return op + QLatin1Char('.') + valueText(value);
}

// The JSON type decides the spelling. Anything that is neither array nor object falls back to
// operand(), which lets a ready-made range or array text through.
QString collectionOperand(const QString &op, const QJsonValue &value)
{
    if (value.isArray())
        return op + QLatin1Char('.') + encoding::arrayLiteral(value.toArray());
    if (value.isObject())
        return op + QLatin1Char('.') + QString::fromUtf8(encoding::jsonText(value));
    return operand(op, value);
}

// With "items" and "or" the key becomes "items.or"; an empty table leaves plain "or", which
// applies to the top-level rows.
QString logicKey(const QString &referencedTable, const QString &name)
{
    return referencedTable.isEmpty() ? name : referencedTable + QLatin1Char('.') + name;
}

} // namespace

PostgrestFilterBuilder &PostgrestFilterBuilder::add(const QString &key, const QString &value)
{
    // Appending matters here: gte("price", 5) followed by lt("price", 10) needs two "price"
    // parameters, and setting the key would drop the first bound.
    mutableRequest().params.append(key, value);
    return *this;
}

PostgrestFilterBuilder &PostgrestFilterBuilder::eq(const QString &column, const QJsonValue &value)
{
    return add(column, operand(QStringLiteral("eq"), value));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::neq(const QString &column, const QJsonValue &value)
{
    return add(column, operand(QStringLiteral("neq"), value));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::gt(const QString &column, const QJsonValue &value)
{
    return add(column, operand(QStringLiteral("gt"), value));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::gte(const QString &column, const QJsonValue &value)
{
    return add(column, operand(QStringLiteral("gte"), value));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::lt(const QString &column, const QJsonValue &value)
{
    return add(column, operand(QStringLiteral("lt"), value));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::lte(const QString &column, const QJsonValue &value)
{
    return add(column, operand(QStringLiteral("lte"), value));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::like(const QString &column, const QString &pattern)
{
    return add(column, QStringLiteral("like.") + pattern);
}

PostgrestFilterBuilder &PostgrestFilterBuilder::ilike(const QString &column, const QString &pattern)
{
    return add(column, QStringLiteral("ilike.") + pattern);
}

PostgrestFilterBuilder &PostgrestFilterBuilder::is(const QString &column, const QJsonValue &value)
{
    // SQL equality with NULL is never true, so a test for null belongs here and not in eq().
    return add(column, operand(QStringLiteral("is"), value));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::in_(const QString &column, const QJsonArray &values)
{
    return add(column, QStringLiteral("in.") + encoding::inList(values));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::notIn(const QString &column, const QJsonArray &values)
{
    // not_() cannot stand in for this, because it spells its value with valueText() and not with
    // inList().
    return add(column, QStringLiteral("not.in.") + encoding::inList(values));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::contains(const QString &column, const QJsonValue &value)
{
    return add(column, collectionOperand(QStringLiteral("cs"), value));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::containedBy(const QString &column, const QJsonValue &value)
{
    return add(column, collectionOperand(QStringLiteral("cd"), value));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::overlaps(const QString &column, const QJsonValue &value)
{
    // Arrays become "{a,b}"; a range text such as "[1,5)" is sent as written.
    if (value.isArray())
        return add(column, QStringLiteral("ov.") + encoding::arrayLiteral(value.toArray()));
    // An object also ends up here: unlike contains() and containedBy(), this method has no JSON
    // branch for it.
    return add(column, operand(QStringLiteral("ov"), value));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::match(const JsonFields &columns)
{
    for (const auto &[column, value] : columns) {
        // An undefined value adds no filter, while a JSON null is still sent as an eq. If every
        // value is undefined, the call is not narrowed at all.
        if (!value.isUndefined())
            eq(column, value);
    }
    return *this;
}

PostgrestFilterBuilder &PostgrestFilterBuilder::not_(const QString &column, const QString &op, const QJsonValue &value)
{
    // not_("status", "eq", "done") gives status=not.eq.done.
    return add(column, QStringLiteral("not.") + operand(op, value));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::or_(const QString &filters, const QString &referencedTable)
{
    // The parentheses are added here, so callers pass the bare list: "a.eq.1,b.eq.2" becomes
    // or=(a.eq.1,b.eq.2).
    return add(logicKey(referencedTable, QStringLiteral("or")), QLatin1Char('(') + filters + QLatin1Char(')'));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::and_(const QString &filters, const QString &referencedTable)
{
    return add(logicKey(referencedTable, QStringLiteral("and")), QLatin1Char('(') + filters + QLatin1Char(')'));
}

PostgrestFilterBuilder &PostgrestFilterBuilder::filter(const QString &column, const QString &op, const QJsonValue &value)
{
    // An array value gets no list or array literal here, whatever the operator; pass such operands
    // as finished text.
    return add(column, operand(op, value));
}

} // namespace kestrel::supabase
