// The minimisation window.
#include "matchingui/Plt_NMin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/CalcDriver.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/FileNames.h"
#include "core/FiledLattice.h"
#include "core/LatticeFile.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "frame/Wnd_Main.h"
#include "graphs/GraphKit.h"
#include "matching/DirectSearch.h"
#include "matching/MatchObjective.h"
#include "matching/MatchState.h"
#include "matching/SearchRuns.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Runs the minimisation in a graph window and shows its progress beside the optics curves. A run
// touch enters StartRun, which sets Busy and repeats one search cycle after another until Busy
// falls; the loop pumps messages itself, so other handlers can run in the middle of a cycle and
// must test Busy. Run 1 queues its panel drawing for ShowRunPanels, while Runs 2 to 4 draw at once
// through their trace object. RescaleGraph must set the axis limits before curves are computed,
// and PaintPlot redraws the whole window from the global lattice tables.
constexpr int RunTouches[4] = {TouchU(3), TouchL(3), TouchU(4), TouchL(4)};
const char* const RunNames[4] = {"Run 1", "Run 2", "Run 3", "Run 4"};


void Text(TCanvas& c, const std::string& s, TRect r, unsigned format, TColor colour, const TFont& font) {
    // The font is copied into the canvas before the colour is set, so the shared font passed in
    // keeps its own colour.
    c.Font().Assign(font);
    c.Font().SetColor(colour);
    c.SetBkMode(TRANSPARENT);
    c.DrawText(s, r, format);
}
constexpr unsigned Centred = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
constexpr unsigned LeftLine = DT_SINGLELINE | DT_LEFT | DT_VCENTER;

// An empty line gives 0, which PaintGraph and DisplayCurves take as an axis without range.
double SumLength() {
    double s = 0;
    for (int i = 1; i <= UnitCount; ++i) s += UnitLength[i];
    return s;
}

// The factor box under the matching table: its inside cleared, then "Mismatch Factor=" and the factor in one
// line, so that writing it again never draws the heading over itself.
void WriteFactorBox(TCanvas& c, double factor, TColor colour) {
    // The fill begins one pixel inside the rectangle that RunPanels and PaintPlot draw for this
    // box, so the border survives each rewriting.
    c.Brush().SetColor(ScreenColourBackground);
    c.Brush().SetStyle(bsSolid);
    c.FillRect({RightPanelX - GraphUnit20 + 1, UpperAxisY + GraphUnit10 + 1, GraphWidth - GraphUnit20 - 1,
                UpperAxisY + GraphUnit40 - 1});
    const int y = UpperAxisY + GraphUnit10 + GraphUnit4;
    Text(c, "Mismatch Factor=" + StrSci(factor, 12), {RightPanelX - GraphUnit10, y, GraphWidth - GraphUnit40, y + GraphUnit20},
         LeftLine, colour, GraphFontBold);
}

// An optics pass of matrices and Twiss functions, with geometry and sigma matrices when asked for.
void FullPass(bool geometry, bool sigma) {
    int status = 1;
    if (MatchCoupled) CalcCoupledOptics(status, nullptr, true, geometry, true, sigma);
    else CalcOptics(status, nullptr, true, geometry, true, sigma);
}

// The direct search's progress on the window's graph canvas, held back on its panels until a frame shows it.
class TCanvasTrace final : public TDirectSearchTrace {
public:
    TCanvasTrace(TMinWnd& w, TCanvas& c) : w_(w), c_(c) {}
    void Tick(int pass) override {
        const TPenSpec* pens[3] = {&PrinterPenLine1, &PrinterPenLine2, &PrinterPenLine3};
        // The pen is a copy, so the width of 6 does not alter the shared pen. The clamp gives
        // passes after the third the third pen.
        TPenSpec pen = *pens[std::clamp(pass, 1, 3) - 1];
        pen.Width = 6;
        // A full row sends the trace back to the left edge and one row down. The test for the
        // bottom comes after this step, since only the new row can run out of the panel.
        if (w_.TraceX > GraphWidth - GraphUnit40) {
            w_.TraceX = Home();
            w_.TraceY += 2 * GraphUnit4;
        }
        if (w_.TraceY > LowerAxisY + HalfFrameHeight - GraphUnit20) Restart();
        // The position is taken by value before TraceX moves on. The queued stroke is drawn later,
        // when TraceX and TraceY already belong to other strokes.
        const int x = w_.TraceX, y = w_.TraceY;
        w_.TraceX += GraphUnit4;
        w_.DrawOnPanels([pen, x, y](TCanvas& c) {
            SelectPen(c, pen);
            c.MoveTo(x, y);
            c.LineTo(x + GraphUnit4, y);
        });
    }
    // Writes the number of the finished variable behind its strokes. It is also the point where
    // Run 1 shows its queued drawing and lets messages through, so a click on Stop during a cycle
    // is noticed here and comes back as a false result.
    bool VariableDone(int, int k) override {
        const TRect r{w_.TraceX, w_.TraceY - GraphUnit10, w_.TraceX + GraphUnit20, w_.TraceY + GraphUnit10};
        w_.DrawOnPanels([r, k](TCanvas& c) { Text(c, StrInt(k, 2), r, Centred, ScreenColourText, GraphFontBold); });
        if (w_.TraceX >= GraphWidth - GraphUnit40) {
            w_.TraceX = Home();
            w_.TraceY += 2 * GraphUnit4;
        } else {
            w_.TraceX += GraphUnit20;
        }
        if (Application->FrameDue()) w_.ShowRunPanels(c_);
        Application->ProcessMessages();
        return w_.Busy;
    }
    void PassDone(int pass, double factor) override {
        // Under the row of variable numbers (their boxes reach GraphUnit10 below the trace) and inside the trace
        // panel; when the line is too wide for the panel, the factor goes on a second line.
        const int x = Home(), right = GraphWidth - GraphUnit20 - GraphUnit4;
        const std::string head = "Cycle " + std::to_string(pass) + " Mismatch Factor=", value = StrSci(factor, 12);
        // The font has to be selected before TextWidth, so that the width measured is that of the
        // text as it will be drawn.
        c_.Font().Assign(GraphFontBold);
        const bool split = c_.TextWidth(head + value) > right - x;
        const std::vector<std::string> lines = split ? std::vector<std::string>{head, value}
                                                     : std::vector<std::string>{head + value};
        // Lines that would run out of the bottom of the panel start a cleared panel.
        if (w_.TraceY + GraphUnit10 + GraphUnit2 + int(lines.size()) * GraphUnit20 > LowerAxisY + HalfFrameHeight - 1)
            Restart();
        // The top is worked out only now because Restart may have moved TraceY.
        const int top = w_.TraceY + GraphUnit10 + GraphUnit2;
        w_.DrawOnPanels([x, right, top, lines](TCanvas& c) {
            int y = top;
            for (const std::string& line : lines) {
                Text(c, line, {x, y, right, y + GraphUnit20}, LeftLine, ScreenColourText, GraphFontBold);
                y += GraphUnit20;
            }
        });
        // A second line needs one more line height, otherwise the next cycle's trace would run
        // through the factor.
        w_.TraceY += GraphUnit60 + (split ? GraphUnit20 : 0);
        w_.TraceX = x;
    }
    // The left start of a trace row, shared with TMinWnd::RunDirectCycle so that a new cycle and a
    // restarted panel begin at the same place.
    static int Home() { return RightPanelX - GraphUnit10 - GraphUnit4; }
    // The trace panel cleared and the pen back at its start.
    void Restart() {
        // The clearing is queued like the strokes. Drawn at once, it would come before older
        // strokes still waiting, and they would then reappear on the cleared panel.
        w_.DrawOnPanels([](TCanvas& c) {
            c.Brush().SetColor(ScreenColourBackground);
            c.Brush().SetStyle(bsSolid);
            c.FillRect({RightPanelX - GraphUnit20 + 1, UpperAxisY + GraphUnit40 + GraphUnit2, GraphWidth - GraphUnit20 - 1,
                        LowerAxisY + HalfFrameHeight - 1});
        });
        w_.TraceX = Home();
        w_.TraceY = GraphUnit200 + GraphUnit20;
    }

private:
    TMinWnd& w_;
    TCanvas& c_;
};

}  // namespace

// The window is set up in OnCreate_Min through the OnCreate event, not in the constructor.
TMinWnd::TMinWnd(TComponent* owner) : TGraphWindow(owner) {
    SetHelpPage("plot-minimisation.html");
    OnCreate = [this](TObject*) { OnCreate_Min(); };
}

TMinWnd::~TMinWnd() = default;

// Each touch owns two neighbouring entries, the second with a leading blank: touch 5 uses entries
// 10 and 11. Only the stored text changes here; the visible button needs RefreshTouch or its own
// SetCaption afterwards.
void TMinWnd::SetCaptions(int touch, const std::string& text) {
    TouchCaption[2 * touch] = text;
    TouchCaption[2 * touch + 1] = text.empty() ? std::string() : " " + text;
}

void TMinWnd::OnCreate_Min() {
    GraphCount = -1;
    GraphWindowCreate();
    SetCaption("MATCHING  BY  MINIMISATION");
    KeepPointerIn(MinWnd);
    // All captions are blanked first, so touches that are given no name below end up empty when
    // RefreshTouch goes through them.
    for (int i = 0; i < TouchCount; ++i) SetCaptions(i, "");
    SetCaptions(TouchU(1), "Scale");
    for (int r = 0; r < 4; ++r) SetCaptions(RunTouches[r], RunNames[r]);
    SetCaptions(TouchU(7), "+ 3");
    SetCaptions(TouchU(9), "x 0.1");
    SetCaptions(TouchL(9), "x 10");
    SetCaptions(TouchU(11), ScatUseEmittances || ScatUseBeamSizes ? "EWT" : "");
    SetCaptions(TouchU(14), "SaveAs");
    SetCaptions(TouchL(14), "Write");
    SetCaptions(TouchU(15), "Help F1");
    SetCaptions(TouchL(15), "Colours");
    SetCaptions(TouchU(16), "Back F9");
    for (int i = 0; i < TouchCount; ++i) RefreshTouch(i);
    RunStatusText.clear();
    DisplayMode = 1;
    RescaleGraph(1);
    ScaleLayout = 0;
    SetFrameGeometry();
    HorzGridIntervals = 10;
    VertGridIntervals = 4;
    // The resize handler already in place is kept and called first. The frame geometry is then
    // derived from the graph units as that handler leaves them.
    const auto baseResize = OnResize;
    OnResize = [this, baseResize](TObject* s) {
        if (baseResize) baseResize(s);
        SetFrameGeometry();
    };
    // Closing during a run stops it first, so that nothing goes on changing the lattice behind a hidden window.
    OnClose = [this](TObject*, TCloseAction& action) {
        if (Busy) StopRun();
        OnClose_Graph(action);
    };
}

// Sets the places of the plots in graph units. In display mode 1 UpperFrameY is the zero line of a
// plot that rises two FrameUnitHeight, and LowerFrameY is the middle line of one that reaches one
// unit up and one down. PaintGraph and DisplayCurves shift these lines for the other modes and
// must shift them alike.
void TMinWnd::SetFrameGeometry() {
    FrameLeft = GraphUnit100;
    UpperFrameY = 2 * GraphUnit200 - GraphUnit10;
    LowerFrameY = GraphUnit500 + GraphUnit20 + GraphUnit10;
    FrameWidth = 3 * GraphUnit200;
    FrameUnitHeight = GraphUnit100;
}

void TMinWnd::HandleTouch1U() {
    // The loop in StartRun pumps messages, so this handler can be entered during a cycle; the test
    // on Busy keeps the scale unchanged until the run has ended.
    if (!Busy) TGraphWindow::HandleTouch1U();
}
void TMinWnd::HandleTouch3U() { StartRun(RunTouches[0], 1); }
void TMinWnd::HandleTouch3L() { StartRun(RunTouches[1], 2); }
void TMinWnd::HandleTouch4U() { StartRun(RunTouches[2], 3); }
void TMinWnd::HandleTouch4L() { StartRun(RunTouches[3], 4); }

// Holds the whole run: it returns only when the run is over. While one is going, a click on any of
// the four run touches enters here again from the message pump, calls StopRun and returns, after
// which the outer loop sees Busy false and ends. The argument run counts from 1, the tables
// RunTouches and RunNames from 0.
void TMinWnd::StartRun(int touch, int run) {
    if (Busy) {
        StopRun();
        return;
    }
    Busy = true;
    // The first cycle must draw its curves, even if they equal those remembered from an earlier
    // run.
    curvesStand_ = false;
    SetCaptions(touch, "Stop");
    Touch[touch]->SetCaption("Stop");
    PaintFooter();
    // A factor of exactly 0 leaves nothing to minimise, so the run ends before its first cycle and
    // the user is told the likely reasons.
    if (MismatchFactor() == 0) {
        Busy = false;
        PaintFooter();
        MessageBox("Line is already matched.\r\nHave you forgotton to change the boundary conditions OR are all the "
                   "weights zero?",
                   "NO ACTION", MB_OK | MB_ICONINFORMATION);
        SetCaptions(touch, RunNames[run - 1]);
        return;
    }
    // Each turn is one cycle. Busy falls through StopRun, through OpenCycle when the line is
    // matched, or through RunSearchCall when the limits are too tight.
    while (Busy) {
        if (run == 1) RunDirectCycle(Graph->Canvas());
        else RunSearchCall(Graph->Canvas(), run);
        // Queued drawing is shown only when a frame is due, so that fast cycles do not spend their
        // time on painting. What is still waiting when the loop ends is shown just after it.
        if (Application->FrameDue()) ShowRunPanels(Graph->Canvas());
        Application->ProcessMessages();
    }
    ShowRunPanels(Graph->Canvas());
    PaintFooter();
    // The optics are computed afresh with geometry for the final lattice, and with sigma matrices
    // only where these were marked valid.
    FullPass(true, StatusFlags[SigmaValid]);
    // Leaves the last state of the panels on view for a second, because RescaleGraph invalidates
    // the graph and the repaint covers them with the help text.
    WaitMilliseconds(1000);
    RescaleGraph(DisplayMode);
}

TRect TMinWnd::FooterNoteRect() const { return {GraphUnit200, 0, 2 * GraphUnit200 + GraphUnit100, GraphUnit20}; }

// The footer holds the stop hint while a run goes on, and then the word that names how the run ended.
void TMinWnd::PaintFooter() {
    // The box is cleared before the test for an empty note, so that the stop hint disappears even
    // when the run ended without a word.
    ClearBox(*GraphFooter, ScreenColourBackground);
    const std::string note = Busy ? std::string("\"STOP\" button will await end of cycle") : RunStatusText;
    if (note.empty()) return;
    TCanvas& f = GraphFooter->Canvas();
    f.SetBkMode(TRANSPARENT);
    Text(f, note, FooterNoteRect(), LeftLine, ScreenColourLine1, GraphFontBold);
}

// Ends a run from a click, from closing the window or from a vanished gradient. All four captions
// are restored because the method is not told which run is going. A word for the footer must be in
// RunStatusText before the call, since the footer is painted here.
void TMinWnd::StopRun() {
    Busy = false;
    for (int r = 0; r < 4; ++r) {
        SetCaptions(RunTouches[r], RunNames[r]);
        Touch[RunTouches[r]]->SetCaption(RunNames[r]);
        Touch[RunTouches[r]]->Invalidate();
    }
    Graph->Invalidate();
    PaintFooter();
}

// Draws the trace panel, the factor box at its top and the strip of the matching table. The solid
// background brush makes each rectangle wipe its inside, so everything written there, including
// curve parts that reach in, has to be drawn again.
void TMinWnd::RunPanels(TCanvas& c) {
    SelectPen(c, {ScreenColourTitles, 1, PenSolid});
    c.Brush().SetColor(ScreenColourBackground);
    c.Brush().SetStyle(bsSolid);
    c.Rectangle(RightPanelX - GraphUnit20, UpperAxisY + GraphUnit10, GraphWidth - GraphUnit20, LowerAxisY + HalfFrameHeight);
    c.Rectangle(RightPanelX - GraphUnit20, UpperAxisY + GraphUnit10, GraphWidth - GraphUnit20, UpperAxisY + GraphUnit40);
    c.Rectangle(GraphUnit10, 0, GraphWidth - GraphUnit20, UpperAxisY - GraphUnit4 + GraphUnit10);
}

// Only notes that the panels are to be cleared. Drawing still waiting is dropped, since the
// clearing would wipe it anyway.
void TMinWnd::ClearRunPanels() {
    panelsCleared_ = true;
    curvesAfter_ = false;
    panelDrawing_.clear();
}

// The function is called at a later frame, after the caller has returned, so it must hold copies
// of its values and no references to locals.
void TMinWnd::DrawOnPanels(std::function<void(TCanvas&)> draw) { panelDrawing_.push_back(std::move(draw)); }

// Brings the canvas up to date in a fixed order: the clearing, the queued strokes in the order
// they were added, then the curves. Another order would wipe strokes or let them cover the curves.
void TMinWnd::ShowRunPanels(TCanvas& c) {
    if (!panelsCleared_ && panelDrawing_.empty()) return;
    if (panelsCleared_) RunPanels(c);
    for (const auto& draw : panelDrawing_) draw(c);
    // The curves may reach into the panels; they were drawn after the clearing.
    if (curvesAfter_) DrawDisplayCurves(c, DisplayMode);
    // The curves count as standing only when they were drawn last. After a clearing or new strokes
    // without them, DrawCycleCurves has to draw them again.
    curvesStand_ = curvesAfter_;
    panelsCleared_ = curvesAfter_ = false;
    panelDrawing_.clear();
}

// Opens a cycle for all four runs: resets the end word, clears the panels and writes the current
// factor. With held the drawing is queued for ShowRunPanels, without it the canvas is drawn at
// once. A false result means that the line is already matched; Busy is then down and the touch has
// its name back, so the caller must simply return.
bool TMinWnd::OpenCycle(TCanvas& c, int touch, const char* name, double& factor, bool held) {
    c.SetBkMode(TRANSPARENT);
    RunStatusText.clear();
    if (held) {
        ClearRunPanels();
    } else {
        RunPanels(c);
        curvesStand_ = false;
    }
    factor = MismatchFactor();
    if (factor < MatchedFactor) {
        RunStatusText = "Matched";
        Busy = false;
        SetCaptions(touch, name);
        Touch[touch]->SetCaption(name);
        Touch[touch]->Invalidate();
        return false;
    }
    // The factor is captured by value because the queued call runs after this method has returned.
    const auto write = [factor](TCanvas& c) { WriteFactorBox(c, factor, TColor(ScreenColourText)); };
    if (held) DrawOnPanels(write);
    else write(c);
    return true;
}

void TMinWnd::RunDirectCycle(TCanvas& c) {
    double f = 0;
    if (!OpenCycle(c, RunTouches[0], RunNames[0], f, true)) return;
    // The trace starts where TCanvasTrace::Restart also puts it, at the top left of the panel.
    TraceX = TCanvasTrace::Home();
    TraceY = GraphUnit200 + GraphUnit20;
    TLatticeMatchObjective objective;
    TCanvasTrace trace(*this, c);
    // The namespace has to be written out: inside this method the plain name would find the member
    // function with the same name.
    latticor::RunDirectCycle(objective, trace);
    // Strokes not yet shown are given up at the end of the cycle. The flag curvesAfter_ must be
    // set after this call, which resets it; it makes the next ShowRunPanels draw the curves over
    // the cleared panels.
    ClearRunPanels();
    DrawCycleCurves(c);
    curvesAfter_ = true;
}

namespace {

// The progress of Runs 2 to 4 on the window: the factor box, the spread bars or the direction star, the curves.
class TSearchCanvasTrace final : public TSearchTrace {
public:
    // The factor is written through a pointer to member that RunSearchCall hands over, which works
    // whatever the access of WriteFactor is.
    TSearchCanvasTrace(TMinWnd& w, TCanvas& c, void (TMinWnd::*writeFactor)(TCanvas&, double))
        : w_(w), c_(c), write_(writeFactor) {}
    // Letting messages through here is what allows a click on Stop to reach StartRun during a
    // search; the search then learns of it from the false result.
    bool Proceed() override {
        Application->ProcessMessages();
        return w_.Busy;
    }
    void ShowFactor(double f) override { (w_.*write_)(c_, f); }
    void SimplexSpread(const TMatchPoint& spread, int n, double lowest) override {
        w_.DrawSimplexSpread(c_, spread.data(), n, lowest);
        // DrawSimplexSpread clears the lower panel first, so curve parts that reach into it are
        // drawn again here. CycleDone does the same after the star.
        w_.DrawDisplayCurves(c_, w_.DisplayMode);
    }
    void CycleDone(const TMatchPoint& direction, int n, double f) override {
        w_.DrawDirectionStar(c_, direction.data(), n);
        w_.DrawDisplayCurves(c_, w_.DisplayMode);
        (w_.*write_)(c_, f);
    }

private:
    TMinWnd& w_;
    TCanvas& c_;
    void (TMinWnd::*write_)(TCanvas&, double);
};

// Clears the panel under the factor box.
void ClearLowerPanel(TCanvas& c) {
    SelectPen(c, {ScreenColourTitles, 1, PenSolid});
    c.Brush().SetColor(ScreenColourBackground);
    c.Brush().SetStyle(bsSolid);
    c.Rectangle(RightPanelX - GraphUnit20, UpperAxisY + GraphUnit40, GraphWidth - GraphUnit20, LowerAxisY + HalfFrameHeight);
}

}  // namespace

void TMinWnd::WriteFactor(TCanvas& c, double factor) { WriteFactorBox(c, factor, TColor(ScreenColourText)); }

// Makes one call of the search chosen by run and acts on how it ended. Unless Busy is lowered here
// or by a click, StartRun calls it again with the lattice as the search left it.
void TMinWnd::RunSearchCall(TCanvas& c, int run) {
    const int touch = RunTouches[run - 1];
    double f = 0;
    if (!OpenCycle(c, touch, RunNames[run - 1], f, false)) return;
    TLatticeMatchObjective objective;
    TSearchCanvasTrace trace(*this, c, &TMinWnd::WriteFactor);
    int bad = 0;
    TSearchEnd end = TSearchEnd::Stopped;
    if (run == 2) end = RunSimplexCycle(objective, trace, bad);
    else if (run == 3) end = RunConjGradCycle(objective, trace);
    else end = RunVectorDirCycle(objective, trace);
    // The number in bad is filled in only by the simplex search, which is the only one given that
    // variable.
    if (end == TSearchEnd::LimitsTooTight) {
        MessageBox("Limits are too tight for variable " + StrInt(bad, 3), "PLEASE EDIT", MB_OK);
        Busy = false;
        SetCaptions(touch, RunNames[run - 1]);
        Touch[touch]->SetCaption(RunNames[run - 1]);
        Touch[touch]->Invalidate();
    } else if (end == TSearchEnd::GradientVanished) {
        // The next call would find the same gradient at the same point: the run ends here.
        RunStatusText = SearchEndWord(end);
        StopRun();
    } else if ((end == TSearchEnd::Matched && run != 3) || end == TSearchEnd::LocalMinimum) {
        RunStatusText = SearchEndWord(end);
    }
}

// Shows the spread of each variable as a bar relative to the largest one. The array is read from
// index 1 to n, and at most 24 variables are shown, in two rows of 12.
void TMinWnd::DrawSimplexSpread(TCanvas& c, const double* spread, int n, double lowest) {
    ClearLowerPanel(c);
    double S = 0;
    for (int j = 1; j <= n; ++j) S = std::max(S, spread[j]);
    const int unit = GraphUnit100 - GraphUnit20;
    // Below 0.1 the bars shrink as the lowest factor falls: at 0.01 the logarithm is about -4.6,
    // so the longest bar grows by unit / 4.6 instead of unit. A factor of 0 gives a scale of 0,
    // and the next test then leaves the bars out.
    const double scale = lowest > 0.1 ? unit : unit / std::fabs(std::log(lowest));
    if (S > 0 && scale > 0 && std::isfinite(scale)) {
        SelectPen(c, PrinterPenLine3);
        for (int j = 1; j <= n && j <= 24; ++j) {
            // Each bar has a fixed part and this length on top. A variable with half the largest
            // spread gets half of the scale.
            const int len = RoundInt(scale * spread[j] / S);
            if (j <= 12) {
                const int x = RightPanelX + (j - 1) * GraphUnit20;
                c.MoveTo(x, LowerAxisY - GraphUnit100);
                c.LineTo(x, LowerAxisY - GraphUnit200 - len);
            } else {
                // Variable 13 starts the second row in the first column, since j - 13 is 0.
                const int x = RightPanelX + (j - 13) * GraphUnit20;
                c.MoveTo(x, LowerAxisY + GraphUnit100 + GraphUnit10);
                c.LineTo(x, LowerAxisY + GraphUnit50 - len);
            }
        }
    }
    c.SetBkMode(TRANSPARENT);
    // The numbers are written even when the bars were left out, so the panel still tells which
    // variables take part.
    for (int j = 1; j <= n && j <= 24; ++j) {
        const int x = RightPanelX + (j <= 12 ? j - 1 : j - 13) * GraphUnit20 - GraphUnit4;
        const int y = j <= 12 ? LowerAxisY - GraphUnit100 + GraphUnit10 : LowerAxisY + GraphUnit100 + GraphUnit20;
        Text(c, StrInt(j, 2), {x, y, x + GraphUnit20, y + GraphUnit20}, LeftLine, ScreenColourText, GraphFontBold);
    }
}

// Draws the search direction as a star with one ray for each variable, the longest scaled to
// GraphUnit100. Signs are dropped, so the star shows sizes only. With n = 4 and components 2, -1,
// 0, 0 ray 1 has full length and points down, because y grows downwards, ray 2 has half length and
// points left, and the others shrink to the centre.
void TMinWnd::DrawDirectionStar(TCanvas& c, const double* d, int n) {
    ClearLowerPanel(c);
    if (n < 1) return;
    const int cx = RightPanelX + GraphUnit100 + GraphUnit20, cy = UpperAxisY + GraphUnit200;
    const double a = 2 * 3.14159265358979323846 / n;
    double M = 0;
    int k = 1;
    // The comparison is strict, so the first of several equal components is the one marked as
    // largest.
    for (int i = 1; i <= n; ++i)
        if (std::fabs(d[i]) > M) M = std::fabs(d[i]), k = i;
    // A direction of all zeros would divide by 0 below; with M = 1 all its points fall on the
    // centre instead.
    if (M == 0) M = 1, k = 1;
    std::vector<TPoint> pts(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i)
        pts[i] = {cx + RoundInt(std::cos(i * a) * GraphUnit100 * std::fabs(d[i]) / M),
                  cy + RoundInt(std::sin(i * a) * GraphUnit100 * std::fabs(d[i]) / M)};
    SelectPen(c, {0x008000, 2, PenSolid});
    for (int i = 1; i <= n; ++i) {
        c.MoveTo(cx, cy);
        c.LineTo(pts[i].X, pts[i].Y);
    }
    // The outline begins with the last point and then runs through all of them, which closes the
    // ring.
    std::vector<TPoint> ring{pts[n]};
    for (int i = 1; i <= n; ++i) ring.push_back(pts[i]);
    c.Polyline(ring);
    // The longest ray is drawn again with another pen, after the ring so that nothing covers it.
    SelectPen(c, {0x00FFFF, 2, PenSolid});
    c.MoveTo(cx, cy);
    c.LineTo(pts[k].X, pts[k].Y);
    SelectPen(c, {ScreenColourTitles, 1, PenSolid});
    c.Brush().SetColor(ScreenColourBackground);
}

void TMinWnd::HandleTouch7U() {
    if (Busy) return;
    // Three passes follow one another so that the optics can settle where they depend on the
    // previous pass, as with space charge. Geometry and sigma matrices are left to the last pass,
    // and are computed only if they were marked valid.
    FullPass(false, false);
    FullPass(false, false);
    FullPass(StatusFlags[GeometryValid], StatusFlags[SigmaValid]);
    Graph->Invalidate();
}

void TMinWnd::HandleTouch9U() {
    if (Busy) return;
    // The list holds addresses, so the global steps themselves are scaled.
    for (double* s : {&StepLength, &StepAngle, &StepGradient, &StepSolenoid, &StepScatterer}) *s *= 0.1;
}

void TMinWnd::HandleTouch9L() {
    if (Busy) return;
    // A step that would pass its cap is set to the cap with its sign kept: a length step of -0.3
    // becomes -3 and then -1, an angle step of 0.05 becomes 0.5 and then 0.25.
    const auto scale = [](double& s, double cap) {
        s *= 10;
        if (std::fabs(s) > cap) s = std::copysign(cap, s);
    };
    scale(StepLength, 1);
    scale(StepGradient, 1);
    scale(StepSolenoid, 1);
    scale(StepAngle, 0.25);
    scale(StepScatterer, 0.01);
}

void TMinWnd::HandleTouch11U() {
    if (Busy || !(ScatUseEmittances || ScatUseBeamSizes)) return;
    // Steps through the modes 1, 2, 3 and back to 1: Twiss functions, emittances, beam widths.
    DisplayMode = DisplayMode % 3 + 1;
    // The wall touch has a caption only in mode 3, the one mode in which HandleTouch12U responds.
    SetCaptions(TouchU(12), DisplayMode == 3 ? (ShowWall ? "NoWall" : "Wall") : "");
    RescaleGraph(DisplayMode);
    RefreshTouch(TouchU(12));
    Graph->Invalidate();
}

void TMinWnd::HandleTouch12U() {
    if (Busy || DisplayMode != 3) return;
    TGraphWindow::HandleTouch12U();
}

void TMinWnd::HandleTouch14U() {
    if (Busy) return;
    SaveFile->FileName = Settings.LatticePath;
    SaveFile->Title = "SAVE LATTICE DATA";
    SaveFile->DefaultExt = "lat";
    SaveFile->Filter = "Lattices (*.lat)|*.LAT|All files (*.*)";
    if (!SaveFile->Execute()) return;
    StampRun();
    SaveFormat = 4.0;
    // The lattice takes the file's name, and the file says so in its header; a failed save keeps the old one.
    const auto oldName = LatticeName;
    // The name must change before the file is written, because the writer puts it in the header.
    LatticeName = LatticeNameOfFile(SaveFile->FileName);
    int status = 0;
    WriteLatticeFile(SaveFile->FileName, status, false, 0);
    if (status != 0) {
        LatticeName = oldName;
        ShowFileError("ABORTING", status, SaveFile->FileName);
        return;
    }
    SetDisplayCode("S");
    // The path is remembered only after a successful save, so a failed one leaves both the name
    // and the path as they were.
    Settings.LatticePath = SaveFile->FileName;
    NoteLatticeFiled();
}

void TMinWnd::HandleTouch15U() {
    if (!Busy) TGraphWindow::HandleTouch15U();
}
void TMinWnd::HandleTouch15L() {
    if (!Busy) TGraphWindow::HandleTouch15L();
}
void TMinWnd::HandleTouch16U() {
    if (!Busy) TGraphWindow::HandleTouch16U();
}

// Sets the axis limits for a display mode and asks for a repaint. The tables hold one value at the
// entrance of the line and one after each unit, hence n + 1 positions. Mode 3 also fills
// ResultPairs and EnvelopeCentre, which DisplayCurves reads, so it has to run before the envelopes
// are drawn.
void TMinWnd::RescaleGraph(int mode) {
    const int n = UnitCount;
    if (mode == 1) {
        const double beta = std::max(ArrayMax(BetaX, 1, n + 1), ArrayMax(BetaZ, 1, n + 1));
        const auto extreme = [n](const PosTable& t) {
            const double hi = ArrayMax(t, 1, n + 1), lo = ArrayMin(t, 1, n + 1);
            // The largest magnitude counts because the axis is symmetric about zero: values from
            // -3 to 2 give 3.
            return std::fabs(lo) > hi ? std::fabs(lo) : hi;
        };
        UpperVMax = NiceAxisStep(beta);
        LowerVMax = NiceAxisStep(std::max(extreme(DispX), extreme(DispZ)));
    } else if (mode == 2) {
        UpperVMax = NiceAxisStep(std::max(ArrayMax(EmittanceX, 1, n + 1), ArrayMax(EmittanceZ, 1, n + 1)));
    } else if (mode == 3) {
        double ex = 0, ez = 0;
        for (int i = 1; i <= n + 1; ++i) {
            // Odd entries hold the half width from the emittance, even ones that from the
            // dispersion. The factor 0.001 turns the root of mm mrad times m into metres:
            // emittance 4, beta 9 and 2 sigmas give 6 * 2 * 0.001 = 0.012 m.
            ResultPairsX[2 * i - 1] = std::sqrt(EmittanceX[i] * BetaX[i]) * SigmasX * 0.001;
            ResultPairsZ[2 * i - 1] = std::sqrt(EmittanceZ[i] * BetaZ[i]) * SigmasZ * 0.001;
            double dx = 0, dz = 0;
            DispersionHalfWidths(dx, dz, i);
            ResultPairsX[2 * i] = dx;
            ResultPairsZ[2 * i] = dz;
            // The middle of the beam is displaced by the momentum offset times the dispersion.
            EnvelopeCentreX[i] = MomentumOffset[i] * DispX[i];
            EnvelopeCentreZ[i] = MomentumOffset[i] * DispZ[i];
        }
        const auto extreme = [n](const PosTable& centre, const PosPairTable& pairs) {
            double hi = -1e300, lo = 1e300;
            for (int i = 1; i <= n + 1; ++i) {
                // Both half widths are added on either side of the centre, so the axis holds the
                // outermost envelope curves.
                hi = std::max(hi, centre[i] + pairs[2 * i] + pairs[2 * i - 1]);
                lo = std::min(lo, centre[i] - pairs[2 * i] - pairs[2 * i - 1]);
            }
            return std::fabs(lo) > hi ? std::fabs(lo) : hi;
        };
        ex = extreme(EnvelopeCentreX, ResultPairsX);
        ez = extreme(EnvelopeCentreZ, ResultPairsZ);
        UpperVMax = NiceAxisStep(std::max(ex, ez));
        // Both planes share one scale, so the widths in the two frames can be compared by eye.
        LowerVMax = UpperVMax;
    }
    // The total is kept in the entry behind the last unit. SumLength adds only the entries 1 to n,
    // so calling this again does not count the total twice.
    UnitLength[n + 1] = SumLength();
    UpperHMax = UnitLength[n + 1];
    UpperHMin = 0;
    Graph->Invalidate();
}

// Repaints the whole graph from the current tables: background, frames, matching table, factor,
// help and curves. The help text takes the panel that a run uses for its trace.
void TMinWnd::PaintPlot() {
    TCanvas& c = Graph->Canvas();
    // The paint covers whatever was held back for the run panels.
    panelsCleared_ = curvesAfter_ = curvesStand_ = false;
    panelDrawing_.clear();
    c.Brush().SetColor(ScreenColourBackground);
    c.Brush().SetStyle(bsSolid);
    c.FillRect({0, 0, c.Width(), c.Height()});
    // Frames.
    c.Brush().SetStyle(bsClear);
    c.SetBkMode(TRANSPARENT);
    SelectPen(c, {ScreenColourTitles, 1, PenSolid});
    c.Rectangle(GraphUnit10, UpperAxisY + GraphUnit10, RightPanelX - GraphUnit25, LowerAxisY + HalfFrameHeight);
    c.Rectangle(GraphUnit10, 0, GraphWidth - GraphUnit20, UpperAxisY - GraphUnit4 + GraphUnit10);
    c.Rectangle(RightPanelX - GraphUnit20, UpperAxisY + GraphUnit10, GraphWidth - GraphUnit20, LowerAxisY + HalfFrameHeight);
    c.Rectangle(RightPanelX - GraphUnit20, UpperAxisY + GraphUnit10, GraphWidth - GraphUnit20, UpperAxisY + GraphUnit40);
    PaintTable(c);
    WriteFactorBox(c, MismatchFactor(), TColor(ScreenColourLine1));
    // WriteFactorBox leaves a solid brush behind, so the clear one is set again.
    c.Brush().SetStyle(bsClear);
    PaintHelp(c);
    PaintGraph(c);
}

void TMinWnd::PaintTable(TCanvas& c) {
    const int n = UnitCount;
    struct TColumn {
        const char* Head;
        int Q;  // weight quantity
        // The table pointer is null for quantities 13 and 14, whose values are computed. Any use
        // of it must deal with these two first, as actual and desiredRow do.
        PosTable* Table;
        int Decimals;
    };
    std::vector<TColumn> cols{{"bx", 1, &BetaX, 3},      {"ax", 2, &AlphaX, 4},     {"bz", 3, &BetaZ, 3},
                              {"az", 4, &AlphaZ, 4},     {"Dx", 5, &DispX, 3},      {"DDx", 6, &DispPrimeX, 4},
                              {"Dz", 7, &DispZ, 3},      {"DDz", 8, &DispPrimeZ, 4}};
    // These columns appear only when the matching uses them. Cells are placed by index, so the
    // columns present always stand side by side without gaps.
    if (MatchPhases) cols.insert(cols.end(), {{"mux", 9, &MuX, 4}, {"muz", 10, &MuZ, 4}});
    if (ScatUseEmittances) cols.insert(cols.end(), {{"Ex", 11, &EmittanceX, 4}, {"Ez", 12, &EmittanceZ, 4}});
    if (ScatUseBeamSizes) cols.insert(cols.end(), {{"width_x", 13, nullptr, 4}, {"width_z", 14, nullptr, 4}});
    const int x0 = GraphUnit100 + GraphUnit10, h = GraphUnit20;
    const auto cell = [&](std::size_t k, int y) { return TRect{x0 + int(k) * GraphUnit60, y, x0 + int(k + 1) * GraphUnit60, y + h}; };
    for (std::size_t k = 0; k < cols.size(); ++k) Text(c, cols[k].Head, cell(k, 0), Centred, ScreenColourText, GraphFontBold);
    const auto actual = [&](const TColumn& col, int i) {
        if (col.Q == 13) return HalfWidthX(i) * SigmasX * 0.001;
        if (col.Q == 14) return HalfWidthZ(i) * SigmasZ * 0.001;
        return (*col.Table)[i];
    };
    // Both row functions hold y by reference and move it down one line, so the order of the calls
    // at the end is the order of the rows.
    int y = GraphUnit20 + GraphUnit2;
    const auto actualRow = [&](const char* name, int i) {
        Text(c, name, {GraphUnit10, y, GraphUnit10 + GraphUnit40, y + h}, Centred, ScreenColourText, GraphFontBold);
        Text(c, "Actual", {GraphUnit10 + GraphUnit40, y, GraphUnit10 + GraphUnit40 + GraphUnit60, y + h}, Centred,
             ScreenColourText, GraphFontBold);
        for (std::size_t k = 0; k < cols.size(); ++k)
            Text(c, StrFixed(actual(cols[k], i), 9, cols[k].Decimals), cell(k, y), Centred, ScreenColourLine1, GraphFontBold);
        y += h;
    };
    const auto desiredRow = [&](int slot, int point) {
        Text(c, "Desired", {GraphUnit50, y, GraphUnit50 + GraphUnit60, y + h}, Centred, ScreenColourText, GraphFontBold);
        for (std::size_t k = 0; k < cols.size(); ++k) {
            const TColumn& col = cols[k];
            // A quantity of weight zero takes no part in the matching at this point, so its cell
            // stays empty.
            if (MatchWeight(point, col.Q) == 0) continue;
            // For the widths the wanted value comes from the same slot of the emittance tables,
            // scaled by 0.001.
            double v = col.Q >= 13 ? 0.001 * (col.Q == 13 ? EmittanceX : EmittanceZ)[slot] : (*col.Table)[slot];
            std::string s = StrFixed(v, 9, col.Decimals);
            // At the exit a coupled condition replaces the number: only the relation between the
            // two planes is asked for, not a value. Opposite alphas take precedence over equal
            // ones.
            if (point == 3 && EqualBetasAtExit && (col.Q == 1 || col.Q == 3)) s = " bx= bz  ";
            if (point == 3 && (col.Q == 2 || col.Q == 4)) {
                if (OppositeAlphasAtExit) s = " ax=-az  ";
                else if (EqualAlphasAtExit) s = " ax= az  ";
            }
            Text(c, s, cell(k, y), Centred, ScreenColourLine1, GraphFontBold);
        }
        y += h;
    };
    actualRow("In", 1);
    if (MidPoint1On) {
        actualRow("Mid.1", MidPoint1);
        // Wanted values lie in the same tables behind the n + 1 positions of the line: slot n + 3
        // for the exit, n + 4 and n + 5 for the intermediate points. Loops over the line end at n
        // + 1 and so do not take them for optics values.
        desiredRow(n + 4, 1);
    }
    if (MidPoint2On) {
        actualRow("Mid.2", MidPoint2);
        desiredRow(n + 5, 2);
    }
    actualRow("Out", n + 1);
    desiredRow(n + 3, 3);
}

void TMinWnd::PaintHelp(TCanvas& c) {
    const int x1 = RightPanelX, x2 = GraphWidth - GraphUnit40;
    // The text starts below the factor box, which shares the panel.
    int y = UpperAxisY + GraphUnit10 + GraphUnit4 + GraphUnit20 + GraphUnit20;
    Text(c, "HELP", {x1, y, x2, y + GraphUnit25}, Centred, ScreenColourText, GraphFontBold);
    y += GraphUnit25;
    const bool ewt = ScatUseEmittances || ScatUseBeamSizes;
    struct TLine {
        int Gap;
        const char* Text;
        bool Shown;
    };
    const TLine lines[] = {{GraphUnit10, "Scale   =   To scale graph axes.", true},
                           {GraphUnit4, "Run-1  =   Direct minimisation.", true},
                           {GraphUnit4, "Run-2  =   Simplex minimisation.", true},
                           {GraphUnit4, "Run-3  =   Conjugate gradients.", true},
                           {GraphUnit4, "Run-4  =   Vector directions.", true},
                           {GraphUnit4, "+3        =   Extra cycles, to check", true},
                           {0, "    convergence with space charge.", true},
                           {GraphUnit4, "x  0.1   =   Divide steps by 10.", true},
                           {GraphUnit4, "x 10     =   Multiply steps by 10.", true},
                           {GraphUnit4, "E W T   =   Cycles the graphs of", ewt},
                           {GraphUnit4, "     Emittance/beam width/Twiss.", ewt},
                           {GraphUnit40, "Stop matching before", true},
                           {0, "selecting any of the above.", true},
                           {GraphUnit40, "Click BACK to edit variables, etc.", true}};
    // The bold graph font, or a smaller one where the widest shown line would be cut off at the panel's edge.
    TFont font;
    // A local copy is fitted, so the shared bold font keeps its size for the rest of the window.
    font.Assign(GraphFontBold);
    std::vector<std::string> shown;
    for (const TLine& l : lines)
        if (l.Shown) shown.emplace_back(l.Text);
    FitFontToWidth(font, shown, x2 - x1);
    for (const TLine& l : lines) {
        // A line that is not shown takes no gap either, so the list closes up.
        if (!l.Shown) continue;
        y += l.Gap;
        Text(c, l.Text, {x1, y, x2, y + GraphUnit20}, LeftLine, ScreenColourText, font);
        y += GraphUnit20;
    }
}

// Draws the axes, labels and lattice bar of each frame in the current mode, then the curves on
// top. The frame positions must agree with those in DisplayCurves, which works them out for
// itself.
void TMinWnd::PaintGraph(TCanvas& c) {
    const int h = FrameUnitHeight;
    struct TFrame {
        int Base;
        bool Centred;
        double VMax;
        const char* Unit;
    };
    std::vector<TFrame> frames;
    if (DisplayMode == 1) frames = {{UpperFrameY, false, UpperVMax, "[m]"}, {LowerFrameY, true, LowerVMax, "[m]"}};
    else if (DisplayMode == 2) frames = {{UpperFrameY + h, false, UpperVMax, "[Pi mm mrad]"}};
    else frames = {{UpperFrameY - h, true, UpperVMax, "[m]"}, {LowerFrameY, true, LowerVMax, "[m]"}};
    const int labelWidth = DisplayMode == 1 ? GraphUnit80 : GraphUnit100;
    const int right = FrameLeft + FrameWidth;
    for (const TFrame& f : frames) {
        // Every frame is two units high: a centred one reaches h to each side of its base line,
        // the others 2 * h upwards. This is why the uncentred frame has its half value label at h.
        const int above = f.Centred ? h : 2 * h, below = f.Centred ? h : 0;
        DrawGraphGrid(c, ScreenPenGrid, ScreenPenAxis, false, false, FrameLeft, f.Base, 0, FrameWidth, below, above,
                      HorzGridIntervals, VertGridIntervals);
        c.SetBkMode(TRANSPARENT);
        constexpr unsigned RightLine = DT_SINGLELINE | DT_RIGHT | DT_VCENTER;
        Text(c, "Dist. [m]", {right - labelWidth, f.Base - 4 * GraphUnit10, right, f.Base - GraphUnit10}, RightLine,
             ScreenColourText, GraphFont);
        Text(c, StrFixed(UpperHMax, 8, 4), {right - labelWidth, f.Base + 2 * GraphUnit10, right, f.Base + 4 * GraphUnit10},
             RightLine, ScreenColourText, GraphFont);
        const int lx2 = FrameLeft - GraphUnit10, lx1 = lx2 - labelWidth, top = f.Base - above;
        Text(c, StrFixed(f.VMax, 8, 4), {lx1, top - GraphUnit10, lx2, top + GraphUnit10}, RightLine, ScreenColourText, GraphFont);
        Text(c, f.Unit, {lx1, top + 2 * GraphUnit10, lx2, top + 4 * GraphUnit10}, RightLine, ScreenColourText, GraphFont);
        if (f.Centred) {
            Text(c, StrFixed(-f.VMax, 8, 4), {lx1, f.Base + h - 2 * GraphUnit10, lx2, f.Base + h}, RightLine,
                 ScreenColourText, GraphFont);
            Text(c, "0", {lx1, f.Base, lx2, f.Base + 2 * GraphUnit10}, RightLine, ScreenColourText, GraphFont);
        } else {
            Text(c, StrFixed(0.5 * f.VMax, 8, 4), {lx1, f.Base - h - GraphUnit10, lx2, f.Base - h + GraphUnit10},
                 RightLine, ScreenColourText, GraphFont);
            Text(c, "0", {lx1, f.Base, lx2, f.Base + 2 * GraphUnit10}, RightLine, ScreenColourText, GraphFont);
        }
        // The lattice bar; a line of no length has no element to place.
        if (UpperHMax > UpperHMin) {
            double s = UpperHMin;
            for (int i = RangeFirst; i <= RangeLast && i <= UnitCount; ++i) {
                // Both ends are rounded from the running distance, so the right end of one element
                // is the left end of the next and no gaps build up. On an axis of 10 m and 600
                // pixels an element from 2.5 m to 4 m runs from 150 to 240.
                const int x1 = RoundInt((s - UpperHMin) * FrameWidth / (UpperHMax - UpperHMin));
                s += UnitLength[i];
                const int x2 = RoundInt((s - UpperHMin) * FrameWidth / (UpperHMax - UpperHMin));
                DrawLatticeBarSymbol(c, ScreenColourBar1, x1, x2, FrameLeft, f.Base, GraphUnit10,
                                     GraphUnit4 + GraphUnit2, GraphUnit20 - GraphUnit4, i);
            }
        }
    }
    struct TName {
        int Mode;
        const char* Text;
        int Y, H;
        TColor Colour;
    };
    const TName names[] = {{1, "Beta-x", UpperFrameY - 2 * h + ScreenUnit40, GraphUnit20, ScreenColourLine1},
                           {1, "Disp-x", LowerFrameY - h + GraphUnit40, GraphUnit20, ScreenColourLine1},
                           {1, "Beta-z", UpperFrameY - h + ScreenUnit40, ScreenUnit20, ScreenColourLine2},
                           {1, "Disp-z", LowerFrameY + ScreenUnit40, ScreenUnit20, ScreenColourLine2},
                           {2, "E-x", UpperFrameY - h + GraphUnit40, GraphUnit20, ScreenColourLine1},
                           {2, "E-z", UpperFrameY + GraphUnit40, GraphUnit20, ScreenColourLine2},
                           {3, "Width-x", UpperFrameY - 2 * h + GraphUnit40, GraphUnit20, ScreenColourLine1},
                           {3, "Width-z", LowerFrameY - h + GraphUnit40, GraphUnit20, ScreenColourLine2}};
    for (const TName& nm : names)
        if (nm.Mode == DisplayMode) Text(c, nm.Text, {0, nm.Y, GraphUnit100, nm.Y + nm.H}, Centred, nm.Colour, GraphFontBold);
    DrawDisplayCurves(c, DisplayMode);
}

// Computes the curves of a mode in canvas points without drawing them, so that DrawCycleCurves can
// compare them with the last ones. It relies on the axis limits set by RescaleGraph and, in mode
// 3, on the tables filled there.
std::vector<TMinWnd::TCurve> TMinWnd::DisplayCurves(int mode) const {
    // A line of no length gives the horizontal axis no range: the frames stay empty.
    std::vector<TCurve> curves;
    if (mode < 1 || mode > 3 || !(UpperHMax > UpperHMin)) return curves;
    const int n = UnitCount, h = FrameUnitHeight;
    std::vector<double> v(static_cast<std::size_t>(n) + 2);
    const auto curve = [&](const TPenSpec& pen, int base, int height, double vMax, auto value) {
        std::vector<TPoint> points;
        points.reserve(static_cast<std::size_t>(n) + 1);
        double s = 0;
        for (int i = 0; i <= n; ++i) {
            // After adding unit i the distance is that of its end, which belongs to table position
            // i + 1; i = 0 is the entrance of the line.
            if (i > 0) s += UnitLength[i];
            const int x = FrameLeft + RoundInt((s - UpperHMin) * FrameWidth / (UpperHMax - UpperHMin));
            // The value is subtracted because y grows downwards: 15 on an axis up to 20 with a
            // height of 200 lies 150 pixels above the base.
            points.push_back({x, base - RoundInt(height * value(i + 1) / vMax)});
        }
        curves.push_back({pen, std::move(points)});
    };
    if (mode == 1) {
        curve(ScreenPenLine1, UpperFrameY, 2 * h, UpperVMax, [](int i) { return BetaX[i]; });
        curve(ScreenPenLine2, UpperFrameY, 2 * h, UpperVMax, [](int i) { return BetaZ[i]; });
        curve(ScreenPenLine1, LowerFrameY, h, LowerVMax, [](int i) { return DispX[i]; });
        curve(ScreenPenLine2, LowerFrameY, h, LowerVMax, [](int i) { return DispZ[i]; });
    } else if (mode == 2) {
        curve(ScreenPenLine1, UpperFrameY + h, 2 * h, UpperVMax, [](int i) { return EmittanceX[i]; });
        curve(ScreenPenLine2, UpperFrameY + h, 2 * h, UpperVMax, [](int i) { return EmittanceZ[i]; });
    } else {
        const auto envelope = [&](const TPenSpec& pen, int base, double vMax, const PosTable& centre,
                                  const PosPairTable& pairs) {
            // The first sign applies to the dispersion part, the second to the emittance part.
            // With centre 1, dispersion 2 and emittance 3 the five curves lie at 6, -4, 3, -1 and
            // 1: the outer edges, the dispersion band and the centre.
            const int signs[5][2] = {{1, 1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 0}};
            for (const auto& sg : signs)
                curve(pen, base, h, vMax, [&](int i) {
                    return centre[i] + sg[0] * pairs[2 * i] + sg[1] * pairs[2 * i - 1];
                });
        };
        envelope(ScreenPenLine1, UpperFrameY - h, UpperVMax, EnvelopeCentreX, ResultPairsX);
        envelope(ScreenPenLine2, LowerFrameY, LowerVMax, EnvelopeCentreZ, ResultPairsZ);
    }
    return curves;
}

void TMinWnd::DrawCurves(TCanvas& c, const std::vector<TCurve>& curves) {
    for (const TCurve& curve : curves) {
        SelectPen(c, curve.Pen);
        c.Polyline(curve.Points);
    }
}

void TMinWnd::DrawDisplayCurves(TCanvas& c, int mode) { DrawCurves(c, DisplayCurves(mode)); }

// Draws the curves after a cycle of Run 1 and remembers them, skipping the work when the same
// curves still stand on the canvas. Changed curves go over the old ones, which are not erased
// here, so the graph area keeps earlier cycles until the next repaint.
void TMinWnd::DrawCycleCurves(TCanvas& c) {
    std::vector<TCurve> curves = DisplayCurves(DisplayMode);
    const auto same = [](const TCurve& a, const TCurve& b) {
        return a.Pen.Color == b.Pen.Color && a.Pen.Width == b.Pen.Width && a.Pen.Style == b.Pen.Style &&
               a.Points == b.Points;
    };
    // Opaque curves drawn again in the same order over themselves change no pixel.
    if (curvesStand_ && std::equal(curves.begin(), curves.end(), lastCurves_.begin(), lastCurves_.end(), same)) return;
    DrawCurves(c, curves);
    lastCurves_ = std::move(curves);
    curvesStand_ = true;
}

}  // namespace latticor
