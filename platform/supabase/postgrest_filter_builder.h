#pragma once

#include "platform/supabase/postgrest_transform_builder.h"
#include "platform/supabase/query_encoding.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

namespace kestrel::supabase {

// Row filters of a data API call, each added to the query as the official client adds it. Values
// are written as JavaScript writes them (numbers "4.5", null "null", booleans "true"); `or_`,
// `and_`, `not_` and `filter` pass their text through verbatim, so quoting reserved characters in
// those is the caller's job.
class PostgrestFilterBuilder : public PostgrestTransformBuilder<PostgrestFilterBuilder> {
public:
    using PostgrestTransformBuilder::PostgrestTransformBuilder;

    PostgrestFilterBuilder &eq(const QString &column, const QJsonValue &value);
    PostgrestFilterBuilder &neq(const QString &column, const QJsonValue &value);
    PostgrestFilterBuilder &gt(const QString &column, const QJsonValue &value);
    PostgrestFilterBuilder &gte(const QString &column, const QJsonValue &value);
    PostgrestFilterBuilder &lt(const QString &column, const QJsonValue &value);
    PostgrestFilterBuilder &lte(const QString &column, const QJsonValue &value);
    // `*` in the pattern stands for `%`, as the server reads it.
    PostgrestFilterBuilder &like(const QString &column, const QString &pattern);
    PostgrestFilterBuilder &ilike(const QString &column, const QString &pattern);
    // null, true or false.
    PostgrestFilterBuilder &is(const QString &column, const QJsonValue &value);
    PostgrestFilterBuilder &in_(const QString &column, const QJsonArray &values);
    PostgrestFilterBuilder &notIn(const QString &column, const QJsonArray &values);
    // Arrays become "{a,b}", objects JSON, texts are sent as written.
    PostgrestFilterBuilder &contains(const QString &column, const QJsonValue &value);
    PostgrestFilterBuilder &containedBy(const QString &column, const QJsonValue &value);
    PostgrestFilterBuilder &overlaps(const QString &column, const QJsonValue &value);
    // Every pair as eq, in the order given.
    PostgrestFilterBuilder &match(const JsonFields &columns);
    // column=not.<op>.<value>
    PostgrestFilterBuilder &not_(const QString &column, const QString &op, const QJsonValue &value);
    // or=(<filters>), or <referencedTable>.or=(...) to filter embedded rows.
    PostgrestFilterBuilder &or_(const QString &filters, const QString &referencedTable = {});
    PostgrestFilterBuilder &and_(const QString &filters, const QString &referencedTable = {});
    // column=<op>.<value>; op may carry "not." in front.
    PostgrestFilterBuilder &filter(const QString &column, const QString &op, const QJsonValue &value);

private:
    PostgrestFilterBuilder &add(const QString &key, const QString &value);
};

} // namespace kestrel::supabase
