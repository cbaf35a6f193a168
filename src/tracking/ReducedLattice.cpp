// The reduced lattice of the Poincare maps (see ReducedLattice.h).
#include "tracking/ReducedLattice.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <utility>
#include <vector>

#include "beam/UnitSteps.h"
#include "core/Globals.h"
#include "core/OrbitAxis.h"
#include "core/UnitRow.h"
#include "optics/LatticeProducts.h"

namespace latticor {
namespace {

// The lattice unit of each reduced row of the last build, from ExtraRowsFirst on (0 for a stretch).
std::vector<int> RowUnits;

PosTable* const RowValues[ReducedRowValueCount] = {
    &BetaX,      &AlphaX, &MuX,          &BetaZ,      &AlphaZ,        &MuZ,           &DispX,     &DispPrimeX,
    &EmittanceX, &DispZ,  &DispPrimeZ,   &EmittanceZ, &KinEnergy,     &MomentumOffset, &MomentumSpread,
    &Momentum,   &Transmission};

void CopyRowValues(int dst, int src) {
    for (PosTable* t : RowValues) (*t)[dst] = (*t)[src];
}

// Slot s := a copy of lattice unit i: row, matrix, the optics at its entrance and the orbit's path through a
// magnet rebuilt about it, whose passage the row's step takes.
void CopyUnitToSlot(int s, int i) {
    CopyUnitRow(s, i);
    CopyElemMatrix(i, s);
    CopyRowValues(s, i);
    CopyAxisPath(s, i);
}

// Slot s := the product of units d..e as the matrix unit "Reduced" + k, with the optics at position d.
void StoreStretch(int s, int d, int e, int k) {
    TMatrix6 M;
    MatrixProductRange(d, e, M);
    CopyUnitRow(s, 0);
    ClearAxisPath(s);
    StoreElemMatrix(M, s);
    CopyRowValues(s, d);
    char name[16];
    std::snprintf(name, sizeof name, "Reduced%4d", k);
    UnitName[s] = name;
    UnitType[s] = "MATRX";
}

// Exchanges the whole reduced rows a and b: unit data, matrix and the carried optics.
void SwapSlots(int a, int b) {
    ExchangeRows(a, b, false);
    SwapAxisPaths(a, b);
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) std::swap(RTable(r, c)[a], RTable(r, c)[b]);
    for (PosTable* t : RowValues) std::swap((*t)[a], (*t)[b]);
}

void ReverseSlots(int a, int b) {
    for (; a < b; ++a, --b) SwapSlots(a, b);
}

}  // namespace

int ReducedRowUnit(int row) {
    const long j = static_cast<long>(row) - ExtraRowsFirst;
    if (j < 0 || j >= static_cast<long>(RowUnits.size())) return 0;
    const int unit = RowUnits[static_cast<std::size_t>(j)];
    return unit <= UnitCount ? unit : 0;
}

bool IsReducedStopUnit(int i, int mapPosition, bool passages) {
    if (SextK[i] != 0.0 || std::abs(MultipoleOrder[i]) >= 3 || i == mapPosition) return true;
    TBendOrbitStep bend;
    return passages && (bend.Load(i) || bend.LoadStraight(i) || bend.LoadSkew(i) || bend.LoadSolenoid(i) ||
                           bend.LoadHelical(i) || bend.LoadElectric(i, true, true) || bend.LoadPath(i));
}

void BuildReducedLattice(int& MapPosition, bool passages) {
    const int n = UnitCount;
    const int base = n + 3;
    // The reduced rows, their exit row and the decoupled product must stay inside the tables: a stretch before
    // every stop unit, the stop unit, and a last stretch. Without room nothing is written.
    std::vector<char> stops(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
    int rows = 0;
    for (int i = 1, d = 1; i <= n; ++i) {
        stops[static_cast<std::size_t>(i)] = IsReducedStopUnit(i, MapPosition, passages);
        if (stops[static_cast<std::size_t>(i)]) {
            rows += (d < i) + 1;
            d = i + 1;
        } else if (i == n) {
            ++rows;
        }
    }
    if (base + rows + 2 > MaxSlots) {
        MapPosition = -1;
        return;
    }
    int k = 1, d = 1, m = 1;
    RowUnits.clear();
    std::vector<int> units;
    for (int i = 1; i <= n; ++i) {
        if (stops[static_cast<std::size_t>(i)]) {
            if (d < i) {
                StoreStretch(base + k, d, i - 1, k);
                units.push_back(0);
                ++k;
            }
            CopyUnitToSlot(base + k, i);
            units.push_back(i);
            if (i == MapPosition) m = k;
            ++k;
            d = i + 1;
        } else if (i == n) {
            if (d == n)
                CopyUnitToSlot(base + k, n);
            else
                StoreStretch(base + k, d, n, k);
            units.push_back(d == n ? n : 0);
            ++k;
        }
    }
    ExtraRowsCount = k - 1;
    ExtraRowsFirst = base + 1;
    ExtraRowsLast = base + ExtraRowsCount;
    const int exitSlot = ExtraRowsLast + 1;
    UnitName[base + m] = "Map position";

    if (m > 1) {
        // Rotate left by m-1 so that the map unit comes first; every row keeps all its carried optics.
        ReverseSlots(ExtraRowsFirst, ExtraRowsFirst + m - 2);
        ReverseSlots(ExtraRowsFirst + m - 1, ExtraRowsLast);
        ReverseSlots(ExtraRowsFirst, ExtraRowsLast);
        std::rotate(units.begin(), units.begin() + (m - 1), units.end());
        // The exit is the map unit's entrance one turn later: its optics with the phases of one turn added.
        CopyUnitRow(exitSlot, 0);
        ClearAxisPath(exitSlot);
        CopyRowValues(exitSlot, ExtraRowsFirst);
        MuX[exitSlot] += MuX[n + 1] - MuX[1];
        MuZ[exitSlot] += MuZ[n + 1] - MuZ[1];
    } else {
        CopyUnitRow(exitSlot, 0);
        ClearAxisPath(exitSlot);
        CopyRowValues(exitSlot, n + 1);
    }
    UnitName[exitSlot] = "EXIT";
    RowUnits = std::move(units);

    // The lattice's range products wrap at UnitCount, so the reduced rows are multiplied here.
    TMatrix6 M, MX, MZ;
    LoadElemMatrix(ExtraRowsFirst, M);
    LoadDecoupledBlocks(ExtraRowsFirst, MX, MZ);
    for (int s = ExtraRowsFirst + 1; s <= ExtraRowsLast; ++s) {
        PremultElemMatrix(s, M);
        if (!(UnitType[s] == "ROTPL")) PremultPlaneBlocks(s, MX, MZ);
    }
    StoreElemMatrix(M, exitSlot);
    StoreDecoupledMatrix(MX, MZ, exitSlot + 1);
}

}  // namespace latticor
