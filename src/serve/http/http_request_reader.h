// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <http_parser.h>
#include <string>
#include <string_view>

// What the server needs of a request's head; the rest of it is read and let go.
struct HttpRequest {
    std::string method;          // as the parser names it: "GET", "HEAD", "POST"...
    std::string target;          // the request line's target, as sent ("/?colors=16")
    std::string accept;          // every Accept header's value, joined by ", "
    bool chunkedAllowed = false; // HTTP/1.1 or later: the body may be sent in chunks
};

// Reads a request's head as bytes come, through http-parser, up to maxHeadBytes. What
// follows the head (a body, a pipelined request) is never looked at.
class HttpRequestReader {
public:
    enum class State { Reading, Complete, Failed };

    explicit HttpRequestReader(std::size_t maxHeadBytes);
    HttpRequestReader(const HttpRequestReader&) = delete;
    HttpRequestReader& operator=(const HttpRequestReader&) = delete;

    // Takes the next bytes of the connection; once Complete or Failed, takes no more.
    State feed(std::string_view bytes);
    State state() const { return state_; }
    // The request, once Complete.
    const HttpRequest& request() const { return request_; }
    // Once Failed: 431 for a head over the limit, 400 for a malformed one.
    int failureStatus() const { return failureStatus_; }

private:
    static int onUrl(http_parser* parser, const char* at, std::size_t length);
    static int onHeaderField(http_parser* parser, const char* at, std::size_t length);
    static int onHeaderValue(http_parser* parser, const char* at, std::size_t length);
    static int onHeadersComplete(http_parser* parser);
    void fail(int status);

    http_parser parser_{};
    std::size_t maxHeadBytes_;
    std::size_t headBytes_ = 0;
    State state_ = State::Reading;
    int failureStatus_ = 0;
    HttpRequest request_;
    std::string field_;        // the header's name being read; names come in pieces too
    bool inValue_ = false;     // the last piece was of a value
    bool acceptValue_ = false; // the value being read is an Accept header's
};
