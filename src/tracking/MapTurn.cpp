// One turn of the Poincare map and the map file (see MapTurn.h).
#include "tracking/MapTurn.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "beam/OffMomentum.h"
#include "beam/Tracker.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"
#include "optics/KernelHelpers.h"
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
// here, from a copy of their matrix; the others go through the tracker.
struct TReducedRow {
    int Kind = NotLinear;
    double Length = 0, R56 = 0;
    std::array<double, 36> R{};
};

void LoadReducedRows(std::vector<TReducedRow>& rows) {
    rows.assign(static_cast<std::size_t>(std::max(0, ExtraRowsCount)), {});
    for (int k = ExtraRowsFirst; k <= ExtraRowsLast; ++k) {
        TReducedRow& w = rows[static_cast<std::size_t>(k - ExtraRowsFirst)];
        w.Kind = LinearTrackKind(k, true, true, false);
        w.Length = UnitLength[k];
        w.R56 = R56[k];
        for (int a = 1; a <= 6; ++a)
            for (int b = 1; b <= 6; ++b) w.R[static_cast<std::size_t>(6 * (a - 1) + (b - 1))] = RTable(a, b)[k];
    }
}

// v through the reduced rows; a particle beyond TrackingAperture at a row's exit goes no further.
void TrackReducedRows(const std::vector<TReducedRow>& rows, std::array<double, 6>& v) {
    int k = ExtraRowsFirst;
    for (const TReducedRow& w : rows) {
        std::array<double, 6> o;
        if (w.Kind == LinearDrift) {
            o = {v[0] + w.Length * v[1], v[1], v[2] + w.Length * v[3], v[3], v[4] + w.R56 * v[5], v[5]};
        } else if (w.Kind == LinearMatrix) {
            for (std::size_t a = 0; a < 6; ++a) {
                double sum = 0;
                for (std::size_t b = 0; b < 6; ++b) sum += w.R[6 * a + b] * v[b];
                o[a] = sum;
            }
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
