// The nominal strengths of distribution tracking kept in memory: the eight strength tables that the
// off-momentum rescaling changes are copied once, and a step puts back only the positions it rescaled, so that
// no step re-reads the temporary files or rebuilds every element matrix.
#pragma once

#include <array>
#include <vector>

namespace latticor {

class TNominalStrengths {
public:
    // Copies QuadK, SextK, ThinQuadKL, MultipoleKnL, SkewQuadK, SolenoidK, EQuadK and EMultipoleKnL of units
    // 1..UnitCount. The next Restore rebuilds every element matrix (without kicks) once.
    void Capture();
    bool Captured() const { return count_ > 0; }
    int Count() const { return count_; }
    // Nominal strengths and matrices again: after Capture every matrix, afterwards only the positions rescaled
    // since the last Restore.
    void Restore();
    // Position i rescaled to the relative momentum deviation dp against position refPos (nominal where neither
    // dp nor the energy profile's offsets take it off its reference momentum).
    void RescalePosition(int refPos, int i, double dp);
    // The same for the strengths alone: the element matrix of position i is left as it was, for the caller to
    // build (ElemMatrix) before anything reads it. True when the strengths of position i came out bit for bit as
    // they were before (a bend without gradient at every momentum).
    bool RescaleStrengths(int refPos, int i, double dp);
    void Clear();

private:
    int count_ = 0;
    bool fullRestore_ = false;
    std::array<std::vector<double>, 8> tables_;
    std::vector<int> dirty_;
    // Beamlets of many momenta rescale one position in turn. After a full rescale of position quickPos_ by a
    // positive finite factor, without electrostatic strengths there, its tables that are zero hold their nominal
    // bits, as any such factor leaves them: the next rescales of it write only the quickCount_ tables in quick_,
    // the magnetic ones not zero at it.
    int quickPos_ = 0;
    int quickCount_ = 0;
    std::array<int, 6> quick_{};
    void PutBack(int i);
    void PlanQuick(int refPos, int i, double dp);
};

}  // namespace latticor
