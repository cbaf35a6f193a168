// The cells of the data-sheet tables 5 to 34 as both ways show them: painted with the decimals fixed per column
// and copied as text with the fitted decimals, each table with the marker texts of its own. One function per
// table gives a cell of logical column n of a table row; its painter and its cell text both read it, so the
// two can never show different values.
#pragma once

#include <optional>
#include <string>

#include "datasheet/CellTexts.h"
#include "datasheet/TableCellTexts.h"

namespace latticor {

// One cell: what is painted (nothing: the cell stays empty) and what is copied, and the number the painted text
// shows (for the painter's fitting of it to the cell).
struct TCell {
    std::optional<std::string> Painted;
    std::string Copied = std::string(NoDataText);
    bool Centred = false;
    std::optional<double> Value;
};

// A number with the painted decimals; a value that is not finite leaves the cell empty.
TCell NumberCell(double v, int decimals);
TCell TextCell(std::string painted, std::string copied);
// Nothing painted, "-----No Data-----" copied.
TCell EmptyCell();
// The end column: the centred double quote, "-------End-------".
TCell EndCell();

using TCellFunction = TCell (*)(int row, int n);

// The cell of logical column n of table row `row` of each table.
TCell TrackingCell(int row, int n);          // 5
TCell KickCell(int row, int n);              // 6, 9, 21
TCell ClosedOrbitCell(int row, int n);       // 7, 33
TCell BetaModulationCell(int row, int n);    // 8
TCell EnvelopeCell(int row, int n);          // 10
TCell OrbitCell(int row, int n);             // 13, 22
TCell MatchParamCell(int row, int n);        // 14
TCell BoundaryCell(int row, int n);          // 15
TCell MisalignmentCell(int row, int n);      // 16
TCell LossCell(int row, int n);              // 17
TCell ChromaticCell(int row, int n);         // 18
TCell ResonanceCell(int row, int n);         // 19
TCell SeparatrixCell(int row, int n);        // 20
TCell MagnetCell(int row, int n);            // 23
TCell DrivingTermCell(int row, int n);       // 25
TCell RadiationCell(int row, int n);         // 26
TCell SigmaCell(int row, int n);             // 27
TCell LongTwissCell(int row, int n);         // 28
TCell BunchedTwissCell(int row, int n);      // 29
TCell NormDispersionCell(int row, int n);    // 30
TCell MomentumKickCell(int row, int n);      // 31
TCell TengEdwardsCell(int row, int n);       // 34

// The painted form of a cell for the row-painter frame, the beam scalars kept and an undefined value left empty.
std::optional<TPaintedCell> PaintedCellOf(TCellFunction cell, int row, int n);
// Writes the copied text of the cell at display place `place` into CellTextBuffer, likewise guarded.
void CopyCellText(TCellFunction cell, int row, int place);

// The cell-text functions of the tables (table row, display place) into CellTextBuffer.
void TrackingCellText(int row, int place);
void KickCellText(int row, int place);
void MomentumKickCellText(int row, int place);
void ClosedOrbitCellText(int row, int place);
void OrbitCellText(int row, int place);
void BetaModulationCellText(int row, int place);
void EnvelopeCellText(int row, int place);
void MatchParamCellText(int row, int place);
void BoundaryCellText(int row, int place);
void MisalignmentCellText(int row, int place);
void LossCellText(int row, int place);
void ResonanceCellText(int row, int place);
void SeparatrixCellText(int row, int place);
void MagnetCellText(int row, int place);
void DrivingTermCellText(int row, int place);
void RadiationCellText(int row, int place);
void SigmaCellText(int row, int place);
void LongTwissCellText(int row, int place);
void BunchedTwissCellText(int row, int place);
void NormDispersionCellText(int row, int place);
void TengEdwardsCellText(int row, int place);

}  // namespace latticor
