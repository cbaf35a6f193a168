// The statistics plot window offscreen on statistics sets filled by the test: the bins and figures of every
// kind against counts made here, the touches and their limits, the closing codes, the printed page and the EPS
// page with its header, boxes and bars, rendered by Ghostscript.
#include "errorsui/Plt_Stat.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/FileTestSupport.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "datasheet/SheetGeometry.h"
#include "errors/StatsRuns.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "optics/ArrayStatistics.h"
#include "platform/Printer.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Tests the statistics plot window by filling the global statistics tables with simple values,
// opening the window and comparing its bins and figures with an independent count. Column takes a
// field from a table, Count and BinOf compute what is expected, and ExpectHistogram compares that
// with the window's members. Further tests press the touches, close the window, and read the
// printed page and the EPS file back. The tables and DisplayCode have to be set before the window
// is made, and answers to dialogs have to be queued before the touch that opens them.
std::string ScreenshotPath(const std::string& name) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    return std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name;
}

// The bin of v among B bins over lo..lo + width: below the first edge bin 1, from the last edge up bin B; the
// edges in extended precision.
int BinOf(double v, double lo, double width, int B) {
    // Counts the inner edges that v has reached. With lo 0, width 0.5 and 10 bins the fifth edge
    // is 0.25, so v = 0.25 passes it and falls in bin 6: a value on an edge belongs to the bin
    // above. Stopping at B keeps values beyond the scale in the last bin.
    int c = 1;
    while (c < B && static_cast<long double>(v) - lo >= static_cast<long double>(c) * width / B) ++c;
    return c;
}

class StatsWindowTest : public FileTest {
protected:
    // Brings the globals the window depends on to known values. The screen size comes first, then
    // the scaling, the drawing tools and the cell layout; the footer test repeats these steps in
    // the same order when it changes the screen.
    void SetUp() override {
        FileTest::SetUp();
        session_ = std::make_unique<Session>();
        SetScreenSize(1024, 1024);
        ScaleToScreen();
        CreateDrawingTools();
        LayoutCells(1);
        Printer()->OutputFileName.clear();
        // A fixed date, so that the creation date in the EPS header can be compared literally.
        RunDate = "17-Dec-2026";
        UnitCount = 50;
        ClosedRing = false;
        WorkingWindow = "line";
        DiffResSummed = SumResSummed = false;
        LostMachineCount = 0;
    }
    // The window goes first and its pending events are run while the session still exists; the
    // base class is torn down last.
    void TearDown() override {
        window_.reset();
        ProcessEvents();
        session_.reset();
        FileTest::TearDown();
    }
    // Sets the three globals before the window is made, because it takes its kind, position and
    // number of machines from them. The reference returned is valid until window_ is reset or
    // replaced, so tests that open several windows must not keep an old one.
    TStatsWnd& Open(const char* code, int position, int count) {
        DisplayCode = code;
        StatPosition = position;
        StatSetCount = count;
        window_ = MakeForm<TStatsWnd>(nullptr);
        window_->Show();
        ProcessEvents();
        return *window_;
    }
    // The index is that of a touch as TouchU or TouchL gives it, for the upper or the lower half.
    // Events are run afterwards so that the effect can be checked at once.
    static void Press(TStatsWnd& w, int index) {
        Click(*w.Touch[index]);
        ProcessEvents();
    }
    // Writes the plot through touch 14L and returns the contents of the file. Option 0 gives
    // monochrome output, option 1 colour. The dialog answers are queued before the press, since
    // the dialogs open during it.
    std::string WriteEps(TStatsWnd& w, int option, const std::string& name) {
        const std::string eps = Path(name);
        session_->AnswerModal<TWriteGrphDlg>([option](TWriteGrphDlg& d) {
            d.RadioGroup1->SetItemIndex(option);
            d.OKBtn->Click();
        });
        session_->AnswerFileDialog(eps);
        // A file written before is replaced, as the user agrees.
        if (std::filesystem::exists(eps)) session_->AnswerMessageBox(IDYES);
        Press(w, TouchL(14));
        return ReadAll(eps);
    }
    // Splits at line feeds and drops the carriage return before them, so lines can be compared
    // without their endings. A final line feed adds no empty line, which is why the last element
    // can be the %%EOF line.
    static std::vector<std::string> LinesOf(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            out.push_back(l);
        }
        return out;
    }
    // Declared before the window, so it is destroyed after it should TearDown not have released
    // them.
    std::unique_ptr<Session> session_;
    std::unique_ptr<TStatsWnd> window_;
};

// Values on exact binary fractions of the full scale, some on bin edges.
void FillOrbitSets(int n) {
    // Machines count from 1. Columns 1 and 2 hold the peak-peak values of the upper and lower
    // frame, 3 and 4 the absolute ones. The values repeat with short periods, so bins receive
    // several machines, and as binary fractions they are exact in a double.
    for (int m = 1; m <= n; ++m) {
        OrbitStatSets[m][1] = (m % 16) / 16.0 * 0.75;          // 0 .. 0.703125
        OrbitStatSets[m][2] = ((m * 7) % 32) / 32.0 * 0.5;      // 0 .. 0.484375
        OrbitStatSets[m][3] = 0.25 + (m % 8) / 64.0;            // 0.25 .. 0.359375
        OrbitStatSets[m][4] = (m % 4) / 8.0;                    // 0, 0.125, 0.25, 0.375
    }
}

// The result of an independent count. The bins run from 1 to B as in the window, with entry 0
// unused.
struct Expected {
    std::vector<int> bins;
    double max, mean, rms, fullScale;
};

// Computes what the window should show for the values v, which must not be empty since the sums
// are divided by their number. An override above 0 replaces the scale found from the data, as
// needed for a distribution drawn on another one's axis.
Expected Count(const std::vector<double>& v, int B, bool isSigned, double fullScaleOverride = 0) {
    Expected e;
    // The maximum starts far below any test value, so a column of negative numbers yields its
    // true, negative maximum instead of 0.
    double max = -1e300, sum = 0, mag = 0;
    for (double x : v) max = std::max(max, x), sum += x, mag = std::max(mag, std::fabs(x));
    e.max = max;
    e.mean = sum / v.size();
    // The rms is the spread about the mean, divided by the number of values and not by one less: 1
    // and 3 have the mean 2 and the rms 1.
    double ss = 0;
    for (double x : v) ss += (x - e.mean) * (x - e.mean);
    e.rms = std::sqrt(ss / v.size());
    // A signed quantity takes its scale from the largest magnitude, because its axis runs from -X
    // to X. Taking the maximum would fail where the values are all negative.
    e.fullScale = fullScaleOverride > 0 ? fullScaleOverride : NiceAxisStep(isSigned ? mag : max);
    e.bins.assign(B + 1, 0);
    const double X = e.fullScale;
    // On the signed axis the bins divide a width of 2X starting at -X; otherwise they divide X
    // starting at 0.
    for (double x : v) ++e.bins[isSigned ? BinOf(x, -X, 2 * X, B) : BinOf(x, 0, X, B)];
    return e;
}

// Compares one frame with the expected count. The count must have been made with the number of
// bins the window has now, because the loop runs over the window's number and indexes both arrays.
void ExpectHistogram(const TStatsWnd& w, bool upper, const Expected& e, const char* what) {
    SCOPED_TRACE(std::string(what) + (upper ? " upper" : " lower"));
    const auto& bins = upper ? w.UpperBins : w.LowerBins;
    int peak = 0;
    for (int c = 1; c <= w.HorzGridIntervals; ++c) {
        EXPECT_EQ(bins[c], e.bins[c]) << "bin " << c;
        peak = std::max(peak, e.bins[c]);
    }
    EXPECT_EQ(upper ? w.UpperPeakCount : w.LowerPeakCount, peak);
    EXPECT_EQ(upper ? w.UpperFullScale : w.LowerFullScale, e.fullScale);
    // The first index is the quantity shown, 0 for the primary one, and the second the frame, 0
    // for the upper one.
    const TStatsWnd::TFigures& f = w.Figures[w.PrimaryQuantity ? 0 : 1][upper ? 0 : 1];
    EXPECT_DOUBLE_EQ(f.Max, e.max);
    ExpectClose(f.Mean, e.mean, 1e-13, 1e-16, "the mean: order of summation");
    ExpectClose(f.Rms, e.rms, 1e-12, 1e-16, "the rms: order of summation");
}

// Collects one field of machines 1 to n. The factor converts the unit, for example a phase into a
// tune.
std::vector<double> Column(const TStatSets& s, int field, int n, double factor = 1) {
    std::vector<double> v;
    for (int m = 1; m <= n; ++m) v.push_back(s[m][field] * factor);
    return v;
}

// Compares the peak-peak and the absolute columns with the count, for 10, 23 and 1 bins.
TEST_F(StatsWindowTest, OrbitHistogramsCountEveryMachineInItsBin) {
    const int n = 77;
    FillOrbitSets(n);
    TStatsWnd& w = Open("TS", 0, n);
    EXPECT_EQ(w.Caption(), "STATISTICAL PLOTS");
    EXPECT_TRUE(w.GlobalStats);
    EXPECT_TRUE(w.PrimaryQuantity);
    ExpectHistogram(w, true, Count(Column(OrbitStatSets, 1, n), 10, false), "pk-pk");
    ExpectHistogram(w, false, Count(Column(OrbitStatSets, 2, n), 10, false), "pk-pk");
    // The absolute columns by 3U, on 23 bins.
    Press(w, TouchU(3));
    EXPECT_FALSE(w.PrimaryQuantity);
    EXPECT_EQ(w.TouchCaption[2 * TouchU(3)], "Pk-pk");
    // The window starts with 10 bins, and 13 presses of 7U bring it to 23, a number whose edges
    // are not round fractions of the scale.
    for (int i = 0; i < 13; ++i) Press(w, TouchU(7));
    EXPECT_EQ(w.HorzGridIntervals, 23);
    ExpectHistogram(w, true, Count(Column(OrbitStatSets, 3, n), 23, false), "abs");
    ExpectHistogram(w, false, Count(Column(OrbitStatSets, 4, n), 23, false), "abs");
    // One bin holds every machine.
    for (int i = 0; i < 30; ++i) Press(w, TouchL(7));
    EXPECT_EQ(w.HorzGridIntervals, 1);
    EXPECT_EQ(w.UpperBins[1], n);
    // Back to the first quantity: the same figures as before.
    Press(w, TouchU(3));
    EXPECT_EQ(w.TouchCaption[2 * TouchU(3)], "Absol.");
    EXPECT_DOUBLE_EQ(w.Figures[0][0].Max, Count(Column(OrbitStatSets, 1, n), 1, false).max);
}

// Fills initial values in columns 1 and 3 and final ones in 2 and 4. The lower frame must use the
// scale of the upper one, so that the two distributions can be compared by eye.
TEST_F(StatsWindowTest, CorrectedOrbitsDrawTheFinalDistributionOnTheInitialScale) {
    const int n = 40;
    for (int m = 1; m <= n; ++m) {
        OrbitStatSets[m][1] = (1 + m % 8) / 1024.0;
        OrbitStatSets[m][2] = (1 + m % 5) / 2048.0;
        OrbitStatSets[m][3] = (1 + m % 8) / 1536.0;
        OrbitStatSets[m][4] = (1 + m % 9) / 1024.0;  // beyond the initial scale: piles up in the last bin
    }
    TStatsWnd& w = Open("CC", 0, n);
    // Members of the window, not globals, so they can be set only after it has been made and take
    // effect at the next paint.
    w.RejectedCount = 3;
    w.PlaneChar = 'H';
    const Expected up = Count(Column(OrbitStatSets, 1, n), 10, false);
    ExpectHistogram(w, true, up, "initial");
    // Passes the initial scale as the override. The largest final value is 5/2048, well below the
    // initial 8/1024, so a scale of its own would be a different one.
    ExpectHistogram(w, false, Count(Column(OrbitStatSets, 2, n), 10, false, up.fullScale), "final");
    Press(w, TouchU(3));
    const Expected abs = Count(Column(OrbitStatSets, 3, n), 10, false);
    ExpectHistogram(w, false, Count(Column(OrbitStatSets, 4, n), 10, false, abs.fullScale), "final abs");
    // The absolute final values reach 9/1024 against an initial maximum of 8/1536. The excess is
    // counted in the last bin and not dropped.
    EXPECT_GT(w.LowerBins[10], 0);
    // 4U does nothing for this kind; the rejected count is shown.
    Press(w, TouchU(4));
    EXPECT_TRUE(w.ShowUpper && w.ShowLower);
    // Clears what earlier paints wrote, so the text found must come from this one. The count is
    // right-aligned in six characters, hence the blanks before the 3.
    w.Graph->Canvas().ClearTextLog();
    w.PaintPlot();
    bool rejected = false;
    for (const auto& e : w.Graph->Canvas().TextLog()) rejected |= e.Text == "No. of machines rejected     3";
    EXPECT_TRUE(rejected);
}

// Tune and phase shifts can be negative, so their histogram runs from -X to X. The test covers
// mixed signs, negative shifts alone, and the phase shown for a line in place of the tune for a
// ring.
TEST_F(StatsWindowTest, SignedTuneShiftsFillBinsOnBothSidesOfZero) {
    const int n = 64;
    for (int m = 1; m <= n; ++m) {
        BetaModStatSets[m][1] = 0.01 * (m % 7);
        BetaModStatSets[m][2] = 0.02 * (m % 3);
        BetaModStatSets[m][3] = 2 * Pi * ((m % 16) - 8) / 256.0;  // tune shifts -1/32 .. 7/256
        BetaModStatSets[m][4] = -0.001 * m;
    }
    ClosedRing = true;
    WorkingWindow = "ring";
    TStatsWnd& w = Open("BS", 0, n);
    EXPECT_EQ(w.TouchCaption[2 * TouchU(4)], "Off tune");
    // The tune is the phase over 2 pi, the factor written as the program writes it.
    const Expected tune = Count(Column(BetaModStatSets, 3, n, 0.5 * 0.3183098861837907), 10, true);
    ExpectHistogram(w, false, tune, "tune");
    // With 10 bins on a symmetric axis, bins 1 to 5 lie below zero and 6 to 10 from zero up. A
    // shift of exactly 0 reaches the fifth edge and belongs to bin 6.
    int below = 0, above = 0;
    for (int c = 1; c <= 5; ++c) below += w.LowerBins[c];
    for (int c = 6; c <= 10; ++c) above += w.LowerBins[c];
    EXPECT_GT(below, 0);
    EXPECT_GT(above, 0);
    ExpectHistogram(w, true, Count(Column(BetaModStatSets, 1, n), 10, false), "beta");
    // The vertical plane: all shifts negative, still spread over the bins below 0.
    Press(w, TouchU(3));
    EXPECT_EQ(w.TouchCaption[2 * TouchU(3)], "Horiz");
    ExpectHistogram(w, false, Count(Column(BetaModStatSets, 4, n, 0.5 * 0.3183098861837907), 10, true), "vert");
    // The shifts run from -0.001 to -0.064 before conversion, so the topmost bin, at the positive
    // end, must be empty.
    EXPECT_EQ(w.LowerBins[10], 0);
    // The left end of the axis reads -X.
    w.Graph->Canvas().ClearTextLog();
    w.PaintPlot();
    bool minus = false;
    for (const auto& e : w.Graph->Canvas().TextLog()) minus |= e.Text.rfind("-0.", 0) == 0;
    EXPECT_TRUE(minus);
    // Phase shifts in a line.
    window_.reset();
    ClosedRing = false;
    WorkingWindow = "line";
    TStatsWnd& l = Open("ES", 0, n);
    EXPECT_EQ(l.TouchCaption[2 * TouchU(4)], "Off phase");
    // No factor here: for a line the stored phase is shown as it is, while the ring case divided
    // it by 2 pi.
    ExpectHistogram(l, false, Count(Column(BetaModStatSets, 3, n), 10, true), "phase");
}

TEST_F(StatsWindowTest, TouchCaptionsAndLimitsByKind) {
    // The captions expected on touches 3U, 4U, 7U and 7L for a run code and a position, where
    // position 0 stands for global statistics.
    struct Case {
        const char* code;
        int position;
        const char *t3, *t4, *t7u, *t7l;
    };
    // An empty caption marks a touch without use for the kind. The last case, coupling at a
    // position, draws vectors instead of bars, so touch 7 changes horizontal divisions there and
    // not bins.
    const Case cases[] = {{"TS", 0, "Absol.", "Off(V)", "+ bin", "- bin"}, {"MS", 5, "", "Off(V)", "+ bin", "- bin"},
                          {"CS", 0, "Absol.", "Off(V)", "+ bin", "- bin"}, {"CC", 0, "Absol.", "", "+ bin", "- bin"},
                          {"ES", 0, "Vert", "Off phase", "+ bin", "- bin"}, {"JS", 0, "", "Off(K)", "+ bin", "- bin"},
                          {"JS", 3, "", "Off(K)", "+ h.div", "- h.div"}};
    FillOrbitSets(20);
    // Gives the other two tables non-zero values, 0.001 to 0.008, so that the "ES" and "JS"
    // windows have something to scale.
    for (int m = 1; m <= 20; ++m)
        for (int f = 1; f <= 4; ++f) BetaModStatSets[m][f] = CouplingStatSets[m][f] = 0.001 * (m % 5 + f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.position));
        window_.reset();
        TStatsWnd& w = Open(c.code, c.position, 20);
        // A touch has its caption at twice its index.
        EXPECT_EQ(w.TouchCaption[2 * TouchU(3)], c.t3);
        EXPECT_EQ(w.TouchCaption[2 * TouchU(4)], c.t4);
        EXPECT_EQ(w.TouchCaption[2 * TouchU(6)], "+ v.div");
        EXPECT_EQ(w.TouchCaption[2 * TouchL(6)], "- v.div");
        EXPECT_EQ(w.TouchCaption[2 * TouchU(7)], c.t7u);
        EXPECT_EQ(w.TouchCaption[2 * TouchL(7)], c.t7l);
        for (int t : {TouchU(1), TouchU(2), TouchL(2), TouchL(3), TouchU(8), TouchL(8), TouchU(11), TouchL(11)})
            EXPECT_EQ(w.TouchCaption[2 * t], "") << t;
        // Local trajectory statistics show the absolute columns and 3U does nothing.
        if (std::string(c.code) == "MS") {
            EXPECT_FALSE(w.PrimaryQuantity);
            Press(w, TouchU(3));
            EXPECT_FALSE(w.PrimaryQuantity);
        }
        // Limits of the divisions and bins.
        w.VertGridIntervals = 100;
        Press(w, TouchU(6));
        EXPECT_EQ(w.VertGridIntervals, 100);
        w.VertGridIntervals = 1;
        Press(w, TouchL(6));
        EXPECT_EQ(w.VertGridIntervals, 1);
        w.HorzGridIntervals = 100;
        Press(w, TouchU(7));
        EXPECT_EQ(w.HorzGridIntervals, 100);
        Press(w, TouchL(7));
        EXPECT_EQ(w.HorzGridIntervals, 99);
        w.HorzGridIntervals = 1;
        Press(w, TouchL(7));
        EXPECT_EQ(w.HorzGridIntervals, 1);
    }
    // 4U steps through the frames.
    window_.reset();
    TStatsWnd& w = Open("TS", 0, 20);
    // The caption follows the state reached: "On(V)" while the upper frame alone is shown,
    // "On(HV)" while the lower one alone is, and "Off(V)" once both are back after three presses.
    const char* steps[] = {"On(V)", "On(HV)", "Off(V)"};
    const bool upper[] = {true, false, true}, lower[] = {false, true, true};
    for (int i = 0; i < 3; ++i) {
        Press(w, TouchU(4));
        EXPECT_EQ(w.TouchCaption[2 * TouchU(4)], steps[i]);
        EXPECT_EQ(w.ShowUpper, upper[i]);
        EXPECT_EQ(w.ShowLower, lower[i]);
    }
}

// Closing the plot hands control back by setting DisplayCode to the analysis that comes before the
// statistics, and it leaves the statistics code in PrevDisplayCode. Different kinds share a
// target: "TS" and "MS" both return to "CH".
TEST_F(StatsWindowTest, ClosingSetsTheCodeOfThePrecedingAnalysis) {
    FillOrbitSets(5);
    for (auto [code, back] : std::vector<std::pair<const char*, const char*>>{
             {"TS", "CH"}, {"MS", "CH"}, {"CS", "CO"}, {"CC", "CO"}, {"ES", "CB"}, {"BS", "CB"}, {"JS", "JR"}}) {
        window_.reset();
        TStatsWnd& w = Open(code, 0, 5);
        w.Close();
        // The pending events are run before the codes are read, so that the closing has been
        // carried through.
        ProcessEvents();
        EXPECT_EQ(DisplayCode, back) << code;
        EXPECT_EQ(PrevDisplayCode, code);
    }
}

// At a position the coupling window draws one vector per machine, C in the upper and K in the
// lower panel, with a line in their average direction. The figures are checked first, then the
// screen drawing, then the EPS file.
TEST_F(StatsWindowTest, LocalCouplingVectorsAndTheirAverageDirection) {
    const int n = 30;
    for (int m = 1; m <= n; ++m) {
        CouplingStatSets[m][1] = 0.003 * std::cos(0.1 * m);
        CouplingStatSets[m][2] = 0.002 * std::sin(0.1 * m);
        CouplingStatSets[m][3] = 0;  // every Re K is zero: the average angle is pi/2
        CouplingStatSets[m][4] = 0.0001 * m;
    }
    TStatsWnd& w = Open("JS", 7, n);
    // Repeats the window's sums. The average direction is the arctangent of sum xy over sum xx,
    // the slope of the least-squares line through the origin.
    double sxy = 0, sxx = 0, maxMod = 0, sumMod = 0, maxRe = 0, maxIm = 0;
    for (int m = 1; m <= n; ++m) {
        const double x = CouplingStatSets[m][1], y = CouplingStatSets[m][2];
        sxy += x * y, sxx += x * x;
        maxRe = std::max(maxRe, std::fabs(x)), maxIm = std::max(maxIm, std::fabs(y));
        maxMod = std::max(maxMod, std::hypot(x, y)), sumMod += std::hypot(x, y);
    }
    // For vectors the place of the rms holds this angle, in radians.
    EXPECT_DOUBLE_EQ(w.Figures[0][0].Rms, std::atan(sxy / sxx));
    EXPECT_DOUBLE_EQ(w.Figures[0][0].Max, maxMod);
    ExpectClose(w.Figures[0][0].Mean, sumMod / n, 1e-13, 0, "summation order");
    // Here sum xx is 0 and the quotient undefined; the direction is then taken as vertical, pi/2.
    EXPECT_DOUBLE_EQ(w.Figures[0][1].Rms, Pi / 2);
    // Both axes share the larger of the two scales, so angles are not distorted. The lower panel
    // has real parts of zero and takes its scale from the largest imaginary part, 0.0001 * 30 =
    // 0.003.
    EXPECT_EQ(w.UpperHMax, std::max(NiceAxisStep(maxRe), NiceAxisStep(maxIm)));
    EXPECT_EQ(w.LowerHMax, NiceAxisStep(0.003)) << "zero real parts do not blow the scale up to 1";
    EXPECT_EQ(w.UpperVMax, w.UpperHMax);
    // One vector per machine in each panel, the average line reaching 10 % beyond the panel.
    w.Graph->Canvas().ClearDrawLog();
    w.PaintPlot();
    int vectors = 0;
    // Vectors are told from the average line and the frames by their pen colour. 30 machines in
    // two panels make 60.
    for (const auto& e : w.Graph->Canvas().DrawLog())
        if (e.Kind == dkLine && e.PenColor == TColor(ScreenColourLine6)) ++vectors;
    EXPECT_EQ(vectors, 2 * n);
    SaveWindowPng(w, ScreenshotPath("stats-coupling-vectors.png"));
    // EPS: vectors with the imaginary part upward, the average line green.
    const std::string eps = WriteEps(w, 1, "coupling.eps");
    const auto lines = LinesOf(eps);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[1], "%%BoundingBox: 60 350 540 760");
    const double S = w.UpperHMax;
    // The origin of the upper panel is at 895, 1200 and the scale S spans 400 units, so a
    // component of S/2 would end 200 units away. The y term is added because PostScript counts
    // upward.
    const int x1 = 895 + int(std::nearbyint(CouplingStatSets[1][1] * 400 / S));
    const int y1 = 1200 + int(std::nearbyint(CouplingStatSets[1][2] * 400 / S));
    EXPECT_NE(eps.find("895 1200 moveto\r\n" + std::to_string(x1) + " " + std::to_string(y1) + " lineto stroke"),
              std::string::npos);
    EXPECT_NE(eps.find("0 1 0 setrgbcolor"), std::string::npos);
    // The label of the axis end is S in 8 characters with 6 decimals.
    EXPECT_NE(eps.find("(Im.C  ) show\r\n(" + FixedText(S, 8, 6) + ") show"), std::string::npos);
}

TEST_F(StatsWindowTest, FooterCountsStayInTheFooterClearOfEachOther) {
    FillOrbitSets(20);
    for (int m = 1; m <= 20; ++m) CouplingStatSets[m][1] = CouplingStatSets[m][2] = 0.001 * m;
    struct Case {
        const char* code;
        int position;
        const char* second;
    };
    // At the working area of a 1,024 x 768 screen under a title bar (the narrower font face) and at 1,600 x 1,000.
    for (const auto& [width, height] : {std::pair{1024, 729}, std::pair{1600, 1000}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        // A new screen size makes the scaling, the drawing tools and the cell layout out of date,
        // so they are made anew in the order of SetUp before a window is opened.
        SetScreenSize(width, height);
        ScaleToScreen();
        CreateDrawingTools();
        LayoutCells(1);
        for (const Case& c : {Case{"TS", 0, "No. of bins ="}, Case{"JS", 7, "No. of horiz. divisions ="}}) {
            SCOPED_TRACE(c.code);
            TStatsWnd& w = Open(c.code, c.position, 20);
            TCanvas& footer = w.GraphFooter->Canvas();
            // The log is cleared and just the footer painted again, so it holds this paint's texts
            // and can be compared as a whole: two labels, each followed by its number.
            footer.ClearTextLog();
            w.PaintFooter();
            const auto& log = footer.TextLog();
            std::vector<std::string> texts;
            for (const TTextLogEntry& t : log) texts.push_back(t.Text);
            EXPECT_EQ(texts, (std::vector<std::string>{"No. of vert. divisions =", std::to_string(w.VertGridIntervals),
                                                       c.second, std::to_string(w.HorzGridIntervals)}));
            const TRect inside{0, 0, w.GraphFooter->Width(), w.GraphFooter->Height()};
            for (std::size_t i = 0; i < log.size(); ++i) {
                const TRect a = DrawnTextBox(log[i]);
                EXPECT_TRUE(a.Left >= inside.Left && a.Top >= inside.Top && a.Right <= inside.Right &&
                            a.Bottom <= inside.Bottom)
                    << "\"" << log[i].Text << "\" leaves the footer under the touch row";
                // Compares each pair once. Two boxes are apart if one ends before the other begins
                // in at least one direction; touching edges are accepted.
                for (std::size_t j = i + 1; j < log.size(); ++j) {
                    const TRect b = DrawnTextBox(log[j]);
                    EXPECT_TRUE(a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top)
                        << "\"" << log[i].Text << "\" and \"" << log[j].Text << "\" overlap";
                }
            }
            // Released before the next case or screen size, so no window lives on with tools and
            // cells of the old layout.
            window_.reset();
        }
    }
}

TEST_F(StatsWindowTest, EpsPageHasItsHeaderBoxesAndBarsOfTheCounts) {
    const int n = 50;
    FillOrbitSets(n);
    // The frames value is also the number of presses on 4U: one press leaves the upper frame, two
    // the lower one, as the touch test shows. The bounding box must shrink with the frame left
    // out.
    struct Case {
        const char* code;
        int frames;  // 0 both, 1 upper only, 2 lower only
        const char* box;
    };
    const Case cases[] = {{"TS", 0, "%%BoundingBox: 80 400 540 760"}, {"CS", 1, "%%BoundingBox: 80 570 540 760"},
                          {"TS", 2, "%%BoundingBox: 80 400 540 600"}, {"MS", 0, "%%BoundingBox: 60 350 540 760"},
                          {"MS", 1, "%%BoundingBox: 60 550 540 760"}, {"MS", 2, "%%BoundingBox: 60 350 540 600"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.frames));
        window_.reset();
        TStatsWnd& w = Open(c.code, 0, n);
        for (int i = 0; i < c.frames; ++i) Press(w, TouchU(4));
        // Three presses bring the 10 bins down to 7.
        for (int i = 0; i < 3; ++i) Press(w, TouchL(7));  // 7 bins
        const std::string eps = WriteEps(w, 0, "stats.eps");
        // Follows from option 0, which was chosen in the write dialog.
        EXPECT_TRUE(MonochromeOutput);
        const auto lines = LinesOf(eps);
        ASSERT_GT(lines.size(), 20u);
        const std::vector<std::string> head = {"%!PS-Adobe-2.0 EPSF-2.0", c.box, "%%Title: LATTICOR Lattice Design"};
        for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]);
        // The rest of this line is left open; the lines around it are compared in full.
        EXPECT_EQ(lines[3].rfind("%%Creator: ", 0), 0u);
        EXPECT_EQ(lines[4], "%%Version: 4.00");
        EXPECT_EQ(lines[5], "%%CreationDate: 17-Dec-2026");
        const std::vector<std::string> rest = {"%%EndComments", "%%EndProlog", "newpath", "70 400 translate",
                                               "0.2 0.2 scale", "5 setlinewidth",
                                               "/Helvetica findfont 45 scalefont setfont"};
        for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(lines[6 + i], rest[i]);
        EXPECT_EQ(lines[lines.size() - 2], "showpage");
        EXPECT_EQ(lines.back(), "%%EOF");
        // The bars map back to the bins: L = round(1400 (i-1) / B) + 212, T = round(600 count / peak) + base.
        const int B = w.HorzGridIntervals;
        std::vector<int> upperCounts(B + 1, 0), lowerCounts(B + 1, 0);
        int bars = 0;
        // A bar is six lines: newpath, four corners and the fill. The first corner gives the left
        // and bottom edges, the third the right and top ones. The limit on k keeps the sixth line
        // inside the file.
        for (std::size_t k = 0; k + 5 < lines.size(); ++k) {
            if (lines[k] != "newpath" || lines[k + 5] != "closepath fill") continue;
            ++bars;
            int L = 0, bottom = 0, R = 0, T = 0;
            std::istringstream(lines[k + 1]) >> L >> bottom;
            std::istringstream(lines[k + 3]) >> R >> T;
            // With 7 bins a bin is 200 units wide and its bar 176, which leaves a gap between
            // neighbours.
            EXPECT_EQ(R - L, int(std::nearbyint(1400.0 / B)) - 24);
            // Finds the bin whose left edge is L. With 7 bins a bar at 612 belongs to bin 3, since
            // 200 * 2 + 212 = 612. If i stays 0 the bar fits no bin, and the test stops before
            // using it as an index.
            int i = 0;
            for (int j = 1; j <= B; ++j)
                if (int(std::nearbyint(1400.0 * (j - 1) / B)) + 212 == L) i = j;
            ASSERT_GT(i, 0) << lines[k + 1];
            // The bottom edge tells the frames apart: 1006 for the upper, 206 for the lower. It
            // lies 6 units above the base line from which the height counts, so the highest bar
            // ends at 1600 or 800.
            const bool upper = bottom == 1006;
            EXPECT_TRUE(upper || bottom == 206);
            const int peak = upper ? w.UpperPeakCount : w.LowerPeakCount;
            const int count = upper ? w.UpperBins[i] : w.LowerBins[i];
            EXPECT_EQ(T, int(std::nearbyint(600.0 * count / peak)) + (upper ? 1000 : 200));
            (upper ? upperCounts : lowerCounts)[i] = count;
        }
        // Empty bins draw nothing and hidden frames do not count, so the number of bars must equal
        // that of the filled bins on show.
        int nonEmpty = 0;
        for (int i = 1; i <= B; ++i) nonEmpty += (w.ShowUpper && w.UpperBins[i] > 0) + (w.ShowLower && w.LowerBins[i] > 0);
        EXPECT_EQ(bars, nonEmpty) << "a bar per non-empty bin of each shown frame";
        // The text on vertical excursions belongs to the lower frame and must be missing when that
        // frame is switched off.
        EXPECT_EQ(eps.find("(Distribution of peak-peak vertical excursions) show") != std::string::npos, w.ShowLower);
        EXPECT_NE(eps.find(" 0 setgray"), std::string::npos);
        EXPECT_NE(eps.find("(No. of machines in sample    50) show"), std::string::npos);
    }
}

TEST_F(StatsWindowTest, EpsRendersAndAFailedWriteKeepsThePreviousFile) {
    const int n = 200;
    FillOrbitSets(n);
    TStatsWnd& w = Open("TS", 0, n);
    SaveWindowPng(w, ScreenshotPath("stats-histograms.png"));
    const std::string eps = WriteEps(w, 1, "render.eps");
    ASSERT_FALSE(eps.empty());
    EXPECT_NE(eps.find("1 0 0 setrgbcolor"), std::string::npos);
    // Rendering is checked only where Ghostscript can be run; the remaining part of the test does
    // not need it.
    if (std::system("gs --version >/dev/null 2>&1") == 0) {
        const std::string png = Path("render.png");
        // The page is cropped to the bounding box. At 60 dots per inch its 460 by 360 points
        // become a picture of about 383 by 300 pixels.
        const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r60 -sOutputFile='" + png +
                                "' '" + Path("render.eps") + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        TBitmap bmp;
        bmp.LoadFromFile(png);
        ASSERT_GT(bmp.Width(), 10);
        int dark = 0;
        // Looks at every second pixel in both directions and counts those that are not white; the
        // mask leaves the colour without its upper bits.
        for (int y = 0; y < bmp.Height(); y += 2)
            for (int x = 0; x < bmp.Width(); x += 2) dark += (bmp.Canvas().Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(dark, 50) << "not blank";
        fs::copy_file(png, ScreenshotPath("stats-eps-render.png"), fs::copy_options::overwrite_existing);
    }
    // A write that cannot replace its target (here a directory holding a file): the box, and what was there
    // stays.
    const std::string good = Path("keep.eps");
    // A directory in place of the target makes the write fail. The file inside it gives the test
    // something whose survival can be checked.
    fs::create_directory(good);
    WriteAll(good + "/old", "old");
    session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
        d.RadioGroup1->SetItemIndex(0);
        d.OKBtn->Click();
    });
    session_->AnswerFileDialog(good);
    session_->AnswerMessageBox(IDOK);
    Press(w, TouchL(14));
    // The list holds the error alone, so no question about replacing a file came before it.
    EXPECT_EQ(session_->MessageTexts(),
              std::vector<std::string>{"Error while writing file\r\nIs a directory.\r\nFile: " + good});
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"ERROR"});
    EXPECT_EQ(ReadAll(good + "/old"), "old");
}

TEST_F(StatsWindowTest, PrintingWritesThePageTexts) {
    // The page is read back through pdftotext, so without the program there is nothing to compare
    // and the test is skipped at the start.
    if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    const int n = 30;
    FillOrbitSets(n);
    TStatsWnd& w = Open("CS", 0, n);
    const std::string pdf = Path("stats.pdf");
    // Both answers are queued in advance: Print in the window's own dialog, then the print dialog,
    // which gets the PDF file as its target. Touch 14U prints, where 14L writes the EPS file.
    session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& d) { d.Print->Click(); });
    session_->AnswerPrintDialog(pdf);
    Press(w, TouchU(14));
    ASSERT_TRUE(fs::exists(pdf));
    // The layout option keeps the words of a line together in the text, so whole phrases can be
    // searched for.
    ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + pdf + ".txt'").c_str()), 0);
    const std::string text = ReadAll(pdf + ".txt");
    for (const char* t : {"STATISTICS FOR RANDOMLY GENERATED CLOSED ORBITS", "GLOBAL STATISTICS",
                          "Distribution of peak-peak horizontal excursions", "No. per bin", "Max. horiz. peak-peak [m]",
                          "No. of machines in sample"})
        EXPECT_NE(text.find(t), std::string::npos) << t;
}

}  // namespace
}  // namespace latticor::testing
