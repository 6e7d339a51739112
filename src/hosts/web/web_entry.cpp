// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's script calls in the intro's module.
#include "console/program_exit.h"
#include "hosts/web/page_speaker.h"
#include "hosts/web/start_screen.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_layout.h"
#include "hosts/web/web_page.h"
#include "render/screen_image.h"
#include "show/run_intro.h"

#include <emscripten/emscripten.h>
#include <optional>

extern "C" {

// The whole intro; returns its exit code. A picture of 1 or 2 replaces the random choice.
EMSCRIPTEN_KEEPALIVE int intro_run(int picture) {
    PageSpeaker speaker;
    WebHost host(speaker);
    try {
        runIntro(host, picture == 1 || picture == 2 ? std::optional(picture) : std::nullopt);
    } catch (const ProgramExit& exit) {
        web_ended(exit.code, static_cast<double>(host.reachedMs()));
        return exit.code;
    }
}

// The size of the screen's image, which the page's canvas takes.
EMSCRIPTEN_KEEPALIVE int intro_screen_width_px() {
    return SCREEN_WIDTH_PX;
}

EMSCRIPTEN_KEEPALIVE int intro_screen_height_px() {
    return SCREEN_HEIGHT_PX;
}

// The page's own screen before the intro starts, in the same VGA text mode.
EMSCRIPTEN_KEEPALIVE void intro_draw_start_screen() {
    const RgbImage image = renderScreen(startScreen());
    web_draw(image.rgb.data(), 0, 0, image.widthPx, image.heightPx);
}

// The picture's place in an area of the page: x, y, width and height in device pixels.
EMSCRIPTEN_KEEPALIVE void intro_layout(int areaWidthPx, int areaHeightPx, int* viewport) {
    const PixelRect fit = fitWholeRows(areaWidthPx, areaHeightPx);
    viewport[0] = fit.xPx;
    viewport[1] = fit.yPx;
    viewport[2] = fit.widthPx;
    viewport[3] = fit.heightPx;
}
}
