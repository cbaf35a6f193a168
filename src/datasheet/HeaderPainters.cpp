// Column-header texts of every data-sheet table and the one procedure that draws them.
#include "datasheet/HeaderPainters.h"

#include <string>
#include <vector>

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "datasheet/SheetGeometry.h"
#include "platform/Canvas.h"

namespace latticor {

namespace {

// The header of one logical column: quantity line, unit line (either may be empty).
struct THead {
    // Logical column number, not a place on the sheet; ColumnOrder turns it into one when the text
    // is drawn. The lists start at 4 or 5 because columns 1 to 3 belong to the index panel.
    int Column;
    std::string Quantity;
    // Second header line. It is usually a unit, but some tables put the rest of a two-line
    // heading, a formula or a position number here.
    std::string Unit;
    bool UnitLeft = false;  // unit text left-aligned and vertically centred instead of centred at the top
};
using THeads = std::vector<THead>;

// Draws one of the two header lines for the columns in view. The line number selects the screen
// row only; on paper the row is whichever one PrintRowRects was last laid out for, so the caller
// must lay it out first.
void DrawHeaderLine(TCanvas& canvas, bool screen, int line, int offset, const THeads& heads, bool quantity) {
    for (const THead& h : heads) {
        const std::string& text = quantity ? h.Quantity : h.Unit;
        // An empty text means that the column has nothing on this line, so it needs neither a
        // rectangle nor a fitted font.
        if (text.empty()) continue;
        // The reordered position is shifted by the scroll or page offset into the seven data slots
        // 4 to 10. With offset 3, a column at position 12 lands in slot 9 and is drawn, one at 14
        // gives 11 and one at 6 gives 3, and both of these are skipped. The test also keeps the
        // rectangle lookups below within those slots.
        const int c = ColumnOrder[h.Column] - offset;
        if (c < 4 || c > 10) continue;
        // A copy, because the unit line narrows it below and the shared cell rectangles must keep
        // their size.
        TRect r = screen ? CellRects[c][line] : PrintRowRects[c];
        // DT_VCENTER works only together with DT_SINGLELINE, so the single-line flag has to stay
        // for the centred cases.
        unsigned format = DT_SINGLELINE | DT_NOPREFIX;
        if (quantity)
            format |= DT_CENTER | DT_VCENTER;
        else
            format |= h.UnitLeft ? (DT_LEFT | DT_VCENTER) : DT_CENTER;
        // On paper the text is drawn in the caller's font at its given size, with no fitting and
        // no room kept free at the right.
        if (!screen) {
            canvas.DrawText(text, r, format);
            continue;
        }
        // On the screen the unit line leaves the column number's box at its right free, and a text wider than
        // its room is written in a face small enough to fit.
        if (!quantity) r.Right -= ScreenUnit10 + ScreenUnit4;
        // Fitting changes the canvas font in place. The face is saved here and put back after the
        // text, otherwise one long heading would leave all later ones in its smaller size.
        TFont face;
        face.Assign(canvas.Font());
        // Must follow the narrowing above, so that a unit is fitted to the room left beside the
        // column number and not to the full cell.
        FitFontToWidth(canvas.Font(), {text}, r.Width());
        canvas.DrawText(text, r, format);
        canvas.Font().Assign(face);
    }
}

// Common end of all the table painters: sets up the target, then draws the quantity line and the
// unit line from the same list. The order of the list does not matter, since each entry is placed
// by its own column number.
void PaintHeads(TCanvas& canvas, int target, int offset, const THeads& heads) {
    const bool screen = target == 1;
    if (screen) {
        // The colour is set after Assign, since Assign replaces the whole font. The canvas still
        // has this bold blue face and the transparent mode when the painter returns.
        canvas.Font().Assign(DataFontBold);
        canvas.Font().SetColor(clBlue);
        canvas.SetBkMode(TRANSPARENT);
    } else {
        // PrintRowRects holds one row at a time, so each printed line is laid out directly before
        // it is drawn. Laying out row 7 any earlier would put the quantities on the unit line.
        LayoutPrintRow(6);
    }
    DrawHeaderLine(canvas, screen, 1, offset, heads, true);
    if (!screen) LayoutPrintRow(7);
    // The same list is walked a second time, now with the unit texts. A column whose unit is empty
    // simply leaves this line blank.
    DrawHeaderLine(canvas, screen, 2, offset, heads, false);
}

// "Sel" picks the first text when the condition holds.
std::string Sel(bool condition, const char* first, const char* second) { return condition ? first : second; }

}  // namespace

// The columns keep their numbers in both display modes; only the texts change. Column 22 has no
// heading, and the tail of the list depends on whether the beam ion is confirmed.
void PaintLatticeHeaders(TCanvas& canvas, int target, int offset) {
    // Chooses between normalised strengths and field, voltage or frequency values. Quantity and
    // unit must switch on the same flag: column 9 reads k-Mquad with [1/m2] or dBz/dx with [T/m],
    // and mixing them would give a heading with the wrong unit.
    const bool nm = ShowNormalised;
    THeads h = {
        {4, "Length", "[m]"},
        {5, Sel(nm, "Hor. Mbend", "Bz"), Sel(nm, "[rad]", "[T]")},
        {6, Sel(nm, "Vert. Mbend", "Bx"), Sel(nm, "[rad]", "[T]")},
        {7, "Edge angle-1", "[rad]"},
        {8, "Edge angle-2", "[rad]"},
        {9, Sel(nm, "k-Mquad", "dBz/dx"), Sel(nm, "[1/m2]", "[T/m]")},
        {10, Sel(nm, "kk-Msext", "d2Bz/dx2"), Sel(nm, "[1/m3]", "[T/m2]")},
        {11, Sel(nm, "kL-MthinQ", "L(dBz/dx)"), Sel(nm, "[1/m]", "[T]")},
        {12, Sel(nm, "knL-Mlens", "L(dnBz/dxn)"), Sel(nm, "[1/m^(|n|-1)]", "[T/m^(|n|-2)]")},
        {13, "Order n", "2|n|= # poles"},
        {14, Sel(nm, "ks-MskewQ", "dBx/dx"), Sel(nm, "[1/m2]", "[T/m]")},
        {15, Sel(nm, "B-axis/(B.rho)", "B-axis"), Sel(nm, "[1/m]", "[T]")},
        {16, "Sol. end-1", ""},
        {17, "Sol. end-2", ""},
        {18, Sel(nm, "Hor. Ebend", "Ex"), Sel(nm, "[rad]", "[kV/m]")},
        {19, Sel(nm, "Vert. Ebend", "Ez"), Sel(nm, "[rad]", "[kV/m]")},
        // An electrostatic quadrupole's k is in 1/m2, as the element's data hold it.
        {20, Sel(nm, "k-Equad", "V (Equad)"), Sel(nm, "[1/m2]", "[kV]")},
        {21, Sel(nm, "knL-Elens", "Vm (Elens)"), Sel(nm, "[1/m^|n|]", "[kV m]")},
        {23, "RF Voltage", "[kV]"},
        {24, Sel(nm, "Harmonic no.", "RF freq."), Sel(nm, "h", "[MHz]")},
        {25, "Sync. phase", "[rad]"},
        {26, "Cavity mode", "[Pi rad]"},
        {27, "Ramp on = 1", "off = 0"},
        {28, "Modulation", "[da/a]"},
        {30, "Half gap or", "Insc. R [m]"},
        // The fringe integrals of the entry and the exit face, which the sheet shows side by side.
        {31, "F int-1", "entry"},
        {29, "F int-2", "exit"},
        {32, "Rotation", "[rad]"},
        {33, "Chamber form", "R,D,E,S"},
        {34, "Left wall", "[m]"},
        {35, "Right wall", "[m]"},
        {36, "Lower wall", "[m]"},
        {37, "Upper wall", "[m]"},
    };
    // With a confirmed ion the energy columns 39 to 43 are added and the end column moves from 38
    // to 44; column 38 then has no heading.
    if (BeamIonConfirmed) {
        h.push_back({39, "On-axis K.E.", "[GeV]"});
        h.push_back({40, "On-axis mom.", "[GeV/c]"});
        h.push_back({41, "On-axis rel.", "gamma"});
        h.push_back({42, "On-axis rel.", "beta"});
        h.push_back({43, "Average dp/p", ""});
        h.push_back({44, "End", ""});
    } else {
        h.push_back({38, "End", ""});
    }
    PaintHeads(canvas, target, offset, h);
}

// Builds the headings of a 6x6 matrix, stored row by row in columns 4 to 39. Each text is made of
// the plane of the row, the plane of the column, and then the row and column number within those
// planes.
void PaintMatrixHeaders(TCanvas& canvas, int target, int offset) {
    static const char* const planes = "hvs";
    THeads h;
    for (int k = 0; k < 36; ++k) {
        // Two successive rows or columns share a plane, so halving the index selects the letter
        // and the remainder gives the digit 1 or 2. For k = 8, row is 1 and col is 2, which gives
        // "hv21" in column 12; k = 0 gives "hh11" and k = 35 gives "ss22" in column 39.
        const int row = k / 6, col = k % 6;
        std::string q;
        q += planes[row / 2];
        q += planes[col / 2];
        q += char('1' + row % 2);
        q += char('1' + col % 2);
        h.push_back({4 + k, q, ""});
    }
    // Column 40 is the first one after the 36 elements, 4 + 36.
    h.push_back({40, "End", ""});
    PaintHeads(canvas, target, offset, h);
}

// Serves tables 3 and 12. Columns that do not apply are left out of the list without renumbering
// the others, so their places stay blank; 11 and 19 are blank in both tables and separate the x, z
// and beam blocks.
void PaintTwissHeaders(TCanvas& canvas, int target, int offset) {
    THeads h;
    // Table 12 shows no lengths, so its columns 4 and 12 have no heading while Beta-x stays at 5
    // and Beta-z at 13.
    const bool full = TableId != 12;
    if (full) h.push_back({4, "Length", "[m]"});
    h.insert(h.end(), {{5, "Beta-x", "[m]"}, {6, "Alpha-x", ""}, {7, "Mu-x", "[rad]"}, {8, "Emitt-x", "[Pi mm mrad]"},
                       {9, "Dx", "[m]"}, {10, "dDx/ds", ""}});
    if (full) h.push_back({12, "Length", "[m]"});
    h.insert(h.end(), {{13, "Beta-z", "[m]"}, {14, "Alpha-z", ""}, {15, "Mu-z", "[rad]"},
                       {16, "Emitt-z", "[Pi mm mrad]"}, {17, "Dz", "[m]"}, {18, "dDz/ds", ""},
                       {20, "Transmission", ""}, {21, "On-axis K.E.", "[GeV]"}, {22, "On-axis mom.", "[GeV/c]"},
                       {23, "Average dp/p", ""}});
    // For a bunched beam column 24 is left without a heading, and the end column stays at 25
    // either way.
    if (!BunchedBeam) h.push_back({24, "Spread dp/p", ""});
    h.push_back({25, "End", ""});
    PaintHeads(canvas, target, offset, h);
}

// Column 13 is left without a heading and separates the survey values from the bending angles,
// radii and sagittas.
void PaintGeometryHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "Survey-X", "[m]"}, {5, "Survey-Y", "[m]"}, {6, "Survey-Z", "[m]"}, {7, "Horiz. angle", "[rad]"},
                {8, "Roll angle", "[rad]"}, {9, "Elevation", "[rad]"}, {10, "Length", "[m]"},
                {11, "Accum. dist.", "[m]"}, {12, "Linear lgth", "[m]"}, {14, "Theta-x", "[rad]"},
                {15, "Theta-z", "[rad]"}, {16, "Radius-x", "[m]"}, {17, "Radius-z", "[m]"},
                {18, "Sagitta-x", "[m]"}, {19, "Sagitta-z", "[m]"}, {20, "End", ""}});
}

// The headings run without a gap from 4 to 31. "Turn" stands at 9, 13, 19 and 25, closing the x,
// z, normalised and survey blocks, so that the turn number can be read next to each of them.
void PaintTrackingHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "Length", "[m]"}, {5, "Misaligned", ""}, {6, "Kick-x", "[rad]"}, {7, "x-Track", "[m]"},
                {8, "dx/ds-Track", "[rad]"}, {9, "Turn", ""}, {10, "Kick-z", "[rad]"}, {11, "z-Track", "[m]"},
                {12, "dz/ds-Track", "[rad]"}, {13, "Turn", ""}, {14, "Length", "[m]"}, {15, "x-norm", "[m1/2]"},
                {16, "dx/ds-norm", "[m1/2]"}, {17, "z-norm", "[m1/2]"}, {18, "dz/ds-norm", "[m1/2]"},
                {19, "Turn", ""}, {20, "Survey-X", "[m]"}, {21, "Survey-Y", "[m]"}, {22, "Survey-Z", "[m]"},
                {23, "Surv. H. ang.", "[rad]"}, {24, "Surv. Elev.", "[rad]"}, {25, "Turn", ""},
                {26, "Kick-dp/p", "[dp/p]"},
                {27, "Lead/Lag", "[m]"}, {28, "On-axis mom.", "[GeV/c]"}, {29, "Mom. dev.", "[dp/p]"},
                {30, "Ramp on = 1", "off = 0"}, {31, "End", ""}});
}

// Serves tables 6, 9 and 21, which share the column layout 5, 7 and 9. Table 6 shows angles in
// rad, the others quadrupole kicks in 1/m, so the current TableId must already be set when this is
// called.
void PaintKickHeaders(TCanvas& canvas, int target, int offset) {
    if (TableId == 6)
        PaintHeads(canvas, target, offset, {{5, "Kick-x", "[rad]"}, {7, "Kick-z", "[rad]"}, {9, "End", ""}});
    else
        PaintHeads(canvas, target, offset,
                   {{5, "Quad-kick-x", "[m-1]"}, {7, "Quad-kick-z", "[m-1]"}, {9, "End", ""}});
}

// The blank columns 7, 10 and 14 split the sheet into x orbit, z orbit, normalised orbit and
// survey values. Used for tables 7 and 33.
void PaintClosedOrbitHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "Length", "[m]"}, {5, "Kick-x", "[rad]"}, {6, "x-Track", "[m]"}, {8, "Kick-z", "[rad]"},
                {9, "z-Track", "[m]"}, {11, "Length", "[m]"}, {12, "x-norm", "[m1/2]"}, {13, "z-norm", "[m1/2]"},
                {15, "Survey-X", "[m]"}, {16, "Survey-Y", "[m]"}, {17, "Survey-Z", "[m]"},
                {18, "Surv. H. ang.", "[rad]"}, {19, "Surv. Elev.", "[rad]"}, {20, "End", ""}});
}

void PaintBetaModulationHeaders(TCanvas& canvas, int target, int offset) {
    // A closed ring in the ring window shows tune shifts, otherwise phase shifts in rad.
    const bool tunes = WorkingWindow == "ring" && ClosedRing;
    // Tune shifts are plain numbers, so their unit is empty and the second line stays blank in
    // columns 9 and 15. Column 10 separates the two planes.
    PaintHeads(canvas, target, offset,
               {{4, "Length", "[m]"}, {5, "Quad-kick-x", "[m-1]"}, {6, "Beta-x", "[m]"}, {7, "dbetax", "[m]"},
                {8, "dbetax/betax", ""}, {9, Sel(tunes, "Qx-shift", "mux-shift"), Sel(tunes, "", "[rad]")},
                {11, "Quad-kick-z", "[m-1]"}, {12, "Beta-z", "[m]"}, {13, "dbetaz", "[m]"}, {14, "dbetaz/betaz", ""},
                {15, Sel(tunes, "Qz-shift", "muz-shift"), Sel(tunes, "", "[rad]")}, {16, "End", ""}});
}

// The x values take columns 4 to 10 and the z values 12 to 18. What follows depends on whether the
// beam is bunched.
void PaintEnvelopeHeaders(TCanvas& canvas, int target, int offset) {
    THeads h = {{4, "Length", "[m]"},   {5, "Sigma-x", "[m]"},  {6, "x-left", "[m]"},    {7, "xp-left", "[m]"},
                {8, "x-Track", "[m]"},  {9, "xp-right", "[m]"}, {10, "x-right", "[m]"},  {12, "Length", "[m]"},
                {13, "Sigma-z", "[m]"}, {14, "z-lower", "[m]"}, {15, "zp-lower", "[m]"}, {16, "z-Track", "[m]"},
                {17, "zp-upper", "[m]"}, {18, "z-upper", "[m]"}};
    // Five blocks of four columns start at 20, 25, 30, 35 and 40, with a blank column before each.
    // The first three give the bunch extent in m, ns and degrees, the last two the momentum and
    // energy spread. The end column moves from 19 to 44.
    if (BunchedBeam) {
        h.insert(h.end(),
                 {{20, "Sigma-s", "[m]"},        {21, "Trail edge", "[m]"},     {22, "Bunch centre", "[m]"},
                  {23, "Lead edge", "[m]"},      {25, "Sigma-s", "[ns]"},       {26, "Trail edge", "[ns]"},
                  {27, "Bunch centre", "[ns]"},  {28, "Lead edge", "[ns]"},     {30, "Sigma-s", "[deg]"},
                  {31, "Trail edge", "[deg]"},   {32, "Bunch centre", "[deg]"}, {33, "Lead edge", "[deg]"},
                  {35, "Sigma-dp/p", "[dp/p]"},  {36, "Bottom edge", "[dp/p]"}, {37, "Bunch centre", "[dp/p]"},
                  {38, "Top edge", "[dp/p]"},    {40, "Sigma-dE", "[keV]"},     {41, "Bottom edge", "[keV]"},
                  {42, "Bunch centre", "[keV]"}, {43, "Top edge", "[keV]"},     {44, "End", ""}});
    } else {
        h.push_back({19, "End", ""});
    }
    PaintHeads(canvas, target, offset, h);
}

// Serves tables 13 and 22. The headings fill columns 4 to 14 without a gap.
void PaintOrbitHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "Length", "[m]"}, {5, "x-Track", "[m]"}, {6, "dx/ds-Track", "[rad]"}, {7, "z-Track", "[m]"},
                {8, "dz/ds-Track", "[rad]"}, {9, "Survey-X", "[m]"}, {10, "Survey-Y", "[m]"},
                {11, "Survey-Z", "[m]"}, {12, "Surv. H. ang.", "[rad]"}, {13, "Surv. Elev.", "[rad]"},
                {14, "End", ""}});
}

// Columns 4 to 11 hold the values themselves and 13 to 24 six pairs of lower and upper limits,
// from length to bs. Column 12 is one heading split over both lines, and the double unit [m-2,m-1]
// covers k and kL in the same column.
void PaintMatchParamHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "Length", "[m]"},          {5, "H-bend", "[rad]"},        {6, "V-bend", "[rad]"},
                {7, "Edge angle-1", "[rad]"},  {8, "Edge angle-2", "[rad]"},  {9, "Grad k,kL", "[m-2,m-1]"},
                {10, "Skewq. ks", "[m-2]"},    {11, "B-axis bs", "[m-1]"},    {12, "Move in", "lattice"},
                {13, "Min. lgth", "[m]"},      {14, "Max. lgth", "[m]"},      {15, "Min. bend", "[rad]"},
                {16, "Max. bend", "[rad]"},    {17, "Min. angle", "[rad]"},   {18, "Max. angle", "[rad]"},
                {19, "Min. k,kL", "[m-2,m-1]"}, {20, "Max. k,kL", "[m-2,m-1]"}, {21, "Min. ks", "[m-2]"},
                {22, "Max. ks", "[m-2]"},      {23, "Min. bs", "[m-1]"},      {24, "Max. bs", "[m-1]"},
                {25, "End", ""}});
}

// The second line shows lattice positions instead of units, read afresh at every painting so that
// moved mid-points appear at once. The exit is the position after the last element: with 40
// elements it reads 41. This table has no end column.
void PaintBoundaryHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "Entry point", StrInt(1, 4)},
                {5, "Mid-point 1", StrInt(MidPoint1, 4)},
                {6, "Mid-point 2", StrInt(MidPoint2, 4)},
                {7, "Exit point", StrInt(UnitCount + 1, 4)}});
}

// The first two columns are displacements in m, the next three angles in rad.
void PaintMisalignmentHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "Misalign-x", "[m]"}, {5, "Misalign-z", "[m]"}, {6, "Misalign-xx", "[rad]"},
                {7, "Misalign-zz", "[rad]"}, {8, "Misalign-Tilt", "[rad]"}, {9, "End", ""}});
}

// Each wall column is followed by the losses on that wall. The four "Loss" headings are identical,
// so only their place beside the wall tells them apart.
void PaintLossHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "Length", "[m]"}, {5, "Left wall", "[m]"}, {6, "Loss", "[#]"}, {7, "Right wall", "[m]"},
                {8, "Loss", "[#]"}, {9, "Lower wall", "[m]"}, {10, "Loss", "[#]"}, {11, "Upper wall", "[m]"},
                {12, "Loss", "[#]"}, {13, "End", ""}});
}

// The second line of columns 6 and 9 gives the definition instead of a unit: W is the complex
// number b + ja, whose modulus is the root of a squared plus b squared.
void PaintChromaticHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "b-x", ""}, {5, "a-x", ""}, {6, "Modulus Wx", "Wx=b+ja"}, {7, "b-z", ""}, {8, "a-z", ""},
                {9, "Modulus Wz", "Wz=b+ja"}, {10, "End", ""}});
}

// The flag changes only the texts of the C and K columns; their numbers are the same in both
// cases. Column 7 is left blank between the two groups.
void PaintResonanceHeaders(TCanvas& canvas, int target, int offset) {
    const bool s = DiffResSummed;
    PaintHeads(canvas, target, offset,
               {{4, Sel(s, "CA-real", "C-real"), ""}, {5, Sel(s, "CA-imag", "C-imag"), ""},
                {6, Sel(s, "Modulus CA", "Modulus C"), ""}, {8, Sel(s, "KA-real", "K-real"), ""},
                {9, Sel(s, "KA-imag", "K-imag"), ""}, {10, Sel(s, "Modulus KA", "Modulus K"), ""},
                {11, "Delta Dx", "[m]"}, {12, "Delta Dz", "[m]"}, {13, "New Dx", "[m]"}, {14, "New Dz", "[m]"},
                {15, "Dispersion tilt", "[rad]"}, {16, "Beta-Tilt", "[rad]"}, {17, "mux-muz", "[rad]"},
                {18, "End", ""}});
}

// Six groups of three columns, each a coordinate, its xx value and its step, start at 4, 7, 10,
// 13, 16 and 19. The group of x1p is the fourth and so starts at 4 + 3 * 3 = 13. The area and the
// end column follow at 22 and 23.
void PaintSeparatrixHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "x1", "[m]"},         {5, "xx1", ""},  {6, "Step-x1", "[m]"},   {7, "x2", "[m]"},
                {8, "xx2", ""},           {9, "Step-x2", "[m]"}, {10, "x3", "[m]"}, {11, "xx3", ""},
                {12, "Step-x3", "[m]"},   {13, "x1p", "[m]"}, {14, "xx1p", ""},     {15, "Step-x1p", "[m]"},
                {16, "x2p", "[m]"},       {17, "xx2p", ""},   {18, "Step-x2p", "[m]"}, {19, "x3p", "[m]"},
                {20, "xx3p", ""},         {21, "Step-x3p", "[m]"}, {22, "Area", "[mm mrad]"}, {23, "End", ""}});
}

void PaintMagnetHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "B-pole tip", "[T]"}, {5, "Yoke length", "[m]"}, {6, "NI/pole", "[A]"}, {7, "Comment", ""},
                {8, "End", ""}});
}

// Uses its own flag, separate from the one for the resonance table, although the K texts are the
// same. Columns 7 and 8 have no heading, and the end column is at 9.
void PaintDrivingTermHeaders(TCanvas& canvas, int target, int offset) {
    const bool s = DrivingTermSummed;
    PaintHeads(canvas, target, offset,
               {{4, Sel(s, "KA-real", "K-real"), ""}, {5, Sel(s, "KA-imag", "K-imag"), ""},
                {6, Sel(s, "Modulus KA", "Modulus K"), ""}, {9, "End", ""}});
}

// The second line mixes units, ratios and, in column 10, the second half of the heading, so "Crit.
// wave-" has to stay paired with "length [nm]".
void PaintRadiationHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "Mom. dev.", "dp/p"}, {5, "Energy dev.", "dE/E"}, {6, "Radial shift", "dx [m]"},
                {7, "Vertical shift", "dz [m]"}, {8, "Delta E", "[keV/part]"}, {9, "N photon", "[1/part]"},
                {10, "Crit. wave-", "length [nm]"}, {11, "End", ""}});
}

// Columns 4 to 19 are the 4x4 matrix of second moments over x, x`, z and z`, row by row. <z`x> is
// row 3, column 0, so it stands at 4 + 3 * 4 + 0 = 16. Mirror elements both appear, such as <xz>
// at 6 and <zx> at 12. The three emittances are the only headings with a left-aligned unit.
void PaintSigmaHeaders(TCanvas& canvas, int target, int offset) {
    THeads h = {{4, "<x^2>", "[mm2]"},       {5, "<xx`>", "[mm mrad]"},  {6, "<xz>", "[mm2]"},
                {7, "<xz`>", "[mm mrad]"},   {8, "<x`x>", "[mm mrad]"},  {9, "<x`^2>", "[mrad2]"},
                {10, "<x`z>", "[mm mrad]"},  {11, "<x`z`>", "[mrad2]"},  {12, "<zx>", "[mm2]"},
                {13, "<zx`>", "[mm mrad]"},  {14, "<z^2>", "[mm2]"},     {15, "<zz`>", "[mm mrad]"},
                {16, "<z`x>", "[mm mrad]"},  {17, "<z`x`>", "[mrad2]"},  {18, "<z`z>", "[mm mrad]"},
                {19, "<z`^2>", "[mrad2]"},   {20, "Dx", "[m]"},          {21, "dDx/ds", "[rad]"},
                {22, "Dz", "[m]"},           {23, "dDz/ds", "[rad]"},
                {24, "Ex-statistic", "[Pi mm mrad]", true},
                {25, "Ez-statistic", "[Pi mm mrad]", true},
                {26, "Etot-statistic", "[Pi mm mrad]", true},
                {27, "Transmission", ""},    {28, "On-axis K.E.", "[GeV]"}, {29, "On-axis mom.", "[GeV/c]"},
                {30, "Average dp/p", ""}};
    // A bunched beam leaves column 31 blank; the end column keeps its number 32.
    if (!BunchedBeam) h.push_back({31, "Spread dp/p", ""});
    h.push_back({32, "End", ""});
    PaintHeads(canvas, target, offset, h);
}

// Columns 8 to 10 show the same emittance in three units and have the same first line, so only the
// unit line tells them apart.
void PaintLongTwissHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "Length", "[m]"}, {5, "Beta-long", "[m]"}, {6, "Alpha-long", ""}, {7, "Mu-long", "[rad]"},
                {8, "Emitt-long", "[Pi mm mrad]"}, {9, "Emitt-long", "[Pi eV s]"},
                {10, "Emitt-long", "[Pi keV deg]"}, {11, "On-axis K.E.", "[GeV]"},
                {12, "On-axis mom.", "[GeV/c]"}, {13, "Average dp/p", ""}, {14, "End", ""}});
}

// Unlike the Twiss table, this one has no phase columns and puts all three emittances on one
// sheet.
void PaintBunchedTwissHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "Length", "[m]"}, {5, "Beta-x", "[m]"}, {6, "Alpha-x", ""}, {7, "Emitt-x", "[Pi mm mrad]"},
                {8, "Beta-z", "[m]"}, {9, "Alpha-z", ""}, {10, "Emitt-z", "[Pi mm mrad]"},
                {11, "Emitt-long", "[Pi mm mrad]"}, {12, "End", ""}});
}

// The normalised values have no unit text, so only the length column writes anything on the second
// line.
void PaintNormDispersionHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset,
               {{4, "Length", "[m]"}, {5, "Dx-norm.", ""}, {6, "DDx-norm.", ""}, {7, "Dz-norm.", ""},
                {8, "DDz-norm.", ""}, {9, "End", ""}});
}

// A single kick column at 5, with the end column at 9 as in the transverse kick tables.
void PaintMomentumKickHeaders(TCanvas& canvas, int target, int offset) {
    PaintHeads(canvas, target, offset, {{5, "Kick", "[dp/p]"}, {9, "End", ""}});
}

// Columns 4 to 13 are the same for every beam. From 14 on the layout differs, so column 15 is
// either the length of the longitudinal block or the end column.
void PaintTengEdwardsHeaders(TCanvas& canvas, int target, int offset) {
    THeads h = {{4, "Length", "[m]"},  {5, "Beta-1", "[m]"},  {6, "Alpha-1", ""},
                {7, "Mu-1", "[rad]"},  {8, "Beta-2", "[m]"},  {9, "Alpha-2", ""},
                {10, "Mu-2", "[rad]"}, {11, "On-axis K.E.", "[GeV]"}, {12, "On-axis mom.", "[GeV/c]"},
                {13, "Average dp/p", ""}};
    // The bunched case leaves 14 blank and adds the longitudinal block at 15 to 21. The other case
    // uses 14 for the momentum spread and ends at 15.
    if (BunchedBeam) {
        h.insert(h.end(), {{15, "Length", "[m]"}, {16, "Beta-long", "[m]"}, {17, "Alpha-long", ""},
                           {18, "Mu-long", "[rad]"}, {19, "Emitt-long", "[Pi mm mrad]"},
                           {20, "Emitt-long", "[Pi eV s]"}, {21, "Emitt-long", "[Pi keV deg]"}, {22, "End", ""}});
    } else {
        h.insert(h.end(), {{14, "Spread dp/p", ""}, {15, "End", ""}});
    }
    PaintHeads(canvas, target, offset, h);
}

// Selects the painter by TableId. Some painters serve several tables, and the Twiss and kick
// painters read TableId again to settle the details. An id with no case draws nothing and leaves
// the canvas font and the print layout untouched.
void PaintColumnHeaders(TCanvas& canvas, int target, int offset) {
    switch (TableId) {
        case 1: PaintLatticeHeaders(canvas, target, offset); break;
        case 2: case 11: PaintMatrixHeaders(canvas, target, offset); break;
        case 3: case 12: PaintTwissHeaders(canvas, target, offset); break;
        case 4: PaintGeometryHeaders(canvas, target, offset); break;
        case 5: PaintTrackingHeaders(canvas, target, offset); break;
        case 6: case 9: case 21: PaintKickHeaders(canvas, target, offset); break;
        case 7: case 33: PaintClosedOrbitHeaders(canvas, target, offset); break;
        case 8: PaintBetaModulationHeaders(canvas, target, offset); break;
        case 10: PaintEnvelopeHeaders(canvas, target, offset); break;
        case 13: case 22: PaintOrbitHeaders(canvas, target, offset); break;
        case 14: PaintMatchParamHeaders(canvas, target, offset); break;
        case 15: PaintBoundaryHeaders(canvas, target, offset); break;
        case 16: PaintMisalignmentHeaders(canvas, target, offset); break;
        case 17: PaintLossHeaders(canvas, target, offset); break;
        case 18: PaintChromaticHeaders(canvas, target, offset); break;
        case 19: PaintResonanceHeaders(canvas, target, offset); break;
        case 20: PaintSeparatrixHeaders(canvas, target, offset); break;
        case 23: PaintMagnetHeaders(canvas, target, offset); break;
        case 25: PaintDrivingTermHeaders(canvas, target, offset); break;
        case 26: PaintRadiationHeaders(canvas, target, offset); break;
        case 27: PaintSigmaHeaders(canvas, target, offset); break;
        case 28: PaintLongTwissHeaders(canvas, target, offset); break;
        case 29: PaintBunchedTwissHeaders(canvas, target, offset); break;
        case 30: PaintNormDispersionHeaders(canvas, target, offset); break;
        case 31: PaintMomentumKickHeaders(canvas, target, offset); break;
        case 34: PaintTengEdwardsHeaders(canvas, target, offset); break;
        default: break;
    }
}

}  // namespace latticor
