// Welcome screen and matching instructions of the data panel.
#include "datasheet/WelcomeScreen.h"

#include <string>

#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "platform/Canvas.h"

namespace latticor {

namespace {
// The right edge is fixed at ScreenUnit500 - ScreenUnit50, so DT_CENTER centres between left and
// that edge, not across the whole canvas. DT_VCENTER takes effect only together with
// DT_SINGLELINE, and DT_NOPREFIX draws an ampersand as itself. Font, colour and brush are whatever
// the caller last set on the canvas.
void Text(TCanvas& canvas, const std::string& text, int left, int top, int bottom, unsigned align) {
    TRect r = {left, top, ScreenUnit500 - ScreenUnit50, bottom};
    canvas.DrawText(text, r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
}  // namespace

void PaintWelcomeScreen(TCanvas& canvas) {
    canvas.Font().Assign(TimesBoldItalicFont);
    canvas.Font().SetColor(0x800000);
    canvas.Brush().SetStyle(bsClear);
    // The three title rows touch without a gap: the first ends at u60 and the next two are u40
    // high each, so a change of one height moves the rows below it.
    const int u40 = ScreenUnit40, u60 = ScreenUnit60;
    Text(canvas, "Welcome to Latticor", 0, ScreenUnit20, u60, DT_CENTER);
    Text(canvas, "for the interactive design", 0, u60, u60 + u40, DT_CENTER);
    Text(canvas, "of Rings and Transfer Lines", 0, u60 + u40, u60 + 2 * u40, DT_CENTER);
}

void PaintMatchingInstructions(TCanvas& canvas) {
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().Assign(TimesBoldItalicFont);
    canvas.Font().SetColor(clBlack);
    Text(canvas, "MATCHING BY MINIMISATION", 0, ScreenUnit20, ScreenUnit50, DT_LEFT);
    canvas.Font().Assign(TimesItalicFont);
    // Assign replaces the whole font, colour included, so the colour is set again after it.
    canvas.Font().SetColor(clBlack);
    const int u20 = ScreenUnit20, base = ScreenUnit50, block = ScreenUnit50 + ScreenUnit100;
    struct Line {
        int Top;
        int Left;
        std::string Text;
    };
    // Tops are whole multiples of u20 from base or block, and a skipped multiple is a blank row:
    // the step from 5 to 7 leaves row 6 empty before the remark on stopping.
    const Line lines[] = {
        {base + u20, 0,
         "Max. of " + std::to_string(MatchingMaxUnits) + " lattice units and " + std::to_string(MatchingMaxVariables) +
             " variables"},
        {base + 2 * u20, 0, "each with 1 optionally linked variable and limits."},
        {base + 3 * u20, 0, "Matching at 2 optional intermediate points and the exit."},
        {block, 0, "In \"Minimisation Menu\" select :"},
        {block + 2 * u20, ScreenUnit50, "1.  \"Choice of variables\""},
        {block + 3 * u20, ScreenUnit50, "2.  \"Boundary Conditions\""},
        {block + 4 * u20, ScreenUnit50, "3.  \"Steps\""},
        {block + 5 * u20, ScreenUnit50, "4.  \"Start Minimisation\"."},
        {block + 7 * u20, 0, "Matching can be stopped at any time for manual editing."},
        {block + 9 * u20, 0, "Lattice names and parameters can be edited"},
        {block + 10 * u20, 0, "in the \"Tables\" Menu in \"Lattice elements\"."},
    };
    for (const Line& l : lines) Text(canvas, l.Text, l.Left, l.Top, l.Top + u20, DT_LEFT);
    canvas.Font().SetColor(clRed);
    // Row 11 starts exactly where the last list line, row 10, ends. A line added to the list needs
    // this row moved down too.
    Text(canvas, "WARNING manual editing is not checked for errors.", 0, block + 11 * u20, block + 12 * u20, DT_LEFT);
}

}  // namespace latticor
