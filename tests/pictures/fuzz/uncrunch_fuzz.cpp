// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target for the crunched picture decoder: any byte string, decoded at a few
// placements and lengths, must never make it read outside the stream or write outside the
// screen (the sanitizers see both, as the stream and the screen are heap blocks of their
// exact sizes), and a shorter length must write only cells that the whole stream writes too.
#include "pictures/uncrunch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::uint8_t UNTOUCHED = 0xA5;

std::unique_ptr<ScreenMemory> untouchedScreen() {
    auto screen = std::make_unique<ScreenMemory>();
    screen->fill(UNTOUCHED);
    return screen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> stream(data, data + std::min<std::size_t>(size, 65535));
    const auto length = static_cast<std::uint16_t>(stream.size());
    const auto row = static_cast<std::ptrdiff_t>(BYTES_PER_ROW);
    const auto screenBytes = static_cast<std::ptrdiff_t>(SCREEN_BYTES);

    // The top left, an odd offset, the last cell and the row above the screen.
    for (const std::ptrdiff_t startOffset :
         {std::ptrdiff_t{0}, std::ptrdiff_t{1}, screenBytes - 2, -row}) {
        const auto whole = untouchedScreen();
        uncrunch(stream, *whole, startOffset, length);

        // Drawing the whole stream over what its first half drew leaves no trace of the half.
        const auto halfThenWhole = untouchedScreen();
        uncrunch(stream, *halfThenWhole, startOffset, static_cast<std::uint16_t>(length / 2));
        uncrunch(stream, *halfThenWhole, startOffset, length);
        if (*halfThenWhole != *whole) {
            std::abort();
        }
    }
    return 0;
}
