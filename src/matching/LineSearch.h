// The line search of the gradient and direction minimisers: along a direction D from a base point P the factor
// becomes a function of one number t, F(t) = the factor with the variables at P + t D. A minimum is bracketed by
// golden-ratio expansion with parabolic extrapolation and narrowed by golden sections. Every point is placed
// inside the variables' limits; a point that cannot be placed has no factor (-1).
#pragma once

#include <array>

#include "matching/MatchObjective.h"

namespace latticor {

// A value per matching variable, 1-based (index 0 unused).
using TMatchPoint = std::array<double, 25>;

// Sets every variable of the objective to its value in x (refusals leave those variables as they are).
void SetMatchPoint(TMatchObjective& objective, const TMatchPoint& x);
// The variables' current values.
TMatchPoint GetMatchPoint(const TMatchObjective& objective);

// The factor at P + t D after a recalculation, or -1. A variable that its limits refuse pulls t back so that it
// lies 1e-10 inside the limit it crossed; a pull-back to t <= 1e-10 (every trial on the negative side that
// crosses a limit) or along a zero component gives -1, and then nothing is recalculated.
double FactorAlongLine(TMatchObjective& objective, double& t, const TMatchPoint& P, const TMatchPoint& D);

// Brackets a minimum from ax = 0 with fa the factor at P: on success fb <= fa and bx lies between ax and cx.
bool BracketMinimum(TMatchObjective& objective, double& ax, double& bx, double& cx, double& fa, double& fb, double& fc,
                    const TMatchPoint& P, const TMatchPoint& D);

// Narrows the bracket to a relative width of tolerance (with an absolute floor of the same size, so that a
// minimum at t = 0 or a flat factor ends too); xmin 0 and fmin -1 when a point had no factor.
void GoldenSectionSearch(TMatchObjective& objective, double ax, double bx, double cx, double fb, double tolerance,
                         const TMatchPoint& P, const TMatchPoint& D, double& xmin, double& fmin);

// The whole line search from P (factor fa) along D: bracket, back to P, golden sections. xmin 0 and fmin -1
// when the bracketing fails; a direction of zeros costs nothing and gives xmin 0 with fmin fa.
void LineMinimise(TMatchObjective& objective, const TMatchPoint& P, const TMatchPoint& D, double fa, double tolerance,
                  double& xmin, double& fmin);

}  // namespace latticor
