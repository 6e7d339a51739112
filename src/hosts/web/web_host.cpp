// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/web_host.h"

#include "hosts/common/monotonic_clock.h"
#include "hosts/web/changed_area.h"
#include "hosts/web/web_keys.h"
#include "hosts/web/web_page.h"

#include <array>
#include <vector>

// Connects the console's waits, screens and keys to calls on the page. Waiting and drawing can
// both suspend the program, so each then drains the page's key presses through takeKeys, which
// hands them to keyArrived. A draw compares the new screen with drawn_, renders the changed rows
// into image_ and tells the page which rectangle to refresh.
WebHost::WebHost(SpeakerOutput& speaker)
    : RealTimeHost(speaker), image_{SCREEN_WIDTH_PX, SCREEN_HEIGHT_PX,
                                    std::vector<std::uint8_t>(
                                        static_cast<std::size_t>(SCREEN_WIDTH_PX) *
                                        SCREEN_HEIGHT_PX * 3)} {
    startSchedule();
}

TimeOfDay WebHost::timeOfDay() {
    std::array<int, 4> fields{};
    web_time_of_day(fields.data());
    return TimeOfDay{fields[0], fields[1], fields[2], fields[3]};
}

void WebHost::awaitEvents(std::optional<std::int64_t> untilNs) {
    // Without a deadline only a key ends the wait; a deadline already past skips the suspension,
    // but keys are still taken.
    if (!untilNs) {
        web_wait_for_key();
    } else if (*untilNs > monotonicNs()) {
        web_wait(static_cast<double>(*untilNs) / static_cast<double>(NS_PER_MS));
    }
    takeKeys();
}

void WebHost::draw(const ScreenState& screen) {
    const std::optional<CellArea> changed =
        drawn_ ? changedArea(*drawn_, screen) : std::optional(WHOLE_SCREEN);
    if (!changed) {
        return;
    }
    web_before_draw(static_cast<double>(reachedMs()));
    // The page may have held the program here: it takes events in whenever the program is
    // suspended, and a hold long enough to be a stall starts the schedule again from the
    // present before the next tones go out.
    takeKeys();
    deadlineNs(reachedMs(), monotonicNs());
    drawn_ = screen;
    renderRows(screen, changed->firstRow, changed->lastRow, image_);
    // Cells are 1-based and inclusive, pixels 0-based with a size: columns 3 to 5 begin two cell
    // widths in and span three.
    web_draw(image_.rgb.data(), (changed->firstColumn - 1) * CELL_WIDTH_PX,
             (changed->firstRow - 1) * CELL_HEIGHT_PX,
             (changed->lastColumn - changed->firstColumn + 1) * CELL_WIDTH_PX,
             (changed->lastRow - changed->firstRow + 1) * CELL_HEIGHT_PX);
}

void WebHost::takeKeys() {
    std::array<char, 64> name{};
    // A negative result means no press is left; one press may yield several console keys or none.
    for (int modifiers = web_take_key(name.data(), static_cast<int>(name.size())); modifiers >= 0;
         modifiers = web_take_key(name.data(), static_cast<int>(name.size()))) {
        for (const ConsoleKey& key : consoleKeysForKeyboardEvent(
                 name.data(), (modifiers & WEB_KEY_CONTROL) != 0, (modifiers & WEB_KEY_ALT) != 0)) {
            keyArrived(key);
        }
    }
}
