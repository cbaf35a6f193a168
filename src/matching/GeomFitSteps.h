// The arithmetic of the staged geometry fit: each press of a stage moves one exit quantity of the survey onto
// its target by changing one bend (elevation or horizontal angle) or one or two drift lengths (height, X-Y
// position), together with the unit's series: a trial step measures the effect, and one secant correction (a
// two-by-two Newton correction for X-Y) sets the new value. Changes go straight into the lattice tables; a press
// refused after its trial step reads its working copies back and lays the survey out again.
#pragma once

#include <vector>

#include "core/SurveyEntry.h"

namespace latticor {

// Lays the survey out from the entry point.
void LayOutSurvey(const TSurveyEntry& entry);

// Survey values at the lattice exit (position N+1).
double ExitX();
double ExitY();
double ExitZ();
double ExitHorAngle();
double ExitElevAngle();

// The unit at i alone when it has a blank name, otherwise every unit of its name, in lattice order.
std::vector<int> SeriesOf(int i);
// True for SBEND and RBEND units.
bool IsGeometryDipole(int i);

// Step bounds of a named series of n units (an unnamed unit passes n = 0 and keeps its step). Elevation: the
// step n x step must stay below half the room to +pi/2 and to -pi/2 from the exit elevation e0; horizontal:
// n x step at most pi/4 in size. A drift step is limited to +-0.5 m and turned positive when it would make the
// length l0 negative.
double BoundElevationStep(double step, int n, double e0);
double BoundHorizontalStep(double step, int n);
double BoundDistanceStep(double step, double l0);
// An angle difference taken into (-pi, pi).
double WrapAngleChange(double x);

// The largest allowed pole-face angle of a rectangular dipole [rad].
constexpr double MaxRBendEdgeAngle = 0.7001;

// Outcomes of a press.
enum : int {
    GeomPressDone = 0,
    GeomPressNoEffect = 1,        // the trial step left the fitted quantity unchanged
    GeomPressEdgeAngle = 2,       // an RBEND would need edge angles above MaxRBendEdgeAngle
    GeomPressNegativeLength = 3,  // the correction needs a negative drift length
    GeomPressNoCopy = 4,          // the working copies could not be saved (shown by the store); nothing changed
};

// Stage A: the bend of dipole `unit` (its horizontal bend when that is not 0, else its vertical bend) so that the
// exit elevation angle reaches target. step is the trial step of the stored value (field or angle).
int FitElevationPress(const TSurveyEntry& entry, int unit, double step, double target);
// Stage B: the bend of dipole `unit` (its vertical bend when only that is non-zero, else its horizontal bend) so
// that the exit horizontal angle reaches target. fullTurnOnTarget: an exit already on target aims at a full
// turn of bending (closing a ring that has none).
int FitHorizontalPress(const TSurveyEntry& entry, int unit, double step, double target, bool fullTurnOnTarget);
// Stage C: the length of drift `unit` so that the exit Z reaches target [m].
int FitHeightPress(const TSurveyEntry& entry, int unit, double step, double target);
// Stage D: the lengths of drifts u1 and u2 so that the exit X and Y reach (tx, ty) [m]. single: the two drifts
// act alike (determinant below 1e-8), so only u1 was fitted, to the point nearest the target.
int FitXYPress(const TSurveyEntry& entry, int u1, double s1, int u2, double s2, double tx, double ty, bool& single);

}  // namespace latticor
