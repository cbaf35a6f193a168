// Products of element matrices over stretches of the lattice (with wrap-round), the decoupled and the
// longitudinal products, and the block routines of the sigma-matrix code.
#include <cmath>
#include <tuple>
#include <utility>

#include "OpticsTestSupport.h"
#include "core/Globals.h"
#include "optics/LatticeProducts.h"

namespace latticor::testing {
namespace {

class LatticeProductsTest : public LatticorTest {
protected:
    // Unit i gets a distinct, non-commuting matrix.
    static TMatrix6 Distinct(int i) {
        TMatrix6 M = TMatrix6::Identity();
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 6; ++c) M(r, c) += 0.01 * std::sin(1.3 * i + 0.7 * r + 0.3 * c * c);
        return M;
    }
    void FillLattice(int n) {
        for (int i = 1; i <= n; ++i) {
            AddUnit(i, "QUADR", "Q" + std::to_string(i), 0.5);
            StoreElemMatrix(Distinct(i), i);
        }
    }
};

TEST_F(LatticeProductsTest, StretchesMultiplyInBeamOrderAndWrapRoundTheRing) {
    FillLattice(6);
    TMatrix6 M;
    MatrixProductRange(3, 3, M);
    EXPECT_EQ(M.m, Distinct(3).m);
    MatrixProductRange(6, 1, M);
    ExpectMatrixClose(M, Mul(Distinct(1), Distinct(6)), 1e-14, 1e-15, "R(1) R(N), to rounding");
    MatrixProductRange(5, 2, M);
    ExpectMatrixClose(M, Mul(Distinct(2), Mul(Distinct(1), Mul(Distinct(6), Distinct(5)))), 1e-14, 1e-15,
                      "units 5, 6, 1, 2, to rounding");
    MatrixProductRange(1, 6, M);
    TMatrix6 expected = Distinct(1);
    for (int k = 2; k <= 6; ++k) expected = Mul(Distinct(k), expected);
    ExpectMatrixClose(M, expected, 1e-14, 1e-15, "whole lattice, to rounding");
}

TEST_F(LatticeProductsTest, DecoupledProductTreatsCoupledUnitsAsTheRuleSays) {
    // Unit 1 a SKEWQ (drift blocks at the start of a stretch whatever its matrix), unit 2 a SKEWQ later on,
    // unit 3 a ROTPL (skipped after the first unit).
    FillLattice(3);
    UnitType[1] = "SKEWQ";
    UnitType[2] = "SKEWQ";
    UnitType[3] = "ROTPL";
    TMatrix6 MX, MZ;
    DecoupledProductRange(1, 3, MX, MZ);
    const TMatrix6 u2 = Distinct(2);
    const double L = UnitLength[1];
    // Without coupling elements in the lattice unit 2 contributes its own plane blocks.
    ExpectClose(MX(1, 1), u2(1, 1), 1e-14, 1e-15, "plane block of unit 2 times the drift");
    ExpectClose(MX(1, 2), u2(1, 1) * L + u2(1, 2), 1e-14, 1e-15, "plane block of unit 2 times the drift");
    ExpectClose(MX(1, 3), u2(1, 6), 1e-14, 1e-15, "dispersion column gains R16");
    ExpectClose(MZ(2, 2), u2(4, 3) * L + u2(4, 4), 1e-14, 1e-15, "vertical block of unit 2 times the drift");
    ExpectClose(MZ(2, 3), u2(4, 6), 1e-14, 1e-15, "dispersion column gains R46");

    CouplingElementsPresent = true;  // unit 2 has cross-plane entries: now a drift too
    DecoupledProductRange(1, 3, MX, MZ);
    EXPECT_DOUBLE_EQ(MX(1, 2), 2 * L);
    EXPECT_EQ(MX(1, 3), 0.0);
    EXPECT_DOUBLE_EQ(MZ(1, 2), 2 * L);

    // A ROTPL first in the stretch contributes its own diagonal blocks.
    DecoupledProductRange(3, 3, MX, MZ);
    EXPECT_EQ(MX(1, 1), Distinct(3)(1, 1));
    EXPECT_EQ(MZ(2, 2), Distinct(3)(4, 4));
}

// The stored decoupled product of the whole lattice equals the separate decoupled product entry for entry,
// whether it is read from the full product (every unit uncoupled with R65 = 0, R66 = 1) or formed apart: a
// plain lattice, one with a cavity's R65 and R66, a coupled unit, a skew quadrupole first, a NaN in row 5.
TEST_F(LatticeProductsTest, StoredDecoupledProductEqualsTheSeparateOne) {
    // Uncoupled matrices: the plane blocks, row 5 in full and R65, R66 of a unit without RF.
    auto plainUnit = [](int i) {
        TMatrix6 M = Distinct(i);
        for (auto [r, c] : {std::pair{1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {3, 1}, {3, 2}, {3, 5},
                            {4, 1}, {4, 2}, {4, 5}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}})
            M(r, c) = 0;
        M(6, 6) = 1;
        return M;
    };
    struct Case {
        const char* what;
        int unit;  // 0: none changed
        void (*change)(TMatrix6&);
        const char* type;
    };
    const Case cases[] = {
        {"every unit plain", 0, nullptr, "QUADR"},
        {"a cavity's R65", 4, [](TMatrix6& M) { M(6, 5) = 0.02; }, "RFCAV"},
        {"an accelerating cavity's R66", 4, [](TMatrix6& M) { M(6, 6) = 0.98; }, "RFCAV"},
        {"a coupled unit", 3, [](TMatrix6& M) { M(1, 3) = 0.01; }, "QUADR"},
        {"a skew quadrupole first", 1, [](TMatrix6&) {}, "SKEWQ"},
        {"a NaN in row 5", 2, [](TMatrix6& M) { M(5, 1) = NAN; }, "QUADR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = 7;
        for (int i = 1; i <= n; ++i) {
            AddUnit(i, "QUADR", "Q" + std::to_string(i), 0.5);
            TMatrix6 M = plainUnit(i);
            if (i == c.unit) {
                UnitType[i] = c.type;
                c.change(M);
            }
            StoreElemMatrix(M, i);
        }
        StoreLatticeProducts(n);
        TMatrix6 MX, MZ;
        DecoupledProductRange(1, n, MX, MZ);
        const TMatrix6 stored = MatrixAt(n + 2);
        auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        for (auto [r, c2, want] : {std::tuple{1, 1, MX(1, 1)}, {1, 2, MX(1, 2)}, {1, 6, MX(1, 3)},
                                   {2, 1, MX(2, 1)}, {2, 2, MX(2, 2)}, {2, 6, MX(2, 3)}, {3, 3, MZ(1, 1)},
                                   {3, 4, MZ(1, 2)}, {3, 6, MZ(1, 3)}, {4, 3, MZ(2, 1)}, {4, 4, MZ(2, 2)},
                                   {4, 6, MZ(2, 3)}})
            EXPECT_TRUE(same(stored(r, c2), want)) << r << c2 << ": " << stored(r, c2) << " against " << want;
    }
}

TEST_F(LatticeProductsTest, StoreDecoupledMatrixClearsCrossTermsAndKeepsRowsFiveAndSix) {
    StoreElemMatrix(Distinct(4), 9);
    TMatrix6 MX, MZ;
    MX(1, 1) = 2; MX(1, 2) = 3; MX(1, 3) = 4; MX(2, 1) = 5; MX(2, 2) = 6; MX(2, 3) = 7;
    MZ(1, 1) = -2; MZ(1, 2) = -3; MZ(1, 3) = -4; MZ(2, 1) = -5; MZ(2, 2) = -6; MZ(2, 3) = -7;
    StoreDecoupledMatrix(MX, MZ, 9);
    const TMatrix6 M = MatrixAt(9);
    EXPECT_EQ(M(1, 2), 3); EXPECT_EQ(M(1, 6), 4); EXPECT_EQ(M(2, 6), 7);
    EXPECT_EQ(M(3, 4), -3); EXPECT_EQ(M(3, 6), -4); EXPECT_EQ(M(4, 6), -7);
    for (auto [r, c] : {std::pair{1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {1, 5}, {4, 5}})
        EXPECT_EQ(M(r, c), 0.0) << r << c;
    for (int c = 1; c <= 6; ++c) {
        EXPECT_EQ(M(5, c), Distinct(4)(5, c));
        EXPECT_EQ(M(6, c), Distinct(4)(6, c));
    }
}

TEST_F(LatticeProductsTest, LongitudinalProductUsesTheDispersionCorrectedR56) {
    FillLattice(3);
    UnitType[2] = "ROTPL";
    DispX[1] = 1.2; DispPrimeX[1] = -0.1; DispZ[1] = 0.3; DispPrimeZ[1] = 0.05;
    DispX[3] = 0.4;
    TMatrix6 M;
    LongProductRange(1, 3, M);
    const TMatrix6 u1 = Distinct(1), u3 = Distinct(3);
    const double c1 = u1(5, 1) * 1.2 - u1(5, 2) * 0.1 + u1(5, 3) * 0.3 + u1(5, 4) * 0.05 + u1(5, 6);
    const double c3 = u3(5, 1) * 0.4 + u3(5, 6);
    ExpectClose(M(5, 5), u3(5, 5) * u1(5, 5) + c3 * u1(6, 5), 1e-14, 1e-15, "unit 2 (ROTPL) skipped");
    ExpectClose(M(5, 6), u3(5, 5) * c1 + c3 * u1(6, 6), 1e-14, 1e-15, "corrected R56 of units 1 and 3");
    ExpectClose(M(6, 6), u3(6, 5) * c1 + u3(6, 6) * u1(6, 6), 1e-14, 1e-15, "longitudinal block product");
    EXPECT_EQ(M(1, 2), u1(1, 2));  // the transverse entries stay those of unit 1
}

TEST_F(LatticeProductsTest, BlockRoutines) {
    TMatrix6 A = Distinct(1), keep = Distinct(1);
    TransposeMatrixN(7, A);
    EXPECT_EQ(A.m, keep.m);
    TransposeMatrixN(1, A);
    EXPECT_EQ(A.m, keep.m);
    TransposeMatrixN(4, A);
    EXPECT_EQ(A(1, 4), keep(4, 1));
    EXPECT_EQ(A(5, 1), keep(5, 1));

    TMatrix6 B = Distinct(2), C = Distinct(1);
    MultiplyMatrixN(4, B, C);
    EXPECT_DOUBLE_EQ(C(2, 3), keep(2, 1) * B(1, 3) + keep(2, 2) * B(2, 3) + keep(2, 3) * B(3, 3) +
                                  keep(2, 4) * B(4, 3));
    EXPECT_EQ(C(5, 5), keep(5, 5));

    StoreSigmaMatrix(Distinct(3), 4);
    EXPECT_EQ(Sigma23[4], Distinct(3)(2, 3));
    TMatrix6 S;
    for (int k = 0; k < 36; ++k) S.m[k] = 9.0;
    LoadSigmaMatrix(4, S);
    EXPECT_EQ(S(4, 4), Distinct(3)(4, 4));
    EXPECT_EQ(S(1, 5), 9.0);
    EXPECT_EQ(S(6, 6), 9.0);

    FillLattice(2);
    CopyElemMatrix(1, 2);
    EXPECT_EQ(MatrixAt(2).m, Distinct(1).m);
}

}  // namespace
}  // namespace latticor::testing
