// The files earlier builds wrote (tests/data/earlier, see its README): their notebooks open whole, what readers of
// format 4.0 of those builds refuse is written in a format they ask about, and the blocks after the notebook are
// named on the version code's line, so that a file cut before one is refused.
#include "core/LatticeBlocks.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/MagnetSlices.h"
#include "core/OrbitAxis.h"
#include "core/Reset.h"
#include "core/Subdivision.h"

namespace latticor::testing {
namespace {

const std::vector<std::string> Markers = {"AXIS PATH", "AXIS PATH ACROSS", "EXIT FRINGE", "SEPARATE MAGNETS"};

// Everything the blocks after the notebook hold, of units 1..n.
std::vector<double> BlockValues(int n) {
    std::vector<double> v;
    for (int i = 1; i <= n; ++i) {
        for (double* p : AxisPathSlots(i)) v.push_back(*p);
        for (double* p : AxisAcrossSlots(i)) v.push_back(*p);
        v.push_back(ExitFringeInt(i));
    }
    return v;
}

class LatticeBlocksTest : public FileTest {
protected:
    // Reads an earlier build's file as an Open does.
    void Open(const std::string& file) {
        ResetLatticeData(0, false);
        int status = -1;
        ReadLatticeFile(file, status, false);
        ASSERT_EQ(status, 0) << file;
    }
    // The lines this build writes of the lattice in memory.
    std::vector<std::string> Saved(const std::string& name) {
        SaveFormat = 4.0;
        int status = -1;
        WriteLatticeFile(Path(name), status, false, 0);
        EXPECT_EQ(status, 0);
        return Lines(ReadAll(Path(name)));
    }
    // The status and the line at which reading the lines stopped; afterwards the lattice is what it was.
    std::pair<int, int> ReadLines(const std::vector<std::string>& lines, bool acceptNewer = false) {
        WriteAll(Path("x.lat"), Crlf(lines));
        int status = -1, stopLine = -1;
        ReadLatticeFile(Path("x.lat"), status, acceptNewer, stopLine);
        return {status, stopLine};
    }
};

// A notebook line of 16385 to 65536 characters, which the build of 6d73c3d wrote and read, opens as lines of at
// most 16384 characters that hold it in its order, broken after a blank, and a save writes those lines; the
// largest notebook that build took fits.
TEST_F(LatticeBlocksTest, ANotebookAnEarlierBuildWroteOpensWholeItsLongLinesSplit) {
    const std::string file = DataPath("earlier/long-notebook.lat");
    const std::vector<std::string> lines = Lines(ReadAll(file));
    ASSERT_EQ(lines.back(), "last line");
    const std::vector<std::string> written(lines.end() - 5, lines.end());
    ASSERT_EQ(written[1].size(), 30000u);
    ASSERT_EQ(written[3].size(), 65536u);
    Open(file);
    EXPECT_EQ(UnitCount, 64) << "the lattice and the beam with it";
    // The long lines in pieces that end after a blank (the text is words), within the bound: two and five.
    ASSERT_EQ(NotebookLines.size(), 10u);
    std::size_t p = 0;
    for (std::size_t k = 0; k < written.size(); ++k) {
        SCOPED_TRACE(k);
        std::string whole;
        while (p < NotebookLines.size() && whole.size() < written[k].size()) {
            const std::string& piece = NotebookLines[p++];
            EXPECT_LE(piece.size(), MaxNotebookLineLength);
            whole += piece;
            if (whole.size() < written[k].size()) {
                EXPECT_EQ(piece.back(), ' ');
                EXPECT_GT(piece.size(), MaxNotebookLineLength - 20) << "the last blank within the bound";
            }
        }
        EXPECT_EQ(whole, written[k]);
    }
    EXPECT_EQ(p, NotebookLines.size());

    // A save writes the lines as the notebook holds them, and they read back as they are.
    const std::vector<std::string> notebook = NotebookLines;
    const std::vector<std::string> saved = Saved("saved.lat");
    EXPECT_EQ(std::vector<std::string>(saved.end() - 10, saved.end()), notebook);
    Open(Path("saved.lat"));
    EXPECT_EQ(NotebookLines, notebook);

    // Words stay whole where a blank leaves a piece at least half the bound.
    const std::size_t max = MaxNotebookLineLength;
    const std::string n(max, 'n');
    const struct {
        const char* name;
        std::string line;
        std::vector<std::size_t> pieces;
    } splits[] = {
        {"no blank", n + "n", {max, 1}},
        {"a blank in the first half only", " " + n, {max, 1}},
        {"a blank that ends the bound", n.substr(1) + " " + "nnnnnnnnnn", {max, 10}},
        {"a blank just beyond it", n + " n", {max, 2}},
        {"a blank at half the bound", n.substr(max / 2) + " " + n, {max / 2 + 1, max}},
        {"a blank just before half the bound", n.substr(max / 2 + 1) + " " + n, {max, max / 2}},
    };
    for (const auto& c : splits) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> pieces = {"before"};
        std::size_t bytes = 0;
        ASSERT_TRUE(AddNotebookLine(pieces, c.line, bytes));
        std::vector<std::size_t> sizes;
        std::string whole;
        for (std::size_t k = 1; k < pieces.size(); ++k) sizes.push_back(pieces[k].size()), whole += pieces[k];
        EXPECT_EQ(sizes, c.pieces);
        EXPECT_EQ(whole, c.line);
    }

    // That build took notebooks of up to 128 MB, counted as a byte a character and 512 a line: 2032 lines of 65536
    // characters, or 262144 empty lines.
    const std::string piece(MaxNotebookLineLength, 'n');
    std::size_t bytes = 0;
    bool fits = true;
    for (int k = 0; k < 2032 * 4; ++k) fits = fits && NotebookLineFits(piece, bytes);
    EXPECT_TRUE(fits) << "the longest lines";
    bytes = 0;
    for (int k = 0; k < 262144; ++k) fits = fits && NotebookLineFits("", bytes);
    EXPECT_TRUE(fits) << "the most lines";
}

// A solenoid's orbit path and the values across the bend plane, which the build of 6d73c3d refuses in a format
// 4.0 file (status 2009), and the exit faces of their own, which it passes over, are written in format 4.1, of
// which it asks first; the paths of bends alone it reads, and a lattice with only those stays in format 4.0. Each
// file reads back whole.
TEST_F(LatticeBlocksTest, ContentThatEarlierReadersOfFormat40DoNotReadIsWrittenInFormat41) {
    const auto noAcross = [] {
        for (int i = 1; i <= UnitCount; ++i)
            for (double* v : AxisAcrossSlots(i)) *v = 0;
    };
    const auto noSolenoidPath = [] { ClearAxisPath(2); };
    struct Case {
        const char* name;
        const char* file;
        std::function<void()> change;
        const char* versionLine;
    };
    const Case cases[] = {
        {"a solenoid's path and values across", "solenoid-orbit.lat", [] {}, "413 AXIS PATH, AXIS PATH ACROSS"},
        {"a solenoid's path", "solenoid-orbit.lat", noAcross, "413 AXIS PATH"},
        {"values across", "solenoid-orbit.lat", noSolenoidPath, "413 AXIS PATH, AXIS PATH ACROSS"},
        {"paths of bends alone", "solenoid-orbit.lat", [&] { noAcross(), noSolenoidPath(); }, "403 AXIS PATH"},
        {"paths of bends alone, as written", "bend-orbit.lat", [] {}, "403 AXIS PATH"},
        {"an exit face of its own", "exit-faces.lat", [] {}, "413 EXIT FRINGE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(DataPath(std::string("earlier/") + c.file));
        ASSERT_EQ(UnitType[2], std::string(c.file) == "solenoid-orbit.lat" ? "SOLEN" : "DRIFT");
        c.change();
        const std::vector<double> blocks = BlockValues(UnitCount);
        const std::vector<std::string> lines = Saved("s.lat");
        EXPECT_EQ(lines[4], c.versionLine);
        Open(Path("s.lat"));
        EXPECT_EQ(BlockValues(UnitCount), blocks);
        EXPECT_EQ(Saved("again.lat"), lines) << "read back whole";
    }
}

// A notebook larger than readers of format 4.0 of earlier builds take (262144 empty lines cost their 128 MB) is
// written in format 4.1, which they ask about instead of refusing the file; one they take stays in format 4.0.
// This build reads either back whole.
TEST_F(LatticeBlocksTest, ANotebookEarlierReadersRefuseIsWrittenInFormat41) {
    struct Case {
        const char* name;
        std::size_t lines;
        const char* versionLine;
    };
    const Case cases[] = {
        {"the most they take", 262144, "403"},
        {"one line more", 262145, "413"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(DataPath("earlier/long-notebook.lat"));
        NotebookLines.assign(c.lines, "");
        const std::vector<std::string> lines = Saved("s.lat");
        EXPECT_EQ(lines[4], c.versionLine);
        NotebookLines.clear();
        Open(Path("s.lat"));
        EXPECT_EQ(NotebookLines.size(), c.lines);
    }
}

// A file this build writes names its blocks: cut at a line end before one of them (or inside one), it is refused
// as cut short at its last line, with everything as it was. The same cut of a file an earlier build wrote, which
// names none, reads as before, without the block.
TEST_F(LatticeBlocksTest, AFileCutBeforeABlockItNamesIsRefusedAtItsLine) {
    for (const char* name : {"solenoid-orbit.lat", "bend-orbit.lat", "exit-faces.lat"}) {
        SCOPED_TRACE(name);
        const std::string file = DataPath(std::string("earlier/") + name);
        const std::vector<std::string> earlier = Lines(ReadAll(file));
        Open(file);
        const std::vector<double> blocks = BlockValues(UnitCount);
        const std::vector<std::string> lines = Saved("s.lat");
        for (std::size_t m = 6; m < lines.size(); ++m) {
            bool marker = false;
            for (const std::string& k : Markers) marker = marker || lines[m] == k;
            if (!marker) continue;
            SCOPED_TRACE(lines[m]);
            ASSERT_EQ(earlier[m], lines[m]) << "the earlier file holds its blocks at the same lines";
            // What the read would change stays as it was.
            AxisOffset[1] = 7e-3;
            UnitCount = 3;
            const std::vector<std::string> cut(lines.begin(), lines.begin() + static_cast<long>(m));
            EXPECT_EQ(ReadLines(cut), std::make_pair(StatusFileEndsEarly, static_cast<int>(m)));
            EXPECT_EQ(AxisOffset[1], 7e-3);
            EXPECT_EQ(UnitCount, 3);
            int status = -1;
            ImportLatticeFile(Path("x.lat"), status, 1, false);
            EXPECT_EQ(status, StatusFileEndsEarly) << "the import takes a whole file";
            // Cut inside the block: its count read, no record.
            std::vector<std::string> inside(lines.begin(), lines.begin() + static_cast<long>(m) + 2);
            EXPECT_EQ(ReadLines(inside).first, StatusFileEndsEarly);
            // The earlier build's file, cut there, reads without the block.
            const std::vector<std::string> earlierCut(earlier.begin(), earlier.begin() + static_cast<long>(m));
            EXPECT_EQ(ReadLines(earlierCut).first, 0);
            EXPECT_NE(BlockValues(64), blocks);
        }
        EXPECT_EQ(ReadLines(lines).first, 0);
        EXPECT_EQ(BlockValues(UnitCount), blocks);
    }
}

// The names after the version code are blocks of the file's format, in their order, each once, each standing where
// the file names it, and nothing stands behind the last; blanks around them do not count, and a file with the
// code alone reads as one written before blocks were named. A newer format may name blocks this build does not
// know after those it knows, which it reads, and hold them behind: those are passed over once the user accepts
// the format.
TEST_F(LatticeBlocksTest, TheNamesOnTheVersionLineAreTheBlocksOfItsFormatInTheirOrder) {
    Open(DataPath("earlier/solenoid-orbit.lat"));
    const std::vector<double> blocks = BlockValues(UnitCount);
    const std::vector<std::string> good = Saved("s.lat");
    ASSERT_EQ(good[4], "413 AXIS PATH, AXIS PATH ACROSS");
    const int t = static_cast<int>(good.size());
    int paths = 0, across = 0;  // the lines of the markers, from 1
    for (int k = 0; k < t; ++k) {
        if (good[static_cast<std::size_t>(k)] == "AXIS PATH") paths = k + 1;
        if (good[static_cast<std::size_t>(k)] == "AXIS PATH ACROSS") across = k + 1;
    }
    struct Case {
        const char* name;
        const char* versionLine;
        int status, stopLine;
        bool acceptNewer = false;
        std::vector<std::string> more = {};
    };
    const Case cases[] = {
        {"a name of no block", "413 AXIS PATH, AXIS PATH ACROSS, ORBIT NOISE", StatusBadBlockNames, 5},
        {"out of their order", "413 AXIS PATH ACROSS, AXIS PATH", StatusBadBlockNames, 5},
        {"one twice", "413 AXIS PATH, AXIS PATH, AXIS PATH ACROSS", StatusBadBlockNames, 5},
        {"an empty name", "413 AXIS PATH,, AXIS PATH ACROSS", StatusBadBlockNames, 5},
        {"exit faces in format 4.0", "403 AXIS PATH, AXIS PATH ACROSS, EXIT FRINGE", StatusBadBlockNames, 5},
        {"a block named that the file lacks", "413 AXIS PATH, AXIS PATH ACROSS, EXIT FRINGE", StatusFileEndsEarly, t},
        {"a block the file holds unnamed", "413 AXIS PATH", StatusBadAxisPath, across},
        {"a block named in the place of another", "413 EXIT FRINGE", StatusBadFaceFringe, paths},
        {"blanks around the names", "413   AXIS PATH ,AXIS PATH ACROSS  ", 0, 0},
        {"the code alone", "413", 0, 0},
        {"a newer format's block behind", "433 AXIS PATH, AXIS PATH ACROSS, ORBIT NOISE", 0, 0, true,
         {"ORBIT NOISE", "1"}},
        {"a newer format's block cut", "433 AXIS PATH, AXIS PATH ACROSS, EXIT FRINGE", StatusFileEndsEarly, t, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = good;
        lines[4] = c.versionLine;
        lines.insert(lines.end(), c.more.begin(), c.more.end());
        AxisOffset[1] = 7e-3;
        EXPECT_EQ(ReadLines(lines, c.acceptNewer), std::make_pair(c.status, c.stopLine));
        if (c.status == 0)
            EXPECT_EQ(BlockValues(64), blocks);
        else
            EXPECT_EQ(AxisOffset[1], 7e-3) << "nothing taken";
    }
}

// The magnets of units 1..n: for each unit whether it is a slice of the magnet before it.
std::vector<bool> Slices(int n) {
    std::vector<bool> v;
    for (int i = 1; i <= n; ++i) v.push_back(SlicesOfOneMagnet(i));
    return v;
}

// Units of a lattice: drift D, quadrupole Q (0.5 m), sextupole S.
void Units(const std::string& kinds) {
    ResetLatticeData(0, false);
    for (char k : kinds) {
        const int i = ++UnitCount;
        CopyUnitRow(i, 0);
        UnitName[i] = std::string(1, k);
        UnitType[i] = k == 'D' ? "DRIFT" : k == 'Q' ? "QUADR" : "SEXTU";
        UnitLength[i] = 0.5;
        if (k == 'Q') QuadK[i] = -0.5;
        if (k == 'S') SextK[i] = 2;
    }
}

// Magnets that follow one of their name and type without being slices of it are named after the exit faces, in
// format 4.2, of which earlier readers of format 4.1 ask; the slices of cut magnets, and drifts side by side,
// are what every file holds without a block: a lattice with only those stays in its format. A file without the
// block, as every earlier build wrote, has every unit that follows one of its name and type as a slice of it.
TEST_F(LatticeBlocksTest, SeparateMagnetsOfOneNameAreNamedInFormat42) {
    Units("DQQDDSQQ");
    int status = 0;
    SubdivideUnits(status, 6, false, 0.0, 3);  // the sextupole into three slices
    ASSERT_EQ(status, 1);
    ASSERT_EQ(UnitCount, 10);
    const std::vector<bool> magnets = {false, false, false, false, true, false, true, true, false, false};
    ASSERT_EQ(Slices(UnitCount), magnets);
    const std::vector<std::string> lines = Saved("s.lat");
    ASSERT_EQ(lines[4].substr(0, 2), "42");
    EXPECT_EQ(lines[4].substr(3), " SEPARATE MAGNETS");
    const std::vector<std::string> block(lines.end() - 4, lines.end());
    EXPECT_EQ(block, (std::vector<std::string>{"SEPARATE MAGNETS", "2", "3", "10"}));
    Open(Path("s.lat"));
    EXPECT_EQ(Slices(UnitCount), magnets);
    EXPECT_EQ(Saved("again.lat"), lines) << "read back whole";

    // The same file as an earlier build wrote it: each quadrupole pair one magnet, as that build had them.
    std::vector<std::string> earlier(lines.begin(), lines.end() - 4);
    earlier[4] = "40" + lines[4].substr(2, 1);
    std::vector<bool> joined = magnets;
    joined[2] = joined[9] = true;
    EXPECT_EQ(ReadLines(earlier).first, 0);
    EXPECT_EQ(Slices(UnitCount), joined);

    // Without separate magnets the lattice is written as before.
    SliceOfPrevious[3] = SliceOfPrevious[10] = true;
    const std::vector<std::string> plain = Saved("plain.lat");
    EXPECT_EQ(plain, earlier);

    // Positions that follow no unit of their name and type, or follow drifts, are refused at their line.
    const int t = static_cast<int>(lines.size());
    struct Case {
        const char* name;
        std::vector<std::string> block;
        int status, stopLine;
    };
    const Case cases[] = {
        {"the first unit", {"SEPARATE MAGNETS", "1", "1"}, StatusBadSeparateMagnets, t - 1},
        {"after another kind", {"SEPARATE MAGNETS", "1", "2"}, StatusBadSeparateMagnets, t - 1},
        {"a drift after a drift", {"SEPARATE MAGNETS", "2", "3", "5"}, StatusBadSeparateMagnets, t},
        {"out of order", {"SEPARATE MAGNETS", "2", "10", "3"}, StatusBadSeparateMagnets, t},
        {"the list cut", {"SEPARATE MAGNETS", "2", "3"}, StatusFileEndsEarly, t - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> bad(lines.begin(), lines.end() - 4);
        bad.insert(bad.end(), c.block.begin(), c.block.end());
        UnitCount = 3;
        EXPECT_EQ(ReadLines(bad), std::make_pair(c.status, c.stopLine));
        EXPECT_EQ(UnitCount, 3) << "nothing taken";
    }
    std::vector<std::string> in41 = lines;
    in41[4] = "413 SEPARATE MAGNETS";
    EXPECT_EQ(ReadLines(in41), std::make_pair(StatusBadBlockNames, 5)) << "no block of format 4.1";

    // Imported before a quadrupole, the file's units keep their magnets and begin one of their own.
    Units("Q");
    ImportLatticeFile(Path("s.lat"), status, 1, false);
    ASSERT_EQ(status, 0);
    UnitCount = 11;  // the import leaves the count to its caller
    ASSERT_EQ(UnitName[11], "Q");
    std::vector<bool> imported = magnets;
    imported.push_back(false);
    EXPECT_EQ(Slices(UnitCount), imported);
}

}  // namespace
}  // namespace latticor::testing
