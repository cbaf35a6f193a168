// Creation of the shared fonts, brushes and pens.
#include "core/DrawingTools.h"

#include "core/DrawingDefaults.h"
#include "core/Layout.h"

namespace latticor {

namespace {
// Sets up the shared fonts, brushes and pens in place, each through a small helper that writes its
// properties. CreateDrawingTools first applies the graph colours, then derives font heights from
// the layout units, so those units must be set before it runs. After a resize ScaleDataFonts
// renews the heights of the data and Times fonts only, and FreeDrawingTools puts default values
// back into every tool.
void MakeFont(TFont& f, const char* face, int height, TFontStyles style, TColor colour = clBlack) {
    f.SetName(face);
    f.SetHeight(height);
    f.SetStyle(style);
    f.SetColor(colour);
}
void MakeBrush(TBrush& b, TColor colour, TBrushStyle style = bsSolid) {
    b.SetColor(colour);
    b.SetStyle(style);
}
// The mode is set as well, so that a pen last used in another mode draws its plain colour again.
void MakePen(TPen& p, TColor colour, int width, TPenStyle style = psSolid) {
    p.SetColor(colour);
    p.SetWidth(width);
    p.SetStyle(style);
    p.SetMode(pmCopy);
}
}  // namespace

// A width of 999 gives Arial and 1000 gives Times. Fonts already made keep their face when the
// width changes, since ScaleDataFonts sets heights only.
const char* DataFontFace() { return ScreenWidth < 1000 ? "Arial" : "Times"; }

// The height formulas repeat those of CreateDrawingTools and must change together with them, or
// the fonts would change size at the first resize.
void ScaleDataFonts() {
    const int data = ScreenUnit20 - ScreenUnit2;
    for (TFont* f : {&DataFont, &DataFontBold, &DataFontItalic, &DataFontBoldItalic}) f->SetHeight(data);
    TimesBoldItalicFont.SetHeight(ScreenUnit30 - ScreenUnit2);
    TimesItalicFont.SetHeight(ScreenUnit20);
    TimesFont.SetHeight(ScreenUnit20 - ScreenUnit4);
}

void CreateDrawingTools() {
    ApplyGraphColoursAndPens();

    const char* face = DataFontFace();
    const int data = ScreenUnit20 - ScreenUnit2;
    MakeFont(DataFont, face, data, {});
    MakeFont(DataFontBold, face, data, fsBold);
    MakeFont(DataFontItalic, face, data, fsItalic);
    MakeFont(DataFontBoldItalic, face, data, fsBold | fsItalic);
    MakeFont(TimesBoldItalicFont, "Times", ScreenUnit30 - ScreenUnit2, fsBold | fsItalic);
    MakeFont(TimesItalicFont, "Times", ScreenUnit20, fsItalic);
    MakeFont(TimesFont, "Times", ScreenUnit20 - ScreenUnit4, {});
    MakeFont(GraphFontBold, face, GraphUnit20 - GraphUnit2, fsBold);
    MakeFont(GraphFont, face, GraphUnit20 - GraphUnit4, {});
    // Fixed heights, independent of the screen units, so a resize leaves the print fonts alone.
    MakeFont(PrintFont15, "Times", -15, {});
    MakeFont(PrintFont20, "Times", -20, {});
    MakeFont(PrintFont30, "Times", -30, {});

    // Colours have blue in the high byte: navy is 0x800000 and red 0x0000FF.
    MakeBrush(WhiteBrush, 0xFFFFFF);
    MakeBrush(BlackBrush, 0x000000);
    MakeBrush(GreyBrush, 0x808080);
    MakeBrush(SilverBrush, 0xC0C0C0);
    MakeBrush(LightGreyBrush, 0xE0E0E0);
    MakeBrush(NavyBrush, 0x800000);
    MakeBrush(NavyBrush2, 0x800000);
    MakeBrush(RedBrush, 0x0000FF);
    MakeBrush(AquaBrush, 0xFFFF00);
    MakeBrush(LimeBrush, 0x00FF00);
    MakeBrush(LavenderBrush, 0xEEBBCC);
    MakeBrush(BlueBrush, 0xFF0000);
    MakeBrush(OrangeBrush, 0x0080FF);
    MakeBrush(PaleYellowBrush, 0x80FFFF);
    MakeBrush(AmberBrush, 0x00AAFF);
    MakeBrush(FuchsiaBrush, 0xFF00FF);
    MakeBrush(WhiteCrossBrush, 0xFFFFFF, bsDiagCross);

    MakePen(NavyPen, 0x800000, 1);
    MakePen(NavyDotPen, 0x800000, 1, psDot);
    MakePen(WhiteDotPen, 0xFFFFFF, 1, psDot);
    MakePen(BlackPen, 0x000000, 1);
    MakePen(RedPen, 0x0000FF, 1);
    MakePen(RedPen2, 0x0000FF, 2);
    MakePen(WhitePen, 0xFFFFFF, 1);
    MakePen(WhitePen2, 0xFFFFFF, 2);
    MakePen(YellowPen, 0x00FFFF, 1);
    MakePen(BlackPen2, 0x000000, 2);
}

// The objects are globals and outlive this call; only their values are reset, so
// CreateDrawingTools could fill them again. A tool added there needs an entry in these lists too.
void FreeDrawingTools() {
    for (TFont* f : {&DataFont, &DataFontBold, &DataFontItalic, &DataFontBoldItalic, &TimesBoldItalicFont,
                     &TimesItalicFont, &TimesFont, &GraphFontBold, &GraphFont, &PrintFont15, &PrintFont20,
                     &PrintFont30})
        f->Assign(TFont());
    for (TBrush* b : {&WhiteBrush, &BlackBrush, &GreyBrush, &SilverBrush, &LightGreyBrush, &NavyBrush, &NavyBrush2,
                      &RedBrush, &AquaBrush, &LimeBrush, &LavenderBrush, &BlueBrush, &OrangeBrush, &PaleYellowBrush,
                      &AmberBrush, &FuchsiaBrush, &WhiteCrossBrush})
        b->Assign(TBrush());
    for (TPen* p : {&NavyPen, &NavyDotPen, &WhiteDotPen, &BlackPen, &RedPen, &RedPen2, &WhitePen, &WhitePen2,
                    &YellowPen, &BlackPen2})
        p->Assign(TPen());
}

}  // namespace latticor
