// The decoupling fit of the one-turn matrix.
#include "matching/DecouplingFit.h"

#include <cmath>

#include "core/Globals.h"
#include "core/ShellServices.h"
#include "errors/CalcLat7.h"
#include "matching/CouplingFit.h"
#include "matching/FitCommon.h"
#include "optics/ElementMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/SpaceChargeMatrices.h"
#include "optics/TengEdwards.h"
#include "platform/MessageBox.h"
#include "platform/Forms.h"

namespace latticor {

namespace {
// Drives the 2x2 block that couples the two transverse planes in the one-turn matrix to zero by
// Newton steps. RunDecouplingFit uses four coupling strengths; RunDecouplingTuneFit adds two
// gradients and also aims the mode tunes at Q1 and Q2. Both displace one variable at a time,
// difference the results, solve for increments and repeat while the residual falls. Strengths,
// element matrices and mode tunes are global, so a written strength shows in the block only after
// Matrices has rebuilt the element matrices.
constexpr double DegenerateDeterminant = 1e-6;
constexpr double DecoupledResidual = 1e-3;

// Call this after writing strengths and before reading the block. Space charge needs its own
// builder, so the choice is made here for both fits.
void Matrices() {
    if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn) {
        int status = 0;
        ElemMatricesSpaceCharge(status, false);
    } else {
        ElemMatrices(false);
    }
}

// Root of the sum of squares: a block of 0.003, 0, 0, 0.004 gives 0.005, and a fully decoupled one
// gives 0.
double Norm(const double* b) { return std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3]); }
}  // namespace

void OneTurnCouplingBlock(int p, double* block) {
    const int n = UnitCount;
    // The exit of the ring is the entrance of position 1.
    if (p > n) p = 1;
    TMatrix6 M;
    // The turn starts at p and ends at the unit before it, so p = 5 asks for 5 to 4, round the
    // ring. For p = 1 that would read 1 to 0, hence the plain full range.
    if (p == 1) TransverseProductRange(1, n, M);
    else TransverseProductRange(p, p - 1, M);
    // Rows 1-2 against columns 3-4, stored row by row. The fits rely on this order when they pair
    // block elements with response rows.
    block[0] = M(1, 3);
    block[1] = M(1, 4);
    block[2] = M(2, 3);
    block[3] = M(2, 4);
}

TDecouplingResult RunDecouplingFit(const TDecouplingRequest& r) {
    TDecouplingResult result;
    const bool spaceCharge = IncoherentSpaceChargeOn || CoherentSpaceChargeOn;
    const int limit = spaceCharge ? 4 : 2;
    double steps[4] = {r.Steps[0], r.Steps[1], r.Steps[2], r.Steps[3]};
    double m0[4];
    // Read without a rebuild, so the element matrices must match the present strengths on entry.
    OneTurnCouplingBlock(r.Position, m0);
    double previous = Norm(m0);
    // Two rows naming one series move the block alike: singular by construction.
    const bool sameSeries = FitSameSeries(4, r.Units);
    double base[4];
    for (int k = 0; k < 4; ++k) base[k] = CouplingStrength(r.Units[k]);
    for (int iteration = 1;; ++iteration) {
        result.Iterations = iteration;
        if (spaceCharge)
            for (double& s : steps) s *= 0.7;
        TFitMatrix J{};
        for (int k = 0; k < 4; ++k) {
            WriteCouplingStrength(r.Units[k], base[k] + steps[k]);
            Matrices();
            double m[4];
            OneTurnCouplingBlock(r.Position, m);
            for (int row = 0; row < 4; ++row) J[row][k] = (m[row] - m0[row]) / steps[k];
            // Resets the strength alone; the element matrices stay displaced until the next
            // Matrices call, which follows the next write.
            WriteCouplingStrength(r.Units[k], base[k]);
        }
        double increment[4] = {0, 0, 0, 0};
        // For a repeated series the determinant is not computed, so rounding cannot let a singular
        // matrix through.
        if (sameSeries || std::fabs(FitDeterminant(4, J)) < DegenerateDeterminant) {
            Screen->SetCursor(crDefault);
            ShowErrorCode("RE-SETTING ORIGINAL VALUES", 608);
            // The increments stay zero, so the loop below writes the base strengths back.
            result.Degenerate = true;
        } else {
            FitInvert(4, J);
            // After FitInvert J holds the inverse, and the target block is zero, hence the minus
            // sign. In one dimension, a block value of 0.02 with a response of 4 gives an
            // increment of -0.005.
            for (int i = 0; i < 4; ++i)
                for (int k = 0; k < 4; ++k) increment[i] -= J[i][k] * m0[k];
        }
        for (int k = 0; k < 4; ++k) {
            WriteCouplingStrength(r.Units[k], base[k] + increment[k]);
            steps[k] = increment[k];
        }
        // The block has to be read from the new strengths, not from the last displaced trial.
        Matrices();
        double m[4];
        OneTurnCouplingBlock(r.Position, m);
        const double residual = Norm(m);
        if (result.Degenerate || !(residual < previous) || residual < DecoupledResidual || iteration == limit) break;
        // A zero increment cannot serve as the next finite-difference step.
        if (steps[0] == 0 || steps[1] == 0 || steps[2] == 0 || steps[3] == 0) break;
        previous = residual;
        for (int k = 0; k < 4; ++k) {
            // The accepted point becomes the next start; block and strengths must be renewed
            // together, or the differences would refer to two lattices.
            m0[k] = m[k];
            base[k] = CouplingStrength(r.Units[k]);
        }
    }
    OneTurnCouplingBlock(r.Position, result.Block);
    result.Residual = Norm(result.Block);
    return result;
}

namespace {
// Far tighter than the limit that ends the iteration: a start at 5e-4 is not reported as matched
// and still gets one pass, although a pass ending there would stop the loop.
constexpr double MatchedResidual = 1e-8;

// Rows 1-4 carry a skew gradient or an axial field, rows 5-6 a gradient; each write reaches the whole series.
double TuneFitStrength(int row, int unit) { return row < 4 ? CouplingStrength(unit) : GradientValue(unit); }
void WriteTuneFitStrength(int row, int unit, double v) {
    if (row < 4) WriteCouplingStrength(unit, v);
    else WriteGradient(unit, v);
}

// Block elements and tune errors count with equal weight. TuneMode1 and TuneMode2 are read from
// the globals, so the block passed in must come from the same evaluation.
double TuneFitResidual(const double* block, const TDecouplingTuneRequest& r) {
    const double d1 = TuneMode1 - r.Q1, d2 = TuneMode2 - r.Q2;
    return std::sqrt(block[0] * block[0] + block[1] * block[1] + block[2] * block[2] + block[3] * block[3] +
                     d1 * d1 + d2 * d2);
}
}  // namespace

// Rebuilds the matrices, then fills the block and computes the normal modes from them. Returns 1
// when the modes are usable and 3 when unstable; the block is filled in both cases. The selector
// affects only the message: 1 stays silent for callers that have a fallback, 2 and 3 have their
// own texts, and other values show the general one.
int EvaluateDecoupling(int position, int selector, double* block) {
    Matrices();
    OneTurnCouplingBlock(position, block);
    int status = 0, failedAt = 0;
    TengEdwardsRing(status, failedAt);
    if (status != 3) return 1;
    Screen->SetCursor(crDefault);
    if (selector == 1) return 3;
    const char* text = selector == 2   ? "Normal-mode matrix unstable. Try reducing step sizes."
                       : selector == 3 ? "Normal-mode matrix unstable at fitting point.Try reducing step size."
                                       : "UNSTABLE";
    MessageBox(text, "RE-SETTING", MB_OK | MB_ICONINFORMATION);
    return 3;
}

TDecouplingTuneResult RunDecouplingTuneFit(const TDecouplingTuneRequest& r) {
    TDecouplingTuneResult result;
    const bool spaceCharge = IncoherentSpaceChargeOn || CoherentSpaceChargeOn;
    const int limit = spaceCharge ? 4 : 2;
    // The start is evaluated afresh: the matrices and mode tunes left by an earlier command may be stale.
    double m0[4];
    // No strength has been written yet, so an unstable start returns with the lattice unchanged.
    if (EvaluateDecoupling(r.Position, 0, m0) != 1) {
        result.Unstable = true;
        return result;
    }
    double t0[2] = {TuneMode1, TuneMode2};
    double previous = TuneFitResidual(m0, r);
    // Takes the mode tunes as they stand at the moment of the call, so it must follow an
    // evaluation of the lattice that the block belongs to.
    auto finish = [&](const double* block) {
        for (int k = 0; k < 4; ++k) result.Block[k] = block[k];
        result.Modes[0] = TuneMode1;
        result.Modes[1] = TuneMode2;
        result.Residual = TuneFitResidual(block, r);
    };
    if (previous < MatchedResidual) {
        Screen->SetCursor(crDefault);
        MessageBox("Ring appears to be already matched.", "NO ACTION", MB_OK | MB_ICONERROR);
        result.AlreadyMatched = true;
        finish(m0);
        return result;
    }
    double steps[6], base[6];
    for (int k = 0; k < 6; ++k) {
        steps[k] = r.Steps[k];
        base[k] = TuneFitStrength(k, r.Units[k]);
    }
    // Two rows naming one series move every condition alike: singular by construction.
    const bool sameSeries = FitSameSeries(4, r.Units) || FitSameSeries(2, r.Units + 4);
    double m[4];
    for (int iteration = 1;; ++iteration) {
        result.Iterations = iteration;
        if (spaceCharge) {
            steps[0] *= 0.7;
            steps[1] *= 0.7;
        }
        double J[6][6] = {};
        bool lost = false;
        for (int j = 0; j < 6 && !lost; ++j) {
            WriteTuneFitStrength(j, r.Units[j], base[j] + steps[j]);
            // The first trial fails silently because the opposite sign is still to be tried; a
            // message appears only if that fails too. The stored step changes sign, so the later
            // division matches the displacement.
            if (EvaluateDecoupling(r.Position, 1, m) != 1) {
                steps[j] = -steps[j];
                WriteTuneFitStrength(j, r.Units[j], base[j] + steps[j]);
                lost = EvaluateDecoupling(r.Position, 2, m) != 1;
            }
            if (!lost) {
                const double y[6] = {m[0] - m0[0], m[1] - m0[1], m[2] - m0[2],
                                     m[3] - m0[3], TuneMode1 - t0[0], TuneMode2 - t0[1]};
                for (int row = 0; row < 6; ++row) J[row][j] = y[row] / steps[j];
            }
            // Also runs when both signs failed, so no unit is left displaced.
            WriteTuneFitStrength(j, r.Units[j], base[j]);
        }
        double increment[6] = {0, 0, 0, 0, 0, 0};
        if (!lost) {
            // The block elements aim at zero and the mode tunes at Q1 and Q2: with Q1 = 0.28 and a
            // present tune of 0.25 the entry is 0.03.
            const double rhs[6] = {-m0[0], -m0[1], -m0[2], -m0[3], r.Q1 - t0[0], r.Q2 - t0[1]};
            for (int a = 0; a < 6; ++a) {
                for (int b = 0; b < 6; ++b) SolverMatrix[a + 1][b + 1] = J[a][b];
                SolverRHS[a + 1][1] = rhs[a];
            }
            int status = 0;
            // For a repeated series the inversion is skipped and status stays 0; the test below
            // treats this like a failed inversion.
            if (!sameSeries) InvertMatrixGJ(status, 6, 1);
            if (sameSeries || status != 1) {
                Screen->SetCursor(crDefault);
                MessageBox("Matrix inversion failed.  Could be degenerate.  \r\nCheck that two correctors do not "
                           "have identical effects.",
                           "RE-SETTING ORIGINAL VALUES", MB_OK | MB_ICONERROR);
                result.Degenerate = true;
            } else {
                for (int a = 0; a < 6; ++a) increment[a] = SolverRHS[a + 1][1];
            }
        }
        // When no response was found or the system is degenerate, the increments are zero and this
        // restores the base strengths.
        for (int k = 0; k < 6; ++k) {
            WriteTuneFitStrength(k, r.Units[k], base[k] + increment[k]);
            // The increments are the next finite-difference steps; a zero one cannot divide.
            if (increment[k] != 0) steps[k] = increment[k];
        }
        // Needed even after a restore, since matrices, block and mode tunes still belong to the
        // last trial. The unstable exit skips finish, so Block, Modes and Residual are not filled.
        if (EvaluateDecoupling(r.Position, 3, m) != 1) {
            result.Unstable = true;
            return result;
        }
        if (result.Degenerate) break;
        const double residual = TuneFitResidual(m, r);
        // The negation catches a NaN residual too. A pass that found no response also ends here,
        // because unchanged strengths cannot lower the residual.
        if (!(residual < previous)) {
            // No gain: the strengths of the iteration's start come back.
            for (int k = 0; k < 6; ++k) WriteTuneFitStrength(k, r.Units[k], base[k]);
            // Evaluated again so that m and the mode tunes, which finish reads, describe the
            // restored strengths.
            EvaluateDecoupling(r.Position, 1, m);
            break;
        }
        if (residual < DecoupledResidual || iteration == limit) break;
        previous = residual;
        // Block, mode tunes and strengths move to the accepted point together, as the next
        // differences are taken against all three.
        for (int k = 0; k < 4; ++k) m0[k] = m[k];
        t0[0] = TuneMode1;
        t0[1] = TuneMode2;
        for (int k = 0; k < 6; ++k) base[k] = TuneFitStrength(k, r.Units[k]);
    }
    finish(m);
    return result;
}

}  // namespace latticor
