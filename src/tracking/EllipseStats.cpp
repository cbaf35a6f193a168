// Projection histogram and phase-space ellipse statistics of the particle store.
#include "tracking/EllipseStats.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "optics/PhaseEllipses.h"

namespace latticor {

// Bin edges are set up once, then each value finds its bin by binary search, so the cost grows as
// m log n instead of m times n.
void ProjectionHistogram(std::array<int, ProjectionBins + 1>& counts, int n, double c, std::span<const double> values,
                         int m) {
    if (n < 1 || n > ProjectionBins) throw std::out_of_range("ProjectionHistogram: bin count");
    if (m < 0 || static_cast<std::size_t>(m) > values.size()) throw std::out_of_range("ProjectionHistogram: values");
    // The whole array is cleared, so bins above n read 0 even after an earlier call with more
    // bins.
    counts.fill(0);
    const int h = n / 2;
    std::array<double, ProjectionBins + 1> upper{};
    // With n = 4 and c = 1 the edges are -0.5, 0, 0.5 and 1; slot 0 stays unused so that an edge's
    // index is its bin number.
    for (int i = 1; i <= n; ++i) upper[i] = 2 * c * (i - h) / n;
    // One pass: a value goes to the first bin whose upper edge lies above it, which is what differencing the
    // cumulative counts #(-c < v < u_i) gives, edges included.
    for (int j = 0; j < m; ++j) {
        const double v = values[j];
        // The negated test skips a NaN together with the values at or below -c.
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

// The ellipse equation in its own axes, multiplied through by (a b)^2 so that nothing is divided
// by a semi-axis. With a = 2, b = 1 and no tilt, A = 1, B = 4 and the right side is 4: (2, 0)
// gives 4 and is inside, (0, 1.1) gives 4.84 and is outside.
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
        // The background colour marks a slot without a live particle, so count must span the
        // stored slots, not just the live ones.
        if (static_cast<std::uint32_t>(ParticleInfo[p].Colour) == ScreenColourBackground) continue;
        ++s.Live;
        const bool inX = InsideEllipse(ex, ParticleX[2 * p - 1] - x0, ParticleX[2 * p] - xp0);
        const bool inZ = InsideEllipse(ez, ParticleZ[2 * p - 1] - z0, ParticleZ[2 * p] - zp0);
        nx += inX;
        nz += inZ;
        // Counted per particle, because the share inside both cannot be derived from the two
        // single-plane shares.
        nboth += inX && inZ;
    }
    if (s.Live == 0) return s;
    s.InX = 100.0 * nx / s.Live;
    s.InZ = 100.0 * nz / s.Live;
    s.InBoth = 100.0 * nboth / s.Live;
    return s;
}

bool TEllipseOverlays::Shown(int kind) const {
    return kind == EllipseFitted ? FittedEllipsesShown : kind == EllipseMatched ? MatchedEllipsesShown : CustomEllipsesShown;
}

std::uint32_t TEllipseOverlays::Colour(int kind) const {
    return kind == EllipseFitted ? FittedEllipseColour : kind == EllipseMatched ? MatchedEllipseColour : CustomEllipseColour;
}

// Fitted and matched centres are read from FittedTwiss, so they are only as recent as the last
// UpdateEllipseOverlays.
std::array<double, 4> TEllipseOverlays::Centre(int kind) const {
    if (kind == EllipseCustom) return CustomCentre;
    return {FittedTwiss[6], FittedTwiss[7], FittedTwiss[8], FittedTwiss[9]};
}

void UpdateEllipseOverlays(TEllipseOverlays& s, int count, int e) {
    auto& f = s.FittedTwiss;
    // The centroids come first in the argument list but sit at 6 to 9 in the table, and the
    // emittances come last but sit at 2 and 5.
    DistributionMoments(count, f[6], f[7], f[8], f[9], f[0], f[1], f[3], f[4], f[2], f[5]);
    // Rows follow the order of TEllipseKind, since the row number indexes Axes.
    const double twiss[3][6] = {{f[0], f[1], f[2], f[3], f[4], f[5]},
                                {BetaX[e], AlphaX[e], s.MatchedEmittanceX, BetaZ[e], AlphaZ[e], s.MatchedEmittanceZ},
                                {s.CustomTwiss[0], s.CustomTwiss[1], s.CustomTwiss[2], s.CustomTwiss[3],
                                 s.CustomTwiss[4], s.CustomTwiss[5]}};
    // Hidden kinds are computed too.
    for (int k = 0; k < 3; ++k) {
        const double* t = twiss[k];
        // A plane without a beta (no lattice functions) draws nothing rather than dividing by zero.
        s.Axes[k][0] = t[0] > 0 ? EllipseAxes(t[0], t[1], t[2], s.EllipseSigmasX) : TEllipseAxes{};
        s.Axes[k][1] = t[3] > 0 ? EllipseAxes(t[3], t[4], t[5], s.EllipseSigmasZ) : TEllipseAxes{};
    }
}

}  // namespace latticor
