// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/frame_writer.h"
#include "serve/frame_marks.h"
#include "serve/load_figures.h"
#include "serve/load_run.h"
#include "serve/screen_check.h"
#include "serve/server_process.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

// Drives the load generator against a small telnet server run inside the test process, and checks
// the frame mark scanner and the load figures on made-up input. One thread of the peer accepts,
// and a thread for each connection negotiates and then plays the screens or turns the client away.
// The viewer records that the run returns are compared with the headless screens, or read for
// their outcomes and counts. What the clients answered is gathered in one list under a mutex, from
// which a test may take a copy while connections are still open.
enum class PeerPlay { Show, ShowWithOneWrongFrame, Busy };

// What the peer learnt from a client.
struct Negotiated {
    // Stays value-initialised, as the type stays empty, if the client never answers; the peer
    // records it all the same.
    TerminalSize size{};
    std::string type;
};

// A tiny telnet server for the generator to drive: it asks for the client's size and
// type through libtelnet, then plays the headless screens of picture 2 in real time
// through the frame writer, as a show server does, or says it is busy and closes.
class TelnetPeer {
public:
    TelnetPeer(PeerPlay play, std::int64_t playMs) : play_(play), playMs_(playMs) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The address names no port, so the kernel picks a free one, and test runs side by side do
        // not collide. Only getsockname below can tell which port it was.
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 16) != 0) {
            throw std::runtime_error("the telnet peer cannot listen on the loopback");
        }
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        at_ = resolveServer("127.0.0.1:" + std::to_string(ntohs(address.sin_port))).front();
        // Started in the body and last, because the thread uses members declared after accepter_,
        // such as viewers_ and mutex_, which an initialiser would find not yet built.
        accepter_ = std::thread([this] { acceptAll(); });
    }
    ~TelnetPeer() {
        // Shutting the socket down makes the blocked accept4 fail, which ends the accepting loop.
        // The descriptor is closed only after the join, so its number cannot be reused while that
        // thread may still call accept4 on it.
        shutdown(listener_, SHUT_RDWR);
        accepter_.join();
        close(listener_);
        // Reads viewers_ without a lock, which holds only because the one thread that adds to it
        // has been joined. Each join waits until that connection's client has closed or the peer
        // has finished with it.
        for (std::thread& viewer : viewers_) {
            viewer.join();
        }
    }
    TelnetPeer(const TelnetPeer&) = delete;
    TelnetPeer& operator=(const TelnetPeer&) = delete;

    const ServerAddress& address() const { return at_; }
    // Returns a copy, made under the lock, since connection threads may still be adding. The
    // entries stand in the order the negotiations ended, not the order of arrival.
    std::vector<Negotiated> negotiated() {
        const std::lock_guard lock(mutex_);
        return negotiated_;
    }

private:
    struct Connection {
        int socket;
        Negotiated learnt;
        bool answered = false;
    };

    void acceptAll() {
        for (;;) {
            const int viewer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (viewer < 0) {
                return;
            }
            viewers_.emplace_back([this, viewer] { serve(viewer); });
        }
    }

    // libtelnet does no socket work itself: it hands each event to this function, with the
    // Connection given to telnet_init as self. Bytes to go out come as TELNET_EV_SEND, so
    // telnet_negotiate and telnet_send both reach the client through here.
    static void onEvent(telnet_t* telnet, telnet_event_t* event, void* self) {
        auto& connection = *static_cast<Connection*>(self);
        if (event->type == TELNET_EV_SEND) {
            // MSG_NOSIGNAL turns a write to a client that has gone into an error, where a SIGPIPE
            // would end the whole test process.
            send(connection.socket, event->data.buffer, event->data.size, MSG_NOSIGNAL);
        } else if (event->type == TELNET_EV_WILL && event->neg.telopt == TELNET_TELOPT_TTYPE) {
            // Agreeing to the option does not yet name the type; the client sends the name only
            // when asked by this second request.
            telnet_ttype_send(telnet);
        } else if (event->type == TELNET_EV_SUBNEGOTIATION &&
                   event->sub.telopt == TELNET_TELOPT_NAWS && event->sub.size == 4) {
            // Width and height come as two bytes each, high byte first: 0, 80, 0, 25 gives 80 by
            // 25. Read as plain char, a byte above 127 could turn negative and spoil the sum.
            const auto* bytes = reinterpret_cast<const unsigned char*>(event->sub.buffer);
            connection.learnt.size = {bytes[0] << 8 | bytes[1], bytes[2] << 8 | bytes[3]};
        } else if (event->type == TELNET_EV_TTYPE && event->ttype.cmd == TELNET_TTYPE_IS) {
            connection.learnt.type = event->ttype.name;
            connection.answered = true;
        }
    }

    // Reads the client's answers until it has named its type, or for a second.
    static void negotiate(telnet_t* telnet, Connection& connection) {
        telnet_negotiate(telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
        telnet_negotiate(telnet, TELNET_WILL, TELNET_TELOPT_SGA);
        // The size is asked for before the type, and the type needs one more round trip, so a
        // client that answers in order has given its size by the time the type ends the loop.
        telnet_negotiate(telnet, TELNET_DO, TELNET_TELOPT_NAWS);
        telnet_negotiate(telnet, TELNET_DO, TELNET_TELOPT_TTYPE);
        std::array<char, 512> buffer{};
        pollfd readable{connection.socket, POLLIN, 0};
        // The limit of 1000 ms is for each wait, so it starts anew whenever something arrives. A
        // silent client ends the loop with whatever was learnt so far.
        while (!connection.answered && poll(&readable, 1, 1000) == 1) {
            const ssize_t got = recv(connection.socket, buffer.data(), buffer.size(), 0);
            if (got <= 0) {
                return;
            }
            telnet_recv(telnet, buffer.data(), static_cast<std::size_t>(got));
        }
    }

    void play(telnet_t* telnet, const Connection& connection) const {
        // The tests replay the bytes as ColorMode::Palette256, so the type the client names has to
        // lead to that same mode here.
        FrameWriter writer(colorModeFor(nullptr, connection.learnt.type.c_str()));
        const auto start = std::chrono::steady_clock::now();
        bool spoilt = false;
        for (ShownScreen screen : expectedScreens(2, playMs_)) {
            // Waits for a moment counted from the one start, not for a gap after the last screen,
            // so time spent writing does not add up and push later screens back.
            std::this_thread::sleep_until(start + std::chrono::milliseconds(screen.atMs));
            // Waits until a second has passed so that right frames come first, which lets the test
            // expect a first wrong frame above 0. The flag keeps it to one frame, and flipping a
            // bit is sure to change the value.
            if (play_ == PeerPlay::ShowWithOneWrongFrame && screen.atMs > 1000 && !spoilt) {
                screen.cells[cellOffset(40, 12)] ^= 1;
                spoilt = true;
            }
            const std::string bytes = writer.update(screen, connection.learnt.size);
            telnet_send(telnet, bytes.data(), bytes.size());
        }
    }

    void serve(int viewer) {
        // Each row says what this side agrees to do and what it lets the client do, and the -1 row
        // ends the table. The rows only settle answers: negotiate sends the requests for the first
        // four, and BINARY is taken up only if the client raises it. libtelnet keeps a pointer to
        // the table, so it must live until telnet_free.
        constexpr std::array<telnet_telopt_t, 6> options = {{
            {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
            {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DONT},
            {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
            {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
            {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
            {-1, 0, 0},
        }};
        Connection connection{viewer, {}};
        telnet_t* telnet = telnet_init(options.data(), onEvent, 0, &connection);
        negotiate(telnet, connection);
        {
            // Recorded before the play branches, so clients that are turned away are listed too.
            // The block frees the lock before the show, which would otherwise hold up the other
            // connections for seconds.
            const std::lock_guard lock(mutex_);
            negotiated_.push_back(connection.learnt);
        }
        if (play_ == PeerPlay::Busy) {
            telnet_send(telnet, "busy\r\n", 6);
        } else {
            play(telnet, connection);
            // Held open until the client closes it.
            std::array<char, 512> buffer{};
            // The tests' shows end before their watch time, for example 2,500 ms against 3,000, so
            // closing here would cut the client off early. Input is thrown away until recv reports
            // the close or an error.
            while (recv(viewer, buffer.data(), buffer.size(), 0) > 0) {
            }
        }
        telnet_free(telnet);
        close(viewer);
    }

    PeerPlay play_;
    std::int64_t playMs_;
    int listener_ = -1;
    ServerAddress at_;
    std::thread accepter_;
    std::vector<std::thread> viewers_; // only the accepting thread adds to it
    std::mutex mutex_;
    std::vector<Negotiated> negotiated_;
};

// Samples every viewer, so that each one's bytes can be replayed; a test that needs otherwise
// changes the plan it gets back.
LoadPlan smallPlan(int viewers, std::int64_t watchMs) {
    LoadPlan plan;
    plan.viewers = viewers;
    plan.arrivalMs = 200;
    plan.watchMs = watchMs;
    plan.sampled = viewers;
    return plan;
}

// Ignores SIGPIPE for the whole process, since the generator may write to a connection the peer
// has closed. The peer speaks only telnet; its address also fills the SSH place that runLoad asks
// for.
std::vector<ViewerRecord> runAgainst(const TelnetPeer& peer, const LoadPlan& plan) {
    std::signal(SIGPIPE, SIG_IGN);
    return runLoad(plan, peer.address(), peer.address());
}

} // namespace

TEST(FrameMarkScanner, FindsEachEndMarkWhereverTheStreamIsCut) {
    const std::string stream = "ab" + std::string(SYNC_END) + "\x1b[?2026h\x1b" +
                               std::string(SYNC_END) + std::string(SYNC_END) + "cd";
    // A mark is 8 bytes and its offset is that of the byte after it: 2 + 8 = 10, then 8 for the
    // begin mark, 1 for the lone escape and 8 more make 27, and the next ends at 35. The lone
    // escape checks that a false start does not hide the mark behind it.
    const std::vector<std::size_t> expected = {10, 27, 35};
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        FrameMarkScanner scanner;
        std::vector<std::size_t> found;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            scanner.scan(std::string_view(stream).substr(at, piece),
                         [&](std::size_t offset) { found.push_back(at + offset); });
        }
        EXPECT_EQ(found, expected) << "in pieces of " << piece;
    }
}

TEST(LoadFigures, ScrollerFramesAreLateByHowFarTheyStandPastTheirPace) {
    std::vector<ViewerRecord> viewers(2);
    for (std::uint32_t frame = 0; frame < 20; ++frame) {
        // The first viewer's frames after its first all come 20 ms late.
        const std::uint32_t late = frame == 0 ? 0 : 20'000;
        // Arrivals are in microseconds, 80 ms apart. Of the 40 frames 19 are late by 20 ms, so the
        // median lateness is 0 and the 99th percentile 20.
        viewers[0].frames.push_back({10'000'000 + frame * 80'000 + late, 30});
        viewers[1].frames.push_back({10'000'000 + frame * 80'000, 50});
    }
    for (ViewerRecord& viewer : viewers) {
        viewer.firstScreenNs = 5'000'000;
        viewer.connectedForNs = 12'000'000'000;
    }
    // Before the scroller: not counted.
    viewers[0].frames.insert(viewers[0].frames.begin(), FrameArrival{9'000'000, 4000});
    const LoadFigures figures = figuresOf(viewers, 9'500);
    EXPECT_DOUBLE_EQ(figures.latenessP50Ms, 0);
    EXPECT_DOUBLE_EQ(figures.latenessP99Ms, 20);
    EXPECT_NEAR(figures.worstPacePercent, 20.0 / (19 * 80) * 100, 1e-9);
    // Twenty frames have 30 bytes and twenty have 50, so the lower of the two middle values is
    // expected, not their mean of 40.
    EXPECT_DOUBLE_EQ(figures.medianScrollerFrameBytes, 30);
    EXPECT_DOUBLE_EQ(figures.firstScreenP99Ms, 5);
    EXPECT_EQ(figures.watched, 2);
    EXPECT_EQ(figures.notServed, 0);
}

// Every viewer answers the negotiation as a client does and is shown its screens; each
// sampled viewer's bytes replay into exactly the headless screens.
TEST(ServeLoad, ViewersOfATelnetPeerAreShownExactlyTheHeadlessScreens) {
    TelnetPeer peer(PeerPlay::Show, 2'500);
    const LoadPlan plan = smallPlan(3, 3'000);
    const std::vector<ViewerRecord> viewers = runAgainst(peer, plan);
    const ExpectedShows expected = expectedShows(4'000);
    for (const ViewerRecord& viewer : viewers) {
        EXPECT_EQ(viewer.outcome, ViewerOutcome::Watched);
        const SampleCheck check = checkShown(viewer, expected, ColorMode::Palette256, plan.size);
        EXPECT_TRUE(check.exact) << "wrong from frame " << check.firstWrongFrame;
        // Without this a sample of no frames could pass as exact.
        EXPECT_GT(check.frames, 10U);
    }
    for (const Negotiated& learnt : peer.negotiated()) {
        EXPECT_EQ(learnt.size, (TerminalSize{80, 25}));
        EXPECT_EQ(learnt.type, "xterm-256color");
    }
    // The loop above would pass on an empty list, so the count shows that all three clients were
    // heard.
    EXPECT_EQ(peer.negotiated().size(), 3U);
}

TEST(ServeLoad, OneWrongFrameMakesTheSampleInexact) {
    TelnetPeer peer(PeerPlay::ShowWithOneWrongFrame, 2'000);
    const LoadPlan plan = smallPlan(1, 2'500);
    const std::vector<ViewerRecord> viewers = runAgainst(peer, plan);
    const SampleCheck check =
        checkShown(viewers.at(0), expectedShows(3'000), ColorMode::Palette256, plan.size);
    EXPECT_FALSE(check.exact);
    EXPECT_GT(check.firstWrongFrame, 0U);
    // Holds the wrong frame to a place inside the sample, so a value past the end cannot pass for
    // a find.
    EXPECT_LT(check.firstWrongFrame, check.frames);
}

TEST(ServeLoad, ABusyServersViewersAreCountedNotServed) {
    TelnetPeer peer(PeerPlay::Busy, 0);
    const std::vector<ViewerRecord> viewers = runAgainst(peer, smallPlan(2, 1'000));
    const LoadFigures figures = figuresOf(viewers, 9'500);
    EXPECT_EQ(figures.busy, 2);
    // Busy viewers are counted here as well as in busy, so the two figures overlap and must not be
    // added.
    EXPECT_EQ(figures.notServed, 2);
    EXPECT_EQ(figures.watched, 0);
}

// A slow viewer reads no more than its rate; a stalled one reads nothing; and the viewer
// that reads everything beside them is still shown its screens.
TEST(ServeLoad, SlowAndStalledViewersReadAsTheyAreTold) {
    TelnetPeer peer(PeerPlay::Show, 2'000);
    LoadPlan plan = smallPlan(3, 2'500);
    plan.sampled = 0;
    plan.slow = 1;
    plan.stalled = 1;
    const std::vector<ViewerRecord> viewers = runAgainst(peer, plan);
    for (const ViewerRecord& viewer : viewers) {
        // Holds for the stalled viewer too, so the outcome tells how the connection went, not how
        // much was read.
        EXPECT_EQ(viewer.outcome, ViewerOutcome::Watched);
        switch (viewer.kind) {
        case ViewerKind::Slow:
            // 300 bytes a second over 2.5 s, and the share of the first tick.
            EXPECT_GT(viewer.bytesRead, 0U);
            // 750 bytes for the time and 60 for the tick: 810 at most.
            EXPECT_LE(viewer.bytesRead, 2.5 * 300 + 60);
            break;
        case ViewerKind::Stalled:
            EXPECT_EQ(viewer.bytesRead, 0U);
            break;
        default:
            EXPECT_GT(viewer.frames.size(), 10U);
        }
    }
}
