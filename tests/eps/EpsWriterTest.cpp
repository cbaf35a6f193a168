// The EPS file frame: bounding boxes, header and trailer, the codes without a drawing, failures that leave
// any old file as it was, the report of the results, and the stored-graph loop.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "EpsTestSupport.h"
#include "core/Globals.h"
#include "core/GraphStore.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "core/TextFileIO.h"
#include "eps/EpsWriter.h"
#include "platform/MessageBox.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// The fixture sets up a minimal lattice in place of a computed ring, since these tests are about
// the file and its result codes and not about the curves. The stored graphs lie in the same folder
// as the written plots, so they enter the file counts.
class EpsWriterTest : public EpsTest {
protected:
    // Two units with Twiss values, stored graphCount times as Twiss graphs.
    void SmallLatticeWithGraphs(int graphCount) {
        UnitCount = 2;
        UnitType[1] = "QUADR";
        UnitType[2] = "DRIFT";
        UnitLength[1] = 0.5;
        UnitLength[2] = 1.5;
        // The slot after the last unit holds the total length, 0.5 + 1.5 m.
        UnitLength[3] = 2.0;
        for (int i = 1; i <= 3; ++i) {
            // Three positions belong to two units. Beta runs from 6 to 8 and from 7 to 5, positive
            // and within the full scale of 10 that Write uses.
            BetaX[i] = 5.0 + i;
            BetaZ[i] = 8.0 - i;
            DispX[i] = 0.1 * i;
        }
        for (int k = 0; k < graphCount; ++k) StoreTwissGraph();
    }
    // Draws both planes and the dispersion with non-zero full scales, so a failure in a test comes
    // from what that test has changed.
    int Write(const std::string& file, bool allGraphs = false, int graphNumber = 1) {
        return WriteWindowEps(file, 10, 1, graphNumber, allGraphs, true, true, true);
    }
    // Counts every entry of the test folder, so a temporary file left behind by a write shows up
    // whatever its name is.
    int FilesInDir() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++n;
        return n;
    }
};

TEST_F(EpsWriterTest, BoundingBoxFollowsTheCodeAndTheShownGraphs) {
    // The lines are compared as text, so the blanks after the colon count too. For GT only the
    // dispersion flag changes the box: its lower edge rises from 370 to 550. The beta frame, 1000
    // to 2000 drawing units, lands at 0.2 y + 400 = 600 to 800 and fits in either. DC and GH halve
    // the box for a single plane.
    const struct {
        const char* code;
        bool upper, lower, dispersion;
        const char* line;
    } cases[] = {
        {"DP", true, false, false, "%%BoundingBox:  60 390 290 630"},
        {"GC", false, true, true, "%%BoundingBox: 290 390 520 630"},
        {"QP", true, true, false, "%%BoundingBox:  60 390 520 630"},
        {"EA", false, false, false, "%%BoundingBox:  60 390 520 630"},
        {"G3", true, false, false, "%%BoundingBox: 0 380 540 830"},
        {"AR", false, true, true, "%%BoundingBox: 0 380 540 830"},
        {"GQ", true, true, true, "%%BoundingBox: 20 80 560 570"},
        {"GT", true, true, false, "%%BoundingBox: 60 550 520 820"},
        {"GB", true, false, true, "%%BoundingBox: 60 370 520 820"},
        {"GL", true, true, false, "%%BoundingBox: 60 370 520 820"},
        {"GH", false, true, false, "%%BoundingBox: 60 390 520 590"},
        {"DC", true, false, true, "%%BoundingBox: 60 590 520 790"},
        {"BS", true, true, false, "%%BoundingBox: 60 390 520 790"},
    };
    for (const auto& c : cases) {
        const auto line = EpsBoundingBoxLine(c.code, c.upper, c.lower, c.dispersion);
        ASSERT_TRUE(line.has_value()) << c.code;
        EXPECT_EQ(*line, c.line) << c.code;
    }
    // Codes must match exactly in case and length; an unknown code gives an empty result, not some
    // default box.
    for (const char* code : {"EL", "GR", "X", "", "gt", "GT "}) EXPECT_FALSE(EpsBoundingBoxLine(code, true, true, true)) << code;
}

TEST_F(EpsWriterTest, FileHasTheHeaderTheBodyAndTheTrailer) {
    SmallLatticeWithGraphs(1);
    SetDisplayCode("GT");
    // Trailing blanks of the lattice name are cut, and an empty name drops the whole ", lattice"
    // part. The run date is copied as it stands, even when it is all zeros.
    const struct {
        const char* runDate;
        const char* latticeName;
        const char* creator;
    } cases[] = {
        {"00/00/0000", "unnamed", "%%Creator: Latticor, lattice unnamed"},
        {"16-12-2026", "fodo ring   ", "%%Creator: Latticor, lattice fodo ring"},
        {"16-12-2026", "", "%%Creator: Latticor"},
    };
    for (const auto& c : cases) {
        RunDate = c.runDate;
        LatticeName = c.latticeName;
        const std::string eps = Path("header.eps");
        ASSERT_EQ(Write(eps), EpsWritten);
        const std::vector<std::string> l = Lines(ReadAll(eps));
        // The test ends here if the file is too short, because the first 13 lines and the one
        // after them are taken by index.
        ASSERT_GT(l.size(), 20u);
        const std::vector<std::string> head(l.begin(), l.begin() + 13);
        EXPECT_EQ(head, (std::vector<std::string>{"%!PS-Adobe-2.0 EPSF-2.0", "%%BoundingBox: 60 370 520 820",
                                                  "%%Title: LATTICOR Lattice Design", c.creator, "%%Version: 4.00",
                                                  std::string("%%CreationDate: ") + c.runDate, "%%EndComments",
                                                  "%%EndProlog", "newpath", "70 400 translate", "0.2 0.2 scale",
                                                  "4 setlinewidth", "/Helvetica findfont 50 scalefont setfont"}));
        EXPECT_EQ(l[13], "gsave") << "the body follows";
        EXPECT_EQ(l[l.size() - 2], "showpage");
        EXPECT_EQ(l.back(), "%%EOF");
    }
}

TEST_F(EpsWriterTest, CodesWithoutADrawingWriteNothingAndKeepAnOldFile) {
    SmallLatticeWithGraphs(1);
    const std::string eps = Path("old.eps");
    WriteAll(eps, "old picture");
    // No box at all; a box but no body; bodies that other plots bring.
    for (const char* code : {"EL", "GR", "", "EA", "FA", "EJ", "TS", "CS", "ES", "BS"}) {
        SetDisplayCode(code);
        EXPECT_EQ(Write(eps), EpsNoRoutine) << code;
        EXPECT_EQ(ReadAll(eps), "old picture") << code;
        // Checked before the write of each round, this shows that the codes before it created no
        // file. The last code is covered by the file count after the loop.
        EXPECT_FALSE(fs::exists(Path("new.eps")));
        EXPECT_EQ(Write(Path("new.eps")), EpsNoRoutine) << code;
    }
    EXPECT_EQ(FilesInDir(), 2) << "old.eps and the stored graph";
}

TEST_F(EpsWriterTest, UnreadableStoredGraphFailsTheWriteWhicheverItIs) {
    SmallLatticeWithGraphs(3);
    SetDisplayCode("GT");
    const std::string eps = Path("old.eps");
    WriteAll(eps, "old picture");
    // Each graph is removed in turn and put back at the end of the round, so exactly one is
    // missing at a time. This catches a writer that only notices an unreadable first or last
    // graph.
    for (int missing = 1; missing <= 3; ++missing) {
        SCOPED_TRACE(missing);
        const std::string graph = TempFileName(400 + missing);
        const std::string kept = ReadAll(graph);
        fs::remove(graph);
        // Boxes of the previous round are dropped, including any from its second write, so that
        // the count below belongs to a single write.
        boxes_.clear();
        AnswerBoxes(IDOK);
        EXPECT_EQ(Write(eps, true, 3), EpsGraphUnreadable);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].caption, "ABORTING");
        EXPECT_EQ(ReadAll(eps), "old picture") << "a failed write leaves the old file";
        EXPECT_EQ(Write(eps, false, missing), EpsGraphUnreadable) << "the graph shown alone";
        WriteAll(graph, kept);
    }
    // Four entries are old.eps and the three stored graphs, all restored by now; the write that
    // follows succeeds with the same arguments that failed in the loop.
    EXPECT_EQ(FilesInDir(), 4) << "no partial file is left beside the old one";
    EXPECT_EQ(Write(eps, true, 3), EpsWritten);
}

TEST_F(EpsWriterTest, ExistingFileIsReplacedAndWritingItAgainSucceeds) {
    SmallLatticeWithGraphs(1);
    SetDisplayCode("DC");
    const std::string eps = Path("plot.eps");
    WriteAll(eps, "old picture");
    ASSERT_EQ(Write(eps), EpsWritten);
    const std::string first = ReadAll(eps);
    // A search from the end limited to index 0 finds the text only at the very start of the file.
    // Lines end in carriage return and line feed.
    EXPECT_EQ(first.rfind("%!PS-Adobe-2.0 EPSF-2.0\r\n", 0), 0u);
    ASSERT_EQ(Write(eps), EpsWritten);
    // The second file must equal the first byte for byte, so nothing that changes between two
    // writes, such as a clock time, may enter it.
    EXPECT_EQ(ReadAll(eps), first);
    EXPECT_EQ(FilesInDir(), 2);
}

// The system's reason comes back negated, so that "no such file" (2) never reads as an unreadable graph.
TEST_F(EpsWriterTest, FileThatCannotBeCreatedGivesTheSystemsReason) {
    SmallLatticeWithGraphs(1);
    SetDisplayCode("GT");
    // The folder "missing" does not exist and is not created on the way, so opening the file fails
    // with ENOENT.
    EXPECT_EQ(Write(Path("missing/plot.eps")), EpsFileFailure(ENOENT));
}

TEST_F(EpsWriterTest, ResultsAreReportedUnderError) {
    // The second argument is the text for results without a message of their own, here the plain
    // write error and 0. A system failure gives the system's wording and the path from the
    // settings.
    const struct {
        int result;
        const char* other;
        const char* text;
    } cases[] = {
        {EpsGraphUnreadable, "Reason not found.", "Error when reading temporary graph files"},
        {EpsNoRoutine, "Reason not found.", "Routine not found for this graph type."},
        {IoWriteError, "Reason not found.", "Reason not found."},
        {EpsFileFailure(EISDIR), "Reason not found.", "Is a directory.\r\nFile: /data/plot.eps"},
        {0, "Possible error. Reason not found.", "Possible error. Reason not found."},
    };
    AnswerBoxes(IDOK);
    Settings.EpsPath = "/data/plot.eps";
    ReportEpsResult(EpsWritten);
    EXPECT_TRUE(boxes_.empty()) << "a written file is not reported";
    for (const auto& c : cases) {
        boxes_.clear();
        ReportEpsResult(c.result, c.other);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.text);
        EXPECT_EQ(boxes_[0].caption, "ERROR");
    }
}

// A graph to be drawn with a full scale of zero would divide by it: the plot is refused and says why, a graph
// that is not shown may have any scale.
TEST_F(EpsWriterTest, ZeroFullScaleOfADrawnGraphIsRefusedWithItsReason) {
    SmallLatticeWithGraphs(1);
    const std::string eps = Path("old.eps");
    WriteAll(eps, "old picture");
    // Which flag makes the lower scale count depends on the code: dispersion for GT, the lower
    // plane for DC. GT with a lower scale of 0 is thus written once dispersion is off, while DC
    // with the same flags is refused. For L1 only the upper scale matters here.
    const struct {
        const char* code;
        double upper, lower;
        bool showUpper, showLower, showDispersion;
        int result;
    } cases[] = {
        {"GT", 0, 1, true, true, true, EpsZeroFullScale},
        {"GT", 10, 0, true, true, true, EpsZeroFullScale},
        {"GT", 10, 0, true, true, false, EpsWritten},
        {"DC", 10, 0, true, true, false, EpsZeroFullScale},
        {"DC", 10, 0, true, false, false, EpsWritten},
        {"GH", 0, 1, true, true, false, EpsZeroFullScale},
        {"L1", 0, 0, true, true, false, EpsZeroFullScale},
        {"L1", 10, 0, true, true, false, EpsWritten},
    };
    for (const auto& c : cases) {
        SetDisplayCode(c.code);
        const std::string what = std::string(c.code) + " " + std::to_string(c.upper) + " " + std::to_string(c.lower);
        // A successful case replaces the file, so the old content is put back before each write;
        // otherwise the comparison after a refusal could see an earlier plot.
        WriteAll(eps, "old picture");
        EXPECT_EQ(WriteWindowEps(eps, c.upper, c.lower, 1, false, c.showUpper, c.showLower, c.showDispersion),
                  c.result)
            << what;
        if (c.result != EpsWritten) {
            EXPECT_EQ(ReadAll(eps), "old picture") << what;
        }
    }
    boxes_.clear();
    AnswerBoxes(IDOK);
    ReportEpsResult(EpsZeroFullScale);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "A graph of this plot has a full scale of zero. Please rescale it first.");
}

TEST_F(EpsWriterTest, StoredGraphLoopReadsEachGraphWithItsHeader) {
    UnitCount = 2;
    const double quadHalfWidths[] = {0.1, 0.2, 0.3};
    // Each graph is stored with its own beta, quadrupole half width and first clip position, so
    // the values seen later tell which file was read. The file number is 400 plus the graph
    // number, and only graph 2 has its flag set.
    for (int k = 1; k <= 3; ++k) {
        BetaX[1] = 10.0 * k;
        ElemHalfWidthQuad = quadHalfWidths[k - 1];
        const int number = ++TwissGraphCount;
        int status = 0;
        SaveTempGraph(status, 400, 400 + number, 3, k, 2, 0.5, ElemHalfWidthQuad, 0.3, 0.6, 0.75, 0.2, 0.1, 0.3, 0.2,
                      k == 2);
        ASSERT_EQ(status, 1);
    }
    // The globals are overwritten after saving, so a stored value seen in the loop can only have
    // come from the file.
    ElemHalfWidthQuad = 0.9;
    BetaX[1] = 0;
    std::vector<std::vector<double>> seen;
    int status = -1;
    // Each graph's tables are loaded before the function is called, which is why BetaX[1] reads
    // 10, 20 and 30 in turn. The half widths arrive in the graph record and leave the global at
    // 0.9.
    EpsStoredGraphLoop(status, 400, 3, true, false, [&](const TStoredGraph& g) {
        seen.push_back({double(g.Number), double(g.FirstOfLoop), double(g.Read), double(g.ClipFirst),
                        double(g.ClipLast), g.HalfWidths[1], double(g.Flag), BetaX[1]});
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen, (std::vector<std::vector<double>>{{1, 1, 1, 1, 2, 0.1, 0, 10},
                                                       {2, 0, 1, 2, 2, 0.2, 1, 20},
                                                       {3, 0, 1, 3, 2, 0.3, 0, 30}}));
    EXPECT_EQ(ElemHalfWidthQuad, 0.9) << "kept without replaceHalfWidths";
    seen.clear();
    // Without the all-graphs flag only graph 2 is visited, and it still counts as the first of its
    // loop. The last flag now copies its half width of 0.2 into the global.
    EpsStoredGraphLoop(status, 400, 2, false, true, [&](const TStoredGraph& g) {
        seen.push_back({double(g.Number), double(g.FirstOfLoop), BetaX[1]});
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen, (std::vector<std::vector<double>>{{2, 1, 20}}));
    EXPECT_EQ(ElemHalfWidthQuad, 0.2) << "replaced by the graph's";
    // Beyond the 25 graphs of a family lie other families' files: not read.
    AnswerBoxes(IDOK);
    int calls = 0;
    // The function is still called once for a graph that is not read, with Read false, so a
    // drawing routine has to test that before using the tables. The failure also shows in the
    // status and in a single message box.
    EpsStoredGraphLoop(status, 400, 50, false, true, [&](const TStoredGraph& g) {
        ++calls;
        EXPECT_FALSE(g.Read);
    });
    EXPECT_NE(status, 0);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "ABORTING");
}

}  // namespace
}  // namespace latticor::testing
