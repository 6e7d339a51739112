// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "command_line/shell_quoted.h"
#include "console/user_error.h"
#include "partial_files.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

// An output the tool cannot write, as one line: "cannot write 'PATH': REASON".
struct OutputError : UserError {
    OutputError(const std::string& path, const std::string& reason)
        : UserError("cannot write " + shellQuoted(path) + ": " + reason) {}
};

// What a path names, so that two options naming one file are told apart from two files:
// the file itself when it is there, else its directory and its name in it.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    std::string nameInDirectory;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// One output file of a run, written while the run goes on and put in place after it.
//
// Opening it finds out what the path names and refuses, with OutputError, a path that
// cannot be written (a directory, a missing directory, no permission). A regular file, one
// not there yet, or the file a symbolic link names, is written to a temporary file beside
// it (PATH.partial-XXXXXX), which replaces it when the run's files are put in place, so it
// appears whole or not at all and a link to it stays a link. A character device, a FIFO, a
// socket or one of this process's descriptors (/dev/stdout) is opened at once and is sent
// the whole content when the files are put in place, from an unnamed temporary file.
class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }
    const FileIdentity& identity() const { return identity_; }

    // Writes at the current position, and moves the position; throws OutputError.
    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view text);
    void seek(std::uint64_t offset);
    // The file the content goes into during the run: a regular file open for reading and
    // writing, for a writer that seeks and reads back what it wrote (the MP4 muxer does).
    int descriptor() const { return staging_; }
    // A write into descriptor() failed with that errno: throws the OutputError that says
    // so. For a device, FIFO or socket the line names the temporary folder its content
    // waits in, which is what failed, not the output.
    [[noreturn]] void failWrite(int error) const;

    // Putting in place, in the steps CaptureFiles takes for all of a run's files:
    // settle writes the whole content where it goes (for a file it replaces, to the disk
    // beside it; for a device, FIFO or socket, to that, which cannot be undone); place puts
    // a replacing file in place, and unplace undoes that; dropPrevious removes what the
    // file held before. settle and place throw OutputError.
    bool sentStraight() const { return !target_; }
    void settle();
    void place();
    void unplace() noexcept;
    void dropPrevious() noexcept;

private:
    // A file replaced by renaming the temporary file onto it.
    struct Replaced {
        std::string targetPath;
        std::string temporaryPath;
        bool existed = false;
        bool swapped = false; // the temporary name holds what the file held before
        bool placed = false;
    };

    void openReplacing(const std::string& targetPath, const struct stat* existing);
    void openStraight(int descriptor);
    [[noreturn]] void fail(int error) const;

    std::string path_;
    FileIdentity identity_{};
    int staging_ = -1;               // where the content is written during the run
    int destination_ = -1;           // the device, FIFO or socket sent to at settle
    std::optional<Replaced> target_; // set for a file replaced in place
    std::optional<PartialFileName> partialName_;
    std::string temporaryFolder_; // that of the unnamed file staging_ is, for a device
};
