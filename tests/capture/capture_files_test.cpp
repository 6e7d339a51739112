// SPDX-License-Identifier: GPL-2.0-or-later
// How the tool treats the files it is told to write, run as a user runs it: what a path
// names, what is left after a failure or a signal, and the requests it refuses up front.
#include "tool_process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Starts the capture tool as a child process, gives it paths of many kinds to write to, and then
// reads its exit status, its output and what lies in a directory made for the one test. The
// CaptureFiles fixture makes that directory, removes it afterwards and has the helpers that fill
// and list it. Several tests compare the whole list of names, so a temporary file left behind
// fails them as a missing output does. The signal tests start a run too long to end by itself and
// act once its files appear.
constexpr std::size_t DUMP_BYTES = 4004;

struct CaptureFiles : ::testing::Test {
    void SetUp() override {
        // The process id keeps test programs that run side by side apart, and the test's name
        // keeps apart the tests of one process.
        directory = fs::temp_directory_path() /
                    ("intro-capture-files-" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have ended before its TearDown() and left files
        // that would spoil the listings.
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override {
        if (mounted) {
            // Comes before remove_all(), which cannot remove a directory while something is
            // mounted on it. MNT_DETACH takes the mount out of the tree even if a file on it is
            // still open.
            umount2(directory.c_str(), MNT_DETACH);
        }
        fs::remove_all(directory);
    }

    // Joined as given, without tidying: path("./d.bin") keeps its ./, which the case of one file
    // under two spellings needs.
    std::string path(const std::string& name) const { return (directory / name).string(); }
    // Lists the top level alone: a subdirectory is one name, whatever it holds. The directory's
    // own order is unspecified, hence the sort, and expected lists have to be written in sorted
    // order.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    void writeFile(const std::string& name, const std::string& content) const {
        // The stream is a temporary, closed at the end of the statement, so the content is in the
        // file before a tool starts.
        std::ofstream(path(name), std::ios::binary) << content;
    }
    // A file that cannot be opened reads as an empty string, so a missing output shows up as size
    // 0 where DUMP_BYTES is expected.
    std::string readFile(const std::string& name) const {
        std::ifstream file(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
    // A character device node in the directory, as root can make one: 1,3 writes to
    // nowhere as /dev/null does, 1,7 fails every write as /dev/full does.
    bool makeDevice(const std::string& name, unsigned minor) const {
        return mknod(path(name).c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
    }
    bool isCharacterDevice(const std::string& name) const {
        struct stat status {};
        // lstat() does not follow links, so a link to a device put in the node's place would not
        // pass for the node.
        return lstat(path(name).c_str(), &status) == 0 && S_ISCHR(status.st_mode);
    }

    fs::path directory;
    // Set once a test has mounted something on the directory, and read by TearDown().
    bool mounted = false;
};

// The one line of an error, naming the file and why.
void expectOneErrorLine(const ToolRun& run, const std::string& start, const std::string& reason) {
    EXPECT_TRUE(run.exitedWith(2)) << run.errors;
    // The message has to begin with this, and start is the path as the test gave it: a link is
    // named by its own name, not by its target's.
    EXPECT_EQ(run.errors.rfind("iron-vanguards-capture: cannot write '" + start + "': ", 0), 0u)
        << run.errors;
    // Sought anywhere in the line, so a case may give just the telling part, such as "before 201
    // ms".
    EXPECT_NE(run.errors.find(reason), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

TEST_F(CaptureFiles, ASymbolicLinkStaysALinkAndTheFileItNamesGetsTheContent) {
    fs::create_directories(directory / "real");
    writeFile("real/kept.bin", "what was there");
    fs::create_symlink("real/kept.bin", directory / "to-kept.bin");
    // A relative target is read from the folder the link lies in: ../real/new.bin leads from real
    // back to real/new.bin, which does not exist yet. to-link.bin reaches it through two links.
    fs::create_symlink("../real/new.bin", directory / "real" / "to-new.bin");
    fs::create_symlink("real/to-new.bin", directory / "to-link.bin");
    const ToolRun run = runTool({"--until", "200", "--dump-at", "100:" + path("to-kept.bin"),
                                 "--dump-at", "150:" + path("to-link.bin")});
    ASSERT_TRUE(run.exitedWith(0)) << run.errors;
    for (const char* link : {"to-kept.bin", "to-link.bin", "real/to-new.bin"}) {
        EXPECT_TRUE(fs::is_symlink(directory / link)) << link;
    }
    // The old content is 14 bytes long: had the dump been appended to it, the size would be 4018.
    EXPECT_EQ(readFile("real/kept.bin").size(), DUMP_BYTES);
    EXPECT_EQ(readFile("real/new.bin").size(), DUMP_BYTES);
    EXPECT_EQ(files(), (std::vector<std::string>{"real", "to-kept.bin", "to-link.bin"}));
}

TEST_F(CaptureFiles, AFileOfTheLongestNameTheDirectoryTakesIsWritten) {
    const long longest = pathconf(directory.c_str(), _PC_NAME_MAX);
    // pathconf() gives -1 on an error or where there is no limit, which must not reach the
    // conversion to size_t below.
    ASSERT_GT(longest, 16);
    // Nothing can be added to a name of this length, so a temporary file beside the output cannot
    // be called by the output's name and a suffix.
    const std::string name(static_cast<std::size_t>(longest), 'n');
    const ToolRun run = runTool({"--until", "200", "--dump-at", "100:" + path(name)});
    ASSERT_TRUE(run.exitedWith(0)) << run.errors;
    EXPECT_EQ(readFile(name).size(), DUMP_BYTES);
    EXPECT_EQ(files(), std::vector<std::string>{name});
}

TEST_F(CaptureFiles, ACharacterDeviceIsWrittenToAndStaysOne) {
    if (!makeDevice("null", 3)) {
        GTEST_SKIP() << "making a device node needs root (CAP_MKNOD)";
    }
    const ToolRun run = runTool(
        {"--until", "200", "--dump-at", "100:" + path("null"), "--png-at", "100:" + path("p.png")});
    ASSERT_TRUE(run.exitedWith(0)) << run.errors;
    EXPECT_TRUE(isCharacterDevice("null"));
    // An ordinary output goes beside the device in the same run, and neither leaves a temporary
    // file.
    EXPECT_EQ(files(), (std::vector<std::string>{"null", "p.png"}));
}

TEST_F(CaptureFiles, AFifoGetsTheWholeContentAndStaysOne) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // Open for reading before the tool starts, so that it need not wait: the dump fits in
    // the pipe's buffer.
    const int reader = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const ToolRun run = runTool({"--until", "200", "--dump-at", "100:" + path("fifo")});
    std::string received;
    std::array<char, 8192> buffer{};
    ssize_t count = 0;
    // The tool has ended, so the pipe has no writer left: read() gives the buffered bytes and then
    // 0, which ends the loop.
    while ((count = read(reader, buffer.data(), buffer.size())) > 0) {
        received.append(buffer.data(), static_cast<std::size_t>(count));
    }
    close(reader);
    ASSERT_TRUE(run.exitedWith(0)) << run.errors;
    EXPECT_EQ(received.size(), DUMP_BYTES);
    EXPECT_TRUE(fs::is_fifo(directory / "fifo"));
}

TEST_F(CaptureFiles, ASocketIsConnectedToAndGetsTheWholeContent) {
    // Non-blocking, so that accept4() below fails at once instead of waiting for ever if the tool
    // never connected.
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket");
    // sun_path is a short fixed array. Being strictly shorter leaves room for the final zero,
    // which address{} has already put there.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // From here on the kernel completes a connection by itself, so the tool can connect, write and
    // end before accept4() is called.
    ASSERT_EQ(listen(listener, 1), 0);
    // The dump fits in the connection's buffer: it is taken after the tool has ended.
    const ToolRun run = runTool({"--until", "200", "--dump-at", "100:" + socketPath});
    std::string received;
    const int connection = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
    std::array<char, 8192> buffer{};
    ssize_t count = 0;
    // Without a connection the loop is skipped and received stays empty, which the size check
    // below reports.
    while (connection >= 0 && (count = read(connection, buffer.data(), buffer.size())) > 0) {
        received.append(buffer.data(), static_cast<std::size_t>(count));
    }
    close(connection);
    close(listener);
    ASSERT_TRUE(run.exitedWith(0)) << run.errors;
    EXPECT_EQ(received.size(), DUMP_BYTES);
    EXPECT_TRUE(fs::is_socket(directory / "socket"));
}

// /proc/self is the process that opens the path, here the tool, so the tones go to the same output
// as its result line.
TEST_F(CaptureFiles, OwnStandardOutputGetsTheContentBeforeTheLastLine) {
    const ToolRun run =
        runTool({"--until", "2000", "--time-of-day", "12:00:00.00", "--tones", "/proc/self/fd/1"});
    ASSERT_TRUE(run.exitedWith(0)) << run.errors;
    const std::string last = "stopped at 2000\n";
    // Guards the subtraction below, which would wrap around on a shorter output, and asks for
    // something before the last line.
    ASSERT_GT(run.output.size(), last.size());
    EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last);
    EXPECT_EQ(run.output.rfind("1200 500\n", 0), 0u) << run.output;
}

TEST_F(CaptureFiles, AFileThatCannotBeWrittenIsOneLineAndExitTwoBeforeTheRun) {
    fs::create_directories(directory / "dir");
    fs::create_symlink("dir", directory / "to-dir");
    writeFile("kept.bin", "what was there");
    fs::create_symlink("kept.bin", directory / "to-kept.bin");
    // Taken once the test's own files are there; each refused run has to leave exactly this list.
    const std::vector<std::string> before = files();
    // Sound takes 96 bytes a millisecond, and a WAV file's sizes are 32-bit numbers: 44739242 ms
    // make 4294967232 bytes, just below 4294967296, and one millisecond more makes 4294967328. In
    // the last two cases one file is named in two ways, by a link and by ./, and the error names
    // the later one. The last also asks for t.txt, a path with nothing wrong in it, which must not
    // appear either.
    const struct {
        std::vector<std::string> arguments;
        std::string named;
        std::string reason;
    } cases[] = {
        {{"--until", "200", "--dump-at", "100:" + path("dir")}, path("dir"), "Is a directory"},
        {{"--until", "200", "--tones", path("to-dir")}, path("to-dir"), "Is a directory"},
        {{"--until", "200", "--wav", path("dir") + "/"}, path("dir") + "/", "Is a directory"},
        {{"--until", "200", "--png-at", "1:" + path("missing/p.png")},
         path("missing/p.png"),
         "No such file or directory"},
        {{"--until", "200", "--dump-at", "300:" + path("late.bin")},
         path("late.bin"),
         "the run stops at 200 ms, before 300 ms"},
        {{"--until", "200", "--png-at", "201:" + path("late.png")},
         path("late.png"),
         "before 201 ms"},
        {{"--until", "44739243", "--wav", path("long.wav")},
         path("long.wav"),
         "a WAV file holds at most 44739242 ms"},
        {{"--key-at", "50000000", "--wav", path("long.wav")},
         path("long.wav"),
         "the run lasts 50000000 ms or more"},
        {{"--until", "200", "--dump-at", "1:" + path("kept.bin"), "--png-at",
          "2:" + path("to-kept.bin")},
         path("to-kept.bin"),
         "named by both --dump-at and --png-at"},
        {{"--until", "200", "--tones", path("t.txt"), "--dump-at", "1:" + path("d.bin"),
          "--dump-at", "2:" + path("./d.bin")},
         path("./d.bin"),
         "named twice by --dump-at"},
    };
    for (const auto& each : cases) {
        const ToolRun run = runTool(each.arguments);
        // Set before the helper is called, so that a failure inside it tells which case it belongs
        // to.
        SCOPED_TRACE(each.named);
        expectOneErrorLine(run, each.named, each.reason);
        EXPECT_EQ(run.output, "") << "the run must not have started";
        EXPECT_EQ(files(), before);
        EXPECT_EQ(readFile("kept.bin"), "what was there");
    }
}

TEST_F(CaptureFiles, NoPermissionIsFoundBeforeTheRun) {
    const bool root = geteuid() == 0;
    fs::create_directories(directory / "closed");
    writeFile("read-only.bin", "what was there");
    fs::permissions(directory / "read-only.bin",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (!root) {
        fs::permissions(directory / "closed", fs::perms::owner_read | fs::perms::owner_exec);
    }
    // Root may write anywhere: the tool runs as nobody, in a directory only root may write.
    const ChildSetup asNobody = [root] {
        // If the change of user fails, the child ends with 126, which the check for exit code 2
        // reports, instead of going on as root.
        if (root && setuid(65534) != 0) {
            _exit(126);
        }
    };
    for (const std::string name : {"closed/d.bin", "read-only.bin"}) {
        const ToolRun run = runTool({"--until", "200", "--dump-at", "100:" + path(name)}, asNobody);
        SCOPED_TRACE(name);
        expectOneErrorLine(run, path(name), "Permission denied");
        EXPECT_EQ(run.output, "");
    }
    EXPECT_TRUE(fs::is_empty(directory / "closed"));
    EXPECT_EQ(readFile("read-only.bin"), "what was there");
    // TearDown() needs write permission on the folder to remove anything it holds.
    fs::permissions(directory / "closed", fs::perms::owner_all);
}

TEST_F(CaptureFiles, ATimeAfterTheProgramEndedWritesNothing) {
    const ToolRun run =
        runTool({"--key-at", "1000", "--tones", path("t.txt"), "--dump-at",
                 "1000:" + path("early.bin"), "--dump-at", "9000000:" + path("late.bin")});
    expectOneErrorLine(run, path("late.bin"), "before 9000000 ms");
    // No --until sets the end of this run. The dump at 1000 ms could be made and the one at
    // 9000000 ms could not, and the outputs stand or fall together: neither early.bin nor t.txt is
    // left.
    EXPECT_TRUE(files().empty());
}

// A closed pipe and a device that is full: the write fails when the run's files are put
// in place, and none of them is.
TEST_F(CaptureFiles, AFailedWriteLeavesNoOutputAndKeepsWhatWasThere) {
    writeFile("kept.bin", "what was there");
    const ChildSetup closedOutput = [] {
        int ends[2];
        if (pipe(ends) != 0) {
            _exit(126);
        }
        // The pipe is made in the child, so this closes its one reading end and a write to it
        // fails with EPIPE. The tool has to report that and exit with 2, not be ended by SIGPIPE.
        close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
    };
    const ToolRun run =
        runTool({"--until", "2000", "--dump-at", "100:" + path("kept.bin"), "--png-at",
                 "100:" + path("p.png"), "--wav", path("w.wav"), "--tones", "/dev/fd/1"},
                closedOutput);
    expectOneErrorLine(run, "/dev/fd/1", "Broken pipe");
    EXPECT_EQ(files(), std::vector<std::string>{"kept.bin"});
    EXPECT_EQ(readFile("kept.bin"), "what was there");

    // The closed pipe has been checked by now; a skip here leaves out the full device alone.
    if (!makeDevice("full", 7)) {
        GTEST_SKIP() << "making a device node needs root (CAP_MKNOD)";
    }
    const ToolRun full = runTool({"--until", "2000", "--dump-at", "100:" + path("kept.bin"),
                                  "--png-at", "100:" + path("p.png"), "--tones", path("full")});
    expectOneErrorLine(full, path("full"), "No space left on device");
    // The device node was there before the run, so it belongs in the list; p.png does not.
    EXPECT_EQ(files(), (std::vector<std::string>{"full", "kept.bin"}));
    EXPECT_EQ(readFile("kept.bin"), "what was there");
    EXPECT_TRUE(isCharacterDevice("full"));
}

TEST_F(CaptureFiles, AFullDiskLeavesNoOutputAndKeepsWhatWasThere) {
    if (mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root (CAP_SYS_ADMIN): "
                     << std::strerror(errno);
    }
    // Set right after the mount succeeds, before any check can end the test, so that TearDown()
    // unmounts it.
    mounted = true;
    // Written after the mount, which hides whatever the directory held before.
    writeFile("kept.bin", "what was there");
    // 5 s of sound is 480,000 bytes, more than the disk holds.
    const ToolRun run = runTool({"--until", "5000", "--dump-at", "100:" + path("kept.bin"),
                                 "--tones", path("t.txt"), "--wav", path("w.wav")});
    // The disk holds 65,536 bytes: the dump's 4004 fit, and still must not replace kept.bin,
    // because the sound fails.
    expectOneErrorLine(run, path("w.wav"), "No space left on device");
    // The line "stopped at 5000" is not printed when the files could not be put in place.
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(files(), std::vector<std::string>{"kept.bin"});
    EXPECT_EQ(readFile("kept.bin"), "what was there");
}

// Waits until both temporary files of the run below are there: the run has started.
bool runStarted(const CaptureFiles& test) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (test.files().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Counted again after the loop, so running out of time gives false, and so does a third file.
    return test.files().size() == 2;
}

const std::vector<std::string> LONG_RUN = {"--until", "1000000000", "--tones",
                                           "t.txt",   "--dump-at",  "999999999:d.bin"};

// Puts the test's directory into the two file arguments of LONG_RUN, found by their places, 3 and
// 5, so the order there must not change. The second is rebuilt whole because its path follows the
// time and a colon.
std::vector<std::string> longRunIn(const CaptureFiles& test) {
    std::vector<std::string> arguments = LONG_RUN;
    arguments[3] = test.path(arguments[3]);
    arguments[5] = "999999999:" + test.path("d.bin");
    return arguments;
}

// Every signal that ends the tool removes the files it was writing, and ends it by that
// signal, as the shell expects.
TEST_F(CaptureFiles, ASignalDuringTheRunRemovesItsFilesAndEndsByThatSignal) {
    // The default action of each of these signals ends a process, the real-time one included.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGRTMIN + 1}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t tool = startTool(longRunIn(*this));
        // A signal sent before the files exist would find nothing to remove, and the test would
        // show nothing.
        ASSERT_TRUE(runStarted(*this));
        kill(tool, signal);
        int status = 0;
        ASSERT_EQ(waitpid(tool, &status, 0), tool);
        // A tool that cleaned up and then exited with 130 after SIGINT would fail here: the signal
        // itself has to be what ended it.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // The next turn needs this too, since runStarted() counts the files in the same directory.
        EXPECT_TRUE(files().empty());
    }
}

TEST_F(CaptureFiles, UnderNohupAHangUpStaysIgnored) {
    // An ignored signal stays ignored across exec, which is how nohup works; a tool that set its
    // own handler regardless would end by SIGHUP.
    const pid_t tool = startTool(longRunIn(*this), [] { signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(runStarted(*this));
    kill(tool, SIGHUP);
    // SIGTERM comes after the hang-up, and is the one that ends the tool.
    kill(tool, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(tool, &status, 0), tool);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(files().empty());
}

} // namespace
