// The loss histogram as an EPS file: Ghostscript renders it, the bars map back to the loss counts of each unit,
// and only the graphs that the bounding box holds are drawn.
#include <string>
#include <vector>

#include "EpsTestSupport.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "eps/EpsWriter.h"

namespace latticor::testing {
namespace {

class EpsLossHistogramTest : public EpsTest {
protected:
    void SetUp() override {
        EpsTest::SetUp();
        AnalyseExampleRing();
        MonochromeOutput = false;
        // The odd index holds the loss at the negative wall and the even one that at the positive
        // wall. Unit 5 gets -1 and 5 horizontally, -2 and 2 vertically. No value exceeds 6, which
        // stays within the full scale of 10 passed by Write.
        for (int i = 1; i <= UnitCount; ++i) {
            ResultPairsX[2 * i - 1] = -(i % 4);
            ResultPairsX[2 * i] = i % 7;
            ResultPairsZ[2 * i - 1] = -(i % 3);
            ResultPairsZ[2 * i] = 2 * (i % 2);
        }
        SetDisplayCode("L1");
    }
    int Write(const std::string& file, bool showUpper, bool showLower) {
        int status = 0;
        WriteGraphEps(status, 1, UnitCount, 10, 10, 0, 0, UnitLength[UnitCount + 1], 0, 0, 0, 1, UnitCount, false,
                      false, file, false, showUpper, showLower, false, 10, 4);
        return status;
    }
    // The filled bars of the file: x0, y of the base, x1, y of the top.
    struct Bar {
        long long x0, base, x1, top;
    };
    static std::vector<Bar> Bars(const std::string& text) {
        const auto lines = Lines(text);
        std::vector<Bar> out;
        // The bound keeps the lookahead of up to three lines inside the list.
        for (std::size_t i = 0; i + 5 < lines.size(); ++i) {
            if (lines[i] != " newpath ") continue;
            Bar b{};
            long long x = 0, y = 0;
            // The first point gives the left edge and base, the second the top and the third the
            // right edge. Coordinates that repeat are read into x and y and dropped.
            std::sscanf(lines[i + 1].c_str(), "%lld %lld", &b.x0, &b.base);
            std::sscanf(lines[i + 2].c_str(), "%lld %lld", &x, &b.top);
            std::sscanf(lines[i + 3].c_str(), "%lld %lld", &b.x1, &y);
            out.push_back(b);
        }
        return out;
    }
    // Page x of the end of unit i, with X(0) = 200 as the left edge. If the total length is 100
    // and the units so far add up to 25, the result is 200 + 500 = 700.
    long long X(int i) const {
        double s = 0;
        for (int k = 1; k <= i; ++k) s += UnitLength[k];
        return 200 + Round(s * 2000 / UnitLength[UnitCount + 1]);
    }
};

TEST_F(EpsLossHistogramTest, BarsStandForTheLossesOfEachUnit) {
    const std::string eps = Path("losses.eps");
    ASSERT_EQ(Write(eps, true, true), EpsWritten);
    const std::string text = ReadAll(eps);
    const auto bars = Bars(text);
    ASSERT_EQ(bars.size(), 4u * UnitCount) << "four bars per unit, also of zero height";
    // Every fifth unit is sampled; the total count above and the right edge below cover the rest
    // of the row.
    for (int i = 1; i <= UnitCount; i += 5) {
        // Bars lie in the file unit by unit, four at a time, so those of unit 6 start at index 20.
        const Bar* b = &bars[4 * (i - 1)];
        const double v[4] = {ResultPairsX[2 * i - 1], ResultPairsX[2 * i], ResultPairsZ[2 * i - 1], ResultPairsZ[2 * i]};
        for (int k = 0; k < 4; ++k) {
            const long long base = k < 2 ? 1400 : 400;
            EXPECT_EQ(b[k].x0, X(i - 1)) << i;
            EXPECT_EQ(b[k].x1, X(i)) << i;
            EXPECT_EQ(b[k].base, base);
            // One loss is 40 page units, so a value of -2 on the horizontal graph puts the top at
            // 1400 - 80 = 1320, below the base line.
            EXPECT_EQ(b[k].top, base + Round(v[k] * 40)) << i << " " << k;
        }
    }
    EXPECT_EQ(bars.back().x1, 2200);
    EXPECT_NE(text.find("(Horizontal losses: +ve right wall, -ve left wall) show"), std::string::npos);
    EXPECT_NE(text.find("(Vertical losses: +ve upper wall, -ve lower wall) show"), std::string::npos);
    EXPECT_NE(text.find("1 0 0 setrgbcolor"), std::string::npos);
}

TEST_F(EpsLossHistogramTest, OnlyTheGraphsInsideTheBoxAreDrawn) {
    const struct {
        bool upper, lower;
        const char* box;
        int height;
        long long base;  // the base line of every bar drawn
    } cases[] = {
        {true, false, "%%BoundingBox: 60 590 520 790", 200, 1400},
        {false, true, "%%BoundingBox: 60 390 520 590", 200, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        const std::string eps = Path("one-graph.eps");
        ASSERT_EQ(Write(eps, c.upper, c.lower), EpsWritten);
        const std::string text = ReadAll(eps);
        // The bounding box must be the second line of the file and span only the graph shown.
        EXPECT_EQ(Lines(text)[1], c.box);
        const auto bars = Bars(text);
        ASSERT_EQ(bars.size(), 2u * UnitCount);
        for (const Bar& b : bars) EXPECT_EQ(b.base, c.base);
        // Each title has to be present exactly when its graph is switched on.
        EXPECT_EQ(text.find("Horizontal losses") != std::string::npos, c.upper);
        EXPECT_EQ(text.find("Vertical losses") != std::string::npos, c.lower);
        // Only the rendering is passed over without Ghostscript; the text checks still run for
        // both rows.
        if (!GhostscriptPresent()) continue;
        Pixels px;
        const GsResult r = RenderPixels(eps, Path("page.ppm"), px);
        EXPECT_EQ(r.exitCode, 0);
        // The box is 200 points high, for example 790 - 590, and the picture has one pixel per
        // point.
        EXPECT_EQ(px.height, c.height);
        EXPECT_GT(px.Near(255, 0, 0), 100) << "the red bars lie inside the box";
    }
}

}  // namespace
}  // namespace latticor::testing
