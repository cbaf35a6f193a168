// Reduction of eddy-current errors to kicks and thin multipoles: exact polynomials give back the kicks of the
// sign table through the program's own thin-multipole kicks; and the ramp values of the ring's eddy option.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "AidsFixtures.h"
#include "aids/EddyMultipoles.h"
#include "beam/ParticleColumns.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Reduces field errors sampled across a pole to thin-multipole coefficients and checks that the
// kicks rebuilt from them follow the sampled polynomial. SetUp places a zero-length multipole unit
// for each of the orders 3, 4 and 5, and ThinKick sends a coefficient through such a unit, so the
// signs of the reduction are tested against the program's own kick. Sampled turns Quartic, even
// for bends, or Cubic, odd for quadrupoles, into the input array. The later tests cover refusals,
// the kind and sign of a magnet, and the momentum and pole field of a ramp.
class EddyMultipolesTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        for (int order : {3, 4, 5}) {
            const int p = AppendUnit("M" + std::to_string(order), "MPOLE", 0.0);
            MultipoleOrder[p] = order;
            position[order] = p;
        }
    }
    // Kick of a thin normal multipole of the given order and strength at (x, z), rolled by roll [rad], in the
    // lattice frame; the program's multipole kick in the unit's own frame, turned back.
    void ThinKick(int order, double knl, double roll, double x, double z, double& dx, double& dz) const {
        // The point is turned into the unit's frame and the kick is turned back. With roll = pi/2
        // a point (0, u) becomes (u, 0) up to rounding, and a kick kr along the unit's x comes out
        // as dz = kr, which is how a vertical bend's multipoles act in its bending plane.
        const double c = std::cos(roll), s = std::sin(roll);
        double kr = 0, ks = 0;
        TThinKick kick;
        kick.Set(position[order], knl, 0.0, false);
        ThinKickAt(kick, c * x + s * z, -s * x + c * z, kr, ks);
        dx = c * kr - s * ks;
        dz = s * kr + c * ks;
    }
    // Lattice positions indexed by the multipole order itself, hence six entries. Entries 0 to 2
    // stay 0, so ThinKick may be called with orders 3, 4 and 5 only.
    int position[6] = {};
};

// Samples of E(u) at the 21 positions across w.
TEddySamples Sampled(double w, double (*E)(double, double), double scale) {
    TEddySamples e;
    const TEddySamples x = EddySamplePositions(w);
    for (int k = 1; k <= 21; ++k) e[k] = scale * E(x[k], w);
    return e;
}

// An even quartic that vanishes at the pole edges, and an odd cubic.
double Quartic(double u, double w) {
    // At u = w/2 the quartic term adds 2.5e-3 to the centre's -3e-3, so e2 comes out as 2e-3/w^2
    // to supply the missing 0.5e-3. With all three terms non-zero, C0, C2 and C4 each have a share
    // of the kick to prove.
    const double e0 = -3e-3, e4 = 40e-3 / std::pow(w, 4);
    const double e2 = -(e0 + e4 * std::pow(w, 4) / 16) * 4 / (w * w);
    return e0 + e2 * u * u + e4 * std::pow(u, 4);
}
// At u = w/2 this is -1e-3 + 0.875e-3 = -0.125e-3, so the odd shape does not vanish at the pole
// edge.
double Cubic(double u, double w) { return -2e-3 * u / w + 7e-3 * std::pow(u / w, 3); }

TEST_F(EddyMultipolesTest, ExactPolynomialsGiveTheKicksOfTheSignTable) {
    struct Case {
        TEddyMagnetKind kind;
        double sign;
        double tableSign;  // du' = tableSign x E(u)/B-rho in the magnet's plane
    };
    const std::vector<Case> cases = {
        {TEddyMagnetKind::HorizontalBend, 1, -1}, {TEddyMagnetKind::HorizontalBend, -1, 1},
        {TEddyMagnetKind::VerticalBend, 1, 1},    {TEddyMagnetKind::VerticalBend, -1, -1},
        {TEddyMagnetKind::Quadrupole, 1, 1},      {TEddyMagnetKind::Quadrupole, -1, -1},
    };
    const double w = 0.16, brho = 3.3;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + static_cast<int>(c.sign));
        const bool quad = c.kind == TEddyMagnetKind::Quadrupole;
        const bool vertical = c.kind == TEddyMagnetKind::VerticalBend;
        auto E = quad ? Cubic : Quartic;
        const TEddySamples e = Sampled(w, E, 1.0);
        TEddyMultipoles m;
        int status = -1;
        // The strength 0.37 appears nowhere in the expected kick: the reduction may take the sign
        // of this argument but not its size.
        ReduceEddyErrors(e, {c.kind, c.sign * 0.37, w, brho, false}, m, status);
        ASSERT_EQ(status, 0);
        const TEddySamples u = EddySamplePositions(w);
        const double roll = vertical ? std::numbers::pi / 2 : 0.0;
        for (int k = 1; k <= 21; ++k) {
            // Two units of each order per magnet; the bend's dipole half kicks at both its ends.
            const double x = vertical ? 0.0 : u[k], z = vertical ? u[k] : 0.0;
            double dx = 0, dz = 0, ax = 0, az = 0;
            if (quad) {
                dx = 2 * m.C1 * x;  // order 2: kL x, focusing for kL < 0
                ThinKick(4, m.C3, 0.0, x, z, ax, az);
                dx += 2 * ax;
            } else {
                (vertical ? dz : dx) = 2 * m.C0;
                ThinKick(3, m.C2, roll, x, z, ax, az);
                dx += 2 * ax;
                dz += 2 * az;
                ThinKick(5, m.C4, roll, x, z, ax, az);
                dx += 2 * ax;
                dz += 2 * az;
            }
            // For a horizontal bend of positive sign the centre sample has E = -3e-3, so the kick
            // is +3e-3/3.3 = 9.09e-4. The higher orders vanish there, which fixes C0 at half of
            // that, 4.55e-4.
            const double expected = c.tableSign * E(u[k], w) / brho;
            const double inPlane = vertical ? dz : dx, across = vertical ? dx : dz;
            // The program's thin kicks use 0.1666667 and 0.0416667 for 1/6 and 1/24.
            ExpectClose(inPlane, expected, 0, 1e-6 * 3e-3 / brho, "sample " + std::to_string(k));
            // The bound is not zero because cos(pi/2) is not exactly 0 in double precision, and a
            // vertical bend's kick leaks across by that much.
            EXPECT_NEAR(across, 0.0, 1e-15) << "no kick across the plane on the axis";
        }
    }
}

TEST_F(EddyMultipolesTest, AlignedRampsDropTheDipoleAndQuadrupoleTerms) {
    const double w = 0.2, brho = 2.0;
    for (TEddyMagnetKind kind : {TEddyMagnetKind::HorizontalBend, TEddyMagnetKind::Quadrupole}) {
        const TEddySamples e = Sampled(w, kind == TEddyMagnetKind::Quadrupole ? Cubic : Quartic, 1.0);
        TEddyMultipoles free, aligned;
        int s1 = -1, s2 = -1;
        ReduceEddyErrors(e, {kind, 1.0, w, brho, false}, free, s1);
        // Same samples and magnet, only the last flag differs, so the surviving coefficients must
        // agree exactly and not just closely.
        ReduceEddyErrors(e, {kind, 1.0, w, brho, true}, aligned, s2);
        EXPECT_EQ(aligned.C0, 0.0);
        EXPECT_EQ(aligned.C1, 0.0);
        EXPECT_EQ(aligned.C2, free.C2);
        EXPECT_EQ(aligned.C3, free.C3);
        EXPECT_EQ(aligned.C4, free.C4);
        // Guards against an empty test: the bend's centre value feeds C0 and the quadrupole's
        // linear term feeds C1, so one of them must be there to drop.
        EXPECT_NE(free.C0 + free.C1, 0.0);
    }
}

TEST_F(EddyMultipolesTest, UndefinedReductionIsRefused) {
    const TEddySamples e = Sampled(0.2, Quartic, 1.0);
    TEddyMultipoles m;
    // A marker value that shows whether a refused reduction writes to its output.
    m.C2 = 5;
    for (const TEddyReductionInput& in : {TEddyReductionInput{TEddyMagnetKind::HorizontalBend, 1, 0.0, 2.0, false},
                                          TEddyReductionInput{TEddyMagnetKind::Quadrupole, 1, 0.2, 0.0, false}}) {
        int status = -1;
        ReduceEddyErrors(e, in, m, status);
        EXPECT_EQ(status, 1005);
        EXPECT_EQ(m.C2, 5.0);
    }
}

TEST_F(EddyMultipolesTest, KindAndSignOfTheMagnet) {
    const int h = AppendUnit("B", "SBEND", 1.0);
    BendAngleX[h] = -0.2;
    const int v = AppendUnit("V", "RBEND", 1.0);
    BendAngleX[v] = 0.3;
    // The smaller vertical angle decides the kind: 0.1 here outranks the horizontal 0.3.
    BendAngleZ[v] = 0.1;
    const int q = AppendUnit("Q", "QUADR", 1.0);
    QuadK[q] = -1.5;
    TEddyMagnetKind kind;
    double sign = 0;
    EddyMagnetKindAt(h, kind, sign);
    EXPECT_EQ(kind, TEddyMagnetKind::HorizontalBend);
    EXPECT_EQ(sign, -1.0);
    EddyMagnetKindAt(v, kind, sign);
    EXPECT_EQ(kind, TEddyMagnetKind::VerticalBend);
    EXPECT_EQ(sign, 1.0);
    EddyMagnetKindAt(q, kind, sign);
    EXPECT_EQ(kind, TEddyMagnetKind::Quadrupole);
    EXPECT_EQ(sign, -1.0);
}

TEST_F(EddyMultipolesTest, RampMomentumStopsAtTheRampEnds) {
    struct Case {
        double start, end, T, t, expected;
    };
    // Within the ramp the value is linear in t: 0.1 + 0.4 x 0.02/0.5 = 0.116. Times before 0 or
    // beyond T give the start or end value, and this holds for falling ramps too.
    const std::vector<Case> cases = {{0.1, 0.5, 0.5, 0.02, 0.116}, {0.1, 0.5, 0.5, 0.5, 0.5},
                                     {0.1, 0.5, 0.5, 0.9, 0.5},    {0.5, 0.1, 0.5, 0.25, 0.3},
                                     {0.5, 0.1, 0.5, 3.0, 0.1},    {0.1, 0.5, 0.5, -1.0, 0.1}};
    for (const Case& c : cases) {
        int status = -1;
        ExpectClose(EddyRampMomentum(c.start, c.end, c.T, c.t, status), c.expected, 1e-14, 0, "linear ramp");
        EXPECT_EQ(status, 0);
    }
    int status = -1;
    // A ramp of no duration has no slope and is refused, unlike a time outside the ramp.
    EddyRampMomentum(0.1, 0.5, 0.0, 0.1, status);
    EXPECT_EQ(status, 1005);
}

TEST_F(EddyMultipolesTest, PoleFieldOfDipoleAndQuadrupole) {
    int status = -1;
    // 0.3 x 5/2 = 0.75; the bend angle is negative, yet the field is a magnitude.
    ExpectClose(EddyPoleField(true, -0.3, 2.0, 0, 0, 5.0, status), 0.75, 1e-15, 0, "|angle| B-rho/L");
    EXPECT_EQ(status, 0);
    // 1.2 x 0.05 x 5 = 0.3; the length 0.4 does not enter for a quadrupole.
    ExpectClose(EddyPoleField(false, 0, 0.4, -1.2, 0.05, 5.0, status), 0.3, 1e-15, 0, "|k| a B-rho");
    EddyPoleField(true, 0.1, 0.0, 0, 0, 5.0, status);
    EXPECT_EQ(status, 1005);
}

}  // namespace
}  // namespace latticor::testing
