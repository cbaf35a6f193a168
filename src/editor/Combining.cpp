// Combining divided units.
#include "editor/Combining.h"

#include <string>
#include <string_view>

#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/MagnetSlices.h"
#include "core/OrbitAxis.h"
#include "core/UnitRow.h"
#include "editor/LineMemories.h"

namespace latticor {

namespace {

bool OneOf(const TTypeKey& t, std::initializer_list<std::string_view> keys) {
    for (auto k : keys)
        if (t == k) return true;
    return false;
}

bool RFQCell(const TTypeKey& t) {
    return OneOf(t, {"RFQC1", "RFQC2", "RFQC3", "RFQC4", "RFQC5", "RFQC6", "RFQC7", "RFQC8"});
}

// The kinds sliced by their auxiliary data, and those that are never cut or merged.
bool NeverMerged(const TTypeKey& t) {
    return RFQCell(t) || OneOf(t, {"RBEND", "RFCAV", "SCATR", "MATRX", "EDEFL", "MHELB", "MHELQ", "EHELQ", "DWIGG"});
}

// The number of consecutive units from row i (at most up to row n) named as row i that are slices of the magnet
// of row i: separate magnets of one name stay apart.
int RunLength(int i, int n) {
    if (i > n) return 0;
    int j = 1;
    while (i + j <= n && UnitName[i + j] == UnitName[i] && SlicesOfOneMagnet(i + j)) ++j;
    return j;
}

// Makes row s (a copy of a slice) the merged unit of count slices; false when the type cannot be merged.
bool MakeMerged(int s, int count) {
    const TTypeKey& t = UnitType[s];
    if (OneOf(t, {"DRIFT", "QUADR", "SEXTU", "SKEWQ", "EQUAD", "HPU", "VPU", "HVPU", "HCORR", "VCORR", "HVCOR"})) {
        UnitLength[s] *= count;
        return true;
    }
    if (t == "EBEND") {
        UnitLength[s] *= count;
        if (NormalisedDef[s]) {
            EBendAngleX[s] *= count;
            EBendAngleZ[s] *= count;
        }
        return true;
    }
    if (t == "SBEND" && EdgeAngle1[s] == 0.0 && EdgeAngle2[s] == 0.0) {
        UnitLength[s] *= count;
        if (NormalisedDef[s]) {
            BendAngleX[s] *= count;
            BendAngleZ[s] *= count;
        }
        return true;
    }
    if (t == "SOLEN" && SolenoidEnd1[s] == SolenoidEnd2[s]) {
        UnitLength[s] *= count;
        return true;
    }
    return false;
}

// The set of from in one table goes to to as well: renamed when from no longer occurs in the lattice, else
// copied into the first free record (none free: the merged unit has no set). Nothing when to has a set.
template <class S>
void CarrySet(Table<S, 1, AuxSetCount>& table, const TUnitName& from, const TUnitName& to, bool fromStillUsed) {
    int k = 0;
    for (int c = 1; c <= AuxSetCount; ++c) {
        if (table[c].Name == to) return;
        if (k == 0 && table[c].Name == from) k = c;
    }
    if (k == 0) return;
    if (!fromStillUsed) {
        table[k].Name = to;
        return;
    }
    for (int c = 1; c <= AuxSetCount; ++c) {
        if (table[c].Name == BlankName) {
            table[c] = table[k];
            table[c].Name = to;
            return;
        }
    }
}

}  // namespace

void CombineRun(int a, int count) {
    int n = UnitCount;
    const TUnitName nm = UnitName[a];
    const int scratch = n + 1;
    CopyUnitRow(scratch, a);
    if (count < 2 || !MakeMerged(scratch, count)) {
        CopyUnitRow(scratch, 0);
        return;
    }
    const std::string suffix = "{" + std::to_string(count) + "}";
    std::string name = nm.str();
    if (name.size() + suffix.size() > TUnitName::capacity) name.resize(TUnitName::capacity - suffix.size());
    const TUnitName merged = name + suffix;
    UnitName[scratch] = merged;

    bool any = false;
    int i = a;
    while (i <= n) {
        if (!(UnitName[i] == nm)) {
            ++i;
            continue;
        }
        // Only whole runs count: a longer or shorter run of the same name is passed over as a whole.
        const int j = RunLength(i, n);
        // A run of magnets that a rebuilt lattice's orbit crosses off their axes holds a path for each, which
        // one unit could not hold: it stays as it is.
        bool path = false;
        for (int k = i; k < i + j; ++k) path = path || CarriesAxisPath(k);
        if (j != count || path) {
            i += j;
            continue;
        }
        double kx = 0, kz = 0, kp = 0;
        for (int k = i; k < i + count; ++k) {
            kx += KickMemory[2 * k - 1];
            kz += KickMemory[2 * k];
            kp += MomentumKickMemory[k];
        }
        // The faces of the merged unit are the run's ends: the entry of its first slice, the exit of its last.
        const double entry = FringeInt[i], exit = ExitFringeInt(i + count - 1);
        const bool continues = SliceOfPrevious[i];
        CopyUnitRow(i, n + 1);
        SetFaceFringeInts(i, entry, exit);
        SliceOfPrevious[i] = continues;
        KickMemory[2 * i - 1] = kx;
        KickMemory[2 * i] = kz;
        MomentumKickMemory[i] = kp;
        const int oldEnd = n + 1;
        MoveRowBlock(i + count, oldEnd, -(count - 1), true);
        n -= count - 1;
        for (int k = n + 2; k <= oldEnd; ++k) ClearUnitAndInput(k);
        any = true;
        ++i;
    }
    CopyUnitRow(n + 1, 0);
    UnitCount = n;
    if (!any) return;
    const bool used = UnitNameUsedElsewhere(nm.view(), 0, 0);
    CarrySet(AuxEddySets, nm, merged, used);
    CarrySet(AuxScatterSets, nm, merged, used);
    CarrySet(AuxMatrixSets, nm, merged, used);
    CarrySet(AuxCavitySets, nm, merged, used);
    CarrySet(AuxHelDipoleSets, nm, merged, used);
    CarrySet(AuxEBendSets, nm, merged, used);
    CarrySet(AuxHelQuadSets, nm, merged, used);
    CarrySet(AuxWigglerSets, nm, merged, used);
}

void CombineDividedUnits() {
    int i = 1;
    while (i < UnitCount) {
        if (UnitLength[i] == 0.0 || NeverMerged(UnitType[i])) {
            ++i;
            continue;
        }
        const int j = RunLength(i, UnitCount);
        if (j >= 2) CombineRun(i, j);
        // A merged run is one unit now; a run that could not be merged is passed over as a whole.
        i += UnitName[i] == UnitName[i + 1] ? j : 1;
    }
}

bool HoldsUncutKinds(bool withRBend) {
    for (int i = 1; i <= MaxUnits; ++i)
        if (NeverMerged(UnitType[i]) && (withRBend || !(UnitType[i] == "RBEND"))) return true;
    return false;
}

std::vector<int> PathRunsLeftWhole() {
    std::vector<int> whole;
    for (int i = 1; i < UnitCount;) {
        const int j = RunLength(i, UnitCount);
        bool path = false;
        for (int k = i; k < i + j; ++k) path = path || CarriesAxisPath(k);
        if (j >= 2 && path && UnitLength[i] != 0.0 && !NeverMerged(UnitType[i])) whole.push_back(i);
        i += j;
    }
    return whole;
}

}  // namespace latticor
