// Row operations over the one description of the lattice row.
#include "core/UnitRow.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace latticor {

namespace {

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

// Calls f(table) for the tables of one role, the role known at compile time so that no other table is visited.
template <RowRole Role, class F>
void ForEachRowTableOf(F&& f) {
    ForEachRowTable([&](auto& t, RowRole r) {
        if (r == Role) f(t);
    });
}

// Calls the generic f with the role as a compile-time constant.
template <class F>
void WithRole(RowRole role, F&& f) {
    switch (role) {
        case RowRole::UnitData: f(std::integral_constant<RowRole, RowRole::UnitData>()); break;
        case RowRole::UnitInput: f(std::integral_constant<RowRole, RowRole::UnitInput>()); break;
        case RowRole::Result: f(std::integral_constant<RowRole, RowRole::Result>()); break;
    }
}

// Position i refused unless it is one of the tables' (every per-position table has MaxSlots of them).
void CheckPosition(long i) {
    if (i < 1 || i > MaxSlots) ThrowRangeError(i, 1, MaxSlots);
}

// The first slot of position i in a table, i checked by CheckPosition: the table's own checked access would
// check it again for every table of the row.
template <class T>
auto* FirstSlot(T& t, int i) {
    return t.begin() + (IsPairTable<T> ? 2 * (i - 1) : i - 1);
}
constexpr int SlotsPerPosition(bool pair) { return pair ? 2 : 1; }

}  // namespace

int RowTableCount(RowRole role) {
    int n = 0;
    ForEachRowTable(role, [&](auto&) { ++n; });
    return n;
}

void CopyRowPart(int dst, int src, RowRole role) {
    CheckPosition(dst);
    CheckPosition(src);
    WithRole(role, [&](auto r) {
        ForEachRowTableOf<r()>([&](auto& t) {
            using T = std::remove_reference_t<decltype(t)>;
            std::copy_n(FirstSlot(t, src), SlotsPerPosition(IsPairTable<T>), FirstSlot(t, dst));
        });
    });
}

void ZeroRowPart(int i, RowRole role) {
    CheckPosition(i);
    WithRole(role, [&](auto r) {
        ForEachRowTableOf<r()>([&](auto& t) {
            using T = std::remove_reference_t<decltype(t)>;
            using V = std::remove_cvref_t<decltype(*t.begin())>;
            std::fill_n(FirstSlot(t, i), SlotsPerPosition(IsPairTable<T>), V{});
        });
    });
}

void RepeatFirstSlot(unsigned char* p, std::size_t size, std::size_t count) {
    for (std::size_t filled = 1; filled < count;) {
        const std::size_t k = std::min(filled, count - filled);
        std::memcpy(p + filled * size, p, k * size);
        filled += k;
    }
}

namespace {
// As RepeatFirstSlot, but writing only the blocks of slots that differ from the first: the rows past a lattice's
// end, which a count of the units clears, nearly always hold the cleared row already, and comparing them costs
// less than writing them (no store, no dirtied cache line).
void RepeatFirstSlotWhereDiffers(unsigned char* p, std::size_t size, std::size_t count) {
    constexpr std::size_t Slots = 256;  // the pattern: the first slot repeated over a block
    const std::size_t block = std::min(count, Slots);
    RepeatFirstSlot(p, size, block);
    for (std::size_t at = block; at < count; at += block) {
        const std::size_t n = std::min(block, count - at) * size;
        unsigned char* q = p + at * size;
        if (std::memcmp(q, p, n) != 0) std::memcpy(q, p, n);
    }
}
}  // namespace

void RepeatRow(int first, int last) {
    if (first >= last) return;
    if (first < 1) ThrowRangeError(first, 1, MaxSlots);
    if (last > MaxSlots) ThrowRangeError(last, 1, MaxSlots);
    ForEachRowTable([&](auto& t, RowRole) {
        using T = std::remove_reference_t<decltype(t)>;
        static_assert(T::low == 1, "a per-position table starts at position 1");
        using V = std::remove_cvref_t<decltype(*t.begin())>;
        static_assert(std::is_trivially_copyable_v<V>);
        constexpr std::size_t per = IsPairTable<T> ? 2 : 1;  // slots per position
        auto* slot = t.begin();                               // slot[per * (k - 1)] is position k's first slot
        RepeatFirstSlotWhereDiffers(reinterpret_cast<unsigned char*>(slot + per * (first - 1)), per * sizeof(V),
                        static_cast<std::size_t>(last - first + 1));
    });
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

namespace {
// Every row element is trivially copyable (numbers, letters, flags, fixed-capacity texts), so a saved row is
// the bytes of its slots in the order of the description.
template <class T>
constexpr std::size_t SlotBytes() {
    using V = std::remove_cvref_t<decltype(std::declval<T&>()[1])>;
    static_assert(std::is_trivially_copyable_v<V>);
    return IsPairTable<T> ? 2 * sizeof(V) : sizeof(V);
}
template <class T>
unsigned char* SlotAddress(T& t, int i) {
    return reinterpret_cast<unsigned char*>(IsPairTable<T> ? &t[2 * i - 1] : &t[i]);
}
bool Saved(RowRole r) { return r == RowRole::UnitData || r == RowRole::UnitInput; }
}  // namespace

TSavedRow::TSavedRow(Sized) {
    std::size_t n = 0;
    ForEachRowTable([&](auto& t, RowRole r) {
        if (Saved(r)) n += SlotBytes<std::remove_reference_t<decltype(t)>>();
    });
    bytes_.resize(n);
}

TSavedRow::TSavedRow() : TSavedRow(Sized{}) {
    // The cleared row is made in the last slot, which is put back afterwards.
    TSavedRow last{Sized{}};
    last.Take(MaxPositions);
    ClearUnitAndInput(MaxPositions);
    Take(MaxPositions);
    last.Put(MaxPositions);
}

TSavedRow::TSavedRow(int i) : TSavedRow(Sized{}) { Take(i); }

void TSavedRow::Take(int i) {
    std::size_t at = 0;
    ForEachRowTable([&](auto& t, RowRole r) {
        if (!Saved(r)) return;
        constexpr std::size_t k = SlotBytes<std::remove_reference_t<decltype(t)>>();
        std::memcpy(bytes_.data() + at, SlotAddress(t, i), k);
        at += k;
    });
    name_ = UnitName[i];
    type_ = UnitType[i];
}

void TSavedRow::Put(int i) const {
    std::size_t at = 0;
    ForEachRowTable([&](auto& t, RowRole r) {
        if (!Saved(r)) return;
        constexpr std::size_t k = SlotBytes<std::remove_reference_t<decltype(t)>>();
        std::memcpy(SlotAddress(t, i), bytes_.data() + at, k);
        at += k;
    });
}

namespace {
// The slots of rows 1..rows of a table: its first elements.
template <class T>
std::size_t LeadingBytes(int rows) {
    return SlotBytes<T>() * static_cast<std::size_t>(rows);
}
}  // namespace

namespace {
// The block of the last roll-back copy, taken again by the next: a lattice read keeps up to some megabytes of
// rows, and a fresh block each time costs more in page faults and zero-filling than the copy itself.
std::unique_ptr<unsigned char[]> SpareBlock;
std::size_t SpareSize = 0;
}  // namespace

TStateBackup::HeldRows::HeldRows(int n) : rows(n) {
    std::size_t total = 0;
    ForEachRowTable([&](auto& t, RowRole) { total += LeadingBytes<std::remove_reference_t<decltype(t)>>(rows); });
    if (SpareBlock && SpareSize >= total) {
        bytes = std::move(SpareBlock);
        size = SpareSize;
        SpareSize = 0;
    } else {
        bytes = std::make_unique_for_overwrite<unsigned char[]>(total);
        size = total;
    }
    std::size_t at = 0;
    ForEachRowTable([&](auto& t, RowRole) {
        const std::size_t k = LeadingBytes<std::remove_reference_t<decltype(t)>>(rows);
        std::memcpy(bytes.get() + at, t.begin(), k);
        at += k;
    });
}

TStateBackup::HeldRows::~HeldRows() {
    if (size > SpareSize) {
        SpareBlock = std::move(bytes);
        SpareSize = size;
    }
}

void TStateBackup::HeldRows::Restore() const {
    std::size_t at = 0;
    ForEachRowTable([&](auto& t, RowRole) {
        const std::size_t k = LeadingBytes<std::remove_reference_t<decltype(t)>>(rows);
        std::memcpy(static_cast<void*>(t.begin()), bytes.get() + at, k);
        at += k;
    });
}

void TStateBackup::KeepRowTables(int rows) {
    rows = std::clamp(rows, 0, MaxSlots);
    if (rows == MaxSlots) {
        ForEachRowTable([&](auto& t, RowRole) { Keep(t); });
    } else if (rows > 0) {
        held_.push_back(std::make_unique<HeldRows>(rows));
    }
}

void TStateBackup::Restore() const {
    for (const auto& h : held_) h->Restore();
}

void CopyUnitRow(int dst, int src) {
    if (src > 0) {
        CopyRowPart(dst, src, RowRole::UnitData);
        return;
    }
    ZeroRowPart(dst, RowRole::UnitData);
    UnitName[dst] = BlankName;
    UnitType[dst] = BlankType;
    NormalisedDef[dst] = true;
    HalfGap[dst] = Settings.NewHalfGap;
    SolenoidEnd1[dst] = Settings.NewSolenoidEnd1;
    SolenoidEnd2[dst] = Settings.NewSolenoidEnd2;
    for (auto* c : {&ChamberShape1, &ChamberShape2, &ChamberShape3, &ChamberShape4}) (*c)[dst] = Settings.NewChamberShape;
    WallsX[2 * dst - 1] = Settings.NewWallXLeft;
    WallsX[2 * dst] = Settings.NewWallXRight;
    WallsZ[2 * dst - 1] = Settings.NewWallZLower;
    WallsZ[2 * dst] = Settings.NewWallZUpper;
}

}  // namespace latticor
