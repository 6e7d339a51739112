// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

// An output file that appears whole or not at all. Opening it creates a temporary file
// beside the target, so a path that cannot be written is found before any work is done;
// commit writes the content and renames it into place. A file never committed is removed.
class PendingFile {
public:
    // Throws std::runtime_error with a one-line reason.
    explicit PendingFile(std::string path);
    ~PendingFile();
    PendingFile(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    PendingFile& operator=(PendingFile&&) = delete;

    void commit(std::span<const std::uint8_t> content);
    void commit(const std::string& content);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string temporaryPath_;
    int descriptor_ = -1;
};
