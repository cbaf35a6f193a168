// Graph colours by settings-file position and the pens built from them.
#include "core/DrawingDefaults.h"

namespace latticor {

// Reaches the separately named graph colours through tables of pointers, so that one index finds
// the same item in the current, default and EPS sets. SetDefaultGraphColours writes only the
// defaults; ApplyGraphColoursAndPens then copies the defaults to the current and EPS colours and
// builds the pens from the current ones. A changed default therefore has no effect on the pens
// until that second call. The screen tables start with the background, which the printer tables
// lack, so printer item k is screen item k + 1.
std::uint32_t* const* CurrentScreenColours() {
    // Static, so the returned pointer stays valid for the whole run; the table is constant, but
    // the colours it points to can be written.
    static std::uint32_t* const c[ScreenColourItems] = {
        &ScreenColourBackground, &ScreenColourLine1, &ScreenColourLine2, &ScreenColourLine3, &ScreenColourLine4,
        &ScreenColourLine5, &ScreenColourLine6, &ScreenColourLine7, &ScreenColourLine8, &ScreenColourGeneralLine,
        &ScreenColourGrid, &ScreenColourAxis, &ScreenColourPipe, &ScreenColourBar1, &ScreenColourBar2,
        &ScreenColourTitles, &ScreenColourText};
    return c;
}

std::uint32_t* const* DefaultScreenColours() {
    static std::uint32_t* const c[ScreenColourItems] = {
        &DefaultScreenColourBackground, &DefaultScreenColourLine1, &DefaultScreenColourLine2,
        &DefaultScreenColourLine3, &DefaultScreenColourLine4, &DefaultScreenColourLine5, &DefaultScreenColourLine6,
        &DefaultScreenColourLine7, &DefaultScreenColourLine8, &DefaultScreenColourGeneralLine,
        &DefaultScreenColourGrid, &DefaultScreenColourAxis, &DefaultScreenColourPipe, &DefaultScreenColourBar1,
        &DefaultScreenColourBar2, &DefaultScreenColourTitles, &DefaultScreenColourText};
    return c;
}

std::uint32_t* const* CurrentPrinterColours() {
    static std::uint32_t* const c[PrinterColourItems] = {
        &PrinterColourLine1, &PrinterColourLine2, &PrinterColourLine3, &PrinterColourLine4, &PrinterColourLine5,
        &PrinterColourLine6, &PrinterColourLine7, &PrinterColourLine8, &PrinterColourGeneralLine,
        &PrinterColourGrid, &PrinterColourAxis, &PrinterColourPipe, &PrinterColourBar1, &PrinterColourBar2,
        &PrinterColourTitles, &PrinterColourText};
    return c;
}

// The order must match CurrentPrinterColours and EpsColours, because the defaults are copied to
// both by index alone.
std::uint32_t* const* DefaultPrinterColours() {
    static std::uint32_t* const c[PrinterColourItems] = {
        &DefaultPrinterColourLine1, &DefaultPrinterColourLine2, &DefaultPrinterColourLine3,
        &DefaultPrinterColourLine4, &DefaultPrinterColourLine5, &DefaultPrinterColourLine6,
        &DefaultPrinterColourLine7, &DefaultPrinterColourLine8, &DefaultPrinterColourGeneralLine,
        &DefaultPrinterColourGrid, &DefaultPrinterColourAxis, &DefaultPrinterColourPipe, &DefaultPrinterColourBar1,
        &DefaultPrinterColourBar2, &DefaultPrinterColourTitles, &DefaultPrinterColourText};
    return c;
}

std::uint32_t* const* EpsColours() {
    static std::uint32_t* const c[PrinterColourItems] = {
        &EpsColourLine1, &EpsColourLine2, &EpsColourLine3, &EpsColourLine4, &EpsColourLine5, &EpsColourLine6,
        &EpsColourLine7, &EpsColourLine8, &EpsColourGeneralLine, &EpsColourGrid, &EpsColourAxis, &EpsColourPipe,
        &EpsColourBar1, &EpsColourBar2, &EpsColourTitles, &EpsColourText};
    return c;
}

void SetDefaultGraphColours() {
    static constexpr std::uint32_t screen[ScreenColourItems] = {
        0x800000, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0xFFFFFF, 0x00FF00, 0x0000FF, 0x808000, 0x0080FF,
        0xC0C0C0, 0xC0C0C0, 0xFFFFFF, 0xFFFF00, 0xFFFFFF, 0x808080, 0xC0C0C0, 0xFFFFFF};
    static constexpr std::uint32_t printer[PrinterColourItems] = {
        0xFF0000, 0x0000FF, 0x008000, 0xFF00FF, 0x0080FF, 0xFFFF00, 0x008080, 0x000000,
        0x808080, 0x000000, 0x000000, 0xFF0000, 0x000000, 0x808080, 0x000000, 0x000000};
    for (int k = 0; k < ScreenColourItems; ++k) *DefaultScreenColours()[k] = screen[k];
    for (int k = 0; k < PrinterColourItems; ++k) *DefaultPrinterColours()[k] = printer[k];
}

namespace {
// The pen keeps a copy of the colour, so a later change of the colour variable does not reach it.
void SetPen(TPenSpec& pen, std::uint32_t colour, int width) {
    pen.Color = colour;
    pen.Width = width;
    pen.Style = PenSolid;
}
}  // namespace

// The colours are copied first because the pens read the current values; in the other order they
// would keep the previous scheme. Whatever the current colours held before is overwritten.
void ApplyGraphColoursAndPens() {
    for (int k = 0; k < ScreenColourItems; ++k) *CurrentScreenColours()[k] = *DefaultScreenColours()[k];
    for (int k = 0; k < PrinterColourItems; ++k) {
        *CurrentPrinterColours()[k] = *DefaultPrinterColours()[k];
        *EpsColours()[k] = *DefaultPrinterColours()[k];
    }
    TPenSpec* screenLines[8] = {&ScreenPenLine1, &ScreenPenLine2, &ScreenPenLine3, &ScreenPenLine4,
                                &ScreenPenLine5, &ScreenPenLine6, &ScreenPenLine7, &ScreenPenLine8};
    TPenSpec* printerLines[8] = {&PrinterPenLine1, &PrinterPenLine2, &PrinterPenLine3, &PrinterPenLine4,
                                 &PrinterPenLine5, &PrinterPenLine6, &PrinterPenLine7, &PrinterPenLine8};
    for (int k = 0; k < 8; ++k) {
        SetPen(*screenLines[k], *CurrentScreenColours()[k + 1], GraphLineWidth);
        SetPen(*printerLines[k], *CurrentPrinterColours()[k], 6);
    }
    // Screen pens take the line widths held at the time of the call, so a new width needs another
    // call; printer widths are fixed.
    SetPen(ScreenPenGeneral, ScreenColourGeneralLine, GraphLineWidth);
    SetPen(ScreenPenBackground, ScreenColourBackground, GraphLineWidth);
    SetPen(ScreenPenGrid, ScreenColourGrid, GridLineWidth);
    SetPen(ScreenPenAxis, ScreenColourAxis, AxisLineWidth);
    SetPen(ScreenPenWall, ScreenColourPipe, WallLineWidth);
    SetPen(PrinterPenGeneral, PrinterColourGeneralLine, 6);
    // Stays black whatever the printer colours are.
    SetPen(PrinterBlackPen, 0x000000, 6);
    SetPen(PrinterPenGrid, PrinterColourGrid, 2);
    SetPen(PrinterPenAxis, PrinterColourAxis, 4);
    SetPen(PrinterPenWall, PrinterColourPipe, 4);
}

}  // namespace latticor
