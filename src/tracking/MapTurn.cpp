// One turn of the Poincare map and the map file (see MapTurn.h).
#include "tracking/MapTurn.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "beam/OffMomentum.h"
#include "beam/Tracker.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"
#include "optics/KernelHelpers.h"
#include "optics/MatrixStore.h"
#include "tracking/ReducedLattice.h"

namespace latticor {
namespace {

// Reduced lattice at dp/p: matrices of the full lattice scaled to the particle's momentum, condensed, then the
// nominal matrices restored; tracking is about the design orbit.
int RebuildNormalPrecision(TMapTurnState& s) {
    int status = 1;
    OffMomentumMatrices(status, s.MapElement, s.StepDpP);
    if (status != 1) return MapTurnOffMomentumFailed;
    int map = s.MapElement;
    BuildReducedLattice(map);
    if (map == -1) return MapTurnNoRoom;
    status = 1;
    RestoreNominalMatrices(status, 1);
    if (status == 3) return MapTurnRestoreFailed;
    s.MapClosedOrbit = {0, 0, 0, 0};
    return MapTurnDone;
}

// How each reduced row moves a particle: rows the tracker moves by a plain linear map take the same arithmetic
// here, from a copy of their matrix; so do thick units whose only non-linearity is the sextupole or multipole
// kick the tracker applies at the mean orbit (ThickKick); the others go through the tracker.
enum : int { ThickKick = LinearMatrix + 1 };

struct TReducedRow {
    int Kind = NotLinear;
    bool Uncoupled = false;  // every coupling entry 0: the products leave out the zero terms
    double Length = 0, R56 = 0;
    std::array<double, 36> R{};
    // ThickKick: the slot, whether the sextupole and multipole kick, their integrated strengths and the roll.
    int Slot = 0;
    bool Sextupole = false, Multipole = false;
    double SextStrength = 0, MultipoleStrength = 0, Roll = 0;
};

// Entry (r, c), 1-based, of a row-major 6x6 matrix.
constexpr std::size_t At(int r, int c) { return static_cast<std::size_t>(6 * (r - 1) + (c - 1)); }

// True when the entries that couple the planes (x to z, transverse to l and dp/p to l) are 0 and every
// entry is finite, so that a product over the remaining entries sums the same terms as the full one.
bool HasUncoupledPattern(const std::array<double, 36>& R) {
    static constexpr std::size_t zeros[] = {At(1, 3), At(1, 4), At(1, 5), At(2, 3), At(2, 4), At(2, 5),
                                            At(3, 1), At(3, 2), At(3, 5), At(4, 1), At(4, 2), At(4, 5),
                                            At(6, 1), At(6, 2), At(6, 3), At(6, 4)};
    for (std::size_t k : zeros)
        if (R[k] != 0.0) return false;
    for (double a : R)
        if (!std::isfinite(a)) return false;
    return true;
}

void LoadReducedRows(std::vector<TReducedRow>& rows) {
    rows.assign(static_cast<std::size_t>(std::max(0, ExtraRowsCount)), {});
    for (int k = ExtraRowsFirst; k <= ExtraRowsLast; ++k) {
        TReducedRow& w = rows[static_cast<std::size_t>(k - ExtraRowsFirst)];
        w.Kind = LinearTrackKind(k, true, true, false);
        w.Length = UnitLength[k];
        w.R56 = R56[k];
        for (int a = 1; a <= 6; ++a)
            for (int b = 1; b <= 6; ++b) w.R[At(a, b)] = RTable(a, b)[k];
        w.Uncoupled = HasUncoupledPattern(w.R);
        // Non-linear only through its kicks: the tracker applies the matrix and then the thick kicks.
        if (w.Kind == NotLinear && LinearTrackKind(k, false, true, false) == LinearMatrix) {
            w.Kind = ThickKick;
            w.Slot = k;
            w.Sextupole = SextK[k] != 0;
            w.Multipole = EMultipoleKnL[k] != 0 && std::abs(MultipoleOrder[k]) >= 3;
            w.SextStrength = w.Sextupole ? SextKOf(k) * w.Length : 0;
            w.MultipoleStrength = w.Multipole ? EMultipoleKnLOf(k) : 0;
            w.Roll = RollAngle[k];
        }
    }
}

// Entries 1-4 of R v for a matrix with the uncoupled pattern, summed in column order without the zero terms.
void UncoupledTransverse(const double* R, const double* v, double* o) {
    o[0] = R[At(1, 1)] * v[0] + R[At(1, 2)] * v[1] + R[At(1, 6)] * v[5];
    o[1] = R[At(2, 1)] * v[0] + R[At(2, 2)] * v[1] + R[At(2, 6)] * v[5];
    o[2] = R[At(3, 3)] * v[2] + R[At(3, 4)] * v[3] + R[At(3, 6)] * v[5];
    o[3] = R[At(4, 3)] * v[2] + R[At(4, 4)] * v[3] + R[At(4, 6)] * v[5];
}

// o := R v, each entry summed in column order; with the uncoupled pattern the zero terms are left out.
void ApplyMatrix(const TReducedRow& w, const double* v, double* o) {
    const double* R = w.R.data();
    if (w.Uncoupled) {
        UncoupledTransverse(R, v, o);
        o[4] = R[At(5, 1)] * v[0] + R[At(5, 2)] * v[1] + R[At(5, 3)] * v[2] + R[At(5, 4)] * v[3] +
               R[At(5, 5)] * v[4] + R[At(5, 6)] * v[5];
        o[5] = R[At(6, 5)] * v[4] + R[At(6, 6)] * v[5];
        return;
    }
    for (int a = 0; a < 6; ++a) {
        double sum = 0;
        for (int b = 0; b < 6; ++b) sum += R[6 * a + b] * v[b];
        o[a] = sum;
    }
}

// The tracker's thick unit: the matrix, then the kicks at the mean orbit over the body (from the end values
// and slopes) split in halves around the transport of x, x', z, z' and l.
void ApplyThickKick(const TReducedRow& w, const double* in, double* out) {
    ApplyMatrix(w, in, out);
    const double L = w.Length;
    auto mean = [L](double f0, double f0p, double f1, double f1p) {
        return L == 0 ? (f0 + f1) / 2.0 : IntegrateEnds(f0, f0p, f1, f1p, L) / L;
    };
    const double xm = mean(in[0], in[1], out[0], out[1]);
    const double zm = mean(in[2], in[3], out[2], out[3]);
    double kx = 0, kz = 0;
    if (w.Sextupole) {
        double ax, az;
        MultipoleKick(w.Slot, ax, az, xm, zm, w.SextStrength, w.Roll, true);
        kx += ax;
        kz += az;
    }
    if (w.Multipole) {
        double ax, az;
        MultipoleKick(w.Slot, ax, az, xm, zm, w.MultipoleStrength, w.Roll, true);
        kx += ax;
        kz += az;
    }
    if (!w.Sextupole && !w.Multipole) return;
    const double h[6] = {in[0], in[1] + kx / 2.0, in[2], in[3] + kz / 2.0, in[4], in[5]};
    const double* R = w.R.data();
    if (w.Uncoupled) {
        UncoupledTransverse(R, h, out);
    } else {
        for (int r = 1; r <= 4; ++r) {
            double sum = 0;
            for (int c : {1, 2, 3, 4, 6}) sum += R[At(r, c)] * h[c - 1];
            out[r - 1] = sum;
        }
    }
    double l = 0;
    for (int c = 1; c <= 6; ++c) l += R[At(5, c)] * h[c - 1];
    out[4] = l;
    out[5] = in[5];
    out[1] += kx / 2.0;
    out[3] += kz / 2.0;
}

// v through the reduced rows; a particle beyond TrackingAperture at a row's exit goes no further.
void TrackReducedRows(const std::vector<TReducedRow>& rows, std::array<double, 6>& v) {
    int k = ExtraRowsFirst;
    for (const TReducedRow& w : rows) {
        std::array<double, 6> o;
        if (w.Kind == LinearDrift) {
            o = {v[0] + w.Length * v[1], v[1], v[2] + w.Length * v[3], v[3], v[4] + w.R56 * v[5], v[5]};
        } else if (w.Kind == LinearMatrix) {
            ApplyMatrix(w, v.data(), o.data());
        } else if (w.Kind == ThickKick) {
            ApplyThickKick(w, v.data(), o.data());
        } else {
            OrbitX[2 * k - 1] = v[0], OrbitX[2 * k] = v[1], OrbitZ[2 * k - 1] = v[2], OrbitZ[2 * k] = v[3];
            OrbitLong[2 * k - 1] = v[4], OrbitLong[2 * k] = v[5];
            TrackElements(k, k + 1, true, true, true, true, false, false, false);
            const int e = k + 1;
            o = {OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e], OrbitLong[2 * e - 1],
                 OrbitLong[2 * e]};
        }
        v = o;
        ++k;
        if (std::fabs(v[0]) > TrackingAperture || std::fabs(v[2]) > TrackingAperture) return;
    }
}

bool LostAtMapUnit(const TMapTurnState& s, double x, double z) {
    if (!s.ShowWall || s.SeparatrixMode) return std::fabs(x) > TrackingAperture || std::fabs(z) > TrackingAperture;
    const int r = ExtraRowsFirst;
    OrbitX[2 * r - 1] = x;
    OrbitZ[2 * r - 1] = z;
    return HitsChamberWall(r, RollAngle[r]);
}

}  // namespace

int MapPointCount(int turnCount) { return std::clamp(turnCount, 0, MaxMapPoints); }

int TrackMapTurn(TMapTurnState& s, const TMapPointSink& sink) {
    if (s.StoredParticles > 0 && s.LiveParticles > 0) {
        if (s.MomentumRampPerTurn != 0 || s.FieldRampPerTurn != 0)
            for (int i = 1; i <= s.StoredParticles; ++i)
                ParticleInfo[i].MomentumDeviation += s.MomentumRampPerTurn - s.FieldRampPerTurn;
        const bool multiTurn = MultiTurn;
        MultiTurn = false;  // the reduced rows stand behind the lattice, not on a later turn
        std::vector<TReducedRow> rows;
        LoadReducedRows(rows);
        for (int i = 1; i <= s.StoredParticles; ++i) {
            const int colour = ParticleInfo[i].Colour;
            if (static_cast<std::uint32_t>(colour) == ScreenColourBackground) continue;
            std::array<double, 4> c = {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1],
                                       ParticleZ[2 * i]};
            s.StepDpP = ParticleInfo[i].MomentumDeviation;
            if (s.StoredParticles == 1 && s.TurnCount < MaxMapPoints) {
                TMapPoint& p = MapPoints[s.TurnCount + 1];
                p.X = c[0], p.XP = c[1], p.Z = c[2], p.ZP = c[3];
            }
            if (sink) sink(colour, c, true);
            if (LostAtMapUnit(s, c[0], c[2])) {
                ParticleInfo[i].Colour = static_cast<int>(ScreenColourBackground);
                --s.LiveParticles;
                continue;
            }
            if (s.StepDpP != s.MatrixDpP) {
                const int status = s.Rebuild ? s.Rebuild(s) : RebuildNormalPrecision(s);
                if (status != MapTurnDone) {
                    MultiTurn = multiTurn;
                    return status;
                }
                s.MatrixDpP = s.StepDpP;
                LoadReducedRows(rows);
            }
            std::array<double, 6> v = {c[0] - s.MapClosedOrbit[0], c[1] - s.MapClosedOrbit[1],
                                       c[2] - s.MapClosedOrbit[2], c[3] - s.MapClosedOrbit[3], 0.0,
                                       s.HighPrecision ? 0.0 : s.StepDpP};
            TrackReducedRows(rows, v);
            c = {v[0] + s.MapClosedOrbit[0], v[1] + s.MapClosedOrbit[1], v[2] + s.MapClosedOrbit[2],
                 v[3] + s.MapClosedOrbit[3]};
            if (sink) sink(colour, c, false);
            ParticleX[2 * i - 1] = c[0], ParticleX[2 * i] = c[1];
            ParticleZ[2 * i - 1] = c[2], ParticleZ[2 * i] = c[3];
            ParticleInfo[i].MomentumDeviation = s.StepDpP;
        }
        MultiTurn = multiTurn;
        ++s.TurnCount;
    }
    if (s.LiveParticles < 1) s.Busy = false;
    return MapTurnDone;
}

std::string MapFileText(int turnCount) {
    const int r = ExtraRowsFirst;
    const double bx = BetaX[r], ax = AlphaX[r], bz = BetaZ[r], az = AlphaZ[r];
    std::string t;
    const int n = MapPointCount(turnCount);
    t.reserve(static_cast<std::size_t>(n) * 244);
    for (int k = 1; k <= n; ++k) {
        const TMapPoint& p = MapPoints[k];
        const double xn = p.X / std::sqrt(bx), xnp = p.XP * std::sqrt(bx) + ax * p.X / std::sqrt(bx);
        const double zn = p.Z / std::sqrt(bz), znp = p.ZP * std::sqrt(bz) + az * p.Z / std::sqrt(bz);
        for (double v : {p.X, p.XP, p.Z, p.ZP, xn, xnp, zn, znp, xn * xn + xnp * xnp, zn * zn + znp * znp}) {
            t += Real23(v);
            t += ',';
        }
        t += "\r\n";
    }
    return t;
}

int WriteMapFile(const std::string& fileName, int turnCount) {
    return WriteFileReplacing(fileName, MapFileText(turnCount));
}

}  // namespace latticor
