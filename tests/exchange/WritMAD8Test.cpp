// The MAD-X writer: the lines of every unit type with both sign choices, the LINE layout, names MAD-X accepts,
// the problems list, the saved file's CR LF ends, write-read round trips through the reader and the optics, the
// written statements against MAD-X's own attribute lists, and, where MAD-X is installed, its tunes, dispersion,
// transition gamma and survey of the files.
#include "exchange/WritMAD8.h"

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
#include "beam/Kinematics.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "exchange/LoadMadX.h"
#include "exchange/MadxCavities.h"
#include "exchange/MadxStatements.h"
#include "optics/SigmaMatrices.h"
#include "optics/Survey.h"
#include "optics/TengEdwards.h"

namespace latticor::testing {
namespace {

int Unit(int i, const std::string& name, const std::string& type, double length) {
    CopyUnitRow(i, 0);
    UnitName[i] = name;
    UnitType[i] = type;
    UnitLength[i] = length;
    UnitCount = std::max(UnitCount, i);
    return i;
}

void ProtonBeam(double kinEnergy) {
    KinEnergy[1] = kinEnergy;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// The lattice that build makes, written with the sign choice and read back into the reset table.
TMadxDecodeResult WriteAndReadBack(int (*build)(), bool strict) {
    ResetAllTables();
    build();
    TMadxFileResult w;
    MADFile(strict, "00:00:00", w);
    EXPECT_EQ(w.Status, 0);
    ResetAllTables();
    return DecodeText(Joined(w.FileLines), strict);
}

// A marker, the monitors and the correctors as units i + 1, i + 2, ...; returns the last unit.
int MarkerMonitorsCorrectors(int i) {
    Unit(++i, "M1", "MARK", 0);
    Unit(++i, "PH", "HPU", 0);
    Unit(++i, "PHV", "HVPU", 0.1);
    Unit(++i, "PV", "VPU", 0);
    Unit(++i, "CH", "HCORR", 0.2);
    Unit(++i, "CV", "VCORR", 0.2);
    Unit(++i, "CHV", "HVCOR", 0.3);
    return i;
}

// One unit of every type; the names include one to edit, one without a name and repeated ones.
void BuildEveryType() {
    int i = 0;
    Unit(++i, "D1", "DRIFT", 1.5);
    Unit(++i, "SC", "SCATR", 0.2);
    Unit(++i, "MX", "MATRX", 0.1);
    i = MarkerMonitorsCorrectors(i);
    QuadK[Unit(++i, "QF-1", "QUADR", 0.5)] = -1.2;
    QuadK[Unit(++i, "QS", "QUADR", 0.4)] = 0.8;
    SextK[i] = 2.5;
    SextK[Unit(++i, "SX", "SEXTU", 0.2)] = -3;
    RollAngle[i] = 0.1;
    SolenoidK[Unit(++i, "SO", "SOLEN", 2)] = 0.4;
    ThinQuadKL[Unit(++i, "TQ", "THINQ", 0)] = -0.05;
    MultipoleOrder[Unit(++i, "MP1", "MPOLE", 0)] = 1, MultipoleKnL[i] = 0.001;
    MultipoleOrder[Unit(++i, "MP3", "MPOLE", 0)] = 3, MultipoleKnL[i] = -0.4;
    MultipoleOrder[Unit(++i, "MPS", "MPOLE", 0)] = -2, MultipoleKnL[i] = 0.02;
    Unit(++i, "MP0", "MPOLE", 0);
    BendAngleX[Unit(++i, "B", "SBEND", 2)] = 0.1;
    EdgeAngle1[i] = 0.05, EdgeAngle2[i] = 0.04, QuadK[i] = -0.1, SextK[i] = 0.3, HalfGap[i] = 0.02, FringeInt[i] = 0.5;
    BendAngleX[Unit(++i, "BN", "SBEND", 1)] = -0.2;
    EdgeAngle1[i] = 0.03;
    SetFaceFringeInts(i, 0.25, 0.0);  // the first slice of a cut bend: no fringe field at its exit
    BendAngleX[Unit(++i, "RB", "RBEND", 1.25)] = 0.15;
    EdgeAngle1[i] = EdgeAngle2[i] = 0.075;
    BendAngleZ[Unit(++i, "BV", "SBEND", 1)] = 0.05;
    EdgeAngle1[i] = 0.02;
    RFVoltage[Unit(++i, "RF", "RFCAV", 0.5)] = 200, SyncPhase[i] = Pi / 2, RFFrequency[i] = 4;
    SkewQuadK[Unit(++i, "SQ", "SKEWQ", 0.3)] = 0.05;
    RollAngle[Unit(++i, "RP", "ROTPL", 0)] = 0.1;
    Unit(++i, "", "DRIFT", 0.7);
    Unit(++i, "D1", "DRIFT", 1.5);
    QuadK[Unit(++i, "qf-1", "QUADR", 0.5)] = -1.2;
    Unit(++i, "line", "DRIFT", 0.1);
    SolenoidEnd1[Unit(++i, "SOL2", "SOLEN", 1)] = 1;
    Unit(++i, "EQ", "EQUAD", 0.2);
    Unit(++i, "RQ", "RFQC3", 0.1);
    Unit(++i, "X!", "MARK", 0);
    LatticeName = "test ring";
    TreatedAs = "circular machine";
    ProtonBeam(0.6);
    Momentum[1] = 1.5;
}

class WritMAD8Test : public LatticorTest {};

TEST_F(WritMAD8Test, LinesOfEveryTypeWithBothSignChoices) {
    BuildEveryType();
    const std::vector<std::string> head = {"TITLE, \"test ring 12:34:56\";", "\r\n",
                                           "BEAM, PARTICLE=proton, MASS=0.93827208816, CHARGE=1, PC=1.5;", "\r\n"};
    // The definitions, with the lines that differ for strict signs beside them.
    struct Def {
        std::string normal, strict;
    };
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
    for (bool strict : {false, true}) {
        std::vector<std::string> expected = head;
        for (const Def& d : defs) expected.push_back(strict && !d.strict.empty() ? d.strict : d.normal);
        expected.insert(expected.end(), tail.begin(), tail.end());
        TMadxFileResult r;
        MADFile(strict, "12:34:56", r);
        EXPECT_EQ(r.Status, 0);
        EXPECT_TRUE(r.NamesEdited);
        ASSERT_EQ(r.FileLines.size(), expected.size()) << (strict ? "strict" : "normal");
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(r.FileLines[k], expected[k]) << (strict ? "strict" : "normal") << " line " << k + 1;
        EXPECT_EQ(r.Messages, messages);
    }
}

TEST_F(WritMAD8Test, KicksTransferLineTwissAndParticles) {
    Unit(1, "CH", "HCORR", 0.2);
    Unit(2, "CHV", "HVCOR", 0.3);
    KickMemory[1] = 0.001, KickMemory[3] = 0.002, KickMemory[4] = -0.003;
    HoldKicksAs(TKickKind::Dipole);
    LatticeName = "TL";
    TreatedAs = "transfer line";
    BetaX[1] = 10, AlphaX[1] = -1, DispX[1] = 0.1, DispPrimeX[1] = 0.01, BetaZ[1] = 5, AlphaZ[1] = 0.5;
    DispZ[1] = 0.02;
    SurveyX[1] = 1, SurveyX[2] = 0.5, SurveyY[1] = 2, SurveyY[2] = 0.1, SurveyZ[1] = 3, SurveyZ[2] = 0.2;
    IonName = "muon+";
    RestMass = 0.6, MassNumber = 1, Momentum[1] = 0.8;  // beta 0.8
    for (bool strict : {false, true}) {
        TMadxFileResult r;
        MADFile(strict, "00:00:00", r);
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
        EXPECT_FALSE(r.NamesEdited);
    }
    IonName = "H minus";
    TMadxFileResult r;
    MADFile(false, "00:00:00", r);
    EXPECT_EQ(r.FileLines[2].substr(0, 24), "BEAM, PARTICLE=H_minus, ");
    EXPECT_TRUE(r.NamesEdited);
}

TEST_F(WritMAD8Test, LineLayoutSeriesAndEmptyLattice) {
    struct Case {
        int units;
        std::vector<std::string> lines;
    };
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
        EXPECT_EQ(r.FileLines[6 + c.lines.size()], "\r\n") << c.units;
    }
    ResetAllTables();
    TMadxFileResult r;
    MADFile(false, "00:00:00", r);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.FileLines.empty());
    EXPECT_EQ(r.Messages, std::vector<std::string>{"The lattice is empty. No MADX file created."});
}

TEST_F(WritMAD8Test, EditNameAndSliceWarning) {
    struct Case {
        std::string name, edited;
        bool changed;
    };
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
    AuxCavitySets[3].Slices = 2;
    EXPECT_TRUE(MadxCavitiesSliced());
}

TEST_F(WritMAD8Test, SavedFileEndsItsLinesWithCrLf) {
    BuildEveryType();
    TMadxFileResult r;
    MADFile(false, "12:34:56", r);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("latticor-madx-write-test-" + std::to_string(::getpid()) + ".txt")).string();
    ASSERT_EQ(SaveMadxFile(path, r.FileLines), 0);
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    EXPECT_EQ(content, Joined(r.FileLines));
    EXPECT_TRUE(content.starts_with("TITLE, \"test ring 12:34:56\";\r\n\r\n\r\nBEAM, "))
        << "a separator gives two empty lines";
    for (std::size_t k = 0; k < content.size(); ++k)
        if (content[k] == '\n') {
            ASSERT_TRUE(k > 0 && content[k - 1] == '\r') << "bare LF at byte " << k;
        }
    EXPECT_NE(SaveMadxFile("/nonexistent/dir/x.txt", r.FileLines), 0);
}

// A ring of sector, rectangular and negative bends with edges, quadrupoles, sextupoles, thin lenses, a solenoid
// and a cavity.
int BuildRoundTripRing() {
    const double theta = 0.5, theta2 = 0.4, thetaN = theta + theta2 - 2 * Pi / 8;
    int i = 0;
    for (int c = 1; c <= 8; ++c) {
        QuadK[Unit(++i, "QF", "QUADR", 0.4)] = -0.9;
        Unit(++i, "D1", "DRIFT", 0.5);
        BendAngleX[Unit(++i, "B", "SBEND", 2)] = theta;
        EdgeAngle1[i] = 0.03, EdgeAngle2[i] = 0.02, HalfGap[i] = 0.03, FringeInt[i] = 0.4;
        Unit(++i, "D1", "DRIFT", 0.5);
        SextK[Unit(++i, "SX", "SEXTU", 0.2)] = 1.5;
        QuadK[Unit(++i, "QD", "QUADR", 0.4)] = 0.9;
        Unit(++i, "D1", "DRIFT", 0.5);
        BendAngleX[Unit(++i, "RB", "RBEND", 1.5)] = theta2;
        EdgeAngle1[i] = EdgeAngle2[i] = theta2 / 2;
        Unit(++i, "D2", "DRIFT", 0.3);
        BendAngleX[Unit(++i, "BN", "SBEND", 0.5)] = -thetaN;
        EdgeAngle1[i] = 0.02, EdgeAngle2[i] = -0.01;
        ThinQuadKL[Unit(++i, "TQ", "THINQ", 0)] = -0.02;
        Unit(++i, "D1", "DRIFT", 0.5);
        if (c == 1) {
            SolenoidK[Unit(++i, "SO", "SOLEN", 0.5)] = 0.2;
            RFVoltage[Unit(++i, "RF", "RFCAV", 0.3)] = 100, RFFrequency[i] = 10;
        }
    }
    LatticeName = "round";
    TreatedAs = "circular machine";
    ProtonBeam(2.0);
    return i;
}

// The types and fields that read back differently from what was written.
TUnitRow AsReadBack(TUnitRow r) {
    if (r.Type == "RBEND") r.Type = "SBEND";
    if (r.Type == "THINQ") r.Type = "MPOLE", r.Order = 2, r.KnL = r.ThinKL, r.ThinKL = 0;
    return r;
}

void ExpectSameRows(const std::vector<TUnitRow>& a, const std::vector<TUnitRow>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    // The file carries 15 significant digits.
    const double rel = 1e-14;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const TUnitRow &x = a[k], &y = b[k];
        const std::string at = what + " unit " + std::to_string(k + 1) + " " + x.Name;
        EXPECT_EQ(x.Name, y.Name) << at;
        EXPECT_EQ(x.Type, y.Type) << at;
        const double xs[] = {x.Length, x.AngleX, x.AngleZ, x.Edge1, x.Edge2, x.K, x.KK, x.ThinKL, x.KnL,
                             x.Solenoid, x.Voltage, x.Frequency, x.Phase, x.HalfGap, x.Fringe, x.Roll};
        const double ys[] = {y.Length, y.AngleX, y.AngleZ, y.Edge1, y.Edge2, y.K, y.KK, y.ThinKL, y.KnL,
                             y.Solenoid, y.Voltage, y.Frequency, y.Phase, y.HalfGap, y.Fringe, y.Roll};
        for (std::size_t f = 0; f < std::size(xs); ++f) ExpectClose(ys[f], xs[f], rel, 1e-15, at + " field " + std::to_string(f));
        EXPECT_EQ(x.Order, y.Order) << at;
        EXPECT_EQ(x.Normalised, y.Normalised) << at;
    }
}

// The rows of units 1..n, a cavity's voltage as its gain on crest per unit charge [kV]: MAD-X's RFCAVITY has no
// field profile, and one of the program's default field comes back of the pure pi-mode cell field.
std::vector<TUnitRow> RowsOfCrestGains(int n) {
    std::vector<TUnitRow> rows = Rows(1, n);
    const double beta = MadxBeamBeta();
    for (int i = 1; i <= n; ++i)
        if (UnitType[i] == "RFCAV") {
            const double f = MadxCavityFrequency(i, MadxCircumference(1, n), beta);
            rows[std::size_t(i - 1)].Voltage = RFVoltage[i] * MadxCavityConversion(i, f, beta).Gain;
        }
    return rows;
}

TEST_F(WritMAD8Test, RingRoundTripWithEitherSignChoice) {
    const int n = BuildRoundTripRing();
    std::vector<TUnitRow> written = RowsOfCrestGains(n);
    for (TUnitRow& r : written) r = AsReadBack(r);
    ASSERT_TRUE(AnalyseRingOptics());
    const TOptics original = OpticsNow();
    EXPECT_GT(original.TuneX, 1.0);
    for (bool strict : {false, true}) {
        const TMadxDecodeResult r = WriteAndReadBack(BuildRoundTripRing, strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded);
        EXPECT_EQ(r.BeamItems, 2) << "proton and PC";
        const std::vector<std::string> messages = {
            "RF: one cell of 0.3 m, as its length and frequency give it for the beam read: one RFCAV unit of the pure "
            "pi-mode cell field of its cavity data (A1 = 1 alone).",
            "With RF on, the RF cavities focus transversely by the fields of their cells as the program integrates "
            "them; MAD-X's TWISS gives RF cavities no transverse focusing, so that the tunes and betas differ from its "
            "TWISS by that focusing.",
            "RFCAVITY RF gives 0.01584 MeV at its LAG: it is read with the ramp off, so that the reference energy "
            "stays that of the beam, as in MAD-X's TWISS; for a linac set \"Ramp on = 1 off = 0\" to 1 in the Edit "
            "Window."};
        EXPECT_EQ(r.Messages, messages) << "the thin lens comes back as a multipole, in one unit";
        ASSERT_EQ(UnitCount, n) << "the written line, no blank unit behind it";
        ExpectSameRows(written, RowsOfCrestGains(n), strict ? "strict" : "normal");
        ExpectClose(KinEnergy[1], 2.0, 1e-14, 0, "entry energy from PC");
        ASSERT_TRUE(AnalyseRingOptics());
        // The file carries 15 digits; the optics agree far better than the required 1e-9.
        ExpectSameOptics(OpticsNow(), original, 1e-9, strict ? "strict" : "normal");
    }
}

// A transfer line of 1 GeV protons: a drift, a vertical bend BV of 0.1 rad over 2 m with faces 0.05 and 0.03, the
// roll, gradient and sextupole strength given, a drift, a quadrupole and a drift.
void BuildVerticalBendLine(double roll, double quadK, double sextK) {
    int i = 0;
    Unit(++i, "D", "DRIFT", 1);
    BendAngleZ[Unit(++i, "BV", "SBEND", 2)] = 0.1;
    EdgeAngle1[i] = 0.05, EdgeAngle2[i] = 0.03, RollAngle[i] = roll, QuadK[i] = quadK, SextK[i] = sextK;
    Unit(++i, "D", "DRIFT", 1);
    QuadK[Unit(++i, "Q", "QUADR", 0.5)] = -0.6;
    Unit(++i, "D", "DRIFT", 1);
    LatticeName = "vline";
    TreatedAs = "transfer line";
    ProtonBeam(1.0);
}

TEST_F(WritMAD8Test, VerticalBendComesBackAsRolledHorizontalBend) {
    // The bend's own roll: none, small, large and negative.
    for (const double roll : {0.0, 0.1, 1.0, -0.3}) {
        auto build = [roll] { BuildVerticalBendLine(roll, 0, 0); };
        ResetAllTables();
        build();
        ASSERT_TRUE(AnalyseLineOptics(8, -0.5, 4, 0.3, 0, 0));
        const TOptics original = OpticsNow();
        const double dispX = DispX[6], dispZ = DispZ[6];
        EXPECT_LT(dispZ, -0.01) << "an upward bend gives a negative vertical dispersion";
        for (bool strict : {false, true}) {
            const std::string how = std::string(strict ? "strict" : "normal") + ", roll " + FloatToStr(roll);
            ResetAllTables();
            build();
            TMadxFileResult w;
            MADFile(strict, "00:00:00", w);
            ResetAllTables();
            ASSERT_EQ(DecodeText(Joined(w.FileLines), strict).ResultCode, MadxDecoded) << how;
            ASSERT_EQ(UnitCount, 5) << how;
            EXPECT_EQ(BendAngleZ[2], 0) << how;
            EXPECT_EQ(BendAngleX[2], strict ? 0.1 : -0.1) << how;
            // Strict signs read TILT negated: the bend's roll comes back on top of -pi/2 (to the 15 digits written).
            ExpectClose(RollAngle[2], strict ? roll - Pi / 2 : roll + Pi / 2, 1e-14, 1e-15, how + ": TILT");
            ASSERT_TRUE(AnalyseLineOptics(8, -0.5, 4, 0.3, 0, 0));
            ExpectSameOptics(OpticsNow(), original, 1e-12, how);
            // The file carries 15 digits; the dispersion of a 0.1 rad bend is of order 0.1 m.
            ExpectClose(DispZ[6], dispZ, 1e-12, 1e-15, how + ": the rolled bend bends upwards as before");
            ExpectClose(DispX[6], dispX, 1e-12, 1e-15, how + ": and sideways as much as before");
        }
    }
}

// A vertical bend's gradient and sextupole strength are the lattice frame's: written turned up by TILT = pi/2, its
// gradient is the turned bend's K1 = QuadK and its normal sextupole the turned bend's skew one, K2S = SextK
// (mirrored with strict signs). It comes back as the horizontal bend rolled by pi/2 more, of the same optics; the
// loader lists and leaves out the K2S, which no bend of the program holds. (K1 had been written as -QuadK and the
// sextupole as K2, the turned bend's normal one.)
TEST_F(WritMAD8Test, VerticalBendsKeepTheirGradientAndSextupoleStrength) {
    struct Case {
        double roll, sextK;
    };
    for (const Case& c : {Case{0.0, 2.0}, Case{0.0, -1.5}, Case{0.1, 0.0}, Case{-0.2, 1.0}}) {
        auto build = [c] { BuildVerticalBendLine(c.roll, 0.3, c.sextK); };
        ResetAllTables();
        build();
        ASSERT_TRUE(AnalyseLineOptics(8, -0.5, 4, 0.3, 0, 0));
        const TOptics original = OpticsNow();
        for (bool strict : {false, true}) {
            const std::string how = std::string(strict ? "strict" : "normal") + ", roll " + FloatToStr(c.roll) +
                                    ", sextupole " + FloatToStr(c.sextK);
            ResetAllTables();
            build();
            TMadxFileResult w;
            MADFile(strict, "00:00:00", w);
            const std::string text = Joined(w.FileLines);
            const std::size_t k2s = text.find("K2S=");
            ASSERT_NE(k2s, std::string::npos) << how;
            EXPECT_EQ(std::stod(text.substr(k2s + 4)), strict ? -c.sextK : c.sextK) << how;
            ResetAllTables();
            const TMadxDecodeResult r = DecodeText(text, strict);
            ASSERT_EQ(r.ResultCode, MadxDecoded) << how;
            EXPECT_EQ(r.Messages, c.sextK == 0 ? std::vector<std::string>{}
                                                : std::vector<std::string>{"BV Please check this element."})
                << how;
            ASSERT_EQ(UnitCount, 5) << how;
            EXPECT_EQ(BendAngleZ[2], 0) << how;
            ExpectClose(QuadK[2], -0.3, 1e-14, 0, how + ": the rolled bend's gradient");
            EXPECT_EQ(SextK[2], 0) << how;
            ASSERT_TRUE(AnalyseLineOptics(8, -0.5, 4, 0.3, 0, 0));
            // The file carries 15 digits.
            ExpectSameOptics(OpticsNow(), original, 1e-12, how);
        }
    }
}

TEST_F(WritMAD8Test, MultipolesAreComponentListsAndReadBack) {
    // Orders -5..5 (0 left out), knL = 0.01 x order, a thin quadrupole and a rolled multipole.
    struct Case {
        int order;
        std::string normal, strict;
    };
    const Case cases[] = {
        {1, "KNL={-0.01}", "KNL={0.01}"},
        {2, "KNL={0, -0.02}", "KNL={0, -0.02}"},
        {3, "KNL={0, 0, -0.03}", "KNL={0, 0, 0.03}"},
        {4, "KNL={0, 0, 0, -0.04}", "KNL={0, 0, 0, -0.04}"},
        {5, "KNL={0, 0, 0, 0, -0.05}", "KNL={0, 0, 0, 0, 0.05}"},
        {-1, "KNL={0.01}, TILT=Pi/2", "KNL={0.01}, TILT=Pi/2"},
        {-2, "KSL={0, -0.02}", "KSL={0, 0.02}"},
        {-3, "KSL={0, 0, -0.03}", "KSL={0, 0, -0.03}"},
        {-4, "KSL={0, 0, 0, -0.04}", "KSL={0, 0, 0, 0.04}"},
        {-5, "KSL={0, 0, 0, 0, -0.05}", "KSL={0, 0, 0, 0, -0.05}"},
    };
    auto build = [&] {
        int i = 0;
        for (const Case& c : cases) {
            ++i;
            MultipoleOrder[Unit(i, "M" + std::to_string(i), "MPOLE", 0)] = c.order;
            MultipoleKnL[i] = 0.01 * c.order;
        }
        ThinQuadKL[Unit(++i, "TQ", "THINQ", 0)] = -0.05;
        MultipoleOrder[Unit(++i, "MR", "MPOLE", 0)] = 3, MultipoleKnL[i] = 0.2, RollAngle[i] = 0.1;
        Unit(++i, "D", "DRIFT", 1);
        LatticeName = "mp";
        ProtonBeam(1.0);
        return i;
    };
    for (bool strict : {false, true}) {
        ResetAllTables();
        const int n = build();
        std::vector<TUnitRow> written = Rows(1, n);
        TMadxFileResult w;
        MADFile(strict, "00:00:00", w);
        ASSERT_EQ(w.Status, 0);
        const std::string how = strict ? "strict" : "normal";
        for (std::size_t k = 0; k < std::size(cases); ++k)
            EXPECT_EQ(w.FileLines[4 + k], "M" + std::to_string(k + 1) + ": MULTIPOLE, " +
                                              (strict ? cases[k].strict : cases[k].normal) + ";")
                << how;
        EXPECT_EQ(w.FileLines[14], "TQ: MULTIPOLE, KNL={0, 0.05};") << "a thin quadrupole of kL = 0.05 in MAD-X";
        EXPECT_EQ(w.FileLines[15], std::string("MR: MULTIPOLE, KNL={0, 0, ") + (strict ? "0.2}, TILT=-0.1;" : "-0.2}, TILT=0.1;"));
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(Joined(w.FileLines), strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded);
        EXPECT_EQ(UserTitle.str(), "mp 00:00:00") << "the title is read back";
        ASSERT_EQ(UnitCount, n);
        for (int i = 1; i <= n; ++i) {
            TUnitRow e = AsReadBack(written[static_cast<std::size_t>(i - 1)]);
            // A vertical thin dipole comes back as the horizontal one rolled by pi/2 (by -pi/2 when mirrored).
            if (e.Order == -1) e.Order = 1, e.KnL = strict ? -e.KnL : e.KnL, e.Roll = strict ? -Pi / 2 : Pi / 2;
            const TUnitRow g = RowOf(i);
            EXPECT_EQ(g.Type, e.Type) << how << " " << e.Name;
            EXPECT_EQ(g.Order, e.Order) << how << " " << e.Name;
            EXPECT_EQ(g.KnL, e.KnL) << how << " " << e.Name;
            EXPECT_EQ(g.Roll, e.Roll) << how << " " << e.Name;
        }
    }
}

// MAD-X's attribute names of the commands and element types the writer uses, from the command dictionary of
// MAD-X 5.09.03 (src/mad_dict.c of its source): the commands' lists whole, the elements' lists without their
// aperture, alignment, slicing and tracking attributes. A logical attribute may stand alone as a flag.
const std::map<std::string, std::string>& MadxAttributeLists() {
    static const std::map<std::string, std::string> lists = {
        {"title", "dummy"},
        {"beam",
         "particle sequence bunched radiate mass charge energy pc gamma beta brho ex exn ey eyn et sigt sige kbunch "
         "npart bcurrent freq0 circ dtbyds deltap alfa u0 qs arad bv pdamp n1min"},
        {"use", "period sequence range survey survtest"},
        {"select", "flag range class pattern slice step at thick column sequence full clear"},
        {"twiss",
         "betx alfx mux bety alfy muy x px y py t pt dx dpx dy dpy wx phix dmux wy phiy dmuy ddx ddpx ddy ddpy r11 "
         "r12 r21 r22 energy chrom file save table beta0 re11 re12 re13 re14 re15 re16 re21 re22 re23 re24 re25 re26 "
         "re31 re32 re33 re34 re35 re36 re41 re42 re43 re44 re45 re46 re51 re52 re53 re54 re55 re56 re61 re62 re63 "
         "re64 re65 re66 centre ripken sectormap sectoracc sectorpure sectortable sectorfile rmatrix sequence line "
         "range useorbit keeporbit tolerance deltap exact eigenvector eigenfile tapering clorb_tol tap_itter notable"},
        {"survey", "x0 y0 z0 theta0 phi0 psi0 file table perm_align_survey sequence"},
        {"return", ""},
        {"drift", "at l kmax kmin calib polarity slice magnet type tilt from"},
        {"marker", "at l kmax kmin calib polarity type apertype aperture from"},
        {"hmonitor", "at l kmax kmin calib polarity tilt lrad apertype aperture type from"},
        {"matrix", "at l kmax kmin calib polarity kick1 kick2 kick3 kick4 kick5 kick6 "
                   "rm11 rm12 rm13 rm14 rm15 rm16 rm21 rm22 rm23 rm24 rm25 rm26 rm31 rm32 rm33 rm34 rm35 rm36 rm41 rm42 rm43 rm44 rm45 rm46 rm51 rm52 rm53 rm54 rm55 rm56 rm61 rm62 rm63 rm64 rm65 rm66 "
                   "type from"},
        {"monitor", "at l kmax kmin calib polarity tilt lrad apertype aperture type from"},
        {"vmonitor", "at l kmax kmin calib polarity tilt lrad apertype aperture type from"},
        {"hkicker", "at l kmax kmin calib polarity tilt lrad kick hkick chkick chflag type from"},
        {"vkicker", "at l kmax kmin calib polarity tilt lrad kick vkick cvkick cvflag type from"},
        {"kicker", "at l kmax kmin calib polarity tilt lrad hkick vkick chkick cvkick chflag cvflag type from"},
        {"quadrupole", "at l kmax kmin calib polarity tilt k1 k1s ktap knl ksl thick type from"},
        {"sextupole", "at l kmax kmin calib polarity tilt k2 k2s ktap knl ksl type from"},
        {"sbend",
         "at l kmax kmin calib polarity angle tilt k0 k0s k1 k1s e1 e2 k2 k2s h1 h2 hgap fint fintx k3 k3s ktap knl "
         "ksl thick type from"},
        {"srotation", "at l kmax kmin calib polarity angle type from"},
        {"solenoid", "at l kmax kmin calib polarity lrad ks ksi knl ksl thick type from"},
        {"multipole", "at l kmax kmin calib polarity tilt lrad knl ksl ktap angle type from"},
        {"rfcavity",
         "at l kmax kmin calib polarity volt lag freq lagtap betrf pg shunt tfill eloss volterr lagerr harmon nbin "
         "n_bessel no_cavity_totalpath type from"},
    };
    return lists;
}

std::string LowerCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool IsNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return *end == '\0';
}

// Checks every statement of a written file against MAD-X's syntax: each command or element type is one MAD-X
// has, each attribute one of its attributes with a value of its kind, each LINE member and each sequence named
// defined before, and no multipole written with K0L .. K4L. Returns the name of the LINE.
std::string ExpectMadxSyntax(const std::vector<std::string>& fileLines, const std::string& what) {
    std::vector<std::string> messages;
    const std::vector<TScannedStatement> statements = ScannedStatements(Joined(fileLines), messages);
    EXPECT_TRUE(messages.empty()) << what;
    EXPECT_TRUE(fileLines.front().starts_with("TITLE, \"")) << what;
    std::set<std::string> defined;
    std::string line;
    for (const TScannedStatement& st : statements) {
        const std::string at = what + ": " + st.Text;
        EXPECT_TRUE(st.Closed) << at;
        std::string text = LowerCase(st.Text);
        std::string label;
        if (const std::size_t colon = MadxLabelColon(text); colon != std::string::npos) {
            label = text.substr(0, colon);
            text = text.substr(colon + 1);
        }
        const std::vector<std::string_view> items = SplitMadxItems(text);
        const std::string head(items.front());
        if (head.starts_with("line=(")) {
            EXPECT_TRUE(text.ends_with(")")) << at;
            for (const std::string_view m : SplitMadxItems(std::string_view(text).substr(6, text.size() - 7)))
                EXPECT_TRUE(defined.count(std::string(m))) << at << ": member " << m << " is not defined";
            line = label;
            defined.insert(label);
            continue;
        }
        const auto list = MadxAttributeLists().find(head);
        if (list == MadxAttributeLists().end()) {
            ADD_FAILURE() << at << ": MAD-X has no command or element type " << head;
            continue;
        }
        std::set<std::string> names;
        std::istringstream words(list->second);
        for (std::string w; words >> w;) names.insert(w);
        if (!label.empty()) {
            EXPECT_FALSE(defined.count(label)) << at << ": defined twice";
            defined.insert(label);
        }
        bool columns = false;
        for (std::size_t k = 1; k < items.size(); ++k) {
            const TMadxAttribute a = ParseMadxAttribute(items[k]);
            if (columns && a.Key.empty()) continue;  // the further column names of SELECT, column=...
            if (head == "title") {
                EXPECT_TRUE(a.Key.empty() && a.Value.starts_with("\"") && a.Value.ends_with("\"")) << at;
                continue;
            }
            const std::string key = LowerCase(a.Key.empty() ? a.Value : a.Key);
            EXPECT_TRUE(names.count(key)) << at << ": " << head << " has no attribute " << key;
            if (a.Key.empty()) continue;
            const std::string& v = a.Value;
            columns = key == "column";
            if (key == "knl" || key == "ksl") {
                EXPECT_TRUE(v.starts_with("{") && v.ends_with("}")) << at;
                for (const std::string_view c : SplitMadxItems(std::string_view(v).substr(1, v.size() - 2)))
                    EXPECT_TRUE(IsNumber(std::string(c))) << at;
            } else if (key == "file") {
                EXPECT_TRUE(v.size() > 2 && v.starts_with("\"") && v.ends_with("\"")) << at;
            } else if (key == "sequence" || key == "period") {
                EXPECT_EQ(v, line) << at << ": the LINE written above";
            } else if (key == "particle" || key == "type" || key == "flag" || key == "column") {
                EXPECT_FALSE(v.empty()) << at;
            } else {
                EXPECT_TRUE(IsNumber(v) || (key == "tilt" && v == "pi/2")) << at << ": " << key << "=" << v;
            }
        }
        if (head == "multipole") {
            for (const char* k : {"k0l=", "k1l=", "k2l=", "k3l=", "k4l="}) EXPECT_EQ(text.find(k), std::string::npos) << at;
        }
    }
    EXPECT_FALSE(line.empty()) << what;
    return line;
}

// The example lattices of examples/.
const char* const Examples[] = {"fodo-ring.lat", "bend-line.lat", "rf-ring.lat"};

bool ReadExample(const std::string& file) {
    int status = -1;
    ReadLatticeFile(std::string(LATTICOR_TEST_DATA) + "/../../examples/" + file, status, false);
    return status == 0 && ComputeMatrices();
}

// A ring with a unit of every type the writer defines: the round-trip ring, a rolled quadrupole, a quadrupole
// with a sextupole component, a vertical bend with its way back, monitors, correctors, markers and multipoles of
// every order (the skew quadrupole couples, so the ring's tunes are mode tunes).
int BuildEveryKindRing() {
    int i = BuildRoundTripRing();
    // Stronger QF keep the coupled ring away from its half-integer stop band.
    for (int j = 1; j <= i; ++j)
        if (UnitName[j] == "QF") QuadK[j] = -1.0;
    i = MarkerMonitorsCorrectors(i);
    QuadK[Unit(++i, "QR", "QUADR", 0.3)] = 0.2, RollAngle[i] = 0.15;
    QuadK[Unit(++i, "QS", "QUADR", 0.3)] = -0.1, SextK[i] = 2;
    SextK[Unit(++i, "SR", "SEXTU", 0.2)] = -1, RollAngle[i] = 0.2;
    BendAngleZ[Unit(++i, "BV", "SBEND", 0.2)] = 0.02, EdgeAngle1[i] = 0.01;
    Unit(++i, "D3", "DRIFT", 0.1);
    BendAngleZ[Unit(++i, "BVN", "SBEND", 0.2)] = -0.02, EdgeAngle2[i] = -0.01;
    for (int order : {1, -1, 2, -2, 3, -3, 4, -4, 5, -5}) {
        MultipoleOrder[Unit(++i, "MP" + std::string(order < 0 ? "S" : "N") + std::to_string(std::abs(order)), "MPOLE", 0)] = order;
        MultipoleKnL[i] = 0.01 / std::abs(order);
        Unit(++i, "D4", "DRIFT", 0.05);
    }
    return i;
}

// A coupled ring of eight FODO cells, 1 GeV protons: a skew quadrupole in the first cell, a rolled one in the
// fifth, and in the third a QF turned between two plane rotations.
int BuildSkewRing() {
    int i = 0;
    auto drifts = [&i](bool skew, const char* name, double k, double roll) {
        if (!skew) {
            Unit(++i, "D1", "DRIFT", 0.6);
            return;
        }
        Unit(++i, "D2", "DRIFT", 0.15);
        SkewQuadK[Unit(++i, name, "SKEWQ", 0.3)] = k, RollAngle[i] = roll;
        Unit(++i, "D2", "DRIFT", 0.15);
    };
    for (int c = 1; c <= 8; ++c) {
        if (c == 3) RollAngle[Unit(++i, "RP", "ROTPL", 0)] = 0.08;
        QuadK[Unit(++i, "QF", "QUADR", 0.4)] = -0.8;
        if (c == 3) RollAngle[Unit(++i, "RM", "ROTPL", 0)] = -0.08;
        drifts(c == 1, "SQ", 0.12, 0);
        BendAngleX[Unit(++i, "B", "SBEND", 2)] = 2 * Pi / 16;
        Unit(++i, "D1", "DRIFT", 0.6);
        QuadK[Unit(++i, "QD", "QUADR", 0.4)] = 0.7;
        drifts(c == 5, "ST", -0.1, 0.2);
        BendAngleX[Unit(++i, "B", "SBEND", 2)] = 2 * Pi / 16;
        Unit(++i, "D1", "DRIFT", 0.6);
    }
    LatticeName = "skewring";
    TreatedAs = "circular machine";
    ProtonBeam(1.0);
    return i;
}

// The coupled ring with a marker of 0.6 m in place of the first drift of the seventh cell, which the program's
// optics take as the drift.
int BuildMarkerRing() {
    const int n = BuildSkewRing();
    Unit(56, "MK", "MARK", 0.6);
    LatticeName = "markerring";
    return n;
}

// The coupled ring with a user's matrix, rolled by 0.1, in place of the first drift of the seventh cell: a drift
// of 0.6 m around a thin lens with normal and skew gradients and a kick per momentum deviation.
int BuildMatrixRing() {
    const int n = BuildSkewRing();
    const int i = 56;
    Unit(i, "MX", "MATRX", 0.6);
    RollAngle[i] = 0.1;
    AuxMatrixSets[1].Name = "MX";
    AuxMatrixSets[1].ShiftS = 0.6;  // laid out straight along its length
    const double a = 0.05, b = 0.03, d = 0.002, h = 0.3;  // lens [1/m], kick [rad], half length [m]
    // D(h) K D(h): x' -= a x + b z - d dp/p, z' -= b x - a z, with the path length -d x that keeps K symplectic;
    // l gains the drift's L / gamma^2 per dp/p.
    const double K[6][6] = {{1, 0, 0, 0, 0, 0}, {-a, 1, -b, 0, 0, d}, {0, 0, 1, 0, 0, 0},
                            {-b, 0, a, 1, 0, 0}, {-d, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};
    const double gamma = 1 + KinEnergy[1] / RestMass;
    double D[6][6] = {{1, h, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, h, 0, 0},
                      {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, h / (gamma * gamma)}, {0, 0, 0, 0, 0, 1}};
    double T[6][6] = {}, M[6][6] = {};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            for (int k = 0; k < 6; ++k) T[r][c] += K[r][k] * D[k][c];
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            for (int k = 0; k < 6; ++k) M[r][c] += D[r][k] * T[k][c];
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) AuxMatrixSets[1].Matrix[6 * r + c + 1] = M[r][c];
    LatticeName = "matrixring";
    return n;
}

// The same ring, its matrix's R56 lengthened by 0.05 m beyond the drift's L / gamma^2 (the path 0.05 m per dp/p
// shorter).
int BuildMatrixRingWithPathTerm() {
    const int n = BuildMatrixRing();
    AuxMatrixSets[1].Matrix[6 * 4 + 5 + 1] += 0.05;
    LatticeName = "matrixpath";
    return n;
}

// The coupled ring with members of one series that differ in what each unit holds of its own: QF rolled by 0.06
// in the second and fourth cells and by -0.04 in the seventh, the bends' faces with a fringe field but the second
// bend of the sixth cell without one at its exit, correctors CH with kicks of their own and cavities RF (no
// voltage) at phases of their own in place of drifts of the first and fifth cells. MAD-X's TWISS takes the kicks
// into its closed orbit, which moves its tunes (by 6e-8 for kicks of 1e-7 rad, 6e-13 for 1e-12): these kicks
// leave them to 1e-14.
int BuildSeriesVariantRing() {
    const int n = BuildSkewRing();
    int qf = 0, bends = 0, drifts = 0;
    for (int i = 1; i <= n; ++i) {
        if (UnitName[i] == "QF" && (++qf == 2 || qf == 4)) RollAngle[i] = 0.06;
        if (UnitName[i] == "QF" && qf == 7) RollAngle[i] = -0.04;
        if (UnitName[i] == "B") {
            HalfGap[i] = 0.03;
            SetFaceFringeInts(i, 0.5, ++bends == 12 ? 0.0 : 0.5);
        }
        if (UnitName[i] == "D1" && (++drifts == 2 || drifts == 3 || drifts == 18 || drifts == 19)) {
            const bool corrector = drifts == 2 || drifts == 18;
            Unit(i, corrector ? "CH" : "RF", corrector ? "HCORR" : "RFCAV", 0.6);
            if (corrector) KickMemory[2 * i - 1] = drifts == 2 ? 1e-14 : -2e-14;
            else RFFrequency[i] = 8, SyncPhase[i] = drifts == 3 ? 0.3 : -0.2;
        }
    }
    HoldKicksAs(TKickKind::Dipole);
    LatticeName = "seriesring";
    return n;
}

TEST_F(WritMAD8Test, WrittenStatementsUseMadxAttributes) {
    for (bool strict : {false, true}) {
        const std::string how = strict ? " strict" : " normal";
        ResetAllTables();
        BuildEveryType();
        TMadxFileResult r;
        MADFile(strict, "12:34:56", r);
        EXPECT_EQ(ExpectMadxSyntax(r.FileLines, "every type" + how), "test_ring");
        ResetAllTables();
        BuildEveryKindRing();
        MADFile(strict, "12:34:56", r);
        ExpectMadxSyntax(r.FileLines, "every kind" + how);
        // A transfer line: TWISS with its entry values.
        TreatedAs = "transfer line";
        BetaX[1] = 10, AlphaX[1] = -1, DispX[1] = 0.1, BetaZ[1] = 5;
        MADFile(strict, "12:34:56", r);
        ExpectMadxSyntax(r.FileLines, "transfer line" + how);
        for (const char* e : Examples) {
            ResetAllTables();
            ASSERT_TRUE(ReadExample(e)) << e;
            MADFile(strict, r);
            ASSERT_EQ(r.Status, 0) << e;
            ExpectMadxSyntax(r.FileLines, e + how);
        }
    }
    // MAD-X skips a definition whose label is one of its commands (START, MATCH, TRACK, ...): such names get
    // an underscore.
    ResetAllTables();
    Unit(1, "START", "MARK", 0);
    Unit(2, "match", "DRIFT", 1);
    Unit(3, "Track", "DRIFT", 1);
    LatticeName = "L";
    TMadxFileResult named;
    MADFile(false, "00:00:00", named);
    const std::vector<std::string> labels(named.FileLines.begin() + 4, named.FileLines.begin() + 8);
    EXPECT_EQ(labels, (std::vector<std::string>{"START_: MARKER, TYPE=MM;", "match_: DRIFT, L=1;", "Track_: DRIFT, L=1;",
                                                "\r\n"}));
    EXPECT_TRUE(named.NamesEdited);
    // What the check catches: MAD-X 5 stops at once on an illegal keyword, an unknown element type or an
    // undefined member.
    const std::vector<std::string> bad = {"TITLE \"x\";", "M: MULTIPOLE, K1L=0.05;", "Q: QUADR, L=1;", "L: LINE=(M,Q);",
                                          "USE, sequence=X;"};
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        ExpectMadxSyntax(bad, "bad");
    }
    std::string all;
    for (int k = 0; k < failures.size(); ++k) all += failures.GetTestPartResult(k).message() + std::string("\n");
    for (const char* m : {"starts_with(\"TITLE, \\\"\")", "multipole has no attribute k1l", "find(k)",
                          "MAD-X has no command or element type quadr", "member q is not defined", "the LINE written above"})
        EXPECT_NE(all.find(m), std::string::npos) << m << " in\n" << all;
}

// The path of an executable named name in a directory of PATH, or empty.
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::istringstream dirs(path);
    for (std::string d; std::getline(dirs, d, ':');) {
        const std::string f = (d.empty() ? std::string(".") : d) + "/" + name;
        if (::access(f.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(f)) return f;
    }
    return {};
}

// A TFS table of MAD-X: the header values and the last row's columns.
struct TTfs {
    std::map<std::string, double> header, last;
};
TTfs ReadTfs(const std::string& path) {
    TTfs t;
    std::ifstream in(path);
    std::vector<std::string> columns;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string first;
        s >> first;
        if (first == "@") {
            std::string name, format, value;
            s >> name >> format >> value;
            if (IsNumber(value)) t.header[name] = std::strtod(value.c_str(), nullptr);
        } else if (first == "*") {
            for (std::string c; s >> c;) columns.push_back(c);
        } else if (first != "$" && !columns.empty()) {
            std::vector<std::string> values{first};
            for (std::string v; s >> v;) values.push_back(v);
            for (std::size_t k = 0; k < values.size() && k < columns.size(); ++k)
                if (IsNumber(values[k])) t.last[columns[k]] = std::strtod(values[k].c_str(), nullptr);
        }
    }
    return t;
}

// Clears the voltage of every cavity and recomputes the matrices.
bool WithoutCavityVoltage() {
    for (int i = 1; i <= UnitCount; ++i) RFVoltage[i] = 0;
    return ComputeMatrices();
}

// What the program gives of a lattice as MAD-X gives it: the tunes of a ring (the mode tunes of the coupled
// solution, which are the plain tunes without coupling) or the phase advances [2 pi] of a line, the dispersion
// (D, D', Dz, Dz') at the end (a ring's periodic coupled dispersion), a ring's transition gamma and the survey's
// end point (X, Y, Z [m]) and direction there (a unit vector) laid out from the origin along +X.
struct TProgramOptics {
    double q1 = 0, q2 = 0, gammaT = 0;
    double disp[4] = {};
    double end[3] = {}, direction[3] = {};
};
bool ProgramOptics(TProgramOptics& o) {
    if (!ComputeMatrices()) return false;
    const bool line = TreatedAs == "transfer line";
    WorkingWindow = line ? "line" : "ring";
    ClosedRing = !line;
    CouplingElementsPresent = true;
    int status = 0, failedAt = 0;
    EmittanceX[1] = EmittanceZ[1] = Transmission[1] = 1;
    if (line) {
        TengEdwardsLine(status, failedAt);
        PropagateCoupledDispersion(1, UnitCount);
    } else {
        TengEdwardsRing(status, failedAt);
        int sigma = 0;
        PeriodicSigma4(sigma);
        if (sigma != SigmaDone) return false;
    }
    o.q1 = TuneMode1, o.q2 = TuneMode2;
    if (line) o.q1 /= 2 * Pi, o.q2 /= 2 * Pi;
    const int e = UnitCount + 1;
    o.disp[0] = DispX[e], o.disp[1] = DispPrimeX[e], o.disp[2] = DispZ[e], o.disp[3] = DispPrimeZ[e];
    int geometry = 0;
    LatticeGeometry(geometry, 0, 0, 0, 0, 0, 0);
    if (!line) o.gammaT = MomentumCompaction();
    o.end[0] = SurveyX[2 * e - 1], o.end[1] = SurveyY[2 * e - 1], o.end[2] = SurveyZ[2 * e - 1];
    const double h = SurveyX[2 * e], v = SurveyZ[2 * e];
    o.direction[0] = std::cos(h) * std::cos(v), o.direction[1] = std::sin(h) * std::cos(v), o.direction[2] = std::sin(v);
    return status == 1;
}

TEST_F(WritMAD8Test, WrittenFilesGiveMadxTheProgramsOpticsAndSurvey) {
    const std::string madx = FindOnPath("madx");
    if (madx.empty()) GTEST_SKIP() << "no madx executable on the PATH: the written files are not run in MAD-X";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("latticor-madx-run-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Lattice {
        std::string name;
        std::function<bool()> build;
        bool gammaT = true;     // the program's transition gamma is compared
        double dispRel = 1e-8;  // the relative tolerance of the dispersion
    };
    auto thinRing = [](const char* file, const char* name) {
        return [file, name] {
            if (DecodeFixture(file, false).ResultCode != MadxDecoded) return false;
            RepeatUnits(UnitCount - 1, 16);
            LatticeName = name;
            TreatedAs = "circular machine";
            return ComputeMatrices();
        };
    };
    const Lattice lattices[] = {
        // MAD-X's ring TWISS takes a cavity with voltage into its six-dimensional motion, which shifts the
        // transverse tunes and the dispersion through the dispersion at the cavity; the transverse optics here
        // leave the cavity a drift, so the cavities of the rings carry no voltage.
        {"every kind",
         [] {
             BuildEveryKindRing();
             return WithoutCavityVoltage();
         }},
        // The vertical bends rolled by their own angle: MAD-X's TILT holds pi/2 and the roll.
        {"rolled vertical bends",
         [] {
             BuildEveryKindRing();
             for (int i = 1; i <= UnitCount; ++i)
                 if (UnitName[i] == "BV") RollAngle[i] = 0.1;
                 else if (UnitName[i] == "BVN") RollAngle[i] = -1.0;
             LatticeName = "vrolled";
             return WithoutCavityVoltage();
         }},
        {Examples[0], [] { return ReadExample(Examples[0]); }},
        // With the 15-degree faces of this line and their fringe fields.
        {Examples[1], [] { return ReadExample(Examples[1]); }},
        {Examples[2], [] { return ReadExample(Examples[2]) && WithoutCavityVoltage(); }},
        {"thin dipole ring", thinRing("thin_dipole_ring.madx", "thinsbend")},
        // Bends whose faces differ: a face without fringe field and killed faces, written with FINTX.
        {"faces of their own",
         [] {
             if (DecodeFixture("ring_kill.seq", false).ResultCode != MadxDecoded) return false;
             SetFaceFringeInts(3, 0.5, 0.2);
             LatticeName = "faces";
             TreatedAs = "circular machine";
             return ComputeMatrices();
         }},
        {"thin dipoles only", thinRing("thin_dipoles_only.madx", "thinonly")},
        {"skew quadrupoles and plane rotations",
         [] {
             BuildSkewRing();
             return ComputeMatrices();
         }},
        // MAD-X's dispersion through the matrix's kick per momentum deviation differs by 2e-8 of itself (3e-9
        // without the kick).
        {"user matrix",
         [] {
             BuildMatrixRing();
             return ComputeMatrices();
         },
         true, 5e-8},
        {"user matrix with a path term",
         [] {
             BuildMatrixRingWithPathTerm();
             return ComputeMatrices();
         },
         true, 5e-8},
        {"marker with a length",
         [] {
             BuildMarkerRing();
             return ComputeMatrices();
         }},
        {"members of one series with values of their own",
         [] {
             BuildSeriesVariantRing();
             return ComputeMatrices();
         }},
    };
    for (const Lattice& l : lattices)
        for (bool strict : {false, true}) {
            const std::string what = l.name + (strict ? " strict" : " normal");
            ResetAllTables();
            ASSERT_TRUE(l.build()) << what;
            TProgramOptics p;
            ASSERT_TRUE(ProgramOptics(p)) << what;
            TMadxFileResult w;
            MADFile(strict, w);
            ASSERT_EQ(w.Status, 0) << what;
            const std::string name = EditName(LatticeName.view(), w.NamesEdited);
            std::filesystem::remove(dir / (name + ".twiss"));
            std::filesystem::remove(dir / (name + ".svy"));
            ASSERT_EQ(SaveMadxFile((dir / "lattice.madx").string(), w.FileLines), 0);
            const std::string command = "cd '" + dir.string() + "' && '" + madx + "' < lattice.madx > madx.log 2>&1";
            const int rc = std::system(command.c_str());
            std::ifstream logFile(dir / "madx.log");
            const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
            EXPECT_EQ(rc, 0) << what << "\n" << log;
            EXPECT_EQ(LowerCase(log).find("fatal"), std::string::npos) << what << "\n" << log;
            const TTfs t = ReadTfs((dir / (name + ".twiss")).string());
            const TTfs sv = ReadTfs((dir / (name + ".svy")).string());
            const bool line = TreatedAs == "transfer line";
            const double m1 = line ? t.last.at("MUX") : t.header.at("Q1");
            const double m2 = line ? t.last.at("MUY") : t.header.at("Q2");
            // The modes may be numbered the other way round.
            const bool swapped = std::fabs(p.q1 - m2) + std::fabs(p.q2 - m1) < std::fabs(p.q1 - m1) + std::fabs(p.q2 - m2);
            // The file carries 15 digits and MAD-X prints its tunes with 10 to 12.
            ExpectClose(swapped ? p.q2 : p.q1, m1, 0, 1e-7, what + (line ? " horizontal phase advance" : " Q1"));
            ExpectClose(swapped ? p.q1 : p.q2, m2, 0, 1e-7, what + (line ? " vertical phase advance" : " Q2"));
            // MAD-X prints ten significant digits; the coupled dispersion of the two codes agrees to 3e-9.
            if (!line && l.gammaT) {
                ExpectClose(p.gammaT, t.header.at("GAMMATR"), 1e-9, 0, what + " gamma_t");
            }
            const double beta = t.header.at("PC") / t.header.at("ENERGY");  // dispersion per dp/p = beta x per PT
            const double mirror = strict ? -1 : 1;                            // strict signs mirror x
            const char* const dispersion[] = {"DX", "DPX", "DY", "DPY"};
            for (int k = 0; k < 4; ++k)
                ExpectClose(p.disp[k], (k < 2 ? mirror : 1) * beta * t.last.at(dispersion[k]), l.dispRel, 1e-9,
                            what + " " + dispersion[k] + " at the end");
            // The written SURVEY starts upside down (phi0 = pi) along +X: MAD-X's X, Y, Z are the program's X, -Z
            // and -Y, where MAD-X's lattice is the mirror image, or +Y, where strict signs make it bend as the
            // program's does.
            auto inMadx = [&](const double (&v)[3], int k) { return k == 0 ? v[0] : k == 1 ? -v[2] : -mirror * v[1]; };
            const double theta = sv.last.at("THETA"), phi = sv.last.at("PHI");
            const double direction[3] = {std::sin(theta) * std::cos(phi), std::sin(phi), std::cos(theta) * std::cos(phi)};
            for (int k = 0; k < 3; ++k) {
                const std::string axis = std::string(1, static_cast<char>('X' + k));
                ExpectClose(inMadx(p.end, k), sv.last.at(axis), 1e-9, 1e-9, what + " survey end " + axis);
                // The angles are printed to ten digits too, and MAD-X's direction angle runs up to 11 rad here.
                ExpectClose(inMadx(p.direction, k), direction[k], 0, 1e-8, what + " direction at the end, " + axis);
            }
        }
    std::filesystem::remove_all(dir);
}

// The lattice that build makes, with each sign choice: the program's coupled tunes against MAD-X's q1, q2 of the
// file written, which check then looks at.
void ExpectMadxCoupledTunes(int (*build)(), double q1, double q2,
                            const std::function<void(bool, const std::string&, const TMadxFileResult&)>& check) {
    for (bool strict : {false, true}) {
        const std::string how = strict ? "strict" : "normal";
        ResetAllTables();
        build();
        TProgramOptics p;
        ASSERT_TRUE(ProgramOptics(p)) << how;
        // The codes' products differ in their last bits.
        ExpectClose(p.q1, q1, 0, 1e-12, how + ": q1 against MAD-X");
        ExpectClose(p.q2, q2, 0, 1e-12, how + ": q2 against MAD-X");
        TMadxFileResult w;
        MADFile(strict, "00:00:00", w);
        ASSERT_EQ(w.Status, 0) << how;
        check(strict, how, w);
    }
}

// Skew quadrupoles (one rolled) and plane rotations are MAD-X's QUADRUPOLE with K1S and TILT and its SROTATION:
// MAD-X's coupled tunes of the written file are the program's, and the file read back gives them again.
TEST_F(WritMAD8Test, SkewQuadrupolesAndPlaneRotationsKeepTheCoupledTunes) {
    // MAD-X 5.09.03, TWISS of the file written with either sign choice (as the run test above makes it, with
    // set, format="24.16g"): q1 = 2.094334465396974, q2 = 1.195147335248791 for both. The skew quadrupoles
    // written as drifts and the rotations as markers gave 2.126698570551599 and 1.171990199185352.
    const double madxQ1 = 2.094334465396974, madxQ2 = 1.195147335248791;
    ExpectMadxCoupledTunes(BuildSkewRing, madxQ1, madxQ2, [&](bool strict, const std::string& how, const TMadxFileResult& w) {
        const std::string sign = strict ? "-" : "";
        const std::vector<std::string> lines(w.FileLines.begin() + 4, w.FileLines.begin() + 13);
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "QF: QUADRUPOLE, L=0.4, K1=0.8;", "D2: DRIFT, L=0.15;",
                             "SQ: QUADRUPOLE, L=0.3, K1S=" + sign + "0.12;", "B: SBEND, L=2, ANGLE=" + sign +
                             "0.392699081698724, ",
                             " K1=0, E1=0, E2=0, ", " K2=0, HGAP=0.1, FINT=0;", "D1: DRIFT, L=0.6;",
                             "QD: QUADRUPOLE, L=0.4, K1=-0.7;", "RP: SROTATION, ANGLE=" + sign + "0.08;"}))
            << how;
        EXPECT_NE(std::find(w.FileLines.begin(), w.FileLines.end(),
                            "ST: QUADRUPOLE, L=0.3, K1S=" + std::string(strict ? "0.1, TILT=-0.2;" : "-0.1, TILT=0.2;")),
                  w.FileLines.end())
            << how;
        for (const std::string& m : w.Messages) EXPECT_EQ(m.find("Replaced by a drift"), std::string::npos) << m;
        const int n = UnitCount;
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(Joined(w.FileLines), strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded) << how;
        ASSERT_EQ(UnitCount, n) << how;
        EXPECT_EQ(UnitType[3].str(), "QUADR") << "a skew quadrupole comes back as the quadrupole rolled";
        EXPECT_EQ(UnitType[19].str(), "ROTPL");
        EXPECT_EQ(RollAngle[19], 0.08) << how;
        TProgramOptics back;
        ASSERT_TRUE(ProgramOptics(back)) << how;
        ExpectClose(back.q1, madxQ1, 0, 1e-12, how + ": q1 read back");
        ExpectClose(back.q2, madxQ2, 0, 1e-12, how + ": q2 read back");
    });
}

// Members of one series that differ in their roll, kick, RF phase or exit face are each written with a definition
// of their own, which the units of that variant share and read back under; the series' first variant keeps its
// name. MAD-X's coupled tunes of the written file are the program's, and the file read back gives them and every
// unit's own values again. Before, every member took the first one's definition: QF came back unrolled.
TEST_F(WritMAD8Test, MembersOfOneSeriesKeepTheirOwnValues) {
    // MAD-X 5.09.03, TWISS of the file written with either sign choice (as the run test below makes it, with
    // set, format="24.16g"): q1 = 2.058757022080459, q2 = 1.209481475056825 for both. The file as it was written
    // before, every QF unrolled and every bend's exit with a fringe field, gives 2.086807998076215 and
    // 1.17468052794355.
    const double madxQ1 = 2.058757022080459, madxQ2 = 1.209481475056825;
    ExpectMadxCoupledTunes(BuildSeriesVariantRing, madxQ1, madxQ2, [&](bool strict, const std::string& how,
                                                                      const TMadxFileResult& w) {
        const std::string sign = strict ? "-" : "";
        const std::string mirror = strict ? "" : "-";
        const std::vector<std::string> expected = {
            "QF: QUADRUPOLE, L=0.4, K1=0.8;",
            "QF.2: QUADRUPOLE, L=0.4, K1=0.8, TILT=" + sign + "0.06;",
            "QF.3: QUADRUPOLE, L=0.4, K1=0.8, TILT=" + mirror + "0.04;",
            "CH: HKICKER, L=0.6, KICK:=" + sign + "1E-14;",
            "CH.2: HKICKER, L=0.6, KICK:=" + mirror + "2E-14;",
            " K2=0, HGAP=0.03, FINT=0.5, FINTX=0;",
        };
        for (const std::string& line : expected)
            EXPECT_EQ(std::count(w.FileLines.begin(), w.FileLines.end(), line), 1) << how << ": " << line;
        const auto defines = [&](const std::string& name) {
            return std::count_if(w.FileLines.begin(), w.FileLines.end(),
                                 [&](const std::string& l) { return l.starts_with(name + ": "); });
        };
        for (const char* name : {"QF", "QF.2", "QF.3", "B", "B.2", "CH", "CH.2", "RF", "RF.2"})
            EXPECT_EQ(defines(name), 1) << how << ": " << name;
        EXPECT_EQ(defines("QF.4"), 0) << how << ": the two QF rolled alike share their definition";
        EXPECT_NE(std::find(w.Messages.begin(), w.Messages.end(),
                            "Units 11, 29 of series QF differ from its first unit in data of their own (roll, kicks, "
                            "RF phase, faces): defined as QF.2, which they are named when read back."),
                  w.Messages.end())
            << how;
        // Each CH of 0.6 m with its kick comes back as its halves, the kick between them, where MAD-X has it.
        std::vector<double> roll, phase, exit;
        std::vector<std::string> names;
        std::vector<int> backAt;  // the position read back of each unit's first part
        for (int i = 1; i <= UnitCount; ++i) {
            backAt.push_back(static_cast<int>(names.size()) + 1);
            for (int part = 0; part < (UnitName[i] == "CH" ? 2 : 1); ++part) {
                roll.push_back(RollAngle[i]), phase.push_back(SyncPhase[i]), exit.push_back(ExitFringeInt(i));
                names.push_back(Trim(UnitName[i].view()));
            }
        }
        const int n = static_cast<int>(names.size());
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(Joined(w.FileLines), strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded) << how;
        ASSERT_EQ(UnitCount, n) << how;
        for (int i = 1; i <= n; ++i) {
            const std::string at = how + " unit " + std::to_string(i) + " " + names[std::size_t(i - 1)];
            // A skew quadrupole comes back as the quadrupole rolled by pi/4.
            if (!(UnitName[i] == "SQ" || UnitName[i] == "ST")) {
                ExpectClose(RollAngle[i], roll[std::size_t(i - 1)], 1e-14, 1e-15, at + ": roll");
            }
            ExpectClose(SyncPhase[i], phase[std::size_t(i - 1)], 1e-14, 1e-15, at + ": phase");
            EXPECT_EQ(ExitFringeInt(i), exit[std::size_t(i - 1)]) << at;
            const std::string back = Trim(UnitName[i].view());
            EXPECT_TRUE(back == names[std::size_t(i - 1)] || back.starts_with(names[std::size_t(i - 1)] + ".")) << at;
        }
        EXPECT_EQ(UnitName[backAt[10]].str(), "QF.2") << how;
        EXPECT_EQ(UnitName[backAt[28]].str(), "QF.2") << how;
        TProgramOptics back;
        ASSERT_TRUE(ProgramOptics(back)) << how;
        ExpectClose(back.q1, madxQ1, 0, 1e-12, how + ": q1 read back");
        ExpectClose(back.q2, madxQ2, 0, 1e-12, how + ": q2 read back");
    });
}

// Monitors of one plane and of both come back as written, with either sign choice.
TEST_F(WritMAD8Test, MonitorsKeepTheirPlanes) {
    for (bool strict : {false, true}) {
        ResetAllTables();
        const char* const types[] = {"HPU", "HVPU", "VPU"};
        int i = 0;
        for (const char* t : types) {
            Unit(++i, std::string("M") + t, t, 0.1);
            Unit(++i, "D", "DRIFT", 1);
        }
        LatticeName = "monitors";
        ProtonBeam(1.0);
        TMadxFileResult w;
        MADFile(strict, "00:00:00", w);
        ResetAllTables();
        ASSERT_EQ(DecodeText(Joined(w.FileLines), strict).ResultCode, MadxDecoded);
        ASSERT_EQ(UnitCount, 6);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(UnitType[2 * k + 1].str(), types[k]) << (strict ? "strict" : "normal");
            EXPECT_EQ(UnitLength[2 * k + 1], 0.1);
        }
    }
}

// A user's matrix is MAD-X's MATRIX in MAD-X's coordinates, its roll turned into it: MAD-X gives the coupled ring
// the program's tunes; before, the matrix was written as a drift.
TEST_F(WritMAD8Test, UserMatrixGivesMadxTheCoupledTunes) {
    // MAD-X 5.09.03, TWISS of the file written with either sign choice (as the run test above makes it, with
    // set, format="24.16g"): q1 = 2.121296762023465, q2 = 1.184556190044394 for both; the matrix written as a
    // drift gave 2.094334465396974 and 1.195147335248791.
    ExpectMadxCoupledTunes(BuildMatrixRing, 2.121296762023465, 1.184556190044394,
                           [](bool, const std::string& how, const TMadxFileResult& w) {
        const auto at = std::find_if(w.FileLines.begin(), w.FileLines.end(),
                                     [](const std::string& l) { return l.starts_with("MX: MATRIX, L=0.6, "); });
        ASSERT_NE(at, w.FileLines.end()) << how;
        for (const std::string& m : w.Messages) EXPECT_EQ(m.find("matrix"), std::string::npos) << m;
    });
    // A matrix that moves the survey otherwise than straight along its length, or changes the momentum, says so.
    AuxMatrixSets[1].ShiftAngleX = 0.01;
    TMadxFileResult w;
    MADFile(false, "00:00:00", w);
    EXPECT_NE(std::find(w.Messages.begin(), w.Messages.end(),
                        " 56.  User-defined matrix written as a MATRIX. Its momentum gain and survey shifts are not "
                        "carried over."),
              w.Messages.end());
}

// MAD-X's MATRIX is read back as the program's user matrix, converted from MAD-X's coordinates: the written matrix
// ring comes back with MAD-X's coupled tunes of the written file, and a file with a MATRIX written by hand gives
// MAD-X's tunes of it. Before, MATRIX was read as a drift.
TEST_F(WritMAD8Test, MadxMatrixReadsBackAsTheUserMatrix) {
    // The first pair as in UserMatrixGivesMadxTheCoupledTunes (read as a drift: 2.094334465396974,
    // 1.195147335248791); the second from tests/data/madx/ring_matrix.madx, whose header says how it was made (read
    // as a drift: the uncoupled FODO ring).
    struct Case {
        const char* what;
        std::function<void(bool)> read;
        double q1, q2;
    };
    const Case cases[] = {
        {"written matrix ring",
         [](bool strict) {
             const TMadxDecodeResult r = WriteAndReadBack(BuildMatrixRing, strict);
             ASSERT_EQ(r.ResultCode, MadxDecoded);
             for (const std::string& m : r.Messages) EXPECT_EQ(LowerCase(m).find("matri"), std::string::npos) << m;
             ASSERT_EQ(UnitName[56].str(), "MX");
             EXPECT_EQ(RollAngle[56], 0) << "the roll is turned into the matrix";
             TreatedAs = "circular machine";
         },
         2.121296762023465, 1.184556190044394},
        {"ring_matrix.madx",
         [](bool strict) {
             ResetAllTables();
             const TMadxDecodeResult r = DecodeFixture("ring_matrix.madx", strict);
             ASSERT_EQ(r.ResultCode, MadxDecoded);
             EXPECT_TRUE(r.Messages.empty());
             ASSERT_EQ(UnitName[6].str(), "m0");
             TreatedAs = "circular machine";
         },
         0.8640311192448834, 0.2440341901859679},
    };
    for (const Case& c : cases)
        for (bool strict : {false, true}) {
            const std::string how = std::string(c.what) + (strict ? " strict" : " normal");
            c.read(strict);
            if (::testing::Test::HasFatalFailure()) return;
            const int m = UnitName[56] == "MX" ? 56 : 6;
            EXPECT_EQ(UnitType[m].str(), "MATRX") << how;
            const int set = MatrixSetOfUnit(m);
            ASSERT_GE(set, 1) << how;
            EXPECT_EQ(AuxMatrixSets[set].ShiftS, UnitLength[m]) << how << ": laid out straight along its length";
            TProgramOptics back;
            ASSERT_TRUE(ProgramOptics(back)) << how;
            const bool swapped = std::fabs(back.q1 - c.q2) < std::fabs(back.q1 - c.q1);
            ExpectClose(swapped ? back.q2 : back.q1, c.q1, 0, 1e-10, how + ": q1 against MAD-X");
            ExpectClose(swapped ? back.q1 : back.q2, c.q2, 0, 1e-10, how + ": q2 against MAD-X");
        }

    // With every set of the table taken, the MATRIX is a drift of its length and says so; a refused file leaves
    // the table as it was.
    const std::string text = "m: matrix, l=0.2, rm21=-0.1;\nd: drift, l=1;\nring: line=(m, d);\n";
    ResetAllTables();
    for (int k = 1; k <= AuxSetCount; ++k) AuxMatrixSets[k].Name = "S" + std::to_string(k);
    const TMadxDecodeResult full = DecodeText(text, false);
    ASSERT_EQ(full.ResultCode, MadxDecoded);
    EXPECT_EQ(UnitType[1].str(), "DRIFT");
    EXPECT_EQ(UnitLength[1], 0.2);
    EXPECT_EQ(full.Messages, std::vector<std::string>{"m Set as DRIFT. The table of user matrices is full (25 sets)."});
    for (int k = 1; k <= AuxSetCount; ++k) EXPECT_EQ(AuxMatrixSets[k].Name.str(), "S" + std::to_string(k));
    ResetAllTables();
    const TMadxDecodeResult refused =
        DecodeText("m: matrix, l=0.2, rm21=-0.1;\ns: drift, l=1e-200;\nring: line=(m, s);\n", false);
    EXPECT_TRUE(refused.Refused);
    EXPECT_EQ(FreeMatrixSet(), 1) << "no user matrix is left behind";
    // Kicks and second-order terms are named as left out.
    ResetAllTables();
    const TMadxDecodeResult kicked = DecodeText("m: matrix, l=0.2, kick2=1e-3, tm111=2;\nring: line=(m);\n", false);
    EXPECT_EQ(kicked.Messages,
              std::vector<std::string>{"m MATRIX read to first order: its kicks and second-order terms are left out."});
}

// A marker with a length, which the program's optics take as a drift of it, is written as that drift: MAD-X gives
// the ring the program's tunes.
TEST_F(WritMAD8Test, MarkerWithALengthKeepsItInTheFile) {
    // MAD-X 5.09.03, TWISS of the file written with either sign choice (as the run test above makes it, with
    // set, format="24.16g"): those of the ring with its drift, q1 = 2.094334465396974, q2 = 1.195147335248791; the
    // marker written as a MARKER lost 0.6 m of the circumference and gave q1 = 2.078355658, q2 = 1.175638819.
    ExpectMadxCoupledTunes(BuildMarkerRing, 2.094334465396974, 1.195147335248791,
                           [](bool, const std::string& how, const TMadxFileResult& w) {
        EXPECT_NE(std::find(w.FileLines.begin(), w.FileLines.end(), "MK: DRIFT, L=0.6;"), w.FileLines.end()) << how;
    });
}

// The path length of a user's matrix enters the transition gamma: the orbit of the dispersion is shorter by the
// matrix's R51 Dx + ... + R56 beyond the drift's L / gamma^2, as MAD-X's momentum compaction takes its MATRIX.
TEST_F(WritMAD8Test, UserMatrixPathLengthGivesMadxTheTransitionGamma) {
    // MAD-X 5.09.03 TWISS of tests/data/madx/ring_user_matrix.madx, the file the writer makes of the ring with the
    // path term, and of that file with the drift's RM56: gammatr printed to ten digits (alfa = 1 / gammatr^2 is
    // per dp/p, its 1 / gamma^2 undoing the velocity part of R56). Without the matrix's path length the program
    // gave 2.044214 for both.
    struct Case {
        const char* name;
        int (*build)();
        double gammaT;
    };
    const Case cases[] = {{"the matrix's kick and path length", BuildMatrixRing, 2.04398401},
                          {"with 0.05 m of its own R56", BuildMatrixRingWithPathTerm, 2.047700502}};
    for (const Case& c : cases) {
        ResetAllTables();
        c.build();
        TProgramOptics p;
        ASSERT_TRUE(ProgramOptics(p)) << c.name;
        ExpectClose(p.gammaT, c.gammaT, 5e-9, 0, c.name);
    }
}

}  // namespace
}  // namespace latticor::testing
