/*
 * Follows method calls through a Messenger shared by several channels: the channel name selects
 * the handler, the method name selects the answer, and the caller reads the kind of reply. One
 * echo handler produces success, error and not-implemented replies. The second test ties a
 * handler's life to the scope of its channel.
 */
#include "engine/method_channel.h"

#include <gtest/gtest.h>

using namespace kestrel::engine;

namespace {

MethodReply echoHandler(const MethodCall &call)
{
    // The arguments go back unchanged, so a text lost or altered on the way in or out shows up in
    // the comparison.
    if (call.method == QLatin1String("echo"))
        return MethodReply::success(call.arguments);
    if (call.method == QLatin1String("fail"))
        return MethodReply::error(QStringLiteral("bad_input"), QStringLiteral("Nothing to do"), 42);
    return MethodReply::notImplemented();
}

} // namespace

TEST(MethodChannel, AnswersKnownMethodsAndNotImplementedForOthers)
{
    Messenger messenger;
    MethodChannel channel(messenger, QStringLiteral("test/echo"));
    channel.setMethodCallHandler(echoHandler);

    const MethodReply echoed = channel.invokeMethod(QStringLiteral("echo"), QStringLiteral("héllo"));
    // Fatal, because the fields read next have meaning only for a reply of this kind.
    ASSERT_EQ(echoed.kind, MethodReply::Kind::Success);
    EXPECT_EQ(echoed.value.toString(), QStringLiteral("héllo"));

    const MethodReply failed = channel.invokeMethod(QStringLiteral("fail"));
    ASSERT_EQ(failed.kind, MethodReply::Kind::Error);
    EXPECT_EQ(failed.errorCode, QStringLiteral("bad_input"));
    EXPECT_EQ(failed.errorMessage, QStringLiteral("Nothing to do"));
    EXPECT_EQ(failed.errorDetails.toInt(), 42);

    // Names are compared exactly.
    EXPECT_EQ(channel.invokeMethod(QStringLiteral("Echo")).kind, MethodReply::Kind::NotImplemented);
    // A null method name still gets an ordinary reply.
    EXPECT_EQ(channel.invokeMethod(QString()).kind, MethodReply::Kind::NotImplemented);
}

TEST(MethodChannel, ChannelsAreSeparateAndGoAwayWithTheirOwner)
{
    Messenger messenger;
    // This channel gets no handler, so its not-implemented answer to "echo" below shows that calls
    // do not stray to test/echo.
    MethodChannel caller(messenger, QStringLiteral("test/other"));
    {
        // Lives only to the end of this block. Its destruction must take the handler out of the
        // messenger, which lives on.
        MethodChannel echo(messenger, QStringLiteral("test/echo"));
        echo.setMethodCallHandler(echoHandler);
        EXPECT_TRUE(messenger.hasHandler(QStringLiteral("test/echo")));
        EXPECT_EQ(caller.invokeMethod(QStringLiteral("echo")).kind, MethodReply::Kind::NotImplemented);
        EXPECT_TRUE(messenger.invoke(QStringLiteral("test/echo"), {QStringLiteral("echo"), 1}).isSuccess());
    }
    EXPECT_FALSE(messenger.hasHandler(QStringLiteral("test/echo")));
    // The same call succeeded inside the block; now it must be answered as not implemented.
    EXPECT_EQ(messenger.invoke(QStringLiteral("test/echo"), {QStringLiteral("echo"), 1}).kind,
              MethodReply::Kind::NotImplemented);
}
