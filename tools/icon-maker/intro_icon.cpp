// SPDX-License-Identifier: GPL-2.0-or-later
#include "intro_icon.h"

#include "hosts/headless/headless_host.h"
#include "icon_image.h"
#include "show/run_intro.h"

namespace {

// Picture two spells the game's name; at 10 s the opening is over and the main show is up.
constexpr int ICON_PICTURE = 2;
constexpr std::int64_t SHOWN_AT_MS = 10'000;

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
    return iconOf(renderScreen(mainShow(ICON_PICTURE)), sizePx);
}
