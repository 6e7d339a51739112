// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/program_exit.h"
#include "hosts/headless/headless_host.h"
#include "show/run_intro.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs the whole intro on a headless host with a fixed time of day and a single key or Ctrl-Break,
// reduces the run to text lines and compares them with a stored file. fingerprint makes the lines,
// readLines loads the stored ones, and differences reports where each kind of line first parts.
// When INTRO_GOLDEN_WRITE is set in the environment, the files are written instead of compared and
// the test counts as skipped. keyAtMs is the time of the Ctrl-Break if ctrlBreak is true,
// otherwise that of the key.
struct GoldenRun {
    const char* file;
    TimeOfDay timeOfDay;
    std::int64_t keyAtMs;
    bool ctrlBreak;
};

// Midnight draws picture one and a minute past it picture two (the picture choice test
// works both out by hand).
constexpr std::array RUNS = {
    GoldenRun{"picture-one-key-at-30000.txt", {0, 0, 0, 0}, 30'000, false},
    GoldenRun{"picture-two-key-at-30000.txt", {0, 1, 0, 0}, 30'000, false},
    GoldenRun{"ctrl-break-at-9000.txt", {0, 0, 0, 0}, 9'000, true},
};

// FNV-1a, 64 bits, over the cells, the cursor and TextAttr.
std::uint64_t screenHash(const ScreenState& screen) {
    std::uint64_t hash = 14695981039346656037ULL;
    // The product wraps modulo 2^64, as unsigned arithmetic does. The result depends on the order
    // of the bytes, so adding or moving a mix call changes the hashes and the stored files must be
    // written again.
    const auto mix = [&hash](std::uint8_t byte) { hash = (hash ^ byte) * 1099511628211ULL; };
    for (const std::uint8_t byte : screen.cells) {
        mix(byte);
    }
    mix(static_cast<std::uint8_t>(screen.cursorColumn));
    mix(static_cast<std::uint8_t>(screen.cursorRow));
    mix(screen.cursorHidden ? 1 : 0);
    mix(screen.textAttr);
    return hash;
}

std::string line(const char* kind, std::int64_t atMs, const std::string& value) {
    return std::string(kind) + " " + std::to_string(atMs) + " " + value;
}

std::string hex(std::uint64_t value) {
    // Holds sixteen digits and the terminating null. The zero padding gives each hash the same
    // width.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// One line for the way the run ended, then one for every speaker change, then one for
// every screen shown: "KIND MS VALUE".
std::vector<std::string> fingerprint(const GoldenRun& run) {
    HeadlessHost host;
    host.setTimeOfDay(run.timeOfDay);
    if (run.ctrlBreak) {
        host.breakAt(run.keyAtMs);
    } else {
        host.pressKeyAt(run.keyAtMs);
    }
    // Collected apart because the shows happen during the run, while the exit line that leads the
    // fingerprint is known only after it.
    std::vector<std::string> shows;
    host.observeShows([&shows](std::int64_t atMs, const ScreenState& screen) {
        shows.push_back(line("show", atMs, hex(screenHash(screen))));
    });
    // Stays -1 if the intro returns without throwing ProgramExit, which keeps that ending distinct
    // in the exit line.
    int exitCode = -1;
    try {
        runIntro(host);
    } catch (const ProgramExit& exit) {
        exitCode = exit.code;
    }
    std::vector<std::string> lines{line("exit", host.nowMs(), std::to_string(exitCode))};
    for (const ToneChange& tone : host.tones()) {
        lines.push_back(line("tone", tone.atMs, std::to_string(tone.pitchHz)));
    }
    lines.insert(lines.end(), shows.begin(), shows.end());
    return lines;
}

std::string goldenPath(const GoldenRun& run) {
    return std::string(GOLDEN_RUN_DIR) + "/" + run.file;
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    // A file that cannot be opened yields no lines, which the test reports as a missing
    // fingerprint.
    for (std::string text; std::getline(in, text);) {
        lines.push_back(text);
    }
    return lines;
}

void writeLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path);
    for (const std::string& text : lines) {
        out << text << '\n';
    }
}

std::string kindOf(const std::string& text) {
    return text.substr(0, text.find(' '));
}

std::int64_t timeOf(const std::string& text) {
    // strtoll skips the blank after the kind and stops at the one after the number, so "tone 80
    // 440" gives 80.
    return std::strtoll(text.c_str() + kindOf(text).size(), nullptr, 10);
}

struct NumberedLine {
    std::size_t number; // 1-based, in the whole fingerprint
    std::string text;
};

// Filtering keeps each line's place in the whole list, so a report can point into the stored file:
// the line at index 2 is number 3, however few of its kind precede it.
std::vector<NumberedLine> ofKind(const std::vector<std::string>& lines, const std::string& kind) {
    std::vector<NumberedLine> chosen;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (kindOf(lines[index]) == kind) {
            chosen.push_back({index + 1, lines[index]});
        }
    }
    return chosen;
}

struct Difference {
    std::int64_t atMs;
    std::string text;
};

std::string described(const std::vector<NumberedLine>& lines, std::size_t index) {
    // The index is one past the end when this list ran out first, so the other has a line too
    // many.
    if (index == lines.size()) {
        return "nothing more";
    }
    return "\"" + lines[index].text + "\" (line " + std::to_string(lines[index].number) + ")";
}

// Where two lists of one kind first part, at the earlier time of the two lines there.
std::optional<Difference> firstDifference(const std::vector<NumberedLine>& expected,
                                          const std::vector<NumberedLine>& actual) {
    std::size_t index = 0;
    while (index < expected.size() && index < actual.size() &&
           expected[index].text == actual[index].text) {
        ++index;
    }
    // Both lists ended together, so they are equal. Past this point at least one has a line at
    // index.
    if (index == expected.size() && index == actual.size()) {
        return std::nullopt;
    }
    // Starts at the largest value so that the first line found replaces it. If "tone 80 440" was
    // expected and "tone 75 440" came, the difference is put at 75; if one list has ended, the
    // other's time stands alone.
    std::int64_t atMs = std::numeric_limits<std::int64_t>::max();
    for (const auto* lines : {&expected, &actual}) {
        if (index < lines->size()) {
            atMs = std::min(atMs, timeOf((*lines)[index].text));
        }
    }
    return Difference{atMs, "expected " + described(expected, index) + ", the run gave " +
                                described(actual, index)};
}

// The first difference of each kind, earliest first; empty when the run matches.
std::string differences(const std::vector<std::string>& expected,
                        const std::vector<std::string>& actual) {
    std::vector<std::pair<std::string, Difference>> found;
    // Comparing kind by kind keeps one extra tone from shifting the screens after it out of step
    // and reporting them as different too.
    for (const char* kind : {"exit", "tone", "show"}) {
        if (auto difference = firstDifference(ofKind(expected, kind), ofKind(actual, kind))) {
            found.emplace_back(kind, *difference);
        }
    }
    // Puts the earliest difference at the top of the report. The order of kinds that part at the
    // same time is unspecified, as std::sort is not stable.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.second.atMs < b.second.atMs; });
    std::string report;
    for (const auto& [kind, difference] : found) {
        report += "  first " + kind + " difference at " + std::to_string(difference.atMs) +
                  " ms: " + difference.text + "\n";
    }
    return report;
}

TEST(GoldenRun, EachRunMatchesItsFingerprint) {
    // Being set is enough; the variable's value is not looked at, so even an empty one counts.
    const bool regenerate = std::getenv("INTRO_GOLDEN_WRITE") != nullptr;
    for (const GoldenRun& run : RUNS) {
        const std::vector<std::string> actual = fingerprint(run);
        if (regenerate) {
            writeLines(goldenPath(run), actual);
            continue;
        }
        const std::vector<std::string> expected = readLines(goldenPath(run));
        // A missing or empty file ends the test here, before the remaining runs, whereas a
        // mismatch below is recorded and the loop goes on.
        ASSERT_FALSE(expected.empty()) << "no fingerprint in " << goldenPath(run);
        const std::string report = differences(expected, actual);
        EXPECT_TRUE(report.empty()) << run.file << " differs from this build's run:\n"
                                    << report << "See the README beside it.";
    }
    if (regenerate) {
        GTEST_SKIP() << "fingerprints written to " << GOLDEN_RUN_DIR;
    }
}

} // namespace
