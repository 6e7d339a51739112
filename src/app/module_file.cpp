// SPDX-License-Identifier: GPL-2.0-or-later
#include "module_file.h"

#include "command_line/shell_quoted.h"

#include <algorithm>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);
// The ELF class this program was built for. moduleFileFault compares it with the file's own, then
// checks that the tables and loadable segments the headers speak of lie inside the file, and words
// the first fault it meets.
constexpr unsigned char NATIVE_CLASS = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;

// Where a table of count entries of entrySize bytes from offset ends, in a file of
// fileBytes; nothing when it would run past the file (or past any size at all).
std::optional<std::uint64_t> tableEnd(std::uint64_t offset, std::uint64_t count,
                                      std::uint64_t entrySize, std::uint64_t fileBytes) {
    // Dividing the room left avoids a product that could overflow, and testing offset first keeps
    // the subtraction from wrapping. In a file of 1000 bytes, a table at 900 with entries of 56
    // has room for 100 / 56 = 1: one entry ends at 956, two are refused.
    if (offset > fileBytes || (entrySize != 0 && count > (fileBytes - offset) / entrySize)) {
        return std::nullopt;
    }
    return offset + count * entrySize;
}

// Owns the descriptor for the length of the check. Copying is barred because two owners would
// close it twice.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path)
        // O_NONBLOCK: a FIFO put in a module's place must not hold the program.
        : descriptor_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~OpenFile() {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int descriptor() const { return descriptor_; }
    bool readAt(void* into, std::size_t bytes, std::uint64_t offset) const {
        // A short read counts as a failure, so true means that the whole buffer was filled.
        return pread(descriptor_, into, bytes, static_cast<off_t>(offset)) ==
               static_cast<ssize_t>(bytes);
    }

private:
    int descriptor_;
};

std::string cutShort(const std::filesystem::path& path, std::uint64_t fileBytes,
                     const std::string& what) {
    return shellQuoted(path.string()) + " is cut short: " + std::to_string(fileBytes) + " bytes, " +
           what;
}

} // namespace

std::optional<std::string> moduleFileFault(const std::filesystem::path& path) {
    const OpenFile file(path);
    struct stat status {};
    if (file.descriptor() < 0 || fstat(file.descriptor(), &status) != 0) {
        return shellQuoted(path.string()) + " cannot be read";
    }
    // Opening also succeeds on a directory or a FIFO, whose size would mean nothing to the checks
    // below.
    if (!S_ISREG(status.st_mode)) {
        return shellQuoted(path.string()) + " is not a file";
    }
    const auto fileBytes = static_cast<std::uint64_t>(status.st_size);
    Header header{};
    // Tested before the read, so that a short file is reported as cut short and not as unreadable.
    if (fileBytes < sizeof header) {
        return cutShort(path, fileBytes, "less than an ELF header");
    }
    if (!file.readAt(&header, sizeof header, 0)) {
        return shellQuoted(path.string()) + " cannot be read";
    }
    // The entry size must match exactly, because the table is read straight into an array of
    // ProgramHeader below.
    if (!std::equal(header.e_ident, header.e_ident + SELFMAG, ELFMAG) ||
        header.e_ident[EI_CLASS] != NATIVE_CLASS || header.e_phentsize != sizeof(ProgramHeader)) {
        return shellQuoted(path.string()) + " is not a module for this machine";
    }
    // Comes before the table is read, so that one running past the end is named as such and not as
    // a failed read.
    if (!tableEnd(header.e_phoff, header.e_phnum, header.e_phentsize, fileBytes)) {
        return cutShort(path, fileBytes, "its program headers end past it");
    }
    std::vector<ProgramHeader> segments(header.e_phnum);
    if (!file.readAt(segments.data(), segments.size() * sizeof(ProgramHeader), header.e_phoff)) {
        return shellQuoted(path.string()) + " cannot be read";
    }
    for (const ProgramHeader& segment : segments) {
        // Only PT_LOAD segments are mapped by the loader. The size in the file is what counts:
        // p_memsz may be larger, as the rest is filled with zeros in memory.
        if (segment.p_type == PT_LOAD &&
            !tableEnd(segment.p_offset, 1, segment.p_filesz, fileBytes)) {
            return cutShort(path, fileBytes, "its code and data end past it");
        }
    }
    // Linkers usually put the section table last, so this can catch a file that lost only its tail
    // while its segments are whole.
    if (!tableEnd(header.e_shoff, header.e_shnum, header.e_shentsize, fileBytes)) {
        return cutShort(path, fileBytes, "its section table ends past it");
    }
    // No fault found means that the extents fit; the contents of the segments are not looked at.
    return std::nullopt;
}
