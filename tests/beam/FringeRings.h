// Rings of bends whose faces carry fringe integrals, with PTC's numbers: the rings of
// tests/data/madx/fringe_rings_job.madx (ring_fint_rbend.seq, ring_fint_sbend.seq) as cells of the hard-edge
// tracker, shared by the off-axis tests of the beam kernel, the tracking tests and the ring window's.
#pragma once

#include <string>
#include <vector>

#include "HardEdgeTracker.h"

namespace latticor::testing {

// PTC's fractional tunes on the closed orbit of dp/p = dp.
struct TPtcFringeTunes {
    double dp, qx, qz;
};

// PTC's chromaticities by ptc_normal: dQ/(dp/p) and d2Q/d(dp/p)2 of each plane.
struct TPtcChromaticities {
    double x, z, x2, z2;
};

struct TFringeRing {
    std::string name;
    std::string file;                        // the saved sequence in tests/data/madx
    TrackedRing ring;                        // in the program's signs, the fringe integrals as saved
    double qx, qz;                           // PTC's tunes at dp/p = 0, the integers added
    std::vector<TPtcFringeTunes> ptc;        // at dp/p = -1e-2, -3e-3, -1e-3, 1e-3, 3e-3, 1e-2
    TPtcChromaticities ptcChromaticity;      // the fringe integrals as saved
    std::vector<TPtcFringeTunes> ptcNone;    // every fringe integral 0, at the same dp/p
    TPtcChromaticities ptcNoneChromaticity;  // every fringe integral 0
};

// The rings of fringe_rings_job.madx with PTC's numbers as fringe_rings_ptc.madx prints them (exact model,
// ptc_setswitch fringe=false, time=false so that deltap is dp/p): 16 FODO cells of rectangular bends of a weak
// gradient with FINT 0.4, and 12 cells of a sector bend of a gradient with unequal faces and FINT 0.5, FINTX 0.3,
// a rectangular bend and a sector bend without gradient or face angles, with fringe integrals of their own.
std::vector<TFringeRing> FringeRings();

// The ring with every fringe integral 0.
TrackedRing WithoutFringes(TrackedRing ring);

// d2Q/d(dp/p)2 from tunes at dp/p = -2d, -d, 0, d, 2d, Richardson's combination of the second differences (the
// truncation goes with d^4).
double SecondDerivative(const double (&q)[5], double d);

}  // namespace latticor::testing
