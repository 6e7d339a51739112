// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>

// Holds the background tune as constant data: one row for each step of a bar, with the trill's
// figure and its pitches. The four bars share the 24 rows, since a row carries one pitch pair for
// bars one to three and another for bar four. The stage counts set how long each figure trills,
// and the longer one also sizes the vibrato table.
inline constexpr int TRILL_STAGES_HELD = 8;
inline constexpr int TRILL_STAGES_REST = 6;
inline constexpr int STEPS_PER_BAR = 24;
inline constexpr int BARS = 4;

// The shared vibrato of trill stage i = 1..8: trunc(1.1 * sin(5 * i)), sine in radians.
inline constexpr std::array<std::int16_t, TRILL_STAGES_HELD> VIBRATO_OFFSETS = {-1, 0,  0, 1,
                                                                                0,  -1, 0, 0};

enum class TrillFigure { Held, Rest };

// The two pitches alternate within each stage, first then second; equal ones make a single tone
// that only the vibrato moves.
struct TrillPitches {
    std::int16_t firstHz;
    std::int16_t secondHz;
};

struct TuneStep {
    TrillFigure figure;
    TrillPitches barsOneToThree;
    TrillPitches barFour;
};

inline constexpr TrillFigure HELD = TrillFigure::Held;
inline constexpr TrillFigure REST = TrillFigure::Rest;

// Row n holds step n + 1. Bar four differs only in steps 1 to 12, where it keeps to 98 and 147 Hz
// while the other bars change between 82/110 and 82/100.
inline constexpr std::array<TuneStep, STEPS_PER_BAR> TUNE_STEPS = {{
    {HELD, {82, 110}, {98, 147}},   {REST, {82, 100}, {98, 147}},   // 1, 2
    {HELD, {82, 110}, {98, 147}},   {REST, {82, 100}, {98, 147}},   // 3, 4
    {HELD, {82, 110}, {98, 147}},   {REST, {82, 100}, {98, 147}},   // 5, 6
    {HELD, {82, 110}, {98, 147}},   {REST, {82, 100}, {98, 147}},   // 7, 8
    {HELD, {82, 110}, {98, 147}},   {REST, {82, 100}, {98, 147}},   // 9, 10
    {HELD, {82, 110}, {98, 147}},   {REST, {82, 100}, {98, 147}},   // 11, 12
    {HELD, {117, 117}, {117, 117}}, {REST, {117, 117}, {117, 117}}, // 13, 14
    {HELD, {93, 93}, {93, 93}},     {REST, {93, 93}, {93, 93}},     // 15, 16
    {HELD, {98, 98}, {98, 98}},     {REST, {98, 98}, {98, 98}},     // 17, 18
    {HELD, {123, 123}, {123, 123}}, {REST, {123, 123}, {123, 123}}, // 19, 20
    {HELD, {117, 117}, {117, 117}}, {REST, {117, 117}, {117, 117}}, // 21, 22
    {HELD, {98, 98}, {98, 98}},     {REST, {98, 98}, {98, 98}},     // 23, 24
}};
