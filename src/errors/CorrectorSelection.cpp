// Response, corrector choice, solver inputs and application of a closed-orbit correction.
#include "errors/CorrectorSelection.h"

#include <cmath>

#include "core/Globals.h"

namespace latticor {

namespace {

// Prepares and applies an orbit correction in one plane, chosen by 'H' or any other character for
// the second plane. Responses are measured by setting unit kicks and recomputing the orbit; they
// feed both the single-corrector ranking and the full solvers. Picking a corrector changes its
// entry in CorrectorStatus, which the solvers then read to decide what to fit. The orbit and kicks
// are loaded into the solver tables before solving, and the fitted kicks are subtracted from the
// machine's afterwards.
double& PlaneOrbit(char plane, int i) { return plane == 'H' ? OrbitX[2 * i - 1] : OrbitZ[2 * i - 1]; }
double& PlaneKick(char plane, int i) { return plane == 'H' ? KickMemory[2 * i - 1] : KickMemory[2 * i]; }

constexpr double NoResidual = 1e12;  // a residual at or above it is never picked

}  // namespace

void MonitorOrbit(char plane, TCorrectionValues& y) {
    for (int m = 1; m <= MonitorCount; ++m) y[m] = PlaneOrbit(plane, MonitorPos[m]);
}

// Destroys the plane's kicks: all are 0 on return, so a caller that needs the earlier ones has to
// save them. The callback must recompute the orbit from the current kicks.
void FillResponseMatrix(char plane, const std::function<void()>& orbitOfKicks) {
    for (int i = 1; i <= UnitCount; ++i) PlaneKick(plane, i) = 0;
    // The orbit without the plane's kicks (the incoming trajectory of a line) is no response of a corrector.
    orbitOfKicks();
    TCorrectionValues base;
    for (int m = 1; m <= MonitorCount; ++m) base[m] = PlaneOrbit(plane, MonitorPos[m]);
    for (int k = 1; k <= CorrectorCount; ++k) {
        PlaneKick(plane, CorrectorPos[k]) = 1.0;
        orbitOfKicks();
        // Subtracting the base orbit leaves the corrector's own effect: 1.7 with the kick and 0.2
        // without it give a response of 1.5.
        for (int m = 1; m <= MonitorCount; ++m) ResponseMatrix[m][k] = PlaneOrbit(plane, MonitorPos[m]) - base[m];
        // Resets the kick before the next corrector, otherwise the columns would add up.
        PlaneKick(plane, CorrectorPos[k]) = 0;
    }
}

// Fits each corrector alone by least squares. For responses (1, 2) and readings (2, 3), norm is 5,
// overlap 8, kick 1.6 and residual 0.16 + 0.04 = 0.2. A corrector with zero norm gets kick 0, and
// its residual is the sum of squared readings.
void SingleCorrectorFits(const TCorrectionValues& y, TSingleFits& fits) {
    for (int k = 1; k <= CorrectorCount; ++k) {
        double norm = 0, overlap = 0;
        for (int m = 1; m <= MonitorCount; ++m) {
            norm += ResponseMatrix[m][k] * ResponseMatrix[m][k];
            overlap += ResponseMatrix[m][k] * y[m];
        }
        const double kick = norm != 0 ? overlap / norm : 0.0;
        double residual = 0;
        for (int m = 1; m <= MonitorCount; ++m) {
            const double r = y[m] - ResponseMatrix[m][k] * kick;
            residual += r * r;
        }
        fits.ResponseNorm[k] = norm;
        fits.SingleFitKick[k] = kick;
        fits.SingleFitResidual[k] = residual;
    }
}

// Reverts the changes made by PickBestCorrector, 1 to 0 and -3 to -2, so a new selection starts
// with these correctors available again.
void ResetCorrectorCandidates() {
    for (int k = 1; k <= CorrectorCount; ++k) {
        if (CorrectorStatus[k] == 1) CorrectorStatus[k] = 0;
        else if (CorrectorStatus[k] == -3) CorrectorStatus[k] = -2;
    }
}

// Considers only correctors not yet picked, so repeated calls add one at a time; of equal
// residuals the lowest index wins. Returns 0, with no status changed, when no candidate qualifies.
int PickBestCorrector(const TSingleFits& fits) {
    int best = 0;
    double smallest = NoResidual;
    for (int k = 1; k <= CorrectorCount; ++k) {
        const int s = CorrectorStatus[k];
        if (s != 0 && s != -2) continue;
        // A corrector that no monitor sees cannot correct anything; a residual that is not a number cannot
        // be compared.
        if (!(fits.ResponseNorm[k] > 0) || !std::isfinite(fits.SingleFitResidual[k])) continue;
        const double q = std::fabs(fits.SingleFitResidual[k]);
        if (q < smallest) {
            smallest = q;
            best = k;
        }
    }
    if (best != 0) CorrectorStatus[best] = CorrectorStatus[best] == 0 ? 1 : -3;
    return best;
}

void LoadSolverInputs(char plane) {
    for (int m = 1; m <= MonitorCount; ++m) MonitorReadings[m] = PlaneOrbit(plane, MonitorPos[m]);
    for (int k = 1; k <= CorrectorCount; ++k) CorrectorKicks[k] = PlaneKick(plane, CorrectorPos[k]);
}

// Methods 1 and 3 share the normal equations, and any other value takes the singular-value route.
// The residual returned in sigma is dropped here.
void SolveCorrectors(int& status, int method) {
    double sigma = 1.0;
    if (method == 1 || method == 3)
        SolveCorrectorsLSQ(status, sigma, MonitorCount, CorrectorCount, CorrectorStatus, MonitorStatus, method);
    else
        SolveCorrectorsSVD(status, sigma, MonitorCount, CorrectorCount, CorrectorStatus, MonitorStatus);
}

// The fit gives kicks that reproduce the orbit, so they are subtracted to cancel it. Run this only
// after status 1, since on failure CorrectorKicks still holds its earlier contents; a second call
// would subtract the kicks again.
void ApplyCorrectorSolution(char plane) {
    for (int k = 1; k <= CorrectorCount; ++k)
        if (CorrectorFitted(CorrectorStatus[k])) PlaneKick(plane, CorrectorPos[k]) -= CorrectorKicks[k];
}

}  // namespace latticor
