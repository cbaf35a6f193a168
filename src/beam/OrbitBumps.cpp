// Orbit bumps, two-magnet steering and the linear closed orbit of dipole kicks.
#include "beam/OrbitBumps.h"

#include <cmath>
#include <initializer_list>

#include "beam/Tracker.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/Reset.h"
#include "optics/LatticeProducts.h"
#include "optics/MatrixStore.h"

namespace latticor {

namespace {

// Below these sizes a phase advance counts as a multiple of pi: |sin| of the half tune or of a phase
// difference, and |M12| [m] of a transfer matrix (M12 = sqrt(b1 b2) sin(mu) is round-off there).
constexpr double DegenerateSine = 1e-10;
constexpr double DegenerateLength = 1e-10;

bool Horizontal(char plane) { return plane == 'H'; }

const PosTable& Mu(char plane) { return Horizontal(plane) ? MuX : MuZ; }
const PosTable& Beta(char plane) { return Horizontal(plane) ? BetaX : BetaZ; }
int Member(char plane) { return Horizontal(plane) ? 1 : 0; }  // KickMemory[2m - Member]

// Whole-ring phase advance of a plane is a multiple of 2 pi (the tune is an integer).
bool IntegerTune(double totalPhase) { return std::fabs(std::sin(totalPhase / 2.0)) < DegenerateSine; }

bool RingOrbit() { return WorkingWindow == "ring" && ClosedRing; }

// The uncoupled 2x2 transfer matrix of the plane from the entrance of position a to the entrance of r; the
// identity when a = r (a kick at the reference changes only the slope there).
struct Plane2 {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
};
Plane2 Transfer(int a, int r, char plane) {
    Plane2 p;
    if (a == r) return p;
    TMatrix6 MX, MZ;
    DecoupledProductRange(a, r - 1, MX, MZ);
    const TMatrix6& M = Horizontal(plane) ? MX : MZ;
    p.m11 = M(1, 1);
    p.m12 = M(1, 2);
    p.m21 = M(2, 1);
    p.m22 = M(2, 2);
    return p;
}

struct Kick {
    int position;
    double theta;
};

// Gives the kick memory to dipole kicks, clears every kick pair 1..N + 1 (the exit may hold the last unit's exit
// kick) and every OrbitLong pair 1..N, and stores the kicks in the plane's member.
void StoreKicks(std::initializer_list<Kick> kicks, char plane) {
    GiveKickMemoryTo(TKickKind::Dipole);
    ClearKickMemory();
    for (int i = 1; i <= 2 * UnitCount; ++i) OrbitLong[i] = 0;
    for (const Kick& k : kicks) KickMemory[2 * k.position - Member(plane)] = k.theta;
}

// The orbit of the stored kicks: the closed orbit in a ring, else the trajectory from a zero start. The ring
// branch has been checked for an integer tune by the caller.
void OrbitStep(bool trajectoryOnly) {
    const int N = UnitCount;
    StartPosition = 1;
    EndPosition = N + 1;
    if (!trajectoryOnly && RingOrbit()) {
        int status = OrbitDone;
        ClosedOrbitFromKicks(status);
        return;
    }
    OrbitX[1] = OrbitX[2] = 0;
    OrbitZ[1] = OrbitZ[2] = 0;
    TrackElements(1, N + 1, false, false, true, true, true, false, false);
}

// A ring orbit of the plane would need an integer-tune division.
bool RingOrbitImpossible(char plane) { return RingOrbit() && IntegerTune(Mu(plane)[UnitCount + 1]); }

// Kicks at m1 and m2 giving amplitude and slope at ref: theta1 = (y B22 - y' B12) / D,
// theta2 = (y' A12 - y A22) / D with A = M(m1, ref), B = M(m2, ref), D = B22 A12 - B12 A22.
bool KicksBefore(int m1, int m2, int ref, double amplitude, double slope, char plane, double& t1, double& t2) {
    const Plane2 A = Transfer(m1, ref, plane), B = Transfer(m2, ref, plane);
    const double D = B.m22 * A.m12 - B.m12 * A.m22;  // M12(m1, m2) det B
    if (std::fabs(D) < DegenerateLength) return false;
    t1 = (amplitude * B.m22 - slope * B.m12) / D;
    t2 = (slope * A.m12 - amplitude * A.m22) / D;
    return true;
}

// Kicks at m3 and m4 that bring the orbit of amplitude and slope at ref back to zero:
// theta3 = (y P11 + y' P12) / F, theta4 = -(y Q11 + y' Q12) / F, Q = M(ref, m3), P = M(ref, m4),
// F = Q12 P11 - Q11 P12.
bool KicksAfter(int ref, int m3, int m4, double amplitude, double slope, char plane, double& t3, double& t4) {
    const Plane2 Q = Transfer(ref, m3, plane), P = Transfer(ref, m4, plane);
    const double F = Q.m12 * P.m11 - Q.m11 * P.m12;  // M12(m3, m4) det Q
    if (std::fabs(F) < DegenerateLength) return false;
    t3 = (amplitude * P.m11 + slope * P.m12) / F;
    t4 = -(amplitude * Q.m11 + slope * Q.m12) / F;
    return true;
}

// The closed-orbit sum of one plane at position i over the kicks of that plane.
double OrbitSum(int i, const PosTable& beta, const PosTable& mu, int member) {
    const int N = UnitCount;
    const double h = mu[N + 1] / 2.0;
    double sum = 0;
    // Position N + 1 (the lattice exit) holds the exit half of the last unit's error kicks.
    for (int j = 1; j <= N + 1; ++j) {
        const double theta = KickMemory[2 * j - member];
        if (theta != 0) sum += std::sqrt(beta[j]) * theta * std::cos(std::fabs(mu[j] - mu[i]) - h);
    }
    return sum == 0 ? 0.0 : std::sqrt(beta[i]) / (2.0 * std::sin(h)) * sum;
}

bool PlaneHasKicks(int member) {
    for (int j = 1; j <= UnitCount + 1; ++j)
        if (KickMemory[2 * j - member] != 0) return true;
    return false;
}

// A plane holding kicks whose tune is an integer.
bool ClosedOrbitUndefined() {
    const int N = UnitCount;
    return (PlaneHasKicks(1) && IntegerTune(MuX[N + 1])) || (PlaneHasKicks(0) && IntegerTune(MuZ[N + 1]));
}

}  // namespace

void Bump3Magnets(int& status, int m1, int m2, int m3, int ref, double amplitude, char plane) {
    const PosTable& mu = Mu(plane);
    const PosTable& beta = Beta(plane);
    const double total = mu[UnitCount + 1];
    // Phase differences, raised by the whole-ring advance when the kicks straddle the start.
    auto diff = [&](int a, int b) {
        const double d = mu[b] - mu[a];
        return d < 0 ? d + total : d;
    };
    const double mu12 = diff(m1, m2), mu23 = diff(m2, m3), mu13 = diff(m1, m3);
    status = OrbitRefused;
    if (std::fabs(std::sin(mu23)) < DegenerateSine || RingOrbitImpossible(plane)) return;
    const double t1 = 0.01;
    const double s23 = std::sin(mu23);
    const double t2 = -t1 * std::sqrt(beta[m1]) * std::sin(mu13) / (s23 * std::sqrt(beta[m2]));
    const double t3 = t1 * std::sqrt(beta[m1]) * std::sin(mu12) / (s23 * std::sqrt(beta[m3]));
    StoreKicks({{m1, t1}, {m2, t2}, {m3, t3}}, plane);
    OrbitStep(false);
    status = OrbitDone;
    const double y = Horizontal(plane) ? OrbitX[2 * ref - 1] : OrbitZ[2 * ref - 1];
    if (y == 0) return;
    const double f = amplitude / y;
    StoreKicks({{m1, t1 * f}, {m2, t2 * f}, {m3, t3 * f}}, plane);
    OrbitStep(false);
}

void Bump4Magnets(int& status, int m1, int m2, int m3, int m4, int ref, double amplitude, double slope, char plane) {
    status = OrbitRefused;
    double t1, t2, t3, t4;
    if (RingOrbitImpossible(plane) || !KicksBefore(m1, m2, ref, amplitude, slope, plane, t1, t2) ||
        !KicksAfter(ref, m3, m4, amplitude, slope, plane, t3, t4))
        return;
    StoreKicks({{m1, t1}, {m2, t2}, {m3, t3}, {m4, t4}}, plane);
    OrbitStep(false);
    status = OrbitDone;
}

void Bump5Magnets(int& status, int m1, int m2, int m3, int m4, int m5, int ref1, int ref2, double amplitude1,
                  double slope1, double amplitude2, char plane) {
    status = OrbitRefused;
    double t1, t2, t4, t5;
    if (RingOrbitImpossible(plane) || !KicksBefore(m1, m2, ref1, amplitude1, slope1, plane, t1, t2)) return;
    // theta3 at m3 puts the orbit at ref2 on amplitude2; s2 is the slope there.
    const Plane2 C = Transfer(ref1, ref2, plane), E = Transfer(m3, ref2, plane);
    if (std::fabs(E.m12) < DegenerateLength) return;
    const double t3 = (amplitude2 - (C.m11 * amplitude1 + C.m12 * slope1)) / E.m12;
    const double s2 = C.m21 * amplitude1 + C.m22 * slope1 + E.m22 * t3;
    if (!KicksAfter(ref2, m4, m5, amplitude2, s2, plane, t4, t5)) return;
    StoreKicks({{m1, t1}, {m2, t2}, {m3, t3}, {m4, t4}, {m5, t5}}, plane);
    OrbitStep(false);
    status = OrbitDone;
}

void Bump2Magnets(int& status, int m1, int m2, int ref, double amplitude, double slope, char plane) {
    status = OrbitRefused;
    double t1, t2;
    if (!KicksBefore(m1, m2, ref, amplitude, slope, plane, t1, t2)) return;
    StoreKicks({{m1, t1}, {m2, t2}}, plane);
    OrbitStep(true);
    status = OrbitDone;
}

void ClosedOrbitFromKicks(int& status) {
    const int N = UnitCount;
    if (ClosedOrbitUndefined()) {
        status = OrbitRefused;
        return;
    }
    status = OrbitDone;
    for (int i = 1; i <= N; ++i) {
        OrbitX[2 * i - 1] = OrbitSum(i, BetaX, MuX, 1);
        OrbitZ[2 * i - 1] = OrbitSum(i, BetaZ, MuZ, 0);
    }
    OrbitX[2 * N + 1] = OrbitX[1];
    OrbitZ[2 * N + 1] = OrbitZ[1];
}

bool ClosedOrbitAt(int i, double& x, double& z) {
    x = z = 0;
    if (!StatusFlags[TwissValid] || ClosedOrbitUndefined()) return false;
    x = OrbitSum(i, BetaX, MuX, 1);
    z = OrbitSum(i, BetaZ, MuZ, 0);
    return true;
}

}  // namespace latticor
