// Synchronous ion through one RFQ period.
#include "aids/RfqPerformance.h"

#include <cmath>

#include "aids/CavityPerformance.h"
#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "optics/RFMatrices.h"

namespace latticor {

// Follows a synchronous ion through one RFQ period and sums up what it meets. RfqPerformance
// checks its input, gets A10 and A01 from RfqParameters, lets RfqStepLoop fill the curves, and
// then derives the field integral, mean beta and wavelengths from them. CheckRfqValues vets the
// dialog's entries beforehand, and SelectRfqCell supplies such values from a lattice cell.
void RfqParameters(double modulation, double periodLength, double aperture, double& A10, double& A01) {
    RfqCellFactors(periodLength, modulation, aperture, A10, A01);
}

void RfqStepLoop(const TRfqInput& in, double A10, double A01, TRFCurves& c) {
    const TRFIon& ion = in.Ion;
    const int n = in.Steps;
    const double Lp = in.PeriodLength, h = Lp / n;
    const double mevPerNucleon = 1000.0 * ion.RestMass / ion.MassNumber;
    // p, phase and s live outside the loop, so each step starts where the last ended. With Lp =
    // 0.24 m and n = 24, s runs from -0.12 to 0.12 in steps of 0.01.
    double p = in.EntryMomentum, phase = in.EntryPhase, s = -Lp / 2.0;
    const double g0 = RFGammaOfMomentum(ion, p);
    const double b0 = std::sqrt(1.0 - 1.0 / (g0 * g0));
    c.Steps = n;
    c.Record(1, s, p, phase, 0, b0, g0, mevPerNucleon);
    // RfqCellGain is handed no ion, so the loan must be in place before the first call and last
    // through the loop.
    TRFIonLoan loan(ion, nullptr);
    for (int k = 1; k <= n; ++k) {
        const double sEnd = s + h;
        double kx = 0, kz = 0, kps = 0, beta = 0, gamma = 0, Es = 0;
        RfqCellGain(p, phase, kx, s, sEnd, in.PeakVoltage, in.Frequency, Lp, A10, A01, kz, kps, beta, gamma, Es);
        c.Record(k + 1, sEnd, p, phase, 0.001 * Es, beta, gamma, mevPerNucleon);
        c.KxCurve[k + 1] = kx;
        c.KzCurve[k + 1] = kz;
        c.KpsCurve[k + 1] = kps;
        s = sEnd;
    }
    // The focusing values belong to a step, and no step ends at point 1. Point 2 exists because n
    // is at least 1.
    c.KxCurve[1] = c.KxCurve[2];
    c.KzCurve[1] = c.KzCurve[2];
    c.KpsCurve[1] = c.KpsCurve[2];
}

void RfqPerformance(const TRfqInput& in, TRfqResult& r) {
    r = TRfqResult{};
    if (!RFIonUsable(in.Ion)) {
        r.Status = RFAidIonUnusable;
        return;
    }
    // The negated comparisons also refuse NaN.
    if (!(in.Frequency > 0) || !(in.PeriodLength > 0) || !(in.ApertureRadius > 0) || !(in.EntryMomentum > 0) ||
        !(in.Modulation >= 1) || in.Steps < 1 || in.Steps > RFMaxSteps) {
        r.Status = RFAidValueRefused;
        return;
    }
    RfqParameters(in.Modulation, in.PeriodLength, in.ApertureRadius, r.A10, r.A01);
    RfqStepLoop(in, r.A10, r.A01, r.Curves);
    const int n = in.Steps;
    r.FieldIntegral = IntegrateFieldSeen(r.Curves.FieldCurve, n, in.PeriodLength / n);
    r.MeanBeta = MeanBetaOverSteps(r.Curves.BetaCurve, n);
    // The speed of light in m MHz: 200 MHz gives 1.499 m, and a mean beta of 0.05 then makes
    // SyncWavelength 0.075 m.
    r.Wavelength = 299.792458 / in.Frequency;
    r.SyncWavelength = r.MeanBeta * r.Wavelength;
}

TAidFault CheckRfqValues(const TRfqEntries& e) {
    if (TAidFault f = CheckCavityValues(TCavityEntries{e.EntryValue, e.EntryPhase, e.PeakVoltage, e.Frequency, e.Steps}))
        return f;
    if (!(e.Modulation >= 1))
        return MessageFault(6, "Modulation of vanes must be greater than or equal to one", "PLEASE RE-EDIT");
    if (!(e.PeriodLength > 0)) return CodeFault(7, CodeNotPositive);
    if (!(e.ApertureRadius > 0)) return CodeFault(8, CodeNotPositive);
    return {};
}

TRfqSelection SelectRfqCell(int position, bool energyEntry) {
    TRfqSelection sel;
    int first = position;
    // Neighbouring groups differ in parity, so the walk back stops at the first cell of the group:
    // if cells 5 to 7 share a parity and 4 does not, position 7 gives 5.
    const int parity = RfqGroupParity(position);
    while (first > 1 && RfqGroupParity(first - 1) == parity) --first;
    sel.EntryUnit = first;
    const int u = first;
    const double p = Momentum[u] * (1.0 + MomentumOffset[u]);
    const TRFIon ion = CurrentRFIon();
    sel.EntryValue = !energyEntry ? p : (RFIonUsable(ion) ? RFEnergyOfMomentum(ion, p) : 0.0);
    sel.PeakVoltage = RFVoltage[u];
    sel.FrequencyKnown = !NormalisedDef[u];
    if (sel.FrequencyKnown) sel.Frequency = RFFrequency[u];
    sel.Modulation = VaneModulation[u];
    // Cells RFQC5 .. RFQC8 hold a quarter of a period, RFQC1 .. RFQC4 a half.
    const char kind = UnitType[u].length() == 5 ? UnitType[u][5] : '1';
    // A type name that is not five characters long counts as a half period. Ten slices of 0.005 m
    // give 0.2 m for RFQC5 and 0.1 m for RFQC1.
    sel.PeriodLength = AuxRFQData.Slices * UnitLength[u] * (kind >= '5' ? 4.0 : 2.0);
    sel.ApertureRadius = HalfGap[u];
    return sel;
}

}  // namespace latticor
