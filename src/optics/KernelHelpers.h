// Small routines of the optics kernel shared with other subsystems: bend sagittas, the convergence measure of
// the space-charge iteration, the image-force coefficient look-ups, the chamber-wall and amplitude loss tests
// of distribution tracking, and the modified Bessel function I0.
#pragma once

#include "core/Globals.h"

namespace latticor {

// Sagitta [m] of the arc of a bending unit at position i in its horizontal / vertical plane; 0 when unbent.
double SagittaX(int i);
double SagittaZ(int i);
// factor := 1e6 x the sum of squared differences of the transverse Twiss values and dispersions of the
// snapshot against the current tables at its position.
void SpaceChargeMismatch(const TTwissPoint& snapshot, double& factor);
// Incoherent image coefficient for half-axes a, b: interpolated at the ratio max(a,b)/min(a,b), negative when
// a < b.
double IncoherentImageCoef(double a, double b);
// Coherent image coefficient interpolated at the ratio a/b.
double CoherentImageCoef(double a, double b);
// True when the tracked particle at slot i, turned by roll [rad], lies outside the chamber of position i; the
// loss is then tallied on the wall it crossed (left and lower walls negative, right and upper positive).
bool HitsChamberWall(int i, double roll);
// True when |x| or |z| of the tracked particle at slot i exceeds TrackingAperture.
bool OutsideAmplitudeLimit(int i);
// Modified Bessel function I0 (Abramowitz and Stegun 9.8.1 and 9.8.2).
double BesselI0(double x);

}  // namespace latticor
