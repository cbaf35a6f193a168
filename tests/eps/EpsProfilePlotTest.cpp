// The trajectory, closed-orbit and envelope plots as EPS files: Ghostscript renders every kind at its bounding
// box, the segments map back to the plotted values at the element boundaries, a trajectory starts at its own
// start, a measured orbit is drawn as stems, the wall as steps, the note stays inside the box, and the
// longitudinal envelope's time, phase and energy units follow their closed forms without values at beta 0.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "EpsTestSupport.h"
#include "core/DrawingDefaults.h"
#include "core/GraphStore.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "eps/EpsFile.h"
#include "eps/EpsWriter.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Fills the global orbit and envelope tables with smooth made-up curves, stores them as graphs,
// writes the plots to EPS files and reads those files back. Store must run before Write, because
// Write draws graph 1 of the family that its display code selects. Values a test changes, such as
// the start of a trajectory, are therefore set before Store. X and Y repeat the coordinate mapping
// of the drawing, Curves picks the strokes in the colour of the first graph, and Has looks among
// them for an exact segment. The tables are globals, so SetUp fills them anew for each test.
class EpsProfilePlotTest : public EpsTest {
protected:
    void SetUp() override {
        EpsTest::SetUp();
        // The ring comes first, because UnitCount, the unit lengths and the beta functions used
        // below and in the tests result from its analysis.
        AnalyseExampleRing();
        n_ = UnitCount;
        // The entry after the last unit holds the total length, which X maps to the full width of
        // 2000 drawing units.
        total_ = UnitLength[n_ + 1];
        // The segment of the last unit ends at entry n_ + 1, so the tables are filled one past the
        // unit count. The paired tables hold entry i at 2i - 1 and 2i: for i = 20 the two values
        // stand at 39 and 40.
        for (int i = 1; i <= n_ + 1; ++i) {
            OrbitX[2 * i - 1] = 2e-3 * std::sin(0.3 * i);
            OrbitZ[2 * i - 1] = 1e-3 * std::cos(0.2 * i);
            OrbitLong[2 * i - 1] = 3e-3 * std::sin(0.1 * i);
            OrbitLong[2 * i] = 1.5e-3 * std::cos(0.1 * i);
            EnvelopeCentreX[i] = 1e-4 * i;
            ResultPairsX[2 * i - 1] = 2e-3;
            ResultPairsX[2 * i] = 1e-3 * (1 + std::sin(0.2 * i));
            EnvelopeCentreZ[i] = 0;
            ResultPairsZ[2 * i - 1] = 1.5e-3;
            ResultPairsZ[2 * i] = 0;
            EnvelopeCentreLong[i] = 0.01 * std::sin(0.1 * i);
            // Constant half-widths let the envelope test use one value for both ends of a segment.
            ResultPairsLong[2 * i - 1] = 0.2;
            ResultPairsLong[2 * i] = 1e-3;
            EnvelopeMomentumOffset[i] = 2e-4;
        }
        CommonRFFrequency = 10;  // MHz
        MonochromeOutput = false;
    }
    // Stores the tables as the next graph of the family with the clip range.
    static void Store(int family, int number, int clipFirst, int clipLast) {
        // A failed ASSERT_EQ ends only this helper; the calling test records the failure and goes
        // on.
        int status = 0;
        SaveTempGraph(status, family, family + number, UnitCount + 1, clipFirst, clipLast, ElemHalfWidthDipole,
                      ElemHalfWidthQuad, ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid,
                      ElemHalfWidthThinLens, ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, false);
        ASSERT_EQ(status, 1);
    }
    int Write(const std::string& code, const std::string& file, double upper, double lower, bool showUpper = true,
              bool showLower = true, bool wall = false, bool normalised = false) {
        // The kind of plot is not among the arguments of WriteGraphEps but taken from the global
        // display code, so that has to be set first.
        SetDisplayCode(code);
        int status = 0;
        WriteGraphEps(status, 1, n_, upper, lower, 0, 0, total_, total_, 0, 0, 1, n_, false, wall, file, normalised,
                      showUpper, showLower, false, 10, 4);
        return status;
    }
    // x of the entrance of position i.
    long long X(int i) const {
        // The lengths are summed here, so the expected x does not rest on a position table of the
        // program. The range is 200 to 2200: halfway round the ring gives 200 + 1000 = 1200.
        double s = 0;
        for (int k = 1; k < i; ++k) s += UnitLength[k];
        return 200 + Round(s * 2000 / total_);
    }
    // A value equal to the scale lies 400 units from its axis, which is at 1400 for the upper plot
    // and at 400 for the lower. With a scale of 0.05 the value -0.04 gives 1400 - 320 = 1080.
    static long long Y(int axis, double v, double scale) { return axis + Round(v * 400 / scale); }
    // The match is exact in whole drawing units and includes the direction: a segment drawn from
    // its far end does not count.
    static bool Has(const std::vector<Segment>& all, long long x0, long long y0, long long x1, long long y1) {
        for (const Segment& s : all)
            if (s.x0 == x0 && s.y0 == y0 && s.x1 == x1 && s.y1 == y1) return true;
        return false;
    }
    // The colour is what tells the curves from the lattice bar and the other strokes in the same
    // file.
    std::vector<Segment> Curves(const std::string& file) const {
        std::vector<Segment> out;
        for (const Segment& s : StrokedSegments(Lines(ReadAll(file))))
            if (s.colour == RgbOf(EpsColourLine1)) out.push_back(s);
        return out;
    }

    int n_ = 0;
    double total_ = 0;
};

TEST_F(EpsProfilePlotTest, GhostscriptRendersEveryKindAtItsBoundingBox) {
    // The skip returns from the function it stands in, so it belongs in the test body and not in a
    // helper.
    SKIP_WITHOUT_GHOSTSCRIPT();
    // Entry 5003 of the orbit table carries the number of the position where the trajectory
    // starts; 1 draws it from the first.
    OrbitX[2 * 5003 - 1] = 1;
    LinearTrajectory = true;
    // The kinds draw from different families, so all are stored before the loop: GH and GK use
    // 200, GO uses 250 and the longitudinal envelopes use 500.
    for (int family : {200, 250, 500}) Store(family, 1, 1, n_);
    // One plot takes 200 points of height and the pair 400; the bottom edge rises from 390 to 590
    // when the lower plot is left out.
    const struct {
        const char* code;
        bool upper, lower;
        const char* box;
        int height;
    } cases[] = {
        {"GH", true, true, "%%BoundingBox: 60 390 520 790", 400},
        {"GH", true, false, "%%BoundingBox: 60 590 520 790", 200},
        {"GK", false, true, "%%BoundingBox: 60 390 520 590", 200},
        {"GO", true, true, "%%BoundingBox: 60 390 520 790", 400},
        {"GE", true, true, "%%BoundingBox: 60 390 520 790", 400},
        {"E5", true, false, "%%BoundingBox: 60 590 520 790", 200},
        {"E6", true, false, "%%BoundingBox: 60 590 520 790", 200},
        {"E7", true, false, "%%BoundingBox: 60 590 520 790", 200},
        {"E8", true, false, "%%BoundingBox: 60 590 520 790", 200},
        {"E9", true, false, "%%BoundingBox: 60 590 520 790", 200},
    };
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    // One full scale per case in the same order, so a case added above needs its scale here too.
    // Each is in the unit of its plot, hence 0.3 for a length beside 3000 for an energy.
    const double scales[] = {0.003, 0.003, 0.004, 0.003, 0.006, 0.3, 1, 10, 0.002, 3000};
    int k = 0;
    for (const auto& c : cases) {
        // GH occurs twice, and the suffix keeps its second file from overwriting the first.
        const std::string name = std::string("eps_profile_") + c.code + (c.lower ? "" : "_upper") + (c.upper ? "" : "_lower");
        SCOPED_TRACE(name);
        const std::string eps = Path(name + ".eps");
        const double scale = scales[k++];
        ASSERT_EQ(Write(c.code, eps, scale, scale, c.upper, c.lower), EpsWritten);
        const auto lines = Lines(ReadAll(eps));
        ASSERT_GT(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.box);
        const std::string png = std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name + ".png";
        const GsResult r = RenderPng(eps, png);
        EXPECT_EQ(r.exitCode, 0);
        // Standard error arrives in the same string, so a render that succeeds with a warning
        // fails here.
        EXPECT_EQ(r.output, "");
        Pixels px;
        RenderPixels(eps, Path("page.ppm"), px);
        // RenderPixels clears px when it can't read a page, so that failure shows up here as
        // height 0. One pixel is one point, which makes the height that of the box.
        EXPECT_EQ(px.height, c.height);
        EXPECT_GT(px.Near(0, 0, 255), 50) << "the first graph's curves";
    }
}

TEST_F(EpsProfilePlotTest, TrajectorySegmentsMapToTheOrbitFromItsStart) {
    OrbitX[2 * 5003 - 1] = 20;
    Store(200, 1, 1, n_);
    const std::string eps = Path("gh.eps");
    const double v = 0.003;
    ASSERT_EQ(Write("GH", eps, v, v), EpsWritten);
    const auto curves = Curves(eps);
    for (int i = 20; i <= n_; i += 4) {
        // Index 2i + 1 is the first value of entry i + 1, the far end of the unit. For i = 20 the
        // horizontal segment starts at 2e-3 * sin(6) = -0.00056, drawn at 1400 - 75 = 1325.
        EXPECT_TRUE(Has(curves, X(i), Y(1400, OrbitX[2 * i - 1], v), X(i + 1), Y(1400, OrbitX[2 * i + 1], v))) << i;
        EXPECT_TRUE(Has(curves, X(i), Y(400, OrbitZ[2 * i - 1], v), X(i + 1), Y(400, OrbitZ[2 * i + 1], v))) << i;
    }
    for (const Segment& s : curves) EXPECT_GE(s.x0, X(20)) << "nothing before the start";
    // The lattice bar starts at the first position all the same.
    bool barAtStart = false;
    for (const Segment& s : StrokedSegments(Lines(ReadAll(eps)))) barAtStart |= s.x0 == X(1) && s.colour != RgbOf(EpsColourLine1);
    EXPECT_TRUE(barAtStart);

    // Normalised: divided by the square root of beta.
    ASSERT_EQ(Write("GH", eps, 1, 1, true, true, false, true), EpsWritten);
    const auto norm = Curves(eps);
    // Each end is divided by the root of the beta function at its own position; one common factor
    // for the segment would not match.
    for (int i = 21; i <= n_; i += 5)
        EXPECT_TRUE(Has(norm, X(i), Y(1400, OrbitX[2 * i - 1] / std::sqrt(BetaX[i]), 1), X(i + 1),
                        Y(1400, OrbitX[2 * i + 1] / std::sqrt(BetaX[i + 1]), 1)))
            << i;
    const std::string text = ReadAll(eps);
    EXPECT_NE(text.find("(Horizontal normalised trajectory) show"), std::string::npos);
    EXPECT_NE(text.find("[m1/2]"), std::string::npos);

    // Longitudinal: lead/lag above, dp/p below with its axis in per mille.
    ASSERT_EQ(Write("GK", eps, 0.004, 0.002), EpsWritten);
    const auto gk = Curves(eps);
    for (int i = 20; i <= n_; i += 6) {
        EXPECT_TRUE(Has(gk, X(i), Y(1400, OrbitLong[2 * i - 1], 0.004), X(i + 1), Y(1400, OrbitLong[2 * i + 1], 0.004)));
        EXPECT_TRUE(Has(gk, X(i), Y(400, OrbitLong[2 * i], 0.002), X(i + 1), Y(400, OrbitLong[2 * i + 2], 0.002)));
    }
    const std::string gkText = ReadAll(eps);
    EXPECT_NE(gkText.find("([o/oo]) show"), std::string::npos);
    EXPECT_NE(gkText.find("(" + EpsLabel(2.0, 5).substr(0, 9) + ") show"), std::string::npos)
        << "0.002 written as 2 per mille";
}

TEST_F(EpsProfilePlotTest, NoteStandsInsideTheBoundingBox) {
    OrbitX[2 * 5003 - 1] = 1;
    LinearTrajectory = true;
    Store(200, 1, 1, n_);
    // Drawing y maps to y / 5 + 400 points: the upper-only box starts at y 950, the others at y -50.
    const struct {
        bool upper, lower;
        const char* line;
        int boxBottom, boxTop;
    } cases[] = {
        {true, true, "600 905  moveto", -50, 1950},
        {true, false, "600 955  moveto", 950, 1950},
        {false, true, "600 905  moveto", -50, 950},
    };
    for (const auto& c : cases) {
        const std::string eps = Path("note.eps");
        ASSERT_EQ(Write("GH", eps, 0.003, 0.003, c.upper, c.lower), EpsWritten);
        const auto lines = Lines(ReadAll(eps));
        std::size_t at = 0;
        while (at < lines.size() && lines[at] != c.line) ++at;
        // If the line is missing, at equals the number of lines and the test stops here, before
        // lines[at + 1] is read.
        ASSERT_LT(at + 1, lines.size()) << c.line;
        EXPECT_EQ(lines[at + 1], "(Note: Linear optics) show");
        // Four characters, "600 ", are dropped, and stoi then reads y up to the next space.
        const int y = std::stoi(std::string(c.line).substr(4));
        EXPECT_GT(y, c.boxBottom);
        EXPECT_LT(y + 40, c.boxTop) << "the capitals of the 50-unit header font";
    }
}

TEST_F(EpsProfilePlotTest, MeasuredOrbitStemsAndWallSteps) {
    // This flag marks the closed orbit as measured, which turns its curve into stems.
    StatusFlags[MonitorOrbitValid] = true;
    for (int i = 1; i <= n_ + 1; ++i) {
        // Odd units get -0.04 and even ones -0.03, so the left wall steps at every boundary
        // between units, while the vertical walls stay level.
        WallsX[2 * i - 1] = -0.03 - 0.01 * (i % 2);
        WallsX[2 * i] = 0.04;
        WallsZ[2 * i - 1] = -0.02;
        WallsZ[2 * i] = 0.02;
    }
    Store(250, 1, 1, n_);
    const std::string eps = Path("go.eps");
    const double v = 0.05;
    ASSERT_EQ(Write("GO", eps, v, v, true, true, true), EpsWritten);
    const auto curves = Curves(eps);
    for (int i = 1; i <= n_; i += 3) {
        // The stem at the entrance of unit i has the height of entry i + 1. For i = 1 that is 2e-3
        // * sin(0.6) = 0.00113, so it runs from 1400 to 1409.
        EXPECT_TRUE(Has(curves, X(i), 1400, X(i), Y(1400, OrbitX[2 * i + 1], v))) << i;
        EXPECT_TRUE(Has(curves, X(i), 400, X(i), Y(400, OrbitZ[2 * i + 1], v))) << i;
    }
    for (const Segment& s : curves) EXPECT_EQ(s.x0, s.x1) << "stems only";
    // The left wall of unit 3 (-0.04 m) steps to that of unit 4 (-0.03 m) at the unit's exit.
    const std::string text = ReadAll(eps);
    // StrokedSegments takes only a moveto followed directly by the stroked lineto, so this path of
    // three points is searched in the raw text, line ends included. Its y values are 1080, 1080
    // and 1160.
    const std::string step = EpsReal(static_cast<double>(X(3))) + " " + std::to_string(Y(1400, -0.04, v)) + " moveto\r\n" +
                             EpsReal(static_cast<double>(X(4))) + " " + std::to_string(Y(1400, -0.04, v)) + " lineto\r\n" +
                             EpsReal(static_cast<double>(X(4))) + " " + std::to_string(Y(1400, -0.03, v)) + " lineto stroke";
    EXPECT_NE(text.find(step), std::string::npos) << step;
    // At the last position the outline ends without a step.
    const int last = n_;
    const std::string end = EpsReal(static_cast<double>(X(last + 1))) + " " + std::to_string(Y(1400, WallsX[2 * last - 1], v)) +
                            " lineto stroke";
    EXPECT_NE(text.find(end), std::string::npos);
    EXPECT_NE(text.find("(Horizontal closed orbit) show"), std::string::npos);
}

TEST_F(EpsProfilePlotTest, LongitudinalEnvelopeUnitsFollowTheirClosedForms) {
    // Two positions without kinetic energy: no time and no phase there.
    KinEnergy[10] = 0;
    Store(500, 1, 1, n_);
    const double c = 299792458.0;
    // The kinetic energy is per nucleon, hence the mass number in gamma. At zero energy gamma is 1
    // and beta 0, so a time or phase would divide by zero.
    auto beta = [](int k) {
        const double g = MassNumber * KinEnergy[k] / RestMass + 1;
        return std::sqrt(1 - 1 / (g * g));
    };
    struct Case {
        const char* code;
        double scale;
        std::function<double(int, double)> unit;  // position of the kinematics, value in the table's unit
    };
    // At beta 1 the half-width of 0.2 m is 0.2e9 / c = 0.667 ns, and at 10 MHz it is 0.2 * 3.6e9 /
    // c = 2.4 degrees.
    const std::vector<Case> cases = {
        {"E5", 0.3, [](int, double x) { return x; }},
        {"E6", 2, [&](int k, double x) { return x * 1e9 / (beta(k) * c); }},
        // 360 degrees per RF period.
        {"E7", 5, [&](int k, double x) { return x * 3.6e8 * CommonRFFrequency / (beta(k) * c); }},
        // dE = beta^2 E_total dp/p, in keV.
        {"E9", 2000, [&](int k, double x) { return x * 1e6 * beta(k) * beta(k) * (KinEnergy[k] + RestMass / MassNumber); }},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.code);
        const std::string eps = Path(std::string(t.code) + ".eps");
        ASSERT_EQ(Write(t.code, eps, t.scale, t.scale, true, false), EpsWritten);
        const auto curves = Curves(eps);
        const bool energy = std::string(t.code) == "E9";
        // These positions avoid unit 10 and need a ring of at least 30 units.
        for (int i : {3, 17, 30}) {
            const double c0 = energy ? EnvelopeMomentumOffset[i] : EnvelopeCentreLong[i];
            const double c1 = energy ? EnvelopeMomentumOffset[i + 1] : EnvelopeCentreLong[i + 1];
            // One table holds both half-widths: the length at 2i - 1 and dp/p at 2i.
            const double h = energy ? ResultPairsLong[2 * i] : ResultPairsLong[2 * i - 1];
            // Lower edge, centre and upper edge. Both ends are converted with the kinematics of
            // unit i, so unit 10 loses its own segments but not those that end at its entrance.
            for (double sign : {-1.0, 0.0, 1.0})
                EXPECT_TRUE(Has(curves, X(i), Y(1400, t.unit(i, c0 + sign * h), t.scale), X(i + 1),
                                Y(1400, t.unit(i, c1 + sign * h), t.scale)))
                    << i << " " << sign;
        }
        int atRest = 0;
        for (const Segment& s : curves) atRest += s.x0 == X(10);
        // Length does not depend on beta and the energy is multiplied by its square, so E5 and E9
        // still draw three segments here, those of E9 all on the axis.
        EXPECT_EQ(atRest, std::string(t.code) == "E6" || std::string(t.code) == "E7" ? 0 : 3)
            << "the unit without kinetic energy";
        EXPECT_EQ(ReadAll(eps).find("nan"), std::string::npos);
    }
}

}  // namespace
}  // namespace latticor::testing
