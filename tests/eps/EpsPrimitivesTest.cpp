// The shared EPS pieces: colour statements, grids and axes, distance labels, vertical axis numbers and the
// lattice-bar symbols.
#include <string>
#include <vector>

#include "EpsTestSupport.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "eps/EpsPrimitives.h"

namespace latticor::testing {
namespace {

// Turns what a drawing routine wrote into a list of lines, so a test compares whole statements in
// order, leading blanks included. Drawing options and unit data reach the routines through globals
// rather than arguments, so they must be set before the call.
class EpsPrimitivesTest : public EpsTest {
protected:
    std::vector<std::string> LinesOf(const TEpsFile& f) { return Lines(f.Content()); }
    // The lines of the bar symbol of unit 1 between x 100 and 300 on the line y 1000.
    std::vector<std::string> Symbol(const char* type) {
        // Unit tables are read from index 1, so the single unit goes into entry 1 and position 1
        // with wrap offset 0 selects it. The caller sets strengths, line width and family switches
        // beforehand.
        UnitType[1] = type;
        TEpsFile f;
        EpsLatticeBar(f, 100, 301, 1000, 1, 0, 0);
        return LinesOf(f);
    }
};

TEST_F(EpsPrimitivesTest, ColourStatementsGiveEachByteOver256) {
    // clWindow names a system colour, not RGB bytes, so its text depends on the desktop settings.
    // Setting that element to known bytes makes the last case predictable: 128, 64 and 1 over 256
    // give 0.500, 0.250 and 0.004.
    const int element = COLOR_WINDOW;
    const TColor old = GetSysColor(element), changed = RGB(128, 64, 1);
    SetSysColors(1, &element, &changed);
    const struct {
        TColor colour;
        const char* text;
    } cases[] = {
        {RGB(255, 0, 0), "0.996 0.000 0.000 setrgbcolor"},
        {clBlue, "0.000 0.000 0.996 setrgbcolor"},
        {clGray, "0.500 0.500 0.500 setrgbcolor"},
        {RGB(1, 2, 3), "0.004 0.008 0.012 setrgbcolor"},
        {clBlack, "0.000 0.000 0.000 setrgbcolor"},
        {clWindow, "0.500 0.250 0.004 setrgbcolor"},
    };
    for (const auto& c : cases) EXPECT_EQ(EpsColourString(c.colour), c.text) << std::hex << c.colour;
    // The system colour is shared beyond this test, so it has to be put back. The loop uses
    // EXPECT_EQ, which carries on after a mismatch, so this line is still reached when a case
    // fails.
    SetSysColors(1, &element, &old);
}

TEST_F(EpsPrimitivesTest, GridLinesFallOnRoundedDivisionsOfTheFrame) {
    MonochromeOutput = false;
    EpsColourGrid = clGray;
    EpsColourAxis = clBlue;
    GridLineWidth = 2;
    AxisLineWidth = 3;
    {
        TEpsFile f;
        EpsGraphGrid(f, true, 200, 1000, 0, 2000, 0, 1000, 10, 0);
        const std::vector<std::string> l = LinesOf(f);
        // Three setup lines, two lines for each of the 11 grid lines and the closing grestore.
        // ASSERT stops here on a wrong count, because the indexing below would otherwise run past
        // the end.
        ASSERT_EQ(l.size(), 3u + 22u + 1u);
        EXPECT_EQ(l[0], "gsave");
        EXPECT_EQ(l[1], " 2 setlinewidth") << "(2 x 4) div 3";
        EXPECT_EQ(l[2], "0.500 0.500 0.500 setrgbcolor");
        for (int i = 0; i <= 10; ++i) {
            EXPECT_EQ(l[3 + 2 * i], std::to_string(200 + 200 * i) + " 1000 moveto");
            EXPECT_EQ(l[4 + 2 * i], std::to_string(200 + 200 * i) + " 2000 lineto stroke");
        }
        EXPECT_EQ(l.back(), "grestore");
    }
    {
        // 1050 wide in 4 intervals: 262.5 and 787.5 go to the even neighbours.
        TEpsFile f;
        // With origin (100, 400) the frame runs from 100 - 50 = 50 to 100 + 1000 = 1100 across and
        // from 0 to 800 upwards. The false flag adds the two axes through the origin, after the
        // grid.
        EpsGraphGrid(f, false, 100, 400, 50, 1000, 400, 400, 4, 1);
        const std::vector<std::string> l = LinesOf(f);
        std::vector<std::string> expected = {"gsave", " 2 setlinewidth", "0.500 0.500 0.500 setrgbcolor"};
        for (int x : {50, 312, 575, 838, 1100}) {
            expected.push_back(std::to_string(x) + " 0 moveto");
            expected.push_back(std::to_string(x) + " 800 lineto stroke");
        }
        for (int y : {0, 800}) {
            expected.push_back("50 " + std::to_string(y) + " moveto");
            expected.push_back("1100 " + std::to_string(y) + " lineto stroke");
        }
        // The axis width is 3 x 4 = 12, without the division by 3 that grid lines get. Width and
        // colour change only after the grid is stroked, so the axes are drawn on top of it.
        for (const char* s : {"12 setlinewidth", "0.000 0.000 0.996 setrgbcolor", "50 400 moveto",
                              "1100 400 lineto stroke", "100 0 moveto", "100 800 lineto stroke", "grestore"})
            expected.push_back(s);
        EXPECT_EQ(l, expected);
    }
    {
        TEpsFile f;
        MonochromeOutput = true;
        // Zero intervals in both directions must leave just the setup and the grestore, with no
        // division by the interval count. Monochrome output replaces the grid colour by black.
        EpsGraphGrid(f, true, 200, 400, 0, 2000, 400, 400, 0, 0);
        EXPECT_EQ(LinesOf(f), (std::vector<std::string>{"gsave", " 2 setlinewidth", "0 0 0 setrgbcolor", "grestore"}));
    }
}

TEST_F(EpsPrimitivesTest, DistanceLabelsGiveTheEndsOfTheRange) {
    UnitCount = 3;
    const double lengths[] = {1.5, 12344.178, 0.25};
    for (int i = 1; i <= 3; ++i) UnitLength[i] = lengths[i - 1];
    // Coordinates go through EpsReal, as the expected text must match its number format; these
    // checks are about positions and order, not about how a coordinate is printed.
    const auto real = [](double x, double y) { return EpsReal(x) + " " + EpsReal(y) + " moveto"; };
    {
        TEpsFile f;
        // The range starts before unit 1, at 0, and ends after unit 2, at 1.5 + 12344.178 =
        // 12345.678, shown as 12346. Both graph rows are labelled, at y 895 and 295, with the
        // caption 210 above the end number.
        EpsDistanceAxis(f, 1, 2, true, true, false, true);
        EXPECT_EQ(LinesOf(f), (std::vector<std::string>{
                                  "gsave", "/Helvetica findfont 50 scalefont setfont", real(200, 895), "( 0.000) show",
                                  real(200, 295), "( 0.000) show", real(2013, 895), "( 12346) show",
                                  real(2013, 1105), "(Dist. [m]) show", real(2013, 295), "( 12346) show",
                                  real(2013, 505), "(Dist. [m]) show", "grestore"}));
    }
    {
        // Positions 4 to 6 of a multi-turn plot are the units 1 to 3 of the second turn.
        TEpsFile f;
        EpsDistanceAxis(f, 3, 6, true, false, true, false);
        const std::vector<std::string> l = LinesOf(f);
        ASSERT_EQ(l.size(), 9u);
        EXPECT_EQ(l[2], real(200, 1295));
        EXPECT_EQ(l[3], "( 12346) show") << "1.5 + 12344.178, rounded to the six characters of the label";
        EXPECT_EQ(l[4], real(2013, 1295));
        EXPECT_EQ(l[5], "( 24692) show") << "s0 + 0.25 + 1.5 + 12344.178 + 0.25";
        EXPECT_EQ(l[6], real(2013, 1505));
    }
}

TEST_F(EpsPrimitivesTest, VerticalAxisNumbersMarkTopZeroAndBottomOfEachGraph) {
    TEpsFile f;
    // The last two flags choose the graphs: here just the lower one, with its top at 800, zero at
    // 400 and bottom at 0. The unit text sits 50 below the top number.
    EpsVerticalAxisNumbers(f, "[m1/2]", "[m]", 0.0123456, -0.0123456, 123456.789, -2.5, false, true);
    const auto real = [](double y) { return EpsReal(0) + " " + EpsReal(y) + " moveto"; };
    EXPECT_EQ(LinesOf(f), (std::vector<std::string>{"gsave", "/Helvetica findfont 50 scalefont setfont", real(800),
                                                     "(123456.8) show", real(750), "([m]) show", real(400),
                                                     "(   0.0) show", real(0), "(-2.50000) show", "grestore"}));
    TEpsFile g;
    EpsVerticalAxisNumbers(g, "[m1/2]", "[m]", 0.0123456, -123456789.0, 1, -1, true, false);
    const std::vector<std::string> l = LinesOf(g);
    // Two setup lines, four labels of two lines each and the grestore. The bottom number is
    // therefore at index 9, after the top, unit and zero labels.
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[2], real(1800));
    EXPECT_EQ(l[3], "( 0.01235) show");
    EXPECT_EQ(l[5], "([m1/2]) show");
    EXPECT_EQ(l[9], "(-1.23E+08) show") << "too long for the field of nine characters: an exponent, never cut digits";
}

// Boxes and lines are expected at fixed offsets from y 1000. The middle of a symbol is (100 + 301)
// / 2 cut to 200, as the sextupole's tips show.
TEST_F(EpsPrimitivesTest, LatticeBarSymbolsByType) {
    MonochromeOutput = true;
    GridLineWidth = 1;
    UnitCount = 1;
    const std::vector<std::string> head = {"gsave newpath", " 4 setlinewidth", " 0 setgray"};
    const std::string fill = " closepath fill grestore";
    const struct {
        const char* type;
        double k;
        bool showFamilies;
        std::vector<std::string> body;
    } cases[] = {
        {"DRIFT", 0, true, {}},
        {"MARK", 0, true, {}},
        {"QUADR", 0, true, {"100 1000 moveto", "301 1000 lineto", "301 1050 lineto", "100 1050 lineto", fill}},
        {"QUADR", 0.8, true, {"100 1000 moveto", "301 1000 lineto", "301 950 lineto", "100 950 lineto", fill}},
        {"SBEND", 0, true, {"100 950 moveto", "301 950 lineto", "301 1050 lineto", "100 1050 lineto", fill}},
        {"THINQ", -0.1, true, {"100 1000 moveto", "100 1050 lineto stroke", "grestore"}},
        {"THINQ", 0.1, true, {"100 1000 moveto", "100 950 lineto stroke", "grestore"}},
        {"SEXTU", 0, true, {"100 1000 moveto", "200 1050 lineto", "301 1000 lineto", "200 950 lineto", fill}},
        {"SEXTU", 0, false, {fill}},
        {"MATRX", 0, true,
         {"[8 12] 0 setdash", "100 1025 moveto", "301 1025 lineto stroke", "100 975 moveto",
          "301 975 lineto stroke grestore"}},
        {"RFCAV", 0, true,
         {"100 1025 moveto", "100 1050 lineto", "301 1050 lineto", "301 1025 lineto", "100 975 moveto",
          "100 950 lineto", "301 950 lineto", "301 975 lineto stroke", "grestore"}},
        // Both monitor families shown: the horizontal test draws it and ends the symbol.
        {"HVPU", 0, true,
         {"100 1025 moveto", "301 1025 lineto", "100 975 moveto", "301 975 lineto", "200 1025 moveto",
          "200 1050 lineto", "200 975 moveto", "200 950 lineto stroke", "grestore"}},
        {"HVPU", 0, false, {fill}},
        // Both corrector families shown: the rectangle goes into the filled path twice.
        {"HVCOR", 0, true,
         {"100 975 moveto", "301 975 lineto", "301 1025 lineto", "100 1025 lineto", "100 975 moveto",
          "301 975 lineto", "301 1025 lineto", "100 1025 lineto", fill}},
        {"SCATR", 0, true,
         {" 0.5 setgray", "100 925 moveto", "301 925 lineto", "301 1075 lineto", "100 1075 lineto", fill}},
        {"EQUAD", 0, true, {fill}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.k));
        // Thick and thin quadrupoles read their strength from different tables, so both get the
        // value and one column of the case table serves either type.
        QuadK[1] = ThinQuadKL[1] = c.k;
        ShowSextupoles = ShowHMonitors = ShowVMonitors = ShowHCorrectors = ShowVCorrectors = c.showFamilies;
        std::vector<std::string> expected;
        // An empty body stands for a type that writes nothing at all, not even the gsave, so the
        // common head is expected only when something follows it.
        if (!c.body.empty()) expected = head;
        expected.insert(expected.end(), c.body.begin(), c.body.end());
        EXPECT_EQ(Symbol(c.type), expected);
    }
}

TEST_F(EpsPrimitivesTest, LatticeBarAlternatesItsColourWithTheTurn) {
    UnitCount = 2;
    UnitType[1] = "SBEND";
    UnitType[2] = "QUADR";
    EpsColourBar1 = clBlue;
    EpsColourBar2 = RGB(0, 128, 0);
    const struct {
        bool mono;
        int turn;
        const char* colour;
    } cases[] = {{true, 0, " 0 setgray"},
                 {true, 3, " 0.5 setgray"},
                 {false, 2, "0.000 0.000 0.996 setrgbcolor"},
                 {false, 1, "0.000 0.500 0.000 setrgbcolor"}};
    for (const auto& c : cases) {
        MonochromeOutput = c.mono;
        TEpsFile f;
        // Position 4 with a wrap offset of 2 is the quadrupole of the second turn.
        EpsLatticeBar(f, 0, 10, 0, 4, 2, c.turn);
        const std::vector<std::string> l = LinesOf(f);
        // Three head lines, the four corners of the box and the closing fill, which keeps the
        // indexes 2 and 5 below within the list.
        ASSERT_EQ(l.size(), 8u);
        EXPECT_EQ(l[2], c.colour);
        EXPECT_EQ(l[5], "10 50 lineto") << "the quadrupole's box";
    }
}

}  // namespace
}  // namespace latticor::testing
