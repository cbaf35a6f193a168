// The renderer of the geometry window: the parallel projection of the survey onto the screen, the depth
// order of the units, the solid of each element type in its presentation, the face shading, the radiation
// fans and the tracked trajectory.
#include <algorithm>
#include <cmath>
#include <vector>

#include "beam/OrbitGeometry.h"
#include "core/Accessors.h"
#include "core/DrawingDefaults.h"
#include "core/GraphStore.h"
#include "core/NumberText.h"
#include "datasheet/SheetGeometry.h"
#include "graphs/GraphKit.h"
#include "graphs/Plt_Geom.h"

namespace latticor {

namespace {


// The type of slot i as the pass sees it: the stored graph's record where the current lattice ends.
std::string_view SlotType(int i) { return i <= UnitCount ? UnitType[i].view() : GraphUnitType[i].view(); }


}  // namespace

// The band from FacingBand indexes two tables of nine entries, so it has to stay within 0 to 8.
// Band 3 gives intensity 0xA0: a 'Q' face becomes RGB(160, 0, 0) and an 'R' face takes entry 3 of
// its own table, RGB(0xAA, 0x44, 0).
TColor ShadeColour(char letter, double f) {
    static const int intensity[9] = {0x60, 0x70, 0x80, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0};
    const int b = FacingBand(f), I = intensity[b];
    // Tested before the letter, so in monochrome output faces of different families with the same
    // band get the same grey.
    if (MonochromeOutput) return RGB(I, I, I);
    switch (letter) {
        case 'Q': case 'T': return RGB(I, 0, 0);
        case 'D': return RGB(0, I, I);
        case 'X': return RGB(I, I, 0);
        case 'K': case 'S': return RGB(0, I, 0);
        case 'C': case 'P': return RGB(I, 0, I);
        case 'R': {
            static const TColor rf[9] = {RGB(0x66, 0x11, 0), RGB(0x77, 0x22, 0), RGB(0x88, 0x33, 0),
                                         RGB(0xAA, 0x44, 0), RGB(0xBB, 0x55, 0), RGB(0xCC, 0x66, 0),
                                         RGB(0xDD, 0x77, 0), RGB(0xEE, 0x88, 0), RGB(0xFF, 0xAF, 0x0A)};
            return rf[b];
        }
        // 'M' has no case of its own and comes out grey here, as does an unknown letter.
        default: return RGB(I, I, I);
    }
}

// Sets the scale and origin that PassPoint and OutsideClip read, so each drawing pass calls it
// before converting a point.
void TGeomWnd::SetPassFrame(bool printing) {
    if (!printing) {
        PassScale = ViewScale;
        PassLeft = PanelLeft;
        PassBottom = PanelBottom;
        return;
    }
    int field = 0;
    PrintedField(field, PassLeft, PassBottom);
    // Pixels per metre: a field of 4000 printer pixels over a 20 m view gives 200. FieldOfView
    // must not be zero.
    PassScale = field / FieldOfView();
}

void TGeomWnd::PrintedField(int& field, int& left, int& bottom) const {
    // The whole printable width on a portrait page; on a landscape page the height less a title band.
    field = PrntWidth <= PrntHeight ? PrntWidth : PrntHeight - 2 * PrntLen1;
    // The square is centred on PrntX50. On a landscape page 3000 high with PrntLen1 = 100 the
    // field is 2800, and with PrntX50 = 2000 its left edge falls at 600.
    left = PrntX50 - RoundInt(field / 2.0);
    bottom = PrntTop + field;
}

// The offsets are added in metres before scaling, so they mean the same on screen and paper.
// Device y grows downwards, hence the minus: at 200 pixels per metre with no offsets or shifts, v
// = 1 lies 200 pixels above PassBottom.
TPoint TGeomWnd::PassPoint(double u, double v) const {
    return {PassLeft + RoundInt((OffsetX + u - CentreShiftU) * PassScale),
            PassBottom - RoundInt((OffsetY + v - CentreShiftV) * PassScale)};
}

bool TGeomWnd::OutsideClip(const TPoint& a, const TPoint& b) const {
    // A tenth of the field in pixels. For an 800 pixel field m is 80, so the clip window reaches
    // 240 pixels beyond the panel on the left and right, and ends at the panel's edge at top and
    // bottom.
    const int m = RoundInt(0.1 * FieldOfView() * PassScale);
    const int left = PassLeft - 3 * m, right = PassLeft + 13 * m, top = PassBottom - 10 * m, bottom = PassBottom;
    // A segment is dropped only when both ends lie beyond the same side. One that passes a corner
    // outside the window is kept, which costs a needless draw but loses nothing visible.
    return (a.X < left && b.X < left) || (a.X > right && b.X > right) || (a.Y < top && b.Y < top) ||
           (a.Y > bottom && b.Y > bottom);
}

// With lattices of 101 and 81 slots the cumulative counts are 101 and 182. Unit 101 would then run
// from the last slot of the first lattice to the first slot of the second, so callers skip it.
// Zero entries are unused.
bool TGeomWnd::IsJoin(int i) const {
    for (int g = 1; g < static_cast<int>(GraphJoins.size()); ++g)
        if (GraphJoins[g] != 0 && GraphJoins[g] == i) return true;
    return false;
}

void TGeomWnd::ProjectSlots(int first, int last,
                            const std::function<void(int, double&, double&, double&)>& point) {
    // The survey is turned about Z by Azimuth, then tilted by PolarAngle. With both zero, (u, v)
    // is (X, Y) and the depth is Z; a polar angle of 90 degrees gives (X, Z), and an azimuth of 90
    // degrees as well gives (Y, Z).
    const double cp = std::cos(Azimuth), sp = std::sin(Azimuth), ct = std::cos(PolarAngle),
                 st = std::sin(PolarAngle);
    // Runs to last + 1 because unit i spans slots i and i + 1. The slot arrays and Order are
    // shared by the passes and overwritten here, so a pass must project its own points before it
    // draws.
    for (int i = std::max(first, 1); i <= last + 1; ++i) {
        double X = 0, Y = 0, Z = 0;
        point(i, X, Y, Z);
        const double q = -sp * X + cp * Y;
        SlotU[i] = cp * X + sp * Y;
        SlotV[i] = ct * q + st * Z;
        SlotW[i] = -st * q + ct * Z;
    }
    // Units far to near: the depth of a unit is that of its middle, ties keep the lower position first.
    SortIndexByValue(Order, SlotW, std::max(first, 1), last + 1);
}

void TGeomWnd::DrawSolid(TCanvas& canvas, const TOutline& outline, const TFaceFactors& factors, int n, int mode,
                         char letter, TColor brush) {
    // Corners 1 .. m form one end face and m + 1 .. 2m the other, corner k facing corner k + m. A
    // box (n = 1) has 4 corners per end, and n = 3 gives 12. Element 0 of p is unused, to keep the
    // outline's numbering from 1.
    const int m = 4 * n;
    std::vector<TPoint> p(static_cast<std::size_t>(2 * m + 1));
    for (int k = 1; k <= 2 * m; ++k) p[static_cast<std::size_t>(k)] = PassPoint(outline[k].x, outline[k].y);
    auto P = [&](int k) { return p[static_cast<std::size_t>(k)]; };
    // The wire form ignores the face factors and draws every edge: two closed rings and m
    // connecting lines, which makes 12 edges for a box.
    if (mode == 1) {
        for (int face = 0; face < 2; ++face) {
            std::vector<TPoint> ring;
            for (int k = 1; k <= m; ++k) ring.push_back(P(face * m + k));
            // Polyline does not close its path, so the first corner is repeated. Polygon, used for
            // the filled faces, closes by itself.
            ring.push_back(P(face * m + 1));
            canvas.Polyline(ring);
        }
        for (int j = 1; j <= m; ++j) {
            canvas.MoveTo(P(j).X, P(j).Y);
            canvas.LineTo(P(j + m).X, P(j + m).Y);
        }
        return;
    }
    // Black edges keep neighbouring shaded faces apart. The caller sets the pen colour back after
    // each unit.
    if (mode == 4) canvas.Pen().SetColor(clBlack);
    // Modes 2 and 3 share this path and fill with the caller's brush; only mode 4 shades by the
    // facing value. Since units come far to near, a filled face covers what was drawn behind it,
    // even in the background colour.
    auto fill = [&](std::vector<TPoint> corners, double f) {
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(mode == 4 ? ShadeColour(letter, f) : brush);
        canvas.Polygon(corners);
    };
    // Factors 1 .. m belong to the sides, m + 1 and m + 2 to the two ends. A negative factor marks
    // a face turned away, which is left out.
    for (int i = 1; i <= m - 1; ++i)
        if (factors[i] >= 0) fill({P(i), P(i + 1), P(i + 1 + m), P(i + m)}, factors[i]);
    // The last side wraps round from corner m to corner 1, so the loop's i + 1 would not fit it.
    // For a box it is corners 4, 1, 5, 8.
    if (factors[m] >= 0) fill({P(m), P(1), P(m + 1), P(2 * m)}, factors[m]);
    if (factors[m + 1] >= 0) {
        std::vector<TPoint> face;
        for (int k = 1; k <= m; ++k) face.push_back(P(k));
        fill(face, factors[m + 1]);
    }
    if (factors[m + 2] >= 0) {
        std::vector<TPoint> face;
        for (int k = m + 1; k <= 2 * m; ++k) face.push_back(P(k));
        fill(face, factors[m + 2]);
    }
}

// A marker is a single face of 4n corners. Unlike the faces of a solid it is drawn whatever the
// sign of its factor, which serves only to choose the shade in mode 4.
void TGeomWnd::DrawFlatMarker(TCanvas& canvas, const TOutline& outline, int n, double factor, int mode,
                              char letter, TColor brush) {
    std::vector<TPoint> corners;
    for (int k = 1; k <= 4 * n; ++k) corners.push_back(PassPoint(outline[k].x, outline[k].y));
    if (mode == 1) {
        corners.push_back(corners.front());
        canvas.Polyline(corners);
        return;
    }
    if (mode == 4) canvas.Pen().SetColor(clBlack);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(mode == 4 ? ShadeColour(letter, factor) : brush);
    canvas.Polygon(corners);
}

// Takes no mode: the scatterer is cross-hatched with black edges in every presentation, wire
// included. Corners and factors are numbered as for a box in DrawSolid: sides 1 to 4, ends 5 and
// 6.
void TGeomWnd::DrawScatterer(TCanvas& canvas, const TOutline& outline, const TFaceFactors& factors) {
    canvas.Pen().SetColor(clBlack);
    canvas.Brush().SetColor(clWhite);
    canvas.Brush().SetStyle(bsDiagCross);
    auto P = [&](int k) { return PassPoint(outline[k].x, outline[k].y); };
    for (int i = 1; i <= 3; ++i)
        if (factors[i] >= 0) canvas.Polygon({P(i), P(i + 1), P(i + 5), P(i + 4)});
    if (factors[4] >= 0) canvas.Polygon({P(4), P(1), P(5), P(8)});
    if (factors[5] >= 0) canvas.Polygon({P(1), P(2), P(3), P(4)});
    if (factors[6] >= 0) canvas.Polygon({P(5), P(6), P(7), P(8)});
}

// Narrows first and last in place, and callers must loop over the narrowed values. The upper limit
// is MaxPositions - 1 because the last unit also needs slot last + 1. On false the slot arrays and
// Order still hold an earlier pass.
bool TGeomWnd::ProjectSurvey(bool printing, int& first, int& last) {
    SetPassFrame(printing);
    first = std::max(first, 1);
    last = std::min(last, MaxPositions - 1);
    if (last < first) return false;
    ProjectSlots(first, last, [](int i, double& X, double& Y, double& Z) {
        // The survey tables hold two entries per slot step, and the slots sit at the odd ones:
        // slot 1 at 1, slot 2 at 3, slot 3 at 5.
        X = SurveyX[2 * i - 1];
        Y = SurveyY[2 * i - 1];
        Z = SurveyZ[2 * i - 1];
    });
    return true;
}

void TGeomWnd::DrawLatticeSolids(TCanvas& canvas, const TPenSpec& pen, bool printing, int mode, int first,
                                 int last, int dash, int gap, int& status) {
    status = 0;
    if (!ProjectSurvey(printing, first, last)) return;
    SelectPen(canvas, pen);
    // With StoreFlag set the faces take the pen's colour; otherwise they take the paper or screen
    // background, so that they hide what lies behind without being coloured.
    const TColor brush = StoreFlag ? pen.Color : printing ? clWhite : ScreenColourBackground;
    const double a = Azimuth, e = PolarAngle;
    TOutline outline{};
    TFaceFactors factors{};
    for (int k = first; k <= last; ++k) {
        const int i = Order[k];
        // Pen and brush are set afresh for each unit, as shading, markers and the scatterer's
        // hatching change them.
        canvas.Pen().SetColor(pen.Color);
        canvas.Brush().SetColor(brush);
        canvas.Brush().SetStyle(bsSolid);
        // Keeps i + 1 within the slots just projected, and leaves out the false unit between two
        // joined lattices.
        if (i < first || i > last || IsJoin(i)) continue;
        const TPoint A = PassPoint(SlotU[i], SlotV[i]), B = PassPoint(SlotU[i + 1], SlotV[i + 1]);
        if (OutsideClip(A, B)) continue;
        const std::string_view type = SlotType(i);
        const double L = UnitLength[i];
        auto track = [&] {
            canvas.MoveTo(A.X, A.Y);
            canvas.LineTo(B.X, B.Y);
        };
        // A solid of no length or no half-width has no faces to weigh: it is drawn as its track.
        auto prism = [&](int n, double h, char letter, bool show = true) {
            // Families switched off also fall back to the track, so the beam line stays unbroken.
            // Written as !(h > 0), the test rejects NaN as well as zero and negative values.
            if (!show || !(h > 0) || !(L > 0)) return track();
            if (n == 0) UnitBoxOutline(outline, i, false, h, L, a, e);
            else PolygonSectionOutline(outline, i, n, h, L, a, e);
            // A box is asked for with n = 0 but has the four corners per end of n = 1, hence the
            // max here and in the DrawSolid call.
            PrismFaceFactors(factors, outline, std::max(n, 1), h, L);
            DrawSolid(canvas, outline, factors, std::max(n, 1), mode, letter, brush);
        };
        auto bend = [&](double h) {
            // The solid of a bend runs straight from end to end, so its length is the chord and
            // not UnitLength.
            const double c = ChordLength(i);
            if (!(h > 0) || !(c > 0)) return track();
            int s = OutlineDrawn;
            BendBoxOutline(outline, s, i, h, c, a, e);
            if (s == OutlineTooSmall) {
                status = DipoleTooWide;
                return;
            }
            BoxFaceFactors(factors, outline, h, c);
            DrawSolid(canvas, outline, factors, 1, mode, 'D', brush);
        };
        // Correctors and monitors: a flat square when of no length, else a box.
        auto marker = [&](double h, bool show, char letter) {
            if (!show || !(h > 0)) return track();
            if (L > 0) return prism(0, h, letter);
            double f = 0;
            FlatPolygonOutline(outline, i, 1, h, a, e);
            FlatFaceFactor(f, outline, 1, h);
            DrawFlatMarker(canvas, outline, 1, f, mode, letter, brush);
        };
        auto diamondMarker = [&](double h, char letter) {
            double f = 0;
            FlatDiamondOutline(outline, i, h, a, e);
            // The half-width h of a diamond is measured to its corners, so half its side is h /
            // √2: for h = 0.4 about 0.283. The quadrupole box below uses the same factor.
            FlatFaceFactor(f, outline, 1, 0.707 * h);
            DrawFlatMarker(canvas, outline, 1, f, mode, letter, brush);
        };
        // A type that no branch names draws nothing, not even its track.
        if (type == "DRIFT") {
            track();
        } else if (type == "MATRX") {
            DrawDashedLine(canvas, A.X, A.Y, B.X, B.Y, dash, gap);
        } else if (type == "QUADR" || type == "EQUAD") {
            const double h = type == "QUADR" ? ElemHalfWidthQuad : ElemHalfWidthEQuad;
            if (!(h > 0) || !(L > 0)) {
                track();
            } else {
                UnitBoxOutline(outline, i, true, h, L, a, e);
                PrismFaceFactors(factors, outline, 1, 0.707 * h, L);
                DrawSolid(canvas, outline, factors, 1, mode, 'Q', brush);
            }
        } else if (type == "SBEND" || type == "RBEND") {
            // Tested before the electric dipole branch, so an SBEND or RBEND takes the magnetic
            // half-width even if IsElectricDipole holds for it.
            bend(ElemHalfWidthDipole);
        } else if (type == "EBEND" || (i <= UnitCount && IsElectricDipole(i))) {
            // An electrostatic dipole is the electrostatic bend of its frame.
            bend(ElemHalfWidthEBend);
        } else if (type == "EDEFL") {
            prism(0, ElemHalfWidthEBend, 'D');
        } else if (type == "DWIGG") {
            prism(0, ElemHalfWidthDipole, 'D');
        } else if (type == "SEXTU") {
            prism(3, ElemHalfWidthSext, 'X', ShowSextupoles);
        } else if (type == "THINQ") {
            if (ElemHalfWidthThinLens > 0) diamondMarker(ElemHalfWidthThinLens, 'T');
            else track();
        } else if (type == "MPOLE") {
            // Has no fallback to the track, unlike THINQ: when hidden or without a half-width,
            // nothing is drawn.
            if (ElemHalfWidthThinLens > 0 && ShowMultipoles) diamondMarker(ElemHalfWidthThinLens, 'M');
        } else if (type == "EPOLE") {
            prism(3, ElemHalfWidthSext, 'X', ShowMultipoles && ElemHalfWidthThinLens > 0);
        } else if (type == "HCORR" || type == "HVCOR") {
            marker(ElemHalfWidthThinLens, ShowHCorrectors, 'C');
        } else if (type == "VCORR") {
            marker(ElemHalfWidthThinLens, ShowVCorrectors, 'C');
        } else if (type == "HPU" || type == "HVPU") {
            marker(ElemHalfWidthMonitor, ShowHMonitors, 'P');
        } else if (type == "VPU") {
            marker(ElemHalfWidthMonitor, ShowVMonitors, 'P');
        } else if (type == "SKEWQ") {
            prism(0, ElemHalfWidthSext, 'K', ShowSkewQuads);
        } else if (type == "SOLEN") {
            prism(6, ElemHalfWidthSolenoid, 'S', ShowSolenoids);
        } else if (type == "RFCAV" || (type.size() == 5 && type.substr(0, 4) == "RFQC")) {
            // The second test accepts any fifth character after RFQC.
            prism(6, ElemHalfWidthRF, 'R');
        } else if (type == "MHELB") {
            prism(2, ElemHalfWidthDipole, 'D');
        } else if (type == "MHELQ") {
            prism(2, ElemHalfWidthQuad, 'Q');
        } else if (type == "EHELQ") {
            prism(2, ElemHalfWidthEQuad, 'Q');
        } else if (type == "SCATR") {
            const double h = Settings.DefHalfWidthQuad;
            if (!(h > 0) || !(L > 0)) {
                track();
            } else {
                UnitBoxOutline(outline, i, false, h, L, a, e);
                BoxFaceFactors(factors, outline, h, L);
                DrawScatterer(canvas, outline, factors);
            }
        }
        // Restored before the status test, so the canvas is left with the caller's pen colour even
        // when the pass ends early. Units drawn up to then stay on the canvas.
        canvas.Pen().SetColor(pen.Color);
        canvas.Brush().SetStyle(bsSolid);
        if (status == DipoleTooWide) return;
    }
}

// The presentation mode is accepted but not used: fans look the same in all of them. Units are
// selected and ordered as in DrawLatticeSolids.
void TGeomWnd::DrawRadiationFans(TCanvas& canvas, const TPenSpec& pen, bool printing, int, int first, int last) {
    if (!ProjectSurvey(printing, first, last)) return;
    SelectPen(canvas, pen);
    const TColor fan = RGB(0, 0xFF, 0xFF);
    TOutline outline{};
    for (int k = first; k <= last; ++k) {
        const int i = Order[k];
        if (i < first || i > last || IsJoin(i)) continue;
        const TPoint A = PassPoint(SlotU[i], SlotV[i]), B = PassPoint(SlotU[i + 1], SlotV[i + 1]);
        if (OutsideClip(A, B)) continue;
        const std::string_view type = SlotType(i);
        const bool isBend = type == "SBEND" || type == "RBEND" || type == "EBEND" || type == "EDEFL" ||
                            (i <= UnitCount && IsElectricDipole(i));
        const bool isCone = type == "DWIGG" || type == "MHELB";
        if (!isBend && !isCone) continue;
        int s = OutlineDrawn;
        if (isBend) BendFanOutline(outline, s, i, ChordLength(i), Azimuth, PolarAngle);
        else ConeOutline(outline, s, i, UnitLength[i], Azimuth, PolarAngle);
        // A unit whose outline could not be formed is skipped and the pass goes on, whereas
        // DrawLatticeSolids stops at a bend that is too wide.
        if (s != OutlineDrawn) continue;
        canvas.Pen().SetColor(fan);
        canvas.Pen().SetWidth(1);
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(fan);
        auto P = [&](int j) { return PassPoint(outline[j].x, outline[j].y); };
        if (isBend) {
            const TPoint P1 = P(1), P2 = P(2), P3 = P(3), P4 = P(4);
            // Interpolates in whole pixels: t = 0 gives from, t = 1 gives to.
            auto along = [](const TPoint& from, const TPoint& to, double t) {
                return TPoint{from.X + RoundInt(t * (to.X - from.X)), from.Y + RoundInt(t * (to.Y - from.Y))};
            };
            // Seven separate strips run across the fan between edges P2-P3 and P1-P4, widening
            // towards P1 and P2. For j = 1 a strip covers 0.875 to 0.86875 of the way along P2-P3,
            // for j = 7 it covers 0.125 to 0.08125.
            for (int j = 1; j <= 7; ++j)
                canvas.Polygon({along(P2, P3, 1 - j / 8.0), along(P2, P3, 1 - 0.13125 * j),
                                along(P1, P4, 1 - 0.10625 * j), along(P1, P4, 1 - 0.1 * j)});
            // P2 is given twice, so this closing piece at the narrow end of the fan is a triangle.
            canvas.Polygon({P1, P2, P2, along(P1, P4, 0.2)});
        } else {
            const TPoint apex = P(1);
            // Point 1 is the apex and points 2 to 9 the rim. Each triangle joins the apex to two
            // rim points four places apart, such as 2 and 6, so four crossing triangles stand for
            // the cone.
            for (const auto& [b1, b2] : {std::pair{1, 5}, std::pair{3, 7}, std::pair{2, 6}, std::pair{4, 8}})
                canvas.Polygon({apex, P(b1 + 1), P(b2 + 1)});
        }
        canvas.Pen().SetColor(pen.Color);
        canvas.Pen().SetWidth(pen.Width);
        canvas.Brush().SetColor(StoreFlag ? pen.Color : printing ? clWhite : ScreenColourBackground);
    }
}

void TGeomWnd::DrawTrackedOrbit(TCanvas& canvas, const TPenSpec& pen, int count, bool printing) {
    SetPassFrame(printing);
    const int last = std::min(count, MaxPositions - 1);
    if (last < 1) return;
    ProjectSlots(1, last, [](int i, double& X, double& Y, double& Z) {
        double angle = 0, elevation = 0, d1 = 0, d2 = 0, d3 = 0;
        // The slots of the turns already completed: with 100 units, slot 100 gives 0, slot 101
        // gives 100 and slot 250 gives 200. The UnitCount test prevents a division by zero.
        const int shift = MultiTurn && UnitCount > 0 ? ((i - 1) / UnitCount) * UnitCount : 0;
        OrbitPoint(X, Y, Z, angle, elevation, d1, d2, d3, i, shift);
    });
    SelectPen(canvas, pen);
    for (int k = 1; k <= last; ++k) {
        const int i = Order[k];
        // All slots are projected and sorted, but only units within the chosen range are drawn, so
        // narrowing the range does not change the projection.
        if (i < RangeFirst || i > std::min(RangeLast, last)) continue;
        const TPoint A = PassPoint(SlotU[i], SlotV[i]), B = PassPoint(SlotU[i + 1], SlotV[i + 1]);
        if (OutsideClip(A, B)) continue;
        canvas.MoveTo(A.X, A.Y);
        canvas.LineTo(B.X, B.Y);
    }
}

}  // namespace latticor
