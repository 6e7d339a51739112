// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/content_types.h"

#include <array>
#include <utility>

namespace {

// Finds a file's Content-Type by looking up its extension in a fixed table, with a general binary
// type for a name that has no dot or an extension not listed. The comparison is exact, so ".HTML"
// is not found. The views returned are of string literals and outlive the file name passed in.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> CONTENT_TYPES{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/vnd.microsoft.icon"},
    {".txt", "text/plain; charset=utf-8"},
    {".woff2", "font/woff2"},
    {".map", "application/json"},
}};

constexpr std::string_view UNKNOWN_TYPE = "application/octet-stream";

} // namespace

std::string_view contentTypeFor(std::string_view fileName) {
    // The last dot decides, so "app.js.map" is looked up as ".map"; the dot stays in, as the
    // table's keys have it.
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos) {
        return UNKNOWN_TYPE;
    }
    const std::string_view extension = fileName.substr(dot);
    for (const auto& [known, type] : CONTENT_TYPES) {
        if (known == extension) {
            return type;
        }
    }
    return UNKNOWN_TYPE;
}
