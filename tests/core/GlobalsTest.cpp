// Whole-row routines and the lattice-contents scan.
#include <numbers>
#include <string>

#include "core/AuxSets.h"
#include "core/Globals.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

using GlobalsTest = testing::LatticorTest;
// Checks how the global tables are handled as rows: finding the last used unit, copying or
// clearing a row, and moving optics values between the tables and a record or the settings. The
// scan tests then change units of a three-drift lattice, run ScanLatticeContents and read the
// global flags it sets. Tables and flags are shared state, so a sequence within a test builds on
// the steps before it unless it resets the lattice.
constexpr double Pi = std::numbers::pi;

TEST_F(GlobalsTest, CountUnitsFindsTheLastUsedRowAndClearsAboveIt) {
    EXPECT_EQ(CountUnits(), 0);
    UnitType[1] = "DRIFT";
    UnitType[3] = "QUADR";
    BetaX[4] = 7;            // results above the last unit are cleared
    UnitLength[4] = 3;
    MisalignX[5] = 0.1;
    BetaX[3] = 5;            // the last unit's own row is kept
    UnitLength[600] = 2;     // and far above, past the first blocks of rows compared as one
    // Kick memory holds two entries per unit, at 2 * i - 1 and 2 * i, so this is the first entry
    // of row 3000.
    KickMemory[2 * 3000 - 1] = 0.3;
    EXPECT_EQ(CountUnits(), 3);
    EXPECT_EQ(UnitLength[600], 0.0);
    EXPECT_EQ(KickMemory[2 * 3000 - 1], 0.0);
    EXPECT_EQ(BetaX[3], 5.0);
    EXPECT_EQ(BetaX[4], 0.0);
    EXPECT_EQ(UnitLength[4], 0.0);
    EXPECT_EQ(MisalignX[5], 0.0);
    EXPECT_EQ(UnitType[2], BlankType);  // a blank row inside the lattice is not the end

    UnitType[2] = "";  // an empty type is not 5 blanks: the row counts as used
    // With row 3 blank again, the count of 2 can come only from the empty type in row 2.
    UnitType[3] = BlankType;
    EXPECT_EQ(CountUnits(), 2);
}

// The highest row that can be a unit is MaxUnits + 1. The tables reach further, to MaxPositions,
// and the clearing has to reach that far too, including the second kick entry of the last row.
TEST_F(GlobalsTest, CountUnitsAtTheEndOfTheTable) {
    UnitType[MaxUnits + 1] = "MARK";
    R11[MaxPositions] = 1;
    KickMemory[2 * MaxPositions] = 0.5;
    EXPECT_EQ(CountUnits(), MaxUnits + 1);
    EXPECT_EQ(R11[MaxPositions], 0.0);
    EXPECT_EQ(KickMemory[2 * MaxPositions], 0.0);
    UnitType[MaxPositions] = "DRIFT";  // slot 5003 is never a unit
    UnitType[MaxUnits + 1] = BlankType;
    EXPECT_EQ(CountUnits(), 0);
    EXPECT_EQ(UnitType[MaxPositions], BlankType);
}

// The destination comes first and the source second. Misalignment and kick memory stay with the
// position: the 0.2 and 0.4 of row 5 survive both the copy and the clearing.
TEST_F(GlobalsTest, CopyUnitRowCopiesAndClearsTheRowOnly) {
    UnitName[2] = "QF";
    UnitAlias[2] = "focusing";
    UnitType[2] = "QUADR";
    QuadK[2] = -1.1;
    // Walls come in pairs like the kick memory: entry 4 belongs to row 2 and has to arrive at
    // entry 10 of row 5.
    WallsZ[2 * 2] = 0.03;
    ChamberShape3[2] = 'E';
    NormalisedDef[2] = false;
    MisalignX[5] = 0.2;
    KickMemory[2 * 5] = 0.4;
    CopyUnitRow(5, 2);
    EXPECT_EQ(UnitName[5], "QF");
    EXPECT_EQ(UnitAlias[5], "focusing");
    EXPECT_EQ(QuadK[5], -1.1);
    EXPECT_EQ(WallsZ[2 * 5], 0.03);
    EXPECT_EQ(ChamberShape3[5], 'E');
    EXPECT_FALSE(NormalisedDef[5]);
    // Copying a row onto itself has to leave it as it is.
    CopyUnitRow(5, 5);
    EXPECT_EQ(QuadK[5], -1.1);

    Settings.NewHalfGap = 0.05;
    // Source row 0 stands for a new, blank unit. Its defaults are not all zero: the half gap comes
    // from the settings, the walls lie at -0.1 and 0.1, the chamber shape is 'R' and the
    // definition is normalised.
    CopyUnitRow(5, 0);
    EXPECT_EQ(UnitName[5], BlankName);
    EXPECT_EQ(UnitType[5], BlankType);
    EXPECT_EQ(UnitAlias[5], "");
    EXPECT_EQ(QuadK[5], 0.0);
    EXPECT_EQ(HalfGap[5], 0.05);
    EXPECT_EQ(WallsX[2 * 5 - 1], -0.1);
    EXPECT_EQ(WallsZ[2 * 5], 0.1);
    EXPECT_EQ(ChamberShape3[5], 'R');
    EXPECT_TRUE(NormalisedDef[5]);
    EXPECT_EQ(MisalignX[5], 0.2);
    EXPECT_EQ(KickMemory[2 * 5], 0.4);
}

// A name of blanks counts as no name, whether empty, one blank or the full 12 characters. Leading
// blanks before a letter do not make a unit unnamed.
TEST_F(GlobalsTest, UnitNamed) {
    const char* blanks[] = {"", " ", "            "};
    for (const char* n : blanks) {
        UnitName[1] = n;
        EXPECT_EQ(UnitNamed(1), 0) << "'" << n << "'";
    }
    UnitName[1] = "   Q";
    EXPECT_EQ(UnitNamed(1), 1);
}

TEST_F(GlobalsTest, TwissPointAndEntryConditions) {
    BetaX[4] = 3;
    DispPrimeZ[4] = 0.2;
    BetaLong[4] = 9;
    TTwissPoint p;
    p.Index = 4;
    // A marker no table holds here, so an untouched field can be told from one filled with 0 or 9.
    p.BetaLong = -1;
    GetTwissAt(p);
    EXPECT_EQ(p.BetaX, 3.0);
    EXPECT_EQ(p.DispPrimeZ, 0.2);
    EXPECT_EQ(p.BetaLong, -1.0);  // kept without a bunched beam
    BunchedBeam = true;
    GetTwissAt(p);
    EXPECT_EQ(p.BetaLong, 9.0);

    BetaX[1] = 11;
    EmittanceLong[1] = 7;
    MomentumOffset[1] = 0.001;
    SigmasZ = 3;
    SaveEntryConditions();
    EXPECT_EQ(Settings.EntryBetaX, 11.0);
    EXPECT_EQ(Settings.EntryEmittanceLong, 7.0);
    EXPECT_EQ(Settings.EntrySigmasZ, 3.0);
    BetaX[1] = 0;
    SigmasZ = 0;
    // The 0.001 was given to MomentumOffset[1] alone, so finding it here afterwards shows that the
    // restore fills the envelope's table as well.
    EnvelopeMomentumOffset[1] = 0;
    RestoreEntryConditions();
    EXPECT_EQ(BetaX[1], 11.0);
    EXPECT_EQ(SigmasZ, 3.0);
    EXPECT_EQ(EnvelopeMomentumOffset[1], 0.001);
}

// Each test starts from three drifts with distinct names, which lets an auxiliary set be tied to a
// single unit by its name.
class ScanTest : public GlobalsTest {
protected:
    void SetUp() override { ResetAllTablesAndThree(); }
    // A lattice of three named drifts.
    void ResetAllTablesAndThree() {
        testing::ResetAllTables();
        UnitCount = 3;
        for (int i = 1; i <= 3; ++i) {
            UnitType[i] = "DRIFT";
            UnitName[i] = "U" + std::to_string(i);
        }
    }
};

// A normal quadrupole couples the planes as sin(2 * roll): zero at pi / 2, but 0.56 at a roll of
// 0.3. A skew one follows cos(2 * roll), so it is free of coupling at pi / 4 and not at pi / 2.
// Multipole order -2 behaves as the skew case, orders of size 3 never count here, a solenoid
// counts only with its end set, and ROTPL counts even at zero roll.
TEST_F(ScanTest, RolledUnitsThatDoNotCouple) {
    struct Case {
        const char* type;
        int order;
        double roll;
        int end1;
        bool couples;
    };
    // Together with the 0.9e-8 case this brackets the angle tolerance of the scan: 0.9e-8 away
    // from pi / 2 still counts as pi / 2, 1e-7 does not.
    const double eps = 1e-7;
    const Case cases[] = {
        {"QUADR", 0, Pi / 2, 0, false},        {"QUADR", 0, Pi / 2 + 0.9e-8, 0, false},
        {"QUADR", 0, Pi / 2 + eps, 0, true},   {"QUADR", 0, -Pi, 0, false},
        {"QUADR", 0, 0.3, 0, true},            {"SBEND", 0, Pi / 2, 0, false},
        {"THINQ", 0, 0.1, 0, true},            {"SKEWQ", 0, Pi / 4, 0, false},
        {"SKEWQ", 0, 3 * Pi / 4, 0, false},    {"SKEWQ", 0, Pi / 2, 0, true},
        {"MPOLE", 2, Pi, 0, false},            {"MPOLE", -2, Pi / 4, 0, false},
        {"MPOLE", -2, Pi / 2, 0, true},        {"MPOLE", 3, 0.2, 0, false},
        {"SEXTU", -3, 0.2, 0, false},          {"DRIFT", 0, 0.2, 0, false},
        {"SOLEN", 0, 0.2, 0, false},           {"SOLEN", 0, 0.2, 1, true},
        {"SOLEN", 0, Pi / 2, 1, false},        {"ROTPL", 0, 0.0, 0, true},
        {"ROTPL", 0, Pi / 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.order) + " " + std::to_string(c.roll));
        // All four columns are written for every case, so nothing of the previous case remains in
        // unit 2.
        UnitType[2] = c.type;
        MultipoleOrder[2] = c.order;
        RollAngle[2] = c.roll;
        SolenoidEnd1[2] = c.end1;
        ScanLatticeContents();
        EXPECT_EQ(RotationPlanesPresent, c.couples);
        EXPECT_EQ(RotationPlanesOn, c.couples);
    }
}

TEST_F(ScanTest, CouplingElementsAndOtherRotations) {
    UnitType[2] = "SKEWQ";
    SkewQuadK[2] = 0.1;
    ScanLatticeContents();
    EXPECT_TRUE(CouplingElementsPresent);
    EXPECT_TRUE(CouplingElementsOn);
    EXPECT_FALSE(RotationPlanesPresent);
    RollAngle[2] = 0.2;  // a rolled skew quadrupole is a rotation, not a coupling element
    ScanLatticeContents();
    EXPECT_FALSE(CouplingElementsPresent);
    EXPECT_TRUE(RotationPlanesPresent);

    ResetAllTablesAndThree();
    UnitType[2] = "SOLEN";
    SolenoidK[2] = 0.5;
    ScanLatticeContents();
    EXPECT_TRUE(CouplingElementsPresent);

    ResetAllTablesAndThree();
    UnitType[3] = "MPOLE";
    MultipoleOrder[3] = -2;
    MultipoleKnL[3] = 0.01;
    ScanLatticeContents();
    EXPECT_TRUE(CouplingElementsPresent);
    // The strength stays at 0.01; the sign of the order alone turns the skew multipole into a
    // normal one that does not couple.
    MultipoleOrder[3] = 2;
    ScanLatticeContents();
    EXPECT_FALSE(CouplingElementsPresent);

    ResetAllTablesAndThree();
    UnitType[1] = "MHELQ";
    ScanLatticeContents();
    EXPECT_FALSE(RotationPlanesPresent);
    // The type alone is not enough: MHELQ counts as a rotation once it has a gradient.
    QuadK[1] = 0.3;
    ScanLatticeContents();
    EXPECT_TRUE(RotationPlanesPresent);

    ResetAllTablesAndThree();
    UnitType[2] = "MATRX";
    const int k = FreeMatrixSet();
    // The scan finds the matrix through the unit's name; a set that merely exists does not yet
    // raise a flag.
    AuxMatrixSets[k].Name = UnitName[2];
    ScanLatticeContents();
    EXPECT_FALSE(RotationPlanesPresent);
    // The 6 by 6 matrix is stored row by row from 1, so row 2, column 4 is (2 - 1) * 6 + 4 = 10.
    AuxMatrixSets[k].Matrix[10] = -0.01;  // R24
    ScanLatticeContents();
    EXPECT_TRUE(RotationPlanesPresent);
    EXPECT_FALSE(CoupledMatrixPresent);
    // This flag answers to the per-position table, not to the set: the R24 entry above left it
    // false.
    R61[2] = 0.1;
    ScanLatticeContents();
    EXPECT_TRUE(CoupledMatrixPresent);
}

TEST_F(ScanTest, RFScatterersAndElectricElements) {
    UnitType[2] = "RFCAV";
    ScanLatticeContents();
    EXPECT_FALSE(RFPresent);
    EXPECT_FALSE(BunchedBeam);
    // A cavity without voltage is not RF. With voltage, the scan also switches the beam to
    // bunched.
    RFVoltage[2] = 10;
    ScanLatticeContents();
    EXPECT_TRUE(RFPresent && RFOn && BunchedBeam);
    UnitType[2] = "RFQC8";
    ScanLatticeContents();
    EXPECT_TRUE(RFPresent);

    UnitType[3] = "SCATR";
    ScanLatticeContents();
    EXPECT_FALSE(ScatterersPresent);  // no set
    // A scatterer needs both a set under its unit's name and a material other than the "Vacuum" a
    // free set starts with.
    const int k = FreeScatterSet();
    AuxScatterSets[k].Name = UnitName[3];
    ScanLatticeContents();
    EXPECT_FALSE(ScatterersPresent);  // "Vacuum"
    AuxScatterSets[k].Material = "Copper";
    ScanLatticeContents();
    EXPECT_TRUE(ScatterersPresent && ScatterersOn);

    EXPECT_FALSE(ElectricElementsPresent);
    // Here the type is enough; no strength has been given to the unit.
    UnitType[1] = "EDEFL";
    ScanLatticeContents();
    EXPECT_TRUE(ElectricElementsPresent);
}

}  // namespace
}  // namespace latticor
