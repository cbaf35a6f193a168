#include "FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/Reset.h"
#include "core/TextFileIO.h"
#include "core/UnitRow.h"
#include "platform/MessageBox.h"

#ifndef LATTICOR_SOURCE_DIR
#error "LATTICOR_SOURCE_DIR must name the source tree"
#endif

namespace latticor::fuzz {
namespace {

template <class T>
constexpr bool IsSpan = false;
template <class E>
constexpr bool IsSpan<std::span<E>> = true;

// Feeds the values of a state object to a sink: numbers as their bytes, texts as their length and characters,
// records field by field. Padding and the characters beyond a short text's length are no value and are left
// out, so that two objects that hold the same values give the same bytes.
template <class Sink>
struct Values {
    Sink& sink;
    template <class T>
    void operator()(const T& v) {
        if constexpr (std::is_arithmetic_v<T>) {
            sink.Bytes(&v, sizeof v);
        } else if constexpr (requires { v.view(); }) {
            const auto s = v.view();
            const std::size_t n = s.size();
            sink.Bytes(&n, sizeof n);
            sink.Bytes(s.data(), s.size());
        } else if constexpr (IsSpan<T>) {
            for (const auto& e : v) (*this)(e);
        } else if constexpr (requires { T::size; v.begin(); }) {
            using E = std::remove_cvref_t<decltype(*v.begin())>;
            if constexpr (std::is_arithmetic_v<E>) {
                sink.Bytes(v.begin(), sizeof(E) * T::size);
            } else {
                for (const auto& e : v) (*this)(e);
            }
        } else if constexpr (std::is_same_v<T, std::string>) {
            const std::size_t n = v.size();
            sink.Bytes(&n, sizeof n);
            sink.Bytes(v.data(), v.size());
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            const std::size_t n = v.size();
            sink.Bytes(&n, sizeof n);
            for (const auto& s : v) (*this)(s);
        } else if constexpr (std::is_same_v<T, TParticleInfo>) {
            (*this)(v.MomentumDeviation);
            (*this)(v.Colour);
        } else if constexpr (std::is_same_v<T, TMapPoint>) {
            for (double d : {v.X, v.XP, v.Z, v.ZP}) (*this)(d);
            (*this)(v.Colour);
        } else {
            static_assert(sizeof(T) == 0, "no values for this type");
        }
    }
};

struct ByteSink {
    std::string bytes;
    void Bytes(const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); }
};

template <class T>
std::string ValueBytes(const T& v) {
    ByteSink s;
    Values<ByteSink>{s}(v);
    return std::move(s.bytes);
}

// Whether the n numbers at p are all finite: a plain scan without the sanitizer's checks of every load (the
// tables are never poisoned), as it runs over every table after every accepted input.
// The particle and map stores' records are scanned so too, their numbers field by field.
template <class E>
constexpr bool FiniteScan =
    std::is_floating_point_v<E> || std::is_same_v<E, TParticleInfo> || std::is_same_v<E, TMapPoint>;
template <class E>
__attribute__((no_sanitize("address", "undefined"))) bool AllFinite(const E* p, std::size_t n) {
    // The builtin: std::isfinite, instrumented, would not be inlined into this uninstrumented loop.
    bool finite = true;  // no early exit: the loop stays a plain scan
    for (std::size_t k = 0; k < n; ++k) {
        if constexpr (std::is_same_v<E, TParticleInfo>) {
            finite &= __builtin_isfinite(p[k].MomentumDeviation);
        } else if constexpr (std::is_same_v<E, TMapPoint>) {
            finite &= __builtin_isfinite(p[k].X) & __builtin_isfinite(p[k].XP) & __builtin_isfinite(p[k].Z) &
                      __builtin_isfinite(p[k].ZP);
        } else {
            finite &= __builtin_isfinite(p[k]);
        }
    }
    return finite;
}

// Finds the first non-finite number.
struct FiniteCheck {
    std::string name;
    const char* current = "";
    bool bad = false;
    template <class T>
    void operator()(const T& v) {
        if (bad) return;
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(v)) bad = true;
        } else if constexpr (IsSpan<T>) {
            using E = std::remove_cv_t<typename T::element_type>;
            if constexpr (FiniteScan<E>) {
                bad = !AllFinite(v.data(), v.size());
            } else {
                for (const auto& e : v) (*this)(e);
            }
        } else if constexpr (requires { T::size; v.begin(); } && !requires { v.view(); }) {
            using E = std::remove_cvref_t<decltype(*v.begin())>;
            if constexpr (FiniteScan<E>) {
                bad = !AllFinite(v.begin(), T::size);
            } else {
                for (const auto& e : v) (*this)(e);
            }
        } else if constexpr (std::is_same_v<T, TParticleInfo>) {
            (*this)(v.MomentumDeviation);
        } else if constexpr (std::is_same_v<T, TMapPoint>) {
            for (double d : {v.X, v.XP, v.Z, v.ZP}) (*this)(d);
        }
        if (bad && name.empty()) name = current;
    }
};

// Calls f(name, object) for every table and variable a reader of this program writes: the lattice rows and
// their results, the header texts and switches, the beam, the kick, momentum-kick and misalignment memories,
// the orbits, the particle and map stores and the notebook text. The auxiliary sets are left out: their
// records hold padding, which no digest of values can cover exactly.
// rows < MaxPositions: only rows 1..rows of the row tables (as a span of their leading slots), and, unless
// stores is set, no particle or map store; without memories, not the memories and orbits in whole either
// (their rows 1..rows are among the row tables).
template <class F>
void ForEachState(F&& f, long rows = MaxPositions, bool stores = false, bool memories = true) {
    int k = 0;
    ForEachRowTable([&](auto& t, RowRole) {
        const std::string name = "row table " + std::to_string(++k);
        if (rows >= MaxPositions) {
            f(name.c_str(), t);
        } else {
            // The leading slots as one block: two per row in a pair table.
            using T = std::remove_reference_t<decltype(t)>;
            const auto slots = static_cast<std::size_t>(IsPairTable<T> ? 2 * rows : rows);
            f(name.c_str(), std::span(t.begin(), slots));
        }
    });
#define LATTICOR_STATE(x) f(#x, x)
    LATTICOR_STATE(UnitCount);
    LATTICOR_STATE(LatticeName);
    LATTICOR_STATE(TreatedAs);
    LATTICOR_STATE(RunDate);
    LATTICOR_STATE(UserTitle);
    LATTICOR_STATE(FileFormat);
    LATTICOR_STATE(StatusFlags);
    LATTICOR_STATE(LatticeChecked);
    LATTICOR_STATE(LatticeCompressed);
    LATTICOR_STATE(SigmasX);
    LATTICOR_STATE(SigmasZ);
    LATTICOR_STATE(SigmasLong);
    LATTICOR_STATE(ElemHalfWidthDipole);
    LATTICOR_STATE(ElemHalfWidthQuad);
    LATTICOR_STATE(ElemHalfWidthSext);
    LATTICOR_STATE(ElemHalfWidthThinLens);
    LATTICOR_STATE(ElemHalfWidthRF);
    LATTICOR_STATE(ElemHalfWidthSolenoid);
    LATTICOR_STATE(ElemHalfWidthMonitor);
    LATTICOR_STATE(ElemHalfWidthEBend);
    LATTICOR_STATE(ElemHalfWidthEQuad);
    LATTICOR_STATE(RestMass);
    LATTICOR_STATE(BeamCurrent);
    LATTICOR_STATE(SpChFormFactor);
    LATTICOR_STATE(RelBeta);
    LATTICOR_STATE(RelGamma);
    LATTICOR_STATE(MagRigidity);
    LATTICOR_STATE(ElecRigidity);
    LATTICOR_STATE(UserIonMass1);
    LATTICOR_STATE(UserIonMass2);
    LATTICOR_STATE(Settings.EntryMomentumOffset);
    LATTICOR_STATE(Settings.EntryMomentumSpread);
    LATTICOR_STATE(TransverseLayout);
    LATTICOR_STATE(QuadFringeCorrection);
    LATTICOR_STATE(BunchedBeam);
    LATTICOR_STATE(BeamIonConfirmed);
    LATTICOR_STATE(ChromaticityFormula);
    LATTICOR_STATE(ParticleIndex);
    LATTICOR_STATE(ChargeState);
    LATTICOR_STATE(NeutronCount);
    LATTICOR_STATE(MassNumber);
    LATTICOR_STATE(UserIonCharge1);
    LATTICOR_STATE(UserIonCharge2);
    LATTICOR_STATE(UserIonNeutrons1);
    LATTICOR_STATE(UserIonNeutrons2);
    LATTICOR_STATE(UserIonA1);
    LATTICOR_STATE(UserIonA2);
    LATTICOR_STATE(IonName);
    LATTICOR_STATE(UserIonName1);
    LATTICOR_STATE(UserIonName2);
    if (rows < MaxPositions && !memories) return;
    LATTICOR_STATE(KickMemory);
    LATTICOR_STATE(MomentumKickMemory);
    LATTICOR_STATE(MisalignX);
    LATTICOR_STATE(MisalignZ);
    LATTICOR_STATE(MisalignXAngle);
    LATTICOR_STATE(MisalignZAngle);
    LATTICOR_STATE(MisalignTilt);
    LATTICOR_STATE(OrbitX);
    LATTICOR_STATE(OrbitZ);
    if (rows < MaxPositions && !stores) return;
    LATTICOR_STATE(ParticleX);
    LATTICOR_STATE(ParticleZ);
    LATTICOR_STATE(ParticleInfo);
    LATTICOR_STATE(MapPoints);
    LATTICOR_STATE(NotebookLines);
}
#undef LATTICOR_STATE

// In memory where the system offers it: a disk busy with other work can stall an open past the time limit of
// an input, which would be reported as a hang of the reader.
std::string ScratchName() {
    const char* dir = std::getenv("LATTICOR_FUZZ_SCRATCH");
    std::string d = dir && *dir ? dir : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return d + "/latticor-fuzz-" + std::to_string(::getpid()) + ".in";
}

}  // namespace

void StartUp() {
    BlankName = std::string(12, ' ');
    BlankType = std::string(5, ' ');
    Settings = TSettings{};
    ResetLatticeData(0, true);
    SetMessageBoxHandler([](std::string_view, std::string_view, unsigned flags) -> int {
        switch (flags & 0xF) {
            case MB_YESNO:
            case MB_YESNOCANCEL: return IDYES;
            case MB_RETRYCANCEL: return IDCANCEL;  // a retry would ask again for ever
            case MB_ABORTRETRYIGNORE: return IDIGNORE;
            default: return IDOK;
        }
    });
}

std::string ExamplesDir() { return std::string(LATTICOR_SOURCE_DIR) + "/examples"; }

void LoadBaseLattice(const std::string& path) {
    int status = 0;
    ReadLatticeFile(path, status, true);
    if (status != 0) {
        std::fprintf(stderr, "cannot read the base lattice %s: status %d\n", path.c_str(), status);
        std::abort();
    }
}

const std::string& WriteInput(const std::uint8_t* data, std::size_t size) {
    // One descriptor for the whole run: each input is written over the last and the file cut to its size.
    static const std::string name = [] {
        std::string n = ScratchName();
        std::atexit([] { std::remove(ScratchName().c_str()); });
        return n;
    }();
    static const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::size_t done = 0;
    while (fd >= 0 && done < size) {
        const ssize_t k = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (k <= 0) break;
        done += static_cast<std::size_t>(k);
    }
    if (fd < 0 || done != size || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        std::perror(name.c_str());
        std::abort();
    }
    return name;
}

// Only the notebook's lines are no plain bytes.
template <class T>
constexpr void CheckListType() {
    static_assert(std::is_same_v<T, std::vector<std::string>>, "a state object of no known kind");
}

// The bytes of a state object that a snapshot copies: its own, or those of the slots a span shows.
template <class T>
const void* BytesOf(const T& v) {
    if constexpr (IsSpan<T>) return v.data();
    else return &v;
}
template <class T>
std::size_t SizeOf(const T& v) {
    if constexpr (IsSpan<T>) return v.size_bytes();
    else return sizeof v;
}
template <class T>
constexpr bool Plain = IsSpan<T> || std::is_trivially_copyable_v<T>;
// The tables of one or two slots per lattice position: all of them row tables.
template <class T>
constexpr bool IsPositionTable = std::is_same_v<T, PosTable> || std::is_same_v<T, PosPairTable>;

// Whether n bytes at a and b are equal. The sanitizer's memcmp also reads the shadow of both blocks; the
// state's tables are never poisoned, so this compare reads them alone, 64 words at a time without a branch
// inside the block.
__attribute__((no_sanitize("address", "undefined"))) bool SameBytes(const void* a, const void* b, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    constexpr std::size_t Block = 64 * sizeof(std::uint64_t);
    for (; n >= Block; n -= Block, p += Block, q += Block) {
        std::uint64_t diff = 0;
        for (std::size_t k = 0; k < Block; k += sizeof(std::uint64_t)) {
            std::uint64_t x, y;
            __builtin_memcpy(&x, p + k, sizeof x);
            __builtin_memcpy(&y, q + k, sizeof y);
            diff |= x ^ y;
        }
        if (diff != 0) return false;
    }
    unsigned char rest = 0;
    for (std::size_t k = 0; k < n; ++k) rest |= static_cast<unsigned char>(p[k] ^ q[k]);
    return rest == 0;
}

// Whether the values of v equal those of the bytes was (of the same size); the bytes may differ in padding and
// in the characters past a text's end.
template <class T>
bool SameValues(const T& v, const unsigned char* was) {
    if constexpr (IsSpan<T>) {
        using E = std::remove_cv_t<typename T::element_type>;
        for (std::size_t k = 0; k < v.size(); ++k)
            if (!SameValues<E>(v[k], was + k * sizeof(E))) return false;
        return true;
    } else {
        if (std::memcmp(&v, was, sizeof v) == 0) return true;
        auto copy = std::make_unique<T>();
        std::memcpy(static_cast<void*>(copy.get()), was, sizeof v);
        return ValueBytes(v) == ValueBytes(*copy);
    }
}

// The size of one slot of a table or span, 0 for any other object.
template <class T>
constexpr std::size_t SlotSize() {
    if constexpr (IsSpan<T>) return sizeof(typename T::element_type);
    else if constexpr (requires(const T& t) { T::size; t.begin(); }) return sizeof(*std::declval<const T&>().begin());
    else return 0;
}

// The bytes of the n bytes at p (slots of k bytes) that lie before their uniform tail: the longest run of
// slots at the end that all equal the last one (n when there is no such run of two slots or more).
std::size_t BeforeUniformTail(const unsigned char* p, std::size_t n, std::size_t k) {
    if (k == 0 || n % k != 0 || n < 2 * k) return n;
    const unsigned char* last = p + n - k;
    std::size_t start = n - k;
    // Whole blocks of slots first, then slot by slot.
    constexpr std::size_t Slots = 64;
    for (const unsigned char* q; start >= Slots * k; start -= Slots * k) {
        q = p + start - Slots * k;
        if (!SameBytes(q, last, k) || !SameBytes(q + k, q, (Slots - 1) * k)) break;
    }
    while (start >= k && SameBytes(p + start - k, last, k)) start -= k;
    return start + k == n ? n : start;
}

void TSnapshot::Take() {
    // A table whose last slots all hold one value (the unused rows, most of a fresh state) keeps that value
    // once: a later comparison then reads the live table alone there, not a copy of it too.
    raw_.clear();
    before_.clear();
    lists_.clear();
    ForEachState(
        [&](const char*, const auto& v) {
            using T = std::remove_cvref_t<decltype(v)>;
            if constexpr (Plain<T>) {
                const auto* p = static_cast<const unsigned char*>(BytesOf(v));
                const std::size_t n = SizeOf(v), k = SlotSize<T>();
                const std::size_t b = BeforeUniformTail(p, n, k);
                before_.push_back(b);
                raw_.insert(raw_.end(), p, p + (b == n ? n : b + k));
            } else {
                CheckListType<T>();
                lists_.push_back(v);
            }
        },
        rows_);
}

namespace {
// The live bytes of an object (n, slots of k) equal its kept bytes: the b bytes before the tail as copied,
// then every slot of the tail equal to the kept one.
bool SameAsKept(const unsigned char* live, std::size_t n, const unsigned char* kept, std::size_t k, std::size_t b) {
    if (!SameBytes(live, kept, b)) return false;
    if (b == n) return true;
    return SameBytes(live + b, kept + b, k) && SameBytes(live + b + k, live + b, n - b - k);
}
// The bytes an object keeps: b, and one slot of k for its tail.
std::size_t KeptSize(std::size_t n, std::size_t k, std::size_t b) { return b == n ? n : b + k; }
}  // namespace

std::string TSnapshot::FirstChange() const { return FirstChange(MaxPositions); }

std::string TSnapshot::FirstChange(long rows) const {
    std::string changed;
    std::size_t at = 0, list = 0, object = 0;
    // The row tables come first; of these only the slots of rows 1..rows are compared.
    const auto rowTables = static_cast<std::size_t>(RowTableCount(RowRole::UnitData) +
                                                    RowTableCount(RowRole::UnitInput) + RowTableCount(RowRole::Result));
    const auto last = static_cast<std::size_t>(std::clamp<long>(rows, 0, MaxPositions));
    ForEachState(
        [&](const char* name, const auto& v) {
            using T = std::remove_cvref_t<decltype(v)>;
            if constexpr (Plain<T>) {
                const std::size_t whole = SizeOf(v), k = SlotSize<T>();
                const std::size_t kept = before_[object];
                std::size_t n = whole, b = kept;
                if constexpr (!IsSpan<T> && SlotSize<T>() > 0) {
                    if (object < rowTables) {
                        // Two slots per row in a pair table. The kept bytes before the tail are whole slots.
                        constexpr std::size_t perRow = IsPairTable<T> ? 2 : 1;
                        n = std::min(n, last * perRow * k);
                        b = std::min(b, n);
                    }
                }
                ++object;
                const unsigned char* was = raw_.data() + at;
                at += KeptSize(whole, k, kept);
                const auto* live = static_cast<const unsigned char*>(BytesOf(v));
                if (!changed.empty() || n == 0 || SameAsKept(live, n, was, k, b)) return;
                // The bytes differ: the values may still agree.
                std::vector<unsigned char> copy(was, was + std::min(n, KeptSize(whole, k, kept)));
                while (copy.size() < n) copy.insert(copy.end(), was + kept, was + kept + k);
                bool same = false;
                if constexpr (!IsSpan<T> && SlotSize<T>() > 0) {
                    same = n == whole ? SameValues(v, copy.data())
                                      : SameValues(std::span(v.begin(), n / k), copy.data());
                } else {
                    same = SameValues(v, copy.data());
                }
                if (!same) changed = name;
            } else {
                if (changed.empty() && v != lists_[list]) changed = name;
                ++list;
            }
        },
        rows_);
    return changed;
}

void TSnapshot::Restore(long rows) const { Restore(rows, rows); }

void TSnapshot::Restore(long rows, long resultRows) const {
    std::size_t at = 0, list = 0, object = 0;
    // The row tables come first, the unit data and input before the results; of these only the slots of rows
    // 1..rows (1..resultRows of the results) are written back.
    const auto unitTables =
        static_cast<std::size_t>(RowTableCount(RowRole::UnitData) + RowTableCount(RowRole::UnitInput));
    const std::size_t rowTables = unitTables + static_cast<std::size_t>(RowTableCount(RowRole::Result));
    const auto last = static_cast<std::size_t>(std::clamp<long>(rows, 0, MaxPositions));
    const auto lastResult = static_cast<std::size_t>(std::clamp<long>(resultRows, 0, MaxPositions));
    const bool whole = last == MaxPositions && lastResult == MaxPositions;
    ForEachState(
        [&](const char*, auto&& v) {
            using T = std::remove_cvref_t<decltype(v)>;
            if constexpr (Plain<T>) {
                std::size_t n = SizeOf(v), b = before_[object];
                const std::size_t k = SlotSize<T>();
                const unsigned char* was = raw_.data() + at;
                at += KeptSize(n, k, b);
                if constexpr (!IsSpan<T> && SlotSize<T>() > 0) {
                    if (object < rowTables) {
                        // Two slots per row in a pair table. The kept bytes before the tail are whole slots.
                        constexpr std::size_t perRow = IsPairTable<T> ? 2 : 1;
                        n = std::min(n, (object < unitTables ? last : lastResult) * perRow * k);
                        b = std::min(b, n);
                    } else if (!whole) {
                        // A memory or orbit listed again in whole (its rows are written back above), or a particle
                        // or map store, which a reader of a lattice alone does not write.
                        n = b = 0;
                    }
                }
                ++object;
                // Only what changed is written: most of the state is as it was.
                auto* live = static_cast<unsigned char*>(const_cast<void*>(BytesOf(v)));
                if (SameAsKept(live, n, was, k, b)) return;
                std::memcpy(live, was, b);
                if constexpr (SlotSize<T>() > 0) {  // only a table has a uniform tail
                    if (b == n) return;
                    std::memcpy(live + b, was + b, k);
                    RepeatFirstSlot(live + b, k, (n - b) / k);
                }
            } else {
                v = lists_[list++];
            }
        },
        rows_);
}

TSnapshot LatticeSnapshot() {
    TSnapshot s(std::min<long>(MaxPositions - 1, UnitCount + 3));
    s.Take();
    return s;
}

std::string FirstNonFinite(TFiniteScope scope) {
    FiniteCheck c;
    const bool all = scope == TFiniteScope::Everything;
    ForEachState(
        [&](const char* name, const auto& v) {
            c.current = name;
            c(v);
        },
        std::clamp<long>(UnitCount + 3, 1, MaxPositions), all, all);
    return c.bad ? c.name : std::string();
}

void Fail(std::string_view harness, std::string_view reason) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(harness.size()), harness.data(),
                 static_cast<int>(reason.size()), reason.data());
    std::abort();
}

void ExpectUnchanged(std::string_view harness, const TSnapshot& before, int status, long rows) {
    const std::string changed = before.FirstChange(rows);
    if (!changed.empty())
        Fail(harness, "input with status " + std::to_string(status) + " changed " + changed);
}

long AnnouncedUnits(const std::uint8_t* data, std::size_t size) {
    LineReader r(std::string(reinterpret_cast<const char*>(data), size));
    for (std::size_t length : {12, 18, 18, 69}) r.Text(length);
    r.Int();
    const int n = r.Int();
    return r.Failed() || n < 0 || n > MaxUnits ? MaxUnits : n;
}

bool WholeStateInput(const std::uint8_t* data, std::size_t size) {
    // FNV-1a of the bytes.
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t k = 0; k < size; ++k) h = (h ^ data[k]) * 1099511628211ull;
    return h % 4 == 0;
}

void ExpectFinite(std::string_view harness, TFiniteScope scope) {
    const std::string bad = FirstNonFinite(scope);
    if (!bad.empty()) Fail(harness, "accepted input left Inf or NaN in " + bad);
}

}  // namespace latticor::fuzz
