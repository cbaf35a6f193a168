// Series propagation of unit parameters and matching marks.
#include "core/SeriesPropagation.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <type_traits>
#include <utility>

#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/MagnetSlices.h"
#include "core/UnitRow.h"

namespace latticor {

namespace {

PosTable* const StrengthFields[] = {&BendAngleX, &BendAngleZ, &QuadK,      &SextK,       &ThinQuadKL,
                                    &MultipoleKnL, &SkewQuadK, &SolenoidK, &EBendAngleX, &EBendAngleZ,
                                    &EQuadK,     &EMultipoleKnL, &RFFrequency};

bool IsType(int i, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (UnitType[i] == k) return true;
    return false;
}

// Before unit i changes type to that of unit pos: the auxiliary set of i's old kind is deleted when pos is
// not of that kind.
void DropAuxSetsOnTypeChange(int i, int pos) {
    const auto name = UnitName[i].view();
    const auto changes = [&](std::initializer_list<const char*> keys) { return IsType(i, keys) && !IsType(pos, keys); };
    if (changes({"SCATR"})) DeleteScatterSet(0, name);
    if (changes({"MATRX"})) DeleteMatrixSet(0, name);
    if (changes({"RFCAV"})) DeleteCavitySet(0, name);
    if (changes({"MHELB"})) DeleteHelDipoleSet(0, name);
    if (changes({"EBEND"})) DeleteEBendSet(0, name);
    if (changes({"MHELQ"})) DeleteHelQuadSet(0, name);
    if (changes({"EHELQ"})) DeleteHelQuadSet(0, name);
    if (changes({"DWIGG"})) DeleteWigglerSet(0, name);
}

// Copies logical column j of unit pos to unit i.
void CopyColumn(int j, int i, int pos, bool copyPerUnit) {
    if (PosTable* f = StrengthField(j)) {
        if (NormalisedDef[i] != NormalisedDef[pos]) {
            // A series holds equal values: the member takes the edited unit's definition and all its strengths,
            // since its own strengths mean something else in the other definition.
            NormalisedDef[i] = NormalisedDef[pos];
            for (PosTable* s : StrengthFields) (*s)[i] = (*s)[pos];
        }
        (*f)[i] = (*f)[pos];
        return;
    }
    switch (j) {
        case 3:
            DropAuxSetsOnTypeChange(i, pos);
            UnitType[i] = UnitType[pos];
            return;
        case 4: UnitLength[i] = UnitLength[pos]; return;
        case 7: EdgeAngle1[i] = EdgeAngle1[pos]; return;
        case 8: EdgeAngle2[i] = EdgeAngle2[pos]; return;
        case 13: MultipoleOrder[i] = MultipoleOrder[pos]; return;
        case 16: SolenoidEnd1[i] = SolenoidEnd1[pos]; return;
        case 17: SolenoidEnd2[i] = SolenoidEnd2[pos]; return;
        case 23: RFVoltage[i] = RFVoltage[pos]; return;
        case 28: VaneModulation[i] = VaneModulation[pos]; return;
        case 30: HalfGap[i] = HalfGap[pos]; return;
        case 29:
        case 31: CopyFaceFringeInts(i, pos); return;  // the fringe integrals of both faces
        default: break;
    }
    if (!copyPerUnit) return;
    switch (j) {
        case 25: SyncPhase[i] = SyncPhase[pos]; return;
        case 26: CavityMode[i] = CavityMode[pos]; return;
        case 27: UnitGroupCode[i] = UnitGroupCode[pos]; return;
        case 32: RollAngle[i] = RollAngle[pos]; return;
        case 33:
            ChamberShape1[i] = ChamberShape1[pos];
            ChamberShape2[i] = ChamberShape2[pos];
            ChamberShape3[i] = ChamberShape3[pos];
            ChamberShape4[i] = ChamberShape4[pos];
            return;
        case 34: WallsX[2 * i - 1] = WallsX[2 * pos - 1]; return;
        case 35: WallsX[2 * i] = WallsX[2 * pos]; return;
        case 36: WallsZ[2 * i - 1] = WallsZ[2 * pos - 1]; return;
        case 37: WallsZ[2 * i] = WallsZ[2 * pos]; return;
        default: return;
    }
}

// One value of a row in a series key: a real as its bits, with -0 as 0; a text as its characters.
template <class V>
void AppendValue(std::string& key, const V& v) {
    if constexpr (std::is_floating_point_v<V>) {
        const double d = v + 0.0;
        key.append(reinterpret_cast<const char*>(&d), sizeof d);
    } else if constexpr (std::is_arithmetic_v<V>) {
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else {
        key += v.view();
        key += '\0';
    }
}

// The kind and data that a series shares, of unit i, as a text that is equal for two units exactly when a series
// edit from one of them would change nothing in the other: the columns a series edit carries written into a
// cleared row (the spare last position, which the caller keeps and puts back: a TSpareRow), that row's unit data
// then read.
constexpr int KeyRow = MaxPositions;
std::string SeriesKey(int i) {
    constexpr int scratch = KeyRow;
    CopyUnitRow(scratch, 0);
    for (int j = 3; j <= ColumnCount; ++j) CopyColumn(j, scratch, i, false);
    std::string key;
    ForEachRowTable(RowRole::UnitData, [&key](auto& t) {
        if constexpr (IsPairTable<std::remove_reference_t<decltype(t)>>) {
            AppendValue(key, t[2 * scratch - 1]);
            AppendValue(key, t[2 * scratch]);
        } else {
            AppendValue(key, t[scratch]);
        }
    });
    return key;
}

// The row the keys are made in, kept while they are made (once for all of them: a row's copy walks every table)
// and put back however the making ends.
class TSpareRow {
public:
    TSpareRow() : kept_(KeyRow) {}
    ~TSpareRow() { kept_.Put(KeyRow); }
    TSpareRow(const TSpareRow&) = delete;
    TSpareRow& operator=(const TSpareRow&) = delete;

private:
    TSavedRow kept_;
};

bool BlankUnitName(int i) { return Trim(UnitName[i].view()).empty(); }

// A name of up to 12 characters made from base, not among used: base cut to leave room for "." and the first
// number from 2 on that gives one; it is added to used.
std::string UniqueName(const std::string& base, std::set<std::string>& used) {
    const std::string stem = Trim(base);
    for (int k = 2;; ++k) {
        const std::string tail = "." + std::to_string(k);
        const std::string name = stem.substr(0, TUnitName::capacity - tail.size()) + tail;
        if (used.insert(name).second) return name;
    }
}

// Gives the units named to a copy of every auxiliary set named from, where a table has room; false when one had
// none.
template <class S>
bool CopyAuxSet(Table<S, 1, AuxSetCount>& table, std::string_view from, std::string_view to) {
    int set = 0, free = 0;
    for (int k = AuxSetCount; k >= 1; --k) {
        if (table[k].Name == from) set = k;
        if (table[k].Name == BlankName) free = k;
        if (table[k].Name == to) return true;
    }
    if (set == 0) return true;
    if (free == 0) return false;
    table[free] = table[set];
    table[free].Name = to;
    return true;
}

bool CopyAuxSets(std::string_view from, std::string_view to) {
    bool all = CopyAuxSet(AuxEddySets, from, to);
    all = CopyAuxSet(AuxScatterSets, from, to) && all;
    all = CopyAuxSet(AuxMatrixSets, from, to) && all;
    all = CopyAuxSet(AuxCavitySets, from, to) && all;
    all = CopyAuxSet(AuxHelDipoleSets, from, to) && all;
    all = CopyAuxSet(AuxEBendSets, from, to) && all;
    all = CopyAuxSet(AuxHelQuadSets, from, to) && all;
    return CopyAuxSet(AuxWigglerSets, from, to) && all;
}

}  // namespace

PosTable* StrengthField(int column) {
    switch (column) {
        case 5: return &BendAngleX;
        case 6: return &BendAngleZ;
        case 9: return &QuadK;
        case 10: return &SextK;
        case 11: return &ThinQuadKL;
        case 12: return &MultipoleKnL;
        case 14: return &SkewQuadK;
        case 15: return &SolenoidK;
        case 18: return &EBendAngleX;
        case 19: return &EBendAngleZ;
        case 20: return &EQuadK;
        case 21: return &EMultipoleKnL;
        case 24: return &RFFrequency;
        default: return nullptr;
    }
}

void SetUnitParameter(int row, int column, int count, bool sheetRelative, bool copyPerUnit) {
    if (column == 2 && ShowAlias) return;
    int pos = row;
    int place = column;
    if (sheetRelative) {
        pos = TopRow + row - 1;
        place = column <= 3 ? column : column + FirstDataColumn - 1;
    }
    if (UnitName[pos] == BlankName) return;

    if (place == 2) {
        for (int i = 1; i <= count; ++i) {
            if (i != pos && UnitName[i] == UnitName[pos]) {
                // The unit takes the series' data, and stays where it stands among the magnets.
                const bool continues = SliceOfPrevious[pos];
                CopyUnitRow(pos, i);
                SliceOfPrevious[pos] = continues;
                return;
            }
        }
        return;
    }

    int j = ColumnCount;
    for (int c = 3; c <= ColumnCount; ++c) {
        if (ColumnOrder[c] == place) {
            j = c;
            break;
        }
    }
    for (int i = 1; i <= count; ++i) {
        if (i == pos || !(UnitName[i] == UnitName[pos])) continue;
        CopyColumn(j, i, pos, copyPerUnit);
    }
}

std::vector<TSeriesRename> SeparateUnequalSeries(int first, int last, int count, bool amongThem) {
    count = std::clamp(count, 0, MaxUnits);
    first = std::max(first, 1);
    last = std::min(last, count);
    // By name: the keys of the units there before (the name's own), then per key of a unit read the name it gets.
    struct TNameSeries {
        std::set<std::string> Before;
        std::map<std::string, std::size_t> Given;  // key -> index into renames
        int Reference = 0;                        // the first unit that holds the name read
    };
    std::map<std::string, TNameSeries> byName;
    std::set<std::string> used;
    const TSpareRow spare;
    for (int i = 1; i <= count; ++i) {
        if (BlankUnitName(i)) continue;
        used.insert(UnitName[i].str());
        if (i >= first && i <= last) continue;
        TNameSeries& n = byName[UnitName[i].str()];
        if (n.Reference == 0) n.Reference = i;
        n.Before.insert(SeriesKey(i));
    }
    std::vector<TSeriesRename> renames;
    for (int i = first; i <= last; ++i) {
        if (BlankUnitName(i)) continue;
        const std::string name = UnitName[i].str();
        const auto found = byName.find(name);
        // A name that no unit held before keeps its file's series when they are not checked among themselves.
        if (!amongThem && found == byName.end()) continue;
        TNameSeries& n = found != byName.end() ? found->second : byName[name];
        const std::string key = SeriesKey(i);
        if (n.Before.count(key)) continue;
        if (n.Reference == 0) {
            // The first unit of a name read keeps it.
            n.Reference = i;
            n.Before.insert(key);
            continue;
        }
        // Checked only against the units there before, the units read of a name keep one series of their own.
        const std::string given = amongThem ? key : std::string();
        auto g = n.Given.find(given);
        if (g == n.Given.end()) {
            TSeriesRename r;
            r.From = name;
            r.To = UniqueName(name, used);
            r.Reference = n.Reference;
            r.AuxSetsLost = !CopyAuxSets(r.From, r.To);
            renames.push_back(std::move(r));
            g = n.Given.emplace(given, renames.size() - 1).first;
        }
        TSeriesRename& r = renames[g->second];
        r.Positions.push_back(i);
        UnitName[i] = r.To;
    }
    return renames;
}

std::vector<std::string> SeriesRenameLines(const std::vector<TSeriesRename>& renames) {
    // Two short lines a rename, which a dialog's list shows whole.
    std::vector<std::string> lines;
    // A file of many names cut alike (a machine's 12-character prefixes) renames hundreds of series: the first
    // ten are named, the others counted, so that the list stays one to read.
    constexpr std::size_t shownRenames = 10;
    for (std::size_t k = 0; k < renames.size() && k < shownRenames; ++k) {
        const TSeriesRename& r = renames[k];
        const std::size_t n = r.Positions.size();
        std::string units = n == 1 ? "Unit " : "Units ";
        const std::size_t shown = std::min<std::size_t>(n, 4);
        for (std::size_t k = 0; k < shown; ++k) {
            if (k > 0) units += k + 1 == n ? " and " : ", ";
            units += std::to_string(r.Positions[k]);
        }
        if (shown < n) units += " and " + std::to_string(n - shown) + " more";
        const std::string from = Trim(r.From);
        lines.push_back(units + " named " + from + ":");
        lines.push_back("  not the kind or data of unit " + std::to_string(r.Reference) + " of that name: renamed " +
                        r.To + (n == 1 ? ", a series of its own." : ", a series of their own."));
        if (r.AuxSetsLost)
            lines.push_back("  Its auxiliary data could not be copied to " + r.To + ": the table is full.");
    }
    if (renames.size() > shownRenames) {
        std::size_t lost = 0;
        for (std::size_t k = shownRenames; k < renames.size(); ++k) lost += renames[k].AuxSetsLost ? 1 : 0;
        const std::size_t more = renames.size() - shownRenames;
        lines.push_back(std::to_string(more) + " more series of units of another kind or data " +
                        (more == 1 ? "was" : "were") + " renamed in the same way (the Edit Window shows their names)" +
                        (lost > 0 ? "; " + std::to_string(lost) + " of them without their auxiliary data, the "
                                                                   "table being full."
                                  : "."));
    }
    return lines;
}

void ShareMatchMarks(int i) {
    if (i > MatchMarkPositions || UnitName[i] == BlankName) return;  // positions above 1000 carry no marks
    const int last = std::min(UnitCount, MatchMarkPositions);
    for (int j = 1; j <= last; ++j) {
        if (j == i || !(UnitName[j] == UnitName[i])) continue;
        for (int k = 1; k <= 9; ++k) {
            MatchCellText[j][k] = MatchCellText[i][k];
            MatchCellVar[j][k] = MatchCellVar[i][k];
        }
    }
}

}  // namespace latticor
