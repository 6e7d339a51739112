// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/http_request_reader.h"

#include <algorithm>
#include <cctype>

namespace {

// Gathers the few parts of a request's head that the server needs, from pieces of any size. feed
// passes the bytes to http-parser, whose static callbacks find the reader through parser->data and
// append to request_. The state leaves Reading once, for Complete in onHeadersComplete or for
// Failed in fail, and feed then ignores further bytes.
constexpr int BAD_REQUEST = 400;
constexpr int HEAD_TOO_LARGE = 431;

bool namesAccept(std::string_view field) {
    constexpr std::string_view ACCEPT = "accept";
    return std::ranges::equal(field, ACCEPT, [](char a, char b) {
        // Only the received letter is lowered, since ACCEPT is in lower case already; tolower is
        // undefined for a negative char, hence the cast.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

} // namespace

HttpRequestReader::HttpRequestReader(std::size_t maxHeadBytes) : maxHeadBytes_(maxHeadBytes) {
    http_parser_init(&parser_, HTTP_REQUEST);
    // The parser holds this reader's own address, so a copy's callbacks would write into the first
    // reader; that is why copying is deleted.
    parser_.data = this;
}

int HttpRequestReader::onUrl(http_parser* parser, const char* at, std::size_t length) {
    // A target cut between two pieces arrives in several calls, so it is appended and not
    // assigned.
    static_cast<HttpRequestReader*>(parser->data)->request_.target.append(at, length);
    return 0;
}

int HttpRequestReader::onHeaderField(http_parser* parser, const char* at, std::size_t length) {
    auto& reader = *static_cast<HttpRequestReader*>(parser->data);
    // The first piece of a name after a value starts a new header; further pieces of the same name
    // are added to it.
    if (reader.inValue_) {
        reader.field_.clear();
        reader.inValue_ = false;
    }
    reader.field_.append(at, length);
    return 0;
}

int HttpRequestReader::onHeaderValue(http_parser* parser, const char* at, std::size_t length) {
    auto& reader = *static_cast<HttpRequestReader*>(parser->data);
    if (!reader.inValue_) {
        reader.inValue_ = true;
        reader.acceptValue_ = namesAccept(reader.field_);
        if (reader.acceptValue_ && !reader.request_.accept.empty()) {
            reader.request_.accept += ", ";
        }
    }
    if (reader.acceptValue_) {
        reader.request_.accept.append(at, length);
    }
    return 0;
}

int HttpRequestReader::onHeadersComplete(http_parser* parser) {
    auto& reader = *static_cast<HttpRequestReader*>(parser->data);
    reader.request_.method = http_method_str(static_cast<http_method>(parser->method));
    reader.request_.chunkedAllowed =
        parser->http_major > 1 || (parser->http_major == 1 && parser->http_minor >= 1);
    reader.state_ = State::Complete;
    // The head is all the server reads: the parser stops here, whatever follows.
    http_parser_pause(parser, 1);
    return 0;
}

void HttpRequestReader::fail(int status) {
    state_ = State::Failed;
    failureStatus_ = status;
}

HttpRequestReader::State HttpRequestReader::feed(std::string_view bytes) {
    // An empty piece would tell the parser that the connection has ended.
    if (state_ != State::Reading || bytes.empty()) {
        return state_;
    }
    // Only what fits in the limit is parsed: a head that is not complete within it fails.
    const std::size_t room = maxHeadBytes_ - headBytes_;
    const std::string_view within = bytes.substr(0, room);
    http_parser_settings settings{};
    settings.on_url = &HttpRequestReader::onUrl;
    settings.on_header_field = &HttpRequestReader::onHeaderField;
    settings.on_header_value = &HttpRequestReader::onHeaderValue;
    settings.on_headers_complete = &HttpRequestReader::onHeadersComplete;
    const std::size_t parsed =
        http_parser_execute(&parser_, &settings, within.data(), within.size());
    headBytes_ += parsed;
    // Must come before the error check: the pause in onHeadersComplete leaves an error code set,
    // which would read as a malformed request.
    if (state_ == State::Complete) {
        return state_;
    }
    const auto error = static_cast<http_errno>(parser_.http_errno);
    // With a limit of 100 and 90 bytes parsed, a piece of 20 is cut to 10; if the head does not
    // end in those, it is over the limit. A head still open at exactly 100 bytes fails as well.
    const bool overLimit =
        error == HPE_HEADER_OVERFLOW || within.size() < bytes.size() || headBytes_ >= maxHeadBytes_;
    // A malformed head is reported as such even when it is also over the limit.
    if (error != HPE_OK && error != HPE_HEADER_OVERFLOW) {
        fail(BAD_REQUEST);
    } else if (overLimit) {
        fail(HEAD_TOO_LARGE);
    }
    return state_;
}
