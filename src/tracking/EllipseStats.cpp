// Projection histogram and phase-space ellipse statistics of the particle store.
#include "tracking/EllipseStats.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/Globals.h"
#include "optics/PhaseEllipses.h"

namespace latticor {

void ProjectionHistogram(std::array<int, ProjectionBins + 1>& counts, int n, double c, std::span<const double> values,
                         int m) {
    if (n < 1 || n > ProjectionBins) throw std::out_of_range("ProjectionHistogram: bin count");
    if (m < 0 || static_cast<std::size_t>(m) > values.size()) throw std::out_of_range("ProjectionHistogram: values");
    counts.fill(0);
    const int h = n / 2;
    std::array<double, ProjectionBins + 1> upper{};
    for (int i = 1; i <= n; ++i) upper[i] = 2 * c * (i - h) / n;
    // One pass: a value goes to the first bin whose upper edge lies above it, which is what differencing the
    // cumulative counts #(-c < v < u_i) gives, edges included.
    for (int j = 0; j < m; ++j) {
        const double v = values[j];
        if (!(v > -c)) continue;
        const auto* first = std::upper_bound(upper.begin() + 1, upper.begin() + n + 1, v);
        if (first != upper.begin() + n + 1) ++counts[first - upper.begin()];
    }
}

TEllipseAxes EllipseAxes(double beta, double alpha, double emittance, double sigmas) {
    TEllipseAxes e;
    EllipseAxesFromTwiss(e.Major, e.Minor, e.Tilt, beta, alpha, emittance, sigmas);
    return e;
}

bool InsideEllipse(const TEllipseAxes& e, double d, double dp) {
    const double a = e.Major, b = e.Minor, c = std::cos(e.Tilt), s = std::sin(e.Tilt);
    const double A = (b * c) * (b * c) + (a * s) * (a * s);
    const double B = (b * s) * (b * s) + (a * c) * (a * c);
    const double C = std::sin(2 * e.Tilt) * (b * b - a * a);
    const double lhs = A * d * d + B * dp * dp + C * d * dp, rhs = (a * b) * (a * b);
    // Points on the ellipse count as inside: allow the rounding of the coefficients.
    return lhs <= rhs * (1 + 1e-12);
}

TEllipseShares EllipseShares(int count, const TEllipseAxes& ex, const TEllipseAxes& ez, double x0, double xp0,
                             double z0, double zp0) {
    TEllipseShares s;
    int nx = 0, nz = 0, nboth = 0;
    for (int p = 1; p <= count; ++p) {
        if (static_cast<std::uint32_t>(ParticleInfo[p].Colour) == ScreenColourBackground) continue;
        ++s.Live;
        const bool inX = InsideEllipse(ex, ParticleX[2 * p - 1] - x0, ParticleX[2 * p] - xp0);
        const bool inZ = InsideEllipse(ez, ParticleZ[2 * p - 1] - z0, ParticleZ[2 * p] - zp0);
        nx += inX;
        nz += inZ;
        nboth += inX && inZ;
    }
    if (s.Live == 0) return s;
    s.InX = 100.0 * nx / s.Live;
    s.InZ = 100.0 * nz / s.Live;
    s.InBoth = 100.0 * nboth / s.Live;
    return s;
}

}  // namespace latticor
