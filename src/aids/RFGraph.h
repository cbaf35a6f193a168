// The graphs of the RF aids as data: which curve each graph button shows with its title, unit label and note
// line, the vertical range, and where a curve point lies in a plot frame.
#pragma once

#include <string>
#include <vector>

#include "aids/RFStepping.h"

namespace latticor {

enum class TRFGraphKind { Momentum, Energy, Phase, Beta, Gamma, BetaGamma, Field, Kxz, Kx, Kz, Kps };

struct TRFGraphInfo {
    const char* Title;
    const char* Unit;  // empty: the unit label is hidden
    bool AsLine;       // point to point; otherwise held over each step
};
TRFGraphInfo RFGraphInfo(TRFGraphKind kind);
const TRFCurve& RFGraphCurve(const TRFCurves& curves, TRFGraphKind kind);

// The note line under the graph for points 1 .. n + 1 of the curves (cavityAid: the cavity aid's wording).
std::string RFGraphNote(TRFGraphKind kind, const TRFCurves& curves, double fieldIntegral, bool cavityAid);

// The vertical range: the curve's extremes over points 1 .. n + 1 widened to 11 round steps. A flat curve is
// scaled 1 above and below its value, so that the scale stays finite.
void RFGraphRange(const TRFCurve& curve, int n, double& max, double& min);

// A plot frame: the centre of the distance axis, the base line, the half width and the height [pixels].
struct TRFPlotFrame {
    int CentreX = 260, BaseY = 244, HalfWidth = 180, Height = 220;
};
struct TRFPlotPoint {
    int X = 0, Y = 0;
    friend bool operator==(const TRFPlotPoint&, const TRFPlotPoint&) = default;
};
// The polyline of the curve in the frame: point to point, or as steps (a vertical line at the x of point k - 1
// to the height of point k, then across to the x of point k).
std::vector<TRFPlotPoint> RFGraphPolyline(const TRFCurves& curves, const TRFCurve& curve, bool asLine, double max,
                                          double min, const TRFPlotFrame& frame);

// The number of vertical grid divisions on screen (at most 48) and on paper (one per step).
inline int RFScreenDivisions(int n) { return n < 48 ? n : 48; }
inline int RFPrintDivisions(int n) { return n; }

// Fitted (w, m): x with the decimals (at most m) that fit w characters, right-aligned, cut to w characters.
std::string RFFitted(double x, int width, int maxDecimals);

}  // namespace latticor
