// The nominal strengths of distribution tracking kept in memory.
#include "tracking/NominalStrengths.h"

#include <bit>
#include <cstdint>

#include "beam/OffMomentum.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"

namespace latticor {

namespace {
std::array<PosTable*, 8> StrengthTables() {
    return {&QuadK, &SextK, &ThinQuadKL, &MultipoleKnL, &SkewQuadK, &SolenoidK, &EQuadK, &EMultipoleKnL};
}
}  // namespace

void TNominalStrengths::Capture() {
    count_ = UnitCount;
    const auto t = StrengthTables();
    for (int k = 0; k < 8; ++k) {
        tables_[k].assign(count_ + 1, 0.0);
        for (int i = 1; i <= count_; ++i) tables_[k][i] = (*t[k])[i];
    }
    dirty_.clear();
    fullRestore_ = true;
}

void TNominalStrengths::Clear() {
    count_ = 0;
    dirty_.clear();
    fullRestore_ = false;
    for (auto& t : tables_) t.clear();
}

void TNominalStrengths::PutBack(int i) {
    const auto t = StrengthTables();
    for (int k = 0; k < 8; ++k) (*t[k])[i] = tables_[k][i];
}

void TNominalStrengths::Restore() {
    if (fullRestore_) {
        for (int i = 1; i <= count_; ++i) PutBack(i);
        ElemMatrices(false);
        fullRestore_ = false;
    } else {
        for (int i : dirty_) {
            PutBack(i);
            ElemMatrix(i, false);
        }
    }
    dirty_.clear();
}

void TNominalStrengths::RescalePosition(int refPos, int i, double dp) {
    RescaleStrengths(refPos, i, dp);
    ElemMatrix(i, false);
}

bool TNominalStrengths::RescaleStrengths(int refPos, int i, double dp) {
    const auto t = StrengthTables();
    std::array<std::uint64_t, 8> before;
    for (int k = 0; k < 8; ++k) before[k] = std::bit_cast<std::uint64_t>((*t[k])[i]);
    PutBack(i);
    if (OffReference(i, refPos, dp)) ScaleStrengthsAt(i, refPos, dp);
    // Beamlets of many momenta rescale one position in turn: it is restored once.
    if (dirty_.empty() || dirty_.back() != i) dirty_.push_back(i);
    bool same = true;
    for (int k = 0; k < 8; ++k) same = same && before[k] == std::bit_cast<std::uint64_t>((*t[k])[i]);
    return same;
}

}  // namespace latticor
