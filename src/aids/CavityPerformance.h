// The computing half of the RF cavity performance aid: a synchronous ion stepped through the gap of an RF
// cavity, the energy gain at the optimum entry phase, the transit time factor, and the reading of a cavity's
// data from the lattice.
#pragma once

#include "aids/AidFaults.h"
#include "aids/RFStepping.h"

namespace latticor {

struct TCavityInput {
    TRFIon Ion;
    TCavityHarmonics Harmonics;  // odd cosine harmonics A1, A3, .., A23 of the gap field (scaled to V inside)
    double GapLength = 0;        // L [m]
    double PeakVoltage = 0;      // V [kV]
    double Frequency = 0;        // f [MHz]
    int Steps = 12;              // n, 1 .. 180
    double EntryMomentum = 0;    // p0 [GeV/c per nucleon]
    double EntryPhase = 0;       // RF phase at the gap entrance [rad]
};

// The step loop: from s = -L/2 in n equal steps with the beam kernel's cavity slice integrator (closed-form
// slice integrals with a mean speed from a predictor pass). Fills points 1 .. n + 1 of every cavity curve;
// point 1 of the focusing curves repeats point 2. The input must pass CavityPerformance's checks.
void CavityStepLoop(const TCavityInput& in, TRFCurves& curves);

// Minus the kinetic-energy gain per nucleon [MeV] through the gap for the entry phase phi [rad].
double NegativeGain(const TCavityInput& in, double entryPhase);

struct TCavityResult {
    int Status = RFAidDone;
    TRFCurves Curves;
    double FieldIntegral = 0;      // integral of the field seen [MV]
    double MeanBeta = 0;           // trapezoidal mean over the steps
    double TransitAngle = 0;       // 2 pi f L/(beta_m c) [rad]
    double OptimumPhase = 0;       // entry phase of the largest gain [rad, -pi .. pi]
    double MaxGain = 0;            // kinetic-energy gain per nucleon at the optimum phase [MeV]
    bool TransitFactorShown = false;
    double TransitFactor = 0;      // T = MaxGain / ((|Z|/A) V), shown unless V = 0
    double Wavelength = 0;         // free-space wavelength [m]
    double SyncWavelength = 0;     // beta_m x wavelength [m]
};

// COMPUTE: the step loop, the field integral, the mean speed; then, unless the transit time L/v exceeds the
// RF period (status RFAidNotUseful), the golden-section search of NegativeGain over the bracket
// (pi/2 - 2t, pi/2 - t, pi/2 + t/4), t = pi f L/v half the transit angle, and the results. A gap length,
// frequency or entry momentum that is not positive, or a step count outside 1 .. 180, gives RFAidValueRefused;
// an ion without charge or mass RFAidIonUnusable.
void CavityPerformance(const TCavityInput& in, TCavityResult& result);

// The values the dialog has read, numbered as its fields 1 .. 5.
struct TCavityEntries {
    double EntryValue = 0;    // kinetic energy [MeV/n] or momentum [MeV/c/n]
    double EntryPhase = 0;    // [rad]
    double PeakVoltage = 0;   // [kV]
    double Frequency = 0;     // [MHz]
    long long Steps = 0;
};
// The checks of COMPUTE in field order: entry value negative 1006 or 0 1005; |phase| > pi 1008; voltage
// negative 1006; frequency not positive 1005; steps not positive 1006, above 180 the step-limit message.
TAidFault CheckCavityValues(const TCavityEntries& e);

// Momentum per nucleon [GeV/c] of an entry value [GeV or GeV/c per nucleon].
double RFEntryMomentum(const TRFIon& ion, double value, bool isEnergy);

// A cavity of the lattice as the aid loads it.
struct TCavitySelection {
    int EntryUnit = 0;              // first unit of the cavity
    int CavitySet = -1;             // record of AuxCavitySets, or -1
    double GapLength = 0;           // effective gap length [m]
    int Steps = 12;
    double EntryValue = 0;          // kinetic energy [GeV] or momentum [GeV/c] per nucleon at the entry unit
    double EntryPhase = 0;          // SyncPhase of the entry unit [rad]
    double PeakVoltage = 0;         // [kV]
    double Frequency = 0;           // [MHz]
    TCavityHarmonics Harmonics;     // as entered, or the default harmonics of Settings
    TCavityHarmonics NormHarmonics; // as the field uses them
};
// The cavity whose unit is at position (an RFCAV): with a cavity set, the first unit of the run of consecutive
// units of the same cavity group, the set's length and steps; otherwise the unit itself, its length and 12
// steps. The entry value is that of the beam momentum Momentum (1 + MomentumOffset) at the entry unit.
TCavitySelection SelectCavity(int position, bool energyEntry);

}  // namespace latticor
