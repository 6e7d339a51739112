// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"
#include "hosts/common/schedule_clock.h"
#include "hosts/window/window_keys.h"
#include "sound/speaker_output.h"

#include <SDL.h>
#include <cstdint>
#include <stdexcept>

// There is no graphical display to open a window on.
struct NoWindow : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the command line chose for the window.
struct WindowSettings {
    bool fullScreen = false; // from the start, as after Alt+Enter
};

// The console as the PC's colour text mode looked, in a window of its own: the VGA
// picture of the screen at 4:3, scaled with sharp pixels. Alt+Enter switches full screen;
// closing the window ends the program at once, as Ctrl-Break would.
class WindowHost final : public ConsoleHost {
public:
    static constexpr const char* TITLE = "Iron Vanguards";

    // Opens the window; throws NoWindow when there is no display SDL can use.
    WindowHost(SpeakerOutput& speaker, const WindowSettings& settings);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    StartupScreen startupScreen() override;
    void show(const ScreenView& screen) override;
    void waitUntil(std::int64_t scheduleMs) override;
    void collectInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) override;
    std::int64_t waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) override;
    void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) override;
    TimeOfDay timeOfDay() override;

private:
    // Handles every event that has arrived, waiting for the first up to timeoutMs.
    void pumpEvents(int timeoutMs);
    void handle(const SDL_Event& event);
    void present();
    void toggleFullScreen();

    SpeakerOutput& speaker_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    ScheduleClock clock_;
    PendingKeys arrived_;
    ScreenMemory shownMemory_{};
    int shownCursorColumn_ = 0;
    int shownCursorRow_ = 0;
    bool shownCursorHidden_ = true;
    bool everShown_ = false;
};
