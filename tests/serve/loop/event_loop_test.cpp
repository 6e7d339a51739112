// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/monotonic_clock.h"
#include "serve/loop/event_loop.h"
#include "serve/loop/loop_socket.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t WATCHDOG_NS = 20 * NS_PER_S;

// A fiber that ends a loop whose test went wrong, so that a fault fails the test instead
// of hanging it; on a working loop the stop wakes it long before.
void spawnWatchdog(EventLoop& loop) {
    loop.spawn([&loop] {
        loop.sleepUntil(monotonicNs() + WATCHDOG_NS);
        if (!loop.stopping()) {
            ADD_FAILURE() << "the loop's fibers did not finish";
            loop.requestStop();
        }
    });
}

std::array<int, 2> socketPair() {
    std::array<int, 2> ends{};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()), 0);
    return ends;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Reads from socket until it has count bytes or the peer ends, waiting between reads.
std::string readAll(LoopSocket& socket, std::size_t count) {
    std::string got;
    std::array<std::uint8_t, 64> buffer{};
    while (got.size() < count) {
        const TransferResult read = socket.readSome(buffer);
        got.append(reinterpret_cast<const char*>(buffer.data()), read.bytes);
        if (read.ended) {
            break;
        }
        if (read.bytes == 0) {
            socket.wait(Interest::Read, std::nullopt);
        }
    }
    return got;
}

TEST(EventLoop, AFiberWaitingOnASocketGetsWhatAnotherFiberWrote) {
    EventLoop loop;
    const auto ends = socketPair();
    LoopSocket reader(loop, ends[0], "reader");
    LoopSocket writer(loop, ends[1], "writer");
    std::vector<std::string> events;
    loop.spawn([&] {
        events.emplace_back("reading");
        events.push_back("read " + readAll(reader, 5));
        loop.requestStop();
    });
    loop.spawn([&] {
        events.emplace_back("writing");
        EXPECT_EQ(writer.writeSome(bytesOf("hello")).bytes, 5U);
    });
    spawnWatchdog(loop);
    loop.run();
    EXPECT_EQ(events, (std::vector<std::string>{"reading", "writing", "read hello"}));
}

// A show behind its schedule waits with deadlines already past: the loop still turns at
// each, so it reads what its viewer sent, and the others go on.
TEST(EventLoop, AWaitPastItsDeadlineLetsTheOthersRunAndSeesWhatCame) {
    EventLoop loop;
    const auto ends = socketPair();
    LoopSocket socket(loop, ends[0], "socket");
    LoopSocket peer(loop, ends[1], "peer");
    bool got = false;
    loop.spawn([&] {
        std::array<std::uint8_t, 8> buffer{};
        socket.readSome(buffer);
        constexpr int TRIES = 1000;
        for (int tries = 0; tries < TRIES && !got; ++tries) {
            socket.wait(Interest::Read, monotonicNs());
            got = socket.readSome(buffer).bytes > 0;
        }
        loop.requestStop();
    });
    loop.spawn([&] {
        const std::array<std::uint8_t, 1> key{'x'};
        peer.writeSome(key);
    });
    spawnWatchdog(loop);
    loop.run();
    EXPECT_TRUE(got);
}

TEST(EventLoop, SleepUntilWakesAtItsDeadlineInDeadlineOrder) {
    EventLoop loop;
    const std::int64_t startNs = monotonicNs();
    std::vector<int> wokenOrder;
    std::vector<std::int64_t> lateNs;
    for (const int delayMs : {30, 10, 20}) {
        loop.spawn([&, delayMs] {
            const std::int64_t untilNs = startNs + delayMs * NS_PER_MS;
            loop.sleepUntil(untilNs);
            lateNs.push_back(monotonicNs() - untilNs);
            wokenOrder.push_back(delayMs);
            if (wokenOrder.size() == 3) {
                loop.requestStop();
            }
        });
    }
    spawnWatchdog(loop);
    loop.run();
    EXPECT_EQ(wokenOrder, (std::vector<int>{10, 20, 30}));
    for (const std::int64_t late : lateNs) {
        EXPECT_GE(late, 0); // never early; how late is the machine's business
    }
}

TEST(EventLoop, AWaitOnASocketEndsAtItsDeadlineWhenNothingComes) {
    EventLoop loop;
    const auto ends = socketPair();
    LoopSocket quiet(loop, ends[0], "quiet");
    LoopSocket silentPeer(loop, ends[1], "peer");
    Readiness found{true, true, true};
    std::int64_t lateNs = -1;
    loop.spawn([&] {
        std::array<std::uint8_t, 8> buffer{};
        EXPECT_EQ(quiet.readSome(buffer).bytes, 0U); // finds it empty: no longer readable
        const std::int64_t untilNs = monotonicNs() + 20 * NS_PER_MS;
        found = quiet.wait(Interest::Read, untilNs);
        lateNs = monotonicNs() - untilNs;
        loop.requestStop();
    });
    spawnWatchdog(loop);
    loop.run();
    EXPECT_FALSE(found.readable);
    EXPECT_FALSE(found.hungUp);
    EXPECT_GE(lateNs, 0);
}

// Every kind of wait, none with a deadline: the stop alone ends them.
// A show that is ending as the server stops still waits for its curtain wipe's frames:
// the stop wakes each waiter once, and waits after it keep their deadlines.
TEST(EventLoop, StopWakesEveryWaiterOnceAndLaterWaitsKeepTheirDeadlines) {
    EventLoop loop;
    const auto ends = socketPair();
    LoopSocket socket(loop, ends[0], "socket");
    LoopSocket peer(loop, ends[1], "peer");
    std::array<int, 2> pipeEnds{};
    ASSERT_EQ(pipe(pipeEnds.data()), 0);
    int woken = 0;
    constexpr std::int64_t LATER_WAIT_NS = 20 * NS_PER_MS;
    const auto waitsItsDeadline = [&](const auto& wait) {
        const std::int64_t startNs = monotonicNs();
        wait(startNs + LATER_WAIT_NS);
        EXPECT_GE(monotonicNs() - startNs, LATER_WAIT_NS);
    };
    loop.spawn([&] {
        std::array<std::uint8_t, 8> buffer{};
        socket.readSome(buffer);
        socket.wait(Interest::Read, std::nullopt);
        ++woken;
        waitsItsDeadline([&](std::int64_t untilNs) { socket.wait(Interest::Read, untilNs); });
    });
    loop.spawn([&] {
        loop.waitDescriptor(pipeEnds[0], Interest::Read, std::nullopt);
        ++woken;
        waitsItsDeadline([&](std::int64_t untilNs) {
            loop.waitDescriptor(pipeEnds[0], Interest::Read, untilNs);
        });
    });
    loop.spawn([&] {
        loop.sleepUntil(monotonicNs() + 3600 * NS_PER_S);
        ++woken;
        waitsItsDeadline([&](std::int64_t untilNs) { loop.sleepUntil(untilNs); });
    });
    loop.spawn([&] {
        loop.sleepUntil(monotonicNs() + 5 * NS_PER_MS);
        EXPECT_FALSE(loop.stopping());
        loop.requestStop();
        EXPECT_TRUE(loop.stopping());
    });
    spawnWatchdog(loop);
    loop.run();
    EXPECT_EQ(woken, 3);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST(EventLoop, StopFromAnotherThreadEndsALoopWithNothingToRun) {
    EventLoop loop;
    std::thread stopper([&loop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        loop.requestStop();
    });
    loop.run();
    stopper.join();
    EXPECT_TRUE(loop.stopping());
}

// waitDescriptor is level-triggered: data left unread makes the next wait return again.
TEST(EventLoop, WaitDescriptorReportsWhatIsReadyNowEachTime) {
    EventLoop loop;
    std::array<int, 2> pipeEnds{};
    ASSERT_EQ(pipe(pipeEnds.data()), 0);
    std::vector<bool> readable;
    loop.spawn([&] {
        const auto wait = [&] {
            return loop.waitDescriptor(pipeEnds[0], Interest::Read, monotonicNs() + 20 * NS_PER_MS)
                .readable;
        };
        readable.push_back(wait());
        EXPECT_EQ(write(pipeEnds[1], "ab", 2), 2);
        readable.push_back(wait());
        readable.push_back(wait());
        std::array<char, 2> buffer{};
        EXPECT_EQ(read(pipeEnds[0], buffer.data(), buffer.size()), 2);
        readable.push_back(wait());
        loop.requestStop();
    });
    spawnWatchdog(loop);
    loop.run();
    EXPECT_EQ(readable, (std::vector<bool>{false, true, true, false}));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

// A ring of fibers, each holding one end of a socket pair to the next, passes a count
// round several times: each waits, suspended, for its turn.
TEST(EventLoop, ManyFibersPassATokenRoundARing) {
    constexpr int FIBERS = 200;
    constexpr int ROUNDS = 3;
    EventLoop loop;
    std::vector<std::unique_ptr<LoopSocket>> into;
    std::vector<std::unique_ptr<LoopSocket>> outOf;
    for (int index = 0; index < FIBERS; ++index) {
        const auto ends = socketPair();
        outOf.push_back(std::make_unique<LoopSocket>(loop, ends[0], "out"));
        into.push_back(std::make_unique<LoopSocket>(loop, ends[1], "in"));
    }
    int lastSeen = -1;
    for (int index = 0; index < FIBERS; ++index) {
        loop.spawn([&, index] {
            LoopSocket& next = *outOf[static_cast<std::size_t>(index)];
            LoopSocket& mine = *into[static_cast<std::size_t>((index + FIBERS - 1) % FIBERS)];
            if (index == 0) {
                const std::string start = "0000";
                next.writeSome(bytesOf(start));
            }
            for (int round = 0; round < ROUNDS; ++round) {
                const int count = std::stoi(readAll(mine, 4)) + 1;
                lastSeen = count;
                const std::string token = std::to_string(10000 + count).substr(1);
                next.writeSome(bytesOf(token));
            }
            if (index == 0) {
                loop.requestStop();
            }
        });
    }
    spawnWatchdog(loop);
    loop.run();
    EXPECT_EQ(lastSeen, FIBERS * ROUNDS);
}

} // namespace
