// The plot-window base: layout, touches, store, identification, keys and the drawing kit.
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
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/System.h"

namespace latticor {

namespace {
int RoundInt(double x) { return static_cast<int>(std::nearbyint(x)); }
TGraphEpsWriter& EpsWriterSlot() {
    static TGraphEpsWriter writer;
    return writer;
}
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
    return nullptr;
}
}  // namespace

void SetGraphEpsWriter(TGraphEpsWriter writer) { EpsWriterSlot() = std::move(writer); }
const TGraphEpsWriter& GraphEpsWriter() { return EpsWriterSlot(); }

TGraphWindow::TGraphWindow(TComponent* owner) : TForm(owner) {
    SetCaption("Graph Window");
    SetColor(0x800000);
    Font().SetName("Times New Roman");
    Font().SetStyle(fsBold);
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
        p->OnMouseDown = [this, i, p](TObject*, TMouseButton b, TShiftState, int, int) {
            if (b != mbLeft) return;
            p->SetBevelOuter(bvLowered);
            p->SetCaption(TouchCaption[2 * i + 1]);
        };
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
        if (Creating) {
            Creating = false;
            return;
        }
        const int oldUnit10 = GraphUnit10;
        if (double(Height()) / Width() < 0.76) GraphWidth = RoundInt(Height() * 1.3157894736842105);
        else GraphWidth = Width();
        GraphWidth -= oldUnit10;
        ComputeGraphUnits();
        LayoutGraphWindow();
        GraphFontBold.SetHeight(GraphUnit20 - GraphUnit2);
        GraphFont.SetHeight(GraphUnit20 - GraphUnit4);
        RepaintPlot();
    };
}

TGraphWindow::~TGraphWindow() = default;

void TGraphWindow::GraphWindowCreate() {
    Creating = true;
    SetBounds(0, 0, GraphWidth, RoundInt(0.76 * GraphWidth) + GraphUnit2);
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
    PlotPositions = MultiTurn ? UnitCount * StoredTurns : UnitCount;
    RangeFirst = 1;
    RangeLast = PlotPositions;
    ClipFirst = 1;
    ClipLast = PlotPositions;
    for (TControl* c : std::initializer_list<TControl*>{IdentBox, ObserverBox, Panel1, Panel2, Panel3, PanelA,
                                                        PanelB, PanelC})
        c->SetVisible(false);
    MarkerLine[0] = MarkerLine[2];
    MarkerLine[1] = MarkerLine[3];
    QNTimer2->SetInterval(200);
    QNTimer2->SetEnabled(false);
    if (GraphCount == -1) {
        CurrentGraph = 1;
        return;
    }
    if (GraphCount >= 25) {
        MessageBox("The graph storage memory is full (25 graphs).\r\nThe oldest graph will be erased to make space.",
                   "INFORMATION", MB_OK | MB_ICONINFORMATION);
        CurrentGraph = 1;
        AllGraphs = false;
        GraphSaved = false;
        HandleTouch8L(true);
    }
    GraphCount = GraphCount + 1;
    SaveGraph(GraphCount);
    CurrentGraph = GraphCount;
}

void TGraphWindow::SaveGraph(int g) {
    int status = 0;
    SaveTempGraph(status, StoreBase, StoreBase + g, PlotPositions + 1, ClipFirst, ClipLast, ElemHalfWidthDipole,
                  ElemHalfWidthQuad, ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid, ElemHalfWidthThinLens,
                  ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, StoreFlag);
}

void TGraphWindow::LayoutGraphWindow() {
    const int W = GraphWidth;
    const int U2 = GraphUnit2, U4 = GraphUnit4, U10 = GraphUnit10, U20 = GraphUnit20, U25 = GraphUnit25,
              U30 = GraphUnit30, U40 = GraphUnit40, U50 = GraphUnit50, U60 = GraphUnit60, U80 = GraphUnit80,
              U100 = GraphUnit100, U160 = GraphUnit160, U200 = GraphUnit200, U250 = GraphUnit250,
              U500 = GraphUnit500, U640 = GraphUnit640, U800 = GraphUnit800, U1000 = GraphUnit1000;
    UpperAxisY = RoundInt(0.15625 * W);
    MainAxisY = RoundInt(0.3125 * W) - U10;
    LowerAxisY = U500;
    PlotLeft = U100 + U25;
    LeftPanelX = U200 + U50;
    CentrePanelX = U500;
    RightPanelX = U800 - U50;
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
    const int fontSize = RoundInt(11.0 * W / 1024);
    for (int i = 0; i < TouchCount; ++i) {
        TPanel* p = Touch[i];
        p->SetCaption(TouchCaption[2 * i]);
        p->Font().SetSize(fontSize);
        if (i == TouchU(1) || i == TouchU(16)) {
            p->SetBounds(column[i + 1], GraphAreaHeight, U60, U40 + U2);
        } else if (i < 16) {
            p->SetBounds(column[i + 1], GraphAreaHeight, U60, U20);
        } else {
            p->SetBounds(column[i - 16 + 2], TouchLowerTop, U60, U20);
        }
    }
    IdentBox->Font().SetSize(fontSize);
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
    Touch[index]->SetCaption(TouchCaption[2 * index]);
}

void TGraphWindow::RunTouch(int index) {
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
    RefreshTouch(index);
}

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
    return g >= 1 && g <= 8 ? *pens[g - 1] : ScreenPenGeneral;
}

void TGraphWindow::OnMsDwn_Graph(TMouseButton, TShiftState, int x, int y) {
    MouseX = x;
    MouseY = y;
}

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
    auto hit = [this](int axis) { return axis > 0 && axis - GraphUnit40 < MouseY && MouseY < axis + GraphUnit40; };
    int axis = 0;
    bool onLower = false;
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
        const int x1 = PlotLeft + RoundInt((s - UpperHMin) * PlotWidth / (UpperHMax - UpperHMin));
        s += UnitLength[std::min(i, MaxPositions)];
        const int x2 = PlotLeft + RoundInt((s - UpperHMin) * PlotWidth / (UpperHMax - UpperHMin));
        if (x1 <= MouseX && MouseX < x2) {
            TCanvas& c = Graph->Canvas();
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

void TGraphWindow::HandleTouch1U() {
    if (Busy || ScaleLayout < 0 || ScaleLayout > 9) return;
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    switch (ScaleLayout) {
        case 0: case 2: s1 = UpperVMax; s3 = LowerVMax; break;
        case 1: s1 = UpperVMax; s2 = UpperHMax; s3 = LowerVMax; s4 = LowerHMax; break;
        case 3: s1 = LowerVMax; s2 = UpperVMax; break;
        case 4: s1 = UpperVMax; s3 = LowerVMax; s4 = LowerHMax; break;
        default: s1 = UpperVMax; break;
    }
    const std::string_view code = DisplayCode.view();
    const bool pointShown = code == "D1" || code == "D2" || code == "D3" || code == "PO" || code == "PM" ||
                            code == "PN";
    int line = GraphLineWidth, axis = AxisLineWidth, grid = GridLineWidth, wall = WallLineWidth, point = PointSize;
    int h = HorzGridIntervals, v = VertGridIntervals;
    if (ExecScalesDlg(this, pointShown, ScaleLayout, s1, s2, s3, s4, line, axis, grid, h, v, wall, point) != 1)
        return;
    switch (ScaleLayout) {
        case 0: case 2: UpperVMax = s1; LowerVMax = s3; break;
        case 1: UpperVMax = s1; UpperHMax = s2; LowerVMax = s3; LowerHMax = s4; break;
        case 3: LowerVMax = s1; UpperVMax = s2; break;
        case 4: UpperVMax = s1; LowerVMax = s3; LowerHMax = s4; break;
        default: UpperVMax = s1; break;
    }
    PointSize = point;
    if (line != GraphLineWidth) {
        GraphLineWidth = line;
        for (TPenSpec* p : {&ScreenPenLine1, &ScreenPenLine2, &ScreenPenLine3, &ScreenPenLine4, &ScreenPenLine5,
                            &ScreenPenLine6, &ScreenPenLine7, &ScreenPenLine8, &ScreenPenGeneral})
            p->Width = line;
    }
    if (axis != AxisLineWidth) ScreenPenAxis.Width = AxisLineWidth = axis;
    if (grid != GridLineWidth) ScreenPenGrid.Width = GridLineWidth = grid;
    if (wall != WallLineWidth) ScreenPenWall.Width = WallLineWidth = wall;
    HorzGridIntervals = h;
    VertGridIntervals = v;
    if (NormalisedView) {
        if (ScaleLayout == 1) NormScaleMemory = {UpperHMax, UpperVMax, LowerHMax, LowerVMax};
        else if (ScaleLayout <= 3) {
            NormScaleMemory[0] = UpperVMax;
            NormScaleMemory[2] = LowerVMax;
        } else {
            return;
        }
    } else if (ScaleLayout == 1) {
        ScaleMemory[0] = UpperHMax;
        ScaleMemory[1] = UpperVMax;
        ScaleMemory[2] = LowerHMax;
        ScaleMemory[3] = LowerVMax;
    } else if (ScaleLayout <= 3) {
        ScaleMemory[0] = UpperVMax;
        ScaleMemory[2] = LowerVMax;
    } else if (ScaleLayout == 4) {
        ScaleMemory[1] = UpperVMax;
        ScaleMemory[2] = LowerHMax;
        ScaleMemory[3] = LowerVMax;
    } else {
        ScaleMemory[ScaleLayout - 4] = UpperVMax;
    }
    if (IdentBox->Visible()) OnClick_Hide();
    if (ScaleLayout != 4) RepaintPlot();
}

void TGraphWindow::HandleTouch2U() {
    if (GraphCount == 0) {
        ShowErrorCode("NO ACTION", 1013);
        return;
    }
    RangeEditFirst = RangeFirst;
    RangeEditLast = RangeLast;
    if (ExecLatRangeDlg(this, RangeEditFirst, RangeEditLast) != 1) return;
    RangeFirst = RangeEditFirst;
    RangeLast = RangeEditLast;
    CurrentElement = RangeFirst;
    UpperHMin = LowerHMin = PathLengthBetween(1, RangeFirst);
    UpperHMax = LowerHMax = UpperHMin + PathLengthBetween(RangeFirst, RangeLast + 1);
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGraphWindow::HandleTouch2L() {
    if (GraphCount == 0) {
        ShowErrorCode("NO ACTION", 1013);
        return;
    }
    if (AllGraphs) {
        MessageBox("Select the graphs individually for clipping. Press \"Single\" and restart.", "NO ACTION", MB_OK);
        return;
    }
    int first = ClipFirst, last = ClipLast;
    if (ExecClippingDlg(this, first, last) != 1) return;
    // The tables hold the last painted graph, which need not be the current one; read the current one first.
    if (!LoadShownGraph(CurrentGraph)) return;
    ClipFirst = first;
    ClipLast = last;
    CurrentElement = ClipFirst;
    SaveGraph(CurrentGraph);
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGraphWindow::HandleTouch3L() {
    if (ExecShowDlg(this) != 1) return;
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGraphWindow::HandleTouch6U() {
    AllGraphs = !AllGraphs;
    TouchCaption[2 * TouchU(6)] = AllGraphs ? "Single" : "All";
    TouchCaption[2 * TouchU(6) + 1] = AllGraphs ? " Single" : " All";
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGraphWindow::HandleTouch7U() {
    if (GraphCount == 0) {
        MessageBox("There is no graph left in the memory.", "NO ACTION", MB_OK);
        return;
    }
    if (AllGraphs) {
        AllGraphs = false;
        TouchCaption[2 * TouchU(6)] = "All";
        TouchCaption[2 * TouchU(6) + 1] = " All";
        RefreshTouch(TouchU(6));
    }
    if (CurrentGraph < GraphCount) ++CurrentGraph;
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGraphWindow::HandleTouch7L() {
    if (GraphCount == 0) {
        MessageBox("There is no graph left in the memory.", "NO ACTION", MB_OK);
        return;
    }
    if (AllGraphs) {
        AllGraphs = false;
        TouchCaption[2 * TouchU(6)] = "All";
        TouchCaption[2 * TouchU(6) + 1] = " All";
        RefreshTouch(TouchU(6));
    }
    if (CurrentGraph > 1) --CurrentGraph;
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGraphWindow::HandleTouch8U() {
    if (GraphCount == 0) {
        MessageBox("There is no graph left in the memory to save.", "NO ACTION", MB_OK);
        return;
    }
    GraphSaved = true;
    GraphFooter->Invalidate();
}

void TGraphWindow::HandleTouch8L(bool Internal) {
    if (GraphCount <= 0) return;
    int count = 0, c1 = 0, c2 = 0, status = 0;
    double hw[9];
    bool flag = false;
    auto erase = [&](int g) {
        LoadTempGraph(status, StoreBase, StoreBase + g, 0, count, c1, c2, hw[0], hw[1], hw[2], hw[3], hw[4], hw[5],
                      hw[6], hw[7], hw[8], flag, 0);
    };
    if (!Internal && AllGraphs) {
        for (int g = 1; g <= GraphCount; ++g) erase(g);
        GraphCount = 0;
        CurrentGraph = 1;
        GraphSaved = true;
    } else {
        if (!Internal) GraphSaved = true;
        erase(CurrentGraph);
        GraphCount = GraphCount - 1;
        for (int i = CurrentGraph + 1; i <= GraphCount + 1; ++i) {
            const std::string from = TempFileName(StoreBase + i), to = TempFileName(StoreBase + i - 1);
            if (std::rename(from.c_str(), to.c_str()) != 0) throw std::runtime_error("File not found.");
        }
        if (Internal) {
            CurrentGraph = std::clamp(CurrentGraph, 1, std::max(GraphCount, 1));
            return;
        }
        if (CurrentGraph > 1) --CurrentGraph;
    }
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

bool TGraphWindow::LoadShownGraph(int g) {
    int status = 0, count = 0;
    LoadTempGraph(status, StoreBase, StoreBase + g, 0, count, ClipFirst, ClipLast, ElemHalfWidthDipole,
                  ElemHalfWidthQuad, ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid, ElemHalfWidthThinLens,
                  ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, StoreFlag, 1);
    if (status == 1) return true;
    // The graph that failed is removed, whichever graph is current.
    const int current = CurrentGraph;
    CurrentGraph = g;
    HandleTouch8L(true);
    CurrentGraph = std::clamp(current > g ? current - 1 : current, 1, std::max(GraphCount, 1));
    MessageBox("Cannot read one of the temporary data files.", "UNEXPECTED FAULT CONDITION", MB_OK | MB_ICONWARNING);
    return false;
}

void TGraphWindow::HandleTouch11U() {
    RealSpaceView = !RealSpaceView;
    TouchCaption[2 * TouchU(11)] = RealSpaceView ? "Phase Sp." : "Real Sp.";
    TouchCaption[2 * TouchU(11) + 1] = " " + TouchCaption[2 * TouchU(11)];
}

void TGraphWindow::HandleTouch11L() {
    NormalisedView = !NormalisedView;
    TouchCaption[2 * TouchL(11)] = NormalisedView ? "Unnorm." : "Norm.";
    TouchCaption[2 * TouchL(11) + 1] = " " + TouchCaption[2 * TouchL(11)];
}

void TGraphWindow::HandleTouch12U() {
    ShowWall = !ShowWall;
    TouchCaption[2 * TouchU(12)] = ShowWall ? "NoWall" : "Wall";
    TouchCaption[2 * TouchU(12) + 1] = " " + TouchCaption[2 * TouchU(12)];
}

void TGraphWindow::HandleTouch14U() {
    OutputConfirmed = false;
    if (Busy) return;
    if (GraphCount == 0) {
        MessageBox("There is no graph in the memory to print.", "NO ACTION", MB_OK);
        return;
    }
    OutputConfirmed = ExecGrphPrntDlg(this) == 1;
}

void TGraphWindow::HandleTouch14L() {
    OutputConfirmed = false;
    if (Busy) return;
    if (GraphCount == 0) {
        MessageBox("There is no graph left in the memory to write.", "NO ACTION", MB_OK);
        return;
    }
    int option = -1;
    const int result = ExecWriteGrphDlg(this, option, EpsOffered);
    ImageOption = result == 1 ? option : -1;
    if (result != 1 || ImageOption == -1) return;
    SaveFile->InitialDir = Settings.CurrentDir;
    if (ImageOption == 0 || ImageOption == 1) {
        MonochromeOutput = ImageOption == 0;
        SaveFile->FileName = Settings.EpsPath;
        SaveFile->Title = "WRITE GRAPH IMAGE (EPS  FILE)";
        SaveFile->DefaultExt = "eps";
        SaveFile->Filter = "Encapsulated postscript files (*.eps)|*.EPS|All files (*.*)|*.*";
        if (SaveFile->Execute()) {
            Settings.EpsPath = SaveFile->FileName;
            OutputConfirmed = true;
        }
        return;
    }
    MonochromeOutput = false;
    TBitmap bitmap(GraphWidth, GraphAreaHeight);
    const int w = GraphWidth - GraphUnit10;
    bitmap.Canvas().CopyRect({1, 1, w, GraphAreaHeight}, Graph->Canvas(), {1, 1, w, GraphAreaHeight});
    SaveFile->Title = "WRITE GRAPH IMAGE (BPM  FILE)";
    SaveFile->FileName = Settings.BitmapPath;
    SaveFile->DefaultExt = "bmp";
    SaveFile->Filter = "Bitmap files (*.bmp)|*.BMP|All files (*.*)|*.*";
    if (SaveFile->Execute()) {
        try {
            bitmap.SaveToFile(SaveFile->FileName);
            OutputConfirmed = true;
        } catch (const std::exception&) {
            ShowErrorCode("ERROR", 101);
        }
    }
}

void TGraphWindow::HandleTouch15U() {
    if (Busy) return;
    ShowHelpFile("Latticor.hlp");
}

void TGraphWindow::HandleTouch15L() {
    if (Busy) return;
    ExecColoursDlg(this);
    SetColor(ScreenColourBackground);
    RepaintPlot();
}

void TGraphWindow::HandleTouch16U() {
    if (Busy) return;
    Close();
}

void TGraphWindow::OnKeyDown_Graph(WORD& key, TShiftState) {
    if (key == 120) RunTouch(TouchU(16));
    if (key == 112) RunTouch(TouchU(15));
    if (key == 80) RunTouch(TouchU(14));
    if (key == 87) RunTouch(TouchL(14));
}

void TGraphWindow::OnClose_Graph(TCloseAction& action) {
    action = caHide;
    if (GraphCount == -1) return;
    if (GraphCount >= 1) {
        int status = 0, count = 0, c1 = 0, c2 = 0;
        bool flag = false;
        LoadTempGraph(status, StoreBase, StoreBase + GraphCount, 0, count, c1, c2, ElemHalfWidthDipole,
                      ElemHalfWidthQuad, ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid,
                      ElemHalfWidthThinLens, ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, flag,
                      GraphSaved ? 1 : -1);
        if (!GraphSaved) GraphCount = GraphCount - 1;
    }
    if (int* counter = FamilyCounter(DisplayCode.view())) *counter = GraphCount;
    if (DisplayCode.view() == "GB")
        for (int i = 1; i <= UnitCount + 1; ++i) {
            BetaX[i] = EnvelopeCentreX[i];
            BetaZ[i] = EnvelopeCentreZ[i];
        }
    QNTimer2->SetEnabled(false);
}

void TGraphWindow::DrawLatticeBarSymbol(TCanvas& canvas, TColor colour, int X1, int X2, int x0, int ay, int H,
                                        int dash, int gap, int index) {
    const int hh = RoundInt(0.5 * H);
    const int xl = x0 + X1, xr = x0 + X2, xm = x0 + RoundInt((X1 + X2) * 0.5);
    canvas.Brush().SetColor(colour);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Pen().SetColor(colour);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetStyle(psSolid);
    auto rect = [&](int a, int b, int from = INT32_MIN, int to = INT32_MIN) {
        if (from == INT32_MIN) { from = xl; to = xr + 1; }
        canvas.FillRect({from, std::min(a, b), to, std::max(a, b)});
    };
    auto line = [&](int a, int b, int c, int d) {
        canvas.MoveTo(a, b);
        canvas.LineTo(c, d);
    };
    auto amber = [&] {
        canvas.Pen().SetColor(0x00AAFF);
        canvas.Brush().SetColor(0x00AAFF);
    };
    auto outer = [&](int from, int to) {
        rect(ay - H, ay - hh, from, to);
        rect(ay + hh, ay + H, from, to);
    };
    const int q4 = RoundInt(0.25 * H);
    auto inner = [&](int from, int to) {
        rect(ay - hh - q4, ay - q4, from, to);
        rect(ay + q4, ay + hh + q4, from, to);
    };
    auto monitor = [&] {
        line(xl, ay - hh, xr, ay - hh);
        line(xr, ay + hh, xl, ay + hh);
        line(xm, ay - hh, xm, ay - H);
        line(xm, ay + hh, xm, ay + H);
    };
    const std::string_view t = UnitType[index].view();
    if (t == "DRIFT" || t == "MARK ") return;
    if (t == "QUADR" || t == "EQUAD") {
        const double k = t == "QUADR" ? QuadK[index] : EQuadK[index];
        if (k > 0) rect(ay, ay + H);
        else rect(ay - H, ay);
    } else if (t == "SBEND" || t == "RBEND" || t == "EBEND" || t == "EDEFL") {
        rect(ay - H, ay + H);
    } else if (t == "THINQ") {
        line(xl, ay, xl, ThinQuadKL[index] > 0 ? ay + H : ay - H);
    } else if (t == "SKEWQ" && ShowSkewQuads) {
        const int sgn = SkewQuadK[index] <= 0 ? -1 : 1;
        canvas.Polygon({{xl, ay}, {xl, ay + sgn * H}, {xm, ay + sgn * hh}, {xr, ay + sgn * H}, {xr, ay}});
    } else if ((t == "SEXTU" && ShowSextupoles) || (t == "EPOLE" && ShowMultipoles)) {
        canvas.Polygon({{xl, ay}, {xm, ay + H}, {xr, ay}, {xm, ay - H}});
    } else if (t == "MPOLE" && ShowMultipoles) {
        line(xl, ay - H, xl, ay + H);
    } else if (t == "SOLEN" && ShowSolenoids) {
        rect(ay - H, ay - hh);
        rect(ay + hh, ay + H);
    } else if (t == "MHELB") {
        canvas.Pen().SetWidth(4);
        line(xl, ay + H, xr, ay);
        line(xl, ay, xr, ay - H);
    } else if (t == "DWIGG") {
        const int q = RoundInt((X2 + 1 - X1) * 0.25);
        rect(ay - hh, ay + H, xl, xl + q);
        rect(ay - H, ay + hh, xl + q, xl + 3 * q);
        rect(ay - hh, ay + H, xl + 3 * q, xl + 4 * q);
    } else if (t == "MHELQ" || t == "EHELQ") {
        canvas.Pen().SetWidth(3);
        line(xl, ay + H, xr, ay + hh);
        line(xl, ay + hh, xr, ay);
        line(xl, ay, xr, ay - hh);
        line(xl, ay - hh, xr, ay - H);
    } else if (t == "RFCAV") {
        canvas.Pen().SetColor(0x00AAFF);
        canvas.Pen().SetWidth(4);
        line(xl, ay - H, xr, ay - H);
        line(xl, ay + H, xr, ay + H);
        const int parity = CavityGroupParity(index);
        auto sameGroup = [&](int j) {
            return j >= 1 && j <= UnitCount && UnitType[j].view() == "RFCAV" && CavityGroupParity(j) == parity;
        };
        const int u4 = GraphUnit4, u2 = GraphUnit2;
        if (!sameGroup(index - 1)) {
            canvas.MoveTo(xl + u4, ay - hh + u2);
            canvas.LineTo(xl, ay - hh + u2);
            canvas.LineTo(xl, ay - H);
            canvas.MoveTo(xl + u4, ay + hh - u2);
            canvas.LineTo(xl, ay + hh - u2);
            canvas.LineTo(xl, ay + H);
        }
        if (index == UnitCount || !sameGroup(index + 1)) {
            canvas.MoveTo(xr - u4, ay - hh + u2);
            canvas.LineTo(xr, ay - hh + u2);
            canvas.LineTo(xr, ay - H);
            canvas.MoveTo(xr - u4, ay + hh - u2);
            canvas.LineTo(xr, ay + hh - u2);
            canvas.LineTo(xr, ay + H);
        }
    } else if (t == "RFQC1" || t == "RFQC2") {
        amber();
        if (t == "RFQC1") {
            outer(xl, xm + 1);
            inner(xm, xr + 1);
        } else {
            inner(xl, xm + 1);
            outer(xm, xr + 1);
        }
    } else if (t == "RFQC3" || t == "RFQC6" || t == "RFQC7") {
        amber();
        outer(xl, xr + 1);
    } else if (t == "RFQC4" || t == "RFQC5" || t == "RFQC8") {
        amber();
        inner(xl, xr + 1);
    } else if (((t == "HPU  " || t == "HVPU ") && ShowHMonitors) || ((t == "VPU  " || t == "HVPU ") && ShowVMonitors)) {
        monitor();
    } else if (((t == "HCORR" || t == "HVCOR") && ShowHCorrectors) ||
               ((t == "VCORR" || t == "HVCOR") && ShowVCorrectors)) {
        canvas.FillRect({xl, ay - hh, xr, ay + hh});
    } else if (t == "SCATR") {
        canvas.Brush().SetColor(WhiteCrossBrush.Color());
        canvas.Brush().SetStyle(WhiteCrossBrush.Style());
        canvas.FillRect({xl, ay - H, xr + 1, ay + H});
        canvas.Brush().SetStyle(bsSolid);
    } else if (t == "MATRX") {
        DrawDashedLine(canvas, xl, ay + hh, xr + 1, ay + hh, dash, gap);
        DrawDashedLine(canvas, xl, ay - hh, xr + 1, ay - hh, dash, gap);
    }
}

void TGraphWindow::DrawLatticeBar(TCanvas& canvas, TColor colour, int x0, int width, int axisY, int height,
                                  int dash, int gap) {
    double s = UpperHMin;
    const double span = UpperHMax - UpperHMin;
    for (int k = RangeFirst; k <= RangeLast && k <= UnitCount; ++k) {
        const int x1 = RoundInt((s - UpperHMin) * width / span);
        s += UnitLength[k];
        const int x2 = RoundInt((s - UpperHMin) * width / span);
        DrawLatticeBarSymbol(canvas, colour, x1, x2, x0, axisY, height, dash, gap, k);
    }
}

void TGraphWindow::DrawHorizontalAxisLabels(TCanvas& canvas, bool onScreen, const TFont& font, TColor colour,
                                            const std::string& upperTitle, const std::string& upperRight,
                                            const std::string& upperLeft, const std::string& lowerTitle,
                                            const std::string& lowerRight, const std::string& lowerLeft, int upperX,
                                            int upperAxisY, int upperLeftShift, int upperWidth, int lowerX,
                                            int lowerAxisY, int lowerLeftShift, int lowerWidth, int b, int a) {
    canvas.Font().Assign(font);
    canvas.Font().SetColor(colour);
    const TColor back = onScreen ? TColor(ScreenColourBackground) : clWhite;
    auto frame = [&](const std::string& title, const std::string& right, const std::string& left, int x, int y,
                     int shift, int width) {
        DrawLabel(canvas, title, {x + width - b, y - 5 * a, x + width, y - 2 * a}, DT_RIGHT, back);
        DrawLabel(canvas, right, {x + width - b, y + 2 * a, x + width, y + 4 * a}, DT_RIGHT, back);
        DrawLabel(canvas, left, {x - shift, y + 2 * a, x - shift + b, y + 4 * a}, DT_LEFT, back);
    };
    if (ShowUpper) frame(upperTitle, upperRight, upperLeft, upperX, upperAxisY, upperLeftShift, upperWidth);
    if ((lowerX != upperX || lowerAxisY != upperAxisY) && ShowLower)
        frame(lowerTitle, lowerRight, lowerLeft, lowerX, lowerAxisY, lowerLeftShift, lowerWidth);
}

void TGraphWindow::DrawVerticalAxisLabels(TCanvas& canvas, bool onScreen, const TFont& font, TColor colour,
                                          const std::string& upperTitle, const std::string& upperTop,
                                          const std::string& upperBottom, const std::string& lowerTitle,
                                          const std::string& lowerTop, const std::string& lowerBottom, int upperX,
                                          int upperAxisY, int upperBelow, int upperAbove, int lowerX, int lowerAxisY,
                                          int lowerBelow, int lowerAbove, int b, int a) {
    canvas.Font().Assign(font);
    canvas.Font().SetColor(colour);
    const TColor back = onScreen ? TColor(ScreenColourBackground) : clWhite;
    const std::string_view code = DisplayCode.view();
    if (ShowUpper) {
        const int x = upperX, y = upperAxisY;
        auto at = [&](const std::string& t, int top, int bottom) {
            DrawLabel(canvas, t, {x - b - a, top, x - a, bottom}, DT_RIGHT, back);
        };
        at(upperTitle, y - upperAbove + 2 * a, y - upperAbove + 4 * a);
        at(upperTop, y - upperAbove, y - upperAbove + 2 * a);
        if (code == "GT" || code == "GL") at(upperBottom, y - upperAbove / 2 - a, y - upperAbove / 2 + a);
        else at(upperBottom, y + upperBelow - 2 * a, y + upperBelow);
        if (code != "GQ") at("0", y, y + 2 * a);
    }
    if ((lowerX == upperX && lowerAxisY == upperAxisY) || !ShowDispersion || !ShowLower) return;
    const int x = lowerX, y = lowerAxisY;
    auto at = [&](const std::string& t, int top, int bottom) {
        DrawLabel(canvas, t, {x - b - a, top, x - a, bottom}, DT_RIGHT, back);
    };
    at(lowerTitle, y - lowerAbove + 2 * a, y - lowerAbove + 5 * a);
    at(lowerTop, y - lowerAbove, y - lowerAbove + 2 * a);
    at(lowerBottom, y + lowerBelow - 2 * a, y + lowerBelow);
    at("0", y, y + 2 * a);
}

void TGraphWindow::DrawTitleBox(TCanvas& canvas, const TFont& font, const std::string& text1,
                                const std::string& text2, const std::string& text3, int x, int y, int kind,
                                const TPenSpec* key) {
    TRect frame;
    int top = 0;
    if (kind == 1) {
        frame = {x - GraphUnit100, y + GraphUnit60, x - GraphUnit10, y + 2 * GraphUnit60};
        top = y + GraphUnit60;
    } else if (kind == 2) {
        frame = {x - GraphUnit100, y - GraphUnit40, x + GraphUnit100, y - GraphUnit40 + GraphUnit60};
        top = y - GraphUnit40;
    } else {
        return;
    }
    if (key) frame.Bottom += GraphUnit20;
    canvas.Font().Assign(font);
    canvas.Font().SetColor(ScreenColourTitles);
    canvas.Brush().SetColor(ScreenColourTitles);
    canvas.FrameRect(frame);
    if (key) {
        TPenSpec pen = *key;
        pen.Width = std::max(pen.Width, 2);
        SelectPen(canvas, pen);
        const int y0 = frame.Bottom - GraphUnit10;
        canvas.MoveTo(frame.Left + GraphUnit10, y0);
        canvas.LineTo(frame.Right - GraphUnit10, y0);
    }
    canvas.SetBkMode(TRANSPARENT);
    const std::string* texts[3] = {&text1, &text2, &text3};
    for (int r = 0; r < 3; ++r) {
        TRect row{frame.Left, top + r * GraphUnit20, frame.Right, top + (r + 1) * GraphUnit20};
        canvas.SetBkMode(TRANSPARENT);
        canvas.DrawText(*texts[r], row, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

TPoint TGraphWindow::LocatorPoint(int i) const {
    return {RoundInt((SurveyX[2 * i - 1] - LocatorCentreX) * LocatorScale) + GraphUnit50 + GraphUnit25,
            GraphUnit50 + GraphUnit4 - RoundInt((SurveyY[2 * i - 1] - LocatorCentreY) * LocatorScale)};
}

void TGraphWindow::DrawLatticeLocator() {
    TCanvas& c = ObserverBox->Canvas();
    DrawGraphGrid(c, ScreenPenGrid, ScreenPenGrid, false, false, GraphUnit25, GraphUnit100 + GraphUnit4, 0,
                  GraphUnit100, 0, GraphUnit100, 4, 4);
    const int n = UnitCount;
    const double xmax = PairArrayMax(SurveyX, 1, n, 1), xmin = PairArrayMin(SurveyX, 1, n, 1);
    const double ymax = PairArrayMax(SurveyY, 1, n, 1), ymin = PairArrayMin(SurveyY, 1, n, 1);
    const double dX = xmax - xmin, dY = ymax - ymin;
    LocatorCentreX = xmin + dX / 2;
    LocatorCentreY = ymin + dY / 2;
    // A plan without extent in one direction takes its scale from the other; none at all gives 1 pixel per m.
    if (GraphUnit100 / (dY + 0.001) <= (GraphUnit100 + GraphUnit50) / (dX + 0.001))
        LocatorScale = dY > 0 ? GraphUnit100 / dY : 1.0;
    else
        LocatorScale = dX > 0 ? (GraphUnit100 + GraphUnit50) / dX : 1.0;
    for (int pass = 0; pass < 2; ++pass) {
        c.Pen().SetColor(pass == 0 ? 0x00FFFF : 0x800000);
        c.Pen().SetWidth(pass == 0 ? 2 * GraphUnit4 : GraphUnit4 + GraphUnit2);
        c.Pen().SetStyle(psSolid);
        for (int i = 1; i <= n; ++i) {
            const TPoint a = LocatorPoint(i), b = LocatorPoint(i + 1);
            c.MoveTo(a.X, a.Y);
            c.LineTo(b.X, b.Y);
        }
    }
}

void TGraphWindow::MoveLocatorMarker(int oldIndex, int newIndex) {
    TCanvas& c = ObserverBox->Canvas();
    const int size = GraphUnit4 + GraphUnit2;
    if (oldIndex >= 1) {
        const TPoint p = LocatorPoint(oldIndex);
        DrawGraphPoint(c, size, p.X, p.Y, ScreenColourBackground);
    }
    const TPoint p = LocatorPoint(newIndex);
    DrawGraphPoint(c, size, p.X, p.Y, 255);
}

std::string TGraphWindow::StoreStatusText() const {
    const int m = GraphSaved ? GraphCount : GraphCount - 1;
    return "Graphs: Saved =" + StrInt(m, 2) + ", Temp.=" + (GraphSaved ? "0" : "1") +
           ", Showing=" + (AllGraphs ? std::string("All") : StrInt(CurrentGraph, 2));
}

void TGraphWindow::DrawGraphLegend(TCanvas& canvas, const TFont& font, TColor colour, const std::string& prefix,
                                   int mode, int x0, int y, int xText) {
    canvas.Font().Assign(font);
    canvas.Font().SetColor(colour);
    canvas.Brush().SetStyle(bsClear);
    const int W = GraphWidth, U2 = GraphUnit2, U20 = GraphUnit20;
    // A graph's key: a stretch of its line in its pen, across its place and the gap before the text.
    auto swatch = [&](const TPenSpec& pen, int x1, int x2, bool shown) {
        if (!shown) return;
        TPenSpec line = pen;
        line.Width = std::max(line.Width, 3);
        SelectPen(canvas, line);
        canvas.MoveTo(x1 - U20 / 2, y + U20 / 2);
        canvas.LineTo(x2 + U2, y + U20 / 2);
    };
    auto text = [&](const std::string& t, int x, int width) {
        TRect r{x, y, x + width, y + U20};
        canvas.SetBkMode(TRANSPARENT);
        canvas.DrawText(t, r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    };
    if (mode == 0 || mode == 1) {
        const int n = std::min(CurrentGraph, 9);
        for (int k = 1; k <= 9; ++k) {
            const TPenSpec& pen = mode == 0 ? ScreenPenLine1 : GraphPen(k);
            const int x1 = x0 + RoundInt((0.08 * (k - 1) + 0.03) * W), x2 = x0 + RoundInt((0.08 * (k - 1) + 0.04) * W);
            swatch(pen, x1, x2, AllGraphs || k == n);
            text(k == 9 ? std::string("Above") : prefix + StrInt(k, 2), x2 + U2, GraphUnit60 + GraphUnit10);
        }
    } else if (mode == 2) {
        const int n = std::min(CurrentGraph, 5);
        const TPenSpec* first[5] = {&ScreenPenLine1, &ScreenPenLine3, &ScreenPenLine5, &ScreenPenLine7,
                                    &ScreenPenLine7};
        const TPenSpec* second[5] = {&ScreenPenLine2, &ScreenPenLine4, &ScreenPenLine6, &ScreenPenLine8,
                                     &ScreenPenLine8};
        for (int k = 1; k <= 5; ++k)
            swatch(*first[k - 1], x0 + RoundInt((0.15 * (k - 1) + 0.03) * W),
                   x0 + RoundInt((0.15 * (k - 1) + 0.04) * W), AllGraphs || k == n);
        for (int k = 1; k <= 5; ++k) {
            const int x2 = x0 + RoundInt((0.15 * (k - 1) + 0.06) * W);
            swatch(*second[k - 1], x0 + RoundInt((0.15 * (k - 1) + 0.05) * W), x2, AllGraphs || k == n);
            text(k == 5 ? std::string("Above") : prefix + StrInt(k, 2), x2 + U2, GraphUnit60 + GraphUnit20);
        }
    }
    text(StoreStatusText(), xText, 2 * GraphUnit200);
}

void TGraphWindow::PaintLegendFooter(const std::string& prefix, int mode) {
    // The footer shows the window behind it, as a paint box does that paints no background of its own.
    ClearBox(*GraphFooter, ScreenColourBackground);
    if (GraphCount <= 0) return;
    DrawGraphLegend(GraphFooter->Canvas(), GraphFont, ScreenColourText, prefix, mode, -GraphUnit10, 0, RightPanelX);
}

void TGraphWindow::SetReadoutRows(TPanel* panel, const std::vector<std::pair<std::string, std::string>>& rows) {
    auto& labels = readouts_[panel];
    const int rowHeight = std::max(1, (InfoPanelHeight - GraphUnit4) / 5);
    const int fontSize = RoundInt(9.0 * GraphWidth / 1024);
    while (labels.size() < rows.size()) {
        TLabel* name = new TLabel(this, panel);
        TLabel* value = new TLabel(this, panel);
        labels.push_back({name, value});
    }
    for (std::size_t r = 0; r < labels.size(); ++r) {
        auto [name, value] = labels[r];
        const bool used = r < rows.size();
        const int top = GraphUnit2 + static_cast<int>(r) * rowHeight;
        name->SetBounds(GraphUnit4, top, InfoPanelWidth - GraphUnit10, rowHeight);
        value->SetBounds(InfoValueLeft - GraphUnit25, top, InfoPanelWidth - InfoValueLeft + GraphUnit20, rowHeight);
        for (TLabel* l : {name, value}) l->Font().SetSize(fontSize);
        name->SetCaption(used ? rows[r].first : std::string());
        name->SetVisible(used);
        value->SetCaption(used ? rows[r].second : std::string());
        value->SetVisible(used && !rows[r].second.empty());
    }
}

bool TGraphWindow::StartGraphPrint() {
    TPrinter& printer = *Printer();
    SetPrinterLayout(printer.PageWidth(), printer.PageHeight(), printer.PageWidthMm(), printer.PageHeightMm(),
                     printer.PixelsPerInch());
    return StartPrintJob(this, Caption());
}

}  // namespace latticor
