// The chromaticity fit: one linear step of two sextupole strengths (units or series) from a finite-difference
// response, since the chromaticity is linear in the sextupole strengths. Only the chromaticity is recomputed.
#pragma once

namespace latticor {

struct TChromFitRequest {
    int Unit1 = 0, Unit2 = 0;     // positions of SEXTU, QUADR, SBEND or RBEND units (their SextK varies)
    double Step1 = 0, Step2 = 0;  // finite-difference steps (non-zero)
    double DesiredX = 0, DesiredZ = 0;
};

// True when the unit at i has a sextupole strength the fit may vary.
bool IsSextupoleUnit(int i);
// Stores v as SextK of unit i and copies it to the unit's series.
void WriteSextupole(int i, double v);

// Makes the step; shows 607 under "DEGENERATE" for a degenerate choice (one series in both slots included)
// and then moves the first unit only. Returns true when the choice was degenerate.
bool RunChromFit(const TChromFitRequest& request);

}  // namespace latticor
