// MAD-X files as physicists exchange them: each construct MAD-X reads in a small file of its own (continuation
// marks, attributes without a comma, the RBARC option, skew components), and a longer file written as a real one
// is, decoded element by element.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"

namespace latticor::testing {
namespace {

// Decoded values are computed from the file's numbers in a few operations.
constexpr double Rel = 1e-14;

// The fields of a unit that a MAD-X definition sets.
struct TUnit {
    // The tables below fill this aggregate by position, so the order of the members is part of
    // every row: {"qf", "QUADR", 1, 0, 0, 0, -0.3} sets length 1 and k -0.3. Members a row leaves
    // out stay 0, and ExpectUnit checks them as 0.
    std::string name, type;
    // k, kk and knl hold the program's signs, not the file's: k1=0.3 of a quadrupole is expected
    // as k = -0.3.
    double length = 0, angle = 0, edge1 = 0, edge2 = 0, k = 0, kk = 0, knl = 0;
    // A component KNL[n] has the order n + 1 and KSL[n] the order -(n + 1): knl={0, 0.05} gives 2,
    // ksl={0, 0.02} gives -2.
    int order = 0;
};

// Compares row i of the global lattice tables, counted from 1, with u. The checks do not stop at
// the first difference, so one run shows each field that is wrong; the caller has to compare
// UnitCount first, so that row i belongs to the lattice just decoded.
void ExpectUnit(int i, const TUnit& u, const std::string& what) {
    const std::string at = what + " unit " + std::to_string(i) + " " + u.name;
    EXPECT_EQ(UnitName[i].str(), u.name) << at;
    EXPECT_EQ(UnitType[i].str(), u.type) << at;
    // Only the length has an absolute tolerance: drift lengths are differences of positions, and
    // where 0 is expected a relative tolerance alone would leave no room for rounding.
    ExpectClose(UnitLength[i], u.length, Rel, 1e-15, at + " length");
    ExpectClose(BendAngleX[i], u.angle, Rel, 0, at + " angle");
    ExpectClose(EdgeAngle1[i], u.edge1, Rel, 0, at + " e1");
    ExpectClose(EdgeAngle2[i], u.edge2, Rel, 0, at + " e2");
    ExpectClose(QuadK[i], u.k, Rel, 0, at + " k");
    ExpectClose(SextK[i], u.kk, Rel, 0, at + " k2");
    ExpectClose(MultipoleKnL[i], u.knl, Rel, 0, at + " knL");
    EXPECT_EQ(MultipoleOrder[i], u.order) << at;
}

class MadxRealFilesTest : public LatticorTest {};

TEST_F(MadxRealFilesTest, ConstructsEachInASmallFile) {
    // Half the angle of 0.2 is 0.1, and arc = chord * 0.1 / sin(0.1), so that L=1 becomes about
    // 1.00167.
    const double chord = 1.0 / SinOverX(0.1);  // the arc of an RBEND whose L=1 is its chord
    struct Case {
        std::string what, text;
        // Passed to the decoder as its choice of signs: ksl={0, 0.02} is expected as 0.02 without
        // strict signs and as -0.02 with them.
        bool strict;
        std::vector<TUnit> units;  // units 1.. of the lattice
        std::vector<std::string> messages;
    };
    // In a sequence the drifts fill the gaps between elements placed by their centres: with l=20,
    // a qf of length 1 at 5 covers 4.5 to 5.5 and a marker stands at 12.5, which leaves drifts of
    // 4.5, 7 and 7.5. They are named after their own unit numbers, hence ss:1, ss:3 and ss:5. An
    // RBEND has half its angle as each edge angle.
    const Case cases[] = {
        {"& ends a line of a LINE",
         "qf: quadrupole, l=1, k1=0.3;\nd: drift, l=2;\ncell: line=(qf, &\n d, & ! comment\n qf);",
         false,
         {{"qf", "QUADR", 1, 0, 0, 0, -0.3}, {"d", "DRIFT", 2}, {"qf", "QUADR", 1, 0, 0, 0, -0.3}},
         {}},
        {"& ends a line of a definition", "qf: quadrupole, l=1, &\n  k1=0.3;\nc: line=(qf);", false,
         {{"qf", "QUADR", 1, 0, 0, 0, -0.3}}, {}},
        {"attributes without a comma",
         "qf: quadrupole l=1 k1 = 0.3;\ns: sequence, l=20;\nqf, at=5;\nend: marker at=12.5;\nendsequence;", false,
         {{"ss:1", "DRIFT", 4.5}, {"qf", "QUADR", 1, 0, 0, 0, -0.3}, {"ss:3", "DRIFT", 7}, {"end", "MARK", 0},
          {"ss:5", "DRIFT", 7.5}},
         {}},
        {"a line end separates an attribute like a blank",
         "s: sequence l=5\n;\nm: marker\n at=2.5;\nendsequence;", false,
         {{"ss:1", "DRIFT", 2.5}, {"m", "MARK", 0}, {"ss:3", "DRIFT", 2.5}}, {}},
        {"RBEND lengths are chords by default", "rb: rbend, l=1, angle=0.2;\nc: line=(rb);", false,
         {{"rb", "RBEND", chord, 0.2, 0.1, 0.1}}, {}},
        {"option, rbarc=false", "option, rbarc=false;\nrb: rbend, l=1, angle=0.2;\nc: line=(rb);", false,
         {{"rb", "RBEND", 1, 0.2, 0.1, 0.1}}, {}},
        {"option, -rbarc", "option, -rbarc;\nrb: rbend, l=1, angle=0.2;\nc: line=(rb);", false,
         {{"rb", "RBEND", 1, 0.2, 0.1, 0.1}}, {}},
        {"the last setting of RBARC counts",
         "option, rbarc=false;\nrb: rbend, l=1, angle=0.2;\nc: line=(rb);\noption, rbarc=true;", false,
         {{"rb", "RBEND", chord, 0.2, 0.1, 0.1}}, {}},
        {"KNL and KSL", "mq: multipole, knl={0, 0.05};\nms: multipole, ksl={0, 0.02};\nmd: multipole, ksl={0.001};\nc: line=(mq, ms, md);",
         false,
         {{"mq", "MPOLE", 0, 0, 0, 0, 0, 0, -0.05, 2}, {"ms", "MPOLE", 0, 0, 0, 0, 0, 0, 0.02, -2},
          {"md", "MPOLE", 0, 0, 0, 0, 0, 0, 0.001, -1}},
         {}},
        {"KNL and KSL, strict signs",
         "mq: multipole, knl={0, 0.05};\nms: multipole, ksl={0, 0.02};\nm3: multipole, knl={0, 0, 0.4};\nc: line=(mq, ms, m3);",
         true,
         {{"mq", "MPOLE", 0, 0, 0, 0, 0, 0, -0.05, 2}, {"ms", "MPOLE", 0, 0, 0, 0, 0, 0, -0.02, -2},
          {"m3", "MPOLE", 0, 0, 0, 0, 0, 0, 0.4, 3}},
         {}},
    };
    for (const Case& c : cases) {
        // The decoder writes into global tables, so each case starts from empty ones and cannot
        // pass on units of the case in front of it.
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(c.text, c.strict);
        EXPECT_EQ(r.ResultCode, MadxDecoded) << c.what;
        EXPECT_EQ(r.Messages, c.messages) << c.what;
        // Stops the test on a wrong count, since comparing units row by row would then only report
        // shifted rows.
        ASSERT_EQ(UnitCount, static_cast<int>(c.units.size())) << c.what << ": the units, nothing behind them";
        for (std::size_t k = 0; k < c.units.size(); ++k) ExpectUnit(static_cast<int>(k) + 1, c.units[k], c.what);
    }
}

TEST_F(MadxRealFilesTest, RealisticFileElementByElement) {
    const TMadxDecodeResult r = DecodeFixture("realistic.madx", false);
    EXPECT_EQ(r.ResultCode, MadxDecoded);
    EXPECT_EQ(r.BeamItems, 2);
    // The streamed text is evaluated only when the check fails, and then there is at least one
    // message for front() to return.
    EXPECT_TRUE(r.Messages.empty()) << r.Messages.front();
    EXPECT_EQ(UserTitle.str(), "Test ring superperiod");
    ExpectClose(Momentum[1], 2.5, Rel, 0, "pc");

    // Gives kqf = 0.36 and kqd = -0.396; with the program's opposite sign qf is expected with k =
    // -0.36 and qd with k = +0.396.
    const double ang = 2 * Pi / 16, kqf = 0.35 + 0.01, kqd = -kqf * 1.1;
    const TUnit qf{"qf", "QUADR", 0.5, 0, 0, 0, -kqf};
    const TUnit qd{"qd", "QUADR", 0.5, 0, 0, 0, -kqd};
    const TUnit d1{"d1", "DRIFT", 1.25};
    // An element placed in the sequence under a name of its own has the data of its class, so only
    // the name differs.
    auto quad = [](const std::string& n, const TUnit& u) {
        TUnit v = u;
        v.name = n;
        return v;
    };
    // The row must be the drift's own position in the list below: inserting a unit there shifts
    // the names of all drifts behind it.
    auto drift = [](int row, double l) { return TUnit{"ss:" + std::to_string(row), "DRIFT", l}; };
    // The LINE's members are units 1..5 and the sequence block follows them: its drift units are named after
    // their positions 6, 8, ...
    const std::vector<TUnit> units = {
        qf,
        d1,
        qd,
        d1,
        {"bpm", "HVPU", 0},
        drift(6, 0),
        {"start", "MARK"},
        drift(8, 0.25),
        quad("qf1", qf),
        drift(10, 0),
        {"sf1", "SEXTU", 0.2, 0, 0, 0, 0, -0.8},
        drift(12, 0.55),
        {"b1", "SBEND", 2, ang, ang / 2, ang / 2},
        drift(14, 0),  // b2 at 3.4999999 overlaps b1 by rounding
        {"b2", "SBEND", 2, ang, ang / 2, ang / 2},
        drift(16, 0.5),
        quad("qd1", qd),
        drift(18, 0),
        {"sd1", "SEXTU", 0.2, 0, 0, 0, 0, 1.2},
        drift(20, 3.3),
        {"mid", "MARK"},
        drift(22, 1),
        {"br1", "RBEND", 1.5, ang, ang / 2, ang / 2},  // rbarc=false: 1.5 m is the arc
        drift(24, 0.5),
        {"msk1", "MPOLE", 0, 0, 0, 0, 0, 0, 0.002, -2},
        drift(26, 0),
        {"mcs1", "MPOLE", 0, 0, 0, 0, 0, 0, -0.1, 3},
        drift(28, 1),
        {"kh1", "HCORR"},
        drift(30, 2),
        quad("qf2", qf),
        drift(32, 3.5),
        {"end", "MARK"},
        drift(34, 0),
    };
    ASSERT_EQ(UnitCount, static_cast<int>(units.size()));
    for (std::size_t k = 0; k < units.size(); ++k) ExpectUnit(static_cast<int>(k) + 1, units[k], "realistic");
    // ExpectUnit does not compare the gap and the fringe integral, so they are checked here for
    // b1, which is unit 13.
    EXPECT_EQ(HalfGap[13], 0.035);
    EXPECT_EQ(FringeInt[13], 0.5);
    double length = 0;
    // The sum starts at the first unit of the sequence, behind the five of the LINE. It also
    // guards the overlap of b1 and b2: if that 1e-7 m were not taken from the drift behind b2, the
    // sum would be 20.0000001, far outside the tolerance.
    for (int i = 6; i <= UnitCount; ++i) length += UnitLength[i];
    ExpectClose(length, 20, Rel, 0, "the superperiod keeps its length");
}

}  // namespace
}  // namespace latticor::testing
