// SPDX-License-Identifier: GPL-2.0-or-later
// The built programs run as a user runs them, each output read apart.
#include "build_info.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with no terminal and no display, its input from /dev/null.
ProgramRun run(const char* program, const std::vector<std::string>& arguments) {
    const std::filesystem::path runtimeDirectory =
        std::filesystem::temp_directory_path() / ("intro-program-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtimeDirectory);
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
        throw std::runtime_error("no pipe");
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(errPipe[0]);
        freopen("/dev/null", "r", stdin);
        setsid(); // no controlling terminal
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("INTRO_FRONTEND");
        // As a login session sets it: without it, the Wayland library SDL probes says so.
        setenv("XDG_RUNTIME_DIR", runtimeDirectory.c_str(), 0);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    ProgramRun result;
    std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
    std::array<std::string*, 2> into{&result.out, &result.err};
    int open = 2;
    while (open > 0 && poll(fds.data(), fds.size(), 10'000) > 0) {
        for (std::size_t index = 0; index < fds.size(); ++index) {
            if (fds[index].fd < 0 || fds[index].revents == 0) {
                continue;
            }
            std::array<char, 4096> buffer{};
            const ssize_t count = read(fds[index].fd, buffer.data(), buffer.size());
            if (count <= 0) {
                close(fds[index].fd);
                fds[index].fd = -1;
                --open;
            } else {
                into[index]->append(buffer.data(), static_cast<std::size_t>(count));
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::filesystem::remove_all(runtimeDirectory);
    return result;
}

struct Program {
    const char* path;
    std::string_view name;
};

const Program PROGRAMS[] = {{INTRO_PATH, INTRO_PROGRAM}, {INTRO_CAPTURE_PATH, CAPTURE_PROGRAM}};

TEST(Programs, VersionIsNameAndVersionThenTheLicence) {
    for (const Program& program : PROGRAMS) {
        const ProgramRun version = run(program.path, {"--version"});
        EXPECT_EQ(version.exitCode, 0) << program.name;
        EXPECT_EQ(version.err, "") << program.name;
        const std::string firstLine = std::string(program.name) + " " + std::string(INTRO_VERSION);
        EXPECT_EQ(version.out.substr(0, version.out.find('\n')), firstLine);
        EXPECT_NE(version.out.find("GPL-2.0-or-later"), std::string::npos) << version.out;
    }
}

TEST(Programs, HelpGoesToStandardOutput) {
    for (const Program& program : PROGRAMS) {
        const ProgramRun help = run(program.path, {"--help"});
        EXPECT_EQ(help.exitCode, 0) << program.name;
        EXPECT_EQ(help.err, "") << program.name;
        EXPECT_EQ(help.out.rfind("Usage: " + std::string(program.name) + " [OPTION]...\n", 0), 0u)
            << help.out;
        EXPECT_NE(help.out.find("Exit status:\n"), std::string::npos) << help.out;
        // Read in an 80-column terminal, a line of 80 or more wraps.
        std::istringstream lines(help.out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LT(line.size(), 80u) << program.name << ": " << line;
        }
    }
}

TEST(Programs, IntroShortOptionsAsTheLongOnes) {
    EXPECT_EQ(run(INTRO_PATH, {"-h"}).out, run(INTRO_PATH, {"--help"}).out);
    EXPECT_EQ(run(INTRO_PATH, {"-V"}).out, run(INTRO_PATH, {"--version"}).out);
}

TEST(Programs, IntroUsageErrorIsTwoLinesOnStandardErrorAndExitCodeTwo) {
    const struct {
        std::vector<std::string> arguments;
        std::string firstLine;
    } cases[] = {
        {{"--bogus"}, "iron-vanguards: unknown option '--bogus'"},
        {{"--window", "--terminal"},
         "iron-vanguards: '--window' and '--terminal' cannot both be given"},
        {{"--colors=88"},
         "iron-vanguards: option '--colors' takes auto, truecolor, 256 or 16, not '88'"},
    };
    for (const auto& c : cases) {
        const ProgramRun refused = run(INTRO_PATH, c.arguments);
        EXPECT_EQ(refused.exitCode, 2) << c.firstLine;
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err,
                  c.firstLine + "\nTry 'iron-vanguards --help' for more information.\n");
    }
}

// Asked for a window where there is no display, it does not fall back to the terminal.
TEST(Programs, IntroWindowWithoutADisplayIsNoFrontEnd) {
    const ProgramRun refused = run(INTRO_PATH, {"--window", "--mute"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind("iron-vanguards: no window: ", 0), 0u) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
}

// The program links no display library, so that it starts in a terminal on a machine that
// has none: the window front end, with SDL and the display's libraries under it, is a
// module it loads only for a window. Without that module beside it (nor installed), a
// window cannot be had, and it says so in one line.
TEST(Programs, IntroNeedsNoDisplayLibraryAndSaysWhenTheWindowModuleIsMissing) {
    const ProgramRun libraries = run("/usr/bin/ldd", {INTRO_PATH});
    ASSERT_EQ(libraries.exitCode, 0) << libraries.err;
    for (const char* display : {"libSDL2", "libX11", "libxcb", "libwayland"}) {
        EXPECT_EQ(libraries.out.find(display), std::string::npos) << display << " in\n"
                                                                  << libraries.out;
    }

    const std::filesystem::path alone = std::filesystem::temp_directory_path() /
                                        ("intro-without-module-" + std::to_string(getpid()));
    std::filesystem::create_directories(alone);
    const std::filesystem::path program = alone / "iron-vanguards";
    std::filesystem::copy_file(INTRO_PATH, program,
                               std::filesystem::copy_options::overwrite_existing);
    const ProgramRun refused = run(program.c_str(), {"--window", "--mute"});
    std::filesystem::remove_all(alone);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "iron-vanguards: no window: cannot load the window front end (not found)\n");
}

} // namespace
