// The document package from fixed rows: entries, which paths get a link, and the file's layout.
#include "app/back_office/data_export/document_package.h"
#include "app/core/clock.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Follows a document row through the package: entryOf turns it into an entry, hasStoredFile tells
// whether its path deserves a download link, and write lays out the finished JSON. The link isn't
// part of the row, so the caller has to set downloadUrl between entryOf and write. No backend is
// involved; rows come from literals, and the creation time is passed in.
QJsonObject row(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(DocumentPackage, EntriesTrimPathsAndLinkOnlyStoredFiles)
{
    struct Case {
        const char *row;
        const char *path;
        bool linked;
    };
    // Trimming removes line breaks as well as spaces. A path under manual/ is kept but gets no
    // link. Blank, null and missing paths all end up as the empty text, so one test for emptiness
    // covers them.
    const Case cases[] = {
        {R"({"storage_path":" c1/u-contract.pdf\n"})", "c1/u-contract.pdf", true},
        {R"({"storage_path":" manual/share-register "})", "manual/share-register", false},
        {R"({"storage_path":"   "})", "", false},
        {R"({"storage_path":null})", "", false},
        {R"({})", "", false},
    };
    for (const Case &c : cases) {
        const DocumentPackageEntry entry = DocumentPackage::entryOf(row(c.row));
        EXPECT_EQ(entry.storagePath, c.path) << c.row;
        EXPECT_EQ(DocumentPackage::hasStoredFile(entry), c.linked) << c.row;
    }
    // The id keeps its JSON type, so 7 stays a number, while null or missing texts become empty
    // ones.
    const DocumentPackageEntry bare = DocumentPackage::entryOf(row(R"({"id":7,"name":null,"uploaded_at":null})"));
    EXPECT_EQ(bare.id, QJsonValue(7));
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.type, "");
    EXPECT_EQ(bare.uploadedAt, "");
}

TEST(DocumentPackage, FileLayout)
{
    const QTimeZone johannesburg("Africa/Johannesburg");
    Clock::setLocalZone(johannesburg);
    const QDateTime created(QDate(2025, 3, 1), QTime(9, 5, 7, 12), johannesburg);
    // category, size_bytes and shareholder_id are there to show that write leaves out fields that
    // aren't part of an entry.
    DocumentPackageEntry entry = DocumentPackage::entryOf(row(
        R"({"id":"d1","name":"Caf\u00e9 \"lease\"","type":"lease","storage_path":"c1/x.pdf",
            "uploaded_at":"2025-02-01T10:00:00+00:00","category":"legal","size_bytes":10,"shareholder_id":null})"));
    entry.downloadUrl = QStringLiteral("https://example.test/sign?token=abc");

    // The comparison is exact, so the order of keys counts; a QJsonObject would sort them by name.
    // The é is written as it is, quotes are escaped, and no line break ends the file.
    EXPECT_EQ(QString::fromUtf8(DocumentPackage::write("c1", created, {entry})),
              QStringLiteral("{\n"
                             "  \"_meta\": {\n"
                             "    \"app\": \"Kestrel SA\",\n"
                             "    \"type\": \"document_package\",\n"
                             "    \"company_id\": \"c1\",\n"
                             "    \"created_at\": \"2025-03-01T09:05:07.012\",\n"
                             "    \"document_count\": 1\n"
                             "  },\n"
                             "  \"documents\": [\n"
                             "    {\n"
                             "      \"id\": \"d1\",\n"
                             "      \"name\": \"Caf\u00e9 \\\"lease\\\"\",\n"
                             "      \"type\": \"lease\",\n"
                             "      \"storage_path\": \"c1/x.pdf\",\n"
                             "      \"download_url\": \"https://example.test/sign?token=abc\",\n"
                             "      \"uploaded_at\": \"2025-02-01T10:00:00+00:00\"\n"
                             "    }\n"
                             "  ]\n"
                             "}"));
    const QByteArray none = DocumentPackage::write("c1", created, {});
    EXPECT_TRUE(none.contains("\"document_count\": 0\n")) << none.constData();
    EXPECT_TRUE(none.endsWith("\"documents\": []\n}")) << none.constData();
    EXPECT_EQ(DocumentPackage::fileName(QDate(2025, 3, 1)), "kestrel_documents_2025-03-01.json");
    // This test has no fixture, so it must reset the shared clock itself.
    Clock::reset();
}

} // namespace
