// The geometry plot window: the lattice in the survey frame seen from above (X-Y), from the side along the
// beam plane (X-Z) and across it (Y-Z), each unit drawn as its beam track, with zoom, move, measure and
// identification by the mouse.
#pragma once

#include <array>

#include "graphs/Wnd_Grph.h"

namespace latticor {

class TGeomWnd : public TGraphWindow {
public:
    explicit TGeomWnd(TComponent* owner);

    double ViewScale = 1, OffsetX = 0, OffsetY = 0, CentreZ = 0, CentreShiftU = 0, CentreShiftV = 0;
    int PanelLeft = 0, PanelBottom = 0;
    double Azimuth = 0, PolarAngle = 0;
    bool ShowGrid = true, WireMode = true, ZoomMode = false, MoveMode = false, MeasureMode = false,
         IdentifyMode = true, Dragging = false, TrackMode = false;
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
    // Draws units first .. last as their tracks (MATRX units dashed).
    void DrawLatticeSolids(TCanvas& canvas, const TPenSpec& pen, int first, int last, int dash, int gap);

    void HandleTouch1U() override {}
    void HandleTouch2U() override {}
    void HandleTouch2L() override {}
    void HandleTouch3U() override;
    void HandleTouch4L() override;
    void HandleTouch5U() override;
    void HandleTouch5L() override;
    void HandleTouch11U() override;
    void HandleTouch11L() override;
    void HandleTouch12U() override {}
    void HandleTouch14U() override {}
    void HandleTouch14L() override {}
    void OnMsDwn_Graph(TMouseButton button, TShiftState shift, int x, int y) override;
    void OnMsMove_Graph(TShiftState shift, int x, int y) override;
    void OnMsUp_Graph(TMouseButton button, TShiftState shift, int x, int y) override;
    void OnDblClick_Graph() override;
    void PaintPlot() override;
    void PaintFooter() override;

private:
    // The view's projection (u, v) of a survey point, with the centre shifts of the present pass.
    void Project(double x, double y, double z, double& u, double& v) const;
    void ComputeCentreShifts();
    // Reads stored graph g into the lattice tables; count is its number of slots.
    bool LoadGraph(int g, int& count);
    void UpdatePanel();
    bool NeedsGraph(const char* text);
    void ClampToGraph(int& x, int& y) const;
    std::string ViewCode() const;
};

inline TGeomWnd* GeomWnd = nullptr;

}  // namespace latticor
