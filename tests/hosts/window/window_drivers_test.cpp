// SPDX-License-Identifier: GPL-2.0-or-later
// SDL_VIDEODRIVER's value read as SDL reads it.
#include "hosts/window/window_drivers.h"

#include <gtest/gtest.h>

namespace {

// Pairs a driver setting with whether it should count as known, and runs namesAKnownDriver on each
// pair against one fixed list.
struct Chosen {
    const char* value;
    bool known;
};

// GoogleTest finds this by argument type and prints the setting instead of the struct's raw bytes.
void PrintTo(const Chosen& chosen, std::ostream* out) {
    *out << '"' << chosen.value << '"';
}

class VideoDriverChosen : public testing::TestWithParam<Chosen> {};

TEST_P(VideoDriverChosen, NamesAKnownDriverAsSdlMatchesThem) {
    const std::vector<std::string> known = {"x11", "wayland", "KMSDRM", "offscreen"};
    EXPECT_EQ(namesAKnownDriver(GetParam().value, known), GetParam().known) << GetParam().value;
}

// One known name in a comma-separated list is enough, case is ignored, and part of a name does not
// match.
INSTANTIATE_TEST_SUITE_P(Values, VideoDriverChosen,
                         testing::Values(Chosen{"x11", true}, Chosen{"kmsdrm", true},
                                         Chosen{"bogus", false}, Chosen{"bogus,wayland", true},
                                         Chosen{"x1", false}, Chosen{"x11x", false},
                                         Chosen{",", false}, Chosen{"", false}));

} // namespace
