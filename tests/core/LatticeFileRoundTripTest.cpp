// The lattice file written and read back: exact bytes, round trips field by field in formats 4.0 and 3.5, the
// auxiliary records, the strength modes, the content digit and version code, and a failed save.
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "LatticeFileFixture.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/PhysicalConstants.h"
#include "core/Reset.h"
#include "core/ShellServices.h"

namespace latticor::testing {
namespace {

// The length is read back at index 9 because six header lines (0 to 5) come first, followed by the
// unit's name, alias and type. The form is a sign or blank, one digit, a point, 14 decimals, E,
// the exponent's sign and four exponent digits, which makes 23 characters.
TEST_F(LatticeFileTest, RealsAreWrittenInTheTwentyThreeCharacterForm) {
    struct Case {
        double x;
        const char* text;
    };
    // The table covers rounding, sign and range. 9.999999999999999 has 16 digits, so rounding to
    // 15 carries into the exponent and gives 1.0 times ten to the first. 4.9e-324 is the smallest
    // denormal double, and it needs the exponent's third digit, as does the large negative value.
    const Case cases[] = {
        {0.1, " 1.00000000000000E-0001"},  {-2.5, "-2.50000000000000E+0000"},
        {0.0, " 0.00000000000000E+0000"},  {1.0 / 3.0, " 3.33333333333333E-0001"},
        {2.0 / 3.0, " 6.66666666666667E-0001"}, {-123456.789e300, "-1.23456789000000E+0305"},
        {9.999999999999999, " 1.00000000000000E+0001"}, {4.9e-324, " 4.94065645841247E-0324"},
    };
    for (const Case& c : cases) {
        UnitCount = 1;
        UnitType[1] = "DRIFT";
        UnitName[1] = "D";
        UnitLength[1] = c.x;
        SaveFormat = 4.0;
        // Status starts at -1, which is not the success value 0, so a writer that never set it
        // would fail the assertion that follows.
        int status = -1;
        WriteLatticeFile(Path("r.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        const auto lines = Lines(ReadAll(Path("r.lat")));
        // This has to be an ASSERT: a shorter file would make the index 9 below run past the end
        // of the vector.
        ASSERT_GE(lines.size(), 10u);
        EXPECT_EQ(lines[9], c.text) << c.x;
        EXPECT_EQ(lines[9].size(), 23u);
    }
}

// An unchecked lattice is written whole: the unit records and options byte for byte, then the beam block and
// the tables as for a checked one, under the content digit 4.
TEST_F(LatticeFileTest, UncheckedLatticeIsWrittenByteForByte) {
    RunDate = "01-02-2026";
    LatticeName = "fodo";
    TreatedAs = "";
    // The blanks around the title must survive, since the expected text holds them exactly.
    UserTitle = "  padded title ";
    UnitCount = 1;
    UnitName[1] = "QF";
    UnitAlias[1] = "";
    UnitType[1] = "QUADR";
    UnitLength[1] = 0.5;
    QuadK[1] = -1.2;
    WallsX[1] = -0.1;
    WallsX[2] = 0.1;
    WallsZ[1] = -0.1;
    WallsZ[2] = 0.1;
    ChamberShape1[1] = ChamberShape2[1] = ChamberShape3[1] = ChamberShape4[1] = 'R';
    HalfGap[1] = 0.1;
    // The group code and the normalised flag are the last two of the unit's 21 lines, written as
    // -7 and 1. The options 1, 0 and 2 follow them.
    UnitGroupCode[1] = -7;
    NormalisedDef[1] = true;
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("fodo.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const std::string z = " 0.00000000000000E+0000";
    const std::string expected = Crlf({"01-02-2026", "fodo", "", "  padded title ", "404", "1",
                                       "QF", "", "QUADR", " 5.00000000000000E-0001", z, z, z, z,
                                       "-1.20000000000000E+0000", z, "-1.00000000000000E-0001",
                                       " 1.00000000000000E-0001", "-1.00000000000000E-0001", " 1.00000000000000E-0001",
                                       "RRRR", " 1.00000000000000E-0001", z, z, z, "-7", "1",
                                       "1", "0", "2"});
    const std::string text = ReadAll(Path("fodo.lat"));
    // Only the part up to the options is compared byte for byte. The rest is covered by the line
    // count below: 6 header lines, 21 for the unit, 3 options, 53 for the beam block, 10 for eight
    // set counts and two RFQ lines, and 1 for the empty notebook's count, 94 in all.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_EQ(Lines(text).size(), 6u + 21 + 3 + 53 + 10 + 1) << "beam block, eight set counts, RFQ, notebook";
}

// A file far larger than a small one is mapped rather than read: its lattice reads and imports the same.
TEST_F(LatticeFileTest, ALargeFileReadsAndImportsAsASmallOne) {
    UnitCount = 2400;
    for (int i = 1; i <= UnitCount; ++i) {
        UnitName[i] = "Q" + std::to_string(i);
        UnitType[i] = i % 2 ? "QUADR" : "DRIFT";
        UnitLength[i] = i / 8.0;
        // The strength is a multiple of 1/1024 with at most ten decimals, for example
        // -2.8427734375 for unit 2399. The 15 digits in the file therefore hold it completely, and
        // the checks below can use exact equality. The lengths, multiples of 1/8, are exact for
        // the same reason.
        QuadK[i] = i % 2 ? -0.5 - i / 1024.0 : 0;  // exact in 15 digits
    }
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("big.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    // This guards the test's premise: at 65536 bytes or less the file would not exercise the path
    // for large files.
    ASSERT_GT(std::filesystem::file_size(Path("big.lat")), 1u << 16) << "more than a small file";
    ResetAllTables();
    // Any message box raised from here on is answered with OK at once, so the test cannot stop and
    // wait for a user.
    SetMessageBoxHandler([](std::string_view, std::string_view, unsigned) { return IDOK; });
    ReadLatticeFile(Path("big.lat"), status, false);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(UnitCount, 2400);
    EXPECT_EQ(UnitName[2399].view(), "Q2399");
    EXPECT_EQ(QuadK[2399], -0.5 - 2399 / 1024.0);
    EXPECT_EQ(UnitLength[2400], 300.0);
    // Position 2401 is one past the last unit, so the imported units are appended. Unit 2399 of
    // the file lands at 2400 + 2399 = 4799, and the total becomes 4800.
    ImportLatticeFile(Path("big.lat"), status, 2401, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(CountUnits(), 4800);
    EXPECT_EQ(UnitName[4799].view(), "Q2399");
    EXPECT_EQ(QuadK[4799], -0.5 - 2399 / 1024.0);
}

// Checked, unchecked or compressed, a lattice reads back with every field it was saved with, and in its state.
TEST_F(LatticeFileTest, Format40RoundTripKeepsEveryFieldOfEveryType) {
    struct State {
        bool checked, compressed;
        const char* code;
    };
    // The last state sets both switches and still expects 403: checked takes precedence over
    // compressed when the code is chosen.
    for (const State& c : {State{true, false, "403"}, State{false, false, "404"}, State{false, true, "405"},
                           State{true, true, "403"}}) {
        SCOPED_TRACE(c.code);
        ResetAllTables();
        BuildEveryTypeLattice();
        FillBeamBlock();
        FillAuxSets();
        NotebookLines = {"first line", "", "  \xE4 8-bit text  "};
        LatticeChecked = c.checked;
        LatticeCompressed = c.compressed;
        // Everything expected is copied before the save, because the reset and the read below
        // overwrite the same global tables.
        const std::vector<Row> rows = CaptureAll();
        const double beta = BetaX[1], kin = KinEnergy[1], mom = MomentumOffset[1], ex = EmittanceX[1];
        const double sx1 = SurveyX[1], sz2 = SurveyZ[2];
        const auto eddy = AuxEddySets;
        const auto scatter = AuxScatterSets;
        const auto matrix = AuxMatrixSets;
        const auto cavity = AuxCavitySets;
        const auto helD = AuxHelDipoleSets;
        const auto helQ = AuxHelQuadSets;
        const auto ebend = AuxEBendSets;
        const auto wig = AuxWigglerSets;
        const auto notebook = NotebookLines;
        SaveFormat = 4.0;
        int status = -1;
        WriteLatticeFile(Path("all.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Lines(ReadAll(Path("all.lat")))[4], c.code);

        ResetLatticeData(0, false);
        // A different notebook is put in place, so the comparison at the end holds only if the
        // read replaces it instead of keeping it or appending to it.
        NotebookLines = {"old notebook"};
        // Both switches start at the opposite of what the read must give. The expected compressed
        // value is "not checked and compressed", and the next line is its exact negation. For code
        // 405 that starts it at false and expects true; for the other states it starts at true and
        // expects false.
        LatticeChecked = !c.checked;
        LatticeCompressed = c.checked || !c.compressed;
        ReadLatticeFile(Path("all.lat"), status, false);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(UnitCount, 36);
        EXPECT_EQ(RunDate, "16-12-2026");
        EXPECT_EQ(UserTitle, " A title with blanks and \xB5 ");
        EXPECT_EQ(FileFormat, 4.0);
        EXPECT_TRUE(StatusFlags[LatticePresent]);
        EXPECT_EQ(LatticeChecked, c.checked);
        EXPECT_EQ(LatticeCompressed, !c.checked && c.compressed);
        // The captured rows count from 0 while the unit tables count from 1, hence the shift by
        // one.
        for (int i = 1; i <= 36; ++i) ExpectRow(rows[i - 1], i);

        ExpectClose(BetaX[1], beta, FileRel, 0.0, "15 digits in file");
        ExpectClose(KinEnergy[1], kin, FileRel, 0.0, "15 digits in file");
        ExpectClose(EmittanceX[1], ex, FileRel, 0.0, "15 digits in file");
        ExpectClose(MomentumOffset[1], mom, FileRel, 0.0, "15 digits in file");
        ExpectClose(EnvelopeMomentumOffset[1], mom, FileRel, 0.0, "the reader copies the entry momentum offset");
        ExpectClose(SurveyX[1], sx1, FileRel, 0.0, "15 digits in file");
        ExpectClose(SurveyZ[2], sz2, FileRel, 0.0, "15 digits in file");
        EXPECT_EQ(SigmasLong, 3.5);
        EXPECT_TRUE(BunchedBeam);
        EXPECT_EQ(IonName, "Pb 208 \xC4");
        EXPECT_EQ(ParticleIndex, 92);
        // The mass comes from the file here, unlike that of the named particles tested further
        // down, which is replaced by the catalogue's value.
        ExpectClose(RestMass, 193.7, FileRel, 0.0, "an ion keeps the mass of its file");
        EXPECT_EQ(ChargeState, 54);
        EXPECT_EQ(NeutronCount, 126);
        EXPECT_EQ(UserIonName2, "other");
        EXPECT_EQ(UserIonCharge2, -1);
        EXPECT_EQ(UserIonA1, 4);
        ExpectClose(UserIonMass2, 0.511e-3, FileRel, 0.0, "15 digits in file");
        EXPECT_TRUE(BeamIonConfirmed);
        EXPECT_TRUE(QuadFringeCorrection);
        EXPECT_EQ(ChromaticityFormula, 1);
        // Half widths and the layout switch come from the settings, not from the file.
        EXPECT_EQ(ElemHalfWidthDipole, Settings.DefHalfWidthDipole);
        EXPECT_EQ(ElemHalfWidthQuad, Settings.DefHalfWidthQuad);
        EXPECT_TRUE(TransverseLayout);

        for (int k = 1; k <= AuxSetCount; ++k) {
            SCOPED_TRACE("set " + std::to_string(k));
            ExpectEddy(AuxEddySets[k], eddy[k], true);
            EXPECT_EQ(AuxScatterSets[k].Name, scatter[k].Name);
            EXPECT_EQ(AuxScatterSets[k].Material, scatter[k].Material);
            EXPECT_EQ(AuxScatterSets[k].Steps, scatter[k].Steps);
            EXPECT_EQ(AuxScatterSets[k].AtomicNumber, scatter[k].AtomicNumber);
            EXPECT_EQ(AuxScatterSets[k].Shape, scatter[k].Shape);
            EXPECT_EQ(AuxScatterSets[k].Reserved[2], scatter[k].Reserved[2]);
            ExpectClose(AuxScatterSets[k].RadiationLength, scatter[k].RadiationLength, FileRel, 0.0, "file digits");
            EXPECT_EQ(AuxMatrixSets[k].Name, matrix[k].Name);
            EXPECT_EQ(AuxMatrixSets[k].MomentumGain, matrix[k].MomentumGain);
            // This 36 counts the elements of one matrix, numbered from 1. It is not the number of
            // units, which happens to be the same.
            for (int q = 1; q <= 36; ++q)
                ExpectClose(AuxMatrixSets[k].Matrix[q], matrix[k].Matrix[q], FileRel, 0.0, "file digits");
            EXPECT_EQ(AuxCavitySets[k].Name, cavity[k].Name);
            EXPECT_EQ(AuxCavitySets[k].Slices, cavity[k].Slices);
            for (int h = 1; h <= 12; ++h) {
                ExpectClose(AuxCavitySets[k].Harmonics[h], cavity[k].Harmonics[h], FileRel, 0.0, "file digits");
                ExpectClose(AuxCavitySets[k].NormHarmonics[h], cavity[k].NormHarmonics[h], FileRel, 0.0, "file digits");
            }
            ExpectHelix(AuxHelDipoleSets[k], helD[k]);
            ExpectHelix(AuxHelQuadSets[k], helQ[k]);
            EXPECT_EQ(AuxEBendSets[k].Name, ebend[k].Name);
            EXPECT_EQ(AuxEBendSets[k].TransverseCurvature, ebend[k].TransverseCurvature);
            EXPECT_EQ(AuxWigglerSets[k].Name, wig[k].Name);
            EXPECT_EQ(AuxWigglerSets[k].EntryBendSign, wig[k].EntryBendSign);
            for (int h = 1; h <= 6; ++h)
                ExpectClose(AuxWigglerSets[k].Harmonics[h], wig[k].Harmonics[h], FileRel, 0.0, "file digits");
        }
        EXPECT_EQ(AuxRFQData.Steps, 17);
        EXPECT_EQ(AuxRFQData.Slices, 5);
        EXPECT_TRUE(StatusFlags[EddyDataPresent]);
        EXPECT_EQ(NotebookLines, notebook);
    }
}

TEST_F(LatticeFileTest, ANamedParticleReadsWithTheCatalogueMassAndItsKineticEnergy) {
    // Files of older versions hold the proton as 0.938255 GeV and the electron as 0.000511004 GeV.
    BuildEveryTypeLattice();
    FillBeamBlock();
    FillAuxSets();
    LatticeChecked = true;  // the beam block goes with a checked lattice
    SaveFormat = 4.0;

    // Each row gives a particle index, the mass put into the file and the mass expected after
    // reading. The two masses differ in every row, so a reader that simply kept the file's value
    // would fail.
    const struct {
        int index;
        double stored, read;
    } cases[] = {{1, 0.938255, 0.93827208816}, {2, 0.000511004, 0.00051099895}, {7, 0.105666, 0.1056583755}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ParticleIndex = c.index;
        ChargeState = 1;
        RestMass = c.stored;
        KinEnergy[1] = 1.25;
        int status = -1;
        WriteLatticeFile(Path("named.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        // The mass is cleared so that the value checked below can only come from the read.
        RestMass = 0;
        ReadLatticeFile(Path("named.lat"), status, false);
        ASSERT_EQ(status, 0);
        // Exact equality is meant: the result must be the catalogue's constant itself, not a
        // number parsed from the file. The energy 1.25 can be compared exactly too, since it is a
        // binary fraction that fits in the file's digits.
        EXPECT_EQ(RestMass, c.read) << "CODATA 2018";
        EXPECT_EQ(KinEnergy[1], 1.25) << "the kinetic energy is kept";
        // Written again, the file holds the catalogue's mass and the same kinetic energy.
        WriteLatticeFile(Path("named.lat"), status, false, 0);
        ReadLatticeFile(Path("named.lat"), status, false);
        EXPECT_EQ(RestMass, c.read);
        EXPECT_EQ(KinEnergy[1], 1.25);
    }
}

TEST_F(LatticeFileTest, OmittedAuxiliarySetsWriteZeroCountsButKeepRfqLinesAndNotebook) {
    BuildEveryTypeLattice();
    FillAuxSets();
    LatticeChecked = true;
    NotebookLines = {"kept"};
    SaveFormat = 4.0;
    int status = -1;
    // The third argument, true, leaves out the auxiliary sets although FillAuxSets has filled
    // them. The tests that pass false get them written.
    WriteLatticeFile(Path("omit.lat"), status, true, 0);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("omit.lat")));
    // After the header, units, options and the 53-line beam block: 4 zero counts, RFQ, 4 zero counts, notebook.
    const std::size_t tables = 6 + 36 * 21 + 3 + 53;
    // The tail holds four zero counts, two RFQ lines, four more zero counts, and the notebook's
    // count with its single line. The size must be exact because the comparison below starts at a
    // computed offset.
    ASSERT_EQ(lines.size(), tables + 4 + 2 + 4 + 2);
    const std::vector<std::string> tail(lines.begin() + tables, lines.end());
    // Each table left out still writes its count of 0, so the reader finds the RFQ lines and the
    // notebook at their usual places.
    EXPECT_EQ(tail, (std::vector<std::string>{"0", "0", "0", "0", "17", "5", "0", "0", "0", "0", "1", "kept"}));
}

TEST_F(LatticeFileTest, FullAuxiliaryTableWritesTwentyFiveRecords) {
    UnitCount = 0;
    LatticeChecked = true;
    // Every slot gets a name, so the table is full up to its last index, 25, which is where an
    // off-by-one in the writer or reader would show.
    for (int k = 1; k <= AuxSetCount; ++k) AuxEBendSets[k].Name = "E" + std::to_string(k);
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("full.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("full.lat")));
    // header, options, beam block, four empty tables, RFQ, one empty table, then the electrostatic bends.
    const std::size_t at = 6 + 3 + 53 + 4 + 2 + 1;
    // The table starts at index 69. Its count is followed by two lines per record, the name first,
    // so record 25 has its name at 1 + 2 * 24 = 49 lines after the count.
    ASSERT_GT(lines.size(), at + 50);
    EXPECT_EQ(lines[at], "25");
    EXPECT_EQ(lines[at + 1], "E1");
    EXPECT_EQ(lines[at + 49], "E25");
    ResetLatticeData(0, false);
    ReadLatticeFile(Path("full.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(AuxEBendSets[25].Name, "E25");
}

// The last argument of WriteLatticeFile chooses the form of the strengths: 0 in the other tests, 2
// here for field values and 1 for normalised ones. The arrays are the same in both forms;
// NormalisedDef says how to read them, and the accessors ending in Of convert as needed.
TEST_F(LatticeFileTest, FieldAndNormalisedModesConvertStrengthsAndSetTheFlag) {
    BuildEveryTypeLattice();
    for (int i = 1; i <= UnitCount; ++i) NormalisedDef[i] = true;
    // Converting between an angle and a field depends on the beam, so the same beam is set before
    // the first save and again after each reset. With another beam the values would not come back.
    SetBeam();
    const int bend = 15, quad = 13, cavity = 24, equad = 14;
    // These are taken while the units are still normalised, and serve as the reference for both
    // halves of the test.
    const double angle = BendAngleXOf(bend), k = QuadKOf(quad), h = HarmonicNumberOf(cavity), ek = EQuadKOf(equad);
    const double field = BendFieldXOf(bend), freq = RFFrequencyOf(cavity);
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("field.lat"), status, false, 2);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    SetBeam();
    ReadLatticeFile(Path("field.lat"), status, false);
    ASSERT_EQ(status, 0);
    for (int i = 1; i <= 36; ++i) EXPECT_FALSE(NormalisedDef[i]) << i;
    // After a save in mode 2 the angle array itself holds the field, so the raw element is
    // compared with what BendFieldXOf gave before the save. The RF frequency array is checked the
    // same way on the next line.
    ExpectClose(BendAngleX[bend], field, FileRel, 0.0, "stored as the field");
    ExpectClose(RFFrequency[cavity], freq, FileRel, 0.0, "stored as MHz");
    // The value has been converted, rounded to the file's digits and converted back, so the
    // comparison allows a relative error of 1e-13.
    ExpectClose(BendAngleXOf(bend), angle, 1e-13, 0.0, "conversion there and back");
    ExpectClose(QuadKOf(quad), k, 1e-13, 0.0, "conversion there and back");
    ExpectClose(HarmonicNumberOf(cavity), h, 1e-13, 0.0, "conversion there and back");
    ExpectClose(EQuadKOf(equad), ek, 1e-13, 0.0, "conversion there and back");

    // This save starts from the field values just read, so mode 1 has to convert in the opposite
    // direction from the first save.
    WriteLatticeFile(Path("norm.lat"), status, false, 1);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    SetBeam();
    ReadLatticeFile(Path("norm.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(NormalisedDef[cavity]);
    // In a normalised unit the frequency array holds the harmonic number, so it is compared with h
    // and not with the frequency.
    ExpectClose(RFFrequency[cavity], h, 1e-13, 0.0, "harmonic number on line 8 of the group");
    ExpectClose(BendAngleX[bend], angle, 1e-13, 0.0, "normalised angle");
}

TEST_F(LatticeFileTest, Format35RoundTripSubstitutesTypesAndKeepsEddySets) {
    BuildEveryTypeLattice();
    for (int i = 1; i <= UnitCount; ++i) NormalisedDef[i] = true;
    FillBeamBlock();
    FillAuxSets();
    LatticeChecked = true;
    const std::vector<Row> rows = CaptureAll();
    const auto eddy = AuxEddySets;
    const double offset = MomentumOffset[1];
    SaveFormat = 3.5;
    int status = -1;
    WriteLatticeFile(Path("old.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("old.lat")));
    EXPECT_EQ(lines[4], "353");
    // A unit takes 15 lines in format 3.5 against 21 in 4.0, and the beam block 28 against 53.
    // Then come two tables, each a count with two records, of 36 and 16 lines. The total is 680.
    ASSERT_EQ(lines.size(), 6 + 36 * 15 + 28 + 1 + 2 * 36 + 1 + 2 * 16u);

    ResetLatticeData(0, false);
    // The state after the reset is kept, so that the end of the test can show that the read left
    // this set's name as it was.
    const TScatterSet resetScatter = AuxScatterSets[1];
    ReadLatticeFile(Path("old.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(FileFormat, 3.5);
    // These types come back as DRIFT after a trip through format 3.5. The test on the prefix RFQC
    // below also covers the cells of that family which are not listed.
    const std::vector<std::string> asDrift = {"ROTPL", "SCATR", "MATRX", "DWIGG", "MHELB", "MHELQ", "EBEND",
                                              "EDEFL", "EQUAD", "EPOLE", "EHELQ", "RFCAV", "RFQC1", "RFQC8"};
    for (int i = 1; i <= 36; ++i) {
        SCOPED_TRACE(AllKeys[i - 1]);
        const Row& w = rows[i - 1];
        const bool drift = std::find(asDrift.begin(), asDrift.end(), w.type) != asDrift.end() ||
                           w.type.rfind("RFQC", 0) == 0;
        EXPECT_EQ(UnitType[i].str(), drift ? "DRIFT" : w.type);
        EXPECT_EQ(UnitName[i].str(), w.name);
        ExpectClose(UnitLength[i], w.reals[0], FileRel, 0.0, "file digits");
        ExpectClose(QuadK[i], w.reals[5], FileRel, 0.0, "file digits");
        ExpectClose(HalfGap[i], w.reals[20], FileRel, 0.0, "file digits");
        // Each unit owns two consecutive wall entries, 2i - 1 and 2i; this checks the second.
        ExpectClose(WallsX[2 * i], w.reals[24], FileRel, 0.0, "file digits");
        EXPECT_EQ(ChamberShape4[i], 'R') << "the first letter fills all four quadrants";
        // The fringe integral comes back as zero for every unit, whatever it was before the save.
        EXPECT_EQ(FringeInt[i], 0.0);
        if (w.type == "SBEND") {
            ExpectClose(EdgeAngle2[i], w.reals[4], FileRel, 0.0, "file digits");
        }
        if (w.type == "MPOLE") {
            EXPECT_EQ(MultipoleOrder[i], -3);
        }
        if (w.type == "SOLEN") {
            EXPECT_EQ(SolenoidEnd2[i], -1);
        }
        if (w.type == "EQUAD") {
            EXPECT_EQ(BendAngleX[i], 0.0) << "written as a drift with its (zero) bends";
        }
    }
    ExpectClose(EnvelopeMomentumOffset[1], offset, FileRel, 0.0, "format 3.5 keeps the momentum offset as the envelope's");
    // The offset saved from this variable returns only in the envelope's variable, checked on the
    // line above; this one stays at zero. Format 4.0 restores both.
    EXPECT_EQ(MomentumOffset[1], 0.0);
    for (int k = 1; k <= 2; ++k) ExpectEddy(AuxEddySets[k], eddy[k], false);
    EXPECT_EQ(AuxScatterSets[1].Name, resetScatter.Name) << "the scatterer sets of format 3.5 are not read";
    EXPECT_EQ(IonName, "Pb 208 \xC4");
}

// Format 3.5 carries the beam block of an unchecked lattice too, and says that the lattice is unchecked.
TEST_F(LatticeFileTest, UncheckedFormat35CarriesItsBeamBlock) {
    UnitCount = 1;
    UnitName[1] = "D";
    UnitType[1] = "DRIFT";
    HalfGap[1] = 0.25;
    FillBeamBlock();
    KinEnergy[1] = 3.0;
    EmittanceX[1] = 2.0;
    SaveFormat = 3.5;
    int status = -1;
    WriteLatticeFile(Path("u35.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("u35.lat")));
    // One unit of 15 lines and the 28 lines of the beam block follow the header. The last two
    // lines are the counts of the two auxiliary tables, which are empty here.
    ASSERT_EQ(lines.size(), 6u + 15u + 28u + 2u);
    EXPECT_EQ(lines[4], "354");
    // Index 20 is the last of the unit's 15 lines, 6 + 14, and holds the half gap.
    EXPECT_EQ(lines[20], " 2.50000000000000E-0001");
    ResetLatticeData(0, false);
    // The switch is set the wrong way first, so the read must clear it for the check below to
    // pass.
    LatticeChecked = true;
    ReadLatticeFile(Path("u35.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(LatticeChecked);
    EXPECT_EQ(KinEnergy[1], 3.0);
    EXPECT_EQ(EmittanceX[1], 2.0);
    EXPECT_EQ(IonName, "Pb 208 \xC4");
}

// The content digit sets the lattice's switches; files of the older saves, which end after the options of an
// unchecked or compressed lattice, still read.
TEST_F(LatticeFileTest, ContentDigitSetsTheLatticeSwitches) {
    struct Case {
        int code;
        bool withBlock;
        bool readChecked, readCompressed;
    };
    const std::string options = "1\r\n0\r\n2\r\n";
    // Codes without a block are read from text put together by hand, which ends right after the
    // options, or after the unit in format 3.5. Codes with a block are written by
    // WriteLatticeFile, which supplies the beam block and the tables.
    const Case cases[] = {{400, false, false, false}, {401, false, true, false}, {402, false, false, true},
                          {350, false, false, false}, {403, true, true, false},  {404, true, false, false},
                          {405, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ResetAllTables();
        std::string text = Header(c.code, "1") + Unit40("D") + options;
        // The unit of format 3.5 is spelled out here: name, type, length, ten zeros, one chamber
        // letter and the half gap, 15 lines without an alias. No option lines follow it.
        if (c.code < 400) {
            text = Header(c.code, "1") + "D\r\nDRIFT\r\n1\r\n";
            for (int k = 0; k < 10; ++k) text += "0\r\n";
            text += "R\r\n0.1\r\n";
        }
        if (c.withBlock) {
            UnitCount = 1;
            UnitName[1] = "D";
            UnitType[1] = "DRIFT";
            UnitLength[1] = 1;
            KinEnergy[1] = 3.0;
            LatticeChecked = c.code == 403;
            LatticeCompressed = c.code == 405;
            SaveFormat = 4.0;
            int status = -1;
            WriteLatticeFile(Path("d.lat"), status, false, 0);
            ASSERT_EQ(status, 0);
            // Confirms that the switches set above really produced the code under test before the
            // file is read.
            ASSERT_EQ(Lines(ReadAll(Path("d.lat")))[4], std::to_string(c.code));
            ResetLatticeData(0, false);
        } else {
            WriteAll(Path("d.lat"), text);
        }
        // Both switches start opposite to the expected result, so a read that left them alone
        // would fail wherever they are checked.
        LatticeChecked = !c.readChecked;
        LatticeCompressed = !c.readCompressed;
        // The value 2.0 marks an energy that the read did not touch. A file with a beam block must
        // replace it with the saved 3.0, and one without must leave it.
        KinEnergy[1] = 2.0;
        int status = -1;
        ReadLatticeFile(Path("d.lat"), status, false);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(UnitName[1], "D");
        EXPECT_EQ(UnitLength[1], 1.0);
        EXPECT_EQ(LatticeChecked, c.readChecked);
        // For codes 400 and 350, which mark the lattice as neither checked nor compressed and have
        // no beam block, the compressed switch is not checked.
        if (c.readCompressed || c.readChecked || c.withBlock) {
            EXPECT_EQ(LatticeCompressed, c.readCompressed);
        }
        EXPECT_EQ(KinEnergy[1], c.withBlock ? 3.0 : 2.0);
    }
}

TEST_F(LatticeFileTest, VersionCodeSaysInWhatStateTheLatticeWasSaved) {
    struct Case {
        double format;
        bool checked, compressed, twiss;
        int code;
    };
    // From format 3.5 on, the code is the format times 100 plus a digit: 3 for checked, 4 for
    // unchecked, 5 for compressed, so an unchecked compressed lattice in 3.5 gives 355. Format 2.0
    // has only 1 for checked and 0 otherwise. The Twiss flag is varied to show that it has no
    // influence.
    const Case cases[] = {
        {4.0, false, false, false, 404}, {4.0, true, false, false, 403}, {4.0, false, true, false, 405},
        {4.0, true, false, true, 403},   {4.0, false, false, true, 404}, {4.0, false, true, true, 405},
        {4.0, true, true, false, 403},   {3.5, true, false, false, 353}, {3.5, false, false, true, 354},
        {3.5, false, true, false, 355},  {2.0, true, false, false, 1},   {2.0, false, true, true, 0},
    };
    for (const Case& c : cases) {
        LatticeChecked = c.checked;
        LatticeCompressed = c.compressed;
        StatusFlags[TwissValid] = c.twiss;
        EXPECT_EQ(VersionCodeOf(c.format), c.code) << c.format << c.checked << c.compressed << c.twiss;
    }
    // Every code below 300 means format 2.0. From 300 on, the last digit is dropped and the rest
    // divided by ten, so 417 gives 4.1.
    const std::pair<int, double> formats[] = {{0, 2.0}, {1, 2.0}, {299, 2.0}, {300, 3.0}, {313, 3.1},
                                              {353, 3.5}, {403, 4.0}, {417, 4.1}};
    for (auto [code, f] : formats) EXPECT_DOUBLE_EQ(FormatOfVersionCode(code), f) << code;
}

TEST_F(LatticeFileTest, UnitNamesAreMadeUniqueWhileAnOffAxisOrbitIsActive) {
    UnitCount = 12;
    for (int i = 1; i <= 12; ++i) {
        UnitType[i] = "DRIFT";
        UnitName[i] = "D";
    }
    // This name has twelve characters, the full width that the shortened name may take.
    UnitName[1] = "ABCDEFGHIJKL";
    UnitName[12] = "QF";
    OffAxisOrbitOn = true;
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("u.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    auto lines = Lines(ReadAll(Path("u.lat")));
    // The suffix is the unit's index, right-aligned in five places and filled with underscores.
    // The name is cut to seven characters so that the whole stays at twelve; a short name such as
    // QF is not padded and becomes QF___12.
    EXPECT_EQ(lines[6], "ABCDEFG____1");
    EXPECT_EQ(lines[6 + 11 * 21], "QF___12");
    // Either kind of orbit must trigger the renaming by itself, so the first switch is turned off
    // before the second is tried, this time in format 3.5 with its 15 lines per unit.
    OffAxisOrbitOn = false;
    DistortedOrbitOn = true;
    SaveFormat = 3.5;
    WriteLatticeFile(Path("u.lat"), status, false, 0);
    lines = Lines(ReadAll(Path("u.lat")));
    EXPECT_EQ(lines[6 + 11 * 15], "QF___12");
}

TEST_F(LatticeFileTest, FailedSaveLeavesThePreviousFile) {
    int status = -1;
    SaveFormat = 4.0;
    WriteLatticeFile(dir_ + "/missing-dir/x.lat", status, false, 0);
    // The status of a failed save is the system's error number, here the one for a path that does
    // not exist.
    EXPECT_EQ(status, ENOENT);
    // The new file cannot replace what is in the way: that stays, and no partial file is left beside it.
    std::filesystem::create_directory(Path("keep.lat"));
    // The target is a directory with a file in it, which a file cannot replace, so the save fails
    // at its last step.
    WriteAll(Path("keep.lat/inside"), "previous");
    WriteLatticeFile(Path("keep.lat"), status, false, 0);
    EXPECT_NE(status, 0);
    EXPECT_EQ(ReadAll(Path("keep.lat/inside")), "previous");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
    // Only keep.lat may be in the directory. The count does not descend into it, and it also shows
    // that the earlier failed save left nothing here.
    EXPECT_EQ(entries, 1);
    // A successful save replaces the old file.
    WriteAll(Path("old.lat"), "previous");
    WriteLatticeFile(Path("old.lat"), status, false, 0);
    EXPECT_EQ(status, 0);
    // The version code on the fifth line shows that the old content has been replaced by a
    // complete header.
    EXPECT_EQ(Lines(ReadAll(Path("old.lat")))[4], "404");
}

}  // namespace
}  // namespace latticor::testing
