// Conventional magnet estimates: fields, pole tips, yoke lengths and ampere-turns against their closed forms
// (mu0 = 4 pi 1e-7), the saturation branches by the size of the pole-tip field, and the missing-gap refusal.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "beam/Kinematics.h"
#include "beam/MagnetEstimate.h"
#include "core/Accessors.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Checks EstimateConventionalMagnets on lattices whose fields are chosen first and converted to
// the program's strengths with the rigidity of a 1 GeV proton. SetUp prepares that beam, Dipole,
// Quad and Sextupole add magnets, Run starts the estimate and Expect reads the four results of a
// unit. ResultPairsX holds strength and pole-tip field, ResultPairsZ yoke length and ampere-turns.
// The envelopes use the same stores, so a finished estimate clears their flag, while a refused one
// leaves stores and flags as they were.
const double mu0 = 4 * std::numbers::pi * 1e-7;

class MagnetEstimateTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        SetNamedBeam(1, 1.0);
        double E = 1.0, p = 0;
        ParticleKinematics(E, p, true);
        // Energy and momentum are written for 40 positions ahead of the units, which covers the
        // lattices of these tests.
        for (int i = 1; i <= 40; ++i) {
            KinEnergy[i] = E;
            Momentum[i] = p;
        }
        // About 5.657 T m; the helpers divide by it and the estimate has to multiply it back.
        brho_ = MagRigidity;
    }
    // A dipole of field B [T], a quadrupole or skew quadrupole of gradient G [T/m], a sextupole of G2 [T/m2].
    int Dipole(double B, double L, double g) {
        // The angle is B L / (B rho): 0.8 T over 2 m gives 1.6 / 5.657 = 0.283 rad.
        const int i = AddUnit("B", "SBEND", L);
        BendAngleX[i] = B * L / brho_;
        HalfGap[i] = g;
        return i;
    }
    int Quad(const char* type, double G, double L, double g) {
        const int i = AddUnit("Q", type, L);
        (std::string(type) == "SKEWQ" ? SkewQuadK : QuadK)[i] = G / brho_;
        HalfGap[i] = g;
        return i;
    }
    int Sextupole(double G2, double L, double g) {
        const int i = AddUnit("S", "SEXTU", L);
        SextK[i] = G2 / brho_;
        HalfGap[i] = g;
        return i;
    }
    // The strength keeps its sign, while pole tip and ampere-turns are compared as sizes. The
    // ampere-turns have a wider tolerance because they contain mu0.
    static void Expect(int i, double strength, double tip, double yoke, double ni, const std::string& what) {
        const char* why = "mu0 of the estimate differs from 4 pi 1e-7 by 4.5e-10";
        ExpectClose(ResultPairsX[2 * i - 1], strength, 1e-12, 1e-15, what + " strength");
        ExpectClose(ResultPairsX[2 * i], tip, 1e-12, 1e-15, what + " pole tip");
        ExpectClose(ResultPairsZ[2 * i - 1], yoke, 1e-12, 1e-15, what + " yoke");
        ExpectClose(ResultPairsZ[2 * i], ni, 1e-9, 1e-9, what + " NI: " + why);
    }
    static int Run() {
        int status = 0;
        EstimateConventionalMagnets(status);
        return status;
    }
    double brho_ = 0;
};

// The pole tips stay below 1 T, so the plain formulas hold. The dipole has a yoke of 2 - 1.3 *
// 0.04 = 1.948 m and 0.032 / mu0, about 25465 ampere-turns; the focusing quadrupole reaches 0.6 T
// with about 9549.
TEST_F(MagnetEstimateTest, LinearMagnetsMatchTheirClosedForms) {
    const double g = 0.04;
    const int b = Dipole(0.8, 2.0, g);
    const int qf = Quad("QUADR", -15.0, 0.5, g);
    const int qd = Quad("QUADR", 20.0, 0.5, g);
    const int sk = Quad("SKEWQ", 5.0, 0.3, g);
    const int sx = Sextupole(300.0, 0.2, g);
    const int d = AddUnit("D", "DRIFT", 1.0);
    const int so = AddUnit("L", "SOLEN", 1.0);
    SolenoidK[so] = 0.5;
    // Drift and solenoid have a gap too, so their zero results come from the type and not from
    // missing data.
    HalfGap[d] = HalfGap[so] = 0.05;
    StatusFlags[EnvelopesValid] = true;
    ASSERT_EQ(Run(), MagnetEstimateDone);
    Expect(b, 0.8, 0.8, 2.0 - 1.3 * g, 0.8 * g / mu0, "dipole");
    Expect(qf, -15.0, 15.0 * g, 0.5 - g, 15.0 * g * g / (2 * mu0), "focusing quadrupole");
    Expect(qd, 20.0, 20.0 * g, 0.5 - g, 20.0 * g * g / (2 * mu0), "defocusing quadrupole");
    Expect(sk, 5.0, 5.0 * g, 0.3 - g, 5.0 * g * g / (2 * mu0), "skew quadrupole");
    Expect(sx, 300.0, 300.0 * g * g / 2, 0.2 - 0.5 * g, 300.0 * g * g * g / (6 * mu0), "sextupole");
    Expect(d, 0, 0, 0, 0, "drift");
    Expect(so, 0, 0, 0, 0, "solenoid");
    EXPECT_TRUE(StatusFlags[MagnetEstimatesValid]);
    EXPECT_FALSE(StatusFlags[EnvelopesValid]) << "the envelopes shared the stores";
}

TEST_F(MagnetEstimateTest, SaturationBranchesGoByTheSizeOfThePoleTipField) {
    const double g = 0.03, L = 1.5;
    struct Case {
        double B;
        double yoke, saturation;
        const char* what;
    };
    // Above 1 T the fringe 1.3 g is scaled by 2 - |B|, which is 1 at 1 T, so the branches join.
    // Above 1.2 T the ampere-turns grow by 1 + 0.6 (|B| - 1.2)^3: at 1.6 T that is 1.0384, and at
    // 1.21 T the extra 6e-7 still exceeds the tolerance of 1e-9.
    const Case cases[] = {
        {1.0, L - 1.3 * g, 1.0, "1 T: both yoke branches agree"},
        {1.1, L - (2 - 1.1) * 1.3 * g, 1.0, "above 1 T: shorter fringe"},
        {1.2, L - 0.8 * 1.3 * g, 1.0, "1.2 T: linear ampere-turns"},
        {1.21, L - 0.79 * 1.3 * g, 1 + 0.6 * std::pow(0.01, 3), "1.21 T: saturated"},
        {1.6, L - 0.4 * 1.3 * g, 1 + 0.6 * std::pow(0.4, 3), "1.6 T"},
        {-1.6, L - 0.4 * 1.3 * g, 1 + 0.6 * std::pow(0.4, 3), "-1.6 T: the same as +1.6 T"},
        {-0.5, L - 1.3 * g, 1.0, "-0.5 T"},
    };
    for (const Case& c : cases) Dipole(c.B, L, g);
    ASSERT_EQ(Run(), MagnetEstimateDone);
    int i = 0;
    for (const Case& c : cases) {
        ++i;
        Expect(i, c.B, std::fabs(c.B), c.yoke, std::fabs(c.B) * g * c.saturation / mu0, c.what);
    }
}

// Quadrupoles and sextupoles saturate with 0.3 in place of the dipole's 0.6. At 1.5 T the factor
// is 1 + 0.3 * 0.027 = 1.0081 and the yoke loses half of g; at 1.3 T the sextupole has 1.0003 and
// loses 0.7 * 0.5 g.
TEST_F(MagnetEstimateTest, FocusingAndDefocusingQuadrupolesAreEstimatedAlike) {
    const double g = 0.05, G = 1.5 / g;  // 1.5 T at the pole tip
    const int qf = Quad("QUADR", -G, 0.6, g), qd = Quad("QUADR", G, 0.6, g);
    const int s1 = Sextupole(2 * 1.3 / (g * g), 0.3, g), s2 = Sextupole(-2 * 1.3 / (g * g), 0.3, g);
    ASSERT_EQ(Run(), MagnetEstimateDone);
    const double ni = G * g * g / 2 * (1 + 0.3 * std::pow(0.3, 3)) / mu0;
    Expect(qf, -G, 1.5, 0.6 - 0.5 * g, ni, "focusing");
    Expect(qd, G, 1.5, 0.6 - 0.5 * g, ni, "defocusing");
    const double nis = 2 * 1.3 / (g * g) * g * g * g / 6 * (1 + 0.3 * std::pow(0.1, 3)) / mu0;
    Expect(s1, 2 * 1.3 / (g * g), 1.3, 0.3 - 0.7 * 0.5 * g, nis, "positive sextupole");
    Expect(s2, -2 * 1.3 / (g * g), 1.3, 0.3 - 0.7 * 0.5 * g, nis, "negative sextupole");
}

TEST_F(MagnetEstimateTest, FieldDefinedUnitsAndZeroLengthDipoles) {
    const int q = Quad("QUADR", 0, 0.5, 0.04);
    QuadK[q] = 12.0;  // T/m
    // Without the normalised definition QuadK is already in T/m; multiplying by the rigidity would
    // give about 67.9 in place of 12.
    NormalisedDef[q] = false;
    const int b = Dipole(0, 0, 0.04);
    // An angle with no length has no finite field, so the results must be zero and not a division
    // by zero.
    BendAngleX[b] = 0.1;
    ASSERT_EQ(Run(), MagnetEstimateDone);
    ExpectClose(ResultPairsX[2 * q - 1], 12.0, 1e-12, 0, "the stored gradient");
    Expect(b, 0, 0, 0, 0, "zero-length dipole");
}

// A family is refused when none of its members has a gap; one member with a gap is enough. SBEND
// and RBEND count together as dipoles, and the text names the families in a fixed order, whatever
// their order in the lattice.
TEST_F(MagnetEstimateTest, FamiliesWithoutAnyGapAreRefused) {
    struct Case {
        std::vector<std::string> types;
        std::vector<double> gaps;
        const char* text;
    };
    const Case cases[] = {
        {{"SBEND", "QUADR", "QUADR"}, {0.03, 0, 0}, "No gap data for: and quadrupole(s)"},
        {{"RBEND", "SEXTU", "QUADR"}, {0, 0, 0.02}, "No gap data for: Dipole(s)and sextupole(s)"},
        {{"SBEND", "QUADR", "SEXTU"}, {0, 0, 0}, "No gap data for: Dipole(s)and quadrupole(s)and sextupole(s)"},
        {{"SBEND", "SBEND", "SKEWQ"}, {0, 0.03, 0}, ""},  // one dipole with a gap; skew quadrupoles not checked
        {{"DRIFT", "SOLEN"}, {0, 0}, ""},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        // Run again because the reset also clears the beam that the estimate needs.
        SetUp();
        for (std::size_t k = 0; k < c.types.size(); ++k) {
            const int i = AddUnit("U", c.types[k], 1.0);
            HalfGap[i] = c.gaps[k];
            QuadK[i] = SextK[i] = SkewQuadK[i] = 0.1;
        }
        // A marker in the result store and a set envelope flag show whether a refusal changed
        // anything.
        ResultPairsX[1] = 77.0;
        StatusFlags[EnvelopesValid] = true;
        EXPECT_EQ(MissingGapText(), c.text);
        const int status = Run();
        if (std::string(c.text).empty()) {
            EXPECT_EQ(status, MagnetEstimateDone) << c.text;
            continue;
        }
        EXPECT_EQ(status, MagnetEstimateNoGaps) << c.text;
        EXPECT_EQ(ResultPairsX[1], 77.0) << "nothing written";
        EXPECT_FALSE(StatusFlags[MagnetEstimatesValid]);
        EXPECT_TRUE(StatusFlags[EnvelopesValid]);
    }
}

}  // namespace
}  // namespace latticor::testing
