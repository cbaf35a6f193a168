// The printed page of the distribution window through the answered print dialog (titles read back with
// pdftotext, colours from the page's drawing calls and its rendering), the septum separatrix outline of the
// phase-space view, and the colour boxes of the ellipse dialog.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TrackingWindowFixture.h"
#include "core/DrawingDefaults.h"
#include "core/Layout.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/Printer.h"
#include "trackingui/Fit_Elli.h"

namespace latticor::testing {
namespace {

bool Present(const char* tool) { return std::system((std::string(tool) + " -v >/dev/null 2>&1").c_str()) == 0; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class PrintedPageTest : public TrackingWindowTest {
protected:
    // Prints the window's view through the print dialog (colour or black and white) into a PDF file; returns
    // its text as pdftotext reads it and renders the page into png.
    std::string Print(TDistribTranWnd& w, const std::string& name, bool monochrome, const std::string& png) {
        const std::string pdf = (std::filesystem::current_path() / (name + ".pdf")).string();
        session_->AnswerModal<TGrphPrntDlg>([monochrome](TGrphPrntDlg& d) {
            if (d.CB3->Checked() == monochrome) Click(*d.CB3);  // "Colour or Grey scales" as wanted
            Click(*d.Print);
        });
        Printer()->OutputFileName = pdf;
        Press(w, TouchU(14));
        EXPECT_EQ(MonochromeOutput, monochrome);
        const std::string txt = pdf + ".txt";
        if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null").c_str()) != 0) return {};
        const std::string prefix = (std::filesystem::current_path() / name).string();
        if (std::system(("pdftoppm -r 60 -png -singlefile '" + pdf + "' '" + prefix + "' 2>/dev/null").c_str()) == 0)
            std::filesystem::copy_file(prefix + ".png", png, std::filesystem::copy_options::overwrite_existing);
        return ReadFile(txt);
    }
    // Pixels of the rendered page within 24 per channel of colour (0x00BBGGRR).
    static int PixelsNear(const std::string& png, TColor colour) {
        TBitmap b;
        b.LoadFromFile(png);
        int count = 0;
        auto near = [](TColor a, TColor c, int shift) { return std::abs(int((a >> shift) & 255) - int((c >> shift) & 255)) <= 24; };
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const TColor p = b.Canvas().Pixel(x, y);
                if (near(p, colour, 0) && near(p, colour, 8) && near(p, colour, 16)) ++count;
            }
        return count;
    }
    // Pixels whose channels differ by more than 60: anything not black, white or grey.
    static int ColouredPixels(const std::string& png) {
        TBitmap b;
        b.LoadFromFile(png);
        int count = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const TColor p = b.Canvas().Pixel(x, y);
                const int r = p & 255, g = (p >> 8) & 255, bl = (p >> 16) & 255;
                if (std::max({r, g, bl}) - std::min({r, g, bl}) > 60) ++count;
            }
        return count;
    }
};

TEST_F(PrintedPageTest, PagesCarryTheirTitlesAndPrintBlackAndGreyInMonochrome) {
    if (!Present("pdftotext") || !Present("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 10, 10, 2.0, 1.0, 0.0, 3.0);
    if (w->RealSpaceView) Press(*w, TouchU(11));
    ASSERT_FALSE(w->RealSpaceView);
    Press(*w, TouchU(13));
    w->Ellipses.FittedEllipsesShown = w->Ellipses.MatchedEllipsesShown = true;
    w->ShowWall = false;
    w->RepaintPlot();
    ProcessEvents();
    std::string text = Print(*w, "phase", false, Screenshot("distribution_printed_phase_colour"));
    for (const char* t : {"Horizontal phase-space", "Vertical phase-space", "x [m]", "z' [rad]"})
        EXPECT_NE(text.find(t), std::string::npos) << t;
    const auto& colourLog = Printer()->Canvas().DrawLog();
    std::set<TColor> lines;
    for (const TDrawLogEntry& e : colourLog)
        if (e.Kind == dkLine) lines.insert(e.PenColor);
    EXPECT_GT(PixelsNear(Screenshot("distribution_printed_phase_colour"), TColor(PrinterColourLine1)), 50)
        << "graph 1 particles in the printer's graph 1 colour";
    EXPECT_TRUE(lines.count(TColor(PrinterColourLine7)) && lines.count(TColor(PrinterColourLine5))) << "projections";
    EXPECT_TRUE(lines.count(TColor(w->Ellipses.FittedEllipseColour))) << "ellipse";
    EXPECT_GT(ColouredPixels(Screenshot("distribution_printed_phase_colour")), 50);

    text = Print(*w, "phase_mono", true, Screenshot("distribution_printed_phase"));
    EXPECT_NE(text.find("Vertical phase-space"), std::string::npos);
    for (const TDrawLogEntry& e : Printer()->Canvas().DrawLog()) {
        if (e.Kind == dkLine) {
            EXPECT_EQ(e.PenColor, clBlack) << "grids, projections and ellipses";
        }
    }
    EXPECT_GT(PixelsNear(Screenshot("distribution_printed_phase"), clBlack), 500) << "the particles";
    EXPECT_EQ(ColouredPixels(Screenshot("distribution_printed_phase")), 0);

    // Real space with the chamber: black in monochrome, and the wall pen keeps its colour for later pages.
    Press(*w, TouchU(11));
    ASSERT_TRUE(w->RealSpaceView);
    w->ShowWall = true;
    const TPenSpec wallPen = PrinterPenWall;
    text = Print(*w, "real", true, Screenshot("distribution_printed_real"));
    for (const char* t : {"Horiz. [m]", "Vert. [m]"}) EXPECT_NE(text.find(t), std::string::npos) << t;
    EXPECT_EQ(ColouredPixels(Screenshot("distribution_printed_real")), 0);
    EXPECT_EQ(PrinterPenWall.Color, wallPen.Color);
    bool wallInColour = false;
    text = Print(*w, "real_colour", false, Screenshot("distribution_printed_real_colour"));
    for (const TDrawLogEntry& e : Printer()->Canvas().DrawLog())
        wallInColour = wallInColour || (e.Kind != dkRectangle && e.PenColor == TColor(PrinterPenWall.Color));
    EXPECT_TRUE(wallInColour);

    // Losses: the one-line titles, grey bars with black outlines; full scale at the frame edge.
    for (int p = 1; p <= UnitCount + 1; ++p) ResultPairsX[2 * p - 1] = ResultPairsX[2 * p] = ResultPairsZ[2 * p - 1] = ResultPairsZ[2 * p] = 0;
    ResultPairsX[2 * 4] = 40, ResultPairsZ[2 * 9 - 1] = -20;
    Press(*w, TouchL(12));
    ASSERT_TRUE(w->LossesView);
    ProcessEvents();
    text = Print(*w, "losses", true, Screenshot("distribution_printed_losses"));
    for (const char* t : {"Horizontal losses [+ right,- left]", "Vertical losses [+ upper,- lower]", "Dist. [m]"})
        EXPECT_NE(text.find(t), std::string::npos) << t;
    int grey = 0;
    for (const TDrawLogEntry& e : Printer()->Canvas().DrawLog())
        if (e.Kind == dkRectangle && (e.Points[0].Y == PrntY19 || e.Points[1].Y == PrntY19 ||
                                      e.Points[0].Y == PrntY63 || e.Points[1].Y == PrntY63)) {
            ++grey;
            EXPECT_EQ(e.BrushColor, TColor(0x808080));
            EXPECT_EQ(e.PenColor, clBlack);
        }
    EXPECT_EQ(grey, 2) << "the two tallies that are not empty";
    EXPECT_GT(PixelsNear(Screenshot("distribution_printed_losses"), TColor(0x808080)), 20);
    EXPECT_EQ(ColouredPixels(Screenshot("distribution_printed_losses")), 0);
    // No beam and no losses view: refused before the dialog.
    Press(*w, TouchU(16));  // back from the losses view
    ASSERT_FALSE(w->LossesView);
    w->LiveParticles = 0;
    session_->AnswerMessageBox(IDOK);
    Press(*w, TouchU(14));
    EXPECT_EQ(session_->Messages().back().Caption, "NO  ACTION");
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
}

// The outline of a septum separatrix beam runs through the stored points, normalised as the points are, while
// at most six are lost; the extracted segment only while none is.
TEST_F(PrintedPageTest, SeparatrixOutlineFollowsTheStoredPoints) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    SeparatrixBeam = TSeparatrixBeam{4, 4, 0, 0, 3, 5, 0.0, 0.001, 0.0002};
    for (int p = 1; p <= 40; ++p) {
        ResultPairsX[2 * p - 1] = 0.0015 * p, ResultPairsX[2 * p] = 1e-4 * p;
        ResultPairsLong[2 * p - 1] = -0.0015 * p, ResultPairsLong[2 * p] = -5e-5 * p;
    }
    SeparatrixBeamValid = true;
    session_->AnswerModal<TBeam_Dlg>([](TBeam_Dlg& d) {
        Click(*d.Septrix);
        Click(*d.OKBtn);
    });
    Press(*w, TouchU(2));
    const int n = w->StoredParticles;
    ASSERT_EQ(n, 8 + 2 * 4 + 4);
    ASSERT_FALSE(w->RealSpaceView);
    // The white lines' end points, and the pixels of the stored points in the left panel.
    // The white lines' end points of a paint, less those of the same paint without the outline (the axes).
    auto paintedEnds = [&] {
        w->Graph->Canvas().ClearDrawLog();
        w->RepaintPlot();
        ProcessEvents();
        std::multiset<std::pair<int, int>> ends;
        for (const TDrawLogEntry& e : w->Graph->Canvas().DrawLog())
            if (e.Kind == dkLine && e.PenColor == TColor(0xFFFFFF) && e.PenWidth == 1)
                ends.insert({e.Points.back().X, e.Points.back().Y});
        return ends;
    };
    auto whiteEnds = [&] {
        w->Tracker.SeparatrixBeamLoaded = false;
        const auto base = paintedEnds();
        w->Tracker.SeparatrixBeamLoaded = true;
        auto ends = paintedEnds();
        for (const auto& e : base) {
            const auto it = ends.find(e);
            if (it != ends.end()) ends.erase(it);
        }
        return ends;
    };
    auto pixel = [&](int i) {
        double x = ParticleX[2 * i - 1], xp = ParticleX[2 * i], z = 0, zp = 0;
        if (w->NormalisedView) NormaliseCoords(x, xp, z, zp, w->CurrentElement, 0);
        int px = 0, py = 0;
        GraphToPixel(LeftPanelX, PanelHalfSide, x, xp, MainAxisY, PanelHalfSide, 0, w->UpperHMax, w->UpperVMax, px, py);
        return std::pair{px, py};
    };
    struct Case {
        bool normalised;
        int lost;
        int lines;  // arm 1: 3 + 4 + 1, arms 2 and 3: 1 + 2 + 1 each; the segment 4
    } cases[] = {{false, 0, 8 + 4 + 4 + 4}, {true, 0, 8 + 4 + 4 + 4}, {false, 1, 16}, {false, 6, 16}, {false, 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lost) + (c.normalised ? " normalised" : ""));
        if (w->NormalisedView != c.normalised) Press(*w, TouchL(11));
        ASSERT_EQ(w->NormalisedView, c.normalised);
        for (int i = 1; i <= n; ++i) ParticleInfo[i].Colour = static_cast<int>(i <= c.lost ? ScreenColourBackground : ScreenColourLine2);
        w->LiveParticles = n - c.lost;
        const auto ends = whiteEnds();
        if (c.lost == 0 && !c.normalised) SaveWindowPng(*w, Screenshot("distribution_separatrix_outline"));
        EXPECT_EQ(static_cast<int>(ends.size()), c.lines);
        if (c.lines == 0) continue;
        // Arm 1 ends its first separatrix at particle 4 and closes there: lines end at 2, 3, 4 and 5..8, then 4.
        for (int i : {2, 3, 5, 6, 7, 8}) EXPECT_EQ(ends.count(pixel(i)), 1u) << i;
        EXPECT_EQ(ends.count(pixel(4)), 2u);
        if (c.lost == 0) {
            for (int i : {n - 3, n - 2, n - 1, n}) EXPECT_EQ(ends.count(pixel(i)), 1u) << "segment corner " << i;
        }
    }
}

// The colour boxes of "FITTING  ELLIPSES": a confirmed colour becomes the overlay's and the box's, a cancelled
// one changes neither; the boxes open in their own colours.
TEST_F(PrintedPageTest, EllipseColourBoxesChooseTheOverlayColours) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 10, 5, 1.0, 1.0, 0.0, 3.0);
    w->Ellipses.MatchedEllipseColour = 0x808000;
    session_->AnswerModal<TFitEllipseDlg>([&](TFitEllipseDlg& d) {
        EXPECT_EQ(d.MatchColourBox->Color(), TColor(0x00FF00)) << "its form colour, not the overlay's";
        session_->AnswerColorDialog(TColor(0x00FFFF));
        DoubleClick(*d.FitColourBox);
        EXPECT_EQ(d.FitColourBox->Color(), TColor(0x00FFFF));
        session_->CancelColorDialog();
        DoubleClick(*d.CustColourBox);
        EXPECT_EQ(d.CustColourBox->Color(), TColor(0xFFFF00));
        session_->AnswerColorDialog(TColor(0x0080FF));
        DoubleClick(*d.MatchColourBox);
        Click(*d.CheckBox1);
        SaveWindowPng(d, Screenshot("fit_ellipse_colours"));
        Click(*d.OKBtn);
    });
    Press(*w, TouchU(10));
    EXPECT_EQ(w->Ellipses.FittedEllipseColour, 0x00FFFFu);
    EXPECT_EQ(w->Ellipses.MatchedEllipseColour, 0x0080FFu);
    EXPECT_EQ(w->Ellipses.CustomEllipseColour, 0xFFFF00u);
    EXPECT_TRUE(w->Ellipses.FittedEllipsesShown);
}

}  // namespace
}  // namespace latticor::testing
