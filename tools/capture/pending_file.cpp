// SPDX-License-Identifier: GPL-2.0-or-later
#include "pending_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes a file so that it appears whole or not at all. The constructor makes a temporary file
// beside the target, which shows early whether the directory can be written; commit fills it and
// renames it onto the target; the destructor removes whatever was not committed.
std::runtime_error failure(const std::string& path, int error) {
    return std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

} // namespace

PendingFile::PendingFile(std::string path) : path_(std::move(path)) {
    temporaryPath_ = path_ + ".partial-XXXXXX";
    std::vector<char> name(temporaryPath_.begin(), temporaryPath_.end());
    name.push_back('\0');
    descriptor_ = mkstemp(name.data());
    if (descriptor_ < 0) {
        throw failure(path_, errno);
    }
    temporaryPath_ = name.data();
    // mkstemp makes the file private; an output file gets the usual permissions.
    const mode_t mask = umask(0);
    // Reading the mask means setting it, so it is given back at once; a mask of 022 makes the file
    // 0644.
    umask(mask);
    fchmod(descriptor_, 0666 & ~mask);
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : path_(std::move(other.path_)), temporaryPath_(std::move(other.temporaryPath_)),
      descriptor_(other.descriptor_) {
    other.descriptor_ = -1;
    // Left empty, so that the moved-from object's destructor does not unlink the file the new one
    // owns.
    other.temporaryPath_.clear();
}

PendingFile::~PendingFile() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
    if (!temporaryPath_.empty()) {
        unlink(temporaryPath_.c_str());
    }
}

void PendingFile::commit(std::span<const std::uint8_t> content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t count =
            write(descriptor_, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            throw failure(path_, count < 0 ? errno : EIO);
        }
        written += static_cast<std::size_t>(count);
    }
    const int closed = close(descriptor_);
    // Cleared before the check, so that the destructor does not close it again when this throws.
    descriptor_ = -1;
    if (closed != 0) {
        throw failure(path_, errno);
    }
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        throw failure(path_, errno);
    }
    // After the rename nothing is left under this name for the destructor to remove.
    temporaryPath_.clear();
}

void PendingFile::commit(const std::string& content) {
    commit(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}
