// Type dispatch of the element matrices, series reuse, quadrupole kicks and the whole-lattice products.
#include "optics/ElementMatrices.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeHelpers.h"
#include "core/UnitRow.h"
#include "optics/ElectricMatrices.h"
#include "optics/HelicalMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/MagneticMatrices.h"
#include "optics/MatrixStore.h"
#include "optics/RFMatrices.h"

namespace latticor {

namespace {

enum class Builder { None, Drift, Quad, Bend, EBend, EDeflector, ThinQuad, Multipole, EMultipole, SkewQuad,
                     Solenoid, Cavity, RfqCell, RotationPlane, User, HelicalQuad };
enum class Reuse { No, ConstantEnergy, Always };

struct Dispatch {
    Builder builder;
    Reuse reuse;
};

Dispatch DispatchOf(std::string_view key) {
    // The keys are distinct: the most frequent come first.
    if (key == "DRIFT") return {Builder::Drift, Reuse::No};
    if (key == "QUADR" || key == "EQUAD") return {Builder::Quad, Reuse::ConstantEnergy};
    if (key == "SBEND" || key == "RBEND") return {Builder::Bend, Reuse::ConstantEnergy};
    static constexpr std::string_view driftLike[] = {"DRIFT", "SEXTU", "SCATR", "MARK",  "HPU",   "VPU",
                                                     "HCORR", "VCORR", "HVPU",  "HVCOR", "DWIGG", "MHELB"};
    for (auto k : driftLike)
        if (key == k) return {Builder::Drift, Reuse::No};
    if (key == "QUADR" || key == "EQUAD") return {Builder::Quad, Reuse::ConstantEnergy};
    if (key == "SBEND" || key == "RBEND") return {Builder::Bend, Reuse::ConstantEnergy};
    if (key == "EBEND") return {Builder::EBend, Reuse::ConstantEnergy};
    if (key == "EDEFL") return {Builder::EDeflector, Reuse::ConstantEnergy};
    if (key == "THINQ") return {Builder::ThinQuad, Reuse::No};
    if (key == "MPOLE") return {Builder::Multipole, Reuse::No};
    if (key == "EPOLE") return {Builder::EMultipole, Reuse::No};
    if (key == "SKEWQ") return {Builder::SkewQuad, Reuse::ConstantEnergy};
    if (key == "SOLEN") return {Builder::Solenoid, Reuse::ConstantEnergy};
    if (key == "RFCAV") return {Builder::Cavity, Reuse::No};
    if (IsRfqCellKey(key)) return {Builder::RfqCell, Reuse::No};
    if (key == "ROTPL") return {Builder::RotationPlane, Reuse::No};
    if (key == "MATRX") return {Builder::User, Reuse::Always};
    if (key == "MHELQ" || key == "EHELQ") return {Builder::HelicalQuad, Reuse::Always};
    return {Builder::None, Reuse::No};
}

// Whether positions e and i, of i's builder, may share one matrix as far as their slices go: a helical
// quadrupole's slice after the first is turned by the helix from its element's first slice, which no table of its
// own holds, so only first slices share theirs.
bool SlicesShare(Builder builder, int e, int i) {
    if (builder != Builder::HelicalQuad) return true;
    THelicalSlice a, b;
    return HelicalSliceOf(e, 0, a) && HelicalSliceOf(i, 0, b) && a.First == e && b.First == i;
}

// Runs the builder for position i; a multi-slice builder advances i to its last slice.
void Build(Builder b, int& i, double AoverM) {
    switch (b) {
        case Builder::Drift: DriftMatrix(i, AoverM); break;
        case Builder::Quad: QuadMatrix(i, AoverM); break;
        case Builder::Bend: BendMatrix(i, AoverM); break;
        case Builder::EBend: EBendMatrix(i, AoverM); break;
        case Builder::EDeflector: EDeflectorMatrix(i, AoverM); break;
        case Builder::ThinQuad: ThinQuadMatrix(i); break;
        case Builder::Multipole: MultipoleMatrix(i); break;
        case Builder::EMultipole: EMultipoleMatrix(i, AoverM); break;
        case Builder::SkewQuad: SkewQuadMatrix(i, AoverM); break;
        case Builder::Solenoid: SolenoidMatrix(i, AoverM); break;
        case Builder::Cavity: CavityMatrices(i, AoverM); break;
        case Builder::RfqCell: RfqCellMatrices(i, AoverM); break;
        case Builder::RotationPlane: RotationPlaneMatrix(i); break;
        case Builder::User: UserMatrix(i); break;
        case Builder::HelicalQuad: HelicalQuadMatrix(i, AoverM); break;
        case Builder::None: break;
    }
}

// The first position of each (name, roll) seen so far, in an open-addressing table of positions (0 free) that
// needs no allocation per unit, so that the reuse test needs no scan of the lattice. Clearing frees only the
// slots taken since the last clearing: a short line takes a few of the table's slots on every optics pass.
class SeriesIndex {
public:
    void Clear() {
        for (int k = 0; k < taken_; ++k) slots_[takenSlots_[static_cast<std::size_t>(k)]] = 0;
        taken_ = 0;
    }
    // The recorded position of the series of position i, 0 when none; records i when none was recorded.
    int FirstOrRecord(int i) {
        std::size_t h = Hash(i) & (Size - 1);
        for (;;) {
            const int e = slots_[h];
            if (e == 0) {
                slots_[h] = i;
                takenSlots_[static_cast<std::size_t>(taken_++)] = h;
                return 0;
            }
            if (UnitName[e] == UnitName[i] && RollAngle[e] == RollAngle[i]) return e;
            h = (h + 1) & (Size - 1);
        }
    }

private:
    static constexpr std::size_t Size = 16384;  // a power of two above 2 x MaxUnits
    static std::size_t Hash(int i) {
        std::uint64_t h = 1469598103934665603ULL;
        for (char ch : UnitName[i].view()) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
        const double r = RollAngle[i] == 0.0 ? 0.0 : RollAngle[i];  // +0 and -0 are one roll
        std::uint64_t bits;
        std::memcpy(&bits, &r, sizeof bits);
        return static_cast<std::size_t>((h ^ bits) * 0x9e3779b97f4a7c15ULL >> 20);
    }
    std::array<int, Size> slots_{};
    std::array<std::size_t, Size> takenSlots_;  // each slot is taken once between clearings
    int taken_ = 0;
};

// Calls f(table) for every table whose equal entries at two positions make their units' matrices equal: every
// table of the unit's definition (the slices of one magnet are alike whichever slice of it they are), the path of
// the reference orbit through it, and the energy at its entrance. Units that share a name but not their data (an
// off-axis rebuild keeps the names) are built each on its own.
template <class F>
void ForEachDefinitionTable(F&& f) {
    f(KinEnergy);
    f(Momentum);
    f(MomentumOffset);
    ForEachRowTable(RowRole::UnitData, [&f](auto& t) {
        if (static_cast<const void*>(&t) != static_cast<const void*>(&SliceOfPrevious)) f(t);
    });
    f(AxisOffset);
    f(AxisSlope);
    f(AxisCross);
    f(AxisCrossSlope);
    f(AxisRoll);
    f(AxisMagnet);
    f(AxisFaces);
    f(AxisMomentum);
    f(AxisRowAngles);
    f(AxisRowFaces);
    f(AxisRowLength);
    f(AxisRowNormalised);
}

// Whether the entries of table t at positions e and i are equal (both members of a pair table), read from the
// slots directly: the positions are those of the lattice, inside every table's range.
template <class TableT>
bool EqualAt(const TableT& t, int e, int i) {
    constexpr long width = IsPairTable<TableT> ? 2 : 1;
    const auto* a = t.begin() + (width * e - (width - 1) - TableT::low);
    const auto* b = t.begin() + (width * i - (width - 1) - TableT::low);
    for (long k = 0; k < width; ++k)
        if (!(a[k] == b[k])) return false;
    return true;
}

// Whether position i holds the same unit as position e, so that e's matrix is i's.
bool SameUnit(int e, int i) {
    bool same = true;
    ForEachDefinitionTable([&](const auto& t) { same = same && EqualAt(t, e, i); });
    return same;
}

// The positions of a pass whose matrix may be the earlier one of their series, each with that earlier position;
// the check runs table by table over all of them, so that each table is read in one sweep.
class ReuseCandidates {
public:
    void Clear() { count_ = 0; }
    void Add(int i, int first) {
        pos_[count_] = i;
        first_[count_] = first;
        ++count_;
    }
    // Keeps the candidates whose definition equals that of their earlier position, and marks them in `reuse`.
    template <class Marks>
    void KeepSameUnits(Marks& reuse) {
        ForEachDefinitionTable([&](const auto& t) {
            // The series index found each earlier position by the candidate's name and roll.
            if (static_cast<const void*>(&t) == &UnitName || static_cast<const void*>(&t) == &RollAngle) return;
            // The candidates before the first that differs stay where they are; those behind it move up.
            int kept = 0;
            while (kept < count_ && EqualAt(t, first_[kept], pos_[kept])) ++kept;
            for (int c = kept + 1; c < count_; ++c)
                if (EqualAt(t, first_[c], pos_[c])) {
                    pos_[kept] = pos_[c];
                    first_[kept] = first_[c];
                    ++kept;
                }
            count_ = kept;
        });
        for (int c = 0; c < count_; ++c) reuse[static_cast<std::size_t>(pos_[c])] = first_[c];
    }

private:
    int count_ = 0;
    std::array<int, MaxUnits + 1> pos_, first_;
};

}  // namespace

void ApplyQuadKicks(int i) {
    const double kx = KickMemory[2 * i - 1], kz = KickMemory[2 * i];
    for (int r = 1; r <= 6; ++r) {
        if (kx != 0.0) RTable(r, 1)[i] += kx * RTable(r, 2)[i];
        if (kz != 0.0) RTable(r, 3)[i] += kz * RTable(r, 4)[i];
    }
}

void ApplyExitQuadKicks() {
    const int n = UnitCount;
    if (n < 1) return;
    const double kx = KickMemory[2 * n + 1], kz = KickMemory[2 * n + 2];
    // The kick follows the unit: x' += kx x and z' += kz z act on the rows of the unit's matrix.
    for (int c = 1; c <= 6; ++c) {
        if (kx != 0.0) RTable(2, c)[n] += kx * RTable(1, c)[n];
        if (kz != 0.0) RTable(4, c)[n] += kz * RTable(3, c)[n];
    }
}

void ApplyAllQuadKicks() {
    for (int i = 1; i <= UnitCount; ++i) ApplyQuadKicks(i);
    ApplyExitQuadKicks();
}

bool ReuseEarlierMatrix(int i) {
    if (UnitName[i] == BlankName) return false;
    for (int e = 1; e < i; ++e) {
        if (UnitName[e] == UnitName[i] && RollAngle[e] == RollAngle[i]) {
            if (!SameUnit(e, i) || !SlicesShare(DispatchOf(UnitType[i].view()).builder, e, i)) return false;
            CopyElemMatrix(e, i);
            return true;
        }
    }
    return false;
}

void RotationPlaneMatrix(int i) {
    TMatrix6 M;
    RotationMatrix6(M, RollAngle[i]);
    StoreElemMatrix(M, i);
}

void ElemMatrices(bool withKicks) {
    SpChKx = 0.0;
    SpChKz = 0.0;
    const double AoverM = MassNumber / RestMass;
    const int N = UnitCount;
    const bool constantEnergy = !OffAxisOrbitOn && !DistortedOrbitOn && KinEnergy[1] == KinEnergy[N + 1];

    // Every named position is recorded in the index in position order, as the scan of ReuseEarlierMatrix sees
    // them; a position whose builder may reuse becomes a candidate with the first position of its series.
    struct Pass {
        SeriesIndex index;
        ReuseCandidates candidates;
        std::array<Builder, MaxUnits + 1> builder;
        std::array<int, MaxUnits + 1> reuse;  // the position whose matrix is copied, 0 to build
    };
    static Pass* pass = new Pass;  // kept for the run: no allocation per pass
    pass->index.Clear();
    pass->candidates.Clear();
    for (int i = 1; i <= N; ++i) {
        const Dispatch d = DispatchOf(UnitType[i].view());
        pass->builder[static_cast<std::size_t>(i)] = d.builder;
        pass->reuse[static_cast<std::size_t>(i)] = 0;
        const bool named = !(UnitName[i] == BlankName) && RollAngle[i] == RollAngle[i];  // a NaN roll never matches
        const int first = named ? pass->index.FirstOrRecord(i) : 0;
        const bool tryReuse = d.reuse == Reuse::Always || (d.reuse == Reuse::ConstantEnergy && constantEnergy);
        if (tryReuse && first != 0 && SlicesShare(d.builder, first, i)) pass->candidates.Add(i, first);
    }
    pass->candidates.KeepSameUnits(pass->reuse);
    // The first position of a series is never a candidate, so it is built before the positions that copy it;
    // a multi-slice builder advances i over its slices.
    for (int i = 1; i <= N; ++i) {
        const int from = pass->reuse[static_cast<std::size_t>(i)];
        if (from != 0) CopyElemMatrix(from, i);
        else Build(pass->builder[static_cast<std::size_t>(i)], i, AoverM);
    }

    if (withKicks && KickMemoryHolds(TKickKind::Quad)) ApplyAllQuadKicks();

    if (N < 1) return;
    StoreLatticeProducts(N);
}

void ElemMatrix(int i, bool withKicks) {
    SpChKx = 0.0;
    SpChKz = 0.0;
    const double AoverM = MassNumber / RestMass;
    int pos = i;
    Build(DispatchOf(UnitType[i].view()).builder, pos, AoverM);
    if (!withKicks || !KickMemoryHolds(TKickKind::Quad)) return;
    ApplyQuadKicks(i);
    if (i == UnitCount) ApplyExitQuadKicks();
}

}  // namespace latticor
