// The base form of every plot window: the plot area, the footer legend, the 30 touch panels with their
// standard actions (scale, range, clip, show, the graph store, view toggles, print, write, help, colours,
// back), element identification by double click, the keys, and the page, frame, label, title, curve-loop,
// legend and lattice-bar routines that every plot draws with.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Globals.h"
#include "graphs/GraphKit.h"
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

// The texts of a frame's axis labels, and where the vertical ones stand.
struct TFrameLabels {
    std::string HTitle, HRight, HLeft, VTitle, VTop, VBottom;
    // Height of the vertical title's box in label units.
    int VTitleRows = 2;
    // The lower vertical label at half height (frames whose vertical axis starts at zero).
    bool VBottomAtMiddle = false;
    // "0" at the origin.
    bool Zero = true;
};

// The title of a frame: three lines of a title box on the screen, one line on paper.
struct TFrameTitle {
    std::string Line1, Line2, Line3, Printed;
};

class TGraphWindow : public TForm {
public:
    // Where and with what one drawing of a plot is made: on the screen or on the printed page.
    struct TPlotPage {
        TCanvas* Canvas = nullptr;
        bool Printer = false;
        // Frames along s: left edge, width, the upper and lower axes and their half height; side-by-side
        // panels: the two centres on one axis and the half side.
        int Left = 0, Width = 0, UpperAxis = 0, LowerAxis = 0, HalfHeight = 0;
        int LeftCentre = 0, RightCentre = 0, PanelAxis = 0, HalfSide = 0;
        // The label unit and the box widths of the horizontal and the vertical axis labels.
        int Unit = 10, HLabelWidth = 100, VLabelWidth = 100;
        const TFont* Font = nullptr;
        TColor TitleColour = 0, BarColour1 = 0, BarColour2 = 0;
        int BarHeight = 20, BarDash = 6, BarGap = 10;

        bool OnScreen() const { return !Printer; }
        const TPenSpec& GridPen() const;
        const TPenSpec& AxisPen() const;
        // The upper and lower frames along s, the frame of full height above the panel axis, and a panel.
        TPlotFrame UpperFrame() const { return {Left, UpperAxis, 0, Width, HalfHeight, HalfHeight}; }
        TPlotFrame LowerFrame() const { return {Left, LowerAxis, 0, Width, HalfHeight, HalfHeight}; }
        TPlotFrame MainFrame() const { return {Left, PanelAxis, 0, Width, 0, 2 * HalfHeight}; }
        TPlotFrame Panel(bool left) const {
            return {left ? LeftCentre : RightCentre, PanelAxis, HalfSide, HalfSide, HalfSide, HalfSide};
        }
    };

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
    // The height of a plot window's content, from the plot area's top to the footer's bottom and a margin.
    static int ContentHeight();
    // The graph units and plot fonts from GraphWidth.
    static void SetGraphScale();
    void LayoutGraphWindow();
    // The panel of a touch shows its normal caption again.
    void RefreshTouch(int index);
    // Sets the normal and pressed caption of a touch (and shows it).
    void SetTouch(int index, const std::string& text);
    // Touches that do nothing in this plot: their captions are cleared and a press only raises the panel.
    void ClearTouches(std::initializer_list<int> touches);
    // The plane cycle of touch index: both -> upper only -> lower only -> both; the caption names the view
    // that the next press gives (captions[0] both, [1] upper only, [2] lower only).
    void CyclePlanes(int index, const std::string (&captions)[3]);
    // Stores the present tables as a new graph, erasing the oldest first when the store is full.
    void StoreNewGraph();
    // The widths of the screen pens from the line, axis and grid widths of a scale dialog.
    static void SetLineWidths(int line, int axis, int grid);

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

    // The whole plot (Graph and GraphFooter): cleared, the screen page drawn, the footer; and the footer alone.
    virtual void PaintPlot();
    virtual void PaintFooter() {}
    void RepaintPlot();
    // Prints the page on the printer; false when the print did not start or a stored graph could not be read
    // (the job is then ended).
    bool PrintGraph();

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

    // The page of the screen plot, and of the printed one (on the printer's canvas, after StartGraphPrint).
    virtual TPlotPage ScreenPage();
    virtual TPlotPage PrinterPage();
    // Grid and axes of a frame with the page's pens and the window's grid intervals.
    void DrawFrameGrid(const TPlotPage& p, const TPlotFrame& f);
    // The axis labels of a frame: the horizontal title above the right end and the limits below both ends,
    // the vertical title and limits left of the vertical axis.
    void DrawFrameLabels(const TPlotPage& p, const TPlotFrame& f, const TFrameLabels& labels);
    // The grids and axis labels of the shown frames along s (upper, lower) or of the shown panels (left, right).
    void DrawFrames(const TPlotPage& p, bool panels, const TFrameLabels& upper, const TFrameLabels& lower);
    // The labels of a frame along s: "Dist. [m]" and the s range below, unit and +-vMax left of the frame.
    static TFrameLabels AlongS(const std::string& unit, double hMin, double hMax, double vMax);
    // The labels of the frame of full height above the panel axis (amplitude functions): the s range, "[m]"
    // and vMax with its half at half height.
    static TFrameLabels AmplitudeLabels(double hMin, double hMax, double vMax);
    // The labels of a phase-space panel: +-hMax below, +-vMax left of the vertical axis.
    static TFrameLabels PhaseSpace(const std::string& hTitle, const std::string& vTitle, double hMax, double vMax);
    // The titles of the shown frames: on the screen title boxes beside the frames along s (panels false) or
    // above the panels, on paper one line above each.
    void DrawFrameTitles(const TPlotPage& p, bool panels, const TFrameTitle& upper, const TFrameTitle& lower);
    // Draws the curves and points of one frame: the canvas is clipped to the frame while draw runs, so that
    // nothing runs over the labels, titles and boxes around it.
    static void DrawInFrame(TCanvas& canvas, const TPlotFrame& f, const std::function<void()>& draw);
    // Loads each shown stored graph and hands it to draw with its pen; false when one could not be read.
    bool ForEachShownGraph(bool printer, const std::function<void(int g, const TPenSpec& pen)>& draw);
    // The lattice bar of each shown frame along s over RangeFirst..RangeLast, each without the other plane's
    // monitors and correctors; with alternate, odd turns in BarColour2.
    void DrawPlaneBars(const TPlotPage& p, bool alternate);
    // True when the Write touch chose an EPS file; the EPS file of the plot with the window's fields (wall and
    // dispersion flags as given), the writer's result (1 written); a failed write reported under "ERROR".
    bool EpsChosen() const { return OutputConfirmed && ImageOption != 2; }
    int WriteEps(bool wall, bool dispersion);
    static void ReportEps(int result);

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
    // The range labels of a view drawn on panels (the grids are the caller's). Real space: the one panel at
    // (realX, axisY) of half side realHalf, "Horiz. [m]" and +-UpperVMax below it, "Vert. [m]" and +-LowerVMax at
    // its left. Phase space: the panel of each shown plane, horizontal at leftX and vertical at rightX, of half side
    // half, with the coordinates (normalised ones in the normalised view) and +-HMax below, +-VMax at the left.
    void DrawViewPanelLabels(TCanvas& canvas, bool onScreen, const TFont& font, TColor colour, int axisY, int realX,
                             int realHalf, int leftX, int rightX, int half, int labelWidth, int textUnit);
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
    // Draws the whole plot onto one page; false when a stored graph could not be read. The printed page is
    // finished by FinishPrintedPage (a legend or a note below the frames).
    virtual bool DrawPage(const TPlotPage&) { return true; }
    virtual void FinishPrintedPage(const TPlotPage&) {}
    // The rows of a read-out panel, a name and a value each (labels made on first use); an empty value hides
    // its label.
    void SetReadoutRows(TPanel* panel, const std::vector<std::pair<std::string, std::string>>& rows);
    // Places row r of a read-out panel at the window's scale: the name at the left, the value from valueLeft to
    // the panel's right edge, rows of a fifth of the info panel's height, in a face scaled with the window.
    void PlaceReadoutRow(TLabel& name, TLabel& value, int r, int valueLeft);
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
    std::array<bool, TouchCount> inert_{};
    int touchFontSize_ = 11;  // the touches' font size in points at the window's scale
    // The font of touch index at the window's size, or smaller where its caption (released or held) would not
    // fit inside the bevel otherwise; fitted again only when a caption, the panel's width or the size changed
    // (a press and a release refresh the touch).
    void FitTouchFont(int index);
    struct TTouchFit {
        std::string Released, Held;
        int Width = 0, Size = 0;
    };
    std::array<TTouchFit, TouchCount> touchFits_{};
    // Graph + (step 1) and Graph - (step -1).
    void StepGraph(int step);
    // The labels of one frame's horizontal and vertical axis.
    static void DrawHorizontalLabels(TCanvas& canvas, TColor back, const std::string& title,
                                     const std::string& right, const std::string& left, int x, int y, int shift,
                                     int width, int b, int a);
    static void DrawVerticalLabels(TCanvas& canvas, TColor back, const TFrameLabels& labels, int x, int y, int below,
                                   int above, int b, int a);
};

}  // namespace latticor
