// Statistics of the particle store for the distribution displays: the projection histogram of one coordinate
// and the phase-space ellipses laid over a beam (semi-axes, tilt, share of the live particles inside).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace latticor {

constexpr int ProjectionBins = 50;

// counts[1..n] := the values of values[0..m-1] binned over (-c, c): bin 1 holds -c < v < u_1, bin i > 1 holds
// u_(i-1) <= v < u_i with u_i = 2c (i - n div 2) / n; values at or beyond -c or c fall in no bin. n is 1..50.
void ProjectionHistogram(std::array<int, ProjectionBins + 1>& counts, int n, double c, std::span<const double> values,
                         int m);

// An ellipse of one phase-space plane: semi-axes (m or rad) and the tilt of the major axis from the position
// axis (rad, in (-pi/2, pi/2]).
struct TEllipseAxes {
    double Major = 0, Minor = 0, Tilt = 0;
};

// The ellipse gamma d^2 + 2 alpha d d' + beta d'^2 = N^2 eps 1e-6 of beta [m], alpha, emittance eps [pi mm mrad]
// and sigma count N.
TEllipseAxes EllipseAxes(double beta, double alpha, double emittance, double sigmas);

// Whether the offset (d, d') from the ellipse centre lies inside the ellipse or on it.
bool InsideEllipse(const TEllipseAxes& e, double d, double dp);

// Percentages of the live particles 1..count of the store inside the x-ellipse, the z-ellipse and both, the
// ellipses centred at (x0, xp0) and (z0, zp0); all 0 without a live particle.
struct TEllipseShares {
    double InX = 0, InZ = 0, InBoth = 0;
    int Live = 0;
};
TEllipseShares EllipseShares(int count, const TEllipseAxes& ex, const TEllipseAxes& ez, double x0, double xp0,
                             double z0, double zp0);

// The ellipse overlays of a distribution display: fitted ellipses (from the moments of the live particles),
// matched ones (lattice Twiss values at the current element) and user-customised ones, each an x- and a
// z-ellipse drawn at the sigma counts. Fitted and matched ellipses are centred at the centroid of the live
// particles, custom ones at CustomCentre.
enum TEllipseKind : int { EllipseFitted = 0, EllipseMatched = 1, EllipseCustom = 2 };

struct TEllipseOverlays {
    bool FittedEllipsesShown = false, MatchedEllipsesShown = false, CustomEllipsesShown = false;
    std::uint32_t FittedEllipseColour = 0x0000FF, MatchedEllipseColour = 0x00FF00, CustomEllipseColour = 0xFFFF00;
    double EllipseSigmasX = 2.236, EllipseSigmasZ = 2.236;
    double MatchedEmittanceX = 1, MatchedEmittanceZ = 1;  // pi mm mrad
    std::array<double, 6> CustomTwiss{1, 0, 1, 1, 0, 1};  // betaX [m], alphaX, emitX [pi mm mrad], betaZ, alphaZ, emitZ
    std::array<double, 4> CustomCentre{};                 // x [m], x' [rad], z [m], z' [rad]
    // betaX, alphaX, emitX, betaZ, alphaZ, emitZ, then the centroids x, x', z, z'.
    std::array<double, 10> FittedTwiss{};
    // Per kind: the x- and the z-ellipse, computed by UpdateEllipseOverlays.
    std::array<std::array<TEllipseAxes, 2>, 3> Axes{};

    bool Shown(int kind) const;
    std::uint32_t Colour(int kind) const;
    bool AnyShown() const { return FittedEllipsesShown || MatchedEllipsesShown || CustomEllipsesShown; }
    void HideAll() { FittedEllipsesShown = MatchedEllipsesShown = CustomEllipsesShown = false; }
    // The centre (x, x', z, z') of a kind's ellipses.
    std::array<double, 4> Centre(int kind) const;
};

// FittedTwiss from the live particles 1..count, and the axes of every kind; matched ellipses take the lattice
// Twiss values at position e.
void UpdateEllipseOverlays(TEllipseOverlays& s, int count, int e);

}  // namespace latticor
