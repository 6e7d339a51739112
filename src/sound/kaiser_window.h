// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The Kaiser window of shape beta at x, from -1 at its first point to 1 at its last
// (|x| <= 1): I0(beta * sqrt(1 - x^2)) / I0(beta), 1 at the centre.
double kaiserWindow(double x, double beta);
