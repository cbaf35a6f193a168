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

// The decoupling with control of the normal-mode tunes: four skew-quadrupole or solenoid series and two gradient
// series are changed until the coupling block at the position vanishes and the Teng-Edwards mode tunes take the
// wanted values (six conditions, six variables).
struct TDecouplingTuneRequest {
    int Position = 1;                        // 1..N+1; N+1 is the entrance of position 1
    int Units[6] = {0, 0, 0, 0, 0, 0};       // SKEWQ or SOLEN for 1-4, QUADR, SBEND, RBEND or THINQ for 5-6
    double Steps[6] = {0, 0, 0, 0, 0, 0};    // first finite-difference steps
    double Q1 = 0, Q2 = 0;                   // wanted mode tunes
};

struct TDecouplingTuneResult {
    double Block[4] = {0, 0, 0, 0};  // M13, M14, M23, M24 after the fit
    double Modes[2] = {0, 0};        // TuneMode1, TuneMode2 after the fit
    double Residual = 0;             // root-sum-square of the block and the two tune errors
    int Iterations = 0;
    bool AlreadyMatched = false;     // nothing to do: no strength was changed
    bool Degenerate = false;         // singular Jacobian: the strengths of the iteration's start are back
    bool Unstable = false;           // the Newton update lost the normal-mode solution; no results
};

// The block at the position and the Teng-Edwards solution of the ring from the present strengths (element
// matrices with space charge when it is on). Status 1, or 3 when the normal-mode solution is unstable, which is
// reported for selector 2 ("... Try reducing step sizes."), 3 (at the fitting point) and any value but 1.
int EvaluateDecoupling(int position, int selector, double* block);

// Runs the fit from the present strengths; messages (already matched, degenerate, unstable) are shown here.
TDecouplingTuneResult RunDecouplingTuneFit(const TDecouplingTuneRequest& request);

}  // namespace latticor
