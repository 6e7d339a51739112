// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the window front end on a private Xvfb to the end of the first scroller pass and
// prints what it cost: CPU time, in all and by part of the run, peak memory, and the wall
// time from the window's appearance to its closing and to the exit, against the nominal
// total of its delays.
#include "common/cpu_time.h"
#include "common/process_stats.h"
#include "measure/first_pass_schedule.h"
#include "measure/xvfb_server.h"
#include "opening/presents_box_and_title_wave.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// A common desktop size, on which the window opens at its preferred 1280 x 960.
constexpr const char* SCREEN_GEOMETRY = "1920x1080x24";
// Counted from just before the fork, so it has to cover the program's start as well as the opening
// of its window.
constexpr int WINDOW_TIMEOUT_MS = 10'000;
// After the key the intro has a tune step and the curtain wipe left; well past that it
// has not seen the key.
constexpr int EXIT_TIMEOUT_MS = 5'000;

// Thrown for whatever keeps a run from being measured. main prints its text and returns 1, and the
// unwinding ends the intro and closes the connection on the way.
struct BenchFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whole milliseconds with the fraction dropped: 1.9 ms gives 1. A due time compared with the
// result is therefore not taken as reached too early.
std::int64_t msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// A child process, killed and reaped when it is left running.
class Child {
public:
    // Through syscall: glibc 2.36 declares pidfd_open without C linkage.
    explicit Child(pid_t pid)
        : pid_(pid), pidFd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {
        // The destructor does not run for an object whose constructor throws, so the child has to
        // be ended and reaped here.
        if (pidFd_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            throw BenchFailure(std::string("pidfd_open: ") + std::strerror(errno));
        }
    }
    // Blocks until the child is gone. A child that wait() has reaped must not be signalled again,
    // as the system may have given its pid to another process.
    ~Child() {
        if (running_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        close(pidFd_);
    }
    // A copy would signal and reap the same pid twice and close the descriptor twice.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Readable once the child has ended.
    int pidFd() const { return pidFd_; }

    // The status is the raw one from the kernel, to be taken apart with WIFEXITED and its kin.
    struct Ended {
        int status;
        rusage usage;
    };
    // Reaps the child, so call it once at most. It uses wait4 because the resource usage of this
    // one child is handed over with the reaping.
    Ended wait() {
        Ended ended{};
        wait4(pid_, &ended.status, 0, &ended.usage);
        running_ = false;
        return ended;
    }
    Ended stop() {
        kill(pid_, SIGTERM);
        return wait();
    }

private:
    pid_t pid_;
    int pidFd_;
    bool running_ = true;
};

// The display reaches the intro through its environment, which is set in the forked child so that
// the bench's own stays as it was.
std::unique_ptr<Child> startIntro(const char* path, const std::string& display) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The setting outlives the exec, so the intro is told to end even when the bench dies
        // without running its destructors.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("INTRO_FRONTEND", "window", 1);
        execl(path, path, nullptr);
        // Reached only when execl fails. _exit leaves alone the stdio buffers copied from the
        // parent, which would otherwise be printed twice. The parent then reports an intro that
        // ended before its key, with the raw status 127 * 256 = 32512.
        _exit(127);
    }
    if (pid < 0) {
        throw BenchFailure(std::string("fork: ") + std::strerror(errno));
    }
    return std::make_unique<Child>(pid);
}

// Tells the intro's window from others by its exact title. A window already gone makes the request
// fail, which sets requestFailed and gives false here. The name belongs to Xlib's allocator and
// goes back through XFree.
bool hasTitle(Display* display, Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) {
        return false;
    }
    const bool matches = std::string_view(name) == GAME_TITLE;
    XFree(name);
    return matches;
}

// Xlib's own handler ends the program; a request that fails is noted here instead.
bool requestFailed = false;

// Xlib calls this when it reads the error from the server, which may be long after the request was
// made. A caller that wants the verdict on its own requests has to clear the flag first and call
// XSync after them.
int noteFailedRequest(Display*, XErrorEvent*) {
    requestFailed = true;
    return 0;
}

// A space pressed and let go, sent to the window as a keyboard would.
void pressSpace(Display* display, Window window) {
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.subwindow = None;
    key.time = CurrentTime;
    key.same_screen = True;
    // Keycodes depend on the server's keyboard map, so the code for the space is looked up on this
    // connection.
    key.keycode = XKeysymToKeycode(display, XK_space);
    for (const int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XEvent event{};
        event.xkey = key;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    // The round trip brings back an error from either event before the return, so the caller can
    // read requestFailed at once.
    XSync(display, False);
}

// The moments and readings of one run. The CPU figures are running totals since the intro's start,
// so main gets the cost of a part by subtracting one from the next.
struct Run {
    Clock::time_point startedAt;
    Clock::time_point windowAt;
    Clock::time_point keyAt;
    Clock::time_point windowGoneAt;
    Clock::time_point endedAt;
    int windowsMapped = 0;
    double cpuSecondsAtWindow = 0;
    ProcessSample atFirstFrame;
    ProcessSample atKey;
    Child::Ended intro;
    rusage serverUsage;
};

// Watches the screen's top-level windows for the intro's, notes the CPU the intro has
// taken when it appears and at the first scroller frame, presses the key keyMs after it
// appeared, and waits for the window to go and the intro to end.
Run runIntroOnXvfb(const char* introPath, std::int64_t firstFrameMs, std::int64_t keyMs) {
    // The order of the declarations matters when an exception unwinds them: the intro, declared
    // last, is ended first, then the connection is closed, and the server goes last.
    XvfbServer server(SCREEN_GEOMETRY);
    const std::string& displayName = server.displayName();
    std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(displayName.c_str()),
                                                           XCloseDisplay);
    if (connection == nullptr) {
        throw BenchFailure("cannot connect to Xvfb on " + displayName);
    }
    Display* display = connection.get();
    XSetErrorHandler(noteFailedRequest);
    // Selected and synced before the intro is started, so that the mapping of its first window
    // cannot be missed.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    Run run{};
    run.startedAt = Clock::now();
    std::unique_ptr<Child> intro = startIntro(introPath, displayName);
    std::optional<Window> introWindow;
    bool firstFrameSampled = false;
    bool keySent = false;
    bool windowGone = false;
    // Each turn drains the X events, does what has fallen due, and then sleeps until the next due
    // time, an X event or the intro's end.
    for (;;) {
        // Events that Xlib has already read into its queue no longer make the socket readable, so
        // the queue must be empty before poll or they could lie there unseen.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            const Clock::time_point readAt = Clock::now();
            // SDL opens its window a second time when the renderer it picks needs another
            // kind of window; the schedule starts once the last one is open.
            if (!keySent && event.type == MapNotify && hasTitle(display, event.xmap.window)) {
                // A later mapping overwrites the time, the CPU reading and the window, so the
                // schedule counts from the newest one, and windowsMapped shows how many there
                // were.
                run.windowAt = readAt;
                run.cpuSecondsAtWindow = sampleProcess(intro->pid()).cpuSeconds;
                introWindow = event.xmap.window;
                ++run.windowsMapped;
            }
            // Looked for only after the key, so that the closing of a first window that SDL
            // replaces is not taken for the end of the show.
            if (keySent && !windowGone && event.type == UnmapNotify &&
                event.xunmap.window == *introWindow) {
                run.windowGoneAt = readAt;
                windowGone = true;
            }
        }
        const Clock::time_point now = Clock::now();
        const std::int64_t openMs = introWindow ? msBetween(run.windowAt, now) : 0;
        if (introWindow && !firstFrameSampled && openMs >= firstFrameMs) {
            run.atFirstFrame = sampleProcess(intro->pid());
            firstFrameSampled = true;
        }
        if (introWindow && !keySent && openMs >= keyMs) {
            // Sampled before the key is sent, so that the work the key sets off stays out of the
            // scroller's figures.
            run.atKey = sampleProcess(intro->pid());
            // A title request on a vanished window may have left the flag set, and only the key's
            // own requests should count.
            requestFailed = false;
            pressSpace(display, *introWindow);
            if (requestFailed) {
                throw BenchFailure("the intro's window was gone when the key was due");
            }
            run.keyAt = now;
            keySent = true;
        }
        // The two waits for the intro to act have a limit and throw when it is used up; the other
        // two last just until the next sample or the key. With the key sent 1,200 ms ago, 3,800 ms
        // of the 5,000 are left.
        int timeoutMs = 0;
        if (!introWindow) {
            timeoutMs = static_cast<int>(WINDOW_TIMEOUT_MS - msBetween(run.startedAt, now));
            if (timeoutMs <= 0) {
                throw BenchFailure("the intro's window did not appear");
            }
        } else if (!firstFrameSampled) {
            timeoutMs = static_cast<int>(firstFrameMs - openMs);
        } else if (!keySent) {
            timeoutMs = static_cast<int>(keyMs - openMs);
        } else {
            timeoutMs = static_cast<int>(EXIT_TIMEOUT_MS - msBetween(run.keyAt, now));
            if (timeoutMs <= 0) {
                throw BenchFailure("the key did not end the intro");
            }
        }
        pollfd ready[2] = {{ConnectionNumber(display), POLLIN, 0}, {intro->pidFd(), POLLIN, 0}};
        // poll takes a negative timeout as no limit at all, hence the floor of 0.
        poll(ready, 2, std::max(timeoutMs, 0));
        // The intro's end is the only way out of the loop without an exception. X events are left
        // for the next turn to read.
        if ((ready[1].revents & POLLIN) != 0) {
            run.intro = intro->wait();
            run.endedAt = Clock::now();
            break;
        }
    }
    // Xlib treats a lost server as a fatal error that ends the program, so the connection is
    // closed before the server is stopped.
    connection.reset();
    run.serverUsage = server.stop();
    if (!keySent) {
        throw BenchFailure("the intro ended before its key, with status " +
                           std::to_string(run.intro.status));
    }
    // The unmapping and the exit can arrive in the same poll, and the loop then leaves with the
    // event unread. The exit stands in as the latest time the window can have gone.
    if (!windowGone) {
        run.windowGoneAt = run.endedAt;
    }
    return run;
}

double percentOf(double part, double whole) {
    return 100.0 * part / whole;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: intro-window-bench PATH-TO-INTRO\n");
        return 2;
    }
    const std::int64_t firstFrameMs = firstScrollerFrameMs();
    const std::int64_t keyMs = keyInLastFrameOfFirstPassMs(firstFrameMs);
    const std::int64_t nominalMs = endWithKeyMs(keyMs);

    Run run;
    try {
        run = runIntroOnXvfb(argv[1], firstFrameMs, keyMs);
    } catch (const std::runtime_error& failure) {
        std::fprintf(stderr, "intro-window-bench: %s\n", failure.what());
        return 1;
    }
    // The signed deviation, not the ratio: 20,100 ms against a nominal 20,000 gives +0.5.
    const auto againstNominal = [nominalMs](std::int64_t ms) {
        return percentOf(static_cast<double>(ms - nominalMs), static_cast<double>(nominalMs));
    };
    // 1.5 s of CPU over 30,000 ms is 5%. Several threads running at once can take it above 100%.
    const auto ofOneCore = [](double cpuSeconds, std::int64_t overMs) {
        return percentOf(cpuSeconds * 1000.0, static_cast<double>(overMs));
    };
    const std::int64_t lifeMs = msBetween(run.startedAt, run.endedAt);
    const std::int64_t wallMs = msBetween(run.windowAt, run.endedAt);
    const std::int64_t shownMs = msBetween(run.windowAt, run.windowGoneAt);
    // What is left of the process's life after the first scroller frame: 25,000 ms in all, less
    // 400 to the window and 8,000 of opening, leaves 16,600. It is the span that passCpuSeconds
    // covers.
    const std::int64_t passAndEndMs =
        lifeMs - msBetween(run.startedAt, run.windowAt) - firstFrameMs;
    const double introCpuSeconds = cpuSeconds(run.intro.usage);
    const double openingCpuSeconds = run.atFirstFrame.cpuSeconds - run.cpuSecondsAtWindow;
    const double passCpuSeconds = introCpuSeconds - run.atFirstFrame.cpuSeconds;
    const std::int64_t scrollerMs = keyMs - firstFrameMs;
    const double scrollerCpuSeconds = run.atKey.cpuSeconds - run.atFirstFrame.cpuSeconds;
    const WakeUpRates scroller = wakeUpRates(run.atFirstFrame, run.atKey, scrollerMs);
    // An intro ended by a signal has no exit code; -1 stands for that and makes the bench fail
    // too.
    const int exitStatus = WIFEXITED(run.intro.status) ? WEXITSTATUS(run.intro.status) : -1;

    std::printf("exit status          %d\n", exitStatus);
    std::printf("nominal delays       %lld ms (to the end of the first pass of %d frames and the "
                "curtain wipe)\n",
                static_cast<long long>(nominalMs), FRAMES_PER_PASS);
    std::printf("wall time            %lld ms from the window's appearance to the exit (%+.3f%% "
                "of nominal)\n",
                static_cast<long long>(wallMs), againstNominal(wallMs));
    std::printf("window shown         %lld ms, to its closing (%+.3f%% of nominal)\n",
                static_cast<long long>(shownMs), againstNominal(shownMs));
    std::printf("exec to window       %lld ms (windows opened: %d)\n",
                static_cast<long long>(msBetween(run.startedAt, run.windowAt)), run.windowsMapped);
    std::printf("key to exit          %lld ms\n",
                static_cast<long long>(msBetween(run.keyAt, run.endedAt)));
    std::printf("CPU time             %.3f s (%.2f%% of one core over the process's %lld ms)\n",
                introCpuSeconds, ofOneCore(introCpuSeconds, lifeMs),
                static_cast<long long>(lifeMs));
    // This part, the opening and the pass add up to the CPU time above. The scroller's share lies
    // within the pass and must not be added again.
    std::printf("  to the window      %.2f s\n", run.cpuSecondsAtWindow);
    std::printf("  the opening        %.2f s (%.2f%% of one core over its %lld ms)\n",
                openingCpuSeconds, ofOneCore(openingCpuSeconds, firstFrameMs),
                static_cast<long long>(firstFrameMs));
    std::printf("  the pass, the exit %.2f s (%.2f%% of one core over their %lld ms)\n",
                passCpuSeconds, ofOneCore(passCpuSeconds, passAndEndMs),
                static_cast<long long>(passAndEndMs));
    std::printf("  in the scroller    %.2f%% of one core over its %lld ms\n",
                ofOneCore(scrollerCpuSeconds, scrollerMs), static_cast<long long>(scrollerMs));
    std::printf("wake-ups, scroller   main thread %.1f/s, all threads %.1f/s\n",
                scroller.mainThread, scroller.allThreads);
    // 3,000 switches over a life of 30,000 ms come to 100 a second.
    std::printf("wake-ups, whole run  %.1f/s (voluntary context switches of all threads)\n",
                static_cast<double>(run.intro.usage.ru_nvcsw) * 1000.0 /
                    static_cast<double>(lifeMs));
    std::printf("peak memory          %lld KiB (by the key)\n", run.atKey.peakResidentKiB);
    std::printf("Xvfb's CPU time      %.3f s (from its start to its stop)\n",
                cpuSeconds(run.serverUsage));
    // The figures are printed even when the intro failed; only the bench's own status tells a
    // script so.
    return exitStatus == 0 ? 0 : 1;
}
