// A hand-made pair of separatrix stores for the septum tests: an on-resonance separatrix of five turn triples in
// ResultPairsX whose arm 0 (turns 3j) runs outwards, and an off-resonance one of four triples in ResultPairsLong
// whose arm 1 (turns 3j - 1) does; the other two arms of each lie on the inner side.
#pragma once

#include "core/Globals.h"
#include "core/SeparatrixHelpers.h"
#include "optics/PhaseEllipses.h"
#include "tracking/SeparatrixSearch.h"

namespace latticor::testing {

constexpr int HandMadeOnPoints = 15, HandMadeOffPoints = 12;

inline void FillHandMadeSeparatrices() {
    auto set = [](PosPairTable& t, int k, double x, double xp) {
        t[2 * k - 1] = x;
        t[2 * k] = xp;
    };
    for (int j = 1; j <= 5; ++j) {
        set(ResultPairsX, 3 * j, 0.004 * j + 0.0005 * j * j, 0.0002 * j * j);
        set(ResultPairsX, 3 * j - 1, -0.002 * j, 0.0003 * j);
        set(ResultPairsX, 3 * j - 2, -0.002 * j, -0.0003 * j);
    }
    for (int j = 1; j <= 4; ++j) {
        set(ResultPairsLong, 3 * j - 1, 0.005 * j + 0.0003 * j * j, -0.0001 * j);
        set(ResultPairsLong, 3 * j, -0.003 * j, -0.0002 * j);
        set(ResultPairsLong, 3 * j - 2, -0.003 * j, 0.0002 * j);
    }
}

// The septum results of the hand-made stores with the septum at x (between their second and last triples), as
// the search leaves them: steps, angles, arms and triples, the septum points of both arms and the corners.
inline TSeparatrixSearch HandMadeSeptumResults(double x) {
    TSeparatrixSearch r;
    r.SeptumX = x;
    r.ResonanceDpP = -0.002, r.ExtractDpP = 0.001;
    SeptumCrossing(r.SeptumAngleOn, r.SeptumAngleOff, r.SpiralStepOn, r.SpiralStepOff, x, HandMadeOnPoints,
                   HandMadeOffPoints);
    double unused = 0;
    SeptumCrossing(r.SeptumAngleOnFar, unused, unused, unused, x + r.SpiralStepOn, HandMadeOnPoints,
                   HandMadeOffPoints);
    SeptumCrossing(unused, r.SeptumAngleOffFar, unused, unused, x + r.SpiralStepOff, HandMadeOnPoints,
                   HandMadeOffPoints);
    SeparatrixArm(ResultPairsX, HandMadeOnPoints, x, r.OnResArm, r.OnResSeptumTriple);
    SeparatrixArm(ResultPairsLong, HandMadeOffPoints, x, r.OffResArm, r.OffResSeptumTriple);
    const int on = 3 * r.OnResSeptumTriple - r.OnResArm, off = 3 * r.OffResSeptumTriple - r.OffResArm;
    ResultPairsX[2 * on - 1] = x, ResultPairsX[2 * on] = r.SeptumAngleOn;
    ResultPairsLong[2 * off - 1] = x, ResultPairsLong[2 * off] = r.SeptumAngleOff;
    WriteSegmentCorners(r);
    r.SeparatricesFound = true;
    return r;
}

}  // namespace latticor::testing
