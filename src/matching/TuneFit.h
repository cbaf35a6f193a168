// The two-variable Newton fit of the tunes of a ring (the total phase advances of a line): the gradients of two
// units or series are changed until TuneX and TuneZ reach the desired values. Works on the lattice and optics
// tables in place; the messages of a degenerate choice and of a lost periodic solution are shown from here.
#pragma once

namespace latticor {

struct TTuneFitRequest {
    int Unit1 = 0, Unit2 = 0;     // lattice positions of gradient units
    double Step1 = 0, Step2 = 0;  // first finite-difference steps (non-zero)
    double DesiredX = 0, DesiredZ = 0;
};

// How a fit ended.
constexpr int TuneFitConverged = 1;    // both residuals within 1e-6
constexpr int TuneFitIterLimit = 2;    // the iteration limit reached
constexpr int TuneFitUnstable = 3;     // the periodic solution was lost: the iteration's start restored
constexpr int TuneFitOverflow = 4;     // a beta function above 200000: the iteration's start restored
constexpr int TuneFitNoStep = 5;       // degenerate with no usable step along the first unit

// Residual at which the fit stops.
constexpr double TuneFitTolerance = 1e-6;

// Runs the fit from the present strengths and optics. The results (chromaticity, transition gamma) are
// updated at the end; returns one of the codes above.
int RunTuneFit(const TTuneFitRequest& request);

}  // namespace latticor
