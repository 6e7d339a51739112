// SPDX-License-Identifier: GPL-2.0-or-later
#include "pty_session.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program under a pseudo-terminal with a small forked shell between it and the test. The
// constructor forks the shell, which waits on the commands pipe until start() writes a byte, then
// forks the job and sends ShellEvent records back over the events pipe. pumpUntil() moves both
// streams: terminal bytes go into screen_ and output_, records go through readShell() into job_,
// stopped_ and endStatus_. A change in the job therefore shows in those fields only after pumping.
extern char** environ;

namespace {

// What the shell tells the test, one record a write.
struct ShellEvent {
    char kind; // 'p' the job's pid, 's' stopped, 'x' ended with a wait status
    int value;
};

// A record is far below PIPE_BUF, so it goes into the pipe whole, and readShell() can count on
// reading complete records.
void send(int events, ShellEvent event) {
    (void)!write(events, &event, sizeof event);
}

// The terminal front end even on a desktop, and no sound device to wait for.
const std::vector<std::string> TERMINAL_WITHOUT_SOUND = {"INTRO_FRONTEND=terminal",
                                                         std::string(NO_SOUND_DEVICE)};

// The defaults come first in the list and the caller's changes after them, so a caller can replace
// or remove a default.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    std::vector<std::string> allChanges = TERMINAL_WITHOUT_SOUND;
    allChanges.insert(allChanges.end(), changes.begin(), changes.end());
    for (const std::string& change : allChanges) {
        const std::string name = change.substr(0, change.find('='));
        // The '=' is part of the match, so a change to TERM drops "TERM=xterm" but keeps
        // "TERMINFO=/x".
        std::erase_if(environment, [&name](const std::string& entry) {
            return entry.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (change.find('=') != std::string::npos) {
            environment.push_back(change);
        }
    }
    return environment;
}

// The session leader on the terminal: runs the program as a foreground job and reports
// on it. Only async-signal-safe calls from here on: this runs in a fork.
[[noreturn]] void runShell(int commands, int events, char* const* argv, char* const* envp) {
    std::signal(SIGHUP, SIG_IGN);  // outlive a hang-up to report how the job ended
    std::signal(SIGTTOU, SIG_IGN); // hand the terminal back and forth
    char command = 0;
    // Holds the program back until start(), so that the constructor can record modesBefore_ first.
    // A closed pipe reads as 0 bytes and ends the shell.
    if (read(commands, &command, 1) != 1) {
        _exit(120);
    }
    const pid_t job = fork();
    if (job == 0) {
        // Parent and child both set the group, because either may run first and the group must
        // exist before tcsetpgrp() names it.
        setpgid(0, 0);
        tcsetpgrp(STDERR_FILENO, getpid());
        // Ignored signals stay ignored across execve(), so the program would inherit the shell's
        // settings. SIGTTOU is restored only after tcsetpgrp(), which would otherwise stop this
        // still-background process.
        std::signal(SIGHUP, SIG_DFL);
        std::signal(SIGTTOU, SIG_DFL);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        close(null);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        close(commands);
        close(events);
        execve(argv[0], argv, envp);
        _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(STDERR_FILENO, job);
    send(events, {'p', job});
    for (;;) {
        int status = 0;
        // WUNTRACED makes waitpid() return for a stopped job as well as for an ended one.
        if (waitpid(job, &status, WUNTRACED) < 0) {
            continue;
        }
        if (WIFSTOPPED(status)) {
            tcsetpgrp(STDERR_FILENO, getpgrp());
            send(events, {'s', 0});
            if (read(commands, &command, 1) != 1) {
                _exit(121);
            }
            // The terminal goes over before SIGCONT: a job that woke in the background would be
            // stopped again on reading from it or setting its modes. The negative pid reaches the
            // whole group.
            tcsetpgrp(STDERR_FILENO, job);
            kill(-job, SIGCONT);
            continue;
        }
        send(events, {'x', status});
        _exit(0);
    }
}

} // namespace

PtySession::PtySession(const std::string& program, TerminalSize size,
                       const std::vector<std::string>& environment,
                       const std::vector<std::string>& arguments)
    : screen_(size.columns, size.rows) {
    // Both pointer arrays are built before the fork, since the child may not allocate. They point
    // into program, arguments and entries, which must outlive them.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const std::vector<std::string> entries = environmentWith(environment);
    std::vector<char*> envp;
    for (const std::string& entry : entries) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    int commands[2];
    int events[2];
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(events, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    winsize window{};
    window.ws_col = static_cast<unsigned short>(size.columns);
    window.ws_row = static_cast<unsigned short>(size.rows);
    shell_ = forkpty(&master_, nullptr, nullptr, &window);
    if (shell_ < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (shell_ == 0) {
        // Each side closes the ends it does not use; a leftover write end would keep the other
        // side's read() from ever seeing end of file.
        close(commands[1]);
        close(events[0]);
        runShell(commands[0], events[1], argv.data(), envp.data());
    }
    close(commands[0]);
    close(events[1]);
    commands_ = commands[1];
    events_ = events[0];
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK | O_CLOEXEC);
    // Lets readShell() drain the pipe and come back when it is empty.
    fcntl(events_, F_SETFL, fcntl(events_, F_GETFL) | O_NONBLOCK);
    // The test's own descriptor for reading and setting modes; O_NOCTTY keeps it from becoming
    // this process's controlling terminal.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    tcgetattr(slave_, &modesBefore_);
}

PtySession::~PtySession() {
    // The job has its own process group, so killing the shell would not end it. Once it has ended
    // its pid may be reused, hence the check.
    if (job_ > 0 && !endStatus_) {
        kill(-job_, SIGKILL);
    }
    kill(shell_, SIGKILL);
    waitpid(shell_, nullptr, 0);
    for (const int descriptor : {master_, slave_, commands_, events_}) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
}

termios PtySession::modesNow() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
}

void PtySession::setModes(const termios& modes) const {
    tcsetattr(slave_, TCSANOW, &modes);
}

void PtySession::start() {
    (void)!write(commands_, "g", 1);
    // job_ stays -1 if the shell reports no pid within the five seconds.
    pumpUntil([this] { return job_ > 0; }, std::chrono::seconds(5));
}

void PtySession::type(std::string_view bytes) {
    (void)!write(master_, bytes.data(), bytes.size());
}

void PtySession::signalProgram(int signal) {
    kill(job_, signal);
}

void PtySession::resize(TerminalSize size) {
    winsize window{};
    window.ws_col = static_cast<unsigned short>(size.columns);
    window.ws_row = static_cast<unsigned short>(size.rows);
    screen_.resize(size.columns, size.rows);
    // When the size changes, the kernel sends SIGWINCH to the foreground process group.
    ioctl(master_, TIOCSWINSZ, &window);
}

void PtySession::hangUp() {
    close(master_);
    // poll() skips negative descriptors, so pumpUntil() can still collect the shell's report after
    // the hang-up.
    master_ = -1;
}

void PtySession::continueJob() {
    // Cleared here because the shell sends no record for a continued job; a later wait on
    // stopped() then means a new stop.
    stopped_ = false;
    (void)!write(commands_, "c", 1);
}

bool PtySession::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return done();
        }
        pollfd descriptors[] = {{master_, POLLIN, 0}, {events_, POLLIN, 0}};
        // The cast rounds down, so 3.7 ms left becomes 3; adding 1 avoids waking just before the
        // deadline and spinning. A timeout or an error goes back to the deadline check.
        if (poll(descriptors, 2, static_cast<int>(left.count()) + 1) <= 0) {
            continue;
        }
        if ((descriptors[0].revents & POLLIN) != 0) {
            char buffer[4096];
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count > 0) {
                const std::string_view chunk(buffer, static_cast<std::size_t>(count));
                screen_.feed(chunk);
                output_ += chunk;
            }
        }
        // A shell that has gone may raise POLLHUP alone. readShell() must then close the
        // descriptor, or poll() would return at once on every pass.
        if ((descriptors[1].revents & (POLLIN | POLLHUP)) != 0) {
            readShell();
        }
    }
    return true;
}

void PtySession::readShell() {
    ShellEvent event{};
    ssize_t count = 0;
    // Takes every record waiting; read() gives -1 when the pipe is empty and 0 when its writer has
    // gone.
    while ((count = read(events_, &event, sizeof event)) == static_cast<ssize_t>(sizeof event)) {
        switch (event.kind) {
        case 'p':
            job_ = event.value;
            break;
        case 's':
            stopped_ = true;
            break;
        case 'x':
            endStatus_ = event.value;
            // The time the record was read, which is later than the end itself if nobody was
            // pumping.
            endedAt_ = Clock::now();
            break;
        default:
            break;
        }
    }
    if (count == 0) {
        close(events_); // the shell has gone
        events_ = -1;
    }
}

// False while there is no status yet. The exit code has meaning only after WIFEXITED: on Linux
// code 3 arrives as status 768, not 3.
bool exitedWith(std::optional<int> status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// A program that catches the signal and then exits by itself does not count as killed by it.
bool killedBy(std::optional<int> status, int signal) {
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal;
}
