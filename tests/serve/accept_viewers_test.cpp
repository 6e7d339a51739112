// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/monotonic_clock.h"
#include "serve/accept_viewers.h"
#include "serve/listener.h"
#include "serve/stop_signals.h"

#include <arpa/inet.h>
#include <array>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Tests how the server admits viewers, reports a port it cannot have, and stops on a signal, with
// real sockets on loopback addresses. In the admission test server and viewers are tasks of one
// EventLoop in one thread, so each side gets its turn when the other waits. The viewers go through
// a table of steps in order, and their replies are compared with the table after the loop has
// stopped. Objects the tasks capture by reference are declared before the loop runs and outlive
// it.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A transport that greets an admitted viewer and keeps it until it hangs up, and sends a
// refused one the line why.
Transport greetingTransport() {
    return {"test",
            [](LoopSocket& socket, ServeContext&) {
                socket.writeSome(bytesOf("welcome\n"));
                std::array<std::uint8_t, 16> buffer{};
                // Input is read and dropped. The wait has no deadline, so this handler stays with
                // its viewer until the read ends or the wait reports a hang-up.
                while (!socket.readSome(buffer).ended &&
                       !socket.wait(Interest::Read, std::nullopt).hungUp) {
                }
            },
            [](LoopSocket& socket, std::string_view line) {
                socket.writeSome(bytesOf(std::string(line) + "\n"));
            }};
}

// Takes the place of a log where the test looks at replies and refusals alone.
struct NoLog : ViewerLog {
    void connected(const ViewerRecord&) override {}
    void ended(const ViewerRecord&, const ViewerShowResult&) override {}
};

// A viewer from the loopback address given, which connects to port and reads a line.
struct Viewer {
    // The viewer owns its connection, so dropping the Viewer is how a step makes it hang up.
    std::unique_ptr<LoopSocket> socket;
    std::string line;
};

Viewer connectFrom(EventLoop& loop, const char* from, std::uint16_t port) {
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, from, &address.sin_addr);
    // Binding before connecting sets the address the server sees, which is what the limit per
    // address counts. The port is still 0 here, so the kernel picks a free one.
    EXPECT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    address.sin_port = htons(port);
    // This blocking connect does not need the server's task to run: the kernel completes the
    // connection for a listening socket before it is accepted.
    EXPECT_EQ(connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    Viewer viewer{std::make_unique<LoopSocket>(loop, descriptor, from), {}};
    std::array<std::uint8_t, 256> buffer{};
    while (!viewer.line.ends_with('\n')) {
        const TransferResult read = viewer.socket->readSome(buffer);
        viewer.line.append(reinterpret_cast<const char*>(buffer.data()), read.bytes);
        // A connection that ends early returns the part of the line it sent, which then fails the
        // comparison of replies.
        if (read.ended) {
            break;
        }
        if (read.bytes == 0) {
            // The wait hands control to the loop, where the server's task can accept and answer.
            // Looping on readSome alone would keep it from running.
            viewer.socket->wait(Interest::Read, monotonicNs() + 20 * NS_PER_S);
        }
    }
    return viewer;
}

// Three viewers may watch at once, two from one address. Each step connects a viewer
// from an address (or lets the first one still watching from it go) and says what it read.
struct Step {
    const char* from;
    bool leaves; // the earliest viewer from there hangs up instead
    std::string_view reply;
};

constexpr std::string_view WELCOME = "welcome\n";
constexpr std::string_view BUSY =
    "iron-vanguards-serve: busy, 3 viewers are watching; try again later\n";
constexpr std::string_view TOO_MANY =
    "iron-vanguards-serve: too many viewers from your address; try again later\n";

const std::array STEPS{
    Step{"127.0.0.2", false, WELCOME},  Step{"127.0.0.2", false, WELCOME},
    Step{"127.0.0.2", false, TOO_MANY}, Step{"127.0.0.3", false, WELCOME},
    Step{"127.0.0.4", false, BUSY},     Step{"127.0.0.2", true, {}},
    Step{"127.0.0.4", false, WELCOME},  Step{"127.0.0.3", false, BUSY},
};

TEST(AcceptViewers, AdmitsUpToTheLimitsAndTellsTheOthersWhy) {
    EventLoop loop;
    // Port 0 lets the kernel choose a free port, so the number has to be read back from the
    // listener before viewers can connect.
    const int listener = listenOn({"127.0.0.1", 0}, "test");
    const std::uint16_t port = listeningEndpoint(listener).port;
    const ServeSettings settings;
    NoLog log;
    ServeContext context{loop, settings, log};
    // Three places in all, two for one address, as the steps and the text of BUSY expect.
    Admission admission(3, 2);
    const Transport transport = greetingTransport();
    std::vector<std::string> refusals;
    const auto sayRefusal = [&refusals](const std::string& line) { refusals.push_back(line); };
    loop.spawn([&] {
        acceptViewers(listener, ConnectionPreamble::None, transport, admission, context,
                      sayRefusal);
    });
    std::vector<std::string> replies;
    loop.spawn([&] {
        std::vector<std::pair<std::string, Viewer>> watching;
        for (const Step& step : STEPS) {
            if (step.leaves) {
                const auto found =
                    std::find_if(watching.begin(), watching.end(),
                                 [&](const auto& viewer) { return viewer.first == step.from; });
                // The erase needs a match, since erasing end() is undefined. A leaving step must
                // therefore follow one that admitted a viewer from the same address.
                watching.erase(found);
                loop.sleepUntil(monotonicNs() + 20 * NS_PER_MS); // for the server to see it go
                continue;
            }
            Viewer viewer = connectFrom(loop, step.from, port);
            replies.push_back(viewer.line);
            // A refused viewer is not kept, so its socket goes at the end of this pass and it
            // cannot be picked by a later leaving step.
            if (viewer.line == WELCOME) {
                watching.emplace_back(step.from, std::move(viewer));
            }
        }
        // acceptViewers goes on waiting for connections, so run() returns only after this stop.
        loop.requestStop();
    });
    loop.run();
    close(listener);
    std::vector<std::string> expected;
    for (const Step& step : STEPS) {
        if (!step.leaves) {
            expected.emplace_back(step.reply);
        }
    }
    EXPECT_EQ(replies, expected);
    ASSERT_EQ(refusals.size(), 3U);
    // The reported line carries the text sent to the viewer without its newline, which the substr
    // cuts off.
    EXPECT_EQ(refusals[0],
              "test 127.0.0.2: refused, " + std::string(TOO_MANY.substr(0, TOO_MANY.size() - 1)));
}

TEST(Listener, APortInUseIsNamedWithWhy) {
    const int first = listenOn({"127.0.0.1", 0}, "telnet");
    // The port actually in use, not the 0 asked for: a second listener on port 0 would get another
    // free port and succeed.
    const Endpoint taken = listeningEndpoint(first);
    try {
        listenOn(taken, "telnet");
        // ADD_FAILURE lets the test go on to close the first listener, where FAIL would return at
        // once.
        ADD_FAILURE() << "listened twice on one port";
    } catch (const ListenError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot listen for telnet on " + endpointText(taken) +
                                                 ": address already in use");
    }
    close(first);
}

TEST(StopSignals, SigtermStopsTheLoop) {
    // Made before the signal is sent, because SIGTERM's default action would end the test process.
    const StopSignals signals;
    EventLoop loop;
    loop.spawn([&] {
        EXPECT_TRUE(signals.awaitSignal(loop));
        loop.requestStop();
    });
    loop.spawn([&] {
        // The pause gives the other task time to start waiting, and the check after it shows that
        // the loop was not stopping before the signal.
        loop.sleepUntil(monotonicNs() + 5 * NS_PER_MS);
        EXPECT_FALSE(loop.stopping());
        kill(getpid(), SIGTERM);
        loop.sleepUntil(monotonicNs() + 20 * NS_PER_S); // until the stop wakes it
    });
    loop.run();
    EXPECT_TRUE(loop.stopping());
}

} // namespace
