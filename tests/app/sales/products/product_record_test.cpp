// The product record's row conversion, and the search filter's quoting.
#include "app/sales/products/product.h"
#include "app/sales/products/products_service.h"
#include "app/core/json_field_reader.h"

#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// A row with every column filled. Unit, VAT rate and active flag differ from their defaults of
// "each", 0.15 and true, so a column that is not read shows up as a wrong value.
QJsonObject fullRow()
{
    return QJsonObject{
        {"id", "p-1"},
        {"company_id", "c-1"},
        {"name", "Geyser service"},
        {"description", "Annual check"},
        {"sku", "GS-01"},
        {"unit_price", 1250.125},
        {"unit", "hour"},
        {"vat_rate", 0.0},
        {"category", "Plumbing"},
        {"stock_quantity", 2.5},
        {"is_active", false},
        {"image_path", "c-1/u-pic.png"},
        {"created_at", "2027-03-01T08:15:30.123456+00:00"},
    };
}

// The row is taken by value, so the caller's object keeps its key. The same holds for with(),
// which lets the two be nested.
QJsonObject without(QJsonObject row, const QString &key)
{
    row.remove(key);
    return row;
}

// Inserting under a key that is already present replaces its value.
QJsonObject with(QJsonObject row, const QString &key, const QJsonValue &value)
{
    row.insert(key, value);
    return row;
}

TEST(ProductRecord, ReadsEveryFieldOfARow)
{
    const Product p = Product::fromRow(fullRow());
    EXPECT_EQ(p.id, "p-1");
    EXPECT_EQ(p.companyId, "c-1");
    EXPECT_EQ(p.name, "Geyser service");
    EXPECT_EQ(p.description, "Annual check");
    EXPECT_EQ(p.sku, "GS-01");
    EXPECT_EQ(p.unitPrice, 1250.125);
    EXPECT_EQ(p.unit, "hour");
    EXPECT_EQ(p.vatRate, 0.0);
    EXPECT_EQ(p.category, "Plumbing");
    EXPECT_EQ(p.stockQuantity, 2.5);
    EXPECT_FALSE(p.isActive);
    EXPECT_EQ(p.imagePath, "c-1/u-pic.png");
}

TEST(ProductRecord, AbsentAndNullOptionalColumnsTakeTheirDefaults)
{
    // A missing key and an explicit null must lead to the same record, so each form is run through
    // the same checks.
    for (const bool asNull : {false, true}) {
        SCOPED_TRACE(asNull ? "null" : "absent");
        QJsonObject row = fullRow();
        for (const char *key : {"description", "sku", "unit", "vat_rate", "category", "stock_quantity", "is_active",
                                "image_path"})
            row = asNull ? with(row, key, QJsonValue::Null) : without(row, key);
        const Product p = Product::fromRow(row);
        EXPECT_EQ(p.description, std::nullopt);
        EXPECT_EQ(p.sku, std::nullopt);
        EXPECT_EQ(p.unit, "each");
        EXPECT_EQ(p.vatRate, 0.15);
        EXPECT_EQ(p.category, std::nullopt);
        EXPECT_EQ(p.stockQuantity, std::nullopt);
        EXPECT_TRUE(p.isActive);
        EXPECT_EQ(p.imagePath, std::nullopt);
    }
}

TEST(ProductRecord, IntegerNumbersReadAsDoubles)
{
    // Whole JSON numbers are accepted for columns held as doubles, and a zero stock must not be
    // confused with the empty optional.
    const Product p = Product::fromRow(with(with(fullRow(), "unit_price", 100), "stock_quantity", 0));
    EXPECT_EQ(p.unitPrice, 100.0);
    EXPECT_EQ(p.stockQuantity, 0.0) << "a stock of 0 is a stock, not none";
}

TEST(ProductRecord, MalformedRowsFailTheConversion)
{
    // Each row has a single defect, so the named column alone causes the throw. Required columns
    // fail when absent or null. Optional ones may be absent, but a value of the wrong type still
    // fails: text is not turned into a number, nor a number into text.
    const struct {
        const char *what;
        QJsonObject row;
    } cases[] = {
        {"no unit_price", without(fullRow(), "unit_price")},
        {"null unit_price", with(fullRow(), "unit_price", QJsonValue::Null)},
        {"no id", without(fullRow(), "id")},
        {"no company_id", without(fullRow(), "company_id")},
        {"no name", without(fullRow(), "name")},
        {"no created_at", without(fullRow(), "created_at")},
        {"created_at not a timestamp", with(fullRow(), "created_at", "yesterday")},
        {"created_at a number", with(fullRow(), "created_at", 1700000000)},
        {"unit_price as text", with(fullRow(), "unit_price", "12.50")},
        {"name as a number", with(fullRow(), "name", 7)},
        {"id as a number", with(fullRow(), "id", 7)},
        {"is_active as text", with(fullRow(), "is_active", "yes")},
        {"stock_quantity as text", with(fullRow(), "stock_quantity", "3")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(Product::fromRow(c.row), JsonTypeError);
    }
}

TEST(ProductRecord, WriteMapHoldsOnlyWhatTheRecordHas)
{
    // The id and the creation time are read from a row but never written back, so they are taken
    // out of the expected row. The other columns must survive the round trip unchanged.
    const Product full = Product::fromRow(fullRow());
    QJsonObject expected = fullRow();
    expected.remove("id");
    expected.remove("created_at");
    EXPECT_EQ(full.toRow(), expected);

    Product bare = full;
    bare.description.reset();
    bare.sku.reset();
    bare.category.reset();
    bare.stockQuantity.reset();
    bare.imagePath.reset();
    // An empty optional leaves its key out instead of writing null. QJsonObject returns its keys
    // sorted, so the expected list is alphabetical.
    EXPECT_EQ(QStringList(bare.toRow().keys()),
              QStringList({"company_id", "is_active", "name", "unit", "unit_price", "vat_rate"}));
}

TEST(ProductsSearchFilter, TheTextIsOneQuotedValueWithLikeCharactersEscaped)
{
    // The text is trimmed, then the same pattern is tried on three columns. The outer stars are
    // the wildcards that allow a match anywhere in the value.
    EXPECT_EQ(ProductsService::searchFilter("  pump  "),
              R"(name.ilike."*pump*",description.ilike."*pump*",sku.ilike."*pump*")");
    // Filter syntax (, ( ) . :), quotes and the like wildcards % and _ are plain characters.
    EXPECT_EQ(ProductsService::searchFilter(R"(a,b (c). "d" 50%_x\y)").section(',', 0, 1),
              R"(name.ilike."*a,b (c). \"d\" 50\\%\\_x\\\\y*")");
    // Blank text leaves an empty pattern between the wildcards, which matches any value that is
    // not null.
    EXPECT_EQ(ProductsService::searchFilter("   "), R"(name.ilike."**",description.ilike."**",sku.ilike."**")");
}

} // namespace
