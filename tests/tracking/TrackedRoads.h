// The roads that take particles once round a ring in the tracking tests, by which each test tracks: the
// single-particle tracking, the distribution's element steps (as columns, on the SSE2 baseline, drawn) and the map
// turn; the fixed point of a road's turn at a momentum and the tunes about it.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace latticor::testing {

using Point = std::array<double, 4>;  // x [m], x' [rad], z [m], z' [rad]
using Points = std::vector<Point>;

// The particles in as the distribution's particles 1.. of momentum deviation dp, and the first n of them back.
void PutParticles(double dp, const Points& in);
Points TakeParticles(std::size_t n);

// The particles at dp/p once round the ring from unit 1 by one road.
using Road = Points (*)(double dp, const Points& in);

// Single-particle tracking as the tracking dialog runs it: matrices for the particle's momentum with the start
// element as reference, turns to the exit (the turns before the last tracked without being kept), the nominal
// matrices back.
Points SingleParticleTurns(double dp, const Points& in, int turns);
Points SingleParticleRoad(double dp, const Points& in);
// The distribution window's element steps over turns: the beam as columns (on the processor's vector path or on
// the SSE2 baseline) or drawn particle by particle.
Points DistributionTurns(double dp, const Points& in, int turns, bool shown, bool baseline);
Points DistributionRoad(double dp, const Points& in, bool shown, bool baseline);
Points ColumnsRoad(double dp, const Points& in);
Points BaselineColumnsRoad(double dp, const Points& in);
Points DrawnRoad(double dp, const Points& in);
// Map turns at unit 1 on the reduced lattice as the map window builds it, which the turn rebuilds for the
// particles' momentum; MapRoad one of them.
Points MapTurns(double dp, const Points& in, int turns);
Points MapRoad(double dp, const Points& in);

struct NamedRoad {
    const char* name;
    Road road;
};
inline const NamedRoad Roads[] = {{"single particle", SingleParticleRoad},
                                  {"distribution as columns", ColumnsRoad},
                                  {"distribution as columns, SSE2", BaselineColumnsRoad},
                                  {"distribution drawn", DrawnRoad},
                                  {"map turn", MapRoad}};

// The particles in, tracked once round at dp/p dp by every road, each equal to the single particle's road to
// 1e-15 (rounding along each road's own tables); what each road gives, in the order of Roads.
std::vector<Points> EveryRoadAsTheSingleParticle(double dp, const Points& in);

// The fixed point of a road's turn at dp/p by Newton steps on the turn, with its Jacobian by central
// differences, and the fractional tunes of the Jacobian's plane blocks (the rings are flat).
struct FixedPoint {
    Point x{};
    double qx = 0, qz = 0;
    bool converged = false;
};

// The fractional tune of a plane block: cos mu from its trace, sin mu of the sign of m12.
double BlockTune(double m11, double m12, double m22);

// The road's turn from x at dp/p, and its Jacobian there by central differences.
Point TurnWithJacobian(Road road, double dp, const Point& x, double (&J)[4][4]);

FixedPoint FindFixedPoint(Road road, double dp);

// The chromaticity a user measures by tracking, from the tunes of the road's tracked turns at dp/p = +-1e-5, is
// the ring window's by either of its formulas.
void ExpectChromaticityByTrackingIsTheRingWindows(Road road);

}  // namespace latticor::testing
