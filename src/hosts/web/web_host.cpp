// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/web_host.h"

#include "console/startup_screen.h"
#include "hosts/web/changed_area.h"
#include "hosts/web/web_keys.h"
#include "hosts/web/web_page.h"
#include "render/screen_image.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double NS_PER_MS = 1e6;

std::int64_t pageNowNs() {
    return std::llround(web_now_ms() * NS_PER_MS);
}

double pageMs(std::int64_t clockNs) {
    return static_cast<double>(clockNs) / NS_PER_MS;
}

} // namespace

WebHost::WebHost() : clock_(pageNowNs()) {
    web_schedule_origin(pageMs(clock_.originNs()));
}

StartupScreen WebHost::startupScreen() {
    return blankGreyScreen();
}

void WebHost::show(const ScreenView& screen) {
    std::optional<CursorCell> cursor;
    if (!screen.cursorHidden) {
        cursor = CursorCell{screen.cursorColumn, screen.cursorRow};
    }
    std::optional<CursorCell> shownCursor;
    if (everShown_ && !shownCursorHidden_) {
        shownCursor = CursorCell{shownCursorColumn_, shownCursorRow_};
    }
    const std::optional<CellArea> changed =
        everShown_ ? changedArea(shownMemory_, shownCursor, screen.memory, cursor)
                   : std::optional(WHOLE_SCREEN);
    shownMemory_ = screen.memory;
    shownCursorColumn_ = screen.cursorColumn;
    shownCursorRow_ = screen.cursorRow;
    shownCursorHidden_ = screen.cursorHidden;
    everShown_ = true;
    if (!changed) {
        return;
    }
    const RgbImage image = renderScreen(screen.memory, cursor);
    web_draw(image.rgb.data(), (changed->firstColumn - 1) * CELL_WIDTH_PX,
             (changed->firstRow - 1) * CELL_HEIGHT_PX,
             (changed->lastColumn - changed->firstColumn + 1) * CELL_WIDTH_PX,
             (changed->lastRow - changed->firstRow + 1) * CELL_HEIGHT_PX);
}

void WebHost::waitUntil(std::int64_t scheduleMs) {
    const std::int64_t originBeforeNs = clock_.originNs();
    const std::int64_t deadlineNs = clock_.deadlineNs(scheduleMs, pageNowNs());
    if (clock_.originNs() != originBeforeNs) {
        web_schedule_origin(pageMs(clock_.originNs()));
    }
    web_wait(static_cast<double>(shownMs_), static_cast<double>(scheduleMs), pageMs(deadlineNs));
    shownMs_ = scheduleMs;
}

void WebHost::collectInput(std::int64_t /*scheduleMs*/, KeyboardQueue& keyboard) {
    takeKeys();
    arrived_.deliverTo(keyboard);
}

std::int64_t WebHost::waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) {
    takeKeys();
    while (arrived_.empty()) {
        web_wait_for_key();
        takeKeys();
    }
    arrived_.deliverTo(keyboard);
    const std::int64_t arrivedMs = std::max(scheduleMs, clock_.scheduleMsAt(pageNowNs()));
    shownMs_ = arrivedMs;
    return arrivedMs;
}

void WebHost::setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) {
    web_tone(static_cast<double>(scheduleMs), pitchHz);
}

TimeOfDay WebHost::timeOfDay() {
    std::array<int, 4> fields{};
    web_time_of_day(fields.data());
    return TimeOfDay{fields[0], fields[1], fields[2], fields[3]};
}

void WebHost::takeKeys() {
    std::array<char, 64> name{};
    for (int modifiers = web_take_key(name.data(), static_cast<int>(name.size())); modifiers >= 0;
         modifiers = web_take_key(name.data(), static_cast<int>(name.size()))) {
        for (const ConsoleKey& key : consoleKeysForKeyboardEvent(
                 name.data(), (modifiers & WEB_KEY_CONTROL) != 0, (modifiers & WEB_KEY_ALT) != 0)) {
            arrived_.push(key);
        }
    }
}
