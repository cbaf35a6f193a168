// Blocks of pixels set at once on a canvas: the points of the particle and tune plots, which draw thousands of
// them a step, take one call a point instead of one a pixel.
#pragma once

#include "platform/Canvas.h"

namespace latticor {

// Sets every pixel of r to c, as TCanvas::SetPixel sets one (inside the canvas's clip rectangle only).
void SetPixels(TCanvas& canvas, const TRect& r, TColor c);

}  // namespace latticor
