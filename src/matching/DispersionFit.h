// The Newton fit of the tunes of a closed ring together with the horizontal dispersion (and its slope) at one
// position: three or four gradient units or series are changed until TuneX, TuneZ, DispX and DispPrimeX at the
// chosen position reach the desired values. Works on the lattice and optics tables in place; the messages of
// a degenerate choice and of a lost periodic solution are shown from here.
#pragma once

namespace latticor {

struct TDispersionFitRequest {
    int Count = 3;                      // 3: tunes and Dx; 4: also dDx/ds
    int Units[4] = {0, 0, 0, 0};        // lattice positions of gradient units
    double Steps[4] = {0, 0, 0, 0};     // first finite-difference steps (non-zero)
    double Desired[4] = {0, 0, 0, 0};   // Qx, Qz, Dx, dDx/ds
    int DxPosition = 1;                 // 1..N+1
};

// How the fit ended; the codes of the tune fit (TuneFit.h) and, in addition:
constexpr int DispersionFitDegenerate = 6;  // the response matrix is singular: the iteration's start kept

// Runs the fit from the present strengths and optics; the results (chromaticity, transition gamma) are updated
// at the end. Returns TuneFitConverged, TuneFitIterLimit, TuneFitUnstable, TuneFitOverflow, TuneFitNoStep or
// DispersionFitDegenerate.
int RunDispersionFit(const TDispersionFitRequest& request);

}  // namespace latticor
