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
// vertical one up), e1, e2 pole-face angles [rad].
struct TrackedElement {
    std::string type;  // DRIFT, QUADR, SEXTU, SBEND
    double L = 0, K = 0, angle = 0, e1 = 0, e2 = 0, S = 0;
    bool vertical = false;
};

struct TrackedRing {
    std::vector<TrackedElement> cell;
    int cells = 1;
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

}  // namespace latticor::testing
