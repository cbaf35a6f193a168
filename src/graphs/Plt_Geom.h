// The geometry plot window: the lattice in the survey frame seen from above (X-Y), from the side along the
// beam plane (X-Z), across it (Y-Z) or in a turning parallel projection, each unit drawn as its beam track or
// as a simple solid (wire, hidden, fill, shade or colour fill), with zoom, move, measure and identification by
// the mouse; in track mode the stored trajectories are drawn under the lattice.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "graphs/Wnd_Grph.h"
#include "optics/GeometryOutlines.h"

namespace latticor {

// The fill colour of a shaded face of a family (letter 'Q', 'D', 'X', 'K', 'S', 'R', 'T', 'M', 'C' or 'P')
// whose facing value is f: brighter the more the face looks at the observer; grey in monochrome output.
TColor ShadeColour(char letter, double f);

// Posted to the window after a paint that met a dipole too wide for its half-width, and after a joined
// three-dimensional view that could not hold every stored lattice.
constexpr unsigned WM_GEOM_DIPOLE_TOO_WIDE = WM_USER + 28, WM_GEOM_JOIN_NOTICE = WM_USER + 29;
// The status a solid pass ends with when a bend's end faces would cross.
constexpr int DipoleTooWide = 3;

class TGeomWnd : public TGraphWindow {
public:
    explicit TGeomWnd(TComponent* owner);

    double ViewScale = 1, OffsetX = 0, OffsetY = 0, CentreZ = 0, CentreShiftU = 0, CentreShiftV = 0;
    int PanelLeft = 0, PanelBottom = 0;
    double Azimuth = 0, PolarAngle = 0;
    bool ShowGrid = true, WireMode = true, ZoomMode = false, MoveMode = false, MeasureMode = false,
         IdentifyMode = true, Dragging = false, TrackMode = false, ShowRadiation = false;
    int DrawMode = 1;
    // Cumulative slot counts of the stored lattices laid end to end in the three-dimensional view.
    std::array<int, 26> GraphJoins{};
    // Graphs the last joined view showed, and the count last reported in the information box.
    int JoinedShown = 0, JoinNoticeCount = 0;
    double DefaultOffsetX = 0, DefaultOffsetY = 0;
    std::array<TPoint, 4> ZoomBox{};
    std::array<TPoint, 2> MeasureLine{};

    void OnCreate_Geom();
    void ResetGeometryView();
    // The field of view [m]: the edge of the square panel.
    double FieldOfView() const { return UpperHMax; }
    // The screen pixel of survey point (X, Y, Z) in the present view.
    TPoint ScreenPoint(double x, double y, double z) const;
    // Identifies the unit whose track's bounding box holds the last mouse-down point, over slots 1 .. n + 1.
    void IdentifyElementAt(int n);
    bool Is3D() const { return ViewCode() == "G4"; }
    // Draws units first .. last, far to near, as tracks or solids in a presentation (1 wire, 2 hidden, 3 fill,
    // 4 shade); status becomes DipoleTooWide (and the pass ends) when a bend's end faces would cross.
    void DrawLatticeSolids(TCanvas& canvas, const TPenSpec& pen, bool printing, int mode, int first, int last,
                           int dash, int gap, int& status);
    // Synchrotron-radiation fans of the bends and cones of wigglers and helical dipoles over the same units.
    void DrawRadiationFans(TCanvas& canvas, const TPenSpec& pen, bool printing, int mode, int first, int last);
    // The stored trajectory, slots 1 .. count + 1, in the survey frame.
    void DrawTrackedOrbit(TCanvas& canvas, const TPenSpec& pen, int count, bool printing = false);
    // The caption of the 4U touch: the presentation the next press gives.
    std::string NextPresentationCaption() const;
    // Loads the graphs to show end to end (three-dimensional view) as far as they fit in the tables; returns
    // false on an unreadable graph (removed with the warning).
    bool LoadJoinedGraphs();

    // The touches of the upper row, then of the lower row.
    void HandleTouch1U() override;
    void HandleTouch2U() override;
    void HandleTouch3U() override;
    void HandleTouch4U() override;
    void HandleTouch5U() override;
    void HandleTouch6U() override;
    void HandleTouch7U() override;
    void HandleTouch9U() override;
    void HandleTouch10U() override;
    void HandleTouch14U() override;
    void HandleTouch2L() override;
    void HandleTouch4L() override;
    void HandleTouch5L() override;
    void HandleTouch6L() override;
    void HandleTouch7L() override;
    void HandleTouch9L() override;
    void HandleTouch10L() override;
    void HandleTouch14L() override;
    // The printed page of the two-dimensional views and of the three-dimensional view.
    void PrintGeometry2D();
    void PrintGeometry3D();
    void HandleTouch11U() override;
    void HandleTouch11L() override;
    void HandleTouch12U() override {}
    void OnMsDwn_Graph(TMouseButton button, TShiftState shift, int x, int y) override;
    void OnMsMove_Graph(TShiftState shift, int x, int y) override;
    void OnMsUp_Graph(TMouseButton button, TShiftState shift, int x, int y) override;
    void OnDblClick_Graph() override;
    void PaintPlot() override;
    void PaintFooter() override;
    void WndProc(TMessage& msg) override;

private:
    // Screen (or printer) scale and origin of the present pass.
    double PassScale = 1;
    int PassLeft = 0, PassBottom = 0;
    TPoint PassPoint(double u, double v) const;
    void SetPassFrame(bool printing);
    // View coordinates (u, v, depth) of slots 1 .. last + 1 and the depth order of units first .. last.
    void ProjectSlots(int first, int last, const std::function<void(int, double&, double&, double&)>& point);
    // The pass frame and the survey points of units first .. last (limited to the tables) projected; false
    // when no unit is left.
    bool ProjectSurvey(bool printing, int& first, int& last);
    bool OutsideClip(const TPoint& a, const TPoint& b) const;
    bool IsJoin(int i) const;
    void DrawSolid(TCanvas& canvas, const TOutline& outline, const TFaceFactors& factors, int n, int mode,
                   char letter, TColor brush);
    void DrawFlatMarker(TCanvas& canvas, const TOutline& outline, int n, double factor, int mode, char letter,
                        TColor brush);
    void DrawScatterer(TCanvas& canvas, const TOutline& outline, const TFaceFactors& factors);
    void SetCaptionPair(int index, const std::string& text);
    void RenewCaptions();
    void Turn(double dTheta, double dPhi);
    // The rubber box and the measuring line in not-xor (drawn twice they vanish), and the length label.
    void DrawRubberBox(TCanvas& canvas);
    void DrawMeasureLine(TCanvas& canvas);
    void DrawMeasureLabel(TCanvas& canvas, TColor colour);
    void PaintObserverBlock(TCanvas& canvas);
    // The printed field (square, printer pixels), its left edge and bottom; the title band below it.
    void PrintedField(int& field, int& left, int& bottom) const;
    void PrintSolidLegend(TCanvas& c, int top);
    void PrintTitle(TCanvas& canvas, const std::string& title, int top);
    int DipoleStatus = 0;
    TDepthValues SlotU{}, SlotV{}, SlotW{};
    TDepthOrder Order{};
    // The view's projection (u, v) of a survey point, with the centre shifts of the present pass.
    void Project(double x, double y, double z, double& u, double& v) const;
    void ComputeCentreShifts();
    // Reads stored graph g into the lattice tables; count is its number of slots.
    bool LoadGraph(int g, int& count);
    void UpdatePanel();
    bool NeedsGraph(const char* text);
    // The current graph read for a change of one graph alone (refused for all graphs with the message that
    // names what); false when there is none, all are shown or it could not be read.
    bool LoadSingleGraph(const char* none, const std::string& what, int& count);
    void ClampToGraph(int& x, int& y) const;
    std::string ViewCode() const;
};

inline TGeomWnd* GeomWnd = nullptr;

}  // namespace latticor
