// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/http_viewer.h"

#include "hosts/common/monotonic_clock.h"
#include "serve/http/http_answer.h"
#include "serve/http/http_request_reader.h"
#include "serve/http/http_show_connection.h"
#include "serve/http/unattended_show_end.h"
#include "serve/viewer_show.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <sys/socket.h>

namespace {

constexpr int REQUEST_TIMEOUT = 408;
constexpr int SERVICE_UNAVAILABLE = 503;
// How long the last bytes of a response, and the client's reading them, may take.
constexpr std::int64_t CLOSING_WAIT_MS = 2000;
// How much of what a client still sends is read and let go before the close, so that the
// close does not reset the connection before the client has read the response.
constexpr std::size_t CLOSING_DRAIN_BYTES = std::size_t{64} * 1024;
// The picture is played for 80 columns by 25 rows; only the colors differ per request, set by
// streamShow on its own copy.
const ViewerTerminal HTTP_TERMINAL{"", {80, 25}, TerminalCharset{}, ColorMode::TrueColor};

// Turns a span into a point on the monotonic clock, which is what the loop's waits take as a
// deadline: 2000 ms gives a time 2,000,000,000 ns from now. It has to be computed when the span
// begins, not ahead of it.
std::int64_t afterMs(std::int64_t ms) {
    return monotonicNs() + ms * NS_PER_MS;
}

// A view of the same memory, not a copy: the text must live until the write has returned.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// False when the client went, or the time ran out or the server is stopping first.
bool writeAll(LoopSocket& socket, std::string_view bytes, std::int64_t untilNs) {
    while (!bytes.empty()) {
        const TransferResult result = socket.writeSome(bytesOf(bytes));
        if (result.ended) {
            return false;
        }
        // A write may take only part. With 10 bytes left and 4 taken, the loop tries the other 6
        // at once, and it waits only after a write that took nothing. The deadline is therefore
        // looked at only when the socket is full.
        bytes.remove_prefix(result.bytes);
        if (result.bytes == 0 && !socket.wait(Interest::Write, untilNs).writable) {
            return false;
        }
    }
    return true;
}

// Ends the sending side, then reads what the client still sends until it closes too.
void closeGently(LoopSocket& socket) {
    ::shutdown(socket.descriptor(), SHUT_WR);
    const std::int64_t untilNs = afterMs(CLOSING_WAIT_MS);
    std::array<std::uint8_t, 1024> discarded{};
    // The limit is tested before each read, so the total can pass it by less than one buffer: at
    // 65,535 bytes one more read of up to 1024 still follows.
    for (std::size_t drained = 0; drained < CLOSING_DRAIN_BYTES;) {
        const TransferResult result = socket.readSome(discarded);
        if (result.ended) {
            return;
        }
        drained += result.bytes;
        if (result.bytes == 0) {
            const Readiness ready = socket.wait(Interest::Read, untilNs);
            // Neither flag set means the deadline passed or the loop is stopping. A hang-up alone
            // goes round again, so that the next read reports the end.
            if (!ready.readable && !ready.hungUp) {
                return;
            }
        }
    }
}

// Builds the status line and headers up to the blank line that ends them. Each line in extraLines
// must bring its own "\r\n", since only the final empty line is added after it; an empty
// extraLines is fine.
std::string headOf(int status, std::string_view contentType, std::string_view extraLines) {
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reasonPhrase(status)) +
           "\r\nContent-Type: " + std::string(contentType) +
           "\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n" +
           std::string(extraLines) + "\r\n";
}

// Sends a response whose length is known, then closes. The default deadline is worked out anew at
// each call, and head and body share it; closeGently then starts a wait of its own.
void sendWhole(LoopSocket& socket, int status, std::string_view contentType, std::string_view body,
               bool withBody, std::string_view extraLines = "",
               std::int64_t untilNs = afterMs(CLOSING_WAIT_MS)) {
    // The length is the body's even when withBody is false, so a HEAD request learns what GET
    // would send: "ok\n" gives Content-Length: 3 either way.
    const std::string head =
        headOf(status, contentType,
               "Content-Length: " + std::to_string(body.size()) + "\r\n" + std::string(extraLines));
    if (writeAll(socket, head, untilNs) && withBody) {
        writeAll(socket, body, untilNs);
    }
    closeGently(socket);
}

void sendError(LoopSocket& socket, const ErrorAnswer& error, bool withBody) {
    constexpr int METHOD_NOT_ALLOWED = 405;
    // HTTP requires a 405 to name the methods that are allowed.
    sendWhole(socket, error.status, "text/plain; charset=utf-8", error.text, withBody,
              error.status == METHOD_NOT_ALLOWED ? "Allow: GET, HEAD\r\n" : "");
}

enum class HeadRead { Complete, Failed, TimedOut, Gone };

// Feeds the reader until it leaves Reading. The deadline is one for the whole head: bytes that
// trickle in do not extend it.
HeadRead readHead(LoopSocket& socket, EventLoop& loop, HttpRequestReader& reader,
                  std::int64_t untilNs) {
    std::array<std::uint8_t, 1024> buffer{};
    while (reader.state() == HttpRequestReader::State::Reading) {
        const TransferResult result = socket.readSome(buffer);
        if (result.ended) {
            return HeadRead::Gone;
        }
        if (result.bytes > 0) {
            // Only bytes: an empty feed would tell the parser that the stream has ended.
            reader.feed(
                std::string_view(reinterpret_cast<const char*>(buffer.data()), result.bytes));
        } else {
            const Readiness ready = socket.wait(Interest::Read, untilNs);
            if (!ready.readable && !ready.hungUp) {
                // The wait ends the same way for a passed deadline and for a stop, so stopping()
                // tells them apart: a late client gets a 408, while a stop ends the connection
                // without an answer.
                return loop.stopping() ? HeadRead::Gone : HeadRead::TimedOut;
            }
        }
    }
    return reader.state() == HttpRequestReader::State::Complete ? HeadRead::Complete
                                                                : HeadRead::Failed;
}

void streamShow(LoopSocket& socket, ServeContext& context, const HttpServing& serving,
                const ShowAnswer& show, const HttpRequest& request) {
    // Without chunks the response has neither a length nor an end mark, so the closing of the
    // connection is what ends the body.
    const bool chunked = request.chunkedAllowed;
    const std::string head = headOf(200, "text/plain; charset=utf-8",
                                    chunked ? "Cache-Control: no-store\r\nTransfer-Encoding: "
                                              "chunked\r\n"
                                            : "Cache-Control: no-store\r\n");
    const bool headOnly = request.method == "HEAD";
    // A HEAD request ends here, before the log and the show, so it is never recorded as a viewer.
    if (!writeAll(socket, head, afterMs(CLOSING_WAIT_MS)) || headOnly) {
        closeGently(socket);
        return;
    }
    ViewerRecord viewer{socket.peerAddress(), "http", HTTP_TERMINAL};
    viewer.terminal.colors = show.colors;
    context.log.connected(viewer);
    HttpShowConnection connection(socket, context.loop, chunked);
    // The show stops at whichever limit comes first. With a pass ending at 50,000 ms and a maximum
    // of 60,000, it runs 50,000 with onePass true; with a maximum of 30,000 it runs 30,000 with
    // onePass false.
    const bool onePass = serving.unattendedEndMs <= context.settings.maxShowMs;
    const ViewerShowOptions options{
        show.picture, onePass ? serving.unattendedEndMs : context.settings.maxShowMs, onePass};
    const ViewerShowResult result = playViewerShow(connection, viewer.terminal, options);
    // A viewer who has gone gets neither the finish nor the gentle close, but the end is logged in
    // every case.
    if (result.how != ShowEnd::ViewerGone && connection.finish(afterMs(CLOSING_WAIT_MS))) {
        closeGently(socket);
    }
    context.log.ended(viewer, result);
}

} // namespace

HttpServing prepareHttpServing(const ServeSettings& settings) {
    HttpServing serving;
    if (!settings.siteFolder.empty()) {
        serving.site = HttpSite(settings.siteFolder);
    }
    // This plays the whole show once on the headless host, so it belongs at startup and not in a
    // request.
    serving.unattendedEndMs = unattendedShowEndMs();
    return serving;
}

void serveHttpViewer(LoopSocket& socket, ServeContext& context, const HttpServing& serving) {
    HttpRequestReader reader(context.settings.maxRequestHeadBytes);
    const HeadRead read =
        readHead(socket, context.loop, reader, afterMs(context.settings.handshakeTimeoutMs));
    if (read == HeadRead::Gone) {
        return;
    }
    if (read == HeadRead::TimedOut) {
        // No complete request means no known method, so the text is sent without regard to HEAD.
        sendError(socket, {REQUEST_TIMEOUT, "The request took too long to come.\n"}, true);
        return;
    }
    if (read == HeadRead::Failed) {
        sendError(socket,
                  {reader.failureStatus(), reader.failureStatus() == 400
                                               ? "That is not a request this server reads.\n"
                                               : "The request's head is too long.\n"},
                  true);
        return;
    }
    // A reference into reader, which must therefore outlive the answer, the streamed show
    // included.
    const HttpRequest& request = reader.request();
    const bool withBody = request.method != "HEAD";
    const HttpAnswer answer = answerFor(request, serving.site);
    if (const auto* error = std::get_if<ErrorAnswer>(&answer)) {
        sendError(socket, *error, withBody);
    } else if (std::holds_alternative<HealthAnswer>(answer)) {
        sendWhole(socket, 200, "text/plain; charset=utf-8", "ok\n", withBody);
    } else if (const auto* file = std::get_if<FileAnswer>(&answer)) {
        // A page's file to a slow link may take its time, up to a show's length.
        sendWhole(socket, 200, file->file->contentType, file->file->bytes, withBody, "",
                  afterMs(context.settings.maxShowMs));
    } else {
        // The last alternative: std::get throws if HttpAnswer gains a kind that has no branch
        // above.
        streamShow(socket, context, serving, std::get<ShowAnswer>(answer), request);
    }
}

// Answers without reading the request. What the client has sent is drained by closeGently, or the
// close could reset the connection before the text is read.
void refuseHttpViewer(LoopSocket& socket, std::string_view line) {
    sendWhole(socket, SERVICE_UNAVAILABLE, "text/plain; charset=utf-8", std::string(line) + "\n",
              true, "Retry-After: 60\r\n");
}
