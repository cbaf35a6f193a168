// Eddy-current calculators: chamber and yoke time constants against their closed forms, the input checks in
// field order, the defaults of a new set, and the storing of the results in the set and the magnet's series.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "AidsFixtures.h"
#include "aids/EddyTimeConstants.h"
#include "core/AuxSets.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Computes decay times of eddy currents in chamber and yoke and compares them with closed forms
// written out in the tests. The calculators take an input record and either fill a result or
// return a fault naming the first offending field, in which case the result stays untouched. The
// later tests follow the data onwards: defaults fill a new set, and StoreEddyResults copies what
// was computed into the chosen set and, for a chamber, into the gap and walls of the magnet's
// units. EddyStoreTest supplies the small lattice for that last step.
constexpr double kPi = std::numbers::pi;

class EddyTimeConstantsTest : public LatticorTest {};

// tau = mu0 d/(a rho (kx^2 + kz^2)) of the sheet, in set order.
TEST_F(EddyTimeConstantsTest, ChamberModesAreThoseOfAThinSheet) {
    for (bool dipole : {true, false}) {
        const double a = dipole ? 0.025 : 0.07;  // the quadrupole's circle holds the chamber
        // The walls are deliberately off centre: their distance 0.06 + 0.04 = 0.1 is the width
        // used in kx below, whatever their midpoint.
        const TEddyChamberInput in{dipole, -0.04, 0.06, a, 0.002, 7.2e-7, 1.8};
        TEddyModes t;
        ASSERT_FALSE(ChamberTimeConstants(in, t));
        const std::vector<int> is = dipole ? std::vector<int>{1, 3, 5} : std::vector<int>{2, 4};
        int entry = 0;
        for (int i : is) {
            // The transverse shapes differ: a dipole's order 1 has kx = pi/0.1 = 31.4 per metre, a
            // quadrupole's order 2 has 4/0.1 = 40.
            const double kx = dipole ? i * kPi / 0.1 : 2.0 * i / 0.1;
            for (int j : {1, 3, 5}) {
                const double kz = j * kPi / 1.8;
                const double expected = EddyMu0 * 0.002 / (a * 7.2e-7 * (kx * kx + kz * kz));
                // The longitudinal order j runs fastest, so entry 2 is (1,3) and entry 4 is (3,1)
                // for a dipole. Other code addresses modes by these numbers, so the order of the
                // loops is part of the contract.
                ExpectClose(t[++entry], expected, 1e-13, 0, "order " + std::to_string(i) + "," + std::to_string(j));
            }
        }
        EXPECT_EQ(entry, dipole ? 9 : 6);
        EXPECT_GT(t[1], t[2]) << "higher longitudinal orders decay faster";
    }
}

TEST_F(EddyTimeConstantsTest, NoWallThicknessMeansNoChamberCurrents) {
    TEddyModes t;
    // A value that could not be a result here, so the zeros below prove that all nine entries are
    // written.
    t.Fill(7.0);
    ASSERT_FALSE(ChamberTimeConstants({true, -0.05, 0.05, 0.03, 0.0, 7.2e-7, 1.0}, t));
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(t[k], 0.0);
}

TEST_F(EddyTimeConstantsTest, ChamberChecksFollowTheFieldOrder) {
    struct Case {
        TEddyChamberInput in;
        int field, code;
        std::string message;
    };
    // Several rows break more than one field, and only the first in field order may be reported.
    // In the quadrupole rows the farther wall counts, not half the width: 0.029 + 0.0011 exceeds
    // the radius 0.03, while 0.029 + 0.0009 = 0.0299 fits.
    const std::vector<Case> cases = {
        {{true, 0.05, 0.05, 0.03, 0.001, 7e-7, 1}, EddyWallLow, 1005, ""},
        {{true, 0.05, -0.05, -0.03, -1, 0, 1}, EddyWallLow, 1005, ""},
        {{true, -0.05, 0.05, 0.0, -1, 0, 1}, EddyHalfGap, 1005, ""},
        {{true, -0.05, 0.05, 0.03, -0.001, 0, 1}, EddyWallThickness, 1006, ""},
        {{true, -0.05, 0.05, 0.03, 0.001, 0, 1}, EddyChamberResistivity, 1005, ""},
        {{false, -0.02, 0.029, 0.03, 0.0011, 7e-7, 1}, EddyHalfGap, 0,
         "Inscribed circle too small to accept chamber with quad. centred."},
        // A dipole's chamber is not measured against the gap.
        {{true, -0.05, 0.05, 0.01, 0.001, 7e-7, 1}, 0, 0, ""},
        {{false, -0.02, 0.029, 0.03, 0.0009, 7e-7, 1}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        TEddyModes t;
        t.Fill(-1.0);
        const TAidFault f = ChamberTimeConstants(c.in, t);
        SCOPED_TRACE(c.field);
        // The undersized circle comes with code 0 and a message, so a fault must read as true
        // without relying on its code.
        EXPECT_EQ(static_cast<bool>(f), c.field != 0);
        EXPECT_EQ(f.Field, c.field);
        EXPECT_EQ(f.Code, c.code);
        EXPECT_EQ(f.Message, c.message);
        if (f) {
            EXPECT_EQ(f.Caption, "PLEASE RE-EDIT");
            EXPECT_EQ(t[1], -1.0) << "a refused computation writes nothing";
        }
    }
}

TEST_F(EddyTimeConstantsTest, SolidAndLaminatedYokeModes) {
    const double a = 0.03, w = 0.2, l = 1.4, rho = 1e-7, L = 2.0;
    // The factor 0.001 multiplies a length and is a pure number. It is not the lamination
    // thickness of equal value in the input, which enters through kPi / 0.001 further down.
    const double h = (2 * a + 0.001 * l) * rho / (EddyMu0 * l);
    for (bool dipole : {true, false}) {
        TEddyYokeInput in{dipole, true, a, w, l, rho, 0.001, 0.02, 2e-7, L};
        TEddyYokeResult r;
        ASSERT_FALSE(YokeTimeConstants(in, r));
        const double kx1 = dipole ? kPi / w : 2.0 * 2 / w;
        ExpectClose(r.SolidTau[1], 1 / (h * (kx1 * kx1 + std::pow(kPi / L, 2))), 1e-13, 0, "T 1,1 or T 2,1");
        // Entry 6 is the dipole's (3,5) and entry 5 the quadrupole's (4,3), counted with the
        // longitudinal order running fastest as for the chamber.
        const double kx2 = dipole ? 3 * kPi / w : 2.0 * 4 / w;
        ExpectClose(r.SolidTau[dipole ? 6 : 5], 1 / (h * (kx2 * kx2 + std::pow((dipole ? 5 : 3) * kPi / L, 2))),
                    1e-13, 0, "T 3,5 or T 4,3");

        in.Solid = false;
        TEddyYokeResult lam;
        ASSERT_FALSE(YokeTimeConstants(in, lam));
        // A laminated quadrupole takes 2/w, where its first solid mode takes 4/w. The thickness
        // term is far larger, about 1e7 against 100 per square metre, but the tolerance of 1e-13
        // still notices a change here.
        const double kxl = dipole ? kPi / w : 2.0 / w;
        ExpectClose(lam.LaminationTau, 1 / (h * (kxl * kxl + std::pow(kPi / 0.001, 2))), 1e-13, 0,
                    "thickness term of a lamination, yoke resistivity");
        // h is proportional to the resistivity, so the end plate's own 2e-7 simply doubles it.
        const double he = h * 2e-7 / rho;
        ExpectClose(lam.EndPlateTau, 1 / (he * (kxl * kxl + std::pow(kPi / 0.02, 2))), 1e-13, 0,
                    "thickness term of an end plate, its own resistivity");
        // Zero thickness would divide by zero in the thickness term, so it has to give a time
        // constant of 0. lam still holds the values from the previous call, which shows that they
        // are overwritten.
        in.LaminationThickness = 0;
        in.EndPlateThickness = 0;
        ASSERT_FALSE(YokeTimeConstants(in, lam));
        EXPECT_EQ(lam.LaminationTau, 0.0);
        EXPECT_EQ(lam.EndPlateTau, 0.0);
    }
}

TEST_F(EddyTimeConstantsTest, YokeChecksFollowTheFieldOrder) {
    const TEddyYokeInput good{true, false, 0.03, 0.2, 1.0, 1e-7, 0.001, 0.01, 1e-7, 1.0};
    struct Case {
        TEddyYokeInput in;
        int field, code;
    };
    // Each row starts from a fresh copy of the valid input, so it fails only for what its change
    // breaks.
    auto with = [&](auto change) {
        TEddyYokeInput in = good;
        change(in);
        return in;
    };
    // The first row spoils both gap and pole width to show that the gap is checked first. Code
    // 1005 meets values that must be positive, 1006 the thicknesses, which may be zero but not
    // negative.
    const std::vector<Case> cases = {
        {with([](TEddyYokeInput& i) { i.HalfGap = 0; i.PoleWidth = 0; }), EddyHalfGap, 1005},
        {with([](TEddyYokeInput& i) { i.PoleWidth = -1; }), EddyPoleWidth, 1005},
        {with([](TEddyYokeInput& i) { i.YokeResistivity = 0; }), EddyYokeResistivity, 1005},
        {with([](TEddyYokeInput& i) { i.IronPathLength = 0; }), EddyIronPathLength, 1005},
        {with([](TEddyYokeInput& i) { i.LaminationThickness = -1e-3; }), EddyLaminationThickness, 1006},
        {with([](TEddyYokeInput& i) { i.EndPlateThickness = -1e-3; }), EddyEndPlateThickness, 1006},
        {with([](TEddyYokeInput& i) { i.EndPlateResistivity = 0; }), EddyEndPlateResistivity, 1005},
        // The laminated checks do not concern a solid yoke.
        {with([](TEddyYokeInput& i) { i.Solid = true; i.EndPlateResistivity = 0; i.EndPlateThickness = 9; }), 0, 0},
    };
    for (const Case& c : cases) {
        TEddyYokeResult r;
        const TAidFault f = YokeTimeConstants(c.in, r);
        EXPECT_EQ(f.Field, c.field);
        EXPECT_EQ(f.Code, c.code);
    }
    // Two end plates and one lamination must fit the magnet.
    TEddyYokeResult r;
    r.LaminationTau = -1;
    // 2 x 0.4996 + 0.001 = 1.0002 m does not fit the magnet of 1 m; the 0.499 used further down
    // needs 0.999 m and does.
    const TAidFault f = YokeTimeConstants(with([](TEddyYokeInput& i) { i.EndPlateThickness = 0.4996; }), r);
    EXPECT_EQ(f.Field, EddyEndPlateThickness);
    EXPECT_EQ(f.Message, "Magnet too short to accept 2 end plates and one lamination.");
    EXPECT_EQ(r.LaminationTau, -1.0);
    EXPECT_FALSE(YokeTimeConstants(with([](TEddyYokeInput& i) { i.EndPlateThickness = 0.499; }), r));
}

TEST_F(EddyTimeConstantsTest, DefaultsFillOnlyEmptyFields) {
    TEddySet d = ClearedEddySet();
    // With a half gap of 0.04 the dipole's pole width comes out at ten half gaps and its iron path
    // at forty; the quadrupole below gets 0.7 and ten.
    ApplyEddyDefaults(d, true, 0.04);
    EXPECT_DOUBLE_EQ(d.WallThickness, 0.0015);
    EXPECT_DOUBLE_EQ(d.WallResistivity, 7.2e-7);
    EXPECT_DOUBLE_EQ(d.PoleWidth, 0.4);
    EXPECT_DOUBLE_EQ(d.LaminationThickness, 0.0015);
    EXPECT_DOUBLE_EQ(d.LaminationResistivity, 1e-7);
    EXPECT_DOUBLE_EQ(d.EndPlateResistivity, 1e-7);
    EXPECT_DOUBLE_EQ(d.IronPathLength, 1.6);
    EXPECT_DOUBLE_EQ(d.RampDuration, 1.0);
    EXPECT_EQ(d.EndPlateThickness, 0.0) << "no default end plate";

    TEddySet q = ClearedEddySet();
    // Zero counts as empty, so these two non-zero entries must survive the defaults.
    q.WallThickness = 0.003;
    q.RampDuration = 0.25;
    ApplyEddyDefaults(q, false, 0.04);
    EXPECT_DOUBLE_EQ(q.PoleWidth, 0.028);
    EXPECT_DOUBLE_EQ(q.IronPathLength, 0.4);
    EXPECT_EQ(q.WallThickness, 0.003);
    EXPECT_EQ(q.RampDuration, 0.25);
}

// A lattice with a bend series B (two units), a vertical bend V and a quadrupole Q.
class EddyStoreTest : public EddyTimeConstantsTest {
protected:
    void SetUp() override {
        EddyTimeConstantsTest::SetUp();
        // The two units named B have a drift between them, so a series is not a contiguous range
        // of positions.
        b1 = AppendUnit("B", "SBEND", 2.0);
        AppendUnit("D", "DRIFT", 1.0);
        b2 = AppendUnit("B", "SBEND", 2.0);
        v = AppendUnit("V", "SBEND", 1.0);
        BendAngleZ[v] = 0.1;
        q = AppendUnit("Q", "QUADR", 0.5);
        // One common gap for all units, so that any unit whose gap is changed by a store stands
        // out.
        for (int i = 1; i <= UnitCount; ++i) HalfGap[i] = 0.1;
    }
    int b1 = 0, b2 = 0, v = 0, q = 0;
};

TEST_F(EddyStoreTest, WallsShownAreThoseAcrossTheBendingPlane) {
    // Each unit i owns two wall entries, the low side at 2i - 1 and the high side at 2i.
    WallsX[2 * v - 1] = -0.07;
    WallsX[2 * v] = 0.08;
    WallsZ[2 * v - 1] = -0.02;
    WallsZ[2 * v] = 0.03;
    WallsZ[2 * b1 - 1] = -0.025;
    WallsZ[2 * b1] = 0.035;
    double lo = 0, hi = 0;
    EddyChamberWalls(v, true, lo, hi);
    EXPECT_EQ(lo, -0.02);
    EXPECT_EQ(hi, 0.03);
    EddyChamberWalls(b1, true, lo, hi);
    EXPECT_EQ(lo, -0.1);
    EXPECT_EQ(hi, 0.1);
    // The gap check takes the walls that face the poles.
    HalfGap[v] = 0.085;
    // The vertical bend's poles face its horizontal walls: 0.08 + 0.004 = 0.084 fits within 0.085,
    // 0.08 + 0.0051 does not. For the horizontal bend below it is the vertical wall at 0.035 that
    // counts against 0.04.
    EXPECT_TRUE(EddyChamberFitsGap(v, true, 0.004));
    EXPECT_FALSE(EddyChamberFitsGap(v, true, 0.0051));
    HalfGap[b1] = 0.04;
    EXPECT_TRUE(EddyChamberFitsGap(b1, true, 0.004));
    EXPECT_FALSE(EddyChamberFitsGap(b1, true, 0.006));
    HalfGap[q] = 0.1;
    EXPECT_FALSE(EddyChamberFitsGap(q, false, 0.001)) << "a quadrupole: left and right walls";
}

TEST_F(EddyStoreTest, ChamberResultsGoToTheSetAndTheWholeSeries) {
    AuxEddySets[1].Name = "B";
    TEddyCalculatorResults r;
    r.ChamberComputed = true;
    r.Chamber = {true, -0.05, 0.06, 0.035, 0.002, 1.7e-8, 2.0};
    for (int k = 1; k <= 9; ++k) r.ChamberTau[k] = 0.01 * k;
    // Stored through the second unit of the series on purpose: the first one must receive the same
    // gap and walls.
    StoreEddyResults(b2, 1, r);
    const TEddySet& s = AuxEddySets[1];
    EXPECT_TRUE(s.ChamberIncluded);
    EXPECT_FALSE(s.YokeIncluded);
    EXPECT_EQ(s.WallThickness, 0.002);
    EXPECT_EQ(s.WallResistivity, 1.7e-8);
    EXPECT_EQ(s.ChamberTau[9], 0.09);
    for (int i : {b1, b2}) {
        EXPECT_EQ(HalfGap[i], 0.035) << i;
        EXPECT_EQ(WallsX[2 * i - 1], -0.05);
        EXPECT_EQ(WallsX[2 * i], 0.06);
        EXPECT_EQ(WallsZ[2 * i], 0.1) << "the vertical walls are not the chamber's width";
    }
    // Unit 2 is the drift between the two bends, which a store over the range b1 to b2 would
    // change.
    EXPECT_EQ(HalfGap[2], 0.1) << "other units keep their gap";
    EXPECT_EQ(HalfGap[v], 0.1);

    // A vertical bend stores its walls in the vertical pair.
    AuxEddySets[2].Name = "V";
    StoreEddyResults(v, 2, r);
    // The same result as before now lands in the other wall pair, because this unit bends
    // vertically; its horizontal walls keep -0.1.
    EXPECT_EQ(WallsZ[2 * v - 1], -0.05);
    EXPECT_EQ(WallsX[2 * v - 1], -0.1);
}

TEST_F(EddyStoreTest, YokeResultsSetTheKindOfYokeAndNothingUncomputed) {
    AuxEddySets[1].Name = "Q";
    AuxEddySets[1].ChamberTau[1] = 0.5;
    TEddyCalculatorResults r;
    r.Chamber.IsDipole = false;
    r.Yoke = {false, false, 0.03, 0.021, 0.3, 2e-7, 0.001, 0.01, 3e-7, 0.5};
    r.YokeResult.LaminationTau = 1e-4;
    r.YokeResult.EndPlateTau = 2e-3;
    // All nine entries are filled, more than a quadrupole has, so the check of entry 7 can show
    // that the surplus is not copied.
    for (int k = 1; k <= 9; ++k) r.YokeResult.SolidTau[k] = k;
    r.LaminatedComputed = true;
    StoreEddyResults(q, 1, r);
    // This is a copy, not a reference: it does not follow the second store, so the checks after
    // that one read AuxEddySets again.
    TEddySet s = AuxEddySets[1];
    EXPECT_TRUE(s.YokeIncluded);
    EXPECT_FALSE(s.ChamberIncluded);
    EXPECT_EQ(s.ChamberTau[1], 0.5) << "the chamber was not computed";
    EXPECT_FALSE(s.SolidYoke);
    EXPECT_EQ(s.PoleWidth, 0.021);
    EXPECT_EQ(s.IronPathLength, 0.3);
    EXPECT_EQ(s.LaminationResistivity, 2e-7);
    EXPECT_EQ(s.LaminationThickness, 0.001);
    EXPECT_EQ(s.EndPlateThickness, 0.01);
    EXPECT_EQ(s.EndPlateResistivity, 3e-7);
    EXPECT_EQ(s.LaminationTau, 1e-4);
    EXPECT_EQ(s.EndPlateTau, 2e-3);
    // The solid modes are stored along with a laminated result; SolidYoke tells which kind
    // applies.
    EXPECT_EQ(s.YokeTau[6], 6.0);
    EXPECT_EQ(s.YokeTau[7], 0.0) << "a quadrupole stores six modes";

    r.LaminatedComputed = false;
    r.SolidComputed = true;
    // Differs from the stored 0.01, so a solid result that overwrote the laminated data would
    // show.
    r.Yoke.EndPlateThickness = 0.5;
    StoreEddyResults(q, 1, r);
    EXPECT_TRUE(AuxEddySets[1].SolidYoke);
    EXPECT_EQ(AuxEddySets[1].EndPlateThickness, 0.01) << "laminated data only with a laminated result";
}

}  // namespace
}  // namespace latticor::testing
