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

// The caption of a lost periodic solution from the half traces of the last periodic solution.
std::string UnstableCaption(double cosX, double cosZ) {
    const bool x = std::fabs(cosX) >= 1, z = std::fabs(cosZ) >= 1;
    if (x && z) return "UNSTABLE-IN BOTH PLANES";
    if (z) return "UNSTABLE-VERTICALLY";
    return "UNSTABLE-HORIZONTALLY";
}

void ShowUnstable(double cosX, double cosZ, bool atTarget) {
    const char* text = atTarget
                           ? "The lattice appears to be unstable at the target values.\r\nThe original values will be "
                             "reset. Try approaching in stages. Also try reducing step size for more precision."
                           : "The lattice became unstable during the fitting.\r\nThe original values will be reset. "
                             "Try reducing the step sizes.";
    MessageBox(text, UnstableCaption(cosX, cosZ), MB_OK | MB_ICONINFORMATION);
}

// Response of the tunes to a change s of unit u from k0: the trial change is undone afterwards unless keep.
// False when neither sign of s keeps the periodic solution (s then holds the last sign tried).
bool Response(int u, double k0, double& s, double q0x, double q0z, double& jx, double& jz, double& cosX,
              double& cosZ, bool keep) {
    WriteGradient(u, k0 + s);
    FitOpticsUpdate(cosX, cosZ);
    if (!PeriodicSolution) {
        s = -s;
        WriteGradient(u, k0 + s);
        FitOpticsUpdate(cosX, cosZ);
        if (!PeriodicSolution) return false;
    }
    FitPropagate();
    jx = (TuneX - q0x) / s;
    jz = (TuneZ - q0z) / s;
    if (!keep) WriteGradient(u, k0);
    return true;
}

void RestoreStart(int u1, double k1, int u2, double k2) {
    WriteGradient(u1, k1);
    WriteGradient(u2, k2);
    double cosX = 0, cosZ = 0;
    FitOpticsUpdate(cosX, cosZ);
    FitPropagate();
}

}  // namespace

int RunTuneFit(const TTuneFitRequest& r) {
    const bool spaceCharge = IncoherentSpaceChargeOn || CoherentSpaceChargeOn;
    const int limit = spaceCharge ? 6 : 3;
    const int u1 = r.Unit1, u2 = r.Unit2;
    double s1 = r.Step1, s2 = r.Step2;
    bool degenerateShown = false;
    // One series in both slots is degenerate by construction; its finite-difference columns differ only by the
    // curvature of the response once the two steps differ, which would let a near-singular matrix through.
    const bool sameSeries = u1 == u2 || (!(UnitName[u1] == BlankName) && UnitName[u1] == UnitName[u2]);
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
        double j11 = 0, j21 = 0, j12 = 0, j22 = 0;
        if (!Response(u1, k1, s1, q0x, q0z, j11, j21, cosX, cosZ, false) ||
            !Response(u2, k2, s2, q0x, q0z, j12, j22, cosX, cosZ, true)) {
            ShowUnstable(cosX, cosZ, false);
            RestoreStart(u1, k1, u2, k2);
            outcome = TuneFitUnstable;
            break;
        }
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
            ShowUnstable(cosX, cosZ, true);
            RestoreStart(u1, k1, u2, k2);
            outcome = TuneFitUnstable;
            break;
        }
        FitPropagate();
        if (n >= limit + 1) break;
        const int last = UnitCount + 1;
        if (ArrayMax(BetaX, 1, last) > OverflowBeta || ArrayMax(BetaZ, 1, last) > OverflowBeta) {
            MessageBox("Close to overflow. Resetting original values", "WARNING", MB_OK | MB_ICONWARNING);
            RestoreStart(u1, k1, u2, k2);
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
    if (spaceCharge && (outcome == TuneFitConverged || outcome == TuneFitIterLimit)) {
        for (int pass = 1; pass <= 3; ++pass) {
            int status = 0;
            ElemMatricesSpaceCharge(status, false);
            if (WorkingWindow.view() == "ring") PeriodicTwiss(cosX, cosZ);
            else PeriodicSolution = true;
            FitPropagate();
        }
    }
    if (std::fabs(r.DesiredX - TuneX) <= TuneFitTolerance && std::fabs(r.DesiredZ - TuneZ) <= TuneFitTolerance &&
        outcome == TuneFitIterLimit)
        outcome = TuneFitConverged;
    FitResultsUpdate();
    return outcome;
}

}  // namespace latticor
