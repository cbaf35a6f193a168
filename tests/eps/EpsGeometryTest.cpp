// The geometry views as EPS files: the face shades, the plan view of a closed ring closing on one page point,
// the presentation a stored graph carries, the three-dimensional view of joined lattices, and Ghostscript
// rendering every view.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "EpsTestSupport.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/GraphStore.h"
#include "eps/EpsGeometry.h"
#include "eps/EpsWriter.h"
#include "optics/Survey.h"

namespace latticor::testing {
namespace {

// The value is brought to a step of the shade table before it is written: in grey, 0.995 gives 1
// but 0.985 gives 0.95. The 'M' row expects a grey statement although colour output is on.
TEST(EpsFaceShadeTest, GoldenLinesOfTheShadeTable) {
    struct Case { char letter; double value; bool mono; const char* line; };
    const Case cases[] = {
        {'Q', 0.995, true, " 1 setgray"},       {'Q', 0.985, true, " 0.95 setgray"},
        {'D', 0.2, true, " 0.40 setgray"},      {'R', -0.55, true, " 0.65 setgray"},
        {'M', 0.75, false, " 0.80 setgray"},    {'Q', 0.995, false, "1 0 0 setrgbcolor"},
        {'D', 0.2, false, "0 0 0.40 setrgbcolor"}, {'X', 0.3, false, "0 0.28 0 setrgbcolor"},
        {'S', 0.92, false, "0 0.90 0 setrgbcolor"}, {'R', 1.2, false, "1 0.50 0 setrgbcolor"},
        {'P', 0.85, false, "0.60 0 0.85 setrgbcolor"}, {'T', 0.96, false, "0.95 0 0 setrgbcolor"},
    };
    // The switch is a global shared with other tests. The checks below are non-fatal, so the line
    // that restores it is reached even when a row fails.
    const bool keep = MonochromeOutput;
    for (const Case& c : cases) {
        MonochromeOutput = c.mono;
        TEpsFile f;
        EpsFaceShade(f, c.letter, c.value);
        EXPECT_EQ(f.Content(), std::string(c.line) + "\r\n") << c.letter << " " << c.value;
    }
    // A letter without a shade writes nothing at all, so the colour in force stays as it was.
    MonochromeOutput = false;
    TEpsFile none;
    EpsFaceShade(none, 'Z', 0.5);
    EXPECT_EQ(none.Content(), "");
    MonochromeOutput = keep;
}

// A test sets the element half-widths first, then stores one or more graphs, then calls Write,
// which turns a stored graph into a file and hands back the writer's status.
class EpsGeometryTest : public EpsTest {
protected:
    void SetUp() override {
        EpsTest::SetUp();
        AnalyseExampleRing();
        int status = 0;
        LatticeGeometry(status, 0, 0, 0, 0, 0, 0);
        MonochromeOutput = true;
    }
    // Stores the lattice as the geometry window does on opening.
    void Store(int g, bool filled) {
        int status = 0;
        // The half-widths are passed as they stand at this call, so a test that changes them must
        // do it before storing. One position more than there are units is stored, because the end
        // of the last unit counts too.
        SaveTempGraph(status, 600, 600 + g, UnitCount + 1, 1, UnitCount, ElemHalfWidthDipole, ElemHalfWidthQuad,
                      ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid, ElemHalfWidthThinLens,
                      ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, filled);
        // A fatal assertion leaves only this helper, not the test that called it, and it needs the
        // helper to return void.
        ASSERT_EQ(status, 1);
    }
    // With zero half-widths each unit is drawn as a single stroke, which the tests that count or
    // chain segments rely on. The list holds pointers so that the globals themselves are changed.
    static void ZeroWidths() {
        for (double* h : {&ElemHalfWidthDipole, &ElemHalfWidthQuad, &ElemHalfWidthSext, &ElemHalfWidthRF,
                          &ElemHalfWidthSolenoid, &ElemHalfWidthThinLens, &ElemHalfWidthMonitor,
                          &ElemHalfWidthEBend, &ElemHalfWidthEQuad})
            *h = 0;
    }
    // The field and offsets of the window's default view.
    void View(double& span, double& ox, double& oy, double& cz) const {
        double xMin = 1e9, xMax = -1e9, yMin = 1e9, yMax = -1e9;
        // Positions run from 1 to UnitCount + 1, and the coordinate of position i that is needed
        // here sits at the odd index 2i - 1.
        for (int i = 1; i <= UnitCount + 1; ++i) {
            xMin = std::min(xMin, SurveyX[2 * i - 1]);
            xMax = std::max(xMax, SurveyX[2 * i - 1]);
            yMin = std::min(yMin, SurveyY[2 * i - 1]);
            yMax = std::max(yMax, SurveyY[2 * i - 1]);
        }
        // The field is square and takes the larger extent plus a dipole's full width and one more
        // unit, rounded up. Extents of 30 and 20 with a half-width of 0.5 give 32.
        span = std::ceil(std::max(xMax - xMin, yMax - yMin) + 2 * ElemHalfWidthDipole + 1);
        // The offsets centre the lattice in the field. With a span of 32, an x extent of 30 and
        // xMin = -5, ox is 1 + 5 = 6, so x runs from 1 to 31.
        ox = (span - (xMax - xMin)) / 2 - xMin;
        oy = (span - (yMax - yMin)) / 2 - yMin;
        cz = 0;
    }
    int Write(const std::string& code, const std::string& file, int graphs, bool all, bool wire,
              double azimuth = 0, double elevation = 0) {
        // The view code itself isn't an argument of the writer, so this global has to be set
        // before the call.
        DisplayCode = code;
        double span, ox, oy, cz;
        View(span, ox, oy, cz);
        int status = 0;
        WriteGraphEps(status, 1, UnitCount, span, 0, azimuth, elevation, span, ox, oy, cz, graphs, UnitCount, all,
                      false, file, wire, code != "G4", false, false, 10, 10);
        return status;
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        // The search resumes one character after each hit, so overlapping matches would count
        // separately.
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
};

TEST_F(EpsGeometryTest, PlanViewOfAClosedRingClosesOnOnePagePoint) {
    ZeroWidths();
    Store(1, false);
    const std::string eps = Path("g1.eps");
    ASSERT_EQ(Write("G1", eps, 1, false, true), EpsWritten);
    const std::vector<std::string> lines = Lines(ReadAll(eps));
    const std::vector<Segment> segments = StrokedSegments(lines);
    // The grid's own strokes come first; the tracks are the last UnitCount segments, in position order.
    ASSERT_GE(static_cast<int>(segments.size()), UnitCount);
    // The assertion above keeps this unsigned subtraction from wrapping round. With 10 segments
    // and 4 units the tracks start at index 6.
    const Segment& first = segments[segments.size() - UnitCount];
    const Segment& last = segments.back();
    // Page coordinates are compared exactly: a ring that closes only to within rounding before the
    // page scale must still end on the very point it began at.
    EXPECT_EQ(first.x0, last.x1);
    EXPECT_EQ(first.y0, last.y1);
    // The loop starts at the second track because each one is compared with the end of the track
    // before it.
    for (std::size_t k = segments.size() - UnitCount + 1; k < segments.size(); ++k) {
        EXPECT_EQ(segments[k].x0, segments[k - 1].x1);
        EXPECT_EQ(segments[k].y0, segments[k - 1].y1);
    }
    const auto texts = ShownTexts(lines);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Horizontal plan view [X-Y plane]"), texts.end());
}

TEST_F(EpsGeometryTest, AGraphStoredFilledIsWrittenFilledFromAWireWindow) {
    Store(1, true);
    Store(2, false);
    const std::string filled = Path("filled.eps"), wire = Path("wire.eps"), hidden = Path("hidden.eps");
    // The window asks for wire frames here, yet the graph was stored filled, and the stored choice
    // wins. Graph 2 was stored unfilled, so there the window's flag decides between open strokes
    // and white faces.
    ASSERT_EQ(Write("G1", filled, 1, false, true), EpsWritten);
    ASSERT_EQ(Write("G1", wire, 2, false, true), EpsWritten);
    ASSERT_EQ(Write("G1", hidden, 2, false, false), EpsWritten);
    const std::string f = ReadAll(filled), w = ReadAll(wire), h = ReadAll(hidden);
    EXPECT_GT(Count(f, " closepath fill grestore"), 0);
    EXPECT_EQ(Count(f, "1 1 1 setrgbcolor"), 0) << "filled in the colour in force, not white";
    EXPECT_EQ(Count(w, "closepath"), 0) << "wire frames are open strokes";
    EXPECT_GT(Count(h, "1 1 1 setrgbcolor"), 0) << "hidden faces are white";
}

TEST_F(EpsGeometryTest, ThreeDimensionalViewJoinsTheStoredLatticesWithoutTheirJoinSegment) {
    ZeroWidths();
    Store(1, false);
    Store(2, false);
    const std::string eps = Path("g4.eps");
    ASSERT_EQ(Write("G4", eps, 2, true, true, 0.5, 1.0), EpsWritten);
    const std::string text = ReadAll(eps);
    // The exact count also shows that this view strokes no grid or frame; a segment joining the
    // lattices would make it one more.
    EXPECT_EQ(Count(text, "lineto stroke"), 2 * UnitCount) << "both lattices, no segment between them";
    EXPECT_EQ(Count(text, "setrgbcolor"), 0) << "the 3D view writes no graph colours";
    EXPECT_NE(text.find("(3D view [parallel projection]) show"), std::string::npos);
}

TEST_F(EpsGeometryTest, ADipoleTooWideFailsTheFile) {
    // Set before storing, so that the stored graph carries the excessive width. The failure must
    // leave no partial file behind.
    ElemHalfWidthDipole = 50;
    Store(1, false);
    EXPECT_EQ(Write("G1", Path("wide.eps"), 1, false, false), EpsGraphUnreadable);
    EXPECT_FALSE(std::filesystem::exists(Path("wide.eps")));
}

TEST_F(EpsGeometryTest, GhostscriptRendersEveryViewAndPresentation) {
    SKIP_WITHOUT_GHOSTSCRIPT();
    Store(1, false);
    Store(2, true);
    struct Case { const char* code; int graph; bool wire; bool mono; };
    const Case cases[] = {{"G1", 1, true, true},  {"G1", 1, false, false}, {"G2", 2, true, false},
                          {"G3", 1, false, true}, {"G4", 1, false, true},  {"G4", 2, true, false}};
    int k = 0;
    for (const Case& c : cases) {
        MonochromeOutput = c.mono;
        const std::string eps = Path("view" + std::to_string(k) + ".eps");
        const std::string png = Path("view" + std::to_string(k) + ".png");
        ++k;
        ASSERT_EQ(Write(c.code, eps, c.graph, false, c.wire, 0.3, 1.1), EpsWritten) << c.code;
        const GsResult r = RenderPng(eps, png);
        EXPECT_EQ(r.exitCode, 0) << c.code << r.output;
        // Ghostscript can print a warning and still exit with 0, so its output must be empty as
        // well.
        EXPECT_EQ(r.output, "") << c.code;
        Pixels px;
        RenderPixels(eps, Path("view.ppm"), px);
        // A page can render without complaint and still be blank, which the pixel count rules out.
        EXPECT_GT(px.NonWhite(), 1000) << c.code;
    }
    std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
    MonochromeOutput = false;
    ASSERT_EQ(Write("G4", Path("shade.eps"), 2, false, false, 0.3, 1.1), EpsWritten);
    // This picture goes to the screenshot folder for viewing, and nothing is checked about it.
    RenderPng(Path("shade.eps"), std::string(LATTICOR_SCREENSHOT_DIR) + "/geometry_eps_g4.png");
}

}  // namespace
}  // namespace latticor::testing
