// The shared cell forms of the result tables and their cell-text functions.
#include "datasheet/ResultCells.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/Globals.h"

namespace latticor {

// Builds table cells that hold a painted text and a copied text side by side, and delivers them
// along two paths. PaintedCellOf hands a cell's painted text and number to the row painters, while
// CopyCellText puts its copied text into the global CellTextBuffer. Both call the same cell
// function under a TBeamScalarsKeeper and turn a std::domain_error into an empty cell or the
// no-data text. The named functions at the end each tie one table's cell function to the copying
// path.
TCell NumberCell(double v, int decimals) {
    if (!std::isfinite(v)) return EmptyCell();
    TCell c = TextCell(FixedCell(v, decimals), FittedCell(v));
    c.Value = v;
    return c;
}

// Value stays unset here, so DrawCell cuts such a text to the cell width but does not refit it as
// a number. NumberCell sets Value itself afterwards.
TCell TextCell(std::string painted, std::string copied) {
    TCell c;
    c.Painted = std::move(painted);
    c.Copied = std::move(copied);
    return c;
}

TCell EmptyCell() { return TCell{}; }

TCell EndCell() { return TextCell(std::string(EndMark), std::string(EndText)); }

// Takes the logical column directly, whereas CopyCellText gets a display place and converts it
// first.
std::optional<TPaintedCell> PaintedCellOf(TCellFunction cell, int row, int n) {
    const TBeamScalarsKeeper keep;
    try {
        const TCell c = cell(row, n);
        if (!c.Painted) return std::nullopt;
        TPaintedCell painted(*c.Painted, c.Centred);
        painted.Value = c.Value;
        return painted;
    } catch (const std::domain_error&) {
        return std::nullopt;
    }
}

void CopyCellText(TCellFunction cell, int row, int place) {
    const TBeamScalarsKeeper keep;
    try {
        CellTextBuffer = cell(row, LogicalColumnAt(place)).Copied;
    } catch (const std::domain_error&) {
        // The buffer is global, so it must be overwritten here too, or the text of the previously
        // copied cell would remain in it.
        CellTextBuffer = NoDataText;
    }
}

// These wrappers give the tables one (row, place) signature for the switch in ResultCellText.
void TrackingCellText(int row, int place) { CopyCellText(TrackingCell, row, place); }
void KickCellText(int row, int place) { CopyCellText(KickCell, row, place); }
void MomentumKickCellText(int row, int place) { CopyCellText(MomentumKickCell, row, place); }
void ClosedOrbitCellText(int row, int place) { CopyCellText(ClosedOrbitCell, row, place); }
void OrbitCellText(int row, int place) { CopyCellText(OrbitCell, row, place); }
void BetaModulationCellText(int row, int place) { CopyCellText(BetaModulationCell, row, place); }
void EnvelopeCellText(int row, int place) { CopyCellText(EnvelopeCell, row, place); }
void MatchParamCellText(int row, int place) { CopyCellText(MatchParamCell, row, place); }
void BoundaryCellText(int row, int place) { CopyCellText(BoundaryCell, row, place); }
void MisalignmentCellText(int row, int place) { CopyCellText(MisalignmentCell, row, place); }
void LossCellText(int row, int place) { CopyCellText(LossCell, row, place); }
void ResonanceCellText(int row, int place) { CopyCellText(ResonanceCell, row, place); }
void SeparatrixCellText(int row, int place) { CopyCellText(SeparatrixCell, row, place); }
void MagnetCellText(int row, int place) { CopyCellText(MagnetCell, row, place); }
void DrivingTermCellText(int row, int place) { CopyCellText(DrivingTermCell, row, place); }
void RadiationCellText(int row, int place) { CopyCellText(RadiationCell, row, place); }
void SigmaCellText(int row, int place) { CopyCellText(SigmaCell, row, place); }
void BunchedTwissCellText(int row, int place) { CopyCellText(BunchedTwissCell, row, place); }
void NormDispersionCellText(int row, int place) { CopyCellText(NormDispersionCell, row, place); }
void TengEdwardsCellText(int row, int place) { CopyCellText(TengEdwardsCell, row, place); }

// The longitudinal table copies nothing for an unbunched beam.
void LongTwissCellText(int row, int place) {
    // Tested before LongTwissCell is called, so no cell is computed without bunching.
    if (!BunchedBeam) {
        CellTextBuffer = NoDataText;
        return;
    }
    CopyCellText(LongTwissCell, row, place);
}

}  // namespace latticor
