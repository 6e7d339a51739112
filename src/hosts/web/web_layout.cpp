// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/web_layout.h"

#include "render/screen_image.h"

namespace {

// A smaller picture at whole rows is kept while it fills at least this share of the
// height the free 4:3 fit would take.
constexpr int LEAST_FILL_PERCENT = 80;

} // namespace

PixelRect fitWholeRows(int areaWidthPx, int areaHeightPx) {
    const PixelRect free = fitFourByThree(areaWidthPx, areaHeightPx);
    const int rowScale = free.heightPx / SCREEN_HEIGHT_PX;
    const int heightPx = rowScale * SCREEN_HEIGHT_PX;
    if (rowScale == 0 || heightPx * 100 < free.heightPx * LEAST_FILL_PERCENT) {
        return free;
    }
    const int widthPx = (heightPx * 4 + 1) / 3;
    return {(areaWidthPx - widthPx) / 2, (areaHeightPx - heightPx) / 2, widthPx, heightPx};
}
