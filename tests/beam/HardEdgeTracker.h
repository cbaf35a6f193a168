// An independent tracker for the off-momentum closed orbit and its tunes: exact kinematics in the curved
// frame of each magnet, Runge-Kutta integration of the bodies, the dipole's hard-edge pole faces as rotated
// planes that the particle crosses and the gradient's share of the faces as MAD-X's second-order terms (the
// magnet as MAD-X and PTC define it), so that none of the program's face or body maps is reused.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace latticor::testing {

// One element of a cell, in the program's signs: K gradient (focusing x by -K), S sextupole strength (x'' = S
// (x^2 - z^2) / 2 in a straight magnet), angle [rad] (a horizontal bend turns left for a positive angle, a
// vertical one up), e1, e2 pole-face angles [rad]; a bend's half gap [m] and the fringe integrals of its faces.
struct TrackedElement {
    std::string type;  // DRIFT, QUADR, SEXTU, SBEND
    double L = 0, K = 0, angle = 0, e1 = 0, e2 = 0, S = 0;
    bool vertical = false;
    double gap = 0, fint1 = 0, fint2 = 0;
};

struct TrackedRing {
    std::vector<TrackedElement> cell;
    int cells = 1;
    // The fringe correction psi of a face goes with (1 + dp/p)^FringePower: -1 for the particle's own curvature,
    // 1 as PTC's exact model takes it (its fringe map multiplies by the particle's momentum where the curvature
    // divides by it), for the comparisons with PTC.
    int FringePower = -1;
};

// Canonical (x, px, z, pz), momenta in units of the reference momentum.
using TrackedState = std::array<double, 4>;

// The state after one cell for the momentum deviation d.
TrackedState TrackCell(TrackedState s, const TrackedRing& ring, double d);

// The closed orbit of dp/p = d at the start of the cell.
TrackedState TrackedClosedOrbit(const TrackedRing& ring, double d);

// Tunes (fractional parts of cells times the cell's phase advances) about the closed orbit of dp/p = d.
void TrackedTunes(const TrackedRing& ring, double d, double& qx, double& qz);

// dQ/(dp/p) from the tunes at dp/p = +-dp.
void TrackedChromaticity(const TrackedRing& ring, double dp, double& x, double& z);

// d mu/(dp/p) [rad] of the ring's cells as a line whose entry values are held, from orbits at dp/p = +-dp that
// enter on the entry dispersion (dx, dpx per dp/p, the slope's): the phase advances of the entry ellipses (beta,
// alpha of each plane) through the maps about them, taken in slopes.
void TrackedLinePhases(const TrackedRing& line, double betaX, double alphaX, double betaZ, double alphaZ, double dx,
                       double dpx, double dp, double& x, double& z);

}  // namespace latticor::testing
