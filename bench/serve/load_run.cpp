// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/load_run.h"

#include "serve/frame_marks.h"
#include "serve/ssh_client.h"
#include "serve/steady_ns.h"
#include "serve/telnet_client.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <sys/epoll.h>
#include <thread>
#include <unistd.h>

namespace {

// Drives many client connections against a server from a few threads and records what each one
// received and when. The plan is turned into a kind, a transport and a due time for each viewer;
// each thread then takes every n-th viewer and loops over opening, closing, slow reading and epoll
// events. Received bytes go through the viewer's telnet or SSH client and come back as show bytes,
// which are cut into timed frames. The threads share the plan, the addresses and the viewer
// vector, but each touches only its own viewers, so nothing is locked. The records are collected
// after all threads have been joined.
constexpr std::int64_t NS_PER_MS = 1'000'000;
// The slow viewers read their share this often.
constexpr std::int64_t SLOW_TICK_NS = 100 * NS_PER_MS;
// One buffer of this size serves all viewers of a thread, since their reads are handled one after
// another.
constexpr std::size_t READ_BYTES = std::size_t{64} * 1024;

struct Viewer {
    // -1 before the viewer is opened and after it is closed; the other functions take a negative
    // socket as nothing left to do.
    int socket = -1;
    bool connecting = false;
    ViewerRecord record;
    std::unique_ptr<TelnetClient> telnet;
    std::unique_ptr<SshClient> ssh;
    std::uint32_t interest = 0; // the epoll events its socket is watched for
    FrameMarkScanner marks;
    // The place in the show's bytes where the previous frame ended, so that the next frame's size
    // is a difference.
    std::uint64_t bytesAtLastMark = 0;
    // Bytes the slow viewer may still read; refilled at each slow tick and lowered by what recv
    // returned.
    std::int64_t slowBudget = 0;
};

// One thread's share of the viewers: those from `first` on, every `step`-th.
struct LoadState {
    const LoadPlan& plan;
    const ServerAddress& telnetAt;
    const ServerAddress& sshAt;
    // Shared by all threads and never resized during the run, because the clients' callbacks hold
    // references to its elements.
    std::vector<Viewer>& viewers;
    int first = 0;
    int step = 1;
    int epoll = -1;
    std::int64_t nowNs = 0; // when what is being handled was read
    std::array<char, READ_BYTES> buffer{};
};

// Called back by the telnet or SSH client with the show's bytes. Each mark the scanner finds ends
// a frame, stored with its time since the connect in microseconds and its size. With 1000 bytes
// read before, the last mark at 900 and new marks at offsets 200 and 500, the frames end at 1200
// and 1500 and are 300 bytes each.
void takeShow(LoadState& state, Viewer& viewer, std::string_view bytes) {
    ViewerRecord& record = viewer.record;
    // Only the sampled viewers keep their bytes, as only these are replayed later; keeping them
    // for all would cost memory for each viewer.
    if (record.kind == ViewerKind::Sampled) {
        record.shown.append(bytes);
    }
    // Taken before the new bytes are counted, because the scanner's offsets are relative to the
    // start of this piece.
    const std::uint64_t before = record.bytesRead;
    record.bytesRead += bytes.size();
    viewer.marks.scan(bytes, [&](std::size_t offset) {
        const std::uint64_t end = before + offset;
        const std::int64_t sinceNs = state.nowNs - record.connectNs;
        // Only the first mark sets this; later ones leave the value as it is.
        record.firstScreenNs = record.firstScreenNs.value_or(sinceNs);
        record.frames.push_back({static_cast<std::uint32_t>(sinceNs / 1000),
                                 static_cast<std::uint32_t>(end - viewer.bytesAtLastMark)});
        viewer.bytesAtLastMark = end;
    });
}

void closeViewer(LoadState& state, Viewer& viewer, ViewerOutcome outcome) {
    // The first close decides the outcome: a viewer the server has cut stays cut when its watching
    // time runs out.
    if (viewer.socket < 0) {
        return;
    }
    // libssh's duplicate of the socket goes first, so that closing the socket takes it off
    // the epoll set.
    viewer.ssh.reset();
    viewer.telnet.reset();
    close(viewer.socket);
    viewer.socket = -1;
    viewer.record.outcome = outcome;
    viewer.record.connectedForNs = state.nowNs - viewer.record.connectNs;
}

// The server closed the connection, or it failed.
void serverClosed(LoadState& state, Viewer& viewer) {
    // Without a finished first screen the viewer counts as turned away, with one as cut off during
    // the show.
    closeViewer(state, viewer,
                viewer.record.firstScreenNs ? ViewerOutcome::Cut : ViewerOutcome::Busy);
}

void readSome(LoadState& state, Viewer& viewer, std::size_t most) {
    const ssize_t got = recv(viewer.socket, state.buffer.data(), most, MSG_DONTWAIT);
    // Nothing to read now, or a signal came between: the connection is still good and is tried
    // again at the next event or tick.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    // Zero is the server's orderly close, a negative result here a real socket error; both end the
    // viewer.
    if (got <= 0) {
        serverClosed(state, viewer);
        return;
    }
    if (viewer.record.kind == ViewerKind::Slow) {
        viewer.slowBudget -= got;
    }
    viewer.telnet->receive({state.buffer.data(), static_cast<std::size_t>(got)});
    // Asked after receive has returned, because closing destroys the client, which must not happen
    // while it is still running.
    if (viewer.telnet->failed()) {
        serverClosed(state, viewer);
    }
}

// Changes the events of a socket already in the epoll set and remembers them, so that advanceSsh
// can leave out the system call when nothing changed. The event carries the viewer's index, not
// its socket, and must be given again with each change.
void watchFor(LoadState& state, int index, std::uint32_t events) {
    state.viewers[static_cast<std::size_t>(index)].interest = events;
    epoll_event event{};
    event.events = events;
    event.data.u32 = static_cast<std::uint32_t>(index);
    epoll_ctl(state.epoll, EPOLL_CTL_MOD, state.viewers[static_cast<std::size_t>(index)].socket,
              &event);
}

// libssh reads and writes as it needs: the socket is watched for what it waits for.
void advanceSsh(LoadState& state, int index) {
    Viewer& viewer = state.viewers[static_cast<std::size_t>(index)];
    viewer.ssh->advance(state.buffer);
    if (viewer.ssh->ended()) {
        serverClosed(state, viewer);
        return;
    }
    // Reading is always watched. Writing is watched only while the client has something waiting,
    // since a writable socket would otherwise wake the loop again and again.
    const std::uint32_t events = EPOLLIN | (viewer.ssh->wantsToWrite() ? EPOLLOUT : 0U);
    if (events != viewer.interest) {
        watchFor(state, index, events);
    }
}

// The connection is open: the SSH or telnet client starts, and the viewer reads as its kind
// does.
void connected(LoadState& state, int index) {
    Viewer& viewer = state.viewers[static_cast<std::size_t>(index)];
    viewer.connecting = false;
    if (viewer.record.transport == ViewerTransport::Ssh) {
        try {
            viewer.ssh = std::make_unique<SshClient>(
                viewer.socket, state.plan.terminalType, state.plan.size,
                [&state, &viewer](std::string_view bytes) { takeShow(state, viewer, bytes); });
        } catch (const std::runtime_error& error) {
            // A client that cannot be set up costs only this viewer, which is counted as refused;
            // the run goes on.
            std::fprintf(stderr, "serve-load: %s\n", error.what());
            closeViewer(state, viewer, ViewerOutcome::Refused);
            return;
        }
        // Starts the login at once and replaces the write event that was watched for the connect.
        advanceSsh(state, index);
        return;
    }
    viewer.telnet = std::make_unique<TelnetClient>(
        viewer.socket, state.plan.terminalType, state.plan.size,
        [&state, &viewer](std::string_view bytes) { takeShow(state, viewer, bytes); });
    const ViewerKind kind = viewer.record.kind;
    // Slow and stalled viewers get an empty event mask, so arriving bytes do not wake the loop for
    // them: the slow ones are read by the tick, the stalled ones not at all. Epoll still reports
    // errors and full hang-ups with an empty mask.
    const bool readsAll = kind == ViewerKind::Reading || kind == ViewerKind::Sampled;
    watchFor(state, index, readsAll ? std::uint32_t{EPOLLIN} : 0U);
}

void openViewer(LoadState& state, int index) {
    Viewer& viewer = state.viewers[static_cast<std::size_t>(index)];
    const ServerAddress& at =
        viewer.record.transport == ViewerTransport::Ssh ? state.sshAt : state.telnetAt;
    const sockaddr_storage& server = at.address;
    // The time of the loop's current pass, so viewers opened in one pass share it; frame times
    // count from here and include the connect.
    viewer.record.connectNs = state.nowNs;
    viewer.socket = socket(server.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (viewer.socket < 0) {
        std::fprintf(stderr, "serve-load: cannot open a socket: %s\n", std::strerror(errno));
        // The socket stays -1, so the later close at the due time leaves this outcome alone.
        viewer.record.outcome = ViewerOutcome::Refused;
        return;
    }
    epoll_event event{};
    // A non-blocking connect reports its end, good or bad, by making the socket writable.
    event.events = EPOLLOUT;
    event.data.u32 = static_cast<std::uint32_t>(index);
    viewer.interest = event.events;
    epoll_ctl(state.epoll, EPOLL_CTL_ADD, viewer.socket, &event);
    viewer.connecting = true;
    if (connect(viewer.socket, reinterpret_cast<const sockaddr*>(&server), at.length) == 0) {
        // The connect may finish at once, as it can on a local address; then no event has to be
        // waited for.
        connected(state, index);
    } else if (errno != EINPROGRESS) {
        closeViewer(state, viewer, ViewerOutcome::Refused);
    }
}

void handleEvent(LoadState& state, const epoll_event& event) {
    const int index = static_cast<int>(event.data.u32);
    Viewer& viewer = state.viewers[static_cast<std::size_t>(index)];
    if (viewer.socket < 0) {
        return;
    }
    if (viewer.connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        // Writability alone does not tell whether the connect succeeded; the socket's pending
        // error does, and zero means it is open.
        getsockopt(viewer.socket, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            closeViewer(state, viewer, ViewerOutcome::Refused);
        } else {
            connected(state, index);
        }
        return;
    }
    if (viewer.ssh) {
        advanceSsh(state, index);
    } else if ((event.events & EPOLLIN) != 0) {
        // Input is looked at before a hang-up, so that bytes sent just before the server closed
        // are still read and counted; recv then reports the close itself.
        readSome(state, viewer, state.buffer.size());
    } else if ((event.events & (EPOLLHUP | EPOLLERR)) != 0) {
        serverClosed(state, viewer);
    }
}

void readSlowViewers(LoadState& state) {
    // What a slow viewer may read in one tick: 300 bytes a second gives 30 bytes each 100 ms.
    const std::int64_t share = state.plan.slowBytesPerSecond * SLOW_TICK_NS / 1'000'000'000;
    for (int index = state.first; index < state.plan.viewers; index += state.step) {
        Viewer& viewer = state.viewers[static_cast<std::size_t>(index)];
        if (viewer.record.kind != ViewerKind::Slow || viewer.socket < 0 || viewer.connecting) {
            continue;
        }
        // Unused budget is kept for one tick more at most, so at 30 bytes a tick a viewer that
        // found nothing to read can later take 60 at once, not a burst of everything it missed.
        viewer.slowBudget = std::min(viewer.slowBudget + share, 2 * share);
        if (viewer.slowBudget > 0) {
            readSome(state, viewer, static_cast<std::size_t>(viewer.slowBudget));
        }
    }
}

// Places `count` viewers of a kind evenly among those still reading, from `phase` on.
void spread(std::span<ViewerKind> kinds, int count, ViewerKind kind, int phase) {
    const auto total = static_cast<std::int64_t>(kinds.size());
    for (std::int64_t placed = 0; placed < count; ++placed) {
        std::int64_t at = (placed * total / std::max(count, 1) + phase) % total;
        while (kinds[static_cast<std::size_t>(at)] != ViewerKind::Reading) {
            at = (at + 1) % total;
        }
        kinds[static_cast<std::size_t>(at)] = kind;
    }
}

int sshViewers(const LoadPlan& plan) {
    return std::clamp(plan.ssh, 0, plan.viewers);
}

} // namespace

std::vector<ViewerKind> spreadKinds(const LoadPlan& plan) {
    std::vector<ViewerKind> kinds(static_cast<std::size_t>(plan.viewers), ViewerKind::Reading);
    const int ssh = sshViewers(plan);
    const int telnet = plan.viewers - ssh;
    // The slow and stalled ones read through telnet alone; the sample is shared by the
    // transports as their numbers are, with at least one over SSH where there are any.
    const std::span<ViewerKind> overTelnet(kinds.data(), static_cast<std::size_t>(telnet));
    // Stalled viewers are placed first, slow ones get what telnet has left, and the sample takes
    // from the rest. Where the kinds ask for more than there are viewers, the later ones come out
    // smaller.
    const int stalled = std::min(plan.stalled, telnet);
    const int slow = std::min(plan.slow, telnet - stalled);
    spread(overTelnet, stalled, ViewerKind::Stalled, 0);
    spread(overTelnet, slow, ViewerKind::Slow, 1);
    const int sampled = std::min(plan.sampled, plan.viewers - stalled - slow);
    // Rounded up, so that one SSH viewer is enough to get a sample: 10 sampled with 20 of 100 over
    // SSH is 299 / 100, so 2.
    const int sshSampled = static_cast<int>((std::int64_t{sampled} * ssh + plan.viewers - 1) /
                                            std::max(plan.viewers, 1));
    spread(overTelnet, std::min(sampled - sshSampled, telnet - stalled - slow), ViewerKind::Sampled,
           2);
    spread(std::span(kinds).subspan(static_cast<std::size_t>(telnet)), sshSampled,
           ViewerKind::Sampled, 0);
    return kinds;
}

// Never decreases with the index, which runShare relies on to open and close in index order. With
// 80 telnet viewers over 4000 ms, viewer 40 is due at 2000 ms. Neither division meets a zero for a
// valid index: without telnet viewers the first branch is not taken, without SSH viewers the
// second is not reached.
std::int64_t arrivalNs(const LoadPlan& plan, int index) {
    const int ssh = sshViewers(plan);
    const int telnet = plan.viewers - ssh;
    if (index < telnet) {
        return plan.arrivalMs * NS_PER_MS * index / telnet;
    }
    return (plan.arrivalMs + SSH_AFTER_OTHERS_MS) * NS_PER_MS +
           plan.sshArrivalMs * NS_PER_MS * (index - telnet) / ssh;
}

namespace {

// One thread's loop over its share, until each of them is closed.
void runShare(LoadState& state, std::int64_t startNs) {
    const LoadPlan& plan = state.plan;
    // The share's size, rounded up: of 10 viewers, the thread starting at 3 with a step of 4 has
    // (10 - 3 + 3) / 4 = 2, viewers 3 and 7.
    const int count = (plan.viewers - state.first + state.step - 1) / state.step;
    const auto indexOf = [&](int nth) { return state.first + nth * state.step; };
    const auto dueNs = [&](int nth) { return startNs + arrivalNs(plan, indexOf(nth)); };
    const std::int64_t watchNs = plan.watchMs * NS_PER_MS;
    int opened = 0;
    int closed = 0;
    std::int64_t nextSlowNs = startNs;
    std::array<epoll_event, 1024> events{};
    while (closed < count) {
        state.nowNs = steadyNs();
        for (; opened < count && dueNs(opened) <= state.nowNs; ++opened) {
            openViewer(state, indexOf(opened));
        }
        // All viewers watch equally long, so they fall due in the order they were opened and one
        // counter is enough. A viewer the server closed earlier is counted here too, at its own
        // due time.
        for (; closed < opened && dueNs(closed) + watchNs <= state.nowNs; ++closed) {
            closeViewer(state, state.viewers[static_cast<std::size_t>(indexOf(closed))],
                        ViewerOutcome::Watched);
        }
        if (state.nowNs >= nextSlowNs) {
            readSlowViewers(state);
            // Advanced by a fixed step rather than from now, so a late pass does not lower the
            // slow viewers' rate.
            nextSlowNs += SLOW_TICK_NS;
        }
        std::int64_t wakeNs = nextSlowNs;
        if (opened < count) {
            wakeNs = std::min(wakeNs, dueNs(opened));
        }
        if (closed < opened) {
            wakeNs = std::min(wakeNs, dueNs(closed) + watchNs);
        }
        // Something already overdue gives a wait of zero, never a negative one, which the kernel
        // would reject.
        const std::int64_t waitNs = std::max<std::int64_t>(wakeNs - state.nowNs, 0);
        const timespec timeout{waitNs / 1'000'000'000, waitNs % 1'000'000'000};
        // Takes its timeout in nanoseconds, where epoll_wait rounds to milliseconds. A failed or
        // interrupted wait returns -1 and the loop below is skipped.
        const int ready = epoll_pwait2(state.epoll, events.data(), static_cast<int>(events.size()),
                                       &timeout, nullptr);
        for (int index = 0; index < ready; ++index) {
            // Read anew for each event, so that a frame late in a long batch gets the time it was
            // really read.
            state.nowNs = steadyNs();
            handleEvent(state, events[static_cast<std::size_t>(index)]);
        }
    }
}

} // namespace

std::vector<ViewerRecord> runLoad(const LoadPlan& plan, const ServerAddress& telnet,
                                  const ServerAddress& ssh) {
    std::vector<Viewer> viewers(static_cast<std::size_t>(plan.viewers));
    const std::vector<ViewerKind> kinds = spreadKinds(plan);
    const auto firstOverSsh = static_cast<std::size_t>(plan.viewers - sshViewers(plan));
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        viewers[index].record.kind = kinds[index];
        viewers[index].record.transport =
            index < firstOverSsh ? ViewerTransport::Telnet : ViewerTransport::Ssh;
    }
    // No more threads than viewers, and at least one even for an empty plan, so that the step is
    // never zero.
    const int threads = std::max(1, std::min(plan.threads, plan.viewers));
    std::vector<std::unique_ptr<LoadState>> shares;
    for (int share = 0; share < threads; ++share) {
        shares.push_back(
            std::make_unique<LoadState>(LoadState{plan, telnet, ssh, viewers, share, threads}));
        shares.back()->epoll = epoll_create1(EPOLL_CLOEXEC);
    }
    // Taken once for all threads, so that their shares follow the same timetable.
    const std::int64_t startNs = steadyNs();
    std::vector<std::thread> running;
    running.reserve(shares.size());
    for (auto& share : shares) {
        running.emplace_back([&share, startNs] { runShare(*share, startNs); });
    }
    for (std::thread& thread : running) {
        thread.join();
    }
    for (auto& share : shares) {
        close(share->epoll);
    }
    std::vector<ViewerRecord> records;
    records.reserve(viewers.size());
    for (Viewer& viewer : viewers) {
        records.push_back(std::move(viewer.record));
    }
    return records;
}
