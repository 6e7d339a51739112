// SPDX-License-Identifier: GPL-2.0-or-later
// Three instances of the built server behind Debian's HAProxy on loopback, on the example
// configuration an operator deploys: viewers through the front, an instance lost and
// brought back, and the per-address limit counting the viewers' own addresses.
#include "cluster/cluster.h"
#include "hosts/terminal/color_sequences.h"
#include "serve/load_run.h"
#include "serve/program/serve_process.h"
#include "serve/screen_check.h"
#include "serve/server_process.h"

#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t LOST = 1;

std::map<ViewerOutcome, int> outcomesOf(const std::vector<ViewerRecord>& viewers) {
    std::map<ViewerOutcome, int> outcomes;
    for (const ViewerRecord& viewer : viewers) {
        ++outcomes[viewer.outcome];
    }
    return outcomes;
}

std::vector<ViewerRecord> watchThroughFront(const Cluster& cluster, const LoadPlan& plan) {
    const std::vector<ServerAddress> front =
        resolveServer("127.0.0.1:" + std::to_string(cluster.front().telnet));
    return runLoad(plan, front.front(), ServerAddress{});
}

// The sampled viewers that watched to their end, each replayed on libvterm: how many were
// not exactly the headless screens.
int inexactSamples(const std::vector<ViewerRecord>& viewers, const LoadPlan& plan) {
    const ExpectedShows expected = expectedShows(plan.watchMs + 1000);
    const ColorMode mode = colorModeFor(nullptr, plan.terminalType.c_str());
    int inexact = 0;
    for (const ViewerRecord& viewer : viewers) {
        if (viewer.kind == ViewerKind::Sampled && viewer.outcome == ViewerOutcome::Watched) {
            inexact += checkShown(viewer, expected, mode, plan.size).exact ? 0 : 1;
        }
    }
    return inexact;
}

long telnetTotal(const Cluster& cluster, std::size_t instance) {
    return findServer(cluster.haproxy().servers(), "telnet_servers", Cluster::serverName(instance))
        .totalSessions;
}

LoadPlan smallWave() {
    LoadPlan plan;
    plan.viewers = 150;
    plan.arrivalMs = 1'500;
    plan.watchMs = 3'000;
    plan.sampled = 5;
    return plan;
}

} // namespace

// 1,500 viewers through the front, spread over the three; one instance killed while they
// watch: its viewers' connections end, the others' shows go on, HAProxy marks it down
// within 2 s and sends no new viewer to it; brought back, it takes viewers again.
TEST(ClusterOfThree, ServesThroughTheFrontOutlivesALostInstanceAndTakesItBack) {
    Cluster cluster({"--max-viewers", "2000", "--per-address", "2000"});
    ASSERT_EQ(cluster.failure(), "");

    LoadPlan plan;
    plan.viewers = 1'500;
    plan.arrivalMs = 5'000;
    plan.watchMs = 14'000;
    plan.sampled = 30;
    std::vector<ViewerRecord> viewers;
    std::thread load([&] { viewers = watchThroughFront(cluster, plan); });
    // Every viewer has arrived and none has left.
    std::this_thread::sleep_for(8s);
    std::array<long, Cluster::INSTANCES> watching{};
    for (std::size_t instance = 0; instance < Cluster::INSTANCES; ++instance) {
        watching[instance] =
            findServer(cluster.haproxy().servers(), "telnet_servers", Cluster::serverName(instance))
                .currentSessions;
        EXPECT_GT(watching[instance], 300) << "instance " << Cluster::serverName(instance);
    }
    cluster.kill(LOST);
    const auto markedDown = cluster.awaitStatus(LOST, "DOWN", 5s);
    load.join();
    ASSERT_TRUE(markedDown) << cluster.haproxyLog();
    EXPECT_LE(*markedDown, 2000ms);
    std::printf("instance marked down %lld ms after it was killed\n",
                static_cast<long long>(markedDown->count()));

    std::map<ViewerOutcome, int> outcomes = outcomesOf(viewers);
    EXPECT_EQ(outcomes[ViewerOutcome::Cut], watching[LOST]);
    EXPECT_EQ(outcomes[ViewerOutcome::Watched], plan.viewers - watching[LOST]);
    EXPECT_EQ(inexactSamples(viewers, plan), 0);

    const long lostBefore = telnetTotal(cluster, LOST);
    const LoadPlan wave = smallWave();
    outcomes = outcomesOf(watchThroughFront(cluster, wave));
    EXPECT_EQ(outcomes[ViewerOutcome::Watched], wave.viewers) << "while an instance is down";
    EXPECT_EQ(telnetTotal(cluster, LOST), lostBefore);

    ASSERT_TRUE(cluster.restart(LOST)) << cluster.failure();
    ASSERT_TRUE(cluster.awaitStatus(LOST, "UP", 10s)) << cluster.haproxyLog();
    const std::vector<ViewerRecord> after = watchThroughFront(cluster, wave);
    outcomes = outcomesOf(after);
    EXPECT_EQ(outcomes[ViewerOutcome::Watched], wave.viewers) << "with the instance back";
    EXPECT_GT(telnetTotal(cluster, LOST), lostBefore) << "the instance back took no viewer";
    EXPECT_EQ(inexactSamples(after, wave), 0);
}

namespace {

constexpr const char* TOO_MANY = "too many viewers from your address";

struct Received {
    std::string bytes;
    bool closed = false;
};

// What each connection is sent in the time, read beside each other.
std::vector<Received> receiveOn(const std::vector<int>& sockets, std::chrono::milliseconds time) {
    std::vector<Received> received(sockets.size());
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> waiting;
        for (const int socket : sockets) {
            waiting.push_back({socket, POLLIN, 0});
        }
        if (poll(waiting.data(), waiting.size(), 50) < 0) {
            break;
        }
        for (std::size_t index = 0; index < sockets.size(); ++index) {
            if (received[index].closed || (waiting[index].revents & (POLLIN | POLLHUP)) == 0) {
                continue;
            }
            std::array<char, 16384> bytes{};
            const ssize_t count = read(sockets[index], bytes.data(), bytes.size());
            if (count <= 0) {
                received[index].closed = true;
            } else {
                received[index].bytes.append(bytes.data(), static_cast<std::size_t>(count));
            }
        }
    }
    return received;
}

bool showing(const Received& received) {
    return !received.closed && received.bytes.find("\x1b[") != std::string::npos;
}

} // namespace

// Each instance counts the address HAProxy's header names: one address reaches the limit
// on each instance, two viewers a time, while another address behind the same front is let
// in. Were the front's own address counted, the other would be refused too.
TEST(ClusterOfThree, ThePerAddressLimitCountsTheViewersOwnAddresses) {
    Cluster cluster({"--per-address", "2"});
    ASSERT_EQ(cluster.failure(), "");

    std::vector<int> sockets;
    for (int viewer = 0; viewer < 7; ++viewer) {
        sockets.push_back(connectTo(cluster.front().telnet, "127.0.0.2"));
        std::this_thread::sleep_for(100ms);
    }
    sockets.push_back(connectTo(cluster.front().telnet, "127.0.0.3"));
    const std::vector<Received> received = receiveOn(sockets, 3s);
    int shown = 0;
    int refused = 0;
    for (std::size_t viewer = 0; viewer < 7; ++viewer) {
        shown += showing(received[viewer]) ? 1 : 0;
        refused +=
            received[viewer].closed && received[viewer].bytes.find(TOO_MANY) != std::string::npos
                ? 1
                : 0;
    }
    EXPECT_EQ(shown, 6) << "two on each of the three";
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(showing(received.back())) << "another address: " << received.back().bytes;
    for (const int socket : sockets) {
        close(socket);
    }
}
