// Subdivision of units: slices, end slices of bends and solenoids, helical rolls, and the refusals that
// restore the lattice.
#include "core/Subdivision.h"

#include <filesystem>
#include <numbers>
#include <string>

#include "FileTestSupport.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/OrbitAxis.h"
#include "core/TempStore.h"

namespace latticor::testing {
namespace {

class SubdivisionTest : public FileTest {
protected:
    void Unit(int i, const std::string& name, const std::string& type, double length) {
        UnitName[i] = name;
        UnitType[i] = type;
        UnitLength[i] = length;
        if (i > UnitCount) UnitCount = i;
    }
    std::string Names() const {
        std::string s;
        for (int i = 1; i <= UnitCount; ++i) s += UnitName[i].str() + " ";
        return s;
    }
};

TEST_F(SubdivisionTest, SeriesIsCutIntoEqualSlices) {
    Unit(1, "D1", "DRIFT", 1.0);
    Unit(2, "Q1", "QUADR", 2.0);
    Unit(3, "D2", "DRIFT", 1.5);
    QuadK[2] = -0.8;
    HalfGap[2] = 0.03;
    WallsX[4] = 0.045;
    RollAngle[2] = 0.01;
    FringeInt[2] = 0.4;
    MisalignX[3] = 1e-3;
    MisalignZ[2] = 2e-3;
    KickMemory[3] = 1e-4;
    MomentumKickMemory[2] = 1e-3;
    int status = 0;
    SubdivideUnits(status, 2, false, 0.0, 4);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(UnitCount, 6);
    EXPECT_EQ(Names(), "D1 Q1 Q1 Q1 Q1 D2 ");
    for (int j = 2; j <= 5; ++j) {
        EXPECT_EQ(UnitLength[j], 0.5);
        EXPECT_EQ(QuadK[j], -0.8);
        EXPECT_EQ(HalfGap[j], 0.03);
        EXPECT_EQ(WallsX[2 * j], 0.045);
        EXPECT_EQ(RollAngle[j], 0.01);
    }
    for (int j = 2; j <= 5; ++j) {
        EXPECT_EQ(FringeInt[j], j == 2 ? 0.4 : 0.0) << "the entry face is the first slice's: " << j;
        EXPECT_EQ(ExitFringeInt(j), j == 5 ? 0.4 : 0.0) << "the exit face the last slice's: " << j;
    }
    EXPECT_EQ(UnitLength[6], 1.5);
    EXPECT_EQ(MisalignX[6], 1e-3) << "misalignments move with their unit";
    EXPECT_EQ(MisalignX[3], 0.0);
    for (int j = 2; j <= 5; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(MisalignZ[j], 2e-3) << "every slice is misaligned as the unit was";
        EXPECT_EQ(KickMemory[2 * j - 1], j == 2 ? 1e-4 : 0.0) << "the kick stays once, at the unit's entrance";
        EXPECT_EQ(MomentumKickMemory[j], j == 2 ? 1e-3 : 0.0);
    }
    EXPECT_FALSE(std::filesystem::exists(TempFileName(101))) << "the lattice copy is erased";
}

TEST_F(SubdivisionTest, KicksActWhereTheyDidAndGoBackToTheUncutUnits) {
    // A bend cut into 10 keeps its entrance kicks (dipole in both planes, momentum) on its first slice, 3 m
    // upstream of its last; the kicks of the lattice exit move to the new exit when the last unit is cut.
    Unit(1, "D", "DRIFT", 1.0);
    Unit(2, "B", "SBEND", 3.0);
    Unit(3, "Q", "QUADR", 0.5);
    BendAngleX[2] = 0.1;
    NormalisedDef[2] = true;
    KickMemory[3] = 1e-4, KickMemory[4] = -2e-4, MomentumKickMemory[2] = 1e-3;
    KickMemory[5] = 3e-4;                          // the quadrupole's entrance: the bend's exit
    KickMemory[7] = 4e-4, KickMemory[8] = 5e-4;    // the lattice exit
    MisalignX[2] = 1e-3, MisalignTilt[3] = 0.01;
    TSliceOrigins origins;
    origins.Start(3);
    int status = 0;
    SubdivideUnits(status, 2, false, 0.0, 10, &origins);
    SubdivideUnits(status, 12, false, 0.0, 2, &origins);
    ASSERT_EQ(status, 1);
    ASSERT_EQ(UnitCount, 13);
    for (int j = 2; j <= 11; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(KickMemory[2 * j - 1], j == 2 ? 1e-4 : 0.0);
        EXPECT_EQ(KickMemory[2 * j], j == 2 ? -2e-4 : 0.0);
        EXPECT_EQ(MomentumKickMemory[j], j == 2 ? 1e-3 : 0.0);
        EXPECT_EQ(MisalignX[j], 1e-3);
    }
    EXPECT_EQ(KickMemory[2 * 12 - 1], 3e-4);
    EXPECT_EQ(KickMemory[2 * 13 - 1], 0.0);
    EXPECT_EQ(MisalignTilt[12], 0.01);
    EXPECT_EQ(MisalignTilt[13], 0.01);
    EXPECT_EQ(KickMemory[2 * 14 - 1], 4e-4) << "the exit's kicks at the new exit";
    EXPECT_EQ(KickMemory[2 * 14], 5e-4);

    // The record of both cuts carries the inputs back: the kicks of a unit's slices added up at its entrance,
    // its misalignments from its first slice, the exit's kicks to the old exit; the rows left over cleared.
    EXPECT_TRUE(origins.Holds(13));
    EXPECT_FALSE(origins.Holds(12));
    EXPECT_EQ(origins.Units(), 3);
    EXPECT_EQ(origins.Of(11), 2);
    EXPECT_EQ(origins.Of(13), 3);
    EXPECT_EQ(origins.Of(14), 4);
    KickMemory[2 * 7 - 1] = 2e-5;  // a kick inside the bend, given after the cut
    const TUncutInputs uncut(origins);
    uncut.Put();
    ExpectClose(KickMemory[3], 1.2e-4, 1e-15, 0, "the two kicks of the bend added up");
    EXPECT_EQ(KickMemory[4], -2e-4);
    EXPECT_EQ(MomentumKickMemory[2], 1e-3);
    EXPECT_EQ(KickMemory[5], 3e-4);
    EXPECT_EQ(KickMemory[7], 4e-4);
    EXPECT_EQ(KickMemory[8], 5e-4);
    EXPECT_EQ(MisalignX[2], 1e-3);
    EXPECT_EQ(MisalignX[3], 0.0);
    EXPECT_EQ(MisalignTilt[3], 0.01);
    for (int j = 5; j <= 14; ++j) {
        EXPECT_EQ(KickMemory[2 * j - 1] + KickMemory[2 * j] + MomentumKickMemory[j], 0.0) << j;
        EXPECT_EQ(MisalignX[j] + MisalignTilt[j], 0.0) << j;
    }

    // A refused cut leaves the record as it was.
    for (int i = 1; i <= 4990; ++i) Unit(i, "D", "DRIFT", 1.0);
    Unit(2, "Q", "QUADR", 2.0);
    origins.Start(4990);
    AnswerBoxes(IDOK);
    SubdivideUnits(status, 2, false, 0.0, 20, &origins);
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(origins.Holds(4990));
    EXPECT_EQ(origins.Of(2), 2);
}

TEST_F(SubdivisionTest, AMagnetCrossedOffItsAxisByARebuiltOrbitIsNotCut) {
    // A bend of a lattice rebuilt about an off-axis orbit holds the orbit's path through it as one curve: it is
    // not cut, the bend beside it is.
    Unit(1, "B", "SBEND", 2.0);
    Unit(2, "B", "SBEND", 2.0);
    AxisOffset[1] = 1e-3, AxisOffset[2] = 2e-3, AxisSlope[2] = 1e-4;
    int status = 0;
    SubdivideUnits(status, 1, false, 0.0, 2);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(UnitCount, 3);
    EXPECT_EQ(UnitLength[1], 2.0);
    EXPECT_EQ(AxisOffset[2], 2e-3);
    EXPECT_EQ(UnitLength[2], 1.0);
    EXPECT_EQ(AxisOffset[3] + AxisOffset[4] + AxisOffset[5] + AxisOffset[6], 0.0);
}

TEST_F(SubdivisionTest, AllUnitsModeCutsToTheMaximumSliceLength) {
    Unit(1, "D1", "DRIFT", 1.0);
    Unit(2, "D2", "DRIFT", 0.3);
    Unit(3, "RF", "RFCAV", 1.0);
    Unit(4, "M", "MARK", 0.0);
    Unit(5, "D3", "DRIFT", 0.61);
    int status = 0;
    SubdivideUnits(status, 0, true, 0.3, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Names(), "D1 D1 D1 D1 D2 RF M D3 D3 D3 ");
    EXPECT_EQ(UnitLength[1], 0.25);
    EXPECT_EQ(UnitLength[5], 0.3);
    EXPECT_EQ(UnitLength[6], 1.0);
}

TEST_F(SubdivisionTest, BendSlicesShareTheAngleAndKeepTheEdgesAtTheEnds) {
    Unit(1, "B", "SBEND", 1.0);
    BendAngleX[1] = 0.2;
    EdgeAngle1[1] = 0.1;
    EdgeAngle2[1] = 0.1;
    int status = 0;
    SubdivideUnits(status, 1, false, 0.0, 2);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Names(), "B< B> ");
    EXPECT_EQ(BendAngleX[1], 0.1);
    EXPECT_EQ(BendAngleX[2], 0.1);
    EXPECT_EQ(EdgeAngle1[1], 0.1);
    EXPECT_EQ(EdgeAngle2[1], 0.0);
    EXPECT_EQ(EdgeAngle1[2], 0.0);
    EXPECT_EQ(EdgeAngle2[2], 0.1);

    ResetAllTables();
    Settings.TempFileStem = dir_ + "/QN123";
    Unit(1, "B", "SBEND", 1.0);
    BendAngleX[1] = 0.2;
    EdgeAngle1[1] = 0.1;
    SubdivideUnits(status, 1, false, 0.0, 3);
    EXPECT_EQ(Names(), "B< B B> ");
}

// The fringe field of a face stands at that face only: a cut bend has its entry face's fringe integral at the
// entry of its first slice, its exit face's at the exit of its last and none inside; its end slices form series
// of their own, as those of a bend with edge angles do.
TEST_F(SubdivisionTest, BendFacesKeepTheirOwnFringeIntegralsAtTheEnds) {
    struct Case {
        const char* what;
        const char* type;
        double edge1, fringe1, fringe2;  // the uncut bend's entry edge and the fringe integrals of its faces
        int slices;
        const char* names;
    };
    const Case cases[] = {
        {"one value on both faces", "SBEND", 0, 0.5, 0.5, 2, "B< B> "},
        {"three slices", "SBEND", 0, 0.5, 0.5, 3, "B< B B> "},
        {"an exit face of its own", "SBEND", 0, 0.5, 0.0, 4, "B< B B B> "},
        {"an entry face without fringe field", "SBEND", 0, 0.0, 0.3, 2, "B< B> "},
        {"a rectangular bend", "RBEND", 0.05, 0.5, 0.5, 3, "B< B B> "},
        {"no fringe field, no edges: one series", "SBEND", 0, 0.0, 0.0, 3, "B B B "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAllTables();
        Settings.TempFileStem = dir_ + "/QN123";
        Unit(1, "B", c.type, 1.2);
        BendAngleX[1] = 0.1;
        EdgeAngle1[1] = EdgeAngle2[1] = c.edge1;
        HalfGap[1] = 0.02;
        SetFaceFringeInts(1, c.fringe1, c.fringe2);
        int status = 0;
        SubdivideUnits(status, 1, false, 0.0, c.slices);
        ASSERT_EQ(status, 1);
        EXPECT_EQ(Names(), c.names);
        for (int j = 1; j <= c.slices; ++j) {
            EXPECT_EQ(FringeInt[j], j == 1 ? c.fringe1 : 0.0) << "entry face of slice " << j;
            EXPECT_EQ(ExitFringeInt(j), j == c.slices ? c.fringe2 : 0.0) << "exit face of slice " << j;
            EXPECT_EQ(HalfGap[j], 0.02);
        }
    }
}

TEST_F(SubdivisionTest, FieldBendsKeepTheirFieldAndRectangularBendsBecomeSectorBends) {
    Unit(1, "F", "SBEND", 1.0);
    BendAngleX[1] = 1.2;
    NormalisedDef[1] = false;
    Unit(2, "R", "RBEND", 1.0);
    BendAngleX[2] = 0.3;
    int status = 0;
    SubdivideUnits(status, 0, true, 0.5, 0);
    EXPECT_EQ(Names(), "F F R R ");
    EXPECT_EQ(BendAngleX[1], 1.2);
    EXPECT_EQ(BendAngleX[2], 1.2);
    EXPECT_EQ(UnitType[3], "SBEND");
    EXPECT_EQ(UnitType[4], "SBEND");
    EXPECT_EQ(BendAngleX[4], 0.15);
}

TEST_F(SubdivisionTest, SolenoidEndsStayOutside) {
    Unit(1, "S", "SOLEN", 3.0);
    SolenoidK[1] = 0.2;
    SolenoidEnd1[1] = 1;
    SolenoidEnd2[1] = -1;
    int status = 0;
    SubdivideUnits(status, 1, false, 0.0, 3);
    EXPECT_EQ(Names(), "S< S S> ");
    const int e1[] = {1, -999, -999}, e2[] = {-999, -999, -1};
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(SolenoidEnd1[j], e1[j - 1]) << j;
        EXPECT_EQ(SolenoidEnd2[j], e2[j - 1]) << j;
        EXPECT_EQ(SolenoidK[j], 0.2);
    }
}

// So is a solenoid that such an orbit crosses off its axis, whose path and end fields stay with it; the one on its
// axis is cut.
TEST_F(SubdivisionTest, ASolenoidCrossedOffItsAxisByARebuiltOrbitIsNotCut) {
    for (int i : {1, 2}) {
        Unit(i, "S", "SOLEN", 2.0);
        SolenoidK[i] = 0.2, SolenoidEnd1[i] = 1, SolenoidEnd2[i] = -1;
    }
    AxisOffset[3] = 1e-3, AxisCrossSlope[3] = 2e-4, AxisMagnet[4] = 2.0, AxisMomentum[2] = 1.002;
    TieAxisPathToRow(2);
    ASSERT_TRUE(AxisPathUsable(2));
    int status = 0;
    SubdivideUnits(status, 1, false, 0.0, 2);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Names(), "S< S> S ");
    EXPECT_EQ(UnitLength[3], 2.0);
    EXPECT_EQ(SolenoidEnd1[3], 1);
    EXPECT_EQ(SolenoidEnd2[3], -1);
    EXPECT_TRUE(AxisPathUsable(3)) << "the path moved with its solenoid";
    EXPECT_EQ(AxisCrossSlope[5], 2e-4);
    EXPECT_FALSE(CarriesAxisPath(1) || CarriesAxisPath(2));
}

TEST_F(SubdivisionTest, FullLengthNamesLoseACharacterForTheEndMarks) {
    Unit(1, "ABCDEFGHIJKL", "SBEND", 3.0);
    EdgeAngle2[1] = 0.05;
    int status = 0;
    SubdivideUnits(status, 1, false, 0.0, 3);
    EXPECT_EQ(Names(), "ABCDEFGHIJK< ABCDEFGHIJKL ABCDEFGHIJK> ");
    EdgeAngle1[1] = 0.02;
    SubdivideUnits(status, 1, false, 0.0, 2);
    EXPECT_EQ(Names(), "ABCDEFGHIJ<< ABCDEFGHIJ<> ABCDEFGHIJKL ABCDEFGHIJK> ");
}

TEST_F(SubdivisionTest, HelicalQuadrupoleSlicesFollowTheTwist) {
    Unit(1, "D", "DRIFT", 1.0);
    Unit(2, "H", "EHELQ", 1.0);
    RollAngle[2] = 0.1;
    AuxHelQuadSets[1].Name = "H";
    AuxHelQuadSets[1].Value = 0.5;
    AuxHelQuadSets[1].Sense = 1;
    int status = 0;
    SubdivideUnits(status, 2, false, 0.0, 4);
    for (int j = 2; j <= 5; ++j)
        ExpectClose(RollAngle[j], 0.1 + std::numbers::pi * (j - 2), 1e-15, 1e-15, "rounding of 2 pi l / P only");
}

TEST_F(SubdivisionTest, RefusalsRestoreTheLattice) {
    for (int i = 1; i <= 4999; ++i) Unit(i, "D" + std::to_string(i % 7), "DRIFT", 1.0);
    Unit(2, "Q", "QUADR", 3.0);
    KickMemory[6] = 2e-4;
    MisalignTilt[2] = 0.01;
    LatticeChecked = true;
    AnswerBoxes(IDOK);
    int status = 0;
    SubdivideUnits(status, 2, false, 0.0, 3);
    EXPECT_EQ(status, 3);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "ORIGINAL VALUES WILL BE RESET");
    EXPECT_EQ(boxes_[0].text, "There are too many slices for the memory.");
    EXPECT_EQ(UnitCount, 4999);
    EXPECT_EQ(UnitName[2], "Q");
    EXPECT_EQ(UnitLength[2], 3.0);
    EXPECT_EQ(UnitName[3], "D3");
    EXPECT_EQ(KickMemory[6], 2e-4) << "kicks and misalignments are back at their units";
    EXPECT_EQ(MisalignTilt[2], 0.01);
    EXPECT_EQ(MisalignTilt[4], 0.0);
    EXPECT_FALSE(LatticeChecked);

    // A name made only of end marks: units cut earlier in the same call are undone too.
    ResetAllTables();
    Settings.TempFileStem = dir_ + "/QN123";
    AnswerBoxes(IDOK);
    boxes_.clear();
    Unit(1, "<>", "SBEND", 1.0);
    Unit(2, "<>", "SBEND", 1.0);
    EdgeAngle1[1] = EdgeAngle1[2] = 0.1;
    UnitName[1] = "X";
    Unit(1, "X", "DRIFT", 2.0);
    KickMemory[3] = 5e-4;
    SubdivideUnits(status, 0, true, 0.5, 0);
    EXPECT_EQ(status, 3);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "Problem: A unique name cannot be created.  An SBEND has probably been repeatedly subdivided.");
    EXPECT_EQ(UnitCount, 2);
    EXPECT_EQ(Names(), "X <> ");
    EXPECT_EQ(UnitLength[1], 2.0);
    EXPECT_EQ(KickMemory[3], 5e-4) << "the kick moved by the cut of X is back";
    EXPECT_EQ(KickMemory[9], 0.0);
}

}  // namespace
}  // namespace latticor::testing
