// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/http_viewer.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs serveHttpViewer over a local socket pair and checks the raw bytes a client gets back for
// requests that must be refused. A client thread sends the request and reads to the end while the
// calling thread runs the event loop, whose one fiber serves the connection and then stops the
// loop. The log is a stub, since only the answer is looked at.
struct QuietLog final : ViewerLog {
    void connected(const ViewerRecord&) override {}
    void ended(const ViewerRecord&, const ViewerShowResult&) override {}
};

// What a client that sends request and then reads to the end gets from one connection.
std::string answerTo(const std::string& request, const ServeSettings& settings) {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    std::string received;
    std::thread client([&] {
        EXPECT_EQ(::write(ends[1], request.data(), request.size()),
                  static_cast<ssize_t>(request.size()));
        char buffer[4096];
        // The client never shuts down its sending side, so an unfinished request looks like a slow
        // one, not a closed one.
        for (ssize_t got; (got = ::read(ends[1], buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(ends[1]);
    });
    EventLoop loop;
    QuietLog log;
    ServeContext context{loop, settings, log};
    const HttpServing serving{HttpSite{}, 0};
    loop.spawn([&] {
        {
            // The socket goes out of scope before the stop is requested; nothing else here closes
            // ends[0], and the client's read loop needs the stream to end before join can return.
            LoopSocket socket(loop, ends[0], "192.0.2.7");
            serveHttpViewer(socket, context, serving);
        }
        loop.requestStop();
    });
    loop.run();
    client.join();
    return received;
}

struct BadRequestCase {
    std::string sent;
    std::string statusLine;
};

TEST(ServeHttpViewer, AnswersEachBadRequestWithItsStatusAndCloses) {
    ServeSettings settings;
    settings.maxRequestHeadBytes = 512;
    // Short, because the case that stops at "Host:" waits this out to get its 408. The 431 case
    // sends 619 bytes against the 512 allowed, with no blank line.
    settings.handshakeTimeoutMs = 200;
    const BadRequestCase cases[] = {
        {"GET /nothing HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found\r\n"},
        {"GET /../etc/passwd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found\r\n"},
        {"GET /%2e%2e/etc/passwd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found\r\n"},
        {"POST / HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", "HTTP/1.1 405 Method Not Allowed\r\n"},
        {"GET /?colors=8 HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"hello\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"GET / HTTP/1.1\r\nX: " + std::string(600, 'x'), "HTTP/1.1 431 Request Header"},
        {"GET / HTTP/1.1\r\nHost:", "HTTP/1.1 408 Request Timeout\r\n"},
    };
    for (const BadRequestCase& c : cases) {
        SCOPED_TRACE(c.sent.substr(0, 40));
        const std::string answer = answerTo(c.sent, settings);
        EXPECT_TRUE(answer.starts_with(c.statusLine)) << answer;
        EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos);
    }
    EXPECT_NE(answerTo("POST / HTTP/1.1\r\n\r\n", settings).find("\r\nAllow: GET, HEAD\r\n"),
              std::string::npos);
}

} // namespace
