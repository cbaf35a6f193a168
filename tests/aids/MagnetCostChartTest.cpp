// The magnet cost chart: its frame on the 1024-pixel layout, the band's polygon, the texts and their places,
// the scaling with the layout, and the alternative estimate.
#include <cmath>
#include <string>
#include <vector>

#include "aids/MagnetCostChart.h"
#include "core/Layout.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// The chart is computed as plain data, a frame, a polygon, texts and lines in pixels, from a set
// of layout units, so the tests can compare it without drawing anything. Default units give the
// full-size layout, for which the positions are written out as numbers. One test instead derives
// the units from the global screen width, which has to be followed by ComputeScreenUnits before
// the units are read. The last test covers the separate cost estimate, which needs no chart.
class MagnetCostChartTest : public LatticorTest {};

TEST_F(MagnetCostChartTest, FrameOfTheFullSizeLayout) {
    const TMagnetCostChart c = MagnetCostChart(TCostLayoutUnits{});
    // The numbers hang together: 676 is 4 times 169, 416 is 16 times 26, and 436 is 500 - 60 - 4.
    EXPECT_EQ(c.D, 169);
    EXPECT_EQ(c.W, 676);
    EXPECT_EQ(c.L, 26);
    EXPECT_EQ(c.H, 416);
    EXPECT_EQ(c.X0, 250);
    EXPECT_EQ(c.Y0, 436);
}

// Independently: x = 250 + 676 log10(w)/4, y = 436 - 416 P/80, rounded.
TEST_F(MagnetCostChartTest, BandIsTheClosedPolygonOfTheLimits) {
    const TMagnetCostChart c = MagnetCostChart(TCostLayoutUnits{});
    // Vertices 0 to 19 are the upper limit, 20 to 39 the lower one, and 40 closes the polygon. The
    // assertion stops the test before the fixed indices below could run past the end.
    ASSERT_EQ(c.Band.size(), 41u);
    EXPECT_EQ(c.Band[0], (TChartPoint{250, 20})) << "the upper edge starts at the top of the price axis at 1 ton";
    EXPECT_EQ(c.Band[40], c.Band[0]);
    // 436 - 416 * 12.5 / 80 = 371, and four decades of weight span the full 676 pixels from 250 to
    // 926.
    EXPECT_EQ(c.Band[19], (TChartPoint{926, 371})) << "10000 t, 12.5 CHF/kg";
    EXPECT_EQ(c.Band[20], (TChartPoint{926, 384})) << "10000 t, 10 CHF/kg";
    EXPECT_EQ(c.Band[39], (TChartPoint{250, 176})) << "1 t, 50 CHF/kg";
    for (std::size_t k = 0; k < 41; ++k) {
        const TMagnetCostVertex v = MagnetCostBand[k];
        const double x = 250 + 676 * std::log10(v.Weight) / 4, y = 436 - 416 * v.Price / 80;
        // Rounding to whole pixels moves a coordinate by at most half a pixel.
        EXPECT_LE(std::abs(c.Band[k].X - x), 0.5) << k;
        EXPECT_LE(std::abs(c.Band[k].Y - y), 0.5) << k;
        EXPECT_EQ(c.Band[k], MagnetCostPoint(c, v.Weight, v.Price));
    }
    // Upper limit first, from light to heavy orders, then the lower limit back.
    for (std::size_t k = 1; k < 20; ++k) EXPECT_GT(MagnetCostBand[k].Weight, MagnetCostBand[k - 1].Weight);
    // Starts at 21 because vertices 19 and 20 share the weight of 10000 t, and stops before 40,
    // which repeats the weight of 1 t; a strict comparison would fail at both.
    for (std::size_t k = 21; k < 40; ++k) EXPECT_LT(MagnetCostBand[k].Weight, MagnetCostBand[k - 1].Weight);
}

TEST_F(MagnetCostChartTest, TextsStandWhereTheChartPutsThem) {
    const TMagnetCostChart c = MagnetCostChart(TCostLayoutUnits{});
    // Needs the exact text and returns the first match. A missing text records a failure and
    // yields a default point, so the remaining texts are still examined.
    auto find = [](const std::vector<TChartText>& texts, const std::string& t) {
        for (const TChartText& x : texts)
            if (x.Text == t) return x.At;
        ADD_FAILURE() << "no text " << t;
        return TChartPoint{};
    };
    EXPECT_EQ(find(c.AxisTexts, "Total weight of order [ton]"), (TChartPoint{588, 456}));
    // The label starts 20 pixels left of the axis end at 926.
    EXPECT_EQ(find(c.AxisTexts, "10000"), (TChartPoint{906, 436}));
    EXPECT_EQ(find(c.AxisTexts, "80"), (TChartPoint{210, 10}));
    EXPECT_EQ(find(c.AxisTexts, "Price [CHF/kg]"), (TChartPoint{50, 47}));
    EXPECT_EQ(find(c.AxisTexts, "(1989 prices)"), (TChartPoint{50, 72}));
    EXPECT_EQ(find(c.AxisTexts, "[Magnet index in CHF"), (TChartPoint{50, 151}));
    EXPECT_EQ(find(c.AxisTexts, "quasi-zero in 1990s]"), (TChartPoint{50, 176}));
    EXPECT_EQ(c.AxisTexts.size(), 19u);
    EXPECT_EQ(c.LegendCorner, (TChartPoint{409, 62}));
    EXPECT_EQ(c.LegendWidth, 338);
    EXPECT_EQ(c.LegendHeight, 130);
    EXPECT_EQ(find(c.LegendTexts, "and Quadrupoles"), (TChartPoint{499, 124}));
    EXPECT_EQ(find(c.LegendTexts, "Mid-range: Complicated dipoles (bedstead coils)"), (TChartPoint{419, 98}));
    EXPECT_EQ(c.Pointers[0].From, (TChartPoint{415, 84}));
    EXPECT_EQ(c.Pointers[1].To, (TChartPoint{294, 150}));
    EXPECT_EQ(c.Pointers[2].To, (TChartPoint{290, 202}));
    // The separator lies 60 pixels below the weight axis at 436.
    EXPECT_EQ(c.Separator.From, (TChartPoint{50, 496}));
    EXPECT_EQ(c.Separator.To, (TChartPoint{946, 496}));
    EXPECT_EQ(find(c.AlternativeTexts, "ALTERNATIVE FORMULA:"), (TChartPoint{50, 515}));
    EXPECT_EQ(find(c.AlternativeTexts, "For orders >500 ton.    1998 prices."), (TChartPoint{50, 540}));
    EXPECT_EQ(find(c.AlternativeTexts, "Copper:   90 CHF/kg  for bedstead coils."), (TChartPoint{450, 580}));
}

TEST_F(MagnetCostChartTest, ChartFollowsTheScreenLayout) {
    ScreenWidth = 800;
    ComputeScreenUnits();
    const TCostLayoutUnits u = CurrentCostLayoutUnits();
    EXPECT_EQ(u.U250, ScreenUnit250);
    EXPECT_EQ(u.U4, ScreenUnit4);
    const TMagnetCostChart c = MagnetCostChart(u);
    EXPECT_EQ(c.X0, ScreenUnit250);
    EXPECT_EQ(c.Y0, ScreenUnit500 - ScreenUnit60 - ScreenUnit4);
    EXPECT_LT(c.D, 169);
    EXPECT_EQ(c.Band[19].X, c.X0 + c.W);
    // Width and units are globals, so the units have to be computed again after the width is put
    // back.
    ScreenWidth = 1024;
    ComputeScreenUnits();
}

TEST_F(MagnetCostChartTest, AlternativeEstimateOfLargeOrders) {
    // Weights are in kg: 600 t at 5 CHF/kg and 50 t at 60 CHF/kg cost 3 million each. Bedstead
    // coils raise the second part to 4.5 million.
    ExpectClose(AlternativeMagnetCost(600e3, 50e3, false), 600e3 * 5 + 50e3 * 60, 1e-15, 0, "racetrack coils");
    ExpectClose(AlternativeMagnetCost(600e3, 50e3, true), 600e3 * 5 + 50e3 * 90, 1e-15, 0, "bedstead coils");
}

}  // namespace
}  // namespace latticor::testing
