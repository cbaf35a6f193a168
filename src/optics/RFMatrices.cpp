// RF cavity and RFQ cell matrices.
#include "optics/RFMatrices.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/RfSlices.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "optics/KernelHelpers.h"
#include "optics/MagneticMatrices.h"
#include "optics/MatrixStore.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

TCavityGainFn CavityGainRoutine = nullptr;
TRfqCellGainFn RfqCellGainRoutine = nullptr;

// An RF unit that does not accelerate: a drift, or the space-charge quadrupole (k = 0) when space charge is on.
void InactiveRFMatrix(int i, double AoverM) {
    if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn) QuadMatrix(i, AoverM);
    else DriftMatrix(i, AoverM);
}

// The slices of one element never run past the lattice.
int SlicesWithin(int i, int ns) { return std::min(std::max(ns, 1), std::max(1, UnitCount - i + 1)); }

// Working values carried from step to step: gamma, beta gamma at the start of the step.
struct StepState {
    double gamma0, bg0;
};

// Half drift, thin focusing kick g with adiabatic damping bg0/w, half drift, at the transverse step of hs.
void TransverseStep(double& m11, double& m12, double& m21, double& m22, double hs, double g, double w,
                    double bg0) {
    const double t = hs * g / w;
    Premult2x2(m11, m12, m21, m22, 1.0 + t, hs * (1.0 + t) + hs * bg0 / w, g / w, t + bg0 / w);
}

// The same for (l, dp/p): half drifts of hs / gamma^2 at the energies before and after the kick gl.
void LongitudinalStep(double& m11, double& m12, double& m21, double& m22, double hs, double gl, double w,
                      double bg0, double gamma0, double gamma1) {
    const double t = hs * gl / (w * gamma1 * gamma1);
    Premult2x2(m11, m12, m21, m22, 1.0 + t, hs * (1.0 + t) / (gamma0 * gamma0) + hs * bg0 / (w * gamma1 * gamma1),
               gl / w, hs * gl / (w * gamma0 * gamma0) + bg0 / w);
}

void StoreRFSlice(int pos, const double (&mx)[4], const double (&mz)[4], const double (&ml)[4]) {
    TMatrix6 M;
    M(1, 1) = mx[0]; M(1, 2) = mx[1]; M(2, 1) = mx[2]; M(2, 2) = mx[3];
    M(3, 3) = mz[0]; M(3, 4) = mz[1]; M(4, 3) = mz[2]; M(4, 4) = mz[3];
    M(5, 5) = ml[0]; M(5, 6) = ml[1]; M(6, 5) = ml[2]; M(6, 6) = ml[3];
    StoreElemMatrix(M, pos);
}

StepState EntryState(int i, double& p) {
    p = Momentum[i] * (1.0 + MomentumOffset[i]);
    const double apm = MassNumber * p / RestMass;
    const double gamma0 = std::sqrt(apm * apm + 1.0);
    return {gamma0, gamma0 * std::sqrt(1.0 - 1.0 / (gamma0 * gamma0))};
}

// What one integration step gives: the horizontal, vertical and longitudinal focusing kicks, and beta gamma
// and gamma at the step's end.
struct StepGains {
    double gx, gz, gl, w, gamma1;
};

// Integrates the steps steps of ds [m] from s0 on in ns slices, gains(s0, s1) giving the kicks of the step from
// s0 to s1, and stores the matrices of the slices at positions i, i + 1, ...
template <class Gains>
void IntegrateSlices(int i, int ns, int steps, double ds, double s0, StepState st, Gains gains) {
    const double hs = ds / 2.0;
    for (int j = 1; j <= ns; ++j) {
        double mx[4] = {1, 0, 0, 1}, mz[4] = {1, 0, 0, 1}, ml[4] = {1, 0, 0, 1};
        for (int n = 0, count = RfSliceSteps(steps, ns, j); n < count; ++n) {
            const double s1 = s0 + ds;
            const StepGains g = gains(s0, s1);
            TransverseStep(mx[0], mx[1], mx[2], mx[3], hs, g.gx, g.w, st.bg0);
            TransverseStep(mz[0], mz[1], mz[2], mz[3], hs, g.gz, g.w, st.bg0);
            LongitudinalStep(ml[0], ml[1], ml[2], ml[3], hs, g.gl, g.w, st.bg0, st.gamma0, g.gamma1);
            s0 = s1;
            st = {g.gamma1, g.w};
        }
        StoreRFSlice(i + j - 1, mx, mz, ml);
    }
}

}  // namespace

void SetRFStepRoutines(TCavityGainFn cavityGain, TRfqCellGainFn rfqCellGain) {
    CavityGainRoutine = cavityGain;
    RfqCellGainRoutine = rfqCellGain;
}

bool RfqCellSpan(std::string_view key, double Lcell, double& Lp, double& s0) {
    const char last = key.empty() ? ' ' : key.back();
    if (last < '1' || last > '8') return false;
    Lp = last >= '5' ? 4.0 * Lcell : 2.0 * Lcell;
    switch (last) {
        case '1': case '5': s0 = -Lp / 2.0; break;
        case '3': case '6': s0 = -Lp / 4.0; break;
        case '4': case '8': s0 = Lp / 4.0; break;
        default: s0 = 0.0; break;  // '2', '7'
    }
    return true;
}

// The vane field of modulation m over the aperture a: A = (m^2 - 1) / D and X = (I0(k a) + I0(m k a)) / (a^2 D),
// D = m^2 I0(k a) + I0(m k a), k = 2 pi / Lp (the two-term potential of the vanes).
void RfqCellFactors(double Lp, double m, double a, double& accEff, double& focusFactor) {
    if (a == 0) RefuseUndefined("An RFQ cell has aperture 0: its field is undefined.");
    const double k = 2.0 * std::numbers::pi / Lp;
    const double i0a = BesselI0(k * a), i0ma = BesselI0(m * k * a);
    const double D = m * m * i0a + i0ma;
    accEff = (m * m - 1.0) / D;
    focusFactor = (i0a + i0ma) / (a * a * D);
}

void CavityMatrices(int& i, double AoverM) {
    if (!RFOn || RFVoltage[i] == 0.0) {
        InactiveRFMatrix(i, AoverM);
        return;
    }
    if (CavityGainRoutine == nullptr) throw std::logic_error("RF cavity step routine not installed");
    const TCavityElement c = CavityElementAt(i);
    const int ns = c.Slices;
    const double Lc = c.Length, ds = Lc / c.Steps;
    const double V = RFVoltage[i], f = RFFrequencyOf(i);
    double phi = SyncPhase[i];
    double p;
    const StepState st = EntryState(i, p);
    // The cavity focuses both transverse planes alike.
    IntegrateSlices(i, ns, c.Steps, ds, -Lc / 2.0, st, [&](double from, double to) {
        double gt, gl, beta1, gamma1, gain;
        CavityGainRoutine(c.Set, p, phi, from, to, V, f, Lc, gt, gl, beta1, gamma1, gain);
        return StepGains{gt, gt, gl, beta1 * gamma1, gamma1};
    });
    i += ns - 1;
}

void RfqCellMatrices(int& i, double AoverM) {
    if (!RFOn || RFVoltage[i] == 0.0) {
        InactiveRFMatrix(i, AoverM);
        return;
    }
    const int steps = std::max(1, AuxRFQData.Steps);
    const int ns = SlicesWithin(i, AuxRFQData.Slices);
    const double Lcell = ns * UnitLength[i];
    const double ds = Lcell / steps;
    double Lp = 0.0, s0 = 0.0;
    if (!RfqCellSpan(UnitType[i].view(), Lcell, Lp, s0)) {
        ShowMessage("RFQ integration limit error.");
        return;
    }
    if (RfqCellGainRoutine == nullptr) throw std::logic_error("RFQ cell step routine not installed");
    const double a = HalfGap[i];
    if (a <= 0.0) RefuseUndefined("An RFQ cell needs a positive aperture (position " + std::to_string(i) + ").");
    const double V = RFVoltage[i], f = RFFrequencyOf(i);
    double phi = SyncPhase[i];
    double p;
    const StepState st = EntryState(i, p);
    double Aeff = 0.0, X = 0.0;
    RfqCellFactors(Lp, VaneModulation[i], a, Aeff, X);
    IntegrateSlices(i, ns, steps, ds, s0, st, [&](double from, double to) {
        double gx, gz, gl, beta1, gamma1, gain;
        RfqCellGainRoutine(p, phi, gx, from, to, V, f, Lp, Aeff, X, gz, gl, beta1, gamma1, gain);
        return StepGains{gx, gz, gl, beta1 * gamma1, gamma1};
    });
    i += ns - 1;
}

}  // namespace latticor
