// Bodies of the survey-geometry view: the corner points of a unit's box, bent magnet box, radiation fan or
// cone and polygon prisms, placed in the survey frame and turned to the view; the face factors that say which
// faces look at the viewer; and the depth order of the units.
#pragma once

#include "core/Tables.h"

namespace latticor {

struct TOutlinePoint {
    double x = 0, y = 0, z = 0;  // view coordinates: drawing plane (x, y), depth z
};
constexpr int MaxOutlinePoints = 72;
using TOutline = Table<TOutlinePoint, 1, MaxOutlinePoints>;
using TFaceFactors = Table<double, 1, 4 * 9 + 2>;
using TDepthValues = Table<double, 1, 5003>;
using TDepthOrder = Table<int, 1, 5003>;

// Statuses of the bodies that can fail.
constexpr int OutlineDrawn = 1, OutlineNothing = 2, OutlineTooSmall = 3;

// i: lattice position; h half width [m]; L length [m]; a view azimuth, e view elevation [rad].
void UnitBoxOutline(TOutline& outline, int i, bool diamond, double h, double L, double a, double e);
void BendBoxOutline(TOutline& outline, int& status, int i, double h, double L, double a, double e);
void BendFanOutline(TOutline& outline, int& status, int i, double L, double a, double e);
void ConeOutline(TOutline& outline, int& status, int i, double L, double a, double e);
// n = 1..9: a prism of 4n sides around radius r [m].
void PolygonSectionOutline(TOutline& outline, int i, int n, double r, double L, double a, double e);
void FlatPolygonOutline(TOutline& outline, int i, int n, double r, double a, double e);
void FlatDiamondOutline(TOutline& outline, int i, double h, double a, double e);

// Projected over true area of each face, positive towards the viewer: six for a box, 4n + 2 for a prism.
void BoxFaceFactors(TFaceFactors& factors, const TOutline& outline, double h, double L);
void PrismFaceFactors(TFaceFactors& factors, const TOutline& outline, int n, double b, double L);
void FlatFaceFactor(double& factor, const TOutline& outline, int n, double b);

// The brightness band 0 .. 8 of a face of facing value f (|f| below 0.3, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 0.99,
// and above), for the shading of screen and file views alike.
int FacingBand(double f);

// order[first..last-1] := positions first..last-1 by increasing values[j] + values[j+1] (ties: lower position
// first); order[last] := 1.
void SortIndexByValue(TDepthOrder& order, const TDepthValues& values, int first, int last);

}  // namespace latticor
