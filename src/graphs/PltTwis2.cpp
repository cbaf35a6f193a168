// The longitudinal Twiss plot window.
#include "graphs/PltTwis2.h"

#include <algorithm>
#include <cmath>

#include "core/EpsResults.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/LatticeHelpers.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/PhysicalConstants.h"
#include "core/ShellServices.h"
#include "frame/Dlg_GoTo.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

namespace {
// Relativistic gamma and beta of the reference particle at position i (also left in RelGamma and RelBeta).
void Kinematics(int i, double& gamma, double& beta) {
    // The kinetic energy is per nucleon and the rest mass that of the whole particle, hence the
    // mass number. A proton with a kinetic energy equal to its rest energy has gamma 2 and beta
    // 0.866.
    gamma = MassNumber * KinEnergy[i] / RestMass + 1;
    // At rest gamma is 1 and beta 0; the max keeps a rounding error from putting a negative number
    // under the root.
    beta = std::sqrt(std::max(0.0, 1 - 1 / (gamma * gamma)));
    RelGamma = gamma;
    RelBeta = beta;
}
}  // namespace

// The three phase-space panels below the beta frame: centres, axis, half side, label unit and box, font.
struct TTwissLongWnd::TPanels {
    int X[3] = {0, 0, 0}, Y = 0, Half = 0, Unit = 6, Box = 100;
    const TFont* Font = nullptr;
};

// Uses dE = dp/p * beta^2 * E with the total energy per nucleon; 1e6 turns GeV into keV. A dp/p of
// 0.001 at beta^2 = 0.75 and E = 1.876 GeV gives about 1407 keV.
double TTwissLongWnd::EnergyFromMomentum(double dpp, int i) {
    double gamma = 0, beta = 0;
    Kinematics(i, gamma, beta);
    const double total = KinEnergy[i] + RestMass / MassNumber;  // GeV per nucleon
    return dpp * beta * beta * total * 1e6;
}

// The length becomes a time at speed beta * c and then a part of the RF period; 3.6e8 is 360
// degrees times 1e6 for a frequency in MHz. At beta 1 and 10 MHz, 1 m is about 12 degrees. The
// particle must be moving, as beta is a divisor.
double TTwissLongWnd::DegreesFromLength(double ds, int i) {
    double gamma = 0, beta = 0;
    Kinematics(i, gamma, beta);
    return ds * 3.6e8 * CommonRFFrequency / (beta * LightSpeed);
}

TTwissLongWnd::TTwissLongWnd(TComponent* owner) : TGraphWindow(owner) {
    SetHelpPage("plot-longtwiss.html");
    OnCreate = [this](TObject*) { OnCreate_Long(); };
}

// Takes the scale of the beta frame from BetaLong and the scales of the phase-space panels from
// the largest bunch extent at any position, so that the panels keep their scales while the user
// steps along the lattice.
void TTwissLongWnd::OnCreate_Long() {
    StoreBase = 400;
    GraphCount = TwissGraphCount;
    GraphWindowCreate();
    SetCaption("LONGITUDINAL  TWISS  PLOT");
    SetTouch(TouchL(4), "GoTo");
    SetTouch(TouchU(5), "Step +");
    SetTouch(TouchL(5), "Step -");
    SetTouch(TouchU(9), "dE-dt");
    ClearTouches({TouchU(11), TouchL(11), TouchU(12)});
    const int n = UnitCount;
    UpperVMax = NiceAxisStep(ArrayMax(BetaLong, 1, n));
    UpperHMin = 0;
    UpperHMax = UnitLength[n + 1] > 0 ? UnitLength[n + 1] : 1.0;
    double dpp = 0, ds = 0, de = 0, dt = 0, deg = 0;
    for (int i = 1; i <= n + 1; ++i) {
        const double eps = EmittanceLong[i] * 1e-6, beta = BetaLong[i], alpha = AlphaLong[i];
        // Written as a negated comparison so that a value that is not a number is skipped as well.
        // It also keeps zero out of the divisions by beta and by the speed below.
        if (!(beta > 0) || !(KinEnergy[i] > 0)) continue;  // no bunch there: it sets no scale
        double gr = 0, br = 0;
        Kinematics(i, gr, br);
        const double v = br * LightSpeed;
        // The half height and half width of the ellipse at SigmasLong sigma. With alpha 0,
        // emittance 1, beta 4 m and one sigma they are 0.0005 and 0.002 m.
        const double p = SigmasLong * std::sqrt((1 + alpha * alpha) * eps / beta);
        const double s = SigmasLong * std::sqrt(eps * beta);
        dpp = std::max(dpp, p);
        ds = std::max(ds, s);
        de = std::max(de, std::fabs(EnergyFromMomentum(p, i)));
        dt = std::max(dt, s * 1e9 / v);
        deg = std::max(deg, std::fabs(DegreesFromLength(s, i)));
    }
    DppScale = NiceAxisStep(dpp);
    DsScale = NiceAxisStep(ds);
    DEScaleDt = NiceAxisStep(de);
    DtScale = NiceAxisStep(dt);
    PhaseDegScale = NiceAxisStep(deg);
    // Both energy panels open with the same scale but keep it in separate members, because
    // HandleTouch1U changes them one by one.
    DEScaleDeg = DEScaleDt;
    HorzGridIntervals = 10;
    VertGridIntervals = 4;
    ScaleLayout = 4;
    ClipFirst = 1;
    ClipLast = PlotPositions;
    // Opens one position past the entry, so the middle panel differs from the left one; with no
    // elements the index falls back to 1.
    CurrentElement = std::min(2, UnitCount + 1);
    // Kind 1 is dp/p against ds, 2 is dE against dt and 3 is dE against phase. The caption "dE-dt"
    // set above names the kind that the first press of touch 9U brings.
    PhaseSpaceKind = 1;
    SetDisplayCode("GL");
    LayoutGraphWindow();
    KeepPointerIn(TwissLongWnd);
}

void TTwissLongWnd::OnDblClick_Graph() {
    TGraphWindow::OnDblClick_Graph();
    RepaintPlot();
}

// The base handler works on LowerHMax and LowerVMax, which this window does not use for its
// panels. The scales of the present kind are lent to these members for the call and then copied
// back, so the other kinds keep theirs. Kind -1 takes no part in the exchange.
void TTwissLongWnd::HandleTouch1U() {
    double* h = PhaseSpaceKind == 2 ? &DtScale : PhaseSpaceKind == 3 ? &PhaseDegScale : &DsScale;
    double* v = PhaseSpaceKind == 2 ? &DEScaleDt : PhaseSpaceKind == 3 ? &DEScaleDeg : &DppScale;
    const bool kind = PhaseSpaceKind != -1;
    if (kind) {
        LowerHMax = *h;
        LowerVMax = *v;
    }
    TGraphWindow::HandleTouch1U();
    if (kind) {
        *h = LowerHMax;
        *v = LowerVMax;
    }
    RepaintPlot();
}

void TTwissLongWnd::HandleTouch4L() {
    int result = 0, a = 1;
    ExecLineDialog(this, result, a);
    if (result != 1) return;
    // The index counts element boundaries, so one past the last element is allowed: for elements 1
    // to 10, index 11 is the exit. Both the plotted range and the clip range must contain it.
    if (a >= RangeFirst && a >= ClipFirst && a <= RangeLast + 1 && a <= ClipLast + 1) {
        if (a >= 1 && a <= UnitCount + 1) {
            CurrentElement = a;
            RepaintPlot();
        } else {
            ShowErrorCode("PLEASE RE-TRY", 1003);
        }
    } else {
        MessageBox("Index is outside current lattice or clip range.", "PLEASE RE-EDIT", MB_OK | MB_ICONERROR);
    }
}

// Goes round through the boundaries of the plotted range: for elements 3 to 8 the positions are 3
// to 9, and 9 is followed by 3. HandleTouch5L runs the other way, from 3 to 9.
void TTwissLongWnd::HandleTouch5U() {
    CurrentElement = CurrentElement < RangeLast + 1 ? CurrentElement + 1 : RangeFirst;
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TTwissLongWnd::HandleTouch5L() {
    CurrentElement = CurrentElement > RangeFirst ? CurrentElement - 1 : RangeLast + 1;
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

// Goes through the kinds 1, 2, 3 and back to 1, and writes the name of the kind after the new one.
// Kind -1, which DrawPage sets when there is no common RF frequency, also leads back to 1.
void TTwissLongWnd::HandleTouch9U() {
    std::string next;
    if (PhaseSpaceKind == 1) {
        PhaseSpaceKind = 2;
        next = "dE-deg";
    } else if (PhaseSpaceKind == 2) {
        PhaseSpaceKind = 3;
        next = "dp/p-ds";
    } else {
        PhaseSpaceKind = 1;
        next = "dE-dt";
    }
    TouchCaption[2 * TouchU(9)] = next;
    TouchCaption[2 * TouchU(9) + 1] = " " + next;
    RefreshTouch(TouchU(9));
    RepaintPlot();
}

void TTwissLongWnd::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TTwissLongWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    // The result stays at 3 when no writer is installed, which then shows an error; 1 means
    // written. The range arguments here carry 1 and the chosen position, and the six panel scales
    // stand where other windows pass their axis limits.
    int result = 3;
    // Kind -1 is drawn as dp/p against ds, so it is written as kind 1.
    const bool k1 = PhaseSpaceKind == 1 || PhaseSpaceKind == -1, k2 = PhaseSpaceKind == 2, k3 = PhaseSpaceKind == 3;
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, 1, CurrentElement, UpperVMax, LowerVMax, DsScale, DtScale, PhaseDegScale, DppScale, DEScaleDt,
              DEScaleDeg, AllGraphs ? GraphCount : CurrentGraph, PlotPositions, AllGraphs, ShowWall, Settings.EpsPath,
              false, k1, k2, k3, HorzGridIntervals, VertGridIntervals);
    if (result == 1) return;
    MessageBox(EpsResultText(result), "ERROR", MB_OK | MB_ICONERROR);
}

// Draws the bunch ellipse at position p, centred on pixel (xc, yc) with full scale at half pixels.
// It is computed in ds and dp/p for each kind; the panel scales are converted to these units
// instead of converting the points.
void TTwissLongWnd::DrawEllipse(TCanvas& c, int p, int xc, int yc, int half) {
    // Without a bunch or motion at this position the panel stays empty. An emittance of zero
    // passes and shrinks the ellipse to a point.
    if (!(BetaLong[p] > 0) || !(KinEnergy[p] > 0) || EmittanceLong[p] < 0) return;
    double gamma = 0, beta = 0;
    Kinematics(p, gamma, beta);
    const double total = KinEnergy[p] + RestMass / MassNumber;
    double hr = DsScale, vr = DppScale;
    if (PhaseSpaceKind == 2) {
        // The inverse of the conversions used for the scales: 10 ns at beta 1 is about 3 m, and
        // the keV value is divided by beta^2 * E as in EnergyFromMomentum. Both must change
        // together, or the ellipse no longer fits its axis labels.
        hr = DtScale * beta * LightSpeed * 1e-9;
        vr = DEScaleDt * 1e-6 / (beta * beta * total);
    } else if (PhaseSpaceKind == 3) {
        // The inverse of DegreesFromLength: 12 degrees at 10 MHz and beta 1 is about 1 m. The
        // division needs a common RF frequency, and DrawPage has left kind 3 by now if that is
        // negative.
        hr = PhaseDegScale * beta * LightSpeed * 1e-6 / (360 * CommonRFFrequency);
        vr = DEScaleDeg * 1e-6 / (beta * beta * total);
    }
    const double b = BetaLong[p], a = AlphaLong[p];
    // Half the sum of beta and gamma of the ellipse, which fixes its shape. It is 1 for a circle
    // and larger otherwise.
    double H = (b + (1 + a * a) / b) / 2;
    // Rounding can put H just below 1, where the root of H - 1 fails, and an exact circle would
    // make the tilt below 0/0. The small excess avoids both without a visible change.
    if (H <= 1) H = 1.000000001;
    const double k = SigmasLong * 0.001 * std::sqrt(EmittanceLong[p] / 2);
    // The semi-axes; their product is SigmasLong squared times the emittance in m rad. With beta
    // 4, alpha 0, emittance 1 and one sigma, H is 2.125 and the axes are 0.002 and 0.0005, as the
    // square roots of emittance times beta and emittance over beta demand.
    const double a1 = k * (std::sqrt(H + 1) + std::sqrt(H - 1)), a2 = k * (std::sqrt(H + 1) - std::sqrt(H - 1));
    const double m = H + std::sqrt(H * H - 1);
    // The tilt of the long axis against the ds axis, with m the ratio of the two semi-axes. In the
    // example m is 4 and the tilt 0, because alpha is 0.
    const double theta = std::atan(-a * m / (b * m - 1));
    std::vector<TPoint> pts;
    // 33 points in steps of 11.25 degrees; the last repeats the first and so closes the polyline.
    for (int i = 0; i <= 32; ++i) {
        const double phi = i * 3.141592653589793 / 16, B = a1 * std::cos(phi), E = a2 * std::sin(phi);
        const double X = std::cos(theta) * B + std::sin(theta) * E, Y = std::sin(theta) * B - std::cos(theta) * E;
        // The limit of a million pixels keeps the rounding within the integer range when a small
        // scale throws points far outside the panel. Pixel rows count downwards, hence the minus
        // sign for y.
        pts.push_back({xc + RoundInt(std::fmax(-1e6, std::fmin(1e6, half * X / hr))),
                       yc - RoundInt(std::fmax(-1e6, std::fmin(1e6, half * Y / vr)))});
    }
    c.Polyline(pts);
}

TTwissLongWnd::TPanels TTwissLongWnd::PanelsOf(const TPlotPage& p) const {
    TPanels q;
    if (p.Printer) {
        q.Half = PrntLen10 + 4 * PrntLen1;
        q.Y = PrntY63 - 5 * PrntLen1;
        q.X[0] = PrntX1 + PrntLen10;
        q.X[1] = PrntX1 + RoundInt(0.5 * PrntLen90);
        q.X[2] = PrntX1 + PrntLen90 - PrntLen10;
        q.Unit = 2 * PrntLenHalf;
        q.Box = q.Half;
        q.Font = &PrintFont20;
    } else {
        q.Y = LowerAxisY - GraphUnit20;
        q.Half = GraphUnit100;
        // On the screen the outer panels sit flush with the plot: their centres lie one half side
        // inside its left and right edges.
        q.X[0] = PlotLeft + GraphUnit100;
        q.X[1] = PlotLeft + 2 * GraphUnit200 + GraphUnit25;
        q.X[2] = PlotLeft + PlotWidth - GraphUnit100;
        q.Unit = GraphUnit4 + GraphUnit2;
        q.Box = GraphUnit100;
        q.Font = &GraphFont;
    }
    return q;
}

bool TTwissLongWnd::DrawPage(const TPlotPage& p) {
    TCanvas& c = *p.Canvas;
    const bool printer = p.Printer;
    const TPanels q = PanelsOf(p);
    const TPlotFrame beta = p.MainFrame();
    auto panel = [&](int k) { return TPlotFrame{q.X[k], q.Y, q.Half, q.Half, q.Half, q.Half}; };
    DrawFrameGrid(p, beta);
    for (int x : q.X)
        DrawGraphGrid(c, p.GridPen(), p.AxisPen(), false, false, x, q.Y, q.Half, q.Half, q.Half, q.Half, 4, 4);
    DrawFrameLabels(p, beta, AmplitudeLabels(UpperHMin, UpperHMax, UpperVMax));
    // Phase needs one common RF frequency. The member itself is changed, so the touches and the
    // EPS output also see -1, and everything below falls through to dp/p against ds.
    if (CommonRFFrequency < 0 && PhaseSpaceKind == 3) PhaseSpaceKind = -1;
    const int kind = PhaseSpaceKind;
    const std::string hUnit = kind == 2 ? "dt[ns]" : kind == 3 ? "thi[deg]" : "ds[m]";
    const std::string vUnit = kind == 2 || kind == 3 ? "dE[keV]" : "dp/p";
    const double hs = kind == 2 ? DtScale : kind == 3 ? PhaseDegScale : DsScale;
    const double vs = kind == 2 ? DEScaleDt : kind == 3 ? DEScaleDeg : DppScale;
    // A copy of the page with the smaller font and label boxes of the panels; p keeps its own for
    // the beta frame.
    TPlotPage small = p;
    small.Font = q.Font;
    small.Unit = q.Unit;
    small.HLabelWidth = small.VLabelWidth = q.Box;
    for (int k = 0; k < 3; ++k) DrawFrameLabels(small, panel(k), PhaseSpace(hUnit, vUnit, hs, vs));
    // Values and captions of the three panels.
    const int positions[3] = {1, CurrentElement, UnitCount + 1};
    const char* captions[3] = {"Entry", "Position index=", "Exit"};
    c.Font().Assign(*p.Font);
    c.SetBkMode(TRANSPARENT);
    for (int k = 0; k < 3; ++k) {
        const int xP = q.X[k], y = q.Y, pos = positions[k];
        const std::string caption = k == 1 ? captions[k] + StrInt(pos) : captions[k];
        if (!printer) {
            c.Font().SetColor(p.TitleColour);
            c.TextOut(xP - GraphUnit200, y + GraphUnit25, "Beta-y [m] =");
            c.TextOut(xP - GraphUnit160 - GraphUnit20, y + GraphUnit40, StrFixed(BetaLong[pos], 12, 2));
            c.TextOut(xP - GraphUnit200, y + GraphUnit60, "Alpha-y =");
            c.TextOut(xP - GraphUnit160 - GraphUnit20, y + GraphUnit50 + GraphUnit25, StrFixed(AlphaLong[pos], 12, 5));
            // The screen captions have the colours of the connectors drawn at the end, lime for
            // the chosen position and yellow for entry and exit, so that panel and line can be
            // matched.
            c.Font().SetColor(k == 1 ? clLime : clYellow);
            const int cx = k == 0 ? xP - GraphUnit20 : k == 1 ? xP - GraphUnit60 : xP - GraphUnit10;
            c.TextOut(cx, y + GraphUnit100 + GraphUnit2, caption);
            c.Font().SetColor(p.TitleColour);
            c.TextOut(xP - GraphUnit80, y + GraphUnit100 + GraphUnit20 - GraphUnit2, "Number of sigma=" + FloatToStr(SigmasLong));
            c.TextOut(xP - GraphUnit100 - GraphUnit20, y + GraphUnit100 + GraphUnit30 + GraphUnit4,
                      "Emittance [pi mm mrad] =" + StrFixed(EmittanceLong[pos], 10, 3));
        } else {
            const int h = q.Half, l1 = PrntLen1;
            c.Font().SetColor(PrinterColourTitles);
            c.TextOut(xP - l1, y + h + l1, caption);
            const std::string texts[4] = {"Number of sigma=" + FloatToStr(SigmasLong),
                                          "Emittance [pi mm mrad] =" + StrFixed(EmittanceLong[pos], 10, 3),
                                          "Beta-y [m] =" + StrFixed(BetaLong[pos], 12, 2),
                                          "Alpha-y =" + StrFixed(AlphaLong[pos], 12, 5)};
            // The caption takes the first line unit below the panel; the four texts follow at 3,
            // 5, 7 and 9 units plus the half unit.
            for (int t = 0; t < 4; ++t) c.TextOut(xP - h, y + h + (3 + 2 * t) * l1 + PrntLenHalf, texts[t]);
        }
    }
    DrawLatticeBar(c, p.BarColour1, p.Left, p.Width, beta.Y, p.BarHeight, p.BarDash, p.BarGap);
    const std::string kindText = kind == 2 ? "dE v dt" : kind == 3 ? "dE v deg" : "dp/p v ds";
    if (!printer) {
        DrawTitleBox(c, GraphFontBold, "Longitudinal", "betatron", "amplitude", PlotLeft, UpperAxisY - HalfFrameHeight, 1);
        DrawTitleBox(c, GraphFontBold, "Phase-space", kindText, "", PlotLeft, MainAxisY + GraphUnit30, 1);
    } else {
        const std::string lower = kind == 2   ? "Phase space:         dE[keV] versus dt[ns]"
                                  : kind == 3 ? "Phase space:         dE[keV] versus thi[deg]"
                                              : "Phase space:         dp/p versus ds[m]";
        DrawPrinterTitles(*this, c, PrintFont30, "Longitudinal betatron amplitude function", lower, PrntX1,
                          beta.Y - beta.Above / 2, beta.Above / 2, PrntX1, PrntY63, PrntLen18 + PrntLen1);
    }
    int width = 1;
    const bool ok = ForEachShownGraph(printer, [&](int, const TPenSpec& pen) {
        // Kept for the connectors, which are drawn after the loop and one unit wider than the pen
        // of the last graph.
        width = pen.Width;
        DrawInFrame(c, beta, [&] {
            SelectPen(c, pen);
            double s = UpperHMin;
            int x = 0, y = 0;
            GraphToPixel(p.Left, p.Width, s, BetaLong[RangeFirst], beta.Y, beta.Above, UpperHMin, UpperHMax,
                         UpperVMax, x, y);
            c.MoveTo(x, y);
            // Each step joins the value at the exit of element k, BetaLong[k + 1]. Before
            // ClipFirst the pen just moves, and the curve ends with the exit of ClipLast.
            for (int k = RangeFirst; k <= RangeLast; ++k) {
                s += UnitLength[k];
                GraphToPixel(p.Left, p.Width, s, BetaLong[k + 1], beta.Y, beta.Above, UpperHMin, UpperHMax,
                             UpperVMax, x, y);
                if (k > ClipLast) break;
                if (k < ClipFirst) c.MoveTo(x, y);
                else c.LineTo(x, y);
            }
        });
        // Drawn inside the loop so that the ellipses come from the same stored graph as the beta
        // curve.
        for (int k = 0; k < 3; ++k)
            DrawInFrame(c, panel(k), [&] {
                SelectPen(c, pen);
                DrawEllipse(c, positions[k], q.X[k], q.Y, q.Half);
            });
    });
    if (!ok) return false;
    // With no graph there is no curve for the connectors to point into; an empty plot still counts
    // as drawn.
    if (GraphCount <= 0) return true;
    // Connectors from the panels to their places on the lattice.
    const double span = UpperHMax - UpperHMin;
    // Three strokes: up from the panel to yMid, across, and on to the lattice. The pen is set anew
    // each time because the connectors differ in colour.
    auto connector = [&](TColor colour, int x0, int y0, int yMid, int x1, int y1) {
        c.Pen().SetColor(colour);
        c.Pen().SetWidth(width + 1);
        c.Pen().SetStyle(psSolid);
        c.MoveTo(x0, y0);
        c.LineTo(x0, yMid);
        c.LineTo(x1, yMid);
        c.LineTo(x1, y1);
    };
    const int top = q.Y - q.Half;
    // Path length becomes pixels by the frame width over the axis span: 40 m of 100 m in a frame
    // 500 pixels wide is 200 pixels. The 1 added here, like the 1 taken off for the entry, sets
    // the line just beside the frame edge.
    const int exitX = p.Left + 1 + RoundInt(PathLengthBetween(RangeFirst, RangeLast + 1) * p.Width / span);
    const int chosenX = p.Left + RoundInt(PathLengthBetween(RangeFirst, CurrentElement) * p.Width / span);
    if (!printer) {
        connector(clYellow, q.X[0], top, LowerAxisY - GraphUnit100 - GraphUnit40, p.Left - 1,
                  LowerAxisY - GraphUnit200 + GraphUnit10);
        connector(clYellow, q.X[2], top, LowerAxisY - GraphUnit100 - GraphUnit40, exitX,
                  LowerAxisY - GraphUnit200 + GraphUnit10);
        // Its cross stroke runs higher than that of the entry and exit lines, so that they do not
        // cover each other. On paper the levels are 4 and 3 line units above the panels.
        connector(clLime, q.X[1], top, LowerAxisY - GraphUnit100 - GraphUnit50, chosenX,
                  UpperAxisY - HalfFrameHeight);
    } else {
        connector(clBlack, q.X[0], top, top - 3 * PrntLen1, p.Left - 1, beta.Y);
        connector(clBlack, q.X[2], top, top - 3 * PrntLen1, exitX, beta.Y);
        connector(clBlack, q.X[1], top, top - 4 * PrntLen1, chosenX, beta.Y);
    }
    return true;
}

void TTwissLongWnd::PaintFooter() {
    PaintLegendFooter("Graph ", 1);
}

TGraphWindow::TPlotPage TTwissLongWnd::PrinterPage() {
    TPlotPage p = TGraphWindow::PrinterPage();
    p.HLabelWidth = 2 * PrntLen10;
    p.VLabelWidth = PrntLen10;
    return p;
}

}  // namespace latticor
