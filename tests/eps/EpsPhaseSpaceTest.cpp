// The phase-space pair plots, particle distributions and the real-space view as EPS files: every drawn point
// read back from the file maps onto the value it plots, and Ghostscript renders one file of each family.
#include <algorithm>
#include <climits>
#include <iostream>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "EpsTestSupport.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/GraphStore.h"
#include "platform/MessageBox.h"
#include "eps/EpsFile.h"
#include "eps/EpsWriter.h"
#include "optics/ArrayStatistics.h"

namespace latticor::testing {
namespace {

// One "x y moveto" / "lineto" / "lineto stroke" line, integer or real coordinates.
struct Cmd {
    double x = 0, y = 0;
    std::string op;
};
std::vector<Cmd> Commands(const std::vector<std::string>& lines) {
    std::vector<Cmd> out;
    for (const std::string& l : lines) {
        std::istringstream in(l);
        Cmd c;
        if (!(in >> c.x >> c.y)) continue;
        std::getline(in, c.op);
        if (c.op == " moveto" || c.op == " lineto" || c.op == " lineto stroke") out.push_back(c);
    }
    return out;
}

// Centres of the filled squares of side `side`, each after the colour statement in force.
struct Dot {
    double x, y;
    std::string colour;
};
std::vector<Dot> Squares(const std::vector<std::string>& lines, double side) {
    std::vector<Dot> out;
    std::string colour;
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        if (lines[k].find("setrgbcolor") != std::string::npos || lines[k].find("setgray") != std::string::npos)
            colour = lines[k];
        if (lines[k] != " newpath ") continue;
        const std::vector<Cmd> c = Commands({lines[k + 1]});
        if (c.size() == 1 && c[0].op == " moveto") out.push_back({c[0].x + side / 2, c[0].y + side / 2, colour});
    }
    return out;
}

// The closed outlines of the beam shapes: runs of points that a " closepath stroke" line ends.
std::vector<std::vector<Cmd>> Outlines(const std::vector<std::string>& lines) {
    std::vector<std::vector<Cmd>> out;
    std::vector<Cmd> run;
    for (const std::string& l : lines) {
        const std::vector<Cmd> c = Commands({l});
        if (c.size() == 1 && c[0].op == " moveto") run.clear();
        if (c.size() == 1 && c[0].op != " lineto stroke") run.push_back(c[0]);
        if (l == " closepath stroke") out.push_back(run);
    }
    return out;
}

class EpsPhaseSpaceTest : public EpsTest {
protected:
    void SetUp() override {
        EpsTest::SetUp();
        MonochromeOutput = false;
    }
    // WriteGraphEps as the pair windows call it.
    int Write(const std::string& code, const std::string& file, double hL, double vL, double hR, double vR,
              int graphNumber, bool allGraphs, bool showLeft, bool showRight, bool normalised, bool wall = false,
              int last = 0, int count = 0, double vMinL = 0, double vMinR = 0) {
        DisplayCode = code;
        int status = 0;
        WriteGraphEps(status, 1, last, vL, vR, vMinL, vMinR, hL, hR, 0, 0, graphNumber, count, allGraphs, wall,
                      file, normalised, showLeft, showRight, false, 4, 4);
        return status;
    }
    std::vector<std::string> FileLines(const std::string& path) { return Lines(ReadAll(path)); }
    static void StoreGraph(int family, int count) {
        int status = 0;
        SaveTempGraph(status, family, family + 1, count, 1, count - 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, false);
        ASSERT_EQ(status, 1);
    }
    // Particles 1..n at distinct points; particle `lost` takes the background colour.
    static void FillParticles(int n, int lost) {
        const std::uint32_t colours[] = {ScreenColourLine1, ScreenColourLine2, ScreenColourLine5, ScreenColourLine8};
        for (int i = 1; i <= n; ++i) {
            ParticleX[2 * i - 1] = 0.001 * i;
            ParticleX[2 * i] = -0.0002 * i;
            ParticleZ[2 * i - 1] = -0.0007 * i;
            ParticleZ[2 * i] = 0.0003 * i;
            ParticleInfo[i].Colour = static_cast<int>(i == lost ? ScreenColourBackground : colours[i % 4]);
        }
    }
};

// DP (plain and normalised) and GI curves: every stroked segment of the curve colour joins the points of two
// consecutive positions, read back through the scale of its graph.
TEST_F(EpsPhaseSpaceTest, StoredCurvesJoinTheTableValuesOfConsecutivePositions) {
    AnalyseExampleRing();
    const int n = UnitCount;
    for (int i = 1; i <= n + 1; ++i) {
        OrbitX[2 * i - 1] = 0.002 * std::sin(0.7 * i), OrbitX[2 * i] = 0.001 * std::cos(0.3 * i);
        OrbitZ[2 * i - 1] = -0.001 * std::cos(0.5 * i), OrbitZ[2 * i] = 0.0005 * std::sin(1.1 * i);
        ResultPairsX[2 * i - 1] = 3 * std::cos(0.2 * i), ResultPairsX[2 * i] = 2 * std::sin(0.2 * i);
        ResultPairsZ[2 * i - 1] = std::sin(0.4 * i), ResultPairsZ[2 * i] = -std::cos(0.4 * i);
    }
    StoreGraph(400, n + 1);
    StoreGraph(200, n + 1);
    StoreGraph(475, n + 1);
    struct Case {
        const char* code;
        bool normalised;
        double hL, vL, hR, vR;
    } cases[] = {{"DP", false, 4, 1, 1, 1}, {"DP", true, 2, 1, 1, 1}, {"GI", false, 0.004, 0.002, 0.002, 0.001},
                 {"GI", true, 0.002, 0.002, 0.001, 0.001}, {"GC", false, 4, 4, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.normalised ? " normalised" : ""));
        const std::string eps = Path("curve.eps");
        ASSERT_EQ(Write(c.code, eps, c.hL, c.vL, c.hR, c.vR, 1, false, true, true, c.normalised), EpsWritten);
        auto values = [&](int i, double v[4]) {
            if (c.code[1] == 'C') {
                v[0] = ResultPairsX[2 * i - 1], v[1] = ResultPairsX[2 * i];
                v[2] = ResultPairsZ[2 * i - 1], v[3] = ResultPairsZ[2 * i];
            } else if (c.code[0] == 'D') {
                v[0] = DispX[i], v[1] = DispPrimeX[i], v[2] = DispZ[i], v[3] = DispPrimeZ[i];
                if (c.normalised) NormalisedDispersion(v[0], v[1], v[2], v[3], i);
            } else {
                v[0] = OrbitX[2 * i - 1], v[1] = OrbitX[2 * i], v[2] = OrbitZ[2 * i - 1], v[3] = OrbitZ[2 * i];
                if (c.normalised) NormaliseCoords(v[0], v[1], v[2], v[3], i, 0);
            }
        };
        std::vector<Segment> left, right;
        for (const Segment& s : StrokedSegments(FileLines(eps)))
            if (s.colour == RgbOf(EpsColourLine1)) (s.x0 < 1100 ? left : right).push_back(s);
        // Positions 1..n stored with clip range 1..n: n segments per graph.
        ASSERT_EQ(left.size(), static_cast<std::size_t>(n));
        ASSERT_EQ(right.size(), static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            double a[4], b[4];
            values(k + 1, a);
            values(k + 2, b);
            const double sxL = 525 / c.hL, syL = 525 / c.vL, sxR = 525 / c.hR, syR = 525 / c.vR;
            EXPECT_NEAR((left[k].x0 - 525) / sxL, a[0], 0.5 / sxL);
            EXPECT_NEAR((left[k].y0 - 525) / syL, a[1], 0.5 / syL);
            EXPECT_NEAR((left[k].x1 - 525) / sxL, b[0], 0.5 / sxL);
            EXPECT_NEAR((left[k].y1 - 525) / syL, b[1], 0.5 / syL);
            EXPECT_NEAR((right[k].x0 - 1680) / sxR, a[2], 0.5 / sxR);
            EXPECT_NEAR((right[k].y1 - 525) / syR, b[3], 0.5 / syR);
        }
    }
    // Only the right graph: nothing of the left one, the right items where they were.
    const std::string eps = Path("right.eps");
    ASSERT_EQ(Write("DP", eps, 4, 1, 1, 1, 1, false, false, true, false), EpsWritten);
    const std::vector<std::string> texts = ShownTexts(FileLines(eps));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Dx [m]"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Dz [m]"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Vertical dispersion"), 1);
    for (const Segment& s : StrokedSegments(FileLines(eps))) EXPECT_GE(std::min(s.x0, s.x1), 1155);
    // A graph that is not stored is an unreadable graph.
    AnswerBoxes(IDOK);
    EXPECT_EQ(Write("GC", Path("gc.eps"), 1, 1, 1, 1, 2, false, true, true, false), EpsGraphUnreadable);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "ABORTING");
    EXPECT_FALSE(std::filesystem::exists(Path("gc.eps")));
}

// A lost-particle marker at a tiny scale and a zero full scale: the file is still written, every coordinate
// within 32 bits, a zero scale puts its axis on the centre.
TEST_F(EpsPhaseSpaceTest, FarAndZeroScaledCoordinatesNeverStopTheWriter) {
    UnitCount = 4;
    for (int i = 1; i <= 5; ++i) OrbitX[2 * i - 1] = 0.001 * i, OrbitX[2 * i] = 0.0001, OrbitZ[2 * i - 1] = 0.001;
    OrbitX[5] = 999.0;
    StoreGraph(200, 5);
    const std::string eps = Path("far.eps");
    ASSERT_EQ(Write("GI", eps, 1e-12, 0, 1e-3, 1e-3, 1, false, true, true, false), EpsWritten);
    bool farSeen = false;
    for (const Cmd& c : Commands(FileLines(eps))) {
        EXPECT_LE(std::fabs(c.x), INT_MAX);
        EXPECT_LE(std::fabs(c.y), INT_MAX);
        farSeen |= c.x > 1e8;
    }
    EXPECT_TRUE(farSeen);
    // The left vertical scale is 0: every left curve point lies on y = 525.
    for (const Segment& s : StrokedSegments(FileLines(eps)))
        if (s.colour == RgbOf(EpsColourLine1) && s.x0 < 1100 && s.x0 > -1e8) {
            EXPECT_EQ(s.y0, 525);
        }
    // Particles at a zero scale too.
    FillParticles(3, 0);
    EXPECT_EQ(Write("D2", Path("zero.eps"), 0, 0, 0, 0, 1, false, true, true, false, false, 0, 3), EpsWritten);
    EXPECT_EQ(Write("D1", Path("zero1.eps"), 0, 0, 0, 0, 1, false, true, true, false, false, 0, 3), EpsWritten);
}

// Coupling vectors: the initial (JR) and, for FJ, the chain of the chosen fit contributions and the final
// vectors, each graph with its own scales, labelled when the tag switch is on.
TEST_F(EpsPhaseSpaceTest, CouplingVectorsEndAtTheirCoefficients) {
    CouplingData.InitialReC = 0.01, CouplingData.InitialImC = -0.005;
    CouplingData.InitialReK = 0.002, CouplingData.InitialImK = 0.003;
    CouplingData.FinalReC = 0.001, CouplingData.FinalImC = 0.0005;
    CouplingData.FinalReK = -0.001, CouplingData.FinalImK = 0.001;
    for (int k = 1; k <= 6; ++k)
        for (int j = 1; j <= 4; ++j) CouplingData.FitContribution[k][j] = 0.001 * k * (j % 2 ? 1 : -1);
    CouplingData.ShowTags = true;
    CoupFitDiff = true;  // sets 1 and 2 only
    const double hL = 0.02, vL = 0.01, hR = 0.005, vR = 0.01;
    auto end = [](double re, double im, int cx, double h, double v) {
        return std::pair<long long, long long>{std::llrint(re * 525 / h) + cx, std::llrint(im * 525 / v) + 525};
    };
    const std::string jr = Path("jr.eps");
    ASSERT_EQ(Write("JR", jr, hL, vL, hR, vR, 1, false, true, true, false), EpsWritten);
    std::vector<Segment> initial;
    for (const Segment& s : StrokedSegments(FileLines(jr)))
        if (s.colour == RgbOf(EpsColourLine4)) initial.push_back(s);
    ASSERT_EQ(initial.size(), 2u);
    EXPECT_EQ(std::pair(initial[0].x1, initial[0].y1), end(0.01, -0.005, 525, hL, vL));
    EXPECT_EQ(std::pair(initial[1].x0, initial[1].y0), std::pair(1680LL, 525LL));
    EXPECT_EQ(std::pair(initial[1].x1, initial[1].y1), end(0.002, 0.003, 1680, hR, vR));

    const std::string fj = Path("fj.eps");
    ASSERT_EQ(Write("FJ", fj, hL, vL, hR, vR, 1, false, true, true, false, true), EpsWritten);
    std::vector<Segment> chain, final;
    for (const Segment& s : StrokedSegments(FileLines(fj))) {
        if (s.colour == RgbOf(EpsColourLine7)) chain.push_back(s);
        if (s.colour == RgbOf(EpsColourLine6)) final.push_back(s);
    }
    const auto& f = CouplingData.FitContribution;
    ASSERT_EQ(chain.size(), 4u);
    // C: from the end of the initial C through set 1 to set 2; K likewise with the right scales.
    EXPECT_EQ(std::pair(chain[0].x0, chain[0].y0), end(0.01, -0.005, 525, hL, vL));
    EXPECT_EQ(std::pair(chain[1].x1, chain[1].y1),
              end(0.01 + f[1][1] + f[2][1], -0.005 + f[1][2] + f[2][2], 525, hL, vL));
    EXPECT_EQ(std::pair(chain[2].x0, chain[2].y0), end(0.002, 0.003, 1680, hR, vR));
    EXPECT_EQ(std::pair(chain[3].x1, chain[3].y1),
              end(0.002 + f[1][3] + f[2][3], 0.003 + f[1][4] + f[2][4], 1680, hR, vR));
    ASSERT_EQ(final.size(), 2u);
    EXPECT_EQ(std::pair(final[1].x1, final[1].y1), end(-0.001, 0.001, 1680, hR, vR));
    const std::vector<std::string> texts = ShownTexts(FileLines(fj));
    for (const char* t : {"Initial", "Final", "1", "2"}) EXPECT_EQ(std::count(texts.begin(), texts.end(), t), 2) << t;
    for (const char* t : {"Re. C", "Im. K", "Difference resonance Qx-Qz=0"})
        EXPECT_EQ(std::count(texts.begin(), texts.end(), t), 1) << t;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "3"), 0);
    // Without the fit-vector switch only the initial and final vectors.
    ASSERT_EQ(Write("FJ", fj, hL, vL, hR, vR, 1, false, true, true, false, false), EpsWritten);
    int teal = 0;
    for (const Segment& s : StrokedSegments(FileLines(fj))) teal += s.colour == RgbOf(EpsColourLine7);
    EXPECT_EQ(teal, 0);
}

// Particles: one square per live particle in each shown graph, centred on its (normalised for D3) point,
// in the colour of the screen-colour translation; the store is left as it was; one particle of the
// distribution window comes from the particle store, of the map window from the map store.
TEST_F(EpsPhaseSpaceTest, ParticleSquaresStandOnTheirPhaseSpacePoints) {
    AnalyseExampleRing();
    FillParticles(6, 4);
    const auto before = ParticleX;
    const double h = 0.01, v = 0.002;
    for (const char* code : {"D2", "D3"}) {
        SCOPED_TRACE(code);
        const bool norm = code[1] == '3';
        const std::string eps = Path("d.eps");
        ASSERT_EQ(Write(code, eps, h, v, h, v, 1, false, true, true, norm, false, 0, 6), EpsWritten);
        const std::vector<Dot> dots = Squares(FileLines(eps), 2);
        ASSERT_EQ(dots.size(), 10u);  // 5 live particles, two graphs
        int d = 0;
        for (int i = 1; i <= 6; ++i) {
            if (i == 4) continue;
            double x = ParticleX[2 * i - 1], xp = ParticleX[2 * i], z = ParticleZ[2 * i - 1], zp = ParticleZ[2 * i];
            if (norm) NormaliseCoords(x, xp, z, zp, 1, 0);
            const double s = 525 / h, t = 525 / v;
            EXPECT_NEAR((dots[d].x - 525) / s, x, 0.51 / s);
            EXPECT_NEAR((dots[d].y - 525) / t, xp, 0.51 / t);
            EXPECT_NEAR((dots[d + 1].x - 1680) / s, z, 0.51 / s);
            EXPECT_NEAR((dots[d + 1].y - 525) / t, zp, 0.51 / t);
            EXPECT_EQ(dots[d].colour, dots[d + 1].colour);
            d += 2;
        }
        EXPECT_EQ(dots[0].colour, "0 0 1 setrgbcolor");  // particle 1: screen colour 2
        EXPECT_EQ(dots[2].colour, "0 1 0 setrgbcolor");  // particle 2: screen colour 5
    }
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(ParticleX[k], before[k]);

    // One particle: the distribution window draws it from the store, the map window draws the map points.
    MapPoints[1] = {0.005, 0, 0, 0, 0};
    MapPoints[2] = {-0.005, 0.001, 0, 0, 0};
    MapPoints[3] = {0.0025, 0, 0, 0, 0};
    const std::string one = Path("one.eps");
    ASSERT_EQ(Write("D2", one, h, v, h, v, 1, false, true, false, false, false, 3, 1), EpsWritten);
    std::vector<Dot> dots = Squares(FileLines(one), 2);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_NEAR(dots[0].x, 525 + 0.001 * 525 / h, 0.5);
    ASSERT_EQ(Write("PM", one, h, v, h, v, 1, false, true, false, false, false, 3, 1), EpsWritten);
    dots = Squares(FileLines(one), 2);
    ASSERT_EQ(dots.size(), 3u);
    EXPECT_NEAR(dots[1].x, 525 - 262.5, 0.5);
    EXPECT_NEAR(dots[1].y, 525 + 262.5, 0.5);
    EXPECT_EQ(dots[1].colour, "1 0 0 setrgbcolor");
    // A separatrix search passes -999 particles and its clip range: the separatrices are drawn as on the
    // screen, the on-resonance one in the horizontal graph, the off-resonance one in both, none of the stored
    // particles, and nothing beyond 1.2 times a half-range.
    ResultPairsX[1] = 0.004, ResultPairsX[2] = 0.001;
    ResultPairsX[3] = -0.002, ResultPairsX[4] = 0;
    ResultPairsX[5] = 0.5, ResultPairsX[6] = 0;  // far outside the frame
    ResultPairsX[7] = 0.003, ResultPairsX[8] = 0;  // past the clip
    ResultPairsLong[1] = 0.001, ResultPairsLong[2] = -0.001, ResultPairsZ[1] = 0.002, ResultPairsZ[2] = 0;
    ResultPairsLong[2001] = -0.003, ResultPairsLong[2002] = 0, ResultPairsZ[2001] = 0, ResultPairsZ[2002] = 0.001;
    for (int k = 1002; k <= 1251; ++k) ResultPairsLong[2 * k - 1] = 1;  // the rest of the waiting beam off the frame
    DisplayCode = "PM";
    int status = 0;
    WriteGraphEps(status, 3, 1, v, v, -v, -v, h, h, 0, 0, 1, -999, false, false, one, false, true, true, false, 4, 4);
    ASSERT_EQ(status, EpsWritten);
    dots = Squares(FileLines(one), 2);
    ASSERT_EQ(dots.size(), 6u);  // two on-resonance points, two off-resonance pairs in both graphs
    EXPECT_NEAR(dots[0].x, 525 + 0.004 * 525 / h, 0.5);
    EXPECT_NEAR(dots[0].y, 525 + 0.001 * 525 / v, 0.5);
    EXPECT_NEAR(dots[1].x, 525 - 0.002 * 525 / h, 0.5);
    EXPECT_EQ(dots[0].colour, "1 0 0 setrgbcolor");
    EXPECT_NEAR(dots[2].x, 525 + 0.001 * 525 / h, 0.5);
    EXPECT_NEAR(dots[3].x, 1680 + 0.002 * 525 / h, 0.5);
    EXPECT_EQ(dots[2].colour, "0 0 1 setrgbcolor");
    EXPECT_NEAR(dots[4].x, 525 - 0.003 * 525 / h, 0.5);
    EXPECT_NEAR(dots[5].y, 525 + 0.001 * 525 / v, 0.5);
    for (int k = 1; k <= 8; ++k) ResultPairsX[k] = 0;
}

// Wall lines stand at the walls of the position in each graph and are left out beyond the frame.
TEST_F(EpsPhaseSpaceTest, WallLinesMarkTheChamberInsideTheFrame) {
    AnalyseExampleRing();
    WallsX[1] = -0.004, WallsX[2] = 0.02;  // the right wall lies beyond the 0.01 m frame
    WallsZ[1] = -0.003, WallsZ[2] = 0.003;
    const std::string eps = Path("walls.eps");
    ASSERT_EQ(Write("D2", eps, 0.01, 0.002, 0.01, 0.002, 1, false, true, true, false, true, 0, 0), EpsWritten);
    std::vector<long long> xs;
    for (const Segment& s : StrokedSegments(FileLines(eps)))
        if (s.colour == RgbOf(EpsColourPipe) && s.y0 == 0 && s.y1 == 1050) xs.push_back(s.x0);
    EXPECT_EQ(xs, (std::vector<long long>{525 - 210, 1680 - 158, 1680 + 158}));
}

// The real-space view: a particle at the centre spans 998..1002, colours by the translation table, one grey
// statement in black-and-white, a round chamber meets the axes at its walls, lost particles are absent.
TEST_F(EpsPhaseSpaceTest, RealSpaceSquaresAndChamber) {
    AnalyseExampleRing();
    FillParticles(3, 3);
    ParticleX[1] = 0, ParticleZ[1] = 0;
    ParticleInfo[1].Colour = static_cast<int>(ScreenColourLine2);
    WallsX[1] = -0.05, WallsX[2] = 0.05, WallsZ[1] = -0.05, WallsZ[2] = 0.05;
    ChamberShape1[1] = ChamberShape2[1] = ChamberShape3[1] = ChamberShape4[1] = 'E';
    const std::string eps = Path("d1.eps");
    ASSERT_EQ(Write("D1", eps, 0, 0.1, 0, 0, 1, false, true, false, false, true, 0, 3), EpsWritten);
    const std::vector<std::string> lines = FileLines(eps);
    const std::vector<Dot> dots = Squares(lines, 4);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].x, 1000);
    EXPECT_EQ(dots[0].y, 1000);
    EXPECT_EQ(dots[0].colour, "0 0 1 setrgbcolor");
    EXPECT_NEAR((dots[1].x - 1000) / 1e4, 0.002, 1e-4);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "998 998 moveto"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1002 1002 lineto"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "(Beam Distribution in Real Space) show"), lines.end());
    // The chamber: each quadrant's path starts or ends on the axes at the walls, 500 units from the centre.
    const std::vector<Cmd> cmds = Commands(lines);
    int onWalls = 0;
    for (const Cmd& c : cmds)
        if ((c.y == 1000 && std::fabs(c.x - 1000) == 500) || (c.x == 1000 && std::fabs(c.y - 1000) == 500)) ++onWalls;
    EXPECT_GE(onWalls, 8);
    // Every chamber point lies on the circle of radius 500 (to the rounding).
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k] == "1500 1000 moveto") {
            for (std::size_t j = k; j < lines.size() && lines[j] != " stroke"; ++j) {
                const std::vector<Cmd> c = Commands({lines[j]});
                ASSERT_EQ(c.size(), 1u);
                EXPECT_NEAR(std::hypot(c[0].x - 1000, c[0].y - 1000), 500, 1.5);
            }
        }
    MonochromeOutput = true;
    ASSERT_EQ(Write("D1", eps, 0, 0.1, 0, 0, 1, false, true, false, false, false, 0, 3), EpsWritten);
    const std::string text = ReadAll(eps);
    std::size_t grey = 0;
    for (std::size_t p = text.find(" 0 setgray"); p != std::string::npos; p = text.find(" 0 setgray", p + 1)) ++grey;
    EXPECT_EQ(grey, 1u);
    EXPECT_EQ(text.find("0 0 1 setrgbcolor"), std::string::npos);
}

// AP: the beam ellipse of each plane at the position, every point on gamma u^2 + 2 alpha u u' + beta u'^2 =
// N^2 eps; with dispersion and a momentum spread two more displaced by the spread part; a beam centre of half
// the full scale moves the ellipse to 787.5; coupled and bunched without dispersion equals coupled alone.
TEST_F(EpsPhaseSpaceTest, BeamEllipsesOfTheEnvelopePhaseSpace) {
    AnalyseExampleRing();
    const int p = 3;
    EmittanceX[p] = 4, EmittanceZ[p] = 1, SigmasX = 2, SigmasZ = 1.5;
    DispX[p] = 0, DispZ[p] = 0, EnvelopeCentreX[p] = 0, EnvelopeCentreZ[p] = 0;
    ResultPairsX[2 * p] = 0.002;
    const double hL = 0.02, vL = 0.004, hR = 0.01, vR = 0.002;
    const std::string eps = Path("ap.eps");
    auto write = [&](bool coupled) {
        DisplayCode = "AP";
        int status = 0;
        WriteGraphEps(status, 1, 0, vL, vR, 0, 0, hL, hR, 0, 0, p, 0, false, false, eps, coupled, true, true, false,
                      4, 4);
        return status;
    };
    ASSERT_EQ(write(false), EpsWritten);
    std::vector<std::vector<Cmd>> shapes = Outlines(FileLines(eps));
    ASSERT_EQ(shapes.size(), 2u) << "one ellipse per plane without dispersion";
    // Each point read back through its graph's scales lies on its plane's ellipse (tolerance: the 23-digit reals).
    const struct {
        double beta, alpha, eps, sigmas, h, v, centre;
    } planes[2] = {{BetaX[p], AlphaX[p], 4, 2, hL, vL, 525}, {BetaZ[p], AlphaZ[p], 1, 1.5, hR, vR, 1680}};
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(shapes[k].size(), 32u);
        const auto& e = planes[k];
        const double gamma = (1 + e.alpha * e.alpha) / e.beta, bound = e.sigmas * e.sigmas * e.eps * 1e-6;
        for (const Cmd& c : shapes[k]) {
            const double u = (c.x - e.centre) * e.h / 525, up = (c.y - 525) * e.v / 525;
            EXPECT_NEAR(gamma * u * u + 2 * e.alpha * u * up + e.beta * up * up, bound, 1e-6 * bound);
        }
    }
    // Dispersion with a momentum spread part: three ellipses, the outer two 0.002 m either side.
    DispX[p] = 1.5;
    EnvelopeCentreX[p] = 0.5 * hL;
    ASSERT_EQ(write(false), EpsWritten);
    shapes = Outlines(FileLines(eps));
    ASSERT_EQ(shapes.size(), 4u);
    auto centreX = [](const std::vector<Cmd>& s) {
        double sum = 0;
        for (const Cmd& c : s) sum += c.x;
        return sum / s.size();
    };
    EXPECT_NEAR(centreX(shapes[0]), 787.5, 1e-6);
    EXPECT_NEAR(centreX(shapes[1]) - 787.5, -0.002 * 525 / hL, 1e-6);
    EXPECT_NEAR(centreX(shapes[2]) - 787.5, 0.002 * 525 / hL, 1e-6);
    EXPECT_NE(FileLines(eps)[0].find("EPSF"), std::string::npos);
    // Coupled: the ellipses of the sigma matrix; a bunched beam without dispersion draws the same ones.
    DispX[p] = DispPrimeX[p] = DispZ[p] = DispPrimeZ[p] = 0;
    EnvelopeCentreX[p] = 0;
    Sigma11[p] = 16, Sigma12[p] = -2, Sigma22[p] = 0.5, Sigma33[p] = 9, Sigma34[p] = 1, Sigma44[p] = 0.25;
    ASSERT_EQ(write(true), EpsWritten);
    shapes = Outlines(FileLines(eps));
    ASSERT_EQ(shapes.size(), 2u);
    BunchedBeam = true;
    BetaLong[p] = 10, AlphaLong[p] = 0, EmittanceLong[p] = 50;
    ASSERT_EQ(write(true), EpsWritten);
    BunchedBeam = false;
    const std::vector<std::vector<Cmd>> bunched = Outlines(FileLines(eps));
    ASSERT_EQ(bunched.size(), 2u);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 32; ++j) {
            EXPECT_NEAR(bunched[k][j].x, shapes[k][j].x, 1e-9);
            EXPECT_NEAR(bunched[k][j].y, shapes[k][j].y, 1e-9);
        }
    // sigma11 = eps beta [mm2]: the widest point of the horizontal ellipse is sigmas sqrt(sigma11) mm.
    double widest = 0;
    for (const Cmd& c : shapes[0]) widest = std::max(widest, std::fabs(c.x - 525) * hL / 525);
    EXPECT_NEAR(widest, 2 * 4e-3, 2 * 4e-3 * (1 - std::cos(std::numbers::pi / 32)));
}

// AR: the envelope's cross-section as a rectangle on the envelope edges or an ellipse inside it, the coupled
// shape tilted by the x-z correlation, the two momentum-spread images of an unbunched beam with their band.
TEST_F(EpsPhaseSpaceTest, RealSpaceBeamShapeOfTheEnvelope) {
    AnalyseExampleRing();
    const int p = 2;
    EnvelopeCentreX[p] = 0.01, EnvelopeCentreZ[p] = -0.005;
    ResultPairsX[2 * p - 1] = 0.02, ResultPairsZ[2 * p - 1] = 0.01;
    ResultPairsX[2 * p] = ResultPairsZ[2 * p] = 0;
    MomentumSpread[p] = 0;
    const std::string eps = Path("ar.eps");
    auto write = [&](bool coupled, bool elliptical) {
        DisplayCode = "AR";
        int status = 0;
        WriteGraphEps(status, 1, 0, 0.05, 0.05, 0, 0, 0, 0, 0, 0, p, 0, false, false, eps, coupled, true, false,
                      elliptical, 4, 4);
        return status;
    };
    const double s = 1000 / 0.05;
    ASSERT_EQ(write(false, false), EpsWritten);
    std::vector<std::string> lines = FileLines(eps);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "(Beam Ellipses in Real Space) show"), lines.end());
    std::vector<std::vector<Cmd>> shapes = Outlines(lines);
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_EQ(shapes[0].size(), 4u);
    const double left = 1000 + s * -0.01, right = 1000 + s * 0.03, lower = 1000 + s * -0.015, upper = 1000 + s * 0.005;
    const double corners[4][2] = {{right, upper}, {right, lower}, {left, lower}, {left, upper}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(shapes[0][k].x, corners[k][0], 1e-9) << k;
        EXPECT_NEAR(shapes[0][k].y, corners[k][1], 1e-9) << k;
    }
    // Elliptical: 32 points on the ellipse inscribed in that rectangle.
    ASSERT_EQ(write(false, true), EpsWritten);
    shapes = Outlines(FileLines(eps));
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_EQ(shapes[0].size(), 32u);
    for (const Cmd& c : shapes[0]) {
        const double u = (c.x - (left + right) / 2) / ((right - left) / 2), v = (c.y - (lower + upper) / 2) / ((upper - lower) / 2);
        EXPECT_NEAR(u * u + v * v, 1, 1e-9);
    }
    // Coupled: an x-z correlation tilts the ellipse; its extent in x is sigmas-x times sqrt(sigma11).
    Sigma11[p] = 4, Sigma13[p] = 1.5, Sigma33[p] = 1, SigmasX = 2, SigmasZ = 2;
    ASSERT_EQ(write(true, true), EpsWritten);
    shapes = Outlines(FileLines(eps));
    ASSERT_EQ(shapes.size(), 1u);
    double widest = 0;
    bool tilted = false;
    for (const Cmd& c : shapes[0]) {
        widest = std::max(widest, std::fabs(c.x - (left + right) / 2) / s);
        tilted = tilted || ((c.x - (left + right) / 2) * (c.y - (lower + upper) / 2) > 1);
    }
    EXPECT_NEAR(widest, 2 * 2e-3, 4e-3 * (1 - std::cos(std::numbers::pi / 32)));
    EXPECT_TRUE(tilted) << "a positive correlation leans the ellipse into the first quadrant";
    // Unbunched with a momentum spread and dispersion: the images at the centre plus and minus the spread parts
    // and four band lines between them in 1 0 1.
    ResultPairsX[2 * p] = 0.004, ResultPairsZ[2 * p] = 0.001;
    MomentumSpread[p] = 0.001;
    DispX[p] = 1;
    ASSERT_EQ(write(false, false), EpsWritten);
    lines = FileLines(eps);
    shapes = Outlines(lines);
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_NEAR(shapes[1][0].x - shapes[0][0].x, s * 0.004, 1e-9);
    EXPECT_NEAR(shapes[2][0].y - shapes[0][0].y, -s * 0.001, 1e-9);
    const auto band = std::find(lines.begin(), lines.end(), "1 0 1 setrgbcolor");
    ASSERT_NE(band, lines.end());
    int strokes = 0;
    for (auto it = band; it != lines.end() && *it != "grestore"; ++it) strokes += it->ends_with(" lineto stroke");
    EXPECT_EQ(strokes, 4);
    // Both render to a picture.
    if (!GhostscriptPresent()) return;
    for (const char* code : {"AR", "AP"}) {
        SCOPED_TRACE(code);
        const std::string file = Path(std::string(code) + "_render.eps");
        DisplayCode = code;
        const bool ar = DisplayCode.view() == "AR";
        const double h = ar ? 0 : 0.01, v = ar ? 0.05 : 0.002;
        int status = 0;
        WriteGraphEps(status, 1, 0, v, v, 0, 0, h, h, 0, 0, p, 0, false, true, file, false, true, true, true, 4, 4);
        ASSERT_EQ(status, EpsWritten);
        std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
        const std::string png = std::string(LATTICOR_SCREENSHOT_DIR) + "/eps_envelope_" + code + ".png";
        EXPECT_EQ(RenderPng(file, png).exitCode, 0);
        Pixels px;
        ASSERT_EQ(RenderPixels(file, Path("r.ppm"), px).exitCode, 0);
        EXPECT_GT(px.NonWhite(), 100);
        EXPECT_GT(px.Near(255, 0, 0), 0) << "the red beam shape";
    }
}

// The dp/p view of the tune window: a square per off-momentum orbit at (dp/p, tune) with the vertical axis
// from the window's lower tune end, the on-momentum one larger, joined in the order of dp/p; a line window
// plots phases instead of tunes.
TEST_F(EpsPhaseSpaceTest, TuneAgainstMomentumPointsStandAtTheirTunes) {
    const double pi = std::acos(-1.0);
    WorkingWindow = "ring";
    ClosedRing = true;
    OffAxisCount = 3;
    const double dpp[3] = {0.002, 0, -0.002}, qx[3] = {4.25, 4.3, 4.35}, qz[3] = {4.7, 4.72, 4.74};
    for (int i = 1; i <= 3; ++i) {
        OffAxisOrbits[i].DpP = dpp[i - 1];
        OffAxisOrbits[i].PhaseX = 2 * pi * qx[i - 1];
        OffAxisOrbits[i].PhaseZ = 2 * pi * qz[i - 1];
    }
    const std::string eps = Path("qp.eps");
    ASSERT_EQ(Write("QP", eps, 0.004, 4.5, 0.004, 5.0, 1, false, true, true, false, false, 0, 0, 4.0, 4.5),
              EpsWritten);
    const std::vector<std::string> lines = FileLines(eps);
    const std::vector<std::string> texts = ShownTexts(lines);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), EpsLabel(4.0, 5)), 1);  // the left lower tune end
    std::vector<Dot> left, right;
    for (const Dot& d : Squares(lines, 0)) (d.x < 1100 ? left : right).push_back(d);
    ASSERT_EQ(left.size(), 3u);
    ASSERT_EQ(right.size(), 3u);
    // Sorted by dp/p: -0.002, 0, 0.002. Corners are the centre less the half side (15 on momentum, else 10).
    for (int k = 0; k < 3; ++k) {
        const int i = 2 - k;
        const double h = dpp[i] == 0 ? 15 : 10;
        EXPECT_NEAR((left[k].x + h - 525) * 0.004 / 525, dpp[i], 1e-5);
        EXPECT_NEAR((left[k].y + h) * 0.5 / 1050 + 4.0, qx[i], 1e-3);
        EXPECT_NEAR((right[k].y + h) * 0.5 / 1050 + 4.5, qz[i], 1e-3);
    }
    // One joining polyline per graph, through the centres of its three points.
    int joins = 0;
    for (std::size_t j = 0; j + 3 < lines.size(); ++j) {
        if (lines[j] != RgbOf(EpsColourLine5) + " setrgbcolor") continue;
        const std::vector<Dot>& g = joins == 0 ? left : right;
        const std::vector<Cmd> c = Commands({lines[j + 1], lines[j + 2], lines[j + 3]});
        ASSERT_EQ(c.size(), 3u);
        EXPECT_EQ(c[2].op, " lineto stroke");
        for (int k = 0; k < 3; ++k) EXPECT_EQ(c[k].x, g[k].x + (k == 1 ? 15 : 10));
        ++joins;
    }
    EXPECT_EQ(joins, 2);
}

// One file of each family renders with Ghostscript to a non-blank picture of its bounding box.
TEST_F(EpsPhaseSpaceTest, GhostscriptRendersEachFamily) {
    SKIP_WITHOUT_GHOSTSCRIPT();
    AnalyseExampleRing();
    StoreGraph(400, UnitCount + 1);
    FillParticles(50, 7);
    for (int i = 1; i <= 20; ++i) MapPoints[i] = {0.004 * std::cos(i), 0.001 * std::sin(i), 0.002 * std::sin(i), 0, 0};
    CouplingData.InitialReC = 0.01, CouplingData.InitialImC = 0.004;
    CouplingData.InitialReK = -0.01, CouplingData.InitialImK = 0.006;
    struct Case {
        const char* code;
        double h, v;
        int count;
    } cases[] = {{"DP", 4, 1, 0}, {"JR", 0.02, 0.02, 0}, {"QP", 0.01, 5, 0}, {"D2", 0.06, 0.006, 50},
                 {"PM", 0.006, 0.002, 1}, {"D1", 0, 0.06, 50}, {"PO", 0, 0.006, 1}};
    std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string eps = Path(std::string(c.code) + ".eps");
        ASSERT_EQ(Write(c.code, eps, c.h, c.v, c.h, c.v, 1, false, true, true, false, true, 20, c.count, -c.v,
                        -c.v), EpsWritten);
        const std::string png = std::string(LATTICOR_SCREENSHOT_DIR) + "/eps_phase_" + c.code + ".png";
        const GsResult r = RenderPng(eps, png);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        int w = 0, hgt = 0;
        ASSERT_TRUE(PngSize(png, w, hgt));
        Pixels px;
        ASSERT_EQ(RenderPixels(eps, Path("p.ppm"), px).exitCode, 0);
        EXPECT_GT(px.NonWhite(), 100);
    }
}

}  // namespace
}  // namespace latticor::testing
