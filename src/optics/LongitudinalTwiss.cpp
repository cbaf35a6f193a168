// Longitudinal periodic solution and propagation of a bunched beam, and the RF adjustment of a ring.
#include "optics/LongitudinalTwiss.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/MathHelpers.h"
#include "core/ShellServices.h"
#include "optics/ElementMatrices.h"
#include "optics/KernelHelpers.h"
#include "optics/LatticeProducts.h"
#include "optics/TwissPropagation.h"
#include "optics/MatrixStore.h"
#include "optics/OneTurnCheck.h"

namespace latticor {

namespace {

TCavitySectionGainFn SectionGain = nullptr;
TScatterLongGrowthFn LongGrowth = nullptr;

void CheckBeta(double beta, int pos) {
    if (!(beta > 0) || !std::isfinite(beta))
        RefuseUndefined("The longitudinal beta function is not positive at position " + std::to_string(pos) + ".");
}

double SectionGainOf(int a, int b) {
    if (SectionGain == nullptr) throw std::logic_error("The RF section energy gain is not available.");
    return SectionGain(a, b);
}

}  // namespace

void SetCavitySectionGain(TCavitySectionGainFn fn) { SectionGain = fn; }
void SetScatterLongGrowth(TScatterLongGrowthFn fn) { LongGrowth = fn; }

// The half trace and the start values come from the longitudinal one-turn block with the dispersion-corrected
// R56: a particle of momentum deviation dp/p circulates on its dispersion orbit, whose path length per turn is
// R51 D + R52 D' + R53 Dz + R54 Dz' + R56 = eta C, not the R56 of the full product (slot N+1), which belongs to
// a particle starting on the reference orbit. The block is worked on locally; it is also shown in slot N+3
// when the tables hold that slot (not for a lattice of MaxPositions - 2 units).
void PeriodicLongTwiss(double& cosS) {
    const int n = UnitCount;
    TMatrix6 M;
    LongProductRange(1, n, M);
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c)
            if (r < 5 || c < 5) M(r, c) = 0;
    // A cavity that makes up the radiation loss damps the turn (det = p0 / p1 < 1); the Twiss functions belong
    // to the block scaled to det 1, as the propagation divides each step by its det.
    const double det = M(5, 5) * M(6, 6) - M(5, 6) * M(6, 5);
    const double scale = det > 0 ? 1 / std::sqrt(det) : 1.0;
    const double m55 = scale * M(5, 5), m56 = scale * M(5, 6), m66 = scale * M(6, 6);
    const double c = (m55 + m66) / 2;
    // The units are looked through before anything is written, where the block gives no solution or may be
    // singular.
    if (!(std::fabs(c) < 1) || !OneTurnBlockInvertible(M(5, 5), M(5, 6), M(6, 5), M(6, 6)))
        RefuseSingularLongBlocks();
    if (n + 3 <= MaxPositions) StoreElemMatrix(M, n + 3);
    LongPeriodicSolution = false;
    cosS = c;
    if (std::fabs(cosS) >= 1) return;
    const double s = std::copysign(std::sqrt(1 - cosS * cosS), m56);
    BetaLong[1] = m56 / s;
    AlphaLong[1] = (m55 - m66) / (2 * s);
    LongPeriodicSolution = true;
}

void PropagateLongTwiss(int a, int b, int& status) {
    const int n = UnitCount;
    const bool whole = a == b || (a == 1 && b == n);
    if (!PropagationRange(a, b, status)) return;
    CheckBeta(BetaLong[a], a);
    double gL = (1 + AlphaLong[a] * AlphaLong[a]) / BetaLong[a];
    MuLong[a] = 0;
    int i = a;
    while (i <= b) {
        int set = -1;
        const int count = ScatterGroupAt(i, set);
        for (int e = i; e < i + count; ++e) {
            const double c = DispersionCorrectedR56(e);
            const double A = IsRFUnit(e) ? RFDampingFactor(e, "longitudinal functions") : 1.0;
            const double beta = BetaLong[e], alpha = AlphaLong[e];
            const double r55 = R55[e], r65 = R65[e], r66 = R66[e];
            const double beta1 = A * (r55 * r55 * beta - 2 * r55 * c * alpha + c * c * gL);
            const double alpha1 = A * (-r55 * r65 * beta + (r55 * r66 + r65 * c) * alpha - r66 * c * gL);
            CheckBeta(beta1, e + 1);
            BetaLong[e + 1] = beta1;
            AlphaLong[e + 1] = alpha1;
            gL = (1 + alpha1 * alpha1) / beta1;
            const double s = c / std::sqrt(beta * beta1);
            const double co = r55 * std::sqrt(beta / beta1) - alpha * s;
            MuLong[e + 1] = MuLong[e] + ArcTan2Half(s, co);
            EmittanceLong[e + 1] = EmittanceLong[e] / A;
        }
        if (set >= 1 && !(AuxScatterSets[set].Material == "Vacuum")) {
            if (LongGrowth == nullptr)
                throw std::logic_error("The energy-straggling growth of the longitudinal functions is not available.");
            int pos = i;
            int growthStatus = 1;
            LongGrowth(pos, growthStatus, set);
            if (growthStatus == 3) {
                for (int j = pos + 1; j <= n + 1; ++j) {
                    BetaLong[j] = 1e-6;
                    AlphaLong[j] = MuLong[j] = EmittanceLong[j] = 0;
                }
                EmittanceLong[n + 1] = EmittanceLong[pos];
                status = 3;
                return;
            }
            const int last = i + count;
            gL = (1 + AlphaLong[last] * AlphaLong[last]) / BetaLong[last];
        }
        i += count;
    }
    if (WorkingWindow == "ring" && ClosedRing && whole)
        TuneY = MuLong[n + 1] / (2 * std::numbers::pi);
    else
        TuneY = MuLong[n + 1];
}

void BackPropagateLongTwiss(int from, int to, int& status) {
    MuLong[from] = 0;
    if (CouplingElementsPresent || RotationPlanesPresent || ScatterersPresent) {
        status = 2;
        return;
    }
    status = 1;
    CheckBeta(BetaLong[from], from);
    double gL = (1 + AlphaLong[from] * AlphaLong[from]) / BetaLong[from];
    for (int i = from; i >= to + 1; --i) {
        const int e = i - 1;
        const double c = DispersionCorrectedR56(e);
        const double f = IsRFUnit(e) ? 1 / RFDampingFactor(e, "longitudinal functions") : 1.0;
        const double beta = BetaLong[i], alpha = AlphaLong[i];
        const double r55 = R55[e], r65 = R65[e], r66 = R66[e];
        const double beta0 = f * (r66 * r66 * beta + 2 * r66 * c * alpha + c * c * gL);
        const double alpha0 = f * (r66 * r65 * beta + (r66 * r55 + c * r65) * alpha + c * r55 * gL);
        CheckBeta(beta0, e);
        BetaLong[e] = beta0;
        AlphaLong[e] = alpha0;
        gL = (1 + alpha0 * alpha0) / beta0;
        EmittanceLong[e] = EmittanceLong[i] / f;
    }
    if (!EmittanceRefusal(EmittanceLong[to]).empty()) status = BackEmittanceBeyondLimit;
}

double SectionOffsetAtPhase(int start, int first, int last, double phase) {
    SyncPhase[first] = phase;
    return SectionGainOf(start, last);
}

bool BisectCavityPhase(int start, int first, int last, double phase1, double phase2, double offsetAtPhase1,
                       double tol, double& offset, double& phase) {
    double f1 = offsetAtPhase1;
    double g = 2 * tol;
    double mid = (phase1 + phase2) / 2;
    for (int k = 0; std::fabs(g) > tol; ++k) {
        if (k == BisectionCap) {
            offset = g;
            phase = mid;
            return false;
        }
        mid = (phase1 + phase2) / 2;
        g = SectionOffsetAtPhase(start, first, last, mid);
        if (f1 * g > 0) {
            phase1 = mid;
            f1 = g;
        } else {
            phase2 = mid;
        }
    }
    offset = g;
    phase = mid;
    return true;
}

void AdjustCavityPhase(int start, int first, int last, int& status, bool lowerBracket) {
    const double pi = std::numbers::pi;
    const double phi1 = lowerBracket ? -pi / 2 : pi / 2;
    const double phi2 = lowerBracket ? pi / 2 : 3 * pi / 2;
    const double f1 = SectionOffsetAtPhase(start, first, last, phi1);
    const double f2 = SectionOffsetAtPhase(start, first, last, phi2);
    if (f1 * f2 > 0) {
        status = 3;
        return;
    }
    double offset = 0, phase = 0;
    const bool found = BisectCavityPhase(start, first, last, phi1, phi2, f1, 1e-10, offset, phase);
    SyncPhase[first] = phase;
    SectionGainOf(start, last);
    status = found ? 1 : 3;
}

void AdjustRingRf(int& status) {
    const int n = UnitCount;
    double cosS = 0;
    PeriodicLongTwiss(cosS);
    if (std::fabs(MomentumOffset[n + 1]) < 1e-10 && LongPeriodicSolution) return;

    bool secondPass = false;
    int d = 1;
    for (;;) {
        int first = 0, last = 0;
        NextCavityGroup(d, first, last);
        if (last == 0) return;
        // Energy deficit of the section, dE = beta^2 E_total dp/p with E_total the total energy of the ion.
        const double A = MassNumber;
        const double gamma = A * KinEnergy[first] / RestMass + 1;
        const double eTotal = A * KinEnergy[first] + RestMass;
        const double W = eTotal * (1 - 1 / (gamma * gamma)) * (MomentumOffset[last] - MomentumOffset[d]);
        double V = 0;
        for (int k = first; k <= last;) {
            if (UnitType[k] == "RFCAV") {
                V += RFVoltage[k] * 1e-6 * ChargeState;
                const int set = CavitySetOfUnit(k);
                k += set >= 1 ? std::max(1, AuxCavitySets[set].Slices) : 1;
            } else {
                ++k;
            }
        }
        if (V == 0) {
            status = 3;
            return;
        }
        const double ratio = std::fabs(W / V);
        if (ratio > 1)
            for (int k = first; k <= last; ++k)
                if (UnitType[k] == "RFCAV") RFVoltage[k] *= ratio * 1.5;
        AdjustCavityPhase(d, first, last, status, true);
        if (status == 3) {
            secondPass = true;
            break;
        }
        if (last >= n) {
            ElemMatrices(false);
            PeriodicLongTwiss(cosS);
            if (LongPeriodicSolution) return;
            secondPass = true;
            break;
        }
        d = last + 1;
    }
    if (!secondPass) return;
    int e = 1;
    for (;;) {
        int first = 0, last = 0;
        NextCavityGroup(e, first, last);
        if (last == 0) return;
        AdjustCavityPhase(e, first, last, status, false);
        if (status == 3 || last >= n) return;
        e = last + 1;
    }
}

}  // namespace latticor
