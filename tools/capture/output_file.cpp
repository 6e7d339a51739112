// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_file.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Symbolic links in a row before the path counts as a loop, as the kernel counts them.
constexpr int MOST_LINKS_FOLLOWED = 40;

// The descriptor a path names when it is one of this process's own: /dev/stdout,
// /dev/fd/N, /proc/self/fd/N. Those are links the kernel makes up, to things (a pipe, a
// socket) that have no name to follow: they are written through the descriptor itself.
std::optional<int> ownDescriptor(const std::string& path) {
    if (path == "/dev/stdout") {
        return STDOUT_FILENO;
    }
    if (path == "/dev/stderr") {
        return STDERR_FILENO;
    }
    const std::string ownProcess = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/", ownProcess.c_str()}) {
        if (path.starts_with(prefix)) {
            const char* first = path.data() + prefix.size();
            const char* end = path.data() + path.size();
            int descriptor = -1;
            const auto [stop, error] = std::from_chars(first, end, descriptor);
            if (first != end && error == std::errc{} && stop == end) {
                return descriptor;
            }
        }
    }
    return std::nullopt;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with the symbolic links at its end followed to the file they name, which need
// not be there yet. Links within the directories on the way are left to the kernel.
struct FollowedPath {
    std::string path;
    std::optional<int> descriptor; // when it ends at one of this process's descriptors
    int error = 0;
};

FollowedPath followLinks(std::string path) {
    for (int followed = 0; followed <= MOST_LINKS_FOLLOWED; ++followed) {
        if (const std::optional<int> descriptor = ownDescriptor(path)) {
            return {path, descriptor, 0};
        }
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return {path, std::nullopt, 0};
        }
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t length = readlink(path.c_str(), target.data(), PATH_MAX);
        if (length < 0) {
            return {path, std::nullopt, errno};
        }
        const std::string linked(target.data(), static_cast<std::size_t>(length));
        if (linked.starts_with('/')) {
            path = linked;
        } else {
            path = directoryOf(path);
            path += '/';
            path += linked;
        }
    }
    return {path, std::nullopt, ELOOP};
}

// TARGET.partial-XXXXXX beside the target, for mkostemp; the target's name is cut short
// where the whole would be longer than the directory takes, so that a file of the longest
// name can be written too.
std::string temporaryPathBeside(const std::string& targetPath) {
    constexpr std::string_view SUFFIX = ".partial-XXXXXX";
    const std::string name = nameOf(targetPath);
    const long longest = pathconf(directoryOf(targetPath).c_str(), _PC_NAME_MAX);
    std::size_t kept = name.size();
    if (longest > static_cast<long>(SUFFIX.size()) &&
        name.size() + SUFFIX.size() > static_cast<std::size_t>(longest)) {
        kept = static_cast<std::size_t>(longest) - SUFFIX.size();
    }
    return targetPath.substr(0, targetPath.size() - name.size() + kept) + std::string(SUFFIX);
}

std::string temporaryFolder() {
    const char* directory = std::getenv("TMPDIR");
    return directory && *directory ? directory : "/tmp";
}

// An unnamed file in the temporary directory: nothing of it is left whatever happens.
int unnamedTemporaryFile(const std::string& temporaryDirectory) {
    const int descriptor = open(temporaryDirectory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return descriptor;
    }
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = temporaryDirectory + "/intro-capture-XXXXXX";
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) {
        static_cast<void>(unlink(name.c_str())); // open, it stays until closed
    }
    return named;
}

int connectToSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return -1;
    }
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        static_cast<void>(close(descriptor)); // never written to
        errno = error;
        return -1;
    }
    return descriptor;
}

void writeAll(int descriptor, const std::uint8_t* bytes, std::size_t count, int& error) {
    std::size_t written = 0;
    while (written < count) {
        const ssize_t done = ::write(descriptor, bytes + written, count - written);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            error = done < 0 ? errno : EIO;
            return;
        }
        written += static_cast<std::size_t>(done);
    }
}

} // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    const std::string name = nameOf(path_);
    if (path_.empty()) {
        fail(ENOENT);
    }
    if (name.empty() || name == "." || name == "..") {
        fail(EISDIR);
    }
    const FollowedPath followed = followLinks(path_);
    if (followed.error != 0) {
        fail(followed.error);
    }
    if (followed.descriptor) {
        const int descriptor = fcntl(*followed.descriptor, F_DUPFD_CLOEXEC, 0);
        if (descriptor < 0) {
            fail(errno);
        }
        openStraight(descriptor);
        return;
    }
    struct stat status {};
    if (stat(followed.path.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            fail(errno);
        }
        openReplacing(followed.path, nullptr);
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        fail(EISDIR);
    }
    if (S_ISREG(status.st_mode)) {
        // Replacing a file takes only its directory's permission; writing it takes its own.
        if (access(followed.path.c_str(), W_OK) != 0) {
            fail(errno);
        }
        openReplacing(followed.path, &status);
        return;
    }
    if (S_ISBLK(status.st_mode)) {
        throw OutputError(path_, "a block device is not written to");
    }
    // A character device or FIFO is opened as it is (a FIFO waits for its reader here).
    const int descriptor =
        S_ISSOCK(status.st_mode)
            ? connectToSocket(followed.path)
            : open(followed.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_TRUNC);
    if (descriptor < 0) {
        fail(errno);
    }
    openStraight(descriptor);
}

void OutputFile::openReplacing(const std::string& targetPath, const struct stat* existing) {
    Replaced replaced;
    replaced.targetPath = targetPath;
    replaced.existed = existing != nullptr;
    std::string temporaryPath = temporaryPathBeside(targetPath);
    {
        // Made and registered with the signals held, so that a signal finds it registered
        // from the moment it exists.
        const EndingSignalsHeld held;
        staging_ = mkostemp(temporaryPath.data(), O_CLOEXEC);
        if (staging_ < 0) {
            fail(errno);
        }
        partialName_.emplace(temporaryPath);
    }
    replaced.temporaryPath = temporaryPath;
    target_ = replaced;
    // A file keeps its permissions; a new one gets the usual ones rather than mkstemp's.
    mode_t mode = 0;
    if (existing) {
        mode = existing->st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        static_cast<void>(umask(mask)); // gives back the mask it set
        mode = 0666 & ~mask;
    }
    // On a file system without permissions the file keeps what it is given.
    static_cast<void>(fchmod(staging_, mode));

    struct stat status {};
    if (existing) {
        identity_ = {existing->st_dev, existing->st_ino, ""};
    } else if (stat(directoryOf(targetPath).c_str(), &status) == 0) {
        identity_ = {status.st_dev, status.st_ino, nameOf(targetPath)};
    }
}

void OutputFile::openStraight(int descriptor) {
    destination_ = descriptor;
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        fail(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        fail(EISDIR);
    }
    identity_ = {status.st_dev, status.st_ino, ""};
    temporaryFolder_ = temporaryFolder();
    staging_ = unnamedTemporaryFile(temporaryFolder_);
    if (staging_ < 0) {
        throw OutputError(path_, std::string("no temporary file for its content: ") +
                                     std::strerror(errno));
    }
}

OutputFile::~OutputFile() {
    for (const int descriptor : {staging_, destination_}) {
        if (descriptor >= 0) {
            // A file not put in place has nothing left to lose.
            static_cast<void>(close(descriptor));
        }
    }
    if (target_ && !target_->placed && !target_->temporaryPath.empty()) {
        static_cast<void>(unlink(target_->temporaryPath.c_str())); // gone already, or never
    }
}

void OutputFile::fail(int error) const {
    throw OutputError(path_, std::strerror(error));
}

void OutputFile::failWrite(int error) const {
    if (target_) {
        fail(error);
    }
    throw OutputError(path_, "its content waits for the run's end in the temporary folder " +
                                 shellQuoted(temporaryFolder_) + ": " + std::strerror(error));
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
    int error = 0;
    writeAll(staging_, bytes.data(), bytes.size(), error);
    if (error != 0) {
        failWrite(error);
    }
}

void OutputFile::write(std::string_view text) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void OutputFile::seek(std::uint64_t offset) {
    if (lseek(staging_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        failWrite(errno);
    }
}

void OutputFile::settle() {
    if (target_) {
        // Written out now, so that a disk that fills up is found before anything is placed.
        const bool synced = fdatasync(staging_) == 0;
        const int error = errno;
        const int closed = close(staging_);
        staging_ = -1;
        if (!synced || closed != 0) {
            fail(synced ? errno : error);
        }
        return;
    }
    if (lseek(staging_, 0, SEEK_SET) < 0) {
        fail(errno);
    }
    std::array<std::uint8_t, 65536> block{};
    for (;;) {
        const ssize_t count = read(staging_, block.data(), block.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail(errno);
        }
        if (count == 0) {
            break;
        }
        int error = 0;
        writeAll(destination_, block.data(), static_cast<std::size_t>(count), error);
        if (error != 0) {
            fail(error);
        }
    }
    const int closed = close(destination_);
    destination_ = -1;
    if (closed != 0 && errno != EINTR) {
        fail(errno);
    }
}

void OutputFile::place() {
    if (!target_) {
        return;
    }
    const char* from = target_->temporaryPath.c_str();
    const char* to = target_->targetPath.c_str();
    // Swapped rather than renamed over, so that what the file held is still there to put
    // back should another file of the run fail to be placed.
    if (target_->existed && renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
        target_->swapped = true;
    } else if (std::rename(from, to) != 0) {
        fail(errno);
    }
    target_->placed = true;
}

void OutputFile::unplace() noexcept {
    if (!target_ || !target_->placed) {
        return;
    }
    const char* from = target_->temporaryPath.c_str();
    const char* to = target_->targetPath.c_str();
    // Undoing cannot fail where doing just worked, and if it does nothing better is left:
    // the results are dropped.
    if (target_->swapped) {
        static_cast<void>(renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE));
        target_->swapped = false;
        target_->placed = false;
    } else if (!target_->existed) {
        static_cast<void>(unlink(to));
        target_->temporaryPath.clear();
    }
}

void OutputFile::dropPrevious() noexcept {
    if (target_ && target_->swapped) {
        // What the file held before: one left behind harms nothing the run wrote.
        static_cast<void>(unlink(target_->temporaryPath.c_str()));
    }
    partialName_.reset();
}
