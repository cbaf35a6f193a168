// Subdivision of units.
#include "core/Subdivision.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/Reset.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

constexpr int LatticeBackupFile = 101;
constexpr int WholeRowKind = 100;
constexpr int MaxSlices = MaxUnits;  // more can never fit

// Whether the kind of unit i is one that subdivision cuts.
bool KindCut(int i) {
    const std::string_view t = UnitType[i].view();
    static constexpr std::string_view never[] = {"RFCAV", "RFQC1", "RFQC2", "RFQC3", "RFQC4", "RFQC5", "RFQC6",
                                                 "RFQC7", "RFQC8", "SCATR", "MATRX", "EDEFL", "MHELB", "MHELQ",
                                                 "DWIGG"};
    for (auto k : never)
        if (t == k) return false;
    return true;
}

// A magnet that the reference orbit of a rebuilt lattice crosses off its axis holds that path as one curve over
// its whole length (core/OrbitAxis.h), which slices could not share: it is not cut.
bool Eligible(int i) { return UnitLength[i] != 0.0 && !CarriesAxisPath(i) && KindCut(i); }

// The fewest slices s >= 1 with length / s <= maxLength.
int SlicesFor(double length, double maxLength) {
    if (length <= maxLength) return 1;
    const double q = length / maxLength;
    if (!(q < MaxSlices)) return MaxSlices;
    int s = static_cast<int>(std::ceil(q));
    while (s > 1 && length / (s - 1) <= maxLength) --s;
    while (length / s > maxLength) ++s;
    return s;
}

// Restores the lattice saved at the start of the call, and the kicks and misalignments kept beside it.
void Abandon(int n0, int& status, const TStateBackup& inputs) {
    ResetLatticeData(1, false);
    int count = n0;
    int loadStatus = 1;
    LoadTempTables(loadStatus, WholeRowKind, LatticeBackupFile, count, -1);
    inputs.Restore();
    UnitCount = count;
    LatticeChecked = false;
    LatticeCompressed = false;
    status = 3;
}

// Whether a per-position table holds numbers: every kick and misalignment table does.
template <class T>
constexpr bool HoldsNumbers = std::is_same_v<std::remove_cvref_t<decltype(std::declval<T&>()[1])>, double>;

// Slot m (0, or 1 for the second member of a pair) of row i of a table of numbers.
template <class T>
double& RowSlot(T& t, int i, int m) {
    if constexpr (IsPairTable<T>) return t[2 * i - 1 + m];
    else return t[i];
}

// Calls f(table) for every kick and misalignment table.
template <class F>
void ForEachInputTable(F&& f) {
    ForEachRowTable(RowRole::UnitInput, [&](auto& t) {
        if constexpr (HoldsNumbers<std::remove_reference_t<decltype(t)>>) f(t);
        else throw std::logic_error("a kick or misalignment table that holds no numbers");
    });
}

template <class T>
constexpr int SlotsOf() {
    return IsPairTable<T> ? 2 : 1;
}

// The tables of the kicks, which add up where they meet; every other input table holds a state of the unit.
bool HoldsKicks(const void* t) { return t == &KickMemory || t == &MomentumKickMemory; }

}  // namespace

void TSliceOrigins::Start(int units) {
    origin_.resize(static_cast<std::size_t>(units) + 2);
    for (int j = 0; j <= units + 1; ++j) origin_[static_cast<std::size_t>(j)] = j;
}

void TSliceOrigins::Cut(int p, int s) {
    if (origin_.empty() || s <= 1) return;
    // A row beyond the record's lattice: the record is not of this lattice and is dropped.
    if (p < 1 || p > Rows()) return Clear();
    origin_.insert(origin_.begin() + p, static_cast<std::size_t>(s - 1), Of(p));
}

TUncutInputs::TUncutInputs(const TSliceOrigins& origins) : units_(origins.Units()), rows_(origins.Rows()) {
    ForEachInputTable([&](auto& t) {
        using T = std::remove_reference_t<decltype(t)>;
        constexpr int per = SlotsOf<T>();
        std::vector<double> v(static_cast<std::size_t>(per * (units_ + 1)), 0.0);
        for (int j = 1; j <= rows_ + 1; ++j) {
            const int i = origins.Of(j);
            const bool first = j == 1 || origins.Of(j - 1) != i;
            for (int m = 0; m < per; ++m) {
                double& u = v[static_cast<std::size_t>(per * (i - 1) + m)];
                if (HoldsKicks(&t)) u += RowSlot(t, j, m);
                else if (first) u = RowSlot(t, j, m);
            }
        }
        tables_.push_back(std::move(v));
    });
}

void TUncutInputs::Put() const {
    std::size_t k = 0;
    ForEachInputTable([&](auto& t) {
        using T = std::remove_reference_t<decltype(t)>;
        constexpr int per = SlotsOf<T>();
        const std::vector<double>& v = tables_[k++];
        for (int i = 1; i <= units_ + 1; ++i)
            for (int m = 0; m < per; ++m) RowSlot(t, i, m) = v[static_cast<std::size_t>(per * (i - 1) + m)];
        for (int i = units_ + 2; i <= rows_ + 1; ++i)
            for (int m = 0; m < per; ++m) RowSlot(t, i, m) = 0.0;
    });
}

void SubdivideUnits(int& status, int unitIndex, bool allUnits, double maxSliceLength, int sliceCount,
                    TSliceOrigins* origins) {
    if (allUnits && !(maxSliceLength > 0.0)) {
        status = 3;
        return;
    }
    const TSliceOrigins originsAtCall = origins ? *origins : TSliceOrigins();
    const int n0 = UnitCount;
    SaveTempTables(status, WholeRowKind, LatticeBackupFile, n0);
    if (status == 3) return;
    const TUnitName chosen = allUnits ? TUnitName() : UnitName[unitIndex];
    // The store holds the unit data only; the kicks and misalignments, which move with their units, are kept
    // here.
    TStateBackup inputs;
    ForEachRowTable(RowRole::UnitInput, [&](auto& t) { inputs.Keep(t); });

    int p = 0;
    while (p < UnitCount) {
        ++p;
        if (!Eligible(p) || (!allUnits && !(UnitName[p] == chosen))) continue;
        const int s = allUnits ? SlicesFor(UnitLength[p], maxSliceLength) : std::min(sliceCount, MaxSlices);
        if (s <= 1) continue;

        // Room: the rows from p on move down s - 1 places, the unit itself to q; new rows before it are cleared.
        if (UnitCount + s - 1 >= MaxUnits) {
            MessageBox("There are too many slices for the memory.", "ORIGINAL VALUES WILL BE RESET",
                       MB_OK | MB_ICONINFORMATION);
            if (origins) *origins = originsAtCall;
            return Abandon(n0, status, inputs);
        }
        const int q = p + s - 1;
        // Every slice is misaligned as the unit was. The unit's kicks act at its entrance, so they go to the first
        // slice and the others have none; the kicks of its exit are those of the next row, which moves with it.
        MoveRowBlock(p, MaxPositions - s + 1, s - 1, true);
        for (int j = p; j < q; ++j) {
            CopyUnitRow(j, 0);
            CopyRowPart(j, q, RowRole::UnitInput);
        }
        for (int j = p + 1; j <= q; ++j) {
            KickMemory[2 * j - 1] = KickMemory[2 * j] = 0.0;
            MomentumKickMemory[j] = 0.0;
        }

        const double l = UnitLength[q] / s;
        double bx = BendAngleX[q], bz = BendAngleZ[q], ebx = EBendAngleX[q], ebz = EBendAngleZ[q];
        if (NormalisedDef[q]) {
            bx /= s;
            bz /= s;
            ebx /= s;
            ebz /= s;
        }
        const double edge1 = EdgeAngle1[q], edge2 = EdgeAngle2[q];
        const double fringe1 = FringeInt[q], fringe2 = ExitFringeInt(q);
        const int end1 = SolenoidEnd1[q], end2 = SolenoidEnd2[q];
        if (UnitType[q] == "RBEND") UnitType[q] = "SBEND";
        const bool helix = UnitType[q] == "EHELQ";
        double period = 1.0;
        int sense = 1;
        if (helix) {
            const int k = HelQuadSetOfUnit(q);
            if (k > 0) {
                period = AuxHelQuadSets[k].Value;
                sense = AuxHelQuadSets[k].Sense;
            }
        }
        const double roll0 = RollAngle[q];
        for (int j = p; j < q; ++j) {
            UnitName[j] = UnitName[q];
            UnitAlias[j] = UnitAlias[q];
            UnitType[j] = UnitType[q];
            NormalisedDef[j] = NormalisedDef[q];
            QuadK[j] = QuadK[q];
            SextK[j] = SextK[q];
            SkewQuadK[j] = SkewQuadK[q];
            EQuadK[j] = EQuadK[q];
            SolenoidK[j] = SolenoidK[q];
            HalfGap[j] = HalfGap[q];
            WallsX[2 * j - 1] = WallsX[2 * q - 1];
            WallsX[2 * j] = WallsX[2 * q];
            WallsZ[2 * j - 1] = WallsZ[2 * q - 1];
            WallsZ[2 * j] = WallsZ[2 * q];
            RollAngle[j] = roll0;
            ChamberShape1[j] = ChamberShape1[q];
            ChamberShape2[j] = ChamberShape2[q];
            ChamberShape3[j] = ChamberShape3[q];
            ChamberShape4[j] = ChamberShape4[q];
        }
        // The slices are one magnet, which continues what the unit continued.
        SliceOfPrevious[p] = SliceOfPrevious[q];
        for (int j = p + 1; j <= q; ++j) SliceOfPrevious[j] = true;
        const bool solenoid = UnitType[q] == "SOLEN";
        for (int j = p; j <= q; ++j) {
            BendAngleX[j] = bx;
            BendAngleZ[j] = bz;
            EBendAngleX[j] = ebx;
            EBendAngleZ[j] = ebz;
            UnitLength[j] = l;
            EdgeAngle1[j] = 0.0;
            EdgeAngle2[j] = 0.0;
            // The faces' fringe fields stand at the unit's two ends only: the first slice's entry and the last
            // slice's exit.
            SetFaceFringeInts(j, j == p ? fringe1 : 0.0, j == q ? fringe2 : 0.0);
            if (solenoid) {
                SolenoidEnd1[j] = -999;
                SolenoidEnd2[j] = -999;
            }
            // The helix has turned by 2 pi sense (j - p) l / period at the entrance of slice j.
            if (helix) RollAngle[j] = roll0 + 2.0 * std::numbers::pi * sense * (j - p) * l / period;
        }

        const bool bendWithFaces =
            UnitType[q] == "SBEND" && (edge1 != 0.0 || edge2 != 0.0 || fringe1 != 0.0 || fringe2 != 0.0);
        if (bendWithFaces || solenoid) {
            EdgeAngle1[p] = edge1;
            EdgeAngle2[q] = edge2;
            if (solenoid) {
                SolenoidEnd1[p] = end1;
                SolenoidEnd2[q] = end2;
            }
            std::string name = UnitName[q].str();
            const std::size_t last = name.find_last_not_of("<>!");
            if (last == std::string::npos) {
                MessageBox("Problem: A unique name cannot be created.  An SBEND has probably been repeatedly "
                           "subdivided.",
                           "ORIGINAL VALUES WILL BE RESET", MB_OK | MB_ICONERROR);
                if (origins) *origins = originsAtCall;
                return Abandon(n0, status, inputs);
            }
            if (name.size() == TUnitName::capacity) name.erase(last, 1);
            UnitName[p] = name + "<";
            UnitName[q] = name + ">";
        }
        if (origins) origins->Cut(p, s);
        p = q;
        UnitCount += s - 1;
    }

    StatusFlags[CondensedMatricesValid] = false;
    StatusFlags[CondensedTwissValid] = false;
    int count = n0;
    LoadTempTables(status, WholeRowKind, LatticeBackupFile, count, 0);
    status = 1;
}

std::vector<int> PathMagnetsLeftWhole(bool allUnits, std::string_view name, double maxSliceLength) {
    std::vector<int> whole;
    for (int i = 1; i <= UnitCount; ++i) {
        if (!CarriesAxisPath(i) || UnitLength[i] == 0.0 || !KindCut(i)) continue;
        if (allUnits ? UnitLength[i] > maxSliceLength : UnitName[i].view() == name) whole.push_back(i);
    }
    return whole;
}

std::string PathMagnetsLeftWholeText(const std::vector<int>& positions, bool combining) {
    if (positions.empty()) return {};
    constexpr std::size_t Named = 12;
    std::string list;
    for (std::size_t k = 0; k < positions.size() && k < Named; ++k) {
        const int i = positions[k];
        list += (k ? ", " : "") + Trim(UnitName[i].view()) + " at " + std::to_string(i);
    }
    if (positions.size() > Named) list += " and " + std::to_string(positions.size() - Named) + " more";
    const std::string what = combining ? (positions.size() == 1 ? "This run of slices was not combined: "
                                                                 : "These runs of slices were not combined: ")
                                       : (positions.size() == 1 ? "This magnet was not subdivided: "
                                                                : "These magnets were not subdivided: ");
    return what + list + ".\r\n" +
           (combining ? "The lattice was rebuilt about an off-axis or distorted orbit that crosses these slices off "
                        "their axes, and each slice keeps the orbit's path through it."
                      : "The lattice was rebuilt about an off-axis or distorted orbit that crosses them off their "
                        "axes, and each keeps the orbit's path through it whole.");
}

}  // namespace latticor
