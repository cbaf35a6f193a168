// Painting and copying every table, on the screen and on paper, leaves every global table as it was: a byte
// snapshot of the tables and beam scalars taken before is compared after.
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Globals.h"
#include "datasheet/CellTexts.h"
#include "datasheet/HeaderPainters.h"
#include "datasheet/IndexPanel.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/SheetPaintSupport.h"

namespace latticor::testing {
namespace {

// The test fills the global tables, then for each beam mode and table id takes byte copies, paints
// and copies the cells, and asks which regions differ. Snapshot keeps a pointer to each live
// object beside its saved bytes, so the objects must outlive it. Changed compares the two and
// returns names in the order of adding, which lets a failure name the table that was written to.
class Snapshot {
public:
    template <class T>
    void Add(T& object, const char* name) {
        // Comparing bytes is meaningful only for types that hold their data in place; a string or
        // vector would be compared by its pointers and a change behind them could be missed.
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&object);
        regions_.push_back({&object, sizeof(T), name, std::vector<unsigned char>(bytes, bytes + sizeof(T))});
    }
    // The names of the regions whose bytes differ from the snapshot.
    std::vector<std::string> Changed() const {
        std::vector<std::string> names;
        for (const Region& r : regions_)
            if (std::memcmp(r.Object, r.Saved.data(), r.Size) != 0) names.push_back(r.Name);
        return names;
    }

private:
    struct Region {
        const void* Object;
        std::size_t Size;
        // The name is copied because TakeSnapshot passes the c_str() of temporary strings, which
        // are gone after the call.
        std::string Name;
        std::vector<unsigned char> Saved;
    };
    std::vector<Region> regions_;
};

// The macro needs a Snapshot called s in scope and uses the variable's own spelling as the region
// name.
#define KEEP(x) s.Add(x, #x)

void TakeSnapshot(Snapshot& s) {
    int k = 0;
    // Stores are named by their position in the list, counted from 0, so the names change if the
    // list is reordered.
    for (PosTable* t : SheetStores()) s.Add(*t, ("double table " + std::to_string(k++)).c_str());
    k = 0;
    for (PosPairTable* t : SheetPairStores()) s.Add(*t, ("pair table " + std::to_string(k++)).c_str());
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) s.Add(RTable(r, c), ("R" + std::to_string(10 * r + c)).c_str());
    KEEP(UnitName); KEEP(UnitAlias); KEEP(UnitType); KEEP(MultipoleOrder); KEEP(SolenoidEnd1); KEEP(SolenoidEnd2);
    KEEP(UnitGroupCode); KEEP(ChamberShape1); KEEP(ChamberShape2); KEEP(ChamberShape3); KEEP(ChamberShape4);
    KEEP(NormalisedDef); KEEP(MatchCellText); KEEP(MatchCellVar); KEEP(MatchLinkRatio); KEEP(MatchLimitsAt);
    KEEP(MatchConditions); KEEP(MatchVars); KEEP(MatchLinks); KEEP(StatusFlags); KEEP(OffAxisOrbits);
    KEEP(CurrentOrbit); KEEP(RelBeta); KEEP(RelGamma); KEEP(MagRigidity); KEEP(ElecRigidity); KEEP(MassNumber);
    KEEP(RestMass); KEEP(RevolutionTime); KEEP(ChargeState); KEEP(UnitCount); KEEP(TableRows); KEEP(TuneX);
    KEEP(TuneZ); KEEP(TuneY); KEEP(ChromX); KEEP(ChromZ); KEEP(GammaTransition); KEEP(MatchVarCount);
    KEEP(CommonRFFrequency); KEEP(ExtraRowsCount); KEEP(ColumnOrder); KEEP(StartPosition);
}

// Every per-position value positive and different, so that every cell of every table has a number to show.
void FillEverything() {
    int j = 0;
    for (PosTable* t : SheetStores()) {
        ++j;
        for (int k = 1; k <= MaxPositions; ++k) (*t)[k] = 0.5 + 0.001 * k + 0.01 * j;
    }
    // The counter j runs on from the loop above, so the pair tables continue the series of
    // offsets.
    for (PosPairTable* t : SheetPairStores()) {
        ++j;
        for (int k = 1; k <= 2 * MaxPositions; ++k) (*t)[k] = 0.25 + 0.0001 * k + 0.01 * j;
    }
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c)
            for (int k = 1; k <= 8; ++k) RTable(r, c)[k] = 0.1 * r + 0.01 * c + k;
    for (int p = 1; p <= 4; ++p)
        for (int k = 1; k <= 9; ++k) {
            MatchCellText[p][k] = k == 3 ? " VAR. 1 " : "  Free  ";
            for (int c = 1; c <= 12; ++c) MatchLimitsAt[p][c] = -c * 1.5;
        }
    for (int q = 1; q <= 10; ++q)
        for (int v = 1; v <= 12; ++v) MatchConditions[q][v] = q * v;
    UnitGroupCode[3] = 1;
    // These settings open cells that would otherwise show a message or nothing, such as the
    // normalised coordinates, which need TwissValid.
    ExtraRowsCount = 30;
    CommonRFFrequency = 150;
    TuneX = 0.3;
    StatusFlags[TwissValid] = true;
}

void PaintAndCopyEverything() {
    // Seven data columns show at once, places 4 to 10 for the first step, so steps of six overlap
    // by one and the last step reaches past place 44.
    for (int first = 1; first <= 37; first += 6) {
        FirstDataColumn = first;
        TBitmap sheet(700, 480), index(200, 480), heads(700, 40);
        PaintDataSheet(sheet.Canvas());
        PaintIndexColumns(index.Canvas());
        PaintColumnHeaders(heads.Canvas(), 1, FirstDataColumn - 1);
    }
    FirstDataColumn = 1;
    PrntLeft = PrntTop = 0;
    PrntLen10 = 100;
    PrntLen1 = 10;
    // Each page holds seven places: target 3 prints 4 to 10, and target 38 prints 39 to 45.
    for (int page = 0; page <= 35; page += 7) {
        TBitmap paper(1100, 1100);
        PaintTableRows(paper.Canvas(), false, 1, 40, 4, 10, 3 + page);
        PaintColumnHeaders(paper.Canvas(), 3 + page, page);
    }
    // Adding 1 takes in the row after the last one, and the cap of 40 keeps the loop over all
    // modes and tables short.
    const int rows = TableId == 20 ? 1999 : std::min(TableRows + 1, 40);
    for (int r = 1; r <= rows; ++r)
        for (int place = 1; place <= 44; ++place) CellText(r, place, true);
    for (int r = 1; r <= VisibleRows; ++r)
        for (int c = 1; c <= 10; ++c) CellText(r, c, false);
}

TEST_F(SheetPaintTest, PaintingAndCopyingEveryTableChangesNoData) {
    ConfirmProtonBeam();
    FillEverything();
    {
        // The snapshot sees a change of a single slot, here the closing pair of the loss counts.
        Snapshot s;
        TakeSnapshot(s);
        // With four units this is slot 9, the first of pair 5. The value is put back so that the
        // checks below start from the filled state.
        const double kept = ResultPairsX[2 * UnitCount + 1];
        ResultPairsX[2 * UnitCount + 1] = -1;
        EXPECT_EQ(s.Changed(), std::vector<std::string>{"pair table 8"});
        ResultPairsX[2 * UnitCount + 1] = kept;
    }
    struct Mode {
        bool bunched, multiTurn;
        const char* window;
    };
    for (const Mode m : {Mode{false, false, "line"}, Mode{true, false, "ring"}, Mode{true, true, "ring"},
                         Mode{false, true, "ring"}}) {
        BunchedBeam = m.bunched;
        MultiTurn = m.multiTurn;
        StoredTurns = m.multiTurn ? 3 : 1;
        WorkingWindow = m.window;
        ClosedRing = WorkingWindow == "ring";
        for (int id = 1; id <= 34; ++id) {
            // ShowTable comes before the snapshot because it sets TableRows, which is one of the
            // saved values. A fresh snapshot for each table ties a change to the table that caused
            // it.
            ShowTable(id);
            Snapshot s;
            TakeSnapshot(s);
            PaintAndCopyEverything();
            EXPECT_EQ(s.Changed(), std::vector<std::string>{})
                << "table " << id << (m.bunched ? " bunched" : "") << (m.multiTurn ? " multi-turn" : "");
        }
    }
}

}  // namespace
}  // namespace latticor::testing
