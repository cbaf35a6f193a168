// The reference energy along the lattice and the momentum offset of the beam: RF cavities and RFQ cells
// accelerate, scatterers slow down, user matrices change the momentum, bends and wigglers radiate. Also the RF
// field integrators shared with the element matrices, the exact tracking and the RF aids.
#pragma once

namespace latticor {

// Status codes of the profile routines.
enum : int {
    ProfileDone = 1,
    ProfileRefused = 2,  // the beam definition or entry energy cannot be used, or the revolution time did not
                         // converge; a message has been shown
    ProfileStopped = 3,  // the beam stops before the lattice exit
};

// Most repetitions of the reference pass while the revolution time of harmonic-number cavities converges.
constexpr int MaxRevolutionIterations = 200;

// Integration steps of an RF cavity or RFQ cell, as the data dialogs accept them.
constexpr int MaxRfIntegrationSteps = 180;

// The first RF unit (RFCAV with a data set, RFQ cell) whose integration steps lie outside
// 1..MaxRfIntegrationSteps, 0 when there is none: such a count from a file would make the integration loops
// run without end.
int FirstUnboundedRfUnit();

// Fills KinEnergy, Momentum and MomentumOffset at positions 2..N+1 from the entry values at position 1
// (fromEnergy: KinEnergy[1] is the input, else Momentum[1]), UnitLength[N+1] (total length), RevolutionTime
// and the computed RF phases in SyncPhase. An RF unit with an unbounded step count is refused (ProfileRefused,
// after its message) before any table is written.
void EnergyProfile(int& status, bool fromEnergy);

// EnvelopeMomentumOffset (entry value plus the beam offset) and, for an unbunched beam, MomentumSpread
// through the scatterers, over all stored turns in multi-turn mode.
void EnvelopeMomentumProfile();

// Carries MomentumOffset through the cavities and radiating units of positions a..b without RF switch and
// ramp bits (a cavity of zero voltage is given 1 kV) and returns MomentumOffset[b].
double CavitySectionGain(int a, int b);

// RF phase [rad, -pi..pi] at the entrance of the RFCAV at position i, for frequency fMHz.
double CavityEntryPhase(int i, double fMHz);

// The phase of a cavity measured from its crest (energy gain as cos) minus its entry phase (gain as the sine at
// the entrance), for frequency fMHz, length L [m] and beta of the particle, with the default field in one gap:
// the RF phase advances by omega L / (2 v) from the entrance to the centre, where a gap has its crest at the
// phase pi/2 (at -pi/2 where it is so long against beta lambda that its field integral turns sign).
double CrestPhaseOffset(double fMHz, double L, double beta);
// The same for a structure of length L of `cells` consecutive cavities of length L / cells, each of the field of
// cavity set `set` (< 1: the default field), the first entered at the entry phase and each further one at the
// exit phase of the one before plus pi (cavity mode 1); cells 1 is one gap. The crest lies at the centre phase
// pi/2 - arg I, I the integral of the structure's field times exp(i omega s / v), s from the centre.
double CavityCrestOffset(int set, double fMHz, double L, double beta, int cells);
// The transit factor of that structure for a particle of constant speed beta: its energy gain on crest per unit
// charge over the sum of its cavities' peak voltages V (each the integral of the field's magnitude over its
// gap), |I| / L; 1 for a thin cavity.
double CavityTransitFactor(int set, double fMHz, double L, double beta, int cells);

// Momentum [GeV/c per nucleon] at the exit of the RF element (cavity or RFQ cell) at position i for momentum p
// and RF phase phase [rad] at its entrance, integrated as the energy profile integrates it.
double RfElementExitMomentum(int i, double p, double phase);

// One integration step from x0 to x1 [m, from the cavity centre; the cavity spans -L/2..L/2] of a cavity of
// peak voltage V [kV] (the integral of the field's magnitude over the cavity), frequency fMHz and length L [m],
// with the field profile of cavity set `set` (the default profile for set < 1) over its one gap, zero at both
// ends (a structure of several cells is several cavities, phased by their mode). Advances p [GeV/c per
// nucleon] and phase [rad]; returns the transverse focusing impulse focus1 [1/m] (the change of beta gamma x'
// per unit of x over the step, from the radial E_r = -(r/2) dEz/ds and B_theta = (r/(2 c^2)) dEz/dt of the
// axial field, along the reference particle), the longitudinal coefficient focus2, beta and gamma of the new
// momentum and the axial field at x1 [kV/m].
// A cavity of length 0 is a thin gap, crossed in one step (ThinCavityGain).
void CavityGain(int set, double& p, double& phase, double x0, double x1, double V, double fMHz, double L,
                double& focus1, double& focus2, double& beta, double& gamma, double& exitField);
// The thin gap of voltage V [kV] and frequency fMHz crossed at phase [rad], which it keeps: the results of
// CavityGain for a cavity of length 0 (its exit field 0).
void ThinCavityGain(double& p, double& phase, double V, double fMHz, double& focus1, double& focus2, double& beta,
                    double& gamma, double& exitField);

// One integration step of an RFQ cell of modulation period L [m], vane voltage V [kV], acceleration
// efficiency accEff and focusing term focusFactor [m-2]. Advances p and phase; returns the horizontal,
// vertical and longitudinal focusing, beta, gamma and the axial field at x1 [kV/m].
void RfqCellGain(double& p, double& phase, double& focusX, double x0, double x1, double V, double fMHz, double L,
                 double accEff, double focusFactor, double& focusZ, double& focusLong, double& beta,
                 double& gamma, double& exitField);

// Installs CavityGain and RfqCellGain as the step routines of the RF element matrices.
void InstallRFStepRoutines();

// Radiated energy [GeV] of the whole ion with Lorentz factor gamma over a path with integral I2 = int h^2 ds
// [1/m] (classical radiation of a charge ChargeState).
double RadiatedEnergy(double gamma, double I2);

}  // namespace latticor
