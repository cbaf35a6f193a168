// The drawing surface of paint boxes, bitmaps and forms (and later printer pages): pens, brushes, fonts, lines,
// shapes, text, pixels and bitmap copies, with the framework's geometry (right and bottom edges exclusive, lines
// without their last pixel). A canvas can log every text it draws, so that tests read labels without pixels.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Graphics.h"

namespace latticor {

namespace detail {
class CanvasTarget;
}

// DrawText formats.
enum : unsigned {
    DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
};
// Text background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };

// One text drawn on a canvas. InRect tells a DrawText (Rect and Format) from a TextOut (X, Y).
struct TTextLogEntry {
    std::string Text;
    int X = 0, Y = 0;
    bool InRect = false;
    TRect Rect;
    unsigned Format = 0;
    std::string FontName;
    int FontHeight = 0;
    TFontStyles FontStyle;
    TColor Color = 0;
};

// One drawing call on a canvas (kept with the text log): lines and polylines with their points in order,
// rectangles, ellipses and fills with their two corners, polygons with their corners.
enum TDrawKind { dkLine, dkPolyline, dkPolygon, dkRectangle, dkFillRect, dkEllipse };
struct TDrawLogEntry {
    TDrawKind Kind = dkLine;
    std::vector<TPoint> Points;
    TColor PenColor = 0;
    int PenWidth = 1;
    TPenStyle PenStyle = psSolid;
    TColor BrushColor = 0;
    TBrushStyle BrushStyle = bsSolid;
};

class TBitmap;

// The text as a font shows it, in UTF-8 (Greek letters for the Latin ones of the "Symbol" font).
std::string ShownText(std::string_view text, const TFont& font);
// The face that is drawn for a font ("Liberation Serif" for "Times New Roman", ...).
std::string ResolvedFontFamily(const TFont& font);
// The pixel size of the character (em) height drawn for a font.
int FontPixelSize(const TFont& font);
// Makes the font smaller, a pixel of character height at a time, until every one of the texts is at most width
// pixels wide in it (or the font is 6 pixels high); a font in which they fit is left as it is.
void FitFontToWidth(TFont& font, const std::vector<std::string>& texts, int width);

class TCanvas {
public:
    explicit TCanvas(detail::CanvasTarget* target);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }
    TFont& Font() { return font_; }
    const TPen& Pen() const { return pen_; }
    const TBrush& Brush() const { return brush_; }
    const TFont& Font() const { return font_; }
    // The size of the drawing surface.
    int Width() const;
    int Height() const;
    // Drawing is kept inside the clip rectangle (by default the whole surface) until it is reset.
    TRect ClipRect() const { return clip_.IsEmpty() ? TRect{0, 0, Width(), Height()} : clip_; }
    void SetClipRect(const TRect& r);
    void ResetClipRect() { clip_ = {0, 0, 0, 0}; }

    TPoint PenPos() const { return penPos_; }
    void MoveTo(int x, int y) { penPos_ = {x, y}; }
    void LineTo(int x, int y);
    void Polyline(const std::vector<TPoint>& points);
    void Polygon(const std::vector<TPoint>& points);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor c);

    // Text with its cell's top-left corner at (x, y), in the font's colour; the background is filled with the
    // brush colour unless the brush is clear or the background mode is TRANSPARENT. Moves the pen position to
    // the end of the text.
    void TextOut(int x, int y, std::string_view text);
    int TextWidth(std::string_view text) const;
    int TextHeight(std::string_view text) const;
    TSize TextExtent(std::string_view text) const;
    // Text in a rectangle by the DT_ format; returns the height of the text. DT_CALCRECT sets r to the text's
    // extent and draws nothing. An "&" marks an accelerator (and "&&" is a "&") unless DT_NOPREFIX is given.
    int DrawText(std::string_view text, TRect& r, unsigned format);
    // Sets the text background mode until the brush next changes; returns the previous mode.
    int SetBkMode(int mode);
    int BkMode() const;

    // Copies a part of another canvas (of a paint box, bitmap or form), scaling it to dest.
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
    void Draw(int x, int y, const TBitmap& bitmap);
    void StretchDraw(const TRect& dest, const TBitmap& bitmap);

    // Text log (kept while a test session runs).
    const std::vector<TTextLogEntry>& TextLog() const { return log_; }
    void ClearTextLog() { log_.clear(); }
    // The drawing calls, in order (kept while the text log is).
    const std::vector<TDrawLogEntry>& DrawLog() const { return drawLog_; }
    void ClearDrawLog() { drawLog_.clear(); }
    // The texts drawn, in order.
    std::vector<std::string> Texts() const;
    bool HasText(std::string_view text) const;

    detail::CanvasTarget* Target() const { return target_; }

private:
    void Log(std::string_view text, int x, int y, const TRect* r, unsigned format);
    void LogDraw(TDrawKind kind, std::vector<TPoint> points);
    detail::CanvasTarget* target_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    TPoint penPos_;
    int bkOverride_ = 0;
    TRect clip_{0, 0, 0, 0};  // empty: no clip
    std::vector<TTextLogEntry> log_;
    std::vector<TDrawLogEntry> drawLog_;
};

// A picture in memory with its own canvas; saved and loaded as BMP (or PNG by the file's extension).
class TBitmap {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const;
    int Height() const;
    void SetWidth(int w) { SetSize(w, Height()); }
    void SetHeight(int h) { SetSize(Width(), h); }
    // Keeps the picture's top-left part; new area is white.
    void SetSize(int width, int height);
    TCanvas& Canvas();
    const TCanvas& Canvas() const;
    void Assign(const TBitmap& other);
    // Throw std::runtime_error when the file cannot be written or read. A file of more than MaxBitmapFileBytes is
    // refused before it is read.
    void SaveToFile(const std::string& fileName) const;
    void LoadFromFile(const std::string& fileName);
    // The largest bitmap file read: a 24-bit picture of 8,000 x 8,000 pixels takes 192 MB; screens and printed
    // pages take a few tens of MB at most.
    static constexpr std::size_t MaxBitmapFileBytes = std::size_t(256) << 20;

    detail::CanvasTarget* Target() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace latticor
