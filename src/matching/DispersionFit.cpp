// The Newton fit of tunes and dispersion.
#include "matching/DispersionFit.h"

#include <cmath>

#include "core/Globals.h"
#include "matching/FitCommon.h"
#include "matching/TuneFit.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {
constexpr double DegenerateDeterminant = 1e-6;
constexpr double OverflowBeta = 200000;

bool Converged(int m, const double* desired, const double* y) {
    for (int r = 0; r < m; ++r)
        if (std::fabs(desired[r] - y[r]) > TuneFitTolerance) return false;
    return true;
}
}  // namespace

// Each pass builds the response matrix from m trial changes, solves it for the strength increments
// and applies them together. With three units that means at least three trial optics and one
// update per pass.
int RunDispersionFit(const TDispersionFitRequest& r) {
    const int m = r.Count;
    const int p = r.DxPosition;
    const bool spaceCharge = IncoherentSpaceChargeOn || CoherentSpaceChargeOn;
    // The loop leaves at pass limit + 1, so there are at most 4 strength updates, or 7 with space
    // charge.
    const int limit = spaceCharge ? 6 : 3;
    double s[4] = {r.Steps[0], r.Steps[1], r.Steps[2], r.Steps[3]};
    // One series in two slots gives two response columns that differ only by the curvature of the response
    // when their steps differ: degenerate by construction.
    const bool sameSeries = FitSameSeries(m, r.Units);
    int outcome = TuneFitIterLimit;
    double cosX = 0, cosZ = 0;
    for (int n = 1;; ++n) {
        if (spaceCharge)
            for (int j = 0; j < m; ++j) s[j] *= 0.7;
        double y0[4], k0[4];
        // The base values come from the tables as they stand, so the tables must already describe
        // the present strengths, on entry as well as after each update.
        FitQuantities(m, p, y0);
        for (int j = 0; j < m; ++j) k0[j] = GradientValue(r.Units[j]);
        // Column j of J: the response of the m quantities to unit j; the last unit keeps its trial strength
        // until the update.
        TFitMatrix J{};
        bool stable = true;
        for (int j = 0; j < m && stable; ++j) {
            double column[4];
            stable = FitResponse(r.Units[j], k0[j], s[j], m, p, y0, column, cosX, cosZ, j == m - 1);
            for (int row = 0; row < m; ++row) J[row][j] = column[row];
        }
        if (!stable) {
            ShowFitUnstable(cosX, cosZ, false);
            // k0 was read at the top of this pass, so an unstable trial loses this pass only; the
            // gains of earlier passes remain.
            RestoreFitStart(m, r.Units, k0);
            outcome = TuneFitUnstable;
            break;
        }
        double increment[4] = {0, 0, 0, 0};
        const bool degenerate = sameSeries || std::fabs(FitDeterminant(m, J)) < DegenerateDeterminant;
        if (degenerate) {
            MessageBox(m == 3 ? "Variables are degenerate (same influence on fit). Try chnaging the variables one by one."
                              : "Variables are degenerate (same influence on fit). Try changing the variables one by one.",
                       "DEGENERATE", MB_OK | MB_ICONERROR);
        } else {
            FitInvert(m, J);
            for (int i = 0; i < m; ++i)
                for (int k = 0; k < m; ++k) increment[i] += J[i][k] * (r.Desired[k] - y0[k]);
        }
        for (int j = 0; j < m; ++j) {
            // Strengths are written as k0 plus increment, not added to the present value, since
            // the last unit still carries its trial step. A degenerate matrix leaves the
            // increments at 0, which puts k0 back.
            WriteGradient(r.Units[j], k0[j] + increment[j]);
            // The Newton increment becomes the next finite-difference step, so the differences get
            // finer as the fit closes in.
            s[j] = increment[j];
        }
        FitOpticsUpdate(cosX, cosZ);
        if (!PeriodicSolution) {
            ShowFitUnstable(cosX, cosZ, true);
            RestoreFitStart(m, r.Units, k0);
            outcome = TuneFitUnstable;
            break;
        }
        // The beta limits and the convergence test below read the propagated tables, so this has
        // to come first.
        FitPropagate();
        if (degenerate) {
            outcome = DispersionFitDegenerate;
            break;
        }
        // The last permitted pass leaves before the convergence test; that test is made after the
        // loop instead.
        if (n >= limit + 1) break;
        const int last = UnitCount + 1;
        if (ArrayMax(BetaX, 1, last) > OverflowBeta || ArrayMax(BetaZ, 1, last) > OverflowBeta) {
            MessageBox("Close to overflow. Resetting original values", "WARNING", MB_OK | MB_ICONWARNING);
            RestoreFitStart(m, r.Units, k0);
            outcome = TuneFitOverflow;
            break;
        }
        double y[4];
        FitQuantities(m, p, y);
        if (Converged(m, r.Desired, y)) {
            outcome = TuneFitConverged;
            break;
        }
        // A zero increment cannot serve as the next finite-difference step: the fit ends with what it has.
        bool zeroStep = false;
        // FitResponse divides by the step, so a single zero among them would spoil its column.
        for (int j = 0; j < m; ++j) zeroStep = zeroStep || s[j] == 0;
        if (zeroStep) {
            outcome = TuneFitNoStep;
            break;
        }
    }
    // The space-charge passes change the optics, so the quantities are read again afterwards and a
    // fit that ran out of passes can still count as converged.
    if (spaceCharge && (outcome == TuneFitConverged || outcome == TuneFitIterLimit)) FitSpaceChargePasses();
    double y[4];
    FitQuantities(m, p, y);
    if (outcome == TuneFitIterLimit && Converged(m, r.Desired, y)) outcome = TuneFitConverged;
    FitResultsUpdate();
    return outcome;
}

}  // namespace latticor
