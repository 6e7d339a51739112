// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/load_options.h"
#include "serve/load_run.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Checks how a command line becomes a LoadOptions and how a LoadPlan becomes arrival times and
// viewer kinds. The helper here puts a program name before the words and builds the argument array
// main would get, with a null pointer after the last argument that argc does not count. The array
// points into the helper's own copy of the words, which lives until the parser has returned. The
// plan test needs no server, as it calls only the pure functions of the load run.
std::optional<LoadOptions> parsed(std::vector<std::string> words, std::string& message) {
    words.insert(words.begin(), "iron-vanguards-serve-load");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return parseLoadOptions(static_cast<int>(words.size()), argv.data(), message);
}

} // namespace

TEST(LoadOptions, EachOptionSetsItsOwnFigure) {
    std::string message;
    const std::optional<LoadOptions> options =
        parsed({"--viewers", "1000", "--ssh", "200", "--ssh-arrive", "2", "--threads", "3",
                "--attach", "127.0.0.1:23", "--attach-ssh", "127.0.0.1:22", "--pid", "77"},
               message);
    ASSERT_TRUE(options) << message;
    EXPECT_EQ(options->plan.viewers, 1000);
    EXPECT_EQ(options->plan.ssh, 200);
    // The option is given in seconds and the plan holds milliseconds, so 2 becomes 2000.
    EXPECT_EQ(options->plan.sshArrivalMs, 2000);
    EXPECT_EQ(options->plan.threads, 3);
    EXPECT_EQ(options->serverPid, 77);
    EXPECT_EQ(options->attachSsh, "127.0.0.1:22");
}

TEST(LoadOptions, WrongCommandLinesAreRefused) {
    // In order: more SSH viewers than viewers, SSH viewers for an attached server without its SSH
    // address, no threads, a negative count, and a time that is no number.
    const std::vector<std::vector<std::string>> wrong = {
        {"--viewers", "10", "--ssh", "11", "server"},
        {"--ssh", "5", "--attach", "127.0.0.1:23"},
        {"--threads", "0", "server"},
        {"--ssh", "-1", "server"},
        {"--ssh-arrive", "soon", "server"},
    };
    for (const std::vector<std::string>& words : wrong) {
        std::string message;
        EXPECT_FALSE(parsed(words, message)) << words.at(0) << " " << words.at(1);
        EXPECT_FALSE(message.empty());
    }
}

// The SSH viewers are the last to come, after the others' time and the pause, evenly over
// their own; they read everything, and the sample is shared by the transports.
TEST(LoadPlan, SshViewersArriveAfterTheOthersAndShareTheSample) {
    LoadPlan plan;
    plan.viewers = 100;
    plan.ssh = 20;
    plan.sampled = 10;
    plan.slow = 10;
    plan.stalled = 10;
    plan.arrivalMs = 4'000;
    plan.sshArrivalMs = 1'000;
    constexpr std::int64_t MS = 1'000'000;
    EXPECT_EQ(arrivalNs(plan, 0), 0);
    EXPECT_EQ(arrivalNs(plan, 40), 2'000 * MS);
    EXPECT_EQ(arrivalNs(plan, 80), (4'000 + SSH_AFTER_OTHERS_MS) * MS);
    // Viewer 90 is the eleventh of 20 over SSH: 1000 ms * 10 / 20 is 500 ms into their own time.
    EXPECT_EQ(arrivalNs(plan, 90), (4'500 + SSH_AFTER_OTHERS_MS) * MS);
    const std::vector<ViewerKind> kinds = spreadKinds(plan);
    const auto count = [&kinds](std::size_t from, std::size_t to, ViewerKind kind) {
        return std::count(kinds.begin() + static_cast<std::ptrdiff_t>(from),
                          kinds.begin() + static_cast<std::ptrdiff_t>(to), kind);
    };
    EXPECT_EQ(count(0, 80, ViewerKind::Slow), 10);
    EXPECT_EQ(count(0, 80, ViewerKind::Stalled), 10);
    // Ten sampled at 20 SSH viewers in 100 gives two over SSH and leaves eight for telnet.
    EXPECT_EQ(count(0, 80, ViewerKind::Sampled), 8);
    EXPECT_EQ(count(80, 100, ViewerKind::Sampled), 2);
    EXPECT_EQ(count(80, 100, ViewerKind::Reading), 18);
}
