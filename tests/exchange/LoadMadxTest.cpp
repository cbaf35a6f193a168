// Decoding MAD-X files into the lattice table: comments and statements, variables, every element keyword with
// normal and strict signs, flagged multipole components, the beam, the title, lines, sequences, the result codes
// and their texts.
#include "exchange/LoadMadX.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "core/NumberText.h"
#include "exchange/MadxCavities.h"
#include "platform/FileAccess.h"

namespace latticor::testing {
namespace {

// Decoded values are computed from the file's numbers in one or two operations.
constexpr double Rel = 1e-14;

struct TExpectedUnit {
    std::string name, type;
    double length;
};

void ExpectUnits(const std::vector<TExpectedUnit>& units, const std::string& what) {
    for (std::size_t k = 0; k < units.size(); ++k) {
        const int i = static_cast<int>(k) + 1;
        EXPECT_EQ(UnitName[i].str(), units[k].name) << what << " unit " << i;
        EXPECT_EQ(UnitType[i].str(), units[k].type) << what << " unit " << i;
        ExpectClose(UnitLength[i], units[k].length, Rel, 1e-15, what + " length of unit " + std::to_string(i));
    }
}

class LoadMadxTest : public LatticorTest {};

TEST_F(LoadMadxTest, CommentsContinuationsAndStatementsSharingALine) {
    for (bool strict : {false, true}) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture("comments.madx", strict);
        EXPECT_EQ(r.ResultCode, MadxDecoded);
        EXPECT_TRUE(r.Messages.empty()) << r.Messages.front();
        EXPECT_EQ(UserTitle.str(), "Comment test");
        ASSERT_EQ(UnitCount, 8) << "the members of the line, no blank unit behind them";
        ExpectUnits({{"qf", "QUADR", 0.5}, {"d", "DRIFT", 1.0}, {"b", "SBEND", 2.0}, {"d", "DRIFT", 1.0},
                     {"qd", "QUADR", 0.5}, {"d", "DRIFT", 1.0}, {"b", "SBEND", 2.0}, {"d", "DRIFT", 1.0}},
                    "comments");
        EXPECT_EQ(QuadK[1], -0.3);
        EXPECT_EQ(QuadK[5], 0.3) << "the continued statement keeps its second line";
        EXPECT_EQ(BendAngleX[3], strict ? -0.1 : 0.1);
        // Five definitions (not the one inside the block comment) stood in front of the members.
        EXPECT_TRUE(RowsCleared(9, 17));
    }
}

TEST_F(LoadMadxTest, VariablesImmediateDeferredReassignedDottedAndMixedCase) {
    for (bool strict : {false, true}) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture("variables.madx", strict);
        EXPECT_EQ(r.ResultCode, MadxDecoded);
        // kfar, which takes knotyet as 0 where nothing has defined it yet, is no element's value.
        EXPECT_TRUE(r.Messages.empty()) << r.Messages.front();
        ASSERT_EQ(UnitCount, 9);
        ExpectUnits({{"QF", "QUADR", 0.5}, {"D", "DRIFT", 0.25}, {"SX", "SEXTU", 0.1}, {"B", "SBEND", 1.0}},
                    "variables");
        // K1 = KQF = kqf.base x the final scale: 0.30 x 1.1.
        ExpectClose(QuadK[1], -0.33, Rel, 0, "QF: deferred strength with the re-assigned scale");
        // k.qd = -KQF with the scale of 1.0 that held where it was assigned.
        ExpectClose(QuadK[6], 0.30, Rel, 0, "QD: immediate strength");
        // k.sext = 2 k.qd + scale = -0.6 + 1.1.
        ExpectClose(SextK[3], strict ? 0.5 : -0.5, Rel, 0, "SX");
        ExpectClose(BendAngleX[4], (strict ? -1 : 1) * 2 * Pi / 16, Rel, 0, "B: ncell used before its definition");
    }
}

TEST_F(LoadMadxTest, EveryElementKeywordWithBothSignChoices) {
    const double rbLength = 1.0 / SinOverX(0.1);
    struct Row {
        std::string name, type;
        double L, angle, e1, e2, k, kk, knl;
        int order;
        double ks = 0, volt = 0, phase = 0, freq = 0;
        bool normalised = true;
        double roll = 0, gap = 0, fint = 0;
    };
    // angle, kk, knl and roll as read with normal signs; strictSign gives the factor of the strict reading.
    const Row rows[] = {
        {"qf", "QUADR", 0.5, 0, 0, 0, -0.3, 0, 0, 0},
        {"b1", "SBEND", 2, 0.1, 0.05, 0.02, 0, 0, 0, 0, 0, 0, 0, 0, true, 0, 0.03, 0.5},
        {"bn", "SBEND", 1.5, -0.2, -0.04, 0, 0.1, -0.2, 0, 0},
        {"sx", "SEXTU", 0.2, 0, 0, 0, 0, -1.2, 0, 0, 0, 0, 0, 0, true, 0.1},
        {"rb", "RBEND", rbLength, 0.2, 0.1, 0.1, 0, 0, 0, 0},
        {"rbw", "RBEND", 1, 2, 1, 1, 0, 0, 0, 0},
        {"rbe", "SBEND", rbLength, -0.2, 0.09, 0.1, 0, 0, 0, 0},
        {"so", "SOLEN", 2, 0, 0, 0, 0, 0, 0, 0, 0.5},
        {"mp", "MPOLE", 0, 0, 0, 0, 0, 0, -0.4, 3},
        {"mps", "MPOLE", 0, 0, 0, 0, 0, 0, -0.4, -3},
        {"mk", "MPOLE", 0, 0, 0, 0, 0, 0, -0.02, 2},
        {"rc", "DRIFT", 0.3, 0, 0, 0, 0, 0, 0, 0},
        {"ec", "DRIFT", 0.2, 0, 0, 0, 0, 0, 0, 0},
        {"mx", "MATRX", 0.1, 0, 0, 0, 0, 0, 0, 0},
        {"oc", "DRIFT", 0.25, 0, 0, 0, 0, 0, 0, 0},
        {"de", "MARK", 0, 0, 0.1, 0, 0, 0, 0, 0},
        {"qf2", "QUADR", 0.5, 0, 0, 0, -0.4, 0, 0, 0},
        {"qf3", "QUADR", 0.5, 0, 0, 0, -0.3, 0, 0, 0},
        {"cav", "RFCAV", 1, 0, 0, 0, 0, 0, 0, 0, 0, 200, Pi / 2, 4, true},
        // 1 m at 200 MHz for protons of 2 GeV (beta lambda 1.4 m): two cells, the second phased by its mode.
        {"cavf", "RFCAV", 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 200, Pi / 2, 200, false},
        {"cavf", "RFCAV", 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 200, 999, 200, false},
        {"qu", "QUADR", 0.5, 0, 0, 0, 0, 0, 0, 0},
        // K1S alone: the quadrupole rolled by -pi/4, as MAD-X takes it.
        {"sq", "QUADR", 0.1, 0, 0, 0, -0.15, 0, 0, 0, 0, 0, 0, 0, true, -Pi / 4},
        {"sk", "SOLEN", 0, 0, 0, 0, 0, 0, 0, 0},
        {"m1", "MARK", 0, 0, 0, 0, 0, 0, 0, 0},
        // A corrector of a length with a kick: its two halves, the kick between them.
        {"hk", "HCORR", 0.05, 0, 0, 0, 0, 0, 0, 0},
        {"hk", "HCORR", 0.05, 0, 0, 0, 0, 0, 0, 0},
        {"vk", "VCORR", 0.1, 0, 0, 0, 0, 0, 0, 0},
        {"kk", "HVCOR", 0.2, 0, 0, 0, 0, 0, 0, 0},
        {"bpm", "HVPU", 0.05, 0, 0, 0, 0, 0, 0, 0},
        {"hb", "HPU", 0, 0, 0, 0, 0, 0, 0, 0},
        {"vb", "VPU", 0, 0, 0, 0, 0, 0, 0, 0},
        {"es", "DRIFT", 1, 0, 0, 0, 0, 0, 0, 0},
        {"twelve.chars", "DRIFT", 1, 0, 0, 0, 0, 0, 0, 0},
        {"twelve.cha.2", "DRIFT", 2, 0, 0, 0, 0, 0, 0, 0},  // of other data than the first of that name
        {"co", "DRIFT", 0.4, 0, 0, 0, 0, 0, 0, 0},
        {"in", "DRIFT", 0.35, 0, 0, 0, 0, 0, 0, 0},
        {"ph", "DRIFT", 0.2, 0, 0, 0, 0, 0, 0, 0},
        {"bl", "DRIFT", 0.05, 0, 0, 0, 0, 0, 0, 0},
        {"sl", "DRIFT", 0.08, 0, 0, 0, 0, 0, 0, 0},
        {"im", "DRIFT", 0.06, 0, 0, 0, 0, 0, 0, 0},
        // K2 and K2S: the sextupole of both, rolled by -atan2(K2S, K2)/3 on top of its TILT.
        {"ssx", "SEXTU", 0.2, 0, 0, 0, 0, -std::hypot(0.6, 0.9), 0, 0, 0, 0, 0, 0, true, 0.1 - std::atan2(0.9, 0.6) / 3},
        {"bk", "SBEND", 1, 0.1, 0, 0, 0, 0, 0, 0},
        {"tk", "HVCOR", 0.15, 0, 0, 0, 0, 0, 0, 0},
        {"tw", "DRIFT", 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 0, 300, false},
    };
    const std::vector<std::string> messages = {
        // A variable that nothing defines is 0, as MAD-X takes it; the list names it first.
        "kqf is not defined by any statement read: taken as 0, as MAD-X takes it, in qu K1.",
        "rc Set as DRIFT. Please enter Collimator aperture as chamber aperture.",
        "ec Set as DRIFT. Please enter Collimator aperture as chamber aperture.",
        "oc Set as DRIFT. Finite-length OCTUPOLE not supported.",
        "de Dipole edge angles are not supported as individual elements. Edit by hand.",
        "sk Zero-length solenoids are not supported.",
        "wg Unknown element type wiggler, not decoded.",
        "co Set as DRIFT. Please enter Collimator aperture as chamber aperture.",
        "bk Please check this element.",
        "tw Set as DRIFT. Travelling-wave cavity not supported.",
        "hk corrector kick (KICK, HKICK, VKICK, CHKICK, CVKICK), read into the dipole-kick memory: the closed orbit, "
        "tracking and the ring rebuilt about the distorted orbit take it, the Twiss functions are those of the design "
        "orbit.",
        "cav: one cell of 1 m, as its length and frequency give it for the beam read: one RFCAV unit of the pure "
        "pi-mode cell field of its cavity data (A1 = 1 alone).",
        "cavf: a standing wave of 2 cells of 0.5 m in pi mode, as its length and frequency give it for the beam "
        "read: 2 RFCAV units, the second of cavity mode 1, each of the pure pi-mode cell field of its cavity data "
        "(A1 = 1 alone).",
        "With RF on, the RF cavities focus transversely by the fields of their cells as the program integrates them; "
        "MAD-X's TWISS gives RF cavities no transverse focusing, so that the tunes and betas differ from its TWISS "
        "by that focusing.",
        "RFCAVITY cav gives 0.2 MeV at its LAG, and 1 more give energy at their LAG: they are read with the ramp "
        "off, so that the reference energy stays that of the beam, as in MAD-X's TWISS; for a linac set \"Ramp on "
        "= 1 off = 0\" to 1 in the Edit Window.",
        // The note on the shared names follows the messages that change the optics.
        "twelve.chars.b has the same first 12 characters as twelve.chars.a: its units take the name twelve.chars "
        "where their data are the same.",
        "hk corrector of a length with a kick, read as its two halves with the kick between them, where MAD-X gives "
        "it, at its centre.",
        "Unit 35 named twelve.chars:",
        "  not the kind or data of unit 34 of that name: renamed twelve.cha.2, a series of its own.",
    };
    for (bool strict : {false, true}) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture("elements.madx", strict);
        EXPECT_EQ(r.ResultCode, MadxNoBeamLine);
        EXPECT_EQ(r.Messages, messages);
        const int n = static_cast<int>(std::size(rows));
        ASSERT_EQ(UnitCount, n) << "the definitions, no blank units behind them";
        EXPECT_TRUE(RowsCleared(n + 1, n + 2));
        const double mirror = strict ? -1 : 1;
        TMadxCavityConversion cavity;
        for (int i = 1; i <= n; ++i) {
            const Row& e = rows[i - 1];
            const std::string at = e.name + (strict ? " strict" : " normal");
            EXPECT_EQ(UnitName[i].str(), e.name) << at;
            EXPECT_EQ(UnitType[i].str(), e.type) << at;
            ExpectClose(UnitLength[i], e.L, Rel, 0, at + " L");
            EXPECT_EQ(BendAngleX[i], mirror * e.angle) << at;
            ExpectClose(EdgeAngle1[i], e.e1, Rel, 0, at + " e1: the same focusing with either sign choice");
            ExpectClose(EdgeAngle2[i], e.e2, Rel, 0, at + " e2");
            EXPECT_EQ(QuadK[i], e.k) << at;
            EXPECT_EQ(SextK[i], mirror * e.kk) << at << ": sextupoles change sign in the mirror image";
            const bool knlMirrors = e.order == 3;  // normal K2L; the skew K2L and K1L keep their sign
            EXPECT_EQ(MultipoleKnL[i], (knlMirrors ? mirror : 1) * e.knl) << at;
            EXPECT_EQ(MultipoleOrder[i], e.order) << at;
            EXPECT_EQ(SolenoidK[i], mirror * e.ks) << at << ": KS is B/B-rho, its rotation mirrored by strict signs";
            // A cavity holds MAD-X's VOLT and LAG as the program's peak voltage of each cell and entry phase of
            // its first; the phase of a further cell follows from its mode.
            double volt = RFVoltage[i], phase = SyncPhase[i];
            if (e.type == "RFCAV" && CavityMode[i] == 0) {
                const double beta = MadxBeamBeta(), f = MadxCavityFrequency(i, MadxCircumference(1, n), beta);
                cavity = MadxCavityConversion(i, f, beta, MadxCavityStructure(i, f, beta));
                phase = std::remainder(phase - cavity.Shift, 2 * Pi);
            }
            EXPECT_EQ(CavityMode[i], e.phase == 999 ? 1 : 0) << at;
            if (e.type == "RFCAV") volt *= cavity.Gain;
            ExpectClose(volt, e.volt, Rel, 0, at + " kV");
            ExpectClose(phase, e.phase, Rel, 1e-15, at + " phase");
            EXPECT_EQ(RFFrequency[i], e.freq) << at;
            EXPECT_EQ(NormalisedDef[i], e.normalised) << at;
            EXPECT_EQ(RollAngle[i], mirror * e.roll) << at;
            EXPECT_EQ(HalfGap[i], e.gap == 0 ? 0.1 : e.gap) << at << ": the cleared row's half gap is kept";
            EXPECT_EQ(FringeInt[i], e.fint) << at;
        }
    }
}

TEST_F(LoadMadxTest, FlaggedComponentIsTheSkewComponentOfTheOppositeSign) {
    // K<n>L=v with T<n> is KNL[n]=v rolled by pi/(2n + 2), which MAD-X makes KSL[n]=-v: one unit.
    const char* const zeros[] = {"", "0, ", "0, 0, ", "0, 0, 0, ", "0, 0, 0, 0, "};
    for (bool strict : {false, true})
        for (int n = 0; n <= 4; ++n) {
            const std::string k = std::to_string(n), what = "order " + k + (strict ? " strict" : " normal");
            ResetAllTables();
            DecodeText("a: multipole, k" + k + "l=0.25, t" + k + ";\nb: multipole, ksl={" + zeros[n] + "-0.25};\n",
                       strict);
            EXPECT_EQ(MultipoleOrder[1], -(n + 1)) << what;
            EXPECT_EQ(MultipoleOrder[2], -(n + 1)) << what;
            EXPECT_EQ(MultipoleKnL[1], MultipoleKnL[2]) << what;
            EXPECT_EQ(std::fabs(MultipoleKnL[1]), 0.25) << what;
        }
}

TEST_F(LoadMadxTest, NamesMatchWholeAndWithoutLetterCase) {
    const TMadxDecodeResult r = DecodeText(
        "twelve.chars.a: drift, l=1;\ntwelve.chars.b: drift, l=2;\n"
        "QF: quadrupole, l=0.5, k1=0.3;\nqf: quadrupole, l=0.5, k1=0.4;\n"
        "rb: rbend, l=1, angle=0.2;\nrb2: RB, angle=0.4;\n"
        "c: line=(Twelve.Chars.B, qf, RB2);",
        false);
    const std::vector<std::string> messages = {
        "qf is defined again. The last definition is used.",
        "twelve.chars.b has the same first 12 characters as twelve.chars.a: its units take the name twelve.chars "
        "where their data are the same."};
    EXPECT_EQ(r.Messages, messages);
    ASSERT_EQ(UnitCount, 3);
    EXPECT_EQ(UnitLength[1], 2.0) << "the member matches the whole name";
    EXPECT_EQ(UnitName[2].str(), "qf");
    EXPECT_EQ(QuadK[2], -0.4);
    // A definition from a rectangular bend is built from the bend's attributes, not from its converted row.
    EXPECT_EQ(UnitType[3].str(), "RBEND");
    ExpectClose(UnitLength[3], 1.0 / SinOverX(0.2), Rel, 0, "arc length of the derived bend");
    ExpectClose(EdgeAngle1[3], 0.2, Rel, 0, "faces of half the derived bend's angle");
}

// Names that meet when cut to 12 characters: the units of other data get a name of their own, so that an edit of
// one series does not reach the other, and the list says so.
TEST_F(LoadMadxTest, NamesCutToTwelveCharactersShareThemOnlyWithEqualData) {
    const TMadxDecodeResult r = DecodeText("bending.magnet.a: sbend, l=1, angle=0.1;\n"
                                           "bending.magnet.b: sbend, l=1, angle=0.2;\n"
                                           "c: line=(bending.magnet.a, bending.magnet.b, bending.magnet.a, "
                                           "bending.magnet.b);",
                                           false);
    EXPECT_EQ(r.ResultCode, MadxDecoded);
    const std::vector<std::string> messages = {
        "bending.magnet.b has the same first 12 characters as bending.magnet.a: its units take the name "
        "bending.magn where their data are the same.",
        "Units 2 and 4 named bending.magn:",
        "  not the kind or data of unit 1 of that name: renamed bending.ma.2, a series of their own."};
    EXPECT_EQ(r.Messages, messages);
    ASSERT_EQ(UnitCount, 4);
    const char* names[] = {"bending.magn", "bending.ma.2", "bending.magn", "bending.ma.2"};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(UnitName[i].str(), names[i - 1]) << i;
    EXPECT_EQ(BendAngleX[2], 0.2);
    EXPECT_EQ(BendAngleX[4], 0.2);
}

// A UTF-8 byte-order mark before the first statement is nothing: a first comment, command or assignment is read
// as it stands.
TEST_F(LoadMadxTest, AByteOrderMarkIsNothing) {
    const struct {
        const char* text;
        double k;
    } cases[] = {
        {"! a comment\nqf: quadrupole, l=0.5, k1=0.3;\nc: line=(qf, qf);", -0.3},
        {"title, 'ring';\nqf: quadrupole, l=0.5, k1=0.3;\nc: line=(qf, qf);", -0.3},
        {"kq = 0.4;\nqf: quadrupole, l=0.5, k1=kq;\nc: line=(qf, qf);", -0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(std::string("\xEF\xBB\xBF") + c.text, false);
        EXPECT_EQ(r.ResultCode, MadxDecoded);
        EXPECT_EQ(r.Messages, std::vector<std::string>{});
        ASSERT_EQ(UnitCount, 2);
        EXPECT_EQ(UnitName[1].str(), "qf");
        ExpectClose(QuadK[1], c.k, 1e-15, 0, "k1 with the sign turned");  // one rounding of the expression
        if (std::string_view(c.text).starts_with("title")) {
            EXPECT_EQ(UserTitle.str(), "ring");
        }
    }
}

// MAD-X keeps its constants whatever a file assigns to them, as the reader does, and says so.
TEST_F(LoadMadxTest, AssignmentsToMadxConstantsAreListedAndLeaveThem) {
    const TMadxDecodeResult r =
        DecodeText("e = 3;\nPI := 3;\nk = e*pi;\nq: quadrupole, l=clight/299792458, k1=k;\nc: line=(q);", false);
    const std::vector<std::string> messages = {
        "e is a constant of MAD-X, which keeps its value 2.71828182845905. The assignment is not decoded.",
        "PI is a constant of MAD-X, which keeps its value 3.14159265358979. The assignment is not decoded."};
    EXPECT_EQ(r.Messages, messages);
    ASSERT_EQ(UnitCount, 1);
    EXPECT_EQ(UnitLength[1], 1.0);
    ExpectClose(QuadK[1], -std::numbers::e * Pi, Rel, 0, "k1 = e pi");
}

TEST_F(LoadMadxTest, BeamParticleAndEnergy) {
    struct Case {
        std::string text;
        std::string ion;
        double kinEnergy, momentum;  // per nucleon; a value < 0: not checked
        int items;
        std::vector<std::string> messages;
        double mass = -1;  // the rest mass [GeV] of the whole particle; < 0: not checked
    };
    // GeV, CODATA 2018 as MAD-X has them; the deuteron as the program's catalogue holds it
    const double mp = 0.93827208816, me = 0.51099895e-3, mmu = 0.1056583755, md = 1.87561294257;
    const Case cases[] = {
        {"beam, particle=proton, energy=2.0;", "proton", 2.0 - mp, -1, 2, {}},
        {"BEAM, PARTICLE=ELECTRON, PC=2.5;", "electron", std::sqrt(2.5 * 2.5 + me * me) - me, 2.5, 2, {}},
        // MAD-X's positron and antiproton: the electron and the proton with the opposite charge.
        {"beam, particle=positron, pc=2.5;", "positron", std::sqrt(2.5 * 2.5 + me * me) - me, 2.5, 2, {}, me},
        {"beam, particle=antiproton, energy=2;", "antiproton", 2.0 - mp, -1, 2, {}, mp},
        // A later BEAM updates the beam of the one before.
        {"beam, particle=electron, energy=2;\nbeam, particle=proton, energy=3;", "proton", 3.0 - mp, -1, 2,
         {"The beam is that of beam,particle=electron,energy=2 and beam,particle=proton,energy=3, each BEAM updating "
          "the one before as in MAD-X."}},
        {"nbeam = 2;\nbeam, particle=posmuon, energy=1;", "muon+", 1 - mmu, -1, 2, {}},
        {"e0 = 1.5;\nbeam, particle=negmuon, energy:=e0*2;", "muon-", 3 - mmu, -1, 2, {}},
        {"beam, particle=proton, energy=0.5;", "proton", 1.0, -1, 1,
         {"BEAM ENERGY=0.5 is not above the rest mass. The beam energy is unchanged."}},
        {"beam, particle=proton, energy=x, pc=3;", "proton", std::sqrt(9 + mp * mp) - mp, 3, 2,
         {"x is not defined by any statement read: taken as 0, as MAD-X takes it, in BEAM ENERGY.",
          "BEAM ENERGY=x is not above the rest mass. The beam energy is unchanged."}},
        // Without PARTICLE and MASS MAD-X's default particle, the positron; an energy not given stays.
        {"beam;", "positron", 1.0, -1, 1,
         {"The BEAM statements give no energy (MAD-X's default is ENERGY=1, in GeV): the energy in memory, 1 GeV per "
          "nucleon, is kept."}},
        {"beam, energy=3;", "positron", 3 - me, -1, 2, {}},
        {"beam, particle=proton, pc=1.3e153;", "proton", 1.0, -1, 1,
         {"BEAM PC=1.3e153: Momentum too high: the beam kinematics are not finite. The beam energy is unchanged."}},
        // A momentum whose energy, speed and rigidity come out as zero.
        {"beam, particle=proton, pc=1e-20;", "proton", 1.0, -1, 1,
         {"BEAM PC=1e-20: Momentum too low: the beam's energy and speed come out as zero. The beam energy is "
          "unchanged."}},
        {"beam, particle=proton, brho=1e-25;", "proton", 1.0, -1, 1,
         {"BEAM BRHO=1e-25: Momentum too low: the beam's energy and speed come out as zero. The beam energy is "
          "unchanged."}},
        {"beam, particle=proton, energy=1e160;", "proton", 1.0, -1, 1,
         {"BEAM ENERGY=1e160: Kinetic energy too high: the beam kinematics are not finite. The beam energy is "
          "unchanged."}},
        // GAMMA, BETA and BRHO as MAD-X takes them, after ENERGY and PC and in this order.
        {"beam, particle=proton, gamma=3;", "proton", 2 * mp, -1, 2, {}},
        {"beam, particle=proton, beta=0.9;", "proton", mp * (1 / std::sqrt(0.19) - 1), -1, 2, {}},
        {"beam, particle=proton, brho=10;", "proton", -1, 2.99792458, 2, {}},
        {"beam, particle=electron, brho=10;", "electron", -1, 2.99792458, 2, {}},
        {"beam, particle=proton, gamma=3, energy=5;", "proton", 5 - mp, -1, 2, {}},
        {"beam, particle=proton, brho=10, pc=5;", "proton", -1, 5, 2, {}},
        {"beam, particle=proton, brho=10, beta=0.9, gamma=3;", "proton", 2 * mp, -1, 2, {}},
        {"beam, particle=proton, brho=10, beta=0.9;", "proton", mp * (1 / std::sqrt(0.19) - 1), -1, 2, {}},
        {"beam, particle=proton, gamma=0.5, brho=10;", "proton", -1, 2.99792458, 2,
         {"BEAM GAMMA=0.5 is not above 1. The beam energy is unchanged."}},
        {"beam, particle=proton, beta=1.5;", "proton", 1.0, -1, 1,
         {"BEAM BETA=1.5 is not between 0 and 1. The beam energy is unchanged."}},
        {"beam, particle=proton, beta=-0.5;", "proton", 1.0, -1, 1,
         {"BEAM BETA=-0.5 is not between 0 and 1. The beam energy is unchanged."}},
        {"beam, particle=proton, brho=-2;", "proton", 1.0, -1, 1,
         {"BEAM BRHO=-2 is not positive. The beam energy is unchanged."}},
        // MAD-X takes MASS and CHARGE only for a particle it does not know.
        {"beam, particle=proton, mass=2, charge=3, pc=5;", "proton", -1, 5, 2, {}, mp},
        {"beam, particle=carbon, mass=11.17, charge=6, brho=10;", "  12C 6+", -1, 10 * 6 * 0.299792458 / 12, 2, {},
         11.17},
        {"beam, mass=11.17, charge=6, pc=5;", "  12C 6+", -1, 5.0 / 12, 2, {}, 11.17},
        // The catalogue's particles as the MAD-X writer names them, the momentum of the whole ion.
        {"beam, particle=deuteron, mass=1.875580996, charge=1, pc=4;", "deuteron", -1, 2, 2, {}},
        {"beam, particle=H_minus, mass=0.939277008, charge=-1, pc=2;", "H minus", -1, 2, 2, {}},
        // A particle that MAD-X does not know has the mass and charge of the statement.
        {"beam, particle=deuteron, mass=1.87561294257, charge=1, energy=3;", "deuteron", (3 - 1.87561294257) / 2, -1,
         2, {}, 1.87561294257},
        {"beam, particle=deuteron, energy=3;", "deuteron", (3 - md) / 2, -1, 2,
         {"BEAM PARTICLE=deuteron has no MASS. The program's value of deuteron is used."}, md},
        {"beam, particle=deuteron, mass=-1, energy=3;", "deuteron", (3 - md) / 2, -1, 2,
         {"BEAM MASS=-1 is not positive. The program's value of deuteron is used."}, md},
        {"beam, particle=H_minus, mass=0.939277008, charge=0.5, pc=2;", "H minus", -1, 2, 2,
         {"BEAM CHARGE=0.5 is not a whole number of charges other than 0. The program's value of H minus is used."}},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        KinEnergy[1] = 1.0;
        const TMadxDecodeResult r = DecodeText(c.text, false);
        EXPECT_EQ(r.BeamItems, c.items) << c.text;
        EXPECT_EQ(r.Messages, c.messages) << c.text;
        EXPECT_EQ(IonName.str(), c.ion) << c.text;
        if (c.kinEnergy >= 0) {
            ExpectClose(KinEnergy[1], c.kinEnergy, 1e-12, 1e-15, c.text + ": kinetic energy per nucleon");
        }
        if (c.momentum >= 0) {
            ExpectClose(Momentum[1], c.momentum, 1e-14, 0, c.text + ": momentum per nucleon");
        }
        if (c.mass >= 0) {
            EXPECT_EQ(RestMass, c.mass) << c.text;
        }
    }
    ResetAllTables();
    DecodeText("beam, particle=proton, energy=2.0;", false);
    EXPECT_EQ(RestMass, mp);
    EXPECT_EQ(ChargeState, 1);
    EXPECT_EQ(MassNumber, 1);
    ExpectClose(KinEnergy[1], 2.0 - mp, 1e-15, 0, "Ek of 2 GeV total energy protons");
    ExpectClose(RelGamma, 2.0 / mp, 1e-14, 0, "gamma = E / m");
    // MAD-X's own momenta and Lorentz factors of these beams (MAD-X 5, "value, beam->pc, beam->gamma;" after each
    // BEAM statement, ten digits printed).
    const struct {
        const char* text;
        double pc, gamma;
    } madx[] = {{"beam, particle=proton, energy=1;", 0.3458980899, 1.065788925},
                {"beam, particle=electron, energy=0.001;", 0.0008595813359, 1.956951184},
                {"beam, particle=posmuon, energy=0.2;", 0.1698125663, 1.892893006},
                {"beam, particle=positron, energy=2.86;", 2.859999954, 5596.880385},
                {"beam, particle=antiproton, energy=2;", 1.766251819, 2.13157785},
                // pc of the whole ion, per nucleon in the program
                {"beam, mass=11.177929, energy=16.337929, charge=6.0;", 11.91561275 / 12, 1.461623973},
                {"beam, particle=ion, mass=193.6872729, charge=82, energy=7000*82;", 573999.9673 / 208, 2963.540099}};
    for (const auto& m : madx) {
        ResetAllTables();
        DecodeText(m.text, false);
        ExpectClose(Momentum[1], m.pc, 1e-9, 0, std::string(m.text) + " ten digits printed");
        ExpectClose(RelGamma, m.gamma, 1e-9, 0, std::string(m.text) + " ten digits printed");
    }
}


// A particle given by MASS and CHARGE (without PARTICLE, as PARTICLE=ION, or with a name MAD-X does not know) is
// the program's particle of that mass, or the element ion of mass number MASS / u rounded and charge state
// CHARGE with the file's MASS as its rest mass.
TEST_F(LoadMadxTest, ParticlesByMassAndChargeAreTheIonsOfTheirMassNumber) {
    struct Case {
        std::string text;
        std::string ion;  // empty: refused, the beam unchanged
        int code, charge, neutrons;
        double mass;  // GeV
        std::vector<std::string> messages;
    };
    const double mp = 0.93827208816, me = 0.51099895e-3;
    const Case cases[] = {
        // MAD-X's carbon test (12 u): 12C6+.
        {"beam, mass=11.177929, energy=16.337929, charge=6.0;", "  12C 6+", 16, 6, 6, 11.177929, {}},
        // Lead ions of the LHC and of its injectors, by their name or by the most bound nuclide of mass number 208.
        {"beam, particle=ion, mass=193.6872729, charge=82, pc=1000;", " 208Pb82+", 92, 82, 126, 193.6872729, {}},
        {"beam, particle=lead, mass=193.7, charge=54, pc=1000;", " 208Pb54+", 92, 54, 126, 193.7, {}},
        {"beam, particle=Pb208, mass=193.7, charge=54, pc=1000;", " 208Pb54+", 92, 54, 126, 193.7, {}},
        // Carbon 14 as the MAD-X writer names it keeps its element; without a name it is nitrogen 14, the more
        // bound nuclide of mass number 14.
        {"beam, particle=U14C_6_, mass=13.04, charge=6, pc=1;", "  14C 6+", 16, 6, 8, 13.04, {}},
        {"beam, mass=13.04, charge=6, pc=1;", "  14N 6+", 17, 6, 7, 13.04, {}},
        // A negative ion, and one that only a noble gas could be.
        {"beam, mass=14.9, charge=-1, pc=1;", "  16O 1-", 18, -1, 8, 14.9, {}},
        {"beam, mass=3.727, charge=-1, pc=1;", "", 0, 0, 0, 0,
         {"BEAM MASS=3.727, CHARGE=-1: No nuclide of mass number 4 has the charge state -1. The beam is unchanged."}},
        // The program's own particles by their mass: the positron, the antiproton, H minus.
        {"beam, mass=0.000511, charge=1, pc=1;", "positron", 2, 1, 0, me, {}},
        {"beam, mass=0.93827, charge=-1, pc=1;", "antiproton", 1, -1, 0, mp, {}},
        {"beam, mass=0.939294, charge=-1, pc=1;", "H minus", 3, -1, 0, mp + 2 * me, {}},
        {"beam, particle=muonium, pc=1;", "positron", 2, 1, 0, me,
         {"BEAM PARTICLE=muonium has no MASS: it has the electron's mass, as MAD-X gives it."}},
        {"beam, particle=ion, pc=1;", "   1H 1+", 11, 1, 0, 0.93956542052, {}},
        // What is no particle of the program.
        {"beam, particle=pion, mass=0.13957, charge=1, pc=1;", "", 0, 0, 0, 0,
         {"BEAM PARTICLE=pion, MASS=0.13957, CHARGE=1: A particle lighter than half an atomic mass unit is neither an "
          "ion nor a particle of the program. The beam is unchanged."}},
        {"beam, mass=11.17, charge=0.5, pc=1;", "", 0, 0, 0, 0,
         {"BEAM MASS=11.17, CHARGE=0.5: The charge is not a whole number of charges other than 0. The beam is "
          "unchanged."}},
        {"beam, mass=-2, charge=1, pc=1;", "", 0, 0, 0, 0,
         {"BEAM MASS=-2, CHARGE=1: The mass is not positive. The beam is unchanged."}},
        {"beam, mass=500, charge=1, pc=1;", "", 0, 0, 0, 0,
         {"BEAM MASS=500, CHARGE=1: No nuclide of mass number 300 has the charge state 1. The beam is unchanged."}},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(c.text, false);
        EXPECT_EQ(r.Messages, c.messages) << c.text;
        if (c.ion.empty()) {
            EXPECT_EQ(r.BeamItems, 0) << c.text;
            EXPECT_EQ(IonName.str(), "proton") << c.text;
            EXPECT_EQ(ChargeState, 1) << c.text;
            continue;
        }
        EXPECT_EQ(r.BeamItems, 2) << c.text;
        EXPECT_EQ(IonName.str(), c.ion) << c.text;
        EXPECT_EQ(ParticleIndex, c.code) << c.text;
        EXPECT_EQ(ChargeState, c.charge) << c.text;
        EXPECT_EQ(ChargeSign, c.charge < 0 ? -1 : 1) << c.text;
        EXPECT_EQ(NeutronCount, c.neutrons) << c.text;
        EXPECT_EQ(RestMass, c.mass) << c.text;
    }
}

TEST_F(LoadMadxTest, TitleStatements) {
    struct Case {
        std::string text, title;
    };
    const std::string before = UserTitle.str();
    const Case cases[] = {
        {"title, \"FODO ring\";", "FODO ring"},
        {"TITLE,'Booster; version 2';", "Booster; version 2"},
        {"title,   plain words ;", "plain words"},
        {"title \"no comma\";", "no comma"},
        {"TITLE  ,\n  \"over lines\";", "over lines"},
        {"subtitle = 2;", before},
        {"title, \"" + std::string(80, 'x') + "\";", std::string(69, 'x')},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        DecodeText(c.text, false);
        EXPECT_EQ(UserTitle.str(), c.title) << c.text;
    }
}

TEST_F(LoadMadxTest, LinesOfLinesRepetitionsAndReflections) {
    const TMadxDecodeResult r = DecodeFixture("lines.madx", false);
    EXPECT_EQ(r.ResultCode, MadxDecoded);
    EXPECT_TRUE(r.Messages.empty());
    ASSERT_EQ(UnitCount, 9);
    const std::string blank = BlankType.str();
    ExpectUnits({{"qf", "QUADR", 0.4}, {"d", "DRIFT", 2}, {"half", blank, 0}, {"qd", "QUADR", 0.4},
                 {"d", "DRIFT", 2}, {"2*qf", blank, 0}, {"cell", blank, 0}, {"-cell", blank, 0},
                 {"3*(d,qd)", blank, 0}},
                "lines");
    EXPECT_EQ(QuadK[4], 0.5) << "a member matches its definition in any letter case";
    const std::vector<std::string> lines = {
        "",
        " The elements, LINE(S) and/or SEQUENCE(S) have been decoded.",
        " If there are several LINES or SEQUENCES, the user is required to ",
        " construct the final lattice himself in the Edit Window.",
        "",
        " Click \"OK\" to return to the Main Window to inspect any decoded data.",
        " Before use lattice must be checked/edited in the Edit Window.",
    };
    EXPECT_EQ(MadxResultLines(r, false), lines);
}

TEST_F(LoadMadxTest, SequencesWithEachReferencePointAndFrom) {
    for (const char* name : {"sequence_centre.madx", "sequence_entry.madx", "sequence_exit.madx"}) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture(name, false);
        EXPECT_EQ(r.ResultCode, MadxDecoded) << name;
        EXPECT_TRUE(r.Messages.empty()) << name << ": " << r.Messages.front();
        ASSERT_EQ(UnitCount, 9) << name << ": 2 m + 1 units for m = 4";
        // Three definitions and a blank row stood in front: the drift rows were 5, 7, .., 13.
        ExpectUnits({{"ss:1", "DRIFT", 0}, {"qf", "QUADR", 0.5}, {"ss:3", "DRIFT", 0.5}, {"b", "SBEND", 2},
                     {"ss:5", "DRIFT", 0.5}, {"qd", "QUADR", 0.5}, {"ss:7", "DRIFT", 0.5}, {"b", "SBEND", 2},
                     {"ss:9", "DRIFT", 0.5}},
                    name);
        EXPECT_EQ(QuadK[6], 0.8) << name << ": the inline definition";
    }
}

TEST_F(LoadMadxTest, SequenceRulesForPositionsAndItsEnd) {
    struct Case {
        std::string text;
        std::vector<double> lengths;  // of units 1..
        std::vector<std::string> messages;
    };
    const std::string defs = "qf: quadrupole, l=1, k1=0.3;\nqd: quadrupole, l=1, k1=-0.3;\n";
    const Case cases[] = {
        {defs + "s: sequence, l=10;\nqf, at=2;\nqd, at=7;\nendsequence;", {1.5, 1, 4, 1, 2.5}, {}},
        {defs + "s: sequence, l=10, refer=entry;\nqd, at=7;\nqf, at=2;\nendsequence;", {2, 1, 4, 1, 2}, {}},
        {defs + "s: sequence, l=10, refer=ENTRY, refpos=1;\nqf, at=2;\nqd, at=7;\nendsequence;", {1, 1, 4, 1, 2}, {}},
        {defs + "s: sequence, refer=exit;\nqf, at=2;\nqd, at=4, from=qf;\nendsequence;",
         {1, 1, 3, 1, 10000 - 6},
         {"s SEQUENCE has no length L: 10000 m is used."}},
        {defs + "s: sequence, l=10;\nqd, at=-2, from=#e;\nqf, at=1, from=#s;\nendsequence;", {0.5, 1, 6, 1, 1.5}, {}},
        {defs + "s: sequence, l=10;\nqf, at=2;\nqd, at=2.5;\nendsequence;", {1.5, 1, -0.5, 1, 7},
         {"s SEQUENCE: 1 member(s) overlap the element in front by more than 1e-6 m: drifts of negative length."}},
        // Overlaps and overruns of rounding give drifts of length 0 and no message; the positions behind stay.
        {defs + "s: sequence, l=6.9999996;\nqf, at=2;\nqd, at=2.9999997;\nqf, at=4.9999999;\nqd, at=6.5;\nendsequence;",
         {1.5, 1, 0, 1, 0.9999999, 1, 0.5000001, 1, 0}, {}},
        {defs + "s: sequence, l=10;\nqf, at=2;\nqd, at=2.5;\nqf, at=3;\nqd, at=3.9999985;\nendsequence;",
         {1.5, 1, -0.5, 1, -0.5, 1, -1.5e-6, 1, 10 - 4.4999985},
         {"s SEQUENCE: 3 member(s) overlap the element in front by more than 1e-6 m: drifts of negative length."}},
        // REFPOS names the member by which an enclosing sequence would place this one.
        {defs + "s: sequence, l=10, refpos=QD;\nqf, at=2;\nqd, at=7;\nendsequence;", {1.5, 1, 4, 1, 2.5}, {}},
        {defs + "s: sequence, l=10;\nqf, at=2, from=qx;\nqd;\nendsequence;", {998.5, 1, -1, 1, 10 - 999.5},
         {"qd has no position AT in the SEQUENCE. Position 999 used.",
          "qf FROM=qx names no element of the SEQUENCE. Position 999 used.",
          "s SEQUENCE: 1 member(s) overlap the element in front by more than 1e-6 m: drifts of negative length.",
          "s SEQUENCE members reach beyond its length."}},
        {MadxFixture("no_endsequence.madx"), {0.75, 0.5, 1.5, 0.5, 0.75},
         {"cell SEQUENCE has no ENDSEQUENCE: it ends at the last statement."}},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(c.text, false);
        EXPECT_EQ(r.Messages, c.messages) << c.text;
        ASSERT_EQ(UnitCount, static_cast<int>(c.lengths.size())) << c.text;
        for (std::size_t k = 0; k < c.lengths.size(); ++k)
            ExpectClose(UnitLength[static_cast<int>(k) + 1], c.lengths[k], 1e-13, 1e-13,
                        c.text + ": unit " + std::to_string(k + 1));
    }
    // Two sequences give two blocks, one behind the other; a USE naming one is no header.
    ResetAllTables();
    const TMadxDecodeResult r = DecodeText(defs + "a: sequence, l=3;\nqf, at=1.5;\nendsequence;\n"
                                                   "use, sequence=a;\nb: sequence, l=4;\nqd, at=2;\nqf, at=1;\n"
                                                   "endsequence;",
                                           false);
    EXPECT_TRUE(r.Messages.empty());
    ASSERT_EQ(UnitCount, 8);
    ExpectUnits({{"ss:1", "DRIFT", 1}, {"qf", "QUADR", 1}, {"ss:3", "DRIFT", 1}, {"ss:4", "DRIFT", 0.5},
                 {"qf", "QUADR", 1}, {"ss:6", "DRIFT", 0}, {"qd", "QUADR", 1}, {"ss:8", "DRIFT", 1.5}},
                "two sequences");
}

TEST_F(LoadMadxTest, ResultCodesAndTheirTexts) {
    TMadxDecodeResult r = DecodeText("", false);
    EXPECT_EQ(r.ResultCode, MadxNoElements);
    EXPECT_EQ(UnitCount, 1) << "the table holds one blank unit";
    EXPECT_TRUE(RowsCleared(1, 1));
    std::vector<std::string> lines = {"", " No elements could be decoded.", "",
                                      " Click \"OK\" to return to the Main Window to inspect any decoded data.",
                                      " Before any data can be used it must be checked in the Edit Window."};
    EXPECT_EQ(MadxResultLines(r, true), lines);

    ResetAllTables();
    r = DecodeText("qf: quadrupole, l=1, k1=0.2;\nd: drift, l=2;\n", false);
    EXPECT_EQ(r.ResultCode, MadxNoBeamLine);
    EXPECT_EQ(UnitCount, 2) << "the two definitions, no blank units";
    EXPECT_EQ(UnitName[2].str(), "d");
    lines = {"", " Elements have been decoded, but the LINE or SEQUENCE was not found.",
             " If the lattice is in another file, form a single file and restart.", "",
             " Click \"OK\" to return to the Main Window to inspect any decoded data.",
             " Before use lattice must be checked/edited in the Edit Window."};
    EXPECT_EQ(MadxResultLines(r, false), lines);

    r.ResultCode = MadxNotLoaded;
    r.Messages = {"one message"};
    EXPECT_EQ(MadxResultLines(r, false)[0], "one message");
    EXPECT_EQ(MadxResultLines(r, false)[2], "  Unknown error.");

    // A line and a sequence: the members, then the block, nothing between or behind them.
    ResetAllTables();
    r = DecodeText("qf: quadrupole, l=1;\nc: line=(qf, qf);\ns: sequence, l=2;\nqf, at=1;\nendsequence;", false);
    EXPECT_EQ(r.ResultCode, MadxDecoded);
    ASSERT_EQ(UnitCount, 5);
    ExpectUnits({{"qf", "QUADR", 1}, {"qf", "QUADR", 1}, {"ss:3", "DRIFT", 0.5}, {"qf", "QUADR", 1},
                 {"ss:5", "DRIFT", 0.5}},
                "line and sequence");
    EXPECT_TRUE(RowsCleared(6, 10));
}

TEST_F(LoadMadxTest, FileThatCannotBeReadLeavesEverything) {
    LatticeName = "before";
    TMadxDecodeResult r;
    EXPECT_EQ(LoadMadxFile("/nonexistent/dir/ring.madx", false, r), ENOENT) << "the system's reason";
    EXPECT_EQ(LatticeName.str(), "before");
    EXPECT_EQ(UnitCount, 0);
    EXPECT_EQ(r.ResultCode, MadxNotLoaded);

    EXPECT_EQ(LoadMadxFile(std::string(LATTICOR_TEST_DATA) + "/madx/lines.madx", false, r), 0);
    EXPECT_EQ(LatticeName.str(), "lines");
    EXPECT_EQ(r.ResultCode, MadxDecoded);
    EXPECT_EQ(MadxLatticeNameOf("/a/b/c/very_long_lattice_file_name.seq.madx"), "very_long_lattice_file_name.seq");
}

// Every MAD-X statement ends with ";": a file cut inside its last statement (a number cut short, a LINE that
// lost its last members) is refused, naming its last line, with every table as it was; a cut that leaves whole
// statements reads them (a file without its LINE then says so), and the last ";" needs no line end behind it.
TEST_F(LoadMadxTest, AFileCutInsideItsLastStatementIsRefusedWithItsLastLine) {
    namespace fs = std::filesystem;
    const std::string whole = "beam, particle=electron, energy=3;\nqf: quadrupole, l=0.4, k1=0.625;\n"
                              "ring: line=(qf, qf, qf);\nreturn;";
    UserTitle = "before";
    const double mass = RestMass;
    int line = 1;
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        if (cut > 0 && whole[cut - 1] == '\n') ++line;
        const std::string text = whole.substr(0, cut);
        SCOPED_TRACE("cut after byte " + std::to_string(cut));
        ResetAllTables();
        UserTitle = "before";
        const TMadxDecodeResult r = DecodeText(text, false);
        const std::string rest = Trim(text);
        if (rest.empty() || rest.ends_with(';')) {
            EXPECT_EQ(r.Status, 0);
            continue;
        }
        EXPECT_TRUE(r.Refused);
        EXPECT_EQ(r.Status, StatusFileEndsEarly);
        EXPECT_EQ(r.StopLine, text.ends_with('\n') ? line - 1 : line);
        EXPECT_EQ(r.ResultCode, MadxNoElements);
        EXPECT_EQ(UnitCount, 0);
        EXPECT_TRUE(RowsCleared(1, 6));
        EXPECT_EQ(RestMass, mass) << "the beam as it was";
        EXPECT_EQ(UserTitle.str(), "before");
    }
    ResetAllTables();
    EXPECT_EQ(DecodeText(whole, false).ResultCode, MadxDecoded);
    EXPECT_EQ(UnitCount, 3) << "the three members of the line";

    // Through the file: the gradient 0.625 cut to 0.6 in a file whose last statement is the element.
    ResetAllTables();
    const fs::path file = fs::temp_directory_path() / ("latticor-madx-cut-" + std::to_string(::getpid()) + ".madx");
    std::ofstream(file, std::ios::binary) << "ring: line=(qf);\nqf: quadrupole, l=0.4, k1=0.6";
    LatticeName = "before";
    TMadxDecodeResult r;
    EXPECT_EQ(LoadMadxFile(file.string(), false, r), StatusFileEndsEarly);
    EXPECT_EQ(r.StopLine, 2);
    EXPECT_EQ(LatticeName.str(), "before");
    EXPECT_EQ(UnitCount, 0);
    fs::remove(file);
}

}  // namespace
}  // namespace latticor::testing
