// First-order matrices of RF cavities and RFQ cells, integrated in steps through the accelerating field and
// divided into slices that occupy consecutive positions. The field integration of one step belongs to the beam
// kernel, which installs its step routines here (the beam library sits above this one).
#pragma once

#include <string_view>

namespace latticor {

// One integration step of an RF cavity from s0 to s1 [m, from the cavity centre], voltage V [kV], frequency
// f [MHz], cavity length Lc [m], field of cavity set `set` (< 1: the default field). Advances the momentum per
// nucleon p [GeV/c] and the phase phi [rad]; returns the transverse and longitudinal focusing coefficients
// gt, gl, beta1 and gamma1 at s1 and the energy gain.
using TCavityGainFn = void (*)(int set, double& p, double& phi, double s0, double s1, double V, double f,
                               double Lc, double& gt, double& gl, double& beta1, double& gamma1, double& gain);
// One integration step of an RFQ cell of period Lp [m], acceleration efficiency A and focusing term X [m-2];
// returns the horizontal and vertical focusing coefficients gx, gz besides the cavity step's results.
using TRfqCellGainFn = void (*)(double& p, double& phi, double& gx, double s0, double s1, double V, double f,
                                double Lp, double A, double X, double& gz, double& gl, double& beta1,
                                double& gamma1, double& gain);

// Installs the beam kernel's step routines; either may be null (the builders then refuse an active cavity).
void SetRFStepRoutines(TCavityGainFn cavityGain, TRfqCellGainFn rfqCellGain);

// Where an RFQ cell of length Lcell [m] lies in its vane-modulation period: the period Lp [m] (two cells for
// RFQC1 .. RFQC4, four for RFQC5 .. RFQC8) and the axial coordinate s0 [m, from the period's centre] of the cell's
// entrance, by the key's digit. False for a key that ends in no digit 1 .. 8.
bool RfqCellSpan(std::string_view key, double Lcell, double& Lp, double& s0);

// Acceleration efficiency and focusing term [m-2] of RFQ vanes of period Lp [m], modulation m and aperture a [m].
void RfqCellFactors(double Lp, double m, double a, double& accEff, double& focusFactor);

// RF cavity: fills its slices from position i and sets i to the last one. A cavity that is off (RF off or no
// voltage) is a drift, or the space-charge quadrupole when space charge is on.
void CavityMatrices(int& i, double AoverM);
// RFQ cell (RFQC1 .. RFQC8, the digit giving where the cell starts in its period): as CavityMatrices.
void RfqCellMatrices(int& i, double AoverM);

}  // namespace latticor
