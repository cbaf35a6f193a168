// Local orbit distortions from dipole kicks: three-, four- and five-magnet bumps and two-magnet steering, and
// the linear closed orbit of a ring from all dipole kicks of KickMemory.
// A kick stands at the entrance of its position; reference positions are entrances too. Plane 'H' is the
// horizontal plane (MuX, BetaX, KickMemory[2m-1], x of OrbitX), any other character the vertical plane.
#pragma once

namespace latticor {

// Status of the bump and closed-orbit routines.
enum : int {
    OrbitDone = 1,
    OrbitRefused = 2,  // degenerate kick geometry or an integer tune: nothing was changed
};

// The bumps replace every kick in KickMemory, which dipole kicks then hold, and clear OrbitLong pairs 1..N, then
// follow the kicks: as the closed orbit (ClosedOrbitFromKicks) in the ring window of a closed ring, otherwise as
// a trajectory tracked from position 1 with a zero start. StartPosition := 1, EndPosition := N + 1. A refused
// bump changes neither KickMemory nor the orbit tables. Amplitudes [m], slopes [rad].

// Three kicks at m1, m2, m3 scaled to the amplitude at ref; needs the Twiss functions. Refused when the phase
// advance from m2 to m3 is a multiple of pi. A zero orbit at ref leaves the unscaled kicks (the first 0.01 rad).
void Bump3Magnets(int& status, int m1, int m2, int m3, int ref, double amplitude, char plane);
// Amplitude and slope at ref from the kicks at m1, m2; m3 and m4 bring the orbit back to zero. Refused when
// m1, m2 (or m3, m4) are a multiple of pi apart in phase.
void Bump4Magnets(int& status, int m1, int m2, int m3, int m4, int ref, double amplitude, double slope, char plane);
// Amplitude1 and slope1 at ref1 from m1, m2; amplitude2 at ref2 from m3; m4 and m5 close the bump.
void Bump5Magnets(int& status, int m1, int m2, int m3, int m4, int m5, int ref1, int ref2, double amplitude1,
                  double slope1, double amplitude2, char plane);
// Two-magnet steering of the trajectory from position 1 to the amplitude and slope at ref (always tracked).
void Bump2Magnets(int& status, int m1, int m2, int ref, double amplitude, double slope, char plane);

// First-order closed orbit of all dipole kicks at the entrance of every position 1..N from the Twiss functions
// of a ring: x_i = sqrt(b_i) / (2 sin(pi Q)) sum_j sqrt(b_j) theta_j cos(|mu_j - mu_i| - pi Q), likewise z.
// Writes the first members of OrbitX and OrbitZ pairs 1..N (the slopes are left as they are) and copies pair 1
// into pair N+1. Refused, writing nothing, when a plane holding kicks has an integer tune.
void ClosedOrbitFromKicks(int& status);
// The same sums at the entrance of position i. Returns false with x = z = 0 when the Twiss table is not valid
// or a plane holding kicks has an integer tune.
bool ClosedOrbitAt(int i, double& x, double& z);

}  // namespace latticor
