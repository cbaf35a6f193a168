// Graph store.
#include "core/GraphStore.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "core/TextFileIO.h"

namespace latticor {

namespace {

// One line of a point: a per-position table, the first or second element of a pair table, or the type key;
// taken at the point's own index or at its position within the lattice.
struct Item {
    // Odd and Even address the two interleaved halves of one PosPairTable, while Type carries a
    // null table because its keys go through UnitType directly. Drop is set by ReadTargets alone:
    // its line is still consumed, but its value goes nowhere.
    enum Kind { Pos, Odd, Even, Type, Drop } kind;
    void* table;
    bool atLattice;
};

// The table is kept as an untyped pointer, so these three helpers are what keeps the kind in step
// with the table's real type; Element casts back on the strength of the kind alone.
Item P(PosTable& t, bool w) { return {Item::Pos, &t, w}; }
Item O(PosPairTable& t, bool w) { return {Item::Odd, &t, w}; }
Item E(PosPairTable& t, bool w) { return {Item::Even, &t, w}; }

// The order of the items is the file layout: saving writes one line per item in this order and
// loading takes them back the same way, so reordering a list makes graphs already stored read into
// the wrong tables. An unlisted family gives no items, which leaves a graph of header lines only.
std::vector<Item> FamilyItems(int family) {
    const bool w = true, i = false;
    switch (family) {
        case 200:
            return {O(OrbitX, i),     E(OrbitX, i),     O(OrbitZ, i),     E(OrbitZ, i),   O(OrbitLong, i),
                    E(OrbitLong, i),  O(KickMemory, w), E(KickMemory, w), P(MomentumKickMemory, w),
                    {Item::Type, nullptr, w},           P(EdgeAngle1, w), P(EdgeAngle2, w), P(BendAngleX, w),
                    P(BendAngleZ, w), O(SurveyX, w),    E(SurveyX, w),    O(SurveyY, w),  E(SurveyY, w),
                    O(SurveyZ, w),    E(SurveyZ, w)};
        case 250: return {O(OrbitX, i), O(OrbitZ, i), O(KickMemory, i), E(KickMemory, i)};
        case 300: return {O(OrbitX, i), O(OrbitZ, i), O(KickMemory, w), E(KickMemory, w)};
        case 400:
            return {P(BetaX, w),    P(BetaZ, w), P(AlphaX, w),     P(AlphaZ, w),    P(BetaLong, w),
                    P(AlphaLong, w), P(DispX, w), P(DispZ, w), P(DispPrimeX, w), P(DispPrimeZ, w)};
        case 450: return {P(BetaX, i), P(BetaZ, i), P(AlphaX, i), P(AlphaZ, i)};
        case 475: return {O(ResultPairsX, i), O(ResultPairsZ, i), E(ResultPairsX, i), E(ResultPairsZ, i)};
        case 500:
            return {O(ResultPairsX, i),    E(ResultPairsX, i),    O(ResultPairsZ, i), E(ResultPairsZ, i),
                    O(ResultPairsLong, i), E(ResultPairsLong, i), P(EnvelopeCentreX, i), P(EnvelopeCentreZ, i)};
        case 600:
            return {{Item::Type, nullptr, w}, P(UnitLength, w), P(EdgeAngle1, w), P(EdgeAngle2, w),
                    P(BendAngleX, w),         P(BendAngleZ, w), O(SurveyX, w),    E(SurveyX, w),
                    O(SurveyY, w),            E(SurveyY, w),    O(SurveyZ, w),    E(SurveyZ, w)};
        case 650: return {O(KickMemory, w), E(KickMemory, w)};
        default: return {};
    }
}

// Where the items of a family go when read: the reference Twiss functions arrive as (beta, alpha) pairs of
// the shared result tables, and mode 2 drops the kicks of an orbit-correction graph.
std::vector<Item> ReadTargets(int family, int mode) {
    // The file holds both betas before both alphas, so the targets follow that order and not the
    // pairing: for point 3, BetaX lands in ResultPairsX[5] and AlphaX in ResultPairsX[6].
    if (family == 450) return {O(ResultPairsX, false), O(ResultPairsZ, false), E(ResultPairsX, false),
                               E(ResultPairsZ, false)};
    std::vector<Item> items = FamilyItems(family);
    // Items 2 and 3 are the two KickMemory lines of family 300. They are turned into Drop rather
    // than removed, since the reader must still step over their lines to stay aligned with the
    // next point.
    if (family == 300 && mode == 2) items[2].kind = items[3].kind = Item::Drop;
    return items;
}

// Positions count from 1, so position 3 owns elements 5 (Odd) and 6 (Even) of a pair table. Type
// and Drop items must be handled by the caller before this point; a Type item has no table to
// dereference.
double& Element(const Item& it, int j) {
    if (it.kind == Item::Pos) return (*static_cast<PosTable*>(it.table))[j];
    PosPairTable& t = *static_cast<PosPairTable*>(it.table);
    return it.kind == Item::Odd ? t[2 * j - 1] : t[2 * j];
}

}  // namespace

void SaveTempGraph(int& status, int family, int fileNumber, int count, int clipFirst, int clipLast, double hwDipole,
                   double hwQuad, double hwSext, double hwRF, double hwSolenoid, double hwThinLens, double hwMonitor,
                   double hwEBend, double hwEQuad, bool flag) {
    status = StatusStoreOk;
    const std::string name = TempFileName(fileNumber);
    // The range is tested before anything is written, so a refused count leaves an earlier file of
    // that number as it was. A count of 0 is accepted and stores the header alone.
    if (count < 0 || count > MaxPositions) return ReportStoreFailure(StoreCodeOutOfRange, status, name);
    LineWriter w;
    w.Int(count);
    w.Int(clipFirst);
    w.Int(clipLast);
    for (double hw : {hwDipole, hwQuad, hwSext, hwRF, hwSolenoid, hwThinLens, hwMonitor, hwEBend, hwEQuad}) w.Real(hw);
    w.Flag(flag);
    const std::vector<Item> items = FamilyItems(family);
    const int n = UnitCount;
    for (int i = 1; i <= count; ++i) {
        // In multi-turn mode the lattice data of later turns are those of the first turn.
        const int pos = (MultiTurn && n > 0) ? i - ((i - 1) / n) * n : i;
        for (const Item& it : items) {
            const int j = it.atLattice ? pos : i;
            if (it.kind == Item::Type)
                w.Text(UnitType[j].view());
            else
                w.Real(Element(it, j));
        }
    }
    // The text has been collected in memory up to here, so the file is touched once, with the
    // complete graph.
    const int e = WriteFileReplacing(name, w.Content());
    if (e != 0) ReportStoreFailure(e, status, name);
}

void SaveReferenceTwissGraph(int& status) {
    // One point more than there are units, so that the values at the lattice exit are stored too.
    SaveTempGraph(status, 450, 451, UnitCount + 1, 1, UnitCount + 1, ElemHalfWidthDipole, ElemHalfWidthQuad,
                  ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid, ElemHalfWidthThinLens,
                  ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, false);
}

void LoadTempGraph(int& status, int family, int fileNumber, int offset, int& count, int& clipFirst, int& clipLast,
                   double& hwDipole, double& hwQuad, double& hwSext, double& hwRF, double& hwSolenoid,
                   double& hwThinLens, double& hwMonitor, double& hwEBend, double& hwEQuad, bool& flag, int mode) {
    status = StatusStoreOk;
    const std::string name = TempFileName(fileNumber);
    std::string content;
    // The file is read even when it is only to be erased: in mode 0 a file that cannot be read
    // sets the failure status without a message, and the out arguments stay untouched.
    const int e = ReadFileBytes(name, content, MaxTempStoreBytes);
    if (mode == 0) {
        if (e == 0)
            std::remove(name.c_str());
        else
            status = StatusStoreFailed;
        return;
    }
    if (e != 0) return ReportStoreFailure(e, status, name);
    // The whole graph is read once without storing; only a graph read to its end changes the tables.
    const auto bytes = std::make_shared<const FileBytes>(std::move(content));
    // The count is taken ahead of the rest because the range check needs it before any position is
    // computed.
    LineReader check(bytes);
    const int n = check.Int();
    if (check.Status() != 0) return ReportStoreFailure(check.Status(), status, name);
    if (n < 0 || offset < 0 || offset + n > MaxPositions)
        return ReportStoreFailure(StoreCodeOutOfRange, status, name);
    const std::vector<Item> items = ReadTargets(family, mode);
    // Both passes run through this one function so that they consume exactly the same lines; a
    // change to the layout made here reaches the check and the storing together.
    auto readGraph = [&](LineReader& r, bool store) {
        const int first = r.Int(), last = r.Int();
        double hw[9];
        for (double& h : hw) h = r.Real();
        const bool f = r.Flag();
        if (store) {
            count = n;
            clipFirst = first;
            clipLast = last;
            double* out[9] = {&hwDipole, &hwQuad, &hwSext, &hwRF, &hwSolenoid, &hwThinLens, &hwMonitor, &hwEBend,
                              &hwEQuad};
            for (int k = 0; k < 9; ++k) *out[k] = hw[k];
            flag = f;
        }
        // Unlike saving, loading ignores atLattice: each item goes to the shifted position j. With
        // offset 100 and a count of 3, the points fill 101 to 103, lattice data included.
        for (int j = offset + 1; j <= offset + n; ++j) {
            for (const Item& it : items) {
                if (it.kind == Item::Type) {
                    const std::string t = r.Text(5);
                    if (!store) continue;
                    // GraphUnitType receives the key at every position read, UnitType just those
                    // within the present lattice, so an overlay at a high offset leaves the units
                    // alone.
                    GraphUnitType[j] = t;
                    if (j <= UnitCount) UnitType[j] = GraphUnitType[j];
                } else if (it.kind == Item::Drop) {
                    r.Real();
                } else {
                    const double v = r.Real();
                    if (store) Element(it, j) = v;
                }
            }
        }
    };
    readGraph(check, false);
    if (check.Status() != 0) return ReportStoreFailure(check.Status(), status, name);
    // A fresh reader starts again at the top of the same bytes, and the count, already known as n,
    // is skipped so that readGraph begins at the clip range.
    LineReader r(bytes);
    r.Int();
    readGraph(r, true);
    if (mode < 0) std::remove(name.c_str());
}

// Only the first number is parsed, so a count returned here does not show that the remaining lines
// are readable; LoadTempGraph finds that out in its first pass.
int StoredGraphSlotCount(int fileNumber) {
    std::string content;
    if (ReadFileBytes(TempFileName(fileNumber), content, MaxTempStoreBytes) != 0) return -1;
    LineReader r(std::move(content));
    const int n = r.Int();
    return r.Status() == 0 ? n : -1;
}

}  // namespace latticor
