// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/program_exit.h"
#include "console/random_numbers.h"
#include "driver/run_intro.h"
#include "hosts/headless/headless_host.h"
#include "pictures/built_in_pictures.h"
#include "pictures/uncrunch.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace {

// The first screen the intro shows with a picture on it, and the screen shown just before.
struct PictureShow {
    // Overwritten by each show until a picture appears, and later used as the ground on which
    // pictureIn redraws the candidates.
    ScreenMemory before{};
    ScreenMemory with{};
};

// Recognises a picture screen by the cell at column 1 of row 25: character byte 223, followed by
// attribute byte 8.
bool framed(const ScreenMemory& memory) {
    return memory[cellOffset(1, 25)] == 223 && memory[cellOffset(1, 25) + 1] == 8;
}

PictureShow firstPictureShow(const TimeOfDay& time, std::optional<int> picture) {
    HeadlessHost host;
    host.setTimeOfDay(time);
    host.pressKeyAt(0);
    PictureShow show;
    bool found = false;
    host.observeShows([&](std::int64_t, const ScreenState& screen) {
        // Later shows are ignored, so the two screens stay a matching pair.
        if (found) {
            return;
        }
        if (framed(screen.cells)) {
            show.with = screen.cells;
            found = true;
        } else {
            show.before = screen.cells;
        }
    });
    try {
        runIntro(host, picture);
    } catch (const ProgramExit&) {
    }
    EXPECT_TRUE(found) << "no picture was shown";
    return show;
}

// Which picture the show holds: rows 4 to 22 as the picture draws them over the screen
// before it. 0 for neither.
int pictureIn(const PictureShow& show) {
    int which = 0;
    for (const auto& [number, stream] :
         {std::pair{1, std::span<const std::uint8_t>(PICTURE_ONE)},
          std::pair{2, std::span<const std::uint8_t>(PICTURE_TWO)}}) {
        // Each candidate gets a fresh copy, so cells drawn by picture one cannot affect the
        // comparison for picture two.
        ScreenMemory drawn = show.before;
        uncrunch(stream, drawn, 0, static_cast<std::uint16_t>(stream.size()));
        // The range is half-open: the offset of row 23 is one past the last byte of row 22.
        if (std::equal(drawn.begin() + cellOffset(1, 4), drawn.begin() + cellOffset(1, 23),
                       show.with.begin() + cellOffset(1, 4))) {
            which = number;
        }
    }
    return which;
}

// The console seeds its random numbers with the hundredths of a second of the day.
int randomPicture(const TimeOfDay& time) {
    RandomNumbers random;
    // Counts hundredths since midnight: 7:30:12.45 gives 27012 * 100 + 45 = 2701245. The last
    // moment of the day gives 8639999, well within 32 bits.
    random.seed(static_cast<std::uint32_t>(
        ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths));
    return random.below(2) + 1;
}

const TimeOfDay TIMES[] = {{0, 0, 0, 0},    {0, 0, 0, 1},    {7, 30, 12, 45},  {12, 0, 0, 0},
                           {13, 5, 59, 99}, {18, 44, 2, 10}, {23, 59, 59, 99}, {3, 3, 3, 3}};

TEST(PictureChoice, TheTimeOfDayPicksEitherPicture) {
    std::set<int> seen;
    for (const TimeOfDay& time : TIMES) {
        const int shown = pictureIn(firstPictureShow(time, std::nullopt));
        EXPECT_EQ(shown, randomPicture(time)) << time.hours << ":" << time.minutes;
        seen.insert(shown);
    }
    // Fails if the listed times all draw the same picture, or if a show matched neither and gave
    // 0.
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
}

TEST(PictureChoice, AGivenPictureReplacesTheRandomOne) {
    for (const TimeOfDay& time : TIMES) {
        // Turns 1 into 2 and 2 into 1, so a run that ignored the given number would show the wrong
        // picture.
        const int other = 3 - randomPicture(time);
        EXPECT_EQ(pictureIn(firstPictureShow(time, other)), other);
    }
}

} // namespace
