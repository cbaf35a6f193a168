// The transverse envelope plot window.
#include "core/NumberText.h"
#include "graphs/PltEnve1.h"

#include <algorithm>
#include <cmath>

#include "beam/Envelopes.h"
#include "core/EpsResults.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "core/MathHelpers.h"
#include "core/ShellServices.h"
#include "frame/Dlg_GoTo.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "graphs/Inpt_Bm1.h"
#include "optics/ArrayStatistics.h"
#include "optics/PhaseEllipses.h"
#include "optics/SigmaMatrices.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

namespace {
// True when each value is neither NaN nor infinite. The drawing code asks this before it rounds to
// pixels, since turning a NaN or an infinity into an int is undefined in C++.
bool Finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}
}  // namespace

// Nothing is laid out here: the window's own set-up is bound to OnCreate and runs when that event
// fires, with the base class already constructed.
TEnvelopeTranWnd::TEnvelopeTranWnd(TComponent* owner) : TOrbitGraphWindow(owner) {
    SetHelpPage("plot-envelope.html");
    OnCreate = [this](TObject*) { OnCreate_Envelope(); };
}

std::string TEnvelopeTranWnd::EnvelopeNote() {
    // The order of the tests decides the note. Coupling or rotated planes win over a linear
    // trajectory, and that wins over a bunched beam. Within each case EnvelopeOnTrack selects the
    // wording for an envelope drawn about a nonlinear track.
    if (RotationPlanesPresent || CouplingElementsPresent)
        return EnvelopeOnTrack ? "Note: Track nonlinear. Envelope coupled" : "Note: Coupled linear optics";
    if (LinearTrajectory) return EnvelopeOnTrack ? "Note: Track nonlinear. Envelope linear" : "Note: Linear optics";
    if (BunchedBeam) return EnvelopeOnTrack ? "Note: Track nonlinear. Envelope includes dp" : "Note: Envelope includes dp";
    return "";
}

// Sets the starting scales, grids and captions of the envelope plot. ScaleMemory keeps four full
// scales that the mode changes later copy back: 0 horizontal position, 1 horizontal divergence, 2
// vertical position, 3 vertical divergence.
void TEnvelopeTranWnd::OnCreate_Envelope() {
    StoreBase = 500;
    GraphCount = EnvelopeGraphCount;
    GraphWindowCreate();
    SetCaption("TRANSVERSE  BEAM  ENVELOPES");
    SetTouch(TouchU(3), "Horiz.");
    SetTouch(TouchU(10), "Xsect.");
    SetTouch(TouchU(11), "");
    SetTouch(TouchL(11), "");
    const int n = UnitCount;
    const double length = StoredTurns * UnitLength[n + 1];
    // A zero or NaN length falls back to 1.0, so the s axis keeps a width above zero.
    RealSpaceHRange = {0, length > 0 ? length : 1.0};
    // Real-space scale: the largest edge excursion of either plane, in a scratch pass over the tables.
    auto extent = [&](const PosTable& centre, const PosPairTable& pairs) {
        // The start values are reversed on purpose. If no position has finite data, top stays
        // below bottom and the extent comes out as 0 instead of 1e300.
        double top = -1e300, bottom = 1e300;
        for (int i = 1; i <= PlotPositions + 1; ++i) {
            // Centres are stored for each plotted position i, while the pair tables are read at k,
            // the position less its turn offset. Each k owns two entries, the beam half size at 2k
            // - 1 and the momentum offset at 2k, so k = 3 reads entries 5 and 6.
            const int k = i - TurnOffset(i);
            const double half = pairs[2 * k - 1] + pairs[2 * k];
            if (!Finite({centre[i], half})) continue;
            top = std::max(top, centre[i] + half);
            bottom = std::min(bottom, centre[i] - half);
        }
        // The scale is symmetric about zero, so the larger side counts. A centre at 0.002 with a
        // half width of 0.010 gives edges at 0.012 and -0.008, and the result is 0.012.
        return top < bottom ? 0.0 : std::max(std::fabs(top), std::fabs(bottom));
    };
    // Both planes take the larger of the two extents, so horizontal and vertical envelopes can be
    // compared by eye.
    ScaleMemory[0] = NiceAxisStep(std::max(extent(EnvelopeCentreX, ResultPairsX), extent(EnvelopeCentreZ, ResultPairsZ)));
    ScaleMemory[2] = ScaleMemory[0];
    // Phase-space scale: the n-sigma divergence.
    auto divergence = [&](double sigmas, const PosTable& alpha, const PosTable& eps, const PosTable& beta) {
        double largest = 0;
        for (int i = 1; i <= n + 1; ++i) {
            if (!(beta[i] > 0)) continue;
            // The divergence is sigmas * sqrt(gamma * eps) with gamma = (1 + alpha^2) / beta. For
            // 2 sigmas, alpha 0, eps 1 and beta 4 this is 2 * sqrt(0.25e-6) = 0.001. A negative
            // product is raised to 0 before the root, and positions without a positive beta were
            // skipped above.
            const double d = sigmas * std::sqrt(std::max(0.0, (1 + alpha[i] * alpha[i]) * 1e-6 * eps[i] / beta[i]));
            if (std::isfinite(d)) largest = std::max(largest, d);
        }
        return NiceAxisStep(largest);
    };
    ScaleMemory[1] = ScaleMemory[3] = std::max(divergence(SigmasX, AlphaX, EmittanceX, BetaX),
                                               divergence(SigmasZ, AlphaZ, EmittanceZ, BetaZ));
    RealSpaceGrid = {10, 4};
    PhaseSpaceGrid = {10, 10};
    // ScaleLayout tells where the position scales live: 2 for the envelope plot, 3 for the
    // real-space section and 1 for phase space. HandleTouch12U relies on it, so it must change
    // together with the axis limits.
    ScaleLayout = 2;
    UpperHMin = LowerHMin = RealSpaceHRange[0];
    UpperHMax = LowerHMax = RealSpaceHRange[1];
    UpperVMax = ScaleMemory[0];
    LowerVMax = ScaleMemory[2];
    HorzGridIntervals = 10;
    VertGridIntervals = 4;
    CrossSectionMode = false;
    RealSpaceView = true;
    // A line counts as coupled as soon as it has coupling elements or rotated planes, but a ring
    // also needs the coupled analysis to be on. With other views the flag is false.
    CoupledEnvelope = WorkingWindow.view() == "line" ? (CouplingElementsPresent || RotationPlanesPresent)
                                                     : (WorkingWindow.view() == "ring" && CoupledAnalysis);
    EllipticalBeam = true;
    Busy = false;
    LayoutGraphWindow();
    KeepPointerIn(EnvelopeTranWnd);
}

void TEnvelopeTranWnd::StopAnimation() {
    // The early return matters outside the cross-section mode. HandleTouch12U calls this in both
    // modes, and without the test it would write "Run" over the "Single" or "All" caption of the
    // envelope plot.
    if (!Busy) return;
    Busy = false;
    QNTimer2->SetEnabled(false);
    SetTouch(TouchU(6), "Run");
}

void TEnvelopeTranWnd::OnTimer() {
    if (!Busy) return;
    // Runs through 1..PlotPositions and starts again at 1. The extra end position PlotPositions +
    // 1, which the go-to dialog accepts, also leads back to 1.
    CurrentElement = CurrentElement >= PlotPositions ? 1 : CurrentElement + 1;
    RepaintPlot();
}

// Touches that do nothing in the cross-section mode hand over to the base in the envelope plot.
void TEnvelopeTranWnd::HandleTouch1U() {
    if (!CrossSectionMode) return TOrbitGraphWindow::HandleTouch1U();
    StopAnimation();
    TOrbitGraphWindow::HandleTouch1U();
}
void TEnvelopeTranWnd::HandleTouch2U() {
    if (!CrossSectionMode) TOrbitGraphWindow::HandleTouch2U();
}
void TEnvelopeTranWnd::HandleTouch2L() {
    if (!CrossSectionMode) TOrbitGraphWindow::HandleTouch2L();
}
void TEnvelopeTranWnd::HandleTouch3L() {
    if (!CrossSectionMode) TOrbitGraphWindow::HandleTouch3L();
}
void TEnvelopeTranWnd::HandleTouch8U() {
    if (!CrossSectionMode) TOrbitGraphWindow::HandleTouch8U();
}
void TEnvelopeTranWnd::HandleTouch8L(bool internal) {
    // An internal call passes through even in the cross-section mode; a call without that flag is
    // ignored there.
    if (!CrossSectionMode || internal) TOrbitGraphWindow::HandleTouch8L(internal);
}

void TEnvelopeTranWnd::HandleTouch3U() {
    // The real-space section shows both planes in a single panel, so there is no plane to choose.
    // ShowRealSpaceSetup blanks the caption to match.
    if (CrossSectionMode && RealSpaceView) return;
    CyclePlanes(TouchU(3), {"Horiz.", "Vert.", "Hor+Vert"});
}

void TEnvelopeTranWnd::HandleTouch4U() {
    if (!CrossSectionMode) return;
    StopAnimation();
    // A result of 2 means nothing to redraw. It is also the preset, so a dialog that leaves it
    // alone causes no repaint.
    int result = 2;
    ExecInptBeamDlg1(this, EllipticalBeam, result);
    if (result != 2) RepaintPlot();
}

void TEnvelopeTranWnd::HandleTouch6U() {
    if (!CrossSectionMode) return TOrbitGraphWindow::HandleTouch6U();
    // Busy and the timer change together, and OnTimer tests Busy again, so a tick that arrives
    // after the stop moves nothing.
    Busy = !Busy;
    QNTimer2->SetEnabled(Busy);
    SetTouch(TouchU(6), Busy ? "Stop" : "Run");
}

void TEnvelopeTranWnd::HandleTouch6L() {
    if (!CrossSectionMode) return;
    // The animation stops before the dialog opens, otherwise ticks could move the position while
    // the user is typing.
    StopAnimation();
    int result = 2, line = 1;
    ExecLineDialog(this, result, line);
    if (result != 1) return;
    // The end position PlotPositions + 1 is accepted too. A number outside the range is reported
    // and leaves the current position as it was.
    if (line < 1 || line > PlotPositions + 1) {
        ShowErrorCode("PLEASE RE-EDIT", 1003);
        return;
    }
    CurrentElement = line;
    RepaintPlot();
}

void TEnvelopeTranWnd::HandleTouch7U() {
    if (!CrossSectionMode) return TOrbitGraphWindow::HandleTouch7U();
    StopAnimation();
    // Stepping wraps at UnitCount, unlike the animation, which runs to PlotPositions. With 50
    // units, a step from 50 or from any later position goes to 1.
    CurrentElement = CurrentElement >= UnitCount ? 1 : CurrentElement + 1;
    RepaintPlot();
}

void TEnvelopeTranWnd::HandleTouch7L() {
    if (!CrossSectionMode) return TOrbitGraphWindow::HandleTouch7L();
    StopAnimation();
    // Going back from position 1 lands on UnitCount; a position beyond UnitCount simply counts
    // down.
    CurrentElement = CurrentElement < 2 ? UnitCount : CurrentElement - 1;
    RepaintPlot();
}

// In this view UpperVMax is the full scale of x and LowerVMax that of z, as DrawCrossSectionPage
// passes them on. The s range stays in the horizontal limits, and PanelC must be the visible panel
// because PaintPlot writes the readout there.
void TEnvelopeTranWnd::ShowRealSpaceSetup() {
    SetTouch(TouchU(3), "");
    SetTouch(TouchU(4), "Beam");
    UpperHMin = LowerHMin = RealSpaceHRange[0];
    UpperHMax = LowerHMax = RealSpaceHRange[1];
    UpperVMax = ScaleMemory[0];
    LowerVMax = ScaleMemory[2];
    Panel3->SetVisible(false);
    PanelC->SetVisible(true);
    ScaleLayout = 3;
}

// The position scales move to the horizontal limits here and the divergences take the vertical
// ones. Both planes are switched on again so that they agree with the "Horiz." caption just set.
// Panel3 receives the readout in this view.
void TEnvelopeTranWnd::ShowPhaseSpaceSetup() {
    SetTouch(TouchU(3), "Horiz.");
    ShowUpper = ShowLower = true;
    SetTouch(TouchU(4), "");
    UpperHMax = ScaleMemory[0];
    UpperVMax = ScaleMemory[1];
    LowerHMax = ScaleMemory[2];
    LowerVMax = ScaleMemory[3];
    Panel3->SetVisible(true);
    PanelC->SetVisible(false);
    ScaleLayout = 1;
}

void TEnvelopeTranWnd::RefreshModeTouches() {
    // The list covers the touches whose captions HandleTouch10U and the two set-up methods change.
    // A caption added there needs its touch added here as well.
    for (int t : {TouchU(2), TouchL(2), TouchU(3), TouchL(3), TouchU(4), TouchU(6), TouchL(6), TouchU(7), TouchL(7),
                  TouchU(8), TouchL(8), TouchU(10), TouchU(11)})
        RefreshTouch(t);
}

// Switches between the envelope plot and the cross-section mode. Captions, grid, axis limits,
// panels and ScaleLayout all belong to a mode, so each branch sets the full group before the
// repaint.
void TEnvelopeTranWnd::HandleTouch10U() {
    if (!CrossSectionMode) {
        if (AllGraphs) {
            MessageBox("The\"X-section\" mode only works with single graphs.\r\nPlease select the \"Single\" graph "
                       "to be used.",
                       "INFORMATION", MB_OK | MB_ICONINFORMATION);
            return;
        }
        CrossSectionMode = true;
        for (int t : {TouchU(2), TouchL(2), TouchL(3), TouchU(8), TouchL(8)}) SetTouch(t, "");
        SetTouch(TouchU(6), "Run");
        SetTouch(TouchL(6), "GoTo");
        SetTouch(TouchU(7), "Step +");
        SetTouch(TouchL(7), "Step -");
        SetTouch(TouchU(10), "Envel.");
        // Both cross-section views start from the phase-space grid; leaving the mode brings the
        // real-space grid back.
        HorzGridIntervals = PhaseSpaceGrid[0];
        VertGridIntervals = PhaseSpaceGrid[1];
        // RealSpaceView survives leaving the mode, so the view used last comes back. The caption
        // of touch 11 names the other view, the one a press leads to.
        if (RealSpaceView) {
            ShowRealSpaceSetup();
            SetTouch(TouchU(11), "Phase Sp.");
        } else {
            ShowPhaseSpaceSetup();
            SetTouch(TouchU(11), "Real Sp.");
        }
    } else {
        // This must come before the captions below: it may write "Run" on touch 6, which "Single"
        // or "All" then replaces.
        StopAnimation();
        CrossSectionMode = false;
        Busy = false;
        SetTouch(TouchU(2), "Range");
        SetTouch(TouchL(2), "Clip");
        SetTouch(TouchU(3), "Horiz.");
        ShowUpper = ShowLower = true;
        SetTouch(TouchU(4), "");
        SetTouch(TouchL(3), "Show");
        SetTouch(TouchU(6), AllGraphs ? "Single" : "All");
        SetTouch(TouchL(6), "");
        SetTouch(TouchU(7), "Graph +");
        SetTouch(TouchL(7), "Graph -");
        SetTouch(TouchU(8), "Save");
        SetTouch(TouchL(8), "Erase");
        SetTouch(TouchU(10), "Xsect.");
        SetTouch(TouchU(11), "");
        ScaleLayout = 2;
        HorzGridIntervals = RealSpaceGrid[0];
        VertGridIntervals = RealSpaceGrid[1];
        // Phase space had put positions on the horizontal limits and divergences on the vertical
        // ones, so all six limits are set again, not just the vertical pair.
        UpperHMin = LowerHMin = RealSpaceHRange[0];
        UpperHMax = LowerHMax = RealSpaceHRange[1];
        UpperVMax = ScaleMemory[0];
        LowerVMax = ScaleMemory[2];
        Panel3->SetVisible(false);
        PanelC->SetVisible(false);
    }
    if (IdentBox->Visible()) OnClick_Hide();
    RefreshModeTouches();
    RepaintPlot();
}

void TEnvelopeTranWnd::HandleTouch11U() {
    if (!CrossSectionMode) return;
    // The base handler runs first, and RealSpaceView is read after it, so the layout follows the
    // state the base leaves behind.
    TOrbitGraphWindow::HandleTouch11U();
    StopAnimation();
    if (RealSpaceView) ShowRealSpaceSetup();
    else ShowPhaseSpaceSetup();
    RefreshTouch(TouchU(11));
    RepaintPlot();
}

void TEnvelopeTranWnd::HandleTouch12U() {
    TOrbitGraphWindow::HandleTouch12U();
    RefreshTouch(TouchU(12));
    StopAnimation();
    // ShowWall is read after the base handler. The wall can raise the scales but not lower them,
    // and hiding it leaves them as they are. With both scales at 0.02 and apertures of 0.035 and
    // 0.03, both become 0.035; an aperture that is not finite is ignored.
    if (ShowWall) {
        double hx = 0, hz = 0;
        ApertureExtent(hx, hz);
        if (std::isfinite(hx)) ScaleMemory[0] = std::max(ScaleMemory[0], hx);
        if (std::isfinite(hz)) ScaleMemory[2] = std::max(ScaleMemory[2], hz);
        ScaleMemory[0] = ScaleMemory[2] = std::max(ScaleMemory[0], ScaleMemory[2]);
        // Only the position scales changed. They sit on the horizontal axes in phase space and on
        // the vertical limits in the other two layouts.
        if (ScaleLayout == 1) {
            UpperHMax = ScaleMemory[0];
            LowerHMax = ScaleMemory[2];
        } else {
            UpperVMax = ScaleMemory[0];
            LowerVMax = ScaleMemory[2];
        }
    }
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TEnvelopeTranWnd::HandleTouch14U() {
    TOrbitGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TEnvelopeTranWnd::HandleTouch14L() {
    TOrbitGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    // The preset of 3 survives when no writer is registered, so that case ends in the error
    // message below; a result of 1 is success.
    int result = 3;
    // The display code is changed just for the writer, "AR" for real space and "AP" for phase
    // space, and is set back to "GE" before either way out.
    if (CrossSectionMode) SetDisplayCode(RealSpaceView ? "AR" : "AP");
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, RangeFirst, RangeLast, UpperVMax, LowerVMax, 0, 0, UpperHMax, LowerHMax, UpperHMin, LowerHMin,
              CrossSectionMode ? CurrentElement : (AllGraphs ? GraphCount : CurrentGraph), PlotPositions, AllGraphs,
              ShowWall, Settings.EpsPath, CrossSectionMode ? CoupledEnvelope : false, ShowUpper, ShowLower,
              CrossSectionMode ? EllipticalBeam : ShowDispersion, HorzGridIntervals, VertGridIntervals);
    SetDisplayCode("GE");
    if (result == 1) return;
    MessageBox(EpsResultText(result), "ERROR", MB_OK | MB_ICONERROR);
}

void TEnvelopeTranWnd::DrawBeamCrossSection(TCanvas& canvas, const TPenSpec& pen, double xMax, double zMax, int d,
                                            int cx0, int cy0, int half) {
    // Written as a negated test so that NaN is refused along with zero and negative scales; both
    // values are divisors further down.
    if (!(xMax > 0) || !(zMax > 0)) return;
    const int dk = d - TurnOffset(d);
    SelectPen(canvas, pen);
    // An empty brush keeps the shapes from painting over the grid and the wall drawn before them.
    canvas.Brush().SetStyle(bsClear);
    double a1 = 0, a2 = 0, t = 0;
    if (CoupledEnvelope) {
        // The x-z correlation of the beam; a sub-matrix without a real emittance draws no shape.
        double eps = 0, beta = 0, alpha = 0;
        if (TwissFromSigma2(eps, beta, alpha, Sigma11[dk], Sigma13[dk], Sigma33[dk]) != TwissFromSigmaDone) return;
        // The axes are asked for at 1 sigma and scaled afterwards, because the two planes may use
        // different sigma counts. The 1e6 is the inverse of the factor that OnCreate_Envelope
        // applies to the emittance tables.
        EllipseAxesFromTwiss(a1, a2, t, beta, alpha, eps * 1e6, 1.0);
        a1 *= SigmasX;
        a2 *= SigmasZ;
        if (!Finite({a1, a2, t})) return;
    }
    const double bx = ResultPairsX[2 * dk - 1], bz = ResultPairsZ[2 * dk - 1];
    const double kx = half / xMax, kz = half / zMax;  // pixels per metre
    auto pixel = [&](double x, double z, int& px, int& py) {
        GraphToPixel(cx0, half, x, z, cy0, half, 0, xMax, zMax, px, py);
    };
    // Draws one beam outline about (xc, zc). The corners are upper left and lower right, so z is
    // added for the first and subtracted for the second; a coupled beam uses them just to find the
    // centre pixel.
    auto shape = [&](double xc, double zc) {
        if (!Finite({xc, zc, bx, bz})) return;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        pixel(xc - bx, zc + bz, x1, y1);
        pixel(xc + bx, zc - bz, x2, y2);
        if (CoupledEnvelope) {
            const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
            if (EllipticalBeam) {
                DrawPhaseEllipse(canvas, cx, cy, a1, a2, t, xMax, zMax, half, half);
            } else {
                // Each x component scales with kx and each z component with kz, so that the rectangle and
                // the ellipse agree when the two full scales differ.
                const int ux = RoundInt(std::cos(t) * a1 * kx), uz = RoundInt(std::sin(t) * a1 * kz);
                const int vx = RoundInt(std::sin(t) * a2 * kx), vz = RoundInt(std::cos(t) * a2 * kz);
                // The corners are the centre plus or minus the two axis vectors. With t = 0, kx =
                // kz = 10000, a1 = 0.01 and a2 = 0.005, u is (100, 0) and v is (0, 50), so the
                // path starts at (cx + 100, cy + 50), visits the other three corners and closes
                // there.
                canvas.MoveTo(cx + ux + vx, cy - uz + vz);
                canvas.LineTo(cx - ux + vx, cy + uz + vz);
                canvas.LineTo(cx - ux - vx, cy + uz - vz);
                canvas.LineTo(cx + ux - vx, cy - uz - vz);
                canvas.LineTo(cx + ux + vx, cy - uz + vz);
            }
        } else if (EllipticalBeam) {
            canvas.Ellipse(x1, y1, x2, y2);
        } else {
            canvas.Rectangle(x1, y1, x2, y2);
        }
    };
    shape(EnvelopeCentreX[d], EnvelopeCentreZ[d]);
    const double px = ResultPairsX[2 * dk], pz = ResultPairsZ[2 * dk];
    // Two more outlines show the beam shifted by the momentum offset to either side. A bunched
    // beam is left out, since its envelope already includes dp, as EnvelopeNote says.
    if (!BunchedBeam && MomentumSpread[d] != 0 && (DispX[dk] != 0 || DispZ[dk] != 0) && Finite({px, pz})) {
        shape(EnvelopeCentreX[d] - px, EnvelopeCentreZ[d] - pz);
        shape(EnvelopeCentreX[d] + px, EnvelopeCentreZ[d] + pz);
        int xa = 0, ya = 0, xb = 0, yb = 0;
        pixel(EnvelopeCentreX[d] - px, EnvelopeCentreZ[d] - pz, xa, ya);
        pixel(EnvelopeCentreX[d] + px, EnvelopeCentreZ[d] + pz, xb, yb);
        const TColor old = canvas.Pen().Color();
        canvas.Pen().SetColor(TColor(0xFF00FF));
        // The magenta lines join the two shifted centres in pairs above and below, leaving the
        // rows next to the centre free. The pen colour is put back afterwards because the caller's
        // pen is still selected.
        for (int dy : {3, 2, -2, -3}) {
            canvas.MoveTo(xa, ya + dy);
            canvas.LineTo(xb, yb + dy);
        }
        canvas.Pen().SetColor(old);
    }
}

void TEnvelopeTranWnd::DrawPhaseSpaceEllipses(TCanvas& canvas, const TPenSpec& pen, double xMax, double xpMax,
                                              double zMax, double zpMax, int half, int leftX, int rightX, int y,
                                              int a) {
    const int ak = a - TurnOffset(a);
    SelectPen(canvas, pen);
    canvas.Brush().SetStyle(bsClear);
    TBeamEllipse h, v;
    BeamEllipseTwiss(a, ak, CoupledEnvelope, h, v);
    if (!h.Valid && !v.Valid) return;
    auto panel = [&](const TBeamEllipse& p, double sigmas, double centre, double disp, double dispHalf, double hMax,
                     double vMax, int panelX) {
        // Beta, the emittance and both scales are tested in negated form, so NaN fails as well.
        // One plane may be dropped here while the other is still drawn.
        if (!p.Valid || !(p.Beta > 0) || !(p.Eps >= 0) || !(hMax > 0) || !(vMax > 0)) return;
        double a1 = 0, a2 = 0, t = 0;
        EllipseAxesFromTwiss(a1, a2, t, p.Beta, p.Alpha, p.Eps, sigmas);
        if (!Finite({a1, a2, t, centre})) return;
        // Maps a position to a pixel column: with half = 200 and hMax = 0.02, a centre at 0.005
        // lies 50 pixels right of the panel centre. The row stays at y, so offsets are shown in
        // position but not in angle.
        auto at = [&](double c) { return panelX + RoundInt(half * c / hMax); };
        DrawPhaseEllipse(canvas, at(centre), y, a1, a2, t, hMax, vMax, half, half);
        if (disp != 0 && dispHalf != 0 && std::isfinite(dispHalf)) {
            DrawPhaseEllipse(canvas, at(centre - dispHalf), y, a1, a2, t, hMax, vMax, half, half);
            DrawPhaseEllipse(canvas, at(centre + dispHalf), y, a1, a2, t, hMax, vMax, half, half);
            const TColor old = canvas.Pen().Color();
            canvas.Pen().SetColor(TColor(0xFF00FF));
            for (int dy : {2, 1, -1, -2}) {
                canvas.MoveTo(at(centre - dispHalf), y + dy);
                canvas.LineTo(at(centre + dispHalf), y + dy);
            }
            canvas.Pen().SetColor(old);
        }
    };
    if (ShowUpper)
        panel(h, SigmasX, EnvelopeCentreX[a], DispX[ak], ResultPairsX[2 * ak], xMax, xpMax, leftX);
    if (ShowLower)
        panel(v, SigmasZ, EnvelopeCentreZ[a], DispZ[ak], ResultPairsZ[2 * ak], zMax, zpMax, rightX);
}

bool TEnvelopeTranWnd::DrawEnvelopePage(const TPlotPage& p) {
    TCanvas& c = *p.Canvas;
    DrawRealSpaceFrame(p, "[m]", "[m]", 1);
    if (!p.Printer) {
        if (ShowUpper)
            DrawTitleBox(c, GraphFontBold, "Horizontal", "beam", "envelopes", PlotLeft, UpperAxisY - HalfFrameHeight, 1);
        if (ShowLower)
            DrawTitleBox(c, GraphFontBold, "Vertical", "beam", "envelopes", PlotLeft, LowerAxisY - HalfFrameHeight, 1);
    } else {
        DrawPrinterTitles(*this, c, PrintFont30, ShowUpper ? "Horizontal beam envelopes" : "",
                          ShowLower ? "Vertical beam envelopes" : "", p.Left, p.UpperAxis, p.HalfHeight, p.Left,
                          p.LowerAxis, p.HalfHeight);
    }
    // The bars and the wall go down before the curves, so the envelopes stay on top.
    DrawPlaneBars(p, true);
    if (ShowWall)
        DrawWallCurves(c, p.Printer ? PrinterPenWall : ScreenPenWall, RangeFirst, RangeLast, UpperHMin, false, p.Left,
                       p.UpperAxis, p.Width, p.HalfHeight, UpperHMin, UpperHMax, UpperVMax, p.Left, p.LowerAxis,
                       p.Width, p.HalfHeight, LowerHMin, LowerHMax, LowerVMax);
    if (!p.Printer) {
        c.Font().Assign(DataFontItalic);
        c.Font().SetColor(ScreenColourText);
        DrawLabel(c, EnvelopeNote(),
                  {CentrePanelX, MainAxisY, CentrePanelX + 2 * GraphUnit200, MainAxisY + GraphUnit20}, DT_CENTER,
                  clNone);
    }
    return ForEachShownGraph(p.Printer, [&](int g, const TPenSpec& pen) {
        // Remembers the pen of the last graph drawn on screen, so the cross-section mode can show
        // the beam in the same colour. Printing leaves it unchanged.
        if (!p.Printer) ShapePen = &GraphPen(g);
        if (ShowUpper)
            DrawInFrame(c, p.UpperFrame(), [&] {
                // Each plane consists of five profile curves: codes A to E in the upper frame and
                // F to J in the lower one.
                for (char code : {'A', 'B', 'C', 'D', 'E'})
                    DrawProfileCurve(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, UpperHMin, code, false,
                                     p.Left, p.UpperAxis, p.Width, p.HalfHeight, UpperHMin, UpperHMax, UpperVMax);
            });
        if (ShowLower)
            DrawInFrame(c, p.LowerFrame(), [&] {
                for (char code : {'F', 'G', 'H', 'I', 'J'})
                    DrawProfileCurve(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, LowerHMin, code, false,
                                     p.Left, p.LowerAxis, p.Width, p.HalfHeight, LowerHMin, LowerHMax, LowerVMax);
            });
    });
}

void TEnvelopeTranWnd::DrawCrossSectionPage(const TPlotPage& p, const TPenSpec& beamPen) {
    TCanvas& c = *p.Canvas;
    // The inner max keeps the upper bound at 1 or more, since std::clamp is undefined when its
    // bounds are reversed. An empty plot therefore yields position 1.
    const int e = std::clamp(CurrentElement, 1, std::max(1, PlotPositions + 1));
    const int ek = e - TurnOffset(e);
    const TPenSpec& grid = p.Printer ? PrinterPenGrid : ScreenPenGrid;
    const TPenSpec& axis = p.Printer ? PrinterPenAxis : ScreenPenAxis;
    const TPenSpec& wall = p.Printer ? PrinterPenWall : ScreenPenWall;
    c.Font().Assign(*p.Font);
    c.Font().SetColor(p.TitleColour);
    if (RealSpaceView) {
        const int cx = p.Printer ? PrntX50 : CentrePanelX, cy = p.PanelAxis,
                  half = p.Printer ? PrntLen36 : CentrePanelHalfSide;
        // The horizontal interval count is passed for both directions, which gives this square
        // panel equal divisions.
        DrawGraphGrid(c, grid, axis, false, false, cx, cy, half, half, half, half, HorzGridIntervals, HorzGridIntervals);
        DrawViewPanelLabels(c, !p.Printer, *p.Font, p.TitleColour, cy, cx, half, 0, 0, 0, p.HLabelWidth, p.Unit);
        c.Font().Assign(p.Printer ? PrintFont30 : GraphFontBold);
        c.Font().SetColor(p.TitleColour);
        if (p.Printer)
            DrawLabel(c, "X-Section of aperture", {cx - half, cy - half - 6 * p.Unit, cx + half, cy - half - 2 * p.Unit},
                      DT_CENTER, clNone);
        else
            DrawLabel(c, "X-Section of aperture", {0, GraphUnit20, GraphUnit200, 2 * GraphUnit20}, DT_CENTER, clNone);
        if (ShowWall) DrawChamberCrossSection(c, wall, cx, half, cy, half, ek, UpperVMax, LowerVMax);
        DrawBeamCrossSection(c, beamPen, UpperVMax, LowerVMax, e, cx, cy, half);
    } else {
        const int half = p.HalfSide;
        if (ShowUpper)
            DrawGraphGrid(c, grid, axis, false, false, p.LeftCentre, p.PanelAxis, half, half, half, half,
                          HorzGridIntervals, VertGridIntervals);
        if (ShowLower)
            DrawGraphGrid(c, grid, axis, false, false, p.RightCentre, p.PanelAxis, half, half, half, half,
                          HorzGridIntervals, VertGridIntervals);
        DrawViewPanelLabels(c, !p.Printer, *p.Font, p.TitleColour, p.PanelAxis, 0, 0, p.LeftCentre, p.RightCentre,
                            half, p.HLabelWidth, p.Unit);
        if (!p.Printer) {
            const int ty = MainAxisY - PanelHalfSide - GraphUnit30;
            if (ShowUpper) DrawTitleBox(c, GraphFontBold, "Horizontal phase-space", "aperture", "", LeftPanelX, ty, 2);
            if (ShowLower) DrawTitleBox(c, GraphFontBold, "Vertical phase-space", "aperture", "", RightPanelX, ty, 2);
        } else {
            DrawPrinterTitles(*this, c, PrintFont30, ShowUpper ? "Horizontal phase-space aperture" : "",
                              ShowLower ? "Vertical phase-space aperture" : "", p.LeftCentre - half, p.PanelAxis,
                              half, p.RightCentre - half, p.PanelAxis, half);
        }
        if (ShowWall)
            DrawPhaseSpaceWalls(c, wall, e, p.LeftCentre, p.PanelAxis, p.RightCentre, p.PanelAxis, half, half,
                                UpperHMax, LowerHMax);
        // In this view the horizontal limits hold the position scales and the vertical limits the
        // divergences, as ShowPhaseSpaceSetup left them.
        DrawPhaseSpaceEllipses(c, beamPen, UpperHMax, UpperVMax, LowerHMax, LowerVMax, half, p.LeftCentre,
                               p.RightCentre, p.PanelAxis, e);
    }
    const std::string note = EnvelopeNote();
    if (!p.Printer && !note.empty()) {
        c.Font().Assign(DataFontItalic);
        c.Font().SetColor(ScreenColourText);
        DrawLabel(c, note, {0, GraphAreaHeight - GraphUnit50, GraphUnit200, GraphAreaHeight - GraphUnit50 + GraphUnit20},
                  DT_CENTER, clNone);
    }
}

void TEnvelopeTranWnd::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
    if (CrossSectionMode) {
        // Uses the same clamp as DrawCrossSectionPage, so the readout and the locator name the
        // position that is drawn.
        const int e = std::clamp(CurrentElement, 1, std::max(1, PlotPositions + 1));
        const int ek = e - TurnOffset(e);
        DrawLatticeLocator();
        MoveLocatorMarker(-1, e);
        // Name, alias and type come from the position less its turn offset, while the index shows
        // the full plotted position.
        const std::vector<std::pair<std::string, std::string>> rows = {
            {"Name :", std::string(UnitName[ek].view())},
            {"Alias :", std::string(UnitAlias[ek].view())},
            {"Type :", std::string(UnitType[ek].view())},
            {"Index :", std::to_string(e)}};
        SetReadoutRows(RealSpaceView ? PanelC : Panel3, rows);
    }
    DrawPage(ScreenPage());
    PaintFooter();
}

bool TEnvelopeTranWnd::DrawPage(const TPlotPage& p) {
    if (!CrossSectionMode) return DrawEnvelopePage(p);
    if (!p.Printer) {
        // ShapePen is null until an envelope has been drawn on screen; then the pen of the current
        // graph serves, with graph 1 as the lowest.
        DrawCrossSectionPage(p, ShapePen ? *ShapePen : GraphPen(std::max(1, CurrentGraph)));
        return true;
    }
    const TPenSpec* printerPens[8] = {&PrinterPenLine1, &PrinterPenLine2, &PrinterPenLine3, &PrinterPenLine4,
                                      &PrinterPenLine5, &PrinterPenLine6, &PrinterPenLine7, &PrinterPenLine8};
    // Monochrome output overrides the graph's own pen. Otherwise graphs 1 to 8 map to entries 0 to
    // 7, so graph 3 takes PrinterPenLine3, and a number outside that range falls back to the
    // general pen instead of reading past the table.
    const TPenSpec& pen = MonochromeOutput                            ? PrinterBlackPen
                          : CurrentGraph >= 1 && CurrentGraph <= 8 ? *printerPens[CurrentGraph - 1]
                                                                    : PrinterPenGeneral;
    DrawCrossSectionPage(p, pen);
    return true;
}

}  // namespace latticor
