// Graph data of the RF aids: note lines, the vertical range and the drawn polyline.
#include "aids/RFGraph.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace latticor {
namespace {

using RFGraphTest = testing::LatticorTest;

// n steps over -0.5 .. 0.5 m with the curve values given per point.
TRFCurves Curves(const std::vector<double>& values) {
    // Needs at least two values, because a single one gives 0 steps and a distance of 0/0.
    TRFCurves c;
    c.Steps = int(values.size()) - 1;
    for (int k = 1; k <= c.Steps + 1; ++k) {
        c.DistCurve[k] = -0.5 + double(k - 1) / c.Steps;
        // One list feeds three curves, so the same helper serves the notes on phase and kps, the
        // range and the polyline.
        c.PhaseCurve[k] = c.KpsCurve[k] = c.EnergyCurve[k] = values[std::size_t(k - 1)];
    }
    return c;
}

TEST_F(RFGraphTest, FocusingNoteSaysNetFocusingOnlyForANegativeSum) {
    struct Case {
        std::vector<double> values;
        const char* tail;
    };
    // Point 1 repeats point 2 and is not summed.
    const Case cases[] = {{{-5, -1, 1}, " (Net defocusing)"}, {{7, -1, 0.5}, " (Net focusing)"}, {{-1, 0.5, 0.25}, " (Net defocusing)"}};
    // The sums without point 1 are 0, -0.5 and 0.75, so a sum of exactly 0 counts as defocusing.
    // Including point 1 would give -5, 6.5 and -0.25 and turn each verdict round.
    for (const Case& c : cases) {
        const std::string note = RFGraphNote(TRFGraphKind::Kps, Curves(c.values), 0, true);
        EXPECT_EQ(note.rfind("Negative=focus, Positive=defocus, kL=", 0), 0u);
        EXPECT_EQ(note.substr(note.size() - std::string(c.tail).size()), c.tail) << note;
    }
}

TEST_F(RFGraphTest, PhaseAtTheCentreIsThePointOrTheMeanOfTheTwoAroundIt) {
    // Five points have a middle one, the third, with 0.3. The four points below have none, so 0.2
    // and 0.4 are averaged.
    const std::string even = RFGraphNote(TRFGraphKind::Phase, Curves({0.1, 0.2, 0.3, 0.4, 0.5}), 0, true);
    EXPECT_NE(even.find("Syn.phase at centre =     0.300000 [rad]"), std::string::npos) << even;
    const std::string odd = RFGraphNote(TRFGraphKind::Phase, Curves({0.1, 0.2, 0.4, 0.5}), 0, true);
    EXPECT_NE(odd.find("Syn.phase at centre =     0.300000 [rad]"), std::string::npos) << odd;
    EXPECT_EQ(RFGraphNote(TRFGraphKind::Momentum, Curves({1, 2}), 0, true).find(";   Mom. gain =") != std::string::npos,
              true);
}

TEST_F(RFGraphTest, RangeIsRoundAndAFlatCurveIsScaledAboutItsValue) {
    double max = 0, min = 0;
    // A flat curve has no height of its own; with max equal to min, scaling it to the frame would
    // divide by zero.
    RFGraphRange(Curves({0.0, 0.0, 0.0}).KpsCurve, 2, max, min);
    EXPECT_LE(min, -1.0);
    EXPECT_GE(max, 1.0);
    RFGraphRange(Curves({3.0, 3.0}).KpsCurve, 1, max, min);
    EXPECT_LE(min, 2.0);
    EXPECT_GE(max, 4.0);
    RFGraphRange(Curves({0.12, 0.95, 0.4}).KpsCurve, 2, max, min);
    EXPECT_LE(min, 0.12);
    EXPECT_GE(max, 0.95);
}

TEST_F(RFGraphTest, PolylineSpansTheFrameAsLineOrSteps) {
    const TRFCurves c = Curves({0, 1, 2});
    const TRFPlotFrame f;  // 80 .. 440 across, 24 .. 244 up
    // A value v lies at 244 - 220 * v / 2, so 1 comes to 134.
    const auto line = RFGraphPolyline(c, c.EnergyCurve, true, 2, 0, f);
    EXPECT_EQ(line, (std::vector<TRFPlotPoint>{{80, 244}, {260, 134}, {440, 24}}));
    // The value held over a step is that of the point at its end: the line rises at once from 244
    // to 134, point 2's height, and keeps it from 80 to 260.
    const auto steps = RFGraphPolyline(c, c.EnergyCurve, false, 2, 0, f);
    EXPECT_EQ(steps, (std::vector<TRFPlotPoint>{{80, 244}, {80, 134}, {260, 134}, {260, 24}, {440, 24}}))
        << "each step's value is held over its step";
    // The same 60 steps come to 48 divisions on the screen but stay 60 in print.
    EXPECT_EQ(RFScreenDivisions(60), 48);
    EXPECT_EQ(RFScreenDivisions(12), 12);
    EXPECT_EQ(RFPrintDivisions(60), 60);
}

}  // namespace
}  // namespace latticor
