// The printed page of a plot: the page geometry derived from the printable width (so that a printed plot
// keeps the screen plot's proportions in either orientation), the printer pens and fonts, the printed titles
// over the frames and the plane legend of the transverse Twiss page.
#pragma once

#include <string>

#include "datasheet/SheetGeometry.h"
#include "platform/Canvas.h"

namespace latticor {

// Printer pixels; PrntLeft .. PrntX50 of the table print are shared.
inline int PrntLenHalf = 0, PrntLen90 = 0, PrntLen24 = 0, PrntLen18 = 0, PrntLen36 = 0, PrntY19 = 0, PrntY37 = 0,
           PrntY63 = 0, PrntY81 = 0, PrntX1 = 0, PrntX24 = 0, PrntX76 = 0;

// Sets the page globals from the page size in pixels and millimetres, the printer pen widths from the line
// widths and the printer font heights from the font resolution pixelsPerInch.
void SetPrinterLayout(int pageWidthPx, int pageHeightPx, int pageWidthMm, int pageHeightMm, int pixelsPerInch);

class TGraphWindow;

// Centred titles above the upper and lower printed frames (side by side frames: at 24 % and 76 %).
void DrawPrinterTitles(const TGraphWindow& window, TCanvas& canvas, const TFont& font, const std::string& upperTitle,
                       const std::string& lowerTitle, int upperX, int upperAxisY, int upperAbove, int lowerX,
                       int lowerAxisY, int lowerAbove);
// "Horizontal" and "Vertical" with the line samples of the shown graphs.
void DrawPlaneLegend(const TGraphWindow& window, TCanvas& canvas, const TFont& font, TColor colour, int y);

}  // namespace latticor
