// SPDX-License-Identifier: GPL-2.0-or-later
#include "intro_icon.h"

#include "hosts/headless/headless_host.h"
#include "icon_image.h"
#include "show/run_intro.h"

namespace {

// At 10 s the opening is over and the main show is up.
constexpr std::int64_t SHOWN_AT_MS = 10'000;
// From this size up the icon is the whole screen with picture two, which spells the game's
// name.
constexpr int SMALLEST_SCREEN_ICON_PX = 48;
constexpr int SCREEN_PICTURE = 2;
// Below it the whole screen shrinks to a smudge; the icon is the T of the maker's letters
// on picture one, its top bar and stem a few pixels wide even at 16, the red band across.
constexpr int DETAIL_PICTURE = 1;
constexpr int DETAIL_FIRST_COLUMN = 9;
constexpr int DETAIL_FIRST_ROW = 7;
constexpr int DETAIL_LAST_COLUMN = 28;
constexpr int DETAIL_LAST_ROW = 17;

ScreenState mainShow(int picture) {
    HeadlessHost host;
    host.stopAt(SHOWN_AT_MS);
    ScreenState shown;
    host.observeShows([&shown](std::int64_t, const ScreenState& screen) { shown = screen; });
    try {
        runIntro(host, picture);
    } catch (const RunStopped&) {
    }
    return shown;
}

} // namespace

RgbaImage introIcon(int sizePx) {
    if (sizePx >= SMALLEST_SCREEN_ICON_PX) {
        return iconOf(renderScreen(mainShow(SCREEN_PICTURE)), sizePx);
    }
    const RgbImage detail = cellsOf(renderScreen(mainShow(DETAIL_PICTURE)), DETAIL_FIRST_COLUMN,
                                    DETAIL_FIRST_ROW, DETAIL_LAST_COLUMN, DETAIL_LAST_ROW);
    return iconOf(detail, sizePx);
}
