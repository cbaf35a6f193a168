// Row painters of tables 5 to 34 and their dispatch by table id, with the dispatch of their cell texts.
#include "datasheet/ResultRowPainters.h"

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "datasheet/IndexPanel.h"
#include "datasheet/ResultCells.h"
#include "datasheet/RowPainters.h"
#include "datasheet/SheetGeometry.h"
#include "platform/Canvas.h"

namespace latticor {

namespace {

// Paints the rows of the result tables and fetches their cell texts, choosing the table by the
// global TableId. PaintResultTableRows picks a row painter, and nearly all of these go through
// Paint, which hands the table's cell function and its last logical column to PaintRowsInFrame.
// The boundary table has a loop of its own because it also fills its cells. ResultCellText is the
// matching switch for copying and leaves its result in CellTextBuffer. A new table id needs a case
// in both switches to be painted and copied.
template <TCellFunction F>
std::optional<TPaintedCell> Painted(int row, int n) {
    return PaintedCellOf(F, row, n);
}

// lastLogical is the highest logical column the frame asks for, counted from 4, so a column added
// to a cell function stays unpainted until this number is raised. For the misalignment table it is
// 9, the column where MisalignmentCell returns the end mark.
template <TCellFunction F>
void Paint(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target, int lastLogical,
           bool typeFilter = true) {
    PaintRowsInFrame(canvas, firstRow, lastRow, firstColumn, lastColumn, target, lastLogical, Painted<F>, typeFilter);
}

constexpr TColor BoundaryTint = RGB(255, 255, 128);

}  // namespace

void PaintTrackingRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) { Paint<TrackingCell>(c, r1, r2, c1, c2, t, 31); }
// Tables 6, 9 and 21 share this painter and its cell function, so a change here shows in all
// three.
void PaintKickRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) { Paint<KickCell>(c, r1, r2, c1, c2, t, 9); }
void PaintClosedOrbitRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    Paint<ClosedOrbitCell>(c, r1, r2, c1, c2, t, 20);
}
void PaintBetaModulationRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    Paint<BetaModulationCell>(c, r1, r2, c1, c2, t, 16);
}
void PaintEnvelopeRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    // The column limit follows BunchedBeam at the time of painting: columns 20 to 44 are asked for
    // only with a bunched beam.
    Paint<EnvelopeCell>(c, r1, r2, c1, c2, t, BunchedBeam ? 44 : 19);
}
void PaintOrbitRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) { Paint<OrbitCell>(c, r1, r2, c1, c2, t, 14); }
void PaintMatchParamRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    Paint<MatchParamCell>(c, r1, r2, c1, c2, t, 25);
}
void PaintMisalignmentRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    Paint<MisalignmentCell>(c, r1, r2, c1, c2, t, 9);
}
// Column 13 is the end mark. In the closing row LossCell sums over all units again for each loss
// column painted.
void PaintLossRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) { Paint<LossCell>(c, r1, r2, c1, c2, t, 13); }
void PaintChromaticRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    Paint<ChromaticCell>(c, r1, r2, c1, c2, t, 10);
}
void PaintResonanceRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    // Column 7 lies within the limit, but ResonanceCell gives an empty cell for it, so it remains
    // blank.
    Paint<ResonanceCell>(c, r1, r2, c1, c2, t, 18);
}
void PaintSeparatrixRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    // The rows here are points of the separatrix search and not lattice units, so leaving rows out
    // by unit type would drop passes at random. SeparatrixCell itself leaves the rows between the
    // passes empty.
    Paint<SeparatrixCell>(c, r1, r2, c1, c2, t, 23, false);
}
void PaintMagnetRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) { Paint<MagnetCell>(c, r1, r2, c1, c2, t, 8); }
void PaintDrivingTermRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    // DrivingTermCell fills columns 4 to 6 and puts the end mark in 9; columns 7 and 8 stay empty.
    Paint<DrivingTermCell>(c, r1, r2, c1, c2, t, 9);
}
void PaintRadiationRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    Paint<RadiationCell>(c, r1, r2, c1, c2, t, 11);
}
void PaintSigmaRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) { Paint<SigmaCell>(c, r1, r2, c1, c2, t, 32); }
void PaintLongTwissRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    Paint<LongTwissCell>(c, r1, r2, c1, c2, t, 14);
}
void PaintBunchedTwissRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    Paint<BunchedTwissCell>(c, r1, r2, c1, c2, t, 12);
}
void PaintNormDispersionRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    Paint<NormDispersionCell>(c, r1, r2, c1, c2, t, 9);
}
void PaintMomentumKickRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    Paint<MomentumKickCell>(c, r1, r2, c1, c2, t, 9);
}
void PaintTengEdwardsRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    // As with the envelope table, the beam state sets the width: columns 16 to 22 are asked for
    // only when the beam is bunched.
    Paint<TengEdwardsCell>(c, r1, r2, c1, c2, t, BunchedBeam ? 22 : 15);
}

// Works like PaintRowsInFrame, but ends at ExtraRowsCount instead of TableRows and fills each cell
// before drawing it. Only cells with content are filled, so an empty one keeps the background it
// had.
void PaintBoundaryRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target) {
    const bool screen = target == 1;
    // The caller's brush colour tells plain cells from selected ones: white means plain. It is
    // read once, before any tinting, so that each row can start from it again.
    const TColor found = canvas.Brush().Color();
    ForEachShownRow(firstRow, lastRow, ExtraRowsCount, target, true, [&](int r, int line, int columnBase) {
        // Rows come in threes: row 1 stays white, rows 2 and 3 are tinted, row 4 is white again. A
        // brush of another colour is left alone, so a selection keeps its highlight.
        if (canvas.Brush().Color() == clWhite && r % 3 != 1) canvas.Brush().SetColor(BoundaryTint);
        for (int n = 4; n <= 7; ++n) {
            const int c = ColumnOrder[n] - columnBase;
            // The fixed range 4 to 10 holds even if the caller passes wider columns, and it must
            // be tested before c indexes the rectangles.
            if (c < firstColumn || c > lastColumn || c < 4 || c > 10) continue;
            const std::optional<TPaintedCell> content = PaintedCellOf(BoundaryCell, r, n);
            if (!content) continue;
            const TRect rect = screen ? CellRects[c][line] : PrintRowRects[c];
            // The fill has to come before the text, which it would otherwise cover.
            canvas.FillRect(rect);
            DrawCell(canvas, *content, rect);
        }
        // Without this reset the tint of row 3 would carry over to row 4, since nothing in the
        // loop sets the brush back to white.
        canvas.Brush().SetColor(found);
        // Drawn after the fills of the row, which could paint over the underline, and only while
        // no row or column is selected.
        if (screen && SelRowFirst == 0 && SelColFirst == 0) PaintRowUnderline(canvas, 2, true);
    });
}

// True means that a painter was called, even if no row or column of the request fell inside the
// shown area. Ids that share a case share the painter.
bool PaintResultTableRows(TCanvas& c, int r1, int r2, int c1, int c2, int t) {
    switch (TableId) {
        case 5: PaintTrackingRows(c, r1, r2, c1, c2, t); break;
        case 6: case 9: case 21: PaintKickRows(c, r1, r2, c1, c2, t); break;
        case 7: case 33: PaintClosedOrbitRows(c, r1, r2, c1, c2, t); break;
        case 8: PaintBetaModulationRows(c, r1, r2, c1, c2, t); break;
        case 10: PaintEnvelopeRows(c, r1, r2, c1, c2, t); break;
        case 13: case 22: PaintOrbitRows(c, r1, r2, c1, c2, t); break;
        case 14: PaintMatchParamRows(c, r1, r2, c1, c2, t); break;
        case 15: PaintBoundaryRows(c, r1, r2, c1, c2, t); break;
        case 16: PaintMisalignmentRows(c, r1, r2, c1, c2, t); break;
        case 17: PaintLossRows(c, r1, r2, c1, c2, t); break;
        case 18: PaintChromaticRows(c, r1, r2, c1, c2, t); break;
        case 19: PaintResonanceRows(c, r1, r2, c1, c2, t); break;
        case 20: PaintSeparatrixRows(c, r1, r2, c1, c2, t); break;
        case 23: PaintMagnetRows(c, r1, r2, c1, c2, t); break;
        case 25: PaintDrivingTermRows(c, r1, r2, c1, c2, t); break;
        case 26: PaintRadiationRows(c, r1, r2, c1, c2, t); break;
        case 27: PaintSigmaRows(c, r1, r2, c1, c2, t); break;
        case 28: PaintLongTwissRows(c, r1, r2, c1, c2, t); break;
        case 29: PaintBunchedTwissRows(c, r1, r2, c1, c2, t); break;
        case 30: PaintNormDispersionRows(c, r1, r2, c1, c2, t); break;
        case 31: PaintMomentumKickRows(c, r1, r2, c1, c2, t); break;
        case 34: PaintTengEdwardsRows(c, r1, r2, c1, c2, t); break;
        default: return false;
    }
    return true;
}

// On false CellTextBuffer is left as it was, so the caller must check the result before using the
// buffer. Table 18 has a painter but no case here and therefore returns false.
bool ResultCellText(int row, int place) {
    switch (TableId) {
        case 5: TrackingCellText(row, place); break;
        case 6: case 9: case 21: KickCellText(row, place); break;
        case 31: MomentumKickCellText(row, place); break;
        case 7: case 33: ClosedOrbitCellText(row, place); break;
        case 13: case 22: OrbitCellText(row, place); break;
        case 8: BetaModulationCellText(row, place); break;
        case 10: EnvelopeCellText(row, place); break;
        case 14: MatchParamCellText(row, place); break;
        case 15: BoundaryCellText(row, place); break;
        case 16: MisalignmentCellText(row, place); break;
        case 17: LossCellText(row, place); break;
        case 19: ResonanceCellText(row, place); break;
        case 20: SeparatrixCellText(row, place); break;
        case 23: MagnetCellText(row, place); break;
        case 25: DrivingTermCellText(row, place); break;
        case 26: RadiationCellText(row, place); break;
        case 27: SigmaCellText(row, place); break;
        case 28: LongTwissCellText(row, place); break;
        case 29: BunchedTwissCellText(row, place); break;
        case 30: NormDispersionCellText(row, place); break;
        case 34: TengEdwardsCellText(row, place); break;
        default: return false;
    }
    return true;
}

}  // namespace latticor
