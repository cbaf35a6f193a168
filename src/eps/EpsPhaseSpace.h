// EPS bodies of the side-by-side phase-space plots (horizontal plane left, vertical plane right): the stored
// dispersion, trajectory and W-vector curves (DP, GI, GC), the tune frames (QP), the coupling vectors (JR, JS,
// FJ), the particle distributions and Poincare maps (D2, D3, PM, PN), the envelope's beam ellipses (AP), and
// the single real-space graph of the distribution, map and envelope windows (D1, PO, AR); with the axis-title
// writers that these and other pair plots share.
#pragma once

#include "eps/EpsFile.h"

namespace latticor {

// Numbers at the ends of the horizontal axes and the axis titles, by DisplayCode.
void EpsPhaseAxisLabelsX(TEpsFile& file, double leftMax, double leftMin, double rightMax, double rightMin,
                         bool showLeft, bool showRight, bool normalised);
// The same for the vertical axes.
void EpsPhaseAxisLabelsY(TEpsFile& file, bool showLeft, bool showRight, double leftMax, double leftMin,
                         double rightMax, double rightMin, bool normalised);

// DP, GI, GC (stored graphs of families 400, 200, 475), JR, JS, FJ (the coupling record) and QP (frames only).
// The vertical minima are read for QP only. status: 0, or non-zero when a stored graph could not be read.
void EpsPhaseSpacePlot(int& status, TEpsFile& file, double upperVMax, double lowerVMax, double leftVMin,
                       double rightVMin, double upperHMax, double lowerHMax, int graphNumber,
                       int horzGridIntervals, int vertGridIntervals, bool allGraphs, bool showLeft,
                       bool showRight, bool normalised, bool showFitVectors);

// D2, D3, PM, PN: the particles (or, for a map of one particle, the map points) at position as small squares,
// with the chamber walls when showWall. PM and PN with one particle draw mapPoints points of the map store;
// D2 and D3 always draw from the particle store. AP: the beam ellipses at position (normalised stands for the
// coupled beam shapes of the envelope window).
void EpsDistributionPlot(TEpsFile& file, int mapPoints, double upperVMax, double lowerVMax, double upperHMax,
                         double lowerHMax, int position, int particleCount, int horzGridIntervals,
                         int vertGridIntervals, bool showLeft, bool showRight, bool normalised, bool showWall);

// PM during a separatrix search: the separatrices of the search as the map window shows them, the on-resonance
// one (pairs 1..clipFirst of ResultPairsX, at most 2000) in the horizontal graph, the off-resonance one and the
// waiting beam (pairs 1..clipLast, at most 1000, and 1001..1251 of ResultPairsLong and ResultPairsZ) in both;
// points beyond 1.2 times a half-range are left out, as on the screen.
void EpsSeparatrixPoints(TEpsFile& file, int clipFirst, int clipLast, double upperVMax, double lowerVMax,
                         double upperHMax, double lowerHMax, bool showLeft, bool showRight);

// Vertical lines at the walls of position (less turnOffset) in each shown graph, when they fall inside it.
void EpsPhaseWallLines(TEpsFile& file, int position, int turnOffset, double sxL, double sxR, bool showLeft,
                       bool showRight);

// The beam ellipse of each shown plane at position (32 segments), from the Twiss values or, when coupled, the
// sigma matrix, a bunched beam's dispersive part folded in; with dispersion and a momentum spread also the two
// ellipses displaced by the momentum-spread half-width. sx, sy: drawing units per metre and per radian.
void EpsPhaseSpaceEllipses(TEpsFile& file, int position, bool showLeft, bool showRight, bool coupled, double sxL,
                           double syL, double sxR, double syR);

// D1, PO: the beam cross-section (x, z) in one square graph of full scale vMax, with the chamber walls of
// position when showWall. PO with one particle draws mapPoints points of the map store. AR: the envelope's
// cross-section at position, an ellipse when elliptical else a rectangle, tilted by the x-z correlation when
// coupled, with its two momentum-spread images and their joining band for an unbunched beam.
void EpsRealSpacePlot(TEpsFile& file, int mapPoints, int position, double vMax, int particleCount,
                      int gridIntervals, bool showWall, bool coupled = false, bool elliptical = false);

// The envelope's cross-section of AR at s drawing units per metre about (1000, 1000).
void EpsRealSpaceBeamShape(TEpsFile& file, int position, bool coupled, bool elliptical, double s);

}  // namespace latticor
