// The storage surface against the running stack: every object operation runs as the caller, so
// these tests show what the bucket's row-level security policies let each caller do.
#include "backend/server/core/jwt.h"
#include "tests/backend/http/raw_http.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/backend/support/http_client.h"
#include "tests/backend/support/stack_env.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kestrel::test {
namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The same text serves as the bucket in request paths, as the first part of a signed token's url
// claim, and as the folder name below the run folder's storage directory, which some tests read
// directly.
const QString kBucket = QStringLiteral("compliance-docs");

QString storageUrl(const QString &path)
{
    // The path must begin with a slash. Signed links come back from the server relative to this
    // same base, which is why fetchSigned can pass them straight in.
    return StackEnv::get().backendUrl + QStringLiteral("/storage/v1") + path;
}

QString objectUrl(const QString &name)
{
    // The two-argument form of arg fills both places in one pass, so a percent sign inside the
    // name is not taken for another placeholder.
    return storageUrl(QStringLiteral("/object/%1/%2").arg(kBucket, name));
}

QByteArray jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The logical status hosted storage puts inside its 400 answers.
QString logicalStatus(const HttpReply &reply)
{
    // An answer without this field, such as a success, gives an empty string, so comparing with an
    // expected code also fails when the call was not refused at all.
    return reply.json().object().value(QStringLiteral("statusCode")).toString();
}

HttpReply upload(const Headers &caller, const QString &name, const QByteArray &body, const QByteArray &upsert = "false")
{
    // The caller's headers are copied and the upload's own are added behind them. The content type
    // and cache lifetime set here are the values that the first test reads back from the stored
    // object.
    Headers headers = caller;
    headers.emplaceBack("x-upsert", upsert);
    headers.emplaceBack("content-type", "text/plain;charset=UTF-8");
    headers.emplaceBack("cache-control", "max-age=3600");
    return httpRequest("POST", objectUrl(name), headers, body);
}

HttpReply list(const Headers &caller, const QJsonObject &options)
{
    Headers headers = caller;
    headers.emplaceBack("content-type", "application/json");
    // The options become the JSON body unchanged, so tests can also send values of the wrong type
    // and look at the refusal.
    return httpRequest("POST", storageUrl(QStringLiteral("/object/list/") + kBucket), headers, jsonText(options));
}

QStringList entryNames(const HttpReply &reply)
{
    // An error answer is an object rather than an array and gives an empty list here, the same as
    // an empty folder. Check the status first where the difference matters.
    QStringList names;
    for (const QJsonValue &entry : reply.json().array())
        names.append(entry[QStringLiteral("name")].toString());
    return names;
}

HttpReply sign(const Headers &caller, const QString &name, int seconds)
{
    Headers headers = caller;
    headers.emplaceBack("content-type", "application/json");
    // On success the answer's signedURL holds a path relative to the storage base with the token
    // in its query, ready for fetchSigned.
    return httpRequest("POST", storageUrl(QStringLiteral("/object/sign/%1/%2").arg(kBucket, name)), headers,
                       jsonText(QJsonObject{{QStringLiteral("expiresIn"), seconds}}));
}

// Fetches a signed link the way the client does (no credentials; the path encoded by the URL).
HttpReply fetchSigned(const QString &signedUrl)
{
    return httpRequest("GET", storageUrl(signedUrl));
}

QString signedLinkWithToken(const QString &name, const QJsonObject &claims)
{
    // Signing with the stack's own secret gives the token a valid signature, so a refusal must
    // come from the claims. The name only fills the path; the claims are taken as given, which
    // lets a test leave out the url or set a past expiry.
    return QStringLiteral("/object/sign/%1/%2?token=%3")
        .arg(kBucket, name, QString::fromLatin1(backend::jwt::sign(claims, StackEnv::get().jwtSecret)));
}

// A request written byte for byte on a socket: the URL path exactly as given (no dot-segment
// clean-up, which an HTTP client library does), and HEAD without waiting for a body.
HttpReply rawRequest(const QByteArray &method, const QByteArray &rawPath, const Headers &headers, const QByteArray &body = {})
{
    // Failures are not reported here. If the connection cannot be made, the caller gets a
    // default-constructed reply, and if the answer stops early, it gets whatever had arrived, so
    // the caller's check of the status has to catch both.
    const QUrl base(StackEnv::get().backendUrl);
    QTcpSocket socket;
    // The backend address must name its port: QUrl::port() returns -1 for an address without one,
    // and the cast would turn that into 65535.
    socket.connectToHost(base.host(), static_cast<quint16>(base.port()));
    HttpReply reply;
    if (!socket.waitForConnected(5000))
        return reply;
    // The path goes in untouched, so the caller must already have encoded spaces and non-ASCII
    // letters. Content-Length is sent even when it is 0.
    QByteArray request = method + ' ' + rawPath + " HTTP/1.1\r\nHost: " + base.authority().toUtf8() +
                         "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto &[name, value] : headers)
        request += name + ": " + value + "\r\n";
    socket.write(request + "\r\n" + body);
    // The server keeps the connection open, so the answer ends where its Content-Length says.
    QByteArray response;
    qsizetype headerEnd = -1;
    qsizetype expected = -1;
    // Until the blank line after the headers has arrived, expected is -1 and the loop keeps
    // reading; after that it stops at the computed total. Five seconds without new data also end
    // it, so a stalled server cannot hang the test.
    while ((expected < 0 || response.size() < expected) && socket.waitForReadyRead(5000)) {
        response += socket.readAll();
        headerEnd = response.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            continue;
        // Splitting at the line feed leaves a carriage return at the end of each line, which the
        // trimming below removes from the header values. In a status line such as "HTTP/1.1 200
        // OK" the second word is the code.
        const QList<QByteArray> lines = response.left(headerEnd).split('\n');
        reply.status = lines.value(0).split(' ').value(1).toInt();
        // The head is parsed again on every later read of a long body, so the headers from the
        // previous round must go or they would be listed twice.
        reply.headers.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                reply.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        // With the blank line found at 150 and a Content-Length of 10, the answer is complete at
        // 150 + 4 + 10 = 164 bytes. A HEAD answer states the length of a body it does not send, so
        // there the total is 154; waiting for more would run into the timeout.
        expected = headerEnd + 4 + (method == "HEAD" ? 0 : reply.header("content-length").toLongLong());
    }
    // Bytes that came after the headers are kept for HEAD too, so a test can notice a body that
    // should not have been sent.
    if (headerEnd >= 0)
        reply.body = response.mid(headerEnd + 4);
    return reply;
}

// Shares two owners of different companies among all tests of the suite in this process. By
// convention ownerA is the caller under test and ownerB the other company. The owners and their
// accounts persist from test to test, so a test keeps apart from the others through the object
// names it picks.
class StorageObjectsTest : public ::testing::Test {
protected:
    // Owners are made once for the suite; a failure to make them fails each test (a throwing
    // SetUpTestSuite would only mark the tests skipped).
    void SetUp() override
    {
        // Both must exist: a pair left incomplete by an earlier failure is made again from the
        // start.
        if (ownerA && ownerB)
            return;
        try {
            ownerA = std::make_unique<StorageOwner>(StorageOwner::create());
            ownerB = std::make_unique<StorageOwner>(StorageOwner::create());
        } catch (const std::exception &error) {
            // If the second owner failed, the first is dropped as well, so the next test begins
            // with a new pair. FAIL is fatal in SetUp, and GoogleTest then leaves out the test
            // body, which would otherwise dereference a null owner.
            ownerA.reset();
            FAIL() << "could not create the test owners: " << error.what();
        }
    }
    static void TearDownTestSuite()
    {
        // Releasing the owners here destroys them while the test program is still running, instead
        // of during static destruction after main has returned.
        ownerA.reset();
        ownerB.reset();
    }

    // A fresh folder inside A's company, so tests do not see each other's objects.
    static QString folderOfA()
    {
        // The company id has to be the first path segment, because uploads outside the caller's
        // company folder are refused. Each call makes a new folder, so keep the result when
        // several names must share one. There is no trailing slash; callers add it.
        return ownerA->companyId + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    static inline std::unique_ptr<StorageOwner> ownerA;
    static inline std::unique_ptr<StorageOwner> ownerB;
};

// Follows one object through its whole life. The order matters: each step reads what the upload
// stored, and removal comes last so that the signed link can be tried again on an object that is
// gone.
TEST_F(StorageObjectsTest, OwnerUploadsListsDownloadsSignsAndRemovesInItsCompanyFolder)
{
    const QString folder = folderOfA();
    // The space and the non-ASCII letter make the name differ from its encoded form, so each step
    // also checks that URL, JSON and stored name agree.
    const QString name = folder + QStringLiteral("/Tax Return ü.txt");

    const HttpReply stored = upload(ownerA->headers(), name, "first body");
    ASSERT_EQ(stored.status, 200) << stored.body.constData();
    EXPECT_EQ(stored.json()[QStringLiteral("Key")].toString(), kBucket + QLatin1Char('/') + name);
    EXPECT_FALSE(stored.json()[QStringLiteral("Id")].toString().isEmpty());

    const HttpReply listed = list(ownerA->headers(), QJsonObject{{QStringLiteral("prefix"), folder}});
    ASSERT_EQ(listed.status, 200) << listed.body.constData();
    ASSERT_EQ(entryNames(listed), QStringList{QStringLiteral("Tax Return ü.txt")});
    const QJsonObject metadata = listed.json().array().at(0)[QStringLiteral("metadata")].toObject();
    // "first body" is 10 bytes: five letters, a space and four letters. The range cases and the
    // HEAD check below rely on the same length.
    EXPECT_EQ(metadata[QStringLiteral("size")].toInt(), 10);
    EXPECT_EQ(metadata[QStringLiteral("mimetype")].toString(), QStringLiteral("text/plain;charset=UTF-8"));

    const HttpReply downloaded = httpRequest("GET", objectUrl(name), ownerA->headers());
    ASSERT_EQ(downloaded.status, 200);
    EXPECT_EQ(downloaded.body, "first body");
    EXPECT_EQ(downloaded.header("content-type"), "text/plain;charset=UTF-8");
    EXPECT_EQ(downloaded.header("cache-control"), "max-age=3600");
    // The listing and the download must give the identical tag, quotation marks included if there
    // are any.
    EXPECT_EQ(downloaded.header("etag"), metadata[QStringLiteral("eTag")].toString().toUtf8());
    EXPECT_FALSE(downloaded.header("last-modified").isEmpty());
    EXPECT_EQ(httpRequest("GET", storageUrl(QStringLiteral("/object/authenticated/%1/%2").arg(kBucket, name)),
                          ownerA->headers()).body,
              "first body");

    struct RangeCase {
        QByteArray range;
        int status;
        QByteArray body;
    };
    // Both ends of a range count, so 0-4 is the five bytes of "first"; 6- runs from the "b" to the
    // end, and -4 is the last four bytes. A start of 100 lies past the 10 bytes, which leaves
    // nothing to send and gives 416.
    for (const RangeCase &c : {RangeCase{"bytes=0-4", 206, "first"}, RangeCase{"bytes=6-", 206, "body"},
                               RangeCase{"bytes=-4", 206, "body"}, RangeCase{"bytes=100-", 416, {}},
                               // Positions past 64 bits lie past every body: clamped, never a 400.
                               RangeCase{"bytes=0-99999999999999999999999", 206, "first body"},
                               RangeCase{"bytes=-99999999999999999999999", 206, "first body"},
                               RangeCase{"bytes=99999999999999999999999-", 416, {}}}) {
        SCOPED_TRACE(c.range.constData());
        const HttpReply part = httpRequest("GET", objectUrl(name), ownerA->headers({{"range", c.range}}));
        EXPECT_EQ(part.status, c.status);
        // The body is compared only for partial content; with 416 the table's empty body stands
        // for "not checked".
        if (c.status == 206) {
            EXPECT_EQ(part.body, c.body);
        }
    }
    // rawRequest does not encode, so the path is taken from the URL in its encoded form, where the
    // space is %20 and the ü is %C3%BC. Sending back the tag from the download must give 304,
    // since the object has not changed in between.
    EXPECT_EQ(rawRequest("GET", QUrl(objectUrl(name)).path(QUrl::FullyEncoded).toUtf8(),
                         ownerA->headers({{"if-none-match", downloaded.header("etag")}})).status,
              304);

    const HttpReply head = rawRequest("HEAD", QUrl(objectUrl(name)).path(QUrl::FullyEncoded).toUtf8(), ownerA->headers());
    EXPECT_EQ(head.status, 200);
    // HEAD has to state the full length of 10 while sending no body.
    EXPECT_EQ(head.header("content-length"), "10");
    EXPECT_TRUE(head.body.isEmpty());

    const HttpReply signedReply = sign(ownerA->headers(), name, 60);
    ASSERT_EQ(signedReply.status, 200) << signedReply.body.constData();
    const QString link = signedReply.json()[QStringLiteral("signedURL")].toString();
    // The link carries the name as plain, unencoded text, which is why it can be compared with the
    // name directly.
    EXPECT_TRUE(link.startsWith(QStringLiteral("/object/sign/%1/%2?token=").arg(kBucket, name))) << link.toStdString();
    EXPECT_EQ(fetchSigned(link).body, "first body");

    Headers removeHeaders = ownerA->headers();
    removeHeaders.emplaceBack("content-type", "application/json");
    // Removal takes complete object names in "prefixes" and answers with the entries it removed,
    // so the size of the array shows that exactly this one object went.
    const HttpReply removed = httpRequest("DELETE", storageUrl(QStringLiteral("/object/") + kBucket), removeHeaders,
                                          jsonText(QJsonObject{{QStringLiteral("prefixes"), QJsonArray{name}}}));
    ASSERT_EQ(removed.status, 200) << removed.body.constData();
    ASSERT_EQ(removed.json().array().size(), 1);
    EXPECT_EQ(removed.json().array().at(0)[QStringLiteral("name")].toString(), name);

    const HttpReply gone = httpRequest("GET", objectUrl(name), ownerA->headers());
    EXPECT_EQ(gone.status, 400);
    EXPECT_EQ(logicalStatus(gone), QStringLiteral("404"));
    // The link was signed for 60 seconds, so in a normal run it has not expired yet; the refusal
    // comes from the missing object.
    EXPECT_EQ(fetchSigned(link).status, 400) << "a link outlives no removed object";
}

TEST_F(StorageObjectsTest, ForeignFoldersAndUnsafeNamesAreRefused)
{
    const QString ownFolder = folderOfA();
    struct Case {
        const char *what;
        QString name;
        const char *logical;
    };
    // Two kinds of refusal are told apart by the logical code. The first three names are well
    // formed but outside the caller's company, which gives 403; the others are malformed and give
    // 400 even where they begin with the caller's own company. In the last one the 1100 letters
    // alone exceed the 1024 bytes.
    const Case cases[] = {
        {"another company's folder", ownerB->companyId + QStringLiteral("/x.txt"), "403"},
        {"a folder that is no company", QStringLiteral("no-company/x.txt"), "403"},
        {"a name at the top of the bucket", QStringLiteral("x.txt"), "403"},
        {"a '..' folder", ownFolder + QStringLiteral("/../../x.txt"), "400"},
        {"an encoded '..' folder into another company", ownerA->companyId + QStringLiteral("/%2E%2E/") + ownerB->companyId + QStringLiteral("/x.txt"), "400"},
        {"a '.' folder", ownFolder + QStringLiteral("/./x.txt"), "400"},
        {"an empty folder", ownFolder + QStringLiteral("/%2F/x.txt"), "400"},
        {"a control character", ownFolder + QStringLiteral("/x%0A.txt"), "400"},
        {"a NUL byte", ownFolder + QStringLiteral("/x%00.txt"), "400"},
        {"a name over 1024 bytes", ownFolder + QLatin1Char('/') + QString(1100, QLatin1Char('n')), "400"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both placeholders are filled in one pass, so %2E, %2F, %0A and %00 inside the name reach
        // the server exactly as written in the table.
        const QByteArray path = QStringLiteral("/storage/v1/object/%1/%2").arg(kBucket, c.name).toUtf8();
        const HttpReply reply = rawRequest("POST", path, ownerA->headers({{"content-type", "text/plain"}}), "x");
        EXPECT_EQ(reply.status, 400) << reply.body.constData();
        EXPECT_EQ(logicalStatus(reply), QString::fromLatin1(c.logical)) << reply.body.constData();
    }

    // B's object stays out of A's reach for every operation.
    const QString bName = ownerB->companyId + QStringLiteral("/private.txt");
    // This name is the same each time, so upsert lets the setup succeed even if the object is
    // already there.
    ASSERT_EQ(upload(ownerB->headers(), bName, "b's secret", "true").status, 200);
    EXPECT_EQ(httpRequest("GET", objectUrl(bName), ownerA->headers()).status, 400);
    EXPECT_EQ(sign(ownerA->headers(), bName, 60).status, 400);
    // Upsert is on here, so the refusal cannot come from the name being taken: it shows that
    // overwriting is denied as well.
    EXPECT_EQ(upload(ownerA->headers(), bName, "overwritten", "true").status, 400);
    EXPECT_TRUE(list(ownerA->headers(), QJsonObject{{QStringLiteral("prefix"), ownerB->companyId}}).json().array().isEmpty());
    const HttpReply removed = httpRequest("DELETE", storageUrl(QStringLiteral("/object/") + kBucket),
                                          ownerA->headers({{"content-type", "application/json"}}),
                                          jsonText(QJsonObject{{QStringLiteral("prefixes"), QJsonArray{bName}}}));
    // Removing an object the caller cannot see is not an error; the answer is just an empty list.
    // The read by B that follows proves that neither the overwrite nor the removal had an effect.
    EXPECT_EQ(removed.body, "[]");
    EXPECT_EQ(httpRequest("GET", objectUrl(bName), ownerB->headers()).body, "b's secret");
}

// Every storage endpoint, once on an object of the caller's own company and once on the same
// name in another company's folder: the own call works, the other learns and changes nothing.
TEST_F(StorageObjectsTest, EveryEndpointServesTheOwnFolderAndNoOtherCompanys)
{
    // The first eight hex digits of a random id give a name such as matrix-1a2b3c4d.txt. The file
    // sits directly in the company folder because the list case searches only that level.
    const QString file = QStringLiteral("matrix-%1.txt").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    const QString own = ownerA->companyId + QLatin1Char('/') + file;
    const QString other = ownerB->companyId + QLatin1Char('/') + file;
    const QByteArray otherBody = "b's matrix secret";
    const Headers json{{"content-type", "application/json"}};
    // Every endpoint call below goes out as A, whichever object name it is given, so the name
    // alone decides between an own and a foreign object.
    const auto as = [&](const Headers &extra = {}) { return ownerA->headers(extra); };

    // The call takes the full object name and runs twice per round. The second function judges
    // only the call on A's own object; the foreign answer is checked by the common rules in the
    // loop.
    struct Endpoint {
        const char *name;
        std::function<HttpReply(const QString &)> call;
        // The own call's answer when it worked.
        std::function<bool(const HttpReply &)> worked;
    };
    const auto status2xx = [](const HttpReply &reply) { return reply.status >= 200 && reply.status < 300; };
    const auto nonEmptyArray = [](const HttpReply &reply) { return reply.status == 200 && !reply.json().array().isEmpty(); };
    // An endpoint added here is covered by all the checks in the loop. "Upload without upsert"
    // counts as working when it gives 400, because the loop has just stored the object and the
    // name is therefore taken. The lambdas hold references to this function's locals, so the table
    // must not outlive it.
    const Endpoint endpoints[] = {
        {"download", [&](const QString &name) { return httpRequest("GET", objectUrl(name), as()); }, status2xx},
        {"download as authenticated", [&](const QString &name) {
             return httpRequest("GET", storageUrl(QStringLiteral("/object/authenticated/%1/%2").arg(kBucket, name)), as()); },
         status2xx},
        {"head", [&](const QString &name) {
             return rawRequest("HEAD", QUrl(objectUrl(name)).path(QUrl::FullyEncoded).toUtf8(), as()); },
         status2xx},
        {"ranged download", [&](const QString &name) { return httpRequest("GET", objectUrl(name), as({{"range", "bytes=0-3"}})); },
         status2xx},
        {"info", [&](const QString &name) {
             return httpRequest("GET", storageUrl(QStringLiteral("/object/info/%1/%2").arg(kBucket, name)), as()); },
         status2xx},
        {"sign one", [&](const QString &name) { return sign(as(), name, 60); }, status2xx},
        {"sign many", [&](const QString &name) {
             const HttpReply reply = httpRequest("POST", storageUrl(QStringLiteral("/object/sign/") + kBucket), as(json),
                                                 jsonText(QJsonObject{{"expiresIn", 60}, {"paths", QJsonArray{name}}}));
             return reply; },
         [](const HttpReply &reply) { return reply.status == 200 && reply.json().array().at(0)["signedURL"].isString(); }},
        {"list", [&](const QString &name) {
             return list(as(), QJsonObject{{"prefix", name.section(QLatin1Char('/'), 0, 0)}, {"search", file}}); },
         nonEmptyArray},
        {"upload without upsert", [&](const QString &name) { return upload(as(), name, "replaced", "false"); },
         [](const HttpReply &reply) { return reply.status == 400; }},
        {"upload with upsert", [&](const QString &name) { return upload(as(), name, "replaced", "true"); }, status2xx},
        {"update", [&](const QString &name) {
             return httpRequest("PUT", objectUrl(name), as({{"content-type", "text/plain"}}), "updated"); },
         status2xx},
        {"delete many", [&](const QString &name) {
             return httpRequest("DELETE", storageUrl(QStringLiteral("/object/") + kBucket), as(json),
                                jsonText(QJsonObject{{"prefixes", QJsonArray{name}}})); },
         nonEmptyArray},
        {"delete one", [&](const QString &name) { return httpRequest("DELETE", objectUrl(name), as()); }, status2xx},
    };

    for (const Endpoint &endpoint : endpoints) {
        SCOPED_TRACE(endpoint.name);
        // Both objects are stored afresh in every round, since an earlier entry may have replaced
        // or deleted them. That keeps the entries independent of their order.
        ASSERT_EQ(upload(ownerA->headers(), own, "a's matrix body", "true").status, 200);
        ASSERT_EQ(upload(ownerB->headers(), other, otherBody, "true").status, 200);

        const HttpReply mine = endpoint.call(own);
        EXPECT_TRUE(endpoint.worked(mine)) << mine.status << ' ' << mine.body.constData();

        const HttpReply theirs = endpoint.call(other);
        // Endpoints for a single object must not answer 2xx for B's name. Those that answer with
        // an array may still return 200, so for them the entries are examined one by one.
        EXPECT_FALSE(status2xx(theirs) && !theirs.json().isArray()) << theirs.status << ' ' << theirs.body.constData();
        for (const QJsonValue &entry : theirs.json().array()) {
            EXPECT_FALSE(entry["signedURL"].isString()) << theirs.body.constData();
            // Both spellings are needed: a listing gives the bare file name, while removal gives
            // the full name including the company folder.
            EXPECT_NE(entry["name"].toString(), file) << theirs.body.constData();
            EXPECT_NE(entry["name"].toString(), other) << theirs.body.constData();
        }
        // The first four bytes, "b's " with its space, are exactly what the ranged download asks
        // for with 0-3. Searching for the whole text would miss a leak of that part.
        EXPECT_FALSE(theirs.body.contains(otherBody.left(4)));
        // A Content-Range header would reveal the size of B's object even if the body were
        // withheld.
        EXPECT_TRUE(theirs.header("content-range").isEmpty());
        // B reads its own object back, because a refused answer alone does not prove that the
        // upload, update or delete left it unchanged.
        const HttpReply kept = httpRequest("GET", objectUrl(other), ownerB->headers());
        EXPECT_EQ(kept.status, 200);
        EXPECT_EQ(kept.body, otherBody);
    }

    // A link is bound to its object: the token of A's link opens no other name, B's least of all.
    ASSERT_EQ(upload(ownerA->headers(), own, "a's matrix body", "true").status, 200);
    // The last endpoint in the table deleted A's object, so it was stored again before this link
    // is signed. Section 1 after "?token=" is the bare token.
    const QString token = sign(as(), own, 60).json()["signedURL"].toString().section(QStringLiteral("?token="), 1);
    ASSERT_FALSE(token.isEmpty());
    // This is the control: the token works for its own object, so the refusals below are not
    // caused by a bad token.
    EXPECT_EQ(fetchSigned(QStringLiteral("/object/sign/%1/%2?token=%3").arg(kBucket, own, token)).status, 200);
    EXPECT_EQ(fetchSigned(QStringLiteral("/object/sign/%1/%2?token=%3").arg(kBucket, other, token)).status, 400);
    // The name here merely begins with the signed one, so it is a different object although the
    // signed name is a prefix of it.
    EXPECT_EQ(fetchSigned(QStringLiteral("/object/sign/%1/%2?token=%3").arg(kBucket, own + QStringLiteral(".x"), token)).status, 400);
}

TEST_F(StorageObjectsTest, AnonymousCallersReachNothing)
{
    const QString name = folderOfA() + QStringLiteral("/kept.txt");
    // The object really exists, so the 404 answers below mean hidden from this caller, not
    // missing.
    ASSERT_EQ(upload(ownerA->headers(), name, "kept").status, 200);

    const HttpReply stored = upload(anonHeaders(), folderOfA() + QStringLiteral("/anon.txt"), "x");
    EXPECT_EQ(stored.status, 400);
    EXPECT_EQ(logicalStatus(stored), QStringLiteral("403"));
    // Reading and signing answer 404 where the upload above answers 403: an anonymous caller does
    // not learn from them that the object exists.
    EXPECT_EQ(logicalStatus(httpRequest("GET", objectUrl(name), anonHeaders())), QStringLiteral("404"));
    EXPECT_EQ(logicalStatus(sign(anonHeaders(), name, 60)), QStringLiteral("404"));
    EXPECT_TRUE(list(anonHeaders(), QJsonObject{{QStringLiteral("prefix"), ownerA->companyId}}).json().array().isEmpty());

    // The gateway's checks come first.
    EXPECT_EQ(httpRequest("GET", objectUrl(name)).status, 401);
    // A valid API key with an unreadable bearer is a different case from no credentials at all: it
    // gives 400 with the code InvalidJWT instead of 401.
    const HttpReply badToken =
        httpRequest("GET", objectUrl(name), {{"apikey", StackEnv::get().anonKey}, {"Authorization", "Bearer not.a.jwt"}});
    EXPECT_EQ(badToken.status, 400);
    EXPECT_EQ(badToken.json()[QStringLiteral("code")].toString(), QStringLiteral("InvalidJWT"));
}

TEST_F(StorageObjectsTest, UpsertDecidesWhetherAnExistingNameIsReplaced)
{
    const QString name = folderOfA() + QStringLiteral("/report.pdf");
    ASSERT_EQ(upload(ownerA->headers(), name, "version one").status, 200);

    // The helper sends x-upsert: false unless told otherwise, so this second upload meets a taken
    // name. The read further down shows that the refusal left the first body in place.
    const HttpReply duplicate = upload(ownerA->headers(), name, "refused");
    EXPECT_EQ(duplicate.status, 400);
    EXPECT_EQ(logicalStatus(duplicate), QStringLiteral("409"));
    EXPECT_EQ(duplicate.json()[QStringLiteral("error")].toString(), QStringLiteral("Duplicate"));
    EXPECT_EQ(httpRequest("GET", objectUrl(name), ownerA->headers()).body, "version one");

    const HttpReply replaced = upload(ownerA->headers(), name, "version two", "true");
    ASSERT_EQ(replaced.status, 200) << replaced.body.constData();
    EXPECT_EQ(httpRequest("GET", objectUrl(name), ownerA->headers()).body, "version two");

    // update (PUT) overwrites without x-upsert, and only what exists.
    const HttpReply updated = httpRequest("PUT", objectUrl(name), ownerA->headers({{"content-type", "application/pdf"}}),
                                          "version three");
    ASSERT_EQ(updated.status, 200) << updated.body.constData();
    // Overwriting keeps the object's identity: the id stays the same while body and content type
    // change.
    EXPECT_EQ(updated.json()[QStringLiteral("Id")], replaced.json()[QStringLiteral("Id")]);
    const HttpReply latest = httpRequest("GET", objectUrl(name), ownerA->headers());
    EXPECT_EQ(latest.body, "version three");
    EXPECT_EQ(latest.header("content-type"), "application/pdf");
    EXPECT_EQ(logicalStatus(httpRequest("PUT", objectUrl(folderOfA() + QStringLiteral("/missing.pdf")), ownerA->headers(), "x")),
              QStringLiteral("404"));

    // Replaced bodies do not pile up on disk: one file per object.
    const QString id = updated.json()[QStringLiteral("Id")].toString();
    // Looks at the server's files directly, so the test has to run where it can read the stack's
    // run folder.
    const QDir bucketDir(StackEnv::get().runDir + QStringLiteral("/storage/") + kBucket);
    // Body files are found by the object's id followed by a dot. Three versions were stored under
    // this id, and only one file may remain.
    EXPECT_EQ(bucketDir.entryList({id + QStringLiteral(".*")}, QDir::Files).size(), 1);
}

TEST_F(StorageObjectsTest, MultipartUploadKeepsThePartTypeCacheControlAndMetadata)
{
    const QString name = folderOfA() + QStringLiteral("/photo.png");
    // Each part in the body starts with two more dashes before this text, and the closing line has
    // two dashes after it as well.
    const QByteArray boundary = "----kestrel-boundary";
    const QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n120\r\n"
                            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"metadata\"\r\n\r\n{\"kind\":\"logo\"}\r\n"
                            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\n"
                            "Content-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n-bytes\r\n"
                            "--" + boundary + "--\r\n";
    // The type of the request describes only the multipart wrapper. The type to be stored comes
    // from the file part, and the cache lifetime from a form field instead of a header.
    const HttpReply stored = httpRequest("POST", objectUrl(name),
                                         ownerA->headers({{"content-type", "multipart/form-data; boundary=" + boundary},
                                                          {"x-upsert", "false"}}),
                                         body);
    ASSERT_EQ(stored.status, 200) << stored.body.constData();

    const HttpReply downloaded = httpRequest("GET", objectUrl(name), ownerA->headers());
    // The content itself contains a CRLF, so a parser that ended the part at the first line break
    // would cut it short. The CRLF before the closing boundary belongs to the boundary and must
    // not be stored.
    EXPECT_EQ(downloaded.body, QByteArray("\x89PNG\r\n\x1a\n-bytes"));
    EXPECT_EQ(downloaded.header("content-type"), "image/png");
    // The form field holds the bare number 120, and the download shows it as a complete max-age
    // value.
    EXPECT_EQ(downloaded.header("cache-control"), "max-age=120");

    const HttpReply info = httpRequest("GET", storageUrl(QStringLiteral("/object/info/%1/%2").arg(kBucket, name)), ownerA->headers());
    ASSERT_EQ(info.status, 200) << info.body.constData();
    EXPECT_EQ(info.json()[QStringLiteral("metadata")][QStringLiteral("kind")].toString(), QStringLiteral("logo"));
    // The signature is 8 bytes (0x89, P, N, G, CR, LF, 0x1A, LF) and "-bytes" adds 6, which makes
    // 14.
    EXPECT_EQ(info.json()[QStringLiteral("size")].toInt(), 14);
}

TEST_F(StorageObjectsTest, SignedLinksOpenOnlyTheirObjectUntilTheyExpire)
{
    const QString folder = folderOfA();
    const QString name = folder + QStringLiteral("/signed.txt");
    const QString other = folder + QStringLiteral("/other.txt");
    ASSERT_EQ(upload(ownerA->headers(), name, "signed body").status, 200);
    ASSERT_EQ(upload(ownerA->headers(), other, "other body").status, 200);

    // The one-second lifetime lets the end of the test wait for a real expiry. The fetch has to
    // follow at once, before that second is over.
    const QString link = sign(ownerA->headers(), name, 1).json()[QStringLiteral("signedURL")].toString();
    ASSERT_EQ(fetchSigned(link).body, "signed body");
    const QString token = link.section(QStringLiteral("?token="), 1);
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    struct Case {
        const char *what;
        QString url;
    };
    // Each entry breaks one thing about a link to an existing object. The expired token and the
    // one without a url are correctly signed, so only their claims can be at fault; the tampered
    // one is the real token with an "x" added at its end. All five must give the same code.
    const Case refused[] = {
        {"the token of another object", QStringLiteral("/object/sign/%1/%2?token=%3").arg(kBucket, other, token)},
        {"a token that expired a second ago",
         signedLinkWithToken(name, {{QStringLiteral("url"), kBucket + QLatin1Char('/') + name},
                                    {QStringLiteral("iat"), now - 60},
                                    {QStringLiteral("exp"), now - 1}})},
        {"a token without a url", signedLinkWithToken(name, {{QStringLiteral("iat"), now}, {QStringLiteral("exp"), now + 60}})},
        {"a tampered token", QStringLiteral("/object/sign/%1/%2?token=%3x").arg(kBucket, name, token)},
        {"no token", QStringLiteral("/object/sign/%1/%2").arg(kBucket, name)},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        const HttpReply reply = fetchSigned(c.url);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.json()[QStringLiteral("code")].toString(), QStringLiteral("InvalidJWT")) << reply.body.constData();
    }

    // Several links at once: a missing object gets an error in place of a link.
    const HttpReply many = httpRequest(
        "POST", storageUrl(QStringLiteral("/object/sign/") + kBucket), ownerA->headers({{"content-type", "application/json"}}),
        jsonText(QJsonObject{{QStringLiteral("expiresIn"), 60}, {QStringLiteral("paths"), QJsonArray{other, folder + QStringLiteral("/none")}}}));
    // The request succeeds as a whole even though one of its two names does not exist; the failure
    // is reported in that name's own entry.
    ASSERT_EQ(many.status, 200) << many.body.constData();
    const QJsonArray links = many.json().array();
    // The entries are in the order of the requested paths: index 0 is the existing object and
    // index 1 the missing one.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(fetchSigned(links[0][QStringLiteral("signedURL")].toString()).body, "other body");
    EXPECT_TRUE(links[1][QStringLiteral("signedURL")].isNull());
    EXPECT_TRUE(links[1][QStringLiteral("error")].isString());

    // The link made with expiresIn 1 stops working once its second is over.
    const qint64 expiry = QJsonDocument::fromJson(QByteArray::fromBase64(token.section(QLatin1Char('.'), 1, 1).toLatin1(),
                                                                          QByteArray::Base64UrlEncoding))
                              .object()
                              .value(QStringLiteral("exp"))
                              .toInteger();
    // A token that could not be decoded would give 0 here, and the wait below would then end
    // immediately without having waited for anything. The expiry is read from the token's middle
    // section, so the test need not guess when the server signed it.
    ASSERT_GT(expiry, 0);
    // The wait ends as soon as the clock reaches the expiry second, so the next check also
    // requires that a link is already refused in that second, not one later. Five seconds are
    // ample for a lifetime of one.
    ASSERT_TRUE(QTest::qWaitFor([expiry] { return QDateTime::currentSecsSinceEpoch() >= expiry; }, 5000));
    EXPECT_EQ(fetchSigned(link).status, 400);
}

// The run folder holds the companies' documents and the stack's secrets: readable by its owner
// alone. And nothing the server hands out (access and refresh tokens, signed links) is ever
// written to a log.
TEST_F(StorageObjectsTest, RunFolderKeepsItsFilesPrivateAndLogsNoIssuedToken)
{
    const StackEnv &env = StackEnv::get();
    const QString name = folderOfA() + QStringLiteral("/private.txt");
    ASSERT_EQ(upload(ownerA->headers(), name, "private body").status, 200);

    // Tokens issued by every path that issues one, then used, also in failing calls.
    const Headers anon = anonHeaders({{"content-type", "application/json"}});
    // A random id in the address keeps repeated runs from signing up an account that already
    // exists.
    const QByteArray credentials = jsonText(QJsonObject{{QStringLiteral("email"), QStringLiteral("hygiene-%1@example.test")
                                                                                          .arg(QUuid::createUuid().toString(QUuid::Id128))},
                                                        {QStringLiteral("password"), QStringLiteral("hygiene-secret-1")}});
    const QJsonObject session = httpRequest("POST", env.backendUrl + "/auth/v1/signup", anon, credentials).json().object();
    const QString refreshToken = session.value(QStringLiteral("refresh_token")).toString();
    // Stops here if the sign-up gave no session, since the later calls and the log search need
    // real tokens.
    ASSERT_FALSE(refreshToken.isEmpty());
    const QJsonObject renewed = httpRequest("POST", env.backendUrl + "/auth/v1/token?grant_type=refresh_token", anon,
                                            jsonText(QJsonObject{{QStringLiteral("refresh_token"), refreshToken}}))
                                    .json()
                                    .object();
    const QString link = sign(ownerA->headers(), name, 60).json()[QStringLiteral("signedURL")].toString();
    ASSERT_EQ(fetchSigned(link).status, 200);
    const QByteArray accessToken = session.value(QStringLiteral("access_token")).toString().toUtf8();
    // Only the traces in the logs matter, so the answers of these two calls are ignored. The first
    // sends the token in a header to a table that does not exist; the second puts it in the query
    // string, where logging the request line would expose it.
    httpRequest("GET", env.backendUrl + "/rest/v1/no_such_table", {{"apikey", env.anonKey}, {"Authorization", "Bearer " + accessToken}});
    httpRequest("GET", env.backendUrl + "/auth/v1/user?token=" + accessToken, anon);
    // Collects the tokens from sign-up, from the refresh, from the signed link and from the owner
    // fixture, so that each way of issuing one is searched for.
    const QList<QByteArray> issued{accessToken,
                                   refreshToken.toUtf8(),
                                   renewed.value(QStringLiteral("access_token")).toString().toUtf8(),
                                   renewed.value(QStringLiteral("refresh_token")).toString().toUtf8(),
                                   link.section(QStringLiteral("?token="), 1).toUtf8(),
                                   ownerA->accessToken};

    QDirIterator logs(env.runDir + QStringLiteral("/log"), QDir::Files, QDirIterator::Subdirectories);
    int logFiles = 0;
    while (logs.hasNext()) {
        QFile file(logs.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray text = file.readAll();
        ++logFiles;
        for (const QByteArray &token : issued) {
            // An empty search text is contained in everything, so a failed issuing step would look
            // like a leak in every log file.
            ASSERT_FALSE(token.isEmpty());
            EXPECT_FALSE(text.contains(token)) << file.fileName().toStdString() << " holds an issued token";
        }
    }
    // Without this, an empty or moved log folder would let the search pass without having read
    // anything.
    EXPECT_GT(logFiles, 0);

    // These masks correspond to modes 0700 for folders and 0600 for files, with nothing at all for
    // group and others.
    const QFileDevice::Permissions ownerFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    int storedFiles = 0;
    for (const QString &root : {QStringLiteral("/storage"), QStringLiteral("/secrets")}) {
        SCOPED_TRACE(root.toStdString());
        // QFile::permissions can also report flags for the current user. The mask keeps the owner,
        // group and other bits, so the comparison is exact for those and ignores the rest. The
        // loop covers only what lies below the root, so the root itself is checked here.
        EXPECT_EQ(QFile::permissions(env.runDir + root) & (ownerFolder | others), ownerFolder);
        // Hidden entries are included because names that start with a dot, such as the upload
        // spools, would otherwise go unchecked.
        QDirIterator entries(env.runDir + root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QFileInfo entry(entries.next());
            const QFileDevice::Permissions wanted = entry.isDir() ? ownerFolder : ownerFile;
            EXPECT_EQ(entry.permissions() & (ownerFolder | others), wanted) << entry.filePath().toStdString();
            // Counts files below /storage only. The upload at the start of this test must be among
            // them, so a count of 0 would mean that the wrong folder was searched.
            storedFiles += root == QLatin1String("/storage") && entry.isFile() ? 1 : 0;
        }
    }
    EXPECT_GT(storedFiles, 0);
}

TEST_F(StorageObjectsTest, ListShowsOneFolderLevelWithPagingSearchAndSorting)
{
    const QString folder = folderOfA();
    // The files are stored out of order, so the sorted listing below cannot just be the order of
    // upload. Two of them lie below docs at different depths, yet docs must appear once.
    for (const char *file : {"b.txt", "a.txt", "c.txt", "docs/inner.txt", "docs/deeper/x.txt", "archive/old.txt"})
        ASSERT_EQ(upload(ownerA->headers(), folder + QLatin1Char('/') + QLatin1String(file), "x").status, 200) << file;

    const HttpReply all = list(ownerA->headers(), QJsonObject{{QStringLiteral("prefix"), folder}});
    ASSERT_EQ(all.status, 200) << all.body.constData();
    // Without options the entries are sorted by name in ascending order, with folders in between
    // the files and not in a group of their own.
    EXPECT_EQ(entryNames(all), (QStringList{QStringLiteral("a.txt"), QStringLiteral("archive"), QStringLiteral("b.txt"),
                                            QStringLiteral("c.txt"), QStringLiteral("docs")}));
    for (const QJsonValue &entry : all.json().array()) {
        // In this data set everything that does not end in .txt is a folder. Folders are derived
        // from object names and have no object of their own, so their id and metadata are null.
        const bool isFolder = !entry[QStringLiteral("name")].toString().endsWith(QLatin1String(".txt"));
        EXPECT_EQ(entry[QStringLiteral("id")].isNull(), isFolder);
        EXPECT_EQ(entry[QStringLiteral("metadata")].isNull(), isFolder);
    }

    struct Case {
        const char *what;
        QJsonObject options;
        QStringList names;
    };
    const QJsonObject byNameDesc{{QStringLiteral("column"), QStringLiteral("name")}, {QStringLiteral("order"), QStringLiteral("desc")}};
    // The expected names follow from the full order a.txt, archive, b.txt, c.txt, docs. Limit 2
    // with offset 2 skips the first two and gives b.txt and c.txt, and descending order begins at
    // docs. The search for a capital "A" finds lower-case names, so case is ignored. An offset
    // beyond the end is an empty page, not an error.
    const Case cases[] = {
        {"first page", {{QStringLiteral("prefix"), folder}, {QStringLiteral("limit"), 2}}, {QStringLiteral("a.txt"), QStringLiteral("archive")}},
        {"second page", {{QStringLiteral("prefix"), folder}, {QStringLiteral("limit"), 2}, {QStringLiteral("offset"), 2}},
         {QStringLiteral("b.txt"), QStringLiteral("c.txt")}},
        {"past the end", {{QStringLiteral("prefix"), folder}, {QStringLiteral("offset"), 10}}, {}},
        {"descending", {{QStringLiteral("prefix"), folder}, {QStringLiteral("limit"), 2}, {QStringLiteral("sortBy"), byNameDesc}},
         {QStringLiteral("docs"), QStringLiteral("c.txt")}},
        {"search", {{QStringLiteral("prefix"), folder}, {QStringLiteral("search"), QStringLiteral("A")}},
         {QStringLiteral("a.txt"), QStringLiteral("archive")}},
        {"a sub-folder with a trailing slash", {{QStringLiteral("prefix"), folder + QStringLiteral("/docs/")}},
         {QStringLiteral("deeper"), QStringLiteral("inner.txt")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpReply reply = list(ownerA->headers(), c.options);
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        EXPECT_EQ(entryNames(reply), c.names);
    }

    const QJsonObject badSort{{QStringLiteral("column"), QStringLiteral("name; drop table storage.objects")}};
    // A negative limit, a limit sent as text and a sort column that is not a column name must each
    // be refused with 400, instead of being corrected or ignored.
    for (const QJsonObject &bad : {QJsonObject{{QStringLiteral("limit"), -1}}, QJsonObject{{QStringLiteral("limit"), QStringLiteral("2")}},
                                   QJsonObject{{QStringLiteral("sortBy"), badSort}}}) {
        const HttpReply reply = list(ownerA->headers(), bad);
        EXPECT_EQ(reply.status, 400) << reply.body.constData();
    }
}

TEST_F(StorageObjectsTest, BodiesOverFiftyMebibytesAreRefused)
{
    const QString name = folderOfA() + QStringLiteral("/huge.bin");
    // One byte more than the limit: 50 * 1024 * 1024 + 1 = 52428801.
    const HttpReply reply = upload(ownerA->headers(), name, QByteArray(50 * 1024 * 1024 + 1, 'x'));
    // This is a real 413 status, unlike the other refusals, which arrive as 400 with the logical
    // code inside.
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.json()[QStringLiteral("error")].toString(), QStringLiteral("Payload too large"));
    // The refused upload must not leave an object behind, not even a truncated one.
    EXPECT_EQ(logicalStatus(httpRequest("GET", objectUrl(name), ownerA->headers())), QStringLiteral("404"));
}

// Uploads sent in chunks (no length up front) go to a spool file in the bucket's folder as they
// arrive; the spool becomes the body on success and is gone after every other ending.
TEST_F(StorageObjectsTest, ChunkedUploadsStreamToDiskAndLeaveNoSpoolBehind)
{
    const StackEnv &env = StackEnv::get();
    const quint16 port = QUrl(env.backendUrl).port();
    const QDir bucketDir(env.runDir + QStringLiteral("/storage/") + kBucket);
    // Other tests' uploads pass through spools too; theirs are gone within moments.
    const auto noSpoolLeft = [&] {
        // Looks up to 60 times with 50 ms between, about three seconds in all. The spool names
        // start with a dot, so the listing needs the hidden flag; without it this would report
        // success at once.
        for (int i = 0; i < 60; ++i) {
            if (bucketDir.entryList({QStringLiteral(".upload-*")}, QDir::Files | QDir::Hidden).isEmpty())
                return true;
            QTest::qWait(50);
        }
        return false;
    };
    // Builds only the request head, so each case can decide how much body follows. An empty key
    // leaves out both credential headers. The name is inserted without encoding, so it has to
    // consist of characters that are allowed in a path.
    const auto head = [&](const QString &name, const QByteArray &key) {
        QByteArray out = "POST /storage/v1/object/" + kBucket.toUtf8() + '/' + name.toUtf8() + " HTTP/1.1\r\nHost: x\r\n";
        if (!key.isEmpty())
            out += "apikey: " + key + "\r\nAuthorization: Bearer " + ownerA->accessToken + "\r\n";
        return out + "Content-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
    };
    // A chunk is its length in hex, a line break, the data and another line break; 100000 bytes
    // begin with 186a0. Do not pass empty data: the result would be the zero chunk that ends the
    // body.
    const auto chunk = [](const QByteArray &data) { return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n"; };

    // Stored whole, byte for byte, with the size and digest of what arrived.
    QByteArray body;
    // Counting upwards ("0,1,2,...") gives text that differs from place to place, so a lost,
    // repeated or swapped piece changes the result. A body of one repeated letter would hide a
    // swap.
    for (int i = 0; body.size() < 3 * 1024 * 1024; ++i)
        body += QByteArray::number(i) + ',';
    const QString name = folderOfA() + QStringLiteral("/streamed.bin");
    {
        RawHttp http(port);
        ASSERT_TRUE(http.send(head(name, env.anonKey)));
        // Slightly more than 3 MiB in steps of 100000 bytes makes 32 chunks, the last one shorter;
        // mid stops at the end of the data.
        for (qsizetype at = 0; at < body.size(); at += 100'000)
            ASSERT_TRUE(http.send(chunk(body.mid(at, 100'000))));
        // The zero-length chunk marks the end of the body. Until it arrives the server cannot know
        // that the upload is complete.
        ASSERT_TRUE(http.send("0\r\n\r\n"));
        const RawHttp::Response stored = http.read();
        ASSERT_EQ(stored.status, 200) << stored.body.constData();
    }
    const HttpReply fetched = httpRequest("GET", objectUrl(name), ownerA->headers());
    ASSERT_EQ(fetched.status, 200);
    EXPECT_TRUE(fetched.body == body) << "the stored body differs from the one sent";
    const QJsonObject info = httpRequest("GET", storageUrl(QStringLiteral("/object/info/%1/%2").arg(kBucket, name)), ownerA->headers())
                                 .json()
                                 .object();
    EXPECT_EQ(info.value(QStringLiteral("size")).toInteger(), body.size());
    // The tag is the MD5 of the body in hex. The quotation marks around it are removed before
    // comparing.
    EXPECT_EQ(info.value(QStringLiteral("etag")).toString().remove(QLatin1Char('"')),
              QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex()));
    EXPECT_TRUE(noSpoolLeft());

    // Past the limit: refused in the storage answer's own shape, nothing stored, no spool left.
    const QString tooLarge = folderOfA() + QStringLiteral("/too-large.bin");
    {
        RawHttp http(port);
        ASSERT_TRUE(http.send(head(tooLarge, env.anonKey)));
        const QByteArray piece = chunk(QByteArray(1024 * 1024, 'z'));
        RawHttp::Response refused;
        // Sends up to 60 MiB in pieces of 1 MiB and looks for an answer after each, because the
        // refusal may come before everything is sent. The limit of 50 MiB is passed with the 51st
        // piece. A status of 0 means no answer yet.
        for (int i = 0; i < 60 && refused.status == 0; ++i) {
            // A failed send is no test failure here: the server may stop taking data once it has
            // refused. The answer is then picked up by the longer read after the loop.
            if (!http.send(piece))
                break;
            refused = http.read(0);
        }
        if (refused.status == 0)
            refused = http.read(3000);
        EXPECT_EQ(refused.status, 413);
        EXPECT_EQ(QJsonDocument::fromJson(refused.body).object().value(QStringLiteral("error")).toString(),
                  QStringLiteral("Payload too large"));
    }
    EXPECT_EQ(logicalStatus(httpRequest("GET", objectUrl(tooLarge), ownerA->headers())), QStringLiteral("404"));
    EXPECT_TRUE(noSpoolLeft());

    // The client goes away half way.
    {
        RawHttp http(port);
        ASSERT_TRUE(http.send(head(folderOfA() + QStringLiteral("/dropped.bin"), env.anonKey) + chunk(QByteArray(512 * 1024, 'd'))));
        // Gives the server time to receive the head and the half-megabyte chunk before the
        // connection goes away at the end of the block. Without the pause the drop could come
        // before any spool was started, and the check would prove little.
        QTest::qWait(200);
    }
    EXPECT_TRUE(noSpoolLeft());

    // A caller the upload would refuse anyway is answered before its body, and nothing is spooled.
    {
        RawHttp http(port);
        // Only the head is sent, with no chunk and no end marker. An answer can therefore come
        // only if the server decides before it reads the body.
        ASSERT_TRUE(http.send(head(folderOfA() + QStringLiteral("/no-key.bin"), QByteArray())));
        EXPECT_EQ(http.read(3000).status, 401);
        // The announced body was never sent, so the connection cannot be used for another request
        // and the server has to close it.
        EXPECT_TRUE(http.closedWithin(4000));
    }
    EXPECT_TRUE(noSpoolLeft());
}

} // namespace
} // namespace kestrel::test
