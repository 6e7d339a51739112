// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/web_host.h"

#include "hosts/common/monotonic_clock.h"
#include "hosts/web/changed_area.h"
#include "hosts/web/web_keys.h"
#include "hosts/web/web_page.h"
#include "render/screen_image.h"

#include <array>

namespace {

double pageMs(std::int64_t clockNs) {
    return static_cast<double>(clockNs) / NS_PER_MS;
}

} // namespace

WebHost::WebHost(SpeakerOutput& speaker) : RealTimeHost(speaker) {
    startSchedule();
}

void WebHost::show(const ScreenState& screen) {
    const std::optional<CellArea> changed =
        shown_ ? changedArea(*shown_, screen) : std::optional(WHOLE_SCREEN);
    shown_ = screen;
    if (!changed) {
        return;
    }
    const RgbImage image = renderScreen(screen);
    web_draw(image.rgb.data(), (changed->firstColumn - 1) * CELL_WIDTH_PX,
             (changed->firstRow - 1) * CELL_HEIGHT_PX,
             (changed->lastColumn - changed->firstColumn + 1) * CELL_WIDTH_PX,
             (changed->lastRow - changed->firstRow + 1) * CELL_HEIGHT_PX);
}

void WebHost::waitUntil(std::int64_t scheduleMs) {
    const std::int64_t untilNs = deadlineNs(scheduleMs, monotonicNs());
    web_wait(static_cast<double>(shownMs_), static_cast<double>(scheduleMs), pageMs(untilNs));
    shownMs_ = scheduleMs;
    takeKeys();
}

std::int64_t WebHost::waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) {
    shownMs_ = RealTimeHost::waitForInput(scheduleMs, keyboard);
    return shownMs_;
}

TimeOfDay WebHost::timeOfDay() {
    std::array<int, 4> fields{};
    web_time_of_day(fields.data());
    return TimeOfDay{fields[0], fields[1], fields[2], fields[3]};
}

void WebHost::awaitEvents(std::optional<std::int64_t> untilNs) {
    if (!untilNs) {
        web_wait_for_key();
    } else if (*untilNs > monotonicNs()) {
        const auto shownMs = static_cast<double>(shownMs_);
        web_wait(shownMs, shownMs, pageMs(*untilNs));
    }
    takeKeys();
}

void WebHost::takeKeys() {
    std::array<char, 64> name{};
    for (int modifiers = web_take_key(name.data(), static_cast<int>(name.size())); modifiers >= 0;
         modifiers = web_take_key(name.data(), static_cast<int>(name.size()))) {
        for (const ConsoleKey& key : consoleKeysForKeyboardEvent(
                 name.data(), (modifiers & WEB_KEY_CONTROL) != 0, (modifiers & WEB_KEY_ALT) != 0)) {
            keyArrived(key);
        }
    }
}
