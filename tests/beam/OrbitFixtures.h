// Rings and lines of the orbit tests: FODO cells with thick or thin quadrupoles and sector bends, analysed
// with the element matrices and the Twiss propagation as the ring and line windows do, and plain 2x2 matrix
// algebra on the element matrices for references that do not use the Twiss functions.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"
#include "support/PeriodicRing.h"

namespace latticor::testing {

// cells x (QF, D, B, D, QD, D, B, D): quadrupoles 0.5 m with k = -0.8 / +0.8 m-2, drifts 0.5 m, sector bends
// 2 m turning the ring once; 1 GeV protons.
inline void BuildFodoRing(int cells) {
    SetNamedBeam(1, 1.0);
    const double angle = 2 * std::numbers::pi / (2 * cells);
    for (int c = 0; c < cells; ++c) {
        QuadK[AddUnit("QF", "QUADR", 0.5)] = -0.8;
        AddUnit("D", "DRIFT", 0.5);
        BendAngleX[AddUnit("B", "SBEND", 2.0)] = angle;
        AddUnit("D", "DRIFT", 0.5);
        QuadK[AddUnit("QD", "QUADR", 0.5)] = 0.8;
        AddUnit("D", "DRIFT", 0.5);
        BendAngleX[AddUnit("B", "SBEND", 2.0)] = angle;
        AddUnit("D", "DRIFT", 0.5);
    }
}

// cells x (QF/2, D, B, D, QD, D, B, D, QF/2) with thin quadrupoles of kL = -1/3 (in two halves) and +1/3 m-1
// and 1 m drifts: position 1 is a symmetry point of the ring, where the dispersion has no slope.
inline void BuildThinQuadRing(int cells) {
    SetNamedBeam(1, 1.0);
    const double angle = 2 * std::numbers::pi / (2 * cells);
    for (int c = 0; c < cells; ++c) {
        ThinQuadKL[AddUnit("QF", "THINQ", 0)] = -1.0 / 6.0;
        AddUnit("D", "DRIFT", 1.0);
        BendAngleX[AddUnit("B", "SBEND", 2.0)] = angle;
        AddUnit("D", "DRIFT", 1.0);
        ThinQuadKL[AddUnit("QD", "THINQ", 0)] = 1.0 / 3.0;
        AddUnit("D", "DRIFT", 1.0);
        BendAngleX[AddUnit("B", "SBEND", 2.0)] = angle;
        AddUnit("D", "DRIFT", 1.0);
        ThinQuadKL[AddUnit("QF", "THINQ", 0)] = -1.0 / 6.0;
    }
}

// Energy profile and element matrices of the lattice in the tables.
inline void PrepareMatrices() {
    int status = 0;
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    ElemMatrices(false);
}

// Periodic Twiss functions of the closed ring in the ring window; TwissValid set.
inline void AnalyseRing() {
    PrepareMatrices();
    ASSERT_TRUE(PeriodicRingOptics());
    StatusFlags[TwissValid] = true;
}

// The same lattice as a transfer line entered with the periodic values.
inline void AnalyseLine() {
    AnalyseRing();
    WorkingWindow = "line";
    ClosedRing = false;
}

// A 2x2 plane matrix and a plane vector (position, slope).
using M2 = std::array<double, 4>;  // m11, m12, m21, m22
using V2 = std::array<double, 2>;

inline M2 Mul(const M2& a, const M2& b) {
    return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
            a[2] * b[1] + a[3] * b[3]};
}
inline V2 Apply(const M2& a, const V2& v) { return {a[0] * v[0] + a[1] * v[1], a[2] * v[0] + a[3] * v[1]}; }

// The plane block of the element matrix at i, read from the matrix tables (horizontal or vertical).
inline M2 Block(int i, bool horizontal) {
    return horizontal ? M2{R11[i], R12[i], R21[i], R22[i]} : M2{R33[i], R34[i], R43[i], R44[i]};
}

// One turn from the entrance of m back to it, element by element.
inline M2 OneTurn(int m, bool horizontal) {
    M2 t = {1, 0, 0, 1};
    for (int k = 0; k < UnitCount; ++k) t = Mul(Block((m - 1 + k) % UnitCount + 1, horizontal), t);
    return t;
}

// The fixed point (I - M)^-1 v of a one-turn matrix.
inline V2 FixedPoint(const M2& m, const V2& v) {
    const double a = 1 - m[0], b = -m[1], c = -m[2], d = 1 - m[3];
    const double det = a * d - b * c;
    return {(d * v[0] - b * v[1]) / det, (-c * v[0] + a * v[1]) / det};
}

}  // namespace latticor::testing
