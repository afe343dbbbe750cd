// How the document vault shows a row: category labels, upload dates and the name a download gets.
#include "app/back_office/compliance/vault_document.h"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// The list is compared in order, so moving a category fails here as surely as dropping one. A
// label is the stored key with underscores turned to spaces and letters raised:
// "letter_of_good_standing" reads "LETTER OF GOOD STANDING".
TEST(VaultDocument, CategoriesKeepTheirOrderAndReadInCapitals)
{
    EXPECT_EQ(VaultDocument::categories(),
              QStringList({"tax_clearance", "bbbee", "cipc", "id_document", "letter_of_good_standing", "other"}));
    EXPECT_EQ(VaultDocument::categoryLabel("letter_of_good_standing"), "LETTER OF GOOD STANDING");
    EXPECT_EQ(VaultDocument::categoryLabel("bbbee"), "BBBEE");
    // A JSON null and an empty string both count as "other", which is itself in the list, so such
    // a row still gets a listed category.
    EXPECT_EQ(VaultDocument::categoryOf({{"category", QJsonValue::Null}}), "other");
    EXPECT_EQ(VaultDocument::categoryOf({{"category", ""}}), "other");
    EXPECT_EQ(VaultDocument::categoryOf({{"category", "cipc"}}), "cipc");
}

TEST(VaultDocument, UploadDatesShowDayMonthYearOfTheUtcDate)
{
    // Days and months carry no leading zero. An offset can move the day, the month and even the
    // year: 23:30 at -01:00 on 31 December is 00:30 UTC on 1 January. Text that is no date comes
    // back unchanged.
    const struct {
        const char *stamp;
        const char *shown;
    } cases[] = {
        {"2025-03-05T10:00:00+00:00", "5/3/2025"},
        {"2025-03-05T10:00:00.123456+00:00", "5/3/2025"}, // the backend's microseconds
        {"2025-11-20T08:15:00Z", "20/11/2025"},
        {"2025-03-05T00:30:00+02:00", "4/3/2025"},         // an offset counts by its UTC day
        {"2025-12-31T23:30:00-01:00", "1/1/2026"},
        {"2025-03-05T23:59:00", "5/3/2025"},               // no zone: the day as written
        {"", ""},
        {"yesterday", "yesterday"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VaultDocument::formatDate(QString::fromUtf8(c.stamp)), c.shown) << c.stamp;
}

TEST(VaultDocument, DownloadsTakeTheTrimmedNameElseTheObjectNameAfterItsFirstHyphen)
{
    // The id has hyphens of its own, and only the part up to the first one goes: "3f2a9c1e-" is
    // dropped and "7b6d-..." stays.
    const QString stored = "company/3f2a9c1e-7b6d-4e5f-a1b2-c3d4e5f60718-permit.pdf";
    const struct {
        QJsonObject row;
        QString path;
        const char *name;
    } cases[] = {
        {{{"name", "  Tax clearance 2025.pdf "}}, stored, "Tax clearance 2025.pdf"},
        {{{"name", ""}}, stored, "7b6d-4e5f-a1b2-c3d4e5f60718-permit.pdf"},
        {{{"name", "   "}}, stored, "7b6d-4e5f-a1b2-c3d4e5f60718-permit.pdf"},
        {{}, "company/permit.pdf", "permit.pdf"},
        {{}, "permit", "permit"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VaultDocument::fileNameFor(c.row, c.path), c.name) << c.path.toStdString();
}

TEST(VaultDocument, OnlyStoredFilesCanBeDownloaded)
{
    EXPECT_TRUE(VaultDocument::hasDownloadableFile("c1/abc-permit.pdf"));
    EXPECT_FALSE(VaultDocument::hasDownloadableFile(""));
    // A path that isn't empty is not enough: one under "manual/" is refused too.
    EXPECT_FALSE(VaultDocument::hasDownloadableFile("manual/certified-copy"));
}

} // namespace
