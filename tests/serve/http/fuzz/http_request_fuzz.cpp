// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target for the HTTP request reader and the answer it leads to: any bytes, fed
// whole or in pieces, must read alike, never past the head's limit, and a head read whole
// must get an answer the server knows how to send.
#include "serve/http/http_answer.h"
#include "serve/http/http_request_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::size_t HEAD_LIMIT = 1024;

HttpRequestReader::State readInPieces(HttpRequestReader& reader, std::string_view bytes,
                                      std::uint8_t seed) {
    std::uint32_t state = seed;
    while (!bytes.empty() && reader.state() == HttpRequestReader::State::Reading) {
        state = state * 1664525U + 1013904223U;
        const std::size_t size = 1 + (state >> 27);
        reader.feed(bytes.substr(0, size));
        bytes.remove_prefix(std::min(size, bytes.size()));
    }
    return reader.state();
}

void checkAnswer(const HttpRequest& request) {
    const HttpSite noPage;
    const HttpAnswer answer = answerFor(request, noPage);
    if (const auto* error = std::get_if<ErrorAnswer>(&answer)) {
        if (reasonPhrase(error->status) == "Error" || error->text.empty()) {
            std::abort();
        }
    } else if (std::holds_alternative<FileAnswer>(answer)) {
        std::abort(); // there are no files
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    HttpRequestReader whole(HEAD_LIMIT);
    whole.feed(bytes);
    HttpRequestReader pieces(HEAD_LIMIT);
    if (readInPieces(pieces, bytes, data[0]) != whole.state()) {
        std::abort();
    }
    if (whole.state() == HttpRequestReader::State::Failed &&
        whole.failureStatus() != pieces.failureStatus()) {
        std::abort();
    }
    if (whole.state() == HttpRequestReader::State::Complete) {
        if (whole.request().target != pieces.request().target ||
            whole.request().accept != pieces.request().accept ||
            whole.request().method != pieces.request().method) {
            std::abort();
        }
        checkAnswer(whole.request());
    }
    return 0;
}
