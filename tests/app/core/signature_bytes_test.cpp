// A stored signature as bare Base64 or as a data link gives the same bytes; anything else gives none.
#include "app/core/signature_bytes.h"

#include <gtest/gtest.h>

using namespace kestrel;

TEST(SignatureBytes, BareBase64AndDataLinksGiveTheSameBytes)
{
    const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
    const QString body = QString::fromLatin1(png.toBase64());
    const struct {
        QString text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {body, png},
        {"data:image/png;base64," + body, png},
        {"DATA:image/png;BASE64," + body, png},
        {"  " + body.left(8) + "\n" + body.mid(8) + "\r\n", png}, // wrapped lines, blanks around
        {"data:image/png;base64, " + body, png},
        {"data:text/plain,ab%20c", QByteArray("ab c")},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"not base64!", std::nullopt},
        {"QUJD=", std::nullopt},
        {"data:image/png;base64,", std::nullopt},
        {"data:image/png;base64,%%%", std::nullopt},
        {"data:image/png;base64" + body, std::nullopt}, // no comma
    };
    for (const auto &c : cases)
        EXPECT_EQ(signatureBytes(c.text), c.bytes) << c.text.toStdString();
}
