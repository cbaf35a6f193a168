// Drawing: colour conversion both ways, the font height sign rule and faces, pen modes on the persistent picture,
// the framework's pixel geometry, and the text log.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <algorithm>
#include <vector>

#include "platform/Canvas.h"
#include "platform/PixelBlocks.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

// Reads through stream buffer iterators, which keep whitespace bytes. A file that cannot be opened
// gives an empty vector, so callers check the size before indexing.
std::vector<unsigned char> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Assembles four bytes, lowest first, and needs at + 3 to lie inside b. Widening to unsigned
// before the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
unsigned U32(const std::vector<unsigned char>& b, std::size_t at) {
    return unsigned(b[at]) | unsigned(b[at + 1]) << 8 | unsigned(b[at + 2]) << 16 | unsigned(b[at + 3]) << 24;
}

// The process id in the name keeps test processes running at the same time from overwriting each
// other's files.
fs::path TempFile(const char* name) {
    return fs::temp_directory_path() / (std::to_string(::getpid()) + "-" + name);
}

TEST(Colour, TColorReachesTheFileAsRedGreenBlue) {
    // A 2 x 1 bitmap: pixel 0 red (0x0000FF), pixel 1 navy (0x800000). A BMP stores blue, green, red.
    TBitmap bmp(2, 1);
    bmp.Canvas().SetPixel(0, 0, clRed);
    bmp.Canvas().SetPixel(1, 0, clNavy);
    fs::path p = TempFile("colours.bmp");
    bmp.SaveToFile(p.string());
    auto b = ReadBytes(p);
    fs::remove(p);
    // Fatal on purpose: the header fields and pixels are indexed without bounds checks below.
    ASSERT_GT(b.size(), 60u);
    // A BMP header holds the start of the pixel data at byte 10 and the bits per pixel at byte 28,
    // both little-endian.
    unsigned offset = U32(b, 10), bpp = unsigned(b[28]) | unsigned(b[29]) << 8;
    // Works for 24 and 32 bits per pixel: pixel 1 starts 3 or 4 bytes after pixel 0. With one row,
    // the row order of the file does not matter.
    std::size_t step = bpp / 8;
    ASSERT_GE(step, 3u);
    EXPECT_EQ((std::vector<int>{b[offset], b[offset + 1], b[offset + 2]}), (std::vector<int>{0, 0, 255})) << "red";
    EXPECT_EQ((std::vector<int>{b[offset + step], b[offset + step + 1], b[offset + step + 2]}),
              (std::vector<int>{128, 0, 0}))
        << "navy";
}

TEST(Colour, PictureFromAFileReadsBackAsBlueGreenRed) {
    // A hand-made 24-bit BMP of one pixel with blue 0x11, green 0x22, red 0x33.
    std::vector<unsigned char> f = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                    0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0};
    fs::path p = TempFile("onepixel.bmp");
    {
        // The inner scope closes the stream, so the bytes are flushed to disk before LoadFromFile
        // opens the file.
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    }
    TBitmap bmp;
    bmp.LoadFromFile(p.string());
    fs::remove(p);
    // Blue sits in the high byte of a TColor and red in the low one; swapped channels would read
    // 0x332211.
    EXPECT_EQ(bmp.Canvas().Pixel(0, 0), TColor(0x112233)) << "0x00BBGGRR";
    EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
}

TEST(Colour, SystemColoursResolveThroughTheProgramsScheme) {
    // The scheme outlives this test, so the old colour is kept and put back at the end. The pixel
    // check is a non-fatal EXPECT, so a mismatch there does not skip the restore.
    TColor saved = GetSysColor(COLOR_BTNFACE);
    int idx = COLOR_BTNFACE;
    TColor silver = clSilver;
    SetSysColors(1, &idx, &silver);
    TBitmap bmp(4, 4);
    bmp.Canvas().Brush().SetColor(clBtnFace);
    bmp.Canvas().FillRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(bmp.Canvas().Pixel(2, 2), clSilver);
    SetSysColors(1, &idx, &saved);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), saved);
}

TEST(Fonts, HeightSignRuleGivesCharacterOrCellHeight) {
    for (const char* face : {"Times New Roman", "Arial", "Courier New"}) {
        for (int h : {11, 13, 16, 20, 28}) {
            TBitmap bmp(10, 10);
            TFont& f = bmp.Canvas().Font();
            f.SetName(face);
            f.SetHeight(-h);
            EXPECT_EQ(FontPixelSize(f), h) << face << ": a negative height is the character height";
            // Measured while the height is still -h: this is the cell around characters of h
            // pixels, which must come out taller than the cell that is itself h pixels high.
            int cellOfEm = bmp.Canvas().TextHeight("Xg");
            f.SetHeight(h);
            int cell = bmp.Canvas().TextHeight("Xg");
            EXPECT_NEAR(cell, h, 1) << face << ": a positive height is the cell height";
            EXPECT_LT(FontPixelSize(f), h) << face << ": the cell includes the internal leading";
            EXPECT_GT(cellOfEm, cell) << face;
        }
    }
    TFont pt;
    pt.SetSize(12);
    // 12 points * 96 / 72 = 16 pixels, negative because a point size sets the character height
    // rather than the cell height.
    EXPECT_EQ(pt.Height(), -16) << "12 points at 96 pixels per inch";
    EXPECT_EQ(pt.Size(), 12);
}

TEST(Fonts, WindowsFacesMapToMetricCompatibleOnesAndSymbolShowsGreek) {
    struct Case {
        const char* face;
        const char* family;
    };
    for (Case c : {Case{"Times New Roman", "Liberation Serif"}, Case{"Times", "Liberation Serif"},
                   Case{"Arial", "Liberation Sans"}, Case{"Courier New", "Liberation Mono"}}) {
        TFont f;
        f.SetName(c.face);
        EXPECT_EQ(ResolvedFontFamily(f), c.family) << c.face;
    }
    TFont sym;
    sym.SetName("Symbol");
    // The result is UTF-8, two bytes for each Greek letter; in the next check the space and the
    // digit pass through unchanged.
    EXPECT_EQ(ShownText("abgDe", sym), "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\x94\xCE\xB5");
    EXPECT_EQ(ShownText("m 1", sym), "\xCE\xBC 1");
    TFont times;
    times.SetName("Times New Roman");
    // In an ordinary face a single byte above 0x7F is still converted, here to its two-byte UTF-8
    // form.
    EXPECT_EQ(ShownText("ab\xB0", times), "ab\xC2\xB0");
}

TEST(Canvas, XorAndNotXorDrawAndEraseOnThePicture) {
    for (TPenMode mode : {pmXor, pmNotXor}) {
        TBitmap bmp(40, 30);
        TCanvas& c = bmp.Canvas();
        c.Brush().SetColor(0x204060);
        c.FillRect(Rect(0, 0, 40, 30));
        c.Pen().SetColor(0x00FF00);
        c.Pen().SetMode(mode);
        // Without a fill the interior stays out of the test, and the outline alone is combined
        // with the background.
        c.Brush().SetStyle(bsClear);
        c.Rectangle(5, 5, 30, 20);
        TColor drawn = c.Pixel(5, 10);
        // On 0x204060 the green pen gives 0x20BF60 with pmXor and its complement 0xDF409F with
        // pmNotXor. The mask drops the top byte that ~ sets.
        EXPECT_EQ(drawn, mode == pmXor ? TColor(0x204060 ^ 0x00FF00) : TColor(~(0x204060u ^ 0x00FF00u) & 0xFFFFFF))
            << "mode " << mode;
        c.MoveTo(2, 25);
        c.LineTo(35, 25);
        // The second rectangle and the second line undo the first ones. With pmNotXor, 0xDF409F ^
        // 0x00FF00 is 0xDFBF9F, whose complement is 0x204060 again. The shapes may be erased in
        // any order, as the operations commute.
        c.Rectangle(5, 5, 30, 20);
        c.MoveTo(2, 25);
        c.LineTo(35, 25);
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 30; ++y) ASSERT_EQ(c.Pixel(x, y), TColor(0x204060)) << "mode " << mode << " at " << x << "," << y;
    }
}

TEST(Canvas, PixelGeometryLeavesOutRightBottomAndLastPoint) {
    TBitmap bmp(20, 20);
    TCanvas& c = bmp.Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(Rect(0, 0, 20, 20));
    c.Pen().SetColor(clBlack);
    c.MoveTo(2, 2);
    c.LineTo(10, 2);
    EXPECT_EQ(c.Pixel(2, 2), clBlack);
    EXPECT_EQ(c.Pixel(9, 2), clBlack);
    EXPECT_EQ(c.Pixel(10, 2), clWhite) << "a line leaves out its last pixel";
    // The pen still moves to the end point it left unpainted, so a following LineTo starts there
    // and paints that pixel without a gap.
    EXPECT_EQ(c.PenPos(), Point(10, 2));

    c.Brush().SetColor(clRed);
    // Covers pixels 4 to 7 both ways: the pen draws the border and the brush fills the 2 x 2
    // pixels inside.
    c.Rectangle(4, 4, 8, 8);
    EXPECT_EQ(c.Pixel(4, 4), clBlack);
    EXPECT_EQ(c.Pixel(7, 7), clBlack);
    EXPECT_EQ(c.Pixel(8, 8), clWhite) << "right and bottom edges are exclusive";
    EXPECT_EQ(c.Pixel(5, 5), clRed);

    c.Brush().SetColor(clLime);
    c.FillRect(Rect(10, 10, 12, 12));
    EXPECT_EQ(c.Pixel(11, 11), clLime);
    EXPECT_EQ(c.Pixel(12, 11), clWhite);
    c.Brush().SetColor(clBlue);
    // The frame is one pixel wide, takes the brush colour rather than the pen's, and leaves the
    // inside as it was.
    c.FrameRect(Rect(14, 14, 18, 18));
    EXPECT_EQ(c.Pixel(14, 17), clBlue);
    EXPECT_EQ(c.Pixel(15, 15), clWhite);
}

TEST(Canvas, TextBackgroundFollowsBrushAndBkMode) {
    testing::Session session;
    TBitmap bmp(100, 40);
    TCanvas& c = bmp.Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(Rect(0, 0, 100, 40));
    c.Font().SetColor(clBlack);
    c.Brush().SetColor(clYellow);
    c.TextOut(2, 2, "M");
    EXPECT_EQ(c.Pixel(2, 2), clYellow) << "opaque: the text cell takes the brush colour";
    EXPECT_EQ(c.PenPos().X, 2 + c.TextWidth("M"));
    c.SetBkMode(TRANSPARENT);
    c.TextOut(50, 2, "M");
    EXPECT_EQ(c.Pixel(50, 2), clWhite) << "transparent until the brush changes";
    // The brush is yellow already; setting the same colour again still puts the background mode
    // back to opaque.
    c.Brush().SetColor(clYellow);
    EXPECT_EQ(c.BkMode(), OPAQUE);
    c.Brush().SetStyle(bsClear);
    EXPECT_EQ(c.BkMode(), TRANSPARENT);

    TRect cell = Rect(0, 20, 100, 40);
    c.DrawText("&Centred", cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Two TextOut calls and one DrawText have been logged. The check is fatal because the entries
    // are indexed next.
    ASSERT_EQ(c.TextLog().size(), 3u);
    EXPECT_EQ(c.TextLog()[0].Text, "M");
    EXPECT_EQ(c.TextLog()[0].Y, 2);
    EXPECT_FALSE(c.TextLog()[0].InRect);
    EXPECT_TRUE(c.TextLog()[2].InRect);
    EXPECT_EQ(c.TextLog()[2].Rect, cell);
    EXPECT_EQ(c.TextLog()[2].Format, unsigned(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
    // With DT_CALCRECT the call writes the measured size into the rectangle, so starting from an
    // empty one shows that the width comes from the text.
    TRect calc = Rect(0, 0, 0, 0);
    c.DrawText("Centred", calc, DT_CALCRECT | DT_SINGLELINE);
    TRect calcPrefixed = Rect(0, 0, 0, 0);
    c.DrawText("&Centred", calcPrefixed, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.Width(), c.TextWidth("Centred"));
    EXPECT_EQ(calcPrefixed.Width(), calc.Width()) << "the & marks an accelerator and takes no room";
    EXPECT_EQ(c.TextLog().size(), 3u) << "measuring draws nothing";
}

TEST(Canvas, BitmapCopiesAPaintBoxAndSavesAsBmp) {
    TBitmap src(10, 10), dst(10, 10);
    src.Canvas().Brush().SetColor(clTeal);
    src.Canvas().FillRect(Rect(0, 0, 5, 5));
    dst.Canvas().CopyRect(Rect(5, 5, 10, 10), src.Canvas(), Rect(0, 0, 5, 5));
    // The copy shifts by (5, 5), so this pixel comes from (2, 2) of the source; (2, 2) of the
    // target lies outside the copied area and keeps the white of a new bitmap.
    EXPECT_EQ(dst.Canvas().Pixel(7, 7), clTeal);
    EXPECT_EQ(dst.Canvas().Pixel(2, 2), clWhite);
    fs::path p = TempFile("copy.bmp");
    dst.SaveToFile(p.string());
    TBitmap back;
    back.LoadFromFile(p.string());
    fs::remove(p);
    EXPECT_EQ(back.Width(), 10);
    EXPECT_EQ(back.Canvas().Pixel(7, 7), clTeal);
    EXPECT_THROW(back.SaveToFile("/nonexistent-dir/x.bmp"), std::runtime_error);
}

// Every pixel of two same-sized pictures, as the first place they differ ("" where none does).
std::string FirstDifference(const TCanvas& a, const TCanvas& b) {
    // Scans row by row, so the place reported is the topmost, then leftmost. The loop bounds come
    // from a alone, which is why both pictures must have the same size.
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return std::to_string(x) + "," + std::to_string(y);
    return "";
}

TEST(Canvas, WideLinesCoverWhatTheirStrokedOutlineCovers) {
    // A wide line is filled from its shape's pixels; a two-point polyline is stroked as its outline each time.
    // Shapes are drawn at many places, inside a clip and across the picture's edges, first and again.
    for (int width : {2, 3, 4, 6, 9}) {
        for (const TRect clip : {Rect(0, 0, 0, 0), Rect(7, 5, 50, 41)}) {
            TBitmap filled(64, 48), stroked(64, 48);
            for (TCanvas* c : {&filled.Canvas(), &stroked.Canvas()}) {
                c->Pen().SetWidth(width);
                c->SetClipRect(clip);
            }
            int k = 0;
            for (int dx : {-13, -4, 0, 1, 5, 17})
                for (int dy : {-9, -1, 0, 3, 11}) {
                    // k runs from 0 to 29 and spreads the starts over x -3 to 66 and y -3 to 50,
                    // past the edges of the 64 x 48 picture. For k = 5 the start is (42, 4).
                    const int x = (k * 37) % 70 - 3, y = (k * 23) % 54 - 3;
                    // Each offset gets its own colour, from 0x010203 to 0x1E3C5A, so a wrong
                    // overlap between neighbouring lines shows up as a difference.
                    const TColor colour = TColor(0x010203 * (k % 50 + 1));
                    ++k;
                    for (int again = 0; again < 2; ++again) {
                        // The second round mirrors the start but keeps dx and dy, so the same
                        // shape lands elsewhere: (42, 4) becomes (21, 43). Pixels kept from the
                        // first round must still fall in the right place and colour.
                        const int ax = again ? 63 - x : x, ay = again ? 47 - y : y;
                        filled.Canvas().Pen().SetColor(colour);
                        filled.Canvas().MoveTo(ax, ay);
                        filled.Canvas().LineTo(ax + dx, ay + dy);
                        stroked.Canvas().Pen().SetColor(colour);
                        // The zero offset is skipped here but not for LineTo, so the comparison
                        // also demands that a wide line of no length paints nothing.
                        if (dx || dy) stroked.Canvas().Polyline({{ax, ay}, {ax + dx, ay + dy}});
                    }
                }
            EXPECT_EQ(FirstDifference(filled.Canvas(), stroked.Canvas()), "")
                << "width " << width << ", clip " << clip.Right;
        }
    }
}

// A wide line that runs far beyond the picture, as an orbit far off a plot's scale does, covers what its stroked
// outline covers, without an image of its whole extent (6000 x 4000 pixels took 96 MB at once).
TEST(Canvas, AWideLineFarBeyondThePictureTakesNoMemoryForItsLength) {
    TBitmap filled(64, 48), stroked(64, 48);
    for (TCanvas* c : {&filled.Canvas(), &stroked.Canvas()}) c->Pen().SetWidth(3);
    testing::ResetPeakMemory();
    // Taken after both bitmaps exist and the peak is reset, so the difference counts the growth
    // during the one LineTo.
    const long before = testing::CurrentMemoryKb();
    filled.Canvas().MoveTo(10, 10);
    filled.Canvas().LineTo(6010, 4010);
    // The image's 96 MB against some megabytes of the allocator's own.
    EXPECT_LT(testing::PeakMemoryKb() - before, 16 << 10);
    // Drawn after the measurement, so the outline's own memory does not count towards the limit.
    stroked.Canvas().Polyline({{10, 10}, {6010, 4010}});
    EXPECT_EQ(FirstDifference(filled.Canvas(), stroked.Canvas()), "");
}

TEST(Canvas, PixelBlocksAndUnscaledCopiesKeepTheClipAndTheEdges) {
    TBitmap blocks(30, 20), single(30, 20), source(30, 20);
    // Red reaches 29 * 8 = 232 and green 19 * 12 = 228, so neither overflows its byte and no two
    // pixels share a colour; a copy shifted by one pixel is caught.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) source.Canvas().SetPixel(x, y, TColor(x * 8 + y * 0x100 * 12));
    const TRect clip = Rect(3, 2, 25, 16);
    // In turn: across the top left corner of clip and picture, wholly inside, across the bottom
    // right corner, and an empty rectangle of zero width that must paint nothing.
    const TRect cases[] = {Rect(-2, -2, 4, 4), Rect(10, 5, 13, 8), Rect(22, 12, 33, 23), Rect(5, 5, 5, 9)};
    blocks.Canvas().SetClipRect(clip);
    single.Canvas().SetClipRect(clip);
    for (const TRect& r : cases) {
        SetPixels(blocks.Canvas(), r, clRed);
        // The reference goes pixel by pixel, including places off the picture such as (-2, -2),
        // which SetPixel has to ignore.
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) single.Canvas().SetPixel(x, y, clRed);
    }
    EXPECT_EQ(FirstDifference(blocks.Canvas(), single.Canvas()), "");

    // An unscaled copy takes the source's pixels, inside the clip only; a downward copy within one picture
    // copies what was there before.
    TBitmap copy(30, 20);
    copy.Canvas().SetClipRect(clip);
    copy.Canvas().CopyRect(Rect(1, 1, 21, 11), source.Canvas(), Rect(6, 4, 26, 14));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool in = clip.Contains({x, y}) && x >= 1 && x < 21 && y >= 1 && y < 11;
            // The rectangles start at (6, 4) and (1, 1), hence the shift of (5, 3). With the clip,
            // x 3 to 20 and y 2 to 10 are copied and the rest stays white.
            ASSERT_EQ(copy.Canvas().Pixel(x, y), in ? source.Canvas().Pixel(x + 5, y + 3) : clWhite) << x << "," << y;
        }
    TBitmap within(30, 20);
    within.Canvas().CopyRect(Rect(0, 0, 30, 20), source.Canvas(), Rect(0, 0, 30, 20));
    // Source and target overlap. Copying rows from the top down would overwrite row 3 before it is
    // read for row 6, so the copy must work from the old pixels.
    within.Canvas().CopyRect(Rect(2, 3, 22, 18), within.Canvas(), Rect(0, 0, 20, 15));
    for (int y = 3; y < 18; ++y)
        for (int x = 2; x < 22; ++x) ASSERT_EQ(within.Canvas().Pixel(x, y), source.Canvas().Pixel(x - 2, y - 3));
}

TEST(Canvas, TextsMeasureByTheirOwnFontAndLayout) {
    // The same text in one rectangle, in different fonts and alignments: each measures and lands by its own.
    TBitmap bmp(200, 60);
    TCanvas& c = bmp.Canvas();
    c.Brush().SetStyle(bsClear);
    for (unsigned align : {unsigned(DT_LEFT), unsigned(DT_CENTER), unsigned(DT_RIGHT)}) {
        for (int height : {-11, -23}) {
            c.Brush().SetColor(clWhite);
            c.Brush().SetStyle(bsSolid);
            c.FillRect(Rect(0, 0, 200, 60));
            // The solid brush was needed to wipe the previous text; with a clear one the letters
            // are the only pixels that differ from white.
            c.Brush().SetStyle(bsClear);
            c.Font().SetHeight(height);
            c.Font().SetColor(clBlack);
            TRect r = Rect(10, 5, 190, 55);
            // The result is the height of the text itself, not its offset within the 50 pixel high
            // rectangle, as the bounds below require.
            const int drawnHeight = c.DrawText("Mismatch", r, align | DT_SINGLELINE | DT_VCENTER);
            EXPECT_GE(drawnHeight, c.TextHeight("Mismatch"));
            EXPECT_LT(drawnHeight, c.TextHeight("Mismatch") + 4) << height;
            // Starting from an inverted range lets the first inked pixel set both ends. If nothing
            // is drawn the width comes out as -200 and the check fails.
            int left = 200, right = -1;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 200; ++x)
                    if (c.Pixel(x, y) != clWhite) left = std::min(left, x), right = std::max(right, x);
            const int w = c.TextWidth("Mismatch");
            EXPECT_NEAR(right - left + 1, w, 3) << height;
            // The rectangle spans x 10 to 190. For w = 60 the text starts at 10, 130 or 70 for
            // left, right or centre; the tolerance of 3 allows for the space beside the letters.
            const int expected = align == DT_LEFT ? 10 : align == DT_RIGHT ? 190 - w : 10 + (180 - w) / 2;
            EXPECT_NEAR(left, expected, 3) << "align " << align << ", height " << height;
            // On an opaque background the bounds are measured before drawing: the same as the drawing's own.
            c.Brush().SetStyle(bsSolid);
            // DrawText takes the rectangle as a variable it may write to, so it is set afresh
            // before the second call.
            r = Rect(10, 5, 190, 55);
            EXPECT_EQ(c.DrawText("Mismatch", r, align | DT_SINGLELINE | DT_VCENTER), drawnHeight) << height;
        }
    }
}

}  // namespace
}  // namespace latticor
