// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_state.h"
#include "hosts/common/real_time_host.h"
#include "hosts/terminal/frame_writer.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/viewer/viewer_connection.h"
#include "hosts/viewer/viewer_terminal.h"
#include "sound/speaker_output.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Why the host ended the show by itself.
enum class ViewerEnding { None, TimeLimit, ServerStopped };

// Thrown out of the show when the server stops: the show is cut where it stands, in the
// opening too, where it would not look at a key for seconds.
struct ShowStopped {};

// The console shown to one viewer over a connection. Keys and sizes come from the
// connection; a screen goes out as the frame writer's difference from what the viewer
// has. Nothing queues: at most one update's unsent rest is held, and screens that come
// while it goes are only remembered, so that when the connection takes bytes again the
// newest one's difference follows.
class ViewerHost final : public RealTimeHost {
public:
    // At schedule time limitMs the host presses a key itself; when the server stops, it
    // throws ShowStopped from the show's next wait.
    ViewerHost(SpeakerOutput& speaker, ViewerConnection& connection, const ViewerTerminal& terminal,
               std::int64_t limitMs);

    bool breakArrived() const { return breakArrived_; }
    ViewerEnding ending() const { return ending_; }
    std::uint64_t bytesSent() const { return bytesSent_; }
    // How many bytes of an update wait to be sent; the newest screen may wait besides.
    std::size_t unsentBytes() const { return unsent_.size(); }

    // What the viewer was shown last, for what follows a stopped show: its wipe starts
    // from there, on a schedule started again.
    ScreenState startupScreen() override { return frame_; }
    void startAgain() { startSchedule(); }

    // Sends what is left of the show's screens and then closing, until untilNs on the
    // steady clock at the latest; true when all of it went. Throws ViewerGone.
    bool finish(std::string_view closing, std::int64_t untilNs);

private:
    void draw(const ScreenState& screen) override;
    void awaitEvents(std::optional<std::int64_t> untilNs) override;
    void takeInput(const ViewerInput& input);
    void pressEnd(ViewerEnding why);
    // Sends what the connection takes now; when an update has all gone and a newer screen
    // waits, its difference is the next to go.
    void send();

    ViewerConnection& connection_;
    FrameWriter writer_;
    KeyDecoder decoder_;
    TerminalSize size_;
    std::int64_t limitMs_;
    std::int64_t limitNs_; // the limit on the steady clock, for a wait without end
    ScreenState frame_;    // what the console showed last
    bool frameWaiting_ = false;
    std::string unsent_;
    std::uint64_t bytesSent_ = 0;
    bool breakArrived_ = false;
    ViewerEnding ending_ = ViewerEnding::None;
};
