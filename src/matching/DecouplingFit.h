// The decoupling of the one-turn matrix at one position: four skew-quadrupole or solenoid series are changed
// until the coupling block of the one-turn matrix (elements (1,3), (1,4), (2,3), (2,4)) vanishes.
#pragma once

namespace latticor {

struct TDecouplingRequest {
    int Position = 1;                 // 1..N+1; N+1 is the entrance of position 1
    int Units[4] = {0, 0, 0, 0};      // SKEWQ or SOLEN units
    double Steps[4] = {0, 0, 0, 0};   // first finite-difference steps
};

struct TDecouplingResult {
    double Block[4] = {0, 0, 0, 0};  // M13, M14, M23, M24 after the fit
    double Residual = 0;             // their root-sum-square
    int Iterations = 0;
    bool Degenerate = false;
};

// The coupling block of the one-turn matrix at position p (from the entrance of p once round the ring).
void OneTurnCouplingBlock(int p, double* block);

// Runs the fit from the present strengths; the element matrices reflect the new strengths afterwards.
TDecouplingResult RunDecouplingFit(const TDecouplingRequest& request);

}  // namespace latticor
