// Matrix record transfer, determinants and inverses, the 2x2 premultiplication, the end-value integrals and
// the roll rotation.
#include <cmath>

#include "OpticsTestSupport.h"
#include "core/Globals.h"
#include "optics/MatrixStore.h"

namespace latticor::testing {
namespace {

// Checks the matrix helpers through small cases whose results are known by hand or by multiplying
// back. Matrices go into the global per-element tables and are read back from them, while the
// inverses and the 2x2 product work in place on plain doubles, so the tests keep a separate copy
// or literal of the input. Exact comparison is used where the values are moved or are small whole
// numbers, and a tolerance where rounding enters.
class MatrixStoreTest : public LatticorTest {};

// Entry (r, c) sits at index 6(r-1)+(c-1) and holds that index plus 1.5. All 36 values differ, are
// nonzero and are exact in binary, so a swapped or skipped entry shows up under plain equality.
TMatrix6 Numbered() {
    TMatrix6 M;
    for (int k = 0; k < 36; ++k) M.m[k] = k + 1.5;
    return M;
}

TEST_F(MatrixStoreTest, StoreAndLoadMoveEveryEntryToItsOwnTable) {
    StoreElemMatrix(Numbered(), 7);
    EXPECT_EQ(R11[7], 1.5);
    EXPECT_EQ(R23[7], 6 + 2 + 1.5);  // entry (2, 3) at index 8
    EXPECT_EQ(R66[7], 35 + 1.5);
    // The neighbouring slot must still be zero, which shows that the store touched index 7 alone.
    EXPECT_EQ(R23[6], 0.0);
    TMatrix6 back;
    LoadElemMatrix(7, back);
    EXPECT_EQ(back.m, Numbered().m);
}

TEST_F(MatrixStoreTest, LoadElemMatrix4KeepsTheLongitudinalEntries) {
    StoreElemMatrix(Numbered(), 3);
    TMatrix6 M;
    // -1 occurs nowhere in Numbered(), whose smallest entry is 1.5, so an overwritten entry in row
    // or column 5 or 6 cannot pass unnoticed.
    for (int k = 0; k < 36; ++k) M.m[k] = -1.0;
    LoadElemMatrix4(3, M);
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) {
            const double expected = (r <= 4 && c <= 4) ? Numbered()(r, c) : -1.0;
            EXPECT_EQ(M(r, c), expected) << r << c;
        }
}

TEST_F(MatrixStoreTest, InversesOfRegularMatricesAndSingularOnesLeftAlone) {
    double a = 1, b = 2, c = 2, d = 4;
    // The determinant is 1*4 - 2*2 = 0, so the call returns false and must leave all four
    // arguments as they were.
    EXPECT_FALSE(Invert2x2(a, b, c, d));
    EXPECT_EQ(a, 1); EXPECT_EQ(b, 2); EXPECT_EQ(c, 2); EXPECT_EQ(d, 4);
    a = 2, b = 0, c = 0, d = 4;
    EXPECT_TRUE(Invert2x2(a, b, c, d));
    EXPECT_EQ(a, 0.5); EXPECT_EQ(b, 0.0); EXPECT_EQ(c, 0.0); EXPECT_EQ(d, 0.25);

    double m3[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};
    // The inverse overwrites m3, so this copy supplies the A in the product check below. Its
    // determinant is 2*(12-1) - 1*(4-0) = 18.
    const double o3[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};
    EXPECT_DOUBLE_EQ(Det3x3(o3[0], o3[1], o3[2], o3[3], o3[4], o3[5], o3[6], o3[7], o3[8]), 18.0);
    EXPECT_TRUE(Invert3x3(m3[0], m3[1], m3[2], m3[3], m3[4], m3[5], m3[6], m3[7], m3[8]));
    for (int r = 0; r < 3; ++r)
        for (int c3 = 0; c3 < 3; ++c3) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += o3[3 * r + k] * m3[3 * k + c3];
            ExpectClose(s, r == c3 ? 1.0 : 0.0, 0, 1e-15, "A inv(A) = I to rounding");
        }
    // Row two is twice row one, which makes the matrix singular.
    double s3[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    EXPECT_FALSE(Invert3x3(s3[0], s3[1], s3[2], s3[3], s3[4], s3[5], s3[6], s3[7], s3[8]));
    EXPECT_EQ(s3[4], 4.0);

    const double o4[16] = {4, 1, 0, 2, 1, 3, 1, 0, 0, 1, 5, 1, 2, 0, 1, 6};
    double m4[16];
    for (int k = 0; k < 16; ++k) m4[k] = o4[k];
    EXPECT_TRUE(Invert4x4(m4[0], m4[1], m4[2], m4[3], m4[4], m4[5], m4[6], m4[7], m4[8], m4[9], m4[10], m4[11],
                          m4[12], m4[13], m4[14], m4[15]));
    for (int r = 0; r < 4; ++r)
        for (int c4 = 0; c4 < 4; ++c4) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += o4[4 * r + k] * m4[4 * k + c4];
            ExpectClose(s, r == c4 ? 1.0 : 0.0, 0, 1e-14, "A inv(A) = I to rounding");
        }
    // Again row two is twice row one, so the determinant vanishes and the entries must survive the
    // refused inversion.
    double z4[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 1, 0};
    EXPECT_DOUBLE_EQ(Det4x4(z4[0], z4[1], z4[2], z4[3], z4[4], z4[5], z4[6], z4[7], z4[8], z4[9], z4[10],
                            z4[11], z4[12], z4[13], z4[14], z4[15]), 0.0);
    EXPECT_FALSE(Invert4x4(z4[0], z4[1], z4[2], z4[3], z4[4], z4[5], z4[6], z4[7], z4[8], z4[9], z4[10], z4[11],
                           z4[12], z4[13], z4[14], z4[15]));
    EXPECT_EQ(z4[0], 1.0);
    EXPECT_EQ(z4[7], 8.0);
}

TEST_F(MatrixStoreTest, Premult2x2UsesTheOldEntriesThroughout) {
    double m11 = 1, m12 = 2, m21 = 3, m22 = 4;
    // The first row is replaced before the second is formed: m21 must come from the old m11 = 1,
    // whereas the new value 3 would give 3.
    Premult2x2(m11, m12, m21, m22, 0, 1, 1, 0);  // row swap
    EXPECT_EQ(m11, 3); EXPECT_EQ(m12, 4); EXPECT_EQ(m21, 1); EXPECT_EQ(m22, 2);
}

TEST_F(MatrixStoreTest, EndValueIntegralsAreExactForCubics) {
    // Arguments are value and slope at the start, value and slope at the end, then the length.
    EXPECT_DOUBLE_EQ(IntegrateEnds(1, 0, 1, 0, 2), 2.0);
    EXPECT_DOUBLE_EQ(IntegrateEnds(0, 1, 1, 1, 1), 0.5);
    // f = s^3 on [0, 2]: integral 4.
    EXPECT_DOUBLE_EQ(IntegrateEnds(0, 0, 8, 12, 2), 4.0);
    // f = s, g = s^2 on [0, 1]: the product s^3 integrates to 1/4.
    EXPECT_DOUBLE_EQ(IntegrateProductEnds(0, 0, 1, 0, 1, 1, 1, 2, 1), 0.25);
    // Values and slopes alternate between f and g at each end. With g = 1 and zero slope the
    // product is f itself, so both routines must agree.
    EXPECT_DOUBLE_EQ(IntegrateProductEnds(0.3, 1, 0.7, 0, 1.1, 1, -0.2, 0, 1.7), IntegrateEnds(0.3, 0.7, 1.1, -0.2, 1.7));
}

TEST_F(MatrixStoreTest, RollIsRotMinusATimesRTimesRotA) {
    TMatrix6 rot;
    RotationMatrix6(rot, 0.3);
    EXPECT_DOUBLE_EQ(rot(1, 1), std::cos(0.3));
    EXPECT_DOUBLE_EQ(rot(1, 3), std::sin(0.3));
    EXPECT_DOUBLE_EQ(rot(2, 4), std::sin(0.3));
    EXPECT_DOUBLE_EQ(rot(3, 1), -std::sin(0.3));
    EXPECT_DOUBLE_EQ(rot(4, 2), -std::sin(0.3));
    EXPECT_EQ(rot(5, 5), 1.0);
    EXPECT_EQ(rot(1, 2), 0.0);

    StoreElemMatrix(Numbered(), 2);
    // The roll rewrites slot 2 in place, so the matrix has to be stored first. Numbered() is not
    // symmetric, so rolling by the opposite angle would give a different result.
    ApplyRoll(2, 0.7);
    ExpectMatrixClose(MatrixAt(2), Rolled(Numbered(), 0.7), 1e-14, 1e-13, "roll convention, to rounding");
}

}  // namespace
}  // namespace latticor::testing
