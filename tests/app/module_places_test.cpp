// SPDX-License-Identifier: GPL-2.0-or-later
// Where the intro loads its modules from when it cannot ask the kernel where it is: run in
// a mount namespace whose /proc is an empty folder (as in a chroot or a sandbox without
// it), from a folder where a module is planted under each module's name, beside it and at
// the program's library folder taken from there, with an empty entry (the current folder)
// in the library search path. None of them is loaded, and it says what it could not load.
#include "hosts/terminal/pty_session.h"
#include "support/program_process.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* UNSHARE = "/usr/bin/unshare";
constexpr const char* PLANTED_LINE = "planted module loaded";

// unshare's arguments that run program with arguments from folder, /proc hidden.
std::vector<std::string> withoutProc(const fs::path& folder, const std::string& program,
                                     const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--mount",
                                    "--map-root-user",
                                    "sh",
                                    "-c",
                                    "mount -t tmpfs hidden /proc && cd \"$0\" && exec \"$@\"",
                                    folder.string(),
                                    program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

// The program's own lines: a sanitizer's runtime, missing /proc too, warns in lines of its
// own ("==PID==WARNING: ...").
std::string programLines(const std::string& errors) {
    std::string kept;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("==")) {
            kept += line + "\n";
        }
    }
    return kept;
}

struct ModulesWithoutProc : testing::Test {
    void SetUp() override {
#ifdef __SANITIZE_ADDRESS__
        GTEST_SKIP() << "AddressSanitizer cannot run a program without /proc: it finds its "
                        "stack's bounds there, and reports false overflows without them";
#endif
        const ProgramRun probe =
            runProgram(UNSHARE, withoutProc("/", "/bin/sh", {"-c", "! test -e /proc/self"}));
        if (probe.exitCode() != 0) {
            GTEST_SKIP() << "cannot hide /proc in a mount namespace here: " << probe.errors;
        }
        const fs::path top =
            fs::temp_directory_path() / ("intro-planted-" + std::to_string(getpid()));
        runFrom = top / "x" / "y";
        for (const fs::path& folder : {runFrom, top / "x" / INTRO_MODULE_DIR}) {
            fs::create_directories(folder);
            for (const char* module :
                 {INTRO_WINDOW_MODULE, INTRO_PULSE_MODULE, INTRO_ALSA_MODULE}) {
                fs::copy_file(PLANTED_MODULE_PATH, folder / module);
            }
        }
        cleanUp = top;
    }
    void TearDown() override {
        if (!cleanUp.empty()) {
            fs::remove_all(cleanUp);
        }
    }

    fs::path runFrom;
    fs::path cleanUp;
};

TEST_F(ModulesWithoutProc, NoWindowFromAPlantedModule) {
    const ProgramRun refused =
        runProgram(UNSHARE, withoutProc(runFrom, INTRO_PATH, {"--window", "--mute"}), [] {
            setsid();
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("LD_LIBRARY_PATH", ":", 1);
        });
    EXPECT_EQ(refused.exitCode(), 1);
    const std::string errors = programLines(refused.errors);
    EXPECT_EQ(errors.find(PLANTED_LINE), std::string::npos) << errors;
    EXPECT_EQ(errors.rfind("iron-vanguards: no window: cannot load the window front end (", 0), 0u)
        << errors;
    EXPECT_NE(errors.find("/proc/self/exe"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST_F(ModulesWithoutProc, NoSoundFromAPlantedModule) {
    PtySession session(UNSHARE, {80, 25}, {"TERM=xterm-256color", "COLORTERM", "LD_LIBRARY_PATH=:"},
                       withoutProc(runFrom, INTRO_PATH, {}));
    session.start();
    // Long enough for the speaker's thread to have tried its modules.
    session.pumpUntil([] { return false; }, 1s);
    session.type("\x03");
    ASSERT_TRUE(session.pumpUntil([&] { return session.endStatus().has_value(); }, 10s));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255)) << session.output();
    session.pumpUntil([&] { return session.output().ends_with("\r\n"); }, 1s);
    EXPECT_EQ(session.output().find(PLANTED_LINE), std::string::npos);
    const std::string note = "iron-vanguards: ran without sound (cannot load a sound module, ";
    const std::size_t noteAt = session.output().rfind(note);
    ASSERT_NE(noteAt, std::string::npos) << session.output().substr(
        session.output().size() - std::min<std::size_t>(session.output().size(), 300));
    EXPECT_NE(session.output().find("/proc/self/exe", noteAt), std::string::npos);
}

} // namespace
