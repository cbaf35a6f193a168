// The EPS tune diagram: the chart limits, the resonance segments of the screen's list at their drawing
// coordinates, the working points outside the main window, the phase diagram of a line, a chart of zero
// width, and a file that Ghostscript renders.
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "EpsTestSupport.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "eps/EpsWriter.h"
#include "optics/ResonanceLines.h"

namespace latticor::testing {
namespace {

// Writes the tune diagram for given chart limits and compares the file with coordinates worked out
// independently by X and Y. Each test sets the window name, the number of off-axis orbits and,
// where it matters, the ring flag before Write, because the drawing depends on these globals. The
// expected resonance lines come from ResonanceSegments, the strokes and texts from the readers of
// the test support. No lattice is analysed, since the diagram needs only the limits and the
// working points.
class EpsTuneDiagramTest : public EpsTest {
protected:
    void SetUp() override {
        EpsTest::SetUp();
        SetDisplayCode("GQ");
        MonochromeOutput = false;
    }
    // Writes the diagram as the tune window does: limits in the vertical places, the order as graph number.
    int Write(const std::string& file, const TTuneChart& c, int order) {
        int status = 0;
        // The horizontal limits take the places of the upper and lower scale, maximum first, and
        // the vertical ones follow in the same order.
        WriteGraphEps(status, 1, 1, c.QxMax, c.QxMin, c.QzMax, c.QzMin, 0.02, 0.02, 0, 0, order, 1, false, false,
                      file, false, true, true, true, 1, 1);
        return status;
    }
    // The chart is 2000 units wide from 200: in 3.5 to 4.5, a tune of 4.3 gives 200 + 1600 = 1800.
    // The width must not be zero, so the flat chart test does not call this. Halves go to the even
    // number, and llround then only converts.
    static long long X(const TTuneChart& c, double qx) {
        return 200 + std::llround(std::nearbyint((qx - c.QxMin) * 2000 / (c.QxMax - c.QxMin)));
    }
    // The vertical range is -1400 to 600: in 4 to 5, a tune of 4.7 gives -1400 + 1400 = 0.
    static long long Y(const TTuneChart& c, double qz) {
        return -1400 + std::llround(std::nearbyint((qz - c.QzMin) * 2000 / (c.QzMax - c.QzMin)));
    }
    static bool Has(const std::vector<std::string>& v, const std::string& t) {
        for (const auto& s : v)
            if (s == t) return true;
        return false;
    }
};

TEST_F(EpsTuneDiagramTest, MainWindowFileHoldsLimitsAndEveryResonanceSegmentOfTheScreen) {
    WorkingWindow = "main";
    OffAxisCount = 1;  // not drawn in the main window
    // The limits are in the order horizontal minimum and maximum, then vertical minimum and
    // maximum.
    const TTuneChart chart{3.5, 4.5, 4.0, 5.0};
    const std::string eps = Path("tune.eps");
    ASSERT_EQ(Write(eps, chart, 6), EpsWritten);
    const auto lines = Lines(ReadAll(eps));
    const auto texts = ShownTexts(lines);
    for (const char* t : {"TUNE DIAGRAM", "   4.5000", "   3.5000", "   5.0000", "   4.0000", "Horizontal Tune"})
        EXPECT_TRUE(Has(texts, t)) << t;
    const auto strokes = StrokedSegments(lines);
    const auto expected = ResonanceSegments(chart, 6);
    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(expected.empty());
    int dashed = 0;
    for (const TResonanceSegment& s : expected) {
        const long long x1 = X(chart, s.X1), y1 = Y(chart, s.Z1), x2 = X(chart, s.X2), y2 = Y(chart, s.Z2);
        bool found = false;
        // Ends, direction and dash must agree: a difference resonance has to be dashed and any
        // other must not be.
        for (const Segment& g : strokes)
            if (g.x0 == x1 && g.y0 == y1 && g.x1 == x2 && g.y1 == y2 && (g.dash == "[30 20] 0") == s.Difference)
                found = true;
        EXPECT_TRUE(found) << "order " << s.Order << " " << s.X1 << "," << s.Z1 << " - " << s.X2 << "," << s.Z2;
        dashed += s.Difference;
    }
    // Qx - Qz runs from 3.5 - 5 = -1.5 to 4.5 - 4 = 0.5 over this chart, which leaves two whole
    // numbers.
    EXPECT_EQ(dashed, 2);  // Qx - Qz = -1 and 0
    // Working points are filled squares, so their absence shows that the off-axis orbit was left
    // out.
    EXPECT_EQ(ReadAll(eps).find("closepath fill"), std::string::npos);
    // Rendering is an extra here: without Ghostscript the checks above still count, so the test is
    // not skipped.
    if (GhostscriptPresent()) {
        std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
        const GsResult r = RenderPng(eps, std::string(LATTICOR_SCREENSHOT_DIR) + "/eps_tune_diagram.png");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.output, "");
    }
}

TEST_F(EpsTuneDiagramTest, RingFileHoldsItsWorkingPointsAndALineFileNoResonance) {
    WorkingWindow = "ring";
    ClosedRing = true;
    OffAxisCount = 2;
    OffAxisOrbits[1].DpP = 0;
    // Phases are stored in radians over the whole ring, and dividing by 2 Pi gives the tune of
    // 4.3.
    OffAxisOrbits[1].PhaseX = 2 * Pi * 4.3;
    OffAxisOrbits[1].PhaseZ = 2 * Pi * 4.7;
    OffAxisOrbits[2].DpP = 0.001;
    OffAxisOrbits[2].PhaseX = 2 * Pi * 4.28;
    OffAxisOrbits[2].PhaseZ = 2 * Pi * 4.71;
    const TTuneChart chart{3.5, 4.5, 4.0, 5.0};
    const std::string eps = Path("ring.eps");
    ASSERT_EQ(Write(eps, chart, 2), EpsWritten);
    const std::string text = ReadAll(eps);
    // The on-momentum point is the bigger square.
    const long long x1 = X(chart, 4.3), y1 = Y(chart, 4.7), x2 = X(chart, 4.28), y2 = Y(chart, 4.71);
    // A square starts at its lower left corner. The on-momentum point at (1800, 0) has half-size
    // 15 and starts at 1785 -15; the other at (1760, 20) has 10 and starts at 1750 10.
    EXPECT_NE(text.find(std::to_string(x1 - 15) + " " + std::to_string(y1 - 15) + " moveto"), std::string::npos);
    EXPECT_NE(text.find(std::to_string(x2 - 10) + " " + std::to_string(y2 - 10) + " moveto"), std::string::npos);
    // The join runs in the order of increasing tune.
    const auto strokes = StrokedSegments(Lines(text));
    bool joined = false;
    // The orbits are stored with the higher horizontal tune first, so a join in stored order would
    // run the other way and fail.
    for (const Segment& g : strokes) joined |= g.x0 == x2 && g.y0 == y2 && g.x1 == x1 && g.y1 == y1;
    EXPECT_TRUE(joined);

    // A line: phases, no resonance lines, the points still.
    WorkingWindow = "line";
    ClosedRing = false;
    // For a line the limits are phases in radians and not tunes. The orbits set above stay in
    // place.
    const TTuneChart phases{Pi, 3 * Pi, 0, Pi};
    ASSERT_EQ(Write(eps, phases, 6), EpsWritten);
    const std::string line = ReadAll(eps);
    EXPECT_TRUE(Has(ShownTexts(Lines(line)), "BETATRON PHASE DIAGRAM"));
    // Order 6 is passed again, which gave dashed lines in the main window, so a file without
    // setdash shows that they are left out here.
    EXPECT_EQ(line.find("setdash"), std::string::npos);
    EXPECT_NE(line.find("closepath fill"), std::string::npos);
}

TEST_F(EpsTuneDiagramTest, ChartOfZeroWidthWritesFrameAndLimitsOnly) {
    WorkingWindow = "ring";
    ClosedRing = true;
    // One orbit is present, so the missing square below is due to the flat chart and not to an
    // empty list.
    OffAxisCount = 1;
    const std::string eps = Path("flat.eps");
    // Both horizontal limits are 4.0, so mapping a tune to x would divide by zero; the limit is
    // still written as a label.
    ASSERT_EQ(Write(eps, {4.0, 4.0, 4.0, 5.0}, 6), EpsWritten);
    const std::string text = ReadAll(eps);
    EXPECT_TRUE(Has(ShownTexts(Lines(text)), "   4.0000"));
    EXPECT_EQ(text.find("setdash"), std::string::npos);
    EXPECT_EQ(text.find("closepath fill"), std::string::npos);
    // A division by the zero width would leave one of these words among the coordinates.
    for (const char* bad : {"nan", "inf"}) EXPECT_EQ(text.find(bad), std::string::npos) << bad;
}

}  // namespace
}  // namespace latticor::testing
