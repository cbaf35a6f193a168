// Small routines of the optics kernel shared with other subsystems: bend sagittas, the convergence measure of
// the space-charge iteration, the image-force coefficient look-ups, the chamber-wall and amplitude loss tests
// of distribution tracking, the modified Bessel function I0, and the steps the Twiss propagations share.
#pragma once

#include <numbers>

#include "core/Globals.h"
#include "core/MathHelpers.h"

namespace latticor {

// Phase advance [rad] of a plane's step from beta0, alpha0 through a block with entries m11, m12, in [0, 2 pi): the
// angle of (m11 beta0 - alpha0 m12, m12), which is (cos, sin) of the advance scaled by sqrt(beta0 beta1) > 0.
inline double PlanePhaseStep(double m11, double m12, double beta0, double alpha0) {
    const double a = ArcTan2Quick(m12, m11 * beta0 - alpha0 * m12);
    return a < 0 ? a + 2 * std::numbers::pi : a;
}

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

// True when the unit at e is an RF cavity or an RFQ cell.
bool IsRFUnit(int e);
// beta gamma of the reference particle at the entrance of position k (momentum per nucleon with its offset).
double BetaGammaAt(int k);
// Ratio of exit to entrance beta gamma of the RF unit at e, the adiabatic damping of the phase-space area;
// functions names what a zero momentum leaves undefined in the refusal ("Twiss functions").
double RFDampingFactor(int e, const char* functions);
// The range of a propagation from a to b: status 2 and false when b < a; else status 1, and a = b stands for
// the whole lattice 1..N.
bool PropagationRange(int& a, int& b, int& status);
// The scatterer group that begins at position i when scatterers are on: its unit count and its scatterer set
// (1 and -1 for any other unit).
int ScatterGroupAt(int i, int& set);

}  // namespace latticor
