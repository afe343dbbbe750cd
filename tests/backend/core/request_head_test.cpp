/*
 * Tests the parsing of HTTP request heads and the decoding of chunked bodies from bytes in memory,
 * with no socket. The head tests cover refusals with their status codes, then the fields of an
 * accepted head and the bytes it uses up. The chunk test feeds one stream in pieces of different
 * sizes and expects the same body each time.
 */
#include "backend/server/http/request_head.h"

#include <gtest/gtest.h>

namespace kestrel::backend {
namespace {

// Limits low enough for short literals to cross them; fields not set here keep their defaults.
HttpLimits smallLimits()
{
    HttpLimits limits;
    limits.maxRequestLine = 64;
    limits.maxHeaderBytes = 128;
    limits.maxHeaderCount = 4;
    limits.maxBodyBytes = 1000;
    return limits;
}

TEST(RequestHead, RefusesAsSoonAsTheBytesDecide)
{
    // A status of 0 goes with heads that aren't refused. Limits apply before a line or head is
    // complete: 85 bytes without a line end already exceed the 64 allowed and give 414. A length
    // of 1000 passes and 1001 gives 413, but a 20-digit one that overflows 64 bits is a 400.
    // Repeated lengths are refused even when equal, and names match in any case. The value with a
    // NUL needs its explicit size of 26, or the literal would end at the NUL.
    const struct {
        const char *name;
        QByteArray bytes;
        HeadParse::State state;
        int status;
    } cases[] = {
        {"partial line", "GET /health HT", HeadParse::State::NeedMore, 0},
        {"partial headers", "GET / HTTP/1.1\r\nHost: a\r\n", HeadParse::State::NeedMore, 0},
        {"long line, no end yet", "GET /" + QByteArray(80, 'a'), HeadParse::State::Refused, 414},
        {"long headers, no end yet", "GET / HTTP/1.1\r\nX: " + QByteArray(200, 'a'), HeadParse::State::Refused, 431},
        {"too many headers", "GET / HTTP/1.1\r\nA: 1\r\nB: 1\r\nC: 1\r\nD: 1\r\nE: 1\r\n\r\n", HeadParse::State::Refused, 431},
        {"body over limit", "POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", HeadParse::State::Refused, 413},
        {"body at limit", "POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\n", HeadParse::State::Done, 0},
        {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", HeadParse::State::Refused, 400},
        {"duplicate length", "POST / HTTP/1.1\r\nContent-Length: 1\r\ncontent-length: 1\r\n\r\n", HeadParse::State::Refused, 400},
        {"signed length", "POST / HTTP/1.1\r\nContent-Length: +1\r\n\r\n", HeadParse::State::Refused, 400},
        {"length with chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 1\r\n\r\n",
         HeadParse::State::Refused, 400},
        {"chunked on 1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", HeadParse::State::Refused, 400},
        {"chunked not last", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", HeadParse::State::Refused, 501},
        {"space in name", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", HeadParse::State::Refused, 400},
        {"control in value", QByteArray("GET / HTTP/1.1\r\nX: a\0b\r\n\r\n", 26), HeadParse::State::Refused, 400},
        {"no version", "GET /\r\n\r\n", HeadParse::State::Refused, 400},
        {"other version", "GET / HTTP/1.2\r\n\r\n", HeadParse::State::Refused, 505},
        {"other expectation", "GET / HTTP/1.1\r\nExpect: later\r\n\r\n", HeadParse::State::Refused, 417},
        {"relative target", "GET health HTTP/1.1\r\n\r\n", HeadParse::State::Refused, 400},
    };
    for (const auto &c : cases) {
        // Names the failing row, since all rows share the same two checks.
        SCOPED_TRACE(c.name);
        const HeadParse parsed = parseRequestHead(c.bytes, smallLimits());
        EXPECT_EQ(parsed.state, c.state);
        EXPECT_EQ(parsed.status, c.status);
    }
}

TEST(RequestHead, ReadsTheHeadAndHowTheConnectionGoesOn)
{
    // The target is in absolute form and the header tokens are in mixed case, so the test also
    // shows that scheme and host are stripped and that tokens match in any case.
    const QByteArray bytes = "POST http://host:1/rest/v1/t?a=1 HTTP/1.1\r\nHost: h\r\nConnection: Keep-Alive, Upgrade\r\n"
                             "Upgrade: WebSocket\r\nExpect: 100-Continue\r\nContent-Length: 12\r\n\r\nnext bytes..";
    const HeadParse parsed = parseRequestHead(bytes, HttpLimits());
    ASSERT_EQ(parsed.state, HeadParse::State::Done);
    // The 12 bytes of "next bytes.." belong to the body and must not be counted as part of the
    // head.
    EXPECT_EQ(parsed.consumed, bytes.size() - 12);
    EXPECT_EQ(parsed.head.method, "POST");
    EXPECT_EQ(parsed.head.target, "/rest/v1/t?a=1");
    EXPECT_EQ(parsed.head.contentLength, 12);
    EXPECT_TRUE(parsed.head.keepAlive);
    EXPECT_TRUE(parsed.head.expectContinue);
    EXPECT_TRUE(parsed.head.upgradeWebSocket);
    EXPECT_EQ(parsed.head.header("host"), "h");

    EXPECT_FALSE(parseRequestHead("GET / HTTP/1.1\r\nConnection: close\r\n\r\n", smallLimits()).head.keepAlive);
    // An HTTP/1.0 connection isn't kept open even when the client asks for it.
    EXPECT_FALSE(parseRequestHead("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", smallLimits()).head.keepAlive);
}

TEST(RequestHead, ChunkedBodiesArriveInAnyPieces)
{
    // Two chunks of 4 and 5 bytes, the first with an extension, then the final chunk, a trailer
    // and the start of another request. Neither extension nor trailer may show up in the body.
    const QByteArray wire = "4;x=y\r\nWiki\r\n5\r\npedia\r\n0\r\nTrailer: 1\r\n\r\nGET";
    // Byte by byte and all at once give the same body and leave the next request's bytes.
    for (const qsizetype step : {qsizetype(1), qsizetype(3), wire.size()}) {
        SCOPED_TRACE(step);
        ChunkedDecoder decoder;
        QByteArray buffer;
        QByteArray body;
        ChunkedDecoder::Result result = ChunkedDecoder::Result::NeedMore;
        // Feeding stops at the first result other than NeedMore, so no bytes are added once the
        // body is complete.
        for (qsizetype at = 0; at < wire.size() && result == ChunkedDecoder::Result::NeedMore; at += step) {
            buffer += wire.mid(at, step);
            // buffer and body persist between calls: feed takes what it has used out of buffer and
            // appends decoded data to body.
            result = decoder.feed(buffer, body, 100);
        }
        EXPECT_EQ(result, ChunkedDecoder::Result::Done);
        EXPECT_EQ(body, "Wikipedia");
        // The body's encoding ends after 40 bytes, so what remains depends on the step: nothing
        // for 1, "GE" for 3 and "GET" for the whole input. Each is a prefix of "GET".
        EXPECT_TRUE(QByteArray("GET").startsWith(buffer));
    }

    ChunkedDecoder decoder;
    QByteArray body;
    // Chunk sizes are hexadecimal: 65 means 101 bytes, one over the limit of 100, and is refused
    // before any data arrives.
    QByteArray tooLarge = "65\r\n";
    EXPECT_EQ(decoder.feed(tooLarge, body, 100), ChunkedDecoder::Result::TooLarge);
    ChunkedDecoder other;
    // The five data bytes must be followed by CRLF; the XX in its place makes the chunk malformed.
    QByteArray bad = "5\r\nabcdeXX\r\n";
    EXPECT_EQ(other.feed(bad, body, 100), ChunkedDecoder::Result::Bad);
}

} // namespace
} // namespace kestrel::backend
