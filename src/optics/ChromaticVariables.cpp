// Chromatic W-vector from the reference Twiss functions of the graph store and the current ones.
#include "optics/ChromaticVariables.h"

#include <cmath>

#include "core/Globals.h"
#include "core/GraphStore.h"

namespace latticor {

namespace {

// One plane: (beta0, alpha0) in the pairs, (beta, alpha) the current tables; b = (beta - beta0) / s and
// a = (alpha beta0 - alpha0 beta) / s with s = sqrt(beta0 beta) dp/p.
void WVector(PosPairTable& pairs, const PosTable& beta, const PosTable& alpha, double dpp, int n) {
    for (int i = 1; i <= n + 1; ++i) {
        const double b0 = pairs[2 * i - 1], a0 = pairs[2 * i];
        const double s = std::sqrt(b0 * beta[i]) * dpp;
        pairs[2 * i - 1] = (beta[i] - b0) / s;
        pairs[2 * i] = (alpha[i] * b0 - a0 * beta[i]) / s;
    }
}

}  // namespace

void ChromaticVariables(int& status) {
    if (OffAxisCurrent < 1 || OffAxisCurrent > OffAxisCount || OffAxisOrbits[OffAxisCurrent].DpP == 0) {
        status = 2;
        return;
    }
    const double dpp = OffAxisOrbits[OffAxisCurrent].DpP;
    int count = 0, clipFirst = 0, clipLast = 0;
    bool flag = false;
    int loaded = 0;
    LoadTempGraph(loaded, 450, 451, 0, count, clipFirst, clipLast, ElemHalfWidthDipole, ElemHalfWidthQuad,
                  ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid, ElemHalfWidthThinLens,
                  ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, flag, 1);
    if (loaded != 1) {
        status = 3;
        return;
    }
    const int n = UnitCount;
    WVector(ResultPairsX, BetaX, AlphaX, dpp, n);
    WVector(ResultPairsZ, BetaZ, AlphaZ, dpp, n);
    status = 1;
}

}  // namespace latticor
