// The computing half of the RFQ period performance aid: a synchronous ion stepped through one period of the
// vane modulation with the field of the two-term RFQ potential, and the reading of an RFQ cell's data.
#pragma once

#include "aids/AidFaults.h"
#include "aids/RFStepping.h"

namespace latticor {

struct TRfqInput {
    TRFIon Ion;
    double PeakVoltage = 0;     // V [kV]
    double Frequency = 0;       // f [MHz]
    int Steps = 24;             // n, 1 .. 180
    double Modulation = 1;      // vane modulation m >= 1
    double PeriodLength = 0;    // Lp [m]
    double ApertureRadius = 0;  // a [m]
    double EntryMomentum = 0;   // p0 [GeV/c per nucleon]
    double EntryPhase = 0;      // [rad]
};

// Parameters of the two-term potential, k = 2 pi/Lp: acceleration A10 = (m^2 - 1)/(m^2 I0(ka) + I0(mka)) and
// focusing A01 = (I0(ka) + I0(mka))/(a^2 (m^2 I0(ka) + I0(mka))) [1/m^2], so that a^2 A01 + A10 I0(ka) = 1.
// Lp and a must be positive.
void RfqParameters(double modulation, double periodLength, double aperture, double& A10, double& A01);

// The step loop from s = -Lp/2 in n equal steps with the beam kernel's RFQ slice integrator; the axial field is
// -(pi A10 V/Lp) sin(2 pi s/Lp) times the RF time factor. Fills points 1 .. n + 1 of the RFQ curves; point 1 of
// the focusing curves repeats point 2. The input must pass RfqPerformance's checks.
void RfqStepLoop(const TRfqInput& in, double A10, double A01, TRFCurves& curves);

struct TRfqResult {
    int Status = RFAidDone;
    TRFCurves Curves;
    double A10 = 0, A01 = 0;      // acceleration and focusing parameters [-, 1/m^2]
    double FieldIntegral = 0;     // [MV]
    double MeanBeta = 0;
    double Wavelength = 0;        // free-space wavelength [m]
    double SyncWavelength = 0;    // beta_m x wavelength [m]
};

// COMPUTE: the parameters, the step loop, the field integral and the wavelengths. A frequency, period, aperture
// or entry momentum that is not positive, a modulation below 1 or a step count outside 1 .. 180 gives
// RFAidValueRefused; an ion without charge or mass RFAidIonUnusable.
void RfqPerformance(const TRfqInput& in, TRfqResult& result);

// The values the dialog has read, numbered as its fields 1 .. 8.
struct TRfqEntries {
    double EntryValue = 0, EntryPhase = 0, PeakVoltage = 0, Frequency = 0;
    long long Steps = 0;
    double Modulation = 0, PeriodLength = 0, ApertureRadius = 0;
};
// The checks of COMPUTE in field order: those of the cavity aid for fields 1 to 5, then a modulation below 1
// (its own message), a period length or aperture that is not positive (1005).
TAidFault CheckRfqValues(const TRfqEntries& e);

// An RFQ cell of the lattice as the aid loads it.
struct TRfqSelection {
    int EntryUnit = 0;           // first cell of the RFQ group that holds the cell
    double EntryValue = 0;       // kinetic energy [GeV] or momentum [GeV/c] per nucleon
    double PeakVoltage = 0;      // [kV]
    bool FrequencyKnown = false; // false when the cell stores a harmonic number
    double Frequency = 0;        // [MHz]
    double Modulation = 0;
    double PeriodLength = 0;     // slices x length x 4 for RFQC5 .. RFQC8, x 2 for RFQC1 .. RFQC4 [m]
    double ApertureRadius = 0;   // [m]
};
TRfqSelection SelectRfqCell(int position, bool energyEntry);

}  // namespace latticor
