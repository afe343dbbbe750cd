// The command line of kestrel_backend: the identity provider's checks stay on unless told otherwise,
// and settings that would weaken them are refused rather than read as something else.
#include "backend/server/server_options.h"

#include <gtest/gtest.h>

using namespace kestrel::backend;

namespace {

// Puts the program name in front, as in a real argument list, so each test names only the options
// it is about. The error pointer may stay null when the caller wants just the result.
std::optional<ServerOptions> parse(QStringList arguments, QString *error = nullptr)
{
    arguments.prepend(QStringLiteral("kestrel_backend"));
    return ServerOptions::parse(arguments, error);
}

} // namespace

TEST(ServerOptions, IdentityChecksAndReuseWindowDefaultsAndSettings)
{
    const auto defaults = parse({});
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->identityEmulator);
    EXPECT_TRUE(defaults->identityKeysUrl.startsWith(QLatin1String("https://")));
    EXPECT_EQ(defaults->refreshTokenReuseSeconds, 10);

    // The flag is given in capitals to show that its value is matched without regard to case, and
    // 0 is a legal interval, next to the -1 refused below.
    const auto set = parse({"--identity-emulator", "TRUE", "--identity-project-id", "demo", "--refresh-token-reuse-interval", "0",
                            "--identity-keys-url", "http://127.0.0.1:9/certs"});
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->identityEmulator);
    EXPECT_EQ(set->identityProjectId, "demo");
    EXPECT_EQ(set->refreshTokenReuseSeconds, 0);
    EXPECT_EQ(set->identityKeysUrl, "http://127.0.0.1:9/certs");

    // An empty flag value must be refused as well, not taken for false. Each refusal has to give
    // both no options and a message.
    for (const QStringList &refused : {QStringList{"--identity-emulator", "yes"}, QStringList{"--identity-emulator", ""},
                                       QStringList{"--refresh-token-reuse-interval", "-1"},
                                       QStringList{"--refresh-token-reuse-interval", "ten"},
                                       QStringList{"--identity-keys-url", "file:///etc/keys"}}) {
        QString error;
        EXPECT_FALSE(parse(refused, &error)) << refused.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}
