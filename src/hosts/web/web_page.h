// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// What the page does for the intro (web_page.js hands each call to the page's script).
// Clock times are milliseconds on the page's monotonic clock, performance.now(), the
// steady clock of the wasm build.
extern "C" {
// Returns at deadlineMs, with the page's events handled meanwhile. Suspends the program
// (Asyncify).
void web_wait(double deadlineMs);
// Returns once a key has come; suspends the program meanwhile.
void web_wait_for_key();
// The screen that stands from scheduleMs on is about to be drawn; a test may hold the
// program here, suspended, to look at the one before.
void web_before_draw(double scheduleMs);
// The screen's RGB image, intro_screen_width_px() x intro_screen_height_px() (web_entry.cpp);
// only the rectangle given has changed since the last draw.
void web_draw(const std::uint8_t* rgb, int xPx, int yPx, int widthPx, int heightPx);
// The next key press the page took in: its KeyboardEvent.key as UTF-8 into name and its
// modifiers (WEB_KEY_CONTROL, WEB_KEY_ALT), or -1 when there is none.
int web_take_key(char* name, int capacity);
// Schedule time 0 is at originMs on the page's clock from now on.
void web_schedule_origin(double originMs);
void web_tone(double scheduleMs, int pitchHz);
// hours, minutes, seconds, hundredths
void web_time_of_day(int* fields);
// The program ended at scheduleMs with exitCode.
void web_ended(int exitCode, double scheduleMs);
}

inline constexpr int WEB_KEY_CONTROL = 1;
inline constexpr int WEB_KEY_ALT = 2;
