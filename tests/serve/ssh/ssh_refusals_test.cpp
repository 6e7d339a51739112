// SPDX-License-Identifier: GPL-2.0-or-later
// OpenSSH's client against the SSH transport, for everything but the show: what is
// refused, what a client that asks for no terminal gets, a client that says nothing, and
// the host key across a restart. Each client is ended by an alarm if the server never
// lets it go.
#include "serve/ssh/ssh_client.h"
#include "serve/ssh/ssh_test_server.h"
#include "support/program_process.h"

#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view NO_TERMINAL_LINE =
    "iron-vanguards-serve: this is a show for a terminal: connect with ssh -t\r\n";
constexpr std::int64_t HANDSHAKE_TIMEOUT_MS = 1000;
// The longest a client may take here before its alarm ends it: a fault, not a figure.
constexpr unsigned PATIENCE_S = 30;

ServeSettings testSettings() {
    ServeSettings settings;
    settings.handshakeTimeoutMs = HANDSHAKE_TIMEOUT_MS;
    return settings;
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A port nothing listens on now, for the client's own end of a forwarding.
int freeLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    return ntohs(address.sin_port);
}

struct SshRefusals : testing::Test {
    fs::path folder = fs::temp_directory_path() / ("ssh-refusals-" + std::to_string(::getpid()));
    fs::path knownHosts = folder / "known_hosts";

    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    ProgramRun ssh(const SshTestServer& server, const std::vector<std::string>& more,
                   bool strictHostKey = false) const {
        return runProgram(SSH_PATH, sshArguments(server.port(), knownHosts, more, strictHostKey),
                          [] { ::alarm(PATIENCE_S); });
    }
};

struct Refused {
    const char* what;
    std::vector<std::string> arguments; // after the usual ones
    int exitCode;
    const char* saying; // on the client's standard error
};

TEST_F(SshRefusals, WhatIsNotAShowIsRefusedAndTheServerGoesOn) {
    const std::array cases{
        Refused{"a command", {"127.0.0.1", "cat", "/etc/passwd"}, 255, "exec request failed"},
        Refused{"a command on a terminal", {"-tt", "127.0.0.1", "id"}, 255, "exec request failed"},
        Refused{"a subsystem", {"-s", "127.0.0.1", "sftp"}, 255, "subsystem request failed"},
        Refused{"a remote port forwarded",
                {"-N", "-o", "ExitOnForwardFailure=yes", "-R", "0:127.0.0.1:9", "127.0.0.1"},
                255,
                "remote port forwarding failed"},
    };
    SshTestServer server(folder / "state", testSettings());
    for (const Refused& refused : cases) {
        SCOPED_TRACE(refused.what);
        const ProgramRun run = ssh(server, refused.arguments);
        EXPECT_TRUE(run.exitedWith(refused.exitCode)) << run.exitCode() << ": " << run.errors;
        EXPECT_NE(run.errors.find(refused.saying), std::string::npos) << run.errors;
        EXPECT_EQ(run.output, "");
    }
    EXPECT_EQ(server.logLines(), std::vector<std::string>{}) << "no show started";
    const ProgramRun after = ssh(server, {"-T", "127.0.0.1"});
    EXPECT_EQ(after.output, NO_TERMINAL_LINE);
}

TEST_F(SshRefusals, AClientThatAsksForNoTerminalGetsOneLineAndExitStatusOne) {
    SshTestServer server(folder / "state", testSettings());
    const ProgramRun run = ssh(server, {"-T", "127.0.0.1"});
    EXPECT_TRUE(run.exitedWith(1)) << run.exitCode() << ": " << run.errors;
    EXPECT_EQ(run.output, NO_TERMINAL_LINE);
    EXPECT_EQ(run.errors, "");
}

// Port forwarding the other way asks for nothing until the local port is used: the
// session never asks for a shell, so it is cut when the handshake's time is up.
TEST_F(SshRefusals, ASessionThatNeverAsksForAShellIsCutAfterTheHandshakeTimeout) {
    SshTestServer server(folder / "state", testSettings());
    const auto start = std::chrono::steady_clock::now();
    const std::string forward = std::to_string(freeLoopbackPort()) + ":127.0.0.1:9";
    const ProgramRun run = ssh(server, {"-N", "-L", forward, "127.0.0.1"});
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(HANDSHAKE_TIMEOUT_MS));
    EXPECT_TRUE(run.exitedWith(255)) << run.exitCode() << ": " << run.errors;
}

// A raw connection that sends what it is given, then reads to the server's close.
std::string exchange(int port, std::string_view sending) {
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::send(client, sending.data(), sending.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(sending.size()));
    std::string received;
    for (;;) {
        pollfd wait{client, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(PATIENCE_S * 1000)) != 1) {
            ADD_FAILURE() << "never closed";
            break;
        }
        std::array<char, 512> chunk{};
        const ssize_t got = ::recv(client, chunk.data(), chunk.size(), 0);
        if (got <= 0)
            break;
        received.append(chunk.data(), static_cast<std::size_t>(got));
    }
    ::close(client);
    return received;
}

TEST_F(SshRefusals, AClientThatSendsNothingIsCutAfterTheHandshakeTimeout) {
    SshTestServer server(folder / "state", testSettings());
    const auto start = std::chrono::steady_clock::now();
    const std::string received = exchange(server.port(), "");
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(HANDSHAKE_TIMEOUT_MS));
    EXPECT_EQ(received.rfind("SSH-2.0-", 0), 0U) << received;
}

TEST_F(SshRefusals, AClientThatSpeaksAnotherProtocolIsClosed) {
    SshTestServer server(folder / "state", testSettings());
    // The close may come as a reset, which takes the version line with it.
    const std::string received = exchange(server.port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(received.find("HTTP"), std::string::npos) << received;
    EXPECT_EQ(ssh(server, {"-T", "127.0.0.1"}).output, NO_TERMINAL_LINE);
    EXPECT_EQ(server.logLines(), std::vector<std::string>{});
}

// Before the version exchange a server may send lines of text: the refusal is one, then
// the close, with no version line at all.
TEST_F(SshRefusals, ARefusedViewerGetsTheLineAndTheClose) {
    SshTestServer server(folder / "state", testSettings(), "iron-vanguards-serve: busy");
    EXPECT_EQ(exchange(server.port(), ""), "iron-vanguards-serve: busy\r\n");
    const ProgramRun run = ssh(server, {"-T", "127.0.0.1"});
    EXPECT_TRUE(run.exitedWith(255)) << run.exitCode() << ": " << run.errors;
    EXPECT_EQ(run.output, "");
}

// The client learns the key from the first server, under one name whatever the port, then
// takes no other: a second server on the same state folder is let in, one on a new folder
// is not.
TEST_F(SshRefusals, TheHostKeyIsTheSameAfterARestart) {
    const auto connect = [&](const fs::path& state, bool strict) {
        SshTestServer server(state, testSettings());
        const ProgramRun run = ssh(server, {"-o", "HostKeyAlias=show", "-T", "127.0.0.1"}, strict);
        return std::pair{server.hostKey().fingerprint(), run};
    };
    const auto [fingerprint, learnt] = connect(folder / "state", false);
    ASSERT_EQ(learnt.output, NO_TERMINAL_LINE) << learnt.errors;

    const auto [again, restarted] = connect(folder / "state", true);
    EXPECT_EQ(again, fingerprint);
    EXPECT_EQ(restarted.output, NO_TERMINAL_LINE) << restarted.errors;

    const auto [other, stranger] = connect(folder / "another-state", true);
    EXPECT_NE(other, fingerprint);
    EXPECT_TRUE(stranger.exitedWith(255)) << stranger.errors;
    EXPECT_NE(stranger.errors.find("Host key verification failed"), std::string::npos)
        << stranger.errors;
}

} // namespace
