// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/server_cost.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t NS_PER_MS = 1'000'000;

// What the made-up server costs: a core's share for each viewer watching, by transport, and
// CPU seconds for each SSH login, spent evenly from its connect to its first screen.
struct Model {
    double telnetCores = 0.0002;
    double sshCores = 0.0005;
    double loginSeconds = 0.002;
};

ViewerRecord viewerOf(ViewerTransport transport, std::int64_t connectMs, std::int64_t firstMs) {
    ViewerRecord viewer;
    viewer.transport = transport;
    viewer.connectNs = connectMs * NS_PER_MS;
    viewer.firstScreenNs = firstMs * NS_PER_MS;
    viewer.connectedForNs = 20'000 * NS_PER_MS;
    return viewer;
}

// 100 telnet viewers connecting within the first second, then 50 over SSH from the third
// to the fourth; each watches 20 s from its connect.
std::vector<ViewerRecord> viewersOfARun(int ssh) {
    std::vector<ViewerRecord> viewers;
    for (int index = 0; index < 100; ++index) {
        viewers.push_back(viewerOf(ViewerTransport::Telnet, index * 10, 50));
    }
    for (int index = 0; index < ssh; ++index) {
        viewers.push_back(viewerOf(ViewerTransport::Ssh, 3'000 + index * 20, 100));
    }
    return viewers;
}

// The CPU the model spends for those viewers, sampled every 50 ms as the generator does.
std::vector<CpuSample> cpuOf(const std::vector<ViewerRecord>& viewers, const Model& model) {
    std::vector<CpuSample> samples;
    double cpuSeconds = 0;
    for (std::int64_t atMs = 0; atMs <= 26'000; ++atMs) {
        if (atMs % 50 == 0) {
            samples.push_back({atMs * NS_PER_MS, cpuSeconds});
        }
        const std::int64_t atNs = atMs * NS_PER_MS;
        for (const ViewerRecord& viewer : viewers) {
            const std::int64_t watchNs = viewer.connectNs + *viewer.firstScreenNs;
            const bool ssh = viewer.transport == ViewerTransport::Ssh;
            if (atNs >= watchNs && atNs < viewer.connectNs + viewer.connectedForNs) {
                cpuSeconds += (ssh ? model.sshCores : model.telnetCores) / 1000;
            } else if (ssh && atNs >= viewer.connectNs && atNs < watchNs) {
                cpuSeconds += model.loginSeconds / 100;
            }
        }
    }
    return samples;
}

} // namespace

// Each figure comes back from the windows in which the mix is known, though the telnet
// viewers watch all through the SSH viewers' logins.
TEST(ViewerCosts, EachTransportsCostIsReadFromItsOwnWindow) {
    const Model model;
    const std::vector<ViewerRecord> viewers = viewersOfARun(50);
    const ViewerCosts costs = viewerCosts(cpuOf(viewers, model), viewers);
    ASSERT_TRUE(costs.telnetCores && costs.sshCores && costs.sshLoginMs);
    EXPECT_NEAR(*costs.telnetCores, model.telnetCores, model.telnetCores * 0.01);
    EXPECT_NEAR(*costs.sshCores, model.sshCores, model.sshCores * 0.01);
    EXPECT_NEAR(*costs.sshLoginMs, model.loginSeconds * 1000, model.loginSeconds * 1000 * 0.02);
}

TEST(ViewerCosts, ARunOfTelnetViewersAloneHasTheirFigureOnly) {
    const Model model;
    const std::vector<ViewerRecord> viewers = viewersOfARun(0);
    const ViewerCosts costs = viewerCosts(cpuOf(viewers, model), viewers);
    ASSERT_TRUE(costs.telnetCores);
    EXPECT_NEAR(*costs.telnetCores, model.telnetCores, model.telnetCores * 0.01);
    EXPECT_FALSE(costs.sshCores);
    EXPECT_FALSE(costs.sshLoginMs);
}

// A server that was not sampled over a window gives no figure rather than a wrong one.
TEST(ViewerCosts, NoFigureWithoutSamplesAcrossItsWindow) {
    const std::vector<ViewerRecord> viewers = viewersOfARun(50);
    std::vector<CpuSample> cpu = cpuOf(viewers, Model{});
    cpu.resize(cpu.size() / 2); // up to 13 s: before the SSH viewers watch alone
    const ViewerCosts costs = viewerCosts(cpu, viewers);
    EXPECT_FALSE(costs.telnetCores);
    EXPECT_FALSE(costs.sshCores);
    EXPECT_FALSE(costs.sshLoginMs);
}
