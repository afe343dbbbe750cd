// The document gateway against the real storage and `documents` table: upload, the two lists,
// signed links, download, rename, replace, delete, and the fence around another company's files.
#include "app/core/app_exception.h"
#include "app/settings/documents_service.h"
#include "app/core/supabase_service.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/http_client.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Runs the gateway's calls as the signed-in owner of a fresh company, then looks at the outcome
// through the gateway's own lists and through superuser queries, which do not depend on who is
// signed in. Every test gets its own fixture, hence its own owner and company, so exact list sizes
// can be asserted. The session is process-wide: signing up a second owner or signing out changes
// whom the static DocumentsService calls act for.
class DocumentsServiceTest : public ::testing::Test {
protected:
    // Members are built in this order, and it matters: the session must exist before an owner can
    // sign up, and the company id is asked for as that owner.
    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("docs"));
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());

    // Returns the first match in the list of getAll, or an empty object, whose fields then read as
    // empty strings. Rows that belong to a shareholder are not in that list.
    QJsonObject onlyRowNamed(const QString &name)
    {
        for (const QJsonObject &row : runTask(DocumentsService::getAll())) {
            if (row.value("name").toString() == name)
                return row;
        }
        return {};
    }
    // A register entry of the company: a shareholder's documents must name one.
    QString newShareholder()
    {
        return QString::fromUtf8(superuserQuery(
            "insert into public.shareholders (company_id, full_name) values ($1, 'Holder') returning id",
            {companyId.toUtf8()}));
    }
    bool objectExists(const QString &path)
    {
        return superuserQuery("select count(*) from storage.objects where bucket_id = 'compliance-docs' and name = $1",
                              {path.toUtf8()}) == "1";
    }
};

// The lifetime a signed link was made for, from the claims of its token.
qint64 linkLifetime(const QString &link)
{
    // The token has parts split by dots; part 1, counted from zero, holds the claims in URL-safe
    // base64. The lifetime is exp minus iat, both in seconds, so the clock of the test machine
    // plays no role.
    const QString token = QUrlQuery(QUrl(link)).queryItemValue("token");
    const QJsonObject claims =
        QJsonDocument::fromJson(QByteArray::fromBase64(token.section('.', 1, 1).toUtf8(), QByteArray::Base64UrlEncoding))
            .object();
    return claims.value("exp").toInteger() - claims.value("iat").toInteger();
}

TEST_F(DocumentsServiceTest, UploadsAreListedSignedAndDownloaded)
{
    const QByteArray pdf("%PDF-1.4 tax return");
    const QString taxName = QStringLiteral("Tax Return 2024 (final).pdf");
    runTask(DocumentsService::upload(pdf, "tax", taxName));
    runTask(DocumentsService::upload(pdf, "tax", taxName)); // the same file twice: two objects, two rows
    runTask(DocumentsService::upload(QByteArray("png"), "zoning", "site plan.png"));
    const QString shareholder = newShareholder();
    runTask(DocumentsService::upload(QByteArray("id"), "bo_register", "id copy.jpg", shareholder));

    const QList<QJsonObject> vault = runTask(DocumentsService::getAll());
    // Four uploads but three rows: the one made for a shareholder is left to getForShareholder.
    ASSERT_EQ(vault.size(), 3);
    EXPECT_EQ(vault[0].value("category").toString(), "zoning") << "category Z to A";
    EXPECT_EQ(vault[1].value("name").toString(), taxName) << "the name as given, not cleaned";
    EXPECT_GE(vault[1].value("uploaded_at").toString(), vault[2].value("uploaded_at").toString()) << "newest first";
    const QRegularExpression objectName("^" + companyId +
                                        "/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}-Tax_Return_2024__final_\\.pdf$");
    const QString firstPath = vault[1].value("storage_path").toString();
    const QString secondPath = vault[2].value("storage_path").toString();
    EXPECT_TRUE(objectName.match(firstPath).hasMatch()) << firstPath.toStdString();
    EXPECT_TRUE(objectName.match(secondPath).hasMatch()) << secondPath.toStdString();
    EXPECT_NE(firstPath, secondPath);
    EXPECT_EQ(vault[1].value("size_bytes").toInteger(), pdf.size());
    EXPECT_TRUE(vault[1].value("shareholder_id").isNull());

    const QList<QJsonObject> register_ = runTask(DocumentsService::getForShareholder(shareholder));
    ASSERT_EQ(register_.size(), 1);
    EXPECT_EQ(register_[0].value("category").toString(), "bo_register");
    EXPECT_EQ(register_[0].value("shareholder_id").toString(), shareholder);

    // A signed link works without any credentials and serves the stored type.
    const QString link = runTask(DocumentsService::getSignedUrl(firstPath));
    // No key or token header is passed; the token in the link's query is all the request has to
    // show.
    const HttpReply fetched = httpRequest("GET", link);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, pdf);
    EXPECT_TRUE(fetched.header("content-type").startsWith("application/pdf")) << fetched.header("content-type").toStdString();
    // Without a second argument the link lasts an hour. The export constant gives 604800 seconds,
    // which is 7 * 24 * 3600, a week.
    EXPECT_EQ(linkLifetime(link), 3600);
    EXPECT_EQ(linkLifetime(runTask(DocumentsService::getSignedUrl(firstPath, DocumentsService::kExportSignedUrlSeconds))),
              604800);
    EXPECT_EQ(runTask(DocumentsService::downloadBytes(secondPath)), pdf);

    // The arguments are category, row id and name, in that order; all are strings, so a swap would
    // compile.
    runTask(DocumentsService::updateMetadata("permits", vault[0].value("id").toString(), "Site plan v2.png"));
    const QJsonObject renamed = onlyRowNamed("Site plan v2.png");
    EXPECT_EQ(renamed.value("category").toString(), "permits");
    EXPECT_EQ(renamed.value("storage_path"), vault[0].value("storage_path")) << "the object keeps its name";
}

TEST_F(DocumentsServiceTest, ReplaceMovesTheRowToANewObjectAndDeleteRemovesBoth)
{
    const QString shareholder = newShareholder();
    runTask(DocumentsService::upload(QByteArray("old"), "bo_register", "old.pdf", shareholder));
    // On an empty list value(0) gives an empty object, so a missing row shows up as an empty path
    // and stops at the assertion below.
    const QJsonObject before = runTask(DocumentsService::getForShareholder(shareholder)).value(0);
    const QString id = before.value("id").toString();
    const QString oldPath = before.value("storage_path").toString();
    ASSERT_TRUE(objectExists(oldPath));

    // Replacing keeps the id, category and shareholder and changes the name, size and path. The
    // size is that of the new bytes: "the new text" has 12.
    runTask(DocumentsService::replaceDocument(QByteArray("the new text"), "new notes.txt", id));
    const QJsonObject after = runTask(DocumentsService::getForShareholder(shareholder)).value(0);
    EXPECT_EQ(after.value("id").toString(), id);
    EXPECT_EQ(after.value("name").toString(), "new notes.txt");
    EXPECT_EQ(after.value("category").toString(), "bo_register");
    EXPECT_EQ(after.value("size_bytes").toInteger(), 12);
    const QString newPath = after.value("storage_path").toString();
    EXPECT_TRUE(newPath.startsWith(companyId + "/") && newPath.endsWith("-new_notes.txt")) << newPath.toStdString();
    EXPECT_FALSE(objectExists(oldPath)) << "the old object is gone";
    EXPECT_EQ(runTask(DocumentsService::downloadBytes(newPath)), QByteArray("the new text"));
    // An id that matches no row is an error here, unlike in updateMetadata, which the last test
    // calls on an unreachable row without expecting an exception.
    EXPECT_THROW(runTask(DocumentsService::replaceDocument(QByteArray("x"), "x.txt", QUuid::createUuid().toString(QUuid::WithoutBraces))),
                 AppException);

    runTask(DocumentsService::delete_(id, newPath));
    EXPECT_FALSE(objectExists(newPath));
    EXPECT_TRUE(runTask(DocumentsService::getForShareholder(shareholder)).isEmpty());

    // Rows that point at "manual/" or at nothing lose only the row.
    for (const char *path : {"manual/guide.pdf", "   "}) {
        // The rows are inserted directly because upload builds its own paths under the company
        // folder. For both of these paths isRemovablePath says no, so the removal concerns the row
        // alone.
        const QString rowId = QString::fromUtf8(superuserQuery(
            "insert into public.documents (company_id, name, category, storage_path) values ($1, 'Guide', 'manual', $2) returning id",
            {companyId.toUtf8(), QByteArray(path)}));
        runTask(DocumentsService::delete_(rowId, path));
        EXPECT_EQ(superuserQuery("select count(*) from public.documents where id = $1", {rowId.toUtf8()}), "0") << path;
    }
}

TEST_F(DocumentsServiceTest, AnotherCompanysDocumentsAreUnreachable)
{
    runTask(DocumentsService::upload(QByteArray("secret"), "tax", "secret.pdf"));
    // Path and id are noted while the first owner is still signed in; afterwards the list no
    // longer shows them.
    const QJsonObject mine = onlyRowNamed("secret.pdf");
    const QString path = mine.value("storage_path").toString();
    const QString id = mine.value("id").toString();

    session.signUpOwner(QStringLiteral("docs-other")); // now signed in as another owner
    EXPECT_TRUE(runTask(DocumentsService::getAll()).isEmpty());
    EXPECT_THROW(runTask(DocumentsService::getSignedUrl(path)), std::exception);
    EXPECT_THROW(runTask(DocumentsService::downloadBytes(path)), std::exception);
    EXPECT_THROW(runTask(DocumentsService::replaceDocument(QByteArray("x"), "x.pdf", id)), AppException);
    // Either outcome is accepted here, so the proof lies in the superuser checks further down.
    try {
        runTask(DocumentsService::delete_(id, path));
    } catch (const std::exception &) {
        // Refused outright is as good as a removal that finds nothing.
    }
    // No exception is expected: the update finds no row it may change. The name read below shows
    // that nothing was written.
    runTask(DocumentsService::updateMetadata("stolen", id, "stolen.pdf"));
    EXPECT_TRUE(objectExists(path));
    EXPECT_EQ(superuserRow("documents", "id", id).value("name").toString(), "secret.pdf");
    // Exactly one object lies under the first company's folder: the file was not removed, and the
    // failed replace left none beside it.
    EXPECT_EQ(superuserQuery("select count(*) from storage.objects where name like $1", {companyId.toUtf8() + "/%"}), "1");

    runTask(SupabaseService::signOut());
    try {
        runTask(DocumentsService::upload(QByteArray("x"), "tax", "x.pdf"));
        ADD_FAILURE() << "an upload without a signed-in owner must fail";
    } catch (const AppException &error) {
        EXPECT_EQ(error.message(), "Not signed in");
    }
    // Listing while signed out gives an empty list, whereas upload throws.
    EXPECT_TRUE(runTask(DocumentsService::getAll()).isEmpty());
}

} // namespace
