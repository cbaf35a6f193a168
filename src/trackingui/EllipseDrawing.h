// The fitted, matched and custom ellipses of a particle view drawn into its two phase-space panels, on the
// screen or on a printed page.
#pragma once

#include <array>

#include "platform/Canvas.h"
#include "tracking/EllipseStats.h"

namespace latticor {

// The panels of a phase-space view: centres x of the (x, x') and (z, z') panels, their axis y and half side
// [pixels], and the half-ranges x, x', z, z' [m, rad; m1/2 when normalised].
struct TPhasePanels {
    int LeftX = 0, RightX = 0, AxisY = 0, HalfSide = 0;
    std::array<double, 4> HalfRanges{};
};

// The switched-on ellipses of s (axes and centres as the last UpdateEllipseOverlays left them), as 32-sided
// polygons normalised at position e when normalised; each in its own colour, or black when black is set.
void DrawEllipseOverlays(TCanvas& canvas, const TEllipseOverlays& s, int e, bool normalised, const TPhasePanels& p,
                         int penWidth, bool black = false);

}  // namespace latticor
