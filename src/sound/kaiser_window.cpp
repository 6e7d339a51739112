// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound/kaiser_window.h"

#include <cmath>

namespace {

// The modified Bessel function of the first kind, order 0, by its power series; the terms
// fall below the sum's precision well within the bound for the betas used (up to 24).
double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 200; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17) {
            break;
        }
    }
    return sum;
}

} // namespace

double kaiserWindow(double x, double beta) {
    return besselI0(beta * std::sqrt(1.0 - x * x)) / besselI0(beta);
}
