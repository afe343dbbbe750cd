// Names and types of stored files: the cleaned object name and the MIME table.
#include "app/settings/documents_service.h"
#include "app/core/storage_object_name.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Feeds fixed inputs to static helpers that need no backend and compares the exact results. The
// cleaned file name becomes the tail of the object name, the MIME type is picked from the file
// name, and the path check tells which stored paths have an object to remove. The tests share no
// state, so their order does not matter.
TEST(StorageObjectNames, CleaningTable)
{
    struct Case {
        QString fileName;
        QString cleaned;
    };
    // In these cases a UTF-16 unit other than an ASCII letter, digit, dot, hyphen or underscore
    // becomes one underscore, and runs are not merged: in "2024 (final).pdf" the space and the
    // bracket give two.
    const Case cases[] = {
        {"Tax Return 2024 (final).pdf", "Tax_Return_2024__final_.pdf"},
        {"already_clean-Name.v2.PDF", "already_clean-Name.v2.PDF"},
        {"naïve résumé.docx", "na_ve_r_sum_.docx"},
        {QString::fromUtf8("receipt \xF0\x9F\x93\x84.png"), "receipt___.png"}, // outside the basic plane: two units
        {"a/b\\c:d*e?.txt", "a_b_c_d_e_.txt"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StorageObjectName::cleanFileName(c.fileName), c.cleaned) << c.fileName.toStdString();
}

TEST(StorageObjectNames, CompanyFolderUuidAndCleanedName)
{
    const QString first = StorageObjectName::make("company-1", "Tax Return 2024 (final).pdf");
    // The 4 and the [89ab] are the version and variant digits of a random UUID.
    const QRegularExpression shape(
        "^company-1/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}-Tax_Return_2024__final_\\.pdf$");
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    // Two uploads of one file must not share an object, so a repeated call has to differ in its
    // UUID.
    EXPECT_NE(StorageObjectName::make("company-1", "Tax Return 2024 (final).pdf"), first);
}

TEST(DocumentsMimeTypes, Table)
{
    struct Case {
        const char *fileName;
        const char *type;
    };
    // The text after the last dot decides, whatever its case: archive.tar.gz is looked up as gz.
    // With no dot, or nothing after it, the generic binary type is the answer.
    const Case cases[] = {
        {"a.pdf", "application/pdf"},
        {"REPORT.PDF", "application/pdf"},
        {"p.png", "image/png"},
        {"p.jpg", "image/jpeg"},
        {"p.JPEG", "image/jpeg"},
        {"p.webp", "image/webp"},
        {"p.gif", "image/gif"},
        {"w.doc", "application/msword"},
        {"w.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"x.xls", "application/vnd.ms-excel"},
        {"x.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"s.ppt", "application/vnd.ms-powerpoint"},
        {"s.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"notes.txt", "text/plain"},
        {"archive.tar.gz", "application/octet-stream"},
        {"README", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
        {"pdf", "application/octet-stream"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DocumentsService::mimeTypeForFileName(c.fileName), c.type) << c.fileName;
}

TEST(DocumentsPaths, OnlyRealNonManualPathsAreRemoved)
{
    EXPECT_TRUE(DocumentsService::isRemovablePath("c/uuid-a.pdf"));
    EXPECT_FALSE(DocumentsService::isRemovablePath("manual/guide.pdf"));
    // Leading blanks must not hide the manual/ prefix.
    EXPECT_FALSE(DocumentsService::isRemovablePath("  manual/guide.pdf"));
    EXPECT_FALSE(DocumentsService::isRemovablePath("   "));
    EXPECT_FALSE(DocumentsService::isRemovablePath(""));
}

} // namespace
