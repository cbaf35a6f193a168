// Every table of the data sheet and its summary box with extreme values in the stores they read: each number is
// painted whole inside its cell or line, in the font it is drawn with, on the screen and on a printed page.
#include <cmath>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/SheetPaintSupport.h"
#include "datasheet/SummaryBoxes.h"

namespace latticor::testing {
namespace {

class NumbersInCellsTest : public SheetPaintTest {
protected:
    // Every store at the positions of the small lattice, its exit and the slot after it holds v.
    static void Fill(double v) {
        // The beam's energies stay, so that the values derived from them show too.
        for (PosTable* t : SheetStores())
            if (t != &KinEnergy && t != &Momentum)
                for (int i = 1; i <= UnitCount + 2; ++i) (*t)[i] = v;
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 6; ++c)
                for (int i = 1; i <= UnitCount + 2; ++i) RTable(r, c)[i] = v;
        for (PosPairTable* t : SheetPairStores())
            for (int i = 1; i <= 2 * (UnitCount + 2); ++i) (*t)[i] = v;
        for (int q = 1; q <= 10; ++q)
            for (int k = 1; k <= 12; ++k) MatchConditions[q][k] = v;
        for (int r = 1; r <= UnitCount + 1; ++r)
            for (int k = 1; k <= 12; ++k) MatchLimitsAt[r][k] = v;
        TuneX = TuneZ = TuneY = ChromX = ChromZ = TuneMode1 = TuneMode2 = v;
        BeamCurrent = SigmasX = SigmasZ = SigmasLong = v;
        OffAxisOrbits[1].PhaseX = OffAxisOrbits[1].PhaseZ = v;
    }

    // A text that ends in a number (after a label, or alone): false for a label or a mark.
    static bool EndsInNumber(const std::string& text) {
        const std::string t = Trim(text);
        const std::size_t blank = t.find_last_of(" =");
        double v = 0;
        int error = 0;
        return ValDouble(blank == std::string::npos ? t : t.substr(blank + 1), v, error);
    }

    // The characters of every number drawn into one of the rectangles (into any, without rectangles) lie inside
    // it: the blanks before a number that is not left-aligned may fall outside, its digits, sign and exponent may
    // not. Returns the count of numbers seen.
    static int ExpectNumbersInside(const TCanvas& canvas, const std::vector<TRect>& rects, const std::string& where) {
        int numbers = 0;
        for (const TTextLogEntry& e : canvas.TextLog()) {
            if (!e.InRect || !EndsInNumber(e.Text)) continue;
            bool inRect = rects.empty();
            for (const TRect& r : rects) inRect = inRect || r == e.Rect;
            if (!inRect) continue;
            ++numbers;
            const std::string shown = (e.Format & (DT_RIGHT | DT_CENTER)) ? Trim(e.Text) : TrimRight(e.Text);
            EXPECT_LE(TextWidth(LoggedFont(e), shown), e.Rect.Width())
                << where << ": \"" << e.Text << "\" is wider than its box";
        }
        return numbers;
    }

    static std::vector<TRect> ScreenCells() {
        std::vector<TRect> rects;
        for (int c = 4; c <= SheetColumns; ++c)
            for (int r = 1; r <= VisibleRows; ++r) rects.push_back(CellRects[c][r]);
        return rects;
    }

    static std::vector<TRect> SummaryRects(const TSummaryLines& lines) {
        std::vector<TRect> rects;
        for (int c = 1; c <= 3; ++c)
            for (int i = 1; i <= 16; ++i) rects.push_back(lines[c][i]);
        return rects;
    }
};

TEST_F(NumbersInCellsTest, ExtremeValuesArePaintedWholeInEveryCellAndSummaryLine) {
    ConfirmProtonBeam();
    StatusFlags[TwissValid] = true;
    ClosedRing = true;
    WorkingWindow = "ring";
    RepeatsForRing = 4;
    // A page of the width a table print has at 150 dots per inch.
    PrntLeft = PrntTop = 0;
    PrntLen10 = 100;
    PrntLen1 = 10;
    const double values[] = {-1.630540150e300, -1e-300, 0.0, -9.87654321e17};
    const char* treatments[] = {"circular machine", "matched section", "transfer line"};
    int screenNumbers = 0, printedNumbers = 0, boxNumbers = 0;
    for (const double v : values) {
        // The widest of the values also in the bunched beam's columns and in the selection's bold font.
        const bool widest = v == values[0];
        for (const bool bunched : {false, true}) {
            if (bunched && !widest) continue;
            for (int id = 1; id <= 34; ++id) {
                BunchedBeam = bunched;
                Fill(v);
                ShowTable(id);
                int count = 0, lastPlace = 0;
                TableColumnRange(id, count, lastPlace);
                const std::string where = "value " + FloatToStr(v) + (bunched ? " bunched" : "") + ", table " +
                                          std::to_string(id);
                bool painted = false;
                for (const bool selected : {false, true}) {
                    if (selected && !widest) continue;
                    SelRowFirst = selected ? 1 : 0;
                    SelRowLast = selected ? TableRows : 0;
                    for (int first = 1; first <= std::max(1, lastPlace - 9); first += 7) {
                        FirstDataColumn = first;
                        TBitmap sheet(700, 480);
                        PaintDataSheet(sheet.Canvas());
                        if (sheet.Canvas().TextLog().empty()) continue;
                        painted = true;
                        screenNumbers += ExpectNumbersInside(sheet.Canvas(), ScreenCells(),
                                            where + (selected ? " selected" : "") + " from place " +
                                                std::to_string(first));
                    }
                }
                SelRowFirst = SelRowLast = 0;
                FirstDataColumn = 1;
                if (!painted) continue;
                TBitmap page(1100, 1100);
                PaintTableRows(page.Canvas(), false, 1, TableRows, 4, 10, 3);
                printedNumbers += ExpectNumbersInside(page.Canvas(), {}, where + " printed");
                if (!HasSummaryBox()) continue;
                for (const char* treated : treatments) {
                    TreatedAs = treated;
                    TSummaryLines lines;
                    LayoutSummaryBox(lines, 2);
                    TBitmap box(700, 600);
                    PaintSummaryBox(box.Canvas(), false);
                    boxNumbers += ExpectNumbersInside(box.Canvas(), SummaryRects(lines), where + " summary, " + treated);
                    if (id != 3) break;
                }
            }
        }
    }
    // The walk reached numbers in many cells and lines, not only marks.
    EXPECT_GT(screenNumbers, 1000);
    EXPECT_GT(printedNumbers, 1000);
    EXPECT_GT(boxNumbers, 100);
}

}  // namespace
}  // namespace latticor::testing
