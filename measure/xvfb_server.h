// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>

struct XvfbFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A virtual X server (Xvfb) of its own for a window front end: on a display number it
// picks itself, its output thrown away, ended when this ends or the process that started
// it dies.
class XvfbServer {
public:
    // geometry as Xvfb's -screen takes it, "WIDTHxHEIGHTxDEPTH". Throws XvfbFailure when
    // the server does not come up within ten seconds.
    explicit XvfbServer(const std::string& geometry);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // As DISPLAY names it, ":N".
    const std::string& displayName() const { return displayName_; }
    // Ends the server; the resources it used from its start.
    rusage stop();

private:
    pid_t pid_ = -1;
    std::string displayName_;
};
