// Emittance growth from injection errors: the betatron mismatch against the factor written from the ellipses,
// the offset invariant with its cross term, and the thin window.
#include <cmath>
#include <vector>

#include "aids/MismatchEmittance.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

class MismatchEmittanceTest : public LatticorTest {};

// eps1/eps = (beta_r/beta_l + beta_l/beta_r + (beta_r/beta_l)(alpha_l - alpha_r beta_l/beta_r)^2)/2, the form of
// the mismatch factor written from the line's ellipse in the ring's normalised coordinates.
TEST_F(MismatchEmittanceTest, BetatronMismatchFactor) {
    struct Case {
        double bl, al, br, ar;
    };
    const std::vector<Case> cases = {{10, 0, 20, 0},    {10, 0, 10, 0},  {3.5, -1.2, 8, 0.7},
                                     {25, 2.1, 24, 2.0}, {0.4, 0.3, 12, -3}, {7, 1, 7, -1}};
    for (const Case& c : cases) {
        const double r = c.br / c.bl;
        const double factor = 0.5 * (r + 1 / r + r * std::pow(c.al - c.ar * c.bl / c.br, 2));
        ExpectClose(BetatronMismatchEmittance(2.5, c.bl, c.al, c.br, c.ar) / 2.5, factor, 1e-12, 0, "same factor");
        EXPECT_GE(factor, 1.0 - 1e-15) << "filamentation never shrinks the beam";
    }
    EXPECT_DOUBLE_EQ(BetatronMismatchEmittance(1.0, 10, 0, 20, 0), 1.25);
    ExpectClose(BetatronMismatchEmittance(3.0, 4.2, -0.6, 4.2, -0.6), 3.0, 1e-15, 0, "matched: no growth");
}

// The offset adds its Courant-Snyder invariant J = (X^2 + X'^2)/2 in normalised coordinates
// X = dx/sqrt(beta), X' = (alpha dx + beta dx')/sqrt(beta).
TEST_F(MismatchEmittanceTest, PositionAndAngleErrorAddTheirInvariant) {
    EXPECT_NEAR(PositionMismatchEmittance(1.0, 10, 1, 1.0, -0.1), 1.05, 1e-15) << "the cross term included";
    struct Case {
        double b, a, dx, dxp;
    };
    const std::vector<Case> cases = {{10, 1, 1, -0.1}, {3, -2, 0.5, 0.8}, {40, 0, -2, 0.05}, {1, 0.5, 0, 0.3}};
    for (const Case& c : cases) {
        const double X = c.dx / std::sqrt(c.b), Xp = (c.a * c.dx + c.b * c.dxp) / std::sqrt(c.b);
        ExpectClose(PositionMismatchEmittance(0.7, c.b, c.a, c.dx, c.dxp), 0.7 + (X * X + Xp * Xp) / 2, 1e-14, 0,
                    "eps + J");
    }
    EXPECT_EQ(PositionMismatchEmittance(0.7, 5, 1, 0, 0), 0.7);
}

TEST_F(MismatchEmittanceTest, ThinWindowAddsHalfBetaThetaSquared) {
    ExpectClose(WindowMismatchEmittance(1.0, 12.0, 0.2), 1.0 + 12 * 0.04 / 2, 1e-15, 0, "eps + beta theta^2/2");
    EXPECT_EQ(WindowMismatchEmittance(1.0, 12.0, 0.0), 1.0);
}

}  // namespace
}  // namespace latticor::testing
