// Slice checks and purges of the auxiliary sets.
#include "editor/SliceGroups.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/MagnetSlices.h"
#include "core/SeriesPropagation.h"
#include "core/UnitRow.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Brings runs of equally named lattice rows to the slice count in the auxiliary data, and deletes
// auxiliary sets that hold only defaults. Five checks copy their table with SliceSets and pass it
// to CheckGroups; the RFQ check finds its runs by unit type and the former slice count. Both ways
// end in ResizeElements and ResizeRun, which move, copy and clear rows. The row count n travels by
// reference because a resize changes it, while UnitCount is set to the counted rows at the start
// and to MaxUnits on return. The purges share one loop and differ in their test for defaults.
const char* const RepairNote =
    "\r\nThe program has tried to correct this. Please check.\r\n[Can be caused by elements being deleted, added or "
    "a different element being pasted inside a group]";

// With the default rounding mode nearbyint takes ties to the even neighbour, so 2.5 gives 2 and
// 3.5 gives 4.
int RoundHalfEven(double x) {
    // The negated test also catches NaN, which would make the cast undefined; NaN gives
    // -1000000000, which the callers raise to 1 with std::max.
    if (!(std::fabs(x) < 1e9)) return x > 0 ? 1000000000 : -1000000000;
    return static_cast<int>(std::nearbyint(x));
}

// The length of the run of rows from i on named name, within 1..n.
int RunLength(int i, const TUnitName& name, int n) {
    // The bound is tested before the name, so no row beyond n is read. The result is 0 when row i
    // itself has another name.
    int j = 0;
    while (i + j <= n && UnitName[i + j] == name) ++j;
    return j;
}

// Resizes the run of j rows at i to t rows: surplus rows leave (the rows after move up, with their kicks and
// misalignments), missing rows are copies of row i (SyncPhase 0 unless keepPhase) misaligned as row i, without
// kicks, and slices of its element. n follows. False when the lattice has no room to grow.
bool ResizeRun(int i, int j, int t, int& n, bool keepPhase) {
    if (t < j) {
        // With j = 5 and t = 3, the rows from i + 5 on move up by 2 and overwrite the two surplus
        // rows. The last two rows of the old range are then stale duplicates and are cleared
        // before n drops by 2.
        const int d = j - t;
        MoveRowBlock(i + j, n, -d, true);
        for (int k = n - d + 1; k <= n; ++k) ClearUnitAndInput(k);
        n -= d;
    } else if (t > j) {
        const int d = t - j;
        // The room is tested before a row moves, so a refusal leaves the lattice as it was.
        if (n + d > MaxUnits) return false;
        MoveRowBlock(i + j, n, d, true);
        // With j = 2 and t = 5, the rows after the run have moved down by 3 and rows i + 2 to i +
        // 4 are free to be filled from row i.
        for (int k = i + j; k < i + t; ++k) {
            ClearUnitAndInput(k);
            CopyUnitRow(k, i);
            CopyRowPart(k, i, RowRole::UnitInput);
            // A row k owns two entries of KickMemory, 2k - 1 and 2k. New slices start at zero so
            // that a kick is not applied again in the copies.
            KickMemory[2 * k - 1] = KickMemory[2 * k] = 0;
            MomentumKickMemory[k] = 0;
            if (!keepPhase) SyncPhase[k] = 0;
            SliceOfPrevious[k] = true;
        }
        n += d;
    }
    return true;
}

// The kicks of the slices a + 1 .. a + o - 1 of an element added to those of its first slice a, where the
// element's kicks act.
void GatherKicks(int a, int o) {
    // Summing into slice a keeps the total kick of the element when its later slices are dropped;
    // they are zeroed so that surviving ones do not count it twice.
    for (int k = a + 1; k < a + o; ++k) {
        KickMemory[2 * a - 1] += KickMemory[2 * k - 1];
        KickMemory[2 * a] += KickMemory[2 * k];
        MomentumKickMemory[a] += MomentumKickMemory[k];
        KickMemory[2 * k - 1] = KickMemory[2 * k] = 0;
        MomentumKickMemory[k] = 0;
    }
}

// Resizes the run of j rows at i to t rows. A run of whole elements of o slices is resized element by element,
// from the last, to elements of m slices, so that each keeps its kicks at its own entrance; another run is resized
// as a whole. False, nothing changed, when the lattice has no room to grow.
bool ResizeElements(int i, int j, int o, int m, int t, int& n, bool keepPhase) {
    // The whole growth t - j is tested here, once. Resizing by elements adds the same total in
    // steps of m - o, so the ResizeRun calls below cannot run out of room halfway and their
    // results need no test.
    if (t > j && n + (t - j) > MaxUnits) return false;
    if (j % o == 0 && m != o) {
        // Working from the last element keeps the start rows of the earlier ones valid. For j = 6,
        // o = 3, m = 2, the element at i + 3 shrinks first, then the one at i, leaving 4 rows.
        for (int e = j / o - 1; e >= 0; --e) {
            GatherKicks(i + e * o, o);
            ResizeRun(i + e * o, o, m, n, keepPhase);
        }
    } else {
        ResizeRun(i, j, t, n, keepPhase);
    }
    return true;
}

// One auxiliary set reduced to what the shared check needs: the row name, the length of the whole
// element and the wanted number of slices.
struct TSliceSet {
    TUnitName Name;
    double ElementLength = 0;
    int Slices = 1;
};

// Helix makes the check rewrite the roll angles of a resized run; Keep leaves them alone.
enum class Roll { Keep, Helix };

// The shared slice check over the sets of one kind.
void CheckGroups(int& status, const std::vector<TSliceSet>& sets, bool keepPhase, Roll roll, const char* message) {
    // The rows are counted afresh, and n is then kept up to date by the resizing helpers.
    int n = CountUnits();
    UnitCount = n;
    bool repaired = false;
    for (const TSliceSet& set : sets) {
        const int slices = std::max(set.Slices, 1);
        int i = 1;
        while (i <= n && !(UnitName[i] == set.Name)) ++i;
        if (i > n) continue;
        const double len = UnitLength[i];
        // The present slices per element follow from the length of the first row found, so it must
        // be read before that length is changed. An element of 1.2 m with rows of 0.4 m has o = 3;
        // with 4 slices wanted, s becomes 0.3 m. A length of zero counts as one slice and avoids
        // the division.
        const int o = len > 0 ? std::max(RoundHalfEven(set.ElementLength / len), 1) : 1;
        const double s = set.ElementLength / slices;
        if (UnitLength[i] != s) {
            UnitLength[i] = s;
            SetUnitParameter(i, ColumnOrder[4], n, false, false);
        }
        while (i <= n) {
            const int j = RunLength(i, set.Name, n);
            // A run may hold several elements side by side: 6 rows at o = 3 are g = 2 elements.
            int g = j / o;
            if (j % o != 0) {
                repaired = true;
                // A broken run is taken as the nearest whole number of elements, but at least one.
                // With o = 3, 5 rows count as 2 elements and a single row as 1.
                g = std::max(RoundHalfEven(static_cast<double>(j) / o), 1);
            }
            const int t = g * slices;
            // A lack of room ends the work on this set only; the sets after it are still checked,
            // and status becomes 2.
            if (!ResizeElements(i, j, o, slices, t, n, keepPhase)) {
                repaired = true;
                break;
            }
            // The roll advances by a full turn over one element, starting from the angle of the
            // first row. With 4 slices the step is a quarter turn, and it keeps adding up across
            // neighbouring elements of the run.
            if (roll == Roll::Helix && t != j)
                for (int q = 2; q <= t; ++q)
                    RollAngle[i + q - 1] = RollAngle[i] + (q - 1) * 2 * std::numbers::pi / slices;
            i += t;
            while (i <= n && !(UnitName[i] == set.Name)) ++i;
        }
    }
    status = 1;
    if (repaired) {
        status = 2;
        MessageBox(std::string(message) + RepairNote, "STOP", MB_OK | MB_ICONERROR);
    }
    UnitCount = MaxUnits;
}

// Relies on the used sets lying without gaps from 1. A first free set of 4 means 3 are in use, and
// -1 means that the table is full.
int UsedSets(int firstFree) { return firstFree == -1 ? AuxSetCount : firstFree - 1; }

// The sets are copied by value, with length picking the element length out of the particular set
// type.
template <class S, class F>
std::vector<TSliceSet> SliceSets(const Table<S, 1, AuxSetCount>& table, int firstFree, F length) {
    std::vector<TSliceSet> v;
    for (int k = 1; k <= UsedSets(firstFree); ++k) v.push_back({table[k].Name, length(table[k]), table[k].Slices});
    return v;
}

// Deletes the sets 1..m of a table that hold only default data.
template <class S, class IsDefault, class Delete>
void Purge(Table<S, 1, AuxSetCount>& table, int firstFree, IsDefault isDefault, Delete del) {
    int m = UsedSets(firstFree);
    int c = 1;
    while (c <= m) {
        if (isDefault(table[c])) {
            // The loop counts on del closing the gap, so c stays and m drops. If set 2 of 3 is
            // deleted, the former set 3 is tested next as set 2.
            del(c);
            --m;
        } else {
            ++c;
        }
    }
}

}  // namespace

void CheckScatterGroups(int& status) {
    CheckGroups(status, SliceSets(AuxScatterSets, FreeScatterSet(), [](const TScatterSet& s) { return s.TotalLength; }),
                false, Roll::Keep, "Scatterer elements in at least one group had an incorrect number of slices.");
}

void CheckCavityGroups(int& status) {
    CheckGroups(status, SliceSets(AuxCavitySets, FreeCavitySet(), [](const TCavitySet& s) { return s.TotalLength; }),
                false, Roll::Keep, "Cavity elements in at least one group had an incorrect number of slices.");
}

void CheckHelDipoleGroups(int& status) {
    CheckGroups(status,
                SliceSets(AuxHelDipoleSets, FreeHelDipoleSet(), [](const THelixSet& s) { return s.TotalLength; }),
                true, Roll::Helix, "Helical dipole elements in at least one group had an incorrect number of slices.");
}

void CheckHelQuadGroups(int& status) {
    CheckGroups(status, SliceSets(AuxHelQuadSets, FreeHelQuadSet(), [](const THelixSet& s) { return s.TotalLength; }),
                false, Roll::Helix,
                "Helical quadrupole elements in at least one group had an incorrect number of slices.");
}

void CheckWigglerGroups(int& status) {
    CheckGroups(status,
                SliceSets(AuxWigglerSets, FreeWigglerSet(), [](const TWigglerSet& s) { return s.TotalLength; }),
                false, Roll::Keep, "Wiggler elements in at least one period had an incorrect number of slices.");
}

// The row length cannot tell the former division here, so the caller must pass the slice count
// that the rows were built with; values below 1 are taken as 1.
void CheckRFQGroups(int& status, int oldSlices) {
    int n = CountUnits();
    UnitCount = n;
    bool any = false, rfqText = false;
    for (int i = 1; i <= n; ++i) {
        std::string t = UnitType[i].str();
        for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The upper-case type is written back to the lattice, also for rows that are not RFQ
        // cells, before the key test reads it.
        UnitType[i] = t;
        if (IsRfqCellKey(t)) any = true;
        if (t.find("RFQ") != std::string::npos) rfqText = true;
    }
    if (!any) {
        MessageBox(rfqText ? "There is an \"RFQ\" type, but it is not one of the standard forms \"RFQC1, "
                             "RFQC2...RFQC8\"."
                           : "No RFQs were found in this lattice, but the RFQ data has been recorded.",
                   "INFORMATION", MB_OK | MB_ICONINFORMATION);
        status = 3;
        // This early return has to restore UnitCount itself, like the normal end.
        UnitCount = MaxUnits;
        return;
    }
    const int old = std::max(oldSlices, 1);
    const int slices = std::max(AuxRFQData.Slices, 1);
    bool repaired = false;
    int i = 1;
    while (i <= n) {
        if (!IsRfqCellKey(UnitType[i].view())) {
            ++i;
            continue;
        }
        const TUnitName name = UnitName[i];
        const int j = RunLength(i, name, n);
        int g = j / old;
        if (j % old != 0) {
            repaired = true;
            g = std::max(RoundHalfEven(static_cast<double>(j) / old), 1);
        }
        const int t = g * slices;
        if (t != j) {
            // The total length of the run is kept. Four rows of 0.1 m with old = 2 and slices = 3
            // become 6 rows of 0.4 / 6 m. The length is set before resizing because new rows are
            // made from row i.
            const double len = j * UnitLength[i] / t;
            for (int k = i; k < i + j; ++k) UnitLength[k] = len;
            if (!ResizeElements(i, j, old, slices, t, n, false)) {
                repaired = true;
                break;
            }
        }
        i += std::max(t, 1);
    }
    status = 1;
    if (repaired) {
        status = 2;
        MessageBox(std::string("RFQ cells in at least one group had an incorrect number of slices.") + RepairNote,
                   "WARNING", MB_OK | MB_ICONINFORMATION);
    }
    UnitCount = MaxUnits;
}

void PurgeScatterSets() {
    Purge(AuxScatterSets, FreeScatterSet(),
          [](const TScatterSet& s) { return s.Material == "Vacuum" && s.Steps == 20 && s.Slices == 1; },
          [](int k) { DeleteScatterSet(k, ""); });
}

void PurgeMatrixSets() {
    Purge(AuxMatrixSets, FreeMatrixSet(),
          [](const TMatrixSet& m) {
              if (m.ShiftX != 0 || m.ShiftS != 0 || m.ShiftZ != 0 || m.ShiftAngleX != 0 || m.ShiftRoll != 0 ||
                  m.ShiftElevation != 0 || m.MomentumGain != 0)
                  return false;
              // The 36 entries form a 6 by 6 matrix in sequence, so the diagonal falls on e = 1,
              // 8, 15, 22, 29 and 36. A set is default only if this is the exact identity and the
              // shifts and momentum gain tested above are zero.
              for (int e = 1; e <= 36; ++e)
                  if (m.Matrix[e] != ((e - 1) % 7 == 0 ? 1.0 : 0.0)) return false;
              return true;
          },
          [](int k) { DeleteMatrixSet(k, ""); });
}

void PurgeCavitySets() {
    Purge(AuxCavitySets, FreeCavitySet(),
          [](const TCavitySet& c) {
              double d = 0;
              // Absolute differences are summed so that opposite deviations cannot cancel, and the
              // small tolerance lets rounding differences from the settings pass as default.
              for (int h = 1; h <= 12; ++h) d += std::fabs(c.Harmonics[h] - Settings.DefaultCavityHarmonics[h]);
              return d < 1e-8 && c.Steps == 12 && c.Slices == 1;
          },
          [](int k) { DeleteCavitySet(k, ""); });
}

void PurgeHelDipoleSets() {
    Purge(AuxHelDipoleSets, FreeHelDipoleSet(),
          [](const THelixSet& h) { return h.Value == 1.0 && h.Sense == 1 && h.Slices == 1; },
          [](int k) { DeleteHelDipoleSet(k, ""); });
}

void PurgeEBendSets() {
    Purge(AuxEBendSets, FreeEBendSet(), [](const TEBendSet& e) { return e.TransverseCurvature == 0; },
          [](int k) { DeleteEBendSet(k, ""); });
}

void PurgeHelQuadSets() {
    // The default here is relative: Value has to equal the set's own TotalLength, not a fixed
    // number as for the helical dipole.
    Purge(AuxHelQuadSets, FreeHelQuadSet(),
          [](const THelixSet& h) { return h.Value == h.TotalLength && h.Sense == 1 && h.Slices == 1; },
          [](int k) { DeleteHelQuadSet(k, ""); });
}

void PurgeWigglerSets() {
    Purge(AuxWigglerSets, FreeWigglerSet(),
          [](const TWigglerSet& w) {
              if (w.PoleRatio != 0.25 || w.EntryBendSign != 1 || w.Slices != 1 || w.MaxField != 1.0) return false;
              if (w.Harmonics[1] != 1.0) return false;
              // Only the first harmonic may be present, with the value 1; a nonzero entry from 2
              // to 6 keeps the set.
              for (int h = 2; h <= 6; ++h)
                  if (w.Harmonics[h] != 0) return false;
              return true;
          },
          [](int k) { DeleteWigglerSet(k, ""); });
}

}  // namespace latticor
