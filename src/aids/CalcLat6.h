// Field errors of the eddy currents of a linearly ramped dipole or quadrupole: the axially integrated error
// across the pole at 21 positions, from the modal time constants of the magnet's eddy-current set.
#pragma once

#include "core/Globals.h"
#include "core/Tables.h"

namespace latticor {

constexpr int EddySampleCount = 21;
using TEddySamples = Table<double, 1, EddySampleCount>;

// The standard sample positions across a pole of width W [m]: x_k = -W/2 + (k - 1) W/20, x_11 = 0.
TEddySamples EddySamplePositions(double width);

// What the error model takes from outside the set.
struct TEddyErrorInput {
    double MagnetLength = 0;  // L [m]
    double Width = 0;         // W [m], the width that scales the transverse shape
    double Time = 0;          // t [s] after the start of the ramp
    bool IsDipole = true;     // SBEND or RBEND; false for a quadrupole
    bool ChamberOn = false;   // the chamber is a source
    bool YokeOn = false;      // the yoke is a source
    bool SolidYoke = false;   // solid yoke modes; else a laminated yoke with two solid end plates
};

// Integrated field error dB L [T m] at the positions x [m] at time t of the ramp of set s (its RampStartField,
// RampEndField, RampDuration and time constants). Each mode k of time constant tau_k contributes
// f_k = tau_k (1 - exp(-t/tau_k)) during the ramp (0 < t <= T) and tau_k (1 - exp(-T/tau_k)) exp(-(t - T)/tau_k)
// after it, so the error is continuous at the ramp's end; an exponential whose argument exceeds 5 is dropped.
// Dipole: dBL = -(32 L R/pi^3) sum over i, j of (+-1/i) cos(i pi x/W) f_ij/j^2 (i, j = 1, 3, 5); quadrupole:
// dBL = -(32 L R/(3 pi^2)) (u (f21 + f23/9 + f25/25) - v/4 (f41 + f43/9 + f45/25)), u = 4x/W, v = 4 (2x/W)^3,
// R = (B1 - B0)/T the ramp rate [T/s]. t <= 0 gives zeros. status 0, or 1005 when W, T or (with a laminated
// yoke) L is not positive; errors are then left as they were.
void EddyFieldErrors(const TEddySet& s, const TEddyErrorInput& in, const TEddySamples& x, TEddySamples& errors,
                     int& status);

// The same for set setIndex of AuxEddySets and the magnet length UnitLength[position].
void EddyFieldErrors(TEddySamples& errors, const TEddySamples& x, int position, int setIndex, double width,
                     double time, bool isDipole, bool chamberOn, bool yokeOn, bool solidYoke, int& status);

}  // namespace latticor
