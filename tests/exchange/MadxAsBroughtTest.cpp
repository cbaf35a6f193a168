// MAD-X files as physicists bring them: variables that no statement defines, misalignments given in element
// definitions, the settings of correctors, and a file's several BEAM statements, each against MAD-X's numbers
// (tests/data/madx_reader_reference.txt, the jobs in tests/data/madx/jobs).
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "beam/Kinematics.h"
#include "beam/OrbitBumps.h"
#include "beam/Tracker.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "exchange/WritMAD8.h"
#include "optics/Chromaticity.h"

namespace latticor::testing {
namespace {

// MAD-X prints 16 digits; the two programs' products over a ring differ in their last few bits.
constexpr double MadxRel = 1e-10;

class MadxAsBroughtTest : public LatticorTest {};

TEST_F(MadxAsBroughtTest, UndefinedVariablesAreZeroAndNamedFirst) {
    // The sextupole's K2 := ksf with nothing defining ksf: MAD-X's sextupole of 0, not one of 999.
    TMadxDecodeResult r = DecodeFixture("undefined_sextupole.madx", false);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
    ASSERT_FALSE(r.Messages.empty());
    EXPECT_EQ(r.Messages[0], "ksf is not defined by any statement read: taken as 0, as MAD-X takes it, in sf K2.");
    EXPECT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(SextK[4], 0.0);
    ASSERT_TRUE(AnalyseRingOptics());
    ExpectClose(TuneX, MadxReference("undefined_sextupole.q1"), MadxRel, 0, "q1");
    ExpectClose(TuneZ, MadxReference("undefined_sextupole.q2"), MadxRel, 0, "q2");
    RingChromaticity2();
    // MAD-X's tunes a step of 1e-5 in dp/p apart: their central difference is the derivative to its third-order
    // term, some 1e-10 of it.
    ExpectClose(ChromX, MadxReference("undefined_sextupole.dq1"), 1e-9, 0, "dQx/(dp/p)");
    ExpectClose(ChromZ, MadxReference("undefined_sextupole.dq2"), 1e-9, 0, "dQz/(dp/p)");

    // The defocusing quadrupole trimmed by dkqd := nothing: the ring MAD-X analyses, not a singular one.
    ResetAllTables();
    r = DecodeFixture("undefined_trim.madx", false);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
    const std::vector<std::string> trim = {
        "dkqd is not defined by any statement read: taken as 0, as MAD-X takes it, in qd K1."};
    EXPECT_EQ(r.Messages, trim);
    ASSERT_TRUE(AnalyseRingOptics());
    ExpectClose(TuneX, MadxReference("undefined_trim.q1"), MadxRel, 0, "trim q1");
    ExpectClose(TuneZ, MadxReference("undefined_trim.q2"), MadxRel, 0, "trim q2");

    // Every element and attribute that holds one, also through other variables, and one that an immediate
    // assignment in front of its definition uses (MAD-X's value there is 0); what cannot be evaluated is still 999.
    struct Case {
        std::string text;
        std::vector<std::string> messages;
        double k1, tilt;  // of the first unit
    };
    const Case cases[] = {
        {"kf := kq*2 + dk;\nq1: quadrupole, l=1, k1:=kf, tilt:=dk;\nq2: q1;\nc: line=(q1, q2);",
         {"kq is not defined by any statement read: taken as 0, as MAD-X takes it, in q1 K1 and q2 K1.",
          "dk is not defined by any statement read: taken as 0, as MAD-X takes it, in q1 K1, q1 TILT, q2 K1 and q2 TILT."},
         0, 0},
        {"a = b*2;\nb = 0.25;\nq1: quadrupole, l=1, k1:=a + b;\nc: line=(q1);",
         {"b is used before the file defines it: taken there as 0, as MAD-X takes it, in q1 K1."}, 0.25, 0},
        {"q1: quadrupole, l=1, k1=0.1+, tilt=kt;\nc: line=(q1);",
         {"kt is not defined by any statement read: taken as 0, as MAD-X takes it, in q1 TILT.", "Syntax error. 0.1+"},
         999, 0},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        r = DecodeText(c.text, false);
        EXPECT_EQ(r.Messages, c.messages) << c.text;
        EXPECT_EQ(QuadK[1], -c.k1) << c.text;
        EXPECT_EQ(RollAngle[1], c.tilt) << c.text;
    }
}

// The optics of a line at the exit of every element but the drifts between them, in MAD-X's order (the program's
// drifts of a sequence are named "ss:" and their row number), up to the element named last; betas and alphas to
// rel, dispersions to rel and an absolute floor of floor [m].
void ExpectMadxLineOptics(const std::string& table, double beta, const std::string& last, double rel, double floor,
                          const std::string& what) {
    std::ifstream in(std::string(LATTICOR_TEST_DATA) + "/" + table);
    ASSERT_TRUE(in.good()) << table;
    std::vector<int> units;
    for (int i = 1; i <= UnitCount; ++i)
        if (!UnitName[i].str().starts_with("ss:")) units.push_back(i);
    std::string line;
    std::size_t k = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string name, keyword;
        double betx = 0, alfx = 0, bety = 0, alfy = 0, dx = 0, dpx = 0;
        s >> name >> keyword >> betx >> alfx >> bety >> alfy >> dx >> dpx;
        if (name == last) break;
        ASSERT_LT(k, units.size()) << what << ": " << name;
        const int i = units[k++] + 1;
        const std::string at = what + " " + name;
        ASSERT_TRUE(SameTextNoCase(Trim(UnitName[i - 1].view()), std::string_view(name).substr(0, 12))) << at;
        ExpectClose(BetaX[i], betx, rel, 0, at + " betx");
        ExpectClose(BetaZ[i], bety, rel, 0, at + " bety");
        ExpectClose(AlphaX[i], alfx, rel, floor, at + " alfx");
        ExpectClose(AlphaZ[i], alfy, rel, floor, at + " alfy");
        // MAD-X's dispersion is per PT = beta dp/p.
        ExpectClose(DispX[i], beta * dx, rel, floor, at + " dx");
        ExpectClose(DispPrimeX[i], beta * dpx, rel, floor / 100, at + " dpx");
    }
    EXPECT_GT(k, 0u) << what;
}

TEST_F(MadxAsBroughtTest, MachinesOfMadxsTreeAsTheirTestJobsUseThem) {
    // SAVEd straight after their test jobs' USE, without a TWISS that would have defined the variables that no
    // file gives: the PS and the SPS with MAD-X's tunes, the list opening with those variables.
    struct Machine {
        std::string file;
        std::size_t lines;  // of the variables that nothing defines
    };
    for (const Machine& m : {Machine{"ps_use_saved", 20}, Machine{"sps_use_saved", 10}}) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture(m.file + ".madx", false);
        ASSERT_EQ(r.ResultCode, MadxDecoded) << m.file;
        ASSERT_GT(r.Messages.size(), m.lines) << m.file;
        for (std::size_t k = 0; k < r.Messages.size(); ++k)
            EXPECT_EQ(r.Messages[k].find("no statement read defines") != std::string::npos ||
                          r.Messages[k].find("is not defined by any statement read") != std::string::npos,
                      k < m.lines)
                << m.file << ": " << r.Messages[k];
        for (const std::string& line : r.Messages) EXPECT_EQ(line.find("Error."), std::string::npos) << line;
        ASSERT_TRUE(AnalyseRingOptics()) << m.file;
        ExpectClose(TuneX, MadxReference(m.file + ".q1"), MadxRel, 0, m.file + " q1");
        ExpectClose(TuneZ, MadxReference(m.file + ".q2"), MadxRel, 0, m.file + " q2");
    }
    ResetAllTables();
    const std::vector<std::string> ps = DecodeFixture("ps_use_saved.madx", false).Messages;
    EXPECT_EQ(ps[0], "xse is not defined by any statement read: taken as 0, as MAD-X takes it, in pr.xst101 KNL[2], pr.xst201 "
                     "KNL[2] and pr.xsl07 KNL[2].");
    // The correctors' settings, one variable each, share a line.
    EXPECT_TRUE(ps[18].starts_with("33 variables that no statement read defines, each the KICK of one element, are "
                                   "taken as 0, as MAD-X takes them: kdvt02 in pr.dvt02, kkfa04 in pe.kfa04, "))
        << ps[18];

    // TI8 without a strength file: its quadrupoles of KQ1 to KQ17 are off, as MAD-X has them, and the line is
    // MAD-X's at every element.
    ResetAllTables();
    const TMadxDecodeResult r = DecodeFixture("ti8_use_saved.madx", false);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
    ASSERT_GT(r.Messages.size(), 17u);
    EXPECT_EQ(r.Messages[1], "kq2 is not defined by any statement read: taken as 0, as MAD-X takes it, in qtl2 K1 and "
                             "qtrf.400200 K1.");
    IonName = "proton";
    RestMass = 0.93827208816, ChargeState = 1, MassNumber = 1, ParticleIndex = 1;
    Momentum[1] = 450;
    KinEnergy[1] = std::hypot(450, RestMass) - RestMass;
    ASSERT_TRUE(AnalyseLineOptics(10, -1, 20, 1, 0, 0));
    // Its bends rolled by up to 3 mrad couple the planes, which MAD-X's optics take and the uncoupled optics of a
    // line leave out: over its 2.7 km the two part by up to 1e-5 in beta and 1.3e-3 m in dispersion, where the
    // quadrupoles left off let the betas grow to 2e5 m (the same line with its bends unrolled agrees to 1e-10). The
    // plane rotation TI8_LHC_ROT at its end couples the planes wholly.
    ExpectMadxLineOptics("madx_ti8_use_saved.txt", 450 / std::hypot(450, RestMass), "TI8_LHC_ROT", 2e-5, 2e-3,
                         "TI8");
}

// The ray from x = z = 0 through the lattice with its misalignments, at its end: x, x', z, z'.
std::vector<double> RayAtEnd() {
    EXPECT_TRUE(ComputeMatrices());
    for (int k = 1; k <= 2 * (UnitCount + 1); ++k) OrbitX[k] = OrbitZ[k] = OrbitLong[k] = 0;
    TrackElements(1, UnitCount + 1, false, true, true, true, false, false, true);
    const int e = UnitCount + 1;
    return {OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e]};
}

TEST_F(MadxAsBroughtTest, MisalignmentsOfDefinitionsFillTheTable) {
    const char* coordinates[4] = {"x", "px", "y", "py"};
    // qf's DX and DPSI for both placements, the second placement's own DX over the definition's.
    for (bool strict : {false, true}) {
        const std::string how = strict ? "strict" : "normal";
        const double m = strict ? -1 : 1;  // strict signs mirror x
        ResetAllTables();
        TMadxDecodeResult r = DecodeFixture("definition_misaligned.madx", strict);
        ASSERT_EQ(UnitCount, 5) << how;
        EXPECT_EQ(MisalignX[2], m * 0.001) << how;
        EXPECT_EQ(MisalignTilt[2], m * 0.002) << how;
        EXPECT_EQ(MisalignX[4], m * -0.0005) << how << ": the placement's own DX";
        EXPECT_EQ(MisalignTilt[4], m * 0.002) << how << ": the definition's DPSI";
        EXPECT_EQ(MisalignX[3], 0.0) << how;
        const std::vector<std::string> messages = {
            "qf misaligned (DX, DY, DTHETA, DPHI, DPSI) in its definition, which the misalignment table keeps for each "
            "of its placements without values of their own: tracking and the error statistics take them, the optics "
            "and closed orbits leave them out.",
            "qf placed with misalignments (DX, DY, DTHETA, DPHI, DPSI), which the misalignment table keeps: tracking "
            "and the error statistics take them, the optics and closed orbits leave them out."};
        EXPECT_EQ(r.Messages, messages) << how;
        // MAD-X's TRACK leaves the ray within 2e-10 m of its first-order TWISS orbit, which the program's matrices
        // give: the kinematic terms of its thick tracking.
        const std::vector<double> ray = RayAtEnd();
        for (int k = 0; k < 4; ++k)
            ExpectClose(ray[std::size_t(k)], (k < 2 ? m : 1) * MadxReference("definition_misaligned." +
                                                                              std::string(coordinates[k])),
                        0, 1e-9, how + " " + coordinates[k]);
    }
    // The LINE SAVEd by MAD-X, a SEQUENCE whose placements take the definitions' DTHETA of b2 and DY of qd.
    ResetAllTables();
    TMadxDecodeResult r = DecodeFixture("line_saved_misaligned.madx", false);
    EXPECT_EQ(MisalignXAngle[2], 0.001);
    EXPECT_EQ(MisalignZ[4], 0.0015);
    std::vector<double> ray = RayAtEnd();
    // The bend's DTHETA: MAD-X's TRACK and TWISS part by 1.5e-7 m there; the program's ray is TRACK's to 8e-10 m.
    for (int k = 0; k < 4; ++k)
        ExpectClose(ray[std::size_t(k)], MadxReference("line_saved_misaligned." + std::string(coordinates[k])), 0,
                    1e-9, std::string("saved line ") + coordinates[k]);
    // The LINE as it stands: MAD-X's TRACK and TWISS leave its definitions' misalignments out.
    ResetAllTables();
    r = DecodeFixture("line_of_misaligned_definitions.madx", false);
    const std::vector<std::string> messages = {
        "b2, qd: misaligned (DX, DY, DTHETA, DPHI, DPSI) in their definitions, which MAD-X leaves out for the members "
        "of a LINE (it takes them in a SEQUENCE): read without them."};
    EXPECT_EQ(r.Messages, messages);
    EXPECT_EQ(MisalignXAngle[2], 0.0);
    EXPECT_EQ(MisalignZ[4], 0.0);
    ray = RayAtEnd();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(ray[std::size_t(k)], 0.0) << coordinates[k];
}

TEST_F(MadxAsBroughtTest, CorrectorSettingsFillTheDipoleKickMemory) {
    // How MAD-X deflects (TWISS of each corrector alone): an HKICKER's KICK, or its HKICK where KICK is 0, with
    // CHKICK; a VKICKER's the same in y; a KICKER's and TKICKER's HKICK and VKICK with CHKICK and CVKICK; TILT
    // turns the deflection.
    struct Case {
        std::string definition;
        double x, z;  // the deflection [rad], MAD-X's px and py
    };
    const Case cases[] = {
        {"hkicker, kick=0.001", 0.001, 0},
        {"hkicker, hkick=0.001", 0.001, 0},
        {"hkicker, kick=0.001, hkick=0.002", 0.001, 0},
        {"hkicker, kick=0, hkick=0.002", 0.002, 0},
        {"hkicker, kick=0.001, chkick=0.002", 0.003, 0},
        {"vkicker, kick=0.001, vkick=0.002", 0, 0.001},
        {"vkicker, kick=0, vkick=0.002", 0, 0.002},
        {"kicker, hkick=0.001, chkick=0.002, cvkick=0.003", 0.003, 0.003},
        {"tkicker, hkick=0.005, vkick=0.006", 0.005, 0.006},
        {"hkicker, l=0.2, kick=0.001", 0.001, 0},
        {"hkicker, kick=0.001, tilt=0.1", 0.0009950041653, 9.983341665e-05},
        {"kicker, hkick=0.001, vkick=0.002, tilt=0.1", 0.000795337332, 0.002089841747},
    };
    for (bool strict : {false, true})
        for (const Case& c : cases) {
            ResetAllTables();
            DecodeText("k: " + c.definition + ";\nl: line=(k);", strict);
            const std::string at = c.definition + (strict ? " strict" : " normal");
            // A corrector of a length is its two halves, the kick at the second's entrance.
            const int k = UnitLength[1] > 0 ? 2 : 1;
            ASSERT_EQ(UnitCount, k) << at;
            if (k == 2) {
                EXPECT_TRUE(KickMemory[1] == 0 && KickMemory[2] == 0) << at;
            }
            // MAD-X printed ten digits of the turned deflections.
            ExpectClose(KickMemory[2 * k - 1], (strict ? -1 : 1) * c.x, 1e-9, 0, at + " x'");
            ExpectClose(KickMemory[2 * k], c.z, 1e-9, 0, at + " z'");
            EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole)) << at;
        }

    // A ring with its correctors set, as a correction of its orbit leaves them: MAD-X's closed orbit.
    ResetAllTables();
    const TMadxDecodeResult r = DecodeFixture("ring_correctors.madx", false);
    const std::vector<std::string> messages = {
        "hk, vk, kk: corrector kicks (KICK, HKICK, VKICK, CHKICK, CVKICK), read into the dipole-kick memory: the "
        "closed orbit, tracking and the ring rebuilt about the distorted orbit take them, the Twiss functions are "
        "those of the design orbit."};
    EXPECT_EQ(r.Messages, messages);
    ASSERT_EQ(UnitCount, 11);
    EXPECT_EQ(KickMemory[7], 0.001);
    EXPECT_EQ(KickMemory[12], 0.0005) << "VKICK and CVKICK";
    ASSERT_TRUE(KickMemoryHolds(TKickKind::Dipole));
    ASSERT_TRUE(AnalyseRingOptics());
    int status = 0;
    ClosedOrbitFromKicks(status);
    ASSERT_EQ(status, OrbitDone);
    // The units' entrances: 1 the start, 5 behind hk, 7 behind vk, 11 behind kk. A linear ring: both programs'
    // orbits are the same sums of the kicks.
    const struct {
        int position;
        const char* key;
        double value;
    } orbit[] = {{1, "start.x", OrbitX[1]},   {1, "start.y", OrbitZ[1]}, {5, "hk.x", OrbitX[9]},
                 {7, "vk.y", OrbitZ[13]}};
    for (const auto& o : orbit)
        ExpectClose(o.value, MadxReference(std::string("ring_correctors.") + o.key), 0, 1e-9, o.key);
}

// Correctors of a length, whose kicks MAD-X gives at their centres, are their halves with the kick between them:
// MAD-X's closed orbit behind each. Before, the kicks acted at the correctors' entrances: the orbit was 3.1e-4 m
// off MAD-X's at the ring's start and 4.6e-4 m behind the HKICKER of 0.4 m.
TEST_F(MadxAsBroughtTest, CorrectorsOfALengthKickAtTheirCentres) {
    const TMadxDecodeResult r = DecodeFixture("ring_thick_correctors.madx", false);
    EXPECT_NE(std::find(r.Messages.begin(), r.Messages.end(),
                        "hk, vk, kk: correctors of a length with a kick, each read as its two halves with the kick "
                        "between them, where MAD-X gives it, at the corrector's centre."),
              r.Messages.end());
    // ss:1 qf ss:3 hk hk ss:6 vk vk ss:9 qd ss:11 kk kk ss:14
    ASSERT_EQ(UnitCount, 14);
    for (const int h : {4, 7, 12}) {
        const std::string at = UnitName[h].str();
        EXPECT_EQ(UnitName[h + 1], UnitName[h]) << at;
        EXPECT_EQ(UnitLength[h], UnitLength[h + 1]) << at;
        EXPECT_TRUE(SlicesOfOneMagnet(h + 1)) << at;
        EXPECT_TRUE(KickMemory[2 * h - 1] == 0 && KickMemory[2 * h] == 0) << at << ": the kick is at the centre";
    }
    EXPECT_EQ(UnitLength[4], 0.2);
    EXPECT_EQ(KickMemory[9], 0.001);
    ASSERT_TRUE(AnalyseRingOptics());
    int status = 0;
    ClosedOrbitFromKicks(status);
    ASSERT_EQ(status, OrbitDone);
    // The entrances of 1 the start, 6 behind hk, 9 behind vk and 14 behind kk; the slopes behind each follow from
    // the transfer of the drift behind it. A linear ring: both programs' orbits are the same sums of the kicks.
    const auto slopeX = [](int p) { return (OrbitX[2 * p + 1] - OrbitX[2 * p - 1]) / UnitLength[p]; };
    const auto slopeZ = [](int p) { return (OrbitZ[2 * p + 1] - OrbitZ[2 * p - 1]) / UnitLength[p]; };
    const struct {
        const char* key;
        double value;
    } orbit[] = {{"start.x", OrbitX[1]}, {"start.y", OrbitZ[1]},  {"hk.x", OrbitX[11]}, {"hk.px", slopeX(6)},
                 {"vk.y", OrbitZ[17]},   {"vk.py", slopeZ(9)},    {"kk.x", OrbitX[27]}, {"kk.y", OrbitZ[27]}};
    // MAD-X printed 16 digits; the sums over the ring's kicks differ in their last bits.
    for (const auto& o : orbit)
        ExpectClose(o.value, MadxReference(std::string("ring_thick_correctors.") + o.key), 0, 1e-12, o.key);
}

// MAD-X turns a corrector's kick by its DPSI, of its placement or its definition, as by its TILT: MAD-X's closed
// orbit with either sign choice. Before, the kicks were read unturned: x 2.905e-2 and y 0.905e-2 at the start,
// where MAD-X has 3.134e-2 and 1.027e-2.
TEST_F(MadxAsBroughtTest, CorrectorsMisalignedByDpsiKickInTheirTurnedPlanes) {
    for (bool strict : {false, true}) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture("ring_corrector_dpsi.madx", strict);
        const std::string how = strict ? "strict" : "normal";
        EXPECT_NE(std::find(r.Messages.begin(), r.Messages.end(),
                            "hk, vk: correctors misaligned by DPSI, whose kicks are turned by it, as MAD-X turns them."),
                  r.Messages.end())
            << how;
        ASSERT_TRUE(AnalyseRingOptics()) << how;
        int status = 0;
        ClosedOrbitFromKicks(status);
        ASSERT_EQ(status, OrbitDone) << how;
        // A linear ring: both programs' orbits are the same sums of the kicks; strict signs mirror x.
        ExpectClose((strict ? -1 : 1) * OrbitX[1], MadxReference("ring_corrector_dpsi.start.x"), 0, 1e-9, how + " x");
        ExpectClose(OrbitZ[1], MadxReference("ring_corrector_dpsi.start.y"), 0, 1e-9, how + " y");
    }
}

// A lattice that has no room for the halves keeps its correctors whole, their kicks at their entrances, and says so.
TEST_F(MadxAsBroughtTest, CorrectorsStayWholeWhereTheLatticeIsFull) {
    std::string members;
    for (int k = 0; k < 2500; ++k) members += "d, q, ";
    const TMadxDecodeResult r = DecodeText(
        "d: drift, l=0.1;\nq: quadrupole, l=0.1, k1=0.1;\nhk: hkicker, l=0.4, kick=0.001;\nl: line=(" + members + "hk);",
        false);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
    ASSERT_EQ(UnitCount, MaxUnits) << (r.Messages.empty() ? std::string() : r.Messages.front());
    EXPECT_EQ(UnitLength[MaxUnits], 0.4);
    EXPECT_EQ(KickMemory[2 * MaxUnits - 1], 0.001);
    EXPECT_NE(std::find(r.Messages.begin(), r.Messages.end(),
                        "hk corrector of a length whose kick acts at its entrance (the lattice has no room for its "
                        "halves), where MAD-X gives it at its centre: the orbit behind it is offset by half its "
                        "length times its kick."),
              r.Messages.end());
}

TEST_F(MadxAsBroughtTest, KicksWrittenToMadxComeBack) {
    // Correctors of both planes and one of each, with kicks of many digits, and a kick at a quadrupole, which the
    // file has no place for.
    const auto build = [] {
        const char* units[][3] = {{"CH", "HCORR", "0.2"}, {"CV", "VCORR", "0"}, {"CHV", "HVCOR", "0.3"},
                                  {"Q", "QUADR", "1"}, {"D", "DRIFT", "2"}};
        for (int i = 1; i <= 5; ++i) PutUnit(i, units[i - 1][0], units[i - 1][1], std::stod(units[i - 1][2]));
        QuadK[4] = -0.2;
        UnitCount = 5;
        KickMemory[1] = 1.23456789012345e-3, KickMemory[4] = -7.0710678118655e-5;
        KickMemory[5] = 2.5e-4, KickMemory[6] = -3.33333333333333e-4, KickMemory[7] = 1e-5;
        HoldKicksAs(TKickKind::Dipole);
    };
    for (bool strict : {false, true}) {
        ResetAllTables();
        build();
        TMadxFileResult w;
        MADFile(strict, "00:00:00", w);
        EXPECT_NE(std::find(w.Messages.begin(), w.Messages.end(),
                            "1 unit holds dipole kicks that the file has no place for (kicks at units other than "
                            "correctors, or in the plane a one-plane corrector does not kick): they are not written."),
                  w.Messages.end());
        // MAD-X gives the kicks of the correctors of a length at their centres: the orbit behind differs by half
        // their length times their kicks.
        for (const char* line : {"  1.  Corrector CH: MAD-X gives its kick at its centre, where the program has it "
                                 "at the entrance of the corrector: the orbit behind it differs by "
                                 "-0.000123456789012345 m in x and 0 m in z.",
                                 "  3.  Corrector CHV: MAD-X gives its kick at its centre, where the program has it "
                                 "at the entrance of the corrector: the orbit behind it differs by -3.75E-5 m in x and "
                                 "4.99999999999999E-5 m in z."})
            EXPECT_NE(std::find(w.Messages.begin(), w.Messages.end(), line), w.Messages.end()) << line;
        std::string text;
        for (const std::string& l : w.FileLines) text += l + "\r\n";
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(text, strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded);
        // CH and CHV come back as their halves, their kicks between them, where MAD-X has them.
        ASSERT_EQ(UnitCount, 7);
        EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole));
        const double back[] = {0, 0, 1.23456789012345e-3, 0, 0, -7.0710678118655e-5, 0, 0, 2.5e-4,
                               -3.33333333333333e-4, 0, 0, 0, 0};
        for (int k = 1; k <= 14; ++k) EXPECT_EQ(KickMemory[k], back[k - 1]) << k << (strict ? " strict" : " normal");
        // Written again, the halves are one corrector each, as MAD-X read them, with nothing to list of them.
        TMadxFileResult again;
        MADFile(strict, "00:00:00", again);
        EXPECT_EQ(again.FileLines, w.FileLines);
        for (const std::string& m : again.Messages) EXPECT_EQ(m.find("MAD-X gives its kick"), std::string::npos) << m;
        EXPECT_NE(std::find(again.Messages.begin(), again.Messages.end(),
                            "  1.  Corrector CH: its 2 slices, units 1 to 2, written as one corrector of their "
                            "length with the sum of their kicks."),
                  again.Messages.end());
    }
}

TEST_F(MadxAsBroughtTest, EveryBeamStatementAsMadxTakesIt) {
    // MAD-X 5.09.03's beam of each (the @ PARTICLE, ENERGY and PC of a TWISS of sequence s after the statements).
    const std::string sequences = "q: quadrupole, l=1, k1=0.1;\ns: sequence, l=10;\nq, at=1;\nendsequence;\n"
                                  "t: sequence, l=10;\nq, at=1;\nendsequence;\n";
    struct Case {
        std::string statements;
        std::string ion;
        double energy;  // total [GeV]
        std::string note;
    };
    const Case cases[] = {
        {"beam, particle=proton, energy=450;\nbeam, energy=7000;\nuse, sequence=s;", "proton", 7000,
         "The beam is that of beam,particle=proton,energy=450 and beam,energy=7000, each BEAM updating the one before "
         "as in MAD-X."},
        {"beam;\nbeam, sequence=s, particle=proton, energy=450;\nuse, sequence=s;", "proton", 450,
         "The beam is that of beam,sequence=s,particle=proton,energy=450, the beam MAD-X gives sequence s over the "
         "default beam."},
        // The total energy stays when the particle changes.
        {"beam, particle=proton, pc=10;\nbeam, particle=electron;\nuse, sequence=s;", "electron", 10.04392127,
         "The beam is that of beam,particle=proton,pc=10 and beam,particle=electron, each BEAM updating the one "
         "before as in MAD-X."},
        {"beam, sequence=s, particle=proton, energy=450;\nbeam, sequence=s, energy=20;\nuse, sequence=s;", "proton",
         20,
         "The beam is that of beam,sequence=s,particle=proton,energy=450 and beam,sequence=s,energy=20, each BEAM "
         "updating the one before as in MAD-X, the beam MAD-X gives sequence s."},
        // A sequence's first BEAM starts from MAD-X's defaults, the positron of 1 GeV.
        {"beam, particle=proton, energy=450;\nbeam, sequence=s, pc=20;\nuse, sequence=s;", "positron", 20.00000001,
         "The beam is that of beam,sequence=s,pc=20, the beam MAD-X gives sequence s over the default beam."},
        {"beam, particle=proton, energy=450;\nbeam, sequence=t, particle=electron, pc=20;\nuse, sequence=s;",
         "proton", 450, "The beam is that of beam,particle=proton,energy=450."},
        {"beam, particle=proton, energy=450;\nbeam, sequence=t, particle=electron, pc=20;\nuse, sequence=t;",
         "electron", 20.00000001,
         "The beam is that of beam,sequence=t,particle=electron,pc=20, the beam MAD-X gives sequence t over the "
         "default beam."},
        {"beam, sequence=s, particle=proton, energy=450;\nbeam, particle=electron, pc=20;\nuse, sequence=s;",
         "proton", 450,
         "The beam is that of beam,sequence=s,particle=proton,energy=450, the beam MAD-X gives sequence s over the "
         "default beam."},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(sequences + c.statements, false);
        EXPECT_EQ(IonName.str(), c.ion) << c.statements;
        // MAD-X printed ten digits.
        ExpectClose(KinEnergy[1] + RestMass, c.energy, 1e-9, 0, c.statements);
        EXPECT_EQ(r.BeamItems, 2) << c.statements;
        EXPECT_NE(std::find(r.Messages.begin(), r.Messages.end(), c.note), r.Messages.end())
            << c.statements << "\n" << (r.Messages.empty() ? std::string() : r.Messages.front());
    }
    // Without a BEAM statement the beam in memory stays, and the list says nothing of it.
    ResetAllTables();
    KinEnergy[1] = 2.0;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    const TMadxDecodeResult r = DecodeFixture("ring_correctors.madx", false);
    EXPECT_EQ(r.BeamItems, 0);
    EXPECT_EQ(IonName.str(), "proton");
    EXPECT_EQ(KinEnergy[1], 2.0);
}

}  // namespace
}  // namespace latticor::testing
