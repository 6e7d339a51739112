// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/common/real_time_host.h"
#include "hosts/window/scaled_screen.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/window_settings.h"
#include "sound/speaker_output.h"

#include <SDL.h>
#include <cstdint>
#include <optional>

// The console as the PC's colour text mode looked, in a window of its own: the VGA
// picture of the screen at 4:3, scaled with sharp pixels. Alt+Enter switches full screen
// (without a window manager to grant it, the window is made to cover the display);
// closing the window ends the program at once, as Ctrl-Break would. The window's title is
// the game's, GAME_TITLE, and its icon the desktop's, built in (window_icon.h).
class WindowHost final : public RealTimeHost {
public:
    // Opens the window; throws NoWindow when there is no display SDL can show it on. Any
    // call after that throws DisplayClosed once the display has gone.
    WindowHost(SpeakerOutput& speaker, const WindowSettings& settings);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

private:
    void draw(const ScreenState& screen) override;
    void awaitEvents(std::optional<std::int64_t> untilNs) override;
    // Handles every event that has arrived, waiting for the first up to timeoutMs.
    void pumpEvents(int timeoutMs);
    void handle(const SDL_Event& event);
    // The window's pixels, after it opened or changed size, with everything drawn again;
    // false when SDL has none to give.
    bool takeWindowPixels();
    // Everything drawn again and handed to the display.
    void present();
    void toggleFullScreen();
    void toggleCoveringTheDisplay();
    void checkDisplay() const;

    SDL_Window* window_ = nullptr;
    ScaledScreen picture_;
    // Where the window stood before it was made to cover the display, while it does.
    std::optional<SDL_Rect> windowedBounds_;
};
