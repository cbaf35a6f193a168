// Type dispatch of the element matrices, series reuse, quadrupole kicks and the whole-lattice products.
#include "optics/ElementMatrices.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "optics/ElectricMatrices.h"
#include "optics/HelicalMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/MagneticMatrices.h"
#include "optics/MatrixStore.h"
#include "optics/RFMatrices.h"

namespace latticor {

namespace {

enum class Builder { None, Drift, Quad, Bend, EBend, EDeflector, ThinQuad, Multipole, EMultipole, SkewQuad,
                     Solenoid, Cavity, RfqCell, RotationPlane, User, HelicalQuad };
enum class Reuse { No, ConstantEnergy, Always };

struct Dispatch {
    Builder builder;
    Reuse reuse;
};

Dispatch DispatchOf(std::string_view key) {
    static constexpr std::string_view driftLike[] = {"DRIFT", "SEXTU", "SCATR", "MARK",  "HPU",   "VPU",
                                                     "HCORR", "VCORR", "HVPU",  "HVCOR", "DWIGG", "MHELB"};
    for (auto k : driftLike)
        if (key == k) return {Builder::Drift, Reuse::No};
    if (key == "QUADR" || key == "EQUAD") return {Builder::Quad, Reuse::ConstantEnergy};
    if (key == "SBEND" || key == "RBEND") return {Builder::Bend, Reuse::ConstantEnergy};
    if (key == "EBEND") return {Builder::EBend, Reuse::ConstantEnergy};
    if (key == "EDEFL") return {Builder::EDeflector, Reuse::ConstantEnergy};
    if (key == "THINQ") return {Builder::ThinQuad, Reuse::No};
    if (key == "MPOLE") return {Builder::Multipole, Reuse::No};
    if (key == "EPOLE") return {Builder::EMultipole, Reuse::No};
    if (key == "SKEWQ") return {Builder::SkewQuad, Reuse::ConstantEnergy};
    if (key == "SOLEN") return {Builder::Solenoid, Reuse::ConstantEnergy};
    if (key == "RFCAV") return {Builder::Cavity, Reuse::No};
    if (IsRfqCellKey(key)) return {Builder::RfqCell, Reuse::No};
    if (key == "ROTPL") return {Builder::RotationPlane, Reuse::No};
    if (key == "MATRX") return {Builder::User, Reuse::Always};
    if (key == "MHELQ" || key == "EHELQ") return {Builder::HelicalQuad, Reuse::Always};
    return {Builder::None, Reuse::No};
}

// Runs the builder for position i; a multi-slice builder advances i to its last slice.
void Build(Builder b, int& i, double AoverM) {
    switch (b) {
        case Builder::Drift: DriftMatrix(i, AoverM); break;
        case Builder::Quad: QuadMatrix(i, AoverM); break;
        case Builder::Bend: BendMatrix(i, AoverM); break;
        case Builder::EBend: EBendMatrix(i, AoverM); break;
        case Builder::EDeflector: EDeflectorMatrix(i, AoverM); break;
        case Builder::ThinQuad: ThinQuadMatrix(i); break;
        case Builder::Multipole: MultipoleMatrix(i); break;
        case Builder::EMultipole: EMultipoleMatrix(i, AoverM); break;
        case Builder::SkewQuad: SkewQuadMatrix(i, AoverM); break;
        case Builder::Solenoid: SolenoidMatrix(i, AoverM); break;
        case Builder::Cavity: CavityMatrices(i, AoverM); break;
        case Builder::RfqCell: RfqCellMatrices(i, AoverM); break;
        case Builder::RotationPlane: RotationPlaneMatrix(i); break;
        case Builder::User: UserMatrix(i); break;
        case Builder::HelicalQuad: HelicalQuadMatrix(i, AoverM); break;
        case Builder::None: break;
    }
}

// The first position of each (name, roll) seen so far, so that the reuse test needs no scan of the lattice.
struct SeriesKey {
    std::string name;
    double roll;
    bool operator==(const SeriesKey& o) const { return name == o.name && roll == o.roll; }
};
struct SeriesKeyHash {
    std::size_t operator()(const SeriesKey& k) const {
        const double r = k.roll == 0.0 ? 0.0 : k.roll;  // +0 and -0 are one roll
        std::uint64_t bits;
        std::memcpy(&bits, &r, sizeof bits);
        return std::hash<std::string>{}(k.name) ^ (std::hash<std::uint64_t>{}(bits) * 0x9e3779b97f4a7c15ULL);
    }
};

}  // namespace

void ApplyQuadKicks(int i) {
    const double kx = KickMemory[2 * i - 1], kz = KickMemory[2 * i];
    for (int r = 1; r <= 6; ++r) {
        if (kx != 0.0) RTable(r, 1)[i] += kx * RTable(r, 2)[i];
        if (kz != 0.0) RTable(r, 3)[i] += kz * RTable(r, 4)[i];
    }
}

bool ReuseEarlierMatrix(int i) {
    if (UnitName[i] == BlankName) return false;
    for (int e = 1; e < i; ++e) {
        if (UnitName[e] == UnitName[i] && RollAngle[e] == RollAngle[i]) {
            CopyElemMatrix(e, i);
            return true;
        }
    }
    return false;
}

void RotationPlaneMatrix(int i) {
    TMatrix6 M;
    RotationMatrix6(M, RollAngle[i]);
    StoreElemMatrix(M, i);
}

void ElemMatrices(bool withKicks) {
    SpChKx = 0.0;
    SpChKz = 0.0;
    const double AoverM = MassNumber / RestMass;
    const int N = UnitCount;
    const bool constantEnergy = !OffAxisOrbitOn && !DistortedOrbitOn && KinEnergy[1] == KinEnergy[N + 1];

    std::unordered_map<SeriesKey, int, SeriesKeyHash> firstOfSeries;
    int recorded = 0;  // positions 1..recorded are in firstOfSeries
    auto recordUpTo = [&](int last) {
        for (; recorded < last; ++recorded) {
            const int e = recorded + 1;
            if (UnitName[e] == BlankName) continue;
            firstOfSeries.try_emplace(SeriesKey{UnitName[e].str(), RollAngle[e]}, e);
        }
    };
    // Same result as ReuseEarlierMatrix(i), from the positions recorded before i.
    auto reuse = [&](int i) {
        if (UnitName[i] == BlankName) return false;
        const auto it = firstOfSeries.find(SeriesKey{UnitName[i].str(), RollAngle[i]});
        if (it == firstOfSeries.end()) return false;
        CopyElemMatrix(it->second, i);
        return true;
    };

    for (int i = 1; i <= N; ++i) {
        recordUpTo(i - 1);
        const Dispatch d = DispatchOf(UnitType[i].view());
        const bool tryReuse = d.reuse == Reuse::Always || (d.reuse == Reuse::ConstantEnergy && constantEnergy);
        if (tryReuse && reuse(i)) continue;
        Build(d.builder, i, AoverM);
    }

    if (withKicks && StatusFlags[QuadKicksSet])
        for (int i = 1; i <= N; ++i) ApplyQuadKicks(i);

    if (N < 1) return;
    StoreLatticeProducts(N);
}

void ElemMatrix(int i, bool withKicks) {
    SpChKx = 0.0;
    SpChKz = 0.0;
    const double AoverM = MassNumber / RestMass;
    int pos = i;
    Build(DispatchOf(UnitType[i].view()).builder, pos, AoverM);
    if (withKicks && StatusFlags[QuadKicksSet]) ApplyQuadKicks(i);
}

}  // namespace latticor
