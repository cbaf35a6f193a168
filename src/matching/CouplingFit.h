// The Newton fit of the linear-coupling coefficients of a closed ring at one observer position: C of the
// difference resonance and K of the sum resonance (real and imaginary parts), fitted with two skew-quadrupole
// or solenoid series each, optionally together with the uncoupled tunes fitted with two gradient series.
// Works on the lattice and optics tables in place; the degenerate message is shown from here.
#pragma once

namespace latticor {

class TComponent;

// Rows of the fitted quantities and columns of the variables.
enum : int { CoupReC = 0, CoupImC = 1, CoupReK = 2, CoupImK = 3, CoupQx = 4, CoupQz = 5 };

struct TCouplingFitRequest {
    bool Difference = false, Sum = false, Tunes = false;  // the groups taking part
    int Observer = 1;                                     // 1..N+1
    int Units[6] = {0, 0, 0, 0, 0, 0};                    // SKEWQ/SOLEN for 1-4, gradient units for 5-6
    double Steps[6] = {0, 0, 0, 0, 0, 0};                 // first finite-difference steps
    double Wanted[6] = {0, 0, 0, 0, 0, 0};                // C re, C im, K re, K im, Qx, Qz
    TComponent* Owner = nullptr;                          // the window given to the optics recalculation
};

struct TCouplingFitResult {
    double Obtained[6] = {0, 0, 0, 0, 0, 0};
    double Residual = 0;  // root of the sum of squares over the chosen groups
    int Iterations = 0;
    bool Degenerate = false;
    bool Undone = false;  // the last iteration did not lower the residual and was undone
};

// True when unit i carries a skew gradient or an axial field (SKEWQ, SOLEN).
bool IsCouplingUnit(int i);
// SkewQuadK of a SKEWQ, SolenoidK otherwise.
double CouplingStrength(int i);
// Stores v in that table and copies it to every unit of the same name.
void WriteCouplingStrength(int i, double v);
// True when unit i may take part in the tune group (QUADR, SBEND, RBEND, THINQ).
bool IsCouplingTuneUnit(int i);

// C and K over first..last in the modes chosen (single harmonic or summed); status 3 when the lattice holds no
// coupling element. C at i is the OrbitX pair i, K the OrbitZ pair i.
int EvaluateCouplingCoefficients(int first, int last);

// Runs the fit from the present strengths and optics and fills CouplingData.
TCouplingFitResult RunCouplingFit(const TCouplingFitRequest& request);

}  // namespace latticor
