// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/accept_preference.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {

// Runs prefersHtml over a table of Accept headers, including those browsers and command-line
// clients send, each with the expected choice between HTML and plain text.
struct AcceptCase {
    std::string_view accept;
    bool html;
};

constexpr AcceptCase ACCEPT_CASES[] = {
    {"", false},
    {"*/*", false}, // curl, wget
    {"text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,"
     "image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.7",
     true},                                                                    // Chromium
    {"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", true}, // Firefox
    {"TEXT/HTML", true},
    {"text/plain, text/html;q=0.5", false},
    {"text/plain;q=0.4, text/html;q=0.5", true},
    {"text/*;q=0.9, text/html", true},
    {"text/html;q=0, */*", false},
    {"text/html;level=1;q=0.95, text/plain;q=0.9", true},
    {"text/html;q=bogus, */*;q=0.1", false},
    {"image/png", false},
};

TEST(PrefersHtml, RanksTextHtmlAgainstTextPlainByTheMostSpecificRange) {
    for (const AcceptCase& c : ACCEPT_CASES) {
        EXPECT_EQ(prefersHtml(c.accept), c.html) << c.accept;
    }
}

} // namespace
