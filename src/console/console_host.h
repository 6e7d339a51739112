// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/keyboard_queue.h"
#include "console/screen_state.h"

#include <cstdint>

struct TimeOfDay {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
};

// The one part of the console that differs per front end. Times are the program's
// schedule: the sum of all its delays, in milliseconds from its start.
// Errors (docs/errors.md): a host that cannot be had throws a UserError from its
// constructor; after that its calls return nothing to check. A host ends the program
// only as the console does, by throwing ProgramExit, or by a signal once it has put the
// platform back.
class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;

    // What the screen holds when the program starts: its cells and the cursor's place.
    // The console starts with its usual cursor showing and takes TextAttr from the cell
    // under the cursor, so those two fields are not read.
    virtual ScreenState startupScreen() = 0;
    // Called whenever the program waits and before it ends: nothing changes on the
    // screen between two calls that a viewer could see.
    virtual void show(const ScreenState& screen) = 0;
    // The schedule reaches scheduleMs. A host may return before it has, where nothing is
    // seen or read until then: it owes the wait, and makes it up before it shows a change,
    // before it moves input into the keyboard and when the program ends. Speaker changes
    // carry their own times and need no wait.
    virtual void waitUntil(std::int64_t scheduleMs) = 0;
    // Moves the keys and Ctrl-Break that have arrived by scheduleMs into the keyboard.
    virtual void collectInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) = 0;
    // Blocks until a key or Ctrl-Break arrives, moves it into the keyboard and returns
    // the schedule time at which it arrived (never before scheduleMs).
    virtual std::int64_t waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) = 0;
    // The speaker from scheduleMs on: a square wave of pitchHz, or silence for 0.
    virtual void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) = 0;
    virtual TimeOfDay timeOfDay() = 0;
    // The program ends at scheduleMs, its last screen shown: returns once the schedule has
    // reached it. A host whose waits always wait has nothing left to do.
    virtual void endAt(std::int64_t /*scheduleMs*/) {}
};
