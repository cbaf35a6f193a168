// Whole and partial reset, deletion of temporary files by category, and the invalidation rules.
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/NumberText.h"
#include "core/Reset.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

using ResetTest = testing::LatticorTest;
namespace fs = std::filesystem;

// Puts non-default values into many kinds of global state, then checks what a reset from row 0
// with the second argument true makes of them. Most return to defaults, but the match conditions
// and limits survive, and the beam is worked out again from the settings.
TEST_F(ResetTest, WholeResetGivesTheEmptyLatticeAndTheDefaultBeam) {
    UnitCount = 7;
    UnitType[3] = "QUADR";
    StatusFlags[LatticePresent] = true;
    StatusFlags[39] = true;
    WorkingWindow = "ring";
    DisplayCode = "GT";
    ClosedRing = true;
    ShowNormalised = false;
    MatchVarCount = 3;
    StepLength = 99;
    MatchConditions[2][5] = 7.0;
    MatchLimitsAt[3][4] = 2.5;
    // A kinetic energy of 1 GeV keeps the expected values short: with T = 1, gamma is 1 + 1/m and
    // p c is sqrt(1 + 2m).
    Settings.DefKinEnergy = 1.0;
    // Only the directory of this path outlasts the reset. The file name gives way to a wildcard,
    // and the misalignment and Trace3D paths take the same directory with their own extensions.
    Settings.LatticePath = "/data/lattices/fodo.lat";
    ResetLatticeData(0, true);

    EXPECT_EQ(UnitCount, 0);
    EXPECT_EQ(UnitType[3], BlankType);
    EXPECT_EQ(WorkingWindow, "main");
    EXPECT_EQ(PrevWorkingWindow, "main");
    EXPECT_EQ(DisplayCode, "X");
    EXPECT_EQ(TableId, -1);
    EXPECT_EQ(LatticeName, "unnamed");
    EXPECT_EQ(UserTitle, "Untitled - click here to edit");
    EXPECT_EQ(RunTime, "  00h00m  ");
    for (int k = 0; k < StatusFlagCount; ++k) EXPECT_FALSE(StatusFlags[k]) << k;
    EXPECT_FALSE(ClosedRing);
    EXPECT_TRUE(ShowNormalised);
    EXPECT_EQ(MatchVarCount, 0);
    EXPECT_EQ(StepLength, Settings.DefStepLength);
    EXPECT_EQ(MatchConditions[2][5], 7.0) << "the variable-choice marks outlive a reset";
    EXPECT_EQ(MatchLimitsAt[3][4], 2.5);
    // The cleared buffer is seventeen blanks, not an empty string.
    EXPECT_EQ(CellTextBuffer, std::string(17, ' '));
    EXPECT_EQ(Settings.CurrentDir, "/data/lattices");
    EXPECT_EQ(Settings.LatticePath, "/data/lattices/*.lat");
    EXPECT_EQ(Settings.MisalignPath, "/data/lattices/*.mis");
    EXPECT_EQ(Settings.Trace3DPath, "/data/lattices/*.t3d");

    EXPECT_EQ(IonName, "proton");
    EXPECT_EQ(ChargeSign, 1);
    EXPECT_EQ(KinEnergy[1], 1.0);
    EXPECT_EQ(Transmission[1], 1.0);
    const double mp = 0.93827208816;  // GeV, the proton of CODATA 2018
    ExpectClose(RestMass, mp, 0, 0, "the default beam is the proton");
    ExpectClose(RelGamma, 1 + 1 / mp, 1e-15, 0, "gamma = 1 + T/m");
    // About 1.696 GeV here. This route does not use gamma, so it checks the momentum independently
    // of the line above.
    const double p = std::sqrt(1.0 + 2 * mp);  // p c = sqrt(T^2 + 2 T m)

    ExpectClose(Momentum[1], p, 1e-14, 0, "m beta gamma");
    // The factor 1e9 turns GeV into eV, and dividing by the speed of light in m/s gives T m for a
    // single charge, here about 5.657.
    ExpectClose(MagRigidity, p * 1e9 / 299792458.0, 1e-14, 0, "p / (Z c)");
    EXPECT_EQ(RevolutionTime, 0.0);
    // The first row is not left at zero: the entry beta comes from the settings.
    EXPECT_EQ(BetaX[1], Settings.EntryBetaX);
}

// The ring results and the marks of the results a coupled analysis could not compute go with the lattice: a
// mark left over would call the next ring's dispersion or chromaticities not computed.
TEST_F(ResetTest, WholeResetClearsTheRingResultsAndTheirFailureMarks) {
    TuneX = TuneZ = TuneY = 0.3;
    ChromX = ChromZ = -2;
    GammaTransition = 4;
    ModeChromaticityFailed = CoupledDispersionFailed = true;
    // With the second argument false, so the clearing is shown not to depend on the form of reset
    // that loads the default beam.
    ResetLatticeData(0, false);
    for (double v : {TuneX, TuneZ, TuneY, ChromX, ChromZ, GammaTransition}) EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(ModeChromaticityFailed);
    EXPECT_FALSE(CoupledDispersionFailed);
}

TEST_F(ResetTest, NegativeDefaultChargeGivesNegativeSign) {
    Settings.DefChargeState = -1;
    ResetLatticeData(0, true);
    EXPECT_EQ(ChargeSign, -1);
    // The rigidity stays positive for a negative ion; the sign is carried by ChargeSign alone.
    EXPECT_GT(MagRigidity, 0.0);
}

TEST_F(ResetTest, ResetDrawingAndPrintState) {
    // The three widths are inputs that the reset copies into the pens. They differ so that a pen
    // taking the wrong one is noticed.
    GraphLineWidth = 3;
    AxisLineWidth = 4;
    WallLineWidth = 5;
    ShowHMonitors = true;
    PrintDipoles = true;
    PrintAllTypes = false;
    Settings.DefHalfWidthQuad = 0.77;
    TrackingAperture = 1;
    SeparatrixBeam.SeptumKick = 9;
    SeparatrixBeamValid = true;
    // Elements well inside the arrays are marked, here and below, so clearing just the first
    // entries would not pass. Zero is not the blank value everywhere: the two position fields go
    // back to 1.
    HistX[50] = 4;
    CouplingData.CoupPosition = 9;
    CouplingData.FitResponse[6][6] = 2;
    OffAxisOrbits[9].DpP = 0.01;
    OffAxisOrbits[9].Position = 7;
    ResetLatticeData(0, false);
    EXPECT_EQ(ScreenPenLine1.Width, 3);
    EXPECT_EQ(ScreenPenLine8.Width, 3);
    EXPECT_EQ(ScreenPenAxis.Width, 4);
    EXPECT_EQ(ScreenPenWall.Width, 5);
    EXPECT_FALSE(ShowHMonitors);
    EXPECT_TRUE(ShowSextupoles);
    EXPECT_FALSE(PrintDipoles);
    EXPECT_TRUE(PrintAllTypes);
    EXPECT_EQ(ElemHalfWidthQuad, 0.77);
    EXPECT_EQ(TrackingAperture, 0.5001);
    EXPECT_EQ(SeparatrixBeam.SeptumKick, 0.0025);
    EXPECT_FALSE(SeparatrixBeamValid);
    EXPECT_EQ(HistX[50], 0);
    EXPECT_EQ(CouplingData.CoupPosition, 1);
    EXPECT_EQ(CouplingData.FitResponse[6][6], 0.0);
    EXPECT_EQ(OffAxisOrbits[9].Position, 1);
    EXPECT_EQ(OffAxisOrbits[9].DpP, 0.0);
}

// Of four filled rows, a reset from row 3 must clear 3 and 4 and leave 1 and 2 exactly as they
// were.
TEST_F(ResetTest, PartialResetKeepsTheRowsBelow) {
    for (int i = 1; i <= 4; ++i) {
        UnitType[i] = "DRIFT";
        UnitLength[i] = i;
        BetaX[i] = 10 + i;
        // The orbit arrays hold two entries per row, so row 2 ends at index 4 and row 3 at index
        // 6. A reset that used the row number as the index would wipe the wrong rows.
        OrbitX[2 * i] = 0.001 * i;
        R11[i] = 1;
        MisalignX[i] = 0.5;
    }
    ResetLatticeData(3, false);
    EXPECT_EQ(UnitLength[2], 2.0);
    EXPECT_EQ(BetaX[2], 12.0);
    EXPECT_EQ(OrbitX[4], 0.002);
    EXPECT_EQ(R11[2], 1.0);
    EXPECT_EQ(MisalignX[2], 0.5);
    EXPECT_EQ(UnitType[3], BlankType);
    EXPECT_EQ(UnitLength[3], 0.0);
    EXPECT_EQ(BetaX[4], 0.0);
    EXPECT_EQ(OrbitX[6], 0.0);
    EXPECT_EQ(MisalignX[3], 0.0);
    // Blank rows are not all zeros: the half gap takes the setting for new units, and the first of
    // the row's two wall entries becomes -0.1.
    EXPECT_EQ(HalfGap[3], Settings.NewHalfGap);
    EXPECT_EQ(WallsX[2 * 3 - 1], -0.1);
    EXPECT_NO_THROW(ResetLatticeData(MaxPositions + 1, false));  // nothing to clear
    // Row 1 must still be there, so a start beyond the table is not mistaken for a whole reset.
    EXPECT_EQ(UnitLength[1], 1.0);
}

// Gives each test a directory of its own and points the temporary file stem into it, so that
// deletions act on real files without touching anything else. Tests create files by number with
// Make, run the deletion and compare the numbers that Present still finds.
class TempFilesTest : public ResetTest {
protected:
    void SetUp() override {
        ResetTest::SetUp();
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/latticor-reset-XXXXXX";
        // A fatal check, so dir and stem are never built from a directory that could not be made.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        stem = dir + "/QN123";
        Settings.TempFileStem = stem;
    }
    void TearDown() override { fs::remove_all(dir); }
    // The number follows the stem directly: 201 gives QN123201.tmp.
    std::string File(int n) const { return stem + StrInt(n, 3) + ".tmp"; }
    void Make(std::initializer_list<int> numbers) const {
        for (int n : numbers) std::ofstream(File(n)) << "x\r\n";
    }
    std::set<int> Present() const {
        std::set<int> s;
        // Looks at every three-digit number, so a file deleted outside its category is missed too.
        for (int n = 100; n <= 999; ++n)
            if (fs::exists(File(n))) s.insert(n);
        return s;
    }
    std::string dir, stem;
};

TEST_F(TempFilesTest, DeletesEachCategoryByCounter) {
    // Each range has a neighbour that must survive. A lattice copy count of 2 removes 190 to 192
    // but neither 189 nor 193, and a track graph count of 1 removes 201 but not 202.
    Make({189, 190, 191, 192, 193, 201, 202, 251, 401, 476, 501, 601});
    LatticeCopyCount = 2;
    TrackGraphCount = 1;
    OrbitGraphCount = 0;  // a zero counter touches no file
    TwissGraphCount = 1;
    WVectorGraphCount = 1;
    EnvelopeGraphCount = 1;
    GeometryGraphCount = 1;
    // The two false switches are for the envelope and geometry graphs, so 501 and 601 stay
    // although their counters are 1.
    DeleteTempFiles(true, true, true, true, false, true, false);
    EXPECT_EQ(Present(), (std::set<int>{189, 193, 202, 251, 501, 601}));
    EXPECT_EQ(LatticeCopyCount, 0);
    EXPECT_EQ(TrackGraphCount, 0);
    // A category that is kept also keeps its counter, which a later deletion needs to find the
    // files.
    EXPECT_EQ(EnvelopeGraphCount, 1);
    EXPECT_EQ(GeometryGraphCount, 1);
}

TEST_F(TempFilesTest, ResetKeepsGeometryGraphsAndStartUpTouchesNothing) {
    Make({190, 201, 601});
    LatticeCopyCount = 0;
    TrackGraphCount = 1;
    GeometryGraphCount = 1;
    // This form deletes the track graph 201 but spares geometry graph 601 and its count. File 190
    // stays because the lattice copy count is zero.
    ResetLatticeData(0, false);
    EXPECT_EQ(Present(), (std::set<int>{190, 601}));
    EXPECT_EQ(GeometryGraphCount, 1);
    // The first reset zeroed this counter and deleted 201, so both are put back before the second
    // form is tried.
    TrackGraphCount = 1;
    Make({201});
    // With true the counters are set to zero but no file is deleted, even though 201 is counted.
    ResetLatticeData(0, true);
    EXPECT_EQ(Present(), (std::set<int>{190, 201, 601}));
    EXPECT_EQ(GeometryGraphCount, 0);
    EXPECT_EQ(TrackGraphCount, 0);
}

// A lattice held while another is read: the hold does the whole reset, Restore gives back every value of each part
// of it and leaves the run's files, Release keeps the new state and deletes the files of the lattice given up.
TEST_F(TempFilesTest, ALatticeHoldResetsAndGivesTheLatticeBackOrLetsItGo) {
    // Writes values into many separate parts of the lattice state. The lambda below reads them
    // back as one tuple, so whole states can be compared with ==. A value added to one should be
    // added to the other.
    const auto set = [] {
        UnitCount = 7;
        UnitName[3] = "QF";
        UnitType[3] = "QUADR";
        QuadK[3] = -1.5;
        BetaX[1] = 12;
        KinEnergy[1] = 0.25;
        LatticeName = "mine";
        DisplayCode = "GT";
        TableId = 3;
        CursorRow = 5;
        Settings.KickPath = "/lattices/ring.kck";
        ShowHMonitors = true;
        ScreenPenLine1.Width = 7;
        PrintDipoles = true;
        ElemHalfWidthQuad = 0.3;
        TrackingAperture = 0.2;
        StatusFlags[LatticePresent] = true;
        // The kick memory serves one kind at a time, so a restore has to bring back its holder as
        // well as its contents; both are in the tuple.
        GiveKickMemoryTo(TKickKind::Quad);
        KickMemory[5] = 1e-3;
        LatticeChecked = true;
        ChromaticityFormula = 1;
        MatchPhases = true;
        OffAxisCount = 2;
        MatchVarCount = 3;
        WeightExitBetaX = 4;
        StepLength = 0.7;
        SigmasX = 3;
        AuxScatterSets[1].Name = "S1";
        HistX[2] = 9;
        TuneX = 0.31;
        IonName = "carbon";
        RestMass = 11.2;
        LatticeCopyCount = 1;
        TrackGraphCount = 1;
    };
    const auto same = [] {
        return std::make_tuple(UnitCount, UnitName[3].str(), QuadK[3], BetaX[1], KinEnergy[1], LatticeName.str(),
                               DisplayCode.str(), TableId, CursorRow, Settings.KickPath, ShowHMonitors,
                               ScreenPenLine1.Width, PrintDipoles, ElemHalfWidthQuad, TrackingAperture,
                               bool(StatusFlags[LatticePresent]), KickMemoryHolds(TKickKind::Quad), KickMemory[5],
                               LatticeChecked, ChromaticityFormula, MatchPhases, OffAxisCount, MatchVarCount,
                               WeightExitBetaX, StepLength, SigmasX, AuxScatterSets[1].Name.str(), HistX[2], TuneX,
                               IonName.str(), RestMass, LatticeCopyCount, TrackGraphCount);
    };
    set();
    // The reference state is made by resetting from the same filled state that the hold will meet,
    // because parts of a reset, such as the paths, depend on what was there before.
    ResetLatticeData(0, true);
    const auto reset = same();
    set();
    const auto before = same();
    Make({191, 201});
    {
        // Construction alone saves the lattice and resets it. The live counters are zero from here
        // on, while files 191 and 201 remain on disk.
        TLatticeHold held;
        EXPECT_EQ(same(), reset) << "the whole reset";
        EXPECT_EQ(Present(), (std::set<int>{191, 201})) << "its files stay while it is held";
        held.Restore();
        EXPECT_EQ(same(), before);
        EXPECT_EQ(Present(), (std::set<int>{191, 201}));
    }
    {
        // Starts from the state that Restore gave back, including the counts of 1 that cover files
        // 191 and 201.
        TLatticeHold held;
        UnitCount = 3;
        TrackGraphCount = 1;
        Make({202});  // a file of the new lattice would take the next number
        // Deletion goes by the counts saved in the hold, so 191 and 201 go while 202 stays. The
        // unit count and graph count set since the hold are left alone.
        held.Release();
        EXPECT_EQ(UnitCount, 3);
        EXPECT_EQ(TrackGraphCount, 1) << "the new lattice's count";
        EXPECT_EQ(Present(), (std::set<int>{202})) << "the old lattice's files are deleted";
    }
}

TEST_F(TempFilesTest, NoStemDeletesNothingOutsideTheRunDirectory) {
    Make({201});
    // The file was made under the real stem and File still uses that member, so the test can see
    // that it survives. The counter is zeroed all the same.
    Settings.TempFileStem = "";
    TrackGraphCount = 1;
    DeleteTempFiles(false, true, false, false, false, false, false);
    EXPECT_EQ(Present(), std::set<int>{201});
    EXPECT_EQ(TrackGraphCount, 0);
}

// The flags left set after InvalidateResults(d) with every flag set beforehand.
std::vector<int> ClearedBy(int d) {
    // Setting every flag first means that a flag found false was cleared by this call. The result
    // lists those cleared flags in ascending order.
    StatusFlags.Fill(true);
    InvalidateResults(d);
    std::vector<int> cleared;
    for (int k = 0; k < StatusFlagCount; ++k)
        if (!StatusFlags[k]) cleared.push_back(k);
    return cleared;
}
// Both ends of a span are included: {16, 19} gives 16, 17, 18 and 19.
std::vector<int> Range(std::initializer_list<std::pair<int, int>> spans) {
    std::vector<int> v;
    for (auto [a, b] : spans)
        for (int k = a; k <= b; ++k) v.push_back(k);
    return v;
}

TEST_F(ResetTest, EachInvalidationRule) {
    // Shared by rules 2, 3 and 4. The gaps at 20, 25 and 30 are deliberate: among the rules listed
    // here, only rule 1 clears those flags.
    const std::vector<int> common = Range({{16, 19}, {21, 24}, {26, 29}, {31, 39}});
    const auto with = [&](std::vector<int> v) {
        v.insert(v.end(), common.begin(), common.end());
        return v;
    };
    struct Case {
        int d;
        std::vector<int> cleared;
    };
    // Rule 1 clears 1 to 39 and so leaves flag 0 set. Rule 4 is rule 2 plus flag 1, and rule 3 is
    // rule 2 without flags 2 and 12. Rule 33 is tested here with the closed orbit valid; the next
    // test takes the other case.
    const Case cases[] = {
        {1, Range({{1, 39}})},
        {2, with({2, 4, 6, 7, 9, 10, 11, 12, 13, 14})},
        {3, with({4, 6, 7, 9, 10, 11, 13, 14})},
        {4, with({1, 2, 4, 6, 7, 9, 10, 11, 12, 13, 14})},
        {5, {6, 7, 9, 12, 16, 17, 18, 21, 24, 32}},
        {6, {4, 6, 7, 9, 12, 16, 18, 21, 24}},
        {7, {4, 7, 9, 12, 18, 21, 24, 32}},
        {8, {4, 6, 9, 12, 18, 21, 24, 32}},
        {9, {4, 6, 7, 9, 12, 16, 18, 21, 24}},
        {10, {12, 16, 17, 18, 21, 22, 24}},
        {16, {4, 6, 7, 9, 12, 16, 17, 18, 21, 24}},
        {17, {9, 12, 17, 18, 19, 21, 22, 24}},
        {18, {9, 12, 16, 18, 19, 21, 22, 24}},
        {19, {4, 6, 7, 9, 12, 16, 17, 19, 21, 22, 24, 32}},
        {20, {9, 12, 16, 17, 18, 21, 22, 24}},
        {21, {4, 6, 7, 9, 12, 16, 18, 21, 24}},
        {23, {9, 12, 16, 17, 18, 19, 21, 24}},
        {25, {4, 6, 7, 9, 12, 17, 18, 19, 21, 22, 32}},
        {28, {12, 21}},
        {29, {9, 12, 21}},
        {31, {4, 9, 12, 21}},
        {33, {4, 6, 9, 12, 16, 18, 21, 24}},
        {34, {2, 12, 21, 28, 29}},
    };
    for (const Case& c : cases) {
        std::vector<int> expected = c.cleared;
        // The lists made by with() have the common flags appended at the end, while ClearedBy
        // returns ascending numbers.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ClearedBy(c.d), expected) << "d = " << c.d;
    }
    // Numbers without a rule must leave every flag set. Together with the table, this covers each
    // value from 0 to 35, plus one beyond either end.
    for (int d : {0, 11, 12, 13, 14, 15, 22, 24, 26, 27, 30, 32, 35, 40, -1})
        EXPECT_TRUE(ClearedBy(d).empty()) << "d = " << d;
}

TEST_F(ResetTest, InvalidationSideRules) {
    MatchVarCount = 5;
    // The count of match variables is not a status flag, so the table test above cannot see that
    // rule 1 zeroes it.
    InvalidateResults(1);
    EXPECT_EQ(MatchVarCount, 0);
    // Monitor orbit without a valid closed orbit clears only 4.
    StatusFlags.Fill(true);
    // Switched off after the fill and before the call, so the loop has to expect this flag to be
    // false as well as flag 4.
    StatusFlags[ClosedOrbitValid] = false;
    InvalidateResults(33);
    for (int k = 0; k < StatusFlagCount; ++k)
        EXPECT_EQ(StatusFlags[k], !(k == 4 || k == ClosedOrbitValid)) << k;
}

}  // namespace
}  // namespace latticor
