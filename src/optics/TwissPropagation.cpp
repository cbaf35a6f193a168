// Periodic solution, forward and backward propagation of the uncoupled Twiss functions and dispersion.
#include "optics/TwissPropagation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "core/ShellServices.h"
#include "optics/KernelHelpers.h"
#include "optics/LatticeProducts.h"
#include "optics/OneTurnCheck.h"

namespace latticor {

namespace {

TScatterTwissGrowthFn ScatterGrowth = nullptr;

// One plane of the values carried along, as slot arrays of the position tables (slot o is position
// o + PosTable::low). The propagation checks its position range once, so the steps index the slots directly.
struct PlaneTables {
    double* beta;
    double* alpha;
    double* disp;
    double* dispPrime;
    double* mu;
};

PlaneTables XTables() { return {BetaX.begin(), AlphaX.begin(), DispX.begin(), DispPrimeX.begin(), MuX.begin()}; }
PlaneTables ZTables() { return {BetaZ.begin(), AlphaZ.begin(), DispZ.begin(), DispPrimeZ.begin(), MuZ.begin()}; }

std::size_t SlotOf(int pos) { return static_cast<std::size_t>(pos - PosTable::low); }

// Positions a .. last + 1 must lie in the position tables.
void CheckStepRange(int a, int last) {
    if (a < PosTable::low) ThrowRangeError(a, PosTable::low, PosTable::high);
    if (last + 1 > PosTable::high) ThrowRangeError(last + 1, PosTable::low, PosTable::high);
}

void CheckBeta(double beta, int pos) {
    if (!(beta > 0) || !std::isfinite(beta))
        RefuseUndefined("The beta function is not positive at position " + std::to_string(pos) + ".");
}

// Steps one plane from position e to e+1 through the 2x3 block (m11 m12 m16 / m21 m22 m26), beta and alpha
// scaled by h; g is the running Twiss gamma of the plane.
void StepPlane(const PlaneTables& t, int e, double m11, double m12, double m16, double m21, double m22,
               double m26, double h, double& g) {
    const std::size_t o = SlotOf(e);
    const double beta = t.beta[o], alpha = t.alpha[o], d = t.disp[o], s = t.dispPrime[o];
    const double beta1 = h * (m11 * m11 * beta - 2 * m11 * m12 * alpha + m12 * m12 * g);
    const double alpha1 = h * (-m11 * m21 * beta + (m11 * m22 + m12 * m21) * alpha - m12 * m22 * g);
    if (!(beta1 > 0) || !std::isfinite(beta1) || !std::isfinite(alpha1)) {
        // A unit whose block has no inverse (a zero or undefined matrix) is named, rather than the position
        // behind it.
        if (SingularPlaneBlock(m11, m12, m21, m22)) RefuseSingularStep(e);
        CheckBeta(beta1, e + 1);
    }
    t.beta[o + 1] = beta1;
    t.alpha[o + 1] = alpha1;
    g = (1 + alpha1 * alpha1) / beta1;
    t.disp[o + 1] = m11 * d + m12 * s + m16;
    t.dispPrime[o + 1] = m21 * d + m22 * s + m26;
    t.mu[o + 1] = t.mu[o] + PlanePhaseStep(m11, m12, beta, alpha);
}

// The beam state behind unit e: an RF unit of exit-to-entrance momentum ratio h damps both emittances by 1/h,
// as the determinant 1/h of its matrix does; every other unit passes them with h = 1.
void CarryBeamState(int e, double h) {
    // x / 1 is x: the units other than RF units take no division.
    EmittanceX[e + 1] = h == 1.0 ? EmittanceX[e] : EmittanceX[e] / h;
    EmittanceZ[e + 1] = h == 1.0 ? EmittanceZ[e] : EmittanceZ[e] / h;
    if (!BunchedBeam) MomentumSpread[e + 1] = MomentumSpread[e];
    Transmission[e + 1] = Transmission[e];
}

void StoreLastValues(int n, int from) {
    EmittanceX[n + 2] = EmittanceX[from];
    EmittanceZ[n + 2] = EmittanceZ[from];
    MomentumOffset[n + 2] = MomentumOffset[from];
    MomentumSpread[n + 2] = MomentumSpread[from];
    Transmission[n + 2] = Transmission[from];
}

// From the stop position p to the exit the beam is gone: beta 1e-6, everything else 0.
void MarkAbsorberStop(int p, int n) {
    for (int j = p; j <= n + 1; ++j) {
        BetaX[j] = 1e-6;
        BetaZ[j] = 1e-6;
        AlphaX[j] = AlphaZ[j] = 0;
        DispX[j] = DispPrimeX[j] = DispZ[j] = DispPrimeZ[j] = 0;
        MuX[j] = MuZ[j] = 0;
        EmittanceX[j] = EmittanceZ[j] = 0;
        KinEnergy[j] = 0;
        Transmission[j] = 0;
        Momentum[j] = 0;
        MomentumOffset[j] = 0;
        MomentumSpread[j] = 0;
    }
    StoreLastValues(n, p - 1);
}

}  // namespace

void SetScatterTwissGrowth(TScatterTwissGrowthFn fn) { ScatterGrowth = fn; }

namespace {

// The periodic values at position 1 from the decoupled one-turn blocks in slot m.
[[gnu::always_inline]] inline void SolvePeriodic(int m, double& cosX, double& cosZ) {
    const double r11 = R11[m], r12 = R12[m], r21 = R21[m], r22 = R22[m];
    const double r33 = R33[m], r34 = R34[m], r43 = R43[m], r44 = R44[m];
    const double cz = (r33 + r44) / 2, cx = (r11 + r22) / 2;
    cosZ = cz;
    cosX = cx;
    if (std::fabs(cx) >= 1 || std::fabs(cz) >= 1) return;
    const double sX = std::copysign(std::sqrt(1 - cx * cx), r12);
    const double sZ = std::copysign(std::sqrt(1 - cz * cz), r34);
    BetaX[1] = r12 / sX;
    AlphaX[1] = (r11 - r22) / (2 * sX);
    BetaZ[1] = r34 / sZ;
    AlphaZ[1] = (r33 - r44) / (2 * sZ);
    // Fixed point of D -> R D + (R16, R26): (1 - R) D = (R16, R26), with det(1 - R) = 2 (1 - cos mu).
    const double r16 = R16[m], r26 = R26[m], r36 = R36[m], r46 = R46[m];
    DispX[1] = ((1 - r22) * r16 + r12 * r26) / (2 * (1 - cx));
    DispPrimeX[1] = ((1 - r11) * r26 + r21 * r16) / (2 * (1 - cx));
    DispZ[1] = ((1 - r44) * r36 + r34 * r46) / (2 * (1 - cz));
    DispPrimeZ[1] = ((1 - r33) * r46 + r43 * r36) / (2 * (1 - cz));
    PeriodicSolution = true;
}

// The periodic values once the units have been looked through for one that makes the blocks singular (refused).
// Out of line, so that the solution that needs no look keeps its values in registers.
[[gnu::noinline]] void SolvePeriodicAfterUnitCheck(int m, double& cosX, double& cosZ) {
    RefuseSingularPlaneBlocks();
    SolvePeriodic(m, cosX, cosZ);
}

}  // namespace

void PeriodicTwiss(double& cosX, double& cosZ) {
    PeriodicSolution = false;
    const int m = UnitCount + 2;
    // A unit that makes the one-turn matrix singular is looked for only where the blocks give no solution or are
    // not plainly invertible; the refusal comes before anything is written.
    const double r11 = R11[m], r12 = R12[m], r21 = R21[m], r22 = R22[m];
    const double r33 = R33[m], r34 = R34[m], r43 = R43[m], r44 = R44[m];
    if (!(std::fabs((r11 + r22) / 2) < 1 && std::fabs((r33 + r44) / 2) < 1) ||
        !OneTurnBlockInvertible(r11, r12, r21, r22) || !OneTurnBlockInvertible(r33, r34, r43, r44)) [[unlikely]] {
        SolvePeriodicAfterUnitCheck(m, cosX, cosZ);
        return;
    }
    SolvePeriodic(m, cosX, cosZ);
}

void PropagateTwiss(int a, int b, int& status) {
    if (!PropagationRange(a, b, status)) return;
    const int n = UnitCount;
    if (a == 1) CoupledDispersionFailed = false;  // the whole lattice gets a dispersion of its own
    CheckBeta(BetaX[a], a);
    CheckBeta(BetaZ[a], a);
    double gX = (1 + AlphaX[a] * AlphaX[a]) / BetaX[a];
    double gZ = (1 + AlphaZ[a] * AlphaZ[a]) / BetaZ[a];
    MuX[a] = 0;
    MuZ[a] = 0;

    // A scatterer group can step up to position n + 1.
    CheckStepRange(a, std::max(b, n));
    const PlaneTables tx = XTables(), tz = ZTables();
    const double *r11 = R11.begin(), *r12 = R12.begin(), *r16 = R16.begin(), *r21 = R21.begin(),
                 *r22 = R22.begin(), *r26 = R26.begin(), *r33 = R33.begin(), *r34 = R34.begin(),
                 *r36 = R36.begin(), *r43 = R43.begin(), *r44 = R44.begin(), *r46 = R46.begin();
    const bool scaled = PlaneBlocksScaled();
    int i = a;
    while (i <= b) {
        if (CouplingUnitAsDrift(i)) {
            const double L = UnitLength[i];
            StepPlane(tx, i, 1, L, 0, 0, 1, 0, 1, gX);
            StepPlane(tz, i, 1, L, 0, 0, 1, 0, 1, gZ);
            CarryBeamState(i, 1);
            ++i;
            continue;
        }
        int set = -1;
        const int count = ScatterGroupAt(i, set);
        for (int e = i; e < i + count; ++e) {
            const bool rf = IsRFUnit(e);
            const double h = rf ? RFDampingFactor(e, "Twiss functions") : 1.0;
            const std::size_t o = SlotOf(e);
            if (scaled) {
                const std::array<double, 2> f = PlaneBlockScales(e);
                StepPlane(tx, e, f[0] * r11[o], f[0] * r12[o], r16[o], f[0] * r21[o], f[0] * r22[o], r26[o], h, gX);
                StepPlane(tz, e, f[1] * r33[o], f[1] * r34[o], r36[o], f[1] * r43[o], f[1] * r44[o], r46[o], h, gZ);
            } else {
                StepPlane(tx, e, r11[o], r12[o], r16[o], r21[o], r22[o], r26[o], h, gX);
                StepPlane(tz, e, r33[o], r34[o], r36[o], r43[o], r44[o], r46[o], h, gZ);
            }
            CarryBeamState(e, h);
        }
        if (set != -1 && !(AuxScatterSets[set].Material == "Vacuum")) {
            if (ScatterGrowth == nullptr)
                throw std::logic_error("The multiple-scattering growth of the Twiss functions is not available.");
            int pos = i;
            int growthStatus = 1;
            ScatterGrowth(pos, growthStatus, set);
            if (growthStatus == 3) {
                MarkAbsorberStop(pos, n);
                status = 3;
                return;
            }
            // The growth changed beta and alpha at the slice exits: the running gammas follow them.
            const int last = i + count;
            gX = (1 + AlphaX[last] * AlphaX[last]) / BetaX[last];
            gZ = (1 + AlphaZ[last] * AlphaZ[last]) / BetaZ[last];
        }
        i += count;
    }
    StoreLastValues(n, n + 1);

    if (WorkingWindow == "ring" && ClosedRing && a == 1 && b == n) {
        TuneX = 0.5 * MuX[n + 1] * (1 / std::numbers::pi);
        TuneZ = 0.5 * MuZ[n + 1] * (1 / std::numbers::pi);
    } else {
        TuneX = MuX[n + 1];
        TuneZ = MuZ[n + 1];
    }
}

void BackPropagateTwiss(int from, int to, int& status) {
    if (CouplingElementsPresent || RotationPlanesPresent || ScatterersPresent) {
        status = 2;
        return;
    }
    status = 1;
    CheckBeta(BetaX[from], from);
    CheckBeta(BetaZ[from], from);
    double gX = (1 + AlphaX[from] * AlphaX[from]) / BetaX[from];
    double gZ = (1 + AlphaZ[from] * AlphaZ[from]) / BetaZ[from];
    if (from >= to + 1) CheckStepRange(to, from - 1);
    for (int i = from; i >= to + 1; --i) {
        const int e = i - 1;
        double f = 1.0;
        if (IsRFUnit(e)) f = 1.0 / RFDampingFactor(e, "Twiss functions");
        // The inverse of a unit-determinant 2x2 block [[m11, m12], [m21, m22]] is [[m22, -m12], [-m21, m11]].
        const std::size_t oi = SlotOf(i), oe = SlotOf(e);
        auto back = [&](const PlaneTables& t, double m11, double m12, double m16, double m21, double m22,
                        double m26, double& g) {
            const double beta = t.beta[oi], alpha = t.alpha[oi], d = t.disp[oi], s = t.dispPrime[oi];
            const double beta0 = f * (m22 * m22 * beta + 2 * m22 * m12 * alpha + m12 * m12 * g);
            const double alpha0 = f * (m22 * m21 * beta + (m22 * m11 + m12 * m21) * alpha + m12 * m11 * g);
            CheckBeta(beta0, e);
            t.beta[oe] = beta0;
            t.alpha[oe] = alpha0;
            g = (1 + alpha0 * alpha0) / beta0;
            t.disp[oe] = m22 * d - m12 * s + m12 * m26 - m22 * m16;
            t.dispPrime[oe] = -m21 * d + m11 * s - m11 * m26 + m21 * m16;
        };
        back(XTables(), R11[e], R12[e], R16[e], R21[e], R22[e], R26[e], gX);
        back(ZTables(), R33[e], R34[e], R36[e], R43[e], R44[e], R46[e], gZ);
        EmittanceX[e] = EmittanceX[i] / f;
        EmittanceZ[e] = EmittanceZ[i] / f;
    }
    if (!EmittanceRefusal(EmittanceX[to]).empty() || !EmittanceRefusal(EmittanceZ[to]).empty())
        status = BackEmittanceBeyondLimit;
}

}  // namespace latticor
