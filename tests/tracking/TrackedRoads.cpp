// The roads that take particles once round a ring in the tracking tests (see TrackedRoads.h).
#include "TrackedRoads.h"

#include <cmath>
#include <string>

#include "beam/OffMomentum.h"
#include "beam/ParticleColumns.h"
#include "core/Globals.h"
#include "optics/Chromaticity.h"
#include "support/TestSupport.h"
#include "tracking/DistribStep.h"
#include "tracking/MapTurn.h"
#include "tracking/ReducedLattice.h"
#include "tracking/SingleParticle.h"

namespace latticor::testing {

// Takes the same start points round the ring by single-particle tracking, by distribution steps
// and by map turns, so that their end points can be compared. Each point is x, x', z, z'; point j
// goes to particle j + 1 in the global tables, whose pair sits at 2i - 1 and 2i. The roads share
// global matrices and switches, so they must run one after another. On top of a road, differenced
// Jacobians give the off-momentum fixed point and its tunes, and from these the chromaticity.
void PutParticles(double dp, const Points& in) {
    for (std::size_t j = 0; j < in.size(); ++j) {
        const int i = static_cast<int>(j) + 1;
        ParticleX[2 * i - 1] = in[j][0], ParticleX[2 * i] = in[j][1];
        ParticleZ[2 * i - 1] = in[j][2], ParticleZ[2 * i] = in[j][3];
        ParticleInfo[i] = TParticleInfo{dp, 0x0000FF};
    }
}

Points TakeParticles(std::size_t n) {
    Points out(n);
    for (std::size_t j = 0; j < n; ++j) {
        const int i = static_cast<int>(j) + 1;
        out[j] = {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i]};
    }
    return out;
}

// The matrices for dp stay in the global tables until the last particle is through, then the
// nominal ones return. MultiTurn is switched on for more than one turn and put back afterwards.
// Each particle overwrites the orbit tables, so its exit coordinates, at position UnitCount + 1,
// are read before the next one starts.
Points SingleParticleTurns(double dp, const Points& in, int turns) {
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
Points SingleParticleRoad(double dp, const Points& in) { return SingleParticleTurns(dp, in, 1); }

// One StepElement call passes one unit, so two turns of a ten-unit ring take 20 calls. The
// baseline switch is global and is turned off again after the steps; the nominal state is captured
// before them and restored after.
Points DistributionTurns(double dp, const Points& in, int turns, bool shown, bool baseline) {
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
Points DistributionRoad(double dp, const Points& in, bool shown, bool baseline) {
    return DistributionTurns(dp, in, 1, shown, baseline);
}
Points ColumnsRoad(double dp, const Points& in) { return DistributionRoad(dp, in, false, false); }
Points BaselineColumnsRoad(double dp, const Points& in) { return DistributionRoad(dp, in, false, true); }
Points DrawnRoad(double dp, const Points& in) { return DistributionRoad(dp, in, true, false); }

Points MapTurns(double dp, const Points& in, int turns) {
    int status = 0;
    SaveNominalStrengths(status);
    EXPECT_EQ(status, OffMomentumDone);
    int map = 1;
    // The map index comes back as -1 when the tables have no room. With the map at unit 1 the turn
    // starts and ends where the other roads do.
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
Points MapRoad(double dp, const Points& in) { return MapTurns(dp, in, 1); }

std::vector<Points> EveryRoadAsTheSingleParticle(double dp, const Points& in) {
    const Points single = SingleParticleRoad(dp, in);
    std::vector<Points> outs;
    for (const NamedRoad& road : Roads) {
        SCOPED_TRACE(road.name);
        outs.push_back(road.road(dp, in));
        // The bound is absolute: 1e-15 on a coordinate of 1 mm is 1e-12 relative.
        for (std::size_t j = 0; j < in.size(); ++j)
            for (std::size_t k = 0; k < 4; ++k)
                ExpectClose(outs.back()[j][k], single[j][k], 0, 1e-15,
                            "particle " + std::to_string(j + 1) + ", coordinate " + std::to_string(k + 1));
    }
    return outs;
}

// Half the trace is the cosine of the phase advance, clamped so that rounding cannot push acos out
// of its domain. As acos covers half a turn, a negative m12 selects the other half: trace 0 with
// m12 = -1 gives 0.75, not 0.25. The integer part of the tune is not recovered.
double BlockTune(double m11, double m12, double m22) {
    const double q = std::acos(std::fmax(-1.0, std::fmin(1.0, (m11 + m22) / 2))) / (2 * Pi);
    return m12 < 0 ? 1 - q : q;
}

Point TurnWithJacobian(Road road, double dp, const Point& x, double (&J)[4][4]) {
    const double h[4] = {1e-7, 1e-8, 1e-7, 1e-8};  // steps of the differences [m, rad]
    Points probes{x};
    for (std::size_t k = 0; k < 4; ++k)
        for (double sign : {1.0, -1.0}) {
            Point p = x;
            p[k] += sign * h[k];
            probes.push_back(p);
        }
    // One call tracks nine probes: x itself at 0, then the plus and minus steps of coordinate k at
    // 1 + 2k and 2 + 2k. Their central difference fills column k of J and cancels quadratic terms.
    const Points out = road(dp, probes);
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t r = 0; r < 4; ++r) J[r][k] = (out[1 + 2 * k][r] - out[2 + 2 * k][r]) / (2 * h[k]);
    return out[0];
}

// Newton iteration from the linear dispersion orbit, at most 12 rounds. Cross-plane terms of J are
// left out of the step, and convergence needs small corrections in both planes in the same round.
// The tunes come from the last Jacobian.
FixedPoint FindFixedPoint(Road road, double dp) {
    FixedPoint f;
    f.x = {DispX[1] * dp, DispPrimeX[1] * dp, 0, 0};
    double J[4][4] = {};
    for (int it = 0; it < 12 && !f.converged; ++it) {
        const Point out = TurnWithJacobian(road, dp, f.x, J);
        // (J - 1) step = x - F(x), plane by plane.
        f.converged = true;
        for (int b : {0, 2}) {
            const double a11 = J[b][b] - 1, a12 = J[b][b + 1], a21 = J[b + 1][b], a22 = J[b + 1][b + 1] - 1;
            const double r1 = f.x[b] - out[b], r2 = f.x[b + 1] - out[b + 1];
            const double det = a11 * a22 - a12 * a21;
            const double s1 = (r1 * a22 - a12 * r2) / det, s2 = (a11 * r2 - a21 * r1) / det;
            f.x[b] += s1;
            f.x[b + 1] += s2;
            if (std::fabs(s1) > 1e-13 || std::fabs(s2) > 1e-14) f.converged = false;
        }
    }
    f.qx = BlockTune(J[0][0], J[0][1], J[1][1]);
    f.qz = BlockTune(J[2][2], J[2][3], J[3][3]);
    return f;
}

void ExpectChromaticityByTrackingIsTheRingWindows(Road road) {
    for (void (*formula)() : {RingChromaticity, RingChromaticity2}) {
        formula();
        // The formula's values are copied before tracking, which works on the same globals.
        // Integer parts of the tunes cancel in the difference below.
        const double cx = ChromX, cz = ChromZ;
        const double dp = 1e-5;
        const FixedPoint p = FindFixedPoint(road, dp), m = FindFixedPoint(road, -dp);
        // Tunes of differenced Jacobians carry some 1e-10, 5e-6 of a quotient over 2e-5; 3e-7 is seen.
        ExpectClose((p.qx - m.qx) / (2 * dp), cx, 1e-5, 1e-5, "dQx/(dp/p)");
        ExpectClose((p.qz - m.qz) / (2 * dp), cz, 1e-5, 1e-5, "dQz/(dp/p)");
    }
}

}  // namespace latticor::testing
