// MAD-X files read whole: every component of a MULTIPOLE a unit of its own, the attributes that change the optics
// read or named, element kinds the program cannot represent passed as markers or drifts, cavities of no length,
// and the machines of MAD-X's test tree loaded whole with the messages that matter first; against MAD-X's numbers
// in tests/data/madx_reader_reference.txt.
#include <cmath>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "beam/Tracker.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"

namespace latticor::testing {
namespace {

// MAD-X prints 16 digits; the two programs' products over a ring differ in their last few bits.
constexpr double MadxRel = 1e-10;
// The same lattice decoded twice gives its matrices to the rounding of a few operations.
constexpr double SameRel = 1e-12;

class MadxWholeReadingTest : public LatticorTest {};

struct TThinUnit {
    std::string name, type;
    double knl;
    int order;
    double roll = 0;
};

void ExpectThinUnits(int first, const std::vector<TThinUnit>& units, const std::string& what) {
    for (std::size_t k = 0; k < units.size(); ++k) {
        const int i = first + static_cast<int>(k);
        const std::string at = what + " unit " + std::to_string(i);
        EXPECT_EQ(UnitName[i].str(), units[k].name) << at;
        EXPECT_EQ(UnitType[i].str(), units[k].type) << at;
        EXPECT_EQ(UnitLength[i], 0.0) << at;
        ExpectClose(MultipoleKnL[i], units[k].knl, 1e-15, 0, at + " knL");
        EXPECT_EQ(MultipoleOrder[i], units[k].order) << at;
        ExpectClose(RollAngle[i], units[k].roll, 1e-15, 0, at + " roll");
    }
}

TEST_F(MadxWholeReadingTest, ThinRingOfTwoComponentMultipolesHasMadxTunes) {
    // Each multipole of a quadrupole and a sextupole component is a unit of each, named by the component; the
    // sextupole changes its sign with strict signs, the quadrupole keeps it.
    for (bool strict : {false, true}) {
        const std::string how = strict ? "strict" : "normal";
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture("thin_fodo_multipoles.madx", strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded) << how;
        EXPECT_TRUE(r.Messages.empty()) << r.Messages.front();
        ASSERT_EQ(UnitCount, 7) << how;
        const double k2 = strict ? 0.5 : -0.5;
        ExpectThinUnits(2, {{"m1#k1", "MPOLE", -0.1, 2}, {"m1#k2", "MPOLE", k2, 3}}, how);
        ExpectThinUnits(5, {{"m2#k1", "MPOLE", 0.1, 2}, {"m2#k2", "MPOLE", k2, 3}}, how);
        EXPECT_EQ(UnitLength[4], 10.0);
        ASSERT_TRUE(AnalyseRingOptics()) << how;
        ExpectClose(TuneX, MadxReference("thin_fodo_multipoles.q1"), 1e-12, 0, how + " q1 = 1/6");
        ExpectClose(TuneZ, MadxReference("thin_fodo_multipoles.q2"), 1e-12, 0, how + " q2 = 1/6");
    }
}

TEST_F(MadxWholeReadingTest, EveryMultipoleComponentIsKeptOrNamed) {
    // KSL[n] keeps its sign as knL of order -(n + 1); K<n>L with the skew flag T<n> is KSL[n] = -K<n>L.
    struct Case {
        std::string what, text;
        std::vector<TThinUnit> units;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"a normal and a skew component of one order, tilted", "m: multipole, knl={0, 0.1}, ksl={0, 0.05}, tilt=0.2;",
         {{"m#k1", "MPOLE", -0.1, 2, 0.2}, {"m#k1s", "MPOLE", 0.05, -2, 0.2}},
         {}},
        {"every order up to the decapole", "m: multipole, knl={0.01, 0.02, 0.03, 0.04, 0.05};",
         {{"m#k0", "MPOLE", -0.01, 1}, {"m#k1", "MPOLE", -0.02, 2}, {"m#k2", "MPOLE", -0.03, 3},
          {"m#k3", "MPOLE", -0.04, 4}, {"m#k4", "MPOLE", -0.05, 5}},
         {}},
        {"a name of 12 characters keeps room for the suffix", "mcbxh.3r1.b1: multipole, knl={0.001}, ksl={0.002};",
         {{"mcbxh.3r1#k0", "MPOLE", -0.001, 1}, {"mcbxh.3r#k0s", "MPOLE", 0.002, -1}},
         {}},
        {"components beyond the decapole", "m: multipole, knl={0, 0.1, 0, 0, 0, 3}, ksl={0, 0, 0, 0, 0, 0, 1};",
         {{"m", "MPOLE", -0.1, 2}},
         {"m MULTIPOLE components beyond the decapole (KNL[5], KSL[5] and higher) are not supported and left out."}},
        {"no component: a marker, as MAD-X's optics take it", "m: multipole, knl={0};", {{"m", "MARK", 0, 0}}, {}},
        {"the keys of the program's own writer", "m: multipole, k1l=0.1, k2l=0.5, t2;",
         {{"m#k1", "MPOLE", -0.1, 2}, {"m#k2s", "MPOLE", -0.5, -3}},
         {}},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(c.text + "\nl: line=(m, mcbxh.3r1.b1);", false);
        EXPECT_EQ(r.Messages, c.messages) << c.what;
        ASSERT_EQ(UnitCount, static_cast<int>(c.units.size()) + 1) << c.what << ": the units and a blank one";
        ExpectThinUnits(c.what.starts_with("a name") ? 2 : 1, c.units, c.what);
    }
}

TEST_F(MadxWholeReadingTest, FieldsOtherThanTheBendAngleAreNamed) {
    // b's K0 is not ANGLE/L; rb's K0 is ANGLE over its chord, which MAD-X takes as an error against the arc; bn's
    // is its nominal field. The program reads the bends of ANGLE: MAD-X's optics without the K0 errors.
    const TMadxDecodeResult r = DecodeFixture("ring_k0.madx", false);
    const std::vector<std::string> messages = {
        "b K0 is not ANGLE/L: read as a bend of ANGLE; the kick K0 L - ANGLE of its field and the orbit it makes are "
        "left out.",
        "rb K0 is ANGLE over the chord: MAD-X takes ANGLE over the arc as the field and the difference as an error, "
        "whose small kick is left out."};
    EXPECT_EQ(r.Messages, messages);
    ASSERT_TRUE(AnalyseRingOptics());
    ExpectClose(TuneX, MadxReference("ring_k0.q1_without_k0"), MadxRel, 0, "q1 of the bends without K0");
    ExpectClose(TuneZ, MadxReference("ring_k0.q2_without_k0"), MadxRel, 0, "q2 of the bends without K0");
    EXPECT_GT(std::fabs(TuneX - MadxReference("ring_k0.q1")), 1e-2) << "what the list names changes the optics";
}

TEST_F(MadxWholeReadingTest, WeakFocusingOfThinDipolesIsNamedUnlessMadxLeavesItOut) {
    const std::string ring = MadxFixture("ring_thin_dipoles_lrad.madx");
    TMadxDecodeResult r = DecodeText(ring, false);
    const std::vector<std::string> messages = {
        "mb Thin dipole with LRAD: its weak focusing KNL[0]^2/LRAD (MAD-X's THIN_FOC) is left out."};
    EXPECT_EQ(r.Messages, messages);
    ASSERT_TRUE(AnalyseRingOptics());
    EXPECT_GT(std::fabs(TuneX - MadxReference("ring_thin_dipoles_lrad.q1")), 1e-3) << "the focusing left out";
    // Without THIN_FOC MAD-X's thin dipoles do not focus, as the program's do not.
    for (const std::string option : {"option, thin_foc=false;\n", "option, -thin_foc;\n"}) {
        ResetAllTables();
        r = DecodeText(option + ring, false);
        EXPECT_TRUE(r.Messages.empty()) << option;
        ASSERT_TRUE(AnalyseRingOptics()) << option;
        ExpectClose(TuneX, MadxReference("ring_thin_dipoles_lrad.q1_without_thin_foc"), MadxRel, 0, option + "q1");
        ExpectClose(TuneZ, MadxReference("ring_thin_dipoles_lrad.q2_without_thin_foc"), MadxRel, 0, option + "q2");
    }
}

TEST_F(MadxWholeReadingTest, MisalignedPlacementsFillTheMisalignmentTable) {
    // Units: ss:1, qf (dx), ss:3, qd (dy, dpsi), ss:5, qf (dtheta, dphi, ds), ss:7.
    for (bool strict : {false, true}) {
        const std::string how = strict ? "strict" : "normal";
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture("line_misaligned.madx", strict);
        const std::vector<std::string> messages = {
            "qf, qd: placed with misalignments (DX, DY, DTHETA, DPHI, DPSI), which the misalignment table keeps: "
            "tracking and the error statistics take them, the optics and closed orbits leave them out.",
            "qf placed with a misalignment DS along the beam, which is left out."};
        EXPECT_EQ(r.Messages, messages) << how;
        ASSERT_EQ(UnitCount, 7) << how;
        const double m = strict ? -1 : 1;  // strict signs mirror x
        struct Row {
            int unit;
            double x, z, xAngle, zAngle, tilt;
        };
        for (const Row& e : {Row{2, m * 0.001, 0, 0, 0, 0}, Row{4, 0, 0.002, 0, 0, m * 0.1},
                             Row{6, 0, 0, m * 0.001, 0.002, 0}, Row{1, 0, 0, 0, 0, 0}}) {
            const std::string at = how + " unit " + std::to_string(e.unit);
            EXPECT_EQ(MisalignX[e.unit], e.x) << at;
            EXPECT_EQ(MisalignZ[e.unit], e.z) << at;
            EXPECT_EQ(MisalignXAngle[e.unit], e.xAngle) << at;
            EXPECT_EQ(MisalignZAngle[e.unit], e.zAngle) << at;
            EXPECT_EQ(MisalignTilt[e.unit], e.tilt) << at;
        }
        // Tracking takes the shifts and the tilt as MAD-X's TWISS does: the orbit behind qd.
        ASSERT_TRUE(ComputeMatrices()) << how;
        OrbitX[1] = m * 0.001, OrbitX[2] = 0, OrbitZ[1] = 0.002, OrbitZ[2] = 0, OrbitLong[1] = OrbitLong[2] = 0;
        TrackElements(1, 5, false, true, true, true, false, false, true);
        // Both propagate first-order maps: they agree to the rounding of a few dozen operations.
        ExpectClose(OrbitX[9], m * MadxReference("line_misaligned.x"), 1e-12, 1e-17, how + " x");
        ExpectClose(OrbitX[10], m * MadxReference("line_misaligned.px"), 1e-12, 1e-17, how + " x'");
        ExpectClose(OrbitZ[9], MadxReference("line_misaligned.y"), 1e-12, 1e-17, how + " z");
        ExpectClose(OrbitZ[10], MadxReference("line_misaligned.py"), 1e-12, 1e-17, how + " z'");
    }
}

TEST_F(MadxWholeReadingTest, KindsTheProgramCannotRepresentArePassedAndNamed) {
    // A FODO ring with a TRANSLATION: a marker, which gives MAD-X's tunes (the shift moves the orbit only).
    TMadxDecodeResult r = DecodeFixture("ring_translation.madx", false);
    std::vector<std::string> messages = {"t1 Set as MARKER. TRANSLATION is not supported: the shift of the reference "
                                         "frame by its DX, DY and DS is left out."};
    EXPECT_EQ(r.Messages, messages);
    EXPECT_EQ(UnitType[4].str(), "MARK");
    EXPECT_EQ(MisalignX[4], 0.0) << "a translation's DX is its shift, no misalignment";
    ASSERT_TRUE(AnalyseRingOptics());
    ExpectClose(TuneX, MadxReference("ring_translation.q1"), MadxRel, 0, "q1");
    ExpectClose(TuneZ, MadxReference("ring_translation.q2"), MadxRel, 0, "q2");

    // Each kind thin and with a length.
    struct Kind {
        std::string keyword, leftOut;
    };
    const Kind kinds[] = {
        {"xrotation", "the turn of the reference frame about x by its ANGLE"},
        {"yrotation", "the turn of the reference frame about y by its ANGLE"},
        {"changeref", "the shift and turn of the reference frame"},
        {"beambeam", "the kick of the other beam"},
        {"wire", "the field of its wires"},
        {"hacdipole", "the kick of its oscillating field"},
        {"rfmultipole", "the kicks of its oscillating multipole field"},
        {"nllens", "its nonlinear focusing"},
    };
    for (const Kind& k : kinds) {
        ResetAllTables();
        r = DecodeText("a: " + k.keyword + ";\nb: " + k.keyword + ", l=0.5;\nc: line=(a, b);", false);
        std::string upper = k.keyword;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        messages = {"a Set as MARKER. " + upper + " is not supported: " + k.leftOut + " is left out.",
                    "b Set as DRIFT of its length. " + upper + " is not supported: " + k.leftOut + " is left out."};
        EXPECT_EQ(r.Messages, messages) << k.keyword;
        ASSERT_EQ(UnitCount, 2) << k.keyword;
        EXPECT_EQ(UnitType[1].str(), "MARK") << k.keyword;
        EXPECT_EQ(UnitType[2].str(), "DRIFT") << k.keyword;
        EXPECT_EQ(UnitLength[2], 0.5) << k.keyword;
    }
}

TEST_F(MadxWholeReadingTest, CavityOfNoLengthIsAThinCavity) {
    const TMadxDecodeResult r = DecodeFixture("ring_thin_cavity.madx", false);
    // A thin gap has no cells and no field profile; it focuses, which MAD-X's TWISS does not.
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_NE(r.Messages[0].find("MAD-X's TWISS gives RF cavities no transverse focusing"), std::string::npos);
    // Units: ss:1, qf, ss:3, cav, ss:5, qd, ss:7.
    constexpr int cav = 4;
    ASSERT_EQ(UnitType[cav].str(), "RFCAV");
    ASSERT_EQ(UnitLength[cav], 0.0);
    ASSERT_EQ(RFVoltage[cav], 1000.0);
    // RF off: a marker, and MAD-X's tunes (its TWISS leaves the cavity's transverse action out).
    ASSERT_TRUE(AnalyseRingOptics());
    ExpectClose(TuneX, MadxReference("ring_thin_cavity.q1"), MadxRel, 0, "q1, RF off");
    const TOptics marker = OpticsNow();
    // RF on: a thin gap, whose first-order focusing shifts the tunes a little.
    RFOn = true;
    ASSERT_TRUE(AnalyseRingOptics());
    for (int r1 = 1; r1 <= 6; ++r1)
        for (int c1 = 1; c1 <= 6; ++c1) EXPECT_TRUE(std::isfinite(RTable(r1, c1)[cav])) << r1 << c1;
    EXPECT_EQ(R12[cav], 0.0);
    EXPECT_NE(R21[cav], 0.0);
    EXPECT_LT(std::fabs(TuneX - marker.TuneX), 1e-3);
    // RF on without voltage: the optics of a marker.
    RFVoltage[cav] = 0;
    ASSERT_TRUE(AnalyseRingOptics());
    ExpectSameOptics(OpticsNow(), marker, SameRel, "a cavity of no voltage");

    // MAD-X's LAG of 0.75 is the phase -pi/2, which the program's cavities hold within -pi..pi.
    ResetAllTables();
    DecodeText("c: rfcavity, l=0, volt=1, lag=0.75, harmon=4;\nl: line=(c);", false);
    ExpectClose(SyncPhase[1], -Pi / 2, 1e-15, 0, "lag 0.75");
}

TEST_F(MadxWholeReadingTest, MachinesOfMadxsTestTreeLoadWhole) {
    // The PS, 4497 units with its 2342 definitions, fits only without the octupole and decapole components of
    // its main units' multipoles; its linear optics are whole.
    TMadxDecodeResult r = DecodeFixture("ps_saved.madx", false);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
    EXPECT_EQ(UnitCount, 4897);
    std::vector<std::string> messages = {
        "mpfi1, pr.bht000001.mpfi1, mpfi2 and 405 more: MULTIPOLE components beyond the decapole (KNL[5], KSL[5] "
        "and higher) are not supported and left out.",
        "mpfi1, pr.bht000001.mpfi1, mpfi2 and 405 more: MULTIPOLE components of KNL[3], KSL[3] and higher are left "
        "out: with them the lattice would need more than 5001 units.",
        "pr.c02106, pr.c02206, pr.c02306 and 3 more: one cell of 0.39 m, as its length and frequency give it for the "
        "beam read: one RFCAV unit of the pure pi-mode cell field of its cavity data (A1 = 1 alone).",
        "pr.c8008, pr.c8088, pr.c8089: one cell of 1 m, as its length and frequency give it for the beam read: one "
        "RFCAV unit of the pure pi-mode cell field of its cavity data (A1 = 1 alone).",
        "pr.c1011, pr.c1036, pr.c1046 and 8 more: one cell of 2.39 m, as its length and frequency give it for the beam "
        "read: one RFCAV unit of the pure pi-mode cell field of its cavity data (A1 = 1 alone).",
        "pr.c4077, pr.c4078, pr.c2080, pr.c2092: one cell of 0.99 m, as its length and frequency give it for the beam "
        "read: one RFCAV unit of the pure pi-mode cell field of its cavity data (A1 = 1 alone).",
        "With RF on, the RF cavities focus transversely by the fields of their cells as the program integrates them; "
        "MAD-X's TWISS gives RF cavities no transverse focusing, so that the tunes and betas differ from its TWISS by "
        "that focusing.",
        "pr.bht000001.mpfi1, pr.bht000001.finff1, pr.bht000001.corr2 and 1597 more: the first 12 characters of their "
        "names are those of earlier elements' names, which their units take as well where their data are the "
        "same.",
        "1324 definitions state an element again with the same class and values: passed over."};
    // Between the notes and the count of repeats, the units of other data that the cut names would have joined
    // to one series are named apart: ten of them two lines each, the other 398 counted.
    ASSERT_EQ(r.Messages.size(), messages.size() + 21);
    EXPECT_EQ(std::vector<std::string>(r.Messages.begin(), r.Messages.begin() + 8),
              std::vector<std::string>(messages.begin(), messages.begin() + 8));
    EXPECT_EQ(r.Messages[8], "Units 19 and 25 named pr.bht000001:");
    EXPECT_EQ(r.Messages[9], "  not the kind or data of unit 14 of that name: renamed pr.bht0000.2, a series of their own.");
    for (std::size_t k = 8; k < 28; k += 2) EXPECT_NE(r.Messages[k + 1].find(": renamed "), std::string::npos) << k;
    EXPECT_EQ(r.Messages[28], "398 more series of units of another kind or data were renamed in the same way (the Edit "
                              "Window shows their names).");
    EXPECT_EQ(r.Messages.back(), messages.back());
    ASSERT_TRUE(AnalyseRingOptics());
    ExpectClose(TuneX, MadxReference("ps_saved.q1"), MadxRel, 0, "PS q1");
    ExpectClose(TuneZ, MadxReference("ps_saved.q2"), MadxRel, 0, "PS q2");

    ResetAllTables();
    r = DecodeFixture("sps_saved.madx", false);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
    // 3749 elements; its 200 MHz cavities of 17.8 m, 21.9 m and 3.5 m are structures of 27, 33 and 5 cells for the
    // program's default beam of 1 GeV protons (the file gives none).
    EXPECT_EQ(UnitCount, 3873);
    ASSERT_FALSE(r.Messages.empty());
    EXPECT_EQ(r.Messages.back(), "1874 definitions state an element again with the same class and values: passed over.");
    for (const std::string& m : r.Messages) EXPECT_EQ(m.find("defined again"), std::string::npos) << m;
    ASSERT_TRUE(AnalyseRingOptics());
    ExpectClose(TuneX, MadxReference("sps_saved.q1"), MadxRel, 0, "SPS q1");
    ExpectClose(TuneZ, MadxReference("sps_saved.q2"), MadxRel, 0, "SPS q2");

    // TI2 states each of its elements twice; what is left out comes first, behind the correctors' settings that
    // no strength file of its SAVE defines.
    ResetAllTables();
    r = DecodeFixture("ti2_saved.madx", false);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
    ASSERT_FALSE(r.Messages.empty());
    EXPECT_TRUE(r.Messages[0].starts_with("47 variables that no statement read defines, each the KICK of one element, "
                                          "are taken as 0, as MAD-X takes them: acibv.20304 in mciav.20304, "))
        << r.Messages[0];
    r.Messages.erase(r.Messages.begin());
    messages = {"tcdiv Set as DRIFT. Please enter Collimator aperture as chamber aperture.",
                "tcdim Set as DRIFT. Please enter Collimator aperture as chamber aperture.",
                "tcdih Set as DRIFT. Please enter Collimator aperture as chamber aperture.",
                "mdlh.610104, mdlh.610206, mdlv.610304 and 172 more: rectangular bends whose K0 is ANGLE over the "
                "chord: MAD-X takes ANGLE over the arc as the field and the difference as an error, whose small kick "
                "is left out.",
                "432 definitions state an element again with the same class and values: passed over."};
    EXPECT_EQ(r.Messages, messages);
}

TEST_F(MadxWholeReadingTest, OnlyADefinitionWithOtherValuesIsReportedAgain) {
    const TMadxDecodeResult r = DecodeText(
        "qf: quadrupole, l=1, k1=0.3;\nqd: quadrupole, l=1, k1=-0.3;\n"
        "s: sequence, l=4;\nqf: quadrupole, at=1, l=1, k1=0.3;\nqd: quadrupole, at=3, l=1, k1=-0.2;\nendsequence;\n"
        "qf: quadrupole, l=1, k1=3e-1;\nqd: qf;",
        false);
    // qf in the sequence and written with 3e-1 repeats qf; qd in the sequence has another value, qd: qf another
    // class.
    const std::vector<std::string> messages = {
        "qd is defined again. The last definition is used.", "qd is defined again. The last definition is used.",
        "2 definitions state an element again with the same class and values: passed over."};
    EXPECT_EQ(r.Messages, messages);
    ASSERT_EQ(UnitCount, 5);
    EXPECT_EQ(QuadK[4], -0.3) << "the last definition of qd is a copy of qf";
}

}  // namespace
}  // namespace latticor::testing
