// Resonance lines of the tune diagram: the orders 1 and 2 of the chart Qx 3.5..4.5, Qz 4.0..5.0 line by line,
// the difference lines of tune ranges far apart, edge and corner lines, and the drawing order.
#include <vector>

#include "optics/ResonanceLines.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

struct TLine {
    double X1, Z1, X2, Z2;
};

void ExpectLines(const std::vector<TResonanceSegment>& got, const std::vector<TLine>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_DOUBLE_EQ(got[k].X1, want[k].X1) << k;
        EXPECT_DOUBLE_EQ(got[k].Z1, want[k].Z1) << k;
        EXPECT_DOUBLE_EQ(got[k].X2, want[k].X2) << k;
        EXPECT_DOUBLE_EQ(got[k].Z2, want[k].Z2) << k;
    }
}

const TTuneChart Example{3.5, 4.5, 4.0, 5.0};

TEST(ResonanceLinesTest, OrdersOneAndTwoOfTheExampleChart) {
    std::vector<TResonanceSegment> one;
    SumResonanceSegments(one, Example, 1);
    // Qx = 4, Qz = 4 on the bottom edge, Qz = 5 on the top edge.
    ExpectLines(one, {{4, 4, 4, 5}, {3.5, 4, 4.5, 4}, {3.5, 5, 4.5, 5}});

    std::vector<TResonanceSegment> two;
    SumResonanceSegments(two, Example, 2);
    // h = 3.5, 4.0, 4.5, 5.0: the straight lines on and inside the edges, and Qx + Qz = 8 and 9; 7 and 10
    // miss the chart.
    ExpectLines(two, {{3.5, 4, 3.5, 5},
                      {4, 4, 4, 5},
                      {3.5, 4, 4.5, 4},
                      {3.5, 4.5, 4, 4},
                      {4.5, 4, 4.5, 5},
                      {3.5, 4.5, 4.5, 4.5},
                      {4, 5, 4.5, 4.5},
                      {3.5, 5, 4.5, 5}});
    std::vector<TResonanceSegment> diff;
    DifferenceResonanceSegments(diff, Example);
    ExpectLines(diff, {{3.5, 4.5, 4, 5}, {4, 4, 4.5, 4.5}});  // Qx - Qz = -1 and 0
    for (const auto& s : diff) EXPECT_TRUE(s.Difference);
}

TEST(ResonanceLinesTest, DifferenceLinesOfFarApartTunesAndCornerTouches) {
    // Qx near 9 and Qz near 2: Qx - Qz = 7 crosses the chart although 7 is above the integer part of Qz.
    std::vector<TResonanceSegment> far;
    DifferenceResonanceSegments(far, {8.6, 9.4, 1.7, 2.3});
    ExpectLines(far, {{8.7, 1.7, 9.3, 2.3}});

    // The unit chart: the straight lines on its edges are kept; the slanted lines through a corner alone
    // (Qx + Qz = 0 and 2, Qx - Qz = -1 and 1) are not.
    const TTuneChart unit{0, 1, 0, 1};
    std::vector<TResonanceSegment> two;
    SumResonanceSegments(two, unit, 2);
    ExpectLines(two, {{0, 0, 0, 1}, {0, 0, 1, 0}, {0.5, 0, 0.5, 1}, {0, 0.5, 1, 0.5}, {0, 1, 1, 0}, {1, 0, 1, 1},
                      {0, 1, 1, 1}});
    std::vector<TResonanceSegment> diff;
    DifferenceResonanceSegments(diff, unit);
    ExpectLines(diff, {{0, 0, 1, 1}});
}

TEST(ResonanceLinesTest, HigherOrdersComeFirstAndDifferenceLinesBeforeTheOrderTwoSums) {
    const auto all = ResonanceSegments(Example, 3);
    ASSERT_FALSE(all.empty());
    for (std::size_t k = 1; k < all.size(); ++k) {
        EXPECT_GE(all[k - 1].Order, all[k].Order) << k;
        EXPECT_FALSE(all[k].Difference && !all[k - 1].Difference && all[k - 1].Order == 2) << k;
    }
    EXPECT_EQ(all.front().Order, 3);
    EXPECT_EQ(all.back().Order, 1);
    EXPECT_TRUE(ResonanceSegments(Example, 0).empty());
    EXPECT_TRUE(ResonanceSegments({4, 4, 4, 5}, 6).empty());  // a chart of zero width has no lines
}

}  // namespace
}  // namespace latticor::testing
