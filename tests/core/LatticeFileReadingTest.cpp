// Hand-made lattice files of the older formats, and every error status of the reader, each leaving the tables as
// they were: short and announcing files, newer formats, auxiliary counts and the notebook.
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

// ---- Reading hand-made files of every format -------------------------------------------------------------------

TEST_F(LatticeFileTest, Format20FileGetsDefaultsForWhatItLacks) {
    Settings.DefIonName = "deuteron";
    Settings.DefKinEnergy = 0.25;
    Settings.DefMassNumber = 2;
    int status = -1;
    ReadLatticeFile(DataPath("format20.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(FileFormat, 2.0);
    EXPECT_EQ(UnitCount, 3);
    EXPECT_EQ(UnitType[1], "THINQ");
    EXPECT_EQ(ThinQuadKL[1], 0.2);
    EXPECT_EQ(BendAngleX[1], 0.0);
    EXPECT_EQ(UnitType[2], "MPOLE");
    EXPECT_EQ(MultipoleKnL[2], 5.0);
    EXPECT_EQ(MultipoleOrder[2], 3) << "an order of 2 from before format 3.3 is raised by one";
    EXPECT_EQ(UnitType[3], "SBEND");
    EXPECT_EQ(BendAngleX[3], 0.1);
    EXPECT_EQ(EdgeAngle2[3], 0.05);
    EXPECT_EQ(UnitName[4], "Exit   ");
    EXPECT_EQ(WallsX[1], -0.1);
    EXPECT_EQ(HalfGap[2], 0.1);
    EXPECT_EQ(ChamberShape3[3], 'R');
    EXPECT_TRUE(NormalisedDef[3]);
    EXPECT_EQ(IonName, "deuteron");
    EXPECT_EQ(KinEnergy[1], 0.25);
    EXPECT_EQ(MassNumber, 2);
    EXPECT_TRUE(LatticeChecked) << "content digit 1";
}

TEST_F(LatticeFileTest, Format30FileReadsWallsAndTheEightOpticsValues) {
    int status = -1;
    ReadLatticeFile(DataPath("format30.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(FileFormat, 3.0);
    EXPECT_EQ(WallsX[1], -0.07);
    EXPECT_EQ(WallsZ[2], 0.03);
    EXPECT_EQ(ChamberShape1[1], 'E');
    EXPECT_EQ(ChamberShape4[1], 'E');
    EXPECT_EQ(HalfGap[1], 0.1) << "format 3.0 has no half gap";
    EXPECT_EQ(BetaX[1], 12.5);
    EXPECT_EQ(DispPrimeZ[1], -0.01);
    EXPECT_EQ(UnitType[1], "SOLEN");
    EXPECT_EQ(SolenoidK[1], 0.4);
    EXPECT_EQ(SolenoidEnd1[1], 1);
    EXPECT_EQ(SolenoidEnd2[1], -1);
    EXPECT_EQ(EdgeAngle1[1], 0.0);
    EXPECT_EQ(IonName, Settings.DefIonName);
}

TEST_F(LatticeFileTest, Format31To33FilesReadTheirOwnBeamBlocks) {
    struct Case {
        const char* file;
        double format;
        double formFactor, kin;
        int order;
    };
    const Case cases[] = {{"format31.lat", 3.1, -1, -1, 3}, {"format32.lat", 3.2, -1, -1, 3},
                          {"format33.lat", 3.3, 1.4, 0.6, 2}};
    for (const Case& c : cases) {
        ResetAllTables();
        const double formFactor = c.formFactor < 0 ? SpChFormFactor : c.formFactor;
        const double kin = c.kin < 0 ? KinEnergy[1] : c.kin;
        SCOPED_TRACE(c.file);
        int status = -1;
        ReadLatticeFile(DataPath(c.file), status, false);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(FileFormat, c.format);
        EXPECT_EQ(HalfGap[1], 0.035);
        EXPECT_EQ(SurveyY[2], 0.5);
        EXPECT_EQ(SigmasZ, 3.0);
        EXPECT_EQ(Settings.EntryMomentumOffset, 0.001) << "the momentum values go to the saved entry conditions";
        EXPECT_EQ(Settings.EntryMomentumSpread, 0.002);
        EXPECT_EQ(MomentumOffset[1], 0.0);
        EXPECT_EQ(IonName, "alpha");
        EXPECT_EQ(ChargeState, 2);
        EXPECT_EQ(BeamCurrent, 0.01);
        EXPECT_EQ(SpChFormFactor, formFactor);
        EXPECT_EQ(KinEnergy[1], kin);
        EXPECT_EQ(MultipoleOrder[2], c.order);
        EXPECT_EQ(UnitType[2], "MPOLE");
    }
}

TEST_F(LatticeFileTest, ReadersAcceptLineFeedsAlone) {
    UnitCount = 2;
    for (int i = 1; i <= 2; ++i) SetUnit(i, i == 1 ? "QUADR" : "RFCAV");
    LatticeChecked = true;
    FillBeamBlock();
    const std::vector<Row> rows = CaptureAll();
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("crlf.lat"), status, false, 0);
    std::string text = ReadAll(Path("crlf.lat"));
    std::string lf;
    for (char c : text)
        if (c != '\r') lf += c;
    WriteAll(Path("lf.lat"), lf);
    ResetLatticeData(0, false);
    ReadLatticeFile(Path("lf.lat"), status, false);
    ASSERT_EQ(status, 0);
    for (int i = 1; i <= 2; ++i) ExpectRow(rows[i - 1], i);
    EXPECT_EQ(IonName, "Pb 208 \xC4");
}

// ---- Reader errors -----------------------------------------------------------------------------------------------

TEST_F(LatticeFileTest, ReaderErrorStatusesLeaveEverythingAsBefore) {
    struct Case {
        std::string name, content;
        int status;
    };
    const std::string options = "1\r\n0\r\n2\r\n";
    const Case cases[] = {
        {"newer", Header(437, "1") + Unit40("A") + options, 1001},
        {"too many units", Header(400, "5002") + Unit40("A"), 1003},
        {"negative count", Header(400, "-1"), 1003},
        {"no layout", Header(365, "1"), 106},
        {"bad count line", Header(400, "x"), 106},
        {"bad number", Header(400, "1") + Unit40("A", "1.0.0") + options, 106},
        {"number ends early", Header(400, "1") + Unit40("A", "1.5x") + options, 106},
        {"fewer units than the head says", Header(400, "2") + Unit40("A") + options, StatusFewerUnits},
        {"cut inside a unit", Header(400, "2") + Unit40("A") + Unit40("B").substr(0, 30), StatusFileEndsEarly},
        {"cut between units", Header(400, "2") + Unit40("A"), StatusFewerUnits},
        {"beam block missing", Header(403, "1") + Unit40("A") + options, StatusFileEndsEarly},
        {"last line without its end", Header(400, "1") + Unit40("A") + "1\r\n0\r\n2", StatusLastLineOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAllTables();
        NotebookLines = {"note"};
        UnitCount = 7;
        LatticeName = "before";
        FileFormat = 3.5;
        // Rows beyond those the file announces, and a result, are kept too.
        UnitName[2] = "OLD2";
        UnitName[3] = "OLD3";
        QuadK[3] = 0.25;
        BetaX[2] = 7.5;
        WriteAll(Path("e.lat"), c.content);
        int status = -1;
        ReadLatticeFile(Path("e.lat"), status, false);
        EXPECT_EQ(status, c.status);
        EXPECT_FALSE(StatusFlags[LatticePresent]) << "no post-processing after a failure";
        EXPECT_EQ(LatticeName, "before");
        EXPECT_EQ(UnitCount, 7);
        EXPECT_EQ(FileFormat, 3.5);
        EXPECT_EQ(UnitName[1], BlankName);
        EXPECT_EQ(UnitLength[1], 0.0);
        EXPECT_EQ(UnitName[2].view(), "OLD2");
        EXPECT_EQ(UnitName[3].view(), "OLD3");
        EXPECT_EQ(QuadK[3], 0.25);
        EXPECT_EQ(BetaX[2], 7.5);
        EXPECT_EQ(NotebookLines, std::vector<std::string>{"note"});
    }
    int status = -1;
    ReadLatticeFile(Path("does-not-exist.lat"), status, false);
    EXPECT_EQ(status, ENOENT);
}

// Fuzz findings: short files that announce 2010 units are refused after their last line, with the tables as
// they were (before the reader stopped at the first error it read every announced record to the end; the
// second took too long in the roll-back copy of the rows it would write). Read twice, so that the second read's
// roll-back copy is made in the block of the first.
TEST_F(LatticeFileTest, ShortFileAnnouncingThousandsOfUnitsIsRefusedAndChangesNothing) {
    for (const char* finding : {"short-file-announcing-2010-units", "short-file-with-mpole-announcing-2010-units"}) {
        SCOPED_TRACE(finding);
        ResetAllTables();
        UnitCount = 2;
        UnitName[1] = "KEEP1";
        UnitName[2000] = "KEEP2000";
        QuadK[2011] = 0.5;
        for (int pass = 1; pass <= 2; ++pass) {
            int status = -1;
            ReadLatticeFile(std::string(LATTICOR_TEST_DATA "/../../fuzz/findings/lattice/") + finding, status,
                            true);
            EXPECT_NE(status, 0);
            EXPECT_EQ(UnitCount, 2);
            EXPECT_EQ(UnitName[1].view(), "KEEP1");
            EXPECT_EQ(UnitName[2000].view(), "KEEP2000");
            EXPECT_EQ(QuadK[2011], 0.5);
            EXPECT_FALSE(StatusFlags[LatticePresent]);
        }
    }
}

TEST_F(LatticeFileTest, NewerFormatReadsAsFormat40WhenAccepted) {
    WriteAll(Path("n.lat"), Header(437, "1") + Unit40("A") + "1\r\n0\r\n2\r\n");
    int status = -1;
    ReadLatticeFile(Path("n.lat"), status, true);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(FileFormat, 4.3);
    EXPECT_EQ(UnitName[1], "A");
    EXPECT_EQ(UnitLength[1], 1.0);
}

TEST_F(LatticeFileTest, AuxiliaryCountAboveTheTableIsRefusedAndTheTablesStayAsBefore) {
    BuildEveryTypeLattice();
    FillBeamBlock();
    FillAuxSets();
    LatticeChecked = true;
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("a.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    auto lines = Lines(ReadAll(Path("a.lat")));
    // The count of the eddy-current sets follows the header, the units, the options and the beam block.
    const std::size_t at = 6 + 36 * 21 + 3 + 53;
    ASSERT_EQ(lines[at], "2");
    lines[at] = "26";
    WriteAll(Path("b.lat"), Crlf(lines));

    ResetAllTables();
    UnitCount = 1;
    UnitType[1] = "QUADR";
    UnitName[1] = "MINE";
    QuadK[1] = 0.7;
    IonName = "kept ion";
    AuxCavitySets[1].Name = "KEEP";
    NotebookLines = {"note"};
    const double beta = BetaX[1];
    const std::string lattice = LatticeName.str();
    ReadLatticeFile(Path("b.lat"), status, false);
    EXPECT_EQ(status, 1003);
    EXPECT_EQ(UnitCount, 1);
    EXPECT_EQ(UnitName[1], "MINE");
    EXPECT_EQ(UnitType[2], BlankType);
    EXPECT_EQ(QuadK[1], 0.7);
    EXPECT_EQ(IonName, "kept ion");
    EXPECT_EQ(BetaX[1], beta);
    EXPECT_EQ(AuxCavitySets[1].Name, "KEEP");
    EXPECT_EQ(AuxEddySets[1].Name, BlankName);
    EXPECT_EQ(LatticeName.str(), lattice);
    EXPECT_EQ(NotebookLines, std::vector<std::string>{"note"});
}

// The notebook of a lattice file is read whole, however many lines it has, a line longer than a line of the
// notebook holds as several, and a save writes it whole again; one that the notebook's editor could not hold (more
// than MaxNotebookBytes with some 500 bytes a line) is not written, and refused as a whole when read, and so is a
// line longer than a line of the notebook when written; a negative line count is refused.
TEST_F(LatticeFileTest, TheNotebookOfALatticeFileIsReadWholeOrRefused) {
    SaveFormat = 4.0;
    const std::size_t fit = MaxNotebookBytes / NotebookLineCost;
    struct Case {
        const char* name;
        std::size_t lines, longLine;
        int status;
        int readStatus;
    };
    const Case cases[] = {
        {"120000 lines, one of 307 characters", 120000, 307, 0, 0},
        {"as many empty lines as fit", fit - 2, 0, 0, 0},
        {"one line more than fits", fit, 0, StatusNotebookTooLarge, StatusNotebookTooLarge},
        {"a line as long as the notebook lays out", 3, MaxNotebookLineLength, 0, 0},
        {"a line longer than that", 3, MaxNotebookLineLength + 1, StatusNotebookTooLarge, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildEveryTypeLattice();
        FillBeamBlock();
        NotebookLines.assign(c.lines, "");
        NotebookLines[1] = std::string(c.longLine, 'x');
        NotebookLines.back() = "last";
        const std::vector<std::string> written = NotebookLines;
        int status = -1;
        WriteLatticeFile(Path("n.lat"), status, false, 0);
        EXPECT_EQ(status, c.status);
        if (c.status != 0) {
            // A file the program did not write, holding that notebook.
            NotebookLines = {"a"};
            WriteLatticeFile(Path("n.lat"), status, false, 0);
            ASSERT_EQ(status, 0);
            std::string text = ReadAll(Path("n.lat"));
            text.replace(text.size() - 6, 6, std::to_string(c.lines) + "\r\n");
            for (const std::string& line : written) text += line + "\r\n";
            WriteAll(Path("n.lat"), text);
        }
        ResetAllTables();
        NotebookLines = {"note"};
        ReadLatticeFile(Path("n.lat"), status, false);
        EXPECT_EQ(status, c.readStatus);
        // A line longer than a line of the notebook comes as two, the second its last character.
        std::vector<std::string> read = written;
        if (c.longLine > MaxNotebookLineLength) {
            read[1].resize(MaxNotebookLineLength);
            read.insert(read.begin() + 2, "x");
        }
        EXPECT_EQ(NotebookLines == read, c.readStatus == 0) << "read whole, or not at all";
        if (c.readStatus != 0) {
            EXPECT_EQ(NotebookLines, std::vector<std::string>{"note"});
            EXPECT_EQ(UnitCount, 0) << "nothing of the file is taken";
        }
    }

    NotebookLines = {"a", "b"};
    int status = -1;
    WriteLatticeFile(Path("n.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    std::string text = ReadAll(Path("n.lat"));
    const std::string tail = "\r\n2\r\na\r\nb\r\n";
    ASSERT_EQ(text.substr(text.size() - tail.size()), tail);
    text.replace(text.size() - tail.size(), tail.size(), "\r\n-1\r\n");
    WriteAll(Path("m.lat"), text);
    ResetAllTables();
    NotebookLines = {"note"};
    ReadLatticeFile(Path("m.lat"), status, false);
    EXPECT_EQ(status, StatusOutOfRange);
    EXPECT_EQ(UnitCount, 0);
    EXPECT_EQ(NotebookLines, std::vector<std::string>{"note"});
}

// A file whose head announces more units than it holds is refused as such by the reader and by the import,
// whatever its records run into: the option lines and beam block of format 4.0, the beam block of 3.5, the end
// of a file without them. A bad number in a unit stays a bad number.
TEST_F(LatticeFileTest, AHeadAnnouncingMoreUnitsThanTheFileHoldsIsRefusedAsSuch) {
    struct Case {
        const char* name;
        double format;
        bool beamBlock;
        int more, status;
    };
    const Case cases[] = {
        {"4.0, one more", 4.0, true, 1, StatusFewerUnits},
        {"4.0, two more", 4.0, true, 2, StatusFewerUnits},
        {"4.0, a thousand more", 4.0, true, 1000, StatusFewerUnits},
        {"3.5, one more", 3.5, true, 1, StatusFewerUnits},
        {"3.5, three more", 3.5, true, 3, StatusFewerUnits},
        {"4.0 without beam block, one more", 4.0, false, 1, StatusFewerUnits},
        {"4.0, as many as it holds", 4.0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAllTables();
        BuildEveryTypeLattice();
        FillBeamBlock();
        SetBeam();
        LatticeChecked = true;
        SaveFormat = c.format;
        const int n = UnitCount;
        int status = -1;
        WriteLatticeFile(Path("w.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        SaveFormat = 4.0;
        auto lines = Lines(ReadAll(Path("w.lat")));
        ASSERT_EQ(lines[5], std::to_string(n));
        lines[5] = std::to_string(n + c.more);
        if (!c.beamBlock) {
            // A file of an older save: version code 401, the units and the three option lines only.
            lines[4] = "401";
            lines.resize(6 + static_cast<std::size_t>(n) * 21 + 3);
        }
        WriteAll(Path("f.lat"), Crlf(lines));

        ResetAllTables();
        UnitCount = 1;
        UnitName[1] = "MINE";
        ReadLatticeFile(Path("f.lat"), status, false);
        EXPECT_EQ(status, c.status);
        if (c.status != 0) {
            EXPECT_EQ(UnitCount, 1);
            EXPECT_EQ(UnitName[1], "MINE");
        }

        ResetAllTables();
        BuildDrifts(4, "L");
        SetBeam();
        ImportLatticeFile(Path("f.lat"), status, 3, false);
        EXPECT_EQ(status, c.status) << "import";
        if (c.status != 0) {
            EXPECT_EQ(CountUnits(), 4);
            EXPECT_EQ(UnitName[3], "L3");
        }
    }
    EXPECT_EQ(ErrorCodeText(StatusFewerUnits),
              "The file holds fewer units than its head says: it has been cut short or edited. Nothing has been "
              "taken from it.");
}

}  // namespace
}  // namespace latticor::testing
