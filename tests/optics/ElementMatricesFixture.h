// The element-matrix tests' fixture, a proton beam of 0.5 GeV, and the closed forms of the plane block and the
// quadrupole written out independently of the library.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "OpticsTestSupport.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/OrbitAxis.h"
#include "optics/ElementMatrices.h"
#include "optics/HelicalMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/MagnetPassage.h"
#include "optics/MagneticMatrices.h"
#include "optics/OrbitPathPassage.h"
#include "optics/RFMatrices.h"

namespace latticor::testing {

// The plane block of strength K (positive focuses) written out here, independent of the library.
inline void Block(TMatrix6& M, int first, double K, double L) {
    double c, s12, s21;
    if (K > 0) {
        const double w = std::sqrt(K);
        c = std::cos(w * L); s12 = std::sin(w * L) / w; s21 = -w * std::sin(w * L);
    } else if (K < 0) {
        const double w = std::sqrt(-K);
        c = std::cosh(w * L); s12 = std::sinh(w * L) / w; s21 = w * std::sinh(w * L);
    } else {
        c = 1; s12 = L; s21 = 0;
    }
    M(first, first) = M(first + 1, first + 1) = c;
    M(first, first + 1) = s12;
    M(first + 1, first) = s21;
}

// Quadrupole of strength k (x'' = k x, z'' = -k z) over L at gamma.
inline TMatrix6 QuadClosedForm(double k, double L, double gamma) {
    TMatrix6 M = TMatrix6::Identity();
    Block(M, 1, -k, L);
    Block(M, 3, k, L);
    M(5, 6) = L / (gamma * gamma);
    return M;
}

class ElementMatricesTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        SetProtonBeam(0.5);
        gamma = BeamGamma();
    }
    TMatrix6 Build(int i = 1) {
        ElemMatrix(i, false);
        return MatrixAt(i);
    }
    double gamma = 1;
};

}  // namespace latticor::testing
