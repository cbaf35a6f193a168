// The Twiss and dispersion plots of the example ring as EPS files: Ghostscript renders them at their bounding
// box, their texts are those of the plot, their curves pass through the table values at the element
// boundaries, and stored graphs, clip ranges, black-and-white output, the planes' lattice bars, undefined
// normalised values and awkward lattice names are handled.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EpsTestSupport.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "eps/EpsWriter.h"
#include "optics/ArrayStatistics.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// The fixture analyses the example ring before each test and derives from it the unit count and
// the full scales the plots are drawn with. Tests write a plot, read its stroked segments back and
// convert drawing units to metres. In these drawings x runs from 200 to 2200 over the whole ring.
class EpsTwissPlotsTest : public EpsTest {
protected:
    void SetUp() override {
        EpsTest::SetUp();
        AnalyseExampleRing();
        n_ = UnitCount;
        // The position tables have one entry more than there are units: index n_ + 1 is the exit
        // of the last unit, and UnitLength holds the total length in that slot.
        total_ = UnitLength[n_ + 1];
        betaScale_ = NiceAxisStep(std::fmax(ArrayMax(BetaX, 1, n_ + 1), ArrayMax(BetaZ, 1, n_ + 1)));
        // Dispersion can be negative and its axis is symmetric, so the scale follows the largest
        // magnitude over both planes. Values from -2 to 1 have to give a step for 2, not for 1.
        const double dm = std::fmax(std::fmax(std::fabs(ArrayMax(DispX, 1, n_ + 1)), std::fabs(ArrayMin(DispX, 1, n_ + 1))),
                                    std::fmax(std::fabs(ArrayMax(DispZ, 1, n_ + 1)), std::fabs(ArrayMin(DispZ, 1, n_ + 1))));
        dispScale_ = NiceAxisStep(dm);
    }
    // Distance [m] of the entrance of position i from the entrance of position 1.
    double S(int i) const {
        double s = 0;
        // The sum stops before i, so S(1) is 0 and S(n_ + 1) is the full length. Including k = n_
        // + 1 would add the total length itself a second time.
        for (int k = 1; k < i; ++k) s += UnitLength[k];
        return s;
    }
    std::vector<std::string> FileLines(const std::string& path) { return Lines(ReadAll(path)); }
    // Picks curve segments by colour and by their starting point alone; the end point may lie
    // outside the y range. The limit of 200 on x drops whatever starts left of the frame. File
    // order is kept, which is what lets callers take element i - 1 as unit i of a single curve.
    static std::vector<Segment> OfColour(const std::vector<Segment>& all, std::uint32_t colour, long long yMin,
                                         long long yMax) {
        std::vector<Segment> out;
        for (const Segment& s : all)
            if (s.colour == RgbOf(colour) && s.y0 >= yMin && s.y0 <= yMax && s.x0 >= 200) out.push_back(s);
        return out;
    }

    // Units run from 1 to n_, positions from 1 to n_ + 1. Tests that replace the lattice with
    // hand-set tables must not use these fields, as they still describe the example ring.
    int n_ = 0;
    double total_ = 0, betaScale_ = 0, dispScale_ = 0;
};

TEST_F(EpsTwissPlotsTest, GhostscriptRendersEveryVariantAtItsBoundingBox) {
    SKIP_WITHOUT_GHOSTSCRIPT();
    StoreTwissGraph();
    // Width and height are those of the bounding box in points, rendered at one pixel per point.
    // The full GT plot has the box 60 370 520 820, hence 520 - 60 = 460 by 820 - 370 = 450.
    const struct {
        const char* name;
        const char* code;
        bool mono, upper, lower, dispersion, normalised;
        int width, height;
    } cases[] = {
        {"eps_twiss_gt_colour", "GT", false, true, true, true, false, 460, 450},
        {"eps_twiss_gt_black", "GT", true, true, true, true, false, 460, 450},
        {"eps_twiss_gt_no_dispersion", "GT", false, true, true, false, false, 460, 270},
        {"eps_twiss_gz_vertical", "GZ", false, false, true, true, false, 460, 450},
        {"eps_twiss_gb", "GB", false, true, true, false, false, 460, 270},
        {"eps_dispersion_dc", "DC", false, true, true, true, false, 460, 400},
        {"eps_dispersion_dc_normalised", "DC", false, true, true, true, true, 460, 400},
        {"eps_dispersion_dc_horizontal", "DC", true, true, false, true, false, 460, 200},
        {"eps_dispersion_dc_vertical", "DC", false, false, true, true, false, 460, 200},
    };
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDisplayCode(c.code);
        MonochromeOutput = c.mono;
        const bool dc = std::string(c.code) == "DC";
        // Both halves of the DC plot show dispersion, so it takes the same scale twice, while the
        // other codes pair a beta scale above with a dispersion scale below. Normalised values
        // have another unit and need their own scale of 2.
        const double upper = dc ? (c.normalised ? 2.0 : dispScale_) : betaScale_;
        const std::string eps = Path(std::string(c.name) + ".eps");
        ASSERT_EQ(WriteWindowEps(eps, upper, dc ? upper : dispScale_, 1, false, c.upper, c.lower, c.dispersion,
                                 c.normalised),
                  EpsWritten);
        const std::string png = std::string(LATTICOR_SCREENSHOT_DIR) + "/" + c.name + ".png";
        const GsResult r = RenderPng(eps, png);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.output, "") << "Ghostscript reports nothing for a valid file";
        int w = 0, h = 0;
        ASSERT_TRUE(PngSize(png, w, h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        Pixels px;
        // The page is rendered a second time in a format whose pixels can be counted; the PNG
        // stays in the screenshot folder for viewing.
        RenderPixels(eps, Path("page.ppm"), px);
        ASSERT_EQ(px.width, c.width);
        // For 460 by 450 pixels the limit is 207000 / 50 = 4140 non-white ones, which an empty or
        // nearly empty page cannot reach.
        EXPECT_GT(px.NonWhite(), px.width * px.height / 50) << "grid, curves and texts cover the page";
        // EpsColourLine1 is blue, EpsColourLine2 red: the curves of the first graph.
        // The dispersion plot draws both planes of the first graph in it.
        const int blue = px.Near(0, 0, 255), red = px.Near(255, 0, 0);
        if (c.mono) {
            EXPECT_EQ(blue + red, 0) << "black-and-white output";
        } else {
            // Comparing two truth values tests both directions: a plane that is switched off must
            // leave its colour out just as a shown plane must bring it in. GZ without its upper
            // plane therefore has to stay at 100 blue pixels or fewer.
            EXPECT_EQ(blue > 100, dc || c.upper) << "the horizontal plane's colour";
            EXPECT_EQ(red > 100, !dc && c.lower) << "the vertical plane's colour";
        }
    }
}

TEST_F(EpsTwissPlotsTest, TextsAreTheTitlesAndAxisLabelsOfThePlot) {
    StoreTwissGraph();
    // The texts are compared in the order in which the file shows them. With two frames the start
    // labels of both axes come first, then the end label and the title of each frame in turn.
    const std::vector<std::string> distance = {" 0.000", " 0.000", "43.200", "Dist. [m]", "43.200", "Dist. [m]"};
    ASSERT_NEAR(total_, 43.2, 1e-12) << "eight cells of 5.4 m";
    const struct {
        const char* code;
        bool dispersion, normalised;
        std::vector<std::string> texts;
    } cases[] = {
        {"GT", true, false,
         {"  25.000", "[m]", "  12.500", "   0.0", "   2.500", "[m]", "   0.0", "  -2.500",
          "Betatron amplitude functions [m] versus distance [m]", "Dispersion functions [m] versus distance [m]",
          "Horizontal", "Vertical"}},
        {"GZ", true, false,
         {"  25.000", "[m]", "  12.500", "   0.0", "   2.500", "[m]", "   0.0", "  -2.500",
          "Teng-Edwards betatron amplitude functions [m] versus distance [m]",
          "Coupled dispersion functions [m] versus distance [m]", "Horizontal", "Vertical"}},
        {"GB", false, false,
         {"  25.000", "[m]", "  12.500", "   0.0",
          "Twiss-style bunched-beam beta functions [m] versus distance [m]", "Horizontal", "Vertical"}},
        {"DC", true, false,
         {"25.00000", "[m]", "   0.0", "-25.0000", " 2.50000", "[m]", "   0.0", "-2.50000",
          "Horizontal dispersion function [m] versus distance [m]",
          "Vertical dispersion function [m] versus distance [m]"}},
        {"DC", true, true,
         {"25.00000", "[m1/2]", "   0.0", "-25.0000", " 2.50000", "[m1/2]", "   0.0", "-2.50000",
          "Horizontal normalised dispersion [m1/2] versus distance [m]",
          "Vertical normalised dispersion [m1/2] versus distance [m]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.normalised ? " normalised" : ""));
        SetDisplayCode(c.code);
        const std::string eps = Path("texts.eps");
        // Fixed full scales of 25 and 2.5 make the axis labels independent of the ring's optics:
        // 25 and its half 12.5 on the beta axis, plus and minus 2.5 on the dispersion axis.
        ASSERT_EQ(WriteWindowEps(eps, 25, 2.5, 1, false, true, true, c.dispersion, c.normalised), EpsWritten);
        std::vector<std::string> expected = distance;
        // Without dispersion just one frame is drawn, so its distance axis is labelled once.
        if (!c.dispersion) expected = {" 0.000", "43.200", "Dist. [m]"};
        expected.insert(expected.end(), c.texts.begin(), c.texts.end());
        EXPECT_EQ(ShownTexts(FileLines(eps)), expected);
    }
}

TEST_F(EpsTwissPlotsTest, TwissCurvesPassThroughTheTableValuesAtElementBoundaries) {
    StoreTwissGraph();
    SetDisplayCode("GT");
    MonochromeOutput = false;
    const std::string eps = Path("twiss.eps");
    ASSERT_EQ(WriteWindowEps(eps, betaScale_, dispScale_, 1, false, true, true, true), EpsWritten);
    const std::vector<Segment> all = StrokedSegments(FileLines(eps));
    // Drawing units per metre. The beta frame is 1000 high and starts at zero, but the dispersion
    // frame is 800 high with its axis in the middle, which leaves 400 for the full scale. Along
    // the ring 2000 units cover 43.2 m.
    const double sx = 2000 / total_, sb = 1000 / betaScale_, sd = 400 / dispScale_;
    const struct {
        const char* what;
        std::uint32_t colour;
        long long yMin, yMax;
        int axis;
        double scale;
        const PosTable& table;
    } curves[] = {
        {"BetaX", EpsColourLine1, 1000, 2000, 1000, sb, BetaX},
        {"DispX", EpsColourLine1, 0, 800, 400, sd, DispX},
        {"BetaZ", EpsColourLine2, 1000, 2000, 1000, sb, BetaZ},
        {"DispZ", EpsColourLine2, 0, 800, 400, sd, DispZ},
    };
    for (const auto& c : curves) {
        SCOPED_TRACE(c.what);
        const std::vector<Segment> segs = OfColour(all, c.colour, c.yMin, c.yMax);
        // This has to be an assertion that ends the test, because the loop below indexes the
        // segments by unit number.
        ASSERT_EQ(static_cast<int>(segs.size()), n_) << "one segment per unit";
        // Entrance of the first quadrupole, of a bend, within the second cell, half way round, and the exit.
        for (int i : {1, 3, 12, 33, n_}) {
            // Segment i - 1 joins the table values at positions i and i + 1, so the last unit is
            // checked against entry n_ + 1. The tolerance of half a unit along the ring is 0.5 x
            // 43.2 / 2000 = 0.0108 m.
            const Segment& seg = segs[i - 1];
            // Drawn coordinates are whole drawing units: half a unit of rounding either way.
            EXPECT_NEAR((seg.x0 - 200) / sx, S(i), 0.5 / sx) << "entrance of unit " << i;
            EXPECT_NEAR((seg.x1 - 200) / sx, S(i + 1), 0.5 / sx) << "exit of unit " << i;
            EXPECT_NEAR((seg.y0 - c.axis) / c.scale, c.table[i], 0.5 / c.scale) << "entrance of unit " << i;
            EXPECT_NEAR((seg.y1 - c.axis) / c.scale, c.table[i + 1], 0.5 / c.scale) << "exit of unit " << i;
        }
    }
    // With a dispersion of zero everywhere the DispX comparison above would pass on a flat line
    // and prove little.
    EXPECT_GT(std::fabs(DispX[1]), 0.1) << "the bends give the ring a horizontal dispersion to draw";
}

TEST_F(EpsTwissPlotsTest, NormalisedDispersionCurvesPassThroughDOverRootBeta) {
    StoreTwissGraph();
    SetDisplayCode("DC");
    MonochromeOutput = false;
    const std::string eps = Path("dispersion.eps");
    // D / sqrt(beta) of the ring stays below 2 m^1/2.
    ASSERT_EQ(WriteWindowEps(eps, 2.0, 0.5, 1, false, true, true, true, true), EpsWritten);
    const std::vector<Segment> all = StrokedSegments(FileLines(eps));
    const double sx = 2000 / total_;
    // Both planes of the first graph share one colour here, so they can be told apart only by the
    // frame their segments start in.
    const std::vector<Segment> horizontal = OfColour(all, EpsColourLine1, 1000, 1800);
    const std::vector<Segment> vertical = OfColour(all, EpsColourLine1, 0, 800);
    ASSERT_EQ(static_cast<int>(horizontal.size()), n_);
    ASSERT_EQ(static_cast<int>(vertical.size()), n_);
    for (int i : {2, 7, 40, n_}) {
        EXPECT_NEAR((horizontal[i - 1].x0 - 200) / sx, S(i), 0.5 / sx);
        // The divisors are drawing units per m^1/2: the upper full scale of 2.0 over 400 units
        // gives 200, the lower one of 0.5 gives 800. The axes lie at 1400 and 400.
        EXPECT_NEAR((horizontal[i - 1].y0 - 1400) / 200.0, DispX[i] / std::sqrt(BetaX[i]), 0.5 / 200)
            << "position " << i;
        EXPECT_NEAR((horizontal[i - 1].y1 - 1400) / 200.0, DispX[i + 1] / std::sqrt(BetaX[i + 1]), 0.5 / 200);
        EXPECT_NEAR((vertical[i - 1].y0 - 400) / 800.0, DispZ[i] / std::sqrt(BetaZ[i]), 0.5 / 800);
    }
}

TEST_F(EpsTwissPlotsTest, LaterStoredGraphsShareColoursAndTheirLegendSamples) {
    for (int k = 0; k < 6; ++k) StoreTwissGraph();
    SetDisplayCode("GT");
    MonochromeOutput = false;
    EpsColourLine8 = 0x405060;  // not the black of the grid
    const std::string eps = Path("six.eps");
    ASSERT_EQ(WriteWindowEps(eps, betaScale_, dispScale_, 6, true, true, true, false), EpsWritten);
    const std::vector<Segment> all = StrokedSegments(FileLines(eps));
    // Graphs one to three have a colour of their own in each plane, and graphs four to six share
    // the last one. That makes 1 + 1 + 1 + 3 = 6 curves per plane.
    const struct {
        std::uint32_t colour;
        int graphs;
    } shares[] = {{EpsColourLine1, 1}, {EpsColourLine3, 1}, {EpsColourLine5, 1}, {EpsColourLine7, 3},
                  {EpsColourLine2, 1}, {EpsColourLine4, 1}, {EpsColourLine6, 1}, {EpsColourLine8, 3}};
    for (const auto& s : shares) {
        // Curves sit in the beta frame; the legend samples below it.
        EXPECT_EQ(static_cast<int>(OfColour(all, s.colour, 1000, 2000).size()), s.graphs * n_) << RgbOf(s.colour);
    }
    std::vector<std::pair<long long, std::string>> samples;
    // The end points 705 and 1000 identify the legend samples of the horizontal plane; the
    // vertical plane's samples lie at another x and are left out.
    for (const Segment& s : all)
        if (s.x0 == 705 && s.x1 == 1000) samples.push_back({s.y0, s.colour});
    // Samples step down by 12 units from 838 to 790. The sixth graph gets no further row: its
    // sample lies on the fifth one, in the same shared colour.
    const std::vector<std::pair<long long, std::string>> expected = {
        {838, RgbOf(EpsColourLine1)}, {826, RgbOf(EpsColourLine3)}, {814, RgbOf(EpsColourLine5)},
        {802, RgbOf(EpsColourLine7)}, {790, RgbOf(EpsColourLine7)}, {790, RgbOf(EpsColourLine7)}};
    EXPECT_EQ(samples, expected);
    // The betatron graph alone: nothing is drawn below its legend.
    for (const Segment& s : all) EXPECT_GE(std::min(s.y0, s.y1), 790);
}

TEST_F(EpsTwissPlotsTest, DispersionGraphsBeyondEightTakeTheGeneralColour) {
    for (int k = 0; k < 10; ++k) StoreTwissGraph();
    SetDisplayCode("DC");
    MonochromeOutput = false;
    // The general colour gets a value of its own so that its segments can be counted separately
    // from those of the numbered line colours.
    EpsColourGeneralLine = 0x00AA55;
    const std::string eps = Path("ten.eps");
    ASSERT_EQ(WriteWindowEps(eps, dispScale_, dispScale_, 10, true, true, false, true), EpsWritten);
    const std::vector<Segment> all = StrokedSegments(FileLines(eps));
    // Of ten graphs only the ninth and tenth use the general colour, hence two curves of n_
    // segments. The lower plane is switched off, so the upper frame holds all curves.
    EXPECT_EQ(static_cast<int>(OfColour(all, EpsColourGeneralLine, 1000, 1800).size()), 2 * n_);
    EXPECT_EQ(static_cast<int>(OfColour(all, EpsColourLine3, 1000, 1800).size()), n_);
}

TEST_F(EpsTwissPlotsTest, BlackAndWhiteOutputDashesTheVerticalPlane) {
    StoreTwissGraph();
    SetDisplayCode("GT");
    MonochromeOutput = true;
    const std::string eps = Path("black.eps");
    ASSERT_EQ(WriteWindowEps(eps, betaScale_, dispScale_, 1, false, true, true, true), EpsWritten);
    std::map<std::string, int> dashes;
    for (const Segment& s : StrokedSegments(FileLines(eps))) {
        EXPECT_EQ(s.colour, "0 0 0");
        // Starting points left of the frame and the legend samples at y = -50 are kept out of the
        // count, leaving the curves and the other lines of the plot.
        if (s.x0 >= 200 && s.y0 > -50) ++dashes[s.dash];
    }
    // Beta and dispersion of each plane per unit, and one legend sample with the style of each plane.
    EXPECT_EQ(dashes["[15] 0"], 2 * n_);
    // Solid lines can only be bounded from below, because parts of the plot other than the
    // horizontal curves may be solid too. The dashed style belongs to the vertical curves alone
    // and is counted exactly.
    EXPECT_GE(dashes["[] 0"], 2 * n_);
    int legend = 0;
    for (const Segment& s : StrokedSegments(FileLines(eps))) {
        if (s.y0 != -50) continue;
        ++legend;
        // The horizontal plane's sample starts at x = 705 and is solid; the other one stands for
        // the vertical plane and must carry its dashes.
        EXPECT_EQ(s.dash, s.x0 == 705 ? "[] 0" : "[15] 0");
    }
    EXPECT_EQ(legend, 2);
}

TEST_F(EpsTwissPlotsTest, ClippedPositionsGetNoCurveButKeepTheirBarSymbol) {
    // The two arguments are the first and last position to draw. Positions 5 to n_ - 4 leave n_ -
    // 8 segments, four fewer at either end.
    StoreTwissGraph(5, n_ - 4);
    SetDisplayCode("GT");
    MonochromeOutput = false;
    const std::string eps = Path("clipped.eps");
    ASSERT_EQ(WriteWindowEps(eps, betaScale_, dispScale_, 1, false, true, false, true), EpsWritten);
    const std::vector<std::string> lines = FileLines(eps);
    const std::vector<Segment> beta = OfColour(StrokedSegments(lines), EpsColourLine1, 1000, 2000);
    ASSERT_EQ(static_cast<int>(beta.size()), n_ - 8);
    // The curve has to begin at the entrance of unit 5, not be shifted to the left edge of the
    // frame. The tolerance is half a drawing unit expressed in metres.
    EXPECT_NEAR((beta.front().x0 - 200) / (2000 / total_), S(5), 0.5 * total_ / 2000);
    int symbols = 0, magnets = 0;
    // Each bar symbol opens with exactly this line, so counting the lines counts the symbols.
    // Drifts have none, and a plot with dispersion has two bars, which explains the factor of two
    // below.
    for (const auto& l : lines) symbols += l == "gsave newpath";
    for (int i = 1; i <= n_; ++i) magnets += UnitType[i] != "DRIFT";
    EXPECT_EQ(symbols, 2 * magnets) << "every quadrupole and bend on both bars";
}

TEST_F(EpsTwissPlotsTest, EachDispersionBarShowsOnlyItsPlanesMonitorsAndCorrectors) {
    // Units of 1 m: a horizontal, a vertical and a combined monitor, then the correctors.
    const char* types[] = {"HPU", "VPU", "HVPU", "HCORR", "VCORR", "HVCOR", "DRIFT"};
    // The example ring is replaced by hand-set tables, so lengths and counts are given as plain
    // numbers from here on.
    ResetLatticeData(0, false);
    UnitCount = 7;
    for (int i = 1; i <= 7; ++i) {
        UnitType[i] = types[i - 1];
        UnitName[i] = types[i - 1];
        UnitLength[i] = 1.0;
        BetaX[i] = BetaZ[i] = 10;
        DispX[i] = 1;
    }
    // Position 8 is the exit of unit 7: the last curve segment ends there and needs a beta value.
    // The same slot of UnitLength takes the total of seven units of 1 m.
    BetaX[8] = BetaZ[8] = 10;
    UnitLength[8] = 7;
    StoreTwissGraph();
    ShowHMonitors = ShowVMonitors = ShowHCorrectors = ShowVCorrectors = true;
    MonochromeOutput = false;
    // Unit i runs from x = 200 + 2000 (i - 1) / 7; its symbols start there or at its middle.
    auto unitAt = [](long long x) { return static_cast<int>(std::floor((x - 200) * 7 / 2000.0 + 0.25)) + 1; };
    // In the dispersion plot a unit shows up only on the bar of a plane it acts in: the combined
    // types 3 and 6 on both, HPU and HCORR above, VPU and VCORR below. The GT plot does not
    // separate the planes. The drift, unit 7, is on no bar.
    const struct {
        const char* code;
        std::set<int> upper, lower;
    } cases[] = {
        {"DC", {1, 3, 4, 6}, {2, 3, 5, 6}},
        {"GT", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SetDisplayCode(c.code);
        const std::string eps = Path("bars.eps");
        ASSERT_EQ(WriteWindowEps(eps, 20, 2, 1, false, true, true, true), EpsWritten);
        const std::vector<std::string> lines = FileLines(eps);
        // The upper bar lies on the dispersion axis at 1400 in the DC plot but on the bottom line
        // of the beta frame at 1000 in the GT plot. The lower bar is at 400 in both.
        const int upperBar = std::string(c.code) == "DC" ? 1400 : 1000;
        std::set<int> upper, lower;
        bool inBar = false;
        for (const auto& l : lines) {
            // Only lines between the opening of a symbol and its closing grestore are read;
            // otherwise the starting points of the curves and the grid would be taken for symbols.
            // The end is tested last, so a closing line that also holds a moveto still counts.
            if (l == "gsave newpath") inBar = true;
            if (!inBar) continue;
            long long x = 0, y = 0;
            if (l.find(" moveto") != std::string::npos && std::sscanf(l.c_str(), "%lld %lld", &x, &y) == 2) {
                // The quarter unit added in unitAt absorbs the rounding of coordinates. Unit 4
                // starts at 1057.14, drawn as 1057: 857 x 7 / 2000 = 2.9995, which alone would
                // round down to unit 3, but 3.2495 gives unit 4. A symbol in the middle of a unit
                // reaches only about 0.75 and stays in it.
                if (std::llabs(y - upperBar) <= 75) upper.insert(unitAt(x));
                if (std::llabs(y - 400) <= 75) lower.insert(unitAt(x));
            }
            if (l.size() >= 8 && l.compare(l.size() - 8, 8, "grestore") == 0) inBar = false;
        }
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(lower, c.lower);
    }
    EXPECT_TRUE(ShowHMonitors && ShowVMonitors && ShowHCorrectors && ShowVCorrectors) << "flags restored";
}

TEST_F(EpsTwissPlotsTest, NormalisedDispersionLeavesAGapWhereBetaIsNotPositive) {
    ResetLatticeData(0, false);
    UnitCount = 4;
    // D / sqrt(beta) becomes 1, 1, undefined, -1 and 1 at the five positions. Units 2 and 3 each
    // have the undefined third position as an end, so only units 1 and 4 can be drawn.
    const double beta[] = {4, 1, 0, 4, 9}, disp[] = {2, 1, 0.5, -2, 3};
    for (int i = 1; i <= 5; ++i) {
        BetaX[i] = beta[i - 1];
        DispX[i] = disp[i - 1];
        BetaZ[i] = 1;
        if (i <= 4) {
            UnitType[i] = "DRIFT";
            UnitLength[i] = 1;
        }
    }
    UnitLength[5] = 4;
    StoreTwissGraph();
    SetDisplayCode("DC");
    MonochromeOutput = false;
    const std::string eps = Path("gap.eps");
    ASSERT_EQ(WriteWindowEps(eps, 2, 2, 1, false, true, false, true, true), EpsWritten);
    const std::vector<Segment> segs = OfColour(StrokedSegments(FileLines(eps)), EpsColourLine1, 1000, 1800);
    ASSERT_EQ(segs.size(), 2u) << "units 2 and 3 touch the position of beta 0";
    // D / sqrt(beta) x 400 / 2 about the axis 1400.
    EXPECT_EQ(segs[0].x0, 200);
    EXPECT_EQ(segs[0].y0, 1400 + 200);
    EXPECT_EQ(segs[0].y1, 1400 + 200);
    // Four units of 1 m share 2000 drawing units, so unit 4 starts at 200 + 3 x 500 = 1700. Its
    // curve runs from -1 to 1, which is 200 units below to 200 above the axis.
    EXPECT_EQ(segs[1].x0, 1700);
    EXPECT_EQ(segs[1].y0, 1400 - 200);
    EXPECT_EQ(segs[1].y1, 1400 + 200);
    // An undefined or infinite number would be printed into the file as one of these words, even
    // in a place the segment reader does not look at.
    const std::string content = ReadAll(eps);
    for (const char* bad : {"nan", "NaN", "inf", "Inf"}) EXPECT_EQ(content.find(bad), std::string::npos) << bad;
    // The checks above need no Ghostscript; only this last rendering is left out where it is not
    // installed.
    if (GhostscriptPresent()) {
        EXPECT_EQ(RenderPng(eps, Path("gap.png")).exitCode, 0);
    }
}

TEST_F(EpsTwissPlotsTest, LatticeNamesWithBracketsBackslashesOrLineBreaksStillRender) {
    SKIP_WITHOUT_GHOSTSCRIPT();
    StoreTwissGraph();
    SetDisplayCode("GT");
    // Each name holds characters with a meaning in PostScript: an unpaired bracket or a final
    // backslash upsets a string, and a line break would end the header comment and let "quit" run
    // as a command. Carriage return and line feed each become a blank, hence the two blanks in the
    // third case.
    const struct {
        const char* name;
        const char* creator;
    } cases[] = {
        {"ring(1)\\a)", "%%Creator: Latticor, lattice ring(1)\\a)"},
        {") show\\", "%%Creator: Latticor, lattice ) show\\"},
        {"x\r\nquit %(", "%%Creator: Latticor, lattice x  quit %("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LatticeName = c.name;
        const std::string eps = Path("named.eps");
        ASSERT_EQ(WriteWindowEps(eps, betaScale_, dispScale_, 1, false, true, true, true), EpsWritten);
        // The creator is the fourth header line, after the signature, the bounding box and the
        // title.
        EXPECT_EQ(FileLines(eps)[3], c.creator);
        const GsResult r = RenderPng(eps, Path("named.png"));
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.output, "");
        Pixels px;
        RenderPixels(eps, Path("named.ppm"), px);
        // An executed "quit" ends Ghostscript without an error, so the exit code and the empty
        // output alone do not show that the plot was drawn to its end.
        EXPECT_GT(px.NonWhite(), px.width * px.height / 50) << "the whole plot is drawn";
    }
}

}  // namespace
}  // namespace latticor::testing
