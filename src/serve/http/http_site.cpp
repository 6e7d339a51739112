// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/http_site.h"

#include "console/user_error.h"
#include "serve/http/content_types.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace {

// Reads a folder's files into memory once, when the site is built, and answers lookups from that
// map. find therefore never touches the disk, and later changes in the folder do not show.
// Subfolders are not entered, so only names directly in the folder can match, and the pointer find
// returns is into files_.
std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that could not be opened ends up here; an empty one leaves the stream good and gives
    // an empty string.
    if (!in.good() && !in.eof()) {
        throw UserError("cannot read " + file.string());
    }
    return bytes;
}

} // namespace

HttpSite::HttpSite(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        throw UserError("cannot read the web page's folder " + folder.string() + ": " +
                        error.message());
    }
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        // is_regular_file follows links, so a symlink has to be tested for by itself.
        if (name.starts_with('.') || entry.is_symlink() || !entry.is_regular_file()) {
            continue;
        }
        // The type is looked up before the name is moved into the map.
        SiteFile file{contentTypeFor(name), contentsOf(entry.path())};
        files_.emplace(std::move(name), std::move(file));
    }
}

const SiteFile* HttpSite::find(std::string_view path) const {
    // Without this check, substr(1) below would cut off a character of the name.
    if (!path.starts_with('/')) {
        return nullptr;
    }
    const auto found = files_.find(path == "/" ? std::string_view("index.html") : path.substr(1));
    return found == files_.end() ? nullptr : &found->second;
}
