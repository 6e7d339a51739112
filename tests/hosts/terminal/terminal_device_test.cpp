// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_device.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string pattern(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t at = 0; at < length; ++at) {
        bytes[at] = static_cast<char>(at * 7 % 251);
    }
    return bytes;
}

// Far more than a pipe holds, written without blocking while a reader takes it: every
// write that would block is finished, in order, with nothing dropped.
TEST(WriteWhole, FinishesWritesThatWouldBlock) {
    const std::string bytes = pattern(1 << 20);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t reader = fork();
    if (reader == 0) {
        close(ends[1]);
        std::string received;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(ends[0], buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(count));
        }
        _exit(received == bytes ? 0 : 1);
    }
    close(ends[0]);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    EXPECT_TRUE(writeWhole(ends[1], bytes.data(), bytes.size()));
    close(ends[1]);
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(WriteWhole, ReportsARefusedWrite) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(writeWhole(ends[1], "x", 1));
    std::signal(SIGPIPE, previous);
    close(ends[1]);
}

} // namespace
