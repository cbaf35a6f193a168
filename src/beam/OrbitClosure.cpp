// Closure of off-axis and distorted orbits by line searches on the start coordinates.
#include "beam/OrbitClosure.h"

#include "beam/Tracker.h"
#include "core/Globals.h"

namespace latticor {

namespace {

void TrackTurn() {
    TrackElements(1, UnitCount + 1, true, false, true, true, DistortedOrbitOn, false, false);
}

double ClosingError(const PosPairTable& t, int member) {
    const int N = UnitCount;
    return t[2 * (N + 1) - 2 + member] - t[member];
}

// Line search on the start coordinate c with step s and the measure of weights (wx, wz); false when it was
// stopped after MaxClosureSearchSteps.
bool LineSearch(double& c, double s, int wx, int wz) {
    const double f0 = ClosureMeasure(wx, wz);
    c += s;
    TrackTurn();
    double best = ClosureMeasure(wx, wz);
    double d;
    if (best < f0) {
        d = 1;
    } else {
        c -= 2 * s;
        TrackTurn();
        best = ClosureMeasure(wx, wz);
        if (best < f0) {
            d = -1;
        } else {
            c += s;
            TrackTurn();
            return true;
        }
    }
    for (int step = 0; step < MaxClosureSearchSteps; ++step) {
        const double prev = best;
        c += d * s;
        TrackTurn();
        best = ClosureMeasure(wx, wz);
        if (!(best < prev)) {
            c -= d * s;  // back to the last improving value
            TrackTurn();
            return true;
        }
    }
    // Stopped while still improving: the last value tried is the best one, and the tables hold its track.
    return false;
}

// Four passes on the position and slope of one plane from the first steps s, sp; false when a search was
// capped.
bool ClosePlane(PosPairTable& t, double s, double sp, bool (*closed)(), int wx, int wz) {
    bool complete = true;
    for (int pass = 1; pass <= 4; ++pass) {
        if (closed()) continue;
        s /= 3;
        sp /= 3;
        complete = LineSearch(t[1], s, wx, wz) && complete;
        complete = LineSearch(t[2], sp, wx, wz) && complete;
    }
    return complete;
}

}  // namespace

void StartOnDispersion(double dp) {
    OrbitX[1] = DispX[1] * dp;
    OrbitX[2] = DispPrimeX[1] * dp;
    OrbitZ[1] = DispZ[1] * dp;
    OrbitZ[2] = DispPrimeZ[1] * dp;
    OrbitLong[1] = 0;
    OrbitLong[2] = dp;
}

double ClosureMeasure(int wx, int wz) {
    const double dx = ClosingError(OrbitX, 1), dxp = ClosingError(OrbitX, 2);
    const double dz = ClosingError(OrbitZ, 1), dzp = ClosingError(OrbitZ, 2);
    return wx * dx * dx + 10 * wx * dxp * dxp + wz * dz * dz + 10 * wz * dzp * dzp;
}

bool OrbitClosedX() { return ClosureMeasure(1, 0) < ClosureTolerance; }
bool OrbitClosedZ() { return ClosureMeasure(0, 1) < ClosureTolerance; }

void CloseOffAxisOrbit(bool& closedX, bool& closedZ) {
    // Both planes take their steps from the errors on entry, before the horizontal searches change them.
    const double sx = ClosingError(OrbitX, 1), sxp = ClosingError(OrbitX, 2);
    const double sz = ClosingError(OrbitZ, 1), szp = ClosingError(OrbitZ, 2);
    const bool completeX = ClosePlane(OrbitX, sx, sxp, OrbitClosedX, 1, 0);
    const bool completeZ = ClosePlane(OrbitZ, sz, szp, OrbitClosedZ, 0, 1);
    closedX = OrbitClosedX() && completeX;
    closedZ = OrbitClosedZ() && completeZ;
}

}  // namespace latticor
