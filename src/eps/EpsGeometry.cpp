// The EPS bodies of the survey-geometry views and the writers of element faces.
#include "eps/EpsGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "beam/OrbitGeometry.h"
#include "core/EpsResults.h"
#include "core/Accessors.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/GraphStore.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "eps/EpsPrimitives.h"

namespace latticor {

namespace {

// Writes the survey-geometry views as PostScript: positions are rotated into view coordinates,
// sorted by depth and scaled to whole page units, and units are then written in that depth order
// so that later faces paint over earlier ones. EpsGeometryPlot writes the captions, loads stored
// graphs into the shared tables and hands one TPass to the element pass or the trajectory pass.
// Both passes refill the projected points of that TPass before they test or draw, so its contents
// belong to whichever pass ran last. Outlines and facing factors come from the geometry helpers,
// and the face writers turn them into paths according to the mode: 1 wire frame, 2 white fill, 3
// colour in force, 4 shaded.
constexpr double Pi = std::numbers::pi;
constexpr int Page = 2000;  // side of the view square [page units]

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
long long RoundLL(double x) { return static_cast<long long>(std::llround(x)); }


struct TPagePoint {
    long long x, y;
};

// Entry 0 is an unused placeholder at (0, 0), so that the indexes 1 to count match the 1-based
// corners of the outline.
std::vector<TPagePoint> PagePoints(const TOutline& outline, int count, const TEpsViewFrame& frame) {
    std::vector<TPagePoint> p(static_cast<std::size_t>(count + 1));
    for (int k = 1; k <= count; ++k) p[static_cast<std::size_t>(k)] = {frame.X(outline[k].x), frame.Y(outline[k].y)};
    return p;
}

// Leaves the path open and unpainted; the caller closes and strokes or fills it. At least one
// corner is required, because the first is read without a test.
void Corners(TEpsFile& file, const std::vector<TPagePoint>& corners) {
    file.MoveTo(corners[0].x, corners[0].y);
    for (std::size_t k = 1; k < corners.size(); ++k) file.LineTo(corners[k].x, corners[k].y);
}

void ClosedPolygon(TEpsFile& file, const std::vector<TPagePoint>& corners) {
    Corners(file, corners);
    file.LineToStroke(corners[0].x, corners[0].y);
}

// A visible face: its fill (white when hiding, shaded, or the colour in force), then its black outline (in
// the colour in force when hiding).
void FilledFace(TEpsFile& file, const std::vector<TPagePoint>& corners, int mode, char letter, double value,
                bool leadingBlank = false) {
    // The outline needs the path a second time, because fill consumes the current path. The first
    // gsave pair also confines the fill colour, so the outline starts again from the colour that
    // was in force on entry.
    file.Line("gsave newpath");
    // Mode 3 matches neither test and therefore fills with the colour the caller has set.
    if (mode == 2) file.Line("1 1 1 setrgbcolor");
    if (mode == 4) EpsFaceShade(file, letter, value);
    Corners(file, corners);
    file.Line(" closepath fill grestore");
    file.Line(leadingBlank ? " gsave newpath" : "gsave newpath");
    if (mode != 2) file.Line("0 0 0 setrgbcolor");
    Corners(file, corners);
    file.Line(" closepath stroke grestore");
}

// One pass context: the projected reference orbit, the page frame and the clip test.
struct TPass {
    TEpsViewFrame frame;
    double a = 0, b = 0;
    // U runs across the page, W up the page and D along the line of sight, in the length unit of
    // the survey. They are indexed by position from 1.
    TDepthValues U{}, W{}, D{};
    TDepthOrder order{};

    // Turns the point by a about the Z axis, which gives U and the intermediate v, then tilts v
    // and Z by b about the U axis, which gives the height W and the depth D. With both angles zero
    // the result is simply U = X, W = Y, D = Z.
    void Project(int i, double X, double Y, double Z) {
        const double v = -std::sin(a) * X + std::cos(a) * Y;
        U[i] = std::cos(a) * X + std::sin(a) * Y;
        W[i] = std::cos(b) * v + std::sin(b) * Z;
        D[i] = std::cos(b) * Z - std::sin(b) * v;
    }
    TPagePoint Point(int i) const { return {frame.X(U[i]), frame.Y(W[i])}; }
    // Tests the centre line from point i to i + 1, so both must be projected already. A unit is
    // dropped when both ends lie beyond the same edge: left of -600, right of 2600, below 0 or
    // above 2000. One that crosses the page with both ends outside on opposite sides is kept.
    bool Outside(int i) const {
        const long long m = RoundLL(0.1 * Page);
        const TPagePoint p = Point(i), q = Point(i + 1);
        return (p.x < -3 * m && q.x < -3 * m) || (p.x > 13 * m && q.x > 13 * m) || (p.y < 0 && q.y < 0) ||
               (p.y > 10 * m && q.y > 10 * m);
    }
};

// Chooses the shifts so that the model point in the middle of the window lands in the middle of
// the page under any angles. With span 40 and offsetX 5, s is 50 and xc is 15; that point has u =
// uW, so its page x is 50 * (5 + 15) = 1000. The span must not be zero, as it is a divisor.
TPass MakePass(double a, double b, double span, double offsetX, double offsetY, double centreZ) {
    TPass pass;
    pass.a = a;
    pass.b = b;
    const double s = Page / span, h = span / 2, xc = h - offsetX, yc = h - offsetY;
    const double v = -std::sin(a) * xc + std::cos(a) * yc;
    const double uW = std::cos(a) * xc + std::sin(a) * yc, wW = std::cos(b) * v + std::sin(b) * centreZ;
    pass.frame = {s, offsetX, offsetY, uW - xc, wW - yc};
    return pass;
}

// Entry 0 is left out of the search, and zero entries mark unused places, so an all-zero table
// joins nothing.
bool IsJoin(const std::array<int, 26>& joins, int i) {
    for (int g = 1; g < 26; ++g)
        if (joins[static_cast<std::size_t>(g)] != 0 && joins[static_cast<std::size_t>(g)] == i) return true;
    return false;
}

// The element pass over units first..last of the n units in the tables; status 3 when a bend is too wide.
void EpsGeometryElements(int& status, TEpsFile& file, const std::array<int, 26>& joins, TPass& pass, int first,
                         int last, int mode, int n) {
    // The loops below read point n + 1, the far end of unit n, so n stops one short of
    // MaxPositions.
    n = std::min(n, MaxPositions - 1);
    if (n < 1) return;
    // The survey tables have two entries per position; the odd ones 1, 3, 5 and so on are taken
    // here.
    for (int i = 1; i <= n + 1; ++i) pass.Project(i, SurveyX[2 * i - 1], SurveyY[2 * i - 1], SurveyZ[2 * i - 1]);
    SortIndexByValue(pass.order, pass.D, 1, n + 1);
    const double a = pass.a, b = pass.b;
    TOutline outline{};
    TFaceFactors faces{};
    for (int k = 1; k <= n; ++k) {
        const int i = pass.order[k];
        // A join index stands for the gap between two lattices laid end to end; drawing it would
        // connect the exit of one to the entry of the next.
        if (i < first || i > last || IsJoin(joins, i) || pass.Outside(i)) continue;
        // Indexes past UnitCount occur when stored lattices are laid end to end, and take their
        // type from the second table.
        const std::string_view type = i <= UnitCount ? UnitType[i].view() : GraphUnitType[i].view();
        const double L = UnitLength[i];
        auto line = [&] {
            const TPagePoint p = pass.Point(i), q = pass.Point(i + 1);
            file.MoveTo(p.x, p.y);
            file.LineToStroke(q.x, q.y);
        };
        // A solid without length or width has no faces to weigh: it is its line.
        auto solid = [&](int sections, bool diamond, double hw, double length, bool boxFaces, char letter) {
            // Written as a negated comparison so that a width or length that is not a number also
            // falls back to the line.
            if (!(hw > 0) || !(length > 0)) return line();
            // One section gives a box with 4 sides; otherwise the prism has 4 * sections sides, so
            // 3 gives 12 and 4 gives 16.
            if (sections == 1) UnitBoxOutline(outline, i, diamond, hw, length, a, b);
            else PolygonSectionOutline(outline, i, sections, hw, length, a, b);
            // A square standing on its corner with half diagonal hw has sides of half width hw /
            // sqrt(2), hence the 0.707: 0.10 becomes 0.0707.
            if (boxFaces) BoxFaceFactors(faces, outline, hw, length);
            else PrismFaceFactors(faces, outline, sections, diamond ? 0.707 * hw : hw, length);
            EpsElementFaces(file, faces, outline, pass.frame, mode, sections, letter);
        };
        // Draws a box when the unit has length and a flat square face when it has none. The width
        // and the show flag are tested first, so a hidden marker with length still leaves its
        // line.
        auto marker = [&](double hw, bool show, char letter) {
            if (!(hw > 0) || !show) return line();
            if (L > 0) return solid(1, false, hw, L, false, letter);
            double value = 0;
            FlatPolygonOutline(outline, i, 1, hw, a, b);
            FlatFaceFactor(value, outline, 1, hw);
            EpsThinElementFace(file, value, outline, pass.frame, mode, 1, letter);
        };
        if (type == "DRIFT") {
            line();
        } else if (type == "MATRX") {
            file.Line("[8 12] 0 setdash");
            line();
            // The dash pattern stays in the graphics state, so without this reset the units that
            // follow would be dashed too.
            file.Line("[] 0 setdash");
        } else if (type == "QUADR") {
            solid(1, true, ElemHalfWidthQuad, L, false, 'Q');
        } else if (type == "EQUAD") {
            solid(1, true, ElemHalfWidthEQuad, L, false, 'Q');
        } else if (type == "SBEND" || type == "RBEND" || type == "EBEND" || IsElectricDipole(i)) {
            // An electrostatic dipole is the electrostatic bend of its frame.
            const double hw = type == "SBEND" || type == "RBEND" ? ElemHalfWidthDipole : ElemHalfWidthEBend,
                         c = ChordLength(i);
            // The box has straight sides, so its length is the chord and not the arc; without a
            // chord or a width the unit is its line.
            if (!(hw > 0) || !(c > 0)) {
                line();
                continue;
            }
            int s = OutlineDrawn;
            BendBoxOutline(outline, s, i, hw, c, a, b);
            // One such bend ends the entire pass: units later in the depth order are not written,
            // and the caller returns at once with status 3.
            if (s == OutlineTooSmall) {
                status = 3;
                return;
            }
            BoxFaceFactors(faces, outline, hw, c);
            EpsElementFaces(file, faces, outline, pass.frame, mode, 1, 'D');
        } else if (type == "EDEFL") {
            solid(1, true, ElemHalfWidthEBend, ChordLength(i), true, 'D');
        } else if (type == "DWIGG") {
            solid(1, false, ElemHalfWidthDipole, L, false, 'D');
        } else if (type == "SEXTU") {
            // A hidden sextupole keeps its centre line, so the beam line shows no gap there.
            if (ShowSextupoles) solid(1, false, ElemHalfWidthSext, L, false, 'X');
            else line();
        } else if (type == "THINQ") {
            const double hw = ElemHalfWidthThinLens;
            if (!(hw > 0)) {
                line();
                continue;
            }
            double value = 0;
            FlatDiamondOutline(outline, i, hw, a, b);
            FlatFaceFactor(value, outline, 1, 0.707 * hw);
            EpsThinElementFace(file, value, outline, pass.frame, mode, 1, 'T');
        } else if (type == "MPOLE") {
            const double hw = ElemHalfWidthThinLens;
            // Unlike the other hidden types, a multipole that is switched off or has no width
            // writes nothing at all, not even a line.
            if (!(hw > 0) || !ShowMultipoles) continue;
            double value = 0;
            FlatPolygonOutline(outline, i, 3, hw, a, b);
            FlatFaceFactor(value, outline, 3, hw);
            EpsThinElementFace(file, value, outline, pass.frame, mode, 3, 'M');
        } else if (type == "HCORR" || type == "HVCOR") {
            // HVCOR follows the flag of the horizontal correctors; ShowVCorrectors has no effect
            // on it.
            marker(ElemHalfWidthThinLens, ShowHCorrectors, 'C');
        } else if (type == "VCORR") {
            marker(ElemHalfWidthThinLens, ShowVCorrectors, 'C');
        } else if (type == "SKEWQ") {
            if (ShowSkewQuads) solid(1, false, ElemHalfWidthSext, L, false, 'K');
            else line();
        } else if (type == "SOLEN") {
            if (ShowSolenoids) solid(3, false, ElemHalfWidthSolenoid, L, false, 'S');
            else line();
        } else if (type == "RFCAV") {
            solid(3, false, ElemHalfWidthRF, L, false, 'R');
        } else if (type == "MHELB") {
            solid(4, false, ElemHalfWidthDipole, L, false, 'D');
        } else if (type == "MHELQ") {
            solid(3, false, ElemHalfWidthQuad, L, false, 'Q');
        } else if (type == "EHELQ") {
            solid(3, false, ElemHalfWidthEQuad, L, false, 'Q');
        } else if (type == "HPU" || type == "HVPU") {
            // As with the correctors, HVPU obeys the horizontal flag.
            marker(ElemHalfWidthMonitor, ShowHMonitors, 'P');
        } else if (type == "VPU") {
            marker(ElemHalfWidthMonitor, ShowVMonitors, 'P');
        } else if (type == "SCATR") {
            // The width comes from the settings and not from the half widths read with the graph.
            // The drawing mode is not passed on either, so the box looks the same in a wire frame.
            const double width = Settings.DefHalfWidthQuad, c = ChordLength(i);
            if (!(width > 0) || !(c > 0)) {
                line();
                continue;
            }
            UnitBoxOutline(outline, i, false, width, c, a, b);
            BoxFaceFactors(faces, outline, width, c);
            EpsScattererBox(file, faces, outline, pass.frame);
        }
    }
}

void EpsGeometryTrajectory(TEpsFile& file, TPass& pass, int first, int last, int n) {
    n = std::min(n, MaxPositions - 1);
    if (n < 1) return;
    for (int i = 1; i <= n + 1; ++i) {
        // The units in the whole turns before position i. With 100 units, i = 100 gives 0, i = 101
        // gives 100 and i = 250 gives 200.
        const int shift = MultiTurn && UnitCount > 0 ? ((i - 1) / UnitCount) * UnitCount : 0;
        double X, Y, Z, angle, elevation, d1, d2, d3;
        OrbitPoint(X, Y, Z, angle, elevation, d1, d2, d3, i, shift);
        // Overwrites any survey points left in the pass; the element pass projects its own again
        // when it follows.
        pass.Project(i, X, Y, Z);
    }
    SortIndexByValue(pass.order, pass.D, 1, n + 1);
    for (int k = 1; k <= n; ++k) {
        const int i = pass.order[k];
        if (i < first || i > last || pass.Outside(i)) continue;
        const TPagePoint p = pass.Point(i), q = pass.Point(i + 1);
        file.MoveTo(p.x, p.y);
        file.LineToStroke(q.x, q.y);
    }
}


}  // namespace

// Adds the offset and removes the centre shift before scaling, so the view square covers 0 to
// 2000.
long long TEpsViewFrame::X(double u) const { return RoundLL(Scale * (OffsetX + u - ShiftU)); }
// PostScript y grows upwards, as v does, so no sign is turned.
long long TEpsViewFrame::Y(double v) const { return RoundLL(Scale * (OffsetY + v - ShiftV)); }

void EpsFaceShade(TEpsFile& file, char letter, double value) {
    static const char* grey[9] = {"0.40", "0.55", "0.65", "0.75", "0.80", "0.85", "0.90", "0.95", "1"};
    struct Column { const char* letters; const char* steps[9]; };
    static const Column columns[] = {
        {"QT", {"0.40 0 0", "0.55 0 0", "0.65 0 0", "0.75 0 0", "0.80 0 0", "0.85 0 0", "0.90 0 0", "0.95 0 0", "1 0 0"}},
        {"D", {"0 0 0.40", "0 0 0.55", "0 0 0.65", "0 0 0.75", "0 0 0.80", "0 0 0.85", "0 0 0.90", "0 0 0.95", "0 0 1"}},
        {"X", {"0 0.20 0", "0 0.28 0", "0 0.33 0", "0 0.38 0", "0 0.40 0", "0 0.43 0", "0 0.45 0", "0 0.48 0", "0 0.5 0"}},
        {"KS", {"0 0.40 0", "0 0.55 0", "0 0.65 0", "0 0.75 0", "0 0.80 0", "0 0.85 0", "0 0.90 0", "0 0.95 0", "0 1 0"}},
        {"R",
         {"0.40 0.20 0", "0.55 0.28 0", "0.65 0.33 0", "0.75 0.38 0", "0.80 0.40 0", "0.85 0.43 0", "0.90 0.45 0",
          "0.95 0.48 0", "1 0.50 0"}},
        {"CP",
         {"0.28 0 0.40", "0.39 0 0.55", "0.46 0 0.65", "0.53 0 0.75", "0.56 0 0.80", "0.60 0 0.85", "0.63 0 0.90",
          "0.67 0 0.95", "0.7 0 1"}},
    };
    // The band indexes tables of nine entries and must lie between 0 and 8. Band 2 gives letter Q
    // "0.65 0 0 setrgbcolor", and in monochrome " 0.65 setgray".
    const int step = FacingBand(value);
    // M has no column of its own, so it must be caught here to be grey in colour output as well.
    if (MonochromeOutput || letter == 'M') {
        file.Line(std::string(" ") + grey[step] + " setgray");
        return;
    }
    for (const Column& c : columns)
        if (std::string_view(c.letters).find(letter) != std::string_view::npos) {
            file.Line(std::string(c.steps[step]) + " setrgbcolor");
            return;
        }
}

// Corners 1 to m are the entry section and m + 1 to 2m the exit section, so corner k and corner m
// + k are the two ends of one long edge. Factors 1 to m belong to the sides, m + 1 to the entry
// face and m + 2 to the exit face.
void EpsElementFaces(TEpsFile& file, const TFaceFactors& faces, const TOutline& outline, const TEpsViewFrame& frame,
                     int mode, int n, char letter) {
    const int m = 4 * n;
    const std::vector<TPagePoint> P = PagePoints(outline, 2 * m, frame);
    auto at = [&](int k) { return P[static_cast<std::size_t>(k)]; };
    std::vector<TPagePoint> entry, exit;
    for (int k = 1; k <= m; ++k) {
        entry.push_back(at(k));
        exit.push_back(at(m + k));
    }
    // The wire frame writes both end sections and the m long edges without looking at the factors,
    // so hidden edges show as well.
    if (mode == 1) {
        ClosedPolygon(file, entry);
        ClosedPolygon(file, exit);
        for (int k = 1; k <= m; ++k) {
            file.MoveTo(at(k).x, at(k).y);
            file.LineToStroke(at(m + k).x, at(m + k).y);
        }
        return;
    }
    for (int k = 1; k <= m; ++k) {
        // A negative factor marks a face turned away from the viewer, which is left out.
        if (faces[k] < 0) continue;
        // The last side closes the ring: for a box, side 4 has the corners 4, 1, 5 and 8.
        const int next = k == m ? 1 : k + 1;
        FilledFace(file, {at(k), at(next), at(m + next), at(m + k)}, mode, letter, faces[k], k == m);
    }
    if (faces[m + 1] >= 0) FilledFace(file, entry, mode, letter, faces[m + 1]);
    if (faces[m + 2] >= 0) FilledFace(file, exit, mode, letter, faces[m + 2]);
}

void EpsThinElementFace(TEpsFile& file, double value, const TOutline& outline, const TEpsViewFrame& frame, int mode,
                        int n, char letter) {
    const std::vector<TPagePoint> P = PagePoints(outline, 4 * n, frame);
    // Drops the placeholder at index 0, which would otherwise become a corner of the polygon.
    const std::vector<TPagePoint> section(P.begin() + 1, P.end());
    // The factor is not tested for its sign here, so a flat element is written whichever way it
    // faces.
    if (mode == 1) ClosedPolygon(file, section);
    else FilledFace(file, section, mode, letter, value);
}

void EpsScattererBox(TEpsFile& file, const TFaceFactors& faces, const TOutline& outline, const TEpsViewFrame& frame) {
    const std::vector<TPagePoint> P = PagePoints(outline, 8, frame);
    auto at = [&](int k) { return P[static_cast<std::size_t>(k)]; };
    // Four sides, then the entry and exit faces, in the order of the factors 1 to 6, so corners[f]
    // goes with faces[f + 1].
    const std::vector<TPagePoint> corners[6] = {{at(1), at(2), at(6), at(5)}, {at(2), at(3), at(7), at(6)},
                                                {at(3), at(4), at(8), at(7)}, {at(4), at(1), at(5), at(8)},
                                                {at(1), at(2), at(3), at(4)}, {at(5), at(6), at(7), at(8)}};
    for (int f = 0; f < 6; ++f) {
        if (faces[f + 1] < 0) continue;
        // Fill and outline share one gsave, so the black has to be set explicitly after the grey
        // fill.
        file.Line("gsave newpath");
        file.Line(" 0.9 setgray");
        Corners(file, corners[f]);
        file.Line(f < 3 ? " closepath fill " : " closepath fill");
        file.Line("newpath");
        file.Line("0 0 0 setrgbcolor");
        Corners(file, corners[f]);
        file.Line(" closepath stroke grestore");
    }
}

// The unnamed parameters are accepted but have no effect. Besides the results 0, 3 and a failed
// read, status can be EpsGraphsLeftOut, which goes with a finished body holding fewer lattices
// than asked for.
void EpsGeometryPlot(int& status, TEpsFile& file, bool wireFrame, double azimuth, double elevation, double span,
                     double offsetX, double offsetY, double centreZ, bool showGrid, int, int, int graphNo, int,
                     int gridIntervals, bool allGraphs, bool trackView) {
    status = 0;
    // MakePass divides by the span; zero, negative and not-a-number values are replaced by 1.
    if (!(span > 0)) span = 1;
    const std::string code(DisplayCode.view());
    if (showGrid && code != "G4") EpsGraphGrid(file, true, 0, 0, 0, Page, 0, Page, gridIntervals, gridIntervals);
    file.Line("gsave");
    file.Line("/Helvetica findfont 55 scalefont setfont");
    file.MoveTo(600, 2075);
    // An unknown code gets the plan title, in step with the angles below, which stay zero for it.
    file.Line(code == "G2"   ? "(Side elevation view [X-Z plane]) show"
              : code == "G3" ? "(End elevation view [Y-Z plane]) show"
              : code == "G4" ? "(3D view [parallel projection]) show"
                             : "(Horizontal plan view [X-Y plane]) show");
    if (code != "G4") {
        // The size of one grid square: a span of 40 over 8 intervals gives 5. Without intervals
        // the whole span is named.
        const double g = gridIntervals > 0 ? span / gridIntervals : span;
        const std::string text = "Grid size " + StrFixedFit(g, 9, DecimalsToFit(9, 4, g)) + " [m]";
        file.MoveTo(0, -62);
        file.Show(text);
    }
    file.Line("grestore");
    file.Line("gsave");
    file.LineWidth(4 * GraphLineWidth);
    // The plan keeps a = b = 0. G2 gives U = X and W = Z; G3 gives U = -Y and W = Z, so the end
    // view has Y running to the left.
    double a = 0, b = 0;
    if (code == "G2") b = Pi / 2;
    if (code == "G3") {
        a = 1.5 * Pi;
        b = Pi / 2;
    }
    if (code == "G4") {
        // The angles go straight into sin and cos, so they must be in radians.
        a = azimuth;
        b = elevation;
    }
    TPass pass = MakePass(a, b, span, offsetX, offsetY, centreZ);
    std::array<int, 26> joins{};
    const int firstGraph = allGraphs ? 1 : graphNo;
    int count = 0, first = 1, last = 1, read = 1;
    bool filled = false, leftOut = false;
    // Loads graph g of a family into the tables starting at offset, and sets count, first, last,
    // the half widths and the fill flag on the way. A result of 1 means success; other values stay
    // in read for the caller to report.
    auto load = [&](int family, int g, int offset) {
        LoadTempGraph(read, family, family + g, offset, count, first, last, ElemHalfWidthDipole, ElemHalfWidthQuad,
                      ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid, ElemHalfWidthThinLens,
                      ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, filled, 1);
        return read == 1;
    };
    if (code != "G4") {
        for (int g = firstGraph; g <= graphNo; ++g) {
            if (!load(trackView ? 200 : 600, g, 0)) {
                status = read;
                return;
            }
            // A graph of count positions has count - 1 units between them.
            const int n = count - 1;
            file.Line(EpsGraphColourLine(g));
            if (trackView) {
                EpsGeometryTrajectory(file, pass, first, last, n);
                continue;
            }
            // The choice must follow the load, because filled is set by it; a filled graph takes
            // precedence over the wire frame.
            const int mode = filled ? 3 : wireFrame ? 1 : 2;
            EpsGeometryElements(status, file, joins, pass, first, last, mode, n);
            if (status == 3) return;
        }
        // The lattice is written after the trajectories so that it lies on top. Black is set first
        // because mode 3 fills with the colour in force. The range first to last is still that of
        // the last trajectory loaded.
        if (trackView) {
            file.Line("0 0 0 setrgbcolor");
            EpsGeometryElements(status, file, joins, pass, first, last, 3, UnitCount);
            if (status == 3) return;
        }
    } else {
        // The stored lattices end to end, as many as the tables hold (the window shows the same ones).
        int shown = 0;
        for (int g = firstGraph; g <= graphNo; ++g) {
            // joins[0] stays 0, so the first lattice starts at the beginning of the tables; later
            // ones start where the previous one ended.
            const int offset = joins[static_cast<std::size_t>(shown)];
            const int slots = StoredGraphSlotCount(600 + g);
            // A slot count of zero or less skips this test and goes on to the load, whose status
            // then decides.
            if (slots > 0 && offset + slots > MaxPositions - 2) {
                leftOut = true;
                break;
            }
            if (!load(600, g, offset)) {
                status = read;
                return;
            }
            ++shown;
            // Lattices of 10 and 7 positions give joins 10 and 17 and n = 16; unit 10, from the
            // end of the first to the start of the second, is then skipped.
            joins[static_cast<std::size_t>(shown)] = offset + count;
        }
        // If not even the first lattice fitted, this is -1 and the element pass returns without
        // drawing.
        const int n = joins[static_cast<std::size_t>(shown)] - 1;
        const int mode = filled ? 4 : wireFrame ? 1 : 2;
        // The lattices go through in one pass so that depth is sorted across them and nearer
        // elements of one can cover another. The range is 1 to n, since first and last describe a
        // single load.
        EpsGeometryElements(status, file, joins, pass, 1, n, mode, n);
        if (status == 3) return;
    }
    file.Line("grestore");
    status = leftOut ? EpsGraphsLeftOut : 0;
}

}  // namespace latticor
