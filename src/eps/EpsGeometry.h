// The EPS bodies of the survey-geometry views: plan, side and end elevations and the three-dimensional
// projection of the stored lattices, or the stored trajectories under the lattice; and the writers of one
// element's faces with their shading.
#pragma once

#include <array>

#include "eps/EpsFile.h"
#include "optics/GeometryOutlines.h"

namespace latticor {

// The page frame of one pass: scale s [page units per m], the offsets and the centre shifts Ou, Ov.
struct TEpsViewFrame {
    double Scale = 1, OffsetX = 0, OffsetY = 0, ShiftU = 0, ShiftV = 0;
    long long X(double u) const;
    long long Y(double v) const;
};

// The whole body for the codes "G1" .. "G4". status 0, or the failing read's status, or 3 for a bend too wide.
void EpsGeometryPlot(int& status, TEpsFile& file, bool wireFrame, double azimuth, double elevation, double span,
                     double offsetX, double offsetY, double centreZ, bool showGrid, int rangeFirst, int rangeLast,
                     int graphNo, int positions, int gridIntervals, bool allGraphs, bool trackView);

// The fill colour line of a shaded face of a class letter (nothing for an unknown letter).
void EpsFaceShade(TEpsFile& file, char letter, double value);
// A solid of 8n corners; a thin element of 4n corners; a scatterer box.
void EpsElementFaces(TEpsFile& file, const TFaceFactors& faces, const TOutline& outline, const TEpsViewFrame& frame,
                     int mode, int n, char letter);
void EpsThinElementFace(TEpsFile& file, double value, const TOutline& outline, const TEpsViewFrame& frame, int mode,
                        int n, char letter);
void EpsScattererBox(TEpsFile& file, const TFaceFactors& faces, const TOutline& outline, const TEpsViewFrame& frame);

}  // namespace latticor
