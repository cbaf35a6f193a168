// One turn of the Poincare map and the map file (see MapTurn.h).
#include "tracking/MapTurn.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "beam/OffMomentum.h"
#include "beam/ParticleColumns.h"
#include "beam/UnitSteps.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ParticleFiles.h"
#include "core/TextFileIO.h"
#include "optics/KernelHelpers.h"
#include "tracking/ReducedLattice.h"

namespace latticor {
namespace {

// Reduced lattice at dp/p: matrices of the full lattice scaled to the particle's momentum (and to the energy
// profile's offsets against the map unit), condensed between the magnets, which keep rows of their own, then the
// nominal matrices restored; tracking is about the design orbit.
int RebuildNormalPrecision(TMapTurnState& s) {
    int status = 1;
    OffReferenceMatrices(status, s.MapElement, s.StepDpP);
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

// Each reduced row moves the particles by its unit's step, as the tracker takes it (non-linear kicks and
// coupling on, no random scattering, no misalignments), loaded once per rebuild. A row that copies one slice
// of an RF element tracked exactly integrates that slice of the lattice's element, at the reference momenta
// and phases of the lattice. Rows of normal precision integrate their magnets for the particles' momentum, at
// every momentum, and for the particle's own where a cavity's row changes it (the rows' strengths were scaled
// for the rebuild's deviation against the map unit, as the tracker's are against its start); those of high
// precision, about the closed orbit of the rebuild's momentum, take their matrices.
void LoadReducedRows(std::vector<TUnitStep>& rows, const TMapTurnState& s) {
    rows.assign(static_cast<std::size_t>(std::max(0, ExtraRowsCount)), {});
    const bool passages = !s.HighPrecision;
    TTrackSwitches switches{true, true, true, true, false, false, passages};
    switches.OwnMomentum = passages;
    for (int k = ExtraRowsFirst; k <= ExtraRowsLast; ++k) {
        TUnitStep& row = rows[static_cast<std::size_t>(k - ExtraRowsFirst)];
        switches.StrengthDpP = StrengthDeviation(k, s.MapElement, s.MatrixDpP);
        // The map unit's row does not keep its unit's name, which finds an electrostatic bend's electrodes.
        row.SetsOf = ReducedRowUnit(k);
        row.Load(k, switches);
        if (row.Kind == TStepKind::RfExact && ReducedRowUnit(k) > 0) row.Load(ReducedRowUnit(k), switches);
    }
}

// Whether a row changes dp/p or reads l, which the rows then carry: an RF row, a scatterer, a radiating magnet,
// a matrix whose dp/p row is not the identity's or whose transverse rows take l. Without such rows the
// transverse coordinates come out of the rows alike with l and dp/p left as they entered, which spares the
// passages their path length.
bool RowsNeedLongitudinal(const std::vector<TUnitStep>& rows) {
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const TUnitStep& w = rows[j];
        const int k = ExtraRowsFirst + static_cast<int>(j);
        if (w.Kind == TStepKind::RfBlocks || w.Kind == TStepKind::RfExact || w.Kind == TStepKind::Scatter ||
            w.Kind == TStepKind::ScatterRandom || w.Radiates)
            return true;
        if (w.Kind != TStepKind::Matrix && w.Kind != TStepKind::ThickKick && w.Kind != TStepKind::OrbitBend) continue;
        for (int c = 1; c <= 5; ++c)
            if (RTable(6, c)[k] != 0.0) return true;
        for (int r = 1; r <= 4; ++r)
            if (RTable(r, 5)[k] != 0.0) return true;
        if (RTable(6, 6)[k] != 1.0) return true;
    }
    return false;
}

// The particles of b through the reduced rows; a particle beyond TrackingAperture at a row's exit goes no
// further: it leaves the block through done(lane) and the last lane takes its place.
template <class Done>
void TrackReducedRows(std::vector<TUnitStep>& rows, int longitudinal, TParticleColumns& b, Done&& done) {
    std::uint8_t beyond[ColumnBlock];
    TApertureTest limit;
    limit.Load(0, false);
    for (TUnitStep& w : rows) {
        if (b.N == 0) return;
        w.Move(b.Columns, longitudinal, b.N);
        if (ApertureFlags(limit, b.C[0], b.C[2], beyond, b.N) == 0) continue;
        for (int j = b.N - 1; j >= 0; --j) {
            if (!beyond[j]) continue;
            done(j);
            --b.N;
            for (int c = 0; c < 6; ++c) b.C[c][j] = b.C[c][b.N];
            b.Index[j] = b.Index[b.N];
        }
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
        // Where the energy profile offsets the magnets' reference momenta, the lattice is rebuilt for them at
        // every dp/p, 0 included, in either precision.
        const bool profile = AnyOffReference(s.MapElement, 0.0);
        const auto offReference = [&](double dp) { return dp != 0 || profile; };
        std::vector<TUnitStep> rows;
        LoadReducedRows(rows, s);
        int longitudinal = RowsNeedLongitudinal(rows) ? 6 : 4;
        const auto coordinates = [](int i) {
            return std::array<double, 4>{ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1],
                                         ParticleZ[2 * i]};
        };
        // Blocks of consecutive live particles of one dp/p move together; each particle is tested at the map
        // unit, and the lattice rebuilt for a new dp/p, in the order of the store.
        TParticleColumns b;
        std::vector<int> block, colours;
        std::vector<bool> lost;
        int i = 1;
        while (i <= s.StoredParticles) {
            block.clear();
            for (; i <= s.StoredParticles && static_cast<int>(block.size()) < ColumnBlock; ++i) {
                const TParticleInfo& q = ParticleInfo[i];
                if (static_cast<std::uint32_t>(q.Colour) == ScreenColourBackground) continue;
                if (!block.empty() && !(q.MomentumDeviation == ParticleInfo[block.front()].MomentumDeviation)) break;
                block.push_back(i);
            }
            if (block.empty()) break;
            s.StepDpP = ParticleInfo[block.front()].MomentumDeviation;
            colours.assign(block.size(), 0);
            lost.assign(block.size(), false);
            b.N = 0;
            for (std::size_t j = 0; j < block.size(); ++j) {
                const int p = block[j];
                colours[j] = ParticleInfo[p].Colour;
                const std::array<double, 4> c = coordinates(p);
                if (s.StoredParticles == 1 && s.TurnCount < MaxMapPoints) {
                    TMapPoint& m = MapPoints[s.TurnCount + 1];
                    m.X = c[0], m.XP = c[1], m.Z = c[2], m.ZP = c[3];
                }
                // A momentum at or below zero has no rigidity: the particle is lost, as in the tracker.
                if (LostAtMapUnit(s, c[0], c[2]) || !(1.0 + s.StepDpP > 0.0)) {
                    ParticleInfo[p].Colour = static_cast<int>(ScreenColourBackground);
                    --s.LiveParticles;
                    lost[j] = true;
                    continue;
                }
                if (s.StepDpP != s.MatrixDpP || offReference(s.StepDpP) != s.MatrixOffReference) {
                    const int status = s.Rebuild ? s.Rebuild(s) : RebuildNormalPrecision(s);
                    if (status != MapTurnDone) {
                        if (sink)
                            for (std::size_t q = 0; q <= j; ++q) sink(colours[q], coordinates(block[q]), true);
                        MultiTurn = multiTurn;
                        return status;
                    }
                    s.MatrixDpP = s.StepDpP;
                    s.MatrixOffReference = offReference(s.StepDpP);
                    LoadReducedRows(rows, s);
                    longitudinal = RowsNeedLongitudinal(rows) ? 6 : 4;
                }
                b.Index[b.N++] = p;
            }
            // The orbit tracked about is the one of the last rebuild.
            for (int j = 0; j < b.N; ++j) {
                const std::array<double, 4> c = coordinates(b.Index[j]);
                for (int a = 0; a < 4; ++a) b.C[a][j] = c[a] - s.MapClosedOrbit[a];
                b.C[4][j] = 0.0;
                b.C[5][j] = s.HighPrecision ? 0.0 : s.StepDpP;
            }
            const auto store = [&](int j) {
                const int p = b.Index[j];
                const std::array<double, 4>& o = s.MapClosedOrbit;
                ParticleX[2 * p - 1] = b.C[0][j] + o[0], ParticleX[2 * p] = b.C[1][j] + o[1];
                ParticleZ[2 * p - 1] = b.C[2][j] + o[2], ParticleZ[2 * p] = b.C[3][j] + o[3];
            };
            if (sink) {
                // The sink sees every particle before and after its turn, one particle after the other.
                std::vector<std::array<double, 4>> before(block.size());
                for (std::size_t j = 0; j < block.size(); ++j) before[j] = coordinates(block[j]);
                TrackReducedRows(rows, longitudinal, b, store);
                for (int j = 0; j < b.N; ++j) store(j);
                for (std::size_t j = 0; j < block.size(); ++j) {
                    sink(colours[j], before[j], true);
                    if (!lost[j]) sink(colours[j], coordinates(block[j]), false);
                }
            } else {
                TrackReducedRows(rows, longitudinal, b, store);
                for (int j = 0; j < b.N; ++j) store(j);
            }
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
    const int n = MapPointCount(turnCount);
    std::string t = MapFileHeadLine(n) + "\r\n";
    t.reserve(t.size() + static_cast<std::size_t>(n) * 244);
    // Without a positive beta at the map unit the normalised coordinates are undefined: they are written as 0,
    // as is every value that is no finite number, so that the file holds numbers only.
    const bool normX = bx > 0 && std::isfinite(bx), normZ = bz > 0 && std::isfinite(bz);
    for (int k = 1; k <= n; ++k) {
        const TMapPoint& p = MapPoints[k];
        const double xn = normX ? p.X / std::sqrt(bx) : 0.0, xnp = normX ? p.XP * std::sqrt(bx) + ax * p.X / std::sqrt(bx) : 0.0;
        const double zn = normZ ? p.Z / std::sqrt(bz) : 0.0, znp = normZ ? p.ZP * std::sqrt(bz) + az * p.Z / std::sqrt(bz) : 0.0;
        for (double v : {p.X, p.XP, p.Z, p.ZP, xn, xnp, zn, znp, xn * xn + xnp * xnp, zn * zn + znp * znp}) {
            t += PointFileReal(v);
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
