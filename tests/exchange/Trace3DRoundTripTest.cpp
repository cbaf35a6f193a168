// The TRACE-3D file the program writes, read back: every unit kind the writer carries comes back unit for unit,
// with its name, faces, roll and vanes and the same matrices; MAD-X rings of skew quadrupoles and of rolled bends
// with faces keep their mode tunes and transition energy through the file; values at the ends of the ranges
// the program holds come back to the file's 15 digits; a file cut short anywhere is refused with its last line
// and the tables as they were; foreign files without the writer's comments read as before.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "exchange/LoadTr3D.h"
#include "exchange/WritTr3D.h"
#include "platform/FileAccess.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

constexpr double Deg = std::numbers::pi / 180;

std::string Joined(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return text;
}

// The file the writer builds of the lattice as it stands.
std::string WrittenFile() {
    TTrace3DFileResult w;
    Trace3DFile("00:00:00", w);
    EXPECT_EQ(w.Status, 0);
    return Joined(w.FileLines);
}

// Reads the file the writer builds of the lattice as it stands back into the tables.
void ReadBackWrittenFile() {
    TTrace3DDecodeResult r;
    DecodeTrace3DFile(WrittenFile(), r);
    ASSERT_FALSE(r.Refused);
    EXPECT_EQ(r.Messages, std::vector<std::string>{}) << "the program's own file raises no problem";
}

// Every field of a unit that the file carries, in the program's own units (strengths through the accessors,
// which convert field values with the beam's rigidity).
struct TKept {
    std::string Name, Type;
    double Length, AngleX, AngleZ, Edge1, Edge2, HalfGap, Fringe, K, Skew, ThinKL, Solenoid, Voltage, Frequency,
        Phase, Modulation, Roll;
    int Ramp;
};

TKept KeptOf(int i) {
    const bool rf = UnitType[i] == "RFCAV" || UnitType[i].view().starts_with("RFQC");
    const bool gapped = rf || UnitType[i] == "SBEND" || UnitType[i] == "RBEND";
    return {UnitName[i].str(),   Trim(UnitType[i].view()), UnitLength[i],    BendAngleXOf(i),
            BendAngleZOf(i),     EdgeAngle1[i],            EdgeAngle2[i],    gapped ? HalfGap[i] : 0,
            FringeInt[i],        QuadKOf(i),               SkewQuadKOf(i),   ThinQuadKLOf(i),
            SolenoidKOf(i),      RFVoltage[i],             rf ? RFFrequencyOf(i) : 0,
            rf ? SyncPhase[i] : 0, VaneModulation[i],      RollAngle[i],     rf ? UnitGroupCode[i] & 1 : 0};
}

std::vector<TKept> KeptUnits() {
    std::vector<TKept> v;
    for (int i = 1; i <= UnitCount; ++i) v.push_back(KeptOf(i));
    return v;
}

// The units read back against those written, field by field to rel (phases to abs, modulo 2 pi).
void ExpectSameUnits(const std::vector<TKept>& written, double rel, double phaseAbs) {
    ASSERT_EQ(UnitCount, static_cast<int>(written.size()));
    for (int i = 1; i <= UnitCount; ++i) {
        const TKept& a = written[static_cast<std::size_t>(i - 1)];
        const TKept b = KeptOf(i);
        const std::string what = std::to_string(i) + " " + a.Name + " (" + a.Type + ")";
        EXPECT_EQ(b.Name, a.Name) << what;
        EXPECT_EQ(b.Type, a.Type) << what;
        EXPECT_EQ(b.Ramp, a.Ramp) << what;
        const std::pair<const char*, std::pair<double, double>> fields[] = {
            {"length", {b.Length, a.Length}},        {"horizontal angle", {b.AngleX, a.AngleX}},
            {"vertical angle", {b.AngleZ, a.AngleZ}}, {"entrance face", {b.Edge1, a.Edge1}},
            {"exit face", {b.Edge2, a.Edge2}},        {"half gap", {b.HalfGap, a.HalfGap}},
            {"fringe integral", {b.Fringe, a.Fringe}}, {"k", {b.K, a.K}},
            {"skew k", {b.Skew, a.Skew}},             {"thin kL", {b.ThinKL, a.ThinKL}},
            {"solenoid", {b.Solenoid, a.Solenoid}},   {"voltage", {b.Voltage, a.Voltage}},
            {"frequency", {b.Frequency, a.Frequency}}, {"modulation", {b.Modulation, a.Modulation}},
            {"roll", {b.Roll, a.Roll}}};
        for (const auto& [field, v] : fields) ExpectClose(v.first, v.second, rel, 0, what + ": " + field);
        ExpectClose(std::remainder(b.Phase - a.Phase, 2 * Pi), 0, 0, phaseAbs, what + ": phase");
    }
}

// The matrices of units 1..N as 36 numbers each, and their product over the lattice.
std::vector<std::vector<double>> Matrices() {
    std::vector<std::vector<double>> all;
    std::vector<double> p(36, 0);
    for (int k = 0; k < 6; ++k) p[7 * k] = 1;
    for (int i = 1; i <= UnitCount; ++i) {
        std::vector<double> m;
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 6; ++c) m.push_back(RTable(r, c)[i]);
        std::vector<double> q(36, 0);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                for (int k = 0; k < 6; ++k) q[6 * r + c] += m[6 * r + k] * p[6 * k + c];
        p = q;
        all.push_back(m);
    }
    all.push_back(p);
    return all;
}

void ExpectSameMatrices(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b,
                        double tol) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t u = 0; u < a.size(); ++u)
        for (std::size_t k = 0; k < 36; ++k)
            ExpectClose(b[u][k], a[u][k], tol, tol,
                        (u + 1 == a.size() ? std::string("product") : "unit " + std::to_string(u + 1)) + " R" +
                            std::to_string(k / 6 + 1) + std::to_string(k % 6 + 1));
}

// Protons of 10 MeV at the entrance with the RF on.
void TenMeVProtons() {
    RFOn = true;
    KinEnergy[1] = 0.010;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
}

// A line of every unit kind the writer carries, each with values that the file's decimals do not hold exactly:
// bends to both sides and upwards with faces, gaps and fringe integrals, one rolled; quadrupoles upright and
// rolled, in both the normalised and the field form; a rolled thin lens; skew quadrupoles upright and rolled; a
// solenoid, a rotation, a cavity of its own frequency and phase and an RFQ vane period. It ends with a
// quadrupole of 200 mm.
void BuildEveryKind() {
    int n = 0;
    auto unit = [&n](const char* name, const char* type, double length, bool normalised = true) {
        PutUnit(++n, name, type, length, normalised);
        return n;
    };
    unit("DRIFT-LONG-N", "DRIFT", 0.7531);
    int i = unit("QF", "QUADR", 0.3);
    QuadK[i] = -1.234567891234;
    i = unit("QR", "QUADR", 0.25, false);
    QuadK[i] = 8.7654321, RollAngle[i] = 0.0523;
    i = unit("TQ", "THINQ", 0);
    ThinQuadKL[i] = 0.345678, RollAngle[i] = -0.4;
    i = unit("SQ", "SKEWQ", 0.2);
    SkewQuadK[i] = 0.9876;
    i = unit("SR", "SKEWQ", 0.2, false);
    SkewQuadK[i] = -0.5, RollAngle[i] = 0.2;
    i = unit("BH", "SBEND", 1.3);
    BendAngleX[i] = 0.2345, EdgeAngle1[i] = 0.05, EdgeAngle2[i] = -0.03, HalfGap[i] = 0.035, FringeInt[i] = 0.6;
    QuadK[i] = 0.0123;
    i = unit("BR", "SBEND", 0.9);
    BendAngleX[i] = -0.15, EdgeAngle1[i] = -0.02, EdgeAngle2[i] = 0.04, HalfGap[i] = 0.02, FringeInt[i] = 0.45;
    i = unit("BV", "SBEND", 0.7);
    BendAngleZ[i] = 0.08, EdgeAngle1[i] = 0.01, EdgeAngle2[i] = 0.02, HalfGap[i] = 0.03, FringeInt[i] = 0.5;
    i = unit("BT", "SBEND", 1.1);
    BendAngleX[i] = 0.1, EdgeAngle1[i] = 0.05, EdgeAngle2[i] = 0.05, QuadK[i] = -0.02, RollAngle[i] = 0.3;
    i = unit("SO", "SOLEN", 0.4);
    SolenoidK[i] = 0.3;
    i = unit("R7", "ROTPL", 0);
    RollAngle[i] = 7.123 * Deg;
    i = unit("C1", "RFCAV", 0.25, false);
    RFVoltage[i] = 300, RFFrequency[i] = 352.2, SyncPhase[i] = -20.5 * Deg, UnitGroupCode[i] = 1;
    unit("D2", "DRIFT", 0.4);
    // Half a vane period each at 10 MeV: beta lambda / 2.
    const double g = 1 + 0.010 / 0.93827208816, beta = std::sqrt(1 - 1 / (g * g));
    for (const char* type : {"RFQC1", "RFQC2"}) {
        i = unit(type[4] == '1' ? "RQ1" : "RQ2", type, beta * 299792458.0 / 352.2e6 / 2, false);
        HalfGap[i] = 0.004, VaneModulation[i] = 1.8, RFVoltage[i] = 120, RFFrequency[i] = 352.2;
        SyncPhase[i] = -60 * Deg, UnitGroupCode[i] = 1;
    }
    unit("D3", "DRIFT", 0.3);
    i = unit("QL", "QUADR", 0.2);
    QuadK[i] = 2.5;
    UnitCount = n;
}

using Trace3DRoundTripTest = LatticorTest;

// The program's own file of every unit kind: the same units, names, lengths, strengths, faces, rolls and vanes,
// and the same matrices, unit by unit and over the line, with the energy profile the cavity and the cells give.
TEST_F(Trace3DRoundTripTest, EveryUnitKindComesBackUnitForUnitWithTheSameMatrices) {
    BuildEveryKind();
    TenMeVProtons();
    ASSERT_TRUE(ComputeMatrices());
    ASSERT_GT(std::fabs(KinEnergy[UnitCount + 1] - KinEnergy[1]), 1e-5) << "the cavity and the cells act";
    const std::vector<TKept> written = KeptUnits();
    const std::vector<std::vector<double>> before = Matrices();
    std::vector<double> energies;
    for (int i = 1; i <= UnitCount + 1; ++i) energies.push_back(KinEnergy[i]);

    ASSERT_NO_FATAL_FAILURE(ReadBackWrittenFile());
    ASSERT_TRUE(ComputeMatrices());
    // 15 digits in the file's units and a conversion each way.
    ExpectSameUnits(written, 1e-14, 1e-12);
    ExpectSameMatrices(before, Matrices(), 1e-9);
    for (int i = 1; i <= UnitCount + 1; ++i)
        ExpectClose(KinEnergy[i], energies[static_cast<std::size_t>(i - 1)], 1e-13, 0, "energy at " + std::to_string(i));
}

// Rings decoded from MAD-X, written and read back: eight FODO cells with skew quadrupoles (K1S, read as
// rolled quadrupoles) keep MAD-X's normal-mode tunes, and the ring of sector bends rolled by +-0.3 rad with
// faces and a gradient MAD-X's transition energy, with the same mode tunes; the 16 bends come back as 16 bends.
TEST_F(Trace3DRoundTripTest, MadxRingsOfSkewQuadrupolesAndRolledBendsKeepTheirOptics) {
    struct Case {
        const char* file;
        double q1, q2, gammaTr;  // MAD-X's values of the fixture (its header says how each was made)
        bool repeat;
    };
    const Case cases[] = {{"ring_skew_quads.madx", 2.088684745419366, 1.405428058914165, 0, false},
                          {"ring_rolled.madx", 0, 0, 1.618322800559234, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ResetAllTables();
        ASSERT_EQ(DecodeFixture(c.file, false).ResultCode, MadxDecoded);
        if (c.repeat) RepeatUnits(UnitCount - 1, 8);
        ASSERT_TRUE(AnalyseRolledRing(true));
        const double q1 = TuneMode1, q2 = TuneMode2, gammaTr = GammaTransition;
        // MAD-X prints 16 digits; the sums of the two codes differ in their last bits.
        if (c.q1 != 0) {
            ExpectClose(q1, c.q1, 1e-10, 0, "q1 before");
            ExpectClose(q2, c.q2, 1e-10, 0, "q2 before");
        }
        if (c.gammaTr != 0) {
            ExpectClose(gammaTr, c.gammaTr, 1e-10, 0, "gamma_t before");
        }
        int bends = 0;
        for (int i = 1; i <= UnitCount; ++i) bends += UnitType[i] == "SBEND";
        EXPECT_EQ(bends, 16);
        const int units = UnitCount;
        // The sextupoles leave as drifts: the tunes on the axis do not see them.
        std::vector<TKept> written = KeptUnits();
        for (TKept& k : written)
            if (k.Type == "SEXTU") k.Type = "DRIFT", k.Roll = 0;

        ASSERT_NO_FATAL_FAILURE(ReadBackWrittenFile());
        ASSERT_EQ(UnitCount, units) << "no edge placeholders, no rotations of their own";
        ExpectSameUnits(written, 1e-14, 0);
        ASSERT_TRUE(AnalyseRolledRing(true));
        // The same ring to the 15 digits of the file.
        ExpectClose(TuneMode1, q1, 1e-12, 0, "q1 read back");
        ExpectClose(TuneMode2, q2, 1e-12, 0, "q2 read back");
        ExpectClose(GammaTransition, gammaTr, 1e-12, 0, "gamma_t read back");
    }
}

// The extremes the program itself holds, every unit kind the writer takes: names of 12 characters holding a
// quote, ";", "&" and "$", a blank name, lengths from 1e-150 m to 1e6 m, strengths large and small, negative
// angles. Each comes back to the file's precision: 15 significant digits in mm, degrees, T/m, gauss and MV/m, and
// a rounding of each unit conversion, within 1e-14 of the value.
TEST_F(Trace3DRoundTripTest, ExtremeValuesComeBackToTheFilesFifteenDigits) {
    int n = 0;
    auto unit = [&n](const char* name, const char* type, double length, bool normalised = true) {
        PutUnit(++n, name, type, length, normalised);
        return n;
    };
    unit("Q'F;1&$ X  Z", "DRIFT", 1e-150);
    unit("            ", "DRIFT", 1e6);
    int i = unit("QBIG", "QUADR", 1e-6);
    QuadK[i] = -1e8;
    i = unit("QSMALL", "QUADR", 1e5);
    QuadK[i] = 1e-12, RollAngle[i] = -3.1;
    i = unit("QFIELD", "QUADR", 0.5, false);
    QuadK[i] = -123456.789012345;
    i = unit("TBIG", "THINQ", 0);
    ThinQuadKL[i] = 1e7;
    i = unit("TSMALL", "THINQ", 0);
    ThinQuadKL[i] = -1e-9, RollAngle[i] = 1e-12;
    i = unit("MP2", "MPOLE", 0);
    MultipoleOrder[i] = 2, MultipoleKnL[i] = 0.7;
    i = unit("SKBIG", "SKEWQ", 2e-3);
    SkewQuadK[i] = 5e6, RollAngle[i] = -1.5;
    i = unit("BNEG", "SBEND", 3.0);
    BendAngleX[i] = -2.1, EdgeAngle1[i] = -1.2, EdgeAngle2[i] = 1.1, HalfGap[i] = 1e-4, FringeInt[i] = 1;
    QuadK[i] = -0.75;
    i = unit("BTINY", "SBEND", 1e3);
    BendAngleX[i] = 1e-9, HalfGap[i] = 0.5, FringeInt[i] = 1e-3;
    i = unit("BDOWN", "SBEND", 2e-6);
    BendAngleZ[i] = -0.5, EdgeAngle1[i] = 0.3, HalfGap[i] = 0, FringeInt[i] = 0.5;
    i = unit("SOL", "SOLEN", 1e-3, false);
    SolenoidK[i] = 100;
    i = unit("ROT", "ROTPL", 0);
    RollAngle[i] = -3.14159;
    UnitCount = n;
    KinEnergy[1] = 1e-3;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    ASSERT_TRUE(ComputeMatrices());
    std::vector<TKept> written = KeptUnits();
    // A multipole of order 2 leaves as TRACE-3D's thin lens, of its strength.
    for (TKept& k : written)
        if (k.Type == "MPOLE") k.Type = "THINQ", k.ThinKL = 0.7;

    ASSERT_NO_FATAL_FAILURE(ReadBackWrittenFile());
    ASSERT_TRUE(ComputeMatrices());
    ExpectSameUnits(written, 1e-14, 0);
    EXPECT_TRUE(UnitName[2] == BlankName) << "the blank name stays blank";
}

// The program's own file cut anywhere before its namelist's end: inside the last quadrupole's 200 mm ("20"),
// at any line end that drops the units behind it, inside a beam line. Each is refused, naming the line where the
// text ends, with every table as it was; only the line end after "&END" may go.
TEST_F(Trace3DRoundTripTest, AFileCutShortAnywhereIsRefusedWithItsLastLine) {
    BuildEveryKind();
    TenMeVProtons();
    const std::string whole = WrittenFile();
    const std::size_t at = whole.rfind("    200.0000\r\n");
    ASSERT_NE(at, std::string::npos) << whole;

    // The lattice read from the whole file, which no refused read may change.
    TTrace3DDecodeResult r;
    DecodeTrace3DFile(whole, r);
    ASSERT_EQ(UnitCount, 18);
    ASSERT_TRUE(ComputeMatrices());
    UserTitle = "as before";
    const std::vector<TKept> standing = KeptUnits();
    int lines = 0, refused = 0;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        if (cut > 0 && whole[cut - 1] == '\n') ++lines;
        const std::string text = whole.substr(0, cut);
        DecodeTrace3DFile(text, r);
        if (text.ends_with("&END") || text.ends_with("&END\r")) {
            EXPECT_EQ(r.Status, 0) << "only the line end after &END is gone";
            ASSERT_TRUE(ComputeMatrices());
            ASSERT_NO_FATAL_FAILURE(ExpectSameUnits(standing, 0, 0));
            continue;
        }
        ++refused;
        SCOPED_TRACE("cut after byte " + std::to_string(cut));
        ASSERT_TRUE(r.Refused);
        ASSERT_EQ(r.Status, StatusFileEndsEarly);
        EXPECT_EQ(r.StopLine, std::max(1, lines + (text.empty() || text.ends_with('\n') ? 0 : 1)));
        EXPECT_EQ(UserTitle.str(), "as before");
        ASSERT_NO_FATAL_FAILURE(ExpectSameUnits(standing, 0, 0));
    }
    EXPECT_EQ(refused, static_cast<int>(whole.size()) - 2);

    // Through the file: the quadrupole's 200 mm cut to 20, and a cut after the line of the first unit.
    const fs::path file = fs::temp_directory_path() / ("latticor-t3d-cut-" + std::to_string(::getpid()) + ".t3d");
    LatticeName = "before";
    const std::size_t firstUnit = whole.find("\r\n", whole.find("; TRANSPORT SYSTEM") + 20) + 2;
    for (const std::string& text : {whole.substr(0, at + 6), whole.substr(0, firstUnit)}) {
        std::ofstream(file, std::ios::binary) << text;
        int line = 1;
        for (char ch : text) line += ch == '\n';
        if (text.ends_with('\n')) --line;
        EXPECT_EQ(LoadTrace3DFile(file.string(), r), StatusFileEndsEarly);
        EXPECT_EQ(r.StopLine, line);
        EXPECT_EQ(LatticeName.str(), "before");
        ASSERT_NO_FATAL_FAILURE(ExpectSameUnits(standing, 0, 0));
    }
    fs::remove(file);
}

// Files from elsewhere: a namelist ends with &END, $END or a "/" after its last value, in any letter case, with or
// without a line end; one without any end is refused. Without the writer's comment names an edge beside a bend is
// still its face (its radius checked against the bend's), an edge beside no bend stays a placeholder, rotations
// stay rotations, and the units are named by their positions.
TEST_F(Trace3DRoundTripTest, ForeignFilesEndTheirNamelistAndKeepTheirElements) {
    struct EndCase {
        const char* end;
        bool read;
    };
    const EndCase ends[] = {{"&END\n", true}, {"&end", true},      {" $END\r\n", true}, {" NT(9)=1 A(1,9)=1 /\n", true},
                            {"", false},      {"&EN\n", false},    {"&DATA\n", false}};
    for (const EndCase& e : ends) {
        ResetAllTables();
        TTrace3DDecodeResult r;
        DecodeTrace3DFile(std::string("&DATA\n NT(1)=1 A(1,1)=100\n") + e.end, r);
        EXPECT_EQ(r.Status, e.read ? 0 : StatusFileEndsEarly) << e.end;
        EXPECT_EQ(UnitCount, e.read ? (std::string(e.end).find("NT") != std::string::npos ? 2 : 1) : 0) << e.end;
    }

    ResetAllTables();
    const std::string file = "&DATA\n"
                             " NT(1)=9 A(1,1)=-5 A(2,1)=2000 A(3,1)=60 A(4,1)=0.5 A(5,1)=2.8\n"
                             " NT(2)=8 A(1,2)=30 A(2,2)=2000 A(3,2)=0 A(4,2)=0\n"
                             " NT(3)=9 A(1,3)=3 A(2,3)=1500 A(3,3)=60 A(4,3)=0.5 A(5,3)=2.8\n"
                             " NT(4)=1 A(1,4)=100\n"
                             " NT(5)=9 A(1,5)=4 A(2,5)=1000\n"
                             " NT(6)=15 A(1,6)=10 A(2,6)=1 A(3,6)=0 A(4,6)=0\n"
                             " NT(7)=3 A(1,7)=5 A(2,7)=200\n"
                             " NT(8)=15 A(1,8)=-10 A(2,8)=1 A(3,8)=0 A(4,8)=0\n"
                             "&END\n";
    TTrace3DDecodeResult r;
    DecodeTrace3DFile(file, r);
    ASSERT_EQ(UnitCount, 6);
    const char* names[] = {"U-8-1", "U-1-2", "NotSupported", "U-15-4", "U-3-5", "U-15-6"};
    const char* types[] = {"SBEND", "DRIFT", "EDGE", "ROTPL", "QUADR", "ROTPL"};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(UnitName[i].str(), names[i - 1]);
        EXPECT_EQ(UnitType[i].str(), types[i - 1]);
    }
    ExpectClose(EdgeAngle1[1], 5 * Deg, 1e-15, 0, "entrance face, TRACE-3D's sign reversed");
    ExpectClose(EdgeAngle2[1], -3 * Deg, 1e-15, 0, "exit face");
    ExpectClose(HalfGap[1], 0.03, 1e-15, 0, "half of the 60 mm gap");
    EXPECT_EQ(FringeInt[1], 0.5);
    EXPECT_EQ(RollAngle[5], 0) << "the rotations without comment names stay units of their own";
    EXPECT_EQ(r.Messages,
              std::vector<std::string>({"File line 4: the radius of the EDGE (1500 mm) is not that of its bend (2000 "
                                        "mm). The bend's radius is used.",
                                        "\"EDGE\" detected. This element is not supported by Latticor."}));
}

// Comment names from elsewhere: units of one name join a series only where they are equal in kind and data,
// the others are given names of their own and listed; blank names are no series.
TEST_F(Trace3DRoundTripTest, ForeignUnitsShareANameOnlyWithEqualData) {
    const std::string file = "&DATA\n"
                             " CMT(1)='DRIFT' NT(1)=1 A(1,1)=500\n"
                             " CMT(2)='DRIFT' NT(2)=1 A(1,2)=1500\n"
                             " CMT(3)='Q' NT(3)=3 A(1,3)=5 A(2,3)=200\n"
                             " CMT(4)='Q' NT(4)=3 A(1,4)=5 A(2,4)=200\n"
                             " CMT(5)='DRIFT' NT(5)=1 A(1,5)=500\n"
                             " CMT(6)='  ' NT(6)=1 A(1,6)=100\n"
                             " CMT(7)='  ' NT(7)=1 A(1,7)=200\n"
                             "&END\n";
    TTrace3DDecodeResult r;
    DecodeTrace3DFile(file, r);
    ASSERT_EQ(UnitCount, 7);
    const char* names[] = {"DRIFT", "DRIFT.2", "Q", "Q", "DRIFT", "", ""};
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(UnitName[i].str(), names[i - 1]) << i;
    EXPECT_EQ(UnitLength[2], 1.5);
    EXPECT_EQ(r.Messages, std::vector<std::string>({"Unit 2 named DRIFT:", "  not the kind or data of unit 1 of that "
                                                    "name: renamed DRIFT.2, a series of its own."}));
}

// A UTF-8 byte-order mark before the first line is nothing: the title is the line itself.
TEST_F(Trace3DRoundTripTest, AByteOrderMarkIsNothing) {
    TTrace3DDecodeResult r;
    DecodeTrace3DFile("\xEF\xBB\xBF&DATA  a line\n NT(1)=1 A(1,1)=100\n&END\n", r);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(UserTitle.str(), "&DATA  a line");
    EXPECT_EQ(UnitCount, 1);
}

// Nothing after the end of the namelist is lattice: a file whose end mark is not its last line, cut behind it,
// reads as the namelist alone.
TEST_F(Trace3DRoundTripTest, NothingAfterTheEndMarkIsRead) {
    const char* const files[] = {
        "&DATA\n NT(1)=1 A(1,1)=100\n&END\n NT(2)=3 A(1,2)=12.5 A(2,2)=20\n",
        "&DATA\n NT(1)=1 A(1,1)=100 /\n NT(2)=3 A(1,2)=12.5 A(2,2)=20\n",
        "&DATA\n NT(1)=1 A(1,1)=100\n$END\n&DATA\n NT(2)=3 A(1,2)=12.5 A(2,2)=20\n&END\n",
    };
    for (const char* f : files) {
        SCOPED_TRACE(f);
        ResetAllTables();
        TTrace3DDecodeResult r;
        DecodeTrace3DFile(f, r);
        EXPECT_EQ(r.Status, 0);
        ASSERT_EQ(UnitCount, 1);
        EXPECT_EQ(UnitType[1], "DRIFT");
        EXPECT_EQ(UnitType[2], BlankType);
    }
}

// A first line is the lattice's title only where it holds more than the mark that opens the namelist: "&DATA"
// alone, as the program writes it and as many files begin, leaves the lattice untitled, also where a load before
// gave it a title.
TEST_F(Trace3DRoundTripTest, TheMarkThatOpensTheNamelistIsNoTitle) {
    const std::pair<const char*, const char*> cases[] = {
        {"&DATA", "Untitled - click here to edit"},
        {"  $data  ", "Untitled - click here to edit"},
        {"&DATA ; the namelist", "Untitled - click here to edit"},
        {"&DATA  a line to the target", "&DATA  a line to the target"},
        {"LINE 3 $DATA", "LINE 3 $DATA"},
    };
    for (const auto& [first, title] : cases) {
        SCOPED_TRACE(first);
        ResetAllTables();
        UserTitle = "the title of a load before";
        TTrace3DDecodeResult r;
        DecodeTrace3DFile(std::string(first) + "\n NT(1)=1 A(1,1)=100\n&END\n", r);
        EXPECT_EQ(r.Status, 0);
        ASSERT_EQ(UnitCount, 1);
        EXPECT_EQ(UserTitle.str(), title);
    }
    // The program's own file, read back.
    UserTitle = "a title";
    ReadBackWrittenFile();
    EXPECT_EQ(UserTitle.str(), "Untitled - click here to edit");
}

// A ring written and read back into a new lattice, whose beam is the default one: the file's quadrupoles are given
// by their fields, so the file's energy W is read for the beam particle in memory and said, and the ring has its
// mode tunes again. For another particle in memory the energy is not read, and both beams are named.
TEST_F(Trace3DRoundTripTest, TheFilesEnergyIsReadForTheParticleInMemory) {
    ResetAllTables();
    ASSERT_EQ(DecodeFixture("ring_skew_quads.madx", false).ResultCode, MadxDecoded);
    ASSERT_TRUE(AnalyseRolledRing(true));
    const double q1 = TuneMode1, q2 = TuneMode2, energy = KinEnergy[1];
    const std::string file = WrittenFile();

    ResetAllTables();
    const double initial = KinEnergy[1];
    ASSERT_GT(std::fabs(initial - energy), 1e-3) << "the new lattice's beam has another energy";
    TTrace3DDecodeResult r;
    DecodeTrace3DFile(file, r);
    ASSERT_EQ(r.Messages.size(), 3u);
    EXPECT_TRUE(r.Messages[0].starts_with("The beam energy is read from the file: W = 1061.72791")) << r.Messages[0];
    EXPECT_EQ(r.Messages[1], "  the energy in memory was " + FloatToStr(initial) + " GeV per nucleon (W = " +
                                 FloatToStr(1000 * initial) + " MeV).");
    EXPECT_EQ(r.Messages[2],
              "  Quadrupoles and solenoids are given by fields: they focus as in the file at its energy.");
    ExpectClose(KinEnergy[1], energy, 1e-14, 0, "15 digits of W in MeV");
    ASSERT_TRUE(AnalyseRolledRing(true));
    ExpectClose(TuneMode1, q1, 1e-12, 0, "q1 read back");
    ExpectClose(TuneMode2, q2, 1e-12, 0, "q2 read back");

    ResetAllTables();
    MassNumber = 2, RestMass = 1.87561294257, ChargeState = 1;
    DecodeTrace3DFile(file, r);
    ASSERT_EQ(r.Messages.size(), 4u);
    EXPECT_EQ(r.Messages[0], "The file's beam is not the beam particle in memory: its energy is not read.");
    EXPECT_TRUE(r.Messages[1].starts_with("  File: ER = 938.27208816 MeV, Q = 1, W = 1061.72791")) << r.Messages[1];
    EXPECT_EQ(r.Messages[2], "  Memory: ER = 1875.61294257 MeV, Q = 1, " + FloatToStr(initial) +
                                 " GeV per nucleon (W = " + FloatToStr(2000 * initial) + " MeV).");
    EXPECT_EQ(KinEnergy[1], initial);
}

// A line of a drift, a gap of 0.05 m at 352.2 MHz (0.4 beta lambda for protons of 10 MeV) whose data set gives
// it a field of its own (the harmonics A1 = 1, A3 = 0.3), accelerating a particle of the given charge, and a
// quadrupole.
void BuildOwnFieldCavityLine(int charge) {
    PutUnit(1, "D1", "DRIFT", 0.3);
    PutUnit(2, "C1", "RFCAV", 0.05, false);
    RFVoltage[2] = 300, RFFrequency[2] = 352.2, UnitGroupCode[2] = 1;
    SyncPhase[2] = (charge < 0 ? -160 : -20.5) * Deg;
    PutUnit(3, "D2", "DRIFT", 0.4);
    PutUnit(4, "QL", "QUADR", 0.2);
    QuadK[4] = 2.5;
    UnitCount = 4;
    ChargeState = charge;
    TCavitySet& s = AuxCavitySets[1];
    s.Name = "C1";
    s.Steps = 12, s.Slices = 1, s.TotalLength = 0.05;
    s.Harmonics.Fill(0);
    s.Harmonics[1] = 1, s.Harmonics[2] = 0.3;
    for (int k = 1; k <= 12; ++k) s.NormHarmonics[k] = s.Harmonics[k] * (Pi / 2) / (1 - 0.3 / 3);
    TenMeVProtons();
}

// TRACE-3D's cavity is read as one gap of the program's default field. A cavity whose data set gives it a field
// of its own is written as that field of the same gain on crest and the same crest phase, for either charge, and
// the list says that its own focusing is lost; read back into a lattice without the set, it gives the beam the
// gain it gave (to the second-order effect of the speed changing inside it).
// Before, the file held the default field's phase and voltage, and the gain came back 6 % larger.
TEST_F(Trace3DRoundTripTest, CavityOfItsOwnFieldKeepsItsGainForEitherCharge) {
    for (int charge : {1, -1}) {
        const std::string what = "charge " + std::to_string(charge);
        ResetAllTables();
        BuildOwnFieldCavityLine(charge);
        ASSERT_TRUE(ComputeMatrices()) << what;
        const double gain = KinEnergy[UnitCount + 1] - KinEnergy[1];
        EXPECT_GT(gain, 2e-4) << what << ": the cavity accelerates";
        TTrace3DFileResult w;
        Trace3DFile("00:00:00", w);
        EXPECT_EQ(std::count(w.Messages.begin(), w.Messages.end(),
                             "   2. RF cavity C1 has a field profile of its own: written as the default field of the "
                             "same gain on crest and crest phase, which focuses otherwise."),
                  1)
            << what;
        // The lattice the file is read into holds no cavity set.
        AuxCavitySets[1] = TCavitySet{};
        TTrace3DDecodeResult r;
        DecodeTrace3DFile(Joined(w.FileLines), r);
        ASSERT_FALSE(r.Refused) << what;
        ASSERT_EQ(UnitCount, 4) << what;
        EXPECT_EQ(ChargeState, charge) << what;
        ASSERT_TRUE(ComputeMatrices()) << what;
        ExpectClose(KinEnergy[UnitCount + 1] - KinEnergy[1], gain, 2e-3, 0, what + ": gain read back");
    }
}

}  // namespace
}  // namespace latticor::testing
