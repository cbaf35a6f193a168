// Random and systematic error kicks: each section on small lattices, the tie of the vertical to the horizontal
// gradient kicks, the series warnings, the order and statistics of the random draws and their reproducibility.
#include "errors/ErrorKicks.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "ErrorsFixtures.h"
#include "core/LatticeHelpers.h"
#include "core/Random.h"

namespace latticor::testing {
namespace {

// KickMemory interleaves the planes: the horizontal kick at position i sits at the odd entry 2i -
// 1 and the vertical one at the even entry 2i, so position 2 uses entries 3 and 4.
double H(int i) { return KickMemory[2 * i - 1]; }
double V(int i) { return KickMemory[2 * i]; }

// A kick expected at one position. The same position may be listed more than once, since
// ExpectKicks sums the entries.
struct Kick {
    int pos;
    double h, v;
};

// Every position 1..N+1 against the expected kicks (0 where none is listed).
void ExpectKicks(const std::vector<Kick>& expected, const char* what) {
    // The loop runs to N + 1 because the exit half of the last unit lands there. Checking the
    // unlisted positions too makes a stray kick anywhere in the lattice fail the test.
    for (int p = 1; p <= UnitCount + 1; ++p) {
        double h = 0, v = 0;
        for (const Kick& k : expected)
            if (k.pos == p) {
                h += k.h;
                v += k.v;
            }
        ExpectClose(H(p), h, 1e-13, 1e-18, std::string(what) + ", H at " + std::to_string(p) + ": a few roundings");
        ExpectClose(V(p), v, 1e-13, 1e-18, std::string(what) + ", V at " + std::to_string(p) + ": a few roundings");
    }
}

// Between puts the unit at index 2, so its entrance is position 2 and its exit position 3. The
// drifts keep both away from the lattice ends, positions 1 and 4, which must stay free of kicks.
class ErrorKicksTest : public ErrorsTest {
protected:
    // Drift, the unit under test, drift; returns the unit's position (2).
    static int Between(const std::string& name, const std::string& type, double length) {
        AddUnit("D1", "DRIFT", 1.0);
        const int i = AddUnit(name, type, length);
        AddUnit("D2", "DRIFT", 1.0);
        return i;
    }
};

// Each case starts from empty tables, builds a small lattice, applies one error set and compares
// every position. Most kicks are split into equal halves at the unit's entrance and exit; only the
// axial shift gives the two ends opposite signs.
TEST_F(ErrorKicksTest, SystematicSectionsOnSmallLattices) {
    struct Case {
        const char* what;
        std::function<void()> build;
        std::function<TSeriesReport()> apply;
        std::vector<Kick> kicks;
    };
    // Bend angles and a tilt shared by the cases. The lambdas capture them by reference, which
    // holds because they run inside this test body.
    const double th = 0.2, tz = 0.3, e = 0.1;
    const Case cases[] = {
        {"tilt of a horizontal bend",
         [&] { BendAngleX[Between("B", "SBEND", 2.0)] = th; },
         [&] { TSystemDipoleErrors s; s.DipoleTilt = e; return ApplySystemDipoleKicks(s); },
         {{2, 0, 0.5 * th * std::sin(e)}, {3, 0, 0.5 * th * std::sin(e)}}},
        {"axial shift of a horizontal bend",
         [&] { BendAngleX[Between("B", "SBEND", 2.0)] = th; },
         [&] { TSystemDipoleErrors s; s.AxialShift = 0.01; return ApplySystemDipoleKicks(s); },
         {{2, -th * 0.01 / 2.0, 0}, {3, th * 0.01 / 2.0, 0}}},
        {"tilt and axial shift of a vertical bend",
         [&] { BendAngleZ[Between("B", "RBEND", 1.5)] = tz; },
         [&] {
             // The tilt turns part of the vertical bend into the horizontal plane, with the same
             // sign at both ends. The axial shift stays in the plane of the bend and changes sign:
             // 0.3 x 0.02 / 1.5 = 0.004, taken at the entrance as -0.004 and at the exit as
             // +0.004.
             TSystemDipoleErrors s;
             s.DipoleTilt = 0.05;
             s.AxialShift = 0.02;
             return ApplySystemDipoleKicks(s);
         },
         {{2, 0.5 * tz * std::sin(0.05), -tz * 0.02 / 1.5}, {3, 0.5 * tz * std::sin(0.05), tz * 0.02 / 1.5}}},
        {"excitation of a horizontal bend; the vertical excitation finds no vertical bend",
         [&] { BendAngleX[Between("B", "SBEND", 2.0)] = th; },
         [&] {
             // Half of 0.2 x 0.02 gives -0.002 at each end. The large vertical value 0.5 would
             // stand out at once if it were applied to a unit without a vertical bend angle.
             TSystemDipoleErrors s;
             s.ExcitationX = 0.02;
             s.ExcitationZ = 0.5;
             return ApplySystemDipoleKicks(s);
         },
         {{2, -0.5 * th * 0.02, 0}, {3, -0.5 * th * 0.02, 0}}},
        {"quadrupole shifts in both planes",
         [&] { QuadK[Between("Q", "QUADR", 0.5)] = -2.0; },
         [&] {
             // With K L = -2 x 0.5 = -1 the horizontal half kick is -0.5 K L dx = +5e-4 and the
             // vertical one +0.5 K L dz = -1e-3: the planes carry opposite signs.
             TSystemDipoleErrors s;
             s.QuadShiftX = 1e-3;
             s.QuadShiftZ = 2e-3;
             return ApplySystemDipoleKicks(s);
         },
         {{2, 5e-4, -1e-3}, {3, 5e-4, -1e-3}}},
        {"combined-function bend gets sections 1 to 6",
         [&] {
             // A unit with both a bend angle and a gradient collects the bend and the quadrupole
             // terms. Horizontally the entrance gets -1e-4 - 5e-4 - 5e-4 = -1.1e-3 and the exit
             // +1e-4 - 1e-3 = -9e-4. The vertical bend angle is 0, so ExcitationZ adds nothing.
             const int b = Between("B", "SBEND", 1.0);
             BendAngleX[b] = 0.1;
             QuadK[b] = 0.5;
         },
         [&] {
             TSystemDipoleErrors s;
             s.AxialShift = 1e-3;
             s.DipoleTilt = 0.02;
             s.QuadShiftX = 2e-3;
             s.QuadShiftZ = 3e-3;
             s.ExcitationX = 0.01;
             s.ExcitationZ = 0.05;
             return ApplySystemDipoleKicks(s);
         },
         {{2, -0.1 * 1e-3 - 0.5 * 0.5 * 2e-3 - 0.5 * 0.1 * 0.01, 0.5 * 0.1 * std::sin(0.02) + 0.5 * 0.5 * 3e-3},
          {3, 0.1 * 1e-3 - 0.5 * 0.5 * 2e-3 - 0.5 * 0.1 * 0.01, 0.5 * 0.1 * std::sin(0.02) + 0.5 * 0.5 * 3e-3}}},
        {"zero-length bend: tilt kicks but no axial-shift kick",
         [&] { BendAngleX[Between("B", "SBEND", 0.0)] = th; },
         [&] {
             // The axial-shift kick is angle x shift / length and has no finite value at length 0,
             // so only the tilt term may appear here.
             TSystemDipoleErrors s;
             s.AxialShift = 0.01;
             s.DipoleTilt = e;
             return ApplySystemDipoleKicks(s);
         },
         {{2, 0, 0.5 * th * std::sin(e)}, {3, 0, 0.5 * th * std::sin(e)}}},
        {"the last unit's exit half goes to the lattice exit N+1",
         [&] {
             // Without a trailing drift the bend is unit 2 of 2, and its exit half belongs at
             // position 3 = N + 1, one past the last unit.
             AddUnit("D1", "DRIFT", 1.0);
             BendAngleX[AddUnit("B", "SBEND", 2.0)] = th;
         },
         [&] { TSystemDipoleErrors s; s.ExcitationX = 0.1; return ApplySystemDipoleKicks(s); },
         {{2, -0.5 * th * 0.1, 0}, {3, -0.5 * th * 0.1, 0}}},
        {"dipole series kicks on two adjacent members add at the shared position",
         [&] {
             // The members are units 2 and 3, so position 3 is the exit of one and the entrance of
             // the other and gets 5e-5 + 5e-5 = 1e-4. CHX guards the name match: if a common
             // beginning were enough, position 4 would double and position 5 would get a kick.
             AddUnit("D1", "DRIFT", 1.0);
             AddUnit("CH", "HCORR", 0.0);
             AddUnit("CH", "HCORR", 0.0);
             AddUnit("CHX", "HCORR", 0.0);
         },
         [&] {
             TSystemDipoleErrors s;
             s.SeriesName2 = "CH";
             s.SeriesKickX2 = 1e-4;
             s.SeriesKickZ2 = -2e-4;
             return ApplySystemDipoleKicks(s);
         },
         {{2, 5e-5, -1e-4}, {3, 1e-4, -2e-4}, {4, 5e-5, -1e-4}}},
        {"quadrupole excitation 0.01 on K L = -1",
         [&] { QuadK[Between("Q", "QUADR", 0.5)] = -2.0; },
         [&] { TSystemQuadErrors s; s.Excitation = 0.01; return ApplySystemQuadKicks(s); },
         {{2, -0.005, 0.005}, {3, -0.005, 0.005}}},
        {"quadrupole kicks from a horizontal sextupole shift",
         [&] { SextK[Between("S", "SEXTU", 0.2)] = 10.0; },
         [&] { TSystemQuadErrors s; s.SextShiftX = 1e-3; return ApplySystemQuadKicks(s); },
         {{2, -1e-3, 1e-3}, {3, -1e-3, 1e-3}}},
        {"quadrupole series kick",
         [&] { Between("TQ", "THINQ", 0.0); },
         [&] { TSystemQuadErrors s; s.SeriesName3 = "TQ"; s.SeriesKick3 = 2e-3; return ApplySystemQuadKicks(s); },
         {{2, 1e-3, -1e-3}, {3, 1e-3, -1e-3}}},
        {"skew kicks from a vertical sextupole shift",
         [&] { SextK[Between("S", "SEXTU", 0.2)] = 10.0; },
         [&] { TSystemSkewErrors s; s.SextShiftZ = 1e-3; return ApplySystemSkewKicks(s); },
         {{2, 1e-3, 1e-3}, {3, 1e-3, 1e-3}}},
        {"skew kicks of a rolled quadrupole: K sin(2 e) L",
         [&] { QuadK[Between("Q", "QUADR", 0.5)] = -2.0; },
         [&] { TSystemSkewErrors s; s.QuadTilt = 0.01; return ApplySystemSkewKicks(s); },
         {{2, -0.5 * std::sin(0.02), -0.5 * std::sin(0.02)}, {3, -0.5 * std::sin(0.02), -0.5 * std::sin(0.02)}}},
        {"skew excitation and skew series kick",
         [&] { SkewQuadK[Between("K", "SKEWQ", 0.3)] = 0.4; },
         [&] {
             // The excitation gives 0.5 x 0.4 x 0.1 x 0.3 = 0.006 at each end and the series adds
             // half of 1e-3. Both planes get the same sign, as for every skew kick here.
             TSystemSkewErrors s;
             s.SkewExcitation = 0.1;
             s.SeriesName1 = "K";
             s.SeriesKick1 = 1e-3;
             return ApplySystemSkewKicks(s);
         },
         {{2, 0.006 + 5e-4, 0.006 + 5e-4}, {3, 0.006 + 5e-4, 0.006 + 5e-4}}},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        c.build();
        const TSeriesReport r = c.apply();
        // Each series named in these cases matches a unit, and series left unnamed must not count
        // as missing.
        EXPECT_FALSE(r.AnyMissing()) << c.what;
        ExpectKicks(c.kicks, c.what);
    }
}

TEST_F(ErrorKicksTest, StrengthsAreTheNormalisedValuesOfFieldDefinedUnits) {
    const int q = Between("Q", "QUADR", 0.5);
    QuadK[q] = -6.0;  // T/m
    // With this flag off QuadK is a gradient in T/m and must be divided by the magnetic rigidity
    // before it is used as a strength.
    NormalisedDef[q] = false;
    MassNumber = 1;
    ChargeState = 1;
    ChargeSign = 1;
    Momentum[q] = 1.0;                              // GeV/c
    // The rigidity is about 3.3356 T m, so k is about -1.7988 m-2 and the half kick -0.0044969.
    // Using -6 directly would give -0.015, so a skipped conversion cannot pass.
    const double brho = 1e9 / 299792458.0;          // T m of a singly charged particle at 1 GeV/c
    const double k = -6.0 / brho;                   // m-2
    TSystemQuadErrors s;
    s.Excitation = 0.01;
    ApplySystemQuadKicks(s);
    ExpectKicks({{2, 0.5 * k * 0.01 * 0.5, -0.5 * k * 0.01 * 0.5}, {3, 0.5 * k * 0.01 * 0.5, -0.5 * k * 0.01 * 0.5}},
                "field-defined quadrupole");
}

TEST_F(ErrorKicksTest, GradientKicksTieTheVerticalMemberOnlyWhereTheyChange) {
    struct Case {
        const char* what;
        std::function<void()> apply;
        double sign;
    };
    const Case cases[] = {
        {"quadrupole: V = -H", [] { TSystemQuadErrors s; s.Excitation = 0.01; ApplySystemQuadKicks(s); }, -1},
        {"skew quadrupole: V = H", [] { TSystemSkewErrors s; s.QuadTilt = 0.01; ApplySystemSkewKicks(s); }, 1},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        QuadK[Between("Q", "QUADR", 0.5)] = -2.0;
        // The preset pair is neither equal nor opposite, so applying the tie at a position without
        // a gradient kick would alter it and show up below.
        KickMemory[1] = 3e-3;   // H at 1, not touched
        KickMemory[2] = 9e-3;   // V at 1, not touched
        KickMemory[3] = 1e-3;   // H at the quadrupole's entrance
        // The new kick is added to H, while V is overwritten from the sum. For the quadrupole case
        // H becomes 1e-3 - 5e-3 = -4e-3 and V becomes +4e-3; the earlier 7e-3 is gone.
        KickMemory[4] = 7e-3;   // V there, replaced by the tie
        c.apply();
        EXPECT_EQ(H(1), 3e-3) << c.what;
        EXPECT_EQ(V(1), 9e-3) << c.what;
        EXPECT_NE(H(2), 1e-3) << c.what;
        // Compared without a tolerance: V has to be the final H up to its sign, not a sum
        // accumulated separately.
        EXPECT_EQ(V(2), c.sign * H(2)) << c.what;
        EXPECT_EQ(V(3), c.sign * H(3)) << c.what;
        EXPECT_EQ(H(4), 0) << c.what;
        EXPECT_EQ(V(4), 0) << c.what;
    }
}

TEST_F(ErrorKicksTest, AddingTheSameSystematicSetTwiceDoublesTheKicks) {
    const int b = Between("B", "SBEND", 1.0);
    BendAngleX[b] = 0.1;
    QuadK[b] = 0.5;
    TSystemDipoleErrors s;
    s.AxialShift = 1e-3;
    s.DipoleTilt = 0.02;
    s.QuadShiftZ = 3e-3;
    s.ExcitationX = 0.01;
    ApplySystemDipoleKicks(s);
    // Taken between the two calls, as the reference for a single application.
    const auto once = KickMemory;
    ApplySystemDipoleKicks(s);
    // Three units have four positions and so eight entries. Adding the sections again onto a sum
    // can round differently from doubling it, hence the small relative tolerance; entries that
    // were 0 must stay exactly 0.
    for (int k = 1; k <= 8; ++k) ExpectClose(KickMemory[k], 2 * once[k], 1e-15, 0.0, "one addition per call");
    // Guards the loop above, which a table of zeros would also satisfy. Entry 3 is the horizontal
    // kick at the bend's entrance.
    EXPECT_NE(once[3], 0.0);
}

TEST_F(ErrorKicksTest, SeriesThatMatchNoUnitAreReportedOncePerCallInOrder) {
    Between("Q", "QUADR", 0.5);
    QuadK[2] = -2.0;
    // Must precede the calls, so that their warnings are collected in boxes_ for the checks below.
    RecordBoxes();
    struct Case {
        const char* what;
        std::function<TSeriesReport()> apply;
    };
    const Case cases[] = {
        {"dipole",
         [] {
             TSystemDipoleErrors s;
             s.SeriesName1 = "NONE";
             // Series 2 is given a name but no kick: matching a unit is enough to count as found,
             // whatever the amplitude.
             s.SeriesName2 = "Q";
             s.SeriesName3 = "ALSO";
             s.ExcitationX = 0.1;
             s.QuadShiftX = 1e-3;
             return ApplySystemDipoleKicks(s);
         }},
        {"random quadrupole",
         [] {
             TRandomQuadErrors s;
             s.SeriesName1 = "NONE";
             s.SeriesName2 = "Q";
             s.SeriesName3 = "ALSO";
             s.Excitation = 0.01;
             return ApplyRandomQuadKicks(s);
         }},
        {"skew quadrupole",
         [] {
             TSystemSkewErrors s;
             s.SeriesName1 = "NONE";
             s.SeriesName2 = "Q";
             s.SeriesName3 = "ALSO";
             s.QuadTilt = 0.01;
             return ApplySystemSkewKicks(s);
         }},
    };
    for (const Case& c : cases) {
        // The lattice is kept from case to case, but boxes and kicks pile up and have to be
        // cleared for the counts and the last check to concern this case alone.
        boxes_.clear();
        KickMemory.Fill(0);
        const TSeriesReport r = c.apply();
        EXPECT_TRUE(r.Missing[1]) << c.what;
        EXPECT_FALSE(r.Missing[2]) << c.what;
        EXPECT_TRUE(r.Missing[3]) << c.what;
        ASSERT_EQ(boxes_.size(), 2u) << c.what;
        EXPECT_EQ(boxes_[0].text, "No members of series 1 were found in the lattice") << c.what;
        EXPECT_EQ(boxes_[1].text, "No members of series 3 were found in the lattice") << c.what;
        for (const RecordedBox& b : boxes_) {
            EXPECT_EQ(b.caption, "WARNING") << c.what;
            // The mask 0xF0 keeps the icon bits of the message box flags and drops the button
            // bits, so the buttons are not tested.
            EXPECT_EQ(b.flags & 0xF0u, static_cast<unsigned>(MB_ICONINFORMATION)) << c.what;
        }
        EXPECT_NE(H(2), 0.0) << c.what << ": the other sections are applied all the same";
    }
}

TEST_F(ErrorKicksTest, DefaultSetsWithBlankNamesChangeNothingAndWarnNothing) {
    // Unnamed units carry 12 blanks, as do the default series names: a blank name still selects nothing.
    Between("", "QUADR", 0.5);
    // Makes the unit's name identical to the default series name, the one situation in which a
    // plain comparison of names would select it.
    UnitName[2] = BlankName;
    // The unit is given every kind of strength, so an amplitude in the default sets that is not 0
    // would leave a kick.
    QuadK[2] = -2.0;
    BendAngleX[2] = 0.1;
    SkewQuadK[2] = 0.3;
    SextK[2] = 4.0;
    RecordBoxes();
    ResetKickErrorSets();
    ApplyRandomDipoleKicks(Settings.RandomDipoleErrors);
    ApplySystemDipoleKicks(Settings.SystemDipoleErrors);
    ApplyRandomQuadKicks(Settings.RandomQuadErrors);
    ApplySystemQuadKicks(Settings.SystemQuadErrors);
    ApplyRandomSkewKicks(Settings.RandomSkewErrors);
    TSystemSkewErrors empty;
    // An empty name has to behave like twelve blanks: no series selected and none reported
    // missing.
    empty.SeriesName1 = "";
    const TSeriesReport r = ApplySystemSkewKicks(empty);
    EXPECT_FALSE(r.AnyMissing());
    EXPECT_TRUE(boxes_.empty());
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(KickMemory[k], 0.0) << k;
    EXPECT_EQ(Settings.RandomDipoleErrors.Cut, 2.236);
    EXPECT_EQ(Settings.RandomSkewErrors.SeriesName2, BlankName);
}

// The draws in the documented order: per unit the sections in order, then the series, X before Z.
TEST_F(ErrorKicksTest, RandomDrawsFollowUnitsThenSectionsThenSeries) {
    // The bend has its ends at positions 1 and 2 and the quadrupole at 3 and 4; the drift between
    // them keeps their kicks from sharing a position.
    const int b = AddUnit("B", "SBEND", 1.0);
    BendAngleX[b] = 0.1;
    BendAngleZ[b] = 0.05;
    // With both bend angles and a gradient this unit draws for all six sections.
    QuadK[b] = 0.5;
    AddUnit("D", "DRIFT", 2.0);
    const int q = AddUnit("Q", "QUADR", 0.5);
    QuadK[q] = -2.0;
    TRandomDipoleErrors s;
    s.Cut = 2.236;
    // All amplitudes differ, so exchanging two draws changes the expected kicks.
    s.AxialShift = 1e-3;
    s.DipoleTilt = 2e-3;
    s.QuadShiftX = 3e-3;
    s.QuadShiftZ = 4e-3;
    s.ExcitationX = 5e-3;
    s.ExcitationZ = 6e-3;
    s.SeriesName1 = "Q";
    s.SeriesKickX1 = 7e-3;
    s.SeriesKickZ1 = 8e-3;
    s.SeriesName2 = "B";
    s.SeriesKickZ2 = 9e-3;  // its X kick is 0: no draw
    SeedRandom(4242);
    ApplyRandomDipoleKicks(s);
    // The same seed replays the sequence just consumed. From here each draw must be taken in
    // exactly the order the kicks were made.
    SeedRandom(4242);
    const auto draw = [&](double a) { return TruncGaussRandom(s.Cut, a); };
    // The initialisers of one declaration run from left to right, so the order of the names is the
    // order of the draws and must not be rearranged. Series 1 names only the quadrupole and takes
    // no draw at the bend, so the draw of series 2 follows directly after the sixth section.
    const double axial = draw(1e-3), tilt = draw(2e-3), qx = draw(3e-3), qz = draw(4e-3), ex = draw(5e-3),
                 ez = draw(6e-3), bz2 = draw(9e-3);
    // Without bend angles the quadrupole skips the axial, tilt and excitation draws. It takes the
    // two shifts and then X and Z of series 1.
    const double qqx = draw(3e-3), qqz = draw(4e-3), sx1 = draw(7e-3), sz1 = draw(8e-3);
    // hb and vb hold the parts common to both ends. The axial term changes sign between entrance
    // and exit and is added only in the list of expected kicks.
    const double hb = 0.5 * 0.05 * std::sin(tilt) - 0.5 * 0.5 * qx * 1.0 - 0.5 * 0.1 * ex;
    const double vb = 0.5 * 0.1 * std::sin(tilt) + 0.5 * 0.5 * qz * 1.0 + 0.5 * 0.05 * ez + 0.5 * bz2;
    const double hq = -0.5 * -2.0 * qqx * 0.5 + 0.5 * sx1;
    const double vq = 0.5 * -2.0 * qqz * 0.5 + 0.5 * sz1;
    ExpectKicks({{1, hb - 0.1 * axial, vb - 0.05 * axial}, {2, hb + 0.1 * axial, vb + 0.05 * axial},
                 {3, hq, vq}, {4, hq, vq}},
                "draw order");
}

// Moments of the truncated standard Gaussian on [-c, c]: E x^2 and E x^4, from I_n = -2 c^(n-1) phi(c) +
// (n - 1) I_(n-2) with I_0 = 2 Phi(c) - 1; for c = 0 the uniform band [-1, 1].
void TruncatedMoments(double c, double& m2, double& m4) {
    if (c == 0) {
        m2 = 1.0 / 3.0;
        m4 = 1.0 / 5.0;
        return;
    }
    const double phi = std::exp(-c * c / 2) / std::sqrt(2 * std::numbers::pi);
    const double z = std::erf(c / std::sqrt(2.0));  // 2 Phi(c) - 1
    // The recursion with n = 2 and then n = 4. For c = 1, phi is 0.24197 and z is 0.68269, so i2 =
    // 0.19875.
    const double i2 = z - 2 * c * phi;
    const double i4 = 3 * i2 - 2 * c * c * c * phi;
    // Dividing by z, the probability inside the cut, normalises the moments. For c = 1, m2 =
    // 0.2911 and the rms is 0.5396.
    m2 = i2 / z;
    m4 = i4 / z;
}

TEST_F(ErrorKicksTest, RandomSeriesKicksHaveTheRmsOfTheTruncatedGaussian) {
    double m2 = 0, m4 = 0;
    TruncatedMoments(2.236, m2, m4);
    // Checks the helper itself against a fixed number before the samples are judged by it.
    EXPECT_NEAR(std::sqrt(m2), 0.9218, 5e-5) << "rms of the Gaussian cut at 2.236 sigma";

    // 300 members separated by drifts: each member's draw e is 2 x its entrance kick.
    constexpr int members = 300;
    // Members are the odd units, so member k has its entrance at 2k - 1 and its exit at 2k. No two
    // members share a position and each kick there is half of a single draw.
    for (int k = 1; k <= members; ++k) {
        AddUnit("C", "HVCOR", 0.0);
        AddUnit("D", "DRIFT", 1.0);
    }
    const double a = 1e-3;
    for (const double cut : {2.236, 1.0, 0.0}) {
        // Kicks add to what is stored, so without clearing the samples of successive cuts would
        // mix.
        KickMemory.Fill(0);
        TRandomDipoleErrors s;
        s.Cut = cut;
        s.SeriesName1 = "C";
        s.SeriesKickX1 = a;
        s.SeriesKickZ1 = a;
        ApplyRandomDipoleKicks(s);
        std::vector<double> e;
        for (int k = 1; k <= members; ++k) {
            const int i = 2 * k - 1;
            // Undoes the halving and the amplitude: a draw of 0.8 is stored as 0.5 x 0.8 x 1e-3 =
            // 4e-4 and comes back as 0.8.
            e.push_back(2 * H(i) / a);
            e.push_back(2 * V(i) / a);
            // Both ends must use one draw; a second draw for the exit would make the halves
            // differ.
            ASSERT_EQ(H(i), H(i + 1));
        }
        double sum = 0, sum2 = 0, largest = 0;
        for (double x : e) {
            sum += x;
            sum2 += x * x;
            largest = std::fmax(largest, std::fabs(x));
        }
        const double n = static_cast<double>(e.size());
        TruncatedMoments(cut, m2, m4);
        const double rms = std::sqrt(sum2 / n);
        // The variance of x squared is m4 - m2^2; dividing by n gives that of its mean, and 1 / (2
        // sqrt(m2)) carries the error over to the root. For cut 0 and 600 draws this is 0.01217 /
        // 1.1547 = 0.0105, so the rms may be off by about 0.032.
        const double rmsError = std::sqrt((m4 - m2 * m2) / n) / (2 * std::sqrt(m2));
        EXPECT_LT(std::fabs(rms - std::sqrt(m2)), 3 * rmsError) << "cut " << cut << ": rms " << rms;
        // The distribution is symmetric, so its mean is 0, with a standard error of sqrt(m2 / n).
        EXPECT_LT(std::fabs(sum / n), 3 * std::sqrt(m2 / n)) << "cut " << cut << ": mean";
        EXPECT_LE(largest, cut == 0 ? 1.0 : cut) << "cut " << cut;
        // The bound above also holds for draws that are far too small; this one requires the
        // largest to pass half of the cut.
        EXPECT_GT(largest, 0.5 * (cut == 0 ? 1.0 : cut)) << "cut " << cut << ": the draws spread";
    }
}

TEST_F(ErrorKicksTest, AFixedClockSeedMakesReseededDrawsRepeat) {
    QuadK[Between("Q", "QUADR", 0.5)] = -2.0;
    TRandomQuadErrors s;
    s.Excitation = 0.01;
    // Clears, reseeds, applies and returns the kick at the quadrupole's entrance. The clearing
    // matters because a second application would otherwise add to the first.
    const auto run = [&] {
        KickMemory.Fill(0);
        RandomizeFromClock();
        ApplyRandomQuadKicks(s);
        return H(2);
    };
    SetFixedClockSeed(99);
    const double first = run();
    // Moves the generator to another state, so the next run can repeat the first only if it really
    // reseeds.
    SeedRandom(1);  // whatever was drawn in between
    EXPECT_EQ(run(), first);
    // Two runs without any kick would agree as well, so the value itself must not be 0.
    EXPECT_NE(first, 0.0);
    ClearFixedClockSeed();
    // The two runs follow each other at once, so the clock seed has to differ even between calls
    // in quick succession.
    const double clock1 = run();
    const double clock2 = run();
    EXPECT_NE(clock1, clock2) << "reseeded from the clock again";
}

}  // namespace
}  // namespace latticor::testing
