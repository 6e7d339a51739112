// SPDX-License-Identifier: GPL-2.0-or-later
// The generator against the built server, telnet and SSH viewers together: a few viewers for
// a few seconds, in real time.
#include "serve/load_run.h"
#include "serve/screen_check.h"
#include "serve/server_process.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The server on free loopback ports, its host key in a folder of the test's own.
class ServerUnderTest {
public:
    ServerUnderTest() {
        std::string folder = (fs::temp_directory_path() / "serve-load-ssh-test.XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) {
            throw std::runtime_error("no temporary folder");
        }
        stateFolder_ = folder;
        const std::string telnet = "127.0.0.1:" + std::to_string(freeLoopbackPort());
        const std::string ssh = "127.0.0.1:" + std::to_string(freeLoopbackPort());
        telnet_ = resolveServer(telnet).at(0);
        ssh_ = resolveServer(ssh).at(0);
        std::string message;
        process_ = startServer(SERVE_PROGRAM,
                               {"--telnet", telnet, "--ssh", ssh, "--state-dir", folder,
                                "--max-viewers", "50", "--per-address", "50"},
                               {telnet_, ssh_}, message);
        if (process_ < 0) {
            fs::remove_all(stateFolder_);
            throw std::runtime_error(message);
        }
    }
    ~ServerUnderTest() {
        stopServer(process_);
        fs::remove_all(stateFolder_);
    }
    ServerUnderTest(const ServerUnderTest&) = delete;
    ServerUnderTest& operator=(const ServerUnderTest&) = delete;

    const ServerAddress& telnet() const { return telnet_; }
    const ServerAddress& ssh() const { return ssh_; }

private:
    fs::path stateFolder_;
    ServerAddress telnet_;
    ServerAddress ssh_;
    pid_t process_ = -1;
};

} // namespace

// Each SSH viewer logs in with no password, asks for a pty of the plan's type and size and a
// shell, and what the server sends on the channel replays into exactly the headless
// screens, as the telnet viewers' bytes beside them do.
TEST(ServeLoadAgainstServer, SshViewersAreShownExactlyTheHeadlessScreens) {
    std::signal(SIGPIPE, SIG_IGN);
    const ServerUnderTest server;
    LoadPlan plan;
    plan.viewers = 4;
    plan.ssh = 2;
    plan.sampled = 4;
    plan.arrivalMs = 200;
    plan.sshArrivalMs = 200;
    plan.watchMs = 3'000;
    plan.threads = 2;
    const std::vector<ViewerRecord> viewers = runLoad(plan, server.telnet(), server.ssh());
    const ExpectedShows expected = expectedShows(plan.watchMs + 1000);
    int overSsh = 0;
    for (const ViewerRecord& viewer : viewers) {
        overSsh += viewer.transport == ViewerTransport::Ssh;
        EXPECT_EQ(viewer.outcome, ViewerOutcome::Watched);
        const SampleCheck check = checkShown(viewer, expected, ColorMode::Palette256, plan.size);
        EXPECT_TRUE(check.exact) << "wrong from frame " << check.firstWrongFrame;
        EXPECT_GT(check.frames, 10U);
    }
    EXPECT_EQ(overSsh, 2);
}
