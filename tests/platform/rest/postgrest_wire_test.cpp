// Every builder operation and filter, encoded offline and compared with what the official
// JavaScript client (postgrest-js 2.109) sends for the same call.
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace kestrel::supabase {
namespace {

// One expected request. The name links it to the call of the same name in builderCalls(). An empty
// header field means that the header is absent or empty, and an empty body means that none is
// sent.
struct WireCase {
    const char *name;
    const char *method;
    const char *path;
    const char *query;
    const char *prefer;
    const char *accept;
    const char *contentType;
    const char *body;
};

// Captured from postgrest-js with a recording fetch; see the builder calls below for each name.
const WireCase kOfficial[] = {
    {"select_star", "GET", "/rest/v1/t", "select=*", "", "", "", ""},
    {"select_clean", "GET", "/rest/v1/t", "select=id%2C%22my+col%22%2Cquote_items%28*%29", "", "", "", ""},
    {"select_count", "GET", "/rest/v1/t", "select=id", "count=exact", "", "", ""},
    {"select_head", "HEAD", "/rest/v1/t", "select=*", "count=exact", "", "", ""},
    {"eq_text", "GET", "/rest/v1/t", "select=id&title=eq.a+b%26c", "", "", "", ""},
    {"eq_unicode", "GET", "/rest/v1/t", "select=id&name=eq.Zo%C3%AB%2F%C3%BC%3F%3D%23%2B%25", "", "", "", ""},
    {"neq_int", "GET", "/rest/v1/t", "select=id&author_id=neq.1", "", "", "", ""},
    {"gt_double", "GET", "/rest/v1/t", "select=id&rating=gt.4.5", "", "", "", ""},
    {"gte_big", "GET", "/rest/v1/t", "select=id&n=gte.1e%2B21", "", "", "", ""},
    {"lt_small", "GET", "/rest/v1/t", "select=id&n=lt.1e-7", "", "", "", ""},
    {"lte_frac", "GET", "/rest/v1/t", "select=id&n=lte.0.000123", "", "", "", ""},
    {"like", "GET", "/rest/v1/t", "select=id&title=like.%25ir*", "", "", "", ""},
    {"ilike", "GET", "/rest/v1/t", "select=id&title=ilike.f%25", "", "", "", ""},
    {"is_null", "GET", "/rest/v1/t", "select=id&rating=is.null", "", "", "", ""},
    {"is_true", "GET", "/rest/v1/t", "select=id&active=is.true", "", "", "", ""},
    {"in_quoted", "GET", "/rest/v1/t", "select=id&name=in.%28%22x%2Cy%22%2C%22p%28q%29%22%2Cq%22r%2Cs+t%29", "", "", "", ""},
    {"in_numbers", "GET", "/rest/v1/t", "select=id&id=in.%281%2C2.5%2C3%29", "", "", "", ""},
    {"not_is", "GET", "/rest/v1/t", "select=id&author_id=not.is.null", "", "", "", ""},
    {"not_in", "GET", "/rest/v1/t", "select=id&id=not.in.%281%2C2%29", "", "", "", ""},
    {"or_plain", "GET", "/rest/v1/t", "select=id&or=%28done.eq.true%2Ctitle.is.null%29", "", "", "", ""},
    {"or_referenced", "GET", "/rest/v1/t", "select=id&books.or=%28id.eq.3%2Crating.gt.4%29", "", "", "", ""},
    {"filter", "GET", "/rest/v1/t", "select=id&title=match.%5ES", "", "", "", ""},
    {"match", "GET", "/rest/v1/t", "select=id&author_id=eq.1&title=eq.Second", "", "", "", ""},
    {"contains_array", "GET", "/rest/v1/t", "select=id&tags=cs.%7By%2Cb+c%7D", "", "", "", ""},
    {"contains_object", "GET", "/rest/v1/t", "select=id&meta=cs.%7B%22k%22%3A%22v%22%7D", "", "", "", ""},
    {"contained_by", "GET", "/rest/v1/t", "select=id&tags=cd.%7Bx%2Cy%7D", "", "", "", ""},
    {"overlaps", "GET", "/rest/v1/t", "select=id&tags=ov.%7Bx%2Cq%7D", "", "", "", ""},
    {"order_two", "GET", "/rest/v1/t", "select=id&order=rating.desc.nullslast%2Cid.asc", "", "", "", ""},
    {"order_nulls_first", "GET", "/rest/v1/t", "select=id&order=rating.asc.nullsfirst", "", "", "", ""},
    {"order_referenced", "GET", "/rest/v1/t", "select=id&books.order=id.asc", "", "", "", ""},
    {"limit", "GET", "/rest/v1/t", "select=id&limit=5", "", "", "", ""},
    {"limit_referenced", "GET", "/rest/v1/t", "select=id&books.limit=2", "", "", "", ""},
    {"range", "GET", "/rest/v1/t", "select=id&offset=1&limit=2", "", "", "", ""},
    {"single", "GET", "/rest/v1/t", "select=name&id=eq.2", "", "application/vnd.pgrst.object+json", "", ""},
    {"maybe_single", "GET", "/rest/v1/t", "select=name&id=eq.2", "", "", "", ""},
    {"csv", "GET", "/rest/v1/t", "select=id", "", "text/csv", "", ""},
    {"insert_object", "POST", "/rest/v1/t", "", "", "", "application/json", "{\"body\":\"one\",\"n\":1}"},
    {"insert_array", "POST", "/rest/v1/t", "columns=%22body%22%2C%22n%22", "", "", "application/json", "[{\"body\":\"two\"},{\"body\":\"three\",\"n\":3}]"},
    {"insert_select", "POST", "/rest/v1/t", "select=id%2Cbody", "return=representation", "", "application/json", "{\"body\":\"one\"}"},
    {"insert_count", "POST", "/rest/v1/t", "", "count=exact", "", "application/json", "{\"body\":\"one\"}"},
    {"upsert_merge", "POST", "/rest/v1/t", "on_conflict=id&select=body%2Cn", "resolution=merge-duplicates, return=representation", "application/vnd.pgrst.object+json", "application/json", "{\"body\":\"uno\",\"id\":1}"},
    {"upsert_ignore", "POST", "/rest/v1/t", "on_conflict=id&select=*", "resolution=ignore-duplicates, return=representation", "", "application/json", "{\"body\":\"x\",\"id\":1}"},
    {"upsert_defaults", "POST", "/rest/v1/t", "columns=%22body%22%2C%22n%22&select=body%2Cn", "resolution=merge-duplicates, missing=default, return=representation", "", "application/json", "[{\"body\":\"four\"},{\"body\":\"five\",\"n\":5}]"},
    {"update", "PATCH", "/rest/v1/t", "batch=eq.b&n=lt.5&select=body&order=body.asc", "return=representation", "", "application/json", "{\"n\":9}"},
    {"update_count", "PATCH", "/rest/v1/t", "n=eq.7", "count=exact", "", "application/json", "{\"n\":8}"},
    {"delete", "DELETE", "/rest/v1/t", "id=eq.1", "", "", "application/json", ""},
    {"delete_count", "DELETE", "/rest/v1/t", "batch=eq.b", "count=exact", "", "application/json", ""},
    {"rpc_ordered", "POST", "/rest/v1/rpc/fn", "", "", "", "application/json", "{\"_ref\":\"ABC\",\"_b\":2,\"_a\":null}"},
    {"rpc_empty", "POST", "/rest/v1/rpc/fn", "", "", "", "application/json", "{}"},
    {"rpc_get", "GET", "/rest/v1/rpc/fn", "a=1&arr=%7B1%2C2%7D", "", "", "", ""},
    {"rpc_select", "POST", "/rest/v1/rpc/fn", "select=id%2Ctitle&id=gt.1", "return=representation", "", "application/json", "{\"author\":\"Ann\"}"},
    {"rpc_single", "POST", "/rest/v1/rpc/fn", "", "", "application/vnd.pgrst.object+json", "application/json", "{\"author\":\"Bob\"}"},
    {"rpc_count", "POST", "/rest/v1/rpc/fn", "", "count=exact", "", "application/json", "{\"a\":1}"},
    {"rpc_written", "POST", "/rest/v1/rpc/fn", "", "", "", "application/json", "{\"_b\":[1,2],\"_a\":\"x\"}"},
};

using Build = std::function<PostgrestFilterBuilder(SupabaseClient &)>;

// Calls are stored as functions of the client, so nothing is built until the test runs them. A
// name used twice would overwrite the earlier entry, and the size check in the test would notice.
QHash<QString, Build> builderCalls()
{
    // The stored functions outlive these two helpers, so every lambda captures them by value. A
    // reference would dangle as soon as this function returns.
    const auto t = [](SupabaseClient &db) { return db.from(QStringLiteral("t")); };
    const auto id = [t](SupabaseClient &db) { return t(db).select(QStringLiteral("id")); };
    QHash<QString, Build> calls;
    calls["select_star"] = [t](SupabaseClient &db) { return t(db).select(); };
    // Spaces outside double quotes are removed from the column list, while the one inside the
    // quoted name my col stays and is encoded as a plus sign.
    calls["select_clean"] = [t](SupabaseClient &db) { return t(db).select(R"(id, "my col" ,quote_items ( * ))"); };
    calls["select_count"] = [t](SupabaseClient &db) { return t(db).select("id", CountMethod::Exact); };
    calls["select_head"] = [t](SupabaseClient &db) { return t(db).select("*", CountMethod::Exact, true); };
    calls["eq_text"] = [id](SupabaseClient &db) { return id(db).eq("title", "a b&c"); };
    // Text is encoded byte by byte as UTF-8, so ë becomes %C3%AB. Characters with a meaning in a
    // URL, such as ?, = and #, are escaped too, and a literal plus becomes %2B so that it cannot
    // be read as a space.
    calls["eq_unicode"] = [id](SupabaseClient &db) { return id(db).eq("name", QStringLiteral("Zoë/ü?=#+%")); };
    calls["neq_int"] = [id](SupabaseClient &db) { return id(db).neq("author_id", 1); };
    calls["gt_double"] = [id](SupabaseClient &db) { return id(db).gt("rating", 4.5); };
    // Numbers must be written as JavaScript writes them, which switches to an exponent at 1e21.
    // The text is 1e+21, and its plus sign is then encoded as %2B.
    calls["gte_big"] = [id](SupabaseClient &db) { return id(db).gte("n", 1e21); };
    // JavaScript uses an exponent below 0.000001, so this value is sent as 1e-7, without padding
    // the exponent to two digits. The 0.000123 of the next case is above that limit and stays a
    // plain decimal.
    calls["lt_small"] = [id](SupabaseClient &db) { return id(db).lt("n", 0.0000001); };
    calls["lte_frac"] = [id](SupabaseClient &db) { return id(db).lte("n", 0.000123); };
    // Both wildcard spellings pass through unchanged in meaning: the percent sign has to be
    // escaped as %25, while the asterisk is left as it is.
    calls["like"] = [id](SupabaseClient &db) { return id(db).like("title", "%ir*"); };
    calls["ilike"] = [id](SupabaseClient &db) { return id(db).ilike("title", "f%"); };
    calls["is_null"] = [id](SupabaseClient &db) { return id(db).is("rating", QJsonValue::Null); };
    calls["is_true"] = [id](SupabaseClient &db) { return id(db).is("active", true); };
    calls["in_quoted"] = [id](SupabaseClient &db) {
        // The repeated x,y is sent once. Only values with a comma or parentheses get quotes, so
        // q"r and s t stay bare and the list reads ("x,y","p(q)",q"r,s t) before encoding.
        return id(db).in_("name", QJsonArray{"x,y", "p(q)", "q\"r", "s t", "x,y"});
    };
    calls["in_numbers"] = [id](SupabaseClient &db) { return id(db).in_("id", QJsonArray{1, 2.5, 3}); };
    calls["not_is"] = [id](SupabaseClient &db) { return id(db).not_("author_id", "is", QJsonValue::Null); };
    // The value of not_ is passed on as written, so the caller supplies the parentheses of the
    // list.
    calls["not_in"] = [id](SupabaseClient &db) { return id(db).not_("id", "in", "(1,2)"); };
    // The outer parentheses are added by or_ and are not part of the argument.
    calls["or_plain"] = [id](SupabaseClient &db) { return id(db).or_("done.eq.true,title.is.null"); };
    // A table name becomes a prefix of the parameter, giving books.or. The limit and order cases
    // with a table name follow the same pattern.
    calls["or_referenced"] = [id](SupabaseClient &db) { return id(db).or_("id.eq.3,rating.gt.4", "books"); };
    calls["filter"] = [id](SupabaseClient &db) { return id(db).filter("title", "match", "^S"); };
    // match() is shorthand for one eq filter per pair, so two pairs give two separate parameters.
    calls["match"] = [id](SupabaseClient &db) { return id(db).match({{"author_id", 1}, {"title", "Second"}}); };
    // An array becomes a PostgreSQL array literal, {y,b c}, where the space needs no quotes. An
    // object, as in the next case, becomes compact JSON instead.
    calls["contains_array"] = [id](SupabaseClient &db) { return id(db).contains("tags", QJsonArray{"y", "b c"}); };
    calls["contains_object"] = [id](SupabaseClient &db) { return id(db).contains("meta", QJsonObject{{"k", "v"}}); };
    calls["contained_by"] = [id](SupabaseClient &db) { return id(db).containedBy("tags", QJsonArray{"x", "y"}); };
    calls["overlaps"] = [id](SupabaseClient &db) { return id(db).overlaps("tags", QJsonArray{"x", "q"}); };
    // A second order() extends the same parameter after a comma and does not add another one. The
    // first column carries nullslast because the argument was given; id has no such suffix because
    // it was left out.
    calls["order_two"] = [id](SupabaseClient &db) { return id(db).order("rating", false, false).order("id"); };
    calls["order_nulls_first"] = [id](SupabaseClient &db) { return id(db).order("rating", true, true); };
    calls["order_referenced"] = [id](SupabaseClient &db) { return id(db).order("id", true, std::nullopt, "books"); };
    calls["limit"] = [id](SupabaseClient &db) { return id(db).limit(5); };
    calls["limit_referenced"] = [id](SupabaseClient &db) { return id(db).limit(2, "books"); };
    // The inclusive range 1 to 2 turns into offset 1 and limit 2, that is 2 - 1 + 1 rows.
    calls["range"] = [id](SupabaseClient &db) { return id(db).range(1, 2); };
    calls["single"] = [t](SupabaseClient &db) { return t(db).select("name").eq("id", 2).single(); };
    // Unlike single(), this leaves the Accept header unset. The backend would otherwise answer an
    // empty result with an error, where maybeSingle() has to give null.
    calls["maybe_single"] = [t](SupabaseClient &db) { return t(db).select("name").eq("id", 2).maybeSingle(); };
    calls["csv"] = [id](SupabaseClient &db) { return id(db).csv(); };
    calls["insert_object"] = [t](SupabaseClient &db) { return t(db).insert(QJsonObject{{"body", "one"}, {"n", 1}}); };
    calls["insert_array"] = [t](SupabaseClient &db) {
        // For an array the client adds a columns parameter with the union of all keys. The first
        // object lacks n, yet n is listed, and the body itself is sent without filling the gap.
        return t(db).insert(QJsonArray{QJsonObject{{"body", "two"}}, QJsonObject{{"body", "three"}, {"n", 3}}});
    };
    calls["insert_select"] = [t](SupabaseClient &db) {
        // Asking for columns after a write is what adds return=representation. A write without
        // select() sends no such preference.
        return t(db).insert(QJsonObject{{"body", "one"}}).select("id, body");
    };
    calls["insert_count"] = [t](SupabaseClient &db) {
        return t(db).insert(QJsonObject{{"body", "one"}}, CountMethod::Exact);
    };
    calls["upsert_merge"] = [t](SupabaseClient &db) {
        // The preferences have a fixed order, with the resolution before the return format, and
        // the test compares the joined text exactly. The key order in the expected body is
        // alphabetical because QJsonObject sorts its keys.
        return t(db).upsert(QJsonObject{{"body", "uno"}, {"id", 1}}, "id").select("body, n").single();
    };
    calls["upsert_ignore"] = [t](SupabaseClient &db) {
        return t(db).upsert(QJsonObject{{"body", "x"}, {"id", 1}}, "id", true).select();
    };
    calls["upsert_defaults"] = [t](SupabaseClient &db) {
        // With an empty conflict target there is no on_conflict parameter. The final false adds
        // missing=default, placed between the resolution and the return preference.
        return t(db)
            .upsert(QJsonArray{QJsonObject{{"body", "four"}}, QJsonObject{{"body", "five"}, {"n", 5}}}, {}, false,
                    CountMethod::None, false)
            .select("body, n");
    };
    calls["update"] = [t](SupabaseClient &db) {
        // Parameters appear in the order of the calls, so select comes after the two filters here.
        // Reordering the chain would change the expected query.
        return t(db).update(QJsonObject{{"n", 9}}).eq("batch", "b").lt("n", 5).select("body").order("body");
    };
    calls["update_count"] = [t](SupabaseClient &db) {
        return t(db).update(QJsonObject{{"n", 8}}, CountMethod::Exact).eq("n", 7);
    };
    // A delete has no body but still carries the JSON content type, as the expected row shows.
    calls["delete"] = [t](SupabaseClient &db) { return t(db).delete_().eq("id", 1); };
    calls["delete_count"] = [t](SupabaseClient &db) { return t(db).delete_(CountMethod::Exact).eq("batch", "b"); };
    calls["rpc_ordered"] = [](SupabaseClient &db) {
        // The arguments must keep the order in which they are written: _ref, _b, _a. Passing them
        // through a QJsonObject would sort _a to the front and change the body.
        return db.rpc("fn", {{"_ref", "ABC"}, {"_b", 2}, {"_a", QJsonValue::Null}});
    };
    // A procedure without arguments still posts an empty object, so this request has a body.
    calls["rpc_empty"] = [](SupabaseClient &db) { return db.rpc("fn"); };
    // The body is given as finished JSON text and sent as it stands, with _b before _a.
    calls["rpc_written"] = [](SupabaseClient &db) { return db.rpcWithBody("fn", R"({"_b":[1,2],"_a":"x"})"); };
    calls["rpc_get"] = [](SupabaseClient &db) {
        // Arguments of a GET go into the query string, so the array is written as the literal
        // {1,2} and the request has neither body nor content type.
        return db.rpc("fn", {{"a", 1}, {"arr", QJsonArray{1, 2}}}, RpcOptions{.get = true});
    };
    calls["rpc_select"] = [](SupabaseClient &db) {
        // The filter applies to the procedure's result and goes into the query, while the argument
        // stays in the body.
        return db.rpc("fn", {{"author", "Ann"}}).select("id, title").gt("id", 1);
    };
    calls["rpc_single"] = [](SupabaseClient &db) { return db.rpc("fn", {{"author", "Bob"}}).single(); };
    calls["rpc_count"] = [](SupabaseClient &db) {
        return db.rpc("fn", {{"a", 1}}, RpcOptions{.count = CountMethod::Exact});
    };
    return calls;
}

// Header names are compared without regard to case and the first match wins. A missing header
// gives a null array, which equals the empty string in the table, so cases can leave it blank.
QByteArray headerOf(const HttpCall &call, const QByteArray &name)
{
    for (const auto &[key, value] : call.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

TEST(PostgrestWire, EveryOperationEncodesAsTheOfficialClient)
{
    // The base address ends in a slash here and has none in the next test. The expected paths
    // still start with exactly one. No request is sent, so the host need not exist.
    SupabaseClient db(QStringLiteral("http://h/"), "key");
    const QHash<QString, Build> calls = builderCalls();
    // Equal sizes together with the lookup in the loop pair the two lists one to one, so a call
    // without an expected row fails just like a row without a call.
    ASSERT_EQ(calls.size(), qsizetype(std::size(kOfficial)));
    for (const WireCase &expected : kOfficial) {
        SCOPED_TRACE(expected.name);
        ASSERT_TRUE(calls.contains(QString::fromLatin1(expected.name)));
        // httpCall() gives the finished request without running it, which is why this test needs
        // no backend.
        const HttpCall call = calls.value(QString::fromLatin1(expected.name))(db).httpCall();
        EXPECT_EQ(call.method, QByteArray(expected.method));
        EXPECT_EQ(call.path, QString::fromLatin1(expected.path));
        // The encoded bytes are compared and not decoded parameters, so a change in parameter
        // order or in the way a character is escaped fails the case.
        EXPECT_EQ(call.encodedQuery, QByteArray(expected.query));
        EXPECT_EQ(headerOf(call, "Prefer"), QByteArray(expected.prefer));
        EXPECT_EQ(headerOf(call, "Accept"), QByteArray(expected.accept));
        EXPECT_EQ(headerOf(call, "Content-Type"), QByteArray(expected.contentType));
        // The schema is named in a different header for reads and writes. The choice follows the
        // HTTP method and not the kind of call, so a procedure called with GET uses
        // Accept-Profile.
        EXPECT_EQ(headerOf(call, call.method == "GET" || call.method == "HEAD" ? "Accept-Profile" : "Content-Profile"),
                  QByteArray("public"));
        EXPECT_EQ(call.body, QByteArray(expected.body));
        // Only the delete, GET and HEAD cases have no body. The empty argument object of rpc_empty
        // is two bytes long and counts as one.
        EXPECT_EQ(call.sendBody, !QByteArray(expected.body).isEmpty());
    }
}

TEST(PostgrestWire, BuildersAreValuesThatBranchWithoutSharing)
{
    SupabaseClient db(QStringLiteral("http://h"), "key");
    // The table builder is const, so the operations started from it cannot leave anything behind
    // in it.
    const PostgrestQueryBuilder notes = db.from("notes");
    PostgrestFilterBuilder base = notes.select("id").eq("batch", "b");
    PostgrestFilterBuilder first = base;
    // Filters and modifiers change the builder they are called on, so the result need not be
    // assigned. The copy was taken before, which keeps order and limit out of base.
    first.order("id").limit(1);
    // Changing base after the copy checks the other direction: the n filter must not show up in
    // first.
    base.gt("n", 2);
    EXPECT_EQ(first.httpCall().encodedQuery, "select=id&batch=eq.b&order=id.asc&limit=1");
    EXPECT_EQ(base.httpCall().encodedQuery, "select=id&batch=eq.b&n=gt.2");
    // A delete begun from the same table builder has an empty query, so neither the select nor the
    // batch filter has leaked back into notes.
    EXPECT_EQ(notes.delete_().httpCall().encodedQuery, "");
}

} // namespace
} // namespace kestrel::supabase
