// The plot-window base: the form, its layout and touch panels, the graph store, element identification, the
// keys and the closing; the standard touch actions are in GraphTouches.cpp, the drawing routines in
// GraphFrames.cpp and LatticeBar.cpp.
#include "graphs/Wnd_Grph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/GraphStore.h"
#include "core/GroupCodes.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "platform/Canvas.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/System.h"

namespace latticor {

namespace {
// The writer lives in a function-local static, so it is built on first use and can be installed
// from other static initialisers whatever their order. Until then it is an empty std::function,
// which callers can test like a bool.
TGraphEpsWriter& EpsWriterSlot() {
    static TGraphEpsWriter writer;
    return writer;
}
// Indexed by TouchU(n) and TouchL(n): sixteen upper captions, then fourteen lower ones from 2L.
// TouchL(8) is 16 + 8 - 2 = 22, which is "Erase". Inserting or dropping an entry shifts each later
// caption onto the wrong touch.
const char* const DefaultCaptions[TouchCount] = {
    "Scale", "Range", "", "", "", "All", "Graph +", "Save", "", "", "Phase Sp.", "Wall", "", "Print", "Help F1",
    "Back F9",
    // 2L .. 15L
    "Clip", "Show", "", "", "", "Graph -", "Erase", "", "", "Norm.", "", "", "Write", "Colours"};

// The family counter of a display code (the Twiss family for the codes of its windows).
int* FamilyCounter(std::string_view code) {
    if (code == "GT" || code == "GL" || code == "GB" || code == "GZ" || code == "DC" || code == "DP")
        return &TwissGraphCount;
    if (code == "GH" || code == "GI" || code == "GJ" || code == "GK" || code == "GR") return &TrackGraphCount;
    if (code == "GO") return &OrbitGraphCount;
    if (code == "GC") return &WVectorGraphCount;
    if (code == "GE" || code == "EL") return &EnvelopeGraphCount;
    if (code == "G1" || code == "G2" || code == "G3" || code == "G4") return &GeometryGraphCount;
    // A code without a family gives null, and the closing code then writes no counter back.
    return nullptr;
}
}  // namespace

void SetGraphEpsWriter(TGraphEpsWriter writer) { EpsWriterSlot() = std::move(writer); }
const TGraphEpsWriter& GraphEpsWriter() { return EpsWriterSlot(); }

// Builds the controls and wires their events, but places nothing: bounds, captions and start
// values come from GraphWindowCreate. The lambdas call virtual methods when the event arrives, so
// a subclass's overrides run.
TGraphWindow::TGraphWindow(TComponent* owner) : TForm(owner) {
    SetHelpPage("plots.html");
    SetCaption("Graph Window");
    SetColor(0x800000);
    Font().SetName("Times New Roman");
    Font().SetStyle(fsBold);
    // With key preview the form receives a key before the focused control does, so the touch keys
    // work wherever the focus is.
    SetKeyPreview(true);
    Graph = new TPaintBox(this, this);
    Graph->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) { OnMsDwn_Graph(b, s, x, y); };
    Graph->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) { OnMsMove_Graph(s, x, y); };
    Graph->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) { OnMsUp_Graph(b, s, x, y); };
    Graph->OnDblClick = [this](TObject*) { OnDblClick_Graph(); };
    Graph->OnPaint = [this](TObject*) { PaintPlot(); };
    GraphFooter = new TPaintBox(this, this);
    GraphFooter->SetColor(clWhite);
    GraphFooter->OnPaint = [this](TObject*) { PaintFooter(); };
    ObserverBox = new TPaintBox(this, this);
    ObserverBox->SetColor(0x800000);
    for (int i = 0; i < TouchCount; ++i) {
        TPanel* p = new TPanel(this, this);
        p->SetColor(clSilver);
        p->SetBevelWidth(2);
        p->Font().SetName("Times New Roman");
        p->Font().SetStyle(TFontStyles(fsBold) | fsItalic);
        // i and p are captured by value because both end with the loop pass, while the handler
        // lives as long as the panel.
        p->OnMouseDown = [this, i, p](TObject*, TMouseButton b, TShiftState, int, int) {
            if (b != mbLeft) return;
            p->SetBevelOuter(bvLowered);
            // The odd entry is the held caption, the same text behind one space, so the text moves
            // a little while the button is down.
            p->SetCaption(TouchCaption[2 * i + 1]);
        };
        // The action runs on release, not on press. RunTouch also raises the panel again and
        // restores its normal caption.
        p->OnMouseUp = [this, i](TObject*, TMouseButton b, TShiftState, int, int) {
            if (b == mbLeft) RunTouch(i);
        };
        Touch[i] = p;
    }
    IdentBox = new TPanel(this, this);
    auto label = [this](const char* caption) {
        TLabel* l = new TLabel(this, IdentBox);
        l->SetCaption(caption);
        return l;
    };
    // Label1 to Label4 keep these fixed names; Label5 to Label8 start empty and are filled when a
    // double click finds an element.
    Label1 = label("Name :");
    Label2 = label("Alias :");
    Label3 = label("Type :");
    Label4 = label("Index:");
    Label5 = label("");
    Label6 = label("");
    Label7 = label("");
    Label8 = label("");
    Button1 = new TButton(this, IdentBox);
    Button1->SetCaption("Hide");
    Button1->OnClick = [this](TObject* s) { OnClick_Hide(s); };
    for (TPanel** p : {&Panel1, &Panel2, &Panel3, &PanelA, &PanelB, &PanelC}) {
        *p = new TPanel(this, this);
        (*p)->SetBevelOuter(bvLowered);
    }
    SaveFile = new TSaveDialog(this);
    QNTimer2 = new TTimer(this);
    QNTimer2->SetEnabled(false);
    QNTimer2->SetInterval(200);
    QNTimer2->OnTimer = [this](TObject*) { OnTimer(); };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { OnKeyDown_Graph(key, shift); };
    OnClose = [this](TObject*, TCloseAction& action) { OnClose_Graph(action); };
    OnResize = [this](TObject*) {
        // GraphWindowCreate sets Creating before it sizes the window. The first resize event after
        // that is used up here, so the opening size does not rescale the plot.
        if (Creating) {
            Creating = false;
            return;
        }
        const int oldUnit10 = GraphUnit10;
        // The height to width ratio of the content must be taken from the old units, before
        // GraphWidth changes.
        const double ratio = double(ContentHeight()) / GraphWidth;
        // A window flatter than the content is limited by its height, otherwise by its width. With
        // a ratio of 0.7, a window 1000 wide and 600 high gives 600 / 0.7 = 857, while one 800
        // high gives 1000.
        if (double(Height()) / Width() < ratio) GraphWidth = RoundInt(Height() / ratio);
        else GraphWidth = Width();
        GraphWidth -= oldUnit10;
        SetGraphScale();
        LayoutGraphWindow();
        RepaintPlot();
    };
}

TGraphWindow::~TGraphWindow() = default;

// The sum follows LayoutGraphWindow: plot area, touch rows up to the footer, footer, margin. With
// units equal to the numbers in their names it is 660 + 42 + 25 + 4 = 731. A change to those
// bounds needs the same change here.
int TGraphWindow::ContentHeight() {
    return 3 * (GraphUnit200 + GraphUnit20) + GraphUnit40 + GraphUnit2 + GraphUnit25 + GraphUnit4;
}

// The units must be computed first, since both font heights are differences of them: 18 and 16
// when GraphUnit20 is 20.
void TGraphWindow::SetGraphScale() {
    ComputeGraphUnits();
    GraphFontBold.SetHeight(GraphUnit20 - GraphUnit2);
    GraphFont.SetHeight(GraphUnit20 - GraphUnit4);
}

// Puts the window into its start state. The order matters: the scale is settled before the bounds,
// the captions are filled before the layout fits fonts to them, and the range, clip and position
// count are set before StoreNewGraph writes them out.
void TGraphWindow::GraphWindowCreate() {
    Creating = true;
    // The window ends below the footer and is no taller than the working window it opens from: where the
    // content does not fit, the whole plot is drawn smaller.
    if (const auto* working = dynamic_cast<const TForm*>(Owner())) {
        const int room = working->Height();
        if (room > 0 && ContentHeight() > room) {
            // The width shrinks one pixel at a time because the units are recomputed from it and
            // the height follows only through them. The loop stops at a width of 320 even if the
            // content is still too high.
            while (GraphWidth > 320 && ContentHeight() > room) {
                --GraphWidth;
                ComputeGraphUnits();
            }
            // The fonts are set once after the loop, which needs only the units.
            SetGraphScale();
        }
    }
    SetBounds(0, 0, GraphWidth, ContentHeight());
    for (int i = 0; i < TouchCount; ++i) {
        TouchCaption[2 * i] = DefaultCaptions[i];
        TouchCaption[2 * i + 1] = DefaultCaptions[i][0] ? std::string(" ") + DefaultCaptions[i] : std::string();
    }
    LayoutGraphWindow();
    SetColor(ScreenColourBackground);
    ShowUpper = ShowLower = ShowDispersion = RealSpaceView = true;
    ShowWall = NormalisedView = AllGraphs = GraphSaved = StoreFlag = false;
    ScaleLayout = 1;
    CurrentElement = 1;
    // A multi-turn table holds one run of positions per stored turn, so 120 elements over 3 turns
    // give 360 positions.
    PlotPositions = MultiTurn ? UnitCount * StoredTurns : UnitCount;
    RangeFirst = 1;
    RangeLast = PlotPositions;
    ClipFirst = 1;
    ClipLast = PlotPositions;
    for (TControl* c : std::initializer_list<TControl*>{IdentBox, ObserverBox, Panel1, Panel2, Panel3, PanelA,
                                                        PanelB, PanelC})
        c->SetVisible(false);
    // The line starts at its own end point, which the layout has just set. Erasing the marker
    // before an element has been picked therefore wipes no stretch of the plot.
    MarkerLine[0] = MarkerLine[2];
    MarkerLine[1] = MarkerLine[3];
    QNTimer2->SetInterval(200);
    QNTimer2->SetEnabled(false);
    // A count of -1 means that this plot keeps no graphs in the store, so nothing is written and
    // closing skips the store as well.
    if (GraphCount == -1) {
        CurrentGraph = 1;
        return;
    }
    StoreNewGraph();
}

// Room is made before the count rises, so the number of graphs stays within 25: a full store drops
// to 24 and the new graph becomes number 25, the current one.
void TGraphWindow::StoreNewGraph() {
    if (GraphCount >= 25) {
        MessageBox("The graph storage memory is full (25 graphs).\r\nThe oldest graph will be erased to make space.",
                   "INFORMATION", MB_OK | MB_ICONINFORMATION);
        // The internal erase removes the graph that CurrentGraph names, so pointing it at 1
        // selects the oldest.
        CurrentGraph = 1;
        AllGraphs = false;
        GraphSaved = false;
        HandleTouch8L(true);
    }
    GraphCount = GraphCount + 1;
    SaveGraph(GraphCount);
    CurrentGraph = GraphCount;
}

// File StoreBase + g belongs to graph g. One position more than PlotPositions is written, because
// n elements have n + 1 end points. The clip range, symbol widths and StoreFlag go with the
// tables, and LoadShownGraph brings them back.
void TGraphWindow::SaveGraph(int g) {
    int status = 0;
    SaveTempGraph(status, StoreBase, StoreBase + g, PlotPositions + 1, ClipFirst, ClipLast, ElemHalfWidthDipole,
                  ElemHalfWidthQuad, ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid, ElemHalfWidthThinLens,
                  ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, StoreFlag);
}

// Derives each position from GraphWidth and the graph units, so it must run after SetGraphScale.
// It is called at creation and again on each handled resize, and it also resets the plot positions
// that all plot windows share.
void TGraphWindow::LayoutGraphWindow() {
    const int W = GraphWidth;
    const int U2 = GraphUnit2, U4 = GraphUnit4, U10 = GraphUnit10, U20 = GraphUnit20, U25 = GraphUnit25,
              U30 = GraphUnit30, U40 = GraphUnit40, U50 = GraphUnit50, U60 = GraphUnit60, U80 = GraphUnit80,
              U100 = GraphUnit100, U160 = GraphUnit160, U200 = GraphUnit200, U250 = GraphUnit250,
              U500 = GraphUnit500, U640 = GraphUnit640, U800 = GraphUnit800, U1000 = GraphUnit1000;
    // At a width of 1024 the upper axis lies at 160 and the main axis at 320 less GraphUnit10.
    UpperAxisY = RoundInt(0.15625 * W);
    MainAxisY = RoundInt(0.3125 * W) - U10;
    LowerAxisY = U500;
    PlotLeft = U100 + U25;
    LeftPanelX = U200 + U50;
    CentrePanelX = U500;
    RightPanelX = U800 - U50;
    // With nominal units this is (60 + 25) * 10 = 850. The factor ten makes the width divide
    // evenly into the default ten horizontal grid intervals, 85 pixels each.
    PlotWidth = (3 * U20 + U25) * 10;
    PanelHalfSide = (U20 + U25) * 5;
    HalfFrameHeight = (U20 + U10) * 5;
    LowerBottomY = LowerAxisY + HalfFrameHeight;
    CentrePanelHalfSide = U60 * 5;
    GraphAreaHeight = (U200 + U20) * 3;
    TouchLowerTop = GraphAreaHeight + U20 + U2;
    TouchColumnLeft = U25 + U2;
    Graph->SetBounds(0, 0, W - 2 * U4, GraphAreaHeight);
    GraphFooter->SetBounds(0, GraphAreaHeight + U40 + U2, W - U4, U25);
    const int C = TouchColumnLeft;
    // Left edges of touch columns 1 to 16, with entry 0 unused. With nominal units the columns
    // from 2 to 15 are 60 apart: 87, 147, 207 and so on.
    const int column[17] = {0,
                            U25,
                            U60 + C,
                            2 * U60 + C,
                            U160 + C + U20,
                            U200 + C + U40,
                            U200 + C + U100,
                            U200 + C + U160,
                            2 * U200 + C + U20,
                            2 * U200 + C + U80,
                            U500 + C + U40,
                            U500 + C + U100,
                            U640 + C + U20,
                            U640 + C + U80,
                            U800 + C - U20,
                            U800 + C + U40,
                            U800 + C + U100 + U2};
    // Eleven points at a width of 1024, in proportion elsewhere: 768 gives 8.25, rounded to 8.
    const int fontSize = RoundInt(11.0 * W / 1024);
    touchFontSize_ = fontSize;
    for (int i = 0; i < TouchCount; ++i) {
        TPanel* p = Touch[i];
        p->SetCaption(TouchCaption[2 * i]);
        // The first and last touch fill both rows, which is why there is no 1L or 16L.
        if (i == TouchU(1) || i == TouchU(16)) {
            p->SetBounds(column[i + 1], GraphAreaHeight, U60, U40 + U2);
        } else if (i < 16) {
            p->SetBounds(column[i + 1], GraphAreaHeight, U60, U20);
        } else {
            // A lower touch stands under the upper touch of the same number: index 16 is 2L and
            // takes column 2.
            p->SetBounds(column[i - 16 + 2], TouchLowerTop, U60, U20);
        }
    }
    // Fitting needs the panel widths and touchFontSize_, so it follows the placing.
    for (int i = 0; i < TouchCount; ++i) FitTouchFont(i);
    IdentBox->Font().SetSize(fontSize);
    // The marker line ends at the middle of the identification box's top edge: the box below
    // starts GraphUnit100 to the left of this x and is GraphUnit200 wide.
    MarkerLine[2] = RoundInt(0.5 * W);
    MarkerLine[3] = RoundInt(0.1 * W);
    IdentBox->SetBounds(RoundInt(0.5 * W) - U100, RoundInt(0.1 * W), U200, U100);
    const int rows[4] = {U4 + U2, U20 + U2, U40 - U2, U50 + U4};
    InfoLabelLeft = U10;
    TLabel* names[4] = {Label1, Label2, Label3, Label4};
    TLabel* values[4] = {Label5, Label6, Label7, Label8};
    for (int r = 0; r < 4; ++r) {
        names[r]->SetBounds(InfoLabelLeft, rows[r], U80 - U10, U20);
        values[r]->SetBounds(U80, rows[r], U100 + U10, U20);
    }
    Button1->SetBounds(U20, U80 - U4, U160, U20 - U2);
    InfoPanelTop = GraphAreaHeight - U100 - U10 - U4;
    ObserverBox->SetBounds(W - U200 + U10 + U4, InfoPanelTop, 3 * U50, U100 + U10);
    Panel3->SetBounds(ObserverBox->Left() - U100 - U50, InfoPanelTop + U20 - U2, U100 + U50, U80);
    PanelC->SetBounds(ObserverBox->Left(), InfoPanelTop - U100, U100 + U50, U80);
    InfoPanelHeight = U100 - U10;
    InfoPanelWidth = U200;
    InfoPanelLeft = U1000 - U10 - U200;
    InfoValueLeft = U100 + U25;
    Panel1->SetBounds(U25, InfoPanelTop + U20 - U4, InfoPanelWidth, InfoPanelHeight);
    Panel2->SetBounds(U250 + U100, InfoPanelTop + U20 - U4, InfoPanelWidth, InfoPanelHeight);
    PanelA->SetBounds(InfoPanelLeft, U30, InfoPanelWidth, InfoPanelHeight);
    PanelB->SetBounds(InfoPanelLeft, U160, InfoPanelWidth, InfoPanelHeight);
}

void TGraphWindow::RefreshTouch(int index) {
    Touch[index]->SetBevelOuter(bvRaised);
    FitTouchFont(index);
    Touch[index]->SetCaption(TouchCaption[2 * index]);
}

// One font size serves both captions, so the text does not change size when the touch is pressed.
void TGraphWindow::FitTouchFont(int index) {
    TPanel& p = *Touch[index];
    const std::string& released = TouchCaption[2 * index];
    const std::string& held = TouchCaption[2 * index + 1];
    TTouchFit& fit = touchFits_[index];
    // The last fit is reused while both captions, the width and the base size are unchanged. A
    // width of zero never counts as a match.
    if (p.Width() > 0 && fit.Width == p.Width() && fit.Size == touchFontSize_ && fit.Released == released &&
        fit.Held == held)
        return;
    // Starting again from the full size lets a font that was shrunk for a long caption grow back
    // for a shorter one.
    p.Font().SetSize(touchFontSize_);
    // Nothing is recorded in this case, so the next call tries the fit again.
    if (p.Width() <= 0) return;  // not laid out yet
    // The usable width leaves out the bevel on both sides and two pixels more: a panel 60 wide
    // with bevel 2 has 54 for the text.
    FitFontToWidth(p.Font(), {released, held}, p.Width() - 2 * p.BevelWidth() - 2);
    fit = {released, held, p.Width(), touchFontSize_};
}

// An empty text gives an empty held caption too, not a lone space. The inert mark is left alone,
// so a new caption does not bring a touch cleared by ClearTouches back to work.
void TGraphWindow::SetTouch(int index, const std::string& text) {
    TouchCaption[2 * index] = text;
    TouchCaption[2 * index + 1] = text.empty() ? std::string() : " " + text;
    RefreshTouch(index);
}

void TGraphWindow::ClearTouches(std::initializer_list<int> touches) {
    for (int t : touches) {
        SetTouch(t, "");
        inert_[t] = true;
    }
}

// Mouse releases and keys both come through here, so an inert touch ignores either. The range test
// protects the read of inert_; an index outside the range falls to the default case and returns
// before RefreshTouch could use it.
void TGraphWindow::RunTouch(int index) {
    if (index >= 0 && index < TouchCount && inert_[index]) {
        RefreshTouch(index);
        return;
    }
    switch (index) {
        case TouchU(1): HandleTouch1U(); break;
        case TouchU(2): HandleTouch2U(); break;
        case TouchU(3): HandleTouch3U(); break;
        case TouchU(4): HandleTouch4U(); break;
        case TouchU(5): HandleTouch5U(); break;
        case TouchU(6): HandleTouch6U(); break;
        case TouchU(7): HandleTouch7U(); break;
        case TouchU(8): HandleTouch8U(); break;
        case TouchU(9): HandleTouch9U(); break;
        case TouchU(10): HandleTouch10U(); break;
        case TouchU(11): HandleTouch11U(); break;
        case TouchU(12): HandleTouch12U(); break;
        case TouchU(13): HandleTouch13U(); break;
        case TouchU(14): HandleTouch14U(); break;
        case TouchU(15): HandleTouch15U(); break;
        case TouchU(16): HandleTouch16U(); break;
        case TouchL(2): HandleTouch2L(); break;
        case TouchL(3): HandleTouch3L(); break;
        case TouchL(4): HandleTouch4L(); break;
        case TouchL(5): HandleTouch5L(); break;
        case TouchL(6): HandleTouch6L(); break;
        case TouchL(7): HandleTouch7L(); break;
        case TouchL(8): HandleTouch8L(false); break;
        case TouchL(9): HandleTouch9L(); break;
        case TouchL(10): HandleTouch10L(); break;
        case TouchL(11): HandleTouch11L(); break;
        case TouchL(12): HandleTouch12L(); break;
        case TouchL(13): HandleTouch13L(); break;
        case TouchL(14): HandleTouch14L(); break;
        case TouchL(15): HandleTouch15L(); break;
        default: return;
    }
    // The refresh comes after the handler, so a caption that the handler changed is the one shown.
    RefreshTouch(index);
}

// Invalidate only marks the boxes for painting; the drawing happens when their paint events
// arrive.
void TGraphWindow::RepaintPlot() {
    Graph->Invalidate();
    GraphFooter->Invalidate();
}

void TGraphWindow::ClearBox(TPaintBox& box, TColor colour) {
    TCanvas& c = box.Canvas();
    c.Brush().SetColor(colour);
    c.Brush().SetStyle(bsSolid);
    c.FillRect({0, 0, c.Width(), c.Height()});
}

const TPenSpec& TGraphWindow::GraphPen(int g) {
    static const TPenSpec* pens[8] = {&ScreenPenLine1, &ScreenPenLine2, &ScreenPenLine3, &ScreenPenLine4,
                                      &ScreenPenLine5, &ScreenPenLine6, &ScreenPenLine7, &ScreenPenLine8};
    // Graph 1 takes the first pen and graph 8 the last; 0, negative numbers and 9 upwards take the
    // general pen. The array holds pointers, so later changes to the pens are seen.
    return g >= 1 && g <= 8 ? *pens[g - 1] : ScreenPenGeneral;
}

// The double-click event carries no position, so OnDblClick_Graph works from the one kept here. An
// override must keep it too.
void TGraphWindow::OnMsDwn_Graph(TMouseButton, TShiftState, int x, int y) {
    MouseX = x;
    MouseY = y;
}

// Identifies the element under the pointer: ScaleLayout gives the axes, the click must lie near
// one of a shown plane, and a walk along s finds the element. A lower axis of 0 means that the
// layout has no lower frame.
void TGraphWindow::OnDblClick_Graph() {
    int upper = 0, lower = 0;
    switch (ScaleLayout) {
        case 0: upper = MainAxisY; lower = LowerAxisY; break;
        case 2: upper = UpperAxisY; lower = LowerAxisY; break;
        case 4: upper = lower = MainAxisY; break;
        case 5: upper = lower = UpperAxisY; break;
        case 6: case 7: case 8: case 9: upper = MainAxisY; break;
        default: return;
    }
    // The band is open at both ends: for an axis at 310 and a unit of 40 it takes y from 271 to
    // 349.
    auto hit = [this](int axis) { return axis > 0 && axis - GraphUnit40 < MouseY && MouseY < axis + GraphUnit40; };
    int axis = 0;
    bool onLower = false;
    // The lower plane is tested first. In layouts 4 and 5 both planes share one axis, so a click
    // there counts as lower while ShowLower is set.
    if (lower > 0 && ShowLower && hit(lower)) {
        axis = lower;
        onLower = true;
    } else if (ShowUpper && hit(upper)) {
        axis = upper;
    } else {
        return;
    }
    double s = UpperHMin;
    for (int i = RangeFirst; i <= RangeLast; ++i) {
        // Maps s to pixels linearly. With a range of 0 to 10 m, PlotLeft 125 and PlotWidth 850, an
        // element from 0 to 2 m covers 125 to 295, and its marker goes to 210.
        const int x1 = PlotLeft + RoundInt((s - UpperHMin) * PlotWidth / (UpperHMax - UpperHMin));
        s += UnitLength[std::min(i, MaxPositions)];
        const int x2 = PlotLeft + RoundInt((s - UpperHMin) * PlotWidth / (UpperHMax - UpperHMin));
        // The interval is half open: a shared edge belongs to the next element, and one that spans
        // no pixel cannot be picked.
        if (x1 <= MouseX && MouseX < x2) {
            TCanvas& c = Graph->Canvas();
            // The old marker is erased by drawing it over in the background pen before its end
            // points are replaced.
            SelectPen(c, ScreenPenBackground);
            c.MoveTo(MarkerLine[0], MarkerLine[1]);
            c.LineTo(MarkerLine[2], MarkerLine[3]);
            MarkerLine[0] = RoundInt((x1 + x2) * 0.5);
            MarkerLine[1] = axis;
            c.Pen().SetColor(RedPen.Color());
            c.Pen().SetWidth(RedPen.Width());
            c.MoveTo(MarkerLine[0], MarkerLine[1]);
            c.LineTo(MarkerLine[2], MarkerLine[3]);
            Label5->SetCaption(std::string(UnitName[i].view()));
            Label6->SetCaption(std::string(UnitAlias[i].view()));
            Label7->SetCaption(std::string(UnitType[i].view()));
            Label8->SetCaption(StrInt(i, 4));
            IdentBox->SetVisible(true);
            // A pick on the lower plane shows the data but leaves CurrentElement as it was.
            if (!onLower) CurrentElement = i;
            return;
        }
    }
}

void TGraphWindow::OnClick_Hide(TObject*) {
    IdentBox->SetVisible(false);
    TCanvas& c = Graph->Canvas();
    SelectPen(c, ScreenPenBackground);
    c.MoveTo(MarkerLine[0], MarkerLine[1]);
    c.LineTo(MarkerLine[2], MarkerLine[3]);
}

// Erases all graphs when the user asks with AllGraphs set, otherwise the current one. Internal
// calls choose the graph through CurrentGraph beforehand; they leave GraphSaved alone and skip the
// repaint.
void TGraphWindow::HandleTouch8L(bool Internal) {
    if (GraphCount <= 0) return;
    int count = 0, c1 = 0, c2 = 0, status = 0;
    double hw[9];
    bool flag = false;
    // The values read go into locals, so erasing a graph does not disturb the window's clip range,
    // symbol widths or StoreFlag.
    auto erase = [&](int g) {
        LoadTempGraph(status, StoreBase, StoreBase + g, 0, count, c1, c2, hw[0], hw[1], hw[2], hw[3], hw[4], hw[5],
                      hw[6], hw[7], hw[8], flag, 0);
    };
    if (!Internal && AllGraphs) {
        for (int g = 1; g <= GraphCount; ++g) erase(g);
        GraphCount = 0;
        CurrentGraph = 1;
        // Marked as saved, so that closing the window does not take the newest remaining graph off
        // the count.
        GraphSaved = true;
    } else {
        if (!Internal) GraphSaved = true;
        erase(CurrentGraph);
        GraphCount = GraphCount - 1;
        // Closes the gap so that numbers stay consecutive. Erasing 2 of 4 leaves a count of 3 and
        // renames 3 to 2, then 4 to 3. The order must rise, since each target name is freed by the
        // step before.
        for (int i = CurrentGraph + 1; i <= GraphCount + 1; ++i) {
            const std::string from = TempFileName(StoreBase + i), to = TempFileName(StoreBase + i - 1);
            if (std::rename(from.c_str(), to.c_str()) != 0) throw std::runtime_error("File not found.");
        }
        if (Internal) {
            // The upper bound is kept at 1 or more because std::clamp needs its bounds in order;
            // an empty store gives 1.
            CurrentGraph = std::clamp(CurrentGraph, 1, std::max(GraphCount, 1));
            return;
        }
        // The graph before the erased one becomes current; erasing the first leaves number 1.
        if (CurrentGraph > 1) --CurrentGraph;
    }
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

// A successful load replaces the window's clip range, StoreFlag and the symbol widths with those
// of graph g, so drawing must follow before another graph is loaded.
bool TGraphWindow::LoadShownGraph(int g) {
    int status = 0, count = 0;
    LoadTempGraph(status, StoreBase, StoreBase + g, 0, count, ClipFirst, ClipLast, ElemHalfWidthDipole,
                  ElemHalfWidthQuad, ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid, ElemHalfWidthThinLens,
                  ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, StoreFlag, 1);
    if (status == 1) return true;
    // The graph that failed is removed, whichever graph is current.
    const int current = CurrentGraph;
    // The erase acts on CurrentGraph, so g is put there for the moment.
    CurrentGraph = g;
    HandleTouch8L(true);
    // Keeps the same graph current after the renumbering: with 4 current and 2 removed it is now
    // 3. If the current graph itself failed, its number stays unless it was the last.
    CurrentGraph = std::clamp(current > g ? current - 1 : current, 1, std::max(GraphCount, 1));
    // The message comes after the store is consistent again, since paint events can arrive while
    // the box is open.
    MessageBox("Cannot read one of the temporary data files.", "UNEXPECTED FAULT CONDITION", MB_OK | MB_ICONWARNING);
    return false;
}

// The codes are the Windows virtual keys F9, F1, P and W. Shift states are ignored.
void TGraphWindow::OnKeyDown_Graph(WORD& key, TShiftState) {
    if (key == 120) RunTouch(TouchU(16));
    if (key == 112) RunTouch(TouchU(15));
    if (key == 80) RunTouch(TouchU(14));
    if (key == 87) RunTouch(TouchL(14));
}

// The form is hidden, not destroyed. The newest graph is read back with its symbol widths, an
// unsaved one is dropped from the count, and the count goes to the family's counter.
void TGraphWindow::OnClose_Graph(TCloseAction& action) {
    action = caHide;
    if (GraphCount == -1) return;
    if (GraphCount >= 1) {
        int status = 0, count = 0, c1 = 0, c2 = 0;
        bool flag = false;
        // The clip range and flag of the stored graph go into locals; the symbol widths are taken
        // over.
        LoadTempGraph(status, StoreBase, StoreBase + GraphCount, 0, count, c1, c2, ElemHalfWidthDipole,
                      ElemHalfWidthQuad, ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid,
                      ElemHalfWidthThinLens, ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, flag,
                      GraphSaved ? 1 : -1);
        if (!GraphSaved) GraphCount = GraphCount - 1;
    }
    if (int* counter = FamilyCounter(DisplayCode.view())) *counter = GraphCount;
    // This follows the load, which can fill the tables, so the copied values are the ones that
    // remain. It covers n + 1 positions, the end of the last element included.
    if (DisplayCode.view() == "GB")
        for (int i = 1; i <= UnitCount + 1; ++i) {
            BetaX[i] = EnvelopeCentreX[i];
            BetaZ[i] = EnvelopeCentreZ[i];
        }
    QNTimer2->SetEnabled(false);
}

void TGraphWindow::PlaceReadoutRow(TLabel& name, TLabel& value, int r, int valueLeft) {
    // With a panel height of 90 and GraphUnit4 at 4, a row is 86 / 5 = 17 high in whole pixels,
    // and row 2 starts at 2 + 34 = 36. The lower limit keeps a row at least one pixel high.
    const int rowHeight = std::max(1, (InfoPanelHeight - GraphUnit4) / 5);
    const int top = GraphUnit2 + r * rowHeight;
    name.SetBounds(GraphUnit4, top, InfoPanelWidth - GraphUnit10, rowHeight);
    const int panelWidth = value.Parent() ? value.Parent()->Width() : InfoPanelWidth;
    // The value must also fit a parent narrower than the info panels. With nominal units and
    // valueLeft 100, a panel 200 wide gives min(95, 98) = 95, while Panel3 at 150 gives 48.
    value.SetBounds(valueLeft, top, std::min(InfoPanelWidth - InfoValueLeft + GraphUnit20, panelWidth - valueLeft - GraphUnit2),
                    rowHeight);
    for (TLabel* l : {&name, &value}) l->Font().SetSize(RoundInt(9.0 * GraphWidth / 1024));
}

void TGraphWindow::SetReadoutRows(TPanel* panel, const std::vector<std::pair<std::string, std::string>>& rows) {
    auto& labels = readouts_[panel];
    // Labels are kept per panel and only added to, so repeated calls reuse them; surplus ones are
    // hidden below.
    while (labels.size() < rows.size()) {
        TLabel* name = new TLabel(this, panel);
        TLabel* value = new TLabel(this, panel);
        labels.push_back({name, value});
    }
    for (std::size_t r = 0; r < labels.size(); ++r) {
        auto [name, value] = labels[r];
        const bool used = r < rows.size();
        // Each label is placed on every call, so the rows follow a changed window scale.
        PlaceReadoutRow(*name, *value, static_cast<int>(r), InfoValueLeft - GraphUnit25);
        name->SetCaption(used ? rows[r].first : std::string());
        name->SetVisible(used);
        value->SetCaption(used ? rows[r].second : std::string());
        // The test of used must come first: for a surplus label rows[r] lies past the end.
        value->SetVisible(used && !rows[r].second.empty());
    }
}

// The layout is taken from the printer's page before the job starts, so that the drawing that
// follows finds page positions instead of screen ones.
bool TGraphWindow::StartGraphPrint() {
    TPrinter& printer = *Printer();
    SetPrinterLayout(printer.PageWidth(), printer.PageHeight(), printer.PageWidthMm(), printer.PageHeightMm(),
                     printer.PixelsPerInch());
    return StartPrintJob(this, Caption());
}

}  // namespace latticor
