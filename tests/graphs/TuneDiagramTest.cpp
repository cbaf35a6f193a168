// The tune diagram window: the blank chart of the main window, the resonance lines against an independent
// enumeration, working points and space-charge marks of a ring, the phase diagram of a line, the scaling
// dialog, printing, the EPS file and screenshots.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "core/DrawingDefaults.h"
#include "core/Layout.h"
#include "graphs/DlgTScal.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/Plt_Tune.h"
#include "optics/ArrayStatistics.h"
#include "platform/Printer.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Checks the tune diagram window by comparing what it draws with positions worked out here.
// SetRing or a test writes tunes, orbits and switches into the global tables, Open brings up the
// window and repaints it, and the canvas logs are then searched by pen, kind and text. For the
// resonance lines, SumLines and DifferenceLines try the integer combinations and Clip keeps the
// part inside the chart; Pixel turns tunes into screen points for the comparison. Globals must be
// set after the main window exists and before the plot opens. Dialog answers are queued before the
// touch that brings the dialog up.
struct TChart {
    double QxMin, QxMax, QzMin, QzMax;
};

// A segment in tune coordinates.
struct TSeg {
    double X1, Z1, X2, Z2;
};

// The part of the line u Qx + v Qz = w inside the chart, by the crossings of the line with the four edge
// lines; false when the line misses the chart or only touches a corner.
bool Clip(const TChart& c, double u, double v, double w, TSeg& out) {
    // Holds up to four crossings. A line through a corner meets two edge lines there and enters
    // the same point twice.
    std::vector<std::pair<double, double>> hits;
    // The margin keeps a crossing that lies on a corner or edge from being lost to rounding.
    const double eps = 1e-12;
    auto add = [&](double x, double z) {
        if (x < c.QxMin - eps || x > c.QxMax + eps || z < c.QzMin - eps || z > c.QzMax + eps) return;
        hits.push_back({x, z});
    };
    // With v = 0 the line is vertical and has no single crossing with the left and right edges, so
    // the division is skipped; u = 0 is the same case for the bottom and top edges.
    if (v != 0) {
        add(c.QxMin, (w - u * c.QxMin) / v);
        add(c.QxMax, (w - u * c.QxMax) / v);
    }
    if (u != 0) {
        add((w - v * c.QzMin) / u, c.QzMin);
        add((w - v * c.QzMax) / u, c.QzMax);
    }
    if (hits.size() < 2) return false;
    // The two crossings farthest apart.
    double best = -1;
    for (std::size_t a = 0; a < hits.size(); ++a)
        for (std::size_t b = a + 1; b < hits.size(); ++b) {
            const double d = std::hypot(hits[a].first - hits[b].first, hits[a].second - hits[b].second);
            if (d > best) {
                best = d;
                out = {hits[a].first, hits[a].second, hits[b].first, hits[b].second};
            }
        }
    // A line that only touches a corner has two equal hits at distance 0 and is dropped, while a
    // line running along an edge has the full edge length and counts.
    return best > 1e-9;
}

// Every line i Qx + j Qz = p of order n (i, j >= 0) that crosses the chart.
std::vector<TSeg> SumLines(const TChart& c, int n) {
    std::vector<TSeg> out;
    // With i and n - i not negative, the sum lies between n times the lowest and n times the
    // highest limit, so no other p can cross. For limits 3.5 to 5 and n = 2 the loop tries p = 6
    // to 11; the spare values are rejected by Clip.
    const double lo = std::min(c.QxMin, c.QzMin), hi = std::max(c.QxMax, c.QzMax);
    for (int i = 0; i <= n; ++i)
        for (int p = int(std::floor(n * lo)) - 1; p <= int(std::ceil(n * hi)) + 1; ++p) {
            // One line can belong to several orders: Qx = 4 is found with n = 1, p = 4 and again
            // with n = 2, p = 8. Each order keeps its own entry.
            TSeg s;
            if (Clip(c, i, n - i, p, s)) out.push_back(s);
        }
    return out;
}

std::vector<TSeg> DifferenceLines(const TChart& c) {
    std::vector<TSeg> out;
    // The range must cover every whole number between the smallest and largest Qx - Qz of a chart.
    // The second chart spans 6.3 to 7.7 and so yields k = 7 alone.
    for (int k = -40; k <= 40; ++k) {
        TSeg s;
        if (Clip(c, 1, -1, k, s)) out.push_back(s);
    }
    return out;
}

class TuneDiagramTest : public GraphWindowTest {
protected:
    // Returns null after recording a failure. ASSERT cannot be used in a function that returns a
    // value, so callers assert on the result themselves before using it.
    TTuneWindow* Open() {
        TTuneWindow* w = OpenThrough(&TQuarn_Window::ShowTuneDiagram, TuneWindow);
        EXPECT_NE(w, nullptr);
        if (w) Repaint(*w);
        return w;
    }
    // The square of the chart on screen: side, bottom and left edge.
    static int L() { return 2 * CentrePanelHalfSide; }
    // Pixel rows grow downwards, so the bottom edge has the larger Y and Pixel subtracts the
    // vertical tune's offset from it.
    static int Y0() { return MainAxisY + CentrePanelHalfSide; }
    static int X0() { return CentrePanelX - CentrePanelHalfSide; }
    // Scales the distance from the lower limit to the side of the square: 4.3 on an axis from 3.5
    // to 4.5 lies 0.8 of the side from the left edge. Both axes need a width above zero, as it is
    // the divisor.
    static TPoint Pixel(const TChart& c, double qx, double qz) {
        return {X0() + int(std::nearbyint((qx - c.QxMin) * L() / (c.QxMax - c.QxMin))),
                Y0() - int(std::nearbyint((qz - c.QzMin) * L() / (c.QzMax - c.QzMin)))};
    }
    static TChart ChartOf(const TTuneWindow& w) { return {w.QxMin, w.QxMax, w.QzMin, w.QzMax}; }
    // Allows one pixel in each direction, for positions that are rounded by another route than in
    // Pixel.
    static bool Near(TPoint a, TPoint b) { return std::abs(a.X - b.X) <= 1 && std::abs(a.Y - b.Y) <= 1; }
    // Lines drawn with a pen of that colour and width.
    static std::vector<TDrawLogEntry> PenLines(const TCanvas& c, TColor colour, int width) {
        // Width is compared as well as colour because orders 2 and 3 share a colour and differ
        // only in width. The entries are copied, so a caller can strike off the ones it has
        // matched.
        std::vector<TDrawLogEntry> out;
        for (const auto& e : c.DrawLog())
            if (e.Kind == dkLine && e.PenColor == colour && e.PenWidth == width) out.push_back(e);
        return out;
    }
    // A ring of one unit whose exit phases give the tunes (qx, qz), with stored orbits of these (dp/p, Qx, Qz).
    // The main window is made first: its creation clears the orbit memory and the space-charge switches.
    void SetRing(double qx, double qz, const std::vector<std::array<double, 3>>& orbits) {
        Owner();
        WorkingWindow = "ring";
        ClosedRing = true;
        // With a single unit, index 2 of the phase tables is the exit of the ring, so the phase
        // stored there is that of the whole turn.
        UnitCount = 1;
        MuX[2] = 2 * Pi * qx;
        MuZ[2] = 2 * Pi * qz;
        OffAxisCount = int(orbits.size());
        // The orbit memory counts from 1 and the list from 0. Tunes are stored as phases in
        // radians, so 4.3 goes in as 2 Pi times 4.3.
        for (int i = 1; i <= OffAxisCount; ++i) {
            OffAxisOrbits[i].DpP = orbits[i - 1][0];
            OffAxisOrbits[i].PhaseX = 2 * Pi * orbits[i - 1][1];
            OffAxisOrbits[i].PhaseZ = 2 * Pi * orbits[i - 1][2];
        }
    }
    // Numbers are drawn with leading blanks to fill a field, so these are cut off before the
    // comparison; the rest, trailing blanks included, must be equal. A text of blanks alone
    // becomes empty.
    static bool HasTrimmed(const TCanvas& c, const std::string& t) {
        for (const auto& e : c.TextLog()) {
            std::string s = e.Text;
            s.erase(0, s.find_first_not_of(' '));
            if (s == t) return true;
        }
        return false;
    }
    // Gives the first match, or null when there is none. The pointer leads into the canvas's own
    // log, so it must be used before that log changes or the window closes.
    static const TDrawLogEntry* Polyline(const TCanvas& c, TColor colour) {
        for (const auto& e : c.DrawLog())
            if (e.Kind == dkPolyline && e.PenColor == colour) return &e;
        return nullptr;
    }
};

// Follows the window through both views without any ring or line loaded, so the limits, captions
// and grid counts seen here are those of the main window.
TEST_F(TuneDiagramTest, MainWindowItemOpensTheBlankChartWithOrdersOneToSix) {
    Owner().UpdateMenus();
    ASSERT_TRUE(Owner().TuneDiag->Enabled());
    ASSERT_EQ(WorkingWindow.view(), "main");
    OffAxisCount = 2;  // the orbit memory is not shown in the main window
    TuneWindow = nullptr;
    ASSERT_TRUE(ClickMenu(*Owner().TuneDiag));
    ProcessEvents();
    TTuneWindow* w = TuneWindow;
    ASSERT_NE(w, nullptr);
    Repaint(*w);
    EXPECT_EQ(w->Caption(), "TUNE DIAGRAM");
    EXPECT_EQ(DisplayCode.view(), "GQ");
    EXPECT_EQ(w->QxMin, 1.0);
    EXPECT_EQ(w->QxMax, 2.0);
    EXPECT_EQ(w->QzMin, 1.0);
    EXPECT_EQ(w->QzMax, 2.0);
    EXPECT_EQ(w->MaxResonanceOrder, 6);
    const TCanvas& c = w->Graph->Canvas();
    for (const char* t : {"Horizontal Tune", "Vertical", "Tune", "1.0000", "2.0000"})
        EXPECT_TRUE(HasTrimmed(c, t)) << t;
    EXPECT_EQ(Polyline(c, ScreenPenLine5.Color), nullptr);  // no working point, no join
    const TCanvas& f = w->GraphFooter->Canvas();
    for (int m = 1; m <= 6; ++m) EXPECT_NE(FindText(f, "Order " + std::to_string(m)), nullptr) << m;
    EXPECT_EQ(FindText(f, "Order 7"), nullptr);
    EXPECT_NE(FindText(f, "2nd Dif."), nullptr);
    EXPECT_EQ(w->Touch[TouchU(6)]->Caption(), "Q-dp/p");
    EXPECT_EQ(w->Touch[TouchU(7)]->Caption(), "Reson +");
    EXPECT_EQ(w->Touch[TouchL(7)]->Caption(), "Reson -");
    EXPECT_EQ(w->Touch[TouchU(2)]->Caption(), "");  // no range, clip, show or store touches
    EXPECT_EQ(w->Touch[TouchL(8)]->Caption(), "");

    // "Reson +" stops at 9 and "Reson -" at 0, where no line is left.
    for (int k = 0; k < 5; ++k) PressTouch(*w, TouchU(7));
    // Five presses from 6 would reach 11 if the order were not held at 9.
    EXPECT_EQ(w->MaxResonanceOrder, 9);
    Repaint(*w);
    EXPECT_NE(FindText(w->GraphFooter->Canvas(), "Order 9"), nullptr);
    // Twelve presses are more than the nine steps down to 0, so the lower stop is met as well.
    for (int k = 0; k < 12; ++k) PressTouch(*w, TouchL(7));
    EXPECT_EQ(w->MaxResonanceOrder, 0);
    ScreenPenGrid.Color = 0x123456;  // the frame apart from every resonance pen
    Repaint(*w);
    for (const auto& e : w->Graph->Canvas().DrawLog())
        if (e.Kind == dkLine) {
            EXPECT_EQ(e.PenColor, TColor(0x123456));
        }
    // With order 0 the legend has no entry left, so the footer holds no text.
    EXPECT_EQ(w->GraphFooter->Canvas().TextLog().size(), 0u);

    // The dp/p view of the main window: empty panels with its fixed limits.
    PressTouch(*w, TouchU(6));
    EXPECT_FALSE(w->ShowTunePlane);
    EXPECT_EQ(DisplayCode.view(), "QP");
    EXPECT_EQ(w->Touch[TouchU(6)]->Caption(), "Qh-Qv");
    EXPECT_EQ(w->Touch[TouchU(7)]->Caption(), "");
    EXPECT_EQ(w->Touch[TouchU(3)]->Caption(), "Horiz.");
    // The dp/p view has its own grid count of 10; going back to the tune view brings it to 1
    // again, as checked at the end.
    EXPECT_EQ(w->HorzGridIntervals, 10);
    Repaint(*w);
    const TCanvas& q = w->Graph->Canvas();
    for (const char* t : {"dp/p", "Qx", "Qz", "0.0200", "-0.0200", "2.1000", "2.1500", "2.1250",
                          "Horizontal tune versus", "momentum deviation"})
        EXPECT_TRUE(HasTrimmed(q, t)) << t;
    EXPECT_EQ(Polyline(q, ScreenPenLine5.Color), nullptr);
    // This touch steps through three states. One press changes the caption to "Vert.", and two
    // more bring back both panels with the caption "Horiz.".
    PressTouch(*w, TouchU(3));
    EXPECT_EQ(w->Touch[TouchU(3)]->Caption(), "Vert.");
    PressTouch(*w, TouchU(3));
    PressTouch(*w, TouchU(3));
    EXPECT_TRUE(w->ShowUpper && w->ShowLower);
    EXPECT_EQ(w->Touch[TouchU(3)]->Caption(), "Horiz.");
    PressTouch(*w, TouchU(6));
    EXPECT_EQ(DisplayCode.view(), "GQ");
    EXPECT_EQ(w->HorzGridIntervals, 1);
    EXPECT_EQ(w->Touch[TouchU(7)]->Caption(), "Reson +");
}

// Charts of the Part's example, of tunes far apart and of edges that hold no fraction p/n of order up to 9.
const TChart Charts[] = {{3.5, 4.5, 4.0, 5.0}, {8.6, 9.4, 1.7, 2.3}, {0.3137, 0.4519, 0.2261, 0.3873}};

// Compares the lines drawn with each order's pen one by one with the enumeration, for three charts
// and orders 1 to 9, and then does the same for the dashed difference lines with a looser test of
// position.
TEST_F(TuneDiagramTest, ResonanceLinesOfEveryOrderMatchAnEnumerationOfTheLinesThatCrossTheChart) {
    TTuneWindow* w = Open();
    ASSERT_NE(w, nullptr);
    ScreenPenGrid.Color = 0x123456;  // keep the frame apart from the pen of orders 8 and 9
    struct TPenKey {
        TColor Colour;
        int Width;
    };
    // Gives the pen expected for an order. Orders 8 and 9 both fall to the default and cannot be
    // told apart by pen, which the expected list below has to allow for.
    auto key = [](int n) -> TPenKey {
        switch (n) {
            case 1: return {ScreenPenLine6.Color, 2};
            case 2: return {ScreenPenLine3.Color, 2};
            case 3: return {ScreenPenLine3.Color, 1};
            case 4: return {ScreenPenLine2.Color, 1};
            case 5: return {ScreenPenLine5.Color, 1};
            case 6: return {ScreenPenLine7.Color, 1};
            case 7: return {ScreenPenLine4.Color, 1};
            default: return {ScreenPenGeneral.Color, 1};
        }
    };
    for (const TChart& chart : Charts)
        for (int n = 1; n <= 9; ++n) {
            SCOPED_TRACE("chart " + std::to_string(chart.QxMin) + " order " + std::to_string(n));
            // The limits are written straight into the window, so the next repaint draws this
            // chart whatever tunes the window opened with.
            w->QxMin = chart.QxMin;
            w->QxMax = chart.QxMax;
            w->QzMin = chart.QzMin;
            w->QzMax = chart.QzMax;
            w->MaxResonanceOrder = n;
            Repaint(*w);
            // Lines of every order drawn up to n with this order's pen.
            std::vector<TSeg> expected;
            // At n = 9 this gathers the lines of orders 8 and 9, since both use the same pen; at n
            // = 3 order 2 is left out because its pen is wider.
            for (int m = 1; m <= n; ++m)
                if (key(m).Colour == key(n).Colour && key(m).Width == key(n).Width)
                    for (const TSeg& s : SumLines(chart, m)) expected.push_back(s);
            auto drawn = PenLines(w->Graph->Canvas(), key(n).Colour, key(n).Width);
            // Lines that coincide are counted one by one: in the first chart Qx = 4 is expected
            // for order 8 and again for order 9.
            ASSERT_EQ(drawn.size(), expected.size());
            for (const TSeg& s : expected) {
                const TPoint a = Pixel(chart, s.X1, s.Z1), b = Pixel(chart, s.X2, s.Z2);
                // The direction of drawing is left open, so the two ends may match either way
                // round.
                auto it = std::find_if(drawn.begin(), drawn.end(), [&](const TDrawLogEntry& e) {
                    const TPoint p = e.Points.front(), q = e.Points.back();
                    return (Near(p, a) && Near(q, b)) || (Near(p, b) && Near(q, a));
                });
                ASSERT_NE(it, drawn.end()) << s.X1 << "," << s.Z1 << " - " << s.X2 << "," << s.Z2;
                // A matched line is struck off so that it cannot serve a second expected line. As
                // the counts are equal, nothing drawn is left over once every expected line has
                // found its partner.
                drawn.erase(it);
            }
            // The dashed difference lines from order 2 on: each line's dashes start at one of its ends.
            const auto dashes = PenLines(w->Graph->Canvas(), ScreenPenLine8.Color, 2);
            const auto diff = DifferenceLines(chart);
            // At order 1 no difference line may appear, and the checks on dashes below are passed
            // over.
            if (n < 2) {
                EXPECT_TRUE(dashes.empty());
                continue;
            }
            EXPECT_EQ(diff.empty(), dashes.empty());
            for (const TSeg& s : diff) {
                const TPoint a = Pixel(chart, s.X1, s.Z1), b = Pixel(chart, s.X2, s.Z2);
                // A dashed line is logged as many short pieces, so only the start of one piece can
                // be held against an end of the whole segment.
                const bool started = std::any_of(dashes.begin(), dashes.end(), [&](const TDrawLogEntry& e) {
                    return Near(e.Points.front(), a) || Near(e.Points.front(), b);
                });
                EXPECT_TRUE(started) << "Qx - Qz through " << s.X1 << "," << s.Z1;
            }
            // Every dash lies on one of those lines.
            for (const auto& e : dashes) {
                const TPoint p = e.Points.front();
                const bool on = std::any_of(diff.begin(), diff.end(), [&](const TSeg& s) {
                    const TPoint a = Pixel(chart, s.X1, s.Z1), b = Pixel(chart, s.X2, s.Z2);
                    // The cross product over the length of the segment is the distance in pixels
                    // from the dash's start to the line through a and b. The limit of 1.5 leaves
                    // room for the rounding of all three points.
                    const double cross = double(b.X - a.X) * (p.Y - a.Y) - double(b.Y - a.Y) * (p.X - a.X);
                    return std::fabs(cross) / std::hypot(b.X - a.X, b.Y - a.Y) <= 1.5;
                });
                EXPECT_TRUE(on) << p.X << "," << p.Y;
            }
        }
    // Qx near 9 and Qz near 2: the difference lines Qx - Qz = 7 cross the chart and are drawn.
    EXPECT_FALSE(DifferenceLines(Charts[1]).empty());
}

// Opens the window once with a single orbit and once with three, so that marks, joining line and
// order of points can be told apart, and then checks the same three orbits in the dp/p view.
TEST_F(TuneDiagramTest, ClosedRingShowsItsWorkingPointsSortedByTuneInBothViews) {
    SetRing(4.3, 4.7, {{0.0, 4.30, 4.70}});
    TTuneWindow* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "TUNE DIAGRAM");
    // Each axis shows the half-integer band that holds the tune and the band below it: 4.3 lies in
    // 4.0 to 4.5, so the axis starts at 3.5; 4.7 lies in 4.5 to 5.0, so it starts at 4.0.
    EXPECT_DOUBLE_EQ(w->QxMin, 3.5);
    EXPECT_DOUBLE_EQ(w->QxMax, 4.5);
    EXPECT_DOUBLE_EQ(w->QzMin, 4.0);
    EXPECT_DOUBLE_EQ(w->QzMax, 5.0);
    const TChart chart = ChartOf(*w);
    const TPoint wp = Pixel(chart, 4.3, 4.7);
    const TCanvas& c = w->Graph->Canvas();
    EXPECT_EQ(c.Pixel(wp.X - 2, wp.Y - 2), TColor(0x00FFFF));
    EXPECT_EQ(c.Pixel(wp.X + 2, wp.Y + 2), TColor(0x00FFFF));  // the on-momentum point is the bigger one
    EXPECT_EQ(Polyline(c, ScreenPenLine5.Color), nullptr);       // a single point is not joined
    w->Close();

    // Three orbits: the horizontal tune falls with dp/p, so the join runs from the last record to the first.
    SetRing(4.3, 4.7, {{0.0, 4.30, 4.70}, {-0.001, 4.32, 4.69}, {0.001, 4.28, 4.71}});
    w = Open();
    ASSERT_NE(w, nullptr);
    const TDrawLogEntry* join = Polyline(w->Graph->Canvas(), ScreenPenLine5.Color);
    ASSERT_NE(join, nullptr);
    // The order is by rising horizontal tune, which here puts the third record first and the
    // second record last. The chart of the first window still serves because the ring's tunes are
    // the same.
    const std::vector<TPoint> sorted = {Pixel(chart, 4.28, 4.71), Pixel(chart, 4.30, 4.70), Pixel(chart, 4.32, 4.69)};
    ASSERT_EQ(join->Points.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(join->Points[k].X, sorted[k].X) << k;
        EXPECT_EQ(join->Points[k].Y, sorted[k].Y) << k;
    }
    const TCanvas& c3 = w->Graph->Canvas();
    // Two pixels off the centre is inside the larger mark of the point with dp/p = 0 but outside
    // the marks of the other two.
    EXPECT_EQ(c3.Pixel(sorted[1].X + 2, sorted[1].Y + 2), TColor(0x00FFFF));
    EXPECT_NE(c3.Pixel(sorted[0].X + 2, sorted[0].Y + 2), TColor(0x00FFFF));
    EXPECT_NE(c3.Pixel(sorted[2].X + 2, sorted[2].Y + 2), TColor(0x00FFFF));

    // The dp/p view: dp/p 0.001 rounded up to the axis 0.001, the tune axes about the middle of the points.
    PressTouch(*w, TouchU(6));
    EXPECT_DOUBLE_EQ(w->UpperHMax, NiceAxisStep(0.001));
    Repaint(*w);
    const int S = PanelHalfSide;
    // X is the centre column of a panel, where dp/p is 0, and the full dp/p range lies S pixels to
    // either side. Vertically, vMin falls on the bottom edge and vMax 2 S pixels above it.
    auto panel = [&](int X, double dpp, double q, double vMax, double vMin) {
        return TPoint{X + int(std::nearbyint(S * dpp / w->UpperHMax)),
                      MainAxisY + S - int(std::nearbyint((q - vMin) * 2 * S / (vMax - vMin)))};
    };
    const TDrawLogEntry* left = nullptr;
    const TDrawLogEntry* right = nullptr;
    // Relies on the paint order: the first joining line found is taken as the horizontal panel's
    // and the next one as the vertical panel's.
    for (const auto& e : w->Graph->Canvas().DrawLog())
        if (e.Kind == dkPolyline && e.PenColor == ScreenPenLine5.Color) (left ? right : left) = &e;
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // In this view the points are joined by rising dp/p, so the expected order differs from both
    // the stored records and the tune chart.
    const double dpps[3] = {-0.001, 0.0, 0.001}, qxs[3] = {4.32, 4.30, 4.28}, qzs[3] = {4.69, 4.70, 4.71};
    for (int k = 0; k < 3; ++k) {
        // The left panel scales with the Upper limits and the right one with the Lower limits.
        const TPoint l = panel(LeftPanelX, dpps[k], qxs[k], w->UpperVMax, w->UpperVMin);
        const TPoint r = panel(RightPanelX, dpps[k], qzs[k], w->LowerVMax, w->LowerVMin);
        EXPECT_TRUE(Near(left->Points[k], l)) << k;
        EXPECT_TRUE(Near(right->Points[k], r)) << k;
        EXPECT_LE(w->UpperVMin, qxs[k]);
        EXPECT_GE(w->UpperVMax, qxs[k]);
    }
}

TEST_F(TuneDiagramTest, SpaceChargeFootprintAndTheCoherentShift) {
    // Bare tunes (4.3, 4.7), depressed by 0.1 in both planes.
    SetRing(4.3, 4.7, {{0.0, 4.3, 4.7}});
    // SetRing has just written the bare tunes here. Only the phase tables are lowered, while the
    // stored orbit keeps 4.3 and 4.7, and the difference between the two is the space-charge
    // shift.
    MuX[2] = 2 * Pi * 4.2;
    MuZ[2] = 2 * Pi * 4.6;
    IncoherentSpaceChargeOn = true;
    TTuneWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const TChart chart = ChartOf(*w);
    const TDrawLogEntry* foot = nullptr;
    for (const auto& e : w->Graph->Canvas().DrawLog())
        if (e.Kind == dkPolygon) foot = &e;
    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(foot->PenColor, TColor(ScreenPenLine1.Color));
    EXPECT_EQ(foot->BrushColor, TColor(clWhite));
    // The corners are parts of the shift of -0.1 in each plane: none of it, then 0.9 horizontally
    // with 0.6 vertically (4.21, 4.64), then all of it, then 0.6 with 0.9 (4.24, 4.61).
    const TPoint corners[4] = {Pixel(chart, 4.3, 4.7), Pixel(chart, 4.21, 4.64), Pixel(chart, 4.2, 4.6),
                               Pixel(chart, 4.24, 4.61)};
    ASSERT_EQ(foot->Points.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Near(foot->Points[k], corners[k])) << k;
    w->Close();

    // With an off-axis orbit in use the incoherent footprint is not drawn, and without coherent space charge
    // nothing else either.
    OffAxisOrbitOn = true;
    w = Open();
    ASSERT_NE(w, nullptr);
    w->MaxResonanceOrder = 4;  // order 5 shares the pen of the working-point join
    Repaint(*w);
    // The incoherent switch is still on at this point, so it is the off-axis orbit alone that
    // suppresses the polygon.
    for (const auto& e : w->Graph->Canvas().DrawLog()) EXPECT_NE(e.Kind, dkPolygon);
    EXPECT_EQ(Calls(w->Graph->Canvas(), dkLine, ScreenPenLine5.Color).size(), 0u);
    w->Close();

    // Coherent space charge: a line from the working point to the shifted tune.
    IncoherentSpaceChargeOn = false;
    CoherentSpaceChargeOn = true;
    w = Open();
    ASSERT_NE(w, nullptr);
    w->MaxResonanceOrder = 4;
    Repaint(*w);
    const auto shift = Calls(w->Graph->Canvas(), dkLine, ScreenPenLine5.Color);
    // With orders up to 4 the join's pen is used by no resonance line, so the single line found
    // must be the shift; here its direction counts too, from the bare to the lowered tune.
    ASSERT_EQ(shift.size(), 1u);
    EXPECT_TRUE(Near(shift[0].Points.front(), Pixel(chart, 4.3, 4.7)));
    EXPECT_TRUE(Near(shift[0].Points.back(), Pixel(chart, 4.2, 4.6)));
}

TEST_F(TuneDiagramTest, LineWindowShowsPhasesWithoutResonancesAndInertOrderTouches) {
    Owner();
    WorkingWindow = "line";
    ClosedRing = false;
    UnitCount = 1;
    // For a line the phases are used in radians as they stand, without the factor 2 Pi of a ring.
    MuX[2] = 7.0;
    MuZ[2] = 2.0;
    OffAxisCount = 1;
    OffAxisOrbits[1].PhaseX = 7.0;
    OffAxisOrbits[1].PhaseZ = 2.0;
    ScreenPenGrid.Color = 0x123456;
    TTuneWindow* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "BETATRON PHASE DIAGRAM");
    // The bands are Pi wide here: 7.0 lies between 2 Pi and 3 Pi, and the band below is added. For
    // 2.0 the first band, 0 to Pi, is shown alone, as the limit does not go below 0.
    EXPECT_DOUBLE_EQ(w->QxMin, Pi);
    EXPECT_DOUBLE_EQ(w->QxMax, 3 * Pi);
    EXPECT_DOUBLE_EQ(w->QzMin, 0.0);
    EXPECT_DOUBLE_EQ(w->QzMax, Pi);
    EXPECT_TRUE(HasTrimmed(w->Graph->Canvas(), "Horizontal Phase [rad]"));
    EXPECT_TRUE(HasTrimmed(w->Graph->Canvas(), "Phase [rad]"));
    for (const auto& e : w->Graph->Canvas().DrawLog())
        if (e.Kind == dkLine) {
            EXPECT_EQ(e.PenColor, TColor(0x123456)) << "no resonance line";
        }
    EXPECT_NE(FindText(w->GraphFooter->Canvas(), "Order 6"), nullptr);  // the legend stays
    // The second round repeats the presses after a change to the dp/p view and back, which must
    // not bring the order touches to life. One step up and two down would leave 5 if they worked.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(w->Touch[TouchU(7)]->Caption(), "");
        EXPECT_EQ(w->Touch[TouchL(7)]->Caption(), "");
        PressTouch(*w, TouchU(7));
        PressTouch(*w, TouchL(7));
        PressTouch(*w, TouchL(7));
        EXPECT_EQ(w->MaxResonanceOrder, 6);
        PressTouch(*w, TouchU(6));
        EXPECT_EQ(w->Touch[TouchU(7)]->Caption(), "");
        PressTouch(*w, TouchU(6));
    }
}

TEST_F(TuneDiagramTest, ZeroWidthAxesDrawFrameAndLabelsOnly) {
    SetRing(4.3, 4.7, {{0.0, 4.3, 4.7}});
    TTuneWindow* w = Open();
    ASSERT_NE(w, nullptr);
    ScreenPenGrid.Color = 0x123456;
    // An axis of no width gives no scale to place lines or points by, so the frame and the labels
    // are what is expected to remain.
    w->QxMin = w->QxMax = 4.0;
    Repaint(*w);
    for (const auto& e : w->Graph->Canvas().DrawLog())
        if (e.Kind == dkLine) {
            EXPECT_EQ(e.PenColor, TColor(0x123456));
        }
    EXPECT_TRUE(HasTrimmed(w->Graph->Canvas(), "4.0000"));
    PressTouch(*w, TouchU(6));
    w->UpperHMax = w->LowerHMax = 0;
    w->LowerVMax = w->LowerVMin;
    Repaint(*w);
    EXPECT_EQ(Polyline(w->Graph->Canvas(), ScreenPenLine5.Color), nullptr);
    EXPECT_TRUE(HasTrimmed(w->Graph->Canvas(), "dp/p"));
}

// One entry of the scaling dialog and what OK makes of it.
struct TScaleCase {
    // Mode 1 is the tune chart and 2 its dp/p view. Mode 4 names phases instead of tunes and shows
    // the dp/p box too.
    int Mode;
    int Field;  // index into Edit (Edit1 = 0 .. Edit10 = 9)
    const char* Text;
    const char* Message;  // nullptr: accepted
};

TEST_F(TuneDiagramTest, ScalingDialogRefusesTheFirstFaultyBoxAndFocusesIt) {
    // Covers text that is no number, a width given as a decimal, and values at or past a limit.
    // The last two rows are accepted: a dp/p of 0, and a 0 in the grid box that mode 1 does not
    // show.
    const TScaleCase cases[] = {
        {1, 0, "abc", "Cannot decipher parameter value.\r\nField: Max. Qx"},
        {1, 1, "0", "Parameter cannot be negative or zero."},
        {3, 3, "-1", "Parameter cannot be negative or zero."},
        {2, 9, "x", "Cannot decipher parameter value.\r\nField: Max. relative momentum deviation [dp/p]"},
        {1, 4, "2.0", "Cannot decipher parameter value.\r\nField: Set 1 to 10 pixels for graph line(s) [dflt = 1]"},
        {1, 4, "11", "Scale factor must be in range 1 to 10"},
        {1, 5, "0", "Scale factor must be in range 1 to 10"},
        {1, 6, "6", "Scale factor must be in range 1 to 5"},
        {2, 7, "-1", "Parameter cannot be negative."},
        {4, 8, "-2", "Parameter cannot be negative."},
        {2, 9, "0", nullptr},
        {1, 7, "0", nullptr},
    };
    for (const TScaleCase& k : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(k.Mode) + " Edit" + std::to_string(k.Field + 1) + " '" +
                     k.Text + "'");
        session_->ClearMessages();
        // An answer is queued only where a message is due; the accepted rows must end without one.
        if (k.Message) session_->AnswerMessageBox(IDOK);
        bool focused = false, stayed = false;
        session_->AnswerModal<TTuneScaleDlg>([&](TTuneScaleDlg& d) {
            EXPECT_EQ(d.Caption(), "TUNE DIAGRAM SCALING");
            d.Edit[k.Field]->SetText(k.Text);
            d.Button1->Click();
            // Focus and result have to be read inside the handler, while the dialog still exists.
            // A result of 0 means OK was refused, so Button2 is clicked to end the dialog and let
            // the call return.
            focused = d.Edit[k.Field]->Focused();
            stayed = d.ModalResult() == 0;
            if (stayed) d.Button2->Click();
        });
        // These stand in the order of the boxes: maximum and minimum of Qx, then maximum and
        // minimum of Qz, then dp/p.
        double a = 4.5, b = 3.5, c = 5.0, dd = 4.0, dpp = 0.02;
        int line = 1, axis = 2, grid = 1, h = 1, v = 1;
        const int result = ExecTuneScaleDlg(nullptr, k.Mode, a, b, c, dd, dpp, line, axis, grid, h, v);
        if (k.Message) {
            ASSERT_EQ(session_->Messages().size(), 1u);
            EXPECT_EQ(session_->Messages()[0].Text, k.Message);
            EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
            EXPECT_TRUE(focused);
            EXPECT_TRUE(stayed);
            // Result 2 comes from the Cancel that ends a refused entry; an accepted one returns 1.
            EXPECT_EQ(result, 2);
            EXPECT_EQ(a, 4.5);  // nothing stored
            EXPECT_EQ(line, 1);
        } else {
            EXPECT_TRUE(session_->Messages().empty());
            EXPECT_EQ(result, 1);
        }
    }
    // Inverted limits are exchanged, a negative dp/p is kept as its magnitude.
    session_->AnswerModal<TTuneScaleDlg>([](TTuneScaleDlg& d) {
        EXPECT_FALSE(d.Edit[9]->Visible());  // mode 1: no dp/p and no grid counts
        EXPECT_FALSE(d.Edit[7]->Visible());
        EXPECT_EQ(d.Label[0]->Caption(), "Max. Qx =");
        d.Edit[0]->SetText("4");
        d.Edit[1]->SetText("5");
        d.Button1->Click();
    });
    double a = 4.5, b = 3.5, c = 5.0, dd = 4.0, dpp = 0.02;
    int line = 1, axis = 2, grid = 1, h = 1, v = 1;
    EXPECT_EQ(ExecTuneScaleDlg(nullptr, 1, a, b, c, dd, dpp, line, axis, grid, h, v), 1);
    EXPECT_EQ(a, 5.0);
    EXPECT_EQ(b, 4.0);
    session_->AnswerModal<TTuneScaleDlg>([](TTuneScaleDlg& d) {
        EXPECT_TRUE(d.Edit[9]->Visible());
        EXPECT_EQ(d.Label[0]->Caption(), "Max. horizontal phase [rad] =");
        // The number is set with four decimals and filled with blanks to twelve characters.
        EXPECT_EQ(d.Edit[9]->Text(), "      0.0200");
        d.Edit[9]->SetText("-0.01");
        d.Button1->Click();
    });
    EXPECT_EQ(ExecTuneScaleDlg(nullptr, 4, a, b, c, dd, dpp, line, axis, grid, h, v), 1);
    EXPECT_EQ(dpp, 0.01);
}

TEST_F(TuneDiagramTest, ScaleTouchStoresOnOkOnlyAndWidthsLastUntilTheWindowCloses) {
    SetRing(4.3, 4.7, {{0.0, 4.3, 4.7}});
    TTuneWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // The pen widths are global, so the value before the change is kept to compare with once the
    // window is closed.
    const int lineWidth = GraphLineWidth;
    session_->AnswerModal<TTuneScaleDlg>([](TTuneScaleDlg& d) {
        EXPECT_EQ(d.ScaleMode, 1);
        EXPECT_EQ(d.Edit[0]->Text(), "      4.5000");
        d.Edit[0]->SetText("9");
        d.Button2->Click();
    });
    PressTouch(*w, TouchU(1));
    EXPECT_EQ(w->QxMax, 4.5);  // Cancel keeps the limits
    session_->AnswerModal<TTuneScaleDlg>([](TTuneScaleDlg& d) {
        // Box 0 is the upper Qx limit, box 4 the curve width and box 6 the grid width; the pens
        // must take up both widths at once.
        d.Edit[0]->SetText("4.4");
        d.Edit[4]->SetText("3");
        d.Edit[6]->SetText("2");
        d.Button1->Click();
    });
    PressTouch(*w, TouchU(1));
    EXPECT_EQ(w->QxMax, 4.4);
    EXPECT_EQ(GraphLineWidth, 3);
    EXPECT_EQ(ScreenPenLine1.Width, 3);
    EXPECT_EQ(ScreenPenGrid.Width, 2);
    // The dp/p view edits its own axes and the dp/p range.
    PressTouch(*w, TouchU(6));
    session_->AnswerModal<TTuneScaleDlg>([](TTuneScaleDlg& d) {
        EXPECT_EQ(d.ScaleMode, 2);
        d.Edit[9]->SetText("0.005");
        d.Edit[7]->SetText("4");
        d.Button1->Click();
    });
    // The dialog has a single dp/p range, which goes to both panels.
    PressTouch(*w, TouchU(1));
    EXPECT_EQ(w->UpperHMax, 0.005);
    EXPECT_EQ(w->LowerHMax, 0.005);
    EXPECT_EQ(w->HorzGridIntervals, 4);
    PressTouch(*w, TouchU(6));
    EXPECT_EQ(w->HorzGridIntervals, 1);  // the view switch puts its grid back
    // Changing the view resets the grid count but leaves the edited tune limits alone.
    EXPECT_EQ(w->QxMax, 4.4);
    w->Close();
    // The widths are checked after the events are processed, when the closing has been carried
    // through.
    ProcessEvents();
    EXPECT_EQ(GraphLineWidth, lineWidth);
    EXPECT_EQ(ScreenPenLine1.Width, lineWidth);
    EXPECT_EQ(ScreenPenGrid.Width, GridLineWidth);
}

TEST_F(TuneDiagramTest, PrintedPageHoldsTheOrderNoteAndTheEpsFileHoldsLinesAndPoints) {
    SetRing(4.3, 4.7, {{0.0, 4.30, 4.70}, {0.001, 4.28, 4.71}});
    TTuneWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // The printed page is read back as text, so this part runs only where the tool for that is
    // present. The file checks below do not depend on it.
    if (PdfToTextPresent()) {
        const std::string pdf = Path("tune.pdf");
        // Two dialogs follow each other on this touch, the program's own and then the printer's,
        // and both answers must be waiting.
        session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& d) { d.Print->Click(); });
        session_->AnswerPrintDialog(pdf);
        PressTouch(*w, TouchU(14));
        const auto pages = PdfPages(pdf);
        ASSERT_EQ(pages.size(), 1u);
        for (const char* t : {"Up to", "order", "Horizontal Tune", "4.5000"})
            EXPECT_NE(pages[0].find(t), std::string::npos) << t;
        if (std::getenv("LATTICOR_KEEP_PRINTS"))
            fs::copy_file(pdf, std::string(LATTICOR_SCREENSHOT_DIR) + "/tune_print.pdf",
                          fs::copy_options::overwrite_existing);
    }
    const std::string eps = Path("tune.eps");
    session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
        d.RadioGroup1->SetItemIndex(1);
        d.OKBtn->Click();
    });
    session_->AnswerFileDialog(eps);
    PressTouch(*w, TouchL(14));
    EXPECT_TRUE(session_->Messages().empty());
    const std::string text = ReadAll(eps);
    ASSERT_FALSE(text.empty());
    // The limits stand in the file with their leading blanks, filled to nine characters, so the
    // search text has to contain them as well.
    for (const char* t : {"(TUNE DIAGRAM) show", "(   4.5000) show", "(   3.5000) show", "(   5.0000) show",
                          "[30 20] 0 setdash", "closepath fill"})
        EXPECT_NE(text.find(t), std::string::npos) << t;
    // One stroked line per resonance segment of orders 1..6, besides the frame and the join of the points.
    std::size_t strokes = 0;
    // Each search starts one character past the last find, so every stroke is counted once. The
    // limit is a lower bound because the frame and the joining line add strokes of their own.
    for (std::size_t p = text.find("lineto stroke"); p != std::string::npos; p = text.find("lineto stroke", p + 1))
        ++strokes;
    EXPECT_GT(strokes, 40u);
    // The first call only tests whether Ghostscript can be run; without it the rendering check is
    // left out.
    if (std::system("gs -v >/dev/null 2>&1") == 0) {
        const std::string cmd = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + eps + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << "Ghostscript renders the file";
    }
    // The dp/p view writes its points and their joining line too.
    PressTouch(*w, TouchU(6));
    const std::string qp = Path("tune_qp.eps");
    session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
        EXPECT_TRUE(d.RadioGroup1->Buttons(0)->Enabled());
        EXPECT_TRUE(d.RadioGroup1->Buttons(1)->Enabled());
        d.RadioGroup1->SetItemIndex(1);
        d.OKBtn->Click();
    });
    session_->AnswerFileDialog(qp);
    PressTouch(*w, TouchL(14));
    const std::string qpText = ReadAll(qp);
    EXPECT_NE(qpText.find("closepath fill"), std::string::npos);
    EXPECT_NE(qpText.find(" lineto stroke"), std::string::npos);
    EXPECT_TRUE(session_->Messages().empty());
}

// Saves pictures of the blank chart, the ring's chart, its dp/p view and the scaling dialog. The
// first window is closed before the ring is set, so the second one opens with the ring's data.
TEST_F(TuneDiagramTest, ScreenshotsOfTheTuneDiagram) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    const std::string dir = LATTICOR_SCREENSHOT_DIR;
    TTuneWindow* w = Open();
    ASSERT_NE(w, nullptr);
    SaveWindowPng(*w, dir + "/tune_main.png");
    w->Close();
    SetRing(4.3, 4.7, {{0.0, 4.30, 4.70}, {-0.001, 4.32, 4.69}, {0.001, 4.28, 4.71}});
    w = Open();
    ASSERT_NE(w, nullptr);
    SaveWindowPng(*w, dir + "/tune_ring.png");
    PressTouch(*w, TouchU(6));
    SaveWindowPng(*w, dir + "/tune_dpp.png");
    session_->AnswerModal<TTuneScaleDlg>([&](TTuneScaleDlg& d) {
        // The dialog can be pictured only from within its handler, while it is open. Button2 then
        // closes it without storing anything.
        SaveWindowPng(d, dir + "/tune_scaling.png");
        d.Button2->Click();
    });
    PressTouch(*w, TouchU(1));
    // The file exists once the handler has run and saved it, so this also shows that the touch
    // opened the dialog.
    EXPECT_TRUE(fs::exists(dir + "/tune_scaling.png"));
}

}  // namespace
}  // namespace latticor::testing
