/*
 * Checks how ApiRequest::parseQuery turns a raw query string into an ordered list of decoded
 * pairs.
 */
#include "backend/server/core/api_request.h"

#include <gtest/gtest.h>

using namespace kestrel::backend;

TEST(ApiRequest, DecodesQueriesAsFormEncodingAndKeepsRepeatedKeys)
{
    // Pairs must be split before decoding: the %26 in title becomes a plain & inside the value,
    // not a separator.
    const auto items = ApiRequest::parseQuery("select=*%2Cquote_items(*)&title=eq.a+b%26c&tags=cs.%7Ba%7D&tags=ov.%7Bx%7D&flag&=x");
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0], (QPair<QString, QString>{"select", "*,quote_items(*)"}));
    EXPECT_EQ(items[1], (QPair<QString, QString>{"title", "eq.a b&c"}));
    EXPECT_EQ(items[2], (QPair<QString, QString>{"tags", "cs.{a}"}));
    EXPECT_EQ(items[3], (QPair<QString, QString>{"tags", "ov.{x}"}));
    EXPECT_EQ(items[4], (QPair<QString, QString>{"flag", QString()}));
    EXPECT_EQ(items[5], (QPair<QString, QString>{QString(), "x"}));
}
