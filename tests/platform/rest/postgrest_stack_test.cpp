// The data API and remote procedures through our client against the running stack: the queries of
// the official client's conformance suite give the same rows, errors keep the backend's fields,
// procedures answer in their four shapes, and a signed-in owner sees only their own company.
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"
#include "tests/backend/rest/rest_test_support.h"
#include "tests/backend/support/stack_env.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel::supabase {
namespace {

using test::runTask;

// The conformance suite's own fixture (public.conf_rest_*), read from its file so both suites
// query the same tables and rows.
QByteArray conformanceFixtureSql()
{
    // KESTREL_SOURCE_DIR is joined to the path at compile time, so it has to be defined as a
    // string literal. The file is then found from whatever directory the test runs in.
    QFile file(QStringLiteral(KESTREL_SOURCE_DIR "/backend/conformance/test/rest.test.mjs"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    // The SQL runs from the opening marker to the first backtick followed by a semicolon, so that
    // pair cannot occur inside the fixture itself. Renaming the constant in the script makes this
    // function return empty.
    const qsizetype start = text.indexOf("const FIXTURE = `");
    const qsizetype end = text.indexOf("`;", start);
    if (start < 0 || end < 0)
        return {};
    // sizeof also counts the literal's terminating zero, hence the minus one: the marker is 17
    // characters, so with start at 100 the SQL begins at 117.
    const qsizetype from = start + qsizetype(sizeof("const FIXTURE = `") - 1);
    // The text is cut out raw, without JavaScript's escape handling, so a backslash sequence in
    // the script would reach the database as it is written there.
    return text.mid(from, end - from);
}

// Procedures answering in each shape the app's remote procedures use.
constexpr auto kProcedureSql = R"SQL(
do $fixture$
begin
  perform pg_advisory_xact_lock(4713);
  if to_regproc('public.client_rest_id') is not null then
    return;
  end if;
  create function public.client_rest_row(_ref text, _b int, _a text) returns json language sql stable
    as $$ select json_build_object('ref', _ref, 'b', _b, 'a', _a) $$;
  create function public.client_rest_list(_ref text, _n int) returns table (ref text, i int) language sql stable
    as $$ select _ref, g from generate_series(1, _n) g $$;
  create function public.client_rest_json_text(_ref text) returns text language sql stable
    as $$ select json_build_object('id', _ref)::text $$;
  create function public.client_rest_id(_ref text) returns bigint language sql stable as 'select 42::bigint';
  create function public.client_rest_fail(_ref text) returns int language plpgsql as $$
    begin
      raise exception 'Invalid code %', _ref using hint = 'Ask the owner for a new code.';
    end $$;
  grant execute on function public.client_rest_row(text, int, text), public.client_rest_list(text, int),
    public.client_rest_json_text(text), public.client_rest_id(text), public.client_rest_fail(text) to anon, authenticated;
  -- Not procedures of the product: the backend's cross-owner matrix leaves them out.
  comment on function public.client_rest_row(text, int, text) is 'test fixture';
  comment on function public.client_rest_list(text, int) is 'test fixture';
  comment on function public.client_rest_json_text(text) is 'test fixture';
  comment on function public.client_rest_id(text) is 'test fixture';
  comment on function public.client_rest_fail(text) is 'test fixture';
end
$fixture$;
)SQL";

// The tables and procedures are installed once and shared by all the tests, while the client is
// replaced before each one, so a token provider set in one test does not carry over to the next.
class PostgrestStack : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // An unreadable file and a missing marker both arrive here as an empty array. The fatal
        // assertion then leaves the function before any SQL is sent.
        const QByteArray fixture = conformanceFixtureSql();
        ASSERT_FALSE(fixture.isEmpty()) << "the conformance fixture was not found";
        test::rest::superuserRows(fixture);
        // The advisory lock makes parallel test runs take turns until the block's transaction
        // ends. Once client_rest_id exists the block returns at once, so an edited procedure takes
        // effect only in a database that does not have that function yet.
        test::rest::superuserRows(kProcedureSql);
    }

    void SetUp() override
    {
        const test::StackEnv &env = test::StackEnv::get();
        client = std::make_unique<SupabaseClient>(env.backendUrl, env.anonKey);
    }

    // Blocks until the request has finished. A PostgrestException from the call passes through to
    // the caller, which failure() relies on.
    PostgrestResponse run(const PostgrestFilterBuilder &builder) { return runTask(builder.execute()); }

    // Turns an expected error into a value whose fields can be checked one by one. Only
    // PostgrestException is caught; another exception type escapes and fails the test.
    PostgrestException failure(const PostgrestFilterBuilder &builder)
    {
        try {
            run(builder);
        } catch (const PostgrestException &error) {
            return error;
        }
        // ADD_FAILURE records the failure and carries on. The fatal FAIL() would not compile here,
        // because it returns without a value. The encoded query shows which call succeeded
        // unexpectedly.
        ADD_FAILURE() << "the call succeeded: " << builder.httpCall().encodedQuery.constData();
        // The blank exception lets the caller's remaining expectations run, and they fail as well
        // instead of stopping the test.
        return PostgrestException(QString());
    }

    // Keeps the order of the rows, so an expected list checks the sorting as well as the
    // selection. A row without a numeric id counts as 0, so the query must select id.
    QList<int> ids(const PostgrestFilterBuilder &builder)
    {
        QList<int> result;
        for (const QJsonValue &row : run(builder).rows())
            result.append(row.toObject().value(QStringLiteral("id")).toInt());
        return result;
    }

    PostgrestQueryBuilder table(const QString &name) { return client->from(name); }

    std::unique_ptr<SupabaseClient> client;
};

// The text must be valid JSON, since the result is dereferenced without a check. Comparing the
// parsed values ignores the order of object keys but not the order of array elements.
QJsonValue json(const char *text)
{
    return *parseJsonValue(text);
}

TEST_F(PostgrestStack, EmbeddedResourcesInBothDirections)
{
    // The fourth argument of order() sends the sorting to the embedded books instead of the
    // authors, which is what makes First come before Second.
    EXPECT_EQ(run(table("conf_rest_authors")
                      .select("name, conf_rest_books(title)")
                      .eq("id", 1)
                      .order("id", true, std::nullopt, "conf_rest_books"))
                  .data,
              json(R"([{"name":"Ann","conf_rest_books":[{"title":"First"},{"title":"Second"}]}])"));
    // From book to author the relation has at most one row, so it is embedded as an object under
    // the alias author. Book 4 has no author and stays in the result with null.
    EXPECT_EQ(run(table("conf_rest_books").select("title, author:conf_rest_authors(name)").in_("id", {3, 4}).order("id"))
                  .data,
              json(R"([{"title":"Third","author":{"name":"Bob"}},{"title":"Lost","author":null}])"));
    // With !inner, a filter on the embedded table also removes authors left without a matching
    // book. Without it the other authors would come back with an empty list.
    EXPECT_EQ(run(table("conf_rest_authors").select("id, conf_rest_books!inner(id)").eq("conf_rest_books.title", "Third"))
                  .data,
              json(R"([{"id":2,"conf_rest_books":[{"id":3}]}])"));
}

TEST_F(PostgrestStack, EachFilterSelectsTheSameRowsAsTheOfficialClient)
{
    // Each call starts a new query sorted by id, which keeps the expected lists independent of the
    // order in which the database happens to return rows.
    const auto books = [this] { return table("conf_rest_books").select("id").order("id"); };
    // The queries are only built here and are sent in the loop below. Null columns explain some
    // short lists: book 4 has no author, so neq 1 on author_id gives only book 3, and book 2 has
    // no rating, so no rating comparison finds it.
    const struct {
        const char *name;
        PostgrestFilterBuilder query;
        QList<int> expected;
    } cases[] = {
        {"eq", books().eq("title", "First"), {1}},
        {"neq", books().neq("author_id", 1), {3}},
        {"gt", books().gt("rating", 3), {1}},
        {"gte", books().gte("rating", 3), {1, 3}},
        {"lt", books().lt("rating", 3), {4}},
        {"lte", books().lte("rating", 3), {3, 4}},
        {"like", books().like("title", "%ir%"), {1, 3}},
        {"ilike", books().ilike("title", "f%"), {1}},
        {"in", books().in_("title", {"First", "Lost"}), {1, 4}},
        {"is null", books().is("rating", QJsonValue::Null), {2}},
        {"not is null", books().not_("author_id", "is", QJsonValue::Null), {1, 2, 3}},
        {"not in", books().not_("id", "in", "(1,2)"), {3, 4}},
        {"notIn", books().notIn("id", {1, 2}), {3, 4}},
        {"contains", books().contains("tags", QJsonArray{"y"}), {1, 2}},
        {"containedBy", books().containedBy("tags", QJsonArray{"x", "y", "z"}), {1, 2, 3}},
        {"overlaps", books().overlaps("tags", QJsonArray{"x", "q"}), {1}},
        {"json contains", books().contains("meta", QJsonObject{{"k", "v"}}), {1}},
        {"match", books().match({{"author_id", 1}, {"title", "Second"}}), {2}},
        {"regex", books().filter("title", "match", "^S"), {2}},
        {"json path", books().eq("meta->>k", "v"), {1}},
        {"decimal", books().gt("rating", 4.25), {1}},
    };
    for (const auto &c : cases) {
        // All the cases share one expectation line, so the trace is what names the failing filter.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(c.query), c.expected);
    }
    EXPECT_EQ(ids(table("conf_rest_authors").select("id").is("active", true)), QList<int>{1});
    // The name a,b (c) contains a comma and parentheses, so in_ has to quote it. Unquoted, the
    // backend would read it as several list entries and author 3 would be lost.
    EXPECT_EQ(ids(table("conf_rest_authors").select("id").in_("name", {"a,b (c)", "Bob"}).order("id")),
              (QList<int>{2, 3}));
}

TEST_F(PostgrestStack, OrAndGroupsWithQuotedValues)
{
    const auto authors = [this] { return table("conf_rest_authors").select("id").order("id"); };
    // or_ takes the conditions already written in the backend's syntax, so the caller does the
    // quoting. The quotes keep the comma in a,b from splitting the condition, and the asterisks
    // act as wildcards.
    EXPECT_EQ(ids(authors().or_(R"(name.ilike."*a,b*",name.eq.Bob)")), (QList<int>{2, 3}));
    // Author 1 matches the first branch. Author 2 matches the nested group, being inactive and
    // without a rank.
    EXPECT_EQ(ids(authors().or_("id.eq.1,and(active.is.false,rank.is.null)")), (QList<int>{1, 2}));
    // Author 2 passes id < 3 but has a null rank, which fails the comparison, so only author 1 is
    // left.
    EXPECT_EQ(ids(authors().and_("rank.gte.2,id.lt.3")), QList<int>{1});
    // Given a table name, or_ filters the embedded books and leaves the author row alone. Book 3
    // matches id.eq.3 but belongs to another author, so only book 1 is listed.
    EXPECT_EQ(run(table("conf_rest_authors")
                      .select("id, conf_rest_books(id)")
                      .eq("id", 1)
                      .or_("id.eq.3,rating.gt.4", "conf_rest_books"))
                  .data,
              json(R"([{"id":1,"conf_rest_books":[{"id":1}]}])"));
}

TEST_F(PostgrestStack, OrderingWithNullsRangesAndCounts)
{
    const auto books = [this] { return table("conf_rest_books"); };
    // The third argument of order() says whether nulls come first. Book 2 has no rating and ends
    // up last here, and first in the ascending query that follows.
    EXPECT_EQ(ids(books().select("id").order("rating", false, false).order("id")), (QList<int>{1, 3, 4, 2}));
    EXPECT_EQ(ids(books().select("id").order("rating", true, true)), (QList<int>{2, 4, 3, 1}));

    // Both ends of range() are inclusive and zero-based, so 1 to 2 skips one row and returns two.
    // The exact count still covers all 4 matching rows, not just the page.
    const PostgrestResponse page = run(books().select("id", CountMethod::Exact).order("id").range(1, 2));
    EXPECT_EQ(page.rows(), json(R"([{"id":2},{"id":3}])").toArray());
    EXPECT_EQ(page.count, 4);

    // The third argument of select() turns this into a HEAD request. The answer has no body, so
    // data is null and only the count can be read.
    const PostgrestResponse head = run(books().select("*", CountMethod::Exact, true).gt("rating", 2));
    EXPECT_EQ(head.count, 2);
    EXPECT_TRUE(head.data.isNull());
    EXPECT_EQ(ids(books().select("id").order("id").limit(1)), QList<int>{1});
}

TEST_F(PostgrestStack, SingleAndMaybeSingle)
{
    const auto name = [this] { return table("conf_rest_authors").select("name"); };
    const PostgrestResponse one = run(name().eq("id", 2).single());
    EXPECT_EQ(one.status, 200);
    EXPECT_EQ(one.object(), (QJsonObject{{"name", "Bob"}}));

    // No row is an error for single(), and several rows are an error for both calls. The wire case
    // for maybeSingle() requests a plain array, so its 406 has to be raised by the client, with
    // the backend's status and code.
    for (const PostgrestFilterBuilder &query : {name().eq("id", 99).single(), name().single(), name().maybeSingle()}) {
        const PostgrestException error = failure(query);
        EXPECT_EQ(error.status(), 406);
        EXPECT_EQ(error.code(), "PGRST116");
    }
    // No row is a valid answer for maybeSingle() and gives null, where single() fails on the same
    // filter.
    EXPECT_TRUE(run(name().eq("id", 99).maybeSingle()).data.isNull());
    EXPECT_EQ(run(name().eq("id", 1).maybeSingle()).data, QJsonValue(QJsonObject{{"name", "Ann"}}));
}

TEST_F(PostgrestStack, InsertUpsertUpdateAndDelete)
{
    // The table outlives the test, so a random batch marks this run's rows and keeps rows of other
    // runs out of the results and counts below. The steps build on each other and must stay in
    // this order.
    const QString batch = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto notes = [this] { return table("conf_rest_notes"); };

    const PostgrestResponse inserted =
        run(notes().insert(QJsonObject{{"body", "one"}, {"batch", batch}, {"n", 1}}).select("id, body, n").single());
    EXPECT_EQ(inserted.status, 201);
    const int id = inserted.object().value("id").toInt();

    // Without a select() no rows are requested back, so only the status is checked. The object
    // without n is stored with null, which later steps depend on.
    EXPECT_EQ(run(notes().insert(QJsonArray{QJsonObject{{"body", "two"}, {"batch", batch}},
                                            QJsonObject{{"body", "three"}, {"batch", batch}, {"n", 3}}}))
                  .status,
              201);

    // n was not sent and keeps its value.
    EXPECT_EQ(run(notes().upsert(QJsonObject{{"id", id}, {"body", "uno"}}, "id").select("body, n").single()).data,
              json(R"({"body":"uno","n":1})"));
    // The id exists already, so ignoring duplicates writes nothing and returns no rows. The body
    // remains uno, as the later update shows.
    EXPECT_EQ(run(notes().upsert(QJsonObject{{"id", id}, {"body", "ignored"}}, "id", true).select()).rows(),
              QJsonArray());
    // The last argument, false, asks for column defaults in place of null for missing keys. Row
    // four therefore gets 7, the default of n, while five keeps the 5 it was sent with.
    EXPECT_EQ(run(notes()
                      .upsert(QJsonArray{QJsonObject{{"body", "four"}, {"batch", batch}},
                                         QJsonObject{{"body", "five"}, {"batch", batch}, {"n", 5}}},
                              {}, false, CountMethod::None, false)
                      .select("body, n")
                      .order("body"))
                  .data,
              json(R"([{"body":"five","n":5},{"body":"four","n":7}])"));

    // Of the five rows, uno has 1 and three has 3, so both become 9. Row five is not below 5, four
    // has 7, and two has null, which no comparison matches.
    EXPECT_EQ(run(notes().update(QJsonObject{{"n", 9}}).eq("batch", batch).lt("n", 5).select("body").order("body")).data,
              json(R"([{"body":"three"},{"body":"uno"}])"));
    // A key missing from one object of an array insert is NULL.
    EXPECT_EQ(run(notes().select("n").eq("batch", batch).eq("body", "two").single()).data, json(R"({"n":null})"));
    // Only row four still has 7. The count is available although no rows are requested back.
    EXPECT_EQ(run(notes().update(QJsonObject{{"n", 8}}, CountMethod::Exact).eq("batch", batch).eq("n", 7)).count, 1);

    EXPECT_EQ(run(notes().delete_().eq("batch", batch).eq("n", 9).select("body").order("body")).data,
              json(R"([{"body":"three"},{"body":"uno"}])"));
    // Deleting uno and three above leaves two, four and five, hence the count of 3.
    EXPECT_EQ(run(notes().delete_(CountMethod::Exact).eq("batch", batch)).count, 3);
    EXPECT_EQ(run(notes().select("id").eq("batch", batch)).rows(), QJsonArray());
}

TEST_F(PostgrestStack, ErrorsCarryTheBackendsFieldsAndMessage)
{
    // Author 1 is part of the fixture, so the insert is refused by the primary key and the shared
    // rows stay as they were.
    const PostgrestException duplicate =
        failure(table("conf_rest_authors").insert(QJsonObject{{"id", 1}, {"name", "Ann"}}));
    EXPECT_EQ(duplicate.status(), 409);
    EXPECT_EQ(duplicate.code(), "23505");
    // Only the beginning is compared, because the database appends the name of the constraint.
    EXPECT_TRUE(duplicate.message().startsWith("duplicate key value violates unique constraint"));
    EXPECT_EQ(duplicate.details(), "Key (id)=(1) already exists.");
    EXPECT_TRUE(duplicate.toString().contains(duplicate.message()));

    // The services retry without a column whose absence reads like this.
    const PostgrestException missing = failure(table("conf_rest_notes").insert(QJsonObject{{"body", "x"}, {"nope", 1}}));
    EXPECT_EQ(missing.code(), "42703");
    // The whole sentence is compared, since code that looks for a missing column depends on its
    // exact wording.
    EXPECT_EQ(missing.message(), R"(column "nope" of relation "conf_rest_notes" does not exist)");

    const PostgrestException unknownTable = failure(table("conf_rest_nowhere").select());
    EXPECT_EQ(unknownTable.status(), 404);
    EXPECT_FALSE(unknownTable.message().isEmpty());
}

TEST_F(PostgrestStack, RemoteProceduresOfTheConformanceSuite)
{
    // b is left out here and the result is 11, so the procedure's own default of 10 applies. The
    // next call sends both arguments in the query string of a GET.
    EXPECT_EQ(run(client->rpc("conf_rest_add", {{"a", 1}})).data, QJsonValue(11));
    EXPECT_EQ(run(client->rpc("conf_rest_add", {{"a", 1}, {"b", 2}}, RpcOptions{.get = true})).data, QJsonValue(3));
    // The result of a procedure that returns rows can be narrowed like a table: book 1 is also
    // Ann's, but the id filter drops it.
    EXPECT_EQ(run(client->rpc("conf_rest_books_of", {{"author", "Ann"}}).select("id, title").gt("id", 1)).data,
              json(R"([{"id":2,"title":"Second"}])"));
    EXPECT_EQ(run(client->rpc("conf_rest_books_of", {{"author", "Bob"}}).select("title").single()).data,
              json(R"({"title":"Third"})"));
    EXPECT_EQ(run(client->rpc("conf_rest_author", {{"aid", 2}})).data,
              json(R"({"id":2,"name":"Bob","active":false,"rank":null})"));
    // A procedure without a result answers 204 with an empty body, which must become null data and
    // not a parse error.
    const PostgrestResponse nothing = run(client->rpc("conf_rest_touch"));
    EXPECT_EQ(nothing.status, 204);
    EXPECT_TRUE(nothing.data.isNull());
    EXPECT_EQ(failure(client->rpc("conf_rest_nowhere", {{"x", 1}})).code(), "PGRST202");
}

TEST_F(PostgrestStack, ProcedureResultsInTheirFourShapes)
{
    // _a is passed as an explicit null, so it is still sent as an argument. Leaving it out would
    // look for a procedure without that parameter, as client_rest_row declares no defaults.
    const RpcParams ordered{{"_ref", "ABC"}, {"_b", 2}, {"_a", QJsonValue::Null}};
    EXPECT_EQ(run(client->rpc("client_rest_row", ordered)).data, json(R"({"ref":"ABC","b":2,"a":null})"));
    EXPECT_EQ(run(client->rpc("client_rest_list", {{"_ref", "ABC"}, {"_n", 2}})).data,
              json(R"([{"ref":"ABC","i":1},{"ref":"ABC","i":2}])"));
    EXPECT_EQ(run(client->rpc("client_rest_list", {{"_ref", "ABC"}, {"_n", 1}}).single()).data,
              json(R"({"ref":"ABC","i":1})"));
    // generate_series(1, 0) yields no rows, so this covers the empty set, which maybeSingle()
    // turns into null.
    EXPECT_TRUE(run(client->rpc("client_rest_list", {{"_ref", "ABC"}, {"_n", 0}}).maybeSingle()).data.isNull());
    // The procedure returns text that happens to contain JSON. It has to arrive as a string, with
    // PostgreSQL's spaces around the colon, and must not be parsed a second time.
    EXPECT_EQ(run(client->rpc("client_rest_json_text", {{"_ref", "ABC"}})).data, QJsonValue(R"({"id" : "ABC"})"));
    EXPECT_EQ(run(client->rpc("client_rest_id", {{"_ref", "ABC"}})).data, QJsonValue(42));
}

TEST_F(PostgrestStack, ProcedureFailuresKeepTheRaisedMessage)
{
    // A plain raise exception has the SQLSTATE P0001, which the backend answers with 400. The
    // percent sign in the message is replaced by _ref, and the hint travels in its own field.
    const PostgrestException error = failure(client->rpc("client_rest_fail", {{"_ref", "XYZ"}}));
    EXPECT_EQ(error.status(), 400);
    EXPECT_EQ(error.code(), "P0001");
    EXPECT_EQ(error.message(), "Invalid code XYZ");
    EXPECT_EQ(error.hint(), "Ask the owner for a new code.");
    EXPECT_TRUE(error.toString().contains("Invalid code XYZ"));
}

TEST_F(PostgrestStack, SignedInOwnersReachOnlyTheirOwnCompany)
{
    const test::rest::RestOwner a = test::rest::RestOwner::create();
    const test::rest::RestOwner b = test::rest::RestOwner::create();
    // The lambda holds its own copy of the token, and requests made from here on act as owner a.
    client->gateway().setAccessTokenProvider([token = a.token] { return token; });

    const PostgrestResponse own = run(table("companies").select("id, user_id").eq("user_id", a.userId).maybeSingle());
    EXPECT_EQ(own.object().value("id").toString(), a.companyId);
    // Reading another owner's company is not an error: the row is filtered out and the list is
    // empty. Writing, tested next, is refused with an explicit error.
    EXPECT_EQ(run(table("companies").select("id").eq("id", b.companyId)).rows(), QJsonArray());

    const PostgrestException foreign = failure(table("companies").insert(QJsonObject{{"user_id", b.userId}}));
    EXPECT_EQ(foreign.status(), 403);
    EXPECT_EQ(foreign.code(), "42501");

    // Removing the provider makes the client anonymous again. The refusal is then 401 and no
    // longer the 403 a signed-in owner gets.
    client->gateway().setAccessTokenProvider({});
    EXPECT_EQ(failure(table("companies").select("id")).status(), 401);
}

} // namespace
} // namespace kestrel::supabase
