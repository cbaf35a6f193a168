// The trajectory tracker.
#include "beam/Tracker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "beam/EnergyProfile.h"
#include "beam/ParticleColumns.h"
#include "beam/Scatterers.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/RfSlices.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "optics/MatrixStore.h"

namespace latticor {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Coordinates x, x', z, z', l, dp/p.
using Coords = double[6];

bool IsDriftLike(int p) {
    static const char* const types[] = {"DRIFT", "MARK", "HPU", "VPU", "HCORR", "VCORR", "HVPU", "HVCOR"};
    for (const char* t : types)
        if (UnitType[p] == t) return true;
    return false;
}

bool IsRfq(int p) { return IsRfqCellKey(UnitType[p].view()); }

bool Radiates(int p) {
    static const char* const types[] = {"RBEND", "SBEND", "EBEND", "EDEFL", "DWIGG", "MHELB"};
    for (const char* t : types)
        if (UnitType[p] == t) return true;
    return false;
}

// The particle as a column of length 1 for the column steps, which every tracker shares.
struct TOneParticle {
    double v[6];
    double* c[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
    explicit TOneParticle(const Coords in) { std::copy(in, in + 6, v); }
    void CopyTo(Coords out) const { std::copy(v, v + 6, out); }
};

void FullMatrix(int p, const Coords in, Coords out) {
    TColumnMatrix m;
    m.Load(p);
    TOneParticle o(in);
    MatrixColumns(m, o.c, 6, 1);
    o.CopyTo(out);
}

void Drift(int p, const Coords in, Coords out) {
    const double L = UnitLength[p];
    out[0] = in[0] + L * in[1];
    out[1] = in[1];
    out[2] = in[2] + L * in[3];
    out[3] = in[3];
    out[4] = in[4] + R56[p] * in[5];
    out[5] = in[5];
}

// The element matrix, then the kick of the non-linear components of a thick element split in two halves around
// the linear transport.
void ThickElement(int p, const Coords in, Coords out, bool coupling) {
    TColumnMatrix m;
    m.Load(p);
    TColumnKicks k;
    k.Load(p, coupling);
    TOneParticle o(in);
    ThickKickColumns(m, k, o.c, 1);
    o.CopyTo(out);
}

void EntryMisalignment(int p, Coords v) {
    const double X = v[0] - MisalignX[p], XP = v[1] - MisalignXAngle[p];
    const double Z = v[2] - MisalignZ[p], ZP = v[3] - MisalignZAngle[p];
    const double t = MisalignTilt[p];
    if (t != 0) {
        const double c = std::cos(t), s = std::sin(t);
        v[0] = c * X + s * Z;
        v[1] = c * XP + s * ZP;
        v[2] = -s * X + c * Z;
        v[3] = -s * XP + c * ZP;
    } else {
        v[0] = X;
        v[1] = XP;
        v[2] = Z;
        v[3] = ZP;
    }
}

void ExitMisalignment(int p, Coords v) {
    const double t = MisalignTilt[p];
    if (t != 0) {
        const double c = std::cos(t), s = std::sin(t);
        const double X = v[0], XP = v[1], Z = v[2], ZP = v[3];
        v[0] = c * X - s * Z;
        v[1] = c * XP - s * ZP;
        v[2] = s * X + c * Z;
        v[3] = s * XP + c * ZP;
    }
    v[0] += MisalignX[p];
    v[1] += MisalignXAngle[p];
    v[2] += MisalignZ[p];
    v[3] += MisalignZAngle[p];
}

void ReadPair(int k, Coords v) {
    v[0] = OrbitX[2 * k - 1];
    v[1] = OrbitX[2 * k];
    v[2] = OrbitZ[2 * k - 1];
    v[3] = OrbitZ[2 * k];
    v[4] = OrbitLong[2 * k - 1];
    v[5] = OrbitLong[2 * k];
}

void WritePair(int k, const Coords v) {
    OrbitX[2 * k - 1] = v[0];
    OrbitX[2 * k] = v[1];
    OrbitZ[2 * k - 1] = v[2];
    OrbitZ[2 * k] = v[3];
    OrbitLong[2 * k - 1] = v[4];
    OrbitLong[2 * k] = v[5];
}

int LatticePosition(int k) { return (MultiTurn && UnitCount > 0) ? ((k - 1) % UnitCount) + 1 : k; }

// Tracks through an exact RF element; the step matrices of both planes come from the focusing impulse of each
// integration step (half drift, thin kick with the slope scaled by bg0/bg1, half drift).
void TrackRfElementExact(int& k, int p, double x, double xp, double z, double zp, bool rfq) {
    int Sl, St;
    double Lt = 0;
    int set = -1;
    if (rfq) {
        Sl = AuxRFQData.Slices;
        St = AuxRFQData.Steps;
    } else {
        set = CavitySetOfUnit(p);
        if (set >= 1) {
            Sl = AuxCavitySets[set].Slices;
            St = AuxCavitySets[set].Steps;
            Lt = AuxCavitySets[set].TotalLength;
        } else {
            Sl = 1;
            St = 12;
            Lt = UnitLength[p];
        }
    }
    Sl = std::clamp(Sl, 1, std::max(1, UnitCount + 1 - p));
    if (St < 1) St = 1;
    if (rfq) Lt = Sl * UnitLength[p];
    const double D = Lt / St, h = D / 2.0;
    double s0 = -Lt / 2.0;
    const double V = RFVoltage[p];
    const double f = RFFrequencyOf(p);
    const double lambda = 299.792458 / f;
    double accEff = 0, focusFactor = 0;
    if (rfq) RfqCellFactors(Lt, VaneModulation[p], HalfGap[p], accEff, focusFactor);

    const double A = MassNumber, M = RestMass;
    double P = (1.0 + OrbitLong[2 * k]) * Momentum[p];
    double gamma = std::sqrt(std::pow(A * P / M, 2) + 1.0);
    double beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
    double bg0 = beta * gamma;
    double phi = -kTwoPi * OrbitLong[2 * k - 1] / (beta * lambda) + SyncPhase[p];
    double mx11 = 1, mx12 = 0, mx21 = 0, mx22 = 1;
    double mz11 = 1, mz12 = 0, mz21 = 0, mz22 = 1;
    auto premult = [h](double& m11, double& m12, double& m21, double& m22, double g, double bg0_, double bg1) {
        const double a = h * g / bg1;
        Premult2x2(m11, m12, m21, m22, 1.0 + a, h * (1.0 + a) + h * bg0_ / bg1, g / bg1, a + bg0_ / bg1);
    };
    for (int j = 1; j <= Sl; ++j) {
        const int kj = k + j - 1;
        const int pj = p + j - 1;
        for (int s = 1, count = RfSliceSteps(St, Sl, j); s <= count; ++s) {
            const double s1 = s0 + D;
            double gx, gz, gl, field;
            if (rfq)
                RfqCellGain(P, phi, gx, s0, s1, V, f, Lt, accEff, focusFactor, gz, gl, beta, gamma, field);
            else {
                CavityGain(set, P, phi, s0, s1, V, f, Lt, gx, gl, beta, gamma, field);
                gz = gx;
            }
            const double bg1 = beta * gamma;
            premult(mx11, mx12, mx21, mx22, gx, bg0, bg1);
            premult(mz11, mz12, mz21, mz22, gz, bg0, bg1);
            s0 = s1;
            bg0 = bg1;
        }
        const double lj = OrbitLong[2 * kj - 1];
        OrbitX[2 * kj + 1] = mx11 * x + mx12 * xp;
        OrbitX[2 * kj + 2] = mx21 * x + mx22 * xp;
        OrbitZ[2 * kj + 1] = mz11 * z + mz12 * zp;
        OrbitZ[2 * kj + 2] = mz21 * z + mz22 * zp;
        // Lag behind the synchronous phase in RF periods, taken from the range -1/2..1/2 and then moved by
        // the whole periods that keep it nearest to the lag at the slice entrance (both phases are wrapped
        // to -pi..pi, so their plain difference can jump by a period).
        const double bl = beta * lambda;
        double lag = std::remainder(phi - SyncPhase[pj + 1], kTwoPi) / kTwoPi;
        lag += std::nearbyint(-lj / bl - lag);
        OrbitLong[2 * kj + 1] = -bl * lag;
        OrbitLong[2 * kj + 2] = (P - Momentum[pj + 1]) / Momentum[pj + 1];
    }
    k += Sl - 1;
}

}  // namespace

void MultipoleKick(int p, double& kx, double& kz, double x, double z, double strength, double roll, bool coupling) {
    double r = x, s = z;
    if (roll != 0) {
        r = std::cos(roll) * x + std::sin(roll) * z;
        s = -std::sin(roll) * x + std::cos(roll) * z;
    }
    const double g = strength;
    const int n = MultipoleOrder[p];
    const double c6 = 0.1666667, c24 = 0.0416667;
    if (SextK[p] != 0 || n == 3) {
        kx = g / 2.0 * (r * r - s * s);
        kz = -g * r * s;
    } else if (n == 4) {
        kx = c6 * g * (r * r * r - 3.0 * r * s * s);
        kz = -c6 * g * (3.0 * r * r * s - s * s * s);
    } else if (n == 5) {
        kx = c24 * g * (r * r * r * r - 6.0 * r * r * s * s + s * s * s * s);
        kz = -c6 * g * (r * r * r * s - r * s * s * s);
    } else if (coupling && n == -3) {
        kx = g * r * s;
        kz = g / 2.0 * (r * r - s * s);
    } else if (coupling && n == -4) {
        kx = c6 * g * (3.0 * r * r * s - s * s * s);
        kz = c6 * g * (r * r * r - 3.0 * r * s * s);
    } else if (coupling && n == -5) {
        kx = c6 * g * (r * r * r * s - r * s * s * s);
        kz = c24 * g * (r * r * r * r - 6.0 * r * r * s * s + s * s * s * s);
    } else {
        kx = 0;
        kz = 0;
    }
    if (roll != 0) {
        const double ax = kx, az = kz;
        kx = std::cos(roll) * ax - std::sin(roll) * az;
        kz = std::sin(roll) * ax + std::cos(roll) * az;
    }
}

int LinearTrackKind(int p, bool nonlinear, bool coupling, bool misalignments) {
    if (IsDriftLike(p)) return LinearDrift;
    const std::string_view t = UnitType[p].view();
    if (t == "SCATR" || t == "RFCAV" || IsRfq(p) || t == "MPOLE" || misalignments) return NotLinear;
    if (SynchrotronRadiationOn && Radiates(p)) return NotLinear;
    if (t == "SKEWQ" || t == "SOLEN") return coupling ? LinearMatrix : LinearDrift;
    // The thick kicks of ThickKicks leave the matrix result unchanged only without these strengths.
    if (nonlinear && (SextK[p] != 0 || (EMultipoleKnL[p] != 0 && std::abs(MultipoleOrder[p]) >= 3)))
        return NotLinear;
    return LinearMatrix;
}

void TrackCavityExact(int& k, int p, double x, double xp, double z, double zp) {
    TrackRfElementExact(k, p, x, xp, z, zp, false);
}

void TrackRfqExact(int& k, int p, double x, double xp, double z, double zp) {
    TrackRfElementExact(k, p, x, xp, z, zp, true);
}

void TrackElements(int start, int end, bool nonlinear, bool coupling, bool noScattering, bool noStraggling,
                   bool dipoleKicks, bool momentumKicks, bool misalignments) {
    bool lost = false;
    for (int k = start; k < end; ++k) {
        const int p = LatticePosition(k);
        if (lost) {
            OrbitX[2 * k + 1] = OrbitX[2 * k - 1];
            OrbitZ[2 * k + 1] = OrbitZ[2 * k - 1];
            continue;
        }
        if (dipoleKicks) {
            OrbitX[2 * k] += KickMemory[2 * p - 1];
            OrbitZ[2 * k] += KickMemory[2 * p];
        }
        if (momentumKicks) OrbitLong[2 * k] += MomentumKickMemory[p];
        Coords in, out;
        ReadPair(k, in);

        if (IsDriftLike(p)) {
            Drift(p, in, out);
            WritePair(k + 1, out);
        } else if (UnitType[p] == "SCATR") {
            int status = ScatterDone;
            ScatterThroughElement(p, k, noScattering, noStraggling, status);
            if (status == ScatterNoSet || status == ScatterStopped || status == ScatterTurnedBack) {
                OrbitX[2 * k + 1] = LostMarker;
                OrbitZ[2 * k + 1] = LostMarker;
                OrbitLong[2 * k + 1] = LostMarker;
            }
        } else {
            if (misalignments) EntryMisalignment(p, in);
            const bool cavity = UnitType[p] == "RFCAV";
            if ((cavity || IsRfq(p)) && RFOn && RFVoltage[p] != 0 && ExactLongTracking) {
                if (cavity)
                    TrackCavityExact(k, p, in[0], in[1], in[2], in[3]);
                else
                    TrackRfqExact(k, p, in[0], in[1], in[2], in[3]);
                ReadPair(k + 1, out);
            } else if (cavity || IsRfq(p)) {
                const double d = in[5] - MomentumOffset[p];
                out[0] = R11[p] * in[0] + R12[p] * in[1];
                out[1] = R21[p] * in[0] + R22[p] * in[1];
                out[2] = R33[p] * in[2] + R34[p] * in[3];
                out[3] = R43[p] * in[2] + R44[p] * in[3];
                out[4] = R55[p] * in[4] + R56[p] * d;
                out[5] = R65[p] * in[4] + R66[p] * d + MomentumOffset[p + 1];
            } else if (UnitType[p] == "MPOLE") {
                const int n = MultipoleOrder[p];
                if (n == 1 || n == -1) {
                    if (RollAngle[p] != 0) {
                        FullMatrix(p, in, out);
                    } else {
                        std::copy(in, in + 6, out);
                        out[1] += R26[p] * in[5];
                        out[3] += R46[p] * in[5];
                        out[4] += R51[p] * in[0] + R53[p] * in[2];
                    }
                } else if (n == 2) {
                    FullMatrix(p, in, out);
                } else if (n == -2) {
                    if (coupling)
                        FullMatrix(p, in, out);
                    else
                        Drift(p, in, out);
                } else {
                    std::copy(in, in + 6, out);
                    if (nonlinear) {
                        double kx, kz;
                        MultipoleKick(p, kx, kz, in[0], in[2], MultipoleKnLOf(p), RollAngle[p], coupling);
                        out[1] += kx;
                        out[3] += kz;
                    }
                }
            } else if (UnitType[p] == "SKEWQ" || UnitType[p] == "SOLEN") {
                if (coupling)
                    FullMatrix(p, in, out);
                else
                    Drift(p, in, out);
            } else if (nonlinear) {
                ThickElement(p, in, out, coupling);
            } else {
                FullMatrix(p, in, out);
            }
            if (misalignments) ExitMisalignment(p, out);
            const int pe = LatticePosition(k);
            if (SynchrotronRadiationOn && Radiates(pe)) out[5] += MomentumOffset[pe + 1] - MomentumOffset[pe];
            WritePair(k + 1, out);
        }
        if (std::abs(OrbitX[2 * k + 1]) > TrackingAperture || std::abs(OrbitZ[2 * k + 1]) > TrackingAperture)
            lost = true;
    }
    OrbitX[2 * MaxPositions - 1] = StartPosition;
}

}  // namespace latticor
