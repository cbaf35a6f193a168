// Graph colours (current, default, printer and EPS), the printer pens, the print page settings and the
// development watches: start-up values set by ReadSettings and the settings file, read by the graph windows.
#pragma once

#include <cstdint>
#include <string>

#include "core/Globals.h"

namespace latticor {

// Current screen colours of the graphs (ScreenColourBackground is with the global tables).
inline std::uint32_t ScreenColourLine1 = 0x00FFFF, ScreenColourLine2 = 0xFFFF00, ScreenColourLine3 = 0xFF00FF,
                     ScreenColourLine4 = 0xFFFFFF, ScreenColourLine5 = 0x00FF00, ScreenColourLine6 = 0x0000FF,
                     ScreenColourLine7 = 0x808000, ScreenColourLine8 = 0x0080FF, ScreenColourGeneralLine = 0xC0C0C0,
                     ScreenColourGrid = 0xC0C0C0, ScreenColourAxis = 0xFFFFFF, ScreenColourPipe = 0xFFFF00,
                     ScreenColourBar1 = 0xFFFFFF, ScreenColourBar2 = 0x808080, ScreenColourTitles = 0xC0C0C0,
                     ScreenColourText = 0xFFFFFF;
// Their defaults, from the built-in scheme or the settings file.
inline std::uint32_t DefaultScreenColourBackground = 0x800000, DefaultScreenColourLine1 = 0x00FFFF,
                     DefaultScreenColourLine2 = 0xFFFF00, DefaultScreenColourLine3 = 0xFF00FF,
                     DefaultScreenColourLine4 = 0xFFFFFF, DefaultScreenColourLine5 = 0x00FF00,
                     DefaultScreenColourLine6 = 0x0000FF, DefaultScreenColourLine7 = 0x808000,
                     DefaultScreenColourLine8 = 0x0080FF, DefaultScreenColourGeneralLine = 0xC0C0C0,
                     DefaultScreenColourGrid = 0xC0C0C0, DefaultScreenColourAxis = 0xFFFFFF,
                     DefaultScreenColourPipe = 0xFFFF00, DefaultScreenColourBar1 = 0xFFFFFF,
                     DefaultScreenColourBar2 = 0x808080, DefaultScreenColourTitles = 0xC0C0C0,
                     DefaultScreenColourText = 0xFFFFFF;
// Printer colours: current, default, and those of EPS files (which take the printer defaults).
inline std::uint32_t PrinterColourLine1 = 0xFF0000, PrinterColourLine2 = 0x0000FF, PrinterColourLine3 = 0x008000,
                     PrinterColourLine4 = 0xFF00FF, PrinterColourLine5 = 0x0080FF, PrinterColourLine6 = 0xFFFF00,
                     PrinterColourLine7 = 0x008080, PrinterColourLine8 = 0x000000,
                     PrinterColourGeneralLine = 0x808080, PrinterColourGrid = 0x000000,
                     PrinterColourAxis = 0x000000, PrinterColourPipe = 0xFF0000, PrinterColourBar1 = 0x000000,
                     PrinterColourBar2 = 0x808080, PrinterColourTitles = 0x000000, PrinterColourText = 0x000000;
inline std::uint32_t DefaultPrinterColourLine1 = 0xFF0000, DefaultPrinterColourLine2 = 0x0000FF,
                     DefaultPrinterColourLine3 = 0x008000, DefaultPrinterColourLine4 = 0xFF00FF,
                     DefaultPrinterColourLine5 = 0x0080FF, DefaultPrinterColourLine6 = 0xFFFF00,
                     DefaultPrinterColourLine7 = 0x008080, DefaultPrinterColourLine8 = 0x000000,
                     DefaultPrinterColourGeneralLine = 0x808080, DefaultPrinterColourGrid = 0x000000,
                     DefaultPrinterColourAxis = 0x000000, DefaultPrinterColourPipe = 0xFF0000,
                     DefaultPrinterColourBar1 = 0x000000, DefaultPrinterColourBar2 = 0x808080,
                     DefaultPrinterColourTitles = 0x000000, DefaultPrinterColourText = 0x000000;
inline std::uint32_t EpsColourLine1 = 0xFF0000, EpsColourLine2 = 0x0000FF, EpsColourLine3 = 0x008000,
                     EpsColourLine4 = 0xFF00FF, EpsColourLine5 = 0x0080FF, EpsColourLine6 = 0xFFFF00,
                     EpsColourLine7 = 0x008080, EpsColourLine8 = 0x000000, EpsColourGeneralLine = 0x808080,
                     EpsColourGrid = 0x000000, EpsColourAxis = 0x000000, EpsColourPipe = 0xFF0000,
                     EpsColourBar1 = 0x000000, EpsColourBar2 = 0x808080, EpsColourTitles = 0x000000,
                     EpsColourText = 0x000000;

// The 17 screen colours in settings-file order (background, lines 1..8, general line, grid, axis, pipe, bars 1
// and 2, titles, text), and the 16 printer and EPS colours (the same without the background).
constexpr int ScreenColourItems = 17;
constexpr int PrinterColourItems = 16;
std::uint32_t* const* CurrentScreenColours();
std::uint32_t* const* DefaultScreenColours();
std::uint32_t* const* CurrentPrinterColours();
std::uint32_t* const* DefaultPrinterColours();
std::uint32_t* const* EpsColours();

// Pens of the graphs besides those with the global tables.
inline TPenSpec ScreenPenGeneral, ScreenPenBackground;
inline TPenSpec PrinterPenLine1, PrinterPenLine2, PrinterPenLine3, PrinterPenLine4, PrinterPenLine5,
    PrinterPenLine6, PrinterPenLine7, PrinterPenLine8, PrinterPenGeneral, PrinterBlackPen, PrinterPenGrid,
    PrinterPenAxis, PrinterPenWall;

// Print page settings (margins in mm) and the plane of the random-machine statistics.
inline int PageMarginLeft = 20, PageMarginRight = 20, PageMarginTop = 20, PageMarginBottom = 20;
inline bool MonochromeOutput = true;
inline char StatsPlane = ' ';

// Sets the built-in default screen and printer colours.
void SetDefaultGraphColours();
// The current screen, printer and EPS colours take the defaults; the screen and printer pens take the current
// colours and line widths.
void ApplyGraphColoursAndPens();

}  // namespace latticor
