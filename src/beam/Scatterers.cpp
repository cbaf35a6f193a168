// Scattering of tracked particles and of beams in scatterers.
#include "beam/Scatterers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "beam/ScatterPhysics.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "core/MathHelpers.h"
#include "core/LatticeHelpers.h"
#include "core/Random.h"

namespace latticor {

namespace {

// Lattice position of running position k: the exit of every turn maps to the lattice exit N+1.
int LatticeOf(int k) {
    if (k <= UnitCount + 1 || UnitCount < 1) return k;
    return ((k - 2) % UnitCount) + 2;
}

void SetScalarsFromMomentum(double P) {
    RelGamma = std::sqrt(std::pow(MassNumber * P / RestMass, 2) + 1.0);
    RelBeta = std::sqrt(1.0 - 1.0 / (RelGamma * RelGamma));
}

// Emittance, beta, alpha and gamma from a 2x2 sigma matrix.
void FromSigma(double s11, double s12, double s22, double& emit, double& beta, double& alpha, double& gamma) {
    emit = std::sqrt(s11 * s22 - s12 * s12);
    beta = s11 / emit;
    alpha = -s12 / emit;
    gamma = (1.0 + alpha * alpha) / beta;
}

// Cut of the two-plane Gaussian at 4 sigma: 1 - exp(-8).
constexpr double kGaussCut = 0.99966454;

// A momentum deviation of rms sigma from the energy straggling: a Gaussian cut at 2 of its own sigmas, whose
// width is widened so that the rms of what is drawn is sigma (a Gaussian cut at +-a keeps the variance
// 1 - 2 a phi(a) / (2 Phi(a) - 1) of its own).
constexpr double kStragglingCut = 2.0;

double StragglingDeviation(double sigma) {
    static const double keptRms = [] {
        const double a = kStragglingCut, phi = std::exp(-a * a / 2.0) / std::sqrt(2.0 * std::numbers::pi);
        return std::sqrt(1.0 - 2.0 * a * phi / std::erf(a / std::sqrt(2.0)));  // 2 Phi(a) - 1 = erf(a / sqrt 2)
    }();
    return TruncGaussRandom(kStragglingCut, sigma / keptRms);
}

}  // namespace

void AdvanceInScatterer(double& x, double& s, double& z, double cx, double cs, double cz, double D) {
    x += D * cx;
    s += D * cs;
    z += D * cz;
}

void ScatterParticleMC(double& cx, double& cs, double& cz, double theta0, double pElastic, double thetaElastic) {
    const double u1 = UniformRandom();
    const double u2 = UniformRandom();
    const double r = theta0 * std::sqrt(-2.0 * std::log(1.0 - kGaussCut * u1));
    const double phi = 2.0 * std::numbers::pi * u2;
    double e = 0, psi = 0;
    if (IonName == "proton") {
        const double u3 = UniformRandom();
        if (u3 < pElastic) {
            const double u4 = UniformRandom();
            const double u5 = UniformRandom();
            e = thetaElastic * std::sqrt(-2.0 * std::log(1.0 - kGaussCut * u4));
            psi = 2.0 * std::numbers::pi * u5;
        }
    }
    const double ax = r * std::cos(phi) + e * std::cos(psi);
    const double az = r * std::sin(phi) + e * std::sin(psi);
    const double mu = ArcTan2Half(cx, cs);
    const double c = std::cos(mu), sn = std::sin(mu);
    const double ox = cx, os = cs, oz = cz;
    cx = ox + c * ax - sn * oz * az;
    cs = os - sn * ax - c * oz * az;
    cz = oz + (c * os + sn * ox) * az;
}

namespace {

// The values of one passage through the scatterer of set `set` at lattice position p, and the mean energy loss.
struct TScatterPass {
    int Set = 0;
    double P0 = 0;  // reference momentum at the entrance [GeV/c per nucleon]
    int A = 1;
    double M = 0, L = 0;
    double X0 = 0, Lcoll = 0, Linel = 0, Lel = 0;
    int Steps = 1;
    double D = 0;  // m
    bool Vacuum = true;

    TScatterPass(int p, int set) : Set(set), P0(Momentum[p]), A(MassNumber), M(RestMass), L(UnitLength[p]) {
        const TScatterSet& sd = AuxScatterSets[set];
        ScatterLengths(set, X0, Lcoll, Linel, Lel);
        Steps = sd.Steps < 1 ? 1 : sd.Steps;
        D = L / Steps;
        Vacuum = sd.Material == "Vacuum" || Linel == 0;
    }
    // Lorentz factors and kinetic energy [GeV/u] at the entrance of a particle of dp/p dp.
    void Entrance(double dp, double& gamma, double& beta, double& E0) const {
        gamma = std::sqrt(std::pow(A * (1.0 + dp) * P0 / M, 2) + 1.0);
        E0 = (gamma - 1.0) * M / A;
        beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
    }
    // Slows the particle of kinetic energy E [GeV/u] down through thickness t [m]: false when it stops (below
    // 1 MeV/u), else E, its Lorentz factors and dp/p behind the thickness.
    bool SlowDown(double& E, double t, double& gamma, double& beta, double& dp) const {
        E -= ProtonStoppingPower(Set, A, t, E);
        if (E < ScatterStopEnergy) return false;
        gamma = A * E / M + 1.0;
        beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
        dp = (M * beta * gamma / A - P0) / P0;
        return true;
    }
    // The rms momentum deviation that the energy straggling adds over the scatterer at lattice position p, with
    // the beam scalars RelGamma, RelBeta set to the exit energy on which it is taken.
    double StragglingSigma(int p) const {
        const double E1 = KinEnergy[p + 1];
        RelGamma = A * E1 / M + 1.0;
        RelBeta = std::sqrt(1.0 - 1.0 / (RelGamma * RelGamma));
        return std::sqrt(StragglingMomentumVariance(Set, L, E1));
    }
    // Transmission behind the scatterer for a path of length s [m] through it.
    double TransmissionAfter(int p, double s) const {
        return Vacuum ? Transmission[p] : Transmission[p] * std::exp(-s / Linel);
    }
};

}  // namespace

void ScatterColumns(int p, bool noStraggling, double* const c[6], int rows, int n, int* status,
                    double* transmission) {
    const int set = ScatterSetOfUnit(p);
    if (set < 1) {
        std::fill(status, status + n, static_cast<int>(ScatterNoSet));
        return;
    }
    const TScatterPass pass(p, set);
    const double P1 = Momentum[p + 1], P0 = pass.P0, L = pass.L, D = pass.D;
    const double last = L - (pass.Steps - 1) * D;
    // The energy loss depends on dp/p alone: particles of one dp/p share it.
    bool known = false, slow = false, stopped = false;
    std::uint64_t knownDp = 0;
    double exitDp = 0, sigma = 0;
    bool haveSigma = false;
    for (int j = 0; j < n; ++j) {
        const double dpIn = c[5][j];
        if (!known || std::bit_cast<std::uint64_t>(dpIn) != knownDp) {
            known = true;
            knownDp = std::bit_cast<std::uint64_t>(dpIn);
            double gamma, beta, E0, dp = dpIn;
            pass.Entrance(dpIn, gamma, beta, E0);
            slow = E0 < ScatterStopEnergy;
            // The loss of the whole unit at once: the energy falls monotonically, so a particle that stops in a
            // step also stops at the exit.
            stopped = slow || !pass.SlowDown(E0, L, gamma, beta, dp);
            exitDp = dp;
        }
        // The codes in the order of the particle-by-particle passage: too slow, turned back, stopped on the way.
        const double cs = 1.0 / std::sqrt(1.0 + std::pow(c[1][j], 2) + std::pow(c[3][j], 2));
        if (slow || !(cs > 0) || stopped || !(P1 > 0)) {
            status[j] = !slow && !(cs > 0) ? ScatterTurnedBack : ScatterStopped;
            continue;
        }
        const double cx = c[1][j] * cs, cz = c[3][j] * cs;
        double x = c[0][j], z = c[2][j], s = 0;
        for (int k = 1; k <= pass.Steps - 1; ++k) AdvanceInScatterer(x, s, z, cx, cs, cz, D);
        AdvanceInScatterer(x, s, z, cx, cs, cz, last);
        c[0][j] = x, c[1][j] = cx / cs, c[2][j] = z, c[3][j] = cz / cs;
        double delta = 0;
        if (!noStraggling) {
            if (!haveSigma) {
                sigma = pass.StragglingSigma(p);
                haveSigma = true;
            }
            delta = StragglingDeviation(sigma);
        }
        if (rows == 6) {
            c[4][j] = c[4][j] + R56[p] * dpIn;
            c[5][j] = (exitDp + delta - (P1 - P0) / P0) * P0 / P1;
        }
        transmission[j] = Transmission[p + 1] = pass.TransmissionAfter(p, s);
        status[j] = ScatterDone;
    }
}

void ScatterThroughElement(int p, int k, bool noScattering, bool noStraggling, int& status) {
    if (noScattering) {
        // Without random angles the passage is the column step's for one particle.
        double v[6] = {OrbitX[2 * k - 1], OrbitX[2 * k], OrbitZ[2 * k - 1],
                       OrbitZ[2 * k],     OrbitLong[2 * k - 1], OrbitLong[2 * k]};
        double* const c[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
        double transmission = 0;
        ScatterColumns(p, noStraggling, c, 6, 1, &status, &transmission);
        if (status != ScatterDone) return;
        OrbitX[2 * k + 1] = v[0], OrbitX[2 * k + 2] = v[1], OrbitZ[2 * k + 1] = v[2], OrbitZ[2 * k + 2] = v[3];
        OrbitLong[2 * k + 1] = v[4], OrbitLong[2 * k + 2] = v[5];
        return;
    }
    status = ScatterDone;
    const int set = ScatterSetOfUnit(p);
    if (set < 1) {
        status = ScatterNoSet;
        return;
    }
    const TScatterPass pass(p, set);
    const double P0 = pass.P0, L = pass.L;
    double dp = OrbitLong[2 * k];
    double gamma, beta, E0;
    pass.Entrance(dp, gamma, beta, E0);
    if (E0 < ScatterStopEnergy) {
        status = ScatterStopped;
        return;
    }
    const int n = pass.Steps;
    const double D = pass.D;
    double cs = 1.0 / std::sqrt(1.0 + std::pow(OrbitX[2 * k], 2) + std::pow(OrbitZ[2 * k], 2));
    if (!(cs > 0)) {
        status = ScatterTurnedBack;
        return;
    }
    double cx = OrbitX[2 * k] * cs, cz = OrbitZ[2 * k] * cs;
    double x = OrbitX[2 * k - 1], z = OrbitZ[2 * k - 1], s = 0;

    // The Highland angle holds for a whole thickness and does not add over steps: each step takes the share of
    // its length in the variance of the whole scatterer's angle, at the momentum it has reached.
    const double T = pass.L * std::max(1, AuxScatterSets[set].Slices);
    auto scatter = [&](double step) {
        const double pIon = pass.A * (1.0 + dp) * P0;
        const double theta0 = HighlandAngle(set, pIon, beta, T) * std::sqrt(step / T);
        const double thetaEl = ElasticScatterAngle(set, pIon);
        ScatterParticleMC(cx, cs, cz, theta0, ElasticEventProbability(pass.Lel, step), thetaEl);
    };
    // Each step slows the particle from the energy it has reached.
    double E = E0;
    for (int j = 1; j <= n - 1; ++j) {
        scatter(D);
        AdvanceInScatterer(x, s, z, cx, cs, cz, D);
        if (!pass.SlowDown(E, D, gamma, beta, dp)) {
            status = ScatterStopped;
            return;
        }
    }
    const double last = L - (n - 1) * D;
    scatter(last);
    AdvanceInScatterer(x, s, z, cx, cs, cz, last);
    if (!pass.SlowDown(E, last, gamma, beta, dp)) {
        status = ScatterStopped;
        return;
    }

    OrbitX[2 * k + 1] = x;
    OrbitZ[2 * k + 1] = z;
    if (!(cs > 0)) {
        status = ScatterTurnedBack;
        return;
    }
    OrbitX[2 * k + 2] = cx / cs;
    OrbitZ[2 * k + 2] = cz / cs;

    OrbitLong[2 * k + 1] = OrbitLong[2 * k - 1] + R56[p] * OrbitLong[2 * k];
    const double P1 = Momentum[p + 1];
    if (!(P1 > 0)) {
        status = ScatterStopped;
        return;
    }
    double delta = 0;
    if (!noStraggling) delta = StragglingDeviation(pass.StragglingSigma(p));
    OrbitLong[2 * k + 2] = (dp + delta - (P1 - P0) / P0) * P0 / P1;
    Transmission[p + 1] = pass.TransmissionAfter(p, s);
}

int ScatterSliceNumber(int q, int set) { return SliceNumber(q, AuxScatterSets[set].Slices); }

void ThickScatterGrowth(double& emitX, double& betaX, double& alphaX, double& gammaX, double& emitZ,
                        double& betaZ, double& alphaZ, double& gammaZ, double th2, double t) {
    auto plane = [&](double& emit, double& beta, double& alpha, double& gamma) {
        const double s11 = emit * beta + th2 * t * t / 3.0;
        const double s12 = -emit * alpha + th2 * t / 2.0;
        const double s22 = th2 + emit * gamma;
        FromSigma(s11, s12, s22, emit, beta, alpha, gamma);
    };
    plane(emitX, betaX, alphaX, gammaX);
    plane(emitZ, betaZ, alphaZ, gammaZ);
}

void LongScatterGrowth(double& emit, double& beta, double& alpha, double& gamma, double t, double gammaRel,
                       double S) {
    const double d = t / (gammaRel * gammaRel);
    const double s11 = emit * beta + 0.5 * S * d * d;
    const double s12 = -emit * alpha + S * d / 2.0;
    const double s22 = S + emit * gamma;
    FromSigma(s11, s12, s22, emit, beta, alpha, gamma);
}

namespace {

// Common start of the beam routines: the beam scalars at pos and the first slice number; false when pos is
// not a SCATR unit.
bool BeamRoutineStart(int pos, int& status, int set, double& P, int& firstSlice) {
    status = ScatterDone;
    const int lp = LatticeOf(pos);
    P = (1.0 + MomentumOffset[lp]) * Momentum[lp];
    SetScalarsFromMomentum(P);
    if (!(UnitType[lp] == "SCATR")) {
        status = ScatterNoSet;
        return false;
    }
    firstSlice = ScatterSliceNumber(lp, set);
    return true;
}

// Runs body(q, lq, t) for the slices firstSlice .. Slices of the set that follow pos: q the running position
// after the slice, lq its lattice position, t = i L the depth [m] reached. Where the beam has come to rest
// (no momentum at lq) it stops with status ScatterStopped and pos at q, and returns false.
template <class Body>
bool ForEachScatterSlice(int& pos, int& status, int set, int firstSlice, double L, Body body) {
    for (int i = firstSlice; i <= AuxScatterSets[set].Slices; ++i) {
        const int q = pos + (i - firstSlice + 1);
        const int lq = LatticeOf(q);
        if (Momentum[lq] == 0) {
            status = ScatterStopped;
            pos = q;
            return false;
        }
        body(q, lq, i * L);
    }
    return true;
}

}  // namespace

void ScatterTwissGrowth(int& pos, int& status, int set) {
    double X0, Lcoll, Linel, Lel;
    ScatterLengths(set, X0, Lcoll, Linel, Lel);
    double P;
    int i0;
    if (!BeamRoutineStart(pos, status, set, P, i0)) return;
    const int lp = LatticeOf(pos);
    const double L = UnitLength[lp];
    const double beamBeta = RelBeta;
    ForEachScatterSlice(pos, status, set, i0, L, [&](int q, int lq, double t) {
        double ax = AlphaX[q], bx = BetaX[q], ex = EmittanceX[q] * 1e-6, gx = (1.0 + ax * ax) / bx;
        double az = AlphaZ[q], bz = BetaZ[q], ez = EmittanceZ[q] * 1e-6, gz = (1.0 + az * az) / bz;
        const double th = HighlandAngle(set, MassNumber * P, beamBeta, t);
        ThickScatterGrowth(ex, bx, ax, gx, ez, bz, az, gz, th * th, t);
        if (Linel != 0) Transmission[q] = Transmission[q] * std::exp(-t / Linel);
        AlphaX[q] = ax;
        BetaX[q] = bx;
        EmittanceX[q] = ex * 1e6;
        AlphaZ[q] = az;
        BetaZ[q] = bz;
        EmittanceZ[q] = ez * 1e6;
        if (!BunchedBeam) {
            const double v = StragglingMomentumVariance(set, t, KinEnergy[lq]);
            const double carried = MomentumSpread[pos] * Momentum[lp] / Momentum[lq];
            MomentumSpread[q] = std::sqrt(carried * carried + v);
        }
    });
}

void ScatterLongGrowth(int& pos, int& status, int set) {
    double P;
    int i0;
    if (!BeamRoutineStart(pos, status, set, P, i0)) return;
    const double L = UnitLength[LatticeOf(pos)];
    ForEachScatterSlice(pos, status, set, i0, L, [&](int q, int lq, double t) {
        double a = AlphaLong[q], b = BetaLong[q], e = EmittanceLong[q] * 0.001, g = (1.0 + a * a) / b;
        const double gq = MassNumber * KinEnergy[lq] / RestMass + 1.0;
        LongScatterGrowth(e, b, a, g, t, gq, StragglingMomentumVariance(set, t, KinEnergy[lq]));
        AlphaLong[q] = a;
        BetaLong[q] = b;
        EmittanceLong[q] = e * 1000.0;
    });
}

void ScatterMomentumSpread(int& pos, int& status, int set) {
    double P;
    int i0;
    if (!BeamRoutineStart(pos, status, set, P, i0)) return;
    const double L = UnitLength[LatticeOf(pos)];
    const int slices = AuxScatterSets[set].Slices;
    const bool through = ForEachScatterSlice(pos, status, set, i0, L, [&](int q, int lq, double t) {
        MomentumSpread[q] =
            2.0 * SigmasLong * std::sqrt(StragglingMomentumVariance(set, t, KinEnergy[lq])) + MomentumSpread[pos];
    });
    if (through) pos = pos + slices - i0 + 1;
}

}  // namespace latticor
