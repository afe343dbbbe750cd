// How object paths reach the URL: the same bytes on the wire as the official client sends, and a
// link that still names the object when the name holds URL delimiters.
#include "platform/supabase/storage_object_path.h"

#include <gtest/gtest.h>

namespace kestrel::supabase {
namespace {

struct PathCase {
    const char *given;
    const char *expected;
};

TEST(StorageObjectPath, UploadPathsLoseEmptyFolders)
{
    const PathCase cases[] = {
        {"company/a.txt", "company/a.txt"},
        {"/company/a.txt", "company/a.txt"},
        {"company/a.txt/", "company/a.txt"},
        {"///company//sub///a.txt//", "company/sub/a.txt"},
        {"", ""},
    };
    for (const PathCase &c : cases)
        EXPECT_EQ(storage_path::withoutEmptyFolders(QString::fromUtf8(c.given)), QString::fromUtf8(c.expected))
            << c.given;
    EXPECT_EQ(storage_path::withoutLeadingSlashes(QStringLiteral("//company//a.txt/")),
              QStringLiteral("company//a.txt/"));
}

TEST(StorageObjectPath, EncodesWhatAUrlPathCannotHold)
{
    const PathCase cases[] = {
        {"dir/my file ü.txt", "dir/my%20file%20%C3%BC.txt"},         // as the official client's HTTP stack sends it
        {"co/日本 😀.pdf", "co/%E6%97%A5%E6%9C%AC%20%F0%9F%98%80.pdf"}, // four-byte UTF-8 from a surrogate pair
        {"co/a+b&c=d;e,f:g@h$i!j*k'(l)m~n_-.txt", "co/a+b&c=d;e,f:g@h$i!j*k'(l)m~n_-.txt"},
        {"co/100% sure #1?.txt", "co/100%25%20sure%20%231%3F.txt"}, // delimiters stay part of the name
        {"co/%20already.txt", "co/%2520already.txt"},                // never taken as pre-encoded
    };
    for (const PathCase &c : cases)
        EXPECT_EQ(storage_path::encode(QString::fromUtf8(c.given)), QString::fromUtf8(c.expected)) << c.given;
}

TEST(StorageObjectPath, EncodeUriMatchesEcmaScript)
{
    // Expected values from node's encodeURI.
    const PathCase cases[] = {
        {"https://x.supabase.co/storage/v1/object/sign/bkt/dir/my file ü.txt?token=a.b-c_d",
         "https://x.supabase.co/storage/v1/object/sign/bkt/dir/my%20file%20%C3%BC.txt?token=a.b-c_d"},
        {"/a/100% sure #1?.txt", "/a/100%25%20sure%20#1?.txt"},
        {"a+b&c=d;e,f:g@h$i!j*k'(l)m~n", "a+b&c=d;e,f:g@h$i!j*k'(l)m~n"},
        {"日本 😀", "%E6%97%A5%E6%9C%AC%20%F0%9F%98%80"},
        {"[x]{y}|z^`\\\"", "%5Bx%5D%7By%7D%7Cz%5E%60%5C%22"},
    };
    for (const PathCase &c : cases)
        EXPECT_EQ(storage_path::encodeUri(QString::fromUtf8(c.given)), QString::fromUtf8(c.expected)) << c.given;
}

TEST(StorageObjectPath, SignedLinkKeepsDelimitersInsideTheName)
{
    const QString base = QStringLiteral("http://127.0.0.1:54321/storage/v1");
    // Without '?' or '#' in the name the link is exactly the official client's.
    EXPECT_EQ(storage_path::signedLink(base, QStringLiteral("/object/sign/bkt/dir/my file.txt?token=T.x-y_z")),
              QStringLiteral("http://127.0.0.1:54321/storage/v1/object/sign/bkt/dir/my%20file.txt?token=T.x-y_z"));
    EXPECT_EQ(storage_path::signedLink(base, QStringLiteral("/object/sign/bkt/co/is it #1?.txt?token=T")),
              QStringLiteral("http://127.0.0.1:54321/storage/v1/object/sign/bkt/co/is%20it%20%231%3F.txt?token=T"));
}

} // namespace
} // namespace kestrel::supabase
