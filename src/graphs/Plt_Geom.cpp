// The geometry plot window.
#include "graphs/Plt_Geom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/GraphStore.h"
#include "core/NumberText.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "graphs/GraphKit.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {
constexpr double MinimumField = 0.2;  // [m] the smallest field of view a zoom gives
int RoundInt(double x) { return static_cast<int>(std::nearbyint(x)); }
}

TGeomWnd::TGeomWnd(TComponent* owner) : TGraphWindow(owner) {
    OnCreate = [this](TObject*) { OnCreate_Geom(); };
}

std::string TGeomWnd::ViewCode() const { return std::string(DisplayCode.view()); }

void TGeomWnd::OnCreate_Geom() {
    TrackMode = ViewCode() == "GR";
    if (TrackMode) SetDisplayCode("G1");
    StoreBase = 600;
    GraphCount = GeometryGraphCount;
    GraphWindowCreate();
    SetCaption("GEOMETRY PLOTS");
    auto caption = [this](int index, const std::string& text) {
        TouchCaption[2 * index] = text;
        TouchCaption[2 * index + 1] = text.empty() ? std::string() : " " + text;
    };
    // Scale, range, widths, presentation, radiation fans, print and write are not offered by this window.
    for (int t : {TouchU(1), TouchU(2), TouchL(2), TouchU(4), TouchL(6), TouchU(12), TouchU(14), TouchL(14)})
        caption(t, "");
    caption(TouchU(3), "Elev X-Z");
    caption(TouchL(4), "No Grid");
    caption(TouchU(5), "Move");
    caption(TouchL(5), "Zoom");
    caption(TouchU(11), "Identify");
    caption(TouchL(11), "Measure");
    HorzGridIntervals = 10;
    ShowGrid = true;
    ResetGeometryView();
    WireMode = true;
    StoreFlag = false;
    ZoomBox = {};
    MeasureLine = {};
    ZoomMode = MoveMode = MeasureMode = Dragging = false;
    IdentifyMode = true;
    SetCursor(crArrow);
    ScaleLayout = -1;
    LayoutGraphWindow();
    GeomWnd = this;
}

void TGeomWnd::UpdatePanel() {
    ViewScale = 2.0 * CentrePanelHalfSide / FieldOfView();
    PanelLeft = CentrePanelX - CentrePanelHalfSide;
    PanelBottom = MainAxisY + CentrePanelHalfSide + GraphUnit20;
}

void TGeomWnd::ResetGeometryView() {
    const int n = std::min(PlotPositions + 1, MaxPositions);
    double xMax = SurveyX[1], xMin = xMax, yMax = SurveyY[1], yMin = yMax, zMax = SurveyZ[1], zMin = zMax;
    for (int i = 2; i <= n; ++i) {
        xMax = std::max(xMax, SurveyX[2 * i - 1]);
        xMin = std::min(xMin, SurveyX[2 * i - 1]);
        yMax = std::max(yMax, SurveyY[2 * i - 1]);
        yMin = std::min(yMin, SurveyY[2 * i - 1]);
        zMax = std::max(zMax, SurveyZ[2 * i - 1]);
        zMin = std::min(zMin, SurveyZ[2 * i - 1]);
    }
    const double w = std::max({std::fabs(xMax - xMin), std::fabs(yMax - yMin), std::fabs(zMax - zMin)});
    double field = NiceAxisStep(2 * ElemHalfWidthDipole + w);
    if (!(field > 0)) field = 1;  // a lattice of one point with zero widths still gets a field
    UpperHMax = UpperVMax = field;
    UpperHMin = 0;
    OffsetX = (field - (xMax - xMin)) / 2 - xMin;
    OffsetY = (field - (yMax - yMin)) / 2 - yMin;
    CentreZ = (zMax - zMin) / 2 - zMin;
    UpdatePanel();
    DefaultOffsetX = OffsetX;
    DefaultOffsetY = OffsetY;
}

void TGeomWnd::Project(double x, double y, double z, double& u, double& v) const {
    const double cp = std::cos(Azimuth), sp = std::sin(Azimuth), ct = std::cos(PolarAngle), st = std::sin(PolarAngle);
    u = cp * x + sp * y;
    const double q = -sp * x + cp * y;
    v = ct * q + st * z;
}

void TGeomWnd::ComputeCentreShifts() {
    const std::string code = ViewCode();
    Azimuth = 0;
    PolarAngle = 0;
    if (code == "G2") PolarAngle = std::numbers::pi / 2;
    if (code == "G3") {
        Azimuth = 1.5 * std::numbers::pi;
        PolarAngle = std::numbers::pi / 2;
    }
    const double half = FieldOfView() / 2, xc = half - OffsetX, yc = half - OffsetY, zc = CentreZ;
    double u = 0, v = 0;
    Project(xc, yc, zc, u, v);
    CentreShiftU = u - xc;
    CentreShiftV = v - yc;
}

TPoint TGeomWnd::ScreenPoint(double x, double y, double z) const {
    double u = 0, v = 0;
    Project(x, y, z, u, v);
    return {PanelLeft + RoundInt((OffsetX + u - CentreShiftU) * ViewScale),
            PanelBottom - RoundInt((OffsetY + v - CentreShiftV) * ViewScale)};
}

void TGeomWnd::DrawLatticeSolids(TCanvas& canvas, const TPenSpec& pen, int first, int last, int dash, int gap) {
    SelectPen(canvas, pen);
    const int m = RoundInt(0.1 * FieldOfView() * ViewScale);
    const int left = PanelLeft - 3 * m, right = PanelLeft + 13 * m, top = PanelBottom - 10 * m, bottom = PanelBottom;
    last = std::min(last, MaxPositions - 1);
    for (int i = std::max(first, 1); i <= last; ++i) {
        const TPoint a = ScreenPoint(SurveyX[2 * i - 1], SurveyY[2 * i - 1], SurveyZ[2 * i - 1]);
        const TPoint b = ScreenPoint(SurveyX[2 * (i + 1) - 1], SurveyY[2 * (i + 1) - 1], SurveyZ[2 * (i + 1) - 1]);
        // A unit whose ends both lie beyond one side of the clip box is not drawn.
        if ((a.X < left && b.X < left) || (a.X > right && b.X > right) || (a.Y < top && b.Y < top) ||
            (a.Y > bottom && b.Y > bottom))
            continue;
        if (UnitType[i].view() == "MATRX") {
            DrawDashedLine(canvas, a.X, a.Y, b.X, b.Y, dash, gap);
        } else {
            canvas.MoveTo(a.X, a.Y);
            canvas.LineTo(b.X, b.Y);
        }
    }
}

bool TGeomWnd::LoadGraph(int g, int& count) {
    int status = 0;
    LoadTempGraph(status, StoreBase, StoreBase + g, 0, count, ClipFirst, ClipLast, ElemHalfWidthDipole,
                  ElemHalfWidthQuad, ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid, ElemHalfWidthThinLens,
                  ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, StoreFlag, 1);
    return status == 1 && count >= 1;
}

void TGeomWnd::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
    UpdatePanel();
    TCanvas& c = Graph->Canvas();
    const int side = 2 * CentrePanelHalfSide;
    if (ShowGrid)
        DrawGraphGrid(c, ScreenPenGrid, ScreenPenGrid, false, false, PanelLeft, PanelBottom, 0, side, 0, side,
                      HorzGridIntervals, HorzGridIntervals);
    c.Font().Assign(GraphFont);
    c.Font().SetColor(ScreenColourText);
    c.SetBkMode(TRANSPARENT);
    const std::string code = ViewCode();
    const char* title = code == "G2" ? "ELEVATION X-Z" : code == "G3" ? "SIDE ELEV.Y-Z" : "PLAN VIEW X-Y";
    TRect r{GraphUnit20, GraphUnit20, GraphUnit20 + GraphUnit200, 2 * GraphUnit20};
    c.DrawText(title, r, DT_SINGLELINE | DT_VCENTER);
    c.TextOut(GraphUnit20, GraphUnit50, "Parallel projection");
    if (ShowGrid && HorzGridIntervals > 0) {
        std::string step = FixedText(FieldOfView() / HorzGridIntervals, 9, 3);
        step.erase(0, step.find_first_not_of(' '));
        c.TextOut(GraphUnit20, 2 * GraphUnit40, "Grid step " + step + " m");
    }
    if (GraphCount <= 0) {
        PaintFooter();
        return;
    }
    ComputeCentreShifts();
    const int first = AllGraphs ? 1 : CurrentGraph, last = AllGraphs ? GraphCount : CurrentGraph;
    for (int g = first; g <= last; ++g) {
        int count = 0;
        if (!LoadGraph(g, count)) {
            LoadShownGraph(g);  // reads it once more and, failing again, removes it with the warning
            return;
        }
        PlotPositions = std::min(count - 1, MaxPositions - 1);
        RangeFirst = ClipFirst;
        RangeLast = std::min(ClipLast, PlotPositions);
        DrawLatticeSolids(c, GraphPen(g), RangeFirst, RangeLast, GraphUnit4, GraphUnit4 + GraphUnit2);
    }
    PaintFooter();
}

void TGeomWnd::PaintFooter() {
    ClearBox(*GraphFooter, ScreenColourBackground);
    if (GraphCount <= 0) return;
    const std::string code = ViewCode();
    DrawGraphLegend(GraphFooter->Canvas(), GraphFont, ScreenColourText,
                    code == "G2" ? "Elev " : code == "G3" ? "Side " : "Plan ", 1, -GraphUnit10, 0, RightPanelX);
}

bool TGeomWnd::NeedsGraph(const char* text) {
    if (GraphCount > 0) return true;
    MessageBox(text, "NO ACTION", MB_OK | MB_ICONINFORMATION);
    return false;
}

void TGeomWnd::HandleTouch3U() {
    if (!NeedsGraph("There is no graph left in the memory to adjust.")) return;
    const std::string code = ViewCode();
    const char* next = code == "G1" ? "G2" : code == "G2" ? "G3" : "G1";
    const char* caption = code == "G1" ? "Side Y-Z" : code == "G2" ? "Plan X-Y" : "Elev X-Z";
    SetDisplayCode(next);
    TouchCaption[2 * TouchU(3)] = caption;
    TouchCaption[2 * TouchU(3) + 1] = std::string(" ") + caption;
    RefreshTouch(TouchU(3));
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGeomWnd::HandleTouch4L() {
    ShowGrid = !ShowGrid;
    const char* caption = ShowGrid ? "No Grid" : "Grid";
    TouchCaption[2 * TouchL(4)] = caption;
    TouchCaption[2 * TouchL(4) + 1] = std::string(" ") + caption;
    RefreshTouch(TouchL(4));
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGeomWnd::HandleTouch5U() {
    if (!NeedsGraph("There is no graph left in the memory to adjust.")) return;
    if (IdentBox->Visible()) OnClick_Hide();
    MoveMode = true;
    ZoomMode = MeasureMode = IdentifyMode = false;
    SetCursor(crHandPoint);
}

void TGeomWnd::HandleTouch5L() {
    if (!NeedsGraph("There is no graph left in the memory to adjust.")) return;
    if (IdentBox->Visible()) OnClick_Hide();
    ZoomMode = true;
    MoveMode = MeasureMode = IdentifyMode = false;
    SetCursor(crSizeNWSE);
}

void TGeomWnd::HandleTouch11U() {
    IdentifyMode = true;
    SetCursor(crArrow);
}

void TGeomWnd::HandleTouch11L() {
    if (!NeedsGraph("There is no graph left in the memory to measure.")) return;
    if (IdentBox->Visible()) OnClick_Hide();
    MeasureMode = true;
    ZoomMode = MoveMode = IdentifyMode = false;
    SetCursor(crCross);
}

void TGeomWnd::ClampToGraph(int& x, int& y) const {
    x = std::clamp(x, 0, GraphWidth);
    y = std::clamp(y, 0, GraphAreaHeight);
}

void TGeomWnd::OnMsDwn_Graph(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphWindow::OnMsDwn_Graph(button, shift, x, y);
    if (button != mbLeft || IdentifyMode) return;
    ClampToGraph(x, y);
    if (ZoomMode || MoveMode)
        ZoomBox.fill({x, y});
    else
        MeasureLine.fill({x, y});
    Dragging = true;
}

void TGeomWnd::OnMsMove_Graph(TShiftState, int x, int y) {
    if (!Dragging || IdentifyMode) return;
    ClampToGraph(x, y);
    if (ZoomMode) {
        const TPoint s = ZoomBox[0];
        ZoomBox = {s, TPoint{x, s.Y}, TPoint{x, y}, TPoint{s.X, y}};
        SetCursor((x - s.X) * (y - s.Y) > 0 ? crSizeNWSE : crSizeNESW);
    } else if (MoveMode) {
        ZoomBox[2] = {x, y};
    } else if (MeasureMode) {
        MeasureLine[1] = {x, y};
    }
}

void TGeomWnd::OnMsUp_Graph(TMouseButton button, TShiftState, int x, int y) {
    if (IdentifyMode || (button != mbLeft && !Dragging)) return;
    Dragging = false;
    ClampToGraph(x, y);
    if (ZoomMode) {
        const TPoint s = ZoomBox[0];
        const int left = std::min(s.X, x), right = std::max(s.X, x), top = std::min(s.Y, y),
                  bottom = std::max(s.Y, y);
        ZoomBox = {TPoint{left, top}, TPoint{right, top}, TPoint{right, bottom}, TPoint{left, bottom}};
        const int larger = std::max(right - left, bottom - top);
        if (larger >= 10) {
            const int answer = MessageBox(
                "Click \"YES\" to zoom to box.\r\nClick \"NO\" to reset defaults.\r\nClick \"Cancel\" to cancel.",
                "PLEASE CONFIRM", MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDYES) {
                double field = larger / ViewScale;
                if (field < MinimumField) {
                    field = MinimumField;
                    MessageBox("Requested field size is below allowable minimum of 20 cm.\r\nGrid size will be "
                               "adjusted to give a 20 cm field of view.",
                               "MAXIMUM MAGNIFICATION", MB_OK | MB_ICONINFORMATION);
                }
                OffsetX -= (left - PanelLeft) / ViewScale;
                OffsetY -= (PanelBottom - bottom) / ViewScale;
                UpperHMax = UpperVMax = field;
                ViewScale = 2.0 * CentrePanelHalfSide / field;
            } else if (answer == IDNO) {
                const int intervals = HorzGridIntervals;
                ResetGeometryView();
                HorzGridIntervals = intervals;
            }
        }
        MeasureLine.fill({x, y});
        RepaintPlot();
    } else if (MoveMode) {
        OffsetX += (x - ZoomBox[0].X) / ViewScale;
        OffsetY -= (y - ZoomBox[0].Y) / ViewScale;
        MeasureLine.fill({x, y});
        RepaintPlot();
    } else if (MeasureMode) {
        MeasureLine[1] = {x, y};
        TCanvas& c = Graph->Canvas();
        c.Pen().SetColor(0);
        c.Pen().SetMode(pmNotXor);
        c.MoveTo(MeasureLine[0].X, MeasureLine[0].Y);
        c.LineTo(x, y);
        c.Pen().SetMode(pmCopy);
        const double dx = x - MeasureLine[0].X, dy = y - MeasureLine[0].Y;
        std::string text = FixedText(std::sqrt(dx * dx + dy * dy) / ViewScale, 10, 4);
        text.erase(0, text.find_first_not_of(' '));
        c.Font().Assign(GraphFont);
        c.Font().SetColor(0xFFFFFF);
        c.SetBkMode(TRANSPARENT);
        c.TextOut(RoundInt((MeasureLine[0].X + x) * 0.5), RoundInt((MeasureLine[0].Y + y) * 0.5), text + " [m]");
    }
}

void TGeomWnd::OnDblClick_Graph() {
    if (!IdentifyMode) return;
    if (!NeedsGraph("There is no graph left in the memory to display.")) return;
    ComputeCentreShifts();
    const int first = AllGraphs ? 1 : CurrentGraph, last = AllGraphs ? GraphCount : CurrentGraph;
    for (int g = first; g <= last; ++g) {
        int count = 0;
        if (!LoadGraph(g, count)) return;  // identification ends silently on an unreadable graph
        PlotPositions = std::min(count - 1, MaxPositions - 1);
        RangeFirst = ClipFirst;
        RangeLast = std::min(ClipLast, PlotPositions);
        IdentifyElementAt(PlotPositions);
    }
}

void TGeomWnd::IdentifyElementAt(int n) {
    n = std::min(n, MaxPositions - 1);
    for (int i = std::max(RangeFirst, 1); i <= std::min(RangeLast, n); ++i) {
        const TPoint a = ScreenPoint(SurveyX[2 * i - 1], SurveyY[2 * i - 1], SurveyZ[2 * i - 1]);
        const TPoint b = ScreenPoint(SurveyX[2 * (i + 1) - 1], SurveyY[2 * (i + 1) - 1], SurveyZ[2 * (i + 1) - 1]);
        int left = std::min(a.X, b.X), right = std::max(a.X, b.X), top = std::min(a.Y, b.Y),
            bottom = std::max(a.Y, b.Y);
        // A thin box is widened so that a track along an axis can be hit.
        if (right - left < GraphUnit4) {
            left -= GraphUnit2;
            right += GraphUnit2;
        }
        if (bottom - top < GraphUnit4) {
            top -= GraphUnit2;
            bottom += GraphUnit2;
        }
        if (MouseX < left || MouseX > right || MouseY < top || MouseY > bottom) continue;
        TCanvas& c = Graph->Canvas();
        SelectPen(c, ScreenPenBackground);
        c.MoveTo(MarkerLine[0], MarkerLine[1]);
        c.LineTo(MarkerLine[2], MarkerLine[3]);
        MarkerLine[0] = RoundInt((left + right) * 0.5);
        MarkerLine[1] = RoundInt((top + bottom) * 0.5);
        c.Pen().SetColor(RedPen.Color());
        c.Pen().SetWidth(RedPen.Width());
        c.MoveTo(MarkerLine[0], MarkerLine[1]);
        c.LineTo(MarkerLine[2], MarkerLine[3]);
        Label5->SetCaption(std::string(UnitName[i].view()));
        Label6->SetCaption(std::string(UnitAlias[i].view()));
        Label7->SetCaption(std::string(UnitType[i].view()));
        Label8->SetCaption(StrInt(i, 4));
        IdentBox->SetVisible(true);
        return;
    }
}

}  // namespace latticor
