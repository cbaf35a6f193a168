// The MAD-X writer's lines: every unit type with both sign choices, kicks, transfer-line Twiss and particles, the
// LINE layout, names MAD-X accepts, the problems list, and the saved file's CR LF ends.
#include <gtest/gtest-spi.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "MadxWriterFixture.h"
#include "beam/Kinematics.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "exchange/LoadMadX.h"
#include "exchange/MadxCavities.h"
#include "exchange/MadxStatements.h"
#include "exchange/WritMAD8.h"
#include "optics/SigmaMatrices.h"
#include "optics/Survey.h"
#include "optics/TengEdwards.h"

namespace latticor::testing {
namespace {

// Fills the unit and beam tables, runs MADFile on them and compares the resulting FileLines,
// status and messages with literal text. Most checks go by fixed line positions: title, separator,
// BEAM, separator, definitions from index 4, separator, LINE rows, separator, then the closing
// commands. An element "\r\n" is such a separator. The tests with a sign choice run the same
// tables through the writer twice, so the first call must leave the lattice as it was. The
// remaining tests cover the name editing, the sliced-cavity query and the bytes that SaveMadxFile
// puts on disk.
TEST_F(WritMAD8Test, LinesOfEveryTypeWithBothSignChoices) {
    BuildEveryType();
    // PC is 1.5 because BuildEveryType overwrites the momentum that ProtonBeam(0.6) computed, and
    // the title's time is simply the text passed to MADFile.
    const std::vector<std::string> head = {"TITLE, \"test ring 12:34:56\";", "\r\n",
                                           "BEAM, PARTICLE=proton, MASS=0.93827208816, CHARGE=1, PC=1.5;", "\r\n"};
    // The definitions, with the lines that differ for strict signs beside them.
    struct Def {
        // An empty strict text means that both sign choices write the same line, so a strict entry
        // is given just where a sign differs.
        std::string normal, strict;
    };
    // Entries are file lines, not units: a bend takes three and the cavity two. Strict signs
    // mirror the horizontal plane, so ANGLE, E1, E2, K2 and K1S change sign while K1 does not;
    // QuadK = -1.2 gives K1=1.2 both times. BV bends vertically and keeps all its signs. D1 is
    // defined once although units 1 and 28 carry it, the nameless drift is called after its index
    // 27, and qf-1 becomes qf_1_2 because it differs from QF-1 in case alone. FINTX appears for
    // BN, whose exit fringe integral differs from its entrance one.
    const Def defs[] = {
        {"D1: DRIFT, L=1.5;", ""},
        {"SC: DRIFT, L=0.2;", ""},
        {"MX: MATRIX, L=0.1;", ""},
        {"M1: MARKER, TYPE=MM;", ""},
        {"PH: HMONITOR, L=0;", ""},
        {"PHV: MONITOR, L=0.1;", ""},
        {"PV: VMONITOR, L=0;", ""},
        {"CH: HKICKER, L=0.2, KICK:=0.0;", ""},
        {"CV: VKICKER, L=0.2, KICK:=0.0;", ""},
        {"CHV: KICKER, L=0.3, HKICK:=0.0, VKICK:=0.0;", ""},
        {"QF_1: QUADRUPOLE, L=0.5, K1=1.2;", ""},
        {"QS: SBEND, L=0.4, K1=-0.8, K2=-2.5;", "QS: SBEND, L=0.4, K1=-0.8, K2=2.5;"},
        {"SX: SEXTUPOLE, L=0.2, K2=3, TILT=0.1;", "SX: SEXTUPOLE, L=0.2, K2=-3, TILT=-0.1;"},
        {"SO: SOLENOID, L=2, KS=0.4;", "SO: SOLENOID, L=2, KS=-0.4;"},
        {"TQ: MULTIPOLE, KNL={0, 0.05};", ""},
        {"MP1: MULTIPOLE, KNL={-0.001};", "MP1: MULTIPOLE, KNL={0.001};"},
        {"MP3: MULTIPOLE, KNL={0, 0, 0.4};", "MP3: MULTIPOLE, KNL={0, 0, -0.4};"},
        {"MPS: MULTIPOLE, KSL={0, 0.02};", "MPS: MULTIPOLE, KSL={0, -0.02};"},
        {"MP0: MULTIPOLE;", ""},
        {"B: SBEND, L=2, ANGLE=0.1, ", "B: SBEND, L=2, ANGLE=-0.1, "},
        {" K1=0.1, E1=0.05, E2=0.04, ", " K1=0.1, E1=-0.05, E2=-0.04, "},
        {" K2=-0.3, HGAP=0.02, FINT=0.5;", " K2=0.3, HGAP=0.02, FINT=0.5;"},
        {"BN: SBEND, L=1, ANGLE=-0.2, ", "BN: SBEND, L=1, ANGLE=0.2, "},
        {" K1=0, E1=-0.03, E2=0, ", " K1=0, E1=0.03, E2=0, "},
        {" K2=0, HGAP=0.1, FINT=0.25, FINTX=0;", ""},
        {"RB: SBEND, L=1.25, ANGLE=0.15, ", "RB: SBEND, L=1.25, ANGLE=-0.15, "},
        {" K1=0, E1=0.075, E2=0.075, ", " K1=0, E1=-0.075, E2=-0.075, "},
        {" K2=0, HGAP=0.1, FINT=0;", ""},
        {"BV: SBEND, L=1, ANGLE=-0.05, ", ""},
        {" K1=0, E1=-0.02, E2=0, TILT=Pi/2, ", ""},
        {" K2S=0, HGAP=0.1, FINT=0;", ""},
        // 200 kV peak at the entry phase pi/2: MAD-X's gain on crest V T and its phase at the centre, 0.3963 rad
        // further (the ring's frequency 4 / T_rev, the transit factor 0.9953 of 0.5 m).
        {"RF: RFCAVITY, L=0.5, VOLT=0.199060033849041, ", ""},
        {" LAG=0.313091482649842, HARMON=4, BETRF=0, PG=0, SHUNT=0, TFILL=0;", ""},
        {"SQ: QUADRUPOLE, L=0.3, K1S=0.05;", "SQ: QUADRUPOLE, L=0.3, K1S=-0.05;"},
        {"RP: SROTATION, ANGLE=0.1;", "RP: SROTATION, ANGLE=-0.1;"},
        {"DRIFT27: DRIFT, L=0.7;", ""},
        {"qf_1_2: QUADRUPOLE, L=0.5, K1=1.2;", ""},
        {"line_: DRIFT, L=0.1;", ""},
        {"SOL2: SOLENOID, L=1, KS=0;", ""},
        {"EQ: DRIFT, L=0.2;", ""},
        {"RQ: DRIFT, L=0.1;", ""},
        {"X_: MARKER, TYPE=MM;", ""},
    };
    // The LINE names every unit in order, four to a row, so D1 appears twice here despite its
    // single definition. The 34 units fill eight rows and leave two names for the ninth.
    const std::vector<std::string> tail = {
        "\r\n",
        "test_ring: LINE=(D1,SC,MX,M1, ",
        "                PH,PHV,PV,CH, ",
        "                CV,CHV,QF_1,QS, ",
        "                SX,SO,TQ,MP1, ",
        "                MP3,MPS,MP0,B, ",
        "                BN,RB,BV,RF, ",
        "                SQ,RP,DRIFT27,D1, ",
        "                qf_1_2,line_,SOL2,EQ, ",
        "                RQ,X_);",
        "\r\n",
        "USE, sequence=test_ring;",
        "SELECT,flag=twiss,clear;",
        "SELECT, flag=twiss, column=name,keyword,s,l,betx,bety,alfx,alfy,dx,dpx,dy,dpy,mux,muy,angle,k1l,k2l;",
        "TWISS, save, file=\"test_ring.twiss\";",
        "SURVEY, x0=0, y0=0, z0=0, theta0=-1.5707963267949, phi0=3.14159265358979, psi0=0, file=\"test_ring.svy\", "
        "sequence=test_ring;",
        "RETURN;",
    };
    // Nothing is written yet: the list does not say that a file was created.
    const std::vector<std::string> messages = {
        "Please note when comparing outputs that MAD uses slightly different definitions of the Twiss",
        "     functions.",
        "Please note that MAD uses (Dp/p)(v/c) as the momentum error, which will cause differences for ",
        "     non-relativisitic ions.",
        "One or more names have been edited to remove characters not accepted by MAD.",
        "  2.  Scatterer encountered. Not supported in MAD.  Replaced by a drift space.",
        " 12.  Quad. with sextupole component.Not supported by MAD. SBEND with zero bend substituted.",
        " 22.  RBEND replaced by SBEND. Only SBEND has length measured along curved track in MAD.",
        " 24.  RF cavity RF: MAD-X's RFCAVITY has no field profile. Its VOLT is the gain on crest; read back, it has "
        "the pure pi-mode cell field, which focuses otherwise.",
        " 31.  Solenoid with end slots or free ends.Not supported by MAD. Circular ends substituted.",
        " 32.  EQUAD not supported in MAD. Replaced by a drift space.",
        " 33.  RFQC3 not supported in MAD. Replaced by a drift space.",
        " ",
        "The \"MAD\" extension may clash with MicroSoft. Save dialogue proposes a \"TXT\" file.",
    };
    // The messages are compared in both passes because they do not depend on the sign choice; the
    // numbers in front of them are unit indices, such as 12 for QS and 24 for RF.
    for (bool strict : {false, true}) {
        std::vector<std::string> expected = head;
        // Falls back to the normal text when strict signs leave a line unchanged.
        for (const Def& d : defs) expected.push_back(strict && !d.strict.empty() ? d.strict : d.normal);
        expected.insert(expected.end(), tail.begin(), tail.end());
        TMadxFileResult r;
        MADFile(strict, "12:34:56", r);
        EXPECT_EQ(r.Status, 0);
        EXPECT_TRUE(r.NamesEdited);
        // A differing count ends the test here, since the loop below indexes both lists with the
        // same k.
        ASSERT_EQ(r.FileLines.size(), expected.size()) << (strict ? "strict" : "normal");
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(r.FileLines[k], expected[k]) << (strict ? "strict" : "normal") << " line " << k + 1;
        EXPECT_EQ(r.Messages, messages);
    }
}

// Uses a transfer line because its TWISS command must carry the entry Twiss values, which the
// ring's command above leaves out. It also checks the signs of kicks and dispersion and the
// translation of the particle's name.
TEST_F(WritMAD8Test, KicksTransferLineTwissAndParticles) {
    Unit(1, "CH", "HCORR", 0.2);
    Unit(2, "CHV", "HVCOR", 0.3);
    // Unit i holds its horizontal kick at 2i - 1 and its vertical one at 2i, so index 1 belongs to
    // CH and indices 3 and 4 to CHV.
    KickMemory[1] = 0.001, KickMemory[3] = 0.002, KickMemory[4] = -0.003;
    HoldKicksAs(TKickKind::Dipole);
    LatticeName = "TL";
    TreatedAs = "transfer line";
    BetaX[1] = 10, AlphaX[1] = -1, DispX[1] = 0.1, DispPrimeX[1] = 0.01, BetaZ[1] = 5, AlphaZ[1] = 0.5;
    DispZ[1] = 0.02;
    // Index 1 is a position and index 2 an angle. The program's Y goes to MAD-X's z0 and its Z to
    // y0, while x0 changes sign: (1, 2, 3) is written as x0=-1, y0=3, z0=2. The angles give theta0
    // = -pi/2 - 0.5, phi0 = pi + 0.2 and psi0 = 0.1.
    SurveyX[1] = 1, SurveyX[2] = 0.5, SurveyY[1] = 2, SurveyY[2] = 0.1, SurveyZ[1] = 3, SurveyZ[2] = 0.2;
    IonName = "muon+";
    // The total energy is sqrt(0.6^2 + 0.8^2) = 1, hence beta = 0.8 / 1. The dispersions then come
    // out as 0.1 / 0.8 = 0.125, 0.01 / 0.8 = 0.0125 and 0.02 / 0.8 = 0.025.
    RestMass = 0.6, MassNumber = 1, Momentum[1] = 0.8;  // beta 0.8
    for (bool strict : {false, true}) {
        TMadxFileResult r;
        MADFile(strict, "00:00:00", r);
        // This sign goes in front of horizontal quantities alone (kick, dx, dpx); the vertical
        // kick and dy are the same with either choice.
        const std::string s = strict ? "-" : "";
        EXPECT_EQ(r.FileLines[2].substr(0, 23), "BEAM, PARTICLE=posmuon,");
        EXPECT_EQ(r.FileLines[4], "CH: HKICKER, L=0.2, KICK:=" + s + "0.001;") << "a horizontal kick mirrors";
        EXPECT_EQ(r.FileLines[5], "CHV: KICKER, L=0.3, HKICK:=" + s + "0.002, VKICK:=-0.003;");
        EXPECT_EQ(r.FileLines[7], "TL: LINE=(CH,CHV);");
        // MAD-X's dispersion is per PT: the program's per dp/p over beta.
        EXPECT_EQ(r.FileLines[12], "TWISS, save, file=\"TL.twiss\", betx=10, alfx=-1, dx=" + s + "0.125, dpx=" + s +
                                       "0.0125, bety=5, alfy=0.5, dy=0.025, dpy=0;");
        EXPECT_EQ(r.FileLines[13], "SURVEY, x0=-1, y0=3, z0=2, theta0=-2.0707963267949, phi0=3.34159265358979, "
                                   "psi0=0.1, file=\"TL.svy\", sequence=TL;");
        // Turning muon+ into MAD-X's own name posmuon does not count as an edited name.
        EXPECT_FALSE(r.NamesEdited);
    }
    // A particle name without a MAD-X counterpart is written as it is, apart from characters that
    // MAD-X does not accept; the blank becomes an underscore, and that does count as an edit.
    IonName = "H minus";
    TMadxFileResult r;
    MADFile(false, "00:00:00", r);
    EXPECT_EQ(r.FileLines[2].substr(0, 24), "BEAM, PARTICLE=H_minus, ");
    EXPECT_TRUE(r.NamesEdited);
}

// Checks where the LINE breaks, that a series of equal units gets one definition, and what an
// empty table returns.
TEST_F(WritMAD8Test, LineLayoutSeriesAndEmptyLattice) {
    struct Case {
        int units;
        std::vector<std::string> lines;
    };
    // Four and eight units end exactly on a full row: the last row must close with ");" and no
    // empty row may follow. Ten units leave a short third row.
    const Case cases[] = {
        {1, {"L: LINE=(Q);"}},
        {4, {"L: LINE=(Q,Q,Q,Q);"}},
        {8, {"L: LINE=(Q,Q,Q,Q, ", "                Q,Q,Q,Q);"}},
        {10, {"L: LINE=(Q,Q,Q,Q, ", "                Q,Q,Q,Q, ", "                Q,Q);"}},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        for (int i = 1; i <= c.units; ++i) QuadK[Unit(i, "Q", "QUADR", 1)] = -0.5;
        LatticeName = "L";
        TMadxFileResult r;
        MADFile(false, "00:00:00", r);
        ASSERT_EQ(r.Status, 0);
        // One definition for the series, then the separator and the LINE.
        EXPECT_EQ(r.FileLines[4], "Q: QUADRUPOLE, L=1, K1=0.5;") << c.units;
        EXPECT_EQ(r.FileLines[5], "\r\n") << c.units;
        const std::vector<std::string> line(r.FileLines.begin() + 6, r.FileLines.begin() + 6 + c.lines.size());
        EXPECT_EQ(line, c.lines) << c.units;
        // A separator directly behind the expected rows shows that the LINE has no further row.
        EXPECT_EQ(r.FileLines[6 + c.lines.size()], "\r\n") << c.units;
    }
    // Unit only ever raises UnitCount, so this reset is what empties the lattice. The writer then
    // returns status 1 and a message, but no lines.
    ResetAllTables();
    TMadxFileResult r;
    MADFile(false, "00:00:00", r);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.FileLines.empty());
    EXPECT_EQ(r.Messages, std::vector<std::string>{"The lattice is empty. No MADX file created."});
}

// EditName returns the accepted name and reports through its second argument whether it had to
// change characters.
TEST_F(WritMAD8Test, EditNameAndSliceWarning) {
    struct Case {
        std::string name, edited;
        bool changed;
    };
    // Outer blanks are trimmed without counting as an edit, while an inner blank becomes an
    // underscore like other characters that are not accepted. Dots stay. A name that does not
    // start with a letter gets a U in front: "2Q" gives "U2Q", "<x>" first becomes "_x_" and then
    // "U_x_", and an empty name becomes "U".
    const Case cases[] = {
        {"QF-1", "QF_1", true}, {"  QF  ", "QF", false}, {"ss:57", "ss_57", true}, {"2Q", "U2Q", true},
        {"", "U", true},        {"a.b_c9", "a.b_c9", false}, {"<x>", "U_x_", true}, {"Q F(1)", "Q_F_1_", true},
    };
    for (const Case& c : cases) {
        bool edited = false;
        EXPECT_EQ(EditName(c.name, edited), c.edited) << c.name;
        EXPECT_EQ(edited, c.changed) << c.name;
    }
    EXPECT_FALSE(MadxCavitiesSliced());
    // No unit is placed here: two slices in one cavity data set are enough for the query to answer
    // true.
    AuxCavitySets[3].Slices = 2;
    EXPECT_TRUE(MadxCavitiesSliced());
}

TEST_F(WritMAD8Test, SavedFileEndsItsLinesWithCrLf) {
    BuildEveryType();
    TMadxFileResult r;
    MADFile(false, "12:34:56", r);
    // The process id keeps test processes that run at the same time from sharing one file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("latticor-madx-write-test-" + std::to_string(::getpid()) + ".txt")).string();
    ASSERT_EQ(SaveMadxFile(path, r.FileLines), 0);
    // Binary mode keeps the stream from translating line ends, which would hide a missing CR.
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the checks, so that a failing one leaves no file behind.
    std::filesystem::remove(path);
    // Joined adds CR LF to each element, so the saver must do the same, also after the last line
    // and after a separator that already is a CR LF.
    EXPECT_EQ(content, Joined(r.FileLines));
    EXPECT_TRUE(content.starts_with("TITLE, \"test ring 12:34:56\";\r\n\r\n\r\nBEAM, "))
        << "a separator gives two empty lines";
    // Looks at each LF by itself; testing k > 0 first keeps content[k - 1] within the string when
    // the file starts with an LF.
    for (std::size_t k = 0; k < content.size(); ++k)
        if (content[k] == '\n') {
            ASSERT_TRUE(k > 0 && content[k - 1] == '\r') << "bare LF at byte " << k;
        }
    // A path whose directory does not exist must come back as a nonzero status.
    EXPECT_NE(SaveMadxFile("/nonexistent/dir/x.txt", r.FileLines), 0);
}

}  // namespace
}  // namespace latticor::testing
