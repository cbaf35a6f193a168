// The TRACE-3D writer: the fixed lines of an empty lattice with the beam and entry values, the element lines
// of each unit kind with their numbering (bends and skew quadrupoles three elements, an RFQ half period one), the
// replacements by drifts and their messages, and the saved file's line ends.
#include "exchange/WritTr3D.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "exchange/ExchangeFiles.h"
#include "exchange/LoadTr3D.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

constexpr double Deg = std::numbers::pi / 180;

// The element lines of a built file: those between "; TRANSPORT SYSTEM" and "; CONTROL AND GRAPH PARAMETERS",
// without the comment lines among them; with comments, those too.
std::vector<std::string> ElementLines(const TTrace3DFileResult& r, bool comments = false) {
    std::vector<std::string> e;
    bool in = false;
    for (const std::string& l : r.FileLines) {
        if (l == "; CONTROL AND GRAPH PARAMETERS") in = false;
        if (in && (comments || !l.starts_with(";"))) e.push_back(l);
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

// The energy profile of the lattice for protons entering with 10 MeV, with the RF on.
void ProfileFor10MeVProtons() {
    RFOn = true;
    KinEnergy[1] = 0.010;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    int status = 0;
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
}

// Protons of 10 MeV in memory, the energy of the files read here.
void TenMeVProtonsInMemory() {
    KinEnergy[1] = 0.010;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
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
        {"drift", [] { PutUnit(1, "D1", "DRIFT", 2); UnitCount = 1; },
         {"CMT(   1)=' D1 ' NT(   1)=1 A(1,   1)=   2000.0000"}, {}, 1},
        {"horizontal bend without gap, then a drift",
         [] {
             PutUnit(1, "B", "SBEND", 1);
             BendAngleX[1] = 0.1;
             PutUnit(2, "D", "DRIFT", 0.5);
             UnitCount = 2;
         },
         // The cleared row's half gap of 0.1 m, no fringe field; the angle in degrees to 15 digits.
         {"CMT(   1)=' B ' NT(   1)=9 A(1,   1)=      0.0000 A(2,   1)= -10000.0000 A(3,   1)=         200 "
          "A(4,   1)= 0.000000000 A(5,   1)=0.0",
          "CMT(  2)=' B ' NT(  2)=8 A(1,  2)=-5.72957795130823 A(2,  2)= -10000.0000 A(3,  2)=  0.00000000 A(4,  2)=0",
          "CMT(  3)=' B ' NT(  3)=9 A(1,  3)=      0.0000 A(2,  3)= -10000.0000 A(3,  3)=         200 "
          "A(4,  3)= 0.000000000 A(5,  3)=0.0",
          "CMT(   4)=' D ' NT(   4)=1 A(1,   4)=    500.0000"},
         {}, 4},
        {"vertical bend with gap and edges: the angle keeps its sign",
         [] {
             PutUnit(1, "V", "SBEND", 1);
             BendAngleZ[1] = 0.1;
             QuadK[1] = 0.02;
             EdgeAngle1[1] = 0.05;
             EdgeAngle2[1] = -0.05;
             HalfGap[1] = 0.025;
             FringeInt[1] = 0.5;
             UnitCount = 1;
         },
         // The faces carry the full gap and the fringe integral as TRACE-3D's first fringe factor.
         {"CMT(   1)=' V ' NT(   1)=9 A(1,   1)=-2.86478897565412 A(2,   1)=  10000.0000 A(3,   1)=50.000000000 "
          "A(4,   1)= 0.500000000 A(5,   1)= 2.800000000",
          "CMT(  2)=' V ' NT(  2)=8 A(1,  2)=5.72957795130823 A(2,  2)=  10000.0000 A(3,  2)=  2.00000000 A(4,  2)=1",
          "CMT(  3)=' V ' NT(  3)=9 A(1,  3)=2.86478897565412 A(2,  3)=  10000.0000 A(3,  3)=50.000000000 "
          "A(4,  3)= 0.500000000 A(5,  3)= 2.800000000"},
         {}, 3},
        {"focusing quadrupole", [] { PutUnit(1, "QF", "QUADR", 0.5, false); QuadK[1] = -10; UnitCount = 1; },
         {"CMT(   1)=' QF ' NT(   1)=3 A(1,   1)=   10.000000 A(2,   1)=    500.0000"}, {}, 1},
        {"thin lens", [] { PutUnit(1, "TL", "THINQ", 0); ThinQuadKL[1] = 0.4; UnitCount = 1; },
         {"CMT(   1)=' TL ' NT(   1)=2 A(1,   1)=  -2500.0000 A(2,   1)=   2500.0000"}, {}, 1},
        {"solenoid with a free end",
         [] {
             PutUnit(1, "S", "SOLEN", 0.3, false);
             SolenoidK[1] = 0.15;
             SolenoidEnd2[1] = 1;
             UnitCount = 1;
         },
         {"CMT(   1)=' S ' NT(   1)=5 A(1,   1)=   1500.0000 A(2,   1)=    300.0000"},
         {"   1. Solenoid has slots or free-ends. Not supported by Trace. Replaced by round ends."}, 1},
        // An entry phase of -30 degrees for 1 GeV protons: the phase advances by 13.7233 degrees to the centre.
        {"cavity",
         [] {
             PutUnit(1, "C", "RFCAV", 0.1, false);
             RFVoltage[1] = 200;
             RFFrequency[1] = 200;
             SyncPhase[1] = -30 * Deg;
             UnitCount = 1;
         },
         {"CMT(   1)=' C ' NT(   1)=12 A(1,   1)=    2.000000 A(2,   1)=    100.0000 A(3,   1)=-106.276622322424"}, {},
         1},
        {"skew quadrupole, then a drift",
         [] {
             PutUnit(1, "SQ", "SKEWQ", 0.2, false);
             SkewQuadK[1] = 2;
             PutUnit(2, "D", "DRIFT", 1);
             UnitCount = 2;
         },
         {"CMT(   1)=' SQ ' NT(   1)=15 A(1,   1)=45 A(2,   1)=1 A(3,   1)=0 A(4,   1)=0",
          "CMT(  2)=' SQ ' NT(  2)=3 A(1,  2)=   -2.000000 A(2,  2)=    200.0000",
          "CMT(  3)=' SQ ' NT(  3)=15 A(1,  3)=-45 A(2,  3)=1 A(3,  3)=0 A(4,  3)=0",
          "CMT(   4)=' D ' NT(   4)=1 A(1,   4)=   1000.0000"},
         {}, 4},
        {"rotation", [] { PutUnit(1, "R", "ROTPL", 0); RollAngle[1] = 12.5 * Deg; UnitCount = 1; },
         {"CMT(   1)=' R ' NT(   1)=15 A(1,   1)=     12.5000 A(2,   1)=1 A(3,   1)=0 A(4,   1)=0"}, {}, 1},
        {"units replaced by drifts",
         [] {
             PutUnit(1, "SC", "SCATR", 0.01);
             PutUnit(2, "R3", "RFQC3", 0.02);
             PutUnit(3, "EQ", "EQUAD", 0.03);
             PutUnit(4, "", "", 0.04);
             UnitCount = 4;
         },
         {"CMT(   1)=' SC ' NT(   1)=1 A(1,   1)=     10.0000", "CMT(   2)=' R3 ' NT(   2)=1 A(1,   2)=     20.0000",
          "CMT(   3)=' EQ ' NT(   3)=1 A(1,   3)=     30.0000", "CMT(   4)='  ' NT(   4)=1 A(1,   4)=     40.0000"},
         {"  1. Scatterer replaced by a drift space.", "   2. RFQ cells RFQC3-RFQC8 are replaced by drift spaces.",
          "  3. Element replaced by a drift space.", "  4. Element replaced by a drift space."},
         4},
        // Each unit that leaves as another kind of element is named, those written as drifts of their length and
        // those that come back as another type key (a multipole of order 2 as a thin lens, a rectangular bend as a
        // sector bend, which its matrix is).
        {"units written as another element",
         [] {
             PutUnit(1, "SF", "SEXTU", 0.2);
             SextK[1] = 3;
             PutUnit(2, "BPM", "HVPU", 0);
             PutUnit(3, "KICK", "VCORR", 0.1);
             PutUnit(4, "M", "MARK", 0);
             PutUnit(5, "MQ", "MPOLE", 0);
             MultipoleOrder[5] = 2, MultipoleKnL[5] = 0.4;
             PutUnit(6, "RB", "RBEND", 1);
             BendAngleX[6] = 0.1, HalfGap[6] = 0;
             UnitCount = 6;
         },
         {"CMT(   1)=' SF ' NT(   1)=1 A(1,   1)=    200.0000", "CMT(   2)=' BPM ' NT(   2)=1 A(1,   2)=      0.0000",
          "CMT(   3)=' KICK ' NT(   3)=1 A(1,   3)=    100.0000", "CMT(   4)=' M ' NT(   4)=1 A(1,   4)=      0.0000",
          "CMT(   5)=' MQ ' NT(   5)=2 A(1,   5)=  -2500.0000 A(2,   5)=   2500.0000",
          "CMT(   6)=' RB ' NT(   6)=9 A(1,   6)=      0.0000 A(2,   6)= -10000.0000 A(3,   6)= 0.000000000 "
          "A(4,   6)= 0.000000000 A(5,   6)=0.0",
          "CMT(  7)=' RB ' NT(  7)=8 A(1,  7)=-5.72957795130823 A(2,  7)= -10000.0000 A(3,  7)=  0.00000000 "
          "A(4,  7)=0",
          "CMT(  8)=' RB ' NT(  8)=9 A(1,  8)=      0.0000 A(2,  8)= -10000.0000 A(3,  8)= 0.000000000 "
          "A(4,  8)= 0.000000000 A(5,  8)=0.0"},
         {"  1. Sextupole SF replaced by a drift space.", "  2. Monitor BPM replaced by a drift space.",
          "  3. Corrector KICK replaced by a drift space.", "  4. Marker M replaced by a drift space.",
          "  5. Thin multipole of order 2 MQ written as a thin quadrupole lens.",
          "  6. Rectangular bend RB written as a sector bend with its pole faces, as its matrix is."},
         8},
        {"units that would divide by zero are written as drifts",
         [] {
             PutUnit(1, "B0", "SBEND", 0.7);
             PutUnit(2, "T0", "THINQ", 0);
             PutUnit(3, "C0", "RFCAV", 0, false);
             RFVoltage[3] = 100;
             RFFrequency[3] = 200;
             PutUnit(4, "Q0", "RFQC1", 0.05);
             HalfGap[4] = 0;
             PutUnit(5, "Q0", "RFQC2", 0.05);
             HalfGap[5] = 0;
             UnitCount = 5;
         },
         {"CMT(   1)=' B0 ' NT(   1)=1 A(1,   1)=    700.0000", "CMT(   2)=' T0 ' NT(   2)=1 A(1,   2)=      0.0000",
          "CMT(   3)=' C0 ' NT(   3)=1 A(1,   3)=      0.0000", "CMT(   4)=' Q0 ' NT(   4)=1 A(1,   4)=     50.0000",
          "CMT(   5)=' Q0 ' NT(   5)=1 A(1,   5)=     50.0000"},
         {"More than one rf frequency found. First value used.",  // the RFQ cell holds none, the cavity 200 MHz
          "   1. Bend without a radius replaced by a drift space.",
          "   2. Thin lens of zero strength replaced by a drift space.",
          "   3. RF cavity of zero length replaced by a drift space.",
          "   4. RFQ cell of zero aperture or length replaced by a drift space.",
          "   5. RFQ cell of zero aperture or length replaced by a drift space."},
         5},
        // Values the table holds whose focal length, radius or field in the file's units has no number: the reader
        // would not read them back, and TRACE-3D neither.
        {"units of values beyond the range of numbers are written as drifts",
         [] {
             PutUnit(1, "TL", "THINQ", 0);
             ThinQuadKL[1] = 1e-320;
             PutUnit(2, "B", "SBEND", 0.5);
             BendAngleX[2] = 1e-320;
             PutUnit(3, "S", "SOLEN", 0.3, false);
             SolenoidK[3] = 1e306;
             RollAngle[3] = 0.1;
             PutUnit(4, "D", "DRIFT", 1);
             UnitCount = 4;
         },
         {"CMT(   1)=' TL ' NT(   1)=1 A(1,   1)=      0.0000", "CMT(   2)=' B ' NT(   2)=1 A(1,   2)=    500.0000",
          "CMT(   3)=' S ' NT(   3)=1 A(1,   3)=    300.0000", "CMT(   4)=' D ' NT(   4)=1 A(1,   4)=   1000.0000"},
         {"   1. Element with a value beyond the range of numbers replaced by a drift space.",
          "   2. Element with a value beyond the range of numbers replaced by a drift space.",
          "   3. Element with a value beyond the range of numbers replaced by a drift space."},
         4},
        {"a quote in a name, doubled as Fortran quotes it", [] { PutUnit(1, "D'1", "DRIFT", 1); UnitCount = 1; },
         {"CMT(   1)=' D''1 ' NT(   1)=1 A(1,   1)=   1000.0000"}, {}, 1},
        // A rolled unit between a rotation by its roll and one back, its own elements numbered between them.
        {"rolled quadrupole, then a drift",
         [] {
             PutUnit(1, "QR", "QUADR", 0.5, false);
             QuadK[1] = -10;
             RollAngle[1] = 0.25 * Deg;
             PutUnit(2, "D", "DRIFT", 1);
             UnitCount = 2;
         },
         {"CMT(   1)=' QR ' NT(   1)=15 A(1,   1)=      0.2500 A(2,   1)=1 A(3,   1)=0 A(4,   1)=0",
          "CMT(  2)=' QR ' NT(  2)=3 A(1,  2)=   10.000000 A(2,  2)=    500.0000",
          "CMT(  3)=' QR ' NT(  3)=15 A(1,  3)=     -0.2500 A(2,  3)=1 A(3,  3)=0 A(4,  3)=0",
          "CMT(   4)=' D ' NT(   4)=1 A(1,   4)=   1000.0000"},
         {}, 4},
        {"rolled thin lens, skew quadrupole and bend",
         [] {
             PutUnit(1, "TL", "THINQ", 0);
             ThinQuadKL[1] = 0.4;
             RollAngle[1] = -30 * Deg;
             PutUnit(2, "SQ", "SKEWQ", 0.2, false);
             SkewQuadK[2] = 2;
             RollAngle[2] = 10 * Deg;
             PutUnit(3, "B", "SBEND", 1);
             BendAngleX[3] = 0.1;
             HalfGap[3] = 0;
             RollAngle[3] = 90 * Deg;
             UnitCount = 3;
         },
         {"CMT(   1)=' TL ' NT(   1)=15 A(1,   1)=    -30.0000 A(2,   1)=1 A(3,   1)=0 A(4,   1)=0",
          "CMT(  2)=' TL ' NT(  2)=2 A(1,  2)=  -2500.0000 A(2,  2)=   2500.0000",
          "CMT(  3)=' TL ' NT(  3)=15 A(1,  3)=     30.0000 A(2,  3)=1 A(3,  3)=0 A(4,  3)=0",
          "CMT(   4)=' SQ ' NT(   4)=15 A(1,   4)=     10.0000 A(2,   4)=1 A(3,   4)=0 A(4,   4)=0",
          "CMT(  5)=' SQ ' NT(  5)=15 A(1,  5)=45 A(2,  5)=1 A(3,  5)=0 A(4,  5)=0",
          "CMT(  6)=' SQ ' NT(  6)=3 A(1,  6)=   -2.000000 A(2,  6)=    200.0000",
          "CMT(  7)=' SQ ' NT(  7)=15 A(1,  7)=-45 A(2,  7)=1 A(3,  7)=0 A(4,  7)=0",
          "CMT(  8)=' SQ ' NT(  8)=15 A(1,  8)=    -10.0000 A(2,  8)=1 A(3,  8)=0 A(4,  8)=0",
          "CMT(   9)=' B ' NT(   9)=15 A(1,   9)=     90.0000 A(2,   9)=1 A(3,   9)=0 A(4,   9)=0",
          "CMT( 10)=' B ' NT( 10)=9 A(1, 10)=      0.0000 A(2, 10)= -10000.0000 A(3, 10)= 0.000000000 "
          "A(4, 10)= 0.000000000 A(5, 10)=0.0",
          "CMT( 11)=' B ' NT( 11)=8 A(1, 11)=-5.72957795130823 A(2, 11)= -10000.0000 A(3, 11)=  0.00000000 "
          "A(4, 11)=0",
          "CMT( 12)=' B ' NT( 12)=9 A(1, 12)=      0.0000 A(2, 12)= -10000.0000 A(3, 12)= 0.000000000 "
          "A(4, 12)= 0.000000000 A(5, 12)=0.0",
          "CMT( 13)=' B ' NT( 13)=15 A(1, 13)=    -90.0000 A(2, 13)=1 A(3, 13)=0 A(4, 13)=0"},
         {}, 13},
        // A roll that does not act on the unit as written (a drift, a solenoid with round ends) needs no rotation.
        {"rolled drift and round-ended solenoid",
         [] {
             PutUnit(1, "D", "DRIFT", 1);
             RollAngle[1] = 0.3;
             PutUnit(2, "S", "SOLEN", 0.3, false);
             SolenoidK[2] = 0.15;
             RollAngle[2] = 0.3;
             UnitCount = 2;
         },
         {"CMT(   1)=' D ' NT(   1)=1 A(1,   1)=   1000.0000",
          "CMT(   2)=' S ' NT(   2)=5 A(1,   2)=   1500.0000 A(2,   2)=    300.0000"},
         {}, 2},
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

// Each half of an RFQ vane period (RFQC1, RFQC2) is one TRACE-3D cell of its own length with the field and
// acceleration terms, numbered in its place.
TEST_F(WritTr3DTest, EachRfqHalfPeriodIsOneCell) {
    for (int i : {1, 2}) {
        PutUnit(i, "RQ", i == 1 ? "RFQC1" : "RFQC2", 0.05);
        HalfGap[i] = 0.005;
        VaneModulation[i] = 2;
        RFVoltage[i] = 100;
        SyncPhase[i] = -90 * Deg;
    }
    PutUnit(3, "D", "DRIFT", 0.1);
    UnitCount = 3;
    TTrace3DFileResult r;
    Trace3DFile("00:00:00", r);
    const std::vector<std::string> lines = ElementLines(r);
    ASSERT_EQ(lines.size(), 3u);
    const double q = 2 * std::numbers::pi * 0.005 / 0.1;  // 2 pi a / Lp with Lp = 2 x 1 slice x L
    const double acc = 3 / (4 * SeriesI0(q) + SeriesI0(2 * q));
    // Without a frequency the field is static: the sine at the entrance (-90 degrees) is the cosine at -180, and
    // the second half's field has the opposite sign.
    for (int k : {1, 2}) {
        const std::string n = StrInt(k, 4);
        // V/r0^2 with r0 = 500 (a + m a) = 7.5 mm: 1.777... kV/mm2 to 15 digits.
        const std::string head = "CMT(" + n + ")=' RQ ' NT(" + n + ")=11 A(1," + n + ")=1.77777777777778 A(2," + n + ")=";
        const std::string tail = " A(3," + n + ")=     50.0000 A(4," + n + ")=" + (k == 1 ? "   -180.0000" : "      0.0000") +
                                 " A(5," + n + ")=0";
        const std::string& line = lines[std::size_t(k - 1)];
        ASSERT_GT(line.size(), head.size() + tail.size()) << line;
        EXPECT_EQ(line.substr(0, head.size()), head);
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
        // The polynomial I0 of the kernel is good to 1.6e-7 relative.
        ExpectClose(std::stod(line.substr(head.size())), 100 * acc, 2e-7, 0, "A V of half " + n);
    }
    // The vanes, which the cell cannot hold, on a comment line before each cell.
    const std::vector<std::string> all = ElementLines(r, true);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], "; RFQ VANES(   1): V=  100.000000 KV A=    5.000000 MM M=    2.000000");
    EXPECT_EQ(all[2], "; RFQ VANES(   2): V=  100.000000 KV A=    5.000000 MM M=    2.000000");
    EXPECT_EQ(lines[2], "CMT(   3)=' D ' NT(   3)=1 A(1,   3)=    100.0000");
    EXPECT_EQ(r.Elements, 3);
}

// Written and read back, every unit kind that both sides carry gives its unit again, in its place, under its name
// and with its values to the 15 digits written; names holding the namelist marks "&" and "$" do not hide their
// lines, and an RFQ cell keeps its ramp bit either way.
TEST_F(WritTr3DTest, WrittenFileReadsBackAsTheLattice) {
    for (const int ramp : {0, 1}) {
        int n = 0;
        auto unit = [&n](const char* name, const char* type, double length) {
            PutUnit(++n, name, type, length);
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
        NormalisedDef[cav] = false, RFFrequency[cav] = 300;
        RollAngle[unit("R", "ROTPL", 0)] = 12 * Deg;
        const int rfq = unit("RQ", "RFQC1", 0.05);
        unit("RQ", "RFQC2", 0.05);
        for (int i : {rfq, rfq + 1}) {
            HalfGap[i] = 0.005;
            VaneModulation[i] = 1.5;
            RFVoltage[i] = 100;
            SyncPhase[i] = -60 * Deg;
            UnitGroupCode[i] = ramp;
            NormalisedDef[i] = false, RFFrequency[i] = 300;
        }
        const int bend = unit("B", "SBEND", 1.5);
        BendAngleX[bend] = 0.2;
        UnitCount = n;
        // 10 MeV protons at the entrance, and the energy profile the writer computes for them.
        ASSERT_NO_FATAL_FAILURE(ProfileFor10MeVProtons());
        struct Kept {
            std::string Name, Type;
            double Length, Thin, Gradient, Field, Voltage, Phase, Roll, Angle;
            int Group;
        };
        std::vector<Kept> before;
        for (int i = 1; i <= n; ++i)
            before.push_back({UnitName[i].str(), Trim(UnitType[i].view()), UnitLength[i], ThinQuadKLOf(i), QuadGradientOf(i),
                              SolenoidFieldOf(i), RFVoltage[i], SyncPhase[i], RollAngle[i], BendAngleXOf(i),
                              UnitGroupCode[i] & 1});
        TTrace3DFileResult w;
        Trace3DFile("00:00:00", w);
        std::string text;
        for (const std::string& l : w.FileLines) text += l + "\r\n";

        TTrace3DDecodeResult r;
        DecodeTrace3DFile(text, r);
        ASSERT_EQ(UnitCount, n) << text;
        EXPECT_EQ(r.Messages, std::vector<std::string>({"Unit " + std::to_string(rfq + 1) + " named RQ:",
                                                        "  not the kind or data of unit " + std::to_string(rfq) +
                                                            " of that name: renamed RQ.2, a series of its own."}));
        for (int k = 1; k <= n; ++k) {
            const Kept& b = before[std::size_t(k - 1)];
            const std::string what = b.Type + " of ramp " + std::to_string(ramp);
            // The two halves of the vane period are of two kinds: the second comes back under a name of its own.
            EXPECT_EQ(UnitName[k].str(), b.Type == "RFQC2" ? "RQ.2" : b.Name) << what;
            EXPECT_EQ(Trim(UnitType[k].view()), b.Type) << what;
            // 15 digits in mm, degrees, T/m and gauss, and a conversion each way; the bend's length comes back as
            // its angle times its radius.
            constexpr double digits = 1e-14;
            ExpectClose(UnitLength[k], b.Length, digits, 0, what);
            ExpectClose(ThinQuadKLOf(k), b.Thin, digits, 0, what);
            ExpectClose(QuadGradientOf(k), b.Gradient, digits, 0, what);
            ExpectClose(SolenoidFieldOf(k), b.Field, digits, 0, what);
            ExpectClose(RollAngle[k], b.Roll, digits, 0, what);
            ExpectClose(BendAngleXOf(k), b.Angle, digits, 0, what);
            if (b.Type == "RFCAV" || b.Type.starts_with("RFQC")) {
                ExpectClose(RFVoltage[k], b.Voltage, digits, 0, what);
                EXPECT_EQ(UnitGroupCode[k] & 1, b.Group) << what;
                // The phase converted from the speed at the unit and back: the reader integrates the cavity and
                // the cells as the energy profile does.
                ExpectClose(std::remainder(SyncPhase[k] - b.Phase, 2 * Pi), 0, 0, 1e-12, what + ": phase");
            }
        }
    }
}

TEST_F(WritTr3DTest, RfFrequencyMessages) {
    PutUnit(1, "C1", "RFCAV", 0.1, false);
    RFVoltage[1] = 10, RFFrequency[1] = 200;
    PutUnit(2, "C2", "RFCAV", 0.1, false);
    RFVoltage[2] = 10, RFFrequency[2] = 400;
    UnitCount = 2;
    for (int i = 1; i <= 3; ++i) KinEnergy[i] = 1.0;  // the energy profile of 1 GeV protons
    TTrace3DFileResult r;
    Trace3DFile("00:00:00", r);
    EXPECT_EQ(r.FileLines[5], "FREQ=  200.000000");
    EXPECT_EQ(r.Messages, std::vector<std::string>({"More than one rf frequency found. First value used.",
                                                    "Trace-3D file written."}));
    RFFrequency[2] = 200;
    Trace3DFile("00:00:00", r);
    EXPECT_EQ(r.Messages, std::vector<std::string>({"Trace-3D file written.", "No problems encountered."}));
    // A beam the energy profile refuses (no charge) gives no speed at the cavities.
    ChargeState = 0;
    std::vector<std::string> boxes;
    SetMessageBoxHandler([&boxes](std::string_view, std::string_view caption, unsigned) {
        boxes.emplace_back(caption);
        return 1;
    });
    Trace3DFile("00:00:00", r);
    EXPECT_EQ(boxes, std::vector<std::string>{"ERROR"}) << "the profile's refusal";
    EXPECT_EQ(r.Messages, std::vector<std::string>({"   1. RF cavity without a beam energy at its entrance. Its entry "
                                                    "phase is written unconverted.",
                                                    "   2. RF cavity without a beam energy at its entrance. Its entry "
                                                    "phase is written unconverted.",
                                                    "Trace-3D file written."}));
}

// RF cavities for 10 MeV protons: the program holds a cavity's phase at its entrance (gain as its sine there),
// TRACE-3D from the crest at the centre (gain as its cosine), so that the two differ by the phase advance to the
// centre, omega L / (2 v), and 90 degrees.
constexpr double Mp = 0.93827208816;  // GeV, the program's proton (CODATA 2018)

double BetaOfProtons(double kinEnergy) {
    const double g = 1 + kinEnergy / Mp;
    return std::sqrt(1 - 1 / (g * g));
}

// TRACE-3D's phase [rad] less the program's for a cavity of frequency f [MHz] and length L [m]: for a gap
// (L below 3/4 of beta lambda) omega L / (2 v) - pi/2, for a longer cavity of several cells the crest of their
// standing wave (CrestPhaseOffset), which the gains of the tests below check.
double CrestMinusEntry(double f, double L, double kinEnergy) {
    const double beta = BetaOfProtons(kinEnergy);
    if (2 * L * f * 1e6 < 1.5 * beta * 299792458.0) return 2 * Pi * f * 1e6 * L / (2 * beta * 299792458.0) - Pi / 2;
    return CrestPhaseOffset(f, L, beta);
}

// A drift, cavities of voltage V [kV], length L [m] and frequency f [MHz] with the given entry phases [rad]
// and a drift between them, and a drift, for protons entering with 10 MeV; the energy profile computed.
void BuildCavityLine(double V, double L, double f, std::initializer_list<double> phases) {
    int i = 0;
    PutUnit(++i, "D", "DRIFT", 0.5);
    for (const double phase : phases) {
        PutUnit(++i, "C", "RFCAV", L, false);
        RFVoltage[i] = V, RFFrequency[i] = f, SyncPhase[i] = phase, UnitGroupCode[i] = 1;
        PutUnit(++i, "D", "DRIFT", 0.5);
    }
    UnitCount = i;
    ProfileFor10MeVProtons();
}

// The energy gain [GeV] of the cavity at position i of the line built.
double GainAt(int i) { return KinEnergy[i + 1] - KinEnergy[i]; }

// The value A(j) of an element line.
double WrittenValue(const std::string& line, int j) {
    const std::size_t a = line.find("A(" + std::to_string(j) + ",");
    return std::stod(line.substr(line.find('=', a) + 1));
}

// A(3) of element e of a built file, in rad.
double WrittenPhase(const TTrace3DFileResult& r, int e) {
    return WrittenValue(ElementLines(r).at(static_cast<std::size_t>(e - 1)), 3) * Deg;
}

TEST_F(WritTr3DTest, CavityPhaseIsWrittenFromTheCrestAtTheCentre) {
    // 1.5 MV over 0.25 m at 352.2 MHz (four cells of beta lambda / 2) and -30 degrees at the entrance.
    BuildCavityLine(1500, 0.25, 352.2, {-30 * Deg});
    EXPECT_GT(std::fabs(GainAt(2)), 1e-4) << "a strong cavity";
    TTrace3DFileResult r;
    Trace3DFile("00:00:00", r);
    const double expected = std::remainder(-30 * Deg + CrestMinusEntry(352.2, 0.25, 0.010), 2 * Pi);
    // A(3) is written in degrees to 4 decimals.
    ExpectClose(WrittenPhase(r, 2), expected, 0, 1e-6, "TRACE-3D phase of the cavity");
    EXPECT_GT(std::cos(WrittenPhase(r, 2)) * GainAt(2), 0.4 * std::fabs(GainAt(2)))
        << "TRACE-3D accelerates or decelerates as the program does";
    EXPECT_EQ(r.Messages, std::vector<std::string>({"Trace-3D file written.", "No problems encountered."}));

    // The program's own integration: a weak cavity (1.5 kV) gains as the cosine of the TRACE-3D phase written.
    const double crest = -CrestMinusEntry(352.2, 0.25, 0.010);
    ResetAllTables();
    BuildCavityLine(1.5, 0.25, 352.2, {crest});
    const double top = GainAt(2);
    EXPECT_GT(top, 0);
    for (const double trace : {-30.0, 60.0, 90.0, 150.0, -120.0}) {
        ResetAllTables();
        BuildCavityLine(1.5, 0.25, 352.2, {crest + trace * Deg});
        // The speed grows by 1e-4 of itself inside the cavity, which moves the crest by 0.02 degrees.
        ExpectClose(GainAt(2) / top, std::cos(trace * Deg), 0, 1e-3, "gain at " + FloatToStr(trace) + " degrees");
        TTrace3DFileResult w;
        Trace3DFile("00:00:00", w);
        ExpectClose(WrittenPhase(w, 2), std::remainder(trace * Deg, 2 * Pi), 0, 1e-6,
                    "written phase of " + FloatToStr(trace) + " degrees");
    }
}

TEST_F(WritTr3DTest, CavityReadsItsFrequencyAndItsPhaseAtTheEntrance) {
    // 6 MV/m over 62 mm at -30 degrees from the crest, for 10 MeV protons at 352.2 MHz.
    auto file = [](double phaseDeg, const std::string& beam) {
        return "&DATA\n" + beam + " NT(1)=1 A(1,1)=500\n NT(2)=12 A(1,2)=6 A(2,2)=62 A(3,2)=" + FloatToStr(phaseDeg) +
               "\n NT(3)=1 A(1,3)=500\n&END\n";
    };
    const std::string beam = "ER=  938.27208816 Q=1\nW=   10.000000 XI=    0.000000\nFREQ=  352.200000\n";
    TTrace3DDecodeResult r;
    TenMeVProtonsInMemory();
    DecodeTrace3DFile(file(-30, beam), r);
    ASSERT_EQ(UnitCount, 3);
    EXPECT_FALSE(r.Refused);
    EXPECT_EQ(r.Messages, std::vector<std::string>{});
    EXPECT_EQ(RFFrequencyOf(2), 352.2);
    ExpectClose(SyncPhase[2], std::remainder(-30 * Deg - CrestMinusEntry(352.2, 0.062, 0.010), 2 * Pi), 0, 1e-12,
                "entry phase");
    ProfileFor10MeVProtons();
    const double gain = GainAt(2);
    ResetAllTables();
    DecodeTrace3DFile(file(0, beam), r);
    ProfileFor10MeVProtons();
    // The speed grows by 2 % inside this cavity, which moves its crest by about 1.5 degrees.
    ExpectClose(gain / GainAt(2), std::cos(30 * Deg), 0, 0.02, "-30 degrees of TRACE-3D accelerate as cos 30");
    EXPECT_GT(gain, 0.2e-3) << "the cavity accelerates";

    // Without FREQ the cavity holds no frequency, a static field at the crest's phase; without W no speed.
    struct Case {
        std::string beam;
        double frequency, phase;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"ER=  938.255000 Q=1\nW=   10.000000\n", 0, 60 * Deg,
         {"The file gives no FREQ: the RF cavities and RFQ cells hold no frequency (a static field)."}},
        {"FREQ=  352.2\n", 352.2, -30 * Deg,
         {"The file gives no energy W, rest energy ER or charge state Q: the phases of the RF cavities are taken as "
          "they stand, from the crest at the centre."}},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        TenMeVProtonsInMemory();
        DecodeTrace3DFile(file(-30, c.beam), r);
        EXPECT_EQ(r.Messages, c.messages) << c.beam;
        EXPECT_EQ(RFFrequencyOf(2), c.frequency) << c.beam;
        ExpectClose(SyncPhase[2], c.phase, 0, 1e-15, c.beam + ": entry phase");
    }
}

TEST_F(WritTr3DTest, CavityPhasesComeBackThroughAFile) {
    // Two strong cavities: the second one's phase needs the energy the first one gives.
    BuildCavityLine(1500, 0.25, 352.2, {-30 * Deg, 20 * Deg});
    ASSERT_GT(std::fabs(GainAt(2)), 1e-4);
    TTrace3DFileResult w;
    Trace3DFile("00:00:00", w);
    std::string text;
    for (const std::string& l : w.FileLines) text += l + "\r\n";
    ResetAllTables();
    TTrace3DDecodeResult r;
    DecodeTrace3DFile(text, r);
    ASSERT_EQ(UnitCount, 5);
    // Phases are written in degrees to 4 decimals, fields and energies to 6.
    ExpectClose(SyncPhase[2], -30 * Deg, 0, 2e-6, "first cavity");
    ExpectClose(SyncPhase[4], 20 * Deg, 0, 2e-6, "second cavity");
    EXPECT_EQ(RFFrequencyOf(4), 352.2);
}

TEST_F(WritTr3DTest, CavityPhasesFollowTheLatticeAsWrittenNotAnEarlierProfile) {
    // The first cavity made stronger after the last profile: the second one's speed is that of the new lattice.
    BuildCavityLine(1500, 0.25, 352.2, {-30 * Deg, 20 * Deg});
    TTrace3DFileResult fresh;
    RFVoltage[2] = 3000;
    Trace3DFile("00:00:00", fresh);
    ProfileFor10MeVProtons();
    TTrace3DFileResult profiled;
    Trace3DFile("00:00:00", profiled);
    EXPECT_EQ(fresh.FileLines, profiled.FileLines);
    ExpectClose(WrittenPhase(fresh, 4), std::remainder(20 * Deg + CrestMinusEntry(352.2, 0.25, KinEnergy[4]), 2 * Pi), 0,
                1e-6, "second cavity from the energy the first one now gives");
    ASSERT_GT(std::fabs(KinEnergy[4] - 0.010), 2e-4) << "the edit changed the speed at the second cavity";
}

// An RFQ cell for 10 MeV protons at 200 MHz, one half period of the vanes long (beta lambda / 2): the program
// holds its phase at the entrance, TRACE-3D from the crest at the cell's centre, as for a cavity.
TEST_F(WritTr3DTest, RfqCellPhaseIsWrittenFromTheCrestAtItsCentre) {
    const double f = 200, L = BetaOfProtons(0.010) * 299792458.0 / (f * 1e6) / 2;
    auto build = [&](double entry, double V) {
        ResetAllTables();
        for (int i : {1, 2}) {
            PutUnit(i, "RQ", i == 1 ? "RFQC1" : "RFQC2", L, false);
            HalfGap[i] = 0.004, VaneModulation[i] = 1.8, RFVoltage[i] = V, RFFrequency[i] = f, UnitGroupCode[i] = 1;
            SyncPhase[i] = entry;
        }
        PutUnit(3, "D", "DRIFT", 0.1);
        UnitCount = 3;
        ProfileFor10MeVProtons();
    };
    const double crest = -CrestMinusEntry(f, L, 0.010);
    build(crest, 1);
    const double top = GainAt(1);
    ASSERT_GT(top, 0) << "the crest of the first half accelerates";
    for (const double trace : {0.0, -30.0, 60.0, 90.0, 150.0, -120.0}) {
        build(crest + trace * Deg, 1);
        // The speed grows by 1e-7 of itself in this weak cell.
        ExpectClose(GainAt(1) / top, std::cos(trace * Deg), 0, 1e-4, "gain at " + FloatToStr(trace) + " degrees");
        TTrace3DFileResult w;
        Trace3DFile("00:00:00", w);
        EXPECT_EQ(w.FileLines[5], "FREQ=  200.000000") << "the cell's frequency is the file's";
        const std::string line = ElementLines(w).at(0);
        const std::size_t a = line.find("A(4,");
        ExpectClose(std::stod(line.substr(line.find('=', a) + 1)) * Deg, std::remainder(trace * Deg, 2 * Pi), 0, 1e-6,
                    "written phase of " + FloatToStr(trace) + " degrees");
        // Read back, the cell's halves hold the entry phases the program's profile gives them.
        std::string text;
        for (const std::string& l : w.FileLines) text += l + "\n";
        const double second = SyncPhase[2];
        TTrace3DDecodeResult r;
        DecodeTrace3DFile(text, r);
        ExpectClose(SyncPhase[1], std::remainder(crest + trace * Deg, 2 * Pi), 0, 2e-6, "first half read back");
        // The second half from its own cell, at the speed that the first cell's gain in the file gives.
        ExpectClose(SyncPhase[2], second, 0, 2e-6, "second half read back");
        EXPECT_EQ(RFFrequencyOf(1), f);
    }
}

// Two vane periods for 10 MeV protons at 200 MHz, each half beta lambda / 2 long and strong enough to change the
// speed: TRACE-3D gets one cell per half, so that the cells add up to the lattice's length and each gives with
// its (pi/4) q V Acc cos(phase) the program's gain of that half. Read back, the halves keep their lengths and
// entry phases, and given again the voltage, aperture and modulation that the file cannot carry, they give the
// energy profile of the lattice written.
TEST_F(WritTr3DTest, RfqCellsKeepTheLengthsGainsAndPhasesOfTheHalfPeriods) {
    const double f = 200, L = BetaOfProtons(0.010) * 299792458.0 / (f * 1e6) / 2;
    const double entries[] = {-60 * Deg, 100 * Deg, 30 * Deg, -150 * Deg};  // held until the profile runs
    auto build = [&] {
        PutUnit(1, "D", "DRIFT", 0.3);
        for (int k = 0; k < 4; ++k) {
            const int i = 2 + k;
            PutUnit(i, k % 2 == 0 ? "RQ" : "RQ2", k % 2 == 0 ? "RFQC1" : "RFQC2", L, false);
            HalfGap[i] = 0.004, VaneModulation[i] = 1.8, RFVoltage[i] = 120, RFFrequency[i] = f, UnitGroupCode[i] = 1;
            SyncPhase[i] = entries[k];
        }
        PutUnit(6, "D", "DRIFT", 0.3);
        UnitCount = 6;
        ProfileFor10MeVProtons();
    };
    build();
    // The profile gives each half the phase at which the one before leaves.
    double length = 0, kin[8], held[8];
    for (int i = 1; i <= 7; ++i) kin[i] = KinEnergy[i], held[i] = SyncPhase[i];
    EXPECT_EQ(held[2], entries[0]);
    for (int i = 2; i <= 5; ++i) length += UnitLength[i];
    TTrace3DFileResult w;
    Trace3DFile("00:00:00", w);
    double written = 0;
    int cells = 0;
    for (const std::string& line : ElementLines(w)) {
        if (line.find("=11 ") == std::string::npos) continue;
        ++cells;
        written += WrittenValue(line, 3) / 1000;
        const int i = 1 + cells;
        // TRACE-3D's gain of the cell [keV] against the program's; the speed grows by 1e-3 of itself across the
        // cells, cut for the speed at the entrance, which moves the transit factor by some 1e-3.
        const double av = WrittenValue(line, 2), trace = Pi / 4 * av * std::cos(WrittenValue(line, 4) * Deg);
        ExpectClose(trace, 1e6 * GainAt(i), 0, 5e-3 * av, "gain of cell " + std::to_string(cells));
    }
    EXPECT_EQ(cells, 4);
    // Four cells, each written in mm to 4 decimals: each is off by at most 5e-8 m.
    ExpectClose(written, length, 0, 2.1e-7, "the cells' length, written in mm to 4 decimals");
    ASSERT_GT(std::fabs(kin[6] - kin[2]), 5e-5) << "the cells change the energy";

    std::string text;
    for (const std::string& l : w.FileLines) text += l + "\r\n";
    TTrace3DDecodeResult r;
    DecodeTrace3DFile(text, r);
    ASSERT_EQ(UnitCount, 6);
    for (int k = 0; k < 4; ++k) {
        const int i = 2 + k;
        EXPECT_EQ(UnitType[i].str(), k % 2 == 0 ? "RFQC1" : "RFQC2");
        ExpectClose(UnitLength[i], L, 0, 1e-7, "length of half " + std::to_string(i));
        // The file's phases to 1e-4 degrees; the reader carries the speed with TRACE-3D's gains.
        ExpectClose(SyncPhase[i], held[i], 0, 1e-5, "entry phase of half " + std::to_string(i));
        HalfGap[i] = 0.004, VaneModulation[i] = 1.8, RFVoltage[i] = 120, UnitGroupCode[i] = 1;
    }
    double total = 0;
    for (int i = 1; i <= UnitCount; ++i) total += UnitLength[i];
    ExpectClose(total, length + 0.6, 0, 2.1e-7, "the line's length read back from the four rounded cells");
    RestMass = Mp, MassNumber = 1, ChargeState = 1;
    ProfileFor10MeVProtons();
    for (int i = 2; i <= 6; ++i)
        ExpectClose(KinEnergy[i], kin[i], 0, 1e-3 * std::fabs(kin[6] - kin[2]), "energy at " + std::to_string(i));
}

TEST_F(WritTr3DTest, FortranNumbersAreReadAndOthersRefusedWithTheirLine) {
    auto file = [](const std::string& w, const std::string& a1, const std::string& a3) {
        return "&DATA\nER=  938.255000 Q=1\nW=" + w + " XI=    0.000000\nFREQ=  352.200000\n NT(1)=1 A(1,1)=500\n"
               " NT(2)=12 A(1,2)=" + a1 + " A(2,2)=62 A(3,2)=" + a3 + "\n&END\n";
    };
    TTrace3DDecodeResult plain;
    TenMeVProtonsInMemory();
    DecodeTrace3DFile(file("10.000000", "6", "-30"), plain);
    ASSERT_TRUE(plain.Messages.empty());
    const double phase = SyncPhase[2], voltage = RFVoltage[2];
    struct Case {
        std::string w, a1, a3;
        std::vector<std::string> messages;
        bool same;  // the lattice of the plain file
    };
    const Case cases[] = {
        {"1.0D1", "6.0d0", "-3.0D+01", {}, true},
        {"0.1D+2", "0.6E1", "-.3d2", {}, true},
        {"1.0X1", "6", "-30",
         {"File line 3: W is no number (1.0X1). It is not used.",
          "The file gives no energy W, rest energy ER or charge state Q: the phases of the RF cavities are taken as "
          "they stand, from the crest at the centre."},
         false},
        // An energy above 0 whose kinematics come out as zero: not taken, with its line.
        {"1E-300", "6", "-30",
         {"The beam stops before the RF cavity at position 2: its phase and those behind it are taken as they stand.",
          "File line 3: the file's beam energy W = 1E-300 MeV is not taken:",
          "  Kinetic energy too low: the beam's momentum and rigidity come out as zero.",
          "  the energy in memory is 0.01 GeV per nucleon (W = 10 MeV)."},
         false},
        {"10", "6D", "-30", {"File line 6: A(1) of element code 12 is no number (6D). Value 0 used."}, false},
        {"10", "6", "-30DEG", {"File line 6: A(3) of element code 12 is no number (-30DEG). Value 0 used."}, false},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        TenMeVProtonsInMemory();
        TTrace3DDecodeResult r;
        DecodeTrace3DFile(file(c.w, c.a1, c.a3), r);
        EXPECT_EQ(r.Messages, c.messages) << c.w << " " << c.a1 << " " << c.a3;
        ASSERT_EQ(UnitCount, 2);
        if (c.same) {
            EXPECT_EQ(SyncPhase[2], phase) << c.w;
            EXPECT_EQ(RFVoltage[2], voltage) << c.a1;
        }
    }
}

// A strength that needs the beam's rigidity cannot be written without a charge: refused, no file lines.
TEST_F(WritTr3DTest, UnconvertibleStrengthRefusesTheFile) {
    PutUnit(1, "Q", "QUADR", 0.5);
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
    const fs::path dir = fs::temp_directory_path() / ("latticor-t3d-save-" + std::to_string(::getpid()));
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
