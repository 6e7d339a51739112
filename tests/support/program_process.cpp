// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/program_process.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a program in a child process made by fork and exec, either gathering its output until it
// ends or leaving it running. Both ways have the child redirect its standard streams first, then
// call the caller's setup, and call execProgram last. runProgram drains the two pipes before it
// waits for the child; startProgram returns the process id at once and leaves the waiting to its
// caller.
[[noreturn]] void execProgram(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output the child
    // inherited from its parent.
    _exit(127);
}

} // namespace

bool ProgramRun::exitedWith(int code) const {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

int ProgramRun::exitCode() const {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProgramRun runProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const ChildSetup& setup) {
    int outputPipe[2];
    int errorPipe[2];
    // Close-on-exec drops the pipes' own descriptors at exec, while the copies dup2 makes stay
    // open as the program's streams.
    if (pipe2(outputPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for the program");
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(outputPipe[1], STDOUT_FILENO);
        dup2(errorPipe[1], STDERR_FILENO);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        if (setup) {
            setup();
        }
        execProgram(path, arguments);
    }
    // While the parent holds a write end, read never reports end of file and the loop below would
    // not finish.
    close(outputPipe[1]);
    close(errorPipe[1]);
    ProgramRun run;
    std::array<pollfd, 2> streams{{{outputPipe[0], POLLIN, 0}, {errorPipe[0], POLLIN, 0}}};
    std::array<std::string*, 2> into{&run.output, &run.errors};
    int open = 2;
    while (open > 0) {
        // Waiting on both pipes together keeps a program that fills one from blocking while the
        // other is read.
        if (poll(streams.data(), streams.size(), -1) < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t index = 0; index < streams.size(); ++index) {
            if (streams[index].fd < 0 || streams[index].revents == 0) {
                continue;
            }
            std::array<char, 4096> buffer{};
            const ssize_t count = read(streams[index].fd, buffer.data(), buffer.size());
            if (count > 0) {
                into[index]->append(buffer.data(), static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                close(streams[index].fd);
                // poll passes over a negative descriptor, so a finished stream stays in its slot.
                streams[index].fd = -1;
                --open;
            }
        }
    }
    waitpid(child, &run.status, 0);
    return run;
}

pid_t startProgram(const std::string& path, const std::vector<std::string>& arguments,
                   const ChildSetup& setup) {
    const pid_t child = fork();
    if (child == 0) {
        const int nothing = open("/dev/null", O_RDWR);
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            dup2(nothing, stream);
        }
        if (setup) {
            setup();
        }
        execProgram(path, arguments);
    }
    return child;
}
