// Row operations over the one description of the lattice row.
#include "core/UnitRow.h"

#include <utility>

namespace latticor {

namespace {

template <class T>
void ZeroSlot(T& t, int i) {
    if constexpr (IsPairTable<T>) {
        t[2 * i - 1] = 0;
        t[2 * i] = 0;
    } else {
        using V = std::remove_cvref_t<decltype(t[i])>;
        t[i] = V{};
    }
}

template <class T>
void SwapSlot(T& t, int a, int b) {
    using std::swap;
    if constexpr (IsPairTable<T>) {
        swap(t[2 * a - 1], t[2 * b - 1]);
        swap(t[2 * a], t[2 * b]);
    } else {
        swap(t[a], t[b]);
    }
}

bool Moves(RowRole r, bool withInput) { return r == RowRole::UnitData || (withInput && r == RowRole::UnitInput); }

}  // namespace

int RowTableCount(RowRole role) {
    int n = 0;
    ForEachRowTable(role, [&](auto&) { ++n; });
    return n;
}

void CopyRowPart(int dst, int src, RowRole role) {
    ForEachRowTable(role, [&](auto& t) { CopyRowSlot(t, dst, src); });
}

void ZeroRowPart(int i, RowRole role) {
    ForEachRowTable(role, [&](auto& t) { ZeroSlot(t, i); });
}

void ExchangeRows(int a, int b, bool withInput) {
    ForEachRowTable([&](auto& t, RowRole r) {
        if (Moves(r, withInput)) SwapSlot(t, a, b);
    });
}

void MoveRowBlock(int first, int last, int shift, bool withInput) {
    if (shift == 0 || first > last) return;
    ForEachRowTable([&](auto& t, RowRole r) {
        if (!Moves(r, withInput)) return;
        // Copy in the direction that never overwrites a row still to be moved.
        if (shift > 0) {
            for (int j = last; j >= first; --j)
                if (j + shift <= MaxPositions) CopyRowSlot(t, j + shift, j);
        } else {
            for (int j = first; j <= last; ++j)
                if (j + shift >= 1) CopyRowSlot(t, j + shift, j);
        }
    });
}

void ClearUnitAndInput(int i) {
    CopyUnitRow(i, 0);
    ZeroRowPart(i, RowRole::UnitInput);
}

void TStateBackup::KeepRowTables() {
    ForEachRowTable([&](auto& t, RowRole) { Keep(t); });
}

void TStateBackup::Restore() const {
    for (const auto& h : held_) h->Restore();
}

}  // namespace latticor
