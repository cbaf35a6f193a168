// Reduction of a magnet's eddy-current field errors to the dipole kicks and thin multipole strengths that the
// ring analysis applies while eddy currents are on, and the ramp values it takes them at.
#pragma once

#include "aids/CalcLat6.h"

namespace latticor {

enum class TEddyMagnetKind { HorizontalBend, VerticalBend, Quadrupole };

struct TEddyReductionInput {
    TEddyMagnetKind Kind = TEddyMagnetKind::HorizontalBend;
    double FieldSign = 1;      // sign of the magnet's own strength: bend angle in its plane, or quadrupole k
    double Width = 0;          // w [m], the width the 21 samples span (x_i = -w/2 + (i - 1) w/20)
    double Rigidity = 0;       // B-rho [T m] at the time the errors are taken
    bool RampsAligned = false; // dipole and quadrupole errors suppressed by aligned ramps
};

// Strengths per magnet unit. A bend gets C0 added to its plane's kick (horizontal, or vertical for a vertical
// bend) at its entrance and at its exit, and C2, C4 as knL of each of its two sextupole ("ecSX") and two
// decapole ("ecDE") units; a quadrupole gets C1 and C3 as knL of each of its two "ecQU" and "ecOC" units. A
// thin unit of order n kicks u' by knL u^n/n! in the magnet's plane (the units of a vertical bend rolled by
// pi/2), so all eddy kicks of a magnet at offset u sum to
//   horizontal bend  du' = 2 C0 + C2 u^2 + C4 u^4/12 = -sign(angle) E(u)/B-rho,
//   vertical bend    du' = the same sum = +sign(angle) E(u)/B-rho,
//   quadrupole       du' = 2 C1 u + C3 u^3/3 = +sign(k) E(u)/B-rho,
// so that each magnet's errors oppose its own field change. E is fitted through the samples: for a bend the
// even quartic through E_11, E_6 (u = -w/4) and E(+-w/2) = 0, for a quadrupole the odd cubic through E_21
// (u = w/2) and E_16 (u = w/4). With RampsAligned C0 and C1 are 0.
struct TEddyMultipoles {
    double C0 = 0, C1 = 0, C2 = 0, C3 = 0, C4 = 0;
};

// status 0, or 1005 when w or B-rho is not positive (m is then left as it was).
void ReduceEddyErrors(const TEddySamples& errors, const TEddyReductionInput& in, TEddyMultipoles& m, int& status);

// The kind and sign of the magnet at position: a bend is vertical when BendAngleZ is not 0.
void EddyMagnetKindAt(int position, TEddyMagnetKind& kind, double& fieldSign);

// Momentum [GeV/c per nucleon] at time t of a linear ramp from pStart to pEnd of duration T: the ramp value
// within 0..T, the end values outside. status 0, or 1005 for T <= 0.
double EddyRampMomentum(double pStart, double pEnd, double duration, double time, int& status);

// Field on the pole [T] at rigidity brho [T m]: |angle| brho/L of a dipole, |k| a brho of a quadrupole of
// inscribed radius a. status 0, or 1005 for a dipole of no length.
double EddyPoleField(bool isDipole, double angle, double length, double k, double halfGap, double brho,
                     int& status);

}  // namespace latticor
