// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// While it lives, whatever the process writes to standard error is dropped. The audio
// libraries under SDL report each device they fail to open there, which would land in
// the middle of a front end's screen, and the X and Wayland libraries each display they
// cannot reach, which the front end says in its own line.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};
