// The geometry plot window.
#include "graphs/Plt_Geom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/EpsResults.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/GraphStore.h"
#include "core/NumberText.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "graphs/GeomDialogs.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "datasheet/SheetGeometry.h"
#include "graphs/GraphPrinter.h"
#include "platform/Printer.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {
// HandleTouch at mouse release applies this floor when a rubber box is turned into a field. A box
// of 3 m / 30, that is 0.1 m, is widened to 0.2 m after a message.
constexpr double MinimumField = 0.2;  // [m] the smallest field of view a zoom gives
}

// Hooks creation and closing to the window's own handlers, so the display code and view state are
// set up when the window is created, not here.
TGeomWnd::TGeomWnd(TComponent* owner) : TGraphWindow(owner) {
    SetHelpPage("plot-geometry.html");
    OnCreate = [this](TObject*) { OnCreate_Geom(); };
    OnClose = [this](TObject*, TCloseAction& action) {
        // The views of this window replace "GR" by "G1" to "G3". Putting it back on closing
        // matters because OnCreate_Geom recognises the trajectory family by that code alone.
        if (TrackMode) SetDisplayCode("GR");
        OnClose_Graph(action);
        SetCursor(crArrow);
    };
}

std::string TGeomWnd::ViewCode() const { return std::string(DisplayCode.view()); }

// A touch owns two neighbouring caption slots, so index 3 fills slots 6 and 7. The second text
// carries a leading blank, except that an empty caption stays empty in both.
void TGeomWnd::SetCaptionPair(int index, const std::string& text) {
    TouchCaption[2 * index] = text;
    TouchCaption[2 * index + 1] = text.empty() ? std::string() : " " + text;
}

// Sets the family, captions, view and mouse mode before LayoutGraphWindow is called. The family
// has to be settled first, because the store base, the graph count and several captions depend on
// it.
void TGeomWnd::OnCreate_Geom() {
    // The trajectory family is chosen while the display code still says "GR".
    TrackMode = ViewCode() == "GR";
    // Graph g lies in the store at StoreBase + g: trajectory 1 at 201, geometry graph 1 at 601.
    // LoadGraph and LoadJoinedGraphs rely on this numbering.
    StoreBase = TrackMode ? 200 : 600;
    GraphCount = TrackMode ? TrackGraphCount : GeometryGraphCount;
    GraphWindowCreate();
    if (TrackMode) SetDisplayCode("G1");
    ShowRadiation = SynchrotronRadiationOn;
    SetCaption("GEOMETRY PLOTS");
    const bool solid3D = Is3D();
    SetCaptionPair(TouchU(12), "");
    SetCaptionPair(TouchU(2), solid3D ? "" : "Range");
    SetCaptionPair(TouchU(14), "Print");
    SetCaptionPair(TouchL(14), "Write");
    SetCaptionPair(TouchU(1), solid3D ? "" : "Scale");
    SetCaptionPair(TouchL(2), "Widths");
    SetCaptionPair(TouchU(4), TrackMode ? "" : "Hidden");
    // The caption names what a press would do, not the present state. It stays blank while
    // radiation is off altogether, and HandleTouch6L then ignores the touch.
    SetCaptionPair(TouchL(6), ShowRadiation ? "SR off" : "");
    if (solid3D) {
        for (int t : {TouchU(3), TouchL(4), TouchU(5), TouchL(5), TouchU(11), TouchL(11)}) SetCaptionPair(t, "");
        SetCaptionPair(TouchU(9), "Up");
        SetCaptionPair(TouchL(9), "Down");
        SetCaptionPair(TouchU(10), "Left");
        SetCaptionPair(TouchL(10), "Right");
    } else {
        SetCaptionPair(TouchU(3), "Elev X-Z");
        SetCaptionPair(TouchL(4), "No Grid");
        SetCaptionPair(TouchU(5), "Move");
        SetCaptionPair(TouchL(5), "Zoom");
        SetCaptionPair(TouchU(11), "Identify");
        SetCaptionPair(TouchL(11), "Measure");
    }
    // One count serves both directions, since the field is square.
    HorzGridIntervals = 10;
    ShowGrid = !solid3D;
    ResetGeometryView();
    if (solid3D) {
        // The 3-D view opens with an elevation of 18 degrees: 0.4 pi is 72 degrees measured from
        // the z axis, and the observer block shows 90 - 72.
        Azimuth = 0;
        PolarAngle = 0.4 * std::numbers::pi;
    }
    // WireMode and StoreFlag together encode the presentation. With StoreFlag false, WireMode
    // picks wire (true) or hidden (false); with StoreFlag true the elements are filled.
    WireMode = true;
    StoreFlag = TrackMode;
    ZoomBox = {};
    MeasureLine = {};
    ZoomMode = MoveMode = MeasureMode = Dragging = false;
    // Identification is the starting mouse mode. The press, move and release handlers do nothing
    // while it is set, so a drag has no effect until Move, Zoom or Measure is chosen.
    IdentifyMode = true;
    SetCursor(crArrow);
    ScaleLayout = -1;
    LayoutGraphWindow();
    KeepPointerIn(GeomWnd);
}

// Derives the pixels per metre and the lower left corner of the square panel. A half side of 300
// pixels and a field of 20 m give 600 / 20 = 30 pixels per metre. PanelBottom is a screen
// coordinate, so larger values lie lower.
void TGeomWnd::UpdatePanel() {
    ViewScale = 2.0 * CentrePanelHalfSide / FieldOfView();
    PanelLeft = CentrePanelX - CentrePanelHalfSide;
    PanelBottom = MainAxisY + CentrePanelHalfSide + GraphUnit20;
}

// Fits a square field round the surveyed positions now in the tables, so the lattice must be
// loaded and PlotPositions set beforehand. Position i is read at table index 2i - 1, and n is one
// more than PlotPositions because the last element also has an end point.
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
    // The largest of the three extents sets the field, so the lattice still fits when the view
    // changes from plan to elevation. The full dipole width added below leaves room for magnets at
    // the rim.
    const double w = std::max({std::fabs(xMax - xMin), std::fabs(yMax - yMin), std::fabs(zMax - zMin)});
    double field = NiceAxisStep(2 * ElemHalfWidthDipole + w);
    if (!(field > 0)) field = 1;  // a lattice of one point with zero widths still gets a field
    UpperHMax = UpperVMax = field;
    UpperHMin = 0;
    // Centres the lattice in the field. With x from -2 to 8 m and a field of 14 m the offset is
    // (14 - 10) / 2 + 2 = 4, so the ends land at 2 and 12, leaving 2 m free on either side.
    OffsetX = (field - (xMax - xMin)) / 2 - xMin;
    OffsetY = (field - (yMax - yMin)) / 2 - yMin;
    CentreZ = (zMax - zMin) / 2 - zMin;
    UpdatePanel();
    // The fitted offsets are kept as the zero point from which HandleTouch1U measures the shifts
    // shown in its dialog.
    DefaultOffsetX = OffsetX;
    DefaultOffsetY = OffsetY;
}

// Turns the point about the z axis by the azimuth, then tilts it by the polar angle; depth is
// dropped, which makes the projection parallel. Polar angle 0 gives (x, y), the plan; pi / 2 with
// azimuth 0 gives (x, z); pi / 2 with azimuth 1.5 pi gives (-y, z).
void TGeomWnd::Project(double x, double y, double z, double& u, double& v) const {
    const double cp = std::cos(Azimuth), sp = std::sin(Azimuth), ct = std::cos(PolarAngle), st = std::sin(PolarAngle);
    u = cp * x + sp * y;
    const double q = -sp * x + cp * y;
    v = ct * q + st * z;
}

// Sets the angles that belong to the view code and works out how far the projection moves the
// centre of the field. ScreenPoint subtracts these shifts, so this must run again after a change
// of view, angle, offset or field and before points are placed.
void TGeomWnd::ComputeCentreShifts() {
    const std::string code = ViewCode();
    // Only the 3-D view keeps the angles chosen by Turn. The flat views overwrite them, starting
    // from the plan with both angles zero.
    if (code != "G4") {
        Azimuth = 0;
        PolarAngle = 0;
    }
    if (code == "G2") PolarAngle = std::numbers::pi / 2;
    if (code == "G3") {
        Azimuth = 1.5 * std::numbers::pi;
        PolarAngle = std::numbers::pi / 2;
    }
    // The point with these coordinates lands in the middle of the panel at any angle, because
    // OffsetX + u - (u - xc) comes to half the field. In the plan view both shifts are zero.
    const double half = FieldOfView() / 2, xc = half - OffsetX, yc = half - OffsetY, zc = CentreZ;
    double u = 0, v = 0;
    Project(xc, yc, zc, u, v);
    CentreShiftU = u - xc;
    CentreShiftV = v - yc;
}

// Turns metres into pixels using the scale and corner left by UpdatePanel and the shifts left by
// ComputeCentreShifts. The vertical part is subtracted because screen y grows downwards while v
// grows upwards.
TPoint TGeomWnd::ScreenPoint(double x, double y, double z) const {
    double u = 0, v = 0;
    Project(x, y, z, u, v);
    return {PanelLeft + RoundInt((OffsetX + u - CentreShiftU) * ViewScale),
            PanelBottom - RoundInt((OffsetY + v - CentreShiftV) * ViewScale)};
}

// Loads graph g alone, at offset 0, over whatever the tables held. Success needs status 1 and at
// least one position; callers then take count - 1 as the number of elements, as count positions
// bound that many.
bool TGeomWnd::LoadGraph(int g, int& count) {
    int status = 0;
    LoadTempGraph(status, StoreBase, StoreBase + g, 0, count, ClipFirst, ClipLast, ElemHalfWidthDipole,
                  ElemHalfWidthQuad, ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid, ElemHalfWidthThinLens,
                  ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, StoreFlag, 1);
    return status == 1 && count >= 1;
}

// Loads the shown lattices one behind the other into the same tables for the 3-D view.
// GraphJoins[k] holds the position where lattice k ends: counts of 40 and 25 give 0, 40, 65 and
// PlotPositions 64. Returns false when nothing was loaded or a graph could not be read.
bool TGeomWnd::LoadJoinedGraphs() {
    GraphJoins.fill(0);
    const int first = AllGraphs ? 1 : CurrentGraph, last = AllGraphs ? GraphCount : CurrentGraph;
    int shown = 0;
    for (int g = first; g <= last; ++g) {
        const int offset = GraphJoins[static_cast<std::size_t>(shown)];
        // The size is checked before loading, so that a lattice too long for the remaining room is
        // never written to the tables.
        const int slots = StoredGraphSlotCount(StoreBase + g);
        // A lattice that would run past the tables is left out, with those after it.
        if (slots > 0 && offset + slots > MaxPositions - 2) break;
        int status = 0, count = 0;
        LoadTempGraph(status, StoreBase, StoreBase + g, offset, count, ClipFirst, ClipLast, ElemHalfWidthDipole,
                      ElemHalfWidthQuad, ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid,
                      ElemHalfWidthThinLens, ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, StoreFlag,
                      1);
        if (status != 1 || count < 1) {
            LoadShownGraph(g);  // reads it once more and, failing again, removes it with the warning
            return false;
        }
        ++shown;
        GraphJoins[static_cast<std::size_t>(shown)] = offset + count;
    }
    JoinedShown = shown;
    // The last position closes the last element, hence one less than the total; the lower bound of
    // 0 covers the case in which no lattice was loaded.
    PlotPositions = std::max(GraphJoins[static_cast<std::size_t>(shown)] - 1, 0);
    RangeFirst = 1;
    RangeLast = PlotPositions;
    // The notice is posted rather than shown, since this runs in the middle of a paint.
    // JoinNoticeCount stops a repaint with the same number of lattices from posting it again.
    if (shown < last - first + 1 && JoinNoticeCount != shown) {
        JoinNoticeCount = shown;
        PostMessage(this, WM_GEOM_JOIN_NOTICE, shown, last - first + 1);
    }
    return shown > 0;
}

// Names the presentation that the next press of touch 4 gives, not the present one. The cases must
// stay in step with the cycle in HandleTouch4U: wire, hidden, fill in the flat views, and wire,
// hidden, shade, colour fill in 3-D.
std::string TGeomWnd::NextPresentationCaption() const {
    if (TrackMode) return "";
    if (!StoreFlag) return WireMode ? "Hidden" : Is3D() ? "Shade" : "Fill";
    if (Is3D() && MonochromeOutput) return "Fill";
    return "Wire";
}

namespace {

// The colours of the solids, as the three-dimensional view's legend lists them.
struct TSolidLegendEntry {
    const char* text;
    TColor colour;
};
// The count of seven is repeated in the loop of PaintObserverBlock and in the slot width of
// PrintSolidLegend, so a new entry needs changes there too.
const TSolidLegendEntry SolidLegend[7] = {
    {"Quadrupoles", RGB(0xF0, 0, 0)},       {"Dipoles and bends", RGB(0, 0xF0, 0xF0)},
    {"Sextupoles", RGB(0xF0, 0xF0, 0)},     {"Skew quads+solenoids", RGB(0, 0xF0, 0)},
    {"RF equipment", RGB(0xFF, 0xAF, 0x0A)}, {"Monitors, correctors", RGB(0xF0, 0, 0xF0)},
    {"Multipoles", RGB(0xD0, 0xD0, 0xD0)}};

}  // namespace

// Writes the angles beside the 3-D view and, for a colour fill only, the colour key below them.
void TGeomWnd::PaintObserverBlock(TCanvas& c) {
    const int x = GraphUnit800 + GraphUnit40;
    auto line = [&](int y, const std::string& text) {
        TRect r{x, y, x + GraphUnit200, y + GraphUnit20};
        c.DrawText(text, r, DT_SINGLELINE | DT_VCENTER);
    };
    auto degrees = [](double rad) {
        std::string t = FixedText(rad * 180 / std::numbers::pi, 5, 2);
        t.erase(0, t.find_first_not_of(' '));
        return t;
    };
    line(GraphUnit20, "Position of Observer:");
    line(GraphUnit50, "Azimuthal angle= " + degrees(Azimuth) + " deg");
    // Elevation is counted from the horizontal plane while PolarAngle is counted from the z axis,
    // so a polar angle of 72 degrees reads as 18.00.
    line(2 * GraphUnit40, "Elevation angle= " + degrees(std::numbers::pi / 2 - PolarAngle) + " deg");
    // Wire, hidden and shaded views do not use these colours, so the key would mislead there.
    if (MonochromeOutput || !StoreFlag) return;
    const int y0 = 3 * GraphUnit40;
    c.Pen().SetColor(clWhite);
    c.Pen().SetWidth(1);
    c.MoveTo(x, y0);
    c.LineTo(x + GraphUnit200, y0);
    for (int k = 0; k < 7; ++k) {
        const int y = y0 + k * GraphUnit20;
        c.SetBkMode(TRANSPARENT);
        c.TextOut(x, y, SolidLegend[k].text);
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(SolidLegend[k].colour);
        const int sx = x + GraphUnit100 + GraphUnit50;
        c.FillRect(TRect{sx, y + GraphUnit2, sx + GraphUnit20, y + GraphUnit10});
    }
}

void TGeomWnd::PrintSolidLegend(TCanvas& c, int top) {
    // One row under the printed title across the print width: each entry its text and a swatch PrntLen1 high.
    c.Font().Assign(PrintFont15);
    c.Font().SetColor(PrinterColourText);
    c.SetBkMode(TRANSPARENT);
    // Each slot is split into text, swatch and gap. With a print width of 2100 and PrntLen1 of 50
    // a slot is 300 wide: 200 for the text, 50 for the swatch and 50 left free before the next
    // entry.
    const int slot = PrntWidth / 7;
    int x = PrntLeft;
    for (const TSolidLegendEntry& e : SolidLegend) {
        const int textRight = x + slot - 2 * PrntLen1;
        TRect box{x, top, textRight, top + PrntLen1};
        c.DrawText(e.text, box, DT_SINGLELINE | DT_VCENTER);
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(e.colour);
        c.FillRect(TRect{textRight, top, textRight + PrntLen1, top + PrntLen1});
        x += slot;
    }
}

// Repaints from the background up: grid, headings, then the lattices, so the elements cover the
// grid lines. The lattices are loaded from the store afresh at each paint, which leaves the tables
// and the range holding the last one drawn.
void TGeomWnd::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
    UpdatePanel();
    TCanvas& c = Graph->Canvas();
    const int side = 2 * CentrePanelHalfSide;
    const bool solid3D = Is3D();
    if (ShowGrid && !solid3D)
        DrawGraphGrid(c, ScreenPenGrid, ScreenPenGrid, false, false, PanelLeft, PanelBottom, 0, side, 0, side,
                      HorzGridIntervals, HorzGridIntervals);
    c.Font().Assign(GraphFont);
    c.Font().SetColor(ScreenColourText);
    c.SetBkMode(TRANSPARENT);
    const std::string code = ViewCode();
    const char* title = code == "G2"   ? "ELEVATION X-Z"
                        : code == "G3" ? "SIDE ELEV.Y-Z"
                        : code == "G4" ? "3-D VIEW"
                                       : "PLAN VIEW X-Y";
    TRect r{GraphUnit20, GraphUnit20, GraphUnit20 + GraphUnit200, 2 * GraphUnit20};
    c.DrawText(title, r, DT_SINGLELINE | DT_VCENTER);
    c.TextOut(GraphUnit20, GraphUnit50, "Parallel projection");
    if (ShowGrid && !solid3D && HorzGridIntervals > 0) {
        std::string step = FixedText(FieldOfView() / HorzGridIntervals, 9, 3);
        step.erase(0, step.find_first_not_of(' '));
        c.TextOut(GraphUnit20, 2 * GraphUnit40, "Grid step " + step + " m");
    }
    if (solid3D) PaintObserverBlock(c);
    // Cleared at each paint, so a width corrected since the last one no longer counts as too wide.
    DipoleStatus = 0;
    if (GraphCount <= 0) {
        PaintFooter();
        return;
    }
    // Ends left by an earlier joined load must not be taken for joins while the flat views draw
    // one lattice at a time.
    GraphJoins.fill(0);
    const int dash = GraphUnit4, gap = GraphUnit4 + GraphUnit2;
    int status = 0;
    if (solid3D) {
        if (!LoadJoinedGraphs()) return;
        // The fit reads the survey tables and PlotPositions, so it has to follow the load, and the
        // centre shifts have to follow the fit. The 3-D view is therefore refitted at every paint
        // and keeps no zoom or move.
        ResetGeometryView();
        UpdatePanel();
        ComputeCentreShifts();
        // The mode is 1 for wire, 2 for hidden, 3 for a flat fill and 4 for filled solids in 3-D.
        DrawMode = StoreFlag ? 4 : WireMode ? 1 : 2;
        if (ShowRadiation) DrawRadiationFans(c, ScreenPenLine1, false, DrawMode, RangeFirst, RangeLast);
        DrawLatticeSolids(c, ScreenPenLine1, false, DrawMode, RangeFirst, RangeLast, dash, gap, status);
    } else {
        ComputeCentreShifts();
        const int first = AllGraphs ? 1 : CurrentGraph, last = AllGraphs ? GraphCount : CurrentGraph;
        // Drawing stops at the first lattice with a dipole that is too wide; the later ones wait
        // for the repaint that follows the width dialog.
        for (int g = first; g <= last && status != DipoleTooWide; ++g) {
            int count = 0;
            if (!LoadGraph(g, count)) {
                LoadShownGraph(g);  // reads it once more and, failing again, removes it with the warning
                return;
            }
            // One element fewer than positions, capped so that the end point of the last element,
            // at PlotPositions + 1, still lies within the tables.
            PlotPositions = std::min(count - 1, MaxPositions - 2);
            RangeFirst = ClipFirst;
            RangeLast = std::min(ClipLast, PlotPositions);
            if (TrackMode) {
                // Loading a trajectory also brings in its stored fill flag. It is set again here
                // so that the current lattice, drawn after the loop, comes out filled.
                StoreFlag = true;
                DrawTrackedOrbit(c, GraphPen(g), PlotPositions);
                continue;
            }
            DrawMode = StoreFlag ? 3 : WireMode ? 1 : 2;
            if (ShowRadiation) DrawRadiationFans(c, GraphPen(g), false, DrawMode, RangeFirst, RangeLast);
            DrawLatticeSolids(c, GraphPen(g), false, DrawMode, RangeFirst, RangeLast, dash, gap, status);
        }
        if (TrackMode && status != DipoleTooWide) {
            // The current lattice, filled, over the trajectories.
            PlotPositions = UnitCount;
            RangeFirst = 1;
            RangeLast = UnitCount;
            DrawMode = StoreFlag ? 3 : WireMode ? 1 : 2;
            DrawLatticeSolids(c, ScreenPenLine4, false, DrawMode, 1, UnitCount, dash, gap, status);
        }
    }
    PaintFooter();
    // The question and the dialog it leads to come once this paint is over.
    if (status == DipoleTooWide) {
        DipoleStatus = status;
        PostMessage(this, WM_GEOM_DIPOLE_TOO_WIDE);
    }
}

// Shows the two messages that painting only posts, because a message box opened inside a paint
// could trigger another one. Everything else goes on to the base window.
void TGeomWnd::WndProc(TMessage& msg) {
    if (msg.Msg == WM_GEOM_DIPOLE_TOO_WIDE) {
        MessageBox("A dipole is too wide and its end faces slope sufficiently to meet and cross.\r\nPlease reduce "
                   "dipole halfwidth in next dialogue box.",
                   "PLEASE REDUCE DIPOLE HALFWIDTH", MB_OK);
        // Leads straight into the width dialog, and accepting it repaints, so a dipole that is
        // still too wide brings the question back. With all lattices shown, the user is told to
        // select a single one instead.
        HandleTouch2L();
        return;
    }
    if (msg.Msg == WM_GEOM_JOIN_NOTICE) {
        // WParam carries the number of lattices shown and LParam the number wanted, as posted by
        // LoadJoinedGraphs.
        MessageBox("The tables hold " + std::to_string(msg.WParam) + " of the " + std::to_string(msg.LParam) +
                       " stored lattices laid end to end; only these are shown.",
                   "INFORMATION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    TGraphWindow::WndProc(msg);
}

// The footer is cleared before the count is tested, so the legend disappears along with the last
// graph.
void TGeomWnd::PaintFooter() {
    ClearBox(*GraphFooter, ScreenColourBackground);
    if (GraphCount <= 0) return;
    const std::string code = ViewCode();
    const char* prefix = code == "G2" ? "Elev " : code == "G3" ? "Side " : code == "G4" ? "Line " : "Plan ";
    DrawGraphLegend(GraphFooter->Canvas(), GraphFont, ScreenColourText, prefix, code == "G4" ? 0 : 1, -GraphUnit10,
                    0, RightPanelX);
}

bool TGeomWnd::NeedsGraph(const char* text) {
    if (GraphCount > 0) return true;
    MessageBox(text, "NO ACTION", MB_OK | MB_ICONINFORMATION);
    return false;
}

// Steps through plan, X-Z elevation, Y-Z elevation and back to the plan. The code is set before
// RenewCaptions, which reads it to name the following view. The identification box is hidden
// because its element moves on the screen.
void TGeomWnd::HandleTouch3U() {
    if (Is3D()) return;
    if (!NeedsGraph("There is no graph left in the memory to adjust.")) return;
    const std::string code = ViewCode();
    const char* next = code == "G1" ? "G2" : code == "G2" ? "G3" : "G1";
    SetDisplayCode(next);
    RenewCaptions();
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

// Brings the captions of touches 3 and 4 in line with the view and the graph shown. It loads a
// graph to do so, which overwrites the tables, so a caller must not count on what they held
// before.
void TGeomWnd::RenewCaptions() {
    if (!Is3D()) {
        const std::string code = ViewCode();
        SetCaptionPair(TouchU(3), code == "G1" ? "Elev X-Z" : code == "G2" ? "Side Y-Z" : "Plan X-Y");
        RefreshTouch(TouchU(3));
    }
    if (GraphCount >= 1 && !TrackMode) {
        int count = 0;
        LoadGraph(AllGraphs && Is3D() ? GraphCount : CurrentGraph, count);  // the fill flag of the graph shown
    }
    SetCaptionPair(TouchU(4), NextPresentationCaption());
    RefreshTouch(TouchU(4));
}

// Moves the graph on to its next presentation and saves it, so the fill flag stays with that graph
// in the store. Trajectories take no part, since PaintPlot forces their flag.
void TGeomWnd::HandleTouch4U() {
    if (TrackMode) return;
    if (!NeedsGraph("There is no graph left in the memory to adjust.")) return;
    if (AllGraphs && !Is3D()) {
        MessageBox("Select lattice graphs individually to modify presentation. Select \"Single\" and restart.",
                   "NO ACTION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // With all lattices in 3-D the flag of the last graph is the one edited, the same graph
    // RenewCaptions reads for the caption.
    const int g = AllGraphs ? GraphCount : CurrentGraph;
    int count = 0;
    if (!LoadGraph(g, count)) {
        LoadShownGraph(g);
        return;
    }
    if (!StoreFlag && WireMode) {
        WireMode = false;  // wire -> hidden
    } else if (!StoreFlag) {
        // WireMode is set along with the fill flag so that the pair leaves the hidden state
        // completely. In 3-D the first filled stage is the monochrome shade, and colour comes with
        // the next press.
        StoreFlag = WireMode = true;  // hidden -> fill (or shade)
        if (Is3D()) MonochromeOutput = true;
    } else if (Is3D() && MonochromeOutput) {
        MonochromeOutput = false;  // shade -> colour fill
    } else {
        StoreFlag = false;  // fill -> wire
        WireMode = true;
    }
    // The last paint may have left the length of several joined lattices here. SaveGraph must find
    // the length of the graph just loaded.
    PlotPositions = count - 1;
    SaveGraph(g);
    SetCaptionPair(TouchU(4), NextPresentationCaption());
    RefreshTouch(TouchU(4));
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

// Edits field, shift, grid and line widths through local copies, so leaving the dialog without OK
// changes nothing.
void TGeomWnd::HandleTouch1U() {
    if (Is3D()) return;
    double shiftX = DefaultOffsetX - OffsetX, shiftY = DefaultOffsetY - OffsetY;
    const int shownIntervals = ShowGrid ? HorzGridIntervals : 0;
    // Without a grid the whole field counts as one interval. A field of 25 m is offered as 2.5 m
    // with ten intervals, or as 25 m with none.
    double spacing = shownIntervals > 0 ? FieldOfView() / shownIntervals : FieldOfView();
    int intervals = shownIntervals, lineWidth = GraphLineWidth, gridWidth = GridLineWidth;
    bool reset = false;
    if (ExecZoomDlg(this, reset, spacing, shiftX, shiftY, lineWidth, gridWidth, intervals) != mrOk) return;
    if (reset) {
        HorzGridIntervals = 10;
        ShowGrid = true;
        ResetGeometryView();
        GraphLineWidth = GridLineWidth = 1;
    } else {
        ShowGrid = intervals > 0;
        if (ShowGrid) HorzGridIntervals = intervals;
        // Inverse of the spacing offered above: 10 x 2.5 m and, with the grid off, 1 x 25 m both
        // give 25 m. The lower bound of 1 keeps the field from becoming zero when no intervals are
        // asked for.
        const double field = std::max(intervals, 1) * spacing;
        UpperHMax = UpperVMax = field;
        // Undoes the subtraction made when the dialog was filled, so unchanged shifts give back
        // the same offsets.
        OffsetX = DefaultOffsetX - shiftX;
        OffsetY = DefaultOffsetY - shiftY;
        ViewScale = 2.0 * CentrePanelHalfSide / field;
        GraphLineWidth = lineWidth;
        GridLineWidth = gridWidth;
    }
    // The line width is shared by all graphs, so it is copied into the numbered pens and the
    // general one; the grid pen has its own.
    for (TPenSpec* pen : {&ScreenPenLine1, &ScreenPenLine2, &ScreenPenLine3, &ScreenPenLine4, &ScreenPenLine5,
                          &ScreenPenLine6, &ScreenPenLine7, &ScreenPenLine8, &ScreenPenGeneral})
        pen->Width = GraphLineWidth;
    ScreenPenGrid.Width = GridLineWidth;
    SetCaptionPair(TouchL(4), ShowGrid ? "No Grid" : "Grid");
    RefreshTouch(TouchL(4));
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

// Common entry for commands that change one stored graph. It refuses with a message when there is
// no graph or when all are shown together, and on success leaves the current graph loaded with its
// position count.
bool TGeomWnd::LoadSingleGraph(const char* none, const std::string& what, int& count) {
    if (!NeedsGraph(none)) return false;
    if (AllGraphs) {
        MessageBox("Select lattice graphs individually to " + what + ".  Select \"Single\" and restart.", "NO ACTION",
                   MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (LoadGraph(CurrentGraph, count)) return true;
    LoadShownGraph(CurrentGraph);
    return false;
}

void TGeomWnd::HandleTouch2U() {
    if (Is3D()) return;
    int count = 0;
    if (!LoadSingleGraph("There is no graph left in the memory to display.", "change the range displayed", count))
        return;
    // A graph with 41 positions has 40 elements, so a stored end beyond 40 is cut back before the
    // dialog shows it.
    int first = ClipFirst, last = std::min(ClipLast, count - 1);
    if (ExecLatRangeDlg(this, first, last) != mrOk) return;
    // The range is written into the graph with it.
    RangeFirst = ClipFirst = first;
    RangeLast = ClipLast = last;
    PlotPositions = count - 1;
    SaveGraph(CurrentGraph);
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

// Edits the nine half widths of the current graph, then saves them with it. It is also where the
// message about a dipole that is too wide leads.
void TGeomWnd::HandleTouch2L() {
    int count = 0;
    if (!LoadSingleGraph("There is no graph left in the memory to adjust.", "set magnet widths", count)) return;
    double* shared[9] = {&ElemHalfWidthDipole, &ElemHalfWidthQuad,  &ElemHalfWidthSext,
                         &ElemHalfWidthRF,     &ElemHalfWidthSolenoid, &ElemHalfWidthThinLens,
                         &ElemHalfWidthMonitor, &ElemHalfWidthEBend, &ElemHalfWidthEQuad};
    // The dialog works on copies, so a cancelled edit leaves the shared widths untouched. The
    // order of the nine entries must be the same in the shared list, the defaults list and the
    // dialog, because they are matched by index alone.
    std::array<double, 9> values{};
    for (std::size_t k = 0; k < 9; ++k) values[k] = *shared[k];
    std::array<double*, 9> edited{};
    for (std::size_t k = 0; k < 9; ++k) edited[k] = &values[k];
    if (ExecWidth_Dlg(this, edited) != mrOk) return;
    for (std::size_t k = 0; k < 9; ++k) *shared[k] = values[k];
    // Kept as the defaults too, so that a later lattice reset keeps them.
    TSettings& s = Settings;
    double* defaults[9] = {&s.DefHalfWidthDipole, &s.DefHalfWidthQuad,     &s.DefHalfWidthSext,
                           &s.DefHalfWidthRF,     &s.DefHalfWidthSolenoid, &s.DefHalfWidthThinLens,
                           &s.DefHalfWidthMonitor, &s.DefHalfWidthEBend,   &s.DefHalfWidthEQuad};
    for (std::size_t k = 0; k < 9; ++k) *defaults[k] = values[k];
    PlotPositions = count - 1;
    SaveGraph(CurrentGraph);
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGeomWnd::HandleTouch4L() {
    if (Is3D()) return;
    // Only the visibility changes; HorzGridIntervals is kept, so the grid comes back with the same
    // spacing.
    ShowGrid = !ShowGrid;
    SetCaptionPair(TouchL(4), ShowGrid ? "No Grid" : "Grid");
    RefreshTouch(TouchL(4));
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGeomWnd::HandleTouch6U() {
    TGraphWindow::HandleTouch6U();
    if (!AllGraphs) RenewCaptions();
}

void TGeomWnd::HandleTouch6L() {
    if (!SynchrotronRadiationOn) return;
    ShowRadiation = !ShowRadiation;
    SetCaptionPair(TouchL(6), ShowRadiation ? "SR off" : "SR on");
    RefreshTouch(TouchL(6));
    RepaintPlot();
}

void TGeomWnd::HandleTouch7U() {
    TGraphWindow::HandleTouch7U();
    // Called after the base handler, because the caption has to follow the fill flag of whichever
    // graph that handler leaves current.
    RenewCaptions();
}

void TGeomWnd::HandleTouch7L() {
    TGraphWindow::HandleTouch7L();
    RenewCaptions();
}

// Turns the 3-D view by the given steps and repaints; the flat views ignore it, as their angles
// are fixed by the view code.
void TGeomWnd::Turn(double dTheta, double dPhi) {
    if (!Is3D()) return;
    const double pi = std::numbers::pi;
    // The polar angle stops at 0 and pi, so the view cannot tip over. From the opening 1.2566,
    // twelve steps up leave 0.0002 and the thirteenth stops at 0, straight above.
    PolarAngle = std::clamp(PolarAngle + dTheta, 0.0, pi);
    Azimuth += dPhi;
    if (Azimuth < 0) Azimuth = 2 * pi;
    if (Azimuth > 2 * pi) Azimuth = 0;
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

constexpr double TurnStep = 0.1047;  // [rad], six degrees
// "Up" lowers the polar angle, which raises the elevation shown in the observer block.
void TGeomWnd::HandleTouch9U() { Turn(-TurnStep, 0); }
void TGeomWnd::HandleTouch9L() { Turn(TurnStep, 0); }
void TGeomWnd::HandleTouch10U() { Turn(0, -TurnStep); }
void TGeomWnd::HandleTouch10L() { Turn(0, TurnStep); }

void TGeomWnd::HandleTouch5U() {
    if (!NeedsGraph("There is no graph left in the memory to adjust.")) return;
    if (Is3D()) return;
    if (IdentBox->Visible()) OnClick_Hide();
    MoveMode = true;
    // The drag modes exclude one another, and IdentifyMode has to be cleared as well, since the
    // mouse handlers return at once while it is set.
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

// The base handler conducts the dialogue and leaves its outcome in OutputConfirmed; nothing is
// printed without it.
void TGeomWnd::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (!OutputConfirmed) return;
    if (Is3D()) PrintGeometry3D();
    else PrintGeometry2D();
}

// The title takes a band three PrntLen1 high. PrintGeometry3D starts its colour key exactly that
// far below the title's top.
void TGeomWnd::PrintTitle(TCanvas& c, const std::string& title, int top) {
    c.Font().Assign(PrintFont20);
    c.Font().SetColor(PrinterColourText);
    c.SetBkMode(TRANSPARENT);
    TRect band{PrntLeft, top, PrntLeft + PrntWidth, top + 3 * PrntLen1};
    c.DrawText(title, band, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
}

// Prints the flat view with the same loop as PaintPlot, using printer pens. Once StartGraphPrint
// has succeeded, each way out has to pass through EndDoc.
void TGeomWnd::PrintGeometry2D() {
    if (!StartGraphPrint()) return;
    TPrinter& printer = *Printer();
    TCanvas& c = printer.Canvas();
    int field = 0, left = 0, bottom = 0;
    PrintedField(field, left, bottom);
    if (ShowGrid)
        DrawGraphGrid(c, PrinterPenGrid, PrinterPenGrid, false, false, left, bottom, 0, field, 0, field,
                      HorzGridIntervals, HorzGridIntervals);
    const std::string code = ViewCode();
    std::string title = code == "G2" ? "ELEVATION X-Z" : code == "G3" ? "SIDE ELEV.Y-Z" : "PLAN VIEW X-Y";
    if (ShowGrid && HorzGridIntervals > 0)
        title += "  [grid step =" + FixedText(FieldOfView() / HorzGridIntervals, 9, 3) + " m]";
    PrintTitle(c, title, bottom + 2 * PrntLen1);
    ComputeCentreShifts();
    const int first = AllGraphs ? 1 : CurrentGraph, last = AllGraphs ? GraphCount : CurrentGraph;
    static const TPenSpec* pens[8] = {&PrinterPenLine1, &PrinterPenLine2, &PrinterPenLine3, &PrinterPenLine4,
                                      &PrinterPenLine5, &PrinterPenLine6, &PrinterPenLine7, &PrinterPenLine8};
    int status = 0;
    for (int g = first; g <= last && status != DipoleTooWide; ++g) {
        int count = 0;
        if (!LoadGraph(g, count)) {
            // The print job is closed before the warning appears, so it does not stay open while
            // the message waits for an answer.
            printer.EndDoc();
            LoadShownGraph(g);  // removes the unreadable graph with the warning
            return;
        }
        // Graphs 1 to 8 have pens of their own and later ones share the general pen. Monochrome
        // output overrides both with black.
        const TPenSpec& pen = MonochromeOutput ? PrinterBlackPen : g <= 8 ? *pens[g - 1] : PrinterPenGeneral;
        PlotPositions = std::min(count - 1, MaxPositions - 2);
        RangeFirst = ClipFirst;
        RangeLast = std::min(ClipLast, PlotPositions);
        if (TrackMode) {
            DrawTrackedOrbit(c, pen, PlotPositions, true);
            continue;
        }
        DrawLatticeSolids(c, pen, true, StoreFlag ? 3 : WireMode ? 1 : 2, RangeFirst, RangeLast, PrntLenHalf,
                          PrntLen1, status);
    }
    // The lattice under the trajectories is printed filled whatever StoreFlag says, since loading
    // the trajectories may have changed it.
    if (TrackMode && status != DipoleTooWide)
        DrawLatticeSolids(c, PrinterPenGeneral, true, 3, 1, UnitCount, PrntLenHalf, PrntLen1, status);
    printer.EndDoc();
}

// Prints the joined lattices as solids. Load, fit and centre shifts follow the same order as in
// PaintPlot, and the page is closed even when no lattice could be loaded.
void TGeomWnd::PrintGeometry3D() {
    if (!StartGraphPrint()) return;
    TPrinter& printer = *Printer();
    TCanvas& c = printer.Canvas();
    int field = 0, left = 0, bottom = 0;
    PrintedField(field, left, bottom);
    PrintTitle(c, "3-D VIEW PARALLEL PROJECTION", bottom);
    if (GraphCount > 0 && !MonochromeOutput && StoreFlag) PrintSolidLegend(c, bottom + 3 * PrntLen1);
    if (GraphCount > 0 && LoadJoinedGraphs()) {
        ResetGeometryView();
        UpdatePanel();
        ComputeCentreShifts();
        int status = 0;
        DrawLatticeSolids(c, PrinterPenGeneral, true, StoreFlag ? 4 : WireMode ? 1 : 2, RangeFirst, RangeLast,
                          PrntLenHalf, PrntLen1, status);
    }
    printer.EndDoc();
}

void TGeomWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    // This value stands if no writer is installed, so the user gets an error text instead of
    // silence. Only a result of 1 ends without a message.
    int result = 3;
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, RangeFirst, RangeLast, UpperVMax, LowerVMax, Azimuth, PolarAngle, FieldOfView(), OffsetX,
              OffsetY, CentreZ, AllGraphs ? GraphCount : CurrentGraph, PlotPositions, AllGraphs, TrackMode,
              Settings.EpsPath, WireMode, ShowGrid, ShowLower, ShowDispersion, HorzGridIntervals, HorzGridIntervals);
    if (result == 1) return;
    MessageBox(EpsResultText(result), "ERROR", MB_OK);
}

// The other mode flags may stay set: the mouse handlers test IdentifyMode first, so it takes
// precedence over them.
void TGeomWnd::HandleTouch11U() {
    IdentifyMode = true;
    SetCursor(crArrow);
}

void TGeomWnd::HandleTouch11L() {
    if (Is3D()) return;
    if (!NeedsGraph("There is no graph left in the memory to measure.")) return;
    if (IdentBox->Visible()) OnClick_Hide();
    MeasureMode = true;
    ZoomMode = MoveMode = IdentifyMode = false;
    SetCursor(crCross);
}

// Keeps a drag that leaves the window on its edge, so boxes and lines end inside the drawing area.
void TGeomWnd::ClampToGraph(int& x, int& y) const {
    x = std::clamp(x, 0, GraphWidth);
    y = std::clamp(y, 0, GraphAreaHeight);
}

// With the inverting pen mode a second drawing of the same box restores the pixels beneath.
// Callers therefore draw once to erase, change ZoomBox, and draw again. Copy mode is put back
// because later drawing on this canvas expects it.
void TGeomWnd::DrawRubberBox(TCanvas& c) {
    c.Pen().SetColor(clBlack);
    c.Pen().SetWidth(1);
    c.Pen().SetMode(pmNotXor);
    c.Brush().SetStyle(bsClear);
    c.Polygon({ZoomBox[0], ZoomBox[1], ZoomBox[2], ZoomBox[3]});
    c.Pen().SetMode(pmCopy);
    c.Brush().SetStyle(bsSolid);
}

// Inverts its pixels like the rubber box, so it must be drawn again with unchanged end points to
// remove it.
void TGeomWnd::DrawMeasureLine(TCanvas& c) {
    c.Pen().SetColor(clBlack);
    c.Pen().SetWidth(1);
    c.Pen().SetMode(pmNotXor);
    c.Brush().SetStyle(bsClear);
    c.MoveTo(MeasureLine[0].X, MeasureLine[0].Y);
    c.LineTo(MeasureLine[1].X, MeasureLine[1].Y);
    c.Pen().SetMode(pmCopy);
    c.Brush().SetStyle(bsSolid);
}

// Writes the length at the middle of the line. A line of 30 by 40 pixels at 25 pixels per metre is
// 50 / 25 = 2.0000 m. Calling it with the background colour paints the old text out; a line of
// zero length has no label.
void TGeomWnd::DrawMeasureLabel(TCanvas& c, TColor colour) {
    const double dx = MeasureLine[1].X - MeasureLine[0].X, dy = MeasureLine[1].Y - MeasureLine[0].Y;
    if (dx == 0 && dy == 0) return;
    std::string text = FixedText(std::sqrt(dx * dx + dy * dy) / ViewScale, 10, 4);
    text.erase(0, text.find_first_not_of(' '));
    c.Font().Assign(GraphFont);
    c.Font().SetColor(colour);
    c.SetBkMode(TRANSPARENT);
    c.TextOut(RoundInt((MeasureLine[0].X + MeasureLine[1].X) * 0.5),
              RoundInt((MeasureLine[0].Y + MeasureLine[1].Y) * 0.5), text + " [m]");
}

void TGeomWnd::OnMsDwn_Graph(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphWindow::OnMsDwn_Graph(button, shift, x, y);
    if (button != mbLeft || IdentifyMode || Is3D()) return;
    TCanvas& c = Graph->Canvas();
    // The last measuring line and its label go.
    DrawMeasureLine(c);
    DrawMeasureLabel(c, ScreenColourBackground);
    ClampToGraph(x, y);
    // All corners start at the pressed point. Corner 0 stays there as the anchor for the whole
    // drag, for zooming as for moving.
    if (ZoomMode || MoveMode)
        ZoomBox.fill({x, y});
    else
        MeasureLine.fill({x, y});
    Dragging = true;
}

void TGeomWnd::OnMsMove_Graph(TShiftState, int x, int y) {
    if (!Dragging || IdentifyMode || Is3D()) return;
    ClampToGraph(x, y);
    TCanvas& c = Graph->Canvas();
    if (ZoomMode) {
        // Erases the box at its old corners, which must happen before ZoomBox changes.
        DrawRubberBox(c);
        const TPoint s = ZoomBox[0];
        ZoomBox = {s, TPoint{x, s.Y}, TPoint{x, y}, TPoint{s.X, y}};
        DrawRubberBox(c);
        // The cursor follows the dragged diagonal. Down and right gives a positive product, as
        // does up and left; the other two directions give a negative one.
        SetCursor((x - s.X) * (y - s.Y) > 0 ? crSizeNWSE : crSizeNESW);
    } else if (MoveMode) {
        // A move draws nothing on the way; the view shifts when the button is released.
        ZoomBox[2] = {x, y};
    } else if (MeasureMode) {
        DrawMeasureLine(c);
        MeasureLine[1] = {x, y};
        DrawMeasureLine(c);
    }
}

// Ends a drag and carries out what the mode asks for: zoom after a question, shift the view, or
// fix the measuring line with its length.
void TGeomWnd::OnMsUp_Graph(TMouseButton button, TShiftState, int x, int y) {
    if (IdentifyMode || Is3D() || (button != mbLeft && !Dragging)) return;
    Dragging = false;
    ClampToGraph(x, y);
    TCanvas& c = Graph->Canvas();
    if (ZoomMode) {
        DrawRubberBox(c);
        const TPoint s = ZoomBox[0];
        const int left = std::min(s.X, x), right = std::max(s.X, x), top = std::min(s.Y, y),
                  bottom = std::max(s.Y, y);
        // The corners are put in order, starting at the top left, so that a box dragged in any
        // direction gives the same field.
        ZoomBox = {TPoint{left, top}, TPoint{right, top}, TPoint{right, bottom}, TPoint{left, bottom}};
        DrawRubberBox(c);
        const int larger = std::max(right - left, bottom - top);
        // A box smaller than 10 pixels both ways counts as a mere click: no question is asked, and
        // the repaint below removes it.
        if (larger >= 10) {
            const int answer = MessageBox(
                "Click \"YES\" to zoom to box.\r\nClick \"NO\" to reset defaults.\r\nClick \"Cancel\" to cancel.",
                "PLEASE CONFIRM", MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDYES) {
                // The longer side becomes the side of the square field, so the whole box stays
                // visible. 150 pixels at 30 pixels per metre give 5 m.
                double field = larger / ViewScale;
                if (field < MinimumField) {
                    field = MinimumField;
                    MessageBox("Requested field size is below allowable minimum of 20 cm.\r\nGrid size will be "
                               "adjusted to give a 20 cm field of view.",
                               "MAXIMUM MAGNIFICATION", MB_OK | MB_ICONINFORMATION);
                }
                // Moves the lower left corner of the box to that of the panel. The offsets must be
                // changed before ViewScale, because the pixel distances belong to the old scale:
                // 150 pixels from the panel's edge at 30 pixels per metre take 5 m off OffsetX.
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
        // The repaint wipes any measuring line, so its record shrinks to a point. Otherwise the
        // next press would invert the old line back onto the screen.
        MeasureLine.fill({x, y});
        RepaintPlot();
    } else if (MoveMode) {
        // Shifts the view by the drag in metres: 60 pixels to the right at 30 pixels per metre add
        // 2 m. The vertical sign is reversed because screen y grows downwards. A click without
        // movement shifts nothing.
        OffsetX += (x - ZoomBox[0].X) / ViewScale;
        OffsetY -= (y - ZoomBox[0].Y) / ViewScale;
        MeasureLine.fill({x, y});
        RepaintPlot();
    } else if (MeasureMode) {
        DrawMeasureLine(c);
        MeasureLine[1] = {x, y};
        DrawMeasureLine(c);
        DrawMeasureLabel(c, clWhite);
    }
}

// Looks for the element under the pointer. The tables may hold another graph since the last paint,
// so the graph is loaded and the projection worked out again before the search.
void TGeomWnd::OnDblClick_Graph() {
    if (!IdentifyMode) return;
    if (!NeedsGraph("There is no graph left in the memory to display.")) return;
    if (Is3D()) {
        if (!LoadJoinedGraphs()) return;
        ResetGeometryView();
        UpdatePanel();
        ComputeCentreShifts();
        IdentifyElementAt(PlotPositions);
        return;
    }
    ComputeCentreShifts();
    // Over trajectories only the current lattice can be identified, so the range covers its
    // elements and no stored graph is loaded.
    if (TrackMode) {
        RangeFirst = 1;
        RangeLast = UnitCount;
        IdentifyElementAt(UnitCount);
        return;
    }
    const int first = AllGraphs ? 1 : CurrentGraph, last = AllGraphs ? GraphCount : CurrentGraph;
    for (int g = first; g <= last; ++g) {
        int count = 0;
        if (!LoadGraph(g, count)) return;  // identification ends silently on an unreadable graph
        PlotPositions = std::min(count - 1, MaxPositions - 2);
        RangeFirst = ClipFirst;
        RangeLast = std::min(ClipLast, PlotPositions);
        IdentifyElementAt(PlotPositions);
        // The lattices are tried in the order of their numbers, and the search ends as soon as the
        // box is showing.
        if (IdentBox->Visible()) return;
    }
}

// Compares the pointer with the projected bounding box of each element, marks the first hit and
// fills the identification box. Without a hit, the marker and the box stay as they were.
void TGeomWnd::IdentifyElementAt(int n) {
    // Element n ends at slot n + 1, so the limit keeps that slot inside the tables.
    n = std::min(n, MaxPositions - 2);
    if (n < 1) return;
    SetPassFrame(false);
    ProjectSlots(1, n, [](int i, double& X, double& Y, double& Z) {
        X = SurveyX[2 * i - 1];
        Y = SurveyY[2 * i - 1];
        Z = SurveyZ[2 * i - 1];
    });
    for (int k = 1; k <= n; ++k) {
        const int i = Order[k];
        // A join is the step from the last position of one lattice to the first of the next, with
        // no element in between. With counts of 40 and 25 that is the step from position 40 to 41.
        if (i < RangeFirst || i > std::min(RangeLast, n) || IsJoin(i)) continue;
        const TPoint a = PassPoint(SlotU[i], SlotV[i]), b = PassPoint(SlotU[i + 1], SlotV[i + 1]);
        if (OutsideClip(a, b)) continue;
        // The test uses the upright rectangle round the two end points, so a sloping element also
        // answers to a pointer beside its axis but within that rectangle.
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
        // Paints the previous marker out with the background pen before its start moves to the
        // middle of the new element. The other end of the line is left unchanged.
        SelectPen(c, ScreenPenBackground);
        c.MoveTo(MarkerLine[0], MarkerLine[1]);
        c.LineTo(MarkerLine[2], MarkerLine[3]);
        MarkerLine[0] = RoundInt((left + right) * 0.5);
        MarkerLine[1] = RoundInt((top + bottom) * 0.5);
        c.Pen().SetColor(RedPen.Color());
        c.Pen().SetWidth(RedPen.Width());
        c.MoveTo(MarkerLine[0], MarkerLine[1]);
        c.LineTo(MarkerLine[2], MarkerLine[3]);
        // Slots beyond the current lattice have no entry in the name tables, so name and alias
        // stay blank and the type comes from the table of the loaded graph.
        const bool stored = i > UnitCount;
        Label5->SetCaption(stored ? std::string() : std::string(UnitName[i].view()));
        Label6->SetCaption(stored ? std::string() : std::string(UnitAlias[i].view()));
        Label7->SetCaption(std::string((stored ? GraphUnitType[i] : UnitType[i]).view()));
        Label8->SetCaption(StrInt(i, 4));
        IdentBox->SetVisible(true);
        return;
    }
}

}  // namespace latticor
