// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>

// The band-limited step's shape: BLEP_WIDTH samples around the step,
// BLEP_PHASES fractional positions of the step between two samples, and the last row once
// more for an offset of exactly 1. The native build tabulates it (tools/blep-table) so that
// the program never computes it, and the tests compare that table with this design; the web
// page's speaker makes it as it starts, where 49 KB of table were over a quarter of the page.
inline constexpr int BLEP_HALF_WIDTH = 24; // samples each side of the step that it touches
inline constexpr int BLEP_WIDTH = 2 * BLEP_HALF_WIDTH;
inline constexpr int BLEP_PHASES = 256;

using BlepRow = std::array<float, BLEP_WIDTH>;
using BlepRows = std::array<BlepRow, BLEP_PHASES + 1>;

// Row p holds the step's value (0 long before it, 1 long after) at j - BLEP_HALF_WIDTH + p /
// BLEP_PHASES samples from the step, j = 0..BLEP_WIDTH-1: the integral of a Kaiser-windowed
// sinc, integrated in integrationSubsteps steps between two tabulated points. The build
// tabulates it with the default; a program that makes the table as it starts may take
// fewer steps, for a table within a few millionths of it.
inline constexpr int BLEP_INTEGRATION_SUBSTEPS = 16;
BlepRows designBlepRows(int integrationSubsteps = BLEP_INTEGRATION_SUBSTEPS);
