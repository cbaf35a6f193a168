// Closure of off-axis and distorted orbits by line searches on the start coordinates.
#include "beam/OrbitClosure.h"

#include <cmath>
#include <utility>

#include "beam/Tracker.h"
#include "core/Globals.h"

namespace latticor {

namespace {

// The steps of the units, kept over the turns of one closure, whose lattice does not change meanwhile.
TStepsKept* closureSteps = nullptr;

}  // namespace

void TrackClosureTurn(const TClosureTurn& turn) {
    // The magnets are passed as a tracked particle passes them, at every momentum; the coupling units act, as the
    // skew components of a multipole act on an orbit off its axis.
    const int r = turn.StartsAt, n = UnitCount;
    const bool later = r > 1 && r <= n;
    const auto track = [](int a, int b) {
        TrackElements(a, b, true, true, true, true, DistortedOrbitOn, false, false, true, true, nullptr,
                      closureSteps);
    };
    if (!later) {
        track(1, n + 1);
        return;
    }
    track(1, r);
    OrbitLong[2 * r] = turn.StartDpP;
    track(r, n + 1);
    // Pair r holds the entrance kicks of its unit, as one pass from position 1 leaves them.
    if (DistortedOrbitOn) {
        OrbitX[2 * r] += KickMemory[2 * r - 1];
        OrbitZ[2 * r] += KickMemory[2 * r];
    }
}

namespace {

double ClosingError(const PosPairTable& t, int member) {
    const int N = UnitCount;
    return t[2 * (N + 1) - 2 + member] - t[member];
}

// Whether the last tracked turn lost its particle: the tracker carries the position where it left the aperture on
// to the lattice exit, whose closing error would then compare that position with the start as if the particle had
// come round.
bool TurnLost() {
    const int e = 2 * (UnitCount + 1) - 1;
    return !(std::fabs(OrbitX[e]) <= TrackingAperture && std::fabs(OrbitZ[e]) <= TrackingAperture);
}

// The closure measure of the last tracked turn, which a turn that lost its particle closes worse than any other.
double TurnMeasure(int wx, int wz) { return TurnLost() ? HUGE_VAL : ClosureMeasure(wx, wz); }

// Line search on the start coordinate c with step s and the measure of weights (wx, wz); false when it was
// stopped after MaxClosureSearchSteps.
bool LineSearch(double& c, double s, int wx, int wz, const TClosureTurn& turn) {
    const double f0 = TurnMeasure(wx, wz);
    c += s;
    TrackClosureTurn(turn);
    double best = TurnMeasure(wx, wz);
    double d;
    if (best < f0) {
        d = 1;
    } else {
        c -= 2 * s;
        TrackClosureTurn(turn);
        best = TurnMeasure(wx, wz);
        if (best < f0) {
            d = -1;
        } else {
            c += s;
            TrackClosureTurn(turn);
            return true;
        }
    }
    for (int step = 0; step < MaxClosureSearchSteps; ++step) {
        const double prev = best;
        c += d * s;
        TrackClosureTurn(turn);
        best = TurnMeasure(wx, wz);
        if (!(best < prev)) {
            c -= d * s;  // back to the last improving value
            TrackClosureTurn(turn);
            return true;
        }
    }
    // Stopped while still improving: the last value tried is the best one, and the tables hold its track.
    return false;
}

// The start step that closes the linear one-turn map of Twiss (beta, alpha) and phase advance mu on the error
// (e, ep): minus (M - I)^-1 times the error; a zero step when the tune is an integer.
void LinearClosingStep(double e, double ep, double beta, double alpha, double mu, double& s, double& sp) {
    const double c = std::cos(mu), sn = std::sin(mu), det = 2 - 2 * c;
    if (!(beta > 0) || !(det > 1e-12)) return;
    const double gamma = (1 + alpha * alpha) / beta;
    s = -((c - alpha * sn - 1) * e - beta * sn * ep) / det;
    sp = -(gamma * sn * e + (c + alpha * sn - 1) * ep) / det;
}

// Most Newton jumps after the searches of one plane, and the measure [m2] below which a plane takes none (some
// 2e-9 m of closing error), nor any tracking at all.
constexpr int MaxClosingJumps = 12;
constexpr double FineClosureMeasure = 1e-8 * ClosureTolerance;

// Moves the start of one plane to the closed orbit of its linear one-turn map for the present closing error,
// kept only when it closes better.
void LinearClosingJump(PosPairTable& t, const PosTable& beta, const PosTable& alpha, const PosTable& mu, int wx,
                       int wz, const TClosureTurn& turn) {
    double d = 0, dp = 0;
    LinearClosingStep(ClosingError(t, 1), ClosingError(t, 2), beta[1], alpha[1], mu[UnitCount + 1], d, dp);
    const double f0 = TurnMeasure(wx, wz);
    t[1] += d;
    t[2] += dp;
    TrackClosureTurn(turn);
    if (TurnMeasure(wx, wz) < f0) return;
    t[1] -= d;
    t[2] -= dp;
    TrackClosureTurn(turn);
}

// Halvings of a Newton jump that overshoots where the orbit is far from linear.
constexpr int MaxJumpHalvings = 6;

// Moves the n start coordinates c from start by the Newton jump d, or by a half, a quarter, ... of it, and keeps the
// first that closes better than f0 by the measure of weights (wx, wz); whether one was kept. Otherwise the start and
// its track are as on entry.
bool TakeClosingJump(double* const* c, const double* start, const double* d, int n, double f0, int wx, int wz,
                     const TClosureTurn& turn) {
    double f = 1;
    for (int k = 0; k <= MaxJumpHalvings; ++k, f /= 2) {
        for (int i = 0; i < n; ++i) *c[i] = start[i] + f * d[i];
        TrackClosureTurn(turn);
        if (TurnMeasure(wx, wz) < f0) return true;
    }
    for (int i = 0; i < n; ++i) *c[i] = start[i];
    TrackClosureTurn(turn);
    return false;
}

// Moves the start of one plane towards the closed orbit of the tracked turn's own linear map about the present
// start (its columns by differences of tracked turns), kept only when it closes better; whether it was kept.
bool NewtonClosingJump(PosPairTable& t, int wx, int wz, const TClosureTurn& turn) {
    const double e1 = ClosingError(t, 1), e2 = ClosingError(t, 2), f0 = TurnMeasure(wx, wz);
    const double start[2] = {t[1], t[2]};
    double col[2][2];
    for (int c = 0; c < 2; ++c) {
        const double h = 1e-7;
        t[1 + c] += h;
        TrackClosureTurn(turn);
        col[c][0] = (ClosingError(t, 1) - e1) / h;
        col[c][1] = (ClosingError(t, 2) - e2) / h;
        t[1 + c] -= h;
    }
    // The closing error's change per start change is M - I; solve (M - I) d = -e.
    const double a = col[0][0], b = col[1][0], c = col[0][1], d = col[1][1], det = a * d - b * c;
    if (det == 0) {
        TrackClosureTurn(turn);
        return false;
    }
    double* const coords[2] = {&t[1], &t[2]};
    const double jump[2] = {-(d * e1 - b * e2) / det, -(a * e2 - c * e1) / det};
    return TakeClosingJump(coords, start, jump, 2, f0, wx, wz, turn);
}

// Four passes of line searches on the position and slope of one plane from the first steps s, sp; false when
// a search was capped.
bool SearchPlane(PosPairTable& t, double s, double sp, bool (*closed)(), int wx, int wz, const TClosureTurn& turn) {
    bool complete = true;
    for (int pass = 1; pass <= 4; ++pass) {
        if (closed()) continue;
        s /= 3;
        sp /= 3;
        complete = LineSearch(t[1], s, wx, wz, turn) && complete;
        complete = LineSearch(t[2], sp, wx, wz, turn) && complete;
    }
    return complete;
}

// The searches of one plane from the first steps s, sp. An error with a zero member gives no step on that
// member, which the searches would then never move, and searches that end unclosed but uncapped have only run
// out of passes: in both cases the start moves to the closed orbit of the linear one-turn map and the searches
// go on from the errors left there.
void ClosePlane(PosPairTable& t, double s, double sp, const PosTable& beta, const PosTable& alpha,
                const PosTable& mu, bool (*closed)(), int wx, int wz, const TClosureTurn& turn) {
    if (TurnMeasure(wx, wz) <= FineClosureMeasure) return;
    if (!closed() && (s == 0) != (sp == 0)) {
        LinearClosingJump(t, beta, alpha, mu, wx, wz, turn);
        s = ClosingError(t, 1);
        sp = ClosingError(t, 2);
    }
    if (SearchPlane(t, s, sp, closed, wx, wz, turn) && !closed()) {
        LinearClosingJump(t, beta, alpha, mu, wx, wz, turn);
        SearchPlane(t, ClosingError(t, 1), ClosingError(t, 2), closed, wx, wz, turn);
    }
    // The searches stop at the closure test, some 2e-5 m from the orbit (more where the tune is near an integer
    // or the orbit far from linear), or at their cap far from it where a closing error is small beside the
    // others; Newton's jumps on the tracked turn, each kept only when it closes better, take the start on to the
    // orbit itself.
    for (int jump = 0; jump < MaxClosingJumps && TurnMeasure(wx, wz) > FineClosureMeasure; ++jump)
        if (!NewtonClosingJump(t, wx, wz, turn)) break;
}

// Moves the start towards the closed orbit of the tracked turn's linear map in both planes together (its columns by
// differences of tracked turns), kept only when it closes better; whether it was kept. The planes' own jumps
// leave what the coupling of one plane's orbit into the other's moves.
bool CoupledClosingJump(const TClosureTurn& turn) {
    double* const c[4] = {&OrbitX[1], &OrbitX[2], &OrbitZ[1], &OrbitZ[2]};
    auto errors = [](double (&e)[4]) {
        e[0] = ClosingError(OrbitX, 1), e[1] = ClosingError(OrbitX, 2);
        e[2] = ClosingError(OrbitZ, 1), e[3] = ClosingError(OrbitZ, 2);
    };
    double e[4], start[4], J[4][4];
    errors(e);
    const double f0 = TurnMeasure(1, 1);
    for (int k = 0; k < 4; ++k) start[k] = *c[k];
    for (int k = 0; k < 4; ++k) {
        const double h = 1e-7;
        *c[k] += h;
        TrackClosureTurn(turn);
        double ek[4];
        errors(ek);
        for (int r = 0; r < 4; ++r) J[r][k] = (ek[r] - e[r]) / h;
        *c[k] = start[k];
    }
    // (M - I) d = -e by elimination with partial pivoting.
    double a[4][5];
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) a[r][k] = J[r][k];
        a[r][4] = -e[r];
    }
    bool solved = true;
    for (int k = 0; k < 4 && solved; ++k) {
        int p = k;
        for (int r = k + 1; r < 4; ++r)
            if (std::fabs(a[r][k]) > std::fabs(a[p][k])) p = r;
        if (a[p][k] == 0) {
            solved = false;
            break;
        }
        for (int m = 0; m < 5; ++m) std::swap(a[k][m], a[p][m]);
        for (int r = k + 1; r < 4; ++r) {
            const double f = a[r][k] / a[k][k];
            for (int m = k; m < 5; ++m) a[r][m] -= f * a[k][m];
        }
    }
    if (!solved) {
        TrackClosureTurn(turn);
        return false;
    }
    double d[4];
    for (int k = 3; k >= 0; --k) {
        double v = a[k][4];
        for (int m = k + 1; m < 4; ++m) v -= a[k][m] * d[m];
        d[k] = v / a[k][k];
    }
    return TakeClosingJump(c, start, d, 4, f0, 1, 1, turn);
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

bool OrbitClosedX() { return TurnMeasure(1, 0) < ClosureTolerance; }
bool OrbitClosedZ() { return TurnMeasure(0, 1) < ClosureTolerance; }

void CloseOffAxisOrbit(bool& closedX, bool& closedZ, const TClosureTurn& turn) {
    // Every turn of the closure crosses the same units: their steps are loaded once.
    TStepsKept kept;
    closureSteps = &kept;
    struct TDrop {
        ~TDrop() { closureSteps = nullptr; }
    } drop;
    // Both planes take their steps from the errors on entry, before the horizontal searches change them.
    const double sx = ClosingError(OrbitX, 1), sxp = ClosingError(OrbitX, 2);
    const double sz = ClosingError(OrbitZ, 1), szp = ClosingError(OrbitZ, 2);
    ClosePlane(OrbitX, sx, sxp, BetaX, AlphaX, MuX, OrbitClosedX, 1, 0, turn);
    ClosePlane(OrbitZ, sz, szp, BetaZ, AlphaZ, MuZ, OrbitClosedZ, 0, 1, turn);
    for (int jump = 0; jump < MaxClosingJumps && TurnMeasure(1, 1) > FineClosureMeasure; ++jump)
        if (!CoupledClosingJump(turn)) break;
    closedX = OrbitClosedX();
    closedZ = OrbitClosedZ();
}

}  // namespace latticor
