// Column-header painters of the data sheet: for every data column in view the quantity on the first header
// line and its unit on the second. target 1 is the screen (offset FirstDataColumn - 1, the texts in the header
// cells of rows 1 and 2); target offset + 3 a printed page (printed lines 6 and 7, the caller's font).
#pragma once

namespace latticor {

class TCanvas;

void PaintLatticeHeaders(TCanvas& canvas, int target, int offset);
void PaintMatrixHeaders(TCanvas& canvas, int target, int offset);
void PaintTwissHeaders(TCanvas& canvas, int target, int offset);
void PaintGeometryHeaders(TCanvas& canvas, int target, int offset);
void PaintTrackingHeaders(TCanvas& canvas, int target, int offset);
void PaintKickHeaders(TCanvas& canvas, int target, int offset);
void PaintClosedOrbitHeaders(TCanvas& canvas, int target, int offset);
void PaintBetaModulationHeaders(TCanvas& canvas, int target, int offset);
void PaintEnvelopeHeaders(TCanvas& canvas, int target, int offset);
void PaintOrbitHeaders(TCanvas& canvas, int target, int offset);
void PaintMatchParamHeaders(TCanvas& canvas, int target, int offset);
void PaintBoundaryHeaders(TCanvas& canvas, int target, int offset);
void PaintMisalignmentHeaders(TCanvas& canvas, int target, int offset);
void PaintLossHeaders(TCanvas& canvas, int target, int offset);
void PaintChromaticHeaders(TCanvas& canvas, int target, int offset);
void PaintResonanceHeaders(TCanvas& canvas, int target, int offset);
void PaintSeparatrixHeaders(TCanvas& canvas, int target, int offset);
void PaintMagnetHeaders(TCanvas& canvas, int target, int offset);
void PaintDrivingTermHeaders(TCanvas& canvas, int target, int offset);
void PaintRadiationHeaders(TCanvas& canvas, int target, int offset);
void PaintSigmaHeaders(TCanvas& canvas, int target, int offset);
void PaintLongTwissHeaders(TCanvas& canvas, int target, int offset);
void PaintBunchedTwissHeaders(TCanvas& canvas, int target, int offset);
void PaintNormDispersionHeaders(TCanvas& canvas, int target, int offset);
void PaintMomentumKickHeaders(TCanvas& canvas, int target, int offset);
void PaintTengEdwardsHeaders(TCanvas& canvas, int target, int offset);

// The header painter of the current table (TableId); tables 24, 32 and the special ids have none.
void PaintColumnHeaders(TCanvas& canvas, int target, int offset);

}  // namespace latticor
