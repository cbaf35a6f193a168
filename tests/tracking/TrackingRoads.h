// The roads a particle takes round a ring, as the windows run them, for the tracking tests: single-particle
// tracking over turns, the distribution window's element steps (as columns on the processor's vector path or on
// the SSE2 baseline, or drawn particle by particle) and the map window's turns on the reduced lattice.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "beam/OffMomentum.h"
#include "beam/ParticleColumns.h"
#include "core/Globals.h"
#include "tracking/DistribStep.h"
#include "tracking/MapTurn.h"
#include "tracking/ReducedLattice.h"
#include "tracking/SingleParticle.h"

namespace latticor::testing {

using Point = std::array<double, 4>;  // x [m], x' [rad], z [m], z' [rad]
using Points = std::vector<Point>;

// The particles into the particle store at dp/p, from particle 1 on.
inline void PutParticles(double dp, const Points& in) {
    for (std::size_t j = 0; j < in.size(); ++j) {
        const int i = static_cast<int>(j) + 1;
        ParticleX[2 * i - 1] = in[j][0], ParticleX[2 * i] = in[j][1];
        ParticleZ[2 * i - 1] = in[j][2], ParticleZ[2 * i] = in[j][3];
        ParticleInfo[i] = TParticleInfo{dp, 0x0000FF};
    }
}

// The first n particles of the store.
inline Points TakeParticles(std::size_t n) {
    Points out(n);
    for (std::size_t j = 0; j < n; ++j) {
        const int i = static_cast<int>(j) + 1;
        out[j] = {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i]};
    }
    return out;
}

// Single-particle tracking as the tracking dialog runs it: matrices for the particle's momentum with the start
// element as reference, one turn to the exit (over more turns the turns before the last tracked without being
// kept), the nominal matrices back.
inline Points SingleParticleTurns(double dp, const Points& in, int turns) {
    int status = 0;
    PrepareSingleParticleMatrices(status, 1, dp);
    EXPECT_EQ(status, SingleMatricesReady);
    const bool multiTurn = MultiTurn;
    MultiTurn = multiTurn || turns > 1;
    Points out;
    const int e = UnitCount + 1;
    for (const Point& p : in) {
        TSingleParticleRun r;
        r.X = p[0], r.XSlope = p[1], r.Z = p[2], r.ZSlope = p[3], r.DpP = dp;
        r.FirstTurn = turns, r.Turns = 1;
        TrackSingleParticle(r);
        out.push_back({OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e]});
    }
    MultiTurn = multiTurn;
    RestoreNominalMatrices(status, 1);
    EXPECT_EQ(status, OffMomentumDone);
    return out;
}

// The distribution window's element steps over turns: the beam as columns (on the processor's vector path or on
// the SSE2 baseline) or drawn particle by particle.
inline Points DistributionTurns(double dp, const Points& in, int turns, bool shown, bool baseline) {
    PutParticles(dp, in);
    TDistributionTracker t;
    t.StoredParticles = t.LiveParticles = static_cast<int>(in.size());
    t.SimulationShown = shown;
    t.ShowWall = false;
    t.CaptureNominal();
    UseBaselineColumns(baseline);
    for (int k = 0; k < turns * UnitCount; ++k) EXPECT_EQ(t.StepElement(), StepDone);
    UseBaselineColumns(false);
    EXPECT_EQ(t.LiveParticles, static_cast<int>(in.size()));
    t.Nominal.Restore();
    return TakeParticles(in.size());
}

// Map turns at unit 1 on the reduced lattice as the map window builds it, which the turn rebuilds for the
// particles' momentum.
inline Points MapTurns(double dp, const Points& in, int turns) {
    int status = 0;
    SaveNominalStrengths(status);
    EXPECT_EQ(status, OffMomentumDone);
    int map = 1;
    BuildReducedLattice(map);
    EXPECT_EQ(map, 1);
    TMapTurnState s;
    s.MapElement = 1;
    s.StoredParticles = s.LiveParticles = static_cast<int>(in.size());
    PutParticles(dp, in);
    for (int t = 0; t < turns; ++t) EXPECT_EQ(TrackMapTurn(s), MapTurnDone);
    EXPECT_EQ(s.LiveParticles, static_cast<int>(in.size()));
    return TakeParticles(in.size());
}

}  // namespace latticor::testing
