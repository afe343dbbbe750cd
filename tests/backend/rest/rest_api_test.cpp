// The Data API against the running stack: the query grammar, statuses, counts, writes, remote
// procedures and errors, over test-only tables made by the superuser.
#include "tests/backend/rest/rest_test_support.h"

#include "backend/server/core/jwt.h"
#include "tests/backend/support/stack_env.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include <gtest/gtest.h>

using namespace kestrel::test;
using namespace kestrel::test::rest;

namespace {

// Makes sure the shared tables exist once before the first test of the suite. The tests then run
// against the same database, so those that write use their own ids, batches or tables and leave
// the seeded authors and books as they were.
class RestApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureRestFixture(); }
};

QJsonDocument json(const char *text)
{
    // Text that does not parse gives a null document, so a typing slip in an expected value shows
    // up as a mismatch, not as a parse error.
    return QJsonDocument::fromJson(QByteArray(text));
}

// Draws an id from 100000 to 900099999, which fits an int and stays clear of the small ids of the
// seeded rows. Uniqueness rests on chance alone; nothing checks the table.
int uniqueId()
{
    return 100000 + static_cast<int>(QRandomGenerator::global()->bounded(900000000));
}

struct ReadCase {
    const char *query;
    const char *expected;
};

TEST_F(RestApi, ReadsFollowTheQueryGrammar)
{
    // A filter on an embed narrows only the embedded list: with rating=gt.4 authors 2 and 3 stay,
    // with empty lists. With !inner the parent goes too, so title=eq.E leaves author 2 alone. An
    // embed of many rows is an array, an embed of one row is an object or null. Book 4 has no
    // author, so author_id=neq.1 gives book 3 only, because a comparison with null is not true in
    // SQL.
    const ReadCase cases[] = {
        {"/rest_fx_authors?select=id,name&order=id", R"([{"id":1,"name":"Ann"},{"id":2,"name":"Bob"},{"id":3,"name":"Cy, Jr."}])"},
        {"/rest_fx_authors?select=who:name,rank::text&id=eq.1", R"([{"who":"Ann","rank":"2"}])"},
        {"/rest_fx_authors?select=name,rest_fx_books(id)&id=eq.1&rest_fx_books.order=id.desc",
         R"([{"name":"Ann","rest_fx_books":[{"id":2},{"id":1}]}])"},
        {"/rest_fx_books?select=id,author:rest_fx_authors(name)&id=in.(1,4)&order=id",
         R"([{"id":1,"author":{"name":"Ann"}},{"id":4,"author":null}])"},
        {"/rest_fx_books?select=id,author:author_id(id)&id=eq.3", R"([{"id":3,"author":{"id":2}}])"},
        {"/rest_fx_authors?select=id,rest_fx_profiles(bio)&id=in.(1,2)&order=id",
         R"([{"id":1,"rest_fx_profiles":{"bio":"Writes."}},{"id":2,"rest_fx_profiles":null}])"},
        {"/rest_fx_authors?select=id,rest_fx_books!inner(id)&rest_fx_books.title=eq.E", R"([{"id":2,"rest_fx_books":[{"id":3}]}])"},
        {"/rest_fx_authors?select=id,rest_fx_books(id)&rest_fx_books.rating=gt.4&order=id",
         R"([{"id":1,"rest_fx_books":[{"id":1}]},{"id":2,"rest_fx_books":[]},{"id":3,"rest_fx_books":[]}])"},
        {"/rest_fx_authors?select=id,rest_fx_books(id)&rest_fx_books.limit=1&rest_fx_books.order=id&id=eq.1",
         R"([{"id":1,"rest_fx_books":[{"id":1}]}])"},
        {"/rest_fx_authors?select=id&or=(name.eq.%22Cy,%20Jr.%22,rank.eq.2)&order=id", R"([{"id":1},{"id":3}])"},
        {"/rest_fx_authors?select=id&not.or=(id.eq.1,id.eq.2)", R"([{"id":3}])"},
        {"/rest_fx_authors?select=id&or=(id.eq.1,and(rank.eq.1,born.is.null))&order=id", R"([{"id":1},{"id":2}])"},
        {"/rest_fx_books?select=id&or=(title.ilike.%22*,d*%22)", R"([{"id":2}])"},
        {"/rest_fx_authors?select=id&name=in.(%22Cy,%20Jr.%22,Bob)&order=id", R"([{"id":2},{"id":3}])"},
        {"/rest_fx_books?select=id&id=not.in.(1,2,3)", R"([{"id":4}])"},
        {"/rest_fx_books?select=id&rating=gte.3&rating=lt.4.5", R"([{"id":3}])"},
        {"/rest_fx_books?select=id&rating=lte.1", R"([{"id":4}])"},
        {"/rest_fx_books?select=id&author_id=neq.1", R"([{"id":3}])"},
        {"/rest_fx_books?select=id&title=like.*b", R"([{"id":1}])"},
        {"/rest_fx_books?select=id&title=ilike.a*", R"([{"id":1}])"},
        {"/rest_fx_books?select=id&rating=is.null", R"([{"id":2}])"},
        {"/rest_fx_books?select=id&author_id=not.is.null&order=id", R"([{"id":1},{"id":2},{"id":3}])"},
        {"/rest_fx_books?select=id&tags=cs.%7By%7D&order=id", R"([{"id":1},{"id":2}])"},
        {"/rest_fx_books?select=id&tags=ov.%7Bx,z%7D", R"([{"id":1}])"},
        {"/rest_fx_books?select=id&meta->>k=eq.2", R"([{"id":3}])"},
        {"/rest_fx_books?select=k:meta->k&id=eq.1", R"([{"k":1}])"},
        {"/rest_fx_books?select=id&order=rating.desc.nullslast,id", R"([{"id":1},{"id":3},{"id":4},{"id":2}])"},
        {"/rest_fx_books?select=id&order=rating.asc.nullsfirst,id", R"([{"id":2},{"id":4},{"id":3},{"id":1}])"},
        {"/rest_fx_books?select=id&order=id&limit=2&offset=1", R"([{"id":2},{"id":3}])"},
        {"/rest_fx_books?select=rating,published,tags&id=eq.1",
         R"([{"rating":4.5,"published":"2024-01-01T10:00:00+00:00","tags":["x","y"]}])"},
        {"/rest_fx_books?id=eq.999", "[]"},
    };
    for (const ReadCase &c : cases) {
        const HttpReply reply = restCall("GET", QString::fromUtf8(c.query));
        EXPECT_EQ(reply.status, 200) << c.query << ' ' << reply.body.toStdString();
        // Comparing documents ignores the order of keys in an object but not the order of an
        // array, so queries that give several rows state an order.
        EXPECT_EQ(reply.json(), json(c.expected)) << c.query << " gave " << reply.body.toStdString();
    }
}

TEST_F(RestApi, CountsRangesAndSingularAnswers)
{
    // One row out of three is a partial answer, hence 206. The range counts from zero and includes
    // both ends, so a single first row is 0-0, and the total follows the slash.
    HttpReply reply = restCall("GET", "/rest_fx_authors?select=id&order=id&limit=1", {{"Prefer", "count=exact"}});
    EXPECT_EQ(reply.status, 206);
    EXPECT_EQ(reply.header("content-range"), "0-0/3");

    // Rows 1 to 2 are the second and third, ids 2 and 3. No count was asked for, so the total is a
    // star and the status stays 200 even though a row was left out.
    reply = restCall("GET", "/rest_fx_authors?select=id&order=id", {{"Range", "1-2"}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("content-range"), "1-2/*");
    EXPECT_EQ(reply.json(), json(R"([{"id":2},{"id":3}])"));

    // HEAD carries the same count and range as a read of all three rows, but no body. The range
    // covers the full total, so the status is 200 and not 206.
    reply = restCall("HEAD", "/rest_fx_authors", {{"Prefer", "count=exact"}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("content-range"), "0-2/3");
    EXPECT_TRUE(reply.body.isEmpty());

    // With no rows there is no first or last position to name, so a star takes the place of the
    // range.
    reply = restCall("GET", "/rest_fx_authors?id=eq.999", {{"Prefer", "count=exact"}});
    EXPECT_EQ(reply.header("content-range"), "*/0");

    // This Accept type asks for the row itself instead of an array around it, which holds only if
    // exactly one row matches.
    reply = restCall("GET", "/rest_fx_authors?select=name&id=eq.2", {{"Accept", "application/vnd.pgrst.object+json"}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), json(R"({"name":"Bob"})"));

    // Both ways of missing exactly one row, none and several, give the same code; only the details
    // tell them apart by the row count.
    const QPair<const char *, const char *> notOne[] = {{"/rest_fx_authors?id=eq.999", "0 rows"}, {"/rest_fx_authors", "3 rows"}};
    for (const auto &[query, details] : notOne) {
        reply = restCall("GET", QString::fromLatin1(query), {{"Accept", "application/vnd.pgrst.object+json"}});
        EXPECT_EQ(reply.status, 406) << query;
        EXPECT_EQ(reply.json()["code"].toString(), "PGRST116");
        EXPECT_TRUE(reply.json()["details"].toString().contains(QLatin1String(details))) << reply.body.toStdString();
    }
}

TEST_F(RestApi, InsertsUpsertsUpdatesAndDeletes)
{
    // The steps below build on each other, so their order matters. The id ties the first three
    // writes to one row, and the batch, new on each run, keeps the later updates and deletes to
    // rows made here.
    const int id = uniqueId();
    const QString batch = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString filter = QStringLiteral("/rest_fx_notes?batch=eq.%1").arg(batch);

    // Without a Prefer header asking for the representation, an insert answers 201 with an empty
    // body.
    HttpReply reply = restCall("POST", "/rest_fx_notes", {}, QStringLiteral(R"({"id":%1,"body":"a","batch":"%2","n":1})").arg(id).arg(batch).toUtf8());
    EXPECT_EQ(reply.status, 201);
    EXPECT_TRUE(reply.body.isEmpty());

    // Merge keeps the columns the body leaves out.
    reply = restCall("POST", "/rest_fx_notes?on_conflict=id&select=id,body,n",
                     {{"Prefer", "return=representation, resolution=merge-duplicates"}},
                     QStringLiteral(R"({"id":%1,"body":"b"})").arg(id).toUtf8());
    EXPECT_EQ(reply.status, 201);
    // The body changes from a to b, while n is still the 1 of the first insert.
    EXPECT_EQ(reply.json(), QJsonDocument::fromJson(QStringLiteral(R"([{"id":%1,"body":"b","n":1}])").arg(id).toUtf8()));

    reply = restCall("POST", "/rest_fx_notes", {{"Prefer", "return=representation,resolution=ignore-duplicates"}},
                     QStringLiteral(R"({"id":%1,"body":"c"})").arg(id).toUtf8());
    EXPECT_EQ(reply.status, 201);
    // The row exists, so nothing is written and the representation is empty, yet the status is
    // still 201. Body c must not replace b, which the delete further down relies on.
    EXPECT_EQ(reply.json(), json("[]"));

    // An array with columns=: absent keys take the DEFAULT with missing=default.
    reply = restCall("POST", "/rest_fx_notes?columns=%22body%22,%22batch%22,%22n%22&select=body,n&order=body",
                     {{"Prefer", "return=representation,missing=default"}},
                     QStringLiteral(R"([{"body":"x","batch":"%1"},{"body":"y","batch":"%1","n":2}])").arg(batch).toUtf8());
    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(reply.json().array().size(), 2);
    // Row x was sent without n and gets the column's default of 7; row y keeps the 2 it was sent
    // with.
    EXPECT_TRUE(reply.json().array().contains(QJsonObject{{"body", "x"}, {"n", 7}})) << reply.body.toStdString();

    reply = restCall("PATCH", filter + QStringLiteral("&n=lt.5&select=body"), {{"Prefer", "return=representation"}},
                     R"({"n":9})");
    EXPECT_EQ(reply.status, 200);
    // The batch now holds b with n 1, x with n 7 and y with n 2. The filter n=lt.5 takes b and y,
    // and both become 9.
    EXPECT_EQ(reply.json().array().size(), 2) << reply.body.toStdString();

    // Moves x to n 10 and shows that an update answers 204 when no representation is asked for.
    // Rows b and y stay as the only ones with n 9.
    reply = restCall("PATCH", filter + QStringLiteral("&body=eq.x"), {}, R"({"n":10})");
    EXPECT_EQ(reply.status, 204);

    // A singular write that touches two rows is refused and rolled back.
    reply = restCall("PATCH", filter + QStringLiteral("&n=eq.9"),
                     {{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}}, R"({"n":11})");
    EXPECT_EQ(reply.status, 406);
    // Read by the superuser, past the API, to show that b and y still have n 9. Had the update
    // been kept before the row count was checked, this would be 0.
    EXPECT_EQ(superuserValue("select count(*) from public.rest_fx_notes where batch = $1 and n = 9", {batch.toUtf8()}), "2");

    // Order applies to the rows a delete returns as well, which makes the array comparison below
    // reliable.
    reply = restCall("DELETE", filter + QStringLiteral("&n=eq.9&select=body&order=body"), {{"Prefer", "return=representation"}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), json(R"([{"body":"b"},{"body":"y"}])"));

    reply = restCall("DELETE", filter, {{"Prefer", "count=exact"}});
    EXPECT_EQ(reply.status, 204);
    // Only x is left in the batch. The deleted rows are not returned, so there is a total of 1 but
    // no range.
    EXPECT_EQ(reply.header("content-range"), "*/1");
    EXPECT_EQ(restCall("GET", filter).json(), json("[]"));
}

TEST_F(RestApi, CallsRemoteProceduresByArgumentName)
{
    struct Call {
        const char *method;
        const char *path;
        const char *body;
        int status;
        const char *expected;
    };
    // Arguments are matched by name, so {"b":2,"a":1} gives 3 whatever their order, and {"a":1}
    // gives 11 because b falls back to its default of 10. POST takes arguments from the body and
    // GET from the URL. For a function that returns table rows, select, embeds and filters work on
    // the result, as id=eq.2 does here. A single row comes back as an object, a set of plain
    // values as an array.
    const Call calls[] = {
        {"POST", "/rpc/rest_fx_add", R"({"a":1})", 200, "11"},
        {"POST", "/rpc/rest_fx_add", R"({"b":2,"a":1})", 200, "3"},
        {"GET", "/rpc/rest_fx_add?a=2&b=3", "", 200, "5"},
        {"POST", "/rpc/rest_fx_books_of?select=id", R"({"author":"Ann"})", 200, R"([{"id":1},{"id":2}])"},
        {"POST", "/rpc/rest_fx_books_of?select=id,rest_fx_authors(name)&id=eq.2", R"({"author":"Ann"})", 200,
         R"([{"id":2,"rest_fx_authors":{"name":"Ann"}}])"},
        {"GET", "/rpc/rest_fx_books_of?author=Bob&select=title", "", 200, R"([{"title":"E"}])"},
        {"POST", "/rpc/rest_fx_names", "", 200, R"(["Ann","Bob","Cy, Jr."])"},
        {"POST", "/rpc/rest_fx_author", R"({"aid":2})", 200, R"({"id":2,"name":"Bob","born":null,"rank":1})"},
        {"POST", "/rpc/rest_fx_echo", R"({"x":[1,2]})", 200, R"({"x":[1,2]})"},
        {"POST", "/rpc/rest_fx_nothing", "", 204, ""},
    };
    for (const Call &call : calls) {
        const HttpReply reply = restCall(call.method, QString::fromUtf8(call.path), {}, QByteArray(call.body));
        EXPECT_EQ(reply.status, call.status) << call.path << ' ' << reply.body.toStdString();
        // The 204 case has no body to compare, so only its status is checked.
        if (call.status == 200) {
            // Some results are bare values such as 11, while QJsonDocument is built around an
            // object or array at the top level. Wrapping both sides in brackets lets one
            // comparison serve numbers, arrays and objects alike.
            const QByteArray wrapped = '[' + QByteArray(call.expected) + ']';
            EXPECT_EQ(QJsonDocument::fromJson('[' + reply.body + ']'), QJsonDocument::fromJson(wrapped))
                << call.path << " gave " << reply.body.toStdString();
        }
    }
}

struct ErrorCase {
    const char *method;
    const char *path;
    const char *body;
    // Sent along with the request; several cases fail only because of a header here, such as the
    // profile, the range or the content type.
    QList<QPair<QByteArray, QByteArray>> headers;
    int status;
    const char *code;
    const char *message; // a part of the message, or empty
};

TEST_F(RestApi, ErrorsCarryTheServiceCodesAndStatuses)
{
    // Codes starting with PGRST come from the API itself, the others are PostgreSQL's own and pass
    // through. With three authors, offset=10 under an exact count starts past the end and gives
    // 416. A function reached by GET may not write, so rest_fx_note fails with 25006 and 405. An
    // error raised with code PT402 sets the status to 402, while any other text ends as P0001 with
    // 400.
    const ErrorCase cases[] = {
        {"GET", "/rest_fx_nowhere", "", {}, 404, "PGRST205", "rest_fx_nowhere"},
        {"GET", "/rest_fx_authors?select=nope", "", {}, 400, "42703", "does not exist"},
        {"GET", "/rest_fx_authors?id=zz.1", "", {}, 400, "PGRST100", "failed to parse filter"},
        {"GET", "/rest_fx_authors?select=id,", "", {}, 400, "PGRST100", "select"},
        {"GET", "/rest_fx_authors?or=(id.eq.1", "", {}, 400, "PGRST100", ""},
        {"GET", "/rest_fx_authors?limit=-3", "", {}, 400, "PGRST100", ""},
        {"GET", "/rest_fx_authors?select=id,rest_fx_notes(*)", "", {}, 400, "PGRST200", "relationship"},
        {"GET", "/rest_fx_authors?rest_fx_books.id=eq.1", "", {}, 400, "PGRST108", ""},
        {"GET", "/rest_fx_authors?id=eq.abc", "", {}, 400, "22P02", "invalid input syntax"},
        {"GET", "/rest_fx_authors", "", {{"Accept-Profile", "private"}}, 406, "PGRST106", ""},
        {"GET", "/rest_fx_authors", "", {{"Range", "5-2"}}, 416, "PGRST103", ""},
        {"GET", "/rest_fx_authors?offset=10", "", {{"Prefer", "count=exact"}}, 416, "PGRST103", ""},
        {"POST", "/rest_fx_notes", "{not json", {}, 400, "PGRST102", ""},
        {"POST", "/rest_fx_notes", "[1,2]", {}, 400, "PGRST102", ""},
        {"POST", "/rest_fx_notes", R"({"nope":1})", {}, 400, "42703", R"(column "nope" of relation "rest_fx_notes" does not exist)"},
        {"POST", "/rest_fx_notes?columns=%22nope%22", R"([{"body":"x"}])", {}, 400, "PGRST204", ""},
        {"POST", "/rest_fx_notes", R"({"n":1})", {}, 400, "23502", "null value"},
        {"POST", "/rest_fx_authors", R"({"id":1,"name":"Ann"})", {}, 409, "23505", "duplicate key value violates unique constraint"},
        {"POST", "/rest_fx_books", R"({"id":-1,"author_id":999})", {}, 409, "23503", "foreign key"},
        {"POST", "/rest_fx_notes", R"({"body":"x"})", {{"Content-Type", "text/plain"}}, 415, "PGRST107", ""},
        {"POST", "/rpc/rest_fx_missing", "{}", {}, 404, "PGRST202", ""},
        {"POST", "/rpc/rest_fx_add", R"({"zz":1})", {}, 404, "PGRST202", "rest_fx_add(zz)"},
        {"POST", "/rpc/rest_fx_fail", R"({"code":"x"})", {}, 400, "P0001", "failed on purpose: x"},
        {"POST", "/rpc/rest_fx_fail", R"({"code":"PT402"})", {}, 402, "PT402", "Payment required"},
        {"GET", "/rpc/rest_fx_note?body=x", "", {}, 405, "25006", ""},
        {"PATCH", "/rpc/rest_fx_add", "{}", {}, 405, "PGRST101", ""},
        {"GET", "/companies", "", {}, 401, "42501", "permission denied"},
    };
    for (const ErrorCase &c : cases) {
        const HttpReply reply = restCall(c.method, QString::fromUtf8(c.path), c.headers, QByteArray(c.body));
        EXPECT_EQ(reply.status, c.status) << c.method << ' ' << c.path << ' ' << reply.body.toStdString();
        const QJsonObject body = reply.json().object();
        EXPECT_EQ(body.value("code").toString(), QString::fromLatin1(c.code)) << c.path << ' ' << reply.body.toStdString();
        // The message is matched by a part only, so the wording around it may change without
        // breaking the case.
        EXPECT_TRUE(body.value("message").toString().contains(QString::fromUtf8(c.message))) << reply.body.toStdString();
        // Both keys must be present even when they have nothing to say, so clients can read them
        // without testing for them first.
        EXPECT_TRUE(body.contains("details") && body.contains("hint")) << reply.body.toStdString();
    }
    // A refused insert leaves nothing behind.
    EXPECT_EQ(superuserValue("select count(*) from public.rest_fx_books where id = -1"), "0");
}

TEST_F(RestApi, GatewayRefusesMissingKeysAndBadTokens)
{
    const StackEnv &env = StackEnv::get();
    const QString url = env.backendUrl + QStringLiteral("/rest/v1/rest_fx_authors");
    // Uses httpRequest directly so that the request carries no key at all.
    HttpReply reply = httpRequest("GET", url);
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.json()["message"].toString(), "No API key found in request");

    reply = httpRequest("GET", url, {{"apikey", "not-a-key"}});
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.json()["message"].toString(), "Invalid API key");

    // The token has the right signature and a role, and ran out two minutes ago, so expiry is its
    // only fault and the answer must be the code for that, PGRST303.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray expired = kestrel::backend::jwt::sign(
        QJsonObject{{"role", "authenticated"}, {"sub", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"exp", now - 120}},
        env.jwtSecret);
    reply = restCall("GET", "/rest_fx_authors", {}, {}, expired);
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.json()["code"].toString(), "PGRST303");
    EXPECT_TRUE(reply.header("www-authenticate").startsWith("Bearer error=\"invalid_token\""));

    // The claims are fine but the key is not the project's, so the service_role it asks for must
    // not be granted. The code differs from that of an expired token.
    const QByteArray forged = kestrel::backend::jwt::sign(QJsonObject{{"role", "service_role"}}, "another secret");
    reply = restCall("GET", "/rest_fx_authors", {}, {}, forged);
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.json()["code"].toString(), "PGRST301");

    // Builds a token with alg none by hand. The trailing dot leaves the signature part empty while
    // keeping the three parts a JWT has, so it is the algorithm that gets refused and not the
    // shape.
    const QByteArray unsigned_ = QByteArray(R"({"alg":"none","typ":"JWT"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
                                 '.' + QByteArray(R"({"role":"service_role"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + '.';
    reply = restCall("GET", "/rest_fx_authors", {}, {}, unsigned_);
    EXPECT_EQ(reply.status, 401);
}

// Tokens the project did not sign, or not for now, are refused by every surface alike.
TEST_F(RestApi, EverySurfaceRefusesTokensItDidNotSignForNow)
{
    const StackEnv &env = StackEnv::get();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Valid for the next ten minutes and complete for each surface. The refused tokens below are
    // built from these claims, and the end of the test shows that they pass when signed properly.
    const QJsonObject claims{{"role", "authenticated"}, {"sub", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                             {"aud", "authenticated"}, {"session_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                             {"exp", double(now + 600)}};
    // JWT parts use the URL form of base64 without padding, so the plain encoding would make the
    // token malformed for the wrong reason.
    const auto encode = [](const QJsonObject &object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    // Signed with the project's secret under the header given (HS256 is the only one taken).
    const auto signedAs = [&](const char *algorithm, QCryptographicHash::Algorithm hash, const QJsonObject &body) {
        // The signature covers the encoded header, the dot and the encoded claims exactly as sent,
        // so the same bytes are used for both the hash and the token.
        const QByteArray input = encode({{"alg", algorithm}, {"typ", "JWT"}}) + '.' + encode(body);
        return input + '.' +
               QMessageAuthenticationCode::hash(input, env.jwtSecret, hash).toBase64(QByteArray::Base64UrlEncoding |
                                                                                       QByteArray::OmitTrailingEquals);
    };
    // Works on a copy, so one case can't affect the next. An undefined value removes the claim
    // instead of setting it.
    auto with = [&](const char *key, const QJsonValue &value) {
        QJsonObject changed = claims;
        if (value.isUndefined())
            changed.remove(QLatin1String(key));
        else
            changed.insert(QLatin1String(key), value);
        return changed;
    };

    // Each token departs from the good one in a single respect: the algorithm, the key, or one
    // time claim. The HS384 and HS512 tokens carry correct signatures under the project's secret,
    // so they are refused for the algorithm alone. The expiry given as text lies in the future, so
    // it is refused for its type.
    const struct {
        const char *name;
        QByteArray token;
    } refused[] = {
        {"alg none", encode({{"alg", "none"}, {"typ", "JWT"}}) + '.' + encode(claims) + '.'},
        {"alg HS384", signedAs("HS384", QCryptographicHash::Sha384, claims)},
        {"alg HS512", signedAs("HS512", QCryptographicHash::Sha512, claims)},
        {"alg RS256 over an HMAC", signedAs("RS256", QCryptographicHash::Sha256, claims)},
        {"another project's key", kestrel::backend::jwt::sign(claims, "another-project-secret-of-32-chars!!")},
        {"expired past the skew", kestrel::backend::jwt::sign(with("exp", double(now - 3600)), env.jwtSecret)},
        {"not valid before an hour from now", kestrel::backend::jwt::sign(with("nbf", double(now + 3600)), env.jwtSecret)},
        {"expiry as text", kestrel::backend::jwt::sign(with("exp", QString::number(now + 600)), env.jwtSecret)},
    };
    // This local hides the json() helper for the rest of the test.
    const Headers json{{"Content-Type", "application/json"}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        // The key in apikey is valid, so the gateway's key check passes and the bearer token is
        // what gets judged.
        const Headers bearer{{"apikey", env.anonKey}, {"Authorization", "Bearer " + c.token}};
        // The refusal is common to the surfaces but the status is not: the data API and the
        // functions answer 401, the user endpoint 403.
        EXPECT_EQ(restCall("GET", "/rest_fx_authors", {}, {}, c.token).status, 401);
        EXPECT_EQ(httpRequest("GET", env.backendUrl + "/auth/v1/user", bearer).status, 403);
        EXPECT_EQ(httpRequest("POST", env.backendUrl + "/functions/v1/repair-legacy-account", bearer + json, "{}").status, 401);
        const HttpReply storage =
            httpRequest("POST", env.backendUrl + "/storage/v1/object/list/compliance-docs", bearer + json, R"({"prefix":""})");
        // Storage may answer with one of three statuses. The line after it checks what matters
        // more: a listing is a JSON array, so a body starting with a bracket would mean that files
        // were listed.
        EXPECT_TRUE(storage.status == 400 || storage.status == 401 || storage.status == 403) << storage.status << storage.body.constData();
        EXPECT_FALSE(storage.body.startsWith("["));
    }
    // The same claims signed as the project signs them pass; without exp too, as the hosted data
    // API takes them (only the project's secret makes one).
    EXPECT_EQ(restCall("GET", "/rest_fx_authors", {}, {}, kestrel::backend::jwt::sign(claims, env.jwtSecret)).status, 200);
    EXPECT_EQ(restCall("GET", "/rest_fx_authors", {}, {}, kestrel::backend::jwt::sign(with("exp", QJsonValue::Undefined), env.jwtSecret)).status,
              200);
}

// A write's COMMIT travels with its statement; a constraint checked only at COMMIT must still turn
// the answer into the failure and keep nothing.
TEST_F(RestApi, AWriteWhoseCommitFailsAnswersTheFailureAndKeepsNothing)
{
    // Twelve hex digits of a fresh UUID give each run its own table, so an earlier run that
    // stopped before the drop does not get in the way.
    const QString table = QStringLiteral("rest_fx_deferred_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    // The column parent points back into the same table and is checked at COMMIT, so a statement
    // with parent 99 succeeds at first and fails only at the end. The grant lets the API's calls
    // get as far as the constraint.
    for (const char *sql : {"create table public.%1 (id int primary key, parent int references public.%1 (id)"
                            " deferrable initially deferred)",
                            "grant select, insert, update on public.%1 to anon"})
        superuserRows(QString::fromLatin1(sql).arg(table).toUtf8());
    const struct {
        const char *what;
        QByteArray method;
        QString path;
        QByteArray body;
        QByteArray prefer;
    } cases[] = {
        {"insert", "POST", QLatin1Char('/') + table, R"({"id":1,"parent":99})", {}},
        {"insert with representation", "POST", QLatin1Char('/') + table, R"({"id":2,"parent":99})", "return=representation"},
        {"update", "PATCH", QLatin1Char('/') + table + QStringLiteral("?id=eq.3"), R"({"parent":99})", {}},
    };
    // Row 3 gives the PATCH case something to update. Its null parent meets the constraint.
    superuserRows(QStringLiteral("insert into public.%1 values (3, null)").arg(table).toUtf8());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Headers headers{{"Content-Type", "application/json"}};
        if (!c.prefer.isEmpty())
            headers.append({"Prefer", c.prefer});
        const HttpReply reply = restCall(c.method, c.path, headers, c.body);
        // The insert alone would have been 201, and with representation its row would have been
        // ready to send. The failed COMMIT must replace both with 409 and the foreign key code.
        EXPECT_EQ(reply.status, 409) << reply.body.constData();
        EXPECT_EQ(reply.json()[QStringLiteral("code")].toString(), QStringLiteral("23503"));
    }
    // One row and no parent gives 1:0, since coalesce turns the null maximum into 0. A kept update
    // would give 1:99, and one kept insert 2:99.
    EXPECT_EQ(superuserValue(QStringLiteral("select count(*) || ':' || coalesce(max(parent), 0) from public.%1").arg(table).toUtf8()), "1:0");
    superuserRows(QStringLiteral("drop table public.%1").arg(table).toUtf8());
}

TEST_F(RestApi, RefusesBodiesOverOneMebibyte)
{
    // The text is ten bytes over 1024 * 1024 and the JSON around it adds eleven more, so the body
    // is 21 bytes past the limit.
    const QByteArray big = R"({"body":")" + QByteArray(1024 * 1024 + 10, 'x') + R"("})";
    const HttpReply reply = restCall("POST", "/rest_fx_notes", {}, big);
    EXPECT_EQ(reply.status, 413);
    // The refusal must still be a JSON object, as other errors are, even though the body was
    // turned down for its size.
    EXPECT_TRUE(reply.json().isObject());
}

TEST_F(RestApi, SeesTablesCreatedAfterTheServerStarted)
{
    const QString table = QStringLiteral("rest_fx_late_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    // Asking before the table exists is part of the test: the server has now looked for this name
    // and not found it, and must not hold on to that answer.
    EXPECT_EQ(restCall("GET", QLatin1Char('/') + table).status, 404);
    for (const char *sql : {"create table public.%1 (id int primary key, label text)", "insert into public.%1 values (1, 'x')",
                            "grant select on public.%1 to anon"})
        superuserRows(QString::fromLatin1(sql).arg(table).toUtf8());
    // Sent straight after the statements above with no wait or restart, so the new table must be
    // known by the very next request.
    const HttpReply reply = restCall("GET", QLatin1Char('/') + table + QStringLiteral("?select=label"));
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.json(), json(R"([{"label":"x"}])"));
    superuserRows(QStringLiteral("drop table public.%1").arg(table).toUtf8());
}

TEST_F(RestApi, ValuesNeverChangeTheStatement)
{
    // Text that would be SQL if pasted is only ever a value or a refused name.
    const char *queries[] = {
        "/rest_fx_authors?name=eq.x'%3B%20drop%20table%20rest_fx_books%3B--",
        "/rest_fx_authors?or=(name.eq.%22a)%20or%20(1=1%22)",
        "/rest_fx_authors?select=id,%22name%22%22;drop%22",
        "/rest_fx_authors?order=id;drop",
        "/rest_fx_authors?meta->>%27%20or%201=1--=eq.1",
    };
    for (const char *query : queries) {
        const HttpReply reply = restCall("GET", QString::fromUtf8(query));
        // Either outcome is right: the text is taken as a value that matches no row, or it is
        // refused as a name or as grammar. A 500 would mean that it got further than that.
        EXPECT_TRUE(reply.status == 200 || reply.status == 400) << query << ' ' << reply.status;
        if (reply.status == 200) {
            // Rows here would mean that part of the text had acted as a condition, as the 1=1 in
            // the second query would.
            EXPECT_EQ(reply.json(), json("[]")) << query;
        }
    }
    // All four seeded books are still there, so neither of the drop texts ran.
    EXPECT_EQ(superuserValue("select count(*) from public.rest_fx_books"), "4");
}

// PostgreSQL ends a text at a NUL, so a value holding one would name fewer rows than it says: a
// delete of "mine<NUL>x" would delete "mine". Any value holding one is refused before anything runs.
TEST_F(RestApi, ValuesHoldingANulAreRefusedBeforeAnythingRuns)
{
    // The value is known to this test alone, so a count by batch sees just the row inserted below.
    const QString batch = QStringLiteral("nul-%1").arg(uniqueId());
    superuserRows("insert into public.rest_fx_notes (body, batch) values ('Keep', $1)", {batch.toUtf8()});
    // Counts anew on each call, past the API, whether the row still carries its batch.
    const auto kept = [&] { return superuserValue("select count(*) from public.rest_fx_notes where batch = $1", {batch.toUtf8()}); };
    // Percent-encoded, so the server decodes it to a NUL inside the value. Cut at that point,
    // batch plus tail would equal batch itself and match the kept row.
    const QString tail = QStringLiteral("%00tail");

    // The NUL is placed in each spot a value can come from: a plain filter, a list, a logic group,
    // a second filter beside a good one, a JSON body, and function arguments by body and by URL.
    // In the array insert the first row is fine, to show that it is not stored without the second.
    const struct {
        const char *method;
        QString path;
        QByteArray body;
    } cases[] = {
        {"DELETE", "/rest_fx_notes?batch=eq." + batch + tail, {}},
        {"DELETE", "/rest_fx_notes?batch=in.(" + batch + tail + ")", {}},
        {"DELETE", "/rest_fx_notes?or=(batch.eq." + batch + tail + ")", {}},
        {"DELETE", "/rest_fx_notes?batch=eq." + batch + "&body=like.Keep" + tail, {}},
        {"PATCH", "/rest_fx_notes?batch=eq." + batch, R"({"body":"Kept\u0000changed"})"},
        {"PATCH", "/rest_fx_notes?batch=eq." + batch, R"({"body":"x","batch":"a\u0000b"})"},
        {"POST", "/rest_fx_notes", R"([{"body":"ok"},{"body":"new\u0000row"}])"},
        {"POST", "/rpc/rest_fx_note", R"({"body":"via\u0000rpc"})"},
        {"GET", "/rpc/rest_fx_books_of?author=Ann" + tail, {}},
    };
    for (const auto &c : cases) {
        const HttpReply reply = restCall(c.method, c.path, {{"Content-Type", "application/json"}}, c.body);
        EXPECT_EQ(reply.status, 400) << c.method << ' ' << c.path.toStdString() << ' ' << reply.body.toStdString();
        // Checked after each call and not once at the end, so a lost row is reported with the
        // request that removed it. It also catches the PATCH that would have renamed the batch.
        EXPECT_EQ(kept(), "1") << c.method << ' ' << c.path.toStdString();
    }
    // These are the texts that would be stored if a body were cut at its NUL, plus ok from the
    // array's good row. The count runs over the whole table because the inserted rows have no
    // batch to find them by.
    EXPECT_EQ(superuserValue("select count(*) from public.rest_fx_notes where body in ('ok', 'new', 'via', 'Kept')"), "0");
    // The count above looks for the new texts; this shows that the old one is still in place, so
    // no PATCH changed the row in another way.
    EXPECT_EQ(superuserValue("select body from public.rest_fx_notes where batch = $1", {batch.toUtf8()}), "Keep");
}

} // namespace
