// Painting of the index panel and the closing-row labels.
#include "datasheet/IndexPanel.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "datasheet/SheetGeometry.h"
#include "platform/Canvas.h"

namespace latticor {

namespace {

// The brush stays selected on the canvas afterwards, so text drawn later needs a clear brush
// again.
void Fill(TCanvas& canvas, const TBrush& brush, const TRect& r) {
    canvas.Brush().Assign(brush);
    canvas.FillRect(r);
}

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2) {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

// The row counts from the top of the screen, not of the table. Font and brush are the caller's.
void TextInCell(TCanvas& canvas, const std::string& text, int column, int row, unsigned align) {
    TRect r = CellRects[column][row];
    canvas.DrawText(text, r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

// Returns the background of an element's name and type cells, or nullptr to leave them white. The
// group parity selects one of two shades. The brushes are shared globals and not the caller's to
// free; p must be a valid index of UnitType.
const TBrush* IndexFamilyBrush(int p) {
    const std::string_view type = UnitType[p].view();
    if (type == "SCATR") {
        if (!(ScatterersPresent && ScatterersOn)) return nullptr;
        return ScatterGroupParity(p) == 1 ? &AquaBrush : &LavenderBrush;
    }
    if (type == "DWIGG") return WigglerGroupParity(p) == 1 ? &AquaBrush : &LavenderBrush;
    if (type == "MHELB") return HelDipoleGroupParity(p) == 1 ? &SilverBrush : &LightGreyBrush;
    if (type == "MHELQ" || type == "EHELQ") return HelQuadGroupParity(p) == 1 ? &SilverBrush : &LightGreyBrush;
    if (type == "RFCAV") {
        if (!(RFPresent && RFOn)) return nullptr;
        return CavityGroupParity(p) == 1 ? &PaleYellowBrush : &AmberBrush;
    }
    // The length is tested first so that type[4] exists. "RFQC3" passes; "RFQC" and "RFQC9" do
    // not.
    if (type.size() == 5 && type.substr(0, 4) == "RFQC" && type[4] >= '1' && type[4] <= '8') {
        if (!(RFPresent && RFOn)) return nullptr;
        return RfqGroupParity(p) == 1 ? &PaleYellowBrush : &AmberBrush;
    }
    return nullptr;
}

namespace {

// The types are written in one face for the whole lattice, small enough for its widest type to stay in the type
// column of the given width. The selection repaints index cells at every move of the mouse, so each fitted face
// (plain and highlighted) is kept until the lattice's types, the row face or the column's width change.
const TFont& TypeFace(const TFont& rowFace, int width) {
    struct TFitted {
        TFont Row, Face;
        int Width = -1;
        std::vector<TTypeKey> Types;  // UnitType[1..UnitCount] when the face was fitted
    };
    // Two slots, so the plain and the highlighted face do not displace each other. The returned
    // reference points into a slot and changes when that slot is refitted, so callers copy it.
    static std::array<TFitted, 2> kept;
    static std::size_t next = 0;
    const int n = std::clamp(UnitCount, 0, MaxPositions);
    // The stored list counts from 0 and UnitType from 1. The size is compared first, which keeps
    // types[p - 1] in range.
    const auto sameTypes = [n](const std::vector<TTypeKey>& types) {
        if (types.size() != static_cast<std::size_t>(n)) return false;
        for (int p = 1; p <= n; ++p)
            if (types[p - 1].view() != UnitType[p].view()) return false;
        return true;
    };
    // Types are left out of this search on purpose: after a change of lattice the slot with the
    // same face and width is refitted, and the other one is kept.
    auto entry = std::find_if(kept.begin(), kept.end(),
                              [&](const TFitted& f) { return f.Width == width && f.Row.SameAs(rowFace); });
    if (entry != kept.end() && sameTypes(entry->Types)) return entry->Face;
    if (entry == kept.end()) entry = kept.begin() + (next++ % kept.size());
    entry->Row.Assign(rowFace);
    entry->Width = width;
    entry->Types.clear();
    // Each type is measured once, however often it occurs in the lattice.
    std::set<std::string> distinct;
    for (int p = 1; p <= n; ++p) {
        entry->Types.push_back(UnitType[p]);
        distinct.insert(std::string(UnitType[p].view()));
    }
    // Fitting starts again from the full row face, so the text can also grow back when the column
    // gets wider.
    entry->Face.Assign(rowFace);
    FitFontToWidth(entry->Face, std::vector<std::string>(distinct.begin(), distinct.end()), width);
    return entry->Face;
}

// Positions outside the arrays are ignored, so a lattice that fills them to MaxPositions simply
// gets no closing label.
void SetName(int position, const char* name, const char* alias) {
    if (position < 1 || position > MaxPositions) return;
    UnitName[position] = name;
    UnitAlias[position] = alias;
}

}  // namespace

void PaintIndexGrid(TCanvas& canvas) {
    // Without grid lines the same lines are drawn in white, which covers any left from before.
    canvas.Pen().Assign(GridLines ? NavyDotPen : WhiteDotPen);
    for (int k = 1; k <= VisibleRows - 1; ++k) Line(canvas, 0, k * ScreenUnit20, ScreenUnit250, k * ScreenUnit20);
}

void PaintIndexDividers(TCanvas& canvas) {
    canvas.Pen().Assign(NavyPen);
    const int bottom = VisibleRows * ScreenUnit20;
    for (int x : {ScreenUnit50, ScreenUnit200 - ScreenUnit10, ScreenUnit250 - 1}) Line(canvas, x, 0, x, bottom);
}

// Draws the underline of the cursor row, or wipes it out in white. The cursor's own cell is left
// out.
void PaintRowUnderline(TCanvas& canvas, int panel, bool red) {
    canvas.Pen().Assign(red ? RedPen2 : WhitePen2);
    const int y = CursorRow * ScreenUnit20 - ScreenUnit2;
    if (panel == 1) {
        if (CursorColumn != 1) Line(canvas, ScreenUnit2, y, ScreenUnit50, y);
        if (CursorColumn != 2) Line(canvas, ScreenUnit50 + ScreenUnit2, y, ScreenUnit200 - ScreenUnit10, y);
        if (CursorColumn != 3) Line(canvas, ScreenUnit200 - ScreenUnit10 + ScreenUnit2, y, ScreenUnit250, y);
    } else {
        // Data column c spans (c - 4) to (c - 3) units of 100, so column 6 is underlined from just
        // after 200 to just before 300.
        for (int c = 4; c <= SheetColumns; ++c)
            if (c != CursorColumn)
                Line(canvas, (c - 4) * ScreenUnit100 + ScreenUnit2, y, (c - 3) * ScreenUnit100 - ScreenUnit2, y);
    }
}

// Takes table rows and drops those out of view, so callers may pass ranges that reach beyond the
// screen.
void PaintIndexCells(TCanvas& canvas, bool highlighted, int rowFrom, int rowTo, int colFrom, int colTo) {
    canvas.Font().Assign(highlighted ? DataFontBold : DataFont);
    canvas.Font().SetColor(highlighted ? clYellow : clBlack);
    TFont rowFont, typeFont;
    rowFont.Assign(canvas.Font());
    typeFont.Assign(rowFont);
    if (colTo == 3 && TableId != 15) {
        const TRect& cell = CellRects[3][1];
        typeFont.Assign(TypeFace(rowFont, cell.Right - cell.Left));
    }
    canvas.Brush().SetStyle(bsClear);
    for (int i = rowFrom; i <= rowTo && i <= TableRows; ++i) {
        const int s = i - TopRow + 1;
        if (s < 1 || s > VisibleRows || s > MaxVisibleRows) continue;
        // In later turns the rows repeat the same elements. With 40 elements, row 95 gives (94 /
        // 40) * 40 = 80 and so element 15; row 80 gives 40 and stays element 40, thanks to the -
        // 1. The UnitCount test prevents a division by zero.
        const int o = MultiTurn && UnitCount > 0 ? ((i - 1) / UnitCount) * UnitCount : 0;
        const int p = i + RowOffset - o;
        if (p < 1 || p > MaxSlots) continue;
        if (colFrom == 1) TextInCell(canvas, StrInt(i, 5), 1, s, DT_CENTER);
        if (TableId != 15) {
            if (colFrom < 3 && colTo >= 2)
                TextInCell(canvas, ShowAlias ? std::string(UnitAlias[p].view()) : std::string(UnitName[p].view()), 2, s,
                           DT_LEFT);
            if (colTo == 3) {
                canvas.Font().Assign(typeFont);
                TextInCell(canvas, std::string(UnitType[p].view()), 3, s, DT_LEFT);
                canvas.Font().Assign(rowFont);
            }
        } else {
            const TFont keep = [&] {
                TFont f;
                f.Assign(canvas.Font());
                return f;
            }();
            // Table 15 shows name and alias in columns 2 and 3 in bold. The row font is put back
            // afterwards for the next row's number.
            canvas.Font().Assign(DataFontBold);
            canvas.Font().SetColor(highlighted ? clYellow : clBlue);
            if (colFrom < 3 && colTo >= 2) TextInCell(canvas, std::string(UnitName[p].view()), 2, s, DT_LEFT);
            if (colTo == 3) TextInCell(canvas, std::string(UnitAlias[p].view()), 3, s, DT_LEFT);
            canvas.Font().Assign(keep);
        }
    }
}

// Works from back to front: white ground, lines, family shades, selection, underline and text
// last. Any other order would cover the text or the selection.
void PaintIndexColumns(TCanvas& canvas) {
    if (TableId == 0) return;
    Fill(canvas, WhiteBrush, {0, 0, ScreenUnit250, VisibleRows * ScreenUnit20});
    if (TableId >= -36 && TableId <= -31) {
        canvas.Font().Assign(DataFont);
        canvas.Brush().SetStyle(bsClear);
        canvas.Font().SetColor(clRed);
        canvas.TextOut(ScreenUnit20, ScreenUnit50, "Double-click solution for details");
        canvas.TextOut(ScreenUnit200 - ScreenUnit20, 0, "muz [rad]");
        canvas.Font().SetColor(clBlack);
        canvas.TextOut(ScreenUnit20, ScreenUnit160, "x =Indeterminate");
        canvas.TextOut(ScreenUnit20, ScreenUnit200 - ScreenUnit20, "i =Imag.gradient");
        canvas.TextOut(ScreenUnit20, ScreenUnit200, "n =Negative.lgth");
    }
    if (TableId < 0) return;
    PaintIndexGrid(canvas);
    PaintIndexDividers(canvas);
    if (TableId == 20) return;

    int first = 0, last = 0, c1 = 0, c2 = 0;
    SelectedRowRange(first, last);
    SelectedIndexColumns(c1, c2);
    const int lastVisible = TopRow - 1 + VisibleRows;
    for (int i = TopRow; i <= lastVisible; ++i) {
        const int s = i - TopRow + 1;
        if (s > MaxVisibleRows) break;
        if (i <= UnitCount) {
            const int p = RowOffset + i;
            if (p >= 1 && p <= MaxSlots) {
                if (const TBrush* b = IndexFamilyBrush(p)) {
                    Fill(canvas, *b, CellRects[2][s]);
                    Fill(canvas, *b, CellRects[3][s]);
                }
                if (RotationPlanesOn) Fill(canvas, RotatedSectionFlag(p) == 1 ? LimeBrush : WhiteBrush, CellRects[1][s]);
            }
        }
        // Drawn after the family shade so that navy replaces it; the highlighted text is then
        // written in yellow.
        if (first <= i && i <= last && first > 0)
            for (int j = 1; j <= 3; ++j)
                if (c1 <= j && j <= c2) Fill(canvas, NavyBrush, CellRects[j][s]);
    }
    if (SelRowFirst == 0 && SelColFirst == 0) PaintRowUnderline(canvas, 1, true);

    if (first == 0 || c1 == 0) {
        PaintIndexCells(canvas, false, TopRow, lastVisible, 1, 3);
        return;
    }
    // The panel is split around the selection so that each cell is written once. With rows 5 to 7
    // and column 2 selected, the calls cover the rows above, column 1, column 2 highlighted,
    // column 3 and the rows below.
    if (TopRow < first) PaintIndexCells(canvas, false, TopRow, first - 1, 1, 3);
    if (c1 > 1) PaintIndexCells(canvas, false, first, last, 1, c1 - 1);
    PaintIndexCells(canvas, true, first, last, c1, c2);
    if (c2 < 3) PaintIndexCells(canvas, false, first, last, c2 + 1, 3);
    if (last < TopRow + VisibleRows) PaintIndexCells(canvas, false, last + 1, lastVisible, 1, 3);
}

// Writes the labels of the rows after the last element into UnitName and UnitAlias, where the
// index painter finds them like any element. The slots are shared by all tables, so a label stays
// until it is overwritten.
void LabelClosingRows() {
    if (TableId < 1) return;
    const int n = UnitCount;
    switch (TableId) {
        case 1:
            if (WorkingWindow.view() != "edit") SetName(n + 1, "End", "End");
            break;
        case 2: {
            const std::string_view t = TreatedAs.view();
            if (t == "circular machine" || t == "matched section") {
                SetName(n + 1, "1 Turn6x6", "1 Turn 6x6");
                SetName(n + 2, "1 Turn6x6 uc", "1 Turn 6x6 Uncoupled");
            } else {
                SetName(n + 1, " Transit6x6", " Transit 6x6");
                SetName(n + 2, "Transit6x6uc", " Transit 6x6 Uncoupled");
            }
            break;
        }
        // The label goes after the extra rows here, not directly after the last element.
        case 11: SetName(ExtraRowsLast + 1, " 1 Turn 6x6", "1 Turn 6x6"); break;
        case 17: SetName(n + 1, "Total", "Total"); break;
        case 23: break;
        default: SetName(n + 1, "Exit", "Exit"); break;
    }
}

}  // namespace latticor
