// Status and selection boxes of the header strip.
#include "datasheet/StatusBoxes.h"

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "datasheet/CellTexts.h"
#include "datasheet/SheetGeometry.h"
#include "platform/Canvas.h"

namespace latticor {

namespace {

// Composes the texts of the header strip and draws them. PaintStatus asks StatusFieldText for each
// of the twelve fields and draws those it reports as shown; PaintSelectionBox draws the two lines
// that SelectionBoxTexts composes. The text functions need no canvas and read the shared lattice,
// beam and selection state afresh at each call, so the boxes are as current as their last
// painting. The text of the cursor cell passes through the shared CellTextBuffer, which
// SelectionBoxTexts overwrites.
bool Flag(int k) { return StatusFlags[k]; }

std::string Place(int p) { return StrInt(p, 2); }
std::string Row(int r) { return StrInt(r, 5); }

// The legend of a chamber shape whose four letters are equal, or the letters with "= Compound shape".
std::string ChamberLegend(int p) {
    const char l[4] = {ChamberShape1[p], ChamberShape2[p], ChamberShape3[p], ChamberShape4[p]};
    // The length is passed because the four letters have no terminating null. RREE gives "RREE=
    // Compound shape"; four equal letters without a legend are returned bare.
    const std::string letters(l, 4);
    if (l[0] == l[1] && l[1] == l[2] && l[2] == l[3]) {
        switch (l[0]) {
            case 'R': return "R= Rectangular (square)";
            case 'E': return "E= Elliptical (circular)";
            case 'S': return "S= Super-elliptical";
            case 'D': return "D= Diamond";
            default: return letters;
        }
    }
    return letters + "= Compound shape";
}

// "Columns: ..." of a mixed selection (one end among the index columns, the other among the data columns).
std::string MixedColumns(const std::string& prefix, int a, int b, int n) {
    // The smaller end is the index column, and the index columns from it up to 3 are listed; n is
    // where the data columns begin. Ends 2 and 9 with n = 4 name columns 2, 3 and 4 - 9.
    if (a < b) {
        switch (a) {
            case 1: return prefix + "Columns: 1, 2, 3 and " + Place(n) + " - " + Place(b);
            case 2: return prefix + "Columns: 2, 3 and " + Place(n) + " - " + Place(b);
            default: return prefix + (prefix.empty() ? "Columns: 3, and " : "Columns: 3 and ") + Place(n) + " - " + Place(b);
        }
    }
    // Here the selection runs from right to left, so b is the index column and a the far data
    // column.
    switch (b) {
        case 1: return prefix + "Columns: 1, 2, 3 and " + Place(n) + " - " + Place(a);
        case 2: return prefix + (prefix.empty() ? "Columns: 2, 3, and " : "Columns: 2, 3 and ") + Place(n) + " - " + Place(a);
        default: return prefix + "Columns: 3 and " + Place(n) + " - " + Place(a);
    }
}

}  // namespace

bool StatusFieldText(int row, int column, std::string& text) {
    text.clear();
    const bool present = Flag(LatticePresent), twiss = Flag(TwissValid);
    // Row and column form one key, so row 2, column 3 is case 23. Columns must stay below 10, or
    // the keys of two rows would coincide.
    switch (row * 10 + column) {
        case 11:
            // The order decides which state is named: editing hides all the others, and a lattice
            // that is both checked and compressed is reported as checked.
            if (WorkingWindow.view() == "edit") text = "Editing lattice";
            else if (!present) text = "No lattice in memory";
            else if (LatticeChecked) text = BeamIonConfirmed ? "Lattice OK with ion" : "Lattice OK";
            else if (LatticeCompressed) text = "Lattice compressed";
            else text = "Lattice unchecked";
            return true;
        case 12:
            if (!BeamIonConfirmed) return false;
            text = "Beam ion: " + std::string(IonName.view());
            return true;
        case 13:
            if (!(BeamIonConfirmed && SynchrotronRadiationOn)) return false;
            text = "Synchrotron radiation On";
            return true;
        case 14:
            if (!twiss) return false;
            text = EddyCurrentsActive ? "Eddy currents On" : "Eddy currents Off";
            return true;
        case 21: text = QuadFringeCorrection ? "Quad fringe-field On" : "Quad fringe-field Off"; return true;
        case 22: {
            if (!BeamIonConfirmed) return false;
            const double e = KinEnergy[1];
            text = StrFixedFit(e, 9, DecimalsToFit(9, 6, e)) + " [GeV/n](entry)";
            return true;
        }
        case 23:
            if (!twiss) return false;
            // A distorted orbit takes precedence when both switches are on.
            text = DistortedOrbitOn ? "Distorted orbit" : OffAxisOrbitOn ? "Off-axis orbit" : "On-axis orbit";
            return true;
        case 24:
            if (!(present && ScatterersPresent)) return false;
            text = ScatterersOn ? "Scatterers in beam" : "Scattering off";
            return true;
        case 31:
            // This field counts as shown even when its text is empty, so PaintStatus then paints a
            // black box without words instead of leaving the place silver.
            text = ChromaticityFormula == 1 ? "TL chromaticity eqn" : ChromaticityFormula == 2 ? "VXT chromaticity eqn" : "";
            return true;
        case 32:
            if (!present) return false;
            text = CoherentSpaceChargeOn     ? "Coh. space charge"
                   : IncoherentSpaceChargeOn ? "Incoh. space charge"
                                             : "Non-space charge optics";
            return true;
        case 33:
            if (!(present && (CouplingElementsOn || RotationPlanesPresent))) return false;
            text = "Coupled optics";
            return true;
        case 34:
            if (!(present && RFPresent)) return false;
            text = RFOn ? "RF equipment on" : "RF equipment off";
            return true;
        default: return false;
    }
}

void PaintStatus(TCanvas& canvas) {
    if (TableId == 0) return;
    const int xs[4] = {ScreenUnit250 + ScreenUnit60 + ScreenUnit2, ScreenUnit500 + ScreenUnit10 + ScreenUnit2 - ScreenUnit25,
                       ScreenUnit640 + ScreenUnit20 + ScreenUnit2, ScreenUnit800 + ScreenUnit25 + ScreenUnit10 + ScreenUnit2};
    const int ys[3] = {ScreenUnit4 + ScreenUnit2, ScreenUnit30 + ScreenUnit4, ScreenUnit60 + ScreenUnit2};
    const int w = ScreenUnit160 + 2 * ScreenUnit4, h = ScreenUnit20;
    // All twelve places are cleared first, since a field that is no longer shown is skipped below
    // and would otherwise keep its old text.
    canvas.Brush().Assign(SilverBrush);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) canvas.FillRect({xs[c], ys[r], xs[c] + w, ys[r] + h});
    // A negative table number leaves the strip cleared, whereas 0 above leaves it untouched.
    if (TableId < 0) return;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) {
            std::string text;
            if (!StatusFieldText(r, c, text)) continue;
            const TRect cell = {xs[c - 1], ys[r - 1], xs[c - 1] + w, ys[r - 1] + h};
            canvas.Brush().Assign(r == 1 && c == 3 ? RedBrush : BlackBrush);
            canvas.FillRect(cell);
            canvas.Brush().SetStyle(bsClear);
            // The font is set anew for each field, so that a reduction made to fit one long text
            // does not carry over to the next.
            canvas.Font().Assign(DataFontBold);
            canvas.Font().SetColor(clWhite);
            // A face wider than the box was laid out for is drawn smaller, so that the whole text stays inside.
            FitFontToWidth(canvas.Font(), {text}, w);
            TRect box = cell;
            canvas.DrawText(text, box, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
}

void SelectionBoxTexts(std::string& line1, std::string& line2) {
    line1.clear();
    line2.clear();
    const int a = SelColFirst, b = SelColLast, n = SelAnchorColumn, r1 = SelRowFirst, r2 = SelRowLast;
    if (TableId < 1) {
        line1 = "-----No Data-----";
        return;
    }
    // The summary box is tested before the selection, so a cursor inside it hides the description
    // of a selection. HasSummaryBox has to be asked too, because InSummaryBox would answer for
    // tables without a box.
    if (HasSummaryBox() && InSummaryBox(CursorRow, CursorColumn, TopRow)) {
        line1 = "Summary box";
        return;
    }
    const bool rows = r1 != 0, columns = a != 0;
    // Mixed means that exactly one end lies in the index columns 1 to 3, whichever way the
    // selection runs: 2 and 9 or 9 and 2.
    const bool mixed = columns && ((a < 4) != (b < 4));
    if (columns && !rows) {
        line1 = mixed ? MixedColumns("", a, b, n) : "Columns:" + Place(a) + " - " + Place(b);
        return;
    }
    if (rows && !columns) {
        line1 = "Lines:" + Row(r1) + " -" + Row(r2);
        return;
    }
    if (rows && columns) {
        std::string begin;
        if (!mixed) {
            line1 = "Block: Columns:" + Place(a) + " - " + Place(b);
            begin = a < 4 ? "             Lines:  " : "             Lines: ";
        } else {
            line1 = MixedColumns("Block: ", a, b, n);
            begin = a >= b && b >= 2 ? "             Lines" : "             Lines:";
        }
        line2 = begin + Row(r1) + " -" + Row(r2);
        return;
    }
    if (CursorRow < 1 || CursorColumn < 1) return;
    CellText(CursorRow, CursorColumn, false);
    // The column is identified by its logical number, not its place, so the legend follows the
    // chamber column when the user moves it.
    if (TableId == 1 && CursorColumn >= 4 && LogicalColumnAt(FirstDataColumn + CursorColumn - 1) == 33) {
        // The range test protects the chamber arrays: the lattice table has UnitCount + 1 rows,
        // and the closing row keeps its plain cell text.
        const int p = TopRow - 1 + CursorRow + RowOffset;
        if (p >= 1 && p <= UnitCount) CellTextBuffer = ChamberLegend(p);
    }
    line1 = CellTextBuffer;
}

void PaintSelectionBox(TCanvas& canvas) {
    const TRect r1 = {ScreenUnit10, ScreenUnit30 + ScreenUnit2, ScreenUnit250 + ScreenUnit10, ScreenUnit50 + ScreenUnit4};
    const TRect r2 = {ScreenUnit10, ScreenUnit50 + ScreenUnit4, ScreenUnit250 + ScreenUnit10, ScreenUnit80 - ScreenUnit2};
    canvas.Brush().Assign(BlackBrush);
    canvas.FillRect(r1);
    canvas.FillRect(r2);
    std::string line1, line2;
    SelectionBoxTexts(line1, line2);
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().Assign(DataFontBold);
    canvas.Font().SetColor(clYellow);
    // Both lines are measured together, so they share one font size; the two boxes have the same
    // width.
    FitFontToWidth(canvas.Font(), {line1, line2}, r1.Width());
    for (auto [line, r] : {std::pair{line1, r1}, std::pair{line2, r2}})
        if (!line.empty()) canvas.DrawText(line, r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace latticor
