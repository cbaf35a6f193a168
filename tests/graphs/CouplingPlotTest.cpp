// The linear coupling plot: the C and K vectors stepped along the ring, the wrap of Step and GoTo, the chain
// of fitted contributions after a coupling fit, the panel cycle, printing and screenshots.
#include <cmath>
#include <filesystem>

#include "core/DrawingDefaults.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "frame/Dlg_GoTo.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/Plt_Coup.h"
#include "optics/ArrayStatistics.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Each test first fills the shared coupling data with SteppingState or FitState and then calls
// Open, because the window picks its mode and scale from that data. The drawing is checked through
// the canvas draw log: Vectors picks out the thick lines of one colour, and Tip computes the pixel
// where such a line should end.
class CouplingPlotTest : public GraphWindowTest {
protected:
    // The example ring with coefficients C and K at every position, as the ring window's coupling command
    // leaves them.
    void SteppingState() {
        Owner();
        AnalyseExampleRing();
        // Each position takes two slots, the real part at 2i-1 and the imaginary part at 2i, with
        // C in OrbitX and K in OrbitZ; position 3 uses slots 5 and 6. The loop runs to UnitCount +
        // 1 because GoTo can also select the lattice exit.
        for (int i = 1; i <= UnitCount + 1; ++i) {
            OrbitX[2 * i - 1] = 0.004 * std::cos(0.3 * i);
            OrbitX[2 * i] = 0.003 * std::sin(0.3 * i);
            OrbitZ[2 * i - 1] = -0.002 * std::sin(0.2 * i);
            OrbitZ[2 * i] = 0.001 * std::cos(0.2 * i);
        }
        // These two integers appear in the resonance titles, as Qx-Qz=2 and Qx+Qz=9.
        DiffResonanceP = 2;
        SumResonanceP = 9;
        // The window opens at this position.
        CouplingData.CoupPosition = 3;
        // The display code decides the mode: JR gives stepping, FJ in FitState gives the fit
        // display.
        SetDisplayCode("JR");
    }
    // A fit record filled by hand: initial and final vectors, six family strengths and their responses.
    void FitState(bool diff, bool sum, bool tunes) {
        Owner();
        AnalyseExampleRing();
        TCouplingData& d = CouplingData;
        d.InitialReC = 0.01;
        d.InitialImC = 0.005;
        d.InitialReK = -0.004;
        d.InitialImK = 0.002;
        d.FinalReC = 0.001;
        d.FinalImC = -0.0005;
        d.FinalReK = 0.0002;
        d.FinalImK = 0.0001;
        for (int k = 1; k <= 6; ++k) {
            d.FitStrength[k] = 0.1 * k;
            // The first index is the vector component (1 and 2 for C, 3 and 4 for K), the second
            // the family. The formula mixes signs and stays within 0.002 either way: j = 3, k = 4
            // gives 11 % 5 - 2 = -1, so -0.001.
            for (int j = 1; j <= 6; ++j) d.FitResponse[j][k] = 0.001 * ((j + 2 * k) % 5 - 2);
        }
        // The flags choose which families are drawn: the difference resonance brings 1 and 2, the
        // tunes 5 and 6, and all three together 1 to 6.
        CoupFitDiff = diff;
        CoupFitSum = sum;
        CoupFitTunes = tunes;
        SetDisplayCode("FJ");
    }
    // Opens the plot through the ring window's own command and paints it once, so that the draw
    // log is filled. A failed opening is recorded here but returned as null, so callers assert on
    // the result.
    TCouplingWnd* Open() {
        TCouplingWnd* w = OpenThrough(&TQuarn_Window::ShowCouplingGraph, CouplingWnd);
        EXPECT_NE(w, nullptr);
        if (w) Repaint(*w);
        return w;
    }
    // Uses the window's current scale, so an expected tip follows any change of scale. The upper
    // flag selects the left panel with C, otherwise it is the right panel with K.
    static TPoint Tip(const TCouplingWnd& w, bool upper, double re, double im) {
        int x = 0, y = 0;
        GraphToPixel(upper ? LeftPanelX : RightPanelX, PanelHalfSide, re, im, MainAxisY, PanelHalfSide, 0,
                     upper ? w.UpperHMax : w.LowerHMax, upper ? w.UpperVMax : w.LowerVMax, x, y);
        return {x, y};
    }
    // The entries keep their drawing order, which the tests rely on to tell C from K and one chain
    // link from the next. The pen width leaves out thinner lines of the same colour.
    static std::vector<TDrawLogEntry> Vectors(const TCanvas& c, TColor colour) {
        std::vector<TDrawLogEntry> out;
        for (const auto& e : c.DrawLog())
            if (e.Kind == dkLine && e.PenColor == colour && e.PenWidth == 2) out.push_back(e);
        return out;
    }
    static bool Same(TPoint a, TPoint b) { return a.X == b.X && a.Y == b.Y; }
    // The answer has to be queued before the touch is pressed. When the entry is refused the
    // dialog stays open with ModalResult 0, so it is cancelled to let the call return.
    void GoTo(TCouplingWnd& w, const std::string& text) {
        session_->AnswerModal<TLineDialog>([text](TLineDialog& d) {
            d.Edit1->SetText(text);
            d.OKButton->Click();
            if (d.ModalResult() == 0) d.CancelButton->Click();
        });
        PressTouch(w, TouchL(4));
    }
};

TEST_F(CouplingPlotTest, SteppingModeDrawsTheCoefficientsOfTheCurrentElement) {
    SteppingState();
    TCouplingWnd* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "LINEAR  COUPLING");
    double first = 0, second = 0;
    OrbitPlotLimit(first, OrbitX, OrbitZ, 1, UnitCount, 1, false);
    OrbitPlotLimit(second, OrbitX, OrbitZ, 1, UnitCount, 2, false);
    // The larger of the two limits serves both panels and both axes, so the lengths of C and K can
    // be compared by eye.
    EXPECT_EQ(w->UpperHMax, std::max(first, second));
    EXPECT_EQ(w->LowerVMax, w->UpperHMax);
    EXPECT_EQ(w->CurrentElement, 3);
    EXPECT_EQ(w->Touch[TouchL(4)]->Caption(), "GoTo");
    EXPECT_EQ(w->Touch[TouchU(5)]->Caption(), "Step +");
    EXPECT_EQ(w->Touch[TouchU(6)]->Caption(), "");
    EXPECT_FALSE(w->Panel2->Visible());
    EXPECT_TRUE(w->Panel3->Visible());
    // Checks a position in both places: the coefficients copied into CouplingData and the vectors
    // drawn from them. For e = 3 the C tip comes from OrbitX[5] and OrbitX[6]. The repaint comes
    // first because the log shows only what has been painted.
    auto expectAt = [&](int e) {
        Repaint(*w);
        EXPECT_EQ(CouplingData.CoupPosition, e);
        EXPECT_EQ(CouplingData.InitialReC, OrbitX[2 * e - 1]);
        EXPECT_EQ(CouplingData.InitialImK, OrbitZ[2 * e]);
        const auto v = Vectors(w->Graph->Canvas(), ScreenColourLine3);
        // Stops the lambda before v[1] is read if a vector is missing; C is logged before K.
        ASSERT_EQ(v.size(), 2u);
        EXPECT_TRUE(Same(v[0].Points.front(), {LeftPanelX, MainAxisY}));
        EXPECT_TRUE(Same(v[0].Points.back(), Tip(*w, true, OrbitX[2 * e - 1], OrbitX[2 * e])));
        EXPECT_TRUE(Same(v[1].Points.front(), {RightPanelX, MainAxisY}));
        EXPECT_TRUE(Same(v[1].Points.back(), Tip(*w, false, OrbitZ[2 * e - 1], OrbitZ[2 * e])));
    };
    expectAt(3);
    const TCanvas& c = w->Graph->Canvas();
    for (const char* t : {"Difference resonance", "(single mode)", "Qx-Qz=2", "Qx+Qz=9", "Re. C", "Im. K", "Initial"})
        EXPECT_NE(FindText(c, t), nullptr) << t;

    // Step and GoTo wrap at the ends; GoTo takes the lattice exit.
    GoTo(*w, std::to_string(UnitCount));
    EXPECT_EQ(w->CurrentElement, UnitCount);
    // Stepping forward from the last unit goes straight to 1 and passes over the exit, which is
    // reached here by GoTo alone.
    PressTouch(*w, TouchU(5));
    EXPECT_EQ(w->CurrentElement, 1);
    expectAt(1);
    PressTouch(*w, TouchL(5));
    EXPECT_EQ(w->CurrentElement, UnitCount);
    GoTo(*w, std::to_string(UnitCount + 1));
    EXPECT_EQ(w->CurrentElement, UnitCount + 1);
    expectAt(UnitCount + 1);
    // From the exit, too, a step forward leads to the first unit.
    PressTouch(*w, TouchU(5));
    EXPECT_EQ(w->CurrentElement, 1);
    // An index of 0 is refused with a message, so its answer must be waiting before GoTo runs; the
    // current element then stays at 1.
    session_->AnswerMessageBox(IDOK);
    GoTo(*w, "0");
    EXPECT_EQ(w->CurrentElement, 1);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
    EXPECT_EQ(session_->Messages()[0].Text, "Index out of range of lattice.");

    // Tag and Vectors belong to the fit mode.
    PressTouch(*w, TouchU(6));
    PressTouch(*w, TouchL(6));
    EXPECT_TRUE(CouplingData.ShowTags);
    EXPECT_FALSE(w->ShowCorrections);

    // 3U names the next choice: C alone, K alone, both again.
    PressTouch(*w, TouchU(3));
    EXPECT_EQ(w->Touch[TouchU(3)]->Caption(), "Sum");
    Repaint(*w);
    // Only the C vector is left, one line instead of two.
    EXPECT_EQ(Vectors(w->Graph->Canvas(), ScreenColourLine3).size(), 1u);
    PressTouch(*w, TouchU(3));
    EXPECT_EQ(w->Touch[TouchU(3)]->Caption(), "Both");
    EXPECT_FALSE(w->ShowUpper);
    PressTouch(*w, TouchU(3));
    EXPECT_EQ(w->Touch[TouchU(3)]->Caption(), "Diff");
    EXPECT_TRUE(w->ShowUpper && w->ShowLower);
}

TEST_F(CouplingPlotTest, FitModeChainRunsFromTheInitialTipThroughTheSumsOfTheContributions) {
    // Each case pairs the three fit flags with the families whose links must appear in the chain.
    const struct {
        bool Diff, Sum, Tunes;
        std::vector<int> Families;
    } cases[] = {{false, false, true, {5, 6}}, {true, true, true, {1, 2, 3, 4, 5, 6}}, {true, false, false, {1, 2}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Families.size());
        FitState(k.Diff, k.Sum, k.Tunes);
        TCouplingWnd* w = Open();
        ASSERT_NE(w, nullptr);
        const TCouplingData& d = CouplingData;
        EXPECT_TRUE(w->ShowCorrections);
        EXPECT_TRUE(w->Panel2->Visible());
        // The indices swap places: contributions go by family first, responses by component first.
        // Here it is 0.4 times -0.001, so -0.0004.
        EXPECT_EQ(d.FitContribution[4][3], d.FitStrength[4] * d.FitResponse[3][4]);
        // The scale holds every partial sum of the chain.
        double m = NiceAxisStep(0.01);
        for (int j = 1; j <= 4; ++j) {
            double s = j == 1 ? d.InitialReC : j == 2 ? d.InitialImC : j == 3 ? d.InitialReK : d.InitialImK;
            // The addition inside fabs moves s along the chain, so each intermediate sum is tested
            // and not just the last. For the real part of C they are 0.0101, 0.0097, 0.0097,
            // 0.0105, 0.0100 and 0.0106, starting from 0.01. All six families count, even those
            // that are not drawn.
            for (int f = 1; f <= 6; ++f) m = std::max(m, std::fabs(s += d.FitContribution[f][j]));
        }
        EXPECT_EQ(w->UpperHMax, NiceAxisStep(m));
        const auto chain = Vectors(w->Graph->Canvas(), ScreenColourGeneralLine);
        // Each family gives one link in the C panel and one in the K panel.
        ASSERT_EQ(chain.size(), 2 * k.Families.size());
        for (bool upper : {true, false}) {
            const int j = upper ? 1 : 3;
            double re = upper ? d.InitialReC : d.InitialReK, im = upper ? d.InitialImC : d.InitialImK;
            TPoint from = Tip(*w, upper, re, im);
            // The whole C chain is logged before the K chain, so with six families K starts at
            // index 6.
            std::size_t at = upper ? 0 : k.Families.size();
            for (int f = 1; f <= 6; ++f) {
                re += d.FitContribution[f][j];
                im += d.FitContribution[f][j + 1];
                // The contribution of a family that is not drawn has already been added, but the
                // start point stays where it was. With families 5 and 6 alone, the first link
                // therefore runs from the initial tip to the sum of families 1 to 5.
                if (std::find(k.Families.begin(), k.Families.end(), f) == k.Families.end()) continue;
                const TPoint to = Tip(*w, upper, re, im);
                EXPECT_TRUE(Same(chain[at].Points.front(), from)) << f;
                EXPECT_TRUE(Same(chain[at].Points.back(), to)) << f;
                from = to;
                ++at;
            }
        }
        const auto finals = Vectors(w->Graph->Canvas(), ScreenColourLine2);
        ASSERT_EQ(finals.size(), 2u);
        EXPECT_TRUE(Same(finals[0].Points.back(), Tip(*w, true, d.FinalReC, d.FinalImC)));
        // A link is tagged with the number of its family; the last one is looked up here.
        EXPECT_NE(FindText(w->Graph->Canvas(), std::to_string(k.Families.back())), nullptr);
        // The window must be gone before the next case refills the shared data and opens a new
        // one.
        w->Close();
        ProcessEvents();
    }
}

TEST_F(CouplingPlotTest, FitModeTouchesToggleTagsAndChainButKeepTheScale) {
    FitState(false, false, true);
    TCouplingWnd* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Touch[TouchU(6)]->Caption(), "Tag");
    EXPECT_EQ(w->Touch[TouchL(6)]->Caption(), "Vectors");
    // Step and GoTo have no caption in fit mode, and pressing them must leave the element alone.
    EXPECT_EQ(w->Touch[TouchU(5)]->Caption(), "");
    const int element = w->CurrentElement;
    PressTouch(*w, TouchU(5));
    PressTouch(*w, TouchL(5));
    PressTouch(*w, TouchL(4));  // no dialog: an unanswered one would fail the test
    EXPECT_EQ(w->CurrentElement, element);
    // A scale set with Scale stays when the chain is switched off and on.
    session_->AnswerModal<TScalesDlg>([](TScalesDlg& d) {
        // Sets the vertical limit of the upper plot by hand; switching the chain must not replace
        // it with a computed one.
        d.Edit[0]->SetText("0.5");
        d.OKBtn->Click();
    });
    PressTouch(*w, TouchU(1));
    EXPECT_EQ(w->UpperVMax, 0.5);
    PressTouch(*w, TouchL(6));
    EXPECT_FALSE(w->ShowCorrections);
    Repaint(*w);
    // The chain links are the only thick lines in this colour, so none may remain.
    EXPECT_TRUE(Vectors(w->Graph->Canvas(), ScreenColourGeneralLine).empty());
    PressTouch(*w, TouchL(6));
    EXPECT_TRUE(w->ShowCorrections);
    EXPECT_EQ(w->UpperVMax, 0.5);
    Repaint(*w);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Final"), nullptr);
    PressTouch(*w, TouchU(6));
    EXPECT_FALSE(CouplingData.ShowTags);
    Repaint(*w);
    // With the tags off, the names of the vectors and the family numbers 5 and 6 must all
    // disappear.
    for (const char* t : {"Initial", "Final", "5", "6"}) EXPECT_EQ(FindText(w->Graph->Canvas(), t), nullptr) << t;
}

TEST_F(CouplingPlotTest, PrintedPageCarriesTheResonanceTitlesAndScreenshots) {
    SteppingState();
    TCouplingWnd* w = Open();
    ASSERT_NE(w, nullptr);
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    SaveWindowPng(*w, std::string(LATTICOR_SCREENSHOT_DIR) + "/coupling_stepping.png");
    // Only the PDF part depends on pdftotext; a condition in place of a skip lets the EPS and
    // screenshot checks run without it.
    if (PdfToTextPresent()) {
        const std::string pdf = Path("coupling.pdf");
        // Pressing the print touch brings up the graph's own dialog first and then the printer
        // dialog, so both answers are queued beforehand.
        session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& d) { d.Print->Click(); });
        session_->AnswerPrintDialog(pdf);
        PressTouch(*w, TouchU(14));
        const auto pages = PdfPages(pdf);
        ASSERT_EQ(pages.size(), 1u);
        // The printed page shortens the title to "Diff. resonance", while the screen and the EPS
        // file spell it out.
        for (const char* t : {"Diff. resonance Qx-Qz=2", "Sum resonance Qx+Qz=9", "Re. C", "Im. K"})
            EXPECT_NE(pages[0].find(t), std::string::npos) << t;
    }
    // Write gives the EPS file of the vectors.
    session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
        EXPECT_TRUE(d.RadioGroup1->Buttons(1)->Enabled());
        d.RadioGroup1->SetItemIndex(1);
        d.OKBtn->Click();
    });
    const std::string eps = Path("coupling.eps");
    session_->AnswerFileDialog(eps);
    PressTouch(*w, TouchL(14));
    const std::string epsText = ReadAll(eps);
    // In PostScript a text is written as a string in parentheses followed by show, so these
    // searches find drawn text and not just a comment in the file.
    for (const char* t : {"(Difference resonance Qx-Qz=2) show", "(Sum resonance Qx+Qz=9) show", "(Re. C) show", "525 525 moveto"})
        EXPECT_NE(epsText.find(t), std::string::npos) << t;
    // An EPS file that cannot be made names the file and the system's reason.
    session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
        d.RadioGroup1->SetItemIndex(1);
        d.OKBtn->Click();
    });
    // The folder does not exist, so creating the file fails with the system error expected below.
    const std::string missing = Path("no-folder/coupling.eps");
    session_->AnswerFileDialog(missing);
    // Empties the message list so that the comparison sees this one error alone.
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    PressTouch(*w, TouchL(14));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"ERROR"});
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"No such file or directory.\r\nFile: " + missing});
    // The stepping window is closed before FitState changes the data and display code, so the
    // second picture comes from a new window in fit mode.
    w->Close();
    ProcessEvents();
    FitState(true, true, true);
    w = Open();
    ASSERT_NE(w, nullptr);
    SaveWindowPng(*w, std::string(LATTICOR_SCREENSHOT_DIR) + "/coupling_fit.png");
    EXPECT_TRUE(fs::exists(std::string(LATTICOR_SCREENSHOT_DIR) + "/coupling_fit.png"));
}

}  // namespace
}  // namespace latticor::testing
