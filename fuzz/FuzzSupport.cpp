#include "FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/Reset.h"
#include "core/UnitRow.h"
#include "platform/MessageBox.h"

#ifndef LATTICOR_SOURCE_DIR
#error "LATTICOR_SOURCE_DIR must name the source tree"
#endif

namespace latticor::fuzz {
namespace {

// A multiply-xor hash over four independent 64-bit lanes, fast enough to digest every table after each input.
struct Hasher {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void Bytes(const void* p, std::size_t n) {
        constexpr std::uint64_t m = 0x9e3779b97f4a7c15ULL;
        const auto* b = static_cast<const unsigned char*>(p);
        std::uint64_t lane[4] = {h, h ^ 1, h ^ 2, h ^ 3};
        std::size_t k = 0;
        for (; k + 32 <= n; k += 32) {
            std::uint64_t w[4];
            std::memcpy(w, b + k, 32);
            for (int j = 0; j < 4; ++j) lane[j] = (lane[j] ^ w[j]) * m;
        }
        for (; k < n; ++k) lane[0] = (lane[0] ^ b[k]) * m;
        h = ((lane[0] * 31 + lane[1]) * 31 + lane[2]) * 31 + lane[3] + n;
        h ^= h >> 29;
    }
    template <class T>
    void operator()(const T& v) {
        if constexpr (std::is_arithmetic_v<T>) {
            Bytes(&v, sizeof v);
        } else if constexpr (requires { v.view(); }) {
            const auto s = v.view();
            const std::size_t n = s.size();
            Bytes(&n, sizeof n);
            Bytes(s.data(), s.size());
        } else if constexpr (requires { T::size; v.begin(); }) {
            using E = std::remove_cvref_t<decltype(*v.begin())>;
            if constexpr (std::is_arithmetic_v<E>) {
                Bytes(v.begin(), sizeof(E) * T::size);
            } else {
                for (const auto& e : v) (*this)(e);
            }
        } else if constexpr (std::is_same_v<T, std::string>) {
            const std::size_t n = v.size();
            Bytes(&n, sizeof n);
            Bytes(v.data(), v.size());
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            const std::size_t n = v.size();
            Bytes(&n, sizeof n);
            for (const auto& s : v) (*this)(s);
        } else if constexpr (std::is_same_v<T, TParticleInfo>) {
            (*this)(v.MomentumDeviation);
            (*this)(v.Colour);
        } else if constexpr (std::is_same_v<T, TMapPoint>) {
            for (double d : {v.X, v.XP, v.Z, v.ZP}) (*this)(d);
            (*this)(v.Colour);
        } else {
            static_assert(sizeof(T) == 0, "no digest for this type");
        }
    }
};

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
        } else if constexpr (requires { T::size; v.begin(); } && !requires { v.view(); }) {
            for (const auto& e : v) (*this)(e);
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
// rows < MaxPositions: only rows 1..rows of the row tables, and no particle or map store.
template <class F>
void ForEachState(F&& f, long rows = MaxPositions) {
    int k = 0;
    ForEachRowTable([&](auto& t, RowRole) {
        const std::string name = "row table " + std::to_string(++k);
        if (rows >= MaxPositions) {
            f(name.c_str(), t);
        } else {
            for (long i = 1; i <= rows; ++i) f(name.c_str(), t[i]);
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
    LATTICOR_STATE(KickMemory);
    LATTICOR_STATE(MomentumKickMemory);
    LATTICOR_STATE(MisalignX);
    LATTICOR_STATE(MisalignZ);
    LATTICOR_STATE(MisalignXAngle);
    LATTICOR_STATE(MisalignZAngle);
    LATTICOR_STATE(MisalignTilt);
    LATTICOR_STATE(OrbitX);
    LATTICOR_STATE(OrbitZ);
    if (rows < MaxPositions) return;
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
    static const std::string name = [] {
        std::string n = ScratchName();
        std::atexit([] { std::remove(ScratchName().c_str()); });
        return n;
    }();
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror(name.c_str());
        std::abort();
    }
    return name;
}

TDigest DigestOf(long rows) {
    TDigest d;
    Hasher all;
    ForEachState(
        [&](const char* name, const auto& v) {
            Hasher h;
            h(v);
            if (!d.parts.empty() && d.parts.back().first == name) {
                d.parts.back().second = (d.parts.back().second ^ h.h) * 0x100000001b3ULL;
            } else {
                d.parts.emplace_back(name, h.h);
            }
            all(h.h);
        },
        rows);
    d.all = all.h;
    return d;
}

TDigest StateDigest() { return DigestOf(MaxPositions); }

TDigest LatticeDigest() { return DigestOf(std::min<long>(MaxPositions - 1, UnitCount + 3)); }

std::string FirstNonFinite() {
    FiniteCheck c;
    ForEachState([&](const char* name, const auto& v) {
        c.current = name;
        c(v);
    });
    return c.bad ? c.name : std::string();
}

void Fail(std::string_view harness, std::string_view reason) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(harness.size()), harness.data(),
                 static_cast<int>(reason.size()), reason.data());
    std::abort();
}

void ExpectUnchanged(std::string_view harness, const TDigest& before, int status) {
    ExpectDigest(harness, before, StateDigest(), status);
}

void ExpectDigest(std::string_view harness, const TDigest& before, const TDigest& after, int status) {
    if (after.all == before.all) return;
    std::string changed = "the tables";
    for (std::size_t k = 0; k < before.parts.size() && k < after.parts.size(); ++k) {
        if (before.parts[k] != after.parts[k]) {
            changed = before.parts[k].first;
            break;
        }
    }
    Fail(harness, "refused input (status " + std::to_string(status) + ") changed " + changed);
}

void ExpectFinite(std::string_view harness) {
    const std::string bad = FirstNonFinite();
    if (!bad.empty()) Fail(harness, "accepted input left Inf or NaN in " + bad);
}

}  // namespace latticor::fuzz
