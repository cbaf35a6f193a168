// The decoupling fit of the one-turn matrix.
#include "matching/DecouplingFit.h"

#include <cmath>

#include "core/Globals.h"
#include "core/ShellServices.h"
#include "matching/CouplingFit.h"
#include "matching/FitCommon.h"
#include "optics/ElementMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/SpaceChargeMatrices.h"
#include "platform/Forms.h"

namespace latticor {

namespace {
constexpr double DegenerateDeterminant = 1e-6;
constexpr double DecoupledResidual = 1e-3;

void Matrices() {
    if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn) {
        int status = 0;
        ElemMatricesSpaceCharge(status, false);
    } else {
        ElemMatrices(false);
    }
}

double Norm(const double* b) { return std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3]); }
}  // namespace

void OneTurnCouplingBlock(int p, double* block) {
    const int n = UnitCount;
    // The exit of the ring is the entrance of position 1.
    if (p > n) p = 1;
    TMatrix6 M;
    if (p == 1) MatrixProductRange(1, n, M);
    else MatrixProductRange(p, p - 1, M);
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
            WriteCouplingStrength(r.Units[k], base[k]);
        }
        double increment[4] = {0, 0, 0, 0};
        if (sameSeries || std::fabs(FitDeterminant(4, J)) < DegenerateDeterminant) {
            Screen->SetCursor(crDefault);
            ShowErrorCode("RE-SETTING ORIGINAL VALUES", 608);
            result.Degenerate = true;
        } else {
            FitInvert(4, J);
            for (int i = 0; i < 4; ++i)
                for (int k = 0; k < 4; ++k) increment[i] -= J[i][k] * m0[k];
        }
        for (int k = 0; k < 4; ++k) {
            WriteCouplingStrength(r.Units[k], base[k] + increment[k]);
            steps[k] = increment[k];
        }
        Matrices();
        double m[4];
        OneTurnCouplingBlock(r.Position, m);
        const double residual = Norm(m);
        if (result.Degenerate || !(residual < previous) || residual < DecoupledResidual || iteration == limit) break;
        // A zero increment cannot serve as the next finite-difference step.
        if (steps[0] == 0 || steps[1] == 0 || steps[2] == 0 || steps[3] == 0) break;
        previous = residual;
        for (int k = 0; k < 4; ++k) {
            m0[k] = m[k];
            base[k] = CouplingStrength(r.Units[k]);
        }
    }
    OneTurnCouplingBlock(r.Position, result.Block);
    result.Residual = Norm(result.Block);
    return result;
}

}  // namespace latticor
