// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/terminal/color_sequences.h"
#include "serve/http/http_request_reader.h"
#include "serve/http/http_site.h"

#include <optional>
#include <string_view>
#include <variant>

// The show streamed as the body, in the colours and with the picture the query asked for.
struct ShowAnswer {
    ColorMode colors = ColorMode::TrueColor;
    std::optional<int> picture;
};
struct FileAnswer {
    const SiteFile* file = nullptr;
};
// A status with its short text; 405 comes with Allow.
struct ErrorAnswer {
    int status = 0;
    std::string_view text;
};
// "ok" for a load balancer's health check, which no log line records.
struct HealthAnswer {};
using HttpAnswer = std::variant<ShowAnswer, FileAnswer, ErrorAnswer, HealthAnswer>;

// What a request is answered with. "/" is the show for a terminal's client and the page's
// index.html for a browser; "/health" is the health check's; any other path is one of the page's
// files, whoever asks.
HttpAnswer answerFor(const HttpRequest& request, const HttpSite& site);

// The reason phrase of a status the server sends.
std::string_view reasonPhrase(int status);
