// Lattices shared by the Twiss, integral, survey and chromaticity tests.
#include "TwissTestLattices.h"

#include <cmath>
#include <numbers>

#include "OpticsTestSupport.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/MatrixStore.h"
#include "optics/TwissPropagation.h"
#include "support/PeriodicRing.h"

namespace latticor::testing {

namespace {

void ThinLens(int i, const std::string& name, double kl, double dpp) {
    AddUnit(i, "THINQ", name, 0);
    ThinQuadKL[i] = kl;
    TMatrix6 M = TMatrix6::Identity();
    M(2, 1) = kl / (1 + dpp);   // x' += KL x, focusing for KL < 0
    M(4, 3) = -kl / (1 + dpp);  // z' -= KL z
    StoreElemMatrix(M, i);
}

void Drift(int i, const std::string& name, double L) {
    AddUnit(i, "DRIFT", name, L);
    TMatrix6 M = TMatrix6::Identity();
    M(1, 2) = L;
    M(3, 4) = L;
    StoreElemMatrix(M, i);
}

}  // namespace

void BuildThinFodoRing(int cells, double f, double L, double dpp) {
    SetProtonBeam(1.0);
    int i = 0;
    for (int c = 0; c < cells; ++c) {
        ThinLens(++i, "QF", -1 / f, dpp);
        Drift(++i, "D", L);
        ThinLens(++i, "QD", 1 / f, dpp);
        Drift(++i, "D", L);
    }
    // The products are built from the stored element matrices, so this comes after the last unit
    // is in place.
    StoreLatticeProducts(UnitCount);
}

void BuildFodoSbendRing(int cells) {
    // The beam takes kinetic energy, so the rest mass comes off the 2 GeV total.
    SetProtonBeam(2.0 - ProtonMass);
    // Each cell holds two bends, so 2 * cells of them close one full turn: 8 cells give 16 bends
    // of pi / 8.
    const double angle = 2 * std::numbers::pi / (2 * cells);
    int i = 0;
    for (int c = 0; c < cells; ++c) {
        AddUnit(++i, "QUADR", "QF", 0.5);
        QuadK[i] = -0.8;
        AddUnit(++i, "DRIFT", "D1", 0.5);
        AddUnit(++i, "SBEND", "B", 2.0);
        BendAngleX[i] = angle;
        AddUnit(++i, "DRIFT", "D1", 0.5);
        AddUnit(++i, "QUADR", "QD", 0.5);
        QuadK[i] = 0.8;
        AddUnit(++i, "DRIFT", "D1", 0.5);
        AddUnit(++i, "SBEND", "B", 2.0);
        BendAngleX[i] = angle;
        AddUnit(++i, "DRIFT", "D1", 0.5);
    }
    ElemMatrices(false);
}

bool AnalyseRing() { return PeriodicRingOptics(); }

std::string TestDataPath(const std::string& name) { return std::string(LATTICOR_TEST_DATA) + "/" + name; }

}  // namespace latticor::testing
