// The fonts, brushes and pens shared by every window, created at start-up from the layout units, colours and
// line widths that hold then. They are plain values of the form framework (no window system needed here); a
// canvas takes one with Assign.
#pragma once

#include "platform/Graphics.h"

namespace latticor {

inline TFont DataFont, DataFontBold, DataFontItalic, DataFontBoldItalic;
inline TFont TimesBoldItalicFont, TimesItalicFont, TimesFont;
inline TFont GraphFontBold, GraphFont;
inline TFont PrintFont15, PrintFont20, PrintFont30;

inline TBrush WhiteBrush, BlackBrush, GreyBrush, SilverBrush, LightGreyBrush, NavyBrush, NavyBrush2, RedBrush,
    AquaBrush, LimeBrush, LavenderBrush, BlueBrush, OrangeBrush, PaleYellowBrush, AmberBrush, FuchsiaBrush,
    WhiteCrossBrush;

inline TPen NavyPen, NavyDotPen, WhiteDotPen, BlackPen, RedPen, RedPen2, WhitePen, WhitePen2, YellowPen, BlackPen2;

// The face of the data and graph fonts: "Arial" below a screen width of 1000, else "Times".
const char* DataFontFace();
// Copies the default graph colours to the current ones, sets the graph pens, and creates the fonts, brushes and
// pens above.
void CreateDrawingTools();
// Sets the heights of the data-sheet fonts from the current screen units (after a resize).
void ScaleDataFonts();
// Returns the tools to their unset state at exit.
void FreeDrawingTools();

}  // namespace latticor
