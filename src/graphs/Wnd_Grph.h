// The base form of every plot window: the plot area, the footer legend, the 30 touch panels with their
// standard actions (scale, range, clip, show, the graph store, view toggles, print, write, help, colours,
// back), element identification by double click, the keys, and the frame and lattice-bar drawing kit.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Globals.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace latticor {

// Number of touch panels: 1U .. 16U, then 2L .. 15L.
constexpr int TouchCount = 30;
// Index of a touch panel in TouchCaption order: upper touch n (1..16) or lower touch n (2..15).
constexpr int TouchU(int n) { return n - 1; }
constexpr int TouchL(int n) { return 16 + n - 2; }

// The plot layout positions shared by every plot window, derived from the graph units.
inline int UpperAxisY = 160, MainAxisY = 300, LowerAxisY = 495, PlotLeft = 124, LeftPanelX = 248,
           CentrePanelX = 495, RightPanelX = 742, PlotWidth = 850, PanelHalfSide = 225, HalfFrameHeight = 150,
           LowerBottomY = 645, CentrePanelHalfSide = 300;

// Writes the EPS file of the plot named by DisplayCode (the writer of the EPS library, installed by the
// program; the arguments are those of WriteGraphEps). Returns the writer's result; without a writer the
// plot windows keep their Write touch to bitmaps.
using TGraphEpsWriter = std::function<void(int& result, int first, int last, double upperVMax, double lowerVMax,
                                           double upperVMin, double lowerVMin, double upperHMax, double lowerHMax,
                                           double upperHMin, double lowerHMin, int graphNumber, int plotPositions,
                                           bool allGraphs, bool kindFlag, const std::string& fileName,
                                           bool normalisedView, bool showUpper, bool showLower,
                                           bool showDispersion, int horzGridIntervals, int vertGridIntervals)>;
void SetGraphEpsWriter(TGraphEpsWriter writer);
const TGraphEpsWriter& GraphEpsWriter();

class TGraphWindow : public TForm {
public:
    explicit TGraphWindow(TComponent* owner);
    ~TGraphWindow() override;

    TPaintBox* Graph;
    TPaintBox* GraphFooter;
    TPaintBox* ObserverBox;
    std::array<TPanel*, TouchCount> Touch{};
    TPanel* IdentBox;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    TButton* Button1;
    TPanel *Panel1, *Panel2, *Panel3, *PanelA, *PanelB, *PanelC;
    TSaveDialog* SaveFile;
    TTimer* QNTimer2;

    // Normal and pressed caption of each touch panel, in TouchCaption order (2i, 2i + 1).
    std::array<std::string, 2 * TouchCount> TouchCaption;
    int GraphAreaHeight = 0, TouchLowerTop = 0, TouchColumnLeft = 0;
    bool OutputConfirmed = false, Creating = false, Busy = false;
    int MouseX = 0, MouseY = 0;
    std::array<int, 4> MarkerLine{};
    std::array<double, 4> NormScaleMemory{};
    std::array<double, 2> RealSpaceHRange{};
    std::array<double, 10> ScaleMemory{};
    std::array<int, 2> RealSpaceGrid{}, PhaseSpaceGrid{};
    int RangeEditFirst = 1, RangeEditLast = 1;
    int ScaleLayout = 1;
    double UpperHMin = 0, UpperHMax = 1, UpperVMax = 1, LowerHMin = 0, LowerHMax = 1, LowerVMax = 1;
    int HorzGridIntervals = 10, VertGridIntervals = 4;
    double LocatorCentreX = 0, LocatorCentreY = 0, LocatorScale = 1;
    int ImageOption = -1;
    int CurrentElement = 1, CurrentGraph = 1;
    bool ShowUpper = true, ShowLower = true, ShowDispersion = true, ShowWall = false, RealSpaceView = true,
         NormalisedView = false, AllGraphs = false, GraphSaved = false;
    int GraphCount = -1, StoreBase = 0, PlotPositions = 0;
    int RangeFirst = 1, RangeLast = 1, ClipFirst = 1, ClipLast = 1;
    bool StoreFlag = false;
    // The Write touch offers the EPS file (false for a plot that has no EPS drawing yet: bitmap only).
    bool EpsOffered = true;
    int InfoPanelTop = 0, InfoPanelLeft = 0, InfoPanelWidth = 0, InfoPanelHeight = 0, InfoLabelLeft = 0,
        InfoValueLeft = 0;

    // The base part of the creation (the subclass sets StoreBase and GraphCount first).
    void GraphWindowCreate();
    void LayoutGraphWindow();
    // The panel of a touch shows its normal caption again.
    void RefreshTouch(int index);

    virtual void OnMsDwn_Graph(TMouseButton button, TShiftState shift, int x, int y);
    virtual void OnMsMove_Graph(TShiftState, int, int) {}
    virtual void OnMsUp_Graph(TMouseButton, TShiftState, int, int) {}
    virtual void OnDblClick_Graph();
    virtual void OnTimer() {}
    virtual void HandleTouch1U();
    virtual void HandleTouch2U();
    virtual void HandleTouch2L();
    virtual void HandleTouch3U() {}
    virtual void HandleTouch3L();
    virtual void HandleTouch4U() {}
    virtual void HandleTouch4L() {}
    virtual void HandleTouch5U() {}
    virtual void HandleTouch5L() {}
    virtual void HandleTouch6U();
    virtual void HandleTouch6L() {}
    virtual void HandleTouch7U();
    virtual void HandleTouch7L();
    virtual void HandleTouch8U();
    virtual void HandleTouch8L(bool Internal);
    virtual void HandleTouch9U() {}
    virtual void HandleTouch9L() {}
    virtual void HandleTouch10U() {}
    virtual void HandleTouch10L() {}
    virtual void HandleTouch11U();
    virtual void HandleTouch11L();
    virtual void HandleTouch12U();
    virtual void HandleTouch12L() {}
    virtual void HandleTouch13U() {}
    virtual void HandleTouch13L() {}
    virtual void HandleTouch14U();
    virtual void HandleTouch14L();
    virtual void HandleTouch15U();
    virtual void HandleTouch15L();
    virtual void HandleTouch16U();

    // The whole plot (Graph and GraphFooter), and the footer alone.
    virtual void PaintPlot() {}
    virtual void PaintFooter() {}
    void RepaintPlot();

    // Runs the touch operation of a panel as its release does.
    void RunTouch(int index);
    void OnClick_Hide(TObject* sender = nullptr);
    void OnKeyDown_Graph(WORD& key, TShiftState shift);
    void OnClose_Graph(TCloseAction& action);

    // Graph store: reads stored graph g (mode 1) into the tables; on failure removes that graph, shows the
    // warning and returns false.
    bool LoadShownGraph(int g);
    // Writes the present tables as stored graph number g.
    void SaveGraph(int g);

    // Drawing kit.
    void DrawLatticeBarSymbol(TCanvas& canvas, TColor colour, int x1, int x2, int x0, int axisY, int height,
                              int dash, int gap, int index);
    void DrawLatticeBar(TCanvas& canvas, TColor colour, int x0, int width, int axisY, int height, int dash,
                        int gap);
    void DrawHorizontalAxisLabels(TCanvas& canvas, bool onScreen, const TFont& font, TColor colour,
                                  const std::string& upperTitle, const std::string& upperRight,
                                  const std::string& upperLeft, const std::string& lowerTitle,
                                  const std::string& lowerRight, const std::string& lowerLeft, int upperX,
                                  int upperAxisY, int upperLeftShift, int upperWidth, int lowerX, int lowerAxisY,
                                  int lowerLeftShift, int lowerWidth, int labelWidth, int textUnit);
    void DrawVerticalAxisLabels(TCanvas& canvas, bool onScreen, const TFont& font, TColor colour,
                                const std::string& upperTitle, const std::string& upperTop,
                                const std::string& upperBottom, const std::string& lowerTitle,
                                const std::string& lowerTop, const std::string& lowerBottom, int upperX,
                                int upperAxisY, int upperBelow, int upperAbove, int lowerX, int lowerAxisY,
                                int lowerBelow, int lowerAbove, int labelWidth, int textUnit);
    // A framed box of three title lines; with key, a stretch of that curve's line below them names the curve.
    void DrawTitleBox(TCanvas& canvas, const TFont& font, const std::string& text1, const std::string& text2,
                      const std::string& text3, int x, int y, int kind, const TPenSpec* key = nullptr);
    void DrawGraphLegend(TCanvas& canvas, const TFont& font, TColor colour, const std::string& prefix, int mode,
                         int x0, int y, int xText);
    // Curves along the lattice and in phase-space panels, bars, chamber walls and cross-sections.
    // The value of a profile curve by its code letter at absolute position i, one-turn tables read at k.
    double ProfileValue(char code, int i, int k, bool normalised) const;
    void DrawProfileCurve(TCanvas& canvas, const TPenSpec& pen, int start, int end, int clipFirst, int clipLast,
                          double s0, char code, bool normalised, int x0, int axisY, int width, int halfHeight,
                          double hMin, double hMax, double vMax);
    void DrawPhaseSpaceCurve(TCanvas& canvas, const TPenSpec& pen, int start, int end, char code, bool normalised,
                             int x0, int axisY, int width, int halfHeight, double hMax, double vMax);
    void DrawHistogramBars(TCanvas& canvas, const TPenSpec& pen, const TBrush& brush, int start, int end, double s0,
                           PosPairTable values, int member, int x0, int axisY, int width, int halfHeight,
                           double hMin, double hMax, double vMax);
    void DrawWallCurves(TCanvas& canvas, const TPenSpec& pen, int start, int end, double s0, bool normalised,
                        int upperX0, int upperAxisY, int upperWidth, int upperHalfHeight, double upperHMin,
                        double upperHMax, double upperVMax, int lowerX0, int lowerAxisY, int lowerWidth,
                        int lowerHalfHeight, double lowerHMin, double lowerHMax, double lowerVMax);
    void DrawChamberCrossSection(TCanvas& canvas, const TPenSpec& pen, int x0, int width, int axisY, int halfHeight,
                                 int index, double hMax, double vMax);
    void DrawPhaseSpaceWalls(TCanvas& canvas, const TPenSpec& pen, int index, int upperX0, int upperAxisY,
                             int lowerX0, int lowerAxisY, int halfWidth, int halfHeight, double fullScaleX,
                             double fullScaleZ);
    // The turn offset of position i of a multi-turn table.
    static int TurnOffset(int i);

    // The plan of the lattice in ObserverBox (sets the locator's centre and scale), and the marker moved on it.
    void DrawLatticeLocator();
    void MoveLocatorMarker(int oldIndex, int newIndex);
    // The locator pixel of lattice position i.
    TPoint LocatorPoint(int i) const;

    // The status line of the legend.
    std::string StoreStatusText() const;

protected:
    // The rows of a read-out panel, a name and a value each (labels made on first use); an empty value hides
    // its label.
    void SetReadoutRows(TPanel* panel, const std::vector<std::pair<std::string, std::string>>& rows);
    // Clears a paint box to a colour.
    static void ClearBox(TPaintBox& box, TColor colour);
    // The footer of a plot with stored graphs: cleared, then the legend of the stored graphs under prefix.
    void PaintLegendFooter(const std::string& prefix, int mode);
    // Lays the graph out for the printer's page and starts a print job titled with the caption.
    bool StartGraphPrint();
    // The pen index rules of the stored graphs (mode 1: 1..8 then the general pen).
    static const TPenSpec& GraphPen(int g);

private:
    std::map<TPanel*, std::vector<std::pair<TLabel*, TLabel*>>> readouts_;
};

}  // namespace latticor
