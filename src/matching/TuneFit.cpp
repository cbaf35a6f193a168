// The Newton tune fit.
#include "matching/TuneFit.h"

#include <cmath>

#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/ShellServices.h"
#include "matching/FitCommon.h"
#include "optics/ArrayStatistics.h"
#include "optics/MatrixStore.h"
#include "optics/SpaceChargeMatrices.h"
#include "optics/TwissPropagation.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

constexpr double DegenerateDeterminant = 1e-6;
constexpr double OverflowBeta = 200000;

}  // namespace

int RunTuneFit(const TTuneFitRequest& r) {
    const bool spaceCharge = IncoherentSpaceChargeOn || CoherentSpaceChargeOn;
    const int limit = spaceCharge ? 6 : 3;
    const int u1 = r.Unit1, u2 = r.Unit2;
    double s1 = r.Step1, s2 = r.Step2;
    bool degenerateShown = false;
    // One series in both slots is degenerate by construction; its finite-difference columns differ only by the
    // curvature of the response once the two steps differ, which would let a near-singular matrix through.
    const int units[2] = {u1, u2};
    const bool sameSeries = FitSameSeries(2, units);
    int outcome = TuneFitIterLimit;
    double cosX = 0, cosZ = 0;
    for (int n = 1;; ++n) {
        if (spaceCharge) {
            s1 *= 0.7;
            s2 *= 0.7;
        }
        const double q0x = TuneX, q0z = TuneZ;
        // Both start values before any write: with one series in both slots the second is the first's.
        const double k1 = GradientValue(u1), k2 = GradientValue(u2);
        const double y0[2] = {q0x, q0z}, start[2] = {k1, k2};
        double c1[2] = {0, 0}, c2[2] = {0, 0};
        if (!FitResponse(u1, k1, s1, 2, 1, y0, c1, cosX, cosZ, false) ||
            !FitResponse(u2, k2, s2, 2, 1, y0, c2, cosX, cosZ, true)) {
            ShowFitUnstable(cosX, cosZ, false);
            RestoreFitStart(2, units, start);
            outcome = TuneFitUnstable;
            break;
        }
        const double j11 = c1[0], j21 = c1[1], j12 = c2[0], j22 = c2[1];
        const double d = Det2x2(j11, j12, j21, j22);
        if (sameSeries || std::fabs(d) < DegenerateDeterminant) {
            if (!degenerateShown) {
                ShowErrorCode("DEGENERATE", 607);
                degenerateShown = true;
            }
            WriteGradient(u2, k2);
            s1 = ClosestPointParam(q0x, q0z, j11, j21, r.DesiredX, r.DesiredZ);  // line point, direction, target
            WriteGradient(u1, k1 + s1);
        } else {
            const double dx = r.DesiredX - q0x, dz = r.DesiredZ - q0z;
            double a11 = j11, a12 = j12, a21 = j21, a22 = j22;
            Invert2x2(a11, a12, a21, a22);
            s1 = a11 * dx + a12 * dz;
            s2 = a21 * dx + a22 * dz;
            WriteGradient(u1, k1 + s1);
            WriteGradient(u2, k2 + s2);
        }
        FitOpticsUpdate(cosX, cosZ);
        if (!PeriodicSolution) {
            ShowFitUnstable(cosX, cosZ, true);
            RestoreFitStart(2, units, start);
            outcome = TuneFitUnstable;
            break;
        }
        FitPropagate();
        if (n >= limit + 1) break;
        const int last = UnitCount + 1;
        if (ArrayMax(BetaX, 1, last) > OverflowBeta || ArrayMax(BetaZ, 1, last) > OverflowBeta) {
            MessageBox("Close to overflow. Resetting original values", "WARNING", MB_OK | MB_ICONWARNING);
            RestoreFitStart(2, units, start);
            outcome = TuneFitOverflow;
            break;
        }
        if (std::fabs(r.DesiredX - TuneX) <= TuneFitTolerance && std::fabs(r.DesiredZ - TuneZ) <= TuneFitTolerance) {
            outcome = TuneFitConverged;
            break;
        }
        // A zero step cannot give a finite-difference response: the fit ends with what it has.
        if (s1 == 0 || s2 == 0) {
            outcome = TuneFitNoStep;
            break;
        }
    }
    if (spaceCharge && (outcome == TuneFitConverged || outcome == TuneFitIterLimit)) FitSpaceChargePasses();
    if (std::fabs(r.DesiredX - TuneX) <= TuneFitTolerance && std::fabs(r.DesiredZ - TuneZ) <= TuneFitTolerance &&
        outcome == TuneFitIterLimit)
        outcome = TuneFitConverged;
    FitResultsUpdate();
    return outcome;
}

}  // namespace latticor
