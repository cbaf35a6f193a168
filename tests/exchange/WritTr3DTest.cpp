// The TRACE-3D writer: the fixed lines of an empty lattice with the beam and entry values, the element lines
// of each unit kind with their numbering (bends and skew quadrupoles three elements, an RFQ pair one), the
// replacements by drifts and their messages, and the saved file's line ends.
#include "exchange/WritTr3D.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "exchange/ExchangeFiles.h"
#include "exchange/LoadTr3D.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

constexpr double Deg = std::numbers::pi / 180;

void Unit(int i, const char* name, const char* type, double length, bool normalised = true) {
    CopyUnitRow(i, 0);
    UnitName[i] = name;
    UnitType[i] = type;
    UnitLength[i] = length;
    NormalisedDef[i] = normalised;
}

// The element lines of a built file: those between "; TRANSPORT SYSTEM" and "; CONTROL AND GRAPH PARAMETERS".
std::vector<std::string> ElementLines(const TTrace3DFileResult& r) {
    std::vector<std::string> e;
    bool in = false;
    for (const std::string& l : r.FileLines) {
        if (l == "; CONTROL AND GRAPH PARAMETERS") in = false;
        if (in) e.push_back(l);
        if (l == "; TRANSPORT SYSTEM") in = true;
    }
    return e;
}

// Modified Bessel function I0 from its power series, sum over (x/2)^2k / (k!)^2.
double SeriesI0(double x) {
    double term = 1, sum = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / 2) * (x / 2) / (k * k);
        sum += term;
    }
    return sum;
}

using WritTr3DTest = LatticorTest;

TEST_F(WritTr3DTest, EmptyLatticeGivesTheFourteenFixedLines) {
    LatticeName = "empty";
    RestMass = 0.938272;
    ChargeState = 1;
    MassNumber = 1;
    KinEnergy[1] = 0.1;
    BeamCurrent = 0.001;
    EmittanceX[1] = 1;
    EmittanceZ[1] = 2;
    AlphaX[1] = -1, BetaX[1] = 10, AlphaZ[1] = 0.5, BetaZ[1] = 5;
    BunchedBeam = false;
    TTrace3DFileResult r;
    Trace3DFile("12:34:56", r);
    ASSERT_EQ(r.Status, 0);
    const std::vector<std::string> expected = {
        "&DATA",
        "; LATTICE NAME: empty   12:34:56",
        "; BEAM CHARACTERISTICS",
        "ER=  938.272000 Q=1",
        "W=  100.000000 XI=    1.000000",
        "FREQ=  300.000000",
        "EMITI=    1.000000     2.000000   100.000000",
        "BEAMI= -1.00000000    10.000000   0.50000000     5.000000   0.00000000    20.000000",
        "BEAMCI= 0.0  0.0  0.0  0.0  0.0  0.0",
        "; TRANSPORT SYSTEM",
        "; CONTROL AND GRAPH PARAMETERS",
        "N1= 1 N2=      0 NEL1= 1 NEL2=      0 NP1= 1 NP2=      0",
        "SMAX= 5.0 PQSMAX= 2.0",
        "&END"};
    EXPECT_EQ(r.FileLines, expected);
    EXPECT_EQ(r.Messages,
              std::vector<std::string>({"No rf frequency found. Dummy value of 300 MHz set.", "Trace-3D file written."}));

    // A bunched beam writes its own longitudinal emittance and Twiss values.
    BunchedBeam = true;
    EmittanceLong[1] = 7, AlphaLong[1] = -0.25, BetaLong[1] = 3;
    Trace3DFile("12:34:56", r);
    EXPECT_EQ(r.FileLines[6], "EMITI=    1.000000     2.000000     7.000000");
    EXPECT_EQ(r.FileLines[7], "BEAMI= -1.00000000    10.000000   0.50000000     5.000000  -0.25000000     3.000000");
}

struct TElementCase {
    const char* what;
    std::function<void()> build;            // the units, UnitCount set
    std::vector<std::string> lines;         // the element lines
    std::vector<std::string> messages;      // before "Trace-3D file written."
    int elements;                           // N2
};

TEST_F(WritTr3DTest, ElementLinesAndNumbering) {
    const std::vector<TElementCase> cases = {
        {"drift", [] { Unit(1, "D1", "DRIFT", 2); UnitCount = 1; },
         {"CMT(   1)=' D1 ' NT(   1)=1 A(1,   1)=   2000.0000"}, {}, 1},
        {"horizontal bend without gap, then a drift",
         [] {
             Unit(1, "B", "SBEND", 1);
             BendAngleX[1] = 0.1;
             Unit(2, "D", "DRIFT", 0.5);
             UnitCount = 2;
         },
         {"CMT(   1)=' B ' NT(   1)=9 A(1,   1)=      0.0000 A(2,   1)= -10000.0000 A(3,   1)=0.0 A(4,   1)=0.0 "
          "A(5,   1)=0.0",
          "CMT(  2)=' B ' NT(  2)=8 A(1,  2)=     -5.7296 A(2,  2)= -10000.0000 A(3,  2)=  0.00000000 A(4,  2)=0",
          "CMT(  3)=' B ' NT(  3)=9 A(1,  3)=      0.0000 A(2,  3)= -10000.0000 A(3,  3)=0.0 A(4,  3)=0.0 "
          "A(5,  3)=0.0",
          "CMT(   4)=' D ' NT(   4)=1 A(1,   4)=    500.0000"},
         {}, 4},
        {"vertical bend with gap and edges: the angle keeps its sign",
         [] {
             Unit(1, "V", "SBEND", 1);
             BendAngleZ[1] = 0.1;
             QuadK[1] = 0.02;
             EdgeAngle1[1] = 0.05;
             EdgeAngle2[1] = -0.05;
             HalfGap[1] = 0.025;
             FringeInt[1] = 0.5;
             UnitCount = 1;
         },
         {"CMT(   1)=' V ' NT(   1)=9 A(1,   1)=     -2.8648 A(2,   1)=  10000.0000 A(3,   1)=50.000000000 "
          "A(4,   1)= 0.450000000 A(5,   1)= 2.800000000",
          "CMT(  2)=' V ' NT(  2)=8 A(1,  2)=      5.7296 A(2,  2)=  10000.0000 A(3,  2)=  2.00000000 A(4,  2)=1",
          "CMT(  3)=' V ' NT(  3)=9 A(1,  3)=      2.8648 A(2,  3)=  10000.0000 A(3,  3)=     50.0000 "
          "A(4,  3)=    0.450000 A(5,  3)=    2.800000"},
         {}, 3},
        {"focusing quadrupole", [] { Unit(1, "QF", "QUADR", 0.5, false); QuadK[1] = -10; UnitCount = 1; },
         {"CMT(   1)=' QF ' NT(   1)=3 A(1,   1)=   10.000000 A(2,   1)=    500.0000"}, {}, 1},
        {"thin lens", [] { Unit(1, "TL", "THINQ", 0); ThinQuadKL[1] = 0.4; UnitCount = 1; },
         {"CMT(   1)=' TL ' NT(   1)=2 A(1,   1)=  -2500.0000 A(2,   1)=   2500.0000"}, {}, 1},
        {"solenoid with a free end",
         [] {
             Unit(1, "S", "SOLEN", 0.3, false);
             SolenoidK[1] = 0.15;
             SolenoidEnd2[1] = 1;
             UnitCount = 1;
         },
         {"CMT(   1)=' S ' NT(   1)=5 A(1,   1)=   1500.0000 A(2,   1)=    300.0000"},
         {"   1. Solenoid has slots or free-ends. Not supported by Trace. Replaced by round ends."}, 1},
        {"cavity",
         [] {
             Unit(1, "C", "RFCAV", 0.1, false);
             RFVoltage[1] = 200;
             RFFrequency[1] = 200;
             SyncPhase[1] = -30 * Deg;
             UnitCount = 1;
         },
         {"CMT(   1)=' C ' NT(   1)=12 A(1,   1)=    2.000000 A(2,   1)=    100.0000 A(3,   1)=    -30.0000"}, {}, 1},
        {"skew quadrupole, then a drift",
         [] {
             Unit(1, "SQ", "SKEWQ", 0.2, false);
             SkewQuadK[1] = 2;
             Unit(2, "D", "DRIFT", 1);
             UnitCount = 2;
         },
         {"CMT(   1)=' SQ ' NT(   1)=15 A(1,   1)=45 A(2,   1)=1 A(3,   1)=0 A(4,   1)=0",
          "CMT(  2)=' SQ ' NT(  2)=3 A(1,  2)=   -2.000000 A(2,  2)=    200.0000",
          "CMT(  3)=' SQ ' NT(  3)=15 A(1,  3)=-45 A(2,  3)=1 A(3,  3)=0 A(4,  3)=0",
          "CMT(   4)=' D ' NT(   4)=1 A(1,   4)=   1000.0000"},
         {}, 4},
        {"rotation", [] { Unit(1, "R", "ROTPL", 0); RollAngle[1] = 12.5 * Deg; UnitCount = 1; },
         {"CMT(   1)=' R ' NT(   1)=15 A(1,   1)=     12.5000 A(2,   1)=1 A(3,   1)=0 A(4,   1)=0"}, {}, 1},
        {"units replaced by drifts",
         [] {
             Unit(1, "SC", "SCATR", 0.01);
             Unit(2, "R3", "RFQC3", 0.02);
             Unit(3, "EQ", "EQUAD", 0.03);
             Unit(4, "", "", 0.04);
             UnitCount = 4;
         },
         {"CMT(   1)=' SC ' NT(   1)=1 A(1,   1)=     10.0000", "CMT(   2)=' R3 ' NT(   2)=1 A(1,   2)=     20.0000",
          "CMT(   3)=' EQ ' NT(   3)=1 A(1,   3)=     30.0000", "CMT(   4)='  ' NT(   4)=1 A(1,   4)=     40.0000"},
         {"  1. Scatterer replaced by a drift space.", "   2. RFQ cells RFQC3-RFQC8 are replaced by drift spaces.",
          "  3. Element replaced by a drift space.", "  4. Element replaced by a drift space."},
         4},
        {"units that would divide by zero are written as drifts",
         [] {
             Unit(1, "B0", "SBEND", 0.7);
             Unit(2, "T0", "THINQ", 0);
             Unit(3, "C0", "RFCAV", 0, false);
             RFVoltage[3] = 100;
             RFFrequency[3] = 200;
             Unit(4, "Q0", "RFQC1", 0.05);
             HalfGap[4] = 0;
             Unit(5, "Q0", "RFQC2", 0.05);
             UnitCount = 5;
         },
         {"CMT(   1)=' B0 ' NT(   1)=1 A(1,   1)=    700.0000", "CMT(   2)=' T0 ' NT(   2)=1 A(1,   2)=      0.0000",
          "CMT(   3)=' C0 ' NT(   3)=1 A(1,   3)=      0.0000", "CMT(   4)=' Q0 ' NT(   4)=1 A(1,   4)=     50.0000"},
         {"   1. Bend without a radius replaced by a drift space.",
          "   2. Thin lens of zero strength replaced by a drift space.",
          "   3. RF cavity of zero length replaced by a drift space.",
          "   4. RFQ cell of zero aperture or length replaced by a drift space."},
         5},
        {"a quote in a name", [] { Unit(1, "D'1", "DRIFT", 1); UnitCount = 1; },
         {"CMT(   1)=' D`1 ' NT(   1)=1 A(1,   1)=   1000.0000"}, {}, 1},
    };
    for (const TElementCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAllTables();
        c.build();
        TTrace3DFileResult r;
        Trace3DFile("00:00:00", r);
        ASSERT_EQ(r.Status, 0);
        EXPECT_EQ(ElementLines(r), c.lines);
        std::vector<std::string> messages;
        for (const std::string& m : r.Messages)
            if (m != "No rf frequency found. Dummy value of 300 MHz set." && m != "Trace-3D file written." &&
                m != "No problems encountered.")
                messages.push_back(m);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(r.Elements, c.elements);
        const std::string n = StrInt(c.elements, 6);
        EXPECT_EQ(r.FileLines[r.FileLines.size() - 3], "N1= 1 N2= " + n + " NEL1= 1 NEL2= " + n + " NP1= 1 NP2= " + n);
    }
}

// An RFQ pair makes one code 11 element with the field and acceleration terms; the next unit is numbered two
// higher than the pair's element.
TEST_F(WritTr3DTest, RfqPairIsOneElement) {
    Unit(1, "RQ", "RFQC1", 0.05);
    HalfGap[1] = 0.005;
    VaneModulation[1] = 2;
    RFVoltage[1] = 100;
    SyncPhase[1] = -90 * Deg;
    Unit(2, "RQ", "RFQC2", 0.05);
    Unit(3, "D", "DRIFT", 0.1);
    UnitCount = 3;
    TTrace3DFileResult r;
    Trace3DFile("00:00:00", r);
    const std::vector<std::string> lines = ElementLines(r);
    ASSERT_EQ(lines.size(), 2u);
    const double r0 = 7.5;   // mm: 500 (a + m a)
    const double q = 2 * std::numbers::pi * 0.005 / 0.1;  // 2 pi a / Lp with Lp = 2 x 1 slice x L
    const double acc = 3 / (4 * SeriesI0(q) + SeriesI0(2 * q));
    const std::string head = "CMT(   1)=' RQ ' NT(   1)=11 A(1,   1)=" + StrFixed(100 / (r0 * r0), 12, 6) + " A(2,   1)=";
    const std::string tail = " A(3,   1)=     50.0000 A(4,   1)=    -90.0000 A(5,   1)=0";
    ASSERT_EQ(lines[0].size(), head.size() + 12 + tail.size()) << lines[0];
    EXPECT_EQ(lines[0].substr(0, head.size()), head);
    EXPECT_EQ(lines[0].substr(head.size() + 12), tail);
    // The polynomial I0 of the kernel is good to 1.6e-7 relative, the written value to 1e-6 kV.
    EXPECT_NEAR(std::stod(lines[0].substr(head.size(), 12)), 100 * acc, 2e-5);
    EXPECT_EQ(lines[1], "CMT(   3)=' D ' NT(   3)=1 A(1,   3)=    100.0000");
    EXPECT_EQ(r.Elements, 3) << "the number of the RFQC2 stays unused";
}

// Written and read back, every unit kind that both sides carry gives its unit again, in its place and with its
// values to the written digits; names holding the namelist marks "&" and "$" do not hide their lines, and an
// RFQ cell keeps its ramp bit either way.
TEST_F(WritTr3DTest, WrittenFileReadsBackAsTheLattice) {
    for (const int ramp : {0, 1}) {
        int n = 0;
        auto unit = [&n](const char* name, const char* type, double length) {
            Unit(++n, name, type, length);
            return n;
        };
        unit("D&1", "DRIFT", 1.25);
        ThinQuadKL[unit("TQ$", "THINQ", 0)] = 0.8;
        QuadK[unit("Q&F", "QUADR", 0.3)] = -1.7;
        SolenoidK[unit("S", "SOLEN", 0.6)] = 0.45;
        const int cav = unit("C$V", "RFCAV", 0.2);
        RFVoltage[cav] = 150;
        SyncPhase[cav] = -30 * Deg;
        UnitGroupCode[cav] = 1;
        RollAngle[unit("R", "ROTPL", 0)] = 12 * Deg;
        const int rfq = unit("RQ", "RFQC1", 0.05);
        unit("RQ", "RFQC2", 0.05);
        for (int i : {rfq, rfq + 1}) {
            HalfGap[i] = 0.005;
            VaneModulation[i] = 1.5;
            RFVoltage[i] = 100;
            SyncPhase[i] = -60 * Deg;
            UnitGroupCode[i] = ramp;
        }
        const int bend = unit("B", "SBEND", 1.5);
        BendAngleX[bend] = 0.2;
        UnitCount = n;
        struct Kept {
            std::string Type;
            double Length, Thin, Gradient, Field, Voltage, Phase, Roll, Angle;
            int Group;
        };
        std::vector<Kept> before;
        for (int i = 1; i <= n; ++i)
            before.push_back({Trim(UnitType[i].view()), UnitLength[i], ThinQuadKLOf(i), QuadGradientOf(i),
                              SolenoidFieldOf(i), RFVoltage[i], SyncPhase[i], RollAngle[i], BendAngleXOf(i),
                              UnitGroupCode[i] & 1});
        TTrace3DFileResult w;
        Trace3DFile("00:00:00", w);
        std::string text;
        for (const std::string& l : w.FileLines) text += l + "\r\n";

        TTrace3DDecodeResult r;
        DecodeTrace3DFile(text, r);
        // The bend comes back between two placeholders for its edges.
        ASSERT_EQ(UnitCount, n + 2) << text;
        for (int i = 1; i <= n; ++i) {
            const int k = i < bend ? i : i + 1;
            const Kept& b = before[std::size_t(i - 1)];
            const std::string what = b.Type + " of ramp " + std::to_string(ramp);
            EXPECT_EQ(Trim(UnitType[k].view()), b.Type) << what;
            // The file holds lengths in mm and angles in degrees to 4 decimals, strengths to 4 to 6; the bend's
            // length comes back as its angle times its radius.
            EXPECT_NEAR(UnitLength[k], b.Length, 1e-5) << what;
            EXPECT_NEAR(ThinQuadKLOf(k), b.Thin, 1e-6) << what;
            EXPECT_NEAR(QuadGradientOf(k), b.Gradient, 1e-6) << what;
            EXPECT_NEAR(SolenoidFieldOf(k), b.Field, 1e-5) << what;
            EXPECT_NEAR(RollAngle[k], b.Roll, 1e-6) << what;
            EXPECT_NEAR(BendAngleXOf(k), b.Angle, 1e-6) << what;
            if (b.Type == "RFCAV") {
                EXPECT_NEAR(RFVoltage[k], b.Voltage, 1e-3) << what;
            }
            if (b.Type == "RFCAV" || b.Type.starts_with("RFQC")) {
                EXPECT_NEAR(SyncPhase[k], b.Phase, 1e-6) << what;
                EXPECT_EQ(UnitGroupCode[k] & 1, b.Group) << what;
            }
        }
        EXPECT_EQ(Trim(UnitType[bend].view()), "EDGE");
        EXPECT_EQ(Trim(UnitType[bend + 2].view()), "EDGE");
    }
}

TEST_F(WritTr3DTest, RfFrequencyMessages) {
    Unit(1, "C1", "RFCAV", 0.1, false);
    RFVoltage[1] = 10, RFFrequency[1] = 200;
    Unit(2, "C2", "RFCAV", 0.1, false);
    RFVoltage[2] = 10, RFFrequency[2] = 400;
    UnitCount = 2;
    TTrace3DFileResult r;
    Trace3DFile("00:00:00", r);
    EXPECT_EQ(r.FileLines[5], "FREQ=  200.000000");
    EXPECT_EQ(r.Messages, std::vector<std::string>({"More than one rf frequency found. First value used.",
                                                    "Trace-3D file written."}));
    RFFrequency[2] = 200;
    Trace3DFile("00:00:00", r);
    EXPECT_EQ(r.Messages, std::vector<std::string>({"Trace-3D file written.", "No problems encountered."}));
}

// A strength that needs the beam's rigidity cannot be written without a charge: refused, no file lines.
TEST_F(WritTr3DTest, UnconvertibleStrengthRefusesTheFile) {
    Unit(1, "Q", "QUADR", 0.5);
    QuadK[1] = -1;
    ChargeState = 0;
    UnitCount = 1;
    TTrace3DFileResult r;
    Trace3DFile("00:00:00", r);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.FileLines.empty());
    ASSERT_EQ(r.Messages.size(), 2u);
    EXPECT_EQ(r.Messages[1], "No Trace-3D file created.");
}

TEST_F(WritTr3DTest, SavedLinesEndWithCrLfAndAFailedSaveIsReported) {
    const fs::path dir = fs::temp_directory_path() / "latticor-t3d-save";
    fs::create_directories(dir);
    const fs::path file = dir / "line.t3d";
    ASSERT_EQ(SaveLinesReplacing(file.string(), {"&DATA", "&END"}), 0);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "&DATA\r\n&END\r\n");
    // A file whose directory is a plain file cannot be created.
    EXPECT_NE(SaveLinesReplacing((file / "inside.t3d").string(), {"other"}), 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace latticor::testing
