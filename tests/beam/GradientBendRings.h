// Rings of bends that carry a gradient, with PTC's tunes on their off-momentum closed orbits: the lattices of
// the off-axis tests of the beam kernel and of the ring window.
#pragma once

#include <vector>

#include "HardEdgeTracker.h"

namespace latticor::testing {

// PTC's tunes on the closed orbit of dp/p = dp, the integers added.
struct TPtcOffAxisTunes {
    double dp, qx, qz;
};

struct TGradientBendRing {
    const char* name;
    TrackedRing ring;
    double qx, qz;                       // PTC's tunes at dp/p = 0
    std::vector<TPtcOffAxisTunes> ptc;   // at dp/p = -3e-3, -1e-3, 1e-3, 3e-3
};

// The rings of tests/data/madx/offmom_gradient_bends.madx with PTC's tunes as that file prints them (ptc_twiss,
// icase=5, closed_orbit on the exact model with time=false, so that deltap is dp/p): a light source of 12 cells
// with two rectangular bends of a defocusing gradient each, and a check ring of 16 cells with a sector bend of a
// focusing gradient, unequal faces and a sextupole field and a rectangular bend of a defocusing gradient.
TGradientBendRing LightSourceRing();
TGradientBendRing CheckRing();
// The light sources of the off-momentum tracking tests (tests/data/madx/track_light_source1.madx and its check
// ring track_light_source2.madx: rectangular bends of a defocusing gradient, strong sextupoles), with PTC's tunes
// as those files print them, the integers of MAD-X's TWISS added.
TGradientBendRing TrackedLightSource1();
TGradientBendRing TrackedLightSource2();

// The units of the ring's cells appended to the tables, each element of a cell with its own name, for 2.5 GeV
// total-energy protons (the optics of normalised strengths do not depend on the energy).
void AddRingUnits(const TrackedRing& ring);

}  // namespace latticor::testing
