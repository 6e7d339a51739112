// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/program_exit.h"
#include "hosts/headless/headless_host.h"
#include "pictures/built_in_pictures.h"
#include "pictures/uncrunch.h"
#include "show/run_intro.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// The first screen the intro shows with a picture on it, and the screen shown just before.
struct PictureShow {
    ScreenMemory before{};
    ScreenMemory with{};
};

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
        ScreenMemory drawn = show.before;
        uncrunch(stream, drawn, 0, static_cast<std::uint16_t>(stream.size()));
        if (std::equal(drawn.begin() + cellOffset(1, 4), drawn.begin() + cellOffset(1, 23),
                       show.with.begin() + cellOffset(1, 4))) {
            which = number;
        }
    }
    return which;
}

// The picture each time of day gives, worked out by hand: the seed is the hundredths of a
// second since midnight; the first draw steps the generator once, state * 1664525 +
// 1013904223 modulo 2^32, and below(2) is that state's top bit, so picture 1 for a state
// under 2^31 = 2,147,483,648 and picture 2 from there on.
struct HandWorkedChoice {
    TimeOfDay time;
    int picture;
};

const HandWorkedChoice CHOICES[] = {
    {{0, 0, 0, 0}, 1},     // seed 0: state 1,013,904,223
    {{0, 1, 0, 0}, 2},     // seed 6,000: state 2,411,119,631
    {{3, 3, 3, 3}, 2},     // seed 1,098,303: state 3,805,604,498
    {{7, 30, 12, 45}, 1},  // seed 2,701,245: state 472,978,936
    {{9, 0, 2, 0}, 2},     // seed 3,240,200: state 4,223,852,743
    {{9, 0, 2, 50}, 1},    // seed 3,240,250: state 12,111,697 (the hundredths count)
    {{12, 0, 0, 0}, 1},    // seed 4,320,000: state 1,986,650,719
    {{13, 5, 59, 99}, 2},  // seed 4,715,999: state 4,006,889,906
    {{23, 59, 59, 99}, 2}, // seed 8,639,999: state 2,957,732,690
};

std::string clockText(const TimeOfDay& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", time.hours, time.minutes, time.seconds,
                  time.hundredths);
    return text;
}

TEST(PictureChoice, TheTimeOfDayPicksThePictureWorkedOutByHand) {
    for (const HandWorkedChoice& choice : CHOICES) {
        EXPECT_EQ(pictureIn(firstPictureShow(choice.time, std::nullopt)), choice.picture)
            << clockText(choice.time);
    }
}

TEST(PictureChoice, AGivenPictureReplacesTheRandomOne) {
    for (const HandWorkedChoice& choice : CHOICES) {
        const int other = 3 - choice.picture;
        EXPECT_EQ(pictureIn(firstPictureShow(choice.time, other)), other) << clockText(choice.time);
    }
}

} // namespace
