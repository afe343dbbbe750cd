// The product catalogue against the real stack: every operation's round trip, the order and search
// rules, pictures in the company's storage folder, and the fence around another owner's products.
#include "app/core/app_exception.h"
#include "app/settings/documents_service.h"
#include "app/sales/products/products_service.h"
#include "app/core/supabase_service.h"
#include "tests/app/sales/products/product_printer.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// GoogleTest builds a new fixture for each test, so each one signs up its own owner and starts
// with an empty catalogue. The members are initialised in the order they are declared, and that
// order matters: the session must exist before the sign-up, and the owner must be signed in before
// the company id is asked for.
class ProductsServiceTest : public ::testing::Test {
protected:
    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("products"));
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());

    // Adds a product for tests that care only about its texts. Price, unit and VAT rate are fixed,
    // and there is no stock or picture.
    Product addNamed(const QString &name, std::optional<QString> description = {}, std::optional<QString> sku = {},
                     std::optional<QString> category = {})
    {
        return runTask(ProductsService::add(name, description, sku, 10, "each", 0.15, category, {}, {}));
    }
    // Keeps the order of the list, so comparing names also checks the sort order.
    static QStringList namesOf(const QList<Product> &products)
    {
        QStringList names;
        for (const Product &p : products)
            names.append(p.name);
        return names;
    }
    QStringList searchNames(const QString &text) { return namesOf(runTask(ProductsService::search(text))); }
    // Reads the stored object's metadata straight from the database, apart from the services under
    // test.
    static QString objectMimeType(const QString &path)
    {
        return QString::fromUtf8(superuserQuery(
            "select metadata->>'mimetype' from storage.objects where bucket_id = 'compliance-docs' and name = $1",
            {path.toUtf8()}));
    }
    // Only an AppException counts as the expected failure. A task that finishes adds a failure and
    // the test carries on, while any other exception leaves this helper and fails the test.
    static void expectAppError(QCoro::Task<> task, const char *message)
    {
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "expected \"" << message << "\"";
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), message);
        }
    }
};

// Wraps a task of any result so expectAppError can run it.
template<typename T>
QCoro::Task<> discard(QCoro::Task<T> task)
{
    // The result is dropped, but an exception from the inner task passes through this await and
    // reaches the caller.
    co_await std::move(task);
}

TEST_F(ProductsServiceTest, AddedProductsReadBackExactly)
{
    // The price has more decimals than cents, and the VAT rate and the stock are both zero. These
    // are the values that rounding, or treating zero as missing, would change.
    const Product full = runTask(ProductsService::add("Geyser service", QString("Annual check"), QString("GS-01"),
                                                      1234.5678901, "hour", 0.0, QString("Plumbing"), 0.0,
                                                      QString(companyId + "/x-pic.png")));
    EXPECT_FALSE(full.id.isEmpty());
    EXPECT_EQ(full.companyId, companyId);
    EXPECT_EQ(full.unitPrice, 1234.5678901) << "stored as given, never rounded";
    EXPECT_EQ(full.stockQuantity, 0.0) << "a stock of 0 is written as 0";
    EXPECT_EQ(full.imagePath, companyId + "/x-pic.png");
    EXPECT_TRUE(full.isActive);
    // The record returned by add must equal the one read back later, so callers can use it without
    // loading it again.
    EXPECT_EQ(runTask(ProductsService::getById(full.id)), full);

    // Empty optional texts leave their columns out: null in the row, none in the record.
    const Product bare = runTask(ProductsService::add("Call-out", QString(""), QString(""), -50, "each", 0.15,
                                                      QString(""), std::nullopt, QString("")));
    // Read from the table itself, because the record alone would not show what was really stored
    // in the columns.
    const QJsonObject row = superuserRow("products", "id", bare.id);
    for (const char *column : {"description", "sku", "category", "stock_quantity", "image_path"})
        EXPECT_TRUE(row.value(column).isNull()) << column;
    EXPECT_EQ(bare.description, std::nullopt);
    EXPECT_EQ(bare.imagePath, std::nullopt);
    EXPECT_EQ(bare.unitPrice, -50.0) << "a credit line in the catalogue is allowed";
    EXPECT_EQ(runTask(ProductsService::getById(bare.id)), bare);
}

TEST_F(ProductsServiceTest, UpdateWritesTheWholeRecordAndClearsWhatItLacks)
{
    // Starts with every optional value set, so the nulls checked below can only come from the
    // update.
    Product p = runTask(ProductsService::add("Tap washer", QString("Rubber"), QString("TW-1"), 5, "each", 0.15,
                                             QString("Spares"), 40.0, QString(companyId + "/a-washer.png")));
    p.name = "Tap washer (large)";
    p.unitPrice = 7.25;
    p.unit = "kg";
    p.vatRate = 0;
    p.isActive = false;
    p.description.reset();
    p.stockQuantity.reset();
    p.imagePath.reset();
    runTask(ProductsService::update(p));

    EXPECT_EQ(runTask(ProductsService::getById(p.id)), p);
    // toRow leaves out what a record lacks, so these nulls show that update clears such columns
    // explicitly instead of leaving the old values in place.
    const QJsonObject row = superuserRow("products", "id", p.id);
    for (const char *column : {"stock_quantity", "image_path", "description"})
        EXPECT_TRUE(row.value(column).isNull()) << column;
    // The SKU was not touched on the record, and it must still be in the row after the whole
    // record is written.
    EXPECT_EQ(row.value("sku").toString(), "TW-1");
}

TEST_F(ProductsServiceTest, DeleteRemovesTheRowAndUnknownIdsReadAsNone)
{
    const Product p = addNamed("Old stock");
    runTask(ProductsService::delete_(p.id));
    // An id without a row reads as an empty optional, not as an error.
    EXPECT_EQ(runTask(ProductsService::getById(p.id)), std::nullopt);
    EXPECT_TRUE(runTask(ProductsService::getAll()).isEmpty());
    runTask(ProductsService::delete_(p.id)); // gone already: nothing to do
    // Unlike a second delete, updating a missing row is an error, so a user's edits are not lost
    // silently.
    expectAppError(ProductsService::update(p), "Product not found");
    EXPECT_EQ(runTask(ProductsService::getById(p.id)), std::nullopt) << "an update never recreates a row";
}

TEST_F(ProductsServiceTest, ListsRunZToAWithActiveOnlyLeavingOutInactive)
{
    // The names are added in an order that is neither the expected one nor its reverse, so sorting
    // by creation time could not pass. Zinc primer is made inactive afterwards through an update.
    addNamed("Anchor bolt");
    Product zinc = addNamed("Zinc primer");
    addNamed("Mortar");
    zinc.isActive = false;
    runTask(ProductsService::update(zinc));

    EXPECT_EQ(namesOf(runTask(ProductsService::getAll())), QStringList({"Zinc primer", "Mortar", "Anchor bolt"}));
    EXPECT_EQ(namesOf(runTask(ProductsService::getAll(true))), QStringList({"Mortar", "Anchor bolt"}));
}

TEST_F(ProductsServiceTest, SearchMatchesNameDescriptionAndSkuAsPlainText)
{
    // Several products come in pairs that differ only in a special character. If the percent sign
    // acted as a wildcard, "10%" would also find "Discount 100", and an unescaped underscore would
    // let "_2.5" find "Wire 2.5".
    addNamed("PUMP housing");
    addNamed("Valve", QString("Fits every pump"));
    addNamed("Seal kit", {}, QString("SK-pump-2"));
    addNamed("Hose", {}, {}, QString("pump parts")); // category only: not a match
    addNamed("Bracket (steel), 40mm");
    addNamed("Bracket steel 40mm");
    addNamed("Discount 10%");
    addNamed("Discount 100");
    addNamed("Wire_2.5");
    addNamed("Wire 2.5");

    // Matching ignores case, so "pump" finds "PUMP housing", and the results run from Z to A like
    // the full lists. A text with commas or brackets must stay one value, or the filter would be
    // split or cut short.
    const struct {
        const char *text;
        QStringList names;
    } cases[] = {
        {"  pump  ", {"Valve", "Seal kit", "PUMP housing"}},
        {"(steel),", {"Bracket (steel), 40mm"}},
        {"steel)", {"Bracket (steel), 40mm"}},
        {"10%", {"Discount 10%"}},
        {"_2.5", {"Wire_2.5"}},
        {"\"", {}},
        {"nothing like it", {}},
        {"   ", namesOf(runTask(ProductsService::getAll()))}, // every product has a name
    };
    // Guards the blank search case. If the full list were empty, that case would compare two empty
    // lists and prove nothing.
    ASSERT_EQ(cases[std::size(cases) - 1].names.size(), 10);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(searchNames(c.text), c.names);
    }
}

TEST_F(ProductsServiceTest, PicturesAreStoredReplacedAndRemovedInTheCompanyFolder)
{
    const QByteArray first("\x89PNG first picture");
    const QString path = runTask(ProductsService::uploadImage(first, "Site photo (1).PNG"));
    // The object name is the company folder, a random version 4 UUID and the cleaned file name.
    // The space and both brackets each become an underscore, so " (1)" turns into "__1_", while
    // the case of the extension is kept.
    const QRegularExpression objectName(
        "^" + companyId + "/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}-Site_photo__1_\\.PNG$");
    EXPECT_TRUE(objectName.match(path).hasMatch()) << path.toStdString();
    EXPECT_EQ(objectMimeType(path), "image/png");
    EXPECT_EQ(runTask(DocumentsService::downloadBytes(path)), first);
    EXPECT_TRUE(runTask(DocumentsService::getAll()).isEmpty()) << "a picture has no documents row";

    // Uploading only stores the object. The product gets its picture when the returned path is
    // passed to add.
    Product p = runTask(ProductsService::add("Pergola", {}, {}, 9000, "each", 0.15, {}, {}, path));
    EXPECT_EQ(p.imagePath, path);
    EXPECT_TRUE(p.isActive);

    // Replace: a new object, the row points at it.
    const QByteArray second("\xff\xd8 second picture");
    // Each upload gets a path of its own, so a replacement never overwrites the earlier object.
    // The row keeps pointing at the old picture until the update below.
    p.imagePath = runTask(ProductsService::uploadImage(second, "pergola.jpg"));
    EXPECT_NE(p.imagePath, path);
    runTask(ProductsService::update(p));
    // The fallback to an empty text turns a missing picture into a failed comparison on the next
    // line instead of an access to an empty optional.
    const QString stored = runTask(ProductsService::getById(p.id))->imagePath.value_or("");
    EXPECT_EQ(stored, *p.imagePath);
    EXPECT_EQ(objectMimeType(stored), "image/jpeg");
    EXPECT_EQ(runTask(DocumentsService::downloadBytes(stored)), second);
    EXPECT_FALSE(runTask(DocumentsService::getSignedUrl(stored)).isEmpty());

    // Remove: the row forgets the picture; objects stay in storage.
    p.imagePath.reset();
    // Neither clearing the path nor deleting the product removes the object, so its bytes can
    // still be downloaded at the end.
    runTask(ProductsService::update(p));
    EXPECT_EQ(runTask(ProductsService::getById(p.id))->imagePath, std::nullopt);
    runTask(ProductsService::delete_(p.id));
    EXPECT_EQ(runTask(DocumentsService::downloadBytes(stored)), second);
}

TEST_F(ProductsServiceTest, AnotherOwnerCannotReadOrChangeAProductById)
{
    const QString picture = runTask(ProductsService::uploadImage(QByteArray("secret"), "plan.png"));
    const Product mine = runTask(ProductsService::add("Secret recipe", QString("Ours"), {}, 99, "each", 0.15, {},
                                                      3.0, picture));

    // Signing up a second owner switches the signed-in user for all the service calls that follow.
    // The companyId member still holds the first owner's company.
    session.signUpOwner(QStringLiteral("products-other"));
    EXPECT_NE(runTask(SupabaseService::getOrCreateCompanyId()), companyId);
    EXPECT_EQ(runTask(ProductsService::getById(mine.id)), std::nullopt);
    EXPECT_TRUE(runTask(ProductsService::getAll()).isEmpty());
    EXPECT_TRUE(runTask(ProductsService::search("Secret")).isEmpty());

    // A copy with the real id stands for a caller who knows it. The update reports the product as
    // not found, just as for an id that does not exist, and the delete ends without an error, so
    // only the check at the end shows that the row survived.
    Product stolen = mine;
    stolen.name = "Taken";
    expectAppError(ProductsService::update(stolen), "Product not found");
    runTask(ProductsService::delete_(mine.id));
    EXPECT_THROW(runTask(DocumentsService::downloadBytes(picture)), std::exception);
    // Nor can B move a product of its own into A's company.
    Product planted = runTask(ProductsService::add("Planted", {}, {}, 1, "each", 0.15, {}, {}, {}));
    planted.companyId = companyId;
    EXPECT_ANY_THROW(runTask(ProductsService::update(planted)));
    EXPECT_EQ(superuserQuery("select count(*) from products where company_id = $1", {companyId.toUtf8()}), "1");

    // Read past the access rules, since the second owner, who is signed in now, cannot see this
    // row.
    const QJsonObject row = superuserRow("products", "id", mine.id);
    EXPECT_EQ(row.value("name").toString(), "Secret recipe");
    EXPECT_EQ(row.value("company_id").toString(), companyId);
}

TEST_F(ProductsServiceTest, BlankNamesAreRefusedAndNothingIsStored)
{
    // A name made only of spaces counts as blank. The add is wrapped because it returns a product,
    // while update returns nothing and can be passed directly.
    expectAppError(discard(ProductsService::add("   ", {}, {}, 1, "each", 0.15, {}, {}, {})), "Product name is required");
    Product p = addNamed("Named");
    p.name = "";
    expectAppError(ProductsService::update(p), "Product name is required");
    // One check covers both refusals: no second product was added, and the stored one kept its
    // name.
    EXPECT_EQ(namesOf(runTask(ProductsService::getAll())), QStringList({"Named"}));
}

TEST_F(ProductsServiceTest, WithoutASignedInOwnerListsAreEmptyAndWritesFail)
{
    // A product exists before the sign-out, so the empty lists below come from the missing user
    // and not from an empty catalogue.
    addNamed("Kept");
    runTask(SupabaseService::signOut());
    EXPECT_TRUE(runTask(ProductsService::getAll()).isEmpty());
    EXPECT_TRUE(runTask(ProductsService::search("Kept")).isEmpty());
    // Reading without a user gives empty results, but writing raises an error, so a lost session
    // cannot pass for a saved product.
    expectAppError(discard(ProductsService::add("New", {}, {}, 1, "each", 0.15, {}, {}, {})), "Not signed in");
    expectAppError(discard(ProductsService::uploadImage(QByteArray("x"), "x.png")), "Not signed in");
}

} // namespace
