// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A PulseAudio server of the test's own, started by scripts/sound-server.sh in a private
// directory for as long as the object lives: one null sink whose monitor records what is
// played to it. Stopped and started again, it answers at the same address.
class SoundServer {
public:
    static constexpr const char* MONITOR = "intro_test.monitor";

    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool started() const { return started_; }
    // NAME=value lines that point a client (and SDL's pulseaudio driver) at this server.
    const std::vector<std::string>& clientEnvironment() const { return clientEnvironment_; }
    // Sets clientEnvironment() in this process's own environment, for a client in it.
    void pointThisProcessAtIt() const;
    // The times a client's stream ran dry so far, by the server's own log.
    int underrunsLogged() const;
    // The playback streams clients have opened so far, by the log; the server's own
    // silence is not counted.
    int streamsLogged() const;
    // The playback streams opened so far by clients that gave that application name.
    int streamsOfApplicationLogged(std::string_view applicationName) const;
    // The server's process, for what it costs; -1 when it is not running.
    pid_t serverPid() const;
    void stop();
    // Starts it again after stop(), at the same address.
    bool start();
    // Stops and continues the server's process (SIGSTOP, SIGCONT): a server that hangs.
    void pause() const;
    void resume() const;

private:
    // The lines of the log that tell of the event, but for the server's own silence.
    int linesLogged(std::string_view event, std::string_view ownSilence) const;

    std::string directory_;
    std::vector<std::string> clientEnvironment_;
    bool started_ = false;
};

// parec recording the server's monitor, 48 kHz mono 16-bit, from construction to stop().
class MonitorRecording {
public:
    explicit MonitorRecording(const SoundServer& server);
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    // Ends the recording and returns what it holds.
    std::vector<std::int16_t> stop();

private:
    std::string path_;
    pid_t recorder_ = -1;
};
