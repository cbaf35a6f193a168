// The transverse Twiss plot: opened through the working window's graph opener, its frame, labels, title boxes,
// lattice bar and curves read back from the canvas logs, the standard dialogs, the graph store, printing,
// the bitmap and EPS files, and screenshots.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/GraphStore.h"
#include "core/LatticeHelpers.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/Startup.h"
#include "core/TempStore.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/PltTwis1.h"
#include "optics/ArrayStatistics.h"
#include "platform/HelpWindow.h"
#include "platform/Printer.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

class TwissPlotTest : public GraphWindowTest {
protected:
    TTwissTranWnd* Open() {
        TTwissTranWnd* w = OpenThrough(&TQuarn_Window::ShowTwissGraph, TwissTranWnd);
        EXPECT_NE(w, nullptr);
        if (w) Repaint(*w);
        return w;
    }
    // Pixel of the beta frame at s [m] and value v, as the plot maps it.
    static TPoint BetaPixel(const TTwissTranWnd& w, double s, double v) {
        int x = 0, y = 0;
        GraphToPixel(PlotLeft, PlotWidth, s, v, MainAxisY, 2 * HalfFrameHeight, w.UpperHMin, w.UpperHMax, w.UpperVMax,
                     x, y);
        return {x, y};
    }
    static TPoint DispPixel(const TTwissTranWnd& w, double s, double v) {
        int x = 0, y = 0;
        GraphToPixel(PlotLeft, PlotWidth, s, v, LowerAxisY, HalfFrameHeight, w.LowerHMin, w.LowerHMax, w.LowerVMax, x, y);
        return {x, y};
    }
    static bool Reaches(const std::vector<TPoint>& ends, TPoint p) {
        for (const TPoint& e : ends)
            if (e == p) return true;
        return false;
    }
};

TEST_F(TwissPlotTest, OpensThroughTheGraphOpenerAtItsDesignSizeWithItsScales) {
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "TRANSVERSE  TWISS PLOTS");
    EXPECT_EQ(DisplayCode.view(), "GT");
    EXPECT_EQ(w->Width(), GraphWidth);
    EXPECT_EQ(w->Height(), TGraphWindow::ContentHeight());
    EXPECT_EQ(w->Graph->Height(), w->GraphAreaHeight);
    // Full scales: the next axis step above the largest beta and dispersion magnitude of both planes.
    const double b = std::max(ArrayMax(BetaX, 1, UnitCount), ArrayMax(BetaZ, 1, UnitCount));
    EXPECT_EQ(w->UpperVMax, NiceAxisStep(b));
    EXPECT_GT(w->UpperVMax, b);
    EXPECT_EQ(w->UpperHMax, UnitLength[UnitCount + 1]);
    EXPECT_EQ(w->GraphCount, 1);
    EXPECT_EQ(w->CurrentGraph, 1);
    EXPECT_EQ(w->TouchCaption[2 * TouchU(3)], "Off(D)");
    EXPECT_EQ(w->TouchCaption[2 * TouchU(11)], "");
    EXPECT_EQ(w->Touch[TouchU(1)]->Caption(), "Scale");
}

TEST_F(TwissPlotTest, AxisLabelsAndTitleBoxesStandWhereTheFramesAre) {
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    const TCanvas& c = w->Graph->Canvas();
    const int a = GraphUnit10, b = GraphUnit100;
    const TTextLogEntry* dist = FindText(c, "Dist. [m]");
    ASSERT_NE(dist, nullptr);
    EXPECT_EQ(dist->Rect.Right, PlotLeft + PlotWidth);
    EXPECT_EQ(dist->Rect.Top, MainAxisY - 5 * a);
    const TTextLogEntry* top = FindText(c, FixedText(w->UpperVMax, 8, 4));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Rect.Right, PlotLeft - a);
    EXPECT_EQ(top->Rect.Left, PlotLeft - b - a);
    EXPECT_EQ(top->Rect.Top, MainAxisY - 2 * HalfFrameHeight);
    EXPECT_NE(FindText(c, FixedText(0.5 * w->UpperVMax, 8, 4)), nullptr);
    EXPECT_NE(FindText(c, FixedText(-w->LowerVMax, 8, 4)), nullptr);
    EXPECT_NE(FindText(c, FixedText(w->UpperHMax, 8, 4)), nullptr);
    for (const char* t : {"Horizontal", "Vertical", "betatron", "dispersion", "function"})
        EXPECT_NE(FindText(c, t), nullptr) << t;
    const TTextLogEntry* legend = FindText(w->GraphFooter->Canvas(), "Graphs: Saved = 0, Temp.=1, Showing= 1");
    EXPECT_NE(legend, nullptr);

    // The planes cycle with 4U; the horizontal plane alone has no vertical title boxes.
    PressTouch(*w, TouchU(4));
    EXPECT_EQ(w->Touch[TouchU(4)]->Caption(), "Vert.");
    Repaint(*w);
    EXPECT_EQ(FindText(w->Graph->Canvas(), "Vertical"), nullptr);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Horizontal"), nullptr);
    PressTouch(*w, TouchU(4));
    PressTouch(*w, TouchU(4));
    EXPECT_TRUE(w->ShowUpper && w->ShowLower);
    // Without dispersion the lower frame and its labels go.
    PressTouch(*w, TouchU(3));
    EXPECT_EQ(w->Touch[TouchU(3)]->Caption(), "On(D)");
    Repaint(*w);
    EXPECT_EQ(FindText(w->Graph->Canvas(), FixedText(-w->LowerVMax, 8, 4)), nullptr);
}

// The Teng-Edwards plot shows the coupled dispersion with its switch, except when the coupled analysis could
// not compute it (a tune on an integer): the tables then hold the values of the ring analysed before, and the
// plot neither draws them nor offers to.
TEST_F(TwissPlotTest, TengEdwardsPlotDrawsOnlyACoupledDispersionThatWasComputed) {
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "dispersion not computed" : "dispersion computed");
        AnalyseExampleRing();
        CoupledDispersionFailed = failed;  // as the coupled ring analysis leaves it
        TTwissTranWnd* w = OpenThrough(&TQuarn_Window::ShowTengEdwardsGraph, TwissTranWnd);
        ASSERT_NE(w, nullptr);
        Repaint(*w);
        EXPECT_EQ(w->Caption(), "TRANSVERSE  TENG-EDWARDS  TWISS  PLOTS");
        EXPECT_EQ(w->ShowDispersion, !failed);
        EXPECT_EQ(w->TouchCaption[2 * TouchU(3)], failed ? "" : "Off(D)");
        EXPECT_EQ(FindText(w->Graph->Canvas(), "dispersion") != nullptr, !failed);
        PressTouch(*w, TouchU(3));
        EXPECT_FALSE(w->ShowDispersion) << "the switch turns a shown dispersion off and shows none that is missing";
        PressTouch(*w, TouchU(3));
        Repaint(*w);
        EXPECT_EQ(w->ShowDispersion, !failed);
        EXPECT_EQ(FindText(w->Graph->Canvas(), "dispersion") != nullptr, !failed);
        w->Close();
        ProcessEvents();
    }
}

TEST_F(TwissPlotTest, LatticeBarSymbolsFollowTheElementsAndTheirSigns) {
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    const TCanvas& c = w->Graph->Canvas();
    const TColor bar = ScreenColourBar1;
    const int h = GraphUnit20;
    // One filled symbol per quadrupole and bend of the range on each of the two bars.
    int quads = 0, bends = 0;
    for (int k = 1; k <= UnitCount; ++k) {
        quads += UnitType[k].view() == "QUADR";
        bends += UnitType[k].view() == "SBEND";
    }
    const auto fills = Calls(c, dkFillRect, bar);
    ASSERT_EQ(static_cast<int>(fills.size()), 2 * (quads + bends));
    double s = 0;
    int checked = 0;
    for (int k = 1; k <= UnitCount; ++k) {
        const int x1 = PlotLeft + static_cast<int>(std::nearbyint(s * PlotWidth / w->UpperHMax));
        s += UnitLength[k];
        const int x2 = PlotLeft + static_cast<int>(std::nearbyint(s * PlotWidth / w->UpperHMax));
        const std::string_view t = UnitType[k].view();
        if (t != "QUADR" && t != "SBEND") continue;
        // Focusing quadrupoles (negative k) stand above the axis, defocusing ones below, bends across it.
        const int top = t == "SBEND" ? MainAxisY - h : QuadK[k] > 0 ? MainAxisY : MainAxisY - h;
        const int bottom = t == "SBEND" ? MainAxisY + h : QuadK[k] > 0 ? MainAxisY + h : MainAxisY;
        bool found = false;
        for (const auto& f : fills)
            found |= f.Points[0] == TPoint{x1, top} && f.Points[1] == TPoint{x2 + 1, bottom};
        EXPECT_TRUE(found) << "element " << k << " " << t;
        ++checked;
    }
    EXPECT_EQ(checked, quads + bends);
}

TEST_F(TwissPlotTest, CurvesPassThroughTheTableValuesAtElementBoundaries) {
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    const TCanvas& c = w->Graph->Canvas();
    const auto hx = LineEnds(c, ScreenPenLine1.Color), vz = LineEnds(c, ScreenPenLine2.Color);
    // Two curves (beta, dispersion) of UnitCount segments per plane, and the key line of each curve's title box.
    EXPECT_EQ(static_cast<int>(hx.size()), 2 * UnitCount + 2);
    EXPECT_EQ(static_cast<int>(vz.size()), 2 * UnitCount + 2);
    double s = 0;
    for (int k = 1; k <= UnitCount; ++k) {
        s += UnitLength[k];
        EXPECT_TRUE(Reaches(hx, BetaPixel(*w, s, BetaX[k + 1]))) << "beta x at exit of " << k;
        EXPECT_TRUE(Reaches(vz, BetaPixel(*w, s, BetaZ[k + 1]))) << "beta z at exit of " << k;
        EXPECT_TRUE(Reaches(hx, DispPixel(*w, s, DispX[k + 1]))) << "D x at exit of " << k;
    }
}

TEST_F(TwissPlotTest, ScaleDialogRescalesAndRefusesBadEntriesWithoutApplyingThem) {
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    const double before = w->UpperVMax;
    session_->AnswerModal<TScalesDlg>([](TScalesDlg& d) {
        EXPECT_EQ(d.Caption(), "GRAPH  SCALING");
        EXPECT_FALSE(d.Edit[1]->Visible());  // layout 0 has no horizontal maxima
        d.Edit[0]->SetText("abc");
        d.OKBtn->Click();
        EXPECT_EQ(d.ModalResult(), 0);
        d.Edit[0]->SetText("-3");
        d.OKBtn->Click();
        EXPECT_EQ(d.ModalResult(), 0);
        d.Edit[0]->SetText("80");
        d.Edit[6]->SetText("6");
        d.OKBtn->Click();
        EXPECT_EQ(d.ModalResult(), 0);
        d.Edit[6]->SetText("1");
        d.OKBtn->Click();
    });
    session_->AnswerModal<TScalesDlg>([](TScalesDlg& d) {
        EXPECT_EQ(d.Edit[6]->Text(), "1");  // the one-character grid width field shows its value
        EXPECT_EQ(d.Edit[0]->Text(), "     80.0000");
        d.OKBtn->Click();
    });
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK});
    PressTouch(*w, TouchU(1));
    PressTouch(*w, TouchU(1));
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"PLEASE RE-EDIT", "PLEASE RE-EDIT", "PLEASE RE-EDIT"}));
    EXPECT_EQ(session_->MessageTexts()[0],
              "Cannot decipher parameter value.\r\nField: Vertical maximum for upper or left graph");
    EXPECT_EQ(session_->MessageTexts()[1], "Parameter cannot be negative or zero.");
    EXPECT_EQ(session_->MessageTexts()[2], "Scale factor must be in range 1 to 5");
    EXPECT_NE(before, 80.0);
    EXPECT_EQ(w->UpperVMax, 80.0);
    EXPECT_EQ(w->ScaleMemory[0], 80.0);
    Repaint(*w);
    const auto hx = LineEnds(w->Graph->Canvas(), ScreenPenLine1.Color);
    EXPECT_TRUE(Reaches(hx, BetaPixel(*w, UnitLength[1], BetaX[2])));
    EXPECT_NE(FindText(w->Graph->Canvas(), FixedText(80, 8, 4)), nullptr);

    // Cancel changes nothing.
    session_->AnswerModal<TScalesDlg>([](TScalesDlg& d) {
        d.Edit[0]->SetText("5");
        d.CancelBtn->Click();
    });
    PressTouch(*w, TouchU(1));
    EXPECT_EQ(w->UpperVMax, 80.0);
}

TEST_F(TwissPlotTest, RangeAndClipLimitTheCurvesAndRefuseIndicesOutsideTheLattice) {
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    // Range: an inverted pair is put in order; index 0 is refused with message 1003.
    session_->AnswerModal<TLatRangeDlg>([](TLatRangeDlg& d) {
        EXPECT_EQ(d.Caption(), "LATTICE  RANGE  FOR  GRAPHS");
        d.Edit1->SetText("0");
        d.Edit2->SetText("5");
        d.OKBtn->Click();
        EXPECT_EQ(d.ModalResult(), 0);
        d.Edit1->SetText("12");
        d.OKBtn->Click();
    });
    session_->AnswerMessageBox(IDOK);
    PressTouch(*w, TouchU(2));
    EXPECT_EQ(session_->MessageTexts().back(), "Index out of range of lattice.");
    EXPECT_EQ(w->RangeFirst, 5);
    EXPECT_EQ(w->RangeLast, 12);
    ExpectClose(w->UpperHMin, PathLengthBetween(1, 5), 1e-12, 1e-12, "sum of lengths");
    Repaint(*w);
    // Clip to elements 7..9 of the range: only three segments per curve remain.
    session_->AnswerModal<TClippingDlg>([](TClippingDlg& d) {
        EXPECT_EQ(d.Caption(), "CLIPPING  GRAPHS");
        d.Edit1->SetText("7");
        d.Edit2->SetText("9");
        d.OKBtn->Click();
    });
    PressTouch(*w, TouchL(2));
    EXPECT_EQ(w->ClipFirst, 7);
    EXPECT_EQ(w->ClipLast, 9);
    Repaint(*w);
    const auto hx = LineEnds(w->Graph->Canvas(), ScreenPenLine1.Color);
    EXPECT_EQ(hx.size(), 8u);  // beta and dispersion, three elements each, and their two title boxes' key lines
    // The clip range is kept in the graph's file and comes back with it.
    w->ClipFirst = w->ClipLast = 0;
    ASSERT_TRUE(w->LoadShownGraph(1));
    EXPECT_EQ(w->ClipFirst, 7);
    EXPECT_EQ(w->ClipLast, 9);
}

TEST_F(TwissPlotTest, ShowAndColourDialogsChangeWhatTheBarAndTheGridAreDrawnWith) {
    AnalyseExampleRing();
    // A sextupole in place of a drift, to be hidden.
    int sext = 0;
    for (int k = 1; k <= UnitCount && !sext; ++k)
        if (UnitType[k].view() == "DRIFT") sext = k;
    UnitType[sext] = "SEXTU";
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    auto sextSymbols = [&] { return Calls(w->Graph->Canvas(), dkPolygon, ScreenColourBar1).size(); };
    EXPECT_EQ(sextSymbols(), 2u);
    session_->AnswerModal<TShowDlg>([](TShowDlg& d) {
        EXPECT_EQ(d.CheckBox[4]->Caption(), "Sextupoles (Type=SEXTU)");
        d.CheckBox[4]->SetChecked(false);
        d.OKBtn->Click();
    });
    PressTouch(*w, TouchL(3));
    EXPECT_FALSE(ShowSextupoles);
    Repaint(*w);
    EXPECT_EQ(sextSymbols(), 0u);

    // Colours: the screen grid item takes green at once, its pen too; the printer grid keeps its colour.
    const std::uint32_t printerGrid = PrinterColourGrid;
    session_->AnswerModal<TColoursDlg>([](TColoursDlg& d) {
        EXPECT_EQ(d.Caption(), "GRAPH  COLOURS  SELECTOR");
        d.ListBox1->SetItemIndex(10);
        EXPECT_EQ(d.ListBox1->Items()[10], "Graph grid");
        d.ChangeColour(1);
        d.OKBtn->Click();
    });
    session_->AnswerColorDialog(clLime);
    PressTouch(*w, TouchL(15));
    EXPECT_EQ(ScreenColourGrid, static_cast<std::uint32_t>(clLime));
    EXPECT_EQ(ScreenPenGrid.Color, static_cast<std::uint32_t>(clLime));
    EXPECT_EQ(PrinterColourGrid, printerGrid);
    Repaint(*w);
    // 11 + 5 grid lines per frame, two frames.
    EXPECT_EQ(Calls(w->Graph->Canvas(), dkLine, clLime).size(), 2u * (11 + 5));
}

TEST_F(TwissPlotTest, StoreStepsThroughTwoGraphsAndClosingRestoresTheNewest) {
    AnalyseExampleRing();
    TTwissTranWnd* first = Open();
    ASSERT_NE(first, nullptr);
    PressTouch(*first, TouchU(8));  // Save
    first->Close();
    ProcessEvents();
    EXPECT_EQ(TwissGraphCount, 1);
    const double beta2 = BetaX[2];
    // A second optics: all betas doubled.
    for (int i = 1; i <= UnitCount + 1; ++i) {
        BetaX[i] *= 2;
        BetaZ[i] *= 2;
    }
    TTwissTranWnd* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GraphCount, 2);
    EXPECT_EQ(second->CurrentGraph, 2);
    auto reachesBeta = [&](double v) {
        Repaint(*second);
        const TPenSpec& pen = second->CurrentGraph == 1 ? ScreenPenLine1 : ScreenPenLine3;
        return Reaches(LineEnds(second->Graph->Canvas(), pen.Color), BetaPixel(*second, UnitLength[1], v));
    };
    EXPECT_TRUE(reachesBeta(2 * beta2));
    PressTouch(*second, TouchL(7));  // Graph -
    EXPECT_EQ(second->CurrentGraph, 1);
    EXPECT_TRUE(reachesBeta(beta2));
    ExpectClose(BetaX[2], beta2, 1e-13, 0, "the store keeps 15 significant digits");  // painting loaded graph 1
    PressTouch(*second, TouchU(7));  // Graph +
    EXPECT_EQ(second->CurrentGraph, 2);
    EXPECT_TRUE(reachesBeta(2 * beta2));
    PressTouch(*second, TouchU(6));  // All
    EXPECT_EQ(second->Touch[TouchU(6)]->Caption(), "Single");
    Repaint(*second);
    EXPECT_NE(FindText(second->GraphFooter->Canvas(), "Graphs: Saved = 1, Temp.=1, Showing=All"), nullptr);
    PressTouch(*second, TouchL(7));
    EXPECT_FALSE(second->AllGraphs);
    // Closing after showing graph 1 puts the newest graph back into the tables and drops it (not saved).
    ExpectClose(BetaX[2], beta2, 1e-13, 0, "the store keeps 15 significant digits");
    second->Close();
    ProcessEvents();
    ExpectClose(BetaX[2], 2 * beta2, 1e-13, 0, "the store keeps 15 significant digits");
    EXPECT_EQ(TwissGraphCount, 1);
    EXPECT_FALSE(fs::exists(TempFileName(402)));
    EXPECT_TRUE(fs::exists(TempFileName(401)));
}

TEST_F(TwissPlotTest, UnreadableStoredGraphIsTheOneErasedAndTheCurrentGraphStaysInTheStore) {
    AnalyseExampleRing();
    TTwissTranWnd* first = Open();
    ASSERT_NE(first, nullptr);
    PressTouch(*first, TouchU(8));
    first->Close();
    ProcessEvents();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GraphCount, 2);
    // Graph 1 becomes unreadable while graph 2 is current; All mode reads graph 1 first.
    WriteAll(TempFileName(401), "not a graph\r\n");
    w->AllGraphs = true;
    session_->AnswerMessageBoxes({IDOK, IDOK});
    Repaint(*w);
    const auto captions = session_->MessageCaptions();
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.back(), "UNEXPECTED FAULT CONDITION");
    EXPECT_EQ(session_->MessageTexts().back(), "Cannot read one of the temporary data files.");
    EXPECT_EQ(w->GraphCount, 1);
    EXPECT_EQ(w->CurrentGraph, 1);
    // The readable graph moved down to number 1 and still reads.
    session_->ClearMessages();
    ASSERT_TRUE(w->LoadShownGraph(1));
    EXPECT_FALSE(fs::exists(TempFileName(402)));
}

TEST_F(TwissPlotTest, PrintingWritesAPdfPageWithTheTitlesOfThePlot) {
    SKIP_WITHOUT_PDFTOTEXT();
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    const std::string pdf = Path("twiss.pdf");
    session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& d) {
        EXPECT_EQ(d.Caption(), "PRINT GRAPH");
        EXPECT_EQ(d.Edit1->Text(), "2");
        d.Edit4->SetText("1.25");
        d.Print->Click();
    });
    session_->AnswerPrintDialog(pdf);
    PressTouch(*w, TouchU(14));
    EXPECT_EQ(PageMarginBottom, 12);  // 1.25 cm to whole millimetres, halves to even
    ASSERT_TRUE(fs::exists(pdf));
    const auto pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    for (const char* t : {"Betatron amplitude functions", "Dispersion functions", "Horizontal", "Vertical", "Dist. [m]"})
        EXPECT_NE(pages[0].find(t), std::string::npos) << t;
    if (std::getenv("LATTICOR_KEEP_PRINTS")) fs::copy_file(pdf, std::string(LATTICOR_SCREENSHOT_DIR) + "/twiss_print.pdf",
                                                           fs::copy_options::overwrite_existing);
    // Refused dialogs print nothing.
    const std::string other = Path("other.pdf");
    Printer()->OutputFileName.clear();
    session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& d) { d.Cancel->Click(); });
    PressTouch(*w, TouchU(14));
    EXPECT_FALSE(w->OutputConfirmed);
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(TwissPlotTest, ArrowKeysInTheImageFilesDialogChooseAnOptionAndEnterWritesIt) {
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    struct Case {
        std::vector<WORD> Keys;
        int Option;  // the item chosen: 0, 1 EPS files, 2 the bitmap
    };
    const Case cases[] = {{{VK_DOWN}, 1},
                          {{VK_DOWN, VK_DOWN}, 2},
                          {{VK_DOWN, VK_DOWN, VK_DOWN}, 2},
                          {{VK_UP}, 0},
                          {{VK_RIGHT, VK_RIGHT, VK_LEFT}, 1}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string file = Path("keys" + std::to_string(n++) + (c.Option == 2 ? ".bmp" : ".eps"));
        session_->AnswerModal<TWriteGrphDlg>([&c](TWriteGrphDlg& d) {
            EXPECT_EQ(d.ActiveControl(), d.OKBtn);
            for (WORD key : c.Keys) PressKey(d, key);
            EXPECT_EQ(d.RadioGroup1->ItemIndex(), c.Option);
            // The focus is on the option chosen, where it shows, and Enter presses OK.
            EXPECT_EQ(d.ActiveControl(), d.RadioGroup1->Buttons(c.Option));
            PressKey(d, VK_RETURN);
        });
        session_->AnswerFileDialog(file);
        PressTouch(*w, TouchL(14));
        EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_TRUE(session_->Messages().empty());
}

TEST_F(TwissPlotTest, TheHelpOpensClearOfTheTouchesOnALargeScreen) {
    SetScreenSize(1600, 1000);
    ScaleToScreen();
    LayoutCells(1);
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    PressTouch(*w, TouchU(15));
    ProcessEvents();
    THelpWindow* help = HelpWindowInstance();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->Page(), "plot-twiss.html");
    const TPoint client = help->ClientToScreen({0, 0});
    const TRect covered{help->Left(), help->Top(), client.X + help->ClientWidth(), client.Y + help->ClientHeight()};
    EXPECT_LE(covered.Right, 1600);
    EXPECT_LE(covered.Bottom, 1000);
    EXPECT_GE(help->ClientHeight(), 400) << "still a page to read";
    for (TPanel* touch : w->Touch) {
        if (!touch || !touch->Visible()) continue;
        const TPoint at = touch->ClientToScreen({0, 0});
        const bool apart = at.X >= covered.Right || at.X + touch->Width() <= covered.Left || at.Y >= covered.Bottom ||
                           at.Y + touch->Height() <= covered.Top;
        EXPECT_TRUE(apart) << "the help covers \"" << touch->Caption() << "\"";
    }
    FreeHelpWindow();
}

TEST_F(TwissPlotTest, WriteTouchSavesTheBitmapAtThePlotSizeAndTheEpsFile) {
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    const std::string bmp = Path("twiss.bmp");
    session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
        EXPECT_EQ(d.Caption(), "IMAGE FILES");
        d.RadioGroup1->SetItemIndex(2);
        d.OKBtn->Click();
    });
    session_->AnswerFileDialog(bmp);
    PressTouch(*w, TouchL(14));
    ASSERT_TRUE(fs::exists(bmp));
    TBitmap back;
    back.LoadFromFile(bmp);
    EXPECT_EQ(back.Width(), GraphWidth);
    EXPECT_EQ(back.Height(), w->GraphAreaHeight);

    const std::string eps = Path("twiss.eps");
    session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
        d.RadioGroup1->SetItemIndex(1);
        d.OKBtn->Click();
    });
    session_->AnswerFileDialog(eps);
    PressTouch(*w, TouchL(14));
    EXPECT_EQ(Settings.EpsPath, eps);
    EXPECT_FALSE(MonochromeOutput);
    const std::string text = ReadAll(eps);
    EXPECT_EQ(text.rfind("%!PS-Adobe", 0), 0u);
    EXPECT_NE(text.find("(Dist. [m]) show"), std::string::npos);
    EXPECT_TRUE(session_->Messages().empty());
}

TEST_F(TwissPlotTest, ImageFileDialogsStartInTheLatticeFolderThenWhereTheLastImageWent) {
    // The run's temporary files in a folder of their own, as in a real run, not in the folder of the user's files.
    fs::create_directories(Path("run"));
    Settings.TempFileStem = Path("run") + "/QN123";
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    // The program runs in its own folder; the user's lattices are elsewhere.
    Settings.CurrentDir = fs::current_path().string();
    const fs::path lattices = Path("lattices"), pictures = Path("pictures");
    fs::create_directories(lattices);
    fs::create_directories(pictures);
    const RestoreOnExit keepLattices(LatticeFolder), keepProgram(ProgramFolder);
    LatticeFolder = lattices.string();
    ProgramFolder = Path("program");
    fs::create_directories(ProgramFolder);
    struct Case {
        int option;  // 1 EPS in colour, 2 bitmap
        std::string* last;
        const char* file;
    };
    for (const Case& c : {Case{1, &Settings.EpsPath, "plot.eps"}, Case{2, &Settings.BitmapPath, "plot.bmp"}}) {
        // The last file as the settings may hold it before the user's first image: a pattern in the working
        // folder, a file in the program's own folder; then the image just written in the user's folder.
        const std::string pattern = Settings.CurrentDir + "/*" + fs::path(c.file).extension().string();
        const std::string inProgram = ProgramFolder + "/" + c.file;
        for (const auto& [last, expected] :
             {std::pair{pattern, lattices}, std::pair{inProgram, lattices}, std::pair{std::string(), pictures}}) {
            if (!last.empty()) *c.last = last;
            session_->AnswerModal<TWriteGrphDlg>([&c](TWriteGrphDlg& d) {
                d.RadioGroup1->SetItemIndex(c.option);
                d.OKBtn->Click();
            });
            std::string initial;
            session_->AnswerFileDialog([&](TFileDialog& f) {
                initial = f.InitialDir;
                f.FileName = (pictures / c.file).string();
                return true;
            });
            // The image of the round before is replaced, as the user agrees.
            if (fs::exists(pictures / c.file)) session_->AnswerMessageBox(IDYES);
            PressTouch(*w, TouchL(14));
            EXPECT_EQ(initial, expected.string()) << c.file << " after " << last;
            EXPECT_TRUE(fs::exists(pictures / c.file)) << c.file;
        }
        EXPECT_EQ(*c.last, (pictures / c.file).string());
    }
}

TEST_F(TwissPlotTest, KeysRunTheirTouchesAndBackClosesTheWindow) {
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    w->Busy = true;
    PressKey(*w, 'P');
    EXPECT_FALSE(w->OutputConfirmed);
    w->Busy = false;
    session_->AnswerMessageBox(IDOK);
    const std::size_t boxes = session_->Messages().size();
    PressKey(*w, 112);  // F1: the help window on the plot's page
    ASSERT_NE(HelpWindowInstance(), nullptr);
    EXPECT_TRUE(HelpWindowInstance()->Visible());
    EXPECT_EQ(HelpWindowInstance()->Page(), "plot-twiss.html");
    EXPECT_EQ(HelpWindowInstance()->Caption(), "Latticor Help - Transverse Twiss plot");
    EXPECT_EQ(session_->Messages().size(), boxes);
    FreeHelpWindow();
    PressKey(*w, 120);  // F9: back
    ProcessEvents();
    EXPECT_FALSE(w->Visible());
    EXPECT_EQ(TwissGraphCount, 0);
}

TEST_F(TwissPlotTest, DoubleClickOnTheLatticeBarIdentifiesTheElementUnderTheMouse) {
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    // The right edge of element 3 belongs to element 4 (x1 <= x < x2).
    const double s3 = UnitLength[1] + UnitLength[2] + UnitLength[3];
    const int edge = PlotLeft + static_cast<int>(std::nearbyint(s3 * PlotWidth / w->UpperHMax));
    DoubleClick(*w->Graph, edge, MainAxisY + GraphUnit20);
    EXPECT_TRUE(w->IdentBox->Visible());
    EXPECT_EQ(w->Label8->Caption(), "   4");
    EXPECT_EQ(w->Label7->Caption(), std::string(UnitType[4].view()));
    EXPECT_EQ(w->CurrentElement, 4);  // a hit on the upper bar moves the current element
    DoubleClick(*w->Graph, edge, UpperAxisY);  // far from both bars: nothing changes
    EXPECT_EQ(w->Label8->Caption(), "   4");
    Click(*w->Button1);
    EXPECT_FALSE(w->IdentBox->Visible());
    // A hit on the lower (dispersion) bar identifies the element and leaves the current element.
    DoubleClick(*w->Graph, edge - 1, LowerAxisY);
    EXPECT_TRUE(w->IdentBox->Visible());
    EXPECT_EQ(w->Label8->Caption(), "   3");
    EXPECT_EQ(w->CurrentElement, 4);
}

TEST_F(TwissPlotTest, FullStoreDropsTheOldestGraphWithAMessage) {
    AnalyseExampleRing();
    for (int g = 1; g <= 25; ++g) {
        BetaX[1] = g;
        int status = 0;
        SaveTempGraph(status, 400, 400 + g, UnitCount + 1, 1, UnitCount, 0.5, 0.4, 0.3, 0.6, 0.75, 0.2, 0.1, 0.3, 0.2,
                      false);
        ASSERT_EQ(status, 1);
    }
    TwissGraphCount = 25;
    BetaX[1] = 99;
    session_->AnswerMessageBox(IDOK);
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(session_->MessageCaptions().front(), "INFORMATION");
    EXPECT_EQ(session_->MessageTexts().front(),
              "The graph storage memory is full (25 graphs).\r\nThe oldest graph will be erased to make space.");
    EXPECT_EQ(w->GraphCount, 25);
    EXPECT_EQ(w->CurrentGraph, 25);
    ASSERT_TRUE(w->LoadShownGraph(1));
    EXPECT_EQ(BetaX[1], 2);  // the former graph 2
    ASSERT_TRUE(w->LoadShownGraph(25));
    EXPECT_EQ(BetaX[1], 99);
}

TEST_F(TwissPlotTest, ScreenshotsOfTheTwissPlot) {
    AnalyseExampleRing();
    TTwissTranWnd* w = Open();
    ASSERT_NE(w, nullptr);
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    const std::string png = std::string(LATTICOR_SCREENSHOT_DIR) + "/twiss_plot.png";
    SaveWindowPng(*w, png);
    EXPECT_TRUE(fs::exists(png));
}

}  // namespace
}  // namespace latticor::testing
