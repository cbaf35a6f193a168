// Synchronous ion through an RF cavity gap: step loop, optimum phase, transit time factor.
#include "aids/CavityPerformance.h"

#include <cmath>
#include <numbers>

#include "beam/EnergyProfile.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "core/MathHelpers.h"
#include "core/PhysicalConstants.h"
#include "core/RfSlices.h"

namespace latticor {

namespace {

// Steps an ion through the gap with one shared loop that serves two purposes: with curves it
// records the pass at the entered phase, without them it only returns the energy gain. The main
// computation first makes the recorded pass, because the mean speed found there sets the transit
// angle and the bracket for the optimum phase search. That search repeats the loop for trial
// phases and leaves the curves as they were. The remaining functions check dialog values and load
// a cavity from the lattice.
constexpr double kPi = std::numbers::pi;

// Runs the steps from the entry phase; fills the curves when given. Returns the exit kinetic energy minus the
// entry one [MeV per nucleon].
double RunCavitySteps(const TCavityInput& in, double entryPhase, TRFCurves* curves) {
    const TRFIon& ion = in.Ion;
    const int n = in.Steps;
    const double L = in.GapLength, h = L / n;
    const double mevPerNucleon = 1000.0 * ion.RestMass / ion.MassNumber;
    double p = in.EntryMomentum, phase = entryPhase, s = -L / 2.0;
    const double g0 = RFGammaOfMomentum(ion, p);
    const double e0 = (g0 - 1.0) * mevPerNucleon;
    if (curves) {
        curves->Steps = n;
        curves->Record(1, s, p, phase, 0, std::sqrt(1.0 - 1.0 / (g0 * g0)), g0, mevPerNucleon);
    }
    TRFIonLoan loan(ion, &in.Harmonics);
    double kxz = 0, kps = 0, beta = 0, gamma = g0, Es = 0;
    for (int k = 1; k <= n; ++k) {
        const double sEnd = s + h;
        CavityGain(0, p, phase, s, sEnd, in.PeakVoltage, in.Frequency, L, kxz, kps, beta, gamma, Es);
        if (curves) {
            curves->Record(k + 1, sEnd, p, phase, 0.001 * Es, beta, gamma, mevPerNucleon);
            curves->KxzCurve[k + 1] = kxz;
            curves->KpsCurve[k + 1] = kps;
        }
        s = sEnd;
    }
    if (curves) {
        // The focusing values belong to a step and are stored at its end point, so the entrance
        // has none of its own. Point 2 exists because there is at least one step.
        curves->KxzCurve[1] = curves->KxzCurve[2];
        curves->KpsCurve[1] = curves->KpsCurve[2];
    }
    return (gamma - 1.0) * mevPerNucleon - e0;
}

// Brings a phase into the half-open range (-pi, pi], so -pi comes out as +pi.
double WrapPhase(double phase) {
    phase = PhaseNearZero(phase);
    while (phase > kPi) phase -= 2.0 * kPi;
    while (phase <= -kPi) phase += 2.0 * kPi;
    return phase;
}

}  // namespace

void CavityStepLoop(const TCavityInput& in, TRFCurves& curves) { RunCavitySteps(in, in.EntryPhase, &curves); }

double NegativeGain(const TCavityInput& in, double entryPhase) { return -RunCavitySteps(in, entryPhase, nullptr); }

void CavityPerformance(const TCavityInput& in, TCavityResult& r) {
    r = TCavityResult{};
    if (!RFIonUsable(in.Ion)) {
        r.Status = RFAidIonUnusable;
        return;
    }
    // Written as negated comparisons so that NaN is refused too. This must precede the loop, which
    // divides by the step count.
    if (!(in.GapLength > 0) || !(in.Frequency > 0) || !(in.EntryMomentum > 0) || in.Steps < 1 ||
        in.Steps > RFMaxSteps) {
        r.Status = RFAidValueRefused;
        return;
    }
    const int n = in.Steps;
    CavityStepLoop(in, r.Curves);
    r.FieldIntegral = IntegrateFieldSeen(r.Curves.FieldCurve, n, in.GapLength / n);
    r.MeanBeta = MeanBetaOverSteps(r.Curves.BetaCurve, n);
    const double v = LightSpeed * r.MeanBeta;
    const double fHz = in.Frequency * 1e6;
    // Beyond one RF period the half angle t would exceed pi. The curves, field integral and mean
    // speed stay filled on this return, while the later results keep their zeros.
    if (in.GapLength / v > 1.0 / fHz) {
        r.Status = RFAidNotUseful;
        return;
    }
    const double t = kPi * fHz * in.GapLength / v;
    double gMin = 0, phiOpt = 0;
    // The phase advances by about 2t across the gap, so entering at pi/2 - t puts the ion near
    // pi/2 at mid-gap, which is the middle point of the bracket. For t = 0.4 the bracket is 0.771,
    // 1.171, 1.671.
    const bool closed = GoldenSectionMin([&in](double phi) { return NegativeGain(in, phi); }, kPi / 2 - 2 * t,
                                         kPi / 2 - t, kPi / 2 + t / 4, 1e-12, gMin, phiOpt);
    // A failed search changes only the status; the values below are still written from where it
    // stopped.
    r.Status = closed ? RFAidDone : RFAidSearchFailed;
    r.TransitAngle = 2.0 * t;
    r.OptimumPhase = WrapPhase(phiOpt);
    r.MaxGain = -gMin;
    // Gain per nucleon over the peak voltage per nucleon and charge: (|Z|/A) V [MV].
    r.TransitFactorShown = in.PeakVoltage != 0;
    // The factor 0.001 turns kV into MV. A gain of 0.004 MeV per nucleon with A = 12, |Z| = 6 and
    // 10 kV gives 0.048 / 0.06 = 0.8.
    if (r.TransitFactorShown)
        r.TransitFactor = r.MaxGain * in.Ion.MassNumber / (std::abs(in.Ion.ChargeState) * 0.001 * in.PeakVoltage);
    r.Wavelength = 299.792458 / in.Frequency;
    r.SyncWavelength = r.MeanBeta * r.Wavelength;
}

// The first failing field decides the fault. Zero voltage passes, and the transit time factor is
// then not shown.
TAidFault CheckCavityValues(const TCavityEntries& e) {
    if (e.EntryValue < 0) return CodeFault(1, CodeNegative);
    if (!(e.EntryValue > 0)) return CodeFault(1, CodeNotPositive);
    if (!(std::abs(e.EntryPhase) <= kPi)) return CodeFault(2, CodePhaseRange);
    if (!(e.PeakVoltage >= 0)) return CodeFault(3, CodeNegative);
    if (!(e.Frequency > 0)) return CodeFault(4, CodeNotPositive);
    if (e.Steps <= 0) return CodeFault(5, CodeNegative);
    if (e.Steps > RFMaxSteps)
        return MessageFault(5, "The maximum number of steps allowed = " + std::to_string(RFMaxSteps), "PLEASE RE-EDIT");
    return {};
}

double RFEntryMomentum(const TRFIon& ion, double value, bool isEnergy) {
    return isEnergy ? RFMomentumOfEnergy(ion, value) : value;
}

TCavitySelection SelectCavity(int position, bool energyEntry) {
    TCavitySelection sel;
    const int n = position;
    sel.CavitySet = CavitySetOfUnit(n);
    if (sel.CavitySet >= 1) {
        const TCavitySet& set = AuxCavitySets[sel.CavitySet];
        // Walks back while the parity stays the same, since a change of parity marks the border of
        // the group. With parities 0, 1, 1, 1 at units 4 to 7, position 7 leads to entry unit 5.
        int first = n;
        const int parity = CavityGroupParity(n);
        while (first > 1 && CavityGroupParity(first - 1) == parity) --first;
        sel.EntryUnit = first;
        sel.GapLength = CavityElementAt(first).Length;
        sel.Steps = set.Steps;
        sel.Harmonics = set.Harmonics;
        sel.NormHarmonics = set.NormHarmonics;
    } else {
        sel.EntryUnit = n;
        sel.GapLength = UnitLength[n];
        sel.Steps = 12;
        TCavitySet defaults;
        defaults.Harmonics = Settings.DefaultCavityHarmonics;
        ScaleCavityHarmonics(defaults);
        sel.Harmonics = defaults.Harmonics;
        sel.NormHarmonics = defaults.NormHarmonics;
    }
    const int u = sel.EntryUnit;
    const double p = Momentum[u] * (1.0 + MomentumOffset[u]);
    const TRFIon ion = CurrentRFIon();
    // An unusable ion gives entry energy 0, which CheckCavityValues refuses as not positive.
    sel.EntryValue = !energyEntry ? p : (RFIonUsable(ion) ? RFEnergyOfMomentum(ion, p) : 0.0);
    sel.EntryPhase = SyncPhase[u];
    sel.PeakVoltage = RFVoltage[u];
    sel.Frequency = RFFrequencyOf(u);
    return sel;
}

}  // namespace latticor
