// Reference energy profile, momentum-offset profile and the RF field integrators.
#include "beam/EnergyProfile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "beam/Kinematics.h"
#include "beam/ScatterPhysics.h"
#include "beam/Scatterers.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/PhysicalConstants.h"
#include "core/RfSlices.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/MathHelpers.h"
#include "optics/KernelHelpers.h"
#include "optics/RFMatrices.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = std::numbers::pi;
constexpr double kStopThreshold = 0.001;  // GeV/u, GeV/c per nucleon

bool RampSet(int i) { return (UnitGroupCode[i] & 1) != 0; }

bool IsRfq(int i) { return IsRfqCellKey(UnitType[i].view()); }

bool IsCavity(int i) { return UnitType[i] == "RFCAV"; }

// Relative momentum gain of the matrix set of unit i; 0 without a set.
double MatrixMomentumGain(int i) {
    const int ms = MatrixSetOfUnit(i);
    return ms >= 1 ? AuxMatrixSets[ms].MomentumGain : 0.0;
}

double WrapPhase(double phase) {
    phase = PhaseNearZero(phase);
    while (phase > kPi) phase -= kTwoPi;
    while (phase < -kPi) phase += kTwoPi;
    return phase;
}

double GammaOfMomentum(double p) { return std::sqrt(std::pow(MassNumber * p / RestMass, 2) + 1.0); }
double GammaOfEnergy(double E) { return MassNumber * E / RestMass + 1.0; }
double BetaOfGamma(double g) { return std::sqrt(1.0 - 1.0 / (g * g)); }
double EnergyOfMomentum(double p) { return (GammaOfMomentum(p) - 1.0) * RestMass / MassNumber; }

// Slices, integration steps and length of the RF element whose first unit is at i, its slices clipped to the
// lattice: a cavity's, or an RFQ cell's of the slices and steps of the RFQ data.
using RfElement = TCavityElement;
RfElement RfElementAt(int i) {
    if (IsCavity(i)) return CavityElementAt(i);
    RfElement e;
    e.Slices = std::clamp(AuxRFQData.Slices, 1, std::max(1, UnitCount + 1 - i));
    e.Steps = std::max(AuxRFQData.Steps, 1);
    e.Length = e.Slices * UnitLength[i];
    return e;
}

// Integrates the momentum p [GeV/c per nucleon] through the RF element at i from the entry phase, calling
// afterSlice(j) after slice j = 1..n with p and phase advanced.
void IntegrateRfElement(int i, const RfElement& e, double& p, double& phase, const std::function<void(int)>& afterSlice) {
    const double V = RFVoltage[i];
    const double f = RFFrequencyOf(i);
    const double dx = e.Length / e.Steps;
    // A cavity is integrated over its length from its centre's -L/2; an RFQ cell over its stretch of the vane
    // period, as its matrices are.
    double accEff = 0, focusFactor = 0, period = e.Length, x = -e.Length / 2.0;
    if (!IsCavity(i)) {
        RfqCellSpan(UnitType[i].view(), e.Length, period, x);
        RfqCellFactors(period, VaneModulation[i], HalfGap[i], accEff, focusFactor);
    }
    double f1, f2, f3, beta, gamma, field;
    for (int j = 1; j <= e.Slices; ++j) {
        for (int s = 1, count = RfSliceSteps(e.Steps, e.Slices, j); s <= count; ++s) {
            if (IsCavity(i))
                CavityGain(e.Set, p, phase, x, x + dx, V, f, e.Length, f1, f2, beta, gamma, field);
            else
                RfqCellGain(p, phase, f1, x, x + dx, V, f, period, accEff, focusFactor, f2, f3, beta, gamma,
                            field);
            x += dx;
        }
        afterSlice(j);
    }
    RelGamma = GammaOfMomentum(p);
    RelBeta = BetaOfGamma(RelGamma);
}

void ZeroProfileFrom(int first, bool energyToo) {
    for (int s = first; s <= UnitCount + 1; ++s) {
        MomentumOffset[s] = 0;
        if (energyToo) {
            KinEnergy[s] = 0;
            Momentum[s] = 0;
        }
    }
}

// Phase slot behind a unit that passes the energy unchanged: RF units keep their own entry phase.
void ClearPhaseAfter(int i) {
    if (!IsCavity(i + 1) && !IsRfq(i + 1)) SyncPhase[i + 1] = 0;
}

bool ScattererSelected(int i, int& set) {
    if (!ScatterersOn) return false;
    set = ScatterSetOfUnit(i);
    return set >= 1 && !(AuxScatterSets[set].Material == "Vacuum");
}

int ScatterSlicesAt(int i, int set) { return std::clamp(AuxScatterSets[set].Slices, 1, std::max(1, UnitCount + 1 - i)); }

bool IsBend(int i) {
    return UnitType[i] == "RBEND" || UnitType[i] == "SBEND" || UnitType[i] == "EBEND" || UnitType[i] == "EDEFL" ||
           IsElectricDipole(i);
}

enum class PassEnd { Complete, StoppedInScatterer, StoppedInMatrix };

// The reference pass over units 1..N.
PassEnd ReferencePass(int& status, bool& harmonic) {
    const int N = UnitCount;
    int i = 1;
    while (i <= N) {
        int set = -1;
        if ((IsCavity(i) || IsRfq(i)) && RFOn && RFVoltage[i] != 0) {
            if (IsCavity(i) && NormalisedDef[i]) harmonic = true;
            const RfElement e = RfElementAt(i);
            if (!RampSet(i)) {
                for (int j = 1; j <= e.Slices; ++j) {
                    KinEnergy[i + j] = KinEnergy[i];
                    Momentum[i + j] = Momentum[i];
                }
            } else {
                double p = Momentum[i];
                double phase = IsCavity(i) ? CavityEntryPhase(i, RFFrequencyOf(i)) : SyncPhase[i];
                SyncPhase[i] = phase;
                IntegrateRfElement(i, e, p, phase, [&](int j) {
                    KinEnergy[i + j] = EnergyOfMomentum(p);
                    Momentum[i + j] = p;
                    SyncPhase[i + j] = phase;
                });
            }
            i += e.Slices;
            continue;
        }
        if (UnitType[i] == "SCATR" && ScattererSelected(i, set)) {
            const int n = ScatterSlicesAt(i, set);
            for (int j = 1; j <= n; ++j) {
                if (!RampSet(i)) {
                    KinEnergy[i + j] = KinEnergy[i];
                    Momentum[i + j] = Momentum[i];
                    continue;
                }
                // Slice by slice, each from the energy reached at its entrance.
                const double dE = ProtonStoppingPower(set, MassNumber, UnitLength[i], KinEnergy[i + j - 1]);
                KinEnergy[i + j] = KinEnergy[i + j - 1] - dE;
                if (KinEnergy[i + j] < kStopThreshold) {
                    status = ProfileStopped;
                    ZeroProfileFrom(i + j, true);
                    return PassEnd::StoppedInScatterer;
                }
                RelGamma = GammaOfEnergy(KinEnergy[i + j]);
                RelBeta = BetaOfGamma(RelGamma);
                Momentum[i + j] = RestMass * RelBeta * RelGamma / MassNumber;
            }
            i += n;
            continue;
        }
        if (UnitType[i] == "MATRX") {
            const double g = MatrixMomentumGain(i);
            if (!RampSet(i)) {
                KinEnergy[i + 1] = KinEnergy[i];
                Momentum[i + 1] = Momentum[i];
            } else {
                Momentum[i + 1] = (1.0 + g) * Momentum[i];
                if (Momentum[i + 1] < kStopThreshold) {
                    status = ProfileStopped;
                    ZeroProfileFrom(i + 1, true);
                    return PassEnd::StoppedInMatrix;
                }
                RelGamma = GammaOfMomentum(Momentum[i + 1]);
                KinEnergy[i + 1] = (RelGamma - 1.0) * RestMass / MassNumber;
            }
            ++i;
            continue;
        }
        KinEnergy[i + 1] = KinEnergy[i];
        Momentum[i + 1] = Momentum[i];
        ClearPhaseAfter(i);
        ++i;
    }
    return PassEnd::Complete;
}

// Momentum-offset step of radiating a path integral I2 [1/m] at the energy of position i, referred to the
// reference energy at position e (total energy per nucleon, dE = beta^2 E_total dp/p).
double RadiationStep(int i, int e, double I2) {
    RelGamma = GammaOfEnergy(KinEnergy[i]);
    const double beta = BetaOfGamma(RelGamma);
    const double dE = -RadiatedEnergy(RelGamma, I2) / MassNumber;
    return dE / (beta * beta * (KinEnergy[e] + RestMass / MassNumber));
}

// Radiation of the unit at i: I2 per slice and number of slices; false for a unit that does not radiate.
bool RadiationOf(int i, double& I2, int& n, bool wholeElement) {
    const double L = UnitLength[i];
    n = 1;
    if (IsBend(i)) {
        const bool x = BendAngleX[i] != 0 || EBendAngleX[i] != 0 || (IsElectricDipole(i) && MultipoleOrder[i] == 1);
        const double h = x ? CurvatureX(i) : CurvatureZ(i);
        I2 = h * h * L;
        return true;
    }
    if (UnitType[i] == "DWIGG") {
        const double h = CurvatureX(i);
        const int ws = WigglerSetOfUnit(i);
        if (ws >= 1) {
            const TWigglerSet& w = AuxWigglerSets[ws];
            double S = 0;
            for (int k = 1; k <= 6; ++k) S += std::pow(w.Harmonics[k] / w.MaxField, 2);
            n = std::clamp(w.Slices, 1, std::max(1, UnitCount + 1 - i));
            I2 = 0.5 * S * h * h * (wholeElement ? SlicedElementLength(i, n, w.TotalLength) : L);
        } else {
            I2 = 0.5 * h * h * L;
        }
        return true;
    }
    if (UnitType[i] == "MHELB") {
        const double h = CurvatureX(i);
        const int hs = HelDipoleSetOfUnit(i);
        if (hs >= 1) {
            n = std::clamp(AuxHelDipoleSets[hs].Slices, 1, std::max(1, UnitCount + 1 - i));
            I2 = h * h * (wholeElement ? SlicedElementLength(i, n, AuxHelDipoleSets[hs].TotalLength) : L);
        } else {
            I2 = h * h * L;
        }
        return true;
    }
    return false;
}

// Offset of the beam through the RF element at i, written at its slices.
void OffsetThroughRf(int i, const RfElement& e) {
    double p = (1.0 + MomentumOffset[i]) * Momentum[i];
    double phase = IsCavity(i) ? CavityEntryPhase(i, RFFrequencyOf(i)) : SyncPhase[i];
    SyncPhase[i] = phase;
    IntegrateRfElement(i, e, p, phase, [&](int j) {
        SyncPhase[i + j] = phase;
        MomentumOffset[i + j] = (p - Momentum[i + j]) / Momentum[i + j];
    });
}

// The offset pass over units 1..N.
void OffsetPass(int& status) {
    const int N = UnitCount;
    int i = 1;
    while (i <= N) {
        if (Momentum[i] == 0) return;  // the reference has stopped: the tables behind hold 0
        int set = -1;
        if ((IsCavity(i) || IsRfq(i)) && RFOn && RFVoltage[i] != 0) {
            const RfElement e = RfElementAt(i);
            if (RampSet(i) && MomentumOffset[i] == 0) {
                for (int j = 1; j <= e.Slices; ++j) MomentumOffset[i + j] = 0;
            } else {
                OffsetThroughRf(i, e);
            }
            i += e.Slices;
            continue;
        }
        if (UnitType[i] == "SCATR" && ScattererSelected(i, set)) {
            const int n = ScatterSlicesAt(i, set);
            if (RampSet(i) && MomentumOffset[i] == 0) {
                for (int j = 1; j <= n; ++j) MomentumOffset[i + j] = 0;
            } else {
                double E = EnergyOfMomentum((1.0 + MomentumOffset[i]) * Momentum[i]);
                for (int j = 1; j <= n; ++j) {
                    E -= ProtonStoppingPower(set, MassNumber, UnitLength[i], E);
                    if (E < kStopThreshold || Momentum[i + j] == 0) {
                        status = ProfileStopped;
                        ZeroProfileFrom(i + j, true);
                        return;
                    }
                    RelGamma = GammaOfEnergy(E);
                    RelBeta = BetaOfGamma(RelGamma);
                    const double p = RestMass * RelBeta * RelGamma / MassNumber;
                    MomentumOffset[i + j] = (p - Momentum[i + j]) / Momentum[i + j];
                }
            }
            i += n;
            continue;
        }
        if (UnitType[i] == "MATRX") {
            const double g = MatrixMomentumGain(i);
            MomentumOffset[i + 1] = RampSet(i) ? MomentumOffset[i] / (1.0 + g) : MomentumOffset[i] + g;
            ++i;
            continue;
        }
        double I2 = 0;
        int n = 1;
        if (SynchrotronRadiationOn && RadiationOf(i, I2, n, false)) {
            for (int j = 1; j <= n; ++j)
                MomentumOffset[i + j] = MomentumOffset[i + j - 1] + RadiationStep(i, i + 1, I2);
            i += n;
            continue;
        }
        MomentumOffset[i + 1] = MomentumOffset[i];
        ClearPhaseAfter(i);
        ++i;
    }
}

}  // namespace

double RadiatedEnergy(double gamma, double I2) {
    const double z2 = static_cast<double>(ChargeState) * ChargeState;
    return RadiationLossConstant * z2 * std::pow(gamma, 4) * I2;
}

int FirstUnboundedRfUnit() {
    const auto bounded = [](int steps) { return steps >= 1 && steps <= MaxRfIntegrationSteps; };
    for (int i = 1; i <= UnitCount; ++i) {
        if (IsCavity(i)) {
            const int set = CavitySetOfUnit(i);
            if (set >= 1 && !bounded(AuxCavitySets[set].Steps)) return i;
        } else if (IsRfq(i) && !bounded(AuxRFQData.Steps)) {
            return i;
        }
    }
    return 0;
}

void EnergyProfile(int& status, bool fromEnergy) {
    status = ProfileDone;
    if (const int bad = FirstUnboundedRfUnit(); bad > 0) {
        MessageBox("RF unit " + std::to_string(bad) + " (" + UnitName[bad].str() + "): " +
                       "The maximum number of steps allowed = " + std::to_string(MaxRfIntegrationSteps),
                   "ERROR", MB_OK | MB_ICONERROR);
        status = ProfileRefused;
        return;
    }
    if (!BeamEntryUsable(fromEnergy)) {
        status = ProfileRefused;
        return;
    }
    ParticleKinematics(KinEnergy[1], Momentum[1], fromEnergy);
    const int N = UnitCount;
    double total = 0;
    for (int i = 1; i <= N; ++i) total += UnitLength[i];
    UnitLength[N + 1] = total;
    RevolutionTime = total / (RelBeta * LightSpeed);

    for (int pass = 1;; ++pass) {
        bool harmonic = false;
        const PassEnd end = ReferencePass(status, harmonic);
        if (end == PassEnd::StoppedInMatrix) return;
        if (end == PassEnd::StoppedInScatterer || !harmonic) break;
        const double T = TimeOfFlight(1, N);
        const bool converged = std::fabs(T - RevolutionTime) <= 1e-12;
        RevolutionTime = T;
        if (converged) break;
        if (pass >= MaxRevolutionIterations) {
            MessageBox("The revolution time did not converge in " + std::to_string(MaxRevolutionIterations) +
                           " passes." "\r\n" "The RF frequencies given as harmonic numbers may be wrong.",
                       "WARNING", MB_OK | MB_ICONWARNING);
            status = ProfileRefused;
            break;
        }
    }
    OffsetPass(status);
}

void EnvelopeMomentumProfile() {
    const int N = UnitCount;
    const int M = MultiTurn ? N * StoredTurns : N;
    auto lattice = [N](int k) { return (k <= N + 1 || N < 1) ? k : ((k - 2) % N) + 2; };
    const double E1 = EnvelopeMomentumOffset[1];
    for (int k = 1; k <= M + 1; ++k) EnvelopeMomentumOffset[k] = E1 + MomentumOffset[lattice(k)];
    if (BunchedBeam) return;
    int k = 1;
    while (k <= M) {
        const int p = lattice(k);
        int set = -1;
        if (UnitType[p] == "SCATR" && ScatterersOn && (set = ScatterSetOfUnit(p)) >= 1) {
            int status = ScatterDone;
            int pos = k;
            ScatterMomentumSpread(pos, status, set);
            if (status == ScatterStopped) {
                for (int s = pos; s <= M + 2; ++s) {
                    EnvelopeMomentumOffset[s] = 0;
                    MomentumSpread[s] = 0;
                }
                return;
            }
            k = pos > k ? pos : k + 1;
            continue;
        }
        MomentumSpread[k + 1] = MomentumSpread[k];
        ++k;
    }
}

double CavitySectionGain(int a, int b) {
    int i = a;
    while (i <= b) {
        if (IsCavity(i)) {
            if (RFVoltage[i] == 0) RFVoltage[i] = 1.0;
            const RfElement e = RfElementAt(i);
            OffsetThroughRf(i, e);
            i += e.Slices;
            continue;
        }
        double I2 = 0;
        int n = 1;
        if (SynchrotronRadiationOn && RadiationOf(i, I2, n, true)) {
            // A wiggler or helical dipole radiates as a whole behind its last slice.
            for (int j = 1; j < n; ++j) MomentumOffset[i + j] = MomentumOffset[i];
            MomentumOffset[i + n] = MomentumOffset[i] + RadiationStep(i, i + n, I2);
            i += n;
            continue;
        }
        MomentumOffset[i + 1] = MomentumOffset[i];
        ClearPhaseAfter(i);
        ++i;
    }
    return MomentumOffset[b];
}

double CavityEntryPhase(int i, double fMHz) {
    if (CavityMode[i] == 0 || i <= 1) return SyncPhase[i];
    int j = i - 1;
    while (j > 1 && !IsCavity(j)) --j;
    double phase;
    if (j == i - 1) {
        phase = kPi * CavityMode[i] + SyncPhase[i];
    } else {
        const double d = PathLengthBetween(j + 1, i);
        const double gamma = GammaOfEnergy(KinEnergy[i]);
        const double v = LightSpeed * BetaOfGamma(gamma);
        phase = kTwoPi * 1e6 * fMHz * d / v + SyncPhase[j + 1] + kPi * CavityMode[i];
    }
    return WrapPhase(phase);
}

double CrestPhaseOffset(double fMHz, double L, double beta) { return CavityCrestOffset(-1, fMHz, L, beta, 1); }

// The limit of a cavity's step integration as its length goes to 0 at a fixed voltage, to first order in the
// voltage: the whole gap crossed at one phase, whatever its field profile (normalised to a field integral of V).
// The energy gain is Z V sin(phase); the longitudinal coefficient is the step's -2 pi Z V cos(phase) / (M lambda
// beta^2); the transverse impulse Delta(beta gamma x')/x is pi Z V cos(phase) / (M lambda beta^2 gamma^2): the
// near-axis fields E_r = -(r/2) dEz/ds and B_theta = (r/2c^2) dEz/dt of the gap, integrated over the crossing
// (the electric part of the time-varying field, less its magnetic part, which leaves the 1/gamma^2). The
// second-order focusing of a gap of length L, which grows as V^2/L, belongs to a cavity of length. Velocities
// are the means of entry and exit, as in the thick step.
void ThinCavityGain(double& p, double& phase, double V, double fMHz, double& focus1, double& focus2, double& beta,
                    double& gamma, double& exitField) {
    const double A = MassNumber, M = RestMass;
    const double Vg = V * 1e-6;  // GV
    const double lambda = LightSpeed / (1e6 * fMHz);
    const double gIn = GammaOfMomentum(p);
    const double bIn = BetaOfGamma(gIn);
    const double gOut = gIn + ChargeState * Vg * std::sin(phase) / M;  // gamma M / A is the energy per nucleon
    p = gOut > 1 ? M / A * std::sqrt(gOut * gOut - 1) : 0.0;
    gamma = gOut > 1 ? gOut : 1.0;
    beta = BetaOfGamma(gamma);
    const double bAvg = (bIn + beta) / 2, gAvg = (gIn + gamma) / 2;
    focus1 = kPi * ChargeState * Vg * std::cos(phase) / (M * lambda * bAvg * bAvg * gAvg * gAvg);
    focus2 = -kTwoPi * ChargeState * Vg * std::cos(phase) / (M * lambda * bAvg * bAvg);
    exitField = 0;
}

double RfElementExitMomentum(int i, double p, double phase) {
    IntegrateRfElement(i, RfElementAt(i), p, phase, [](int) {});
    return p;
}

namespace {

// The normalised odd cosine harmonics B_1..B_12 of the cavity field of set `set` (< 1: the default field
// scaled on the spot as the cavity-data dialog scales a set's, to a field integral E0 L over a cell of L).
void CavityHarmonics(int set, double (&B)[13]) {
    for (double& b : B) b = 0;
    if (set > 0) {
        for (int k = 1; k <= 12; ++k) B[k] = AuxCavitySets[set].NormHarmonics[k];
        return;
    }
    double S = 0;
    for (int k = 1; k <= 12; ++k) {
        const double Ak = Settings.DefaultCavityHarmonics[k];
        if (Ak != 0) S += std::sin((2 * k - 1) * kPi / 2.0) * Ak / (2 * k - 1);
    }
    if (S == 0) S = 1;
    for (int k = 1; k <= 12; ++k) B[k] = Settings.DefaultCavityHarmonics[k] * (kPi / 2.0) / S;
}

// The integral I over one gap of length L of its axial field shape times exp(i K s), s from its centre and K =
// omega / v, over L: a particle of constant speed v gains E0 L |I| = V |I| per unit charge on crest, at the
// centre phase pi/2 - arg I (gain as the sine). The field of harmonic m, cos(m pi s / L), is even and zero at
// both ends, so that I is real: the sum of B_m (sinc((K + a) L/2) + sinc((K - a) L/2)) / 2, a = m pi / L.
double GapFieldIntegral(const double (&B)[13], double L, double K) {
    double I = 0;
    for (int k = 1; k <= 12; ++k) {
        if (B[k] == 0) continue;
        const double a = (2 * k - 1) * kPi / L;
        I += B[k] * (SinOverX((K + a) * L / 2) + SinOverX((K - a) * L / 2)) / 2;
    }
    return I;
}

// The same per gap over a structure of length L of `cells` gaps of length L / cells one behind the other, each
// of the field of set `set` and each entered at the exit phase of the one before plus pi (cavity mode 1): the
// field of gap j is turned by (j - 1) pi against the phase the particle carries, so that the gaps add as
// sum_j (-1)^(j-1) exp(i K s_j) I_gap / cells, s_j the centre of gap j from the centre of the structure.
void CavityFieldIntegral(int set, double fMHz, double L, double beta, int cells, double& re, double& im) {
    re = im = 0;
    if (!(L > 0)) {
        re = 1;  // a thin gap: E0 L = V
        return;
    }
    double B[13];
    CavityHarmonics(set, B);
    const int n = std::max(cells, 1);
    const double Lc = L / n;
    const double K = beta > 0 ? kTwoPi * 1e6 * fMHz / (beta * LightSpeed) : 0.0;
    const double gap = GapFieldIntegral(B, Lc, K) / n;
    for (int j = 1; j <= n; ++j) {
        const double sj = -L / 2 + (j - 0.5) * Lc, sign = j % 2 == 1 ? gap : -gap;
        re += sign * std::cos(K * sj);
        im += sign * std::sin(K * sj);
    }
}

}  // namespace

double CavityTransitFactor(int set, double fMHz, double L, double beta, int cells) {
    double re = 0, im = 0;
    CavityFieldIntegral(set, fMHz, L, beta, cells, re, im);
    return std::hypot(re, im);
}

double CavityCrestOffset(int set, double fMHz, double L, double beta, int cells) {
    double re = 0, im = 0;
    CavityFieldIntegral(set, fMHz, L, beta, cells, re, im);
    return kTwoPi * 1e6 * fMHz * L / (2 * beta * LightSpeed) - kPi / 2 + std::atan2(im, re);
}

void CavityGain(int set, double& p, double& phase, double x0, double x1, double V, double fMHz, double L,
                double& focus1, double& focus2, double& beta, double& gamma, double& exitField) {
    if (L == 0) {
        ThinCavityGain(p, phase, V, fMHz, focus1, focus2, beta, gamma, exitField);
        return;
    }
    const double A = MassNumber, M = RestMass;
    const double E0 = V * 1e-6 / L;  // GV/m
    const double kappa = ChargeState * E0 * LightSpeed / A;
    const double fHz = 1e6 * fMHz;
    const double lambda = LightSpeed / fHz;
    const double omega = kTwoPi * fHz;
    const double kL = kPi / L;

    double B[13];
    CavityHarmonics(set, B);

    const double gIn = GammaOfMomentum(p);
    const double bIn = BetaOfGamma(gIn);
    const double vIn = bIn * LightSpeed;
    const double sm = (x0 + x1) / 2.0, h = (x1 - x0) / 2.0;

    // Field integral over the step: cos(m kL s) sin(omega s / v + phi0) split into two travelling waves.
    auto gainIntegral = [&](double v) {
        const double phi0 = phase - omega * x0 / v;
        double I = 0;
        for (int k = 1; k <= 12; ++k) {
            if (B[k] == 0) continue;
            const int m = 2 * k - 1;
            const double Kp = omega / v + m * kL, Km = omega / v - m * kL;
            I += B[k] * (h * SinOverX(Km * h) * std::sin(Km * sm + phi0) + std::sin(Kp * h) * std::sin(Kp * sm + phi0) / Kp);
        }
        return I;
    };
    const double dp1 = kappa * gainIntegral(vIn) / vIn;
    const double g1 = GammaOfMomentum(p + dp1);
    const double b1 = BetaOfGamma(g1);
    const double vAvg = (vIn + b1 * LightSpeed) / 2.0;
    const double bAvg = (bIn + b1) / 2.0;

    const double phi0 = phase - omega * x0 / vAvg;
    double IW = 0, IE = 0, IF = 0, IG = 0;
    for (int k = 1; k <= 12; ++k) {
        if (B[k] == 0) continue;
        const int m = 2 * k - 1;
        const double Kp = omega / vAvg + m * kL, Km = omega / vAvg - m * kL;
        const double qp = m / (2.0 * L) + bAvg / lambda, qm = m / (2.0 * L) - bAvg / lambda;
        const double tp = std::sin(Kp * h) / Kp, tm = h * SinOverX(Km * h);
        IW += B[k] * (std::sin(Kp * sm + phi0) * tp + std::sin(Km * sm + phi0) * tm);
        IE += B[k] * std::cos(m * kL * x1);
        IF += B[k] * (qm * std::cos(Km * sm + phi0) * tm - qp * std::cos(Kp * sm + phi0) * tp);
        IG += B[k] * (std::cos(Kp * sm + phi0) * tp + std::cos(Km * sm + phi0) * tm);
    }
    p += kappa * IW / vAvg;
    phase = WrapPhase(phase + (x1 - x0) * omega / vAvg);
    focus1 = kPi * A * kappa * IF / (M * vAvg);
    focus2 = -kTwoPi * LightSpeed * A * kappa * IG / (M * lambda * vAvg * vAvg);
    gamma = GammaOfMomentum(p);
    beta = BetaOfGamma(gamma);
    exitField = std::sin(phase) * IE * E0 * 1e6;
}

void RfqCellGain(double& p, double& phase, double& focusX, double x0, double x1, double V, double fMHz, double L,
                 double accEff, double focusFactor, double& focusZ, double& focusLong, double& beta,
                 double& gamma, double& exitField) {
    const double A = MassNumber, M = RestMass;
    const double Vg = V * 1e-6;  // GV
    const double kappa = ChargeState * Vg * kPi * accEff * LightSpeed / (A * L);
    const double fHz = 1e6 * fMHz;
    const double lambda = LightSpeed / fHz;
    const double omega = kTwoPi * fHz;
    const double k = kTwoPi / L;
    const double vIn = BetaOfGamma(GammaOfMomentum(p)) * LightSpeed;
    const double sm = (x0 + x1) / 2.0, h = (x1 - x0) / 2.0;

    // Integral of -sin(k s) sin(omega s / v + phi0) over the step (the axial field of the cell).
    auto gainIntegral = [&](double v) {
        const double phi0 = phase - omega * x0 / v;
        const double Kp = omega / v + k, Km = omega / v - k;
        const double T1 = std::cos(Km * sm + phi0) * h * SinOverX(Km * h);
        const double T2 = std::cos(Kp * sm + phi0) * std::sin(Kp * h) / Kp;
        return T2 - T1;
    };
    const double dp1 = kappa * gainIntegral(vIn) / vIn;
    const double vAvg = (vIn + BetaOfGamma(GammaOfMomentum(p + dp1)) * LightSpeed) / 2.0;
    const double gain = gainIntegral(vAvg);

    const double phi0 = phase - omega * x0 / vAvg;
    const double Kp = omega / vAvg + k, Km = omega / vAvg - k;
    const double wv = omega / vAvg;
    const double G = 2.0 * focusFactor * std::sin(wv * sm + phi0) * std::sin(wv * h) / wv;
    const double c4 = std::pow(kPi / L, 2) * accEff;
    const double S = c4 * (h * SinOverX(Km * h) * std::sin(Km * sm + phi0) + std::sin(Kp * h) * std::sin(Kp * sm + phi0) / Kp);
    const double kappa2 = ChargeState * Vg * LightSpeed / (M * vAvg);
    // The vane quadrupole G focuses one plane and defocuses the other; the accelerating term S defocuses both
    // where it gives longitudinal focusing (near the axis E_r = -(r/2) dEz/ds, Laplace).
    focusX = (S - G) * kappa2;
    focusZ = (G + S) * kappa2;
    focusLong = 2.0 * std::pow(kPi * LightSpeed, 2) * ChargeState * Vg * accEff / (vAvg * vAvg * M * L * lambda) *
                (-h * SinOverX(Km * h) * std::sin(Km * sm + phi0) + std::sin(Kp * h) * std::sin(Kp * sm + phi0) / Kp);

    p += kappa * gain / vAvg;
    phase = WrapPhase(phase + (x1 - x0) * omega / vAvg);
    gamma = GammaOfMomentum(p);
    beta = BetaOfGamma(gamma);
    exitField = -kPi * accEff * 1e6 * Vg * std::sin(k * x1) * std::sin(phase) / L;
}

void InstallRFStepRoutines() { SetRFStepRoutines(&CavityGain, &RfqCellGain); }

}  // namespace latticor
