// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/load_run.h"

#include "serve/frame_marks.h"
#include "serve/telnet_client.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sys/epoll.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::int64_t NS_PER_MS = 1'000'000;
// The slow viewers read their share this often.
constexpr std::int64_t SLOW_TICK_NS = 100 * NS_PER_MS;
constexpr std::size_t READ_BYTES = std::size_t{64} * 1024;

std::int64_t steadyNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000 + now.tv_nsec;
}

struct Viewer {
    int socket = -1;
    bool connecting = false;
    ViewerRecord record;
    std::unique_ptr<TelnetClient> telnet;
    FrameMarkScanner marks;
    std::uint64_t bytesAtLastMark = 0;
    std::int64_t slowBudget = 0;
};

// One thread's share of the viewers: those from `first` on, every `step`-th.
struct LoadState {
    const LoadPlan& plan;
    std::vector<Viewer>& viewers;
    int first = 0;
    int step = 1;
    int epoll = -1;
    std::int64_t nowNs = 0; // when what is being handled was read
    std::array<char, READ_BYTES> buffer{};
};

void takeShow(LoadState& state, Viewer& viewer, std::string_view bytes) {
    ViewerRecord& record = viewer.record;
    if (record.kind == ViewerKind::Sampled) {
        record.shown.append(bytes);
    }
    const std::uint64_t before = record.bytesRead;
    record.bytesRead += bytes.size();
    viewer.marks.scan(bytes, [&](std::size_t offset) {
        const std::uint64_t end = before + offset;
        const std::int64_t sinceNs = state.nowNs - record.connectNs;
        record.firstScreenNs = record.firstScreenNs.value_or(sinceNs);
        record.frames.push_back({static_cast<std::uint32_t>(sinceNs / 1000),
                                 static_cast<std::uint32_t>(end - viewer.bytesAtLastMark)});
        viewer.bytesAtLastMark = end;
    });
}

void closeViewer(LoadState& state, Viewer& viewer, ViewerOutcome outcome) {
    if (viewer.socket < 0) {
        return;
    }
    close(viewer.socket);
    viewer.socket = -1;
    viewer.telnet.reset();
    viewer.record.outcome = outcome;
    viewer.record.connectedForNs = state.nowNs - viewer.record.connectNs;
}

// The server closed the connection, or it failed.
void serverClosed(LoadState& state, Viewer& viewer) {
    closeViewer(state, viewer,
                viewer.record.firstScreenNs ? ViewerOutcome::Cut : ViewerOutcome::Busy);
}

void readSome(LoadState& state, Viewer& viewer, std::size_t most) {
    const ssize_t got = recv(viewer.socket, state.buffer.data(), most, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    if (got <= 0) {
        serverClosed(state, viewer);
        return;
    }
    if (viewer.record.kind == ViewerKind::Slow) {
        viewer.slowBudget -= got;
    }
    viewer.telnet->receive({state.buffer.data(), static_cast<std::size_t>(got)});
    if (viewer.telnet->failed()) {
        serverClosed(state, viewer);
    }
}

void watchFor(LoadState& state, int index, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.u32 = static_cast<std::uint32_t>(index);
    epoll_ctl(state.epoll, EPOLL_CTL_MOD, state.viewers[static_cast<std::size_t>(index)].socket,
              &event);
}

// The connection is open: the telnet client starts, and the viewer reads as its kind does.
void connected(LoadState& state, int index) {
    Viewer& viewer = state.viewers[static_cast<std::size_t>(index)];
    viewer.connecting = false;
    viewer.telnet = std::make_unique<TelnetClient>(
        viewer.socket, state.plan.terminalType, state.plan.size,
        [&state, &viewer](std::string_view bytes) { takeShow(state, viewer, bytes); });
    const ViewerKind kind = viewer.record.kind;
    const bool readsAll = kind == ViewerKind::Reading || kind == ViewerKind::Sampled;
    watchFor(state, index, readsAll ? std::uint32_t{EPOLLIN} : 0U);
}

void openViewer(LoadState& state, int index, const sockaddr_storage& server,
                socklen_t serverLength) {
    Viewer& viewer = state.viewers[static_cast<std::size_t>(index)];
    viewer.record.connectNs = state.nowNs;
    viewer.socket = socket(server.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (viewer.socket < 0) {
        std::fprintf(stderr, "serve-load: cannot open a socket: %s\n", std::strerror(errno));
        viewer.record.outcome = ViewerOutcome::Refused;
        return;
    }
    epoll_event event{};
    event.events = EPOLLOUT;
    event.data.u32 = static_cast<std::uint32_t>(index);
    epoll_ctl(state.epoll, EPOLL_CTL_ADD, viewer.socket, &event);
    viewer.connecting = true;
    if (connect(viewer.socket, reinterpret_cast<const sockaddr*>(&server), serverLength) == 0) {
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
        getsockopt(viewer.socket, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            closeViewer(state, viewer, ViewerOutcome::Refused);
        } else {
            connected(state, index);
        }
        return;
    }
    if ((event.events & EPOLLIN) != 0) {
        readSome(state, viewer, state.buffer.size());
    } else if ((event.events & (EPOLLHUP | EPOLLERR)) != 0) {
        serverClosed(state, viewer);
    }
}

void readSlowViewers(LoadState& state) {
    const std::int64_t share = state.plan.slowBytesPerSecond * SLOW_TICK_NS / 1'000'000'000;
    for (int index = state.first; index < state.plan.viewers; index += state.step) {
        Viewer& viewer = state.viewers[static_cast<std::size_t>(index)];
        if (viewer.record.kind != ViewerKind::Slow || viewer.socket < 0 || viewer.connecting) {
            continue;
        }
        viewer.slowBudget = std::min(viewer.slowBudget + share, 2 * share);
        if (viewer.slowBudget > 0) {
            readSome(state, viewer, static_cast<std::size_t>(viewer.slowBudget));
        }
    }
}

// Places `count` viewers of a kind evenly among those still reading, from `phase` on.
void spread(std::vector<ViewerKind>& kinds, int count, ViewerKind kind, int phase) {
    const auto total = static_cast<std::int64_t>(kinds.size());
    for (std::int64_t placed = 0; placed < count; ++placed) {
        std::int64_t at = (placed * total / std::max(count, 1) + phase) % total;
        while (kinds[static_cast<std::size_t>(at)] != ViewerKind::Reading) {
            at = (at + 1) % total;
        }
        kinds[static_cast<std::size_t>(at)] = kind;
    }
}

} // namespace

std::vector<ViewerKind> spreadKinds(const LoadPlan& plan) {
    std::vector<ViewerKind> kinds(static_cast<std::size_t>(plan.viewers), ViewerKind::Reading);
    const int others = plan.viewers;
    spread(kinds, std::min(plan.stalled, others), ViewerKind::Stalled, 0);
    spread(kinds, std::min(plan.slow, others - std::min(plan.stalled, others)), ViewerKind::Slow,
           1);
    const int left = others - std::min(plan.stalled + plan.slow, others);
    spread(kinds, std::min(plan.sampled, left), ViewerKind::Sampled, 2);
    return kinds;
}

namespace {

// One thread's loop over its share, until each of them is closed.
void runShare(LoadState& state, const sockaddr_storage& server, socklen_t serverLength,
              std::int64_t startNs) {
    const LoadPlan& plan = state.plan;
    const int count = (plan.viewers - state.first + state.step - 1) / state.step;
    const auto indexOf = [&](int nth) { return state.first + nth * state.step; };
    const auto arrivalNs = [&](int nth) {
        return startNs + plan.arrivalMs * NS_PER_MS * indexOf(nth) / std::max(plan.viewers, 1);
    };
    const std::int64_t watchNs = plan.watchMs * NS_PER_MS;
    int opened = 0;
    int closed = 0;
    std::int64_t nextSlowNs = startNs;
    std::array<epoll_event, 1024> events{};
    while (closed < count) {
        state.nowNs = steadyNs();
        for (; opened < count && arrivalNs(opened) <= state.nowNs; ++opened) {
            openViewer(state, indexOf(opened), server, serverLength);
        }
        for (; closed < opened && arrivalNs(closed) + watchNs <= state.nowNs; ++closed) {
            closeViewer(state, state.viewers[static_cast<std::size_t>(indexOf(closed))],
                        ViewerOutcome::Watched);
        }
        if (state.nowNs >= nextSlowNs) {
            readSlowViewers(state);
            nextSlowNs += SLOW_TICK_NS;
        }
        std::int64_t wakeNs = nextSlowNs;
        if (opened < count) {
            wakeNs = std::min(wakeNs, arrivalNs(opened));
        }
        if (closed < opened) {
            wakeNs = std::min(wakeNs, arrivalNs(closed) + watchNs);
        }
        const std::int64_t waitNs = std::max<std::int64_t>(wakeNs - state.nowNs, 0);
        const timespec timeout{waitNs / 1'000'000'000, waitNs % 1'000'000'000};
        const int ready = epoll_pwait2(state.epoll, events.data(), static_cast<int>(events.size()),
                                       &timeout, nullptr);
        for (int index = 0; index < ready; ++index) {
            state.nowNs = steadyNs();
            handleEvent(state, events[static_cast<std::size_t>(index)]);
        }
    }
}

} // namespace

std::vector<ViewerRecord> runLoad(const LoadPlan& plan, const sockaddr_storage& server,
                                  socklen_t serverLength) {
    std::vector<Viewer> viewers(static_cast<std::size_t>(plan.viewers));
    const std::vector<ViewerKind> kinds = spreadKinds(plan);
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        viewers[index].record.kind = kinds[index];
    }
    const int threads = std::max(1, std::min(plan.threads, plan.viewers));
    std::vector<std::unique_ptr<LoadState>> shares;
    for (int share = 0; share < threads; ++share) {
        shares.push_back(std::make_unique<LoadState>(LoadState{plan, viewers, share, threads}));
        shares.back()->epoll = epoll_create1(EPOLL_CLOEXEC);
    }
    const std::int64_t startNs = steadyNs();
    std::vector<std::thread> running;
    running.reserve(shares.size());
    for (auto& share : shares) {
        running.emplace_back([&share, &server, serverLength, startNs] {
            runShare(*share, server, serverLength, startNs);
        });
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
