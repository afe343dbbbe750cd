// The storage client against the running stack, as an owner signed in with an access token: every
// call goes through the bucket's row-level security, so these show what an owner can and cannot do.
#include "platform/supabase/client_options.h"
#include "platform/supabase/http_gateway.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/supabase_exceptions.h"
#include "tests/backend/support/http_client.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace kestrel::supabase {
namespace {

using test::runTask;
using test::StackEnv;
using test::StorageOwner;

// Default bucket of OwnerStorage, and the prefix expected in fullPath and in signed links.
const QString kBucket = QStringLiteral("compliance-docs");

// One signed-in owner's view of the bucket.
class OwnerStorage {
public:
    // The token is copied into the provider, so the lambda does not refer back to this object. It
    // is read from m_owner because the parameter has already been moved from.
    explicit OwnerStorage(StorageOwner owner)
        : m_owner(std::move(owner))
        , m_gateway(StackEnv::get().backendUrl, StackEnv::get().anonKey)
        , m_storage(m_gateway, m_options)
    {
        m_gateway.setAccessTokenProvider([token = m_owner.accessToken] { return token; });
    }

    const StorageOwner &owner() const { return m_owner; }
    StorageBucket bucket(const QString &bucketId = kBucket) const { return m_storage.from(bucketId); }
    // A fresh path in the owner's company folder.
    QString pathFor(const QString &name) const
    {
        // Gives "<companyId>/<8 hex digits>/<name>". The company id has to come first, as access
        // is decided by that folder. The random part gives each call its own folder, so a listing
        // of it holds just what the test put there.
        return m_owner.companyId + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) +
               QLatin1Char('/') + name;
    }

private:
    // Members are initialised in this order: m_storage is built from m_gateway and m_options, so
    // both must stay declared above it.
    StorageOwner m_owner;
    ClientOptions m_options;
    HttpGateway m_gateway;
    StorageClient m_storage;
};

// Runs the call and returns the StorageException it throws, so a test can check its fields. An
// exception of another type is not caught and fails the test.
StorageException storageFailure(const std::function<void()> &call)
{
    try {
        call();
    } catch (const StorageException &error) {
        return error;
    }
    ADD_FAILURE() << "no StorageException";
    // A blank exception lets the caller's checks carry on after the failure has been recorded.
    return StorageException(QString());
}

QStringList namesOf(const QList<FileObject> &objects)
{
    QStringList names;
    for (const FileObject &object : objects)
        names.append(object.name);
    return names;
}

// GoogleTest builds a new fixture for each test, so each one starts with an owner from its own
// create() call.
class StorageBucketTest : public ::testing::Test {
protected:
    OwnerStorage owner{StorageOwner::create()};
};

TEST_F(StorageBucketTest, ObjectLifeCycle)
{
    const StorageBucket bucket = owner.bucket();
    const QString path = owner.pathFor(QStringLiteral("invoice.pdf"));
    const QByteArray first("%PDF-1.4 first");

    // The path is sent with a slash at both ends, yet the result must name it without them. The
    // 120 given here comes back below as "max-age=120", both in the listing's metadata and in the
    // header of the signed download.
    const UploadResult stored = runTask(bucket.upload(
        QLatin1Char('/') + path + QLatin1Char('/'), first, FileOptions{QStringLiteral("application/pdf"), 120, false}));
    EXPECT_EQ(stored.path, path);
    EXPECT_EQ(stored.fullPath, kBucket + QLatin1Char('/') + path);
    EXPECT_FALSE(stored.id.isEmpty());

    // Keeps the first two segments, the company and the random folder, and drops "invoice.pdf".
    const QString folder = path.section(QLatin1Char('/'), 0, 1);
    const QList<FileObject> listed = runTask(bucket.list(folder));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].name, QStringLiteral("invoice.pdf"));
    EXPECT_EQ(listed[0].id, stored.id);
    EXPECT_FALSE(listed[0].createdAt.isEmpty());
    EXPECT_EQ(listed[0].metadata.value(QStringLiteral("mimetype")).toString(), QStringLiteral("application/pdf"));
    EXPECT_EQ(listed[0].metadata.value(QStringLiteral("size")).toInt(), first.size());
    EXPECT_EQ(listed[0].metadata.value(QStringLiteral("cacheControl")).toString(), QStringLiteral("max-age=120"));

    // The signed link works for anyone holding it: no apikey, no bearer.
    const QString link = runTask(bucket.createSignedUrl(path, 60));
    const QString signRoute = StackEnv::get().backendUrl + QStringLiteral("/storage/v1/object/sign/") + kBucket;
    EXPECT_TRUE(link.startsWith(signRoute + QLatin1Char('/'))) << link.toStdString();
    const test::HttpReply fetched = test::httpRequest("GET", link);
    EXPECT_EQ(fetched.status, 200) << fetched.body.toStdString();
    EXPECT_EQ(fetched.body, first);
    EXPECT_EQ(fetched.header("cache-control"), "max-age=120");

    EXPECT_EQ(runTask(bucket.download(path)), first);

    const QByteArray second("%PDF-1.4 second, longer");
    runTask(bucket.update(path, second, FileOptions{QStringLiteral("application/pdf")}));
    EXPECT_EQ(runTask(bucket.download(path)), second);

    // The reply lists what was really deleted: the unknown path is neither reported nor an error.
    // Names here are full paths, whereas list gives names relative to the folder.
    const QList<FileObject> removed = runTask(bucket.remove({path, owner.pathFor(QStringLiteral("never-there.txt"))}));
    EXPECT_EQ(namesOf(removed), QStringList{path});
    EXPECT_EQ(storageFailure([&] { runTask(bucket.download(path)); }).code(), QStringLiteral("404"));
    EXPECT_TRUE(runTask(bucket.list(folder)).isEmpty());
}

TEST_F(StorageBucketTest, UploadWithoutUpsertRefusesAnExistingName)
{
    const StorageBucket bucket = owner.bucket();
    const QString path = owner.pathFor(QStringLiteral("receipt.png"));
    runTask(bucket.upload(path, "one"));

    const StorageException duplicate = storageFailure([&] { runTask(bucket.upload(path, "two")); });
    EXPECT_EQ(duplicate.status(), 400); // hosted storage keeps the logical status in the body
    EXPECT_EQ(duplicate.code(), QStringLiteral("409"));
    EXPECT_EQ(duplicate.details(), QStringLiteral("Duplicate"));
    EXPECT_EQ(duplicate.message(), QStringLiteral("The resource already exists"));
    EXPECT_TRUE(duplicate.toString().contains(QStringLiteral("The resource already exists")));
    // The refused upload must leave the first content in place.
    EXPECT_EQ(runTask(bucket.download(path)), QByteArray("one"));

    FileOptions overwrite;
    overwrite.upsert = true;
    runTask(bucket.upload(path, "three", overwrite));
    EXPECT_EQ(runTask(bucket.download(path)), QByteArray("three"));
}

TEST_F(StorageBucketTest, AnotherCompanysFolderIsOutOfReach)
{
    // A second owner with a folder of their own, whose file the fixture's owner then tries to
    // reach.
    OwnerStorage other(StorageOwner::create());
    const QString theirs = other.pathFor(QStringLiteral("contract.pdf"));
    runTask(other.bucket().upload(theirs, "theirs"));
    const StorageBucket bucket = owner.bucket();

    // Writing into the other folder is refused openly with 403, while reading or signing a file
    // there answers 404, the same code as for a file that does not exist.
    const StorageException upload =
        storageFailure([&] { runTask(bucket.upload(other.pathFor(QStringLiteral("planted.pdf")), "mine")); });
    EXPECT_EQ(upload.code(), QStringLiteral("403"));
    EXPECT_FALSE(upload.message().isEmpty());
    EXPECT_EQ(storageFailure([&] { runTask(bucket.download(theirs)); }).code(), QStringLiteral("404"));
    EXPECT_EQ(storageFailure([&] { runTask(bucket.createSignedUrl(theirs, 60)); }).code(), QStringLiteral("404"));
    // Listing and removing do not throw; they come back empty. An empty reply alone would not
    // prove the file survived, so its owner downloads it afterwards.
    EXPECT_TRUE(runTask(bucket.list(theirs.section(QLatin1Char('/'), 0, 1))).isEmpty());
    EXPECT_TRUE(runTask(bucket.remove({theirs})).isEmpty());
    EXPECT_EQ(runTask(other.bucket().download(theirs)), QByteArray("theirs"));
}

TEST_F(StorageBucketTest, NamesWithSpacesNonAsciiAndDelimitersRoundTrip)
{
    // The names cover spaces, characters outside ASCII, a surrogate pair, a literal percent sign
    // and URL delimiters such as '#' and '?'. Each must come back unchanged from upload, list and
    // remove, and must still lead to the file through a signed link.
    const QString names[] = {
        QStringLiteral("Tax Return 2024 (final).pdf"),
        QString::fromUtf8("Kaapstad – Ümlaut ñ 日本 😀.txt"),
        QStringLiteral("100% sure #1?.txt"),
        QStringLiteral("a+b&c=d;e,f@g.txt"),
    };
    const StorageBucket bucket = owner.bucket();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = owner.pathFor(name);
        // The content is the name itself, so fetching the wrong object would show up as different
        // bytes.
        const QByteArray bytes = name.toUtf8();
        EXPECT_EQ(runTask(bucket.upload(path, bytes)).path, path);
        EXPECT_EQ(namesOf(runTask(bucket.list(path.section(QLatin1Char('/'), 0, 1)))), QStringList{name});
        EXPECT_EQ(runTask(bucket.download(path)), bytes);
        const test::HttpReply fetched = test::httpRequest("GET", runTask(bucket.createSignedUrl(path, 60)));
        EXPECT_EQ(fetched.status, 200) << fetched.body.toStdString();
        EXPECT_EQ(fetched.body, bytes);
        EXPECT_EQ(namesOf(runTask(bucket.remove({path}))), QStringList{path});
    }
}

TEST_F(StorageBucketTest, ListPagesSortsSearchesAndShowsFolders)
{
    const StorageBucket bucket = owner.bucket();
    // Here pathFor's name serves as a folder, so the files lie one level deeper. "sub" is never
    // uploaded itself; it shows up in the listing because "sub/inner.txt" lies beneath it.
    const QString folder = owner.pathFor(QStringLiteral("docs"));
    for (const char *name : {"b.txt", "a.txt", "c.txt", "sub/inner.txt"})
        runTask(bucket.upload(folder + QLatin1Char('/') + QLatin1String(name), name));

    const QList<FileObject> all = runTask(bucket.list(folder));
    EXPECT_EQ(namesOf(all), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"),
                                         QStringLiteral("sub")}));
    const auto sub =
        std::find_if(all.begin(), all.end(), [](const FileObject &o) { return o.name == QLatin1String("sub"); });
    // Must stop the test on failure, since the iterator is dereferenced next.
    ASSERT_NE(sub, all.end());
    EXPECT_TRUE(sub->isFolder());
    EXPECT_TRUE(sub->metadata.isEmpty());

    // Sorting comes before paging: descending order is sub, c.txt, b.txt, a.txt; skipping one and
    // taking two leaves c.txt and b.txt.
    SearchOptions page;
    page.limit = 2;
    page.offset = 1;
    page.sortBy.order = QStringLiteral("desc");
    EXPECT_EQ(namesOf(runTask(bucket.list(folder, page))),
              (QStringList{QStringLiteral("c.txt"), QStringLiteral("b.txt")}));

    SearchOptions search;
    // "sub" contains a "b" as well but is not returned, so the search matches from the start of
    // the name.
    search.search = QStringLiteral("b");
    EXPECT_EQ(namesOf(runTask(bucket.list(folder, search))), QStringList{QStringLiteral("b.txt")});
}

TEST_F(StorageBucketTest, MissingObjectCarriesTheLogicalStatusAndTheServersMessage)
{
    const StorageException error =
        storageFailure([&] { runTask(owner.bucket().download(owner.pathFor(QStringLiteral("missing.txt")))); });
    // status() is the HTTP status of the reply, while code() is the one stated in its body, so a
    // missing file gives 400 and "404". Callers that look for a missing object need code().
    EXPECT_EQ(error.status(), 400);
    EXPECT_EQ(error.code(), QStringLiteral("404"));
    EXPECT_EQ(error.details(), QStringLiteral("not_found"));
    EXPECT_EQ(error.message(), QStringLiteral("Object not found"));
    EXPECT_TRUE(error.toString().startsWith(QStringLiteral("StorageException(message: Object not found")))
        << error.toString().toStdString();
}

} // namespace
} // namespace kestrel::supabase
