// The nominal strengths of distribution tracking kept in memory.
#include "tracking/NominalStrengths.h"

#include <bit>
#include <cstdint>
#include <limits>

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
    quickPos_ = 0;
}

void TNominalStrengths::Clear() {
    count_ = 0;
    dirty_.clear();
    fullRestore_ = false;
    quickPos_ = 0;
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
    quickPos_ = 0;
}

void TNominalStrengths::RescalePosition(int refPos, int i, double dp) {
    RescaleStrengths(refPos, i, dp);
    ElemMatrix(i, false);
}

namespace {
// The factor of ScaleStrengthsAt for the magnetic strengths, computed as it computes it.
double MagneticFactor(int i, int refPos, double dp) { return 1.0 / (1.0 + StrengthDeviation(i, refPos, dp)); }
bool PositiveFinite(double f) { return f > 0 && f <= std::numeric_limits<double>::max(); }
}  // namespace

void TNominalStrengths::PlanQuick(int refPos, int i, double dp) {
    // Called after a full rescale of position i for dp. The electrostatic strengths scale by another factor and
    // set the beam's gamma: always the full rescale. A factor not positive and finite may have changed zeros.
    quickPos_ = 0;
    if (tables_[6][i] != 0 || tables_[7][i] != 0) return;
    if (OffReference(i, refPos, dp) && !PositiveFinite(MagneticFactor(i, refPos, dp))) return;
    quickCount_ = 0;
    for (int k = 0; k < 6; ++k)
        if (tables_[k][i] != 0) quick_[quickCount_++] = k;
    quickPos_ = i;
}

bool TNominalStrengths::RescaleStrengths(int refPos, int i, double dp) {
    const auto t = StrengthTables();
    if (i == quickPos_) {
        // PutBack and ScaleStrengthsAt on the tables that are not zero, bit for bit as the full rescale.
        const bool off = OffReference(i, refPos, dp);
        const double f = off ? MagneticFactor(i, refPos, dp) : 1.0;
        if (!off || PositiveFinite(f)) {
            bool same = true;
            for (int j = 0; j < quickCount_; ++j) {
                const int k = quick_[j];
                const double v = off ? tables_[k][i] * f : tables_[k][i];
                double& x = (*t[k])[i];
                same = same && std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(v);
                x = v;
            }
            if (dirty_.empty() || dirty_.back() != i) dirty_.push_back(i);
            return same;
        }
    }
    std::array<std::uint64_t, 8> before;
    for (int k = 0; k < 8; ++k) before[k] = std::bit_cast<std::uint64_t>((*t[k])[i]);
    PutBack(i);
    if (OffReference(i, refPos, dp)) ScaleStrengthsAt(i, refPos, dp);
    // Beamlets of many momenta rescale one position in turn: it is restored once.
    if (dirty_.empty() || dirty_.back() != i) dirty_.push_back(i);
    bool same = true;
    for (int k = 0; k < 8; ++k) same = same && before[k] == std::bit_cast<std::uint64_t>((*t[k])[i]);
    PlanQuick(refPos, i, dp);
    return same;
}

}  // namespace latticor
