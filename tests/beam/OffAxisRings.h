// The off-axis chromaticity tests' suite and the rings they share: the tracked cells built in the tables, the
// rings whose off-momentum orbits cross their magnets off the axes, the example ring's cells, the lattice given
// by its fields, the one-turn matrix of the element matrices, and the example ring with a rolled quadrupole.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "FringeRings.h"
#include "GradientBendRings.h"
#include "HardEdgeTracker.h"
#include "OrbitFixtures.h"
#include "beam/EnergyProfile.h"
#include "core/Accessors.h"
#include "core/FileTestSupport.h"
#include "core/Globals.h"
#include "optics/OpticsTestSupport.h"

namespace latticor::testing {

using OffAxisChromaticityTest = FileTest;

// Builds the ring of tracked cells in the tables for 2.5 GeV total energy protons.
inline const TrackedRing* BuiltRing = nullptr;
inline void BuildTrackedRing() { AddRingUnits(*BuiltRing); }

// MAD-X's ring_edges (tests/data/madx/ring_edges.madx): 12 cells of QF, D1, SF, D2, B, D2, QD, D1, B, D2 with
// combined-function sector bends of unequal pole faces.
inline TrackedRing RingEdgesCells() {
    const TrackedElement b{"SBEND", 1.6, 0.04, 2 * Pi / 24, 0.17, 0.05};
    return {{{"QUADR", 0.4, -0.85}, {"DRIFT", 0.45}, {"SEXTU", 0.15, 0, 0, 0, 0, -1.2}, {"DRIFT", 0.7}, b,
             {"DRIFT", 0.7}, {"QUADR", 0.4, 0.8}, {"DRIFT", 0.45}, b, {"DRIFT", 0.7}},
            12};
}

// Rings of combined-function bends with pole faces, and a thick sextupole, whose off-momentum closed orbits
// pass off the magnets' axes, and the ring of rectangular bends with fringe fields.
inline std::vector<std::pair<std::string, TrackedRing>> OffAxisRings() {
    std::vector<std::pair<std::string, TrackedRing>> rings;
    rings.push_back({"ring_edges", RingEdgesCells()});
    auto variant = [&](const std::string& name, double K, double e1, double e2, double S, bool vertical) {
        TrackedRing r = RingEdgesCells();
        for (TrackedElement& e : r.cell)
            if (e.type == "SBEND") e.K = K, e.e1 = e1, e.e2 = e2, e.S = S, e.vertical = vertical;
        rings.push_back({name, r});
    };
    variant("sextupole field in the bends", 0.04, 0.17, 0.05, -0.4, false);
    variant("focusing bends, negative faces", -0.04, -0.12, 0.2, 0, false);
    // (Without the sextupole, whose feed-down on the vertical dispersion would couple the planes.)
    variant("vertical combined-function bends", 0.04, 0.17, 0.05, 0, true);
    rings.back().second.cell[2].S = 0;
    TrackedRing mixed = RingEdgesCells();
    mixed.cell[8].angle = -Pi / 24, mixed.cell[8].e1 = 0.1, mixed.cell[8].K = -0.02;
    mixed.cell[4].angle = 5 * Pi / 24;
    rings.push_back({"bends of both signs", mixed});
    for (const TGradientBendRing& r : {LightSourceRing(), CheckRing()}) rings.push_back({r.name, r.ring});
    rings.push_back({FringeRings()[0].name, FringeRings()[0].ring});
    return rings;
}

// The example ring (examples/fodo-ring.lat): 8 cells of QF, D, B, D, QD, D, B, D with quadrupoles of 0.2 m and
// k = -/+1.2 m-2, drifts of 0.5 m and sector bends of 1.5 m turning by pi/8 with the gradient k (built by
// BuildTrackedRing; its energy does not enter the tunes).
inline TrackedRing ExampleRingCells(double k) {
    const TrackedElement b{"SBEND", 1.5, k, Pi / 8};
    return {{{"QUADR", 0.2, -1.2}, {"DRIFT", 0.5}, b, {"DRIFT", 0.5}, {"QUADR", 0.2, 1.2}, {"DRIFT", 0.5}, b,
             {"DRIFT", 0.5}},
            8};
}

// The lattice in the tables with every unit given by its fields, as at its nominal energy profile.
inline void ToFieldForm() {
    int status = 0;
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    for (int i = 1; i <= UnitCount; ++i) {
        const double bend = BendFieldXOf(i), gradient = QuadGradientOf(i), thin = ThinQuadFieldOf(i);
        NormalisedDef[i] = false;
        BendAngleX[i] = bend;
        QuadK[i] = gradient;
        ThinQuadKL[i] = thin;
    }
}

// The transverse one-turn matrix of the lattice in the tables, the product of its element matrices.
inline std::array<double, 16> OneTurnMatrix() {
    std::array<double, 16> M{};
    for (int k = 0; k < 4; ++k) M[static_cast<std::size_t>(5 * k)] = 1;
    for (int p = 1; p <= UnitCount; ++p) {
        std::array<double, 16> P{};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 4; ++k)
                    P[static_cast<std::size_t>(4 * r + c)] += RTable(r + 1, k + 1)[p] * M[static_cast<std::size_t>(4 * k + c)];
        M = P;
    }
    return M;
}

// The example FODO ring with its first quadrupole rolled by 0.3 rad.
inline void BuildExampleRingWithRolledQuadrupole() {
    BuildFodoRing(8);
    RollAngle[1] = 0.3;
}

}  // namespace latticor::testing
