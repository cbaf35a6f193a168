// Paraxial chromaticities of a ring (dQ/(dp/p)) or a line (d mu/(dp/p) of the whole lattice, rad) from the
// stored Twiss functions and dispersion, by two alternative formulas; and the Twiss values just inside the pole
// faces of a bend.
#pragma once

#include "core/Globals.h"

namespace latticor {

// Ring forms: ChromX, ChromZ from the beta-weighted sums of the chromatic errors of bodies, pole faces and thin
// lenses; tune derivatives in a closed ring analysed as a ring, phase-advance derivatives [rad] otherwise.
// 1: thin-lens formula (bend bodies as focusing errors), 2: second formula; both first order and exact. Every
// unit counts in its own frame (its roll); a sextupole focuses by its offset in the plane of its field, the
// horizontal dispersion for a normal one and the vertical for a skew one; an electrostatic unit of a length counts
// by its passage (the tracking's) about the dispersion's orbit. Skew quadrupoles and solenoids count nothing: the
// uncoupled optics treat them as drifts.
void RingChromaticity();
void RingChromaticity2();
// Line forms: the first-order changes of the horizontal and vertical phase advance of the whole line, entry Twiss
// values held, that the chromatic errors of the units cause; ChromX, ChromZ in rad per unit dp/p.
void LineChromaticity();
void LineChromaticity2();
// Coupled ring: ChromX, ChromZ := the derivatives of the normal-mode tunes TuneMode1, TuneMode2 with respect to
// dp/p (of the total mode phase advances [rad] when the ring is not analysed as a closed ring), from the mode beta
// matrices that the stored Teng-Edwards frame and mode Twiss values give at each position and the stored coupled
// dispersion (PeriodicCoupledDispersion); every unit counts in its own frame, skew quadrupoles and solenoids
// included. false, both 0, when the stored values give no mode beta matrices at some position.
bool RingModeChromaticity();
// Coupled ring: the periodic coupled dispersion, then RingModeChromaticity. false when either cannot be had
// (a tune on an integer), with ChromX = ChromZ = 0; it sets ModeChromaticityFailed, which tells the displays.
bool PeriodicModeChromaticity();

// The edge lenses of the bend at position i applied to copies of D', alpha and gamma of both planes at the
// entrance (0) and, crossed backwards, at the exit (1).
void EdgeCorrectedTwiss(int i, double& dispPrimeX0, double& dispPrimeZ0, double& alphaX0, double& alphaZ0,
                        double& gammaX0, double& gammaZ0, double& dispPrimeX1, double& dispPrimeZ1,
                        double& alphaX1, double& alphaZ1, double& gammaX1, double& gammaZ1);

}  // namespace latticor
