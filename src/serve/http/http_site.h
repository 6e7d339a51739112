// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

struct SiteFile {
    std::string_view contentType;
    std::string bytes;
};

// The web page's files, read once when the server starts: a request can name only these,
// so no path a viewer sends ever reaches the file system.
class HttpSite {
public:
    // No page: every request for one is answered 404.
    HttpSite() = default;
    // The regular files directly in folder; names starting with a dot and symbolic links
    // are left out. Throws std::runtime_error naming the folder or file it cannot read.
    explicit HttpSite(const std::filesystem::path& folder);

    bool empty() const { return files_.empty(); }
    // The file a request's path names ("/index.html"), or nullptr.
    const SiteFile* find(std::string_view path) const;

private:
    std::map<std::string, SiteFile, std::less<>> files_;
};
