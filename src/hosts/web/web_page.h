// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// What the page does for the intro (web_page.js hands each call to the page's script).
// Clock times are milliseconds on the page's monotonic clock, performance.now().
extern "C" {
double web_now_ms();
// The 720 x 400 RGB image; only the rectangle given has changed since the last draw.
void web_draw(const std::uint8_t* rgb, int xPx, int yPx, int widthPx, int heightPx);
// Returns at deadlineMs, the clock time of scheduleMs, with the page's events handled
// meanwhile; the screen drawn last stands from shownMs on. Suspends the program (Asyncify).
void web_wait(double shownMs, double scheduleMs, double deadlineMs);
// Returns once a key has come; suspends the program meanwhile.
void web_wait_for_key();
// The next key press the page took in: its KeyboardEvent.key as UTF-8 into name and its
// modifiers (WEB_KEY_CONTROL, WEB_KEY_ALT), or -1 when there is none.
int web_take_key(char* name, int capacity);
// Schedule time 0 is at originMs on the page's clock from now on.
void web_schedule_origin(double originMs);
void web_tone(double scheduleMs, int pitchHz);
// hours, minutes, seconds, hundredths
void web_time_of_day(int* fields);
}

inline constexpr int WEB_KEY_CONTROL = 1;
inline constexpr int WEB_KEY_ALT = 2;
