// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/http_request_reader.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

// Feeds request heads to an HttpRequestReader and checks the state it ends in, with the parsed
// fields or the failure status. Each case of a table goes through two fresh readers, one fed in a
// single call and one a byte at a time, and both must pass the same check. A last test feeds a
// reader again after its head is complete. The readers all get this limit, and the table's
// boundary cases size their padding from it.
constexpr std::size_t HEAD_LIMIT = 256;

struct ReadCase {
    std::string_view name;
    // Owned, because some cases are joined at run time and one has a NUL in its middle.
    std::string bytes;
    HttpRequestReader::State state;
    int failureStatus = 0;
    std::string_view method = "";
    std::string_view target = "";
    std::string_view accept = "";
    bool chunkedAllowed = false;
};

// In the limit cases the request line takes 16 bytes, "X: " 3 and the two closing CRLFs 4: 233 x's
// end the head at exactly 256, which passes, and 234 make 257, which fails with 431.
const ReadCase READ_CASES[] = {
    {"curl", "GET / HTTP/1.1\r\nHost: a\r\nUser-Agent: curl/7.88.1\r\nAccept: */*\r\n\r\n",
     HttpRequestReader::State::Complete, 0, "GET", "/", "*/*", true},
    {"query and two Accept headers",
     "HEAD /?colors=16 HTTP/1.1\r\naCCept: text/html\r\nX: y\r\nAccept: */*;q=0.8\r\n\r\n",
     HttpRequestReader::State::Complete, 0, "HEAD", "/?colors=16", "text/html, */*;q=0.8", true},
    {"HTTP/1.0 takes no chunks", "GET /index.html HTTP/1.0\r\n\r\n",
     HttpRequestReader::State::Complete, 0, "GET", "/index.html", "", false},
    {"a body after the head is not read", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello",
     HttpRequestReader::State::Complete, 0, "POST", "/", "", true},
    {"not yet whole", "GET / HTTP/1.1\r\nAccept: */*\r\n", HttpRequestReader::State::Reading},
    {"not HTTP", "hello there\r\n\r\n", HttpRequestReader::State::Failed, 400},
    {"a bad header line", "GET / HTTP/1.1\r\nno colon here\r\n\r\n",
     HttpRequestReader::State::Failed, 400},
    {"a control byte in the target", std::string("GET /a\0b HTTP/1.1\r\n\r\n", 22),
     HttpRequestReader::State::Failed, 400},
    {"a head over the limit",
     "GET / HTTP/1.1\r\nCookie: " + std::string(HEAD_LIMIT, 'c') + "\r\n\r\n",
     HttpRequestReader::State::Failed, 431},
    {"a head ending just past the limit",
     "GET / HTTP/1.1\r\nX: " + std::string(HEAD_LIMIT - 22, 'x') + "\r\n\r\n",
     HttpRequestReader::State::Failed, 431},
    {"a head ending at the limit",
     "GET / HTTP/1.1\r\nX: " + std::string(HEAD_LIMIT - 23, 'x') + "\r\n\r\n",
     HttpRequestReader::State::Complete, 0, "GET", "/", "", true},
};

void expectRead(const ReadCase& c, const HttpRequestReader& reader) {
    // A wrong state leaves this function only, before any request field is read; the calling test
    // goes on.
    ASSERT_EQ(reader.state(), c.state);
    if (c.state == HttpRequestReader::State::Failed) {
        EXPECT_EQ(reader.failureStatus(), c.failureStatus);
    }
    if (c.state == HttpRequestReader::State::Complete) {
        EXPECT_EQ(reader.request().method, c.method);
        EXPECT_EQ(reader.request().target, c.target);
        EXPECT_EQ(reader.request().accept, c.accept);
        EXPECT_EQ(reader.request().chunkedAllowed, c.chunkedAllowed);
    }
}

TEST(HttpRequestReader, ReadsEachHeadAlikeWholeOrAByteAtATime) {
    for (const ReadCase& c : READ_CASES) {
        SCOPED_TRACE(c.name);
        HttpRequestReader whole(HEAD_LIMIT);
        whole.feed(c.bytes);
        expectRead(c, whole);
        HttpRequestReader byBytes(HEAD_LIMIT);
        for (const char byte : c.bytes) {
            // The view covers a loop variable that is gone after this pass, so the reader has to
            // keep what it needs.
            byBytes.feed(std::string_view(&byte, 1));
        }
        expectRead(c, byBytes);
    }
}

TEST(HttpRequestReader, TakesNothingMoreOnceTheHeadIsWhole) {
    HttpRequestReader reader(HEAD_LIMIT);
    ASSERT_EQ(reader.feed("GET /a HTTP/1.1\r\n\r\n"), HttpRequestReader::State::Complete);
    // These 19 + 256 bytes would break the limit if they were still counted.
    EXPECT_EQ(reader.feed("GET /b HTTP/1.1\r\n\r\n" + std::string(HEAD_LIMIT, 'x')),
              HttpRequestReader::State::Complete);
    EXPECT_EQ(reader.request().target, "/a");
}

} // namespace
