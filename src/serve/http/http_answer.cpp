// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/http_answer.h"

#include "serve/http/accept_preference.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Chooses the answer to a request whose head has been read, and sends nothing itself. answerFor
// runs its checks in order and the first that applies wins: method, target, health check, show,
// page file, then 404. parsedTarget splits the target into path and query, and showFor turns the
// query into the show's settings. A FileAnswer points at a file the site holds, so the site must
// outlive the answer.
constexpr int BAD_REQUEST = 400;
constexpr int NOT_FOUND = 404;
constexpr int METHOD_NOT_ALLOWED = 405;

constexpr std::array<std::pair<int, std::string_view>, 8> REASON_PHRASES{{
    {200, "OK"},
    {400, "Bad Request"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {408, "Request Timeout"},
    {431, "Request Header Fields Too Large"},
    {500, "Internal Server Error"},
    {503, "Service Unavailable"},
}};

constexpr std::array<std::pair<std::string_view, ColorMode>, 3> COLOR_CHOICES{{
    {"24bit", ColorMode::TrueColor},
    {"256", ColorMode::Palette256},
    {"16", ColorMode::SixteenColors},
}};

const ErrorAnswer BAD_QUERY{BAD_REQUEST,
                            "The show takes ?colors=24bit, 256 or 16 and ?picture=1 or 2.\n"};

// Both are views into the request's target and last only as long as it does.
struct Target {
    std::string_view path;
    std::string_view query;
};

std::optional<Target> parsedTarget(std::string_view target) {
    http_parser_url url{};
    http_parser_url_init(&url);
    // The 0 says that this is no CONNECT request, so a full URL is accepted as well as a plain
    // path.
    if (http_parser_parse_url(target.data(), target.size(), 0, &url) != 0) {
        return std::nullopt;
    }
    const auto field = [&](http_parser_url_fields which) {
        // The offset and length of a field mean something only when its bit is set.
        if ((url.field_set & (1U << which)) == 0) {
            return std::string_view{};
        }
        return target.substr(url.field_data[which].off, url.field_data[which].len);
    };
    Target parsed{field(UF_PATH), field(UF_QUERY)};
    // A full URL may end at its host, with no path at all.
    if (parsed.path.empty()) {
        parsed.path = "/";
    }
    return parsed;
}

// The show as "colors=16&picture=2" asks for it; a value it does not know is an error.
HttpAnswer showFor(std::string_view query) {
    ShowAnswer show;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // For "colors=16&picture=2" the first round leaves "picture=2"; the last pair has no
        // ampersand and takes all that is left, which ends the loop.
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        const auto equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1);
        // A name that is neither of the two is passed over without an error, and of a repeated
        // name the last value counts. "colors" without a value is refused, as the empty text is no
        // choice.
        if (name == "colors") {
            const auto* choice = std::ranges::find(COLOR_CHOICES, value,
                                                   &std::pair<std::string_view, ColorMode>::first);
            if (choice == COLOR_CHOICES.end()) {
                return BAD_QUERY;
            }
            show.colors = choice->second;
        } else if (name == "picture") {
            if (value != "1" && value != "2") {
                return BAD_QUERY;
            }
            show.picture = value == "1" ? 1 : 2;
        }
    }
    return show;
}

} // namespace

HttpAnswer answerFor(const HttpRequest& request, const HttpSite& site) {
    if (request.method != "GET" && request.method != "HEAD") {
        return ErrorAnswer{METHOD_NOT_ALLOWED, "Only GET and HEAD are served here.\n"};
    }
    const std::optional<Target> target = parsedTarget(request.target);
    if (!target) {
        return ErrorAnswer{BAD_REQUEST, "That request target is not a path.\n"};
    }
    // Comes before the file lookup, so a page file named "health" is never served.
    if (target->path == "/health") {
        return HealthAnswer{};
    }
    // A client that prefers HTML falls through to the lookup below, where "/" finds index.html;
    // the query then plays no part.
    if (target->path == "/" && !prefersHtml(request.accept)) {
        return showFor(target->query);
    }
    if (const SiteFile* file = site.find(target->path)) {
        return FileAnswer{file};
    }
    if (site.empty()) {
        return ErrorAnswer{NOT_FOUND, "This server has no web page; the show is for a terminal: "
                                      "curl -N on this address.\n"};
    }
    return ErrorAnswer{NOT_FOUND, "There is no such page here.\n"};
}

std::string_view reasonPhrase(int status) {
    const auto* found =
        std::ranges::find(REASON_PHRASES, status, &std::pair<int, std::string_view>::first);
    // A status missing from the table still gets a phrase, so a new one should be added there.
    return found == REASON_PHRASES.end() ? "Error" : found->second;
}
