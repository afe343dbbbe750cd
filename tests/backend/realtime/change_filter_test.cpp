/*
 * Checks how realtime change filters become SQL conditions and which subscription entries are
 * accepted. Filter text is parsed, then rendered with its values collected as bound parameters, so
 * the tests compare SQL and values separately. Refused input must yield no result, and for filters
 * also an error text.
 */
#include "backend/server/realtime/change_filter.h"
#include "backend/server/realtime/postgres_binding.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kestrel::backend;

namespace {

struct Rendered {
    QByteArray sql;
    std::vector<QByteArray> params;
};

// Seeds the list with one parameter, as if $1 were already taken, so the filter's own values start
// at $2. That first entry is left out of the result, and a null parameter shows as the text NULL.
Rendered render(const ChangeFilter &filter)
{
    std::vector<PgParam> params{QByteArray("row")};
    Rendered rendered{filter.sqlCondition(params), {}};
    for (size_t i = 1; i < params.size(); ++i)
        rendered.params.push_back(params[i].value_or("NULL"));
    return rendered;
}

TEST(ChangeFilter, RendersEachOperatorWithQuotedColumnsAndBoundValues)
{
    // A comma inside quotes belongs to the value, so in.(1,"a,b",3) binds three values as $2, $3
    // and $4. A comma between conditions joins them with AND, and numbering runs on: a=eq.1,b=gt.2
    // uses $2 and $3. COALESCE turns a comparison with a null column into false, so such a row
    // does not match, even under not.eq.
    const struct {
        const char *filter;
        const char *sql;
        std::vector<QByteArray> params;
    } cases[] = {
        {"member_id=eq.42", R"(COALESCE(r."member_id" = $2, false))", {"42"}},
        {"qty=neq.3", R"(COALESCE(r."qty" <> $2, false))", {"3"}},
        {"qty=lt.3", R"(COALESCE(r."qty" < $2, false))", {"3"}},
        {"qty=lte.3", R"(COALESCE(r."qty" <= $2, false))", {"3"}},
        {"qty=gt.3", R"(COALESCE(r."qty" > $2, false))", {"3"}},
        {"qty=gte.3", R"(COALESCE(r."qty" >= $2, false))", {"3"}},
        {"id=in.(1,\"a,b\",3)", R"(COALESCE(r."id" IN ($2, $3, $4), false))", {"1", "a,b", "3"}},
        {"name=ilike.*Jo*", R"(COALESCE(r."name"::text ILIKE $2, false))", {"%Jo%"}},
        {"done=is.null", R"(COALESCE(r."done" IS NULL, false))", {}},
        {"qty=not.eq.3", R"(COALESCE(NOT (r."qty" = $2), false))", {"3"}},
        {"we ird=eq.\"x'); drop table t; --\"", R"(COALESCE(r."we ird" = $2, false))", {"x'); drop table t; --"}},
        {"a=eq.1,b=gt.2", R"(COALESCE(r."a" = $2, false) AND COALESCE(r."b" > $3, false))", {"1", "2"}},
        {"label=eq.\"quoted \\\" value\"", R"(COALESCE(r."label" = $2, false))", {"quoted \" value"}},
    };
    for (const auto &testCase : cases) {
        QString error;
        const auto filter = ChangeFilter::parse(QString::fromUtf8(testCase.filter), &error);
        // Must stop the test here, since the filter is dereferenced below.
        ASSERT_TRUE(filter) << testCase.filter << ": " << qPrintable(error);
        const Rendered rendered = render(*filter);
        EXPECT_EQ(rendered.sql, QByteArray(testCase.sql)) << testCase.filter;
        EXPECT_EQ(rendered.params, testCase.params) << testCase.filter;
    }
}

TEST(ChangeFilter, RefusesWhatItCannotRead)
{
    // Covers a missing operator, column or value, an unknown operator, a list without parentheses
    // or without items, and quotes or parentheses left open.
    for (const char *text : {"id", "=eq.1", "id=eq", "id=between.1", "id=in.1,2", "id=in.()", "id=is.maybe",
                             "id=eq.\"open", "id=in.(1,2"}) {
        QString error;
        EXPECT_FALSE(ChangeFilter::parse(QString::fromUtf8(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    // A NUL would cut the bound value short, so the filter would name other rows than it says.
    for (const QString &text : {QStringLiteral("id=eq.1") + QChar(0) + QStringLiteral("2"),
                                QStringLiteral("name=in.(a,b") + QChar(0) + QStringLiteral(")")}) {
        QString error;
        EXPECT_FALSE(ChangeFilter::parse(text, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PostgresBinding, ChecksEntriesAndKeepsThemAsSent)
{
    QString error;
    const QJsonObject entry{{"event", "UPDATE"}, {"schema", "public"}, {"table", "todos"}, {"filter", "id=eq.1"}};
    const auto binding = PostgresBinding::parse(entry, &error);
    ASSERT_TRUE(binding) << qPrintable(error);
    EXPECT_EQ(binding->entry, entry);
    EXPECT_GT(binding->id, 0);
    // Parsing the same entry again must give the same id, so the id cannot come from a counter or
    // a random source.
    EXPECT_EQ(binding->id, PostgresBinding::parse(entry, &error)->id) << "ids are stable";

    // In turn: not an object, an event that is not accepted, no schema, a table that is not a
    // string, and a filter with an unknown operator, which must fail the whole entry.
    for (const QJsonValue &bad : {QJsonValue("text"), QJsonValue(QJsonObject{{"event", "TRUNCATE"}, {"schema", "public"}}),
                                  QJsonValue(QJsonObject{{"event", "*"}}),
                                  QJsonValue(QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", 7}}),
                                  QJsonValue(QJsonObject{{"event", "*"}, {"schema", "public"}, {"filter", "id=zz.1"}})}) {
        EXPECT_FALSE(PostgresBinding::parse(bad, &error)) << qPrintable(error);
    }
}

} // namespace
