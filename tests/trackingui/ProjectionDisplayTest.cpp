// The displays of the distribution window: "Proj." histograms in real space and in the normalised phase space
// equal a direct count of the live particles' (normalised) coordinates over the axis scales, the scale edges in
// no bin; the read-outs and the space-charge legend; a screenshot of real space with projections.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "TrackingWindowFixture.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "optics/ArrayStatistics.h"
#include "trackingui/Dlg__MTI.h"

namespace latticor::testing {
namespace {

// Bin i > 1 holds u_(i-1) <= v < u_i, bin 1 -c < v < u_1, u_i = 2c (i - 25) / 50.
std::array<int, 51> Count(const std::vector<double>& v, double c) {
    // Entry 0 stays zero and the bins run from 1 to 50, so a whole-array comparison with a
    // window's histogram also requires its entry 0 to be zero.
    std::array<int, 51> k{};
    for (double x : v) {
        // Strict on both sides, so a value exactly at -c or c is dropped. The negated form also
        // drops a NaN, for which every comparison is false.
        if (!(x > -c && x < c)) continue;
        // The first upper edge above x decides the bin. With c = 1 and x = 0.5 the edges are u_37
        // = 0.48 and u_38 = 0.52, so bin 38 counts it; x = 0 equals u_25 and goes on to bin 26.
        for (int i = 1; i <= 50; ++i)
            if (x < 2 * c * (i - 25) / 50) {
                ++k[i];
                break;
            }
    }
    return k;
}

TEST_F(TrackingWindowTest, ProjectionsCountTheLiveParticlesOverTheScales) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    // The 20 here gives the 2000 particles asserted below, a hundred for each unit of that
    // argument. Such a number makes a shift by one bin show up in the comparison.
    AddBeam(*w, 10, 20, 200.0, 100.0, 0.0, 3.0);
    const int n = w->StoredParticles;
    ASSERT_EQ(n, 2000);
    // Edges of the real-space scales: in no bin; a lost particle counts nowhere.
    ParticleX[1] = w->UpperVMax;
    // Index 2i - 1 is the x of particle i, so entries 1 and 3 put particles 1 and 2 on the upper
    // and the lower edge.
    ParticleX[3] = -w->UpperVMax;
    // The background colour is what marks a particle as lost. Writing it by hand does not touch
    // the counter, which is therefore lowered separately.
    ParticleInfo[5].Colour = static_cast<int>(ScreenColourBackground);
    w->LiveParticles = n - 1;
    // Reads the global store at each call and picks one coordinate: 0 is x, 1 is x', 2 is z and 3
    // is z'.
    auto live = [&](int coordinate, bool normalised) {
        std::vector<double> v;
        for (int i = 1; i <= n; ++i) {
            if (static_cast<std::uint32_t>(ParticleInfo[i].Colour) == ScreenColourBackground) continue;
            double u[4] = {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i]};
            // All four coordinates are replaced in the local copy before one is picked; the stored
            // particles must stay as they are, for the window bins them too.
            if (normalised) NormaliseCoords(u[0], u[1], u[2], u[3], w->CurrentElement, 0);
            v.push_back(u[coordinate]);
        }
        return v;
    };
    ASSERT_TRUE(w->RealSpaceView);
    Press(*w, TouchU(13));
    ASSERT_TRUE(w->ProjectionsShown);
    ProcessEvents();
    // In real space both scales come from the V limits, the upper one for x and the lower one for
    // z. The phase-space checks further down use the H limits for positions and the V limits for
    // slopes.
    EXPECT_EQ(w->HistX, Count(live(0, false), w->UpperVMax));
    EXPECT_EQ(w->HistZ, Count(live(2, false), w->LowerVMax));
    int total = 0;
    for (int i = 1; i <= 50; ++i) total += w->HistX[i];
    // An upper bound of 1997 and not an equality: other particles of the beam may lie beyond the
    // scale as well.
    EXPECT_LE(total, n - 3) << "both edges and the lost particle are missing";
    SaveWindowPng(*w, Screenshot("distribution_real_space_projections"));

    // Normalised phase space: the histograms bin the normalised coordinates, as the points are drawn.
    Press(*w, TouchU(11));
    // The normalised view is reached from the phase-space view, so the upper touch has to come
    // first.
    Press(*w, TouchL(11));
    ASSERT_TRUE(w->NormalisedView);
    ProcessEvents();
    // Particles 1 and 2 have no special place on this scale, so they count like the others, while
    // particle 5 is still left out by its colour.
    EXPECT_EQ(w->HistX, Count(live(0, true), w->UpperHMax));
    EXPECT_EQ(w->HistXp, Count(live(1, true), w->UpperVMax));
    EXPECT_EQ(w->HistZ, Count(live(2, true), w->LowerHMax));
    EXPECT_EQ(w->HistZp, Count(live(3, true), w->LowerVMax));
    int inBins = 0;
    // Guards the equalities above: two empty histograms would also agree, so more than 1000 of the
    // 2000 particles must be in a bin.
    for (int i = 1; i <= 50; ++i) inBins += w->HistXp[i];
    EXPECT_GT(inBins, n / 2) << "the normalised beam fills the normalised scale";
}

// The panels on screen carry what the printed page carries: the titles of the phase-space panels, the axis
// titles and the ranges with four decimals, none of them over another.
TEST_P(TrackingScreenTest, ParticlePanelsShowTheirTitlesAndLabelledRanges) {
    TDistribTranWnd* w = OpenAtScreen();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 1, 2);
    // The log is searched for identical texts, so width and decimals must be those of the drawn
    // ranges, padding included.
    const auto F = [](double v) { return StrFixed(v, 8, 4); };
    struct View {
        const char* name;
        int touch;  // pressed before looking, -1 none
        bool phase;
    };
    // The views build on each other in one window: the third touch only leads to the normalised
    // panels because the second has already left real space.
    for (const View& v : {View{"real space", -1, false}, View{"phase space", TouchU(11), true},
                          View{"normalised phase space", TouchL(11), true}}) {
        SCOPED_TRACE(v.name);
        if (v.touch >= 0) Press(*w, v.touch);
        TCanvas& c = w->Graph->Canvas();
        // Drops the texts of the view before, which could otherwise satisfy the search for this
        // one.
        c.ClearTextLog();
        w->RepaintPlot();
        ProcessEvents();
        std::vector<std::string> expected;
        if (!v.phase) {
            expected = {"Horiz. [m]", F(w->UpperVMax), F(-w->UpperVMax), "Vert. [m]", F(w->LowerVMax), F(-w->LowerVMax)};
        } else {
            const bool nv = w->NormalisedView;
            EXPECT_EQ(nv, v.touch == TouchL(11));
            // Twelve axis texts, three for each of the four axes, come first and the panel titles
            // follow from index 12 on. The check of the title positions at the end of the loop
            // relies on this order.
            expected = {nv ? "Xn [m1/2]" : "x [m]",   F(w->UpperHMax), F(-w->UpperHMax), nv ? "Zn [m1/2]" : "z [m]",
                        F(w->LowerHMax),             F(-w->LowerHMax), nv ? "Xn' [m1/2]" : "x' [rad]", F(w->UpperVMax),
                        F(-w->UpperVMax),            nv ? "Zn' [m1/2]" : "z' [rad]", F(w->LowerVMax), F(-w->LowerVMax),
                        nv ? "Horizontal, normalised" : "Horizontal phase-space",
                        nv ? "Vertical, normalised" : "Vertical phase-space"};
            // The normalised titles take two lines, and the second line reads the same in both
            // panels, so it is expected twice.
            if (nv) expected.insert(expected.end(), {"phase-space", "phase-space"});
        }
        // Equal texts (a range shared by two panels) must be drawn once for each.
        std::vector<TRect> boxes;
        std::vector<bool> used(c.TextLog().size(), false);
        for (const std::string& t : expected) {
            const auto& log = c.TextLog();
            // Finds the first log entry with this text that no earlier expected text has claimed;
            // reaching the end means it was drawn too few times.
            std::size_t k = 0;
            while (k < log.size() && (used[k] || log[k].Text != t)) ++k;
            ASSERT_LT(k, log.size()) << "\"" << t << "\" is not drawn (often enough)";
            used[k] = true;
            // Box i belongs to expected text i, which lets the checks below name the text that
            // fails.
            boxes.push_back(DrawnTextBox(log[k]));
        }
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const TRect& a = boxes[i];
            EXPECT_TRUE(a.Left >= 0 && a.Top >= 0 && a.Right <= w->Graph->Width() && a.Bottom <= w->Graph->Height())
                << expected[i];
            // Starting at i + 1 compares each pair once and no box with itself.
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const TRect& b = boxes[j];
                // Two boxes are apart if one ends before the other begins in either direction; a
                // shared border is allowed.
                EXPECT_TRUE(a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top)
                    << "\"" << expected[i] << "\" over \"" << expected[j] << "\"";
            }
        }
        // The titles stand above their panels.
        if (v.phase) {
            // Screen y grows downwards, so a title above its panel has its bottom at or below the
            // value of the panel's top edge.
            for (std::size_t k = 12; k < expected.size(); ++k)
                EXPECT_LE(boxes[k].Bottom, MainAxisY - PanelHalfSide) << expected[k];
        }
    }
    SaveWindowPng(*w, Screenshot("distribution_normalised_labels_" + std::to_string(GetParam().first)));
}

TEST_F(TrackingWindowTest, ReadoutsAndTheSpaceChargeLegend) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 1, 2);
    ParticleInfo[7].Colour = static_cast<int>(ScreenColourBackground);
    // One of the 200 was marked lost by hand; the read-out is expected to follow this counter.
    w->LiveParticles = 199;
    w->Tracker.RampedKicks[0] = TRampedKick{3, 0, 1e-3, 10, 1};
    // Only the second and third kicks are set to plane 2, which gives the two V in "H,V,V,H"; the
    // first has plane 0 and the fourth is left as it was.
    w->Tracker.RampedKicks[1].Plane = 2;
    w->Tracker.RampedKicks[2].Plane = 2;
    w->Tracker.MomentumRampPerTurn = 1e-5;
    w->GraphFooter->Canvas().ClearTextLog();
    w->RepaintPlot();
    ProcessEvents();
    const auto& r = w->RealReadouts;
    EXPECT_EQ(r.Stored->Caption(), "200");
    EXPECT_EQ(r.Live->Caption(), "199");
    EXPECT_EQ(r.TurnsCaption->Caption(), "Full turns");
    EXPECT_EQ(r.MomentumRamp->Caption(), "0.0000100000");
    EXPECT_EQ(r.KickCaption[0]->Caption(), "1st unit:     3");
    EXPECT_EQ(r.KickCaption[1]->Caption(), "2nd unit:    0");
    EXPECT_EQ(r.Kick[1]->Caption(), "No kick");
    EXPECT_EQ(r.KickPlanes->Caption(), "H,V,V,H [rad]");
    EXPECT_EQ(w->PhaseReadouts.KickPlanes->Caption(), "H,V,V,H [rad]");
    // Returns the last footer text that begins with "Space charge", or an empty string if none was
    // drawn, which fails the comparison.
    auto legend = [&] {
        std::string found;
        for (const auto& t : w->GraphFooter->Canvas().TextLog())
            if (t.Text.rfind("Space charge", 0) == 0) found = t.Text;
        return found;
    };
    EXPECT_EQ(legend(), "Space charge OFF");
    TrackingSpaceChargeOn = true;
    w->GraphFooter->Canvas().ClearTextLog();
    w->RepaintPlot();
    ProcessEvents();
    EXPECT_EQ(legend(), "Space charge ON");
    // The switch is a global that outlives this window, so it is put back.
    TrackingSpaceChargeOn = false;
}

TEST_F(TrackingWindowTest, LossesViewScalesAndBooksUnitIAtPositionIPlusOne) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    const int n = UnitCount;
    ASSERT_GE(n, 4);
    // Runs to n + 1 because the losses of unit i are booked at position i + 1, so those of the
    // last unit lie one past the lattice.
    for (int i = 1; i <= n + 1; ++i) ResultPairsX[2 * i - 1] = ResultPairsX[2 * i] = ResultPairsZ[2 * i - 1] =
        ResultPairsZ[2 * i] = 0;
    TCanvas& c = w->Graph->Canvas();
    auto texts = [&] {
        std::vector<std::string> t;
        for (const auto& e : c.TextLog()) t.push_back(e.Text);
        return t;
    };
    auto has = [&](const std::string& text) {
        const auto t = texts();
        return std::find(t.begin(), t.end(), text) != t.end();
    };
    c.ClearTextLog();
    c.ClearDrawLog();
    Press(*w, TouchL(12));
    ASSERT_TRUE(w->LossesView);
    ProcessEvents();
    EXPECT_EQ(w->LossesScale, 10.0) << "empty tallies: ten particles full scale";
    EXPECT_TRUE(has(" 1.0E+0001"));
    EXPECT_TRUE(has("-1.0E+0001"));
    for (const char* t : {"Hor. losses", "+ right", "Ver. losses", "- lower", "Dist. [m]", "[#]"})
        EXPECT_TRUE(has(t)) << t;
    // 25 particles lost to the right inside unit 3 are booked at position 4: the bar of unit 3 rises.
    ResultPairsX[2 * 4] = 25;
    // Index 3 is the lower side of position 2, hence unit 1. Losses on this side are entered as
    // negative numbers.
    ResultPairsZ[2 * 2 - 1] = -5;
    c.ClearTextLog();
    c.ClearDrawLog();
    w->RepaintPlot();
    ProcessEvents();
    // The larger magnitude, 25 against 5, sets the full scale for both axes.
    EXPECT_EQ(w->LossesScale, 25.0);
    EXPECT_TRUE(has(" 2.5E+0001"));
    double length = 0, s3 = 0, s2 = 0;
    // Sums the lengths to find where units 2 and 3 end; unit 3's bar spans from the one to the
    // other.
    for (int i = 1; i <= n; ++i) {
        length += UnitLength[i];
        if (i == 2) s2 = length;
        if (i == 3) s3 = length;
    }
    // Rounded to the nearest pixel, since the bars are compared exactly and a truncated edge could
    // be one pixel off.
    const int x2 = PlotLeft + static_cast<int>(std::nearbyint(PlotWidth * s2 / length));
    const int x3 = PlotLeft + static_cast<int>(std::nearbyint(PlotWidth * s3 / length));
    const int x1 = PlotLeft + static_cast<int>(std::nearbyint(PlotWidth * UnitLength[1] / length));
    const int bar = HalfFrameHeight - ScreenUnit10;
    // The bars standing on an axis and not flat: unit 3 up to the full scale, unit 1 down a fifth of it.
    std::vector<std::array<int, 4>> bars;
    for (const auto& d : c.DrawLog())
        if (d.Kind == dkRectangle && d.Points.size() == 2 && d.Points[0].Y != d.Points[1].Y) {
            const auto [a, b] = std::pair{d.Points[0], d.Points[1]};
            // Sorts the corners into left, top, right, bottom, whichever corner was given first.
            const std::array<int, 4> r{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
            if (r[1] == UpperAxisY || r[3] == UpperAxisY || r[1] == LowerAxisY || r[3] == LowerAxisY) bars.push_back(r);
        }
    // The 5 particles are a fifth of the full scale of 25, so that bar is bar / 5 high. Comparing
    // whole vectors also rules out further bars and fixes the order, upper axis first.
    const std::vector<std::array<int, 4>> expected = {{x2, UpperAxisY - bar, x3, UpperAxisY},
                                                      {PlotLeft, LowerAxisY, x1, LowerAxisY + bar / 5}};
    EXPECT_EQ(bars, expected);
    SaveWindowPng(*w, Screenshot("distribution_losses_view"));
}

TEST_F(TrackingWindowTest, InjectionSketchReplacesTheDisplayWhileItsDialogIsOpen) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 1, 1);
    TCanvas& c = w->Graph->Canvas();
    std::vector<std::string> texts;
    int ellipses = 0, polygons = 0;
    // Registered before the touch, because Press returns only after the dialog has closed. The log
    // is read inside the handler, while the sketch is on the canvas.
    session_->AnswerModal<TMTI_Dlg>([&](TMTI_Dlg& d) {
        ProcessEvents();
        for (const auto& e : c.TextLog()) texts.push_back(e.Text);
        for (const auto& e : c.DrawLog()) {
            ellipses += e.Kind == dkEllipse;
            polygons += e.Kind == dkPolygon;
        }
        SaveWindowPng(*w, Screenshot("distribution_injection_sketch"));
        Click(*d.CancelBtn);
    });
    // Cleared after the beam was added, so that the handler sees only what is drawn from the touch
    // on.
    c.ClearTextLog();
    c.ClearDrawLog();
    Press(*w, TouchU(7));
    EXPECT_EQ(texts, (std::vector<std::string>{"Multi-turn injection with bump in plane of injection",
                                                "with \"painting\" in the vertical plane"}))
        << "nothing but the sketch: no labels, no read-outs";
    EXPECT_EQ(ellipses, 2);
    EXPECT_EQ(polygons, 4);
    EXPECT_FALSE(w->InjectionSketchShown);
}

}  // namespace
}  // namespace latticor::testing
