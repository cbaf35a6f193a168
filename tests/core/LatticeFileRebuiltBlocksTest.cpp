// The blocks of format 4.1 through the file: the orbit paths of rebuilt magnets, solenoids and paths across the
// bend plane, and exit faces of their own; written, read back whole, imported, or refused at their line.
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
#include "core/TextFileIO.h"

namespace latticor::testing {
namespace {

// ---- Orbit paths of rebuilt magnets ----------------------------------------------------------------------------

// The paths that a rebuild about an off-axis orbit leaves: bends 3 and 7 of eight units, crossed off their axes,
// and bend 5 on its own axis, without a path; drift 1 keeps a path no matrix is made from (a bend retyped in the
// editor), which the file does not keep. Values of at most 15 digits, which the file holds exactly.
constexpr double RebuiltPaths[2][9] = {{1.5e-3, -2.25e-3, 1e-4, -3.125e-5, 0.3, 3.0, 0.05, -0.02, 0.997},
                                       {-4e-4, 7.5e-4, 0.0, 2e-5, 0.0, 1.25, 0.0, 0.0, 1.003}};

void BuildRebuiltLattice() {
    BuildDrifts(8, "R");
    for (int i : {3, 5, 7}) {
        UnitType[i] = "SBEND";
        BendAngleX[i] = 0.1 * i;
    }
    for (int k = 0; k < 2; ++k)
        for (std::size_t v = 0; v < 9; ++v) *AxisPathSlots(k == 0 ? 3 : 7)[v] = RebuiltPaths[k][v];
    for (std::size_t v = 0; v < 9; ++v) *AxisPathSlots(1)[v] = RebuiltPaths[0][v];
    for (int i = 1; i <= 8; ++i) TieAxisPathToRow(i);
    LatticeChecked = true;
}

// The path values of positions 1..n, each slot in order.
std::vector<double> PathValues(int n) {
    std::vector<double> v;
    for (int i = 1; i <= n; ++i)
        for (double* p : AxisPathSlots(i)) v.push_back(*p);
    return v;
}

// The path values that BuildRebuiltLattice leaves, moved by shift positions, in a lattice of n units.
std::vector<double> ExpectedPaths(int n, int shift) {
    std::vector<double> v(static_cast<std::size_t>(9 * n), 0.0);
    for (int k = 0; k < 2; ++k)
        for (std::size_t s = 0; s < 9; ++s)
            v[static_cast<std::size_t>(9 * ((k == 0 ? 3 : 7) + shift - 1)) + s] = RebuiltPaths[k][s];
    return v;
}

// A lattice saved while it holds magnets rebuilt about an orbit gives each its path back, after the notebook;
// one saved without paths (every older file), or in format 3.5, which has no place for them, reads with none.
TEST_F(LatticeFileTest, RebuiltMagnetsKeepTheirOrbitPathsThroughTheFile) {
    BuildRebuiltLattice();
    NotebookLines = {"note"};
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("r.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("r.lat")));
    ASSERT_GE(lines.size(), 24u);
    const std::size_t t = lines.size();
    EXPECT_EQ(lines[t - 24], "1") << "the notebook's count";
    EXPECT_EQ(lines[t - 23], "note");
    EXPECT_EQ(lines[t - 22], "AXIS PATH");
    EXPECT_EQ(lines[t - 21], "2");
    EXPECT_EQ(lines[t - 20], "3");
    EXPECT_EQ(lines[t - 10], "7");

    ResetLatticeData(0, false);
    // A path in memory at a unit that has none in the file does not survive the read.
    AxisOffset[9] = 1e-3;
    ReadLatticeFile(Path("r.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(PathValues(8), ExpectedPaths(8, 0));

    EXPECT_EQ(lines[4], "403 AXIS PATH") << "the version code's line names the paths";
    std::vector<std::string> older(lines.begin(), lines.end() - 22);
    older[4] = "403";
    WriteAll(Path("old.lat"), Crlf(older));
    ReadLatticeFile(Path("old.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(PathValues(8), std::vector<double>(72, 0.0)) << "a file without paths";
    EXPECT_EQ(NotebookLines, std::vector<std::string>{"note"});
    // What a newer format may add after the notebook is passed over once the user accepts that format.
    older[4] = "433";
    older.push_back("SOMETHING NEWER");
    WriteAll(Path("newer.lat"), Crlf(older));
    ReadLatticeFile(Path("newer.lat"), status, true);
    EXPECT_EQ(status, 0);
    older[4] = "403";
    WriteAll(Path("newer.lat"), Crlf(older));
    ReadLatticeFile(Path("newer.lat"), status, true);
    EXPECT_EQ(status, StatusBadAxisPath) << "format 4.0 has nothing else there";
    // So it is behind the paths.
    std::vector<std::string> newerWithPaths(lines.begin(), lines.end());
    newerWithPaths[4] = "433";
    newerWithPaths.push_back("SOMETHING NEWER");
    WriteAll(Path("newer-paths.lat"), Crlf(newerWithPaths));
    ReadLatticeFile(Path("newer-paths.lat"), status, true);
    EXPECT_EQ(status, 0) << "a newer format's lines behind the paths";
    EXPECT_EQ(PathValues(8), ExpectedPaths(8, 0)) << "and the paths are read";
    newerWithPaths[4] = "403";
    WriteAll(Path("newer-paths.lat"), Crlf(newerWithPaths));
    ReadLatticeFile(Path("newer-paths.lat"), status, true);
    EXPECT_EQ(status, StatusBadAxisPath) << "format 4.0 has nothing behind its paths";

    BuildRebuiltLattice();
    SaveFormat = 3.5;
    WriteLatticeFile(Path("r35.lat"), status, false, 0);
    SaveFormat = 4.0;
    ASSERT_EQ(status, 0);
    ReadLatticeFile(Path("r35.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(PathValues(8), std::vector<double>(72, 0.0)) << "format 3.5";
}

// The writer keeps the paths the reader takes: one whose values lie beyond what the program's orbits give (an
// offset beyond half its bend's radius, a roll across the bend plane beyond pi) is not written, and the file reads
// back; so for the values a path takes from an edit of its row, where an edit that leaves the magnet less than the
// smallest angle of a path makes it straight, whose path the file keeps with the angle 0.
TEST_F(LatticeFileTest, APathOutOfItsRangesIsNotWritten) {
    struct Case {
        const char* name;
        std::function<void()> change;
        double offset, angle;  // of the path at 3 read back
    };
    const Case cases[] = {
        {"an offset beyond half the radius",
         [] {
             AxisMagnet[2 * 3 - 1] = 6.0;  // a radius of 0.5 m
             AxisOffset[2 * 3 - 1] = 0.3;
             ASSERT_EQ(AxisPathValueOutOfRange(3), 0);
         },
         0.0, 0.0},
        {"a roll beyond pi",
         [] {
             AxisRoll[3] = 4.0;
             ASSERT_EQ(AxisAcrossValueOutOfRange(3), 4);
         },
         0.0, 0.0},
        {"an edit to a straight magnet",
         [] {
             NormalisedDef[3] = true;
             TieAxisPathToRow(3);
             BendAngleX[3] = 1e-13;  // the magnet's own angle 0.3 moved by 1e-13 - 0.3
             EXPECT_EQ(AxisMagnetNow(3).Angle, 0.0);
         },
         RebuiltPaths[0][0], 0.0},
    };
    SaveFormat = 4.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildRebuiltLattice();
        c.change();
        int status = -1;
        WriteLatticeFile(Path("r.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        ResetLatticeData(0, false);
        ReadLatticeFile(Path("r.lat"), status, false);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(AxisOffset[2 * 3 - 1], c.offset) << "the path at 3";
        EXPECT_EQ(AxisMagnet[2 * 3 - 1], c.angle);
        EXPECT_EQ(AxisRoll[3], 0.0);
        EXPECT_EQ(AxisOffset[2 * 7 - 1], RebuiltPaths[1][0]) << "the other path";
    }
}

// Imported units take their paths to where they are inserted; the units that move up keep theirs.
TEST_F(ImportTest, ImportedRebuiltMagnetsKeepTheirOrbitPaths) {
    BuildRebuiltLattice();
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("r.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    BuildDrifts(3, "L");
    UnitType[3] = "SBEND";
    BendAngleX[3] = 0.2;
    AxisOffset[5] = 2e-3;
    ImportLatticeFile(Path("r.lat"), status, 2, false);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(CountUnits(), 11);
    std::vector<double> want = ExpectedPaths(11, 1);
    want[9 * 10] = 2e-3;
    EXPECT_EQ(PathValues(11), want);
}

// A line of a file changed (line 0: none) and the refusal it gives, with the line reading stops at.
struct TLineRefusal {
    const char* name;
    int line;
    const char* text;
    int status, stopLine;
};

// The lines of a file with the change of c: its line (from 1) given its text, or for a line of 0 the lines first ..
// last (from 1) zeros, as the writer writes a real.
std::vector<std::string> LinesWith(std::vector<std::string> lines, const TLineRefusal& c, int first, int last) {
    if (c.line > 0) lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    if (c.line == 0)
        for (int l = first; l <= last; ++l) lines[static_cast<std::size_t>(l - 1)] = " 0.00000000000000E+0000";
    return lines;
}

// The file at path is refused with status at stopLine, by the Open and by the import, and the lattice in memory
// stays as it was: two drifts named MINE1 and MINE2, and what mine adds to them and kept checks.
void ExpectRefusedAtItsLine(const std::string& path, int status, int stopLine, const std::function<void()>& mine,
                            const std::function<void()>& kept) {
    ResetAllTables();
    BuildDrifts(2, "MINE");
    mine();
    int read = -1, line = -1;
    ReadLatticeFile(path, read, false, line);
    EXPECT_EQ(read, status);
    EXPECT_EQ(line, stopLine);
    EXPECT_EQ(UnitCount, 2);
    EXPECT_EQ(UnitName[1], "MINE1");
    kept();
    ImportLatticeFile(path, read, 2, false, line);
    EXPECT_EQ(read, status) << "import";
    EXPECT_EQ(line, stopLine) << "import";
    EXPECT_EQ(CountUnits(), 2);
    EXPECT_EQ(UnitName[2], "MINE2");
    kept();
}

// A path record that is cut, malformed or not one the writer writes refuses the file with the line where it
// stands, in the Open and in the import, and nothing changes.
TEST_F(LatticeFileTest, AMalformedOrbitPathRefusesTheFileWithItsLine) {
    BuildRebuiltLattice();
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("r.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto good = Lines(ReadAll(Path("r.lat")));
    const int t = static_cast<int>(good.size());
    // Lines from 1: the marker t - 21, the count t - 20, the first record t - 19 (its position) to t - 10, the
    // second t - 9 to t; in a record the position, then offsets, slopes, angle, length, faces and momentum.
    const TLineRefusal cases[] = {
        {"marker misspelt", t - 21, "AXIS PATHS", StatusBadAxisPath, t - 21},
        {"other text after the notebook", t - 21, "more notes", StatusBadAxisPath, t - 21},
        {"count zero", t - 20, "0", StatusBadAxisPath, t - 20},
        {"count above the units", t - 20, "9", StatusBadAxisPath, t - 20},
        {"count below the records", t - 20, "1", StatusBadAxisPath, t - 9},
        {"count malformed", t - 20, "two", IoInvalidNumber, t - 20},
        {"position of a drift", t - 19, "2", StatusBadAxisPath, t - 19},
        {"positions out of order", t - 9, "3", StatusBadAxisPath, t - 9},
        {"position beyond the lattice", t - 9, "9", StatusBadAxisPath, t - 9},
        {"offset malformed", t - 17, "1.0.0", IoInvalidNumber, t - 17},
        // A value outside what the program's orbits give is refused at its own line.
        {"magnet length zero", t - 13, " 0.00000000000000E+0000", StatusBadAxisPath, t - 13},
        {"momentum negative", t - 10, "-9.97000000000000E-0001", StatusBadAxisPath, t - 10},
        {"an offset of 1 km", t - 18, " 1.00000000000000E+0003", StatusBadAxisPath, t - 18},
        {"a slope of 2 rad", t - 15, "-2.00000000000000E+0000", StatusBadAxisPath, t - 15},
        {"an angle of 1e300 rad", t - 14, " 1.00000000000000E+0300", StatusBadAxisPath, t - 14},
        {"an angle of 1e-320 rad", t - 14, " 1.00000000000000E-0320", StatusBadAxisPath, t - 14},
        {"a face of pi/2", t - 12, " 1.57079632679490E+0000", StatusBadAxisPath, t - 12},
        {"a momentum ratio of 1e-300", t - 10, " 1.00000000000000E-0300", StatusBadAxisPath, t - 10},
        // Ratios whose orbits no map about them takes (the analysis found the magnet's matrix singular).
        {"a momentum ratio of 0.001", t - 10, " 1.00000000000000E-0003", StatusBadAxisPath, t - 10},
        {"a momentum ratio of 0.1", t - 10, " 1.00000000000000E-0001", StatusBadAxisPath, t - 10},
        {"a momentum ratio of 0.5", t - 10, " 5.00000000000000E-0001", StatusBadAxisPath, t - 10},
        {"a momentum ratio of 2", t - 10, " 2.00000000000000E+0000", StatusBadAxisPath, t - 10},
        {"a path along the axis", 0, "", StatusBadAxisPath, t - 9},
    };
    for (const TLineRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("f.lat"), Crlf(LinesWith(good, c, t - 8, t - 5)));
        ExpectRefusedAtItsLine(
            Path("f.lat"), c.status, c.stopLine, [] { AxisOffset[3] = 5e-3; },
            [] {
                EXPECT_EQ(AxisOffset[3], 5e-3);
                EXPECT_EQ(AxisOffset[5], 0.0);
            });
    }
    // Cut anywhere inside the paths, or before them: the file ends before what it announces.
    for (int keep = t - 22; keep < t; ++keep) {
        WriteAll(Path("f.lat"), Crlf(std::vector<std::string>(good.begin(), good.begin() + keep)));
        ReadLatticeFile(Path("f.lat"), status, false);
        EXPECT_EQ(status, StatusFileEndsEarly) << keep;
    }
    EXPECT_NE(ErrorCodeText(StatusBadAxisPath), ErrorCodeText(-12345)) << "the refusal has its own reason";
}

// A path that leaves its magnet's mid-plane, or is rolled against its unit, keeps its values across the bend plane
// in a block of their own behind the paths: read back whole in the Open and the import, and a block cut,
// malformed or not one the writer writes refuses the file with its line.
TEST_F(LatticeFileTest, PathsAcrossTheBendPlaneKeepTheirValuesThroughTheFile) {
    BuildRebuiltLattice();
    const double across[5] = {2e-4, -3e-4, 1.5e-5, -2.5e-5, 0.03};
    for (std::size_t v = 0; v < 5; ++v) *AxisAcrossSlots(7)[v] = across[v];
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("a.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto good = Lines(ReadAll(Path("a.lat")));
    const int t = static_cast<int>(good.size());
    // Lines from 1: the marker t - 7, the count t - 6, the position t - 5, the five values t - 4 .. t.
    EXPECT_EQ(good[static_cast<std::size_t>(t - 8)], "AXIS PATH ACROSS");
    EXPECT_EQ(good[static_cast<std::size_t>(t - 7)], "1");
    EXPECT_EQ(good[static_cast<std::size_t>(t - 6)], "7");
    auto acrossValues = [](int i) {
        std::vector<double> v;
        for (double* p : AxisAcrossSlots(i)) v.push_back(*p);
        return v;
    };
    const std::vector<double> want(across, across + 5), none(5, 0.0);
    ResetLatticeData(0, false);
    ReadLatticeFile(Path("a.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(PathValues(8), ExpectedPaths(8, 0));
    EXPECT_EQ(acrossValues(7), want);
    EXPECT_EQ(acrossValues(3), none);
    ResetLatticeData(0, false);
    BuildDrifts(3, "L");
    ImportLatticeFile(Path("a.lat"), status, 2, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(acrossValues(8), want) << "imported at 2, the unit of 7 is at 8";
    const TLineRefusal cases[] = {
        {"count above the lattice", t - 6, "9", StatusBadAxisPath, t - 6},
        {"count zero", t - 6, "0", StatusBadAxisPath, t - 6},
        {"position of a unit without a path", t - 5, "5", StatusBadAxisPath, t - 5},
        {"value malformed", t - 1, "x", IoInvalidNumber, t - 1},
        // A value outside what the program's orbits give is refused at its own line.
        {"an offset across of 1 km", t - 3, " 1.00000000000000E+0003", StatusBadAxisPath, t - 3},
        {"a slope across of 2 rad", t - 2, "-2.00000000000000E+0000", StatusBadAxisPath, t - 2},
        {"a roll of 4 rad", t, " 4.00000000000000E+0000", StatusBadAxisPath, t},
        {"values all zero", 0, "", StatusBadAxisPath, t - 5},
    };
    for (const TLineRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("f.lat"), Crlf(LinesWith(good, c, t - 4, t)));
        ExpectRefusedAtItsLine(
            Path("f.lat"), c.status, c.stopLine, [] { AxisCross[3] = 5e-3; },
            [] { EXPECT_EQ(AxisCross[3], 5e-3); });
    }
    for (int keep = t - 7; keep < t; ++keep) {
        WriteAll(Path("f.lat"), Crlf(std::vector<std::string>(good.begin(), good.begin() + keep)));
        ReadLatticeFile(Path("f.lat"), status, false);
        EXPECT_EQ(status, StatusFileEndsEarly) << keep;
    }
}

// A solenoid rebuilt about an off-axis orbit keeps the orbit's path through it in both planes: read back whole, its
// row's field and ends with it; a solenoid's path of a magnet that bends, or rolled against its unit, is none the
// writer writes and refuses the file at its own line.
TEST_F(LatticeFileTest, RebuiltSolenoidsKeepTheirOrbitPathsThroughTheFile) {
    BuildDrifts(4, "S");
    for (int i : {2, 4}) {
        UnitType[i] = "SOLEN";
        SolenoidK[i] = 0.8;
        SolenoidEnd1[i] = 1, SolenoidEnd2[i] = -1;
    }
    // The orbit crosses the solenoid at 2 off its axis; the one at 4 on it, without a path.
    constexpr double path[9] = {-6.125e-3, -5.5e-3, 6.25e-4, 1.5e-4, 0.0, 2.0, 0.0, 0.0, 1.003};
    constexpr double across[5] = {-2.625e-3, -2.375e-3, 2.5e-4, 1.25e-4, 0.0};
    for (std::size_t v = 0; v < 9; ++v) *AxisPathSlots(2)[v] = path[v];
    for (std::size_t v = 0; v < 5; ++v) *AxisAcrossSlots(2)[v] = across[v];
    TieAxisPathToRow(2);
    ASSERT_TRUE(AxisPathUsable(2));
    LatticeChecked = true;
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("s.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto good = Lines(ReadAll(Path("s.lat")));
    const int t = static_cast<int>(good.size());
    // Lines from 1: the path's marker t - 19, its count, position 2 at t - 17 and nine values to t - 8; the marker
    // across t - 7, its count, position 2 at t - 5 and five values to t.
    ASSERT_GE(t, 20);
    EXPECT_EQ(good[static_cast<std::size_t>(t - 20)], "AXIS PATH");
    EXPECT_EQ(good[static_cast<std::size_t>(t - 19)], "1");
    EXPECT_EQ(good[static_cast<std::size_t>(t - 18)], "2");
    EXPECT_EQ(good[static_cast<std::size_t>(t - 8)], "AXIS PATH ACROSS");
    EXPECT_EQ(good[static_cast<std::size_t>(t - 6)], "2");
    auto values = [](int i) {
        std::vector<double> v;
        for (double* p : AxisPathSlots(i)) v.push_back(*p);
        for (double* p : AxisAcrossSlots(i)) v.push_back(*p);
        return v;
    };
    std::vector<double> want(path, path + 9);
    want.insert(want.end(), across, across + 5);
    ResetLatticeData(0, false);
    ReadLatticeFile(Path("s.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(values(2), want);
    EXPECT_EQ(values(4), std::vector<double>(14, 0.0));
    EXPECT_TRUE(AxisPathUsable(2));
    EXPECT_EQ(UnitType[2], "SOLEN");
    EXPECT_EQ(SolenoidK[2], 0.8);
    EXPECT_EQ(SolenoidEnd1[2], 1);
    EXPECT_EQ(SolenoidEnd2[2], -1);
    const TLineRefusal cases[] = {
        {"a solenoid that bends", t - 12, " 1.00000000000000E-0002", StatusBadAxisPath, t - 17},
        {"a solenoid with a face", t - 10, " 1.00000000000000E-0002", StatusBadAxisPath, t - 17},
        {"a solenoid rolled against its unit", t, " 1.00000000000000E-0002", StatusBadAxisPath, t},
    };
    for (const TLineRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("f.lat"), Crlf(LinesWith(good, c, t - 15, t)));
        ExpectRefusedAtItsLine(
            Path("f.lat"), c.status, c.stopLine, [] { AxisCross[3] = 5e-3; },
            [] { EXPECT_EQ(AxisCross[3], 5e-3); });
    }
}

// ---- Fringe integrals of the exit faces ------------------------------------------------------------------------

// The rebuilt lattice with bends whose faces differ: bend 3 with an exit face without fringe field (a MAD-X
// FINTX=0), bend 5 the last slice of a cut bend (its fringe field at the exit only), and bend 7 one value on
// both faces, which needs no record.
void BuildFaceLattice() {
    BuildRebuiltLattice();
    for (int i : {3, 5, 7}) HalfGap[i] = 0.02;
    SetFaceFringeInts(3, 0.5, 0.0);
    SetFaceFringeInts(5, 0.0, 0.4);
    SetFaceFringeInts(7, 0.3, 0.3);
}

// The fringe integrals of both faces of units 1..n.
std::vector<double> FaceValues(int n) {
    std::vector<double> v;
    for (int i = 1; i <= n; ++i) {
        v.push_back(FringeInt[i]);
        v.push_back(ExitFringeInt(i));
    }
    return v;
}

// A lattice whose faces differ is written in format 4.1, the exit faces after the orbit paths, where a reader
// of format 4.0 passes them over, and read back whole; a lattice whose faces are equal is written in format 4.0
// as before, and a file without the block gives each unit its one value on both faces.
TEST_F(LatticeFileTest, ExitFacesOfTheirOwnAreWrittenAfterThePathsAndReadBackWhole) {
    BuildFaceLattice();
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("f.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("f.lat")));
    const std::size_t t = lines.size();
    EXPECT_EQ(lines[4], "413 AXIS PATH, EXIT FRINGE") << "format 4.1 of a checked lattice, and its blocks";
    EXPECT_EQ(lines[t - 28], "AXIS PATH") << "the paths first";
    const std::vector<std::string> block(lines.end() - 6, lines.end());
    EXPECT_EQ(block, (std::vector<std::string>{"EXIT FRINGE", "2", "3", " 0.00000000000000E+0000", "5",
                                               " 4.00000000000000E-0001"}));
    const std::vector<double> faces = FaceValues(8);
    ResetLatticeData(0, false);
    ReadLatticeFile(Path("f.lat"), status, false);
    ASSERT_EQ(status, 0) << "format 4.1 is the reader's own";
    EXPECT_EQ(FaceValues(8), faces);
    EXPECT_EQ(PathValues(8), ExpectedPaths(8, 0));
    EXPECT_FALSE(ExitFringeOwn[7]) << "equal faces are one value";
    EXPECT_DOUBLE_EQ(FileFormat, 4.1);

    // The unit records hold the entry faces: without the block every unit has its one value on both faces.
    std::vector<std::string> withoutBlock(lines.begin(), lines.end() - 6);
    withoutBlock[4] = "403";
    WriteAll(Path("old.lat"), Crlf(withoutBlock));
    SetFaceFringeInts(2, 0.1, 0.2);  // an exit of its own in memory does not survive the read
    ReadLatticeFile(Path("old.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(FaceValues(8), (std::vector<double>{0, 0, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0, 0, 0.3, 0.3, 0, 0}));

    // Equal faces: format 4.0 and no block, the file of before.
    SetFaceFringeInts(3, 0.5, 0.5);
    WriteLatticeFile(Path("e.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto equal = Lines(ReadAll(Path("e.lat")));
    EXPECT_EQ(equal[4], "403 AXIS PATH");
    EXPECT_EQ(equal.back(), lines[t - 7]) << "the paths end the file";

    // Format 3.5 holds no fringe integral at all.
    BuildFaceLattice();
    SaveFormat = 3.5;
    WriteLatticeFile(Path("f35.lat"), status, false, 0);
    SaveFormat = 4.0;
    ASSERT_EQ(status, 0);
    ReadLatticeFile(Path("f35.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(FaceValues(8), std::vector<double>(16, 0.0));
}

// The import brings each unit's exit face along; units read without one have their one value on both faces.
TEST_F(ImportTest, ImportedUnitsKeepTheirExitFaces) {
    BuildFaceLattice();
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("f.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    BuildDrifts(3, "L");
    SetFaceFringeInts(2, 0.2, 0.1);
    ImportLatticeFile(Path("f.lat"), status, 2, false);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(CountUnits(), 11);
    EXPECT_EQ(FaceValues(11), (std::vector<double>{0, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.4, 0, 0, 0.3, 0.3, 0, 0,
                                                   0.2, 0.1, 0, 0}));
}

// An exit-face record that is cut, malformed or not one the writer writes refuses the file with the line where it
// stands, in the Open and in the import, and nothing changes; behind the block only a newer format holds more.
TEST_F(LatticeFileTest, AMalformedExitFaceRefusesTheFileWithItsLine) {
    BuildFaceLattice();
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("f.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto good = Lines(ReadAll(Path("f.lat")));
    const int t = static_cast<int>(good.size());
    // Lines from 1: the marker t - 5, the count t - 4, the records t - 3 (position), t - 2 (value), t - 1, t.
    const TLineRefusal cases[] = {
        {"marker misspelt", t - 5, "EXIT FRINGES", StatusBadFaceFringe, t - 5},
        {"count zero", t - 4, "0", StatusBadFaceFringe, t - 4},
        {"count above the units", t - 4, "9", StatusBadFaceFringe, t - 4},
        {"count below the records", t - 4, "1", StatusBadFaceFringe, t - 1},
        {"positions out of order", t - 1, "3", StatusBadFaceFringe, t - 1},
        {"position beyond the lattice", t - 1, "9", StatusBadFaceFringe, t - 1},
        {"value malformed", t - 2, "0.0.5", IoInvalidNumber, t - 2},
    };
    for (const TLineRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = good;
        lines[static_cast<std::size_t>(c.line - 1)] = c.text;
        WriteAll(Path("x.lat"), Crlf(lines));
        ExpectRefusedAtItsLine(
            Path("x.lat"), c.status, c.stopLine, [] { SetFaceFringeInts(2, 0.2, 0.1); },
            [] { EXPECT_EQ(FaceValues(2), (std::vector<double>{0, 0, 0.2, 0.1})); });
    }
    // Cut anywhere inside the block, or before it: the file ends before what it announces.
    for (int keep = t - 6; keep < t; ++keep) {
        WriteAll(Path("x.lat"), Crlf(std::vector<std::string>(good.begin(), good.begin() + keep)));
        ReadLatticeFile(Path("x.lat"), status, false);
        EXPECT_EQ(status, StatusFileEndsEarly) << keep;
    }
    // What follows the block: refused in format 4.1, passed over in a newer format once the user accepts it.
    std::vector<std::string> more = good;
    more.push_back("SOMETHING NEWER");
    WriteAll(Path("x.lat"), Crlf(more));
    int stopLine = -1;
    ReadLatticeFile(Path("x.lat"), status, false, stopLine);
    EXPECT_EQ(status, StatusBadFaceFringe);
    EXPECT_EQ(stopLine, t + 1);
    more[4] = "433";
    WriteAll(Path("x.lat"), Crlf(more));
    ReadLatticeFile(Path("x.lat"), status, false);
    EXPECT_EQ(status, StatusNewerFormat);
    ReadLatticeFile(Path("x.lat"), status, true);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ExitFringeInt(5), 0.4) << "the block is read";
    // A format 4.1 file without paths may hold the block right after the notebook.
    BuildFaceLattice();
    for (int i = 1; i <= 8; ++i) ClearAxisPath(i);
    WriteLatticeFile(Path("np.lat"), status, false, 0);
    ResetLatticeData(0, false);
    ReadLatticeFile(Path("np.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ExitFringeInt(3), 0.0);
    EXPECT_EQ(ExitFringeInt(5), 0.4);
    EXPECT_NE(ErrorCodeText(StatusBadFaceFringe), ErrorCodeText(StatusBadAxisPath)) << "a reason of its own";
}

}  // namespace
}  // namespace latticor::testing
