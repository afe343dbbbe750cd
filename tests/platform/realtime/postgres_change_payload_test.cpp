// The change payload as the official client rewrites it: values converted by column type.
#include "platform/supabase/postgres_change_payload.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using kestrel::supabase::PostgresChangePayload;

namespace {

// QJsonDocument takes an array or object at the top, so the text is wrapped in an array and its
// one element taken out. That way a plain value such as 3 could be written as well.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

TEST(PostgresChangePayload, ConvertsCellsByColumnType)
{
    // Each row is a column type, the cell as it arrives and the value wanted. The comparison tells
    // JSON types apart, so "12" and 12 differ. Text that does not parse for its type is expected
    // back unchanged, as are nulls and values that are already typed. A leading underscore marks
    // an array of the type after it: {1,2,3} as _int4 must give three numbers.
    const struct {
        const char *type;
        QJsonValue value;
        QJsonValue expected;
    } cases[] = {
        {"bool", "t", true},
        {"bool", "f", false},
        {"bool", "yes", "yes"},
        {"bool", true, true},
        {"int4", "12", 12},
        {"int8", "-7", -7},
        {"float8", "1.5e3", 1500},
        {"numeric", "12.50", 12.5},
        {"numeric", "12abc", 12}, // as parseFloat reads it
        {"int4", "abc", "abc"},
        {"int4", 7, 7},
        {"oid", "42", 42},
        {"jsonb", R"({"a":[1,"x"]})", json(R"({"a":[1,"x"]})")},
        {"json", R"("text")", "text"},
        {"json", "3", 3},
        {"jsonb", "not json", "not json"},
        {"jsonb", json(R"({"a":1})"), json(R"({"a":1})")},
        {"timestamp", "2024-01-01 10:00:00", "2024-01-01T10:00:00"},
        {"timestamptz", "2024-01-01 10:00:00+00", "2024-01-01 10:00:00+00"},
        {"date", "2024-01-01", "2024-01-01"},
        {"uuid", "0b0c", "0b0c"},
        {"text", QJsonValue::Null, QJsonValue::Null},
        {"int4", QJsonValue::Null, QJsonValue::Null},
        {"_int4", "{1,2,3}", json("[1,2,3]")},
        {"_text", "{a,b c}", json(R"(["a","b c"])")},
        {"_text", R"({"x,y",z})", json(R"(["\"x","y\"","z"])")}, // not JSON: split on every comma, as the official client does
        {"_text", "{}", json("[]")},
        {"_bool", "{t,f}", json("[true,false]")},
        {"_numeric", "{1.5,2}", json("[1.5,2]")},
        {"_int4", json("[1,2]"), json("[1,2]")},
        {"_text", "not an array", "not an array"},
    };
    for (const auto &testCase : cases) {
        const QJsonValue converted = PostgresChangePayload::convertCell(QString::fromLatin1(testCase.type), testCase.value);
        // The value goes into an array because QJsonDocument prints only arrays and objects.
        EXPECT_EQ(converted, testCase.expected)
            << testCase.type << " " << QJsonDocument(QJsonArray{testCase.value}).toJson(QJsonDocument::Compact).toStdString();
    }
}

TEST(PostgresChangePayload, TakesNewAndOldByEventType)
{
    // No column describes extra, so it has no type to convert by and must come through as it is.
    const QJsonArray columns = json(R"([{"name":"id","type":"int8"},{"name":"done","type":"bool"}])").toArray();
    const QJsonObject record = json(R"({"id":"5","done":"t","extra":"kept"})").toObject();
    const QJsonObject oldRecord = json(R"({"id":"5"})").toObject();
    const QJsonObject newRow = json(R"({"id":5,"done":true,"extra":"kept"})").toObject();
    const QJsonObject oldRow = json(R"({"id":5})").toObject();
    // An insert has no old row and a delete no new one, so that side must be an empty object even
    // though the messages below carry both records.
    const struct {
        const char *type;
        QJsonObject expectedNew;
        QJsonObject expectedOld;
    } cases[] = {{"INSERT", newRow, {}}, {"UPDATE", newRow, oldRow}, {"DELETE", {}, oldRow}};
    for (const auto &testCase : cases) {
        // The server sends only the records its type has; extra ones are ignored all the same.
        const QJsonObject data{{"schema", "public"}, {"table", "todos"}, {"commit_timestamp", "2024-01-01T00:00:00.000Z"},
                               {"type", testCase.type}, {"columns", columns}, {"record", record}, {"old_record", oldRecord}};
        // The keys change as well: type becomes eventType, record becomes new and old_record
        // becomes old. The column list is dropped, and errors is null when the change has none.
        const QJsonObject expected{{"schema", "public"}, {"table", "todos"}, {"commit_timestamp", "2024-01-01T00:00:00.000Z"},
                                   {"eventType", testCase.type}, {"new", testCase.expectedNew}, {"old", testCase.expectedOld},
                                   {"errors", QJsonValue::Null}};
        EXPECT_EQ(PostgresChangePayload::fromChange(data).toJson(), expected) << testCase.type;
    }
    // A change with neither columns nor records must still be read, with its errors handed on
    // unaltered.
    const QJsonObject withErrors{{"type", "INSERT"}, {"errors", json(R"(["Error 413: Payload Too Large"])")}};
    EXPECT_EQ(PostgresChangePayload::fromChange(withErrors).errors, json(R"(["Error 413: Payload Too Large"])"));
}

} // namespace
