// The program's logo, drawn by our own code: a ring of bending and focusing magnets around the beam with the
// program's name.
#pragma once

#include "platform/Graphics.h"

namespace latticor {

class TCanvas;

// Draws the logo into rectangle r of the canvas.
void PaintQrnLogo(TCanvas& canvas, const TRect& r);

}  // namespace latticor
