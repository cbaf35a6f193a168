// The column export: the 23-character reals, the kind of file the ticked boxes make, the enabling flags, the
// header order, the rows of a multi-turn run with its accumulated length, the condensed rows, the separatrix
// file, and a write that cannot create its file.
#include "exchange/WritData.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Splits at each CR LF and leaves the line ends out. A tail without one is not returned as a line
// but fails the check at the end, and an empty text gives no lines, so a caller that takes [0]
// needs at least a header.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t a = 0;
    for (std::size_t e = text.find("\r\n"); e != std::string::npos; e = text.find("\r\n", a)) {
        lines.push_back(text.substr(a, e - a));
        a = e + 2;
    }
    EXPECT_EQ(a, text.size()) << "the text ends with CR LF";
    return lines;
}

// The cells of a comma-separated line (no quoted commas in these tests); the empty field after the last
// separator dropped.
std::vector<std::string> Cells(const std::string& line) {
    // Same scan as in Lines, with a comma as the end mark: "1,2," gives two cells and a stands at
    // 4, the line's length. With "1,2" the 2 is not returned and the check reports it.
    std::vector<std::string> cells;
    std::size_t a = 0;
    for (std::size_t e = line.find(','); e != std::string::npos; e = line.find(',', a)) {
        cells.push_back(line.substr(a, e - a));
        a = e + 1;
    }
    EXPECT_EQ(a, line.size()) << "every cell is followed by the separator";
    return cells;
}

// The braces start every box as not ticked, and a box number is used directly as the subscript.
// The order of the list is lost here: Tick({9, 5}) equals Tick({5, 9}).
TExportBoxes Tick(std::initializer_list<int> boxes) {
    TExportBoxes t{};
    for (int b : boxes) t[b] = true;
    return t;
}

using WritDataTest = LatticorTest;

TEST_F(WritDataTest, RealsAreTwentyThreeCharacters) {
    // The width is the sum of a sign place (blank for zero and positive values), one digit, the
    // point, 14 decimals, E, the exponent's sign and four exponent digits: 1 + 1 + 1 + 14 + 1 + 1
    // + 4 = 23.
    const std::pair<double, const char*> cases[] = {
        {0.00125, " 1.25000000000000E-0003"}, {-3, "-3.00000000000000E+0000"}, {0, " 0.00000000000000E+0000"},
        {1.0 / 3, " 3.33333333333333E-0001"}, {-2.5e-300, "-2.50000000000000E-0300"}, {9999, " 9.99900000000000E+0003"}};
    for (auto [x, text] : cases) EXPECT_EQ(Real23(x), text) << x;
}

TEST_F(WritDataTest, GroupsKindsAndSeparators) {
    // Subscripted by the group number itself, so entry 0 only takes a box without one of the
    // groups 1 to 3. The three expected counts add up to 36, the highest box number used in these
    // tests.
    int counts[4] = {0, 0, 0, 0};
    for (int b = 1; b <= ExportBoxCount; ++b) ++counts[ExportBoxGroup(b)];
    EXPECT_EQ(counts[1], 27);
    EXPECT_EQ(counts[2], 8);
    EXPECT_EQ(counts[3], 1);
    for (int b : {1, 29, 30, 31, 32, 33, 34, 35}) EXPECT_EQ(ExportBoxGroup(b), ExportCondensedGroup) << b;

    // Box 26 makes a separatrix file only when it is ticked alone. Together with a column box, as
    // in {5, 26}, the column file wins.
    const std::pair<TExportBoxes, int> kinds[] = {{Tick({}), ExportNothing},
                                                  {Tick({26}), ExportSeparatrixFile},
                                                  {Tick({1}), ExportColumnFile},
                                                  {Tick({25}), ExportColumnFile},
                                                  {Tick({27}), ExportColumnFile},
                                                  {Tick({36}), ExportColumnFile},
                                                  {Tick({5, 26}), ExportColumnFile}};
    for (const auto& [ticked, kind] : kinds) EXPECT_EQ(ExportFileKind(ticked), kind);
    EXPECT_EQ(ExportSeparator(0), ' ');
    EXPECT_EQ(ExportSeparator(1), ',');
    EXPECT_EQ(ExportSeparator(2), '\t');
    // A choice outside the list falls back to the blank, the same as choice 0.
    EXPECT_EQ(ExportSeparator(-1), ' ');
}

// Each box is enabled by its own flags only.
TEST_F(WritDataTest, EnablingFlags) {
    // One case holds the boxes that a set of flags must enable and the code that sets those flags.
    // Every other box must stay disabled, so a flag that enables one box too many fails as well.
    struct TCase {
        std::vector<int> boxes;
        std::function<void()> set;
    };
    const std::vector<TCase> cases = {
        {{2, 3}, [] { StatusFlags[LatticePresent] = true, LatticeChecked = true; }},
        {{27}, [] { StatusFlags[LatticePresent] = true, BeamIonConfirmed = true; }},
        {{1, 29, 30, 31, 32, 33, 34}, [] { StatusFlags[CondensedMatricesValid] = true; }},
        {{35}, [] { StatusFlags[CondensedTwissValid] = true; }},
        {{4}, [] { StatusFlags[GeometryValid] = true; }},
        {{5, 9, 28}, [] { StatusFlags[TwissValid] = true; }},
        {{6}, [] { StatusFlags[TengEdwardsValid] = true; }},
        {{7}, [] { StatusFlags[LongTwissValid] = true; }},
        {{8}, [] { StatusFlags[BunchedTwissValid] = true; }},
        {{10, 15}, [] { StatusFlags[TrajectoryValid] = true; }},
        {{11}, [] { StatusFlags[ClosedOrbitValid] = true; }},
        {{12, 13, 14}, [] { StatusFlags[EnvelopesValid] = true; }},
        {{16, 17, 18, 19, 20, 21}, [] { StatusFlags[MatricesValid] = true; }},
        {{22, 23, 24, 25}, [] { StatusFlags[SigmaValid] = true; }},
        {{36}, [] { StatusFlags[CouplingValid] = true; }},
        {{26}, [] { StatusFlags[SeparatricesValid] = true; }},
    };
    for (const TCase& c : cases) {
        ResetAllTables();
        // The first case leaves LatticeChecked true. If it still stood in the second case, which
        // sets LatticePresent again, boxes 2 and 3 would be enabled beside 27.
        LatticeChecked = BeamIonConfirmed = false;
        c.set();
        for (int b = 1; b <= ExportBoxCount; ++b) {
            const bool expected = std::find(c.boxes.begin(), c.boxes.end(), b) != c.boxes.end();
            EXPECT_EQ(ExportBoxEnabled(b), expected) << "box " << b << " with the flags of box " << c.boxes[0];
        }
    }
    // Half of a pair of conditions is not enough.
    ResetAllTables();
    // Boxes 2 and 27 share this flag but each needs a second one, LatticeChecked or
    // BeamIonConfirmed, and both of those are false here.
    StatusFlags[LatticePresent] = true;
    LatticeChecked = false;
    BeamIonConfirmed = false;
    EXPECT_FALSE(ExportBoxEnabled(2));
    EXPECT_FALSE(ExportBoxEnabled(27));
}

// The header follows the catalogue order whatever boxes are ticked; the input data has 32 columns, the fringe
// integrals of both faces side by side.
TEST_F(WritDataTest, HeaderOrderAndInputData) {
    TableRows = 0;
    // Box 2 brings the index, two names and the type, box 3 two columns, box 5 six and box 9 four:
    // 16 titles, in that order although 9 is ticked first.
    const std::string header = Lines(ColumnFileText(Tick({9, 5, 2, 3}), ','))[0];
    EXPECT_EQ(header, "\"   Index    \"     ,\"Element Name\"     ,\" Alias name \"     ,\"Element Type\"     ,"
                      "\"   Length   \"     ,\"Total dist. \"     ,\"   Beta-x   \"     ,\"  Alpha-x   \"     ,"
                      "\"    Mu-x    \"     ,\"   Beta-z   \"     ,\"  Alpha-z   \"     ,\"    Mu-z    \"     ,"
                      "\"     Dx     \"     ,\"   dDx/ds   \"     ,\"     Dz     \"     ,\"   dDz/ds   \"     ,");
    EXPECT_EQ(Lines(ColumnFileText(Tick({9}), ' ')).size(), 1u) << "no rows shown: the header alone";
    const std::vector<std::string> titles = ExportColumnTitles(27);
    // Later lines take fixed subscripts, so a wrong count has to stop the test here. Subscripts
    // start at 0 and match the cells of a data row below: title 24 stands over cell 24.
    ASSERT_EQ(titles.size(), 32u);
    EXPECT_EQ(titles[24], "  F int-1   ");
    EXPECT_EQ(titles[25], "  F int-2   ");
    EXPECT_EQ(titles.front(), " Hor. Mbend ");
    EXPECT_EQ(titles.back(), " Upper wall ");
    for (const std::string& t : titles) EXPECT_EQ(t.size(), 12u) << t;
    EXPECT_EQ(ExportColumnTitles(16)[0], "    hh11    ");
    EXPECT_EQ(ExportColumnTitles(17)[3], "    hv22    ");
    EXPECT_EQ(ExportColumnTitles(21)[5], "    ss22    ");
    EXPECT_EQ(ExportColumnTitles(22)[1], "    x_xp    ");
    EXPECT_EQ(ExportColumnTitles(25)[0], "    zpx_    ");

    // The input data of a quadrupole, in the normalised form, with the integers and the chamber letters.
    CopyUnitRow(1, 0);
    // Only the fields set below differ from row 0, copied just before. The others keep its values,
    // which is why cell 23 shows a half gap that this test never assigns.
    UnitName[1] = "Q";
    UnitType[1] = "QUADR";
    UnitLength[1] = 0.5;
    QuadK[1] = -1.5;
    MultipoleOrder[1] = -999;
    UnitGroupCode[1] = 3;
    // The shape letters share one cell: changing the third alone turns the row's four letters into
    // RRER.
    ChamberShape3[1] = 'E';
    UnitCount = 1;
    TableRows = 1;
    // Two different values, so that exchanged faces or one value written twice would show in cells
    // 24 and 25.
    SetFaceFringeInts(1, 0.5, 0.25);
    const std::vector<std::string> cells = Cells(Lines(ColumnFileText(Tick({27}), ','))[1]);
    ASSERT_EQ(cells.size(), 32u);
    EXPECT_EQ(cells[4], "-1.50000000000000E+0000");
    EXPECT_EQ(cells[8], "-999");
    EXPECT_EQ(cells[21], "3");
    EXPECT_EQ(cells[23], " 1.00000000000000E-0001") << "the cleared row's half gap";
    EXPECT_EQ(cells[24], " 5.00000000000000E-0001") << "the entry face's fringe integral";
    EXPECT_EQ(cells[25], " 2.50000000000000E-0001") << "the exit face's own";
    EXPECT_EQ(cells[27], "RRER");
    EXPECT_EQ(cells[28], "-1.00000000000000E-0001");
}

// A multi-turn run of two turns over three units: the row number and the trajectory follow the running row,
// names and lengths repeat per turn, and the accumulated length grows over the turns.
TEST_F(WritDataTest, MultiTurnRows) {
    // Lengths 1, 2 and 4 give different partial sums, so a distance taken from the wrong unit or
    // turn cannot agree by chance.
    const double lengths[] = {1, 2, 4};
    for (int i = 1; i <= 3; ++i) {
        CopyUnitRow(i, 0);
        UnitName[i] = std::string("U") + char('0' + i);
        UnitType[i] = "DRIFT";
        UnitLength[i] = lengths[i - 1];
    }
    UnitCount = 3;
    MultiTurn = true;
    // Two turns of three units and the closing exit row: 2 * 3 + 1 = 7.
    TableRows = 7;
    // The orbit table holds two numbers a row, the position at the odd subscript 2r - 1: row 7 is
    // read from entry 13.
    for (int r = 1; r <= 7; ++r) OrbitX[2 * r - 1] = 0.001 * r;
    const std::vector<std::string> lines = Lines(ColumnFileText(Tick({2, 3, 10}), ','));
    ASSERT_EQ(lines.size(), 8u);
    const char* names[] = {"U1", "U2", "U3", "U1", "U2", "U3", "U1"};
    // Each distance is the sum of the lengths before the row, carried on over the turns: row 4
    // starts the second turn at 1 + 2 + 4 = 7, and row 7 stands at 14.
    const double distance[] = {0, 1, 3, 7, 8, 10, 14};
    for (int r = 1; r <= 7; ++r) {
        const std::vector<std::string> c = Cells(lines[r]);
        ASSERT_EQ(c.size(), 10u);
        EXPECT_EQ(c[0], std::to_string(r));
        EXPECT_EQ(c[1], std::string("\"") + names[r - 1] + "\"");
        // Rows wrap to units by the remainder: row 4 gives 3 % 3 = 0, the first length again,
        // while the trajectory cell below uses r unwrapped.
        EXPECT_EQ(c[4], Real23(lengths[(r - 1) % 3]));
        EXPECT_EQ(c[5], Real23(distance[r - 1])) << "row " << r;
        EXPECT_EQ(c[6], Real23(0.001 * r)) << "the trajectory at the running row";
    }
    // Without the multi-turn flag the same rows read one pass: position = row.
    MultiTurn = false;
    // Three units and the exit row. Box 2 is not ticked, so the distance is cell 1 here and not
    // cell 5.
    TableRows = 4;
    const std::vector<std::string> single = Lines(ColumnFileText(Tick({3}), ','));
    EXPECT_EQ(Cells(single[4])[1], Real23(7)) << "the exit row: the whole length";
}

TEST_F(WritDataTest, CondensedRows) {
    // Each row carries its own number in its values, so the cells tell which row was read: 15 and
    // 105 come from row 5, where row 1 would give 11 and 101.
    for (int i = 1; i <= 6; ++i) {
        CopyUnitRow(i, 0);
        UnitName[i] = "C" + std::to_string(i);
        BetaX[i] = 10 + i;
        R11[i] = 100 + i;
    }
    UnitCount = 4;  // the condensed lattice is kept behind the lattice
    ExtraRowsFirst = 5;
    ExtraRowsCount = 2;
    // Must have no effect: condensed rows are counted by ExtraRowsCount, and a table of 99 rows
    // would show at the size check.
    TableRows = 99;
    const std::vector<std::string> lines = Lines(ColumnFileText(Tick({1, 35, 29}), ','));
    ASSERT_EQ(lines.size(), 3u) << "ExtraRowsCount rows";
    for (int r = 1; r <= 2; ++r) {
        const std::vector<std::string> c = Cells(lines[r]);
        // Four leading cells of box 1, then six of box 35 and six of box 29. The Twiss cells come
        // first although their box has the higher number.
        ASSERT_EQ(c.size(), 4u + 6 + 6);
        EXPECT_EQ(c[0], std::to_string(r));
        EXPECT_EQ(c[1], "\"C" + std::to_string(4 + r) + "\"");
        EXPECT_EQ(c[4], Real23(14 + r)) << "beta-x at q";
        EXPECT_EQ(c[10], Real23(104 + r)) << "R11 at q";
    }
}

TEST_F(WritDataTest, SeparatrixFileHas665LinesOf18Numbers) {
    // 9999 in the first number of a pair marks the end of the points. All pairs are marked first,
    // so that only the five filled below count as points.
    for (int k = 1; k <= MaxPositions; ++k) ResultPairsX[2 * k - 1] = ResultPairsLong[2 * k - 1] = 9999.0;
    for (int k = 1; k <= 5; ++k) {
        ResultPairsX[2 * k - 1] = k;
        ResultPairsX[2 * k] = 10 * k;
        ResultPairsLong[2 * k - 1] = -k;
        ResultPairsLong[2 * k] = 0.5 * k;
    }
    const std::vector<std::string> lines = Lines(SeparatrixFileText('\t'));
    ASSERT_EQ(lines.size(), 665u);
    // Unlike Cells, this splits at tabs and converts to numbers, so the comparison does not depend
    // on how the reals are padded.
    auto cells = [](const std::string& line) {
        std::vector<double> v;
        std::size_t a = 0;
        for (std::size_t e = line.find('\t'); e != std::string::npos; e = line.find('\t', a)) {
            v.push_back(std::stod(line.substr(a, e - a)));
            a = e + 1;
        }
        EXPECT_EQ(a, line.size());
        return v;
    };
    const std::vector<double> first = cells(lines[0]);
    ASSERT_EQ(first.size(), 18u);
    // Three points to a line, each with its two numbers and the step to the point three on: 4 - 1
    // = 3 for point 1 and 5 - 2 = 3 for point 2. Point 3 would need pair 6, an end marker, so 9999
    // stands there. The longitudinal half follows in the same way.
    const std::vector<double> expected = {1, 10, 3, 2, 20, 3, 3, 30, 9999, -1, 0.5, -3, -2, 1, -3, -3, 1.5, 9999};
    EXPECT_EQ(first, expected) << "steps to the point three on; 9999 next to the end marker";
    const std::vector<double> second = cells(lines[1]);
    EXPECT_EQ(second[0], 4);
    EXPECT_EQ(second[2], 9999) << "pair 7 is the end marker";
    // The width holds for the lines behind the last point too.
    for (const std::string& l : lines) EXPECT_EQ(cells(l).size(), 18u);
}

TEST_F(WritDataTest, WriteThatCannotCreateItsFile) {
    // The process number keeps test runs going on at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("latticor-export-write-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path plain = dir / "plain.dat";
    { std::ofstream(plain) << "old"; }
    TableRows = 0;
    // The path uses a regular file as its directory, so creating the file fails whatever rights
    // the user running the test has.
    EXPECT_NE(WriteColumnFile((plain / "x.dat").string(), Tick({2}), ' '), 0) << "a file cannot hold a file";
    EXPECT_NE(WriteSeparatrixFile((plain / "x.dat").string(), ' '), 0);
    EXPECT_EQ(WriteColumnFile((dir / "ok.dat").string(), Tick({2}), ' '), 0);
    EXPECT_TRUE(fs::exists(dir / "ok.dat"));
    // The checks above are expectations, not assertions, so a failed one still lets the test get
    // here and remove its directory.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace latticor::testing
